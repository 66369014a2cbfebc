// The video start-up options as they are logged: the widescreen summary
// with the configured sprite tags and HUD squash, and a match's scale, which
// reaches the presented picture only while OpenGL presents over the
// software authority.
#include <gtest/gtest.h>

#include <string>

#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/video_startup.h"
#include "host/video/widescreen_projection.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"

namespace {

class VideoStartup : public Tamarind::test::MachineCoreTest {
protected:
    void TearDown() override {
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
        g_ws_anchor_addr = 0;
        g_ws_hud_sprt = 0;
        g_ws_native_wide = 1;
        g_video_scale = 1;
        psx_switch_set(PSX_SW_INTERNAL_RESOLUTION, nullptr);
        g_video_internal_res_env = 0;
        s_netplay_gl_present = 0;
        gl_renderer_set_cpu_auth_dual(0);
        gr_set_backend(0);
        gr_set_scale(1);
        MachineCoreTest::TearDown();
    }
    static std::string run(bool netplay) {
        testing::internal::CaptureStdout();
        video_startup_options(netplay);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(VideoStartup, TheWidescreenLineNamesSpriteTagsAndHudSquash) {
    struct Case {
        uint32_t anchor;
        int hud;
        const char* tail;
    };
    const Case cases[] = {
        {0, 0, ""},
        {0x80045678u, 0, " + sprite tags"},
        {0, 1, " + HUD squash"},
        {0x80045678u, 1, " + sprite tags + HUD squash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        g_video_aspect_num = 16;
        g_video_aspect_den = 9;
        g_ws_native_wide = 0;
        g_ws_anchor_addr = c.anchor;
        g_ws_hud_sprt = c.hud;
        const std::string out = run(false);
        EXPECT_NE(out.find(std::string("tamarind: widescreen 16:9 (GTE X-squash + stretched present") + c.tail +
                           "; engages at game entry)\n"),
                  std::string::npos)
            << out;
    }
}

// A match presenting through OpenGL keeps the player's scale only while the
// dual raster is on; otherwise the simulation stays at 1x.
TEST_F(VideoStartup, AMatchKeepsItsScaleOnlyWithTheDualRaster) {
    struct Case {
        int dual;
        const char* line;
        int applies;
    };
    const Case cases[] = {
        {1, "tamarind: netplay GL present supersampling 2x (SW authority stays 1x)\n", 1},
        {0, "tamarind: netplay sim supersampling clamped to 1x (settings 2x kept for offline)\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dual);
        gr_set_backend(1);
        s_netplay_gl_present = 1;
        gl_renderer_set_cpu_auth_dual(c.dual);
        psx_switch_set(PSX_SW_INTERNAL_RESOLUTION, "480");  // twice the 240 reference lines
        const std::string out = run(true);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(g_video_scale_applies, c.applies);
    }
}


// The scale is held to what the backend that draws can take: 32x for
// OpenGL, 4x for the software rasteriser, whatever renderer was asked for (a
// headless start draws in software).
TEST_F(VideoStartup, TheScaleCeilingIsTheDrawingBackends) {
    struct Case {
        int backend;
        int renderer;
        const char* clamped;  // null: no clamp line
        int scale;
    };
    const Case cases[] = {
        {1, 1, nullptr, 32},
        {0, 1, "tamarind: supersampling 32x clamped to 4x (software maximum)\n", 4},
        {0, 0, nullptr, 4},  // the software renderer's resolution stops at 4x by itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend * 10 + c.renderer);
        gr_set_backend(c.backend);
        gr_set_scale(1);
        g_video_scale = 1;
        g_video_renderer = c.renderer;
        psx_switch_set(PSX_SW_INTERNAL_RESOLUTION, "8640");  // far more than 32 times the 240 reference lines
        const std::string out = run(false);
        if (c.clamped) EXPECT_NE(out.find(c.clamped), std::string::npos) << out;
        else EXPECT_EQ(out.find("clamped"), std::string::npos) << out;
        EXPECT_EQ(g_video_requested_scale, c.scale) << out;
    }
    g_video_renderer = 1;
}

// PSX_DYNRES is an integer: 0 turns dynamic resolution off, any other number
// on; a word that is no number leaves the player's choice (unset).
TEST_F(VideoStartup, TheDynamicResolutionSwitchIsAnInteger) {
    struct Case {
        const char* text;
        int env;
    };
    const Case cases[] = {{"0", 0}, {"1", 1}, {"05", 1}, {"-3", 1}, {"on", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_video_dynres_env = -1;
        psx_switch_set(PSX_SW_DYNRES, c.text);
        run(false);
        EXPECT_EQ(g_video_dynres_env, c.env);
    }
    psx_switch_set(PSX_SW_DYNRES, nullptr);
    g_video_dynres_env = -1;
}

// A resolution, supersample or antialiasing variable that is present but
// empty is not understood: its line names it and the earlier value stays.
TEST_F(VideoStartup, AnEmptyValueIsNamedAsNotUnderstood) {
    struct Case {
        PsxSwitchId id;
        const char* line;
    };
    const Case cases[] = {
        {PSX_SW_INTERNAL_RESOLUTION, "tamarind: PSX_INTERNAL_RESOLUTION= not understood (native, 720p, 1080p, 1440p, "
                                     "4k, 5k, 8k, display, or lines)\n"},
        {PSX_SW_SUPERSAMPLE, "tamarind: PSX_SUPERSAMPLE= not understood (1.0..4.0)\n"},
        {PSX_SW_AA_MODE, "tamarind: PSX_AA_MODE= not understood (off, fxaa, fxaa_hq)\n"},
        {PSX_SW_DYNRES_MIN, "tamarind: PSX_DYNRES_MIN= not understood (native, 720p, 1080p, 1440p, 4k, 5k, 8k, "
                            "display, or lines)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_video_internal_res_env = 0;
        g_video_dynres_min_env = 0;
        g_video_post_aa_env = -1;
        g_runtime_settings.video_ss_milli = 1000;
        psx_switch_set(c.id, "");
        const std::string out = run(false);
        psx_switch_set(c.id, nullptr);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(g_video_internal_res_env, 0);
        EXPECT_EQ(g_video_dynres_min_env, 0);
        EXPECT_EQ(g_video_post_aa_env, -1);
        EXPECT_EQ(g_runtime_settings.video_ss_milli, 1000);
    }
    // Absent, none of them is named.
    const std::string out = run(false);
    EXPECT_EQ(out.find("not understood"), std::string::npos) << out;
}

// The renderer's numeric switches take a number; a value that is empty or
// holds no number leaves what game.toml and the player chose (as 0 it would
// switch filtering, mipmaps and seams off, set anisotropy below 1 and the
// depth threshold and scanline strength to 0).
TEST_F(VideoStartup, TheRenderersNumericSwitchesTakeANumberOnly) {
    auto preset = [] {
        g_runtime_settings.video_pgxp_seam = 2;
        g_runtime_settings.video_texture_lod = 1;
        g_runtime_settings.video_aniso = 8;
        g_runtime_settings.video_pgxp_depth_threshold = 1000.0f;
    };
    struct Values {
        int texfilter, seam, lod, aniso;
        float threshold, strength;
        bool operator==(const Values&) const = default;
    };
    auto values = [] {
        return Values{g_video_texfilter,
                      g_runtime_settings.video_pgxp_seam,
                      g_runtime_settings.video_texture_lod,
                      g_runtime_settings.video_aniso,
                      g_runtime_settings.video_pgxp_depth_threshold,
                      g_video_scanline_strength};
    };
    const PsxSwitchId ids[] = {PSX_SW_TEXTURE_FILTER, PSX_SW_PGXP_SEAM, PSX_SW_TEXTURE_LOD, PSX_SW_ANISO,
                               PSX_SW_PGXP_DEPTH_THRESHOLD, PSX_SW_SCANLINE_STRENGTH};
    // What the settings give without the switches (the filter and the
    // strength come from the session's look).
    preset();
    run(false);
    const Values chosen = values();
    ASSERT_EQ(chosen.seam, 2);
    ASSERT_EQ(chosen.aniso, 8);
    for (const char* text : {"", "off", "nan", "inf"}) {
        SCOPED_TRACE(text);
        preset();
        for (PsxSwitchId id : ids) psx_switch_set(id, text);
        run(false);
        EXPECT_TRUE(values() == chosen);
        EXPECT_EQ(g_video_texfilter_from_env, 0) << "no filter came from the environment";
    }
    preset();
    psx_switch_set(PSX_SW_TEXTURE_FILTER, "1");
    psx_switch_set(PSX_SW_PGXP_SEAM, "0");
    psx_switch_set(PSX_SW_TEXTURE_LOD, "0");
    psx_switch_set(PSX_SW_ANISO, "4");
    psx_switch_set(PSX_SW_PGXP_DEPTH_THRESHOLD, "2048.5");
    psx_switch_set(PSX_SW_SCANLINE_STRENGTH, "0.75");
    run(false);
    EXPECT_TRUE(values() == (Values{1, 0, 0, 4, 2048.5f, 0.75f}));
    for (PsxSwitchId id : ids) psx_switch_set(id, nullptr);
    g_video_texfilter = 0;
    g_video_texfilter_from_env = 0;
    g_runtime_settings.video_pgxp_seam = 0;
    g_runtime_settings.video_texture_lod = 0;
    g_runtime_settings.video_aniso = 1;
    g_runtime_settings.video_pgxp_depth_threshold = 4096.0f;
    g_video_scanline_strength = 0.5f;
}

// The depth threshold is a float: a decimal past its range would make it
// infinite, as "inf" would, so the chosen value stays; one within it is
// taken.
TEST_F(VideoStartup, ADepthThresholdPastAFloatsRangeKeepsTheChosenValue) {
    for (const char* text : {"1e39", "-1e39", "1e300"}) {
        SCOPED_TRACE(text);
        g_runtime_settings.video_pgxp_depth_threshold = 1000.0f;
        psx_switch_set(PSX_SW_PGXP_DEPTH_THRESHOLD, text);
        run(false);
        EXPECT_EQ(g_runtime_settings.video_pgxp_depth_threshold, 1000.0f);
    }
    psx_switch_set(PSX_SW_PGXP_DEPTH_THRESHOLD, "3e38");
    run(false);
    EXPECT_EQ(g_runtime_settings.video_pgxp_depth_threshold, 3e38f);
    psx_switch_set(PSX_SW_PGXP_DEPTH_THRESHOLD, nullptr);
    g_runtime_settings.video_pgxp_depth_threshold = 4096.0f;
}

// PSX_SUPERSAMPLE: whole digits (at most 100 while read), up to three
// fraction digits counted (more are skipped), one optional "x"; the factor
// is taken only from 1.0 to 4.0. What is not understood keeps the earlier
// factor and is named.
TEST_F(VideoStartup, TheSupersampleFactorIsADecimalFrom1To4) {
    const struct {
        const char* text;
        int milli;  // 0: not understood
    } cases[] = {
        {"1.0", 1000}, {"4x", 4000}, {"1.5", 1500}, {"2x", 2000}, {"2.5X", 2500}, {"1.23456", 1234},
        {"3.", 3000},  {"0.5", 0},   {"4.1", 0},    {"101", 0},  {"2.5y", 0},   {"2xx", 0},
        {".5", 0},     {"", 0},      {" 2", 0},     {"4.0001", 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int milli = -7;
        EXPECT_EQ(video_startup_parse_supersample(c.text, &milli), c.milli != 0);
        EXPECT_EQ(milli, c.milli != 0 ? c.milli : -7);
        psx_switch_set(PSX_SW_SUPERSAMPLE, c.text);
        const std::string out = run(false);
        // The session's own factor (1.0 here) stays when the text is not understood.
        EXPECT_EQ(g_runtime_settings.video_ss_milli, c.milli != 0 ? c.milli : 1000);
        EXPECT_EQ(out.find("tamarind: PSX_SUPERSAMPLE=" + std::string(c.text) + " not understood (1.0..4.0)\n") !=
                      std::string::npos,
                  c.milli == 0)
            << out;
    }
    psx_switch_set(PSX_SW_SUPERSAMPLE, nullptr);
    g_runtime_settings.video_ss_milli = 1000;
}

}  // namespace
