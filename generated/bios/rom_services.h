/* Shorthands of the ROM service routines: guest register names, calls whose
 * return address is the next resume point, kernel calls and stack frames.
 * A ROM routine's own addresses are KSEG1 (0xBFC0xxxx); resume labels are
 * L_BFC0xxxx and each block's charge is C_xxxx of the routine's table. */
#ifndef TAMARIND_GENERATED_BIOS_ROM_SERVICES_H
#define TAMARIND_GENERATED_BIOS_ROM_SERVICES_H

#include "zovirarodu_routines.h"

#include "guest_registers.h"
/* A ROM address of the routine's own code. */
#define ROM(x) (0xBFC00000u | (uint32_t)(0x##x))

/* The block of resume point x: its label and its charge. */
#define RBLOCK(x)   \
    L_BFC0##x:      \
    PSX_BLOCK(C_##x)

/* A guest call that returns to the resume point x, where the next block
 * starts. */
#define RCALL(target, x)                   \
    PSX_CALL((target), ROM(x));            \
    RBLOCK(x)

/* Kernel function n of the table behind vector (0xA0, 0xB0 or 0xC0). */
#define KCALL(vector, n, x)                    \
    PSX_KERNEL_CALL((vector), (n), ROM(x)); \
    RBLOCK(x)
#define KJUMP(vector, n) PSX_KERNEL_JUMP((vector), (n))

/* Branch to resume point x of the routine, with its interrupt check; the
 * not-taken path continues at resume point f. */
#define RGOTO(x) PSX_GOTO(L_BFC0##x, ROM(x))
#define RIF(cond, x, f)                                           \
    do {                                                          \
        PSX_GOTO_IF((cond), L_BFC0##x, ROM(x), ROM(f));           \
        goto L_BFC0##f;                                           \
    } while (0)

/* Open a frame of n bytes and save the listed words: SAVE(offset, reg, pc). */
#define FRAME_OPEN(n) (SP -= (uint32_t)(n))
#define SAVE(off, reg, pc) PSX_SW(SP + (uint32_t)(off), (reg), ROM(pc))
#define LOAD(reg, off, pc) PSX_LW((reg), SP + (uint32_t)(off), ROM(pc))

#endif
