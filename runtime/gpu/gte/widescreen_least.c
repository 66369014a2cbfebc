/* Smallest working form of the widescreen side the coprocessor reports to:
 * the count of projected points, no screen-point tracking, and the two
 * answers a widescreen configuration gives, held in plain words until the
 * widescreen module, which replaces this file, owns them. */
#include "runtime/gpu/gte/gte_hooks.h"

uint64_t psx_ws_gte_projected_points;
int psx_ws_least_native_43;      /* frame presented at native 4:3 */
int psx_ws_least_precise_nclip;  /* precise normal clipping wanted */

void psx_ws_note_gte_project(int points) { psx_ws_gte_projected_points += (uint64_t)points; }
int gpu_ws_present_native_43(void) { return psx_ws_least_native_43 != 0; }
void gpu_ws_note_gte_sxy(int sx, int sy) { (void)sx; (void)sy; }
int gpu_ws_precise_nclip_enabled(void) { return psx_ws_least_precise_nclip != 0; }
