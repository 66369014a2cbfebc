/* Steering of the computer-controlled characters: toward the target (with
 * the redrawn flag bit and the reaction to a touch), away from it, the
 * threat search over the object records and the threat check that starts
 * step 9, presses or turns aside. The guest code gives these routines'
 * extents and frames only: call returns and loop heads have synthetic
 * resume addresses and estimated charges. */
#include "ai.h"

/* The steering countdown in the counter: c = counter - 1 stored back;
 * renewal is due when c, signed, is not above 0. */
#define COUNT_DOWN(p, pc) (SH((p) + D_COUNTER, (LHU((p) + D_COUNTER) - 1u) & 0xFFFFu, pc), \
                           !SLT(0u, SX16(LHU((p) + D_COUNTER))))
/* The countdown reloaded by the level. */
#define RELOAD(p, pc) SH((p) + D_COUNTER, (uint32_t)((int32_t)(256u - LBU((p) + D_LEVEL)) >> 3), pc)

enum {
    C_36140 = PSX_KCOST(20, 6),
    C_36144 = PSX_KCOST(6, 1),
    C_36148 = PSX_KCOST(10, 3),
    C_3614C = PSX_KCOST(4, 0),
    C_36150 = PSX_KCOST(8, 3),
    C_36154 = PSX_KCOST(8, 2),
};

/* Toward the target. s0 = decision record, s2 = the character's record,
 * s1 = n, then the heading. */
PSX_ROUTINE(func_80036140) {
    PSX_ENTER(func_80036140);
    EBLOCK(36140);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 36140);
    S0 = A0;
    S1 = A1;
    S2 = RECORD_AT(S1);
    T0 = LW(S0 + D_TARGET);
    T1 = LW(T0 + R_PARENT);
    if (T1 != 0u || T0 == 0u) {
        SH(S0 + D_STEP, 0u, 36140);
        goto out;
    }
    if (!COUNT_DOWN(S0, 36140)) {
        S1 = LHU(LW(S2 + R_NODE) + 0x5Cu);
        goto steer;
    }
    A0 = S2;
    A1 = T0;
    SCALL(F_HEADING, 36144);
    S1 = V0;
    RELOAD(S0, 36144);
    SCALL(F_RANDOM, 36148);
    T0 = LBU(S0 + D_FLAGS);
    T0 = SLT((V0 & 0x1FFu) - 256u, LBU(S0 + D_LEVEL)) ? (T0 | 1u) : (T0 & 0xFEu);
    SB(S0 + D_FLAGS, T0, 36148);
    if (LBU(S2 + R_TOUCHED) == 0u) goto steer;
    SCALL(F_RANDOM, 3614C);
    if ((V0 & 3u) != 0u) {
        SCALL(F_RANDOM, 36150);
        SW(LW(S2 + R_NODE) + 0x5Cu, V0 & 0xFFFu, 36150);
        SH(S0 + D_TIMER, LHU(S0 + D_TIMER) + 5u, 36150);
    } else {
        PRESS(S0, LHU(BUTTONS_EVADE + 2u * LBU(S2 + R_NUMBER)), 3614C);
    }
steer:
    A0 = SX16(S1);
    SCALL(F_DIRECTION_BITS, 36154);
    SW(S0 + D_HELD, LW(S0 + D_HELD) | V0, 36154);
    SB(S2 + R_TOUCHED, 0u, 36154);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_362C4 = PSX_KCOST(18, 6),
    C_362C8 = PSX_KCOST(6, 1),
    C_362CC = PSX_KCOST(6, 1),
};

/* Away from the target. s0 = decision record; the heading in a0. */
PSX_ROUTINE(func_800362C4) {
    PSX_ENTER(func_800362C4);
    EBLOCK(362C4);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 362C4);
    S0 = A0;
    T2 = RECORD_AT(A1);
    T0 = LW(S0 + D_TARGET);
    T1 = LW(T0 + R_PARENT);
    if (T1 != 0u || T0 == 0u) {
        SH(S0 + D_STEP, 0u, 362C4);
        goto out;
    }
    if (!COUNT_DOWN(S0, 362C4)) {
        A0 = LHU(LW(T2 + R_NODE) + 0x5Cu);
    } else {
        A0 = T2;
        A1 = T0;
        SCALL(F_HEADING, 362C8);
        RELOAD(S0, 362C8);
        A0 = V0 + 0x800u;
    }
    A0 = SX16(A0);
    SCALL(F_DIRECTION_BITS, 362CC);
    SW(S0 + D_HELD, LW(S0 + D_HELD) | V0, 362CC);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum {
    C_3670C = PSX_KCOST(16, 2),
    C_36710 = PSX_KCOST(30, 12),
    C_36714 = PSX_KCOST(24, 6),
};

/* The first object (of the first 47) that travels at the character or
 * comes near it. s0 = the character's record, s1/s2 = its x and z low
 * halves, s3 = object record, s4 = index, s5 = part type. */
PSX_ROUTINE(func_8003670C) {
    PSX_ENTER(func_8003670C);
    EBLOCK(3670C);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 3670C);
    S0 = A0;
    S1 = LH(S0 + R_X);
    S2 = LH(S0 + R_Z);
    S3 = OBJECT_BASE;
    S4 = 0u;
    SBLOCK(36710);
    if (!SLT(S4, 47u)) {
        V0 = 0u;
        goto out;
    }
    T0 = LW(S3 + R_NODE);
    if (T0 == 0u) goto next;
    T1 = LH(T0 + N_STATE);
    if (T1 == 0u || T1 == 4u) goto next;
    T2 = LHU(T0 + N_FLAGS);
    if (T2 & 4u) goto next;
    if (LW(S3 + R_PARENT) != 0u) goto next;
    if (LBU(S3 + R_OWNER) == LBU(S0 + R_NUMBER) + 1u && (T2 & 1u) == 0u) goto next;
    S5 = LHU(T0 + N_TYPE);
    if (S5 == 6u || S5 == 0x24u) goto next;
    if (T2 & 0x40u) goto next;
    if ((int32_t)LW(S3 + 0x70u) >> 12 == 0) goto next;
    if (LH(S3 + R_HEIGHT) == 0u) goto next;
    A0 = S3;
    A1 = S0;
    SCALL(F_HEADING, 36714);
    T0 = S1 - LW(S3 + R_X);
    T1 = S2 - LW(S3 + R_Z);
    T2 = MUL_ADD(T0, T0, T1, T1);
    if (((V0 + 0x100u - LH(S3 + 0x74u)) & 0xFFFu) < 0x200u || !SLT(2249999u, T2)) {
        SW(BOX_GAP_X, SX16(V0), 36714);
        SW(BOX_GAP_Z, T2, 36714);
        V0 = S3;
        goto out;
    }
    if ((S5 == 7u || S5 == 0x21u) && !SLT(8294400u, T2)) {
        SW(BOX_GAP_Z, 0u, 36714);
        SW(BOX_GAP_X, 0u, 36714);
        V0 = S3;
        goto out;
    }
next:
    S3 += 0x80u;
    S4 += 1u;
    RGOTO(36710);
out:
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

enum {
    C_368F8 = PSX_KCOST(16, 4),
    C_368FC = PSX_KCOST(30, 10),
    C_36900 = PSX_KCOST(6, 1),
};

/* The threat check. s0 = decision record, s1 = the character's record. */
PSX_ROUTINE(func_800368F8) {
    PSX_ENTER(func_800368F8);
    EBLOCK(368F8);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 368F8);
    S0 = A0;
    S1 = A1;
    if ((LW(S0 + D_LEVEL) & 0x1100u) != 0x100u) goto out;
    if ((LBU(DECISION_CONTROL) & 0x80u) == 0u && LH(SIDE0_IN_PLAY) == 0u) goto out;
    A0 = S1;
    SCALL(F_THREAT, 368FC);
    if (V0 == 0u) goto out;
    T0 = LW(V0 + R_NODE);
    T1 = LW(BOX_GAP_Z);
    T2 = LBU(S1 + R_NUMBER);
    if ((!SLT(LW(T0 + 0x28u), 0u) && (LHU(T0 + N_FLAGS) & 1u) && !SLT(6u, LH(T0 + N_STATE))) || T1 == 0u) {
        T3 = LHU(BUTTONS_REACH + 2u * T2);
        SH(S0 + D_STEP, 9u, 368FC);
        SW(S0 + D_TARGET, V0, 368FC);
        SH(S0 + D_TIMER, 1u, 368FC);
        SW(S0 + D_PRESSED, T3, 368FC);
        SW(S0 + D_HELD, T3, 368FC);
        goto out;
    }
    A0 = LHU(BOX_GAP_X);
    T3 = (A0 - LHU(V0 + 0x74u)) & 0xFFFu;
    if (!SLT(2249999u, T1) && (LBU(S0 + D_FLAGS) & 0x40u) == 0u)
        PRESS(S0, LHU(BUTTONS_EVADE + 2u * T2), 368FC);
    if (SLT(810000u, T1)) A0 = SLT(T3, 0x800u) ? A0 + 0x400u : A0 - 0x400u;
    A0 = SX16(A0);
    SCALL(F_DIRECTION_BITS, 36900);
    SW(S0 + D_HELD, LW(S0 + D_HELD) | V0, 36900);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}
