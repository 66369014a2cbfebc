// The guest write traces: range tables, the interest set's fast path, the
// four rings and their commands.
#include "debug/call_focus.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/frame_history.h"
#include "debug/probes.h"
#include "debug/write_trace.h"
#include "psx_memory.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dma/dma.h"

#include <gtest/gtest.h>

#include "runtime/core/switches.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "debug_reply.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace {

using json = nlohmann::json;
json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

void store(uint32_t addr, uint32_t old_value, uint32_t new_value, int width = 4) {
    debug_server_trace_write_check(addr, old_value, new_value, width);
}

class WriteTrace : public testing::Test {
protected:
    void SetUp() override {
        g_capture_freeze_frame = 0;  // traces record only while no capture has frozen them
        write_trace_reset_for_test();
    }
    void TearDown() override { write_trace_reset_for_test(); }
};

TEST_F(WriteTrace, DefaultRangesAndTableCommands) {
    EXPECT_EQ(run(R"({"cmd":"wtrace_ranges"})")["count"], 22);
    EXPECT_EQ(run(R"({"cmd":"wtrace_range","lo":"0x1000","hi":"0x1000"})")["lo"], "0x00001000");
    EXPECT_EQ(run(R"({"cmd":"wtrace_stats"})")["ranges"], 0);
    store(0x1000, 0, 1);
    EXPECT_EQ(run(R"({"cmd":"wtrace_stats"})")["total"], 0) << "an empty table records nothing";
    for (int i = 0; i < 64; ++i) {
        // Bare decimal bounds (a quoted value would be read as hexadecimal).
        ASSERT_EQ(run("{\"cmd\":\"wtrace_arm\",\"lo\":" + std::to_string(0x100 * i) + ",\"hi\":" +
                      std::to_string(0x100 * i + 4) + "}")["slot"],
                  i);
    }
    EXPECT_EQ(run(R"({"cmd":"wtrace_arm","lo":"0","hi":"4"})")["ok"], false);
    EXPECT_EQ(run(R"({"cmd":"wtrace_ranges"})")["ranges"].size(), 64u);
    EXPECT_EQ(run(R"({"cmd":"wtrace_disarm","slot":0})")["ok"], true);
    EXPECT_EQ(run(R"({"cmd":"wtrace_ranges"})")["ranges"][0]["lo"], "0x00000100") << "later slots move down";
    EXPECT_EQ(run(R"({"cmd":"wtrace_del","slot":99})")["error"], "invalid slot");
    EXPECT_EQ(run(R"({"cmd":"wtrace_add","lo":"0"})")["error"], "missing hi");
}

TEST_F(WriteTrace, RecordsOnlyInsideArmedRanges) {
    run(R"({"cmd":"wtrace_range","lo":"0x80001000","hi":"0x80001010"})");
    run(R"({"cmd":"wtrace_add","lo":"0x1F800000","hi":"0x1F800400"})");
    g_debug_last_store_pc = 0x80012340u;
    store(0x1004, 7, 7);         // same value: recorded here
    store(0x1800, 0, 1);         // same page, outside the range: nothing
    store(0x1F800010, 0, 2, 2);  // scratchpad
    g_dma_exec_depth = 1;
    psx_watch_refresh_for_test();
    g_dma_initiator_pc = 0x80055550u;
    g_dma_cur_ch = 2;
    store(0x1008, 0, 3);
    g_dma_exec_depth = 0;
    psx_watch_refresh_for_test();
    g_dma_cur_ch = -1;
    const json dump = run(R"({"cmd":"wtrace_dump"})");
    ASSERT_EQ(dump["emitted"], 3) << dump.dump();
    EXPECT_EQ(dump["entries"][0]["addr"], "0x00001004");
    EXPECT_EQ(dump["entries"][0]["dma_ch"], -1);
    EXPECT_EQ(dump["entries"][1]["w"], 2);
    EXPECT_EQ(dump["entries"][2]["pc"], "0x80055550");
    EXPECT_EQ(dump["entries"][2]["dma_ch"], 2);
    const json by_pc = run(R"({"cmd":"wtrace_dump","pc_lo":"0x80010000","pc_hi":"0x80050000","newest":1})");
    EXPECT_EQ(by_pc["pc_lo"], "0x80010000");
    EXPECT_EQ(by_pc["emitted"], 2) << "the DMA record's pc is outside";
    EXPECT_EQ(run(R"({"cmd":"wtrace_all_stats"})")["total"], 4) << "every store goes to the all-writes ring";
    EXPECT_EQ(run(R"({"cmd":"wtrace_all_dump","addr_lo":"0x1800","addr_hi":"0x1801"})")["emitted"], 1);
}

TEST_F(WriteTrace, BootSummaryAndTransitions) {
    for (uint32_t v : {0u, 5u, 5u}) store(0x97424, v == 0 ? 9 : 5, v);
    store(0x97428, 0, 0xFF);
    const json sum = run(R"({"cmd":"wtrace_boot_summary"})");
    ASSERT_EQ(sum["distinct"], 2);
    const json& a = sum["entries"][0];
    EXPECT_EQ(a["writes"], 3);
    EXPECT_EQ(a["transitions"], json::parse(R"(["0x00000000","0x00000005"])"));
    EXPECT_EQ(a["transition_count"], 2);
    EXPECT_EQ(a["nonzero_writes"], 2);
    EXPECT_EQ(a["first_nonzero_new"], "0x00000005");
    EXPECT_EQ(sum["entries"][1]["has_ff"], true);
    const json trans = run(R"({"cmd":"wtrace_trans_dump"})");
    EXPECT_EQ(trans["emitted"], 2) << "stores of 5 over 5 are not transitions";
    EXPECT_EQ(run(R"({"cmd":"wtrace_trans_dump","seq_lo":"0"})")["entries"][0]["seq"], 0);
    EXPECT_EQ(run(R"({"cmd":"wtrace_boot_stats"})")["full"], false);
    EXPECT_EQ(run(R"({"cmd":"call_focus_stats"})")["total"], 0);
}

// The boot trace keeps its first 262,144 records and then only counts; a
// summary stops at its address limit; the transition ring, once it wraps,
// starts a walk from below its oldest record at that record.
TEST_F(WriteTrace, BootAndTransitionRingsAtTheirLimits) {
    constexpr uint32_t kBootRecords = 262144, kTransRecords = 1048576;
    for (uint32_t i = 0; i < kBootRecords + 10; ++i) store(0x97420 + 4 * (i % 4), i, i + 1);
    const json st = run(R"({"cmd":"wtrace_boot_stats"})");
    EXPECT_EQ(st["full"], true);
    EXPECT_EQ(st["stored"], kBootRecords);
    EXPECT_EQ(st["total"], kBootRecords + 10);
    EXPECT_EQ(st["newest_seq"], kBootRecords + 9);
    const json newest = run(R"({"cmd":"wtrace_boot_dump","newest":1,"count":1})");
    EXPECT_EQ(newest["entries"][0]["seq"], kBootRecords - 1) << "records past the fill are not kept";
    const json one = run(R"({"cmd":"wtrace_boot_summary","max_addrs":1})");
    EXPECT_EQ(one["distinct"], 1);
    EXPECT_EQ(one["overflow"], true);
    EXPECT_EQ(one["entries"][0]["writes"], kBootRecords / 4);
    EXPECT_EQ(one["entries"][0]["transitions"].size(), 8u) << "eight values kept";
    EXPECT_EQ(one["entries"][0]["transition_count"], kBootRecords / 4);

    run(R"({"cmd":"wtrace_boot_reset"})");
    store(0x97424, 0, 0x1FF);
    EXPECT_EQ(run(R"({"cmd":"wtrace_boot_summary"})")["entries"][0]["has_ff"], false) << "only 0xFF itself";

    for (uint32_t i = 0; i < kTransRecords - kBootRecords; ++i) store(0x97420, i, i + 1);
    const json wrapped = run(R"({"cmd":"wtrace_trans_dump","seq_lo":"0","count":1})");
    EXPECT_EQ(wrapped["available"], kTransRecords);
    EXPECT_EQ(wrapped["entries"][0]["seq"], wrapped["total"].get<uint64_t>() - kTransRecords);
}

TEST_F(WriteTrace, BootRangesFromTheEnvironment) {
    const struct {
        const char* value;
        int ranges;
        const char* error;
    } cases[] = {
        {"0x80097000-0x80097100", 2, ""},
        {"200-100", 1, "range 1: hi must exceed lo (physical)"},
        {"100-200 300-400", 1, "range 2: expected hex lo-hi"},
        {"1-2,3-4,5-6,7-8,9-a,b-c,d-e,f-10,11-12", 1, "more than 8 ranges"},
        // A bound past 32 bits is the largest one, masked like any other.
        {"100-100000010", 2, ""},
        // A sign is no part of a hexadecimal bound.
        {"-5-10", 1, "range 1: expected hex lo-hi"},
        {"5-+10", 1, "range 1: expected hex lo-hi"},
    };
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_WTRACE_BOOT_RANGES, c.value);
        debug_switches_reload_for_test();
        write_trace_reset_for_test();
        const json st = run(R"({"cmd":"wtrace_trans_stats"})");
        EXPECT_EQ(st["ranges"], c.ranges) << c.value;
        EXPECT_EQ(st["env_error"], c.error) << c.value;
        EXPECT_EQ(run(R"({"cmd":"wtrace_boot_stats"})")["ranges"], c.ranges);
    }
    psx_switch_set(PSX_SW_WTRACE_BOOT_RANGES, nullptr);
    debug_switches_reload_for_test();
}

// PSX_READ_WATCH's bounds are unsigned numbers: one past 32 bits stands at
// the largest bound, never at its low bits (which here would end the watch
// below its start and leave it unarmed).
TEST(ReadWatch, ABoundPastThirtyTwoBitsStandsAtTheLargest) {
    const struct {
        const char* value;
        uint32_t active;
    } cases[] = {{"0x1000,0x2000", 1}, {"0x1000,0x100000800", 1}, {"0x2000,0x1000", 0}, {"0x1000", 0}};
    for (const auto& c : cases) {
        g_ram_read_watch_active = 0;
        psx_switch_set(PSX_SW_READ_WATCH, c.value);
        debug_switches_reload_for_test();
        io_trace_read_watch_from_switch();
        EXPECT_EQ(g_ram_read_watch_active, c.active) << c.value;
    }
    psx_switch_set(PSX_SW_READ_WATCH, "0,0");  // disarms: 0 is not below 0
    debug_switches_reload_for_test();
    io_trace_read_watch_from_switch();
    EXPECT_EQ(g_ram_read_watch_active, 0u);
    psx_switch_set(PSX_SW_READ_WATCH, nullptr);
    debug_switches_reload_for_test();
}

// The call-focus ring as a recorder would fill it: the walk by sequence,
// its function and frame filters, newest-first, the bounds clamped to what
// is held, and the reset.
TEST(CallFocus, DumpWalksFiltersAndResets) {
    ASSERT_TRUE(call_focus_alloc());  // as the server does when it listens
    run(R"({"cmd":"call_focus_reset"})");
    for (uint32_t i = 0; i < 6; ++i) {
        CallFocusEntry e{};
        e.func = i % 2 ? 0x80020000u : 0x80010000u;
        e.frame = 10 + i;
        e.ra = 0x80001000u + i;
        e.obj38 = 200 + i;
        e.obj3c = 0xABCDu;
        e.objea = 7;
        call_focus_record(e);
    }
    const json st = run(R"({"cmd":"call_focus_stats"})");
    EXPECT_EQ(st["total"], 6);
    EXPECT_EQ(st["capacity"], 1048576);
    EXPECT_EQ(st["newest_seq"], 5);
    const json all = run(R"({"cmd":"call_focus_dump"})");
    ASSERT_EQ(all["emitted"], 6) << all.dump();
    EXPECT_EQ(all["oldest"], 0);
    EXPECT_EQ(all["seq_hi"], 6);
    const json& e0 = all["entries"][0];
    EXPECT_EQ(e0["seq"], 0);
    EXPECT_EQ(e0["func"], "0x80010000");
    EXPECT_EQ(e0["frame"], 10);
    EXPECT_EQ(e0["obj38"], 200) << "obj30_0 to obj38 are decimal";
    EXPECT_EQ(e0["obj3c"], "0x0000ABCD");
    EXPECT_EQ(e0["objea"], 7);
    EXPECT_EQ(e0.size(), 51u) << "seq and the fifty record words";
    struct Case {
        const char* request;
        std::vector<int> seqs;
    };
    const Case cases[] = {
        {R"({"cmd":"call_focus_dump","func":"0x80020000"})", {1, 3, 5}},
        {R"({"cmd":"call_focus_dump","func_lo":"0x80010000","func_hi":"0x80020000"})", {0, 2, 4}},
        {R"({"cmd":"call_focus_dump","frame_lo":"12","frame_hi":"14"})", {2, 3}},
        {R"({"cmd":"call_focus_dump","seq_lo":"2","seq_hi":"4"})", {2, 3}},
        {R"({"cmd":"call_focus_dump","seq_lo":"0x3","seq_hi":"99"})", {3, 4, 5}},
        {R"({"cmd":"call_focus_dump","newest":1,"count":2})", {5, 4}},
        {R"({"cmd":"call_focus_dump","newest":1,"seq_hi":"3"})", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        const json d = run(c.request);
        std::vector<int> seqs;
        for (const json& e : d["entries"]) seqs.push_back(e["seq"]);
        EXPECT_EQ(seqs, c.seqs) << c.request;
        EXPECT_EQ(d["emitted"], c.seqs.size()) << c.request;
    }
    EXPECT_EQ(run(R"({"cmd":"call_focus_dump","seq_hi":"99"})")["seq_hi"], 6) << "bounds are clamped to the total";
    EXPECT_EQ(run(R"({"cmd":"call_focus_reset"})")["ok"], true);
    const json empty = run(R"({"cmd":"call_focus_dump"})");
    EXPECT_EQ(empty["total"], 0);
    EXPECT_EQ(empty["emitted"], 0);
    EXPECT_EQ(run(R"({"cmd":"call_focus_stats"})")["newest_seq"], 0);
}

// Every hash word of the frame fingerprint (wr, pc, mmio, sp) starts from
// the fold digest's start value; a store folds into it from there.
TEST_F(WriteTrace, FingerprintHashWordsStartFromTheFoldDigest) {
    constexpr uint64_t kStart = 0x14650FB0739D0383ull, kP = 0x100000001B3ull;
    write_trace_fingerprint_reset();
    const uint64_t* fp = write_trace_fingerprint();
    for (int word : {0, 1, 4, 6}) EXPECT_EQ(fp[word], kStart) << "hash word " << word;
    for (int word : {2, 3, 5, 7, 8}) EXPECT_EQ(fp[word], 0u) << "counter or sum " << word;
    g_debug_last_store_pc = 0x80012340u;
    store(0x1000, 0, 7);
    EXPECT_EQ(fp[0], ((kStart ^ 0x1000u) * kP ^ 7u) * kP);
    EXPECT_EQ(fp[1], (kStart ^ 0x80012340u) * kP);
    EXPECT_EQ(fp[2], 1u);
    g_debug_last_store_pc = 0;
}

TEST_F(WriteTrace, BusStoresReachTheHook) {
    psx_runtime_reset_all();  // the bus with its store observer installed
    run(R"({"cmd":"wtrace_range","lo":"0x2000","hi":"0x2004"})");
    psx_write_word(0x80002000u, 0x12345678u);
    const json dump = run(R"({"cmd":"wtrace_dump","newest":1,"count":1})");
    ASSERT_EQ(dump["emitted"], 1);
    EXPECT_EQ(dump["entries"][0]["new"], "0x12345678");
}

// The write trace is installed while the debug history exists: a runtime
// reset takes it away (stores cost one branch), the history's next use
// installs it again.
TEST_F(WriteTrace, StoresAreTracedOnlyWhileTheHistoryExists) {
    run(R"({"cmd":"wtrace_all_reset"})");
    psx_runtime_reset_all();
    psx_write_word(0x80002000u, 1);
    psx_write_word(0x80002004u, 2);
    EXPECT_EQ(run(R"({"cmd":"wtrace_all_stats"})")["total"], 0) << "no history: no trace";
    psx_write_word(0x80002008u, 3);
    psx_write_byte(0x1F800010u, 4);
    EXPECT_EQ(run(R"({"cmd":"wtrace_all_stats"})")["total"], 2) << "a RAM and a scratchpad store";
}

}  // namespace

namespace {

TEST(IoTrace, RegisterWritesReadsAndRanges) {
    Tamarind::test::run_debug_command(R"({"cmd":"mmio_clear"})");
    Tamarind::test::run_debug_command(R"({"cmd":"rtrace_clear"})");
    debug_server_trace_mmio_write(0x1F801814u, 0x03000000u, 4);
    const json m = run(R"({"cmd":"mmio_dump","addr":"0x1F801814","newest":1,"count":1})");
    ASSERT_EQ(m["emitted"], 1);
    EXPECT_EQ(m["entries"][0]["val"], "0x03000000");
    debug_server_trace_mmio_read(0x1F80106Cu, 0, 4);  // ends just before the status register
    debug_server_trace_mmio_read(0x1F801074u, 0, 4);
    debug_server_trace_mmio_read(0x1F801803u, 0, 1);
    debug_server_trace_mmio_read(0x1F801804u, 0, 1);
    EXPECT_EQ(run(R"({"cmd":"rtrace_stats"})")["total"], 2);
    EXPECT_EQ(run(R"({"cmd":"rtrace_dump","addr":"0xBF801074"})")["emitted"], 0) << "addr is compared unmasked";
    for (int i = 0; i < 6; ++i) run(R"({"cmd":"rtrace_arm","lo":"0x1F801100","hi":"0x1F801104"})");
    EXPECT_EQ(run(R"({"cmd":"rtrace_arm","lo":"0","hi":"4"})")["error"], "max ranges reached");
    debug_server_run_command(R"({"cmd":"rtrace_ranges"})");
    const std::string text = debug_server_reply_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17) << "head, 8 ranges, 7 commas, closing line";
    EXPECT_EQ(run(R"({"cmd":"rtrace_ranges"})")["count"], 8);
}

// Start-up hands the traces to the bus: a guest I/O store lands in the
// register-write ring.
TEST(IoTrace, BusIoAccessesReachTheInstalledTraces) {
    psx_runtime_reset_all();
    Tamarind::test::run_debug_command(R"({"cmd":"mmio_clear"})");
    debug_install_runtime_hooks();
    psx_write_word(0xBF801010u, 0x0013243Fu);
    const json m = run(R"({"cmd":"mmio_dump","addr":"0x1F801010","newest":1,"count":1})");
    psx_bus_set_trace_hooks(nullptr);
    ASSERT_EQ(m["emitted"], 1);
    EXPECT_EQ(m["entries"][0]["val"], "0x0013243F");
}

}  // namespace

namespace {

TEST(Watchpoints, SlotsEventsAndTheDirtyBreak) {
    debug_watch_reset();
    debug_dirty_break_reset();  // its hit count lives for the process
    g_psx_ram[0x300] = 1;
    EXPECT_EQ(run(R"({"cmd":"watch","addr":"0x80000300"})")["slot"], 0);
    EXPECT_EQ(run(R"({"cmd":"watch","addr":"0x80000300"})")["slot"], 1);
    for (int i = 2; i < 8; ++i) run(R"({"cmd":"watch","addr":"0x80000304"})");
    EXPECT_EQ(run(R"({"cmd":"watch","addr":"0x80000308"})")["error"], "all watchpoint slots full (max 8)");
    EXPECT_EQ(run(R"({"cmd":"unwatch","addr":"0x80000300"})")["ok"], true);
    EXPECT_EQ(run(R"({"cmd":"unwatch","addr":"0x80000399"})")["error"], "watchpoint not found");
    g_psx_ram[0x300] = 2;
    debug_server_check_watchpoints();
    debug_server_run_command(R"({"cmd":"frame","id":4})");
    const std::string reply = debug_server_reply_text();
    const size_t second = reply.find('\n') + 1;
    const json event = json::parse(reply.substr(second, reply.find('\n', second) - second));
    EXPECT_EQ(event["event"], "watchpoint");
    EXPECT_EQ(event["old"], "0x01");
    EXPECT_EQ(event["new"], "0x02");
    debug_watch_reset();

    EXPECT_EQ(run(R"({"cmd":"dirty_break_range","lo":"0x80100000","hi":"0x80100000"})")["error"], "invalid range");
    EXPECT_EQ(run(R"({"cmd":"dirty_break_range","lo":"0x80100000","hi":"0x80200000"})")["active"], true);
    CPUState cpu{};
    cpu.gpr[31] = 0x80012344u;
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x80100010u, &cpu), 1);
    EXPECT_EQ(debug_server_dirty_break_maybe_pause(0x80100010u, &cpu), 0) << "one shot";
    const json st = run(R"({"cmd":"dirty_break_state"})");
    EXPECT_EQ(st["active"], false);
    EXPECT_EQ(st["hits"], 1);
    EXPECT_EQ(st["ra"], "0x80012344");
    EXPECT_EQ(st["paused"], false);
}

// Changes seen while no request comes are kept for the next reply, but only
// the newest 256: a tool that never asks cannot make them grow without end.
TEST(Watchpoints, OnlyTheNewest256EventsWaitForAReply) {
    debug_watch_reset();
    g_psx_ram[0x310] = 0;
    ASSERT_EQ(run(R"({"cmd":"watch","addr":"0x80000310"})")["slot"], 0);
    for (int i = 1; i <= 300; ++i) {
        g_psx_ram[0x310] = static_cast<uint8_t>(i);
        debug_server_check_watchpoints();
    }
    debug_server_run_command(R"({"cmd":"frame","id":4})");
    const std::string reply = debug_server_reply_text();
    std::vector<json> events;
    for (size_t at = reply.find('\n') + 1; at < reply.size();) {
        const size_t end = reply.find('\n', at);
        events.push_back(json::parse(reply.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(events.size(), 256u);
    EXPECT_EQ(events.front()["new"], "0x2D") << "the 45th change is the oldest kept";
    EXPECT_EQ(events.back()["new"], "0x2C") << "300 wraps to 0x2C in a byte";
    debug_watch_reset();
    g_psx_ram[0x310] = 0;
}

}  // namespace
