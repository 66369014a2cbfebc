#include "host/input/rumble.h"

#include "config/runtime_settings.h"
#include "host/video/sdl_shim.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cstdio>

bool g_jogcon_ffb = false;
uint32_t g_rumble_vblank = 0;

namespace {

struct ModRumble {
    uint8_t small_on;
    uint8_t large;
    uint8_t active;
    uint8_t pad;
    uint32_t stamp;
};
ModRumble g_mod_rumble[kInputPlayers];

int s_trace = -1;  // PSX_RUMBLE_TRACE, read once

constexpr uint32_t kEffectMs = 120;

bool trace_on() {
    if (s_trace < 0) {
        const char* v = psx_switch(PSX_SW_RUMBLE_TRACE);
        s_trace = (v && v[0] && v[0] != '0') ? 1 : 0;
    }
    return s_trace != 0;
}

void ffb_play(JogconHaptic* r, const PsxJogconFfb* cmd, uint32_t length_ms) {
    if (!r || !r->haptic || !cmd) return;
    if (r->constant_id >= 0) {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        e.constant.direction.dir[0] = 1;
        e.constant.length = length_ms;
        e.constant.level = cmd->constant;
        Tamarind::sdl3::UpdateHapticEffect(r->haptic, r->constant_id, &e);
        if (cmd->constant != 0) Tamarind::sdl3::RunHapticEffect(r->haptic, r->constant_id, 1);
        else Tamarind::sdl3::StopHapticEffect(r->haptic, r->constant_id);
    }
    if (r->spring_id >= 0) {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_SPRING;
        e.condition.direction.type = SDL_HAPTIC_CARTESIAN;
        e.condition.direction.dir[0] = 1;
        e.condition.length = length_ms;
        e.condition.right_sat[0] = e.condition.left_sat[0] = 0xFFFF;
        const int16_t coeff = static_cast<int16_t>(std::min<int>(cmd->spring, 32767));
        e.condition.right_coeff[0] = e.condition.left_coeff[0] = coeff;
        Tamarind::sdl3::UpdateHapticEffect(r->haptic, r->spring_id, &e);
        if (cmd->spring != 0) Tamarind::sdl3::RunHapticEffect(r->haptic, r->spring_id, 1);
        else Tamarind::sdl3::StopHapticEffect(r->haptic, r->spring_id);
    }
}

void ffb_stop(JogconHaptic* r) {
    if (r && r->haptic) Tamarind::sdl3::StopHapticEffects(r->haptic);
}

// Force feedback of one player for this frame.
void jogcon_frame(int i, PlayerInput& p, bool trace) {
    PsxJogconFfb cmd{0, 0};
    uint8_t command = 0, strength = 0;
    bool played = false;
    if (g_jogcon_ffb && sio_get_pad_analog(i) == SIO_PAD_JOGCON) {
        sio_get_pad_jogcon_motor(i, &command, &strength);
        if (!p.haptic_tried && p.gamepad) {
            p.haptic_tried = 1;
            if (psx_jogcon_haptic_open(&p.jogcon, Tamarind::sdl3::GetGamepadJoystick(p.gamepad))) {
                std::printf("tamarind runtime: EXPERIMENTAL JogCon force feedback on slot %d (constant %s, spring "
                            "%s)\n",
                            i + 1, p.jogcon.constant_id >= 0 ? "yes" : "no", p.jogcon.spring_id >= 0 ? "yes" : "no");
            }
        }
        cmd = jogcon_ffb_command(command, strength, g_runtime_settings.jogcon_ffb_invert != 0);
        if (cmd.constant != 0 || cmd.spring != 0) {
            PsxJogconHapticBackend backend;
            psx_jogcon_haptic_backend(&backend, &p.jogcon);
            backend.play(backend.record, &cmd, kEffectMs);
            p.jogcon.running = 1;
            played = true;
        }
    }
    if (!played && p.jogcon.running) {
        ffb_stop(&p.jogcon);
        p.jogcon.running = 0;
    }
    if (trace && (cmd.constant != p.jogcon.last_constant || cmd.spring != p.jogcon.last_spring)) {
        std::printf("tamarind ffb: slot=%d jogcon cmd=%u strength=%u constant=%d spring=%u host=%s\n", i + 1, command,
                    strength, cmd.constant, cmd.spring, p.jogcon.haptic ? "wheel" : "none");
    }
    p.jogcon.last_constant = cmd.constant;
    p.jogcon.last_spring = cmd.spring;
}

void motors_frame(int i, PlayerInput& p, bool trace) {
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(i, &small, &large);
    const ModRumble& m = g_mod_rumble[i];
    if (m.active && g_rumble_vblank - m.stamp <= 7) {
        if (m.small_on && small == 0) small = 255;
        large = std::max(large, m.large);
    }
    const bool first = !p.rumble_sent;
    const bool changed = small != p.last_small || large != p.last_large;
    if (p.gamepad) {
        bool send = false;
        uint16_t low = static_cast<uint16_t>(large * 257), high = small ? 0xFFFF : 0;
        uint32_t ms = 100;
        if (first) {
            send = small || large;
        } else if (changed) {
            send = true;
            if (!small && !large) ms = 0;
        } else {
            send = small || large;
        }
        if (send) {
            if (!Tamarind::sdl3::RumbleGamepad(p.gamepad, low, high, ms) && !p.rumble_refusal_logged) {
                p.rumble_refusal_logged = 1;
                std::fprintf(stderr, "tamarind runtime: controller for slot %d rejected rumble: %s\n", i + 1,
                             SDL_GetError());
            }
            if (trace && (first || changed)) std::printf("tamarind rumble: slot=%d small=%u large=%u\n", i + 1, small, large);
        }
    } else if (trace && (first || changed)) {
        std::printf("tamarind rumble: slot=%d small=%u large=%u host=none\n", i + 1, small, large);
    }
    p.last_small = small;
    p.last_large = large;
    p.rumble_sent = 1;
}

}  // namespace

PsxJogconFfb jogcon_ffb_command(uint8_t command, uint8_t strength_byte, bool invert) {
    const int strength = (strength_byte & 0x0F) * 32767 / 15;
    const int c = command & 0x0F;
    if (c == 0 || strength == 0) return {0, 0};
    if (c >= 3) return {0, static_cast<uint16_t>(strength)};
    int force = c == 1 ? strength : -strength;
    if (invert) force = -force;
    return {static_cast<int16_t>(force), 0};
}

void update_controller_rumble() {
    const bool trace = trace_on();
    ++g_rumble_vblank;
    for (int i = 0; i < kInputPlayers; ++i) {
        jogcon_frame(i, g_players[i], trace);
        motors_frame(i, g_players[i], trace);
    }
}

int psx_mod_set_host_rumble(unsigned port, int small_on, unsigned large) {
    if (port > 4) return 0;
    if (psx_netplay_active()) {
        if (psx_netplay_is_resimulating()) return 1;
        int local = psx_netplay_input_player();
        if (local < 0 || local > 4) local = 0;
        if (static_cast<int>(port) != local) return 1;
        port = static_cast<unsigned>(local);
    }
    ModRumble& m = g_mod_rumble[port];
    m.small_on = small_on != 0;
    m.large = static_cast<uint8_t>(std::min(large, 255u));
    m.active = 1;
    m.stamp = g_rumble_vblank;
    return 1;
}

void psx_jogcon_ffb_set_player_enabled(int enabled) {
    const bool on = enabled != 0;
    if (on == g_jogcon_ffb) return;
    g_jogcon_ffb = on;
    if (!on) {
        for (PlayerInput& p : g_players) {
            if (p.jogcon.running) ffb_stop(&p.jogcon);
            p.jogcon.running = 0;
            p.jogcon.last_constant = 0;
            p.jogcon.last_spring = 0;
        }
    }
    std::printf("tamarind: EXPERIMENTAL JogCon wheel force feedback %s (player setting)\n", on ? "on" : "off");
}

bool psx_jogcon_ffb_player_enabled() { return g_jogcon_ffb; }

int psx_jogcon_haptic_open(JogconHaptic* r, SDL_Joystick* joystick) {
    if (!r) return 0;
    r->haptic = nullptr;
    r->constant_id = r->spring_id = -1;
    if (!joystick) return 0;
    if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return 0;
    SDL_Haptic* h = Tamarind::sdl3::OpenHapticFromJoystick(joystick);
    if (!h) return 0;
    const uint32_t features = Tamarind::sdl3::GetHapticFeatures(h);
    if (features & SDL_HAPTIC_CONSTANT) {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        e.constant.direction.dir[0] = 1;
        e.constant.length = kEffectMs;
        r->constant_id = Tamarind::sdl3::CreateHapticEffect(h, &e);
    }
    if (features & SDL_HAPTIC_SPRING) {
        SDL_HapticEffect e{};
        e.type = SDL_HAPTIC_SPRING;
        e.condition.direction.type = SDL_HAPTIC_CARTESIAN;
        e.condition.length = kEffectMs;
        e.condition.right_sat[0] = e.condition.left_sat[0] = 0xFFFF;
        r->spring_id = Tamarind::sdl3::CreateHapticEffect(h, &e);
    }
    if (r->constant_id < 0 && r->spring_id < 0) {
        Tamarind::sdl3::CloseHaptic(h);
        r->constant_id = r->spring_id = -1;
        return 0;
    }
    if (r->constant_id < 0) r->constant_id = -1;
    if (r->spring_id < 0) r->spring_id = -1;
    r->haptic = h;
    return 1;
}

void psx_jogcon_haptic_close(JogconHaptic* r) {
    if (!r) return;
    if (r->haptic) {
        Tamarind::sdl3::StopHapticEffects(r->haptic);
        Tamarind::sdl3::CloseHaptic(r->haptic);
    }
    r->haptic = nullptr;
    r->constant_id = r->spring_id = -1;
}

void psx_jogcon_haptic_backend(PsxJogconHapticBackend* out, JogconHaptic* record) {
    if (!out) return;
    out->record = record;
    out->play = ffb_play;
    out->stop = ffb_stop;
}

void jogcon_haptic_stop(JogconHaptic& record) { ffb_stop(&record); }

void jogcon_ffb_stop_all() {
    for (PlayerInput& p : g_players) {
        if (!p.jogcon.running) continue;
        ffb_stop(&p.jogcon);
        p.jogcon.running = 0;
    }
}

void rumble_reset_mod_entries() {
    for (ModRumble& m : g_mod_rumble) m = ModRumble{};
}

void rumble_reset() {
    rumble_reset_mod_entries();
    g_rumble_vblank = 0;
    g_jogcon_ffb = false;
    s_trace = -1;
}
