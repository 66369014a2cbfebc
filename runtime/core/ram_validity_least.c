/* Smallest working form of the native-code validity tracker: nothing is
 * watched, so there is nothing to reset. The tracker replaces this file. */
#include "runtime/core/ram_validity.h"

uint32_t g_psx_text_write_lo;
uint32_t g_psx_text_write_hi;
uint32_t g_psx_overlay_watch_bitmap[64];

void dirty_ram_reset_for_boot(void) {}
