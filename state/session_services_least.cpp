// Smallest working form of the replay, rewind and self-check parts of
// the savestate subsystem: the netplay configuration comes from the
// switches record, nothing is ever recorded or played back and the shutdown
// entry points have nothing to finish (netplay's fixed answers are in
// netplay_services.cpp, the savestate requests in savestate_requests.cpp).
// As the host frame calls it: rewind stays closed and draws nothing, no capture runs and the self-check is off.
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void copy_address(char (&dst)[64], const char* src) {
    std::strncpy(dst, src, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

}  // namespace

extern "C" {

const char* g_replay_cli_path = nullptr;
const char* g_replay_cli_verdict = nullptr;
int g_replay_cli_fast = 0;

void psx_netplay_config_defaults(PsxNetplayConfig* config) {
    if (!config) return;
    std::memset(config, 0, sizeof *config);
    config->input_delay = 2;
    config->slot_count = 2;
}

void psx_netplay_apply_env(PsxNetplayConfig* config) {
    if (!config) return;
    if (psx_switch_on(PSX_SW_NETPLAY)) config->enabled = 1;
    if (const char* v = psx_switch(PSX_SW_NET_SLOT)) config->local_slot = std::atoi(v);
    if (const char* v = psx_switch(PSX_SW_NET_BIND)) copy_address(config->bind_address, v);
    if (const char* v = psx_switch(PSX_SW_NET_PEER)) copy_address(config->peer_address, v);
    if (const char* v = psx_switch(PSX_SW_NET_DELAY)) config->input_delay = std::atoi(v);
}

void replay_frontend_reset(void) {}
int replay_terminal_boundary_pending(void) { return 0; }
void replay_session_checkpoint_at_boundary(void) {}
void replay_frontend_shutdown(void) {}
void psx_rewind_shutdown(void) {}
int psx_rewind_discard_history(void) { return 0; }

}  // extern "C"

// ---- As the dispatch road and the GPU core poll it ----

extern "C" {

void psx_rewind_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_selfcheck_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_selfcheck_enabled(void) { return 0; }

}  // extern "C"

// ---- As the host frame calls it ----

extern "C" {


int psx_rewind_is_open(void) { return 0; }
int psx_rewind_title_blocked(void) { return 0; }
void psx_rewind_note_frame(void) {}
void psx_rewind_present_tick(uint32_t) {}
int psx_rewind_needs_present(void) { return 0; }
int psx_rewind_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
float psx_rewind_slide(void) { return 0.0f; }

void psx_selfcheck_flush_load(void) {}
int psx_selfcheck_input_locked(void) { return 0; }
int psx_selfcheck_resim_active(void) { return 0; }
void psx_selfcheck_finish_frame(int) {}

}  // extern "C"

// The netplay admit barrier as the host frame calls it: nothing to wait for.
extern "C" {

void netplay_barrier_admit(int) {}
void netplay_note_present(void) {}

}  // extern "C"

// As host input asks it: no replay owns player 1, the self-check neither
// mashes nor records, the Start diagnostics are off, no netplay session
// runs, and rewind requests are logged and refused.
extern "C" {

int replay_session_owns_p1(void) { return 0; }
int psx_selfcheck_mash_override(uint16_t*) { return 0; }
void psx_selfcheck_note_pad(int, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
int psx_start_consumer_enabled(void) { return 0; }
int psx_start_consumer_offline_frame(void) { return 0; }
void psx_start_consumer_note(int, int, uint16_t) {}
int psx_start_bisect_enabled(void) { return 0; }
void psx_start_bisect_log(const char*, int, int, int) {}
int netplay_sdl_start_held(int) { return 0; }
void netplay_soft_exit(const char*) {}
int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

void psx_rewind_toggle(void) { std::printf("tamarind: rewind is not available in this build\n"); }
int psx_rewind_set_title_blocked(int) { return 1; }
uint64_t replay_frontend_frame(void) { return 0; }

}  // extern "C"

// ---- What the in-game menus ask of savestates, rewind and netplay ----
// The rewind strip
// never opens, and there is no netplay session to save or load through.

extern "C" {

void psx_rewind_nav_held(int, int, int, int, uint32_t) {}
void replay_session_on_state_restore(void) {}

}  // extern "C"

// ---- What the debug server reads ----
// Rewind keeps nothing.

extern "C" {

int psx_rewind_enabled(void) { return 0; }
uint32_t psx_rewind_snap_count(void) { return 0; }
uint64_t psx_rewind_hd_residency_bytes(void) { return 0; }

}  // extern "C"
