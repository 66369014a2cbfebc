/* The object fetching states of a kind-0x0E character: roaming toward an
 * object with the pick-up of one it touches, the pick-up, and the two turns
 * toward character record 0. Each is a state handler with a0 = the
 * character's record and a1 = its first part. */
#include "objects.h"

#define DECISION(rec) (DECISIONS + LBU((rec) + R_INDEX) * 20u)

/* ---- Roaming ------------------------------------------------------------------ */

enum { /* charges: func_80036C9C */
    C_36C9C = PSX_KSPAN(0x36C9C, 0x36CC0, 0),
    C_36CC0 = PSX_KSPAN(0x36CC0, 0x36CF0, 1),
    C_36CF0 = PSX_KSPAN(0x36CF0, 0x36CF8, 0),
    C_36CF8 = PSX_KSPAN(0x36CF8, 0x36D04, 0),
    C_36D04 = PSX_KSPAN(0x36D04, 0x36D0C, 0),
    C_36D0C = PSX_KSPAN(0x36D0C, 0x36D14, 0),
    C_36D14 = PSX_KSPAN(0x36D14, 0x36D1C, 0),
    C_36D1C = PSX_KSPAN(0x36D1C, 0x36D20, 0),
    C_36D20 = PSX_KSPAN(0x36D20, 0x36D28, 0),
    C_36D28 = PSX_KSPAN(0x36D28, 0x36D3C, 2),
    C_36D3C = PSX_KSPAN(0x36D3C, 0x36D4C, 1),
    C_36D4C = PSX_KSPAN(0x36D4C, 0x36D50, 0),
    C_36D50 = PSX_KSPAN(0x36D50, 0x36D60, 1),
    C_36D60 = PSX_KSPAN(0x36D60, 0x36D68, 0),
    C_36D68 = PSX_KSPAN(0x36D68, 0x36D80, 0),
    C_36D80 = PSX_KSPAN(0x36D80, 0x36D94, 1),
    C_36D94 = PSX_KSPAN(0x36D94, 0x36DB0, 0),
    C_36DB0 = PSX_KSPAN(0x36DB0, 0x36DB4, 0),
    C_36DB4 = PSX_KSPAN(0x36DB4, 0x36DBC, 0),
    C_36DBC = PSX_KSPAN(0x36DBC, 0x36DC8, 0),
    C_36DC8 = PSX_KSPAN(0x36DC8, 0x36DDC, 1),
    C_36DDC = PSX_KSPAN(0x36DDC, 0x36DE4, 0),
    C_36DE4 = PSX_KSPAN(0x36DE4, 0x36DF0, 0),
    C_36DF0 = PSX_KSPAN(0x36DF0, 0x36E14, 1),
    C_36E14 = PSX_KSPAN(0x36E14, 0x36E24, 1),
    C_36E24 = PSX_KSPAN(0x36E24, 0x36E34, 1),
    C_36E34 = PSX_KSPAN(0x36E34, 0x36E40, 0),
    C_36E40 = PSX_KSPAN(0x36E40, 0x36E48, 0),
    C_36E48 = PSX_KSPAN(0x36E48, 0x36E64, 4),
};

/* Every 20 frames a new target (the nearest free object or a random one by
 * one random bit); a target still in use is walked toward, turning at most
 * 0x80; a free object touched while the play phase is 1 starts a pick-up
 * (state 2). Otherwise a character other than record 1 counts down and goes
 * to state 9 at 0. s0 = record, s1 = part, s2 = decision entry, then the
 * heading toward the target, then the object touched. */
PSX_ROUTINE(func_80036C9C) {
    PSX_ENTER(func_80036C9C);
    BLOCK(36C9C);
    SP -= 0x28u;
    SAVE(0x18u, S0, 36C9C);
    SAVE(0x1Cu, S1, 36C9C);
    SAVE(0x20u, S2, 36C9C);
    SAVE(0x24u, RA, 36C9C);
    S0 = A0;
    S1 = A1;
    A1 = 3u;
    RCALL(F_MOTION, 36CC0);
    S2 = DECISION(S0);
    V0 = LH(S2 + 0x08u);
    RIF(V0 != 0, 36D28, 36CF0);
    RBLOCK(36CF0);
    RCALL(F_RANDOM, 36CF8);
    V0 &= 1u;
    A0 = S0;
    RIF(V0 == 0, 36D14, 36D04);
    RBLOCK(36D04);
    RCALL(F_NEAREST_FREE, 36D0C);
    RGOTO(36D1C);
    RBLOCK(36D14);
    RCALL(0x80037B58u, 36D1C);
    SW(S2, V0, 36D1C);
    RBLOCK(36D20);
    SH(S2 + 0x08u, 20u, 36D24);
    RBLOCK(36D28);
    SH(S2 + 0x08u, LHU(S2 + 0x08u) - 1u, 36D30);
    A1 = LW(S2);
    RIF(A1 == 0, 36D50, 36D3C);
    RBLOCK(36D3C);
    V0 = LW(A1 + R_PART);
    RIF(V0 != 0, 36D50, 36D4C);
    RBLOCK(36D4C);
    SW(S2, 0, 36D4C);
    RBLOCK(36D50);
    A1 = LW(S2);
    A0 = S0;
    RIF(A1 == 0, 36DB4, 36D60);
    RBLOCK(36D60);
    RCALL(F_HEADING_TO, 36D68);
    S2 = V0;
    SW(S1 + P_VX, 0x400000u, 36D70);
    A0 = S0;
    A1 = S1;
    RCALL(F_MOVE_ALONG, 36D80);
    A0 = SX16(S2);
    A1 = LH(S0 + R_YAW);
    A2 = 0x80u;
    RCALL(F_TURN_TOWARD, 36D94);
    SH(S0 + R_YAW, V0, 36D94);
    SW(S1 + P_ARG, SX16(V0), 36D9C);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 36DB0);
    RBLOCK(36DB4);
    A0 = S0;
    A1 = 0;
    RCALL(F_PAD_SEARCH, 36DBC);
    S2 = V0;
    RIF(S2 == 0, 36E14, 36DC8);
    RBLOCK(36DC8);
    V0 = LHU(PLAY_PHASE);
    A0 = S0;
    A1 = S2;
    RIF(V0 != 1u, 36E14, 36DDC);
    RBLOCK(36DDC);
    RCALL(F_FACE, 36DE4);
    A0 = S0;
    A1 = 1u;
    RCALL(F_MOTION, 36DF0);
    SW(S0 + R_HOLD, S2, 36DF0);
    SH(S1 + P_STATE, 2u, 36DF8);
    SH(S1 + P_COUNT, 0, 36DFC);
    SH(S1 + P_PHASE, 0, 36E00);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x100u, 36E0C);
    RGOTO(36E48);
    RBLOCK(36E14);
    V0 = LBU(S0 + R_INDEX);
    RIF(V0 == 1u, 36E48, 36E24);
    RBLOCK(36E24);
    V0 = LH(S1 + P_COUNT);
    RIF(V0 != 0, 36E40, 36E34);
    RBLOCK(36E34);
    SH(S1 + P_STATE, 9u, 36E3C);
    RGOTO(36E48);
    RBLOCK(36E40);
    SH(S1 + P_COUNT, V0 - 1u, 36E44);
    RBLOCK(36E48);
    LOAD(RA, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x28u;
    RETURN();
}

/* ---- Pick-up ---------------------------------------------------------------------- */

enum { /* charges: func_80036E64 */
    C_36E64 = PSX_KSPAN(0x36E64, 0x36E8C, 2),
    C_36E8C = PSX_KSPAN(0x36E8C, 0x36E9C, 1),
    C_36E9C = PSX_KSPAN(0x36E9C, 0x36EA4, 0),
    C_36EA4 = PSX_KSPAN(0x36EA4, 0x36EAC, 0),
    C_36EAC = PSX_KSPAN(0x36EAC, 0x36EBC, 1),
    C_36EBC = PSX_KSPAN(0x36EBC, 0x36ED0, 1),
    C_36ED0 = PSX_KSPAN(0x36ED0, 0x36ED8, 0),
    C_36ED8 = PSX_KSPAN(0x36ED8, 0x36EE0, 0),
    C_36EE0 = PSX_KSPAN(0x36EE0, 0x36EF8, 3),
};

/* On its first frame the linked object is attached (or, held by another
 * record already, state 0); when the motion has ended, motion 0 and state
 * 3. A zero link gives up as a held object does. s0 = record, s1 = part. */
PSX_ROUTINE(func_80036E64) {
    PSX_ENTER(func_80036E64);
    BLOCK(36E64);
    SP -= 0x20u;
    SAVE(0x10u, S0, 36E64);
    SAVE(0x14u, S1, 36E64);
    SAVE(0x18u, RA, 36E64);
    S0 = A0;
    S1 = A1;
    A0 = LW(S0 + R_HOLD);
    V0 = LH(S1 + P_PHASE);
    RIF(V0 != 0, 36EBC, 36E8C);
    RBLOCK(36E8C);
    V0 = A0 == 0 ? 1u : LW(A0 + R_HOLD);
    if (V0 != 0) SH(S1 + P_STATE, 0, 36E98);
    RIF(V0 != 0, 36EBC, 36E9C);
    RBLOCK(36E9C);
    A1 = S0;
    RBLOCK(36EA4);
    RCALL(0x800380B0u, 36EAC);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 36EB8);
    RBLOCK(36EBC);
    V0 = LHU(S1 + P_DRAW) & 0x2000u;
    A0 = S0;
    RIF(V0 == 0, 36EE0, 36ED0);
    RBLOCK(36ED0);
    A1 = 0;
    RCALL(F_MOTION, 36ED8);
    SH(S1 + P_STATE, 3u, 36EDC);
    RBLOCK(36EE0);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Turns toward character record 0 --------------------------------------------------- */

enum { /* charges: func_80036EF8 */
    C_36EF8 = PSX_KSPAN(0x36EF8, 0x36F1C, 0),
    C_36F1C = PSX_KSPAN(0x36F1C, 0x36F30, 1),
    C_36F30 = PSX_KSPAN(0x36F30, 0x36F40, 0),
    C_36F40 = PSX_KSPAN(0x36F40, 0x36F4C, 0),
    C_36F4C = PSX_KSPAN(0x36F4C, 0x36F6C, 3),
};

/* One turn step of at most 0x80 toward record 0, motion 2, state 4. */
PSX_ROUTINE(func_80036EF8) {
    PSX_ENTER(func_80036EF8);
    BLOCK(36EF8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 36EF8);
    SAVE(0x14u, S1, 36EF8);
    SAVE(0x18u, RA, 36EF8);
    S0 = A0;
    S1 = A1;
    A1 = RECORDS;
    RCALL(F_HEADING_TO, 36F1C);
    A0 = SX16(V0);
    A1 = LH(S0 + R_YAW);
    A2 = 0x80u;
    RCALL(F_TURN_TOWARD, 36F30);
    SH(S0 + R_YAW, V0, 36F30);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 36F40);
    A0 = S0;
    A1 = 2u;
    RCALL(F_MOTION, 36F4C);
    SH(S1 + P_STATE, 4u, 36F50);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum { /* charges: func_80036F6C */
    C_36F6C = PSX_KSPAN(0x36F6C, 0x36F98, 0),
    C_36F98 = PSX_KSPAN(0x36F98, 0x36FAC, 1),
    C_36FAC = PSX_KSPAN(0x36FAC, 0x36FBC, 0),
    C_36FBC = PSX_KSPAN(0x36FBC, 0x36FD0, 1),
    C_36FD0 = PSX_KSPAN(0x36FD0, 0x36FD8, 0),
    C_36FD8 = PSX_KSPAN(0x36FD8, 0x37018, 0),
    C_37018 = PSX_KSPAN(0x37018, 0x37034, 4),
};

/* A turn step of at most 0x100 toward record 0 each frame; when the motion
 * has ended, motion 3, the decision target cleared with the retarget
 * countdown at 20, and state 0. */
PSX_ROUTINE(func_80036F6C) {
    PSX_ENTER(func_80036F6C);
    BLOCK(36F6C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 36F6C);
    SAVE(0x14u, S1, 36F6C);
    SAVE(0x18u, S2, 36F6C);
    SAVE(0x1Cu, RA, 36F6C);
    S0 = A0;
    S1 = A1;
    A1 = RECORDS;
    RCALL(F_HEADING_TO, 36F98);
    A0 = SX16(V0);
    A1 = LH(S0 + R_YAW);
    A2 = 0x100u;
    RCALL(F_TURN_TOWARD, 36FAC);
    SH(S0 + R_YAW, V0, 36FAC);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 36FBC);
    V0 = LHU(S1 + P_DRAW) & 0x2000u;
    A0 = S0;
    RIF(V0 == 0, 37018, 36FD0);
    RBLOCK(36FD0);
    A1 = 3u;
    RCALL(F_MOTION, 36FD8);
    S2 = DECISION(S0);
    SH(S2 + 0x08u, 20u, 37000);
    SW(S2, 0, 37004);
    SH(S1 + P_STATE, 0, 37010);
    RBLOCK(37018);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
