/* The swooping throw (object state 15): the object climbs spinning along
 * the heading while it slows, hangs until it falls fast enough, then picks
 * the nearest character and swoops at it, at rest on the ground or at a
 * contact. Kind 3 is a model circling its thrower; kind 4 a bomber that
 * hovers and lets three homing drops fall, each a kind-4 object of this
 * state in a sub-state of its own. Only the entries are given: call
 * returns are synthetic (../README.md), charges are estimates. */
#include "throw_shots.h"

#define F_SPIN 0x80038F88u
#define F_CIRCLE_LAUNCH 0x8003E55Cu
#define F_CIRCLE 0x8003E5FCu
#define F_BOMBER_LAUNCH 0x8003E7ECu
#define F_BOMBER 0x8003E880u
#define F_DROP 0x8003EA8Cu
#define F_MODEL 0x8003EBB8u

#define SWOOP_MODEL 0x800836C0u
#define SWOOP_STATE 15u
#define SWOOP_SPEED 0x1680000u
#define SWOOP_RISE 0xFFC80000u
#define SPEED_STEP 0xC0000u
#define SPRITE_CODE 0xFFu

/* An object at or below the ground is put on it. */
#define GROUND_CLAMP(rec, part, pc)                          \
    do {                                                     \
        V1 = 0u - LH((rec) + R_OFFSET);                      \
        if (!SLT(LH((part) + P_IY), V1)) {                   \
            SW((rec) + R_Y, V1, pc);                         \
            SH((part) + P_IY, V1, pc);                       \
        }                                                    \
    } while (0)

/* The speed word over 4096, rounded toward zero. */
#define WHOLE_SPEED(rec) (SRA(LW((rec) + R_SPEED) + (SLT(LW((rec) + R_SPEED), 0u) ? 0xFFFu : 0u), 12))

/* The speed falls by 12; at 0 the horizontal motion stops, the owner is
 * forgotten and the sub-state advances (a hover counter first where given). */
#define SLOW_DOWN(rec, part, HOVER, pc)                               \
    do {                                                              \
        V0 = LW((rec) + R_SPEED) - SPEED_STEP;                        \
        SW((rec) + R_SPEED, V0, pc);                                  \
        if (!SLT(0u, V0)) {                                           \
            SW((part) + P_VZ, 0u, pc);                                \
            SW((part) + P_VX, 0u, pc);                                \
            SW((rec) + R_SPEED, 0u, pc);                              \
            SB((rec) + R_OWNER, 0u, pc);                              \
            HOVER;                                                    \
            SH((part) + P_PHASE, LHU((part) + P_PHASE) + 1u, pc);     \
        }                                                             \
    } while (0)

/* The record turns by 0x200 about y, its matrix rebuilt. */
#define TURN_ABOUT_Y(back)                                        \
    SH(S0 + R_YAW, LHU(S0 + R_YAW) + 0x200u, back);               \
    A0 = S0 + R_ANGLES;                                           \
    A1 = S0 + 4u;                                                 \
    SCALL(F_MATRIX, back)

/* Heading a0 turned toward the heading from s0 to record number n by at
 * most 0x66 (resume points b1, b2); the new heading stored. */
#define STEER(n, b1, b2)                                          \
    A0 = S0;                                                      \
    A1 = RECORDS + ((n) << 7);                                    \
    SCALL(F_HEADING_TO, b1);                                      \
    A0 = SX16(V0);                                                \
    A1 = LH(S0 + R_HEADING);                                      \
    A2 = 0x66u;                                                   \
    SCALL(F_TURN_TOWARD, b2);                                     \
    SW(S0 + R_HEADING, SX16(V0), b2)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3E104 = PSX_KCOST(16, 1),
    C_3E108 = PSX_KCOST(8, 0),
    C_3E10C = PSX_KCOST(1, 0),
    C_3E110 = PSX_KCOST(8, 0),
    C_3E114 = PSX_KCOST(1, 0),
    C_3E118 = PSX_KCOST(16, 2),
    C_3E11C = PSX_KCOST(8, 6),
};

/* Kinds 3 and 4 have set-ups of their own (each after its sound); the
 * others leave at 360 along the heading from the ground at the least,
 * rising 56 (kind 2: 32), with a sprite effect. s0 = record, s1 = part,
 * s2 = thrower, s3 = heading, s4 = kind; the set-ups' fifth argument at
 * sp+0x10. */
PSX_ROUTINE(func_8003E104) {
    PSX_ENTER(func_8003E104);
    BLOCK(3E104);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3E104);
    SAVE(0x1Cu, S1, 3E104);
    SAVE(0x20u, S2, 3E104);
    SAVE(0x24u, S3, 3E104);
    SAVE(0x28u, S4, 3E104);
    SAVE(0x2Cu, RA, 3E104);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LW(SP + 0x40u);
    if (S4 == 3u) {
        A0 = 0x1089u;
        SCALL(F_AUDIO, 3E108);
        SW(SP + 0x10u, S4, 3E108);
        A0 = S0;
        A1 = S1;
        A2 = S2;
        A3 = S3;
        SCALL(F_CIRCLE_LAUNCH, 3E10C);
        goto out;
    }
    A0 = 0x1088u;
    if (S4 == 4u) {
        SCALL(F_AUDIO, 3E110);
        SW(SP + 0x10u, S4, 3E110);
        A0 = S0;
        A1 = S1;
        A2 = S2;
        A3 = S3;
        SCALL(F_BOMBER_LAUNCH, 3E114);
        goto out;
    }
    SCALL(F_AUDIO, 3E118);
    SW(S0 + R_SPEED, SWOOP_SPEED, 3E118);
    SW(S0 + R_HEADING, S3, 3E118);
    GROUND_CLAMP(S0, S1, 3E118);
    SW(S1 + P_VY, S4 == 2u ? 0xFFE00000u : SWOOP_RISE, 3E118);
    A0 = S0;
    A1 = SPRITE_CODE;
    A2 = 2u;
    SCALL(F_EFFECT, 3E11C);
out:
    LOAD(RA, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}

/* ---- Flight ---------------------------------------------------------------- */

enum {
    C_3E210 = PSX_KCOST(14, 1),
    C_3E214 = PSX_KCOST(1, 0),
    C_3E218 = PSX_KCOST(1, 0),
    C_3E21C = PSX_KCOST(6, 1),
    C_3E220 = PSX_KCOST(10, 2),
    C_3E224 = PSX_KCOST(10, 2),
    C_3E228 = PSX_KCOST(14, 2),
    C_3E22C = PSX_KCOST(8, 1),
    C_3E230 = PSX_KCOST(2, 0),
    C_3E234 = PSX_KCOST(6, 0),
    C_3E238 = PSX_KCOST(6, 1),
    C_3E23C = PSX_KCOST(5, 1),
    C_3E240 = PSX_KCOST(4, 0),
    C_3E244 = PSX_KCOST(10, 2),
    C_3E248 = PSX_KCOST(10, 2),
    C_3E24C = PSX_KCOST(22, 4),
};

/* Kinds 3 and 4 have routines of their own. The others spin and climb
 * (characters' contacts only) while slowing, hang under gravity until they
 * fall fast enough, choose the nearest character and swoop (kinds other
 * than 0 steering toward it); the ground or a contact brings them to rest.
 * s0 = record, s1 = part, s2 = kind, s3 = the contact. */
PSX_ROUTINE(func_8003E210) {
    PSX_ENTER(func_8003E210);
    BLOCK(3E210);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3E210);
    SAVE(0x14u, S1, 3E210);
    SAVE(0x18u, S2, 3E210);
    SAVE(0x1Cu, S3, 3E210);
    SAVE(0x20u, RA, 3E210);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (S2 == 3u) {
        SCALL(F_CIRCLE, 3E214);
        goto out;
    }
    if (S2 == 4u) {
        SCALL(F_BOMBER, 3E218);
        goto out;
    }
    A2 = 0x200u;
    SCALL(F_SPIN, 3E21C);
    V0 = LH(S1 + P_PHASE);
    if (V0 == 1u) goto hanging;
    if (V0 != 0u) goto swooping;
    HEADING_VELOCITY(S1, LW(S0 + R_HEADING), 0u - WHOLE_SPEED(S0), 3E220, 3E224);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3E228);
    S3 = V0;
    SLOW_DOWN(S0, S1, (void)0, 3E228);
    goto end;
hanging:
    A0 = S0;
    A1 = S1;
    A2 = 0x80000u;
    SCALL(F_MOVE_CONTACT, 3E22C);
    S3 = V0;
    if (!SLT(S2 == 2u ? 0x1FFFFFu : 0x3FFFFFu, LW(S1 + P_VY))) goto end;
    A0 = 0x108Au;
    SCALL(F_AUDIO, 3E230);
    A0 = S0;
    SCALL(F_NEAREST, 3E234);
    SW(S0 + R_TARGET, V0, 3E234);
    A0 = S0;
    A1 = RECORDS + (V0 << 7);
    SCALL(F_HEADING_TO, 3E238);
    SW(S0 + R_HEADING, SX16(V0), 3E238);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3E238);
    goto end;
swooping:
    V0 = LW(S0 + R_SPEED);
    if (!SLT(0xCFFFFu, V0)) SW(S0 + R_SPEED, V0 + SPEED_STEP, 3E21C);
    if (S2 != 0u) {
        STEER(LW(S0 + R_TARGET), 3E23C, 3E240);
    }
    HEADING_VELOCITY(S1, LW(S0 + R_HEADING), 0u - WHOLE_SPEED(S0), 3E244, 3E248);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(S2 == 2u ? F_MOVE_CHARS : F_MOVE_CONTACT, 3E24C);
    S3 = V0;
end:
    V1 = 0u - LH(S0 + R_OFFSET);
    if (!SLT(LH(S1 + P_IY), V1)) {
        SW(S0 + R_Y, V1, 3E24C);
        SH(S1 + P_IY, V1, 3E24C);
    } else if (SLT(S3, 0u)) {
        goto out;
    }
    V0 = LHU(S0 + R_ROLL);
    SH(S0 + R_ROLL, 0u, 3E24C);
    SH(S0 + R_ANGLES, 0u, 3E24C);
    SH(S0 + R_YAW, V0, 3E24C);
    SW(S1 + P_VZ, 0u, 3E24C);
    SW(S1 + P_VY, 0u, 3E24C);
    SW(S1 + P_VX, 0u, 3E24C);
    SH(S1 + P_STATE, 3u, 3E24C);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFEFu, 3E24C);
out:
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Kind 3: circling the thrower ------------------------------------------------ */

enum {
    C_3E55C = PSX_KCOST(10, 1),
    C_3E560 = PSX_KCOST(4, 0),
    C_3E564 = PSX_KCOST(2, 0),
    C_3E568 = PSX_KCOST(18, 4),
};

/* Counted for its type, a sprite effect, the model; 300 frames of life,
 * flags 0x12, on the ground at the least, the orbit starting at the
 * thrower's negated heading. s0 = record, s1 = part, s2 = thrower. */
PSX_ROUTINE(func_8003E55C) {
    PSX_ENTER(func_8003E55C);
    BLOCK(3E55C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3E55C);
    SAVE(0x14u, S1, 3E55C);
    SAVE(0x18u, S2, 3E55C);
    SAVE(0x1Cu, RA, 3E55C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3E560);
    A0 = S0;
    A1 = SPRITE_CODE;
    A2 = 2u;
    SCALL(F_EFFECT, 3E564);
    A0 = S0;
    SCALL(F_MODEL, 3E568);
    SH(S1 + P_COUNT, 0x12Cu, 3E568);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x12u, 3E568);
    GROUND_CLAMP(S0, S1, 3E568);
    SW(S0 + R_HEADING, 0u - LH(S2 + R_YAW), 3E568);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3E5FC = PSX_KCOST(10, 1),
    C_3E600 = PSX_KCOST(8, 2),
    C_3E604 = PSX_KCOST(12, 2),
    C_3E608 = PSX_KCOST(22, 4),
    C_3E60C = PSX_KCOST(1, 0),
    C_3E610 = PSX_KCOST(16, 4),
    C_3E614 = PSX_KCOST(3, 0),
    C_3E618 = PSX_KCOST(8, 2),
    C_3E61C = PSX_KCOST(4, 1),
};

/* One sixteenth of a turn around the owner at radius 1000 each frame,
 * climbing to hover between 0x240 and 0x280 up; released the frame after
 * a strike or the end of its life. A touched object of another thrower
 * that is not lying stops; a touched character is struck. s0 = record,
 * s1 = part, s2 = the owner, then the character struck. */
PSX_ROUTINE(func_8003E5FC) {
    PSX_ENTER(func_8003E5FC);
    BLOCK(3E5FC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3E5FC);
    SAVE(0x14u, S1, 3E5FC);
    SAVE(0x18u, S2, 3E5FC);
    SAVE(0x1Cu, RA, 3E5FC);
    S0 = A0;
    S1 = A1;
    TURN_ABOUT_Y(3E600);
    S2 = RECORDS - 0x80u + (LBU(S0 + R_OWNER) << 7);
    SW(S0 + R_HEADING, LW(S0 + R_HEADING) + 0x100u, 3E600);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_COSINE, 3E604);
    MULT(V0, 1000u);
    MFLO(V0);
    V0 = LHU(S2 + R_X) - SRA(V0, 12);
    SH(S1 + P_IX, V0, 3E604);
    SW(S0 + R_X, SX16(V0), 3E604);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_SINE, 3E608);
    MULT(V0, 1000u);
    MFLO(V0);
    V0 = LHU(S2 + R_Z) - SRA(V0, 12);
    SH(S1 + P_IZ, V0, 3E608);
    SW(S0 + R_Z, SX16(V0), 3E608);
    V0 = LW(S0 + R_Y);
    V0 = SLT(V0, 0xFFFFFD81u) ? 0xFFFFFDC0u : V0 - 0x40u;
    SW(S0 + R_Y, V0, 3E608);
    SH(S1 + P_IY, V0, 3E608);
    if (LH(S1 + P_PHASE) != 0u) {
        A0 = S0;
        SCALL(F_RELEASE, 3E60C);
        goto out;
    }
    A0 = S0;
    SCALL(F_SCAN, 3E610);
    if (SLT(3u, V0)) {
        V1 = RECORDS + (V0 << 7);
        A0 = LW(V1 + R_PART);
        if (LHU(A0 + P_STATE) != 0u && LBU(V1 + R_OWNER2) != LBU(S0 + R_OWNER2)) {
            SW(A0 + P_VZ, 0u, 3E610);
            SW(A0 + P_VX, 0u, 3E610);
            SW(V1 + R_SPEED, 0u, 3E610);
        }
    } else if (!SLT(V0, 0u)) {
        S2 = V0;
        A0 = 0x108Bu;
        SCALL(F_AUDIO, 3E614);
        A0 = S0;
        A1 = S2;
        SCALL(F_HIT, 3E618);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3E618);
    }
    V0 = SX16(LHU(S1 + P_COUNT) - 1u);
    SH(S1 + P_COUNT, V0, 3E618);
    if (V0 != 0xFFFFFFFFu) goto out;
    A0 = 0x108Bu;
    SCALL(F_AUDIO, 3E61C);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3E61C);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3EBB8 = PSX_KCOST(10, 1),
    C_3EBBC = PSX_KCOST(6, 0),
    C_3EBC0 = PSX_KCOST(6, 0),
    C_3EBC4 = PSX_KCOST(24, 3),
};

/* The part becomes object 0 of the game's model block at 0x800836C0, its
 * coordinate block a child of the record's; the record takes the model's
 * extents and side values. s0 = record, s1 = part. */
PSX_ROUTINE(func_8003EBB8) {
    PSX_ENTER(func_8003EBB8);
    BLOCK(3EBB8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3EBB8);
    SAVE(0x14u, S1, 3EBB8);
    SAVE(0x18u, RA, 3EBB8);
    S0 = A0;
    S1 = LW(S0 + R_PART);
    SH(S1 + P_TYPE, 1u, 3EBB8);
    A0 = SWOOP_MODEL;
    SCALL(F_MAP_MODEL, 3EBBC);
    A0 = SWOOP_MODEL + 8u;
    A1 = S1 + P_HIDE;
    A2 = 0u;
    SCALL(F_LINK_MODEL, 3EBC0);
    SW(S1 + 0x78u, S0, 3EBC0);
    A0 = S0;
    A1 = S1 + 0x7Cu;
    SCALL(F_COORD_SETUP, 3EBC4);
    SW(S1 + 0x6Cu, S1 + 0x7Cu, 3EBC4);
    SW(S1 + P_HIDE, 0u, 3EBC4);
    SW(S1 + P_ENTRY, 0u, 3EBC4);
    SH(S1 + P_DRAW, LHU(S1 + P_DRAW) | 0x4000u, 3EBC4);
    SB(S0 + R_TYPE_BYTE, 0xD0u, 3EBC4);
    SH(S0 + R_HEIGHT, 0x260u, 3EBC4);
    SH(S0 + R_RADIUS, 0x130u, 3EBC4);
    SH(S0 + R_OFFSET, 0x130u, 3EBC4);
    V0 = OBJ_SIDES + (LBU(S0 + R_INDEX) << 2);
    SH(V0, 0x64u, 3EBC4);
    SH(V0 + 2u, 0x1Eu, 3EBC4);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Kind 4: the bomber and its homing drops ----------------------------------- */

enum {
    C_3E7EC = PSX_KCOST(10, 1),
    C_3E7F0 = PSX_KCOST(16, 2),
    C_3E7F4 = PSX_KCOST(8, 3),
};

/* Counted for its type, out at 360 along the heading from the ground at
 * the least, rising 56, a sprite that the other records' scans pass over.
 * s0 = record, s1 = part, s2 = heading. */
PSX_ROUTINE(func_8003E7EC) {
    PSX_ENTER(func_8003E7EC);
    BLOCK(3E7EC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3E7EC);
    SAVE(0x14u, S1, 3E7EC);
    SAVE(0x18u, S2, 3E7EC);
    SAVE(0x1Cu, RA, 3E7EC);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3E7F0);
    SW(S0 + R_SPEED, SWOOP_SPEED, 3E7F0);
    SW(S0 + R_HEADING, S2, 3E7F0);
    GROUND_CLAMP(S0, S1, 3E7F0);
    SW(S1 + P_VY, SWOOP_RISE, 3E7F0);
    A0 = S0;
    A1 = SPRITE_CODE;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 3E7F4);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 2u, 3E7F4);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3E880 = PSX_KCOST(10, 1),
    C_3E884 = PSX_KCOST(6, 1),
    C_3E888 = PSX_KCOST(10, 2),
    C_3E88C = PSX_KCOST(10, 2),
    C_3E890 = PSX_KCOST(16, 2),
    C_3E894 = PSX_KCOST(4, 1),
    C_3E898 = PSX_KCOST(1, 0),
    C_3E89C = PSX_KCOST(5, 1),
    C_3E8A0 = PSX_KCOST(4, 0),
    C_3E8A4 = PSX_KCOST(10, 2),
    C_3E8A8 = PSX_KCOST(10, 2),
    C_3E8AC = PSX_KCOST(8, 2),
    C_3E8B0 = PSX_KCOST(1, 0),
};

/* Every frame a turn of 0x200 about y. Outbound: along the heading with
 * the characters' contacts, slowing to a stop and a 48-frame hover; the
 * hover lets a drop fall every 16th frame and ends with the third. A drop
 * speeds up to 240, steers toward its target by at most 0x66 and sinks.
 * On the ground either is released. s0 = record, s1 = part. */
PSX_ROUTINE(func_8003E880) {
    PSX_ENTER(func_8003E880);
    BLOCK(3E880);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3E880);
    SAVE(0x14u, S1, 3E880);
    SAVE(0x18u, RA, 3E880);
    S0 = A0;
    S1 = A1;
    TURN_ABOUT_Y(3E884);
    V0 = LH(S1 + P_PHASE);
    if (V0 == 1u) goto hovering;
    if (V0 != 0u) goto homing;
    HEADING_VELOCITY(S1, LH(S0 + R_HEADING), 0u - SRA(LW(S0 + R_SPEED), 12), 3E888, 3E88C);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3E890);
    SLOW_DOWN(S0, S1, SH(S1 + P_COUNT, 0x30u, 3E890), 3E890);
    goto ground;
hovering:
    V0 = (LHU(S1 + P_COUNT) - 1u) & 0xFFFFu;
    SH(S1 + P_COUNT, V0, 3E884);
    if ((V0 & 0xFu) != 0u) goto ground;
    A0 = S0;
    SCALL(F_DROP, 3E894);
    if (LH(S1 + P_COUNT) != 0u) goto ground;
    A0 = S0;
    SCALL(F_RELEASE, 3E898);
    goto out;
homing:
    V0 = LW(S0 + R_SPEED);
    if (!SLT(0xEFFFFFu, V0)) SW(S0 + R_SPEED, V0 + SPEED_STEP, 3E884);
    STEER(LW(S0 + R_TARGET), 3E89C, 3E8A0);
    HEADING_VELOCITY(S1, LH(S0 + R_HEADING), 0u - SRA(LW(S0 + R_SPEED), 12), 3E8A4, 3E8A8);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3E8AC);
ground:
    V1 = 0u - LH(S0 + R_OFFSET);
    if (SLT(LH(S1 + P_IY), V1)) goto out;
    SW(S0 + R_Y, V1, 3E8AC);
    SH(S1 + P_IY, V1, 3E8AC);
    A0 = S0;
    SCALL(F_RELEASE, 3E8B0);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3EA8C = PSX_KCOST(8, 0),
    C_3EA90 = PSX_KCOST(4, 0),
    C_3EA94 = PSX_KCOST(4, 0),
    C_3EA98 = PSX_KCOST(6, 2),
    C_3EA9C = PSX_KCOST(2, 0),
    C_3EAA0 = PSX_KCOST(20, 3),
    C_3EAA4 = PSX_KCOST(6, 0),
    C_3EAA8 = PSX_KCOST(20, 2),
    C_3EAAC = PSX_KCOST(1, 0),
};

/* A drop at the bomber, credited to its thrower: the model, sinking 64 a
 * frame, aimed at the nearest character; state 15, kind 4, its own
 * sub-state, with an effect burst. s0 = bomber, s1 = drop, s2 = its part. */
PSX_ROUTINE(func_8003EA8C) {
    PSX_ENTER(func_8003EA8C);
    BLOCK(3EA8C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3EA8C);
    SAVE(0x14u, S1, 3EA8C);
    SAVE(0x18u, S2, 3EA8C);
    SAVE(0x1Cu, RA, 3EA8C);
    S0 = A0;
    SCALL(F_FREE_RECORD, 3EA90);
    S1 = V0;
    if (S1 == 0u) goto out;
    A0 = S1;
    SCALL(F_FIRST_NODE, 3EA94);
    S2 = V0;
    if (S2 == 0u) goto out;
    A0 = 0x108Au;
    SCALL(F_AUDIO, 3EA98);
    SB(S1 + R_OWNER2, LBU(S0 + R_OWNER2), 3EA98);
    A0 = 0u;
    A1 = S1;
    SCALL(F_COORD_SETUP, 3EA9C);
    A0 = S1;
    SCALL(F_MODEL, 3EAA0);
    PLACE_AT(S1, S2, S0, 3EAA0);
    SW(S2 + P_VY, 0x400000u, 3EAA0);
    A0 = S1;
    SCALL(F_NEAREST, 3EAA4);
    SW(S1 + R_TARGET, V0, 3EAA4);
    A0 = S1;
    A1 = RECORDS + (V0 << 7);
    SCALL(F_HEADING_TO, 3EAA8);
    SW(S1 + R_HEADING, SX16(V0), 3EAA8);
    SH(S2 + P_PHASE, 0xFFFFu, 3EAA8);
    SH(S2 + P_STATE, SWOOP_STATE, 3EAA8);
    SW(S2 + P_ARG, 4u, 3EAA8);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 0x12u, 3EAA8);
    A0 = S1;
    A1 = SPRITE_CODE;
    A2 = 2u;
    SCALL(F_EFFECT, 3EAAC);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
