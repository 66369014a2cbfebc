/* One picture, drawn once and kept, as a game's still screen is: a dark
 * field with one white triangle whose long edges are shallow slopes. At the
 * native resolution such an edge climbs in steps of whole guest pixels; a
 * renderer that draws at a higher internal resolution climbs it in finer
 * steps, so a picture of the window tells the two apart. Prints
 * "slope: drawn", then waits for vertical blanks for ever (interrupts on, so
 * frames go by). With EVERY_FRAME defined it draws the picture again in
 * every frame. */
#include "kernel.h"

static void frame(void) {
    static u32 words[7];
    words[0] = 0x02000000 | 0x202020; /* dark field */
    words[1] = 0;
    words[2] = (240 << 16) | 320;
    k_GPU_cwp(words, 3);
    words[0] = 0x20000000 | 0xFFFFFF; /* flat triangle */
    words[1] = (30 << 16) | 20;
    words[2] = (70 << 16) | 300;
    words[3] = (210 << 16) | 40;
    k_GPU_cwp(words, 4);
}

int main(void) {
    display_setup();
    frame();
    k_SendGP1Command(0x03000000); /* display enabled */
    k_printf("slope: drawn\n");
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    /* The vertical-blank interrupt marks the event. */
    I_MASK |= 1;
    k_ExitCriticalSection();
    for (;;) {
        k_WaitEvent(vblank);
#ifdef EVERY_FRAME
        frame();
#endif
    }
    return 0;
}
