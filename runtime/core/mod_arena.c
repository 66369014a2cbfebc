/* The mod memory arenas, their snapshot block and the render pass's journal
 * of arena pages. */
#include "runtime/core/mod_arena.h"

#include <stdlib.h>
#include <string.h>

#include "psx_memory.h"
#include "runtime/core/byte_order.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/ring_clear.h"

uint8_t mod_memory[PSX_MOD_MEMORY_SIZE];
uint32_t mod_memory_used;
uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE];
uint32_t mod_gpu_dma_memory_used;
uint64_t g_render_pass_mod_pages;

enum { PAGE = 4096u, SNAPSHOT_VERSION = 1u, SNAPSHOT_MARK = 0x00800000u, MAX_ALIGNMENT = 4096u };

/* ---- Allocation ------------------------------------------------------------ */

static uint32_t arena_alloc(uint8_t* arena, uint32_t* used, uint32_t capacity, uint32_t base, uint32_t size,
                            uint32_t alignment) {
    if (size == 0) return 0;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1u)) || alignment > MAX_ALIGNMENT) return 0;
    uint64_t offset = ((uint64_t)*used + alignment - 1u) & ~(uint64_t)(alignment - 1u);
    if (offset > capacity || capacity - offset < size) return 0;
    memset(arena + offset, 0, size);
    *used = (uint32_t)offset + size;
    return base + (uint32_t)offset;
}

uint32_t psx_mod_memory_alloc(uint32_t size, uint32_t alignment) {
    return arena_alloc(mod_memory, &mod_memory_used, PSX_MOD_MEMORY_SIZE, PSX_MOD_MEMORY_BASE, size, alignment);
}

uint32_t psx_mod_gpu_dma_memory_alloc(uint32_t size, uint32_t alignment) {
    return arena_alloc(mod_gpu_dma_memory, &mod_gpu_dma_memory_used, PSX_MOD_GPU_DMA_MEMORY_SIZE,
                       PSX_MOD_GPU_DMA_BASE, size, alignment);
}

/* ---- GPU-DMA views (asked for every list word: a few compares) --------------- */

/* The arena word at b, or the RAM word the console would read. */
static inline uint32_t resolve_word(uint32_t b) {
    uint32_t off = b - PSX_MOD_GPU_DMA_WINDOW;
    if (off <= 0x7FFFFFu && mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_SIZE &&
        off + 4u <= mod_gpu_dma_memory_used) {
        return b;
    }
    return b & g_psx_ram_mask & 0x7FFFFFu;
}

uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address) { return resolve_word(address & 0x00FFFFFCu); }
uint32_t psx_gpu_packet_key(uint32_t address) { return resolve_word(address & 0x1FFFFFFCu); }

/* Offset into the allocated GPU-DMA arena of [address, address + length),
 * or -1. */
static inline int64_t gpu_dma_offset(uint32_t address, uint32_t length) {
    if (length == 0) return -1;
    uint32_t off = (address & 0x1FFFFFFFu) - PSX_MOD_GPU_DMA_WINDOW;
    uint32_t used = mod_gpu_dma_memory_used;
    if (off > 0x7FFFFFu || used > PSX_MOD_GPU_DMA_MEMORY_SIZE || off > used || used - off < length) return -1;
    return off;
}

static int (*s_host_output_scope)(void);

void psx_set_host_output_scope_query(int (*query)(void)) { s_host_output_scope = query; }

int psx_host_output_scope(void) { return s_host_output_scope ? s_host_output_scope() : 0; }

int psx_mod_gpu_dma_memory_contains(uint32_t address, uint32_t length) { return gpu_dma_offset(address, length) >= 0; }

const uint8_t* psx_mod_gpu_dma_read_view(uint32_t address, uint32_t length) {
    int64_t off = gpu_dma_offset(address, length);
    return off < 0 ? NULL : mod_gpu_dma_memory + off;
}

int psx_mod_write_gpu_draw_memory(uint32_t address, const void* bytes, uint32_t length) {
    if (psx_host_output_scope() || address > 0xBFFFFFFFu || !bytes || length == 0) return 0;
    int64_t off = gpu_dma_offset(address, length);
    if (off < 0) return 0;
    if (g_psx_render_pass_active &&
        !rp_mod_journal(mod_gpu_dma_memory, PSX_MOD_JOURNAL_GPU_DMA_INDEX, (uint32_t)off, length)) {
        return 0;
    }
    memmove(mod_gpu_dma_memory + off, bytes, length);
    return 1;
}

/* ---- Render-pass journal ----------------------------------------------------- */

typedef struct ModPageRecord {
    uint8_t* page; /* the journaled page in its arena */
    uint32_t index;
    uint8_t before[PAGE];
} ModPageRecord;

static ModPageRecord* s_rp_mod_log;
static uint32_t s_rp_mod_n, s_rp_mod_cap;
static uint8_t s_rp_mod_bits[PSX_MOD_JOURNAL_PAGES / 8u];
static uint32_t s_rp_mod_limit; /* tests: records the journal may hold, 0 = no limit */

void psx_mod_journal_limit_for_test(uint32_t records) { s_rp_mod_limit = records; }

static int journal_grow(void) {
    uint32_t cap = s_rp_mod_cap ? s_rp_mod_cap * 2u : 64u;
    if (s_rp_mod_limit && cap > s_rp_mod_limit) cap = s_rp_mod_limit;
    if (cap <= s_rp_mod_cap) return 0;
    ModPageRecord* grown = realloc(s_rp_mod_log, (size_t)cap * sizeof *grown);
    if (!grown) return 0;
    s_rp_mod_log = grown;
    s_rp_mod_cap = cap;
    return 1;
}

int rp_mod_journal(uint8_t* arena, uint32_t index_base, uint32_t offset, uint32_t length) {
    if (length == 0) return 1;
    uint32_t first = offset >> 12, last = (uint32_t)(((uint64_t)offset + length - 1u) >> 12);
    for (uint32_t page = first; page <= last; ++page) {
        uint32_t index = index_base + page;
        if (index >= PSX_MOD_JOURNAL_PAGES) return 0;
        if (s_rp_mod_bits[index >> 3] & (1u << (index & 7u))) continue;
        if (s_rp_mod_n == s_rp_mod_cap && !journal_grow()) return 0;
        s_rp_mod_bits[index >> 3] |= (uint8_t)(1u << (index & 7u));
        ModPageRecord* r = &s_rp_mod_log[s_rp_mod_n++];
        r->page = arena + (size_t)page * PAGE;
        r->index = index;
        memcpy(r->before, r->page, PAGE);
        g_render_pass_mod_pages++;
    }
    return 1;
}

void render_pass_mod_arenas_rollback(void) {
    while (s_rp_mod_n) {
        ModPageRecord* r = &s_rp_mod_log[--s_rp_mod_n];
        memcpy(r->page, r->before, PAGE);
        s_rp_mod_bits[r->index >> 3] &= (uint8_t)~(1u << (r->index & 7u));
    }
}

uint64_t render_pass_mod_arenas_hash(void) {
    uint64_t h = PSX_RENDER_PASS_HASH_START;
    for (uint32_t i = 0; i < mod_memory_used && i < PSX_MOD_MEMORY_SIZE; ++i) h = (h ^ mod_memory[i]) * 0x100000001B3ull;
    for (uint32_t i = 0; i < mod_gpu_dma_memory_used && i < PSX_MOD_GPU_DMA_MEMORY_SIZE; ++i) {
        h = (h ^ mod_gpu_dma_memory[i]) * 0x100000001B3ull;
    }
    return h;
}

/* ---- Snapshot ------------------------------------------------------------------ */

uint32_t psx_mod_memory_snapshot_bytes(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return 16u + mod_memory_used + mod_gpu_dma_memory_used;
}

void psx_mod_memory_snapshot_write(void* buffer) {
    if (!buffer || psx_mod_memory_snapshot_bytes() == 0) return;
    uint8_t* p = buffer;
    psx_put_le32(p, SNAPSHOT_VERSION);
    psx_put_le32(p + 4, SNAPSHOT_MARK);
    psx_put_le32(p + 8, mod_memory_used);
    psx_put_le32(p + 12, mod_gpu_dma_memory_used);
    memcpy(p + 16, mod_memory, mod_memory_used);
    memcpy(p + 16 + mod_memory_used, mod_gpu_dma_memory, mod_gpu_dma_memory_used);
}

int psx_mod_memory_snapshot_validate(const void* buffer, uint32_t size) {
    const uint8_t* p = buffer;
    uint32_t expected = psx_mod_memory_snapshot_bytes();
    return p && size >= 16u && expected != 0 && size == expected && psx_get_le32(p) == SNAPSHOT_VERSION &&
           psx_get_le32(p + 4) == SNAPSHOT_MARK && psx_get_le32(p + 8) == mod_memory_used &&
           psx_get_le32(p + 12) == mod_gpu_dma_memory_used;
}

int psx_mod_memory_snapshot_read(const void* buffer, uint32_t size) {
    if (!psx_mod_memory_snapshot_validate(buffer, size)) return 0;
    if (g_psx_render_pass_active &&
        (!rp_mod_journal(mod_memory, PSX_MOD_JOURNAL_MEMORY_INDEX, 0, mod_memory_used) ||
         !rp_mod_journal(mod_gpu_dma_memory, PSX_MOD_JOURNAL_GPU_DMA_INDEX, 0, mod_gpu_dma_memory_used))) {
        return 0;
    }
    const uint8_t* p = buffer;
    memcpy(mod_memory, p + 16, mod_memory_used);
    memcpy(mod_gpu_dma_memory, p + 16 + mod_memory_used, mod_gpu_dma_memory_used);
    return 1;
}

uint32_t psx_mod_memory_layout_cookie(void) {
    if (mod_memory_used == 0 && mod_gpu_dma_memory_used == 0) return 0;
    return (mod_memory_used * 0x01000193u) ^ mod_gpu_dma_memory_used ^ 0x4D4F4402u;
}

/* ---- Session ------------------------------------------------------------------- */

/* Both arenas empty and zeroed, the journal rolled back and cleared. */
static void empty_session(void) {
    render_pass_mod_arenas_rollback();
    memset(s_rp_mod_bits, 0, sizeof s_rp_mod_bits);
    /* Every store is held below the fill mark, so nothing above it needs clearing. */
    PSX_RING_CLEAR_WRITTEN(mod_memory, mod_memory_used);
    PSX_RING_CLEAR_WRITTEN(mod_gpu_dma_memory, mod_gpu_dma_memory_used);
    mod_memory_used = 0;
    mod_gpu_dma_memory_used = 0;
    g_render_pass_mod_pages = 0;
}

int psx_mod_memory_begin_session(int flag) {
    if (!flag) return 1;
    if (g_psx_render_pass_active) return 0;
    empty_session();
    return 1;
}

int psx_mod_memory_reset_session(void) { return psx_mod_memory_begin_session(1); }

void psx_mod_arena_reset(void) {
    empty_session();
    free(s_rp_mod_log);
    s_rp_mod_log = NULL;
    s_rp_mod_cap = 0;
    s_rp_mod_limit = 0;
}
