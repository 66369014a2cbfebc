/* Holding a record and letting it go: the attach to a holder, the placing
 * at the holder's motion point scaled by its size, and the release back
 * into the world by the holder's heading. */
#include "objects.h"

/* ---- Attach ---------------------------------------------------------------- */

enum { /* charges: func_800380B0 */
    C_380B0 = PSX_KSPAN(0x380B0, 0x380D8, 0),
    C_380D8 = PSX_KSPAN(0x380D8, 0x380FC, 2),
    C_380FC = PSX_KSPAN(0x380FC, 0x38114, 1),
    C_38114 = PSX_KSPAN(0x38114, 0x38120, 0),
    C_38120 = PSX_KSPAN(0x38120, 0x38128, 0),
    C_38128 = PSX_KSPAN(0x38128, 0x3812C, 0),
    C_3812C = PSX_KSPAN(0x3812C, 0x3814C, 4),
};

/* Record a0 becomes held by a1: its block a child of the holder's, its
 * heading relative to the holder's, the holder named in its hold link; a
 * character is placed at the holder's motion point and gets state 9, an
 * object state 1. v0 = the state. s0 = record, s1 = holder, s2 = its part. */
PSX_ROUTINE(func_800380B0) {
    PSX_ENTER(func_800380B0);
    BLOCK(380B0);
    SP -= 0x20u;
    SAVE(0x10u, S0, 380B0);
    SAVE(0x14u, S1, 380B0);
    SAVE(0x18u, S2, 380B0);
    SAVE(0x1Cu, RA, 380B0);
    S0 = A0;
    S1 = A1;
    A0 = S1;
    A1 = S0;
    RCALL(F_COORD_SETUP, 380D8);
    SH(S0 + R_ROLL, 0, 380D8);
    SH(S0 + R_ANGLES, 0, 380DC);
    SH(S0 + R_YAW, LHU(S0 + R_YAW) - LHU(S1 + R_YAW), 380EC);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 380FC);
    S2 = LW(S0 + R_PART);
    SW(S0 + R_HOLD, S1, 38100);
    V1 = 1u;
    RIF(S0 >= OBJECTS, 38128, 38114);
    RBLOCK(38114);
    A0 = S0;
    A1 = S1;
    RCALL(0x8003814Cu, 38120);
    V1 = 9u;
    RGOTO(3812C);
    RBLOCK(38128);
    V1 = 1u;
    RBLOCK(3812C);
    SH(S2 + P_STATE, V1, 3812C);
    V0 = V1;
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Place at the holder's motion point --------------------------------------- */

enum { /* charges: func_8003814C */
    C_3814C = PSX_KSPAN(0x3814C, 0x3817C, 5),
    C_3817C = PSX_KSPAN(0x3817C, 0x381A0, 2),
    C_381A0 = PSX_KSPAN(0x381A0, 0x381C0, 1),
    C_381C0 = PSX_KSPAN(0x381C0, 0x381E4, 1),
    C_381E4 = PSX_KSPAN(0x381E4, 0x381FC, 0),
    C_381FC = PSX_KSPAN(0x381FC, 0x38294, 4),
};

/* (v x p + 25) / 50 rounded toward zero, the compiler's way: the high word of
 * a product with 0x51EB851F shifted by 4, less the sign. */
#define SCALED(dst, v)                                   \
    do {                                                 \
        T3 = MUL(SX16(v), T2) + 25u;                     \
        MULT(T3, 0x51EB851Fu);                           \
        MFHI(dst);                                       \
        dst = SRA(dst, 4) - SRA(T3, 31);                 \
    } while (0)

/* Record a0 at the point of holder a1's current motion frame (the holder's
 * own table for a kind-0x0E character, else the shared one), scaled by the
 * holder's size percentage (below 100 it counts half its shortfall). v0 =
 * the point's marker halfword. Leaf: t0 = holder's part, t1 = point entry,
 * t2 = percentage. */
PSX_ROUTINE(func_8003814C) {
    PSX_ENTER(func_8003814C);
    BLOCK(3814C);
    V1 = LBU(A1 + R_INDEX);
    T0 = LW(A1 + R_PART);
    V0 = LB(CHAR_SIDES + 0x15u + V1 * 24u);
    A2 = LBU(A1 + R_MOTION) << 2;
    A3 = LH(T0 + P_FRAME);
    RIF(V0 != 0x0Eu, 381A0, 3817C);
    RBLOCK(3817C);
    T1 = LW(LW(A1 + R_BLOCK) + 0x1Cu + A2);
    RGOTO(381C0);
    RBLOCK(381A0);
    T1 = LW(MOTION_POINTS + A2);
    RBLOCK(381C0);
    T1 += A3 << 3;
    T2 = LBU(T0 + P_HALF);
    RIF(T2 >= 100u, 381FC, 381E4);
    RBLOCK(381E4);
    T2 += (100u - T2) >> 1;
    RBLOCK(381FC);
    SCALED(V0, LHU(T1));
    SW(A0 + R_X, V0, 38224);
    SCALED(V0, LHU(T1 + 2u));
    SW(A0 + R_Y, V0, 3825C);
    SCALED(V0, LHU(T1 + 4u));
    SW(A0 + R_Z, V0, 38288);
    V0 = LH(T1 + 6u);
    RETURN();
}

/* ---- Release ---------------------------------------------------------------- */

enum { /* charges: func_80038294 */
    C_38294 = PSX_KSPAN(0x38294, 0x382E8, 5),
    C_382E8 = PSX_KSPAN(0x382E8, 0x382F8, 0),
    C_382F8 = PSX_KSPAN(0x382F8, 0x38304, 0),
    C_38304 = PSX_KSPAN(0x38304, 0x38358, 5),
    C_38358 = PSX_KSPAN(0x38358, 0x38364, 0),
    C_38364 = PSX_KSPAN(0x38364, 0x383C4, 3),
    C_383C4 = PSX_KSPAN(0x383C4, 0x383F8, 3),
    C_383F8 = PSX_KSPAN(0x383F8, 0x38400, 0),
    C_38400 = PSX_KSPAN(0x38400, 0x38404, 0),
    C_38404 = PSX_KSPAN(0x38404, 0x3842C, 7),
};

/* Held record a0 (part a1) back in the world: its offset turned by the
 * holder's heading and added to the holder's position, its speeds stopped,
 * a quarter turn from the holder, both hold links cleared, the holder its
 * owner, a sound when the holder is in state 5. v0 = the holder's heading.
 * Offsets at sp+0x10..+0x14; s0 = record, s1 = part, s2 = holder, s3 = its
 * heading, s4 = sign-extended, s5 = a sine or cosine. */
PSX_ROUTINE(func_80038294) {
    PSX_ENTER(func_80038294);
    BLOCK(38294);
    SP -= 0x38u;
    SAVE(0x18u, S0, 38294);
    SAVE(0x1Cu, S1, 38294);
    SAVE(0x20u, S2, 38294);
    SAVE(0x24u, S3, 38294);
    SAVE(0x28u, S4, 38294);
    SAVE(0x2Cu, S5, 38294);
    SAVE(0x30u, RA, 38294);
    S0 = A0;
    S1 = A1;
    S2 = LW(S0 + R_HOLD);
    SH(SP + 0x10u, LHU(S0 + R_X), 382B8);
    SH(SP + 0x12u, LHU(S0 + R_Y), 382C0);
    SH(SP + 0x14u, LHU(S0 + R_Z), 382C8);
    S3 = LHU(S2 + R_YAW);
    A0 = 0;
    A1 = S0;
    RCALL(F_COORD_SETUP, 382E8);
    S4 = SX16(S3);
    A0 = S4;
    RCALL(F_COSINE, 382F8);
    S5 = V0;
    A0 = S4;
    RCALL(F_SINE, 38304);
    MULT(S5, LH(SP + 0x10u));
    MFLO(V1);
    MULT(V0, LH(SP + 0x14u));
    MFLO(V0);
    V0 = LW(S2 + R_X) + SRA(V1 + V0, 12);
    SW(S0 + R_X, V0, 38330);
    SH(S1 + P_IX, V0, 38334);
    V0 = LW(S2 + R_Y) + LH(SP + 0x12u);
    SW(S0 + R_Y, V0, 38344);
    SH(S1 + P_IY, V0, 38348);
    A0 = S4;
    RCALL(F_SINE, 38358);
    S5 = V0;
    A0 = S4;
    RCALL(F_COSINE, 38364);
    MULT(S5, LH(SP + 0x10u));
    MFLO(V1);
    MULT(V0, LH(SP + 0x14u));
    MFLO(V0);
    V0 = LW(S2 + R_Z) - SRA(V1 - V0, 12);
    SW(S0 + R_Z, V0, 38390);
    SH(S1 + P_IZ, V0, 38394);
    SW(S1 + P_VZ, 0, 38398);
    SW(S1 + P_VY, 0, 3839C);
    SW(S1 + P_VX, 0, 383A0);
    SH(S0 + R_ROLL, 0, 383A4);
    SH(S0 + R_ANGLES, 0, 383A8);
    SH(S0 + R_YAW, S3 + 0x400u, 383B0);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 383C4);
    SW(S2 + R_HOLD, 0, 383C4);
    SW(S0 + R_HOLD, 0, 383C8);
    V0 = (LBU(S2 + R_INDEX) + 1u) & 0xFFu;
    SB(S0 + R_OWNER2, V0, 383D8);
    SB(S0 + R_OWNER, V0, 383DC);
    V0 = LH(LW(S2 + R_PART) + P_STATE);
    RIF(V0 != 5u, 38404, 383F8);
    RBLOCK(383F8);
    A0 = 0x1005u;
    RCALL(F_AUDIO, 38400);
    RBLOCK(38404);
    V0 = S4;
    LOAD(RA, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x38u;
    RETURN();
}
