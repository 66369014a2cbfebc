// The player's settings at start: the two switches that win over every
// settings file take a number; an empty one names none and changes nothing.
#include "host/startup/start_state.h"

#include "config/runtime_settings.h"
#include "host/startup/runtime_paths.h"
#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "runtime/core/switches.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(PlayerSettingsAtStart, VsyncAndLowLatencySwitchesTakeANumberAndAnEmptyOneNone) {
    Tamarind::test::TempDir dir;
    const std::string exe = (dir / "ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    const int saved_vsync = g_video_vsync;
    const int saved_latency = g_runtime_settings.low_latency_input;
    const struct {
        const char* value;
        int vsync, latency;
    } cases[] = {{"", 1, 1}, {"0", 0, 0}, {"2", 2, 1}, {"-1", -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        g_video_vsync = 1;
        g_runtime_settings.low_latency_input = 1;
        psx_switch_set(PSX_SW_VSYNC, c.value);
        psx_switch_set(PSX_SW_LOW_LATENCY_INPUT, c.value);
        StartState st;
        testing::internal::CaptureStdout();
        player_settings_at_start(st, exe.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_video_vsync, c.vsync);
        EXPECT_EQ(g_runtime_settings.low_latency_input, c.latency);
    }
    psx_switch_set(PSX_SW_VSYNC, nullptr);
    psx_switch_set(PSX_SW_LOW_LATENCY_INPUT, nullptr);
    g_video_vsync = saved_vsync;
    g_runtime_settings.low_latency_input = saved_latency;
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// A hotkey pad value is kept when it is 0, 1 to 26, 100 to 111 or above
// 1000; any other one gives the hotkey's default: the title's button for the
// direct shortcut game.toml names, else the standard chord while the title's
// select shortcuts are on; the fast-forward toggle's default is always none.
TEST(PlayerSettingsAtStart, HotkeyPadValuesOutsideTheKnownRangesTakeTheDefault) {
    for (int kept : {0, 1, 26, 100, 111, 1001, 2098151}) EXPECT_EQ(hotkey_pad_code(kept, 7), kept) << kept;
    for (int other : {-1, 27, 99, 112, 999, 1000}) EXPECT_EQ(hotkey_pad_code(other, 7), 7) << other;

    const int saved_shortcut = g_title_direct_shortcut;
    const int saved_button = g_title_direct_button;
    const int saved_select = g_runtime_settings.title_select_shortcuts;
    g_title_direct_shortcut = -1;
    g_runtime_settings.title_select_shortcuts = 1;
    EXPECT_EQ(hotkey_pad_default(0), 1272);
    EXPECT_EQ(hotkey_pad_default(1), 2040);
    EXPECT_EQ(hotkey_pad_default(2), 1528);
    EXPECT_EQ(hotkey_pad_default(3), 0);
    g_runtime_settings.title_select_shortcuts = 0;
    for (int which = 0; which < 4; ++which) EXPECT_EQ(hotkey_pad_default(which), 0) << which;
    g_title_direct_button = 4;
    g_title_direct_shortcut = 2;
    EXPECT_EQ(hotkey_pad_default(2), 1000 + 16);
    EXPECT_EQ(hotkey_pad_default(0), 0);
    g_title_direct_shortcut = 3;
    EXPECT_EQ(hotkey_pad_default(3), 0) << "the toggle never takes the title's button";
    g_title_direct_shortcut = saved_shortcut;
    g_title_direct_button = saved_button;
    g_runtime_settings.title_select_shortcuts = saved_select;
}

// settings.toml's fov_scale is taken when finite, above 0 and at most 8;
// anything else is named on standard error and the scale stays.
TEST(PlayerSettingsAtStart, AFovScaleOutsideItsRangeIsNamedAndLeftAlone) {
    Tamarind::test::TempDir dir;
    const std::string exe = (dir / "ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    const char* switch_text = psx_switch(PSX_SW_GTE_FOV_SCALE);
    const std::string saved_switch = switch_text ? switch_text : "";
    const bool switch_set = switch_text != nullptr;
    psx_switch_set(PSX_SW_GTE_FOV_SCALE, nullptr);
    const double saved = g_runtime_settings.fov_scale;
    const struct {
        const char* value;
        double scale;
        const char* line;  // nullptr: taken
    } cases[] = {{"8", 8.0, nullptr},
                 {"0.5", 0.5, nullptr},
                 {"0", 1.25, "tamarind: settings.toml [video] fov_scale 0 ignored (must be > 0 and <= 8)\n"},
                 {"8.5", 1.25, "tamarind: settings.toml [video] fov_scale 8.5 ignored (must be > 0 and <= 8)\n"},
                 {"nan", 1.25, "tamarind: settings.toml [video] fov_scale nan ignored (must be > 0 and <= 8)\n"},
                 {"-inf", 1.25, "tamarind: settings.toml [video] fov_scale -inf ignored (must be > 0 and <= 8)\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Tamarind::test::write_file(dir / "settings.toml", std::string("[video]\nfov_scale = ") + c.value + "\n");
        g_runtime_settings.fov_scale = 1.25;
        StartState st;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        player_settings_at_start(st, exe.c_str());
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_runtime_settings.fov_scale, c.scale);
        if (c.line) EXPECT_NE(err.find(c.line), std::string::npos) << err;
        else EXPECT_EQ(err.find("fov_scale"), std::string::npos) << err;
    }
    g_runtime_settings.fov_scale = saved;
    psx_switch_set(PSX_SW_GTE_FOV_SCALE, switch_set ? saved_switch.c_str() : nullptr);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// Game mode: the first signal that applies decides, and names itself.
TEST(GameModeAtStart, TheFirstSignalThatAppliesDecides) {
    const struct {
        GameModeSignals signals;
        bool on;
        const char* reason;
    } cases[] = {
        {{"1", "gamescope", "wayland-1", "1", 0}, false, "--no-game-mode"},
        {{"0", nullptr, nullptr, nullptr, 1}, true, "--game-mode"},
        {{"0", "gamescope", "wayland-1", "1", -1}, false, "PSX_GAME_MODE"},
        {{"00", nullptr, nullptr, nullptr, -1}, true, "PSX_GAME_MODE"},
        {{"no", nullptr, nullptr, nullptr, -1}, true, "PSX_GAME_MODE"},
        {{"", "KDE:gamescope", nullptr, nullptr, -1}, true, "gamescope session"},
        {{nullptr, "Gamescope", "wayland-1", nullptr, -1}, true, "gamescope session"},
        {{nullptr, "GNOME", nullptr, "1", -1}, true, "Steam gamepad session"},
        {{nullptr, "GNOME", "", "11", -1}, false, "desktop"},
        {{nullptr, nullptr, nullptr, nullptr, -1}, false, "desktop"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(psx_game_mode_detect(&c.signals, reason), c.on) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
    std::string reason;
    EXPECT_FALSE(psx_game_mode_detect(nullptr, reason));
    EXPECT_EQ(reason, "no environment");
}

}  // namespace
