/* Root counters 0-2 and their interrupt-mask bits, reached through the
 * address words of the game's data: set a counter's target and mode, read
 * and reset its count, enable and disable its interrupt. The counter number
 * is the low half of the identifier (the kernel's root-counter event
 * classes 0xF2000000..0xF2000003). Leaf routines. */
#include "generated/game/sdk_frame.h"

#define IRQ_REGS_PTR 0x800843ACu
#define TIMER_REGS_PTR 0x800843B0u
#define TIMER_IRQ_BITS 0x800843B4u

enum {
    C_58468 = PSX_KSPAN(0x58468, 0x58478, 0),
    C_58478 = PSX_KSPAN(0x58478, 0x58480, 0),
    C_58480 = PSX_KSPAN(0x58480, 0x584A4, 1),
    C_584A4 = PSX_KSPAN(0x584A4, 0x584AC, 0),
    C_584AC = PSX_KSPAN(0x584AC, 0x584B0, 0),
    C_584B0 = PSX_KSPAN(0x584B0, 0x584B8, 0),
    C_584B8 = PSX_KSPAN(0x584B8, 0x584C0, 0),
    C_584C0 = PSX_KSPAN(0x584C0, 0x584CC, 0),
    C_584CC = PSX_KSPAN(0x584CC, 0x584D8, 0),
    C_584D8 = PSX_KSPAN(0x584D8, 0x584DC, 0),
    C_584DC = PSX_KSPAN(0x584DC, 0x584E4, 0),
    C_584E4 = PSX_KSPAN(0x584E4, 0x584E8, 0),
    C_584E8 = PSX_KSPAN(0x584E8, 0x58500, 1),
    C_58500 = PSX_KSPAN(0x58500, 0x58508, 0),
};

/* Set counter a0: target a1, mode from the flags a2 (mode cleared first). */
PSX_ROUTINE(func_80058468) {
    PSX_ENTER(func_80058468);
    BLOCK(58468);
    T0 = A0 & 0xFFFFu;
    AT = T0 < 3u;
    A3 = 0x48u;
    RIF(AT == 0, 58500, 58478);
    RBLOCK(58478);
    V0 = 0x80080000u;
    V1 = T0 << 4;
    RBLOCK(58480);
    V0 = LW(TIMER_REGS_PTR);
    V1 += V0;
    SH(V1 + 4u, 0, 58490);
    SH(V1 + 8u, A1, 58494);
    AT = T0 < 2u;
    RIF(AT == 0, 584C0, 584A4);
    /* Counters 0 and 1: synchronisation, clock source. */
    RBLOCK(584A4);
    V0 = A2 & 0x10u;
    RIF(V0 == 0, 584B0, 584AC);
    RBLOCK(584AC);
    A3 = 0x49u;
    RBLOCK(584B0);
    V0 = A2 & 1u;
    RIF(V0 != 0, 584D8, 584B8);
    RBLOCK(584B8);
    A3 |= 0x100u;
    RGOTO(584D8);
    /* Counter 2: system clock / 8 unless a2 & 1. */
    RBLOCK(584C0);
    V0 = A2 & 1u;
    RIF(V0 != 0, 584D8, 584CC);
    RBLOCK(584CC);
    A3 = 0x248u;
    RGOTO(584D8);
    RBLOCK(584D8);
    V0 = A2 & 0x1000u;
    RBLOCK(584DC);
    RIF(V0 == 0, 584E8, 584E4);
    RBLOCK(584E4);
    A3 |= 0x10u;
    RBLOCK(584E8);
    V0 = 1;
    T1 = LW(TIMER_REGS_PTR) + (T0 << 4);
    SH(T1 + 4u, A3, 584F8);
    RETURN();
    RBLOCK(58500);
    V0 = 0;
    RETURN();
}

enum {
    C_58508 = PSX_KSPAN(0x58508, 0x58518, 0),
    C_58518 = PSX_KSPAN(0x58518, 0x58534, 2),
    C_58534 = PSX_KSPAN(0x58534, 0x58538, 0),
    C_58538 = PSX_KSPAN(0x58538, 0x58540, 0),
};

/* Count of counter a0 (0 for a number of 3 or more). */
PSX_ROUTINE(func_80058508) {
    PSX_ENTER(func_80058508);
    BLOCK(58508);
    T0 = A0 & 0xFFFFu;
    AT = T0 < 3u;
    RIF(AT == 0, 58534, 58518);
    RBLOCK(58518);
    V0 = LW(TIMER_REGS_PTR) + (T0 << 4);
    V0 = LHU(V0);
    RGOTO(58538);
    RBLOCK(58534);
    V0 = 0;
    RBLOCK(58538);
    RETURN();
}

enum {
    C_58540 = PSX_KSPAN(0x58540, 0x58578, 3),
    C_58578 = PSX_KSPAN(0x58578, 0x585B0, 3),
};

/* Interrupt of counter a0 on: no bound on the number (the word after the
 * three mask bits is read for 3); v0 tells a bad number. */
PSX_ROUTINE(func_80058540) {
    PSX_ENTER(func_80058540);
    BLOCK(58540);
    T0 = A0 & 0xFFFFu;
    V1 = LW(IRQ_REGS_PTR);
    V0 = LW(TIMER_IRQ_BITS + (T0 << 2));
    A1 = LW(V1 + 4u);
    SW(V1 + 4u, A1 | V0, 58568);
    V0 = T0 < 3u;
    RETURN();
}

/* Interrupt of counter a0 off. */
PSX_ROUTINE(func_80058578) {
    PSX_ENTER(func_80058578);
    BLOCK(58578);
    T0 = A0 & 0xFFFFu;
    V1 = LW(IRQ_REGS_PTR);
    V0 = LW(TIMER_IRQ_BITS + (T0 << 2));
    A1 = LW(V1 + 4u);
    SW(V1 + 4u, A1 & ~V0, 585A4);
    V0 = 1;
    RETURN();
}

enum {
    C_585B0 = PSX_KSPAN(0x585B0, 0x585C0, 0),
    C_585C0 = PSX_KSPAN(0x585C0, 0x585DC, 1),
    C_585DC = PSX_KSPAN(0x585DC, 0x585E0, 0),
    C_585E0 = PSX_KSPAN(0x585E0, 0x585E8, 0),
};

/* Count of counter a0 back to 0 (only the count register). */
PSX_ROUTINE(func_800585B0) {
    PSX_ENTER(func_800585B0);
    BLOCK(585B0);
    T0 = A0 & 0xFFFFu;
    V0 = 1;
    AT = T0 < 3u;
    RIF(AT == 0, 585DC, 585C0);
    RBLOCK(585C0);
    V1 = LW(TIMER_REGS_PTR) + (T0 << 4);
    SH(V1, 0, 585D0);
    RGOTO(585E0);
    RBLOCK(585DC);
    V0 = 0;
    RBLOCK(585E0);
    RETURN();
}
