/* The turn-away entry into the four turning states, the turn-in-place
 * handler that pays the meter when its motion ends, the entry into state 5
 * and the empty routine. Only the entries are known addresses; the call
 * returns are synthetic and the charges estimates (../README.md). */
#include "chr.h"

#define TURN_CLASSES 0x80078CDCu

enum {
    C_2B050 = PSX_KCOST(30, 6),
    C_2B054 = PSX_KCOST(4, 0),
    C_2B058 = PSX_KCOST(8, 1),
    C_2B05C = PSX_KCOST(6, 0),
};

/* Record a0 turns away from the target heading of node a1: onto it (class
 * 0), about (class 2, well past it), or a quarter turn to the side it lies
 * past. s0 = record, s1 = node, s2 = new state. */
PSX_ROUTINE(func_8002B050) {
    PSX_ENTER(func_8002B050);
    BLOCK(2B050);
    CHR_OPEN(0x20u, 3, 2B050);
    S0 = A0;
    S1 = A1;
    T0 = LW(S1 + 0x5Cu);
    T1 = (LH(S0 + 0x5Au) - T0) & 0xFFFu;
    T2 = LBU(TURN_CLASSES + LB(SIDE(LBU(S0 + 0x60u)) + 0x15u));
    if (T2 == 0u) {
        SH(S0 + 0x5Au, T0, 2B050);
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 2B054);
        S2 = 0x12u;
        A1 = 0x38u;
    } else if (T2 == 2u && T1 - 0x501u <= 0x5FEu) {
        SH(S0 + 0x5Au, (T0 - 0x800u) & 0xFFFu, 2B050);
        S2 = 0x11u;
        A1 = 0x37u;
    } else if (T1 < 0x800u) {
        SH(S0 + 0x5Au, (T0 + 0x400u) & 0xFFFu, 2B050);
        S2 = 0x10u;
        A1 = 0x36u;
    } else {
        SH(S0 + 0x5Au, (T0 - 0x400u) & 0xFFFu, 2B050);
        S2 = 0x0Fu;
        A1 = 0x35u;
    }
    A0 = S0;
    SCALL(F_GLOBAL_MOTION, 2B058);
    if (S2 == 0x11u) SW(S1 + 0x24u, 0xB00000u, 2B058);
    SH(S1 + 0x42u, S2, 2B058);
    SB(S0 + 0x6Cu, 0u, 2B058);
    SH(S1 + 0x44u, 0u, 2B058);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2B05C);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

enum {
    C_2B5C0 = PSX_KCOST(14, 3),
    C_2B5C4 = PSX_KCOST(6, 0),
    C_2B5C8 = PSX_KCOST(6, 0),
    C_2B5CC = PSX_KCOST(16, 4),
};

/* Turns in place toward the target heading on motion 6; when the motion
 * ends, 0x320 more meter and back to state 0. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002B5C0) {
    PSX_ENTER(func_8002B5C0);
    BLOCK(2B5C0);
    CHR_OPEN(0x20u, 2, 2B5C0);
    S0 = A0;
    S1 = A1;
    A0 = LH(S1 + 0x5Cu);
    A1 = LH(S0 + 0x5Au);
    A2 = 0x100u;
    SCALL(F_TURN, 2B5C4);
    SH(S0 + 0x5Au, V0, 2B5C4);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2B5C8);
    A0 = S0;
    A1 = 6u;
    SCALL(F_GLOBAL_MOTION, 2B5CC);
    if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
        T0 = SIDE(LBU(S0 + 0x60u));
        SH(T0 + 0x0Eu, LHU(T0 + 0x0Eu) + 0x320u, 2B5CC);
        SH(S1 + 0x42u, 0u, 2B5CC);
    }
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum { C_2B660 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8002B660) {
    PSX_ENTER(func_8002B660);
    BLOCK(2B660);
    RETURN();
}

enum {
    C_2BC64 = PSX_KCOST(8, 0),
    C_2BC68 = PSX_KCOST(14, 3),
};

/* State 5 on motion 0, its countdown held at 0x18 at most; v0 = 5. s0 =
 * node. */
PSX_ROUTINE(func_8002BC64) {
    PSX_ENTER(func_8002BC64);
    BLOCK(2BC64);
    CHR_OPEN(0x18u, 1, 2BC64);
    S0 = A1;
    A1 = 0u;
    SCALL(F_GLOBAL_MOTION, 2BC68);
    if (SLT(0x18u, LH(S0 + 0x50u))) SH(S0 + 0x50u, 0x18u, 2BC68);
    SH(S0 + 0x42u, 5u, 2BC68);
    V0 = 5u;
    CHR_CLOSE(0x18u, 1);
    RETURN();
}
