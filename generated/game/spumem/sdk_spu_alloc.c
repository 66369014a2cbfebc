/* The sound RAM allocator over the block table the game supplies (8-byte
 * entries: an address word with bit 31 for a free block and bit 30 for the
 * end entry, the unhanded remainder, and a size word; 0x2FFFFFFF marks a
 * vacant slot): the table's set-up, allocation, release, and the
 * compaction all three lean on. */
#include "generated/game/spulib/sdk_spu.h"

#define ENTRY_FREE 0x80000000u
#define ENTRY_END 0x40000000u
#define ENTRY_ADDRESS 0x0FFFFFFFu
#define ENTRY_VACANT 0x2FFFFFFFu

/* ---- Set-up ------------------------------------------------------------------------------ */

enum {
    C_76130 = PSX_KSPAN(0x76130, 0x7613C, 0),
    C_7613C = PSX_KSPAN(0x7613C, 0x76144, 0),
    C_76144 = PSX_KSPAN(0x76144, 0x7617C, 1),
    C_7617C = PSX_KSPAN(0x7617C, 0x76184, 0),
};

/* a0 = the capacity, a1 = the table: one end entry from 0x1010 on (the
 * capture area and the silent block are never handed out). v0 = the
 * capacity, or 0 (nothing written) for one of 0 or less. */
PSX_ROUTINE(func_80076130) {
    PSX_ENTER(func_80076130);
    BLOCK(76130);
    V0 = 0x800A0000u;
    RIF(SLT(0, A0), 76144, 7613C);
    RBLOCK(7613C);
    V0 = 0;
    RETURN();
    RBLOCK(76144);
    V0 = A0;
    V1 = ENTRY_END | 0x1010u;
    SW(A1, V1, 76150);
    SW(SPU_TABLE, A1, 7615C);
    SW(SPU_TABLE_END, 0, 76164);
    SW(SPU_TABLE_CAP, V0, 7616C);
    A0 = LW(SPU_UNIT_SHIFT);
    V1 = (0x10000u << (A0 & 31u)) - 0x1010u;
    SW(A1 + 4u, V1, 76178);
    RBLOCK(7617C);
    RETURN();
}

/* ---- Allocation ---------------------------------------------------------------------------- */

enum {
    C_76290 = PSX_KSPAN(0x76290, 0x762C0, 1),
    C_762C0 = PSX_KSPAN(0x762C0, 0x762C8, 0),
    C_762C8 = PSX_KSPAN(0x762C8, 0x762E4, 2),
    C_762E4 = PSX_KSPAN(0x762E4, 0x76300, 1),
    C_76300 = PSX_KSPAN(0x76300, 0x76304, 0),
    C_76304 = PSX_KSPAN(0x76304, 0x76330, 3),
    C_76330 = PSX_KSPAN(0x76330, 0x76338, 0),
    C_76338 = PSX_KSPAN(0x76338, 0x76340, 0),
    C_76340 = PSX_KSPAN(0x76340, 0x76358, 1),
    C_76358 = PSX_KSPAN(0x76358, 0x76374, 1),
    C_76374 = PSX_KSPAN(0x76374, 0x76388, 1),
    C_76388 = PSX_KSPAN(0x76388, 0x76390, 0),
    C_76390 = PSX_KSPAN(0x76390, 0x763A4, 1),
    C_763A4 = PSX_KSPAN(0x763A4, 0x763AC, 0),
    C_763AC = PSX_KSPAN(0x763AC, 0x763BC, 0),
    C_763BC = PSX_KSPAN(0x763BC, 0x763C8, 0),
    C_763C8 = PSX_KSPAN(0x763C8, 0x763EC, 2),
    C_763EC = PSX_KSPAN(0x763EC, 0x76404, 1),
    C_76404 = PSX_KSPAN(0x76404, 0x7641C, 1),
    C_7641C = PSX_KSPAN(0x7641C, 0x76470, 1),
    C_76470 = PSX_KSPAN(0x76470, 0x7648C, 2),
    C_7648C = PSX_KSPAN(0x7648C, 0x764A0, 1),
    C_764A0 = PSX_KSPAN(0x764A0, 0x764C0, 2),
    C_764C0 = PSX_KSPAN(0x764C0, 0x764F8, 4),
    C_764F8 = PSX_KSPAN(0x764F8, 0x76524, 2),
    C_76524 = PSX_KSPAN(0x76524, 0x76538, 2),
    C_76538 = PSX_KSPAN(0x76538, 0x76558, 5),
};

/* a0 bytes (rounded to the unit, s1): the first free block large enough or
 * the end entry, below the reserved reverb top (s3). s2 = the chosen
 * index, s0 the scan index, then the chosen index x 8. v0 = the block's
 * byte address, or -1. */
PSX_ROUTINE(func_80076290) {
    PSX_ENTER(func_80076290);
    BLOCK(76290);
    SP -= 0x28u;
    SW(SP + 0x10u, S0, 76294);
    SW(SP + 0x14u, S1, 76298);
    SW(SP + 0x18u, S2, 7629C);
    SW(SP + 0x1Cu, S3, 762A0);
    SW(SP + 0x20u, RA, 762A4);
    S0 = 0;
    S2 = 0xFFFFFFFFu;
    S1 = A0;
    V0 = LW(SPU_REVERB_KEEP);
    RIF(V0 != 0, 762C8, 762C0);
    RBLOCK(762C0);
    S3 = 0;
    RGOTO(762E4);
    RBLOCK(762C8);
    V0 = LW(SPU_REVERB_START);
    V1 = LW(SPU_UNIT_SHIFT);
    S3 = (0x10000u - V0) << (V1 & 31u);
    /* Rounding: up to the unit only when there is more than one unit's bits. */
    RBLOCK(762E4);
    V1 = LW(SPU_CONST_7);
    V0 = S1 & ~V1;
    RIF(V0 == 0, 76304, 76300);
    RBLOCK(76300);
    S1 += V1;
    RBLOCK(76304);
    V0 = LW(SPU_UNIT_SHIFT) & 31u;
    V1 = LW(SPU_TABLE);
    S1 = (uint32_t)((int32_t)S1 >> V0) << V0;
    V1 = LW(V1) & ENTRY_END;
    RIF(V1 == 0, 76338, 76330);
    RBLOCK(76330); /* the end entry is entry 0: no scan */
    S2 = 0;
    RGOTO(763BC);
    RBLOCK(76338);
    RCALL(F_SPU_COMPACT, 76340);
    A1 = LW(SPU_TABLE_CAP);
    S0 = 0;
    RIF(SLT(A1, 1), 763BC, 76358);
    RBLOCK(76358);
    A2 = LW(SPU_TABLE);
    A3 = ENTRY_END;
    T0 = ENTRY_FREE;
    V1 = A2;
    RBLOCK(76374);
    V0 = LW(V1);
    A0 = V0 & A3;
    {
        const int end_ = A0 != 0;
        A0 = V0 & T0;
        RIF(end_, 763A4, 76388);
    }
    RBLOCK(76388);
    RIF(A0 == 0, 763AC, 76390);
    RBLOCK(76390);
    V0 = LW(V1 + 4u) < S1 ? 1u : 0u;
    RIF(V0 != 0, 763AC, 763A4);
    RBLOCK(763A4);
    S2 = S0;
    RGOTO(763BC);
    RBLOCK(763AC);
    S0 += 1u;
    V0 = SLT(S0, A1) ? 1u : 0u;
    V1 += 8u;
    RIF(V0 != 0, 76374, 763BC);
    RBLOCK(763BC);
    V0 = 0xFFFFFFFFu;
    RIF(S2 == V0, 76538, 763C8);
    RBLOCK(763C8);
    V0 = LW(SPU_TABLE);
    S0 = S2 << 3;
    V1 = V0 + S0;
    A0 = LW(V1);
    V0 = A0 & ENTRY_END;
    RIF(V0 == 0, 7648C, 763EC);
    /* From the end entry: it moves up one slot by the size taken. */
    RBLOCK(763EC);
    V0 = SLT(S2, LW(SPU_TABLE_CAP)) ? 1u : 0u;
    {
        const int full_ = V0 == 0;
        V0 = 0xFFFFFFFFu;
        RIF(full_, 76538, 76404);
    }
    RBLOCK(76404);
    A0 = LW(V1 + 4u);
    V0 = A0 - S3;
    V0 = V0 < S1 ? 1u : 0u;
    {
        const int small_ = V0 != 0;
        V0 = 0xFFFFFFFFu;
        RIF(small_, 76538, 7641C);
    }
    RBLOCK(7641C);
    A1 = LW(V1) & ENTRY_ADDRESS;
    A2 = (A1 + S1) | ENTRY_END;
    SW(V1 + 8u, A2, 76440);
    A3 = A0 - S1;
    V0 = S2 + 1u;
    SW(V1 + 12u, A3, 76450);
    SW(SPU_TABLE_END, V0, 7645C);
    SW(V1 + 4u, S1, 76460);
    SW(V1, A1, 7646C);
    RCALL(F_SPU_COMPACT, 76470);
    V0 = LW(LW(SPU_TABLE) + S0);
    RGOTO(76538);
    /* From a free block (t its size): a remainder takes the end entry's
     * slot while one is left, the end entry moving up one. */
    RBLOCK(7648C);
    A0 = LW(V1 + 4u);
    V0 = S1 < A0 ? 1u : 0u;
    RIF(V0 == 0, 764F8, 764A0);
    RBLOCK(764A0);
    A1 = LW(SPU_TABLE_END);
    A2 = LW(SPU_TABLE_CAP);
    V0 = SLT(A1, A2) ? 1u : 0u;
    RIF(V0 == 0, 764F8, 764C0);
    RBLOCK(764C0);
    T2 = LW(SPU_TABLE);
    T1 = LW(V1);
    A3 = T2 + (A1 << 3);
    T3 = LW(A3);
    T4 = LW(A3 + 4u);
    T1 = (T1 + S1) | ENTRY_FREE;
    SW(A3, T1, 764D8);
    T5 = A0 - S1;
    SW(A3 + 4u, T5, 764E0);
    A1 += 1u;
    SW(SPU_TABLE_END, A1, 764EC);
    SW(A3 + 8u, T3, 764F0);
    SW(A3 + 12u, T4, 764F4);
    RBLOCK(764F8);
    V1 = LW(SPU_TABLE) + S0;
    V0 = LW(V1) & ENTRY_ADDRESS;
    SW(V1 + 4u, S1, 76514);
    SW(V1, V0, 76520);
    RCALL(F_SPU_COMPACT, 76524);
    V0 = LW(LW(SPU_TABLE) + S0);
    RBLOCK(76538);
    RA = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Release -------------------------------------------------------------------------------- */

enum {
    C_75CE0 = PSX_KSPAN(0x75CE0, 0x75CF8, 1),
    C_75CF8 = PSX_KSPAN(0x75CF8, 0x75D10, 1),
    C_75D10 = PSX_KSPAN(0x75D10, 0x75D28, 1),
    C_75D28 = PSX_KSPAN(0x75D28, 0x75D30, 0),
    C_75D30 = PSX_KSPAN(0x75D30, 0x75D38, 0),
    C_75D38 = PSX_KSPAN(0x75D38, 0x75D44, 0),
    C_75D44 = PSX_KSPAN(0x75D44, 0x75D4C, 0),
    C_75D4C = PSX_KSPAN(0x75D4C, 0x75D5C, 1),
};

/* The block whose address word equals a0 (all 32 bits) is marked free,
 * the walk ending at the end entry; then the compaction. v0 as it leaves. */
PSX_ROUTINE(func_80075CE0) {
    PSX_ENTER(func_80075CE0);
    BLOCK(75CE0);
    SP -= 0x20u;
    A3 = LW(SPU_TABLE_CAP);
    V1 = 0;
    SW(SP + 0x18u, RA, 75CF4);
    RIF(SLT(A3, 1), 75D44, 75CF8);
    RBLOCK(75CF8);
    A1 = LW(SPU_TABLE);
    T0 = ENTRY_END;
    T2 = ENTRY_FREE;
    RBLOCK(75D10);
    V0 = LW(A1);
    T1 = V0 & T0;
    T3 = V0 | T2;
    RIF(T1 != 0, 75D44, 75D28);
    RBLOCK(75D28);
    V1 += 1u;
    RIF(V0 != A0, 75D38, 75D30);
    RBLOCK(75D30);
    SW(A1, T3, 75D34);
    RGOTO(75D44);
    RBLOCK(75D38);
    V0 = SLT(V1, A3) ? 1u : 0u;
    A1 += 8u;
    RIF(V0 != 0, 75D10, 75D44);
    RBLOCK(75D44);
    RCALL(F_SPU_COMPACT, 75D4C);
    RA = LW(SP + 0x18u);
    SP += 0x20u;
    RETURN();
}

/* ---- Compaction ------------------------------------------------------------------------------ */

enum {
    C_765E4 = PSX_KSPAN(0x765E4, 0x765F8, 1),
    C_765F8 = PSX_KSPAN(0x765F8, 0x76618, 1),
    C_76618 = PSX_KSPAN(0x76618, 0x7662C, 1),
    C_7662C = PSX_KSPAN(0x7662C, 0x76634, 0),
    C_76634 = PSX_KSPAN(0x76634, 0x76644, 1),
    C_76644 = PSX_KSPAN(0x76644, 0x7664C, 0),
    C_7664C = PSX_KSPAN(0x7664C, 0x76668, 1),
    C_76668 = PSX_KSPAN(0x76668, 0x76680, 2),
    C_76680 = PSX_KSPAN(0x76680, 0x7669C, 2),
    C_7669C = PSX_KSPAN(0x7669C, 0x766A4, 0),
    C_766A4 = PSX_KSPAN(0x766A4, 0x766BC, 1),
    C_766BC = PSX_KSPAN(0x766BC, 0x766C4, 1),
    C_766C4 = PSX_KSPAN(0x766C4, 0x766D0, 0),
    C_766D0 = PSX_KSPAN(0x766D0, 0x766E4, 1),
    C_766E4 = PSX_KSPAN(0x766E4, 0x766F8, 1),
    C_766F8 = PSX_KSPAN(0x766F8, 0x766FC, 0),
    C_766FC = PSX_KSPAN(0x766FC, 0x76708, 0),
    C_76708 = PSX_KSPAN(0x76708, 0x7671C, 1),
    C_7671C = PSX_KSPAN(0x7671C, 0x76734, 1),
    C_76734 = PSX_KSPAN(0x76734, 0x76748, 1),
    C_76748 = PSX_KSPAN(0x76748, 0x76758, 0),
    C_76758 = PSX_KSPAN(0x76758, 0x76768, 1),
    C_76768 = PSX_KSPAN(0x76768, 0x7677C, 1),
    C_7677C = PSX_KSPAN(0x7677C, 0x76794, 1),
    C_76794 = PSX_KSPAN(0x76794, 0x767AC, 2),
    C_767AC = PSX_KSPAN(0x767AC, 0x767B8, 0),
    C_767B8 = PSX_KSPAN(0x767B8, 0x767D0, 1),
    C_767D0 = PSX_KSPAN(0x767D0, 0x767E4, 1),
    C_767E4 = PSX_KSPAN(0x767E4, 0x767FC, 1),
    C_767FC = PSX_KSPAN(0x767FC, 0x76810, 1),
    C_76810 = PSX_KSPAN(0x76810, 0x76818, 0),
    C_76818 = PSX_KSPAN(0x76818, 0x7683C, 2),
    C_7683C = PSX_KSPAN(0x7683C, 0x76854, 1),
    C_76854 = PSX_KSPAN(0x76854, 0x7686C, 1),
    C_7686C = PSX_KSPAN(0x7686C, 0x7688C, 1),
    C_7688C = PSX_KSPAN(0x7688C, 0x768A0, 1),
    C_768A0 = PSX_KSPAN(0x768A0, 0x768DC, 3),
    C_768DC = PSX_KSPAN(0x768DC, 0x768E4, 0),
};

/* Five passes over the table (N, the end index, read again where the guest
 * reads it, compared signed): free neighbours that touch merge, entries of
 * size 0 become vacant, entries sort by address up to the end entry, the
 * first vacant slot takes a copy of the end entry, and free blocks right
 * below the end entry return to it. */
PSX_ROUTINE(func_800765E4) {
    PSX_ENTER(func_800765E4);
    BLOCK(765E4);
    V0 = LW(SPU_TABLE_END);
    T1 = 0;
    RIF(SLT(V0, 0), 766C4, 765F8);
    /* Pass 1: a free block absorbs the next non-vacant entry when that is
     * free and starts where it ends; the entry is examined again. */
    RBLOCK(765F8);
    T2 = ENTRY_VACANT;
    T3 = ENTRY_ADDRESS;
    T4 = ENTRY_FREE;
    T0 = LW(SPU_TABLE);
    A3 = T0;
    RBLOCK(76618);
    V0 = LW(A3) & T4;
    A2 = T1 + 1u;
    RIF(V0 == 0, 7669C, 7662C);
    RBLOCK(7662C);
    V0 = A2 << 3;
    V1 = T0 + V0;
    RBLOCK(76634); /* no bound of its own */
    V0 = LW(V1);
    V1 += 8u;
    RIF(V0 != T2, 7664C, 76644);
    RBLOCK(76644);
    A2 += 1u;
    RGOTO(76634);
    RBLOCK(7664C);
    V0 = A2 << 3;
    A1 = T0 + V0;
    V1 = LW(A1);
    V0 = V1 & T3;
    RIF((V1 & T4) == 0, 7669C, 76668);
    RBLOCK(76668);
    V1 = LW(A3);
    A0 = LW(A3 + 4u);
    V1 = (V1 & T3) + A0;
    RIF(V1 != V0, 7669C, 76680);
    RBLOCK(76680);
    SW(A1, T2, 76680);
    V0 = LW(A3 + 4u);
    V1 = LW(A1 + 4u);
    SW(A3 + 4u, V0 + V1, 76698);
    RGOTO(766A4);
    RBLOCK(7669C);
    A3 += 8u;
    T1 += 1u;
    RBLOCK(766A4);
    V0 = SLT(LW(SPU_TABLE_END), T1) ? 1u : 0u;
    RIF(V0 == 0, 76618, 766BC);
    RBLOCK(766BC);
    V0 = LW(SPU_TABLE_END);
    /* Pass 2: every entry of size 0 up to the bound, the end entry too,
     * becomes a vacant slot. */
    RBLOCK(766C4);
    T1 = 0;
    RIF(SLT(V0, 0), 76708, 766D0);
    RBLOCK(766D0);
    A0 = V0;
    A1 = ENTRY_VACANT;
    V1 = LW(SPU_TABLE);
    RBLOCK(766E4);
    V0 = LW(V1 + 4u);
    T1 += 1u;
    RIF(V0 != 0, 766FC, 766F8);
    RBLOCK(766F8);
    SW(V1, A1, 766F8);
    RBLOCK(766FC);
    V0 = SLT(A0, T1) ? 1u : 0u;
    V1 += 8u;
    RIF(V0 == 0, 766E4, 76708);
    /* Pass 3: selection sort by the masked address up to the end entry. */
    RBLOCK(76708);
    V1 = LW(SPU_TABLE_END);
    T1 = 0;
    RIF(SLT(V1, 0), 767D0, 7671C);
    RBLOCK(7671C);
    T5 = LW(SPU_TABLE);
    T4 = ENTRY_ADDRESS;
    T6 = ENTRY_END;
    T2 = T5;
    RBLOCK(76734);
    V0 = LW(T2) & T6;
    RIF(V0 != 0, 767D0, 76748);
    RBLOCK(76748);
    A2 = T1 + 1u;
    V0 = A2 << 3;
    RIF(SLT(V1, A2), 767B8, 76758);
    RBLOCK(76758);
    T0 = T2;
    T3 = LW(SPU_TABLE_END);
    A0 = T5 + V0;
    RBLOCK(76768);
    A1 = LW(A0);
    V0 = A1 & T4;
    RIF((A1 & T6) != 0, 767B8, 7677C);
    RBLOCK(7677C);
    A3 = LW(T0);
    V1 = A3 & T4;
    V0 = V0 < V1 ? 1u : 0u;
    A2 += 1u;
    RIF(V0 == 0, 767AC, 76794);
    RBLOCK(76794);
    SW(T0, A1, 76794);
    V0 = LW(A0 + 4u);
    V1 = LW(T0 + 4u);
    SW(T0 + 4u, V0, 767A0);
    SW(A0, A3, 767A4);
    SW(A0 + 4u, V1, 767A8);
    RBLOCK(767AC);
    V0 = SLT(T3, A2) ? 1u : 0u;
    A0 += 8u;
    RIF(V0 == 0, 76768, 767B8);
    RBLOCK(767B8);
    V1 = LW(SPU_TABLE_END);
    T1 += 1u;
    V0 = SLT(V1, T1) ? 1u : 0u;
    T2 += 8u;
    RIF(V0 == 0, 76734, 767D0);
    /* Pass 4: the first vacant slot takes a copy of the end entry and
     * becomes the end. */
    RBLOCK(767D0);
    A1 = LW(SPU_TABLE_END);
    T1 = 0;
    RIF(SLT(A1, 0), 76854, 767E4);
    RBLOCK(767E4);
    A2 = LW(SPU_TABLE);
    A3 = ENTRY_VACANT;
    T0 = ENTRY_END;
    A0 = A2;
    RBLOCK(767FC);
    V1 = LW(A0);
    RIF((V1 & T0) != 0, 76854, 76810);
    RBLOCK(76810);
    V0 = A1 << 3;
    RIF(V1 != A3, 7683C, 76818);
    RBLOCK(76818);
    V0 = A2 + V0;
    V1 = LW(V0);
    SW(A0, V1, 76824);
    V0 = LW(V0 + 4u);
    AT = 0x800A0000u;
    SW(SPU_TABLE_END, T1, 76830);
    SW(A0 + 4u, V0, 76838);
    RGOTO(76854);
    RBLOCK(7683C);
    A1 = LW(SPU_TABLE_END);
    T1 += 1u;
    V0 = SLT(A1, T1) ? 1u : 0u;
    A0 += 8u;
    RIF(V0 == 0, 767FC, 76854);
    /* Pass 5: each free block right below the end entry becomes the end
     * entry, adding the old end's size (touching or not). */
    RBLOCK(76854);
    V0 = LW(SPU_TABLE_END);
    T1 = V0 - 1u;
    V0 = T1 << 3;
    RIF(SLT(T1, 0), 768DC, 7686C);
    RBLOCK(7686C);
    A1 = LW(SPU_TABLE);
    A2 = ENTRY_ADDRESS;
    A3 = ENTRY_END;
    T0 = ENTRY_FREE;
    A0 = A1 + V0;
    RBLOCK(7688C);
    V1 = LW(A0);
    V0 = V1 & A2;
    RIF((V1 & T0) == 0, 768DC, 768A0);
    RBLOCK(768A0);
    V1 = LW(SPU_TABLE_END);
    V0 |= A3;
    SW(A0, V0, 768AC);
    V0 = LW(A0 + 4u);
    AT = 0x800A0000u;
    SW(SPU_TABLE_END, T1, 768B8);
    V1 = LW(A1 + (V1 << 3) + 4u);
    T1 -= 1u;
    V0 += V1;
    SW(A0 + 4u, V0, 768D0);
    A0 -= 8u;
    RIF(!SLT(T1, 0), 7688C, 768DC);
    RBLOCK(768DC);
    RETURN();
}
