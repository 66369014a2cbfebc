#include "runtime/dispatch/traps.h"
#include "runtime/core/switches.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/core/fatal.h"
#include "psx_memory.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/irq_delivery.h"

uint32_t g_bail_first_site_ra, g_bail_first_site_sp, g_bail_first_wild_pc, g_bail_first_guest_sp, g_bail_first_frame,
    g_bail_first_in_exc;
uint32_t g_ra_tw_latched, g_ra_tw_site, g_ra_tw_prev_ra, g_ra_tw_pc, g_ra_tw_frame, g_ra_tw_in_exc, g_ra_tw_sp;
uint64_t g_sentinel_reach_traps, g_async_rfe_fire_count;
uint32_t g_sentinel_reach_async;

static uint32_t s_break_count, s_break_first_pc, s_break_first_code;
static int s_fail_fast = -1;
static int s_unaligned_hits;

typedef struct BailEntry {
    uint32_t site_ra, wild_pc, site_sp, guest_sp;
    uint64_t count;
    uint32_t frame;
    uint8_t used;
} BailEntry;
static BailEntry s_bail_ledger[1024];
static uint32_t s_bail_unique;
static int s_bail_latched;

void trap_crash(const char* text) {
    psx_crash_txt_write(text);
    psx_fatal_halt(text);
}

void trap_crashf(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    trap_crash(text);
}

void psx_break(CPUState* ctx, uint32_t code, uint32_t pc) {
    (void)ctx;
    trap_crashf("BREAK @ PC=0x%08X, code=0x%05X", pc, code);
}

static int vector_points_into_user_ram(CPUState* ctx) {
    uint32_t w0 = ctx->read_word(0x80000080u), w1 = ctx->read_word(0x80000084u), w2 = ctx->read_word(0x80000088u);
    if ((w0 >> 26) != 0x0Fu) return 0;
    uint32_t r = (w0 >> 16) & 31u, hi = w0 & 0xFFFFu;
    uint32_t op1 = w1 >> 26, rs1 = (w1 >> 21) & 31u, rt1 = (w1 >> 16) & 31u, lo = w1 & 0xFFFFu;
    if (rs1 != r || rt1 != r) return 0;
    uint32_t dest;
    if (op1 == 0x0Du) dest = (hi << 16) | lo;
    else if (op1 == 0x09u) dest = (hi << 16) + (uint32_t)(int32_t)(int16_t)lo;
    else return 0;
    if ((w2 & 0xFC1FFFFFu) != 0x8u || ((w2 >> 21) & 31u) != r) return 0;
    uint32_t p = dest & 0x1FFFFFFFu;
    return p >= 0x10000u && p <= 0x1FFFFFu;
}

int psx_break_enter_guest_vector(CPUState* ctx, uint32_t pc) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    if (psx_get_in_exception() || (sr & (1u << 22))) return 0;
    if (!vector_points_into_user_ram(ctx)) return 0;
    ctx->cop0[PSX_COP0_EPC] = pc;
    ctx->pc = 0x80000080u;
    ctx->cop0[PSX_COP0_CAUSE] = (ctx->cop0[PSX_COP0_CAUSE] & 0x7FFFFF83u) | 0x24u;
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);
    if (s_break_count == 0) {
        s_break_first_pc = pc;
        s_break_first_code = (ctx->read_word(pc) >> 6) & 0xFFFFFu;
    }
    if (s_break_count != 0xFFFFFFFFu) s_break_count++;
    return 1;
}

void psx_break_guest_vector_stats(uint32_t out[3]) {
    if (!out) return;
    out[0] = s_break_count;
    out[1] = s_break_first_pc;
    out[2] = s_break_first_code;
}

void psx_arith_overflow(CPUState* ctx) { trap_crashf("OVERFLOW @ PC=0x%08X", ctx->pc); }

void psx_unaligned_access(CPUState* ctx, uint32_t addr, uint32_t pc) {
    char text[1024];
    size_t n = 0;
    const uint32_t* g = ctx->gpr;
    n += (size_t)snprintf(text + n, sizeof text - n,
                          "ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)\n"
                          "  Callback table at 0x800DFEE0:",
                          addr, pc, g[PSX_REG_RA], g[PSX_REG_V0], g[PSX_REG_A0], g[PSX_REG_T9], ++s_unaligned_hits);
    for (uint32_t i = 0; i <= 10 && n < sizeof text; ++i) {
        n += (size_t)snprintf(text + n, sizeof text - n, " [%u]=0x%08X", i, ctx->read_word(0x800DFEE0u + 4u * i));
    }
    if (n < sizeof text) {
        snprintf(text + n, sizeof text - n, "\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X",
                 ctx->read_word(0x800DFF0Cu), g[PSX_REG_S0], g[PSX_REG_S1], g[PSX_REG_S2]);
    }
    trap_crash(text);
}

static int fail_fast(void) {
    if (s_fail_fast < 0) {
        const char* v = psx_switch(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH);
        s_fail_fast = v ? (v[0] != '0') : 1;
    }
    return s_fail_fast;
}

/* Appends to text while it stays below limit bytes. */
static size_t appendf(char* text, size_t cap, size_t n, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
static size_t appendf(char* text, size_t cap, size_t n, const char* format, ...) {
    if (n >= cap) return n;
    va_list ap;
    va_start(ap, format);
    int w = vsnprintf(text + n, cap - n, format, ap);
    va_end(ap);
    if (w < 0) return n;
    n += (size_t)w;
    return n < cap ? n : cap - 1;
}

static void misaligned_target_report(CPUState* ctx, uint32_t target, uint32_t phys) {
    enum { CAP = 16384 };
    static char text[CAP];
    const uint32_t* g = ctx->gpr;
    size_t n = appendf(text, CAP, 0,
                       "DISPATCH FATAL: misaligned target 0x%08X\n  aligned form: 0x%08X\n  physical:     0x%08X\n"
                       "  cpu->pc:      0x%08X\n  $ra:          0x%08X\n  $t9:          0x%08X\n  $v0:          0x%08X\n"
                       "  $a0:          0x%08X\n  $a1:          0x%08X\n  $a2:          0x%08X\n  $a3:          0x%08X\n"
                       "  COP0_EPC:     0x%08X\n  COP0_SR:      0x%08X\n  COP0_Cause:   0x%08X\n",
                       target, target & ~3u, phys, ctx->pc, g[PSX_REG_RA], g[PSX_REG_T9], g[PSX_REG_V0], g[PSX_REG_A0],
                       g[PSX_REG_A1], g[PSX_REG_A2], g[PSX_REG_A3], ctx->cop0[PSX_COP0_EPC], ctx->cop0[PSX_COP0_SR],
                       ctx->cop0[PSX_COP0_CAUSE]);
    /* The crash trace keeps no dispatch ring, so its tail is always empty. */
    n = appendf(text, CAP, n, "\n  dispatch_tail (last %d of %llu):\n", 0, 0ull);
    const uint32_t values[2] = {target, target & ~3u};
    const uint8_t* r = memory_get_ram_ptr();
    for (int v = 0; v < 2; ++v) {
        n = appendf(text, CAP, n, "\n  RAM scan for 0x%08X:\n", values[v]);
        int hits = 0;
        for (uint32_t off = 0; r && g_psx_ram_size >= 4 && off + 4 <= g_psx_ram_size; off += 4) {
            uint32_t w;
            memcpy(&w, r + off, 4);
            if (w != values[v]) continue;
            n = appendf(text, CAP, n, "    RAM[0x%08X] = 0x%08X\n", 0x80000000u + off, w);
            if (++hits >= 16 || n > 0x3FBFu) break;
        }
        if (hits == 0) n = appendf(text, CAP, n, "    (not found in live PSX RAM)\n");
    }
    fputs(text, stderr);
    fflush(stderr);
    trap_crash(text);
}

static uint32_t sext16(uint32_t w) { return (uint32_t)(int32_t)(int16_t)(w & 0xFFFFu); }

/* Follows a trivial guest trampoline at target; 1 when PC was set. */
static int follow_trampoline(CPUState* ctx, uint32_t target) {
    uint32_t w0 = ctx->read_word(target), w1 = ctx->read_word(target + 4), w2 = ctx->read_word(target + 8);
    uint32_t op0 = w0 >> 26;
    if (op0 == 2u) {
        ctx->pc = (target & 0xF0000000u) | ((w0 << 2) & 0x0FFFFFFCu);
        return 1;
    }
    if (op0 == 0 && (w0 & 0x3Fu) == 8u) {
        ctx->pc = ctx->gpr[(w0 >> 21) & 31u];
        return 1;
    }
    if (op0 == 9u && ((w0 >> 21) & 31u) == 0 && (w1 & 0xFC1FFFFFu) == 8u && ((w1 >> 21) & 31u) == ((w0 >> 16) & 31u)) {
        if ((w2 >> 26) == 9u && ((w2 >> 21) & 31u) == 0) {
            uint32_t rd = (w2 >> 16) & 31u;
            if (rd) ctx->gpr[rd] = sext16(w2);
        }
        ctx->pc = sext16(w0);
        return 1;
    }
    if (op0 == 0x0Fu) {
        uint32_t r = (w0 >> 16) & 31u, op1 = w1 >> 26;
        if (((w1 >> 21) & 31u) != r || ((w1 >> 16) & 31u) != r) return 0;
        uint32_t d;
        if (op1 == 9u) d = (w0 << 16) + sext16(w1);
        else if (op1 == 0x0Du) d = (w0 << 16) | (w1 & 0xFFFFu);
        else return 0;
        if ((w2 & 0xFC1FFFFFu) == 8u && ((w2 >> 21) & 31u) == r) {
            ctx->pc = d;
            return 1;
        }
        uint32_t w3 = ctx->read_word(target + 12), w4 = ctx->read_word(target + 16);
        uint32_t w5 = ctx->read_word(target + 20);
        if (w5 == 0) w5 = ctx->read_word(target + 24);
        uint32_t sll_rd = (w2 >> 11) & 31u, sll_rt = (w2 >> 16) & 31u;
        if ((w2 & 0xFC0007FFu) != 0x80u) return 0;
        if ((w3 & 0xFC0007FEu) != 0x20u || ((w3 >> 21) & 31u) != r || ((w3 >> 16) & 31u) != sll_rd ||
            ((w3 >> 11) & 31u) != r) {
            return 0;
        }
        if ((w4 & 0xFFFF0000u) != (0x8C000000u | (r << 21) | (r << 16))) return 0;
        if ((w5 & 0xFC1FFFFFu) != 8u || ((w5 >> 21) & 31u) != r) return 0;
        ctx->pc = ctx->read_word(d + 4u * ctx->gpr[sll_rt]);
        return 1;
    }
    return 0;
}

void psx_unknown_dispatch(CPUState* ctx, uint32_t target, uint32_t phys) {
    if (target == 0) {
        ctx->pc = 0;
        return;
    }
    int skip_alignment = 0;
    if (target == PSX_EXC_SENTINEL) {
        if (psx_get_in_exception()) {
            ctx->pc = 0;
            psx_exception_longjmp();
        }
        g_sentinel_reach_traps++;
        g_sentinel_reach_async = g_async_rfe_resume_pc;
        if (g_async_rfe_resume_pc) {
            g_async_rfe_fire_count++;
            ctx->pc = g_async_rfe_resume_pc;
            return;
        }
        skip_alignment = 1;
    }
    if (!skip_alignment) {
        if (phys == 0xE10u) {
            ctx->pc = 0;
            return;
        }
        if (target & 3u) misaligned_target_report(ctx, target, phys);
    }
    if (follow_trampoline(ctx, target)) return;
    const uint32_t* g = ctx->gpr;
    if (g_psx_exec_diag.unknown_dispatch)
        g_psx_exec_diag.unknown_dispatch(target, phys, g[PSX_REG_RA], g[PSX_REG_A0], g[PSX_REG_A1]);
    if (fail_fast()) {
        if (g_psx_exec_diag.run_report) g_psx_exec_diag.run_report("fail_fast_unknown_dispatch");
        trap_crashf("FAIL-FAST unknown dispatch: addr=0x%08X phys=0x%08X ra=0x%08X a0=0x%08X a1=0x%08X \xE2\x80\x94 see "
                    "psx_last_run_report.json\n(recompiler discovery gap: if addr is BIOS ROM, seed it \xE2\x80\x94 "
                    "recompiler/seeds/ \xE2\x80\x94 and regen; PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to survive-and-log "
                    "instead)\n",
                    target, phys, g[PSX_REG_RA], g[PSX_REG_A0], g[PSX_REG_A1]);
    }
    ctx->pc = 0;
}

void psx_bail_record(uint32_t site_ra, uint32_t site_sp, uint32_t wild_pc, uint32_t guest_sp) {
    if (!s_bail_latched) {
        s_bail_latched = 1;
        g_bail_first_site_ra = site_ra;
        g_bail_first_site_sp = site_sp;
        g_bail_first_wild_pc = wild_pc;
        g_bail_first_guest_sp = guest_sp;
        g_bail_first_frame = (uint32_t)s_frame_count;
        g_bail_first_in_exc = (uint32_t)psx_get_in_exception();
    }
    uint32_t h = ((site_ra * 0x9E3779B1u) ^ (wild_pc * 0x9E37u)) & 0x3FFu;
    for (uint32_t i = 0; i < 16; ++i) {
        BailEntry* e = &s_bail_ledger[(h + i) & 0x3FFu];
        if (!e->used) {
            e->used = 1;
            e->site_ra = site_ra;
            e->wild_pc = wild_pc;
            e->site_sp = site_sp;
            e->guest_sp = guest_sp;
            e->count = 1;
            e->frame = (uint32_t)s_frame_count;
            s_bail_unique++;
            return;
        }
        if (e->site_ra == site_ra && e->wild_pc == wild_pc) {
            e->count++;
            return;
        }
    }
    /* All probed slots hold other keys: the bail is dropped. */
}

void psx_bail_ledger_top(uint32_t* site_ra, uint32_t* wild_pc, uint32_t* site_sp, uint32_t* guest_sp, uint64_t* count,
                         uint32_t* unique) {
    const BailEntry* best = NULL;
    for (uint32_t i = 0; i < 1024; ++i) {
        if (s_bail_ledger[i].used && (!best || s_bail_ledger[i].count > best->count)) best = &s_bail_ledger[i];
    }
    if (site_ra) *site_ra = best ? best->site_ra : 0;
    if (wild_pc) *wild_pc = best ? best->wild_pc : 0;
    if (site_sp) *site_sp = best ? best->site_sp : 0;
    if (guest_sp) *guest_sp = best ? best->guest_sp : 0;
    if (count) *count = best ? best->count : 0;
    if (unique) *unique = s_bail_unique;
}

void psx_ra_tripwire(CPUState* ctx, uint32_t prev_ra, uint32_t pc, uint32_t site) {
    if (g_ra_tw_latched || ctx->gpr[PSX_REG_RA] != 1u || prev_ra == 1u) return;
    g_ra_tw_latched = 1;
    g_ra_tw_site = site;
    g_ra_tw_prev_ra = prev_ra;
    g_ra_tw_pc = pc;
    g_ra_tw_frame = (uint32_t)s_frame_count;
    g_ra_tw_in_exc = (uint32_t)psx_get_in_exception();
    g_ra_tw_sp = ctx->gpr[PSX_REG_SP];
}

void psx_traps_reset_for_test(void) {
    s_fail_fast = -1;
    s_unaligned_hits = 0;
    s_break_count = s_break_first_pc = s_break_first_code = 0;
    memset(s_bail_ledger, 0, sizeof s_bail_ledger);
    s_bail_unique = 0;
    s_bail_latched = 0;
}
