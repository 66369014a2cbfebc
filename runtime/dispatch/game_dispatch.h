/* The translated game's dispatch tables and the tests that keep translated
 * code off guest RAM that no longer holds the bytes it was translated from. */
#ifndef TAMARIND_DISPATCH_GAME_DISPATCH_H
#define TAMARIND_DISPATCH_GAME_DISPATCH_H

#include <stdint.h>

#include "runtime/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The game's generated tables, and the set in use (the game's by default). */
extern const PsxGameTables k_psx_game_tables;
extern const PsxGameTables* psx_game_tables;
/* Installs another generated set (null puts the game's back). */
void psx_game_tables_install(const PsxGameTables* tables);

/* 1 when translated code returns the next guest PC to the dispatcher loop
 * (set by the generated objects' static constructors). */
extern uint32_t g_psx_cps_mode;

/* a lies in the game executable's text image (data included). */
int psx_game_address_in_text(uint32_t a);
static inline int psx_game_text_holds(uint32_t a) {
    const uint32_t p = a & 0x1FFFFFFFu;
    return p >= psx_game_tables->text_lo && p < psx_game_tables->text_hi;
}
int psx_game_is_function_entry(uint32_t a);
int psx_game_text_native_ok(uint32_t a);
int psx_game_text_native_ok_full(uint32_t a);
/* Runs the function entered at a when its code is intact (1), else 0. */
int psx_dispatch_game_compiled(CPUState* ctx, uint32_t a);
const uint32_t* psx_game_source_page_crc32(uint32_t* count, uint32_t* base, uint32_t* size);

/* The row that starts exactly at a, or null. */
const PsxGameDispatchEntry* psx_game_row_lookup(uint32_t a);
/* The row the index gives a's word (in whichever segment), or null. */
static inline const PsxGameDispatchEntry* psx_game_row_indexed(uint32_t a) {
    const PsxGameTables* t = psx_game_tables;
    if (a & 3u) return 0;
    const uint32_t d = (a & 0x1FFFFFFFu) - t->span_lo;
    if (d / 4u >= t->index_count) return 0; /* unsigned: below the span fails too */
    const uint32_t i = t->index[d / 4u];
    return i ? &t->rows[i - 1u] : 0;
}
static inline const PsxGameDispatchEntry* psx_game_row_at(uint32_t a) {
    const PsxGameDispatchEntry* row = psx_game_row_indexed(a);
    /* Aliases through KUSEG or KSEG1 reach the index but not the row. */
    return row && row->guest_address == a ? row : 0;
}

/* psx_game_text_native_ok for the dispatch and interpreter roads: a word
 * that starts no row is answered here; a row's code ranges are compared
 * out of line (psx_game_row_native_ok: 1 when the row's code is intact). */
int psx_game_row_native_ok(const PsxGameDispatchEntry* row);
/* The same for the row the index gives a (psx_game_row_indexed), for a
 * caller that asks the index once for several answers. */
static inline int psx_game_indexed_native_ok(const PsxGameDispatchEntry* row, uint32_t a) {
    return row && row->guest_address == a && row->range_count != 0 && psx_game_row_native_ok(row);
}
static inline int psx_game_text_native_ok_inline(uint32_t a) {
    return psx_game_indexed_native_ok(psx_game_row_indexed(a), a);
}

/* The function entry a reaches through another address segment (KUSEG,
 * KSEG0, KSEG1) than its own, or 0: what psx_segment_miss_home answers with
 * psx_game_is_function_entry as its predicate, from one index read (a word
 * has one row, so at most one of its segment forms is an entry). The second
 * form takes the row the index gave a. */
static inline uint32_t psx_game_indexed_segment_home(const PsxGameDispatchEntry* row, uint32_t a) {
    if (!row || row->guest_address == a) return 0;
    const uint32_t home = row->guest_address, p = a & 0x1FFFFFFFu;
    return home == p || home == (p | 0x80000000u) || home == (p | 0xA0000000u) ? home : 0;
}
static inline uint32_t psx_game_entry_segment_home(uint32_t a) {
    return psx_game_indexed_segment_home(psx_game_row_indexed(a), a);
}

#ifdef __cplusplus
}
#endif

#endif
