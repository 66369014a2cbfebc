/* The grab handler (its three phases with press counting, the state-2
 * test at the end of each grab motion, the release mark and the link
 * check) and the lift handler (the record taken up attached at frame 1).
 * Only the entries are known addresses; the call returns are synthetic and
 * the charges estimates (../README.md). */
#include "chr.h"


/* Motion x of the global table. */
#define GRAB_MOTION(x, at) \
    A0 = S0;               \
    A1 = (x);              \
    SCALL(F_GLOBAL_MOTION, at)

enum {
    C_29F88 = PSX_KCOST(40, 8),
    C_29F8C = PSX_KCOST(6, 1),
    C_29F90 = PSX_KCOST(10, 2),
    C_29F94 = PSX_KCOST(4, 0),
    C_29F98 = PSX_KCOST(10, 1),
    C_29F9C = PSX_KCOST(10, 2),
    C_29FA0 = PSX_KCOST(4, 0),
    C_29FA4 = PSX_KCOST(4, 0),
    C_29FA8 = PSX_KCOST(4, 0),
    C_29FAC = PSX_KCOST(4, 0),
    C_29FB0 = PSX_KCOST(12, 2),
    C_29FB4 = PSX_KCOST(20, 5),
};

/* s0 = record, s1 = node, s2 = input word, s3 = trigger word, s4 = the
 * linked record, s5 = grab mask, s6 = press counting. */
PSX_ROUTINE(func_80029F88) {
    PSX_ENTER(func_80029F88);
    BLOCK(29F88);
    CHR_OPEN(0x30u, 7, 29F88);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LW(S0 + 0x78u);
    SH(S1 + 0x4Au, LHU(S1 + 0x4Au) | 0x100u, 29F88);
    V1 = LBU(S0 + 0x60u);
    S5 = LHU(MASKS + 2u * V1);
    S6 = (LBU(PRESS_SWITCHES) >> (V1 & 31u)) & 1u; /* the shift takes the low five bits */
    if (S6 != 0u) {
        if ((S5 & S3) != 0u) {
            SH(S1 + 0x50u, LHU(S1 + 0x50u) + 2u, 29F88);
            SH(S1 + 0x52u, LHU(S1 + 0x52u) + 1u, 29F88);
        }
    } else if ((S3 & ~S5 & 0xFFu) != 0u && SLT(LH(S1 + 0x44u), 2u)) {
        GRAB_MOTION(0x25u, 29F8C);
        SH(S1 + 0x44u, 2u, 29F8C);
    }
    if ((S5 & S2) == 0u || S6 != 0u) SH(S1 + 0x4Au, LHU(S1 + 0x4Au) | 0x200u, 29F8C);
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) {
            GRAB_MOTION(0x23u, 29F90);
            goto link;
        }
        A0 = S0;
        A1 = S4;
        SCALL(F_GRAB_TEST, 29F94);
        if (V0 != 0u) goto link;
        GRAB_MOTION(0x24u, 29F98);
        SH(S1 + 0x52u, 0u, 29F98);
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 29F98);
        goto link;
    }
    if (V0 == 2u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto link;
        GRAB_MOTION(0x1Bu, 29F9C);
        SW(S0 + 0x78u, 0u, 29F9C);
        SH(S1 + 0x42u, 0u, 29F9C);
        SH(S1 + 0x4Au, LHU(S1 + 0x4Au) & 0xFEFFu, 29F9C);
        goto link;
    }
    if (V0 != 1u || (LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto link;
    A0 = S0;
    A1 = S4;
    SCALL(F_GRAB_TEST, 29FA0);
    if (V0 != 0u) goto link;
    if (LHU(S1 + 0x52u) != 0u) {
        if (S6 != 0u) goto hold_again;
        goto last;
    }
    if (S6 != 0u || LHU(INPUT_GATE) != 1u) goto last;
    SH(S1 + 0x50u, LHU(S1 + 0x50u) + 5u, 29FA0);
hold_again:
    SW(S1 + 0x38u, 0u, 29FA0);
    GRAB_MOTION(0x24u, 29FA4);
    if (S6 != 0u) SH(S1 + 0x52u, 0u, 29FA4);
    goto link;
last:
    GRAB_MOTION(0x25u, 29FA8);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 29FA8);
link:
    T0 = LW(S4 + 0x54u);
    T1 = LH(T0 + 0x42u);
    if ((S4 < FIRST_OBJECT ? T1 == 8u : T1 == 0u) && (LHU(T0 + 0x0Eu) & 0x40u) == 0u) goto out;
    SW(S0 + 0x78u, 0u, 29FA8);
    SH(S1 + 0x42u, 0u, 29FA8);
    SH(S1 + 0x4Au, LHU(S1 + 0x4Au) & 0xFEFFu, 29FA8);
out:
    CHR_CLOSE(0x30u, 7);
    RETURN();
}

enum {
    C_2A2C8 = PSX_KCOST(34, 9),
    C_2A2CC = PSX_KCOST(10, 2),
};

/* s0 = record, s1 = node. */
PSX_ROUTINE(func_8002A2C8) {
    PSX_ENTER(func_8002A2C8);
    BLOCK(2A2C8);
    CHR_OPEN(0x20u, 2, 2A2C8);
    S0 = A0;
    S1 = A1;
    if ((LHU(MASKS + 2u * LBU(S0 + 0x60u)) & A2) == 0u) SH(S1 + 0x4Au, LHU(S1 + 0x4Au) | 0x200u, 2A2C8);
    T0 = LW(S0 + 0x78u);
    T1 = LW(T0 + 0x54u);
    if (T1 == 0u) goto drop;
    SH(S1 + 0x4Au, LHU(S1 + 0x4Au) & 0xFEFFu, 2A2C8);
    if (LHU(T1 + 0x42u) >= 2u && T0 >= FIRST_OBJECT) goto drop;
    V1 = LW(T0 + 0x78u);
    if (V1 != S0 && V1 != 0u) goto drop;
    if (LH(S1 + 0x3Cu) == 1u) {
        A0 = T0;
        A1 = S0;
        SCALL(F_ATTACH, 2A2CC);
    }
    if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) SH(S1 + 0x42u, 3u, 2A2CC);
    goto out;
drop:
    SW(S0 + 0x78u, 0u, 2A2CC);
    SH(S1 + 0x42u, 0u, 2A2CC);
out:
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
