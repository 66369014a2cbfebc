/* The MIPS R3000A interpreter. One call executes one instruction word; branch
 * delay slots run nested inside their branch. Loads are modelled with an
 * explicit delay slot: the instruction after a load still sees the old
 * register value, as on the console. */
#define _GNU_SOURCE
#include <pthread.h>
#include "runtime/core/switches.h"
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycle_charge.h"
#include "runtime/dispatch/guest_arith.h"
#include "psx_memory.h"
#include "psx_mem_access.h"
#include "platform/fiber.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/psx_timing.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/interp/interp_internal.h"
#include "runtime/interp/precise.h"
#include "runtime/interp/ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/core/ring_clear.h"

uint32_t g_unsupported_seen;
const char* g_unsupported_reason;
uint32_t g_unsupported_insn;
uint32_t g_unsupported_pc;

uint8_t g_dirty_ram_exec_pc_bitmap[0x800000 / 32];
uint32_t g_mixed_depth;
uint32_t g_nl_exit_code;

/* The load delay slot: exactly one pending load at a time. */
static struct {
    uint32_t armed;
    uint32_t age; /* 0 armed; 1 next instruction running with the old value; 2 armed in a delay slot */
    uint32_t rt;
    uint32_t value;
    uint32_t old;
    uint32_t next;
    uint32_t seq;
    uint32_t step;
    uint32_t from_state;
} s_ld;
static uint32_t s_break_in_delay;   /* BREAK inside a delay slot goes straight to the trap */

enum { SPECIAL = 0x00, REGIMM = 0x01, COP0 = 0x10, COP2 = 0x12 };

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#define SAME29(a, b) ((((a) ^ (b)) & 0x1FFFFFFFu) == 0)

/* ---------------------------------------------------------------- helpers */

__attribute__((cold, noinline)) static void unsupported(uint32_t pc, uint32_t insn, const char* reason) {
    g_unsupported_seen = 1;
    g_unsupported_reason = reason;
    g_unsupported_insn = insn;
    g_unsupported_pc = pc;
    g_dirty_ram_aborts++;
}

static inline int pgxp_on(void) { return g_pgxp_active != 0; }

static inline __attribute__((always_inline)) uint32_t fetch_ram_word(uint32_t pc) {
    uint32_t off = interp_ram_offset(pc);
    uint32_t w = 0;
    if (off + 4 <= 0x800000u) memcpy(&w, g_psx_ram + off, 4);
    return w;
}

uint32_t fetch_word(uint32_t pc) { return fetch_ram_word(pc); }

static inline void note_executed(uint32_t pc) {
    /* A misaligned PC carries its low bits to the top and fails the size test. */
    uint32_t phys = (pc & 0x1FFFFFFFu) | (pc << 30);
    if (unlikely(phys >= g_psx_ram_size)) return;
    /* Test before set: the bitmap is read as 32-bit words (little-endian
     * host), so the common case is one load and a bit test. */
    uint32_t word;
    memcpy(&word, g_dirty_ram_exec_pc_bitmap + ((phys >> 7) << 2), 4);
    if (likely((word >> ((phys >> 2) & 31)) & 1)) return;
    g_dirty_ram_exec_pc_bitmap[phys >> 5] |= (uint8_t)(1u << ((phys >> 2) & 7));
    g_dirty_ram_exec_page_bitmap[phys >> 17] |= 1u << ((phys >> 12) & 31);
}

/* Address error (AdEL code 4, AdES code 5): the console's exception entry. */
__attribute__((cold, noinline)) static int address_error(CPUState* ctx, uint32_t pc, uint32_t address, uint32_t code) {
    uint32_t* c0 = ctx->cop0;
    c0[8] = address;
    c0[PSX_COP0_EPC] = pc;
    c0[PSX_COP0_CAUSE] = (c0[PSX_COP0_CAUSE] & 0x7FFFFF83u) | (code << 2);
    c0[PSX_COP0_SR] = (c0[PSX_COP0_SR] & 0xFFFFFFC0u) | ((c0[PSX_COP0_SR] << 2) & 0x3Cu);
    ctx->pc = (c0[PSX_COP0_SR] & (1u << 22)) ? 0xBFC00180u : 0x80000080u;
    return 1;
}

/* ------------------------------------------------------------ load timing */

/* One guest cycle through the batching charge. The common case (batch open
 * and below its limit, nothing special in force) is taken inline; the full
 * charge stays out of line so that the callers keep a small frame. */
__attribute__((noinline)) static void step_charge_slow(void) { psx_cyc_charge(1); }

static inline __attribute__((always_inline)) void step_charge(int known, uint32_t* co) {
    uint32_t b = g_psx_cyc_batch;
    const int plain = known || (g_psx_gcs_recip_q16 == PSX_GCS_UNITY &&
                                (g_ls_replay_active | g_event_step_conservative | psx_in_device_service) == 0 &&
                                !g_psx_cyc_local_acc);
    if (likely(plain && b != 0 && b + 1 < g_psx_cyc_batch_limit)) {
        g_psx_cyc_batch = b + 1;
        return;
    }
    /* The first step after a flush opens a full batch when the device
     * deadline is at least a batch away, as the batching charge does. */
    if (likely(plain && b == 0 && g_psx_cyc_bb_defer <= 0 && psx_next_service_cycle > psx_cycle_count &&
               psx_next_service_cycle - psx_cycle_count >= PSX_CYC_BATCH_MAX)) {
        g_psx_cyc_batch_limit = PSX_CYC_BATCH_MAX;
        g_psx_cyc_batch = 1;
        return;
    }
    step_charge_slow();
    *co = 1;
}

/* A load's access cost through the block charge, taken inline at scale 1.0
 * off the slow path: a batch held back goes in first, as the charge's own
 * road takes it in. */
static inline __attribute__((always_inline)) void load_charge(uint32_t n, int known, uint32_t* co) {
    const uint32_t b = g_psx_cyc_batch;
    if (likely((known || ((g_psx_gcs_recip_q16 ^ PSX_GCS_UNITY) | g_ls_replay_active | g_event_step_conservative) == 0) &&
               b + n >= b)) {
        if (b) {
            g_psx_cyc_batch = 0;
            g_psx_cyc_batch_limit = 0;
        }
        psx_cycle_count += b + n;
        /* Service may be due: the run asks its checks again afterwards. */
        if (psx_cycle_count >= psx_next_service_cycle) {
            psx_cyc_service_if_due();
            *co = 1;
        }
        return;
    }
    psx_cpu_charge(n);
    *co = 1;
}

/* The per-instruction step, dependency clearing, retire, access cost and
 * polling surcharge of a load from the RAM window served inline: the steps
 * the timed load helpers take for such an address (cost 5). */
static inline __attribute__((always_inline)) void fast_load_timing(CPUState* ctx, uint32_t rt, uint32_t rs, int known,
                                                                   uint32_t* co) {
    uint8_t* ab = ctx->load_absorb;
    uint32_t idx = ctx->load_absorb_index;
    uint8_t* step = &ab[idx > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : idx];
    if (*step)
        (*step)--;
    else
        step_charge(known, co);
    if (rs) ab[rs] = 0;
    uint32_t p = ctx->load_pending_reg;
    if (p > PSX_LOAD_NO_REG) p = PSX_LOAD_NO_REG;
    if (p == rt) p = 0;
    ab[p] = (uint8_t)ctx->load_pending_absorb;
    ctx->load_prev_reg = (uint8_t)p;
    ctx->load_pending_reg = PSX_LOAD_NO_REG;
    uint32_t k = ctx->load_absorb_index | (p & 31);
    ab[k > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : k] = 0;
    ctx->load_absorb_index = 0;
    ctx->load_pending_absorb = 5;
    load_charge(5 + ((ctx->load_prev_reg >> 4) & 2), known && !*co, co);
    ctx->load_pending_reg = (uint8_t)rt;
    int32_t poll = g_psx_poll_proof;
    if (unlikely(poll != 0)) {
        uint32_t n = poll > 0 ? (uint32_t)poll : psx_poll_proof_cycles();
        if (n && !g_ls_replay_active) psx_cpu_charge(n);
        *co = 1;
    }
}

/* A store through the context's callback; the bus's own callback takes its
 * plain store inline when nothing watches it. */
static inline __attribute__((always_inline)) void store_to(CPUState* ctx, uint32_t a, uint32_t v, unsigned n,
                                                             uint32_t* co) {
    if (n == 4) {
        if (ctx->write_word == psx_write_word && psx_store_plain_quiet(a, v, 4)) return;
        ctx->write_word(a, v);
    } else if (n == 2) {
        if (ctx->write_half == psx_write_half && psx_store_plain_quiet(a, v, 2)) return;
        ctx->write_half(a, v);
    } else {
        if (ctx->write_byte == psx_write_byte && psx_store_plain_quiet(a, v, 1)) return;
        ctx->write_byte(a, v);
    }
    *co = 1;
}

static inline int ram_fast_ok(uint32_t address, int known) {
    return address < 0xC0000000u && (address & 0x1F800000u) == 0 && (known || (!g_ls_mode && !g_ds_recording));
}

static inline uint8_t* ram_at(uint32_t address) {
    return g_psx_ram + (address & 0x1FFFFFFFu & g_psx_ram_mask);
}

static inline int load_timing_on(uint32_t* co) {
    int32_t on = g_psx_load_delay;
    if (likely(on >= 0)) return on;
    *co = 1;
    return psx_load_delay_enabled();
}

/* A halfword (half set) or word load: the inline RAM path, or the timed
 * load helper for everything else. */
static inline __attribute__((always_inline)) uint32_t load_ram(CPUState* ctx, uint32_t a, uint32_t rt, uint32_t rs,
                                                               int half, int known, uint32_t* co) {
    if (likely(ram_fast_ok(a, known))) {
        if (load_timing_on(co)) fast_load_timing(ctx, rt, rs, known, co);
        if (half) {
            uint16_t v;
            memcpy(&v, ram_at(a), 2);
            psx_hr_runtime_fast_loads[1]++;
            return v;
        }
        uint32_t v;
        memcpy(&v, ram_at(a), 4);
        psx_hr_runtime_fast_loads[2]++;
        return v;
    }
    *co = 1;
    if (half) return psx_cyc_load_half_slow(ctx, a, rt, 1u << rs) & 0xFFFFu;
    return psx_cyc_load_word_slow(ctx, a, rt, 1u << rs);
}

/* LB and LBU: the timed byte load, with its timing and its direct RAM read
 * taken inline for an address in the RAM window (below KSEG2); the helper
 * does everything else. */
static inline __attribute__((always_inline)) uint32_t load_byte(CPUState* ctx, uint32_t a, uint32_t rt, uint32_t rs,
                                                                int known, uint32_t* co) {
    if (unlikely(a > 0xBFFFFFFFu || (a & 0x1F800000u))) {
        *co = 1;
        return psx_cyc_load_byte(ctx, a, rt, 1u << rs) & 0xFFu;
    }
    if (load_timing_on(co)) fast_load_timing(ctx, rt, rs, known, co);
    if (unlikely(!psx_mem_direct_allowed())) {
        *co = 1;
        return psx_read_byte(a) & 0xFFu;
    }
    psx_hr_runtime_fast_loads[0]++;
    return ram[a & g_psx_ram_mask & 0x1FFFFFFFu];
}

/* The register-interlock step of every instruction that is not a load: one
 * cycle unless a completed load's shadow absorbs it, the counters of the
 * registers the instruction touches cleared, and the load in flight retired.
 * Each instruction passes its register roles as a constant, so only its own
 * clears are compiled in. */
enum { ROLE_RS = 1, ROLE_RT = 2, ROLE_RD = 4, ROLE_RA = 8 };
#define RRR (ROLE_RS | ROLE_RT | ROLE_RD)

static inline __attribute__((always_inline)) void interlock(CPUState* ctx, uint32_t insn, uint32_t roles, int known,
                                                              uint32_t* co) {
    uint8_t* ab = ctx->load_absorb;
    /* An index past the counters (the vertical-blank query's step can leave
     * 33 to 63) names no register, as in the timing helpers. */
    uint8_t idx = ctx->load_absorb_index;
    if (unlikely(idx > PSX_LOAD_NO_REG)) idx = PSX_LOAD_NO_REG;
    if (ab[idx] == 0) {
        if (known || !g_ls_replay_active) step_charge(known, co);
    } else {
        ab[idx]--;
    }
    if (roles & RRR) {
        /* r0 has no counter of its own: slot 0 is put back afterwards. */
        uint8_t keep0 = ab[0];
        if (roles & ROLE_RS) ab[(insn >> 21) & 31] = 0;
        if (roles & ROLE_RT) ab[(insn >> 16) & 31] = 0;
        if (roles & ROLE_RD) ab[(insn >> 11) & 31] = 0;
        ab[0] = keep0;
    }
    if (roles & ROLE_RA) ab[31] = 0;
    uint32_t p = ctx->load_pending_reg;
    if (p != PSX_LOAD_NO_REG) {
        ab[p] = (uint8_t)ctx->load_pending_absorb;
        ctx->load_prev_reg = (uint8_t)p;
        ctx->load_absorb_index = (uint8_t)p;
        ctx->load_pending_reg = PSX_LOAD_NO_REG;
    }
}

/* ------------------------------------------------------- load delay slot */

__attribute__((noinline)) static void ld_land(CPUState* ctx) {
    if (pgxp_on()) psx_pgxp_load_delay_end(s_ld.rt, s_ld.age != 1);
    if (s_ld.age == 1 && s_ld.rt) ctx->gpr[s_ld.rt] = s_ld.value;
    s_ld.armed = 0;
    s_ld.age = 0;
    ctx->gpr[0] = 0;
}

int dirty_ram_ld_delay_pending(void) { return s_ld.armed != 0; }

/* The protocol steps, inline for the interpreter's own use and behind the
 * exported entries for compiled shards. */
static inline __attribute__((always_inline)) uint64_t ld_begin(CPUState* ctx, uint32_t pc, uint32_t insn) {
    if (!s_ld.armed) return 0;
    uint32_t op = insn >> 26, rt = (insn >> 16) & 31;
    int unaligned_same = (op == 0x22 || op == 0x26) && rt == s_ld.rt;
    int trap = op == SPECIAL && ((insn & 0x3F) == 0x0C || (insn & 0x3F) == 0x0D);
    if (s_ld.age == 0 && SAME29(pc, s_ld.next) && ctx->gpr[s_ld.rt] == s_ld.value && !unaligned_same && !trap) {
        ctx->gpr[s_ld.rt] = s_ld.old;
        ctx->gpr[0] = 0;
        if (pgxp_on()) psx_pgxp_load_delay_begin(s_ld.rt);
        s_ld.age = 1;
        return (uint64_t)s_ld.seq * 2 + 1;
    }
    ld_land(ctx);
    return 0;
}

/* Whether insn writes general register r itself (its value then wins over a
 * load landing in its delay slot). */
static inline int insn_writes_reg(uint32_t insn, uint32_t r) {
    uint32_t op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31, rd = (insn >> 11) & 31;
    switch (op) {
    case SPECIAL: {
        uint32_t f = insn & 0x3F;
        if (rd != r) return 0;
        return f == 0x00 || f == 0x02 || f == 0x03 || f == 0x04 || f == 0x06 || f == 0x07 || f == 0x09 ||
               f == 0x10 || f == 0x12 || (f >= 0x20 && f <= 0x27) || f == 0x2A || f == 0x2B;
    }
    case 0x03: return r == 31;
    case REGIMM: return (rt == 16 || rt == 17) && r == 31;
    case COP0: return rs == 0 && rt == r;
    case COP2: return (rs == 0 || rs == 2) && rt == r;
    default:
        if ((op >= 0x08 && op <= 0x0F) || (op >= 0x20 && op <= 0x26)) return rt == r;
        return 0;
    }
}

static inline __attribute__((always_inline)) void ld_end(CPUState* ctx, uint64_t token, uint32_t insn) {
    if (!(token & 1) || !s_ld.armed || s_ld.age != 1 || s_ld.seq != (uint32_t)(token >> 1)) return;
    if (insn_writes_reg(insn, s_ld.rt)) {
        if (pgxp_on()) psx_pgxp_load_delay_end(s_ld.rt, 1);
        s_ld.armed = 0;
        s_ld.age = 0;
        return;
    }
    if (pgxp_on()) psx_pgxp_load_delay_end(s_ld.rt, 0);
    if (s_ld.rt) ctx->gpr[s_ld.rt] = s_ld.value;
    s_ld.armed = 0;
    s_ld.age = 0;
    ctx->gpr[0] = 0;
}

uint64_t dirty_ram_ld_delay_begin(CPUState* ctx, uint32_t pc, uint32_t insn) { return ld_begin(ctx, pc, insn); }

void dirty_ram_ld_delay_end(CPUState* ctx, uint64_t token, uint32_t insn) { ld_end(ctx, token, insn); }

void dirty_ram_ld_delay_stage(uint32_t* gpr, uint32_t rt, uint32_t value, uint32_t next_pc) {
    if (!gpr || rt < 1 || rt > 31) return;
    if (s_ld.armed) {
        /* Land through a context view of gpr: only the register file is touched. */
        if (pgxp_on()) psx_pgxp_load_delay_end(s_ld.rt, s_ld.age != 1);
        if (s_ld.age == 1 && s_ld.rt) gpr[s_ld.rt] = s_ld.value;
        s_ld.armed = 0;
        s_ld.age = 0;
        gpr[0] = 0;
    }
    int ask = pgxp_on() ? psx_pgxp_load_delay_prepare(rt) : 0;
    uint32_t old = gpr[rt];
    gpr[rt] = value;
    if (old == value && !ask) return;
    s_ld.armed = 1;
    s_ld.age = 0;
    s_ld.rt = rt;
    s_ld.value = value;
    s_ld.old = old;
    s_ld.next = next_pc;
    s_ld.seq = ++s_ld.step;
    if (pgxp_on()) psx_pgxp_load_delay_arm(rt);
}

void dirty_ram_ld_delay_flush(CPUState* ctx) {
    if (s_ld.armed) ld_land(ctx);
}

void dirty_ram_ld_delay_discard(void) {
    if (s_ld.from_state) {
        s_ld.from_state = 0;
        return;
    }
    /* The whole slot, its step counter included: two machines restored
     * from the same image then number their next loads alike. */
    memset(&s_ld, 0, sizeof s_ld);
    if (pgxp_on()) psx_pgxp_load_delay_discard();
    s_break_in_delay = 0;
}

void dirty_ram_ld_delay_save(InterpLoadDelayRecord* r) {
    if (!r) return;
    r->rt = s_ld.rt;
    r->value = s_ld.value;
    r->age = s_ld.age;
    r->armed = s_ld.armed;
    r->old = s_ld.old;
    r->next = s_ld.next;
    r->seq = s_ld.seq;
}

void dirty_ram_ld_delay_restore(const InterpLoadDelayRecord* r) {
    if (!r) return;
    s_break_in_delay = 0;
    s_ld.rt = r->rt & 31;
    s_ld.value = r->value;
    s_ld.age = r->age;
    s_ld.armed = r->armed;
    s_ld.old = r->old;
    s_ld.next = r->next;
    s_ld.seq = r->seq;
}

void dirty_ram_ld_delay_restore_from_state(const InterpLoadDelayRecord* r) {
    if (!r) return;
    dirty_ram_ld_delay_restore(r);
    psx_pgxp_load_delay_discard();
    s_ld.from_state = 1;
    s_ld.seq = ++s_ld.step;
}

/* ------------------------------------------------------------- call path */

int is_local_dirty_target(uint32_t target) {
    uint32_t off = interp_ram_offset(target);
    return off > 0xFFFFu && dirty_ram_is_dirty_inline(target);
}

int dirty_ram_word_looks_decodable(uint32_t w) {
    if (w == 0xFFFFFFFFu || w == 0xFFFFFFFDu) return 0;
    uint32_t op = w >> 26;
    if (op == SPECIAL) {
        uint32_t f = w & 0x3F;
        return f == 0x00 || f == 0x02 || f == 0x03 || f == 0x04 || f == 0x06 || f == 0x07 || f == 0x08 ||
               f == 0x09 || f == 0x0C || f == 0x0D || (f >= 0x10 && f <= 0x13) || (f >= 0x18 && f <= 0x1B) ||
               (f >= 0x20 && f <= 0x27) || f == 0x2A || f == 0x2B;
    }
    if (op == REGIMM) {
        uint32_t rt = (w >> 16) & 31;
        return rt == 0 || rt == 1 || rt == 16 || rt == 17;
    }
    return (op >= 0x02 && op <= 0x10) || op == 0x12 || (op >= 0x20 && op <= 0x26) || (op >= 0x28 && op <= 0x2B) ||
           op == 0x2E || op == 0x30 || op == 0x32 || op == 0x38 || op == 0x3A;
}

int psx_call_contract(CPUState* ctx, uint32_t return_pc, uint32_t sp) {
    uint32_t* r = ctx->gpr;
    if (g_psx_call_bail) {
        if (ctx->pc == return_pc && r[PSX_REG_SP] == sp) {
            g_psx_call_bail = 0;
            ctx->pc = 0;
            g_psx_bail_resolved++;
            return 0;
        }
        return 1;
    }
    if (r[PSX_REG_SP] == sp && r[PSX_REG_RA] == return_pc) return 0;
    g_psx_call_bail = 1;
    g_psx_bail_first++;
    psx_bail_record(return_pc, sp, r[PSX_REG_RA], r[PSX_REG_SP]);
    ctx->pc = r[PSX_REG_RA];
    return 1;
}

/* The mixed-stack limit keeps a chain of interpreted -> compiled -> ...
 * calls from overflowing the host stack: past it the chain unwinds to the
 * run loop instead. */
static int s_mixed_owner = -1;
static uint32_t s_mixed_stack_kb;

uint32_t interp_mixed_stack_kb_parse(const char* v) {
    if (!v || !*v) return 700;
    /* Held in range rather than wrapped: a huge limit must not come out as
     * a tiny one, nor a negative one as a huge one. */
    long long n = strtoll(v, NULL, 10);
    if (n < 64) return 64;
    return n > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)n;
}

static void mixed_settings(void) {
    const char* v = psx_switch(PSX_SW_MIXED_OWNER);
    s_mixed_owner = !(v && v[0] == '0');
    s_mixed_stack_kb = interp_mixed_stack_kb_parse(psx_switch(PSX_SW_MIXED_STACK_KB));
}

/* The thread's own stack, found once per thread. */
static __thread uintptr_t s_thread_stack_lo, s_thread_stack_hi;

/* Fibers run on stacks of their own whose bounds the fiber layer does not
 * report: each fiber's base is the highest frame seen on it here. */
enum { FIBER_BASES = 32 };
static __thread struct {
    PsxFiber fiber;
    uintptr_t base;
} s_fiber_bases[FIBER_BASES];
static __thread uint32_t s_fiber_next;

uintptr_t interp_host_stack_base(uintptr_t here) {
    if (!s_thread_stack_hi) {
        pthread_attr_t attr;
        void* addr = NULL;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        s_thread_stack_lo = (uintptr_t)addr;
        s_thread_stack_hi = (uintptr_t)addr + size; /* stacks grow down from here */
    }
    if (here >= s_thread_stack_lo && here < s_thread_stack_hi) return s_thread_stack_hi;
    PsxFiber f = psx_fiber_current();
    for (uint32_t i = 0; i < FIBER_BASES; i++) {
        if (s_fiber_bases[i].fiber == f) {
            if (here > s_fiber_bases[i].base) s_fiber_bases[i].base = here;
            return s_fiber_bases[i].base;
        }
    }
    uint32_t slot = s_fiber_next++ % FIBER_BASES;
    s_fiber_bases[slot].fiber = f;
    s_fiber_bases[slot].base = here;
    return here;
}

int interp_enter_compiled(CPUState* ctx, uint32_t target) {
    if (target == 0x8001A954u) dirty_site_count(&g_site_interp);
    if (!psx_game_text_native_ok_inline(target)) return 0;
    if (s_mixed_owner < 0) mixed_settings();
    if (s_mixed_owner) {
        uintptr_t here = (uintptr_t)__builtin_frame_address(0);
        uintptr_t base = interp_host_stack_base(here);
        if (base - here > (uintptr_t)s_mixed_stack_kb * 1024u) {
            ctx->pc = target;
            g_psx_call_bail = 1;
            return 1;
        }
    }
    g_mixed_depth++;
    ls_func_enter(target, ctx);
    uint32_t phase = g_exec_phase;
    g_exec_phase = 3;
    int r = psx_dispatch_game_compiled(ctx, target);
    g_exec_phase = phase;
    ls_func_exit(target, ctx, r);
    g_mixed_depth--;
    return r;
}

int dispatch_nonlocal_call(CPUState* ctx, uint32_t target, uint32_t return_pc, uint32_t* next) {
    uint32_t phase = g_exec_phase;
    g_exec_phase = 3;
    ctx->pc = 0;
    psx_dispatch_call(ctx, target, return_pc);
    g_exec_phase = phase;
    if (g_psx_call_bail) {
        g_nl_exit_code = 11;
        return 1;
    }
    if (ctx->pc) {
        g_nl_exit_code = 12;
        return 1;
    }
    ctx->pc = return_pc;
    g_nl_exit_code = 13;
    if (!psx_interrupts_checked_at_current_cycle(return_pc)) {
        if (dirty_ram_pump_boundary(ctx, return_pc, DIRTY_PUMP_NATIVE_RETURN)) return 1;
    }
    ctx->pc = 0;
    *next = return_pc;
    return 0;
}

/* After a callee ran natively: the call contract and the pump at the
 * return point. code is the exit code of a normal return; the pump adds 256
 * when it redirects control. */
static int after_native_call(CPUState* ctx, uint32_t ret, uint32_t sp, uint32_t* next, uint32_t base, uint32_t* code) {
    if (g_psx_call_bail) {
        *code = base;
        return 1;
    }
    if (ctx->pc) {
        *code = base + 1;
        return 1;
    }
    if (psx_call_contract(ctx, ret, sp)) {
        *code = base + 2;
        return 1;
    }
    *code = base + 3;
    ctx->pc = ret;
    if (dirty_ram_pump_boundary(ctx, ret, DIRTY_PUMP_NATIVE_RETURN)) {
        *code += 256;
        return 1;
    }
    ctx->pc = 0;
    *next = ret;
    return 0;
}

/* JAL and JALR with rd = 31, after the delay slot ran; *code receives the
 * call/return watch's exit code. */
__attribute__((noinline)) static int call_path(CPUState* ctx, uint32_t pc, uint32_t target, uint32_t* next, int is_jal,
                                               uint32_t* code) {
    if (g_precise_mode || g_ls_replay_active || dirty_ram_span_contains(pc)) {
        ctx->pc = target;
        *code = 1;
        return 1;
    }
    uint32_t ret = pc + 8, sp = ctx->gpr[PSX_REG_SP];
    if (g_psx_func_override_hook) {
        ctx->pc = 0;
        if (g_psx_func_override_hook(ctx, target & 0x1FFFFFFFu)) {
            int r = after_native_call(ctx, ret, sp, next, 2, code);
            *code = 6 + (*code & 256u);
            return r;
        }
    }
    ctx->pc = 0;
    if (interp_enter_compiled(ctx, target)) return after_native_call(ctx, ret, sp, next, 2, code);
    ctx->pc = 0;
    if (overlay_loader_call_native(ctx, target)) return after_native_call(ctx, ret, sp, next, 7, code);
    if (is_local_dirty_target(target)) {
        uint32_t w = is_jal ? fetch_word(target) : 0;
        if (!is_jal || dirty_ram_word_looks_decodable(w)) {
            ctx->pc = target;
            *code = 14;
            return 1;
        }
    }
    int r = dispatch_nonlocal_call(ctx, target, ret, next);
    *code = g_nl_exit_code;
    if (g_nl_exit_code == 13 && r) *code += 256;
    return r;
}

/* A JALR inside the call/return watch window, from its delay slot on. */
__attribute__((noinline)) static int jalr_watched(CPUState* ctx, uint32_t pc, uint32_t target, uint32_t* next, int call,
                                                  int known);

/* ---------------------------------------------------------- delay slots */

/* REGIMM to BGTZ, or SPECIAL with JR or JALR (functions 8 and 9). */
static inline int is_control_transfer(uint32_t w) {
    return (w >> 26) - 1u < 7u || (w & 0xFC00003Eu) == 0x00000008u;
}

static int exec_in_delay_slot(CPUState* ctx, uint32_t pc, uint32_t insn);
__attribute__((noinline)) static int exec_slot_known(CPUState* ctx, uint32_t pc, uint32_t insn);
__attribute__((noinline)) static int exec_slot_nop_known(CPUState* ctx, uint32_t pc);

/* known: the branch's run found every per-instruction check off and nothing
 * has left the inline paths since, so the slot may take them as decided. */
static inline __attribute__((always_inline)) int delay_slot_at(CPUState* ctx, uint32_t pc, int known) {
    uint32_t w = fetch_ram_word(pc);
    if (unlikely(is_control_transfer(w))) {
        unsupported(pc, w, "control-transfer in delay slot");
        return 1;
    }
    uint32_t saved_break = s_break_in_delay;
    s_break_in_delay = 1;
    /* The NOP most delay slots hold takes the known copy's steps inline. */
    int r = known && !s_ld.armed ? (w == 0 ? exec_slot_nop_known(ctx, pc) : exec_slot_known(ctx, pc, w))
                                 : exec_in_delay_slot(ctx, pc, w);
    g_dirty_ram_insns_run++;
    s_break_in_delay = saved_break;
    return r;
}

int exec_delay_slot(CPUState* ctx, uint32_t pc) { return delay_slot_at(ctx, pc, 0); }

/* Runs the delay slot of the branch at pc. Non-zero when the slot itself
 * moved control (an exception): its PC then wins over the branch. */
static inline __attribute__((always_inline)) int run_delay_slot(CPUState* ctx, uint32_t pc, int known) {
    if (delay_slot_at(ctx, pc + 4, known) && !g_unsupported_seen) return 1;
    return 0;
}

/* A jump (link already written): the delay slot, then the transfer or,
 * for a call, the call path. */
static inline __attribute__((always_inline)) int jump_after_slot(CPUState* ctx, uint32_t pc, uint32_t target,
                                                                 uint32_t* next, int call, int is_jal, int known) {
    if (run_delay_slot(ctx, pc, known)) return 1;
    uint32_t code;
    if (call) return call_path(ctx, pc, target, next, is_jal, &code);
    ctx->pc = target;
    return 1;
}

static int jalr_watched(CPUState* ctx, uint32_t pc, uint32_t target, uint32_t* next, int call, int known) {
    if (run_delay_slot(ctx, pc, known)) return 1;
    int slot = callret_begin(ctx, pc, target);
    uint32_t code = 14;
    int r = 1;
    if (call) r = call_path(ctx, pc, target, next, 0, &code);
    else ctx->pc = target;
    callret_end(slot, ctx, code);
    return r;
}

/* A conditional branch (condition already evaluated): the delay slot, then
 * the target or the instruction after the slot. */
static inline __attribute__((always_inline)) int branch_after_slot(CPUState* ctx, uint32_t pc, int taken, uint32_t target,
                                                                   int known) {
    if (run_delay_slot(ctx, pc, known)) return 1;
    ctx->pc = taken ? target : pc + 8;
    return 1;
}

/* ------------------------------------------------------------ execution */

static inline uint32_t sext16(uint32_t insn) { return (uint32_t)(int32_t)(int16_t)(insn & 0xFFFF); }

/* Instructions dispatch on one flat index: the primary opcode, or 64 plus
 * the function code for SPECIAL. */
#define SPC(f) (64 + (f))

/* One instruction; in_ds is set for a branch delay slot. lean is set when,
 * at entry, no load is pending and neither instruction hooks nor PGXP are
 * on: the load-delay entry, the hooks and PGXP's early question then drop
 * out at compile time. known is set when the run found every check of
 * run_checks_off() off at entry: until something leaves the inline paths
 * (which sets *co), those checks are taken as decided. Compiled once per
 * combination so that each copy keeps its state in registers. */
static inline __attribute__((always_inline)) int exec_core(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t* next,
                                                           uint32_t in_ds, int lean, int known, uint32_t* co) {
    uint32_t* r = ctx->gpr;
#define KNOWN (known && !*co)
#define PGXP_ON() (!KNOWN && pgxp_on())

    /* 1. Load delay entry: the step number, and the pending load when this
     * instruction is the one that must see the old value. */
    uint32_t S = ++s_ld.step;
    uint32_t noted_rt = 32, noted_old = 0;
    uint64_t token = 0;
    if (!lean && s_ld.armed) {
        if (s_ld.age == 0 && SAME29(s_ld.next, pc) && r[s_ld.rt] == s_ld.value) {
            noted_rt = s_ld.rt;
            noted_old = s_ld.old;
        }
        token = ld_begin(ctx, pc, insn);
    }

    /* 2. Mod hooks. */
    if (!lean && !known && g_psx_mod_instruction_hooks != 0 && g_psx_mod_exec.instruction)
        g_psx_mod_exec.instruction(ctx, pc, insn);
    if (!lean && !known && g_psx_mod_immediate_live) insn = psx_mod_immediate_patch(pc, insn);

    /* Widescreen and draw-distance sites see the operands as they were
     * before the instruction. */
    const int ws = !lean && !known && (g_psx_ws_sites_live | g_psx_draw_distance_clamp_live);
    uint32_t ws_rs = 0, ws_rt = 0;
    if (ws) {
        interp_ws_clamp(ctx, pc, insn);
        ws_rs = r[(insn >> 21) & 31];
        ws_rt = r[(insn >> 16) & 31];
    }

    uint32_t op = insn >> 26;
    /* The register fields are taken from the word where used, which keeps
     * them out of the stack frame. */
#define RS ((insn >> 21) & 31)
#define RT ((insn >> 16) & 31)
#define RD ((insn >> 11) & 31)

    /* 3. Delayed loads (LB to LWR, MFC2, CFC2 with rt != 0) keep rt's old
     * value; the load cases below mark themselves delayed. Without a
     * pending load the old value is rt's own, read by the load itself. */
    int delayed = 0, pgxp_ask = 0;
    uint32_t old = 0;
    if (!lean) {
        old = (noted_rt == RT) ? noted_old : r[RT];
        if (PGXP_ON() && RT && ((op - 0x20u) <= 6u || (op == COP2 && (RS | 2) == 2)))
            pgxp_ask = psx_pgxp_load_delay_prepare(RT);
    }

    /* 4. Branch destinations (for a load armed in this branch's delay slot). */
    uint32_t dest1 = 0xFFFFFFFFu, dest2 = 0xFFFFFFFFu;

    /* 5. Executed-code bitmaps. */
    note_executed(pc);

    /* 6. */
    *next = pc + 4;

    /* 7. Instruction fetch timing; the interlock step follows in each case
     * (loads are timed by the load path instead). */
    if (likely(known || !g_ls_replay_active)) {
        int32_t ia = g_psx_icache_active;
        if (likely(ia > 0)) {
            if (unlikely(g_psx_icache_tv[(pc >> 2) & 0x3FF] != pc)) {
                psx_icache_fetch_miss(ctx, pc);
                *co = 1;
            }
        } else if (unlikely(ia < 0)) {
            psx_icache_fetch(ctx, pc);
            *co = 1;
        }
    }

    /* 9. Execute. */
    int res = 0;
    uint32_t imm = sext16(insn);

#define STEP(roles) interlock(ctx, insn, (roles), KNOWN, co)
/* Left the inline paths: the run asks its checks again afterwards. */
#define OUT() (*co = 1)
#define WR(reg, v) \
    do { \
        r[reg] = (v); \
        r[0] = 0; \
    } while (0)
#define ALU(reg, v, a, b) \
    do { \
        uint32_t res_ = (v); \
        WR(reg, res_); \
        if (PGXP_ON()) psx_pgxp_alu(ctx, insn, res_, (a), (b)); \
    } while (0)
#define MEMADDR() \
    uint32_t addr = r[RS] + imm; \
    if (!KNOWN && g_psx_mod_instruction_hooks && g_psx_mod_exec.memory_address) \
    addr = g_psx_mod_exec.memory_address(ctx, pc, insn, addr)
#define LOAD_OLD() \
    do { \
        if (lean) old = r[RT]; \
    } while (0)
#define DELAYED() (delayed = RT != 0)

    switch (op ? op : SPC(insn & 0x3F)) {
    case SPC(0x00): STEP(ROLE_RT | ROLE_RD); ALU(RD, r[RT] << ((insn >> 6) & 31), r[RT], (insn >> 6) & 31); break;
    case SPC(0x02): STEP(ROLE_RT | ROLE_RD); ALU(RD, r[RT] >> ((insn >> 6) & 31), r[RT], (insn >> 6) & 31); break;
    case SPC(0x03):
        STEP(ROLE_RT | ROLE_RD);
        ALU(RD, (uint32_t)((int32_t)r[RT] >> ((insn >> 6) & 31)), r[RT], (insn >> 6) & 31);
        break;
    case SPC(0x04): STEP(RRR); ALU(RD, r[RT] << (r[RS] & 31), r[RT], r[RS]); break;
    case SPC(0x06): STEP(RRR); ALU(RD, r[RT] >> (r[RS] & 31), r[RT], r[RS]); break;
    case SPC(0x07): STEP(RRR); ALU(RD, (uint32_t)((int32_t)r[RT] >> (r[RS] & 31)), r[RT], r[RS]); break;
    case SPC(0x08): { /* JR */
        STEP(ROLE_RS | ROLE_RD);
        uint32_t target = r[RS];
        if (target & 3) {
            res = address_error(ctx, pc, target, 4);
            OUT();
            break;
        }
        dest1 = target;
        res = jump_after_slot(ctx, pc, target, next, 0, 0, KNOWN);
        OUT();
        break;
    }
    case SPC(0x09): { /* JALR */
        STEP(ROLE_RS | ROLE_RD);
        uint32_t target = r[RS];
        if (target & 3) {
            res = address_error(ctx, pc, target, 4);
            OUT();
            break;
        }
        if (RD) WR(RD, pc + 8);
        dest1 = target;
        if (unlikely(g_callret_lo < g_callret_hi) && pc - g_callret_lo < g_callret_hi - g_callret_lo)
            res = jalr_watched(ctx, pc, target, next, RD == 31, KNOWN);
        else
            res = jump_after_slot(ctx, pc, target, next, RD == 31, 0, KNOWN);
        OUT();
        break;
    }
    case SPC(0x0C): /* SYSCALL */
        STEP(0);
        OUT();
        ctx->pc = pc;
        psx_syscall(ctx, insn);
        res = ctx->pc != 0;
        break;
    case SPC(0x0D): /* BREAK */
        STEP(0);
        OUT();
        if (!s_break_in_delay) {
            dirty_ram_ld_delay_flush(ctx);
            if (psx_break_enter_guest_vector(ctx, pc)) {
                res = 1;
                break;
            }
        }
        psx_break(ctx, (insn >> 6) & 0xFFFFFu, pc);
    case SPC(0x10):
        STEP(ROLE_RD);
        psx_muldiv_stall(ctx);
        OUT();
        ALU(RD, ctx->hi, ctx->hi, 0);
        break;
    case SPC(0x12):
        STEP(ROLE_RD);
        psx_muldiv_stall(ctx);
        OUT();
        ALU(RD, ctx->lo, ctx->lo, 0);
        break;
    case SPC(0x11):
        STEP(ROLE_RS);
        ctx->hi = r[RS];
        if (PGXP_ON()) psx_pgxp_alu(ctx, insn, ctx->hi, ctx->hi, 0);
        break;
    case SPC(0x13):
        STEP(ROLE_RS);
        ctx->lo = r[RS];
        if (PGXP_ON()) psx_pgxp_alu(ctx, insn, ctx->lo, ctx->lo, 0);
        break;
    case SPC(0x18): {
        STEP(ROLE_RS | ROLE_RT);
        int64_t p = (int64_t)(int32_t)r[RS] * (int64_t)(int32_t)r[RT];
        ctx->lo = (uint32_t)p;
        ctx->hi = (uint32_t)((uint64_t)p >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_s((int32_t)r[RS]));
        OUT();
        if (PGXP_ON()) psx_pgxp_muldiv(ctx, insn, ctx->hi, ctx->lo, r[RS], r[RT]);
        break;
    }
    case SPC(0x19): {
        STEP(ROLE_RS | ROLE_RT);
        uint64_t p = (uint64_t)r[RS] * (uint64_t)r[RT];
        ctx->lo = (uint32_t)p;
        ctx->hi = (uint32_t)(p >> 32);
        psx_muldiv_set(ctx, psx_mult_latency_u(r[RS]));
        OUT();
        if (PGXP_ON()) psx_pgxp_muldiv(ctx, insn, ctx->hi, ctx->lo, r[RS], r[RT]);
        break;
    }
    case SPC(0x1A): case SPC(0x1B): /* DIV, DIVU */
        STEP(ROLE_RS | ROLE_RT);
        if (insn & 1)
            psx_guest_divu(r[RS], r[RT], &ctx->hi, &ctx->lo);
        else
            psx_guest_div(r[RS], r[RT], &ctx->hi, &ctx->lo);
        psx_muldiv_set(ctx, PSX_DIV_LATENCY);
        OUT();
        if (PGXP_ON()) psx_pgxp_muldiv(ctx, insn, ctx->hi, ctx->lo, r[RS], r[RT]);
        break;
    case SPC(0x20): case SPC(0x21): STEP(RRR); ALU(RD, r[RS] + r[RT], r[RS], r[RT]); break;
    case SPC(0x22): case SPC(0x23): STEP(RRR); ALU(RD, r[RS] - r[RT], r[RS], r[RT]); break;
    case SPC(0x24): STEP(RRR); ALU(RD, r[RS] & r[RT], r[RS], r[RT]); break;
    case SPC(0x25): STEP(RRR); ALU(RD, r[RS] | r[RT], r[RS], r[RT]); break;
    case SPC(0x26): STEP(RRR); ALU(RD, r[RS] ^ r[RT], r[RS], r[RT]); break;
    case SPC(0x27): STEP(RRR); ALU(RD, ~(r[RS] | r[RT]), r[RS], r[RT]); break;
    case SPC(0x2A): STEP(RRR); ALU(RD, (int32_t)r[RS] < (int32_t)r[RT], 0, 0); break;
    case SPC(0x2B): STEP(RRR); ALU(RD, r[RS] < r[RT], 0, 0); break;
    case REGIMM: {
        STEP(ROLE_RS | (((RT & 0x1E) == 16) ? ROLE_RA : 0));
        if (RT != 0 && RT != 1 && RT != 16 && RT != 17) {
            unsupported(pc, insn, "REGIMM rt");
            OUT();
            res = 1;
            break;
        }
        int taken = (RT & 1) ? (int32_t)r[RS] >= 0 : (int32_t)r[RS] < 0;
        if (ws) taken = interp_ws_branch(pc, insn, ws_rs, taken);
        uint32_t target = pc + 4 + (imm << 2);
        if (RT & 16) WR(31, pc + 8);
        dest1 = target;
        dest2 = pc + 8;
        res = branch_after_slot(ctx, pc, taken, target, KNOWN);
        OUT();
        break;
    }
    case 0x02: case 0x03: {
        if (op == 0x03) STEP(ROLE_RA); else STEP(0);
        uint32_t target = ((insn << 2) & 0x0FFFFFFCu) | ((pc + 4) & 0xF0000000u);
        if (op == 0x03) WR(31, pc + 8);
        dest1 = target;
        res = jump_after_slot(ctx, pc, target, next, op == 0x03, 1, KNOWN);
        OUT();
        break;
    }
    case 0x04: case 0x05: case 0x06: case 0x07: {
        if (op <= 0x05) STEP(ROLE_RS | ROLE_RT); else STEP(ROLE_RS);
        int taken;
        uint32_t a = r[RS];
        switch (op) {
        case 0x04: taken = a == r[RT]; break;
        case 0x05: taken = a != r[RT]; break;
        case 0x06: taken = (int32_t)a <= 0; break;
        default: taken = (int32_t)a > 0; break;
        }
        if (ws) taken = interp_ws_branch(pc, insn, ws_rs, taken);
        uint32_t target = pc + 4 + (imm << 2);
        dest1 = target;
        dest2 = pc + 8;
        res = branch_after_slot(ctx, pc, taken, target, KNOWN);
        OUT();
        break;
    }
    case 0x08: case 0x09: STEP(ROLE_RS | ROLE_RT); ALU(RT, r[RS] + imm, r[RS], imm); break;
    case 0x0A: STEP(ROLE_RS | ROLE_RT); ALU(RT, (int32_t)r[RS] < (int32_t)imm, 0, 0); break;
    case 0x0B: STEP(ROLE_RS | ROLE_RT); ALU(RT, r[RS] < imm, 0, 0); break;
    case 0x0C: STEP(ROLE_RS | ROLE_RT); ALU(RT, r[RS] & (insn & 0xFFFF), r[RS], insn & 0xFFFF); break;
    case 0x0D: STEP(ROLE_RS | ROLE_RT); ALU(RT, r[RS] | (insn & 0xFFFF), r[RS], insn & 0xFFFF); break;
    case 0x0E: STEP(ROLE_RS | ROLE_RT); ALU(RT, r[RS] ^ (insn & 0xFFFF), r[RS], insn & 0xFFFF); break;
    case 0x0F: STEP(ROLE_RT); ALU(RT, insn << 16, 0, 0); break;
    case COP0:
        STEP(0);
        OUT();
        if (RS == 0 || RS == 2) {
            WR(RT, ctx->cop0[RD]);
            ctx->load_pending_reg = (uint8_t)(RT ? RT : PSX_LOAD_NO_REG);
            ctx->load_pending_absorb = 0;
            if (pgxp_on()) psx_pgxp_alu(ctx, insn, r[RT], 0, 0);
        } else if (RS == 4 || RS == 6) {
            uint32_t v = r[RT];
            uint32_t* c0 = ctx->cop0;
            if (RD == PSX_COP0_CAUSE)
                c0[RD] = (c0[RD] & ~0x300u) | (v & 0x300u);
            else
                c0[RD] = v;
            if ((RD == PSX_COP0_SR || RD == PSX_COP0_CAUSE) &&
                (c0[PSX_COP0_CAUSE] & c0[PSX_COP0_SR] & 0x300u) && (c0[PSX_COP0_SR] & 1)) {
                uint32_t resume = pc + 4;
                ctx->pc = resume;
                g_dirty_safe_resume_pc = resume;
                psx_check_interrupts(ctx);
                g_dirty_safe_resume_pc = 0;
                res = ctx->pc != resume;
            }
        } else if (RS == 16 && (insn & 0x3F) == 0x10) {
            uint32_t sr = ctx->cop0[PSX_COP0_SR];
            ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_rfe_mark_escape();
        } else {
            unsupported(pc, insn, "COP0 op");
            res = 1;
        }
        break;
    case COP2:
        STEP(0);
        OUT();
        if (RS == 0 || RS == 2) {
            LOAD_OLD();
            DELAYED();
            psx_gte_read(ctx, RT);
            uint32_t v = RS == 0 ? gte_read_data(ctx, RD) : gte_read_ctrl(ctx, RD);
            WR(RT, v);
            if (pgxp_on()) psx_pgxp_cop2(ctx, insn, v, 0);
        } else if (RS == 4 || RS == 6) {
            psx_gte_stall(ctx);
            if (RS == 4)
                gte_write_data(ctx, RD, r[RT]);
            else
                gte_write_ctrl(ctx, RD, r[RT]);
            if (pgxp_on()) psx_pgxp_cop2(ctx, insn, r[RT], 0);
        } else if (RS >= 16) {
            gte_execute(ctx, insn & 0x1FFFFFFu);
        } else {
            unsupported(pc, insn, "COP2 op");
            res = 1;
        }
        break;
    case 0x20: case 0x24: { /* LB, LBU */
        LOAD_OLD();
        DELAYED();
        MEMADDR();
        uint32_t v = load_byte(ctx, addr, RT, RS, KNOWN, co);
        if (op == 0x20) v = (uint32_t)(int32_t)(int8_t)v;
        WR(RT, v);
        if (PGXP_ON()) psx_pgxp_load(ctx, insn, addr, v);
        break;
    }
    case 0x21: case 0x23: case 0x25: { /* LH, LW, LHU */
        LOAD_OLD();
        MEMADDR();
        int half = op != 0x23;
        if (addr & (half ? 1u : 3u)) {
            res = address_error(ctx, pc, addr, 4);
            OUT();
            break;
        }
        DELAYED();
        uint32_t v = load_ram(ctx, addr, RT, RS, half, KNOWN, co);
        if (op == 0x21) v = (uint32_t)(int32_t)(int16_t)v;
        if (ws) v = interp_ws_load(pc, insn, v);
        WR(RT, v);
        if (PGXP_ON()) psx_pgxp_load(ctx, insn, addr, v);
        break;
    }
    case 0x22: case 0x26: { /* LWL, LWR */
        LOAD_OLD();
        DELAYED();
        MEMADDR();
        uint32_t w = load_ram(ctx, addr & ~3u, RT, RS, 0, KNOWN, co);
        uint32_t sh = (addr & 3) * 8, cur = r[RT], v;
        if (op == 0x22)
            v = (cur & (0x00FFFFFFu >> sh)) | (w << (24 - sh));
        else
            v = (cur & ~(0xFFFFFFFFu >> sh)) | (w >> sh);
        WR(RT, v);
        if (PGXP_ON()) psx_pgxp_load(ctx, insn, addr, v);
        break;
    }
    case 0x28: case 0x29: case 0x2B: { /* SB, SH, SW */
        STEP(ROLE_RS | ROLE_RT);
        MEMADDR();
        if ((op == 0x29 && (addr & 1)) || (op == 0x2B && (addr & 3))) {
            res = address_error(ctx, pc, addr, 5);
            OUT();
            break;
        }
        g_debug_last_store_pc = pc;
        uint32_t v = r[RT];
        if (op == 0x28) {
            v &= 0xFFu;
            store_to(ctx, addr, v, 1, co);
        } else if (op == 0x29) {
            v &= 0xFFFFu;
            if (ws) v = interp_ws_store_half(pc, v);
            store_to(ctx, addr, v, 2, co);
        } else {
            store_to(ctx, addr, v, 4, co);
        }
        if (PGXP_ON()) psx_pgxp_store(ctx, insn, addr, v);
        break;
    }
    case 0x2A: case 0x2E: { /* SWL, SWR */
        STEP(ROLE_RS | ROLE_RT);
        OUT();
        MEMADDR();
        g_debug_last_store_pc = pc;
        uint32_t a = addr & ~3u, sh = (addr & 3) * 8, cur = ctx->read_word(a), v = r[RT], m;
        if (op == 0x2A)
            m = (cur & ~(0xFFFFFFFFu >> (24 - sh))) | (v >> (24 - sh));
        else
            m = (cur & ~(0xFFFFFFFFu << sh)) | (v << sh);
        ctx->write_word(a, m);
        if (PGXP_ON()) psx_pgxp_store(ctx, insn, addr, v);
        break;
    }
    case 0x32: { /* LWC2 */
        STEP(0);
        OUT();
        MEMADDR();
        psx_gte_stall(ctx);
        uint32_t v = psx_cyc_lwc2_read(ctx, addr);
        gte_write_data(ctx, RT, v);
        if (pgxp_on()) psx_pgxp_cop2(ctx, insn, v, addr);
        break;
    }
    case 0x3A: { /* SWC2 */
        STEP(0);
        OUT();
        MEMADDR();
        psx_gte_stall(ctx);
        uint32_t v = gte_read_data(ctx, RT);
        g_debug_last_store_pc = pc;
        ctx->write_word(addr, v);
        gte_precision_store_word(addr, RT);
        if (pgxp_on()) psx_pgxp_cop2(ctx, insn, v, addr);
        break;
    }
    default:
        STEP(0);
        OUT();
        /* Unknown SPECIAL function codes do nothing; other opcodes are
         * not supported. */
        if (op != SPECIAL) {
            unsupported(pc, insn, "primary opcode");
            res = 1;
        }
        break;
    }
#undef STEP
#undef OUT
#undef WR
#undef ALU
#undef MEMADDR
#undef DELAYED
#undef LOAD_OLD

    if (ws && !res) {
        uint32_t dest, value;
        if (interp_ws_alu(ctx, pc, insn, ws_rs, ws_rt, &dest, &value)) {
            r[dest] = value;
            r[0] = 0;
        }
    }

    /* 10. */
    if (!lean && (token & 1)) ld_end(ctx, token, insn);

    /* 11. Arm the slot for a delayed load whose value changed the register. */
    if (delayed && (r[RT] != old || pgxp_ask)) {
        s_ld.armed = 1;
        s_ld.old = old;
        s_ld.rt = RT;
        s_ld.value = r[RT];
        s_ld.next = pc + 4;
        s_ld.seq = S;
        s_ld.age = in_ds ? 2 : 0;
        if (PGXP_ON()) psx_pgxp_load_delay_arm(RT);
    } else if (unlikely(s_ld.armed) && s_ld.age == 2) {
        /* 12. A load armed in this branch's delay slot waits for the branch's
         * destination; anywhere else it just keeps the loaded value. */
        if (res == 1 && s_ld.seq == S + 1 && s_ld.step == S + 1 && (ctx->pc == dest1 || ctx->pc == dest2)) {
            s_ld.age = 0;
            s_ld.next = ctx->pc;
        } else {
            if (PGXP_ON()) psx_pgxp_load_delay_end(s_ld.rt, 1);
            s_ld.armed = 0;
            s_ld.age = 0;
        }
    }
    return res;
#undef KNOWN
#undef PGXP_ON
#undef RS
#undef RT
#undef RD
}

__attribute__((noinline)) static int exec_top_lean(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t* next) {
    uint32_t co = 0;
    return exec_core(ctx, pc, insn, next, 0, 1, 0, &co);
}

__attribute__((noinline)) static int exec_top_full(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t* next) {
    uint32_t co = 0;
    return exec_core(ctx, pc, insn, next, 0, 0, 0, &co);
}

/* No instruction hooks, PGXP, immediate patches or sites. */
static inline int instruction_extras_off(void) {
    return (g_psx_mod_instruction_hooks | g_pgxp_active | g_psx_mod_immediate_live | g_psx_ws_sites_live |
            g_psx_draw_distance_clamp_live) == 0;
}

/* The lean copy whenever nothing needs the full entry. */
static inline int lean_entry(void) { return !s_ld.armed && instruction_extras_off(); }

int exec_one_fetched(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t* next) {
    if (likely(lean_entry())) return exec_top_lean(ctx, pc, insn, next);
    return exec_top_full(ctx, pc, insn, next);
}

/* Whether every per-instruction check the known copies take as decided is
 * off: no instruction hooks, PGXP or sites, the cycle charge at scale 1.0 on
 * its plain road outside device service, no bus recording or replay and no
 * unsupported instruction on record. Only code that leaves the inline paths
 * can change any of them. */
static inline int run_checks_off(void) {
    return instruction_extras_off() &&
           (g_ls_replay_active | g_event_step_conservative | psx_in_device_service | g_ls_mode | g_ds_recording |
            g_unsupported_seen | (g_psx_gcs_recip_q16 ^ PSX_GCS_UNITY)) == 0 &&
           !g_psx_cyc_local_acc;
}

/* ---------------------------------------------------------------- runs */

static inline int is_trap_word(uint32_t w) { return (w & 0xFC00003Eu) == 0x0000000Cu; }

static inline int writes_status_or_cause(uint32_t w) {
    const uint32_t rd = (w >> 11) & 31;
    return (w >> 21) == ((uint32_t)COP0 << 5 | 4u) && (rd == PSX_COP0_SR || rd == PSX_COP0_CAUSE);
}

/* The caller's tests of a sequential successor, or the certainty that they
 * would all let the run go on (the page they note is noted then). Only pure
 * questions are asked here; whatever may count or change something is left
 * to the caller. */
static inline __attribute__((always_inline)) int successor_for_caller(InterpFlow* f, uint32_t next) {
    if ((f->stop_pc && next == f->stop_pc) || (next & 0x1FFF0000u) == 0) return 1;
    const uint32_t page = (next & 0x1FFFFFFFu) >> 12;
    /* A word of the text that starts no translated function lets the run go
     * on whether its page is clean or dirty, so a clean page already looked
     * at is not asked again at every word of it. */
    if (page == f->page && !f->page_dirty && psx_game_text_holds(next) && !psx_game_row_at(next)) return 0;
    if (f->in_text && psx_game_row_at(next)) return 1;
    if (page != f->page || !f->page_dirty) {
        const int dirty = dirty_ram_is_dirty_inline(next);
        if (!dirty && (!psx_game_text_holds(next) || psx_game_row_at(next))) return 1;
        f->page = page;
        f->page_dirty = (uint32_t)dirty;
    }
    return 0;
}

int interp_run_straight(CPUState* ctx, uint32_t pc, InterpFlow* f, InterpLast* last) {
    int code = INTERP_RAN, res;
    uint32_t word, next;
    /* The count stays in a register; nothing else reads the flow before the
     * run returns (an escape leaves with the run's frame). */
    uint64_t insns = f->insns;
    const uint64_t limit = f->limit;
    const uint32_t checks = f->checks;
    /* known: the checks were found off and nothing has left the inline paths
     * since (co counts such a leaving; they are asked again after it). */
    int known = run_checks_off();
    uint32_t co = 0;
    for (;;) {
        word = fetch_ram_word(pc);
        if (unlikely(insns >= limit || is_trap_word(word))) {
            code = INTERP_NOT_RUN;
            res = 0;
            next = pc + 4;
            break;
        }
        if (likely(known)) {
            res = likely(!s_ld.armed) ? exec_core(ctx, pc, word, &next, 0, 1, 1, &co)
                                      : exec_core(ctx, pc, word, &next, 0, 0, 1, &co);
        } else {
            res = likely(lean_entry()) ? exec_top_lean(ctx, pc, word, &next) : exec_top_full(ctx, pc, word, &next);
            co = 1;
        }
        /* An unsupported instruction and a write of Status or Cause both
         * leave the inline paths. */
        if (unlikely(co | res) && unlikely(g_unsupported_seen)) {
            code = INTERP_UNSUPPORTED;
            break;
        }
        g_dirty_ram_insns_run++;
        insns++;
        if (res || (unlikely(co) && writes_status_or_cause(word)) || (checks && successor_for_caller(f, next))) break;
        if (unlikely(co)) {
            co = 0;
            known = run_checks_off();
        }
        pc = next;
    }
    f->insns = insns;
    last->pc = pc;
    last->word = word;
    last->next = next;
    last->res = res;
    return code;
}

__attribute__((noinline)) static int exec_slot_lean(CPUState* ctx, uint32_t pc, uint32_t insn) {
    uint32_t scratch, co = 0;
    return exec_core(ctx, pc, insn, &scratch, 1, 1, 0, &co);
}

__attribute__((noinline)) static int exec_slot_full(CPUState* ctx, uint32_t pc, uint32_t insn) {
    uint32_t scratch, co = 0;
    return exec_core(ctx, pc, insn, &scratch, 1, 0, 0, &co);
}

static int exec_slot_known(CPUState* ctx, uint32_t pc, uint32_t insn) {
    uint32_t scratch, co = 0;
    return exec_core(ctx, pc, insn, &scratch, 1, 1, 1, &co);
}

/* The known copy for the word 0 (SLL r0, r0, 0): with the word a constant
 * only its own steps are compiled. */
static int exec_slot_nop_known(CPUState* ctx, uint32_t pc) {
    uint32_t scratch, co = 0;
    return exec_core(ctx, pc, 0, &scratch, 1, 1, 1, &co);
}

static int exec_in_delay_slot(CPUState* ctx, uint32_t pc, uint32_t insn) {
    if (likely(lean_entry())) return exec_slot_lean(ctx, pc, insn);
    return exec_slot_full(ctx, pc, insn);
}

void interp_reset(void) {
    psx_precise_reset();
    ws_sites_reset();
    g_unsupported_seen = 0;
    g_unsupported_insn = 0;
    g_unsupported_pc = 0;
    psx_clear_pages(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
    g_mixed_depth = 0;
    g_nl_exit_code = 0;
    memset(&s_ld, 0, sizeof s_ld);
    s_break_in_delay = 0;
    s_mixed_owner = -1;
    s_mixed_stack_kb = 0;
}
