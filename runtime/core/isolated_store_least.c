/* Smallest working form of isolated and render-pass stores: an isolated
 * store reaches no memory (there is no cache model yet to take it), a
 * render-pass store is dropped and every render-pass read is allowed.
 * render_pass_mmio_read_allowed belongs to presentation and moves there
 * when it is built; the isolated-store module replaces the rest. */
#include "runtime/core/isolated_store.h"

void isc_store(uint32_t address, uint32_t value, int width) { (void)address; (void)value; (void)width; }
void render_pass_store(uint32_t address, uint32_t value, int width) { (void)address; (void)value; (void)width; }
int render_pass_mmio_read_allowed(uint32_t address, int width) {
    (void)address; (void)width;
    return 1;
}
