/* The characters' side entries: filled from the per-type tables of the
 * game's data at set-up, the meter tested against the cost table, and the
 * cells of a cell-mask entry counted. Leaf routines; only their entries
 * are known addresses and the charges are estimates (../README.md). */
#include "chr.h"

#define COST_TABLE 0x80078ACAu

enum { C_2BE90 = PSX_KCOST(70, 16) };

/* Side entry of character a0 from the tables of its mode byte; the
 * record's size value from its first part's size factor. */
PSX_ROUTINE(func_8002BE90) {
    PSX_ENTER(func_8002BE90);
    BLOCK(2BE90);
    T0 = SIDE(A0);
    T1 = RECORD(A0);
    T2 = LBU(T0 + 0x15u) << 1;
    SH(T0 + 0x00u, LHU(0x80078AA8u + T2), 2BE90);
    SH(T0 + 0x0Au, LHU(0x80078AC8u + T2), 2BE90);
    SH(T0 + 0x08u, LHU(0x80078AE8u + T2), 2BE90);
    V0 = LHU(0x80078B08u + T2);
    SH(T0 + 0x06u, V0, 2BE90);
    SH(T0 + 0x04u, V0, 2BE90);
    SH(T0 + 0x02u, V0, 2BE90);
    SH(T0 + 0x0Cu, LHU(0x80078B4Cu + T2), 2BE90);
    V0 = LH(0x80078B4Cu + T2) * 3u;
    SH(T0 + 0x0Eu, (uint32_t)((int32_t)(V0 + (SLT(V0, 0u) ? 3u : 0u)) >> 2), 2BE90);
    SB(T0 + 0x14u, 0u, 2BE90);
    SB(T0 + 0x13u, 0u, 2BE90);
    SB(T0 + 0x12u, 0u, 2BE90);
    V0 = MUL(LBU(0x80078BFBu + 5u * LBU(T0 + 0x16u) + LBU(T0 + 0x17u)), LBU(0x80078B6Cu + (T2 >> 1)));
    SH(T0 + 0x10u, SRA(MULHI(V0, 0x51EB851Fu), 6u), 2BE90);
    if (LBU(T0 + 0x16u) == 39u) {
        SH(T0 + 0x0Cu, 10000u, 2BE90);
        SH(T0 + 0x0Eu, 0u, 2BE90);
        SH(T0 + 0x10u, 6u, 2BE90);
    }
    V0 = LBU(LW(T1 + 0x54u) + 0x31u) * 96u;
    SB(T1 + 0x63u, SRA(MULHI(V0, 0x51EB851Fu), 5u), 2BE90);
    RETURN();
}

enum { C_2C24C = PSX_KCOST(16, 4) };

/* v0 = 1 when the meter of side entry a0 covers the cost of its row and
 * class. */
PSX_ROUTINE(func_8002C24C) {
    PSX_ENTER(func_8002C24C);
    BLOCK(2C24C);
    V1 = LH(COST_TABLE + 10u * LBU(A0 + 0x16u) + 2u * LBU(A0 + 0x17u));
    V0 = SLT(LH(A0 + 0x0Eu), V1) ? 0u : 1u;
    RETURN();
}

enum { C_2C28C = PSX_KCOST(560, 6) };

/* The set cells (bits 0..13) of the six masks of cell-mask entry a0,
 * counted into its byte +0x14. */
PSX_ROUTINE(func_8002C28C) {
    PSX_ENTER(func_8002C28C);
    BLOCK(2C28C);
    T0 = 0x800DCCFCu + 24u * A0;
    V0 = 0u;
    for (T1 = 0u; T1 < 6u; ++T1) {
        T2 = LHU(T0 + 6u + 2u * T1);
        for (T3 = 0u; T3 < 14u; ++T3) V0 += (T2 >> (T3 & 31u)) & 1u;
    }
    SB(T0 + 0x14u, V0, 2C28C);
    V0 &= 0xFFu;
    RETURN();
}
