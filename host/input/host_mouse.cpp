// The host mouse as the emulated mouse (relative motion while captured)
// and as the light gun's aim over the game picture.
#include "host/input/pad_input.h"

#include "config/runtime_settings.h"
#include "host/input/host_hotkeys.h"
#include "host/input/psx_keybinds.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cmath>

bool g_mouse_captured = false;

namespace {

double s_frac[2] = {0, 0};
SDL_Cursor* s_crosshair = nullptr;
bool s_crosshair_asked = false;  // the crosshair is asked of the system once
bool s_crosshair_on = false;
SDL_Cursor* (*s_make_cursor)(SDL_SystemCursor) = SDL_CreateSystemCursor;

void clear_mouse_ports() {
    for (int i = 0; i < kInputPlayers; ++i) {
        if (g_players[i].device == kDeviceMouse) sio_mouse_clear_input(i);
    }
}

void set_relative(bool relative) {
    if (relative == g_mouse_captured || !sdl_window) return;
    if (!relative) clear_mouse_ports();
    if (Tamarind::sdl3::SetWindowRelativeMouseMode(sdl_window, relative)) g_mouse_captured = relative;
}

}  // namespace

void guncon_crosshair(bool on) {
    if (on == s_crosshair_on) return;
    if (on) {
        // Made once and kept; one the system cannot give leaves its own
        // cursor for the rest of the run.
        if (!s_crosshair_asked) {
            s_crosshair_asked = true;
            s_crosshair = s_make_cursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
        }
        if (!s_crosshair) return;
        SDL_SetCursor(s_crosshair);
    } else {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    s_crosshair_on = on;
}

void host_mouse_set_cursor_maker_for_test(SDL_Cursor* (*make)(SDL_SystemCursor)) {
    s_make_cursor = make ? make : SDL_CreateSystemCursor;
}

namespace {

void mouse_frame() {
    if (mouse_capture_requested() != g_mouse_captured && sdl_window) set_relative(mouse_capture_requested());
    float dx = 0, dy = 0;
    const uint32_t buttons = Tamarind::sdl3::GetRelativeMouseState(&dx, &dy);
    if (g_mouse_captured && mouse_capture_requested()) {
        int mx = 0, my = 0;
        mouse_scaled_motion(dx, dy, g_runtime_settings.mouse_sensitivity, s_frac, &mx, &my);
        for (int i = 0; i < kInputPlayers; ++i) {
            if (g_players[i].device != kDeviceMouse) continue;
            sio_mouse_add_motion(i, mx, my);
            sio_set_mouse_buttons(i, (buttons & SDL_BUTTON_LMASK) != 0, (buttons & SDL_BUTTON_RMASK) != 0);
        }
    } else {
        s_frac[0] = s_frac[1] = 0;
        clear_mouse_ports();
    }
}

void guncon_frame() {
    const bool blocked = savestate_menu_open || psx_host_ui_capture_active() || psx_rewind_is_open();
    const bool aiming = !blocked && psx_host_window_focused() && !psx_netplay_active() && !g_mouse_captured;
    unsigned buttons = 0xFFFF, x = 1, y = 10;
    if (aiming) {
        guncon_crosshair(true);
        float px = 0, py = 0;
        Tamarind::sdl3::GetMouseState(&px, &py);
        bool off_screen = false;
        buttons = guncon_buttons(psx_host_key_state(), &off_screen);
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl_window, &w, &h);
        guncon_position(px, py, w, h, g_video_aspect_num, g_video_aspect_den, psx_video_timing_is_pal() != 0,
                        off_screen, &x, &y);
    } else {
        guncon_crosshair(false);
    }
    for (int i = 0; i < kInputPlayers; ++i) {
        if (g_players[i].device == kDeviceGuncon) sio_set_guncon_state(i, buttons, x, static_cast<int>(y));
    }
}

}  // namespace

bool mouse_capture_requested() {
    if (g_headless || psx_netplay_active() || !any_player_uses(kDeviceMouse) ||
        !g_runtime_settings.mouse_capture_wanted)
        return false;
    if (sdl_window && !psx_host_window_focused()) return false;
    return !(savestate_menu_open || psx_host_ui_capture_active() || psx_runtime_menu_is_open() || psx_rewind_is_open());
}

void mouse_set_relative(bool relative) { set_relative(relative); }

void host_mouse_and_guncon_frame() {
    if (any_player_uses(kDeviceMouse)) mouse_frame();
    if (any_player_uses(kDeviceGuncon) && sdl_window) guncon_frame();
}

void mouse_scaled_motion(float dx, float dy, double sensitivity, double frac[2], int* mx, int* my) {
    const double fx = dx * sensitivity + frac[0], fy = dy * sensitivity + frac[1];
    *mx = static_cast<int>(std::trunc(fx));
    *my = static_cast<int>(std::trunc(fy));
    frac[0] = fx - *mx;
    frac[1] = fy - *my;
}

unsigned guncon_buttons(const uint8_t* keys, bool* off_screen) {
    unsigned buttons = 0xFFFF;
    if (psx_keybinds_guncon_held(keys, 0) || psx_keybinds_guncon_held(keys, 4)) buttons &= ~0x2000u;
    if (psx_keybinds_guncon_held(keys, 1)) buttons &= ~0x0008u;
    if (psx_keybinds_guncon_held(keys, 2)) buttons &= ~0x4000u;
    *off_screen = psx_keybinds_guncon_held(keys, 3) || psx_keybinds_guncon_held(keys, 4);
    return buttons;
}

void guncon_position(float px, float py, int win_w, int win_h, int num, int den, bool pal, bool off_screen,
                     unsigned* out_x, unsigned* out_y) {
    *out_x = 1;
    *out_y = 10;
    if (num <= 0 || den <= 0) num = 4, den = 3;
    int left = 0, top = 0, pw = win_w, ph = den * win_w / num;
    if (ph > win_h) {
        ph = win_h;
        pw = num * win_h / den;
        left = (win_w - pw) / 2;
    } else {
        top = (win_h - ph) / 2;
    }
    if (off_screen || pw <= 0 || ph <= 0) return;
    const double u = (px - left) / pw, v = (py - top) / ph;
    if (u < 0 || u > 1 || v < 0 || v > 1) return;
    double start = h_display_x1, end = h_display_x2;
    if (!(start < end)) {
        start = pal ? 624 : 600;
        end = pal ? 3184 : 3160;
    }
    const double dot = u * (end - start) + start;
    const double x = std::round(dot * 8.0 / (pal ? 53.203425 : 53.693175)) - 11;
    *out_x = static_cast<unsigned>(std::clamp(x, 2.0, 65535.0));
    const int lo = pal ? 20 : 16, hi = pal ? 308 : 256;
    const int first = static_cast<int>(v_display_y1), last = static_cast<int>(v_display_y2);
    int r = pal ? 288 : 240, base = pal ? 20 : 16;
    if (first < last) {
        const int cf = std::clamp(first, lo, hi), cl = std::clamp(last, lo, hi);
        if (cf < cl) {
            r = cl - cf;
            base = first;
        }
    }
    *out_y = static_cast<unsigned>(base + std::min(static_cast<int>(std::trunc(r * v)), r - 1));
}

void host_mouse_reset() {
    g_mouse_captured = false;
    s_frac[0] = s_frac[1] = 0;
    s_crosshair_on = false;
    s_crosshair_asked = s_crosshair != nullptr;
}
