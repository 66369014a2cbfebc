/* One picture, drawn once and kept: a red field of 320 x 240 with a green
 * square in its top-left corner and a blue one in its bottom-right corner.
 * Then the program only waits for vertical blanks, for ever, so that what a
 * window shows afterwards (after a resize, say) is the host's presentation
 * of that one picture and nothing the guest drew later. */
#include "kernel.h"

static void fill(int x, int y, int w, int h, u32 colour) {
    static u32 words[3];
    words[0] = 0x02000000 | colour;
    words[1] = ((u32)y << 16) | (u32)x;
    words[2] = ((u32)h << 16) | (u32)w;
    k_GPU_cwp(words, 3);
}

int main(void) {
    display_setup();
    fill(0, 0, 320, 240, 0x0000FF);
    fill(0, 0, 48, 48, 0x00FF00);
    fill(272, 192, 48, 48, 0xFF0000);
    k_SendGP1Command(0x03000000); /* display enabled */
    k_printf("still: drawn\n");
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    for (;;) k_WaitEvent(vblank);
    return 0;
}
