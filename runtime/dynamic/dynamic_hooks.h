/* The dynamic execution layer's recorders of guest accesses: the load/store
 * shadow and the data shards, which the bus calls through the recorders it
 * is given (runtime/core/bus_hooks.h), and the overlay shadow's run flag. The
 * modes that switch them on are the core's (runtime/core/bus_modes.h). */
#ifndef TAMARIND_DYNAMIC_HOOKS_H
#define TAMARIND_DYNAMIC_HOOKS_H

#include <stdint.h>

#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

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

/* Hands the recorders above to the bus (the store bookkeeping's install
 * calls it). */
void psx_dynamic_install_bus_recorders(void);

/* Every recorder off, no hook armed. */
void psx_dynamic_reset(void);

#ifdef __cplusplus
}
#endif

#endif
