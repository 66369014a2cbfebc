/* Smallest working form of the cycle counter and interrupt status, so device
 * modules can be built and tested before the scheduler and the interrupt
 * controller exist. The machine core replaces these definitions in place. */
#include "psx_cycles.h"
#include "psx_irq.h"

uint64_t psx_cycle_count;
uint64_t psx_next_service_cycle;
uint32_t i_stat;
uint32_t i_mask;

uint64_t psx_get_cycle_count(void) { return psx_cycle_count; }

void psx_irq_raise(int line, int note) {
    (void)note;
    i_stat |= 1u << (line & 31);
}

#include "psx_memory.h"

uint32_t g_psx_ram_mask = 0x1FFFFF;
uint32_t g_psx_ram_size = 0x200000;
