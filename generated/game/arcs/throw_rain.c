/* The falling-sprite rain (object state 21): the thrown object stays where
 * it was let go and, for 300 frames while the round is in play, drops a
 * sprite every other frame at a random place of the arena, holding its
 * owner's gauge at 0. The sprites come back here in the same state: each
 * grows, falls fast with a random drift hurting the characters it touches
 * (never its owner), settles and shrinks away. Only the entries are given:
 * call returns are synthetic (../README.md), charges are estimates. */
#include "throw_arcs.h"

#define F_RAIN_SPRITE 0x800418C4u
#define F_RAIN_DROP 0x800416D0u
#define RAIN_CODE 0xF5u

/* ---- Launch --------------------------------------------------------------------- */

enum {
    C_41588 = PSX_KCOST(10, 0),
    C_4158C = PSX_KCOST(10, 2),
};

PSX_ROUTINE(func_80041588) {
    PSX_ENTER(func_80041588);
    BLOCK(41588);
    ARC_OPEN(41588);
    CALL1(F_AUDIO, 0x10B9u, 4158C);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 4158C);
    SB(S0 + R_TYPE_BYTE, 0u, 4158C);
    SH(S1 + P_COUNT, 0x12Cu, 4158C);
    ARC_CLOSE();
}

/* ---- Per frame: the emitter, or one of its sprites ----------------------------------- */

enum {
    C_415DC = PSX_KCOST(22, 5),
    C_415E0 = PSX_KCOST(1, 0),
    C_415E4 = PSX_KCOST(1, 0),
    C_415E8 = PSX_KCOST(8, 2),
    C_415EC = PSX_KCOST(2, 0),
    C_415F0 = PSX_KCOST(1, 0),
};

/* The emitter counts down while the round is in play, dropping a sprite on
 * every even count, and ends at -1 or when play stops: the rain flag of the
 * play flags cleared, its type counted, its record released. An owner byte
 * outside 1..4 names no character, so no gauge is held then (the store
 * would land outside the four side entries). */
PSX_ROUTINE(func_800415DC) {
    PSX_ENTER(func_800415DC);
    BLOCK(415DC);
    ARC_OPEN(415DC);
    if (LH(S1 + P_PHASE) != 0u) {
        SCALL(F_RAIN_SPRITE, 415E0);
        goto out;
    }
    V1 = LBU(S0 + R_OWNER);
    if (V1 - 1u <= 3u) SH(CHAR_SIDES - 24u + 0x0Eu + V1 * 24u, 0u, 415DC);
    if (LH(PLAY_PHASE) != 1u) goto end;
    V0 = (LHU(S1 + P_COUNT) - 1u) & 0xFFFFu;
    SH(S1 + P_COUNT, V0, 415DC);
    if (SX16(V0) == 0xFFFFFFFFu) goto end;
    if ((V0 & 1u) == 0u) {
        CALL1(F_RAIN_DROP, S0, 415E4);
    }
    goto out;
end:
    CALL1(F_AUDIO, 0x10BAu, 415E8);
    SW(PLAY_FLAGS, LW(PLAY_FLAGS) & 0xFFFFFDFFu, 415E8);
    CALL1(F_TYPE_COUNT, LHU(S1 + P_TYPE), 415EC);
    CALL1(F_RELEASE, S0, 415F0);
out:
    ARC_CLOSE();
}

/* ---- One falling sprite ---------------------------------------------------------------- */

enum {
    C_416D0 = PSX_KCOST(10, 0),
    C_416D4 = PSX_KCOST(4, 0),
    C_416D8 = PSX_KCOST(6, 0),
    C_416DC = PSX_KCOST(30, 6),
    C_416E0 = PSX_KCOST(22, 2),
    C_416E4 = PSX_KCOST(16, 0),
    C_416E8 = PSX_KCOST(6, 0),
    C_416EC = PSX_KCOST(24, 6),
};

/* A place in -4000..3999 (the remainder by 8000, truncating toward zero,
 * less 4000) and a drift of -0x1000000..0xFFF000 from a random number. */
#define RAIN_PLACE(r) (REMS_8000(r) - 4000u)
#define RAIN_DRIFT(r) ((((r) & 0x1FFFu) - 0x1000u) << 12)

/* A free record with a first part becomes a sprite of size 0 (growing)
 * at a random place, at the emitter's height, falling 0x200 per frame with
 * a random drift, with the emitter's state and owners. s0 = emitter,
 * s1 = sprite record, s2 = its part. */
PSX_ROUTINE(func_800416D0) {
    PSX_ENTER(func_800416D0);
    BLOCK(416D0);
    ARC_OPEN(416D0);
    SCALL(F_FREE_RECORD, 416D4);
    S1 = V0;
    if (S1 == 0u) goto out;
    CALL1(F_FIRST_NODE, S1, 416D8);
    S2 = V0;
    if (S2 == 0u) goto out;
    A0 = 0u;
    A1 = 1u;
    A2 = 0x240u;
    A3 = 0x100u;
    SCALL(F_TPAGE, 416DC);
    SH(S2 + P_TPAGE, V0, 416DC);
    SH(S2 + P_SPRITE_W, 0x130u, 416DC);
    SB(S2 + P_ATTR, 0x80u, 416DC);
    SH(S2 + P_SPRITE, 1u, 416DC);
    SH(S2 + P_CODE, RAIN_CODE, 416DC);
    SB(S2 + P_COLOUR + 2u, 0x80u, 416DC);
    SB(S2 + P_COLOUR + 1u, 0x80u, 416DC);
    SB(S2 + P_COLOUR, 0x80u, 416DC);
    SW(S2 + P_EFFECT, LW(SPRITE_EFFECT_WORD), 416DC);
    SH(S2 + P_DRAW, (LHU(S2 + P_DRAW) | 0x1800u) & 0xBFFFu, 416DC);
    SW(S2 + P_ENTRY, LW(LW(SPRITE_EFFECT_TABLE) + 8u), 416DC);
    SH(OBJ_SIDES + 2u + (LBU(S1 + R_INDEX) << 2), 0x1Eu, 416DC);
    SCALL(F_RANDOM, 416E0);
    V0 = RAIN_PLACE(V0);
    SW(S1 + R_X, V0, 416E0);
    SH(S2 + P_IX, V0, 416E0);
    V0 = LW(S0 + R_Y);
    SW(S1 + R_Y, V0, 416E0);
    SH(S2 + P_IY, V0, 416E0);
    SCALL(F_RANDOM, 416E4);
    V0 = RAIN_PLACE(V0);
    SW(S1 + R_Z, V0, 416E4);
    SH(S2 + P_IZ, V0, 416E4);
    SW(S2 + P_VY, 0x2000000u, 416E4);
    SCALL(F_RANDOM, 416E8);
    SW(S2 + P_VX, RAIN_DRIFT(V0), 416E8);
    SCALL(F_RANDOM, 416EC);
    SW(S2 + P_VZ, RAIN_DRIFT(V0), 416EC);
    SH(S2 + P_TYPE, 1u, 416EC);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 0x12u, 416EC);
    SH(S2 + P_STATE, LHU(LW(S0 + R_PART) + P_STATE), 416EC);
    SB(S1 + R_OWNER, LBU(S0 + R_OWNER), 416EC);
    SB(S1 + R_OWNER2, LBU(S0 + R_OWNER2), 416EC);
    SH(S2 + P_PHASE, 1u, 416EC);
out:
    ARC_CLOSE();
}

/* ---- A falling sprite per frame ------------------------------------------------------------ */

enum {
    C_418C4 = PSX_KCOST(12, 0),
    C_418C8 = PSX_KCOST(30, 6),
    C_418CC = PSX_KCOST(20, 1),
};

/* It moves and hurts the characters it touches; grows by 0x10 to 0x40,
 * falls to the ground and stops there, then shrinks by 0x10 until it is
 * released. The contact sizes follow the sprite size: 19 x size high, half
 * that as ground offset and radius. A released sprite ends there: its
 * record is free. s2 = the shrink releases it. */
PSX_ROUTINE(func_800418C4) {
    PSX_ENTER(func_800418C4);
    BLOCK(418C4);
    ARC_OPEN(418C4);
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 418C8);
    V1 = LH(S1 + P_PHASE2);
    if (V1 == 0u) {
        V0 = (LBU(S1 + P_SIZE) + 0x10u) & 0xFFu;
        SB(S1 + P_SIZE, V0, 418C8);
        if (V0 >= 0x40u) SH(S1 + P_PHASE2, LHU(S1 + P_PHASE2) + 1u, 418C8);
    } else if (V1 == 1u) {
        V0 = 0u - LH(S0 + R_OFFSET);
        if (!SLT(LW(S0 + R_Y), V0)) {
            SH(S1 + P_IY, V0, 418C8);
            SW(S0 + R_Y, SX16(V0), 418C8);
            SW(S1 + P_VZ, 0u, 418C8);
            SW(S1 + P_VY, 0u, 418C8);
            SW(S1 + P_VX, 0u, 418C8);
            SH(S1 + P_PHASE2, LHU(S1 + P_PHASE2) + 1u, 418C8);
        }
    } else {
        S2 = LBU(S1 + P_SIZE) <= 0x10u;
        A0 = S0;
        A1 = S1;
        A2 = 0x10u;
        SCALL(F_SHRINK_SPRITE, 418CC);
        if (S2 != 0u) goto out;
    }
    V0 = LBU(S1 + P_SIZE);
    V1 = (V0 << 4) + (V0 << 1) + V0;
    SB(S1 + P_HALF, V0 >> 1, 418CC);
    SH(S0 + R_HEIGHT, V1, 418CC);
    SH(S0 + R_RADIUS, V1 >> 1, 418CC);
    SH(S0 + R_OFFSET, V1 >> 1, 418CC);
    SB(S0 + R_TYPE_BYTE, ((V0 << 8) - V0) >> 6, 418CC);
out:
    ARC_CLOSE();
}
