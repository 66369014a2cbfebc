/* Objects that seek a target: the seekers of the flat launch with the
 * expanding wave of its kinds 3 and up, the homing objects that fly in legs
 * toward their target (kind 3 turning after it, kind 4 hovering over it and
 * dropping on its button presses). The target is the record whose number
 * the launch left in the object record's word +0x7C. */
#include "generated/game/objects/objects.h"

#define F_TILT 0x80038F34u
#define F_STEER 0x80039000u
#define F_FOLLOW 0x80039D08u
#define F_WAVE 0x8003B678u
#define F_HOMING_KIND3 0x8003BBA0u
#define F_HOVER 0x8003BDD0u
#define PAD_PRESSED 0x800CE53Cu /* newly pressed bits of the controller states, 20 bytes apart */

/* Pad bits that start the hovering object's drop: the upper half or any of
 * 0x6FF. */
#define DROP_BUTTONS 0xFFFF06FFu

/* The speeds of part s1 along heading h by factor f (both in saved
 * registers): the sine and cosine calls return to s and c. */
#define SPEEDS_ALONG(h, f, s, c) \
    A0 = (h);                    \
    RCALL(F_SINE, s);            \
    MULT((f), V0);               \
    MFLO(V0);                    \
    SW(S1 + P_VX, V0, s);        \
    A0 = (h);                    \
    RCALL(F_COSINE, c);          \
    MULT((f), V0);               \
    MFLO(V0);                    \
    SW(S1 + P_VZ, V0, c)

/* The turn of at most 0x40 a frame toward record t at the launch's speed:
 * the heading h (stored in +0x74) and the factor f = -(speed >> 12) in saved
 * registers, the speeds along h. The calls return to a, b, s and c. */
#define TURN_AFTER(t, h, f, a, b, s, c)   \
    A0 = S0;                              \
    A1 = (t);                             \
    RCALL(F_HEADING_TO, a);               \
    A0 = SX16(V0);                        \
    A1 = LH(S0 + R_HEADING);              \
    A2 = 0x40u;                           \
    RCALL(F_TURN_TOWARD, b);              \
    h = SX16(V0);                         \
    f = 0u - SRA(LW(S0 + R_SPEED), 12);   \
    SW(S0 + R_HEADING, h, b);             \
    SPEEDS_ALONG(h, f, s, c)

/* ---- Seeker ------------------------------------------------------------------------------- */

enum { /* charges: func_8003B3EC */
    C_3B3EC = PSX_KSPAN(0x3B3EC, 0x3B414, 0),
    C_3B414 = PSX_KSPAN(0x3B414, 0x3B41C, 0),
    C_3B41C = PSX_KSPAN(0x3B41C, 0x3B424, 0),
    C_3B424 = PSX_KSPAN(0x3B424, 0x3B430, 0),
    C_3B430 = PSX_KSPAN(0x3B430, 0x3B43C, 0),
    C_3B43C = PSX_KSPAN(0x3B43C, 0x3B450, 1),
    C_3B450 = PSX_KSPAN(0x3B450, 0x3B464, 2),
    C_3B464 = PSX_KSPAN(0x3B464, 0x3B474, 1),
    C_3B474 = PSX_KSPAN(0x3B474, 0x3B48C, 0),
    C_3B48C = PSX_KSPAN(0x3B48C, 0x3B4A0, 0),
    C_3B4A0 = PSX_KSPAN(0x3B4A0, 0x3B4B0, 0),
    C_3B4B0 = PSX_KSPAN(0x3B4B0, 0x3B4C0, 0),
    C_3B4C0 = PSX_KSPAN(0x3B4C0, 0x3B4D4, 0),
    C_3B4D4 = PSX_KSPAN(0x3B4D4, 0x3B4E4, 0),
    C_3B4E4 = PSX_KSPAN(0x3B4E4, 0x3B4EC, 0),
    C_3B4EC = PSX_KSPAN(0x3B4EC, 0x3B4FC, 0),
    C_3B4FC = PSX_KSPAN(0x3B4FC, 0x3B51C, 1),
    C_3B51C = PSX_KSPAN(0x3B51C, 0x3B530, 1),
    C_3B530 = PSX_KSPAN(0x3B530, 0x3B538, 0),
    C_3B538 = PSX_KSPAN(0x3B538, 0x3B540, 0),
    C_3B540 = PSX_KSPAN(0x3B540, 0x3B564, 1),
    C_3B564 = PSX_KSPAN(0x3B564, 0x3B584, 5),
};

/* Kinds 3 and up are the wave. The others fly, kind 2 seeking every frame
 * and kind 1 while its counter is below 5: a turn of at most 0x20 toward the
 * nearest character ahead, the speeds rewritten along the heading. The
 * counter running out ends the flight (state 2), before the play area's
 * edge does (state 3, the speeds 0). s0 = record, s1 = part, s2 = kind and
 * then the factor, s3 = heading. */
PSX_ROUTINE(func_8003B3EC) {
    PSX_ENTER(func_8003B3EC);
    BLOCK(3B3EC);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3B3F0);
    SAVE(0x1Cu, S1, 3B3F4);
    SAVE(0x20u, S2, 3B3F8);
    SAVE(0x24u, S3, 3B3FC);
    SAVE(0x28u, RA, 3B400);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    RIF(SLT(S2, 3u), 3B424, 3B414);
    RBLOCK(3B414);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    RCALL(F_WAVE, 3B41C);
    RGOTO(3B564);
    RBLOCK(3B424);
    RIF(S2 == 2u, 3B450, 3B430);
    RBLOCK(3B430);
    RIF(S2 != 1u, 3B4E4, 3B43C);
    RBLOCK(3B43C);
    RIF(!SLT(LH(S1 + P_COUNT), 5u), 3B4E4, 3B450);
    RBLOCK(3B450);
    S3 = LH(S0 + R_HEADING);
    S2 = LW(S0 + R_SPEED);
    A0 = S0;
    A1 = S3;
    RCALL(F_VIEW_CONE, 3B464);
    S2 = 0u - SRA(S2, 12);
    RIF(V0 == LBU(S0 + R_INDEX), 3B4B0, 3B474);
    RBLOCK(3B474);
    A0 = S0;
    A1 = RECORDS + (V0 << 7);
    RCALL(F_HEADING_TO, 3B48C);
    A0 = SX16(V0);
    A1 = S3;
    A2 = 0x20u;
    RCALL(F_TURN_TOWARD, 3B4A0);
    S3 = SX16(V0);
    SW(S0 + R_HEADING, S3, 3B4A8);
    RBLOCK(3B4B0);
    SPEEDS_ALONG(S3, S2, 3B4C0, 3B4D4);
    RBLOCK(3B4E4);
    A0 = S0;
    A1 = S1;
    RCALL(F_TILT, 3B4EC);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3B4FC);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3B504);
    RIF(SX16(V0) != 0xFFFFFFFFu, 3B530, 3B51C);
    RBLOCK(3B51C);
    SH(S1 + P_STATE, 2u, 3B51C);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFDu, 3B52C);
    RGOTO(3B564);
    RBLOCK(3B530);
    A0 = S0;
    RCALL(F_OUTSIDE, 3B538);
    RIF(V0 == 0, 3B564, 3B540);
    RBLOCK(3B540);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFDu, 3B54C);
    SW(S0 + R_SPEED, 0, 3B550);
    SW(S1 + P_VZ, 0, 3B554);
    SW(S1 + P_VX, 0, 3B558);
    SH(S1 + P_STATE, 3u, 3B560);
    RBLOCK(3B564);
    RESTORE(0x30u, 0x28u, 0x18u, 4u);
}

/* ---- Expanding wave ----------------------------------------------------------------------- */

enum { /* charges: func_8003B678 */
    C_3B678 = PSX_KSPAN(0x3B678, 0x3B6A4, 1),
    C_3B6A4 = PSX_KSPAN(0x3B6A4, 0x3B6B8, 0),
    C_3B6B8 = PSX_KSPAN(0x3B6B8, 0x3B6C4, 0),
    C_3B6C4 = PSX_KSPAN(0x3B6C4, 0x3B6CC, 0),
    C_3B6CC = PSX_KSPAN(0x3B6CC, 0x3B6E0, 0),
    C_3B6E0 = PSX_KSPAN(0x3B6E0, 0x3B6E4, 0),
    C_3B6E4 = PSX_KSPAN(0x3B6E4, 0x3B708, 1),
    C_3B708 = PSX_KSPAN(0x3B708, 0x3B70C, 0),
    C_3B70C = PSX_KSPAN(0x3B70C, 0x3B714, 0),
    C_3B714 = PSX_KSPAN(0x3B714, 0x3B720, 0),
    C_3B720 = PSX_KSPAN(0x3B720, 0x3B728, 0),
    C_3B728 = PSX_KSPAN(0x3B728, 0x3B730, 0),
    C_3B730 = PSX_KSPAN(0x3B730, 0x3B73C, 0),
    C_3B73C = PSX_KSPAN(0x3B73C, 0x3B744, 0),
    C_3B744 = PSX_KSPAN(0x3B744, 0x3B74C, 0),
    C_3B74C = PSX_KSPAN(0x3B74C, 0x3B754, 0),
    C_3B754 = PSX_KSPAN(0x3B754, 0x3B76C, 3),
};

/* Grows each frame (kind 3: taller to 0xC00 on a 0x200 box; others: taller
 * to 0x300 and wider to 0x600), moves with the character test and sound
 * 0x1008 at each touch, is drawn as a glowing wall, and is released outside
 * the play area. s0 = record, s1 = part. */
PSX_ROUTINE(func_8003B678) {
    PSX_ENTER(func_8003B678);
    BLOCK(3B678);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3B67C);
    SAVE(0x14u, S1, 3B680);
    SAVE(0x18u, RA, 3B684);
    S0 = A0;
    S1 = A1;
    V1 = LHU(S0 + R_HEIGHT) + 0x80u;
    SH(S0 + R_HEIGHT, V1, 3B698);
    RIF(A2 != 3u, 3B6CC, 3B6A4);
    RBLOCK(3B6A4);
    RIF(!SLT(0xC00u, SX16(V1)), 3B6C4, 3B6B8);
    RBLOCK(3B6B8);
    SH(S0 + R_HEIGHT, 0xC00u, 3B6BC);
    RBLOCK(3B6C4);
    V0 = 0x200u;
    SH(S0 + R_RADIUS, V0, 3B6C8);
    RGOTO(3B70C);
    RBLOCK(3B6CC);
    RIF(!SLT(0x300u, SX16(V1)), 3B6E4, 3B6E0);
    RBLOCK(3B6E0);
    SH(S0 + R_HEIGHT, 0x300u, 3B6E0);
    RBLOCK(3B6E4);
    V0 = LHU(S0 + R_EXTENT) + 0x20u;
    SH(S0 + R_EXTENT, V0, 3B6EC);
    RIF(!SLT(0x600u, SX16(V0)), 3B714, 3B708);
    RBLOCK(3B708);
    V0 = 0x600u;
    RBLOCK(3B70C);
    SH(S0 + R_EXTENT, V0, 3B70C);
    RBLOCK(3B714);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3B720);
    RIF(SLT(V0, 0u), 3B730, 3B728);
    RBLOCK(3B728);
    A0 = 0x1008u;
    RCALL(F_AUDIO, 3B730);
    A0 = S0;
    A1 = S1;
    RCALL(F_SHADE_QUAD, 3B73C);
    A0 = S0;
    RCALL(F_OUTSIDE, 3B744);
    RIF(V0 == 0, 3B754, 3B74C);
    RBLOCK(3B74C);
    A0 = S0;
    RCALL(F_RELEASE, 3B754);
    RESTORE(0x20u, 0x18u, 0x10u, 2u);
}

/* ---- Homing flight ------------------------------------------------------------------------ */

enum { /* charges: func_8003B898 */
    C_3B898 = PSX_KSPAN(0x3B898, 0x3B8CC, 0),
    C_3B8CC = PSX_KSPAN(0x3B8CC, 0x3B8D4, 0),
    C_3B8D4 = PSX_KSPAN(0x3B8D4, 0x3B8DC, 0),
    C_3B8DC = PSX_KSPAN(0x3B8DC, 0x3B8E8, 0),
    C_3B8E8 = PSX_KSPAN(0x3B8E8, 0x3B8F4, 0),
    C_3B8F4 = PSX_KSPAN(0x3B8F4, 0x3B8FC, 0),
    C_3B8FC = PSX_KSPAN(0x3B8FC, 0x3B918, 2),
    C_3B918 = PSX_KSPAN(0x3B918, 0x3B924, 0),
    C_3B924 = PSX_KSPAN(0x3B924, 0x3B92C, 0),
    C_3B92C = PSX_KSPAN(0x3B92C, 0x3B94C, 1),
    C_3B94C = PSX_KSPAN(0x3B94C, 0x3B968, 1),
    C_3B968 = PSX_KSPAN(0x3B968, 0x3B970, 0),
    C_3B970 = PSX_KSPAN(0x3B970, 0x3B97C, 0),
    C_3B97C = PSX_KSPAN(0x3B97C, 0x3B99C, 0),
    C_3B99C = PSX_KSPAN(0x3B99C, 0x3B9B4, 0),
    C_3B9B4 = PSX_KSPAN(0x3B9B4, 0x3B9C4, 0),
    C_3B9C4 = PSX_KSPAN(0x3B9C4, 0x3B9CC, 0),
    C_3B9CC = PSX_KSPAN(0x3B9CC, 0x3B9D8, 1),
    C_3B9D8 = PSX_KSPAN(0x3B9D8, 0x3B9DC, 0),
    C_3B9DC = PSX_KSPAN(0x3B9DC, 0x3B9EC, 0),
    C_3B9EC = PSX_KSPAN(0x3B9EC, 0x3B9FC, 2),
    C_3B9FC = PSX_KSPAN(0x3B9FC, 0x3BA18, 0),
    C_3BA18 = PSX_KSPAN(0x3BA18, 0x3BA20, 0),
    C_3BA20 = PSX_KSPAN(0x3BA20, 0x3BA24, 0),
    C_3BA24 = PSX_KSPAN(0x3BA24, 0x3BA3C, 1),
    C_3BA3C = PSX_KSPAN(0x3BA3C, 0x3BA5C, 1),
    C_3BA5C = PSX_KSPAN(0x3BA5C, 0x3BA7C, 1),
    C_3BA7C = PSX_KSPAN(0x3BA7C, 0x3BAA0, 2),
    C_3BAA0 = PSX_KSPAN(0x3BAA0, 0x3BAAC, 0),
    C_3BAAC = PSX_KSPAN(0x3BAAC, 0x3BAB0, 0),
    C_3BAB0 = PSX_KSPAN(0x3BAB0, 0x3BACC, 0),
    C_3BACC = PSX_KSPAN(0x3BACC, 0x3BAD8, 0),
    C_3BAD8 = PSX_KSPAN(0x3BAD8, 0x3BADC, 0),
    C_3BADC = PSX_KSPAN(0x3BADC, 0x3BAE8, 0),
    C_3BAE8 = PSX_KSPAN(0x3BAE8, 0x3BAF0, 0),
    C_3BAF0 = PSX_KSPAN(0x3BAF0, 0x3BB08, 2),
    C_3BB08 = PSX_KSPAN(0x3BB08, 0x3BB14, 0),
    C_3BB14 = PSX_KSPAN(0x3BB14, 0x3BB3C, 7),
};

/* Kinds 3 and 4 fly in their own routines. The others fly in legs by the
 * phase: a dash (1) slowing by a sixteenth a frame, a stop (0) of a few
 * frames, then a new aim at the target (0x1400000 along the heading to it,
 * sound 0x105D) or, the re-aims spent, the steered final run (2, sound
 * 0x105E). Contact or the ground ends the flight: speeds 0, state 3.
 * s0 = record, s1 = part, s2 = kind, s3 = target, s4 = heading,
 * s5 = factor. */
PSX_ROUTINE(func_8003B898) {
    PSX_ENTER(func_8003B898);
    BLOCK(3B898);
    SP -= 0x30u;
    SAVE(0x10u, S0, 3B89C);
    SAVE(0x14u, S1, 3B8A0);
    SAVE(0x18u, S2, 3B8A4);
    SAVE(0x1Cu, S3, 3B8A8);
    SAVE(0x20u, S4, 3B8AC);
    SAVE(0x24u, S5, 3B8B0);
    SAVE(0x28u, RA, 3B8B4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    KINDS_3_AND_4(3B8CC, F_HOMING_KIND3, 3B8D4, 3B8DC, 3B8E8, F_HOVER, 3B8F4, 3B8FC, 3BB14);
    S3 = RECORDS + (LW(S0 + R_TARGET) << 7);
    V1 = LH(S1 + P_PHASE);
    RIF(V1 == 0, 3B92C, 3B918);
    RBLOCK(3B918);
    RIF(V1 == 1u, 3BA3C, 3B924);
    RBLOCK(3B924);
    RGOTO(3BADC);
    /* Stopped: the leg counter runs down, then a re-aim or the final run. */
    RBLOCK(3B92C);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3B934);
    RIF(SX16(V0) != 0xFFFFFFFFu, 3BAD8, 3B94C);
    RBLOCK(3B94C);
    V0 = LHU(S1 + P_COUNT2) - 1u;
    SH(S1 + P_COUNT2, V0, 3B954);
    RIF((V0 & 0xFFFFu) == 0, 3B9C4, 3B968);
    RBLOCK(3B968);
    A0 = 0x105Du;
    RCALL(F_AUDIO, 3B970);
    A0 = S0;
    A1 = S3;
    RCALL(F_HEADING_TO, 3B97C);
    S4 = SX16(V0);
    SW(S0 + R_HEADING, S4, 3B984);
    SW(S0 + R_SPEED, 0x1400000u, 3B98C);
    A0 = S4;
    RCALL(F_SINE, 3B99C);
    SW(S1 + P_VX, 0u - ((V0 * 5u) << 10), 3B9A8);
    A0 = S4;
    RCALL(F_COSINE, 3B9B4);
    SW(S1 + P_VZ, 0u - ((V0 * 5u) << 10), 3B9C0);
    RGOTO(3B9FC);
    RBLOCK(3B9C4);
    A0 = 0x105Eu;
    RCALL(F_AUDIO, 3B9CC);
    A0 = S0;
    A1 = LW(S0 + R_TARGET);
    A2 = 0x1000000u;
    A3 = 0x1000000u;
    RIF(S2 != 1u, 3B9DC, 3B9D8);
    RBLOCK(3B9D8);
    A3 = 0x800000u;
    RBLOCK(3B9DC);
    RCALL(F_STEER, 3B9EC);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3B9F4);
    S4 = LH(S0 + R_HEADING);
    RBLOCK(3B9FC);
    SH(S0 + R_YAW, S4 + 0x400u, 3BA00);
    SH(S0 + R_ROLL, 0x600u, 3BA08);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    RCALL(F_MATRIX, 3BA18);
    V0 = 30u;
    RIF(S2 == 0, 3BA24, 3BA20);
    RBLOCK(3BA20);
    V0 = 10u;
    RBLOCK(3BA24);
    SH(S1 + P_COUNT, V0, 3BA24);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3BA34);
    RGOTO(3BAD8);
    /* The dash: the counter runs down to a stop, the speed slows. */
    RBLOCK(3BA3C);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3BA44);
    RIF(SX16(V0) != 0xFFFFFFFFu, 3BA7C, 3BA5C);
    RBLOCK(3BA5C);
    SW(S0 + R_SPEED, 0, 3BA5C);
    SW(S1 + P_VZ, 0, 3BA60);
    SW(S1 + P_VX, 0, 3BA64);
    SH(S1 + P_COUNT, 6u, 3BA6C);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) - 1u, 3BA78);
    RGOTO(3BAD8);
    RBLOCK(3BA7C);
    S4 = LH(S0 + R_HEADING);
    V0 = LW(S0 + R_SPEED);
    S5 = SRA((V0 << 4) - V0, 4);
    SW(S0 + R_SPEED, S5, 3BA94);
    A0 = S4;
    RCALL(F_SINE, 3BAA0);
    QUARTER(S5, 3BAAC, 3BAB0);
    S5 = 0u - S5;
    MULT(S5, V0);
    MFLO(V0);
    SW(S1 + P_VX, V0, 3BABC);
    A0 = S4;
    RCALL(F_COSINE, 3BACC);
    MULT(S5, V0);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 3BAD4);
    RBLOCK(3BAD8);
    RBLOCK(3BADC);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CONTACT, 3BAE8);
    RIF(!SLT(V0, 0u), 3BB08, 3BAF0);
    RBLOCK(3BAF0);
    RIF(IN_AIR(S0, S1), 3BB14, 3BB08);
    RBLOCK(3BB08);
    SW(S1 + P_VZ, 0, 3BB08);
    SW(S1 + P_VX, 0, 3BB0C);
    SH(S1 + P_STATE, 3u, 3BB10);
    RBLOCK(3BB14);
    RESTORE(0x30u, 0x28u, 0x10u, 6u);
}

enum { /* charges: func_8003BBA0 */
    C_3BBA0 = PSX_KSPAN(0x3BBA0, 0x3BBE0, 2),
    C_3BBE0 = PSX_KSPAN(0x3BBE0, 0x3BBEC, 0),
    C_3BBEC = PSX_KSPAN(0x3BBEC, 0x3BC00, 1),
    C_3BC00 = PSX_KSPAN(0x3BC00, 0x3BC18, 1),
    C_3BC18 = PSX_KSPAN(0x3BC18, 0x3BC34, 0),
    C_3BC34 = PSX_KSPAN(0x3BC34, 0x3BC5C, 0),
    C_3BC5C = PSX_KSPAN(0x3BC5C, 0x3BC6C, 0),
    C_3BC6C = PSX_KSPAN(0x3BC6C, 0x3BC74, 0),
    C_3BC74 = PSX_KSPAN(0x3BC74, 0x3BC8C, 2),
    C_3BC8C = PSX_KSPAN(0x3BC8C, 0x3BC90, 0),
    C_3BC90 = PSX_KSPAN(0x3BC90, 0x3BC98, 0),
    C_3BC98 = PSX_KSPAN(0x3BC98, 0x3BCB0, 2),
    C_3BCB0 = PSX_KSPAN(0x3BCB0, 0x3BCC0, 1),
    C_3BCC0 = PSX_KSPAN(0x3BCC0, 0x3BCD0, 1),
    C_3BCD0 = PSX_KSPAN(0x3BCD0, 0x3BCD8, 0),
    C_3BCD8 = PSX_KSPAN(0x3BCD8, 0x3BCFC, 6),
};

/* Kind 3: while turning (phase 0) a turn of at most 0x40 a frame toward the
 * target at the launch's speed; contact or the ground ends the flight
 * (state 3, the speeds kept); a target landed and moving makes it steer
 * straight at it and stop turning (phase 1). s0 = record, s1 = part,
 * s2 = target, s3 = heading, s4 = factor. */
PSX_ROUTINE(func_8003BBA0) {
    PSX_ENTER(func_8003BBA0);
    BLOCK(3BBA0);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3BBA4);
    SAVE(0x14u, S1, 3BBA8);
    SAVE(0x18u, S2, 3BBAC);
    SAVE(0x1Cu, S3, 3BBB0);
    SAVE(0x20u, S4, 3BBB4);
    SAVE(0x24u, RA, 3BBB8);
    S0 = A0;
    S1 = A1;
    S2 = RECORDS + (LW(S0 + R_TARGET) << 7);
    RIF(LH(S1 + P_PHASE) != 0, 3BC5C, 3BBE0);
    RBLOCK(3BBE0);
    TURN_AFTER(S2, S3, S4, 3BBEC, 3BC00, 3BC18, 3BC34);
    SH(S0 + R_YAW, S3 + 0x400u, 3BC40);
    SH(S0 + R_ROLL, 0x600u, 3BC48);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    RCALL(F_MATRIX, 3BC5C);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CONTACT, 3BC6C);
    V1 = 3u;
    RIF(!SLT(V0, 0u), 3BC90, 3BC74);
    RBLOCK(3BC74);
    RIF(IN_AIR(S0, S1), 3BC98, 3BC8C);
    RBLOCK(3BC8C);
    V1 = 3u;
    RBLOCK(3BC90);
    SH(S1 + P_STATE, V1, 3BC94);
    RGOTO(3BCD8);
    RBLOCK(3BC98);
    V0 = LW(S2 + R_PART);
    RIF(LH(V0 + P_STATE) != 6u, 3BCD8, 3BCB0);
    RBLOCK(3BCB0);
    RIF(LH(V0 + P_PHASE) == 0, 3BCD8, 3BCC0);
    RBLOCK(3BCC0);
    A0 = S0;
    A1 = LW(S0 + R_TARGET);
    A2 = 0x1000000u;
    A3 = 0x1000000u;
    RCALL(F_STEER, 3BCD0);
    SH(S1 + P_PHASE, 1u, 3BCD0);
    RBLOCK(3BCD8);
    RESTORE(0x28u, 0x24u, 0x10u, 5u);
}

/* ---- Hover and drop ----------------------------------------------------------------------- */

enum { /* charges: func_8003BDD0 */
    C_3BDD0 = PSX_KSPAN(0x3BDD0, 0x3BE28, 2),
    C_3BE28 = PSX_KSPAN(0x3BE28, 0x3BE34, 0),
    C_3BE34 = PSX_KSPAN(0x3BE34, 0x3BE54, 2),
    C_3BE54 = PSX_KSPAN(0x3BE54, 0x3BE60, 0),
    C_3BE60 = PSX_KSPAN(0x3BE60, 0x3BE74, 1),
    C_3BE74 = PSX_KSPAN(0x3BE74, 0x3BE94, 1),
    C_3BE94 = PSX_KSPAN(0x3BE94, 0x3BEAC, 0),
    C_3BEAC = PSX_KSPAN(0x3BEAC, 0x3BEC8, 0),
    C_3BEC8 = PSX_KSPAN(0x3BEC8, 0x3BF08, 4),
    C_3BF08 = PSX_KSPAN(0x3BF08, 0x3BF18, 1),
    C_3BF18 = PSX_KSPAN(0x3BF18, 0x3BF20, 0),
    C_3BF20 = PSX_KSPAN(0x3BF20, 0x3BF30, 1),
    C_3BF30 = PSX_KSPAN(0x3BF30, 0x3BF68, 3),
    C_3BF68 = PSX_KSPAN(0x3BF68, 0x3BF6C, 1),
    C_3BF6C = PSX_KSPAN(0x3BF6C, 0x3BF7C, 0),
    C_3BF7C = PSX_KSPAN(0x3BF7C, 0x3BF84, 0),
    C_3BF84 = PSX_KSPAN(0x3BF84, 0x3BF90, 1),
    C_3BF90 = PSX_KSPAN(0x3BF90, 0x3BF98, 0),
    C_3BF98 = PSX_KSPAN(0x3BF98, 0x3BFB8, 0),
    C_3BFB8 = PSX_KSPAN(0x3BFB8, 0x3BFC0, 0),
    C_3BFC0 = PSX_KSPAN(0x3BFC0, 0x3BFD8, 2),
    C_3BFD8 = PSX_KSPAN(0x3BFD8, 0x3BFE4, 1),
    C_3BFE4 = PSX_KSPAN(0x3BFE4, 0x3BFEC, 0),
    C_3BFEC = PSX_KSPAN(0x3BFEC, 0x3C014, 1),
    C_3C014 = PSX_KSPAN(0x3C014, 0x3C018, 0),
    C_3C018 = PSX_KSPAN(0x3C018, 0x3C038, 1),
    C_3C038 = PSX_KSPAN(0x3C038, 0x3C040, 0),
    C_3C040 = PSX_KSPAN(0x3C040, 0x3C068, 7),
};

/* Kind 4 by its phase: homing (0) with turns of at most 0x40 until within
 * 200 units of the target; then, following it with its yaw, hovering (1)
 * until the target's newly pressed pad bits hold a drop button (sound
 * 0x1063), dropping (2) at 0x2000000 until contact or the ground, rising
 * (3) 0x80 a frame back above -2000. The lifetime counter releases it when
 * it passes 0. s0 = record, s1 = part, s2 = target, s3 = its decision
 * entry, s4 = heading or the followed record, s5 = factor. */
PSX_ROUTINE(func_8003BDD0) {
    PSX_ENTER(func_8003BDD0);
    BLOCK(3BDD0);
    SP -= 0x30u;
    SAVE(0x10u, S0, 3BDD4);
    SAVE(0x14u, S1, 3BDD8);
    SAVE(0x18u, S2, 3BDDC);
    SAVE(0x1Cu, S3, 3BDE0);
    SAVE(0x20u, S4, 3BDE4);
    SAVE(0x24u, S5, 3BDE8);
    SAVE(0x28u, RA, 3BDEC);
    S0 = A0;
    S1 = A1;
    V0 = LW(S0 + R_TARGET);
    S2 = RECORDS + (V0 << 7);
    S3 = DECISIONS + V0 * 20u;
    RIF(LH(S1 + P_PHASE) == 0, 3BE54, 3BE28);
    RBLOCK(3BE28);
    A0 = S0;
    A1 = S2;
    RCALL(F_FOLLOW, 3BE34);
    S4 = V0;
    SH(S0 + R_YAW, LHU(S4 + R_YAW), 3BE40);
    V1 = LH(S1 + P_PHASE);
    V0 = 1u;
    RGOTO(3BF18);
    /* Homing. */
    RBLOCK(3BE54);
    TURN_AFTER(S2, S4, S5, 3BE60, 3BE74, 3BE94, 3BEAC);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3BEC8);
    V0 = LW(S0 + R_X) - LW(S2 + R_X);
    V1 = LW(S0 + R_Z) - LW(S2 + R_Z);
    MULT(V0, V0);
    MFLO(V0);
    MULT(V1, V1);
    MFLO(V1);
    V0 += V1;
    SH(S0 + R_YAW, S4, 3BEF8);
    RIF(SLT(40000u, V0), 3C018, 3BF08);
    RBLOCK(3BF08);
    SW(S0 + R_SPEED, 0, 3BF08);
    V0 = LHU(S1 + P_PHASE) + 1u;
    RGOTO(3C014);
    /* The other phases, v1 = phase. Hovering. */
    RBLOCK(3BF18);
    RIF(V1 != 1u, 3BF90, 3BF20);
    RBLOCK(3BF20);
    RIF(LH(S3 + 0x06u) != 0xFFFFFFFFu, 3BF68, 3BF30);
    RBLOCK(3BF30);
    V0 = LW(PAD_PRESSED + LBU(PAD_NUMBERS + LBU(S4 + R_INDEX)) * 20u);
    RGOTO(3BF6C);
    RBLOCK(3BF68);
    V0 = LW(S3 + 0x10u);
    RBLOCK(3BF6C);
    RIF((V0 & DROP_BUTTONS) == 0, 3C018, 3BF7C);
    RBLOCK(3BF7C);
    A0 = 0x1063u;
    RCALL(F_AUDIO, 3BF84);
    V0 = LHU(S1 + P_PHASE) + 1u;
    RGOTO(3C014);
    /* Dropping. */
    RBLOCK(3BF90);
    RIF(V1 != 2u, 3BFE4, 3BF98);
    RBLOCK(3BF98);
    SW(S1 + P_VZ, 0, 3BF98);
    SW(S1 + P_VX, 0, 3BF9C);
    SW(S1 + P_VY, 0x2000000u, 3BFA4);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3BFB8);
    RIF(!SLT(V0, 0u), 3BFD8, 3BFC0);
    RBLOCK(3BFC0);
    RIF(!SLT(0u - LH(S0 + R_OFFSET), LW(S0 + R_Y)), 3C018, 3BFD8);
    RBLOCK(3BFD8);
    V0 = LHU(S1 + P_PHASE) + 1u;
    RGOTO(3C014);
    /* Rising. */
    RBLOCK(3BFE4);
    RIF(V1 != 3u, 3C018, 3BFEC);
    RBLOCK(3BFEC);
    V0 = LHU(S1 + P_IY) - 0x80u;
    SH(S1 + P_IY, V0, 3BFF8);
    V0 = SX16(V0);
    SW(S0 + R_Y, V0, 3C004);
    {
        const int above = SLT(V0, 0u - 1999u);
        V0 = 1u;
        RIF(!above, 3C018, 3C014);
    }
    RBLOCK(3C014);
    SH(S1 + P_PHASE, V0, 3C014);
    /* The lifetime. */
    RBLOCK(3C018);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3C024);
    RIF(SX16(V0) != 0xFFFFFFFFu, 3C040, 3C038);
    RBLOCK(3C038);
    A0 = S0;
    RCALL(F_RELEASE, 3C040);
    RESTORE(0x30u, 0x28u, 0x10u, 6u);
}
