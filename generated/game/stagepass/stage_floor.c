/* The arena floor: its layout at round set-up (concentric rings or a
 * rectangular grid of vertices, 100 cells of a packet per frame buffer and
 * four corner indices) and its drawing every frame (each vertex projected
 * with the transform the scene left loaded, the cells' corners filled from
 * the projected points and linked into entry 1 of table B).
 *
 * Only the entries are given: call returns and loop heads are synthetic and
 * the charges estimates. */
#include "stage_draw.h"

/* ---- Layout ------------------------------------------------------------------ */

enum {
    C_53430 = PSX_KCOST(14, 1),
    C_53434 = PSX_KCOST(16, 0),
    C_53438 = PSX_KCOST(14, 0),
    C_5343C = PSX_KCOST(16, 0),
    C_53440 = PSX_KCOST(14, 0),
    C_53444 = PSX_KCOST(30, 0),
    C_53448 = PSX_KCOST(4, 0),
    C_5344C = PSX_KCOST(4, 0),
    C_53450 = PSX_KCOST(4, 0),
    C_53454 = PSX_KCOST(6, 0),
};

/* s0 = the ring layout flag, s1 = ring (or row), s2 = vertex or cell
 * counter, s3 = its address, s4 = the spoke's angle, s5 = the cosine. */
/* r x the cosine or sine, then x 1200, both products in 32 bits through
 * the multiply unit. */
#define RADIUS_PRODUCT(dst, r_, trig) \
    do {                              \
        PSX_MULT((r_), (trig));       \
        MFLO(dst);                    \
        PSX_MULT((dst), 1200u);       \
        MFLO(dst);                    \
    } while (0)

PSX_ROUTINE(func_80053430) {
    PSX_ENTER(func_80053430);
    BLOCK(53430);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 53430);
    S0 = LW(FLAG_WORD) & 1u;
    S2 = 0u;
    S3 = FLOOR_VERTICES;
    if (S0 == 0u) goto grid;
    /* Six rings of twenty spokes, 1200 units apart: ring s1, spoke
     * s2 - 20 x s1; the spoke's angle is the compiler's division by 20. */
    S1 = 0u;
    SBLOCK(53434);
    S4 = DIVS_20((S2 - 20u * S1) * 4096u);
    A0 = S4;
    SCALL(F_COSINE, 53438);
    RADIUS_PRODUCT(T0, S1, V0);
    SH(S3, DIV4096(T0), 53438);
    SH(S3 + 2u, 0u, 53438);
    A0 = S4;
    SCALL(F_SINE, 5343C);
    RADIUS_PRODUCT(T0, S1, V0);
    SH(S3 + 4u, DIV4096(T0), 5343C);
    S2 += 1u;
    S3 += 8u;
    if (S2 - 20u * S1 == 20u) S1 += 1u;
    if (S2 < 120u) RGOTO(53434);
    goto cells;
grid:
    /* Eleven rows of eleven vertices, 1000 units across and 1500 deep:
     * row s1, column s2 - 11 x s1. */
    S1 = 0u;
    SBLOCK(53440);
    SH(S3, (S2 - 11u * S1) * 1000u - 5000u, 53440);
    SH(S3 + 2u, 0u, 53440);
    SH(S3 + 4u, S1 * 1500u - 7500u, 53440);
    S2 += 1u;
    S3 += 8u;
    if (S2 - 11u * S1 == 11u) S1 += 1u;
    if (S2 < 121u) RGOTO(53440);
cells:
    S2 = 0u;
    SBLOCK(53444);
    S3 = FLOOR_CELLS + 80u * S2;
    /* The quotient by 20 or 10 by the multiply-high: hi and lo keep the
     * last cell's product. */
    PSX_MULT(S2, 0x66666667u);
    MFHI(T4);
    if (S0 != 0u) {
        /* The band between two rings closes on its first spoke. */
        T4 = SRA(T4, 3) - SRA(S2, 31);
        T0 = S2;
        T1 = S2 + 1u;
        T2 = S2 + 20u;
        T3 = S2 + 21u;
        if (S2 - 20u * T4 == 19u) {
            T1 -= 20u;
            T3 -= 20u;
        }
    } else {
        T4 = SRA(T4, 2) - SRA(S2, 31);
        T0 = 11u * T4 + (S2 - 10u * T4);
        T1 = T0 + 1u;
        T2 = T0 + 11u;
        T3 = T0 + 12u;
    }
    SH(S3 + 72u, T0, 53444);
    SH(S3 + 74u, T1, 53444);
    SH(S3 + 76u, T2, 53444);
    SH(S3 + 78u, T3, 53444);
    A0 = S3;
    SCALL(F_GOURAUD_QUAD, 53448);
    A0 = S3;
    A1 = 0u;
    SCALL(F_SEMI, 5344C);
    A0 = S3 + 36u;
    SCALL(F_GOURAUD_QUAD, 53450);
    A0 = S3 + 36u;
    A1 = 0u;
    SCALL(F_SEMI, 53454);
    S2 += 1u;
    if (S2 < 100u) RGOTO(53444);
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

/* ---- Drawing ------------------------------------------------------------------ */

enum {
    C_53814 = PSX_KCOST(14, 1),
    C_53818 = PSX_KCOST(16, 2),
    C_5381C = PSX_KCOST(40, 16),
    C_53820 = PSX_KCOST(4, 0),
};

/* s0 = vertex or cell counter, s1 = its address. */
PSX_ROUTINE(func_80053814) {
    PSX_ENTER(func_80053814);
    BLOCK(53814);
    FRAME_OPEN(0x38u, 0x18u, 7, 0, 53814);
    if (SLT(0u, LW(CAMERA_WORD))) goto done;
    S0 = 0u;
    SBLOCK(53818);
    S1 = FLOOR_VERTICES + 8u * S0;
    LWC2(0, S1);
    LWC2(1, S1 + 4u);
    COP2(0x180001u);
    SWC2(14, FLOOR_PROJECTED + 4u * S0, 53818);
    CFC2(T0, 31);
    SW(SP + 16u, T0, 53818);
    /* A point the coprocessor could not project goes to the bottom edge. */
    if (SLT(T0, 0u)) SH(FLOOR_PROJECTED + 4u * S0 + 2u, 240u, 53818);
    S0 += 1u;
    if (S0 < 121u) RGOTO(53818);
    S0 = 0u;
    SBLOCK(5381C);
    S1 = FLOOR_CELLS + 80u * S0;
    T4 = S1 + 36u * LW(BUFFER_INDEX);
    T0 = FLOOR_PROJECTED + 4u * LH(S1 + 72u);
    T1 = FLOOR_PROJECTED + 4u * LH(S1 + 74u);
    T2 = FLOOR_PROJECTED + 4u * LH(S1 + 76u);
    T3 = FLOOR_PROJECTED + 4u * LH(S1 + 78u);
    SH(T4 + 8u, LHU(T0), 5381C);
    SH(T4 + 16u, LHU(T1), 5381C);
    SH(T4 + 24u, LHU(T2), 5381C);
    SH(T4 + 32u, LHU(T3), 5381C);
    SH(T4 + 10u, LHU(T0 + 2u), 5381C);
    SH(T4 + 18u, LHU(T1 + 2u), 5381C);
    SH(T4 + 26u, LHU(T2 + 2u), 5381C);
    SH(T4 + 34u, LHU(T3 + 2u), 5381C);
    A0 = LW(0x8010E9F4u + 20u * LW(BUFFER_INDEX)) + 4u;
    A1 = T4;
    SCALL(F_LINK, 53820);
    S0 += 1u;
    if (S0 < 100u) RGOTO(5381C);
done:
    FRAME_CLOSE(0x38u, 0x18u, 7, 0);
    RETURN();
}
