// Replay files: what the writer lays out, what the reader reads back, and
// the reader's refusals of damaged or foreign files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/disc/digest.h"
#include "state/replay_file.h"
#include "tests/state/replay_file_fixture.h"

namespace Tamarind::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Read {
    const char* why;
    ReplayFileInfo info;
    std::vector<ReplayStep> steps;
};

Read read_bytes(const Bytes& b, uint32_t capacity = REPLAY_STEP_CAPACITY, size_t lead = 0) {
    std::FILE* f = std::tmpfile();
    const Bytes junk(lead, 0xEE);
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fseek(f, static_cast<long>(lead), SEEK_SET);
    Read r{};
    r.steps.resize(capacity ? capacity : 1);
    std::memset(&r.info, 0x77, sizeof r.info);
    r.why = replay_file_read(f, &r.info, r.steps.data(), capacity);
    std::fclose(f);
    return r;
}

uint32_t le32(const Bytes& b, size_t at) { return replay_file_le32(b.data() + at); }
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The offsets of the entries of a file, with their tags.
std::vector<std::pair<uint32_t, size_t>> entries(const Bytes& b) {
    std::vector<std::pair<uint32_t, size_t>> out;
    const size_t end = 28 + le32(b, 24);
    for (size_t at = 28; at + 8 <= end;) {
        const uint32_t len = le32(b, at + 4);
        out.emplace_back(le32(b, at), at);
        at += 8 + len + ((4 - (len & 3)) & 3);
    }
    return out;
}

size_t entry_at(const Bytes& b, uint32_t tag) {
    for (auto [t, at] : entries(b)) {
        if (t == tag) return at;
    }
    ADD_FAILURE() << "no entry " << std::hex << tag;
    return 0;
}

// An entry spliced in right after the header.
Bytes with_entry(Bytes b, uint32_t tag, const Bytes& payload_and_padding, uint32_t length) {
    Bytes e(8);
    set32(e, 0, tag);
    set32(e, 4, length);
    e.insert(e.end(), payload_and_padding.begin(), payload_and_padding.end());
    b.insert(b.begin() + 28, e.begin(), e.end());
    set32(b, 24, le32(b, 24) + static_cast<uint32_t>(e.size()));
    return b;
}

TEST(ReplayFile, AOneFramePowerOnReplayReadsBackAsOneStep) {
    ReplayFixture fx;
    const char* why = "";
    const Bytes b = fx.bytes(&why);
    ASSERT_EQ(why, nullptr) << why;
    EXPECT_EQ(std::memcmp(b.data(), "TMRDTI3\0", 8), 0);
    std::vector<uint32_t> tags;
    for (auto [t, at] : entries(b)) tags.push_back(t);
    EXPECT_EQ(tags, (std::vector<uint32_t>{REPLAY_TAG_BUILD, REPLAY_TAG_SERIAL, REPLAY_TAG_BIOS, REPLAY_TAG_BOOT_MODE,
                                           REPLAY_TAG_DISC, REPLAY_TAG_POWER_ON, REPLAY_TAG_CARDS, REPLAY_TAG_MARKER,
                                           REPLAY_TAG_CHECKPOINT}));
    ASSERT_EQ(b.size(), 28 + le32(b, 24) + 12u);
    EXPECT_EQ(le32(b, b.size() - 12), 1u) << "the record of frame 1";

    // The replay may start inside a bigger stream: offsets are its own.
    for (size_t lead : {size_t(0), size_t(13)}) {
        const Read r = read_bytes(b, REPLAY_STEP_CAPACITY, lead);
        ASSERT_EQ(r.why, nullptr) << r.why;
        EXPECT_EQ(r.info.frame_count, 1u);
        EXPECT_EQ(r.info.step_count, 1u);
        EXPECT_EQ(r.steps[0].frames, 1u);
        EXPECT_EQ(r.steps[0].buttons, 0xFFFF);
        EXPECT_STREQ(r.info.identity.serial, "SLUS-99999");
        EXPECT_STREQ(r.info.identity.boot_mode, "hle");
        EXPECT_EQ(std::memcmp(r.info.identity.disc_digest, fx.id.disc_digest, 32), 0);
        EXPECT_EQ(r.info.power_on, 1u);
        EXPECT_EQ(r.info.card_mask, 1u);
        EXPECT_EQ(r.info.card_offset, entry_at(b, REPLAY_TAG_CARDS) + 12);
        EXPECT_EQ(r.info.checkpoint.cycle, 12345u);
        EXPECT_EQ(r.info.settings[0], '\0');
    }
}

TEST(ReplayFile, ReaderRefusalsByTable) {
    ReplayFixture fx(2);
    const Bytes good = fx.bytes();
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        Bytes bytes;
        const char* why;
    };
    std::vector<Case> cases;
    auto edit = [&](const char* name, const char* why, auto change) {
        Bytes b = good;
        change(b);
        cases.push_back({name, b, why});
    };
    edit("one byte more", "file size", [](Bytes& b) { b.push_back(0); });
    edit("one byte less", "file size", [](Bytes& b) { b.pop_back(); });
    edit("short header", "short header", [](Bytes& b) { b.resize(27); });
    edit("magic", "not a replay file", [](Bytes& b) { b[6] = '2'; });
    edit("record size", "record size", [](Bytes& b) { set32(b, 12, 16); });
    edit("flags", "flags", [](Bytes& b) { set32(b, 20, 1); });
    edit("upper-case build", "build hex", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_BUILD) + 8 + 10] = 'A'; });
    edit("boot mode", "boot mode", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_BOOT_MODE) + 8] = 'x'; });
    edit("disc kind", "disc digest kind", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_DISC) + 8] = 3; });
    edit("checkpoint off its marker", "checkpoint without marker",
         [](Bytes& b) { set32(b, entry_at(b, REPLAY_TAG_CHECKPOINT) + 8, 1); });
    edit("marker kind 1", "replay END marker missing", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_MARKER) + 12] = 1; });
    edit("marker kind 4", "marker kind", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_MARKER) + 12] = 4; });
    edit("checkpoint reserved", "checkpoint reserved",
         [](Bytes& b) { b[entry_at(b, REPLAY_TAG_CHECKPOINT) + 12] = 1; });
    edit("power-on vblank", "replay power-on vblank", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_POWER_ON) + 8] = 1; });
    edit("second record", "record sequence/button/reserved", [](Bytes& b) { set32(b, b.size() - 12, 3); });
    edit("reserved record byte", "record sequence/button/reserved", [](Bytes& b) { b.back() = 1; });
    edit("card mask", "replay cards length", [](Bytes& b) { b[entry_at(b, REPLAY_TAG_CARDS) + 8] = 3; });
    cases.push_back({"foreign identity tag", with_entry(good, 0x800001FFu, {1, 2, 3, 4}, 4),
                     "unsupported identity or marker tag"});
    cases.push_back({"mandatory thumbnail tag", with_entry(good, 0x304u, {1, 2, 3, 4}, 4),
                     "unsupported mandatory extension tag"});
    cases.push_back({"padding", with_entry(good, 0x80000400u, {1, 2, 3, 4, 5, 0, 9, 0}, 5), "extension padding"});
    cases.push_back({"entry past the extension", with_entry(good, 0x80000400u, {}, 0x100000), "extension length"});
    cases.push_back({"97-byte name", with_entry(good, REPLAY_TAG_NAME, Bytes(100, 'n'), 97), "replay name length"});
    cases.push_back({"second anchor-less power-on", with_entry(good, REPLAY_TAG_POWER_ON, {0, 0, 0, 0}, 4),
                     "duplicate replay power-on"});
    for (const Case& c : cases) {
        const Read r = read_bytes(c.bytes);
        ASSERT_NE(r.why, nullptr) << c.name;
        EXPECT_STREQ(r.why, c.why) << c.name;
        EXPECT_EQ(r.info.frame_count, 0x77777777u) << c.name << ": out untouched";
    }

    // Accepted: an unknown optional entry outside the identity block with
    // zero padding, a 96-byte name with bytes above 0x7F, a record flag 1.
    EXPECT_EQ(read_bytes(with_entry(good, 0x80000400u, {1, 2, 3, 4, 5, 0, 0, 0}, 5)).why, nullptr);
    Bytes name(96, 0xC3);
    const Read named = read_bytes(with_entry(good, REPLAY_TAG_NAME, name, 96));
    ASSERT_EQ(named.why, nullptr) << named.why;
    EXPECT_EQ(std::strlen(named.info.name), 96u);
    Bytes flagged = good;
    flagged[flagged.size() - 2] = 1;
    const Read f = read_bytes(flagged);
    ASSERT_EQ(f.why, nullptr) << f.why;
    ASSERT_EQ(f.info.step_count, 2u);
    EXPECT_EQ(f.steps[1].flag, 1);
}

TEST(ReplayFile, StepsMergeEqualRecordsUpToTheCapacity) {
    ReplayFixture fx;
    fx.set_frames(65537);
    for (uint32_t i = 0; i < 65537; ++i) fx.input[3 * i] = (i & 1) ? 0xFFFE : 0xFFFF;
    const Bytes alternating = fx.bytes();
    EXPECT_STREQ(read_bytes(alternating, 65536).why, "step capacity");
    for (uint32_t i = 0; i < 65537; ++i) fx.input[3 * i] = i < 1000 ? 0xFFFF : 0xBFFF;
    const Read r = read_bytes(fx.bytes(), 65536);
    ASSERT_EQ(r.why, nullptr) << r.why;
    ASSERT_EQ(r.info.step_count, 2u);
    EXPECT_EQ(r.steps[0].frames, 1000u);
    EXPECT_EQ(r.steps[1].frames, 64537u);
}

TEST(ReplayFile, WriterRefusals) {
    struct Case {
        const char* name;
        void (*change)(ReplayFixture&);
        const char* why;
    };
    const Case cases[] = {
        {"no identity", [](ReplayFixture& f) { f.parts.identity = nullptr; }, "missing replay parts"},
        {"frames", [](ReplayFixture& f) { f.parts.frame_count = 0; }, "frame count"},
        {"END frame", [](ReplayFixture& f) { f.end.frame = 2; }, "END checkpoint frame"},
        {"both starts", [](ReplayFixture& f) { f.parts.anchor = f.card.data(); },
         "replay needs exactly one of an anchor and a power-on start"},
        {"card mask", [](ReplayFixture& f) { f.parts.card_mask = 4; }, "replay cards"},
        {"settings byte", [](ReplayFixture& f) { f.parts.settings = "a=1\tb"; }, "replay settings"},
        {"name", [](ReplayFixture& f) { f.parts.name = "bad\x7Fname"; }, "replay name"},
        {"short build", [](ReplayFixture& f) { f.id.build[39] = '\0'; }, "build length"},
        {"empty serial", [](ReplayFixture& f) { f.id.serial[0] = '\0'; }, "identity text"},
        {"digests counted but not given",
         [](ReplayFixture& f) {
             f.parts.digests = nullptr;
             f.parts.digest_count = 1;
         },
         "replay digest order"},
        // The size is refused whether or not pixels come with it.
        {"thumbnail size without pixels",
         [](ReplayFixture& f) {
             f.parts.thumbnail_w = 257;
             f.parts.thumbnail_h = 256;
         },
         "replay thumbnail size"},
    };
    for (const Case& c : cases) {
        ReplayFixture fx;
        c.change(fx);
        const char* why = nullptr;
        EXPECT_TRUE(fx.bytes(&why).empty()) << c.name;
        EXPECT_STREQ(why, c.why) << c.name;
    }
}

TEST(ReplayFile, AnchorDigestsAndTextsRoundTrip) {
    ReplayFixture fx(3);
    fx.use_anchor(1001);
    const ReplayDigestRecord digests[] = {{0, 1, 2, 3, 4}, {3, 5, 6, 7, 8}};
    fx.parts.digests = digests;
    fx.parts.digest_count = 2;
    fx.parts.settings = "video.scale=2\naudio=on";
    fx.parts.product = "title=Ruckus";
    const uint32_t thumb[6] = {1, 2, 3, 4, 5, 6};
    fx.parts.thumbnail = thumb;
    fx.parts.thumbnail_w = 3;
    fx.parts.thumbnail_h = 2;
    const Bytes b = fx.bytes();
    const Read r = read_bytes(b);
    ASSERT_EQ(r.why, nullptr) << r.why;
    EXPECT_EQ(r.info.anchor_present, 1u);
    EXPECT_EQ(r.info.anchor_size, 1001u);
    EXPECT_EQ(b[r.info.anchor_offset], 0xA5);
    EXPECT_EQ(r.info.power_on, 0u);
    EXPECT_EQ(r.info.digest_count, 2u);
    EXPECT_EQ(le32(b, r.info.digest_offset + 20), 3u);
    EXPECT_EQ(le32(b, r.info.digest_offset + 36), 8u);
    EXPECT_STREQ(r.info.settings, "video.scale=2\naudio=on");
    EXPECT_STREQ(r.info.product, "title=Ruckus");
    EXPECT_EQ(r.info.thumbnail_w, 3u);
    EXPECT_EQ(le32(b, r.info.thumbnail_offset + 20), 6u);
}

TEST(ReplayFile, CheckpointHashesTheFirstTwoMegabytes) {
    std::vector<uint8_t> ram(REPLAY_CHECKPOINT_RAM + 4096, 0);
    for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    ReplayCheckpoint cp{};
    replay_file_checkpoint(9, ram.data(), 777, &cp);
    uint8_t sha[32];
    psx_sha256_compute(ram.data(), REPLAY_CHECKPOINT_RAM, sha);
    EXPECT_EQ(std::memcmp(cp.ram_sha256, sha, 32), 0);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 4096 * 7; i < 4096 * 8; ++i) h = (h ^ ram[i]) * 0x100000001B3ull;
    EXPECT_EQ(cp.page_fnv[7], h);
    EXPECT_EQ(cp.frame, 9u);
    EXPECT_EQ(cp.cycle, 777u);
    ram[REPLAY_CHECKPOINT_RAM] ^= 1;  // beyond the 2 MiB
    ReplayCheckpoint again{};
    replay_file_checkpoint(9, ram.data(), 777, &again);
    EXPECT_EQ(std::memcmp(&cp, &again, sizeof cp), 0);
}

TEST(ReplayFile, ACheckpointWithoutRamTakesOnlyItsFrameAndCycle) {
    ReplayCheckpoint cp;
    std::memset(&cp, 0x3C, sizeof cp);
    replay_file_checkpoint(4, nullptr, 99, &cp);
    EXPECT_EQ(cp.frame, 4u);
    EXPECT_EQ(cp.cycle, 99u);
    EXPECT_EQ(cp.reserved, 0x3C3C3C3Cu);
    EXPECT_EQ(cp.ram_sha256[0], 0x3C);
    EXPECT_EQ(cp.ram_sha256[31], 0x3C);
    EXPECT_EQ(cp.page_fnv[0], 0x3C3C3C3C3C3C3C3Cull);
    EXPECT_EQ(cp.page_fnv[511], 0x3C3C3C3C3C3C3C3Cull);
    replay_file_checkpoint(5, nullptr, 100, nullptr);  // no record: nothing to fill
}

}  // namespace
}  // namespace Tamarind::test
