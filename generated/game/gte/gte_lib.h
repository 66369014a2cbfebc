/* Shared pieces of the geometry library's routines (gte_*.c): matrix loads
 * into a register set of the coprocessor, the product of the loaded
 * rotation matrix with the columns of a matrix in memory, and the CPU's
 * 1.3.12 products. Matrices are 32-byte records: nine halves of 1.3.12 at
 * +0..+17 (moved as the five words +0..+16), a pad half, and three words of
 * translation at +20, +24, +28. */
#ifndef TAMARIND_GENERATED_GAME_GTE_LIB_H
#define TAMARIND_GENERATED_GAME_GTE_LIB_H

#include "generated/game/sdk_frame.h"

/* Commands as the library encodes them: the rotation matrix times vector 0
 * (shifted, limited, no translation), times the IR vector unshifted and
 * shifted. */
#define GTE_MVMVA_V0 0x00486012u
#define GTE_MVMVA_IR 0x0041E012u
#define GTE_MVMVA_IR_SF 0x0049E012u

/* Control register sets of a matrix: rotation 0..4 with translation 5..7,
 * light 8..12 with background colour 13..15, colour 16..20 with far colour
 * 21..23. */
#define GTE_ROTATION 0u
#define GTE_LIGHT 8u
#define GTE_COLOUR 16u

/* The five words of the matrix at a into control registers base..base+4
 * (read in address order first, through t0..t4). */
#define GTE_LOAD_MATRIX(base, a)      \
    do {                              \
        const uint32_t m_ = (a);      \
        T0 = LW(m_);                  \
        T1 = LW(m_ + 4u);             \
        T2 = LW(m_ + 8u);             \
        T3 = LW(m_ + 12u);            \
        T4 = LW(m_ + 16u);            \
        CTC2((base) + 0u, T0);        \
        CTC2((base) + 1u, T1);        \
        CTC2((base) + 2u, T2);        \
        CTC2((base) + 3u, T3);        \
        CTC2((base) + 4u, T4);        \
    } while (0)

/* Product of the rotation registers with the matrix at b, column by
 * column: column 0's results in t3..t5, column 1's in t6..t8, column 2
 * still in IR1..IR3 (its command issued). Every read of b comes before the
 * caller's first store, so the product may overwrite b. */
#define GTE_PRODUCT_COLUMNS(b)                          \
    do {                                                \
        const uint32_t b_ = (b);                        \
        T0 = LHU(b_);                                   \
        T1 = LW(b_ + 4u);                               \
        T2 = LW(b_ + 12u);                              \
        MTC2(0, (T1 & 0xFFFF0000u) | T0);               \
        MTC2(1, T2);                                    \
        COP2(GTE_MVMVA_V0);                             \
        T0 = LHU(b_ + 2u);                              \
        T1 = LW(b_ + 8u);                               \
        T2 = LHU(b_ + 14u);                             \
        MTC2(0, (T1 << 16) | T0);                       \
        MTC2(1, T2);                                    \
        MFC2(T3, 9);                                    \
        MFC2(T4, 10);                                   \
        MFC2(T5, 11);                                   \
        COP2(GTE_MVMVA_V0);                             \
        T0 = LHU(b_ + 4u);                              \
        T2 = LW(b_ + 16u);                              \
        MTC2(0, (T1 & 0xFFFF0000u) | T0);               \
        MTC2(1, T2);                                    \
        MFC2(T6, 9);                                    \
        MFC2(T7, 10);                                   \
        MFC2(T8, 11);                                   \
        COP2(GTE_MVMVA_V0);                             \
    } while (0)

/* SWC2 with the store's whole guest address. */
#define SWC2_AT(reg, a, pc)                              \
    do {                                                 \
        const uint32_t s_ = (a);                         \
        psx_gte_stall(ctx);                              \
        SW_AT(s_, gte_read_data(ctx, (reg)), (pc));      \
        gte_precision_store_word(s_, (reg));             \
    } while (0)

/* Two 16-bit elements packed in a word, the first in the low half. */
#define PACK16(lo, hi) (((hi) << 16) | ((lo) & 0xFFFFu))

/* The product's words stored at d in the library's order (+0, +12, then
 * column 2 read, +4, +8, +16 as IR3 whole); pc = the first store's guest
 * address. */
#define GTE_PRODUCT_STORE(d, pc)                                     \
    do {                                                             \
        const uint32_t d_ = (d);                                     \
        SW_AT(d_, PACK16(T3, T6), (pc));                             \
        SW_AT(d_ + 12u, PACK16(T5, T8), (pc) + 4u);                  \
        MFC2(T0, 9);                                                 \
        MFC2(T1, 10);                                                \
        SW_AT(d_ + 4u, PACK16(T0, T4), (pc) + 12u);                  \
        SW_AT(d_ + 8u, PACK16(T7, T1), (pc) + 16u);                  \
        SWC2_AT(11, d_ + 16u, (pc) + 20u);                           \
    } while (0)

/* A short vector (words x|y, z|pad) into the input vector of the register
 * pair (0, 2 or 4). */
#define GTE_SHORT_VECTOR(pair, a)       \
    do {                                \
        const uint32_t v_ = (a);        \
        LWC2((pair), v_);               \
        LWC2((pair) + 1u, v_ + 4u);     \
    } while (0)

/* The CPU's signed product's low word, through the multiplier. */
#define MUL_LO(dst, a, b) (PSX_MULT((a), (b)), MFLO(dst))
/* Arithmetic shift right by 12. */
#define SRA12(v) ((uint32_t)((int32_t)(v) >> 12))

#endif
