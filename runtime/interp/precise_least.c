/* Smallest working form of the precise-slice switch the interpreter reads:
 * precise slices are not built, so it is never in force. Precise slices
 * replace this file. */
#include <stdint.h>

uint32_t g_precise_mode;

#include <string.h>

#include "runtime/interp/precise_slices.h"

/* No slice ever fires: every counter is zero. */
void psx_precise_slice_diag(PsxPreciseSliceDiag* out) {
    if (out) memset(out, 0, sizeof *out);
}
