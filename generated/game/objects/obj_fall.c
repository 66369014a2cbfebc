/* Objects that come down: the one that waits under its holder and then
 * falls to its rest height, the empty routine, and the falling object's
 * landing. */
#include "objects.h"

/* ---- Falling from the holder ---------------------------------------------------- */

enum { /* charges: func_80037F3C */
    C_37F3C = PSX_KSPAN(0x37F3C, 0x37FA0, 7),
    C_37FA0 = PSX_KSPAN(0x37FA0, 0x37FC4, 1),
    C_37FC4 = PSX_KSPAN(0x37FC4, 0x37FD8, 1),
    C_37FD8 = PSX_KSPAN(0x37FD8, 0x38018, 3),
    C_38018 = PSX_KSPAN(0x38018, 0x3806C, 5),
    C_3806C = PSX_KSPAN(0x3806C, 0x38098, 1),
    C_38098 = PSX_KSPAN(0x38098, 0x380A8, 1),
};

/* Follows the holder's x and z every frame; for 20 frames it blinks, then it
 * falls under gravity until its integer y reaches the type's rest height,
 * where it lands idle without a holder. a0 = record, a1 = part; t0 = type. */
PSX_ROUTINE(func_80037F3C) {
    PSX_ENTER(func_80037F3C);
    BLOCK(37F3C);
    SP -= 0x18u;
    SAVE(0x10u, RA, 37F3C);
    V1 = LW(A0 + R_HOLD);
    V0 = LHU(LW(V1 + R_PART) + P_IX);
    SH(A1 + P_IX, V0, 37F54);
    SW(A0 + R_X, SX16(V0), 37F5C);
    V0 = LHU(LW(V1 + R_PART) + P_IZ);
    SH(A1 + P_IZ, V0, 37F70);
    SW(A0 + R_Z, SX16(V0), 37F78);
    T0 = LHU(A1 + P_TYPE);
    V0 = LHU(A1 + P_PHASE);
    RIF(V0 != 0, 38018, 37FA0);
    RBLOCK(37FA0);
    V0 = (LHU(A1 + P_COUNT) + 1u) & 0xFFFFu;
    SH(A1 + P_COUNT, V0, 37FAC);
    RIF(!SLT(SX16(V0), 20u), 37FD8, 37FC4);
    RBLOCK(37FC4);
    SW(A1 + P_HIDE, LW(A1 + P_HIDE) ^ 0x80000000u, 37FD0);
    RGOTO(38098);
    RBLOCK(37FD8);
    SW(A1 + P_HIDE, LW(A1 + P_HIDE) & 0x7FFFFFFFu, 37FE8);
    SB(A0 + R_TYPE_BYTE, LBU(TYPE_BYTES + T0), 37FFC);
    SH(A1 + P_PHASE, LHU(A1 + P_PHASE) + 1u, 38010);
    RGOTO(38098);
    RBLOCK(38018);
    SW(A1 + P_Y, LW(A1 + P_Y) + LW(A1 + P_VY), 38024);
    SW(A1 + P_VY, LW(A1 + P_VY) + 0x1C0000u, 38034);
    V1 = LH(A1 + P_IY);
    SW(A0 + R_Y, V1, 3803C);
    V0 = LH(REST_HEIGHTS + (T0 << 1));
    RIF(SLT(V1, V0), 38098, 3806C);
    RBLOCK(3806C);
    SW(A0 + R_Y, V0, 3806C);
    SH(A1 + P_IY, V0, 38070);
    SH(A1 + P_STATE, 0, 38074);
    SH(A1 + P_PHASE, 0, 38078);
    SH(A1 + P_FLAGS, LHU(A1 + P_FLAGS) & 0xFFFDu, 38084);
    SH(A0 + R_ROLL, 0, 38088);
    SW(A0 + R_HOLD, 0, 3808C);
    A1 = A0 + 0x04u;
    A0 = A0 + R_ANGLES;
    RCALL(F_MATRIX, 38098);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- The empty routine ---------------------------------------------------------- */

enum { C_380A8 = PSX_KSPAN(0x380A8, 0x380B0, 0) };

PSX_ROUTINE(func_800380A8) {
    PSX_ENTER(func_800380A8);
    BLOCK(380A8);
    RETURN();
}

/* ---- Falling object landing ------------------------------------------------------- */

enum { /* charges: func_8003AAB8 */
    C_3AAB8 = PSX_KSPAN(0x3AAB8, 0x3AAD8, 0),
    C_3AAD8 = PSX_KSPAN(0x3AAD8, 0x3AAF0, 2),
    C_3AAF0 = PSX_KSPAN(0x3AAF0, 0x3AB30, 3),
    C_3AB30 = PSX_KSPAN(0x3AB30, 0x3AB38, 0),
    C_3AB38 = PSX_KSPAN(0x3AB38, 0x3AB44, 0),
    C_3AB44 = PSX_KSPAN(0x3AB44, 0x3AB4C, 0),
    C_3AB4C = PSX_KSPAN(0x3AB4C, 0x3AB50, 0),
    C_3AB50 = PSX_KSPAN(0x3AB50, 0x3AB68, 0),
    C_3AB68 = PSX_KSPAN(0x3AB68, 0x3AB80, 3),
};

/* One motion step with gravity; once the integer y is not above minus the
 * collision offset, the object rests at its type's rest height, levelled,
 * with the landing sound and state 5 (play flag 0x0002) or 0. s0 = record,
 * s1 = part. */
PSX_ROUTINE(func_8003AAB8) {
    PSX_ENTER(func_8003AAB8);
    BLOCK(3AAB8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3AAB8);
    SAVE(0x14u, S1, 3AAB8);
    SAVE(0x18u, RA, 3AAB8);
    S0 = A0;
    S1 = A1;
    A2 = 0x1C0000u;
    RCALL(F_MOVE_CONTACT, 3AAD8);
    V0 = LH(S1 + P_IY);
    V1 = 0u - LH(S0 + R_OFFSET);
    RIF(SLT(V0, V1), 3AB68, 3AAF0);
    RBLOCK(3AAF0);
    V0 = LH(REST_HEIGHTS + (LHU(S1 + P_TYPE) << 1));
    SW(S0 + R_Y, V0, 3AB0C);
    SH(S1 + P_IY, V0, 3AB10);
    V0 = LW(PLAY_FLAGS) & 2u;
    RIF(V0 == 0, 3AB44, 3AB30);
    RBLOCK(3AB30);
    A0 = 0x10E5u;
    RCALL(F_AUDIO, 3AB38);
    SH(S1 + P_STATE, 5u, 3AB40);
    RGOTO(3AB50);
    RBLOCK(3AB44);
    A0 = 0x100Au;
    RCALL(F_AUDIO, 3AB4C);
    SH(S1 + P_STATE, 0, 3AB4C);
    RBLOCK(3AB50);
    SW(S1 + P_VY, 0, 3AB50);
    SH(S1 + P_PHASE, 0, 3AB54);
    SH(S0 + R_ROLL, 0, 3AB58);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 3AB68);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
