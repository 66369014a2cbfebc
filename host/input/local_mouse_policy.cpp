// The local mouse policy: a mod may let the player capture the host mouse
// with a left click and use it for player 1's right stick. The policy backs
// off when the player uses the pad's right stick, presses Start, leaves the
// window, or the mod's predicate says the mouse is not wanted now.
#include "host/input/local_mouse_policy.h"
#include "host/input/mod_input.h"

#include "host/input/psx_keybinds.h"
#include "host/video/host_osd.h"
#include "host/video/sdl_shim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace {

SDL_Window* s_window = nullptr;
uint64_t (*s_clock)() = nullptr;

uint64_t now_ns() { return s_clock ? s_clock() : Tamarind::sdl3::GetTicksNS(); }

// Key codes of the keyboard-binding layer for the policy's controls.
int control_code(int control) {
    switch (control) {
    case Tamarind::psx::kEscape: return SDL_SCANCODE_ESCAPE;
    case Tamarind::psx::kLeftAlt: return SDL_SCANCODE_LALT;
    default: return control >= 1 && control <= 5 ? kKeybindMouseBase + control : 0;
    }
}

bool glue_capture(void*, bool on) {
    if (!s_window) return !on;
    return Tamarind::sdl3::SetWindowRelativeMouseMode(s_window, on);
}
void glue_suppress(void*, int control) { psx_keybinds_suppress_control(1, control_code(control)); }
void glue_notice(void*, const char* text) { host_osd_push(text, 2000); }

Tamarind::psx::LocalMousePolicy& policy() {
    static Tamarind::psx::LocalMousePolicy p({glue_capture, glue_suppress, glue_notice, nullptr});
    return p;
}

bool window_focused(SDL_Window* w) {
    if (!w || SDL_GetKeyboardFocus() != w) return false;
    return (SDL_GetWindowFlags(w) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

bool hold_bound_to_p1(int control) {
    const int code = control_code(control);
    if (code == 0) return false;
    for (int i = 0; i < kKeybindButtons; ++i) {
        if (psx_keybinds_get_button(1, i) == code || psx_keybinds_get_button_alt(1, i) == code) return true;
    }
    return false;
}

bool hold_physically_held(int control) {
    if (control == Tamarind::psx::kHoldRight) return (Tamarind::sdl3::GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
    if (control == Tamarind::psx::kLeftAlt) return Tamarind::sdl3::GetKeyboardState()[SDL_SCANCODE_LALT] != 0;
    return false;
}

// A control event: reports suppression, releases it on the up event.
bool control_event(Tamarind::psx::LocalMousePolicy& p, uint64_t t, uint64_t now, int control, bool down, bool repeat) {
    const int code = control_code(control);
    const bool suppressed = psx_keybinds_control_suppressed(1, code);
    const bool consumed = p.installed() && p.control(t, now, control, down, repeat);
    if (!down) psx_keybinds_release_control(1, code);
    return suppressed || consumed;
}

bool in_game_window(Uint32 window_id) { return s_window && window_id == SDL_GetWindowID(s_window); }

}  // namespace

int psx_mod_set_local_mouse_policy(const PSXModMousePolicy* p) { return policy().install(p); }
int psx_mod_set_local_mouse_persistent_capture(unsigned on) { return policy().persistent_capture(on); }
int psx_mod_set_local_mouse_capture_across_transitions(unsigned on) { return policy().capture_across_transitions(on); }

void psx_local_mouse_begin(SDL_Window* window, bool game_active) {
    Tamarind::psx::LocalMousePolicy& p = policy();
    if (!p.installed()) return;
    if (window != s_window) p.reset();
    s_window = window;
    p.host().game_active = game_active;
    p.host().window_focused = window_focused(window);
    p.host().hold_bound = hold_bound_to_p1(p.hold_control());
    const uint64_t now = now_ns();
    p.update(now);
    p.sync_left(now, (Tamarind::sdl3::GetGlobalMouseState() & SDL_BUTTON_LMASK) != 0);
    if (p.hold_control() && !hold_physically_held(p.hold_control())) p.control(0, now, p.hold_control(), false, false);
}

bool psx_local_mouse_event(const SDL_Event& e) {
    Tamarind::psx::LocalMousePolicy& p = policy();
    const uint64_t now = now_ns();
    const uint64_t t = Tamarind::sdl3::EventTimeNS(e);
    if (p.installed()) p.update(now);
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (p.installed() && in_game_window(e.window.windowID) &&
            (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
             e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
            p.reset();
        }
        return false;
    case SDL_MOUSEMOTION:
        if (p.installed() && in_game_window(e.motion.windowID) && !Tamarind::sdl3::MouseIdIsTouchOrPen(e.motion.which)) {
            p.motion(t, now, e.motion.xrel, e.motion.yrel);
        }
        return false;
    case SDL_MOUSEWHEEL: {
        if (!p.installed() || !in_game_window(e.wheel.windowID)) return false;
        const double s = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        return p.wheel(t, now, e.wheel.preciseX * s, e.wheel.preciseY * s);
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button < 1 || e.button.button > 5 || Tamarind::sdl3::MouseIdIsTouchOrPen(e.button.which)) return false;
        if (down && !in_game_window(e.button.windowID)) return false;
        return control_event(p, t, now, e.button.button, down, false);
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int sc = e.key.keysym.scancode;
        if (sc != SDL_SCANCODE_ESCAPE && sc != SDL_SCANCODE_LALT) return false;
        if (e.type == SDL_KEYDOWN && !in_game_window(e.key.windowID)) return false;
        return control_event(p, t, now, sc == SDL_SCANCODE_ESCAPE ? Tamarind::psx::kEscape : Tamarind::psx::kLeftAlt,
                             e.type == SDL_KEYDOWN, e.key.repeat != 0);
    }
    default: return false;
    }
}

void psx_local_mouse_pad(bool valid, bool analog, uint16_t buttons, uint8_t& right_x, uint8_t& right_y) {
    Tamarind::psx::LocalMousePolicy& p = policy();
    if (!p.installed()) return;
    Tamarind::psx::LocalMouseHost& h = p.host();
    h.pad_valid = valid;
    h.pad_analog = analog;
    h.stick_moved = right_x != 128 || right_y != 128;
    h.buttons = buttons;
    h.start_held = (buttons & 0x0008) == 0;
    const uint64_t now = now_ns();
    p.update(now);
    p.sample(now, right_x, right_y);
}

void psx_local_mouse_reset() { policy().reset(); }

void psx_local_mouse_clear() {
    policy().clear();
    s_window = nullptr;
}

bool psx_local_mouse_installed() { return policy().installed(); }

void psx_local_mouse_set_clock(uint64_t (*clock)()) { s_clock = clock; }
