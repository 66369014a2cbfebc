// Smallest working form of the savestate, replay, rewind and netplay
// subsystem: the netplay configuration comes from the switches record,
// nothing is ever recorded or played back, no snapshot request is ever
// pending, no netplay session runs (the rollback layer holds no block
// address) and the shutdown entry points have nothing to finish. The
// savestate, rewind and netplay subsystem replaces this file. As the host
// frame calls it: no state load is pending, rewind and the save-state menu
// stay closed and draw nothing, no capture runs and the self-check is off.
#include "state/session_services.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include "host/start_flags.h"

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
    if (env_switch_on(PSX_SW_NETPLAY)) config->enabled = 1;
    if (const char* v = psx_switch(PSX_SW_NET_SLOT)) config->local_slot = std::atoi(v);
    if (const char* v = psx_switch(PSX_SW_NET_BIND)) copy_address(config->bind_address, v);
    if (const char* v = psx_switch(PSX_SW_NET_PEER)) copy_address(config->peer_address, v);
    if (const char* v = psx_switch(PSX_SW_NET_DELAY)) config->input_delay = std::atoi(v);
}

void psx_netplay_cold_reset(void) {}

// No session, so no CD bisect log. The scope is kept for the slot names the
// savestate service will make.
int psx_netplay_cd_bisect_active(void) { return 0; }

static int s_disc_scope = 0;
void savestate_set_disc_scope(int disc) { s_disc_scope = disc < 0 ? 0 : disc; }
int savestate_disc_scope(void) { return s_disc_scope; }
void psx_netplay_shutdown(void) {}
void replay_frontend_reset(void) {}
int replay_terminal_boundary_pending(void) { return 0; }
void replay_session_checkpoint_at_boundary(void) {}
void replay_frontend_shutdown(void) {}
void psx_rewind_shutdown(void) {}

}  // extern "C"

// ---- As the dispatch road and the GPU core poll it ----

extern "C" {

uint32_t g_psx_savestate_pending;

void savestate_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_rewind_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_selfcheck_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_netplay_poll_snap(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_netplay_active(void) { return 0; }
int psx_selfcheck_enabled(void) { return 0; }
int psx_netplay_rb_recover_null_pc(CPUState* ctx, uint32_t* pc_out) {
    (void)ctx;
    if (pc_out) *pc_out = 0;
    return 0;
}
uint32_t psx_netplay_rb_sticky_bb_pc(void) { return 0; }

}  // extern "C"

// ---- As the host frame calls it ----

extern "C" {

int savestate_take_load_failed(void) { return 0; }
int savestate_take_load_completed(void) { return 0; }
int savestate_title_blocked(void) { return 0; }
int psx_mod_netplay_savestates_supported(void) { return 1; }
void psx_savestate_menu_set_unavailable(const char*) {}
void psx_savestate_menu_set_state(int, int) {}
int psx_savestate_menu_needs_present(void) { return 0; }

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

void psx_capture_begin(void) {}
int psx_capture_vblank(void) { return 0; }
void psx_capture_input(int* port1, int* port2) {
    if (port1) *port1 = 0xFFFF;
    if (port2) *port2 = 0xFFFF;
}

void psx_selfcheck_flush_load(void) {}
int psx_selfcheck_input_locked(void) { return 0; }
int psx_selfcheck_resim_active(void) { return 0; }
void psx_selfcheck_finish_frame(int) {}

}  // extern "C"

// Netplay queries of the host frame: no session, nothing resimulated.
extern "C" {

int psx_netplay_is_resimulating(void) { return 0; }
int psx_netplay_is_host(void) { return 0; }
void psx_netplay_finish_frame(void) {}
int psx_netplay_catchup_budget(void) { return 0; }
void psx_netplay_catchup_consume_frame(void) {}
void psx_netplay_rb_flush_resume(void) {}
int psx_netplay_rb_tip_holding(void) { return 0; }
void netplay_barrier_admit(int) {}
void netplay_note_present(void) {}
uint32_t psx_netplay_sim_tick(void) { return 0; }

}  // extern "C"

// As host input asks it: no replay owns player 1, the self-check neither
// mashes nor records, the Start diagnostics are off, no netplay session
// runs, and rewind and savestate requests are logged and refused.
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
int psx_netplay_input_player(void) { return 0; }
void netplay_soft_exit(const char*) {}
int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

void psx_rewind_toggle(void) { std::printf("tamarind: rewind is not available in this build\n"); }
int psx_rewind_set_title_blocked(int) { return 1; }
void savestate_set_title_blocked(int) {}
int savestate_request_save(int slot) {
    std::printf("tamarind: savestate: save of slot %d is not available in this build\n", slot);
    return 0;
}
int savestate_request_load(int slot) {
    std::printf("tamarind: savestate: load of slot %d is not available in this build\n", slot);
    return 0;
}
const char* savestate_root_dir(void) { return ""; }
uint64_t replay_frontend_frame(void) { return 0; }
int savestate_restored_into_guest(void) { return 0; }

}  // extern "C"
