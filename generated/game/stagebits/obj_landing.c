/* Loose objects of types 10 to 13 in flight and sliding: flight under
 * gravity with bounces off records and the ground, flight that stops at
 * the first ground contact, sliding until the speed is used up, and flight
 * that hands every contact to the splitting routine; with the heading
 * away from a touched record. Each state routine closes by turning the
 * model toward a quarter turn past the travel heading. Only the entries
 * are given: call returns are synthetic (../README.md), charges estimates. */
#include "generated/game/objects/objects.h"

#define F_AWAY_FROM 0x800569ECu
#define F_SPLIT 0x80056B88u

#define GRAVITY 0x1C0000u
#define SPIN 0x200u
#define PUSH_UP 0x300000u
#define SLIDE_LOSS 0x20000u
#define SLIDE_TOP 0x400000u
#define HIT_SOUND 0x10CAu
#define LAND_SOUND 0x100Au
#define REACH 650u

/* s0 = R, s1 = P in all of them. */
#define KEEP_OPEN(pc)     \
    SP -= 0x30u;          \
    SAVE(0x10u, S0, pc);  \
    SAVE(0x14u, S1, pc);  \
    SAVE(0x18u, S2, pc);  \
    SAVE(0x1Cu, S3, pc);  \
    SAVE(0x20u, S4, pc);  \
    SAVE(0x28u, RA, pc);  \
    S0 = A0;              \
    S1 = A1
#define KEEP_CLOSE()    \
    LOAD(RA, 0x28u);    \
    LOAD(S4, 0x20u);    \
    LOAD(S3, 0x1Cu);    \
    LOAD(S2, 0x18u);    \
    LOAD(S1, 0x14u);    \
    LOAD(S0, 0x10u);    \
    SP += 0x30u

/* The turn step: the y angle toward the heading plus a quarter turn, by at
 * most 0x100, then the matrix from the angles. */
#define TURN_STEP(heading, x, y)                       \
    A0 = ((heading) + 0x400u) & 0xFFFu;                \
    A1 = LH(S0 + R_YAW);                               \
    A2 = 0x100u;                                       \
    SCALL(F_TURN_TOWARD, x);                           \
    SH(S0 + R_YAW, V0, x);                             \
    A0 = S0 + R_ANGLES;                                \
    A1 = S0 + 4u;                                      \
    SCALL(F_MATRIX, y)

/* R's z angle advanced by the spin step, then the motion step with the
 * gravity given; v0 = the record touched, negative for none. */
#define SPIN_AND_MOVE(gravity, x)                                      \
    SH(S0 + R_ROLL, LHU(S0 + R_ROLL) + LHU(S1 + P_COUNT2), x);         \
    A0 = S0;                                                           \
    A1 = S1;                                                           \
    A2 = (gravity);                                                    \
    SCALL(F_MOVE_CONTACT, x)

/* Record T's top less the mover's foot: y of an object standing on T. */
#define ON_TOP_OF(t) (LW((t) + R_Y) + LH((t) + R_OFFSET) - LH((t) + R_HEIGHT) - LH(S0 + R_OFFSET))
#define REST_HEIGHT() LH(REST_HEIGHTS + (LHU(S1 + P_TYPE) << 1))
#define SIZE_C() LH(COLLISION_SIZES + 4u + LHU(S1 + P_TYPE) * 6u)
#define HALVED(v) ((uint32_t)((int32_t)(v) / 2))

/* Speeds along heading a at `step`: x = -sin(a) x step, z = -cos(a) x step. */
#define ALONG(a, step, xs, xc)              \
    A0 = (a);                               \
    SCALL(F_SINE, xs);                      \
    MULT(0u - V0, (step));                  \
    MFLO(V0);                               \
    SW(S1 + P_VX, V0, xs);                  \
    A0 = (a);                               \
    SCALL(F_COSINE, xc);                    \
    MULT(0u - V0, (step));                  \
    MFLO(V0);                               \
    SW(S1 + P_VZ, V0, xc)

/* ---- Heading away from a record ---------------------------------------------------- */

enum { /* charges: func_800569EC */
    C_569EC = PSX_KCOST(14, 4),
    C_569F0 = PSX_KCOST(8, 1),
};

/* R +0x74 = the heading from T to R over the low halves of x and z. */
PSX_ROUTINE(func_800569EC) {
    PSX_ENTER(func_800569EC);
    BLOCK(569EC);
    SP -= 0x18u;
    SAVE(0x10u, S0, 569EC);
    SAVE(0x14u, RA, 569EC);
    S0 = A0;
    V0 = A1;
    A0 = (uint32_t)(int32_t)(int16_t)(LHU(S0 + R_X) - LHU(V0 + R_X));
    A1 = (uint32_t)(int32_t)(int16_t)(LHU(S0 + R_Z) - LHU(V0 + R_Z));
    SCALL(F_ATAN2, 569F0);
    SW(S0 + R_HEADING, V0 & 0xFFFu, 569F0);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Flight with bounces ----------------------------------------------------------- */

enum { /* charges: func_80056388 */
    C_56388 = PSX_KCOST(20, 5),
    C_5638C = PSX_KCOST(6, 0),
    C_56390 = PSX_KCOST(26, 9),
    C_56394 = PSX_KCOST(12, 0),
    C_56398 = PSX_KCOST(6, 0),
    C_5639C = PSX_KCOST(24, 8),
    C_563A0 = PSX_KCOST(6, 1),
    C_563A4 = PSX_KCOST(36, 7),
    C_563A8 = PSX_KCOST(3, 0),
    C_563AC = PSX_KCOST(4, 0),
};

/* s2 = the speed and s3 = the heading as met at entry, s4 = T. A record's
 * side, a character or the third bounce stops the flight (state 3); its top
 * halves the speed, pushes up and counts a bounce. The ground halves the
 * speeds and reflects half the fall; the second ground bounce ends it
 * (state 5). */
PSX_ROUTINE(func_80056388) {
    PSX_ENTER(func_80056388);
    BLOCK(56388);
    KEEP_OPEN(56388);
    S2 = LW(S0 + R_SPEED);
    S3 = LHU(S0 + R_HEADING);
    SPIN_AND_MOVE(GRAVITY, 5638C);
    if (SLT(V0, 0)) goto ground;
    S4 = RECORDS + (V0 << 7);
    A0 = HIT_SOUND;
    SCALL(F_AUDIO, 56390);
    V0 = LW(S4 + R_Y) + LH(S4 + R_OFFSET) - (uint32_t)((int32_t)(LH(S4 + R_HEIGHT) * 3u) / 4);
    V1 = LW(S0 + R_Y) + LH(S0 + R_OFFSET);
    if (SLT(V0, V1) || S4 < OBJECTS || !SLT(LH(S1 + P_PHASE), 3u)) {
        A0 = S0;
        A1 = S4;
        SCALL(F_AWAY_FROM, 56394);
        SW(S1 + P_VX, 0, 56394);
        SW(S1 + P_VY, 0, 56394);
        SW(S1 + P_VZ, 0, 56394);
        SW(S0 + R_SPEED, 0, 56394);
        SH(S1 + P_COUNT2, SPIN, 56394);
        SH(S1 + P_PHASE, 0, 56394);
        SH(S1 + P_STATE, 3u, 56394);
        goto ground;
    }
    S3 = (uint32_t)(int32_t)(int16_t)S3;
    SW(S0 + R_SPEED, SRA(S2, 1), 56390);
    SW(S0 + R_HEADING, S3, 56390);
    S2 = (uint32_t)((int32_t)LW(S0 + R_SPEED) / 4096);
    ALONG(S3, S2, 56398, 5639C);
    SW(S0 + R_Y, ON_TOP_OF(S4), 5639C);
    SH(S1 + P_COUNT2, SPIN, 5639C);
    SW(S1 + P_VY, 0u - PUSH_UP - HALVED(LW(S1 + P_VY)), 5639C);
    A0 = LAND_SOUND;
    SCALL(F_AUDIO, 563A0);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 563A0);
ground:
    if (IN_AIR(S0, S1)) goto turn;
    A0 = HIT_SOUND;
    SCALL(F_AUDIO, 563A4);
    V0 = REST_HEIGHT();
    SW(S0 + R_Y, V0, 563A4);
    SH(S1 + P_IY, V0, 563A4);
    SH(S1 + P_COUNT2, SPIN, 563A4);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 563A4);
    SW(S1 + P_VY, 0u - HALVED(LW(S1 + P_VY)), 563A4);
    SW(S1 + P_VX, SRA(LW(S1 + P_VX), 1), 563A4);
    SW(S1 + P_VZ, SRA(LW(S1 + P_VZ), 1), 563A4);
    SW(S0 + R_SPEED, SRA(LW(S0 + R_SPEED), 1), 563A4);
    if (!SLT(LH(S1 + P_PHASE), 2u)) {
        SW(S1 + P_VY, 0, 563A4);
        SH(S1 + P_STATE, 5u, 563A4);
    }
turn:
    TURN_STEP(LH(S0 + R_HEADING), 563A8, 563AC);
    KEEP_CLOSE();
    RETURN();
}

/* ---- Flight to the ground ---------------------------------------------------------- */

enum { /* charges: func_8005663C */
    C_5663C = PSX_KCOST(16, 2),
    C_56640 = PSX_KCOST(8, 3),
    C_56644 = PSX_KCOST(12, 3),
    C_56648 = PSX_KCOST(1, 0),
    C_5664C = PSX_KCOST(4, 0),
    C_56650 = PSX_KCOST(4, 0),
};

/* s3 = the heading at entry, kept for the turn. At the ground it rests at
 * its type's height: type 13 splits, any other stops (state 5) with its
 * size back and flag 0x80. */
PSX_ROUTINE(func_8005663C) {
    PSX_ENTER(func_8005663C);
    BLOCK(5663C);
    KEEP_OPEN(5663C);
    S3 = LHU(S0 + R_HEADING);
    A0 = S0;
    A1 = S1;
    A2 = GRAVITY;
    SCALL(F_MOVE_CONTACT, 56640);
    SW(S0 + R_HEADING, (uint32_t)(int32_t)(int16_t)S3, 56640);
    if (IN_AIR(S0, S1)) goto turn;
    A0 = HIT_SOUND;
    SCALL(F_AUDIO, 56644);
    V0 = REST_HEIGHT();
    SW(S0 + R_Y, V0, 56644);
    SH(S1 + P_IY, V0, 56644);
    if (LHU(S1 + P_TYPE) == 13u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SPLIT, 56648);
        goto turn;
    }
    SH(S1 + P_STATE, 5u, 56644);
    SW(S1 + P_VY, 0, 56644);
    SH(S1 + P_PHASE, 0, 56644);
    SH(S0 + R_RADIUS, SIZE_C(), 56644);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x80u, 56644);
    SH(S0 + R_EXTENT, REACH, 56644);
turn:
    TURN_STEP(S3, 5664C, 56650);
    KEEP_CLOSE();
    RETURN();
}

/* ---- Sliding ----------------------------------------------------------------------- */

enum { /* charges: func_80056774 */
    C_56774 = PSX_KCOST(18, 4),
    C_56778 = PSX_KCOST(4, 0),
    C_5677C = PSX_KCOST(5, 0),
    C_56780 = PSX_KCOST(16, 2),
    C_56784 = PSX_KCOST(6, 0),
    C_56788 = PSX_KCOST(14, 0),
    C_5678C = PSX_KCOST(4, 0),
    C_56790 = PSX_KCOST(4, 0),
};

/* A touched record turns the slide away and halves it; every call loses
 * 0x20000 of speed (the speed held to 0x400000), and the spin follows the
 * speed. Used up, the object stops (state 0) with its size back. s2 = the
 * speed, s3 = the heading, s4 = the step. */
PSX_ROUTINE(func_80056774) {
    PSX_ENTER(func_80056774);
    BLOCK(56774);
    KEEP_OPEN(56774);
    SPIN_AND_MOVE(0u, 56778);
    if (!SLT(V0, 0)) {
        S4 = V0;
        A0 = HIT_SOUND;
        SCALL(F_AUDIO, 5677C);
        A0 = S0;
        A1 = RECORDS + (S4 << 7);
        SCALL(F_AWAY_FROM, 56780);
        SW(S0 + R_SPEED, SRA(LW(S0 + R_SPEED), 1), 56780);
    }
    S2 = LW(S0 + R_SPEED) - SLIDE_LOSS;
    SW(S0 + R_SPEED, S2, 56780);
    if (SLT(SLIDE_TOP, S2)) {
        S2 = SLIDE_TOP;
        SW(S0 + R_SPEED, S2, 56780);
    }
    S3 = LHU(S0 + R_HEADING);
    if (SLT(0, S2)) {
        S4 = SRA(S2, 12);
        ALONG((uint32_t)(int32_t)(int16_t)S3, S4, 56784, 56788);
        MULT(S2, 0x38E38E39u);
        MFHI(V0);
        SH(S1 + P_COUNT2, SRA(V0, 11) - SRA(S2, 31), 56788);
    } else {
        SH(S1 + P_STATE, 0, 56780);
        SW(S1 + P_VY, 0, 56780);
        SH(S1 + P_PHASE, 0, 56780);
        SH(S0 + R_EXTENT, REACH, 56780);
        SH(S0 + R_RADIUS, SIZE_C(), 56780);
    }
    TURN_STEP(S3, 5678C, 56790);
    KEEP_CLOSE();
    RETURN();
}

/* ---- Flight to the split ----------------------------------------------------------- */

enum { /* charges: func_80056A84 */
    C_56A84 = PSX_KCOST(16, 4),
    C_56A88 = PSX_KCOST(6, 0),
    C_56A8C = PSX_KCOST(14, 6),
    C_56A90 = PSX_KCOST(1, 0),
    C_56A94 = PSX_KCOST(1, 0),
    C_56A98 = PSX_KCOST(4, 0),
    C_56A9C = PSX_KCOST(4, 0),
};

/* Any record touched sets it on that record's top, the ground at its
 * type's height (silently, its part's y left); both hand it to the split. */
PSX_ROUTINE(func_80056A84) {
    PSX_ENTER(func_80056A84);
    BLOCK(56A84);
    KEEP_OPEN(56A84);
    SPIN_AND_MOVE(GRAVITY, 56A88);
    if (!SLT(V0, 0)) {
        S4 = RECORDS + (V0 << 7);
        A0 = HIT_SOUND;
        SCALL(F_AUDIO, 56A8C);
        SW(S0 + R_Y, ON_TOP_OF(S4), 56A8C);
        A0 = S0;
        A1 = S1;
        SCALL(F_SPLIT, 56A90);
    } else if (!IN_AIR(S0, S1)) {
        SW(S0 + R_Y, REST_HEIGHT(), 56A88);
        A0 = S0;
        A1 = S1;
        SCALL(F_SPLIT, 56A94);
    }
    TURN_STEP(LH(S0 + R_HEADING), 56A98, 56A9C);
    KEEP_CLOSE();
    RETURN();
}
