/* What every test program shares: the end of the run. */
#include "kernel.h"

void guest_exit(int code) __attribute__((noreturn));
void guest_exit(int code) { finish(code); }

void display_setup(void) {
    k_SendGP1Command(0x00000000);
    k_SendGP1Command(0x08000001); /* 320 x 240, 15-bit */
    k_SendGP1Command(0x05000000); /* display area at 0, 0 */
    k_SendGP1Command(0x06C60260); /* horizontal range */
    k_SendGP1Command(0x07042018); /* vertical range */
    k_GPU_cw(0xE1000400);         /* drawing to the display area allowed */
    k_GPU_cw(0xE3000000);
    k_GPU_cw(0xE4000000 | (239 << 10) | 319);
    k_GPU_cw(0xE5000000);
}
