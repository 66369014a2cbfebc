/* Smallest working form of the vertical-blank query acceleration: the
 * query is never answered natively, so the game's own routine runs. The
 * machine core's load acceleration replaces this file. */
#include "runtime/core/vsync_query.h"

int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address) {
    (void)ctx;
    (void)address;
    return 0;
}
