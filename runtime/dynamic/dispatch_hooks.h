/* What the dispatcher, the run loop, interrupt delivery and the store
 * bookkeeping use of the dynamic execution layer (interpreter, overlay
 * shards, function trace and overrides). */
#ifndef TAMARIND_DYNAMIC_DISPATCH_HOOKS_H
#define TAMARIND_DYNAMIC_DISPATCH_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/bus_modes.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/interp/precise.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interpreter's dispatch fallback (dirty_ram_dispatch), the function
 * trace (fntrace_record, fntrace_is_game_started), the interpreter's caches
 * and load delay, precise slices, the data shards' thread switch and the
 * overlay loader's native-run flag come from their own headers above. */
/* A code address reached through another segment than its home
 * (kind 1 "bios", 0 "game"). */
void psx_segment_miss_record_kind(uint32_t target, uint32_t home, uint32_t ra, uint32_t sp,
                                  uint32_t frame, int kind);

/* Native override of a guest function: nonzero when it ran one. */
typedef int (*PsxGuestHookFn)(CPUState* ctx, uint32_t physical);
extern PsxGuestHookFn g_psx_func_override_hook;
/* Installs the override (null takes it away) and notes it in the watch word. */
static inline void psx_set_func_override_hook(PsxGuestHookFn hook) {
    g_psx_func_override_hook = hook;
    psx_watch_note(PSX_WATCH_FUNC_OVERRIDE, hook != 0);
}

extern uint32_t g_async_rfe_resume_pc;   /* asynchronous RFE resume PC, 0 none */
extern uint32_t g_call_unit_depth;       /* overlay call-unit nesting */

void ls_note_exception_entry(void);

void overlay_loader_note_code_write(void);
void overlay_loader_active_write_check(uint32_t address, uint32_t length);
void overlay_loader_resync_validation_after_restore(void);
int overlay_loader_shadow_native_thread_switch_bail(void);
/* Tests: takes candidate as the function a shadow diff runs natively now
 * (-1: none), so a thread switch meets the shadow's bail. */
void overlay_loader_shadow_mark_for_test(int32_t candidate);
void overlay_loader_shadow_escape_fixup(uint64_t epoch);
void overlay_loader_shadow_scheduler_escape_fixup(void);

#ifdef __cplusplus
}
#endif

#endif
