/* Guest memory and the bus: main RAM window, scratchpad, BIOS ROM, the
 * memory-control and cache-control registers, the six bus entry
 * points with their host-store twins and raw decoders, memory start-up, the
 * side-effect-free accessors and the bus statistics.
 *
 * Addresses are 32-bit guest addresses. Reads return the datum in the low 8,
 * 16 or 32 bits (callers extend it); writes take it in the low bits. Values
 * are little-endian. Everything here runs on the emulation thread only. */
#ifndef TAMARIND_PSX_MEMORY_H
#define TAMARIND_PSX_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_RAM_WINDOW_SIZE 0x800000u /* host storage; the guest sees 2 or 8 MiB of it */
#define PSX_SCRATCHPAD_SIZE 0x400u
#define PSX_BIOS_ROM_SIZE 0x80000u
#define PSX_CACHE_CTRL_ADDR 0xFFFE0130u

/* ---- Memories and registers ------------------------------------------ */

extern uint8_t ram[PSX_RAM_WINDOW_SIZE];
extern uint8_t* g_psx_ram;             /* points at ram */
extern uint32_t g_psx_ram_mask;        /* 0x1FFFFF (2 MiB) or 0x7FFFFF (8 MiB) */
extern uint32_t g_psx_ram_size;        /* 0x200000 or 0x800000; always mask + 1 */
extern uint8_t scratchpad[PSX_SCRATCHPAD_SIZE];
extern uint8_t* g_psx_scratchpad;      /* points at scratchpad */
extern uint8_t bios_rom[PSX_BIOS_ROM_SIZE];
extern uint32_t mem_ctrl[16];          /* 0x1F801000..0x1F80103F, plain storage */
extern uint32_t ram_size_reg;          /* 0x1F801060, plain storage */
extern uint32_t cache_ctrl;            /* 0xFFFE0130 */
extern uint32_t* g_psx_memory_sr_ptr;  /* guest SR; null disables the isolation test */
/* Raised while a host store (psx_host_write_*) runs: such a store is never
 * diverted by cache isolation. */
extern uint32_t g_host_store_depth;
/* Nonzero while the DMA controller moves words (it raises and lowers it):
 * such stores are never diverted by cache isolation nor recorded. */
extern uint32_t g_dma_exec_depth;
/* Nonzero while the guest's exception handler runs (interrupt delivery sets
 * it; psx_get_in_exception reads it). */
extern uint32_t g_psx_in_exception;

/* ---- Counters ---------------------------------------------------------- */

/* Bus and generated-code access counts by region and width. Region of an
 * access (from the unreduced address): other at or above 0xC0000000; ram when
 * bits 23..28 are zero; scratch for 0x1F800000..0x1F8003FF; mmio for
 * 0x1F801000..0x1F803FFF; other otherwise. */
typedef struct PsxMemoryWidthStats {
    uint64_t mem_inline_load_ram_u8, mem_inline_load_ram_u16, mem_inline_load_ram_u32;
    uint64_t mem_inline_load_scratch_u8, mem_inline_load_scratch_u16, mem_inline_load_scratch_u32;
    uint64_t mem_inline_store_ram_u8, mem_inline_store_ram_u16, mem_inline_store_ram_u32;
    uint64_t mem_inline_store_scratch_u8, mem_inline_store_scratch_u16, mem_inline_store_scratch_u32;
    uint64_t mem_helper_load_ram_u8, mem_helper_load_ram_u16, mem_helper_load_ram_u32;
    uint64_t mem_helper_load_scratch_u8, mem_helper_load_scratch_u16, mem_helper_load_scratch_u32;
    uint64_t mem_helper_load_mmio_u8, mem_helper_load_mmio_u16, mem_helper_load_mmio_u32;
    uint64_t mem_helper_load_other_u8, mem_helper_load_other_u16, mem_helper_load_other_u32;
    uint64_t mem_helper_store_ram_u8, mem_helper_store_ram_u16, mem_helper_store_ram_u32;
    uint64_t mem_helper_store_scratch_u8, mem_helper_store_scratch_u16, mem_helper_store_scratch_u32;
    uint64_t mem_helper_store_mmio_u8, mem_helper_store_mmio_u16, mem_helper_store_mmio_u32;
    uint64_t mem_helper_store_other_u8, mem_helper_store_other_u16, mem_helper_store_other_u32;
} PsxMemoryWidthStats;

/* Counted by the generated-code memory helpers. */
typedef struct PsxDirectMemoryStats {
    uint64_t load_inline_ram, load_inline_scratch;
    uint64_t load_helper_ram, load_helper_scratch, load_helper_mmio, load_helper_other;
    uint64_t store_inline_ram, store_inline_scratch;
    uint64_t store_helper_ram, store_helper_scratch, store_helper_mmio, store_helper_other;
} PsxDirectMemoryStats;

extern PsxMemoryWidthStats g_psx_memory_width_stats;
extern PsxDirectMemoryStats g_psx_direct_memory_stats;
extern uint64_t g_io_openbus_reads, g_io_openbus_writes;
extern uint64_t g_kseg2_ignored_reads, g_kseg2_ignored_writes;
extern uint64_t g_mmio_access_count;
extern uint64_t g_shadow_mmio_hits;
extern uint64_t g_guest_store_count;  /* stores that reached the store step */
/* Last-store tracking for the idle-skip detector (which switches it). */
extern uint32_t g_psx_track_last_store;
extern uint32_t g_guest_last_store_addr; /* 0xFFFFFFFF = none */
extern uint32_t g_guest_last_store_val;

/* ---- Bus entry points (the CPU context's default memory callbacks) ------- */

uint32_t psx_read_word(uint32_t address);
uint32_t psx_read_half(uint32_t address);
uint32_t psx_read_byte(uint32_t address);
void psx_write_word(uint32_t address, uint32_t value);
void psx_write_half(uint32_t address, uint32_t value);
void psx_write_byte(uint32_t address, uint32_t value);

/* The same reads under a second name. */
uint32_t psx_guest_read_word(uint32_t address);
uint32_t psx_guest_read_half(uint32_t address);
uint32_t psx_guest_read_byte(uint32_t address);

/* Stores made on behalf of the host (native boot, interrupt delivery, mods,
 * debug commands): the guest pipeline with g_host_store_depth raised. */
void psx_host_write_word(uint32_t address, uint32_t value);
void psx_host_write_half(uint32_t address, uint32_t value);
void psx_host_write_byte(uint32_t address, uint32_t value);

/* Raw decoders: no counting, recorders or replay. I/O reads still catch the
 * devices up, have their side effects and reach the debug hook. */
uint32_t psx_read_word_raw(uint32_t address);
uint32_t psx_read_half_raw(uint32_t address);
uint32_t psx_read_byte_raw(uint32_t address);
/* The whole word store step (store count, last-store tracking, cache
 * isolation, cache control, KSEG2, then the physical map). */
void psx_write_word_raw(uint32_t address, uint32_t value);
/* The physical-map part of halfword and byte stores (address below
 * 0xC0000000). */
void psx_write_half_raw(uint32_t address, uint32_t value);
void store_byte(uint32_t address, uint32_t value);

/* I/O page stores of bytes and halfwords; address already reduced. */
void mmio_write8(uint32_t address, uint32_t value);
void mmio_write16(uint32_t address, uint32_t value);
/* The word write table of the I/O page (device catch-up, counters and the
 * write trace included); address reduced. */
void mmio_write32(uint32_t address, uint32_t value);

/* ---- Memory start-up ---------------------------------------------------- */

enum {
    PSX_MEMORY_INIT_OK = 0,
    PSX_MEMORY_INIT_CANNOT_OPEN = 1, /* the BIOS file could not be opened */
    PSX_MEMORY_INIT_BAD_SIZE = 2     /* it held fewer than 524,288 bytes */
};

/* Brings guest memory up: applies the RAM size request, clears RAM, the
 * scratchpad, memory-control, RAM size, I_STAT and I_MASK (not cache
 * control) and loads the first 512 KiB of the BIOS file into the ROM. The
 * code-validity and kernel-bless resets that go with it belong to the layer
 * above the core: machine construction runs them just before this call. Returns PSX_MEMORY_INIT_OK or a
 * failure code; on failure the ROM is left all zero, nothing is printed and
 * the process goes on: memory_init_error() gives the message for the start
 * refusal. A file longer than 512 KiB is accepted. */
int memory_init(const char* bios_path);
/* The last memory_init failure message ("FATAL: cannot open BIOS file: ..."
 * or "FATAL: BIOS file ... is N bytes (expected 524288)", no newline); ""
 * after a success. */
const char* memory_init_error(void);
uint32_t memory_get_bios_checksum(void); /* 32-bit sum of the ROM's words */

/* ---- Memory-control snapshot (72 bytes in the machine-state image) ----- */

typedef struct PsxMemoryControlSnapshot {
    uint32_t mem_ctrl[16];
    uint32_t ram_size_reg;
    uint32_t cache_ctrl;
} PsxMemoryControlSnapshot;

void memory_control_get(PsxMemoryControlSnapshot* out);
void memory_control_set(const PsxMemoryControlSnapshot* in);

/* ---- Accessors ---------------------------------------------------------- */

void memory_set_sr_ptr(uint32_t* sr);
uint32_t memory_get_sr(void); /* 0 without an SR pointer */
uint8_t* memory_get_ram_ptr(void);
uint8_t* memory_get_scratchpad_ptr(void);
/* Side-effect-free aligned word read of RAM, scratchpad or ROM: 1 and the
 * word through out (when not null), else 0. */
int32_t psx_peek_word(uint32_t address, uint32_t* out);
/* The raw word decoder with nothing around it. */
uint32_t psx_peek_word_untraced(uint32_t address);

void psx_memory_get_width_stats(uint64_t* out36);
void psx_direct_memory_get_stats(uint64_t* out12);


#ifdef __cplusplus
}
#endif

#endif
