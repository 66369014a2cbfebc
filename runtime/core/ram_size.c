/* The main-RAM size request is only a wish until memory initialisation applies
 * it; from then on every RAM access follows the applied mask. */
#include "runtime/core/ram_size.h"

#include "psx_memory.h"

static int s_ram_8mb_requested;

int psx_mod_set_main_ram_8mb(int on) {
    s_ram_8mb_requested = on != 0;
    return 1;
}

void psx_ram_reset_size_request(void) { s_ram_8mb_requested = 0; }

uint32_t psx_ram_apply_size_request(void) {
    if (s_ram_8mb_requested) {
        g_psx_ram_mask = 0x7FFFFF;
        g_psx_ram_size = 0x800000;
    } else {
        g_psx_ram_mask = 0x1FFFFF;
        g_psx_ram_size = 0x200000;
    }
    return g_psx_ram_mask;
}

uint32_t memory_get_ram_bytes(void) { return g_psx_ram_size; }

int psx_ram_8mb_active(void) { return g_psx_ram_size > 0x200000 ? 1 : 0; }
