/* Smallest working form of the translated ROM sector read, which the native
 * replacement hands the resume points it does not take itself (a re-entry
 * inside the position arithmetic, a wait loop or an error branch after an
 * interrupt was taken there) and the entries beyond the last sector: the run
 * stops with the resume point named. The translated ROM start-up's CD-ROM
 * access layer replaces this file. */
#include <stdio.h>

#include "debug/psx_fatal.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"

void psx_lle_Zovirarodu_func_1FC03A78(CPUState* ctx) {
    char text[96];
    snprintf(text, sizeof text, "translated ROM sector read not built (resume point 0x%08X, a1=0x%08X)", ctx->pc,
             ctx->gpr[PSX_REG_A1]);
    psx_fatal_halt(text);
}
