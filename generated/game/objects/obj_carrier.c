/* The carrier: its set-up each round, the object it drops, the bounded step
 * toward its target point, the push-apart against the object records, and
 * its two behaviour states (waiting, delivering). */
#include <stdio.h>

#include "objects.h"

#define CARRIER_PART (CARRIER + R_PART)

static int s_no_carrier_logged;

/* Pool list 2 had no node for the carrier: none this round (once per run). */
static void note_no_carrier(void) {
    if (s_no_carrier_logged) return;
    s_no_carrier_logged = 1;
    fprintf(stderr, "tamarind: objects: no node for the carrier; the round has no carrier\n");
}

/* A drop point's coordinate: r mod 8000 - 4000 for the random value r (the
 * division by 8000 the compiler's way: the high word of a product with
 * 0x10624DD3 shifted by 9, less the sign). */
#define DROP_COORD(dst, r)                              \
    do {                                                \
        MULT((r), 0x10624DD3u);                         \
        MFHI(dst);                                      \
        dst = SRA(dst, 9) - SRA((r), 31);               \
        dst = (r) - dst * 8000u - 4000u;                \
    } while (0)

/* ---- Carrier set-up -------------------------------------------------------------------- */

enum { /* charges: func_8003A0B4 */
    C_3A0B4 = PSX_KSPAN(0x3A0B4, 0x3A0D0, 0),
    C_3A0D0 = PSX_KSPAN(0x3A0D0, 0x3A0F8, 1),
    C_3A0F8 = PSX_KSPAN(0x3A0F8, 0x3A108, 0),
    C_3A108 = PSX_KSPAN(0x3A108, 0x3A124, 0),
    C_3A124 = PSX_KSPAN(0x3A124, 0x3A188, 4),
    C_3A188 = PSX_KSPAN(0x3A188, 0x3A244, 12),
};

/* Record 51 gets a node of pool list 2 with type 0's model, a coordinate
 * block under the record, type 0's byte, collision sizes and side entry, and
 * starts in state 1 at (0, -1536, 0) with target point (0, 0). With the pool
 * empty no carrier is built. s0 = part, s1 = model block + 4. */
PSX_ROUTINE(func_8003A0B4) {
    PSX_ENTER(func_8003A0B4);
    BLOCK(3A0B4);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A0B4);
    SAVE(0x14u, S1, 3A0B4);
    SAVE(0x18u, S2, 3A0B4);
    SAVE(0x1Cu, RA, 3A0B4);
    A0 = 2u;
    RCALL(F_POOL_TAKE, 3A0D0);
    S0 = V0;
    if (S0 == 0) {
        note_no_carrier();
        goto done;
    }
    SW(CARRIER_PART, S0, 3A0D8);
    SH(S0 + P_TYPE, 0, 3A0DC);
    S1 = LW(MODEL_TABLE) + 4u;
    A0 = S1;
    RCALL(F_MAP_MODEL, 3A0F8);
    A0 = S1 + 8u;
    A1 = S0 + 0x68u;
    A2 = 0;
    RCALL(F_LINK_MODEL, 3A108);
    SW(S0 + R_HOLD, CARRIER, 3A110);
    A0 = CARRIER;
    A1 = S0 + 0x7Cu;
    RCALL(F_COORD_SETUP, 3A124);
    SW(S0 + 0x6Cu, S0 + 0x7Cu, 3A128);
    SW(S0 + P_HIDE, 0, 3A12C);
    SW(S0 + P_ENTRY, 0, 3A130);
    SH(S0 + P_DRAW, LHU(S0 + P_DRAW) | 0x4000u, 3A13C);
    SH(S0 + P_FLAGS, LHU(S0 + P_FLAGS) | 0x52u, 3A148);
    SH(S0 + P_DRAW, LHU(S0 + P_DRAW) | 0x100u, 3A154);
    SH(CARRIER + R_ROLL, 0, 3A158);
    SH(CARRIER + R_YAW, 0, 3A15C);
    SH(CARRIER + R_ANGLES, 0, 3A160);
    SB(CARRIER + R_TYPE_BYTE, LBU(TYPE_BYTES), 3A16C);
    A0 = CARRIER + R_ANGLES;
    A1 = CARRIER + 0x04u;
    RCALL(F_MATRIX, 3A188);
    TYPE_SIZES_AND_SIDE(CARRIER, 0u, 3A190);
    SW(CARRIER + R_X, 0, 3A1DC);
    SH(S0 + P_IX, 0, 3A1E0);
    SW(CARRIER + R_Y, 0xFFFFFA00u, 3A1E8);
    SH(S0 + P_IY, 0xFA00u, 3A1EC);
    SW(CARRIER + R_Z, 0, 3A1F0);
    SH(S0 + P_IZ, 0, 3A1F4);
    SW(S0 + P_ARG2, 0, 3A1F8);
    SW(S0 + P_ARG, 0, 3A1FC);
    SH(S0 + P_STATE, 1u, 3A204);
    SH(S0 + P_PHASE, 0, 3A208);
done:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Dropped object ------------------------------------------------------------------------- */

enum { /* charges: func_80039E18 */
    C_39E18 = PSX_KSPAN(0x39E18, 0x39E40, 0),
    C_39E40 = PSX_KSPAN(0x39E40, 0x39E54, 0),
    C_39E54 = PSX_KSPAN(0x39E54, 0x39E5C, 0),
    C_39E5C = PSX_KSPAN(0x39E5C, 0x39E68, 0),
    C_39E68 = PSX_KSPAN(0x39E68, 0x39E70, 0),
    C_39E70 = PSX_KSPAN(0x39E70, 0x39E88, 1),
    C_39E88 = PSX_KSPAN(0x39E88, 0x39E94, 0),
    C_39E94 = PSX_KSPAN(0x39E94, 0x39EAC, 1),
    C_39EAC = PSX_KSPAN(0x39EAC, 0x39EC4, 1),
    C_39EC4 = PSX_KSPAN(0x39EC4, 0x39ECC, 0),
    C_39ECC = PSX_KSPAN(0x39ECC, 0x39EDC, 0),
    C_39EDC = PSX_KSPAN(0x39EDC, 0x39EF0, 0),
    C_39EF0 = PSX_KSPAN(0x39EF0, 0x39F20, 2),
    C_39F20 = PSX_KSPAN(0x39F20, 0x39F2C, 0),
    C_39F2C = PSX_KSPAN(0x39F2C, 0x39F30, 0),
    C_39F30 = PSX_KSPAN(0x39F30, 0x39F50, 0),
    C_39F50 = PSX_KSPAN(0x39F50, 0x3A000, 9),
    C_3A000 = PSX_KSPAN(0x3A000, 0x3A08C, 6),
    C_3A08C = PSX_KSPAN(0x3A08C, 0x3A0B4, 7),
};

/* One object of type a0 under the carrier: model, random heading, sizes,
 * side entry and the type's set-up routine, then at the type's rest height
 * below the carrier, held by it, in state 4 and out of the scans; the type's
 * drop count goes down by 1. Nothing without a free record or node. s0 =
 * record, s1 = part, s2 = type, s3 = model block + 4. */
PSX_ROUTINE(func_80039E18) {
    PSX_ENTER(func_80039E18);
    BLOCK(39E18);
    SP -= 0x30u;
    SAVE(0x10u, S0, 39E18);
    SAVE(0x14u, S1, 39E18);
    SAVE(0x18u, S2, 39E18);
    SAVE(0x1Cu, S3, 39E18);
    SAVE(0x20u, S4, 39E18);
    SAVE(0x24u, S5, 39E18);
    SAVE(0x28u, RA, 39E18);
    S2 = A0;
    RCALL(F_FREE_RECORD, 39E40);
    S0 = V0;
    A0 = S0;
    RIF(S0 == 0, 3A08C, 39E54);
    RBLOCK(39E54);
    RCALL(F_FIRST_NODE, 39E5C);
    S1 = V0;
    RIF(S1 == 0, 3A08C, 39E68);
    RBLOCK(39E68);
    A0 = 0;
    A1 = S0;
    RCALL(F_COORD_SETUP, 39E70);
    SH(S1 + P_TYPE, S2, 39E70);
    V0 = LW(ROUND_VARIANT);
    RIF(V0 != 6u, 39EAC, 39E88);
    RBLOCK(39E88);
    RIF(!SLT(S2, 6u), 39EAC, 39E94);
    RBLOCK(39E94);
    S3 = LW(MODE6_MODELS + (S2 << 2)) + 4u;
    RGOTO(39EC4);
    RBLOCK(39EAC);
    S3 = LW(MODEL_TABLE + (S2 << 2)) + 4u;
    RBLOCK(39EC4);
    A0 = S3;
    RCALL(F_MAP_MODEL, 39ECC);
    A0 = S3 + 8u;
    A1 = S1 + 0x68u;
    A2 = 0;
    RCALL(F_LINK_MODEL, 39EDC);
    SW(S1 + R_HOLD, S0, 39EDC);
    A0 = S0;
    A1 = S1 + 0x7Cu;
    RCALL(F_COORD_SETUP, 39EF0);
    SH(S1 + P_DRAW, LHU(S1 + P_DRAW) | 0x4000u, 39EF8);
    SW(S1 + 0x6Cu, S1 + 0x7Cu, 39EFC);
    SW(S1 + P_HIDE, 0, 39F00);
    SW(S1 + P_ENTRY, 0, 39F04);
    SH(S1 + P_DRAW, LHU(S1 + P_DRAW) | 0x100u, 39F10);
    SB(S0 + R_TYPE_BYTE, 0, 39F14);
    RCALL(F_RANDOM, 39F20);
    V1 = V0;
    QUARTER(V1, 39F2C, 39F30);
    SH(S0 + R_YAW, V0 - (V1 << 12), 39F38);
    SH(S0 + R_ROLL, 0, 39F3C);
    SH(S0 + R_ANGLES, 0, 39F40);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 39F50);
    TYPE_SIZES_AND_SIDE(S0, S2, 39F64);
    V0 = LW(TYPE_SETUPS + (S2 << 2));
    A0 = S0;
    A1 = S1;
    RCALL(V0, 3A000);
    V1 = LW(CARRIER_PART);
    V0 = LHU(V1 + P_IX);
    SH(S1 + P_IX, V0, 3A00C);
    SW(S0 + R_X, SX16(V0), 3A014);
    V0 = LHU(REST_HEIGHTS + (S2 << 1));
    SH(S1 + P_IY, V0, 3A028);
    SW(S0 + R_Y, SX16(V0), 3A030);
    V0 = LHU(V1 + P_IZ);
    SH(S1 + P_IZ, V0, 3A03C);
    SW(S0 + R_Z, SX16(V0), 3A044);
    SW(S0 + R_HOLD, CARRIER, 3A050);
    SH(S1 + P_STATE, 4u, 3A058);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 2u, 3A064);
    SB(DROP_COUNTS + S2, LBU(DROP_COUNTS + S2) - 1u, 3A084);
    RBLOCK(3A08C);
    LOAD(RA, 0x28u);
    LOAD(S5, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

/* ---- Step toward the target point -------------------------------------------------------------- */

enum { /* charges: func_8003A564 */
    C_3A564 = PSX_KSPAN(0x3A564, 0x3A5C4, 4),
    C_3A5C4 = PSX_KSPAN(0x3A5C4, 0x3A5D4, 0),
    C_3A5D4 = PSX_KSPAN(0x3A5D4, 0x3A5E0, 0),
    C_3A5E0 = PSX_KSPAN(0x3A5E0, 0x3A5F4, 0),
    C_3A5F4 = PSX_KSPAN(0x3A5F4, 0x3A5F8, 0),
    C_3A5F8 = PSX_KSPAN(0x3A5F8, 0x3A600, 0),
    C_3A600 = PSX_KSPAN(0x3A600, 0x3A608, 0),
    C_3A608 = PSX_KSPAN(0x3A608, 0x3A60C, 0),
    C_3A60C = PSX_KSPAN(0x3A60C, 0x3A62C, 1),
    C_3A62C = PSX_KSPAN(0x3A62C, 0x3A654, 3),
    C_3A654 = PSX_KSPAN(0x3A654, 0x3A67C, 7),
};

/* Part a1 of record a0 steps at most a2 (16.16) toward its target point,
 * never past it; v0 = 1 with nothing moved when it is within 64 units,
 * else 0. s0 = record, s1 = part, s2 = largest step, s3 = dx then the
 * direction, s4 = dz then the step's whole part, s5 = distance. */
PSX_ROUTINE(func_8003A564) {
    PSX_ENTER(func_8003A564);
    BLOCK(3A564);
    SP -= 0x30u;
    SAVE(0x10u, S0, 3A564);
    SAVE(0x14u, S1, 3A564);
    SAVE(0x18u, S2, 3A564);
    SAVE(0x1Cu, S3, 3A564);
    SAVE(0x20u, S4, 3A564);
    SAVE(0x24u, S5, 3A564);
    SAVE(0x28u, RA, 3A564);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = LW(S1 + P_ARG) - LH(S1 + P_IX);
    S4 = LW(S1 + P_ARG2) - LH(S1 + P_IZ);
    MULT(S3, S3);
    MFLO(V0);
    MULT(S4, S4);
    MFLO(V1);
    A0 = V0 + V1;
    RCALL(F_SQRT, 3A5C4);
    S5 = V0;
    V0 = 1u;
    RIF(SLT(S5, 64u), 3A654, 3A5D4);
    RBLOCK(3A5D4);
    A0 = S3;
    A1 = S4;
    RCALL(F_ATAN2, 3A5E0);
    S3 = V0;
    S4 = S2;
    V1 = S5 << 16;
    RIF(!SLT(V1, S2), 3A5F8, 3A5F4);
    RBLOCK(3A5F4);
    S4 = V1;
    RBLOCK(3A5F8);
    A0 = S3;
    RCALL(F_SINE, 3A600);
    QUARTER(S4, 3A608, 3A60C);
    MULT(V0, S4);
    MFLO(V0);
    SW(S1 + P_X, LW(S1 + P_X) + V0, 3A61C);
    A0 = S3;
    RCALL(F_COSINE, 3A62C);
    MULT(V0, S4);
    MFLO(V0);
    SW(S1 + P_Z, LW(S1 + P_Z) + V0, 3A63C);
    SW(S0 + R_X, LH(S1 + P_IX), 3A644);
    SW(S0 + R_Z, LH(S1 + P_IZ), 3A64C);
    V0 = 0;
    RBLOCK(3A654);
    LOAD(RA, 0x28u);
    LOAD(S5, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

/* ---- Push-apart ------------------------------------------------------------------------------ */

enum { /* charges: func_8003A67C */
    C_3A67C = PSX_KSPAN(0x3A67C, 0x3A6C8, 2),
    C_3A6C8 = PSX_KSPAN(0x3A6C8, 0x3A6E0, 2),
    C_3A6E0 = PSX_KSPAN(0x3A6E0, 0x3A6E8, 0),
    C_3A6E8 = PSX_KSPAN(0x3A6E8, 0x3A6F0, 0),
    C_3A6F0 = PSX_KSPAN(0x3A6F0, 0x3A6FC, 0),
    C_3A6FC = PSX_KSPAN(0x3A6FC, 0x3A704, 0),
    C_3A704 = PSX_KSPAN(0x3A704, 0x3A710, 0),
    C_3A710 = PSX_KSPAN(0x3A710, 0x3A714, 0),
    C_3A714 = PSX_KSPAN(0x3A714, 0x3A71C, 0),
    C_3A71C = PSX_KSPAN(0x3A71C, 0x3A758, 8),
};

/* The carrier a0 (part a1), movable and in the scans for the time of it,
 * against every object record but itself, a free one and one in state 4:
 * each touching one is pushed apart by the overlap. The state is read before
 * the part is tested, as the guest does. s0 = record, s1 = carrier, s2 =
 * part, s3 = count. */
PSX_ROUTINE(func_8003A67C) {
    PSX_ENTER(func_8003A67C);
    BLOCK(3A67C);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3A67C);
    SAVE(0x14u, S1, 3A67C);
    SAVE(0x18u, S2, 3A67C);
    SAVE(0x1Cu, S3, 3A67C);
    SAVE(0x20u, S4, 3A67C);
    SAVE(0x24u, RA, 3A67C);
    S1 = A0;
    S2 = A1;
    SH(S2 + P_DRAW, LHU(S2 + P_DRAW) & 0xFEFFu, 3A6A0);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) & 0xFFFDu, 3A6B0);
    S3 = 1u;
    S0 = OBJECTS;
    RBLOCK(3A6C8);
    V1 = LW(S0 + R_PART);
    V0 = LH(V1 + P_STATE);
    RIF(V0 == 4u, 3A714, 3A6E0);
    RBLOCK(3A6E0);
    RIF(S0 == S1, 3A714, 3A6E8);
    RBLOCK(3A6E8);
    RIF(V1 == 0, 3A714, 3A6F0);
    RBLOCK(3A6F0);
    A0 = S1;
    A1 = S0;
    RCALL(F_CONTACT, 3A6FC);
    A2 = V0;
    RIF(V0 == 0, 3A714, 3A704);
    RBLOCK(3A704);
    A0 = S1;
    A1 = S0;
    RCALL(F_PUSH, 3A710);
    RBLOCK(3A714);
    S3 += 1u;
    S0 += 0x80u;
    RIF(!SLT(48u, S3), 3A6C8, 3A71C);
    RBLOCK(3A71C);
    SH(S2 + P_DRAW, LHU(S2 + P_DRAW) | 0x100u, 3A724);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 2u, 3A730);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- State 1: waiting ------------------------------------------------------------------------ */

enum { /* charges: func_8003A2B4 */
    C_3A2B4 = PSX_KSPAN(0x3A2B4, 0x3A2E8, 1),
    C_3A2E8 = PSX_KSPAN(0x3A2E8, 0x3A2EC, 0),
    C_3A2EC = PSX_KSPAN(0x3A2EC, 0x3A2FC, 0),
    C_3A2FC = PSX_KSPAN(0x3A2FC, 0x3A30C, 0),
    C_3A30C = PSX_KSPAN(0x3A30C, 0x3A31C, 1),
    C_3A31C = PSX_KSPAN(0x3A31C, 0x3A32C, 0),
    C_3A32C = PSX_KSPAN(0x3A32C, 0x3A330, 0),
    C_3A330 = PSX_KSPAN(0x3A330, 0x3A340, 0),
    C_3A340 = PSX_KSPAN(0x3A340, 0x3A348, 0),
    C_3A348 = PSX_KSPAN(0x3A348, 0x3A350, 0),
    C_3A350 = PSX_KSPAN(0x3A350, 0x3A38C, 0),
    C_3A38C = PSX_KSPAN(0x3A38C, 0x3A3D0, 0),
    C_3A3D0 = PSX_KSPAN(0x3A3D0, 0x3A3EC, 4),
};

/* Toward the waiting point (0, 8000), or (0, 6500) with a round play area,
 * at most 96 units a frame; once a drop count of types 1 to 5 is set, sound
 * 0x1011, a random drop point and state 2 for the lowest such type. s0 =
 * record, s1 = part, s2 = type. */
PSX_ROUTINE(func_8003A2B4) {
    PSX_ENTER(func_8003A2B4);
    BLOCK(3A2B4);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A2B4);
    SAVE(0x14u, S1, 3A2B4);
    SAVE(0x18u, S2, 3A2B4);
    SAVE(0x1Cu, RA, 3A2B4);
    S0 = A0;
    S1 = A1;
    SW(S1 + P_ARG, 0, 3A2CC);
    V1 = LW(PLAY_FLAGS) & 1u;
    V0 = 8000u;
    RIF(V1 == 0, 3A2EC, 3A2E8);
    RBLOCK(3A2E8);
    V0 = 6500u;
    RBLOCK(3A2EC);
    SW(S1 + P_ARG2, V0, 3A2EC);
    A0 = S0;
    A1 = S1;
    A2 = 0x600000u;
    RCALL(0x8003A564u, 3A2FC);
    S2 = 1u;
    RBLOCK(3A30C);
    V0 = LBU(DROP_COUNTS + S2);
    RIF(V0 != 0, 3A340, 3A31C);
    RBLOCK(3A31C);
    S2 += 1u;
    RIF(SLT(S2, 6u), 3A30C, 3A32C);
    RBLOCK(3A32C);
    S2 = 0xFFFFFFFFu;
    RBLOCK(3A330);
    RIF(SLT(S2, 0u), 3A3D0, 3A340);
    RBLOCK(3A340);
    A0 = 0x1011u;
    RCALL(F_AUDIO, 3A348);
    RCALL(F_RANDOM, 3A350);
    DROP_COORD(V1, V0);
    SW(S1 + P_ARG, V1, 3A380);
    RCALL(F_RANDOM, 3A38C);
    DROP_COORD(V1, V0);
    SH(S1 + P_STATE, 2u, 3A3B4);
    SW(S1 + P_ARG3, S2, 3A3B8);
    SH(S1 + P_PHASE, 0, 3A3BC);
    SW(S1 + P_ARG2, V1, 3A3C8);
    RBLOCK(3A3D0);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- State 2: delivering ---------------------------------------------------------------------- */

enum { /* charges: func_8003A3EC */
    C_3A3EC = PSX_KSPAN(0x3A3EC, 0x3A40C, 0),
    C_3A40C = PSX_KSPAN(0x3A40C, 0x3A41C, 1),
    C_3A41C = PSX_KSPAN(0x3A41C, 0x3A424, 0),
    C_3A424 = PSX_KSPAN(0x3A424, 0x3A42C, 0),
    C_3A42C = PSX_KSPAN(0x3A42C, 0x3A43C, 0),
    C_3A43C = PSX_KSPAN(0x3A43C, 0x3A444, 0),
    C_3A444 = PSX_KSPAN(0x3A444, 0x3A44C, 0),
    C_3A44C = PSX_KSPAN(0x3A44C, 0x3A458, 1),
    C_3A458 = PSX_KSPAN(0x3A458, 0x3A480, 1),
    C_3A480 = PSX_KSPAN(0x3A480, 0x3A49C, 1),
    C_3A49C = PSX_KSPAN(0x3A49C, 0x3A4A4, 0),
    C_3A4A4 = PSX_KSPAN(0x3A4A4, 0x3A4AC, 0),
    C_3A4AC = PSX_KSPAN(0x3A4AC, 0x3A4E8, 0),
    C_3A4E8 = PSX_KSPAN(0x3A4E8, 0x3A540, 1),
    C_3A540 = PSX_KSPAN(0x3A540, 0x3A548, 0),
    C_3A548 = PSX_KSPAN(0x3A548, 0x3A564, 4),
};

/* The push-apart each frame; sub-state 0 flies toward the drop point at
 * most 384 units a frame and on arrival (sound 0x1012) drops an object of
 * the type, takes its hovering sizes and counts 20; sub-state 1 draws the
 * triangle effect each frame and at the end of the count (sound 0x1011)
 * takes a random point, its own sizes back and state 1. s0 = record, s1 =
 * part. */
PSX_ROUTINE(func_8003A3EC) {
    PSX_ENTER(func_8003A3EC);
    BLOCK(3A3EC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3A3EC);
    SAVE(0x14u, S1, 3A3EC);
    SAVE(0x18u, S2, 3A3EC);
    SAVE(0x1Cu, RA, 3A3EC);
    S0 = A0;
    S1 = A1;
    RCALL(0x8003A67Cu, 3A40C);
    V1 = LH(S1 + P_PHASE);
    RIF(V1 == 0, 3A42C, 3A41C);
    RBLOCK(3A41C);
    RIF(V1 == 1u, 3A480, 3A424);
    RBLOCK(3A424);
    RGOTO(3A548);
    RBLOCK(3A42C);
    A0 = S0;
    A1 = S1;
    A2 = 0x1800000u;
    RCALL(0x8003A564u, 3A43C);
    RIF(V0 == 0, 3A548, 3A444);
    RBLOCK(3A444);
    A0 = 0x1012u;
    RCALL(F_AUDIO, 3A44C);
    A0 = LW(S1 + P_ARG3);
    RCALL(0x80039E18u, 3A458);
    SH(S0 + R_HEIGHT, 0x600u, 3A460);
    SH(S0 + R_OFFSET, 0x600u, 3A464);
    SB(S0 + R_TYPE_BYTE, 0, 3A468);
    SH(S1 + P_COUNT, 20u, 3A470);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3A47C);
    RGOTO(3A548);
    RBLOCK(3A480);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3A488);
    RIF((V0 & 0xFFFFu) != 0, 3A540, 3A49C);
    RBLOCK(3A49C);
    A0 = 0x1011u;
    RCALL(F_AUDIO, 3A4A4);
    RCALL(F_RANDOM, 3A4AC);
    DROP_COORD(V1, V0);
    SW(S1 + P_ARG, V1, 3A4DC);
    RCALL(F_RANDOM, 3A4E8);
    DROP_COORD(V1, V0);
    SW(S1 + P_ARG2, V1, 3A514);
    SH(S0 + R_HEIGHT, 0, 3A518);
    SH(S0 + R_OFFSET, 0, 3A51C);
    SB(S0 + R_TYPE_BYTE, LBU(TYPE_BYTES), 3A528);
    SH(S1 + P_STATE, 1u, 3A530);
    SH(S1 + P_PHASE, 0, 3A538);
    RBLOCK(3A540);
    A0 = S1;
    RCALL(F_TRIANGLE_FX, 3A548);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
