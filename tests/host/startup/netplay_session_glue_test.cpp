// The host side of a netplay match: how a match ends (into the lobby, with
// vertical sync given back), a lobby match refused at its start, the ICE hub
// seat test of a launch, the local player's split viewport and the
// software-authoritative renderer set-up.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/frame/present_cadence.h"
#include "host/launcher/launcher_run.h"
#include "host/startup/guest_start.h"
#include "host/startup/netplay_soft_exit.h"
#include "host/startup/start_refusal.h"
#include "host/video/netplay_view.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/sw_renderer.h"
#include "state/netplay_config.h"
#include "state/host_frame_state.h"
#include "state/netplay_start.h"

namespace Tamarind::test {
namespace {

// An enabled match's start, with what it printed.
struct MatchStart {
    int rc;
    std::string out, err;
};
MatchStart start_enabled_match() {
    StartState st;
    psx_netplay_config_defaults(&st.netplay);
    st.netplay.enabled = 1;
    CPUState ctx;
    guest_cpu_context_create(ctx);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    MatchStart r;
    r.rc = netplay_session_start(st, ctx);
    r.err = ::testing::internal::GetCapturedStderr();
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
}

class LobbyMatch : public ::testing::Test {
protected:
    void SetUp() override {
        psx_clear_return_to_lobby();
        netplay_set_from_lobby(true);
        netplay_set_exit_reason(nullptr);
    }
    void TearDown() override {
        psx_clear_return_to_lobby();
        netplay_set_from_lobby(false);
        netplay_set_exit_reason(nullptr);
        g_netplay_vsync_forced_off = 0;
    }
};

TEST_F(LobbyMatch, EndingGivesVerticalSyncBackAndReturnsToTheLobby) {
    g_netplay_vsync_forced_off = 1;
    ::testing::internal::CaptureStdout();
    netplay_soft_exit("netplay_admit_stall");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_netplay_vsync_forced_off, 0) << "lockstep's vsync override ends with the match";
    EXPECT_TRUE(psx_return_to_lobby_requested());
    EXPECT_EQ(out, "tamarind: netplay ended (netplay_admit_stall) \xE2\x80\x94 returning to lobby\n");
    EXPECT_STREQ(netplay_exit_reason(), netplay_exit_reason_text("netplay_admit_stall"));
}

TEST_F(LobbyMatch, ARefusedStartEndsInTheLobbyWithTheRefusalAsItsReason) {
    const MatchStart r = start_enabled_match();
    EXPECT_EQ(r.rc, -1) << "the start goes on, to the lobby";
    EXPECT_TRUE(psx_return_to_lobby_requested());
    EXPECT_STREQ(netplay_exit_reason(), "This title has no qualified host simulation catalog.");
    EXPECT_NE(r.err.find("tamarind: netplay refused: This title has no qualified host simulation catalog.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("start refused"), std::string::npos) << "no start refusal for a lobby match: " << r.err;
    EXPECT_NE(r.out.find("tamarind: netplay ended (netplay_host_profile_start_failed)"), std::string::npos) << r.out;
    EXPECT_EQ(netplay_first_admit(), -1) << "no session runs";

    // Nothing more is tried once the return is requested.
    const MatchStart again = start_enabled_match();
    EXPECT_EQ(again.rc, -1);
    EXPECT_EQ(again.err, "");
}

TEST(NetplayStart, ADirectMatchRefusedAtItsStartIsAStartRefusal) {
    start_refusal_reset_for_test();  // no dialog from an earlier test's start
    netplay_set_from_lobby(false);
    psx_clear_return_to_lobby();
    const MatchStart r = start_enabled_match();
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(psx_return_to_lobby_requested());
    EXPECT_NE(r.err.find("tamarind: start refused (netplay_host_profile)"), std::string::npos) << r.err;
    start_refusal_reset_for_test();
}

TEST(IceHubSeat, NeedsAHubLaunchAndAValidJoinNamingAHubSeat) {
    RecompLauncherCNetplayLaunch launch{};
    PsxLobbyJoinInfo join{};
    join.valid = 1;
    join.ice_hub_seat = 1;
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch, &join), 0) << "no hub launch";
    launch.ice_hub = 0x1234;
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch, &join), 1);
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch, nullptr), 0);
    join.valid = 0;
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch, &join), 0);
    join.valid = 1;
    join.ice_hub_seat = 0;
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch, &join), 0);
    EXPECT_EQ(ae_np_launch_is_ice_hub(launch), 0) << "this build's lobby client joins nothing";
}

class LocalViewport : public ::testing::Test {
protected:
    void TearDown() override {
        g_netplay_local_viewport = 0;
        g_netplay_local_viewport_aspect = 0;
        gpu_ws_set_netplay_local_viewport(0, 0);
        video_settings_reset();
    }
};

TEST_F(LocalViewport, ConfigurationWords) {
    EXPECT_EQ(netplay_local_viewport_code("vertical_split"), 1);
    EXPECT_EQ(netplay_local_viewport_code("horizontal_split"), 0);
    EXPECT_EQ(netplay_local_viewport_code(""), 0);
    const struct {
        const char* text;
        int code;
    } aspects[] = {{"16:9", 1}, {"21:9", 2}, {"adaptive", 3}, {"fixed", 4}, {"4:3", 0}, {"", 0}};
    for (const auto& a : aspects) EXPECT_EQ(netplay_local_viewport_aspect_code(a.text), a.code) << a.text;
}

TEST_F(LocalViewport, TheAspectFollowsTheConfigurationAndTheCurrentPicture) {
    struct Case {
        bool on;
        int viewport, aspect, start_num, start_den;
        int cfg, num, den;
    } const cases[] = {
        {true, 1, 0, 4, 3, 0, 4, 3},     // no aspect: the viewport is switched off
        {false, 1, 1, 4, 3, 0, 4, 3},    // off
        {true, 0, 1, 4, 3, 0, 4, 3},     // no split viewport
        {true, 1, 1, 4, 3, 1, 16, 9},    // 16:9
        {true, 1, 2, 4, 3, 1, 21, 9},    // 21:9
        {true, 1, 3, 4, 3, 1, 16, 9},    // adaptive: 16:9, widening to 21:9
        {true, 1, 4, 4, 3, 1, 16, 9},    // fixed, from 4:3
        {true, 1, 4, 21, 9, 1, 21, 9},   // fixed, already ultrawide
        {true, 1, 4, 64, 27, 1, 16, 9},  // 64:27 is not 21:9
    };
    for (const Case& c : cases) {
        gpu_ws_set_netplay_local_viewport(1, 0);
        g_video_aspect_num = c.start_num;
        g_video_aspect_den = c.start_den;
        g_netplay_local_viewport = c.viewport;
        g_netplay_local_viewport_aspect = c.aspect;
        ::testing::internal::CaptureStdout();
        apply_netplay_local_viewport_aspect(c.on);
        ::testing::internal::GetCapturedStdout();
        const std::string what = std::to_string(c.viewport) + "/" + std::to_string(c.aspect);
        EXPECT_EQ(gpu_ws_local_viewport_cfg(), c.cfg) << what;
        EXPECT_EQ(g_video_aspect_num, c.num) << what;
        EXPECT_EQ(g_video_aspect_den, c.den) << what;
    }
}

class ForceSoftwareGpu : public ::testing::Test {
protected:
    void SetUp() override {
        sw_present_reset();
        present_cadence_reset();
        video_settings_reset();
        g_gl_active = g_vk_active = 0;
        s_netplay_sw_gpu_locked = s_netplay_gl_present = s_netplay_sim_native_scale = 0;
        saved_authority = sw_faithful_authority();
        sw_set_faithful_authority(0);
    }
    void TearDown() override {
        if (sdl_window) {
            sw_present_release_texture();
            sw_present_release_renderer();
            SDL_DestroyWindow(sdl_window);
            sdl_window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        sw_present_reset();
        s_netplay_sw_gpu_locked = s_netplay_gl_present = s_netplay_sim_native_scale = 0;
        sw_set_faithful_authority(saved_authority);
        video_settings_reset();
        if (saved_driver) setenv("SDL_VIDEODRIVER", saved_driver->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }
    static std::string call() {
        ::testing::internal::CaptureStdout();
        psx_frontend_netplay_force_sw_gpu();
        return ::testing::internal::GetCapturedStdout();
    }
    int saved_authority = 0;
    std::optional<std::string> saved_driver =
        std::getenv("SDL_VIDEODRIVER") ? std::optional<std::string>(std::getenv("SDL_VIDEODRIVER")) : std::nullopt;
};

TEST_F(ForceSoftwareGpu, WithoutAWindowItStaysUnlockedAndTriesAgain) {
    const char* failed = "tamarind: netplay SW GPU forced but present path failed";
    EXPECT_NE(call().find(failed), std::string::npos);
    EXPECT_EQ(s_netplay_sw_gpu_locked, 0);
    EXPECT_EQ(s_netplay_sim_native_scale, 1);
    EXPECT_EQ(s_netplay_gl_present, 0);
    EXPECT_EQ(sw_faithful_authority(), 1) << "the 1x software VRAM is the simulation's";
    EXPECT_NE(call().find(failed), std::string::npos) << "the next call tries again";
}

TEST_F(ForceSoftwareGpu, TheSoftwarePresenterLocksOnceAndIsKept) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_window = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    g_video_scale = 3;
    const std::string first = call();
    EXPECT_NE(first.find("tamarind: netplay software GPU (CPU-authoritative VRAM; sim scale 1)\n"), std::string::npos)
        << first;
    EXPECT_EQ(s_netplay_sw_gpu_locked, 1);
    EXPECT_EQ(sdl_texture_width, 640) << "the presenter works at native scale";
    EXPECT_EQ(call().find("netplay software GPU"), std::string::npos) << "a locked presenter is only re-asserted";
    EXPECT_EQ(s_netplay_sw_gpu_locked, 1);
}

}  // namespace
}  // namespace Tamarind::test
