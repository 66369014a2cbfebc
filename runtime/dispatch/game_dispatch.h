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

#ifdef __cplusplus
}
#endif

#endif
