/* Smallest working form of the coprocessor's share of the CPU timing model:
 * the per-command latency table and the busy-until cycle, without the guest
 * cycle scale. The timing model replaces these definitions in place. */
#include "runtime/gpu/gte/gte_hooks.h"
#include "psx_cycles.h"

/* Cycles per command number, minus one (0 for undefined numbers). */
static const uint8_t PSX_GTE_LAT_M1[64] = {
    [0x01] = 14, [0x06] = 7,  [0x0C] = 5,  [0x10] = 7,  [0x11] = 7,  [0x12] = 7,
    [0x13] = 18, [0x14] = 12, [0x16] = 43, [0x1B] = 16, [0x1C] = 10, [0x1E] = 13,
    [0x20] = 29, [0x28] = 4,  [0x29] = 7,  [0x2A] = 16, [0x2D] = 4,  [0x2E] = 5,
    [0x30] = 22, [0x3D] = 4,  [0x3E] = 4,  [0x3F] = 38,
};

uint32_t psx_gte_cmd_latency(unsigned command) { return PSX_GTE_LAT_M1[command & 0x3F]; }

int64_t psx_gte_set(CPUState* ctx, unsigned latency) {
    ctx->gte_ready_cycle = psx_get_cycle_count() + latency;
    return (int64_t)latency;
}
