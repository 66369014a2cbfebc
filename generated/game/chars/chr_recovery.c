/* After a hit: the recovery handler's slide, lying and getting-up phases;
 * the carried character's handler (held by another character, or put
 * down); and the grab test that switches a grabbing character into state 2.
 * Only the entries are known addresses; the call returns are synthetic and
 * the charges estimates (../README.md). */
#include "chr.h"

enum {
    C_2C714 = PSX_KCOST(12, 0),
    C_2C718 = PSX_KCOST(10, 1),
    C_2C71C = PSX_KCOST(6, 1),
    C_2C720 = PSX_KCOST(4, 0),
    C_2C724 = PSX_KCOST(24, 6),
    C_2C728 = PSX_KCOST(12, 3),
    C_2C72C = PSX_KCOST(6, 1),
    C_2C730 = PSX_KCOST(20, 4),
    C_2C734 = PSX_KCOST(4, 0),
    C_2C738 = PSX_KCOST(6, 1),
    C_2C73C = PSX_KCOST(24, 5),
};

/* s0 = record, s1 = node, s2 = trigger word. */
PSX_ROUTINE(func_8002C714) {
    PSX_ENTER(func_8002C714);
    BLOCK(2C714);
    CHR_OPEN(0x20u, 3, 2C714);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    SCALL(F_SCALE_TO_16, 2C718);
    V0 = LH(S1 + 0x44u);
    if (V0 == 1u) goto lying;
    if (V0 == 2u) goto rising;
    if (V0 != 0u) goto out;

    if (SLT(LH(S1 + 0x1Eu), 0u)) {
        A0 = S0;
        A1 = S1;
        SCALL(F_MOVE, 2C71C);
        if (!SLT(LH(S1 + 0x3Cu), 10u)) {
            A0 = S0;
            A1 = 9u;
            SCALL(F_SET_FRAME, 2C720);
        }
        goto sliding_done;
    }
    V1 = LH(S1 + 0x3Cu);
    if (SLT(V1, LB(S1 + 0x53u))) goto sliding_done;
    if (!SLT(V1, LBU(S1 + 0x52u))) goto clear_flags;
    SW(S1 + 0x28u, 0u, 2C718);
    A0 = S0;
    A1 = S1;
    SCALL(F_MOVE, 2C724);
    SW(S1 + 0x24u, DIVS_3(LW(S1 + 0x24u) << 1), 2C724);
sliding_done:
    if (SLT(LH(S1 + 0x3Cu), LBU(S1 + 0x52u))) goto ended;
clear_flags:
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFEFDu, 2C724);
ended:
    if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto out;
    A0 = S0;
    A1 = LBU(S0 + 0x61u) + 1u;
    SCALL(F_GLOBAL_MOTION, 2C728);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2C728);
    goto out;

lying:
    A0 = S0;
    A1 = 2u;
    SCALL(F_BOX, 2C72C);
    V0 = LH(S0 + 0x68u) * 3u;
    SH(S0 + 0x6Au, (uint32_t)((int32_t)(V0 + (SLT(V0, 0u) ? 1u : 0u)) >> 1), 2C72C);
    if (LH(SIDE(LBU(S0 + 0x60u)) + 0x04u) == 0u) {
        if ((S2 & 0xFFu) == 0u) goto out;
        A0 = S0;
        SCALL(F_PRESS, 2C730);
        goto out;
    }
    if (LHU(INPUT_GATE) == 2u && LHU(0x800DB0D0u) == 3u) goto out;
    V1 = LH(S1 + 0x50u);
    if (SLT(V1, 1u)) {
        A0 = S0;
        A1 = LBU(S0 + 0x61u) + 1u;
        SCALL(F_GLOBAL_MOTION, 2C734);
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2C734);
    } else {
        SH(S1 + 0x50u, V1 - 1u, 2C734);
    }
    goto out;

rising:
    SH(S0 + 0x6Au, 0u, 2C734);
    if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto out;
    A0 = S0;
    A1 = 0u;
    SCALL(F_BOX, 2C738);
    SW(S0 + 0x7Cu, 0u, 2C738);
    V1 = LHU(S1 + 0x0Eu);
    SH(S1 + 0x0Eu, V1 & 0xF8FFu, 2C738);
    if ((V1 & 0x2800u) == 0u) {
        SH(S1 + 0x0Eu, (V1 & 0xF8FFu) | 0x400u, 2C738);
        SB(SIDE(LBU(S0 + 0x60u)) + 0x14u, 15u, 2C738);
    }
    V1 = LHU(S1 + 0x0Eu);
    SH(S1 + 0x42u, 0u, 2C738);
    SH(S1 + 0x44u, 0u, 2C738);
    SH(S1 + 0x0Eu, V1 & 0xFFFDu, 2C738);
out:
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

enum {
    C_2C9C4 = PSX_KCOST(12, 1),
    C_2C9C8 = PSX_KCOST(20, 4),
    C_2C9CC = PSX_KCOST(10, 2),
    C_2C9D0 = PSX_KCOST(18, 5),
    C_2C9D4 = PSX_KCOST(6, 0),
    C_2C9D8 = PSX_KCOST(4, 0),
    C_2C9DC = PSX_KCOST(16, 4),
    C_2C9E0 = PSX_KCOST(4, 0),
};

/* A character that another one may carry: its carried motion, height and
 * escape count, turned away from its holder; held by no character, put
 * down (a knocked-out one takes a hit with no attacker). s0 = record, s1 =
 * node, s2 = endurance, s3 = the character scanned. */
PSX_ROUTINE(func_8002C9C4) {
    PSX_ENTER(func_8002C9C4);
    BLOCK(2C9C4);
    CHR_OPEN(0x28u, 4, 2C9C4);
    S0 = A0;
    S1 = A1;
    SH(S0 + 0x66u, 0u, 2C9C4);
    SCALL(F_SCALE_TO_16, 2C9C8);
    V0 = 0u - 240u * LBU(S1 + 0x31u);
    SW(S0 + 0x1Cu, DIVS_100(V0), 2C9C8);
    S2 = LH(SIDE(LBU(S0 + 0x60u)) + 0x04u);
    A0 = S0;
    A1 = S2 == 0u ? 0x3Cu : 0x28u;
    SCALL(F_GLOBAL_MOTION, 2C9CC);
    SH(S1 + 0x50u, 150u, 2C9CC);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) | 2u, 2C9CC);
    S3 = 0u;
    if (LBU(CHAR_COUNT) == 0u) goto down;
    SBLOCK(2C9D0);
    if (S3 != LBU(S0 + 0x60u) && LW(RECORD(S3) + 0x78u) == S0) {
        A0 = RECORD(S3);
        A1 = S0;
        SCALL(F_HEADING_TO, 2C9D4);
        SH(S0 + 0x5Au, V0, 2C9D4);
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 2C9D8);
        goto out;
    }
    S3 += 1u;
    if (S3 < LBU(CHAR_COUNT)) RGOTO(2C9D0);
down:
    SW(S0 + 0x1Cu, 0u, 2C9D8);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2C9D8);
    if (S2 != 0u) {
        SH(S1 + 0x42u, 0u, 2C9D8);
        goto out;
    }
    A0 = 0u;
    A1 = LBU(S0 + 0x60u);
    SCALL(F_HIT, 2C9E0);
out:
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum {
    C_2BD94 = PSX_KCOST(30, 9),
    C_2BD98 = PSX_KCOST(8, 1),
    C_2BD9C = PSX_KCOST(6, 2),
};

/* Grabbing character a0 switches into state 2 on record a1 when its
 * strength and presses reach the record's weight (always on a character,
 * or with its node flag 0x2000); v0 = 1 when it switched. s0 = a0, s1 =
 * result. */
PSX_ROUTINE(func_8002BD94) {
    PSX_ENTER(func_8002BD94);
    BLOCK(2BD94);
    CHR_OPEN(0x20u, 2, 2BD94);
    S0 = A0;
    T0 = LW(S0 + 0x54u);
    T1 = LHU(SIDE(LBU(S0 + 0x60u)) + 0x0Au) + 100u * LH(T0 + 0x50u);
    T2 = LHU(OBJECT_SIDES + (LBU(A1 + 0x60u) << 2));
    S1 = 0u;
    if (!SLT(T1, T2)) S1 = LH(LW(A1 + 0x54u) + 0x42u) == 0u ? 1u : 0u;
    if (A1 < FIRST_OBJECT || (LHU(T0 + 0x0Eu) & 0x2000u) != 0u) S1 = 1u;
    if (S1 == 0u) goto out;
    A1 = 2u;
    SCALL(F_GLOBAL_MOTION, 2BD98);
    SH(LW(S0 + 0x54u) + 0x42u, 2u, 2BD98);
    A0 = 0x1004u;
    SCALL(F_AUDIO, 2BD9C);
out:
    V0 = S1;
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
