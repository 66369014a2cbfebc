/* The guest bus: address reduction, the physical map, the I/O page decoders
 * and the read and write pipelines around them. */
#include <string.h>

#include "cpu_state.h"
#include "debug/debug_hooks.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/store_bookkeeping.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"

/* ---- State ---------------------------------------------------------------- */

uint8_t ram[PSX_RAM_WINDOW_SIZE];
uint8_t* g_psx_ram = ram;
uint32_t g_psx_ram_mask = 0x1FFFFFu;
uint32_t g_psx_ram_size = 0x200000u;
uint8_t scratchpad[PSX_SCRATCHPAD_SIZE];
uint8_t* g_psx_scratchpad = scratchpad;
uint8_t bios_rom[PSX_BIOS_ROM_SIZE];
uint32_t mem_ctrl[16];
uint32_t ram_size_reg;
uint32_t cache_ctrl;
uint32_t i_stat;
uint32_t i_mask;
uint32_t* g_psx_memory_sr_ptr;
uint32_t g_host_store_depth;

PsxMemoryWidthStats g_psx_memory_width_stats;
PsxDirectMemoryStats g_psx_direct_memory_stats;
uint64_t g_io_openbus_reads, g_io_openbus_writes;
uint64_t g_kseg2_ignored_reads, g_kseg2_ignored_writes;
uint64_t g_mmio_access_count;
uint64_t g_shadow_mmio_hits;
uint64_t g_vblank_ack_count;
uint64_t g_guest_store_count;
uint32_t g_psx_track_last_store;
uint32_t g_guest_last_store_addr = 0xFFFFFFFFu;
uint32_t g_guest_last_store_val;

PsxImaskTraceRecord imask_trace[PSX_IMASK_TRACE_SIZE];
int32_t imask_trace_idx;
uint32_t imask_trace_count, imask_bit7_set_count, imask_bit7_clear_count;

/* Set while the load/store shadow records one bus operation, so the accesses
 * that operation makes internally are not recorded again. */
static uint32_t s_ls_op_active;

_Static_assert(sizeof(PsxMemoryWidthStats) == 36 * sizeof(uint64_t), "width stats layout");
_Static_assert(sizeof(PsxImaskTraceRecord) == 20, "imask trace record layout");

/* ---- Small helpers ------------------------------------------------------- */

enum { REGION_RAM = 0, REGION_SCRATCH = 1, REGION_MMIO = 2, REGION_OTHER = 3 };
enum { KSEG2_START = 0xC0000000u, IO_PAGE = 0x1F801000u, IO_PAGE_SIZE = 0x3000u };

static inline uint32_t load_le(const uint8_t* p, unsigned n) {
    uint32_t v = 0;
    memcpy(&v, p, n); /* the host is little-endian, like the guest */
    return v;
}

static inline void store_le(uint8_t* p, uint32_t v, unsigned n) { memcpy(p, &v, n); }

static inline uint32_t cut(uint32_t v, unsigned n) { return n == 4 ? v : v & ((1u << (8 * n)) - 1u); }

static inline int region_of(uint32_t a) {
    if (a >= KSEG2_START) return REGION_OTHER;
    if ((a & 0x1F800000u) == 0) return REGION_RAM;
    uint32_t p = a & 0x1FFFFFFFu;
    if (p - 0x1F800000u < PSX_SCRATCHPAD_SIZE) return REGION_SCRATCH;
    if (p - IO_PAGE < IO_PAGE_SIZE) return REGION_MMIO;
    return REGION_OTHER;
}

static inline unsigned width_index(unsigned n) { return n == 1 ? 0u : n == 2 ? 1u : 2u; }

/* Group 4 + region is mem_helper_load_<region>, group 8 + region the store. */
static inline void count_width(unsigned group, uint32_t a, unsigned n) {
    uint64_t* fields = (uint64_t*)&g_psx_memory_width_stats;
    fields[(group + (unsigned)region_of(a)) * 3u + width_index(n)] += 1;
}

static inline int in_io_page(uint32_t p) { return p - IO_PAGE < IO_PAGE_SIZE; }

static inline int cache_isolated(void) {
    return g_psx_memory_sr_ptr && (*g_psx_memory_sr_ptr & 0x10000u) && g_host_store_depth == 0 &&
           g_dma_exec_depth == 0;
}

/* ---- Physical map outside RAM and the I/O page ---------------------------- */

static int gpu_dma_arena_holds(uint32_t off, unsigned n) {
    return mod_gpu_dma_memory_used <= PSX_MOD_GPU_DMA_MEMORY_SIZE && off + n <= mod_gpu_dma_memory_used;
}

static int mod_arena_holds(uint32_t off, unsigned n) {
    return mod_memory_used <= PSX_MOD_MEMORY_SIZE && off + n <= mod_memory_used;
}

/* Aligned access of n bytes at reduced address p, p not in RAM or I/O. */
static uint32_t phys_read(uint32_t p, unsigned n) {
    if (p < 0x1000000u) {
        uint32_t off = p - 0x800000u;
        return gpu_dma_arena_holds(off, n) ? load_le(mod_gpu_dma_memory + off, n) : 0u;
    }
    if (p < 0x1F000000u) return 0;
    if (p < 0x1F800000u) {
        uint32_t off = p - 0x1F000000u;
        return mod_arena_holds(off, n) ? load_le(mod_memory + off, n) : cut(0xFFFFFFFFu, n);
    }
    if (p < 0x1F800000u + PSX_SCRATCHPAD_SIZE) return load_le(scratchpad + (p - 0x1F800000u), n);
    if (p - 0x1FC00000u < PSX_BIOS_ROM_SIZE) return load_le(bios_rom + (p - 0x1FC00000u), n);
    return 0;
}

static void phys_write(uint32_t p, uint32_t v, unsigned n) {
    if (p < 0x1000000u) {
        uint32_t off = p - 0x800000u;
        if (gpu_dma_arena_holds(off, n)) {
            psx_store_bookkeeping_arena(p, (int)n);
            store_le(mod_gpu_dma_memory + off, v, n);
        }
        return;
    }
    if (p - 0x1F000000u < 0x800000u) {
        uint32_t off = p - 0x1F000000u;
        if (mod_arena_holds(off, n)) {
            psx_store_bookkeeping_arena(p, (int)n);
            store_le(mod_memory + off, v, n);
        }
        return;
    }
    if (p - 0x1F800000u < PSX_SCRATCHPAD_SIZE) {
        psx_store_bookkeeping_scratchpad(p, v, (int)n);
        store_le(scratchpad + (p - 0x1F800000u), v, n);
    }
    /* ROM and unmapped ranges ignore writes. */
}

/* p is already mirrored into the RAM window. */
static inline void ram_store(uint32_t p, uint32_t v, unsigned n) {
    if (psx_store_bookkeeping_ram(p, v, (int)n)) store_le(ram + p, v, n);
}

/* ---- I/O page: read tables ---------------------------------------------- */

static inline uint32_t lane16(uint32_t word, uint32_t a) { return (a & 2u) ? word >> 16 : word & 0xFFFFu; }
static inline uint32_t lane8(uint32_t word, uint32_t a) { return (word >> (8u * (a & 3u))) & 0xFFu; }

/* The plain-storage registers of the I/O page (memory control and RAM size)
 * under a byte or halfword address; null for any other address. */
static uint32_t* plain_register(uint32_t a) {
    if (a - 0x1F801000u < 0x40u) return &mem_ctrl[(a - 0x1F801000u) >> 2];
    if (a - 0x1F801060u < 4u) return &ram_size_reg;
    return NULL;
}

static uint32_t read_istat(void) {
    if (!g_psx_render_pass_active) sio_tick(0);
    return i_stat;
}

static uint32_t io_table_read32(uint32_t a) {
    if (a - 0x1F801000u <= 0x3Cu) return mem_ctrl[(a - 0x1F801000u) >> 2];
    if (a - 0x1F801040u < 0x20u) return sio_read(a);
    if (a == 0x1F801060u) return ram_size_reg;
    if (a == 0x1F801070u) return read_istat();
    if (a == 0x1F801074u) return i_mask;
    if (a - 0x1F801080u < 0x80u) return dma_read(a);
    if (a - 0x1F801100u < 0x30u) return timers_read(a);
    if (a - 0x1F801800u < 0x10u) return cdrom_read(0x1F801800u + (a & 3u));
    if (a == 0x1F801810u) return gpu_read_gpuread();
    if (a == 0x1F801814u) return gpu_read_gpustat();
    if (a == 0x1F801820u || a == 0x1F801824u) return mdec_read(a);
    if (a - 0x1F801C00u < 0x400u) return (uint32_t)spu_read(a) | ((uint32_t)spu_read(a + 2u) << 16);
    if (a - 0x1F802000u < 0x1000u) return 0;
    g_io_openbus_reads++;
    return 0;
}

static uint32_t io_table_read16(uint32_t a) {
    const uint32_t* reg = plain_register(a);
    if (reg) return lane16(*reg, a);
    if (a - 0x1F801040u < 0x20u) return sio_read(a);
    if (a - 0x1F801070u <= 2u) return lane16(read_istat(), a);
    if (a - 0x1F801074u <= 2u) return lane16(i_mask, a);
    if (a - 0x1F801080u < 0x80u) return lane16(dma_read(a & ~3u), a);
    if (a - 0x1F801100u < 0x30u) return timers_read(a);
    if (a - 0x1F801820u < 8u) return lane16(mdec_read(a & ~3u), a);
    if (a - 0x1F801C00u < 0x400u) return spu_read(a);
    g_io_openbus_reads++;
    return 0;
}

static uint32_t io_table_read8(uint32_t a) {
    const uint32_t* reg = plain_register(a);
    if (reg) return lane8(*reg, a);
    if (a - 0x1F801040u < 0x10u) return sio_read(a & ~3u) & 0xFFu;
    if (a - 0x1F801070u < 4u) return lane8(read_istat(), a);
    if (a - 0x1F801074u < 4u) return lane8(i_mask, a);
    if (a - 0x1F801080u < 0x80u) return lane8(dma_read(a & ~3u), a);
    if (a - 0x1F801800u < 0x10u) return cdrom_read(0x1F801800u + (a & 3u));
    if (a - 0x1F801820u < 8u) return lane8(mdec_read(a & ~3u), a);
    if (a - 0x1F802000u < 0x1000u) return 0;
    g_io_openbus_reads++;
    return 0;
}

/* Bring the devices up to now and count the access. */
static inline void io_enter(void) {
    psx_devices_mmio_sync();
    g_mmio_access_count++;
    g_shadow_mmio_hits += (uint64_t)(int64_t)g_shadow_mmio_watch;
}

static uint32_t io_read(uint32_t a, unsigned n) {
    if (g_psx_render_pass_active && !render_pass_mmio_read_allowed(a, (int)n)) return 0;
    io_enter();
    uint32_t v = n == 4 ? io_table_read32(a) : n == 2 ? io_table_read16(a) : io_table_read8(a);
    v = cut(v, n);
    debug_server_trace_mmio_read(a, v, (int)n);
    return v;
}

/* ---- I/O page: write tables ---------------------------------------------- */

static void istat_ack(uint32_t value, uint32_t lane) {
    uint32_t before = i_stat;
    i_stat &= ~(before & 0x7FFu & lane & ~value);
    if ((before & 1u) && !(i_stat & 1u)) g_vblank_ack_count++;
    psx_irq_refresh_cause_ip2();
}

void interrupt_write_mask_masked(uint32_t value, uint32_t mask, int32_t width) {
    uint32_t old = i_mask;
    uint32_t now = (((value ^ old) & mask) ^ old) & 0x7FFu;
    i_mask = now;
    PsxImaskTraceRecord* r = &imask_trace[imask_trace_idx];
    r->old_mask = old;
    r->new_mask = now;
    r->func_addr = g_debug_current_func_addr;
    r->last_store_pc = g_debug_last_store_pc;
    r->width = (uint8_t)width;
    r->bit7_on = (uint8_t)(!(old & 0x80u) && (now & 0x80u));
    r->bit7_off = (uint8_t)((old & 0x80u) && !(now & 0x80u));
    r->in_exception = (uint8_t)psx_get_in_exception();
    if (r->bit7_on) imask_bit7_set_count++;
    if (r->bit7_off) imask_bit7_clear_count++;
    imask_trace_count++;
    imask_trace_idx = (imask_trace_idx + 1) % PSX_IMASK_TRACE_SIZE;
    sio_card_handoff_on_imask(old, now);
    psx_irq_refresh_cause_ip2();
}

/* Where the next GP0 word comes from: the port itself, except for one BIOS
 * routine whose source buffer is named by a0 of the inspected context. */
static uint32_t gp0_source(void) {
    if (debug_cpu_ptr && g_debug_last_store_pc == 0x80050B1Cu && psx_bios_image.crc32 == 0x37157331u &&
        load_le(ram + 0x50B1Cu, 4) == load_le(bios_rom + 0x38B1Cu, 4)) {
        uint32_t src = (debug_cpu_ptr->gpr[PSX_REG_A0] - 4u) & 0x1FFFFFFCu;
        if (src - 0x800000u < 0x800000u && gpu_dma_arena_holds(src - 0x800000u, 4)) return src;
        return src & g_psx_ram_mask & 0x7FFFFFu;
    }
    return 0x1F801810u;
}

static inline uint32_t replace_bits(uint32_t word, uint32_t v, uint32_t lane_mask, unsigned shift) {
    return (word & ~lane_mask) | ((v << shift) & lane_mask);
}

void mmio_write32(uint32_t a, uint32_t v) {
    io_enter();
    debug_server_trace_mmio_write(a, v, 4);
    if (a - 0x1F801000u <= 0x3Cu) mem_ctrl[(a - 0x1F801000u) >> 2] = v;
    else if (a - 0x1F801040u < 0x20u) sio_write(a, v);
    else if (a == 0x1F801060u) ram_size_reg = v;
    else if (a == 0x1F801070u) istat_ack(v, 0xFFFFFFFFu);
    else if (a == 0x1F801074u) interrupt_write_mask_masked(v, 0xFFFFFFFFu, 32);
    else if (a - 0x1F801080u < 0x80u) dma_write(a, v);
    else if (a - 0x1F801100u < 0x30u) timers_write(a, v);
    else if (a - 0x1F801800u < 0x10u) cdrom_write(0x1F801800u + (a & 3u), v);
    else if (a == 0x1F801810u) {
        gpu_set_gp0_source(gp0_source());
        gpu_write_gp0(v);
    } else if (a == 0x1F801814u) gpu_write_gp1(v);
    else if (a == 0x1F801820u || a == 0x1F801824u) mdec_write(a, v);
    else if (a - 0x1F801C00u < 0x400u) {
        spu_write(a, (uint16_t)(v & 0xFFFFu));
        spu_write(a + 2u, (uint16_t)(v >> 16));
    } else if (a - 0x1F802000u < 0x1000u) {
        /* expansion region 2: ignored, not counted */
    } else g_io_openbus_writes++;
}

void mmio_write16(uint32_t a, uint32_t value) {
    uint32_t v = value & 0xFFFFu;
    unsigned shift = (a & 2u) ? 16u : 0u;
    uint32_t lane = 0xFFFFu << shift;
    io_enter();
    debug_server_trace_mmio_write(a, v, 2);
    uint32_t* reg = plain_register(a);
    if (reg) *reg = replace_bits(*reg, v, lane, shift);
    else if (a - 0x1F801040u < 0x20u) sio_write(a, v);
    else if (a - 0x1F801070u <= 2u) istat_ack(v << shift, lane);
    else if (a - 0x1F801074u <= 2u) interrupt_write_mask_masked(v << shift, lane, 16);
    else if (a - 0x1F801100u < 0x30u) timers_write(a, v);
    else if (a - 0x1F801080u < 0x80u) dma_write_masked(a & ~3u, v << shift, lane);
    else if (a - 0x1F801820u < 8u) {
        uint32_t w = mdec_read(a & ~3u);
        mdec_write(a & ~3u, replace_bits(w, v, lane, shift));
    } else if (a - 0x1F801C00u < 0x400u) spu_write(a, (uint16_t)v);
    else g_io_openbus_writes++;
}

void mmio_write8(uint32_t a, uint32_t value) {
    uint32_t b = value & 0xFFu;
    unsigned shift = 8u * (a & 3u);
    uint32_t lane = 0xFFu << shift;
    io_enter();
    debug_server_trace_mmio_write(a, b, 1);
    uint32_t* reg = plain_register(a);
    if (reg) *reg = replace_bits(*reg, b, lane, shift);
    else if (a - 0x1F801070u < 4u) istat_ack(b << shift, lane);
    else if (a - 0x1F801074u < 4u) interrupt_write_mask_masked(b << shift, lane, 8);
    else if (a - 0x1F801040u < 0x20u) sio_write(a & ~3u, b);
    else if (a - 0x1F801080u < 0x80u) dma_write_masked(a & ~3u, b << shift, lane);
    else if (a - 0x1F801100u < 0x30u) {
        uint32_t w = timers_read(a & ~3u);
        timers_write(a & ~3u, replace_bits(w, b, lane, shift));
    } else if (a - 0x1F801820u < 8u) {
        uint32_t w = mdec_read(a & ~3u);
        mdec_write(a & ~3u, replace_bits(w, b, lane, shift));
    } else if (a - 0x1F801800u < 0x10u) cdrom_write(0x1F801800u + (a & 3u), b);
    else if (a - 0x1F802000u < 0x1000u) {
        /* expansion region 2: ignored, not counted */
    } else g_io_openbus_writes++;
}

/* ---- Raw decoders ---------------------------------------------------------- */

/* An unaligned access outside the I/O page: single bytes, little-endian. */
static uint32_t split_read(uint32_t a, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= psx_read_byte_raw(a + i) << (8u * i);
    return v;
}

static void split_write(uint32_t a, uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        uint32_t at = a + i;
        if (at >= KSEG2_START) {
            g_kseg2_ignored_writes++;
        } else {
            store_byte(at, v >> (8u * i));
        }
    }
}

/* Decode of an n-byte read. KSEG2 holds only the cache control word (for
 * word reads); RAM is tested before anything else. */
static inline uint32_t read_raw(uint32_t a, unsigned n) {
    if (a >= KSEG2_START) {
        if (n == 4 && a == PSX_CACHE_CTRL_ADDR) return cache_ctrl;
        g_kseg2_ignored_reads++;
        return 0;
    }
    uint32_t p = a & 0x1FFFFFFFu;
    int misaligned = (a & (n - 1u)) != 0;
    if (p < PSX_RAM_WINDOW_SIZE) return misaligned ? split_read(a, n) : load_le(ram + (p & g_psx_ram_mask), n);
    if (in_io_page(p)) return io_read(p, n);
    return misaligned ? split_read(a, n) : phys_read(p, n);
}

uint32_t psx_read_word_raw(uint32_t a) { return read_raw(a, 4); }
uint32_t psx_read_half_raw(uint32_t a) { return read_raw(a, 2); }
uint32_t psx_read_byte_raw(uint32_t a) { return read_raw(a, 1); }

/* The physical-map part of an n-byte store (address below KSEG2). */
static inline void write_map(uint32_t a, uint32_t v, unsigned n) {
    uint32_t p = a & 0x1FFFFFFFu;
    int misaligned = (a & (n - 1u)) != 0;
    if (p < PSX_RAM_WINDOW_SIZE) {
        if (misaligned) split_write(a, v, n);
        else ram_store(p & g_psx_ram_mask, v, n);
    } else if (in_io_page(p)) {
        if (n == 4) mmio_write32(p, v);
        else if (n == 2) mmio_write16(p, v);
        else mmio_write8(p, v);
    } else if (misaligned) {
        split_write(a, v, n);
    } else {
        phys_write(p, v, n);
    }
}

void store_byte(uint32_t a, uint32_t v) { write_map(a, v & 0xFFu, 1); }
void psx_write_half_raw(uint32_t a, uint32_t v) { write_map(a, v & 0xFFFFu, 2); }

/* Steps a to d of the store step, shared by every width; returns 1 when the
 * store goes on to the physical map. */
static inline int store_step_prefix(uint32_t a, uint32_t v, unsigned n) {
    g_guest_store_count++;
    if (g_psx_track_last_store) {
        if (n == 4) {
            g_guest_last_store_addr = a;
            g_guest_last_store_val = v;
        } else {
            g_guest_last_store_addr = 0xFFFFFFFFu;
        }
    }
    if (cache_isolated()) {
        isc_store(a, v, (int)n);
        return 0;
    }
    if (n == 4 && a == PSX_CACHE_CTRL_ADDR) {
        cache_ctrl = v;
        return 0;
    }
    if (a >= KSEG2_START) {
        g_kseg2_ignored_writes++;
        return 0;
    }
    return 1;
}

void psx_write_word_raw(uint32_t a, uint32_t v) {
    if (store_step_prefix(a, v, 4)) write_map(a, v, 4);
}

static void store_step(uint32_t a, uint32_t v, unsigned n) {
    if (store_step_prefix(a, v, n)) write_map(a, v, n);
}

/* ---- Pipelines ------------------------------------------------------------ */

static inline int ls_may_record(void) {
    return g_ls_mode == 1 && !s_ls_op_active && !g_ls_suppress_record && g_dma_exec_depth == 0;
}

static inline uint32_t read_pipeline(uint32_t a, unsigned n) {
    count_width(4, a, n);
    if (g_ls_mode == 2) return ls_read_hook(a, (int)n, 0);
    if (g_ds_recording && g_dma_exec_depth == 0 && !psx_get_in_exception()) ds_note_read(a, (int)n);
    if (ls_may_record()) {
        s_ls_op_active = 1;
        uint32_t v = read_raw(a, n);
        s_ls_op_active = 0;
        if (!psx_get_in_exception()) ls_read_hook(a, (int)n, cut(v, n));
        return v;
    }
    return read_raw(a, n);
}

uint32_t psx_read_word(uint32_t a) {
    uint32_t v = read_pipeline(a, 4);
    if (g_ram_read_watch_active && g_ls_mode != 2 && a < KSEG2_START && (a & 0x1FFFFFFFu) < PSX_RAM_WINDOW_SIZE) {
        debug_server_trace_ram_read_watch(a & 0x1FFFFFFFu & g_psx_ram_mask, v);
    }
    return v;
}

uint32_t psx_read_half(uint32_t a) { return read_pipeline(a, 2); }
uint32_t psx_read_byte(uint32_t a) { return read_pipeline(a, 1); }
uint32_t psx_guest_read_word(uint32_t a) { return psx_read_word(a); }
uint32_t psx_guest_read_half(uint32_t a) { return psx_read_half(a); }
uint32_t psx_guest_read_byte(uint32_t a) { return psx_read_byte(a); }

/* Nothing that watches, records, redirects or isolates stores is on. The
 * flags are or-ed together so the hot path takes one predictable branch. */
static inline int store_watchers_off(void) {
    return ((uintptr_t)g_overlay_flush_pending_cycles | g_psx_render_pass_active | g_ls_mode | g_ds_recording |
            g_psx_track_last_store) == 0 &&
           !cache_isolated();
}

static void write_pipeline_full(uint32_t a, uint32_t v, unsigned n) {
    count_width(8, a, n);
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    if (g_psx_render_pass_active) {
        render_pass_store(a, v, (int)n);
        return;
    }
    if (g_ls_mode == 2) {
        ls_write_hook(a, (int)n, v);
        return;
    }
    if (g_ds_recording) {
        if (g_dma_exec_depth == 0) {
            if (!psx_get_in_exception()) ds_note_write(a, (int)n);
        } else {
            ds_note_dma_write();
        }
    }
    if (ls_may_record()) {
        if (!psx_get_in_exception()) ls_write_hook(a, (int)n, v);
        s_ls_op_active = 1;
        store_step(a, v, n);
        s_ls_op_active = 0;
        return;
    }
    store_step(a, v, n);
}

/* The common case, an aligned store to main RAM (below KSEG2, outside the
 * upper physical map) with every watcher off, decodes the address once and
 * goes straight to the RAM bookkeeping, leaving exactly the state the full
 * pipeline would. */
static inline __attribute__((always_inline)) void write_pipeline(uint32_t a, uint32_t v, unsigned n) {
    v = cut(v, n);
    if (a < KSEG2_START && (a & (0x1F800000u | (n - 1u))) == 0 && store_watchers_off()) {
        ((uint64_t*)&g_psx_memory_width_stats)[(8u + REGION_RAM) * 3u + width_index(n)] += 1;
        g_guest_store_count++;
        ram_store(a & 0x1FFFFFFFu & g_psx_ram_mask, v, n);
        return;
    }
    write_pipeline_full(a, v, n);
}

void psx_write_word(uint32_t a, uint32_t v) { write_pipeline(a, v, 4); }
void psx_write_half(uint32_t a, uint32_t v) { write_pipeline(a, v, 2); }
void psx_write_byte(uint32_t a, uint32_t v) { write_pipeline(a, v, 1); }

static void host_write(uint32_t a, uint32_t v, unsigned n) {
    g_host_store_depth++;
    write_pipeline(a, v, n);
    g_host_store_depth--;
}

void psx_host_write_word(uint32_t a, uint32_t v) { host_write(a, v, 4); }
void psx_host_write_half(uint32_t a, uint32_t v) { host_write(a, v, 2); }
void psx_host_write_byte(uint32_t a, uint32_t v) { host_write(a, v, 1); }
