/* The vertical-blank query shortcut and the one-instruction timing step. */
#include "runtime/dispatch/vsync_query.h"

#include <stdio.h>
#include <string.h>

#include "runtime/core/trace_context.h"
#include "psx_cycle_charge.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/icache.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/interp/dirty_dispatch.h"

enum { R2 = 2, R3 = 3, R4 = 4, R16 = 16, R17 = 17, SP = 29, RA = 31, NO_REG = PSX_LOAD_NO_REG };
#define BIT(r) (1u << (r))
#define DATA_PAGE 0x80090000u /* what the routine's lui loads */
#define GPUSTAT 0x1F801814u
#define TIMER1_COUNT 0x1F801110u

static uint32_t s_cfg_func, s_cfg_counter, s_cfg_gpustat_ptr, s_cfg_timer1_ptr, s_cfg_timer1_cache;
static uint32_t s_enabled = 1, s_horizon_enabled = 1, s_extra_horizon_enabled = 1, s_horizon_any;
static uint32_t s_horizon_sites[PSX_VSYNC_QUERY_MAX_SITES], s_horizon_site_count;
static uint32_t s_extra_horizon_sites[PSX_VSYNC_QUERY_MAX_SITES], s_extra_horizon_site_count;
static uint64_t s_calls, s_handled, s_fallback_mode, s_fallback_diagnostic, s_fallback_layout;
static uint64_t s_horizon_hits, s_horizon_cycles, s_extra_horizon_hits, s_extra_horizon_cycles;

/* What the event horizon asks of the CD-ROM drive (tests put doubles here). */
static int (*s_load_in_progress)(void) = cdrom_load_in_progress;
static uint32_t (*s_cdrom_to_irq)(uint32_t) = cdrom_cycles_to_irq;

void psx_vsync_query_set_cdrom_for_test(int (*load_in_progress)(void), uint32_t (*cycles_to_irq)(uint32_t)) {
    s_load_in_progress = load_in_progress ? load_in_progress : cdrom_load_in_progress;
    s_cdrom_to_irq = cycles_to_irq ? cycles_to_irq : cdrom_cycles_to_irq;
}

/* ---- Configuration -------------------------------------------------------------- */

void psx_vsync_query_hle_configure(uint32_t func, uint32_t counter_addr, uint32_t gpustat_ptr_addr,
                                   uint32_t timer1_ptr_addr, uint32_t timer1_cache_addr) {
    s_cfg_func = func;
    s_cfg_counter = counter_addr;
    s_cfg_gpustat_ptr = gpustat_ptr_addr;
    s_cfg_timer1_ptr = timer1_ptr_addr;
    s_cfg_timer1_cache = timer1_cache_addr;
}

static int set_flag(uint32_t* flag, int on) {
    *flag = on != 0;
    return (int)*flag;
}
int psx_vsync_query_hle_set_enabled(int on) { return set_flag(&s_enabled, on); }
int psx_vsync_query_hle_set_horizon_enabled(int on) { return set_flag(&s_horizon_enabled, on); }
int psx_vsync_query_hle_set_extra_horizon_enabled(int on) { return set_flag(&s_extra_horizon_enabled, on); }
int psx_vsync_query_hle_set_horizon_any(int on) { return set_flag(&s_horizon_any, on); }

static int listed(const uint32_t* sites, uint32_t count, uint32_t address) {
    for (uint32_t i = 0; i < count; ++i) {
        if (sites[i] == address) return 1;
    }
    return 0;
}

static void add_site(uint32_t* sites, uint32_t* count, uint32_t address) {
    if (address == 0 || *count >= PSX_VSYNC_QUERY_MAX_SITES || listed(sites, *count, address)) return;
    sites[(*count)++] = address;
}

void psx_vsync_query_hle_add_event_horizon_site(uint32_t address) {
    add_site(s_horizon_sites, &s_horizon_site_count, address);
}
void psx_vsync_query_hle_add_extra_event_horizon_site(uint32_t address) {
    add_site(s_extra_horizon_sites, &s_extra_horizon_site_count, address);
}

/* ---- Timing of the replayed instructions ------------------------------------------- */

static uint8_t* absorb_slot(CPUState* ctx, uint32_t index) {
    return &ctx->load_absorb[index > NO_REG ? NO_REG : index];
}

/* The absorb step of every instruction: spend an absorb cycle, else charge. */
static void absorb_step(CPUState* ctx) {
    uint8_t* slot = absorb_slot(ctx, ctx->load_absorb_index);
    if (*slot) (*slot)--;
    else psx_cyc_charge(1);
}

static void clear_dependencies(CPUState* ctx, uint32_t mask) {
    for (uint32_t r = 1; r < 32; ++r) {
        if (mask & BIT(r)) ctx->load_absorb[r] = 0;
    }
}

void psx_cyc_step(CPUState* ctx, uint32_t mask) {
    const uint32_t i = ctx->load_absorb_index;
    absorb_step(ctx);
    clear_dependencies(ctx, mask);
    const uint32_t p = ctx->load_pending_reg;
    *absorb_slot(ctx, p) = (uint8_t)ctx->load_pending_absorb;
    ctx->load_pending_reg = NO_REG;
    ctx->load_absorb_index = (uint8_t)(i | (p & 31u));
    ctx->load_prev_reg = (uint8_t)p;
}

/* A word load of the query path into register t. */
static uint32_t load_word(CPUState* ctx, uint32_t a, uint32_t t, uint32_t mask) {
    if (a > 0xBFFFFFFFu || g_ls_mode || g_ds_recording || (a & 0x1F800003u)) {
        return psx_cyc_load_word_slow(ctx, a, t, mask);
    }
    if (psx_load_delay_enabled()) {
        absorb_step(ctx);
        clear_dependencies(ctx, mask);
        uint32_t p = ctx->load_pending_reg;
        if (p == t) p = 0;
        *absorb_slot(ctx, p) = (uint8_t)ctx->load_pending_absorb;
        ctx->load_prev_reg = (uint8_t)p;
        ctx->load_pending_reg = NO_REG;
        *absorb_slot(ctx, ctx->load_absorb_index | (p & 31u)) = 0;
        ctx->load_absorb_index = 0;
        ctx->load_pending_absorb = 5;
        psx_cyc_charge(5u + ((p >> 4) & 2u)); /* 7 when no load was in flight */
        ctx->load_pending_reg = (uint8_t)t;
    }
    psx_hr_runtime_fast_loads[2]++;
    uint32_t v;
    memcpy(&v, ram + (a & g_psx_ram_mask & 0x1FFFFFFFu), 4);
    return v;
}

static void store_word(CPUState* ctx, uint32_t pc, uint32_t a, uint32_t v) {
    g_debug_last_store_pc = pc;
    ctx->write_word(a, v);
}

/* ---- The shortcut ------------------------------------------------------------------- */

enum { SITE_OTHER = 0, SITE_PRIMARY = 1, SITE_EXTRA = 2 };

/* Moves guest time to the next interrupt-producing event while a CD-ROM load
 * runs, for calls from the registered sites. */
static void event_horizon(int kind) {
    if (!s_horizon_enabled || !s_load_in_progress()) return;
    if (!s_horizon_any && kind != SITE_PRIMARY && !(kind == SITE_EXTRA && s_extra_horizon_enabled)) return;
    uint32_t d = cycles_to_next_event();
    if (d <= 64u) d = s_cdrom_to_irq(0xFFFFFFFFu);
    if (d < 65u || d > PSX_VSYNC_QUERY_MAX_HORIZON) return;
    psx_advance_cycles(d);
    if (kind == SITE_EXTRA) {
        s_extra_horizon_hits++;
        s_extra_horizon_cycles += d;
    } else {
        s_horizon_hits++;
        s_horizon_cycles += d;
    }
}

/* The query path of the routine at f, instruction by instruction. */
static void replay(CPUState* ctx, uint32_t f, uint32_t counter, uint32_t gpustat_ptr, uint32_t timer1_ptr,
                   uint32_t timer1_cache) {
    uint32_t* r = ctx->gpr;
    psx_icache_fetch(ctx, f);
    psx_cyc_step(ctx, BIT(R2));
    r[R2] = DATA_PAGE;
    r[R2] = load_word(ctx, gpustat_ptr, R2, BIT(R2));
    psx_cyc_step(ctx, BIT(R3));
    r[R3] = DATA_PAGE;
    r[R3] = load_word(ctx, timer1_ptr, R3, BIT(R3));
    psx_icache_fetch(ctx, f + 0x10u);
    psx_cyc_step(ctx, BIT(SP));
    r[SP] -= 32u;
    psx_cyc_step(ctx, BIT(RA) | BIT(SP));
    store_word(ctx, f + 0x14u, r[SP] + 24u, r[RA]);
    psx_cyc_step(ctx, BIT(R17) | BIT(SP));
    store_word(ctx, f + 0x18u, r[SP] + 20u, r[R17]);
    psx_cyc_step(ctx, BIT(R16) | BIT(SP));
    store_word(ctx, f + 0x1Cu, r[SP] + 16u, r[R16]);
    psx_icache_fetch(ctx, f + 0x20u);
    psx_cyc_load_word_timing_only(ctx, GPUSTAT, R16, BIT(R2));
    r[R16] = 0;
    psx_cyc_load_word_timing_only(ctx, TIMER1_COUNT, R2, BIT(R3));
    r[R2] = 0;
    psx_cyc_step(ctx, BIT(R3));
    r[R3] = DATA_PAGE;
    r[R3] = load_word(ctx, timer1_cache, R3, BIT(R3));
    psx_icache_fetch(ctx, f + 0x30u);
    psx_cyc_step(ctx, 0);
    psx_cyc_step(ctx, BIT(R2) | BIT(R3));
    r[R2] -= r[R3];
    psx_cyc_step(ctx, BIT(R4));
    psx_cyc_step(ctx, BIT(R2) | BIT(R17));
    r[R17] = r[R2] & 0xFFFFu;
    psx_check_interrupts_at(ctx, f + 0x40u);
    psx_icache_fetch(ctx, f + 0x40u);
    psx_cyc_step(ctx, BIT(R2));
    r[R2] = DATA_PAGE;
    r[R2] = load_word(ctx, counter, R2, BIT(R2));
    psx_cyc_step(ctx, 0);
    psx_cyc_step(ctx, 0);
    psx_check_interrupts_at(ctx, f + 0x130u);
    psx_icache_fetch(ctx, f + 0x130u);
    r[RA] = load_word(ctx, r[SP] + 24u, RA, BIT(SP));
    r[R17] = load_word(ctx, r[SP] + 20u, R17, BIT(SP));
    r[R16] = load_word(ctx, r[SP] + 16u, R16, BIT(SP));
    psx_cyc_step(ctx, BIT(SP));
    r[SP] += 32u;
    psx_icache_fetch(ctx, f + 0x140u);
    psx_cyc_step(ctx, BIT(RA));
    psx_cyc_step(ctx, 0);
    psx_check_interrupts_at(ctx, r[RA]);
}

int psx_vsync_query_hle_enter(CPUState* ctx, uint32_t func, uint32_t counter, uint32_t gpustat_ptr,
                              uint32_t timer1_ptr, uint32_t timer1_cache) {
    s_calls++;
    if (!s_enabled || ctx->gpr[R4] != 0xFFFFFFFFu) {
        s_fallback_mode++;
        return 0;
    }
    if (g_precise_mode) {
        s_fallback_diagnostic++;
        return 0;
    }
    if (ctx->read_word(gpustat_ptr) != GPUSTAT || ctx->read_word(timer1_ptr) != TIMER1_COUNT) {
        s_fallback_layout++;
        return 0;
    }
    s_handled++;
    const uint32_t ra = ctx->gpr[RA];
    const int kind = listed(s_horizon_sites, s_horizon_site_count, ra)         ? SITE_PRIMARY
                     : listed(s_extra_horizon_sites, s_extra_horizon_site_count, ra) ? SITE_EXTRA
                                                                                   : SITE_OTHER;
    event_horizon(kind);
    replay(ctx, func, counter, gpustat_ptr, timer1_ptr, timer1_cache);
    ctx->pc = ctx->gpr[RA];
    return 1;
}

int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address) {
    if (s_cfg_func == 0 || s_cfg_func != address) return 0;
    return psx_vsync_query_hle_enter(ctx, s_cfg_func, s_cfg_counter, s_cfg_gpustat_ptr, s_cfg_timer1_ptr,
                                     s_cfg_timer1_cache);
}

/* ---- Statistics ----------------------------------------------------------------------- */

size_t psx_vsync_query_hle_stats_json(char* buffer, size_t size) {
    int n = snprintf(buffer, size,
                     "\"enabled\":%d,\"horizon_enabled\":%d,\"extra_horizon_enabled\":%d,\"horizon_any\":%d,"
                     "\"calls\":%llu,\"handled\":%llu,\"fallback_mode\":%llu,\"fallback_diagnostic\":%llu,"
                     "\"fallback_layout\":%llu,\"horizon_sites\":%u,\"horizon_hits\":%llu,\"horizon_cycles\":%llu,"
                     "\"extra_horizon_sites\":%u,\"extra_horizon_hits\":%llu,\"extra_horizon_cycles\":%llu",
                     (int)s_enabled, (int)s_horizon_enabled, (int)s_extra_horizon_enabled, (int)s_horizon_any,
                     (unsigned long long)s_calls, (unsigned long long)s_handled, (unsigned long long)s_fallback_mode,
                     (unsigned long long)s_fallback_diagnostic, (unsigned long long)s_fallback_layout,
                     s_horizon_site_count, (unsigned long long)s_horizon_hits, (unsigned long long)s_horizon_cycles,
                     s_extra_horizon_site_count, (unsigned long long)s_extra_horizon_hits,
                     (unsigned long long)s_extra_horizon_cycles);
    return n < 0 ? 0 : (size_t)n;
}

void psx_vsync_query_hle_horizon_totals(uint64_t* hits, uint64_t* cycles) {
    if (hits) *hits = s_horizon_hits + s_extra_horizon_hits;
    if (cycles) *cycles = s_horizon_cycles + s_extra_horizon_cycles;
}

void psx_vsync_query_reset(void) {
    psx_vsync_query_set_cdrom_for_test(NULL, NULL);
    psx_vsync_query_hle_configure(0, 0, 0, 0, 0);
    s_enabled = s_horizon_enabled = s_extra_horizon_enabled = 1;
    s_horizon_any = 0;
    memset(s_horizon_sites, 0, sizeof s_horizon_sites);
    memset(s_extra_horizon_sites, 0, sizeof s_extra_horizon_sites);
    s_horizon_site_count = s_extra_horizon_site_count = 0;
    s_calls = s_handled = s_fallback_mode = s_fallback_diagnostic = s_fallback_layout = 0;
    s_horizon_hits = s_horizon_cycles = s_extra_horizon_hits = s_extra_horizon_cycles = 0;
}
