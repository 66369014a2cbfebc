// Mod controller sources, pad transforms and the read-back of player input.
#include "host/input/mod_input.h"

#include "debug/host_frame_diag.h"
#include "host/frame/host_frame.h"
#include "host/input/controller_map.h"
#include "host/input/host_hotkeys.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPorts = 5;
constexpr uint32_t kReportEvery = 600;

struct Source {
    PSXModControllerSourceFn fn = nullptr;
    bool connected = false;
    bool release_pending = false;
    bool cache_valid = false;
    PSXModControllerState cached{};
    int cached_released = 0;
    uint32_t invalid = 0;
};
Source s_sources[kPorts];

struct Transform {
    PSXModPadTransform desc{};
    bool active = false;
    bool release_pending = false;
    uint32_t invalid = 0;
};
Transform s_transforms[kPorts];

PSXModControllerState neutral_state() { return {28, 0xFFFF, 128, 128, 128, 128, 1}; }

bool state_valid(const PSXModControllerState& s) {
    return s.size == 28 && s.buttons <= 0xFFFF && s.lx <= 255 && s.ly <= 255 && s.rx <= 255 && s.ry <= 255 &&
           s.analog <= 1;
}

bool output_valid(const PSXModPadOutput& o, uint32_t allowed) {
    if (o.size != 40 || o.buttons > 0xFFFF || o.type > 3 || !((allowed >> o.type) & 1)) return false;
    for (uint32_t a : o.axis) {
        if (a > 255) return false;
    }
    return o.negcon_i <= 255 && o.negcon_ii <= 255 && o.negcon_l <= 255;
}

PSXModPadOutput neutral_output(uint32_t type) { return {40, 0xFFFF, type, {128, 128, 128, 128}, 0, 0, 0}; }

void cache(Source& s, const PSXModControllerState& state, int released) {
    s.cached = state;
    s.cached_released = released;
    s.cache_valid = true;
}

}  // namespace

int psx_mod_set_controller_source(unsigned port, PSXModControllerSourceFn source) {
    if (port >= kPorts) return 0;
    Source& s = s_sources[port];
    if (!source && s.fn) s.release_pending = true;
    if (source) s.release_pending = false;
    s.fn = source;
    s.connected = source != nullptr;
    s.cache_valid = false;
    s.invalid = 0;
    return 1;
}

int psx_mod_set_controller_source_connected(unsigned port, unsigned connected) {
    if (port >= kPorts || !s_sources[port].fn || connected > 1) return 0;
    s_sources[port].connected = connected != 0;
    return 1;
}

int mod_controller_source_present(int port) { return port >= 0 && port < kPorts && s_sources[port].fn ? 1 : 0; }

int mod_controller_source_connected(int port) {
    return port >= 0 && port < kPorts && s_sources[port].fn && s_sources[port].connected ? 1 : 0;
}

void mod_controller_source_begin_frame(void) {
    for (Source& s : s_sources) s.cache_valid = false;
}

void mod_controller_source_reset(void) {
    for (Source& s : s_sources) {
        const bool had = s.fn != nullptr;
        s = Source{};
        s.release_pending = had;
    }
}

int mod_controller_source_sample(int port, PSXModControllerState* state, int* released) {
    if (released) *released = 0;
    if (!state || port < 0 || port >= kPorts) return 0;
    Source& s = s_sources[port];
    if (s.cache_valid) {
        *state = s.cached;
        if (released) *released = s.cached_released;
        return 1;
    }
    if (!s.fn) {
        if (!s.release_pending) return 0;
        s.release_pending = false;
        *state = neutral_state();
        if (released) *released = 1;
        cache(s, *state, 1);
        return 1;
    }
    *state = neutral_state();
    if (s.release_pending) {
        s.release_pending = false;
        if (released) *released = 1;
        cache(s, *state, 1);
        return 1;
    }
    PSXModControllerState got = neutral_state();
    if (s.fn(&got)) {
        if (state_valid(got)) {
            if (got.analog == 0) got.lx = got.ly = got.rx = got.ry = 128;
            *state = got;
        } else {
            ++s.invalid;
            if ((s.invalid - 1) % kReportEvery == 0) {
                std::fprintf(stderr,
                             "tamarind: mod controller source (player %u) returned an invalid state (struct_size %u, "
                             "expected %u; buttons 0x%x lx %u ly %u rx %u ry %u analog %u); delivering neutral (%u so "
                             "far)\n",
                             static_cast<unsigned>(port), got.size, 28u, got.buttons, got.lx, got.ly, got.rx, got.ry,
                             got.analog, s.invalid);
            }
        }
    }
    cache(s, *state, 0);
    return 1;
}

void pad_ext_source_resolve(void*, int port, const PSXModControllerState* state, int guard, PsxNetPad* out) {
    if (!state || !out || port < 0 || port >= kPorts) return;
    const PlayerInput& p = g_players[port];
    const bool tap_digital = sio_pad_on_multitap(static_cast<unsigned>(port)) && !sio_get_multitap_analog();
    if (!mod_controller_source_connected(port)) {
        out->buttons = static_cast<uint16_t>(state->buttons);
        out->axis[0] = static_cast<uint8_t>(state->lx);
        out->axis[1] = static_cast<uint8_t>(state->ly);
        out->axis[2] = static_cast<uint8_t>(state->rx);
        out->axis[3] = static_cast<uint8_t>(state->ry);
        out->valid = 0;
        out->type = state->analog ? 1 : 0;
        sio_set_pad_connected(port, 0);
        return;
    }
    out->valid = 1;
    out->axis[0] = static_cast<uint8_t>(state->lx);
    out->axis[1] = static_cast<uint8_t>(state->ly);
    out->axis[2] = static_cast<uint8_t>(state->rx);
    out->axis[3] = static_cast<uint8_t>(state->ry);
    int base = tap_digital ? static_cast<int>(kModeDigital) : static_cast<int>(p.mode);
    const int32_t ov = g_mod_controller_mode_override[port];
    if ((ov == 1 || ov == 2) && !tap_digital) base = ov;
    const int requested = state->analog ? base : static_cast<int>(kModeDigital);
    PadSources src;
    src.own = p.device != kDeviceNone;
    src.keyboard_echo = port == 0 ? !steam_desktop_echo_guard() : true;
    src.any_controller = port == 0 && dev_any_input_enabled();
    const uint8_t sticks[4] = {out->axis[0], out->axis[1], out->axis[2], out->axis[3]};
    const int mode = controller_policy_resolve_mode(port, port + 1, requested, src, p, out->buttons, sticks);
    if (state->analog && !tap_digital && mode == kModeAnalog) {
        out->type = 1;
    } else {
        out->type = 0;
        std::memset(out->axis, 128, sizeof out->axis);
    }
    if (guard) {
        out->buttons = 0xFFFF;
        std::memset(out->axis, 128, sizeof out->axis);
    }
    sio_set_pad_connected(port, 1);
    const ModControllerPolicy& pol = g_mod_controller_policy[port];
    sio_set_pad_config_capable(port, pol.callback ? static_cast<int>(pol.config_capable)
                                                  : (requested != kModeDigital ? 1 : 0));
}

int psx_mod_set_pad_transform(unsigned port, const PSXModPadTransform* d) {
    if (port >= kPorts) return 0;
    Transform& t = s_transforms[port];
    if (!d) {
        if (t.active) t.release_pending = true;
        t.active = false;
        t.desc = PSXModPadTransform{};
        return 1;
    }
    const bool ok = d->size == 24 && d->transform && d->allowed_types >= 1 && d->allowed_types <= 15 &&
                    d->initial_type <= 3 && ((d->allowed_types >> d->initial_type) & 1);
    if (!ok) {
        std::fprintf(stderr,
                     "tamarind: mod pad transform (player %u) rejected: struct_size %u (expected %u), callback %s, "
                     "allowed_types 0x%x, initial_type %u\n",
                     port, d->size, 24u, d->transform ? "set" : "NULL", d->allowed_types, d->initial_type);
        return 0;
    }
    t.desc = *d;
    t.active = true;
    t.release_pending = false;
    t.invalid = 0;
    return 1;
}

void mod_pad_transform_reset(void) {
    for (Transform& t : s_transforms) {
        const bool was = t.active;
        t = Transform{};
        t.release_pending = was;
    }
}

int mod_pad_transform_initial_type(int port) {
    if (port < 0 || port >= kPorts || !s_transforms[port].active) return -1;
    return static_cast<int>(s_transforms[port].desc.initial_type);
}

int mod_pad_transform_run(int port, const PSXModPadFrame* frame, const PSXModPadOutput* prior, PSXModPadOutput* out) {
    if (port < 0 || port >= kPorts || !frame || !out) return 0;
    Transform& t = s_transforms[port];
    if (!t.active && !t.release_pending) return 0;
    if (!t.active) {
        t.release_pending = false;
        *out = neutral_output(frame->type);
        return 1;
    }
    PSXModPadOutput io = prior ? *prior
                               : PSXModPadOutput{40, frame->buttons, frame->type,
                                                 {frame->axis[0], frame->axis[1], frame->axis[2], frame->axis[3]}, 0, 0,
                                                 0};
    const PSXModPadOutput prefilled = io;
    if (!t.desc.transform(frame, &io)) {
        *out = prefilled;
        return 1;
    }
    if (output_valid(io, t.desc.allowed_types)) {
        *out = io;
        return 1;
    }
    ++t.invalid;
    if ((t.invalid - 1) % kReportEvery == 0) {
        std::fprintf(stderr,
                     "tamarind: mod pad transform (player %u) returned an invalid frame (struct_size %u, type %u, "
                     "buttons 0x%x); delivering neutral (%u so far)\n",
                     static_cast<unsigned>(port), io.size, io.type, io.buttons, t.invalid);
    }
    *out = neutral_output(frame->type);
    return 1;
}

int psx_mod_read_local_pad_sticks(unsigned player, uint8_t out[4]) {
    if (!out) return 0;
    std::memset(out, 128, 4);
    if (player > 4 || psx_netplay_active() || psx_netplay_is_resimulating()) return 0;
    const PlayerInput& p = g_players[player];
    if (p.device == kDeviceKeyboard || (p.device == kDeviceGamepad && p.gamepad)) {
        pad_sticks_for(p, static_cast<int>(player) + 1, out);
        return 1;
    }
    if (player == 0 && dev_any_input_enabled()) {
        if (psx_host_window_focused()) psx_keybinds_sticks(psx_host_key_state(), 1, out);
        dev_any_controller_sticks(out);
        return 1;
    }
    return 0;
}

int psx_mod_read_digital_pad(int bypass, PSXModDigitalPadState* st, uint16_t initial, uint32_t* out) {
    if (!st || st->size != sizeof(PSXModDigitalPadState) || !out) return 0;
    SioPadHistory h{};
    const bool applies = !host_frame_override_injected() && bypass == 0 && !debug_server_input_override_active() &&
                         !psx_netplay_active() && g_offline_pad_count == 1 && local_mouse_live(-1) &&
                         !psx_local_mouse_installed() && !sio_get_multitap() && !mod_controller_source_present(0) &&
                         !g_mod_controller_policy[0].callback && mod_pad_transform_initial_type(0) < 0 &&
                         g_mod_controller_mode_override[0] < 0 && sio_get_resolved_digital_pad(0, &h);
    if (!applies) {
        std::memset(st, 0, sizeof *st);
        st->size = sizeof(PSXModDigitalPadState);
        return 0;
    }
    const uint64_t frame = s_frame_count;
    bool reinit = !st->valid || st->generation != h.generation || (frame != st->frame && frame != st->frame + 1);
    for (int b = 0; b < 16 && !reinit; ++b) {
        if ((h.presses[b] - st->last_counts[b]) + st->pending[b] > 4) reinit = true;
    }
    if (reinit) {
        std::memset(st->pending, 0, sizeof st->pending);
        std::memcpy(st->last_counts, h.presses, sizeof st->last_counts);
        st->frame = frame;
        st->generation = h.generation;
        st->last_buttons = initial;
        st->valid = 1;
        return 0;
    }
    if (frame == st->frame) {
        *out = st->last_buttons;
        return 1;
    }
    uint32_t buttons = 0;
    for (int b = 0; b < 16; ++b) {
        st->pending[b] += h.presses[b] - st->last_counts[b];
        st->last_counts[b] = h.presses[b];
        const uint32_t bit = 1u << b;
        const bool now = (h.last_pressed & bit) != 0;
        bool report;
        if (st->last_buttons & bit) {
            report = st->pending[b] ? false : now;
        } else if (st->pending[b]) {
            --st->pending[b];
            report = true;
        } else {
            report = now;
        }
        if (report) buttons |= bit;
    }
    st->last_buttons = buttons;
    st->frame = frame;
    *out = buttons;
    return 1;
}

void mod_input_reset() {
    for (Source& s : s_sources) s = Source{};
    for (Transform& t : s_transforms) t = Transform{};
    psx_local_mouse_clear();
}
