/* Smallest working form of the render pass's screens (presentation): the
 * store router and the read screen as the machine core uses them, without
 * an abort point to jump back to. Presentation replaces this file. */
#include "runtime/gpu/render_pass.h"

#include <stdio.h>
#include <string.h>

#include "runtime/core/cycle_freeze.h"

static uint64_t s_device_read_faults;

static void write_le(uint8_t* base, uint32_t off, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) base[off + (uint32_t)i] = (uint8_t)(value >> (8 * i));
}

static int in(uint32_t p, uint32_t lo, uint32_t hi) { return p >= lo && p <= hi; }

int render_pass_store_to(const PsxRenderPassStoreContext* c, uint32_t address, uint32_t value, int width) {
    if (c->isolated) return -1;
    if (address >= 0xC0000000u) return PSX_RP_REFUSED_OTHER;
    uint32_t p = address & 0x1FFFFFFFu;
    if (p < 0x800000u && c->ram_size) {
        uint32_t off = p & (c->ram_size - 1u);
        if (off + (uint32_t)width > c->ram_size) return PSX_RP_REFUSED_OTHER;
        write_le(c->ram, off, value, width);
        return -1;
    }
    if (p - 0x1F800000u < c->scratchpad_size) {
        uint32_t off = p - 0x1F800000u;
        if (off + (uint32_t)width > c->scratchpad_size) return PSX_RP_REFUSED_OTHER;
        write_le(c->scratchpad, off, value, width);
        return -1;
    }
    if (in(p, 0x1F801810u, 0x1F801817u)) {
        uint32_t command = value >> 24;
        int accepted = width == 4 && (p == 0x1F801810u || (p == 0x1F801814u && (command == 0x04u || command == 0x10u)));
        if (!accepted) return PSX_RP_REFUSED_GPU;
    } else if (!in(p, 0x1F801070u, 0x1F801077u) && !in(p, 0x1F8010A0u, 0x1F8010AFu) &&
               !in(p, 0x1F8010E0u, 0x1F8010F7u)) {
        if (in(p, 0x1F801C00u, 0x1F801FFFu)) return PSX_RP_REFUSED_SPU;
        if (in(p, 0x1F801800u, 0x1F801803u)) return PSX_RP_REFUSED_CDROM;
        if (in(p, 0x1F801100u, 0x1F80112Fu)) return PSX_RP_REFUSED_TIMERS;
        if (in(p, 0x1F801080u, 0x1F8010FFu)) return PSX_RP_REFUSED_DMA;
        return PSX_RP_REFUSED_OTHER;
    }
    c->io_write(p, value, width);
    return -1;
}

int render_pass_mmio_read_allowed(uint32_t address, int width) {
    (void)width;
    if (!g_psx_render_pass_active) return 1;
    uint32_t p = address & 0x1FFFFFFFu;
    if (!in(p, 0x1F801040u, 0x1F80105Fu) && !in(p, 0x1F801800u, 0x1F801803u) && !in(p, 0x1F801820u, 0x1F801827u) &&
        !in(p, 0x1F801C00u, 0x1F801FFFu)) {
        return 1;
    }
    if (++s_device_read_faults <= 4) {
        fprintf(stderr, "tamarind: render pass refused a device read at 0x%08X\n", (unsigned)p);
    }
    return 0;
}

uint64_t render_pass_device_read_faults(void) { return s_device_read_faults; }

void render_pass_reset(void) { s_device_read_faults = 0; }

/* No local-view render pass exists in this form. */
int psx_mod_local_view_scope(void) { return 0; }
