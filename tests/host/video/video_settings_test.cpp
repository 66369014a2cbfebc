// Internal resolution and video settings: the scale for every kind of code,
// the player's choices, the look, and live changes written back to the
// player's settings.
#include <gtest/gtest.h>

#include <string>

#include "config/game_toml_fixture.h"
#include "config/host_enhancements.h"
#include "config/player_settings.h"
#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/frame/present_cadence.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_steps.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_render.h"
#include "support/temp_dir.h"

namespace {

class VideoSettings : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        video_settings_reset();
        present_cadence_reset();
        psx_host_enh_player_clear();
        psx_host_enh_reset();
        g_runtime_settings.video_ss_milli = 1000;
        g_runtime_settings.video_dynres = 0;
        g_runtime_settings.video_match_max_lines = 0;
        g_runtime_settings.video_ss_disable_at_lines = 0;
    }
};

// Before start-up has read anything: the scale is not in effect until the
// start decides it is (offline, or a netplay match presenting through OpenGL).
TEST_F(VideoSettings, TheValuesBeforeStartUp) {
    EXPECT_FALSE(g_video_scale_applies);
    EXPECT_EQ(g_video_scale, 1);
    EXPECT_EQ(g_video_requested_scale, 1);
    EXPECT_EQ(g_title_scale, 1);
    EXPECT_EQ(g_video_ref_lines, 240);
    EXPECT_EQ(g_video_renderer, 1);
    EXPECT_EQ(g_video_dynres_env, -1);
    EXPECT_EQ(g_video_post_aa_env, -1);
    EXPECT_EQ(g_mod_texfilter, -1);
    EXPECT_FLOAT_EQ(g_video_scanline_strength, 0.5f);
    EXPECT_EQ(g_video_aa, 1);
    EXPECT_EQ(g_rewind_depth, 50);
    EXPECT_EQ(g_rewind_interval, 15);
    int ir = -7, ss = 0;
    psx_video_resolution_applied(&ir, &ss, nullptr, nullptr);
    EXPECT_EQ(ir, 0);
    EXPECT_EQ(ss, 1000);
}

// Before a game.toml names one, the title's own internal resolution is the
// game's own: a player who asks for the title's default gets no raised scale.
TEST_F(VideoSettings, TheTitlesResolutionBeforeAnyGameTomlIsTheGamesOwn) {
    runtime_settings_reset();
    const PsxTitleResolution t = g_runtime_settings.title_resolution;
    EXPECT_EQ(t.internal_resolution, 0);
    EXPECT_EQ(t.dynamic_resolution, 0);
    EXPECT_EQ(t.dynamic_resolution_min, 720);
    EXPECT_EQ(t.supersample_milli, 1000);
    ASSERT_EQ(psx_host_enh_player_set("video.internal_resolution", "default"), 1);
    psx_host_enh_reset();  // the session takes the player record
    session_internal_resolution();
    EXPECT_EQ(g_video_internal_res, 0);
    runtime_settings_reset();
}

TEST_F(VideoSettings, ScaleForEveryKindOfCode) {
    struct Case {
        int code, display, max, ss, match, title, chosen, expected;
    };
    const Case cases[] = {
        {1080, 0, 32, 1000, 0, 1, 0, 5},   // "1080p"
        {720, 0, 32, 1000, 0, 1, 0, 3},    // "720p"
        {2160, 0, 32, 1000, 0, 1, 0, 9},   // "4k"
        {-103, 0, 32, 1000, 0, 1, 0, 3},   // "3x"
        {-1, 1440, 32, 1000, 0, 1, 0, 6},  // "display" on a 1440-line display
        {1080, 0, 32, 1500, 0, 1, 0, 7},   // supersampled 1.5x: 1620 lines
        {-116, 0, 4, 1000, 0, 1, 0, 4},    // "16x" in software
        {-116, 0, 32, 1000, 0, 1, 0, 16},  // "16x" with OpenGL
        {-132, 0, 32, 2000, 0, 1, 1, 32},  // "32x" chosen 2x supersampling, capped
        {1, 0, 32, 2500, 0, 1, 1, 3},      // native, chosen 2.5x
        {1, 0, 32, 2500, 0, 1, 0, 1},      // native, not chosen
        {-1, 1080, 32, 1000, 1080, 1, 0, 5},  // "display" capped at 1080 lines
        {-1, 0, 32, 1000, 0, 1, 0, 1},     // no display mode known
        {-2, 1440, 32, 1000, 0, 1, 0, 6},  // automatic counts as "display"
        {0, 0, 32, 2000, 0, 3, 1, 6},      // not set, title scale 3 chosen 2x
        {0, 0, 32, 2000, 0, 3, 0, 1},
        {-150, 0, 32, 1000, 0, 1, 0, 1},   // no such multiplier
        {200, 0, 32, 1000, 0, 1, 0, 1},    // below the reference height
        {-1, 0, 32, 1500, 0, 1, 0, 1},     // supersampled, no display mode known
        {-1, 1440, 32, 1000, 1, 1, 0, 1},  // a match limit of one line
        {-1, 1440, 32, 1000, 200, 1, 0, 1},  // a match limit below the reference height
        {-1, 1440, 32, 1000, 500, 1, 0, 3},  // capped at ceil(500 / 240)
        {-1, 1440, 32, 1500, 0, 1, 0, 9},    // 2160 lines on a 1440-line display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " ss " << c.ss);
        EXPECT_EQ(psx_host_enh_render_scale(c.code, 240, c.display, c.max, c.ss, c.match, c.title, c.chosen),
                  c.expected);
    }
}

// The display height the internal resolution measures: capped at the lines
// the display may match, and a display whose mode is unknown (0) counts as
// one line, at start-up and when the window's display is measured again.
TEST_F(VideoSettings, TheMeasuredDisplayIsCappedAndAtLeastOneLine) {
    struct Case {
        int match, display, lines;
    } cases[] = {{0, 0, 1}, {0, -5, 1}, {0, 2160, 2160}, {1080, 2160, 1080}, {1080, 720, 720}, {1080, 0, 1}};
    for (const Case& c : cases) {
        g_runtime_settings.video_match_max_lines = c.match;
        EXPECT_EQ(capped_display_lines(c.display), c.lines) << c.match << " " << c.display;
    }
    g_runtime_settings.video_match_max_lines = 0;
}

TEST_F(VideoSettings, EnvironmentThenModThenSetting) {
    g_video_internal_res = 1080;
    EXPECT_EQ(effective_internal_resolution(), 1080);
    g_video_internal_res = -2;
    EXPECT_EQ(effective_internal_resolution(), -1);
    g_video_internal_res_env = 720;
    EXPECT_EQ(effective_internal_resolution(), 720);

    // Software keeps at most 4x; nothing set and nothing chosen keeps the scale.
    g_video_internal_res_env = 0;
    g_video_internal_res = -108;
    g_video_renderer = 0;
    apply_internal_resolution(1080);
    EXPECT_EQ(g_video_scale, 4);
    g_video_internal_res = 0;
    g_video_scale = 2;
    apply_internal_resolution(1080);
    EXPECT_EQ(g_video_scale, 2);
}

TEST_F(VideoSettings, PlayersResolutionChoice) {
    testing::internal::CaptureStdout();
    session_internal_resolution();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_internal_res, -104) << "the player's record starts at 4x";
    EXPECT_EQ(g_runtime_settings.video_dynres_min, g_runtime_settings.title_resolution.dynamic_resolution_min);

    ASSERT_EQ(psx_host_enh_player_set("video.internal_resolution", "1080p"), 1);
    ASSERT_EQ(psx_host_enh_player_set("video.supersample", "2.0"), 1);
    psx_host_enh_reset();
    testing::internal::CaptureStdout();
    session_internal_resolution();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: player settings: Internal resolution 1080p\n");
    EXPECT_EQ(g_video_internal_res, 1080);
    EXPECT_EQ(g_runtime_settings.video_dynres, 0);
    EXPECT_TRUE(g_video_mod_supersample_chosen);
    EXPECT_EQ(g_runtime_settings.video_ss_milli, 2000);

    ASSERT_EQ(psx_host_enh_player_set("video.internal_resolution", "auto"), 1);
    psx_host_enh_reset();
    testing::internal::CaptureStdout();
    session_internal_resolution();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_internal_res, -2);
    EXPECT_EQ(g_runtime_settings.video_dynres, 1);
}

TEST_F(VideoSettings, FieldOfViewScaleParse) {
    double v = 0;
    EXPECT_EQ(psx_projection_scale_parse(" 8 ", &v), 1);
    EXPECT_EQ(v, 8.0);
    EXPECT_EQ(psx_projection_scale_parse("\t1.5\n", &v), 1);
    EXPECT_EQ(v, 1.5);
    for (const char* bad : {"8.0001", "0", "-1", "1.5x", "", "nan", "1e999", "0x2", " 0X1p1"}) {
        EXPECT_EQ(psx_projection_scale_parse(bad, &v), 0) << bad;
    }
    EXPECT_EQ(psx_projection_scale_parse("2", nullptr), 0);
}

TEST_F(VideoSettings, ScanlinesAndTextureFilter) {
    // The OpenGL presentation keeps them before any context exists.
    EXPECT_EQ(psx_video_set_scanlines(0, 0.25f), 0);
    EXPECT_EQ(psx_video_set_scanlines(1, 0.25f), 1);
    float strength = 0;
    EXPECT_EQ(psx_video_get_scanlines(&strength), 1);
    EXPECT_FLOAT_EQ(strength, 0.25f);
    psx_video_set_scanlines(1, 1.5f);
    psx_video_get_scanlines(&strength);
    EXPECT_FLOAT_EQ(strength, 0.25f) << "out of range keeps the stored strength";

    gr_set_backend(0);
    psx_mod_set_texture_filter(1);
    EXPECT_EQ(g_mod_texfilter, 1);
    EXPECT_EQ(gr_texture_filter(), 1);
    psx_mod_set_texture_filter(3);
    EXPECT_EQ(g_mod_texfilter, 1) << "above 2 is ignored";
    gr_set_texture_filter(0);
}

// The session's post chain starts from the title's values: a choice the
// player made at start and then took back in the launcher does not stay.
TEST_F(VideoSettings, TheSessionPostChainStartsFromTheTitlesValues) {
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig config = project.load(Tamarind::test::minimal_game(
        "", "", "[video]\nantialiasing_mode = \"fxaa\"\nbloom = 0.4\npost_shader = \"shaders/warm.glsl\"\n"));
    GameConfigHandoff handoff;
    testing::internal::CaptureStdout();
    game_config_handoff(config, handoff);
    testing::internal::GetCapturedStdout();
    const std::string title_shader = g_runtime_settings.video_post_shader;
    EXPECT_NE(title_shader.find("warm.glsl"), std::string::npos);

    bool keep_intro = false;
    int buffer_ms = 180;
    TamarindV4::UserSettings chosen;
    chosen.extra_settings = {{"video.antialiasing_mode", "fxaa_hq"}, {"video.bloom", "1.5"},
                             {"video.post_shader", "mine.glsl"}};
    apply_extra_player_settings(chosen, keep_intro, buffer_ms);  // settings.toml at start
    apply_extra_player_settings(TamarindV4::UserSettings{}, keep_intro, buffer_ms);  // the launcher's play
    psx_host_enh_reset();  // the session starts
    session_host_look();
    EXPECT_EQ(g_runtime_settings.video_post_aa, 1);
    EXPECT_FLOAT_EQ(g_runtime_settings.video_bloom, 0.4f);
    EXPECT_EQ(g_runtime_settings.video_post_shader, title_shader);

    apply_extra_player_settings(chosen, keep_intro, buffer_ms);
    psx_host_enh_reset();
    session_host_look();
    EXPECT_EQ(g_runtime_settings.video_post_aa, 2);
    EXPECT_FLOAT_EQ(g_runtime_settings.video_bloom, 1.5f);
    EXPECT_EQ(g_runtime_settings.video_post_shader, "mine.glsl");
    runtime_settings_reset();
}

// PSX_DITHERING takes a whole number; a value that holds none (a typo, a
// word) leaves the configured dithering as it was.
TEST_F(VideoSettings, TheDitheringSwitchTakesAWholeNumberOnly) {
    const struct {
        const char* value;
        int dithering;
    } cases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"yes", 1}, {"", 1}, {"0x", 1}};
    for (const auto& c : cases) {
        g_runtime_settings.title_look.dithering = 1;
        psx_switch_set(PSX_SW_DITHERING, c.value);
        psx_host_enh_reset();
        session_host_look();
        EXPECT_EQ(g_runtime_settings.video_dithering, c.dithering) << (c.value ? c.value : "(unset)");
    }
    psx_switch_set(PSX_SW_DITHERING, nullptr);
    runtime_settings_reset();
}

// In a hidden-window run the window is windowed whatever the player chose:
// a live change saves what it changed, never that mode over the saved one.
TEST_F(VideoSettings, AHiddenWindowRunsLiveChangeKeepsTheSavedFullscreenMode) {
    Tamarind::test::TempDir dir;
    g_overlay_settings_path = (dir / "settings.toml").string();
    TamarindV4::UserSettings stored;
    stored.has_fullscreen = true;
    stored.fullscreen = 2;
    ASSERT_TRUE(TamarindV4::save_user_settings(g_overlay_settings_path, stored));
    g_hidden_window = 1;
    g_fullscreen = 0;
    PsxHostVideoSettings cur{};
    psx_video_current(&cur);
    PsxHostVideoSettings want = cur;
    want.vsync = 0;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    g_hidden_window = 0;
    const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(g_overlay_settings_path);
    EXPECT_TRUE(saved.has_vsync);
    EXPECT_EQ(saved.vsync, 0) << "the change is saved";
    EXPECT_EQ(saved.fullscreen, 2) << "the saved mode stays";
    g_overlay_settings_path.clear();
    testing::internal::CaptureStdout();
    psx_video_apply_live(&cur);  // the video state back as it was
    testing::internal::GetCapturedStdout();
}

// A settings file that stopped reading as TOML during the run (a hand edit
// half done) is the player's: the live change holds but is not saved over it.
TEST_F(VideoSettings, ALiveChangeLeavesASettingsFileThatNoLongerReads) {
    Tamarind::test::TempDir dir;
    g_overlay_settings_path = (dir / "settings.toml").string();
    const std::string broken = "[audio]\nvolume = 35\n[video\nvsync = 1\n";
    Tamarind::test::write_file(g_overlay_settings_path, broken);
    ASSERT_TRUE(TamarindV4::load_user_settings(g_overlay_settings_path).load_failed);
    PsxHostVideoSettings cur{};
    psx_video_current(&cur);
    PsxHostVideoSettings want = cur;
    want.vsync = 0;
    want.internal_resolution = 1080;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_vsync, 0) << "the change itself holds";
    EXPECT_EQ(g_video_internal_res, 1080);
    EXPECT_EQ(Tamarind::test::read_file(g_overlay_settings_path), broken) << "the file stays as the player left it";
    g_overlay_settings_path.clear();
    testing::internal::CaptureStdout();
    psx_video_apply_live(&cur);  // the video state back as it was
    testing::internal::GetCapturedStdout();
}

TEST_F(VideoSettings, LiveChangeWithoutOpenGLNeedsARelaunchAndIsSaved) {
    Tamarind::test::TempDir dir;
    g_overlay_settings_path = (dir / "settings.toml").string();
    g_video_internal_res = -104;
    g_video_scale = 4;
    PsxHostVideoSettings cur{};
    psx_video_current(&cur);
    EXPECT_EQ(cur.internal_resolution, -104);
    EXPECT_EQ(cur.scale, 4);
    EXPECT_EQ(g_video_boot_valid, 1);

    PsxHostVideoSettings want = cur;
    want.internal_resolution = 1080;
    want.vsync = 0;
    testing::internal::CaptureStdout();
    const int bits = psx_video_apply_live(&want);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tamarind: internal resolution change needs a relaunch (live change unavailable)\n"),
              std::string::npos);
    EXPECT_EQ(bits & 2, 2) << "the resolution needs a relaunch";
    EXPECT_EQ(g_video_scale, 4) << "the old scale stays";
    EXPECT_EQ(g_video_internal_res, 1080) << "kept for the next launch";
    EXPECT_EQ(g_video_vsync, 0);
    int ir = 0, ss = 0, capable = -1, relaunch = -1;
    psx_video_resolution_applied(&ir, &ss, &capable, &relaunch);
    EXPECT_EQ(ir, -104);
    EXPECT_EQ(capable, 0);
    EXPECT_EQ(relaunch, 1);
    const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(g_overlay_settings_path);
    EXPECT_EQ(saved.extra_settings.at("video.internal_resolution"), "1080p");
    EXPECT_EQ(saved.extra_settings.at("video.dynamic_resolution"), "false");
    EXPECT_TRUE(saved.has_vsync);
    EXPECT_EQ(saved.vsync, 0);

    // A line count without a preset writes neither key; code 0 keeps the
    // dynamic flag.
    std::filesystem::remove(g_overlay_settings_path);
    g_runtime_settings.video_dynres = 1;
    psx_video_current(&cur);
    want = cur;
    want.internal_resolution = 900;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_runtime_settings.video_dynres, 0);
    const TamarindV4::UserSettings second = TamarindV4::load_user_settings(g_overlay_settings_path);
    EXPECT_EQ(second.extra_settings.count("video.internal_resolution"), 0u);
    EXPECT_EQ(second.extra_settings.count("video.dynamic_resolution"), 0u);
    g_runtime_settings.video_dynres = 1;
    psx_video_current(&cur);
    want = cur;
    want.internal_resolution = 0;
    want.supersample_milli = 2000;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_runtime_settings.video_dynres, 1);
    EXPECT_EQ(g_runtime_settings.video_ss_milli, 2000);
    EXPECT_EQ(psx_video_apply_live(nullptr), 0);
}

}  // namespace
