/* How much guest work fits in one frame: a busy loop counts until the next
 * vertical blank, once while the word at 0x80180000 holds 0 and once after
 * the program wrote 0x5A there (a guest cycle scale condition can watch that
 * word). Prints "pace: <before> <after>" and ends the run. */
#include "kernel.h"

#define GATE_WORD REG32(0x80180000)

static u32 frame_work(u32 vblank) {
    k_WaitEvent(vblank);
    u32 n = 0;
    while (!k_TestEvent(vblank)) n++;
    return n;
}

int main(void) {
    GATE_WORD = 0;
    u32 vblank = k_OpenEvent(0xF2000003, 2, 0x2000, 0);
    k_EnableEvent(vblank);
    /* The vertical-blank interrupt marks the event while the loop polls. */
    I_MASK |= 1;
    k_ExitCriticalSection();
    u32 before = frame_work(vblank);
    GATE_WORD = 0x5A;
    /* The condition is looked at on a vertical blank. */
    k_WaitEvent(vblank);
    u32 after = frame_work(vblank);
    k_printf("pace: %d %d\n", (int)before, (int)after);
    k_CloseEvent(vblank);
    finish(0);
}
