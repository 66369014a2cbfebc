#include "runtime/dispatch/dispatcher.h"
#include "runtime/core/bus_modes.h"
#include "runtime/dispatch/debug_observers.h"

#include "runtime/dispatch/mod_hooks.h"
#include "psx_cycle_charge.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/core/psx_timing.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/interp/fntrace.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/core/icache.h"
#include "runtime/validity/kernel_bless.h"
#include "runtime/core/ring_clear.h"

#include <string.h>

uint32_t g_psx_dispatch_depth;
uint32_t g_psx_call_bail;
uint64_t g_psx_bail_first, g_psx_bail_resolved, g_psx_bail_flattened;
uint64_t g_dispatch_static_hits;
uint64_t g_dispatch_stub_steps_at_once;
int32_t g_psx_dispatch_fast = -1;

static int dispatch_fast(void) {
    if (g_psx_dispatch_fast < 0) {
        const char* v = psx_switch(PSX_SW_DISPATCH_FAST);
        g_psx_dispatch_fast = (v && v[0] == '0') ? 0 : 1;
        psx_watch_note(PSX_WATCH_SLOW_STORES, g_psx_dispatch_fast <= 0);
    }
    return g_psx_dispatch_fast;
}

/* One instruction step of the pipeline timing model for an emulated stub
 * word: fetch, absorb or charge one cycle, retire the load in flight. */
static void stub_word_step(CPUState* ctx, uint32_t address, int last) {
    psx_icache_fetch_inline(ctx, address);
    uint8_t i = ctx->load_absorb_index;
    if (i > PSX_LOAD_NO_REG) i = PSX_LOAD_NO_REG;
    if (ctx->load_absorb[i]) {
        ctx->load_absorb[i]--;
    } else {
        psx_cyc_charge(1);
    }
    uint8_t old = ctx->load_pending_reg;
    if (old > PSX_LOAD_NO_REG) old = PSX_LOAD_NO_REG;
    ctx->load_absorb[old] = (uint8_t)ctx->load_pending_absorb;
    /* (old & 31) | i can name no register (37 for r5 with no index); such an
     * index would read past the counters, so it means "no register". */
    uint8_t next = (uint8_t)((old & 31u) | i);
    ctx->load_absorb_index = next > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : next;
    ctx->load_prev_reg = old;
    ctx->load_pending_reg = PSX_LOAD_NO_REG;
    if (!last) ctx->load_absorb[PSX_REG_T0] = 0;
}

/* The stub's steps taken together when each step takes the same road: every
 * word hits the instruction cache, no load is in flight and the absorb
 * counter the steps read is empty, so each step charges its cycle; what the
 * steps leave of the load state is set at once. */
static int stub_steps_quiet(CPUState* ctx, uint32_t t, int words) {
    if (g_psx_icache_active != 1 || g_ls_replay_active) return 0;
    for (int k = 0; k < words; ++k) {
        const uint32_t a = t + 4u * (uint32_t)k;
        if (g_psx_icache_tv[(a >> 2) & 0x3FFu] != a) return 0;
    }
    const uint8_t i = ctx->load_absorb_index > PSX_LOAD_NO_REG ? PSX_LOAD_NO_REG : ctx->load_absorb_index;
    if (ctx->load_pending_reg != PSX_LOAD_NO_REG || ctx->load_pending_absorb != 0 || ctx->load_absorb[i] != 0) {
        return 0;
    }
    psx_cyc_charge_steps((uint32_t)words);
    g_dispatch_stub_steps_at_once++;
    ctx->load_absorb[PSX_LOAD_NO_REG] = 0;
    ctx->load_absorb[PSX_REG_T0] = 0;
    ctx->load_absorb_index = i;
    ctx->load_prev_reg = PSX_LOAD_NO_REG;
    return 1;
}

/* The kernel call vectors at 0xA0/0xB0/0xC0 hold a four-word stub that loads
 * t0 and jumps through it; the dispatcher runs the stub itself. */
static int emulate_vector_stub(CPUState* ctx, uint32_t t, uint32_t p, int fast) {
    if ((t & 0x1FFFFFEFu) != 0xA0u && p != 0xC0u) return 0;
    uint32_t w0, w1, w2, w3;
    if (fast && ctx->read_word == psx_read_word && psx_mem_direct_allowed() && g_psx_ram) {
        /* Nothing watches or records reads: the words the bus would read
         * from RAM, counted as its reads. */
        const uint8_t* at = g_psx_ram + (p & g_psx_ram_mask);
        memcpy(&w0, at, 4);
        memcpy(&w1, at + 4, 4);
        memcpy(&w2, at + 8, 4);
        memcpy(&w3, at + 12, 4);
        g_psx_memory_width_stats.mem_helper_load_ram_u32 += 4;
    } else {
        w0 = ctx->read_word(p);
        w1 = ctx->read_word(p + 4);
        w2 = ctx->read_word(p + 8);
        w3 = ctx->read_word(p + 12);
    }
    uint32_t dest;
    int words;
    if ((w0 & 0xFFFF0000u) == 0x24080000u && w1 == 0x01000008u && w2 == 0 && w3 == 0) {
        dest = (uint32_t)(int32_t)(int16_t)(w0 & 0xFFFFu);
        words = 3;
    } else if ((w0 & 0xFFFF0000u) == 0x3C080000u && (w1 & 0xFFFF0000u) == 0x25080000u && w2 == 0x01000008u &&
               w3 == 0) {
        dest = (w0 << 16) + (uint32_t)(int32_t)(int16_t)(w1 & 0xFFFFu);
        words = 4;
    } else {
        return 0;
    }
    if (!(fast && stub_steps_quiet(ctx, t, words))) {
        for (int k = 0; k < words; ++k) stub_word_step(ctx, t + 4u * (uint32_t)k, k == words - 1);
    }
    ctx->gpr[PSX_REG_T0] = dest;
    ctx->pc = dest;
    return 1;
}

static int in_window(uint32_t x, uint32_t lo, uint32_t hi) { return x - lo < hi - lo; }

const PsxBiosDispatchEntry* psx_bios_table_find(const PsxBiosDispatcher* d, uint32_t key) {
    if (!d || d->count == 0) return 0;
    uint32_t lo = 0, hi = d->count - 1;
    while (lo <= hi) {
        uint32_t mid = (lo + hi) / 2;
        uint32_t k = d->table[mid].key;
        if (k == key) return &d->table[mid];
        if (k < key) {
            lo = mid + 1;
        } else {
            if (mid == 0) break;
            hi = mid - 1;
        }
    }
    return 0;
}

/* The key a target has in the BIOS table: RAM through the mirror mask, the
 * kernel's image in ROM as its RAM address, the boot program in RAM as its
 * ROM image address. */
static uint32_t key_of(const PsxBiosDispatcher* d, uint32_t t) {
    const uint32_t p = t & 0x1FFFFFFFu;
    uint32_t k = p;
    if ((t & 0x1F800000u) == 0) k = p & g_psx_ram_mask;
    if (in_window(k, d->kernel_rom_lo, d->kernel_rom_hi)) {
        k -= d->kernel_rom_lo - d->kernel_lo;
    } else if (in_window(k, d->boot_lo, d->boot_hi)) {
        k += d->boot_rom_delta;
    }
    return k;
}

static uint32_t home_of(const PsxBiosDispatcher* d, uint32_t k, int kernel) {
    if (kernel) return k;
    if (in_window(k, d->boot_lo + d->boot_rom_delta, d->boot_hi + d->boot_rom_delta)) return k + d->boot_home_delta;
    return k | 0xA0000000u;
}

/* The targets the dispatcher resolved lately, direct-mapped by target, with
 * what it decides once per target: its table key and row, whether the key
 * is a kernel key and what its kernel check needs, the home address it runs
 * at, whether the target lies where the dynamic layer may claim it (the
 * boot program's window, the game's text) and what the game's tables say of
 * it for the dynamic layer. psx_bios_table_find stays the authority: a
 * target the cache does not hold asks it, and what it answered is kept, a
 * row or that there is none (code with no row, run through the dynamic
 * layer, would otherwise pay the search at every dispatch). An entry holds
 * for its dispatcher, RAM mirror mask and game tables; the kernel decisions
 * hold while the kernel bless generation is the one the cache was filled
 * under, and any change of it empties the cache. */
enum { ROUTE_CACHE_SIZE = 1024u };
typedef struct RouteEntry {
    const PsxBiosDispatcher* d;
    const PsxGameTables* game;
    const PsxBiosDispatchEntry* row;
    uint32_t target, ram_mask, key, home;
    uint32_t kernel, dynamic_window, boot_window;
    uint32_t filled; /* the table was asked: row is its answer (null: no row) */
    PsxKernelRowCheck check;
    DirtyGameFacts facts;
} RouteEntry;
static RouteEntry s_routes[ROUTE_CACHE_SIZE];
static uint32_t s_routes_generation;
static RouteEntry s_uncached; /* the one route while the fast paths are off */

static inline RouteEntry* route_slot(uint32_t t) {
    return &s_routes[((t >> 2) ^ (t >> 12)) & (ROUTE_CACHE_SIZE - 1u)];
}

/* Fills e with the route of target t from the table (row null when the
 * table has none for it: e then remembers that). */
static __attribute__((noinline)) const RouteEntry* route_fill(RouteEntry* e, const PsxBiosDispatcher* d, uint32_t t) {
    const uint32_t k = key_of(d, t);
    const PsxBiosDispatchEntry* row = psx_bios_table_find(d, k);
    const uint32_t boot_window = (uint32_t)in_window(t & 0x1FFFFFFFu, d->boot_lo, d->boot_hi);
    const DirtyGameFacts facts = dirty_ram_game_facts(t);
    const uint32_t kernel = row ? (uint32_t)in_window(k, d->kernel_lo, d->kernel_hi) : 0u;
    const RouteEntry fill = {
        .d = d,
        .game = psx_game_tables,
        .row = row,
        .target = t,
        .ram_mask = g_psx_ram_mask,
        .key = k,
        .home = row ? home_of(d, k, (int)kernel) : 0u,
        .kernel = kernel,
        .filled = 1,
        .dynamic_window = boot_window || facts.in_text,
        .boot_window = boot_window,
        .check = kernel ? psx_kernel_bless_row_check(k) : (PsxKernelRowCheck){-1, 0, 0},
        .facts = facts,
    };
    *e = fill;
    return e;
}

/* The cached route of target t, filled from the table when the cache does
 * not hold it. */
static inline __attribute__((always_inline)) const RouteEntry* route_for(const PsxBiosDispatcher* d, uint32_t t,
                                                                         int fast) {
    if (__builtin_expect(s_routes_generation != g_kbless_generation, 0)) {
        memset(s_routes, 0, sizeof s_routes);
        s_routes_generation = g_kbless_generation;
    }
    if (!fast) return route_fill(&s_uncached, d, t);
    RouteEntry* e = route_slot(t);
    if (__builtin_expect(e->target == t && e->d == d && e->filled && e->ram_mask == g_psx_ram_mask &&
                             e->game == psx_game_tables,
                         1)) {
        return e;
    }
    return route_fill(e, d, t);
}

/* Boot-program RAM belongs to the dynamic layer once the game has started,
 * or earlier once the game's executable lies there intact (the registered
 * image says so); until then the boot program runs from the BIOS table.
 * Modified game text belongs to the dynamic layer too. -1 when the dynamic
 * layer was not asked, else its answer. */
static int route_dynamic(const RouteEntry* e, CPUState* ctx, uint32_t t, uint32_t p, uint32_t return_pc) {
    if (e->boot_window &&
        (fntrace_is_game_started() || (dirty_ram_text_image_registered() && dirty_ram_text_native_ok(p)))) {
        return dirty_ram_dispatch_routed(ctx, t, return_pc, &e->facts);
    }
    if (e->facts.in_text && dirty_ram_is_dirty_inline(p)) return dirty_ram_dispatch_routed(ctx, t, return_pc, &e->facts);
    return -1;
}

/* Runs target t from its table row, or hands it to the dynamic layer (and
 * reports it when nothing runs it) when there is no row or the kernel body
 * it was translated from is gone. */
static inline __attribute__((always_inline)) void run_from_table(const PsxBiosDispatcher* d, const RouteEntry* e,
                                                                 CPUState* ctx, uint32_t t, uint32_t return_pc) {
    if (!e->row || (e->kernel && !psx_kernel_row_runs_native(&e->check, e->key))) {
        if (!dirty_ram_dispatch_routed(ctx, t, return_pc, &e->facts)) psx_unknown_dispatch(ctx, t, key_of(d, t));
        return;
    }
    g_debug_current_func_addr = e->key;
    if ((t ^ e->home) > 0x1FFFFFFFu) {
        psx_segment_miss_record_kind(t, e->home, ctx->gpr[PSX_REG_RA], ctx->gpr[PSX_REG_SP], (uint32_t)s_frame_count, 1);
    }
    e->row->fn(ctx);
    g_dispatch_static_hits++;
}

/* A target with no row outside the boot program's window goes to the
 * dynamic layer whatever its page holds, so its page is tested only after a
 * refusal: a modified page of the text is asked twice, as the dynamic
 * layer's claim and then as a target the table has no row for. */
static inline __attribute__((always_inline)) void run_without_row(const PsxBiosDispatcher* d, const RouteEntry* e,
                                                                  CPUState* ctx, uint32_t t, uint32_t p,
                                                                  uint32_t return_pc) {
    const DirtyGameFacts facts = e->facts;
    if (dirty_ram_dispatch_routed(ctx, t, return_pc, &facts)) return;
    if (facts.in_text && dirty_ram_is_dirty_inline(p) && dirty_ram_dispatch_routed(ctx, t, return_pc, &facts)) return;
    psx_unknown_dispatch(ctx, t, key_of(d, t));
}

/* A broken call contract: a nested activation returns at once (0) and
 * leaves the flag for the one above; the outermost clears it and carries on
 * at the PC the guest reached (1). Flattening onto PC 0 would dispatch
 * nothing forever: the guest named no successor, so the dispatch ends as a
 * top-level one does (0). */
static int flatten(CPUState* ctx, uint32_t depth_on_entry, uint32_t* t) {
    if (depth_on_entry == 0) {
        g_psx_call_bail = 0;
        g_psx_bail_flattened++;
        *t = ctx->pc;
        if (*t != 0) return 1;
    }
    g_psx_dispatch_depth--;
    if (depth_on_entry == 0) psx_check_interrupts(ctx);
    return 0;
}

static int sp_in_scratchpad(uint32_t sp) { return (sp & 0x1FFFFFFFu) - 0x1F800000u < 0x400u; }

/* Host code (fixtures, tools) may still assign the two hook pointers
 * directly; each dispatch entry notes what they hold, so such a hook is
 * seen from the next dispatch on. Writers through the setters are seen at
 * once. With neither hook nor bit, the usual case, that is one test. */
static inline void note_hook_pointers(void) {
    const uint32_t bits = PSX_WATCH_BIOS_HLE | PSX_WATCH_FUNC_OVERRIDE;
    if (__builtin_expect(((uintptr_t)g_psx_bios_hle_hook | (uintptr_t)g_psx_func_override_hook |
                          (uintptr_t)(g_psx_watch & bits)) != 0,
                         0)) {
        const uint32_t held = (g_psx_bios_hle_hook ? (uint32_t)PSX_WATCH_BIOS_HLE : 0u) |
                              (g_psx_func_override_hook ? (uint32_t)PSX_WATCH_FUNC_OVERRIDE : 0u);
        g_psx_watch = (g_psx_watch & ~bits) | held;
    }
}

void psx_dispatch_run(const PsxBiosDispatcher* d, CPUState* ctx, uint32_t target, uint32_t return_pc) {
    const int fast = dispatch_fast();
    const uint32_t depth_on_entry = g_psx_dispatch_depth++;
    const uint32_t entry_sp = ctx->gpr[PSX_REG_SP];
    note_hook_pointers();
    uint32_t t = target;
    for (;;) {
        if (fast) {
            fntrace_record_fast(ctx, t);
        } else {
            fntrace_record(ctx, t);
        }
        /* With no observer, mod replacement, HLE hook or override installed
         * (one bit each in the watch word) the lookups they would make are
         * passed in one test; with the fast paths off each is asked. */
        const int hooks = !fast || (g_psx_watch & PSX_WATCH_DISPATCH_HOOKS) != 0;
        if (hooks) psx_observe_block(ctx, t);
        ctx->pc = 0;
        uint32_t p = t & 0x1FFFFFFFu;
        /* The lookup order: mod replacements, the BIOS HLE hook, the kernel
         * vector stubs, function overrides, the dynamic layer's claims, the
         * BIOS table. */
        if (hooks && psx_mod_try_guest_function(ctx, t)) {
        } else if (hooks && g_psx_bios_hle_hook &&
                   (g_psx_bios_hle_hook != bios_hle_dispatch || !bios_hle_dispatch_passes(p)) &&
                   g_psx_bios_hle_hook(ctx, p)) {
            if (ctx->pc == 0) ctx->pc = ctx->gpr[PSX_REG_RA];
        } else if (emulate_vector_stub(ctx, t, p, fast)) {
        } else if (hooks && g_psx_func_override_hook && g_psx_func_override_hook(ctx, p)) {
            ctx->pc = ctx->gpr[PSX_REG_RA];
        } else {
            /* A target with a row outside the dynamic layer's windows needs
             * no dynamic check. */
            const RouteEntry* e = route_for(d, t, fast);
            if (e->row && !e->dynamic_window) {
                run_from_table(d, e, ctx, t, return_pc);
            } else if (!e->row && !e->boot_window) {
                run_without_row(d, e, ctx, t, p, return_pc);
            } else {
                const int dynamic = route_dynamic(e, ctx, t, p, return_pc);
                /* Looked up again when the dynamic layer refused: it may
                 * have dispatched in between. */
                if (dynamic == 0) e = route_for(d, t, fast);
                if (dynamic <= 0) run_from_table(d, e, ctx, t, return_pc);
            }
        }

        if (__builtin_expect((g_psx_rfe_escape_pending | g_psx_call_bail) != 0, 0)) {
            if (g_psx_rfe_escape_pending) psx_rfe_escape_check(ctx);
            if (g_psx_call_bail) {
                if (return_pc && ctx->pc == return_pc && ctx->gpr[PSX_REG_SP] == entry_sp) {
                    g_psx_call_bail = 0;
                    g_psx_bail_resolved++;
                    break;
                }
                if (!flatten(ctx, depth_on_entry, &t)) return;
                continue;
            }
        }
        uint32_t n = ctx->pc;
        if (n != 0 && (return_pc == 0 || n != return_pc)) {
            t = n;
            continue;
        }
        if (n != 0) {
            uint32_t sp = ctx->gpr[PSX_REG_SP];
            if (sp == entry_sp) break;
            if (sp_in_scratchpad(sp) != sp_in_scratchpad(entry_sp) && ctx->gpr[PSX_REG_RA] == return_pc) break;
            t = n; /* the same address at another stack depth: recursion */
            continue;
        }
        if (return_pc == 0) {
            g_psx_dispatch_depth--;
            if (depth_on_entry == 0) psx_check_interrupts(ctx);
            return;
        }
        if (ctx->gpr[PSX_REG_SP] == entry_sp && ctx->gpr[PSX_REG_RA] == return_pc) break;
        /* The callee broke the call contract: unwind to the outermost level. */
        g_psx_call_bail = 1;
        ctx->pc = ctx->gpr[PSX_REG_RA];
        g_psx_bail_first++;
        if (!flatten(ctx, depth_on_entry, &t)) return;
    }
    /* The return point was reached. */
    g_psx_dispatch_depth--;
    ctx->pc = 0;
    if (depth_on_entry > 0) return;
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, return_pc);
    if (ctx->pc == return_pc) ctx->pc = 0;
}

void psx_dispatcher_reset(void) {
    g_psx_dispatch_depth = 0;
    g_psx_call_bail = 0;
    g_psx_bail_first = g_psx_bail_resolved = g_psx_bail_flattened = 0;
    g_dispatch_static_hits = 0;
    g_dispatch_stub_steps_at_once = 0;
    psx_clear_pages(s_routes, sizeof s_routes);
    s_routes_generation = 0;
    memset(&s_uncached, 0, sizeof s_uncached);
    g_psx_dispatch_fast = -1;
    psx_watch_note(PSX_WATCH_SLOW_STORES, 1);
}
