// Smallest working form of the savestate, replay, rewind and netplay
// subsystem: the netplay configuration comes from the switches record,
// nothing is ever recorded or played back, the only snapshot request is the
// one-shot checkpoint (a copy of the CPU context at a safe point) and the
// shutdown entry points have nothing to finish (netplay's fixed answers are
// in netplay_services.cpp). The
// savestate, rewind and netplay subsystem replaces this file. As the host
// frame calls it: no state load is pending, rewind and the save-state menu
// stay closed and draw nothing, no capture runs and the self-check is off.
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mods/mod_hooks.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/run_loop.h"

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

// Of the savestate requests only the checkpoint exists: slot saves and loads
// come with the savestate service.
static SavestateCheckpointFn s_checkpoint;
static int s_checkpoint_deferred_logged;

// The services guest execution polls; they go in with the first request,
// since until then there is nothing to poll.
static void install_session_hooks() {
    static const PsxSessionHooks hooks = {savestate_poll,         psx_netplay_poll_snap,
                                          psx_selfcheck_poll,     psx_rewind_poll,
                                          psx_netplay_active,     psx_selfcheck_enabled,
                                          psx_netplay_rb_recover_null_pc, psx_netplay_rb_sticky_bb_pc};
    psx_set_session_hooks(&hooks);
}

int savestate_request_checkpoint(SavestateCheckpointFn fn) {
    if (!fn || s_checkpoint) return 0;
    install_session_hooks();
    s_checkpoint = fn;
    s_checkpoint_deferred_logged = 0;
    g_psx_savestate_pending = 1;
    return 1;
}

int savestate_resume_pc_ok(uint32_t pc) {
    return pc != 0 && (pc & 3u) == 0 && psx_is_dispatchable(pc) && pc != 0x80000000u && pc != 0x80000080u &&
           pc != 0xBFC00180u;
}

uint32_t savestate_resolve_resume_pc(CPUState* cpu, uint32_t hint) {
    const uint32_t candidates[] = {
        psx_irq_resume_context_snapshot_site() ? psx_irq_resume_context_snapshot_pc() : 0u,
        hint,
        cpu ? cpu->pc : 0u,
        psx_compiled_irq_resume_pc(),
        psx_last_irq_check_pc(),
        psx_netplay_rb_sticky_bb_pc(),
        cpu ? cpu->gpr[PSX_REG_RA] : 0u,
    };
    for (uint32_t pc : candidates) {
        if (savestate_resume_pc_ok(pc)) return pc;
    }
    return 0;
}

void savestate_poll(CPUState* ctx, uint32_t pc) {
    if (!s_checkpoint || !ctx) return;
    if (psx_mod_function_entry_active() || psx_snapshot_host_call_depth() || g_psx_guest_time_frozen) return;
    const uint32_t r = savestate_resolve_resume_pc(ctx, pc);
    const bool at_context = ctx->pc != 0 && ((ctx->pc ^ r) & 0x1FFFFFFFu) == 0;
    if ((at_context || pc != 0) && psx_irq_resume_context_snapshot_safe_at(r) && savestate_resume_pc_ok(r)) {
        CPUState copy = *ctx;
        copy.pc = r;
        g_psx_savestate_pending = 0;
        const SavestateCheckpointFn fn = s_checkpoint;
        s_checkpoint = nullptr;
        fn(&copy, 0, 0);
        return;
    }
    if (!s_checkpoint_deferred_logged) {
        s_checkpoint_deferred_logged = 1;
        std::fprintf(stderr, "savestate: checkpoint deferred: no safe resume PC (hint=0x%08X cpu=0x%08X)\n", pc,
                     ctx->pc);
    }
}
void psx_rewind_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_selfcheck_poll(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
int psx_selfcheck_enabled(void) { return 0; }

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
uint64_t replay_frontend_frame(void) { return 0; }
int savestate_restored_into_guest(void) { return 0; }

}  // extern "C"

// ---- What the in-game menus ask of savestates, rewind and netplay ----
// No slot file exists, the save-state menu draws nothing, the rewind strip
// never opens, and there is no netplay session to save or load through.

extern "C" {

int psx_savestate_menu_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
void psx_savestate_menu_note_slots_changed(void) {}
void psx_rewind_nav_held(int, int, int, int, uint32_t) {}
void replay_session_on_state_restore(void) {}

}  // extern "C"

// ---- What the debug server reads ----
// No slot save or load exists yet; the one-shot checkpoint is the only
// request there can be. Rewind keeps nothing and no netplay session runs.

extern "C" {

int savestate_status_json(char* buf, int cap) {
    if (!buf || cap <= 0) return 0;
    const int n = std::snprintf(buf, static_cast<size_t>(cap),
                                "\"slots\":false,\"checkpoint_pending\":%s,\"pending\":%u,\"disc_scope\":%d",
                                s_checkpoint ? "true" : "false", g_psx_savestate_pending, savestate_disc_scope());
    if (n < 0 || n >= cap) {
        buf[0] = '\0';
        return 0;
    }
    return n;
}
void psx_savestate_menu_get_state(int* open, int* slot, int* unavailable) {
    if (open) *open = 0;
    if (slot) *slot = 0;
    if (unavailable) *unavailable = 0;
}
int psx_rewind_enabled(void) { return 0; }
uint32_t psx_rewind_snap_count(void) { return 0; }
uint64_t psx_rewind_hd_residency_bytes(void) { return 0; }

}  // extern "C"
