/* Timed loads: the access cost by region and width, the load-delay overlap
 * and the polling surcharge. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include "runtime/core/switches.h"

#include "runtime/core/core_reset.h"
#include "psx_cycle_charge.h"
#include "psx_memory.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/bus_modes.h"

int32_t g_psx_load_delay = -1;
uint64_t psx_hr_runtime_fast_loads[3];
static int32_t s_mmio_wait = -1;
int32_t g_psx_poll_proof = -1;

enum { W_WORD = 0, W_HALF = 1, W_BYTE = 2 };

/* On unless the value's first character is "0" (unset and empty are on). */
static int32_t env_switch(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return (v && v[0] == '0') ? 0 : 1;
}

int psx_load_delay_enabled(void) {
    if (g_psx_load_delay < 0) g_psx_load_delay = env_switch(PSX_SW_LOAD_DELAY);
    return g_psx_load_delay;
}

static int mmio_wait_enabled(void) {
    if (s_mmio_wait < 0) s_mmio_wait = env_switch(PSX_SW_MMIO_WAIT);
    return s_mmio_wait;
}

/* The leading decimal integer (optional sign) of PSX_POLL_PROOF; 0 when
 * unset, empty or not a number. Only a positive value charges. */
uint32_t psx_poll_proof_cycles(void) {
    if (g_psx_poll_proof < 0) {
        const char* v = psx_switch(PSX_SW_POLL_PROOF);
        /* The number starts the text: strtol would also skip leading blanks. */
        long n = v && !isspace((unsigned char)v[0]) ? strtol(v, NULL, 10) : 0;
        g_psx_poll_proof = n > 0 ? (n > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)n) : 0;
    }
    return (uint32_t)g_psx_poll_proof;
}

void psx_cpu_timing_reset_env_for_test(void) {
    g_psx_load_delay = -1;
    s_mmio_wait = -1;
    g_psx_poll_proof = -1;
}

static int in_ram_window(uint32_t a) { return ((a >> 23) & 0x3Fu) == 0; }
static int in_scratchpad(uint32_t p) { return p - 0x1F800000u < 0x400u; }
static int within(uint32_t p, uint32_t lo, uint32_t hi) { return p >= lo && p <= hi; }

/* Access cost of a word, halfword or byte load; LWC2 pays one cycle less
 * than a word. */
static uint32_t access_cost(uint32_t a, int width) {
    uint32_t p = a & 0x1FFFFFFFu;
    if (in_ram_window(a)) return 5;
    if (!within(p, 0x1F801000u, 0x1F802FFFu) || !mmio_wait_enabled()) return 2;
    if (within(p, 0x1F801C00u, 0x1F801FFFu)) return width == W_WORD ? 38u : 18u;
    if (within(p, 0x1F801800u, 0x1F80180Fu)) return width == W_WORD ? 26u : width == W_HALF ? 14u : 8u;
    if (within(p, 0x1F801810u, 0x1F801817u) || within(p, 0x1F801820u, 0x1F801827u)) return 3;
    if (within(p, 0x1F801000u, 0x1F801023u) || within(p, 0x1F801040u, 0x1F80105Fu) ||
        within(p, 0x1F801070u, 0x1F801077u) || within(p, 0x1F801080u, 0x1F80113Fu))
        return 3;
    return 2;
}

/* A load may read RAM directly when nothing needs to see the access. */
static int direct_ram_allowed(uint32_t a) {
    return !g_ls_mode && !g_ls_replay_active && g_dma_exec_depth == 0 && a <= 0xBFFFFFFFu && in_ram_window(a) &&
           !g_ds_recording && !g_ram_read_watch_active;
}

static uint32_t read_byte(uint32_t a) {
    if (!direct_ram_allowed(a)) return psx_read_byte(a);
    psx_hr_runtime_fast_loads[0]++;
    return ram[a & g_psx_ram_mask & 0x1FFFFFFFu];
}

static uint32_t read_word(uint32_t a) {
    uint32_t off = a & g_psx_ram_mask & 0x1FFFFFFFu;
    if (!direct_ram_allowed(a) || off > g_psx_ram_mask - 3u) return psx_read_word(a);
    psx_hr_runtime_fast_loads[2]++;
    return (uint32_t)ram[off] | ((uint32_t)ram[off + 1] << 8) | ((uint32_t)ram[off + 2] << 16) |
           ((uint32_t)ram[off + 3] << 24);
}

static uint8_t* absorb_slot(CPUState* ctx, uint32_t index) {
    return &ctx->load_absorb[index > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : index];
}

/* 2 when no load retired into a register (load_prev_reg 32), else 0. */
static uint32_t issue_surcharge(const CPUState* ctx) { return ((uint32_t)ctx->load_prev_reg >> 4) & 2u; }

static void poll_surcharge(uint32_t a) {
    uint32_t n = psx_poll_proof_cycles();
    if (n && in_ram_window(a) && !g_ls_replay_active) psx_cpu_charge(n);
}

/* The timing of one load instruction (steps before the read). */
static void timed_load(CPUState* ctx, uint32_t a, uint32_t target, uint32_t dep_mask, int width) {
    uint8_t* step = absorb_slot(ctx, ctx->load_absorb_index);
    if (*step) (*step)--;
    else psx_cyc_charge(1);

    for (uint32_t r = 1; r < 32; ++r) {
        if (dep_mask & (1u << r)) ctx->load_absorb[r] = 0;
    }

    /* Retire the load in flight; a newer load to the same register
     * supersedes it. */
    uint32_t p = ctx->load_pending_reg;
    if (p > PSX_LOAD_NO_REG) p = PSX_LOAD_NO_REG;
    if (p == target) p = 0;
    ctx->load_absorb[p] = (uint8_t)ctx->load_pending_absorb;
    ctx->load_prev_reg = (uint8_t)p;
    ctx->load_pending_reg = PSX_LOAD_NO_REG;
    *absorb_slot(ctx, ctx->load_absorb_index | (p & 31u)) = 0;
    ctx->load_absorb_index = 0;

    if (in_scratchpad(a & 0x1FFFFFFFu)) {
        ctx->load_pending_absorb = 0;
        ctx->load_pending_reg = (uint8_t)target;
        return;
    }
    uint32_t cost = access_cost(a, width);
    ctx->load_pending_absorb = cost;
    psx_cpu_charge(cost + issue_surcharge(ctx));
    ctx->load_pending_reg = (uint8_t)target;
    poll_surcharge(a);
}

uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t a, uint32_t target, uint32_t dep_mask) {
    if (psx_load_delay_enabled()) timed_load(ctx, a, target, dep_mask, W_WORD);
    return psx_read_word(a);
}

uint32_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t a, uint32_t target, uint32_t dep_mask) {
    if (psx_load_delay_enabled()) timed_load(ctx, a, target, dep_mask, W_HALF);
    return psx_read_half(a);
}

uint32_t psx_cyc_load_byte(CPUState* ctx, uint32_t a, uint32_t target, uint32_t dep_mask) {
    if (psx_load_delay_enabled()) timed_load(ctx, a, target, dep_mask, W_BYTE);
    return read_byte(a);
}

void psx_cyc_load_word_timing_only(CPUState* ctx, uint32_t a, uint32_t target, uint32_t dep_mask) {
    if (psx_load_delay_enabled()) timed_load(ctx, a, target, dep_mask, W_WORD);
}

uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t a) {
    *absorb_slot(ctx, ctx->load_absorb_index) = 0;
    ctx->load_absorb_index = 0;
    if (in_scratchpad(a & 0x1FFFFFFFu)) {
        ctx->load_pending_reg = PSX_LOAD_NO_REG;
        ctx->load_pending_absorb = 0;
        return psx_read_word(a);
    }
    uint32_t cost = access_cost(a, W_WORD) - 1u;
    ctx->load_pending_absorb = cost;
    psx_cpu_charge(cost + issue_surcharge(ctx));
    ctx->load_pending_reg = PSX_LOAD_NO_REG;
    poll_surcharge(a);
    return read_word(a);
}

void psx_load_timing_reset(void) {
    psx_cpu_timing_reset_env_for_test();
    memset(psx_hr_runtime_fast_loads, 0, sizeof psx_hr_runtime_fast_loads);
}
