// Capture of one port from the host devices, and the controller
// presentation policy every capture consults.
#include "host/input/pad_input.h"

#include "config/runtime_settings.h"
#include "debug/host_frame_diag.h"
#include "host/frame/host_frame.h"
#include "host/input/controller_map.h"
#include "host/input/host_hotkeys.h"
#include "host/input/mod_input.h"
#include "host/input/psx_keybinds.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <cctype>
#include <cmath>
#include <cstring>

ModControllerPolicy g_mod_controller_policy[5];
int32_t g_mod_controller_mode_override[5] = {-1, -1, -1, -1, -1};
bool g_controller_mode_locked = false;
bool g_force_digital_pads = false;
int g_title_direct_button = 0;

namespace {

int s_dev_input = -1;  // PSX_DEV_INPUT, read once

constexpr uint16_t kL1 = 0x0400, kCross = 0x4000, kSquare = 0x8000;

bool multitap_without_analog(int port) {
    return sio_pad_on_multitap(static_cast<unsigned>(port)) && !sio_get_multitap_analog();
}

bool policy_installed(int port) { return port >= 0 && port < 5 && g_mod_controller_policy[port].callback; }

bool stick_beyond(SDL_GameController* pad, int threshold) {
    const double x = Tamarind::sdl3::GetGamepadAxis(pad, 0), y = Tamarind::sdl3::GetGamepadAxis(pad, 1);
    return std::sqrt(x * x + y * y) > threshold;
}

bool dpad_pressed(SDL_GameController* pad, const ControllerMap& map, int threshold) {
    // Buttons and triggers only: the sticks never count as the D-pad here.
    const uint16_t word = controller_map_evaluate(pad, map, threshold, true, 0) & 0xFF;
    return word < 0xF0;
}

// The policy answer for a filled record; base_mode when it is not 1 or 2.
int call_policy(int port, int base_mode, const PsxControllerPolicyRecord& r) {
    const int answer = g_mod_controller_policy[port].callback(&r);
    if (answer == 1 || answer == 2) return answer;
    std::fprintf(stderr, "tamarind: mod controller policy returned invalid mode %u (player %u)\n",
                 static_cast<unsigned>(answer), r.player);
    return base_mode;
}

uint8_t gamepad_trigger(const PlayerInput& p, int axis) {
    return p.gamepad ? trigger_to_byte(Tamarind::sdl3::GetGamepadAxis(p.gamepad, axis)) : 0;
}

void make_neutral(PsxNetPad* out, uint8_t type) {
    out->buttons = 0xFFFF;
    out->axis[0] = 128;
    const uint8_t rest = type == 3 ? 0 : 128;
    out->axis[1] = out->axis[2] = out->axis[3] = rest;
    out->type = type;
    out->valid = 1;
}

// The NeGcon's L, I and II from the buttons and the triggers.
void fill_negcon(PsxNetPad* out, const PlayerInput& p) {
    out->axis[1] = (out->buttons & kL1) ? 0 : 255;
    out->axis[2] = (out->buttons & kCross) ? gamepad_trigger(p, 5) : 255;
    out->axis[3] = (out->buttons & kSquare) ? gamepad_trigger(p, 4) : 255;
}

uint16_t own_buttons(const PlayerInput& p, int number, bool analog) {
    if (p.device == kDeviceKeyboard) return static_cast<uint16_t>(pad_from_keyboard(number) & 0xFFFF);
    if (p.device == kDeviceGamepad) return pad_buttons_for(p, number, analog);
    return 0xFFFF;
}

// Buttons for the policy: the keyboard only with focus, gamepads analog.
uint16_t policy_buttons(const PlayerInput& p, int number) {
    if (p.device == kDeviceKeyboard) {
        return psx_host_window_focused() ? static_cast<uint16_t>(psx_keybinds_pad_word(psx_host_key_state(), number) & 0xFFFF)
                                         : 0xFFFF;
    }
    if (p.device == kDeviceGamepad) return pad_buttons_for(p, number, true);
    return 0xFFFF;
}

uint8_t type_for_mode(int mode, const PlayerInput& p) {
    if (mode == kModeAnalog || mode == kModeNegcon) return p.steering_wheel ? 2 : mode == kModeNegcon ? 3 : 1;
    return p.steering_wheel ? 2 : 0;
}

}  // namespace

// ---- Presentation policy ----

int psx_mod_set_controller_presentation_policy(unsigned player, PsxControllerPolicyFn policy, unsigned initial_mode,
                                               unsigned config_capable) {
    if (player > 4 || !policy || (initial_mode != 1 && initial_mode != 2)) {
        std::fprintf(stderr, "tamarind: mod rejected controller-presentation policy (player %u, initial mode %u)\n",
                     player, initial_mode);
        return 0;
    }
    g_mod_controller_policy[player] = {policy, initial_mode, config_capable ? 1u : 0u};
    return 1;
}

int psx_mod_set_controller_mode_override(unsigned player, unsigned mode) {
    if (player > 4 || (mode != 1 && mode != 2)) {
        std::fprintf(stderr, "tamarind: mod rejected controller-mode override (player %u, mode %u)\n", player, mode);
        return 0;
    }
    g_mod_controller_mode_override[player] = static_cast<int32_t>(mode);
    return 1;
}

void controller_policy_reset() {
    for (ModControllerPolicy& p : g_mod_controller_policy) p = ModControllerPolicy{};
    for (int32_t& o : g_mod_controller_mode_override) o = -1;
}

int controller_policy_resolve_mode(int port, int player_number, int mode, const PadSources& sources,
                                   const PlayerInput& player, uint16_t buttons, const uint8_t sticks[4]) {
    if (!policy_installed(port)) return mode;
    bool stick = false;
    if (sources.own && player.gamepad) stick = stick_beyond(player.gamepad, player_threshold(player));
    if (!stick && sources.any_controller) {
        for_each_connected_gamepad([&](const PlayerInput& pad) {
            stick = stick_beyond(pad.gamepad, controller_deadzone);
            return stick;
        });
    }
    bool dpad = false;
    if (sources.own && player.gamepad) {
        dpad = dpad_pressed(player.gamepad, controller_map_for(player), player_threshold(player));
    } else if (sources.any_controller) {
        for_each_connected_gamepad([&](const PlayerInput& pad) {
            dpad = dpad_pressed(pad.gamepad, controller_map_for(pad), controller_deadzone);
            return dpad;
        });
    } else if (sources.keyboard_echo && psx_host_window_focused()) {
        dpad = psx_keybinds_dpad_active(psx_host_key_state(), player_number);
    }
    const uint32_t requested = mode == kModeDigital ? 2 : 1;
    PsxControllerPolicyRecord r{48,
                                static_cast<uint32_t>(player_number),
                                static_cast<uint32_t>(port),
                                requested,
                                requested,
                                stick ? 1u : 0u,
                                dpad ? 1u : 0u,
                                buttons,
                                {sticks[0], sticks[1], sticks[2], sticks[3]}};
    return call_policy(port, mode, r);
}

int controller_policy_ask(int port, int base_mode, uint32_t requested, uint32_t stick_active, uint32_t dpad_active,
                          uint16_t buttons, const uint8_t sticks[4]) {
    if (!policy_installed(port)) return base_mode;
    PsxControllerPolicyRecord r{48, static_cast<uint32_t>(port + 1), static_cast<uint32_t>(port), requested, requested,
                                stick_active, dpad_active, buttons, {sticks[0], sticks[1], sticks[2], sticks[3]}};
    return call_policy(port, base_mode, r);
}

// ---- Capture ----

bool dev_any_input_enabled() {
    if (s_dev_input < 0) {
        const char* v = psx_switch(PSX_SW_DEV_INPUT);
        const std::string w = ascii_lower_copy(trim_copy(v ? v : ""));
        s_dev_input = (w == "1" || w == "true" || w == "yes" || w == "on") ? 1 : 0;
    }
    return s_dev_input != 0;
}

void dev_any_controller_sticks(uint8_t sticks[4]) {
    for_each_connected_gamepad([&](const PlayerInput& pad) {
        for (int s = 0; s < 2; ++s) {
            uint8_t x = 128, y = 128;
            psx_stick_to_dualshock(Tamarind::sdl3::GetGamepadAxis(pad.gamepad, s * 2), Tamarind::sdl3::GetGamepadAxis(pad.gamepad, s * 2 + 1),
                                   controller_deadzone, g_runtime_settings.controller_anti_deadzone, &x, &y);
            if (x != 128 || y != 128) {
                sticks[s * 2] = x;
                sticks[s * 2 + 1] = y;
            }
        }
        return false;
    });
}

int pad_from_keyboard(int player_number) {
    if (!psx_host_window_focused()) return -1;
    return psx_keybinds_pad_word(psx_host_key_state(), player_number);
}

bool live_pad_mode(int port) {
    if (port < 0 || port >= kInputPlayers) return false;
    const PlayerInput& p = g_players[port];
    if (g_controller_mode_locked || p.mode == kModeNegcon || p.steering_wheel || policy_installed(port)) return false;
    if (g_mod_controller_mode_override[port] >= 0) return false;
    if (mod_controller_source_present(port) || mod_pad_transform_initial_type(port) >= 0) return false;
    if (sio_pad_on_multitap(static_cast<unsigned>(port))) return false;
    if (psx_netplay_active() || psx_selfcheck_input_locked() || psx_start_consumer_enabled()) return false;
    return true;
}

int assert_sio_pad_profile(int port, bool force) {
    if (port < 0 || port >= kInputPlayers) return kModeDigital;
    const PlayerInput& p = g_players[port];
    const int m = multitap_without_analog(port) ? static_cast<int>(kModeDigital) : static_cast<int>(p.mode);
    const bool live = live_pad_mode(port);
    const bool policy = policy_installed(port);
    const int result = live ? static_cast<int>(kModeDigital)
                            : policy ? static_cast<int>(g_mod_controller_policy[port].initial_mode) : m;
    sio_set_port_device(port, p.device == kDeviceMouse ? SIO_DEVICE_MOUSE
                              : p.device == kDeviceGuncon ? SIO_DEVICE_GUNCON
                                                          : SIO_DEVICE_PAD);
    sio_set_pad_connected(port, (p.device != kDeviceNone || force) ? 1 : 0);
    int capable = 0;
    if (policy) capable = static_cast<int>(g_mod_controller_policy[port].config_capable);
    else if (live) capable = 1;
    else capable = (m != kModeDigital || p.steering_wheel) ? 1 : 0;
    sio_set_pad_config_capable(port, capable);
    return result;
}

void toggle_live_pad_mode(int port) {
    if (!live_pad_mode(port) || !sio_get_pad_connected(static_cast<unsigned>(port))) return;
    if (savestate_menu_open || psx_rewind_is_open() || psx_runtime_menu_is_open() || savestate_input_guard_active()) {
        return;
    }
    const bool was_analog = sio_get_pad_analog(port) == SIO_PAD_ANALOG;
    if (sio_toggle_pad_mode(port)) host_osd_push(was_analog ? "Digital mode requested" : "Analog mode requested", 1500);
    else host_osd_push("Controller mode is locked by the game", 1500);
}

int capture_host_layer_pad(PsxNetPad* out, uint16_t buttons, const uint8_t sticks[4], bool neutral, bool view_only,
                           int port) {
    if (!out) return 0;
    if (port < 0 || port > 4) port = 0;
    bool analog;
    if (live_pad_mode(port)) analog = sio_get_pad_analog(port) == SIO_PAD_ANALOG || sio_get_pad_config_mode(port);
    else analog = !multitap_without_analog(port) && g_players[0].mode != kModeDigital;
    // Buttons the hotkey layer claimed, in SDL order, and their PS1 bits.
    static constexpr uint16_t kSdlToPs1[15] = {0x4000, 0x2000, 0x8000, 0x1000, 0x0001, 0,      0x0008, 0x0002,
                                               0x0004, 0x0400, 0x0800, 0x0010, 0x0040, 0x0080, 0x0020};
    for (int b = 0; b < 15; ++b) {
        if ((g_p1_claimed_buttons >> b) & 1) buttons |= kSdlToPs1[b];
    }
    out->buttons = buttons;
    if (!analog && !view_only) {
        if (sticks[0] < 116) out->buttons &= static_cast<uint16_t>(~0x0080);
        if (sticks[0] > 140) out->buttons &= static_cast<uint16_t>(~0x0020);
        if (sticks[1] < 116) out->buttons &= static_cast<uint16_t>(~0x0010);
        if (sticks[1] > 140) out->buttons &= static_cast<uint16_t>(~0x0040);
        std::memset(out->axis, 128, sizeof out->axis);
        out->type = 0;
    } else {
        std::memcpy(out->axis, sticks, 4);
        out->type = analog ? 1 : 0;
    }
    out->valid = 1;
    if (neutral) {
        out->buttons = 0xFFFF;
        std::memset(out->axis, 128, sizeof out->axis);
    }
    return 1;
}

int capture_pad_slot_view(int port, PsxNetPad* out, bool neutral, bool view_only) {
    if (!out || port < 0 || port >= kInputPlayers) return 0;
    *out = PsxNetPad{0xFFFF, {128, 128, 128, 128}, 0, 0};
    neutral = neutral || psx_host_ui_capture_active();
    if (port == 0 && g_headless) {
        uint16_t b = 0xFFFF;
        uint8_t sticks[4] = {128, 128, 128, 128}, lt = 0, rt = 0;
        if (debug_server_get_host_pad(&b, sticks, &lt, &rt)) {
            return capture_host_layer_pad(out, b, sticks, neutral, view_only, 0);
        }
    }
    const PlayerInput& p = g_players[port];
    const int number = port + 1;
    const bool dev = port == 0 && dev_any_input_enabled();
    PadSources src;
    src.any_controller = dev;
    if (p.device == kDeviceMouse || p.device == kDeviceGuncon) return 0;
    if (p.device == kDeviceNone) {
        if (!dev) return 0;
        src.own = false;
    }
    src.keyboard_echo = port == 0 ? !steam_desktop_echo_guard() : true;

    int base;
    if (live_pad_mode(port)) {
        base = (sio_get_pad_analog(port) == SIO_PAD_ANALOG || sio_get_pad_config_mode(port)) ? kModeAnalog
                                                                                            : kModeDigital;
    } else {
        base = multitap_without_analog(port) ? static_cast<int>(kModeDigital) : static_cast<int>(p.mode);
    }
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (base == kModeAnalog || base == kModeNegcon || p.steering_wheel || policy_installed(port) || view_only) {
        pad_sticks_for(p, number, sticks);
    }
    const int mode =
        controller_policy_resolve_mode(port, number, base, src, p, src.own ? policy_buttons(p, number) : 0xFFFF, sticks);
    const uint8_t type = type_for_mode(mode, p);
    if (neutral) {
        make_neutral(out, type);
        return 1;
    }
    const bool analog = type != 0 ? true : view_only;
    uint16_t buttons = src.own ? own_buttons(p, number, analog) : 0xFFFF;
    if (src.keyboard_echo) buttons &= static_cast<uint16_t>(pad_from_keyboard(number) & 0xFFFF);
    if (dev) {
        for_each_connected_gamepad([&](const PlayerInput& pad) {
            buttons &= controller_map_evaluate(pad.gamepad, controller_map_for(pad), controller_deadzone, analog,
                                               g_p1_claimed_buttons);
            return false;
        });
    }
    out->buttons = buttons;
    if (type != 0 || view_only) {
        if (src.keyboard_echo && psx_host_window_focused()) psx_keybinds_sticks(psx_host_key_state(), number, sticks);
        if (dev) dev_any_controller_sticks(sticks);
    }
    if (type == 0 && !view_only) std::memset(sticks, 128, sizeof sticks);
    std::memcpy(out->axis, sticks, 4);
    out->type = type;
    if (type == 3) fill_negcon(out, p);
    if (psx_host_ui_capture_active()) make_neutral(out, type);
    out->valid = 1;
    return 1;
}

int capture_pad_slot_exclusive(int player, PsxNetPad* out, int port) {
    if (!out) return 0;
    *out = PsxNetPad{0xFFFF, {128, 128, 128, 128}, 0, 0};
    if (player < 0 || player >= kInputPlayers) return 0;
    if (player == 0 && g_headless) {
        uint16_t b = 0xFFFF;
        uint8_t sticks[4] = {128, 128, 128, 128}, lt = 0, rt = 0;
        if (debug_server_get_host_pad(&b, sticks, &lt, &rt)) {
            return capture_host_layer_pad(out, b, sticks, false, false, port);
        }
    }
    const PlayerInput& p = g_players[player];
    if (p.device != kDeviceKeyboard && p.device != kDeviceGamepad) return 0;
    const int number = player + 1;
    PadSources src;
    src.keyboard_echo = player == 0 ? !steam_desktop_echo_guard() : true;
    const int base = multitap_without_analog(port) ? static_cast<int>(kModeDigital) : static_cast<int>(p.mode);
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (base == kModeAnalog || base == kModeNegcon || p.steering_wheel || policy_installed(player)) {
        pad_sticks_for(p, number, sticks);
    }
    const int mode = controller_policy_resolve_mode(player, number, base, src, p, policy_buttons(p, number), sticks);
    const uint8_t type = type_for_mode(mode, p);
    const bool analog = type != 0 ? true : p.steering_wheel != 0;
    out->buttons = p.device == kDeviceKeyboard ? policy_buttons(p, number) : pad_buttons_for(p, number, analog);
    if (type == 0) std::memset(sticks, 128, sizeof sticks);
    std::memcpy(out->axis, sticks, 4);
    out->type = type;
    if (type == 3) fill_negcon(out, p);
    out->valid = 1;
    return 1;
}

// ---- Player-1 queries of the hotkey layer ----

int p1_host_button_down(int button) {
    if (g_headless) {
        uint16_t b = 0xFFFF;
        uint8_t sticks[4], lt, rt;
        if (debug_server_get_host_pad(&b, sticks, &lt, &rt)) {
            static constexpr uint16_t kBits[15] = {0x4000, 0x2000, 0x8000, 0x1000, 0x0001, 0,      0x0008, 0x0002,
                                                   0x0004, 0x0400, 0x0800, 0x0010, 0x0040, 0x0080, 0x0020};
            if (button < 0 || button >= 15 || kBits[button] == 0) return 0;
            return (b & kBits[button]) == 0 ? 1 : 0;
        }
    }
    if (button < 0 || button > 25) return 0;
    return Tamarind::sdl3::GetGamepadButton(g_players[0].gamepad, button) ? 1 : 0;
}

int p1_host_axis_value(int axis) {
    if (g_headless) {
        uint16_t b;
        uint8_t sticks[4] = {128, 128, 128, 128}, lt = 0, rt = 0;
        if (debug_server_get_host_pad(&b, sticks, &lt, &rt)) {
            if (axis >= 0 && axis <= 3) return (sticks[axis] - 128) * 256;
            if (axis == 4) return lt * 128;
            if (axis == 5) return rt * 128;
            return 0;
        }
    }
    if (axis < 0 || axis > 5) return 0;
    return Tamarind::sdl3::GetGamepadAxis(g_players[0].gamepad, axis);
}

int title_pad_default(int) { return 1000 + (1 << g_title_direct_button); }

void pad_capture_reset() {
    controller_policy_reset();
    g_controller_mode_locked = false;
    g_force_digital_pads = false;
    g_title_direct_button = 0;
    s_dev_input = -1;
}
