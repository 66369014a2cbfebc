// The split-screen view of a match as game.toml's [netplay] table sets it
// up at start: the projection renderer widens the guest's viewport at its
// width sites, the native-wide one presents the view wide, and the state
// gate tells when the split view is in use.
#include <gtest/gtest.h>

#include <string>

#include "config/game_toml_fixture.h"
#include "host/startup/start_steps.h"
#include "host/video/widescreen_projection.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/widescreen_sites.h"

namespace Tamarind::test {
namespace {

class NetplayViewportStart : public ::testing::Test {
protected:
    void TearDown() override {
        gpu_ws_config_reset();
        g_netplay_local_viewport = g_netplay_local_viewport_projection = 0;
        split_recent_left_age = split_recent_right_age = 255;
    }
    void hand_off(const std::string& netplay) {
        const TamarindV4::GameConfig c = project_.load(minimal_game("", "", "[netplay]\n" + netplay));
        GameConfigHandoff h;
        game_config_handoff(c, h);
    }
    GameTomlProject project_;
};

TEST_F(NetplayViewportStart, TheProjectionRendererWidensAtItsSitesBehindTheGate) {
    hand_off("local_viewport = \"vertical_split\"\nlocal_viewport_renderer = \"projection\"\n"
             "local_viewport_width_sites = [\"0x80041000\"]\nlocal_viewport_state_addr = \"0x800F0000\"\n"
             "local_viewport_state_values = [\"2\"]\n");
    EXPECT_EQ(g_netplay_local_viewport, 1);
    EXPECT_EQ(g_netplay_local_viewport_projection, 1);
    EXPECT_EQ(gpu_ws_local_viewport_native(), 0);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x80041000u), 1);
    EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x80041004u), 0);
    EXPECT_EQ(g_psx_ws_sites_live, 1u) << "the interpreter consults the width sites";
    // Both halves drawn just now: the gate decides.
    split_recent_left_age = split_recent_right_age = 0;
    psx_write_word(0x800F0000u, 1);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 0);
    psx_write_word(0x800F0000u, 2);
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1);
}

TEST_F(NetplayViewportStart, WithoutTheProjectionRendererTheViewIsPresentedWide) {
    hand_off("local_viewport = \"vertical_split\"\n");
    EXPECT_EQ(g_netplay_local_viewport_projection, 0);
    EXPECT_EQ(gpu_ws_local_viewport_native(), 1);
    hand_off("content_negotiation = false\n");
    EXPECT_EQ(g_netplay_local_viewport, 0);
    EXPECT_EQ(gpu_ws_local_viewport_native(), 0) << "no local viewport, nothing wide";
}

}  // namespace
}  // namespace Tamarind::test
