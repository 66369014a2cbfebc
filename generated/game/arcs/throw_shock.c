/* The falling shock throw (object state 24): launched level with a speed
 * that grows with the distance from the arena's centre, it falls and, where
 * it comes down, becomes a red shock that swells to 6000, holds 16 frames,
 * takes every character in play down to 1 health, spreads a little further
 * and is removed. The per-frame routine is one guest function entered at
 * eight addresses (the start with the fall, two pieces of the landing, the
 * swell, the wait, the sub-state step, the spread and the shared epilogue):
 * each piece is a routine that takes over the frame of the start (0x20
 * bytes: s0, s1, ra at +0x10, +0x14, +0x18; s0 = part, s1 = record) and
 * passes on by `PSX_JUMP` or `PSX_FALL_THROUGH`. Only the entries are given:
 * call returns and the loop head are synthetic (../README.md), charges are
 * estimates. */
#include "throw_arcs.h"

#define SHOCK_SIZE 0xFFFFE890u /* -6000: the shock's draw mode and final size */
#define EPILOGUE 0x80042158u

/* ---- Launch --------------------------------------------------------------------- */

enum {
    C_41EA0 = PSX_KCOST(10, 0),
    C_41EA4 = PSX_KCOST(10, 2),
    C_41EA8 = PSX_KCOST(6, 0),
    C_41EAC = PSX_KCOST(6, 0),
    C_41EB0 = PSX_KCOST(8, 0),
};

/* A sound; level along the heading a3 (kept unmasked) at a sixteenth of
 * the distance from the centre per frame. s2 = heading. */
PSX_ROUTINE(func_80041EA0) {
    PSX_ENTER(func_80041EA0);
    BLOCK(41EA0);
    ARC_OPEN(41EA0);
    S2 = A3;
    CALL1(F_AUDIO, 0x1005u, 41EA4);
    V0 = LW(S0 + R_X);
    V1 = LW(S0 + R_Z);
    MULT(V0, V0);
    MFLO(A0);
    MULT(V1, V1);
    MFLO(V1);
    A0 += V1;
    SCALL(F_SQRT, 41EA8);
    V0 <<= 12;
    SW(S0 + R_SPEED, V0, 41EA8);
    SW(S1 + P_VY, 0u, 41EA8);
    ALONG_HEADING(S1, S2, V0, 41EAC, 41EB0);
    SW(S0 + R_HEADING, S2, 41EB0);
    ARC_CLOSE();
}

/* ---- Per frame: start, fall and landing ----------------------------------------------- */

enum {
    C_41F54 = PSX_KCOST(12, 1),
    C_41F58 = PSX_KCOST(6, 1),
    C_41F5C = PSX_KCOST(18, 1),
};

/* Sub-states 1 and 2 have pieces of their own, every other but 0 spreads.
 * The fall moves with gravity and contacts; on the ground the shock loses
 * its extents and model and takes its colour. */
PSX_ROUTINE(func_80041F54) {
    PSX_ENTER(func_80041F54);
    BLOCK(41F54);
    SP -= 0x20u;
    SAVE(0x10u, S0, 41F54);
    SAVE(0x14u, S1, 41F54);
    SAVE(0x18u, RA, 41F54);
    S0 = A1;
    S1 = A0;
    V1 = LH(S0 + P_PHASE);
    if (V1 == 1u) PSX_JUMP(0x80042020u);
    if (V1 == 2u) PSX_JUMP(0x80042070u);
    if (V1 != 0u) PSX_JUMP(0x80042118u);
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 41F58);
    if (SLT(LW(S1 + R_Y), 0u)) PSX_JUMP(EPILOGUE);
    CALL1(F_AUDIO, 0x10C7u, 41F5C);
    SH(S0 + P_IY, 0u, 41F5C);
    SW(S1 + R_Y, 0u, 41F5C);
    SW(S0 + P_ENTRY, 0u, 41F5C);
    SW(S0 + P_HIDE, LW(S0 + P_HIDE) | 0x80000000u, 41F5C);
    SB(S1 + R_TYPE_BYTE, 0u, 41F5C);
    SH(S1 + R_HEIGHT, 0u, 41F5C);
    SH(S1 + R_RADIUS, 0u, 41F5C);
    SH(S1 + R_OFFSET, 0u, 41F5C);
    V0 = 0xFFu;
    PSX_FALL_THROUGH(func_80041FFC);
}

enum { C_41FFC = PSX_KCOST(2, 0) };

/* The red colour byte from v0. */
PSX_ROUTINE(func_80041FFC) {
    PSX_ENTER(func_80041FFC);
    BLOCK(41FFC);
    SB(S0 + P_COLOUR, V0, 41FFC);
    V0 = SHOCK_SIZE;
    PSX_FALL_THROUGH(func_80042004);
}

enum { C_42004 = PSX_KCOST(7, 1) };

/* The size word from v0, no green or blue, drawn at 0x100; on to the
 * sub-state step with the old sub-state. */
PSX_ROUTINE(func_80042004) {
    PSX_ENTER(func_80042004);
    BLOCK(42004);
    SW(S0 + P_ARG2, V0, 42004);
    SB(S0 + P_COLOUR + 1u, 0u, 42004);
    SB(S0 + P_COLOUR + 2u, 0u, 42004);
    SH(S0 + P_COUNT, 0x100u, 42004);
    V0 = LH(S0 + P_PHASE);
    PSX_JUMP(0x80042108u);
}

/* ---- Swell, wait and spread ----------------------------------------------------------- */

enum {
    C_42020 = PSX_KCOST(4, 0),
    C_42024 = PSX_KCOST(16, 4),
};

/* Drawn, 0x100 larger; from the final size on it holds there, waits 15 and
 * moves on. */
PSX_ROUTINE(func_80042020) {
    PSX_ENTER(func_80042020);
    BLOCK(42020);
    CALL1(F_DRAW_GROUND, S0, 42024);
    V0 = SX16(LHU(S0 + P_COUNT) + 0x100u);
    SH(S0 + P_COUNT, V0, 42024);
    if (SLT(V0, 0u - LW(S0 + P_ARG2))) PSX_JUMP(EPILOGUE);
    SH(S0 + P_COUNT2, 0x0Fu, 42024);
    SH(S0 + P_COUNT, 0u - LHU(S0 + P_ARG2), 42024);
    SH(S0 + P_PHASE, LHU(S0 + P_PHASE) + 1u, 42024);
    PSX_JUMP(EPILOGUE);
}

enum {
    C_42070 = PSX_KCOST(4, 0),
    C_42074 = PSX_KCOST(8, 2),
    C_42078 = PSX_KCOST(12, 3),
};

/* Drawn; when the wait passes 0 every character in play of side entries
 * 0..3 but those of type 0xE is left 1 health in the weak condition, and
 * the round byte copied; on to the sub-state step. */
PSX_ROUTINE(func_80042070) {
    PSX_ENTER(func_80042070);
    BLOCK(42070);
    CALL1(F_DRAW_GROUND, S0, 42074);
    V0 = SX16(LHU(S0 + P_COUNT2) - 1u);
    SH(S0 + P_COUNT2, V0, 42074);
    if (V0 != 0xFFFFFFFFu) PSX_JUMP(EPILOGUE);
    A1 = CHAR_SIDES;
    A2 = CHAR_SIDES + 4u * 24u;
    SBLOCK(42078);
    if (LH(A1 + 4u) != 0u && LB(A1 + 0x15u) != 0x0Eu) {
        SH(A1 + 4u, 1u, 42078);
        SB(A1 + 0x12u, 2u, 42078);
    }
    A1 += 24u;
    if (A1 != A2) RGOTO(42078);
    SB(0x800DCD6Cu, LBU(0x800DB056u) & 0x7Fu, 42078);
    V0 = LH(S0 + P_PHASE);
    PSX_FALL_THROUGH(func_80042108);
}

enum { C_42108 = PSX_KCOST(4, 0) };

/* The next sub-state from the old one in v0. */
PSX_ROUTINE(func_80042108) {
    PSX_ENTER(func_80042108);
    BLOCK(42108);
    SH(S0 + P_PHASE, V0 + 1u, 42108);
    PSX_JUMP(EPILOGUE);
}

enum {
    C_42118 = PSX_KCOST(4, 0),
    C_4211C = PSX_KCOST(8, 1),
    C_42120 = PSX_KCOST(3, 0),
};

/* Drawn, 0x80 larger; past 0x1F3F the type is counted and the record
 * released, the release returning into the epilogue. */
PSX_ROUTINE(func_80042118) {
    PSX_ENTER(func_80042118);
    BLOCK(42118);
    CALL1(F_DRAW_GROUND, S0, 4211C);
    V0 = SX16(LHU(S0 + P_COUNT) + 0x80u);
    SH(S0 + P_COUNT, V0, 4211C);
    if (SLT(V0, 0x1F40u)) PSX_JUMP(EPILOGUE);
    CALL1(F_TYPE_COUNT, LHU(S0 + P_TYPE), 42120);
    A0 = S1;
    PSX_CALL(F_RELEASE, EPILOGUE);
}

enum { C_42158 = PSX_KCOST(6, 3) };

/* The start's frame closed. */
PSX_ROUTINE(func_80042158) {
    PSX_ENTER(func_80042158);
    BLOCK(42158);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
