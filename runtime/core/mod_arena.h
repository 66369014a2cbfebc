/* The two mod memory arenas the bus maps into the guest address space: 1 MiB
 * at physical 0x1F000000 and 8 MiB (GPU-DMA, for extra GPU packets the
 * linked-list DMA can walk) at 0x00800000. Mods bump-allocate from them;
 * only the used part of each is visible to the guest. They are emptied only
 * by a session reset, saved and restored with the machine state when the
 * layout matches, and journaled page by page during a render pass so the
 * pass can be rolled back. Emulation thread only; every failure is a 0 or
 * null result that leaves the arenas untouched. */
#ifndef TAMARIND_CORE_MOD_ARENA_H
#define TAMARIND_CORE_MOD_ARENA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_MOD_MEMORY_SIZE 0x100000u
#define PSX_MOD_GPU_DMA_MEMORY_SIZE 0x800000u
#define PSX_MOD_MEMORY_WINDOW 0x1F000000u     /* physical */
#define PSX_MOD_GPU_DMA_WINDOW 0x00800000u    /* physical */
#define PSX_MOD_MEMORY_BASE 0x9F000000u       /* what allocation returns (KSEG0) */
#define PSX_MOD_GPU_DMA_BASE 0x80800000u
/* Journal page indices: the mod memory arena's 256 pages, then the GPU-DMA
 * arena's 2,048. */
#define PSX_MOD_JOURNAL_MEMORY_INDEX 0u
#define PSX_MOD_JOURNAL_GPU_DMA_INDEX 256u
#define PSX_MOD_JOURNAL_PAGES 2304u
/* Start value of the render pass's state hash and of the arenas hash (the
 * render pass's fold start, RENDER_PASS_FOLD_START, is the same value). */
#define PSX_RENDER_PASS_HASH_START 0x14650FB0739D0383ull

extern uint8_t mod_memory[PSX_MOD_MEMORY_SIZE];
extern uint32_t mod_memory_used;
extern uint8_t mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE];
extern uint32_t mod_gpu_dma_memory_used;
extern uint64_t g_render_pass_mod_pages; /* pages journaled, ever */

/* Size bytes, zeroed, at an alignment (0 means 1; a power of two up to
 * 4096): the guest address, or 0 when the size is 0, the alignment is bad or
 * the arena is too full. */
uint32_t psx_mod_memory_alloc(uint32_t size, uint32_t alignment);
uint32_t psx_mod_gpu_dma_memory_alloc(uint32_t size, uint32_t alignment);

/* The mod runtime's host-output scope: while a mod's host-output callback
 * runs, the mod services that would change guest-visible machine state
 * refuse. The mod runtime installs its query when it starts
 * (mod_runtime_initialize); with none (or null) no scope is ever open. */
void psx_set_host_output_scope_query(int (*query)(void));
/* Nonzero (the scope's refusal code) while a host-output scope is open. */
int psx_host_output_scope(void);

/* A GPU-DMA address (24 bits, word-aligned) as the DMA controller follows
 * it: unchanged inside the allocated GPU-DMA arena, otherwise the RAM word
 * the console would read. */
uint32_t psx_mod_gpu_dma_resolve_address(uint32_t address);
/* The key of a GPU packet's storage: as above over 29 address bits, so an
 * address with any of bits 24..28 set never names the arena. */
uint32_t psx_gpu_packet_key(uint32_t address);
/* 1 when [address, address + length) lies inside the allocated GPU-DMA
 * arena (length 0: 0). */
int psx_mod_gpu_dma_memory_contains(uint32_t address, uint32_t length);
/* Host pointer to those bytes, or null when the arena does not hold them. */
const uint8_t* psx_mod_gpu_dma_read_view(uint32_t address, uint32_t length);
/* The built-in mod's draw packets: length bytes into the allocated GPU-DMA
 * arena, bypassing the store bookkeeping. 0 inside a mod host-output scope,
 * above KSEG1, for no bytes or outside the arena, or when the render-pass
 * journal cannot grow. */
int psx_mod_write_gpu_draw_memory(uint32_t address, const void* bytes, uint32_t length);

/* The snapshot block of the machine-state image: version 1, 0x00800000, both
 * used sizes, then the used bytes of both arenas; none (size 0) while both
 * are empty. A snapshot fits only a session with exactly its used sizes. */
uint32_t psx_mod_memory_snapshot_bytes(void);
void psx_mod_memory_snapshot_write(void* buffer);
int psx_mod_memory_snapshot_validate(const void* buffer, uint32_t size);
int psx_mod_memory_snapshot_read(const void* buffer, uint32_t size);
/* 0 while both arenas are empty; the image header keeps it. */
uint32_t psx_mod_memory_layout_cookie(void);

/* Journals the arena pages a store of length bytes at offset will touch
 * (page index base: PSX_MOD_JOURNAL_*); 1 when the store may go on, 0 when
 * the journal could not grow. */
int rp_mod_journal(uint8_t* arena, uint32_t index_base, uint32_t offset, uint32_t length);
/* Puts back every journaled page, newest first, and empties the journal. */
void render_pass_mod_arenas_rollback(void);
/* 64-bit FNV-1a over the used bytes of both arenas. */
uint64_t render_pass_mod_arenas_hash(void);

/* flag 0: nothing. Otherwise, unless a render pass runs (0), both arenas
 * are emptied and zeroed and the journal is rolled back and cleared (1). */
int psx_mod_memory_begin_session(int flag);
int psx_mod_memory_reset_session(void);

/* Tests: the journal may hold at most this many records (0: no limit), so
 * that a failing growth can be shown. */
void psx_mod_journal_limit_for_test(uint32_t records);

#ifdef __cplusplus
}
#endif

#endif
