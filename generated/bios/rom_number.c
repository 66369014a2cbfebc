/* ROM number conversion (the string-to-integer routine with its own letter
 * values and end position) and the C-library services around it: decimal
 * front ends, absolute value, the random generator, guarded block copy,
 * clear and compare, the callback scan, the binary search, and the jump
 * buffer save and restore. */
#include "rom_services.h"

#define ERRNO_WORD 0x4C74u
#define ERRNO_PTR 0x4B88u
#define RANDOM_SEED 0x8548u

/* ---- String to integer: a0 text, a1 end-position word or 0, a2 base.
 * t0 automatic base open, t1 negative, t2 prefix taken, a3 started; v1
 * holds the byte and then its value. Letters are valued a..j -10..-1 and
 * k..z 0..15 (upper case alike); the end position is one past the byte
 * that stopped the scan. ---- */

enum {
    C_86E8 = PSX_RSPAN(0x86E8, 0x86F4, 0),
    C_86F4 = PSX_RSPAN(0x86F4, 0x86FC, 0),
    C_86FC = PSX_RSPAN(0x86FC, 0x8720, 1),
    C_8720 = PSX_RSPAN(0x8720, 0x8728, 0),
    C_8728 = PSX_RSPAN(0x8728, 0x872C, 0),
    C_872C = PSX_RSPAN(0x872C, 0x8758, 0),
    C_8758 = PSX_RSPAN(0x8758, 0x8760, 1),
    C_8760 = PSX_RSPAN(0x8760, 0x8770, 0),
    C_8770 = PSX_RSPAN(0x8770, 0x8778, 0),
    C_8778 = PSX_RSPAN(0x8778, 0x8788, 0),
    C_8788 = PSX_RSPAN(0x8788, 0x8790, 0),
    C_8790 = PSX_RSPAN(0x8790, 0x8794, 0),
    C_8794 = PSX_RSPAN(0x8794, 0x879C, 0),
    C_879C = PSX_RSPAN(0x879C, 0x87A0, 0),
    C_87A0 = PSX_RSPAN(0x87A0, 0x87A8, 0),
    C_87A8 = PSX_RSPAN(0x87A8, 0x87B8, 0),
    C_87B8 = PSX_RSPAN(0x87B8, 0x87C0, 0),
    C_87C0 = PSX_RSPAN(0x87C0, 0x87CC, 0),
    C_87CC = PSX_RSPAN(0x87CC, 0x87D4, 0),
    C_87D4 = PSX_RSPAN(0x87D4, 0x87DC, 0),
    C_87DC = PSX_RSPAN(0x87DC, 0x87E8, 0),
    C_87E8 = PSX_RSPAN(0x87E8, 0x87F0, 0),
    C_87F0 = PSX_RSPAN(0x87F0, 0x87F4, 0),
    C_87F4 = PSX_RSPAN(0x87F4, 0x8804, 0),
    C_8804 = PSX_RSPAN(0x8804, 0x8818, 0),
    C_8818 = PSX_RSPAN(0x8818, 0x8820, 0),
    C_8820 = PSX_RSPAN(0x8820, 0x8848, 0),
    C_8848 = PSX_RSPAN(0x8848, 0x8850, 0),
    C_8850 = PSX_RSPAN(0x8850, 0x8858, 0),
    C_8858 = PSX_RSPAN(0x8858, 0x8860, 0),
    C_8860 = PSX_RSPAN(0x8860, 0x8868, 0),
    C_8868 = PSX_RSPAN(0x8868, 0x886C, 0),
    C_886C = PSX_RSPAN(0x886C, 0x8870, 0),
    C_8870 = PSX_RSPAN(0x8870, 0x8878, 0),
    C_8878 = PSX_RSPAN(0x8878, 0x8880, 0),
    C_8880 = PSX_RSPAN(0x8880, 0x8894, 0),
    C_8894 = PSX_RSPAN(0x8894, 0x8898, 0),
    C_8898 = PSX_RSPAN(0x8898, 0x88A8, 0),
    C_88A8 = PSX_RSPAN(0x88A8, 0x88BC, 1),
    C_88BC = PSX_RSPAN(0x88BC, 0x88CC, 0),
    C_88CC = PSX_RSPAN(0x88CC, 0x88D4, 0),
    C_88D4 = PSX_RSPAN(0x88D4, 0x88DC, 0),
    C_88DC = PSX_RSPAN(0x88DC, 0x88F0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC086E8) {
    uint32_t c;
    PSX_ENTER(Zovirarodu_func_1FC086E8);
    PSX_BLOCK(C_86E8);
    c = A2 < 37u;
    RIF(c == 0, 86FC, 86F4);
    RBLOCK(86F4);
    RIF(A2 != 1u, 8728, 86FC);
    RBLOCK(86FC); /* bad base */
    V1 = 22;
    PSX_SW(ERRNO_WORD, V1, ROM(8700));
    PSX_LW(V0, ERRNO_PTR, ROM(8708));
    PSX_SW(V0, V1, ROM(8714));
    RBLOCK(8720);
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(8728);
    T0 = 0;
    RBLOCK(872C);
    if (A2 == 0) {
        T0 = 1;
        A2 = 10;
    }
    V0 = 0;
    A3 = 0;
    T1 = 0;
    T2 = 0;
    T3 = 0x7FFFFFFFu;
    T4 = 0x20u;
    T5 = 0x30u;
    T6 = 0x78u;
    RBLOCK(8758); /* the scan */
    PSX_LB(V1, A0);
    A0 += 1u;
    RBLOCK(8760);
    RIF(V1 == 0, 88CC, 8770);
    RBLOCK(8770);
    RIF(V1 == T4, 8788, 8778);
    RBLOCK(8778);
    RIF(V1 - 9u < 5u, 8788, 8790);
    RBLOCK(8788); /* white space: skipped before the number, else it ends it */
    if (A3 == 0) RGOTO(8758);
    RGOTO(8848);
    RBLOCK(8790);
    RIF(V1 == 0x2Bu, 87A0, 8794);
    RBLOCK(8794);
    RIF(V1 == 0x2Du, 87A0, 879C);
    RBLOCK(879C);
    RGOTO(87B8);
    RBLOCK(87A0); /* a sign */
    RIF(A3 != 0, 8820, 87A8);
    RBLOCK(87A8);
    T1 |= (V1 == 0x2Du);
    A3 = 1;
    RGOTO(8758);
    RBLOCK(87B8);
    RIF(V1 != T5, 87DC, 87C0);
    RBLOCK(87C0); /* '0': the octal prefix in automatic mode */
    RIF(V0 != 0, 8820, 87CC);
    RBLOCK(87CC);
    RIF(T2 != 0, 8820, 87D4);
    RBLOCK(87D4);
    if (T0 != 1u) RGOTO(8820);
    V0 = 0;
    A3 = 1;
    T2 = 1;
    A2 = 8;
    RGOTO(8758);
    RBLOCK(87DC);
    RIF(V1 != T6, 8818, 87E8);
    RBLOCK(87E8); /* 'x': the hexadecimal prefix after '0' */
    RIF(V0 != 0, 8848, 87F0);
    RBLOCK(87F0);
    RIF(T2 != 1u, 8848, 87F4);
    RBLOCK(87F4);
    RIF(T0 != 1u, 8848, 8804);
    RBLOCK(8804);
    T0 = 0;
    A3 = 1;
    T2 = 1;
    A2 = 16;
    RGOTO(8758);
    RBLOCK(8818);
    RBLOCK(8820); /* a decimal digit */
    c = ((V1 - 0x30u) & 0xFFu) < 10u;
    if (c) {
        V1 -= 0x30u;
        RGOTO(8870);
    }
    RBLOCK(8848); /* letters */
    RIF(((V1 - 0x61u) & 0xFFu) <= 25u, 8850, 8858);
    RBLOCK(8850);
    V1 -= 0x6Bu;
    RGOTO(8868);
    RBLOCK(8858);
    RIF(((V1 - 0x41u) & 0xFFu) > 25u, 88CC, 8860);
    RBLOCK(8860);
    V1 -= 0x4Bu;
    RBLOCK(8868);
    V1 = (uint32_t)(int32_t)(int8_t)V1;
    RBLOCK(886C);
    RBLOCK(8870); /* value against the base, signed */
    RIF((int32_t)V1 >= (int32_t)A2, 88CC, 8878);
    RBLOCK(8878);
    PSX_MULT(V0, A2);
    PSX_MFLO(PSX_REG_A3);
    RBLOCK(8880);
    A3 += V1; /* the new value */
    RIF(A3 < V0, 88A8, 8894);
    RBLOCK(8894);
    RIF(A3 >= T3, 88A8, 8898);
    RBLOCK(8898);
    V0 = A3;
    A3 = 1;
    RGOTO(8758);
    RBLOCK(88A8); /* overflow */
    V1 = 34;
    PSX_SW(ERRNO_WORD, V1, ROM(88AC));
    PSX_LW(V0, ERRNO_PTR, ROM(88B0));
    PSX_SW(V0, V1, ROM(88B8));
    V0 = T3 + T1;
    RBLOCK(88BC);
    if (A1 != 0) PSX_SW(A1, A0, ROM(88C0));
    PSX_JUMP(RA);
    RBLOCK(88CC); /* the end */
    RIF(A1 == 0, 88DC, 88D4);
    RBLOCK(88D4);
    PSX_SW(A1, A0, ROM(88D4));
    RBLOCK(88DC);
    if (T1 != 0) V0 = 0u - V0;
    PSX_JUMP(RA);
}

/* ---- Decimal front ends. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC05C00) {
    PSX_ENTER(Zovirarodu_func_1FC05C00);
    PSX_BLOCK(PSX_RSPAN(0x5C00, 0x5C0C, 0));
    A1 = 0;
    A2 = 10;
    PSX_JUMP(ROM(86E8));
}

PSX_ROUTINE(Zovirarodu_func_1FC05C0C) {
    PSX_ENTER(Zovirarodu_func_1FC05C0C);
    PSX_BLOCK(PSX_RSPAN(0x5C0C, 0x5C14, 0));
    PSX_JUMP(ROM(5C00));
}

enum { C_5EF0 = PSX_RSPAN(0x5EF0, 0x5F08, 3) };
PSX_ROUTINE(Zovirarodu_func_1FC05ED4) {
    PSX_ENTER(Zovirarodu_func_1FC05ED4);
    PSX_BLOCK(PSX_RSPAN(0x5ED4, 0x5EF0, 0));
    FRAME_OPEN(32);
    SAVE(24, S0, 5ED8);
    SAVE(28, RA, 5EDC);
    S0 = A1;
    A1 = SP + 16u;
    A2 = 10;
    RCALL(ROM(86E8), 5EF0);
    PSX_SW(S0, V0, ROM(5EF0));
    LOAD(RA, 28, 5EF4);
    LOAD(V0, 16, 5EF8);
    LOAD(S0, 24, 5EFC);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Absolute value: 0x80000000 stays. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC05EC4) {
    PSX_ENTER(Zovirarodu_func_1FC05EC4);
    PSX_BLOCK(PSX_RSPAN(0x5EC4, 0x5ED4, 0));
    V1 = (uint32_t)((int32_t)A0 >> 31);
    A0 ^= V1;
    V0 = A0 - V1;
    PSX_JUMP(RA);
}

/* ---- Random numbers: x = x * 0x41C64E6D + 12345 at RAM 0x8548. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC060E4) {
    PSX_ENTER(Zovirarodu_func_1FC060E4);
    PSX_BLOCK(PSX_RSPAN(0x60E4, 0x6110, 1));
    V1 = 0x10000u;
    PSX_LW(V0, V1 - 0x7AB8u, ROM(60E8));
    A0 = 0x41C64E6Du;
    PSX_MULT(V0, A0);
    PSX_MFLO(PSX_REG_V0);
    V0 += 0x3039u;
    PSX_SW(V1 - 0x7AB8u, V0, ROM(6100));
    V0 = (V0 >> 16) & 0x7FFFu;
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC06110) {
    PSX_ENTER(Zovirarodu_func_1FC06110);
    PSX_BLOCK(PSX_RSPAN(0x6110, 0x611C, 0));
    V0 = 0x10000u;
    PSX_SW(V0 - 0x7AB8u, A0, ROM(6114));
    PSX_JUMP(RA);
}

/* ---- Guarded copy (from the first argument to the second), clear and
 * compare, in front of the memory routines. ---- */

enum { C_6060 = PSX_RSPAN(0x6060, 0x6068, 0), C_6068 = PSX_RSPAN(0x6068, 0x6070, 0), C_6070 = PSX_RSPAN(0x6070, 0x6084, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC0604C) {
    PSX_ENTER(Zovirarodu_func_1FC0604C);
    PSX_BLOCK(PSX_RSPAN(0x604C, 0x6060, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 6050);
    SAVE(20, RA, 6054);
    S0 = A0;
    RIF(A0 == 0, 6070, 6060);
    RBLOCK(6060);
    A0 = A1;
    RIF((int32_t)A2 < 0, 6070, 6068);
    RBLOCK(6068);
    A1 = S0;
    RCALL(ROM(85D8), 6070);
    LOAD(RA, 20, 6070);
    V0 = S0;
    LOAD(S0, 16, 6078);
    SP += 24u;
    PSX_JUMP(RA);
}

enum {
    C_6098 = PSX_RSPAN(0x6098, 0x60A0, 0),
    C_60A0 = PSX_RSPAN(0x60A0, 0x60A8, 0),
    C_60A8 = PSX_RSPAN(0x60A8, 0x60BC, 2),
    C_60BC = PSX_RSPAN(0x60BC, 0x60C4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC06084) {
    PSX_ENTER(Zovirarodu_func_1FC06084);
    PSX_BLOCK(PSX_RSPAN(0x6084, 0x6098, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 6088);
    SAVE(20, RA, 608C);
    S0 = A0;
    RIF(A0 == 0, 60BC, 6098);
    RBLOCK(6098);
    A2 = A1;
    RIF((int32_t)A1 <= 0, 60BC, 60A0);
    RBLOCK(60A0);
    A1 = 0;
    RCALL(ROM(86C4), 60A8);
    LOAD(RA, 20, 60A8);
    V0 = S0;
    LOAD(S0, 16, 60B0);
    SP += 24u;
    PSX_JUMP(RA);
    RBLOCK(60BC);
    S0 = 0;
    RGOTO(60A8);
}

enum { C_60C4 = PSX_RSPAN(0x60C4, 0x60CC, 0), C_60CC = PSX_RSPAN(0x60CC, 0x60D4, 0), C_60D4 = PSX_RSPAN(0x60D4, 0x60DC, 0), C_60DC = PSX_RSPAN(0x60DC, 0x60E4, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC060C4) {
    PSX_ENTER(Zovirarodu_func_1FC060C4);
    PSX_BLOCK(C_60C4);
    RIF(A0 == 0, 60DC, 60CC);
    RBLOCK(60CC);
    RIF(A1 == 0, 60DC, 60D4);
    RBLOCK(60D4);
    PSX_JUMP(ROM(8674));
    RBLOCK(60DC);
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Callback scan: the routine (fifth argument) gets the same a0 and a1
 * and the counts a2 - 1 down to 0; v0 = a1 at the first 0 it returns. ---- */

enum {
    C_611C = PSX_RSPAN(0x611C, 0x6124, 0),
    C_6124 = PSX_RSPAN(0x6124, 0x6130, 0),
    C_6130 = PSX_RSPAN(0x6130, 0x6138, 0),
    C_6138 = PSX_RSPAN(0x6138, 0x6150, 1),
    C_6150 = PSX_RSPAN(0x6150, 0x6164, 3),
    C_6164 = PSX_RSPAN(0x6164, 0x616C, 0),
    C_616C = PSX_RSPAN(0x616C, 0x6170, 0),
    C_6170 = PSX_RSPAN(0x6170, 0x6180, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0611C) {
    PSX_ENTER(Zovirarodu_func_1FC0611C);
    PSX_BLOCK(C_611C);
    RIF((int32_t)A2 > 0, 6130, 6124);
    RBLOCK(6124);
    A1 = 0;
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(6130);
    FRAME_OPEN(24);
    SAVE(20, RA, 6134);
    RBLOCK(6138);
    LOAD(T9, 40, 6138);
    A2 -= 1u;
    SAVE(32, A2, 6140);
    SAVE(28, A1, 6144);
    SAVE(24, A0, 6148);
    RCALL(T9, 6150);
    LOAD(A0, 24, 6150);
    LOAD(A1, 28, 6154);
    LOAD(A2, 32, 6158);
    if (V0 == 0) {
        V0 = A1;
        RGOTO(6170);
    }
    RBLOCK(6164);
    RIF((int32_t)A2 > 0, 6138, 616C);
    RBLOCK(616C);
    V0 = 0;
    RBLOCK(6170);
    LOAD(RA, 20, 6170);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Binary search: the probe is base + ((count - lo) >> 1) * size, lo
 * not added; the compare routine gets (element, key) and a positive result
 * moves up. s0 mid, s1 lo, s2 base; the key stays in the caller's slot. ---- */

enum {
    C_61A0 = PSX_RSPAN(0x61A0, 0x61AC, 0),
    C_61AC = PSX_RSPAN(0x61AC, 0x61B0, 0),
    C_61B0 = PSX_RSPAN(0x61B0, 0x61CC, 0),
    C_61CC = PSX_RSPAN(0x61CC, 0x61F4, 2),
    C_61F4 = PSX_RSPAN(0x61F4, 0x6200, 1),
    C_6200 = PSX_RSPAN(0x6200, 0x6210, 2),
    C_6210 = PSX_RSPAN(0x6210, 0x6218, 0),
    C_6218 = PSX_RSPAN(0x6218, 0x6220, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC06180) {
    PSX_ENTER(Zovirarodu_func_1FC06180);
    PSX_BLOCK(PSX_RSPAN(0x6180, 0x61A0, 0));
    FRAME_OPEN(40);
    SAVE(24, S0, 6184);
    SAVE(28, S1, 6188);
    SAVE(32, S2, 618C);
    SAVE(36, RA, 6190);
    SAVE(40, A0, 6194);
    S1 = 0;
    S2 = A1;
    RBLOCK(61A0);
    RIF(!((int32_t)S1 < (int32_t)A2), 6210, 61AC);
    RBLOCK(61AC);
    S0 = (uint32_t)((int32_t)(A2 - S1) >> 1);
    RBLOCK(61B0);
    PSX_MULT(S0, A3);
    PSX_MFLO(PSX_REG_A0);
    A0 = S2 + A0;
    SAVE(48, A2, 61C0);
    SAVE(52, A3, 61C4);
    SAVE(16, A0, 61C8);
    RBLOCK(61CC);
    LOAD(T9, 56, 61CC);
    LOAD(A1, 40, 61D0);
    RCALL(T9, 61F4);
    LOAD(A0, 16, 61F4);
    if (V0 == 0) {
        V0 = A0;
        RGOTO(6218);
    }
    RBLOCK(6200);
    LOAD(A3, 52, 6200);
    LOAD(A2, 48, 6204);
    if ((int32_t)V0 > 0) S1 = S0 + 1u;
    else A2 = S0 - 1u;
    RGOTO(61A0);
    RBLOCK(6210);
    V0 = 0;
    RBLOCK(6218);
    LOAD(RA, 36, 6218);
    LOAD(S2, 32, 621C);
    LOAD(S1, 28, 6220);
    LOAD(S0, 24, 6224);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Jump buffer: ra, sp, fp, s0-s7, gp. The restore returns a1 at the
 * saved ra; inside an exception delivery it leaves the delivery. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC066B0) {
    PSX_ENTER(Zovirarodu_func_1FC066B0);
    PSX_BLOCK(PSX_RSPAN(0x66B0, 0x66EC, 0));
    PSX_SW(A0, RA, ROM(66B0));
    PSX_SW(A0 + 4u, SP, ROM(66B4));
    PSX_SW(A0 + 8u, FP, ROM(66B8));
    for (uint32_t i = 0; i < 8u; ++i) PSX_SW(A0 + 12u + 4u * i, r[16 + i], ROM(66BC) + 4u * i);
    PSX_SW(A0 + 44u, GP, ROM(66DC));
    V0 = 0;
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC066EC) {
    uint32_t t;
    PSX_ENTER(Zovirarodu_func_1FC066EC);
    PSX_BLOCK(PSX_RSPAN(0x66EC, 0x6728, 12));
    PSX_LW(RA, A0, ROM(66EC));
    PSX_LW(SP, A0 + 4u, ROM(66F0));
    PSX_LW(FP, A0 + 8u, ROM(66F4));
    for (uint32_t i = 0; i < 8u; ++i) PSX_LW(r[16 + i], A0 + 12u + 4u * i, ROM(66F8) + 4u * i);
    PSX_LW(GP, A0 + 44u, ROM(6718));
    V0 = A1;
    t = RA;
    psx_frame_transfer_check(ctx, t);
    ctx->pc = t;
    PSX_RESTORE_ESCAPE();
    PSX_EXIT();
}
