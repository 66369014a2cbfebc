// The netplay admit barrier: before the guest first runs and at every
// vertical blank of a session, the guest waits until the session admits
// the next tick. While waiting the window stays responsive, the local pad
// is sampled and staged, and a vanished peer or a stall ends the match
// through the soft exit.
#pragma once

#include <cstdint>

#include "host/input/psx_net_pad.h"

// What the barrier asks of the session; the netplay services of this build
// by default (no session ever runs, so the barrier returns at once).
struct NetplayAdmitSession {
    int (*active)();
    int (*is_running)();
    // Stall text (at most 7 characters), tick and lead while running.
    int (*wait_info)(char* stall, int cap, uint32_t* tick, int* lead);
    void (*pump)();
    void (*touch_peer_liveness)();
    int (*peer_disconnected)(int timeout_ms);
    int (*running_liveness_timeout_ms)();
    int (*in_load_barrier)();
    int (*consume_load_apply_failed)();
    uint32_t (*boot_mismatch_since_ms)();
    void (*link_diag)(char* text, uint64_t size);
    void (*lobby_pump)();
    int (*input_desync)(uint32_t* tick, uint32_t* local, uint32_t* remote);
    int (*needs_local_sample)();
    int (*tip_holding)();
    int (*local_slot)();
    int (*input_player)();
    void (*stage_local)(int seat, const PsxNetPad* pad);
    int (*poll_admit)();
    void (*wait_recv)(int timeout_ms);
    // Milliseconds of the wait's clock.
    uint32_t (*now_ms)();
    void (*soft_exit)(const char* code);
};
// Null restores the defaults.
void netplay_admit_set_session(const NetplayAdmitSession* session);

// The admit stall limit: PSX_NET_ADMIT_STALL_MS when it is a decimal number
// in 2,000..600,000, else 20,000 (read at every call; the barrier keeps
// its first answer).
uint32_t netplay_admit_stall_limit_ms();
// The local pad: an explicit active-low button word (buttons >= 0), or the
// first player device that yields one, or the neutral pad.
void netplay_admit_local_pad(int buttons, PsxNetPad* out);
