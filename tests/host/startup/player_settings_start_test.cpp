// The player's settings at start: the two switches that win over every
// settings file take a number; an empty one names none and changes nothing.
#include "host/startup/start_state.h"

#include "config/runtime_settings.h"
#include "host/startup/runtime_paths.h"
#include "host/frame/present_cadence.h"
#include "runtime/core/switches.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

}  // namespace
