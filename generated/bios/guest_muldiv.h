/* Products and quotients as the guest's multiply unit makes them, for
 * routine bodies over the frame kit: MULT and MULTU leave the whole 64-bit
 * product in hi and lo, a division by a constant is the compiler's multiply
 * by its reciprocal (whose product hi and lo then keep), and reading hi or
 * lo waits for the unit. Where the guest code reads lo or hi itself, the
 * body names the instruction (PSX_MULT, PSX_MFLO and the rest); these are
 * for the values the guest forms from them. */
#pragma once

#include <stdint.h>

/* The low word of the signed or unsigned product a * b. */
static inline uint32_t guest_mul(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_mult(ctx, a, b);
    psx_muldiv_stall(ctx);
    return ctx->lo;
}
static inline uint32_t guest_mulu(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_multu(ctx, a, b);
    psx_muldiv_stall(ctx);
    return ctx->lo;
}

/* The high word of the signed or unsigned product a * b (a division by a
 * constant that the guest takes from hi without a correction). */
static inline uint32_t guest_mulhi(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_mult(ctx, a, b);
    psx_muldiv_stall(ctx);
    return ctx->hi;
}
static inline uint32_t guest_mulhiu(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_multu(ctx, a, b);
    psx_muldiv_stall(ctx);
    return ctx->hi;
}

/* a * b + c * d and a * b - c * d, the two products in that order (the
 * last one stays in hi and lo). */
static inline uint32_t guest_mul_add(CPUState* ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t p = guest_mul(ctx, a, b);
    return p + guest_mul(ctx, c, d);
}
static inline uint32_t guest_mul_sub(CPUState* ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t p = guest_mul(ctx, a, b);
    return p - guest_mul(ctx, c, d);
}

/* A signed divide by a register value and the checks the assembler puts
 * after it, where they are no blocks of their own: the quotient (a zero
 * divisor and 0x80000000 / -1 as the processor gives them), with at as
 * the overflow test leaves it. */
static inline uint32_t guest_div_checked(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_div(ctx, a, b);
    ctx->gpr[1] = 0x80000000u;
    psx_muldiv_stall(ctx);
    return ctx->lo;
}

/* The same divide's remainder, from hi. */
static inline uint32_t guest_rem_checked(CPUState* ctx, uint32_t a, uint32_t b) {
    psx_frame_div(ctx, a, b);
    ctx->gpr[1] = 0x80000000u;
    psx_muldiv_stall(ctx);
    return ctx->hi;
}

/* x / d for a constant d > 1, truncated toward zero: the signed product of
 * x and the reciprocal magic, read from hi. The quotient it gives is the
 * truncated one for every 32-bit dividend, so it is taken directly. */
static inline uint32_t guest_divs_by(CPUState* ctx, uint32_t x, uint32_t magic, int32_t d) {
    psx_frame_mult(ctx, x, magic);
    psx_muldiv_stall(ctx);
    return (uint32_t)((int32_t)x / d);
}
/* x / d unsigned: the unsigned product of x >> pre (the compiler's shift
 * for an even divisor whose reciprocal would not fit) and the magic. */
static inline uint32_t guest_divu_by(CPUState* ctx, uint32_t x, uint32_t pre, uint32_t magic, uint32_t d) {
    psx_frame_multu(ctx, x >> pre, magic);
    psx_muldiv_stall(ctx);
    return x / d;
}
/* x mod d: x less d times the quotient above (the compiler forms that
 * product with shifts and adds, which leave hi and lo alone). */
static inline uint32_t guest_rems_by(CPUState* ctx, uint32_t x, uint32_t magic, int32_t d) {
    return x - guest_divs_by(ctx, x, magic, d) * (uint32_t)d;
}
static inline uint32_t guest_remu_by(CPUState* ctx, uint32_t x, uint32_t pre, uint32_t magic, uint32_t d) {
    return x - guest_divu_by(ctx, x, pre, magic, d) * d;
}

#define MUL(a, b) guest_mul(ctx, (a), (b))
#define MULU(a, b) guest_mulu(ctx, (a), (b))
#define MULHI(a, b) guest_mulhi(ctx, (a), (b))
#define MULHIU(a, b) guest_mulhiu(ctx, (a), (b))
#define DIV_CHECKED(a, b) guest_div_checked(ctx, (a), (b))
#define REM_CHECKED(a, b) guest_rem_checked(ctx, (a), (b))
#define MUL_ADD(a, b, c, d) guest_mul_add(ctx, (a), (b), (c), (d))
#define MUL_SUB(a, b, c, d) guest_mul_sub(ctx, (a), (b), (c), (d))

/* The signed divisions by the constants the guest divides by, with the
 * compiler's reciprocals. */
#define DIVS_3(x) guest_divs_by(ctx, (x), 0x55555556u, 3)
#define DIVS_5(x) guest_divs_by(ctx, (x), 0x66666667u, 5)
#define DIVS_6(x) guest_divs_by(ctx, (x), 0x2AAAAAABu, 6)
#define DIVS_7(x) guest_divs_by(ctx, (x), 0x92492493u, 7)
#define DIVS_10(x) guest_divs_by(ctx, (x), 0x66666667u, 10)
#define DIVS_12(x) guest_divs_by(ctx, (x), 0x2AAAAAABu, 12)
#define DIVS_13(x) guest_divs_by(ctx, (x), 0x4EC4EC4Fu, 13)
#define DIVS_14(x) guest_divs_by(ctx, (x), 0x92492493u, 14)
#define DIVS_20(x) guest_divs_by(ctx, (x), 0x66666667u, 20)
#define DIVS_22(x) guest_divs_by(ctx, (x), 0x2E8BA2E9u, 22)
#define DIVS_60(x) guest_divs_by(ctx, (x), 0x88888889u, 60)
#define DIVS_63(x) guest_divs_by(ctx, (x), 0x82082083u, 63)
#define DIVS_100(x) guest_divs_by(ctx, (x), 0x51EB851Fu, 100)
#define DIVS_127(x) guest_divs_by(ctx, (x), 0x81020409u, 127)
#define DIVS_129(x) guest_divs_by(ctx, (x), 0x0FE03F81u, 129)
#define DIVS_150(x) guest_divs_by(ctx, (x), 0x1B4E81B5u, 150)
#define DIVS_240(x) guest_divs_by(ctx, (x), 0x88888889u, 240)
#define DIVS_360(x) guest_divs_by(ctx, (x), 0xB60B60B7u, 360)
#define DIVS_4800(x) guest_divs_by(ctx, (x), 0x1B4E81B5u, 4800)
#define DIVS_8000(x) guest_divs_by(ctx, (x), 0x10624DD3u, 8000)
#define DIVS_16129(x) guest_divs_by(ctx, (x), 0x82061029u, 16129)
#define REMS_3(x) guest_rems_by(ctx, (x), 0x55555556u, 3)
#define REMS_5(x) guest_rems_by(ctx, (x), 0x66666667u, 5)
#define REMS_6(x) guest_rems_by(ctx, (x), 0x2AAAAAABu, 6)
#define REMS_7(x) guest_rems_by(ctx, (x), 0x92492493u, 7)
#define REMS_10(x) guest_rems_by(ctx, (x), 0x66666667u, 10)
#define REMS_12(x) guest_rems_by(ctx, (x), 0x2AAAAAABu, 12)
#define REMS_13(x) guest_rems_by(ctx, (x), 0x4EC4EC4Fu, 13)
#define REMS_14(x) guest_rems_by(ctx, (x), 0x92492493u, 14)
#define REMS_60(x) guest_rems_by(ctx, (x), 0x88888889u, 60)
#define REMS_100(x) guest_rems_by(ctx, (x), 0x51EB851Fu, 100)
#define REMS_8000(x) guest_rems_by(ctx, (x), 0x10624DD3u, 8000)

/* The unsigned ones. */
#define DIVU_3(x) guest_divu_by(ctx, (x), 0u, 0xAAAAAAABu, 3u)
#define DIVU_7(x) guest_divu_by(ctx, (x), 0u, 0x24924925u, 7u)
#define DIVU_11(x) guest_divu_by(ctx, (x), 0u, 0xBA2E8BA3u, 11u)
#define DIVU_14(x) guest_divu_by(ctx, (x), 1u, 0x92492493u, 14u)
#define DIVU_20(x) guest_divu_by(ctx, (x), 0u, 0xCCCCCCCDu, 20u)
#define DIVU_30(x) guest_divu_by(ctx, (x), 0u, 0x88888889u, 30u)
#define DIVU_40(x) guest_divu_by(ctx, (x), 0u, 0xCCCCCCCDu, 40u)
#define DIVU_63(x) guest_divu_by(ctx, (x), 0u, 0x04104105u, 63u)
#define DIVU_127(x) guest_divu_by(ctx, (x), 0u, 0x02040811u, 127u)
#define DIVU_16129(x) guest_divu_by(ctx, (x), 0u, 0x040C2051u, 16129u)
#define DIVU_16383(x) guest_divu_by(ctx, (x), 0u, 0x00040011u, 16383u)
#define REMU_3(x) guest_remu_by(ctx, (x), 0u, 0xAAAAAAABu, 3u)
#define REMU_7(x) guest_remu_by(ctx, (x), 0u, 0x24924925u, 7u)
#define REMU_14(x) guest_remu_by(ctx, (x), 1u, 0x92492493u, 14u)
#define REMU_20(x) guest_remu_by(ctx, (x), 0u, 0xCCCCCCCDu, 20u)
