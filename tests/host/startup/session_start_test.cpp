// The session start hook: whatever earlier steps or an earlier session left,
// the session begins with mod-owned state back to its defaults, the mods'
// controller modes handed to the start, and immediate patches opened for the
// session's kind.
#include "config/game_toml_fixture.h"
#include "config/user_settings.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/startup/start_steps.h"
#include "host/startup/widescreen_start.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime_state.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/widescreen/gpu_ws_clamps.h"
#include "host/video/netplay_view.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/sio/memcard.h"
#include "runtime/spu/audio_trace.h"
#include "state/netplay_title_profile.h"
#include "state/savestate_slots.h"
#include "support/netplay_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class SessionStart : public testing::Test {
protected:
    // Whatever an earlier test of the process left in the mod catalog, these
    // sessions start without one.
    void SetUp() override { TamarindV4::state().manager = TamarindV4::ModPackageManager{std::filesystem::path()}; }
    void TearDown() override {
        psx_mod_immediate_reset();
        psx_audio_sync_reset();
        host_mod_settings_reset();
        for (int32_t& m : g_mod_controller_mode_override) m = -1;
        g_turbo_audio_sink_config_enabled = g_turbo_audio_sink_enabled = 0;
        TamarindV4::RuntimeMods& s = TamarindV4::state();
        s.plan = TamarindV4::ModResolution{};
        s.initialized = s.committed = s.local_view_plan = false;
        TamarindV4::disarm_function_overrides();
        TamarindV4::function_override_plugins().clear();
        TamarindV4::clear_function_entry_hooks();
        TamarindV4::mod_clear_plugins_for_tests();
        savestate_set_content_scope("");
    }
    // A committed plan of the one plugin "t.pads".
    static void commit_plan() {
        TamarindV4::RuntimeMods& s = TamarindV4::state();
        s.plan = TamarindV4::ModResolution{};
        s.plan.ok = true;
        TamarindV4::ModResolution::Plugin p;
        p.id = "t.pads";
        s.plan.plugins.push_back(p);
        s.initialized = s.committed = true;
    }
};

int override_fn(CPUState*) { return 1; }

TEST_F(SessionStart, ModStateIsClearedAndTheModsControllerModesReachTheStart) {
    g_frame_interpolation = 1;
    g_mod_texfilter = 2;
    g_mod_disc_speed_divisor = 4;
    g_turbo_loads_enabled = 1;
    g_turbo_load_wall_multiplier = 4;
    g_turbo_load_release_frames = 0;
    g_turbo_audio_sink_config_enabled = 1;
    g_turbo_audio_sink_enabled = 0;
    psx_audio_sync_set_enabled(1);
    ASSERT_EQ(psx_mod_set_internal_resolution(960), 1) << "an earlier session's mod asked for 960 lines";
    int target = 0;
    int modes[5] = {1, 1, 2, 1, 1};
    ASSERT_TRUE(session_start_hook(false, 120, &target, modes));
    EXPECT_EQ(psx_mod_internal_resolution_request(), 0) << "the request is the new session's mods' to make";
    EXPECT_EQ(g_frame_interpolation, 0);
    EXPECT_EQ(g_mod_texfilter, -1);
    EXPECT_EQ(g_mod_disc_speed_divisor, -1) << "no mod chose a disc speed";
    EXPECT_EQ(g_turbo_loads_enabled, 0) << "load turbo is the mods' to switch on";
    EXPECT_EQ(g_turbo_load_wall_multiplier, 0);
    EXPECT_EQ(g_turbo_load_release_frames, 6);
    EXPECT_EQ(g_turbo_audio_sink_enabled, 1) << "game.toml's turbo audio sink";
    EXPECT_EQ(psx_audio_sync_enabled(), 0);
    EXPECT_EQ(target, 120) << "with audio sync off the target is the player's buffer length";
    const int unchanged[5] = {1, 1, 2, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(modes[i], unchanged[i]) << i;
}

// Keyboard bindings an earlier session gave a player end with it: the new
// session reads the player's own keys again.
TEST_F(SessionStart, AnEarlierSessionsKeyboardBindingsEnd) {
    psx_keybinds_reset();
    int codes[kKeybindButtons] = {};
    codes[4] = SDL_SCANCODE_K;
    ASSERT_EQ(psx_keybinds_set_session_player(1, codes), 1);
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    keys[SDL_SCANCODE_K] = 1;
    ASSERT_NE(psx_keybinds_pad_word(keys, 1) & 0xFFFF, 0xFFFF) << "the session's binding holds before the start";
    int target = 0;
    ASSERT_TRUE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(psx_keybinds_pad_word(keys, 1) & 0xFFFF, 0xFFFF) << "K is no button of the player's own bindings";
    psx_keybinds_reset();
}

int some_scene() { return 1; }

// What an earlier session's plugins set of the widescreen layer is gone.
TEST_F(SessionStart, TheWidescreenChoicesOfModsBeginAnew) {
    g_ws_adaptive_view = 1;
    g_ws_adaptive_max_num = 21;
    g_ws_adaptive_max_den = 9;
    psx_mod_set_world_scene_predicate(some_scene);
    gpu_ws_set_native_scene_predicate(some_scene);
    psx_mod_set_retained_scene_predicate(some_scene);
    psx_mod_set_native_wide_projection_correction(1);
    psx_mod_set_adaptive_backdrop_preload(1);
    psx_mod_set_draw_distance_clamp(1);
    g_bezel_path = "frame.png";
    int target = 0;
    ASSERT_TRUE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(g_ws_adaptive_view, 0);
    EXPECT_EQ(g_ws_adaptive_max_num, 16);
    EXPECT_EQ(g_ws_adaptive_max_den, 9);
    EXPECT_EQ(gpu_ws_world_scene_predicate(), nullptr);
    EXPECT_EQ(gpu_ws_native_scene_predicate(), nullptr);
    EXPECT_EQ(gpu_ws_retained_scene_predicate(), nullptr);
    EXPECT_EQ(gpu_ws_native_wide_projection_correction(nullptr), 0);
    EXPECT_EQ(g_ws_bd_margin, 0) << "no adaptive backdrop preload";
    EXPECT_EQ(psx_mod_draw_distance_clamp_enabled(), 0);
    EXPECT_EQ(g_bezel_path, "");
}

// A session's proportional HUD is the title's again, whatever a mod of an
// earlier session set.
TEST_F(SessionStart, TheProportionalHudIsTheTitlesAgain) {
    for (const char* size : {"original", "proportional"}) {
        SCOPED_TRACE(size);
        Tamarind::test::GameTomlProject project;
        widescreen_config_apply(project.load(Tamarind::test::minimal_game(
            "", "", std::string("[widescreen]\nauto_ui_size = \"") + size + "\"\n")));
        const int title = std::string(size) == "proportional" ? 1 : 0;
        gpu_ws_set_auto_ui_proportional(1 - title);  // a plugin's choice
        int target = 0;
        ASSERT_TRUE(session_start_hook(false, 120, &target, nullptr));
        EXPECT_EQ(gpu_ws_auto_ui_proportional(), title);
    }
    gpu_ws_set_auto_ui_proportional(0);
    g_ws_auto_ui_proportional_cfg = 0;
}

// A match shows the player's own view mods to that player alone.
TEST_F(SessionStart, AMatchWithOwnViewModsKeepsTheViewLocal) {
    commit_plan();
    TamarindV4::state().local_view_plan = true;
    int target = 0;
    ASSERT_TRUE(session_start_hook(true, 120, &target, nullptr));
    EXPECT_EQ(gpu_ws_local_view_only(), 1);
    ASSERT_TRUE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(gpu_ws_local_view_only(), 0) << "offline the view is shared";
    TamarindV4::state().local_view_plan = false;
    ASSERT_TRUE(session_start_hook(true, 120, &target, nullptr));
    EXPECT_EQ(gpu_ws_local_view_only(), 0) << "a match without own-view mods";
}

TEST_F(SessionStart, AMatchAdmitsOnlyTheStockImmediateChoices) {
    psx_mod_immediate_begin_session(1);
    psx_mod_immediate_begin_activation();
    psx_mod_set_immediate_selector(3, 2);  // an earlier match's refused choice
    psx_mod_immediate_end_activation();
    ASSERT_EQ(psx_mod_immediate_session_valid(), 0);
    int target = 0;
    ASSERT_TRUE(session_start_hook(true, 180, &target, nullptr)) << "a new session starts clean";
    psx_mod_immediate_begin_activation();
    EXPECT_EQ(psx_mod_set_immediate_selector(3, 2), 0);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(psx_mod_immediate_session_valid(), 0) << "the match refused a changed choice";
    ASSERT_TRUE(session_start_hook(false, 180, &target, nullptr));
    psx_mod_immediate_begin_activation();
    psx_mod_set_immediate_selector(3, 2);
    psx_mod_immediate_end_activation();
    EXPECT_EQ(psx_mod_immediate_session_valid(), 1) << "offline, any choice";
}

// A match refused for its immediate choices ends before the save-state
// scope is taken: no scope of that content is ever in force.
TEST_F(SessionStart, AMatchRefusedForItsImmediateChoicesTakesNoSavestateScope) {
    TamarindV4::mod_register_activation_plugin("t.pads", [] { psx_mod_set_immediate_selector(3, 2); });
    commit_plan();
    savestate_set_content_scope("invalid");
    ASSERT_EQ(savestate_content_scope_valid(), 0);
    int target = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_start_hook(true, 120, &target, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: immediate-selector enhancements are offline-only\n");
    EXPECT_EQ(savestate_content_scope_valid(), 0);
    EXPECT_GT(target, 0) << "the audio target is set before the check";
}

TEST_F(SessionStart, ThePlansPluginsActivateBeforeTheirControllerModesReachTheStart) {
    TamarindV4::mod_register_activation_plugin("t.pads", [] { g_mod_controller_mode_override[2] = 1; });
    commit_plan();
    int target = 0;
    int modes[5] = {1, 1, 2, 1, 1};
    ASSERT_TRUE(session_start_hook(false, 120, &target, modes));
    EXPECT_EQ(modes[2], 1);
    EXPECT_EQ(savestate_content_scope_valid(), 1);
}

TEST_F(SessionStart, ARefusedActivationOrSavestateScopeStopsTheStart) {
    // A local-view plan cannot arm an override of its plugin.
    ASSERT_EQ(psx_mod_register_function_override("t.pads:one", 0x80040000u, override_fn, nullptr, 0, -1), 1);
    commit_plan();
    TamarindV4::state().local_view_plan = true;
    int target = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: Cannot arm function override t.pads:one (registration error 2)\n");

    // Mods set up but nothing committed: no savestate scope can be trusted.
    TamarindV4::function_override_plugins().clear();
    commit_plan();
    TamarindV4::state().committed = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: cannot establish save-state scope: Save-state content plan has not been committed\n");
    EXPECT_EQ(savestate_content_scope_valid(), 0);
}

// A mod that extends the memory-card images keeps a match from starting;
// offline it may.
TEST_F(SessionStart, ExtendedMemoryCardsStopAMatch) {
    TamarindV4::mod_register_activation_plugin("t.pads", [] {
        memcard_set_extension_codec([](int, uint8_t*, const uint8_t*, uint32_t) -> int32_t { return 0; },
                                    [](int, const uint8_t*, uint8_t*, uint32_t) -> int32_t { return 0; });
    });
    commit_plan();
    int target = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(session_start_hook(true, 120, &target, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: selected mod uses extended memory cards, which are unsupported in netplay\n");
    EXPECT_TRUE(session_start_hook(false, 120, &target, nullptr));
    memcard_set_extension_codec(nullptr, nullptr);
}

// A match of a title whose netplay profile agrees on aspects shows the one
// chosen for the match; offline the player's aspect stays.
TEST_F(SessionStart, AMatchShowsTheAspectItsTitleProfileAgreedOn) {
    PSXModNetplayProfile& p = Tamarind::test::test_netplay_profile("t.aspects");
    p.aspects = 0x7;
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    const struct {
        uint32_t aspect;
        int num, den;
    } cases[] = {{0, 4, 3}, {1, 16, 9}, {2, 21, 9}};
    int target = 0;
    for (const auto& c : cases) {
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
        if (c.aspect == 0) {
            g_video_aspect_num = 16;
            g_video_aspect_den = 9;
        }
        ASSERT_EQ(psx_mod_netplay_set_aspect(c.aspect), 1);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(session_start_hook(true, 180, &target, nullptr));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_video_aspect_num, c.num) << c.aspect;
        EXPECT_EQ(g_video_aspect_den, c.den) << c.aspect;
    }
    g_video_aspect_num = 21;
    g_video_aspect_den = 9;
    ASSERT_TRUE(session_start_hook(false, 180, &target, nullptr));
    EXPECT_EQ(g_video_aspect_num, 21) << "offline";
    psx_mod_netplay_reset_for_test();
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
}

// A split-screen match starts with its local viewport and the aspect
// game.toml gives it; offline play starts without a local viewport.
TEST_F(SessionStart, ASplitScreenMatchStartsWithItsLocalViewportAspect) {
    const struct {
        bool match;
        int viewport_on, num, den;
    } cases[] = {{true, 1, 21, 9}, {false, 0, 4, 3}};
    g_netplay_local_viewport = 1;
    g_netplay_local_viewport_aspect = 2;  // 21:9
    int target = 0;
    for (const auto& c : cases) {
        gpu_ws_set_netplay_local_viewport(c.match ? 0 : 1, 0);
        g_video_aspect_num = 4;
        g_video_aspect_den = 3;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(session_start_hook(c.match, 180, &target, nullptr));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(gpu_ws_local_viewport_cfg(), c.viewport_on) << c.match;
        EXPECT_EQ(g_video_aspect_num, c.num) << c.match;
        EXPECT_EQ(g_video_aspect_den, c.den) << c.match;
    }
    g_netplay_local_viewport = 0;
    g_netplay_local_viewport_aspect = 0;
    gpu_ws_set_netplay_local_viewport(0, 0);
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
}

// The player's own values are kept aside before the session's mods run: a
// plugin that forces vsync off is not shown, nor saved, as the player's
// choice, and a choice the player makes in the game reaches both.
TEST_F(SessionStart, TheVideoSettingsKeepThePlayersOwnValuesWhileAModOverridesThem) {
    g_video_vsync = 1;
    g_frame_interpolation = 1;
    g_frame_interpolation_fps = 120;
    g_auto_skip_fmv = 1;
    g_guest_frame_period_ms = 1000.0 / 59.94;
    g_frame_period_ms = 1000.0 / 60.0;
    TamarindV4::mod_register_activation_plugin("t.pads", [] {
        testing::internal::CaptureStdout();
        psx_mod_set_native_vblank_rate(120);
        testing::internal::GetCapturedStdout();
    });
    commit_plan();
    int target = 0;
    ASSERT_TRUE(session_start_hook(false, 120, &target, nullptr));
    EXPECT_EQ(g_mod_owned_baseline.valid, 1);
    EXPECT_EQ(g_mod_owned_baseline.vsync, 1);
    EXPECT_EQ(g_mod_owned_baseline.interpolation_fps, 120);
    EXPECT_EQ(g_mod_owned_baseline.auto_skip_fmv, 1);
    EXPECT_DOUBLE_EQ(g_mod_owned_baseline.guest_frame_period_ms, 1000.0 / 59.94);
    EXPECT_DOUBLE_EQ(g_mod_owned_baseline.frame_period_ms, 1000.0 / 60.0) << "taken before the plugin's pacing";
    EXPECT_EQ(g_frame_interpolation, 0);
    ASSERT_EQ(g_video_vsync, 0) << "the plugin's pacing forced vsync off";

    PsxHostVideoSettings cur{};
    psx_video_current(&cur);
    EXPECT_EQ(cur.vsync, 1) << "the menu shows the player's vsync";
    Tamarind::test::TempDir dir;
    g_overlay_settings_path = (dir / "settings.toml").string();
    PsxHostVideoSettings want = cur;
    want.internal_resolution = 1080;  // another change makes the menu save
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_vsync, 0) << "the mod's pacing stays in force";
    const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(g_overlay_settings_path);
    ASSERT_TRUE(saved.has_vsync);
    EXPECT_EQ(saved.vsync, 1) << "the saved vsync is the player's";

    want.vsync = 2;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&want);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_vsync, 2);
    EXPECT_EQ(g_mod_owned_baseline.vsync, 2);
    psx_video_current(&cur);
    EXPECT_EQ(cur.vsync, 2);
    video_settings_reset();
    present_cadence_reset();
}

}  // namespace
