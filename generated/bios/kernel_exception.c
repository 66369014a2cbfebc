/* Kernel exception path: entry at 0x27AC, the register save into the
 * running thread's record, the walk of the four handler chains, the exit
 * through the kernel jump buffer and the restore with RFE at 0x29CC. */
#include "zovirarodu_routines.h"

/* 0x279C: v0 = Cause, v1 = EPC. */
enum { C_279C = PSX_KCOST(4, 0) };

PSX_ROUTINE(Zovirarodu_func_0000279C) {
    PSX_ENTER(Zovirarodu_func_0000279C);
    PSX_BLOCK(C_279C);
    PSX_MFC0(PSX_REG_V0, PSX_COP0_CAUSE);
    PSX_MFC0(PSX_REG_V1, PSX_COP0_EPC);
    PSX_JUMP(r[PSX_REG_RA]);
}

enum {
    C_27AC = PSX_KCOST(2, 0),
    C_PATCH_NOP = PSX_KCOST(1, 0), /* each patch-range instruction is a block */
    C_PATCH_LOAD = PSX_KCOST(1, 1),
    C_27E4 = PSX_KCOST(2, 0),
    C_27EC = PSX_KCOST(3, 0),
    C_27F8 = PSX_KCOST(6, 1),
    C_2810 = PSX_KCOST(1, 0), /* also the delay slot of the branch at 0x280C */
};

#include "guest_registers.h"
/* Entry: first saves (patch range 1), Cause test, resume address. */
PSX_ROUTINE(Zovirarodu_func_000027AC) {
    PSX_ENTER(Zovirarodu_func_000027AC);
    PSX_BLOCK(C_27AC); /* two instructions without effect */
L_000027B4:
    PSX_PATCH_GUARD(000027B4, 0x27B4u);
    PSX_BLOCK(C_PATCH_NOP);
L_000027B8:
    PSX_PATCH_GUARD(000027B4, 0x27B8u);
    PSX_BLOCK(C_PATCH_NOP);
L_000027BC:
    PSX_PATCH_GUARD(000027B4, 0x27BCu);
    PSX_BLOCK(C_PATCH_NOP);
    K0 = 0x100u;
L_000027C0:
    PSX_PATCH_GUARD(000027B4, 0x27C0u);
    PSX_BLOCK(C_PATCH_LOAD);
    PSX_LW(K0, K0 + 8u, 0x27C0u);
L_000027C4:
    PSX_PATCH_GUARD(000027B4, 0x27C4u);
    PSX_BLOCK(C_PATCH_NOP);
L_000027C8:
    PSX_PATCH_GUARD(000027B4, 0x27C8u);
    PSX_BLOCK(C_PATCH_LOAD);
    PSX_LW(K0, K0, 0x27C8u);
L_000027CC:
    PSX_PATCH_GUARD(000027B4, 0x27CCu);
    PSX_BLOCK(C_PATCH_NOP);
L_000027D0:
    PSX_PATCH_GUARD(000027B4, 0x27D0u);
    PSX_BLOCK(C_PATCH_NOP);
    PSX_ADD(K0, K0, 8u, 0x27D0u);
L_000027D4:
    PSX_PATCH_GUARD(000027B4, 0x27D4u);
    PSX_BLOCK(C_PATCH_NOP);
    PSX_SW(K0 + 4u, r[PSX_REG_AT], 0x27D4u);
L_000027D8:
    PSX_PATCH_GUARD(000027B4, 0x27D8u);
    PSX_BLOCK(C_PATCH_NOP);
    PSX_SW(K0 + 8u, r[PSX_REG_V0], 0x27D8u);
L_000027DC:
    PSX_PATCH_GUARD(000027B4, 0x27DCu);
    PSX_BLOCK(C_PATCH_NOP);
    PSX_SW(K0 + 12u, r[PSX_REG_V1], 0x27DCu);
L_000027E0:
    PSX_PATCH_GUARD(000027B4, 0x27E0u);
    PSX_BLOCK(C_PATCH_NOP);
    PSX_SW(K0 + 0x7Cu, r[PSX_REG_RA], 0x27E0u);
L_000027E4:
    PSX_BLOCK(C_27E4);
    PSX_CALL(0x279Cu, 0x27ECu);
L_000027EC:
    PSX_BLOCK(C_27EC);
    r[PSX_REG_V0] &= 0x3Cu;
    if (r[PSX_REG_V0] != 0) PSX_JUMP(0x2818u); /* other exceptions: v1 = EPC */
    psx_frame_transfer_check(ctx, 0x27F8u);
L_000027F8: {
    PSX_BLOCK(C_27F8);
    uint32_t word;
    PSX_LW(word, r[PSX_REG_V1], 0x27F8u);
    r[PSX_REG_V0] = (word >> 24) & 0xFEu;
    r[PSX_REG_AT] = 0x4Au;
    PSX_BLOCK(C_2810); /* the delay slot at 0x2810 */
    /* A coprocessor-2 command at EPC has run: resume after it. */
    PSX_JUMP(r[PSX_REG_V0] != r[PSX_REG_AT] ? 0x2818u : 0x2814u);
}
}

enum {
    C_2814 = PSX_KCOST(1, 0),
    C_2818 = PSX_KCOST(1, 0),
    C_282C = PSX_KCOST(57, 2), /* the full save, one block */
    C_2910 = PSX_KCOST(1, 0),
    C_2914 = PSX_KCOST(4, 1),
    C_2924 = PSX_KCOST(4, 2),
    C_2934 = PSX_KCOST(2, 0),
    C_293C = PSX_KCOST(2, 0),
    C_2944 = PSX_KCOST(2, 0),
    C_294C = PSX_KCOST(2, 0),
    C_2954 = PSX_KCOST(4, 1),
    C_2964 = PSX_KCOST(2, 0),
    C_296C = PSX_KCOST(1, 0), /* also the delay slot of the loop branch at 0x2968 */
};

/* Resume address, hook site (patch range 2), full save, handler chains. */
PSX_ROUTINE(Zovirarodu_func_00002810) {
    PSX_ENTER(Zovirarodu_func_00002810);
    PSX_BLOCK(C_2810);
L_00002814:
    PSX_BLOCK(C_2814);
    PSX_ADD(r[PSX_REG_V1], r[PSX_REG_V1], 4u, 0x2814u);
L_00002818:
    PSX_BLOCK(C_2818);
    PSX_SW(K0 + 0x80u, r[PSX_REG_V1], 0x2818u);
L_0000281C:
    PSX_PATCH_GUARD(0000281C, 0x281Cu);
    PSX_BLOCK(C_PATCH_NOP);
L_00002820:
    PSX_PATCH_GUARD(0000281C, 0x2820u);
    PSX_BLOCK(C_PATCH_NOP);
L_00002824:
    PSX_PATCH_GUARD(0000281C, 0x2824u);
    PSX_BLOCK(C_PATCH_NOP);
L_00002828:
    PSX_PATCH_GUARD(0000281C, 0x2828u);
    PSX_BLOCK(C_PATCH_NOP);
L_0000282C: {
    static const uint8_t s_regs[] = {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15};
    PSX_BLOCK(C_282C);
    for (uint32_t i = 0; i < 4; ++i) PSX_SW(K0 + 16u + 4u * i, r[PSX_REG_A0 + i], 0x282Cu + 4u * i);
    PSX_MFC0(PSX_REG_A0, PSX_COP0_SR);
    PSX_SW(K0 + 0x8Cu, r[PSX_REG_A0], 0x2840u);
    PSX_MFC0(PSX_REG_A1, PSX_COP0_CAUSE);
    PSX_SW(K0 + 0x90u, r[PSX_REG_A1], 0x2848u);
    PSX_SW(K0 + 108u, r[PSX_REG_K1], 0x284Cu);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t n = s_regs[i];
        PSX_SW(K0 + 4u * n, r[n], 0x2850u + 4u * i);
    }
    PSX_SW(K0 + 96u, r[24], 0x2890u);
    PSX_SW(K0 + 100u, r[PSX_REG_T9], 0x2894u);
    PSX_SW(K0 + 112u, r[PSX_REG_GP], 0x2898u);
    PSX_SW(K0 + 116u, r[PSX_REG_SP], 0x289Cu);
    PSX_SW(K0 + 120u, r[PSX_REG_FP], 0x28A0u);
    PSX_MFHI(PSX_REG_A0);
    PSX_SW(K0 + 132u, r[PSX_REG_A0], 0x28A8u);
    PSX_MFLO(PSX_REG_A0);
    PSX_SW(K0 + 136u, r[PSX_REG_A0], 0x28B0u);
    PSX_LW(r[PSX_REG_SP], 0x4B84u, 0x28B4u);
    PSX_LW(r[PSX_REG_S0 + 3], 0x100u, 0x28B8u);
    r[PSX_REG_GP] = 0;
    r[PSX_REG_FP] = r[PSX_REG_SP];
}
    PSX_BLOCK(C_2910);
    PSX_ADD(r[PSX_REG_S0 + 4], r[PSX_REG_S0 + 3], 0x20u, 0x2910u);
L_00002914: /* head of the current class */
    PSX_BLOCK(C_2914);
    PSX_LW(S6, S3, 0x2914u);
    PSX_GOTO_IF(S6 == 0, L_00002964, 0x2964u, 0x2924u);
L_00002924: /* the element's two handler words */
    PSX_BLOCK(C_2924);
    PSX_LW(S1, S6 + 8u, 0x2924u);
    PSX_LW(S0, S6 + 4u, 0x2928u);
    PSX_GOTO_IF(S1 == 0, L_00002954, 0x2954u, 0x2934u);
L_00002934:
    PSX_BLOCK(C_2934);
    PSX_CALL(S1, 0x293Cu);
L_0000293C:
    PSX_BLOCK(C_293C);
    PSX_GOTO_IF(r[PSX_REG_V0] == 0, L_00002954, 0x2954u, 0x2944u);
L_00002944: {
    PSX_BLOCK(C_2944);
    const int skip = S0 == 0;
    r[PSX_REG_A0] = r[PSX_REG_V0];
    PSX_GOTO_IF(skip, L_00002954, 0x2954u, 0x294Cu);
}
L_0000294C:
    PSX_BLOCK(C_294C);
    PSX_CALL(S0, 0x2954u);
L_00002954: /* next element */
    PSX_BLOCK(C_2954);
    PSX_LW(S6, S6, 0x2954u);
    PSX_GOTO_IF(S6 != 0, L_00002924, 0x2924u, 0x2964u);
L_00002964: /* next class */
    PSX_BLOCK(C_2964);
    PSX_ADD(S3, S3, 8u, 0x2964u);
    PSX_BLOCK(C_296C); /* the delay slot at 0x296C */
    if (S3 != S4) PSX_GOTO(L_00002914, 0x2914u);
    PSX_JUMP(0x2970u); /* all classes walked */
}

enum { C_2970 = PSX_KCOST(23, 15) };

/* No handler ended the exception: leave through the kernel jump buffer. */
PSX_ROUTINE(Zovirarodu_func_0000296C) {
    PSX_ENTER(Zovirarodu_func_0000296C);
    PSX_BLOCK(C_296C);
L_00002970: {
    static const uint8_t s_regs[] = {PSX_REG_RA, PSX_REG_SP, PSX_REG_FP, 16, 17, 18, 19, 20, 21, 22, 23, PSX_REG_GP};
    PSX_BLOCK(C_2970);
    PSX_LW(K0, 0x108u, 0x2970u);
    PSX_LW(K0, K0, 0x2978u);
    PSX_ADD(K0, K0, 8u, 0x2980u);
    PSX_LW(r[PSX_REG_A0], 0x4BF8u, 0x2984u);
    r[PSX_REG_A1] = 1;
    for (uint32_t i = 0; i < 12; ++i) PSX_LW(r[s_regs[i]], r[PSX_REG_A0] + 4u * i, 0x2990u + 4u * i);
    r[PSX_REG_V0] = 1;
    const uint32_t t = r[PSX_REG_RA];
    psx_frame_transfer_check(ctx, t);
    ctx->pc = t;
    /* Inside an exception delivery this leaves the delivery for good. */
    PSX_RESTORE_ESCAPE();
    PSX_EXIT();
}
}

enum { C_29CC = PSX_KCOST(45, 36) };

/* Return from exception: reload the running thread's record, RFE. */
PSX_ROUTINE(Zovirarodu_func_000029CC) {
    static const uint8_t s_regs[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31};
    PSX_ENTER(Zovirarodu_func_000029CC);
    PSX_BLOCK(C_29CC);
    uint32_t* const k1 = &r[PSX_REG_K1];
    PSX_LW(*k1, 0x108u, 0x29CCu);
    PSX_LW(*k1, *k1, 0x29D4u);
    PSX_LW(K0, *k1 + 0x90u, 0x29DCu);
    PSX_LW(r[PSX_REG_AT], *k1 + 0x8Cu, 0x29E0u);
    ctx->lo = K0;
    ctx->hi = r[PSX_REG_AT];
    PSX_ADD(*k1, *k1, 8u, 0x29E8u);
    PSX_LW(K0, *k1 + 0x80u, 0x29ECu);
    PSX_LW(r[PSX_REG_AT], *k1 + 0x8Cu, 0x29F0u);
    PSX_MTC0(PSX_COP0_SR, r[PSX_REG_AT]);
    PSX_LW(r[PSX_REG_AT], *k1 + 4u, 0x29FCu);
    for (uint32_t i = 0; i < sizeof s_regs; ++i) {
        const uint32_t n = s_regs[i];
        PSX_LW(r[n], *k1 + 4u * n, 0x2A00u + 4u * i);
    }
    PSX_LW(*k1, *k1 + 108u, 0x2A70u);
    const uint32_t t = K0;
    PSX_RFE(); /* in the jump's delay slot */
    PSX_JUMP(t);
}
