// DMA, interrupt and timer commands read the machine core's histories.
#include "debug/debug_server.h"
#include "psx_irq.h"
#include "runtime/dispatch/runtime_reset.h"
#include "psx_memory.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "debug/device_trace.h"
#include "psx_cycles.h"
#include "debug/debug_hooks.h"
#include "debug/dispatch_diag.h"
#include "debug/thread_restore_trace.h"
#include "runtime/dispatch/guest_threads.h"
#include "debug/headroom.h"
#include "debug/parity_trace.h"
#include "debug/debug_switches.h"
#include "runtime/core/switches.h"
#include "runtime/spu/spu.h"
#include "runtime/dma/dma.h"
#include "runtime/mdec/mdec.h"
#include "support/temp_dir.h"
#include "runtime/timers/timers.h"
#include "runtime/dispatch/irq_snapshot.h"

#include <gtest/gtest.h>
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/dynamic/exec_probes.h"

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

TEST(MachineCommands, InterruptMaskTraceAndState) {
    psx_runtime_reset_all();  // the bus wired to the devices
    debug_server_set_cpu(nullptr);
    const json st = run(R"({"cmd":"irq_state","id":1})");
    EXPECT_EQ(st["cop0_sr"], "0x00000000");
    EXPECT_EQ(st["IEc"], 0);
    const uint32_t before = imask_trace_count;
    psx_write_word(0x1F801074u, 0x0FF);
    psx_write_word(0x1F801074u, 0x07F);
    const json all = run(R"({"cmd":"imask_trace","count":-5})");
    EXPECT_EQ(all["total"], before + 2);
    ASSERT_EQ(all["entries"].size(), 1u) << "a count below 1 lists the newest";
    EXPECT_EQ(all["entries"][0]["old"], "0x0FF");
    EXPECT_EQ(all["entries"][0]["new"], "0x07F");
    EXPECT_EQ(all["entries"][0]["b7c"], 1);
    const json cleared = run(R"({"cmd":"imask_trace","count":2,"only_b7c":1})");
    EXPECT_EQ(cleared["count"], 2);
    EXPECT_EQ(cleared["entries"].size(), 1u);
}

TEST(MachineCommands, TimersShowThirteenModeBits) {
    timers_init();
    timers_write(0x1F801104u, 0xFFFF);
    const json t = run(R"({"cmd":"timers_state"})");
    ASSERT_EQ(t["timers"].size(), 3u);
    const uint32_t mode = std::stoul(t["timers"][0]["mode"].get<std::string>(), nullptr, 16);
    EXPECT_EQ(mode & ~0x1FFFu, 0u);
}

// Each counter's line state as the counters hold it (the phase a toggling
// counter's line is in), not the number of its interrupt bit.
TEST(MachineCommands, TimersShowEachCountersLineState) {
    timers_init();
    uint16_t counts[3], targets[3];
    uint32_t modes[3], lines[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, lines, fracs);
    lines[0] = 0;
    lines[1] = 1;
    lines[2] = 0;
    ASSERT_EQ(timers_set_snapshot(counts, modes, targets, lines, fracs), 1);
    const json t = run(R"({"cmd":"timers_state"})");
    ASSERT_EQ(t["timers"].size(), 3u);
    EXPECT_EQ(t["timers"][0]["irq_line"], 0);
    EXPECT_EQ(t["timers"][1]["irq_line"], 1);
    EXPECT_EQ(t["timers"][2]["irq_line"], 0);
    timers_init();
}

TEST(MachineCommands, WatchedWordRingListsTheNewest32) {
    psx_store_rules_reset_for_test();
    for (uint64_t s = 0; s < 40; ++s) {
        g_d44_ring[s % 32] = PsxWatchedStore{s, uint32_t(s), 0, 0, 0, 0, 0, 0, 0};
    }
    g_d44_seq = 40;
    const json r = run(R"({"cmd":"d44_ring"})");
    ASSERT_EQ(r["entries"].size(), 32u);
    EXPECT_EQ(r["entries"][0]["seq"], 8);
    EXPECT_EQ(r["entries"][31]["seq"], 39);
    psx_store_rules_reset_for_test();
}

// A record of a long run takes 490 bytes of text and more (here about 600):
// every record asked for is listed, the newest included, however long the
// reply grows.
TEST(MachineCommands, InterruptContextRingListsEveryRecordAsked) {
    std::vector<PsxIrqCtxRecord> saved(g_irqctx_ring, g_irqctx_ring + PSX_IRQCTX_RING_SIZE);
    const uint64_t saved_seq = g_irqctx_seq;
    for (uint64_t s = 0; s < 128; ++s) {
        PsxIrqCtxRecord r{};
        std::memset(&r, 0xFF, sizeof r);
        r.seq = s;
        r.frame = 7;
        g_irqctx_ring[s % PSX_IRQCTX_RING_SIZE] = r;
    }
    g_irqctx_seq = 128;
    const json r = run(R"({"cmd":"irqctx_ring"})");
    EXPECT_GT(r.dump().size(), 128u * 480u + 512u) << "longer than a reply sized 480 bytes a record";
    EXPECT_EQ(r["total"], 128);
    EXPECT_EQ(r["emitted"], 128);
    ASSERT_EQ(r["entries"].size(), 128u);
    EXPECT_EQ(r["entries"][0]["seq"], 0);
    EXPECT_EQ(r["entries"][127]["seq"], 127) << "the newest is listed";
    std::copy(saved.begin(), saved.end(), g_irqctx_ring);
    g_irqctx_seq = saved_seq;
}

TEST(MachineCommands, DmaRingsFilterAndClamp) {
    dma_init();
    EXPECT_EQ(run(R"({"cmd":"dma_state"})")["channels"].size(), 7u);
    const json hold = run(R"({"cmd":"dma_hold_ring","frame_lo":99999999})");
    EXPECT_EQ(hold["emitted"], 0);
    EXPECT_EQ(run(R"({"cmd":"dma_trace_clear","id":4})"), json::parse(R"({"id":4,"ok":true})"));
    EXPECT_EQ(run(R"({"cmd":"dma_trace_dump","count":0})")["total"], 0);
    EXPECT_TRUE(run(R"({"cmd":"vblank_rate"})")["video_standard"].is_string());
    EXPECT_TRUE(run(R"({"cmd":"cycles_to_next_event"})")["cycles_to_next_event"].is_number());
}

}  // namespace

namespace {

// The GTE keeps no rings here: each listing answers its whole empty form,
// the keys its readers look for included.
TEST(DeviceCommands, GteListingsAnswerTheirWholeEmptyForm) {
    struct Case {
        const char* line;
        const char* reply;
    };
    for (const Case& c :
         {Case{R"({"cmd":"gte_ring_dump","id":3})", R"({"id":3,"ok":true,"total":0,"emitted":0,"entries":[]})"},
          Case{R"({"cmd":"gte_ring_dump","count":99999,"newest":0,"id":3})",
               R"({"id":3,"ok":true,"total":0,"emitted":0,"entries":[]})"},
          Case{R"({"cmd":"gte_intpl_dump","offset":7,"id":3})",
               R"({"id":3,"ok":true,"total":0,"emitted":0,"offset":7,"entries":[]})"},
          Case{R"({"cmd":"gte_frame_stats","frames":0,"id":3})", R"({"id":3,"ok":true,"emitted":0,"frames":[]})"},
          Case{R"({"cmd":"gte_latch_dump","id":3})",
               R"({"id":3,"ok":true,"latch_total":0,"emitted":0,"entries":[]})"}}) {
        EXPECT_EQ(run(c.line), json::parse(c.reply)) << c.line;
    }
}

TEST(DeviceCommands, MovieDecoderAndGte) {
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(run(R"({"cmd":"gte_state"})")["error"], "no cpu");
    CPUState cpu{};
    cpu.gte_ctrl[31] = 0x80000000u;
    debug_server_set_cpu(&cpu);
    const json g = run(R"({"cmd":"gte_state"})");
    EXPECT_EQ(g["gte_ctrl"][31], "0x80000000");
    EXPECT_EQ(g["gte_data"].size(), 32u);
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(run(R"({"cmd":"gte_intpl_dump","offset":-4})")["offset"], 0);
    EXPECT_EQ(run(R"({"cmd":"gte_latch_dump"})")["latch_total"], 0);
    mdec_init();
    EXPECT_EQ(run(R"({"cmd":"mdec_trace_clear","id":2})")["ok"], true);
    mdec_write(0x1F801824u, 0x80000000u);  // reset: one event
    const json st = run(R"({"cmd":"mdec_state"})");
    EXPECT_GE(st["trace_total"].get<uint64_t>(), 1u);
    const json tr = run(R"({"cmd":"mdec_trace"})");
    ASSERT_GE(tr["entries"].size(), 1u);
    EXPECT_EQ(tr["entries"][0]["kind"], "reset");
    EXPECT_EQ(run(R"({"cmd":"mdec_trace","seq_lo":5,"seq_hi":2})")["emitted"], 0);
}

}  // namespace

namespace {

TEST(DeviceTrace, ArmsRecordsAndFilters) {
    EXPECT_EQ(run(R"({"cmd":"devtrace_ctl","reset":1,"arm":1})")["armed"], 1);
    device_trace_note(0, 0);
    device_trace_note(2, 7);
    device_trace_note(0, 0);
    const json vbl = run(R"({"cmd":"devtrace_dump","src":0})");
    EXPECT_EQ(vbl["count"], 3);
    EXPECT_EQ(vbl["emitted"], 2);
    EXPECT_EQ(vbl["events"][0]["src"], "vblank");
    EXPECT_EQ(run(R"({"cmd":"devtrace_dump","src":11})")["emitted"], 0);
    run(R"({"cmd":"devtrace_ctl","arm":0})");
    device_trace_note(1, 0);
    EXPECT_EQ(run(R"({"cmd":"devtrace_ctl"})")["total"], 3) << "unarmed lines are not counted";
    debug_server_run_command(R"({"cmd":"devtrace_ctl"})");
    const std::string text = debug_server_reply_text();
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << "an empty line follows the reply";
}

// The ring holds the newest 1,048,576 records; a dump of them all starts at
// total - 1,048,576, and its text stops once past 12 MiB less 256.
TEST(DeviceTrace, TheRingKeepsTheNewestRecordsAndTheDumpStopsPastItsLimit) {
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":1})");
    constexpr uint32_t kRing = 1048576;
    for (uint32_t i = 0; i < kRing + 6; ++i) device_trace_note(i == 5 || i == 6 ? 3 : 1, static_cast<int>(i));
    const json only = run(R"({"cmd":"devtrace_dump","count":1048576,"src":3})");
    EXPECT_EQ(only["total"], kRing + 6);
    EXPECT_EQ(only["count"], kRing);
    ASSERT_EQ(only["emitted"], 1) << "record 5 was overwritten";
    EXPECT_EQ(only["events"][0]["seq"], 6);
    EXPECT_EQ(only["events"][0]["detail"], 6);
    EXPECT_EQ(only["events"][0]["src"], "dma");
    EXPECT_EQ(run(R"({"cmd":"devtrace_dump","count":5000000,"src":3})")["count"], kRing) << "count is held at the ring";
    debug_server_run_command(R"({"cmd":"devtrace_dump","count":1048576})");
    const std::string text = debug_server_reply_text();
    EXPECT_LE(text.size(), 12582656u + 256u);
    const json all = json::parse(text);
    EXPECT_GT(all["emitted"].get<uint32_t>(), 100000u);
    EXPECT_LT(all["emitted"].get<uint32_t>(), kRing);
    EXPECT_EQ(all["events"].size(), all["emitted"].get<size_t>());
    EXPECT_EQ(all["events"][0]["seq"], 6);
    // Reset and arm in one request: the ring is emptied and stays armed.
    const json again = run(R"({"cmd":"devtrace_ctl","reset":1,"arm":1})");
    EXPECT_EQ(again["armed"], 1);
    EXPECT_EQ(again["total"], 0);
    EXPECT_EQ(run(R"({"cmd":"devtrace_dump"})")["count"], 0);
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":0})");
}

// The cycle bounds are unsigned numbers with base prefixes; one that is not
// one whole such number counts as not given, never as the number its first
// digits name, a sign wrapped past 2^64, or 0.
TEST(DeviceTrace, CycleBoundsThatAreNoWholeNumberCountAsNotGiven) {
    const uint64_t saved = psx_cycle_count;
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":1})");
    for (const uint64_t cycle : {100u, 200u, 300u}) {
        psx_cycle_count = cycle;
        device_trace_note(2, 0);
    }
    psx_cycle_count = saved;
    const std::string zeros(20, '0');
    const struct {
        std::string keys;
        int emitted;
    } cases[] = {
        {"", 3},
        {R"("cyc_lo":"200")", 2},
        {R"("cyc_lo":200)", 2},
        {R"("cyc_lo":"0310")", 2},  // octal 200
        {R"("cyc_hi":"0x12C")", 2},
        {R"("cyc_lo":"200","cyc_hi":"300")", 1},
        {R"("cyc_lo":"0x)" + zeros + R"(C8")", 2},  // long, but within the 31 characters read
        {R"("cyc_lo":"-5")", 3},
        {R"("cyc_lo":" 200")", 3},
        {R"("cyc_lo":"+200")", 3},
        {R"("cyc_lo":"200zz")", 3},
        {R"("cyc_lo":"99999999999999999999")", 3},
        {R"("cyc_hi":"0x12Czz")", 3},
        {R"("cyc_hi":"")", 3},
        {R"("cyc_hi":"abc")", 3},
        {R"("cyc_hi":"0x")", 3},
        {R"("cyc_hi":"0x)" + zeros + zeros + R"(C8")", 3},  // past 31 characters: cut, it read as 0
    };
    for (const auto& c : cases) {
        const std::string line = R"({"cmd":"devtrace_dump")" + (c.keys.empty() ? "" : "," + c.keys) + "}";
        const json reply = run(line.c_str());
        EXPECT_EQ(reply["ok"], true) << line;
        EXPECT_EQ(reply["count"], 3) << line;
        EXPECT_EQ(reply["emitted"], c.emitted) << line;
    }
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":0})");
}

TEST(ThreadTraces, EmptyRingsAnswer) {
    EXPECT_EQ(run(R"({"cmd":"thread_trace"})")["oldest_seq"], 0);
    EXPECT_EQ(run(R"({"cmd":"restore_trace_window"})")["error"], "missing byte_seq");
    EXPECT_LE(run(R"({"cmd":"thread_ctx_ring","count":1000})")["entries"].size(), 256u);
    EXPECT_EQ(run(R"({"cmd":"thread_ctx_ring","count":0})")["entries"].size(), 0u);
}

// Every kind a record can carry has its name; the gaps and anything past the
// table read "unknown".
TEST(ThreadTraces, KindNames) {
    const std::vector<std::pair<uint32_t, std::string>> thread_kinds = {
        {0, "unknown"}, {1, "save"}, {2, "restore"}, {3, "change_enter"}, {4, "invalid"}, {5, "same"},
        {6, "inactive_current"}, {7, "target_missing"}, {8, "switch_to"}, {9, "switch_back"},
        {10, "fiber_entry"}, {11, "fiber_done"}, {12, "fiber_return_restore"}, {13, "fiber_dispatch_exit"},
        {14, "unknown"}, {19, "unknown"}, {20, "syscall3_enter"}, {21, "unknown"}, {24, "syscall3_enter_in_exc"},
        {25, "unknown"}, {26, "fiber_dispatch_exit_in_exc"}, {27, "unknown"}, {29, "unknown"},
        {30, "inexc_switch_escape"}, {31, "inexc_switch_defer"}, {32, "deferred_switch_escape"},
        {33, "deferred_switch_stale"}, {34, "syscall3_in_exc_switch"}, {35, "unknown"}, {0xFFFFFFFFu, "unknown"},
    };
    for (const auto& [kind, name] : thread_kinds) EXPECT_EQ(thread_kind_name(kind), name) << kind;
    const std::vector<std::pair<uint32_t, std::string>> restore_kinds = {
        {0, "unknown"},        {1, "restore_escape"}, {2, "rfe_escape"}, {3, "restore_resume"},
        {4, "rfe_resume"},     {5, "unknown"},        {0xFFFFFFFFu, "unknown"},
    };
    for (const auto& [kind, name] : restore_kinds) EXPECT_EQ(restore_kind_name(kind), name) << kind;
}

}  // namespace

namespace {

TEST(ValidityCommands, FreezeControlsAndEmptyLogs) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    EXPECT_EQ(run(R"({"cmd":"insn_freeze","addr":"0x80012340","nth":3})")["freeze_addr"], "0x00012340");
    const json kept = run(R"({"cmd":"insn_freeze"})");
    EXPECT_EQ(kept["freeze_addr"], "0x00012340") << "no addr keeps the address";
    EXPECT_EQ(run(R"({"cmd":"insn_freeze_status"})")["count"], 0);
    // The trigger is the dirty-RAM dispatcher's, which counts the arrivals.
    EXPECT_EQ(g_insn_freeze_addr, 0x00012340u);
    EXPECT_EQ(g_insn_freeze_nth, 1u);
    insn_freeze_note(0x00012340u);
    const json fired = run(R"({"cmd":"insn_freeze_status"})");
    EXPECT_EQ(fired["count"], 1);
    EXPECT_EQ(fired["frozen"], 1);
    run(R"({"cmd":"insn_freeze","addr":"0"})");
    const json snap = run(R"({"cmd":"insn_freeze_snapshot"})");
    EXPECT_EQ(snap["valid"], 0);
    EXPECT_EQ(snap["regs"]["ra"], "0x00000000");
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_dump_file"})")["entries"], 0);
    EXPECT_EQ(Tamarind::test::read_file(dir / "dirty_insn_log.json"), "[]\n");
    EXPECT_EQ(run(R"({"cmd":"dirty_block_dump_file","path":"a/b.json"})")["error"], "file name must be a bare name without a folder part");
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_dump_file","path":"a/b.json"})")["error"], "file name must be a bare name without a folder part");
    const json st = run(R"({"cmd":"dirty_ram_stats","lo":"0x2000","hi":"0x1000","skip":5})");
    EXPECT_EQ(st["per_pc_matching"], 0);
    EXPECT_EQ(st["per_pc"].size(), 0u);
    EXPECT_EQ(run(R"({"cmd":"dirty_ram_stats","skip":-3})")["per_pc_skipped"], 0) << "a negative skip passes none";
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_log","pc_hi":"0x100"})")["emitted"], 0);
    EXPECT_TRUE(run(R"({"cmd":"direct_memory_stats"})")["store_helper_other"].is_number());
}

// The interpreter's one-record logs as a recorder would leave them: each
// command shows the newest record when it passes its window (upper bound
// exclusive) and the instruction log's changed-only filter, and the dump
// files hold it.
TEST(ValidityCommands, LogsShowTheirRecordThroughTheirFilters) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    exec_probes_reset();
    g_dirty_ram_insn_log = InsnLogRecord{};
    g_dirty_ram_insn_log.seq = 4;
    g_dirty_ram_insn_log.pc = 0x80012344u;
    g_dirty_ram_insn_log.insn = 0x27BDFFE8u;
    g_dirty_ram_insn_log.before_s0 = 1;
    g_dirty_ram_insn_log.after_s0 = 1;
    g_dirty_ram_insn_log.task_submode = 0x33u;
    g_dirty_ram_insn_log.frame = 77;
    g_dirty_ram_insn_log.transferred = 1;
    g_dirty_ram_insn_log_seq = 5;
    g_dirty_ram_flow_log = FlowLogRecord{};
    g_dirty_ram_flow_log.target = 0x80030000u;
    g_dirty_ram_flow_log.frame = 9;
    g_dirty_ram_flow_log_seq = 2;
    g_dirty_ram_block_log = BlockLogRecord{};
    g_dirty_ram_block_log.target = 0x80040000u;
    g_dirty_ram_block_log.t2 = 0x12u;
    g_dirty_ram_block_log_seq = 1;
    struct Case {
        const char* request;
        int total, emitted;
    };
    const Case cases[] = {
        {R"({"cmd":"dirty_insn_log"})", 5, 1},
        {R"({"cmd":"dirty_insn_log","pc_lo":"0x80012344","pc_hi":"0x80012348"})", 5, 1},
        {R"({"cmd":"dirty_insn_log","pc_hi":"0x80012344"})", 5, 0},
        {R"({"cmd":"dirty_insn_log","changed_only":1})", 5, 0},
        {R"({"cmd":"dirty_flow_log","target_lo":"0x80030000"})", 2, 1},
        {R"({"cmd":"dirty_flow_log","target_hi":"0x80030000"})", 2, 0},
        {R"({"cmd":"dirty_block_log","target_lo":"0x80040000","target_hi":"0x80040001"})", 1, 1},
        {R"({"cmd":"dirty_block_log","target_lo":"0x80040001"})", 1, 0},
    };
    for (const Case& c : cases) {
        const json r = run(c.request);
        EXPECT_EQ(r["total"], c.total) << c.request;
        EXPECT_EQ(r["available"], 1) << c.request;
        EXPECT_EQ(r["emitted"], c.emitted) << c.request;
        EXPECT_EQ(r["entries"].size(), static_cast<size_t>(c.emitted)) << c.request;
    }
    const json insn = run(R"({"cmd":"dirty_insn_log"})")["entries"][0];
    EXPECT_EQ(insn["pc"], "0x80012344");
    EXPECT_EQ(insn["insn"], "0x27BDFFE8");
    EXPECT_EQ(insn["task_submode"], "0x00000033");
    EXPECT_EQ(insn["frame"], 77);
    EXPECT_EQ(insn["transferred"], 1);
    g_dirty_ram_insn_log.after_s0 = 2;
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_log","changed_only":1})")["emitted"], 1);
    EXPECT_EQ(run(R"({"cmd":"dirty_flow_log"})")["entries"][0]["frame"], 9);
    EXPECT_EQ(run(R"({"cmd":"dirty_block_log"})")["entries"][0]["t2"], "0x00000012");
    EXPECT_EQ(run(R"({"cmd":"insn_freeze_status"})")["insn_log_seq"], 5);
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_dump_file"})")["entries"], 1);
    const json file = json::parse(Tamarind::test::read_file(dir / "dirty_insn_log.json"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["pc"], "0x80012344");
    EXPECT_FALSE(file[0].contains("at")) << "the file stops at t2, then frame and transferred";
    EXPECT_EQ(run(R"({"cmd":"dirty_block_dump_file"})")["entries"], 1);
    EXPECT_EQ(json::parse(Tamarind::test::read_file(dir / "dirty_block_log.json"))[0]["target"], "0x80040000");
    exec_probes_reset();
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_log"})")["available"], 0);
}

// The freeze snapshot words and the second trigger as the commands report
// them; setting the trigger makes the snapshot invalid again.
TEST(ValidityCommands, FreezeSnapshotReportsItsWords) {
    fntrace_reset();
    g_freeze_snap_valid = 1;
    g_freeze_snap_pc = 0x80010000u;
    g_freeze_snap_tcb = 0x8000E000u;
    g_freeze_snap_gpr[29] = 0x801FFF00u;
    g_freeze_snap_gpr[31] = 0x80012345u;
    const json snap = run(R"({"cmd":"insn_freeze_snapshot"})");
    EXPECT_EQ(snap["valid"], 1);
    EXPECT_EQ(snap["pc"], "0x80010000");
    EXPECT_EQ(snap["tcb"], "0x8000E000");
    EXPECT_EQ(snap["regs"]["sp"], "0x801FFF00");
    EXPECT_EQ(snap["regs"]["ra"], "0x80012345");
    EXPECT_EQ(snap["regs"].size(), 32u);
    EXPECT_EQ(run(R"({"cmd":"insn_freeze_target","target":"0x80099990"})")["freeze_on_target"], "0x80099990");
    const json after = run(R"({"cmd":"insn_freeze_snapshot"})");
    EXPECT_EQ(after["valid"], 0);
    EXPECT_EQ(after["target"], "0x80099990");
    EXPECT_EQ(g_insn_freeze_on_target, 0x80099990u);
    EXPECT_EQ(run(R"({"cmd":"dirty_insn_gate","lo":"0x100","hi":"0x200"})")["gate_hi"], "0x00000200");
    EXPECT_EQ(g_insn_gate_lo, 0x100u);
    fntrace_reset();
}

// A full per-PC table fills the stats reply's 64 KiB: the entries stop first,
// then each bitmap array once the text has reached 65,472 bytes, and the
// reply stays one valid object inside the buffer.
TEST(ValidityCommands, StatsOfAFullTableStayInsideTheirBuffer) {
    const uint32_t ram_size = g_psx_ram_size;
    g_psx_ram_size = 0x800000u;  // 64 bitmap words per array
    for (uint32_t i = 0; i < 2000; ++i) {
        DirtyPcEntry& e = g_dirty_ram_pc_table[i];
        e = DirtyPcEntry{0x80100000u + 4 * i, 0xFFFFFFFFFFull, 0xFFFFFFFFFFull, 0xFFFFFFFFFFull, 0xDEADBEEFu, 1,
                         0x80012340u};
    }
    debug_server_run_command(R"({"cmd":"dirty_ram_stats"})");
    const std::string text = debug_server_reply_text();
    for (uint32_t i = 0; i < 2000; ++i) g_dirty_ram_pc_table[i] = DirtyPcEntry{};
    g_psx_ram_size = ram_size;
    EXPECT_LE(text.size(), 65536u);
    const json st = json::parse(text);
    EXPECT_EQ(st["per_pc_matching"], 2000);
    EXPECT_LT(st["per_pc_emitted"].get<int>(), 2000);
    EXPECT_LT(st["text_diverged_bitmap_words"].size(), 64u) << "the last array stopped early";
}

// "skip" passes over the first matching entries; a negative one passes over
// none, and the count passed over is never above the matching count.
TEST(ValidityCommands, SkipPassesOverTheFirstMatchingEntries) {
    for (uint32_t i = 0; i < 3; ++i) g_dirty_ram_pc_table[i] = DirtyPcEntry{0x80100000u + 4 * i, 1, 1, 1, 0, 0, 0};
    struct Case {
        int skip;
        int skipped, emitted;
        const char* first;
    } cases[] = {{-3, 0, 3, "0x80100000"}, {0, 0, 3, "0x80100000"}, {2, 2, 1, "0x80100008"}, {5, 3, 0, ""}};
    std::vector<json> replies;
    for (const Case& c : cases) {
        replies.push_back(run(R"({"cmd":"dirty_ram_stats","skip":)" + std::to_string(c.skip) + "}"));
    }
    for (uint32_t i = 0; i < 3; ++i) g_dirty_ram_pc_table[i] = DirtyPcEntry{};
    for (size_t i = 0; i < replies.size(); ++i) {
        const json& st = replies[i];
        const Case& c = cases[i];
        EXPECT_EQ(st["per_pc_matching"], 3) << c.skip;
        EXPECT_EQ(st["per_pc_skipped"], c.skipped) << c.skip;
        EXPECT_EQ(st["per_pc_emitted"], c.emitted) << c.skip;
        ASSERT_EQ(st["per_pc"].size(), static_cast<size_t>(c.emitted)) << c.skip;
        if (c.emitted) {
            EXPECT_EQ(st["per_pc"][0]["pc"], c.first) << c.skip;
        }
    }
}

}  // namespace

namespace {

TEST(Headroom, PerFrameIncrementsAndResets) {
    psx_headroom_reset_for_test();
    g_spu_render_blocks = 100;
    psx_headroom_record_frame();
    g_spu_render_blocks = 130;
    psx_headroom_record_frame();
    g_spu_render_blocks = 5;  // reset by its owner
    psx_headroom_record_frame();
    int field = -1;
    for (int e = 0; e < PSX_HEADROOM_COUNTERS; ++e) {
        if (std::string(psx_headroom_field_names[e]) == "spu_render_blocks") field = e;
    }
    ASSERT_GE(field, 0);
    uint64_t rec[PSX_HEADROOM_WORDS];
    ASSERT_EQ(psx_headroom_get(0, rec), 1);
    EXPECT_EQ(rec[5 + field], 100u) << "the first frame holds the totals";
    ASSERT_EQ(psx_headroom_get(1, rec), 1);
    EXPECT_EQ(rec[5 + field], 30u);
    ASSERT_EQ(psx_headroom_get(2, rec), 1);
    EXPECT_EQ(rec[5 + field], 5u) << "a reset counter keeps its raw total";
    EXPECT_NE(rec[3 + field / 64] & (uint64_t(1) << (field % 64)), 0u);
    EXPECT_EQ(rec[5 + 1], rec[5 + 2]) << "block_edges and slow_edges are one count";
    const json r = run(R"({"cmd":"hr_counters","frames":2})");
    EXPECT_EQ(r["history"].size(), 2u);
    EXPECT_EQ(r["history_from"], 1);
    EXPECT_EQ(r["fields"].size(), 120u);
    EXPECT_EQ(r["spu_render_blocks"], 5);
    for (int i = 0; i < 5000; ++i) psx_headroom_record_frame();
    EXPECT_EQ(psx_headroom_get(906, rec), 0);
    EXPECT_EQ(psx_headroom_get(907, rec), 1);
}

// A counter below 64 that goes backwards marks the first reset word, the
// three interrupt-check counters hold the same entries, and null buffers
// are refused.
TEST(Headroom, LowResetWordSharedChecksAndNullBuffers) {
    psx_headroom_reset_for_test();
    const uint64_t saved = g_disp_tail_seq;
    const uint64_t saved_entry = s_irq_path_entry;
    g_disp_tail_seq = 50;
    psx_headroom_record_frame();
    g_disp_tail_seq = 7;
    s_irq_path_entry = saved_entry + 9;  // nine interrupt-check entries in this frame
    psx_headroom_record_frame();
    g_disp_tail_seq = saved;
    s_irq_path_entry = saved_entry;
    ASSERT_STREQ(psx_headroom_field_names[0], "dispatch");
    uint64_t rec[PSX_HEADROOM_WORDS];
    ASSERT_EQ(psx_headroom_get(1, rec), 1);
    EXPECT_EQ(rec[0], 1u);
    EXPECT_EQ(rec[5], 7u);
    EXPECT_EQ(rec[3] & 1u, 1u) << "dispatch went backwards";
    EXPECT_EQ(rec[4], 0u);
    EXPECT_EQ(rec[5 + 1], 9u) << "block_edges";
    EXPECT_EQ(rec[5 + 2], 9u) << "slow_edges";
    EXPECT_EQ(rec[5 + 3], 9u) << "check_irq";
    EXPECT_EQ(psx_headroom_get(0, nullptr), 0);
    EXPECT_EQ(psx_headroom_get(2, rec), 0) << "a record not made yet";
    psx_headroom_totals(nullptr);
    uint64_t totals[PSX_HEADROOM_WORDS];
    std::memset(totals, 0xFF, sizeof totals);
    psx_headroom_totals(totals);
    EXPECT_EQ(totals[0], 0u);
    EXPECT_EQ(totals[3], 0u);
    EXPECT_EQ(totals[4], 0u);
    EXPECT_EQ(psx_headroom_enabled(), 1);
}

}  // namespace

namespace {

uint32_t fake_word(CPUState*, uint32_t addr) {
    if (addr == 0x108) return 0x2000;  // the current-thread pointer
    if (addr == 0x2000) return 0x3000;  // the current TCB
    if (addr == 0x80010000u) return 0x55;
    return 0;
}

// A ring the system cannot give leaves the trace off, and start-up says so
// instead of announcing a trace that records nothing.
TEST(ParityTrace, StartUpSaysWhenTheRingCannotBeHad) {
    psx_switch_set(PSX_SW_PARITY_TRACE, "1");
    debug_switches_reload_for_test();
    parity_trace_set_calloc_for_test([](size_t, size_t) -> void* { return nullptr; });
    testing::internal::CaptureStdout();
    parity_trace_arm_from_switches();
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parity_trace_is_armed(), 0);
    parity_trace_set_calloc_for_test(nullptr);
    testing::internal::CaptureStdout();
    parity_trace_arm_from_switches();
    const std::string armed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parity_trace_is_armed(), 1);
    parity_trace_arm(0);
    psx_switch_set(PSX_SW_PARITY_TRACE, nullptr);
    debug_switches_reload_for_test();

    EXPECT_EQ(refused.find("ARMED"), std::string::npos) << refused;
    EXPECT_NE(refused.find("tamarind: parity trace not armed: its ring of "), std::string::npos) << refused;
    EXPECT_NE(armed.find("tamarind: parity trace ARMED tcb=0xA000E35C trigger=0x800CD3F8 (6 watch)"),
              std::string::npos)
        << armed;
}

// An address past 32 bits stands at the largest: cut to its low bits it
// would trace another thread or trigger at another place.
TEST(ParityTrace, AnAddressPastThirtyTwoBitsIsTheLargest) {
    psx_switch_set(PSX_SW_PARITY_TRACE, "1");
    psx_switch_set(PSX_SW_PARITY_TCB, "0x1A000E35C");
    psx_switch_set(PSX_SW_PARITY_TRIGGER, "99999999999999999999999");
    debug_switches_reload_for_test();
    testing::internal::CaptureStdout();
    parity_trace_arm_from_switches();
    const std::string armed = testing::internal::GetCapturedStdout();
    parity_trace_arm(0);
    for (PsxSwitchId id : {PSX_SW_PARITY_TRACE, PSX_SW_PARITY_TCB, PSX_SW_PARITY_TRIGGER}) psx_switch_set(id, nullptr);
    debug_switches_reload_for_test();
    EXPECT_NE(armed.find("tamarind: parity trace ARMED tcb=0xFFFFFFFF trigger=0xFFFFFFFF (6 watch)"),
              std::string::npos)
        << armed;
}

// The device-event trace's ring the same way: start-up says when it cannot
// be had, and announces it armed only when it records.
TEST(DeviceTrace, StartUpSaysWhenTheRingCannotBeHad) {
    psx_switch_set(PSX_SW_DEVTRACE, "1");
    debug_switches_reload_for_test();
    device_trace_set_calloc_for_test([](size_t, size_t) -> void* { return nullptr; });
    testing::internal::CaptureStdout();
    device_trace_arm_from_switches();
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(device_trace_is_armed(), 0);
    device_trace_set_calloc_for_test(nullptr);
    testing::internal::CaptureStdout();
    device_trace_arm_from_switches();
    const std::string armed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(device_trace_is_armed(), 1);
    device_trace_arm(0);
    psx_switch_set(PSX_SW_DEVTRACE, nullptr);
    debug_switches_reload_for_test();

    EXPECT_EQ(refused.find("ARMED"), std::string::npos) << refused;
    EXPECT_NE(refused.find("tamarind: device-event trace not armed: its ring of "), std::string::npos) << refused;
    EXPECT_EQ(armed, "tamarind: device-event trace ARMED\n");
}

// Either switch arms the trace when it is set, not empty and does not start
// with '0'; once armed, a line the interrupt controller raises is recorded
// with its number and the raising call's detail.
TEST(DeviceTrace, EitherSwitchArmsItAndRaisedLinesAreRecorded) {
    const struct {
        PsxSwitchId name;
        const char* value;
        int armed;
    } cases[] = {
        {PSX_SW_DEVTRACE, "1", 1},        {PSX_SW_DEVTRACE, "yes", 1},   {PSX_SW_DEVTRACE, "0", 0},
        {PSX_SW_DEVTRACE, "0x1", 0},      {PSX_SW_DEVTRACE, "", 0},      {PSX_SW_DEVTRACE, nullptr, 0},
        {PSX_SW_PARITY_TRACE, "1", 1},    {PSX_SW_PARITY_TRACE, "0", 0},
    };
    for (const auto& c : cases) {
        device_trace_arm(0);
        psx_switch_set(c.name, c.value);
        debug_switches_reload_for_test();
        testing::internal::CaptureStdout();
        device_trace_arm_from_switches();
        const std::string said = testing::internal::GetCapturedStdout();
        psx_switch_set(c.name, nullptr);
        debug_switches_reload_for_test();
        EXPECT_EQ(device_trace_is_armed(), c.armed) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(said, c.armed ? "tamarind: device-event trace ARMED\n" : "") << (c.value ? c.value : "(unset)");
    }
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":1})");
    const uint32_t saved_stat = i_stat, saved_mask = i_mask;
    i_mask = 0;
    psx_irq_raise(2, 7);
    psx_irq_raise(9, 0);
    i_stat = saved_stat;
    i_mask = saved_mask;
    const json d = run(R"({"cmd":"devtrace_dump"})");
    ASSERT_EQ(d["emitted"], 2);
    EXPECT_EQ(d["events"][0]["srcn"], 2);
    EXPECT_EQ(d["events"][0]["src"], "cdrom");
    EXPECT_EQ(d["events"][0]["detail"], 7);
    EXPECT_EQ(d["events"][1]["src"], "spu");
    run(R"({"cmd":"devtrace_ctl","reset":1,"arm":0})");
    psx_irq_raise(2, 7);
    i_stat = saved_stat;
    EXPECT_EQ(run(R"({"cmd":"devtrace_ctl"})")["total"], 0) << "an unarmed trace records no raised line";
}

TEST(ParityTrace, RecordsFreezesAndCollapses) {
    const uint32_t watch[1] = {0x80010000u};
    parity_trace_config(0, 0x800CD3F8u, 136, 0, watch, 1);
    parity_trace_arm(1);
    parity_trace_reset();
    for (int i = 0; i < 10; ++i) parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, fake_word, nullptr);
    parity_trace_note_write(0x00010003u, 1, 0x80030000u);  // the last byte of the watched word
    parity_trace_note_write(0x0000FFFCu, 4, 0x80040000u);  // ends just before it
    parity_trace_record(0, 0x800CD3F8u, 0, 0, 0x800CD3F8u, fake_word, nullptr);
    parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, fake_word, nullptr);  // frozen: not recorded
    const json all = run(R"({"cmd":"parity_dump"})");
    EXPECT_EQ(all["total"], 11);
    EXPECT_EQ(all["frozen"], 1);
    EXPECT_EQ(all["entries"][0]["cur_tcb"], "0x00003000");
    EXPECT_EQ(all["entries"][0]["w"][0], "0x00000055");
    EXPECT_EQ(all["entries"][10]["kind"], "trigger");
    EXPECT_EQ(all["entries"][10]["wwpc"][0], "0x80030000");
    const json runs = run(R"({"cmd":"parity_dump","transitions":1})");
    ASSERT_EQ(runs["emitted"], 2);
    EXPECT_EQ(runs["entries"][0]["reps"], 10);
    EXPECT_EQ(run(R"({"cmd":"parity_ctl","arm":2})")["armed"], 1);
    EXPECT_EQ(run(R"({"cmd":"parity_ctl","reset":1,"arm":0})")["total"], 0);
}

// The module's own reads: the newest records oldest first, at most as many as
// asked, the kind names, the freeze and the total.
TEST(ParityTrace, TheModuleHandsOutTheNewestRecordsOldestFirst) {
    const uint32_t watch[1] = {0x80010000u};
    parity_trace_config(0, 0x800CD3F8u, 136, 0, watch, 1);
    parity_trace_arm(1);
    parity_trace_reset();
    for (uint32_t i = 0; i < 5; ++i) parity_trace_record(0, 0x80020000u + 4 * i, 0, 0, 0x80020000u, fake_word, nullptr);
    EXPECT_EQ(parity_trace_total(), 5u);
    EXPECT_EQ(parity_trace_is_frozen(), 0);
    ParityRecord out[8] = {};
    ASSERT_EQ(parity_trace_get(out, 3), 3u);
    EXPECT_EQ(out[0].seq, 2u);
    EXPECT_EQ(out[0].pc, 0x80020008u);
    EXPECT_EQ(out[2].seq, 4u);
    EXPECT_EQ(out[2].w[0], 0x55u);
    EXPECT_EQ(parity_trace_get(out, 8), 5u) << "no more than were written";
    EXPECT_EQ(out[0].seq, 0u);
    EXPECT_EQ(parity_trace_get(nullptr, 8), 0u);
    parity_trace_record(0, 0x800CD3F8u, 0, 0, 0x800CD3F8u, fake_word, nullptr);
    EXPECT_EQ(parity_trace_is_frozen(), 1);
    ASSERT_EQ(parity_trace_get(out, 1), 1u);
    EXPECT_STREQ(parity_kind_str(out[0].kind), "trigger");
    const char* const names[] = {"dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger", "?"};
    for (uint32_t k = 0; k < 8; ++k) EXPECT_STREQ(parity_kind_str(k), names[k]) << k;
    EXPECT_STREQ(parity_kind_str(0xFFFFFFFFu), "?");
    parity_trace_reset();
    EXPECT_EQ(parity_trace_is_frozen(), 0);
    EXPECT_EQ(parity_trace_get(out, 8), 0u);
    // Past the ring's capacity the oldest records are gone.
    for (uint32_t i = 0; i < kParityRing + 5; ++i) parity_trace_record(0, i, 0, 0, 0x80020000u, fake_word, nullptr);
    ASSERT_EQ(parity_trace_get(out, 3), 3u);
    EXPECT_EQ(out[0].seq, uint64_t(kParityRing) + 2);
    EXPECT_EQ(out[2].pc, kParityRing + 4);
    std::vector<ParityRecord> all(kParityRing + 1);
    ASSERT_EQ(parity_trace_get(all.data(), kParityRing + 1), kParityRing) << "no more than the ring holds";
    EXPECT_EQ(all[0].seq, 5u);
    parity_trace_arm(0);
}

uint32_t no_current_thread(CPUState*, uint32_t addr) { return addr == 0x108 ? 0 : 0x3000; }

// Following one thread, nothing is recorded while no thread is current
// (guest word 0x108 holds 0) or another one is.
TEST(ParityTrace, AFollowedThreadRecordsOnlyWhileItIsCurrent) {
    parity_trace_config(0x3000, 0, 136, 0, nullptr, 0);
    parity_trace_arm(1);
    parity_trace_reset();
    parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, no_current_thread, nullptr);
    EXPECT_EQ(parity_trace_total(), 0u);
    parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, fake_word, nullptr);  // 0x3000 is current
    EXPECT_EQ(parity_trace_total(), 1u);
    parity_trace_config(0x4000, 0, 136, 0, nullptr, 0);
    parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, fake_word, nullptr);
    EXPECT_EQ(parity_trace_total(), 1u) << "another thread is current";
    parity_trace_arm(0);
}

// PSX_PARITY_WATCH: empty items are skipped, at most six are taken.
TEST(ParityTrace, TheWatchListSkipsEmptyItemsAndTakesSix) {
    const struct {
        const char* list;
        const char* said;
    } cases[] = {
        {"0x80010000,,0x80010004", "(2 watch)"},
        {"1,2,3,4,5,6,7,8", "(6 watch)"},
        {"", "(6 watch)"},  // empty: the default list
    };
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_PARITY_TRACE, "1");
        psx_switch_set(PSX_SW_PARITY_WATCH, c.list);
        debug_switches_reload_for_test();
        testing::internal::CaptureStdout();
        parity_trace_arm_from_switches();
        const std::string said = testing::internal::GetCapturedStdout();
        parity_trace_arm(0);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.list << ": " << said;
    }
    for (PsxSwitchId id : {PSX_SW_PARITY_TRACE, PSX_SW_PARITY_WATCH}) psx_switch_set(id, nullptr);
    debug_switches_reload_for_test();
}

}  // namespace

#include "debug/debug_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"

namespace {

TEST(GpuTransferHistory, UploadsKeepTheFirstAndReadsTheNewest) {
    psx_runtime_reset_all();
    gpu_init();
    CPUState cpu{};
    cpu.gpr[PSX_REG_SP] = 0x801FFF00u;
    cpu.gpr[PSX_REG_RA] = 0x80012345u;
    psx_write_word(0x801FFF04u, 0xCAFEF00Du);
    debug_server_set_cpu(&cpu);
    g_debug_current_func_addr = 0x80040000u;
    s_frame_count = 9;
    EXPECT_EQ(run(R"({"cmd":"a0_history"})")["uploads"], json::array());
    EXPECT_EQ(run(R"({"cmd":"c0_history"})")["total"], 0);

    for (uint32_t w : {0xA0000000u, 0x00140010u, 0x00010004u, 0x22221111u, 0x44443333u}) gpu_write_gp0(w);
    const json a0 = run(R"({"cmd":"a0_history"})");
    ASSERT_EQ(a0["count"], 1);
    const json& u = a0["uploads"][0];
    EXPECT_EQ(u["x"], 16);
    EXPECT_EQ(u["y"], 20);
    EXPECT_EQ(u["w"], 4);
    EXPECT_EQ(u["fw1"], "0x44443333");
    EXPECT_EQ(u["words"], 2);
    EXPECT_EQ(u["func"], "0x80040000");
    EXPECT_EQ(u["ra"], "0x80012345");
    EXPECT_EQ(u["frame"], 9);
    ASSERT_EQ(u["stk"].size(), 10u);
    EXPECT_EQ(u["stk"][1], "0xCAFEF00D");

    // 300 read-backs of one word each: the ring keeps the newest 256, oldest first.
    for (int i = 0; i < 300; ++i) {
        s_frame_count = static_cast<uint64_t>(i);
        for (uint32_t w : {0xC0000000u, 0x00140010u, 0x00010002u}) gpu_write_gp0(w);
        gpu_read_gpuread();
    }
    const json c0 = run(R"({"cmd":"c0_history"})");
    EXPECT_EQ(c0["total"], 300);
    ASSERT_EQ(c0["count"], 256);
    ASSERT_EQ(c0["reads"].size(), 256u);
    EXPECT_EQ(c0["reads"][0]["frame"], 44);
    EXPECT_EQ(c0["reads"][255]["frame"], 299);
    EXPECT_EQ(c0["reads"][255]["fw0"], "0x22221111");
    EXPECT_EQ(c0["reads"][255]["reads"], 1);
    debug_server_set_cpu(nullptr);
}

}  // namespace

#include "runtime/validity/static_validity.h"

namespace {

TEST(ValidityCommands, StaticCallStatsReadTheValidityCache) {
    psx_runtime_reset_all();
    psx_static_validity_reset();
    PsxStaticValidityCache cache{};
    const uint32_t ranges[2] = {0x80010000u, 64};
    psx_static_code_valid(&cache, ranges, 1);
    psx_static_code_valid(&cache, ranges, 1);
    // Entries noted with the flag set and clear: one and two, told apart.
    psx_static_call_note_entry(1);
    psx_static_call_note_entry(0);
    psx_static_call_note_entry(0);
    PsxStaticCallStats st{};
    psx_static_call_get_stats(&st);
    const json r = run(R"({"cmd":"static_call_stats"})");
    EXPECT_EQ(r["validity_queries"], 2);
    EXPECT_EQ(r["validity_hits"], st.hits);
    EXPECT_EQ(r["validity_verifies"], st.slow_checks);
    EXPECT_EQ(r["fast_entries"], 1);
    EXPECT_EQ(r["fast_misses"], 2);
    EXPECT_GE(st.slow_checks, 1u) << "the first query checks the bytes";
    psx_static_validity_reset();
}

// The thread-switch code and the exception returns report through the hooks
// start-up installs, and those record nothing: both traces stay empty and the
// commands give the empty-ring answers.
TEST(ThreadTraces, ReportsThroughTheRuntimeHooksLeaveBothTracesEmpty) {
    psx_runtime_reset_all();
    debug_install_runtime_hooks();
    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
    ASSERT_NE(g_psx_exec_diag.thread_event, nullptr) << "start-up installs the thread hook";
    ASSERT_NE(g_psx_exec_diag.restore_event, nullptr) << "start-up installs the restore hook";
    CPUState ctx{};
    ctx.gpr[4] = 0x11u;
    ctx.gpr[31] = 0x80012340u;
    for (int i = 0; i < 3; ++i) g_psx_exec_diag.thread_event(30 + i, &ctx, 0x80010100u, 0x80010000u, 0x80017770u);
    debug_cpu_ptr = &ctx;
    g_psx_exec_diag.restore_event(1, 0x80019990u, 2);
    g_psx_exec_diag.restore_event(2, 0x8001AAA0u, 1);
    debug_cpu_ptr = nullptr;
    json r = run(R"({"cmd":"thread_trace"})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_EQ(r["available"], 0);
    EXPECT_EQ(r["entries"], json::array());
    EXPECT_EQ(r["emitted"], 0);
    EXPECT_EQ(r["oldest_seq"], 0);
    r = run(R"({"cmd":"restore_trace"})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_EQ(r["available"], 0);
    EXPECT_EQ(r["entries"], json::array());
    r = run(R"({"cmd":"restore_trace_window","byte_seq":0})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_EQ(r["emitted"], 0);
    EXPECT_EQ(r["entries"], json::array());
    psx_runtime_reset_all();
}

// The commands' selection and formatting, on rings filled through the test
// seam (the running program leaves them empty).
TEST(ThreadTraces, CommandsSelectAndFormatStoredRecords) {
    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
    for (uint32_t i = 0; i < 3; ++i) {
        ThreadTraceRecord t{};
        t.kind = 30 + i;
        t.current_tcb = 0x80010100u;
        t.target_tcb = 0x80010000u;
        t.target_state = 0x4000u;
        t.target_pc = 0x80017770u + 4u * i;
        t.a0 = 0x11u;
        t.ra = 0x80012340u;
        t.sr = 0x401u;
        t.saved_a0 = 0xA0A0u;
        t.saved_sp = 0x801FE000u;
        t.saved_ra = 0x80015550u;
        t.saved_pc = 0x80016660u;
        thread_trace_append_for_test(t);
    }
    json r = run(R"({"cmd":"thread_trace"})");
    EXPECT_EQ(r["total"], 3);
    EXPECT_EQ(r["available"], 3);
    EXPECT_EQ(r["emitted"], 3);
    ASSERT_EQ(r["entries"].size(), 3u);
    const json& e = r["entries"][0];
    EXPECT_EQ(e["name"], "inexc_switch_escape");
    EXPECT_EQ(e["current_tcb"], "0x80010100");
    EXPECT_EQ(e["target_tcb"], "0x80010000");
    EXPECT_EQ(e["target_state"], "0x00004000");
    EXPECT_EQ(e["target_pc"], "0x80017770");
    EXPECT_EQ(e["a0"], "0x00000011");
    EXPECT_EQ(e["ra"], "0x80012340");
    EXPECT_EQ(e["sr"], "0x00000401");
    EXPECT_EQ(e["saved_a0"], "0x0000A0A0");
    EXPECT_EQ(e["saved_sp"], "0x801FE000");
    EXPECT_EQ(e["saved_ra"], "0x80015550");
    EXPECT_EQ(e["saved_pc"], "0x80016660");
    // Filters and the walk from the newest record.
    r = run(R"({"cmd":"thread_trace","kind":31})");
    ASSERT_EQ(r["entries"].size(), 1u);
    EXPECT_EQ(r["entries"][0]["name"], "inexc_switch_defer");
    r = run(R"({"cmd":"thread_trace","newest":1,"count":2})");
    ASSERT_EQ(r["entries"].size(), 2u);
    EXPECT_EQ(r["entries"][0]["seq"], 2);
    EXPECT_EQ(r["entries"][1]["seq"], 1);
    EXPECT_EQ(run(R"({"cmd":"thread_trace","tcb":"0x80010000","seq_lo":2})")["entries"].size(), 1u);
    // The filters read 39 characters whole; a longer value is no filter (cut,
    // its zeros would have filtered on kind 0 and listed nothing).
    const struct {
        size_t zeros;
        size_t listed;
    } padded[] = {{35, 1}, {36, 3}};
    for (const auto& c : padded) {
        const std::string line = R"({"cmd":"thread_trace","kind":"0x)" + std::string(c.zeros, '0') + R"(1F"})";
        EXPECT_EQ(run(line.c_str())["entries"].size(), c.listed) << line;
    }

    RestoreTraceRecord a{};
    a.kind = 1;
    a.jmp = 2;
    a.target = 0x80019990u;
    a.cpu_pc = 0x80018880u;
    restore_trace_append_for_test(a);
    RestoreTraceRecord b = a;
    b.kind = 2;
    b.jmp = 1;
    b.target = 0x8001AAA0u;
    restore_trace_append_for_test(b);
    r = run(R"({"cmd":"restore_trace","count":1})");
    EXPECT_EQ(r["total"], 2);
    ASSERT_EQ(r["entries"].size(), 1u);
    EXPECT_EQ(r["entries"][0]["name"], "rfe_escape");
    EXPECT_EQ(r["entries"][0]["jmp"], 1);
    EXPECT_EQ(r["entries"][0]["target"], "0x8001AAA0");
    EXPECT_EQ(r["entries"][0]["cpu_pc"], "0x80018880");
    r = run(R"({"cmd":"restore_trace_window","byte_seq":0})");
    EXPECT_EQ(r["emitted"], 2);
    EXPECT_EQ(r["entries"][0]["name"], "restore_escape");

    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
    EXPECT_EQ(run(R"({"cmd":"thread_trace"})")["total"], 0);
    EXPECT_EQ(run(R"({"cmd":"restore_trace"})")["total"], 0);
}


// The selection's bounds: a start sequence without filters, the frame
// window, the control-block filters and the walk from the newest record; the
// restore window's reach before and after its byte sequence.
TEST(ThreadTraces, SelectionBoundsAndTheRestoreWindow) {
    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
    for (uint32_t i = 0; i < 5; ++i) {
        ThreadTraceRecord t{};
        t.kind = 8;
        t.frame = 10 + i;
        t.current_tcb = i % 2 ? 0x80010100u : 0x80010000u;
        t.target_tcb = i % 2 ? 0x80010000u : 0x80010200u;
        thread_trace_append_for_test(t);
    }
    const auto seqs = [](const json& r) {
        std::vector<int> v;
        for (const json& e : r["entries"]) v.push_back(e["seq"].get<int>());
        return v;
    };
    const struct {
        const char* line;
        std::vector<int> seqs;
    } cases[] = {
        {R"({"cmd":"thread_trace","count":2})", {3, 4}},
        {R"({"cmd":"thread_trace","seq_lo":3})", {3, 4}},
        {R"({"cmd":"thread_trace","seq_lo":0,"count":2})", {0, 1}},
        {R"({"cmd":"thread_trace","seq_lo":99})", {}},
        {R"({"cmd":"thread_trace","seq_lo":1,"newest":1})", {4, 3, 2, 1}},
        {R"({"cmd":"thread_trace","frame_lo":11,"frame_hi":12})", {1, 2}},
        {R"({"cmd":"thread_trace","frame_lo":13})", {3, 4}},
        {R"({"cmd":"thread_trace","frame_hi":10})", {0}},
        {R"({"cmd":"thread_trace","frame_lo":12,"frame_hi":11})", {}},
        {R"({"cmd":"thread_trace","frame_lo":11,"newest":1,"count":2})", {4, 3}},
        {R"({"cmd":"thread_trace","current_tcb":"0x80010100"})", {1, 3}},
        {R"({"cmd":"thread_trace","target_tcb":"0x80010200"})", {0, 2, 4}},
        {R"({"cmd":"thread_trace","tcb":"0x80010100","seq_lo":2,"count":1})", {3}},
        {R"({"cmd":"thread_trace","count":0})", {}},
        {R"({"cmd":"thread_trace","count":-7})", {}},
        {R"({"cmd":"thread_trace","count":99999999999})", {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const json r = run(c.line);
        EXPECT_EQ(seqs(r), c.seqs) << c.line << "\n" << r.dump();
        EXPECT_EQ(r["emitted"], c.seqs.size()) << c.line;
        EXPECT_EQ(r["total"], 5) << c.line;
    }

    for (const uint32_t byte_seq : {0u, 5u, 10u, 20u, 30u}) {
        RestoreTraceRecord e{};
        e.kind = 3;
        e.byte_seq = byte_seq;
        restore_trace_append_for_test(e);
    }
    const auto bytes = [](const json& r) {
        std::vector<int> v;
        for (const json& e : r["entries"]) v.push_back(e["byte_seq"].get<int>());
        return v;
    };
    const struct {
        const char* line;
        std::vector<int> bytes;
    } windows[] = {
        {R"({"cmd":"restore_trace_window","byte_seq":10})", {5, 10, 20}},
        {R"({"cmd":"restore_trace_window","byte_seq":10,"before":0,"after":0})", {10}},
        {R"({"cmd":"restore_trace_window","byte_seq":10,"before":-3,"after":-1})", {10}},
        {R"({"cmd":"restore_trace_window","byte_seq":3,"before":100})", {0, 5, 10}},
        {R"({"cmd":"restore_trace_window","byte_seq":25,"before":5,"after":5})", {20, 30}},
        {R"({"cmd":"restore_trace_window","byte_seq":20,"before":99999999999})", {0, 5, 10, 20, 30}},
        {R"({"cmd":"restore_trace_window","byte_seq":99999999999,"after":99999999999})", {}},
    };
    for (const auto& w : windows) {
        const json r = run(w.line);
        EXPECT_EQ(bytes(r), w.bytes) << w.line << "\n" << r.dump();
        EXPECT_EQ(r["emitted"], w.bytes.size()) << w.line;
    }
    const json none = run(R"({"cmd":"restore_trace","count":0})");
    EXPECT_EQ(none["total"], 5);
    EXPECT_EQ(none["available"], 5);
    EXPECT_EQ(none["entries"], json::array());

    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
}


// Rings that went round: the readers keep to the records still stored (the
// oldest ones overwritten), find each by its sequence modulo the capacity and
// count the overwritten ones in `oldest_seq`.
TEST(ThreadTraces, RingsThatWentRoundListTheStoredRecords) {
    const uint64_t ctx_seq = g_thread_ctx_ring_seq;
    const std::vector<PsxThreadCtxRecord> ctx_saved(std::begin(g_thread_ctx_ring), std::end(g_thread_ctx_ring));
    for (uint64_t s = 0; s < 300; ++s) {
        PsxThreadCtxRecord& r = g_thread_ctx_ring[s % 256];
        r = PsxThreadCtxRecord{};
        r.seq = static_cast<uint32_t>(s);
        r.kind = s % 2 ? 1 : 0;
        r.tcb = 0x80010000u + static_cast<uint32_t>(s);
    }
    g_thread_ctx_ring_seq = 300;
    json r = run(R"({"cmd":"thread_ctx_ring","count":256})");
    EXPECT_EQ(r["total"], 300);
    EXPECT_EQ(r["available"], 256);
    ASSERT_EQ(r["entries"].size(), 256u);
    EXPECT_EQ(r["entries"][0]["seq"], 44) << "the oldest still stored";
    EXPECT_EQ(r["entries"][0]["op"], "save");
    EXPECT_EQ(r["entries"][255]["seq"], 299);
    EXPECT_EQ(r["entries"][255]["op"], "restore");
    EXPECT_EQ(r["entries"][255]["tcb"], "0x8001012B");
    r = run(R"({"cmd":"thread_ctx_ring"})");
    ASSERT_EQ(r["entries"].size(), 64u) << "64 by default";
    EXPECT_EQ(r["entries"][0]["seq"], 236);
    std::copy(ctx_saved.begin(), ctx_saved.end(), std::begin(g_thread_ctx_ring));
    g_thread_ctx_ring_seq = ctx_seq;

    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
    constexpr uint64_t kPast = 3;
    for (uint64_t i = 0; i < kThreadTraceCapacity + kPast; ++i) {
        ThreadTraceRecord t{};
        t.frame = static_cast<uint32_t>(i);
        thread_trace_append_for_test(t);
        RestoreTraceRecord e{};
        e.byte_seq = static_cast<uint32_t>(i);
        restore_trace_append_for_test(e);
    }
    r = run(R"({"cmd":"thread_trace","count":2})");
    EXPECT_EQ(r["total"], kThreadTraceCapacity + kPast);
    EXPECT_EQ(r["available"], kThreadTraceCapacity);
    EXPECT_EQ(r["oldest_seq"], kPast);
    ASSERT_EQ(r["entries"].size(), 2u);
    EXPECT_EQ(r["entries"][1]["seq"], kThreadTraceCapacity + kPast - 1);
    EXPECT_EQ(r["entries"][1]["frame"], kThreadTraceCapacity + kPast - 1);
    r = run(R"({"cmd":"thread_trace","seq_lo":0,"count":1})");
    ASSERT_EQ(r["entries"].size(), 1u);
    EXPECT_EQ(r["entries"][0]["seq"], kPast) << "a start before the oldest stored record begins there";
    r = run(R"({"cmd":"thread_trace","frame_hi":5})");
    ASSERT_EQ(r["entries"].size(), 3u) << "frames 0 to 2 were overwritten";
    EXPECT_EQ(r["entries"][0]["frame"], kPast);
    r = run(R"({"cmd":"restore_trace","count":1})");
    EXPECT_EQ(r["available"], kRestoreTraceCapacity);
    ASSERT_EQ(r["entries"].size(), 1u);
    EXPECT_EQ(r["entries"][0]["seq"], kRestoreTraceCapacity + kPast - 1);
    r = run(R"({"cmd":"restore_trace_window","byte_seq":1,"before":1,"after":3})");
    ASSERT_EQ(r["emitted"], 2) << "byte sequences 3 and 4 are still stored, 0 to 2 are not";
    EXPECT_EQ(r["entries"][0]["byte_seq"], 3);
    run(R"({"cmd":"thread_trace_clear"})");
    run(R"({"cmd":"restore_trace_clear"})");
}

}  // namespace
