#include "tests/codegen/capture_fixture.h"

#include "codegen/compile_status.h"
#include "platform/process.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "support/wait.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

uint64_t g_now_ms = 1;
uint64_t test_clock() { return g_now_ms; }

class Autocapture : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        autocompile_reset_for_test();
        g_now_ms = 1;
        s_frame_count = 0;
        overlay_autocapture_set_clock_for_test(test_clock);
        start_game();
        overlay_autocapture_set_enabled(1);
    }
    void TearDown() override {
        autocompile_reset_for_test();
        CaptureTest::TearDown();
    }
    // Interpreted overlay activity since the last sample.
    static void activity(uint64_t dispatches, uint64_t insns) {
        g_dirty_window_dispatches += dispatches;
        g_dirty_ram_insns_run += insns;
    }
    static int write_state() {
        int s = 0;
        overlay_autocapture_get_gates(nullptr, &s, nullptr, nullptr, nullptr, nullptr);
        return s;
    }
    static void wait_for_writer() {
        Tamarind::test::wait_until([] { return write_state() != 1; });
        ASSERT_EQ(write_state(), 2);
    }
    static void finish_compile() {
        ASSERT_TRUE(Tamarind::test::wait_until([] {
            autocompile_poll_main();
            return !autocompile_busy();
        }));
    }
    // One capture that is due as soon as the pacing allows: taken, written,
    // joined and compiled to its end.
    static void capture_when_due(uint32_t k) {
        uint64_t next_frame = 0, next_ms = 0;
        overlay_autocapture_get_next_ok(&next_frame, &next_ms);
        s_frame_count = std::max<uint64_t>(next_frame, s_frame_count + 120);
        g_now_ms += 2001;
        activity(1000, 0);
        overlay_autocapture_tick();
        ASSERT_NE(write_state(), 0) << "capture " << k << " started";
        wait_for_writer();
        overlay_autocapture_tick();  // joins and asks the provider
        finish_compile();
    }
};

TEST_F(Autocapture, LittleInterpretedActivityNeverCaptures) {
    for (int i = 0; i < 5; ++i) {
        s_frame_count += 120;
        activity(127, 99999);
        overlay_autocapture_tick();
        EXPECT_STREQ(overlay_autocapture_gate_name(), "none");
        EXPECT_EQ(write_state(), 0);
        s_frame_count += 1;
        overlay_autocapture_tick();
        EXPECT_STREQ(overlay_autocapture_gate_name(), "interval");
    }
    uint64_t delta = 0;
    overlay_autocapture_get_status(nullptr, nullptr, &delta);
    EXPECT_EQ(delta, 127u);
    EXPECT_EQ(overlay_autocapture_last_insns_delta(), 99999u);
    EXPECT_FALSE(fs::exists(store_));
}

TEST_F(Autocapture, ACaptureIsWrittenAndJoinedAndItsEvidenceEnds) {
    ran(0x100000);
    s_frame_count = 120;
    activity(128, 0);
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "none");
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000)) << "the epoch ends when the writer starts";
    wait_for_writer();
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "write-join");
    EXPECT_EQ(write_state(), 0);
    EXPECT_NE(read_text(store_).find("\"0x80100000\""), std::string::npos);
    // Nothing configured: the provider refuses, and the request waits.
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "provider-pending");
    int pending = 0;
    uint32_t attempts = 0;
    overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(attempts, 1u);
}

TEST_F(Autocapture, FutileCapturesBackOffExponentiallyUpTo128) {
    if (platform::find_program("python3").empty()) GTEST_SKIP() << "no python3";
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", "-c", "print('PSX_SHARD_RESULT ok=0 failed=0 skipped=0')"}, nullptr);
    testing::internal::GetCapturedStdout();
    ran(0x100000);
    // One capture with code, then empty ones: the second is new, every later
    // one repeats it without bringing a shard.
    const uint32_t want_backoff[] = {1, 1, 2, 4, 8, 16, 32, 64, 128, 128};
    uint32_t k = 0;
    for (uint32_t want : want_backoff) {
        capture_when_due(k);
        if (HasFatalFailure()) return;
        uint32_t backoff = 0, futile = 0, triggers = 0;
        overlay_autocapture_get_futility(&backoff, &futile);
        overlay_autocapture_get_status(nullptr, &triggers, nullptr);
        EXPECT_EQ(backoff, want) << "capture " << k;
        uint64_t next_frame = 0, next_ms = 0;
        overlay_autocapture_get_next_ok(&next_frame, &next_ms);
        if (k < 2) {
            EXPECT_EQ(triggers, k + 1);
            EXPECT_EQ(next_frame - s_frame_count, 300u);
        } else {
            EXPECT_EQ(futile, k - 1);
            EXPECT_EQ(next_frame - s_frame_count, 300u * want) << "capture " << k;
            EXPECT_EQ(next_ms - g_now_ms, 5000u * want) << "capture " << k;
        }
        ++k;
    }
}

// A sample taken while the drive reads data, however busy the interpreter
// was, starts no capture; the first sample after the read does.
TEST_F(Autocapture, NoSampleDuringACdLoadLeadsToACapture) {
    ran(0x100000);
    g_cd.reading = 1;
    ASSERT_EQ(cdrom_load_in_progress(), 1);
    for (int i = 0; i < 3; ++i) {
        s_frame_count += 120;
        g_now_ms += 2001;
        activity(5000, 1000000);
        overlay_autocapture_tick();
        EXPECT_STREQ(overlay_autocapture_gate_name(), "none") << "sample " << i << " was taken";
        EXPECT_EQ(write_state(), 0) << "sample " << i;
    }
    g_cd.reading = 0;
    ASSERT_EQ(cdrom_load_in_progress(), 0);
    s_frame_count += 120;
    g_now_ms += 2001;
    activity(5000, 1000000);
    overlay_autocapture_tick();
    EXPECT_NE(write_state(), 0) << "the capture starts once the read is over";
    wait_for_writer();
    overlay_autocapture_shutdown();
}

// The back-off of futile captures holds only while no new shard comes: a
// capture whose compile registered one (counted here as the live tier's
// registration counts it) is a request like the first, with the back-off
// back at 1, and the next futile one doubles it from there.
TEST_F(Autocapture, ANewShardResetsTheBackOffToOne) {
    if (platform::find_program("python3").empty()) GTEST_SKIP() << "no python3";
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", "-c", "print('PSX_SHARD_RESULT ok=0 failed=0 skipped=0')"}, nullptr);
    testing::internal::GetCapturedStdout();
    const int32_t registered = s_ol.valid_n;
    ran(0x100000);
    auto capture = [](uint32_t k) { capture_when_due(k); };
    uint32_t backoff = 0, futile = 0, triggers = 0;
    for (uint32_t k = 0; k < 4; ++k) capture(k);  // back-offs 1, 1, 2, 4
    overlay_autocapture_get_futility(&backoff, &futile);
    ASSERT_EQ(backoff, 4u);
    ASSERT_EQ(futile, 2u);
    s_ol.valid_n++;  // the last compile registered a shard
    capture(4);
    overlay_autocapture_get_futility(&backoff, &futile);
    overlay_autocapture_get_status(nullptr, &triggers, nullptr);
    EXPECT_EQ(backoff, 1u);
    EXPECT_EQ(futile, 2u) << "not futile";
    EXPECT_EQ(triggers, 3u) << "asked for like a new capture";
    uint64_t next_frame = 0, next_ms = 0;
    overlay_autocapture_get_next_ok(&next_frame, &next_ms);
    EXPECT_EQ(next_frame - s_frame_count, 300u);
    capture(5);
    overlay_autocapture_get_futility(&backoff, &futile);
    EXPECT_EQ(backoff, 2u);
    EXPECT_EQ(futile, 3u);
    s_ol.valid_n = registered;
}

// Milliseconds are the host's ticks since SDL started, the clock the rest
// of the host frame reads: the pacing time of a capture is that clock's.
TEST_F(Autocapture, PacingTimeIsTheHostTickClock) {
    overlay_autocapture_set_clock_for_test(nullptr);
    s_frame_count = 120;  // a sample is due by frames alone
    activity(128, 0);
    const uint64_t before = SDL_GetTicks64();
    overlay_autocapture_tick();
    const uint64_t after = SDL_GetTicks64();
    ASSERT_NE(write_state(), 0) << "a capture started";
    uint64_t next_frame = 0, next_ms = 0;
    overlay_autocapture_get_next_ok(&next_frame, &next_ms);
    EXPECT_EQ(next_frame, 420u);
    EXPECT_GE(next_ms, before + 5000);
    EXPECT_LE(next_ms, after + 5000);
    wait_for_writer();
    overlay_autocapture_shutdown();
}

TEST_F(Autocapture, NothingIsSampledWhileDisabledOrReplayPaced) {
    overlay_autocapture_set_enabled(0);
    s_frame_count = 500;
    activity(5000, 0);
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "disabled");
    overlay_autocapture_set_enabled(1);
    overlay_autocapture_replay_set(1);
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "disabled");
    overlay_autocapture_replay_set(0);
    overlay_autocapture_tick();
    EXPECT_NE(write_state(), 0) << "a capture started";
    wait_for_writer();
    overlay_autocapture_shutdown();
    EXPECT_EQ(write_state(), 0);
}

}  // namespace
}  // namespace Tamarind::test
