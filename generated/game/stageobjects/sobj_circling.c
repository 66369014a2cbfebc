/* The circling objects (part type 0x23): their creation on the circle of
 * radius 6666 below the floor, the type handler with its state table and
 * heading turn, and the five states: circle, leap, roam, run out, strike,
 * with the strike's effect. The guest code gives the extents, frames, the
 * creation's loop head and exit and the handler's return address: other
 * call returns have synthetic resume addresses and estimated charges. */
#include "stage_objects.h"

#define F_TOGGLE_PARTS 0x8002F9A8u
#define F_MODEL_SET 0x8002F9ECu
#define F_MOTION_FRAME 0x8002F720u
#define F_MOVE_COLLIDE 0x80038490u
#define F_OUTSIDE 0x8001A2FCu
#define F_STRIKE 0x800349FCu
#define STATE_TABLE 0x800793A4u
#define CIRCLE_SIZES 0x80078986u

/* A point of the circle at angle a: x = cos a x 6666 >> 12 and z = -(sin a
 * x 6666) >> 12, each into the node's halfword and the record's word. */
#define CIRCLE_X(rec, part, c, pc)                                          \
    do {                                                                    \
        T0 = (uint32_t)((int32_t)((c) * 6666u) >> 12);                      \
        SH((part) + N_X, T0, pc);                                           \
        SW((rec) + R_X, SX16(T0), pc);                                      \
    } while (0)
#define CIRCLE_Z(rec, part, s, pc)                                          \
    do {                                                                    \
        T0 = (uint32_t)((int32_t)(0u - (s) * 6666u) >> 12);                 \
        SH((part) + N_Z, T0, pc);                                           \
        SW((rec) + R_Z, SX16(T0), pc);                                      \
    } while (0)

/* ---- Creation ---------------------------------------------------------------------- */

enum {
    C_34184 = PSX_KCOST(10, 0),
    C_341B0 = PSX_KSPAN(G(341B0), G(341C0), 0),
    C_34188 = PSX_KCOST(6, 0),
    C_3418C = PSX_KCOST(4, 0),
    C_34190 = PSX_KCOST(12, 3),
    C_34194 = PSX_KCOST(16, 3),
    C_34198 = PSX_KCOST(20, 3),
    C_3419C = PSX_KCOST(10, 0),
    C_341A0 = PSX_KCOST(16, 0),
    C_34360 = PSX_KSPAN(G(34360), G(34388), 7),
};

/* Three objects a third of a turn apart. s4 = i, s3 = record, s2 = part
 * node, s5 = the type's sizes, s0 = the angle. */
PSX_ROUTINE(func_80034184) {
    PSX_ENTER(func_80034184);
    EBLOCK(34184);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 34184);
    S4 = 0u;
    S5 = CIRCLE_SIZES;
    RBLOCK(341B0);
    SCALL(F_FREE_RECORD, 34188);
    S3 = V0;
    if (S3 == 0u) {
        psx_play_note_guard(G(34188), "object");
        goto next;
    }
    A0 = S3;
    A1 = 0x8017C660u;
    SCALL(F_BIND, 3418C);
    A0 = S3;
    SCALL(F_TOGGLE_PARTS, 34190);
    S2 = LW(S3 + R_NODE);
    SH(S2 + N_MARKS, LHU(S2 + N_MARKS) | N_ANCHOR, 34190);
    SH(S2 + N_FLAGS, LHU(S2 + N_FLAGS) | 0xD0u, 34190);
    A0 = S3;
    A1 = 0u;
    SCALL(F_MOTION, 34194);
    SH(S3 + R_TOP, LHU(S5), 34194);
    SH(S3 + R_HEIGHT, LHU(S5 + 2u), 34194);
    SH(S3 + R_RADIUS, LHU(S5 + 4u), 34194);
    SH(S2 + N_TYPE, 0x23u, 34194);
    SH(S2 + N_STATE, 0u, 34194);
    SH(S2 + N_BEHAVIOUR, 0u, 34194);
    SCALL(F_RANDOM, 34198);
    SH(S2 + N_TIMER, 150u * (S4 + 1u) + (V0 & 0xFFu), 34198);
    SW(OBJECT_SIDES + 4u * LBU(S3 + R_NUMBER), LW(0x80078A2Cu), 34198);
    S0 = DIVS_3(4096u * S4);
    A0 = S0 & 0xFFFFu;
    SCALL(F_COSINE, 3419C);
    CIRCLE_X(S3, S2, V0, 3419C);
    SH(S2 + 0x1Eu, 256u, 3419C);
    SW(S3 + R_Y, 256u, 3419C);
    A0 = S0 & 0xFFFFu;
    SCALL(F_SINE, 341A0);
    CIRCLE_Z(S3, S2, V0, 341A0);
    SW(S3 + 0x74u, S0 & 0xFFFu, 341A0);
    SH(S3 + R_HEADING, S0 & 0xFFFu, 341A0);
next:
    S4 += 1u;
    if (!SLT(2u, S4)) RGOTO(341B0);
    RBLOCK(34360);
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Type handler ------------------------------------------------------------------- */

enum {
    C_34388 = PSX_KCOST(12, 2),
    C_343BC = PSX_KSPAN(G(343BC), G(343D0), 1),
    C_3438C = PSX_KCOST(6, 0),
    C_34390 = PSX_KCOST(6, 2),
};

/* The state's handler, then the heading turned toward the goal but in
 * motion 3. s0 = record. */
PSX_ROUTINE(func_80034388) {
    PSX_ENTER(func_80034388);
    EBLOCK(34388);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 34388);
    S0 = A0;
    T0 = LW(STATE_TABLE + 4u * LH(A1 + N_BEHAVIOUR));
    RCALL(T0, 343BC);
    if (LBU(S0 + 0x61u) == 3u) goto out;
    A0 = LH(S0 + 0x74u);
    A1 = LH(S0 + R_HEADING);
    A2 = 0x80u;
    SCALL(F_TURN, 3438C);
    SH(S0 + R_HEADING, V0, 3438C);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 34390);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- State 0: circle ---------------------------------------------------------------- */

enum {
    C_34400 = PSX_KCOST(10, 2),
    C_34404 = PSX_KCOST(16, 3),
    C_34408 = PSX_KCOST(10, 0),
    C_3440C = PSX_KCOST(10, 0),
    C_34410 = PSX_KCOST(4, 0),
    C_34414 = PSX_KCOST(4, 0),
    C_34418 = PSX_KCOST(4, 0),
    C_3441C = PSX_KCOST(16, 0),
    C_34420 = PSX_KCOST(6, 0),
    C_34424 = PSX_KCOST(10, 1),
};

/* s0 = record, s1 = part node, s2 = the angle. */
PSX_ROUTINE(func_80034400) {
    PSX_ENTER(func_80034400);
    EBLOCK(34400);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 34400);
    S0 = A0;
    S1 = A1;
    A0 = 0u - LW(S0 + R_Z);
    A1 = LW(S0 + R_X);
    SCALL(F_ATAN2, 34404);
    S2 = V0;
    T0 = (LHU(S1 + N_TIMER) - 1u) & 0xFFFFu;
    SH(S1 + N_TIMER, T0, 34404);
    if (T0 != 0u) {
        S2 = (S2 + 8u) & 0xFFFu;
        SH(S1 + 0x1Eu, 256u, 34404);
        SW(S0 + R_Y, 256u, 34404);
        if (LW(S0 + 0x74u) != LH(S0 + R_HEADING)) goto out;
        A0 = S2;
        SCALL(F_COSINE, 34408);
        CIRCLE_X(S0, S1, V0, 34408);
        A0 = S2;
        SCALL(F_SINE, 3440C);
        CIRCLE_Z(S0, S1, V0, 3440C);
        SW(S0 + 0x74u, S2, 3440C);
        goto out;
    }
    A0 = 0x10FBu;
    SCALL(F_AUDIO, 34410);
    A0 = S0;
    A1 = 3u;
    SCALL(F_MODEL_SET, 34414);
    A0 = S0;
    SCALL(F_TOGGLE_PARTS, 34418);
    A0 = S0;
    A1 = 1u;
    SCALL(F_MOTION, 3441C);
    S2 = (S2 + 0x400u) & 0xFFFu;
    SH(S1 + 0x1Eu, 0u, 3441C);
    SW(S0 + R_Y, 0u, 3441C);
    SW(S0 + 0x74u, S2, 3441C);
    SW(S0 + 0x70u, 0x800000u, 3441C);
    A0 = S2;
    SCALL(F_SINE, 34420);
    SW(S1 + N_VELOCITY_X, (0u - V0) << 11, 34420);
    A0 = S2;
    SCALL(F_COSINE, 34424);
    SW(S1 + N_VELOCITY_Z, (0u - V0) << 11, 34424);
    SW(S1 + N_VELOCITY_Y, 0xFEE80000u, 34424);
    SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 34424);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- State 1: leap ----------------------------------------------------------------- */

enum {
    C_345A0 = PSX_KCOST(10, 0),
    C_345A4 = PSX_KCOST(12, 2),
    C_345A8 = PSX_KCOST(4, 0),
};

/* s0 = record, s1 = part node. */
PSX_ROUTINE(func_800345A0) {
    PSX_ENTER(func_800345A0);
    EBLOCK(345A0);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 345A0);
    S0 = A0;
    S1 = A1;
    A2 = 0x1C0000u;
    SCALL(F_MOVE_COLLIDE, 345A4);
    if (SLT(LW(S0 + R_Y), 0u)) {
        A0 = S0;
        A1 = 0u;
        SCALL(F_MOTION_FRAME, 345A8);
        goto out;
    }
    SH(S1 + 0x1Eu, 0u, 345A4);
    SW(S0 + R_Y, 0u, 345A4);
    SB(S0 + 0x63u, 0x80u, 345A4);
    SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 345A4);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- State 2: roam ----------------------------------------------------------------- */

enum {
    C_34618 = PSX_KCOST(10, 1),
    C_3461C = PSX_KCOST(10, 1),
    C_34620 = PSX_KCOST(8, 0),
    C_34624 = PSX_KCOST(8, 0),
    C_34628 = PSX_KCOST(4, 0),
    C_3462C = PSX_KCOST(4, 0),
    C_34630 = PSX_KCOST(4, 0),
    C_34634 = PSX_KCOST(4, 0),
    C_34638 = PSX_KCOST(6, 2),
    C_3463C = PSX_KCOST(2, 0),
    C_34640 = PSX_KCOST(12, 1),
    C_34644 = PSX_KCOST(6, 0),
    C_34648 = PSX_KCOST(10, 0),
};

/* s0 = record, s1 = part node, s2 = the record touched, s3 = heading. */
PSX_ROUTINE(func_80034618) {
    PSX_ENTER(func_80034618);
    EBLOCK(34618);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 34618);
    S0 = A0;
    S1 = A1;
    if ((LW(RUNNING_COUNT_WORD) & 0x1Fu) == 0u) {
        SCALL(F_RANDOM, 3461C);
        SW(S0 + 0x74u, ((V0 & 0xFFu) + LH(S0 + R_HEADING) - 0x80u) & 0xFFFu, 3461C);
    }
    S3 = LW(S0 + 0x74u);
    SW(S1 + N_HEADING, S3, 3461C);
    SW(S0 + 0x70u, 0xC0000u, 3461C);
    A0 = S3 & 0xFFFFu;
    SCALL(F_SINE, 34620);
    SW(S1 + N_VELOCITY_X, (0u - V0) * 192u, 34620);
    SW(S1 + N_VELOCITY_Y, 0u, 34620);
    A0 = S3 & 0xFFFFu;
    SCALL(F_COSINE, 34624);
    SW(S1 + N_VELOCITY_Z, (0u - V0) * 192u, 34624);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_GRAVITY, 34628);
    A0 = S0;
    SCALL(F_SCAN_PUSH_ALL, 3462C);
    S2 = V0;
    A0 = S0;
    SCALL(F_OUTSIDE, 34630);
    if (V0 != 0u) {
        A0 = 0x10FAu;
        SCALL(F_AUDIO, 34634);
        A0 = S0;
        A1 = 2u;
        SCALL(F_MOTION, 34638);
        A0 = LW(S0 + R_X);
        A1 = LW(S0 + R_Z);
        SCALL(F_ATAN2, 3463C);
        S3 = V0;
        SCALL(F_RANDOM, 34640);
        SW(S0 + 0x74u, ((V0 & 0x200u) + S3 - 0x100u) & 0xFFFu, 34640);
        SB(S0 + R_TOUCHED, 0u, 34640);
        SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 34640);
        goto out;
    }
    if (SLT(S2, 0u)) goto out;
    T0 = LHU(LW(0x800DB1B8u + 0x80u * S2) + N_TYPE);
    if ((T0 == 0x23u || T0 == 7u) && SLT(3u, S2)) goto out;
    A0 = S0;
    A1 = 4u;
    SCALL(F_MOTION, 34644);
    A0 = S0;
    A1 = RECORD_AT(S2);
    SCALL(F_HEADING, 34648);
    SW(S0 + 0x74u, SX16(V0), 34648);
    SH(S0 + R_HEADING, V0, 34648);
    SW(S0 + 0x7Cu, S2, 34648);
    SH(S1 + N_BEHAVIOUR, 4u, 34648);
out:
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

/* ---- State 3: run out -------------------------------------------------------------- */

enum {
    C_347DC = PSX_KCOST(12, 1),
    C_347E0 = PSX_KCOST(14, 2),
    C_347E4 = PSX_KCOST(8, 0),
    C_347E8 = PSX_KCOST(10, 0),
    C_347EC = PSX_KCOST(4, 0),
    C_347F0 = PSX_KCOST(16, 4),
    C_347F4 = PSX_KCOST(4, 0),
    C_347F8 = PSX_KCOST(4, 0),
    C_347FC = PSX_KCOST(4, 0),
    C_34800 = PSX_KCOST(4, 0),
    C_34804 = PSX_KCOST(8, 1),
};

/* s0 = record, s1 = part node, s2 = speed then heading, s3 = k. */
PSX_ROUTINE(func_800347DC) {
    PSX_ENTER(func_800347DC);
    EBLOCK(347DC);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 347DC);
    S0 = A0;
    S1 = A1;
    S2 = 0xA00000u;
    if (LBU(S0 + R_TOUCHED) != 0u) {
        S2 = 0x600000u;
        A1 = 3u;
        SCALL(F_MOTION, 347E0);
    }
    SW(S0 + 0x70u, S2, 347E0);
    S2 = LHU(S0 + 0x74u);
    S3 = (uint32_t)((int32_t)LW(S0 + 0x70u) >> 12);
    A0 = S2;
    SCALL(F_SINE, 347E4);
    SW(S1 + N_VELOCITY_X, MUL(S3, 0u - V0), 347E4);
    SW(S1 + N_VELOCITY_Y, 0u, 347E4);
    A0 = S2;
    SCALL(F_COSINE, 347E8);
    SW(S1 + N_VELOCITY_Z, MUL(S3, 0u - V0), 347E8);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_COLLIDE, 347EC);
    if (!SLT(V0, 0u)) {
        S2 = V0;
        A0 = 0x10FCu;
        SCALL(F_AUDIO, 347F0);
        SB(S0 + R_TOUCHED, S2 + 1u, 347F0);
    }
    T0 = LW(S0 + R_X);
    T1 = LW(S0 + R_Z);
    if (!SLT(0x2A60863u, MUL_ADD(T0, T0, T1, T1))) goto out;
    A0 = 0x10FBu;
    SCALL(F_AUDIO, 347F4);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MODEL_SET, 347F8);
    A0 = S0;
    SCALL(F_TOGGLE_PARTS, 347FC);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MOTION, 34800);
    SB(S0 + 0x63u, 0u, 34800);
    SCALL(F_RANDOM, 34804);
    SH(S1 + N_TIMER, (V0 & 0xFFu) + 150u, 34804);
    SH(S1 + N_BEHAVIOUR, 0u, 34804);
out:
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

/* ---- State 4: strike --------------------------------------------------------------- */

enum {
    C_34924 = PSX_KCOST(14, 3),
    C_34928 = PSX_KCOST(4, 0),
    C_3492C = PSX_KCOST(10, 2),
    C_34930 = PSX_KCOST(4, 0),
    C_34934 = PSX_KCOST(8, 1),
};

/* s0 = record, s1 = part node, s2 = the target. */
PSX_ROUTINE(func_80034924) {
    PSX_ENTER(func_80034924);
    EBLOCK(34924);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 34924);
    S0 = A0;
    S1 = A1;
    if (LH(S1 + N_FRAME) == 2u) {
        S2 = RECORD_AT(LW(S0 + 0x7Cu));
        SH(S0 + R_RADIUS, 350u, 34924);
        A0 = S0;
        A1 = S2;
        SCALL(F_CONTACT, 34928);
        if (V0 != 0u) {
            A0 = S0;
            A1 = S2;
            SCALL(F_STRIKE, 3492C);
        }
        SH(S0 + R_RADIUS, LHU(0x800788B8u + 6u * LHU(S1 + N_TYPE)), 3492C);
    }
    if ((LHU(S1 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
    A0 = S0;
    A1 = 1u;
    SCALL(F_MOTION, 34930);
    SCALL(F_RANDOM, 34934);
    SW(S0 + 0x74u, V0 & 0xFFFu, 34934);
    SH(S1 + N_BEHAVIOUR, 2u, 34934);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_349FC = PSX_KCOST(14, 3),
    C_34A00 = PSX_KCOST(4, 0),
    C_34A04 = PSX_KCOST(4, 0),
    C_34A08 = PSX_KCOST(4, 0),
    C_34A0C = PSX_KCOST(10, 1),
    C_34A10 = PSX_KCOST(10, 0),
    C_34A14 = PSX_KCOST(4, 0),
};

/* A character gets the lifting hit; an object is re-initialised or pushed
 * along the striker's goal heading. s0 = striker, s1 = target, s2 = its
 * first part node. */
PSX_ROUTINE(func_800349FC) {
    PSX_ENTER(func_800349FC);
    EBLOCK(349FC);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 349FC);
    S0 = A0;
    S1 = A1;
    S2 = LW(S1 + R_NODE);
    if (S1 <= 0x800DB363u) {
        A1 = LBU(S1 + R_NUMBER);
        SCALL(F_HIT_LIFT, 34A00);
        goto out;
    }
    if (LHU(S2 + N_FLAGS) & 1u) {
        if (LH(S2 + N_STATE) != 0u) goto out;
        A0 = S1;
        A1 = S2;
        SCALL(F_HANDOVER, 34A04);
        A0 = 0x100Bu;
        SCALL(F_AUDIO, 34A08);
        goto out;
    }
    if (LH(S2 + N_STATE) != 0u) goto out;
    SW(S1 + 0x70u, 0xC00000u, 349FC);
    SW(S1 + 0x74u, LW(S0 + 0x74u), 349FC);
    A0 = SX16(LW(S0 + 0x74u));
    SCALL(F_SINE, 34A0C);
    SW(S2 + N_VELOCITY_X, (0u - V0) * 3072u, 34A0C);
    A0 = SX16(LW(S0 + 0x74u));
    SCALL(F_COSINE, 34A10);
    SW(S2 + N_VELOCITY_Z, (0u - V0) * 3072u, 34A10);
    SH(S2 + N_STATE, 5u, 34A10);
    A0 = 0x10E6u;
    SCALL(F_AUDIO, 34A14);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}
