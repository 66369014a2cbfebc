/* Smallest working form of the dynamic execution layer: nothing records, a
 * replay answers 0, the restore hooks have nothing to reset, and there is no
 * interpreter tier of its own and no overlay shard, so code without a table
 * translation runs only when it is intact compiled game code; the function
 * trace marks nothing. The dynamic execution layer replaces this file. */
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"


uint32_t ls_read_hook(uint32_t address, int size, uint32_t live_value) {
    (void)address; (void)size;
    return g_ls_mode == 2 ? 0u : live_value;
}
void ls_write_hook(uint32_t address, int size, uint32_t value) { (void)address; (void)size; (void)value; }
void ls_shadow_record_unreplayable(void) {}
void ds_note_read(uint32_t address, int size) { (void)address; (void)size; }
void ds_note_write(uint32_t address, int size) { (void)address; (void)size; }
void ds_note_dma_write(void) {}
/* No compiled overlay code is ever compared against the interpreter. */
int psx_overlay_shadow_diff_active(void) { return 0; }

void psx_dynamic_reset(void) {
    g_psx_func_override_hook = 0;
    g_async_rfe_resume_pc = 0;
    g_call_unit_depth = 0;
    g_psx_precise_slice = 0;
}

/* ---- As the dispatch road sees it ---- */

PsxGuestHookFn g_psx_func_override_hook;
uint32_t g_async_rfe_resume_pc;
uint32_t g_call_unit_depth;
uint32_t g_psx_precise_slice;
void psx_segment_miss_record_kind(uint32_t target, uint32_t home, uint32_t ra, uint32_t sp,
                                  uint32_t frame, int kind) {
    (void)target; (void)home; (void)ra; (void)sp; (void)frame; (void)kind;
}
int psx_slice_block_impl(CPUState* ctx, uint32_t block, uint32_t count, uint32_t flags) {
    (void)ctx; (void)block; (void)count; (void)flags;
    return 0;
}
void ls_note_exception_entry(void) {}
void ds_note_thread_switch(void) {}
void overlay_loader_note_code_write(void) {}
void overlay_loader_active_write_check(uint32_t address, uint32_t length) { (void)address; (void)length; }
void overlay_loader_resync_validation_after_restore(void) {}
int overlay_loader_shadow_native_thread_switch_bail(void) { return 0; }
uint32_t overlay_loader_native_inprogress(void) { return 0; }
void overlay_loader_shadow_escape_fixup(uint64_t epoch) { (void)epoch; }
void overlay_loader_shadow_scheduler_escape_fixup(void) {}

/* ---- As a BIOS module's loader sees it ---- */

/* No callback table yet: modules are initialised without one. */
const struct OverlayCallbacks* overlay_loader_callbacks(void);
const struct OverlayCallbacks* overlay_loader_callbacks(void) { return 0; }
/* The code generator's configuration as the overlay cache names it. */
uint32_t overlay_loader_codegen_hash(void);
uint32_t overlay_loader_codegen_hash(void) { return 0x5A1E0019u; }
