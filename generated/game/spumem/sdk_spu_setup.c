/* The sound processor library's start-up and shut-down (the transfer event
 * opened once, the DMA channel 4 handler installed, the reverb state
 * cleared), its register accessors by index, the conversion of byte
 * addresses in sound RAM to transfer units, and the transfer settings. */
#include "generated/game/spulib/sdk_spu.h"

/* ---- Start-up --------------------------------------------------------------------------- */

enum {
    C_75D5C = PSX_KSPAN(0x75D5C, 0x75D6C, 0),
    C_75D6C = PSX_KSPAN(0x75D6C, 0x75D7C, 1),
};

/* The start-up with mode 0 (voices and sound RAM re-initialised too). */
PSX_ROUTINE(func_80075D5C) {
    PSX_ENTER(func_80075D5C);
    BLOCK(75D5C);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 75D60);
    A0 = 0;
    RCALL(F_SPU_START, 75D6C);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_75E4C = PSX_KSPAN(0x75E4C, 0x75E60, 0),
    C_75E60 = PSX_KSPAN(0x75E60, 0x75E68, 0),
    C_75E68 = PSX_KSPAN(0x75E68, 0x75E70, 0),
    C_75E70 = PSX_KSPAN(0x75E70, 0x75EC4, 1),
    C_75EC4 = PSX_KSPAN(0x75EC4, 0x75EF0, 2),
};

/* a0 = the mode, kept in s0 for the hardware set-up. v0 = the address of
 * the reverb work-area register written last. */
PSX_ROUTINE(func_80075E4C) {
    PSX_ENTER(func_80075E4C);
    BLOCK(75E4C);
    SP -= 0x18u;
    SW(SP + 0x10u, S0, 75E50);
    SW(SP + 0x14u, RA, 75E54);
    S0 = A0;
    RCALL(F_IRQ_CALLBACKS_RESET, 75E60);
    A0 = S0;
    RCALL(F_SPU_HW_RESET, 75E68);
    RCALL(F_SPU_OPEN_EVENT, 75E70);
    SW(SPU_REVERB_ON, 0, 75E80);
    SW(SPU_REVERB_KEEP, 0, 75E88);
    SW(SPU_REVERB_ATTR, 0, 75E90);
    SH(SPU_REVERB_DEPTH_L, 0, 75E98);
    SH(SPU_REVERB_DEPTH_R, 0, 75EA0);
    SW(SPU_REVERB_DELAY, 0, 75EA8);
    SW(SPU_REVERB_FEEDBACK, 0, 75EB0);
    A1 = LW(SPU_REVERB_STARTS);
    SW(SPU_REVERB_START, A1, 75EB8);
    A0 = 0xD1u;
    A2 = 0;
    RCALL(F_SPU_REG_WRITE, 75EC4);
    SW(SPU_XFER_KIND, 0, 75EC8);
    SW(SPU_XFER_MODE, 0, 75ED0);
    SW(SPU_WORD_578, 0, 75ED8);
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- The transfer event -------------------------------------------------------------------- */

enum {
    C_75EF0 = PSX_KSPAN(0x75EF0, 0x75F04, 1),
    C_75F04 = PSX_KSPAN(0x75F04, 0x75F18, 0),
    C_75F18 = PSX_KSPAN(0x75F18, 0x75F30, 0),
    C_75F30 = PSX_KSPAN(0x75F30, 0x75F48, 0),
    C_75F48 = PSX_KSPAN(0x75F48, 0x75F5C, 0),
    C_75F5C = PSX_KSPAN(0x75F5C, 0x75F64, 0),
    C_75F64 = PSX_KSPAN(0x75F64, 0x75F74, 1),
};

/* Once (the guard word set before the critical section): the completion
 * handler for channel 4, then the event opened marking-only and enabled. */
PSX_ROUTINE(func_80075EF0) {
    PSX_ENTER(func_80075EF0);
    BLOCK(75EF0);
    V0 = LW(SPU_EVENT_OPEN);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 75F00);
    RIF(V0 != 0, 75F64, 75F04);
    RBLOCK(75F04);
    V0 = 1;
    SW(SPU_EVENT_OPEN, V0, 75F0C);
    RCALL(K_ENTER_CRITICAL, 75F18);
    A0 = F_SPU_DMA_DONE;
    SW(SPU_WORD_520, 0, 75F24);
    RCALL(F_SPU_DMA_HANDLER, 75F30);
    A0 = SPU_EVENT_CLASS;
    A1 = SPU_EVENT_SPEC;
    A2 = 0x2000u;
    A3 = 0;
    RCALL(K_OPEN_EVENT, 75F48);
    A0 = V0;
    SW(SPU_EVENT, V0, 75F50);
    RCALL(K_ENABLE_EVENT, 75F5C);
    RCALL(K_EXIT_CRITICAL, 75F64);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_75F74 = PSX_KSPAN(0x75F74, 0x75F88, 0),
    C_75F88 = PSX_KSPAN(0x75F88, 0x75F98, 1),
};

/* a0 = the routine (0: none) for DMA channel 4's completion. */
PSX_ROUTINE(func_80075F74) {
    PSX_ENTER(func_80075F74);
    BLOCK(75F74);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 75F78);
    A1 = A0;
    A0 = 4;
    RCALL(F_IRQ_DMA_CALLBACK, 75F88);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_75F98 = PSX_KSPAN(0x75F98, 0x75FB0, 1),
    C_75FB0 = PSX_KSPAN(0x75FB0, 0x75FC0, 0),
    C_75FC0 = PSX_KSPAN(0x75FC0, 0x75FDC, 0),
    C_75FDC = PSX_KSPAN(0x75FDC, 0x75FEC, 1),
    C_75FEC = PSX_KSPAN(0x75FEC, 0x75FFC, 1),
    C_75FFC = PSX_KSPAN(0x75FFC, 0x76004, 0),
    C_76004 = PSX_KSPAN(0x76004, 0x76014, 1),
};

/* Shut-down, only while the guard word is exactly 1: callbacks and the
 * channel 4 handler removed, the event closed, then disabled. */
PSX_ROUTINE(func_80075F98) {
    PSX_ENTER(func_80075F98);
    BLOCK(75F98);
    V1 = LW(SPU_EVENT_OPEN);
    SP -= 0x18u;
    V0 = 1;
    SW(SP + 0x10u, RA, 75FAC);
    RIF(V1 != V0, 76004, 75FB0);
    RBLOCK(75FB0);
    SW(SPU_EVENT_OPEN, 0, 75FB4);
    RCALL(K_ENTER_CRITICAL, 75FC0);
    SW(SPU_XFER_CALLBACK, 0, 75FC8);
    SW(SPU_WORD_500, 0, 75FD0);
    A0 = 0;
    RCALL(F_SPU_DMA_HANDLER, 75FDC);
    A0 = LW(SPU_EVENT);
    RCALL(K_CLOSE_EVENT, 75FEC);
    A0 = LW(SPU_EVENT);
    RCALL(K_DISABLE_EVENT, 75FFC);
    RCALL(K_EXIT_CRITICAL, 76004);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Register access and address conversion ------------------------------------------------------ */

enum {
    C_75A08 = PSX_KSPAN(0x75A08, 0x75A10, 0),
    C_75A10 = PSX_KSPAN(0x75A10, 0x75A2C, 1),
    C_75A2C = PSX_KSPAN(0x75A2C, 0x75A48, 2),
    C_75A48 = PSX_KSPAN(0x75A48, 0x75A50, 0),
};

/* Register a0 := a1 as it is (a2 = 0) or as a byte address in units. */
PSX_ROUTINE(func_80075A08) {
    PSX_ENTER(func_80075A08);
    BLOCK(75A08);
    V0 = A0 << 1;
    RIF(A2 != 0, 75A2C, 75A10);
    RBLOCK(75A10);
    V1 = LW(SPU_BASE);
    V0 += V1;
    SH(V0, A1, 75A20);
    RGOTO(75A48);
    RBLOCK(75A2C);
    A0 = LW(SPU_BASE);
    V1 = A1 >> (LW(SPU_UNIT_SHIFT) & 31u);
    V0 += A0;
    SH(V0, V1, 75A44);
    RBLOCK(75A48);
    RETURN();
}

enum {
    C_75A50 = PSX_KSPAN(0x75A50, 0x75A64, 1),
    C_75A64 = PSX_KSPAN(0x75A64, 0x75A7C, 1),
    C_75A7C = PSX_KSPAN(0x75A7C, 0x75A80, 0),
    C_75A80 = PSX_KSPAN(0x75A80, 0x75A90, 0),
    C_75A90 = PSX_KSPAN(0x75A90, 0x75AA4, 1),
    C_75AA4 = PSX_KSPAN(0x75AA4, 0x75AC0, 1),
    C_75AC0 = PSX_KSPAN(0x75AC0, 0x75AC8, 0),
    C_75AC8 = PSX_KSPAN(0x75AC8, 0x75AD0, 0),
    C_75AD0 = PSX_KSPAN(0x75AD0, 0x75AD8, 0),
    C_75AD8 = PSX_KSPAN(0x75AD8, 0x75AEC, 1),
    C_75AEC = PSX_KSPAN(0x75AEC, 0x75AF4, 0),
};

/* Byte address a1, rounded up to the unit while the rounding switch is on:
 * a0 = -1 gives its unit address (16 bits), -2 the rounded address, and a
 * register index writes the unit address there and gives the rounded
 * address. */
PSX_ROUTINE(func_80075A50) {
    PSX_ENTER(func_80075A50);
    BLOCK(75A50);
    V0 = LW(SPU_CONST_2);
    A2 = A0;
    RIF(V0 == 0, 75AA4, 75A64);
    RBLOCK(75A64);
    A0 = LW(SPU_CONST_8);
    PSX_DIVU(A1, A0);
    RIF(A0 != 0, 75A80, 75A7C);
    RBLOCK(75A7C); /* the divide-by-zero break: nothing */
    RBLOCK(75A80);
    MFHI(V0);
    RIF(V0 == 0, 75AA4, 75A90);
    RBLOCK(75A90);
    V0 = ~LW(SPU_CONST_7);
    A1 = (A1 + A0) & V0;
    RBLOCK(75AA4);
    A3 = A1 >> (LW(SPU_UNIT_SHIFT) & 31u);
    V0 = 0xFFFFFFFFu;
    RIF(A2 != 0xFFFFFFFEu, 75AC8, 75AC0);
    RBLOCK(75AC0);
    V0 = A1;
    RETURN();
    RBLOCK(75AC8);
    RIF(A2 != V0, 75AD8, 75AD0);
    RBLOCK(75AD0);
    V0 = A3 & 0xFFFFu;
    RETURN();
    RBLOCK(75AD8);
    A0 = LW(SPU_BASE);
    V1 = (A2 << 1) + A0;
    SH(V1, A3, 75AE8);
    RBLOCK(75AEC);
    V0 = A1;
    RETURN();
}

enum {
    C_75AF4 = PSX_KSPAN(0x75AF4, 0x75B14, 2),
    C_75B14 = PSX_KSPAN(0x75B14, 0x75B24, 1),
    C_75B24 = PSX_KSPAN(0x75B24, 0x75B28, 0),
    C_75B28 = PSX_KSPAN(0x75B28, 0x75B30, 0),
};

/* Register a0 as it is (a1 = -1) or as a byte address. */
PSX_ROUTINE(func_80075AF4) {
    PSX_ENTER(func_80075AF4);
    BLOCK(75AF4);
    A0 = LHU(LW(SPU_BASE) + (A0 << 1));
    V0 = 0xFFFFFFFFu;
    RIF(A1 == V0, 75B24, 75B14);
    RBLOCK(75B14);
    V0 = A0 << (LW(SPU_UNIT_SHIFT) & 31u);
    RGOTO(75B28);
    RBLOCK(75B24);
    V0 = A0;
    RBLOCK(75B28);
    RETURN();
}

/* ---- Transfer settings ------------------------------------------------------------------ */

enum {
    C_761B8 = PSX_KSPAN(0x761B8, 0x761D4, 0),
    C_761D4 = PSX_KSPAN(0x761D4, 0x761F4, 2),
};

/* The next transfer starts at byte address a0 (rounded); v0 = a0. */
PSX_ROUTINE(func_800761B8) {
    PSX_ENTER(func_800761B8);
    BLOCK(761B8);
    SP -= 0x18u;
    SW(SP + 0x10u, S0, 761BC);
    S0 = A0;
    A1 = A0;
    SW(SP + 0x14u, RA, 761C8);
    A0 = 0xFFFFFFFFu;
    RCALL(F_SPU_ADDRESS, 761D4);
    SH(SPU_XFER_START, V0, 761D8);
    V0 = S0;
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_76184 = PSX_KSPAN(0x76184, 0x7618C, 0),
    C_7618C = PSX_KSPAN(0x7618C, 0x76194, 0),
    C_76194 = PSX_KSPAN(0x76194, 0x7619C, 0),
    C_7619C = PSX_KSPAN(0x7619C, 0x761A0, 0),
    C_761A0 = PSX_KSPAN(0x761A0, 0x761B8, 0),
};

/* The transfer kind a0 as given; the method word 1 for kind 1, else 0. */
PSX_ROUTINE(func_80076184) {
    PSX_ENTER(func_80076184);
    BLOCK(76184);
    V0 = 1;
    RIF(A0 != 0, 76194, 7618C);
    RBLOCK(7618C);
    V0 = 0;
    RGOTO(761A0);
    RBLOCK(76194);
    RIF(A0 == V0, 761A0, 7619C);
    RBLOCK(7619C);
    V0 = 0;
    RBLOCK(761A0);
    SW(SPU_XFER_KIND, A0, 761A4);
    SW(SPU_XFER_MODE, V0, 761AC);
    RETURN();
}
