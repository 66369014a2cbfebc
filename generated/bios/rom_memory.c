/* ROM memory block routines (copy, overlap-safe copy, compare, fill), the
 * Shell sort, the start-up call lists and the fixed one-block routines. The
 * block routines work a byte at a time, each byte a load and a store. */
#include "zovirarodu_routines.h"

#define A0 r[PSX_REG_A0]
#define A1 r[PSX_REG_A1]
#define A2 r[PSX_REG_A2]
#define A3 r[PSX_REG_A3]
#define V0 r[PSX_REG_V0]
#define V1 r[PSX_REG_V1]
#define T0 r[PSX_REG_T0]
#define T1 r[9]
#define S(n) r[PSX_REG_S0 + (n)]
#define RA r[PSX_REG_RA]
#define SP r[PSX_REG_SP]

/* Copy forwards: v0 = a0; a2 bytes from a1 to a0, lowest first. t0 counts. */
enum {
    C_85D8 = PSX_RSPAN(0x85D8, 0x85E8, 0),
    C_85E8 = PSX_RSPAN(0x85E8, 0x85FC, 1), /* lbu, addiu, sb, bne, addiu */
    C_85FC = PSX_RSPAN(0x85FC, 0x8604, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC085D8) {
    PSX_ENTER(Zovirarodu_func_1FC085D8);
    PSX_BLOCK(C_85D8);
    V0 = A0;
    T0 = 0;
    PSX_GOTO_IF(A2 == 0, L_done, 0xBFC085FCu, 0xBFC085E8u);
L_loop: {
    PSX_BLOCK(C_85E8);
    uint32_t b;
    PSX_LBU(b, A1 + T0);
    PSX_SB(A0 + T0, b, 0xBFC085F0u);
    T0 += 1u;
    PSX_GOTO_IF(T0 != A2, L_loop, 0xBFC085E8u, 0xBFC085FCu);
}
L_done:
    PSX_BLOCK(C_85FC);
    PSX_JUMP(RA);
}

/* Overlap-safe copy: forwards when a0 < a1, backwards when a1 < a0, nothing
 * when they are equal. t0 and t1 walk the blocks. */
enum {
    C_8604 = PSX_RSPAN(0x8604, 0x8614, 0),
    C_8614 = PSX_RSPAN(0x8614, 0x8628, 1),
    C_8628 = PSX_RSPAN(0x8628, 0x8634, 0),
    C_8634 = PSX_RSPAN(0x8634, 0x8640, 0),
    C_8640 = PSX_RSPAN(0x8640, 0x8664, 1),
    C_8664 = PSX_RSPAN(0x8664, 0x8674, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08604) {
    PSX_ENTER(Zovirarodu_func_1FC08604);
    PSX_BLOCK(C_8604);
    V0 = A0;
    T0 = 0;
    PSX_GOTO_IF(!(A0 < A1), L_not_below, 0xBFC08628u, 0xBFC08614u);
    if (A2 == 0) PSX_GOTO(L_done, 0xBFC08664u);
L_fwd: {
    PSX_BLOCK(C_8614);
    uint32_t b;
    PSX_LBU(b, A1 + T0);
    PSX_SB(A0 + T0, b, 0xBFC0861Cu);
    T0 += 1u;
    PSX_GOTO_IF(T0 != A2, L_fwd, 0xBFC08614u, 0xBFC08664u);
    goto L_done;
}
L_not_below:
    PSX_BLOCK(C_8628);
    PSX_GOTO_IF(!(A1 < A0), L_done, 0xBFC08664u, 0xBFC08634u);
    PSX_BLOCK(C_8634);
    T0 = A0 + A2;
    T1 = A1 + A2;
    PSX_GOTO_IF(!((A1 + A2) - T1 < A2), L_done, 0xBFC08664u, 0xBFC08640u);
L_back: {
    PSX_BLOCK(C_8640);
    uint32_t b;
    T0 -= 1u;
    T1 -= 1u;
    PSX_LBU(b, T1);
    PSX_SB(T0, b, 0xBFC08654u);
    PSX_GOTO_IF((A1 + A2) - T1 < A2, L_back, 0xBFC08640u, 0xBFC08664u);
}
L_done:
    PSX_BLOCK(C_8664);
    PSX_JUMP(RA);
}

/* Compare a2 unsigned bytes: v0 = -1, 0 or 1. */
enum {
    C_8674 = PSX_RSPAN(0x8674, 0x867C, 0),
    C_867C = PSX_RSPAN(0x867C, 0x86A4, 2),
    C_86A4 = PSX_RSPAN(0x86A4, 0x86AC, 0),
    C_86AC = PSX_RSPAN(0x86AC, 0x86B4, 0),
    C_86B4 = PSX_RSPAN(0x86B4, 0x86BC, 0),
    C_86BC = PSX_RSPAN(0x86BC, 0x86C4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08674) {
    PSX_ENTER(Zovirarodu_func_1FC08674);
    PSX_BLOCK(C_8674);
    T0 = 0;
    PSX_GOTO_IF(A2 == 0, L_equal, 0xBFC086BCu, 0xBFC0867Cu);
L_loop:
    PSX_BLOCK(C_867C);
    PSX_LBU(V1, A0 + T0);
    PSX_LBU(T1, A1 + T0);
    if (V1 < T1) PSX_GOTO(L_below, 0xBFC086A4u);
    PSX_GOTO_IF(T1 < V1, L_above, 0xBFC086ACu, 0xBFC086B4u);
    PSX_BLOCK(C_86B4);
    T0 += 1u;
    PSX_GOTO_IF(T0 != A2, L_loop, 0xBFC0867Cu, 0xBFC086BCu);
    goto L_equal;
L_below:
    PSX_BLOCK(C_86A4);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
L_above:
    PSX_BLOCK(C_86AC);
    V0 = 1;
    PSX_JUMP(RA);
L_equal:
    PSX_BLOCK(C_86BC);
    V0 = 0;
    PSX_JUMP(RA);
}

/* Fill a2 bytes at a0 with the low byte of a1; v0 = a0. */
enum {
    C_86C4 = PSX_RSPAN(0x86C4, 0x86D0, 0),
    C_86D0 = PSX_RSPAN(0x86D0, 0x86DC, 0),
    C_86DC = PSX_RSPAN(0x86DC, 0x86E4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC086C4) {
    PSX_ENTER(Zovirarodu_func_1FC086C4);
    PSX_BLOCK(C_86C4);
    V0 = A0;
    T0 = A0 + A2;
    PSX_GOTO_IF(A0 == T0, L_done, 0xBFC086DCu, 0xBFC086D0u);
L_loop:
    PSX_BLOCK(C_86D0);
    PSX_SB(A0, A1, 0xBFC086D0u);
    A0 += 1u;
    PSX_GOTO_IF(A0 != T0, L_loop, 0xBFC086D0u, 0xBFC086DCu);
L_done:
    PSX_BLOCK(C_86DC);
    PSX_JUMP(RA);
}

/* Shell sort of a1 elements of a2 bytes at a0 with the compare routine a3
 * (gaps 1, 4, 13, ...; h starts at 0, so 2 and 3 elements are left alone).
 * Frame of 64 bytes; s0 base, s1 size, s2 total, s3 gap, s4 i, s5 j, s6 the
 * compare routine. */
enum {
    C_8478 = PSX_RSPAN(0x8478, 0x8488, 0),
    C_8488 = PSX_RSPAN(0x8488, 0x84D0, 0),
    C_84D0 = PSX_RSPAN(0x84D0, 0x84F0, 0), /* gap and total */
    C_84F0 = PSX_RSPAN(0x84F0, 0x8500, 0), /* pass: i loop */
    C_8500 = PSX_RSPAN(0x8500, 0x8510, 0), /* j loop test */
    C_8510 = PSX_RSPAN(0x8510, 0x8530, 0), /* the compare call */
    C_8530 = PSX_RSPAN(0x8530, 0x8540, 2), /* after the call */
    C_8540 = PSX_RSPAN(0x8540, 0x8564, 2), /* exchange one byte */
    C_8564 = PSX_RSPAN(0x8564, 0x8578, 0), /* j -= gap */
    C_8578 = PSX_RSPAN(0x8578, 0x8588, 0), /* i += size */
    C_8588 = PSX_RSPAN(0x8588, 0x8598, 0), /* gap = (gap - size) / 3 */
    C_8598 = PSX_RSPAN(0x8598, 0x85D8, 9), /* restore the frame */
};
PSX_ROUTINE(Zovirarodu_func_1FC08478) {
    PSX_ENTER(Zovirarodu_func_1FC08478);
    PSX_BLOCK(C_8478);
    if (A1 <= 1u) PSX_JUMP(RA);
    psx_frame_transfer_check(ctx, 0xBFC08488u);
    PSX_BLOCK(C_8488);
    SP -= 64u;
    for (uint32_t i = 0; i < 8; ++i) PSX_SW(SP + 28u + 4u * i, S(i), 0xBFC0848Cu + 4u * i);
    PSX_SW(SP + 60u, RA, 0xBFC084ACu);
    S(0) = A0;
    S(1) = A2;
    S(6) = A3;
    PSX_GOTO_IF(S(1) == 0, L_00008598, 0xBFC08598u, 0xBFC084D0u);
    /* 0x84D0 */ {
        PSX_BLOCK(C_84D0);
        const uint32_t q = (A1 - 1u) / 3u;
        uint32_t h = 0;
        while (h < q) h = 3u * h + 1u;
        S(3) = h * S(1);
        S(2) = A1 * S(1);
    }
L_000084F0:
    PSX_BLOCK(C_84F0);
    if (S(3) == 0) PSX_GOTO(L_00008598, 0xBFC08598u);
    S(4) = S(3);
L_00008500:
    PSX_BLOCK(C_8500);
    if (!(S(4) < S(2))) PSX_GOTO(L_00008588, 0xBFC08588u);
    S(5) = S(4);
L_00008510:
    PSX_BLOCK(C_8510);
    if (!(S(5) >= S(3))) PSX_GOTO(L_00008578, 0xBFC08578u);
    A0 = S(0) + S(5) - S(3);
    A1 = S(0) + S(5);
    PSX_SW(SP + 16u, A0, 0xBFC08520u);
    PSX_SW(SP + 20u, A1, 0xBFC08524u);
    PSX_CALL(S(6), 0xBFC08530u);
L_BFC08530:
    PSX_BLOCK(C_8530);
    PSX_LW(A0, SP + 16u, 0xBFC08530u);
    PSX_LW(A1, SP + 20u, 0xBFC08534u);
    if ((int32_t)V0 <= 0) PSX_GOTO(L_00008578, 0xBFC08578u);
    T0 = 0;
    psx_frame_transfer_check(ctx, 0xBFC08540u);
L_00008540: {
    PSX_BLOCK(C_8540);
    uint32_t x, y;
    PSX_LBU(x, A0 + T0);
    PSX_LBU(y, A1 + T0);
    PSX_SB(A0 + T0, y, 0xBFC08550u);
    PSX_SB(A1 + T0, x, 0xBFC08554u);
    T0 += 1u;
    PSX_GOTO_IF(T0 != S(1), L_00008540, 0xBFC08540u, 0xBFC08564u);
}
    PSX_BLOCK(C_8564);
    S(5) -= S(3);
    PSX_GOTO(L_00008510, 0xBFC08510u);
L_00008578:
    PSX_BLOCK(C_8578);
    S(4) += S(1);
    PSX_GOTO(L_00008500, 0xBFC08500u);
L_00008588:
    PSX_BLOCK(C_8588);
    S(3) = (S(3) - S(1)) / 3u;
    PSX_GOTO(L_000084F0, 0xBFC084F0u);
L_00008598:
    PSX_BLOCK(C_8598);
    PSX_LW(RA, SP + 60u, 0xBFC08598u);
    for (uint32_t i = 0; i < 8; ++i) PSX_LW(S(i), SP + 28u + 4u * i, 0xBFC0859Cu + 4u * i);
    SP += 64u;
    PSX_JUMP(RA);
}

/* The start-up call lists: the first is empty (its start and end
 * coincide), the second holds the word at ROM 0xBFC00080, called when not
 * zero; then the empty routine 0x1FC083B0 with a0 = word 0x4B88. Frame of
 * 32 bytes (s0 +16, s1 +20, s2 +24, ra +28). */
enum {
    C_83B8 = PSX_RSPAN(0x83B8, 0x8420, 0), /* frame; the first list is empty */
    C_8420 = PSX_RSPAN(0x8420, 0x8430, 1), /* list head: end? next word, zero? */
    C_8430 = PSX_RSPAN(0x8430, 0x8464, 5), /* restore, a0 = word 0x4B88, jump */
    C_8464 = PSX_RSPAN(0x8464, 0x846C, 0), /* call the word */
    C_846C = PSX_RSPAN(0x846C, 0x8478, 0), /* next word */
};
PSX_ROUTINE(Zovirarodu_func_1FC083B8) {
    PSX_ENTER(Zovirarodu_func_1FC083B8);
    PSX_BLOCK(C_83B8);
    SP -= 32u;
    PSX_SW(SP + 16u, S(0), 0xBFC083BCu);
    PSX_SW(SP + 20u, S(1), 0xBFC083C0u);
    PSX_SW(SP + 24u, S(2), 0xBFC083C4u);
    PSX_SW(SP + 28u, RA, 0xBFC083C8u);
    S(0) = 0xBFC00080u; /* the second list: one word */
    S(1) = 0xBFC00084u;
L_BFC08420:
    PSX_BLOCK(C_8420);
    if (S(0) == S(1)) PSX_GOTO(L_BFC08430, 0xBFC08430u);
    PSX_LW(S(2), S(0), 0xBFC08424u);
    PSX_GOTO_IF(S(2) == 0, L_BFC0846C, 0xBFC0846Cu, 0xBFC08464u);
    PSX_BLOCK(C_8464);
    PSX_CALL(S(2), 0xBFC0846Cu);
L_BFC0846C:
    PSX_BLOCK(C_846C);
    S(0) += 4u;
    PSX_GOTO(L_BFC08420, 0xBFC08420u);
L_BFC08430:
    PSX_BLOCK(C_8430);
    PSX_LW(A0, 0x4B88u, 0xBFC08430u);
    PSX_LW(RA, SP + 28u, 0xBFC08434u);
    PSX_LW(S(2), SP + 24u, 0xBFC08438u);
    PSX_LW(S(1), SP + 20u, 0xBFC0843Cu);
    PSX_LW(S(0), SP + 16u, 0xBFC08440u);
    SP += 32u;
    PSX_JUMP(0xBFC083B0u);
}

/* Branches to itself for ever; interrupts are taken at every pass. */
enum { C_TWO = PSX_RCOST(2, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC08390) {
    PSX_ENTER(Zovirarodu_func_1FC08390);
L_self:
    PSX_BLOCK(C_TWO);
    PSX_GOTO(L_self, 0xBFC08390u);
}

/* Empty routines: return at once. */
#define EMPTY_ROUTINE_BODY(name) \
    PSX_ENTER(name);             \
    PSX_BLOCK(C_TWO);            \
    PSX_JUMP(RA)
PSX_ROUTINE(Zovirarodu_func_1FC08330) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08330); }
PSX_ROUTINE(Zovirarodu_func_1FC08370) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08370); }
PSX_ROUTINE(Zovirarodu_func_1FC08378) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08378); }
PSX_ROUTINE(Zovirarodu_func_1FC08380) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08380); }
PSX_ROUTINE(Zovirarodu_func_1FC08388) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08388); }
PSX_ROUTINE(Zovirarodu_func_1FC08398) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC08398); }
PSX_ROUTINE(Zovirarodu_func_1FC083A0) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC083A0); }
PSX_ROUTINE(Zovirarodu_func_1FC083A8) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC083A8); }
PSX_ROUTINE(Zovirarodu_func_1FC083B0) { EMPTY_ROUTINE_BODY(Zovirarodu_func_1FC083B0); }
