/* Guest division with the console's results where host division would trap
 * or differ: a zero divisor and 0x80000000 / -1. Every guest DIV/DIVU (the
 * interpreter, translated code, helpers) goes through these. */
#ifndef TAMARIND_PSX_DIV_H
#define TAMARIND_PSX_DIV_H

#include <stdint.h>

/* DIV: a zero divisor gives lo = 1 for a negative dividend, else 0xFFFFFFFF,
 * and hi = the dividend; 0x80000000 / -1 gives lo = 0x80000000, hi = 0. */
static inline void psx_guest_div(uint32_t n, uint32_t d, uint32_t* lo, uint32_t* hi) {
    if (d == 0) {
        *lo = ((int32_t)n < 0) ? 1u : 0xFFFFFFFFu;
        *hi = n;
    } else if (n == 0x80000000u && d == 0xFFFFFFFFu) {
        *lo = 0x80000000u;
        *hi = 0;
    } else {
        *lo = (uint32_t)((int32_t)n / (int32_t)d);
        *hi = (uint32_t)((int32_t)n % (int32_t)d);
    }
}

/* DIVU: a zero divisor gives lo = 0xFFFFFFFF and hi = the dividend. */
static inline void psx_guest_divu(uint32_t n, uint32_t d, uint32_t* lo, uint32_t* hi) {
    if (d == 0) {
        *lo = 0xFFFFFFFFu;
        *hi = n;
    } else {
        *lo = n / d;
        *hi = n % d;
    }
}

#endif
