/* ROM memory block routines (copy, overlap-safe copy, compare, fill), the
 * Shell sort, the start-up call lists and the fixed one-block routines. The
 * block routines work a byte at a time, each byte a load and a store. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#include "guest_muldiv.h"
#define S(n) r[PSX_REG_S0 + (n)]
/* Copy forwards: v0 = a0; a2 bytes from a1 to a0, lowest first. v1 counts,
 * a0 walks the source, a3 holds the byte. */
enum {
    C_85D8 = PSX_RSPAN(0x85D8, 0x85E0, 0),
    C_85E0 = PSX_RCOST(2, 0), /* a0 = a1 + v1; done? */
    C_85E8 = PSX_RSPAN(0x85E8, 0x85F0, 0),
    C_85F0 = PSX_RCOST(3, 1), /* lbu, sb, addiu: the pass is five instructions */
};
PSX_ROUTINE(Zovirarodu_func_1FC085D8) {
    PSX_ENTER(Zovirarodu_func_1FC085D8);
    PSX_BLOCK(C_85D8);
    V0 = A0;
    V1 = 0;
L_BFC085E0:
    PSX_BLOCK(C_85E0);
    A0 = A1 + V1;
    PSX_GOTO_IF(V1 != A2, L_BFC085F0, 0xBFC085F0u, 0xBFC085E8u);
L_BFC085E8:
    PSX_BLOCK(C_85E8);
    PSX_JUMP(RA);
L_BFC085F0:
    PSX_BLOCK(C_85F0);
    PSX_LBU(A3, A0);
    PSX_SB(V0 + V1, A3, 0xBFC085F4u);
    V1 += 1u;
    PSX_GOTO(L_BFC085E0, 0xBFC085E0u);
}

/* Overlap-safe copy: forwards when a0 < a1, backwards when a1 < a0, nothing
 * when they are equal. t0 and t1 walk the blocks. */
enum {
    C_8604 = PSX_RSPAN(0x8604, 0x8610, 0),
    C_8610 = PSX_RSPAN(0x8610, 0x861C, 0),
    C_861C = PSX_RSPAN(0x861C, 0x8624, 1),
    C_8624 = PSX_RSPAN(0x8624, 0x8634, 0),
    C_8634 = PSX_RSPAN(0x8634, 0x863C, 0),
    C_863C = PSX_RSPAN(0x863C, 0x864C, 0),
    C_864C = PSX_RSPAN(0x864C, 0x8654, 0),
    C_8654 = PSX_RSPAN(0x8654, 0x865C, 1),
    C_865C = PSX_RSPAN(0x865C, 0x8664, 0),
    C_8664 = PSX_RSPAN(0x8664, 0x8674, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08604) {
    uint32_t b;
    PSX_ENTER(Zovirarodu_func_1FC08604);
    PSX_BLOCK(C_8604);
    V0 = A0;
    T0 = 0;
    PSX_GOTO_IF(!(A0 < A1), L_BFC08634, 0xBFC08634u, 0xBFC08610u);
L_BFC08610:
    PSX_BLOCK(C_8610);
    PSX_GOTO_IF(A2 == 0, L_BFC08664, 0xBFC08664u, 0xBFC0861Cu);
L_BFC0861C: /* forwards */
    PSX_BLOCK(C_861C);
    PSX_LBU(b, A1 + T0);
    PSX_SB(A0 + T0, b, 0xBFC08620u);
L_BFC08624:
    PSX_BLOCK(C_8624);
    T0 += 1u;
    PSX_GOTO_IF(T0 != A2, L_BFC0861C, 0xBFC0861Cu, 0xBFC08664u);
    goto L_BFC08664;
L_BFC08634:
    PSX_BLOCK(C_8634);
    PSX_GOTO_IF(!(A1 < A0), L_BFC08664, 0xBFC08664u, 0xBFC0863Cu);
L_BFC0863C:
    PSX_BLOCK(C_863C);
    T0 = A0 + A2;
    T1 = A1 + A2;
    PSX_GOTO_IF(!((A1 + A2) - T1 < A2), L_BFC08664, 0xBFC08664u, 0xBFC0864Cu);
L_BFC0864C: /* backwards */
    PSX_BLOCK(C_864C);
    T0 -= 1u;
    T1 -= 1u;
L_BFC08654:
    PSX_BLOCK(C_8654);
    PSX_LBU(b, T1);
    PSX_SB(T0, b, 0xBFC08658u);
L_BFC0865C:
    PSX_BLOCK(C_865C);
    PSX_GOTO_IF((A1 + A2) - T1 < A2, L_BFC0864C, 0xBFC0864Cu, 0xBFC08664u);
L_BFC08664:
    PSX_BLOCK(C_8664);
    PSX_JUMP(RA);
}

/* Compare a2 unsigned bytes: v0 = -1, 0 or 1. */
enum {
    C_8674 = PSX_RSPAN(0x8674, 0x8678, 0),
    C_8678 = PSX_RSPAN(0x8678, 0x8680, 0),
    C_8680 = PSX_RSPAN(0x8680, 0x8688, 1),
    C_8688 = PSX_RSPAN(0x8688, 0x86A4, 1),
    C_86A4 = PSX_RSPAN(0x86A4, 0x86AC, 0),
    C_86AC = PSX_RSPAN(0x86AC, 0x86B4, 0),
    C_86B4 = PSX_RSPAN(0x86B4, 0x86BC, 0),
    C_86BC = PSX_RSPAN(0x86BC, 0x86C4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08674) {
    PSX_ENTER(Zovirarodu_func_1FC08674);
    PSX_BLOCK(C_8674);
    T0 = 0;
L_BFC08678:
    PSX_BLOCK(C_8678);
    PSX_GOTO_IF(T0 == A2, L_BFC086BC, 0xBFC086BCu, 0xBFC08680u);
L_BFC08680:
    PSX_BLOCK(C_8680);
    PSX_LBU(V1, A0 + T0);
L_BFC08688:
    PSX_BLOCK(C_8688);
    PSX_LBU(T1, A1 + T0);
    if (V1 < T1) PSX_GOTO(L_BFC086A4, 0xBFC086A4u);
    PSX_GOTO_IF(T1 < V1, L_BFC086AC, 0xBFC086ACu, 0xBFC086B4u);
    goto L_BFC086B4;
L_BFC086A4:
    PSX_BLOCK(C_86A4);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
L_BFC086AC:
    PSX_BLOCK(C_86AC);
    V0 = 1;
    PSX_JUMP(RA);
L_BFC086B4:
    PSX_BLOCK(C_86B4);
    T0 += 1u;
    PSX_GOTO(L_BFC08678, 0xBFC08678u);
L_BFC086BC:
    PSX_BLOCK(C_86BC);
    V0 = 0;
    PSX_JUMP(RA);
}

/* Fill a2 bytes at a0 with the low byte of a1; v0 = a0. v1 walks to the
 * end in a2. */
enum {
    C_86C4 = PSX_RSPAN(0x86C4, 0x86D0, 0),
    C_86D0 = PSX_RSPAN(0x86D0, 0x86D8, 0),
    C_86D8 = PSX_RSPAN(0x86D8, 0x86E0, 0),
    C_86E0 = PSX_RSPAN(0x86E0, 0x86E8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC086C4) {
    PSX_ENTER(Zovirarodu_func_1FC086C4);
    PSX_BLOCK(C_86C4);
    V0 = A0;
    A2 = A0 + A2;
    V1 = A0;
L_BFC086D0:
    PSX_BLOCK(C_86D0);
    V1 += 1u;
    PSX_GOTO_IF(V1 - 1u != A2, L_BFC086E0, 0xBFC086E0u, 0xBFC086D8u);
L_BFC086D8:
    PSX_BLOCK(C_86D8);
    PSX_JUMP(RA);
L_BFC086E0:
    PSX_BLOCK(C_86E0);
    PSX_SB(V1 - 1u, A1, 0xBFC086E0u);
    PSX_GOTO(L_BFC086D0, 0xBFC086D0u);
}

/* Shell sort of a1 elements of a2 bytes at a0 with the compare routine a3
 * (gaps 1, 4, 13, ...; h starts at 0, so 2 and 3 elements are left alone).
 * Frame of 64 bytes; s0 base, s1 size, s2 total, s3 gap, s4 i, s5 j, s6 the
 * compare routine. The divisions by 3 are the processor's DIVU and the two
 * products its MULTU, through the multiply unit; the divide checks are
 * folded away (the first one's block is reached only through its resume
 * key). */
enum {
    C_8478 = PSX_RSPAN(0x8478, 0x8484, 0),
    C_8484 = PSX_RSPAN(0x8484, 0x84B4, 0), /* the frame */
    C_84B4 = PSX_RSPAN(0x84B4, 0x84C4, 0), /* (count - 1) / 3 */
    C_84C4 = PSX_RSPAN(0x84C4, 0x84C8, 0), /* the divide check */
    C_84C8 = PSX_RSPAN(0x84C8, 0x84D4, 0),
    C_84D4 = PSX_RSPAN(0x84D4, 0x84E4, 0), /* the first gap */
    C_84E4 = PSX_RSPAN(0x84E4, 0x84FC, 0), /* gap and total in bytes */
    C_84FC = PSX_RSPAN(0x84FC, 0x8504, 0), /* a pass */
    C_8504 = PSX_RSPAN(0x8504, 0x8530, 0), /* i loop, the compare call */
    C_8530 = PSX_RSPAN(0x8530, 0x8540, 2), /* after the call */
    C_8540 = PSX_RSPAN(0x8540, 0x8550, 1), /* exchange one byte */
    C_8550 = PSX_RSPAN(0x8550, 0x8558, 1),
    C_8558 = PSX_RSPAN(0x8558, 0x8564, 0),
    C_8564 = PSX_RSPAN(0x8564, 0x856C, 0), /* j -= gap */
    C_856C = PSX_RSPAN(0x856C, 0x8570, 0),
    C_8570 = PSX_RSPAN(0x8570, 0x8580, 0), /* j loop */
    C_8580 = PSX_RSPAN(0x8580, 0x8584, 0),
    C_8584 = PSX_RSPAN(0x8584, 0x8590, 0), /* i += size */
    C_8590 = PSX_RSPAN(0x8590, 0x8598, 0), /* gap = (gap - size) / 3 */
    C_8598 = PSX_RSPAN(0x8598, 0x85B4, 0),
    C_85B4 = PSX_RSPAN(0x85B4, 0x85C0, 3), /* restore the frame */
    C_85C0 = PSX_RSPAN(0x85C0, 0x85C4, 1),
    C_85C4 = PSX_RSPAN(0x85C4, 0x85D0, 5),
    C_85D0 = PSX_RSPAN(0x85D0, 0x85D8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08478) {
    PSX_ENTER(Zovirarodu_func_1FC08478);
    PSX_BLOCK(C_8478);
    PSX_GOTO_IF(A1 <= 1u, L_BFC085D0, 0xBFC085D0u, 0xBFC08484u);
L_BFC08484:
    PSX_BLOCK(C_8484);
    SP -= 64u;
    for (uint32_t i = 0; i < 8; ++i) PSX_SW(SP + 28u + 4u * i, S(i), 0xBFC0848Cu + 4u * i);
    PSX_SW(SP + 60u, RA, 0xBFC084ACu);
    S(0) = A0;
    S(1) = A2;
    S(6) = A3;
    PSX_GOTO_IF(S(1) == 0, L_BFC085B4, 0xBFC085B4u, 0xBFC084B4u);
L_BFC084B4:
    PSX_BLOCK(C_84B4);
    PSX_DIVU(A1 - 1u, 3u);
    PSX_MFLO(9);
    goto L_BFC084C8;
L_BFC084C4:
    PSX_BLOCK(C_84C4);
    PSX_BREAK(0x1C00u, 0xBFC084C4u);
    PSX_EXIT();
L_BFC084C8:
    PSX_BLOCK(C_84C8);
    T0 = 0; /* h */
L_BFC084D4:
    PSX_BLOCK(C_84D4);
    if (T0 < T1) {
        T0 = 3u * T0 + 1u;
        PSX_GOTO(L_BFC084D4, 0xBFC084D4u);
    }
    psx_frame_transfer_check(ctx, 0xBFC084E4u);
L_BFC084E4:
    PSX_BLOCK(C_84E4);
    S(3) = MULU(T0, S(1));
    S(2) = MULU(A1, S(1));
L_BFC084FC: /* a pass with gap s3 */
    PSX_BLOCK(C_84FC);
    if (S(3) == 0) PSX_GOTO(L_BFC085B4, 0xBFC085B4u);
    S(4) = S(3);
L_BFC08504:
    PSX_BLOCK(C_8504);
    if (!(S(4) < S(2))) PSX_GOTO(L_BFC08590, 0xBFC08590u);
    S(5) = S(4);
    PSX_GOTO(L_BFC08570, 0xBFC08570u);
L_BFC08530:
    PSX_BLOCK(C_8530);
    PSX_LW(A0, SP + 16u, 0xBFC08530u);
    PSX_LW(A1, SP + 20u, 0xBFC08534u);
    if ((int32_t)V0 <= 0) PSX_GOTO(L_BFC08584, 0xBFC08584u);
    T0 = 0;
    psx_frame_transfer_check(ctx, 0xBFC08540u);
L_BFC08540: /* exchange the two elements a byte at a time */
    PSX_BLOCK(C_8540);
    PSX_LBU(V1, A0 + T0);
L_BFC08550:
    PSX_BLOCK(C_8550);
    PSX_LBU(A3, A1 + T0);
    PSX_SB(A0 + T0, A3, 0xBFC08550u);
    PSX_SB(A1 + T0, V1, 0xBFC08554u);
L_BFC08558:
    PSX_BLOCK(C_8558);
    T0 += 1u;
    PSX_GOTO_IF(T0 != S(1), L_BFC08540, 0xBFC08540u, 0xBFC08564u);
L_BFC08564:
    PSX_BLOCK(C_8564);
    S(5) -= S(3);
L_BFC0856C:
    PSX_BLOCK(C_856C);
    PSX_GOTO(L_BFC08570, 0xBFC08570u);
L_BFC08570: /* j loop: compare the elements j - gap and j */
    PSX_BLOCK(C_8570);
    if (!(S(5) >= S(3))) PSX_GOTO(L_BFC08580, 0xBFC08580u);
    A0 = S(0) + S(5) - S(3);
    A1 = S(0) + S(5);
    PSX_SW(SP + 16u, A0, 0xBFC08520u);
    PSX_SW(SP + 20u, A1, 0xBFC08524u);
    PSX_CALL(S(6), 0xBFC08530u);
L_BFC08580:
    PSX_BLOCK(C_8580);
L_BFC08584:
    PSX_BLOCK(C_8584);
    S(4) += S(1);
    PSX_GOTO(L_BFC08504, 0xBFC08504u);
L_BFC08590:
    PSX_BLOCK(C_8590);
    PSX_DIVU(S(3) - S(1), 3u);
    PSX_MFLO(9);
L_BFC08598:
    PSX_BLOCK(C_8598);
    S(3) = T1;
    PSX_GOTO(L_BFC084FC, 0xBFC084FCu);
L_BFC085B4:
    PSX_BLOCK(C_85B4);
    PSX_LW(RA, SP + 60u, 0xBFC085B4u);
    for (uint32_t i = 0; i < 2; ++i) PSX_LW(S(i), SP + 28u + 4u * i, 0xBFC085B8u + 4u * i);
L_BFC085C0:
    PSX_BLOCK(C_85C0);
    PSX_LW(S(2), SP + 36u, 0xBFC085C0u);
L_BFC085C4:
    PSX_BLOCK(C_85C4);
    for (uint32_t i = 3; i < 8; ++i) PSX_LW(S(i), SP + 28u + 4u * i, 0xBFC085C4u + 4u * (i - 3));
    SP += 64u;
L_BFC085D0:
    PSX_BLOCK(C_85D0);
    PSX_JUMP(RA);
}

/* The start-up call lists: the first is empty (its start and end
 * coincide), the second holds the word at ROM 0xBFC00080, called when not
 * zero; then the empty routine 0x1FC083B0 with a0 = word 0x4B88. Frame of
 * 32 bytes (s0 +16, s1 +20, s2 +24, ra +28). */
enum {
    C_83B8 = PSX_RSPAN(0x83B8, 0x83E8, 0), /* frame; the first list */
    C_83E8 = PSX_RSPAN(0x83E8, 0x83F0, 0), /* first list: its end? */
    C_83F0 = PSX_RSPAN(0x83F0, 0x840C, 1), /* next word, called when not zero */
    C_840C = PSX_RSPAN(0x840C, 0x8414, 0),
    C_8414 = PSX_RSPAN(0x8414, 0x8430, 0), /* the second list */
    C_8430 = PSX_RSPAN(0x8430, 0x8440, 0), /* its end? */
    C_8440 = PSX_RSPAN(0x8440, 0x8448, 1), /* next word, zero? */
    C_8448 = PSX_RSPAN(0x8448, 0x8454, 0), /* call it */
    C_8454 = PSX_RSPAN(0x8454, 0x8464, 0),
    C_8464 = PSX_RSPAN(0x8464, 0x846C, 5), /* restore, a0 = word 0x4B88 */
    C_846C = PSX_RSPAN(0x846C, 0x8478, 0), /* on to the empty routine */
};
PSX_ROUTINE(Zovirarodu_func_1FC083B8) {
    PSX_ENTER(Zovirarodu_func_1FC083B8);
    PSX_BLOCK(C_83B8);
    SP -= 32u;
    PSX_SW(SP + 16u, S(0), 0xBFC083BCu);
    PSX_SW(SP + 20u, S(1), 0xBFC083C0u);
    PSX_SW(SP + 24u, S(2), 0xBFC083C4u);
    PSX_SW(SP + 28u, RA, 0xBFC083C8u);
    S(0) = S(1) = 0xBFC00080u; /* the first list: empty */
L_BFC083E8:
    PSX_BLOCK(C_83E8);
    PSX_GOTO_IF(S(0) == S(1), L_BFC08414, 0xBFC08414u, 0xBFC083F0u);
L_BFC083F0:
    PSX_BLOCK(C_83F0);
    PSX_LW(S(2), S(0), 0xBFC083F0u);
    if (S(2) != 0) PSX_CALL(S(2), 0xBFC0840Cu);
L_BFC0840C:
    PSX_BLOCK(C_840C);
    S(0) += 4u;
    PSX_GOTO(L_BFC083E8, 0xBFC083E8u);
L_BFC08414:
    PSX_BLOCK(C_8414);
    S(0) = 0xBFC00080u; /* the second list: one word */
    S(1) = 0xBFC00084u;
L_BFC08430:
    PSX_BLOCK(C_8430);
    PSX_GOTO_IF(S(0) == S(1), L_BFC08464, 0xBFC08464u, 0xBFC08440u);
L_BFC08440:
    PSX_BLOCK(C_8440);
    PSX_LW(S(2), S(0), 0xBFC08440u);
    PSX_GOTO_IF(S(2) == 0, L_BFC08454, 0xBFC08454u, 0xBFC08448u);
L_BFC08448:
    PSX_BLOCK(C_8448);
    PSX_CALL(S(2), 0xBFC08454u);
L_BFC08454:
    PSX_BLOCK(C_8454);
    S(0) += 4u;
    PSX_GOTO(L_BFC08430, 0xBFC08430u);
L_BFC08464:
    PSX_BLOCK(C_8464);
    PSX_LW(A0, 0x4B88u, 0xBFC08464u);
    PSX_LW(RA, SP + 28u, 0xBFC08468u);
L_BFC0846C:
    PSX_BLOCK(C_846C);
    PSX_LW(S(2), SP + 24u, 0xBFC0846Cu);
    PSX_LW(S(1), SP + 20u, 0xBFC08470u);
    PSX_LW(S(0), SP + 16u, 0xBFC08474u);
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
