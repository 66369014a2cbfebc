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

}  // namespace
