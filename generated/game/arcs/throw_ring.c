/* The spreading ring (object state 23): the thrown object is put down where
 * it was let go and becomes a purple ring on the ground that spreads for 16
 * frames, touching nothing, while its thrower takes the ground-shaking
 * state. Only the entries are given: call returns are synthetic
 * (../README.md), charges are estimates. */
#include "throw_arcs.h"

enum {
    C_41D90 = PSX_KCOST(10, 0),
    C_41D94 = PSX_KCOST(22, 2),
    C_41D98 = PSX_KCOST(1, 0),
};

/* A sound; on the ground with no extents, the model off, radius 0x100 of a
 * final 0x900; the thrower (a2) goes into state 0x14. s2 = thrower. */
PSX_ROUTINE(func_80041D90) {
    PSX_ENTER(func_80041D90);
    BLOCK(41D90);
    ARC_OPEN(41D90);
    S2 = A2;
    CALL1(F_AUDIO, 0x10C2u, 41D94);
    SH(S1 + P_IY, 0u, 41D94);
    SW(S0 + R_Y, 0u, 41D94);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 41D94);
    SB(S0 + R_TYPE_BYTE, 0u, 41D94);
    SH(S0 + R_HEIGHT, 0u, 41D94);
    SH(S0 + R_RADIUS, 0u, 41D94);
    SH(S0 + R_OFFSET, 0u, 41D94);
    SW(S1 + P_ARG2, 0x900u, 41D94);
    SB(S1 + P_COLOUR, 0x7Fu, 41D94);
    SB(S1 + P_COLOUR + 2u, 0xFFu, 41D94);
    SB(S1 + P_COLOUR + 1u, 0u, 41D94);
    SH(S1 + P_COUNT, 0x100u, 41D94);
    SH(S1 + P_PHASE, 0u, 41D94);
    CALL1(F_GROUND_STATE, LBU(S2 + R_INDEX), 41D98);
    ARC_CLOSE();
}

enum {
    C_41E30 = PSX_KCOST(10, 0),
    C_41E34 = PSX_KCOST(8, 2),
    C_41E38 = PSX_KCOST(2, 0),
    C_41E3C = PSX_KCOST(1, 0),
};

/* Drawn, then 0x80 wider; at the final radius the type is counted and the
 * record released. */
PSX_ROUTINE(func_80041E30) {
    PSX_ENTER(func_80041E30);
    BLOCK(41E30);
    ARC_OPEN(41E30);
    CALL1(F_DRAW_GROUND, S1, 41E34);
    V0 = SX16(LHU(S1 + P_COUNT) + 0x80u);
    SH(S1 + P_COUNT, V0, 41E34);
    if (SLT(V0, LW(S1 + P_ARG2))) goto out;
    CALL1(F_TYPE_COUNT, LHU(S1 + P_TYPE), 41E38);
    CALL1(F_RELEASE, S0, 41E3C);
out:
    ARC_CLOSE();
}
