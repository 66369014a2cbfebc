// The geometry coprocessor's projection as the host frame sets it: nothing
// before the game starts, then the field-of-view scale and, by projection
// mode, the display aspect; a reset game returns to 4:3.
#include <gtest/gtest.h>

#include "host/host_frame.h"
#include "host/player_runtime_settings.h"
#include "host/start_flags.h"
#include "host/video_settings.h"
#include "host/widescreen_projection.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/interp/fntrace.h"

namespace Tamarind::test {
namespace {

using Tamarind::GTE::g_projection;

class WidescreenProjection : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        host_frame_reset();
        video_settings_reset();
        g_headless = 1;
        g_fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
    }
    void TearDown() override {
        fntrace_restore_game_started(0);
        host_frame_reset();
        video_settings_reset();
        g_headless = 0;
        g_fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
        MachineCoreTest::TearDown();
    }
};

TEST_F(WidescreenProjection, EngagesOnceTheGameRunsAndDisengagesOnReset) {
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_fov_scale = 1.25;
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_projection.h_den, 1) << "the BIOS is projected as it is";

    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 1);
    EXPECT_EQ(g_ws_projection_mode, 1);
    EXPECT_EQ(g_projection.h_num * 1250, g_projection.h_den * 1000);
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3) << "4:3 squeezed into 16:9";

    fntrace_restore_game_started(0);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_ws_projection_mode, -1);
    EXPECT_EQ(g_projection.ws_xnum, g_projection.ws_xden);
}

TEST_F(WidescreenProjection, TheModeFollowsTheAspectAndNativeWide) {
    struct Case {
        int num, den, native_wide, mode, xnum, xden;
    } const cases[] = {
        {4, 3, 0, 0, 1, 1},
        {4, 3, 1, 0, 1, 1},
        {16, 9, 0, 1, 3, 4},
        {21, 9, 0, 1, 4, 7},
        {16, 9, 1, 2, 1, 1},
    };
    fntrace_restore_game_started(1);
    g_ws_engaged = 1;
    for (const Case& c : cases) {
        g_video_aspect_num = c.num;
        g_video_aspect_den = c.den;
        g_ws_native_wide = c.native_wide;
        g_ws_projection_mode = -1;
        EXPECT_TRUE(refresh_widescreen_projection());
        EXPECT_EQ(g_ws_projection_mode, c.mode) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xnum, c.xnum) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xden, c.xden) << c.num << ":" << c.den << " native wide " << c.native_wide;
    }
}

}  // namespace
}  // namespace Tamarind::test
