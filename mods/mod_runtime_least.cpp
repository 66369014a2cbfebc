// Smallest working form of the mod runtime's disc services: no mod plan is
// ever committed here, so the disc is always the stock disc.
#include "mods/mod_runtime.h"

extern "C" {

uint32_t mod_runtime_disc_extent_start(void) { return 0; }
uint32_t mod_runtime_disc_sector_count(uint32_t stock_sector_count) { return stock_sector_count; }
int mod_runtime_read_disc_extent(uint32_t, int, uint8_t*, uint32_t) { return 0; }
int mod_runtime_patch_disc_sector(int, int, uint8_t*, int) { return 0; }
int mod_runtime_cdda_track_count(void) { return 0; }
uint32_t mod_runtime_cdda_track_start(int) { return 0; }
int mod_runtime_read_cdda_sector(uint32_t, uint8_t*, uint32_t, int*) { return 0; }

}
