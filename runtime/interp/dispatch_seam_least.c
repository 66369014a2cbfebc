/* Neutral answers of the dispatch-layer services until that layer is in the
 * tree: no translated code exists, nothing is dirty unless marked, no
 * interrupt is pending, traps stop the run. Each function becomes a plain
 * forward to the service of the same name without the seam_ prefix. */
#include <stdio.h>

#include "debug/psx_fatal.h"
#include "psx_cycles.h"
#include "runtime/interp/dispatch_seam.h"
#include "runtime/interp/interp_internal.h"

uint32_t g_psx_call_bail;
uint64_t g_psx_bail_first;
uint64_t g_psx_bail_resolved;

/* Switches of engines not in the tree yet: all off. */
uint32_t g_precise_mode;
PsxFuncOverrideHook g_psx_func_override_hook;
uint64_t psx_hr_runtime_fast_loads[4];

static uint32_t s_dirty_lo, s_dirty_hi;

int seam_psx_syscall(CPUState* ctx, uint32_t insn) {
    (void)insn;
    ctx->pc = 0;
    return 0;
}

void seam_psx_break(CPUState* ctx, uint32_t code, uint32_t pc) {
    (void)ctx;
    char text[96];
    snprintf(text, sizeof text, "BREAK @ PC=0x%08X, code=0x%05X", pc, code);
    psx_fatal_halt(text);
}

int seam_psx_break_enter_guest_vector(CPUState* ctx, uint32_t pc) {
    (void)ctx, (void)pc;
    return 0;
}

void seam_psx_check_interrupts(CPUState* ctx) { (void)ctx; }
void seam_psx_check_interrupts_at(CPUState* ctx, uint32_t pc) { (void)ctx, (void)pc; }
int seam_psx_interrupts_checked_at_current_cycle(uint32_t pc) {
    (void)pc;
    return 0;
}
int seam_psx_get_in_exception(void) { return 0; }
void seam_psx_exception_longjmp(void) { psx_fatal_halt("exception unwind with no exception handler running"); }
int seam_psx_deferred_switch_is_pending(void) { return 0; }
void seam_psx_rfe_mark_escape(void) {}
int seam_rfe_escape_pending(void) { return 0; }
void seam_psx_rfe_escape_check(CPUState* ctx) { (void)ctx; }

int seam_psx_game_address_in_text(uint32_t address) {
    uint32_t phys = address & 0x1FFFFFFFu;
    return phys >= 0x10000u && phys <= 0x9DFFFu;
}
int seam_psx_game_is_function_entry(uint32_t address) {
    (void)address;
    return 0;
}
int seam_psx_game_text_native_ok(uint32_t address) {
    (void)address;
    return 0;
}
int seam_psx_game_text_native_ok_full(uint32_t address) {
    (void)address;
    return 0;
}
int seam_psx_dispatch_game_compiled(CPUState* ctx, uint32_t pc) {
    (void)ctx, (void)pc;
    return 0;
}
uint32_t seam_dispatch_depth(void) { return 0; }
uint64_t seam_bail_flattened(void) { return 0; }

/* Until RAM tracking exists, the range named by seam_dirty_ram_mark_dirty
 * counts as written since the image was loaded. */
void seam_dirty_ram_mark_dirty(uint32_t lo, uint32_t hi) {
    s_dirty_lo = lo & 0x1FFFFFFFu;
    s_dirty_hi = hi & 0x1FFFFFFFu;
}
int seam_dirty_ram_is_dirty(uint32_t address) {
    uint32_t phys = address & 0x1FFFFFFFu;
    return phys >= s_dirty_lo && phys < s_dirty_hi;
}
void seam_dirty_ram_mark_executable_range(uint32_t ram_address, uint32_t length) { (void)ram_address, (void)length; }
int seam_dirty_ram_text_image_registered(void) { return 0; }
void seam_dirty_ram_clear_image_baseline(void) {}
int seam_psx_kernel_patch_range_ends_at(uint32_t physical) {
    (void)physical;
    return 0;
}
int seam_psx_kernel_bless_dispatchable(uint32_t physical) {
    (void)physical;
    return 0;
}
uint32_t seam_text_image_lo(void) { return 0x10000u; }
uint32_t seam_overlay_region_floor(void) { return 0x98000u; }

void seam_psx_bail_record(uint32_t return_pc, uint32_t sp_at_call, uint32_t ra_now, uint32_t sp_now) {
    (void)return_pc, (void)sp_at_call, (void)ra_now, (void)sp_now;
}

void seam_debug_server_poll(void) {}
uint64_t seam_frame_count(void) { return 0; }
