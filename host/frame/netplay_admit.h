// The netplay admit barrier: before the guest first runs and at every
// vertical blank of a session, the guest waits until the session admits
// the next tick. While waiting the window stays responsive, the local pad
// is sampled and staged, and a vanished peer or a stall ends the match
// through the soft exit.
#pragma once

#include <cstdint>
#include <string>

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
    // Members from here on may be left null: the defaults stand in.
    int (*is_spectator)();
    uint32_t (*sim_tick)();
    // The rollback's flush while the freeze heartbeat runs.
    void (*flush_resume)();
    // The session holds the picture (tip hold, media keyframe, movie under
    // rollback): the last frame is shown again.
    int (*holds_picture)();
    void (*heartbeat_paused)(int paused);
    void (*watchdog)();
    // Presents the last frame again; 1 when something was presented.
    int (*present_held)();
    void (*pad_trace)(int player, int source, int start_held, uint16_t buttons);
    // The debug server's host pad (headless runs); 1 when it holds one.
    int (*debug_pad)(uint16_t* buttons, uint8_t* axes, uint8_t* left, uint8_t* right);
    // The performance counter (timing statistics).
    uint64_t (*counter)();
};
// Null restores the defaults; null members of a given session take the
// defaults' answers.
void netplay_admit_set_session(const NetplayAdmitSession* session);

// Timing statistics of a session (PSX_NETPLAY_TIMING): admitted frames,
// counter ticks spent in the guest between barriers and waiting in them,
// and the gaps between presents.
struct NetplayTiming {
    uint64_t frames;
    uint64_t guest_ticks;
    uint64_t admit_ticks;
    uint32_t gaps[128];
    uint32_t gap_count;
};
// Takes them and starts counting afresh; false (nothing taken) when timing is
// off or no frame was admitted since the last take.
bool netplay_timing_take(NetplayTiming* out);
// The 95th percentile and the longest of n gaps (sorted in place); 0 for no
// gaps.
void netplay_gap_stats(uint32_t* gaps, uint32_t n, uint32_t* p95, uint32_t* max);
// The telemetry line's netplay part (" | guest=... (n=...)"), for frames > 0.
std::string netplay_timing_text(NetplayTiming& timing, uint64_t replay_ticks, uint64_t frequency);

// The admit stall limit: PSX_NET_ADMIT_STALL_MS when it is a decimal number
// in 2,000..600,000, else 20,000 (read at every call; the barrier keeps
// its first answer).
uint32_t netplay_admit_stall_limit_ms();
// The local pad: an explicit active-low button word (buttons >= 0) shaped by
// player 1's pad type and the mods' controller policy; headless, the debug
// server's pad; else the first player device that yields one, or the
// neutral pad; then the mods' netplay transform of the local slot.
void netplay_admit_local_pad(int buttons, PsxNetPad* out);
