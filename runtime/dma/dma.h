/* The DMA controller as the bus and the scheduler see it, and the stamp of
 * the transfer in progress that the bus and the memory helpers read.
 * Registers at 0x1F801080..0x1F8010FF. */
#ifndef TAMARIND_DMA_H
#define TAMARIND_DMA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_dma_cur_ch;       /* channel moving words, -1 when none */
extern uint32_t g_dma_cur_madr;
extern uint32_t g_dma_cur_bcr;
extern uint32_t g_dma_initiator_pc; /* guest PC of the store that started it */
extern uint32_t g_dma_exec_depth;   /* nonzero while the controller moves words */

void dma_init(void);
uint32_t dma_read(uint32_t address);
void dma_write(uint32_t address, uint32_t value);
/* Partial write for byte and halfword stores: bits of value where mask is 1. */
void dma_write_masked(uint32_t address, uint32_t value, uint32_t mask);
void dma_advance(uint32_t cycles);
uint32_t dma_cycles_to_internal_event(void);
/* Both 0xFFFFFFFF when bit 3 of mask is clear. */
uint32_t dma_cycles_to_irq(uint32_t mask);
uint32_t dma_cycles_to_deliverable_irq(uint32_t mask);

#ifdef __cplusplus
}
#endif

#endif
