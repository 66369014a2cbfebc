// Smallest working form of the savestate, replay, rewind and netplay
// subsystem: the netplay configuration comes from the switches record,
// nothing is ever recorded or played back, no snapshot request is ever
// pending, no netplay session runs (the rollback layer holds no block
// address) and the shutdown entry points have nothing to finish. The
// savestate, rewind and netplay subsystem replaces this file.
#include "state/session_services.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "state/state_hooks.h"

#include "host/start_flags.h"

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
