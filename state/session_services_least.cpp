// Smallest working form of the savestate, replay, rewind and netplay services
// the start-up and teardown call: the netplay configuration is read from the
// environment, nothing is ever recorded or played back, and the shutdown
// entry points have nothing to finish.
#include "state/session_services.h"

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
    if (env_switch_on("PSX_NETPLAY")) config->enabled = 1;
    if (const char* v = std::getenv("PSX_NET_SLOT")) config->local_slot = std::atoi(v);
    if (const char* v = std::getenv("PSX_NET_BIND")) copy_address(config->bind_address, v);
    if (const char* v = std::getenv("PSX_NET_PEER")) copy_address(config->peer_address, v);
    if (const char* v = std::getenv("PSX_NET_DELAY")) config->input_delay = std::atoi(v);
}

void psx_netplay_cold_reset(void) {}

// No session: never re-simulating, tick 0, no CD bisect log. The scope is
// kept for the slot names the savestate service will make.
int psx_netplay_is_resimulating(void) { return 0; }
uint32_t psx_netplay_sim_tick(void) { return 0; }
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
