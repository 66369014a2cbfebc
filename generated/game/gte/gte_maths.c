/* The geometry library's integer maths and its start: the two-argument
 * arctangent over the game's table of 1025 angles, the square roots over
 * the coprocessor's leading-bit count and the game's table of 192 roots,
 * and the library's initialisation, which patches the start of the
 * kernel's exception handler with the 14 words the game carries and sets
 * the coprocessor's defaults. */
#include "gte_lib.h"

#define ATAN_TABLE 0x800969A0u /* 1025 angles, 1/4096 turn */
#define ROOT_TABLE 0x800971A4u /* 192 roots of the mantissas 64..255 */
#define INIT_SAVED_RA 0x8009B324u
#define PATCH_SAVED_RA 0x8009DDC8u
#define PATCH_WORDS 0x80062A54u /* 14 words, up to the cache-flush stub */
#define PATCH_END 0x80062A8Cu
#define K_ENTER_CRITICAL 0x80058408u
#define K_EXIT_CRITICAL 0x80058678u
#define K_FLUSH_CACHE 0x80062A8Cu

/* ---- Arctangent of (x = a1, y = a0) in 1/4096 turn. The quotient of the
 * smaller magnitude by the larger, scaled by 1024, indexes the table; the
 * divisor is shifted instead of the dividend when the dividend's shift
 * would overflow. a2 and a3 end as x's and y's sign flags. ---------------- */

enum {
    C_60FB4 = PSX_KCOST(8, 0),
    C_ATAN_OCTANT = PSX_KCOST(14, 1),
    C_ATAN_SIGNS = PSX_KCOST(7, 0),
};

PSX_ROUTINE(func_80060FB4) {
    PSX_ENTER(func_80060FB4);
    BLOCK(60FB4);
    A2 = 0;
    A3 = 0;
    if (SLT(A1, 0)) {
        A2 = 1;
        A1 = 0u - A1;
    }
    if (SLT(A0, 0)) {
        A3 = 1;
        A0 = 0u - A0;
    }
    if (A1 == 0 && A0 == 0) {
        V0 = 0;
        RETURN();
    }
    psx_cpu_charge(C_ATAN_OCTANT);
    if (SLT(A0, A1)) {
        if (A0 & 0x7FE00000u)
            PSX_DIV(A0, (uint32_t)((int32_t)A1 >> 10));
        else
            PSX_DIV(A0 << 10, A1);
        MFLO(V1);
        V0 = LH(ATAN_TABLE + (V1 << 1));
    } else {
        if (A1 & 0x7FE00000u)
            PSX_DIV(A1, (uint32_t)((int32_t)A0 >> 10));
        else
            PSX_DIV(A1 << 10, A0);
        MFLO(V1);
        V0 = 0x400u - LH(ATAN_TABLE + (V1 << 1));
    }
    psx_cpu_charge(C_ATAN_SIGNS);
    if (A2 != 0) V0 = 0x800u - V0;
    if (A3 != 0) V0 = 0u - V0;
    RETURN();
}

/* ---- Square roots: the argument normalised by an even shift e to a
 * mantissa of 64..255 (from the leading-bit count n, e = n & ~1), its
 * root from the table, scaled back by half the shift. ---------------------- */

/* t5 := the table root of a0's mantissa; t1 := (top - e) >> 1. */
#define ROOT_MANTISSA(top)                                                  \
    do {                                                                    \
        T0 = V0 & 1u;                                                       \
        T2 = V0 & ~1u;                                                      \
        T1 = (uint32_t)((int32_t)((top) - T2) >> 1);                        \
        if (T2 >= 24u)                                                      \
            T3 = A0 << ((T2 - 24u) & 31u);                                  \
        else                                                                \
            T3 = (uint32_t)((int32_t)A0 >> ((24u - T2) & 31u));             \
        T5 = LH(ROOT_TABLE + ((T3 - 64u) << 1));                            \
    } while (0)

enum {
    C_612BC = PSX_KCOST(5, 0),
    C_ROOT = PSX_KCOST(21, 1),
};

/* The integer root: (r << (15 - e/2)) >> 12. */
PSX_ROUTINE(func_800612BC) {
    PSX_ENTER(func_800612BC);
    BLOCK(612BC);
    MTC2(30, A0);
    MFC2(V0, 31);
    if (V0 == 32u) PSX_JUMP(G(61338));
    psx_cpu_charge(C_ROOT);
    ROOT_MANTISSA(31u);
    V0 = (T5 << (T1 & 31u)) >> 12;
    RETURN();
}

enum { C_61338 = PSX_KSPAN(0x61338, 0x61340, 0) };
PSX_ROUTINE(func_80061338) {
    PSX_ENTER(func_80061338);
    BLOCK(61338);
    V0 = 0;
    RETURN();
}

enum {
    C_61340 = PSX_KCOST(5, 0),
    C_ROOT_FRACTION = PSX_KCOST(23, 1),
};

/* The root with six more fraction bits: r shifted by 9 - e/2. */
PSX_ROUTINE(func_80061340) {
    PSX_ENTER(func_80061340);
    BLOCK(61340);
    MTC2(30, A0);
    MFC2(V0, 31);
    if (V0 == 32u) PSX_JUMP(G(613CC));
    psx_cpu_charge(C_ROOT_FRACTION);
    ROOT_MANTISSA(19u);
    if (SLT(T1, 0)) PSX_JUMP(G(613C0));
    V0 = T5 << (T1 & 31u);
    RETURN();
}

enum { C_613C0 = PSX_KSPAN(0x613C0, 0x613CC, 0) };
/* The right shift of a negative t1. */
PSX_ROUTINE(func_800613C0) {
    PSX_ENTER(func_800613C0);
    BLOCK(613C0);
    T1 = 0u - T1;
    V0 = T5 >> (T1 & 31u);
    RETURN();
}

enum { C_613CC = PSX_KSPAN(0x613CC, 0x613D4, 0) };
PSX_ROUTINE(func_800613CC) {
    PSX_ENTER(func_800613CC);
    BLOCK(613CC);
    V0 = 0;
    RETURN();
}

/* ---- The library's start: the handler patch, the coprocessor usable, and
 * its defaults (average scales 341 and 256, projection distance 1000, depth
 * cue -4194 and 1.25, screen offset 0). The return addresses wait in fixed
 * words, so neither routine may be entered again while it runs. ----------- */

enum {
    C_6296C = PSX_KCOST(4, 0),
    C_6297C = PSX_KSPAN(0x6297C, 0x629EC, 1) - 6,
};

PSX_ROUTINE(func_8006296C) {
    PSX_ENTER(func_8006296C);
    BLOCK(6296C);
    SW(INIT_SAVED_RA, RA, 62970);
    RCALL(G(629EC), 6297C);
    RA = LW(INIT_SAVED_RA);
    PSX_MFC0(PSX_REG_V0, PSX_COP0_SR);
    V1 = 0x40000000u;
    V0 |= V1;
    PSX_MTC0(PSX_COP0_SR, V0);
    T0 = 0x155u;
    CTC2(29, T0);
    T0 = 0x100u;
    CTC2(30, T0);
    T0 = 1000u;
    CTC2(26, T0);
    T0 = 0xFFFFEF9Eu;
    CTC2(27, T0);
    T0 = 0x01400000u;
    CTC2(28, T0);
    CTC2(24, 0u);
    CTC2(25, 0u);
    RETURN();
}

enum {
    C_629EC = PSX_KSPAN(0x629EC, 0x629FC, 0),
    C_629FC = PSX_KSPAN(0x629FC, 0x62A08, 0),
    C_62A08 = PSX_KSPAN(0x62A08, 0x62A1C, 1),
    C_62A1C = PSX_KSPAN(0x62A1C, 0x62A30, 1),
    C_62A30 = PSX_KSPAN(0x62A30, 0x62A38, 0),
    C_62A38 = PSX_KSPAN(0x62A38, 0x62A40, 0),
    C_62A40 = PSX_KSPAN(0x62A40, 0x62A4C, 1),
};

/* The 14 words at 0x80062A54 over the first 56 bytes of the routine in
 * entry 6 of the kernel's C0 table, inside the kernel's critical section,
 * the instruction cache flushed after. */
PSX_ROUTINE(func_800629EC) {
    PSX_ENTER(func_800629EC);
    BLOCK(629EC);
    SW(PATCH_SAVED_RA, RA, 629F0);
    RCALL(K_ENTER_CRITICAL, 629FC);
    T2 = 0xB0u;
    PSX_KERNEL_CALL(0xB0u, 0x56u, G(62A08));
    RBLOCK(62A08);
    V0 = LW(V0 + 24u);
    T2 = PATCH_WORDS;
    T1 = PATCH_END;
    RBLOCK(62A1C);
    V1 = LW(T2);
    V0 += 4u;
    T2 += 4u;
    SW(V0 - 4u, V1, 62A2C);
    RIF(T2 != T1, 62A1C, 62A30);
    RBLOCK(62A30);
    RCALL(K_FLUSH_CACHE, 62A38);
    RCALL(K_EXIT_CRITICAL, 62A40);
    RA = LW(PATCH_SAVED_RA);
    RETURN();
}
