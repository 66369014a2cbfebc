/* The state dispatchers of two object types, the held object at its
 * holder's motion point, and the spinning object that bounces off records
 * and the ground until it rests. */
#include "objects.h"

#define TURN_STATES 0x80079348u
#define PLAIN_STATES 0x8007926Cu

/* v / 2 rounded toward zero, without a branch (the sign bit added first). */
#define HALF(v) SRA((v) + ((v) >> 31), 1)

/* ---- State dispatchers -------------------------------------------------------------------- */

enum { /* charges: func_8003A244 */
    C_3A244 = PSX_KSPAN(0x3A244, 0x3A274, 1),
    C_3A274 = PSX_KSPAN(0x3A274, 0x3A29C, 3),
    C_3A29C = PSX_KSPAN(0x3A29C, 0x3A2B4, 3),
};

/* A turn of 0x40 about the vertical axis, then the routine of the part's
 * state from the first table, with a2 passed on (kept in its home slot
 * across the matrix call). s0 = record, s1 = part. */
PSX_ROUTINE(func_8003A244) {
    PSX_ENTER(func_8003A244);
    BLOCK(3A244);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A244);
    SAVE(0x14u, S1, 3A244);
    SAVE(0x18u, RA, 3A244);
    SAVE(0x28u, A2, 3A244);
    S0 = A0;
    S1 = A1;
    SH(S0 + R_YAW, LHU(S0 + R_YAW) + 0x40u, 3A264);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 3A274);
    V0 = LW(TURN_STATES + (LH(S1 + P_STATE) << 2));
    A0 = S0;
    A1 = S1;
    LOAD(A2, 0x28u);
    RCALL(V0, 3A29C);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum { /* charges: func_8003A758 */
    C_3A758 = PSX_KSPAN(0x3A758, 0x3A788, 2),
    C_3A788 = PSX_KSPAN(0x3A788, 0x3A798, 1),
};

/* The routine of the part's state from the second table, a0..a2 as given. */
PSX_ROUTINE(func_8003A758) {
    PSX_ENTER(func_8003A758);
    BLOCK(3A758);
    SP -= 0x18u;
    SAVE(0x10u, RA, 3A758);
    V0 = LW(PLAIN_STATES + (LH(A1 + P_STATE) << 2));
    RCALL(V0, 3A788);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Held object ------------------------------------------------------------------------- */

enum { /* charges: func_8003A798 */
    C_3A798 = PSX_KSPAN(0x3A798, 0x3A7C0, 1),
    C_3A7C0 = PSX_KSPAN(0x3A7C0, 0x3A7D4, 0),
    C_3A7D4 = PSX_KSPAN(0x3A7D4, 0x3A7E0, 0),
    C_3A7E0 = PSX_KSPAN(0x3A7E0, 0x3A7E8, 0),
    C_3A7E8 = PSX_KSPAN(0x3A7E8, 0x3A810, 3),
    C_3A810 = PSX_KSPAN(0x3A810, 0x3A82C, 4),
};

/* At the holder's motion point, raised by the type's held offset; thrown by
 * the release launch when the point's marker is 0x7FFF. s0 = record, s1 =
 * part, s2 = holder. */
PSX_ROUTINE(func_8003A798) {
    PSX_ENTER(func_8003A798);
    BLOCK(3A798);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A798);
    SAVE(0x14u, S1, 3A798);
    SAVE(0x18u, S2, 3A798);
    SAVE(0x1Cu, RA, 3A798);
    S0 = A0;
    S1 = A1;
    S2 = LW(S0 + R_HOLD);
    A1 = S2;
    RCALL(0x8003814Cu, 3A7C0);
    RIF(SX16(V0) != 0x7FFFu, 3A7E8, 3A7D4);
    RBLOCK(3A7D4);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    RCALL(0x800387A8u, 3A7E0);
    RGOTO(3A810);
    RBLOCK(3A7E8);
    SW(S0 + R_Y, LW(S0 + R_Y) + LH(HELD_OFFSETS + (LHU(S1 + P_TYPE) << 1)), 3A808);
    RBLOCK(3A810);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Bouncing object ----------------------------------------------------------------------- */

enum { /* charges: func_8003A82C */
    C_3A82C = PSX_KSPAN(0x3A82C, 0x3A85C, 2),
    C_3A85C = PSX_KSPAN(0x3A85C, 0x3A864, 0),
    C_3A864 = PSX_KSPAN(0x3A864, 0x3A880, 1),
    C_3A880 = PSX_KSPAN(0x3A880, 0x3A894, 0),
    C_3A894 = PSX_KSPAN(0x3A894, 0x3A8B0, 3),
    C_3A8B0 = PSX_KSPAN(0x3A8B0, 0x3A8B4, 0),
    C_3A8B4 = PSX_KSPAN(0x3A8B4, 0x3A8D4, 2),
    C_3A8D4 = PSX_KSPAN(0x3A8D4, 0x3A8E0, 0),
    C_3A8E0 = PSX_KSPAN(0x3A8E0, 0x3A90C, 2),
    C_3A90C = PSX_KSPAN(0x3A90C, 0x3A940, 2),
    C_3A940 = PSX_KSPAN(0x3A940, 0x3A950, 1),
    C_3A950 = PSX_KSPAN(0x3A950, 0x3A968, 2),
    C_3A968 = PSX_KSPAN(0x3A968, 0x3A9A4, 3),
    C_3A9A4 = PSX_KSPAN(0x3A9A4, 0x3A9B4, 1),
    C_3A9B4 = PSX_KSPAN(0x3A9B4, 0x3A9C4, 0),
    C_3A9C4 = PSX_KSPAN(0x3A9C4, 0x3A9E4, 1),
    C_3A9E4 = PSX_KSPAN(0x3A9E4, 0x3A9EC, 0),
    C_3A9EC = PSX_KSPAN(0x3A9EC, 0x3AA10, 1),
    C_3AA10 = PSX_KSPAN(0x3AA10, 0x3AA28, 1),
    C_3AA28 = PSX_KSPAN(0x3AA28, 0x3AA30, 0),
    C_3AA30 = PSX_KSPAN(0x3AA30, 0x3AA84, 5),
    C_3AA84 = PSX_KSPAN(0x3AA84, 0x3AA88, 0),
    C_3AA88 = PSX_KSPAN(0x3AA88, 0x3AA98, 0),
    C_3AA98 = PSX_KSPAN(0x3AA98, 0x3AAA0, 0),
    C_3AAA0 = PSX_KSPAN(0x3AAA0, 0x3AAB8, 3),
};

/* The spin, one motion step with gravity; a contact stops the object at a
 * bounce count of 6, is a side hit against a character or below three
 * quarters of the record's height, else a landing on the record's top;
 * a ground contact sets it at its rest height with a sound and, by the count
 * and the play flags, rests it in state 5 or 0 or bounces it at half speed.
 * s0 = record, s1 = part; a0 = record touched, t0 = its base, t1 = height. */
PSX_ROUTINE(func_8003A82C) {
    PSX_ENTER(func_8003A82C);
    BLOCK(3A82C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A82C);
    SAVE(0x14u, S1, 3A82C);
    SAVE(0x18u, RA, 3A82C);
    S0 = A0;
    S1 = A1;
    SH(S0 + R_ROLL, LHU(S0 + R_ROLL) + LHU(S1 + P_COUNT2), 3A84C);
    A2 = 0x1C0000u;
    RCALL(F_MOVE_CONTACT, 3A85C);
    RIF(SLT(V0, 0u), 3A950, 3A864);
    RBLOCK(3A864);
    A0 = RECORDS + (V0 << 7);
    V1 = LH(S1 + P_PHASE);
    RIF(SLT(V1, 6u), 3A894, 3A880);
    RBLOCK(3A880);
    SW(S0 + R_SPEED, 0, 3A880);
    SW(S1 + P_VY, 0, 3A884);
    SH(S1 + P_STATE, 3u, 3A88C);
    RGOTO(3A950);
    RBLOCK(3A894);
    T0 = LW(A0 + R_Y) + LH(A0 + R_OFFSET);
    T1 = LH(A0 + R_HEIGHT);
    T2 = T1 * 3u;
    RIF(!SLT(T2, 0u), 3A8B4, 3A8B0);
    RBLOCK(3A8B0);
    T2 += 3u;
    RBLOCK(3A8B4);
    T2 = SRA(T2, 2);
    V0 = LW(S0 + R_Y) + LH(S0 + R_OFFSET);
    RIF(SLT(T0 - T2, V0), 3A8E0, 3A8D4);
    RBLOCK(3A8D4);
    RIF(A0 >= OBJECTS, 3A90C, 3A8E0);
    RBLOCK(3A8E0);
    SH(S1 + P_COUNT2, 0x200u, 3A8E4);
    V0 = LW(S1 + P_VY);
    SW(S1 + P_VY, HALF(V0), 3A8F8);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3A904);
    RGOTO(3A950);
    RBLOCK(3A90C);
    SW(S0 + R_Y, T0 - LH(S0 + R_OFFSET) - T1, 3A918);
    SH(S1 + P_COUNT2, 0x200u, 3A91C);
    V0 = LW(S1 + P_VY);
    SW(S1 + P_VY, 0u - HALF(V0) - 0x300000u, 3A934);
    A0 = 0x100Au;
    RCALL(F_AUDIO, 3A940);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3A948);
    RBLOCK(3A950);
    V0 = LH(S1 + P_IY);
    V1 = 0u - LH(S0 + R_OFFSET);
    RIF(SLT(V0, V1), 3AA98, 3A968);
    RBLOCK(3A968);
    V0 = LH(REST_HEIGHTS + (LHU(S1 + P_TYPE) << 1));
    SW(S0 + R_Y, V0, 3A984);
    SH(S1 + P_IY, V0, 3A988);
    V1 = LW(ROUND_VARIANT);
    A0 = 0x10E5u;
    RIF(V1 != 6u, 3A9A4, 3A9E4);
    RBLOCK(3A9A4);
    V0 = LH(S1 + P_PHASE);
    RIF(V0 != 0, 3A9C4, 3A9B4);
    RBLOCK(3A9B4);
    SH(S1 + P_COUNT2, 0x200u, 3A9B8);
    A0 = 0x100Au;
    RGOTO(3A9E4);
    RBLOCK(3A9C4);
    V0 = LH(S1 + P_COUNT2);
    SH(S1 + P_COUNT2, HALF(V0), 3A9D8);
    A0 = 0x1009u;
    RBLOCK(3A9E4);
    RCALL(F_AUDIO, 3A9EC);
    V0 = (LHU(S1 + P_PHASE) + 1u) & 0xFFFFu;
    SH(S1 + P_PHASE, V0, 3A9F8);
    RIF(SLT(SX16(V0), 2u), 3AA30, 3AA10);
    RBLOCK(3AA10);
    V0 = LW(PLAY_FLAGS) & 2u;
    RIF(V0 == 0, 3AA30, 3AA28);
    RBLOCK(3AA28);
    SH(S1 + P_STATE, 5u, 3AA28);
    RGOTO(3AA88);
    RBLOCK(3AA30);
    SW(S1 + P_VZ, SRA(LW(S1 + P_VZ), 1), 3AA3C);
    V0 = LW(S1 + P_VY);
    SW(S1 + P_VY, 0u - HALF(V0), 3AA54);
    SW(S1 + P_VX, SRA(LW(S1 + P_VX), 1), 3AA60);
    SW(S0 + R_SPEED, SRA(LW(S0 + R_SPEED), 1), 3AA6C);
    V0 = LH(S1 + P_PHASE);
    RIF(SLT(V0, 4u), 3AA98, 3AA84);
    RBLOCK(3AA84);
    SH(S1 + P_STATE, 0, 3AA84);
    RBLOCK(3AA88);
    SW(S1 + P_VY, 0, 3AA88);
    SH(S1 + P_PHASE, 0, 3AA8C);
    SH(S0 + R_ROLL, 0, 3AA90);
    RBLOCK(3AA98);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 3AAA0);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
