// Smallest working form of the remaining netplay parts of the
// savestate subsystem: the netplay configuration comes from the switches
// record, nothing is ever recorded or played back and the shutdown entry
// points have nothing to finish (netplay's fixed answers are in
// netplay_services.cpp, the savestate requests in savestate_requests.cpp,
// rewind in rewind.cpp, the self-check in self_check.cpp).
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

}  // extern "C"

// The netplay admit barrier as the host frame calls it: nothing to wait for.
extern "C" {

void netplay_barrier_admit(int) {}
void netplay_note_present(void) {}

}  // extern "C"

// As host input asks it: no replay owns player 1, the Start diagnostics
// are off, no netplay session runs.
extern "C" {

int psx_start_consumer_enabled(void) { return 0; }
int psx_start_consumer_offline_frame(void) { return 0; }
void psx_start_consumer_note(int, int, uint16_t) {}
int psx_start_bisect_enabled(void) { return 0; }
void psx_start_bisect_log(const char*, int, int, int) {}
int netplay_sdl_start_held(int) { return 0; }
void netplay_soft_exit(const char*) {}
int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

}  // extern "C"

