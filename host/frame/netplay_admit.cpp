// The netplay admit barrier.
#include "host/frame/netplay_admit.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "debug/freeze_heartbeat.h"
#include "debug/host_frame_diag.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/psx_keybinds.h"
#include "host/input/pad_input.h"
#include "host/input/host_hotkeys.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/video/sw_present.h"
#include "mods/mod_netplay_plans.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "state/host_frame_state.h"
#include "state/netplay_config.h"
#include "state/netplay_services.h"
#include "state/netplay_start.h"
#include "state/state_hooks.h"

namespace {

constexpr uint32_t kBarrierTimeoutMs = 90000;
constexpr uint32_t kBootMismatchGraceMs = 3000;
constexpr uint32_t kWaitLogMs = 2000;

int lead_info(char* stall, int cap, uint32_t* tick, int* lead) {
    return psx_netplay_admit_wait_info(stall, cap, tick, lead);
}
int peer_gone(int) { return psx_netplay_peer_disconnected(); }
void stage(int seat, const PsxNetPad* pad) { psx_netplay_stage_local(seat, pad->buttons); }
uint32_t sdl_now() { return SDL_GetTicks(); }
int holds_picture() {
    return psx_netplay_rb_tip_holding() || psx_netplay_rb_media_kf_busy() ||
           (psx_netplay_rb_fmv_media_active() && psx_netplay_rollback_mode() && !psx_netplay_is_resimulating());
}
int present_held() {
    if (g_gl_active) return gl_renderer_present_hold_last() ? 1 : 0;
    if (g_vk_active || !sdl_renderer || !host_frame_holds_sw_frame()) return 0;
    host_represent_held_frame();
    return 1;
}

const NetplayAdmitSession kDefault = {
    psx_netplay_active,
    psx_netplay_is_running,
    lead_info,
    psx_netplay_pump,
    psx_netplay_touch_peer_liveness,
    peer_gone,
    psx_netplay_running_liveness_timeout_ms,
    psx_netplay_in_load_barrier,
    psx_netplay_consume_load_apply_failed,
    psx_netplay_rb_boot_dig0_mismatch_since_ms,
    psx_netplay_link_diag,
    psx_lobby_pump,
    psx_netplay_input_desync,
    psx_netplay_needs_local_sample,
    psx_netplay_rb_tip_holding,
    psx_netplay_local_slot,
    psx_netplay_input_player,
    stage,
    psx_netplay_poll_admit,
    psx_netplay_wait_recv,
    sdl_now,
    netplay_soft_exit,
    psx_netplay_is_spectator,
    psx_netplay_sim_tick,
    psx_netplay_rb_flush_resume,
    holds_picture,
    freeze_heartbeat_set_paused,
    starvation_watchdog_heartbeat,
    present_held,
    psx_netplay_pad_trace_dev,
    debug_server_get_host_pad,
    psx_host_counter,
};
NetplayAdmitSession s_session = kDefault;

bool s_desync_logged = false;
int64_t s_stall_limit = -1;

// Timing statistics of the session (tri-state switch, read once).
int s_timing_on = -1;
NetplayTiming s_timing{};
uint64_t s_last_admit_end = 0;
uint64_t s_last_present_ms = 0;

// The last re-present of a held frame.
bool s_hold_presented = false;
uint32_t s_hold_last_ms = 0;

bool timing_on() {
    if (s_timing_on < 0) s_timing_on = psx_switch_on(PSX_SW_NETPLAY_TIMING) ? 1 : 0;
    return s_timing_on != 0;
}

uint32_t monotonic_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

PsxNetPad neutral_pad() { return {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 1, 1}; }

// The pad of an explicit button word, shaped by the first player's pad type
// and the mods' controller policy.
PsxNetPad pad_from_word(uint16_t word) {
    PsxNetPad pad = {word, {0x80, 0x80, 0x80, 0x80}, 0, 1};
    const PlayerInput& p = g_players[0];
    // The player's controller mode stands for its pad type; developer input
    // drives player 1 without a device of its own.
    const int type = p.device != kDeviceNone ? static_cast<int>(p.mode) : dev_any_input_enabled() ? 1 : 0;
    const int analog = p.device != kDeviceNone && p.mode == kModeAnalog ? 1 : 0;
    int answer = 0;  // no policy, or one that answered neither 1 nor 2
    if (g_mod_controller_policy[0].callback) {
        const uint32_t dpad = (word & 0x00F0) != 0x00F0 ? 1 : 0;
        answer = controller_policy_ask(0, 0, type == 2 ? 2 : 1, 0, dpad, word, pad.axis);
    }
    if (answer == 2) {
        pad.type = static_cast<uint8_t>(2 * analog);
    } else if (answer == 1 || type == 1) {
        pad.axis[0] = !(word & 0x20) ? 255 : !(word & 0x80) ? 0 : 0x80;  // Right wins over Left
        pad.axis[1] = !(word & 0x40) ? 255 : !(word & 0x10) ? 0 : 0x80;  // Down wins over Up
        pad.type = static_cast<uint8_t>(analog + 1);
    } else {
        pad.type = analog ? 2 : type == 3 ? 3 : 0;
    }
    return pad;
}

// Each candidate player at most once: the input player, player 0, the local
// slot, then players 1..4.
bool capture_local(PsxNetPad* out, int* player_used) {
    const int slot = s_session.local_slot();
    int input = s_session.input_player();
    if (input < 0 || input > 4) input = 0;
    const int port = slot >= 0 ? slot : input;
    int order[8] = {input, 0, slot, 1, 2, 3, 4, -1};
    bool tried[5] = {};
    for (int player : order) {
        if (player < 0 || player > 4 || tried[player]) continue;
        tried[player] = true;
        if (capture_pad_slot_exclusive(player, out, port)) {
            *player_used = player;
            return true;
        }
    }
    *player_used = input;
    return false;
}

PsxNetPad sample_local(int buttons) {
    PsxNetPad pad;
    netplay_admit_local_pad(buttons, &pad);
    return pad;
}

void soft_exit(const char* code, bool& ended) {
    s_session.soft_exit(code);
    ended = true;
}

// The window's events while not admitted; false when the match ended.
void handle_events(bool& ended) {
    if (g_headless || !SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (!ended && SDL_PollEvent(&e)) {
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN) && steam_desktop_echo_guard()) continue;
        if (host_input_sink_offer(e)) continue;
        if (e.type == SDL_QUIT) {
            soft_exit("sdl_window_close", ended);
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
            soft_exit("netplay_barrier_escape", ended);
        } else if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) {
            refresh_player_devices();
        }
    }
    if (!ended && !psx_start_bisect_no_gc_update_in_admit()) SDL_GameControllerUpdate();
}

}  // namespace

void netplay_admit_set_session(const NetplayAdmitSession* session) {
    s_session = session ? *session : kDefault;
    if (!s_session.is_spectator) s_session.is_spectator = kDefault.is_spectator;
    if (!s_session.sim_tick) s_session.sim_tick = kDefault.sim_tick;
    if (!s_session.flush_resume) s_session.flush_resume = kDefault.flush_resume;
    if (!s_session.holds_picture) s_session.holds_picture = kDefault.holds_picture;
    if (!s_session.heartbeat_paused) s_session.heartbeat_paused = kDefault.heartbeat_paused;
    if (!s_session.watchdog) s_session.watchdog = kDefault.watchdog;
    if (!s_session.present_held) s_session.present_held = kDefault.present_held;
    if (!s_session.pad_trace) s_session.pad_trace = kDefault.pad_trace;
    if (!s_session.debug_pad) s_session.debug_pad = kDefault.debug_pad;
    if (!s_session.counter) s_session.counter = kDefault.counter;
    s_stall_limit = -1;
    s_desync_logged = false;
    s_timing_on = -1;
    s_timing = NetplayTiming{};
    s_last_admit_end = 0;
    s_last_present_ms = 0;
    s_hold_presented = false;
    s_hold_last_ms = 0;
}

uint32_t netplay_admit_stall_limit_ms() {
    const char* v = psx_switch(PSX_SW_NET_ADMIT_STALL_MS);
    if (v && *v) {
        char* end = nullptr;
        const long ms = std::strtol(v, &end, 10);
        if (*end == '\0' && ms >= 2000 && ms <= 600000) return static_cast<uint32_t>(ms);
    }
    return 20000;
}

void netplay_admit_local_pad(int buttons, PsxNetPad* out) {
    if (!out) return;
    const int slot = s_session.local_slot();
    int input = s_session.input_player();
    if (input < 0 || input > 4) input = 0;
    bool sampled = false;
    if (buttons >= 0) {
        *out = pad_from_word(static_cast<uint16_t>(buttons));
    } else if (g_headless) {
        uint16_t b = 0xFFFF;
        uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80}, lt = 0, rt = 0;
        if (s_session.debug_pad(&b, sticks, &lt, &rt)) {
            capture_host_layer_pad(out, b, sticks, false, false, slot);
        } else if (TamarindV4::mod_runtime_netplay_content_negotiation()) {
            *out = pad_from_word(0xFFFF);
        } else {
            *out = neutral_pad();
        }
    } else {
        sampled = true;
        int player = input;
        if (!capture_local(out, &player)) *out = neutral_pad();
        psx_netplay_normalize_pad(out);
        const int start = netplay_sdl_start_held(player);
        s_session.pad_trace(player, 1, start, out->buttons);
        psx_start_bisect_log("cap", s_session.sim_tick(), start, (out->buttons & 0x0008) ? 0 : 1, -1, -1, 0,
                             s_session.tip_holding(), psx_netplay_is_resimulating());
    }
    if (!TamarindV4::mod_runtime_netplay_input_active() || s_session.is_spectator() || slot < 0 || slot > 4) return;
    PSXModPadFrame frame{44, static_cast<uint32_t>(slot), out->buttons, {out->axis[0], out->axis[1], out->axis[2],
                         out->axis[3]}, out->type, 0, 0, 0};
    if (sampled) pad_ext_host_extras(nullptr, input, &frame.host_flags, &frame.left_trigger, &frame.right_trigger);
    PSXModPadOutput result{};
    if (mod_pad_transform_run(slot, &frame, nullptr, &result)) pad_take_transform_output(out, result);
}

extern "C" void netplay_barrier_admit(int buttons) {
    if (!s_session.active()) return;
    if (s_stall_limit < 0) s_stall_limit = netplay_admit_stall_limit_ms();
    if (!g_headless && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_QUIT);
    }
    const uint32_t start = s_session.now_ms();
    const bool timed = timing_on();
    const uint64_t counter_start = timed ? s_session.counter() : 0;
    if (timed && s_last_admit_end) {
        ++s_timing.frames;
        s_timing.guest_ticks += counter_start - s_last_admit_end;
    }
    // A wait for the peers is no freeze of the emulation.
    s_session.heartbeat_paused(1);
    uint32_t last_log = start;
    bool progress_armed = false;
    uint32_t progress_start = start;
    int last_lead = 0;
    bool ended = false;
    for (bool first = true; !ended; first = false) {
        const uint32_t now = s_session.now_ms();
        const bool running = s_session.is_running() != 0;
        char stall[8] = "";
        uint32_t tick = 0;
        int lead = 0;
        if (running) {
            s_session.wait_info(stall, sizeof stall, &tick, &lead);
            if (!progress_armed || lead > last_lead) {
                progress_armed = true;
                progress_start = now;
            }
            last_lead = lead;
        }
        s_session.pump();
        if (first) s_session.touch_peer_liveness();
        const bool load = s_session.in_load_barrier() != 0;
        if (s_session.peer_disconnected(running && !load ? s_session.running_liveness_timeout_ms() : 0)) {
            soft_exit("netplay_peer_disconnect", ended);
            break;
        }
        if (netplay_boot_mismatch_final(s_session.boot_mismatch_since_ms(), monotonic_ms(), kBootMismatchGraceMs)) {
            std::printf("tamarind: netplay boot digest mismatch held %u ms \xE2\x80\x94 returning to lobby\n",
                        kBootMismatchGraceMs);
            soft_exit("netplay_boot_mismatch", ended);
            break;
        }
        if (s_session.consume_load_apply_failed()) {
            soft_exit("netplay_load_failed", ended);
            break;
        }
        const char* shown = stall[0] ? stall : "?";
        const uint32_t waited = now - start;
        if (load && waited >= kBarrierTimeoutMs) {
            std::fprintf(stderr, "tamarind: netplay state barrier timeout sim=%u stall=%s lead=%d \xE2\x80\x94 returning "
                                 "to lobby\n", tick, shown, lead);
            soft_exit("netplay_load_stall", ended);
            break;
        }
        if (!running && !load && waited >= kBarrierTimeoutMs) {
            std::fprintf(stderr, "tamarind: netplay link stall timeout sim=%u stall=%s lead=%d \xE2\x80\x94 returning "
                                 "to lobby\n", tick, shown, lead);
            soft_exit("netplay_link_stall", ended);
            break;
        }
        if (running && now - progress_start >= static_cast<uint32_t>(s_stall_limit)) {
            std::fprintf(stderr, "tamarind: netplay admit stall timeout sim=%u stall=%s lead=%d \xE2\x80\x94 returning "
                                 "to lobby\n", tick, shown, lead);
            soft_exit("netplay_admit_stall", ended);
            break;
        }
        if (now - last_log >= kWaitLogMs) {
            last_log = now;
            const uint32_t since = running && progress_armed ? now - progress_start : waited;
            std::fprintf(stderr, "tamarind: netplay admit waiting sim=%u stall=%s lead=%d (%llums%s)\n", tick, shown,
                         lead, static_cast<unsigned long long>(since), running ? "" : ", linking");
            if (!running) {
                char diag[320] = "";
                s_session.link_diag(diag, sizeof diag);
                std::fprintf(stderr, "tamarind: netplay link not up: %s\n", diag);
            }
        }
        s_session.lobby_pump();
        uint32_t desync_tick = 0, local = 0, remote = 0;
        if (s_session.input_desync(&desync_tick, &local, &remote)) {
            if (!s_desync_logged) {
                s_desync_logged = true;
                std::printf("tamarind: netplay INPUT desync tick=%u local=%08x remote=%08x \xE2\x80\x94 stalled\n",
                            desync_tick, local, remote);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            continue;
        }
        if (s_session.needs_local_sample() || (s_session.tip_holding() && !psx_start_bisect_no_tiphold_capture())) {
            const PsxNetPad pad = sample_local(buttons);
            s_session.stage_local(s_session.local_slot(), &pad);
        } else if (psx_start_bisect_spin_log() && !g_headless) {
            int input = s_session.input_player();
            if (input < 0 || input > 4) input = 0;
            psx_start_bisect_log("spin", s_session.sim_tick(), netplay_sdl_start_held(input), -1, -1, -1, 0,
                                 s_session.tip_holding(), 0);
        }
        if (s_session.poll_admit()) {
            s_desync_logged = false;
            if (timed) {
                s_last_admit_end = s_session.counter();
                s_timing.admit_ticks += s_last_admit_end - counter_start;
            }
            break;
        }
        s_session.heartbeat_paused(0);
        s_session.flush_resume();
        s_session.heartbeat_paused(1);
        handle_events(ended);
        if (ended || psx_return_to_lobby_requested()) break;
        if (s_session.holds_picture()) netplay_hold_last_present_tick();
        s_session.wait_recv(1);
        s_session.watchdog();
    }
    s_session.heartbeat_paused(0);
}

extern "C" uint64_t netplay_note_present(void) {
    if (!s_session.active() || !timing_on()) return 0;
    uint64_t now = s_session.now_ms();
    if (now == 0) now = 1;
    if (s_last_present_ms && s_last_present_ms <= now && s_timing.gap_count < 128) {
        s_timing.gaps[s_timing.gap_count++] = static_cast<uint32_t>(now - s_last_present_ms);
    }
    s_last_present_ms = now;
    return now;
}

extern "C" void netplay_hold_last_present_tick(void) {
    const long rounded = std::lround(g_frame_period_ms);
    const uint32_t interval = static_cast<uint32_t>(std::clamp(rounded, 8L, 33L));
    if (g_gl_active) gl_renderer_set_interpolation_suspended(1);
    const uint32_t now = s_session.now_ms();
    if (s_hold_presented && s_hold_last_ms <= now && now - s_hold_last_ms < interval) return;
    if (!s_session.present_held()) return;
    netplay_note_present();
    s_hold_presented = true;
    s_hold_last_ms = now;
}

extern "C" int netplay_sdl_start_held(int player) {
    if (player < 0 || player > 4) return 0;
    const PlayerInput& p = g_players[player];
    if (p.device == kDeviceGamepad) {
        return p.gamepad && SDL_GameControllerGetButton(p.gamepad, SDL_CONTROLLER_BUTTON_START) ? 1 : 0;
    }
    if (p.device != kDeviceKeyboard || !psx_host_window_focused()) return 0;
    return (psx_keybinds_pad_word(psx_host_key_state(), player + 1) & 0x0008) ? 0 : 1;
}

bool netplay_timing_take(NetplayTiming* out) {
    if (!out || !timing_on() || s_timing.frames == 0) return false;
    *out = s_timing;
    s_timing = NetplayTiming{};
    return true;
}

void netplay_gap_stats(uint32_t* gaps, uint32_t n, uint32_t* p95, uint32_t* max) {
    *p95 = *max = 0;
    if (!gaps || n == 0) return;
    std::sort(gaps, gaps + n);
    *max = gaps[n - 1];
    *p95 = gaps[(static_cast<uint64_t>(n) * 95 - 95) / 100];
}

std::string netplay_timing_text(NetplayTiming& t, uint64_t replay_ticks, uint64_t frequency) {
    const double frames = static_cast<double>(t.frames ? t.frames : 1);
    const double ms_per_tick = frequency ? 1000.0 / static_cast<double>(frequency) : 0.0;
    uint32_t p95 = 0, max = 0;
    netplay_gap_stats(t.gaps, t.gap_count, &p95, &max);
    char text[192];
    std::snprintf(text, sizeof text,
                  " | guest=%.2f ms/f admit=%.2f ms/f replay=%.0f%% present_gap_p95=%u ms max=%u ms (n=%llu)",
                  static_cast<double>(t.guest_ticks) * ms_per_tick / frames,
                  static_cast<double>(t.admit_ticks) * ms_per_tick / frames,
                  static_cast<double>(replay_ticks) * 100.0 / frames, p95, max,
                  static_cast<unsigned long long>(t.gap_count));
    return text;
}
