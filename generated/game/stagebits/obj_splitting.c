/* The split of a landed object: it turns into type 11 and bounces up,
 * and up to two type-10 pieces rise from it stacked by its height, each on
 * a random heading within 0x200 of its own with a half and a third of its
 * speed. And the spawn of a companion object at a fixed offset. Only the
 * entries are given: call returns and the loop head are synthetic
 * (../README.md), charges estimates. With no free record or part the spawn
 * stores nothing through the absent one (the game would write into kernel
 * RAM) and notes it once. */
#include "generated/game/objects/objects.h"
#include "generated/game/play_log.h"

#define F_OBJECT_MODEL 0x80038D44u
#define R_SIDE_BYTE 0x6Eu
#define P_MARKS 0x4Au

/* ---- Split ------------------------------------------------------------------------- */

enum { /* charges: func_80056B88 */
    C_56B88 = PSX_KCOST(16, 2),
    C_56B8C = PSX_KCOST(16, 2),
    C_56B90 = PSX_KCOST(1, 0),
    C_56B94 = PSX_KCOST(4, 0),
    C_56B98 = PSX_KCOST(4, 0),
    C_56B9C = PSX_KCOST(22, 8),
    C_56BA0 = PSX_KCOST(18, 3),
    C_56BA4 = PSX_KCOST(6, 0),
    C_56BA8 = PSX_KCOST(14, 2),
};

/* s4 = R, s5 = P, s0 = the piece number, s1 = Q, s2 = its part, s3 = its
 * heading, s6 = its step. The pieces' horizontal speeds are written into
 * P, as the game does, so P keeps the last piece's. */
PSX_ROUTINE(func_80056B88) {
    PSX_ENTER(func_80056B88);
    BLOCK(56B88);
    SP -= 0x30u;
    SAVE(0x10u, S0, 56B88);
    SAVE(0x14u, S1, 56B88);
    SAVE(0x18u, S2, 56B88);
    SAVE(0x1Cu, S3, 56B88);
    SAVE(0x20u, S4, 56B88);
    SAVE(0x24u, S5, 56B88);
    SAVE(0x28u, S6, 56B88);
    SAVE(0x2Cu, RA, 56B88);
    S4 = A0;
    S5 = A1;
    SH(S5 + P_TYPE, 11u, 56B88);
    SH(S5 + P_IY, LHU(S4 + R_Y), 56B88);
    SCALL(F_OBJECT_MODEL, 56B8C);
    V0 = LHU(S4 + R_EXTENT);
    SH(S4 + R_EXTENT, 0, 56B8C);
    SH(S4 + R_RADIUS, V0, 56B8C);
    SW(S5 + P_VY, 0xFF580000u, 56B8C);
    SH(S5 + P_COUNT2, 0x333u, 56B8C);
    SW(S5 + P_VZ, 0, 56B8C);
    SW(S5 + P_VX, 0, 56B8C);
    SH(S5 + P_STATE, 2u, 56B8C);
    SH(S5 + P_PHASE, LHU(S5 + P_PHASE) + 1u, 56B8C);
    S0 = 0;
    SBLOCK(56B90);
    SCALL(F_FREE_RECORD, 56B94);
    S1 = V0;
    if (S1 == 0) goto out;
    A0 = S1;
    SCALL(F_FIRST_NODE, 56B98);
    S2 = V0;
    if (S2 == 0) goto out;
    SH(S2 + P_TYPE, 10u, 56B98);
    A0 = S1;
    SCALL(F_OBJECT_MODEL, 56B9C);
    V0 = LW(S4 + R_X);
    SW(S1 + R_X, V0, 56B9C);
    SH(S2 + P_IX, V0, 56B9C);
    MULT(LH(S4 + R_HEIGHT), S0 + 1u);
    MFLO(V1);
    V0 = LW(S4 + R_Y) - V1;
    SW(S1 + R_Y, V0, 56B9C);
    SH(S2 + P_IY, V0, 56B9C);
    V0 = LW(S4 + R_Z);
    SW(S1 + R_Z, V0, 56B9C);
    SH(S2 + P_IZ, V0, 56B9C);
    SW(S2 + P_VY, S0 - 0xE00000u, 56B9C);
    SH(S2 + P_STATE, 2u, 56B9C);
    SCALL(F_RANDOM, 56BA0);
    S3 = ((V0 & 0x3FFu) + LHU(S4 + R_HEADING) - 0x200u) & 0xFFFu;
    SW(S1 + R_HEADING, S3, 56BA0);
    DIV(LW(S4 + R_SPEED), S0 + 2u);
    MFLO(V0);
    SW(S1 + R_SPEED, V0, 56BA0);
    S6 = (uint32_t)((int32_t)V0 / 4096);
    A0 = S3;
    SCALL(F_SINE, 56BA4);
    MULT(0u - V0, S6);
    MFLO(V0);
    SW(S5 + P_VX, V0, 56BA4);
    A0 = S3;
    SCALL(F_COSINE, 56BA8);
    MULT(0u - V0, S6);
    MFLO(V0);
    SW(S5 + P_VZ, V0, 56BA8);
    V0 = LHU(S1 + R_EXTENT);
    SH(S1 + R_EXTENT, 0, 56BA8);
    SH(S1 + R_RADIUS, V0, 56BA8);
    SB(S1 + R_SIDE_BYTE, LBU(S4 + R_SIDE_BYTE), 56BA8);
    S0 += 1u;
    if (SLT(S0, 2u)) RGOTO(56B90);
out:
    LOAD(RA, 0x2Cu);
    LOAD(S6, 0x28u);
    LOAD(S5, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

/* ---- Companion spawn --------------------------------------------------------------- */

enum { /* charges: func_80056D7C */
    C_56D7C = PSX_KCOST(8, 0),
    C_56D80 = PSX_KCOST(3, 0),
    C_56D84 = PSX_KCOST(30, 9),
};

/* R's extent 500 and a new object 400 along x and 150 back along z from
 * it, as tall as R, with no model and its y left. s0 = R, s1 = Q. */
PSX_ROUTINE(func_80056D7C) {
    PSX_ENTER(func_80056D7C);
    BLOCK(56D7C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 56D7C);
    SAVE(0x14u, S1, 56D7C);
    SAVE(0x18u, RA, 56D7C);
    S0 = A0;
    SH(S0 + R_EXTENT, 500u, 56D7C);
    SCALL(F_FREE_RECORD, 56D80);
    S1 = V0;
    if (S1 == 0) {
        psx_play_note_guard(G(56D80), "object");
        goto out;
    }
    A0 = S1;
    SCALL(F_FIRST_NODE, 56D84);
    SW(S1 + R_X, LW(S0 + R_X) + 400u, 56D84);
    SH(S1 + R_RADIUS, 1225u, 56D84);
    SH(S1 + R_EXTENT, 350u, 56D84);
    SW(S1 + R_Z, LW(S0 + R_Z) - 150u, 56D84);
    SH(S1 + R_HEIGHT, LHU(S0 + R_HEIGHT), 56D84);
    SH(OBJ_SIDES + (LBU(S1 + R_INDEX) << 2), 100u, 56D84);
    if (V0 == 0) {
        psx_play_note_guard(G(56D84), "object");
        goto out;
    }
    SH(V0 + P_MARKS, LHU(V0 + P_MARKS) | 0x100u, 56D84);
    SH(V0 + P_FLAGS, LHU(V0 + P_FLAGS) | 0x40u, 56D84);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
