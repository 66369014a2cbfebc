/* Native-code validity over guest RAM: per 4 KiB page, whether the guest
 * bytes translated code came from are still intact. Three mechanisms: the
 * dirty-page bitmap with a fixed address policy, the text image guard (a
 * reference copy of the game executable), and the overlay watch (per-page
 * write generations). Emulation thread only. */
#ifndef TAMARIND_VALIDITY_DIRTY_RAM_H
#define TAMARIND_VALIDITY_DIRTY_RAM_H

#include <stdint.h>

#include "psx_memory.h" /* g_psx_ram_size */
#include "runtime/validity/kernel_bless.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One bit per 4 KiB page of the 8 MiB RAM window; page p is bit p & 31 of
 * word p >> 5. Operations clip to g_psx_ram_size. */
extern uint32_t dirty_ram_bitmap[64];
extern uint32_t text_modified_bitmap[64];
extern uint32_t text_diverged_bitmap[64];
extern uint32_t text_foreign_bitmap[64];
extern uint32_t g_psx_overlay_watch_bitmap[64];
/* Pages the dynamic layer ran code from (the interpreter sets the bits). */
extern uint32_t g_dirty_ram_exec_page_bitmap[64];
extern uint32_t overlay_page_gen[2048];
extern uint32_t g_psx_text_write_lo, g_psx_text_write_hi;
extern uint64_t text_validation_revision;
extern uint32_t g_dirty_ram_code_gen;
extern uint32_t g_text_image_lo;        /* default 0x10000 */
extern uint32_t g_overlay_region_floor; /* default 0x98000 */

extern uint64_t g_text_native_blocked;
extern uint32_t g_text_diverged_pages;
extern uint32_t g_text_foreign_pages;
extern uint64_t text_compare_calls;
extern uint64_t g_text_exact_mismatches;
extern uint32_t g_text_exact_last_range_lo, g_text_exact_last_range_len, g_text_exact_last_mismatch,
    g_text_exact_last_live, g_text_exact_last_ref;

int dirty_ram_is_dirty(uint32_t address);

/* 0 once both forcing switches (PSX_FORCE_INTERP, PSX_SHELLWIN_INTERP) are
 * read and neither is on; dirty_ram_is_dirty reads them on its first call. */
extern int32_t g_dirty_ram_forcing;

/* dirty_ram_is_dirty inline for the dispatch and interpreter roads, which
 * ask it at every dispatch and transfer. */
static inline int dirty_ram_is_dirty_inline(uint32_t address) {
    if (__builtin_expect(g_dirty_ram_forcing != 0, 0)) return dirty_ram_is_dirty(address);
    uint32_t p = address & 0x1FFFFFFFu;
    if ((address & 0x1F800000u) == 0) p &= g_psx_ram_mask;
    if (p >= g_psx_ram_size) return 0;
    if (p >= g_overlay_region_floor || (p >= 0x10000u && p < g_text_image_lo)) return 1;
    return (int)((dirty_ram_bitmap[p >> 17] >> ((p >> 12) & 31u)) & 1u);
}
int dirty_ram_text_native_ok(uint32_t physical);
/* pairs: {start, length} u32 pairs. */
int dirty_ram_text_native_ok_ranges_from(const uint32_t* pairs, uint32_t count, uint32_t ignored);
int dirty_ram_text_native_ok_ranges(const uint32_t* pairs, uint32_t count);
void dirty_ram_mark_executable_range(uint32_t physical, uint32_t length);
void dirty_ram_clear_image_baseline(void);
/* Registers the reference image; the tracker keeps its own copy. */
void dirty_ram_register_text_image(uint32_t physical, const uint8_t* bytes, uint32_t length);
int dirty_ram_text_image_registered(void);
int dirty_ram_text_image_range(uint32_t* lo, uint32_t* hi);
uint32_t dirty_ram_text_note_source_image(const uint8_t* bytes, uint32_t physical, uint32_t length,
                                          const uint32_t* crcs, uint32_t crc_count, uint32_t crc_base,
                                          uint32_t crc_span, uint32_t* first_out);
void dirty_ram_text_bless(uint32_t physical, const uint8_t* bytes, uint32_t length);
uint64_t dirty_ram_text_validation_revision(void);
uint64_t dirty_ram_text_compare_calls(void);
uint64_t dirty_ram_text_native_blocked(void);
uint32_t dirty_ram_text_diverged_pages(void);
uint32_t dirty_ram_text_foreign_pages(void);
/* last: {range start, length, first differing address, live byte, reference byte}. */
void dirty_ram_text_exact_mismatch_stats(uint64_t* mismatches, uint32_t last[5]);
uint32_t dirty_ram_text_modified_bitmap_word(uint32_t index);
uint32_t dirty_ram_text_diverged_bitmap_word(uint32_t index);
uint32_t dirty_ram_get_bitmap_word(uint32_t index);
uint32_t dirty_ram_get_bitmap(void);
uint32_t dirty_ram_get_bitmap_word_count(void);
void dirty_ram_set_bitmap_words(const uint32_t* words, uint32_t count);
void overlay_watch_set_range(uint32_t physical, uint32_t length);
void overlay_watch_clear_range(uint32_t physical, uint32_t length);
uint32_t overlay_watch_pagegen_sum(uint32_t physical, uint32_t length);
uint64_t overlay_watch_pagegen_sum64(uint32_t physical, uint32_t length);
void dirty_ram_text_guard_resync_after_restore(void);
void overlay_watch_invalidate_after_ram_restore(void);
void dirty_ram_reset_for_boot(void);

/* The store-side maintenance, called by the store bookkeeping before a main
 * RAM store of w bytes at reduced address p with value v writes its bytes. */
void dirty_ram_note_store(uint32_t p, uint32_t v, int w);
/* Its work for a store into the kernel's pages, the registered text image,
 * or a page holding executed code or a watched overlay. */
void dirty_ram_note_store_full(uint32_t p, uint32_t v, int w);
/* dirty_ram_note_store inline: most stores land on none of those pages and
 * are settled here. (The text range is empty while no image is registered.) */
static inline int dirty_ram_store_needs_full(uint32_t p, int w) {
    const uint32_t page = p >> 12;
    /* A kernel page: unless the page is marked already and no kernel body
     * verdict can change, its mark and verdicts need the full work. */
    return (p <= 0xFFFFu &&
            (!((dirty_ram_bitmap[0] >> page) & 1u) || (kbless_enabled > 0 && p - g_kbless_lo < g_kbless_span))) ||
           (uint64_t)(uint32_t)(p - g_psx_text_write_lo) + (uint32_t)w <= (uint64_t)(g_psx_text_write_hi - g_psx_text_write_lo) ||
           (page < (g_psx_ram_size >> 12) &&
            (((g_dirty_ram_exec_page_bitmap[page >> 5] | g_psx_overlay_watch_bitmap[page >> 5]) >> (page & 31)) & 1u));
}
/* The pages where dirty_ram_store_needs_full can hold for some store inside
 * the page, by the rules that are not bitmaps of their own: the kernel's
 * pages not yet marked or overlapping the kernel-body window, and the pages
 * of the registered text image. Kept by the writers of what the rules read
 * (dirty_ram_store_rules_refresh); a page may be set where no store needs
 * the work, never the other way round. */
extern uint32_t g_dirty_ram_store_rule_pages[64];
void dirty_ram_store_rules_refresh(void);
/* Tests: the rule pages as dirty_ram_store_rules_refresh would make them now
 * (1 when they agree). */
int dirty_ram_store_rules_agree(void);
/* An aligned store of up to four bytes at reduced address p needs none of
 * the work dirty_ram_store_needs_full tests for: one bitmap test over the
 * rule pages, the executed pages and the watched overlays. When it says no,
 * dirty_ram_store_needs_full decides. */
static inline __attribute__((always_inline)) int dirty_ram_store_page_quiet(uint32_t p) {
    const uint32_t word = p >> 17;
    return word < 64u &&
           !(((g_dirty_ram_store_rule_pages[word] | g_dirty_ram_exec_page_bitmap[word] |
               g_psx_overlay_watch_bitmap[word]) >>
              ((p >> 12) & 31u)) &
             1u);
}
static inline void dirty_ram_note_store_inline(uint32_t p, uint32_t v, int w) {
    if (dirty_ram_store_needs_full(p, w)) dirty_ram_note_store_full(p, v, w);
}

/* Tests: forget the cached environment switches and the registered image. */
void dirty_ram_reset_for_test(void);

/* Everything here back to program start, the generation counters too. */
void dirty_ram_reset(void);

#ifdef __cplusplus
}
#endif

#endif
