/* The characters' shared angle, movement and search routines: heading from
 * direction bits and back, the object and character reach searches, the
 * bounded turn toward a target, the heading between two records (and the
 * turn to face one), and the movement step along the heading with gravity.
 * Only the entries are known addresses; call returns and loop heads are
 * synthetic and the charges estimates (../README.md). */
#include "chr.h"

#define DIRECTION_HEADINGS 0x80010904u
#define DIRECTION_BITS 0x80010924u

/* ---- Direction bits ---------------------------------------------------------------- */

enum { C_2B668 = PSX_KCOST(14, 2) };

/* Heading of direction bits 12..15 of a0 relative to the camera, or the
 * table's negative entry. */
PSX_ROUTINE(func_8002B668) {
    PSX_ENTER(func_8002B668);
    BLOCK(2B668);
    V0 = LH(DIRECTION_HEADINGS + ((A0 >> 12) & 0xFu) * 2u);
    if (!SLT(V0, 0u)) V0 = (V0 - LHU(CAMERA)) & 0xFFFu;
    RETURN();
}

enum { C_2B730 = PSX_KCOST(12, 2) };

/* The direction bits of the 0x200-wide sector a heading falls in. */
PSX_ROUTINE(func_8002B730) {
    PSX_ENTER(func_8002B730);
    BLOCK(2B730);
    V0 = LW(CAMERA) + SX16(A0) + 0x100u;
    V0 = LW(DIRECTION_BITS + (((V0 & 0xFFFu) >> 9) << 2));
    RETURN();
}

/* ---- Turn toward ------------------------------------------------------------------- */

enum { C_2B7C0 = PSX_KCOST(20, 0) };

/* Steps angle a1 toward a0 by at most a2, the shorter way about the
 * circle; within a step either way the target itself. */
PSX_ROUTINE(func_8002B7C0) {
    PSX_ENTER(func_8002B7C0);
    BLOCK(2B7C0);
    T0 = SX16(A0);
    A3 = T0 - SX16(A1);
    if (SLT(A3, 0u)) A3 = 0u - A3;
    A3 = SX16(A3);
    V1 = SX16(A2);
    V0 = T0;
    if (!SLT(V1, A3)) RETURN();
    if (!SLT(A3, 0x1000u - V1)) RETURN();
    if (((A0 - A1) & 0xFFFu) < 0x800u)
        V0 = (A1 + A2) & 0xFFFu;
    else
        V0 = (A1 - A2) & 0xFFFu;
    RETURN();
}

/* ---- Reach searches ---------------------------------------------------------------- */

enum {
    C_2B834 = PSX_KCOST(20, 4),
    C_2B838 = PSX_KCOST(8, 1),
    C_2B83C = PSX_KCOST(300, 200),
};

/* The first free-standing object record in state 0 within reach of a
 * point 255 units ahead along the input's heading (or of the record
 * itself). s0 = record, s1 = x, s2 = z, s3 = heading. */
PSX_ROUTINE(func_8002B834) {
    PSX_ENTER(func_8002B834);
    BLOCK(2B834);
    CHR_OPEN(0x28u, 4, 2B834);
    S0 = A0;
    S1 = LHU(S0 + 0x18u);
    S2 = LHU(S0 + 0x20u);
    V0 = LH(DIRECTION_HEADINGS + ((A1 >> 12) & 0xFu) * 2u);
    if (SLT(V0, 0u)) goto scan;
    S3 = (V0 - LHU(CAMERA)) & 0xFFFu;
    A0 = S3;
    SCALL(F_SINE, 2B838);
    S1 -= FIX12(V0 * 255u);
    A0 = S3;
    SCALL(F_COSINE, 2B83C);
    S2 -= FIX12(V0 * 255u);
scan:
    S1 = SX16(S1);
    S2 = SX16(S2);
    V0 = 0u;
    for (T2 = FIRST_OBJECT; T2 < FIRST_OBJECT + 48u * 0x80u; T2 += 0x80u) {
        if (LW(T2 + 0x78u) != 0u) continue;
        T3 = LW(T2 + 0x54u);
        if ((LHU(T3 + 0x0Eu) & 0x40u) != 0u || LH(T3 + 0x42u) != 0u || T3 == 0u) continue;
        T4 = S1 - LW(T2 + 0x18u);
        T5 = S2 - LW(T2 + 0x20u);
        T6 = LH(S0 + 0x68u) + LH(T2 + 0x68u) + 10u;
        const uint32_t d_ = MUL_ADD(T4, T4, T5, T5);
        if (SLT(MUL(T6, T6), d_)) continue;
        V0 = T2;
        break;
    }
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum { C_2BA4C = PSX_KCOST(300, 260) };

/* The first other character on the ground within reach: a knocked-out one
 * in state 6, never one in state 0x14 or 0x19 on, in mode 14 or excluded
 * from the target search. */
PSX_ROUTINE(func_8002BA4C) {
    PSX_ENTER(func_8002BA4C);
    BLOCK(2BA4C);
    T0 = SX16(LHU(A0 + 0x18u));
    T1 = SX16(LHU(A0 + 0x20u));
    V0 = 0u;
    for (T2 = 0u; T2 < LBU(CHAR_COUNT); ++T2) {
        T3 = RECORD(T2);
        T4 = LW(T3 + 0x54u);
        if (T3 == A0 || T4 == 0u) continue;
        T5 = LH(T4 + 0x42u);
        if (T5 == 6u && LH(SIDE(LBU(T3 + 0x60u)) + 0x04u) != 0u) continue;
        if (!SLT(T5, 0x19u) || T5 == 0x14u) continue;
        if (LB(SIDE(T2) + 0x15u) == 14u) continue;
        if ((LHU(T4 + 0x0Eu) & 0x400u) != 0u) continue;
        T6 = LH(T3 + 0x6Au);
        if (T6 == 0u) T6 = LH(T3 + 0x68u);
        T6 += LH(A0 + 0x68u) + 10u;
        T7 = T0 - LW(T3 + 0x18u);
        T8 = T1 - LW(T3 + 0x20u);
        const uint32_t d_ = MUL_ADD(T7, T7, T8, T8);
        if (SLT(MUL(T6, T6), d_)) continue;
        if (SLT(LW(T3 + 0x1Cu), 0u)) continue;
        V0 = T3;
        break;
    }
    RETURN();
}

/* ---- Headings between records --------------------------------------------------------- */

/* dx and dz from record a0's ground position to a1's, each 16-bit. */
#define GROUND_DELTA()                                       \
    do {                                                     \
        A0 = SX16(LHU(A0 + 0x18u) - LHU(A1 + 0x18u));        \
        A1 = SX16(LHU(T0 + 0x20u) - LHU(A1 + 0x20u));        \
    } while (0)

enum {
    C_2BBB8 = PSX_KCOST(14, 4),
    C_2BBBC = PSX_KCOST(5, 1),
};

/* The heading that leads from record a0 toward record a1. */
PSX_ROUTINE(func_8002BBB8) {
    PSX_ENTER(func_8002BBB8);
    BLOCK(2BBB8);
    SP -= 0x18u;
    SAVE(0x10u, RA, 2BBB8);
    T0 = A0;
    GROUND_DELTA();
    SCALL(F_ATAN2, 2BBBC);
    V0 &= 0xFFFu;
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_2BC00 = PSX_KCOST(16, 4),
    C_2BC04 = PSX_KCOST(6, 0),
    C_2BC08 = PSX_KCOST(5, 2),
};

/* Record a0 turned to face record a1, its matrix rebuilt. s0 = a0. */
PSX_ROUTINE(func_8002BC00) {
    PSX_ENTER(func_8002BC00);
    BLOCK(2BC00);
    CHR_OPEN(0x18u, 1, 2BC00);
    S0 = A0;
    T0 = A0;
    GROUND_DELTA();
    SCALL(F_ATAN2, 2BC04);
    SH(S0 + 0x5Au, V0 & 0xFFFu, 2BC04);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2BC08);
    CHR_CLOSE(0x18u, 1);
    RETURN();
}

/* ---- Movement step --------------------------------------------------------------------- */

enum {
    C_2BCB4 = PSX_KCOST(12, 1),
    C_2BCB8 = PSX_KCOST(10, 3),
    C_2BCBC = PSX_KCOST(28, 9),
};

/* Node a1 moves along its heading at its ground speed, rises or falls by
 * its vertical speed, gains gravity and stops on the ground; record a0
 * takes the integer position. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002BCB4) {
    PSX_ENTER(func_8002BCB4);
    BLOCK(2BCB4);
    CHR_OPEN(0x20u, 2, 2BCB4);
    S0 = A0;
    S1 = A1;
    A0 = LH(S1 + 0x5Cu);
    SCALL(F_SINE, 2BCB8);
    SW(S1 + 0x18u, LW(S1 + 0x18u) - (MUL(V0, LH(S1 + 0x26u)) << 4), 2BCB8);
    A0 = LH(S1 + 0x5Cu);
    SCALL(F_COSINE, 2BCBC);
    SW(S1 + 0x20u, LW(S1 + 0x20u) - (MUL(V0, LH(S1 + 0x26u)) << 4), 2BCBC);
    SW(S0 + 0x18u, LH(S1 + 0x1Au), 2BCBC);
    SW(S0 + 0x20u, LH(S1 + 0x22u), 2BCBC);
    SW(S1 + 0x1Cu, LW(S1 + 0x1Cu) + LW(S1 + 0x28u), 2BCBC);
    SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x1C0000u, 2BCBC);
    if (SLT(0u, LW(S1 + 0x1Cu))) {
        SW(S1 + 0x28u, 0u, 2BCBC);
        SW(S1 + 0x1Cu, 0u, 2BCBC);
    }
    V0 = LH(S1 + 0x1Eu);
    SW(S0 + 0x1Cu, V0, 2BCBC);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
