// Smallest form of the in-game menu's shared state until the menu exists.
#include "host/overlay_menu.h"

std::mutex g_ovl_mu;
PsxHostVideoSettings g_ovl_video_current = {0, 0, 1, 0, 1, 0, 0, 1000, 1};
RecompLauncherCSettings g_ovl_ls_post;
std::atomic<int> g_ovl_ls_pending{0};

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

// ---- The menus as host input and the host frame reach them ----
// No menu opens (asking for one is logged), nothing is posted, no input is taken and nothing is drawn;
// a save-state submit goes straight to the save-state layer.

#include "host/ingame_menu.h"
#include "host/host_overlay.h"
#include "host/pad_input.h"
#include "state/host_frame_state.h"

#include <cstdio>

void psx_runtime_menu_open() { std::printf("tamarind: the runtime menu is not available in this build\n"); }
int psx_runtime_menu_is_open() { return 0; }
void runtime_menu_host_loop() {}
void savestate_menu_host_pause_loop() {}
void rewind_host_pause_loop() {}
void host_pause_service() {}
bool host_input_sink_offer(const SDL_Event&) { return false; }
bool psx_host_ui_capture_active() { return false; }

int savestate_submit_slot(int slot, int save) {
    if (slot < 0 || slot > 12) return 0;
    if (save) return savestate_request_save(slot);
    arm_input_guard();
    return savestate_request_load(slot);
}

int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
