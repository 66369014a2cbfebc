/* The sound processor driven register by register, as a game's sound driver
 * does: one looping ADPCM block is written into sound RAM through the
 * transfer FIFO, voice 0 is keyed on at full volume, and the sound-RAM
 * interrupt is set on the block so that the voice's first decode raises it.
 * The voice then plays for 30 frames before the run ends; built with
 * FOREVER it goes on, keyed off and on again every 8 frames so that its
 * loudness has a shape to follow. */
#include "kernel.h"

#define SPU16(o) (*(volatile unsigned short*)(0x1F801C00 + (o)))
#define SPUCNT SPU16(0x1AA)
#define SPUSTAT SPU16(0x1AE)

enum { BLOCK = 0x1000 };

int main(void) {
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    I_MASK |= 1;
    k_ExitCriticalSection();

    SPUCNT = 0;
    SPU16(0x180) = 0x3FFF; /* main volume */
    SPU16(0x182) = 0x3FFF;
    /* One block: shift 0, filter 0, loop start + end + repeat, then a
     * square wave of nibbles 7 and -8. */
    SPU16(0x1A6) = BLOCK / 8;
    SPU16(0x1A8) = 0x0700;
    for (int i = 0; i < 7; ++i) SPU16(0x1A8) = i & 1 ? 0x8888 : 0x7777;
    SPU16(0x1A6) = BLOCK / 8;
    SPU16(0x1A4) = BLOCK / 8; /* interrupt on the block's first unit */

    SPU16(0x000) = 0x3FFF; /* voice 0: volume, pitch, start, envelope */
    SPU16(0x002) = 0x3FFF;
    SPU16(0x004) = 0x1000;
    SPU16(0x006) = BLOCK / 8;
    SPU16(0x008) = 0x000F;
    SPU16(0x00A) = 0x0000;
    /* Enabled, unmuted, interrupt on; then point the transfer address away
     * from the block so that only the voice's read hits it. */
    SPU16(0x1A6) = 0x2000 / 8;
    SPUCNT = 0xC040;
    SPU16(0x188) = 0x0001; /* key on voice 0 */

    int irq = 0;
    for (int n = 0; n < 200000 && !irq; ++n) irq = (SPUSTAT & 0x40) != 0;
    unsigned short endx = SPU16(0x19C);
    k_printf("spu: irq %d endx %x\n", irq, endx);
    for (int frame = 0; frame < 30; ++frame) k_WaitEvent(vblank);
    k_printf("spu: played\n");
#ifdef FOREVER
    for (;;) {
        for (int frame = 0; frame < 8; ++frame) k_WaitEvent(vblank);
        SPU16(0x18C) = 0x0001;
        for (int frame = 0; frame < 8; ++frame) k_WaitEvent(vblank);
        SPU16(0x188) = 0x0001;
    }
#endif
    k_CloseEvent(vblank);
    finish(0);
}
