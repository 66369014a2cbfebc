/* The weaving throw (object state 7). Kinds 0..2 spin along the heading
 * with a vertical wave for 48 frames, wandering at random from the 16th,
 * then dive at the nearest character (straight on when that is the
 * thrower); a contact hops the object onto what it touched while the kind
 * allows hops, and otherwise, or on the ground, it comes to rest. Kinds
 * above 2 are slammed forward and down, and their landing shakes the
 * ground. Only the entries are given: call returns and loop heads are
 * synthetic (../README.md), charges are estimates. */
#include "throw_frame.h"

#define F_SLAM_LAUNCH 0x8003F070u
#define F_SLAM 0x8003F100u

#define SHAKE_COUNT 0x800DB0F8u
#define SHAKE_ON 0x1000000u

#define WEAVE_SPEED 0x1000000u
#define DIVE_SPEED 0x1C00000u
#define DIVE_STEP 0x1C00u
#define DIVE_FALL 0x1800000u
#define HOP_RISE 0xFF200000u

/* The object's y held no lower than the ground at -offset. */
#define GROUND_CLAMP(pc)                                          \
    do {                                                          \
        V1 = 0u - LH(S0 + R_OFFSET);                              \
        if (!SLT(LH(S1 + P_IY), V1)) {                            \
            SW(S0 + R_Y, V1, pc);                                 \
            SH(S1 + P_IY, V1, pc);                                \
        }                                                         \
    } while (0)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3EC98 = PSX_KCOST(16, 1),
    C_3EC9C = PSX_KCOST(8, 0),
    C_3ECA0 = PSX_KCOST(1, 0),
    C_3ECA4 = PSX_KCOST(8, 0),
    C_3ECA8 = PSX_KCOST(1, 0),
};

/* Kinds 0..2: their sound, the weave's speed and counter and an attached
 * effect; above 2 the slam's sound and launch. s3 = heading, s4 = kind. */
PSX_ROUTINE(func_8003EC98) {
    PSX_ENTER(func_8003EC98);
    BLOCK(3EC98);
    THROW_OPEN(3EC98);
    S3 = A3;
    S4 = LW(SP + THROW_ARG5);
    if (SLT(2u, S4)) {
        A0 = 0x108Fu;
        SCALL(F_AUDIO, 3EC9C);
        SAME_LAUNCH(F_SLAM_LAUNCH, S4, 3EC9C, 3ECA0);
        goto out;
    }
    A0 = 0x108Eu;
    SCALL(F_AUDIO, 3ECA4);
    SW(S0 + R_SPEED, WEAVE_SPEED, 3ECA4);
    SH(S1 + P_COUNT, 0u, 3ECA4);
    A0 = S0;
    A1 = 0xFFu;
    A2 = 2u;
    SCALL(F_EFFECT, 3ECA8);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- Per frame ---------------------------------------------------------------- */

enum {
    C_3ED40 = PSX_KCOST(20, 1),
    C_3ED44 = PSX_KCOST(1, 0),
    C_3ED48 = PSX_KCOST(4, 0),
    C_3ED4C = PSX_KCOST(2, 0),
    C_3ED50 = PSX_KCOST(2, 0),
    C_3ED54 = PSX_KCOST(4, 1),
    C_3ED58 = PSX_KCOST(8, 1),
    C_3ED5C = PSX_KCOST(8, 2),
    C_3ED60 = PSX_KCOST(10, 1),
    C_3ED64 = PSX_KCOST(2, 0),
    C_3ED68 = PSX_KCOST(6, 1),
    C_3ED6C = PSX_KCOST(5, 0),
    C_3ED70 = PSX_KCOST(6, 0),
    C_3ED74 = PSX_KCOST(6, 1),
    C_3ED78 = PSX_KCOST(8, 0),
    C_3ED7C = PSX_KCOST(30, 8),
    C_3ED80 = PSX_KCOST(14, 2),
};

/* Kinds above 2 go to the slam. The hop drifts after the record it sits
 * on under gravity, the dive moves against the characters, the weave spins,
 * sets its speeds and counts its frames. Then the ground clamp; a contact
 * hops while the hop count is below the kind, else rests; with nothing
 * touched the ground rests. s0 = record, s1 = part, s2 = kind, s3 = the
 * record touched or -1, s4 = the weave's heading. */
PSX_ROUTINE(func_8003ED40) {
    PSX_ENTER(func_8003ED40);
    BLOCK(3ED40);
    THROW_OPEN(3ED40);
    if (SLT(2u, S2)) {
        SCALL(F_SLAM, 3ED44);
        goto out;
    }
    V0 = LH(S1 + P_PHASE);
    if (V0 == 0xFFFFFFFFu) {
        A0 = S0;
        A1 = RECORDS + (LW(S0 + R_TARGET) << 7);
        SCALL(F_FOLLOW, 3ED48);
        A0 = S0;
        A1 = S1;
        A2 = FLIGHT_GRAVITY;
        SCALL(F_MOVE_CONTACT, 3ED4C);
        S3 = V0;
        goto landed;
    }
    if (V0 != 0u) {
        A0 = S0;
        A1 = S1;
        A2 = 0u;
        SCALL(F_MOVE_CHARS, 3ED50);
        S3 = V0;
        goto landed;
    }
    SH(S0 + R_ANGLES, LHU(S0 + R_ANGLES) + 0x174u, 3ED50);
    SH(S0 + R_ROLL, LHU(S0 + R_ROLL) + 0x84u, 3ED50);
    SH(S0 + R_YAW, LHU(S0 + R_YAW) + 0x111u, 3ED50);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 3ED54);
    S4 = LH(S0 + R_HEADING);
    A0 = S4;
    SCALL(F_SINE, 3ED58);
    ALONG(S1, P_VX, SRA(LW(S0 + R_SPEED), 12), 3ED58);
    A0 = S4;
    SCALL(F_COSINE, 3ED5C);
    ALONG(S1, P_VZ, SRA(LW(S0 + R_SPEED), 12), 3ED5C);
    A0 = LH(S1 + P_COUNT) << 8;
    SCALL(F_COSINE, 3ED60);
    ALONG(S1, P_VY, 0xC00u, 3ED60);
    V0 = SX16(LHU(S1 + P_COUNT) + 1u);
    SH(S1 + P_COUNT, V0, 3ED60);
    if (!SLT(V0, 0x30u)) {
        A0 = 0x108Fu;
        SCALL(F_AUDIO, 3ED64);
        A0 = S0;
        SCALL(F_NEAREST, 3ED68);
        if (V0 == LBU(S0 + R_OWNER) - 1u) {
            SW(S0 + R_SPEED, DIVE_SPEED, 3ED68);
            A0 = S4;
            SCALL(F_SINE, 3ED6C);
            ALONG(S1, P_VX, DIVE_STEP, 3ED6C);
            A0 = S4;
            SCALL(F_COSINE, 3ED70);
            ALONG(S1, P_VZ, DIVE_STEP, 3ED70);
            SW(S1 + P_VY, DIVE_FALL, 3ED70);
        } else {
            A0 = S0;
            A1 = V0;
            A2 = DIVE_SPEED;
            A3 = DIVE_FALL;
            SCALL(F_AIM_DIVE, 3ED74);
        }
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3ED74);
        SB(S0 + R_OWNER, 0u, 3ED74);
    } else if (!SLT(V0, 0x10u)) {
        SCALL(F_RANDOM, 3ED78);
        SW(S0 + R_HEADING, (V0 & 0x3FFu) - 0x200u + S4, 3ED78);
    }
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3ED7C);
    S3 = 0xFFFFFFFFu;
landed:
    GROUND_CLAMP(3ED7C);
    if (!SLT(S3, 0u)) {
        if (!SLT(LH(S1 + P_COUNT2), S2)) goto rest;
        SW(S0 + R_TARGET, S3, 3ED7C);
        SW(S0 + R_SPEED, 0u, 3ED7C);
        V0 = SX16(0u - LH(S0 + R_OFFSET) - 1u - LHU(RECORDS + (S3 << 7) + R_HEIGHT));
        SH(S1 + P_IY, V0, 3ED7C);
        SW(S0 + R_Y, V0, 3ED7C);
        SW(S1 + P_VY, HOP_RISE, 3ED7C);
        SW(S1 + P_VZ, 0u, 3ED7C);
        SW(S1 + P_VX, 0u, 3ED7C);
        SH(S1 + P_PHASE, 0xFFFFu, 3ED7C);
        SH(S1 + P_COUNT2, LHU(S1 + P_COUNT2) + 1u, 3ED7C);
    }
    if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto out;
rest:
    SH(S0 + R_ROLL, 0u, 3ED7C);
    SH(S0 + R_ANGLES, 0u, 3ED7C);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 3ED80);
    GROUND_CLAMP(3ED80);
    LET_GO(S1, 3ED80);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- Slam launch ---------------------------------------------------------------- */

enum {
    C_3F070 = PSX_KCOST(18, 0),
    C_3F074 = PSX_KCOST(6, 0),
    C_3F078 = PSX_KCOST(8, 0),
    C_3F07C = PSX_KCOST(1, 0),
};

/* Forward at 448 and down at 320 units a frame with an attached effect.
 * s3 = heading. */
PSX_ROUTINE(func_8003F070) {
    PSX_ENTER(func_8003F070);
    BLOCK(3F070);
    THROW_OPEN(3F070);
    S3 = A3;
    SW(S0 + R_SPEED, DIVE_SPEED, 3F070);
    A0 = S3;
    SCALL(F_SINE, 3F074);
    ALONG(S1, P_VX, DIVE_STEP, 3F074);
    SW(S1 + P_VY, 0x1400000u, 3F074);
    A0 = S3;
    SCALL(F_COSINE, 3F078);
    ALONG(S1, P_VZ, DIVE_STEP, 3F078);
    A0 = S0;
    A1 = 0xFFu;
    A2 = 2u;
    SCALL(F_EFFECT, 3F07C);
    THROW_CLOSE();
    RETURN();
}

/* ---- Slam flight and quake -------------------------------------------------------- */

enum {
    C_3F100 = PSX_KCOST(14, 0),
    C_3F104 = PSX_KCOST(4, 0),
    C_3F108 = PSX_KCOST(24, 5),
    C_3F10C = PSX_KCOST(4, 1),
    C_3F110 = PSX_KCOST(10, 3),
    C_3F114 = PSX_KCOST(3, 0),
    C_3F118 = PSX_KCOST(10, 2),
    C_3F11C = PSX_KCOST(20, 5),
    C_3F120 = PSX_KCOST(12, 3),
};

/* Straight on without gravity, hitting in passing; on the ground the object
 * rests and the camera shakes. Kind 3's small quake makes idle objects of
 * types 1..5 jump and knocks up every grounded character; the large quake
 * spares the owner, type-0xE characters and those with status 0x2000, and
 * gives the others status 0x0800 for 180 frames. The quake's hits deal 0
 * (the hit value is put back after). s3 = the hit value's address, s4 =
 * its value, s5 = character number, s6 = its record. A character without
 * a first part is passed over by both quakes, where the large one would
 * write its status into low guest memory. */
PSX_ROUTINE(func_8003F100) {
    PSX_ENTER(func_8003F100);
    BLOCK(3F100);
    THROW_OPEN(3F100);
    A0 = S0;
    A1 = S1;
    SCALL(F_ORIENT, 3F104);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CONTACT, 3F108);
    V1 = 0u - LH(S0 + R_OFFSET);
    if (SLT(LH(S1 + P_IY), V1)) goto out;
    SW(S0 + R_Y, V1, 3F108);
    SH(S1 + P_IY, V1, 3F108);
    SW(S0 + R_SPEED, 0u, 3F108);
    SW(S1 + P_VZ, 0u, 3F108);
    SW(S1 + P_VX, 0u, 3F108);
    SH(S1 + P_STATE, 3u, 3F108);
    SW(PLAY_FLAGS, LW(PLAY_FLAGS) | SHAKE_ON, 3F108);
    S3 = OBJ_SIDES + (LBU(S0 + R_INDEX) << 2) + 2u;
    if (S2 == 3u) {
        A0 = 0x1090u;
        SCALL(F_AUDIO, 3F10C);
        SW(SHAKE_COUNT, 0x1Eu, 3F10C);
        for (uint32_t o = OBJECTS; o < RECORDS_END; o += 0x80u) {
            T0 = LW(o + R_PART);
            if (T0 == 0u || LHU(T0 + P_STATE) != 0u || LHU(T0 + P_TYPE) - 1u >= 5u) continue;
            SW(o + R_SPEED, 0u, 3F10C);
            SW(T0 + P_VZ, 0u, 3F10C);
            SW(T0 + P_VX, 0u, 3F10C);
            SW(T0 + P_VY, 0xFF740000u, 3F10C);
            SH(T0 + P_STATE, 3u, 3F10C);
        }
        S4 = LHU(S3);
        SH(S3, 0u, 3F10C);
        S5 = 0u;
        SBLOCK(3F110);
        S6 = RECORDS + (S5 << 7);
        T0 = LW(S6 + R_PART);
        if (LW(S6 + R_Y) == 0u && T0 != 0u && (LHU(T0 + P_FLAGS) & 0x0002u) == 0u) {
            A0 = S0;
            A1 = S5;
            SCALL(F_KNOCK_UP, 3F114);
        }
        S5 += 1u;
        if (SLT(S5, 4u)) RGOTO(3F110);
        SH(S3, S4, 3F114);
        goto out;
    }
    A0 = 0x1091u;
    SCALL(F_AUDIO, 3F118);
    SW(SHAKE_COUNT, 0xB4u, 3F118);
    S4 = LHU(S3);
    SH(S3, 0u, 3F118);
    SB(S0 + R_OWNER2, 0u, 3F118);
    S5 = 0u;
    SBLOCK(3F11C);
    S6 = RECORDS + (S5 << 7);
    T0 = LW(S6 + R_PART);
    T1 = CHAR_SIDES + S5 * 24u;
    if (S5 == LBU(S0 + R_OWNER) - 1u || LB(T1 + 0x15u) == 0xEu || T0 == 0u) goto next;
    V0 = LHU(T0 + P_FLAGS);
    if ((V0 & 0x2000u) != 0u) goto next;
    if (LW(S6 + R_Y) == 0u && (V0 & 0x0002u) == 0u) {
        A0 = S0;
        A1 = S5;
        SCALL(F_KNOCK_UP, 3F120);
    }
    T0 = LW(S6 + R_PART);
    SH(T0 + P_FLAGS, LHU(T0 + P_FLAGS) & 0xD0FFu, 3F120);
    SH(T0 + P_FLAGS, LHU(T0 + P_FLAGS) | 0x0800u, 3F120);
    SB(CHAR_SIDES + S5 * 24u + 0x14u, 0xB4u, 3F120);
next:
    S5 += 1u;
    if (SLT(S5, 4u)) RGOTO(3F11C);
    SH(S3, S4, 3F120);
out:
    THROW_CLOSE();
    RETURN();
}
