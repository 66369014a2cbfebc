/* Bombs, containers and the blast ring: the set-ups and type routines of
 * part types 3, 4 and 5 with their held, thrown and loose routines, the
 * ring's set-up and per-frame routine, and its hit tests. The hit tests are
 * one guest function entered at eight addresses; each entry is a routine of
 * its own, sharing the registers and frame of the first (s3 = ring record,
 * s5 = ring node, s6 = radius squared, s7 = 1, s2 = loop index, s1 = the
 * record's number byte or credit byte, s4 = object record, s0 = the record's
 * first part). Only the entries are given: call returns and loop heads are
 * synthetic (../README.md), charges are estimates. */
#include "generated/game/objects/objects.h"

#define F_DRAW_NODE 0x800161B0u
#define F_HIT_REACTION 0x8002C654u
#define F_HOLD_POINT 0x8003814Cu
#define F_THROW 0x800387A8u
#define F_TYPE_COUNT 0x80039DA8u
#define F_RING_HITS 0x800428D4u
#define F_GREY_HITS 0x80042BF4u
#define F_BURST 0x80042E20u

#define CONTAINER_COUNT 0x800DCD6Bu
#define BOMB3_STATES 0x80079280u
#define BOMB4_STATES 0x80079294u
#define CONTAINER_STATES 0x800792A8u

/* Ring part fields. */
#define P_RADIUS 0x50u
#define P_HOLD_TIMER 0x52u
#define P_FINAL 0x60u

/* Ring sorts and stages. */
#define GREY_RING 0x0020u
#define BOUND_PART 0x4000u
#define RING_STATE 6u
#define FALL_GRAVITY 0x1C0000u

/* Frame of the routines that keep the record in s0 and its part in s1. */
#define KEEP_OPEN(pc)            \
    SP -= 0x20u;                 \
    SAVE(0x10u, S0, pc);         \
    SAVE(0x14u, S1, pc);         \
    SAVE(0x18u, RA, pc);         \
    S0 = A0;                     \
    S1 = A1
#define KEEP_CLOSE()  \
    LOAD(RA, 0x18u);  \
    LOAD(S1, 0x14u);  \
    LOAD(S0, 0x10u);  \
    SP += 0x20u

/* The record's object side entry. */
#define OBJ_SIDE(rec) (OBJ_SIDES + 4u * LBU((rec) + R_INDEX))

/* Low word of a signed square, with the multiplier's timing. */
#define SQUARE(dst, v) (MULT((v), (v)), MFLO(dst))

/* The part is still above its ground level. */
#define ABOVE_GROUND(rec, part) SLT(LH((part) + P_IY), 0u - LH((rec) + R_OFFSET))

/* ---- Set-ups and type routines ---------------------------------------------- */

enum { C_42170 = PSX_KCOST(5, 1) };

/* Types 3 and 4 on creation: flags 0x0009. */
PSX_ROUTINE(func_80042170) {
    PSX_ENTER(func_80042170);
    BLOCK(42170);
    SH(A1 + P_FLAGS, LHU(A1 + P_FLAGS) | 0x0009u, 42170);
    RETURN();
}

enum { C_42CF4 = PSX_KCOST(12, 2) };

/* Type 5 on creation: flags 0x1008, one more container in play. */
PSX_ROUTINE(func_80042CF4) {
    PSX_ENTER(func_80042CF4);
    BLOCK(42CF4);
    SH(A1 + P_FLAGS, LHU(A1 + P_FLAGS) | 0x1008u, 42CF4);
    SB(CONTAINER_COUNT, LBU(CONTAINER_COUNT) + 1u, 42CF4);
    RETURN();
}

/* A type routine: the state routine of its table for the part's state
 * (not tested: state 5 reads the next table's first word), a0..a3 passed
 * on. */
#define TYPE_BODY(name, entry, back, table)                 \
    PSX_ENTER(name);                                        \
    BLOCK(entry);                                           \
    SP -= 0x18u;                                            \
    SAVE(0x10u, RA, entry);                                 \
    V0 = LW((table) + (LH(A1 + P_STATE) << 2));             \
    SCALL(V0, back);                                        \
    LOAD(RA, 0x10u);                                        \
    SP += 0x18u;                                            \
    RETURN()

enum { C_42184 = PSX_KCOST(10, 2), C_42188 = PSX_KCOST(4, 1) };
PSX_ROUTINE(func_80042184) { TYPE_BODY(func_80042184, 42184, 42188, BOMB3_STATES); }

enum { C_421C4 = PSX_KCOST(10, 2), C_421C8 = PSX_KCOST(4, 1) };
PSX_ROUTINE(func_800421C4) { TYPE_BODY(func_800421C4, 421C4, 421C8, BOMB4_STATES); }

enum { C_42D24 = PSX_KCOST(10, 2), C_42D28 = PSX_KCOST(4, 1) };
PSX_ROUTINE(func_80042D24) { TYPE_BODY(func_80042D24, 42D24, 42D28, CONTAINER_STATES); }

/* ---- Held, thrown and loose bombs --------------------------------------------- */

enum {
    C_42204 = PSX_KCOST(16, 1),
    C_42208 = PSX_KCOST(4, 0),
    C_4220C = PSX_KCOST(6, 2),
    C_42210 = PSX_KCOST(3, 0),
    C_42214 = PSX_KCOST(5, 0),
    C_42218 = PSX_KCOST(12, 1),
    C_4221C = PSX_KCOST(6, 0),
    C_42220 = PSX_KCOST(6, 3),
};

/* A held type-4 bomb: carry extents, the hold point; thrown at the release
 * frame and pitched along its flight, else tilted toward the holder's
 * centre (and lowered while the holder is in state 2). */
PSX_ROUTINE(func_80042204) {
    PSX_ENTER(func_80042204);
    BLOCK(42204);
    KEEP_OPEN(42204);
    SH(S0 + R_OFFSET, 0x50u, 42204);
    SH(S0 + R_HEIGHT, 0xA0u, 42204);
    A0 = S0;
    A1 = LW(S0 + R_HOLD);
    SCALL(F_HOLD_POINT, 42208);
    if (V0 != 0x7FFFu) goto carried;
    A0 = S0;
    A1 = S1;
    A2 = LW(S0 + R_HOLD);
    SCALL(F_THROW, 4220C);
    SH(S0 + R_ANGLES, 0u, 4220C);
    A0 = LW(S0 + R_SPEED);
    A1 = 0u - LW(S1 + P_VY);
    SCALL(F_ATAN2, 42210);
    SH(S0 + R_ROLL, V0, 42210);
    goto matrix;
carried:
    V1 = LW(LW(S0 + R_HOLD) + R_PART);
    if (LH(V1 + P_STATE) != 2u) goto upright;
    A0 = LW(S0 + R_Y);
    A1 = 0u - LW(S0 + R_Z);
    SCALL(F_ATAN2, 42214);
    A0 = SX16(0u - V0);
    SH(S0 + R_ANGLES, A0, 42214);
    SCALL(F_COSINE, 42218);
    MULT(V0, 320u);
    MFLO(V1);
    if (SLT(V1, 0u)) V1 += 0xFFFu;
    SW(S0 + R_Y, LW(S0 + R_Y) - SRA(V1, 12), 42218);
    SH(S0 + R_YAW, 0x200u, 42218);
    SH(S0 + R_ROLL, 0u, 42218);
    goto matrix;
upright:
    A0 = LW(S0 + R_Y);
    A1 = LW(S0 + R_Z);
    SCALL(F_ATAN2, 4221C);
    SH(S0 + R_ANGLES, 0u - V0, 4221C);
    SH(S0 + R_YAW, 0x200u, 4221C);
    SH(S0 + R_ROLL, 0u, 4221C);
matrix:
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 42220);
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_42358 = PSX_KCOST(14, 3),
    C_4235C = PSX_KCOST(5, 0),
    C_42360 = PSX_KCOST(12, 2),
    C_42364 = PSX_KCOST(6, 3),
};

/* A thrown bomb: flying, pitched along its flight, one step with gravity
 * and contacts; a contact or the ground lets it go loose where it is. */
PSX_ROUTINE(func_80042358) {
    PSX_ENTER(func_80042358);
    BLOCK(42358);
    KEEP_OPEN(42358);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x0001u, 42358);
    SH(S0 + R_ANGLES, 0u, 42358);
    A0 = LW(S0 + R_SPEED);
    A1 = 0u - LW(S1 + P_VY);
    SCALL(F_ATAN2, 4235C);
    SH(S0 + R_ROLL, V0, 4235C);
    A0 = S0;
    A1 = S1;
    A2 = FALL_GRAVITY;
    SCALL(F_MOVE_CONTACT, 42360);
    if (SLT(V0, 0u) && ABOVE_GROUND(S0, S1)) goto matrix;
    SH(S1 + P_STATE, 3u, 42360);
    SW(S1 + P_VZ, 0u, 42360);
    SW(S1 + P_VX, 0u, 42360);
matrix:
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 42364);
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_423F8 = PSX_KCOST(10, 0),
    C_423FC = PSX_KCOST(6, 2),
    C_42400 = PSX_KCOST(2, 0),
    C_42404 = PSX_KCOST(6, 3),
};

/* A loose bomb falls; on the ground it becomes a blast ring, with its
 * sound (made even when the ring set-up leaves a held bomb alone). */
PSX_ROUTINE(func_800423F8) {
    PSX_ENTER(func_800423F8);
    BLOCK(423F8);
    KEEP_OPEN(423F8);
    A2 = FALL_GRAVITY;
    SCALL(F_MOVE_CONTACT, 423FC);
    if (ABOVE_GROUND(S0, S1)) goto out;
    A0 = S0;
    A1 = S1;
    SCALL(F_LAND, 42400);
    A0 = 0x100Bu;
    SCALL(F_AUDIO, 42404);
out:
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_42D64 = PSX_KCOST(16, 2),
    C_42D68 = PSX_KCOST(14, 4),
    C_42D6C = PSX_KCOST(2, 0),
    C_42D70 = PSX_KCOST(6, 3),
};

/* A thrown container spins; a contact bursts it where it is, the ground
 * at its type's landing level. */
PSX_ROUTINE(func_80042D64) {
    PSX_ENTER(func_80042D64);
    BLOCK(42D64);
    KEEP_OPEN(42D64);
    SH(S0 + R_ROLL, LHU(S0 + R_ROLL) + LHU(S1 + P_COUNT2), 42D64);
    A2 = FALL_GRAVITY;
    SCALL(F_MOVE_CONTACT, 42D68);
    V1 = ABOVE_GROUND(S0, S1);
    if (SLT(V0, 0u) && V1) goto matrix;
    if (!V1) {
        V0 = LH(REST_HEIGHTS + 2u * LHU(S1 + P_TYPE));
        SW(S0 + R_Y, V0, 42D68);
        SH(S1 + P_IY, V0, 42D68);
    }
    A0 = S0;
    A1 = S1;
    SCALL(F_BURST, 42D6C);
matrix:
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 42D70);
    KEEP_CLOSE();
    RETURN();
}

/* ---- Blast ring set-up and per-frame routine ---------------------------------- */

enum {
    C_42458 = PSX_KCOST(6, 1),
    C_4245C = PSX_KCOST(16, 4),
};

/* Turns an object that nobody holds into a ring where it stands: grey
 * (flag 0x0020; on its type's landing level with its type's extents),
 * blue (type 3) or orange (other types; both on the ground with no extents,
 * the model switched off and a hit value of their own). */
PSX_ROUTINE(func_80042458) {
    PSX_ENTER(func_80042458);
    BLOCK(42458);
    if (LW(A0 + R_HOLD) != 0u) RETURN();
    KEEP_OPEN(42458);
    SH(S1 + P_IX, LW(S0 + R_X), 42458);
    SW(S1 + P_VZ, 0u, 42458);
    SW(S1 + P_VX, 0u, 42458);
    SH(S1 + P_IZ, LW(S0 + R_Z), 42458);
    if ((LHU(S1 + P_FLAGS) & GREY_RING) == 0u) goto coloured;
    V0 = LH(REST_HEIGHTS + 2u * LHU(S1 + P_TYPE));
    SW(S0 + R_Y, V0, 42458);
    SH(S1 + P_IY, V0, 42458);
    SH(S0 + R_ROLL, 0u, 42458);
    SH(S0 + R_ANGLES, 0u, 42458);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 4245C);
    V1 = COLLISION_SIZES + 6u * LHU(S1 + P_TYPE);
    SH(S0 + R_OFFSET, LHU(V1), 4245C);
    SH(S0 + R_HEIGHT, LHU(V1 + 2u), 4245C);
    SH(S0 + R_RADIUS, LHU(V1 + 4u), 4245C);
    SW(S1 + P_FINAL, 0xC00u, 4245C);
    SB(S1 + P_COLOUR + 2u, 0x80u, 4245C);
    SB(S1 + P_COLOUR + 1u, 0x80u, 4245C);
    SB(S1 + P_COLOUR, 0x80u, 4245C);
    goto start;
coloured:
    SW(S0 + R_Y, 0u, 42458);
    SH(S1 + P_IY, 0u, 42458);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 42458);
    SB(S0 + R_TYPE_BYTE, 0u, 42458);
    SH(S0 + R_HEIGHT, 0u, 42458);
    SH(S0 + R_RADIUS, 0u, 42458);
    SH(S0 + R_OFFSET, 0u, 42458);
    V1 = OBJ_SIDE(S0);
    if (LHU(S1 + P_TYPE) == 3u) {
        SH(V1 + 2u, 0x1Eu, 42458);
        SW(S1 + P_FINAL, 0x700u, 42458);
        SB(S1 + P_COLOUR + 1u, 0x80u, 42458);
        SB(S1 + P_COLOUR, 0x00u, 42458);
        SB(S1 + P_COLOUR + 2u, 0xFFu, 42458);
    } else {
        SH(V1 + 2u, 0x28u, 42458);
        SW(S1 + P_FINAL, 0x900u, 42458);
        SB(S1 + P_COLOUR, 0xFFu, 42458);
        SB(S1 + P_COLOUR + 1u, 0x80u, 42458);
        SB(S1 + P_COLOUR + 2u, 0x00u, 42458);
    }
start:
    SH(S1 + P_RADIUS, 0x100u, 42458);
    SH(S1 + P_STATE, RING_STATE, 42458);
    SH(S1 + P_PHASE, 0u, 42458);
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_42650 = PSX_KCOST(20, 4),
    C_42654 = PSX_KCOST(8, 1),
    C_42658 = PSX_KCOST(16, 5),
    C_4265C = PSX_KCOST(8, 1),
    C_42660 = PSX_KCOST(2, 0),
    C_42664 = PSX_KCOST(6, 3),
};

/* Once per frame: slide, draw, then by sub-state grow (hit tests, radius
 * up 0x100, hit value down 1), hold one frame (hit tests), or fade (radius
 * up 0x40, colour x 7/8) until every colour byte is below 0x40; then a
 * grey ring of a bound part lies down again, any other is removed. */
PSX_ROUTINE(func_80042650) {
    PSX_ENTER(func_80042650);
    BLOCK(42650);
    KEEP_OPEN(42650);
    SW(S1 + P_X, LW(S1 + P_X) + LW(S1 + P_VX), 42650);
    SW(S1 + P_Z, LW(S1 + P_Z) + LW(S1 + P_VZ), 42650);
    SW(S0 + R_X, LH(S1 + P_IX), 42650);
    SW(S0 + R_Z, LH(S1 + P_IZ), 42650);
    A0 = S1;
    SCALL(F_DRAW_NODE, 42654);
    V1 = LH(S1 + P_PHASE);
    if (V1 == 1u) goto hold;
    if (V1 == 2u) goto fade;
    if (V1 != 0u) goto out;
    A0 = S0;
    A1 = S1;
    SCALL(F_RING_HITS, 42658);
    SH(S1 + P_RADIUS, LHU(S1 + P_RADIUS) + 0x100u, 42658);
    V1 = OBJ_SIDE(S0);
    SH(V1 + 2u, LHU(V1 + 2u) - 1u, 42658);
    if (SLT(LH(S1 + P_RADIUS), LW(S1 + P_FINAL))) goto out;
    SH(S1 + P_HOLD_TIMER, 0u, 42658);
    SH(S1 + P_RADIUS, LW(S1 + P_FINAL), 42658);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 42658);
    goto out;
hold:
    A0 = S0;
    A1 = S1;
    SCALL(F_RING_HITS, 4265C);
    V0 = SX16(LHU(S1 + P_HOLD_TIMER) - 1u);
    SH(S1 + P_HOLD_TIMER, V0, 4265C);
    if (V0 != 0xFFFFFFFFu) goto out;
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 4265C);
    goto out;
fade:
    SH(S1 + P_RADIUS, LHU(S1 + P_RADIUS) + 0x40u, 42654);
    SW(S1 + P_FINAL, LH(S1 + P_RADIUS), 42654);
    for (uint32_t c = 0; c < 3u; ++c) {
        V0 = LBU(S1 + P_COLOUR + c);
        SB_AT(S1 + P_COLOUR + c, ((V0 << 3) - V0) >> 3, G(42654));
    }
    if (((LBU(S1 + P_COLOUR) | LBU(S1 + P_COLOUR + 1u) | LBU(S1 + P_COLOUR + 2u)) & 0xC0u) != 0u) goto out;
    if ((LHU(S1 + P_FLAGS) & GREY_RING) != 0u && (LHU(S1 + P_DRAW) & BOUND_PART) != 0u) {
        SW(OBJ_SIDE(S0), LW(SIDE_TEMPLATES + 4u * LHU(S1 + P_TYPE)), 42654);
        SH(S1 + P_STATE, 0u, 42654);
        SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFDFu, 42654);
        goto out;
    }
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 42660);
    A0 = S0;
    SCALL(F_RELEASE, 42664);
out:
    KEEP_CLOSE();
    RETURN();
}

/* ---- Blast ring hit tests ----------------------------------------------------- */

/* Squared distance of the ring record to record `rec` into v0, the
 * vertical difference counting double. */
#define CHARACTER_REACH(ring, rec)                             \
    do {                                                       \
        T0 = LW((ring) + R_X) - LW((rec) + R_X);               \
        T1 = (LW((ring) + R_Y) - LW((rec) + R_Y)) << 1;        \
        T2 = LW((ring) + R_Z) - LW((rec) + R_Z);               \
        SQUARE(T0, T0);                                        \
        SQUARE(T1, T1);                                        \
        SQUARE(T2, T2);                                        \
        V0 = T0 + T1 + T2;                                     \
    } while (0)

enum { C_428D4 = PSX_KCOST(24, 2), C_428D8 = PSX_KCOST(2, 0) };

/* Start: the grey ring has a test of its own; otherwise the radius squared
 * and the character loop, or the object loop when nobody is in play. */
PSX_ROUTINE(func_800428D4) {
    PSX_ENTER(func_800428D4);
    BLOCK(428D4);
    SP -= 0x40u;
    SAVE(0x18u, S0, 428D4);
    SAVE(0x1Cu, S1, 428D4);
    SAVE(0x20u, S2, 428D4);
    SAVE(0x24u, S3, 428D4);
    SAVE(0x28u, S4, 428D4);
    SAVE(0x2Cu, S5, 428D4);
    SAVE(0x30u, S6, 428D4);
    SAVE(0x34u, S7, 428D4);
    SAVE(0x38u, RA, 428D4);
    S3 = A0;
    S5 = A1;
    if ((LHU(S5 + P_FLAGS) & GREY_RING) != 0u) {
        SCALL(F_GREY_HITS, 428D8);
        PSX_JUMP(0x80042BC4u);
    }
    V0 = LH(S5 + P_RADIUS);
    SQUARE(S6, V0);
    S7 = 1u;
    S2 = 0u;
    if (LBU(CHAR_COUNT) == 0u) PSX_JUMP(0x80042AACu);
    S1 = RECORDS + R_INDEX;
    PSX_FALL_THROUGH(func_80042954);
}

enum { C_42954 = PSX_KCOST(44, 16) };

/* One character: in reach, a target, not attached, with a height; state 7
 * sub-state 1 takes 3 health off directly (a1 = its side entry), anyone
 * else gets the hit reaction. */
PSX_ROUTINE(func_80042954) {
    PSX_ENTER(func_80042954);
    BLOCK(42954);
    A0 = S1 - R_INDEX;
    CHARACTER_REACH(S3, A0);
    if (!SLT(V0, S6)) PSX_JUMP(0x80042A90u);
    S0 = LW(A0 + R_PART);
    if ((LHU(S0 + P_FLAGS) & 0x0002u) != 0u) PSX_JUMP(0x80042A90u);
    if (LW(A0 + R_PARENT) != 0u) PSX_JUMP(0x80042A90u);
    if (LH(A0 + R_HEIGHT) == 0u) PSX_JUMP(0x80042A90u);
    if (LH(S0 + P_STATE) != 7u || LH(S0 + P_PHASE) != 1u) PSX_JUMP(0x80042A68u);
    A1 = CHAR_SIDES + 24u * LBU(S1);
    V0 = LHU(A1 + 4u) - 3u;
    SH(A1 + 4u, V0, 42954);
    if (SLT(SX16(V0), 1u)) PSX_JUMP(0x80042A40u);
    PSX_JUMP(0x80042A44u);
}

enum { C_42A40 = PSX_KCOST(1, 0) };

/* Health never below 1. */
PSX_ROUTINE(func_80042A40) {
    PSX_ENTER(func_80042A40);
    BLOCK(42A40);
    SH(A1 + 4u, S7, 42A40);
    PSX_FALL_THROUGH(func_80042A44);
}

enum { C_42A44 = PSX_KCOST(9, 2) };

/* Health below a third of the maximum: the weak condition. */
PSX_ROUTINE(func_80042A44) {
    PSX_ENTER(func_80042A44);
    BLOCK(42A44);
    V0 = LH(A1 + 4u);
    if (SLT((V0 << 1) + V0, LH(A1 + 2u))) SB(A1 + 0x12u, 2u, 42A44);
    PSX_JUMP(0x80042A90u);
}

enum { C_42A68 = PSX_KCOST(4, 0), C_42A6C = PSX_KCOST(6, 2) };

/* The hit reaction; a ring of three equal colour bytes throws the
 * character higher. */
PSX_ROUTINE(func_80042A68) {
    PSX_ENTER(func_80042A68);
    BLOCK(42A68);
    A0 = S3;
    A1 = S2;
    SCALL(F_HIT_REACTION, 42A6C);
    V0 = LBU(S5 + P_COLOUR) | (LBU(S5 + P_COLOUR + 1u) << 8);
    V1 = LBU(S5 + P_COLOUR + 1u) | (LBU(S5 + P_COLOUR + 2u) << 8);
    if (V0 == V1) SW(S0 + P_VY, 0xFE5C0000u, 42A6C);
    PSX_FALL_THROUGH(func_80042A90);
}

enum { C_42A90 = PSX_KCOST(7, 1) };

/* Next character while the count (read again) allows. */
PSX_ROUTINE(func_80042A90) {
    PSX_ENTER(func_80042A90);
    BLOCK(42A90);
    S2 += 1u;
    S1 += 0x80u;
    if (SLT(S2, LBU(CHAR_COUNT))) PSX_JUMP(0x80042954u);
    PSX_JUMP(0x80042AACu);
}

enum {
    C_42AAC = PSX_KCOST(4, 0),
    C_42AB0 = PSX_KCOST(56, 14),
    C_42AB4 = PSX_KCOST(6, 0),
};

/* Every object record not held, not in state 4 and below state 6, other
 * than the ring itself, within reach with its radius added to the
 * distance: flying ones drop loose and take the ring's credit, containers
 * burst. */
PSX_ROUTINE(func_80042AAC) {
    PSX_ENTER(func_80042AAC);
    BLOCK(42AAC);
    S2 = 0u;
    S4 = OBJECTS;
    S1 = OBJECTS + R_OWNER2;
    SBLOCK(42AB0);
    S0 = LW(S4 + R_PART);
    V1 = LH(S0 + P_STATE);
    if (V1 == 4u || LW(S4 + R_HOLD) != 0u || !SLT(V1, RING_STATE) || S0 == 0u || S0 == S5) goto next;
    T0 = LW(S3 + R_X) - LW(S4 + R_X);
    T1 = LW(S3 + R_Y) - LW(S4 + R_Y);
    T2 = LW(S3 + R_Z) - LW(S4 + R_Z);
    T3 = LH(S4 + R_RADIUS);
    SQUARE(T0, T0);
    SQUARE(T1, T1);
    SQUARE(T2, T2);
    SQUARE(T3, T3);
    if (!SLT(T0 + T1 + T2 + T3, S6)) goto next;
    if ((LHU(S0 + P_FLAGS) & 0x0001u) != 0u) {
        SB(S1, LBU(S3 + R_OWNER2), 42AB0);
        SH(S0 + P_STATE, 3u, 42AB0);
        goto next;
    }
    if (LHU(S0 + P_TYPE) != 5u) goto next;
    A0 = S4;
    A1 = S0;
    SCALL(F_BURST, 42AB4);
next:
    S2 += 1u;
    S4 += 0x80u;
    S1 += 0x80u;
    if (SLT(S2, 48u)) RGOTO(42AB0);
    PSX_JUMP(0x80042BC4u);
}

enum { C_42BC4 = PSX_KCOST(12, 9) };

/* Shared exit of the hit tests. */
PSX_ROUTINE(func_80042BC4) {
    PSX_ENTER(func_80042BC4);
    BLOCK(42BC4);
    LOAD(RA, 0x38u);
    LOAD(S7, 0x34u);
    LOAD(S6, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x40u;
    RETURN();
}

enum { C_42BF4 = PSX_KCOST(8, 2), C_42BF8 = PSX_KCOST(48, 14) };

/* The grey ring strikes characters with a status alone: statuses
 * 0x0200/0x0400 cleared, then status 0x0100 for 90 frames unless the
 * character has 0x0800 or 0x2000. Temporaries only: t4 = index, t5 = the
 * radius squared, t6 = record, t7 = its first part. */
PSX_ROUTINE(func_80042BF4) {
    PSX_ENTER(func_80042BF4);
    BLOCK(42BF4);
    SP -= 8u;
    T4 = 0u;
    if (LBU(CHAR_COUNT) == 0u) goto out;
    V0 = LH(A1 + P_RADIUS);
    SQUARE(T5, V0);
    T6 = RECORDS;
    SBLOCK(42BF8);
    T7 = LW(T6 + R_PART);
    CHARACTER_REACH(A0, T6);
    if (!SLT(V0, T5)) goto next;
    V1 = LHU(T7 + P_FLAGS);
    if ((V1 & 0x0002u) != 0u || LW(T6 + R_PARENT) != 0u) goto next;
    SH(T7 + P_FLAGS, V1 & 0xF8FFu, 42BF8);
    if ((V1 & 0x2800u) != 0u) goto next;
    SH(T7 + P_FLAGS, (V1 & 0xF8FFu) | 0x0100u, 42BF8);
    SB(CHAR_SIDES + 24u * T4 + 0x14u, 0x5Au, 42BF8);
next:
    T4 += 1u;
    T6 += 0x80u;
    if (SLT(T4, LBU(CHAR_COUNT))) RGOTO(42BF8);
out:
    SP += 8u;
    RETURN();
}
