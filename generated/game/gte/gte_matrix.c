/* The geometry library's matrices: loads of the rotation, light and colour
 * sets and the translation, their read-back, the 20-entry stack of the
 * rotation and translation, products of two matrices and of a matrix and a
 * vector on the coprocessor, and the CPU's own axis rotations, scalings,
 * transposition and translation set. Products A o B apply B first: the
 * rotation A x B, the translation (A x tB) >> 12 + tA. */
#include "gte_lib.h"

#define STACK_OFFSET 0x8009669Cu /* byte offset of the next free entry */
#define STACK_BASE 0x800966A0u   /* 20 entries of 32 bytes */
#define STACK_LIMIT 0x280u
#define STACK_SAVED_RA 0x80096690u
#define STACK_FULL_TEXT 0x80096920u
#define STACK_EMPTY_TEXT 0x80096951u
#define SINCOS_WORDS 0x80097324u /* per angle: sine low half, cosine high */

/* ---- Loads: five words (or the three at +20) into a register set. ------- */

enum { C_617E8 = PSX_KSPAN(0x617E8, 0x61818, 5) };
PSX_ROUTINE(func_800617E8) {
    PSX_ENTER(func_800617E8);
    BLOCK(617E8);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    RETURN();
}

enum { C_61818 = PSX_KSPAN(0x61818, 0x61848, 5) };
PSX_ROUTINE(func_80061818) {
    PSX_ENTER(func_80061818);
    BLOCK(61818);
    GTE_LOAD_MATRIX(GTE_LIGHT, A0);
    RETURN();
}

enum { C_61848 = PSX_KSPAN(0x61848, 0x61878, 5) };
PSX_ROUTINE(func_80061848) {
    PSX_ENTER(func_80061848);
    BLOCK(61848);
    GTE_LOAD_MATRIX(GTE_COLOUR, A0);
    RETURN();
}

enum { C_61878 = PSX_KSPAN(0x61878, 0x6189C, 3) };
PSX_ROUTINE(func_80061878) {
    PSX_ENTER(func_80061878);
    BLOCK(61878);
    T0 = LW(A0 + 20u);
    T1 = LW(A0 + 24u);
    T2 = LW(A0 + 28u);
    CTC2(5, T0);
    CTC2(6, T1);
    CTC2(7, T2);
    RETURN();
}

/* ---- Read-back of a register set into a record: the last 3x3 register
 * sign-extended, so the pad half holds m[2][2]'s sign. --------------------- */

#define GTE_READ_SET(base, d, pc)                        \
    do {                                                 \
        const uint32_t d_ = (d);                         \
        CFC2(T0, (base) + 0u);                           \
        CFC2(T1, (base) + 1u);                           \
        CFC2(T2, (base) + 2u);                           \
        CFC2(T3, (base) + 3u);                           \
        CFC2(T4, (base) + 4u);                           \
        SW_AT(d_, T0, (pc));                             \
        SW_AT(d_ + 4u, T1, (pc) + 4u);                   \
        SW_AT(d_ + 8u, T2, (pc) + 8u);                   \
        SW_AT(d_ + 12u, T3, (pc) + 12u);                 \
        SW_AT(d_ + 16u, T4, (pc) + 16u);                 \
        CFC2(T0, (base) + 5u);                           \
        CFC2(T1, (base) + 6u);                           \
        CFC2(T2, (base) + 7u);                           \
        SW_AT(d_ + 20u, T0, (pc) + 32u);                 \
        SW_AT(d_ + 24u, T1, (pc) + 36u);                 \
        SW_AT(d_ + 28u, T2, (pc) + 40u);                 \
    } while (0)

enum { C_60E80 = PSX_KSPAN(0x60E80, 0x60EC8, 0) };
PSX_ROUTINE(func_80060E80) {
    PSX_ENTER(func_80060E80);
    BLOCK(60E80);
    GTE_READ_SET(GTE_ROTATION, A0, G(60EA0));
    RETURN();
}

enum { C_60EC8 = PSX_KSPAN(0x60EC8, 0x60F10, 0) };
PSX_ROUTINE(func_80060EC8) {
    PSX_ENTER(func_80060EC8);
    BLOCK(60EC8);
    GTE_READ_SET(GTE_LIGHT, A0, G(60EE8));
    RETURN();
}

enum { C_60F10 = PSX_KSPAN(0x60F10, 0x60F58, 0) };
PSX_ROUTINE(func_80060F10) {
    PSX_ENTER(func_80060F10);
    BLOCK(60F10);
    GTE_READ_SET(GTE_COLOUR, A0, G(60F30));
    RETURN();
}

/* ---- The stack of rotation and translation. A full push or an empty pop
 * prints the game's message and changes nothing; the caller's return
 * address waits in one fixed word meanwhile. --------------------------------- */

enum {
    C_60D40 = PSX_KCOST(5, 1),
    C_60D68 = PSX_KSPAN(0x60D68, 0x60D7C, 1),
};
PSX_ROUTINE(func_80060D40) {
    PSX_ENTER(func_80060D40);
    BLOCK(60D40);
    T6 = LW(STACK_OFFSET);
    AT = SLT(T6, STACK_LIMIT);
    if (AT != 0) PSX_JUMP(G(60D7C));
    SW(STACK_SAVED_RA, RA, 60D54);
    A0 = STACK_FULL_TEXT;
    RCALL(K_PRINTF, 60D68);
    RA = LW(STACK_SAVED_RA);
    RETURN();
}

enum { C_60D7C = PSX_KSPAN(0x60D7C, 0x60DE0, 1) };
PSX_ROUTINE(func_80060D7C) {
    PSX_ENTER(func_80060D7C);
    BLOCK(60D7C);
    T7 = T6 + STACK_BASE;
    GTE_READ_SET(GTE_ROTATION, T7, G(60DA8));
    T6 += 32u;
    SW(STACK_OFFSET, T6, 60DD4);
    RETURN();
}

enum {
    C_60DE0 = PSX_KCOST(5, 1),
    C_60E04 = PSX_KSPAN(0x60E04, 0x60E18, 1),
};
PSX_ROUTINE(func_80060DE0) {
    PSX_ENTER(func_80060DE0);
    BLOCK(60DE0);
    T6 = LW(STACK_OFFSET);
    if (SLT(0u, T6)) PSX_JUMP(G(60E18));
    SW(STACK_SAVED_RA, RA, 60DF0);
    A0 = STACK_EMPTY_TEXT;
    RCALL(K_PRINTF, 60E04);
    RA = LW(STACK_SAVED_RA);
    RETURN();
}

enum { C_60E18 = PSX_KSPAN(0x60E18, 0x60E80, 8) };
PSX_ROUTINE(func_80060E18) {
    PSX_ENTER(func_80060E18);
    BLOCK(60E18);
    T6 -= 32u;
    SW(STACK_OFFSET, T6, 60E20);
    T7 = T6 + STACK_BASE;
    GTE_LOAD_MATRIX(GTE_ROTATION, T7);
    T0 = LW(T7 + 20u);
    T1 = LW(T7 + 24u);
    T2 = LW(T7 + 28u);
    CTC2(5, T0);
    CTC2(6, T1);
    CTC2(7, T2);
    RETURN();
}

/* ---- Matrix products: A in the rotation registers (loaded first where the
 * routine takes it), B's columns through the coprocessor. ------------------- */

enum { C_613DC = PSX_KSPAN(0x613DC, 0x614E8, 14) };
/* a0 := a0 x a1. */
PSX_ROUTINE(func_800613DC) {
    PSX_ENTER(func_800613DC);
    BLOCK(613DC);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_PRODUCT_COLUMNS(A1);
    GTE_PRODUCT_STORE(A0, G(61490));
    V0 = A0;
    RETURN();
}

enum { C_614E8 = PSX_KSPAN(0x614E8, 0x615F4, 14) };
/* a1 := a0 x a1. */
PSX_ROUTINE(func_800614E8) {
    PSX_ENTER(func_800614E8);
    BLOCK(614E8);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_PRODUCT_COLUMNS(A1);
    GTE_PRODUCT_STORE(A1, G(6159C));
    V0 = A1;
    RETURN();
}

enum { C_606A4 = PSX_KSPAN(0x606A4, 0x607B0, 14) };
/* a2 := a0 x a1. */
PSX_ROUTINE(func_800606A4) {
    PSX_ENTER(func_800606A4);
    BLOCK(606A4);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_PRODUCT_COLUMNS(A1);
    GTE_PRODUCT_STORE(A2, G(60758));
    V0 = A2;
    RETURN();
}

enum { C_60544 = PSX_KSPAN(0x60544, 0x606A4, 17) };
/* a2 := a0 o a1, the translation composed: B's translation enters as three
 * 16-bit values (only their low halves take part). */
PSX_ROUTINE(func_80060544) {
    PSX_ENTER(func_80060544);
    BLOCK(60544);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_PRODUCT_COLUMNS(A1);
    SW(A2, PACK16(T3, T6), 605F0);
    SW(A2 + 12u, PACK16(T5, T8), 605F4);
    MFC2(T0, 9);
    MFC2(T1, 10);
    SWC2(11, A2 + 16u, 60600);
    T2 = LHU(A1 + 20u);
    T9 = LW(A1 + 24u);
    AT = LW(A1 + 28u);
    MTC2(0, (T9 << 16) | T2);
    MTC2(1, AT);
    COP2(GTE_MVMVA_V0);
    SW(A2 + 4u, PACK16(T0, T4), 60620);
    SW(A2 + 8u, PACK16(T7, T1), 60624);
    T0 = LW(A0 + 20u);
    T1 = LW(A0 + 24u);
    T2 = LW(A0 + 28u);
    MFC2(T3, 25);
    MFC2(T4, 26);
    MFC2(T5, 27);
    SW(A2 + 20u, T3 + T0, 60680);
    SW(A2 + 24u, T4 + T1, 60688);
    SW(A2 + 28u, T5 + T2, 60690);
    V0 = A2;
    RETURN();
}

enum { C_60894 = PSX_KSPAN(0x60894, 0x6097C, 9) };
/* a0 := R x a0, R the rotation matrix already loaded. */
PSX_ROUTINE(func_80060894) {
    PSX_ENTER(func_80060894);
    BLOCK(60894);
    GTE_PRODUCT_COLUMNS(A0);
    GTE_PRODUCT_STORE(A0, G(60920));
    V0 = A0;
    RETURN();
}

enum { C_607B0 = PSX_KSPAN(0x607B0, 0x60894, 9) };
/* a1 := R x a0. */
PSX_ROUTINE(func_800607B0) {
    PSX_ENTER(func_800607B0);
    BLOCK(607B0);
    GTE_PRODUCT_COLUMNS(A0);
    GTE_PRODUCT_STORE(A1, G(6083C));
    V0 = A1;
    RETURN();
}

enum { C_6097C = PSX_KSPAN(0x6097C, 0x60A8C, 14) };
/* The rotation registers := a0 x a1; memory untouched. */
PSX_ROUTINE(func_8006097C) {
    PSX_ENTER(func_8006097C);
    BLOCK(6097C);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_PRODUCT_COLUMNS(A1);
    MFC2(T0, 9);
    MFC2(T1, 10);
    MFC2(T2, 11);
    CTC2(0, PACK16(T3, T6));
    CTC2(1, PACK16(T0, T4));
    CTC2(2, PACK16(T7, T1));
    CTC2(3, PACK16(T5, T8));
    CTC2(4, T2);
    V0 = A0;
    RETURN();
}

/* ---- Matrix times vector. ------------------------------------------------- */

/* One 32-bit component c as h x 32768 + l, both with c's sign. */
#define SPLIT15(c, h, l)                                  \
    do {                                                  \
        if (SLT((c), 0)) {                                \
            (h) = 0u - ((0u - (c)) >> 15);                \
            (l) = 0u - ((0u - (c)) & 0x7FFFu);             \
        } else {                                          \
            (h) = (uint32_t)((int32_t)(c) >> 15);         \
            (l) = (c) & 0x7FFFu;                          \
        }                                                 \
    } while (0)

enum { C_60A8C = PSX_KSPAN(0x60A8C, 0x60BEC, 8) };
/* a2 := (a0 x a1) >> 12 in 32 bits for a vector of words: the high parts
 * unshifted, the low parts shifted, then high x 8 + low. */
PSX_ROUTINE(func_80060A8C) {
    PSX_ENTER(func_80060A8C);
    BLOCK(60A8C);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    T3 = LW(A1);
    T4 = LW(A1 + 4u);
    T5 = LW(A1 + 8u);
    SPLIT15(T3, T0, T3);
    SPLIT15(T4, T1, T4);
    SPLIT15(T5, T2, T5);
    MTC2(9, T0);
    MTC2(10, T1);
    MTC2(11, T2);
    COP2(GTE_MVMVA_IR);
    MFC2(T0, 25);
    MFC2(T1, 26);
    MFC2(T2, 27);
    MTC2(9, T3);
    MTC2(10, T4);
    MTC2(11, T5);
    COP2(GTE_MVMVA_IR_SF);
    MFC2(T3, 25);
    MFC2(T4, 26);
    MFC2(T5, 27);
    SW(A2, (T0 << 3) + T3, 60BD0);
    SW(A2 + 4u, (T1 << 3) + T4, 60BD8);
    SW(A2 + 8u, (T2 << 3) + T5, 60BE0);
    V0 = A2;
    RETURN();
}

enum { C_615F4 = PSX_KSPAN(0x615F4, 0x61644, 7) };
/* a2 := MAC1..3 of a0 x a1 (32 bits, not limited). */
PSX_ROUTINE(func_800615F4) {
    PSX_ENTER(func_800615F4);
    BLOCK(615F4);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_SHORT_VECTOR(0, A1);
    COP2(GTE_MVMVA_V0);
    SWC2(25, A2, 61630);
    SWC2(26, A2 + 4u, 61634);
    SWC2(27, A2 + 8u, 61638);
    V0 = A2;
    RETURN();
}

enum { C_61644 = PSX_KSPAN(0x61644, 0x616A0, 7) };
/* a2 := IR1..3 of a0 x a1 as halves (limited); the pad stays. */
PSX_ROUTINE(func_80061644) {
    PSX_ENTER(func_80061644);
    BLOCK(61644);
    GTE_LOAD_MATRIX(GTE_ROTATION, A0);
    GTE_SHORT_VECTOR(0, A1);
    COP2(GTE_MVMVA_V0);
    MFC2(T0, 9);
    MFC2(T1, 10);
    MFC2(T2, 11);
    SH(A2, T0, 6168C);
    SH(A2 + 2u, T1, 61690);
    SH(A2 + 4u, T2, 61694);
    V0 = A2;
    RETURN();
}

enum { C_60BEC = PSX_KSPAN(0x60BEC, 0x60C1C, 2) };
/* a1 := IR1..3 of R x a0 as words, R already loaded; v0 := a2 as the
 * caller passed it. */
PSX_ROUTINE(func_80060BEC) {
    PSX_ENTER(func_80060BEC);
    BLOCK(60BEC);
    GTE_SHORT_VECTOR(0, A0);
    COP2(GTE_MVMVA_V0);
    SWC2(9, A1, 60C08);
    SWC2(10, A1 + 4u, 60C0C);
    SWC2(11, A1 + 8u, 60C10);
    V0 = A2;
    RETURN();
}

/* ---- The CPU's matrix operations: products' low words shifted right by
 * 12, elements stored as their low halves (no saturation). ------------------- */

/* c and s of the angle a0 from the word table (index |a| & 0xFFF; the sine
 * negated for a negative angle) into t8 (c) and t9 (s). */
#define AXIS_TRIG()                                                      \
    do {                                                                 \
        if (SLT(A0, 0)) {                                                \
            T9 = LW(SINCOS_WORDS + (((0u - A0) & 0xFFFu) << 2));         \
            T8 = (uint32_t)((int32_t)T9 >> 16);                          \
            T9 = 0u - SX16(T9);                                          \
        } else {                                                         \
            T9 = LW(SINCOS_WORDS + ((A0 & 0xFFFu) << 2));                \
            T8 = (uint32_t)((int32_t)T9 >> 16);                          \
            T9 = SX16(T9);                                               \
        }                                                                \
    } while (0)

/* Rows p and q of the matrix at a1 rotated: new p = (p c + sp q s) >> 12,
 * new q = (q c + sq p s) >> 12, sp and sq the signs (+1 or -1) of the sine
 * terms; every element read before the first store. */
#define AXIS_ROTATE(p, q, sp, sq, pc)                                           \
    do {                                                                        \
        V0 = A1;                                                                \
        T0 = LH(A1 + 6u * (p));                                                 \
        T1 = LH(A1 + 6u * (p) + 2u);                                            \
        T2 = LH(A1 + 6u * (p) + 4u);                                            \
        T3 = LH(A1 + 6u * (q));                                                 \
        T4 = LH(A1 + 6u * (q) + 2u);                                            \
        T5 = LH(A1 + 6u * (q) + 4u);                                            \
        for (uint32_t j_ = 0; j_ < 3u; ++j_) {                                  \
            MUL_LO(T6, r[8u + j_], T8);                                         \
            MUL_LO(T7, r[11u + j_], T9);                                        \
            SH_AT(A1 + 6u * (p) + 2u * j_, SRA12(T6 + (uint32_t)(sp) * T7), (pc) + 16u * j_); \
        }                                                                       \
        for (uint32_t j_ = 0; j_ < 3u; ++j_) {                                  \
            MUL_LO(T6, r[11u + j_], T8);                                        \
            MUL_LO(T7, r[8u + j_], T9);                                         \
            SH_AT(A1 + 6u * (q) + 2u * j_, SRA12(T6 + (uint32_t)(sq) * T7), (pc) + 48u + 16u * j_); \
        }                                                                       \
    } while (0)

enum { C_5F5A4 = PSX_KSPAN(0x5F5A4, 0x5F744, 7) - 10 };
/* M := R_X(a0) x M. */
PSX_ROUTINE(func_8005F5A4) {
    PSX_ENTER(func_8005F5A4);
    BLOCK(5F5A4);
    AXIS_TRIG();
    AXIS_ROTATE(1u, 2u, -1, 1, G(5F640));
    RETURN();
}

enum { C_5F744 = PSX_KSPAN(0x5F744, 0x5F8E4, 7) - 10 };
/* M := R_Y(a0) x M. */
PSX_ROUTINE(func_8005F744) {
    PSX_ENTER(func_8005F744);
    BLOCK(5F744);
    AXIS_TRIG();
    AXIS_ROTATE(0u, 2u, 1, -1, G(5F7E0));
    RETURN();
}

enum { C_5F8E4 = PSX_KSPAN(0x5F8E4, 0x5FA84, 7) - 10 };
/* M := R_Z(a0) x M. */
PSX_ROUTINE(func_8005F8E4) {
    PSX_ENTER(func_8005F8E4);
    BLOCK(5F8E4);
    AXIS_TRIG();
    AXIS_ROTATE(0u, 1u, -1, 1, G(5F980));
    RETURN();
}

/* Scaling of the matrix at a0 by the vector at a1: element (i, j) times
 * v[ROW ? i : j], word by word; the last word is m[2][2]'s scaled value
 * whole, so the pad half takes its high bits. */
#define SCALE_MATRIX(by_row, pc)                                                   \
    do {                                                                           \
        static const uint8_t row_[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};                \
        static const uint8_t col_[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};                \
        T0 = LW(A0);                                                               \
        T1 = LW(A1);                                                               \
        T2 = LW(A1 + 4u);                                                          \
        T3 = LW(A1 + 8u);                                                          \
        for (uint32_t w_ = 0; w_ < 5u; ++w_) {                                     \
            const uint32_t e_ = 2u * w_;                                           \
            const uint32_t f0_ = r[9u + ((by_row) ? row_[e_] : col_[e_])];         \
            MUL_LO(T4, SX16(T0), f0_);                                             \
            T4 = SRA12(T4);                                                        \
            if (w_ == 4u) {                                                        \
                SW_AT(A0 + 16u, T4, (pc) + 4u * w_);                               \
                break;                                                             \
            }                                                                      \
            const uint32_t f1_ = r[9u + ((by_row) ? row_[e_ + 1u] : col_[e_ + 1u])]; \
            MUL_LO(T5, (uint32_t)((int32_t)T0 >> 16), f1_);                        \
            T5 = SRA12(T5);                                                        \
            T0 = LW(A0 + 4u * (w_ + 1u));                                          \
            SW_AT(A0 + 4u * w_, PACK16(T4, T5), (pc) + 4u * w_);                   \
        }                                                                          \
        V0 = A0;                                                                   \
    } while (0)

enum { C_60C1C = PSX_KSPAN(0x60C1C, 0x60D40, 8) };
/* Row i of the matrix at a0 scaled by v[i] of a1. */
PSX_ROUTINE(func_80060C1C) {
    PSX_ENTER(func_80060C1C);
    BLOCK(60C1C);
    SCALE_MATRIX(1, G(60CC0));
    RETURN();
}

enum { C_616C4 = PSX_KSPAN(0x616C4, 0x617E8, 8) };
/* Column j of the matrix at a0 scaled by v[j] of a1. */
PSX_ROUTINE(func_800616C4) {
    PSX_ENTER(func_800616C4);
    BLOCK(616C4);
    SCALE_MATRIX(0, G(61768));
    RETURN();
}

enum { C_60F64 = PSX_KSPAN(0x60F64, 0x60FB4, 9) };
/* a1's 3x3 part := the transpose of a0's, in the library's load and store
 * order (so a1 == a0 does not transpose: +2 is written before it is read). */
PSX_ROUTINE(func_80060F64) {
    PSX_ENTER(func_80060F64);
    BLOCK(60F64);
    T0 = LHU(A0);
    SH(A1, T0, 60F68);
    T0 = LHU(A0 + 6u);
    T1 = LHU(A0 + 12u);
    SH(A1 + 2u, T0, 60F74);
    T0 = LHU(A0 + 2u);
    SH(A1 + 4u, T1, 60F7C);
    T1 = LHU(A0 + 8u);
    SH(A1 + 6u, T0, 60F84);
    T0 = LHU(A0 + 14u);
    SH(A1 + 8u, T1, 60F8C);
    T1 = LHU(A0 + 4u);
    SH(A1 + 10u, T0, 60F94);
    T0 = LHU(A0 + 10u);
    SH(A1 + 12u, T1, 60F9C);
    T1 = LHU(A0 + 16u);
    SH(A1 + 14u, T0, 60FA4);
    SH(A1 + 16u, T1, 60FAC);
    V0 = A1;
    RETURN();
}

enum { C_616A0 = PSX_KSPAN(0x616A0, 0x616C4, 3) };
/* The translation of a0 := the vector at a1. */
PSX_ROUTINE(func_800616A0) {
    PSX_ENTER(func_800616A0);
    BLOCK(616A0);
    T0 = LW(A1);
    T1 = LW(A1 + 4u);
    T2 = LW(A1 + 8u);
    SW(A0 + 20u, T0, 616AC);
    SW(A0 + 24u, T1, 616B4);
    SW(A0 + 28u, T2, 616BC);
    V0 = A0;
    RETURN();
}
