#include "host/menus/settings_exchange.h"

#include "host/audio/host_volume.h"
#include "host/menus/overlay_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

void set_video(int fullscreen, int vsync) {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    g_ovl_video_current.fullscreen = fullscreen;
    g_ovl_video_current.vsync = vsync;
}

PsxHostVideoSettings video() {
    std::lock_guard<std::mutex> lock(g_ovl_mu);
    return g_ovl_video_current;
}

TEST(SettingsExchange, VsyncSurvivesGetAndApply) {
    const int pairs[][2] = {{0, 2}, {-1, 3}, {2, 4}, {1, 1}};
    for (const auto& p : pairs) {
        set_video(0, p[0]);
        RecompLauncherCSettings r;
        std::memset(&r, 0, sizeof r);
        mh_launcher_settings_get(&r);
        EXPECT_EQ(r.vsync, p[1]);
        EXPECT_EQ(mh_launcher_settings_video(r, video()).vsync, p[0]);
        mh_launcher_settings_apply(&r);
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        EXPECT_EQ(g_ovl_ls_post.vsync, p[1]);
    }
}

TEST(SettingsExchange, FullscreenKeepsTheCurrentMode) {
    struct Case {
        int current, word, implied;
    } cases[] = {{2, 1, 2}, {2, 0, 0}, {0, 1, 1}};
    for (const Case& c : cases) {
        set_video(c.current, 1);
        RecompLauncherCSettings r;
        mh_launcher_settings_get(&r);
        r.fullscreen = c.word;
        EXPECT_EQ(mh_launcher_settings_video(r, video()).fullscreen, c.implied);
        EXPECT_EQ(mh_launcher_settings_apply(&r), 0);
        EXPECT_EQ(video().fullscreen, c.current);  // apply stores no video settings
        EXPECT_EQ(g_ovl_ls_pending.load(), 1);
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        EXPECT_EQ(g_ovl_ls_post.fullscreen, c.word);
    }
}

TEST(SettingsExchange, RestartBitsFollowTheRecord) {
    RecompLauncherCSettings r;
    mh_launcher_settings_get(&r);
    EXPECT_EQ(mh_launcher_settings_apply(&r), 0);
    r.renderer_index = r.renderer_index == 1 ? 0 : 1;
    EXPECT_EQ(mh_launcher_settings_apply(&r) & PSX_RESTART_RENDERER, PSX_RESTART_RENDERER);
    EXPECT_EQ(mh_launcher_settings_apply(nullptr), 0);
    mh_launcher_settings_get(nullptr);
}

TEST(SettingsExchange, Players) {
    host_volume_set(42);
    auto player = [](uint32_t device, const char* text, uint32_t mode, int32_t deadzone, uint32_t instance,
                     uint8_t adopted) {
        PlayerInput p;
        p.device = device;
        std::snprintf(p.device_text, sizeof p.device_text, "%s", text);
        p.mode = mode;
        p.deadzone = deadzone;
        p.instance = instance;
        p.adopted = adopted;
        return p;
    };
    g_players[0] = player(2, "Pad", 2, 3277, 7, 1);
    g_players[1] = player(2, "", 3, 32767, 1, 0);
    std::memset(g_players[1].device_text, 'x', sizeof g_players[1].device_text);  // full, unterminated
    g_players[2] = player(0, "", 1, 0, 0, 0);
    RecompLauncherCSettings r;
    mh_launcher_settings_get(&r);
    EXPECT_EQ(r.volume, 42);
    EXPECT_EQ(r.input_source[0], 1);  // adopted from the keyboard: reported as the keyboard
    EXPECT_EQ(r.deadzone[0], 10);
    EXPECT_EQ(r.controller_type[0], 2);
    EXPECT_EQ(r.pad_slot[0], 7);
    EXPECT_EQ(r.input_source[1], 2);
    EXPECT_EQ(r.deadzone[1], 100);
    EXPECT_EQ(std::strlen(r.gamepad_guid[1]), 39u);
    EXPECT_EQ(r.deadzone[2], 0);
    for (PlayerInput& p : g_players) p = PlayerInput{};
}

}  // namespace
