// Smallest form of the in-game menu's shared state until the menu exists.
#include "host/overlay_menu.h"

std::mutex g_ovl_mu;
PsxHostVideoSettings g_ovl_video_current = {0, 0, 1, 0, 1, 0, 0, 0, 1};
RecompLauncherCSettings g_ovl_ls_post;
std::atomic<int> g_ovl_ls_pending{0};
HostPlayer g_players[kHostPlayers] = {
    {1, "Keyboard", 1, 3277, 0, 1}, {0, "", 1, 3277, 0, 0}, {0, "", 1, 3277, 0, 0},
    {0, "", 1, 3277, 0, 0},         {0, "", 1, 3277, 0, 0},
};

int mh_restart_bits(const PsxHostVideoSettings& wanted) {
    PsxHostVideoSettings now;
    {
        std::lock_guard<std::mutex> lock(g_ovl_mu);
        now = g_ovl_video_current;
    }
    int bits = 0;
    if (wanted.renderer != now.renderer) bits |= kRestartRenderer;
    if (wanted.render_thread != now.render_thread || wanted.present_thread != now.present_thread) {
        bits |= kRestartThreads;
    }
    return bits;
}
