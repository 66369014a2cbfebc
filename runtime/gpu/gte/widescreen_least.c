/* Smallest working form of the widescreen side the coprocessor reports to:
 * only the count of projected points. The widescreen module replaces it. */
#include "runtime/gpu/gte/gte_hooks.h"

uint64_t psx_ws_gte_projected_points;

void psx_ws_note_gte_project(int points) { psx_ws_gte_projected_points += (uint64_t)points; }
