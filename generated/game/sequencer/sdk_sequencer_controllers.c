/* Controller events: the handler that reads the value and picks its case
 * through the game's table of 122 case addresses (controller numbers from
 * 0x7A on take the no-action case), the cases, and the controller routines
 * of the parameter bytes, loops and the sequence callback. The cases share
 * the handler's frame and registers: s4 slot and s1 sequence as passed, s5
 * the record, t0 the current channel, s6 the value. */
#include "sdk_sequencer.h"

#define CONTROLLER_TABLE 0x80011710u
#define CASES psx_alias_body_80070330

/* Callees of the cases built elsewhere: the data entry, the tone byte of
 * all tones, the channel reset and the envelope offset word. */
#define F_DATA_ENTRY 0x80070E70u
#define F_TONES_BYTE1 0x800708C8u
#define F_CHANNEL_RESET 0x80070A30u
#define F_ENVELOPE_OFFSET_ON 0x800720D0u
#define F_ENVELOPE_OFFSET_OFF 0x800722F8u

/* The key of the cases: (sequence << 8) | slot of the sign-extended
 * halves, not extended again. */
#define CASE_KEY(slot, seq) (((seq) << 8) | (slot))

enum {
    C_70330 = PSX_KSPAN(0x70330, 0x703BC, 4),
    C_703BC = PSX_KSPAN(0x703BC, 0x703DC, 1),
    C_703DC = PSX_KSPAN(0x703DC, 0x703F4, 0),
    C_703F4 = PSX_KSPAN(0x703F4, 0x7040C, 0),
    C_7040C = PSX_KSPAN(0x7040C, 0x70414, 0),
    C_70414 = PSX_KSPAN(0x70414, 0x7044C, 3),
    C_7044C = PSX_KSPAN(0x7044C, 0x70464, 0),
    C_70464 = PSX_KSPAN(0x70464, 0x704A0, 3),
    C_704A0 = PSX_KSPAN(0x704A0, 0x704B0, 0),
    C_704B0 = PSX_KSPAN(0x704B0, 0x704C8, 2),
    C_704C8 = PSX_KSPAN(0x704C8, 0x70500, 4),
    C_70500 = PSX_KSPAN(0x70500, 0x7050C, 0),
    C_7050C = PSX_KSPAN(0x7050C, 0x70518, 0),
    C_70518 = PSX_KSPAN(0x70518, 0x70520, 0),
    C_70520 = PSX_KSPAN(0x70520, 0x70528, 0),
    C_70528 = PSX_KSPAN(0x70528, 0x70530, 0),
    C_70530 = PSX_KSPAN(0x70530, 0x70538, 0),
    C_70538 = PSX_KSPAN(0x70538, 0x70550, 0),
    C_70550 = PSX_KSPAN(0x70550, 0x70558, 0),
    C_70558 = PSX_KSPAN(0x70558, 0x70564, 0),
    C_70564 = PSX_KSPAN(0x70564, 0x7056C, 0),
    C_7056C = PSX_KSPAN(0x7056C, 0x70584, 0),
    C_70584 = PSX_KSPAN(0x70584, 0x7058C, 0),
    C_7058C = PSX_KSPAN(0x7058C, 0x705A4, 0),
    C_705A4 = PSX_KSPAN(0x705A4, 0x705AC, 0),
    C_705AC = PSX_KSPAN(0x705AC, 0x705C4, 0),
    C_705C4 = PSX_KSPAN(0x705C4, 0x705CC, 0),
    C_705CC = PSX_KSPAN(0x705CC, 0x705E4, 0),
    C_705E4 = PSX_KSPAN(0x705E4, 0x705EC, 0),
    C_705EC = PSX_KSPAN(0x705EC, 0x70600, 0),
    C_70600 = PSX_KSPAN(0x70600, 0x70608, 0),
    C_70608 = PSX_KSPAN(0x70608, 0x7060C, 0),
    C_7060C = PSX_KSPAN(0x7060C, 0x70618, 0),
    C_70618 = PSX_KSPAN(0x70618, 0x70620, 0),
    C_70620 = PSX_KSPAN(0x70620, 0x70624, 0),
    C_70624 = PSX_KSPAN(0x70624, 0x70650, 8),
};

/* Controller a2 (its low byte) of the sequence a1 of slot a0: the value
 * byte is read, then the case runs; the code from the first case on is the
 * cases' shared body. */
PSX_ROUTINE(func_80070330) {
    PSX_ENTER(func_80070330);
    BLOCK(70330);
    SP -= 0x38u;
    SW(SP + 0x28u, S4, 70338);
    SW(SP + 0x1Cu, S1, 7033C);
    SW(SP + 0x34u, RA, 70340);
    SW(SP + 0x30u, S6, 70344);
    SW(SP + 0x2Cu, S5, 70348);
    SW(SP + 0x24u, S3, 7034C);
    SW(SP + 0x20u, S2, 70350);
    SW(SP + 0x18u, S0, 70354);
    V1 = SX16(A1);
    A3 = SX16(A0) << 2;
    V0 = V1 * 0xACu;
    S4 = A0;
    V1 = LW(SND_SEQ_TABLE + A3);
    A2 &= 0xFFu;
    S5 = V1 + V0;
    V1 = LW(S5 + SR_POS);
    T0 = LBU(S5 + SR_CHANNEL);
    SW(S5 + SR_POS, V1 + 1u, 703A0);
    V0 = A2 < 0x7Au;
    S6 = LBU(V1);
    S1 = A1;
    RIF(V0 == 0, 70608, 703BC);
    RBLOCK(703BC);
    V0 = A2 << 2;
    AT = CONTROLLER_TABLE + V0;
    V0 = LW(AT);
    PSX_JUMP(V0);
    ALIAS_AT(CASES, 70608);
    ALIAS_AT(CASES, 7040C);
    ALIAS_AT(CASES, 7044C);
    ALIAS_AT(CASES, 704A0);
    ALIAS_AT(CASES, 704C8);
    ALIAS_AT(CASES, 70500);
    ALIAS_AT(CASES, 70518);
    ALIAS_AT(CASES, 70520);
    ALIAS_AT(CASES, 70528);
    ALIAS_AT(CASES, 70530);
    ALIAS_AT(CASES, 70550);
    ALIAS_AT(CASES, 70564);
    ALIAS_AT(CASES, 70584);
    ALIAS_AT(CASES, 705A4);
    ALIAS_AT(CASES, 705C4);
    ALIAS_AT(CASES, 705E4);
    ALIAS_AT(CASES, 70600);
    ALIAS_AT(CASES, 7060C);
    ALIAS_AT(CASES, 70618);
    ALIAS_AT(CASES, 70620);
    ALIAS_AT(CASES, 70624);
}

/* A case that hands the value to a controller routine, which reads the
 * delta time itself. */
#define CASE_ROUTINE(x, target, ret)  \
    RBLOCK(x);                        \
    A0 = SX16(S4);                    \
    A1 = SX16(S1);                    \
    A2 = S6;                          \
    RCALL(target, ret);               \
    RGOTO(70624)

PSX_ALIAS_ROUTINE(psx_alias_body_80070330) {
    PSX_ALIAS_ENTER(psx_alias_body_80070330);
    /* The sequence's bank slot. */
    RBLOCK(703DC);
    A0 = SX16(S4);
    A1 = SX16(S1);
    SH(S5 + SR_BANK, S6, 703F0);
    RGOTO(70618);
    CASE_ROUTINE(703F4, F_DATA_ENTRY, 7040C);
    /* The channel's volume: the voices first, with the record still
     * holding the old volume. */
    RBLOCK(70414);
    S2 = SX16(S1);
    A0 = CASE_KEY(SX16(S4), S2);
    S0 = T0;
    S1 = SX16(S4);
    A1 = LH(S5 + SR_BANK);
    A2 = LBU(S5 + SR_PROGRAM + S0);
    A3 = S6;
    SW(SP + 16u, LBU(S5 + SR_PAN + S0), 70444);
    RCALL(F_VOICES_VOLUME, 7044C);
    A0 = S1;
    A1 = S2;
    SH(S5 + SR_VOLUME + 2u * S0, S6, 7045C);
    RGOTO(70618);
    /* The channel's pan, likewise. */
    RBLOCK(70464);
    A0 = CASE_KEY(SX16(S4), SX16(S1));
    S0 = SX16(S4);
    S1 = SX16(S1);
    S2 = S5 + T0;
    A1 = LH(S5 + SR_BANK);
    A2 = LBU(S2 + SR_PROGRAM);
    A3 = LH(S5 + SR_VOLUME + 2u * T0);
    SW(SP + 16u, S6, 70498);
    RCALL(F_VOICES_VOLUME, 704A0);
    A0 = S0;
    A1 = S1;
    SB(S2 + SR_PAN, S6, 704A8);
    RGOTO(70618);
    /* The program's volume byte, then the voices. */
    RBLOCK(704B0);
    S0 = T0;
    S3 = S5 + T0;
    A0 = LH(S5 + SR_BANK);
    A1 = LBU(S3 + SR_PROGRAM);
    A2 = S6;
    RCALL(F_PROGRAM_VOLUME, 704C8);
    S2 = SX16(S1);
    S1 = SX16(S4);
    S0 = S5 + 2u * S0;
    A0 = CASE_KEY(S1, S2);
    A1 = LH(S5 + SR_BANK);
    A2 = LBU(S3 + SR_PROGRAM);
    A3 = LH(S0 + SR_VOLUME);
    SW(SP + 16u, LBU(S3 + SR_PAN), 704F8);
    RCALL(F_VOICES_VOLUME, 70500);
    A0 = S1;
    A1 = S2;
    RGOTO(70618);
    /* The envelope offset word: on from 64, off below. */
    RBLOCK(7050C);
    V0 = S6 < 64u;
    RIF(V0 == 0, 70528, 70518);
    RBLOCK(70518);
    RCALL(F_ENVELOPE_OFFSET_OFF, 70520);
    A0 = S4 << 16;
    RGOTO(7060C);
    RBLOCK(70528);
    RCALL(F_ENVELOPE_OFFSET_ON, 70530);
    A0 = S4 << 16;
    RGOTO(7060C);
    CASE_ROUTINE(70538, F_TONES_BYTE1, 70550);
    /* Reverb depth, both sides the value. */
    RBLOCK(70558);
    A0 = S6;
    A1 = S6;
    RCALL(F_REVERB_DEPTH, 70564);
    A0 = S4 << 16;
    RGOTO(7060C);
    CASE_ROUTINE(7056C, 0x80070AFCu, 70584);
    CASE_ROUTINE(7058C, 0x80070C30u, 705A4);
    CASE_ROUTINE(705AC, 0x80070D78u, 705C4);
    CASE_ROUTINE(705CC, 0x80070DF4u, 705E4);
    RBLOCK(705EC);
    A0 = SX16(S4);
    A1 = SX16(S1);
    RCALL(F_CHANNEL_RESET, 70600);
    RGOTO(70624);
    /* No action. */
    RBLOCK(70608);
    A0 = S4 << 16;
    /* The delta time after the event. */
    RBLOCK(7060C);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    A1 = SX16(S1);
    RBLOCK(70618);
    RCALL(F_DELTA, 70620);
    SW(S5 + SR_DELTA, V0, 70620);
    RBLOCK(70624);
    RA = LW(SP + 0x34u);
    S6 = LW(SP + 0x30u);
    S5 = LW(SP + 0x2Cu);
    S4 = LW(SP + 0x28u);
    S3 = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x38u;
    RETURN();
}

/* ---- Controller routines: every one ends by reading the delta time ----- */

enum {
    C_70D78 = PSX_KSPAN(0x70D78, 0x70DDC, 2),
    C_70DDC = PSX_KSPAN(0x70DDC, 0x70DF4, 2),
    C_70DF4 = PSX_KSPAN(0x70DF4, 0x70E58, 2),
    C_70E58 = PSX_KSPAN(0x70E58, 0x70E70, 2),
};

/* Parameter byte 1 or 2 of the sequence a1 of slot a0 := a2; the
 * parameter byte count goes up (8 bits). */
#define PARAMETER_BYTE(name, x, field, ret)                     \
    PSX_ENTER(name);                                        \
    BLOCK(x);                                               \
    SP -= 24u;                                              \
    SW(SP + 16u, S0, x);                                    \
    SW(SP + 20u, RA, x);                                    \
    A0 = SX16(A0);                                          \
    A1 = SX16(A1);                                          \
    V0 = A0 << 2;                                           \
    S0 = 43u * A1;                                          \
    AT = V0 + SND_SEQ_TABLE;                                \
    V0 = LW(AT);                                            \
    S0 = V0 + (S0 << 2);                                    \
    V0 = LBU(S0 + SR_PARAM_COUNT);                          \
    SB(S0 + (field), A2, x);                                \
    V0 += 1u;                                               \
    SB(S0 + SR_PARAM_COUNT, V0, x);                         \
    RCALL(F_DELTA, ret);                                    \
    SW(S0 + SR_DELTA, V0, ret);                             \
    RA = LW(SP + 20u);                                      \
    S0 = LW(SP + 16u);                                      \
    SP += 24u;                                              \
    RETURN()
PSX_ROUTINE(func_80070D78) {
    PARAMETER_BYTE(func_80070D78, 70D78, SR_PARAM1, 70DDC);
}
PSX_ROUTINE(func_80070DF4) {
    PARAMETER_BYTE(func_80070DF4, 70DF4, SR_PARAM2, 70E58);
}

enum {
    C_70C30 = PSX_KSPAN(0x70C30, 0x70C98, 1),
    C_70C98 = PSX_KSPAN(0x70C98, 0x70CA0, 0),
    C_70CA0 = PSX_KSPAN(0x70CA0, 0x70CA8, 0),
    C_70CA8 = PSX_KSPAN(0x70CA8, 0x70CB8, 0),
    C_70CB8 = PSX_KSPAN(0x70CB8, 0x70CC8, 1),
    C_70CC8 = PSX_KSPAN(0x70CC8, 0x70CD8, 1),
    C_70CD8 = PSX_KSPAN(0x70CD8, 0x70CE0, 0),
    C_70CE0 = PSX_KSPAN(0x70CE0, 0x70CEC, 0),
    C_70CEC = PSX_KSPAN(0x70CEC, 0x70D00, 1),
    C_70D00 = PSX_KSPAN(0x70D00, 0x70D10, 1),
    C_70D10 = PSX_KSPAN(0x70D10, 0x70D1C, 1),
    C_70D1C = PSX_KSPAN(0x70D1C, 0x70D24, 0),
    C_70D24 = PSX_KSPAN(0x70D24, 0x70D2C, 0),
    C_70D2C = PSX_KSPAN(0x70D2C, 0x70D3C, 1),
    C_70D3C = PSX_KSPAN(0x70D3C, 0x70D58, 1),
    C_70D58 = PSX_KSPAN(0x70D58, 0x70D60, 0),
    C_70D60 = PSX_KSPAN(0x70D60, 0x70D64, 0),
    C_70D64 = PSX_KSPAN(0x70D64, 0x70D78, 2),
};

/* Selector byte a2 of the sequence a1 of slot a0: 20 starts a loop (the
 * position after the delta time is kept), 30 ends a pass (back to the
 * loop start while the count allows; 127 and up loop for ever with delta
 * 0), any other value is counted. */
PSX_ROUTINE(func_80070C30) {
    PSX_ENTER(func_80070C30);
    BLOCK(70C30);
    SP -= 24u;
    SW(SP + 20u, RA, 70C34);
    SW(SP + 16u, S0, 70C38);
    A3 = A0;
    T0 = A1;
    A0 = SX16(A0);
    A1 = SX16(A1);
    V1 = A0 << 2;
    V0 = 43u * A1;
    S0 = LW(SND_SEQ_TABLE + V1) + (V0 << 2);
    V0 = 30;
    V1 = A2 & 0xFFu;
    RIF(V1 == 20u, 70CA8, 70C98);
    RBLOCK(70C98);
    RIF(V1 == V0, 70CC8, 70CA0);
    RBLOCK(70CA0);
    A0 = A3 << 16;
    RGOTO(70D3C);
    /* Loop start. */
    RBLOCK(70CA8);
    V0 = 1;
    SB(S0 + SR_SELECTOR, A2, 70CAC);
    SB(S0 + SR_LOOP_START, V0, 70CB4);
    RCALL(F_DELTA, 70CB8);
    V1 = LW(S0 + SR_POS);
    SW(S0 + SR_DELTA, V0, 70CBC);
    SW(S0 + SR_SAVED, V1, 70CC4);
    RGOTO(70D64);
    /* Loop end. */
    RBLOCK(70CC8);
    V0 = LBU(S0 + SR_LOOP_COUNT);
    SB(S0 + SR_SELECTOR, A2, 70CCC);
    RIF(V0 != 0, 70CE0, 70CD8);
    RBLOCK(70CD8);
    SB(S0 + SR_LOOP_SET, 0, 70CDC);
    RGOTO(70D58);
    RBLOCK(70CE0);
    V0 = V0 < 127u;
    RIF(V0 == 0, 70D24, 70CEC);
    RBLOCK(70CEC);
    V0 = LBU(S0 + SR_LOOP_COUNT) - 1u;
    SB(S0 + SR_LOOP_COUNT, V0, 70CFC);
    RCALL(F_DELTA, 70D00);
    V1 = LBU(S0 + SR_LOOP_COUNT);
    SW(S0 + SR_DELTA, V0, 70D04);
    RIF(V1 == 0, 70D1C, 70D10);
    RBLOCK(70D10);
    V0 = LW(S0 + SR_SAVED);
    SW(S0 + SR_POS, V0, 70D18);
    RGOTO(70D64);
    RBLOCK(70D1C);
    SB(S0 + SR_LOOP_SET, 0, 70D20);
    RGOTO(70D64);
    /* Endless: back every time, the delta time read dropped. */
    RBLOCK(70D24);
    RCALL(F_DELTA, 70D2C);
    V0 = LW(S0 + SR_SAVED);
    SW(S0 + SR_DELTA, 0, 70D30);
    SW(S0 + SR_POS, V0, 70D38);
    RGOTO(70D64);
    /* Any other value: counted. */
    RBLOCK(70D3C);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    A1 = SX16(T0);
    V0 = LBU(S0 + SR_FUNC_COUNT);
    SB(S0 + SR_SELECTOR, A2, 70D4C);
    V0 += 1u;
    SB(S0 + SR_FUNC_COUNT, V0, 70D54);
    RBLOCK(70D58);
    RCALL(F_DELTA, 70D60);
    SW(S0 + SR_DELTA, V0, 70D60);
    RBLOCK(70D64);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_70AFC = PSX_KSPAN(0x70AFC, 0x70B68, 2),
    C_70B68 = PSX_KSPAN(0x70B68, 0x70B78, 1),
    C_70B78 = PSX_KSPAN(0x70B78, 0x70B84, 0),
    C_70B84 = PSX_KSPAN(0x70B84, 0x70B94, 1),
    C_70B94 = PSX_KSPAN(0x70B94, 0x70B9C, 0),
    C_70B9C = PSX_KSPAN(0x70B9C, 0x70BAC, 1),
    C_70BAC = PSX_KSPAN(0x70BAC, 0x70BB0, 1),
    C_70BB0 = PSX_KSPAN(0x70BB0, 0x70BB4, 0),
    C_70BB4 = PSX_KSPAN(0x70BB4, 0x70BBC, 0),
    C_70BBC = PSX_KSPAN(0x70BBC, 0x70BF4, 1),
    C_70BF4 = PSX_KSPAN(0x70BF4, 0x70BFC, 0),
    C_70BFC = PSX_KSPAN(0x70BFC, 0x70C00, 0),
    C_70C00 = PSX_KSPAN(0x70C00, 0x70C10, 0),
    C_70C10 = PSX_KSPAN(0x70C10, 0x70C30, 4),
};

/* Value a2 of the sequence a1 of slot a0: the loop count after a loop
 * start, otherwise the function number (counted) unless the selector is 20
 * or 30; with selector 40 the sequence's callback, when one is set, gets
 * (slot, sequence, value). */
PSX_ROUTINE(func_80070AFC) {
    PSX_ENTER(func_80070AFC);
    BLOCK(70AFC);
    SP -= 32u;
    SW(SP + 20u, S1, 70B00);
    S1 = A0;
    SW(SP + 24u, S2, 70B08);
    S2 = A1;
    SW(SP + 28u, RA, 70B10);
    SW(SP + 16u, S0, 70B14);
    A0 = SX16(A0) << 2;
    A1 = SX16(A1);
    V0 = 43u * A1;
    S0 = LW(SND_SEQ_TABLE + A0) + (V0 << 2);
    V1 = LBU(S0 + SR_LOOP_START);
    V0 = 1;
    RIF(V1 != V0, 70B84, 70B68);
    RBLOCK(70B68);
    RIF(LBU(S0 + SR_LOOP_SET) != 0, 70B84, 70B78);
    /* The loop count. */
    RBLOCK(70B78);
    SB(S0 + SR_LOOP_COUNT, A2, 70B78);
    SB(S0 + SR_LOOP_SET, V0, 70B80);
    RGOTO(70BAC);
    RBLOCK(70B84);
    V1 = LBU(S0 + SR_SELECTOR);
    RIF_DS(V1 == 30u, V0 = 20, 70BB0, 70B94);
    RBLOCK(70B94);
    RIF_DS(V1 == V0, V0 = 40, 70BB4, 70B9C);
    /* The function number. */
    RBLOCK(70B9C);
    V0 = LBU(S0 + SR_FUNC_COUNT);
    SB(S0 + SR_FUNC, A2, 70BA0);
    V0 += 1u;
    SB(S0 + SR_FUNC_COUNT, V0, 70BA8);
    RBLOCK(70BAC);
    V1 = LBU(S0 + SR_SELECTOR);
    RBLOCK(70BB0);
    V0 = 40;
    RBLOCK(70BB4);
    A0 = S1 << 16;
    RIF(V1 != V0, 70C00, 70BBC);
    /* The sequence's callback word. */
    RBLOCK(70BBC);
    A0 = SX16(S1);
    A1 = SX16(S2);
    V1 = (A0 << 6) + SEQ_CALLBACKS;
    V0 = V1 + (A1 << 2);
    V0 = LW(V0);
    RIF(V0 == 0, 70BFC, 70BF4);
    RBLOCK(70BF4);
    A2 &= 0xFFu;
    RCALL(V0, 70BFC);
    A0 = S1 << 16;
    RBLOCK(70C00);
    A0 = (uint32_t)((int32_t)A0 >> 16);
    A1 = SX16(S2);
    RCALL(F_DELTA, 70C10);
    SW(S0 + SR_DELTA, V0, 70C10);
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}
