/* The per-frame object update over the 48 object records, the free record
 * search and the sprite object spawner. */
#include "objects.h"

/* ---- Per-frame object update ---------------------------------------------- */

enum { /* charges: func_80037E18 */
    C_37E18 = PSX_KSPAN(0x37E18, 0x37E48, 0),
    C_37E48 = PSX_KSPAN(0x37E48, 0x37E60, 2),
    C_37E60 = PSX_KSPAN(0x37E60, 0x37E74, 1),
    C_37E74 = PSX_KSPAN(0x37E74, 0x37E7C, 0),
    C_37E7C = PSX_KSPAN(0x37E7C, 0x37E8C, 1),
    C_37E8C = PSX_KSPAN(0x37E8C, 0x37E9C, 1),
    C_37E9C = PSX_KSPAN(0x37E9C, 0x37EA4, 0),
    C_37EA4 = PSX_KSPAN(0x37EA4, 0x37EAC, 0),
    C_37EAC = PSX_KSPAN(0x37EAC, 0x37EB4, 0),
    C_37EB4 = PSX_KSPAN(0x37EB4, 0x37EBC, 0),
    C_37EBC = PSX_KSPAN(0x37EBC, 0x37ED4, 2),
    C_37ED4 = PSX_KSPAN(0x37ED4, 0x37EDC, 0),
    C_37EDC = PSX_KSPAN(0x37EDC, 0x37EEC, 1),
    C_37EEC = PSX_KSPAN(0x37EEC, 0x37EF8, 0),
    C_37EF8 = PSX_KSPAN(0x37EF8, 0x37F00, 0),
    C_37F00 = PSX_KSPAN(0x37F00, 0x37F08, 0),
    C_37F08 = PSX_KSPAN(0x37F08, 0x37F1C, 0),
    C_37F1C = PSX_KSPAN(0x37F1C, 0x37F3C, 5),
};

/* Each object record in use runs the routine its first part selects: type 0
 * the type table's first entry, state 6 the landed routine, states 7 and up
 * the state table, the rest the type table; the record's coordinate block is
 * marked stale after the call. An idle record (state 0 without flag 0x80, or
 * no first part) has its owner bytes cleared. The state is read before the
 * part is tested, as the guest does. s0 = record, s1 = record + 0x6D,
 * s2 = index, s3 = state table. */
PSX_ROUTINE(func_80037E18) {
    PSX_ENTER(func_80037E18);
    BLOCK(37E18);
    SP -= 0x28u;
    SAVE(0x1Cu, S3, 37E18);
    S3 = STATE_HANDLERS;
    SAVE(0x18u, S2, 37E18);
    S2 = 0;
    SAVE(0x14u, S1, 37E18);
    S1 = OBJECTS + R_OWNER;
    SAVE(0x10u, S0, 37E18);
    S0 = OBJECTS;
    SAVE(0x20u, RA, 37E18);
    RBLOCK(37E48);
    A1 = LW(S0 + R_PART);
    V1 = LH(A1 + P_STATE);
    RIF(V1 != 0, 37E74, 37E60);
    RBLOCK(37E60);
    V0 = LHU(A1 + P_FLAGS) & 0x80u;
    RIF(V0 == 0, 37F00, 37E74);
    RBLOCK(37E74);
    RIF(A1 == 0, 37F00, 37E7C);
    RBLOCK(37E7C);
    A2 = LHU(A1 + P_TYPE);
    V0 = 6u;
    RIF(A2 != 0, 37E9C, 37E8C);
    RBLOCK(37E8C);
    V0 = LW(TYPE_HANDLERS);
    A2 = 0;
    RGOTO(37EEC);
    RBLOCK(37E9C);
    RIF(V1 != V0, 37EB4, 37EA4);
    RBLOCK(37EA4);
    A0 = S0;
    RCALL(F_LANDED, 37EAC);
    SW(S0 + R_FLAGS, 0, 37EAC);
    RGOTO(37F08);
    RBLOCK(37EB4);
    V0 = SLT(V1, 7u);
    RIF(V0 != 0, 37EDC, 37EBC);
    RBLOCK(37EBC);
    V0 = LW(S3 + (V1 << 2));
    A2 = LW(A1 + P_ARG);
    A0 = S0;
    RCALL(V0, 37ED4);
    SW(S0 + R_FLAGS, 0, 37ED4);
    RGOTO(37F08);
    RBLOCK(37EDC);
    V0 = LW(TYPE_HANDLERS + (A2 << 2));
    RBLOCK(37EEC);
    A0 = S0;
    RCALL(V0, 37EF8);
    SW(S0 + R_FLAGS, 0, 37EF8);
    RGOTO(37F08);
    RBLOCK(37F00);
    SB(S1 + 1u, 0, 37F00);
    SB(S1, 0, 37F04);
    RBLOCK(37F08);
    S2 += 1u;
    S1 += 0x80u;
    V0 = SLT(S2, 48u);
    S0 += 0x80u;
    RIF(V0 != 0, 37E48, 37F1C);
    RBLOCK(37F1C);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Free object record search ---------------------------------------------- */

enum { /* charges: func_80038FC8 */
    C_38FC8 = PSX_KSPAN(0x38FC8, 0x38FD4, 0),
    C_38FD4 = PSX_KSPAN(0x38FD4, 0x38FE4, 1),
    C_38FE4 = PSX_KSPAN(0x38FE4, 0x38FF4, 0),
    C_38FF4 = PSX_KSPAN(0x38FF4, 0x38FF8, 0),
    C_38FF8 = PSX_KSPAN(0x38FF8, 0x39000, 0),
};

/* v0 = the first object record whose first part word is 0, or 0; a0 is left
 * at its scan position (48 when none) and v1 at its address. */
PSX_ROUTINE(func_80038FC8) {
    PSX_ENTER(func_80038FC8);
    BLOCK(38FC8);
    A0 = 0;
    V1 = OBJECTS;
    RBLOCK(38FD4);
    V0 = LW(V1 + R_PART);
    {
        const uint32_t free_ = V0 == 0;
        V0 = V1;
        RIF(free_, 38FF8, 38FE4);
    }
    RBLOCK(38FE4);
    A0 += 1u;
    V0 = SLT(A0, 48u);
    V1 += 0x80u;
    RIF(V0 != 0, 38FD4, 38FF4);
    RBLOCK(38FF4);
    V0 = 0;
    RBLOCK(38FF8);
    RETURN();
}

/* ---- Sprite object spawner -------------------------------------------------- */

enum { /* charges: func_80039194 */
    C_39194 = PSX_KSPAN(0x39194, 0x391E8, 3),
    C_391E8 = PSX_KSPAN(0x391E8, 0x391FC, 1),
    C_391FC = PSX_KSPAN(0x391FC, 0x39208, 0),
    C_39208 = PSX_KSPAN(0x39208, 0x3920C, 0),
    C_3920C = PSX_KSPAN(0x3920C, 0x39214, 0),
    C_39214 = PSX_KSPAN(0x39214, 0x3921C, 0),
    C_3921C = PSX_KSPAN(0x3921C, 0x39224, 0),
    C_39224 = PSX_KSPAN(0x39224, 0x3922C, 0),
    C_3922C = PSX_KSPAN(0x3922C, 0x39238, 0),
    C_39238 = PSX_KSPAN(0x39238, 0x39258, 2),
    C_39258 = PSX_KSPAN(0x39258, 0x3926C, 0),
    C_3926C = PSX_KSPAN(0x3926C, 0x3927C, 0),
    C_3927C = PSX_KSPAN(0x3927C, 0x392D0, 1),
    C_392D0 = PSX_KSPAN(0x392D0, 0x39344, 3),
    C_39344 = PSX_KSPAN(0x39344, 0x39360, 0),
    C_39360 = PSX_KSPAN(0x39360, 0x393A8, 4),
    C_393A8 = PSX_KSPAN(0x393A8, 0x393AC, 0),
    C_393AC = PSX_KSPAN(0x393AC, 0x393E0, 3),
    C_393E0 = PSX_KSPAN(0x393E0, 0x39414, 10),
};

/* A free record becomes a type-1 sprite object at the source a0's first part:
 * effect code a1, kind a2 (0: large sizes and flag 0x1000, else small and
 * 0x1800), heading a3, horizontal speed and vertical speed in the fifth and
 * sixth argument words. v0 = the record, or 0 with nothing written when no
 * record or node was free. s0 = source, s1 = code, s2 = kind, s3 = heading,
 * s4 = horizontal speed (then its whole part, negated), s5 = vertical speed,
 * s6 = source part, s7 = record, fp = part. */
PSX_ROUTINE(func_80039194) {
    PSX_ENTER(func_80039194);
    BLOCK(39194);
    SP -= 0x40u;
    SAVE(0x18u, S0, 39194);
    SAVE(0x1Cu, S1, 39194);
    SAVE(0x20u, S2, 39194);
    SAVE(0x24u, S3, 39194);
    SAVE(0x28u, S4, 39194);
    SAVE(0x2Cu, S5, 39194);
    SAVE(0x30u, S6, 39194);
    SAVE(0x34u, S7, 39194);
    SAVE(0x38u, FP, 39194);
    SAVE(0x3Cu, RA, 39194);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    LOAD(S4, 0x50u);
    LOAD(S5, 0x54u);
    S6 = LW(S0 + R_PART);
    A0 = 0;
    V1 = OBJECTS;
    RBLOCK(391E8);
    V0 = LW(V1 + R_PART);
    RIF(V0 == 0, 3920C, 391FC);
    RBLOCK(391FC);
    A0 += 1u;
    V0 = SLT(A0, 48u);
    V1 += 0x80u;
    RIF(V0 != 0, 391E8, 39208);
    RBLOCK(39208);
    V1 = 0;
    RBLOCK(3920C);
    S7 = V1;
    RIF(S7 == 0, 393E0, 39214);
    RBLOCK(39214);
    V0 = 0;
    RBLOCK(3921C);
    A0 = S7;
    RBLOCK(39224);
    RCALL(F_FIRST_NODE, 3922C);
    FP = V0;
    RIF(FP == 0, 393E0, 39238);
    RBLOCK(39238);
    SH(FP + P_TYPE, 1u, 39238);
    SB(S7 + R_TYPE_BYTE, 0, 3923C);
    SB(S7 + R_OWNER, LBU(S0 + R_OWNER), 39244);
    SB(S7 + R_OWNER2, LBU(S0 + R_OWNER2), 3924C);
    RIF(S2 != 0, 3926C, 39258);
    RBLOCK(39258);
    SH(S7 + R_OFFSET, 0x240u, 39258);
    SH(S7 + R_RADIUS, 0x240u, 3925C);
    SH(S7 + R_HEIGHT, 0x480u, 39264);
    RGOTO(3927C);
    RBLOCK(3926C);
    SH(S7 + R_OFFSET, 0x130u, 3926C);
    SH(S7 + R_RADIUS, 0x130u, 39270);
    SH(S7 + R_HEIGHT, 0x260u, 39278);
    RBLOCK(3927C);
    V0 = LBU(S7 + R_INDEX) << 2;
    SH(OBJ_SIDES + 2u + V0, 0x1Eu, 39288);
    SH(OBJ_SIDES + V0, 0x64u, 39290);
    A0 = 0;
    A1 = 1u;
    A2 = 0x240u;
    A3 = 0x100u;
    RCALL(F_TPAGE, 392D0);
    SH(FP + P_TPAGE, V0, 392D0);
    SB(FP + P_SIZE, 0x30u, 392D4);
    SB(FP + P_HALF, 0x18u, 392D8);
    SB(FP + P_ATTR, 1u, 392DC);
    SH(FP + P_SPRITE, 1u, 392E0);
    SH(FP + P_SPRITE_W, 0x130u, 392E4);
    SH(FP + P_CODE, S1, 392E8);
    SB(FP + 0x0Bu, 0x80u, 392EC);
    SB(FP + 0x0Au, 0x80u, 392F0);
    SB(FP + 0x09u, 0x80u, 392F4);
    V0 = LH(S6 + P_IX);
    SW(S7 + R_X, V0, 392FC);
    SH(FP + P_IX, V0, 39300);
    V0 = LH(S6 + P_IY);
    SW(S7 + R_Y, V0, 39308);
    SH(FP + P_IY, V0, 3930C);
    V0 = LH(S6 + P_IZ);
    SW(S7 + R_Z, V0, 39314);
    SH(FP + P_IZ, V0, 39318);
    S4 = 0u - SRA(S4, 12);
    A0 = S3;
    RCALL(F_SINE, 39344);
    MULT(V0, S4);
    MFLO(V0);
    SW(FP + P_VX, V0, 39350);
    SW(FP + P_VY, S5, 39354);
    A0 = S3;
    RCALL(F_COSINE, 39360);
    MULT(V0, S4);
    MFLO(V0);
    SW(FP + P_VZ, V0, 3936C);
    SW(FP + P_EFFECT, LW(SPRITE_EFFECT_WORD), 39374);
    SW(FP + P_ENTRY, LW(LW(SPRITE_EFFECT_TABLE) + (S2 << 2)), 3938C);
    V1 = LHU(FP + P_DRAW);
    V0 = 0x1800u;
    RIF(S2 != 0, 393AC, 393A8);
    RBLOCK(393A8);
    V0 = 0x1000u;
    RBLOCK(393AC);
    SH(FP + P_DRAW, V1 | V0, 393AC);
    SH(FP + P_FLAGS, LHU(FP + P_FLAGS) | 0x12u, 393B8);
    SH(FP + P_COUNT2, LHU(FRAME_COUNTER), 393C4);
    SH(FP + P_PHASE, 0xFFFFu, 393CC);
    SH(FP + P_PHASE2, 0, 393D0);
    SH(FP + P_STATE, LHU(S6 + P_STATE), 393D8);
    V0 = S7;
    RBLOCK(393E0);
    LOAD(RA, 0x3Cu);
    LOAD(FP, 0x38u);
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
