/* A picture that changes in every frame, as a game's does: each pass fills
 * the whole 320 x 240 screen with a new shade and draws a shaded triangle a
 * step further on, three passes a frame, then waits for the vertical blank.
 * Prints "moving: drawing" once the display is on. With STOP=n it stops
 * after n frames, prints "moving: held", and keeps the last picture while it
 * waits for vertical blanks for ever. */
#include "kernel.h"

static void pass(u32 n) {
    static u32 words[6];
    const u32 shade = (n * 3) & 0xFF;
    words[0] = 0x02000000 | (shade << 16) | ((255 - shade) << 8) | ((n * 7) & 0xFF);
    words[1] = 0;
    words[2] = (240 << 16) | 320;
    k_GPU_cwp(words, 3);
    /* The triangle walks right two pixels a pass and starts over. */
    const u32 x = (n * 2) % 200;
    words[0] = 0x30000000 | 0x0000FF; /* shaded triangle */
    words[1] = (20 << 16) | (x + 10);
    words[2] = 0x30000000 | 0x00FF00;
    words[3] = (90 << 16) | (x + 110);
    words[4] = 0x30000000 | 0xFF0000;
    words[5] = (220 << 16) | (x + 30);
    k_GPU_cwp(words, 6);
}

int main(void) {
    display_setup();
    pass(0);
    k_SendGP1Command(0x03000000); /* display enabled */
    k_printf("moving: drawing\n");
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    /* The vertical-blank interrupt marks the event. */
    I_MASK |= 1;
    k_ExitCriticalSection();
    u32 n = 1;
    for (u32 frame = 0;; ++frame) {
#ifdef STOP
        if (frame == STOP) break;
#endif
        for (int i = 0; i < 3; ++i) pass(n++);
        k_WaitEvent(vblank);
    }
    k_printf("moving: held\n");
    for (;;) k_WaitEvent(vblank);
    return 0;
}
