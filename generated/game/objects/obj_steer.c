/* Orientation of flying objects and steering toward a record: the tilt
 * along the flight, the fixed pose with a spin, and the speeds that reach a
 * record's first part by the time the object has come down. */
#include "objects.h"

/* ---- Tilt along the flight ------------------------------------------------ */

enum { /* charges: func_80038F34 */
    C_38F34 = PSX_KSPAN(0x38F34, 0x38F50, 1),
    C_38F50 = PSX_KSPAN(0x38F50, 0x38F64, 2),
    C_38F64 = PSX_KSPAN(0x38F64, 0x38F68, 0),
    C_38F68 = PSX_KSPAN(0x38F68, 0x38F74, 0),
    C_38F74 = PSX_KSPAN(0x38F74, 0x38F88, 2),
};

/* A type-4 object's third angle follows its horizontal speed over its
 * negated vertical speed; every object's matrix is rebuilt. s0 = record. */
PSX_ROUTINE(func_80038F34) {
    PSX_ENTER(func_80038F34);
    BLOCK(38F34);
    SP -= 0x18u;
    SAVE(0x10u, S0, 38F34);
    SAVE(0x14u, RA, 38F34);
    S0 = A0;
    V0 = LHU(A1 + P_TYPE);
    RIF(V0 != 4u, 38F68, 38F50);
    RBLOCK(38F50);
    SH(S0 + R_ANGLES, 0, 38F50);
    A0 = LW(S0 + R_SPEED);
    A1 = 0u - LW(A1 + P_VY);
    RCALL(F_ATAN2, 38F64);
    SH(S0 + R_ROLL, V0, 38F64);
    RBLOCK(38F68);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 38F74);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Fixed pose with a spin ------------------------------------------------ */

enum { /* charges: func_80038F88 */
    C_38F88 = PSX_KSPAN(0x38F88, 0x38FB8, 1),
    C_38FB8 = PSX_KSPAN(0x38FB8, 0x38FC8, 1),
};

/* A quarter turn about x, none about y, the third angle advanced by a2. */
PSX_ROUTINE(func_80038F88) {
    PSX_ENTER(func_80038F88);
    BLOCK(38F88);
    SP -= 0x18u;
    SAVE(0x10u, RA, 38F88);
    V0 = LHU(A0 + R_ROLL);
    SH(A0 + R_ANGLES, 0x400u, 38F98);
    SH(A0 + R_YAW, 0, 38F9C);
    SH(A0 + R_ROLL, V0 + A2, 38FA4);
    A1 = A0 + 0x04u;
    A0 = A0 + R_ANGLES;
    RCALL(F_MATRIX, 38FB8);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Steering toward a record ------------------------------------------------ */

enum { /* charges: func_80039000 */
    C_39000 = PSX_KSPAN(0x39000, 0x39084, 6),
    C_39084 = PSX_KSPAN(0x39084, 0x3909C, 1),
    C_3909C = PSX_KSPAN(0x3909C, 0x390A0, 0),
    C_390A0 = PSX_KSPAN(0x390A0, 0x390AC, 0),
    C_390AC = PSX_KSPAN(0x390AC, 0x390B4, 0),
    C_390B4 = PSX_KSPAN(0x390B4, 0x390B8, 0),
    C_390B8 = PSX_KSPAN(0x390B8, 0x390D0, 0),
    C_390D0 = PSX_KSPAN(0x390D0, 0x390D8, 0),
    C_390D8 = PSX_KSPAN(0x390D8, 0x390E8, 0),
    C_390E8 = PSX_KSPAN(0x390E8, 0x390EC, 0),
    C_390EC = PSX_KSPAN(0x390EC, 0x390F8, 0),
    C_390F8 = PSX_KSPAN(0x390F8, 0x39100, 0),
    C_39100 = PSX_KSPAN(0x39100, 0x39104, 0),
    C_39104 = PSX_KSPAN(0x39104, 0x39118, 0),
    C_39118 = PSX_KSPAN(0x39118, 0x3911C, 0),
    C_3911C = PSX_KSPAN(0x3911C, 0x39124, 0),
    C_39124 = PSX_KSPAN(0x39124, 0x39134, 0),
    C_39134 = PSX_KSPAN(0x39134, 0x39150, 0),
    C_39150 = PSX_KSPAN(0x39150, 0x39194, 8),
};

/* Record a0 aims at the first part of record a1: the horizontal speed that
 * covers the distance in the steps its height takes at vertical speed a3
 * (a height of 0 or 0x10000 steps counts 0x7FFF steps), at most a2, along
 * the heading toward the target. s0 = record, s2 = maximum, s3 = vertical
 * speed, s4 = part, s5 = dx, s6 = dz; then s5 = speed, s6 = heading, s2 =
 * the speed's whole part, negated. */
PSX_ROUTINE(func_80039000) {
    PSX_ENTER(func_80039000);
    BLOCK(39000);
    SP -= 0x30u;
    SAVE(0x10u, S0, 39000);
    SAVE(0x14u, S1, 39000);
    SAVE(0x18u, S2, 39000);
    SAVE(0x1Cu, S3, 39000);
    SAVE(0x20u, S4, 39000);
    SAVE(0x24u, S5, 39000);
    SAVE(0x28u, S6, 39000);
    SAVE(0x2Cu, RA, 39000);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LW(S0 + R_PART);
    V1 = LW(RECORDS + R_PART + (S1 << 7));
    S5 = LW(S4 + P_X) - LW(V1 + P_X);
    S6 = LW(S4 + P_Z) - LW(V1 + P_Z);
    V0 = SRA(S5, 16);
    MULT(V0, V0);
    MFLO(V0);
    V1 = SRA(S6, 16);
    MULT(V1, V1);
    MFLO(V1);
    A0 = V0 + V1;
    RCALL(F_SQRT, 39084);
    S1 = V0;
    V1 = 0u - LW(S4 + P_Y);
    DIV(V1, S3);
    DIV_CHECKS(V1, S3, 3909C, 390A0, 390AC, 390B4, 390B8);
    MFLO(V1);
    V1 = SX16(V1);
    RIF(V1 != 0, 390D8, 390D0);
    RBLOCK(390D0);
    V1 = 0x7FFFu;
    RBLOCK(390D8);
    V0 = S1 << 16;
    DIV(V0, V1);
    DIV_CHECKS(V0, V1, 390E8, 390EC, 390F8, 39100, 39104);
    MFLO(V0);
    RIF(!SLT(S2, V0), 3911C, 39118);
    RBLOCK(39118);
    V0 = S2;
    RBLOCK(3911C);
    S1 = V0;
    A0 = S5;
    A1 = S6;
    RCALL(F_ATAN2, 39124);
    S6 = SX16(V0);
    A0 = S6;
    RCALL(F_SINE, 39134);
    S2 = 0u - SRA(S1, 12);
    MULT(V0, S2);
    MFLO(V0);
    SW(S4 + P_VX, V0, 39140);
    SW(S4 + P_VY, S3, 39144);
    A0 = S6;
    RCALL(F_COSINE, 39150);
    MULT(V0, S2);
    MFLO(V0);
    SW(S4 + P_VZ, V0, 3915C);
    SW(S0 + R_SPEED, S1, 39160);
    SW(S0 + R_HEADING, S6, 39164);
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
