#include "host/cdrom_hooks.h"

#include "debug/debug_hooks.h"
#include "debug/dispatch_diag.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/interp/fntrace.h"
#include "state/session_services.h"

namespace {

uint32_t current_function() { return g_debug_current_func_addr; }
uint32_t last_store_pc() { return g_debug_last_store_pc; }
void game_started(CPUState*) { cdrom_notify_game_started(); }

}  // namespace

void install_cdrom_host_hooks() {
    CdromHostHooks hooks{};
    hooks.event = event_ring_record;
    hooks.event_aux = event_ring_record_aux;
    hooks.current_function = current_function;
    hooks.last_store_pc = last_store_pc;
    hooks.netplay_cd_bisect_active = psx_netplay_cd_bisect_active;
    hooks.netplay_sim_tick = psx_netplay_sim_tick;
    hooks.netplay_is_resimulating = psx_netplay_is_resimulating;
    hooks.set_disc_scope = savestate_set_disc_scope;
    cdrom_set_host_hooks(&hooks);
    g_fntrace_disc_speed_hook = game_started;
}
