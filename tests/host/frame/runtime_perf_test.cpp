// Runtime performance diagnostics: the interval and benchmark-window rules,
// the set-up's messages, and one [BENCH] line at the window's end frame of a
// headless run; the display-timing fragment.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/openxr_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "codegen/autocapture.h"
#include "codegen/overlay_capture.h"
#include "codegen/overlay_compile.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/frame_report.h"
#include "host/frame/host_frame.h"
#include "host/startup/start_flags.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/fntrace.h"
#include "runtime/spu/audio_trace.h"

namespace Tamarind::test {
namespace {

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(RuntimePerfSwitches, IntervalAndWindowRules) {
    struct Interval {
        const char* text;
        bool ok;
        uint32_t ms;
    };
    for (const Interval& c : {Interval{"100", true, 250}, Interval{"5000", true, 5000}, Interval{"700000", true, 600000},
                              Interval{"10m", false, 7}, Interval{"", false, 7}, Interval{"-5", false, 7},
                              Interval{" 300", false, 7}, Interval{"+300", false, 7},
                              Interval{"99999999999999999999999", false, 7}}) {
        uint32_t ms = 7;
        EXPECT_EQ(runtime_perf_parse_interval(c.text, &ms), c.ok) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
    }
    struct Window {
        const char* text;
        bool ok;
        uint64_t start, end;
    };
    for (const Window& c : {Window{"10:20", true, 10, 20}, Window{"1:2", true, 1, 2}, Window{"0:10", false, 0, 0},
                            Window{"10:10", false, 0, 0}, Window{"10", false, 0, 0}, Window{"10:", false, 0, 0},
                            Window{":20", false, 0, 0}, Window{"1:2:3", false, 0, 0}, Window{"a:b", false, 0, 0}}) {
        uint64_t start = 0, end = 0;
        EXPECT_EQ(runtime_perf_parse_bench_window(c.text, &start, &end), c.ok) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

class RuntimePerfRun : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        host_frame_reset();
        g_headless = 1;
        saved_frames_ = s_frame_count;
        s_frame_count = 0;
    }
    void TearDown() override {
        for (PsxSwitchId id : {PSX_SW_RUNTIME_PERF_DIAG, PSX_SW_RUNTIME_PERF_DIAG_MS, PSX_SW_BENCH_WINDOW}) {
            psx_switch_set(id, nullptr);
        }
        host_frame_reset();
        g_headless = 0;
        s_frame_count = saved_frames_;
        MachineCoreTest::TearDown();
    }
    uint64_t saved_frames_ = 0;
};

TEST_F(RuntimePerfRun, SetUpReportsAndRejects) {
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG_MS, "10m");
    psx_switch_set(PSX_SW_BENCH_WINDOW, "10:10");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runtime_perf_setup();
    runtime_perf_setup();  // once only
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "tamarind: runtime perf diagnostics enabled: interval=5000 ms\n");
    EXPECT_EQ(err,
              "tamarind: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='10m'\n"
              "tamarind: ignoring invalid PSX_BENCH_WINDOW='10:10' (expected start:end, start >= 1, end > start)\n");
    EXPECT_EQ(g_runtime_perf.bench_configured, 0);

    runtime_perf_reset();
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG_MS, "100");
    psx_switch_set(PSX_SW_BENCH_WINDOW, "10:20");
    testing::internal::CaptureStdout();
    runtime_perf_setup();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: runtime perf diagnostics enabled: interval=250 ms, bench=10:20\n");

    // Off: nothing is read or written, and sections are not timed.
    runtime_perf_reset();
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "0");
    testing::internal::CaptureStdout();
    runtime_perf_setup();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(runtime_perf_section_begin(), 0u);
}

// The frame report's tick comes before the diagnostics' set-up in a host
// frame: its line is the first of the run.
TEST_F(RuntimePerfRun, TheFrameReportTicksBeforeTheDiagnosticsSetUp) {
    psx_switch_set(PSX_SW_FRAME_REPORT_MS, "1000");
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    testing::internal::CaptureStdout();
    sdl_vblank_present();
    const std::string out = testing::internal::GetCapturedStdout();
    psx_switch_set(PSX_SW_FRAME_REPORT_MS, nullptr);
    const size_t report = out.find("tamarind: frame report every 1000 ms\n");
    const size_t perf = out.find("tamarind: runtime perf diagnostics enabled: interval=5000 ms\n");
    ASSERT_NE(report, std::string::npos) << out;
    ASSERT_NE(perf, std::string::npos) << out;
    EXPECT_LT(report, perf) << out;
}

// The cadence report's sound rate is what the mixer put out per second.
TEST_F(RuntimePerfRun, TheCadenceReportGivesTheSoundProcessorsRate) {
    SimHostClock clock;
    audio_trace_init();
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG_MS, "250");
    testing::internal::CaptureStdout();
    runtime_perf_setup();
    runtime_perf_diag_tick();  // the baseline
    static int16_t frames[2 * 11025] = {};
    audio_trace_pcm(AUDIO_TAP_SPU_OUT, frames, 11025);
    clock.advance_ms(500);
    runtime_perf_diag_tick();
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find("tamarind: runtime cadence: ");
    ASSERT_NE(at, std::string::npos) << out;
    double guest = 0, spu = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "tamarind: runtime cadence: guest=%lf Hz, spu=%lf Hz", &guest, &spu), 2)
        << out;
    EXPECT_NEAR(spu, 22050.0, 50.0) << out;
    audio_trace_init();
}

// While an OpenXR session runs the cadence report adds the VR line: the
// pairs and their timing, the headset's empty and failed submissions and the
// render-pass verification counts.
TEST_F(RuntimePerfRun, TheCadenceReportAddsTheVrLineWhileASessionRuns) {
    SimHostClock clock;
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG_MS, "250");
    runtime_perf_setup();
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "session" : "no session");
        PsxOpenxrStats xr{};
        xr.enabled = xr.running = running ? 1 : 0;
        xr.empty = 3;
        xr.failures = 2;
        psx_openxr_set_stats_for_test(&xr);
        testing::internal::CaptureStdout();
        runtime_perf_diag_tick();
        clock.advance_ms(300);
        runtime_perf_diag_tick();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(out.find("tamarind: runtime cadence: "), std::string::npos) << out;
        const size_t vr = out.find("tamarind: VR pairs=");
        if (!running) {
            EXPECT_EQ(vr, std::string::npos) << out;
            continue;
        }
        ASSERT_NE(vr, std::string::npos) << out;
        unsigned long long pairs = 9, shed = 9, empty = 0, failures = 0;
        EXPECT_EQ(std::sscanf(out.c_str() + vr, "tamarind: VR pairs=%llu shed=%llu empty=%llu failures=%llu", &pairs,
                              &shed, &empty, &failures),
                  4)
            << out;
        EXPECT_EQ(empty, 3u);
        EXPECT_EQ(failures, 2u);
    }
    psx_openxr_reset_for_test();
}

TEST_F(RuntimePerfRun, BenchWindowWritesOneLineAtItsEndFrame) {
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_BENCH_WINDOW, "10:20");
    const uint64_t first = s_frame_count + 1;  // 1
    testing::internal::CaptureStdout();
    std::string at_19;
    for (uint64_t f = first; f <= 30; ++f) {
        sdl_vblank_present();
        if (s_frame_count == 19) at_19 = testing::internal::GetCapturedStdout(), testing::internal::CaptureStdout();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_LE(first, 10u) << "the run must pass the window's start";
    EXPECT_EQ(count_of(at_19, "[BENCH]"), 0u);
    EXPECT_EQ(count_of(out, "[BENCH]"), 1u) << out;
    EXPECT_NE(out.find("[BENCH] window=10:20 frames=10 wall_ms="), std::string::npos) << out;
    EXPECT_NE(out.find(" sim_ms="), std::string::npos);
    EXPECT_GT(g_runtime_perf.guest_ticks, 0u) << "the time between host frames is the guest's";
}

// Beside the line, one line a thread gives the processor time each thread
// of the process took inside the window: the thread that ran the frames
// and worked between them took some, and its line alone is marked as the
// frames' thread.
TEST_F(RuntimePerfRun, BenchWindowGivesEachThreadsProcessorTimeInsideIt) {
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_BENCH_WINDOW, "10:20");
    char own_name[32] = {};
    {
        std::FILE* comm = std::fopen("/proc/thread-self/comm", "r");
        ASSERT_NE(comm, nullptr);
        ASSERT_NE(std::fgets(own_name, sizeof own_name, comm), nullptr);
        std::fclose(comm);
        own_name[std::strcspn(own_name, "\n")] = '\0';
    }
    testing::internal::CaptureStdout();
    volatile uint64_t sink = 0;
    for (uint64_t f = s_frame_count + 1; f <= 30; ++f) {
        sdl_vblank_present();
        if (s_frame_count >= 10 && s_frame_count < 20) {
            for (uint64_t i = 0; i < 2000000; ++i) sink = sink + i * i;
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(count_of(out, "[BENCH] window=10:20 "), 1u) << out;
    bool found = false;
    int marked = 0;
    for (size_t at = out.find("[BENCH_THREAD] cpu_ms="); at != std::string::npos;
         at = out.find("[BENCH_THREAD] cpu_ms=", at + 1)) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        const double ms = std::atof(line.c_str() + std::strlen("[BENCH_THREAD] cpu_ms="));
        EXPECT_GE(ms, 0.0) << line;
        const bool frame_thread = line.find(" frame_thread=1 name=") != std::string::npos;
        marked += frame_thread ? 1 : 0;
        if (line.substr(line.find(" name=") + 6) == own_name && frame_thread) {
            found = true;
            EXPECT_GT(ms, 0.0) << line;
        }
    }
    EXPECT_TRUE(found) << "no line for thread " << own_name << ":\n" << out;
    EXPECT_EQ(marked, 1) << "only the thread that ran the frames is marked:\n" << out;
}

// The benchmark line of a headless run counts the overlays captured inside
// its window.
TEST_F(RuntimePerfRun, BenchLineCountsTheOverlaysCapturedInItsWindow) {
    overlay_capture_reset_for_test();
    overlay_autocapture_reset_for_test();
    fntrace_reset_for_test();
    CPUState cpu{};
    fntrace_mark_game_started(&cpu);
    overlay_capture_set_enabled(1);
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    psx_switch_set(PSX_SW_BENCH_WINDOW, "2:6");
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 9, 9, 9};
    overlay_capture_on_dma(0x1000, 4, a);  // before the window
    testing::internal::CaptureStdout();
    while (s_frame_count < 8) {
        sdl_vblank_present();
        if (s_frame_count == 3) overlay_capture_on_dma(0x2000, 4, b);
        if (s_frame_count == 4) overlay_capture_on_dma(0x3000, 4, c);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" capture_overlays=+2 "), std::string::npos) << out;
    overlay_capture_set_enabled(0);
    overlay_capture_reset_for_test();
    overlay_autocapture_reset_for_test();
    fntrace_reset_for_test();
}

// The snapshot behind the benchmark and cadence lines counts the overlays
// the capture keeps.
TEST_F(RuntimePerfRun, SnapshotsCountTheCapturedOverlays) {
    overlay_capture_reset_for_test();
    overlay_autocapture_reset_for_test();
    fntrace_reset_for_test();
    RuntimePerfSnapshot before, after;
    runtime_perf_snapshot(&before, 1);
    CPUState cpu{};
    fntrace_mark_game_started(&cpu);
    overlay_capture_set_enabled(1);
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    overlay_capture_on_dma(0x1000, 4, a);
    overlay_capture_on_dma(0x2000, 4, b);
    runtime_perf_snapshot(&after, 2);
    EXPECT_EQ(before.capture_overlays, 0);
    EXPECT_EQ(after.capture_overlays, static_cast<int>(overlay_capture_count()));
    EXPECT_EQ(after.capture_overlays, 2);
    uint32_t triggers = 0;
    uint64_t delta = 0;
    overlay_autocapture_get_status(nullptr, &triggers, &delta);
    EXPECT_EQ(after.capture_triggers, triggers);
    EXPECT_EQ(after.capture_last_dispatch_delta, delta);
    overlay_capture_set_enabled(0);
    overlay_capture_reset_for_test();
    overlay_autocapture_reset_for_test();
    fntrace_reset_for_test();
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

TEST(DisplayTiming, FragmentParsesWithItsRates) {
    char buf[2048];
    const int n = psx_display_timing_json(buf, sizeof buf);
    ASSERT_GT(n, 0);
    const nlohmann::json j = nlohmann::json::parse(std::string("{") + buf + "}");
    for (const char* key : {"pal", "guest_hz", "pacer_hz", "host_hz", "vsync_requested", "swap_requested",
                            "vsync_owns_clock", "fast_forward", "spu_hq_enabled", "spu_hq_proven", "spu_hq_reverts",
                            "spu_hq_correlation", "spu_hq_level_ratio", "spu_hq_gain", "fast_forward_target",
                            "fast_forward_toggle_mode", "swaps"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_DOUBLE_EQ(j["guest_hz"].get<double>(), j["pal"] == 1 ? 50.0 : 59.94);
    ASSERT_TRUE(j["swaps"].is_object());
    // The presenter's swap timing: whether it is measured and the last gaps.
    EXPECT_TRUE(j["swaps"].contains("measured"));
    EXPECT_EQ(j["swaps"]["gap_ms"].size(), 64u);
    // A small buffer is cut, never overrun.
    char small[16];
    EXPECT_EQ(psx_display_timing_json(small, sizeof small), 15);
    EXPECT_EQ(psx_display_timing_json(nullptr, 10), 0);
}

}  // namespace
}  // namespace Tamarind::test
