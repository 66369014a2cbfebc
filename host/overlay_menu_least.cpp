// Smallest form of the in-game menu's shared state until the menu exists.
#include "host/overlay_menu.h"

std::mutex g_ovl_mu;
PsxHostVideoSettings g_ovl_video_current = {0, 0, 1, 0, 1, 0, 0, 1000, 1};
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

int psx_host_video_live_changes(const PsxHostVideoSettings* current, const PsxHostVideoSettings* wanted) {
    if (!current || !wanted) return 0;
    int bits = 0;
    if (current->fullscreen != wanted->fullscreen) bits |= 0x1;
    if (current->frame_generation != wanted->frame_generation) bits |= 0x40;
    if (current->internal_resolution != wanted->internal_resolution ||
        current->supersample_milli != wanted->supersample_milli) {
        bits |= 0x80;
    }
    if (current->vsync != wanted->vsync) bits |= 0x100;
    return bits;
}

int psx_host_video_restart_bits_backend(const PsxHostVideoSettings* boot, const PsxHostVideoSettings* wanted, int) {
    if (!boot || !wanted) return 0;
    int bits = 0;
    if (boot->renderer != wanted->renderer) bits |= 1;
    if (boot->scale != wanted->scale || boot->internal_resolution != wanted->internal_resolution ||
        boot->supersample_milli != wanted->supersample_milli) {
        bits |= 2;
    }
    if (boot->render_thread != wanted->render_thread || boot->present_thread != wanted->present_thread) bits |= 4;
    return bits;
}
