/* The kernel's CD-ROM driver, interrupt side: its small routines (drive
 * reset, restore and report, acknowledge and enable all drive interrupts),
 * the DMA and CD-ROM chain elements' verifiers and handlers, the common
 * return and event poster of the type routines, data ready with the sector
 * transfer by DMA channel 3, and data end. The drive's answers and the
 * driver's words are as kernel_drivers.h names them. */
#include "kernel_drivers.h"

#define CD_TYPE_TABLE 0xBFC0A070u /* image data: the routine of each interrupt type */

/* ---- Small routines ------------------------------------------------------ */

/* Drive reset issued by the driver: command 0x0A, state 0x0DDD, nothing
 * saved, error bytes 0x01 / 0x80, the reset marked outstanding. */
PSX_ROUTINE(Zovirarodu_func_000008F8) {
    PSX_ENTER(Zovirarodu_func_000008F8);
    PSX_BLOCK(PSX_KSPAN(0x08F8, 0x0948, 0));
    V0 = IO_BASE;
    PSX_SB(CD_INDEX, 0, 0x08FCu);
    V1 = 0x0Au;
    PSX_SB(CD_CMD, V1, 0x0904u);
    V0 = 0x0DDDu;
    PSX_SW(CD_STATE, V0, 0x090Cu);
    V0 = CD_IDLE;
    PSX_SW(CD_SAVED_STATE, V0, 0x0914u);
    V0 = 1;
    PSX_SB(CD_ERROR_STATUS, V0, 0x091Cu);
    V0 = 0x80u;
    PSX_SB(CD_ERROR_CODE, V0, 0x0924u);
    V1 = 1;
    PSX_SW(CD_RESET_ACTIVE, V1, 0x092Cu);
    V0 = 0;
    PSX_JUMP(RA);
}

/* Restore the saved state and report completion: a tail call of B0
 * function 0x07 (class 0xF0000003, spec 0x20) through t9. */
PSX_ROUTINE(Zovirarodu_func_00000948) {
    PSX_ENTER(Zovirarodu_func_00000948);
    PSX_BLOCK(PSX_KSPAN(0x0948, 0x0978, 1));
    PSX_LW(V0, CD_SAVED_STATE, 0x0948u);
    V1 = CD_IDLE;
    PSX_SW(CD_STATE, V0, 0x0954u);
    PSX_SW(CD_SAVED_STATE, V1, 0x0958u);
    A0 = CD_EVENT_CLASS;
    A1 = 0x20u;
    T1 = 7;
    T9 = 0xB0u;
    V0 = 0;
    PSX_JUMP(T9);
}

/* Acknowledge every drive interrupt type, then the four stores to guest
 * address 0 (0, 1, 2, 3). */
PSX_ROUTINE(Zovirarodu_func_0000153C) {
    PSX_ENTER(Zovirarodu_func_0000153C);
    PSX_BLOCK(PSX_KSPAN(0x153C, 0x1578, 0));
    V0 = IO_BASE;
    V1 = 1;
    PSX_SB(CD_INDEX, V1, 0x1544u);
    V1 = 0x1Fu;
    PSX_SB(CD_FLAGS, V1, 0x154Cu);
    PSX_SW(0u, 0, 0x1550u);
    V1 = 1;
    PSX_SW(0u, V1, 0x1558u);
    V1 = 2;
    PSX_SW(0u, V1, 0x1560u);
    V1 = 3;
    PSX_SW(0u, V1, 0x1568u);
    V0 = 0;
    PSX_JUMP(RA);
}

/* Enable the drive's five interrupt types. */
PSX_ROUTINE(Zovirarodu_func_00001578) {
    PSX_ENTER(Zovirarodu_func_00001578);
    PSX_BLOCK(PSX_KSPAN(0x1578, 0x1594, 0));
    V0 = IO_BASE;
    V1 = 1;
    PSX_SB(CD_INDEX, V1, 0x1580u);
    V1 = 0x1Fu;
    PSX_SB(CD_PARAM, V1, 0x1588u);
    PSX_JUMP(RA);
}

/* ---- Chain elements ------------------------------------------------------ */

/* DMA verifier: a DMA interrupt enabled and pending counts one sector
 * transfer done; the last one delivers spec 0x10. */
PSX_ROUTINE(Zovirarodu_func_00000978) {
    PSX_ENTER(Zovirarodu_func_00000978);
    PSX_BLOCK(PSX_KSPAN(0x0978, 0x0990, 1));
    V1 = IO_K1;
    PSX_LW(V0, I_MASK_K1, 0x097Cu);
    V0 &= 8u;
    PSX_GOTO_IF(V0 == 0, L_00000A0C, 0x0A0Cu, 0x0990u);
L_00000990:
    PSX_BLOCK(PSX_KSPAN(0x0990, 0x09A4, 1));
    PSX_LW(V0, I_STAT_K1, 0x0990u);
    A0 = IO_BASE;
    V0 &= 8u;
    PSX_GOTO_IF(V0 == 0, L_00000A0C, 0x0A0Cu, 0x09A4u);
L_000009A4:
    PSX_BLOCK(PSX_KSPAN(0x09A4, 0x09D8, 2));
    PSX_LW(V0, 0x1F8010F4u, 0x09A4u);
    V1 = 0x00FFFFFFu;
    V0 = (V0 & V1) | 0x88000000u;
    PSX_SW(0x1F8010F4u, V0, 0x09BCu);
    PSX_LW(V0, CD_DMA_PENDING, 0x09C0u);
    V1 = V0 - 1u;
    PSX_SW(CD_DMA_PENDING, V1, 0x09C8u);
    V1 = 1;
    PSX_GOTO_IF(V0 != V1, L_00000A08, 0x0A08u, 0x09D8u);
L_000009D8:
    PSX_BLOCK(PSX_KSPAN(0x09D8, 0x09F8, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x09DCu);
    A1 = 0x10u;
    T1 = 7;
    V0 = 0xB0u;
    A0 = CD_EVENT_CLASS;
    PSX_CALL(V0, 0x09F8u);
L_000009F8:
    PSX_BLOCK(PSX_KSPAN(0x09F8, 0x0A08, 1));
    PSX_LW(RA, SP + 20u, 0x09F8u);
    SP += 24u;
L_00000A08:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 1;
L_00000A0C:
    PSX_BLOCK(PSX_KSPAN(0x0A0C, 0x0A14, 0));
    PSX_JUMP(RA);
}

/* Second handler of one element: while its auto-end word is set it
 * acknowledges its I_STAT bit and ends the exception (B0 function 0x17). */
#define CD_ELEMENT_HANDLER(E, S, R, END, FLAG_WORD, ISTAT_VALUE, STORE_PC)   \
    PSX_ENTER(Zovirarodu_func_##E);                                       \
    PSX_BLOCK(PSX_KSPAN(0x##E, 0x##S, 1));                                \
    PSX_LW(V1, (FLAG_WORD), 0x##E);                                       \
    V0 = IO_K1;                                                           \
    PSX_GOTO_IF(V1 == 0, L_##R, 0x##R, 0x##S);                            \
    L_##S:                                                                \
    PSX_BLOCK(PSX_KSPAN(0x##S, 0x##R, 0));                                \
    SP -= 24u;                                                            \
    PSX_SW(SP + 20u, RA, 0x##S + 4u);                                     \
    V1 = (ISTAT_VALUE);                                                   \
    PSX_SW(V0 + 0x1070u, V1, (STORE_PC));                                 \
    KCALL(0xB0u, 0x17u, 0x##R);                                           \
    L_##R:                                                                \
    PSX_BLOCK(PSX_KSPAN(0x##R, 0x##END, 0));                              \
    PSX_JUMP(RA)

PSX_ROUTINE(Zovirarodu_func_00000A14) {
    CD_ELEMENT_HANDLER(00000A14, 00000A28, 00000A48, 00000A50, CD_IRQ_AUTO_END, 0xFFFFFFFBu, 0x0A30u);
}
PSX_ROUTINE(Zovirarodu_func_00000A50) {
    CD_ELEMENT_HANDLER(00000A50, 00000A64, 00000A84, 00000A8C, CD_IRQ_AUTO_END + 4u, 0xFFFFFFF7u, 0x0A6Cu);
}

/* CD-ROM verifier: reads and acknowledges the drive's flags, then jumps
 * to the routine of the interrupt type (from the image's table) inside a
 * 32-byte frame that the type routines end in the common return. */
PSX_ROUTINE(Zovirarodu_func_00000A8C) {
    PSX_ENTER(Zovirarodu_func_00000A8C);
    PSX_BLOCK(PSX_KSPAN(0x0A8C, 0x0AA4, 1));
    V1 = IO_K1;
    PSX_LW(V0, I_MASK_K1, 0x0A90u);
    V0 &= 4u;
    if (V0 == 0) PSX_JUMP(0x12B4u);
    psx_frame_transfer_check(ctx, 0x0AA4u);
L_00000AA4:
    PSX_BLOCK(PSX_KSPAN(0x0AA4, 0x0AB8, 1));
    PSX_LW(V0, I_STAT_K1, 0x0AA4u);
    V0 &= 4u;
    if (V0 == 0) PSX_JUMP(0x12B4u);
    psx_frame_transfer_check(ctx, 0x0AB8u);
L_00000AB8:
    PSX_BLOCK(PSX_KSPAN(0x0AB8, 0x0ADC, 2));
    A0 = IO_BASE;
    A1 = 1;
    PSX_SB(CD_INDEX, A1, 0x0AC0u);
    PSX_LBU(V1, CD_FLAGS);
    V0 = 0;
    PSX_SB(V0 + CD_IRQ_FLAGS, V1, 0x0ACCu);
    PSX_LBU(V1, V0 + CD_IRQ_FLAGS);
    V1 &= 7u;
    PSX_GOTO_IF(V1 == 0, L_00000AF8, 0x0AF8u, 0x0ADCu);
L_00000ADC:
    PSX_BLOCK(PSX_KSPAN(0x0ADC, 0x0AF8, 0));
    PSX_SB(CD_INDEX, A1, 0x0ADCu);
    V1 = 7;
    PSX_SB(CD_FLAGS, V1, 0x0AE4u);
    for (uint32_t i = 0; i < 4; ++i) PSX_SW(0u, 0, 0x0AE8u + 4u * i);
L_00000AF8:
    PSX_BLOCK(PSX_KSPAN(0x0AF8, 0x0B0C, 1));
    PSX_LBU(V1, V0 + CD_IRQ_FLAGS);
    V1 &= 0x18u;
    PSX_GOTO_IF(V1 == 0, L_00000B38, 0x0B38u, 0x0B0Cu);
L_00000B0C:
    PSX_BLOCK(PSX_KSPAN(0x0B0C, 0x0B38, 1));
    PSX_SB(CD_INDEX, A1, 0x0B0Cu);
    PSX_LBU(V1, V0 + CD_IRQ_FLAGS);
    V1 &= 0x18u;
    PSX_SB(CD_FLAGS, V1, 0x0B1Cu);
    for (uint32_t i = 0; i < 4; ++i) PSX_SW(0u, 0, 0x0B20u + 4u * i);
L_00000B38:
    PSX_BLOCK(PSX_KSPAN(0x0B38, 0x0B58, 1));
    PSX_LBU(V1, V0 + CD_IRQ_FLAGS);
    V1 = (V1 & 7u) - 1u;
    AT = V1 < 5u;
    if (AT == 0) PSX_JUMP(0x12B0u);
    psx_frame_transfer_check(ctx, 0x0B58u);
L_00000B58:
    PSX_BLOCK(PSX_KSPAN(0x0B58, 0x0B7C, 1));
    V1 <<= 2;
    PSX_LW(V0, CD_TYPE_TABLE + V1, 0x0B64u);
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0x0B6Cu);
    PSX_SW(SP + 24u, S1, 0x0B70u);
    PSX_SW(SP + 20u, S0, 0x0B78u);
    PSX_JUMP(V0);
}

/* ---- Common return and event poster -------------------------------------- */

/* Common return: ra, s1, s0 back, v0 = 1, the frame popped in the delay
 * slot (0x0C14, a block of its own). */
PSX_ROUTINE(Zovirarodu_func_00000C00) {
    PSX_ENTER(Zovirarodu_func_00000C00);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(RA, SP + 28u, 0x0C00u);
    PSX_JUMP(0x0C04u);
}
PSX_ROUTINE(Zovirarodu_func_00000C04) {
    PSX_ENTER(Zovirarodu_func_00000C04);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(S1, SP + 24u, 0x0C04u);
    PSX_JUMP(0x0C08u);
}
PSX_ROUTINE(Zovirarodu_func_00000C08) {
    PSX_ENTER(Zovirarodu_func_00000C08);
    PSX_BLOCK(PSX_KSPAN(0x0C08, 0x0C14, 1));
    PSX_LW(S0, SP + 20u, 0x0C08u);
    V0 = 1;
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x0C14 */
    SP += 32u;
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_00000C14) {
    PSX_ENTER(Zovirarodu_func_00000C14);
    PSX_BLOCK(PSX_KCOST(1, 0));
    SP += 32u;
    PSX_JUMP(0x0C18u);
}

/* Data ready in states 6-235: 230 (client read) gives spec 0x40, the
 * others spec 0x200. The state is in a0. */
PSX_ROUTINE(Zovirarodu_func_00000C18) {
    PSX_ENTER(Zovirarodu_func_00000C18);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 230;
    PSX_JUMP(0x0C1Cu);
}
PSX_ROUTINE(Zovirarodu_func_00000C1C) {
    PSX_ENTER(Zovirarodu_func_00000C1C);
    PSX_BLOCK(PSX_KSPAN(0x0C1C, 0x0C24, 0));
    T1 = 7;
    PSX_JUMP(A0 != V0 ? 0x0BE0u : 0x0C24u);
}

/* Event poster: t1 = 7, spec 0x40, B0 function 0x07 with class
 * 0xF0000003 (the +3 in the call's delay slot, 0x0C38), back at 0x0C3C. */
PSX_ROUTINE(Zovirarodu_func_00000C24) {
    PSX_ENTER(Zovirarodu_func_00000C24);
    PSX_BLOCK(PSX_KCOST(1, 0));
    T1 = 7;
L_00000C28:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A1 = 0x40u;
L_00000C2C:
    PSX_BLOCK(PSX_KCOST(3, 0));
    A0 = 0xF0000000u;
    V0 = 0xB0u;
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x0C38 */
    A0 += 3u;
    PSX_CALL(V0, 0x0C3Cu);
}
PSX_ROUTINE(Zovirarodu_func_00000C38) {
    PSX_ENTER(Zovirarodu_func_00000C38);
    PSX_BLOCK(PSX_KCOST(1, 0));
    A0 += 3u;
    PSX_JUMP(0x0C3Cu);
}
PSX_ROUTINE(Zovirarodu_func_00000C3C) {
    PSX_ENTER(Zovirarodu_func_00000C3C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot, the NOP at 0x0C40 */
    PSX_JUMP(0x0C00u);
}

/* ---- Data ready ---------------------------------------------------------- */

/* Type 1: the status byte in v1; s (saved state) in a2 and c (state) in a0
 * decide between a sector transfer, spec 0x40, a report and spec 0x200. */
PSX_ROUTINE(Zovirarodu_func_00000B7C) {
    PSX_ENTER(Zovirarodu_func_00000B7C);
    PSX_BLOCK(PSX_KSPAN(0x0B7C, 0x0B98, 2));
    T0 = IO_BASE;
    PSX_LBU(V1, CD_CMD);
    PSX_LW(A2, CD_SAVED_STATE, 0x0B84u);
    V0 = 246;
    if (A2 == V0) {
        V0 = A2 < 247u;
        PSX_GOTO(L_00000BF8, 0x0BF8u);
    }
    V0 = A2 < 247u;
    psx_frame_transfer_check(ctx, 0x0B98u);
L_00000B98:
    PSX_BLOCK(PSX_KSPAN(0x0B98, 0x0BA0, 0));
    V0 = 230;
    PSX_GOTO_IF(A2 >= 247u, L_00000BEC, 0x0BECu, 0x0BA0u);
L_00000BA0:
    PSX_BLOCK(PSX_KSPAN(0x0BA0, 0x0BA8, 0));
    if (A2 == V0) {
        V0 = 235;
        PSX_JUMP(0x0C24u);
    }
    V0 = 235;
    psx_frame_transfer_check(ctx, 0x0BA8u);
L_00000BA8:
    PSX_BLOCK(PSX_KSPAN(0x0BA8, 0x0BB0, 0));
    if (A2 == V0) PSX_JUMP(0x0C24u);
    psx_frame_transfer_check(ctx, 0x0BB0u);
L_00000BB0:
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(A0, CD_STATE, 0x0BB0u);
L_00000BB4:
    PSX_BLOCK(PSX_KSPAN(0x0BB4, 0x0BC4, 0));
    V0 = 235;
    if (A0 == V0) {
        V0 = A0 < 236u;
        PSX_JUMP(0x0C24u);
    }
    V0 = A0 < 236u;
    psx_frame_transfer_check(ctx, 0x0BC4u);
L_00000BC4:
    PSX_BLOCK(PSX_KSPAN(0x0BC4, 0x0BCC, 0));
    {
        const uint32_t below_236 = V0;
        V0 = A0 < 6u;
        if (below_236 == 0) PSX_JUMP(0x0C40u);
    }
    psx_frame_transfer_check(ctx, 0x0BCCu);
L_00000BCC:
    PSX_BLOCK(PSX_KSPAN(0x0BCC, 0x0BD4, 0));
    {
        const uint32_t below_6 = V0;
        V0 = A0 < 3u;
        if (below_6 == 0) PSX_JUMP(0x0C18u);
    }
    psx_frame_transfer_check(ctx, 0x0BD4u);
L_00000BD4:
    PSX_BLOCK(PSX_KSPAN(0x0BD4, 0x0BE0, 0));
    if (V0 == 0) PSX_JUMP(0x0C60u);
    psx_frame_transfer_check(ctx, 0x0BE0u);
L_00000BE0:
    PSX_BLOCK(PSX_KCOST(1, 0));
    T1 = 7;
L_00000BE4:
    PSX_BLOCK(PSX_KSPAN(0x0BE4, 0x0BEC, 0));
    A1 = 0x200u;
    PSX_JUMP(0x0C2Cu);
L_00000BEC:
    PSX_BLOCK(PSX_KSPAN(0x0BEC, 0x0BF8, 0));
    V0 = 251;
    PSX_GOTO_IF(A2 != V0, L_00000BB0, 0x0BB0u, 0x0BF8u);
L_00000BF8:
    PSX_BLOCK(PSX_KSPAN(0x0BF8, 0x0C00, 0));
    PSX_CALL(0x0810u, 0x0C00u);
}

/* States 236 and up: 246 and 251 transfer, the others spec 0x200. 0x0C40
 * and 0x0C4C are NOPs (delay slots of the jumps before them). */
PSX_ROUTINE(Zovirarodu_func_00000C40) {
    PSX_ENTER(Zovirarodu_func_00000C40);
    PSX_BLOCK(PSX_KCOST(1, 0));
L_00000C44:
    PSX_BLOCK(PSX_KSPAN(0x0C44, 0x0C4C, 0));
    V0 = 246;
    if (A0 == V0) {
        V0 = 251;
        PSX_JUMP(0x0BF8u);
    }
    V0 = 251;
    PSX_JUMP(0x0C4Cu);
}
PSX_ROUTINE(Zovirarodu_func_00000C4C) {
    PSX_ENTER(Zovirarodu_func_00000C4C);
    PSX_BLOCK(PSX_KCOST(1, 0));
L_00000C50:
    PSX_BLOCK(PSX_KSPAN(0x0C50, 0x0C5C, 0));
    if (A0 == V0) PSX_JUMP(0x0BF8u);
    PSX_JUMP(0x0C5Cu);
}
PSX_ROUTINE(Zovirarodu_func_00000C5C) {
    PSX_ENTER(Zovirarodu_func_00000C5C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot, the NOP at 0x0C60 */
    PSX_JUMP(0x0BE0u);
}

/* Report during audio play (states 3-5): the status byte already read and
 * seven more response bytes into the report, then spec 0x40. */
PSX_ROUTINE(Zovirarodu_func_00000C60) {
    PSX_ENTER(Zovirarodu_func_00000C60);
    PSX_BLOCK(PSX_KCOST(1, 0));
L_00000C64:
    PSX_BLOCK(PSX_KSPAN(0x0C64, 0x0C70, 1));
    PSX_SB(CD_REPORT, V1, 0x0C64u);
    A0 = IO_BASE;
    PSX_LBU(V0, CD_CMD);
    PSX_JUMP(0x0C70u);
}
PSX_ROUTINE(Zovirarodu_func_00000C70) {
    PSX_ENTER(Zovirarodu_func_00000C70);
    PSX_BLOCK(PSX_KSPAN(0x0C70, 0x0CC0, 6));
    PSX_SB(CD_REPORT + 1u, V0, 0x0C70u);
    for (uint32_t i = 2; i < 8; ++i) {
        PSX_LBU(V0, CD_CMD);
        PSX_SB(CD_REPORT + i, V0, 0x0C70u + 8u * (i - 1u));
    }
    PSX_JUMP(0x0C24u);
}

/* Sector transfer, in pieces: count check, request the data, DMA channel 3
 * into the buffer, and the pause after the last sector. */
PSX_ROUTINE(Zovirarodu_func_00000810) {
    PSX_ENTER(Zovirarodu_func_00000810);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = 0;
    PSX_JUMP(0x0814u);
}
PSX_ROUTINE(Zovirarodu_func_00000814) {
    PSX_ENTER(Zovirarodu_func_00000814);
    PSX_BLOCK(PSX_KSPAN(0x0814, 0x081C, 1));
    PSX_LW(V0, V1 + CD_SECTORS_LEFT, 0x0814u);
    PSX_JUMP(0x081Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000081C) {
    PSX_ENTER(Zovirarodu_func_0000081C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    {
        const uint32_t left = V0;
        PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x0820, a block of its own */
        V0 = 0xFFFFFFFFu;
        PSX_JUMP(left != 0 ? 0x0828u : 0x0824u);
    }
}
PSX_ROUTINE(Zovirarodu_func_00000820) {
    PSX_ENTER(Zovirarodu_func_00000820);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0xFFFFFFFFu;
L_00000824:
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SW(V1 + CD_SECTORS_LEFT, V0, 0x0824u);
L_00000828:
    PSX_BLOCK(PSX_KSPAN(0x0828, 0x0838, 1));
    A1 = IO_BASE;
    PSX_SB(CD_INDEX, 0, 0x082Cu);
    PSX_LBU(A0, CD_INDEX);
    PSX_JUMP(0x0838u);
}
PSX_ROUTINE(Zovirarodu_func_00000838) {
    PSX_ENTER(Zovirarodu_func_00000838);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SB(CD_FLAGS, 0, 0x0838u);
    PSX_JUMP(0x083Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000083C) {
    PSX_ENTER(Zovirarodu_func_0000083C);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LBU(A0, CD_FLAGS);
    PSX_JUMP(0x0840u);
}
PSX_ROUTINE(Zovirarodu_func_00000840) {
    PSX_ENTER(Zovirarodu_func_00000840);
    PSX_BLOCK(PSX_KSPAN(0x0840, 0x0860, 0));
    PSX_SB(CD_INDEX, 0, 0x0840u);
    V0 = 0x80u;
    PSX_SB(CD_FLAGS, V0, 0x0848u);
    V0 = 0x00020943u;
    PSX_SW(0x1F801018u, V0, 0x0854u);
    V0 = 0x0000132Cu;
    PSX_SW(0x1F801020u, V0, 0x085Cu);
    PSX_JUMP(0x0860u);
}
PSX_ROUTINE(Zovirarodu_func_00000860) {
    PSX_ENTER(Zovirarodu_func_00000860);
    PSX_BLOCK(PSX_KSPAN(0x0860, 0x0874, 1));
    PSX_LW(V0, V1 + CD_SECTORS_LEFT, 0x0860u);
    V0 -= 1u;
    PSX_SW(V1 + CD_SECTORS_LEFT, V0, 0x086Cu);
    PSX_JUMP(0x0874u);
}
PSX_ROUTINE(Zovirarodu_func_00000874) {
    PSX_ENTER(Zovirarodu_func_00000874);
    PSX_BLOCK(PSX_KSPAN(0x0874, 0x08D8, 6));
    {
        uint32_t words;
        PSX_LW(V0, 0x1F8010F4u, 0x0874u);
        A0 = 0x00FFFFFFu;
        V0 = (V0 & A0) | 0x00880000u;
        PSX_SW(0x1F8010F4u, V0, 0x0888u);
        PSX_LW(V0, 0x1F8010F0u, 0x088Cu);
        V0 |= 0x8000u;
        PSX_SW(0x1F8010F0u, V0, 0x0898u);
        PSX_LW(V0, V1 + CD_DMA_ADDRESS, 0x089Cu);
        PSX_SW(0x1F8010B0u, V0, 0x08A4u);
        PSX_LW(words, V1 + CD_SECTOR_WORDS, 0x08A8u);
        A0 = words | 0x00010000u;
        PSX_SW(0x1F8010B4u, A0, 0x08B4u);
        A0 = 0x11000000u;
        PSX_SW(0x1F8010B8u, A0, 0x08BCu);
        PSX_LW(V0, V1 + CD_DMA_ADDRESS, 0x08C0u);
        V0 += words << 2;
        PSX_SW(V1 + CD_DMA_ADDRESS, V0, 0x08CCu);
        PSX_LW(V0, V1 + CD_SECTORS_LEFT, 0x08D0u);
        PSX_GOTO_IF(V0 != 0, L_000008F0, 0x08F0u, 0x08D8u);
    }
L_000008D8:
    PSX_BLOCK(PSX_KSPAN(0x08D8, 0x08F0, 0));
    PSX_SB(CD_INDEX, 0, 0x08D8u);
    V0 = 0x09u;
    PSX_SB(CD_CMD, V0, 0x08E0u);
    V0 = 0x0FFFu;
    PSX_SW(V1 + CD_STATE, V0, 0x08E8u);
L_000008F0:
    PSX_BLOCK(PSX_KSPAN(0x08F0, 0x08F8, 0));
    PSX_JUMP(RA);
}

/* ---- Data end ------------------------------------------------------------ */

/* Type 4 with s0 = s1 = 0 as bases; s (saved state) in v1, c (state) in
 * a0. A kernel read ends (spec 0x80 while DMA completions are outstanding,
 * then spec 0x200), a client read ends with spec 0x200, audio play with
 * spec 0x80; anything else gives spec 0x200. */
PSX_ROUTINE(Zovirarodu_func_00001128) {
    PSX_ENTER(Zovirarodu_func_00001128);
    PSX_BLOCK(PSX_KSPAN(0x1128, 0x113C, 2));
    S0 = 0;
    S1 = 0;
    PSX_LW(V1, S0 + CD_SAVED_STATE, 0x112Cu);
    PSX_LW(A0, S1 + CD_STATE, 0x1130u);
    V0 = 246;
    PSX_GOTO_IF(V1 == V0, L_00001160, 0x1160u, 0x113Cu);
L_0000113C:
    PSX_BLOCK(PSX_KSPAN(0x113C, 0x1148, 0));
    V0 = 251;
    PSX_GOTO_IF(V1 == V0, L_00001160, 0x1160u, 0x1148u);
L_00001148:
    PSX_BLOCK(PSX_KSPAN(0x1148, 0x1158, 0));
    V0 = 246;
    if (A0 == V0) {
        V0 = 251;
        PSX_GOTO(L_00001160, 0x1160u);
    }
    V0 = 251;
    psx_frame_transfer_check(ctx, 0x1158u);
L_00001158:
    PSX_BLOCK(PSX_KSPAN(0x1158, 0x1160, 0));
    PSX_GOTO_IF(A0 != V0, L_000011A8, 0x11A8u, 0x1160u);
L_00001160: /* kernel read */
    PSX_BLOCK(PSX_KSPAN(0x1160, 0x1174, 1));
    PSX_LW(V0, S0 + CD_DMA_PENDING, 0x1160u);
    PSX_GOTO_IF((int32_t)V0 <= 0, L_00001188, 0x1188u, 0x1174u);
L_00001174:
    PSX_BLOCK(PSX_KSPAN(0x1174, 0x1188, 0));
    A0 = 0xF0000000u;
    A1 = 0x80u;
    T1 = 7;
    A0 |= 3u;
    PSX_CALL(0xB0u, 0x1188u);
L_00001188:
    PSX_BLOCK(PSX_KSPAN(0x1188, 0x1198, 1));
    PSX_LW(A0, S1 + CD_STATE, 0x1188u);
    V0 = 246;
    if (A0 == V0) {
        V0 = 251;
        PSX_GOTO(L_000011A0, 0x11A0u);
    }
    V0 = 251;
    psx_frame_transfer_check(ctx, 0x1198u);
L_00001198:
    PSX_BLOCK(PSX_KSPAN(0x1198, 0x11A0, 0));
    PSX_GOTO_IF(A0 != V0, L_000011C8, 0x11C8u, 0x11A0u);
L_000011A0: /* the read ran: idle, then on with v0 = 0xFFFF */
    PSX_BLOCK(PSX_KSPAN(0x11A0, 0x11A8, 0));
    V0 = CD_IDLE;
    PSX_SW(S1 + CD_STATE, V0, 0x11A4u);
    PSX_GOTO(L_000011D8, 0x11D8u);
L_000011A8: /* client read */
    PSX_BLOCK(PSX_KSPAN(0x11A8, 0x11B8, 0));
    V0 = 230;
    if (A0 == V0) {
        V0 = 235;
        PSX_GOTO(L_000011C0, 0x11C0u);
    }
    V0 = 235;
    psx_frame_transfer_check(ctx, 0x11B8u);
L_000011B8:
    PSX_BLOCK(PSX_KSPAN(0x11B8, 0x11C0, 0));
    V0 = A0;
    PSX_GOTO_IF(A0 != 235u, L_000011D8, 0x11D8u, 0x11C0u);
L_000011C0:
    PSX_BLOCK(PSX_KSPAN(0x11C0, 0x11C8, 0));
    V0 = CD_IDLE;
    PSX_SW(S1 + CD_STATE, V0, 0x11C4u);
    PSX_JUMP(0x0BE0u);
L_000011C8: /* the saved read ran */
    PSX_BLOCK(PSX_KSPAN(0x11C8, 0x11D8, 0));
    V0 = CD_IDLE;
    PSX_SW(S0 + CD_SAVED_STATE, V0, 0x11CCu);
    PSX_GOTO(L_000011A8, 0x11A8u);
L_000011D8: /* v0 = the state to judge; a saved client read is dropped */
    PSX_BLOCK(PSX_KSPAN(0x11D8, 0x11E4, 1));
    PSX_LW(V1, S0 + CD_SAVED_STATE, 0x11D8u);
    if (V1 == 230u || V1 == 235u) {
        A1 = CD_IDLE;
        PSX_SW(S0 + CD_SAVED_STATE, A1, 0x11DCu);
    }
    A1 = V0 - 3u;
    PSX_GOTO_IF(A1 >= 3u, L_00001210, 0x1210u, 0x11E4u);
    PSX_BLOCK(PSX_KSPAN(0x11E4, 0x11EC, 0)); /* audio play ended: spec 0x80 */
    T1 = 7;
    A1 = 0x80u;
    A0 = CD_EVENT_CLASS;
    PSX_CALL(0xB0u, 0x11ECu);
L_000011EC:
    PSX_BLOCK(PSX_KSPAN(0x11EC, 0x11F8, 0));
    V0 = CD_IDLE;
    PSX_SW(S1 + CD_STATE, V0, 0x11F0u);
L_000011F8:
    PSX_BLOCK(PSX_KSPAN(0x11F8, 0x1200, 0));
    PSX_JUMP(0x0C00u);
L_00001200:
    PSX_BLOCK(PSX_KSPAN(0x1200, 0x1208, 0));
    T1 = 7;
L_00001208:
    PSX_BLOCK(PSX_KSPAN(0x1208, 0x1210, 0));
    A1 = 0x200u;
L_00001210:
    PSX_BLOCK(PSX_KSPAN(0x1210, 0x121C, 0));
    PSX_JUMP(0x0BE0u);
}
