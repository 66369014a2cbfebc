/* Sprite objects at the end of their life: the shrink step, the bouncing
 * sprite object, the fading sprite object and the fading projectile's
 * spawner. */
#include "objects.h"

/* ---- Shrink step -------------------------------------------------------------------------- */

enum { /* charges: func_80039C70 */
    C_39C70 = PSX_KSPAN(0x39C70, 0x39C94, 1),
    C_39C94 = PSX_KSPAN(0x39C94, 0x39CD8, 1),
    C_39CD8 = PSX_KSPAN(0x39CD8, 0x39CE0, 0),
    C_39CE0 = PSX_KSPAN(0x39CE0, 0x39CE8, 0),
    C_39CE8 = PSX_KSPAN(0x39CE8, 0x39CF0, 0),
    C_39CF0 = PSX_KSPAN(0x39CF0, 0x39CF8, 0),
    C_39CF8 = PSX_KSPAN(0x39CF8, 0x39D08, 1),
};

/* Sprite part a1 (of record a0, or of none when a0 is 0) smaller by a2 and
 * darker (size / 3 + 0x40); once the amount reaches the size the record is
 * released, or the node alone freed. */
PSX_ROUTINE(func_80039C70) {
    PSX_ENTER(func_80039C70);
    BLOCK(39C70);
    SP -= 0x18u;
    SAVE(0x10u, RA, 39C70);
    V1 = LBU(A1 + P_SIZE);
    RIF(!SLT(A2, V1), 39CD8, 39C94);
    RBLOCK(39C94);
    SB(A1 + P_SIZE, V1 - A2, 39C9C);
    V1 = LBU(A1 + P_SIZE);
    SB(A1 + P_HALF, V1 >> 1, 39CA8);
    PSX_MULT(V1, 0x55555556u);
    MFHI(V0);
    V0 += 0x40u;
    SB(A1 + 0x0Bu, V0, 39CC4);
    SB(A1 + 0x0Au, V0, 39CC8);
    SB(A1 + 0x09u, V0, 39CCC);
    RGOTO(39CF8);
    RBLOCK(39CD8);
    RIF(A0 == 0, 39CF0, 39CE0);
    RBLOCK(39CE0);
    RCALL(F_RELEASE, 39CE8);
    RGOTO(39CF8);
    RBLOCK(39CF0);
    A0 = A1;
    RCALL(F_POOL_FREE, 39CF8);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Bouncing sprite object ------------------------------------------------------------------ */

enum { /* charges: func_80039414 */
    C_39414 = PSX_KSPAN(0x39414, 0x39440, 1),
    C_39440 = PSX_KSPAN(0x39440, 0x39458, 2),
    C_39458 = PSX_KSPAN(0x39458, 0x39460, 0),
    C_39460 = PSX_KSPAN(0x39460, 0x3947C, 2),
    C_3947C = PSX_KSPAN(0x3947C, 0x3949C, 1),
    C_3949C = PSX_KSPAN(0x3949C, 0x394BC, 1),
    C_394BC = PSX_KSPAN(0x394BC, 0x394CC, 0),
    C_394CC = PSX_KSPAN(0x394CC, 0x394D0, 0),
    C_394D0 = PSX_KSPAN(0x394D0, 0x394EC, 4),
};

/* At rest (fade counter above 0) it shrinks by 4; otherwise, except in its
 * spawn frame, a motion step with gravity, and at the ground it lands at
 * minus its collision offset, counts the landing and bounces back up at half
 * its speed while the counter is still 0 or below. v0 = the step's result, or
 * -1 when it did not move. s0 = record, s1 = part, s2 = the step's result. */
PSX_ROUTINE(func_80039414) {
    PSX_ENTER(func_80039414);
    BLOCK(39414);
    SP -= 0x20u;
    SAVE(0x10u, S0, 39414);
    SAVE(0x14u, S1, 39414);
    SAVE(0x18u, S2, 39414);
    SAVE(0x1Cu, RA, 39414);
    S0 = A0;
    S1 = A1;
    V0 = LH(S1 + P_PHASE2);
    RIF(SLT(0u, V0), 394BC, 39440);
    RBLOCK(39440);
    V1 = LH(S1 + P_COUNT2);
    V0 = 0xFFFFFFFFu;
    RIF(V1 == LW(FRAME_COUNTER), 394D0, 39458);
    RBLOCK(39458);
    A2 = 0x1C0000u;
    RCALL(F_MOVE_CONTACT, 39460);
    S2 = V0;
    V1 = 0u - LH(S0 + R_OFFSET);
    RIF(SLT(LH(S1 + P_IY), V1), 394D0, 3947C);
    RBLOCK(3947C);
    SW(S0 + R_Y, V1, 3947C);
    SH(S1 + P_IY, V1, 39480);
    V1 = LHU(S1 + P_PHASE2) + 1u;
    SH(S1 + P_PHASE2, V1, 3948C);
    V0 = S2;
    RIF(SLT(0u, SX16(V1)), 394D0, 3949C);
    RBLOCK(3949C);
    V1 = LW(S1 + P_VY);
    SW(S1 + P_VY, 0u - SRA(V1 + (V1 >> 31), 1), 394B0);
    V0 = S2;
    RGOTO(394D0);
    RBLOCK(394BC);
    A2 = 4u;
    RCALL(0x80039C70u, 394CC);
    V0 = 0xFFFFFFFFu;
    RBLOCK(394D0);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Fading sprite object -------------------------------------------------------------------- */

enum { /* charges: func_8003974C */
    C_3974C = PSX_KSPAN(0x3974C, 0x3976C, 1),
    C_3976C = PSX_KSPAN(0x3976C, 0x39784, 2),
    C_39784 = PSX_KSPAN(0x39784, 0x3978C, 0),
    C_3978C = PSX_KSPAN(0x3978C, 0x397A8, 1),
    C_397A8 = PSX_KSPAN(0x397A8, 0x397BC, 1),
    C_397BC = PSX_KSPAN(0x397BC, 0x397C8, 0),
    C_397C8 = PSX_KSPAN(0x397C8, 0x397DC, 2),
};

/* Shrinking by 4 once its fade counter is set; otherwise, except in its
 * spawn frame, a step without gravity against the characters and a frame
 * of flight counted off, the last one setting the fade counter. s0 = part. */
PSX_ROUTINE(func_8003974C) {
    PSX_ENTER(func_8003974C);
    BLOCK(3974C);
    SP -= 0x18u;
    SAVE(0x10u, S0, 3974C);
    SAVE(0x14u, RA, 3974C);
    S0 = A1;
    V0 = LH(S0 + P_PHASE2);
    RIF(V0 != 0, 397BC, 3976C);
    RBLOCK(3976C);
    V1 = LH(S0 + P_COUNT2);
    RIF(V1 == LW(FRAME_COUNTER), 397C8, 39784);
    RBLOCK(39784);
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3978C);
    V0 = (LHU(S0 + P_COUNT) - 1u) & 0xFFFFu;
    SH(S0 + P_COUNT, V0, 3979C);
    RIF(V0 != 0, 397C8, 397A8);
    RBLOCK(397A8);
    SH(S0 + P_PHASE2, LHU(S0 + P_PHASE2) + 1u, 397B0);
    RGOTO(397C8);
    RBLOCK(397BC);
    A2 = 4u;
    RCALL(0x80039C70u, 397C8);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Fading projectile spawner ----------------------------------------------------------------- */

enum { /* charges: func_800394EC */
    C_394EC = PSX_KSPAN(0x394EC, 0x39544, 3),
    C_39544 = PSX_KSPAN(0x39544, 0x39558, 1),
    C_39558 = PSX_KSPAN(0x39558, 0x39564, 0),
    C_39564 = PSX_KSPAN(0x39564, 0x39568, 0),
    C_39568 = PSX_KSPAN(0x39568, 0x39570, 0),
    C_39570 = PSX_KSPAN(0x39570, 0x39578, 0),
    C_39578 = PSX_KSPAN(0x39578, 0x39580, 0),
    C_39580 = PSX_KSPAN(0x39580, 0x39588, 0),
    C_39588 = PSX_KSPAN(0x39588, 0x39594, 0),
    C_39594 = PSX_KSPAN(0x39594, 0x39604, 3),
    C_39604 = PSX_KSPAN(0x39604, 0x39670, 2),
    C_39670 = PSX_KSPAN(0x39670, 0x3968C, 0),
    C_3968C = PSX_KSPAN(0x3968C, 0x39714, 9),
    C_39714 = PSX_KSPAN(0x39714, 0x39718, 0),
    C_39718 = PSX_KSPAN(0x39718, 0x3974C, 10),
};

/* A type-1 sprite projectile at the source a0's x and z and height -0x130:
 * effect code a1, effect number a2, heading a3 (its low half), speed and
 * frames of flight in the fifth and sixth argument words; the source's
 * weight halfword becomes 100. v0 = the record, or 0 with nothing written.
 * Effect number at sp+0x10, frames at sp+0x18; s0 = source, s1 = code,
 * s3 = heading, s4 = speed (then its whole part, negated), s6 = source part,
 * s7 = record, fp = part. */
PSX_ROUTINE(func_800394EC) {
    PSX_ENTER(func_800394EC);
    BLOCK(394EC);
    SP -= 0x50u;
    SAVE(0x28u, S0, 394EC);
    SAVE(0x2Cu, S1, 394EC);
    SAVE(0x30u, S2, 394EC);
    SAVE(0x34u, S3, 394EC);
    SAVE(0x38u, S4, 394EC);
    SAVE(0x3Cu, S5, 394EC);
    SAVE(0x40u, S6, 394EC);
    SAVE(0x44u, S7, 394EC);
    SAVE(0x48u, FP, 394EC);
    SAVE(0x4Cu, RA, 394EC);
    S0 = A0;
    S1 = A1;
    SAVE(0x10u, A2, 394EC);
    S3 = A3;
    LOAD(S4, 0x60u);
    SH(SP + 0x18u, LHU(SP + 0x64u), 394EC);
    S6 = LW(S0 + R_PART);
    A0 = 0;
    V1 = OBJECTS;
    RBLOCK(39544);
    V0 = LW(V1 + R_PART);
    RIF(V0 == 0, 39568, 39558);
    RBLOCK(39558);
    A0 += 1u;
    V0 = SLT(A0, 48u);
    V1 += 0x80u;
    RIF(V0 != 0, 39544, 39564);
    RBLOCK(39564);
    V1 = 0;
    RBLOCK(39568);
    S7 = V1;
    V0 = 0;
    RIF(S7 == 0, 39718, 39570);
    RBLOCK(39570);
    A0 = S7;
    RBLOCK(39578);
    RBLOCK(39580);
    RCALL(F_FIRST_NODE, 39588);
    FP = V0;
    RIF(FP == 0, 39718, 39594);
    RBLOCK(39594);
    SH(FP + P_TYPE, 1u, 39594);
    SH(S7 + R_HEIGHT, 0x260u, 3959C);
    SB(S7 + R_TYPE_BYTE, 0, 395A0);
    SH(S7 + R_OFFSET, 0x130u, 395A8);
    SH(S7 + R_RADIUS, 0x130u, 395AC);
    SB(S7 + R_OWNER2, LBU(S0 + R_OWNER2), 395B4);
    SH(OBJ_SIDES + 2u + (LBU(S7 + R_INDEX) << 2), 0x1Eu, 395C8);
    SH(OBJ_SIDES + (LBU(S0 + R_INDEX) << 2), 0x64u, 395DC);
    A0 = 0;
    A1 = 1u;
    A2 = 0x240u;
    A3 = 0x100u;
    RCALL(F_TPAGE, 39604);
    SH(FP + P_TPAGE, V0, 39604);
    SB(FP + P_SIZE, 0x30u, 39608);
    SB(FP + P_HALF, 0x18u, 3960C);
    SH(FP + P_SPRITE, 1u, 39610);
    SB(FP + P_ATTR, 0, 39614);
    SH(FP + P_SPRITE_W, 0x130u, 39618);
    SH(FP + P_CODE, S1, 3961C);
    SB(FP + 0x0Bu, 0x80u, 39620);
    SB(FP + 0x0Au, 0x80u, 39624);
    SB(FP + 0x09u, 0x80u, 39628);
    V0 = LH(S6 + P_IX);
    SW(S7 + R_X, V0, 39630);
    SH(FP + P_IX, V0, 39634);
    SW(S7 + R_Y, 0xFFFFFED0u, 3963C);
    SH(FP + P_IY, 0xFED0u, 39640);
    V0 = LH(S6 + P_IZ);
    SW(S7 + R_Z, V0, 39648);
    SH(FP + P_IZ, V0, 3964C);
    S3 = SX16(S3);
    S4 = 0u - SRA(S4, 12);
    A0 = S3;
    RCALL(F_SINE, 39670);
    MULT(V0, S4);
    MFLO(V0);
    SW(FP + P_VX, V0, 3967C);
    SW(FP + P_VY, 0, 39680);
    A0 = S3;
    RCALL(F_COSINE, 3968C);
    MULT(V0, S4);
    MFLO(V0);
    SW(FP + P_VZ, V0, 39698);
    SW(FP + P_EFFECT, LW(SPRITE_EFFECT_WORD), 396A4);
    SH(FP + P_DRAW, LHU(FP + P_DRAW) | 0x1000u, 396B4);
    SH(FP + P_FLAGS, LHU(FP + P_FLAGS) | 0x12u, 396C4);
    SH(FP + P_COUNT, LHU(SP + 0x18u), 396CC);
    SW(FP + P_ENTRY, LW(LW(SPRITE_EFFECT_TABLE) + (LW(SP + 0x10u) << 2)), 396E4);
    SH(FP + P_COUNT2, LHU(FRAME_COUNTER), 396F0);
    SH(FP + P_PHASE, 0xFFFFu, 396F8);
    SH(FP + P_PHASE2, 0, 396FC);
    SH(FP + P_STATE, LHU(S6 + P_STATE), 39708);
    RBLOCK(39714);
    V0 = S7;
    RBLOCK(39718);
    LOAD(RA, 0x4Cu);
    LOAD(FP, 0x48u);
    LOAD(S7, 0x44u);
    LOAD(S6, 0x40u);
    LOAD(S5, 0x3Cu);
    LOAD(S4, 0x38u);
    LOAD(S3, 0x34u);
    LOAD(S2, 0x30u);
    LOAD(S1, 0x2Cu);
    LOAD(S0, 0x28u);
    SP += 0x50u;
    RETURN();
}
