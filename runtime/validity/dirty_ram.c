#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/static_validity.h"
#include "runtime/core/switches.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/validity/text_source.h"
#include "psx_memory.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/kernel_bless.h"
#include "runtime/core/ring_clear.h"

uint32_t dirty_ram_bitmap[64];
uint32_t text_modified_bitmap[64];
uint32_t text_diverged_bitmap[64];
uint32_t text_foreign_bitmap[64];
uint32_t g_psx_overlay_watch_bitmap[64];
uint32_t g_dirty_ram_exec_page_bitmap[64];
/* Every page until the first refresh: a store reaching the rules before
 * any reset is decided by them. */
#define ALL_PAGES_8 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu
uint32_t g_dirty_ram_store_rule_pages[64] = {ALL_PAGES_8, ALL_PAGES_8, ALL_PAGES_8, ALL_PAGES_8,
                                             ALL_PAGES_8, ALL_PAGES_8, ALL_PAGES_8, ALL_PAGES_8};
#undef ALL_PAGES_8
uint32_t overlay_page_gen[2048];
uint32_t g_psx_text_write_lo, g_psx_text_write_hi;
uint64_t text_validation_revision = 1;
uint32_t g_dirty_ram_code_gen = 1;
uint32_t g_text_image_lo = 0x10000;
uint32_t g_overlay_region_floor = 0x98000;

uint64_t g_text_native_blocked;
uint32_t g_text_diverged_pages;
uint32_t g_text_foreign_pages;
uint64_t text_compare_calls;
uint64_t g_text_exact_mismatches;
uint32_t g_text_exact_last_range_lo, g_text_exact_last_range_len, g_text_exact_last_mismatch,
    g_text_exact_last_live, g_text_exact_last_ref;

/* The reference image is the tracker's own copy: blessing writes into it, so
 * it must never be memory the registering caller may free or reuse. */
static uint8_t* s_text_ref_image;
static uint32_t s_text_ref_len;

static int s_force_interp = -1;
static int s_shellwin_interp = -1;
int32_t g_dirty_ram_forcing = -1;

static int env_switch(PsxSwitchId id, int* cache) {
    if (*cache < 0) {
        const char* v = psx_switch(id);
        *cache = (v && v[0] != '\0' && v[0] != '0') ? 1 : 0;
    }
    return *cache;
}

static inline int bit_test(const uint32_t* bm, uint32_t page) { return (bm[page >> 5] >> (page & 31)) & 1u; }
static inline void bit_set(uint32_t* bm, uint32_t page) { bm[page >> 5] |= 1u << (page & 31); }
static inline void bit_clear(uint32_t* bm, uint32_t page) { bm[page >> 5] &= ~(1u << (page & 31)); }

static uint32_t reduce(uint32_t a) {
    uint32_t p = a & 0x1FFFFFFFu;
    if ((a & 0x1F800000u) == 0) p &= g_psx_ram_mask;
    return p;
}

/* Last byte of [p, p + len) clipped to RAM; p must be below the RAM size. */
static uint32_t clipped_last(uint32_t p, uint32_t len) {
    uint32_t last = p + len - 1u;
    if (last < p || last >= g_psx_ram_size) last = g_psx_ram_size - 1u;
    return last;
}

static void set_page_bits(uint32_t* bm, uint32_t p, uint32_t len, int on) {
    uint32_t last = clipped_last(p, len) >> 12;
    for (uint32_t page = p >> 12; page <= last; ++page) {
        if (on) bit_set(bm, page); else bit_clear(bm, page);
    }
}

int dirty_ram_is_dirty(uint32_t address) {
    uint32_t p = reduce(address);
    if (p >= g_psx_ram_size) return 0;
    const int force = env_switch(PSX_SW_FORCE_INTERP, &s_force_interp);
    const int shellwin = env_switch(PSX_SW_SHELLWIN_INTERP, &s_shellwin_interp);
    g_dirty_ram_forcing = force | shellwin;
    if (force && p > 0xFFFFu) return 1;
    if (shellwin && p >= 0x30000u && p <= 0x5AFFFu) return 1;
    if (p >= g_overlay_region_floor) return 1;
    if (p >= 0x10000u && p < g_text_image_lo) return 1;
    return bit_test(dirty_ram_bitmap, p >> 12);
}

static const uint8_t* ram_bytes(void) { return g_psx_ram; }

int dirty_ram_text_native_ok(uint32_t p) {
    if (env_switch(PSX_SW_FORCE_INTERP, &s_force_interp) && p > 0xFFFFu) return 0;
    if (!s_text_ref_image || p < g_psx_text_write_lo || p >= g_psx_text_write_hi) return !dirty_ram_is_dirty(p);
    uint32_t page = p >> 12;
    if ((g_text_foreign_pages && bit_test(text_foreign_bitmap, page)) || bit_test(text_diverged_bitmap, page)) {
        g_text_native_blocked++;
        return 0;
    }
    int dirty = dirty_ram_is_dirty(p);
    if (!bit_test(text_modified_bitmap, page) && !dirty) return 1;
    text_compare_calls++;
    uint32_t n = g_psx_text_write_hi - p;
    if (n > 256u) n = 256u;
    if (ram_bytes() && memcmp(ram_bytes() + p, s_text_ref_image + (p - g_psx_text_write_lo), n) == 0) return 1;
    bit_set(text_diverged_bitmap, page);
    g_text_diverged_pages++;
    g_text_native_blocked++;
    return 0;
}

static int range_exact_equal(uint32_t s, uint32_t len) {
    const uint8_t* live = ram_bytes();
    const uint8_t* ref = s_text_ref_image + (s - g_psx_text_write_lo);
    text_compare_calls++;
    if (live && memcmp(live + s, ref, len) == 0) return 1;
    uint32_t i = 0;
    if (live) {
        while (i < len && live[s + i] == ref[i]) ++i;
    }
    g_text_exact_last_range_lo = s;
    g_text_exact_last_range_len = len;
    g_text_exact_last_mismatch = s + i;
    g_text_exact_last_live = live ? live[s + i] : 0;
    g_text_exact_last_ref = ref[i];
    g_text_exact_mismatches++;
    return 0;
}

int dirty_ram_text_native_ok_ranges_from(const uint32_t* pairs, uint32_t count, uint32_t ignored) {
    (void)ignored;
    if (!s_text_ref_image || !pairs || count == 0) return 0;
    if (env_switch(PSX_SW_FORCE_INTERP, &s_force_interp)) return 0;
    const uint32_t lo = g_psx_text_write_lo, hi = g_psx_text_write_hi;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t s = pairs[2 * i] & 0x1FFFFFFFu, len = pairs[2 * i + 1];
        if (len == 0 || s < lo || s >= hi || len > hi - s) {
            g_text_native_blocked++;
            return 0;
        }
        uint32_t first = s >> 12, last = (s + len - 1u) >> 12;
        if (g_text_foreign_pages) {
            for (uint32_t pg = first; pg <= last; ++pg) {
                if (bit_test(text_foreign_bitmap, pg)) {
                    g_text_native_blocked++;
                    return 0;
                }
            }
        }
        for (uint32_t pg = first; pg <= last; ++pg) {
            if (bit_test(text_modified_bitmap, pg) || dirty_ram_is_dirty(pg << 12)) {
                if (!range_exact_equal(s, len)) {
                    g_text_native_blocked++;
                    return 0;
                }
                break;
            }
        }
    }
    return 1;
}

int dirty_ram_text_native_ok_ranges(const uint32_t* pairs, uint32_t count) {
    return dirty_ram_text_native_ok_ranges_from(pairs, count, 0);
}

/* Sets the pages below page_limit that hold an address of [x, x + len),
 * the window taken modulo 2^32 as the rules' unsigned differences take it. */
static void rule_window(uint32_t* out, uint32_t page_limit, uint32_t x, uint32_t len) {
    const uint64_t end = (uint64_t)x + len;
    const uint64_t seg[2][2] = {{x, end < 0x100000000ull ? end : 0x100000000ull},
                                {0, end > 0x100000000ull ? end - 0x100000000ull : 0}};
    for (int i = 0; i < 2; ++i) {
        if (seg[i][1] <= seg[i][0]) continue;
        const uint64_t last = (seg[i][1] - 1u) >> 12;
        for (uint64_t pg = seg[i][0] >> 12; pg <= last && pg < page_limit; ++pg) bit_set(out, (uint32_t)pg);
    }
}

/* The rule pages from what dirty_ram_store_needs_full reads besides the two
 * bitmaps it tests itself. */
static void store_rules_compute(uint32_t out[64]) {
    memset(out, 0, 64 * sizeof out[0]);
    /* A kernel page (p <= 0xFFFF) not marked yet, or one the kernel-body
     * window reaches while kernel bodies are checked. */
    for (uint32_t pg = 0; pg < 16u; ++pg) {
        if (!bit_test(dirty_ram_bitmap, pg)) bit_set(out, pg);
    }
    if (kbless_enabled > 0) rule_window(out, 16u, g_kbless_lo, g_kbless_span);
    /* A store of at least one byte inside the text image's range. */
    rule_window(out, 2048u, g_psx_text_write_lo, g_psx_text_write_hi - g_psx_text_write_lo);
}

void dirty_ram_store_rules_refresh(void) { store_rules_compute(g_dirty_ram_store_rule_pages); }

int dirty_ram_store_rules_agree(void) {
    uint32_t now[64];
    store_rules_compute(now);
    return memcmp(now, g_dirty_ram_store_rule_pages, sizeof now) == 0;
}

void dirty_ram_mark_executable_range(uint32_t p, uint32_t len) {
    if (len == 0 || p >= g_psx_ram_size) return;
    set_page_bits(dirty_ram_bitmap, p, len, 1);
    g_dirty_ram_code_gen++;
    dirty_ram_store_rules_refresh();
}

void dirty_ram_clear_image_baseline(void) {
    if (g_overlay_region_floor <= 0x10000u) return;
    uint32_t end = g_overlay_region_floor < g_psx_ram_size ? g_overlay_region_floor : g_psx_ram_size;
    uint32_t start = g_text_image_lo > 0x10000u ? g_text_image_lo : 0x10000u;
    if (start >= end) return;
    for (uint32_t pg = start >> 12; pg <= (end - 1u) >> 12; ++pg) bit_clear(dirty_ram_bitmap, pg);
    /* Every change of the bitmap is a new generation: answers kept under the
     * old one are asked again. */
    g_dirty_ram_code_gen++;
}

void dirty_ram_register_text_image(uint32_t p, const uint8_t* bytes, uint32_t len) {
    if (!bytes || len == 0 || p >= g_psx_ram_size) return;
    uint32_t n = g_psx_ram_size - p;
    if (len < n) n = len;
    uint8_t* copy = (uint8_t*)malloc(n);
    if (!copy) return;
    memcpy(copy, bytes, n);
    free(s_text_ref_image);
    s_text_ref_image = copy;
    s_text_ref_len = n;
    text_validation_revision++;
    g_psx_text_write_lo = p;
    g_psx_text_write_hi = p + n;
    memset(text_modified_bitmap, 0, sizeof text_modified_bitmap);
    memset(text_diverged_bitmap, 0, sizeof text_diverged_bitmap);
    memset(text_foreign_bitmap, 0, sizeof text_foreign_bitmap);
    g_text_foreign_pages = 0;
    g_text_native_blocked = 0;
    g_text_diverged_pages = 0;
    g_text_exact_mismatches = 0;
    g_text_exact_last_range_lo = g_text_exact_last_range_len = g_text_exact_last_mismatch = 0;
    g_text_exact_last_live = g_text_exact_last_ref = 0;
    dirty_ram_store_rules_refresh();
}

int dirty_ram_text_image_registered(void) { return s_text_ref_image != 0; }

int dirty_ram_text_image_range(uint32_t* lo, uint32_t* hi) {
    if (!s_text_ref_image) return 0;
    if (lo) *lo = g_psx_text_write_lo;
    if (hi) *hi = g_psx_text_write_hi;
    return 1;
}

uint32_t dirty_ram_text_note_source_image(const uint8_t* bytes, uint32_t p, uint32_t len, const uint32_t* crcs,
                                          uint32_t crc_count, uint32_t crc_base, uint32_t crc_span,
                                          uint32_t* first_out) {
    memset(text_foreign_bitmap, 0, sizeof text_foreign_bitmap);
    if (p >= g_psx_ram_size) {
        g_text_foreign_pages = 0;
        if (first_out) *first_out = 0;
        return 0;
    }
    if (len > g_psx_ram_size - p) len = g_psx_ram_size - p;
    g_text_foreign_pages = psx_text_source_mismatch(bytes, p, len, crcs, crc_count, crc_base, crc_span,
                                                    text_foreign_bitmap, 64, first_out);
    return g_text_foreign_pages;
}

void dirty_ram_text_bless(uint32_t p, const uint8_t* bytes, uint32_t len) {
    if (!s_text_ref_image || !bytes || len == 0) return;
    uint64_t end64 = (uint64_t)p + len;
    uint32_t lo = p > g_psx_text_write_lo ? p : g_psx_text_write_lo;
    uint64_t hi64 = end64 < g_psx_text_write_hi ? end64 : g_psx_text_write_hi;
    if ((uint64_t)lo >= hi64) return;
    uint32_t hi = (uint32_t)hi64;
    uint8_t* dst = s_text_ref_image + (lo - g_psx_text_write_lo);
    const uint8_t* src = bytes + (lo - p);
    if (memcmp(dst, src, hi - lo) == 0) return;
    memmove(dst, src, hi - lo);
    text_validation_revision++;
    for (uint32_t pg = lo >> 12; pg <= (hi - 1u) >> 12; ++pg) bit_clear(text_diverged_bitmap, pg);
}

uint64_t dirty_ram_text_validation_revision(void) { return text_validation_revision; }
uint64_t dirty_ram_text_compare_calls(void) { return text_compare_calls; }
uint64_t dirty_ram_text_native_blocked(void) { return g_text_native_blocked; }
uint32_t dirty_ram_text_diverged_pages(void) { return g_text_diverged_pages; }
uint32_t dirty_ram_text_foreign_pages(void) { return g_text_foreign_pages; }

void dirty_ram_text_exact_mismatch_stats(uint64_t* mismatches, uint32_t last[5]) {
    if (mismatches) *mismatches = g_text_exact_mismatches;
    if (last) {
        last[0] = g_text_exact_last_range_lo;
        last[1] = g_text_exact_last_range_len;
        last[2] = g_text_exact_last_mismatch;
        last[3] = g_text_exact_last_live;
        last[4] = g_text_exact_last_ref;
    }
}

uint32_t dirty_ram_text_modified_bitmap_word(uint32_t i) { return i < 64 ? text_modified_bitmap[i] : 0; }
uint32_t dirty_ram_text_diverged_bitmap_word(uint32_t i) { return i < 64 ? text_diverged_bitmap[i] : 0; }
uint32_t dirty_ram_get_bitmap_word(uint32_t i) { return i < 64 ? dirty_ram_bitmap[i] : 0; }
uint32_t dirty_ram_get_bitmap(void) { return dirty_ram_bitmap[0]; }
uint32_t dirty_ram_get_bitmap_word_count(void) { return ((g_psx_ram_size >> 12) + 31u) >> 5; }

void dirty_ram_set_bitmap_words(const uint32_t* words, uint32_t count) {
    text_validation_revision++;
    memset(dirty_ram_bitmap, 0, sizeof dirty_ram_bitmap);
    uint32_t n = dirty_ram_get_bitmap_word_count();
    if (count < n) n = count;
    if (words && n) memcpy(dirty_ram_bitmap, words, n * sizeof(uint32_t));
    g_dirty_ram_code_gen++;
    dirty_ram_store_rules_refresh();
}

void overlay_watch_set_range(uint32_t p, uint32_t len) {
    if (len == 0 || p >= g_psx_ram_size) return;
    set_page_bits(g_psx_overlay_watch_bitmap, p, len, 1);
}

void overlay_watch_clear_range(uint32_t p, uint32_t len) {
    if (len == 0 || p >= g_psx_ram_size) return;
    set_page_bits(g_psx_overlay_watch_bitmap, p, len, 0);
    text_validation_revision++;
}

uint64_t overlay_watch_pagegen_sum64(uint32_t p, uint32_t len) {
    if (len == 0 || p >= g_psx_ram_size) return 0;
    uint64_t sum = 0;
    uint32_t last = clipped_last(p, len) >> 12;
    for (uint32_t pg = p >> 12; pg <= last; ++pg) sum += overlay_page_gen[pg];
    return sum;
}

uint32_t overlay_watch_pagegen_sum(uint32_t p, uint32_t len) { return (uint32_t)overlay_watch_pagegen_sum64(p, len); }

void dirty_ram_text_guard_resync_after_restore(void) {
    text_validation_revision++;
    memset(text_modified_bitmap, 0, sizeof text_modified_bitmap);
    memset(text_diverged_bitmap, 0, sizeof text_diverged_bitmap);
    g_text_diverged_pages = 0;
    const uint8_t* live = ram_bytes();
    if (!s_text_ref_image || !live || g_psx_text_write_lo >= g_psx_text_write_hi) return;
    uint32_t hi = g_psx_text_write_hi < g_psx_ram_size ? g_psx_text_write_hi : g_psx_ram_size;
    for (uint32_t pg = g_psx_text_write_lo >> 12; pg <= (g_psx_text_write_hi - 1u) >> 12; ++pg) {
        uint32_t s = pg << 12, e = s + 4096u;
        if (s < g_psx_text_write_lo) s = g_psx_text_write_lo;
        if (e > hi) e = hi;
        if (s >= e) continue;
        if (memcmp(live + s, s_text_ref_image + (s - g_psx_text_write_lo), e - s) != 0) {
            bit_set(text_modified_bitmap, pg);
        }
    }
}

static void bump_page_gen(uint32_t page) {
    if (++overlay_page_gen[page] == 0) text_validation_revision++;
}

void overlay_watch_invalidate_after_ram_restore(void) {
    for (uint32_t pg = 0; pg < 2048; ++pg) bump_page_gen(pg);
    overlay_loader_note_code_write();
    dirty_ram_text_guard_resync_after_restore();
    psx_kernel_bless_resync_after_restore();
    overlay_loader_resync_validation_after_restore();
}

void dirty_ram_reset_for_boot(void) {
    text_validation_revision++;
    memset(dirty_ram_bitmap, 0, sizeof dirty_ram_bitmap);
    memset(text_modified_bitmap, 0, sizeof text_modified_bitmap);
    memset(text_diverged_bitmap, 0, sizeof text_diverged_bitmap);
    memset(g_psx_overlay_watch_bitmap, 0, sizeof g_psx_overlay_watch_bitmap);
    memset(overlay_page_gen, 0, sizeof overlay_page_gen);
    g_text_diverged_pages = 0;
    memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    psx_clear_pages(g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap);
    psx_clear_pages(g_dirty_ram_dispatch_pc_bitmap, sizeof g_dirty_ram_dispatch_pc_bitmap);
    psx_clear_pages(g_dirty_ram_dispatch_seg_bitmap, sizeof g_dirty_ram_dispatch_seg_bitmap);
    g_dirty_ram_code_gen++;
    dirty_ram_store_rules_refresh();
}

static uint32_t ref_bytes_at(uint32_t p, int w) {
    const uint8_t* r = s_text_ref_image + (p - g_psx_text_write_lo);
    uint32_t v = 0;
    for (int i = 0; i < w; ++i) v |= (uint32_t)r[i] << (8 * i);
    return v;
}

void dirty_ram_note_store_full(uint32_t p, uint32_t v, int w) {
    uint32_t page = p >> 12;
    if (p <= 0xFFFFu) {
        if (p < g_psx_ram_size && !bit_test(dirty_ram_bitmap, page)) {
            bit_set(dirty_ram_bitmap, page);
            g_dirty_ram_code_gen++;
            dirty_ram_store_rules_refresh();
        }
        psx_kernel_bless_note_store(p);
    }
    if (s_text_ref_image && p >= g_psx_text_write_lo && (uint64_t)p + (uint32_t)w <= g_psx_text_write_hi &&
        ref_bytes_at(p, w) != v) {
        bit_set(text_modified_bitmap, page);
    }
    if (page < (g_psx_ram_size >> 12)) {
        if (bit_test(g_dirty_ram_exec_page_bitmap, page)) {
            uint32_t off = page * 128u;
            memset(g_dirty_ram_exec_pc_bitmap + off, 0, 128);
            memset(g_dirty_ram_dispatch_pc_bitmap + off, 0, 128);
            for (int s = 0; s < 3; ++s) memset(g_dirty_ram_dispatch_seg_bitmap[s] + off, 0, 128);
            bit_clear(g_dirty_ram_exec_page_bitmap, page);
        }
        if (bit_test(g_psx_overlay_watch_bitmap, page)) {
            bump_page_gen(page);
            overlay_loader_note_code_write();
            overlay_loader_active_write_check(p, (uint32_t)w);
        }
    }
}

void dirty_ram_note_store(uint32_t p, uint32_t v, int w) { dirty_ram_note_store_inline(p, v, w); }

void dirty_ram_reset_for_test(void) {
    s_force_interp = -1;
    s_shellwin_interp = -1;
    g_dirty_ram_forcing = -1;
    free(s_text_ref_image);
    s_text_ref_image = 0;
    s_text_ref_len = 0;
    g_psx_text_write_lo = g_psx_text_write_hi = 0;
    g_text_image_lo = 0x10000;
    g_overlay_region_floor = 0x98000;
    memset(text_foreign_bitmap, 0, sizeof text_foreign_bitmap);
    g_text_foreign_pages = 0;
    dirty_ram_reset_for_boot();
}

void dirty_ram_reset(void) {
    psx_static_validity_reset();
    dirty_ram_reset_for_test();
    text_validation_revision = 1;
    g_dirty_ram_code_gen = 1;
}
