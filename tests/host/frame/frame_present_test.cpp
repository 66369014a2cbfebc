// What the host frame records of a native-wide present: the source width of
// the widened picture.
#include <gtest/gtest.h>

#include "debug/host_frame_reports.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/host_frame.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "support/wide_gameplay.h"

namespace {

class FramePresentWide : public testing::Test {
protected:
    void SetUp() override {
        Tamarind::test::reset_host_frame_side();
        host_frame_reports_reset();
        gpu_reset_state(1);
        gpu_write_gp1(0x03000000u);  // display on
        gpu_write_gp1(0x08000001u);  // 320 x 240
        g_ws_engaged = 1;
    }
    void TearDown() override {
        gpu_ws_set_netplay_local_viewport(0, 0);
        split_recent_left_age = split_recent_right_age = 255;
        gpu_ws_config_reset();
        g_ws_engaged = 0;
        host_frame_reports_reset();
        gpu_reset_state(1);
        Tamarind::test::reset_host_frame_side();
    }
    static PresentRingEntry last_present() {
        PresentRingEntry e{};
        EXPECT_TRUE(present_ring_get(present_ring_total() - 1, &e));
        return e;
    }
};

// 16:9 on a 320-wide display: the whole display widened is 426; on a split
// screen the local player's half widened to its layout is 426 too, not the
// whole display with the half's revealed sides (586).
TEST_F(FramePresentWide, TheSourceWidthIsTheWidenedPicture) {
    Tamarind::test::WideGameplay gameplay;
    gpu_ws_configure(16, 9, 0, 0, 2);
    host_present_frame(false);
    PresentRingEntry e = last_present();
    EXPECT_EQ(e.kind, 2) << "wide";
    EXPECT_EQ(e.source_width, 426);

    gpu_ws_set_netplay_local_viewport(1, 0);
    split_recent_left_age = split_recent_right_age = 0;
    host_present_frame(false);
    e = last_present();
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.source_width, 426);
    EXPECT_EQ(e.width, 320) << "the display's own width";
}

// The backdrop debug gate's counts of a frame are rolled over when the
// software path presents it, as the OpenGL presents do, so the debug
// command reports the last presented frame's matches.
TEST_F(FramePresentWide, ASoftwarePresentRollsTheBackdropGateCountsOver) {
    gpu_ws_set_backdrop_debug_gate(7, 0, 0, 0);  // every primitive matches
    for (int i = 0; i < 3; ++i) EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    host_present_frame(false);
    EXPECT_EQ(g_dbg_match_n, 3u);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    host_present_frame(false);
    EXPECT_EQ(g_dbg_match_n, 1u) << "only the frame just presented";
    gpu_ws_set_backdrop_debug_gate(0, 0, 0, 0);
    psx_ws_dbg_gate_frame_snapshot();
}

// The display interval a long guest frame hands the renderer: a 30 Hz game
// on a 120 Hz display whose pacer deadline is 20 ms away started 13.3 ms ago
// on the render thread's clock and ends in 20 ms; a frame that fits one
// refresh, a deadline behind or more than a period ahead, and a clock younger
// than a period give nothing.
TEST(DisplayRate, TheIntervalOfAGuestFrameLongerThanARefresh) {
    constexpr uint64_t kFreq = 1000000;  // counter ticks in microseconds
    constexpr uint64_t kT = 5000000000ull;
    struct Case {
        uint64_t now, deadline;
        double period_ms, host_hz;
        uint64_t t_ns;
        bool timed;
        uint64_t start, end, refresh;
    } const cases[] = {
        {1000, 21000, 1000.0 / 30, 120, kT, true, kT + 20000000 - 33333333, kT + 20000000, 8333333},
        {1000, 1000 + 33333, 1000.0 / 30, 60, kT, true, kT + 33333000 - 33333333, kT + 33333000, 16666666},
        {1000, 11000, 20.0, 50, kT, false, 0, 0, 0},          // one refresh per frame
        {1000, 11000, 1000.0 / 60, 50, kT, false, 0, 0, 0},   // a frame shorter than a refresh
        {21000, 1000, 1000.0 / 30, 120, kT, false, 0, 0, 0},  // deadline already passed
        {1000, 51000, 1000.0 / 30, 120, kT, false, 0, 0, 0},  // more than a period ahead
        {1000, 21000, 1000.0 / 30, 120, 1000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint64_t out[3] = {};
        EXPECT_EQ(display_rate_interval(c.now, c.deadline, kFreq, c.period_ms, c.host_hz, c.t_ns, out), c.timed)
            << c.deadline - c.now << " us at " << c.host_hz << " Hz";
        if (!c.timed) continue;
        EXPECT_EQ(out[0], c.start);
        EXPECT_EQ(out[1], c.end);
        EXPECT_EQ(out[2], c.refresh);
    }
}

}  // namespace
