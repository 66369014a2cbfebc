/* Loads and starts the program SECOND.EXE from the disc through the
 * kernel's LoadExec, as a game's loader hands over to its main program. The
 * call only returns when the load failed. */
#include "kernel.h"

int main(void) {
    k_printf("loading the second program\n");
    int r = k_LoadExec("cdrom:\\SECOND.EXE;1", 0x801FFF00, 0);
    k_printf("LoadExec returned %d\n", r);
    finish(1);
}
