/* Function trace and game-started detection. The dispatcher reports every
 * guest control transfer it resolves here; that feeds the mod runtime and
 * text translation, keeps short diagnostic rings, writes the full function
 * trace for armed targets, and decides when the game's own code has started
 * (as opposed to the BIOS). */
#ifndef TAMARIND_RUNTIME_INTERP_FNTRACE_H
#define TAMARIND_RUNTIME_INTERP_FNTRACE_H

#include <stdint.h>
#include "runtime/core/bus_modes.h"

#include "cpu_state.h"
#include "psx_cycles.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/mod_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FntraceDispatchRecord {
    uint64_t cycle;
    uint32_t target, ra, sp;
} FntraceDispatchRecord;

typedef struct FntraceStackSwitchRecord {
    uint64_t seq;
    uint64_t cycle;
    uint32_t prev_sp, new_sp, target, ra, thread, frame;
} FntraceStackSwitchRecord;

enum { FNTRACE_DISP_TAIL = 128, FNTRACE_SPDOM_RING = 512, FNTRACE_RING = 0x400000, FNTRACE_MAX_ARMED = 32 };

extern FntraceDispatchRecord g_disp_tail[FNTRACE_DISP_TAIL];
extern uint64_t g_disp_tail_seq;
extern FntraceStackSwitchRecord g_spdom_ring[FNTRACE_SPDOM_RING];
extern uint64_t g_spdom_seq;
/* Nine words per record: frame, target, ra, a0, a1, a2, a3, s3, sp. */
extern uint32_t (*g_fntrace_ring)[9];
extern uint64_t g_fntrace_seq;

typedef void (*FntraceHook)(void);
extern FntraceHook g_fntrace_game_entry_hook;
extern FntraceHook g_fntrace_game_load_hook;

/* Instruction-log freeze: a dispatch below physical 0x40 freezes the log,
 * and so does the nth arrival of the dirty-RAM dispatcher at the armed
 * physical address (0: none) before it tries the overlay shards. */
extern uint32_t g_insn_log_frozen;
extern uint32_t g_insn_freeze_addr;
extern uint32_t g_insn_freeze_nth;
extern uint32_t g_insn_freeze_count;
/* A second trigger address, the instruction log's address gate and the
 * register snapshot taken at a freeze: kept for the debug commands, which
 * are all that write them. */
extern uint32_t g_insn_freeze_on_target;
extern uint32_t g_insn_gate_lo, g_insn_gate_hi;
extern uint32_t g_freeze_snap_valid, g_freeze_snap_pc, g_freeze_snap_insn, g_freeze_snap_tcb;
extern uint32_t g_freeze_snap_gpr[32];

static inline void insn_freeze_note(uint32_t phys) {
    if (g_insn_freeze_addr && phys == g_insn_freeze_addr && ++g_insn_freeze_count == g_insn_freeze_nth)
        g_insn_log_frozen = 1;
}

void fntrace_record(CPUState* ctx, uint32_t target);

/* fntrace_record's fixed work inline, for the dispatcher: while nothing
 * optional is on (an observer of every dispatch, the parity trace, armed
 * targets or record-all, a bail not yet reported) a dispatch appends to
 * the dispatch tail and checks the stack domain, and everything else costs
 * one branch. g_fntrace_slow holds this module's own reasons; the others
 * are tested where they live. */
extern uint32_t g_fntrace_slow;
extern uint32_t g_fntrace_spdom_prev_sp;
extern uint64_t g_fntrace_bail_seen;
void fntrace_stack_switch(CPUState* ctx, uint32_t target);

/* The game-start rule while it waits, which can be for the whole run (a
 * disc that never reaches the configured entry): the rule can only hold
 * at the entry's physical address or where a translated game function
 * with code ranges starts, so every other target is passed with a compare
 * and an index read, and only those go to the full rule.
 * g_fntrace_start_waits is 1 while the rule waits; g_fntrace_start_phys is
 * then the entry's physical address. */
extern uint32_t g_fntrace_start_waits;
extern uint32_t g_fntrace_start_phys;
void fntrace_maybe_mark_game_started(CPUState* ctx, uint32_t target);
static inline void fntrace_start_rule(CPUState* ctx, uint32_t target) {
    if (__builtin_expect(!g_fntrace_start_waits, 1)) return;
    if ((target & 0x1FFFFFFFu) != g_fntrace_start_phys) {
        const PsxGameDispatchEntry* row = psx_game_row_indexed(target);
        if (__builtin_expect(!row || row->guest_address != target || row->range_count == 0, 1)) return;
    }
    fntrace_maybe_mark_game_started(ctx, target);
}
static inline void fntrace_record_fast(CPUState* ctx, uint32_t target) {
    /* The full record's reasons, but a bail not yet seen, are noted in the
     * watch word. */
    if (__builtin_expect((g_psx_watch & PSX_WATCH_DISPATCH_TRACE) != 0 || g_psx_bail_flattened != g_fntrace_bail_seen,
                         0)) {
        fntrace_record(ctx, target);
        return;
    }
    /* The mod plan's observer waits for its apply address, which may never
     * come (a disc that never reaches the game's executable): one compare. */
    if (__builtin_expect((target & 0x1FFFFFFFu) == g_psx_mod_dispatch_phys, 0)) g_psx_mod_exec.on_dispatch(target);
    const uint32_t sp = ctx->gpr[PSX_REG_SP];
    FntraceDispatchRecord* d = &g_disp_tail[g_disp_tail_seq++ % FNTRACE_DISP_TAIL];
    d->cycle = psx_cycle_count;
    d->target = target;
    d->ra = ctx->gpr[PSX_REG_RA];
    d->sp = sp;
    if (__builtin_expect((sp ^ g_fntrace_spdom_prev_sp) > 0xFFFFu, 0)) fntrace_stack_switch(ctx, target);
    /* Text translation watches every dispatch and returns at once while it
     * neither captures nor applies: it is called here, where the full
     * record calls it, rather than sending each dispatch down that road. */
    if (g_psx_mod_exec.xlate_on_dispatch && !g_psx_xlate_quiet) g_psx_mod_exec.xlate_on_dispatch(ctx, target);
    fntrace_start_rule(ctx, target);
    if ((target & 0x1FFFFFFFu) < 0x40u) g_insn_log_frozen = 1;
}
void fntrace_set_game_range(uint32_t address);
int fntrace_is_game_started(void);
void fntrace_mark_game_started(CPUState* ctx);
void fntrace_restore_game_started(int started);
void fntrace_arm(uint32_t value);
void fntrace_arm_clear(void);
uint32_t fntrace_arm_count(void);
uint32_t fntrace_arm_get(uint32_t index);
void fntrace_arm_from_text(const char* text);
/* Arms from the switch of that name (e.g. "PSX_FNTRACE_ARM"), as read from
 * the environment at start; an unknown, unset or empty switch arms nothing. */
void fntrace_arm_from_env(const char* name);
void fntrace_clear(void);
/* Tests: fntrace_clear plus the stack-switch ring's remembered stack pointer,
 * which a run keeps for the whole process. */
void fntrace_reset_for_test(void);

/* Parity trace accessors. */
uint32_t parity_host_frame(void);
uint64_t parity_host_cycle(void);
uint32_t parity_rw_cb(CPUState* ctx, uint32_t address);

/* Called on the game-start moment with the context: switch the drive to the
 * game's disc speed and take the boot-state capture. Null until those
 * services install themselves. */
typedef void (*FntraceStartHook)(CPUState* ctx);
extern FntraceStartHook g_fntrace_disc_speed_hook;
extern FntraceStartHook g_fntrace_boot_capture_hook;

/* The function trace, its rings, hooks and switches back to program start. */
void fntrace_reset(void);

#ifdef __cplusplus
}
#endif

#endif
