/* Smallest working form of the CD-ROM controller: an empty drive that never
 * answers and never interrupts. The drive module replaces this file. */
#include "runtime/cdrom/cdrom.h"

/* Parameter FIFO empty (bit 3) and not full (bit 4). */
uint8_t cdrom_read(uint32_t port) { return port == 0x1F801800u ? 0x18u : 0u; }
void cdrom_write(uint32_t port, uint32_t value) { (void)port; (void)value; }
void cdrom_advance(uint32_t n) { (void)n; }
uint32_t cdrom_cycles_to_irq(uint32_t mask) { (void)mask; return 0xFFFFFFFFu; }
uint32_t cdrom_dma_read(void) { return 0; }
int cdrom_dma_ready(void) { return 0; }
int cdrom_dma_sector_word_count(void) { return 512; }
int cdrom_get_setloc_lba(void) { return -1; }
int cdrom_load_in_progress(void) { return 0; }
