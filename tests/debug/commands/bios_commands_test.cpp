// BIOS, kernel-call and guest-state commands: the kernel-call ring and its
// count table, the native kernel's mode, the event control blocks read from
// guest RAM and the freeze report's function histogram.
#include "debug/fn_trace.h"
#include "runtime/dispatch/traps.h"
#include "runtime/interp/precise.h"
#include "debug/commands/bios_commands.h"
#include "debug/debug_server.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/bios/psx_bios.h"
#include "support/temp_dir.h"

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class BiosCommands : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        bios_commands_reset_for_test();
    }
    void TearDown() override {
        bios_commands_reset_for_test();
        debug_server_set_cpu(nullptr);
        MachineCoreTest::TearDown();
    }
};

TEST_F(BiosCommands, KernelCallRingAndCounts) {
    const json none = run(R"({"cmd":"bioscall_dump"})");
    EXPECT_EQ(none["total"], 0);
    EXPECT_EQ(none["unique"], 0);
    EXPECT_EQ(run(R"({"cmd":"bioscall_dump","tail":5})")["tail"], 0);

    for (uint32_t i = 0; i < 2049; ++i) psx_bioscall_record(0xB0, i, 0x80001000u, i, 0, 0, 0, 0x80002000u);
    psx_bioscall_record(0xB0, 7, 0x80001000u, 1, 2, 3, 4, 0x80002000u);
    const json counts = run(R"({"cmd":"bioscall_dump"})");
    EXPECT_EQ(counts["total"], 2050);
    EXPECT_EQ(counts["unique"], 2048) << "a full table leaves the 2,049th pair uncounted";
    const json seven = run(R"({"cmd":"bioscall_dump","index":7,"table":"0xB0"})");
    ASSERT_EQ(seven["counts"].size(), 1u);
    EXPECT_EQ(seven["counts"][0]["count"], 2);
    EXPECT_EQ(seven["counts"][0]["table"], "0x000000B0");
    const json last = run(R"({"cmd":"bioscall_dump","tail":2,"index":2048})");
    EXPECT_EQ(last["tail"], 2);
    ASSERT_EQ(last["entries"].size(), 1u) << "the uncounted pair's call is in the ring";
    EXPECT_EQ(last["entries"][0]["seq"], 2048);
}

TEST_F(BiosCommands, EventControlBlocksFromGuestRam) {
    EXPECT_EQ(run(R"({"cmd":"evcb_snapshot"})")["error"], "no cpu ptr");
    CPUState cpu{};
    cpu.gpr[4] = 0x11;
    debug_server_set_cpu(&cpu);
    psx_write_word(0x120, 0x80010000u);
    psx_write_word(0x124, 1000);
    psx_write_word(0x10000 + 28 * 31 + 16, 0x8004ABCDu);  // fhandler of block 31
    const json big = run(R"({"cmd":"evcb_snapshot"})");
    EXPECT_EQ(big["snapshot"]["entry_count"], 32);
    ASSERT_EQ(big["snapshot"]["entries"].size(), 32u);
    EXPECT_EQ(big["snapshot"]["entries"][31]["fhandler"], "0x8004ABCD");
    EXPECT_EQ(big["snapshot"]["a0"], "0x00000011");
    EXPECT_EQ(big["snapshot"]["seq"], 18446744073709551615ull);
    psx_write_word(0x124, 0);
    EXPECT_TRUE(run(R"({"cmd":"evcb_snapshot"})")["snapshot"]["entries"].empty());

    bios_commands_init();
    EXPECT_EQ(run(R"({"cmd":"evcb_walk_dump"})")["shown"], 0);
    EXPECT_EQ(run(R"({"cmd":"evcb_walk_stats"})")["ring_cap"], 4096);
}

TEST_F(BiosCommands, FreezeHistogramKeepsSixteenSlots) {
    fn_trace_alloc();  // no entries another test recorded
    std::vector<uint32_t> funcs;
    for (uint32_t i = 1; i <= 20; ++i) funcs.push_back(0x80000000u + i * 0x10);
    const auto hist = freeze_function_histogram(funcs);
    ASSERT_EQ(hist.size(), 16u);
    EXPECT_EQ(hist[0].first, 0x80000000u + 20 * 0x10) << "each later function replaced slot 0";
    EXPECT_EQ(hist[1].first, 0x80000000u + 2 * 0x10);
    EXPECT_EQ(hist[15].first, 0x80000000u + 16 * 0x10);
    const auto ranked = freeze_function_histogram({5, 6, 6, 7, 6, 7});
    EXPECT_EQ(ranked[0], std::make_pair(6u, 3u));
    EXPECT_EQ(ranked[1], std::make_pair(7u, 2u));

    const json f = run(R"({"cmd":"freeze_check","window":0})");
    EXPECT_EQ(f["window"], 1);
    EXPECT_TRUE(f["hist"].empty());
    EXPECT_EQ(f["client_connected"], 0);
}

// The freeze report visits the newest function entries of the entry trace
// (its window), and reads the slice, sentinel and entry counters as they
// stand.
TEST_F(BiosCommands, FreezeCheckReadsTheEntryTraceAndTheCounters) {
    fn_trace_alloc();
    run(R"({"cmd":"fn_clear"})");
    for (uint32_t f : {0x80010000u, 0x80020000u, 0x80020000u, 0x80030000u}) {
        FnEntryRecord e{};
        e.func = f;
        fn_trace_record_entry(e);
    }
    g_slice_fired = 7;
    g_slice_last_block = 0x80044440u;
    g_sentinel_reach_async = 0x80055550u;
    const json f = run(R"({"cmd":"freeze_check","window":3})");
    g_slice_fired = 0;
    g_slice_last_block = 0;
    g_sentinel_reach_async = 0;
    run(R"({"cmd":"fn_clear"})");
    EXPECT_EQ(f["fn_entry_total"], 4);
    EXPECT_EQ(f["recent_total"], 3) << "the window's newest records";
    EXPECT_EQ(f["recent_func_min"], "0x80020000");
    EXPECT_EQ(f["recent_func_max"], "0x80030000");
    ASSERT_EQ(f["hist"].size(), 2u);
    EXPECT_EQ(f["hist"][0], json::parse(R"({"func":"0x80020000","count":2})"));
    EXPECT_EQ(f["slice_fired"], 7);
    EXPECT_EQ(f["slice_block"], "0x80044440");
    EXPECT_EQ(f["reach_async"], "0x80055550");
    EXPECT_TRUE(f["post_exception_cooldown"].is_number());
}

TEST_F(BiosCommands, ImageKernelAndConsole) {
    const json info = run(R"({"cmd":"bios_info"})");
    EXPECT_TRUE(info["image_id"].is_string());
    EXPECT_EQ(info["crc32"].get<std::string>().size(), 8u);
    EXPECT_TRUE(run(R"({"cmd":"kernel_bless"})").contains("patch_skips"));
    const json hle = run(R"({"cmd":"hle_dump","since":3})");
    EXPECT_TRUE(hle["backend"].is_string()) << "tail 0 is the summary form even with since";
    EXPECT_TRUE(run(R"({"cmd":"hle_dump","tail":10})")["entries"].is_array());
    const json tty = run(R"({"cmd":"guest_tty_dump","tail":0})");
    EXPECT_EQ(tty["tail"], 0);
    EXPECT_EQ(tty["hex"], "");
    EXPECT_TRUE(run(R"({"cmd":"stack_profile"})")["sp"].is_object());
}

// A block is read only while it ends within the installed RAM; the count
// stays as the table size gives it.
TEST_F(BiosCommands, EventControlBlocksPastTheEndOfRamStayZero) {
    CPUState cpu{};
    debug_server_set_cpu(&cpu);
    psx_write_word(0x124, 1000);
    const uint32_t end = g_psx_ram_size;
    struct Case {
        const char* what;
        uint32_t base;
        size_t read;  // blocks read
    };
    for (const Case& c : {Case{"the first block ends at the end of RAM", end - 28, 1},
                          Case{"the first block runs past it", end - 16, 0}}) {
        SCOPED_TRACE(c.what);
        psx_write_word(0x120, 0x80000000u | c.base);
        for (uint32_t a = end - 28; a < end; a += 4) psx_write_word(a, 0x11111111u);
        const json snap = run(R"({"cmd":"evcb_snapshot"})")["snapshot"];
        EXPECT_EQ(snap["entry_count"], 32);
        ASSERT_EQ(snap["entries"].size(), 32u);
        for (size_t j = 0; j < 32; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(snap["entries"][j]["class"], j < c.read ? "0x11111111" : "0x00000000");
        }
    }
}

// "match" compares the loaded ROM's word sum with the one the translation
// was made from.
TEST_F(BiosCommands, BiosInfoMatchesOnlyTheImagesWordSum) {
    const uint32_t want = psx_bios_image.image_wordsum;
    for (const uint32_t first : {want, want + 1}) {
        SCOPED_TRACE(first);
        Tamarind::test::TempDir dir;
        std::string rom(0x80000, '\0');
        const uint8_t b[4] = {uint8_t(first), uint8_t(first >> 8), uint8_t(first >> 16), uint8_t(first >> 24)};
        std::memcpy(&rom[0], b, 4);
        const std::string path = (dir / "rom.bin").string();
        Tamarind::test::write_file(path, rom);
        ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_OK);
        const json info = run(R"({"cmd":"bios_info"})");
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08X", first);
        EXPECT_EQ(info["loaded_wordsum"], sum);
        EXPECT_EQ(info["match"], first == want ? 1 : 0);
    }
}

}  // namespace
