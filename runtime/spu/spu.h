/* The sound processor as the bus and the DMA controller see it. Registers are
 * 16 bits wide at 0x1F801C00..0x1F801FFF. */
#ifndef TAMARIND_SPU_H
#define TAMARIND_SPU_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint16_t spu_read(uint32_t address);
void spu_write(uint32_t address, uint16_t value);
uint16_t spu_ctrl_read(void); /* bit 6: interrupt enable */
void spu_dma_write(uint32_t word);
uint32_t spu_dma_read(void);
void audio_trace_event(int kind, uint32_t a, uint32_t b);

/* The register file back to zero. */
void spu_reset(void);

#ifdef __cplusplus
}
#endif

#endif
