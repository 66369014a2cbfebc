/* Smallest working form of the CPU timing model: timed loads read through the
 * bus and charge nothing, the instruction cache is off, the multiply/divide
 * and GTE interlocks stall until their ready cycle, and the coprocessor's
 * per-command latency table and busy-until cycle (without the guest cycle
 * scale). The timing model replaces this file in place. */
#include "runtime/core/psx_timing.h"
#include "runtime/gpu/gte/gte_hooks.h"

#include <stdlib.h>

#include "psx_cycle_charge.h"
#include "psx_memory.h"

int32_t g_psx_icache_active = 0;
uint32_t g_psx_icache_tv[1024];

static int s_load_delay = -1;

int psx_load_delay_enabled(void) {
    if (s_load_delay < 0) {
        const char* v = getenv("PSX_LOAD_DELAY");
        s_load_delay = !(v && v[0] == '0');
    }
    return s_load_delay;
}

uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask) {
    (void)ctx, (void)rt, (void)mask;
    return psx_read_word(address);
}

uint32_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask) {
    (void)ctx, (void)rt, (void)mask;
    return psx_read_half(address) & 0xFFFFu;
}

uint32_t psx_cyc_load_byte(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask) {
    (void)ctx, (void)rt, (void)mask;
    return psx_read_byte(address) & 0xFFu;
}

uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t address) {
    (void)ctx;
    return psx_read_word(address);
}

void psx_icache_fetch(CPUState* ctx, uint32_t pc) { (void)ctx, (void)pc; }

void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc) {
    (void)ctx;
    g_psx_icache_tv[(pc >> 2) & 0x3FF] = pc;
}

/* Everything held back is counted first, so the stall is exact. */
static void stall_until(uint64_t ready) {
    psx_cyc_batch_flush();
    if (psx_cycle_count < ready) psx_cyc_add((uint32_t)(ready - psx_cycle_count));
}

void psx_muldiv_set(CPUState* ctx, uint32_t cycles) {
    psx_cyc_batch_flush();
    ctx->muldiv_ready_cycle = psx_cycle_count + cycles;
}

void psx_muldiv_stall(CPUState* ctx) { stall_until(ctx->muldiv_ready_cycle); }

uint32_t psx_mult_latency_u(uint32_t v) { return v < 0x800u ? 7 : v < 0x100000u ? 10 : 14; }

uint32_t psx_mult_latency_s(int32_t operand) { return psx_mult_latency_u((uint32_t)(operand ^ (operand >> 31))); }

void psx_gte_stall(CPUState* ctx) { stall_until(ctx->gte_ready_cycle); }

void psx_gte_read(CPUState* ctx, uint32_t rt) {
    stall_until(ctx->gte_ready_cycle);
    ctx->load_pending_absorb = 0;
    ctx->load_pending_reg = (uint8_t)rt;
}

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
