/* Services of the dispatch layer (traps, system calls, interrupt delivery,
 * game dispatch tables, native-code validity, call bails) that the
 * interpreter, the dispatch fallback and the function trace reach. They are
 * named seam_<service> and forward to the dispatch layer's functions of the
 * same name once those exist; until then dispatch_seam_least.c gives each its
 * neutral answer. */
#ifndef TAMARIND_RUNTIME_INTERP_DISPATCH_SEAM_H
#define TAMARIND_RUNTIME_INTERP_DISPATCH_SEAM_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Traps and system calls. */
int seam_psx_syscall(CPUState* ctx, uint32_t insn);
__attribute__((noreturn)) void seam_psx_break(CPUState* ctx, uint32_t code, uint32_t pc);
int seam_psx_break_enter_guest_vector(CPUState* ctx, uint32_t pc);

/* Interrupt delivery. */
void seam_psx_check_interrupts(CPUState* ctx);
void seam_psx_check_interrupts_at(CPUState* ctx, uint32_t pc);
int seam_psx_interrupts_checked_at_current_cycle(uint32_t pc);
int seam_psx_get_in_exception(void);
__attribute__((noreturn)) void seam_psx_exception_longjmp(void);
int seam_psx_deferred_switch_is_pending(void);
void seam_psx_rfe_mark_escape(void);
int seam_rfe_escape_pending(void);
void seam_psx_rfe_escape_check(CPUState* ctx);

/* Game dispatch tables and native-code tests. */
int seam_psx_game_address_in_text(uint32_t address);
int seam_psx_game_is_function_entry(uint32_t address);
int seam_psx_game_text_native_ok(uint32_t address);
int seam_psx_game_text_native_ok_full(uint32_t address);
int seam_psx_dispatch_game_compiled(CPUState* ctx, uint32_t pc);
uint32_t seam_dispatch_depth(void);
uint64_t seam_bail_flattened(void);

/* Native-code validity over RAM and the kernel window. */
int seam_dirty_ram_is_dirty(uint32_t address);
/* Least form only: marks [lo, hi) (physical) as written since image load. */
void seam_dirty_ram_mark_dirty(uint32_t lo, uint32_t hi);
void seam_dirty_ram_mark_executable_range(uint32_t ram_address, uint32_t length);
int seam_dirty_ram_text_image_registered(void);
void seam_dirty_ram_clear_image_baseline(void);
int seam_psx_kernel_patch_range_ends_at(uint32_t physical);
int seam_psx_kernel_bless_dispatchable(uint32_t physical);
uint32_t seam_text_image_lo(void);
uint32_t seam_overlay_region_floor(void);

/* Call bails: a chain of native guest calls that must unwind to the run loop. */
extern uint32_t g_psx_call_bail;
extern uint64_t g_psx_bail_first;
extern uint64_t g_psx_bail_resolved;
void seam_psx_bail_record(uint32_t return_pc, uint32_t sp_at_call, uint32_t ra_now, uint32_t sp_now);

/* Debug server: serve requests from inside long runs; host frame counter. */
void seam_debug_server_poll(void);
uint64_t seam_frame_count(void);

#ifdef __cplusplus
}
#endif

#endif
