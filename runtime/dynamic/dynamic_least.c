/* Smallest working form of the dynamic layer's recorders and hooks: nothing
 * records, a replay answers 0, and the restore hooks have nothing to reset.
 * The dynamic execution layer replaces this file. */
#include "runtime/dynamic/dynamic_hooks.h"

uint32_t g_ls_mode;
uint32_t g_ls_replay_active;
int g_ls_suppress_record;
uint32_t g_ds_recording;
void (*g_overlay_flush_pending_cycles)(void);
int32_t g_shadow_mmio_watch;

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
