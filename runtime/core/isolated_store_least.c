/* Smallest working form of isolated and render-pass stores: an isolated
 * store reaches only the instruction-cache tags, a render-pass store is
 * dropped and every render-pass read is allowed.
 * render_pass_mmio_read_allowed belongs to presentation and moves there
 * when it is built; the isolated-store module replaces the rest. */
#include "runtime/core/isolated_store.h"

#include "psx_memory.h"
#include "runtime/core/icache.h"

void isc_store(uint32_t address, uint32_t value, int width) {
    (void)width;
    psx_icache_isc_store(cache_ctrl, address, value);
}
void render_pass_store(uint32_t address, uint32_t value, int width) { (void)address; (void)value; (void)width; }
int render_pass_mmio_read_allowed(uint32_t address, int width) {
    (void)address; (void)width;
    return 1;
}
