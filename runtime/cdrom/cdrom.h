/* The CD-ROM controller as the bus, the scheduler and the DMA controller see
 * it. Ports are 0x1F801800..0x1F801803. */
#ifndef TAMARIND_CDROM_H
#define TAMARIND_CDROM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint8_t cdrom_read(uint32_t port);
void cdrom_write(uint32_t port, uint32_t value); /* low byte counts */
void cdrom_advance(uint32_t n);                  /* may raise line 2 */
/* 0xFFFFFFFF unless bit 2 of mask is set; else cycles to the drive's next
 * interrupt-producing event (at most 0x7FFFFFFF), 0xFFFFFFFF when none. */
uint32_t cdrom_cycles_to_irq(uint32_t mask);
uint32_t cdrom_dma_read(void);
int cdrom_dma_ready(void);
int cdrom_dma_sector_word_count(void);
int cdrom_get_setloc_lba(void);
int cdrom_load_in_progress(void);

#ifdef __cplusplus
}
#endif

#endif
