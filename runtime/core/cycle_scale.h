/* Guest cycle scale: with scale N translated code charges 1/N of its guest
 * cycles, so the guest CPU runs up to N times faster while every device
 * keeps its timing. A mod gate and up to eight RAM conditions (checked at
 * every vertical blank) can hold the effective scale at 1. The reciprocal and
 * the carried fraction the charges use are g_psx_gcs_recip_q16 and
 * g_psx_gcs_frac (psx_cycles.h). */
#ifndef TAMARIND_CORE_CYCLE_SCALE_H
#define TAMARIND_CORE_CYCLE_SCALE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_GCS_MAX_SCALE 64u
#define PSX_GCS_MAX_RAM_CONDITIONS 8u

/* Saved with the machine state: fraction, mod gate open, RAM gate open. */
typedef struct PsxGuestCycleScaleSnapshot {
    uint32_t frac;
    uint32_t mod_gate_open;
    uint32_t ram_gate_open;
} PsxGuestCycleScaleSnapshot;

typedef uint32_t (*PsxGcsRamReader)(uint32_t address, uint32_t width);

void psx_guest_cycle_scale_set(uint32_t n); /* 0 -> 1, above 64 -> 64 */
void psx_guest_cycle_scale_set_gated(int gated);
/* The mod call; refused (its code returned) inside a host-output scope. */
int psx_mod_set_guest_cycle_scale_gate(int open);
void psx_guest_cycle_scale_gate_open(int open);
void psx_guest_cycle_scale_set_ram_reader(PsxGcsRamReader reader);
/* 1 when added; 0 when refused (full, bad width, misaligned, outside the
 * first 8 MiB of RAM). */
int psx_guest_cycle_scale_ram_gate_add(uint32_t address, uint32_t width, uint32_t mask, uint32_t value);
void psx_guest_cycle_scale_ram_gate_clear(void);
/* Evaluates the RAM conditions; called at every vertical blank. */
void psx_guest_cycle_scale_vblank(void);
void psx_guest_cycle_scale_snapshot(PsxGuestCycleScaleSnapshot* out);
void psx_guest_cycle_scale_restore(const PsxGuestCycleScaleSnapshot* in);
/* Re-applies the gates from the given open flags and restores the carried
 * fraction when the resulting scale is not 1 (restore and freeze end). */
void psx_guest_cycle_scale_restore_gates(uint32_t mod_open, uint32_t ram_open, uint32_t frac);
uint32_t psx_guest_cycle_scale(void);
uint32_t psx_mod_guest_cycle_scale(void);
uint32_t psx_guest_cycle_scale_config(void);
/* The two gate flags, for the freeze record. */
uint32_t psx_guest_cycle_scale_mod_gate_open(void);
uint32_t psx_guest_cycle_scale_ram_gate_open(void);
/* Back to the start-up state (scale 1, no gates, no conditions). */
void psx_guest_cycle_scale_reset(void);

#ifdef __cplusplus
}
#endif

#endif
