/* The boot program's byte fill and its fixed-point maths: the cosine table
 * and look-up, rotation matrices, matrix products, scaling, matrix times
 * vector, the depth row, the signed Q24 division and the colour blend.
 * Q24 values have 24 fraction bits; a product is formed from lo and hi as
 * the guest does, (lo >> 24) | (hi << 8). */
#include "boot_program.h"

/* ---- Byte fill: v0 = a0; the low byte of a1 into a2 bytes from a0. ---- */

enum {
    C_B160 = PSX_KSPAN(0xB160, 0xB16C, 0), C_B16C = PSX_KSPAN(0xB16C, 0xB174, 0),
    C_B174 = PSX_KSPAN(0xB174, 0xB17C, 0), C_B17C = PSX_KSPAN(0xB17C, 0xB184, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B160) {
    PSX_ENTER(Zovirarodu_func_1FC0B160);
    PSX_BLOCK(C_B160);
    A2 = A0 + A2;
    V0 = A0;
    V1 = A0;
    BLOCK(B16C); /* v1 is one past the byte to store */
    V1 += 1u;
    BIF(V1 - 1u == A2, B174, B17C);
    BLOCK(B17C);
    SB(V1 - 1u, A1, B17C);
    BGOTO(B16C);
    BLOCK(B174);
    PSX_JUMP(RA);
}

/* ---- The cosine table: a quarter wave of 512 Q24 words by the recurrence
 * cos((n+1)t) = 2 cos(t) cos(nt) - cos((n-1)t), cos(t) = 1 - 79/2^24. ---- */

enum {
    C_B8CC = PSX_KSPAN(0xB8CC, 0xB8EC, 0), C_B8EC = PSX_KSPAN(0xB8EC, 0xB920, 2),
    C_B920 = PSX_KSPAN(0xB920, 0xB928, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B8CC) {
    PSX_ENTER(Zovirarodu_func_1FC0B8CC);
    PSX_BLOCK(C_B8CC);
    A0 = BOOT_COS_TABLE;
    A1 = 0x01000000u - 79u;
    V0 = 0x01000000u;
    SW(A0, V0, B8CC);
    SW(A0 + 4u, A1, B8CC);
    V1 = A0;                /* p */
    A2 = A0 + 2032u;        /* the last p */
    BLOCK(B8EC);
    LW(T0, V1 + 4u, B8EC);  /* x(n) */
    LW(T1, V1, B8EC);       /* x(n-1) */
    PSX_MULT(T0, A1);
    MFLO(T2);
    MFHI(T3);
    T2 = ((T2 >> 23) | (T3 << 9)) - T1;
    SW(V1 + 8u, T2, B8EC);
    V1 += 4u;
    BIF(V1 - 4u != A2, B8EC, B920);
    BLOCK(B920);
    SW(A0 + 2044u, 0, B920);
    PSX_JUMP(RA);
}

/* ---- Cosine of a 2048-step angle from the quarter wave. The mirrored
 * indices are 1023 - i and 2047 - i. ---- */

enum {
    C_C354 = PSX_KSPAN(0xC354, 0xC368, 0), C_C368 = PSX_KSPAN(0xC368, 0xC37C, 1),
    C_C37C = PSX_KSPAN(0xC37C, 0xC388, 0), C_C388 = PSX_KSPAN(0xC388, 0xC38C, 0),
    C_C38C = PSX_KSPAN(0xC38C, 0xC3A0, 1), C_C3A0 = PSX_KSPAN(0xC3A0, 0xC3AC, 1),
    C_C3AC = PSX_KSPAN(0xC3AC, 0xC3B4, 1), C_C3B4 = PSX_KSPAN(0xC3B4, 0xC3C0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0C354) {
    PSX_ENTER(Zovirarodu_func_1FC0C354);
    PSX_BLOCK(C_C354);
    A1 = A0 & 0x7FFu;
    V1 = A0 & 0x600u;
    BIF(V1 != 0, C37C, C368);
    BLOCK(C368);
    LW(V0, BOOT_COS_TABLE + 4u * A1, C368);
    PSX_JUMP(RA);
    BLOCK(C37C);
    V1 = A0 & 0x400u;
    BIF(V1 == 0, C3A0, C388);
    BLOCK(C388);
    BIF(!(A1 < 1536u), C3AC, C38C);
    BLOCK(C38C);
    LW(V0, BOOT_COS_TABLE + 4u * (A1 - 1024u), C38C);
    V0 = 0u - V0;
    PSX_JUMP(RA);
    BLOCK(C3A0);
    LW(V0, BOOT_COS_TABLE + 4u * (1023u - A1), C3A0);
    BGOTO(C3B4);
    BLOCK(C3AC);
    LW(V0, BOOT_COS_TABLE + 4u * (2047u - A1), C3AC);
    PSX_JUMP(RA);
    BLOCK(C3B4);
    V0 = 0u - V0;
    PSX_JUMP(RA);
}

/* ---- Rotation matrix about axis a2 (tested 1, 2, 0) by the angle a1 into
 * a0; any other axis writes nothing. The cosine keeps t0, t1, t2 and a3. */

enum {
    C_C3C0 = PSX_KSPAN(0xC3C0, 0xC3DC, 0), C_C3DC = PSX_KSPAN(0xC3DC, 0xC3E0, 0),
    C_C3E0 = PSX_KSPAN(0xC3E0, 0xC3E8, 0), C_C3E8 = PSX_KSPAN(0xC3E8, 0xC3F4, 0),
    C_C3F4 = PSX_KSPAN(0xC3F4, 0xC400, 0), C_C400 = PSX_KSPAN(0xC400, 0xC408, 0),
    C_C408 = PSX_KSPAN(0xC408, 0xC410, 0), C_C410 = PSX_KSPAN(0xC410, 0xC434, 0),
    C_C434 = PSX_KSPAN(0xC434, 0xC438, 0), C_C438 = PSX_KSPAN(0xC438, 0xC448, 0),
    C_C448 = PSX_KSPAN(0xC448, 0xC450, 0), C_C450 = PSX_KSPAN(0xC450, 0xC47C, 0),
    C_C47C = PSX_KSPAN(0xC47C, 0xC4A8, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0C3C0) {
    PSX_ENTER(Zovirarodu_func_1FC0C3C0);
    PSX_BLOCK(C_C3C0);
    FRAME(24);
    SAVE(20, RA, C3C0);
    A3 = A0;
    T0 = A1;
    T1 = A2;
    A0 = A1 & 0x7FFu;
    BIF((T0 & 0x600u) != 0, C3E0, C3DC);
    BLOCK(C3DC);
    A0 += 1536u;
    BGOTO(C3E8);
    BLOCK(C3E0);
    A0 -= 512u;
    BLOCK(C3E8);
    BCALL(BOOT_COSINE, C3F4);
    T2 = V0; /* sine */
    A0 = T0;
    BCALL(BOOT_COSINE, C400); /* v0 = cosine */
    BIF(T1 == 1u, C434, C408);
    BLOCK(C408);
    BIF(T1 == 2u, C448, C410);
    BLOCK(C410);
    BIF(T1 != 0u, C47C, C450);
    BLOCK(C434); /* axis 1: c, 0, -s, 0, 1, 0, s, 0, c */
    SW(A3 + 8u, 0u - T2, C434);
    BLOCK(C438);
    SW(A3 + 0u, V0, C438);
    SW(A3 + 4u, 0, C438);
    SW(A3 + 12u, 0, C438);
    SW(A3 + 16u, 0x01000000u, C438);
    SW(A3 + 20u, 0, C438);
    SW(A3 + 24u, T2, C438);
    SW(A3 + 28u, 0, C438);
    SW(A3 + 32u, V0, C438);
    BGOTO(C47C);
    BLOCK(C448); /* axis 2: c, s, 0, -s, c, 0, 0, 0, 1 */
    SW(A3 + 4u, T2, C448);
    SW(A3 + 0u, V0, C448);
    SW(A3 + 16u, V0, C448);
    SW(A3 + 8u, 0, C448);
    SW(A3 + 12u, 0u - T2, C448);
    SW(A3 + 20u, 0, C448);
    SW(A3 + 24u, 0, C448);
    SW(A3 + 28u, 0, C448);
    SW(A3 + 32u, 0x01000000u, C448);
    BGOTO(C47C);
    BLOCK(C450); /* axis 0: 1, 0, 0, 0, c, s, 0, -s, c */
    SW(A3 + 20u, T2, C450);
    SW(A3 + 0u, 0x01000000u, C450);
    SW(A3 + 4u, 0, C450);
    SW(A3 + 8u, 0, C450);
    SW(A3 + 12u, 0, C450);
    SW(A3 + 16u, V0, C450);
    SW(A3 + 24u, 0, C450);
    SW(A3 + 28u, 0u - T2, C450);
    SW(A3 + 32u, V0, C450);
    BLOCK(C47C);
    LOAD(RA, 20, C47C);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- C = B x A (a0 = A, a1 = B, a2 = C); all eighteen inputs are loaded
 * before the first store, so C may be A or B. s0..s6 are saved. ---- */

enum { C_C4A8 = PSX_KSPAN(0xC4A8, 0xC828, 25) };
PSX_ROUTINE(Zovirarodu_func_1FC0C4A8) {
    PSX_ENTER(Zovirarodu_func_1FC0C4A8);
    PSX_BLOCK(C_C4A8);
    uint32_t a[9], b[9], c[9];
    FRAME(32);
    for (uint32_t i = 0; i < 7; ++i) SAVE(4u + 4u * i, r[PSX_REG_S0 + i], C4A8);
    for (uint32_t i = 0; i < 9; ++i) {
        LW(a[i], A0 + 4u * i, C4A8);
        LW(b[i], A1 + 4u * i, C4A8);
    }
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t p0, p1, p2;
            Q24(p0, b[3 * row], a[k]);
            Q24(p1, b[3 * row + 1], a[3 + k]);
            Q24(p2, b[3 * row + 2], a[6 + k]);
            c[3 * row + k] = p0 + p1 + p2;
        }
    }
    for (uint32_t i = 0; i < 9; ++i) SW(A2 + 4u * i, c[i], C4A8);
    for (uint32_t i = 0; i < 7; ++i) LOAD(r[PSX_REG_S0 + i], 4u + 4u * i, C4A8);
    V0 = c[8];
    UNFRAME(32);
    PSX_JUMP(RA);
}

/* ---- m[i] = P(m[i], a1) in place, each stored before the next load. ---- */

enum { C_C828 = PSX_KSPAN(0xC828, 0xC970, 9) };
PSX_ROUTINE(Zovirarodu_func_1FC0C828) {
    PSX_ENTER(Zovirarodu_func_1FC0C828);
    PSX_BLOCK(C_C828);
    for (uint32_t i = 0; i < 9; ++i) {
        LW(V1, A0 + 4u * i, C828);
        Q24(V0, V1, A1);
        SW(A0 + 4u * i, V0, C828);
    }
    PSX_JUMP(RA);
}

/* ---- r = M v (a0 = M, a1 = v, a2 = r): y, then z, then x stored. ---- */

enum { C_C970 = PSX_KSPAN(0xC970, 0xCAB0, 12) };
PSX_ROUTINE(Zovirarodu_func_1FC0C970) {
    PSX_ENTER(Zovirarodu_func_1FC0C970);
    PSX_BLOCK(C_C970);
    uint32_t m[9], v[3], p0, p1, p2, out[3];
    for (uint32_t i = 0; i < 9; ++i) LW(m[i], A0 + 4u * i, C970);
    for (uint32_t i = 0; i < 3; ++i) LW(v[i], A1 + 4u * i, C970);
    for (uint32_t row = 0; row < 3; ++row) {
        Q24(p0, m[3 * row + 1], v[1]);
        Q24(p1, m[3 * row], v[0]);
        Q24(p2, m[3 * row + 2], v[2]);
        out[row] = p0 + p1 + p2;
    }
    SW(A2 + 4u, out[1], C970);
    SW(A2 + 8u, out[2], C970);
    SW(A2 + 0u, out[0], C970);
    V0 = out[0];
    PSX_JUMP(RA);
}

/* ---- v0 = P(M[7], v.y) + P(M[6], v.x) + P(M[8], v.z). ---- */

enum { C_CAB0 = PSX_KSPAN(0xCAB0, 0xCB20, 6) };
PSX_ROUTINE(Zovirarodu_func_1FC0CAB0) {
    PSX_ENTER(Zovirarodu_func_1FC0CAB0);
    PSX_BLOCK(C_CAB0);
    uint32_t m6, m7, m8, x, y, z, p0, p1, p2;
    LW(m7, A0 + 28u, CAB0);
    LW(y, A1 + 4u, CAB0);
    LW(m6, A0 + 24u, CAB0);
    LW(x, A1, CAB0);
    LW(m8, A0 + 32u, CAB0);
    LW(z, A1 + 8u, CAB0);
    Q24(p0, m7, y);
    Q24(p1, m6, x);
    Q24(p2, m8, z);
    V0 = p0 + p1 + p2;
    PSX_JUMP(RA);
}

/* ---- Signed Q24 division v0 = x / y (a0 = x, a1 = y): a restoring
 * long division of |x| * 2^24 by |y|, truncated toward zero. Registers:
 * t0 sign, v1:t1 the dividend H:L, a2:a3 the divisor D, t2:t3 the bit B,
 * v0 the quotient. ---- */

enum {
    C_CB20 = PSX_KSPAN(0xCB20, 0xCB28, 0), C_CB28 = PSX_KSPAN(0xCB28, 0xCB30, 0),
    C_CB30 = PSX_KSPAN(0xCB30, 0xCB38, 0), C_CB38 = PSX_KSPAN(0xCB38, 0xCB40, 0),
    C_CB40 = PSX_KSPAN(0xCB40, 0xCB54, 0), C_CB54 = PSX_KSPAN(0xCB54, 0xCB5C, 0),
    C_CB5C = PSX_KSPAN(0xCB5C, 0xCB60, 0), C_CB60 = PSX_KSPAN(0xCB60, 0xCB78, 0),
    C_CB78 = PSX_KSPAN(0xCB78, 0xCB84, 0), C_CB84 = PSX_KSPAN(0xCB84, 0xCB88, 0),
    C_CB88 = PSX_KSPAN(0xCB88, 0xCBA4, 0), C_CBA4 = PSX_KSPAN(0xCBA4, 0xCBAC, 0),
    C_CBAC = PSX_KSPAN(0xCBAC, 0xCBB4, 0), C_CBB4 = PSX_KSPAN(0xCBB4, 0xCBBC, 0),
    C_CBBC = PSX_KSPAN(0xCBBC, 0xCBC4, 0), C_CBC4 = PSX_KSPAN(0xCBC4, 0xCBCC, 0),
    C_CBCC = PSX_KSPAN(0xCBCC, 0xCBD4, 0), C_CBD4 = PSX_KSPAN(0xCBD4, 0xCBD8, 0),
    C_CBD8 = PSX_KSPAN(0xCBD8, 0xCBE0, 0), C_CBE0 = PSX_KSPAN(0xCBE0, 0xCBE8, 0),
    C_CBE8 = PSX_KSPAN(0xCBE8, 0xCBF0, 0), C_CBF0 = PSX_KSPAN(0xCBF0, 0xCC08, 0),
    C_CC08 = PSX_KSPAN(0xCC08, 0xCC0C, 0), C_CC0C = PSX_KSPAN(0xCC0C, 0xCC30, 0),
    C_CC30 = PSX_KSPAN(0xCC30, 0xCC40, 0),
};
#define D_HI A2
#define D_LO A3
#define B_HI T2
#define B_LO T3
/* D < H:L and D <= H:L as unsigned 64-bit pairs. */
#define D_BELOW() (D_HI < V1 || (D_HI == V1 && D_LO < T1))
#define D_NOT_ABOVE() (D_HI < V1 || (D_HI == V1 && D_LO <= T1))
PSX_ROUTINE(Zovirarodu_func_1FC0CB20) {
    PSX_ENTER(Zovirarodu_func_1FC0CB20);
    PSX_BLOCK(C_CB20);
    T0 = 1;
    BIF((int32_t)A0 >= 0, CB30, CB28);
    BLOCK(CB28);
    A0 = 0u - A0;
    T0 = 0xFFFFFFFFu;
    BLOCK(CB30);
    V1 = (uint32_t)((int32_t)A0 >> 8);
    BIF((int32_t)A1 >= 0, CB40, CB38);
    BLOCK(CB38);
    A1 = 0u - A1;
    T0 = 0u - T0;
    BLOCK(CB40);
    T1 = A0 << 24;
    V0 = 0;
    BIF(V1 < A1, CB60, CB54);
    BLOCK(CB54); /* H >= y: keep the remainder of H / y */
    ZERO_CHECK(A1, 0x8003265Cu);
    BLOCK(CB5C);
    PSX_DIVU(V1, A1);
    MFHI(V1);
    BLOCK(CB60);
    D_HI = 0;
    D_LO = A1;
    B_HI = 0;
    B_LO = 1;
    BLOCK(CB78); /* widen the divisor while it stays below the dividend */
    BIF((int32_t)D_HI < 0, CBA4, CB84);
    BLOCK(CB84);
    BIF((D_HI | D_LO) == 0, CBA4, CB88);
    BLOCK(CB88);
    if (!D_BELOW()) BGOTO(CBA4);
    D_HI = (D_HI << 1) | (D_LO >> 31);
    D_LO <<= 1;
    B_HI = (B_HI << 1) | (B_LO >> 31);
    B_LO <<= 1;
    BGOTO(CB78);
    BLOCK(CBA4); /* the subtract loop */
    BIF(D_HI > V1, CBE8, CBAC);
    BLOCK(CBAC);
    BIF(D_HI < V1, CBBC, CBB4);
    BLOCK(CBB4);
    BIF(D_LO > T1, CBE8, CBBC);
    BLOCK(CBBC);
    V1 = V1 - D_HI - (T1 < D_LO ? 1u : 0u);
    BLOCK(CBC4);
    T1 -= D_LO;
    BLOCK(CBCC);
    V0 += B_LO;
    BLOCK(CBD4);
    BLOCK(CBD8);
    BLOCK(CBE0);
    BLOCK(CBE8);
    D_LO = (D_LO >> 1) | (D_HI << 31);
    D_HI >>= 1;
    B_LO = (B_LO >> 1) | (B_HI << 31);
    B_HI >>= 1;
    BLOCK(CBF0);
    BIF((B_HI | B_LO) != 0, CBA4, CC08);
    BLOCK(CC08);
    BLOCK(CC0C);
    PSX_MULT(T0, V0);
    MFLO(V0);
    BLOCK(CC30);
    PSX_JUMP(RA);
}
#undef D_BELOW
#undef D_NOT_ABOVE
#undef D_HI
#undef D_LO
#undef B_HI
#undef B_LO

/* ---- Colour blend: dest[i] = (first[i] (256 - t) + second[i] t) >> 8,
 * a0 = dest, a1..a3 the first colour, sp+16..24 the second (low bytes),
 * sp+28 = t. ---- */

enum { C_C2C8 = PSX_KSPAN(0xC2C8, 0xC354, 4) };
PSX_ROUTINE(Zovirarodu_func_1FC0C2C8) {
    PSX_ENTER(Zovirarodu_func_1FC0C2C8);
    PSX_BLOCK(C_C2C8);
    uint32_t t, u, second, first_part;
    LW(t, SP + 28u, C2C8);
    u = 256u - t;
    const uint32_t first[3] = {A1, A2, A3};
    for (uint32_t i = 0; i < 3; ++i) {
        PSX_LBU(second, SP + 16u + 4u * i);
        PSX_MULT(first[i], u);
        MFLO(first_part);
        PSX_MULT(second, t);
        MFLO(V0);
        V0 = (first_part + V0) >> 8;
        SB(A0 + i, V0, C2C8);
    }
    PSX_JUMP(RA);
}
