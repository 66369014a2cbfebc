/* Smallest working form of the render pass's read screen (presentation), as
 * the machine core uses it, without an abort point to jump back to.
 * Presentation replaces this file. */
#include "runtime/gpu/render_pass.h"

#include <stdio.h>
#include <string.h>

#include "runtime/core/cycle_freeze.h"

static uint64_t s_device_read_faults;

static int in(uint32_t p, uint32_t lo, uint32_t hi) { return p >= lo && p <= hi; }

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
