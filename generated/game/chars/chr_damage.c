/* Endurance damage with the knock-out result, the meter presses of a
 * knocked-out character that spawn an object, and the special action's
 * start against its cost. Only the entries are known addresses; the call
 * returns are synthetic and the charges estimates (../README.md). */
#include "chr.h"

#define DAMAGE_FACTORS 0x800DB05Cu
#define RESULT_COUNT 0x800DCCDFu
#define RESULTS 0x800DCCE0u
#define RESULT_VALUES 0x80078CECu
#define SPECIAL_MOTIONS 0x80078B0Fu

enum { C_2D088 = PSX_KCOST(48, 10) };

/* Amount a1 off the endurance of character a0 (scaled by the damage factor
 * when the refill switch asks); a knock-out re-arms the meter at the cost
 * and assigns the result byte once. v0 = 10. */
PSX_ROUTINE(func_8002D088) {
    PSX_ENTER(func_8002D088);
    BLOCK(2D088);
    T0 = SIDE(A0);
    T1 = SX16(A1);
    if ((LBU(REFILL) & 0x80u) != 0u) {
        T2 = MUL(T1, 4u - LBU(DAMAGE_FACTORS + A0));
        T1 = DIVS_3(T2);
    }
    if (LHU(INPUT_GATE) != 1u || LBU(REFILL) == 0xFFu) goto marks;
    V1 = LH(T0 + 0x04u);
    if (SLT(V1, SX16(T1))) {
        SH(T0 + 0x04u, 0u, 2D088);
        SH(T0 + 0x10u, 0u, 2D088);
        SH(T0 + 0x0Cu, LHU(COST_TABLE + 10u * LBU(T0 + 0x16u) + 2u * LBU(T0 + 0x17u)), 2D088);
    } else if (V1 != 0u) {
        SH(T0 + 0x04u, V1 - T1, 2D088);
        if ((LHU(T0 + 0x04u)) != 0u) goto marks;
    }
    if ((LBU(RESULTS + A0) & 0x80u) != 0u) {
        SB(RESULTS + A0, LBU(RESULT_VALUES + LBU(RESULT_COUNT)), 2D088);
        SB(RESULT_COUNT, LBU(RESULT_COUNT) + 1u, 2D088);
    }
marks:
    SB(T0 + 0x12u, 1u, 2D088);
    SB(T0 + 0x13u, 10u, 2D088);
    V0 = 10u;
    RETURN();
}

enum {
    C_2D674 = PSX_KCOST(16, 4),
    C_2D678 = PSX_KCOST(4, 0),
    C_2D67C = PSX_KCOST(6, 0),
    C_2D680 = PSX_KCOST(12, 2),
    C_2D684 = PSX_KCOST(12, 2),
    C_2D688 = PSX_KCOST(4, 0),
    C_2D68C = PSX_KCOST(5, 2),
};

/* A press of a knocked-out character: 150 more meter, or at the maximum a
 * type-7 object beside it, a sound and the meter emptied. s0 = record, s1 =
 * side entry, s2 = object, s3 = its node. */
PSX_ROUTINE(func_8002D674) {
    PSX_ENTER(func_8002D674);
    BLOCK(2D674);
    CHR_OPEN(0x28u, 4, 2D674);
    S0 = A0;
    S1 = SIDE(LBU(S0 + 0x60u));
    V0 = LH(S1 + 0x0Eu);
    if (SLT(V0, LH(S1 + 0x0Cu))) {
        SH(S1 + 0x0Eu, V0 + 150u, 2D674);
        goto out;
    }
    SCALL(F_FREE_RECORD, 2D678);
    S2 = V0;
    A0 = S2;
    SCALL(F_SINGLE_PART, 2D67C);
    S3 = V0;
    if (S3 == 0u) goto out;
    SH(S1 + 0x0Eu, 0u, 2D67C);
    SCALL(F_RANDOM, 2D680);
    SW(S2 + 0x18u, LW(S0 + 0x18u) + (V0 & 0xFu) - 8u, 2D680);
    SH(S3 + 0x1Au, LW(S2 + 0x18u), 2D680);
    SW(S2 + 0x1Cu, 0u, 2D680);
    SH(S3 + 0x1Eu, 0u, 2D680);
    SCALL(F_RANDOM, 2D684);
    SW(S2 + 0x20u, LW(S0 + 0x20u) + (V0 & 0xFu) - 8u, 2D684);
    SH(S3 + 0x1Au, LW(S2 + 0x20u), 2D684);
    SH(S3 + 0x0Cu, 4u, 2D684);
    A0 = S2;
    A1 = S3;
    SCALL(F_OBJECT_SETUP, 2D688);
    SH(S3 + 0x0Cu, 7u, 2D688);
    A0 = 0x100Bu;
    SCALL(F_AUDIO, 2D68C);
out:
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum {
    C_2D778 = PSX_KCOST(24, 8),
    C_2D77C = PSX_KCOST(8, 2),
    C_2D780 = PSX_KCOST(22, 6),
};

/* The special action of a character holding an object, when the meter
 * covers its cost: its motion, the cost off the meter (not below 0), the
 * row's state. v0 = 1, or -1 when it does not start. s0 = record, s1 =
 * side entry, s2 = node. */
PSX_ROUTINE(func_8002D778) {
    PSX_ENTER(func_8002D778);
    BLOCK(2D778);
    CHR_OPEN(0x20u, 3, 2D778);
    S0 = A0;
    S2 = LW(S0 + 0x54u);
    S1 = SIDE(LBU(S0 + 0x60u));
    V1 = LW(S0 + 0x78u);
    V0 = 0xFFFFFFFFu;
    if (V1 < FIRST_OBJECT) goto out;
    if ((LHU(LW(V1 + 0x54u) + 0x0Eu) & 0x1000u) != 0u) goto out;
    if (LBU(S1 + 0x16u) == 0u) goto out;
    A0 = S1;
    SCALL(F_COVERS, 2D77C);
    if (V0 == 0u) {
        V0 = 0xFFFFFFFFu;
        goto out;
    }
    A0 = S0;
    A1 = LBU(SPECIAL_MOTIONS + LBU(S1 + 0x16u));
    SCALL(F_GLOBAL_MOTION, 2D780);
    V1 = LHU(COST_TABLE + 10u * LBU(S1 + 0x16u) + 2u * LBU(S1 + 0x17u));
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) - V1, 2D780);
    if (SLT(LH(S1 + 0x0Eu), 0u)) SH(S1 + 0x0Eu, 0u, 2D780);
    SH(S2 + 0x42u, LBU(S1 + 0x16u), 2D780);
    SH(S2 + 0x44u, 0u, 2D780);
    V0 = 1u;
out:
    CHR_CLOSE(0x20u, 3);
    RETURN();
}
