// IPS, IPS32 and BPS patches: records, runs, end markers, growth past the
// source, refusals of damaged patches, BPS checksums and overlapping target
// copies, and outputs too large to allocate.
#include "launcher/launcher_patches.h"

#include "runtime/disc/digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Applied {
    bool ok = false;
    Bytes out;
};

Applied patched(const Bytes& source, const Bytes& patch) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 7;
    Applied a;
    a.ok = rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &size) != 0;
    if (a.ok) {
        a.out.assign(out, out + size);
        std::free(out);
    } else {
        EXPECT_EQ(out, nullptr) << "a refusal leaves no buffer";
        EXPECT_EQ(size, 0u);
    }
    return a;
}

// IPS records: offset (3 or 4 bytes), size, data; or a run.
void record(Bytes& p, uint32_t offset, const Bytes& data, int offset_bytes = 3) {
    for (int i = offset_bytes - 1; i >= 0; --i) p.push_back(uint8_t(offset >> (8 * i)));
    p.push_back(uint8_t(data.size() >> 8));
    p.push_back(uint8_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
}
void run(Bytes& p, uint32_t offset, uint16_t length, uint8_t fill, int offset_bytes = 3) {
    for (int i = offset_bytes - 1; i >= 0; --i) p.push_back(uint8_t(offset >> (8 * i)));
    p.insert(p.end(), {0, 0, uint8_t(length >> 8), uint8_t(length), fill});
}

TEST(IpsPatches, RecordsRunsAndEndMarker) {
    const Bytes src = bytes("0123456789");
    struct Case {
        const char* what;
        Bytes patch;
        bool ok;
        std::string out;
    };
    std::vector<Case> cases;
    cases.push_back({"magic and end only", bytes("PATCHEOF"), true, "0123456789"});
    {
        Bytes p = bytes("PATCH");
        record(p, 2, bytes("ab"));
        run(p, 6, 3, 'z');
        Bytes tail = bytes("EOF");
        p.insert(p.end(), tail.begin(), tail.end());
        record(p, 0, bytes("ignored"));
        cases.push_back({"record, run, bytes after the end marker ignored", p, true, "01ab45zzz9"});
    }
    {
        Bytes p = bytes("PATCH");
        record(p, 12, bytes("X"));
        Bytes tail = bytes("EOF");
        p.insert(p.end(), tail.begin(), tail.end());
        cases.push_back({"past the end: zero-filled gap", p, true, std::string("0123456789\0\0X", 13)});
    }
    {
        Bytes p = bytes("PATCH");
        record(p, 0, bytes("A"));
        cases.push_back({"no end marker after a whole record", p, true, "A123456789"});
        Bytes cut = p;
        cut.pop_back();
        cases.push_back({"ends inside a record's data", cut, false, ""});
        Bytes header_only = bytes("PATCH");
        header_only.insert(header_only.end(), {0, 0, 1, 0});
        cases.push_back({"ends inside a record's size", header_only, false, ""});
    }
    {
        // Offset 0x454F46 spells "EOF": it ends the patch instead.
        Bytes p = bytes("PATCH");
        record(p, 0x454F46, bytes("Q"));
        cases.push_back({"an offset spelling EOF", p, true, "0123456789"});
    }
    {
        Bytes p = bytes("IPS32");
        record(p, 3, bytes("w"), 4);
        run(p, 0, 2, '#', 4);
        Bytes tail = bytes("EEOF");
        p.insert(p.end(), tail.begin(), tail.end());
        cases.push_back({"IPS32", p, true, "##2w456789"});
    }
    cases.push_back({"wrong magic", bytes("PATCX" "EOF"), false, ""});
    cases.push_back({"too short", bytes("PATCH"), false, ""});
    cases.push_back({"IPS32 too short", bytes("IPS32EEO"), false, ""});
    for (const Case& c : cases) {
        const Applied a = patched(src, c.patch);
        EXPECT_EQ(a.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(std::string(a.out.begin(), a.out.end()), c.out) << c.what;
        }
    }
}

TEST(IpsPatches, EmptySourceAndDetection) {
    Bytes p = bytes("PATCH");
    record(p, 5000, bytes("hi"));
    const Applied a = patched({}, p);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.out.size(), 5002u);
    EXPECT_EQ(a.out[4999], 0);
    EXPECT_EQ(a.out[5001], 'i');
    EXPECT_EQ(ips_detect_format(p.data(), p.size()), ROM_PATCH_IPS);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("IPS32"), 5), ROM_PATCH_IPS32);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("BPS1"), 4), ROM_PATCH_BPS);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("PATCH"), 4), ROM_PATCH_UNKNOWN);
    uint8_t* out = nullptr;
    EXPECT_EQ(ips_apply(nullptr, 4, p.data(), p.size(), &out, nullptr), 0) << "no outputs";
}

// IPS32 offsets reach 4 GiB: an output above 512 MiB is refused before
// anything is allocated for it.
TEST(IpsPatches, HugeOffsetRefused) {
    Bytes p = bytes("IPS32");
    record(p, 0xFFFFFF00u, bytes("x"), 4);
    EXPECT_FALSE(patched(bytes("abc"), p).ok);
    Bytes at_limit = bytes("IPS32");
    run(at_limit, ROM_PATCH_MAX_OUTPUT - 1, 2, 1, 4);
    EXPECT_FALSE(patched(bytes("abc"), at_limit).ok) << "one byte past the limit";
}

// ---- BPS ----

void number(Bytes& p, uint64_t v) {
    for (;;) {
        const uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            p.push_back(0x80 | x);
            return;
        }
        p.push_back(x);
        --v;
    }
}
void put32(Bytes& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(v >> (8 * i)));
}
struct Bps {
    Bytes body = bytes("BPS1");
    Bps(uint64_t source, uint64_t target, const std::string& meta = "") {
        number(body, source);
        number(body, target);
        number(body, meta.size());
        body.insert(body.end(), meta.begin(), meta.end());
    }
    Bps& source_read(uint64_t n) {
        number(body, (n - 1) << 2 | 0);
        return *this;
    }
    Bps& target_read(const std::string& s) {
        number(body, (s.size() - 1) << 2 | 1);
        body.insert(body.end(), s.begin(), s.end());
        return *this;
    }
    Bps& copy(int action, uint64_t n, int64_t move) {
        number(body, (n - 1) << 2 | uint64_t(action));
        number(body, uint64_t(move < 0 ? -move : move) << 1 | (move < 0 ? 1 : 0));
        return *this;
    }
    Bytes finish(const Bytes& source, const Bytes& target, uint32_t source_crc_xor = 0) const {
        Bytes p = body;
        put32(p, crc32_compute(source.data(), source.size()) ^ source_crc_xor);
        put32(p, crc32_compute(target.data(), target.size()));
        put32(p, crc32_compute(p.data(), p.size()));
        return p;
    }
};

TEST(BpsPatches, CommandsBuildTheTarget) {
    const Bytes src = bytes("ABCDEFGH");
    // Source read, patch bytes, a source copy from a moved cursor, and a
    // target copy that overlaps its own output ("xy" repeated).
    const Bytes want = bytes("ABCxyxyxyxyFGHAB");
    Bps b(src.size(), want.size(), "meta");
    b.source_read(3).target_read("xy").copy(3, 6, 3).copy(2, 3, 5).copy(2, 2, -8);
    const Applied a = patched(src, b.finish(src, want));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(std::string(a.out.begin(), a.out.end()), "ABCxyxyxyxyFGHAB");
}

TEST(BpsPatches, DamagedPatchesRefused) {
    const Bytes src = bytes("ABCDEFGH");
    const Bytes want = bytes("ABCD");
    struct Case {
        const char* what;
        Bytes patch;
        Bytes source;
    };
    Bps good(src.size(), want.size());
    good.source_read(4);
    std::vector<Case> cases;
    cases.push_back({"wrong source bytes", good.finish(src, want), bytes("ABCDEFGX")});
    cases.push_back({"source checksum differs", good.finish(src, want, 1), src});
    Bps sizes(7, want.size());
    sizes.source_read(4);
    cases.push_back({"source size differs", sizes.finish(src, want), src});
    Bps short_commands(src.size(), 6);
    short_commands.source_read(4);
    cases.push_back({"commands stop short of the footer", short_commands.finish(src, bytes("ABCDEF")), src});
    Bps extra(src.size(), want.size());
    extra.source_read(4).body.push_back(0x80);
    cases.push_back({"bytes left before the footer", extra.finish(src, want), src});
    Bps past(src.size(), 10);
    past.source_read(10);
    cases.push_back({"source read past the source", past.finish(src, bytes("ABCDEFGH\0\0")), src});
    Bps behind(src.size(), 4);
    behind.copy(2, 2, -1);
    cases.push_back({"source cursor below zero", behind.finish(src, bytes("ABCD")), src});
    Bps ahead(src.size(), 4);
    ahead.target_read("A").copy(3, 3, 1);
    cases.push_back({"target copy of bytes not yet written", ahead.finish(src, bytes("AAAA")), src});
    Bps huge(src.size(), uint64_t(ROM_PATCH_MAX_OUTPUT) + 1);
    huge.source_read(4);
    cases.push_back({"target above the output limit", huge.finish(src, want), src});
    Bytes corrupt = good.finish(src, want);
    corrupt[5] ^= 1;
    cases.push_back({"patch checksum", corrupt, src});
    Bytes wrong_target = good.finish(src, bytes("ABCE"));
    cases.push_back({"target checksum", wrong_target, src});
    Bytes long_number = bytes("BPS1");
    long_number.insert(long_number.end(), 11, 0x00);
    put32(long_number, crc32_compute(src.data(), src.size()));
    put32(long_number, 0);
    put32(long_number, crc32_compute(long_number.data(), long_number.size()));
    cases.push_back({"a number longer than ten bytes", long_number, src});
    for (const Case& c : cases) EXPECT_FALSE(patched(c.source, c.patch).ok) << c.what;
    EXPECT_TRUE(patched(src, good.finish(src, want)).ok) << "the undamaged patch applies";
}

}  // namespace
