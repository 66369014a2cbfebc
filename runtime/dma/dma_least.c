/* Smallest working form of the DMA controller: registers hold what is
 * written, and a started channel finishes at once without moving data (its
 * busy bits drop), so guest code waiting on it goes on. No interrupt is ever
 * raised. The DMA module replaces this file. */
#include "runtime/dma/dma.h"

int32_t g_dma_cur_ch = -1;
uint32_t g_dma_cur_madr;
uint32_t g_dma_cur_bcr;
uint32_t g_dma_initiator_pc;
uint32_t g_dma_exec_depth;

static uint32_t s_regs[32];

static uint32_t reg_index(uint32_t address) { return ((address - 0x1F801080u) >> 2) & 31u; }

static void store(uint32_t address, uint32_t value) {
    uint32_t i = reg_index(address);
    /* CHCR of channels 0..6: start/busy (bit 24) and trigger (bit 28). */
    if (i < 28 && (i & 3) == 2) value &= ~((1u << 24) | (1u << 28));
    s_regs[i] = value;
}

void dma_init(void) {
    for (int i = 0; i < 32; ++i) s_regs[i] = 0;
    s_regs[reg_index(0x1F8010F0u)] = 0x07654321u;
    g_dma_cur_ch = -1;
    g_dma_exec_depth = 0;
}
uint32_t dma_read(uint32_t address) { return s_regs[reg_index(address)]; }
void dma_write(uint32_t address, uint32_t value) { store(address, value); }
void dma_write_masked(uint32_t address, uint32_t value, uint32_t mask) {
    uint32_t old = s_regs[reg_index(address)];
    store(address, (old & ~mask) | (value & mask));
}
void dma_advance(uint32_t cycles) { (void)cycles; }
uint32_t dma_cycles_to_internal_event(void) { return 0xFFFFFFFFu; }
uint32_t dma_cycles_to_irq(uint32_t mask) { (void)mask; return 0xFFFFFFFFu; }
uint32_t dma_cycles_to_deliverable_irq(uint32_t mask) { (void)mask; return 0xFFFFFFFFu; }
