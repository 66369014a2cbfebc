/* The render pass's read screen: while a render transaction runs, a guest
 * read of a device register whose read has side effects (serial port,
 * CD-ROM, MDEC, sound processor) cannot be undone by the transaction's
 * checkpoint, so it is refused and answers 0. The transaction installs what
 * happens next (its fault report and its way out of the guest run). */
#include "runtime/gpu/gl/render_pass.h"

#include "runtime/core/cycle_freeze.h"

static uint64_t s_device_read_faults;
static RenderPassReadRefusedFn s_refused;

static int in(uint32_t p, uint32_t lo, uint32_t hi) { return p >= lo && p <= hi; }

static int refused_range(uint32_t address) {
    const uint32_t p = address & 0x1FFFFFFFu;
    return in(p, 0x1F801040u, 0x1F80105Fu) || in(p, 0x1F801800u, 0x1F801803u) || in(p, 0x1F801820u, 0x1F801827u) ||
           in(p, 0x1F801C00u, 0x1F801FFFu);
}

int render_pass_mmio_read_allowed(uint32_t address, int width) {
    if (!g_psx_render_pass_active || !refused_range(address)) return 1;
    ++s_device_read_faults;
    if (s_refused) s_refused(address & 0x1FFFFFFFu, (uint32_t)width);
    return 0;
}

void render_pass_set_read_refused_hook(RenderPassReadRefusedFn fn) { s_refused = fn; }

uint64_t render_pass_device_read_faults(void) { return s_device_read_faults; }

void render_pass_reset(void) { s_device_read_faults = 0; }
