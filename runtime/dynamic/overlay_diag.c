/* What the overlay loader shows the debug server, the crash report and the
 * self-check: counters, miss reasons, the candidates and lazy rows at an
 * address, the last native calls, the register fingerprint log, the dispatch
 * probe and the shadow-diff results. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycles.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "runtime/dynamic/json_out.h"
#include "runtime/dynamic/overlay_internal.h"

void overlay_loader_get_counters(int* loaded, uint64_t* invalidations, uint64_t* no_manifest, uint64_t* native,
                                 uint64_t* interpreted, uint64_t* stale_blocked, uint32_t* selfmod_pc,
                                 uint32_t* selfmod_addr, uint32_t* selfmod_size, int* loaded_again,
                                 uint64_t* revalidations) {
    if (loaded) *loaded = s_ol.ndlls;
    if (invalidations) *invalidations = s_ol.invalidations;
    if (no_manifest) *no_manifest = s_ol.no_manifest;
    if (native) *native = s_ol.native_dispatches;
    if (interpreted) *interpreted = s_ol.interp_dispatches;
    if (stale_blocked) *stale_blocked = s_ol.stale_blocked;
    if (selfmod_pc) *selfmod_pc = s_ol.selfmod_pc;
    if (selfmod_addr) *selfmod_addr = s_ol.selfmod_addr;
    if (selfmod_size) *selfmod_size = s_ol.selfmod_size;
    if (loaded_again) *loaded_again = s_ol.ndlls;
    if (revalidations) *revalidations = s_ol.revalidations;
}

void overlay_loader_get_miss_reasons(uint64_t row0[10], uint64_t row1[10]) {
    if (row0) memcpy(row0, s_ol.disp_miss[0], sizeof s_ol.disp_miss[0]);
    if (row1) memcpy(row1, s_ol.disp_miss[1], sizeof s_ol.disp_miss[1]);
}

void overlay_loader_get_load_timing(uint64_t* total_us, uint64_t* max_us, uint64_t* last_us) {
    if (total_us) *total_us = s_ol.load_us_total;
    if (max_us) *max_us = s_ol.load_us_max;
    if (last_us) *last_us = s_ol.load_us_last;
}

void overlay_loader_get_reload_debug(int* valid, uint64_t* self_mods, int* candidates, int* loaded,
                                     uint32_t* last_crc, uint64_t* rehashes, uint64_t* rehash_misses,
                                     uint32_t* last_crc_again) {
    if (valid) *valid = s_ol.valid_n;
    if (self_mods) *self_mods = s_ol.self_mods;
    if (candidates) *candidates = s_ol.cand_n;
    if (loaded) *loaded = s_ol.ndlls;
    if (last_crc) *last_crc = s_ol.last_crc;
    if (rehashes) *rehashes = s_ol.rehashes;
    if (rehash_misses) *rehash_misses = s_ol.rehash_misses;
    if (last_crc_again) *last_crc_again = s_ol.last_crc;
}

void overlay_loader_get_status(int* active, int* valid, int* checked, char* root, size_t root_size, char* game,
                               size_t game_size, uint32_t* regions, int max_regions, int* region_count,
                               uint32_t* last_crc, int* last_file_found) {
    if (active) *active = s_ol.active;
    if (valid) *valid = s_ol.valid_n;
    if (checked) *checked = s_ol.nchecked;
    if (root && root_size) snprintf(root, root_size, "%s", s_ol.cache_root);
    if (game && game_size) snprintf(game, game_size, "%s", s_ol.game_id);
    int n = 0;
    for (; regions && n < max_regions && n < s_ol.nchecked; n++) regions[n] = s_ol.checked[n];
    if (region_count) *region_count = n;
    if (last_crc) *last_crc = s_ol.last_crc;
    if (last_file_found) *last_file_found = s_ol.last_file_found;
}

int overlay_loader_registered_count(void) { return s_ol.valid_n; }
uint64_t overlay_loader_gen_fastpath(void) { return s_ol.gen_fastpath; }
int overlay_loader_range_link_count(void) { return s_ol.range_links_n; }
int overlay_loader_range_index_overflow(void) { return s_ol.range_overflow; }
uint64_t overlay_loader_candidate_overflow(void) { return s_ol.cand_overflow; }
uint64_t overlay_loader_pair_aliases(void) { return s_ol.pair_aliases; }
uint64_t overlay_loader_segment_alias_interp(void) { return s_ol.seg_interp; }
uint64_t overlay_loader_segment_native(void) { return s_ol.seg_native; }

void overlay_loader_take_hot_native(uint32_t* address, uint64_t* calls) {
    uint32_t a = 0;
    uint64_t n = 0;
    if (s_ol.perf_diag) {
        for (int i = 0; i < HOT_SLOTS; i++) {
            if (s_ol.hot[i].calls > n) {
                n = s_ol.hot[i].calls;
                a = s_ol.hot[i].entry;
            }
        }
        for (int i = 0; i < HOT_SLOTS; i++) s_ol.hot[i].calls = 0;
    }
    if (address) *address = a;
    if (calls) *calls = n;
}

void overlay_loader_cps_probe_set(uint32_t address) {
    memset(&s_ol.probe, 0, sizeof s_ol.probe);
    s_ol.probe.addr = address & 0x1FFFFFFFu;
    s_ol.probe.cand = -2;
    s_ol.probe.nranges = -1;
    s_ol.probe.matched = -1;
    s_ol.probe.outcome = -1;
}

void overlay_loader_cps_probe_get(uint32_t* address, uint64_t* hits, uint32_t* found_entry, int* cand,
                                  int* nranges, int* matched, int* outcome, int* in_range) {
    if (address) *address = s_ol.probe.addr;
    if (hits) *hits = s_ol.probe.hits;
    if (found_entry) *found_entry = s_ol.probe.found_entry;
    if (cand) *cand = s_ol.probe.cand;
    if (nranges) *nranges = s_ol.probe.nranges;
    if (matched) *matched = s_ol.probe.matched;
    if (outcome) *outcome = s_ol.probe.outcome;
    if (in_range) *in_range = s_ol.probe.in_range;
}

uint32_t psx_overlay_resident_crc_at(uint32_t address, uint8_t* flag) {
    (void)address;
    if (flag) *flag = 0;
    return s_ol.last_crc;
}

/* ------------------------------------------------------------- the texts */

static void candidate_item(PsxTextOut* o, int32_t c, int with_index, const char* sep) {
    const OvlCand* k = &s_ol.cand[c];
    int ok;
    uint32_t live = ovl_ranges_crc(k->start, k->len, k->nranges, &ok);
    int match = ok && live == k->crc;
    uint32_t gen = ovl_ranges_gen_sum(k->start, k->len, k->nranges);
    if (with_index)
        psx_text_put(o,
                     "%s{\"index\":%d,\"addr\":\"0x%08X\",\"seg\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\","
                     "\"live\":\"0x%08X\",\"match\":%d,\"val_gen\":%u,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u,"
                     "\"device_touch\":%d}",
                     sep, c, k->segment | k->entry, k->segment, k->state, k->nranges, k->crc, ok ? live : 0u, match,
                     (uint32_t)k->gen_sum, gen, k->lib, k->shadow_passes, k->device_touch);
    else
        psx_text_put(o,
                     "%s{\"addr\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\","
                     "\"match\":%d,\"val_gen\":%u,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u}",
                     sep, k->segment | k->entry, k->state, k->nranges, k->crc, ok ? live : 0u, match,
                     (uint32_t)k->gen_sum, gen, k->lib, k->shadow_passes);
}

int overlay_loader_dump_candidates(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o, "[");
    int first = 1;
    for (int32_t c = 0; c < s_ol.cand_n && psx_text_room(&o, 160); c++) {
        candidate_item(&o, c, 0, first ? "" : ",");
        first = 0;
    }
    psx_text_put(&o, "]");
    return o.len;
}

int overlay_loader_dump_candidates_at(uint32_t address, char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o, "[");
    int first = 1;
    for (int32_t c = ovl_exact_head(address & 0x1FFFFFFFu); c >= 0 && psx_text_room(&o, 180); c = s_ol.cand[c].next) {
        candidate_item(&o, c, 1, first ? "" : ",");
        first = 0;
    }
    psx_text_put(&o, "]");
    return o.len;
}

int overlay_loader_dump_lazy_at(uint32_t address, char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    const uint32_t phys = address & 0x1FFFFFFFu;
    psx_text_put(&o, "{\"recovered_region\":\"0x%08X\",\"entries\":[", ovl_region_base(phys));
    int first = 1;
    for (int32_t row = s_ol.lazy_entry_head ? s_ol.lazy_entry_head[ovl_entry_hash(address)] : -1;
         row >= 0 && psx_text_room(&o, 320); row = s_ol.lazy[row].next_hash) {
        OvlLazyRow* z = &s_ol.lazy[row];
        if (z->e.entry != address) continue;
        const OvlCacheEntry* ce = &s_ol.cache[z->ci];
        int matched = lazy_man_matches(row);
        int ok;
        uint32_t live = ovl_ranges_crc(z->e.start, z->e.len, z->e.nranges, &ok);
        int contains = (z->e.entry & 0x1FFFFFFFu) == phys;
        for (int r = 0; r < z->e.nranges && !contains; r++) contains = phys - (z->e.start[r] & 0x1FFFFFFFu) < z->e.len[r];
        psx_text_put(&o,
                     "%s{\"li\":%d,\"ci\":%d,\"region\":\"0x%08X\",\"entry\":\"0x%08X\",\"file\":\"%s\",\"funcs\":%d,"
                     "\"indexed\":%d,\"loaded\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"contains\":%d}",
                     first ? "" : ",", row, z->ci, ce->region, z->e.entry, ovl_file_name(ce->path), ce->man_entries,
                     ce->indexed, ovl_cache_entry_loaded(z->ci), z->e.crc, ok ? live : 0u, matched, contains);
        first = 0;
    }
    psx_text_put(&o, "]}");
    return o.len;
}

int overlay_loader_dump_native_ring(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o, "{\"native_exec\":%d,\"calls_total\":%llu,\"would_run\":%llu,\"in_progress\":\"0x%08X\",\"recent\":[",
                 s_ol.native_exec, (unsigned long long)s_ol.native_calls, (unsigned long long)s_ol.would_run,
                 s_ol.inprogress);
    int first = 1;
    for (uint64_t k = 0; s_ol.nring && k < NATIVE_RING && psx_text_room(&o, 140); k++) {
        if (s_ol.nring_seq < k + 1) break;
        const OvlRingRec* r = &s_ol.nring[(s_ol.nring_seq - k) % NATIVE_RING];
        if (r->seq == 0) break;
        psx_text_put(&o, "%s{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%llu,\"returned\":%d}",
                     first ? "" : ",", r->addr, r->crc, (uint32_t)r->frame, (unsigned long long)r->seq, r->returned);
        first = 0;
    }
    psx_text_put(&o, "]}");
    return o.len;
}

int overlay_loader_dump_shadow(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o,
                 "{\"diff_mode\":%d,\"shadow_calls\":%llu,\"divergences\":%llu,\"skipped_device\":%llu,"
                 "\"interior_gated\":%llu,\"in_shadow\":%d,\"native_exec\":%d,\"escapes\":%u,\"escapes_native\":%u,"
                 "\"records\":[",
                 s_ol.diff_mode, (unsigned long long)s_ol.shadow_calls, (unsigned long long)s_ol.divergences,
                 (unsigned long long)s_ol.skipped_device, (unsigned long long)s_ol.diff_gated, s_ol.in_shadow,
                 s_ol.native_exec, s_ol.escapes, s_ol.escapes_native);
    for (int32_t i = 0; i < s_ol.sdiv_n && psx_text_room(&o, 200); i++) {
        const OvlShadowDiv* d = &s_ol.sdiv[i];
        psx_text_put(&o,
                     "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"kind\":%d,\"index\":%d,\"reg\":%d,\"reg_native\":\"0x%08X\","
                     "\"reg_interp\":\"0x%08X\",\"hi\":%d,\"lo\":%d,\"ram_off\":%lld,\"ram_native\":\"0x%08X\","
                     "\"ram_interp\":\"0x%08X\",\"cycle_native\":%llu,\"cycle_interp\":%llu,\"trace_ops\":%u,"
                     "\"replay_ops\":%u,\"trace_kind\":%d,\"trace_pc\":\"0x%08X\",\"trace_addr\":\"0x%08X\","
                     "\"trace_expected\":\"0x%08X\",\"trace_actual\":\"0x%08X\"}",
                     i ? "," : "", (unsigned long long)d->seq, d->addr, (int)d->kind, d->index, d->reg, d->reg_native,
                     d->reg_interp, d->hi, d->lo, (long long)d->ram_off, d->ram_native, d->ram_interp,
                     (unsigned long long)d->cyc_native, (unsigned long long)d->cyc_interp, d->trace_ops, d->replay_ops,
                     (int)d->trace_kind, d->trace_pc, d->trace_addr, d->trace_expected, d->trace_actual);
    }
    psx_text_put(&o, "]}");
    return o.len;
}

static const char* const REG_NAME[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                         "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                         "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

int overlay_loader_dump_shadow_detail(char* buf, int size) {
    PsxTextOut o = psx_text_out(buf, size);
    psx_text_put(&o, "{\"captured\":%d,\"addr\":\"0x%08X\",\"regs\":[", s_ol.detail_captured, s_ol.detail_addr);
    int first = 1;
    for (int r = 0; r < 32; r++) {
        if (s_ol.detail_native[r] == s_ol.detail_interp[r]) continue;
        psx_text_put(&o, "%s{\"r\":%d,\"name\":\"%s\",\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}", first ? "" : ",", r,
                     REG_NAME[r], s_ol.detail_native[r], s_ol.detail_interp[r]);
        first = 0;
    }
    psx_text_put(&o,
                 "],\"hi\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"},\"lo\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}}",
                 s_ol.detail_native[32], s_ol.detail_interp[32], s_ol.detail_native[33], s_ol.detail_interp[33]);
    return o.len;
}

/* ------------------------------------------------- register fingerprints */

int overlay_fp_enabled(void) {
    if (s_ol.fp_enabled < 0) {
        const char* v = psx_switch(PSX_SW_OVERLAY_FP_LOG);
        s_ol.fp_enabled = v && strcmp(v, "0") != 0;
    }
    return s_ol.fp_enabled;
}

void overlay_regs_snap(OverlayRegSnap* snap, const CPUState* ctx) {
    memcpy(snap->r, ctx->gpr, sizeof ctx->gpr);
    snap->r[32] = ctx->hi;
    snap->r[33] = ctx->lo;
}

static uint32_t regs_crc(const uint32_t* r) {
    uint8_t bytes[33 * 4];
    for (int i = 0; i < 33; i++) {
        uint32_t v = r[i + 1];
        bytes[i * 4] = (uint8_t)v;
        bytes[i * 4 + 1] = (uint8_t)(v >> 8);
        bytes[i * 4 + 2] = (uint8_t)(v >> 16);
        bytes[i * 4 + 3] = (uint8_t)(v >> 24);
    }
    return crc32_compute(bytes, sizeof bytes);
}

uint32_t overlay_regs_crc(const CPUState* ctx) {
    OverlayRegSnap s;
    overlay_regs_snap(&s, ctx);
    return regs_crc(s.r);
}

void overlay_fp_log(uint32_t address, const OverlayRegSnap* before, const CPUState* after, int native) {
    /* The ring (about 19 MiB) is taken at the first record, so a run with
     * the log off holds none; a call the system gives no room goes
     * unlogged. */
    if (!s_ol.fp && !(s_ol.fp = ovl_calloc(FP_RING, sizeof *s_ol.fp))) return;
    OvlFpRec* r = &s_ol.fp[s_ol.fp_seq % FP_RING];
    r->seq = s_ol.fp_seq++;
    r->cycle = psx_get_cycle_count();
    r->addr = address & 0x1FFFFFFFu;
    memcpy(r->in_regs, before->r, sizeof r->in_regs);
    OverlayRegSnap out;
    overlay_regs_snap(&out, after);
    memcpy(r->out_regs, out.r, sizeof r->out_regs);
    r->in_hash = regs_crc(r->in_regs);
    r->out_hash = regs_crc(r->out_regs);
    r->native = native;
}

int overlay_loader_write_fp_file(const char* path) {
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f) return -1;
    uint64_t n = s_ol.fp_seq < FP_RING ? s_ol.fp_seq : FP_RING;
    fputs("[", f);
    for (uint64_t k = 0; k < n; k++) {
        const OvlFpRec* r = &s_ol.fp[(s_ol.fp_seq - n + k) % FP_RING];
        fprintf(f, "%s{\"seq\":%llu,\"cycle\":%llu,\"addr\":\"0x%08X\",\"in\":\"0x%08X\",\"out\":\"0x%08X\",\"native\":%d,\"in_regs\":[",
                k ? ",\n" : "", (unsigned long long)r->seq, (unsigned long long)r->cycle, r->addr, r->in_hash,
                r->out_hash, r->native);
        for (int i = 0; i < 34; i++) fprintf(f, "%s\"0x%08X\"", i ? "," : "", r->in_regs[i]);
        fputs("],\"out_regs\":[", f);
        for (int i = 0; i < 34; i++) fprintf(f, "%s\"0x%08X\"", i ? "," : "", r->out_regs[i]);
        fputs("]}", f);
    }
    fputs("]\n", f);
    /* A write the disk refused (a full disk) leaves a cut file: no count. */
    const int failed = ferror(f);
    if (fclose(f) != 0 || failed) return -1;
    return (int)n;
}
