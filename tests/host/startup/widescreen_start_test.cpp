// game.toml's [widescreen] records reach the widescreen layer's tables.
#include <gtest/gtest.h>

#include "host/frame/host_frame.h"
#include "host/startup/widescreen_start.h"
#include "host/video/widescreen_projection.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::test {
namespace {

class WsStart : public ::testing::Test {
protected:
    void TearDown() override {
        gpu_ws_config_reset();
        gpu_ws_sites_reset();
        g_ws_anchor_addr = 0;
        g_ws_hud_sprt = 0;
        g_ws_native_wide = 1;
        widescreen_config_apply(TamarindV4::GameConfig{});
        gpu_ws_adaptive_reset();
    }
};

TEST_F(WsStart, TheConfiguredSitesAndSwitchesAreInForce) {
    TamarindV4::GameConfig c;
    c.slti_sites = {0x80010000u};
    c.bltz_sites = {0x80010010u};
    c.screen_x_sites = {0x80010020u};
    c.keep_sites = {{0x80010030u, 0x28820140u, 1}};
    c.masked_reject_sites = {{0x80010040u, 0x14A00003u, 0xFu}};
    c.screen_w_imms = {300};
    c.screen_h_imms = {};
    c.clip_edge_x_load_sites = {0x80010050u};
    c.guard_pixels = 300;
    c.sprite_anchor_addr = 0x80045678u;
    c.hud_sprt_squash = true;
    c.auto_screen_x = true;
    c.full_2d = true;
    c.bg2d_ring_cols = 32;
    c.bg2d_layer_count = 2;
    c.bg2d_packet_cap = 1200;
    widescreen_config_apply(c);
    EXPECT_EQ(g_bg2d_ring_cols, 32u);
    EXPECT_EQ(g_bg2d_layer_count, 2u);
    EXPECT_EQ(g_bg2d_packet_cap, 1200u);
    EXPECT_EQ(g_bg2d_layer_base, 0x800971F8u);
    EXPECT_EQ(ws_full_2d, 1);
    EXPECT_EQ(psx_ws_is_cull_slti_site(0x80010000u), 1);
    EXPECT_EQ(psx_ws_is_cull_bltz_site(0x80010010u), 1);
    EXPECT_EQ(psx_ws_is_cull_screen_x_site(0x80010020u), 1);
    EXPECT_EQ(psx_ws_is_cull_slti_site(0x80010010u), 0);
    EXPECT_EQ(psx_ws_cull_keep_site(0x80010030u, 0x28820140u, 0, nullptr), 1);
    EXPECT_EQ(psx_ws_is_cull_w_imm(300), 1);
    EXPECT_EQ(psx_ws_is_cull_w_imm(320), 0);
    EXPECT_EQ(psx_ws_clip_edge_width(), 300u) << "the first width immediate";
    EXPECT_EQ(ws_cull_guard_pixels, 256);
    EXPECT_EQ(psx_ws_auto_cull_on(), 1);
    EXPECT_EQ(g_ws_anchor_addr, 0x80045678u);
    EXPECT_EQ(g_ws_hud_sprt, 1);
    EXPECT_EQ(g_psx_ws_sites_live, 1u);
    EXPECT_EQ(g_ws_native_wide, 1) << "native wide unless game.toml says otherwise";
    c.native_wide = false;
    widescreen_config_apply(c);
    EXPECT_EQ(g_ws_native_wide, 0);
    gpu_ws_configure(16, 9, 0, 0, 1);
    gpu_ws_set_cull_guard_pixels(0);
    EXPECT_EQ(psx_ws_masked_reject_site(0x80010040u, 0x14A00003u, 0x10, 1), 0);
}

// game.toml's precise normal clipping switches the precision layer on at
// start, before any widening margin exists (the game has not started and the
// mode is still off), and switching it off takes the layer off again.
TEST_F(WsStart, PreciseNormalClipTurnsThePrecisionLayerOnAtStart) {
    gpu_texture_correction_set(0);
    gte_geometry_correction_set(0);
    pgxp_set_enabled(0);
    ASSERT_EQ(psx_ws_x_margin(), 0);
    TamarindV4::GameConfig c;
    c.precise_nclip = true;
    widescreen_config_apply(c);
    EXPECT_NE(pgxp_enabled(), 0u);
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 0) << "in force only with a margin";
    gpu_ws_set_margin_override(40);  // a margin arrives later, without a new start
    EXPECT_EQ(gpu_ws_precise_nclip_enabled(), 1);
    EXPECT_NE(pgxp_enabled(), 0u);
    c.precise_nclip = false;
    widescreen_config_apply(c);
    EXPECT_EQ(pgxp_enabled(), 0u);
}

// A full mirror of the native-wide picture keeps the renderer off its fast
// centre path.
TEST_F(WsStart, AFullMirrorSwitchesTheFastWidePathOff) {
    TamarindV4::GameConfig c;
    c.nw_full_mirror = true;
    widescreen_config_apply(c);
    EXPECT_EQ(gl_renderer_get_wide_fast(), 0);
    c.nw_full_mirror = false;
    widescreen_config_apply(c);
    EXPECT_EQ(gl_renderer_get_wide_fast(), 1);
}

}  // namespace
}  // namespace Tamarind::test
