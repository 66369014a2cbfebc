// The session start hook: whatever earlier steps or an earlier session left,
// the session begins with mod-owned state back to its defaults, the mods'
// controller modes handed to the start, and immediate patches opened for the
// session's kind.
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "host/startup/start_steps.h"
#include "host/video/video_settings.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/spu/audio_trace.h"

#include <gtest/gtest.h>

namespace {

class SessionStart : public testing::Test {
protected:
    void TearDown() override {
        psx_mod_immediate_reset();
        psx_audio_sync_reset();
        host_mod_settings_reset();
        for (int32_t& m : g_mod_controller_mode_override) m = -1;
        g_turbo_audio_sink_config_enabled = g_turbo_audio_sink_enabled = 0;
    }
};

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
    int target = 0;
    int modes[5] = {1, 1, 2, 1, 1};
    ASSERT_TRUE(session_start_hook(false, 120, &target, modes));
    EXPECT_EQ(g_frame_interpolation, 0);
    EXPECT_EQ(g_mod_texfilter, -1);
    EXPECT_EQ(g_mod_disc_speed_divisor, 0u);
    EXPECT_EQ(g_turbo_loads_enabled, 0) << "load turbo is the mods' to switch on";
    EXPECT_EQ(g_turbo_load_wall_multiplier, 0);
    EXPECT_EQ(g_turbo_load_release_frames, 6);
    EXPECT_EQ(g_turbo_audio_sink_enabled, 1) << "game.toml's turbo audio sink";
    EXPECT_EQ(psx_audio_sync_enabled(), 0);
    EXPECT_EQ(target, 120) << "with audio sync off the target is the player's buffer length";
    const int unchanged[5] = {1, 1, 2, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(modes[i], unchanged[i]) << i;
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

}  // namespace
