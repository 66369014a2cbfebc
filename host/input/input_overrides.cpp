#include "host/input/input_overrides.h"

#include "debug/host_frame_diag.h"
#include "debug/input_override.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/video/sdl_shim.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"

#include <cmath>
#include <cstdio>

namespace {

bool s_port2_driven = false;
bool s_seat_driven[3] = {};
int s_hold_count = -1;  // -1 not parsed yet
unsigned s_hold_words[2] = {0xFFFF, 0xFFFF};

constexpr uint16_t kUp = 0x0010, kRight = 0x0020, kDown = 0x0040, kLeft = 0x0080;

// The debug server's connected override of port 1 (0) or 2 (1); true when it
// holds the pad unplugged.
bool apply_connected_override(int port) {
    const int c = debug_server_get_pad_connected_override(port);
    if (c < 0) return false;
    if (sio_get_pad_connected(static_cast<unsigned>(port)) != c) sio_set_pad_connected(port, c);
    return c == 0;
}

// Drives (word >= 0) or releases a port that an override wrote.
void drive_port(int port, int word, bool& driven) {
    if (word >= 0 && port == 1 && apply_connected_override(1)) {
        driven = true;
        return;
    }
    if (word >= 0) {
        driven = true;
        if (!sio_get_pad_connected(static_cast<unsigned>(port))) {
            sio_set_pad_connected(port, 1);
            sio_set_pad_analog(port, 0, 128, 128, 128, 128);
        }
        sio_set_pad_state_slot(port, static_cast<uint32_t>(word & 0xFFFF));
    } else if (driven) {
        sio_set_pad_state_slot(port, 0xFFFF);
        driven = false;
    }
}

Uint32 window_id() { return sdl_window ? SDL_GetWindowID(sdl_window) : 0; }

}  // namespace

void apply_input_override_to_sio(int word) {
    const uint16_t w = static_cast<uint16_t>(word & 0xFFFF);
    sio_set_pad_state_slot(0, w);
    const PlayerInput& p = g_players[0];
    const uint8_t centre[4] = {128, 128, 128, 128};
    const uint32_t dpad = (w & (kUp | kRight | kDown | kLeft)) != (kUp | kRight | kDown | kLeft) ? 1 : 0;
    const bool live = live_pad_mode(0);
    int base;        // the mode without a policy
    uint32_t asked;  // the mode a policy is asked for
    if (live) {
        const bool analog = sio_get_pad_analog(0) == SIO_PAD_ANALOG || sio_get_pad_config_mode(0);
        base = analog ? kModeAnalog : kModeDigital;
        asked = analog ? 1 : 2;
    } else if (p.device == kDeviceNone && dev_any_input_enabled()) {
        base = kModeAnalog;
        asked = 1;
    } else {
        base = p.mode == kModeAnalog ? kModeAnalog : kModeDigital;
        asked = p.mode == kModeDigital ? 2 : 1;
    }
    const bool analog = controller_policy_ask(0, base, asked, 0, dpad, w, centre) == kModeAnalog;
    uint8_t x = 128, y = 128, rx = 128, ry = 128;
    if (analog) {
        x = !(w & kRight) ? 255 : !(w & kLeft) ? 0 : 128;
        y = !(w & kDown) ? 255 : !(w & kUp) ? 0 : 128;
    }
    // A tool's stick values and pad type stand above what the word implies.
    uint32_t axes = 0;
    if (debug_server_get_axis_override(&axes)) {
        x = static_cast<uint8_t>(axes);
        y = static_cast<uint8_t>(axes >> 8);
        rx = static_cast<uint8_t>(axes >> 16);
        ry = static_cast<uint8_t>(axes >> 24);
    }
    sio_set_pad_sticks(0, x, y, rx, ry);
    const int forced_type = debug_server_get_pad_type_override();
    const uint8_t type = forced_type >= 0 ? static_cast<uint8_t>(forced_type) : p.steering_wheel ? 2 : analog ? 1 : 0;
    if (!live || forced_type >= 0) sio_request_pad_type(0, type);
    apply_connected_override(0);
    psx_selfcheck_note_pad(0, w, x, y, rx, ry, type);
}

void apply_input_override_port2(int word) {
    if (replay_session_owns_p1()) return;
    drive_port(1, word, s_port2_driven);
}

void apply_input_override_seats(void) {
    if (replay_session_owns_p1() || psx_capture_requested()) return;
    for (int seat = 2; seat <= 4; ++seat) drive_port(seat, debug_server_get_input_override_seat(seat), s_seat_driven[seat - 2]);
}

void env_pad_hold_apply(void) {
    if (s_hold_count < 0) {
        s_hold_count = 0;
        if (const char* v = psx_switch(PSX_SW_HOLD_PADS)) {
            const int n = std::sscanf(v, "%x,%x", &s_hold_words[0], &s_hold_words[1]);
            s_hold_count = n > 0 ? n : 0;
            if (s_hold_count > 0) std::printf("tamarind: PSX_HOLD_PADS %d port(s)\n", s_hold_count);
        }
    }
    if (s_hold_count == 0 || replay_session_owns_p1()) return;
    sio_set_pad_state_slot(0, s_hold_words[0] & 0xFFFF);
    if (s_hold_count == 2) {
        sio_set_pad_connected(1, 1);
        sio_set_pad_state_slot(1, s_hold_words[1] & 0xFFFF);
    }
}

int psx_debug_push_host_key(const char* key_name, int down, int modifiers) {
    const SDL_Scancode sc = SDL_GetScancodeFromName(key_name ? key_name : "");
    if (sc == SDL_SCANCODE_UNKNOWN) return 0;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = static_cast<Uint16>(modifiers);
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int psx_debug_push_host_button(const char* button_name, int down) {
    const int b = Tamarind::sdl3::GetGamepadButtonFromString(button_name);
    if (b < 0) return 0;
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.timestamp = SDL_GetTicks();
    e.cbutton.which = static_cast<SDL_JoystickID>(g_players[0].instance);
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

int psx_debug_push_host_mouse(float x, float y, int wheel) {
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.timestamp = SDL_GetTicks();
    m.motion.windowID = window_id();
    m.motion.x = ix;
    m.motion.y = iy;
    if (SDL_PushEvent(&m) != 1) return 0;
    if (wheel == 0) {
        int ok = 0;
        for (int down = 1; down >= 0; --down) {
            SDL_Event b{};
            b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            b.button.timestamp = SDL_GetTicks();
            b.button.windowID = window_id();
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            b.button.clicks = 1;
            b.button.x = ix;
            b.button.y = iy;
            ok = SDL_PushEvent(&b) == 1 ? 1 : 0;
        }
        return ok;
    }
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.timestamp = SDL_GetTicks();
    w.wheel.windowID = window_id();
    w.wheel.y = wheel;
    w.wheel.preciseY = static_cast<float>(wheel);
    w.wheel.mouseX = ix;
    w.wheel.mouseY = iy;
    return SDL_PushEvent(&w) == 1 ? 1 : 0;
}

void input_overrides_reset(void) {
    s_port2_driven = false;
    for (bool& d : s_seat_driven) d = false;
    s_hold_count = -1;
    s_hold_words[0] = s_hold_words[1] = 0xFFFF;
}
