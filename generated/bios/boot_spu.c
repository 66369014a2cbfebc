/* The boot program's sound processor layer under its music player: reset of
 * the whole sound processor and of one voice, a voice's volume, the wait
 * for the sound processor to go idle, the tick period of a tempo, and the
 * sample upload by DMA channel 4. Halfword stores to 0x1F801C00..; the
 * polls have no time-out. */
#include "boot_program.h"

#define SPU 0x1F801C00u
#define SPU_R(off) (0x1F801D00u + (off))

/* ---- Reset: DMA channel 4 on, main volume, everything else off, then
 * enabled but muted. Leaves v0 = 0x1F800000, v1 = 0xFFFF8000, a0 =
 * 0x000B0000. ---- */

enum { C_CE9C = PSX_KSPAN(0xCE9C, 0xCF14, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0CE9C) {
    PSX_ENTER(Zovirarodu_func_1FC0CE9C);
    PSX_BLOCK(C_CE9C);
    V0 = 0x1F800000u;
    A0 = 0x000B0000u;
    LW(V1, V0 + 0x10F0u, CE9C);
    SW(V0 + 0x10F0u, V1 | A0, CE9C);
    V1 = 0x3800u;
    SH(SPU_R(0x80), V1, CE9C);
    SH(SPU_R(0x82), V1, CE9C);
    SH(SPU_R(0xAA), 0, CE9C);
    SH(SPU_R(0x88), 0, CE9C);
    SH(SPU_R(0x8A), 0, CE9C);
    SH(SPU_R(0x8C), 0xFFFFu, CE9C);
    SH(SPU_R(0x8E), 0xFFFFu, CE9C);
    SH(SPU_R(0xAC), 4, CE9C);
    static const uint16_t cleared[] = {0xB0, 0xB2, 0x90, 0x92, 0x94, 0x96, 0x98, 0x9A, 0xB4, 0xB6};
    for (uint32_t i = 0; i < sizeof cleared / sizeof cleared[0]; ++i) SH(SPU_R(cleared[i]), 0, CE9C);
    V1 = 0xFFFF8000u;
    SH(SPU_R(0xAA), V1, CE9C);
    PSX_JUMP(RA);
}

/* ---- Voice a0 silenced: registers zero, envelope 0x000F. Leaves a0 = the
 * voice's register base and v0 = 15; v1 is the callers' loop counter. ---- */

enum { C_CF14 = PSX_KSPAN(0xCF14, 0xCF50, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0CF14) {
    PSX_ENTER(Zovirarodu_func_1FC0CF14);
    PSX_BLOCK(C_CF14);
    A0 = SPU + (A0 << 4);
    V0 = 15;
    SH(A0 + 0x0u, 0, CF14);
    SH(A0 + 0x2u, 0, CF14);
    SH(A0 + 0x4u, 0, CF14);
    SH(A0 + 0x6u, 0, CF14);
    SH(A0 + 0x8u, V0, CF14);
    SH(A0 + 0xCu, 0, CF14);
    SH(A0 + 0xEu, 0, CF14);
    SH(A0 + 0xAu, 0, CF14);
    PSX_JUMP(RA);
}

/* ---- Voice a0's volume: bits 16..31 of master_volume x a1 (left) and of
 * master_volume x a2 (right). ---- */

enum { C_CF50 = PSX_KSPAN(0xCF50, 0xCF90, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0CF50) {
    PSX_ENTER(Zovirarodu_func_1FC0CF50);
    PSX_BLOCK(C_CF50);
    LW(V1, MP_MASTER_VOLUME, CF50);
    A0 = SPU + (A0 << 4);
    PSX_MULT(V1, A1);
    MFLO(V0);
    SH(A0, V0 >> 16, CF50);
    PSX_MULT(V1, A2);
    MFLO(V0);
    V0 >>= 16;
    SH(A0 + 2u, V0, CF50);
    PSX_JUMP(RA);
}

/* ---- Wait until the status register's low 11 bits read 0, with a busy
 * delay of 2045 turns before each read. ---- */

enum {
    C_CF90 = PSX_KSPAN(0xCF90, 0xCF98, 0), C_CF98 = PSX_KSPAN(0xCF98, 0xCFA4, 0),
    C_CFA4 = PSX_KSPAN(0xCFA4, 0xCFB8, 1), C_CFB8 = PSX_KSPAN(0xCFB8, 0xCFC0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CF90) {
    PSX_ENTER(Zovirarodu_func_1FC0CF90);
    PSX_BLOCK(C_CF90);
    V0 = 2045;
    V1 = 0x1F800000u;
    BLOCK(CF98);
    V0 -= 1u;
    BIF(V0 != 0, CF98, CFA4);
    BLOCK(CFA4);
    LHU(AT, V1 + 0x1DAEu, CFA4);
    V0 = 2045;
    BIF((AT & 0x7FFu) != 0, CF98, CFB8);
    BLOCK(CFB8);
    PSX_JUMP(RA);
}

/* ---- tempo = a0; tick_period = K / a0 with K by the video standard and the
 * ROM's region byte. Leaves v1 = the quotient and v0 = 0x80040000. ---- */

enum {
    C_CFC0 = PSX_KSPAN(0xCFC0, 0xCFEC, 1), C_CFEC = PSX_KSPAN(0xCFEC, 0xCFF4, 0),
    C_CFF4 = PSX_KSPAN(0xCFF4, 0xCFF8, 0), C_CFF8 = PSX_KSPAN(0xCFF8, 0xD000, 0),
    C_D000 = PSX_KSPAN(0xD000, 0xD004, 0), C_D004 = PSX_KSPAN(0xD004, 0xD014, 0),
    C_D014 = PSX_KSPAN(0xD014, 0xD01C, 0), C_D01C = PSX_KSPAN(0xD01C, 0xD024, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CFC0) {
    PSX_ENTER(Zovirarodu_func_1FC0CFC0);
    PSX_BLOCK(C_CFC0);
    V0 = 0x80040000u;
    SW(MP_TEMPO, A0, CFC0);
    LW(V1, 0xBF801814u, CFC0);
    V1 &= 0x100000u;
    PSX_LB(A1, 0xBFC7FF52u);
    A1 = A1 == 0x45u ? 1u : 0u;
    BIF(V1 == 0, D000, CFEC);
    BLOCK(CFEC); /* PAL */
    A2 = 0x9896u;
    BIF(A1 != 0, D004, CFF4);
    BLOCK(CFF4);
    BLOCK(CFF8);
    A2 = 0x99FEu;
    BGOTO(D004);
    BLOCK(D000); /* NTSC */
    A2 = A1 != 0 ? 0x9841u : 0x99A8u;
    BLOCK(D004);
    ZERO_CHECK(A0, 0x80032B00u);
    PSX_DIVU(A2, A0);
    BLOCK(D014);
    MFLO(V1);
    BLOCK(D01C);
    SW(MP_TICK_PERIOD, V1, D01C);
    PSX_JUMP(RA);
}

/* ---- Upload a1 bytes from a0 to sound RAM 0x1010 by DMA channel 4 in
 * 64-byte blocks. Leaves a0 = 0x1F800000, v1 = 0x01000000, v0 = 0. ---- */

enum {
    C_D588 = PSX_KSPAN(0xD588, 0xD5C4, 1), C_D5C4 = PSX_KSPAN(0xD5C4, 0xD5D8, 1),
    C_D5D8 = PSX_KSPAN(0xD5D8, 0xD608, 1), C_D608 = PSX_KSPAN(0xD608, 0xD61C, 1),
    C_D61C = PSX_KSPAN(0xD61C, 0xD624, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D588) {
    PSX_ENTER(Zovirarodu_func_1FC0D588);
    PSX_BLOCK(C_D588);
    A2 = (A1 >> 6) + ((A1 & 63u) != 0 ? 1u : 0u);
    A3 = A0;
    A0 = 0x1F800000u;
    SH(A0 + 0x1DA6u, 0x0202u, D588);
    LHU(V0, A0 + 0x1DAAu, D588);
    SH(A0 + 0x1DAAu, (V0 & ~0x30u) | 0x20u, D588);
    BLOCK(D5C4);
    LHU(V0, A0 + 0x1DAAu, D5C4);
    BIF((V0 & 0x30u) != 0x20u, D5C4, D5D8);
    BLOCK(D5D8);
    LW(V0, A0 + 0x1014u, D5D8);
    SW(A0 + 0x1014u, V0 & 0xF0FFFFFFu, D5D8);
    SW(A0 + 0x10C0u, A3, D5D8);
    SW(A0 + 0x10C4u, (A2 << 16) | 0x10u, D5D8);
    V1 = 0x01000000u;
    SW(A0 + 0x10C8u, 0x01000201u, D5D8);
    BLOCK(D608);
    LW(V0, A0 + 0x10C8u, D608);
    V0 &= V1;
    BIF(V0 != 0, D608, D61C);
    BLOCK(D61C);
    PSX_JUMP(RA);
}
