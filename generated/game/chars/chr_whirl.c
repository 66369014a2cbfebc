/* Outside events that knock a character out of what it does: the whirl
 * around a cause (entry and handler, ending in a fling and a hit) and the
 * daze (entry and handler). Only the entries are known addresses; the call
 * returns are synthetic and the charges estimates (../README.md). */
#include "chr.h"

enum {
    C_2D1F8 = PSX_KCOST(16, 3),
    C_2D1FC = PSX_KCOST(20, 4),
    C_2D200 = PSX_KCOST(8, 0),
};

/* Cause a0 catches character a1: it lets go, rises to 256 on motion 41
 * in state 23. s0 = cause, s1 = record, s2 = node, s3 = held record, s4 =
 * its node. */
PSX_ROUTINE(func_8002D1F8) {
    PSX_ENTER(func_8002D1F8);
    BLOCK(2D1F8);
    CHR_OPEN(0x28u, 5, 2D1F8);
    S0 = A0;
    S1 = RECORD(A1);
    S2 = LW(S1 + 0x54u);
    LET_GO(S1, S3, S4, 2D1F8, 2D1FC);
    SW(S1 + 0x7Cu, S0, 2D1FC);
    SH(S2 + 0x42u, 23u, 2D1FC);
    SH(S2 + 0x1Eu, 0xFF00u, 2D1FC);
    SW(S1 + 0x1Cu, 0xFFFFFF00u, 2D1FC);
    A0 = S1;
    A1 = 41u;
    SCALL(F_GLOBAL_MOTION, 2D200);
    SH(S1 + 0x66u, 0u, 2D200);
    SH(S2 + 0x50u, 0u, 2D200);
    CHR_CLOSE(0x28u, 5);
    RETURN();
}

enum {
    C_2D300 = PSX_KCOST(16, 4),
    C_2D304 = PSX_KCOST(20, 4),
    C_2D308 = PSX_KCOST(16, 3),
    C_2D30C = PSX_KCOST(18, 3),
    C_2D310 = PSX_KCOST(4, 0),
    C_2D314 = PSX_KCOST(20, 4),
};

/* Rises 32 a update on a spiral widening by 10 around the cause, until
 * the drawn limit of 33..40 updates (or play stopping) flings it up into a
 * hit from the cause. s0 = record, s1 = node, s2 = cause, s3 = angle, s4 =
 * radius. */
PSX_ROUTINE(func_8002D300) {
    PSX_ENTER(func_8002D300);
    BLOCK(2D300);
    CHR_OPEN(0x28u, 5, 2D300);
    S0 = A0;
    S1 = A1;
    SH(S1 + 0x1Eu, LHU(S1 + 0x1Eu) - 0x20u, 2D300);
    SW(S0 + 0x1Cu, LH(S1 + 0x1Eu), 2D300);
    S2 = LW(S0 + 0x7Cu);
    SCALL(F_RANDOM, 2D304);
    T0 = LH(S1 + 0x50u);
    if (!SLT(T0, 40u - (V0 & 7u)) || LHU(INPUT_GATE) != 1u) {
        A0 = S2;
        A1 = LBU(S0 + 0x60u);
        LIFT_AND_HIT(S3, 0xFF580000u, 2D304, 2D314);
        goto out;
    }
    S3 = SX16(T0 << 9);
    SH(S1 + 0x50u, T0 + 1u, 2D304);
    S4 = SX16(10u * (T0 + 1u));
    A0 = S3;
    SCALL(F_SINE, 2D308);
    SH(S1 + 0x1Au, LHU(S2 + 0x18u) + FIX12(MUL(S4, V0)), 2D308);
    SW(S0 + 0x18u, LH(S1 + 0x1Au), 2D308);
    A0 = S3;
    SCALL(F_COSINE, 2D30C);
    SH(S1 + 0x22u, LHU(S2 + 0x20u) + FIX12(MUL(S4, V0)), 2D30C);
    SW(S0 + 0x20u, LH(S1 + 0x22u), 2D30C);
    SH(S0 + 0x5Au, LHU(S0 + 0x5Au) - 0x200u, 2D30C);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2D310);
out:
    CHR_CLOSE(0x28u, 5);
    RETURN();
}

enum {
    C_2D498 = PSX_KCOST(14, 3),
    C_2D49C = PSX_KCOST(20, 4),
    C_2D4A0 = PSX_KCOST(4, 0),
    C_2D4A4 = PSX_KCOST(10, 1),
    C_2D4A8 = PSX_KCOST(4, 0),
};

/* Character a0 dazed: it lets go, an effect at it, motion 43, state 24
 * with a count of 90. s0 = record, s1 = held record, s2 = its node. */
PSX_ROUTINE(func_8002D498) {
    PSX_ENTER(func_8002D498);
    BLOCK(2D498);
    CHR_OPEN(0x20u, 3, 2D498);
    S0 = A0;
    LET_GO(S0, S1, S2, 2D498, 2D49C);
    A0 = S0;
    SCALL(F_EFFECT_LARGE, 2D4A0);
    A0 = S0;
    A1 = 43u;
    SCALL(F_GLOBAL_MOTION, 2D4A4);
    T0 = LW(S0 + 0x54u);
    SH(T0 + 0x50u, 90u, 2D4A4);
    SW(T0 + 0x24u, 0u, 2D4A4);
    SH(T0 + 0x42u, 24u, 2D4A4);
    A0 = S0;
    A1 = 0u;
    SCALL(F_BOX, 2D4A8);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

enum {
    C_2D588 = PSX_KCOST(16, 1),
    C_2D58C = PSX_KCOST(6, 0),
    C_2D590 = PSX_KCOST(6, 0),
    C_2D594 = PSX_KCOST(20, 4),
};

/* The daze: frame 1 held, moved with gravity, shaken by 32 either way;
 * at the count's end state 0, unless knocked out. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002D588) {
    PSX_ENTER(func_8002D588);
    BLOCK(2D588);
    CHR_OPEN(0x20u, 2, 2D588);
    S0 = A0;
    S1 = A1;
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2D588);
    SH(S0 + 0x5Cu, 0u, 2D588);
    SH(S0 + 0x58u, 0u, 2D588);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2D58C);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SET_FRAME, 2D590);
    A0 = S0;
    A1 = S1;
    SCALL(F_MOVE, 2D594);
    V0 = (LHU(S1 + 0x50u) - 1u) & 0xFFFFu;
    SH(S1 + 0x50u, V0, 2D594);
    if (V0 != 0u) {
        SH(S1 + 0x1Au, LHU(S1 + 0x1Au) + ((V0 & 1u) != 0u ? 0x20u : 0xFFFFFFE0u), 2D594);
        SW(S0 + 0x18u, LH(S1 + 0x1Au), 2D594);
    } else if (LH(SIDE(LBU(S0 + 0x60u)) + 0x04u) != 0u) {
        SH(S1 + 0x42u, 0u, 2D594);
    }
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
