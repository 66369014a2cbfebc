/* The growing sprite projectile of the cast action, the character split
 * with its scatter toward random points, and following a record. */
#include "objects.h"

/* ---- Growing sprite projectile: spawn ------------------------------------------------ */

enum { /* charges: func_8003783C */
    C_3783C = PSX_KSPAN(0x3783C, 0x37860, 0),
    C_37860 = PSX_KSPAN(0x37860, 0x3786C, 0),
    C_3786C = PSX_KSPAN(0x3786C, 0x37878, 0),
    C_37878 = PSX_KSPAN(0x37878, 0x37888, 0),
    C_37888 = PSX_KSPAN(0x37888, 0x37910, 6),
    C_37910 = PSX_KSPAN(0x37910, 0x37948, 2),
    C_37948 = PSX_KSPAN(0x37948, 0x379A8, 3),
    C_379A8 = PSX_KSPAN(0x379A8, 0x379CC, 6),
};

/* A type-1 sprite object in state 25, 768 units in front of the caster a0
 * and 0x280 above it, heading and owner the caster's; nothing when no
 * record or node is free. s0 = caster, s1 = record, s2 = part, s3 = the
 * caster's heading. */
PSX_ROUTINE(func_8003783C) {
    PSX_ENTER(func_8003783C);
    BLOCK(3783C);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3783C);
    SAVE(0x14u, S1, 3783C);
    SAVE(0x18u, S2, 3783C);
    SAVE(0x1Cu, S3, 3783C);
    SAVE(0x20u, S4, 3783C);
    SAVE(0x24u, RA, 3783C);
    S0 = A0;
    RCALL(F_FREE_RECORD, 37860);
    S1 = V0;
    A0 = S1;
    RCALL(F_FIRST_NODE, 3786C);
    S2 = V0;
    RIF(S2 == 0, 379A8, 37878);
    RBLOCK(37878);
    A0 = 0;
    A1 = 1u;
    A2 = 0x240u;
    A3 = 0x100u;
    RCALL(F_TPAGE, 37888);
    SH(S2 + P_TPAGE, V0, 37888);
    SH(S2 + P_SPRITE_W, 0x130u, 3788C);
    SB(S2 + P_ATTR, 0x80u, 37890);
    SH(S2 + P_SPRITE, 1u, 37894);
    SH(S2 + P_CODE, 0xF5u, 37898);
    SB(S2 + 0x0Bu, 0x80u, 3789C);
    SB(S2 + 0x0Au, 0x80u, 378A0);
    SB(S2 + 0x09u, 0x80u, 378A4);
    SW(S2 + P_EFFECT, LW(SPRITE_EFFECT_WORD), 378B0);
    SH(S2 + P_DRAW, (LHU(S2 + P_DRAW) | 0x1800u) & 0xBFFFu, 378C0);
    SW(S2 + P_ENTRY, LW(LW(SPRITE_EFFECT_TABLE) + 8u), 378D0);
    SH(OBJ_SIDES + 2u + (LBU(S1 + R_INDEX) << 2), 0x14u, 378E4);
    S3 = LH(S0 + R_YAW);
    A0 = S3;
    RCALL(F_SINE, 37910);
    MULT(V0, 768u);
    MFLO(V0);
    V0 = LW(S0 + R_X) - SRA(V0, 12);
    SW(S1 + R_X, V0, 37924);
    SH(S2 + P_IX, V0, 37928);
    V0 = LW(S0 + R_Y) - 0x280u;
    SW(S1 + R_Y, V0, 37934);
    SH(S2 + P_IY, V0, 37938);
    A0 = S3;
    RCALL(F_COSINE, 37948);
    MULT(V0, 768u);
    MFLO(V0);
    V0 = LW(S0 + R_Z) - SRA(V0, 12);
    SW(S1 + R_Z, V0, 3795C);
    SH(S2 + P_IZ, V0, 37960);
    SW(S1 + R_SPEED, 0x1C00000u, 37968);
    SW(S1 + R_HEADING, S3, 3796C);
    V0 = (LBU(S0 + R_INDEX) + 1u) & 0xFFu;
    SB(S1 + R_OWNER2, V0, 37978);
    SB(S1 + R_OWNER, V0, 3797C);
    SH(S2 + P_TYPE, 1u, 37980);
    SH(S2 + P_COUNT, 0, 37984);
    SH(S2 + P_STATE, 0x19u, 3798C);
    SH(S2 + P_PHASE, 0, 37990);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 0x12u, 379A0);
    RBLOCK(379A8);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Growing sprite projectile: each frame ---------------------------------------------- */

enum { /* charges: func_800379CC */
    C_379CC = PSX_KSPAN(0x379CC, 0x379F0, 0),
    C_379F0 = PSX_KSPAN(0x379F0, 0x37A00, 1),
    C_37A00 = PSX_KSPAN(0x37A00, 0x37A24, 3),
    C_37A24 = PSX_KSPAN(0x37A24, 0x37A30, 0),
    C_37A30 = PSX_KSPAN(0x37A30, 0x37A4C, 0),
    C_37A4C = PSX_KSPAN(0x37A4C, 0x37A6C, 0),
    C_37A6C = PSX_KSPAN(0x37A6C, 0x37A80, 1),
    C_37A80 = PSX_KSPAN(0x37A80, 0x37A88, 0),
    C_37A88 = PSX_KSPAN(0x37A88, 0x37A90, 0),
    C_37A90 = PSX_KSPAN(0x37A90, 0x37AA4, 1),
    C_37AA4 = PSX_KSPAN(0x37AA4, 0x37AAC, 0),
    C_37AAC = PSX_KSPAN(0x37AAC, 0x37AB4, 0),
    C_37AB4 = PSX_KSPAN(0x37AB4, 0x37AC4, 1),
    C_37AC4 = PSX_KSPAN(0x37AC4, 0x37AC8, 0),
    C_37AC8 = PSX_KSPAN(0x37AC8, 0x37B58, 5),
};

/* A motion step against the characters; while growing the size rises by 4
 * and at 96 the object launches along its heading at 0x1C00000 with sound
 * 0x116F; once launched the first frame outside the play area with the
 * counter at 11 or more releases it. The contact sizes follow the size.
 * s0 = record, s1 = part, s2 = heading. */
PSX_ROUTINE(func_800379CC) {
    PSX_ENTER(func_800379CC);
    BLOCK(379CC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 379CC);
    SAVE(0x14u, S1, 379CC);
    SAVE(0x18u, S2, 379CC);
    SAVE(0x1Cu, RA, 379CC);
    S0 = A0;
    S1 = A1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 379F0);
    V0 = LH(S1 + P_PHASE);
    RIF(V0 != 0, 37A80, 37A00);
    RBLOCK(37A00);
    SB(S1 + P_SIZE, LBU(S1 + P_SIZE) + 4u, 37A08);
    V0 = LBU(S1 + P_SIZE);
    S2 = LH(S0 + R_HEADING);
    RIF(V0 < 96u, 37AC8, 37A24);
    RBLOCK(37A24);
    A0 = S2;
    RCALL(F_SINE, 37A30);
    MULT(V0, 7168u);
    MFLO(V0);
    SW(S1 + P_VX, 0u - V0, 37A40);
    A0 = S2;
    RCALL(F_COSINE, 37A4C);
    MULT(V0, 7168u);
    MFLO(V0);
    SW(S1 + P_VZ, 0u - V0, 37A5C);
    SW(S1 + P_VY, 0, 37A60);
    A0 = 0x116Fu;
    RCALL(F_AUDIO, 37A6C);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 37A74);
    RGOTO(37AC8);
    RBLOCK(37A80);
    A0 = S0;
    RCALL(F_OUTSIDE, 37A88);
    RIF(V0 == 0, 37AB4, 37A90);
    RBLOCK(37A90);
    V0 = LH(S1 + P_COUNT);
    A0 = S0;
    RIF(SLT(V0, 11u), 37AB4, 37AA4);
    RBLOCK(37AA4);
    RCALL(F_RELEASE, 37AAC);
    goto epilogue;
    RBLOCK(37AB4);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 1u, 37ABC);
    RBLOCK(37AC4);
    RBLOCK(37AC8);
    V1 = LBU(S1 + P_SIZE);
    SB(S1 + P_HALF, V1 >> 1, 37AD0);
    SH(S0 + R_HEIGHT, V1 * 19u, 37ADC);
    PSX_MULT(V1 * 912u, 0x2AAAAAABu);
    MFHI(V0);
    V0 = SRA(V0, 4);
    SH(S0 + R_RADIUS, V0, 37AF4);
    SH(S0 + R_OFFSET, V0, 37AF8);
    PSX_MULT(V1 * 255u, 0x2AAAAAABu);
    MFHI(V0);
    SB(S0 + R_TYPE_BYTE, SRA(V0, 4), 37B14);
epilogue:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Character split ------------------------------------------------------------------- */

enum { /* charges: func_80037BF0 */
    C_37BF0 = PSX_KSPAN(0x37BF0, 0x37C3C, 1),
    C_37C3C = PSX_KSPAN(0x37C3C, 0x37C4C, 1),
    C_37C4C = PSX_KSPAN(0x37C4C, 0x37CDC, 6),
    C_37CDC = PSX_KSPAN(0x37CDC, 0x37CF0, 0),
    C_37CF0 = PSX_KSPAN(0x37CF0, 0x37CF8, 0),
    C_37CF8 = PSX_KSPAN(0x37CF8, 0x37D0C, 0),
    C_37D0C = PSX_KSPAN(0x37D0C, 0x37D14, 0),
    C_37D14 = PSX_KSPAN(0x37D14, 0x37D34, 1),
    C_37D34 = PSX_KSPAN(0x37D34, 0x37D54, 5),
};

/* The next character record (number = the character count) becomes a kind-
 * 0x0E copy of S a0 (part a1) at its position and heading with the data block
 * at 0x80136000; both go to state 8 and scatter toward random points; the
 * count rises, sound 0x1171. Nothing more when the bind gave no parts.
 * s0 = S, s1 = its part, s2 = new record, s3 = its part. */
PSX_ROUTINE(func_80037BF0) {
    PSX_ENTER(func_80037BF0);
    BLOCK(37BF0);
    SP -= 0x28u;
    SAVE(0x10u, S0, 37BF0);
    SAVE(0x14u, S1, 37BF0);
    SAVE(0x18u, S2, 37BF0);
    SAVE(0x1Cu, S3, 37BF0);
    SAVE(0x20u, RA, 37BF0);
    S0 = A0;
    S1 = A1;
    S2 = RECORDS + (LBU(CHAR_COUNT) << 7);
    A0 = S2;
    A1 = 0x80136000u;
    RCALL(F_BIND, 37C3C);
    V0 = LBU(S2 + R_PARTS);
    RIF(V0 == 0, 37D34, 37C4C);
    RBLOCK(37C4C);
    V1 = CHAR_SIDES + LBU(CHAR_COUNT) * 24u;
    S3 = LW(S2 + R_PART);
    SB(V1 + 0x15u, 0x0Eu, 37C68);
    SH(V1 + 0x06u, 1u, 37C6C);
    SH(V1 + 0x02u, 1u, 37C70);
    V0 = LHU(S0 + R_X);
    SH(S3 + P_IX, V0, 37C78);
    SW(S2 + R_X, SX16(V0), 37C84);
    V0 = LHU(S0 + R_Y);
    SH(S3 + P_IY, V0, 37C8C);
    SW(S2 + R_Y, SX16(V0), 37C98);
    V0 = LHU(S0 + R_Z);
    SH(S3 + P_IZ, V0, 37CA0);
    SW(S2 + R_Z, SX16(V0), 37CAC);
    SH(S2 + R_YAW, LHU(S0 + R_YAW), 37CB4);
    A0 = S2;
    A1 = 0;
    RCALL(F_EXTENTS, 37CDC);
    SH(S0 + R_HEIGHT, 0, 37CDC);
    SH(S2 + R_HEIGHT, 0, 37CE0);
    A0 = S2;
    A1 = 3u;
    RCALL(F_MOTION, 37CF0);
    A0 = S2;
    RCALL(F_BLINK, 37CF8);
    SH(S1 + P_STATE, 8u, 37CFC);
    SH(S3 + P_STATE, 8u, 37D00);
    A0 = S2;
    RCALL(0x80037D54u, 37D0C);
    A0 = S0;
    RCALL(0x80037D54u, 37D14);
    SB(CHAR_COUNT, LBU(CHAR_COUNT) + 1u, 37D24);
    A0 = 0x1171u;
    RCALL(F_AUDIO, 37D34);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

enum { /* charges: func_80037D54 */
    C_37D54 = PSX_KSPAN(0x37D54, 0x37D78, 1),
    C_37D78 = PSX_KSPAN(0x37D78, 0x37D84, 0),
    C_37D84 = PSX_KSPAN(0x37D84, 0x37D90, 0),
    C_37D90 = PSX_KSPAN(0x37D90, 0x37E18, 6),
};

/* Record a0's part heads for a random point on the circle of radius 4096:
 * 3276 x (point - position) a frame, for a counter of 20. s0 = record,
 * s1 = part, s2 = the angle, then its cosine. */
PSX_ROUTINE(func_80037D54) {
    PSX_ENTER(func_80037D54);
    BLOCK(37D54);
    SP -= 0x20u;
    SAVE(0x10u, S0, 37D54);
    SAVE(0x14u, S1, 37D54);
    SAVE(0x18u, S2, 37D54);
    SAVE(0x1Cu, RA, 37D54);
    S0 = A0;
    S1 = LW(S0 + R_PART);
    RCALL(F_RANDOM, 37D78);
    S2 = V0 & 0xFFFu;
    A0 = S2;
    RCALL(F_COSINE, 37D84);
    A0 = S2;
    S2 = V0;
    RCALL(F_SINE, 37D90);
    V1 = (SX16(S2) - LW(S0 + R_X)) * 3276u;
    SW(S1 + P_VX, V1, 37DB8);
    SW(S1 + P_VY, 0, 37DBC);
    SH(S1 + P_COUNT, 20u, 37DC4);
    V1 = (SX16(V0) - LW(S0 + R_Z)) * 3276u;
    SW(S1 + P_VZ, V1, 37DF8);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Following a record -------------------------------------------------------------------- */

enum { /* charges: func_80039D08 */
    C_39D08 = PSX_KSPAN(0x39D08, 0x39D2C, 1),
    C_39D2C = PSX_KSPAN(0x39D2C, 0x39D30, 1),
    C_39D30 = PSX_KSPAN(0x39D30, 0x39D3C, 0),
    C_39D3C = PSX_KSPAN(0x39D3C, 0x39D4C, 2),
    C_39D4C = PSX_KSPAN(0x39D4C, 0x39D74, 3),
    C_39D74 = PSX_KSPAN(0x39D74, 0x39D90, 1),
    C_39D90 = PSX_KSPAN(0x39D90, 0x39DA8, 3),
};

/* Record a0 steps at most 0x100 toward a1 (or a1's holder when a1 is held)
 * in x and z, in 16-bit arithmetic; v0 = the record followed, or 0 with
 * nothing written. s0 = record, s1 = the record followed. */
PSX_ROUTINE(func_80039D08) {
    PSX_ENTER(func_80039D08);
    BLOCK(39D08);
    SP -= 0x20u;
    SAVE(0x10u, S0, 39D08);
    SAVE(0x14u, S1, 39D08);
    SAVE(0x18u, RA, 39D08);
    S0 = A0;
    V0 = LW(A1 + R_PARENT);
    V1 = A1;
    RIF(V0 == 0, 39D30, 39D2C);
    RBLOCK(39D2C);
    V1 = LW(A1 + R_HOLD);
    RBLOCK(39D30);
    S1 = V1;
    RIF(S1 == 0, 39D90, 39D3C);
    RBLOCK(39D3C);
    A0 = LH(S0 + R_X);
    A1 = LH(S1 + R_X);
    A2 = 0x100u;
    RCALL(F_STEP_TOWARD, 39D4C);
    V1 = LW(S0 + R_PART);
    SH(V1 + P_IX, V0, 39D50);
    SW(S0 + R_X, SX16(V0), 39D5C);
    A0 = LH(S0 + R_Z);
    A1 = LH(S1 + R_Z);
    A2 = 0x100u;
    RCALL(F_STEP_TOWARD, 39D74);
    V1 = LW(S0 + R_PART);
    SH(V1 + P_IZ, V0, 39D78);
    SW(S0 + R_Z, SX16(V0), 39D84);
    RBLOCK(39D90);
    V0 = S1;
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
