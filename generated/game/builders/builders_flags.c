/* The flag rows of a flag record (84 flags, six rows of 14 bits): the
 * position of the set flag of a rank, the rank of the flag at a position,
 * the scrolling name list; and the stats panel with its bar gauges, drawn
 * with the text routine. Call returns and loop heads are synthetic
 * (../README.md); charges are estimates. */
#include "builders.h"

#define STATE_RECORD 0x800DB090u
#define FLAG_ROWS 0x1C72u
#define FLAG_NAMES 0x8007A0F0u

/* The signed quotient of x by a constant from the high word of the product
 * with m (plus x when add is set) shifted right by s, less the sign of x,
 * as the compiler's sequence leaves hi and lo. */
#define MULDIV(dst, x, m, add, s)                                              \
    do {                                                                       \
        PSX_MULT((x), (m));                                                    \
        MFHI(dst);                                                             \
        if (add) (dst) += (x);                                                 \
        (dst) = (uint32_t)(((int32_t)(dst) >> (s)) - ((int32_t)(x) >> 31));   \
    } while (0)

/* ---- Position of the set flag of a rank ----------------------------------- */

enum {
    C_489DC = PSX_KCOST(7, 0),
    C_489E0 = PSX_KCOST(4, 1),
    C_489E4 = PSX_KCOST(8, 0),
};

/* v0 = the position of the set flag of rank a1 in record a0, or -1; the
 * scan covers all 84 flags, so a2 ends as the count of set flags. */
PSX_ROUTINE(func_800489DC) {
    PSX_ENTER(func_800489DC);
    BLOCK(489DC);
    T2 = 0xFFu;
    V1 = STATE_RECORD;
    V0 = 24u * A0;
    A2 = 0u;
    A3 = 0u;
    T0 = V1 + V0;
    T1 = 0u;
    SBLOCK(489E0);
    V1 = 0u;
    A0 = LHU(T0 + FLAG_ROWS);
    V0 = A0 >> (V1 & 31u);
    SBLOCK(489E4);
    V0 &= 1u;
    if (V0 != 0u) {
        if (A2 == A1) T2 = V1 + A3;
        A2 += 1u;
    }
    V1 += 1u;
    V0 = A0 >> (V1 & 31u);
    if (V1 < 14u) RGOTO(489E4);
    T1 += 1u;
    A3 += 14u;
    T0 += 2u;
    V0 = T1 < 6u;
    if (V0 != 0u) RGOTO(489E0);
    V0 = (uint32_t)(int32_t)(int8_t)T2;
    RETURN();
}

/* ---- Rank of the flag at a position --------------------------------------- */

enum {
    C_48A60 = PSX_KCOST(6, 0),
    C_48A64 = PSX_KCOST(4, 1),
    C_48A68 = PSX_KCOST(9, 0),
};

/* v0 = the rank of the set flag at position a1 of record a0, or 0 when the
 * flag is clear or a1 is no position. */
PSX_ROUTINE(func_80048A60) {
    PSX_ENTER(func_80048A60);
    BLOCK(48A60);
    V1 = STATE_RECORD;
    V0 = 24u * A0;
    A2 = 0u;
    A3 = 0u;
    T0 = V1 + V0;
    T1 = 0u;
    SBLOCK(48A64);
    V1 = 0u;
    A0 = LHU(T0 + FLAG_ROWS);
    V0 = A0 >> (V1 & 31u);
    SBLOCK(48A68);
    T2 = V0 & 1u;
    V0 = V1 + A3;
    if (T2 != 0u) {
        if (A1 == V0) {
            V0 = (uint32_t)(int32_t)(int8_t)A2;
            RETURN();
        }
        A2 += 1u;
    }
    V1 += 1u;
    V0 = A0 >> (V1 & 31u);
    if (V1 < 14u) RGOTO(48A68);
    T1 += 1u;
    A3 += 14u;
    T0 += 2u;
    V0 = T1 < 6u;
    if (V0 != 0u) RGOTO(48A64);
    V0 = 0u;
    RETURN();
}

/* ---- Name list of the set flags ----------------------------------------- */

enum {
    C_48848 = PSX_KCOST(30, 0),
    C_4884C = PSX_KCOST(5, 1),
    C_48850 = PSX_KCOST(18, 0),
    C_48854 = PSX_KCOST(6, 4),
};

/* The names of the set flags of record a2 around rank a3, a page of 14
 * (from the previous page's last flag on a later page) from row a1
 * down, 8 rows apart, while above a1 + 120; x a0 < 0 draws nothing. v0 =
 * the position of rank a3, or -1. */
PSX_ROUTINE(func_80048848) {
    PSX_ENTER(func_80048848);
    BLOCK(48848);
    SP -= 0x48u;
    SAVE(0x44u, RA, 48848);
    SAVE(0x40u, FP, 48848);
    SAVE(0x3Cu, S7, 48848);
    SAVE(0x38u, S6, 48848);
    SAVE(0x34u, S5, 48848);
    SAVE(0x30u, S4, 48848);
    SAVE(0x2Cu, S3, 48848);
    SAVE(0x28u, S2, 48848);
    SAVE(0x24u, S1, 48848);
    SAVE(0x20u, S0, 48848);
    T0 = A0;
    T1 = A3;
    T2 = A1;
    T3 = 0xFFu;
    MULDIV(V0, T1, 0x92492493u, 1, 3);
    V1 = 7u * V0;
    FP = 14u * V0;
    if (FP == 0u) {
        S2 = T2;
    } else {
        FP -= 1u;
        S2 = T2 - 8u;
    }
    S7 = 0u;
    S5 = 0u;
    S3 = 0u;
    V1 = STATE_RECORD;
    V0 = 24u * A2;
    S4 = V1 + V0;
    SBLOCK(4884C);
    S6 = LHU(S4 + FLAG_ROWS);
    S0 = S5;
    S1 = 0u;
    SBLOCK(48850);
    V0 = (S6 >> (S1 & 31u)) & 1u;
    if (V0 == 0u) goto next_bit;
    if (S3 == T1) T3 = S0;
    S3 += 1u;
    V0 = T2 + 120u;
    if (!SLT(FP, S3)) goto next_bit;
    V0 = SLT(S2, T2 + 120u);
    if (V0 == 0u) goto next_bit;
    A0 = 2u * S0;
    if (SLT(T0, 0u)) goto next_bit;
    A0 = FLAG_NAMES + 12u * S0;
    A1 = T0;
    A2 = S2;
    A3 = 12u;
    SW(SP + 0x10u, T0, 48850);
    SW(SP + 0x14u, T1, 48850);
    SW(SP + 0x18u, T2, 48850);
    SW(SP + 0x1Cu, T3, 48850);
    SCALL(F_TEXT, 48854);
    S2 += 8u;
    LOAD(T3, 0x1Cu);
    LOAD(T2, 0x18u);
    LOAD(T1, 0x14u);
    LOAD(T0, 0x10u);
next_bit:
    S1 += 1u;
    S0 += 1u;
    if (S1 < 14u) RGOTO(48850);
    S7 += 1u;
    S4 += 2u;
    S5 += 14u;
    if (S7 < 6u) RGOTO(4884C);
    V0 = (uint32_t)(int32_t)(int8_t)T3;
    FRAME_CLOSE(0x48u, 0x20u, 8, 1);
    RETURN();
}

/* ---- Stats panel and its gauges ------------------------------------------------ */

#define GAUGE_BAR 0x8009DD88u

enum {
    C_48F34 = PSX_KCOST(9, 0),
    C_48F38 = PSX_KCOST(3, 1),
};

/* Gauge of a2 + 1 glyphs of the bar string at (a0 + 8, a1). */
PSX_ROUTINE(func_80048F34) {
    PSX_ENTER(func_80048F34);
    BLOCK(48F34);
    SP -= 0x18u;
    SAVE(0x10u, RA, 48F34);
    V0 = A1;
    A1 = A0 + 8u;
    A3 = A2 + 1u;
    A2 = V0;
    A0 = GAUGE_BAR;
    SCALL(F_TEXT, 48F38);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_48D54 = PSX_KCOST(16, 0),
    C_48D58 = PSX_KCOST(12, 1),
    C_48D5C = PSX_KCOST(6, 0),
    C_48D60 = PSX_KCOST(12, 1),
    C_48D64 = PSX_KCOST(6, 0),
    C_48D68 = PSX_KCOST(12, 1),
    C_48D6C = PSX_KCOST(6, 0),
    C_48D70 = PSX_KCOST(12, 1),
    C_48D74 = PSX_KCOST(12, 1),
    C_48D78 = PSX_KCOST(8, 4),
};

/* The four labels and five gauges of entry a0 at (a1, a2). s0 = x, s1 = y,
 * s2 = 2 x entry, s3 = entry. */
PSX_ROUTINE(func_80048D54) {
    PSX_ENTER(func_80048D54);
    BLOCK(48D54);
    SP -= 0x28u;
    SAVE(0x1Cu, S3, 48D54);
    SAVE(0x10u, S0, 48D54);
    SAVE(0x14u, S1, 48D54);
    SAVE(0x20u, RA, 48D54);
    SAVE(0x18u, S2, 48D54);
    S3 = A0;
    S0 = A1;
    S1 = A2;
    S2 = S3 << 1;
    A0 = 0x8009DD6Cu;
    A1 = S0;
    A2 = S1;
    A3 = 7u;
    SCALL(F_TEXT, 48D58);
    V0 = 5u * (LHU(0x80078B08u + S2) - 0x72u);
    MULDIV(A2, V0, 0x6BCA1AF3u, 0, 5);
    A0 = S0 + 8u;
    A1 = S1 + 8u;
    SCALL(B_GAUGE, 48D5C);
    A0 = 0x8009DD74u;
    A1 = S0;
    A2 = S1 + 0x18u;
    A3 = 5u;
    SCALL(F_TEXT, 48D60);
    V0 = LHU(0x80078AE8u + S2) - 50u;
    MULDIV(A2, V0, 0x92492493u, 1, 2);
    A0 = S0 + 8u;
    A1 = S1 + 0x20u;
    SCALL(B_GAUGE, 48D64);
    A0 = 0x8009DD7Cu;
    A1 = S0;
    A2 = S1 + 0x30u;
    A3 = 5u;
    SCALL(F_TEXT, 48D68);
    V0 = LHU(0x80078AC8u + S2) - 1000u;
    MULDIV(A2, V0, 0x51EB851Fu, 0, 6);
    A0 = S0 + 8u;
    A1 = S1 + 0x38u;
    SCALL(B_GAUGE, 48D6C);
    A0 = 0x8009DD84u;
    A1 = S0;
    A2 = S1 + 0x48u;
    A3 = 5u;
    SCALL(F_TEXT, 48D70);
    V0 = LH(0x80078B4Cu + S2) - 10000u;
    MULDIV(A2, V0, 0x44FC3A35u, 0, 10);
    A0 = S0 + 8u;
    A1 = S1 + 0x50u;
    SCALL(B_GAUGE, 48D74);
    V0 = 5u * (LBU(0x80078B6Cu + S3) - 8u);
    MULDIV(A2, V0, 0x2E8BA2E9u, 0, 2);
    A0 = S0 + 8u;
    A1 = S1 + 0x58u;
    SCALL(B_GAUGE, 48D78);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}
