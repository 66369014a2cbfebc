/* Native-code validity over guest RAM, as the bus and memory start-up see
 * it: the reset at boot and the structures exposed to compiled shards. */
#ifndef TAMARIND_CORE_RAM_VALIDITY_H
#define TAMARIND_CORE_RAM_VALIDITY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_text_write_lo; /* reference text image window, physical */
extern uint32_t g_psx_text_write_hi;
extern uint32_t g_psx_overlay_watch_bitmap[64]; /* one bit per 4 KiB RAM page */

void dirty_ram_reset_for_boot(void);

#ifdef __cplusplus
}
#endif

#endif
