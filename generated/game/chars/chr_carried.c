/* A carried character: its escape count, the pose at its holder's motion
 * frame, the slam or throw at the release frame; and the common step that
 * turns a held character loose, tilted, in state 11. Only the entries are
 * known addresses; the call returns are synthetic and the charges
 * estimates (../README.md). */
#include "chr.h"

enum {
    C_2CB24 = PSX_KCOST(30, 8),
    C_2CB28 = PSX_KCOST(10, 2),
    C_2CB2C = PSX_KCOST(6, 2),
    C_2CB30 = PSX_KCOST(6, 1),
    C_2CB34 = PSX_KCOST(20, 4),
    C_2CB38 = PSX_KCOST(4, 0),
    C_2CB3C = PSX_KCOST(10, 2),
    C_2CB40 = PSX_KCOST(6, 0),
    C_2CB44 = PSX_KCOST(8, 2),
    C_2CB48 = PSX_KCOST(4, 0),
    C_2CB4C = PSX_KCOST(20, 4),
    C_2CB50 = PSX_KCOST(4, 0),
};

/* s0 = record, s1 = node, s2 = holder, s3 = side entry, s4 = the holder's
 * heading after the release. */
PSX_ROUTINE(func_8002CB24) {
    PSX_ENTER(func_8002CB24);
    BLOCK(2CB24);
    CHR_OPEN(0x28u, 5, 2CB24);
    S0 = A0;
    S1 = A1;
    S2 = LW(S0 + 0x78u);
    S3 = SIDE(LBU(S0 + 0x60u));
    if (A3 != 0u) SH(S1 + 0x50u, LHU(S1 + 0x50u) - 8u, 2CB24);
    V1 = LH(S1 + 0x50u);
    SH(S1 + 0x50u, V1 - 1u, 2CB24);
    if (!SLT(0u, V1) && LH(S3 + 0x04u) != 0u) goto free;
    if (LHU(INPUT_GATE) == 1u) goto carried;
free:
    SH(LW(S2 + 0x54u) + 0x42u, 0u, 2CB24);
    SH(S1 + 0x50u, 0u, 2CB24);
    A0 = S0;
    A1 = S1;
    A2 = LH(S2 + 0x5Au);
    SCALL(F_LOOSE, 2CB28);
    A0 = LHU(HIT_SOUNDS + (LB(S3 + 0x15u) << 1));
    SCALL(F_AUDIO, 2CB2C);
    goto out;
carried:
    A0 = S0;
    A1 = S2;
    SCALL(F_POSE_CARRIED, 2CB30);
    if (SX16(V0) == 0x7FFFu) goto release;
    if (LH(S3 + 0x04u) == 0u) {
        SH(S0 + 0x58u, 0u, 2CB30);
        SH(S0 + 0x5Cu, 0u, 2CB30);
        SH(S0 + 0x5Au, 0u, 2CB30);
        goto matrix;
    }
    A0 = 0u - LW(S0 + 0x1Cu);
    A1 = 0u - LW(S0 + 0x20u);
    SCALL(F_ATAN2, 2CB34);
    SH(S0 + 0x58u, 0u - V0, 2CB34);
    SW(S0 + 0x1Cu, (uint32_t)((int32_t)(LW(S0 + 0x1Cu) * 7u) / 8), 2CB34);
    SH(S0 + 0x5Cu, 0u, 2CB34);
    SH(S0 + 0x5Au, 0u, 2CB34);
    goto matrix;
release:
    A0 = S0;
    A1 = S1;
    SCALL(F_PLACE_HELD, 2CB38);
    S4 = V0;
    SW(S1 + 0x5Cu, S4, 2CB38);
    if (LH(LW(S2 + 0x54u) + 0x42u) == 12u) {
        A0 = LHU(HIT_SOUNDS + (LB(S3 + 0x15u) << 1));
        SCALL(F_AUDIO, 2CB3C);
        A0 = 0x1008u;
        SCALL(F_AUDIO, 2CB40);
        SH(S1 + 0x1Eu, 0u, 2CB40);
        SW(S0 + 0x1Cu, 0u, 2CB40);
        SH(S0 + 0x5Au, S4, 2CB40);
        A0 = S0;
        A1 = 42u;
        SCALL(F_GLOBAL_MOTION, 2CB44);
        SH(S1 + 0x42u, 13u, 2CB44);
        A0 = LBU(S0 + 0x60u);
        A1 = 20u;
        SCALL(F_DAMAGE, 2CB48);
        goto matrix;
    }
    V1 = LH(LW(S2 + 0x54u) + 0x50u);
    V0 = 0u;
    if (SLT(2u, V1)) V0 = DIVS_22((2u - V1) << 8);
    SW(S1 + 0x24u, 0x01000000u, 2CB4C);
    SW(S1 + 0x28u, (V0 << 16) - 0x200000u, 2CB4C);
    A0 = S0;
    A1 = 41u;
    SCALL(F_GLOBAL_MOTION, 2CB4C);
    SH(S1 + 0x42u, 10u, 2CB4C);
matrix:
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2CB50);
out:
    CHR_CLOSE(0x28u, 5);
    RETURN();
}

enum {
    C_2CE88 = PSX_KCOST(14, 1),
    C_2CE8C = PSX_KCOST(18, 0),
    C_2CE90 = PSX_KCOST(6, 2),
};

/* Held record a0 (node a1) let go, tilted a quarter turn about x, heading
 * a2 for its node, in state 11. s0 = record, s1 = node, s2 = heading. */
PSX_ROUTINE(func_8002CE88) {
    PSX_ENTER(func_8002CE88);
    BLOCK(2CE88);
    CHR_OPEN(0x20u, 3, 2CE88);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (LW(S0 + 0x78u) != 0u) SCALL(F_PLACE_HELD, 2CE8C);
    SH(S0 + 0x58u, 0xFC00u, 2CE8C);
    SH(S0 + 0x5Au, 0u, 2CE8C);
    SW(S1 + 0x5Cu, SX16(S2), 2CE8C);
    SH(S0 + 0x5Cu, S2, 2CE8C);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2CE90);
    SH(S1 + 0x42u, 11u, 2CE90);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}
