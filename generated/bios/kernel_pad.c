/* The kernel's controller and card service: the serial port reset and the
 * pad port abort, the vertical-blank test and handler, the polled pad
 * exchange, the typed pad initialisation and the button word, and the
 * service's set-up, start and stop calls. */
#include "kernel_drivers.h"

#define PAD_INIT_FORMAT 0xBFC09B80u /* image texts printed by the set-up */
#define PAD_INIT_TEXT 0xBFC09C70u
#define PAD_TYPED_TEXT 0xBFC09C88u
#define PAD_OLD_TYPE_TEXT 0xBFC09CB0u
#define PAD_BAD_TYPE_FORMAT 0xBFC09CDCu
#define CARD_HOOK_WORDS 0xBFC076F4u /* image: the call of the fast path */

/* ---- Serial port reset, port abort, vertical-blank test ------------------ */

/* The vertical blank enabled and pending. */
PSX_ROUTINE(Zovirarodu_func_0000371C) {
    PSX_ENTER(Zovirarodu_func_0000371C);
    PSX_BLOCK(PSX_KSPAN(0x371C, 0x3734, 1));
    V1 = IO_K1;
    PSX_LW(V0, I_MASK_K1, 0x3720u);
    V0 &= 1u;
    PSX_GOTO_IF(V0 == 0, L_00003740, 0x3740u, 0x3734u);
L_00003734:
    PSX_BLOCK(PSX_KSPAN(0x3734, 0x3740, 1));
    PSX_LW(V0, I_STAT_K1, 0x3734u);
    V0 &= 1u;
L_00003740:
    PSX_BLOCK(PSX_KSPAN(0x3740, 0x3748, 0));
    PSX_JUMP(RA);
}

/* A pad exchange on port a0 gave up: its status byte 0xFF, the port
 * deselected (with a short select pulse when pad_select_pulse is set). */
PSX_ROUTINE(Zovirarodu_func_00003748) {
    PSX_ENTER(Zovirarodu_func_00003748);
    PSX_BLOCK(PSX_KSPAN(0x3748, 0x3778, 2));
    PSX_LW(V0, PAD_BUFFER_PTR + (A0 << 2), 0x3754u);
    V1 = 0xFFu;
    PSX_SB(V0, V1, 0x375Cu);
    PSX_LW(V0, PAD_SELECT_PULSE, 0x3764u);
    PSX_GOTO_IF(V0 == 0, L_000037B0, 0x37B0u, 0x3778u);
L_00003778:
    PSX_BLOCK(PSX_KSPAN(0x3778, 0x3784, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x377Cu);
    V0 = 2;
    PSX_GOTO_IF(A0 == 0, L_00003788, 0x3788u, 0x3784u);
L_00003784:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0x2002u;
L_00003788:
    PSX_BLOCK(PSX_KSPAN(0x3788, 0x3798, 0));
    PSX_SH(SIO_CTRL, V0, 0x3788u);
    A0 = 10;
    PSX_CALL(0x2B20u, 0x3798u);
L_00003798:
    PSX_BLOCK(PSX_KSPAN(0x3798, 0x37B0, 1));
    PSX_SH(SIO_CTRL, 0, 0x3798u);
    PSX_LW(RA, SP + 20u, 0x379Cu);
    SP += 24u;
    PSX_JUMP(RA);
L_000037B0:
    PSX_BLOCK(PSX_KSPAN(0x37B0, 0x37C0, 0));
    PSX_SH(SIO_CTRL, 0, 0x37B0u);
    PSX_JUMP(RA);
}

/* Serial port reset: control 0x40, baud reload 0x88, mode 0x0D, then the
 * select lines off, port 0, port 1, off, 10 delay passes apart; clears
 * card_flag_ignore; v0 = 0. */
PSX_ROUTINE(Zovirarodu_func_000037C0) {
    PSX_ENTER(Zovirarodu_func_000037C0);
    PSX_BLOCK(PSX_KSPAN(0x37C0, 0x37F8, 0));
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x37C4u);
    PSX_SW(SP + 20u, RA, 0x37C8u);
    S0 = IO_BASE;
    V0 = 0x40u;
    PSX_SH(S0 + 0x104Au, V0, 0x37D4u);
    V0 = 0x88u;
    PSX_SH(S0 + 0x104Eu, V0, 0x37DCu);
    V0 = 0x0Du;
    PSX_SH(S0 + 0x1048u, V0, 0x37E4u);
    PSX_SH(S0 + 0x104Au, 0, 0x37E8u);
    A0 = 10;
    PSX_CALL(0x2B20u, 0x37F8u);
L_000037F8:
    PSX_BLOCK(PSX_KSPAN(0x37F8, 0x3808, 0));
    V0 = 2;
    PSX_SH(S0 + 0x104Au, V0, 0x37FCu);
    A0 = 10;
    PSX_CALL(0x2B20u, 0x3808u);
L_00003808:
    PSX_BLOCK(PSX_KSPAN(0x3808, 0x3810, 0));
    V0 = 0x2002u;
    PSX_SH(S0 + 0x104Au, V0, 0x380Cu);
    PSX_JUMP(0x3810u);
}
PSX_ROUTINE(Zovirarodu_func_00003810) {
    PSX_ENTER(Zovirarodu_func_00003810);
    PSX_BLOCK(PSX_KSPAN(0x3810, 0x3818, 0));
    A0 = 10;
    PSX_CALL(0x2B20u, 0x3818u);
L_00003818:
    PSX_BLOCK(PSX_KSPAN(0x3818, 0x3834, 2));
    PSX_SH(S0 + 0x104Au, 0, 0x3818u);
    PSX_LW(RA, SP + 20u, 0x381Cu);
    PSX_LW(S0, SP + 16u, 0x3820u);
    PSX_SW(CARD_FLAG_IGNORE, 0, 0x3828u);
    SP += 24u;
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Pad exchange ------------------------------------------------------------ */

/* Shorthands of the exchange: acknowledge the port's interrupt; wait until
 * a byte was received (loop head at `head`). */
#define PAD_ACK(pc)                                \
    do {                                           \
        PSX_LHU(V0, SIO_CTRL, (pc));               \
        PSX_SH(SIO_CTRL, V0 | 0x10u, (pc) + 8u);   \
        V0 = SIO_ACK_ISTAT;                        \
        PSX_SW(I_STAT_K1, V0, (pc) + 16u);         \
    } while (0)
#define PAD_WAIT_RECEIVED(head, next)                                      \
    L_##head:                                                             \
    PSX_BLOCK(PSX_KSPAN(0x##head, 0x##next, 1));                          \
    PSX_LHU(V0, SIO_STAT, 0x##head);                                      \
    V0 &= 2u;                                                             \
    PSX_GOTO_IF(V0 == 0, L_##head, 0x##head, 0x##next)

/* The saved registers of the exchange's 64-byte frame. */
static const uint8_t k_pad_saved[10] = {16, 17, 18, 19, 20, 21, 22, 23, PSX_REG_FP, PSX_REG_RA};

/* One poll of the controller on port a0 (header steps; the data pairs and
 * the end run in the pieces from 0x3C00 on). */
PSX_ROUTINE(Zovirarodu_func_00003A4C) {
    PSX_ENTER(Zovirarodu_func_00003A4C);
    PSX_BLOCK(PSX_KSPAN(0x3A4C, 0x3AC4, 2));
    SP -= 64u;
    for (uint32_t i = 0; i < 10; ++i) PSX_SW(SP + 24u + 4u * i, r[k_pad_saved[i]], 0x3A50u + 4u * i);
    S4 = PAD_BUFFER_PTR;
    S5 = A0 << 2;
    PSX_LW(S2, S4 + S5, 0x3A84u);
    V0 = 0xFFu;
    PSX_SB(S2, V0, 0x3A8Cu);
    S7 = (A0 << 13) & 0xFFFFu;
    PSX_SH(SIO_CTRL, S7 | 2u, 0x3A9Cu);
    PSX_LW(S3, PAD_OUTPUT_PTR + S5, 0x3AA4u);
    S1 = 0;
    S6 = A0;
    PSX_GOTO_IF(S3 == 0, L_00003AD4, 0x3AD4u, 0x3AC4u);
L_00003AC4: /* the output mask */
    PSX_BLOCK(PSX_KSPAN(0x3AC4, 0x3AD4, 1));
    PSX_LBU(V0, S3);
    S1 = 0u - (uint32_t)(V0 != 0);
L_00003AD4:
    PSX_BLOCK(PSX_KSPAN(0x3AD4, 0x3AE8, 1));
    PSX_LBU(V0, SIO_DATA);
    A0 = 40;
    PSX_CALL(0x2B20u, 0x3AE8u);
L_00003AE8:
    PSX_BLOCK(PSX_KSPAN(0x3AE8, 0x3AF0, 0));
    PSX_SH(SIO_CTRL, S7 | 0x1003u, 0x3AECu);
L_00003AF0:
    PSX_BLOCK(PSX_KSPAN(0x3AF0, 0x3B04, 1));
    PSX_LHU(V0, SIO_STAT, 0x3AF0u);
    V0 &= 1u;
    PSX_GOTO_IF(V0 == 0, L_00003AF0, 0x3AF0u, 0x3B04u);
L_00003B04: /* address byte */
    PSX_BLOCK(PSX_KSPAN(0x3B04, 0x3B1C, 0));
    PSX_SW(CARD_PORT_SELECT, S7, 0x3B04u);
    V0 = 0x01u;
    PSX_SB(SIO_DATA, V0, 0x3B0Cu);
    A0 = 20;
    PSX_CALL(0x2B20u, 0x3B1Cu);
L_00003B1C:
    PSX_BLOCK(PSX_KSPAN(0x3B1C, 0x3B38, 1));
    PAD_ACK(0x3B1Cu);
    PAD_WAIT_RECEIVED(00003B38, 00003B4C);
L_00003B4C:
    PSX_BLOCK(PSX_KSPAN(0x3B4C, 0x3B5C, 1));
    PSX_LBU(V0, SIO_DATA);
    A0 = 40;
    PSX_CALL(0x2B20u, 0x3B5Cu);
L_00003B5C: /* ack-wait after the address byte */
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = 82;
L_00003B60:
    PSX_BLOCK(PSX_KSPAN(0x3B60, 0x3B74, 1));
    PSX_LW(V0, I_STAT_K1, 0x3B60u);
    V1 -= 1u;
    V0 &= 0x80u;
    if (V0 == 0) PSX_JUMP(0x3D9Cu);
    psx_frame_transfer_check(ctx, 0x3B74u);
L_00003B74: /* read command */
    PSX_BLOCK(PSX_KSPAN(0x3B74, 0x3B8C, 0));
    V1 += 1u;
    V0 = 0x42u;
    PSX_SB(SIO_DATA, V0, 0x3B7Cu);
    A0 = 25;
    PSX_CALL(0x2B20u, 0x3B8Cu);
L_00003B8C:
    PSX_BLOCK(PSX_KSPAN(0x3B8C, 0x3BA4, 1));
    PAD_ACK(0x3B8Cu);
    PAD_WAIT_RECEIVED(00003BA4, 00003BB8);
L_00003BB8: /* the identifier; n data pairs in a3 */
    PSX_BLOCK(PSX_KSPAN(0x3BB8, 0x3BD0, 1));
    PSX_LBU(V0, SIO_DATA);
    PSX_SB(S2 + 1u, V0, 0x3BC0u);
    A3 = V0 & 0x0Fu;
    PSX_GOTO_IF(A3 != 0, L_00003BD4, 0x3BD4u, 0x3BD0u);
L_00003BD0:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A3 = 16;
L_00003BD4:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = 82;
L_00003BD8: /* ack-wait after the identifier */
    PSX_BLOCK(PSX_KSPAN(0x3BD8, 0x3BEC, 1));
    PSX_LW(V0, I_STAT_K1, 0x3BD8u);
    V1 -= 1u;
    V0 &= 0x80u;
    if (V0 == 0) PSX_JUMP(0x3DD8u);
    psx_frame_transfer_check(ctx, 0x3BECu);
L_00003BEC:
    PSX_BLOCK(PSX_KSPAN(0x3BEC, 0x3C00, 0));
    V1 += 1u;
    PSX_SB(SIO_DATA, 0, 0x3BF0u);
    A0 = 20;
    PSX_CALL(0x2B20u, 0x3C00u);
}

/* The check byte: acknowledge, wait for it, compare with 0x5A; s0 = the
 * buffer address + 2n, the end of the data pairs. */
PSX_ROUTINE(Zovirarodu_func_00003C00) {
    PSX_ENTER(Zovirarodu_func_00003C00);
    PSX_BLOCK(PSX_KSPAN(0x3C00, 0x3C08, 1));
    PSX_LHU(V0, SIO_CTRL, 0x3C00u);
    PSX_JUMP(0x3C08u);
}
PSX_ROUTINE(Zovirarodu_func_00003C08) {
    PSX_ENTER(Zovirarodu_func_00003C08);
    PSX_BLOCK(PSX_KSPAN(0x3C08, 0x3C10, 0));
    V0 |= 0x10u;
    PSX_SH(SIO_CTRL, V0, 0x3C0Cu);
    PSX_JUMP(0x3C10u);
}
PSX_ROUTINE(Zovirarodu_func_00003C10) {
    PSX_ENTER(Zovirarodu_func_00003C10);
    PSX_BLOCK(PSX_KSPAN(0x3C10, 0x3C18, 0));
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x3C14u);
    PSX_JUMP(0x3C18u);
}
PSX_ROUTINE(Zovirarodu_func_00003C18) {
    PSX_ENTER(Zovirarodu_func_00003C18);
wait:
    PSX_BLOCK(PSX_KSPAN(0x3C18, 0x3C28, 1));
    PSX_LHU(V0, SIO_STAT, 0x3C18u);
    V0 &= 2u;
    if (V0 == 0) PSX_GOTO(wait, 0x3C18u);
    PSX_JUMP(0x3C28u);
}
PSX_ROUTINE(Zovirarodu_func_00003C28) {
    PSX_ENTER(Zovirarodu_func_00003C28);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = IO_BASE;
L_00003C2C:
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LBU(V0, V0 + 0x1040u);
    PSX_JUMP(0x3C30u);
}
PSX_ROUTINE(Zovirarodu_func_00003C30) {
    PSX_ENTER(Zovirarodu_func_00003C30);
    PSX_BLOCK(PSX_KSPAN(0x3C30, 0x3C38, 0));
    V1 = 0x5Au;
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x3C38 */
    S0 = A3 << 1;
    PSX_JUMP(V0 != V1 ? 0x3DA4u : 0x3C3Cu);
}
PSX_ROUTINE(Zovirarodu_func_00003C38) {
    PSX_ENTER(Zovirarodu_func_00003C38);
    PSX_BLOCK(PSX_KCOST(1, 0));
    S0 = A3 << 1;
L_00003C3C:
    PSX_BLOCK(PSX_KCOST(1, 0));
    S0 += S2;
    PSX_JUMP(0x3C40u);
}

/* Data pair, first half: ack-wait (counter in v0), then the first output
 * byte, raw or in its 0/1 form. */
PSX_ROUTINE(Zovirarodu_func_00003C40) {
    PSX_ENTER(Zovirarodu_func_00003C40);
    PSX_BLOCK(PSX_KSPAN(0x3C40, 0x3C48, 0));
    V0 = 82;
    PSX_JUMP(0x3C48u);
}
PSX_ROUTINE(Zovirarodu_func_00003C48) {
    PSX_ENTER(Zovirarodu_func_00003C48);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(V1, I_STAT_K1, 0x3C48u);
    PSX_JUMP(0x3C4Cu);
}
PSX_ROUTINE(Zovirarodu_func_00003C4C) {
    PSX_ENTER(Zovirarodu_func_00003C4C);
    PSX_BLOCK(PSX_KSPAN(0x3C4C, 0x3C5C, 0));
    V0 -= 1u;
    V1 &= 0x80u;
    if (V1 == 0) PSX_JUMP(0x3DE8u);
    psx_frame_transfer_check(ctx, 0x3C5Cu);
L_00003C5C:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 += 1u;
    PSX_JUMP(0x3C60u);
}
PSX_ROUTINE(Zovirarodu_func_00003C60) {
    PSX_ENTER(Zovirarodu_func_00003C60);
    PSX_BLOCK(PSX_KSPAN(0x3C60, 0x3C70, 1));
    PSX_LW(V1, PAD_OUTPUT_RAW, 0x3C60u);
    FP = IO_BASE;
    PSX_JUMP(V1 == 0 ? 0x3E08u : 0x3C70u);
}

/* The rest of the pair and the end of the exchange. */
PSX_ROUTINE(Zovirarodu_func_00003C70) {
    PSX_ENTER(Zovirarodu_func_00003C70);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LBU(V0, S3 + 1u);
L_00003C74:
    PSX_BLOCK(PSX_KSPAN(0x3C74, 0x3C80, 0));
    V0 = (V0 & S1) & 0xFFu;
L_00003C80: /* v0 is the first output byte */
    PSX_BLOCK(PSX_KSPAN(0x3C80, 0x3C94, 0));
    PSX_SB(FP + 0x1040u, V0, 0x3C80u);
    A0 = 10;
    PSX_CALL(0x2B20u, 0x3C94u);
L_00003C94:
    PSX_BLOCK(PSX_KSPAN(0x3C94, 0x3CB4, 1));
    PAD_ACK(0x3C94u);
L_00003CB4: /* the first byte, watching for an acknowledge that came too soon */
    PSX_BLOCK(PSX_KSPAN(0x3CB4, 0x3CC8, 1));
    PSX_LHU(V0, SIO_STAT, 0x3CB4u);
    V0 &= 2u;
    PSX_GOTO_IF(V0 != 0, L_00003CD8, 0x3CD8u, 0x3CC8u);
L_00003CC8:
    PSX_BLOCK(PSX_KSPAN(0x3CC8, 0x3CD8, 1));
    PSX_LW(V0, I_STAT_K1, 0x3CC8u);
    V0 &= 0x80u;
    if (V0 != 0) PSX_JUMP(0x3E28u);
    PSX_GOTO(L_00003CB4, 0x3CB4u);
L_00003CD8:
    PSX_BLOCK(PSX_KSPAN(0x3CD8, 0x3CEC, 1));
    PSX_LBU(V0, SIO_DATA);
    PSX_SB(S2 + 2u, V0, 0x3CDCu);
    V1 = 82;
L_00003CEC: /* ack-wait between the two bytes (counter in v1) */
    PSX_BLOCK(PSX_KSPAN(0x3CEC, 0x3D00, 1));
    PSX_LW(V0, I_STAT_K1, 0x3CECu);
    V1 -= 1u;
    V0 &= 0x80u;
    if (V0 == 0) PSX_JUMP(0x3E48u);
    psx_frame_transfer_check(ctx, 0x3D00u);
L_00003D00:
    PSX_BLOCK(PSX_KSPAN(0x3D00, 0x3D10, 1));
    V1 += 1u;
    S3 += 2u;
    PSX_LW(V0, PAD_OUTPUT_RAW, 0x3D08u);
    if (V0 == 0) PSX_JUMP(0x3E58u);
    psx_frame_transfer_check(ctx, 0x3D10u);
L_00003D10:
    PSX_BLOCK(PSX_KSPAN(0x3D10, 0x3D1C, 1));
    PSX_LBU(V0, S3);
    V0 = (V0 & S1) & 0xFFu;
L_00003D1C: /* v0 is the second output byte */
    PSX_BLOCK(PSX_KSPAN(0x3D1C, 0x3D34, 0));
    PSX_SB(FP + 0x1040u, V0, 0x3D1Cu);
    A0 = 10;
    PSX_CALL(0x2B20u, 0x3D34u);
L_00003D34:
    PSX_BLOCK(PSX_KSPAN(0x3D34, 0x3D48, 1));
    PAD_ACK(0x3D34u);
    PAD_WAIT_RECEIVED(00003D48, 00003D58);
L_00003D58:
    PSX_BLOCK(PSX_KSPAN(0x3D58, 0x3D68, 1));
    PSX_LBU(V0, SIO_DATA);
    PSX_SB(S2 + 3u, V0, 0x3D5Cu);
    S2 += 2u;
    if (S2 != S0) PSX_JUMP(0x3DF8u);
    psx_frame_transfer_check(ctx, 0x3D68u);
    PSX_BLOCK(PSX_KSPAN(0x3D68, 0x3D9C, 11)); /* complete: status 0 */
    PSX_LW(V0, S4 + S5, 0x3D68u);
    PSX_SB(V0, 0, 0x3D70u);
    PSX_SH(SIO_CTRL, 0, 0x3D74u);
    for (uint32_t i = 0; i < 10; ++i) PSX_LW(r[k_pad_saved[i]], SP + 24u + 4u * i, 0x3D78u + 4u * i);
    SP += 64u;
    PSX_JUMP(RA);
}

/* Counter test of the ack-wait after the address byte; 0x3DA4 is the
 * common failure exit: the registers back, then the port abort (0x3748)
 * for the port, which returns to the exchange's caller. */
PSX_ROUTINE(Zovirarodu_func_00003D9C) {
    PSX_ENTER(Zovirarodu_func_00003D9C);
    PSX_BLOCK(PSX_KSPAN(0x3D9C, 0x3DA4, 0));
    if (V1 != 0) PSX_JUMP(0x3B60u);
    psx_frame_transfer_check(ctx, 0x3DA4u);
L_00003DA4:
    PSX_BLOCK(PSX_KSPAN(0x3DA4, 0x3DD8, 10));
    A0 = S6;
    for (uint32_t i = 0; i < 10; ++i) PSX_LW(r[k_pad_saved[i]], SP + 24u + 4u * i, 0x3DA8u + 4u * i);
    SP += 64u;
    PSX_JUMP(0x3748u);
}

/* Counter test of the ack-wait after the identifier. */
PSX_ROUTINE(Zovirarodu_func_00003DD8) {
    PSX_ENTER(Zovirarodu_func_00003DD8);
    PSX_BLOCK(PSX_KSPAN(0x3DD8, 0x3DE0, 0));
    if (V1 != 0) PSX_JUMP(0x3BD8u);
    psx_frame_transfer_check(ctx, 0x3DE0u);
L_00003DE0:
    PSX_BLOCK(PSX_KSPAN(0x3DE0, 0x3DE8, 0));
    PSX_JUMP(0x3DA4u);
}

/* Counter tests and the 0/1 forms of the pairs' first byte. */
PSX_ROUTINE(Zovirarodu_func_00003DE8) {
    PSX_ENTER(Zovirarodu_func_00003DE8);
    PSX_BLOCK(PSX_KSPAN(0x3DE8, 0x3DF0, 0));
    if (V0 != 0) PSX_JUMP(0x3C48u);
    psx_frame_transfer_check(ctx, 0x3DF0u);
L_00003DF0:
    PSX_BLOCK(PSX_KSPAN(0x3DF0, 0x3DF8, 0));
    PSX_JUMP(0x3DA4u);
L_00003DF8: /* the next pair */
    PSX_BLOCK(PSX_KSPAN(0x3DF8, 0x3E00, 0));
    V0 = 82;
    PSX_JUMP(0x3C48u);
L_00003E00:
    PSX_BLOCK(PSX_KSPAN(0x3E00, 0x3E08, 0));
    PSX_JUMP(0x3C80u);
L_00003E08: /* 0/1 form: 0 without an output block, else s3[1] != 0 */
    PSX_BLOCK(PSX_KSPAN(0x3E08, 0x3E14, 1));
    V0 = 0;
    if (S1 == 0) PSX_GOTO(L_00003E00, 0x3E00u);
    PSX_LBU(V0, S3 + 1u);
L_00003E14:
    PSX_BLOCK(PSX_KSPAN(0x3E14, 0x3E28, 0));
    V0 = V0 != 0;
    PSX_JUMP(0x3C80u);
L_00003E28: /* an acknowledge before the first byte arrived: fail once it has */
    PSX_BLOCK(PSX_KCOST(1, 0));
L_00003E2C:
    PSX_BLOCK(PSX_KSPAN(0x3E2C, 0x3E40, 1));
    PSX_LHU(V0, SIO_STAT, 0x3E2Cu);
    V0 &= 2u;
    PSX_GOTO_IF(V0 == 0, L_00003E2C, 0x3E2Cu, 0x3E40u);
L_00003E40:
    PSX_BLOCK(PSX_KSPAN(0x3E40, 0x3E48, 0));
    PSX_JUMP(0x3DA4u);
L_00003E48: /* counter test between the two bytes; the delay slot is 0x3E4C */
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_JUMP(V1 != 0 ? 0x3CECu : 0x3E50u);
}

/* Failure after the second ack-wait; the 0/1 form of the second byte. */
PSX_ROUTINE(Zovirarodu_func_00003E4C) {
    PSX_ENTER(Zovirarodu_func_00003E4C);
    PSX_BLOCK(PSX_KCOST(1, 0));
L_00003E50:
    PSX_BLOCK(PSX_KSPAN(0x3E50, 0x3E58, 0));
    PSX_JUMP(0x3DA4u);
L_00003E58:
    PSX_BLOCK(PSX_KSPAN(0x3E58, 0x3E60, 0));
    V0 = 0;
    if (S1 == 0) PSX_JUMP(0x3D1Cu);
    psx_frame_transfer_check(ctx, 0x3E60u);
L_00003E60:
    PSX_BLOCK(PSX_KSPAN(0x3E60, 0x3E6C, 1));
    PSX_LBU(V0, S3);
    V0 = V0 != 0;
    PSX_JUMP(0x3D1Cu);
}

/* ---- Vertical-blank handler --------------------------------------------------- */

/* Per frame: both pads polled and the button word refreshed; the vertical
 * blank acknowledged when the service owns it; then the card part: the
 * card events reset, a transfer that ran a whole frame timed out, or the
 * other port's waiting request started in the step driver. */
PSX_ROUTINE(Zovirarodu_func_00003E6C) {
    PSX_ENTER(Zovirarodu_func_00003E6C);
    PSX_BLOCK(PSX_KSPAN(0x3E6C, 0x3E88, 1));
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0x3E70u);
    PSX_SW(SP + 24u, S1, 0x3E74u);
    PSX_SW(SP + 20u, S0, 0x3E78u);
    PSX_LW(V0, PAD_POLL_ENABLED, 0x3E7Cu);
    PSX_GOTO_IF(V0 == 0, L_00003EB4, 0x3EB4u, 0x3E88u);
L_00003E88:
    PSX_BLOCK(PSX_KSPAN(0x3E88, 0x3E90, 0));
    A0 = 0;
    PSX_CALL(0x3A4Cu, 0x3E90u);
L_00003E90:
    PSX_BLOCK(PSX_KSPAN(0x3E90, 0x3E98, 0));
    A0 = 1;
    PSX_CALL(0x3A4Cu, 0x3E98u);
L_00003E98:
    PSX_BLOCK(PSX_KSPAN(0x3E98, 0x3EAC, 1));
    PSX_LW(V0, PAD_WORD_PTR, 0x3E98u);
    PSX_GOTO_IF(V0 == 0, L_00003EB4, 0x3EB4u, 0x3EACu);
L_00003EAC:
    PSX_BLOCK(PSX_KSPAN(0x3EAC, 0x3EB4, 0));
    PSX_CALL(0x45A4u, 0x3EB4u);
L_00003EB4:
    PSX_BLOCK(PSX_KSPAN(0x3EB4, 0x3EC8, 1));
    PSX_LW(V0, PAD_NO_VBLANK_ACK, 0x3EB4u);
    PSX_GOTO_IF(V0 != 0, L_00003EE0, 0x3EE0u, 0x3EC8u);
L_00003EC8:
    PSX_BLOCK(PSX_KSPAN(0x3EC8, 0x3ED8, 1));
    PSX_LW(V0, PAD_VBLANK_ACK, 0x3EC8u);
    PSX_GOTO_IF(V0 == 0, L_00003EE0, 0x3EE0u, 0x3ED8u);
L_00003ED8:
    PSX_BLOCK(PSX_KSPAN(0x3ED8, 0x3EE0, 0));
    V0 = 0xFFFFFFFEu;
    PSX_SW(I_STAT_K1, V0, 0x3EDCu);
L_00003EE0:
    PSX_BLOCK(PSX_KSPAN(0x3EE0, 0x3EF4, 1));
    PSX_LW(V0, CARD_POLL_ENABLED, 0x3EE0u);
    PSX_GOTO_IF(V0 == 0, L_00003FDC, 0x3FDCu, 0x3EF4u);
#define CARD_EVENT_RESET(spec, ret) \
    A0 = S0 | 0x11u;                \
    A1 = (spec);                    \
    PSX_CALL(0x26E4u, (ret))
L_00003EF4:
    PSX_BLOCK(PSX_KSPAN(0x3EF4, 0x3F00, 0));
    S0 = 0xF0000000u;
    CARD_EVENT_RESET(0x0004u, 0x3F00u);
L_00003F00:
    PSX_BLOCK(PSX_KSPAN(0x3F00, 0x3F0C, 0));
    CARD_EVENT_RESET(0x8000u, 0x3F0Cu);
L_00003F0C:
    PSX_BLOCK(PSX_KSPAN(0x3F0C, 0x3F18, 0));
    CARD_EVENT_RESET(0x0100u, 0x3F18u);
L_00003F18:
    PSX_BLOCK(PSX_KSPAN(0x3F18, 0x3F24, 0));
    CARD_EVENT_RESET(0x0200u, 0x3F24u);
L_00003F24:
    PSX_BLOCK(PSX_KSPAN(0x3F24, 0x3F30, 0));
    CARD_EVENT_RESET(0x2000u, 0x3F30u);
#undef CARD_EVENT_RESET
L_00003F30:
    PSX_BLOCK(PSX_KSPAN(0x3F30, 0x3F48, 1));
    PSX_LW(V0, CARD_EXCHANGE_STARTED, 0x3F30u);
    PSX_GOTO_IF(V0 == 0, L_00003FF0, 0x3FF0u, 0x3F48u);
L_00003F48: /* a transfer ran a whole frame: timed out */
    PSX_BLOCK(PSX_KSPAN(0x3F48, 0x3FA4, 2));
    PSX_SW(CARD_EXCHANGE_STARTED, 0, 0x3F48u);
    PSX_SW(CARD_STEP, 0, 0x3F4Cu);
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x3F54u);
    PSX_LW(V1, I_MASK_K1, 0x3F58u);
    PSX_SW(I_MASK_K1, V1 & V0, 0x3F64u);
    PSX_SH(SIO_CTRL, 0, 0x3F6Cu);
    PSX_SW(CARD_FLAG_IGNORE, 0, 0x3F70u);
    PSX_LW(V1, CARD_PORT, 0x3F74u);
    V0 = 0x11u;
    PSX_SB(CARD_STATE + V1, V0, 0x3F84u);
    PSX_SW(CARD_EVENT_PORT, V1, 0x3F8Cu);
    KCALL(0xA0u, 0xA9u, 0x3FA4u);
L_00003FA4:
    PSX_BLOCK(PSX_KSPAN(0x3FA4, 0x3FB0, 0));
    A0 = S0 | 0x11u;
    A1 = 0x0100u;
    PSX_CALL(0x2610u, 0x3FB0u);
L_00003FB0:
    PSX_BLOCK(PSX_KSPAN(0x3FB0, 0x3FC0, 0));
    A0 = 1;
    A1 = CARD_IRQ_ELEMENT;
    PSX_CALL(0x1EDCu, 0x3FC0u);
L_00003FC0: /* the serial port reset */
    PSX_BLOCK(PSX_KSPAN(0x3FC0, 0x3FDC, 0));
    V1 = IO_BASE;
    V0 = 0x40u;
    PSX_SH(V1 + 0x104Au, V0, 0x3FC8u);
    V0 = 0x88u;
    PSX_SH(V1 + 0x104Eu, V0, 0x3FD0u);
    V0 = 0x0Du;
    PSX_SH(V1 + 0x1048u, V0, 0x3FD4u);
    PSX_SH(V1 + 0x104Au, 0, 0x3FD8u);
L_00003FDC: /* epilogue */
    PSX_BLOCK(PSX_KSPAN(0x3FDC, 0x3FF0, 3));
    PSX_LW(RA, SP + 28u, 0x3FDCu);
    PSX_LW(S1, SP + 24u, 0x3FE0u);
    PSX_LW(S0, SP + 20u, 0x3FE4u);
    SP += 32u;
    PSX_JUMP(RA);
L_00003FF0: /* the other port: v1 = p, a0 = its state byte's address */
    PSX_BLOCK(PSX_KSPAN(0x3FF0, 0x4000, 1));
    PSX_LW(V0, CARD_PORT, 0x3FF0u);
    V1 = 1u - V0;
    A0 = CARD_STATE + V1;
    PSX_JUMP(0x4000u);
}
PSX_ROUTINE(Zovirarodu_func_00004000) {
    PSX_ENTER(Zovirarodu_func_00004000);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SW(CARD_PORT, V1, 0x4000u);
    PSX_JUMP(0x4004u);
}
PSX_ROUTINE(Zovirarodu_func_00004004) {
    PSX_ENTER(Zovirarodu_func_00004004);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LBU(V0, A0);
    PSX_JUMP(0x4008u);
}
PSX_ROUTINE(Zovirarodu_func_00004008) {
    PSX_ENTER(Zovirarodu_func_00004008);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_JUMP(0x400Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000400C) {
    PSX_ENTER(Zovirarodu_func_0000400C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 &= 1u;
    PSX_JUMP(0x4010u);
}
/* The port idle: nothing waits there. Else start its transfer: the fast
 * path's pointers for the port, the element linked once at the head of
 * class 1, and the step driver runs the first step. */
PSX_ROUTINE(Zovirarodu_func_00004010) {
    PSX_ENTER(Zovirarodu_func_00004010);
    PSX_BLOCK(PSX_KSPAN(0x4010, 0x4018, 0));
    if (V0 != 0) PSX_JUMP(0x3FDCu);
    psx_frame_transfer_check(ctx, 0x4018u);
L_00004018:
    PSX_BLOCK(PSX_KSPAN(0x4018, 0x4020, 0));
    PSX_SW(CARD_FAST_COUNT, 0, 0x4018u);
    PSX_JUMP(0x4020u);
}
PSX_ROUTINE(Zovirarodu_func_00004020) {
    PSX_ENTER(Zovirarodu_func_00004020);
    PSX_BLOCK(PSX_KSPAN(0x4020, 0x4030, 0));
    PSX_SW(CARD_FAST_ACTIVE, 0, 0x4020u);
    A1 = V1 << 2;
    PSX_JUMP(0x4030u);
}
PSX_ROUTINE(Zovirarodu_func_00004030) {
    PSX_ENTER(Zovirarodu_func_00004030);
    PSX_BLOCK(PSX_KSPAN(0x4030, 0x4040, 1));
    PSX_LW(V0, CARD_BUFFER + A1, 0x4030u);
    PSX_SW(CARD_FAST_CURSOR, V0, 0x4038u);
    PSX_JUMP(0x4040u);
}
PSX_ROUTINE(Zovirarodu_func_00004040) {
    PSX_ENTER(Zovirarodu_func_00004040);
    PSX_BLOCK(PSX_KSPAN(0x4040, 0x404C, 0));
    PSX_SW(CARD_FAST_STATE_PTR, A0, 0x4040u);
    PSX_JUMP(0x404Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000404C) {
    PSX_ENTER(Zovirarodu_func_0000404C);
    PSX_BLOCK(PSX_KSPAN(0x404C, 0x4060, 0));
    V0 = CARD_CHECKSUM + A1;
    A1 = CARD_IRQ_ELEMENT;
    PSX_JUMP(0x4060u);
}
PSX_ROUTINE(Zovirarodu_func_00004060) {
    PSX_ENTER(Zovirarodu_func_00004060);
    PSX_BLOCK(PSX_KSPAN(0x4060, 0x406C, 0));
    PSX_SW(CARD_FAST_CHECKSUM_PTR, V0, 0x4060u);
    A0 = 1;
    PSX_CALL(0x1EDCu, 0x406Cu);
L_0000406C:
    PSX_BLOCK(PSX_KSPAN(0x406C, 0x4078, 0));
    A0 = 1;
    A1 = CARD_IRQ_ELEMENT;
    PSX_CALL(0x1EB8u, 0x4078u);
L_00004078:
    PSX_BLOCK(PSX_KSPAN(0x4078, 0x40A0, 3));
    PSX_LW(RA, SP + 28u, 0x4078u);
    PSX_LW(S1, SP + 24u, 0x407Cu);
    PSX_LW(S0, SP + 20u, 0x4080u);
    SP += 32u;
    PSX_SW(CARD_STEP, 0, 0x4088u);
    PSX_SW(CARD_EVENT_SENT, 0, 0x408Cu);
    A0 = 1;
    PSX_JUMP(0x3834u);
}

/* ---- Service set-up, start and stop ---------------------------------------------- */

/* B0 0x5B: v0 = the old pad_vblank_ack, a0 the new. */
PSX_ROUTINE(Zovirarodu_func_000040A0) {
    PSX_ENTER(Zovirarodu_func_000040A0);
    PSX_BLOCK(PSX_KSPAN(0x40A0, 0x40B0, 1));
    PSX_LW(V0, PAD_VBLANK_ACK, 0x40A0u);
    PSX_SW(PAD_VBLANK_ACK, A0, 0x40A8u);
    PSX_JUMP(RA);
}

/* The output blocks of ports 0 (a0) and 1 (a2); v0 = their words' address. */
PSX_ROUTINE(Zovirarodu_func_000040B0) {
    PSX_ENTER(Zovirarodu_func_000040B0);
    PSX_BLOCK(PSX_KSPAN(0x40B0, 0x40C4, 0));
    PSX_SW(PAD_OUTPUT_PTR, A0, 0x40B0u);
    PSX_SW(PAD_OUTPUT_PTR + 4u, A2, 0x40B4u);
    V0 = PAD_OUTPUT_PTR;
    PSX_JUMP(RA);
}

/* The vertical-blank element's words: next 0, second handler, first
 * handler, 0 (next first). */
#define FILL_VBLANK_ELEMENT(pc)                                  \
    do {                                                         \
        PSX_SW(PAD_VBLANK_ELEMENT, 0, (pc));                     \
        V0 = 0x3E6Cu;                                            \
        PSX_SW(PAD_VBLANK_ELEMENT + 4u, V0, (pc) + 8u);           \
        V0 = 0x371Cu;                                            \
        PSX_SW(PAD_VBLANK_ELEMENT + 8u, V0, (pc) + 16u);          \
        PSX_SW(PAD_VBLANK_ELEMENT + 12u, 0, (pc) + 20u);          \
    } while (0)

/* B0 0x12: the two receive buffers (zero-filled when given with a size of
 * at least 1), no output blocks, no button word, the element filled and
 * polling on; v0 = 1. */
PSX_ROUTINE(Zovirarodu_func_000040C4) {
    PSX_ENTER(Zovirarodu_func_000040C4);
    PSX_BLOCK(PSX_KSPAN(0x40C4, 0x40F8, 0));
    SP -= 32u;
    PSX_SW(SP + 24u, S1, 0x40C8u);
    PSX_SW(SP + 20u, S0, 0x40CCu);
    PSX_SW(SP + 28u, RA, 0x40D0u);
    PSX_SW(SP + 40u, A2, 0x40D4u);
    PSX_SW(SP + 44u, A3, 0x40D8u);
    S0 = A0;
    S1 = A1;
    A0 = PAD_INIT_FORMAT;
    A1 = PAD_INIT_TEXT;
    PSX_CALL(0x2B14u, 0x40F8u);
L_000040F8:
    PSX_BLOCK(PSX_KSPAN(0x40F8, 0x412C, 1));
    PSX_SW(PAD_WORD_PTR, 0, 0x40F8u);
    PSX_SW(PAD_OUTPUT_PTR, 0, 0x40FCu);
    PSX_SW(PAD_OUTPUT_PTR + 4u, 0, 0x4100u);
    PSX_SW(PAD_BUFFER_PTR, S0, 0x4108u);
    PSX_LW(A2, SP + 40u, 0x410Cu);
    PSX_SW(PAD_BUFFER_PTR + 4u, A2, 0x4114u);
    PSX_GOTO_IF(S0 == 0, L_00004148, 0x4148u, 0x412Cu);
L_0000412C:
    PSX_BLOCK(PSX_KSPAN(0x412C, 0x4134, 0));
    PSX_GOTO_IF((int32_t)S1 < 1, L_00004148, 0x4148u, 0x4134u);
L_00004134:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = S0;
L_00004138:
    PSX_BLOCK(PSX_KSPAN(0x4138, 0x4148, 0));
    PSX_SB(V1, 0, 0x4138u);
    V1 += 1u;
    V0 = V1 < S0 + S1;
    PSX_GOTO_IF(V0 != 0, L_00004138, 0x4138u, 0x4148u);
L_00004148:
    PSX_BLOCK(PSX_KSPAN(0x4148, 0x4150, 1));
    PSX_LW(A2, SP + 40u, 0x4148u);
    PSX_GOTO_IF(A2 == 0, L_0000416C, 0x416Cu, 0x4150u);
L_00004150:
    PSX_BLOCK(PSX_KSPAN(0x4150, 0x4158, 1));
    PSX_LW(A3, SP + 44u, 0x4150u);
    PSX_GOTO_IF((int32_t)A3 < 1, L_0000416C, 0x416Cu, 0x4158u);
L_00004158:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = A2;
L_0000415C:
    PSX_BLOCK(PSX_KSPAN(0x415C, 0x416C, 0));
    PSX_SB(V1, 0, 0x415Cu);
    V1 += 1u;
    V0 = V1 < A2 + A3;
    PSX_GOTO_IF(V0 != 0, L_0000415C, 0x415Cu, 0x416Cu);
L_0000416C:
    PSX_BLOCK(PSX_KSPAN(0x416C, 0x41B8, 3));
    FILL_VBLANK_ELEMENT(0x416Cu);
    V0 = 1;
    PSX_SW(PAD_POLL_ENABLED, V0, 0x4188u);
    PSX_LW(RA, SP + 28u, 0x418Cu);
    PSX_LW(S1, SP + 24u, 0x4190u);
    PSX_LW(S0, SP + 20u, 0x4194u);
    SP += 32u;
    PSX_JUMP(RA);
}

/* Start (B0 0x13 pads, B0 0x4B card): port reset, the vertical-blank
 * element linked once at the head of class 2 with interrupts off, the
 * vertical blank enabled and taken from the root-counter handler. */
#define SERVICE_LINK(S, R1, R2, pc)            \
    L_##S:                                     \
    PSX_BLOCK(PSX_KSPAN(0x##S, 0x##R1, 0));    \
    A0 = 1;                                    \
    PSX_SYSCALL((pc));                         \
    A0 = 2;                                    \
    A1 = PAD_VBLANK_ELEMENT;                   \
    PSX_CALL(0x1EDCu, 0x##R1);                 \
    L_##R1:                                    \
    PSX_BLOCK(PSX_KSPAN(0x##R1, 0x##R2, 0));   \
    A0 = 2;                                    \
    A1 = PAD_VBLANK_ELEMENT;                   \
    PSX_CALL(0x1EB8u, 0x##R2)

PSX_ROUTINE(Zovirarodu_func_000041B8) {
    PSX_ENTER(Zovirarodu_func_000041B8);
    PSX_BLOCK(PSX_KSPAN(0x41B8, 0x41C8, 0));
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x41BCu);
    PSX_SW(SP + 20u, RA, 0x41C4u);
    PSX_CALL(0x37C0u, 0x41C8u);
    SERVICE_LINK(000041C8, 000041E0, 000041EC, 0x41CCu);
L_000041EC:
    PSX_BLOCK(PSX_KSPAN(0x41EC, 0x421C, 1));
    V0 = 0xFFFFFFFEu;
    PSX_SW(I_STAT_K1, V0, 0x41F0u);
    PSX_LW(V0, I_MASK_K1, 0x41F4u);
    PSX_SW(I_MASK_K1, V0 | 1u, 0x4200u);
    V0 = 1;
    PSX_SW(PAD_VBLANK_ACK, V0, 0x4208u);
    A0 = 3;
    A1 = 0;
    PSX_CALL(0x1D84u, 0x421Cu);
L_0000421C:
    PSX_BLOCK(PSX_KSPAN(0x421C, 0x4234, 2));
    A0 = 2;
    PSX_SYSCALL(0x4220u);
    PSX_LW(RA, SP + 20u, 0x4224u);
    PSX_LW(S0, SP + 16u, 0x4228u);
    SP += 24u;
    PSX_JUMP(RA);
}

/* B0 0x14: the vertical blank back to the root-counter handler and the
 * element unlinked. */
PSX_ROUTINE(Zovirarodu_func_00004234) {
    PSX_ENTER(Zovirarodu_func_00004234);
    PSX_BLOCK(PSX_KSPAN(0x4234, 0x4250, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x4238u);
    A0 = 1;
    PSX_SYSCALL(0x4240u);
    A0 = 3;
    A1 = 1;
    PSX_CALL(0x1D84u, 0x4250u);
L_00004250:
    PSX_BLOCK(PSX_KSPAN(0x4250, 0x4260, 0));
    A0 = 2;
    A1 = PAD_VBLANK_ELEMENT;
    PSX_CALL(0x1EDCu, 0x4260u);
L_00004260:
    PSX_BLOCK(PSX_KSPAN(0x4260, 0x4278, 1));
    A0 = 2;
    PSX_SYSCALL(0x4264u);
    PSX_LW(RA, SP + 20u, 0x4268u);
    SP += 24u;
    PSX_JUMP(RA);
}

/* B0 0x4A: both elements filled, both ports idle, the fast path's call
 * copied into the exception entry's hook site, the instruction cache
 * flushed (A0 0x44); pad polling = a0; v0 = the old card_init_done. */
PSX_ROUTINE(Zovirarodu_func_00004278) {
    PSX_ENTER(Zovirarodu_func_00004278);
    PSX_BLOCK(PSX_KSPAN(0x4278, 0x430C, 0));
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x427Cu);
    PSX_SW(SP + 20u, RA, 0x4280u);
    FILL_VBLANK_ELEMENT(0x4284u);
    PSX_SW(CARD_EXCHANGE_STARTED, 0, 0x42A0u);
    PSX_SW(CARD_PORT, 0, 0x42A4u);
    V0 = 0x0101u;
    PSX_SH(CARD_STATE, V0, 0x42ACu);
    S0 = A0;
    V0 = 0x3834u;
    PSX_SW(CARD_IRQ_ELEMENT + 4u, V0, 0x42BCu);
    V0 = 0x36D8u;
    PSX_SW(CARD_IRQ_ELEMENT + 8u, V0, 0x42C4u);
    PSX_SW(CARD_IRQ_ELEMENT, 0, 0x42C8u);
    PSX_SW(CARD_IRQ_ELEMENT + 12u, 0, 0x42CCu);
    V0 = 0;
L_0000430C:
    PSX_BLOCK(PSX_KSPAN(0x430C, 0x4324, 1));
    PSX_LW(V1, CARD_HOOK_WORDS + V0, 0x430Cu);
    PSX_SW(0x281Cu + V0, V1, 0x4314u);
    V0 += 4u;
    PSX_GOTO_IF(V0 != 16u, L_0000430C, 0x430Cu, 0x4324u);
L_00004324:
    PSX_BLOCK(PSX_KSPAN(0x4324, 0x4334, 0));
    KCALL(0xA0u, 0x44u, 0x4334u);
L_00004334:
    PSX_BLOCK(PSX_KSPAN(0x4334, 0x435C, 3));
    PSX_LW(V0, CARD_INIT_DONE, 0x4334u);
    V1 = 1;
    PSX_SW(CARD_INIT_DONE, V1, 0x433Cu);
    PSX_SW(PAD_POLL_ENABLED, S0, 0x4340u);
    PSX_LW(RA, SP + 20u, 0x4344u);
    PSX_LW(S0, SP + 16u, 0x4348u);
    SP += 24u;
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_0000435C) {
    PSX_ENTER(Zovirarodu_func_0000435C);
    PSX_BLOCK(PSX_KSPAN(0x435C, 0x436C, 0));
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x4360u);
    PSX_SW(SP + 20u, RA, 0x4364u);
    PSX_CALL(0x37C0u, 0x436Cu);
    SERVICE_LINK(0000436C, 00004384, 00004390, 0x4370u);
L_00004390:
    PSX_BLOCK(PSX_KSPAN(0x4390, 0x43B8, 1));
    PSX_LW(V0, I_MASK_K1, 0x4390u);
    PSX_SW(I_MASK_K1, V0 | 1u, 0x439Cu);
    V0 = 1;
    PSX_SW(PAD_VBLANK_ACK, V0, 0x43A4u);
    A0 = 3;
    A1 = 0;
    PSX_CALL(0x1D84u, 0x43B8u);
L_000043B8:
    PSX_BLOCK(PSX_KSPAN(0x43B8, 0x43DC, 2));
    V0 = 1;
    PSX_SW(CARD_POLL_ENABLED, V0, 0x43BCu);
    A0 = 2;
    PSX_SYSCALL(0x43C4u);
    V0 = 1;
    PSX_LW(RA, SP + 20u, 0x43CCu);
    PSX_LW(S0, SP + 16u, 0x43D0u);
    SP += 24u;
    PSX_JUMP(RA);
}
#undef SERVICE_LINK

/* B0 0x4C: like stopping the pads (the one element serves both), and the
 * card part off; v0 = 1. */
PSX_ROUTINE(Zovirarodu_func_000043DC) {
    PSX_ENTER(Zovirarodu_func_000043DC);
    PSX_BLOCK(PSX_KSPAN(0x43DC, 0x43F8, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x43E0u);
    A0 = 1;
    PSX_SYSCALL(0x43E8u);
    A0 = 3;
    A1 = 1;
    PSX_CALL(0x1D84u, 0x43F8u);
L_000043F8:
    PSX_BLOCK(PSX_KSPAN(0x43F8, 0x4408, 0));
    A0 = 2;
    A1 = PAD_VBLANK_ELEMENT;
    PSX_CALL(0x1EDCu, 0x4408u);
L_00004408:
    PSX_BLOCK(PSX_KSPAN(0x4408, 0x4414, 0));
    PSX_SW(CARD_POLL_ENABLED, 0, 0x4408u);
    A0 = 2;
    PSX_JUMP(0x4414u);
}
PSX_ROUTINE(Zovirarodu_func_00004414) {
    PSX_ENTER(Zovirarodu_func_00004414);
    PSX_BLOCK(PSX_KSPAN(0x4414, 0x4428, 1));
    PSX_SYSCALL(0x4414u);
    V0 = 1;
    PSX_LW(RA, SP + 20u, 0x4418u);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Typed pads and the button word ------------------------------------------------ */

/* One port's half of the button word (a0 = its address, a1 = the receive
 * buffer): only a complete exchange with a digital pad (0x41) or a twist
 * pad (0x23) changes it. */
PSX_ROUTINE(Zovirarodu_func_00004428) {
    PSX_ENTER(Zovirarodu_func_00004428);
    PSX_BLOCK(PSX_KSPAN(0x4428, 0x4438, 1));
    PSX_LBU(V0, A1);
    PSX_JUMP(V0 != 0 ? 0x447Cu : 0x4438u);
}
PSX_ROUTINE(Zovirarodu_func_00004438) {
    PSX_ENTER(Zovirarodu_func_00004438);
    PSX_BLOCK(PSX_KSPAN(0x4438, 0x4440, 1));
    PSX_LBU(A2, A1 + 1u);
    PSX_JUMP(0x4440u);
}
PSX_ROUTINE(Zovirarodu_func_00004440) {
    PSX_ENTER(Zovirarodu_func_00004440);
    PSX_BLOCK(PSX_KSPAN(0x4440, 0x444C, 0));
    V0 = 0x41u;
    PSX_GOTO_IF(A2 == V0, L_00004454, 0x4454u, 0x444Cu);
L_0000444C:
    PSX_BLOCK(PSX_KSPAN(0x444C, 0x4454, 0));
    V0 = 0x23u;
    PSX_GOTO_IF(A2 != V0, L_0000447C, 0x447Cu, 0x4454u);
L_00004454: /* the two data bytes, first one high */
    PSX_BLOCK(PSX_KSPAN(0x4454, 0x4478, 1));
    PSX_LHU(V1, A1 + 2u, 0x4454u);
    V0 = (V1 >> 8) + (V1 << 8);
    V1 = 0x41u;
    PSX_GOTO_IF(A2 != V1, L_00004484, 0x4484u, 0x4478u);
L_00004478:
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SH(A0, V0, 0x4478u);
L_0000447C:
    PSX_BLOCK(PSX_KSPAN(0x447C, 0x4484, 0));
    PSX_JUMP(RA);
L_00004484: /* twist pad: the twist and the two analog buttons */
    PSX_BLOCK(PSX_KSPAN(0x4484, 0x449C, 1));
    V1 = V0 | 0x07C7u;
    PSX_SH(A0, V1, 0x4488u);
    PSX_LBU(V1, A1 + 5u);
    V1 = V1 < 17u;
    PSX_GOTO_IF(V1 != 0, L_000044A8, 0x44A8u, 0x449Cu);
L_0000449C:
    PSX_BLOCK(PSX_KSPAN(0x449C, 0x44A8, 0));
    V0 = (V0 & 0xFFFFFFBFu) | 0x0787u;
    PSX_SH(A0, V0, 0x44A4u);
L_000044A8:
    PSX_BLOCK(PSX_KSPAN(0x44A8, 0x44BC, 1));
    PSX_LBU(V1, A1 + 6u);
    V1 = V1 < 17u;
    PSX_GOTO_IF(V1 != 0, L_0000447C, 0x447Cu, 0x44BCu);
L_000044BC:
    PSX_BLOCK(PSX_KSPAN(0x44BC, 0x44C8, 1));
    PSX_LHU(V0, A0, 0x44BCu);
    PSX_SH(A0, V0 & 0xFF7Fu, 0x44C4u);
    PSX_GOTO(L_0000447C, 0x447Cu);
}

/* B0 0x15: a0 = pad type, a1 = the button word's address. Types
 * 0x20000000 and 0x20000001 start polling into the kernel's own buffers
 * (v0 = 2); other types print and return 0. s1 holds the result. */
PSX_ROUTINE(Zovirarodu_func_000044C8) {
    PSX_ENTER(Zovirarodu_func_000044C8);
    PSX_BLOCK(PSX_KSPAN(0x44C8, 0x44F8, 0));
    SP -= 32u;
    PSX_SW(SP + 16u, S0, 0x44CCu);
    PSX_SW(SP + 20u, S1, 0x44D0u);
    PSX_SW(SP + 24u, S2, 0x44D4u);
    PSX_SW(SP + 28u, RA, 0x44D8u);
    PSX_SW(SP + 4u, A1, 0x44DCu);
    PSX_SW(SP + 8u, A2, 0x44E0u);
    PSX_SW(SP + 12u, A3, 0x44E4u);
    S0 = A1;
    S1 = 0;
    PSX_GOTO_IF(A0 != 0x10000001u, L_0000451C, 0x451Cu, 0x44F8u);
L_000044F8:
    PSX_BLOCK(PSX_KSPAN(0x44F8, 0x4508, 0));
    A0 = PAD_OLD_TYPE_TEXT;
    PSX_CALL(0x2B14u, 0x4508u);
L_00004508:
    PSX_BLOCK(PSX_KSPAN(0x4508, 0x451C, 0));
    PSX_GOTO(L_00004560, 0x4560u);
L_0000451C:
    PSX_BLOCK(PSX_KSPAN(0x451C, 0x452C, 0));
    V0 = (A0 - 0x20000000u) < 2u;
    PSX_GOTO_IF(V0 != 0, L_00004578, 0x4578u, 0x452Cu);
L_0000452C:
    PSX_BLOCK(PSX_KSPAN(0x452C, 0x453C, 0));
    A1 = A0;
    A0 = PAD_BAD_TYPE_FORMAT;
    PSX_CALL(0x2B14u, 0x453Cu);
L_0000453C:
    PSX_BLOCK(PSX_KSPAN(0x453C, 0x4544, 0));
    PSX_GOTO(L_00004560, 0x4560u);
start_pads: /* the buffers recorded, then the button word and polling */
    PSX_BLOCK(PSX_KSPAN(0x4544, 0x4550, 0));
    A0 = PAD_BUFFER0;
    A1 = 34;
    A2 = PAD_BUFFER1;
    A3 = 34;
    PSX_CALL(0x40C4u, 0x4550u);
L_00004550:
    PSX_BLOCK(PSX_KSPAN(0x4550, 0x455C, 0));
    PSX_SW(PAD_WORD_PTR, S0, 0x4550u);
    S1 = 2;
    PSX_CALL(0x41B8u, 0x455Cu);
L_0000455C:
    PSX_BLOCK(PSX_KCOST(1, 0));
    S1 = 2;
L_00004560: /* epilogue: v0 = s1 */
    PSX_BLOCK(PSX_KSPAN(0x4560, 0x4578, 4));
    V0 = S1;
    PSX_LW(RA, SP + 28u, 0x4564u);
    PSX_LW(S2, SP + 24u, 0x4568u);
    PSX_LW(S1, SP + 20u, 0x456Cu);
    PSX_LW(S0, SP + 16u, 0x4570u);
    SP += 32u;
    PSX_JUMP(RA);
L_00004578:
    PSX_BLOCK(PSX_KSPAN(0x4578, 0x4584, 0));
    A0 = PAD_TYPED_TEXT;
    PSX_CALL(0x2B14u, 0x4584u);
L_00004584:
    PSX_BLOCK(PSX_KSPAN(0x4584, 0x458C, 0));
    A0 = PAD_BUFFER0;
    A1 = 0xFFu;
    A2 = 34;
    PSX_CALL(0x0540u, 0x458Cu);
L_0000458C:
    PSX_BLOCK(PSX_KSPAN(0x458C, 0x459C, 0));
    A0 = PAD_BUFFER1;
    A1 = 0xFFu;
    A2 = 34;
    PSX_CALL(0x0540u, 0x459Cu);
L_0000459C:
    PSX_BLOCK(PSX_KSPAN(0x459C, 0x45A4, 0));
    PSX_GOTO(start_pads, 0x4544u);
}

/* B0 0x16: the button word refreshed from both ports' buffers (all
 * released first); v0 = the word read back. */
PSX_ROUTINE(Zovirarodu_func_000045A4) {
    PSX_ENTER(Zovirarodu_func_000045A4);
    PSX_BLOCK(PSX_KSPAN(0x45A4, 0x45CC, 1));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x45A8u);
    PSX_LW(A3, PAD_WORD_PTR, 0x45ACu);
    V0 = 0xFFFFFFFFu;
    PSX_SW(A3, V0, 0x45B8u);
    A0 = A3;
    A1 = PAD_BUFFER0;
    PSX_CALL(0x4428u, 0x45CCu);
L_000045CC:
    PSX_BLOCK(PSX_KSPAN(0x45CC, 0x45DC, 0));
    A0 = A3 + 2u;
    A1 = PAD_BUFFER1;
    PSX_CALL(0x4428u, 0x45DCu);
L_000045DC:
    PSX_BLOCK(PSX_KSPAN(0x45DC, 0x45EC, 2));
    PSX_LW(RA, SP + 20u, 0x45DCu);
    PSX_LW(V0, A3, 0x45E0u);
    SP += 24u;
    PSX_JUMP(RA);
}
