/* The running throw (object state 16). Kinds 0..2 arc up spinning, and
 * where they land run along the ground toward the point where the record
 * chosen at the throw stood then, glancing off what they touch and slowing
 * every frame until the speed is spent or a character is struck. Kinds
 * above 2 are the catcher: the same arc without contacts, a companion that
 * follows it from the top of the flight, then a roam on the ground (homing
 * for kind 4, at random inside the play area for the others) that catches
 * the first character it touches, until its time is up. Only the entries
 * are given: call returns are synthetic (../README.md), charges are
 * estimates. */
#include "throw_frame.h"

#define F_CATCH_LAUNCH 0x8003F784u
#define F_CATCH_FRAME 0x8003F8D8u

#define COMPANION_MODEL 0x80082544u
#define RUN_TURN 0xFFFFFFC0u /* -64: the path turns toward the point */
#define NO_CATCH_TYPE 14u

/* The launch both kinds share: speed 0x600000 along the heading (s3), the
 * target from the thrower's (s2) view cone, the part type's collision
 * sizes, no owner, and an upward velocity of 384. */
#define RUN_AIM(pc, b_cone, b_sin, b_cos)                         \
    SW(S0 + R_SPEED, 0x600000u, pc);                              \
    SW(S0 + R_HEADING, S3, pc);                                   \
    A0 = S2;                                                      \
    A1 = SX16(S3);                                                \
    SCALL(F_VIEW_CONE, b_cone);                                   \
    SW(S0 + R_TARGET, V0, b_cone);                                \
    V1 = COLLISION_SIZES + LHU(S1 + P_TYPE) * 6u;                 \
    SH(S0 + R_OFFSET, LHU(V1), b_cone);                           \
    SH(S0 + R_HEIGHT, LHU(V1 + 2u), b_cone);                      \
    SH(S0 + R_RADIUS, LHU(V1 + 4u), b_cone);                      \
    SB(S0 + R_OWNER, 0u, b_cone);                                 \
    A0 = S3;                                                      \
    SCALL(F_SINE, b_sin);                                         \
    ALONG(S1, P_VX, 0x600u, b_sin);                               \
    A0 = S3;                                                      \
    SCALL(F_COSINE, b_cos);                                       \
    ALONG(S1, P_VZ, 0x600u, b_cos);                               \
    SW(S1 + P_VY, 0xFE800000u, b_cos)

/* The spin about y, levelled in x and z, and the matrix. */
#define RUN_SPIN(pc, b)                                           \
    SH(S0 + R_ROLL, 0u, pc);                                      \
    SH(S0 + R_ANGLES, 0u, pc);                                    \
    SH(S0 + R_YAW, LHU(S0 + R_YAW) - 0x200u, pc);                 \
    A0 = S0 + R_ANGLES;                                           \
    A1 = S0 + 4u;                                                 \
    SCALL(F_MATRIX, b)

/* The velocity along heading s4 at whole speed step `step`. */
#define RUN_VELOCITY(step, b_sin, b_cos)                          \
    A0 = S4;                                                      \
    SCALL(F_SINE, b_sin);                                         \
    ALONG(S1, P_VX, (step), b_sin);                               \
    A0 = S4;                                                      \
    SCALL(F_COSINE, b_cos);                                       \
    ALONG(S1, P_VZ, (step), b_cos)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3F3CC = PSX_KCOST(16, 1),
    C_3F3D0 = PSX_KCOST(1, 0),
    C_3F3D4 = PSX_KCOST(14, 4),
    C_3F3D8 = PSX_KCOST(6, 0),
    C_3F3DC = PSX_KCOST(10, 0),
    C_3F3E0 = PSX_KCOST(1, 0),
};

/* Kinds above 2 go to the catcher's launch; the others aim and get an
 * attached effect. s3 = heading, s4 = kind. */
PSX_ROUTINE(func_8003F3CC) {
    PSX_ENTER(func_8003F3CC);
    BLOCK(3F3CC);
    THROW_OPEN(3F3CC);
    S3 = A3;
    S4 = LW(SP + THROW_ARG5);
    if (SLT(2u, S4)) {
        SAME_LAUNCH(F_CATCH_LAUNCH, S4, 3F3CC, 3F3D0);
        goto out;
    }
    RUN_AIM(3F3CC, 3F3D4, 3F3D8, 3F3DC);
    A0 = S0;
    A1 = 0xF3u;
    A2 = 1u;
    SCALL(F_EFFECT, 3F3E0);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- Per frame ---------------------------------------------------------------- */

enum {
    C_3F518 = PSX_KCOST(16, 0),
    C_3F51C = PSX_KCOST(1, 0),
    C_3F520 = PSX_KCOST(6, 1),
    C_3F524 = PSX_KCOST(8, 2),
    C_3F528 = PSX_KCOST(30, 8),
    C_3F52C = PSX_KCOST(5, 1),
    C_3F530 = PSX_KCOST(6, 0),
    C_3F534 = PSX_KCOST(10, 0),
    C_3F538 = PSX_KCOST(2, 0),
    C_3F53C = PSX_KCOST(12, 4),
    C_3F540 = PSX_KCOST(4, 0),
    C_3F544 = PSX_KCOST(14, 3),
    C_3F548 = PSX_KCOST(1, 0),
    C_3F54C = PSX_KCOST(3, 0),
};

/* Kinds above 2 go to the catcher. Flight: a move with gravity until the
 * ground, where the object takes its type's landing level, a quarter turn,
 * the run's speed and the target's position as a packed point. Run: along
 * the heading against the characters (kind 2) or every record, turning
 * toward the point or a quarter on a contact, slowing by 0x80000 >> kind;
 * spent or striking a character it lets go. s3 = record touched, s4 =
 * heading. */
PSX_ROUTINE(func_8003F518) {
    PSX_ENTER(func_8003F518);
    BLOCK(3F518);
    THROW_OPEN(3F518);
    if (SLT(2u, S2)) {
        SCALL(F_CATCH_FRAME, 3F51C);
        goto out;
    }
    RUN_SPIN(3F518, 3F520);
    if (LH(S1 + P_PHASE) == 0u) {
        A0 = S0;
        A1 = S1;
        A2 = FLIGHT_GRAVITY;
        SCALL(F_MOVE_CONTACT, 3F524);
        if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto out;
        A0 = 0x1095u;
        SCALL(F_AUDIO, 3F528);
        V0 = LH(REST_HEIGHTS + (LHU(S1 + P_TYPE) << 1));
        SW(S0 + R_Y, V0, 3F528);
        SH(S1 + P_IY, V0, 3F528);
        SW(S1 + P_VY, 0u, 3F528);
        SW(S0 + R_SPEED, 0x1000000u, 3F528);
        SW(S0 + R_HEADING, (LW(S0 + R_HEADING) + 0x400u) & 0xFFFu, 3F528);
        V1 = LW(RECORDS + R_PART + (LW(S0 + R_TARGET) << 7));
        SW(S0 + R_TARGET, (LH(V1 + P_IX) << 16) + LH(V1 + P_IZ), 3F528);
        A0 = S0;
        SCALL(F_IMPACT, 3F52C);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3F52C);
        goto out;
    }
    S4 = LH(S0 + R_HEADING);
    RUN_VELOCITY(WHOLE_STEP(LW(S0 + R_SPEED)), 3F530, 3F534);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    if (S2 == 2u) {
        SCALL(F_MOVE_CHARS, 3F538);
    } else {
        SCALL(F_MOVE_CONTACT, 3F53C);
    }
    S3 = V0;
    if (SLT(S3, 0u)) {
        V1 = LW(S0 + R_TARGET);
        A0 = SX16((V1 >> 16) - LHU(S1 + P_IX));
        A1 = SX16(V1 - LHU(S1 + P_IZ));
        SCALL(F_ATAN2, 3F540);
        A0 = V0 & 0xFFFu;
        A1 = S4;
        A2 = RUN_TURN;
        SCALL(F_TURN_TOWARD, 3F544);
        V0 = SX16(V0);
    } else {
        V0 = (LW(S0 + R_HEADING) + 0x400u) & 0xFFFu;
    }
    SW(S0 + R_HEADING, V0, 3F544);
    V0 = LW(S0 + R_SPEED) - SRA(0x80000u, S2);
    SW(S0 + R_SPEED, V0, 3F544);
    if (!SLT(V0, 1u) && S3 >= 4u) goto out;
    A0 = 0x1096u;
    SCALL(F_AUDIO, 3F548);
    SCALL(F_LOADER_STEP, 3F54C);
    SH(S1 + P_STATE, 3u, 3F54C);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- The catcher's launch --------------------------------------------------------- */

enum {
    C_3F784 = PSX_KCOST(14, 0),
    C_3F788 = PSX_KCOST(6, 0),
    C_3F78C = PSX_KCOST(14, 4),
    C_3F790 = PSX_KCOST(6, 0),
    C_3F794 = PSX_KCOST(12, 1),
};

/* The running throw's aim after an attached effect; the object's hits
 * deal 40. s3 = heading. */
PSX_ROUTINE(func_8003F784) {
    PSX_ENTER(func_8003F784);
    BLOCK(3F784);
    THROW_OPEN(3F784);
    S3 = A3;
    A0 = S0;
    A1 = 0xF3u;
    A2 = 1u;
    SCALL(F_EFFECT, 3F788);
    RUN_AIM(3F788, 3F78C, 3F790, 3F794);
    SH(OBJ_SIDES + 2u + (LBU(S0 + R_INDEX) << 2), 40u, 3F794);
    THROW_CLOSE();
    RETURN();
}

/* ---- The catcher per frame -------------------------------------------------------- */

enum {
    C_3F8D8 = PSX_KCOST(18, 1),
    C_3F8DC = PSX_KCOST(8, 2),
    C_3F8E0 = PSX_KCOST(16, 2),
    C_3F8E4 = PSX_KCOST(14, 4),
    C_3F8E8 = PSX_KCOST(12, 0),
    C_3F8EC = PSX_KCOST(6, 1),
    C_3F8F0 = PSX_KCOST(8, 1),
    C_3F8F4 = PSX_KCOST(6, 0),
    C_3F8F8 = PSX_KCOST(2, 0),
    C_3F8FC = PSX_KCOST(4, 0),
    C_3F900 = PSX_KCOST(6, 0),
    C_3F904 = PSX_KCOST(2, 0),
    C_3F908 = PSX_KCOST(4, 1),
    C_3F90C = PSX_KCOST(2, 0),
    C_3F910 = PSX_KCOST(1, 0),
    C_3F914 = PSX_KCOST(2, 0),
    C_3F918 = PSX_KCOST(12, 2),
    C_3F91C = PSX_KCOST(2, 0),
    C_3F920 = PSX_KCOST(4, 0),
    C_3F924 = PSX_KCOST(6, 1),
};

/* Rise until the vertical speed is no longer upward, then fall untouchable
 * from the top, where the display marks go on and a companion is made (kind
 * 4 scales the companion's parts that exist: the model may give only one);
 * on the ground roam with a timer, homing (kind 4) or at random and back
 * toward the middle outside the play area. Each frame a move without
 * contacts and a contact scan: past the rise a character not of type 14 is
 * caught and held 40 frames. s3 = gravity (then the caught character),
 * s4 = heading. */
PSX_ROUTINE(func_8003F8D8) {
    PSX_ENTER(func_8003F8D8);
    BLOCK(3F8D8);
    THROW_OPEN(3F8D8);
    RUN_SPIN(3F8D8, 3F8DC);
    S3 = FLIGHT_GRAVITY;
    V0 = LH(S1 + P_PHASE);
    if (V0 == 0u) {
        if (SLT(LW(S1 + P_VY), 0u)) goto move;
        A0 = 0x109Au;
        SCALL(F_AUDIO, 3F8E0);
        SH(S0 + R_RADIUS, 0x200u, 3F8E0);
        SH(S0 + R_OFFSET, 0u, 3F8E0);
        SH(S0 + R_HEIGHT, 0u, 3F8E0);
        SB(S0 + R_TYPE_BYTE, 0xFFu, 3F8E0);
        SH(S1 + P_FLAGS, (LHU(S1 + P_FLAGS) & 0xFFFEu) | 2u, 3F8E0);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3F8E0);
        A0 = S0;
        A1 = COMPANION_MODEL;
        SCALL(F_FROM_BLOCK, 3F8E4);
        SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 3F8E4);
        if (S2 == 4u && V0 != 0u) {
            V1 = LW(V0 + R_PART);
            if (V1 != 0u) {
                SB(V1 + P_SIZE, 20u, 3F8E4);
                if (LBU(V0 + R_PARTS) >= 2u && LW(V1 + 4u) != 0u) SB(LW(V1 + 4u) + P_SIZE, 20u, 3F8E4);
            }
        }
        goto move;
    }
    if (V0 == 1u) {
        if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto move;
        V0 = LH(S0 + R_OFFSET);
        SW(S0 + R_Y, V0, 3F8E4);
        SH(S1 + P_IY, V0, 3F8E4);
        SW(S1 + P_VY, 0u, 3F8E4);
        SH(S0 + R_HEIGHT, 0x400u, 3F8E4);
        A0 = S0;
        SCALL(F_IMPACT, 3F8E8);
        SW(S0 + R_SPEED, S2 == 4u ? 0x300000u : 0xC00000u, 3F8E8);
        SH(S1 + P_COUNT, S2 == 4u ? 240u : 150u, 3F8E8);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3F8E8);
        S3 = 0u;
        goto move;
    }
    S3 = 0u;
    S4 = LH(S0 + R_HEADING);
    RUN_VELOCITY(SRA(LW(S0 + R_SPEED), 12), 3F8EC, 3F8F0);
    if (S2 == 4u) {
        A0 = RECORDS + (LW(S0 + R_TARGET) << 7);
        A1 = S0;
        SCALL(F_HEADING_TO, 3F8F4);
        A0 = SX16(V0);
        A1 = S4;
        A2 = RUN_TURN;
        SCALL(F_TURN_TOWARD, 3F8F8);
        V0 = SX16(V0);
    } else {
        A0 = S0;
        SCALL(F_OUTSIDE, 3F8FC);
        if (V0 == 0u) {
            SCALL(F_RANDOM, 3F900);
            V0 = (S4 - 0x100u + (V0 & 0x1FFu)) & 0xFFFu;
        } else {
            A0 = LW(S0 + R_X);
            A1 = LW(S0 + R_Z);
            SCALL(F_ATAN2, 3F904);
            V0 &= 0xFFFu;
        }
    }
    SW(S0 + R_HEADING, V0, 3F904);
    V0 = SX16(LHU(S1 + P_COUNT) - 1u);
    SH(S1 + P_COUNT, V0, 3F904);
    if (V0 == 0xFFFFFFFFu) {
        A0 = 0x109Bu;
        SCALL(F_AUDIO, 3F908);
        A0 = LHU(S1 + P_TYPE);
        SCALL(F_TYPE_COUNT, 3F90C);
        A0 = S0;
        SCALL(F_RELEASE, 3F910);
        goto out;
    }
move:
    A0 = S0;
    A1 = S1;
    A2 = S3;
    SCALL(F_MOVE, 3F914);
    A0 = S0;
    SCALL(F_SCAN, 3F918);
    S3 = V0;
    if (S3 >= 4u || LH(S1 + P_PHASE) == 0u || LB(CHAR_SIDES + S3 * 24u + 0x15u) == NO_CATCH_TYPE) goto out;
    A0 = 0x109Bu;
    SCALL(F_AUDIO, 3F91C);
    A0 = 0x109Au;
    SCALL(F_AUDIO, 3F920);
    A0 = S0;
    A1 = S3;
    SCALL(F_CATCH, 3F924);
    SH(S0 + R_HEIGHT, 0u, 3F924);
    SH(LW(S0 + R_PART) + P_COUNT, 40u, 3F924);
out:
    THROW_CLOSE();
    RETURN();
}
