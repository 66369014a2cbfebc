/* The bouncing throw (object state 13): kinds 0..2 are flung at the ground
 * and bounce toward the nearest target, leaving a trail, until their bounce
 * limit; kind 3 carries its thrower up and is caught when the thrower lands;
 * kind 4 becomes a double-size sprite whose frames lie elsewhere. Only the
 * entries are given: call returns are synthetic (../README.md), charges are
 * estimates. */
#include "throws.h"

#define F_LAUNCH_CARRY 0x8003C8B0u
#define F_LAUNCH_SPRITE 0x8003CA90u
#define F_CARRY 0x8003C978u
#define F_SPRITE_BOUNCE 0x8003CB5Cu

#define F_SHRINK 0x80039C70u

#define KIND_EFFECTS 0x80078CD4u
#define BOUNCE_SOUNDS 0x8009DD64u
#define CARRIED_STATE 0x16u

/* Launch frame: s0 = record, s1 = part, s2 = heading, s3 = kind,
 * s4 = thrower; the fifth argument goes on at sp+0x10. */
#define LAUNCH_CLOSE()  \
    LOAD(RA, 0x2Cu);    \
    LOAD(S4, 0x28u);    \
    LOAD(S3, 0x24u);    \
    LOAD(S2, 0x20u);    \
    LOAD(S1, 0x1Cu);    \
    LOAD(S0, 0x18u);    \
    SP += 0x30u

/* The kind's launch with the five arguments as they came. */
#define PASS_ON(target, back)    \
    SW(SP + 0x10u, S3, back);    \
    A0 = S0;                     \
    A1 = S1;                     \
    A2 = S4;                     \
    A3 = S2;                     \
    SCALL(target, back)

/* The record a kind-4 sprite keeps in front of: its owner (numbered from
 * 1 in the byte +0x6D), or the record the owner's link names while the
 * owner is bound to another. */
#define OWNER_OF(rec) (PLAY_FLAGS + (LBU((rec) + R_OWNER) << 7))
#define REFERENCE(rec) (LW(OWNER_OF(rec) + R_PARENT) != 0u ? LW(OWNER_OF(rec) + R_HOLD) : OWNER_OF(rec))

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3C458 = PSX_KCOST(16, 1),
    C_3C45C = PSX_KCOST(6, 0),
    C_3C460 = PSX_KCOST(1, 0),
    C_3C464 = PSX_KCOST(1, 0),
    C_3C468 = PSX_KCOST(5, 0),
    C_3C46C = PSX_KCOST(10, 1),
    C_3C470 = PSX_KCOST(8, 6),
};

/* Kinds 3 and 4 have launches of their own (kind 3 with its sound); the
 * others are flung down at 320 along the heading at 80, with the kind's
 * sprite effect. */
PSX_ROUTINE(func_8003C458) {
    PSX_ENTER(func_8003C458);
    BLOCK(3C458);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3C458);
    SAVE(0x1Cu, S1, 3C458);
    SAVE(0x20u, S2, 3C458);
    SAVE(0x24u, S3, 3C458);
    SAVE(0x28u, S4, 3C458);
    SAVE(0x2Cu, RA, 3C458);
    S0 = A0;
    S1 = A1;
    S4 = A2;
    S2 = A3;
    S3 = LW(SP + 0x40u);
    if (S3 == 3u) {
        A0 = 0x1072u;
        SCALL(F_AUDIO, 3C45C);
        PASS_ON(F_LAUNCH_CARRY, 3C460);
        goto out;
    }
    if (S3 == 4u) {
        PASS_ON(F_LAUNCH_SPRITE, 3C464);
        goto out;
    }
    SW(S0 + R_SPEED, 0x500000u, 3C458);
    SW(S0 + R_HEADING, S2, 3C458);
    A0 = S2;
    SCALL(F_SINE, 3C468);
    ALONG(S1, P_VX, 0x500u, 3C468);
    A0 = S2;
    SCALL(F_COSINE, 3C46C);
    ALONG(S1, P_VZ, 0x500u, 3C46C);
    SW(S1 + P_VY, 0x1400000u, 3C46C);
    SH(S1 + P_COUNT2, 0u, 3C46C);
    A0 = S0;
    A1 = 0xF0u + LBU(KIND_EFFECTS + S3);
    A2 = 1u;
    SCALL(F_EFFECT, 3C470);
out:
    LAUNCH_CLOSE();
    RETURN();
}

enum {
    C_3C8B0 = PSX_KCOST(14, 0),
    C_3C8B4 = PSX_KCOST(5, 0),
    C_3C8B8 = PSX_KCOST(14, 1),
    C_3C8BC = PSX_KCOST(6, 1),
    C_3C8C0 = PSX_KCOST(6, 4),
};

/* Kind 3: up and forward at 192, not collidable, the thrower carried
 * (state 0x16, motion 0). s0 = record, s1 = part, s2 = heading,
 * s3 = thrower. */
PSX_ROUTINE(func_8003C8B0) {
    PSX_ENTER(func_8003C8B0);
    BLOCK(3C8B0);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3C8B0);
    SAVE(0x14u, S1, 3C8B0);
    SAVE(0x18u, S2, 3C8B0);
    SAVE(0x1Cu, S3, 3C8B0);
    SAVE(0x20u, RA, 3C8B0);
    S0 = A0;
    S1 = A1;
    S3 = A2;
    S2 = A3;
    SW(S0 + R_SPEED, 0xC00000u, 3C8B0);
    A0 = S2;
    SCALL(F_SINE, 3C8B4);
    ALONG(S1, P_VX, 0xC00u, 3C8B4);
    A0 = S2;
    SCALL(F_COSINE, 3C8B8);
    ALONG(S1, P_VZ, 0xC00u, 3C8B8);
    SW(S1 + P_VY, 0xFEB00000u, 3C8B8);
    SH(S1 + P_COUNT2, 0u, 3C8B8);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x2u, 3C8B8);
    A0 = S0;
    A1 = 0xF5u;
    A2 = 1u;
    SCALL(F_EFFECT, 3C8BC);
    SH(LW(S3 + R_PART) + P_STATE, CARRIED_STATE, 3C8BC);
    A0 = S3;
    A1 = 0u;
    SCALL(F_MOTION_SELECT, 3C8C0);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

enum {
    C_3CA90 = PSX_KCOST(10, 1),
    C_3CA94 = PSX_KCOST(8, 0),
    C_3CA98 = PSX_KCOST(30, 10),
};

/* Kind 4: counted for its type, dropped at 320 and made a sprite of twice
 * the size with 0x14 bounces left, flying and not collidable. */
PSX_ROUTINE(func_8003CA90) {
    PSX_ENTER(func_8003CA90);
    BLOCK(3CA90);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3CA90);
    SAVE(0x14u, S1, 3CA90);
    SAVE(0x18u, S2, 3CA90);
    SAVE(0x1Cu, RA, 3CA90);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3CA94);
    SW(S0 + R_HEADING, S2, 3CA94);
    SW(S1 + P_VY, 0x1400000u, 3CA94);
    A0 = S0;
    A1 = 0xF2u;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 3CA98);
    V1 = LW(S0 + R_PART);
    SB(V1 + P_SIZE, LBU(V1 + P_SIZE) << 1, 3CA98);
    SB(V1 + P_HALF, LBU(V1 + P_HALF) << 1, 3CA98);
    DOUBLE_EXTENTS(S0, 3CA98);
    SH(S1 + P_COUNT2, 0x14u, 3CA98);
    SH(S1 + P_FLAGS, (LHU(S1 + P_FLAGS) & 0xFFFEu) | 0x12u, 3CA98);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Bounces ------------------------------------------------------------------ */

enum {
    C_3C574 = PSX_KCOST(24, 4),
    C_3C578 = PSX_KCOST(1, 0),
    C_3C57C = PSX_KCOST(1, 0),
    C_3C580 = PSX_KCOST(4, 0),
    C_3C584 = PSX_KCOST(5, 0),
    C_3C588 = PSX_KCOST(52, 14),
    C_3C58C = PSX_KCOST(1, 0),
    C_3C590 = PSX_KCOST(8, 0),
    C_3C594 = PSX_KCOST(6, 1),
    C_3C598 = PSX_KCOST(8, 1),
    C_3C59C = PSX_KCOST(22, 5),
    C_3C5A0 = PSX_KCOST(1, 0),
};

/* A frame of kinds 0..2: trail, flight, one step; a landing on a record
 * (from above, or any character) or on the ground is a bounce: up again,
 * counted, turned at a target (the cone search for the first bounces, the
 * nearest record later) and free to hit its thrower. The throw ends at its
 * bounce limit, at a touched object that is not lying still (count 7), or
 * for kind 0 at a character; else a bounce sounds the kind's table entry.
 * Frame: the three sound words at sp+0x10; s0 = record, s1 = part,
 * s2 = kind, s3 = touch, s4 = the record hit, s5 = the negated speed step. */
PSX_ROUTINE(func_8003C574) {
    PSX_ENTER(func_8003C574);
    BLOCK(3C574);
    SP -= 0x38u;
    SAVE(0x18u, S0, 3C574);
    SAVE(0x1Cu, S1, 3C574);
    SAVE(0x20u, S2, 3C574);
    SAVE(0x24u, S3, 3C574);
    SAVE(0x28u, S4, 3C574);
    SAVE(0x2Cu, S5, 3C574);
    SAVE(0x30u, RA, 3C574);
    for (uint32_t o = 0; o < 6u; o += 2u) SH_AT(SP + 0x10u + o, LHU(BOUNCE_SOUNDS + o), G(3C574));
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (S2 == 3u) {
        SCALL(F_CARRY, 3C578);
        goto out;
    }
    if (S2 == 4u) {
        SCALL(F_SPRITE_BOUNCE, 3C57C);
        goto out;
    }
    S3 = 0u;
    A0 = S0;
    A1 = 0xF0u + LBU(KIND_EFFECTS + S2);
    A2 = 0u;
    SCALL(F_EFFECT2, 3C580);
    A0 = S0;
    A1 = S1;
    SCALL(F_ORIENT, 3C584);
    A0 = S0;
    A1 = S1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 3C588);
    S4 = V0;
    if (!SLT(S4, 0u)) {
        T0 = RECORDS + (S4 << 7);
        T1 = LW(T0 + R_Y) + LH(T0 + R_OFFSET);
        T2 = LH(T0 + R_HEIGHT);
        T3 = (T2 << 1) + T2;
        if (SLT(T3, 0u)) T3 += 3u;
        T3 = SRA(T3, 2);
        if (SLT(LW(S0 + R_Y) + LH(S0 + R_OFFSET), T1 - T3) || T0 < OBJECTS) {
            S3 = 1u;
            V0 = T1 - (LH(S0 + R_OFFSET) + T2);
            SW(S0 + R_Y, V0, 3C588);
            SH(S1 + P_IY, V0, 3C588);
        }
        if (!SLT(S4, 4u) && LHU(LW(T0 + R_PART) + P_STATE) != 0u) SH(S1 + P_COUNT2, 7u, 3C588);
    }
    if (!SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) {
        S3 = 1u;
        V0 = LH(REST_HEIGHTS + 2u * LHU(S1 + P_TYPE));
        SW(S0 + R_Y, V0, 3C588);
        SH(S1 + P_IY, V0, 3C588);
    }
    if (S3 == 0u) goto limit;
    SW(S1 + P_VY, S2 == 2u ? 0xFF040000u : 0xFEB00000u, 3C588);
    V1 = (LHU(S1 + P_COUNT2) + 1u) & 0xFFFFu;
    SH(S1 + P_COUNT2, V1, 3C588);
    S5 = SRA(LW(S0 + R_SPEED), 12);
    V1 = SX16(V1);
    A0 = S0;
    if ((SLT(S2, 2u) && SLT(V1, 5u)) || (S2 == 2u && SLT(V1, 3u))) {
        A1 = LH(S0 + R_HEADING);
        SCALL(F_VIEW_CONE, 3C58C);
        goto found;
    }
    SCALL(F_NEAREST, 3C590);
found:
    S5 = 0u - S5;
    A1 = RECORDS + (V0 << 7);
    if (A1 != S0) {
        A0 = S0;
        SCALL(F_HEADING_TO, 3C594);
        SW(S0 + R_HEADING, SX16(V0), 3C594);
    }
    A0 = LH(S0 + R_HEADING);
    SH(S0 + R_YAW, A0 + 0x400u, 3C594);
    SCALL(F_SINE, 3C598);
    MULT(V0, S5);
    MFLO(V0);
    SW(S1 + P_VX, V0, 3C598);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_COSINE, 3C59C);
    MULT(V0, S5);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 3C59C);
    SB(S0 + R_OWNER, 0u, 3C59C);
limit:
    V1 = S2 == 2u ? 7u : (S2 << 1) + 5u;
    if (!SLT(LH(S1 + P_COUNT2), V1) || (S2 == 0u && S4 <= 3u)) {
        LET_GO(S1, 3C59C);
        goto out;
    }
    if (S3 == 0u) goto out;
    A0 = LHU(SP + 0x10u + (S2 << 1));
    SCALL(F_AUDIO, 3C5A0);
out:
    LOAD(RA, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x38u;
    RETURN();
}

enum {
    C_3C978 = PSX_KCOST(10, 0),
    C_3C97C = PSX_KCOST(40, 12),
    C_3C980 = PSX_KCOST(3, 0),
    C_3C984 = PSX_KCOST(6, 4),
};

/* Kind 3: the object flies on and its thrower (the owner byte) moves with
 * it while carried; back on the ground the thrower catches it (both hold
 * links, the object in its coordinate block at the hold point). A thrower
 * taken out of the carried state lets the object go loose and collidable.
 * s0 = record, s1 = part, s2 = thrower. */
PSX_ROUTINE(func_8003C978) {
    PSX_ENTER(func_8003C978);
    BLOCK(3C978);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3C978);
    SAVE(0x14u, S1, 3C978);
    SAVE(0x18u, S2, 3C978);
    SAVE(0x1Cu, RA, 3C978);
    S0 = A0;
    S1 = A1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 3C97C);
    S2 = OWNER_OF(S0);
    V1 = LW(S2 + R_PART);
    if (LHU(V1 + P_STATE) != CARRIED_STATE) {
        SH(S1 + P_STATE, 3u, 3C97C);
        SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFDu, 3C97C);
        goto out;
    }
    SW(V1 + P_Y, LW(V1 + P_Y) + LW(S1 + P_VY) + 0xFFE40000u, 3C97C);
    SW(S2 + R_Y, LH(V1 + P_IY), 3C97C);
    SH(V1 + P_IX, LHU(S0 + R_X), 3C97C);
    SW(S2 + R_X, LH(S0 + R_X), 3C97C);
    SH(V1 + P_IZ, LHU(S0 + R_Z), 3C97C);
    SW(S2 + R_Z, LH(S0 + R_Z), 3C97C);
    if (SLT(LW(S2 + R_Y), 0u)) goto out;
    SH(V1 + P_IY, 0u, 3C97C);
    SW(S2 + R_Y, 0u, 3C97C);
    SH(V1 + P_STATE, 3u, 3C97C);
    SW(S2 + R_HOLD, S0, 3C97C);
    SH(S1 + P_STATE, 1u, 3C97C);
    SW(S0 + R_HOLD, S2, 3C97C);
    A0 = S2;
    A1 = S0;
    SCALL(F_COORD_SETUP, 3C980);
    A0 = S0;
    A1 = S2;
    SCALL(F_HOLD_POINT, 3C984);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3CB5C = PSX_KCOST(12, 1),
    C_3CB60 = PSX_KCOST(1, 0),
    C_3CB64 = PSX_KCOST(12, 3),
    C_3CB68 = PSX_KCOST(12, 2),
    C_3CB6C = PSX_KCOST(14, 4),
    C_3CB70 = PSX_KCOST(10, 2),
    C_3CB74 = PSX_KCOST(6, 1),
};

/* Kind 4: the sprite stays 1000 units in front of its reference (the
 * owner, or the record the owner's link names while the owner is bound)
 * along its heading and bounces there: each landing sounds and uses one of
 * its bounces. A character touched takes the hit; another thrower's object
 * that is not lying still is stopped dead. The last bounce or a hit
 * shrinks it away. s0 = record, s1 = part, s2 = contact. */
PSX_ROUTINE(func_8003CB5C) {
    PSX_ENTER(func_8003CB5C);
    BLOCK(3CB5C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3CB5C);
    SAVE(0x14u, S1, 3CB5C);
    SAVE(0x18u, S2, 3CB5C);
    SAVE(0x1Cu, RA, 3CB5C);
    S0 = A0;
    S1 = A1;
    if (LHU(S1 + P_PHASE) != 0u) {
        SH(S0 + R_HEIGHT, 0u, 3CB5C);
        A2 = 4u;
        SCALL(F_SHRINK, 3CB60);
        goto out;
    }
    SW(S0 + R_SPEED, 0u, 3CB5C);
    SW(S1 + P_VZ, 0u, 3CB5C);
    SW(S1 + P_VX, 0u, 3CB5C);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_SINE, 3CB64);
    S2 = REFERENCE(S0);
    MULT(V0, 1000u);
    MFLO(V0);
    V0 = SX16(LHU(S2 + R_X) - SRA(V0, 12));
    SH(S1 + P_IX, V0, 3CB64);
    SW(S0 + R_X, V0, 3CB64);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_COSINE, 3CB68);
    S2 = REFERENCE(S0);
    MULT(V0, 1000u);
    MFLO(V0);
    V0 = SX16(LHU(S2 + R_Z) - SRA(V0, 12));
    SH(S1 + P_IZ, V0, 3CB68);
    SW(S0 + R_Z, V0, 3CB68);
    SW(S1 + P_Y, LW(S1 + P_Y) + LW(S1 + P_VY), 3CB68);
    SW(S0 + R_Y, LH(S1 + P_IY), 3CB68);
    SW(S1 + P_VY, LW(S1 + P_VY) + FLIGHT_GRAVITY, 3CB68);
    A0 = S0;
    SCALL(F_SCAN, 3CB6C);
    S2 = V0;
    if (SLT(LW(S0 + R_Y), 0u - LH(S0 + R_OFFSET))) goto contact;
    A0 = 0x1073u;
    SCALL(F_AUDIO, 3CB70);
    V0 = SX16(0u - LHU(S0 + R_OFFSET));
    SH(S1 + P_IY, V0, 3CB70);
    SW(S0 + R_Y, V0, 3CB70);
    SW(S1 + P_VY, 0xFF200000u, 3CB70);
    V0 = (LHU(S1 + P_COUNT2) - 1u) & 0xFFFFu;
    SH(S1 + P_COUNT2, V0, 3CB70);
    if (V0 == 0u) SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3CB70);
contact:
    if (SLT(S2, 0u)) goto out;
    if (SLT(S2, 4u)) {
        A0 = S0;
        A1 = S2;
        SCALL(F_HIT, 3CB74);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3CB74);
        goto out;
    }
    V0 = RECORDS + (S2 << 7);
    V1 = LW(V0 + R_PART);
    if (LH(V1 + P_STATE) == 0u || LBU(V0 + R_OWNER2) == LBU(S0 + R_OWNER2)) goto out;
    SW(V1 + P_VZ, 0u, 3CB74);
    SW(V1 + P_VX, 0u, 3CB74);
    SW(V0 + R_SPEED, 0u, 3CB74);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
