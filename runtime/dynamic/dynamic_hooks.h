/* What the machine core uses of the dynamic execution layer: the load/store
 * shadow recorder, the data-shard recorder, the overlay hooks around stores
 * and I/O accesses, and the restore hooks. */
#ifndef TAMARIND_DYNAMIC_HOOKS_H
#define TAMARIND_DYNAMIC_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_ls_mode;          /* 0 off, 1 record bus results, 2 replay them */
extern uint32_t g_ls_replay_active; /* 1 while the shadow replays */
extern int g_ls_suppress_record;    /* nesting count; nothing is recorded while nonzero */
extern uint32_t g_ds_recording;     /* a data-shard recording window is open */
/* Set while a compiled overlay shard runs; the bus calls it before every
 * store so the shard's pending cycles reach the clock first. */
extern void (*g_overlay_flush_pending_cycles)(void);
extern int32_t g_shadow_mmio_watch; /* added to g_shadow_mmio_hits per I/O access */
/* One bit per 4 KiB page of the 8 MiB RAM window: the page holds code the
 * dynamic layer ran. */
extern uint32_t g_dirty_ram_exec_page_bitmap[64];

/* Record mode: notes and returns the live value; replay mode: returns the
 * recorded value. */
uint32_t ls_read_hook(uint32_t address, int size, uint32_t live_value);
void ls_write_hook(uint32_t address, int size, uint32_t value);
void ls_shadow_record_unreplayable(void);
void ds_note_read(uint32_t address, int size);
void ds_note_write(uint32_t address, int size);
void ds_note_dma_write(void);
void dirty_ram_ld_delay_discard(void);
void dirty_ram_irq_ambient_resync_after_restore(void);
/* Non-zero while compiled overlay code is compared against the interpreter. */
int psx_overlay_shadow_diff_active(void);

#ifdef __cplusplus
}
#endif

#endif
