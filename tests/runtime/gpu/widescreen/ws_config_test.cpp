// Widescreen configuration: the x-scale ratio, the widening margin in each
// mode, its override and guard band, the local-view rule, and the
// coprocessor's projection activity.
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace Tamarind::test {
namespace {

using WsConfig = WsTest;

TEST_F(WsConfig, TheAspectGivesTheRatioAndTheMargin) {
    struct Case {
        int num, den, mode;
        uint32_t width;
        int guard, xnum, xden, margin;
    } cases[] = {
        {16, 9, 1, 320, 0, 3, 4, 53},   // (160 + 1) / 3
        {16, 9, 1, 320, 8, 3, 4, 61},   // the guard band is added
        {21, 9, 1, 320, 0, 4, 7, 120},  // (3 * 160 + 2) / 4
        {0, 0, 1, 320, 0, 1, 1, 0},     // 4:3 by default
        {4, 3, 1, 320, 0, 1, 1, 0},
        {16, 9, 1, 512, 0, 3, 4, 85},   // half width 256
        {16, 9, 2, 320, 0, 1, 1, 53},   // native wide: the reveal per side
        {16, 9, 2, 320, 8, 1, 1, 61},
        {4, 3, 2, 320, 0, 1, 1, 0},     // mode on but nothing to reveal
        {16, 9, 0, 320, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        ws_display_width(c.width);
        gpu_ws_set_cull_guard_pixels(c.guard);
        EXPECT_EQ(gpu_ws_configure(c.num, c.den, 0x80012340u, 1, c.mode), 1);
        SCOPED_TRACE(testing::Message() << c.num << ":" << c.den << " mode " << c.mode << " width " << c.width);
        EXPECT_EQ(ws_mode, c.mode);
        EXPECT_EQ(ws_xnum, c.xnum);
        EXPECT_EQ(ws_xden, c.xden);
        EXPECT_EQ(psx_ws_x_margin(), c.margin);
        EXPECT_EQ(psx_ws_activation_margin(), c.margin);
        // The drawing side reads the same configuration.
        EXPECT_EQ(ws_draw_cfg.xnum, c.xnum);
        EXPECT_EQ(ws_draw_cfg.xden, c.xden);
    }
    EXPECT_EQ(ws_draw_cfg.cfg_num, 16);
    EXPECT_EQ(ws_draw_cfg.anchor_addr, 0x80012340u);
    EXPECT_EQ(ws_draw_cfg.hud_sprt, 1);
    gpu_ws_set_gte_game_mode(1);
    EXPECT_EQ(ws_draw_cfg.gte_game_mode, 1);
    gpu_ws_set_gte_game_mode(0);
    EXPECT_EQ(ws_cfg_num, 16);
    EXPECT_EQ(ws_anchor_addr, 0x80012340u);
    EXPECT_EQ(ws_hud_sprt, 1);
}

// An anchored native-wide view may put all of the extra width on one side,
// so its cull margin covers twice the reveal.
TEST_F(WsConfig, AnAnchoredNativeWideViewDoublesTheReveal) {
    ws_display_width(320);
    gpu_ws_set_cull_guard_pixels(8);
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    EXPECT_EQ(psx_ws_x_margin(), 61);
    gpu_ws_set_manual_view_anchor(1, 20);
    EXPECT_EQ(psx_ws_x_margin(), 2 * 53 + 8) << "manual anchor";
    gpu_ws_set_manual_view_anchor(0, 0);
    EXPECT_EQ(psx_ws_x_margin(), 61);
    gpu_ws_set_view_anchor(0x80100000u, 0x80100004u, 0x80100008u, 0x8010000Cu);
    EXPECT_EQ(psx_ws_x_margin(), 2 * 53 + 8) << "camera address anchor";
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 1), 1);
    EXPECT_EQ(psx_ws_x_margin(), 61) << "x-scale mode has no reveal to double";
    gpu_ws_set_view_anchor(0, 0, 0, 0);
}

// On a split screen the local player's 160-pixel half is widened to 426:
// the cull margin is that half's reveal.
TEST_F(WsConfig, ASplitScreenHalfIsCulledAtItsOwnReveal) {
    ws_display_width(320);
    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    ws_split_screen(0);
    ASSERT_EQ(ws_nw_configured_offset(), 133);
    EXPECT_EQ(gpu_ws_configured_x_reveal(), 133);
    EXPECT_EQ(psx_ws_x_margin(), 133);
    split_recent_left_age = 9;  // one half no longer drawn: no split
    EXPECT_EQ(psx_ws_x_margin(), 53);
}

TEST_F(WsConfig, AnyAspectReducesWithoutOverflow) {
    gpu_ws_configure(2147483647, 2147483647, 0, 0, 1);
    EXPECT_EQ(ws_xnum, 4);
    EXPECT_EQ(ws_xden, 3);
    EXPECT_EQ(psx_ws_x_margin(), -39) << "a square picture: the edges move in";
    gpu_ws_configure(2147483647, 1, 0, 0, 2);
    gpu_ws_set_cull_guard_pixels(256);
    EXPECT_EQ(psx_ws_x_margin(), 0x7FFF + 256) << "the reveal is capped at the guest's 16-bit range";
}

TEST_F(WsConfig, AFramePresentedAt43IsNotWidenedInXScaleMode) {
    ws_xscale(16, 9);
    ws_present_43(true);
    EXPECT_EQ(psx_ws_x_margin(), 0);
    gpu_ws_configure(16, 9, 0, 0, 0);
    gpu_ws_set_margin_override(40);
    EXPECT_EQ(psx_ws_x_margin(), 40) << "the override wins over the 4:3 test";
}

TEST_F(WsConfig, TheOverrideForcesTheMarginWithoutTheGuard) {
    gpu_ws_set_cull_guard_pixels(8);
    for (int mode : {0, 1, 2}) {
        gpu_ws_configure(16, 9, 0, 0, mode);
        gpu_ws_set_margin_override(40);
        EXPECT_EQ(psx_ws_x_margin(), 40) << mode;
        gpu_ws_set_margin_override(-1);
        EXPECT_EQ(psx_ws_x_margin(), mode == 0 ? 0 : 61) << mode;
    }
    gpu_ws_set_margin_override(0);
    ws_precise_nclip_cfg = 1;
    EXPECT_EQ(psx_ws_x_margin(), 0);
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 0);
    gpu_ws_set_margin_override(-1);
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 1);
    ws_precise_nclip_cfg = 0;
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 0);
}

// An override past what a 16-bit guest x can use is held at 32,767, so the
// activation margin (override plus guard) stays a number.
TEST_F(WsConfig, AnOverridePastSixteenBitsIsHeldAtTheLargestGuestX) {
    gpu_ws_set_activation_guard_pixels(8);
    for (const int value : {32767, 32768, 2147483647}) {
        gpu_ws_set_margin_override(value);
        EXPECT_EQ(psx_ws_x_margin(), 32767) << value;
        EXPECT_EQ(psx_ws_activation_margin(), 32775) << value;
    }
    gpu_ws_set_margin_override(32766);
    EXPECT_EQ(psx_ws_x_margin(), 32766);
    gpu_ws_set_margin_override(-1);
}

TEST_F(WsConfig, OutsideALocalViewPassALocalOnlySessionWidensNothing) {
    ws_xscale(16, 9);
    gpu_ws_set_local_view_only(1);
    gpu_ws_set_margin_override(40);
    EXPECT_EQ(psx_ws_x_margin(), 0);
    EXPECT_EQ(psx_ws_activation_margin(), 0);
    gpu_ws_set_local_view_scope(1);
    EXPECT_EQ(psx_ws_x_margin(), 40);
    gpu_ws_set_activation_guard_pixels(6);
    EXPECT_EQ(psx_ws_activation_margin(), 46);
}

TEST_F(WsConfig, GuardPixelsAreClamped) {
    gpu_ws_set_cull_guard_pixels(-5);
    EXPECT_EQ(ws_cull_guard_pixels, 0);
    gpu_ws_set_cull_guard_pixels(300);
    EXPECT_EQ(ws_cull_guard_pixels, 256);
    gpu_ws_set_activation_guard_pixels(300);
    EXPECT_EQ(ws_activation_guard_pixels, 256);
}

TEST_F(WsConfig, ProjectionCountsMarkWorldFrames) {
    const uint64_t saved = s_frame_count;
    s_frame_count = 5000;
    for (int i = 0; i < 170; i++) psx_ws_note_gte_project(3);
    GpuWsGteActivity a;
    gpu_ws_gte_activity(&a);
    EXPECT_EQ(a.count, 510);
    EXPECT_EQ(a.last_world3d, 5000);
    EXPECT_EQ(a.world_scale[0], -1000) << "510 vertices are not a world frame yet";
    psx_ws_note_gte_project(3);
    gpu_ws_gte_activity(&a);
    EXPECT_EQ(a.world_scale[0], 5000);
    EXPECT_EQ(a.world_scale[1], -1000);
    s_frame_count = 5001;
    for (int i = 0; i < 171; i++) psx_ws_note_gte_project(3);
    gpu_ws_gte_activity(&a);
    EXPECT_EQ(a.prev_verts, 513);
    EXPECT_EQ(a.world_scale[1], 5001) << "two world frames in a row";
    EXPECT_EQ(a.sust_world3d, 5001);
    EXPECT_EQ(a.last_gte, -1000) << "the GTE game mode is off";
    gpu_ws_reset_gte_stamps();
    gpu_ws_gte_activity(&a);
    EXPECT_EQ(a.last_world3d, 4001);
    s_frame_count = saved;
}

TEST_F(WsConfig, ScreenPointsAreRecentForEightFrames) {
    const uint64_t saved = s_frame_count;
    ws_xscale(16, 9);
    EXPECT_EQ(gpu_ws_set_gte_sxy_tracking(1), 1);
    s_frame_count = 100;
    gpu_ws_note_gte_sxy(10, 20);
    s_frame_count = 108;
    EXPECT_EQ(gpu_ws_gte_sxy_recent(10, 20), 1);
    EXPECT_EQ(gpu_ws_gte_sxy_recent(11, 20), 0);
    s_frame_count = 109;
    EXPECT_EQ(gpu_ws_gte_sxy_recent(10, 20), 0);
    s_frame_count = 100 + 32768;
    EXPECT_EQ(gpu_ws_gte_sxy_recent(10, 20), 1) << "the age is 15 bits wide";
    gpu_ws_set_gte_sxy_tracking(0);
    EXPECT_EQ(gpu_ws_gte_sxy_recent(10, 20), 0);
    gpu_ws_set_gte_sxy_tracking(1);
    gpu_ws_configure(4, 3, 0, 0, 1);
    s_frame_count = 200;
    gpu_ws_note_gte_sxy(30, 40);
    EXPECT_EQ(gpu_ws_gte_sxy_recent(30, 40), 0) << "nothing is noted without a squash";
    s_frame_count = saved;
}

}  // namespace
}  // namespace Tamarind::test
