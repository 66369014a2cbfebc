// Per-frame pad sampling and the pad adapter: what each emulated port
// presents to the game this frame, and how it is written to the serial port.
#include "host/input/pad_input.h"

#include "debug/host_frame_diag.h"
#include "host/frame/host_frame.h"
#include "host/input/controller_map.h"
#include "host/input/host_hotkeys.h"
#include "host/input/input_overrides.h"
#include "host/input/mod_input.h"
#include "host/input/psx_keybinds.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <SDL.h>

#include <cstring>

bool g_controller_ports_swapped = false;
uint16_t g_replay_p1_buttons = 0xFFFF;
uint8_t g_replay_p1_sticks[4] = {128, 128, 128, 128};
uint32_t g_savestate_input_guard_min_until = 0;
uint32_t g_savestate_input_guard_max_until = 0;

namespace {

struct Opposites {
    uint16_t winner_v = 0;
    uint16_t winner_h = 0;
    uint16_t prev_held = 0;
};
Opposites s_opposites[kInputPlayers];
int s_raw_opposites = -1;  // PSX_PAD_RAW_OPPOSITES, read once

constexpr uint16_t kVertical = 0x0050, kHorizontal = 0x00A0;

bool raw_opposites() {
    if (s_raw_opposites < 0) {
        const char* v = psx_switch(PSX_SW_PAD_RAW_OPPOSITES);
        s_raw_opposites = (v && v[0] == '1') ? 1 : 0;
    }
    return s_raw_opposites != 0;
}

// One opposite pair of the held mask (active high); returns the bits to
// release.
uint16_t resolve_pair(uint16_t held, uint16_t prev, uint16_t mask, uint16_t& winner) {
    const uint16_t now = held & mask;
    if (now != mask) {
        winner = 0;
        return 0;
    }
    const uint16_t before = prev & mask;
    if (before == mask) return winner ? static_cast<uint16_t>(mask & ~winner) : mask;
    if (before == 0) {
        winner = 0;
        return mask;
    }
    winner = static_cast<uint16_t>(mask & ~before);
    return before;
}

bool swap_allowed() {
    return !psx_netplay_active() && !sio_get_multitap() && !psx_selfcheck_input_locked() &&
           !mod_controller_source_present(0) && !mod_controller_source_present(1);
}

void neutral_axes(PsxNetPad* out) {
    out->axis[0] = 128;
    const uint8_t rest = out->type == 3 ? 0 : 128;
    out->axis[1] = out->axis[2] = out->axis[3] = rest;
}

// ---- Adapter callbacks ----

int cb_capture_local(void*, int port, PsxNetPad* out, int neutral) {
    return capture_pad_slot_view(port, out, neutral != 0, false);
}
int cb_source_sample(void*, int port, PSXModControllerState* state, int* released) {
    return mod_controller_source_sample(port, state, released);
}
void cb_mouse_reset(void*) { psx_local_mouse_reset(); }
void cb_mouse_fold(void*, int valid, int type, uint16_t buttons, uint8_t* axis2, uint8_t* axis3) {
    psx_local_mouse_pad(valid != 0, type != 0, buttons, *axis2, *axis3);
}
int cb_pad_transform(void*, int port, const PSXModPadFrame* frame, const PSXModPadOutput* prior, PSXModPadOutput* out) {
    return mod_pad_transform_run(port, frame, prior, out);
}
int cb_host_pad(void*, int port, uint16_t* buttons, uint8_t axes[4]) {
    PsxNetPad view;
    if (!capture_pad_slot_view(port, &view, false, true)) return 0;
    *buttons = view.buttons;
    std::memcpy(axes, view.axis, 4);
    return 1;
}

const PadExtOps kAdapter = {
    nullptr,          pad_ext_guard_active, cb_capture_local, cb_source_sample, pad_ext_source_release,
    pad_ext_source_resolve, cb_mouse_reset, cb_mouse_fold,    pad_ext_host_extras, cb_pad_transform,
    cb_host_pad,
};

void write_pad(unsigned port, const PsxNetPad* pad) {
    sio_set_pad_state_slot(static_cast<int>(port), pad->buttons);
    if (pad->type == 3) {
        sio_set_pad_sticks(static_cast<int>(port), pad->axis[0], 128, 128, 128);
        sio_set_pad_negcon(static_cast<int>(port), pad->axis[2], pad->axis[3], pad->axis[1]);
    } else {
        sio_set_pad_sticks(static_cast<int>(port), pad->axis[0], pad->axis[1], pad->axis[2], pad->axis[3]);
        sio_set_pad_negcon(static_cast<int>(port), 0, 0, 0);
    }
}

uint32_t (*s_ticks_source)() = nullptr;

uint32_t ticks() { return s_ticks_source ? s_ticks_source() : SDL_GetTicks(); }

}  // namespace

void input_guard_set_ticks_for_test(uint32_t (*source)()) { s_ticks_source = source; }

bool put_replay_pads() {
    if (!replay_session_owns_p1()) return false;
    sio_set_pad_state_slot(1, 0xFFFF);
    sio_set_pad_sticks(1, 128, 128, 128, 128);
    sio_set_pad_state_slot(0, g_replay_p1_buttons);
    sio_set_pad_sticks(0, g_replay_p1_sticks[0], g_replay_p1_sticks[1], g_replay_p1_sticks[2],
                       g_replay_p1_sticks[3]);
    return true;
}

void sample_pad_into_sio(int override) {
    sio_set_pads_swapped(g_controller_ports_swapped && swap_allowed() ? 1 : 0);
    if (put_replay_pads()) return;
    uint16_t mash = 0xFFFF;
    if (override >= 0 || psx_selfcheck_mash_override(&mash)) {
        psx_local_mouse_reset();
        apply_input_override_to_sio(override >= 0 ? override : mash);
        return;
    }
    const bool mouse_player = any_player_uses(kDeviceMouse);
    int n = g_offline_pad_count;
    if (mouse_player && n < 2) n = 2;
    if (n > 5) n = 5;
    if (!mouse_player && n < 1) n = 1;
    const bool start_diag = psx_start_consumer_enabled() != 0;
    const uint32_t frame = start_diag ? psx_start_consumer_offline_frame() : 0;
    for (int port = 0; port < n; ++port) {
        PsxNetPad pad;
        if (!pad_ext_resolve(&kAdapter, port, &pad)) continue;
        apply_pad_slot_to_sio(port, pad);
        if (start_diag) psx_start_consumer_note(port, frame, pad.buttons);
        if (port == 0 && psx_start_bisect_enabled()) {
            const int32_t slot = sio_get_pad_buttons_slot(0);
            psx_start_bisect_log("offline", frame, netplay_sdl_start_held(0) ? 1 : 0, (pad.buttons & 0x0008) ? 0 : 1,
                                 -1, (slot & 0x0008) ? 0 : 1, 0, 0, 0);
        }
    }
    if (!g_headless) host_mouse_and_guncon_frame();
}

void pad_take_transform_output(PsxNetPad* out, const PSXModPadOutput& result) {
    out->buttons = static_cast<uint16_t>(result.buttons);
    out->type = static_cast<uint8_t>(result.type);
    if (out->type == 0) {
        std::memset(out->axis, 128, sizeof out->axis);
    } else if (out->type == 3) {
        out->axis[0] = static_cast<uint8_t>(result.axis[0]);
        out->axis[1] = static_cast<uint8_t>(result.negcon_l);
        out->axis[2] = static_cast<uint8_t>(result.negcon_i);
        out->axis[3] = static_cast<uint8_t>(result.negcon_ii);
    } else {
        for (int i = 0; i < 4; ++i) out->axis[i] = static_cast<uint8_t>(result.axis[i]);
    }
}

int pad_adapter_resolve(int port, PsxNetPad* out) { return pad_ext_resolve(&kAdapter, port, out); }

int pad_ext_resolve(const PadExtOps* ops, int port, PsxNetPad* out) {
    if (!ops || !out) return 0;
    void* user = ops->user;
    const int guard = ops->guard_active ? ops->guard_active(user) : 0;
    bool sourced = false;
    PSXModControllerState state{};
    int released = 0;
    if (ops->source_sample && ops->source_sample(user, port, &state, &released)) {
        if (released) {
            ops->source_release(user, port, out);
            if (port == 0) ops->mouse_reset(user);
            return 1;
        }
        PsxNetPad local;
        const int got = ops->capture_local(user, port, &local, guard);
        *out = PsxNetPad{static_cast<uint16_t>(state.buttons), {128, 128, 128, 128}, 0, 0};
        if (got) out->buttons &= local.buttons;
        ops->source_resolve(user, port, &state, guard, out);
        sourced = true;
    } else if (!ops->capture_local(user, port, out, guard)) {
        if (port == 0) ops->mouse_reset(user);
        return 0;
    }
    if (ops->pad_transform) {
        PSXModPadOutput prior{40, out->buttons, out->type, {out->axis[0], out->axis[1], out->axis[2], out->axis[3]},
                              0, 0, 0};
        PSXModPadFrame frame{44,
                             static_cast<uint32_t>(port),
                             out->buttons,
                             {out->axis[0], out->axis[1], out->axis[2], out->axis[3]},
                             out->type,
                             0,
                             0,
                             0};
        if (out->type == 0 && !guard && !sourced && ops->host_pad) {
            uint16_t b = 0xFFFF;
            uint8_t axes[4] = {128, 128, 128, 128};
            if (ops->host_pad(user, port, &b, axes)) {
                frame.buttons = b;
                for (int i = 0; i < 4; ++i) frame.axis[i] = axes[i];
            }
        }
        if (ops->host_extras) ops->host_extras(user, port, &frame.host_flags, &frame.left_trigger, &frame.right_trigger);
        if (sourced) frame.host_flags |= 8;
        PSXModPadOutput result = prior;
        if (guard) {
            frame.left_trigger = frame.right_trigger = 0;
            if (ops->pad_transform(user, port, &frame, &prior, &result)) {
                out->buttons = 0xFFFF;
                out->type = static_cast<uint8_t>(result.type);
                neutral_axes(out);
            } else {
                if (port == 0) ops->mouse_reset(user);
                return 1;
            }
        } else if (ops->pad_transform(user, port, &frame, &prior, &result)) {
            pad_take_transform_output(out, result);
        }
    }
    if (port != 0) return 1;
    if (guard || out->type == 3) ops->mouse_reset(user);
    else ops->mouse_fold(user, out->valid, out->type, out->buttons, &out->axis[2], &out->axis[3]);
    return 1;
}

uint16_t pad_resolve_opposites(int port, uint16_t buttons) {
    if (port < 0 || port >= kInputPlayers) return buttons;
    Opposites& o = s_opposites[port];
    const uint16_t held = static_cast<uint16_t>(~buttons);
    uint16_t release = resolve_pair(held, o.prev_held, kVertical, o.winner_v);
    release |= resolve_pair(held, o.prev_held, kHorizontal, o.winner_h);
    o.prev_held = held;
    return buttons | release;
}

void apply_pad_slot_to_sio(int port, const PsxNetPad& in) {
    PsxNetPad pad = in;
    if (!raw_opposites()) pad.buttons = pad_resolve_opposites(port, pad.buttons);
    if (live_pad_mode(port)) psx_pad_update_input(static_cast<unsigned>(port), &pad);
    else psx_pad_apply_to_sio(static_cast<unsigned>(port), &pad);
    psx_selfcheck_note_pad(port, pad.buttons, pad.axis[0], pad.axis[1], pad.axis[2], pad.axis[3], pad.type);
}

void psx_pad_update_input(unsigned port, const PsxNetPad* pad) {
    if (port > 4 || !pad) return;
    write_pad(port, pad);
}

void psx_pad_apply_to_sio(unsigned port, const PsxNetPad* pad) {
    if (port > 4 || !pad) return;
    if (sio_pad_on_multitap(port) && !sio_get_multitap_analog()) sio_set_pad_config_capable(static_cast<int>(port), 0);
    write_pad(port, pad);
    sio_request_pad_type(static_cast<int>(port), pad->type > 3 ? 0u : pad->type);
}

void psx_netplay_normalize_pad(PsxNetPad* pad) {
    if (!pad) return;
    pad->valid = 1;
    if (pad->type > 3) pad->type = 0;
    const auto snap = [](uint8_t& a) {
        if (a >= 105 && a <= 151) a = 128;
    };
    if (pad->type == 0) {
        std::memset(pad->axis, 128, sizeof pad->axis);
    } else if (pad->type == 3) {
        snap(pad->axis[0]);
    } else {
        for (uint8_t& a : pad->axis) snap(a);
    }
}

int pad_ext_live(const LocalInputState* s) {
    if (!s) return 0;
    const uint32_t any = s->override_pending | s->headless | s->netplay | s->netplay_resim | s->selfcheck_locked |
                         s->selfcheck_resim | s->render_pass | s->savestate_menu | s->rewind_open | s->input_guard |
                         s->host_ui;
    return any == 0 ? 1 : 0;
}

bool local_mouse_live(int override) {
    const LocalInputState s{override >= 0 ? 1u : 0u,
                            g_headless ? 1u : 0u,
                            psx_netplay_active() ? 1u : 0u,
                            psx_netplay_is_resimulating() ? 1u : 0u,
                            psx_selfcheck_input_locked() ? 1u : 0u,
                            psx_selfcheck_resim_active() ? 1u : 0u,
                            g_psx_render_pass_active ? 1u : 0u,
                            savestate_menu_open ? 1u : 0u,
                            psx_rewind_is_open() ? 1u : 0u,
                            savestate_input_guard_active() ? 1u : 0u,
                            psx_host_ui_capture_active() ? 1u : 0u};
    return pad_ext_live(&s) != 0;
}

bool local_mouse_frame_live(int override) {
    if (psx_capture_requested() || any_player_uses(kDeviceMouse)) return false;
    return local_mouse_live(override);
}

int pad_ext_guard_active(void*) { return savestate_input_guard_active() ? 1 : 0; }

void arm_input_guard() {
    const uint32_t now = ticks();
    g_savestate_input_guard_min_until = now + 90;
    g_savestate_input_guard_max_until = now + 700;
    if (g_savestate_input_guard_max_until == 0) g_savestate_input_guard_max_until = 1;
}

bool input_guard_anything_held() {
    if (psx_host_window_focused()) {
        const uint8_t* keys = psx_host_key_state();
        if (keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER] || keys[SDL_SCANCODE_SPACE] ||
            keys[SDL_SCANCODE_L]) {
            return true;
        }
    }
    if ((pad_from_keyboard(1) & 0xFFFF) != 0xFFFF) return true;
    bool held = false;
    for_each_connected_gamepad([&](const PlayerInput& pad) {
        for (int b = 0; b < 26 && !held; ++b) held = Tamarind::sdl3::GetGamepadButton(pad.gamepad, b);
        return held;
    });
    return held;
}

bool savestate_input_guard_active() {
    if (g_savestate_input_guard_max_until == 0) return false;
    const uint32_t now = ticks();
    if (static_cast<int32_t>(now - g_savestate_input_guard_max_until) >= 0) {
        g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
        return false;
    }
    if (static_cast<int32_t>(now - g_savestate_input_guard_min_until) < 0) return true;
    if (input_guard_anything_held()) return true;
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    return false;
}

void pad_ext_host_extras(void*, int port, uint32_t* flags, uint32_t* left_trigger, uint32_t* right_trigger) {
    if (!flags || !left_trigger || !right_trigger) return;
    *flags = *left_trigger = *right_trigger = 0;
    if (port < 0 || port > 4) return;
    if (port == 0 && g_headless) {
        uint16_t b;
        uint8_t sticks[4], lt = 0, rt = 0;
        if (debug_server_get_host_pad(&b, sticks, &lt, &rt)) {
            *flags = 7;
            *left_trigger = lt;
            *right_trigger = rt;
            return;
        }
    }
    const PlayerInput& p = g_players[port];
    if (p.device != kDeviceGamepad || !p.gamepad) return;
    *flags = 1;
    if (Tamarind::sdl3::GamepadHasAxis(p.gamepad, 4)) {
        *flags |= 2;
        *left_trigger = trigger_to_byte(Tamarind::sdl3::GetGamepadAxis(p.gamepad, 4));
    }
    if (Tamarind::sdl3::GamepadHasAxis(p.gamepad, 5)) {
        *flags |= 4;
        *right_trigger = trigger_to_byte(Tamarind::sdl3::GetGamepadAxis(p.gamepad, 5));
    }
}

void pad_ext_source_release(void*, int port, PsxNetPad* out) {
    const int mode = assert_sio_pad_profile(port, port == 0 && dev_any_input_enabled());
    *out = PsxNetPad{0xFFFF, {128, 128, 128, 128}, static_cast<uint8_t>(mode == kModeAnalog ? 1 : 0), 1};
}

void controller_port_swap_toggle() {
    if (!swap_allowed()) {
        host_osd_push(psx_netplay_active() ? "Port swap is unavailable during netplay"
                                           : "Port swap is unavailable with this input setup",
                      1800);
        return;
    }
    g_controller_ports_swapped = !g_controller_ports_swapped;
    sio_set_pads_swapped(g_controller_ports_swapped ? 1 : 0);
    psx_local_mouse_reset();
    arm_input_guard();
    host_osd_push(g_controller_ports_swapped ? "Controller 1 is in console port 2" : "Controller 1 is in console port 1",
                  1800);
}

void pad_input_reset() {
    for (Opposites& o : s_opposites) o = Opposites{};
    s_raw_opposites = -1;
    g_controller_ports_swapped = false;
    g_replay_p1_buttons = 0xFFFF;
    std::memset(g_replay_p1_sticks, 128, sizeof g_replay_p1_sticks);
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    pad_capture_reset();
    host_mouse_reset();
}
