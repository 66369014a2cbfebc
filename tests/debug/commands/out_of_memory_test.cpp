// Commands that size a large reply up front answer their out-of-memory error
// when that memory cannot be had, and the process goes on. This test binary
// has the allocation refusals, so that a test can make every allocation from
// a given size up fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "debug/call_focus.h"
#include "debug/dispatch_diag.h"
#include "debug/fn_trace.h"
#include "debug/debug_server.h"
#include "debug/frame_history.h"
#include "debug/parity_trace.h"
#include "runtime/gpu/gpu_ports.h"
#include "mods/launch_timing.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "cpu_state.h"
#include "runtime/core/trace_context.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/gpu/gte/gte.h"
#include "state/host_frame_state.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"
#include "support/wide_gameplay.h"

#include <filesystem>

namespace {

// Runs the line with allocations of `refuse_from` bytes up to (not
// including) `refuse_below` failing (no upper bound when 0), and reads the
// reply once allocation works again.
nlohmann::json run_short_of_memory_between(const std::string& line, size_t refuse_from, size_t refuse_below) {
    debug_server_run_command("ping");  // the server's own first-use set-up
    {
        const Tamarind::test::AllocationRefusal refusal(refuse_from, refuse_below);
        debug_server_run_command(line.c_str());
    }
    return nlohmann::json::parse(debug_server_reply_text());
}

nlohmann::json run_short_of_memory(const std::string& line, size_t refuse_from) {
    return run_short_of_memory_between(line, refuse_from, 0);
}


TEST(OutOfMemory, LargeRepliesAnswerTheirError) {
    gpu_timeline_reset();
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {Case{R"({"cmd":"gpu_timeline","id":4})", "alloc failed"},
                          Case{R"({"cmd":"present_ring","n":4096,"id":4})", "alloc failed"},
                          Case{R"({"cmd":"gl_present_ring","n":4096,"id":4})", "alloc failed"},
                          Case{R"({"cmd":"gl_coh_ring","n":8192,"id":4})", "alloc failed"},
                          Case{R"({"cmd":"frame_fingerprint","count":32768,"id":4})", "oom"}}) {
        const nlohmann::json r = run_short_of_memory(c.line, 200000);
        EXPECT_EQ(r["id"], 4) << c.line;
        EXPECT_EQ(r["ok"], false) << c.line;
        EXPECT_EQ(r["error"], c.error) << c.line;
        // With memory to spare the same request succeeds.
        EXPECT_EQ(run_short_of_memory(c.line, 0)["ok"], true) << c.line;
    }
}

// The frame history's record and series replies size their buffer first and
// answer "alloc failed" when it cannot be had.
TEST(OutOfMemory, FrameHistoryRepliesAnswerAllocFailed) {
    CPUState* const cpu_before = debug_cpu_ptr;
    const uint64_t frame_before = s_frame_count;
    debug_frame_history_alloc();  // an empty history
    CPUState cpu{};
    debug_cpu_ptr = &cpu;
    s_frame_count = 0;
    for (int i = 0; i < 3; ++i) debug_server_record_frame();
    struct Case {
        const char* line;
        size_t refuse_from;
    };
    for (const Case& c : {Case{R"({"cmd":"get_frame","frame":1,"id":9})", 1000},
                          Case{R"({"cmd":"frame_range","start":0,"end":199,"id":9})", 4000},
                          Case{R"({"cmd":"frame_timeseries","start":0,"end":199,"id":9})", 4000}}) {
        EXPECT_EQ(run_short_of_memory(c.line, c.refuse_from),
                  nlohmann::json::parse(R"({"id":9,"ok":false,"error":"alloc failed"})"))
            << c.line;
        EXPECT_EQ(run_short_of_memory(c.line, 0)["ok"], true) << c.line;
    }
    debug_frame_history_alloc();  // the next test finds the history empty again
    debug_cpu_ptr = cpu_before;
    s_frame_count = frame_before;
}

// The mod counters size their reply first and answer "alloc failed" when
// that memory cannot be had.
TEST(OutOfMemory, ModCountersAnswerAllocFailed) {
    psx_mod_counters_reset();
    for (int i = 0; i < 128; ++i) psx_mod_counter_add(("counter" + std::to_string(i)).c_str(), 1);
    const char* counters = R"({"cmd":"mod_counters","id":6})";
    EXPECT_EQ(run_short_of_memory(counters, 16000),
              nlohmann::json::parse(R"({"id":6,"ok":false,"error":"alloc failed"})"));
    EXPECT_EQ(run_short_of_memory(counters, 0)["counters"].size(), 128u);
    psx_mod_counters_reset();
}

// The resident packs' status and events and the launch timings answer
// "alloc failed" when their buffers cannot be had.
TEST(OutOfMemory, ResidentAndLaunchTimingRepliesAnswerAllocFailed) {
    for (const char* line : {R"({"cmd":"resident_status","id":8})", R"({"cmd":"resident_events","id":8})",
                             R"({"cmd":"host_launch_timings","id":8})"}) {
        EXPECT_EQ(run_short_of_memory(line, 4000), nlohmann::json::parse(R"({"id":8,"ok":false,"error":"alloc failed"})"))
            << line;
        EXPECT_EQ(run_short_of_memory(line, 0)["ok"], true) << line;
    }
}

// A full ring of launch timings whose reply cannot be had, though its
// records' buffer can, answers "alloc failed" too.
TEST(OutOfMemory, LaunchTimingsWhoseReplyCannotGrowAnswerAllocFailed) {
    const std::string label(63, 'p');
    for (uint32_t i = 0; i < kHostLaunchTimingSlots; ++i) {
        HostLaunchTimingScope scope(HostLaunchStage::commit, label.c_str(), label.c_str(),
                                    TamarindV4::host_launch_timing_ring());
    }
    const std::string line = R"({"cmd":"host_launch_timings","id":8})";
    static_assert(sizeof(HostLaunchTimingRecord) * kHostLaunchTimingSlots < 50000, "the records are served");
    EXPECT_EQ(run_short_of_memory(line, 50000), nlohmann::json::parse(R"({"id":8,"ok":false,"error":"alloc failed"})"));
    const nlohmann::json served = run_short_of_memory(line, 0);
    EXPECT_EQ(served["ok"], true);
    EXPECT_EQ(served["entries"].size(), kHostLaunchTimingSlots);
}

// The event ring's tail and the headroom counters size their reply buffer
// first and answer "alloc failed" when it cannot be had.
TEST(OutOfMemory, RingAndCounterRepliesAnswerAllocFailed) {
    for (const char* line : {R"({"cmd":"event_ring_tail","n":64,"id":5})", R"({"cmd":"hr_counters","id":5})"}) {
        const nlohmann::json r = run_short_of_memory(line, 16000);
        EXPECT_EQ(r, nlohmann::json::parse(R"({"id":5,"ok":false,"error":"alloc failed"})")) << line;
        EXPECT_EQ(run_short_of_memory(line, 0)["ok"], true) << line;
    }
}

// The boot-write summary, the call-focus dump, the interpreter's log
// commands, the function-trace and dispatch listings and the GTE ring
// listings get their table and reply buffer before they walk; when memory
// runs out they answer "oom".
TEST(OutOfMemory, TraceListingsAnswerOom) {
    ASSERT_TRUE(call_focus_alloc());
    fn_trace_alloc();
    for (const char* line : {R"({"cmd":"wtrace_boot_summary","max_addrs":1024,"id":7})",
                             R"({"cmd":"call_focus_dump","count":512,"id":7})",
                             R"({"cmd":"dirty_insn_log","id":7})", R"({"cmd":"dirty_flow_log","id":7})",
                             R"({"cmd":"dirty_block_log","id":7})", R"({"cmd":"fntrace_dump","id":7})",
                             R"({"cmd":"fn_entry_dump","count":2048,"id":7})",
                             R"({"cmd":"fn_exit_dump","count":2048,"id":7})", R"({"cmd":"segment_misses","id":7})",
                             R"({"cmd":"unknown_dispatch_log","id":7})", R"({"cmd":"gte_ring_dump","count":4096,"id":7})",
                             R"({"cmd":"gte_intpl_dump","count":512,"id":7})",
                             R"({"cmd":"gte_frame_stats","frames":512,"id":7})"}) {
        EXPECT_EQ(run_short_of_memory(line, 200000), nlohmann::json::parse(R"({"id":7,"ok":false,"error":"oom"})"))
            << line;
        EXPECT_EQ(run_short_of_memory(line, 0)["ok"], true) << line;
    }
    // The latch listing's largest buffer is smaller than the others'.
    const char* latch = R"({"cmd":"gte_latch_dump","count":256,"id":7})";
    EXPECT_EQ(run_short_of_memory(latch, 100000), nlohmann::json::parse(R"({"id":7,"ok":false,"error":"oom"})"));
    EXPECT_EQ(run_short_of_memory(latch, 0)["ok"], true);
}

// The kernel-call listings build in their 2 MiB and 8 MiB buffers and the
// upload history in its 64 KiB one; each answers its own error when that
// buffer cannot be had.
TEST(OutOfMemory, KernelCallAndUploadListingsAnswerTheirError) {
    struct Case {
        const char* line;
        size_t refuse_from;
        const char* error;
    };
    for (const Case& c : {Case{R"({"cmd":"bioscall_dump","id":7})", 1u << 20, "oom"},
                          Case{R"({"cmd":"bioscall_dump","tail":4,"id":7})", 1u << 20, "oom"},
                          Case{R"({"cmd":"hle_dump","tail":4,"id":7})", 4u << 20, "oom"},
                          Case{R"({"cmd":"a0_history","id":7})", 60000, "OOM"}}) {
        nlohmann::json want = {{"id", 7}, {"ok", false}, {"error", c.error}};
        EXPECT_EQ(run_short_of_memory(c.line, c.refuse_from), want) << c.line;
        EXPECT_EQ(run_short_of_memory(c.line, 0)["ok"], true) << c.line;
    }
}

// The card buffer dump has its copy and its reply before it reads the card:
// short of memory it says "alloc failed", not that the slot is empty.
TEST(OutOfMemory, CardBufferDumpAnswersAllocFailedBeforeReading) {
    const char* line = R"({"cmd":"card_buffer_dump","slot":1,"len":131072,"id":6})";
    EXPECT_EQ(run_short_of_memory(line, 100000), nlohmann::json::parse(R"({"id":6,"ok":false,"error":"alloc failed"})"));
    // With memory to spare the empty slot is reported as such.
    EXPECT_EQ(run_short_of_memory(line, 0)["error"], "slot empty or read failed");
}

// The normal-clipping statistics answer "alloc failed" when their reply
// cannot be had, and then apply neither the reset nor the switch.
TEST(OutOfMemory, NclipStatsAnswersAllocFailedAndChangesNothing) {
    gte_nclip_exact_set_enabled(1);
    EXPECT_EQ(run_short_of_memory(R"({"cmd":"nclip_stats","exact":0,"id":4})", 20000),
              nlohmann::json::parse(R"({"id":4,"ok":false,"error":"alloc failed"})"));
    EXPECT_EQ(gte_nclip_exact_enabled(), 1) << "the switch waits for a reply that was built";
    EXPECT_EQ(run_short_of_memory(R"({"cmd":"nclip_stats","exact":0,"id":4})", 0)["exact"], 1);
    EXPECT_EQ(gte_nclip_exact_enabled(), 0);
}

// An open menu overlay whose RGB copy cannot be had answers its own error.
TEST(OutOfMemory, MenuOverlayImageAnswersOverlayAllocationFailed) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
    savestate_configure(dir.path().c_str(), 0x1234u, 0x80012ABCu, "", 0);
    psx_savestate_menu_set_state(1, 0);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(psx_savestate_menu_overlay_image(&px, &w, &h), 1);  // drawn while memory lasts
    const char* line = R"({"cmd":"overlay_image","panel":"save_states","path":"menu.png","id":8})";
    EXPECT_EQ(run_short_of_memory(line, static_cast<size_t>(w) * h * 3),
              nlohmann::json::parse(R"({"id":8,"ok":false,"error":"overlay allocation failed"})"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "menu.png"));
    EXPECT_EQ(run_short_of_memory(line, 0)["width"], w);
    psx_savestate_menu_set_state(0, 0);
    savestate_requests_reset_for_test();
    savestate_slots_reset_for_test();
}

// A whole-RAM read sizes its 2 x len reply first; when that cannot be had it
// says so, and a small read still works.
TEST(OutOfMemory, WholeRamReadAnswersAllocFailed) {
    const nlohmann::json r = run_short_of_memory(R"({"cmd":"read_ram","addr":"0x1F801070","len":8388608,"id":6})", 200000);
    EXPECT_EQ(r["id"], 6);
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "alloc failed");
    const nlohmann::json small = run_short_of_memory(R"({"cmd":"read_ram","addr":"0x1F801070","len":4,"id":6})", 200000);
    EXPECT_EQ(small["ok"], true);
    EXPECT_EQ(small["len"], 4);
}

// The register read answers "alloc failed" when its text cannot be had.
TEST(OutOfMemory, RegisterReadAnswersAllocFailed) {
    CPUState cpu{};
    CPUState* const before = debug_cpu_ptr;
    debug_cpu_ptr = &cpu;
    const nlohmann::json r = run_short_of_memory(R"({"cmd":"get_registers","id":2})", 1);
    EXPECT_EQ(r, nlohmann::json::parse(R"({"id":2,"ok":false,"error":"alloc failed"})"));
    EXPECT_EQ(run_short_of_memory(R"({"cmd":"get_registers","id":2})", 0)["gpr"].size(), 32u);
    debug_cpu_ptr = before;
}

// The sound commands answer "alloc" under "error" and under "err" (their older clients read that key).
TEST(OutOfMemory, SoundCommandsAnswerAllocUnderErrorAndErr) {
    for (const char* line : {R"({"cmd":"spu_voices","id":3})", R"({"cmd":"spu_ram","len":4096,"id":3})",
                             R"({"cmd":"spu_events","count":4096,"id":3})",
                             R"({"cmd":"audio_events","count":8192,"id":3})"}) {
        const nlohmann::json r = run_short_of_memory(line, 1);
        EXPECT_EQ(r, nlohmann::json::parse(R"({"id":3,"ok":false,"error":"alloc","err":"alloc"})")) << line;
        EXPECT_EQ(run_short_of_memory(line, 0)["ok"], true) << line;
    }
}

// The wide picture's colour buffer (3 bytes a pixel) refused while its
// larger word buffer is served: the picture answers "alloc failed", and a
// capture mark is still taken and frozen, with wide_ok 0.
TEST(OutOfMemory, TheWidePicturesColourBufferAnswersAllocFailed) {
    psx_runtime_reset_all();
    gpu_init();
    gr_set_backend(0);
    gr_wide_configure(0, 0);
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    gpu_write_gp1(0x03000000u);                            // display on
    gpu_write_gp1(0x08000001u);                            // 320 wide, 240 lines
    gpu_write_gp1(0x06000000u | 0x260u | (0xC60u << 12));  // 2560 dot clocks
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));       // 240 lines
    Tamarind::test::SixteenByNineDrawing wide;
    gr_wide_configure(427, 53);
    gr_wide_set_target(0);
    ASSERT_EQ(ws_nw_extra(), 106);
    // 426 x 240 pixels: words 408,960 bytes, colours 306,720.
    const nlohmann::json shot = run_short_of_memory_between(R"({"cmd":"wide_shot","path":"w.png","id":9})", 300000, 400000);
    EXPECT_EQ(shot, nlohmann::json::parse(R"({"id":9,"ok":false,"error":"alloc failed"})"));
    const nlohmann::json mark = run_short_of_memory_between(R"({"cmd":"capture_mark","op":"mark","id":9})", 300000, 400000);
    EXPECT_EQ(mark["ok"], true) << mark.dump();
    EXPECT_EQ(mark["frozen"], 1) << mark.dump();
    EXPECT_EQ(mark["wide_ok"], 0) << mark.dump();
    debug_server_run_command(R"({"cmd":"capture_mark","op":"release"})");
    EXPECT_EQ(run_short_of_memory(R"({"cmd":"wide_shot","path":"w.png","id":9})", 0)["ok"], true);
    wide.end();
    gr_wide_configure(0, 0);
    psx_runtime_reset_all();
}

// A handler whose smallest allocation fails still answers, with "oom".
TEST(OutOfMemory, AnyHandlerAnswersOom) {
    const nlohmann::json r = run_short_of_memory(R"({"cmd":"gpu_opcodes","id":9})", 1);
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["error"], "oom");
}

uint32_t parity_word(CPUState*, uint32_t addr) { return addr == 0x80010000u ? 0x55 : 0; }

// The records dump copies the newest records before it writes them: when
// only that copy cannot be had it answers "oom", and with memory to spare it
// lists them.
TEST(OutOfMemory, ParityDumpAnswersOomWhenItsCopyCannotBeHad) {
    const uint32_t watch[1] = {0x80010000u};
    parity_trace_config(0, 0, 136, 0, watch, 1);
    parity_trace_arm(1);
    parity_trace_reset();
    for (int i = 0; i < 7; ++i) parity_trace_record(0, 0x80020000u, 0, 0, 0x80020000u, parity_word, nullptr);
    const std::string line = R"({"cmd":"parity_dump","id":8})";
    const size_t copy = 7 * sizeof(ParityRecord);
    const nlohmann::json refused = run_short_of_memory_between(line, copy, copy + 1);
    const nlohmann::json listed = run_short_of_memory(line, 0);
    parity_trace_reset();
    parity_trace_arm(0);
    EXPECT_EQ(refused, nlohmann::json::parse(R"({"id":8,"ok":false,"error":"oom"})"));
    EXPECT_EQ(listed["count"], 7);
    EXPECT_EQ(listed["entries"][6]["w"][0], "0x00000055");
}

}  // namespace
