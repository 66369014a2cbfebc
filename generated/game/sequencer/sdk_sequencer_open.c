/* Opening a sequence: the lowest free slot of the open-slot mask (all 32
 * bits are searched, whatever the slot count), its first record reset, the
 * header checked (format byte 0x53 or 0x70, version 1) and read
 * (resolution, tempo), the tempo turned into the tick step for the tick
 * rate, and the first delta time read. */
#include "sdk_sequencer.h"

#define MSG_ALL_OPEN 0x800116ECu
#define MSG_BAD_FORMAT 0x800116C8u
#define MSG_BAD_VERSION 0x800116B0u

enum {
    C_6F9E0 = PSX_KCOST(46, 1),
    C_6FA78 = PSX_KSPAN(0x6FA78, 0x6FA98, 0),
    C_6FA98 = PSX_KSPAN(0x6FA98, 0x6FAB0, 1),
    C_6FAB0 = PSX_KSPAN(0x6FAB0, 0x6FABC, 0),
    C_6FABC = PSX_KSPAN(0x6FABC, 0x6FAD8, 1),
    C_6FAD8 = PSX_KSPAN(0x6FAD8, 0x6FAE4, 0),
    C_6FAE4 = PSX_KSPAN(0x6FAE4, 0x6FAEC, 0),
    C_6FAEC = PSX_KSPAN(0x6FAEC, 0x6FAFC, 0),
    C_6FAFC = PSX_KSPAN(0x6FAFC, 0x6FB04, 0),
    C_6FB04 = PSX_KSPAN(0x6FB04, 0x6FB70, 6),
    C_6FB70 = PSX_KSPAN(0x6FB70, 0x6FB74, 0),
    C_6FB74 = PSX_KSPAN(0x6FB74, 0x6FB80, 0),
    C_6FB80 = PSX_KSPAN(0x6FB80, 0x6FB88, 0),
    C_6FB88 = PSX_KSPAN(0x6FB88, 0x6FB8C, 0),
    C_6FB8C = PSX_KSPAN(0x6FB8C, 0x6FBA8, 0),
    C_6FBA8 = PSX_KSPAN(0x6FBA8, 0x6FBAC, 0),
    C_6FBAC = PSX_KSPAN(0x6FBAC, 0x6FBB4, 0),
    C_6FBB4 = PSX_KSPAN(0x6FBB4, 0x6FBD8, 2),
    C_6FBD8 = PSX_KSPAN(0x6FBD8, 0x6FC30, 4),
    C_6FC30 = PSX_KSPAN(0x6FC30, 0x6FC4C, 0),
    C_6FC4C = PSX_KSPAN(0x6FC4C, 0x6FC50, 0),
    C_6FC50 = PSX_KSPAN(0x6FC50, 0x6FC64, 0),
    C_6FC64 = PSX_KSPAN(0x6FC64, 0x6FC94, 2),
    C_6FC94 = PSX_KSPAN(0x6FC94, 0x6FC98, 0),
    C_6FC98 = PSX_KSPAN(0x6FC98, 0x6FCBC, 2),
    C_6FCBC = PSX_KSPAN(0x6FCBC, 0x6FCC0, 0),
    C_6FCC0 = PSX_KSPAN(0x6FCC0, 0x6FCE4, 0),
    C_6FCE4 = PSX_KSPAN(0x6FCE4, 0x6FCEC, 0),
    C_6FCEC = PSX_KSPAN(0x6FCEC, 0x6FCF8, 1),
    C_6FCF8 = PSX_KSPAN(0x6FCF8, 0x6FD0C, 2),
};

/* Record 0 of slot a0 set up for the sequence data at a2 with the bank slot
 * a1; v0 = 0 (also after a refused format byte) or -1 (a refused version). */
PSX_ROUTINE(func_8006F9E0) {
    PSX_ENTER(func_8006F9E0);
    BLOCK(6F9E0);
    SP -= 24u;
    SW(SP + 20u, RA, 6F9E4);
    SW(SP + 16u, S0, 6F9E8);
    T0 = 64;
    A3 = A2;
    A2 = 127;
    T1 = A0;
    V1 = 0;
    A0 = SX16(A0) << 2;
    S0 = A0 = LW(SND_SEQ_TABLE + A0);
    V0 = 127;
    SH(S0 + SR_BANK, A1, 6FA18);
    SH(S0 + SR_RESOLUTION, 0, 6FA1C);
    SB(S0 + SR_PARAM1, 0, 6FA20);
    SB(S0 + SR_PARAM2, 0, 6FA24);
    SB(S0 + SR_PARAM_COUNT, 0, 6FA28);
    SB(S0 + SR_FUNC, 0, 6FA2C);
    SB(S0 + SR_SELECTOR, 0, 6FA30);
    SB(S0 + SR_FUNC_COUNT, 0, 6FA34);
    SB(S0 + SR_CHANNEL, 0, 6FA38);
    SW(S0 + SR_DELTA0, 0, 6FA3C);
    SW(S0 + SR_ELAPSED, 0, 6FA40);
    SW(S0 + SR_TEMPO0, 0, 6FA44);
    SH(S0 + SR_STEP0, 0, 6FA48);
    SH(S0 + SR_PASSES, 0, 6FA4C);
    SB(S0 + SR_PLAY_STATE, 0, 6FA50);
    SW(S0 + SR_DELTA, 0, 6FA54);
    SB(S0 + SR_LOOP_START, 0, 6FA58);
    SB(S0 + SR_LOOP_COUNT, 0, 6FA5C);
    SB(S0 + SR_LOOP_SET, 0, 6FA60);
    SB(S0 + SR_STATUS, 0, 6FA64);
    SH(S0 + SR_VELOCITY, A2, 6FA68);
    SH(S0 + SR_VELOCITY + 2u, 0, 6FA6C);
    /* Every channel: its own number as program, centre pan, full volume. */
    SEQ_CHANNEL_LOOP(6FA78, T0, 6FA98);
    SH(S0 + SR_COUNTDOWN, 1, 6FA9C);
    SW(S0 + SR_POS, A3, 6FAA0);
    V1 = LBU(A3);
    V0 = 0x70u;
    RIF(V1 == 0x53u, 6FABC, 6FAB0);
    RBLOCK(6FAB0);
    RIF(V1 != V0, 6FAEC, 6FABC);
    RBLOCK(6FABC);
    SW(S0 + SR_POS, A3 + 8u, 6FAC0);
    V1 = LBU(A3 + 7u);
    A2 = 0x03930000u;
    V0 = 1;
    RIF(V1 == V0, 6FB04, 6FAD8);
    RBLOCK(6FAD8);
    A0 = MSG_BAD_VERSION;
    RCALL(K_PRINTF, 6FAE4);
    V0 = 0xFFFFFFFFu;
    RGOTO(6FCF8);
    RBLOCK(6FAEC);
    A0 = MSG_BAD_FORMAT;
    RCALL(K_PRINTF, 6FAFC);
    V0 = 0;
    RGOTO(6FCF8);
    /* Resolution (2 bytes) and tempo (3 bytes, microseconds per quarter
     * note), big-endian, the read position stored before each byte. */
    RBLOCK(6FB04);
    A2 = 0x03938700u;
    SW(S0 + SR_POS, A3 + 9u, 6FB0C);
    V1 = LBU(A3 + 8u);
    SW(S0 + SR_POS, A3 + 10u, 6FB18);
    V0 = LBU(A3 + 9u);
    A1 = LW(S0 + SR_POS);
    SH(S0 + SR_RESOLUTION, (V1 << 8) | V0, 6FB30);
    SW(S0 + SR_POS, A1 + 1u, 6FB34);
    V0 = LBU(A1);
    SW(S0 + SR_POS, A1 + 2u, 6FB40);
    A0 = LBU(A1 + 1u);
    SW(S0 + SR_POS, A1 + 3u, 6FB4C);
    V1 = LBU(A1 + 2u);
    V0 = (V0 << 16) | (A0 << 8) | V1;
    PSX_DIV(A2, V0);
    DIV_CHECKS(A2, V0, 6FB70, 6FB74, 6FB80, 6FB88, 6FB8C);
    /* Beats per minute, rounded up when the remainder exceeds half the
     * tempo. */
    A0 = V0;
    MFLO(V0);
    MFHI(V1);
    SW(S0 + SR_TEMPO0, A0, 6FB98);
    A0 >>= 1;
    RIF(!SLT(A0, V1), 6FBAC, 6FBA8);
    RBLOCK(6FBA8);
    V0 += 1u;
    RBLOCK(6FBAC);
    SW(S0 + SR_TEMPO0, V0, 6FBAC);
    RBLOCK(6FBB4);
    A0 = SX16(T1);
    A1 = 0;
    SW(S0 + SR_TEMPO, LW(S0 + SR_TEMPO0), 6FBC4);
    SW(S0 + SR_POS, LW(S0 + SR_POS) + 2u, 6FBD0);
    RCALL(F_DELTA, 6FBD8);
    PSX_MULT(LH(S0 + SR_RESOLUTION), LW(S0 + SR_TEMPO0));
    SW(S0 + SR_SAVED, LW(S0 + SR_POS), 6FBEC);
    V1 = LW(SND_TICK_RATE);
    SW(S0 + SR_DELTA0, V0, 6FBF8);
    SW(S0 + SR_DELTA, V0, 6FBFC);
    SW(S0 + SR_START, LW(S0 + SR_POS), 6FC04);
    A3 = 15u * V1;
    A1 = 60u * V1;
    MFLO(A2);
    SEQ_TEMPO_TO_STEP(S0, SR_TEMPO0, V1, 6FC30, 6FC4C, 6FC50, 6FC64, 6FC94, 6FC98, 6FCBC, 6FCC0, 6FCE4, 6FCEC);
    SH(S0 + SR_STEP0, LHU(S0 + SR_STEP), 6FCF0);
    V0 = 0;
    RBLOCK(6FCF8);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6FD0C = PSX_KSPAN(0x6FD0C, 0x6FD30, 1),
    C_6FD30 = PSX_KSPAN(0x6FD30, 0x6FD3C, 0),
    C_6FD3C = PSX_KSPAN(0x6FD3C, 0x6FD44, 0),
    C_6FD44 = PSX_KSPAN(0x6FD44, 0x6FD50, 0),
    C_6FD50 = PSX_KSPAN(0x6FD50, 0x6FD64, 0),
    C_6FD64 = PSX_KSPAN(0x6FD64, 0x6FD70, 0),
    C_6FD70 = PSX_KSPAN(0x6FD70, 0x6FD7C, 0),
    C_6FD7C = PSX_KSPAN(0x6FD7C, 0x6FDAC, 1),
    C_6FDAC = PSX_KSPAN(0x6FDAC, 0x6FDC0, 0),
    C_6FDC0 = PSX_KSPAN(0x6FDC0, 0x6FDC4, 0),
    C_6FDC4 = PSX_KSPAN(0x6FDC4, 0x6FDD8, 2),
};

/* Open the sequence data at a0 for the bank slot a1: v0 = the slot, or -1
 * (every slot open, or a refused version; the slot's bit stays set). */
PSX_ROUTINE(func_8006FD0C) {
    PSX_ENTER(func_8006FD0C);
    BLOCK(6FD0C);
    SP -= 24u;
    SW(SP + 20u, RA, 6FD10);
    SW(SP + 16u, S0, 6FD14);
    A2 = A0;
    A3 = LW(SEQ_OPEN_MASK);
    V0 = 0xFFFFFFFFu;
    RIF(A3 != V0, 6FD44, 6FD30);
    RBLOCK(6FD30);
    A0 = MSG_ALL_OPEN;
    RCALL(K_PRINTF, 6FD3C);
    V0 = 0xFFFFFFFFu;
    RGOTO(6FDC4);
    /* The lowest clear bit. */
    RBLOCK(6FD44);
    T1 = 1;
    V1 = 0;
    A0 = 0;
    RBLOCK(6FD50);
    RIF_DS((A3 & (T1 << (V1 & 31u))) != 0, V0 = A0 & 0xFFu, 6FD70, 6FD64);
    RBLOCK(6FD64);
    T0 = V1;
    A0 = 1;
    V0 = 1;
    RBLOCK(6FD70);
    V1 += 1u;
    RIF(V0 == 0, 6FD50, 6FD7C);
    RBLOCK(6FD7C);
    S0 = A0 = SX16(T0);
    A1 = SX16(A1);
    SW(SEQ_OPEN_MASK, LW(SEQ_OPEN_MASK) | (1u << (S0 & 31u)), 6FD98);
    RCALL(0x8006F9E0u, 6FDAC);
    V0 = SX16(V0);
    A0 = 0xFFFFFFFFu;
    RIF_DS(V0 == A0, V0 = 0xFFFFFFFFu, 6FDC4, 6FDC0);
    RBLOCK(6FDC0);
    V0 = S0;
    RBLOCK(6FDC4);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
