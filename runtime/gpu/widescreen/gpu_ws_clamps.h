/* Draw-distance clamps a mod may switch on at listed guest instructions, and
 * the ordering-table addresses guest hooks report for the intro's batches. */
#ifndef TAMARIND_GPU_WS_CLAMPS_H
#define TAMARIND_GPU_WS_CLAMPS_H

#include <stdint.h>

#include "runtime/gpu/gte/widescreen_sites.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the sites (addresses masked, sorted by address); returns the count
 * kept. A null list or a negative count clears them. */
int psx_draw_distance_set_clamp_sites(const PsxDrawDistanceClamp* sites, int count);
int psx_draw_distance_clamp_site_count(void);
/* The mod's switch: live only with sites stored; returns whether any are. */
int psx_mod_set_draw_distance_clamp(int on);
int psx_mod_draw_distance_clamp_enabled(void);

/* Ordering-table hints: addresses outside 0x800F0000..0x800F7FFF or not
 * word-aligned are ignored. */
void psx_nd_note_wood_batch_ot(uint32_t addr);
void psx_nd_note_wood_batch_ot_tagged(uint32_t addr, uint32_t tag);
uint32_t psx_nd_wood_batch_ot(void);
void psx_nd_note_sibling_ot_hint(uint32_t addr);
uint32_t psx_nd_sibling_ot_hint(void);

/* Back to the start values (no sites, switch off, no hints). */
void gpu_ws_clamps_reset(void);

#ifdef __cplusplus
}
#endif

#endif
