/* The state dispatch of the object types 10 to 13 and their set-ups: the
 * part's state halfword picks a routine from a routine table of the game's
 * data. State 1 of both tables is the held object, which follows its
 * holder's motion point until the release marker. Only the entries are
 * given: call returns are synthetic (../README.md), charges are estimates. */
#include "generated/game/objects/objects.h"

#define STATE_TABLE_1 0x800792BCu /* types 10 to 12 */
#define STATE_TABLE_2 0x800792D0u /* type 13 */
#define F_SCAN_OBJECTS 0x80030920u
#define F_HOLD_POINT 0x8003814Cu
#define F_LET_GO 0x800387A8u

#define TYPE_11_SIZES (COLLISION_SIZES + 6u * 11u)
#define RELEASE_MARK 0x7FFFu
#define REACH 650u /* 0x28A */

/* ---- Dispatch -------------------------------------------------------------------- */

enum { /* charges: func_80056A44 */
    C_56A44 = PSX_KCOST(9, 3),
    C_56A48 = PSX_KCOST(4, 1),
};

/* Type 13: the routine of state P+0x42 from the second table, a0 and a1
 * as given; its v0 is passed on. */
PSX_ROUTINE(func_80056A44) {
    PSX_ENTER(func_80056A44);
    BLOCK(56A44);
    SP -= 0x18u;
    SAVE(0x10u, RA, 56A44);
    V0 = LH(A1 + P_STATE);
    V0 = LW(STATE_TABLE_2 + (V0 << 2));
    SCALL(V0, 56A48);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { /* charges: func_8005621C */
    C_5621C = PSX_KCOST(12, 1),
    C_56220 = PSX_KCOST(5, 1),
    C_56224 = PSX_KCOST(15, 4),
};

/* Types 10 and 11: in state 0 a contact scan against the objects with the
 * reach as the third size and no extent, then the type's third size back
 * and the reach as the extent; in any other state the routine of the first
 * table, and the part kept updating (flag 0x80) once it returns. */
PSX_ROUTINE(func_8005621C) {
    PSX_ENTER(func_8005621C);
    BLOCK(5621C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 5621C);
    SAVE(0x14u, S1, 5621C);
    SAVE(0x18u, RA, 5621C);
    S0 = A0;
    S1 = A1;
    V0 = LH(A1 + P_STATE);
    if (V0 != 0) {
        V0 = LW(STATE_TABLE_1 + (V0 << 2));
        SCALL(V0, 56220);
        SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x80u, 56220);
        goto out;
    }
    SH(S0 + R_RADIUS, REACH, 5621C);
    SH(S0 + R_EXTENT, 0, 5621C);
    A0 = S0;
    SCALL(F_SCAN_OBJECTS, 56224);
    SH(S0 + R_EXTENT, REACH, 56224);
    SH(S0 + R_RADIUS, LH(COLLISION_SIZES + 4u + 6u * LHU(S1 + P_TYPE)), 56224);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum { /* charges: func_80056914 */
    C_56914 = PSX_KCOST(26, 6),
    C_56918 = PSX_KCOST(4, 1),
};

/* Type 12 becomes type 11 for good (its sizes, flag 0x80 and the reach),
 * then the routine of its state from the first table. */
PSX_ROUTINE(func_80056914) {
    PSX_ENTER(func_80056914);
    BLOCK(56914);
    SP -= 0x18u;
    SAVE(0x10u, RA, 56914);
    SH(A1 + P_TYPE, 11u, 56914);
    SH(A0 + R_OFFSET, LH(TYPE_11_SIZES), 56914);
    SH(A0 + R_HEIGHT, LH(TYPE_11_SIZES + 2u), 56914);
    SH(A0 + R_RADIUS, LH(TYPE_11_SIZES + 4u), 56914);
    SH(A1 + P_FLAGS, LHU(A1 + P_FLAGS) | 0x80u, 56914);
    SH(A0 + R_EXTENT, REACH, 56914);
    V0 = LH(A1 + P_STATE);
    V0 = LW(STATE_TABLE_1 + (V0 << 2));
    SCALL(V0, 56918);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Set-ups --------------------------------------------------------------------- */

enum { /* charges: func_800561E4 */
    C_561E4 = PSX_KCOST(11, 2),
};

/* Types 10, 11 and 13: the part kept updating, but for type 13; the reach
 * as the extent in every case. */
PSX_ROUTINE(func_800561E4) {
    PSX_ENTER(func_800561E4);
    BLOCK(561E4);
    if (LHU(A1 + P_TYPE) != 13u) SH(A1 + P_FLAGS, LHU(A1 + P_FLAGS) | 0x80u, 561E4);
    SH(A0 + R_EXTENT, REACH, 561E4);
    RETURN();
}

enum { /* charges: func_80056210 */
    C_56210 = PSX_KCOST(3, 0),
};

/* Type 12: tilted a quarter turn about x. */
PSX_ROUTINE(func_80056210) {
    PSX_ENTER(func_80056210);
    BLOCK(56210);
    SH(A0 + R_ANGLES, 0x400u, 56210);
    RETURN();
}

/* ---- Held -------------------------------------------------------------------------- */

enum { /* charges: func_800562D4 */
    C_562D4 = PSX_KCOST(12, 1),
    C_562D8 = PSX_KCOST(3, 0),
    C_562DC = PSX_KCOST(3, 0),
    C_562E0 = PSX_KCOST(7, 3),
};

/* Held: placed at the holder's motion point; the point's release marker
 * launches it away, any other value keeps it upright (angles 0, 0x400, 0)
 * at the type's hold offset. s0 = record, s1 = part, s2 = holder. */
PSX_ROUTINE(func_800562D4) {
    PSX_ENTER(func_800562D4);
    BLOCK(562D4);
    SP -= 0x20u;
    SAVE(0x10u, S0, 562D4);
    SAVE(0x14u, S1, 562D4);
    SAVE(0x18u, S2, 562D4);
    SAVE(0x1Cu, RA, 562D4);
    S0 = A0;
    S1 = A1;
    S2 = LW(A0 + R_HOLD);
    A1 = S2;
    SCALL(F_HOLD_POINT, 562D8);
    if (V0 == RELEASE_MARK) {
        A0 = S0;
        A1 = S1;
        A2 = S2;
        SCALL(F_LET_GO, 562DC);
        SH(S0 + R_RADIUS, REACH, 562DC);
        SH(S0 + R_EXTENT, 0, 562DC);
        goto out;
    }
    SH(S0 + R_ROLL, 0, 562D8);
    SH(S0 + R_ANGLES, 0, 562D8);
    SH(S0 + R_YAW, 0x400u, 562D8);
    SW(S0 + R_Y, LW(S0 + R_Y) + LH(HELD_OFFSETS + 2u * LHU(S1 + P_TYPE)), 562D8);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 562E0);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
