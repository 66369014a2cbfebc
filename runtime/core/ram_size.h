/* Main RAM size selection: 2 MiB normally, 8 MiB when a mod asks for it.
 * The applied size and mirror mask are g_psx_ram_size / g_psx_ram_mask
 * (psx_memory.h). */
#ifndef TAMARIND_CORE_RAM_SIZE_H
#define TAMARIND_CORE_RAM_SIZE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int psx_mod_set_main_ram_8mb(int on); /* always 1: the request is taken */
void psx_ram_reset_size_request(void);
/* Applies the request (memory initialisation): sets g_psx_ram_mask and
 * g_psx_ram_size and returns the mask. */
uint32_t psx_ram_apply_size_request(void);
uint32_t memory_get_ram_bytes(void);
int psx_ram_8mb_active(void);

#ifdef __cplusplus
}
#endif

#endif
