/* The computer-controlled characters' decisions: the decision entry (button
 * words cleared, a step chosen when none runs, the step run through the
 * step table and its timer counted down), the choice by weighted random
 * draws, and the five target choices. The guest code gives these routines'
 * extents and frames only: call returns and loop heads have synthetic
 * resume addresses and estimated charges. Every random draw is one call of
 * the kernel's random-number stub, in the order the game makes them. */
#include "ai.h"

/* ---- Decision entry ----------------------------------------------------------- */

enum {
    C_353EC = PSX_KCOST(14, 2),
    C_353F0 = PSX_KCOST(8, 2),
    C_353F4 = PSX_KCOST(14, 4),
};

/* s0 = decision record, s1 = n. */
PSX_ROUTINE(func_800353EC) {
    PSX_ENTER(func_800353EC);
    EBLOCK(353EC);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 353EC);
    S0 = A0;
    S1 = A1;
    SW(S0 + D_PRESSED, 0u, 353EC);
    SW(S0 + D_HELD, 0u, 353EC);
    if (LBU(DECISION_CONTROL) == 0xFFu) goto out;
    if (LH(S0 + D_STEP) == 0u) {
        SCALL(F_CHOICE, 353F0);
    }
    A0 = S0;
    A1 = S1;
    V0 = LW(DECISION_STEPS + 4u * LH(S0 + D_STEP));
    SCALL(V0, 353F4);
    V0 = (LHU(S0 + D_TIMER) - 1u) & 0xFFFFu;
    SH(S0 + D_TIMER, V0, 353F4);
    if (V0 & 0x8000u) {
        SH(S0 + D_STEP, 0u, 353F4);
        goto out;
    }
    if (LH(LW(RECORD_AT(S1) + R_NODE) + N_STATE) == 6u) SH(S0 + D_STEP, 0u, 353F4);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Decision choice ---------------------------------------------------------- */

enum {
    C_354C0 = PSX_KCOST(36, 10),
    C_354C4 = PSX_KCOST(4, 0),
    C_354C8 = PSX_KCOST(8, 0),
    C_354CC = PSX_KCOST(4, 0),
    C_354D0 = PSX_KCOST(10, 2),
    C_354D4 = PSX_KCOST(4, 0),
    C_354D8 = PSX_KCOST(4, 0),
    C_354DC = PSX_KCOST(6, 1),
    C_354E0 = PSX_KCOST(8, 2),
    C_354E4 = PSX_KCOST(12, 3),
    C_354E8 = PSX_KCOST(6, 0),
    C_354EC = PSX_KCOST(4, 0),
    C_354F0 = PSX_KCOST(6, 1),
    C_354F4 = PSX_KCOST(8, 2),
};

/* Step and timer stored together (step first). */
#define SET_STEP(step, timer, pc)                   \
    do {                                            \
        SH(S0 + D_STEP, (step), pc);                \
        SH(S0 + D_TIMER, (timer), pc);              \
    } while (0)

/* s0 = decision record, s1 = n, s2 = the character's record, s3 = its first
 * part node, s5 = its type index (the state-0 choice) or the related
 * record's address (the state-3 choice); s4 is the round update's record,
 * read only. */
PSX_ROUTINE(func_800354C0) {
    PSX_ENTER(func_800354C0);
    EBLOCK(354C0);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 354C0);
    S0 = A0;
    S1 = A1;
    S2 = RECORD_AT(S1);
    S3 = LW(S2 + R_NODE);
    SB(S2 + R_TOUCHED, 0u, 354C0);
    S5 = LB(SIDE_AT(S1) + 0x15u);
    SH(S0 + D_COUNTER, 0u, 354C0);
    T0 = LH(S3 + N_STATE);
    if (T0 == 9u) {
        SET_STEP(8u, 150u, 354C0);
        goto out;
    }
    if ((LHU(S3 + N_FLAGS) & 0x900u) != 0u || LBU(S3 + N_SCALE) < 16u) {
        A0 = S2;
        SCALL(F_PREFER_FIRST, 354C4);
        SW(S0 + D_TARGET, V0, 354C4);
        SET_STEP(14u, 30u, 354C4);
        goto out;
    }
    if (T0 == 0u) {
        /* Steps 1 or 2 by chance, with a target. */
        SCALL(F_RANDOM, 354C8);
        SET_STEP((V0 & 1u) + 1u, 30u, 354C8);
        if ((0x3220u >> (S5 & 31u)) & 1u) {
            SW(S0 + D_TARGET, 0u, 354C8);
        } else {
            A0 = S2;
            SCALL(F_NEAREST_PIECE, 354CC);
            SW(S0 + D_TARGET, V0, 354CC);
        }
        if (LW(S0 + D_TARGET) == 0u) {
            SCALL(F_RANDOM, 354D0);
            T0 = REMS_100(V0);
            A0 = S2;
            if (SLT(T0, LBU(TARGET_CHANCE + S5))) {
                SCALL(F_NEAREST_OBJECT, 354D4);
            } else {
                SCALL(F_PREFER_FIRST, 354D8);
            }
            SW(S0 + D_TARGET, V0, 354D8);
        }
        SCALL(F_RANDOM, 354DC);
        if (SLT(LBU(S0 + D_LEVEL), (V0 & 0x7Fu) - 64u)) goto fall_back_12;
        SCALL(F_RANDOM, 354E0);
        if ((V0 & 0xFFu) != 0u && LW(S0 + D_TARGET) != 0u) goto out;
    fall_back_12:
        if ((LBU(DECISION_CONTROL) & 0x80u) != 0u || LH(SIDE0_IN_PLAY) != 0u)
            SET_STEP(12u, LW(S0 + D_TARGET) != 0u ? 30u : 1u, 354E0);
        goto out;
    }
    if (T0 == 3u) {
        /* Steps 4 or 6, the chase, then perhaps step 13. */
        S5 = LW(S4 + R_LINK);
        SCALL(F_RANDOM, 354E4);
        T0 = (V0 & 0x1FFu) - 256u;
        T1 = SLT(T0, LBU(S0 + D_LEVEL)) || S5 < OBJECT_BASE ? 4u : 6u;
        SET_STEP(T1, 30u, 354E4);
        A0 = S2;
        SCALL(F_PREFER_FIRST, 354E8);
        SW(S0 + D_TARGET, V0, 354E8);
        A0 = S0;
        A1 = S1;
        SCALL(F_CHASE, 354EC);
        SCALL(F_RANDOM, 354F0);
        if (SLT(LBU(S0 + D_LEVEL), (V0 & 0x7Fu) - 64u)) goto fall_back_13;
        SCALL(F_RANDOM, 354F4);
        if ((V0 & 0xFFu) != 0u) goto out;
    fall_back_13:
        if ((LBU(DECISION_CONTROL) & 0x80u) != 0u || LH(SIDE0_IN_PLAY) != 0u) SET_STEP(13u, 30u, 354F4);
        goto out;
    }
    SH(S0 + D_TIMER, 0u, 354C0);
out:
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Target choices ----------------------------------------------------------- */

enum {
    C_364DC = PSX_KCOST(10, 1),
    C_364E0 = PSX_KCOST(8, 2),
    C_364E4 = PSX_KCOST(4, 3),
};

/* Character record 0 by chance, else a random one. s0 = own, s1 = the
 * round block. */
PSX_ROUTINE(func_800364DC) {
    PSX_ENTER(func_800364DC);
    EBLOCK(364DC);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 364DC);
    S0 = A0;
    S1 = ROUND_BLOCK;
    if (LBU(DECISION_CONTROL) & 0x80u) goto random_pick;
    SCALL(F_RANDOM, 364E0);
    if ((V0 & 0xFFu) >= LBU(PREFER_FIRST)) goto random_pick;
    if (LH(SIDE0_IN_PLAY) == 0u) goto random_pick;
    V0 = S1 + 0xD4u;
    goto out;
random_pick:
    A0 = S0;
    SCALL(F_RANDOM_CHARACTER, 364E4);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_3661C = PSX_KCOST(6, 0),
    C_36620 = PSX_KCOST(14, 1),
    C_36624 = PSX_KCOST(22, 5),
};

/* A random character record: the first of up to four from a drawn one that
 * is in play; after four refusals the record after the fourth. s0 = own,
 * v0 = candidate, v1 = tries. */
PSX_ROUTINE(func_8003661C) {
    PSX_ENTER(func_8003661C);
    EBLOCK(3661C);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 3661C);
    S0 = A0;
    SCALL(F_RANDOM, 36620);
    T0 = LBU(ROUND_COUNT);
    /* The console's division: by zero the remainder is the dividend. */
    V0 = REM_CHECKED(V0, T0);
    V0 = RECORD_BASE + 0x80u * V0;
    V1 = 0u;
    SBLOCK(36624);
    if (V0 >= OBJECT_BASE) V0 = RECORD_BASE;
    V1 += 1u;
    if (V0 != S0 && LW(V0 + R_NODE) != 0u && LH(SIDE_AT(LBU(V0 + R_NUMBER)) + 0x04u) != 0u &&
        LW(V0 + R_PARENT) == 0u)
        goto out;
    V0 += 0x80u;
    if (SLT(V1, 4u)) RGOTO(36624);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum {
    C_36384 = PSX_KCOST(10, 2),
    C_36388 = PSX_KCOST(22, 7),
    C_36428 = PSX_KCOST(12, 2),
    C_3642C = PSX_KCOST(22, 7),
    C_3655C = PSX_KCOST(8, 2),
    C_36560 = PSX_KCOST(24, 8),
};

/* The nearest free object within 3500 units. t0 = best, v0 = result,
 * a1 = object record, a2 = index 1..48. */
PSX_ROUTINE(func_80036384) {
    PSX_ENTER(func_80036384);
    EBLOCK(36384);
    T0 = 0xBAEB91u;
    V0 = 0u;
    A1 = OBJECT_BASE;
    A2 = 1u;
    SBLOCK(36388);
    T1 = LW(A1 + R_NODE);
    T2 = LH(T1 + N_FLAGS);
    T3 = LH(T1 + N_STATE);
    if ((T2 & 0x40u) == 0u && T3 == 0u && T1 != 0u) {
        T4 = GROUND_DISTANCE(A0, A1);
        if (SLT(T4, T0)) {
            T0 = T4;
            V0 = A1;
        }
    }
    A1 += 0x80u;
    A2 += 1u;
    if (!SLT(48u, A2)) RGOTO(36388);
    RETURN();
}

/* The nearest object of part type 7 whose state word is 0 or 5. t0 = best,
 * v0 = result, a1 = object record, a2 = index 0..47, t2 = 5, t3 = 7. */
PSX_ROUTINE(func_80036428) {
    PSX_ENTER(func_80036428);
    EBLOCK(36428);
    T0 = 0x7FFFFFFFu;
    V0 = 0u;
    T2 = 5u;
    T3 = 7u;
    A1 = OBJECT_BASE;
    A2 = 0u;
    SBLOCK(3642C);
    T1 = LW(A1 + R_NODE);
    if (LHU(T1 + N_TYPE) == T3 && T1 != 0u) {
        T4 = LW(T1 + 0x64u);
        if (T4 == 0u || T4 == T2) {
            T4 = GROUND_DISTANCE(A0, A1);
            if (SLT(T4, T0)) {
                T0 = T4;
                V0 = A1;
            }
        }
    }
    A1 += 0x80u;
    A2 += 1u;
    if (SLT(A2, 48u)) RGOTO(3642C);
    RETURN();
}

/* The nearest other character record in play; the last squared distance
 * computed (v1) is left in the scratch word. t0 = best, v0 = result,
 * a1 = candidate, a2 = i. */
PSX_ROUTINE(func_8003655C) {
    PSX_ENTER(func_8003655C);
    EBLOCK(3655C);
    T0 = 0x7FFFFFFFu;
    V0 = 0u;
    A1 = RECORD_BASE;
    A2 = 0u;
    SBLOCK(36560);
    if (A1 != A0 && LW(A1 + R_NODE) != 0u && LH(SIDE_AT(A2) + 0x04u) != 0u && LW(A1 + R_PARENT) == 0u) {
        V1 = GROUND_DISTANCE(A0, A1);
        if (SLT(V1, T0)) {
            T0 = V1;
            V0 = A1;
        }
    }
    A1 += 0x80u;
    A2 += 1u;
    if (SLT(A2, 4u)) RGOTO(36560);
    SW(BOX_GAP_X, V1, 36560);
    RETURN();
}
