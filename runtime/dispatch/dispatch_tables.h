/* Shapes of the generated dispatch tables, and the declarations translated
 * sources use to tell the table generator (generated/gen_dispatch_tables.py)
 * where their functions enter and resume. The declarations compile to
 * nothing; the generator reads them from the source text. */
#ifndef TAMARIND_DISPATCH_TABLES_H
#define TAMARIND_DISPATCH_TABLES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every translated function and continuation piece has this shape. */
typedef void (*PsxNativeFn)(CPUState* ctx);

/* One row per function entry or resume point of the translated game. */
typedef struct PsxGameDispatchEntry {
    uint32_t guest_address; /* KSEG0 */
    uint32_t resume_pc;     /* 0 for an entry, the address itself for a resume point */
    uint32_t first_range;   /* into the code ranges */
    uint32_t range_count;
    PsxNativeFn fn;
} PsxGameDispatchEntry;

/* Guest bytes a native function was translated from. */
typedef struct PsxCodeRange {
    uint32_t start; /* KSEG0 */
    uint32_t length;
} PsxCodeRange;

/* One generated set of game tables. The game's own set is k_psx_game_tables;
 * tests install sets of their own. */
typedef struct PsxGameTables {
    const PsxGameDispatchEntry* rows;
    uint32_t row_count;
    const uint16_t* index;    /* 1 + row number per guest word of the span, 0 = no row */
    uint32_t span_lo;         /* physical address of index entry 0 */
    uint32_t index_count;
    const PsxCodeRange* ranges;
    uint32_t range_count;
    const uint32_t* page_crc32; /* CRC-32 of each 4 KiB page of the source text */
    uint32_t crc_count;
    uint32_t crc_base;          /* physical */
    uint32_t crc_span;          /* bytes */
    uint32_t text_lo, text_hi;  /* physical text image [lo, hi), data included */
} PsxGameTables;

/* BIOS dispatch table row: physical key of an entry or resume point. */
typedef struct PsxBiosDispatchEntry {
    uint32_t key;
    uint32_t reserved; /* always 0 */
    PsxNativeFn fn;
} PsxBiosDispatchEntry;

/* A translated kernel entry or resume key and the RAM body [start, end) of
 * the whole function that contains it. */
typedef struct PsxKernelBody {
    uint32_t key, start, end;
} PsxKernelBody;

/* Kernel RAM bytes guest software may rewrite without disabling the
 * translation of the function that contains them; end exclusive. */
typedef struct PsxKernelPatchRange {
    uint32_t start, end;
} PsxKernelPatchRange;

/* One generated set of BIOS tables. */
typedef struct PsxBiosTables {
    const PsxBiosDispatchEntry* dispatch; /* sorted by key */
    uint32_t dispatch_count;
    const PsxKernelBody* kernel_bodies; /* sorted by key */
    uint32_t kernel_body_count;
    const PsxKernelPatchRange* patch_ranges; /* sorted, disjoint */
    uint32_t patch_range_count;
} PsxBiosTables;

/* Declarations for the table generator. */
#define PSX_GAME_FUNCTION(func, entry, code_start, code_len)
#define PSX_GAME_RESUME(func, resume_address)
#define PSX_GAME_ALIAS(thunk_func, entry, owner_func)
#define PSX_BIOS_FUNCTION(func, key, body_start, body_end)
#define PSX_BIOS_RESUME(cont_func, key, owner_func)
#define PSX_BIOS_PATCH_RANGE(start, end)

#ifdef __cplusplus
}
#endif

#endif
