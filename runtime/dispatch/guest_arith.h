/* Guest arithmetic with the console's results, for translated code, the
 * interpreter and every helper: no host operation here can trap. */
#ifndef TAMARIND_DISPATCH_GUEST_ARITH_H
#define TAMARIND_DISPATCH_GUEST_ARITH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* DIV: quotient to lo, remainder to hi. A zero divisor gives lo = -1 for a
 * non-negative dividend and 1 for a negative one, hi = the dividend;
 * 0x80000000 / -1 gives lo = 0x80000000, hi = 0. */
static inline void psx_guest_div(uint32_t n, uint32_t d, uint32_t* hi, uint32_t* lo) {
    int32_t sn = (int32_t)n, sd = (int32_t)d;
    if (sd == 0) {
        *lo = sn >= 0 ? 0xFFFFFFFFu : 1u;
        *hi = n;
    } else if (n == 0x80000000u && sd == -1) {
        *lo = 0x80000000u;
        *hi = 0;
    } else {
        *lo = (uint32_t)(sn / sd);
        *hi = (uint32_t)(sn % sd);
    }
}

/* DIVU: a zero divisor gives lo = 0xFFFFFFFF, hi = the dividend. */
static inline void psx_guest_divu(uint32_t n, uint32_t d, uint32_t* hi, uint32_t* lo) {
    if (d == 0) {
        *lo = 0xFFFFFFFFu;
        *hi = n;
    } else {
        *lo = n / d;
        *hi = n % d;
    }
}

/* Signed-overflow tests of ADD/ADDI and SUB: 1 when the instruction traps. */
static inline int psx_add_overflows(uint32_t a, uint32_t b) {
    uint32_t r = a + b;
    return (int)((~(a ^ b) & (a ^ r)) >> 31);
}
static inline int psx_sub_overflows(uint32_t a, uint32_t b) {
    uint32_t r = a - b;
    return (int)(((a ^ b) & (a ^ r)) >> 31);
}

#ifdef __cplusplus
}
#endif

#endif
