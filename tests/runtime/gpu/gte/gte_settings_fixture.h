// A coprocessor with an identity rotation and every projection setting back
// at its neutral value after each test (the settings are process-wide).
#pragma once

#include <gtest/gtest.h>

#include "runtime/core/cycle_freeze.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_divide.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::gte_test {

constexpr unsigned kSf = 1u << 19, kLm = 1u << 10;
constexpr unsigned kRTPS = 0x01, kNCLIP = 0x06, kRTPT = 0x30;

// Projective rendering as a mod's render pass has it: requested, the
// projective scope open and the pass running.
inline void enter_projective_pass() {
    psx_mod_set_render_projective(1);
    ASSERT_EQ(gpu_render_projective_begin(), 1);
    g_psx_render_pass_active = 1;
    ASSERT_EQ(gpu_render_projective_enabled(), 1);
}

inline void reset_projection_settings() {
    gte_set_display_aspect(0, 0);
    gte_set_fov_scale(1, 1);
    gte_ws_set_suppress(0);
    gte_ws_set_far_threshold(900);
    gte_ws_set_dome_expand(0, 0, 0);
    gte_ws_configure_dome_sites(nullptr, 0);
    gte_dome_probe(0, 4000);
    gte_presentation_capture(0);
    gte_postfx_projection_enable(0);
    const GTERenderPose neutral{};
    gte_render_pose_set(&neutral);
    gte_nclip_exact_set_enabled(1);
    gte_nclip_stats_reset();
    gte_ws_get_sz_stats(nullptr, nullptr, nullptr, nullptr);  // reading them clears the depth statistics
    gpu_ws_config_reset();
    // Every frame is gameplay presented wide unless a test installs a
    // native-scene predicate.
    gpu_ws_set_full_2d(1);
    ws_scene_reset(0);
    gpu_render_projective_end();
    psx_mod_set_render_projective(0);
    g_psx_render_pass_active = 0;
    gte_geometry_correction_set(0);
    while (pgxp_test_suppress_depth() > 0) pgxp_suppress_end();
    if (gte_replay_sandbox_active()) gte_replay_side_effects_end();
}

// Precise normal clipping in force: the switch on and a widening margin
// (forced, so no display or aspect is needed).
inline void want_precise_nclip() {
    ws_precise_nclip_cfg = 1;
    gpu_ws_set_margin_override(40);
}

class GteSettings : public ::testing::Test {
protected:
    CPUState ctx{};
    void SetUp() override {
        reset_projection_settings();
        wc(0, 0x1000);
        wc(2, 0x1000);
        wc(4, 0x1000);
        wc(24, 160 << 16);  // OFX
        wc(25, 120 << 16);  // OFY
        wc(26, 0x100);      // H
    }
    void TearDown() override {
        reset_projection_settings();
        gpu_ws_set_full_2d(0);
    }
    uint32_t rd(unsigned r) { return gte_read_data(&ctx, r); }
    void wd(unsigned r, uint32_t v) { gte_write_data(&ctx, r, v); }
    void wc(unsigned r, uint32_t v) { gte_write_ctrl(&ctx, r, v); }
    void vertex(int i, int16_t x, int16_t y, int16_t z) {
        wd(2 * i, (uint16_t)x | ((uint32_t)(uint16_t)y << 16));
        wd(2 * i + 1, (uint32_t)(int32_t)z);
    }
    // RTPS of one vertex (sf set, so IR1/IR2 are the vertex's x and y).
    uint32_t rtps(int16_t x, int16_t y, int16_t z) {
        vertex(0, x, y, z);
        gte_execute(&ctx, kSf | kRTPS);
        return rd(14);
    }
};

// The console's quotient H / SZ3 in 1.16.
inline int64_t quotient(uint32_t h, uint32_t sz3) {
    return h >= 2 * sz3 ? 0x1FFFF : Tamarind::GTE::unr_quotient(h, sz3);
}

inline int16_t sat(int64_t v) { return (int16_t)(v < -0x400 ? -0x400 : (v > 0x3FF ? 0x3FF : v)); }
inline int16_t sx_of(uint32_t sxy) { return (int16_t)sxy; }
inline int16_t sy_of(uint32_t sxy) { return (int16_t)(sxy >> 16); }

}  // namespace Tamarind::gte_test
