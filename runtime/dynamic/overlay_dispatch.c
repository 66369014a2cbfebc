/* Overlay dispatch: for a guest address without a valid static translation,
 * find a registered native function for it (exactly at its entry, or one
 * whose ranges contain it), check that RAM still holds the bytes it was
 * compiled from, load a library from the cache when nothing is registered
 * yet, and run it natively; otherwise say so and let the caller interpret. */
#include <stdlib.h>
#include "runtime/core/bus_modes.h"
#include <string.h>

#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/validity/dirty_ram.h"



int ovl_segment_of(uint32_t address, uint32_t* segment) {
    uint32_t s = address & 0xE0000000u;
    if (segment) *segment = s;
    return s == SEG_KUSEG || s == SEG_KSEG0 || s == SEG_KSEG1;
}

static int miss(uint32_t phys, int reason) {
    s_ol.disp_miss[phys >= 0x10000u ? 0 : 1][reason]++;
    s_ol.interp_dispatches++;
    return 0;
}

static OvlMissMemo* memo_slot(uint32_t address) { return &s_ol.miss_memo[(address >> 2) & (LAZY_MISS_SLOTS - 1)]; }

static int memo_hit(uint32_t address) {
    const OvlMissMemo* m = memo_slot(address);
    return m->addr == address && m->dirty_gen == g_dirty_ram_code_gen && m->watched_gen == s_ol.watched_code_gen &&
           m->loader_gen == s_ol.loader_gen;
}

static void memo_remember(uint32_t address) {
    OvlMissMemo* m = memo_slot(address);
    m->addr = address;
    m->dirty_gen = g_dirty_ram_code_gen;
    m->watched_gen = s_ol.watched_code_gen;
    m->loader_gen = s_ol.loader_gen;
}

/* ------------------------------------------------------------ validating */

int ovl_validate(int32_t c, int exact) {
    (void)exact;
    OvlCand* k = &s_ol.cand[c];
    if (k->state == CAND_BLACKLISTED) return 0;
    int32_t sum = (int32_t)ovl_ranges_gen_sum(k->start, k->len, k->nranges);
    if (sum == k->gen_sum) {
        if (k->state == CAND_VALID) {
            s_ol.gen_fastpath++;
            return 1;
        }
        return 0;
    }
    s_ol.rehashes++;
    int ok;
    uint32_t crc = ovl_ranges_crc(k->start, k->len, k->nranges, &ok);
    k->gen_sum = sum;
    s_ol.last_crc = crc;
    if (ok && crc == k->crc && ranges_delay_slots_hashed(k->start, k->len, k->nranges)) {
        if (k->state == CAND_STALE) {
            s_ol.revalidations++;
            s_ol.valid_n++;
        }
        k->state = CAND_VALID;
        return 1;
    }
    s_ol.rehash_misses++;
    s_ol.stale_blocked++;
    if (k->state == CAND_VALID) {
        s_ol.invalidations++;
        s_ol.valid_n--;
    }
    k->state = CAND_STALE;
    return 0;
}

static int in_ranges(const OvlCand* k, uint32_t phys) {
    for (int r = 0; r < k->nranges; r++)
        if (phys - k->start[r] < k->len[r]) return 1;
    return 0;
}

int range_candidate_matches(int32_t c, uint32_t segment, uint32_t phys) {
    const OvlCand* k = &s_ol.cand[c];
    if (k->state == CAND_BLACKLISTED || k->segment != segment || !in_ranges(k, phys)) return 0;
    uint32_t lowest = 0xFFFFFFFFu;
    for (int r = 0; r < k->nranges; r++)
        if (k->start[r] < lowest) lowest = k->start[r];
    if (lowest != k->entry) return 0;
    return ovl_validate(c, 0);
}

int32_t overlay_find_by_range(uint32_t segment, uint32_t phys) {
    if (!s_ol.active || phys > 0x7FFFFFu) return -1;
    uint32_t key = segment | phys;
    OvlRangeCache* rc = &s_ol.range_cache[(key * 0x9E3779B1u) & (RANGE_CACHE_SLOTS - 1)];
    /* A remembered "none" also waits for a write to watched code: a stale
     * candidate may match RAM again. */
    if (rc->gen == s_ol.range_gen && rc->watched_gen == s_ol.watched_code_gen && rc->key == key &&
        (rc->cand < 0 || range_candidate_matches(rc->cand, segment, phys)))
        return rc->cand;
    int32_t best = -1;
    if (s_ol.range_overflow) {
        for (int32_t c = 0; c < s_ol.cand_n; c++) {
            if (!range_candidate_matches(c, segment, phys)) continue;
            if (best < 0 || s_ol.cand[c].tier >= s_ol.cand[best].tier) best = c;
        }
    } else {
        for (int32_t l = s_ol.range_page_head[phys >> 12]; l >= 0; l = s_ol.range_links[l].next) {
            int32_t c = s_ol.range_links[l].item;
            if (!range_candidate_matches(c, segment, phys)) continue;
            if (best < 0 || s_ol.cand[c].tier > s_ol.cand[best].tier ||
                (s_ol.cand[c].tier == s_ol.cand[best].tier && c > best))
                best = c;
        }
    }
    rc->key = key;
    rc->gen = s_ol.range_gen;
    rc->watched_gen = s_ol.watched_code_gen;
    rc->cand = best;
    return best;
}

/* ----------------------------------------------------------- lazy loads */

static int dirty_page(uint32_t page) { return (dirty_ram_get_bitmap_word(page >> 5) >> (page & 31)) & 1u; }

uint32_t ovl_region_base(uint32_t phys) {
    uint32_t page = phys >> 12, floor_page = g_overlay_region_floor >> 12;
    uint32_t min_page = phys < 0x10000u ? 0 : page < floor_page ? 16 : floor_page;
    while (page > min_page && dirty_page(page - 1)) page--;
    return page << 12;
}

static void note_checked(uint32_t base) {
    for (int32_t i = 0; i < s_ol.nchecked; i++)
        if (s_ol.checked[i] == base) return;
    if (s_ol.nchecked < MAX_CHECKED) s_ol.checked[s_ol.nchecked++] = base;
}

int ovl_unit_admitted(const char* path);

static int library_complete(int32_t ci) {
    const OvlCacheEntry* ce = &s_ol.cache[ci];
    if (ce->indexed != ce->man_entries || ce->indexed == 0) return 0;
    for (int32_t row = s_ol.lazy_bundle_head[ci]; row >= 0; row = s_ol.lazy[row].next_lib)
        if (!lazy_man_matches(row)) return 0;
    return 1;
}

static int lazy_is_loadable(int32_t row, uint32_t segment, uint32_t phys) {
    const OvlLazyRow* z = &s_ol.lazy[row];
    if (z->ci < 0 || z->ci >= s_ol.cache_n) return 0;
    const OvlCacheEntry* ce = &s_ol.cache[z->ci];
    if (ce->load_failed || ce->suppressed || ovl_cache_entry_loaded(z->ci)) return 0;
    if (s_ol.admission && !ovl_unit_admitted(ce->path)) return 0;
    if ((z->e.entry & 0xE0000000u) != segment) return 0;
    int covers = (z->e.entry & 0x1FFFFFFFu) == phys;
    for (int r = 0; r < z->e.nranges && !covers; r++) covers = phys - (z->e.start[r] & 0x1FFFFFFFu) < z->e.len[r];
    return covers && lazy_man_matches(row);
}

/* 1 when library a is preferred over library b. */
static int better(int32_t a, int32_t b) {
    if (b < 0) return 1;
    const OvlCacheEntry *x = &s_ol.cache[a], *y = &s_ol.cache[b];
    if (x->tier != y->tier) return x->tier > y->tier;
    if (x->mtime != y->mtime) return x->mtime > y->mtime;
    return strcmp(x->path, y->path) > 0;
}

static int32_t choose_library(uint32_t segment, uint32_t phys, uint32_t base) {
    int32_t region = -1, complete = -1;
    uint32_t full = segment | phys;
    for (int32_t row = s_ol.lazy_entry_head[ovl_entry_hash(full)]; row >= 0; row = s_ol.lazy[row].next_hash) {
        if (s_ol.lazy[row].e.entry != full || !lazy_is_loadable(row, segment, phys)) continue;
        int32_t ci = s_ol.lazy[row].ci;
        if (s_ol.cache[ci].region == base && better(ci, region)) region = ci;
        if (library_complete(ci) && better(ci, complete)) complete = ci;
    }
    if (region < 0 && (phys >> 12) < RAM_PAGES) {
        for (int32_t l = s_ol.lazy_page_head[phys >> 12]; l >= 0; l = s_ol.lazy_links[l].next) {
            int32_t row = s_ol.lazy_links[l].item;
            if (s_ol.lazy[row].e.entry == full || !lazy_is_loadable(row, segment, phys)) continue;
            /* An interior address is only served by a library compiled for
             * the region it lies in. */
            int32_t ci = s_ol.lazy[row].ci;
            if (s_ol.cache[ci].region != base) continue;
            if (better(ci, region)) region = ci;
            if (library_complete(ci) && better(ci, complete)) complete = ci;
        }
    }
    if (region >= 0 && (complete < 0 || s_ol.cache[region].tier > s_ol.cache[complete].tier)) return region;
    return complete;
}

int try_load_region_impl(uint32_t segment, uint32_t phys) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    if (s_ol.load_freeze || (s_ol.session_gate & 1u) || (h->netplay_resimulating && h->netplay_resimulating()))
        return 0;
    uint32_t base = ovl_region_base(phys);
    note_checked(base);
    for (int32_t tries = 0; tries <= s_ol.cache_n; tries++) {
        int32_t ci = choose_library(segment, phys, base);
        if (ci < 0) return 0;
        OvlCacheEntry* ce = &s_ol.cache[ci];
        ovl_warm_cancel(ci);
        s_ol.last_file_found = 1;
        char path[OVL_PATH_MAX];
        memcpy(path, ce->path, sizeof path);
        uint64_t t = h->host_span_begin ? h->host_span_begin() : 0;
        int r = load_one_dll_impl(path, NULL, -1);
        if (h->host_span_end) h->host_span_end(6, t, ci);
        ovl_warm_cancel(ci);
        if (r > 0 || r == -1) return 1;
        s_ol.cache[ci].load_failed = 1;
    }
    return 0;
}

/* ----------------------------------------------------------- native call */

static void hot_note(uint32_t entry) {
    OvlHot* h = &s_ol.hot[((entry >> 2) * 0x9E3779B1u) & (HOT_SLOTS - 1)];
    if (h->entry != entry) {
        h->entry = entry;
        h->calls = 0;
    }
    h->calls++;
}

int ovl_run_native(CPUState* ctx, int32_t c, uint32_t address) {
    OvlCand* k = &s_ol.cand[c];
    uint64_t seq = ++s_ol.nring_seq;
    OvlRingRec* rec = &s_ol.nring[seq % NATIVE_RING];
    rec->addr = address;
    rec->crc = k->crc;
    rec->frame = s_frame_count;
    rec->seq = seq;
    rec->returned = 0;
    uint32_t prev_inprogress = s_ol.inprogress;
    s_ol.inprogress = k->segment | k->entry;
    s_ol.native_calls++;
    if (s_ol.perf_diag) hot_note(k->segment | k->entry);
    int pushed = s_ol.active_depth < ACTIVE_STACK_MAX;
    if (pushed) s_ol.active_stack[s_ol.active_depth++] = c;
    s_ol.native_dispatches++;

    ctx->pc = address;
    void (*enclosing)(void) = g_overlay_flush_pending_cycles;
    if (enclosing) enclosing();
    g_overlay_flush_pending_cycles = k->lib < MAX_LOADED_DLLS ? s_ol.dll_flush[k->lib] : NULL;
    psx_watch_refresh_core();
    uint32_t phase = g_exec_phase;
    g_exec_phase = 2;

    k->fn(ctx);

    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = enclosing;
    psx_watch_refresh_core();
    g_exec_phase = phase;
    if (s_ol.irq_post_pump && !s_ol.in_shadow) {
        uint64_t now = psx_get_cycle_count();
        if (s_ol.irq_budget && s_ol.irq_last_valid && now - s_ol.irq_last_cycle < s_ol.irq_budget) {
            s_ol.irq_suppressed++;
        } else {
            s_ol.irq_last_cycle = now;
            s_ol.irq_last_valid = 1;
            if (ctx->pc) psx_check_interrupts_at(ctx, ctx->pc);
            else psx_check_interrupts(ctx);
        }
    }
    if (pushed && s_ol.active_depth > 0) s_ol.active_depth--;
    s_ol.inprogress = prev_inprogress;
    if (rec->seq == seq) rec->returned = 1;
    if (!g_native_bad_entry) return 1;
    s_ol.native_dispatches--;
    g_native_bad_entry = 0;
    return 0;
}

/* ------------------------------------------------------------- dispatch */

static int on_block_list(uint32_t phys) {
    for (int32_t i = 0; i < s_ol.native_block_n; i++)
        if (s_ol.native_block[i] == phys) return 1;
    return 0;
}

static void probe_note(int32_t c, uint32_t phys, int outcome) {
    if (s_ol.probe.addr != phys) return;
    s_ol.probe.hits++;
    s_ol.probe.cand = c;
    s_ol.probe.outcome = outcome;
    s_ol.probe.in_range = 0;
    for (int32_t i = 0; i < s_ol.cand_n; i++)
        if (s_ol.cand[i].state != CAND_BLACKLISTED && in_ranges(&s_ol.cand[i], phys)) s_ol.probe.in_range++;
    if (c >= 0) {
        s_ol.probe.found_entry = s_ol.cand[c].segment | s_ol.cand[c].entry;
        s_ol.probe.nranges = s_ol.cand[c].nranges;
        s_ol.probe.matched = s_ol.cand[c].state == CAND_VALID;
    }
}

/* The gates in front of a native run. */
static int run_gated(CPUState* ctx, int32_t c, uint32_t address, int exact) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    OvlCand* k = &s_ol.cand[c];
    if (c == s_ol.shadowed) return ovl_run_native(ctx, c, address) ? 1 : miss(phys, 8);
    if (k->device_touch) {
        if (!exact) probe_note(c, phys, 3);
        return miss(phys, 4);
    }
    if (s_ol.diff_mode && phys >= 0x10000u && !s_ol.in_shadow && cand_selected_for_diff(c) &&
        (s_ol.diff_addr || k->shadow_passes <= SHADOW_PASS_TRUST - 1)) {
        if (exact && !psx_get_in_exception()) return run_shadow_diff(ctx, c, address);
        s_ol.diff_gated++;
        if (!exact) probe_note(c, phys, 5);
        return miss(phys, 6);
    }
    if (!s_ol.native_exec) {
        s_ol.would_run++;
        if (!exact) probe_note(c, phys, 4);
        return miss(phys, 5);
    }
    if (on_block_list(k->entry) || (!exact && on_block_list(phys))) {
        s_ol.native_block_hits++;
        s_ol.would_run++;
        if (!exact) probe_note(c, phys, 4);
        return miss(phys, 5);
    }
    if (!exact) probe_note(c, phys, 2);
    return ovl_run_native(ctx, c, address) ? 1 : miss(phys, 8);
}

static int lazy_row_exact(uint32_t address) {
    for (int32_t row = s_ol.lazy_entry_head[ovl_entry_hash(address)]; row >= 0; row = s_ol.lazy[row].next_hash)
        if (s_ol.lazy[row].e.entry == address) return 1;
    return 0;
}

static int overlay_loader_dispatch_seg(CPUState* ctx, uint32_t address) {
    uint32_t segment;
    const uint32_t phys = address & 0x1FFFFFFFu;
    if (!ovl_segment_of(address, &segment)) return miss(phys, 3);
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    if (h->mod_function_entry_has_hook && h->mod_function_entry_has_hook(address)) return miss(phys, 9);
    const int low = phys < 0x10000u;
    const int dirty = dirty_ram_is_dirty_inline(address);
    const int windowed = low || phys >= g_overlay_region_floor || dirty;
    const int clean_text = !low && phys < g_overlay_region_floor && !dirty;
    if (windowed && memo_hit(address)) return miss(phys, 0);
    int lazy_done = 0, had = 0;
    for (;;) {
        int any = 0;
        for (int32_t c = ovl_exact_head(phys); c >= 0; c = s_ol.cand[c].next) {
            if (s_ol.cand[c].segment != segment) continue;
            any = had = 1;
            if (s_ol.cand[c].state != CAND_BLACKLISTED && ovl_validate(c, 1)) return run_gated(ctx, c, address, 1);
        }
        if (!any) {
            int32_t rc = overlay_find_by_range(segment, phys);
            if (clean_text) {
                /* Checked against RAM again before it runs, as above the floor. */
                if (rc >= 0 && ovl_validate(rc, 0)) return run_gated(ctx, rc, address, 0);
                probe_note(-1, phys, 0);
                break;
            }
            if (rc >= 0) {
                had = 1;
                if (s_ol.cand[rc].device_touch && !lazy_done && lazy_row_exact(address)) {
                    lazy_done = 1;
                    if (try_load_region_impl(segment, phys)) continue;
                    return miss(phys, 4);
                }
                if (ovl_validate(rc, 0)) return run_gated(ctx, rc, address, 0);
                probe_note(rc, phys, 1);
            } else {
                probe_note(-1, phys, 0);
            }
        }
        if (lazy_done || clean_text) break;
        lazy_done = 1;
        if (!try_load_region_impl(segment, phys)) break;
    }
    if (windowed) memo_remember(address);
    return miss(phys, clean_text ? 3 : had ? 2 : 1);
}

int overlay_loader_dispatch(CPUState* ctx, uint32_t address) {
    s_ol.dispatch_seen = 1;
    if ((s_ol.session_gate & 1u) || !s_ol.active) return 0;
    s_ol.dispatch_depth++;
    int r = overlay_loader_dispatch_seg(ctx, address);
    s_ol.dispatch_depth--;
    uint32_t seg = address & 0xE0000000u;
    if (seg == SEG_KUSEG || seg == SEG_KSEG1) {
        if (r) s_ol.seg_native++;
        else s_ol.seg_interp++;
    }
    return r;
}

int overlay_unit_defer_enabled(void) {
    if (s_ol.unit_defer < 0) {
        const char* v = psx_switch(PSX_SW_OVERLAY_UNIT_DEFER);
        s_ol.unit_defer = !(v && (v[0] == '0' || v[0] == 'N' || v[0] == 'n'));
    }
    return s_ol.unit_defer;
}

int overlay_loader_call_native(CPUState* ctx, uint32_t address) {
    uint32_t segment;
    if (!s_ol.active || !s_ol.native_exec || !ovl_segment_of(address, &segment)) return 0;
    const uint32_t phys = address & 0x1FFFFFFFu;
    int exact = 0;
    for (int32_t c = ovl_exact_head(phys); c >= 0 && !exact; c = s_ol.cand[c].next)
        exact = s_ol.cand[c].segment == segment;
    if (!exact && !lazy_row_exact(address)) return 0;
    OverlayRegSnap before;
    int fp = overlay_fp_enabled();
    if (fp) overlay_regs_snap(&before, ctx);
    int defer = overlay_unit_defer_enabled();
    if (defer) g_call_unit_depth++;
    int r = overlay_loader_dispatch(ctx, address);
    if (defer) g_call_unit_depth--;
    if (fp && r) overlay_fp_log(address, &before, ctx, 1);
    return r;
}

/* ------------------------------------------------- writes and restores */

void overlay_loader_active_write_check(uint32_t address, uint32_t length) {
    for (int32_t d = 0; d < s_ol.active_depth; d++) {
        OvlCand* k = &s_ol.cand[s_ol.active_stack[d]];
        if (k->state == CAND_BLACKLISTED) continue;
        int overlap = 0;
        for (int r = 0; r < k->nranges && !overlap; r++)
            overlap = address < k->start[r] + k->len[r] && k->start[r] < address + length;
        if (!overlap) continue;
        if (k->state == CAND_VALID) s_ol.valid_n--;
        k->state = CAND_BLACKLISTED;
        s_ol.self_mods++;
        s_ol.selfmod_addr = address;
        s_ol.selfmod_size = length;
        s_ol.selfmod_pc = g_debug_last_store_pc;
        loader_log("blacklist self-mod entry 0x%08X (write 0x%08X)", k->segment | k->entry, address);
    }
}

void overlay_loader_note_code_write(void) {
    if (++s_ol.watched_code_gen == 0) {
        if (s_ol.miss_memo) memset(s_ol.miss_memo, 0, LAZY_MISS_SLOTS * sizeof *s_ol.miss_memo);
        if (s_ol.range_cache) memset(s_ol.range_cache, 0, RANGE_CACHE_SLOTS * sizeof *s_ol.range_cache);
        s_ol.watched_code_gen = 1;
    }
}

void overlay_loader_clear_lazy_miss(void) {
    ovl_loader_gen_advance();
    s_ol.nchecked = 0;
}

void overlay_loader_resync_validation_after_restore(void) {
    for (int32_t c = 0; c < s_ol.cand_n; c++) s_ol.cand[c].gen_sum = (int32_t)((uint32_t)s_ol.cand[c].gen_sum - 0x80000000u);
}

/* --------------------------------------------------------------- switches */

void ovl_read_dispatch_settings(void) {
    const char* v = psx_switch(PSX_SW_NATIVE_BLOCK);
    if (v && *v) {
        int added = 0;
        const char* p = v;
        while (*p) {
            while (*p == ',' || *p == ' ' || *p == '\t') p++;
            if (!*p) break;
            char* end;
            unsigned long long n = strtoull(p, &end, 0);
            if (end == p) break;
            p = end;
            /* A duplicate leaves the list as it was and seeds nothing; a
             * value past 32 bits names no address (cut to its low bits it
             * would block another). */
            const int before = s_ol.native_block_n;
            if (n && n <= 0xFFFFFFFFull && overlay_loader_native_block_add((uint32_t)n) > before) added++;
        }
        loader_log("PSX_NATIVE_BLOCK seeded %d native-block entr%s from '%s'", added, added == 1 ? "y" : "ies", v);
    }
    v = psx_switch(PSX_SW_OVERLAY_NATIVE_OFF);
    if (v && strcmp(v, "0") != 0) {
        s_ol.native_exec = 0;
        loader_log("PSX_OVERLAY_NATIVE_OFF set: native overlay exec OFF from boot");
    }
}

int overlay_loader_set_native_exec(int on) { return s_ol.native_exec = on ? 1 : 0; }
int overlay_loader_get_native_exec(void) { return s_ol.native_exec; }

int overlay_loader_native_block_add(uint32_t address) {
    uint32_t phys = address & 0x1FFFFFFFu;
    if (on_block_list(phys)) return s_ol.native_block_n;
    if (s_ol.native_block_n >= NATIVE_BLOCK_MAX) return -1;
    s_ol.native_block[s_ol.native_block_n++] = phys;
    return s_ol.native_block_n;
}

void overlay_loader_native_block_clear(void) {
    s_ol.native_block_n = 0;
    s_ol.native_block_hits = 0;
}

int overlay_loader_native_block_list(uint32_t* out, int n) {
    for (int i = 0; out && i < n && i < s_ol.native_block_n; i++) out[i] = s_ol.native_block[i];
    return s_ol.native_block_n;
}

uint64_t overlay_loader_native_block_hits(void) { return s_ol.native_block_hits; }
uint32_t overlay_loader_native_inprogress(void) { return s_ol.inprogress; }
uint32_t overlay_loader_get_inprogress(void) { return s_ol.inprogress; }

void overlay_loader_native_nesting(int* depth, uint32_t* inprogress) {
    if (depth) *depth = s_ol.active_depth;
    if (inprogress) *inprogress = s_ol.inprogress;
}

void overlay_loader_set_native_nesting(int depth, uint32_t inprogress) {
    if (depth < 0 || depth > ACTIVE_STACK_MAX) return;
    s_ol.active_depth = depth;
    s_ol.inprogress = inprogress;
}

uint32_t overlay_loader_call_unit_depth(void) { return g_call_unit_depth; }
