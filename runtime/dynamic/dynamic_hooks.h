/* What the machine core uses of the dynamic execution layer: the load/store
 * shadow recorder, the data-shard recorder and the overlay hooks around
 * stores and I/O accesses. */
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

/* Record mode: notes and returns the live value; replay mode: returns the
 * recorded value. */
uint32_t ls_read_hook(uint32_t address, int size, uint32_t live_value);
void ls_write_hook(uint32_t address, int size, uint32_t value);
void ls_shadow_record_unreplayable(void);
void ds_note_read(uint32_t address, int size);
void ds_note_write(uint32_t address, int size);
void ds_note_dma_write(void);
/* Non-zero while compiled overlay code is compared against the interpreter. */
int psx_overlay_shadow_diff_active(void);

/* Every recorder off, no hook armed. */
void psx_dynamic_reset(void);

#ifdef __cplusplus
}
#endif

#endif
