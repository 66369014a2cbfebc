/* A round's objects: the placement over the twelve slots, the slot
 * position, and the model set-up of an object record by its type. */
#include <stdio.h>

#include "objects.h"

static int s_empty_pool_logged;

/* The placement found pool list 2 empty: the record stays free and the
 * placement ends (once per run). */
static void note_empty_pool(uint32_t record) {
    if (s_empty_pool_logged) return;
    s_empty_pool_logged = 1;
    fprintf(stderr, "tamarind: objects: no node for the round object at 0x%08X; the placement ends there\n",
            (unsigned)record);
}

/* ---- Round placement -------------------------------------------------------- */

enum { /* charges: func_80038AE0 */
    C_38AE0 = PSX_KSPAN(0x38AE0, 0x38B28, 0),
    C_38B28 = PSX_KSPAN(0x38B28, 0x38B38, 1),
    C_38B38 = PSX_KSPAN(0x38B38, 0x38B40, 0),
    C_38B40 = PSX_KSPAN(0x38B40, 0x38B4C, 0),
    C_38B4C = PSX_KSPAN(0x38B4C, 0x38B50, 0),
    C_38B50 = PSX_KSPAN(0x38B50, 0x38B5C, 0),
    C_38B5C = PSX_KSPAN(0x38B5C, 0x38B64, 0),
    C_38B64 = PSX_KSPAN(0x38B64, 0x38B68, 0),
    C_38B68 = PSX_KSPAN(0x38B68, 0x38B78, 0),
    C_38B78 = PSX_KSPAN(0x38B78, 0x38BB8, 1),
    C_38BB8 = PSX_KSPAN(0x38BB8, 0x38BC8, 0),
    C_38BC8 = PSX_KSPAN(0x38BC8, 0x38BDC, 0),
    C_38BDC = PSX_KSPAN(0x38BDC, 0x38BE4, 0),
    C_38BE4 = PSX_KSPAN(0x38BE4, 0x38C08, 0),
    C_38C08 = PSX_KSPAN(0x38C08, 0x38C1C, 1),
    C_38C1C = PSX_KSPAN(0x38C1C, 0x38C2C, 0),
    C_38C2C = PSX_KSPAN(0x38C2C, 0x38C5C, 9),
};

/* The round count table's five counts of types 1 to 5 go one by one into a
 * random free one of the 12 records from a0: the (r+1)-th free slot after
 * the last one used, r a random value below the free count. Each gets a
 * parentless block, a node of pool list 2, its type and its slot position.
 * The placement ends once the 12 slots are full, and when the pool is
 * empty. s0 = first record, s1 = free slots, s2 = slot, s3 = type - 1, s4 =
 * count pointer, s5 = placed, s6 = r, s7 = record; t0 = free slots seen. */
PSX_ROUTINE(func_80038AE0) {
    PSX_ENTER(func_80038AE0);
    BLOCK(38AE0);
    SP -= 0x40u;
    SAVE(0x18u, S0, 38AE0);
    SAVE(0x1Cu, S1, 38AE0);
    SAVE(0x20u, S2, 38AE0);
    SAVE(0x24u, S3, 38AE0);
    SAVE(0x28u, S4, 38AE0);
    SAVE(0x2Cu, S5, 38AE0);
    SAVE(0x30u, S6, 38AE0);
    SAVE(0x34u, S7, 38AE0);
    SAVE(0x38u, RA, 38AE0);
    S0 = A0;
    S1 = 12u;
    S2 = 0;
    S3 = 0;
    S4 = 0x80078A3Cu;
    RBLOCK(38B28);
    V0 = LBU(S4);
    S5 = 0;
    RIF(V0 == 0, 38C1C, 38B38);
    RBLOCK(38B38);
    RCALL(F_RANDOM, 38B40);
    DIV(V0, S1);
    DIV_CHECKS(V0, S1, 38B4C, 38B50, 38B5C, 38B64, 38B68);
    MFHI(S6);
    T0 = 0;
    RBLOCK(38B78);
    V0 = S2 + 1u;
    MULT(V0, 0x2AAAAAABu);
    MFHI(V1);
    V1 = SRA(V1, 1) - SRA(V0, 31);
    S2 = V0 - V1 * 12u;
    V0 = LW(S0 + (S2 << 7) + R_PART);
    RIF(V0 != 0, 38B78, 38BB8);
    RBLOCK(38BB8);
    T0 += 1u;
    RIF(!SLT(S6, T0), 38B78, 38BC8);
    RBLOCK(38BC8);
    S7 = S0 + (S2 << 7);
    A0 = 0;
    A1 = S7;
    RCALL(F_COORD_SETUP, 38BDC);
    A0 = 2u;
    RCALL(F_POOL_TAKE, 38BE4);
    /* An empty pool: nothing is written through node 0. */
    if (V0 == 0) {
        note_empty_pool(S7);
        RGOTO(38C2C);
    }
    SW(S7 + R_PART, V0, 38BE4);
    SW(V0 + P_OWNER, S7, 38BE8);
    SH(V0 + P_TYPE, S3 + 1u, 38BF0);
    SB(S7 + R_PARTS, 1u, 38BF8);
    A0 = S7;
    A1 = S2;
    RCALL(0x80038C5Cu, 38C08);
    S5 += 1u;
    S1 -= 1u;
    /* Counts above 12 in all: no draw against zero free slots. */
    if (S1 == 0) RGOTO(38C2C);
    V0 = LBU(S4);
    RIF(SLT(S5, V0), 38B38, 38C1C);
    RBLOCK(38C1C);
    S3 += 1u;
    S4 += 1u;
    RIF(!SLT(4u, S3), 38B28, 38C2C);
    RBLOCK(38C2C);
    LOAD(RA, 0x38u);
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

/* ---- Slot position ------------------------------------------------------------ */

enum { /* charges: func_80038C5C */
    C_38C5C = PSX_KSPAN(0x38C5C, 0x38CB0, 2),
    C_38CB0 = PSX_KSPAN(0x38CB0, 0x38CBC, 0),
    C_38CBC = PSX_KSPAN(0x38CBC, 0x38CC8, 0),
    C_38CC8 = PSX_KSPAN(0x38CC8, 0x38CD4, 0),
    C_38CD4 = PSX_KSPAN(0x38CD4, 0x38CE0, 0),
    C_38CE0 = PSX_KSPAN(0x38CE0, 0x38CE8, 0),
    C_38CE8 = PSX_KSPAN(0x38CE8, 0x38D44, 4),
};

/* Record a0 at slot a1: base point a1 mod 3 of the slot table, mirrored by
 * the slot's quarter (0-2: -x, 3-5: -z, 6-8: both, 9-11: none), at its
 * type's rest height. Leaf. */
PSX_ROUTINE(func_80038C5C) {
    PSX_ENTER(func_80038C5C);
    BLOCK(38C5C);
    MULT(A1, 0x55555556u);
    MFHI(V0);
    V0 = V0 - SRA(A1, 31);
    V0 = A1 - V0 * 3u;
    T0 = LH(0x80078A44u + (V0 << 2));
    T1 = LH(0x80078A46u + (V0 << 2));
    RIF(!SLT(A1, 3u), 38CBC, 38CB0);
    RBLOCK(38CB0);
    T0 = 0u - T0;
    RGOTO(38CE8);
    RBLOCK(38CBC);
    RIF(!SLT(A1, 6u), 38CD4, 38CC8);
    RBLOCK(38CC8);
    T1 = 0u - T1;
    RGOTO(38CE8);
    RBLOCK(38CD4);
    RIF(!SLT(A1, 9u), 38CE8, 38CE0);
    RBLOCK(38CE0);
    T0 = 0u - T0;
    T1 = 0u - T1;
    RBLOCK(38CE8);
    T0 = SX16(T0);
    T1 = SX16(T1);
    V1 = LW(A0 + R_PART);
    SW(A0 + R_X, T0, 38CF0);
    SH(V1 + P_IX, T0, 38CF4);
    V1 = LW(A0 + R_PART);
    V0 = LH(REST_HEIGHTS + (LHU(V1 + P_TYPE) << 1));
    SW(A0 + R_Y, V0, 38D14);
    SH(V1 + P_IY, V0, 38D18);
    SW(A0 + R_Z, T1, 38D20);
    SH(V1 + P_IZ, T1, 38D24);
    RETURN();
}

/* ---- Model set-up --------------------------------------------------------------- */

enum { /* charges: func_80038D44 */
    C_38D44 = PSX_KSPAN(0x38D44, 0x38D7C, 3),
    C_38D7C = PSX_KSPAN(0x38D7C, 0x38D88, 0),
    C_38D88 = PSX_KSPAN(0x38D88, 0x38DA0, 1),
    C_38DA0 = PSX_KSPAN(0x38DA0, 0x38DB8, 1),
    C_38DB8 = PSX_KSPAN(0x38DB8, 0x38DC0, 0),
    C_38DC0 = PSX_KSPAN(0x38DC0, 0x38DD0, 0),
    C_38DD0 = PSX_KSPAN(0x38DD0, 0x38DE4, 0),
    C_38DE4 = PSX_KSPAN(0x38DE4, 0x38E24, 3),
    C_38E24 = PSX_KSPAN(0x38E24, 0x38E30, 0),
    C_38E30 = PSX_KSPAN(0x38E30, 0x38E34, 0),
    C_38E34 = PSX_KSPAN(0x38E34, 0x38E54, 0),
    C_38E54 = PSX_KSPAN(0x38E54, 0x38F14, 9),
    C_38F14 = PSX_KSPAN(0x38F14, 0x38F34, 5),
};

/* Record a0's first part gets its type's model (the mode-6 table for types
 * up to 5 in variant 6) linked to its draw handler and a coordinate block
 * under the record; the record a random yaw, the type's byte, collision
 * sizes and side entry; then the type's set-up routine runs. s0 = record,
 * s1 = part, s2 = type, s3 = model block. */
PSX_ROUTINE(func_80038D44) {
    PSX_ENTER(func_80038D44);
    BLOCK(38D44);
    SP -= 0x28u;
    SAVE(0x10u, S0, 38D44);
    SAVE(0x14u, S1, 38D44);
    SAVE(0x18u, S2, 38D44);
    SAVE(0x1Cu, S3, 38D44);
    SAVE(0x20u, RA, 38D44);
    S0 = A0;
    S1 = LW(S0 + R_PART);
    S2 = LHU(S1 + P_TYPE);
    V0 = LW(ROUND_VARIANT);
    RIF(V0 != 6u, 38DA0, 38D7C);
    RBLOCK(38D7C);
    RIF(!SLT(S2, 6u), 38DA0, 38D88);
    RBLOCK(38D88);
    S3 = LW(MODE6_MODELS + (S2 << 2));
    RGOTO(38DB8);
    RBLOCK(38DA0);
    S3 = LW(MODEL_TABLE + (S2 << 2));
    RBLOCK(38DB8);
    A0 = S3 + 4u;
    RCALL(F_MAP_MODEL, 38DC0);
    A0 = S3 + 0x0Cu;
    A1 = S1 + 0x68u;
    A2 = 0;
    RCALL(F_LINK_MODEL, 38DD0);
    SW(S1 + R_HOLD, S0, 38DD0);
    A0 = S0;
    A1 = S1 + 0x7Cu;
    RCALL(F_COORD_SETUP, 38DE4);
    SH(S1 + P_DRAW, LHU(S1 + P_DRAW) | 0x4000u, 38DEC);
    SW(S1 + 0x6Cu, S1 + 0x7Cu, 38DF4);
    SW(S1 + P_HIDE, 0, 38DF8);
    SW(S1 + P_ENTRY, 0, 38DFC);
    SH(S1 + P_DRAW, LHU(S1 + P_DRAW) | 0x100u, 38E08);
    SB(S0 + R_TYPE_BYTE, LBU(TYPE_BYTES + S2), 38E18);
    RCALL(F_RANDOM, 38E24);
    V1 = V0;
    QUARTER(V1, 38E30, 38E34);
    V0 = V0 - (V1 << 12);
    SH(S0 + R_YAW, V0, 38E3C);
    SH(S0 + R_ROLL, 0, 38E40);
    SH(S0 + R_ANGLES, 0, 38E44);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 38E54);
    TYPE_SIZES_AND_SIDE(S0, S2, 38E68);
    V0 = LW(TYPE_SETUPS + (S2 << 2));
    A0 = S0;
    A1 = S1;
    RCALL(V0, 38F14);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}
