// Smallest working form of the movie decoder ports: an idle decoder that
// takes nothing and has nothing to give. The decoder replaces these in place.
#include "runtime/mdec/mdec.h"

extern "C" {

uint32_t mdec_read(uint32_t address) { return address == 0x1F801824u ? 0x80040000u : 0; }
void mdec_write(uint32_t, uint32_t) {}
int mdec_dma_write_ready(void) { return 0; }
void mdec_dma_write_word(uint32_t) {}
uint32_t mdec_dma_write_words(const uint32_t*, uint32_t) { return 0; }
int mdec_dma_read_ready(void) { return 0; }
uint32_t mdec_dma_read_word(void) { return 0; }
void mdec_debug_dma_in_start(uint32_t) {}
void mdec_debug_dma_in_end(uint32_t, uint32_t) {}
void mdec_debug_dma_out_start(uint32_t) {}
void mdec_debug_dma_out_end(uint32_t, uint32_t) {}

}  // extern "C"
