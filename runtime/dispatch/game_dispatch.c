#include "runtime/dispatch/game_dispatch.h"

#include "runtime/core/psx_timing.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/validity/dirty_ram.h"

const PsxGameTables* psx_game_tables = &k_psx_game_tables;
uint32_t g_psx_cps_mode;

void psx_game_tables_install(const PsxGameTables* tables) {
    psx_game_tables = tables ? tables : &k_psx_game_tables;
}

/* Runs before main: translated code hands the next PC back to the loop. */
__attribute__((constructor)) static void psx_cps_mark_game_ctor(void) { g_psx_cps_mode = 1; }


const PsxGameDispatchEntry* psx_game_row_lookup(uint32_t a) { return psx_game_row_at(a); }

int psx_game_address_in_text(uint32_t a) { return psx_game_text_holds(a); }

int psx_game_is_function_entry(uint32_t a) { return psx_game_row_lookup(a) != 0; }

int psx_game_row_native_ok(const PsxGameDispatchEntry* row) {
    if (!row || row->range_count == 0) return 0;
    const PsxCodeRange* r = &psx_game_tables->ranges[row->first_range];
    return dirty_ram_text_native_ok_ranges((const uint32_t*)r, row->range_count);
}

int psx_game_text_native_ok(uint32_t a) { return psx_game_text_native_ok_inline(a); }
int psx_game_text_native_ok_full(uint32_t a) { return psx_game_text_native_ok(a); }

int psx_dispatch_game_compiled(CPUState* ctx, uint32_t a) {
    const PsxGameDispatchEntry* row = psx_game_row_lookup(a);
    if (!psx_game_row_native_ok(row)) return 0;
    psx_check_interrupts_dispatch_entry(ctx, a);
    ctx->pc = row->resume_pc;
    if (!psx_vsync_query_hle_try(ctx, a)) row->fn(ctx);
    return 1;
}

const uint32_t* psx_game_source_page_crc32(uint32_t* count, uint32_t* base, uint32_t* size) {
    const PsxGameTables* t = psx_game_tables;
    if (count) *count = t->crc_count;
    if (base) *base = t->crc_base;
    if (size) *size = t->crc_span;
    return t->page_crc32;
}
