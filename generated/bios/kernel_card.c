/* The kernel's memory-card driver: the read, write and probe step handlers
 * with their step routines (one byte exchange per serial interrupt), the
 * data-phase fast path called from the exception entry, the serial
 * interrupt test, the two card-state queries and the step driver that the
 * serial interrupt's chain element runs. */
#include "kernel_drivers.h"

#define CARD_READ_STEPS 0xBFC0A324u  /* image data: 13 step routines */
#define CARD_WRITE_STEPS 0xBFC0A358u /* image data: 10 step routines */

/* One exchange: the byte received in the previous exchange into dst (read
 * even when dropped), then send. */
#define EXCHANGE(dst, send, store_pc) \
    do {                              \
        PSX_LBU(dst, SIO_DATA);       \
        PSX_SB(SIO_DATA, (send), (store_pc)); \
    } while (0)
/* Acknowledge the port's interrupt: control OR 0x10, then I_STAT bit 7
 * alone cleared. The value register is left holding 0xFFFFFF7F. */
#define SIO_ACK(reg, store_pc)                          \
    do {                                                \
        PSX_LHU(reg, SIO_CTRL, (store_pc) - 8u);        \
        PSX_SH(SIO_CTRL, (reg) | 0x10u, (store_pc));    \
        reg = SIO_ACK_ISTAT;                            \
        PSX_SW(I_STAT_K1, reg, (store_pc) + 8u);        \
    } while (0)

/* The port select that opens every transfer (read, write and probe copies):
 * select bits of port p, transmit with the interrupt on the card's
 * acknowledge, then 0x81 + the port code's low nibble. */
#define PORT_SELECT(p, offset, pc)                                    \
    do {                                                              \
        uint32_t sel_ = (p) != 0 ? 0x2000u : 0u, code_;               \
        PSX_SW(CARD_PORT_SELECT, sel_, (pc));                         \
        PSX_SH(SIO_CTRL, sel_ | 0x1003u, (pc) + 8u);                  \
        PSX_LW(code_, CARD_PORT_CODE + (offset), (pc) + 12u);         \
        EXCHANGE(AT, ((code_ & 0x0Fu) - 0x7Fu) & 0xFFu, (pc) + 24u);  \
    } while (0)

/* A step whose reply (into reg) must equal expected: v0 = mismatch (0/1),
 * then the tail that turns it into 0 / -1. */
#define STEP_EXPECT(E, END, reg, expected, store_pc, tail) \
    PSX_ENTER(Zovirarodu_func_##E);                       \
    PSX_BLOCK(PSX_KSPAN(0x##E, 0x##END, 2));              \
    EXCHANGE(reg, 0, (store_pc));                         \
    SIO_ACK(V0, (store_pc) + 12u);                        \
    V0 = ((reg) ^ (expected)) != 0;                       \
    PSX_JUMP(tail)

/* ---- Read ---------------------------------------------------------------- */

/* Read step handler: a0 = port, a2 = 4 x port, v0 = the sector, v1 = the
 * I/O base, a3 = 0, then the step routine of card_step from the image's
 * table; it returns straight to the step driver. */
PSX_ROUTINE(Zovirarodu_func_00002B5C) {
    PSX_ENTER(Zovirarodu_func_00002B5C);
    PSX_BLOCK(PSX_KSPAN(0x2B5C, 0x2B90, 3));
    A3 = 0;
    V1 = 0;
    PSX_LW(A0, CARD_PORT, 0x2B64u);
    PSX_LW(V1, CARD_STEP, 0x2B68u);
    V1 -= 1u;
    A2 = A0 << 2;
    PSX_LW(V0, CARD_SECTOR + A2, 0x2B7Cu);
    A1 = V1 < 13u;
    if (A1 == 0) PSX_JUMP(0x2F38u);
    psx_frame_transfer_check(ctx, 0x2B90u);
L_00002B90:
    PSX_BLOCK(PSX_KSPAN(0x2B90, 0x2BAC, 1));
    PSX_LW(A1, CARD_READ_STEPS + (V1 << 2), 0x2B98u);
    V1 = IO_BASE;
    PSX_JUMP(A1);
}

/* card_step 1: port select; v0 = 0. */
PSX_ROUTINE(Zovirarodu_func_00002BAC) {
    PSX_ENTER(Zovirarodu_func_00002BAC);
    PSX_BLOCK(PSX_KSPAN(0x2BAC, 0x2C10, 3));
    V0 = 0;
    V1 = 0;
    PORT_SELECT(A0, A2, 0x2BC0u);
    SIO_ACK(V0, 0x2BF4u);
    V0 = 1;
    PSX_SW(CARD_EXCHANGE_STARTED, V0, 0x2C08u);
L_00002C10:
    PSX_BLOCK(PSX_KSPAN(0x2C10, 0x2C18, 0));
    V0 = 0;
    PSX_JUMP(RA);
}

/* card_step 2: the read command 0x52; acknowledge (0x2C28), v0 = 0. */
PSX_ROUTINE(Zovirarodu_func_00002C18) {
    PSX_ENTER(Zovirarodu_func_00002C18);
    PSX_BLOCK(PSX_KSPAN(0x2C18, 0x2C28, 1));
    EXCHANGE(A0, 0x52u, 0x2C20u);
L_00002C28:
    PSX_BLOCK(PSX_KSPAN(0x2C28, 0x2C4C, 1));
    SIO_ACK(V0, 0x2C34u);
    PSX_JUMP(0x2C10u);
}

/* card_step 3: the card's status byte (a1). A newly inserted card (bit 3) is
 * reported, unless card_flag_ignore is set: A0 function 0xAA, event
 * 0x2000, the port idle again, -1. */
PSX_ROUTINE(Zovirarodu_func_00002C4C) {
    PSX_ENTER(Zovirarodu_func_00002C4C);
    PSX_BLOCK(PSX_KSPAN(0x2C4C, 0x2C88, 3));
    EXCHANGE(A1, 0, 0x2C54u);
    SIO_ACK(V0, 0x2C64u);
    PSX_LW(V0, CARD_FLAG_IGNORE, 0x2C78u);
    if (V0 != 0) PSX_JUMP(0x2C10u);
    psx_frame_transfer_check(ctx, 0x2C88u);
L_00002C88:
    PSX_BLOCK(PSX_KSPAN(0x2C88, 0x2C94, 0));
    V0 = A1 & 0x08u;
    if (V0 == 0) PSX_JUMP(0x2F3Cu);
    psx_frame_transfer_check(ctx, 0x2C94u);
L_00002C94:
    PSX_BLOCK(PSX_KSPAN(0x2C94, 0x2CCC, 1));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x2C98u);
    V0 = 1;
    PSX_SB(CARD_STATE + A0, V0, 0x2CA4u);
    PSX_LW(V1, CARD_PORT, 0x2CA8u);
    PSX_SW(CARD_EVENT_PORT, V1, 0x2CB0u);
    KCALL(0xA0u, 0xAAu, 0x2CCCu);
L_00002CCC:
    PSX_BLOCK(PSX_KSPAN(0x2CCC, 0x2CDC, 0));
    A0 = CARD_EVENT_CLASS;
    A1 = 0x2000u;
    PSX_CALL(0x2610u, 0x2CDCu);
L_00002CDC:
    PSX_BLOCK(PSX_KSPAN(0x2CDC, 0x2CF8, 1));
    PSX_LW(RA, SP + 20u, 0x2CDCu);
    V1 = 1;
    PSX_SW(CARD_EVENT_SENT, V1, 0x2CE8u);
    SP += 24u;
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* card_step 4: the reply must be 0x5A; v0 = 0 - mismatch (0x2D24). */
PSX_ROUTINE(Zovirarodu_func_00002CF8) {
    PSX_ENTER(Zovirarodu_func_00002CF8);
    PSX_BLOCK(PSX_KSPAN(0x2CF8, 0x2D24, 2));
    EXCHANGE(A1, 0, 0x2D00u);
    SIO_ACK(V0, 0x2D0Cu);
    V0 = (A1 ^ 0x5Au) != 0;
L_00002D24:
    PSX_BLOCK(PSX_KSPAN(0x2D24, 0x2D2C, 0));
    V0 = 0u - V0;
    PSX_JUMP(RA);
}

/* card_step 5: the reply must be 0x5D; sends the sector's high byte. Step 9
 * joins at 0x2D3C. */
PSX_ROUTINE(Zovirarodu_func_00002D2C) {
    PSX_ENTER(Zovirarodu_func_00002D2C);
    PSX_BLOCK(PSX_KSPAN(0x2D2C, 0x2D3C, 1));
    EXCHANGE(A1, (uint32_t)((int32_t)V0 >> 8) & 0xFFu, 0x2D38u);
L_00002D3C:
    PSX_BLOCK(PSX_KSPAN(0x2D3C, 0x2D60, 1));
    SIO_ACK(V0, 0x2D48u);
    V0 = (A1 ^ 0x5Du) != 0;
    PSX_JUMP(0x2D24u);
}

/* card_step 6: sends the sector's low byte. */
PSX_ROUTINE(Zovirarodu_func_00002D60) {
    PSX_ENTER(Zovirarodu_func_00002D60);
    PSX_BLOCK(PSX_KSPAN(0x2D60, 0x2D74, 1));
    EXCHANGE(A1, V0 & 0xFFu, 0x2D6Cu);
    PSX_JUMP(0x2C28u);
}

/* card_step 7: 0x00 out; the reply (a0) is not examined. */
PSX_ROUTINE(Zovirarodu_func_00002D74) {
    PSX_ENTER(Zovirarodu_func_00002D74);
    PSX_BLOCK(PSX_KSPAN(0x2D74, 0x2D88, 1));
    EXCHANGE(A0, 0, 0x2D80u);
    PSX_JUMP(0x2C28u);
}

/* card_step 8: the reply must be 0x5C. */
PSX_ROUTINE(Zovirarodu_func_00002D88) { STEP_EXPECT(00002D88, 00002DB8, A1, 0x5Cu, 0x2D90u, 0x2D24u); }

/* card_step 9: the reply must be 0x5D (compared by card_step 5's code). */
PSX_ROUTINE(Zovirarodu_func_00002DB8) {
    PSX_ENTER(Zovirarodu_func_00002DB8);
    PSX_BLOCK(PSX_KSPAN(0x2DB8, 0x2DCC, 1));
    EXCHANGE(A1, 0, 0x2DC0u);
    PSX_JUMP(0x2D3Cu);
}

/* card_step 10: the card echoes the sector's high byte; the checksum starts as
 * high XOR low, and the index byte sent by card_step 11 is cleared. */
PSX_ROUTINE(Zovirarodu_func_00002DCC) {
    PSX_ENTER(Zovirarodu_func_00002DCC);
    PSX_BLOCK(PSX_KSPAN(0x2DCC, 0x2E00, 2));
    {
        uint32_t reply;
        EXCHANGE(reply, 0, 0x2DD4u);
        A1 = reply;
        SIO_ACK(V1, 0x2DE0u);
        A1 = V0 ^ reply;
        V1 = (uint32_t)((int32_t)V0 >> 8);
        if (V1 != reply) PSX_JUMP(0x2F38u);
    }
    psx_frame_transfer_check(ctx, 0x2E00u);
L_00002E00:
    PSX_BLOCK(PSX_KSPAN(0x2E00, 0x2E28, 0));
    PSX_SW(CARD_CHECKSUM + A2, A1 & 0xFFu, 0x2E08u);
    PSX_SB(CARD_READ_INDEX + A0, 0, 0x2E10u);
    PSX_JUMP(0x2C10u);
}

/* card_step 11: sends the port's index byte; the card echoes the sector's low
 * byte; then the fast path takes data bytes 0-126. */
PSX_ROUTINE(Zovirarodu_func_00002E28) {
    PSX_ENTER(Zovirarodu_func_00002E28);
    PSX_BLOCK(PSX_KSPAN(0x2E28, 0x2E68, 3));
    PSX_LBU(A0, CARD_READ_INDEX + A0);
    EXCHANGE(A1, A0, 0x2E3Cu);
    {
        uint32_t t;
        SIO_ACK(t, 0x2E48u);
    }
    V0 &= 0xFFu;
    V1 = 1;
    if (A1 != V0) PSX_JUMP(0x2F38u);
    psx_frame_transfer_check(ctx, 0x2E68u);
L_00002E68:
    PSX_BLOCK(PSX_KSPAN(0x2E68, 0x2E74, 0));
    PSX_SW(CARD_FAST_ACTIVE, V1, 0x2E68u);
    V0 = 0;
    PSX_JUMP(RA);
}

/* card_step 12: data byte 127 into the buffer and the checksum. */
PSX_ROUTINE(Zovirarodu_func_00002E74) {
    PSX_ENTER(Zovirarodu_func_00002E74);
    PSX_BLOCK(PSX_KSPAN(0x2E74, 0x2ED0, 4));
    PSX_LW(A1, CARD_BUFFER + A2, 0x2E7Cu);
    EXCHANGE(A0, 0, 0x2E88u);
    SIO_ACK(V0, 0x2E94u);
    PSX_SB(A1 + 0x7Fu, A0, 0x2EA8u);
    PSX_LW(V0, CARD_CHECKSUM + A2, 0x2EB0u);
    V0 ^= A0;
    PSX_SW(CARD_CHECKSUM + A2, V0, 0x2EC0u);
    V0 = 0;
    PSX_JUMP(RA);
}

/* card_step 13: the card's checksum must match; then the end byte, polled for
 * without limit, must be 0x47. */
PSX_ROUTINE(Zovirarodu_func_00002ED0) {
    PSX_ENTER(Zovirarodu_func_00002ED0);
    PSX_BLOCK(PSX_KSPAN(0x2ED0, 0x2F14, 3));
    EXCHANGE(A0, 0, 0x2ED8u);
    SIO_ACK(V0, 0x2EE4u);
    PSX_LW(V0, CARD_CHECKSUM + A2, 0x2F00u);
    if (V0 != A0) PSX_GOTO(L_00002F38, 0x2F38u);
    psx_frame_transfer_check(ctx, 0x2F14u);
L_00002F14:
    PSX_BLOCK(PSX_KSPAN(0x2F14, 0x2F28, 1));
    PSX_LHU(V0, SIO_STAT, 0x2F18u);
    V0 &= 2u;
    PSX_GOTO_IF(V0 == 0, L_00002F14, 0x2F14u, 0x2F28u);
L_00002F28:
    PSX_BLOCK(PSX_KSPAN(0x2F28, 0x2F38, 1));
    PSX_LBU(A0, SIO_DATA);
    V1 = 0x47u;
    V0 = 1;
    PSX_GOTO_IF(A0 == V1, L_00002F3C, 0x2F3Cu, 0x2F38u);
L_00002F38:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0xFFFFFFFFu;
L_00002F3C:
    PSX_BLOCK(PSX_KSPAN(0x2F3C, 0x2F44, 0));
    PSX_JUMP(RA);
}

/* ---- Write ----------------------------------------------------------------- */

/* Write step handler: a0 = port, a1 = 4 x port, v0 = the sector, v1 = the
 * I/O base; pushes a 24-byte frame (ra at +20) that every step's epilogue
 * pops. */
PSX_ROUTINE(Zovirarodu_func_00002F44) {
    PSX_ENTER(Zovirarodu_func_00002F44);
    PSX_BLOCK(PSX_KSPAN(0x2F44, 0x2F78, 3));
    A3 = 0;
    V1 = 0;
    PSX_LW(A0, CARD_PORT, 0x2F4Cu);
    PSX_LW(V1, CARD_STEP, 0x2F50u);
    V1 -= 1u;
    A1 = A0 << 2;
    PSX_LW(V0, CARD_SECTOR + A1, 0x2F64u);
    A2 = V1 < 10u;
    if (A2 == 0) PSX_JUMP(0x3304u);
    psx_frame_transfer_check(ctx, 0x2F78u);
L_00002F78:
    PSX_BLOCK(PSX_KSPAN(0x2F78, 0x2F9C, 1));
    PSX_LW(A2, CARD_WRITE_STEPS + (V1 << 2), 0x2F80u);
    V1 = IO_BASE;
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x2F94u);
    PSX_JUMP(A2);
}

/* card_step 1: port select with the offset in a1. */
PSX_ROUTINE(Zovirarodu_func_00002F9C) {
    PSX_ENTER(Zovirarodu_func_00002F9C);
    PSX_BLOCK(PSX_KSPAN(0x2F9C, 0x3000, 3));
    PORT_SELECT(A0, A1, 0x2FA8u);
    SIO_ACK(V0, 0x2FDCu);
    V0 = 1;
    PSX_SW(CARD_EXCHANGE_STARTED, V0, 0x2FF8u);
    PSX_JUMP(0x3000u);
}

/* The write's epilogue, entered at any of its words: v0 = 0, ra back, the
 * frame popped (0x3010 also pops, then runs card_step 2). */
PSX_ROUTINE(Zovirarodu_func_00003000) {
    PSX_ENTER(Zovirarodu_func_00003000);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0;
    PSX_JUMP(0x3004u);
}
PSX_ROUTINE(Zovirarodu_func_00003004) {
    PSX_ENTER(Zovirarodu_func_00003004);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(RA, SP + 20u, 0x3004u);
    PSX_JUMP(0x3008u);
}
PSX_ROUTINE(Zovirarodu_func_00003008) {
    PSX_ENTER(Zovirarodu_func_00003008);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_JUMP(0x300Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000300C) {
    PSX_ENTER(Zovirarodu_func_0000300C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x3010 */
    SP += 24u;
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_00003010) {
    PSX_ENTER(Zovirarodu_func_00003010);
    PSX_BLOCK(PSX_KCOST(1, 0));
    SP += 24u;
    PSX_JUMP(0x3014u);
}

/* card_step 2: the write command 0x57, in pieces; 0x3024 onward is the
 * acknowledge that steps 7 and 8 share. */
PSX_ROUTINE(Zovirarodu_func_00003014) {
    PSX_ENTER(Zovirarodu_func_00003014);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = IO_BASE;
    PSX_JUMP(0x3018u);
}
PSX_ROUTINE(Zovirarodu_func_00003018) {
    PSX_ENTER(Zovirarodu_func_00003018);
    PSX_BLOCK(PSX_KSPAN(0x3018, 0x3024, 1));
    PSX_LBU(AT, SIO_DATA);
    A0 = 0x57u;
    PSX_SB(SIO_DATA, A0, 0x3020u);
L_00003024:
    PSX_BLOCK(PSX_KSPAN(0x3024, 0x3030, 1));
    PSX_LHU(V0, SIO_CTRL, 0x3024u);
    V0 |= 0x10u;
    PSX_JUMP(0x3030u);
}
PSX_ROUTINE(Zovirarodu_func_00003030) {
    PSX_ENTER(Zovirarodu_func_00003030);
    PSX_BLOCK(PSX_KSPAN(0x3030, 0x3040, 0));
    PSX_SH(SIO_CTRL, V0, 0x3030u);
    V0 = IO_K1;
    V1 = SIO_ACK_ISTAT;
    PSX_SW(V0 + 0x1070u, V1, 0x303Cu);
    PSX_JUMP(0x3040u);
}
PSX_ROUTINE(Zovirarodu_func_00003040) {
    PSX_ENTER(Zovirarodu_func_00003040);
    PSX_BLOCK(PSX_KSPAN(0x3040, 0x3048, 0));
    V0 = 0;
    PSX_JUMP(0x3004u);
}

/* card_step 3, in pieces: the status byte into a1, acknowledged, then kept in
 * card_write_flag and examined at 0x3078. */
PSX_ROUTINE(Zovirarodu_func_00003048) {
    PSX_ENTER(Zovirarodu_func_00003048);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = IO_BASE;
    PSX_JUMP(0x304Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000304C) {
    PSX_ENTER(Zovirarodu_func_0000304C);
    PSX_BLOCK(PSX_KSPAN(0x304C, 0x3058, 2));
    EXCHANGE(A1, 0, 0x3050u);
    PSX_LHU(V0, SIO_CTRL, 0x3054u);
    PSX_JUMP(0x3058u);
}
PSX_ROUTINE(Zovirarodu_func_00003058) {
    PSX_ENTER(Zovirarodu_func_00003058);
    PSX_BLOCK(PSX_KSPAN(0x3058, 0x3060, 0));
    V0 |= 0x10u;
    PSX_JUMP(0x3060u);
}
PSX_ROUTINE(Zovirarodu_func_00003060) {
    PSX_ENTER(Zovirarodu_func_00003060);
    PSX_BLOCK(PSX_KSPAN(0x3060, 0x3070, 0));
    PSX_SH(SIO_CTRL, V0, 0x3060u);
    V0 = IO_K1;
    V1 = SIO_ACK_ISTAT;
    PSX_SW(V0 + 0x1070u, V1, 0x306Cu);
    PSX_JUMP(0x3070u);
}
PSX_ROUTINE(Zovirarodu_func_00003070) {
    PSX_ENTER(Zovirarodu_func_00003070);
    PSX_BLOCK(PSX_KSPAN(0x3070, 0x3078, 0));
    V0 = CARD_WRITE_FLAG;
    PSX_JUMP(0x3078u);
}
PSX_ROUTINE(Zovirarodu_func_00003078) {
    PSX_ENTER(Zovirarodu_func_00003078);
    PSX_BLOCK(PSX_KSPAN(0x3078, 0x3094, 1));
    V0 += A0;
    PSX_SB(V0, A1, 0x307Cu);
    PSX_LW(V0, CARD_FLAG_IGNORE, 0x3080u);
    A1 &= 0x08u;
    if (V0 != 0) PSX_JUMP(0x3000u);
    psx_frame_transfer_check(ctx, 0x3094u);
L_00003094:
    PSX_BLOCK(PSX_KSPAN(0x3094, 0x309C, 0));
    V1 = 1;
    if (A1 == 0) PSX_JUMP(0x3004u);
    psx_frame_transfer_check(ctx, 0x309Cu);
L_0000309C: /* a newly inserted card */
    PSX_BLOCK(PSX_KSPAN(0x309C, 0x30C8, 1));
    PSX_SB(CARD_STATE + A0, V1, 0x309Cu);
    PSX_LW(V0, CARD_PORT, 0x30A4u);
    PSX_SW(CARD_EVENT_PORT, V0, 0x30ACu);
    KCALL(0xA0u, 0xAAu, 0x30C8u);
L_000030C8:
    PSX_BLOCK(PSX_KSPAN(0x30C8, 0x30D8, 0));
    A0 = CARD_EVENT_CLASS;
    A1 = 0x2000u;
    PSX_CALL(0x2610u, 0x30D8u);
L_000030D8:
    PSX_BLOCK(PSX_KSPAN(0x30D8, 0x30E4, 0));
    V0 = 1;
    PSX_SW(CARD_EVENT_SENT, V0, 0x30DCu);
L_000030E4:
    PSX_BLOCK(PSX_KSPAN(0x30E4, 0x30EC, 0));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(0x3004u);
}

/* card_step 4: the reply must be 0x5A; v0 = 0 - mismatch (0x3118). */
PSX_ROUTINE(Zovirarodu_func_000030EC) {
    PSX_ENTER(Zovirarodu_func_000030EC);
    PSX_BLOCK(PSX_KSPAN(0x30EC, 0x3118, 2));
    EXCHANGE(A2, 0, 0x30F4u);
    SIO_ACK(V0, 0x3100u);
    V0 = (A2 ^ 0x5Au) != 0;
L_00003118:
    PSX_BLOCK(PSX_KSPAN(0x3118, 0x3120, 0));
    V0 = 0u - V0;
    PSX_JUMP(0x3004u);
}

/* card_step 5: sends the sector's high byte; the reply must be 0x5D; the
 * checksum starts as that high byte. */
PSX_ROUTINE(Zovirarodu_func_00003120) {
    PSX_ENTER(Zovirarodu_func_00003120);
    PSX_BLOCK(PSX_KSPAN(0x3120, 0x3130, 1));
    V0 = (uint32_t)((int32_t)V0 >> 8);
    EXCHANGE(A2, V0 & 0xFFu, 0x312Cu);
    PSX_JUMP(0x3130u);
}
PSX_ROUTINE(Zovirarodu_func_00003130) {
    PSX_ENTER(Zovirarodu_func_00003130);
    PSX_BLOCK(PSX_KSPAN(0x3130, 0x3158, 1));
    SIO_ACK(V1, 0x313Cu);
    V1 = 0;
    if (A2 != 0x5Du) PSX_JUMP(0x30E4u);
    psx_frame_transfer_check(ctx, 0x3158u);
L_00003158:
    PSX_BLOCK(PSX_KSPAN(0x3158, 0x3168, 0));
    PSX_SW(CARD_CHECKSUM + A1, V0, 0x315Cu);
    PSX_JUMP(0x3000u);
}

/* card_step 6: sends the sector's low byte into the checksum; then the fast
 * path sends data bytes 0-127. */
PSX_ROUTINE(Zovirarodu_func_00003168) {
    PSX_ENTER(Zovirarodu_func_00003168);
    PSX_BLOCK(PSX_KSPAN(0x3168, 0x31BC, 3));
    EXCHANGE(A2, V0 & 0xFFu, 0x3174u);
    {
        uint32_t t;
        SIO_ACK(t, 0x3180u);
    }
    V0 &= 0xFFu;
    PSX_LW(V1, CARD_CHECKSUM + A1, 0x3194u);
    V1 ^= V0;
    PSX_SW(CARD_CHECKSUM + A1, V1, 0x31A0u);
    V1 = 1;
    PSX_SW(CARD_FAST_ACTIVE, V1, 0x31ACu);
    PSX_JUMP(0x3000u);
}

/* card_step 7: the checksum out (two data-register reads before the write). */
PSX_ROUTINE(Zovirarodu_func_000031BC) {
    PSX_ENTER(Zovirarodu_func_000031BC);
    PSX_BLOCK(PSX_KSPAN(0x31BC, 0x31E4, 3));
    A0 = IO_BASE;
    PSX_LBU(AT, SIO_DATA);
    PSX_LW(V0, CARD_CHECKSUM + A1, 0x31C8u);
    EXCHANGE(A1, V0 & 0xFFu, 0x31D4u);
    PSX_JUMP(0x3024u);
}

/* card_step 8: 0x00 out; the reply (a0) is not examined. */
PSX_ROUTINE(Zovirarodu_func_000031E4) {
    PSX_ENTER(Zovirarodu_func_000031E4);
    PSX_BLOCK(PSX_KSPAN(0x31E4, 0x31F8, 1));
    EXCHANGE(A0, 0, 0x31F0u);
    PSX_JUMP(0x3024u);
}

/* card_step 9: the reply must be 0x5C. */
PSX_ROUTINE(Zovirarodu_func_000031F8) { STEP_EXPECT(000031F8, 00003228, A2, 0x5Cu, 0x3200u, 0x3118u); }

/* card_step 10: the reply must be 0x5D; then, after the end byte arrived, a
 * failed earlier write (status bit 2 kept by card_step 3) is reported with event
 * 0x8001, and the end byte 0x47 decides. */
PSX_ROUTINE(Zovirarodu_func_00003228) {
    PSX_ENTER(Zovirarodu_func_00003228);
    PSX_BLOCK(PSX_KSPAN(0x3228, 0x325C, 2));
    A1 = IO_BASE;
    EXCHANGE(A2, 0, 0x3234u);
    SIO_ACK(V1, 0x3240u);
    V0 = 0xFFFFFFFFu;
    if (A2 != 0x5Du) PSX_GOTO(L_000032FC, 0x32FCu);
    psx_frame_transfer_check(ctx, 0x325Cu);
L_0000325C:
    PSX_BLOCK(PSX_KSPAN(0x325C, 0x3270, 1));
    PSX_LHU(V1, SIO_STAT, 0x325Cu);
    V1 &= 2u;
    PSX_GOTO_IF(V1 == 0, L_0000325C, 0x325Cu, 0x3270u);
L_00003270:
    PSX_BLOCK(PSX_KSPAN(0x3270, 0x3280, 1));
    PSX_LW(V0, CARD_FLAG_IGNORE, 0x3270u);
    PSX_GOTO_IF(V0 != 0, L_000032E8, 0x32E8u, 0x3280u);
L_00003280:
    PSX_BLOCK(PSX_KSPAN(0x3280, 0x329C, 1));
    A0 += CARD_WRITE_FLAG;
    PSX_LBU(V0, A0);
    V0 &= 0x04u;
    PSX_GOTO_IF(V0 == 0, L_000032E8, 0x32E8u, 0x329Cu);
L_0000329C:
    PSX_BLOCK(PSX_KSPAN(0x329C, 0x32CC, 2));
    PSX_LW(V0, CARD_PORT, 0x329Cu);
    PSX_SW(CARD_EVENT_PORT, V0, 0x32A4u);
    PSX_LW(V1, CARD_PORT, 0x32A8u);
    V0 = 1;
    PSX_SB(CARD_STATE + V1, V0, 0x32B8u);
    KCALL(0xA0u, 0xAAu, 0x32CCu);
L_000032CC:
    PSX_BLOCK(PSX_KSPAN(0x32CC, 0x32DC, 0));
    A0 = CARD_EVENT_CLASS;
    A1 = 0x8001u;
    PSX_CALL(0x2610u, 0x32DCu);
L_000032DC:
    PSX_BLOCK(PSX_KSPAN(0x32DC, 0x32E8, 0));
    V0 = 1;
    PSX_SW(CARD_EVENT_SENT, V0, 0x32E0u);
L_000032E8:
    PSX_BLOCK(PSX_KSPAN(0x32E8, 0x32FC, 1));
    PSX_LBU(A0, SIO_DATA);
    V1 = 0x47u;
    V0 = 1;
    if (A0 != V1) PSX_JUMP(0x30E4u);
    psx_frame_transfer_check(ctx, 0x32FCu);
L_000032FC:
    PSX_BLOCK(PSX_KSPAN(0x32FC, 0x3304, 0));
    PSX_JUMP(0x3004u);
L_00003304: /* a step out of range: -1, no frame */
    PSX_BLOCK(PSX_KSPAN(0x3304, 0x330C, 0));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* ---- Probe ------------------------------------------------------------------ */

/* Four steps in one routine: select, 0x52, the status byte (bit 3 reported
 * with A0 0xAA and event 0x2000, bit 2 with A0 0xA8 and event 0x8000),
 * then the first identification byte 0x5A (sent 0x00 unless quiet). */
PSX_ROUTINE(Zovirarodu_func_0000330C) {
    PSX_ENTER(Zovirarodu_func_0000330C);
    PSX_BLOCK(PSX_KSPAN(0x330C, 0x3328, 2));
    PSX_LW(V0, CARD_STEP, 0x330Cu);
    A2 = 0;
    A0 = 3;
    PSX_LW(V1, CARD_PORT, 0x3318u);
    PSX_GOTO_IF(V0 == A0, L_00003440, 0x3440u, 0x3328u);
L_00003328:
    PSX_BLOCK(PSX_KSPAN(0x3328, 0x3330, 0));
    PSX_GOTO_IF((int32_t)V0 < 4, L_00003338, 0x3338u, 0x3330u);
L_00003330:
    PSX_BLOCK(PSX_KSPAN(0x3330, 0x3338, 0));
    A0 = 4;
    if (V0 == A0) PSX_GOTO(L_00003358, 0x3358u);
    PSX_GOTO(L_00003344, 0x3344u);
L_00003338:
    PSX_BLOCK(PSX_KSPAN(0x3338, 0x3344, 0));
    A1 = 0;
    if (V0 == 1u) PSX_GOTO(L_000033A8, 0x33A8u);
    PSX_GOTO(L_0000334C, 0x334Cu);
L_00003344:
    PSX_BLOCK(PSX_KSPAN(0x3344, 0x334C, 0));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
L_0000334C:
    PSX_BLOCK(PSX_KSPAN(0x334C, 0x3358, 0));
    if (V0 == 2u) PSX_GOTO(L_0000340C, 0x340Cu);
    PSX_GOTO(L_00003344, 0x3344u);
L_00003358: /* card_step 4 */
    PSX_BLOCK(PSX_KSPAN(0x3358, 0x3370, 2));
    PSX_LW(V1, CARD_PROBE_QUIET, 0x3358u);
    V0 = IO_BASE;
    PSX_LBU(A0, SIO_DATA);
    PSX_GOTO_IF(V1 != 0, L_00003374, 0x3374u, 0x3370u);
L_00003370:
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SB(SIO_DATA, 0, 0x3370u);
L_00003374:
    PSX_BLOCK(PSX_KSPAN(0x3374, 0x33A0, 1));
    V1 = IO_BASE;
    SIO_ACK(V0, 0x3380u);
    V1 = 0x5Au;
    V0 = 1;
    if (A0 != V1) PSX_GOTO(L_00003344, 0x3344u);
    psx_frame_transfer_check(ctx, 0x33A0u);
L_000033A0:
    PSX_BLOCK(PSX_KSPAN(0x33A0, 0x33A8, 0));
    PSX_JUMP(RA);
L_000033A8: /* card_step 1 */
    PSX_BLOCK(PSX_KSPAN(0x33A8, 0x3404, 3));
    PORT_SELECT(V1, V1 << 2, 0x33B4u);
    A0 = SIO_ACK_ISTAT;
    {
        uint32_t c;
        PSX_LHU(c, SIO_CTRL, 0x33E4u);
        PSX_SH(SIO_CTRL, c | 0x10u, 0x33ECu);
    }
    PSX_SW(I_STAT_K1, A0, 0x33F0u);
    PSX_SW(CARD_EXCHANGE_STARTED, V0, 0x33F8u);
L_00003404:
    PSX_BLOCK(PSX_KSPAN(0x3404, 0x340C, 0));
    V0 = 0;
    PSX_JUMP(RA);
L_0000340C: /* card_step 2 */
    PSX_BLOCK(PSX_KSPAN(0x340C, 0x3440, 2));
    V0 = IO_BASE;
    EXCHANGE(AT, 0x52u, 0x3418u);
    SIO_ACK(V1, 0x3424u);
    PSX_GOTO(L_00003404, 0x3404u);
L_00003440: /* card_step 3: the status byte in a0 */
    PSX_BLOCK(PSX_KSPAN(0x3440, 0x347C, 3));
    V0 = IO_BASE;
    EXCHANGE(A0, 0, 0x344Cu);
    SIO_ACK(V1, 0x3458u);
    PSX_LW(V0, CARD_FLAG_IGNORE, 0x346Cu);
    if (V0 != 0) PSX_GOTO(L_00003404, 0x3404u);
    psx_frame_transfer_check(ctx, 0x347Cu);
L_0000347C:
    PSX_BLOCK(PSX_KSPAN(0x347C, 0x3488, 0));
    A1 = A0 & 0x0Cu;
    PSX_GOTO_IF(A1 == 0, L_000033A0, 0x33A0u, 0x3488u);
L_00003488:
    PSX_BLOCK(PSX_KSPAN(0x3488, 0x34B8, 2));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x348Cu);
    PSX_LW(V1, CARD_PORT, 0x3490u);
    V1 += CARD_STATE;
    V0 = 1;
    PSX_SB(V1, V0, 0x349Cu);
    PSX_LW(V0, CARD_PORT, 0x34A0u);
    PSX_SW(CARD_EVENT_PORT, V0, 0x34A8u);
    A0 &= 0x04u;
    PSX_GOTO_IF(A0 == 0, L_000034F4, 0x34F4u, 0x34B8u);
L_000034B8: /* bit 2: the previous write failed */
    PSX_BLOCK(PSX_KSPAN(0x34B8, 0x34C8, 0));
    KCALL(0xA0u, 0xA8u, 0x34C8u);
L_000034C8:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A1 = 0x8000u;
L_000034CC:
    PSX_BLOCK(PSX_KSPAN(0x34CC, 0x34D8, 0));
    A0 = CARD_EVENT_CLASS;
    PSX_CALL(0x2610u, 0x34D8u);
L_000034D8:
    PSX_BLOCK(PSX_KSPAN(0x34D8, 0x34F4, 1));
    PSX_LW(RA, SP + 20u, 0x34D8u);
    V1 = 1;
    PSX_SW(CARD_EVENT_SENT, V1, 0x34E4u);
    SP += 24u;
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
L_000034F4: /* bit 3 alone: a newly inserted card */
    PSX_BLOCK(PSX_KSPAN(0x34F4, 0x3504, 0));
    KCALL(0xA0u, 0xAAu, 0x3504u);
L_00003504:
    PSX_BLOCK(PSX_KSPAN(0x3504, 0x350C, 0));
    A1 = 0x2000u;
    PSX_GOTO(L_000034CC, 0x34CCu);
}

/* ---- Card state queries --------------------------------------------------------- */

/* The state byte of port a0. */
PSX_ROUTINE(Zovirarodu_func_0000350C) {
    PSX_ENTER(Zovirarodu_func_0000350C);
    PSX_BLOCK(PSX_KSPAN(0x350C, 0x3524, 1));
    PSX_LBU(V0, CARD_STATE + A0);
    PSX_JUMP(RA);
}

/* Waits, without limit, until port a0 is idle (bit 0); returns its state
 * byte. Interrupts are taken on every pass. */
PSX_ROUTINE(Zovirarodu_func_00003524) {
    PSX_ENTER(Zovirarodu_func_00003524);
    PSX_BLOCK(PSX_KSPAN(0x3524, 0x3530, 0));
    A0 += CARD_STATE;
L_00003530:
    PSX_BLOCK(PSX_KSPAN(0x3530, 0x3544, 1));
    PSX_LBU(V0, A0);
    V1 = V0 & 1u;
    PSX_GOTO_IF(V1 == 0, L_0000354C, 0x354Cu, 0x3544u);
L_00003544:
    PSX_BLOCK(PSX_KSPAN(0x3544, 0x354C, 0));
    PSX_JUMP(RA);
L_0000354C:
    PSX_BLOCK(PSX_KSPAN(0x354C, 0x3554, 0));
    PSX_GOTO(L_00003530, 0x3530u);
}

/* ---- Data-phase fast path ------------------------------------------------------------ */

enum { C_PATCH_ONE = PSX_KCOST(1, 0), C_PATCH_LOAD = PSX_KCOST(1, 1) };

/* Called from the exception entry's hook site once at, v0, v1, ra and the
 * resume address are saved: while a sector's data bytes move it takes the
 * serial interrupt itself (read: store the byte, send 0x00; write: send
 * the next byte), keeps the checksum and count, and returns from the
 * exception; otherwise v0 = 0 back to the caller. */
PSX_ROUTINE(Zovirarodu_func_00003554) {
    PSX_ENTER(Zovirarodu_func_00003554);
    PSX_BLOCK(PSX_KSPAN(0x3554, 0x3568, 1));
    V1 = IO_BASE;
    PSX_LW(V0, CARD_FAST_ACTIVE, 0x3558u);
    PSX_GOTO_IF(V0 == 0, L_0000369C, 0x369Cu, 0x3568u);
L_00003568:
    PSX_BLOCK(PSX_KSPAN(0x3568, 0x357C, 1));
    PSX_LW(V0, V1 + 0x1070u, 0x3568u);
    V0 &= 0x80u;
    PSX_GOTO_IF(V0 == 0, L_0000369C, 0x369Cu, 0x357Cu);
L_0000357C: /* the patch range: guest software may replace this test */
    PSX_PATCH_GUARD(0000357C, 0x357Cu);
    PSX_BLOCK(C_PATCH_LOAD);
    PSX_LW(V0, V1 + 0x1074u, 0x357Cu);
L_00003580:
    PSX_PATCH_GUARD(0000357C, 0x3580u);
    PSX_BLOCK(C_PATCH_ONE);
L_00003584:
    PSX_PATCH_GUARD(0000357C, 0x3584u);
    PSX_BLOCK(C_PATCH_ONE);
    V0 &= 0x80u;
L_00003588:
    PSX_PATCH_GUARD(0000357C, 0x3588u);
    PSX_BLOCK(PSX_KCOST(2, 0)); /* the branch and its delay slot 0x358C */
    PSX_GOTO_IF(V0 == 0, L_0000369C, 0x369Cu, 0x3590u);
L_00003590:
    PSX_BLOCK(PSX_KSPAN(0x3590, 0x35AC, 2));
    PSX_LW(V0, CARD_FAST_STATE_PTR, 0x3590u);
    PSX_LBU(V0, V0);
    V1 = 2;
    PSX_GOTO_IF(V0 == V1, L_00003628, 0x3628u, 0x35ACu);
L_000035AC:
    PSX_BLOCK(PSX_KSPAN(0x35AC, 0x35B4, 0));
    V1 = 4;
    PSX_GOTO_IF(V0 != V1, L_000036A4, 0x36A4u, 0x35B4u);
L_000035B4: /* write: the next buffer byte out */
    PSX_BLOCK(PSX_KSPAN(0x35B4, 0x3620, 7));
    PSX_LW(V1, CARD_FAST_CURSOR, 0x35B4u);
    PSX_LBU(V0, V1);
    V1 += 1u;
    PSX_SW(CARD_FAST_CURSOR, V1, 0x35C4u);
    V1 = IO_BASE;
    PSX_LBU(AT, SIO_DATA);
    PSX_SB(SIO_DATA, V0, 0x35D0u);
    PSX_LHU(AT, SIO_CTRL, 0x35D4u);
    PSX_SH(SIO_CTRL, AT | 0x10u, 0x35DCu);
    PSX_LW(V1, CARD_FAST_CHECKSUM_PTR, 0x35E0u);
    PSX_LW(AT, V1, 0x35E8u);
    PSX_SW(V1, AT ^ V0, 0x35F0u);
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x35FCu);
    PSX_LW(V0, CARD_FAST_COUNT, 0x3600u);
    V0 += 1u;
    PSX_SW(CARD_FAST_COUNT, V0, 0x360Cu);
    V0 = V0 < 0x80u;
    PSX_GOTO_IF(V0 != 0, L_000036A4, 0x36A4u, 0x3620u);
L_00003620:
    PSX_BLOCK(PSX_KSPAN(0x3620, 0x3628, 0));
    PSX_SW(CARD_FAST_ACTIVE, 0, 0x3620u);
    PSX_GOTO(L_000036A4, 0x36A4u);
L_00003628: /* read: the byte received into the buffer, 0x00 out */
    PSX_BLOCK(PSX_KSPAN(0x3628, 0x3694, 6));
    PSX_LBU(V0, SIO_DATA);
    PSX_LW(V1, CARD_FAST_CURSOR, 0x362Cu);
    PSX_SB(V1, V0, 0x3634u);
    V1 += 1u;
    PSX_SW(CARD_FAST_CURSOR, V1, 0x363Cu);
    V1 = IO_BASE;
    PSX_SB(SIO_DATA, 0, 0x3644u);
    PSX_LHU(AT, SIO_CTRL, 0x3648u);
    PSX_SH(SIO_CTRL, AT | 0x10u, 0x3650u);
    PSX_LW(V1, CARD_FAST_CHECKSUM_PTR, 0x3654u);
    PSX_LW(AT, V1, 0x365Cu);
    PSX_SW(V1, AT ^ V0, 0x3664u);
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x3670u);
    PSX_LW(V0, CARD_FAST_COUNT, 0x3674u);
    V0 += 1u;
    PSX_SW(CARD_FAST_COUNT, V0, 0x3680u);
    V0 = V0 < 0x7Fu;
    PSX_GOTO_IF(V0 != 0, L_000036A4, 0x36A4u, 0x3694u);
L_00003694:
    PSX_BLOCK(PSX_KSPAN(0x3694, 0x369C, 0));
    PSX_SW(CARD_FAST_ACTIVE, 0, 0x3694u);
    PSX_GOTO(L_000036A4, 0x36A4u);
L_0000369C: /* nothing to do */
    PSX_BLOCK(PSX_KSPAN(0x369C, 0x36A4, 0));
    V0 = 0;
    PSX_JUMP(RA);
L_000036A4: /* leave the exception: at, v0, v1, ra back from the record */
    PSX_BLOCK(PSX_KSPAN(0x36A4, 0x36D8, 7));
    PSX_LW(K0, 0x108u, 0x36A4u);
    PSX_LW(K0, K0, 0x36ACu);
    PSX_LW(AT, K0 + 0x0Cu, 0x36B4u);
    PSX_LW(V0, K0 + 0x10u, 0x36B8u);
    PSX_LW(V1, K0 + 0x14u, 0x36BCu);
    PSX_LW(RA, K0 + 0x84u, 0x36C0u);
    PSX_LW(K0, K0 + 0x88u, 0x36C4u);
    {
        const uint32_t t = K0;
        PSX_RFE(); /* in the jump's delay slot */
        PSX_JUMP(t);
    }
}

/* Serial interrupt test (first handler of the card element): enabled,
 * pending and no data phase running. */
PSX_ROUTINE(Zovirarodu_func_000036D8) {
    PSX_ENTER(Zovirarodu_func_000036D8);
    PSX_BLOCK(PSX_KSPAN(0x36D8, 0x36F0, 1));
    V1 = IO_K1;
    PSX_LW(V0, I_MASK_K1, 0x36DCu);
    V0 &= 0x80u;
    PSX_GOTO_IF(V0 == 0, L_00003714, 0x3714u, 0x36F0u);
L_000036F0:
    PSX_BLOCK(PSX_KSPAN(0x36F0, 0x3704, 1));
    PSX_LW(V0, I_STAT_K1, 0x36F0u);
    V0 &= 0x80u;
    PSX_GOTO_IF(V0 == 0, L_00003714, 0x3714u, 0x3704u);
L_00003704:
    PSX_BLOCK(PSX_KSPAN(0x3704, 0x3714, 1));
    PSX_LW(V0, CARD_FAST_ACTIVE, 0x3704u);
    V0 = V0 == 0;
L_00003714:
    PSX_BLOCK(PSX_KSPAN(0x3714, 0x371C, 0));
    PSX_JUMP(RA);
}

/* ---- Step driver ---------------------------------------------------------------------- */

/* Entry: the 40-byte frame (s0 +16, s1 +20, s2 +24, s3 +28, s4 +32,
 * ra +36), the port's select bits, the control register read. */
PSX_ROUTINE(Zovirarodu_func_00003834) {
    PSX_ENTER(Zovirarodu_func_00003834);
    PSX_BLOCK(PSX_KCOST(1, 0));
    SP -= 0x28u;
    PSX_JUMP(0x3838u);
}
PSX_ROUTINE(Zovirarodu_func_00003838) {
    PSX_ENTER(Zovirarodu_func_00003838);
    PSX_BLOCK(PSX_KSPAN(0x3838, 0x3870, 2));
    PSX_SW(SP + 0x18u, S2, 0x3838u);
    S2 = 0;
    V1 = 0;
    PSX_LW(V0, S2 + CARD_PORT, 0x3844u);
    A0 = V0 != 0 ? 0x2000u : 0u;
    PSX_SW(S2 + CARD_PORT_SELECT, A0, 0x3850u);
    PSX_SW(SP + 0x24u, RA, 0x3854u);
    PSX_SW(SP + 0x20u, S4, 0x3858u);
    PSX_SW(SP + 0x1Cu, S3, 0x385Cu);
    PSX_SW(SP + 0x14u, S1, 0x3860u);
    PSX_SW(SP + 0x10u, S0, 0x3864u);
    A1 = IO_BASE;
    PSX_LHU(V1, SIO_CTRL, 0x386Cu);
    PSX_JUMP(0x3870u);
}

/* Select line and acknowledge, the delay loop, the step, the handler call
 * and the result tests; the failure path up to its event. */
PSX_ROUTINE(Zovirarodu_func_00003870) {
    PSX_ENTER(Zovirarodu_func_00003870);
    PSX_BLOCK(PSX_KSPAN(0x3870, 0x388C, 2));
    PSX_LW(V0, S2 + CARD_PORT_SELECT, 0x3870u);
    V1 |= V0 | 0x12u;
    PSX_SH(SIO_CTRL, V1, 0x387Cu);
    PSX_LW(A0, S2 + CARD_IRQ_DELAY, 0x3880u);
    V1 = 0;
L_0000388C:
    PSX_BLOCK(PSX_KSPAN(0x388C, 0x3894, 0));
    if (V1 != A0) PSX_JUMP(0x3968u);
    psx_frame_transfer_check(ctx, 0x3894u);
L_00003894:
    PSX_BLOCK(PSX_KSPAN(0x3894, 0x38C0, 4));
    PSX_LW(V0, S2 + CARD_STEP, 0x3894u);
    V0 += 1u;
    PSX_SW(S2 + CARD_STEP, V0, 0x389Cu);
    PSX_LW(V0, S2 + CARD_PORT, 0x38A0u);
    A1 = IO_BASE;
    V0 <<= 2;
    PSX_LW(V0, S2 + CARD_HANDLER + V0, 0x38B0u);
    A0 = V1;
    PSX_CALL(V0, 0x38C0u);
L_000038C0:
    PSX_BLOCK(PSX_KSPAN(0x38C0, 0x38C8, 0));
    S3 = V0;
    S0 = 0;
L_000038C8:
    PSX_BLOCK(PSX_KSPAN(0x38C8, 0x38E0, 0));
    S1 = 0;
    S4 = 0x10000u;
    V0 = 1;
    if (S3 == 0) PSX_JUMP(0x3970u);
    psx_frame_transfer_check(ctx, 0x38E0u);
L_000038E0:
    PSX_BLOCK(PSX_KSPAN(0x38E0, 0x38F8, 0));
    if (S3 == V0) PSX_JUMP(0x39ACu);
    psx_frame_transfer_check(ctx, 0x38F8u);
L_000038F8: /* failed */
    PSX_BLOCK(PSX_KSPAN(0x38F8, 0x392C, 2));
    PSX_SW(S0 + CARD_EXCHANGE_STARTED, 0, 0x38F8u);
    PSX_SH(SIO_CTRL, 0, 0x3900u);
    PSX_LW(V0, S1 + CARD_EVENT_SENT, 0x3904u);
    if (V0 != 0) PSX_JUMP(0x393Cu);
    PSX_SW(S1 + CARD_FLAG_IGNORE, 0, 0x3910u);
    PSX_LW(V1, S2 + CARD_PORT, 0x3914u);
    V0 = 0x21u;
    PSX_SB(S2 + CARD_STATE + V1, V0, 0x391Cu);
    PSX_SW(S2 + CARD_EVENT_PORT, V1, 0x3920u);
    KCALL(0xA0u, 0xA8u, 0x392Cu);
L_0000392C:
    PSX_BLOCK(PSX_KSPAN(0x392C, 0x3938, 0));
    A1 = 0x8000u;
    A0 = 0xF0000000u;
    PSX_BLOCK(PSX_KCOST(1, 0)); /* the delay slot 0x3938 */
    A0 += 0x11u;
    PSX_CALL(0x2610u, 0x393Cu);
}

/* 0x3938 is the failure event call's delay slot; then the element removal,
 * the interrupt registers, the delay-loop increment and the epilogue. */
PSX_ROUTINE(Zovirarodu_func_00003938) {
    PSX_ENTER(Zovirarodu_func_00003938);
    PSX_BLOCK(PSX_KCOST(1, 0));
    A0 += 0x11u;
L_0000393C:
    PSX_BLOCK(PSX_KSPAN(0x393C, 0x3950, 0));
    PSX_SW(S0 + CARD_STEP, 0, 0x393Cu);
    PSX_SW(S1 + CARD_EVENT_SENT, 0, 0x3940u);
    A0 = 1;
    A1 = CARD_IRQ_ELEMENT;
    PSX_CALL(0x1EDCu, 0x3950u);
L_00003950:
    PSX_BLOCK(PSX_KSPAN(0x3950, 0x3968, 1));
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x3954u);
    PSX_LW(V0, I_MASK_K1, 0x3958u);
    V0 &= SIO_ACK_ISTAT;
    PSX_SW(I_MASK_K1, V0, 0x3964u);
    PSX_GOTO(L_0000398C, 0x398Cu);
L_00003968: /* the delay loop's increment */
    PSX_BLOCK(PSX_KSPAN(0x3968, 0x3970, 0));
    V1 += 1u;
    PSX_JUMP(0x388Cu);
L_00003970: /* continue: the serial interrupt stays on */
    PSX_BLOCK(PSX_KSPAN(0x3970, 0x3988, 1));
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x3974u);
    PSX_LW(V0, I_MASK_K1, 0x3978u);
    V0 |= 0x80u;
    PSX_SW(I_MASK_K1, V0, 0x3984u);
L_00003988:
    PSX_BLOCK(PSX_KCOST(1, 0));
L_0000398C:
    PSX_BLOCK(PSX_KSPAN(0x398C, 0x39AC, 6));
    PSX_LW(RA, SP + 0x24u, 0x398Cu);
    PSX_LW(S4, SP + 0x20u, 0x3990u);
    PSX_LW(S3, SP + 0x1Cu, 0x3994u);
    PSX_LW(S2, SP + 0x18u, 0x3998u);
    PSX_LW(S1, SP + 0x14u, 0x399Cu);
    PSX_LW(S0, SP + 0x10u, 0x39A0u);
    SP += 0x28u;
    PSX_JUMP(RA);
}

/* Completed: the element unlinked, the serial interrupt off; unless a step
 * already reported, the port's state = 1, A0 function 0xA7 and event
 * 0x0004 (a tail call once the frame is popped). */
PSX_ROUTINE(Zovirarodu_func_000039AC) {
    PSX_ENTER(Zovirarodu_func_000039AC);
    PSX_BLOCK(PSX_KSPAN(0x39AC, 0x39C4, 0));
    PSX_SW(S0 + CARD_EXCHANGE_STARTED, 0, 0x39ACu);
    PSX_SH(SIO_CTRL, 0, 0x39B4u);
    PSX_SW(S1 + CARD_STEP, 0, 0x39B8u);
    A0 = 1;
    A1 = CARD_IRQ_ELEMENT;
    PSX_CALL(0x1EDCu, 0x39C4u);
L_000039C4:
    PSX_BLOCK(PSX_KSPAN(0x39C4, 0x39F0, 2));
    V0 = SIO_ACK_ISTAT;
    PSX_SW(I_STAT_K1, V0, 0x39C8u);
    PSX_LW(V0, I_MASK_K1, 0x39CCu);
    V0 &= SIO_ACK_ISTAT;
    PSX_SW(I_MASK_K1, V0, 0x39D8u);
    PSX_LW(V0, S2 + CARD_EVENT_SENT, 0x39DCu);
    if (V0 != 0) PSX_JUMP(0x398Cu);
    psx_frame_transfer_check(ctx, 0x39F0u);
L_000039F0:
    PSX_BLOCK(PSX_KSPAN(0x39F0, 0x3A20, 1));
    PSX_SW(S0 + CARD_FLAG_IGNORE, 0, 0x39F0u);
    PSX_LW(V1, S1 + CARD_PORT, 0x39F4u);
    PSX_SB(S1 + CARD_STATE + V1, S3, 0x3A00u);
    PSX_SW(S2 + CARD_EVENT_PORT, V1, 0x3A08u);
    KCALL(0xA0u, 0xA7u, 0x3A20u);
L_00003A20:
    PSX_BLOCK(PSX_KSPAN(0x3A20, 0x3A30, 4));
    PSX_LW(RA, SP + 0x24u, 0x3A20u);
    PSX_LW(S4, SP + 0x20u, 0x3A24u);
    PSX_LW(S3, SP + 0x1Cu, 0x3A28u);
    PSX_LW(S2, SP + 0x18u, 0x3A2Cu);
    PSX_JUMP(0x3A30u);
}
PSX_ROUTINE(Zovirarodu_func_00003A30) {
    PSX_ENTER(Zovirarodu_func_00003A30);
    PSX_BLOCK(PSX_KSPAN(0x3A30, 0x3A4C, 2));
    PSX_LW(S1, SP + 0x14u, 0x3A30u);
    PSX_LW(S0, SP + 0x10u, 0x3A34u);
    A0 = CARD_EVENT_CLASS;
    A1 = 0x0004u;
    SP += 0x28u;
    PSX_JUMP(0x2610u);
}
