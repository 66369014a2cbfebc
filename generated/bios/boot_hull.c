/* The boot program's outline: a turn test of three points, the ordering of
 * two points by their angle around the pivot, an in-place quicksort with
 * that ordering, and a Graham-scan convex hull. Points are two Q24 words;
 * comparisons use their pixel offsets (x >> 17). */
#include "boot_program.h"

#define PX(v) ((uint32_t)((int32_t)(v) >> 17))

/* ---- turn(a0,a1; a2,a3; sp+16,sp+20): 0 when P1 = P2, else 1 when
 * P1 - P2 > 0, else -1, with P1 = (X2-X1)(Y1-Y0), P2 = (X1-X0)(Y2-Y1).
 * Touches only v0, v1, a0..a3, t0 and t1. ---- */

enum {
    C_BC24 = PSX_KSPAN(0xBC24, 0xBC74, 2), C_BC74 = PSX_KSPAN(0xBC74, 0xBC7C, 0),
    C_BC7C = PSX_KSPAN(0xBC7C, 0xBC80, 0), C_BC80 = PSX_KSPAN(0xBC80, 0xBC88, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0BC24) {
    PSX_ENTER(Zovirarodu_func_1FC0BC24);
    PSX_BLOCK(C_BC24);
    LW(T0, SP + 16u, BC24);
    LW(T1, SP + 20u, BC24);
    T0 = PX(T0) - PX(A2); /* X2 - X1 */
    T1 = PX(T1) - PX(A3); /* Y2 - Y1 */
    V1 = PX(A3) - PX(A1); /* Y1 - Y0 */
    A0 = PX(A2) - PX(A0); /* X1 - X0 */
    PSX_MULT(T0, V1);
    MFLO(V1);
    PSX_MULT(A0, T1);
    MFLO(A0);
    V0 = 0;
    BIF(V1 == A0, BC80, BC74);
    BLOCK(BC74);
    V0 = 1;
    BIF((int32_t)(V1 - A0) > 0, BC80, BC7C);
    BLOCK(BC7C);
    V0 = 0xFFFFFFFFu;
    BLOCK(BC80);
    PSX_JUMP(RA);
}

/* ---- order(a0 = A, a1 = B) around the point at hull_pivot_ptr: 0 for the
 * same element, else the turn of (pivot, A, B), and for collinear points 1
 * when B is nearer the pivot than A, else -1. t2 = A and t3 = the pivot
 * are kept across the turn test; B's coordinates stay at sp+16/sp+20. ---- */

enum {
    C_BC88 = PSX_KSPAN(0xBC88, 0xBC90, 0), C_BC90 = PSX_KSPAN(0xBC90, 0xBCCC, 7),
    C_BCCC = PSX_KSPAN(0xBCCC, 0xBCD4, 0), C_BCD4 = PSX_KSPAN(0xBCD4, 0xBD50, 6),
    C_BD50 = PSX_KSPAN(0xBD50, 0xBD54, 0), C_BD54 = PSX_KSPAN(0xBD54, 0xBD64, 1),
    C_BD64 = PSX_KSPAN(0xBD64, 0xBD6C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0BC88) {
    PSX_ENTER(Zovirarodu_func_1FC0BC88);
    PSX_BLOCK(C_BC88);
    V0 = 0;
    BIF(A0 == A1, BD64, BC90);
    BLOCK(BC90);
    FRAME(32);
    SAVE(28, RA, BC90);
    T2 = A0;
    LW(T3, BOOT_HULL_PIVOT, BC90);
    LW(V0, A1, BC90);
    LW(V1, A1 + 4u, BC90);
    SAVE(16, V0, BC90);
    SAVE(20, V1, BC90);
    LW(A0, T3, BC90);
    LW(A1, T3 + 4u, BC90);
    LW(A2, T2, BC90);
    LW(A3, T2 + 4u, BC90);
    BCALL(BOOT_TURN, BCCC);
    BIF(V0 != 0, BD54, BCD4);
    BLOCK(BCD4); /* collinear: squared pixel distances to the pivot */
    LW(A0, T3, BCD4);
    LW(A1, T3 + 4u, BCD4);
    LW(A2, T2, BCD4);
    LW(A3, T2 + 4u, BCD4);
    A2 = PX(A0) - PX(A2);
    A3 = PX(A1) - PX(A3);
    PSX_MULT(A2, A2);
    MFLO(T0);
    PSX_MULT(A3, A3);
    MFLO(T1);
    T0 += T1; /* dA */
    LOAD(A2, 16, BCD4);
    LOAD(A3, 20, BCD4);
    A2 = PX(A0) - PX(A2);
    A3 = PX(A1) - PX(A3);
    PSX_MULT(A2, A2);
    MFLO(T1);
    PSX_MULT(A3, A3);
    MFLO(V1);
    T1 += V1; /* dB */
    V0 = 1;
    BIF((int32_t)T1 < (int32_t)T0, BD54, BD50);
    BLOCK(BD50);
    V0 = 0xFFFFFFFFu;
    BLOCK(BD54);
    LOAD(RA, 28, BD54);
    UNFRAME(32);
    PSX_JUMP(RA);
    BLOCK(BD64);
    PSX_JUMP(RA);
}

/* ---- Quicksort of a1 points from a0 with the ordering; the smaller part
 * is sorted by recursion, the larger one by the loop. s0 = base, s1 =
 * count, s2 = i, s3 = j, s4 = k (the pivot element), s5 = the left
 * count. ---- */

enum {
    C_BD6C = PSX_KSPAN(0xBD6C, 0xBD9C, 0), C_BD9C = PSX_KSPAN(0xBD9C, 0xBDA8, 0),
    C_BDA8 = PSX_KSPAN(0xBDA8, 0xBDCC, 0), C_BDCC = PSX_KSPAN(0xBDCC, 0xBDD4, 0),
    C_BDD4 = PSX_KSPAN(0xBDD4, 0xBDE4, 0), C_BDE4 = PSX_KSPAN(0xBDE4, 0xBDEC, 0),
    C_BDEC = PSX_KSPAN(0xBDEC, 0xBDF4, 0), C_BDF4 = PSX_KSPAN(0xBDF4, 0xBE1C, 0),
    C_BE1C = PSX_KSPAN(0xBE1C, 0xBE24, 4), C_BE24 = PSX_KSPAN(0xBE24, 0xBE2C, 0),
    C_BE2C = PSX_KSPAN(0xBE2C, 0xBE30, 0), C_BE30 = PSX_KSPAN(0xBE30, 0xBE3C, 0),
    C_BE3C = PSX_KSPAN(0xBE3C, 0xBE50, 0), C_BE50 = PSX_KSPAN(0xBE50, 0xBE60, 0),
    C_BE60 = PSX_KSPAN(0xBE60, 0xBE64, 0), C_BE64 = PSX_KSPAN(0xBE64, 0xBE70, 0),
    C_BE70 = PSX_KSPAN(0xBE70, 0xBE84, 0), C_BE84 = PSX_KSPAN(0xBE84, 0xBE8C, 0),
    C_BE8C = PSX_KSPAN(0xBE8C, 0xBE90, 0), C_BE90 = PSX_KSPAN(0xBE90, 0xBE98, 0),
    C_BE98 = PSX_KSPAN(0xBE98, 0xBEA4, 0), C_BEA4 = PSX_KSPAN(0xBEA4, 0xBEAC, 7),
};
PSX_ROUTINE(Zovirarodu_func_1FC0BD6C) {
    PSX_ENTER(Zovirarodu_func_1FC0BD6C);
    PSX_BLOCK(C_BD6C);
    FRAME(48);
    SAVE(20, S0, BD6C);
    SAVE(24, S1, BD6C);
    SAVE(28, S2, BD6C);
    SAVE(32, S3, BD6C);
    SAVE(36, S4, BD6C);
    SAVE(40, S5, BD6C);
    SAVE(44, RA, BD6C);
    S0 = A0;
    S1 = A1;
    BLOCK(BD9C);
    BIF(S1 < 2u, BEA4, BDA8);
    BLOCK(BDA8);
    S3 = S1 - 1u;
    S4 = S3 >> 1;
    S2 = 0;
    BLOCK(BDCC); /* left scan */
    A0 = S0 + 8u * S4;
    A1 = S0 + 8u * S2;
    BCALL(BOOT_ORDER, BDD4);
    if (V0 == 1u) {
        S2 += 1u;
        BGOTO(BDCC);
    }
    psx_frame_transfer_check(ctx, BRAM(BDE4));
    BLOCK(BDE4); /* right scan */
    A0 = S0 + 8u * S4;
    A1 = S0 + 8u * S3;
    BCALL(BOOT_ORDER, BDEC);
    if (V0 == 0xFFFFFFFFu) {
        S3 -= 1u;
        BGOTO(BDE4);
    }
    psx_frame_transfer_check(ctx, BRAM(BDF4));
    BLOCK(BDF4);
    BIF(!(S2 < S3), BE60, BE1C);
    BLOCK(BE1C); /* swap b[i] and b[j], x then y */
    A0 = S0 + 8u * S2;
    A1 = S0 + 8u * S3;
    LW(T0, A0, BE1C);
    LW(T1, A1, BE1C);
    SW(A0, T1, BE1C);
    SW(A1, T0, BE1C);
    LW(T0, A0 + 4u, BE1C);
    LW(T1, A1 + 4u, BE1C);
    SW(A0 + 4u, T1, BE1C);
    SW(A1 + 4u, T0, BE1C);
    BLOCK(BE24);
    BIF(S4 != S2, BE30, BE2C);
    BLOCK(BE2C);
    S4 = S3;
    BGOTO(BE50);
    BLOCK(BE30);
    BIF(S4 != S3, BE50, BE3C);
    BLOCK(BE3C);
    S4 = S2;
    BLOCK(BE50);
    S2 += 1u;
    S3 -= 1u;
    BGOTO(BDCC);
    BLOCK(BE60); /* the partition ends: b[0..j] and b[j+1..n) */
    S5 = S3 + 1u;
    BLOCK(BE64);
    BIF(!(S5 < S1 - S5), BE8C, BE70);
    BLOCK(BE70);
    A0 = S0;
    A1 = S5;
    BCALL(BOOT_SORT, BE84);
    S1 -= S5;
    S0 += 8u * S5;
    BGOTO(BDA8);
    BLOCK(BE8C);
    A0 = S0 + 8u * S5;
    BLOCK(BE90);
    A1 = S1 - S5;
    BCALL(BOOT_SORT, BE98);
    S1 = S5;
    BGOTO(BD9C);
    BLOCK(BEA4);
    LOAD(S0, 20, BEA4);
    LOAD(S1, 24, BEA4);
    LOAD(S2, 28, BEA4);
    LOAD(S3, 32, BEA4);
    LOAD(S4, 36, BEA4);
    LOAD(S5, 40, BEA4);
    LOAD(RA, 44, BEA4);
    UNFRAME(48);
    PSX_JUMP(RA);
}

/* ---- Convex hull of a1 points at a0 (Graham scan): the lowest point
 * first, the rest sorted by angle around it, collinear points dropped, the
 * hull written from p + 64. v0 = the hull's point count, or the count left
 * after the filter when it is below 3. s0 = p, s1 = n; t4..t7 hold the
 * scan's indices and pointers across the turn tests. ---- */

enum {
    C_BEAC = PSX_KSPAN(0xBEAC, 0xBEE4, 0), C_BEE4 = PSX_KSPAN(0xBEE4, 0xBEF0, 2),
    C_BEF0 = PSX_KSPAN(0xBEF0, 0xBF24, 2), C_BF24 = PSX_KSPAN(0xBF24, 0xBF2C, 0),
    C_BF2C = PSX_KSPAN(0xBF2C, 0xBF30, 0), C_BF30 = PSX_KSPAN(0xBF30, 0xBF34, 0),
    C_BF34 = PSX_KSPAN(0xBF34, 0xBF40, 0), C_BF40 = PSX_KSPAN(0xBF40, 0xBF4C, 0),
    C_BF4C = PSX_KSPAN(0xBF4C, 0xBF94, 4), C_BF94 = PSX_KSPAN(0xBF94, 0xBF9C, 0),
    C_BF9C = PSX_KSPAN(0xBF9C, 0xBFA4, 0), C_BFA4 = PSX_KSPAN(0xBFA4, 0xBFB8, 0),
    C_BFB8 = PSX_KSPAN(0xBFB8, 0xBFC0, 0), C_BFC0 = PSX_KSPAN(0xBFC0, 0xBFDC, 6),
    C_BFDC = PSX_KSPAN(0xBFDC, 0xBFE8, 0), C_BFE8 = PSX_KSPAN(0xBFE8, 0xBFF4, 2),
    C_BFF4 = PSX_KSPAN(0xBFF4, 0xBFFC, 0), C_BFFC = PSX_KSPAN(0xBFFC, 0xC000, 0),
    C_C000 = PSX_KSPAN(0xC000, 0xC00C, 0), C_C00C = PSX_KSPAN(0xC00C, 0xC03C, 6),
    C_C03C = PSX_KSPAN(0xC03C, 0xC044, 0), C_C044 = PSX_KSPAN(0xC044, 0xC064, 6),
    C_C064 = PSX_KSPAN(0xC064, 0xC06C, 0), C_C06C = PSX_KSPAN(0xC06C, 0xC09C, 2),
    C_C09C = PSX_KSPAN(0xC09C, 0xC0A4, 0), C_C0A4 = PSX_KSPAN(0xC0A4, 0xC0C4, 0),
    C_C0C4 = PSX_KSPAN(0xC0C4, 0xC0C8, 0), C_C0C8 = PSX_KSPAN(0xC0C8, 0xC0DC, 3),
};
#define PT(i) (S0 + 8u * (i))
PSX_ROUTINE(Zovirarodu_func_1FC0BEAC) {
    PSX_ENTER(Zovirarodu_func_1FC0BEAC);
    PSX_BLOCK(C_BEAC);
    FRAME(40);
    SAVE(28, S0, BEAC);
    SAVE(32, S1, BEAC);
    SAVE(36, RA, BEAC);
    S0 = A0;
    S1 = A1;
    SW(BOOT_HULL_PIVOT, S0, BEAC);
    T5 = 0; /* m */
    T4 = 1; /* v */
    BIF(!((int32_t)T4 < (int32_t)S1), BF4C, BEE4);
    BLOCK(BEE4); /* the lowest point: y, then x */
    LW(V0, PT(T4) + 4u, BEE4);
    LW(V1, PT(T5) + 4u, BEE4);
    BIF((int32_t)V0 < (int32_t)V1, BF2C, BEF0);
    BLOCK(BEF0);
    BIF(V0 != V1, BF34, BF24);
    BLOCK(BF24);
    LW(V0, PT(T4), BF24);
    LW(V1, PT(T5), BF24);
    BIF(!((int32_t)V0 < (int32_t)V1), BF34, BF2C);
    BLOCK(BF2C);
    T5 = T4;
    BLOCK(BF30);
    BLOCK(BF34);
    T4 += 1u;
    BLOCK(BF40);
    BIF((int32_t)T4 < (int32_t)S1, BEE4, BF4C);
    BLOCK(BF4C); /* swap p[0] and p[m] */
    LW(T0, PT(0), BF4C);
    LW(T1, PT(0) + 4u, BF4C);
    LW(V0, PT(T5), BF4C);
    LW(V1, PT(T5) + 4u, BF4C);
    SW(PT(0), V0, BF4C);
    SW(PT(0) + 4u, V1, BF4C);
    SW(PT(T5), T0, BF4C);
    SW(PT(T5) + 4u, T1, BF4C);
    BIF(!((int32_t)S1 >= 2), BF9C, BF94);
    BLOCK(BF94);
    A0 = PT(1);
    A1 = S1 - 1u;
    BCALL(BOOT_SORT, BF9C);
    T4 = 1; /* r */
    T5 = 1; /* w */
    BLOCK(BFA4); /* the collinear filter */
    BIF(!((int32_t)T4 < (int32_t)S1), C000, BFB8);
    BLOCK(BFB8);
    BIF(T4 + 1u == S1, BFE8, BFC0);
    BLOCK(BFC0);
    LW(V0, PT(T4 + 1u), BFC0);
    LW(V1, PT(T4 + 1u) + 4u, BFC0);
    SAVE(16, V0, BFC0);
    SAVE(20, V1, BFC0);
    LW(A0, PT(0), BFC0);
    LW(A1, PT(0) + 4u, BFC0);
    LW(A2, PT(T4), BFC0);
    LW(A3, PT(T4) + 4u, BFC0);
    BCALL(BOOT_TURN, BFDC);
    BIF(V0 == 0, BFF4, BFE8);
    BLOCK(BFE8);
    LW(V0, PT(T4), BFE8);
    LW(V1, PT(T4) + 4u, BFE8);
    SW(PT(T5), V0, BFE8);
    SW(PT(T5) + 4u, V1, BFE8);
    T5 += 1u;
    BLOCK(BFF4);
    T4 += 1u;
    BLOCK(BFFC);
    BGOTO(BFA4);
    BLOCK(C000);
    V0 = T5;
    BIF((int32_t)T5 < 3, C0C8, C00C);
    BLOCK(C00C); /* the stack at p + 64: the first three points */
    for (uint32_t i = 0; i < 3; ++i) {
        LW(V0, PT(i), C00C);
        LW(V1, PT(i) + 4u, C00C);
        SW(PT(8u + i), V0, C00C);
        SW(PT(8u + i) + 4u, V1, C00C);
    }
    T4 = 2;        /* top */
    T6 = PT(3);    /* next input */
    T7 = PT(T5);   /* end */
    BLOCK(C03C);
    BIF(T6 == T7, C0A4, C044);
    BLOCK(C044);
    LW(V0, T6, C044);
    LW(V1, T6 + 4u, C044);
    SAVE(16, V0, C044);
    SAVE(20, V1, C044);
    LW(A0, PT(8u + T4 - 1u), C044);
    LW(A1, PT(8u + T4 - 1u) + 4u, C044);
    LW(A2, PT(8u + T4), C044);
    LW(A3, PT(8u + T4) + 4u, C044);
    BCALL(BOOT_TURN, C064);
    BIF(V0 != 0xFFFFFFFFu, C09C, C06C);
    BLOCK(C06C); /* push */
    T4 += 1u;
    LW(V0, T6, C06C);
    LW(V1, T6 + 4u, C06C);
    SW(PT(8u + T4), V0, C06C);
    SW(PT(8u + T4) + 4u, V1, C06C);
    T6 += 8u;
    BGOTO(C03C);
    BLOCK(C09C); /* pop */
    T4 -= 1u;
    BGOTO(C044);
    BLOCK(C0A4);
    V0 = T4 + 1u;
    BGOTO(C0C8);
    BLOCK(C0C4);
    V0 = T5;
    BLOCK(C0C8);
    LOAD(S0, 28, C0C8);
    LOAD(S1, 32, C0C8);
    LOAD(RA, 36, C0C8);
    UNFRAME(40);
    PSX_JUMP(RA);
}
#undef PT
