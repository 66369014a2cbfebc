/* Fixed-point maths of the geometry library: sine and cosine of 4096-step
 * angles over the game's quarter-wave table, rotation matrices from three
 * angles (one over the game's sine/cosine word table, three over the sine
 * and cosine routines), in-place single-axis rotations, and the textured
 * four-point packet builder. Angles are 1/4096 turns, values 4096 = 1.0; a
 * product is the low word of the guest multiply, shifted right by 12
 * arithmetically, and elements are stored as their low halves. */
#include "generated/game/sdk_frame.h"

#define SINE_TABLE 0x8009B334u   /* quarter wave: 1025 signed halves */
#define SINCOS_WORDS 0x80097324u /* 4096 words: sine low half, cosine high half */
#define SINE 0x80063E3Cu
#define COSINE 0x80063F18u
#define LOOKUP 0x80063E78u

/* Arithmetic shift right by 12 of a 32-bit value. */
#define SRA12(v) ((uint32_t)((int32_t)(v) >> 12))

/* ---- Sine: the look-up of the masked magnitude, negated for a negative
 * angle. ---------------------------------------------------------------- */

enum {
    C_63E3C = PSX_KSPAN(0x63E3C, 0x63E48, 0),
    C_63E48 = PSX_KSPAN(0x63E48, 0x63E50, 0),
    C_63E50 = PSX_KSPAN(0x63E50, 0x63E58, 0),
    C_63E58 = PSX_KSPAN(0x63E58, 0x63E64, 0),
};

PSX_ROUTINE(func_80063E3C) {
    PSX_ENTER(func_80063E3C);
    BLOCK(63E3C);
    SP -= 24u;
    SW(SP + 16u, RA, 63E44);
    RIF(SLT(A0, 0), 63E58, 63E48);
    RBLOCK(63E48);
    A0 &= 0xFFFu;
    RCALL(LOOKUP, 63E50);
    PSX_JUMP(G(63E68));
    RBLOCK(63E58);
    A0 = (0u - A0) & 0xFFFu; /* 0x80000000 negates to itself and masks to 0 */
    PSX_CALL(LOOKUP, G(63E64));
}

enum { C_63E64 = PSX_KSPAN(0x63E64, 0x63E68, 0) };

/* Return point of the look-up for a negative angle. */
PSX_ROUTINE(func_80063E64) {
    PSX_ENTER(func_80063E64);
    BLOCK(63E64);
    V0 = 0u - V0;
    PSX_FALL_THROUGH(func_80063E68);
}

enum { C_63E68 = PSX_KSPAN(0x63E68, 0x63E78, 1) };

PSX_ROUTINE(func_80063E68) {
    PSX_ENTER(func_80063E68);
    BLOCK(63E68);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Quarter-wave look-up of a0 = 0..4095: $at ends on the entry read. -- */

enum {
    C_63E78 = PSX_KSPAN(0x63E78, 0x63E84, 0),
    C_63E84 = PSX_KSPAN(0x63E84, 0x63E8C, 0),
    C_63E8C = PSX_KSPAN(0x63E8C, 0x63EA4, 1),
    C_63EA4 = PSX_KSPAN(0x63EA4, 0x63EA8, 0),
};

PSX_ROUTINE(func_80063E78) {
    PSX_ENTER(func_80063E78);
    BLOCK(63E78);
    AT = SLT(A0, 2049);
    if (AT == 0) {
        AT = SLT(A0, 1025); /* the delay slot */
        PSX_JUMP(G(63EC8));
    }
    AT = SLT(A0, 1025);
    RBLOCK(63E84);
    RIF(AT == 0, 63EA4, 63E8C);
    RBLOCK(63E8C);
    V0 = A0 << 1;
    AT = SINE_TABLE + V0;
    V0 = LH(AT);
    PSX_JUMP(G(63F10));
    RBLOCK(63EA4);
    V0 = 2048;
    PSX_FALL_THROUGH(func_80063EA8);
}

enum { C_63EA8 = PSX_KSPAN(0x63EA8, 0x63EC8, 1) };

/* Second quadrant: T[2048 - a]. */
PSX_ROUTINE(func_80063EA8) {
    PSX_ENTER(func_80063EA8);
    BLOCK(63EA8);
    V0 = (V0 - A0) << 1;
    AT = SINE_TABLE + V0;
    V0 = LH(AT);
    PSX_JUMP(G(63F10));
}

enum {
    C_63EC8 = PSX_KSPAN(0x63EC8, 0x63ED4, 0),
    C_63ED4 = PSX_KSPAN(0x63ED4, 0x63EF8, 1),
    C_63EF8 = PSX_KSPAN(0x63EF8, 0x63F10, 1),
};

/* Third quadrant: -T[a - 2048] (the entry at 0x8009A334 + 2a); fourth:
 * -T[4096 - a] (the entry at 0x8009D334 - 2a). */
PSX_ROUTINE(func_80063EC8) {
    PSX_ENTER(func_80063EC8);
    BLOCK(63EC8);
    AT = SLT(A0, 3073);
    RIF(AT != 0, 63EF8, 63ED4);
    RBLOCK(63ED4);
    V0 = A0 << 1;
    AT = 0x8009D334u - V0;
    V0 = 0u - LH(AT);
    PSX_JUMP(G(63F10));
    RBLOCK(63EF8);
    V0 = A0 << 1;
    AT = 0x8009A334u + V0;
    V0 = 0u - LH(AT);
    PSX_FALL_THROUGH(func_80063F10);
}

enum { C_63F10 = PSX_KSPAN(0x63F10, 0x63F18, 0) };

PSX_ROUTINE(func_80063F10) {
    PSX_ENTER(func_80063F10);
    BLOCK(63F10);
    RETURN();
}

enum { C_63F14 = PSX_KSPAN(0x63F14, 0x63F18, 0) };

/* The look-up's empty delay-slot word as an entry of its own. */
PSX_ROUTINE(func_80063F14) {
    PSX_ENTER(func_80063F14);
    BLOCK(63F14);
    PSX_FALL_THROUGH(func_80063F18);
}

/* ---- Cosine: folds the magnitude itself; $a0 ends on it masked. ---------- */

enum {
    C_63F18 = PSX_KSPAN(0x63F18, 0x63F20, 0),
    C_63F20 = PSX_KSPAN(0x63F20, 0x63F24, 0),
    C_63F24 = PSX_KSPAN(0x63F24, 0x63F34, 0),
    C_63F34 = PSX_KSPAN(0x63F34, 0x63F3C, 1),
    C_63F3C = PSX_KSPAN(0x63F3C, 0x63F5C, 0),
    C_63F5C = PSX_KSPAN(0x63F5C, 0x63F78, 1),
    C_63F78 = PSX_KSPAN(0x63F78, 0x63F84, 0),
    C_63F84 = PSX_KSPAN(0x63F84, 0x63FA0, 1),
    C_63FA0 = PSX_KSPAN(0x63FA0, 0x63FC0, 1),
    C_63FC0 = PSX_KSPAN(0x63FC0, 0x63FC8, 0),
};

PSX_ROUTINE(func_80063F18) {
    PSX_ENTER(func_80063F18);
    BLOCK(63F18);
    RIF(!SLT(A0, 0), 63F24, 63F20);
    RBLOCK(63F20);
    A0 = 0u - A0;
    RBLOCK(63F24);
    A0 &= 0xFFFu;
    AT = SLT(A0, 1025);
    RIF(AT == 0, 63F3C, 63F34);
    RBLOCK(63F34); /* t <= 1024: T[1024 - t] */
    AT = SINE_TABLE + ((1024u - A0) << 1);
    V0 = LH(AT);
    RGOTO(63FC0);
    RBLOCK(63F3C);
    AT = SLT(A0, 2049);
    RIF(AT == 0, 63F78, 63F5C);
    RBLOCK(63F5C); /* t <= 2048: -T[t - 1024] */
    AT = SINE_TABLE + ((A0 - 1024u) << 1);
    V0 = 0u - LH(AT);
    RGOTO(63FC0);
    RBLOCK(63F78);
    AT = SLT(A0, 3073);
    RIF(AT == 0, 63FA0, 63F84);
    RBLOCK(63F84); /* t <= 3072: -T[3072 - t] */
    AT = SINE_TABLE + ((3072u - A0) << 1);
    V0 = 0u - LH(AT);
    RGOTO(63FC0);
    RBLOCK(63FA0); /* T[t - 3072] */
    AT = SINE_TABLE + ((A0 - 3072u) << 1);
    V0 = LH(AT);
    RBLOCK(63FC0);
    RETURN();
}

/* ---- Rotation matrix Rx(x)·Ry(y)·Rz(z) over the sine/cosine words. ------- */

enum {
    C_632E0 = PSX_KSPAN(0x632E0, 0x632F0, 1),
    C_632F0 = PSX_KSPAN(0x632F0, 0x632FC, 1),
    C_632FC = PSX_KSPAN(0x632FC, 0x63324, 1),
    C_63324 = PSX_KSPAN(0x63324, 0x63344, 1),
    C_63344 = PSX_KSPAN(0x63344, 0x63354, 1),
    C_63354 = PSX_KSPAN(0x63354, 0x63360, 1),
    C_63360 = PSX_KSPAN(0x63360, 0x63388, 1),
    C_63388 = PSX_KSPAN(0x63388, 0x633AC, 1),
    C_633AC = PSX_KSPAN(0x633AC, 0x633D4, 1),
    C_633D4 = PSX_KSPAN(0x633D4, 0x633EC, 0),
    C_633EC = PSX_KSPAN(0x633EC, 0x63414, 0),
    C_63414 = PSX_KSPAN(0x63414, 0x63440, 0),
    C_63440 = PSX_KSPAN(0x63440, 0x6356C, 0),
};

/* t0/t1 sx/cx, t2/t3 sy/cy, t4/t5 sz/cz, t6 ny; products through the
 * unsigned multiply (its low word is the signed product's). */
#define PRODUCT(dst, a, b) (PSX_MULTU((a), (b)), MFLO(dst))

PSX_ROUTINE(func_800632E0) {
    PSX_ENTER(func_800632E0);
    BLOCK(632E0);
    V0 = A1;
    T7 = LH(A0);
    RIF(SLT(T7, 0), 632FC, 632F0);
    RBLOCK(632F0);
    T8 = LW(SINCOS_WORDS + ((T7 & 0xFFFu) << 2));
    T0 = SX16(T8);
    T1 = (uint32_t)((int32_t)T8 >> 16);
    RGOTO(63324);
    RBLOCK(632FC);
    T8 = LW(SINCOS_WORDS + (((0u - T7) & 0xFFFu) << 2));
    T0 = 0u - SX16(T8);
    T1 = (uint32_t)((int32_t)T8 >> 16);
    RBLOCK(63324);
    T7 = LH(A0 + 2u);
    RIF(SLT(T7, 0), 63354, 63344);
    RBLOCK(63344);
    T8 = LW(SINCOS_WORDS + ((T7 & 0xFFFu) << 2));
    T2 = SX16(T8);
    RGOTO(63360);
    RBLOCK(63354);
    T8 = LW(SINCOS_WORDS + (((0u - T7) & 0xFFFu) << 2));
    T2 = 0u - SX16(T8);
    RBLOCK(63360);
    T3 = (uint32_t)((int32_t)T8 >> 16);
    T6 = 0u - T2;
    T7 = LH(A0 + 4u);
    RIF(SLT(T7, 0), 633AC, 63388);
    RBLOCK(63388);
    T8 = LW(SINCOS_WORDS + ((T7 & 0xFFFu) << 2));
    T4 = SX16(T8);
    RGOTO(633D4);
    RBLOCK(633AC);
    T8 = LW(SINCOS_WORDS + (((0u - T7) & 0xFFFu) << 2));
    T4 = 0u - SX16(T8);
    RBLOCK(633D4);
    T5 = (uint32_t)((int32_t)T8 >> 16);
    SH(A1 + 4u, T2, 633D8);
    PRODUCT(T7, T0, T3);
    SH(A1 + 0xAu, SRA12(0u - T7), 633E8);
    RBLOCK(633EC);
    PRODUCT(T7, T1, T3);
    SH(A1 + 0x10u, SRA12(T7), 633FC);
    PRODUCT(T7, T3, T5);
    SH(A1 + 0u, SRA12(T7), 63408);
    PRODUCT(T7, T3, T4);
    RBLOCK(63414);
    SH(A1 + 2u, SRA12(0u - T7), 63418);
    PRODUCT(T8, T6, T5); /* ny·cz, shifted, serves m10 and m20 */
    T8 = SRA12(T8);
    PRODUCT(T7, T1, T4);
    PRODUCT(T9, T0, T8);
    SH(A1 + 6u, SRA12(T7) - SRA12(T9), 6343C);
    RBLOCK(63440);
    PRODUCT(T7, T0, T4);
    PRODUCT(T9, T1, T8);
    SH(A1 + 0xCu, SRA12(T7) + SRA12(T9), 6346C);
    PRODUCT(T8, T6, T4); /* ny·sz, shifted, serves m11 and m21 */
    T8 = SRA12(T8);
    PRODUCT(T7, T1, T5);
    PRODUCT(T9, T0, T8);
    SH(A1 + 8u, SRA12(T7) + SRA12(T9), 634C4);
    PRODUCT(T7, T0, T5);
    PRODUCT(T9, T1, T8);
    SH(A1 + 0xEu, SRA12(T7) - SRA12(T9), 63560);
    RETURN();
}

/* ---- Rotation matrices over the sine and cosine routines: six calls, then
 * the nine elements (signed multiplies). ------------------------------------ */

#define MULT_LO(dst, a, b) (PSX_MULT((a), (b)), MFLO(dst))
/* ((a·b) >> 12) with the product's low word. */
#define FX(dst, a, b) (MULT_LO(dst, a, b), (dst) = SRA12(dst))

/* The common prologue and the six calls: cx s1, cy s2, cz s3, sx s4, sy s0,
 * sz v0; each block after a call stores the last result and makes the next
 * call with its angle loaded in the delay slot. */
#define SIX_ANGLES(base, r1, r2, r3, r4, r5, r6, p0, p1, p2, p3, p4, p5, p6)                  \
    BLOCK(base);                                                                             \
    SP -= 48u;                                                                               \
    SW(SP + 0x10u, S0, p0);                                                                  \
    S0 = A0;                                                                                 \
    SW(SP + 0x28u, RA, p1);                                                                  \
    SW(SP + 0x24u, S5, p2);                                                                  \
    SW(SP + 0x20u, S4, p3);                                                                  \
    SW(SP + 0x1Cu, S3, p4);                                                                  \
    SW(SP + 0x18u, S2, p5);                                                                  \
    SW(SP + 0x14u, S1, p6);                                                                  \
    S5 = A1;                                                                                 \
    A0 = LH(S0);                                                                             \
    RCALL(COSINE, r1);                                                                       \
    S1 = V0;                                                                                 \
    A0 = LH(S0 + 2u);                                                                        \
    RCALL(COSINE, r2);                                                                       \
    S2 = V0;                                                                                 \
    A0 = LH(S0 + 4u);                                                                        \
    RCALL(COSINE, r3);                                                                       \
    S3 = V0;                                                                                 \
    A0 = LH(S0);                                                                             \
    RCALL(SINE, r4);                                                                         \
    S4 = V0;                                                                                 \
    A0 = LH(S0 + 2u);                                                                        \
    RCALL(SINE, r5);                                                                         \
    A0 = LH(S0 + 4u);                                                                        \
    S0 = V0;                                                                                 \
    RCALL(SINE, r6)

/* The epilogue: v0 = the matrix, saved registers back. */
#define SIX_ANGLES_RETURN()   \
    V0 = S5;                  \
    RA = LW(SP + 0x28u);      \
    S5 = LW(SP + 0x24u);      \
    S4 = LW(SP + 0x20u);      \
    S3 = LW(SP + 0x1Cu);      \
    S2 = LW(SP + 0x18u);      \
    S1 = LW(SP + 0x14u);      \
    S0 = LW(SP + 0x10u);      \
    SP += 48u;                \
    RETURN()

#define CX S1
#define CY S2
#define CZ S3
#define SXV S4
#define SYV S0
#define SZV V0

enum {
    C_63570 = PSX_KSPAN(0x63570, 0x635A0, 1),
    C_635A0 = PSX_KSPAN(0x635A0, 0x635AC, 1),
    C_635AC = PSX_KSPAN(0x635AC, 0x635B8, 1),
    C_635B8 = PSX_KSPAN(0x635B8, 0x635C4, 1),
    C_635C4 = PSX_KSPAN(0x635C4, 0x635D0, 1),
    C_635D0 = PSX_KSPAN(0x635D0, 0x635DC, 1),
    C_635DC = PSX_KSPAN(0x635DC, 0x636E8, 7),
};

/* Rz(z)·Ry(y)·Rx(x). */
PSX_ROUTINE(func_80063570) {
    PSX_ENTER(func_80063570);
    SIX_ANGLES(63570, 635A0, 635AC, 635B8, 635C4, 635D0, 635DC, 63574, 6357C, 63580, 63584, 63588, 6358C,
               63590);
    SH(S5 + 0xCu, 0u - SYV, 635E0);
    FX(T0, CY, CZ);
    SH(S5 + 0u, T0, 635F0);
    FX(T1, SXV, SYV); /* (sx·sy) >> 12 */
    FX(T2, CZ, T1);
    FX(T3, SZV, CX);
    SH(S5 + 2u, T2 - T3, 6361C);
    FX(T4, SYV, CX); /* (sy·cx) >> 12 */
    FX(T2, CZ, T4);
    FX(T3, SXV, SZV);
    SH(S5 + 4u, T2 + T3, 63648);
    FX(T0, SZV, CY);
    SH(S5 + 6u, T0, 63658);
    FX(T2, T1, SZV);
    FX(T3, CX, CZ);
    SH(S5 + 8u, T2 + T3, 63680);
    FX(T2, T4, SZV);
    FX(T3, SXV, CZ);
    SH(S5 + 0xAu, T2 - T3, 636A4);
    FX(T0, SXV, CY);
    SH(S5 + 0xEu, T0, 636B4);
    FX(T5, CX, CY);
    SH(S5 + 0x10u, T5, 636C4);
    SIX_ANGLES_RETURN();
}

enum {
    C_636E8 = PSX_KSPAN(0x636E8, 0x63718, 1),
    C_63718 = PSX_KSPAN(0x63718, 0x63724, 1),
    C_63724 = PSX_KSPAN(0x63724, 0x63730, 1),
    C_63730 = PSX_KSPAN(0x63730, 0x6373C, 1),
    C_6373C = PSX_KSPAN(0x6373C, 0x63748, 1),
    C_63748 = PSX_KSPAN(0x63748, 0x63754, 1),
    C_63754 = PSX_KSPAN(0x63754, 0x63868, 7),
};

/* Rx(x)·Ry(y)·Rz(z): the formulas of the word-table routine. */
PSX_ROUTINE(func_800636E8) {
    PSX_ENTER(func_800636E8);
    SIX_ANGLES(636E8, 63718, 63724, 63730, 6373C, 63748, 63754, 636EC, 636F4, 636F8, 636FC, 63700, 63704,
               63708);
    SH(S5 + 4u, SYV, 63758);
    V1 = 0u - SYV; /* ny */
    FX(T0, CY, CZ);
    SH(S5 + 0u, T0, 63768);
    FX(T1, CZ, V1); /* (cz·ny) >> 12 */
    FX(T2, CX, SZV);
    FX(T3, SXV, T1);
    SH(S5 + 6u, T2 - T3, 63790);
    FX(T2, CX, T1);
    FX(T3, SXV, SZV);
    SH(S5 + 0xCu, T2 + T3, 637B4);
    MULT_LO(T0, CY, SZV);
    SH(S5 + 2u, SRA12(0u - T0), 637C8);
    FX(T1, V1, SZV); /* (ny·sz) >> 12 */
    FX(T2, CX, CZ);
    FX(T3, SXV, T1);
    SH(S5 + 8u, T2 + T3, 637F4);
    FX(T2, SXV, CZ);
    FX(T3, CX, T1);
    SH(S5 + 0xEu, T2 - T3, 63818);
    MULT_LO(T0, SXV, CY);
    SH(S5 + 0xAu, SRA12(0u - T0), 6382C);
    FX(T5, CX, CY);
    SH(S5 + 0x10u, T5, 6383C);
    SIX_ANGLES_RETURN();
}

enum {
    C_63868 = PSX_KSPAN(0x63868, 0x63898, 1),
    C_63898 = PSX_KSPAN(0x63898, 0x638A4, 1),
    C_638A4 = PSX_KSPAN(0x638A4, 0x638B0, 1),
    C_638B0 = PSX_KSPAN(0x638B0, 0x638BC, 1),
    C_638BC = PSX_KSPAN(0x638BC, 0x638C8, 1),
    C_638C8 = PSX_KSPAN(0x638C8, 0x638D4, 1),
    C_638D4 = PSX_KSPAN(0x638D4, 0x639E0, 7),
};

/* Ry(y)·Rx(x)·Rz(z). */
PSX_ROUTINE(func_80063868) {
    PSX_ENTER(func_80063868);
    SIX_ANGLES(63868, 63898, 638A4, 638B0, 638BC, 638C8, 638D4, 6386C, 63874, 63878, 6387C, 63880, 63884,
               63888);
    SH(S5 + 0xAu, 0u - SXV, 638D8);
    FX(T1, SXV, SYV); /* (sx·sy) >> 12 */
    FX(T2, CZ, CY);
    FX(T3, SZV, T1);
    SH(S5 + 0u, T2 + T3, 63900);
    FX(T0, CX, SZV);
    SH(S5 + 6u, T0, 63910);
    FX(T4, SXV, CY); /* (sx·cy) >> 12 */
    FX(T2, SZV, T4);
    FX(T3, CZ, SYV);
    SH(S5 + 0xCu, T2 - T3, 6393C);
    FX(T2, CZ, T1);
    FX(T3, SZV, CY);
    SH(S5 + 2u, T2 - T3, 63960);
    FX(T0, CX, CZ);
    SH(S5 + 8u, T0, 63970);
    FX(T2, SZV, SYV);
    FX(T3, CZ, T4);
    SH(S5 + 0xEu, T2 + T3, 63994);
    FX(T0, CX, SYV);
    SH(S5 + 4u, T0, 639A4);
    FX(T5, CX, CY);
    SH(S5 + 0x10u, T5, 639B4);
    SIX_ANGLES_RETURN();
}

/* ---- In-place rotation about one axis: M <- R(a)·M, rows p and q mixed
 * through a scratch row on the stack. --------------------------------------- */

/* Prologue and the two calls: s0 the cosine, v0 the sine. */
#define AXIS_ANGLE(base, r1, r2, p0, p1, p2)  \
    BLOCK(base);                              \
    SP -= 56u;                                \
    SW(SP + 0x2Cu, S1, p0);                   \
    S1 = A1;                                  \
    SW(SP + 0x28u, S0, p1);                   \
    S0 = SX16(A0);                            \
    A0 = S0;                                  \
    SW(SP + 0x30u, RA, p2);                   \
    RCALL(COSINE, r1);                        \
    A0 = S0;                                  \
    S0 = V0;                                  \
    RCALL(SINE, r2)

#define AXIS_RETURN()          \
    V0 = S1;                   \
    RA = LW(SP + 0x30u);       \
    S1 = LW(SP + 0x2Cu);       \
    SP += 56u;                 \
    S0 = LW(SP - 56u + 0x28u); \
    RETURN()

/* One new element: (c·x ± k·y) >> 12, one shift of the wrapped sum; lo
 * keeps the second product. */
static uint32_t axis_mix(CPUState* ctx, uint32_t c, uint32_t x, uint32_t k, uint32_t y, int subtract) {
    uint32_t* const r = ctx->gpr;
    MULT_LO(V1, c, x);
    MULT_LO(A3, k, y);
    return SRA12(subtract ? V1 - A3 : V1 + A3);
}

/* Rows p (through the scratch row at sp + 0x10 + 6p) and q of the matrix at
 * s1, with c in s0 and k in v0. Stores carry the guest address base + 4n. */
static void axis_rows(CPUState* ctx, uint32_t p, uint32_t q, uint32_t store_pc) {
    uint32_t* const r = ctx->gpr;
    const uint32_t mp = S1 + 6u * p, mq = S1 + 6u * q, scratch = SP + 0x10u + 6u * p;
    for (uint32_t j = 0; j < 3; ++j) {
        SH_AT(scratch + 2u * j, axis_mix(ctx, S0, LH(mp + 2u * j), V0, LH(mq + 2u * j), 1), store_pc + 4u * j);
    }
    uint32_t old_p[3], old_q[3];
    for (uint32_t j = 0; j < 3; ++j) {
        old_p[j] = LH(mp + 2u * j);
        old_q[j] = LH(mq + 2u * j);
    }
    for (uint32_t j = 0; j < 3; ++j) {
        SH_AT(mq + 2u * j, axis_mix(ctx, S0, old_q[j], V0, old_p[j], 0), store_pc + 0x40u + 4u * j);
    }
    for (uint32_t j = 0; j < 3; ++j) {
        A2 = LH(scratch + 2u * j);
        SH_AT(mp + 2u * j, A2, store_pc + 0x60u + 4u * j);
    }
}

enum {
    C_639E0 = PSX_KSPAN(0x639E0, 0x63A04, 0),
    C_63A04 = PSX_KSPAN(0x63A04, 0x63A10, 0),
    C_63A10 = PSX_KSPAN(0x63A10, 0x63B54, 24),
};

/* About X: rows 1 and 2. */
PSX_ROUTINE(func_800639E0) {
    PSX_ENTER(func_800639E0);
    AXIS_ANGLE(639E0, 63A04, 63A10, 639E4, 639EC, 639F8);
    axis_rows(ctx, 1, 2, G(63A2C));
    AXIS_RETURN();
}

enum {
    C_63B54 = PSX_KSPAN(0x63B54, 0x63B78, 0),
    C_63B78 = PSX_KSPAN(0x63B78, 0x63B84, 0),
    C_63B84 = PSX_KSPAN(0x63B84, 0x63CC8, 24),
};

/* About Y: rows 0 and 2 with the sine negated. */
PSX_ROUTINE(func_80063B54) {
    PSX_ENTER(func_80063B54);
    AXIS_ANGLE(63B54, 63B78, 63B84, 63B58, 63B60, 63B6C);
    V0 = 0u - V0;
    axis_rows(ctx, 0, 2, G(63BA4));
    AXIS_RETURN();
}

enum {
    C_63CC8 = PSX_KSPAN(0x63CC8, 0x63CEC, 0),
    C_63CEC = PSX_KSPAN(0x63CEC, 0x63CF8, 0),
    C_63CF8 = PSX_KSPAN(0x63CF8, 0x63D40, 4),
};

/* About Z: rows 0 and 1. The first piece makes scratch element 0, loads
 * M01 and M11 and starts s·M11; the second takes that product from lo. */
PSX_ROUTINE(func_80063CC8) {
    PSX_ENTER(func_80063CC8);
    AXIS_ANGLE(63CC8, 63CEC, 63CF8, 63CCC, 63CD4, 63CE0);
    SH(SP + 0x10u, axis_mix(ctx, S0, LH(S1 + 0u), V0, LH(S1 + 6u), 1), 63D20);
    A0 = LH(S1 + 2u);
    A1 = LH(S1 + 8u);
    PSX_MULT(V0, A1);
    PSX_FALL_THROUGH(func_80063D40);
}

enum { C_63D40 = PSX_KSPAN(0x63D40, 0x63E3C, 20) };

PSX_ROUTINE(func_80063D40) {
    PSX_ENTER(func_80063D40);
    BLOCK(63D40);
    MFLO(A3);
    MULT_LO(V1, S0, A0);
    SH(SP + 0x12u, SRA12(V1 - A3), 63D50);
    SH(SP + 0x14u, axis_mix(ctx, S0, LH(S1 + 4u), V0, LH(S1 + 0xAu), 1), 63D68);
    {
        uint32_t old0[3], old1[3];
        for (uint32_t j = 0; j < 3; ++j) {
            old0[j] = LH(S1 + 2u * j);
            old1[j] = LH(S1 + 6u + 2u * j);
        }
        for (uint32_t j = 0; j < 3; ++j)
            SH_AT(S1 + 6u + 2u * j, axis_mix(ctx, S0, old1[j], V0, old0[j], 0), G(63DB0) + 4u * j);
    }
    for (uint32_t j = 0; j < 3; ++j) {
        A2 = LH(SP + 0x10u + 2u * j);
        SH_AT(S1 + 2u * j, A2, G(63E0C) + 4u * j);
    }
    AXIS_RETURN();
}

/* ---- Textured four-point polygon packet: ten words at a0, linked in front
 * of the ordering-table entry named at a1 + 0x14; a0 advances past it. ----- */

enum { C_63250 = PSX_KSPAN(0x63250, 0x632DC, 13) };

PSX_ROUTINE(func_80063250) {
    PSX_ENTER(func_80063250);
    BLOCK(63250);
    T4 = LHU(A1 + 0xCu);
    T5 = LHU(T0 + 8u);
    T6 = LHU(A1 + 0xEu);
    T7 = LHU(T1 + 8u);
    T8 = LHU(T2 + 8u);
    T9 = LHU(T3 + 8u);
    T5 += T4 << 16;
    T7 += T6 << 16;
    SW(A0 + 0x0Cu, T5, 63278);
    SW(A0 + 0x14u, T7, 6327C);
    SW(A0 + 0x1Cu, T8, 63280);
    SW(A0 + 0x24u, T9, 63284);
    T4 = LW(A1 + 0x10u);
    T5 = LW(T0 + 0x10u);
    T6 = LW(T1 + 0x10u);
    T7 = LW(T2 + 0x10u);
    T8 = LW(T3 + 0x10u);
    SW(A0 + 0x04u, T4, 6329C);
    SW(A0 + 0x08u, T5, 632A0);
    SW(A0 + 0x10u, T6, 632A4);
    SW(A0 + 0x18u, T7, 632A8);
    SW(A0 + 0x20u, T8, 632AC);
    T4 = LW(A1 + 0x14u);
    T5 = LW(T4);
    T9 = 0x09000000u;
    T6 = A0 & 0x00FFFFFFu;
    SW(T4, T6, 632C8);
    T5 |= T9;
    SW(A0, T5, 632D0);
    A0 += 0x28u;
    RETURN();
}
