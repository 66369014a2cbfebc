/* Guest memory access from translated code: loads with a direct path into
 * guest RAM, stores that always go through the bus (so its bookkeeping stays
 * right), and the unaligned LWL/LWR/SWL/SWR merges. Inline, one private copy
 * per object. Callbacks are taken from the CPU context at each access. */
#ifndef TAMARIND_PSX_MEM_ACCESS_H
#define TAMARIND_PSX_MEM_ACCESS_H

#include <stdint.h>
#include <string.h>

#include "cpu_state.h"
#include "psx_memory.h"
#include "runtime/core/bus_modes.h"
#include "runtime/dispatch/guest_calls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Accesses handed to a callback other than the bus's own. */
typedef struct PsxBusCallbackStats {
    uint64_t mem_callback_load_u8, mem_callback_load_u16, mem_callback_load_u32;
    uint64_t mem_callback_store_u8, mem_callback_store_u16, mem_callback_store_u32;
} PsxBusCallbackStats;
extern PsxBusCallbackStats psx_hr_bus_callbacks;

enum { PSX_MEM_RAM = 0, PSX_MEM_SCRATCH = 1, PSX_MEM_MMIO = 2, PSX_MEM_OTHER = 3 };

static inline int psx_mem_region(uint32_t a) {
    if (a > 0xBFFFFFFFu) return PSX_MEM_OTHER;
    if ((a & 0x1F800000u) == 0) return PSX_MEM_RAM;
    uint32_t p = a & 0x1FFFFFFFu;
    if (p - 0x1F800000u < 0x400u) return PSX_MEM_SCRATCH;
    if (p - 0x1F801000u < 0x3000u) return PSX_MEM_MMIO;
    return PSX_MEM_OTHER;
}

static inline int psx_mem_direct_allowed(void) {
    return (g_psx_watch & PSX_WATCH_LOADS) == 0;
}

/* A load through the callback (address unchanged), counted as such. */
static __attribute__((noinline, unused)) uint32_t psx_mem_load_helper(PsxReadFn f, PsxReadFn def, uint32_t a, uint32_t w,
                                                                      int region) {
    uint64_t* helper = &g_psx_direct_memory_stats.load_helper_ram;
    helper[region]++;
    if (f != def) {
        if (w == 1) psx_hr_bus_callbacks.mem_callback_load_u8++;
        else if (w == 2) psx_hr_bus_callbacks.mem_callback_load_u16++;
        else psx_hr_bus_callbacks.mem_callback_load_u32++;
    }
    return f(a);
}

/* Load of w bytes: direct from RAM when allowed and inside the mirror, else
 * through the callback (address unchanged). */
static inline __attribute__((always_inline)) uint32_t psx_mem_load(PsxReadFn f, PsxReadFn def, uint32_t a, uint32_t w,
                                                                   uint32_t offset_mask) {
    int region = psx_mem_region(a);
    if (f == def && region == PSX_MEM_RAM && psx_mem_direct_allowed() && g_psx_ram) {
        uint32_t o = a & g_psx_ram_mask & offset_mask;
        if (o + (w - 1u) <= g_psx_ram_mask) {
            uint32_t v = 0;
            memcpy(&v, g_psx_ram + o, w);
            g_psx_direct_memory_stats.load_inline_ram++;
            if (w == 1) g_psx_memory_width_stats.mem_inline_load_ram_u8++;
            else if (w == 2) g_psx_memory_width_stats.mem_inline_load_ram_u16++;
            else g_psx_memory_width_stats.mem_inline_load_ram_u32++;
            return v;
        }
    }
    return psx_mem_load_helper(f, def, a, w, region);
}

/* Store of w bytes through the callback, counted by region; the bus's own
 * store function goes through the execution layer's guest store
 * (runtime/dispatch/guest_calls.h), which counts it and does what the bus
 * does. */
static inline __attribute__((always_inline)) void psx_mem_store(PsxWriteFn f, PsxWriteFn def, uint32_t a, uint32_t v,
                                                                uint32_t w) {
    const uint32_t c = w == 4 ? v : v & ((1u << (8u * w)) - 1u);
    if (f != def) {
        uint64_t* helper = &g_psx_direct_memory_stats.store_helper_ram;
        helper[psx_mem_region(a)]++;
        if (w == 1) psx_hr_bus_callbacks.mem_callback_store_u8++;
        else if (w == 2) psx_hr_bus_callbacks.mem_callback_store_u16++;
        else psx_hr_bus_callbacks.mem_callback_store_u32++;
        f(a, c);
    } else if (w == 4) {
        psx_guest_store_word(a, c);
    } else if (w == 2) {
        psx_guest_store_half(a, c);
    } else {
        psx_guest_store_byte(a, c);
    }
}

static inline uint32_t psx_native_span_word(PsxReadFn f, uint32_t a) {
    return psx_mem_load(f, psx_read_word, a, 4, 0xFFFFFFFFu);
}
static inline uint32_t psx_native_span_half(PsxReadFn f, uint32_t a) {
    return psx_mem_load(f, psx_read_half, a, 2, 0xFFFFFFFFu);
}
static inline uint32_t psx_native_span_byte(PsxReadFn f, uint32_t a) {
    return psx_mem_load(f, psx_read_byte, a, 1, 0xFFFFFFFFu);
}
static inline void psx_native_store_word(PsxWriteFn f, uint32_t a, uint32_t v) { psx_mem_store(f, psx_write_word, a, v, 4); }
static inline void psx_native_store_half(PsxWriteFn f, uint32_t a, uint32_t v) { psx_mem_store(f, psx_write_half, a, v, 2); }
static inline void psx_native_store_byte(PsxWriteFn f, uint32_t a, uint32_t v) { psx_mem_store(f, psx_write_byte, a, v, 1); }

/* The aligned word under an unaligned access; the callback gets the aligned
 * address. */
static inline uint32_t psx_mem_load_aligned(PsxReadFn f, uint32_t a) {
    return psx_mem_load(f, psx_read_word, a & 0xFFFFFFFCu, 4, 0x1FFFFFFCu);
}

static inline uint32_t psx_lwl(PsxReadFn f, uint32_t a, uint32_t r) {
    uint32_t m = psx_mem_load_aligned(f, a);
    switch (a & 3u) {
    case 0: return (m << 24) | (r & 0x00FFFFFFu);
    case 1: return (m << 16) | (r & 0x0000FFFFu);
    case 2: return (m << 8) | (r & 0x000000FFu);
    default: return m;
    }
}

static inline uint32_t psx_lwr(PsxReadFn f, uint32_t a, uint32_t r) {
    uint32_t m = psx_mem_load_aligned(f, a);
    switch (a & 3u) {
    case 0: return m;
    case 1: return (r & 0xFF000000u) | (m >> 8);
    case 2: return (r & 0xFFFF0000u) | (m >> 16);
    default: return (r & 0xFFFFFF00u) | (m >> 24);
    }
}

static inline void psx_swl(CPUState* c, uint32_t a, uint32_t r) {
    uint32_t b = a & 0xFFFFFFFCu;
    uint32_t m = c->read_word(b);
    uint32_t w;
    switch (a & 3u) {
    case 0: w = (m & 0xFFFFFF00u) | (r >> 24); break;
    case 1: w = (m & 0xFFFF0000u) | (r >> 16); break;
    case 2: w = (m & 0xFF000000u) | (r >> 8); break;
    default: w = r; break;
    }
    psx_mem_store(c->write_word, psx_write_word, b, w, 4);
}

static inline void psx_swr(CPUState* c, uint32_t a, uint32_t r) {
    uint32_t b = a & 0xFFFFFFFCu;
    uint32_t m = c->read_word(b);
    uint32_t w;
    switch (a & 3u) {
    case 0: w = r; break;
    case 1: w = (m & 0x000000FFu) | (r << 8); break;
    case 2: w = (m & 0x0000FFFFu) | (r << 16); break;
    default: w = (m & 0x00FFFFFFu) | (r << 24); break;
    }
    psx_mem_store(c->write_word, psx_write_word, b, w, 4);
}

#ifdef __cplusplus
}
#endif

#endif
