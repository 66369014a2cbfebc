// Smallest working form of the mod runtime: no mod plan is ever committed and
// no plugin is active, so the disc is always the stock disc and the
// vertical-blank hook has nothing to call; no disc is requested and no
// frame hook is registered.
#include "mods/mod_runtime.h"
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint32_t mod_runtime_disc_extent_start(void) { return 0; }
uint32_t mod_runtime_disc_sector_count(uint32_t stock_sector_count) { return stock_sector_count; }
int mod_runtime_read_disc_extent(uint32_t, int, uint8_t*, uint32_t) { return 0; }
int mod_runtime_patch_disc_sector(int, int, uint8_t*, int) { return 0; }
int mod_runtime_cdda_track_count(void) { return 0; }
uint32_t mod_runtime_cdda_track_start(int) { return 0; }
int mod_runtime_read_cdda_sector(uint32_t, uint8_t*, uint32_t, int*) { return 0; }

void mod_runtime_on_vblank(void) {}

int mod_runtime_disc_request(int* armed) {
    if (armed) *armed = 0;
    return 0;
}

const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}

}  // extern "C"
