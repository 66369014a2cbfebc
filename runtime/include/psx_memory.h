/* Guest memory: main RAM window, scratchpad, BIOS ROM and the RAM mirror. */
#ifndef TAMARIND_PSX_MEMORY_H
#define TAMARIND_PSX_MEMORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_ram_mask; /* 0x1FFFFF (2 MiB) or 0x7FFFFF (8 MiB) */
extern uint32_t g_psx_ram_size; /* 0x200000 or 0x800000 */

#ifdef __cplusplus
}
#endif

#endif
