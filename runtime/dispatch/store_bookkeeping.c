/* What every guest store that reaches main RAM, the scratchpad or a mod arena
 * tells the rest of the machine, in a fixed order, and the store rules that
 * may drop a word store to main RAM. */
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/core/switches.h"

#include <stdlib.h>
#include <string.h>

#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/interp/fntrace.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/pgxp_hooks.h"
#include "runtime/sio/sio.h"
#include "runtime/validity/dirty_ram.h"

#define PSX_REFERENCE_BIOS_CRC32 0x37157331u

PsxWatchedStore g_d44_ring[32];
PsxWriteTraceFn g_psx_write_trace;
uint64_t g_d44_seq;
static int s_card_evcb_guard = -1;

/* Constant-size copies per width, so the hot path never calls memcpy. */
static inline uint32_t le_at(const uint8_t* base, uint32_t off, int w) {
    if (w == 4) {
        uint32_t v;
        memcpy(&v, base + off, 4);
        return v;
    }
    if (w == 2) {
        uint16_t v;
        memcpy(&v, base + off, 2);
        return v;
    }
    return base[off];
}

static uint32_t ram_word(uint32_t p) { return le_at(ram, p & g_psx_ram_mask & ~3u, 4); }
static uint32_t rom_word(uint32_t off) { return off + 4u <= PSX_BIOS_ROM_SIZE ? le_at(bios_rom, off, 4) : 0; }

/* The reference BIOS's code at pc is still in RAM as the ROM holds it. */
static int reference_bios_code_at(uint32_t pc, uint32_t rom_off) {
    return psx_bios_image.crc32 == PSX_REFERENCE_BIOS_CRC32 && ram_word(pc & 0x1FFFFFFFu) == rom_word(rom_off);
}

uint32_t psx_reference_bios_gp0_source(void) {
    if (debug_cpu_ptr && g_debug_last_store_pc == 0x80050B1Cu && psx_bios_image.crc32 == PSX_REFERENCE_BIOS_CRC32 &&
        psx_peek_word_untraced(0x80050B1Cu) == psx_peek_word_untraced(0xBFC38B1Cu)) {
        uint32_t src = (debug_cpu_ptr->gpr[PSX_REG_A0] - 4u) & 0x1FFFFFFCu;
        if (src - 0x800000u < 0x800000u && mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_SIZE &&
            src - 0x800000u + 4u <= mod_gpu_dma_memory_used) {
            return src;
        }
        return src & g_psx_ram_mask & 0x7FFFFFu;
    }
    return 0x1F801810u;
}

static int address0_filter_drops(void) {
    switch (g_debug_last_store_pc) {
    case 0x80012434u: case 0x800125ACu:
    case 0xBFC04E90u: case 0xBFC04EF0u: case 0xBFC05164u: case 0xBFC0D634u:
        return 1;
    case 0x80056EB4u: case 0x800585E4u: case 0x80058788u: case 0x80059C50u:
        return reference_bios_code_at(g_debug_last_store_pc, (g_debug_last_store_pc & 0x1FFFFFFFu) - 0x18000u);
    default:
        return 0;
    }
}

static int card_evcb_guard_drops(uint32_t p, uint32_t v) {
    if (s_card_evcb_guard == 0) return 0; /* the usual case: decided off */
    if (s_card_evcb_guard < 0) {
        const char* e = psx_switch(PSX_SW_QUILL_CARD_EVCB_PROTECT);
        s_card_evcb_guard = (e && e[0] == '1') ? 1 : 0;
        psx_watch_note(PSX_WATCH_CARD_EVCB, s_card_evcb_guard != 0);
    }
    if (!s_card_evcb_guard || !fntrace_is_game_started()) return 0;
    if (g_debug_last_store_pc != 0x1CE4u || !reference_bios_code_at(0x1CE4u, 0x117E4u)) return 0;
    if (v != 0x2000u || p <= 3u || p + 8u > 0x7FFFFFu) return 0;
    uint32_t event_spec = ram_word(p + 4u);
    return ram_word(p) == 0x4000u && ram_word(p - 4u) == 0xF0000011u && ram_word(p + 8u) == 0x2000u &&
           (event_spec == 0x4u || event_spec == 0x100u || event_spec == 0x200u || event_spec == 0x2000u || event_spec == 0x8000u);
}

static void watched_word_record(uint32_t v) {
    PsxWatchedStore* r = &g_d44_ring[g_d44_seq & 31u];
    r->seq = g_d44_seq;
    r->value = v;
    r->old_value = ram_word(PSX_WATCHED_WORD);
    r->pc = g_debug_last_store_pc;
    r->dma_depth = g_dma_exec_depth;
    r->dma_ch = (uint32_t)g_dma_cur_ch;
    r->dma_madr = g_dma_cur_madr;
    r->dma_bcr = g_dma_cur_bcr;
    r->frame = (uint32_t)s_frame_count;
    g_d44_seq++;
}

static void pgxp_rule(uint32_t p) {
    if ((g_dma_exec_depth | g_host_store_depth) != 0) pgxp_invalidate_word(p);
}

/* The parity trace's watched words learn who wrote them: the DMA's
 * initiating PC while a transfer with one runs, else the store's PC. */
static void parity_note_store(uint32_t p, int w) {
    if (g_parity_trace_armed && g_psx_exec_diag.parity_note_write) {
        uint32_t pc = (g_dma_exec_depth > 0 && g_dma_initiator_pc) ? g_dma_initiator_pc : g_debug_last_store_pc;
        g_psx_exec_diag.parity_note_write(p, w, pc);
    }
}

/* The store's recorders that are on: the debug write trace, the parity
 * trace's watched words, the card data verifier. */
static __attribute__((noinline)) void record_store(uint32_t p, uint32_t v, int w) {
    if (g_psx_write_trace) g_psx_write_trace(p, le_at(ram, p, w), v, w);
    parity_note_store(p, w);
    if (g_card_data_write_armed) card_data_writes_check(p, v, w);
}

/* The store rules and recorders have work for this store. */
static inline __attribute__((always_inline)) int bookkeeping_rules_apply(uint32_t p, int w) {
    return (w == 4 && (p == 0 || p == PSX_WATCHED_WORD || s_card_evcb_guard != 0)) ||
           ((uintptr_t)g_psx_write_trace | g_parity_trace_armed | g_card_data_write_armed) != 0;
}

static inline __attribute__((always_inline)) int bookkeeping_ram(uint32_t p, uint32_t v, int w) {
    if (__builtin_expect(bookkeeping_rules_apply(p, w), 0)) {
        if (w == 4 && (p == 0 || p == PSX_WATCHED_WORD || s_card_evcb_guard != 0)) {
            if (p == 0 && fntrace_is_game_started() && address0_filter_drops()) return 0;
            if (card_evcb_guard_drops(p, v)) return 0;
            if (p == PSX_WATCHED_WORD) watched_word_record(v);
        }
        if (((uintptr_t)g_psx_write_trace | g_parity_trace_armed | g_card_data_write_armed) != 0) record_store(p, v, w);
    }
    /* An aligned store lies in one page: a page no rule watches is settled
     * in one test. */
    if (!((p & (uint32_t)(w - 1)) == 0 && dirty_ram_store_page_quiet(p))) dirty_ram_note_store_inline(p, v, w);
    pgxp_rule(p);
    return 1;
}

int psx_store_bookkeeping_ram(uint32_t p, uint32_t v, int w) { return bookkeeping_ram(p, v, w); }

/* A plain store the bookkeeping has work for, counted. */
static __attribute__((noinline)) void plain_store_kept(uint32_t p, uint32_t v, unsigned n) {
    if (bookkeeping_ram(p, v, (int)n)) psx_bus_write_plain(p, v, n);
}

/* Off the plain path: the bus's store, counted as the translated access. */
static __attribute__((noinline)) void bus_store(uint32_t a, uint32_t v, unsigned n) {
    if (n == 4) psx_write_word(a, v);
    else if (n == 2) psx_write_half(a, v);
    else psx_write_byte(a, v);
}

/* A translated store through the bus's own store function: the bus's plain
 * store with this bookkeeping as its observer runs here in one piece, with
 * nothing called while neither the bookkeeping nor code validity has work
 * for it; the rest goes to the bus. PSX_DISPATCH_FAST=0 sends every store
 * to the bus. The access is counted by region as a translated store. This
 * is the authority, tested switch by switch. */
static __attribute__((noinline)) void guest_store_watched(uint32_t a, uint32_t v, unsigned n) {
    if (__builtin_expect(g_psx_dispatch_fast > 0 && g_psx_bus_observe_ram == psx_store_bookkeeping_ram &&
                             psx_bus_store_plain(a, n),
                         1)) {
        g_psx_direct_memory_stats.store_helper_ram++;
        psx_bus_count_plain_store(n);
        const uint32_t p = psx_bus_plain_offset(a);
        if (__builtin_expect(bookkeeping_rules_apply(p, (int)n) || dirty_ram_store_needs_full(p, (int)n) ||
                                 (g_dma_exec_depth | g_host_store_depth) != 0,
                             0)) {
            plain_store_kept(p, v, n);
            return;
        }
        psx_bus_write_plain(p, v, n);
        return;
    }
    (&g_psx_direct_memory_stats.store_helper_ram)[psx_mem_region(a)]++;
    bus_store(a, v, n);
}

/* The same store while the watch word says that no switch is on: of the
 * rules only the two fixed addresses and code validity are left to test. */
static inline __attribute__((always_inline)) void guest_store(uint32_t a, uint32_t v, unsigned n) {
    if (__builtin_expect(psx_store_unwatched(a, n), 1)) {
        g_psx_direct_memory_stats.store_helper_ram++;
        psx_bus_count_plain_store(n);
        const uint32_t p = psx_bus_plain_offset(a);
        /* On a page no rule watches, code validity is settled in one test. */
        const int fixed = n == 4 && (p == 0 || p == PSX_WATCHED_WORD);
        if (__builtin_expect(!psx_store_quiet_at(p, n), 0) && (fixed || dirty_ram_store_needs_full(p, (int)n))) {
            plain_store_kept(p, v, n);
            return;
        }
        psx_bus_write_plain(p, v, n);
        return;
    }
    guest_store_watched(a, v, n);
}

void psx_guest_store_word(uint32_t a, uint32_t v) { guest_store(a, v, 4); }
void psx_guest_store_half(uint32_t a, uint32_t v) { guest_store(a, v, 2); }
void psx_guest_store_byte(uint32_t a, uint32_t v) { guest_store(a, v, 1); }

/* A watched scratchpad word has its writer noted like a RAM word's. */
void psx_store_bookkeeping_scratchpad(uint32_t p, uint32_t v, int w) {
    if (g_psx_write_trace) g_psx_write_trace(p, le_at(scratchpad, p - 0x1F800000u, w), v, w);
    parity_note_store(p, w);
    pgxp_rule(p);
}

void psx_set_write_trace(PsxWriteTraceFn fn) {
    g_psx_write_trace = fn;
    psx_watch_note(PSX_WATCH_WRITE_TRACE, fn != 0);
}

void psx_store_write_trace(uint32_t p, uint32_t old_value, uint32_t new_value, int w) {
    if (g_psx_write_trace) g_psx_write_trace(p, old_value, new_value, w);
}

/* A cache-isolated store that lands in the scratchpad, which the core writes
 * itself: the write trace and the parity trace's watched words see it. */
static void isolated_scratchpad_store(uint32_t p, uint32_t old_value, uint32_t new_value, int w) {
    psx_store_write_trace(p, old_value, new_value, w);
    parity_note_store(p, w);
}

void psx_store_bookkeeping_arena(uint32_t p, int w) {
    (void)w;
    pgxp_rule(p);
}

void psx_store_rules_reset_for_test(void) {
    s_card_evcb_guard = -1;
    g_psx_write_trace = 0;
    psx_watch_note(PSX_WATCH_CARD_EVCB | PSX_WATCH_WRITE_TRACE, 0);
    psx_watch_note(PSX_WATCH_CARD_EVCB, 1);
    memset(g_d44_ring, 0, sizeof g_d44_ring);
    g_d44_seq = 0;
}

uint32_t psx_watch_expected(void) {
    return psx_watch_core_bits() | (g_psx_write_trace ? PSX_WATCH_WRITE_TRACE : 0u) |
           (g_parity_trace_armed ? PSX_WATCH_PARITY : 0u) | (g_card_data_write_armed ? PSX_WATCH_CARD_DATA : 0u) |
           (s_card_evcb_guard != 0 ? PSX_WATCH_CARD_EVCB : 0u) | (g_psx_dispatch_fast <= 0 ? PSX_WATCH_SLOW_STORES : 0u) |
           (g_fntrace_slow ? PSX_WATCH_FNTRACE_SLOW : 0u) |
           (psx_mod_dispatch_everywhere() ? PSX_WATCH_MOD_DISPATCH : 0u) |
           (g_psx_bios_hle_hook ? PSX_WATCH_BIOS_HLE : 0u) | (g_psx_func_override_hook ? PSX_WATCH_FUNC_OVERRIDE : 0u) |
           (psx_block_observer_armed() ? PSX_WATCH_BLOCK_OBSERVER : 0u) |
           (g_psx_mod_guest_functions && g_psx_mod_exec.dispatch_guest_function ? PSX_WATCH_MOD_FUNCTIONS : 0u);
}

void psx_watch_refresh_for_test(void) { g_psx_watch = psx_watch_expected(); }

void psx_store_bookkeeping_install(void) {
    static const PsxStoreObserver observer = {psx_store_bookkeeping_ram, psx_store_bookkeeping_scratchpad,
                                              psx_store_bookkeeping_arena, isolated_scratchpad_store,
                                              ls_shadow_record_unreplayable};
    psx_bus_set_store_observer(&observer);
    psx_dynamic_install_bus_recorders();
}
