/* An ordering table sent to the GPU by DMA, as a game sends its drawing: an
 * empty entry, a fill, and an upload whose data words run on into the next
 * node. Then both rectangles are read back through GPUREAD and printed with
 * the channel's address after the list. */
#include "kernel.h"

#define GP0 REG32(0x1F801810)
#define GPUREAD REG32(0x1F801810)
#define DPCR REG32(0x1F8010F0)
#define D2_MADR REG32(0x1F8010A0)
#define D2_BCR REG32(0x1F8010A4)
#define D2_CHCR REG32(0x1F8010A8)

static u32 table[12];

static u32 link(int words, const u32* next) { return ((u32)words << 24) | ((u32)next & 0xFFFFFF); }

static void read_back(int x, int y, int w, int h) {
    GP0 = 0xC0000000;
    GP0 = ((u32)y << 16) | (u32)x;
    GP0 = ((u32)h << 16) | (u32)w;
}

int main(void) {
    display_setup();
    u32* empty = &table[0];
    u32* fill = &table[1];
    u32* upload = &table[5];
    u32* rest = &table[10];
    fill[1] = 0x020000FF; /* red, at 32, 8, 16 x 2 */
    fill[2] = (8 << 16) | 32;
    fill[3] = (2 << 16) | 16;
    upload[1] = 0xA0000000; /* 2 x 2 at 100, 20 */
    upload[2] = (20 << 16) | 100;
    upload[3] = (2 << 16) | 2;
    upload[4] = 0x22221111;
    rest[1] = 0x44443333;
    empty[0] = link(0, fill);
    fill[0] = link(3, upload);
    upload[0] = link(4, rest);
    rest[0] = link(1, (const u32*)0xFFFFFF);

    k_SendGP1Command(0x04000002); /* DMA from the CPU to GP0 */
    DPCR |= 0x800;
    D2_MADR = (u32)empty & 0xFFFFFF;
    D2_BCR = 0;
    D2_CHCR = 0x01000401; /* linked list, from RAM, start */
    while (D2_CHCR & 0x01000000) {
    }
    const u32 end = D2_MADR;
    k_SendGP1Command(0x04000000);
    read_back(32, 8, 2, 1);
    const u32 red = GPUREAD;
    read_back(100, 20, 2, 2);
    const u32 top = GPUREAD;
    const u32 bottom = GPUREAD;
    k_printf("ordering table: %x %x %x %x\n", red, top, bottom, end);
    return 0;
}
