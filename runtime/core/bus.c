/* The guest bus: address reduction, the physical map, the I/O page decoders
 * and the read and write pipelines around them. */
#include <string.h>

#include "cpu_state.h"
#include "runtime/core/core_reset.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/machine_tables.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/store_observer.h"
#include "runtime/core/ring_clear.h"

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
uint32_t g_dma_exec_depth;
uint32_t g_psx_in_exception;

uint32_t g_ls_mode;
uint32_t g_ls_replay_active;
int g_ls_suppress_record;
uint32_t g_ds_recording;
void (*g_overlay_flush_pending_cycles)(void);
int32_t g_shadow_mmio_watch;
uint32_t g_ram_read_watch_active;
/* The dispatcher's fast paths and the card event guard start undecided, and
 * the function trace takes its full record until it has read its switches. */
uint32_t g_psx_watch = PSX_WATCH_CARD_EVCB | PSX_WATCH_SLOW_STORES | PSX_WATCH_FNTRACE_SLOW;

uint32_t psx_watch_core_bits(void) {
    return (g_ls_mode ? PSX_WATCH_LS_MODE : 0u) | (g_ls_replay_active ? PSX_WATCH_LS_REPLAY : 0u) |
           (g_ram_read_watch_active ? PSX_WATCH_READ_WATCH : 0u) | (g_ds_recording ? PSX_WATCH_DS_RECORDING : 0u) |
           (g_dma_exec_depth ? PSX_WATCH_DMA_EXEC : 0u) | (g_host_store_depth ? PSX_WATCH_HOST_STORE : 0u) |
           (g_psx_render_pass_active ? PSX_WATCH_RENDER_PASS : 0u) |
           (g_overlay_flush_pending_cycles ? PSX_WATCH_OVERLAY_FLUSH : 0u) |
           (g_psx_track_last_store ? PSX_WATCH_TRACK_LAST_STORE : 0u);
}

void psx_watch_refresh_core(void) { g_psx_watch = (g_psx_watch & ~(uint32_t)PSX_WATCH_CORE) | psx_watch_core_bits(); }

PsxMemoryWidthStats g_psx_memory_width_stats;
PsxDirectMemoryStats g_psx_direct_memory_stats;
uint64_t g_io_openbus_reads, g_io_openbus_writes;
uint64_t g_kseg2_ignored_reads, g_kseg2_ignored_writes;
uint64_t g_mmio_access_count;
uint64_t g_shadow_mmio_hits;
uint64_t g_guest_store_count;
uint32_t g_psx_track_last_store;
uint32_t g_guest_last_store_addr = 0xFFFFFFFFu;
uint32_t g_guest_last_store_val;

/* Set while the load/store shadow records one bus operation, so the accesses
 * that operation makes internally are not recorded again. */
static uint32_t s_ls_op_active;

_Static_assert(sizeof(PsxMemoryWidthStats) == 36 * sizeof(uint64_t), "width stats layout");

int psx_get_in_exception(void) { return (int)g_psx_in_exception; }

/* ---- Store observer ----------------------------------------------------- */

static int observe_nothing_ram(uint32_t p, uint32_t v, int w) {
    (void)p, (void)v, (void)w;
    return 1;
}
static void observe_nothing_scratchpad(uint32_t p, uint32_t v, int w) { (void)p, (void)v, (void)w; }
static void observe_nothing_arena(uint32_t p, int w) { (void)p, (void)w; }
static void observe_nothing_trace(uint32_t p, uint32_t o, uint32_t v, int w) { (void)p, (void)o, (void)v, (void)w; }
static void observe_nothing(void) {}

int (*g_psx_bus_observe_ram)(uint32_t, uint32_t, int) = observe_nothing_ram;
static void (*s_observe_scratchpad)(uint32_t, uint32_t, int) = observe_nothing_scratchpad;
static void (*s_observe_arena)(uint32_t, int) = observe_nothing_arena;
static void (*s_observe_trace)(uint32_t, uint32_t, uint32_t, int) = observe_nothing_trace;
static void (*s_observe_unreplayable)(void) = observe_nothing;

void psx_bus_set_store_observer(const PsxStoreObserver* o) {
    g_psx_bus_observe_ram = o && o->ram ? o->ram : observe_nothing_ram;
    s_observe_scratchpad = o && o->scratchpad ? o->scratchpad : observe_nothing_scratchpad;
    s_observe_arena = o && o->arena ? o->arena : observe_nothing_arena;
    s_observe_trace = o && o->trace_write ? o->trace_write : observe_nothing_trace;
    s_observe_unreplayable = o && o->unreplayable ? o->unreplayable : observe_nothing;
}

void psx_store_observer_trace_write(uint32_t p, uint32_t old_value, uint32_t new_value, int w) {
    s_observe_trace(p, old_value, new_value, w);
}
void psx_store_observer_unreplayable(void) { s_observe_unreplayable(); }

/* ---- Traces and recorders ------------------------------------------------ */

static void trace_nothing_mmio(uint32_t a, uint32_t v, int w) { (void)a, (void)v, (void)w; }
static void trace_nothing_watch(uint32_t a, uint32_t v) { (void)a, (void)v; }
static uint32_t record_nothing_ls_read(uint32_t a, int w, uint32_t v) {
    (void)a, (void)w, (void)v;
    return 0;
}
static void record_nothing_ls_write(uint32_t a, int w, uint32_t v) { (void)a, (void)w, (void)v; }
static void record_nothing_ds(uint32_t a, int w) { (void)a, (void)w; }

static void (*s_trace_mmio_read)(uint32_t, uint32_t, int) = trace_nothing_mmio;
static void (*s_trace_mmio_write)(uint32_t, uint32_t, int) = trace_nothing_mmio;
static void (*s_trace_ram_read_watch)(uint32_t, uint32_t) = trace_nothing_watch;
static uint32_t (*s_record_ls_read)(uint32_t, int, uint32_t) = record_nothing_ls_read;
static void (*s_record_ls_write)(uint32_t, int, uint32_t) = record_nothing_ls_write;
static void (*s_record_ds_read)(uint32_t, int) = record_nothing_ds;
static void (*s_record_ds_write)(uint32_t, int) = record_nothing_ds;
static void (*s_record_ds_dma_write)(void) = observe_nothing;

void psx_bus_set_trace_hooks(const PsxBusTraceHooks* h) {
    s_trace_mmio_read = h && h->mmio_read ? h->mmio_read : trace_nothing_mmio;
    s_trace_mmio_write = h && h->mmio_write ? h->mmio_write : trace_nothing_mmio;
    s_trace_ram_read_watch = h && h->ram_read_watch ? h->ram_read_watch : trace_nothing_watch;
}

void psx_bus_set_recorders(const PsxBusRecorders* r) {
    s_record_ls_read = r && r->ls_read ? r->ls_read : record_nothing_ls_read;
    s_record_ls_write = r && r->ls_write ? r->ls_write : record_nothing_ls_write;
    s_record_ds_read = r && r->ds_read ? r->ds_read : record_nothing_ds;
    s_record_ds_write = r && r->ds_write ? r->ds_write : record_nothing_ds;
    s_record_ds_dma_write = r && r->ds_dma_write ? r->ds_dma_write : observe_nothing;
}

/* ---- Small helpers ------------------------------------------------------- */

enum { REGION_RAM = 0, REGION_SCRATCH = 1, REGION_MMIO = 2, REGION_OTHER = 3 };
enum { KSEG2_START = 0xC0000000u, IO_PAGE = PSX_IO_PAGE, IO_PAGE_SIZE = PSX_IO_PAGE_SIZE };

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
            s_observe_arena(p, (int)n);
            store_le(mod_gpu_dma_memory + off, v, n);
        }
        return;
    }
    if (p - 0x1F000000u < 0x800000u) {
        uint32_t off = p - 0x1F000000u;
        if (mod_arena_holds(off, n)) {
            s_observe_arena(p, (int)n);
            store_le(mod_memory + off, v, n);
        }
        return;
    }
    if (p - 0x1F800000u < PSX_SCRATCHPAD_SIZE) {
        s_observe_scratchpad(p, v, (int)n);
        store_le(scratchpad + (p - 0x1F800000u), v, n);
    }
    /* ROM and unmapped ranges ignore writes. */
}

/* p is already mirrored into the RAM window. */
static inline void ram_store(uint32_t p, uint32_t v, unsigned n) {
    if (g_psx_bus_observe_ram(p, v, (int)n)) store_le(ram + p, v, n);
}

/* ---- I/O page ------------------------------------------------------------ */

/* The installed ranges, and for every word of the page the index + 1 of the
 * range holding it (0: none). */
static PsxIoRange s_io_ranges[PSX_MAX_IO_RANGES];
static uint8_t s_io_slot[IO_PAGE_SIZE / 4u];

int psx_bus_set_io_ranges(const PsxIoRange* ranges, uint32_t count) {
    uint8_t slot[IO_PAGE_SIZE / 4u];
    memset(slot, 0, sizeof slot);
    if (count > PSX_MAX_IO_RANGES || (count && !ranges)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const PsxIoRange* r = &ranges[i];
        if ((r->base & 3u) || (r->size & 3u) || r->base < IO_PAGE || r->size > IO_PAGE_SIZE ||
            r->base - IO_PAGE > IO_PAGE_SIZE - r->size) {
            return 0;
        }
        for (uint32_t w = (r->base - IO_PAGE) >> 2; w < (r->base - IO_PAGE + r->size) >> 2; ++w) {
            if (slot[w]) return 0;
            slot[w] = (uint8_t)(i + 1u);
        }
    }
    if (count) memcpy(s_io_ranges, ranges, count * sizeof *ranges);
    memcpy(s_io_slot, slot, sizeof slot);
    return 1;
}

const PsxIoRange* psx_bus_io_range_at(uint32_t a) {
    if (a - IO_PAGE >= IO_PAGE_SIZE) return NULL;
    uint8_t i = s_io_slot[(a - IO_PAGE) >> 2];
    return i ? &s_io_ranges[i - 1u] : NULL;
}

/* The plain-storage registers of the core (memory control and RAM size)
 * under an address; word accesses take only the aligned word. */
static inline uint32_t* plain_register(uint32_t a, unsigned n) {
    if (n == 4) {
        if (a - 0x1F801000u <= 0x3Cu) return &mem_ctrl[(a - 0x1F801000u) >> 2];
        return a == 0x1F801060u ? &ram_size_reg : NULL;
    }
    if (a - 0x1F801000u < 0x40u) return &mem_ctrl[(a - 0x1F801000u) >> 2];
    if (a - 0x1F801060u < 4u) return &ram_size_reg;
    return NULL;
}

/* Bring the devices up to now and count the access. */
static inline void io_enter(void) {
    psx_devices_mmio_sync();
    g_mmio_access_count++;
    g_shadow_mmio_hits += (uint64_t)(int64_t)g_shadow_mmio_watch;
}

static inline __attribute__((always_inline)) uint32_t io_read_width(uint32_t a, unsigned n) {
    if (g_psx_render_pass_active && !psx_render_pass_mmio_read_allowed(a, (int)n)) return 0;
    io_enter();
    uint32_t v = 0;
    const uint32_t* reg = plain_register(a, n);
    if (reg) {
        v = psx_io_lane(*reg, a, n);
    } else {
        const PsxIoRange* r = psx_bus_io_range_at(a);
        if (!r || !r->read || !r->read(a, n, &v)) {
            g_io_openbus_reads++;
            v = 0;
        }
    }
    v = cut(v, n);
    s_trace_mmio_read(a, v, (int)n);
    return v;
}

/* One out-of-line reader per width, so the RAM path that calls them keeps a
 * small frame and each is specialised to its width. */
static __attribute__((noinline)) uint32_t io_read32(uint32_t a) { return io_read_width(a, 4); }
static __attribute__((noinline)) uint32_t io_read16(uint32_t a) { return io_read_width(a, 2); }
static __attribute__((noinline)) uint32_t io_read8(uint32_t a) { return io_read_width(a, 1); }

static inline uint32_t io_read(uint32_t a, unsigned n) {
    return n == 4 ? io_read32(a) : n == 2 ? io_read16(a) : io_read8(a);
}

static inline __attribute__((always_inline)) void io_write(uint32_t a, uint32_t v, unsigned n) {
    v = cut(v, n);
    io_enter();
    s_trace_mmio_write(a, v, (int)n);
    uint32_t* reg = plain_register(a, n);
    if (reg) {
        *reg = n == 4 ? v : psx_io_merge(*reg, v, a, n);
        return;
    }
    const PsxIoRange* r = psx_bus_io_range_at(a);
    if (!r || !r->write || !r->write(a, v, n)) g_io_openbus_writes++;
    psx_devices_io_written();
}

void mmio_write32(uint32_t a, uint32_t v) { io_write(a, v, 4); }
void mmio_write16(uint32_t a, uint32_t v) { io_write(a, v, 2); }
void mmio_write8(uint32_t a, uint32_t v) { io_write(a, v, 1); }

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

static inline __attribute__((always_inline)) uint32_t read_pipeline(uint32_t a, unsigned n) {
    count_width(4, a, n);
    if (g_ls_mode == 2) return s_record_ls_read(a, (int)n, 0);
    if (g_ds_recording && g_dma_exec_depth == 0 && !psx_get_in_exception()) s_record_ds_read(a, (int)n);
    if (ls_may_record()) {
        s_ls_op_active = 1;
        uint32_t v = read_raw(a, n);
        s_ls_op_active = 0;
        if (!psx_get_in_exception()) s_record_ls_read(a, (int)n, cut(v, n));
        return v;
    }
    return read_raw(a, n);
}

/* The common case, an aligned read of main RAM (below KSEG2, outside the
 * upper physical map) while nothing records, replays or watches reads,
 * decodes the address once and counts the read as the full pipeline
 * would. */
static inline __attribute__((always_inline)) int ram_read_plain(uint32_t a, unsigned n) {
    return a < KSEG2_START && (a & (0x1F800000u | (n - 1u))) == 0 &&
           (g_ls_mode | g_ds_recording | g_ram_read_watch_active) == 0;
}

static inline __attribute__((always_inline)) uint32_t ram_read(uint32_t a, unsigned n) {
    ((uint64_t*)&g_psx_memory_width_stats)[(4u + REGION_RAM) * 3u + width_index(n)] += 1;
    return load_le(ram + (a & 0x1FFFFFFFu & g_psx_ram_mask), n);
}

uint32_t psx_read_word(uint32_t a) {
    if (ram_read_plain(a, 4)) return ram_read(a, 4);
    uint32_t v = read_pipeline(a, 4);
    if (g_ram_read_watch_active && a < KSEG2_START && (a & 0x1FFFFFFFu) < PSX_RAM_WINDOW_SIZE) {
        s_trace_ram_read_watch(a & 0x1FFFFFFFu & g_psx_ram_mask, v);
    }
    return v;
}

uint32_t psx_read_half(uint32_t a) { return ram_read_plain(a, 2) ? ram_read(a, 2) : read_pipeline(a, 2); }
uint32_t psx_read_byte(uint32_t a) { return ram_read_plain(a, 1) ? ram_read(a, 1) : read_pipeline(a, 1); }
uint32_t psx_guest_read_word(uint32_t a) { return psx_read_word(a); }
uint32_t psx_guest_read_half(uint32_t a) { return psx_read_half(a); }
uint32_t psx_guest_read_byte(uint32_t a) { return psx_read_byte(a); }

static void write_pipeline_full(uint32_t a, uint32_t v, unsigned n) {
    count_width(8, a, n);
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    if (g_psx_render_pass_active) {
        render_pass_store(a, v, (int)n);
        return;
    }
    if (g_ls_mode == 2) {
        s_record_ls_write(a, (int)n, v);
        return;
    }
    if (g_ds_recording) {
        if (g_dma_exec_depth == 0) {
            if (!psx_get_in_exception()) s_record_ds_write(a, (int)n);
        } else {
            s_record_ds_dma_write();
        }
    }
    if (ls_may_record()) {
        if (!psx_get_in_exception()) s_record_ls_write(a, (int)n, v);
        s_ls_op_active = 1;
        store_step(a, v, n);
        s_ls_op_active = 0;
        return;
    }
    store_step(a, v, n);
}

/* The common case, the plain store (runtime/core/store_observer.h), decodes
 * the address once and goes straight to the RAM bookkeeping, leaving exactly
 * the state the full pipeline would. */
static inline __attribute__((always_inline)) void write_pipeline(uint32_t a, uint32_t v, unsigned n) {
    v = cut(v, n);
    if (psx_bus_store_plain(a, n)) {
        psx_bus_count_plain_store(n);
        const uint32_t p = psx_bus_plain_offset(a);
        if (g_psx_bus_observe_ram(p, v, (int)n)) psx_bus_write_plain(p, v, n);
        return;
    }
    write_pipeline_full(a, v, n);
}

void psx_write_word(uint32_t a, uint32_t v) { write_pipeline(a, v, 4); }
void psx_write_half(uint32_t a, uint32_t v) { write_pipeline(a, v, 2); }
void psx_write_byte(uint32_t a, uint32_t v) { write_pipeline(a, v, 1); }

static void host_write(uint32_t a, uint32_t v, unsigned n) {
    g_host_store_depth++;
    psx_watch_note(PSX_WATCH_HOST_STORE, g_host_store_depth != 0);
    write_pipeline(a, v, n);
    g_host_store_depth--;
    psx_watch_note(PSX_WATCH_HOST_STORE, g_host_store_depth != 0);
}

void psx_host_write_word(uint32_t a, uint32_t v) { host_write(a, v, 4); }
void psx_host_write_half(uint32_t a, uint32_t v) { host_write(a, v, 2); }
void psx_host_write_byte(uint32_t a, uint32_t v) { host_write(a, v, 1); }

void psx_bus_reset(void) {
    psx_clear_pages(ram, sizeof ram);
    memset(scratchpad, 0, sizeof scratchpad);
    psx_clear_pages(bios_rom, sizeof bios_rom);
    memset(mem_ctrl, 0, sizeof mem_ctrl);
    g_psx_ram = ram;
    g_psx_scratchpad = scratchpad;
    g_psx_ram_mask = 0x1FFFFFu;
    g_psx_ram_size = 0x200000u;
    ram_size_reg = 0;
    cache_ctrl = 0;
    i_stat = 0;
    i_mask = 0;
    g_psx_memory_sr_ptr = NULL;
    g_host_store_depth = 0;
    g_dma_exec_depth = 0;
    g_psx_in_exception = 0;
    memset(&g_psx_memory_width_stats, 0, sizeof g_psx_memory_width_stats);
    memset(&g_psx_direct_memory_stats, 0, sizeof g_psx_direct_memory_stats);
    g_io_openbus_reads = g_io_openbus_writes = 0;
    g_kseg2_ignored_reads = g_kseg2_ignored_writes = 0;
    g_mmio_access_count = 0;
    g_shadow_mmio_hits = 0;
    g_guest_store_count = 0;
    g_psx_track_last_store = 0;
    g_guest_last_store_addr = 0xFFFFFFFFu;
    g_guest_last_store_val = 0;
    s_ls_op_active = 0;
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    g_ls_suppress_record = 0;
    g_ds_recording = 0;
    g_overlay_flush_pending_cycles = NULL;
    g_shadow_mmio_watch = 0;
    g_ram_read_watch_active = 0;
    psx_watch_refresh_core();
}
