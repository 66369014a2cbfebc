// Block and call probes: the PC probe lists, the cycle watch's anchor and
// region modes with the interest mask they keep, the call/return watch fed
// by the dispatcher's call observer, and the register watches and traces
// that only report.
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/probes.h"
#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/interp/fntrace.h"
#include "runtime/core/switches.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class ProbeCommands : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        debug_probes_reset_for_test();
    }
    void TearDown() override {
        debug_probes_reset_for_test();
        MachineCoreTest::TearDown();
    }
    // A block address as the dispatcher reports it, at guest cycle `cycle`.
    void block(uint32_t address, uint64_t cycle) {
        psx_cycle_count = cycle;
        psx_observe_block(&cpu, address);
    }
    CPUState cpu{};
};

TEST_F(ProbeCommands, PcProbeLists) {
    struct Case {
        const char* request;
        int slots;
    } cases[] = {
        {R"({"cmd":"pc_probe_arm","nd_intro":5,"pcs":"0x8006A608"})", 8},
        {R"({"cmd":"pc_probe_arm","nd_intro":7})", 9},
        {R"({"cmd":"pc_probe_arm","pcs":"1,2 3\t4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"})", 16},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)["n_pcs"], c.slots) << c.request;
    // An address past 32 bits is the largest one, masked: never its low bits.
    run(R"({"cmd":"pc_probe_arm","pcs":"0x100000040"})");
    EXPECT_EQ(run(R"({"cmd":"pc_probe_dump"})")["slots"][0]["pc"], "0x1FFFFFFF");
    EXPECT_EQ(g_psx_debug_block_interest & PSX_BLOCK_INTEREST_PC_PROBES, PSX_BLOCK_INTEREST_PC_PROBES);
    // A token that is not one whole unsigned number names no address.
    const json odd = run(R"({"cmd":"pc_probe_arm","pcs":"-5,0x8001zz,+0x80010000,0x,abc,0x80020000"})");
    EXPECT_EQ(odd["n_pcs"], 1);
    EXPECT_EQ(run(R"({"cmd":"pc_probe_dump"})")["slots"][0]["pc"], "0x00020000");
    EXPECT_EQ(run(R"({"cmd":"pc_probe_arm","pcs":"-5 0x8001zz"})")["error"],
              "pc_probe_arm needs pcs=... and/or nd_intro=1..5");
    EXPECT_EQ(run(R"({"cmd":"pc_probe_arm","pcs":"0"})")["error"], "pc_probe_arm needs pcs=... and/or nd_intro=1..5");
    EXPECT_EQ(g_psx_debug_block_interest & PSX_BLOCK_INTEREST_PC_PROBES, 0u) << "a failed arm leaves them disarmed";

    run(R"({"cmd":"pc_probe_arm","pcs":"0x80010000","n":1})");
    cpu.gpr[8] = 5;
    block(0x80010000u, 10);
    block(0x00010000u, 20);  // the same physical address through KUSEG
    block(0x80010004u, 30);
    const json d = run(R"({"cmd":"pc_probe_dump"})");
    ASSERT_EQ(d["slots"].size(), 1u);
    EXPECT_EQ(d["slots"][0]["pc"], "0x00010000");
    EXPECT_EQ(d["slots"][0]["count"], 2);
    EXPECT_EQ(d["slots"][0]["t0_nonzero"], 2);
    EXPECT_EQ(d["samples"].size(), 1u) << "the sample limit";
    run(R"({"cmd":"pc_probe_clear"})");
    EXPECT_EQ(run(R"({"cmd":"pc_probe_dump"})")["armed"], 0);
}

TEST_F(ProbeCommands, CycleWatchAnchorMode) {
    run(R"({"cmd":"pc_probe_arm","pcs":"0x80020000"})");
    const json armed = run(R"({"cmd":"cyc_watch","pc":"0x80012345","n":2})");
    EXPECT_EQ(armed["anchor"], "0x80012345");
    EXPECT_EQ(armed["anchor_phys"], "0x00012345");
    EXPECT_EQ(armed["region"], 0);
    block(0x80012345u, 100);
    block(0x80012345u, 100);  // same address, same cycle: once
    block(0x80012345u, 250);
    block(0x80012345u, 400);  // after the limit: nothing
    const json d = run(R"({"cmd":"cyc_watch_dump"})");
    EXPECT_EQ(d["armed"], 0);
    ASSERT_EQ(d["entries"].size(), 2u);
    EXPECT_EQ(d["entries"][1]["cycles"], 250);
    EXPECT_EQ(g_psx_debug_block_interest & 3u, PSX_BLOCK_INTEREST_PC_PROBES) << "bit 0 clears, bit 1 stays";
    EXPECT_EQ(run(R"({"cmd":"cyc_watch"})")["error"], "cyc_watch requires pc");
    EXPECT_EQ(run(R"({"cmd":"cyc_watch","pc":"0x100","n":5000})")["max_hits"], 1024);
    EXPECT_EQ(run(R"({"cmd":"cyc_watch","pc":"0x100","n":-3})")["max_hits"], 1);
}

// The watch reads its addresses from up to 63 characters: a padded address
// longer than the common 31 still names the address it holds.
TEST_F(ProbeCommands, CycleWatchTakesPaddedAddresses) {
    const std::string pad(40, '0');
    const json armed =
        run(R"({"cmd":"cyc_watch","pc":"0x)" + pad + R"(80012345","end":"0x)" + pad + R"(80012400"})");
    EXPECT_EQ(armed["anchor"], "0x80012345") << armed.dump();
    EXPECT_EQ(armed["end"], "0x80012400") << armed.dump();
    EXPECT_EQ(armed["region"], 1) << armed.dump();
    // 63 characters are read whole; a longer value is not cut to its first
    // digits (zeros: an anchor at address 0).
    const json whole = run(R"({"cmd":"cyc_watch","pc":"0x)" + std::string(53, '0') + R"(80012345"})");
    EXPECT_EQ(whole["anchor"], "0x80012345") << whole.dump();
    const json cut = run(R"({"cmd":"cyc_watch","pc":"0x)" + std::string(61, '0') + R"(80012345"})");
    EXPECT_EQ(cut["error"], "cyc_watch requires pc") << cut.dump();
    const json end = run(R"({"cmd":"cyc_watch","pc":"0x80012345","end":"0x)" + std::string(61, '0') + R"(80012400"})");
    EXPECT_EQ(end["end"], "0x00000000") << "a value too long counts as absent: " << end.dump();
    EXPECT_EQ(end["region"], 0) << end.dump();
}

TEST_F(ProbeCommands, CycleWatchRegionMode) {
    run(R"({"cmd":"cyc_watch","pc":"0x80001000","end":"0x80001100","n":1})");
    block(0x80001000u, 1000);
    block(0x80001000u, 1500);  // inside the region: ignored
    block(0x80001100u, 1800);
    const json d = run(R"({"cmd":"cyc_watch_dump"})");
    ASSERT_EQ(d["entries"].size(), 1u);
    EXPECT_EQ(d["entries"][0]["cycles"], 800) << "from the first anchor";
    EXPECT_EQ(d["region"], 1);
    EXPECT_EQ(g_psx_debug_block_interest & PSX_BLOCK_INTEREST_CYCLE_WATCH, 0u);
}

// Clearing the watch empties its hits, addresses and region; the hit count
// it was armed with stays what the dump reports.
TEST_F(ProbeCommands, CycleWatchClearKeepsTheHitCount) {
    run(R"({"cmd":"cyc_watch","pc":"0x80001000","end":"0x80001100","n":5})");
    block(0x80001000u, 1000);
    run(R"({"cmd":"cyc_watch_clear"})");
    const json d = run(R"({"cmd":"cyc_watch_dump"})");
    EXPECT_EQ(d["armed"], 0);
    EXPECT_EQ(d["hits"], 0);
    EXPECT_EQ(d["anchor"], "0x00000000");
    EXPECT_EQ(d["region"], 0);
    EXPECT_EQ(d["max_hits"], 5);
    EXPECT_EQ(g_psx_debug_block_interest & PSX_BLOCK_INTEREST_CYCLE_WATCH, 0u);
}

// PSX_CYC_WATCH's addresses are unsigned 32-bit numbers: one past 32 bits
// stands at the largest, never at its low bits.
TEST_F(ProbeCommands, TheBootCycleWatchTakesABoundPastThirtyTwoBitsAsTheLargest) {
    psx_switch_set(PSX_SW_CYC_WATCH, "0x100000040-0x200000080");
    debug_switches_reload_for_test();
    debug_probes_arm_from_switches();
    const json d = run(R"({"cmd":"cyc_watch_dump"})");
    EXPECT_EQ(d["anchor"], "0xFFFFFFFF");
    EXPECT_EQ(d["end"], "0xFFFFFFFF");
    psx_switch_set(PSX_SW_CYC_WATCH, nullptr);
    debug_switches_reload_for_test();
}

// The boot switches' counts past an int's range stand at its end, never at
// their low bits: 4294967297 hits is the most the watch holds, not 1, and
// list 4294967298 is no built-in list (list 1), not list 2.
TEST_F(ProbeCommands, TheBootSwitchesTakeACountPastAnIntAsItsEnd) {
    psx_switch_set(PSX_SW_CYC_WATCH, "0x80001000");
    psx_switch_set(PSX_SW_CYC_WATCH_N, "4294967297");
    psx_switch_set(PSX_SW_ND_INTRO_PROBE, "4294967298");
    debug_switches_reload_for_test();
    debug_probes_arm_from_switches();
    EXPECT_EQ(run(R"({"cmd":"cyc_watch_dump"})")["max_hits"], 1024);
    const json probes = run(R"({"cmd":"pc_probe_dump"})");
    EXPECT_EQ(probes["n_pcs"], 9) << "list 1 holds nine addresses, list 2 eight";
    psx_switch_set(PSX_SW_CYC_WATCH, nullptr);
    psx_switch_set(PSX_SW_CYC_WATCH_N, nullptr);
    psx_switch_set(PSX_SW_ND_INTRO_PROBE, nullptr);
    debug_switches_reload_for_test();
}

TEST_F(ProbeCommands, DirtyBreakFiresThroughTheBlockObserver) {
    run(R"({"cmd":"dirty_break_range","lo":"0x80030000","hi":"0x80030100"})");
    cpu.gpr[PSX_REG_RA] = 0x80001234u;
    block(0x80030010u, 5);
    const json st = run(R"({"cmd":"dirty_break_state"})");
    EXPECT_EQ(st["target"], "0x80030010");
    EXPECT_EQ(st["ra"], "0x80001234");
    EXPECT_EQ(st["active"], false);
    EXPECT_EQ(g_psx_debug_block_interest & PSX_BLOCK_INTEREST_DIRTY_BREAK, 0u);
}

TEST_F(ProbeCommands, CallReturnWatch) {
    const json empty = run(R"({"cmd":"callret_watch","lo":"0x80010000","hi":"0x80010000"})");
    EXPECT_EQ(empty["armed"], false);
    EXPECT_EQ(empty["note"], "empty window (hi <= lo) - NOT recording");
    const json refused = run(R"({"cmd":"callret_watch","lo":"0x1234"})");
    EXPECT_EQ(refused["error"], "lo without hi");
    EXPECT_EQ(refused["lo"], "0x80010000") << "the window is left as it was";
    EXPECT_EQ(run(R"({"cmd":"callret_watch","lo":0})")["note"], "disarmed (legacy lo=0 spelling; prefer disarm=true)");

    ASSERT_EQ(run(R"({"cmd":"callret_watch","lo":"0x80040000","hi":"0x80050000"})")["armed"], true);
    // A watched call as the interpreter records it.
    cpu.gpr[PSX_REG_SP] = 0x801FFF00u;
    const int slot = callret_begin(&cpu, 0x80040100u, 0x80060000u);
    cpu.gpr[2] = 7;
    callret_end(slot, &cpu, 13);
    const json list = run(R"({"cmd":"callret_watch"})");
    EXPECT_EQ(list["total"], 1);
    ASSERT_EQ(list["entries"].size(), 1u);
    EXPECT_EQ(list["entries"][0]["pc"], "0x80040100");
    EXPECT_EQ(list["entries"][0]["tgt"], "0x80060000");
    EXPECT_EQ(list["entries"][0]["path"], 13);
    EXPECT_EQ(list["entries"][0]["v0_a"], "0x00000007");
    EXPECT_EQ(run(R"({"cmd":"callret_watch","disarm":1})")["armed"], false);
}

TEST_F(ProbeCommands, RingsAndReportOnlyWatches) {
    for (uint64_t s = 0; s < 10; ++s) g_disp_tail[s] = FntraceDispatchRecord{s * 3, uint32_t(s), 0, 0};
    g_disp_tail_seq = 10;
    const json d = run(R"({"cmd":"disp_ring","count":500})");
    ASSERT_EQ(d["entries"].size(), 10u);
    EXPECT_EQ(d["entries"][9]["seq"], 9);
    EXPECT_EQ(run(R"({"cmd":"sp_ring"})")["total"], 0);

    const json ra = run(R"({"cmd":"ra_load_watch","value":"0x80012345"})");
    EXPECT_EQ(ra["watch"], "0x80012345");
    EXPECT_EQ(ra["valid"], 0);
    EXPECT_EQ(ra["regs"].size(), 32u);
    EXPECT_EQ(run(R"({"cmd":"s3_smear_watch","lo":"0x100","hi":"0x200"})")["armed"], true);
    const json find = run(R"({"cmd":"sreg_trace_find"})");
    EXPECT_EQ(find["found"], false);
    EXPECT_EQ(find["total"], 0);
    EXPECT_EQ(run(R"({"cmd":"sreg_trace_dump"})")["emitted"], 0);
    EXPECT_TRUE(run(R"({"cmd":"probe_trace","count":-5})")["entries"].empty());
    EXPECT_EQ(run(R"({"cmd":"sreg_trace_stats"})")["capacity"], 262144);
    const json xw = run(R"({"cmd":"xprobe_watch"})");
    EXPECT_EQ(xw["count"], 0);
    EXPECT_TRUE(xw["note"].is_string());
    const json xw2 = run(R"({"cmd":"xprobe_watch","targets":"0x80010000,0x80020000"})");
    EXPECT_EQ(xw2["watching"].size(), 2u) << "as the boundary probe holds them";
    EXPECT_TRUE(run(R"({"cmd":"xprobe"})")["xprobe"].is_object());
    EXPECT_TRUE(run(R"({"cmd":"lockstep"})")["lockstep"].is_object());
    EXPECT_TRUE(run(R"({"cmd":"lockstep_func","record_only":0})")["lockstep_func"].is_object());
}

// The probe trace is sent as lines: the head up to the opening of its
// entries, one line per entry, then its closing line and one empty line.
TEST_F(ProbeCommands, TheProbeTraceIsSentAsLinesEndedByAnEmptyOne) {
    debug_server_run_command(R"({"cmd":"probe_trace","id":7})");
    EXPECT_STREQ(debug_server_reply_text(), "{\"id\":7,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n\n");
}

}  // namespace
