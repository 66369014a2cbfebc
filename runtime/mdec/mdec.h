/* The movie decoder as the bus and the DMA controller see it. */
#ifndef TAMARIND_MDEC_H
#define TAMARIND_MDEC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint32_t mdec_read(uint32_t address);             /* 0x1F801820 data, 0x1F801824 status */
void mdec_write(uint32_t address, uint32_t value); /* 0x1F801820 command/param, 0x1F801824 control */
int mdec_dma_write_ready(void);
void mdec_dma_write_word(uint32_t word);
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count);
int mdec_dma_read_ready(void);
uint32_t mdec_dma_read_word(void);
void mdec_debug_dma_in_start(uint32_t address);
void mdec_debug_dma_in_end(uint32_t address, uint32_t words);
void mdec_debug_dma_out_start(uint32_t address);
void mdec_debug_dma_out_end(uint32_t address, uint32_t words);

#ifdef __cplusplus
}
#endif

#endif
