/* Multiply/divide and GTE interlocks: issuing records when the result is
 * ready; an instruction that needs it earlier stalls until then. Ready
 * cycles are in the counter's (scaled) units. */
#include "psx_cycle_charge.h"
#include "runtime/core/cpu_timing.h"

/* Multiply latency by the operand's leading-zero count. */
static const uint8_t PSX_MULT_TAB24[24] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                           10, 10, 10, 10, 10, 10, 10, 10, 10, 7,  7,  7};

const uint8_t PSX_GTE_LAT_M1[64] = {
    [0x00] = 14, [0x01] = 14, [0x06] = 7,  [0x0C] = 5,  [0x10] = 7,  [0x11] = 7,  [0x12] = 7,  [0x13] = 18,
    [0x14] = 12, [0x16] = 43, [0x1A] = 7,  [0x1B] = 16, [0x1C] = 10, [0x1E] = 13, [0x20] = 29, [0x28] = 4,
    [0x29] = 7,  [0x2A] = 16, [0x2D] = 4,  [0x2E] = 4,  [0x30] = 22, [0x3D] = 4,  [0x3E] = 4,  [0x3F] = 38,
};


static uint32_t mult_latency(uint32_t v) { return PSX_MULT_TAB24[__builtin_clz(v | 0x400u)]; }

uint32_t psx_mult_latency_s(int32_t operand) {
    uint32_t v = (uint32_t)(operand ^ (operand >> 31));
    return mult_latency(v);
}

uint32_t psx_mult_latency_u(uint32_t operand) { return mult_latency(operand); }

/* Everything held back reaches the counter, so the comparison with a ready
 * cycle is exact. */
static uint64_t synchronise(void) {
    psx_cyc_batch_flush();
    return psx_cycle_count;
}

static uint32_t scaled(uint32_t latency) {
    return g_psx_gcs_recip_q16 != PSX_GCS_UNITY ? psx_cyc_scale(latency) : latency;
}

static void stall(uint64_t cycles) {
    while (cycles) {
        uint32_t part = cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)cycles;
        psx_advance_cycles(part);
        cycles -= part;
    }
}

void psx_muldiv_set(CPUState* ctx, uint32_t latency) {
    uint64_t now = synchronise();
    ctx->muldiv_ready_cycle = now + scaled(latency);
}

void psx_muldiv_stall(CPUState* ctx) {
    uint64_t now = synchronise();
    if (now >= ctx->muldiv_ready_cycle) return;
    if (ctx->muldiv_ready_cycle == now + 1) {
        ctx->muldiv_ready_cycle = now; /* a one-cycle wait is free */
        return;
    }
    uint32_t s = (uint32_t)(ctx->muldiv_ready_cycle - now);
    uint8_t i = ctx->load_absorb_index > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : ctx->load_absorb_index;
    ctx->load_absorb[i] = ctx->load_absorb[i] > s ? (uint8_t)(ctx->load_absorb[i] - s) : 0u;
    stall(s);
}

int64_t psx_gte_set_slow(CPUState* ctx, unsigned latency) {
    uint64_t now = synchronise();
    if (now < ctx->gte_ready_cycle) {
        stall((uint32_t)(ctx->gte_ready_cycle - now));
        now = psx_cycle_count;
    }
    uint32_t l = scaled(latency);
    ctx->gte_ready_cycle = now + l;
    return (int64_t)l;
}

void psx_gte_stall(CPUState* ctx) {
    uint64_t now = synchronise();
    if (now < ctx->gte_ready_cycle) stall((uint32_t)(ctx->gte_ready_cycle - now));
}

void psx_gte_read(CPUState* ctx, uint32_t target) {
    uint64_t now = synchronise();
    if (now < ctx->gte_ready_cycle) {
        uint32_t s = (uint32_t)(ctx->gte_ready_cycle - now);
        ctx->load_pending_absorb = s;
        stall(s);
    } else {
        ctx->load_pending_absorb = 0;
    }
    ctx->load_pending_reg = (uint8_t)target;
}
