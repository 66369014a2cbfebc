/* ROM routines that build the handler-chain, process and thread tables in
 * kernel heap memory and manage thread records (192 bytes each; handle
 * 0xFF000000 OR the index, whose low 16 bits alone are used). */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#define S(n) r[PSX_REG_S0 + (n)]
enum { TCB_FREE = 0x1000u, TCB_IN_USE = 0x4000u, TCB_SIZE = 192u };

/* Handler-chain table: 32 bytes from the kernel heap, cleared; words 0x100
 * and 0x104 point to it. v0 = 0x100, or 0 without a block. */
PSX_ROUTINE(Zovirarodu_func_1FC06A38) {
    PSX_ENTER(Zovirarodu_func_1FC06A38);
    PSX_BLOCK(PSX_RSPAN(0x6A38, 0x6A50, 0));
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0xBFC06A3Cu);
    A0 = 0x20u;
    T1 = 0;
    PSX_CALL(0xB0u, 0xBFC06A50u);
L_BFC06A50:
    PSX_BLOCK(PSX_RSPAN(0x6A50, 0x6A58, 0));
    PSX_GOTO_IF(V0 == 0, L_BFC06A7C, 0xBFC06A7Cu, 0xBFC06A58u);
L_BFC06A58:
    PSX_BLOCK(PSX_RSPAN(0x6A58, 0x6A64, 0));
    PSX_SW(SP + 16u, V0, 0xBFC06A58u);
    A0 = V0;
    A1 = 0x20u;
    PSX_CALL(0xBFC06084u, 0xBFC06A64u); /* the guarded clear */
L_BFC06A64:
    PSX_BLOCK(PSX_RSPAN(0x6A64, 0x6A7C, 1));
    PSX_LW(T0, SP + 16u, 0xBFC06A64u);
    PSX_SW(0x100u, T0, 0xBFC06A6Cu);
    PSX_SW(0x104u, 0x20u, 0xBFC06A74u);
    V0 = 0x100u;
L_BFC06A7C:
    PSX_BLOCK(PSX_RSPAN(0x6A7C, 0x6A88, 1));
    PSX_LW(RA, SP + 28u, 0xBFC06A7Cu);
    SP += 32u;
    PSX_JUMP(RA);
}

/* Process and thread tables for a0 processes and a1 threads. s0 = 4P,
 * s1 = 0x100, s2 = T, s3 = P, s4 the process table, s5 = 0xB0; the thread
 * table in a3. v0 = 192T + 4P, or 0 when an allocation fails. */
PSX_ROUTINE(Zovirarodu_func_1FC06728) {
    PSX_ENTER(Zovirarodu_func_1FC06728);
    PSX_BLOCK(PSX_RSPAN(0x6728, 0x6768, 0));
    SP -= 56u;
    for (uint32_t i = 0; i < 6; ++i) PSX_SW(SP + 28u + 4u * i, S(i), 0xBFC0672Cu + 4u * i);
    PSX_SW(SP + 52u, RA, 0xBFC06744u);
    S(1) = 0x100u;
    S(3) = A0;
    S(0) = A0 << 2;
    S(2) = A1;
    A0 = 0xBFC09A78u;
    PSX_CALL(0xBFC04F64u, 0xBFC06768u);
L_BFC06768:
    PSX_BLOCK(PSX_RSPAN(0x6768, 0x677C, 0));
    PSX_SW(0x10Cu, S(0), 0xBFC06768u);
    A0 = S(0);
    T1 = 0;
    S(5) = 0xB0u;
    PSX_CALL(S(5), 0xBFC0677Cu);
L_BFC0677C:
    PSX_BLOCK(PSX_RSPAN(0x677C, 0x6784, 0));
    PSX_GOTO_IF(V0 == 0, L_BFC06824, 0xBFC06824u, 0xBFC06784u);
L_BFC06784:
    PSX_BLOCK(PSX_RSPAN(0x6784, 0x6788, 0));
    S(4) = V0;
L_BFC06788:
    PSX_BLOCK(PSX_RSPAN(0x6788, 0x67AC, 0));
    A0 = (S(2) + 2u * S(2)) << 6;
    PSX_SW(0x114u, A0, 0xBFC06798u);
    PSX_SW(SP + 16u, A0, 0xBFC0679Cu);
L_BFC067AC:
    PSX_BLOCK(PSX_RSPAN(0x67AC, 0x67C8, 0));
    T1 = 0;
    PSX_CALL(S(5), 0xBFC067C8u);
L_BFC067C8:
    PSX_BLOCK(PSX_RSPAN(0x67C8, 0x67D0, 0));
    PSX_GOTO_IF(V0 == 0, L_BFC06824, 0xBFC06824u, 0xBFC067D0u);
L_BFC067D0:
    PSX_BLOCK(PSX_RSPAN(0x67D0, 0x67D4, 0));
    A3 = V0;
L_BFC067D4:
    PSX_BLOCK(PSX_RSPAN(0x67D4, 0x67E0, 0));
    V1 = 0;
    PSX_GOTO_IF(!((int32_t)V1 < (int32_t)S(3)), L_BFC067E8, 0xBFC067E8u, 0xBFC067E0u);
L_BFC067E0:
    PSX_BLOCK(PSX_RSPAN(0x67E0, 0x67E8, 0));
    PSX_SW(S(4) + 4u * V1, 0, 0xBFC067E0u);
    V1 += 1u;
    PSX_GOTO_IF((int32_t)V1 < (int32_t)S(3), L_BFC067E0, 0xBFC067E0u, 0xBFC067E8u);
L_BFC067E8:
    PSX_BLOCK(PSX_RSPAN(0x67E8, 0x67F4, 0));
    V1 = 0;
    PSX_GOTO_IF(!((int32_t)V1 < (int32_t)S(2)), L_BFC06810, 0xBFC06810u, 0xBFC067F4u);
L_BFC067F4:
    PSX_BLOCK(PSX_RSPAN(0x67F4, 0x6810, 0));
    PSX_SW(A3 + TCB_SIZE * V1, TCB_FREE, 0xBFC06800u);
    V1 += 1u;
    PSX_GOTO_IF((int32_t)V1 < (int32_t)S(2), L_BFC067F4, 0xBFC067F4u, 0xBFC06810u);
L_BFC06810:
    PSX_BLOCK(PSX_RSPAN(0x6810, 0x6824, 1));
    PSX_SW(A3, TCB_IN_USE, 0xBFC06810u);
    PSX_SW(S(4), A3, 0xBFC06814u);
    PSX_SW(0x110u, A3, 0xBFC06818u);
    PSX_SW(0x108u, S(4), 0xBFC0681Cu);
    PSX_LW(V0, SP + 16u, 0xBFC06820u);
    V0 += S(0);
L_BFC06824:
    PSX_BLOCK(PSX_RSPAN(0x6824, 0x6834, 7));
    PSX_LW(RA, SP + 52u, 0xBFC06824u);
    for (uint32_t i = 0; i < 6; ++i) PSX_LW(S(i), SP + 28u + 4u * i, 0xBFC06828u);
    SP += 56u;
    PSX_JUMP(RA);
}

/* The first free thread record's index, or -1. Keeps t0, t1 and a2 (the
 * open routine holds its arguments there). */
PSX_ROUTINE(Zovirarodu_func_1FC06834) {
    PSX_ENTER(Zovirarodu_func_1FC06834);
    PSX_BLOCK(PSX_RSPAN(0x6834, 0x684C, 2));
    PSX_LW(V1, 0x114u, 0xBFC06834u);
    PSX_LW(A1, 0x110u, 0xBFC06838u);
    PSX_DIVU(V1, TCB_SIZE);
    A0 = 0;
L_BFC0684C:
    PSX_BLOCK(PSX_RSPAN(0x684C, 0x6850, 0)); /* the divisor check: 192 is never 0 */
L_BFC06850:
    PSX_BLOCK(PSX_RSPAN(0x6850, 0x685C, 0));
    PSX_MFLO(PSX_REG_V1);
L_BFC0685C:
    PSX_BLOCK(PSX_RSPAN(0x685C, 0x6868, 0));
    PSX_GOTO_IF(A0 == V1, L_BFC06884, 0xBFC06884u, 0xBFC06868u);
L_BFC06868:
    PSX_BLOCK(PSX_RSPAN(0x6868, 0x686C, 1));
    PSX_LW(A3, A1, 0xBFC06868u);
L_BFC0686C:
    PSX_BLOCK(PSX_RSPAN(0x686C, 0x6874, 0));
    A1 += TCB_SIZE;
    if (A3 == TCB_FREE) PSX_GOTO(L_BFC06874, 0xBFC06874u);
    A0 += 1u;
    PSX_GOTO(L_BFC0685C, 0xBFC0685Cu);
L_BFC06874:
    PSX_BLOCK(PSX_RSPAN(0x6874, 0x6884, 0));
    V0 = A0;
    PSX_JUMP(RA);
L_BFC06884:
    PSX_BLOCK(PSX_RSPAN(0x6884, 0x688C, 0));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* Open a thread at a0 with stack a1 and gp a2: v0 = its handle (v1 =
 * 0xFF000000), or v0 = v1 = -1. Frame of 24 bytes. */
PSX_ROUTINE(Zovirarodu_func_1FC0688C) {
    PSX_ENTER(Zovirarodu_func_1FC0688C);
    PSX_BLOCK(PSX_RSPAN(0x688C, 0x68A0, 0));
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0xBFC06890u);
    T1 = A0;
    T0 = A1;
    PSX_CALL(0xBFC06834u, 0xBFC068A0u);
L_BFC068A0:
    PSX_BLOCK(PSX_RSPAN(0x68A0, 0x68AC, 0));
    if (V0 == 0xFFFFFFFFu) {
        V1 = 0xFFFFFFFFu;
        PSX_GOTO(L_BFC068E8, 0xBFC068E8u);
    }
    psx_frame_transfer_check(ctx, 0xBFC068ACu);
L_BFC068AC:
    PSX_BLOCK(PSX_RSPAN(0x68AC, 0x68E8, 1));
    PSX_LW(T2, 0x110u, 0xBFC068ACu);
    T2 += TCB_SIZE * V0;
    PSX_SW(T2, TCB_IN_USE, 0xBFC068C0u);
    PSX_SW(T2 + 4u, TCB_FREE, 0xBFC068C4u);
    PSX_SW(T2 + 0x7Cu, T0, 0xBFC068C8u);
    PSX_SW(T2 + 0x80u, T0, 0xBFC068CCu);
    PSX_SW(T2 + 0x88u, T1, 0xBFC068D0u);
    PSX_SW(T2 + 0x78u, A2, 0xBFC068D4u);
    V1 = 0xFF000000u;
    V0 |= V1;
L_BFC068E8:
    PSX_BLOCK(PSX_RSPAN(0x68E8, 0x68F8, 1));
    PSX_LW(RA, SP + 20u, 0xBFC068E8u);
    SP += 24u;
    PSX_JUMP(RA);
}

/* Free the thread record of handle a0; v0 = 1. */
PSX_ROUTINE(Zovirarodu_func_1FC068F8) {
    PSX_ENTER(Zovirarodu_func_1FC068F8);
    PSX_BLOCK(PSX_RSPAN(0x68F8, 0x6924, 1));
    PSX_LW(T0, 0x110u, 0xBFC068FCu);
    PSX_SW(T0 + TCB_SIZE * (A0 & 0xFFFFu), TCB_FREE, 0xBFC06918u);
    V0 = 1;
    PSX_JUMP(RA);
}

/* Switch to the thread of handle a0 through system call 3. One block: the
 * system call is no branch, so nothing after it is a resume point; a
 * switch leaves through the scheduler, which resumes the switching thread
 * at its caller's return address with the v0 it left. */
PSX_ROUTINE(Zovirarodu_func_1FC06924) {
    PSX_ENTER(Zovirarodu_func_1FC06924);
    PSX_BLOCK(PSX_RSPAN(0x6924, 0x6950, 1));
    PSX_LW(A1, 0x110u, 0xBFC06928u);
    A1 += TCB_SIZE * (A0 & 0xFFFFu);
    A0 = 3;
    PSX_SYSCALL(0xBFC06944u);
    PSX_JUMP(RA);
}
