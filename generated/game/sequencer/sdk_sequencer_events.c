/* Playing a sequence: the per-tick interpreter, the event decoder in the
 * pieces other blocks of it jump to, the note and program-change handlers,
 * the delta-time reader, the pitch bend, the meta events (tempo and end of
 * data) and the restart of a chained sequence. The decoder's pieces share
 * the frame its entry opens: s4 slot, s2 sequence, s1 record, s0 the first
 * byte read, s3 the velocity, a3 the first byte's address. */
#include "sdk_sequencer.h"

/* ---- Per-tick interpreter ------------------------------------------------ */

enum {
    C_6FDD8 = PSX_KSPAN(0x6FDD8, 0x6FE48, 3),
    C_6FE48 = PSX_KSPAN(0x6FE48, 0x6FE58, 1),
    C_6FE58 = PSX_KSPAN(0x6FE58, 0x6FE64, 0),
    C_6FE64 = PSX_KSPAN(0x6FE64, 0x6FE6C, 0),
    C_6FE6C = PSX_KSPAN(0x6FE6C, 0x6FE7C, 1),
    C_6FE7C = PSX_KSPAN(0x6FE7C, 0x6FE84, 0),
    C_6FE84 = PSX_KSPAN(0x6FE84, 0x6FE9C, 0),
    C_6FE9C = PSX_KSPAN(0x6FE9C, 0x6FEA4, 0),
    C_6FEA4 = PSX_KSPAN(0x6FEA4, 0x6FEB4, 1),
    C_6FEB4 = PSX_KSPAN(0x6FEB4, 0x6FEC8, 1),
    C_6FEC8 = PSX_KSPAN(0x6FEC8, 0x6FECC, 0),
    C_6FECC = PSX_KSPAN(0x6FECC, 0x6FEEC, 5),
};

/* One tick of the sequence a1 of slot a0: the delta counter moves by the
 * tick step (step mode, countdown 0xFFFF) or by one when the tick countdown
 * runs out (countdown mode); an event falling due in this tick is decoded,
 * and the next ones while the carried time stays below the step. */
PSX_ROUTINE(func_8006FDD8) {
    PSX_ENTER(func_8006FDD8);
    BLOCK(6FDD8);
    SP -= 56u;
    A3 = A0 << 16;
    V1 = SX16(A1);
    V0 = 43u * V1;
    A0 = SX16(A0) << 2;
    A1 <<= 16;
    SW(SP + 0x30u, RA, 6FDFC);
    SW(SP + 0x2Cu, S3, 6FE00);
    SW(SP + 0x28u, S2, 6FE04);
    SW(SP + 0x24u, S1, 6FE08);
    SW(SP + 0x20u, S0, 6FE0C);
    V1 = LW(SND_SEQ_TABLE + A0);
    V0 <<= 2;
    S1 = V0 + V1;
    A2 = V0 = LH(S1 + SR_STEP);
    V1 = LW(S1 + SR_DELTA);
    A0 = V1 - A2;
    RIF(!SLT(0, A0), 6FE84, 6FE48);
    RBLOCK(6FE48);
    V1 = LH(S1 + SR_COUNTDOWN);
    V0 = V1;
    RIF(!SLT(0, V1), 6FE64, 6FE58);
    RBLOCK(6FE58);
    V0 = V1 - 1u;
    SH(S1 + SR_COUNTDOWN, V0, 6FE60);
    RGOTO(6FECC);
    RBLOCK(6FE64);
    RIF(V0 != 0, 6FE7C, 6FE6C);
    RBLOCK(6FE6C);
    SH(S1 + SR_COUNTDOWN, A2, 6FE6C);
    V0 = LW(S1 + SR_DELTA) - 1u;
    SW(S1 + SR_DELTA, V0, 6FE78);
    RGOTO(6FECC);
    RBLOCK(6FE7C);
    SW(S1 + SR_DELTA, A0, 6FE80);
    RGOTO(6FECC);
    RBLOCK(6FE84);
    S0 = V1;
    V0 = SLT(A2, V1);
    S2 = A1;
    S3 = A3;
    A0 = (uint32_t)((int32_t)A3 >> 16);
    RIF(V0 != 0, 6FECC, 6FE9C);
    RBLOCK(6FE9C);
    A1 = (uint32_t)((int32_t)S2 >> 16);
    RCALL(0x8006FEECu, 6FEA4);
    V0 = LW(S1 + SR_DELTA);
    A0 = (uint32_t)((int32_t)S3 >> 16);
    RIF(V0 == 0, 6FE9C, 6FEB4);
    RBLOCK(6FEB4);
    V1 = LH(S1 + SR_STEP);
    S0 += V0;
    V0 = S0 - V1;
    RIF(SLT(S0, V1), 6FE9C, 6FEC8);
    RBLOCK(6FEC8);
    SW(S1 + SR_DELTA, V0, 6FEC8);
    RBLOCK(6FECC);
    RA = LW(SP + 0x30u);
    S3 = LW(SP + 0x2Cu);
    S2 = LW(SP + 0x28u);
    S1 = LW(SP + 0x24u);
    S0 = LW(SP + 0x20u);
    SP += 56u;
    RETURN();
}

/* ---- Event decoder ------------------------------------------------------- */

#define DEC_EXIT 0x80070178u

/* A piece that calls a handler (the arguments from the decoder's saved
 * registers) and then leaves through the decoder's exit. */
#define DECODER_CALL(name, x, args, target, ret) \
    PSX_ENTER(name);                             \
    BLOCK(x);                                    \
    args;                                        \
    RCALL(target, ret);                          \
    GOTO_OUT(70178)

enum {
    C_6FEEC = PSX_KSPAN(0x6FEEC, 0x6FF70, 3),
    C_6FF70 = PSX_KSPAN(0x6FF70, 0x6FF80, 0),
    C_6FF80 = PSX_KSPAN(0x6FF80, 0x6FF8C, 0),
    C_6FF8C = PSX_KSPAN(0x6FF8C, 0x6FF94, 0),
    C_6FF94 = PSX_KSPAN(0x6FF94, 0x6FF9C, 0),
    C_6FF9C = PSX_KSPAN(0x6FF9C, 0x6FFA4, 0),
    C_6FFA4 = PSX_KSPAN(0x6FFA4, 0x6FFB0, 0),
    C_6FFB0 = PSX_KSPAN(0x6FFB0, 0x6FFB8, 0),
    C_6FFB8 = PSX_KSPAN(0x6FFB8, 0x6FFC0, 0),
    C_6FFC0 = PSX_KSPAN(0x6FFC0, 0x6FFF0, 3),
    C_6FFF0 = PSX_KSPAN(0x6FFF0, 0x70004, 0),
    C_70004 = PSX_KSPAN(0x70004, 0x70024, 2),
    C_70024 = PSX_KSPAN(0x70024, 0x7002C, 0),
    C_7002C = PSX_KSPAN(0x7002C, 0x70050, 2),
    C_70050 = PSX_KSPAN(0x70050, 0x70058, 0),
    C_70058 = PSX_KSPAN(0x70058, 0x70078, 1),
    C_70078 = PSX_KSPAN(0x70078, 0x70080, 0),
    C_70080 = PSX_KSPAN(0x70080, 0x7009C, 2),
};

/* One event of the sequence a1 of slot a0, at the read position. */
PSX_ROUTINE(func_8006FEEC) {
    PSX_ENTER(func_8006FEEC);
    BLOCK(6FEEC);
    SP -= 40u;
    A0 <<= 16;
    SW(SP + 0x20u, S4, 6FEF4);
    S4 = (uint32_t)((int32_t)A0 >> 16);
    A1 <<= 16;
    SW(SP + 0x18u, S2, 6FF00);
    V1 = S4 << 2;
    S2 = (uint32_t)((int32_t)A1 >> 16);
    V0 = 43u * S2;
    SW(SP + 0x24u, RA, 6FF1C);
    SW(SP + 0x1Cu, S3, 6FF20);
    SW(SP + 0x14u, S1, 6FF24);
    SW(SP + 0x10u, S0, 6FF28);
    V1 = LW(SND_SEQ_TABLE + V1);
    V0 <<= 2;
    S1 = V0 + V1;
    A3 = LW(S1 + SR_POS);
    SW(S1 + SR_POS, A3 + 1u, 6FF4C);
    S0 = LBU(A3);
    A1 = S0 & 0x0Fu;
    V0 = S0 & 0x80u;
    RIF_OUT(V0 == 0, G(700A4), 6FF70);
    /* A status byte: its channel, then its class. */
    RBLOCK(6FF70);
    A2 = S0 & 0xF0u;
    V0 = 0xC0u;
    SB(S1 + SR_CHANNEL, A1, 6FF7C);
    RIF(A2 == 0xC0u, 7002C, 6FF80);
    RBLOCK(6FF80);
    RIF_DS(SLT(0xC0u, A2), V0 = 0x90u, 6FFA4, 6FF8C);
    RBLOCK(6FF8C);
    RIF_DS(A2 == V0, V0 = 0xB0u, 6FFC0, 6FF94);
    RBLOCK(6FF94);
    A0 = S4;
    RIF(A2 == V0, 70004, 6FF9C);
    RBLOCK(6FF9C);
    GOTO_OUT(70178);
    RBLOCK(6FFA4);
    V0 = 0xF0u;
    RIF(A2 == 0xE0u, 70058, 6FFB0);
    RBLOCK(6FFB0);
    A0 = S4;
    RIF(A2 == V0, 70080, 6FFB8);
    RBLOCK(6FFB8);
    GOTO_OUT(70178);
    /* Note: note and velocity, then the delta time. */
    RBLOCK(6FFC0);
    A0 = S4;
    V1 = LW(S1 + SR_POS);
    SB(S1 + SR_STATUS, 0x90u, 6FFD0);
    SW(S1 + SR_POS, V1 + 1u, 6FFD4);
    S0 = LBU(V1);
    SW(S1 + SR_POS, V1 + 2u, 6FFE0);
    S3 = LBU(V1 + 1u);
    A1 = S2;
    RCALL(F_DELTA, 6FFF0);
    A0 = S4;
    A1 = S2;
    SW(S1 + SR_DELTA, V0, 6FFF8);
    A2 = S0;
    GOTO_OUT(70118);
    /* Controller: its number; the handler reads the value. */
    RBLOCK(70004);
    V1 = 0xB0u;
    V0 = LW(S1 + SR_POS);
    SB(S1 + SR_STATUS, V1, 70010);
    SW(S1 + SR_POS, V0 + 1u, 70014);
    A2 = LBU(V0);
    A1 = S2;
    RCALL(0x80070330u, 70024);
    GOTO_OUT(70178);
    /* Program change. */
    RBLOCK(7002C);
    A0 = S4;
    V0 = LW(S1 + SR_POS);
    V1 = 0xC0u;
    SB(S1 + SR_STATUS, V1, 7003C);
    SW(S1 + SR_POS, V0 + 1u, 70040);
    A2 = LBU(V0);
    A1 = S2;
    RCALL(0x800702B4u, 70050);
    GOTO_OUT(70178);
    /* Pitch bend: the first byte is skipped unread. */
    RBLOCK(70058);
    A0 = S4;
    A1 = S2;
    V0 = LW(S1 + SR_POS);
    V1 = 0xE0u;
    SB(S1 + SR_STATUS, V1, 7006C);
    SW(S1 + SR_POS, V0 + 1u, 70070);
    RCALL(0x8007171Cu, 70078);
    GOTO_OUT(70178);
    /* System: the type byte. */
    RBLOCK(70080);
    V0 = LW(S1 + SR_POS);
    V1 = 0xFFu;
    SB(S1 + SR_STATUS, V1, 7008C);
    SB(S1 + SR_CHANNEL, A1, 70090);
    SW(S1 + SR_POS, V0 + 1u, 70094);
    A2 = LBU(V0);
    PSX_FALL_THROUGH(func_8007009C);
}

enum { C_7009C = PSX_KSPAN(0x7009C, 0x700A4, 0) };

PSX_ROUTINE(func_8007009C) {
    PSX_ENTER(func_8007009C);
    BLOCK(7009C);
    A1 = S2;
    GOTO_OUT(70170);
}

enum {
    C_700A4 = PSX_KSPAN(0x700A4, 0x700B4, 1),
    C_700B4 = PSX_KSPAN(0x700B4, 0x700BC, 0),
    C_700BC = PSX_KSPAN(0x700BC, 0x700C4, 0),
    C_700C4 = PSX_KSPAN(0x700C4, 0x700CC, 0),
    C_700CC = PSX_KSPAN(0x700CC, 0x700D4, 0),
    C_700D4 = PSX_KSPAN(0x700D4, 0x700E0, 0),
    C_700E0 = PSX_KSPAN(0x700E0, 0x700E8, 0),
    C_700E8 = PSX_KSPAN(0x700E8, 0x700F0, 0),
    C_700F0 = PSX_KSPAN(0x700F0, 0x70108, 1),
    C_70108 = PSX_KSPAN(0x70108, 0x70118, 0),
};

/* A data byte where a status byte was due: the class of the running
 * status takes it as its first data byte. */
PSX_ROUTINE(func_800700A4) {
    PSX_ENTER(func_800700A4);
    BLOCK(700A4);
    V1 = LBU(S1 + SR_STATUS);
    V0 = V1 < 0xC1u;
    RIF_OUT(V1 == 0xC0u, G(7013C), 700B4);
    RBLOCK(700B4);
    RIF_DS(V0 == 0, V0 = 0x90u, 700D4, 700BC);
    RBLOCK(700BC);
    RIF_DS(V1 == V0, V0 = 0xB0u, 700F0, 700C4);
    RBLOCK(700C4);
    A0 = S4;
    RIF_OUT(V1 == V0, G(70128), 700CC);
    RBLOCK(700CC);
    GOTO_OUT(70178);
    RBLOCK(700D4);
    V0 = 0xFFu;
    RIF_OUT(V1 == 0xE0u, G(70154), 700E0);
    RBLOCK(700E0);
    A0 = S4;
    RIF_OUT(V1 == V0, G(70168), 700E8);
    RBLOCK(700E8);
    GOTO_OUT(70178);
    /* A note in running status: the velocity, then the delta time. */
    RBLOCK(700F0);
    A0 = S4;
    SW(S1 + SR_POS, A3 + 2u, 700F8);
    S3 = LBU(A3 + 1u);
    A1 = S2;
    RCALL(F_DELTA, 70108);
    A2 = S0;
    A0 = S4;
    A1 = S2;
    SW(S1 + SR_DELTA, V0, 70114);
    PSX_FALL_THROUGH(func_80070118);
}

enum {
    C_70118 = PSX_KSPAN(0x70118, 0x70120, 0),
    C_70120 = PSX_KSPAN(0x70120, 0x70128, 0),
};

/* The note handler, then the exit. */
PSX_ROUTINE(func_80070118) {
    DECODER_CALL(func_80070118, 70118, A3 = S3, 0x8007019Cu, 70120);
}

enum {
    C_70128 = PSX_KSPAN(0x70128, 0x70134, 0),
    C_70134 = PSX_KSPAN(0x70134, 0x7013C, 0),
};

/* Controller in running status. */
PSX_ROUTINE(func_80070128) {
    DECODER_CALL(func_80070128, 70128, (A1 = S2, A2 = S0), 0x80070330u, 70134);
}

enum {
    C_7013C = PSX_KSPAN(0x7013C, 0x7014C, 0),
    C_7014C = PSX_KSPAN(0x7014C, 0x70154, 0),
};

/* Program change in running status. */
PSX_ROUTINE(func_8007013C) {
    DECODER_CALL(func_8007013C, 7013C, (A0 = S4, A1 = S2, A2 = S0), 0x800702B4u, 7014C);
}

enum {
    C_70154 = PSX_KSPAN(0x70154, 0x70160, 0),
    C_70160 = PSX_KSPAN(0x70160, 0x70168, 0),
};

/* Pitch bend in running status (the byte read is the skipped one). */
PSX_ROUTINE(func_80070154) {
    DECODER_CALL(func_80070154, 70154, (A0 = S4, A1 = S2), 0x8007171Cu, 70160);
}

enum { C_70168 = PSX_KSPAN(0x70168, 0x70170, 0) };

/* Meta event in running status: the byte read is its type. */
PSX_ROUTINE(func_80070168) {
    PSX_ENTER(func_80070168);
    BLOCK(70168);
    A1 = S2;
    A2 = S0;
    PSX_FALL_THROUGH(func_80070170);
}

enum { C_70170 = PSX_KSPAN(0x70170, 0x70178, 0) };

/* The meta-event handler, returning straight into the exit. */
PSX_ROUTINE(func_80070170) {
    PSX_ENTER(func_80070170);
    BLOCK(70170);
    PSX_CALL(0x800717CCu, DEC_EXIT);
}

enum { C_70178 = PSX_KSPAN(0x70178, 0x7019C, 6) };

/* The decoder's exit: its frame closed. */
PSX_ROUTINE(func_80070178) {
    PSX_ENTER(func_80070178);
    BLOCK(70178);
    RA = LW(SP + 0x24u);
    S4 = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 40u;
    RETURN();
}

/* ---- Notes and program changes ------------------------------------------- */

enum { C_7019C = PSX_KSPAN(0x7019C, 0x701A4, 0) };

/* Note handler: a0 slot, a1 sequence, a2 note, a3 velocity (0: key-off). */
PSX_ROUTINE(func_8007019C) {
    PSX_ENTER(func_8007019C);
    BLOCK(7019C);
    T0 = A0;
    SP -= 40u;
    PSX_FALL_THROUGH(func_800701A4);
}

enum {
    C_701A4 = PSX_KSPAN(0x701A4, 0x70244, 6),
    C_70244 = PSX_KSPAN(0x70244, 0x7024C, 0),
    C_7024C = PSX_KSPAN(0x7024C, 0x70274, 2),
    C_70274 = PSX_KSPAN(0x70274, 0x70280, 0),
    C_70280 = PSX_KSPAN(0x70280, 0x7029C, 2),
    C_7029C = PSX_KSPAN(0x7029C, 0x702B4, 3),
};

/* The note handler's body: the volume is velocity x channel volume / 127;
 * nothing while the sequence's left volume is 0. */
PSX_ROUTINE(func_800701A4) {
    PSX_ENTER(func_800701A4);
    BLOCK(701A4);
    A0 = SX16(T0) << 2;
    V1 = SX16(A1);
    V0 = 43u * V1;
    SW(SP + 0x20u, RA, 701B8);
    SW(SP + 0x1Cu, S1, 701BC);
    SW(SP + 0x18u, S0, 701C0);
    V1 = LW(SND_SEQ_TABLE + A0);
    V0 <<= 2;
    S0 = V1 + V0;
    A0 = LBU(S0 + SR_CHANNEL);
    S1 = A3;
    V0 = LH(S0 + SR_VOLUME + 2u * A0);
    T1 = S1 & 0xFFu;
    V1 = MUL(T1, V0);
    T3 = DIVS_127(V1);
    V1 = S0 + A0;
    V0 = LHU(S0 + SR_VOL_L);
    T2 = LBU(V1 + SR_PAN);
    A3 = A2;
    RIF(V0 == 0, 7029C, 70244);
    RBLOCK(70244);
    A0 = A1 << 8;
    RIF(T1 == 0, 70280, 7024C);
    RBLOCK(7024C);
    A0 = SX16(T0 | A0);
    A3 &= 0xFFu;
    A1 = LH(S0 + SR_BANK);
    A2 = LBU(V1 + SR_PROGRAM);
    V0 = T3 & 0xFFFFu;
    SW(SP + 16u, V0, 70264);
    SW(SP + 20u, T2, 7026C);
    RCALL(F_NOTE_ON, 70274);
    V0 = S1 & 0xFFu;
    SH(S0 + SR_VELOCITY, V0, 70278);
    RGOTO(7029C);
    RBLOCK(70280);
    A0 = SX16(T0 | A0);
    A1 = LH(S0 + SR_BANK);
    A2 = LBU(V1 + SR_PROGRAM);
    A3 &= 0xFFu;
    RCALL(F_NOTE_OFF, 7029C);
    RA = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 40u;
    RETURN();
}

enum {
    C_702B4 = PSX_KSPAN(0x702B4, 0x70318, 2),
    C_70318 = PSX_KSPAN(0x70318, 0x70330, 2),
};

/* Program change: a2 becomes the current channel's program; then the delta
 * time. */
PSX_ROUTINE(func_800702B4) {
    PSX_ENTER(func_800702B4);
    BLOCK(702B4);
    SP -= 24u;
    A0 = SX16(A0);
    A1 = SX16(A1);
    SW(SP + 16u, S0, 702C8);
    V0 = A0 << 2;
    SW(SP + 20u, RA, 702D0);
    S0 = 43u * A1;
    V0 = LW(SND_SEQ_TABLE + V0);
    S0 = V0 + (S0 << 2);
    V0 = LBU(S0 + SR_CHANNEL);
    SB(S0 + SR_PROGRAM + V0, A2 & 0xFFu, 7030C);
    RCALL(F_DELTA, 70318);
    SW(S0 + SR_DELTA, V0, 70318);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Delta times and the pitch bend ------------------------------------- */

enum {
    C_71B20 = PSX_KSPAN(0x71B20, 0x71B80, 3),
    C_71B80 = PSX_KSPAN(0x71B80, 0x71B88, 0),
    C_71B88 = PSX_KSPAN(0x71B88, 0x71B90, 0),
    C_71B90 = PSX_KSPAN(0x71B90, 0x71B94, 0),
    C_71B94 = PSX_KSPAN(0x71B94, 0x71BBC, 2),
    C_71BBC = PSX_KSPAN(0x71BBC, 0x71BC0, 0),
    C_71BC0 = PSX_KSPAN(0x71BC0, 0x71BD4, 1),
    C_71BD4 = PSX_KSPAN(0x71BD4, 0x71BDC, 0),
};

/* The variable-length delta time at the read position of the sequence a1
 * of slot a0, times ten (the delta counter counts tenths of a tick), added
 * to the elapsed time; the read position is stored before each byte. */
PSX_ROUTINE(func_80071B20) {
    PSX_ENTER(func_80071B20);
    BLOCK(71B20);
    A1 = SX16(A1);
    A0 = SX16(A0) << 2;
    AT = A0 + SND_SEQ_TABLE;
    V0 = 43u * A1;
    V1 = LW(AT);
    V0 <<= 2;
    A1 = V1 + V0;
    V1 = LW(A1 + SR_POS);
    SW(A1 + SR_POS, V1 + 1u, 71B6C);
    A0 = LBU(V1);
    V0 = A0 & 0x80u;
    RIF(A0 != 0, 71B88, 71B80);
    RBLOCK(71B80);
    V0 = 0;
    RETURN();
    RBLOCK(71B88);
    RIF_DS(V0 == 0, V0 = A0 << 2, 71BC0, 71B90);
    RBLOCK(71B90);
    A0 &= 0x7Fu;
    RBLOCK(71B94);
    V1 = LW(A1 + SR_POS);
    V0 = V1 + 1u;
    SW(A1 + SR_POS, V0, 71BA0);
    V0 = LBU(V1);
    V1 = V0 & 0x80u;
    V0 &= 0x7Fu;
    A0 = (A0 << 7) + V0;
    RIF(V1 != 0, 71B94, 71BBC);
    RBLOCK(71BBC);
    V0 = A0 << 2;
    RBLOCK(71BC0);
    V0 += A0;
    V1 = LW(A1 + SR_ELAPSED);
    V0 <<= 1;
    V1 += V0;
    SW(A1 + SR_ELAPSED, V1, 71BD0);
    RBLOCK(71BD4);
    RETURN();
}

enum {
    C_7171C = PSX_KSPAN(0x7171C, 0x717A0, 5),
    C_717A0 = PSX_KSPAN(0x717A0, 0x717AC, 0),
    C_717AC = PSX_KSPAN(0x717AC, 0x717CC, 4),
};

/* Pitch bend: the data byte, with the sequence's key, bank and the current
 * channel's program, to the voices' bend; then the delta time. */
PSX_ROUTINE(func_8007171C) {
    PSX_ENTER(func_8007171C);
    BLOCK(7171C);
    SP -= 32u;
    SW(SP + 0x18u, S2, 71724);
    SW(SP + 0x14u, S1, 71728);
    SW(SP + 0x10u, S0, 7172C);
    SW(SP + 0x1Cu, RA, 71730);
    S2 = SX16(A0);
    V0 = S2 << 2;
    S1 = SX16(A1);
    S0 = S1 * 0xACu;
    V0 = LW(SND_SEQ_TABLE + V0);
    S0 = V0 + S0;
    A0 = S1 << 8;
    V1 = LW(S0 + SR_POS);
    A1 = LH(S0 + SR_BANK);
    SW(S0 + SR_POS, V1 + 1u, 71774);
    V0 = LBU(S0 + SR_CHANNEL);
    A3 = LBU(V1);
    V0 += S0;
    A2 = LBU(V0 + SR_PROGRAM);
    A0 |= S2;
    RCALL(F_BEND, 717A0);
    A0 = S2;
    A1 = S1;
    RCALL(F_DELTA, 717AC);
    SW(S0 + SR_DELTA, V0, 717AC);
    RA = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 32u;
    RETURN();
}

/* ---- Meta events --------------------------------------------------------- */

enum {
    C_717CC = PSX_KSPAN(0x717CC, 0x71838, 1),
    C_71838 = PSX_KSPAN(0x71838, 0x71844, 0),
    C_71844 = PSX_KSPAN(0x71844, 0x7188C, 4),
    C_7188C = PSX_KSPAN(0x7188C, 0x71890, 0),
    C_71890 = PSX_KSPAN(0x71890, 0x7189C, 0),
    C_7189C = PSX_KSPAN(0x7189C, 0x718A4, 0),
    C_718A4 = PSX_KSPAN(0x718A4, 0x718A8, 0),
    C_718A8 = PSX_KSPAN(0x718A8, 0x718F0, 2),
    C_718F0 = PSX_KSPAN(0x718F0, 0x7190C, 0),
    C_7190C = PSX_KSPAN(0x7190C, 0x71910, 0),
    C_71910 = PSX_KSPAN(0x71910, 0x71924, 0),
    C_71924 = PSX_KSPAN(0x71924, 0x71950, 3),
    C_71950 = PSX_KSPAN(0x71950, 0x71954, 0),
    C_71954 = PSX_KSPAN(0x71954, 0x71984, 3),
    C_71984 = PSX_KSPAN(0x71984, 0x71988, 0),
    C_71988 = PSX_KSPAN(0x71988, 0x719A4, 0),
    C_719A4 = PSX_KSPAN(0x719A4, 0x719AC, 0),
    C_719AC = PSX_KSPAN(0x719AC, 0x719C0, 0),
    C_719C0 = PSX_KSPAN(0x719C0, 0x719C8, 0),
    C_719C8 = PSX_KSPAN(0x719C8, 0x719DC, 2),
    C_719DC = PSX_KSPAN(0x719DC, 0x719F4, 1),
    C_719F4 = PSX_KSPAN(0x719F4, 0x71A08, 0),
    C_71A08 = PSX_KSPAN(0x71A08, 0x71A28, 2),
    C_71A28 = PSX_KSPAN(0x71A28, 0x71AD0, 17),
    C_71AD0 = PSX_KSPAN(0x71AD0, 0x71AE0, 2),
    C_71AE0 = PSX_KSPAN(0x71AE0, 0x71AEC, 0),
    C_71AEC = PSX_KSPAN(0x71AEC, 0x71AF8, 0),
    C_71AF8 = PSX_KSPAN(0x71AF8, 0x71B04, 1),
    C_71B04 = PSX_KSPAN(0x71B04, 0x71B20, 4),
};

/* Meta event a2 of the sequence a1 of slot a0: 0x51 a tempo change (tempo
 * and tick step, then the delta time), 0x2F the end of the data (rewind,
 * or the last pass: finished, voices released, a chained sequence
 * restarted); any other type does nothing. */
PSX_ROUTINE(func_800717CC) {
    PSX_ENTER(func_800717CC);
    BLOCK(717CC);
    SP -= 32u;
    T0 = A0;
    T1 = A1;
    SW(SP + 0x18u, S2, 717D8);
    S2 = SX16(A0);
    SW(SP + 0x14u, S1, 717E4);
    S1 = SX16(A1);
    A3 = SND_SEQ_TABLE + (S2 << 2);
    A1 = S1 * 0xACu;
    SW(SP + 0x1Cu, RA, 7180C);
    A2 &= 0xFFu;
    SW(SP + 0x10u, S0, 71814);
    V1 = LW(A3);
    S0 = V1 + A1;
    V0 = 0x2Fu;
    RIF(A2 == V0, 719C8, 71838);
    RBLOCK(71838);
    V0 = 0x51u;
    RIF_DS(A2 != V0, A2 = 0x03930000u, 71B04, 71844);
    /* Tempo: microseconds per quarter note, three bytes. */
    RBLOCK(71844);
    A2 = 0x03938700u;
    V1 = LW(S0 + SR_POS);
    SW(S0 + SR_POS, V1 + 1u, 71854);
    V0 = LBU(V1) << 16;
    SW(S0 + SR_POS, V1 + 2u, 71860);
    A0 = LBU(V1 + 1u) << 8;
    SW(S0 + SR_POS, V1 + 3u, 7186C);
    V1 = LBU(V1 + 2u);
    V0 = V0 | A0 | V1;
    PSX_DIV(A2, V0);
    DIV_CHECKS(A2, V0, 7188C, 71890, 7189C, 718A4, 718A8);
    MFLO(A2);
    PSX_MULT(A2, LH(S0 + SR_RESOLUTION));
    A0 = LW(SND_TICK_RATE);
    A3 = 15u * A0;
    A1 = 60u * A0;
    SW(S0 + SR_TEMPO, A2, 718D8);
    MFLO(A2);
    V0 = A0 << 2;
    SEQ_TEMPO_TO_STEP(S0, SR_TEMPO, A0, 718F0, 7190C, 71910, 71924, 71950, 71954, 71984, 71988, 719A4, 719AC);
    A0 = SX16(T0);
    A1 = SX16(T1);
    RCALL(F_DELTA, 719C0);
    SW(S0 + SR_DELTA, V0, 719C0);
    RGOTO(71B04);
    /* End of the data: one pass more. */
    RBLOCK(719C8);
    V0 = LHU(S0 + SR_PASSES) + 1u;
    V1 = LH(S0 + SR_PLAY_COUNT);
    SH(S0 + SR_PASSES, V0, 719D4);
    RIF(V1 != 0, 719F4, 719DC);
    /* Endless: rewound. */
    RBLOCK(719DC);
    V0 = LW(S0 + SR_START);
    SW(S0 + SR_ELAPSED, 0, 719E4);
    SB(S0 + SR_LOOP_START, 0, 719E8);
    SW(S0 + SR_DELTA, 0, 719EC);
    SW(S0 + SR_POS, V0, 719F0);
    RGOTO(71B04);
    RBLOCK(719F4);
    A0 = 0xFFFFFFFEu;
    RIF(!SLT(SX16(V0), V1), 71A28, 71A08);
    /* Passes still due: rewound, the loop start back at the data start. */
    RBLOCK(71A08);
    V0 = LW(S0 + SR_START);
    V1 = LW(S0 + SR_START);
    SW(S0 + SR_ELAPSED, 0, 71A14);
    SB(S0 + SR_LOOP_START, 0, 71A18);
    SW(S0 + SR_DELTA, 0, 71A1C);
    SW(S0 + SR_POS, V0, 71A20);
    SW(S0 + SR_SAVED, V1, 71A24);
    RGOTO(71B04);
    /* The last pass: finished and reset at the next tick. */
    RBLOCK(71A28);
    V1 = LW(A3) + A1;
    seq_flags_and(ctx, V1, A0, G(71A34));
    A0 = 0xFFFFFFF7u;
    V1 = LW(A3) + A1;
    seq_flags_and(ctx, V1, A0, G(71A50));
    A0 = 0xFFFFFFFDu;
    V1 = LW(A3) + A1;
    seq_flags_and(ctx, V1, A0, G(71A6C));
    V1 = LW(A3) + A1;
    seq_flags_or(ctx, V1, RQF_FINISHED, G(71A88));
    V1 = LW(A3) + A1;
    V0 = seq_flags_or(ctx, V1, RQF_RESET, G(71AA4));
    V0 = LW(S0 + SR_START);
    V1 = LBU(S0 + SR_CHAIN_SLOT);
    SB(S0 + SR_PLAY_STATE, 0, 71AB8);
    SW(S0 + SR_SAVED, V0, 71ABC);
    V0 = 0xFFu;
    RIF(V1 == V0, 71AEC, 71AD0);
    RBLOCK(71AD0);
    A0 = LBU(S0 + SR_CHAIN_SLOT);
    A1 = LBU(S0 + SR_CHAIN_SEQ);
    SB(S0 + SR_PLAY_STATE, 0, 71AD8);
    RCALL(0x800720E4u, 71AE0);
    A0 = (S1 << 8) | S2;
    RCALL(F_RELEASE_KEY, 71AEC);
    A0 = (S1 << 8) | S2;
    RCALL(F_RELEASE_KEY, 71AF8);
    V0 = LH(S0 + SR_STEP);
    SW(S0 + SR_DELTA, V0, 71B00);
    RBLOCK(71B04);
    RA = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 32u;
    RETURN();
}

enum { C_720E4 = PSX_KSPAN(0x720E4, 0x721EC, 12) };

/* Restart of the sequence a1 of slot a0 from its data start: playing, one
 * pass, no other request left. */
PSX_ROUTINE(func_800720E4) {
    PSX_ENTER(func_800720E4);
    BLOCK(720E4);
    A0 = SND_SEQ_TABLE + (SX16(A0) << 2);
    A1 = SX16(A1);
    A2 = A1 * 0xACu;
    A3 = LW(A0) + A2;
    V0 = 1;
    SH(A3 + SR_PLAY_COUNT, V0, 72104);
    SH(A3 + SR_PASSES, 0, 72108);
    static const uint32_t masks[5] = {0xFFFFFEFFu, 0xFFFFFFF7u, 0xFFFFFFFDu, 0xFFFFFFFBu, 0xFFFFFDFFu};
    for (unsigned i = 0; i < 5u; ++i) {
        A1 = masks[i];
        V1 = LW(A0) + A2;
        seq_flags_and(ctx, V1, A1, G(7211C) + 0x1Cu * i);
    }
    V0 = 1;
    V1 = LW(A3 + SR_START);
    SB(A3 + SR_PLAY_STATE, V0, 721C0);
    SW(A3 + SR_POS, V1, 721C4);
    A2 = LW(A0) + A2;
    V0 = seq_flags_or(ctx, A2, RQF_PLAYING, G(721E4));
    RETURN();
}
