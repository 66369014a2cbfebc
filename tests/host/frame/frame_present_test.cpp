// What the host frame records of a native-wide present: the source width of
// the widened picture.
#include <gtest/gtest.h>

#include "debug/host_frame_reports.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/host_frame.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws_config.h"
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

}  // namespace
