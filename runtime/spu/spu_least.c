/* Smallest working form of the sound processor: a silent register file that
 * reads back what was written, with the status register mirroring the
 * control register's mode bits so guest waits on it complete. The sound
 * processor module replaces this file. */
#include "runtime/spu/spu.h"
#include <string.h>

static uint16_t s_regs[0x200];

uint16_t spu_read(uint32_t address) {
    uint32_t index = ((address - 0x1F801C00u) >> 1) & 0x1FFu;
    if (address == 0x1F801DAEu) return (uint16_t)(s_regs[(0x1F801DAAu - 0x1F801C00u) >> 1] & 0x3Fu);
    return s_regs[index];
}
void spu_write(uint32_t address, uint16_t value) { s_regs[((address - 0x1F801C00u) >> 1) & 0x1FFu] = value; }
uint16_t spu_ctrl_read(void) { return s_regs[(0x1F801DAAu - 0x1F801C00u) >> 1]; }
void spu_dma_write(uint32_t word) { (void)word; }
uint32_t spu_dma_read(void) { return 0; }
void audio_trace_event(int kind, uint32_t a, uint32_t b) { (void)kind; (void)a; (void)b; }

void spu_reset(void) { memset(s_regs, 0, sizeof s_regs); }
