// The netplay admit barrier.
#include "host/frame/netplay_admit.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/input/host_hotkeys.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/run_loop.h"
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
int no_tip_hold() { return 0; }
void stage(int seat, const PsxNetPad* pad) { psx_netplay_stage_local(seat, pad->buttons); }
uint32_t sdl_now() { return SDL_GetTicks(); }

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
    no_tip_hold,
    psx_netplay_local_slot,
    psx_netplay_input_player,
    stage,
    psx_netplay_poll_admit,
    psx_netplay_wait_recv,
    sdl_now,
    netplay_soft_exit,
};
NetplayAdmitSession s_session = kDefault;

bool s_desync_logged = false;
int64_t s_stall_limit = -1;

uint32_t monotonic_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

PsxNetPad neutral_pad() { return {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 1, 1}; }

// The pad of an explicit button word, shaped by the first player's pad type.
PsxNetPad pad_from_word(uint16_t word) {
    PsxNetPad pad = {word, {0x80, 0x80, 0x80, 0x80}, 0, 1};
    const PlayerInput& p = g_players[0];
    // The player's controller mode stands for its pad type.
    const int type = p.device == kDeviceNone ? 0 : static_cast<int>(p.mode);
    const int analog = p.device != kDeviceNone && p.mode == kModeAnalog ? 1 : 0;
    if (type == 1) {
        pad.axis[0] = !(word & 0x20) ? 255 : !(word & 0x80) ? 0 : 0x80;   // Right wins over Left
        pad.axis[1] = !(word & 0x40) ? 255 : !(word & 0x10) ? 0 : 0x80;   // Down wins over Up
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
    s_stall_limit = -1;
    s_desync_logged = false;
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
    if (buttons >= 0) {
        *out = pad_from_word(static_cast<uint16_t>(buttons));
        return;
    }
    int player = 0;
    if (!capture_local(out, &player)) *out = neutral_pad();
    psx_netplay_normalize_pad(out);
}

extern "C" void netplay_barrier_admit(int buttons) {
    if (!s_session.active()) return;
    if (s_stall_limit < 0) s_stall_limit = netplay_admit_stall_limit_ms();
    if (!g_headless && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_QUIT);
    }
    const uint32_t start = s_session.now_ms();
    uint32_t last_log = start;
    bool progress_armed = false;
    uint32_t progress_start = start;
    int best_lead = 0;
    bool ended = false;
    for (bool first = true; !ended; first = false) {
        const uint32_t now = s_session.now_ms();
        const bool running = s_session.is_running() != 0;
        char stall[8] = "";
        uint32_t tick = 0;
        int lead = 0;
        if (running) {
            s_session.wait_info(stall, sizeof stall, &tick, &lead);
            if (!progress_armed || lead > best_lead) {
                progress_armed = true;
                progress_start = now;
                best_lead = lead;
            }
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
        }
        if (s_session.poll_admit()) {
            s_desync_logged = false;
            break;
        }
        handle_events(ended);
        if (ended || psx_return_to_lobby_requested()) break;
        s_session.wait_recv(1);
    }
}

namespace {

// Present gaps of a timed session (PSX_NETPLAY_TIMING).
uint64_t s_last_present_ms = 0;
uint32_t s_present_gaps[128];
uint32_t s_present_gap_count = 0;

}  // namespace

extern "C" uint64_t netplay_note_present(void) {
    if (!s_session.active() || !psx_switch_on(PSX_SW_NETPLAY_TIMING)) return 0;
    uint64_t now = s_session.now_ms();
    if (now == 0) now = 1;
    if (s_last_present_ms && s_last_present_ms <= now && s_present_gap_count < 128) {
        s_present_gaps[s_present_gap_count++] = static_cast<uint32_t>(now - s_last_present_ms);
    }
    s_last_present_ms = now;
    return now;
}
