/* The movie decoder driven as a game's movie player drives it: tables
 * uploaded through the data port, then one monochrome block decoded twice,
 * once fed and drained through the data port and once through DMA channels
 * 0 and 1. The block holds only a DC value, so with a flat scale table all
 * 64 samples come out equal: DC 400, quantiser 1 and scale 0x7FF8 give the
 * sample 100, read as 0xE4 unsigned. */
#include "kernel.h"

#define MDEC_DATA REG32(0x1F801820)
#define MDEC_CTRL REG32(0x1F801824)
#define DPCR REG32(0x1F8010F0)
#define MADR(ch) REG32(0x1F801080 + 16 * (ch))
#define BCR(ch) REG32(0x1F801084 + 16 * (ch))
#define CHCR(ch) REG32(0x1F801088 + 16 * (ch))

static u32 input[2] = {0x28000001, 0xFE000190};
static u32 output[16];

static int all_equal(const u32* words, int n, u32 value) {
    for (int i = 0; i < n; ++i)
        if (words[i] != value) return 0;
    return 1;
}

static int wait_idle(int ch) {
    for (int n = 0; n < 100000; ++n)
        if (!(CHCR(ch) & 0x01000000)) return 1;
    return 0;
}

int main(void) {
    MDEC_CTRL = 0x80000000;
    MDEC_DATA = 0x40000000; /* luminance table: all 1 */
    for (int i = 0; i < 16; ++i) MDEC_DATA = 0x01010101;
    MDEC_DATA = 0x60000000; /* scale table: all 0x7FF8 */
    for (int i = 0; i < 32; ++i) MDEC_DATA = 0x7FF87FF8;

    MDEC_DATA = input[0];
    MDEC_DATA = input[1];
    u32 pending = MDEC_CTRL;
    for (int i = 0; i < 16; ++i) output[i] = MDEC_DATA;
    u32 drained = MDEC_CTRL;
    k_printf("mdec port: %d %x %d\n", all_equal(output, 16, 0xE4E4E4E4), output[0],
             (pending & 0x40000000) != 0 && (drained & 0x40000000) == 0);

    for (int i = 0; i < 16; ++i) output[i] = 0;
    MDEC_CTRL = 0x60000000; /* DMA in and out */
    DPCR |= 0x88;
    MADR(0) = (u32)input;
    BCR(0) = 1 << 16 | 2;
    CHCR(0) = 0x01000201;
    int in_done = wait_idle(0);
    MADR(1) = (u32)output;
    BCR(1) = 1 << 16 | 16;
    CHCR(1) = 0x01000200;
    int out_done = wait_idle(1);
    k_printf("mdec dma: %d %d %d %x\n", in_done, out_done, all_equal(output, 16, 0xE4E4E4E4), output[15]);
    finish(0);
}
