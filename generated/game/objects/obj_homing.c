/* The launch routines that set homing objects and expanding waves off
 * toward the nearest character ahead of a source record. Each takes the
 * object's record, its first part, the source record, the heading and, on
 * the guest stack, the launch kind. */
#include "objects.h"

#define COMPANION_BLOCK 0x800831E8u

/* ---- Homing launch ------------------------------------------------------------------------ */

enum { /* charges: func_8003B76C */
    C_3B76C = PSX_KSPAN(0x3B76C, 0x3B7A4, 1),
    C_3B7A4 = PSX_KSPAN(0x3B7A4, 0x3B7AC, 0),
    C_3B7AC = PSX_KSPAN(0x3B7AC, 0x3B7B4, 0),
    C_3B7B4 = PSX_KSPAN(0x3B7B4, 0x3B7C0, 0),
    C_3B7C0 = PSX_KSPAN(0x3B7C0, 0x3B7D4, 0),
    C_3B7D4 = PSX_KSPAN(0x3B7D4, 0x3B7DC, 0),
    C_3B7DC = PSX_KSPAN(0x3B7DC, 0x3B7E4, 0),
    C_3B7E4 = PSX_KSPAN(0x3B7E4, 0x3B7F4, 0),
    C_3B7F4 = PSX_KSPAN(0x3B7F4, 0x3B808, 0),
    C_3B808 = PSX_KSPAN(0x3B808, 0x3B824, 0),
    C_3B824 = PSX_KSPAN(0x3B824, 0x3B848, 0),
    C_3B848 = PSX_KSPAN(0x3B848, 0x3B850, 0),
    C_3B850 = PSX_KSPAN(0x3B850, 0x3B854, 0),
    C_3B854 = PSX_KSPAN(0x3B854, 0x3B870, 0),
    C_3B870 = PSX_KSPAN(0x3B870, 0x3B874, 0),
    C_3B874 = PSX_KSPAN(0x3B874, 0x3B898, 6),
};

/* Kinds 3 and 4 go to their own routines; any other: sound 0x105D, the
 * target ahead, 0x1400000 along the heading, 10 frames of the first leg,
 * 2 re-aims for kind 0 (3 otherwise), phase 1, a sprite effect, no owner.
 * s0 = record, s1 = part, s2 = source, s3 = heading, s4 = kind. */
PSX_ROUTINE(func_8003B76C) {
    PSX_ENTER(func_8003B76C);
    BLOCK(3B76C);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3B76C);
    SAVE(0x1Cu, S1, 3B76C);
    SAVE(0x20u, S2, 3B76C);
    SAVE(0x24u, S3, 3B76C);
    SAVE(0x28u, S4, 3B76C);
    SAVE(0x2Cu, RA, 3B76C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    LOAD(S4, 0x40u);
    SAVE(0x10u, S4, 3B79C);
    RIF(S4 != 3u, 3B7B4, 3B7A4);
    RBLOCK(3B7A4);
    RCALL(0x8003BB3Cu, 3B7AC);
    RGOTO(3B874);
    RBLOCK(3B7B4);
    RIF(S4 != 4u, 3B7DC, 3B7C0);
    RBLOCK(3B7C0);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    A3 = S3;
    RCALL(0x8003BCFCu, 3B7D4);
    RGOTO(3B874);
    RBLOCK(3B7DC);
    A0 = 0x105Du;
    RCALL(F_AUDIO, 3B7E4);
    A0 = S2;
    A1 = SX16(S3);
    RCALL(F_VIEW_CONE, 3B7F4);
    SW(S0 + R_TARGET, V0, 3B7F4);
    SW(S0 + R_SPEED, 0x1400000u, 3B7FC);
    A0 = S3;
    RCALL(F_SINE, 3B808);
    SW(S1 + P_VX, 0u - ((V0 * 5u) << 10), 3B81C);
    A0 = S3;
    RCALL(F_COSINE, 3B824);
    SW(S1 + P_VZ, 0u - ((V0 * 5u) << 10), 3B834);
    SW(S1 + P_VY, 0, 3B838);
    SH(S1 + P_COUNT, 10u, 3B840);
    RIF(S4 != 0, 3B850, 3B848);
    RBLOCK(3B848);
    V0 = 2u;
    RGOTO(3B854);
    RBLOCK(3B850);
    V0 = 3u;
    RBLOCK(3B854);
    SH(S1 + P_COUNT2, V0, 3B854);
    SH(S1 + P_PHASE, 1u, 3B85C);
    A0 = S0;
    A1 = 0xF7u;
    A2 = 2u;
    RCALL(F_EFFECT, 3B870);
    SB(S0 + R_OWNER, 0, 3B870);
    RBLOCK(3B874);
    LOAD(RA, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}

/* ---- Kind 3 --------------------------------------------------------------------------------- */

enum { /* charges: func_8003BB3C */
    C_3BB3C = PSX_KSPAN(0x3BB3C, 0x3BB64, 0),
    C_3BB64 = PSX_KSPAN(0x3BB64, 0x3BB88, 0),
    C_3BB88 = PSX_KSPAN(0x3BB88, 0x3BBA0, 3),
};

/* The target ahead, 0x400000 along the whole heading word, no owner, a
 * sprite effect. s0 = record, s1 = heading. */
PSX_ROUTINE(func_8003BB3C) {
    PSX_ENTER(func_8003BB3C);
    BLOCK(3BB3C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3BB3C);
    SAVE(0x14u, S1, 3BB3C);
    SAVE(0x18u, RA, 3BB3C);
    S0 = A0;
    S1 = A3;
    A0 = A2;
    A1 = SX16(A3);
    RCALL(F_VIEW_CONE, 3BB64);
    SW(S0 + R_TARGET, V0, 3BB64);
    SW(S0 + R_SPEED, 0x400000u, 3BB6C);
    SW(S0 + R_HEADING, S1, 3BB70);
    SB(S0 + R_OWNER, 0, 3BB74);
    A0 = S0;
    A1 = 0xF7u;
    A2 = 2u;
    RCALL(F_EFFECT, 3BB88);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Kind 4 --------------------------------------------------------------------------------- */

enum { /* charges: func_8003BCFC */
    C_3BCFC = PSX_KSPAN(0x3BCFC, 0x3BD2C, 1),
    C_3BD2C = PSX_KSPAN(0x3BD2C, 0x3BD3C, 0),
    C_3BD3C = PSX_KSPAN(0x3BD3C, 0x3BD60, 0),
    C_3BD60 = PSX_KSPAN(0x3BD60, 0x3BD80, 0),
    C_3BD80 = PSX_KSPAN(0x3BD80, 0x3BDD0, 7),
};

/* The type's drop count raised, the target ahead, 0x400000 along the whole
 * heading word, no owner; the part a dimmed sprite with a companion object,
 * 240 frames to live, out of the scans, and 10 as its landed counter.
 * s0 = record, s1 = part, s2 = source, s3 = heading. */
PSX_ROUTINE(func_8003BCFC) {
    PSX_ENTER(func_8003BCFC);
    BLOCK(3BCFC);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3BCFC);
    SAVE(0x14u, S1, 3BCFC);
    SAVE(0x18u, S2, 3BCFC);
    SAVE(0x1Cu, S3, 3BCFC);
    SAVE(0x20u, RA, 3BCFC);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    A0 = LHU(S1 + P_TYPE);
    RCALL(0x80039DA8u, 3BD2C);
    A0 = S2;
    A1 = SX16(S3);
    RCALL(F_VIEW_CONE, 3BD3C);
    SW(S0 + R_TARGET, V0, 3BD3C);
    SW(S0 + R_SPEED, 0x400000u, 3BD44);
    SW(S0 + R_HEADING, S3, 3BD48);
    SB(S0 + R_OWNER, 0, 3BD4C);
    A0 = S0;
    A1 = 0xF8u;
    A2 = 2u;
    RCALL(F_TO_SPRITE, 3BD60);
    SB(S1 + 0x0Bu, 0x60u, 3BD64);
    SB(S1 + 0x0Au, 0x60u, 3BD68);
    SB(S1 + 0x09u, 0x60u, 3BD6C);
    A0 = S0;
    A1 = COMPANION_BLOCK;
    RCALL(F_FROM_BLOCK, 3BD80);
    SH(S1 + P_COUNT, 240u, 3BD84);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 2u, 3BD94);
    SH(OBJ_SIDES + 2u + (LBU(S0 + R_INDEX) << 2), 10u, 3BDAC);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Wave launch ---------------------------------------------------------------------------- */

enum { /* charges: func_8003B584 */
    C_3B584 = PSX_KSPAN(0x3B584, 0x3B5B8, 2),
    C_3B5B8 = PSX_KSPAN(0x3B5B8, 0x3B610, 2),
    C_3B610 = PSX_KSPAN(0x3B610, 0x3B614, 0),
    C_3B614 = PSX_KSPAN(0x3B614, 0x3B620, 0),
    C_3B620 = PSX_KSPAN(0x3B620, 0x3B638, 0),
    C_3B638 = PSX_KSPAN(0x3B638, 0x3B678, 7),
};

/* The type's drop count raised; a wave on the ground, its model hidden, a
 * box of 0x200 by 0x200, blue, moving along the whole heading word at 0x1400
 * (kind 3) or 0xC00 per unit of the sine, out of the scans and not
 * knockable. s0 = record, s1 = part, s2 = speed, s3 = heading, s4 = kind. */
PSX_ROUTINE(func_8003B584) {
    PSX_ENTER(func_8003B584);
    BLOCK(3B584);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3B584);
    SAVE(0x14u, S1, 3B584);
    SAVE(0x18u, S2, 3B584);
    SAVE(0x1Cu, S3, 3B584);
    SAVE(0x20u, S4, 3B584);
    SAVE(0x24u, RA, 3B584);
    S0 = A0;
    S1 = A1;
    S3 = A3;
    LOAD(S4, 0x38u);
    A0 = LHU(S1 + P_TYPE);
    RCALL(0x80039DA8u, 3B5B8);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 3B5C4);
    SB(S0 + R_TYPE_BYTE, 0, 3B5C8);
    SH(S1 + P_IY, 0, 3B5CC);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFEu, 3B5D8);
    SH(S0 + R_RADIUS, 0x200u, 3B5E0);
    SH(S0 + R_EXTENT, 0x200u, 3B5E4);
    SW(S0 + R_Y, 0, 3B5E8);
    SB(S1 + 0x09u, 0x20u, 3B5F0);
    SB(S1 + 0x0Au, 0x30u, 3B5F8);
    SB(S1 + 0x0Bu, 0xA0u, 3B600);
    S2 = 0x1400u;
    RIF(S4 == 3u, 3B614, 3B610);
    RBLOCK(3B610);
    S2 = 0xC00u;
    RBLOCK(3B614);
    SW(S0 + R_SPEED, S2, 3B614);
    A0 = S3;
    RCALL(F_SINE, 3B620);
    MULT(V0, 0u - S2);
    MFLO(V0);
    SW(S1 + P_VX, V0, 3B62C);
    A0 = S3;
    RCALL(F_COSINE, 3B638);
    SW(S1 + P_VY, 0, 3B63C);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 2u, 3B648);
    MULT(V0, 0u - S2);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 3B658);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}
