// Compiled overlay shards for tests: a cache tree in a private folder, shard
// libraries built from hand-written translated functions with the system
// compiler, and their manifests; plus a fresh machine with guest code in RAM.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/dynamic/overlay_loader.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {

namespace fs = std::filesystem;

constexpr uint32_t kConfigHash = 0x00C0FFEEu;
constexpr const char* kGame = "RUCKUS";

// The folder name of this build's shards for kConfigHash.
inline std::string cg_tag(uint32_t config = kConfigHash) {
    char b[64];
    std::snprintf(b, sizeof b, "cg19_%08x_gc%08x_f4", PSX_OVERLAY_CODEGEN_HASH, config);
    return b;
}

// One guest function of a shard: its manifest line and its C body. The body
// sees `c` (the CPUState) and `cb` (the callback table).
struct ShardFn {
    uint32_t entry;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // start (KSEG0 form), length
    std::string body;
    bool listed = true;   // appears in the manifest
    bool exported = true; // the library defines it
};

struct ShardSpec {
    std::vector<ShardFn> fns;
    uint32_t abi = PSX_OVERLAY_ABI;
    bool pair_export = false;
    uint64_t pair_id = 0;
    bool pair_line = false;
    std::string segment_line;  // e.g. "S A0000000"; empty for none
    bool abi_export = true, init_export = true, flush_export = true;
    std::string extra_source;  // more C at file scope
};

class ShardTest : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        root_ = tmp_.path() / "cache";
        fs::create_directories(root_);
        g_overlay_region_floor = 0x98000u;
    }

    // The folder of tier "gcc" (or "tcc") and an optional segment folder.
    fs::path folder(const std::string& tier = "gcc", const std::string& seg = "") {
        fs::path f = root_ / kGame / tier / PSX_DYNLIB_ARCH_TAG / cg_tag();
        if (!seg.empty()) f /= seg;
        fs::create_directories(f);
        return f;
    }

    // CRC-32 of guest RAM over the ranges, as the manifest records it.
    uint32_t crc_of(const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
        uint32_t crc = 0xFFFFFFFFu;
        for (auto [s, l] : ranges) crc = crc32_update(crc, m.ram_at(s), l);
        return ~crc;
    }

    std::string manifest_text(const ShardSpec& spec) {
        std::string t = "# tamarind overlay provenance hosted-v1\n";
        if (!spec.segment_line.empty()) t += spec.segment_line + "\n";
        char b[96];
        if (spec.pair_line) {
            std::snprintf(b, sizeof b, "P %llX\n", static_cast<unsigned long long>(spec.pair_id));
            t += b;
        }
        for (const ShardFn& f : spec.fns) {
            if (!f.listed) continue;
            std::snprintf(b, sizeof b, "F %08X %08X\n", f.entry, crc_of(f.ranges));
            t += b;
            for (auto [s, l] : f.ranges) {
                std::snprintf(b, sizeof b, "R %08X %X\n", s, l);
                t += b;
            }
        }
        return t;
    }

    std::string library_source(const ShardSpec& shard) {
        char b[160];
        std::string src = "#include \"runtime/dynamic/overlay_abi.h\"\n"
                          "static const OverlayCallbacks* cb;\n";
        src += shard.init_export ? "void overlay_init(const OverlayCallbacks* t) { cb = t; }\n"
                                : "void overlay_start(const OverlayCallbacks* t) { cb = t; }\n";
        if (shard.flush_export) src += "void overlay_flush_cycles(void) {}\n";
        if (shard.abi_export) {
            std::snprintf(b, sizeof b, "uint32_t overlay_abi(void) { return 0x%Xu; }\n", shard.abi);
            src += b;
        }
        if (shard.pair_export) {
            std::snprintf(b, sizeof b, "uint64_t overlay_pair_id(void) { return 0x%llXull; }\n",
                          static_cast<unsigned long long>(shard.pair_id));
            src += b;
        }
        src += shard.extra_source;
        for (const ShardFn& f : shard.fns) {
            if (!f.exported) continue;
            std::snprintf(b, sizeof b, "void func_%08X(CPUState* c) {\n", f.entry);
            src += b;
            src += f.body + "\n}\n";
        }
        return src;
    }

    // Builds the library and writes its manifest; the library is the
    // path returned, with the permissions a user's own files have.
    fs::path build(const fs::path& dir, const std::string& name, const ShardSpec& spec, bool manifest = true) {
        fs::path src = tmp_.path() / (name + ".c");
        write_file(src, library_source(spec));
        fs::path so = dir / name;
        const fs::path source_dir = TAMARIND_SOURCE_DIR;
        auto r = platform::run_process({"gcc", "-shared", "-fPIC", "-O1", "-o", so.string(), src.string(),
                                        "-I" + source_dir.string(), "-I" + (source_dir / "runtime/include").string()});
        EXPECT_TRUE(r.succeeded()) << platform::describe(r) << r.err;
        fs::permissions(so, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
        if (manifest) write_file(fs::path(so).replace_extension(".ranges"), manifest_text(spec));
        return so;
    }

    void start_loader() { overlay_loader_init(root_.c_str(), kGame, kConfigHash); }

    void place(const std::vector<uint32_t>& words, uint32_t at) {
        for (uint32_t w : words) {
            m.poke(at, w);
            at += 4;
        }
    }
    static ShardSpec spec_of(std::vector<ShardFn> fns) {
        ShardSpec s;
        s.fns = std::move(fns);
        return s;
    }

    std::string last_msg() { return overlay_loader_last_msg(); }

    uint64_t native_count() {
        uint64_t n = 0;
        overlay_loader_get_counters(nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
        return n;
    }
    uint64_t interp_count() {
        uint64_t n = 0;
        overlay_loader_get_counters(nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
        return n;
    }
    uint64_t miss(int row, int reason) {
        uint64_t r0[10], r1[10];
        overlay_loader_get_miss_reasons(r0, r1);
        return row ? r1[reason] : r0[reason];
    }

    static bool have_compiler() { return !platform::find_program("gcc").empty(); }

    TempDir tmp_;
    fs::path root_;
};

// "v0 = a0 + 1; return" as guest code and as its hand-written translation.
constexpr uint32_t kFnAddr = 0x80100000u;
inline std::vector<uint32_t> add_one_code() { return {mips::addiu(2, 4, 1), mips::jr(31), mips::NOP}; }
inline ShardFn add_one_fn(uint32_t entry = kFnAddr) {
    char b[512];
    std::snprintf(b, sizeof b,
                  "  if (c->pc != 0x%08Xu) { cb->native_bad_entry(c, 0x%08Xu, c->pc); return; }\n"
                  "  cb->charge(3);\n"
                  "  c->gpr[2] = c->gpr[4] + 1;\n"
                  "  c->pc = c->gpr[31];",
                  entry, entry);
    return ShardFn{entry, {{entry, 12}}, b};
}

}  // namespace Tamarind::test
