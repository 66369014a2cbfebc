/* The ROM's console: byte and character input and output over descriptors
 * 0 and 1 (tab expansion, a column count at RAM 0x64F8, an editing line
 * input), the console formatted print and its byte output through B0 0x3D,
 * the file layer's start-up with the standard streams, and the console
 * device on the expansion-2 character port with the debug port output. */
#include "rom_services.h"

#define COLUMN 0x64F8u
#define POST_BYTE 0xBF802041u
#define READ_ROUTINE ROM(4840)
#define WRITE_ROUTINE ROM(4974)
#define CHAR_OUT ROM(4D1C)
#define CHAR_IN ROM(4DA0)

/* ---- One byte in or out on a descriptor, through a stack byte. ---- */

enum { C_4CD0 = PSX_RSPAN(0x4CD0, 0x4CDC, 0), C_4CDC = PSX_RSPAN(0x4CDC, 0x4CE0, 1), C_4CE0 = PSX_RSPAN(0x4CE0, 0x4CF0, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC04CBC) {
    PSX_ENTER(Zovirarodu_func_1FC04CBC);
    PSX_BLOCK(PSX_RSPAN(0x4CBC, 0x4CD0, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 4CC0);
    A1 = SP + 16u;
    A2 = 1;
    RCALL(READ_ROUTINE, 4CD0);
    V1 = V0;
    V0 = 0xFFFFFFFFu;
    RIF((int32_t)V1 <= 0, 4CE0, 4CDC);
    RBLOCK(4CDC);
    PSX_LB(V0, SP + 16u);
    RBLOCK(4CE0);
    LOAD(RA, 28, 4CE0);
    SP += 32u;
    PSX_JUMP(RA);
}

enum { C_4D0C = PSX_RSPAN(0x4D0C, 0x4D1C, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC04CF0) {
    PSX_ENTER(Zovirarodu_func_1FC04CF0);
    PSX_BLOCK(PSX_RSPAN(0x4CF0, 0x4D0C, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 4CF4);
    PSX_SB(SP + 16u, A0, ROM(4CF8));
    A0 = A1;
    A1 = SP + 16u;
    A2 = 1;
    RCALL(WRITE_ROUTINE, 4D0C);
    LOAD(RA, 28, 4D0C);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Console character output on descriptor 1: a tab is spaces to the
 * next multiple of 8 (at least one), a line feed goes out as 0x0D and
 * resets the column, anything else counts a column. ---- */

enum {
    C_4D34 = PSX_RSPAN(0x4D34, 0x4D3C, 0), C_4D3C = PSX_RSPAN(0x4D3C, 0x4D50, 1),
    C_4D50 = PSX_RSPAN(0x4D50, 0x4D60, 0), C_4D60 = PSX_RSPAN(0x4D60, 0x4D6C, 0),
    C_4D6C = PSX_RSPAN(0x4D6C, 0x4D74, 0), C_4D74 = PSX_RSPAN(0x4D74, 0x4D7C, 0),
    C_4D7C = PSX_RSPAN(0x4D7C, 0x4D98, 1), C_4D98 = PSX_RSPAN(0x4D98, 0x4DA0, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC04D1C) {
    PSX_ENTER(Zovirarodu_func_1FC04D1C);
    PSX_BLOCK(PSX_RSPAN(0x4D1C, 0x4D34, 0));
    FRAME_OPEN(32);
    SAVE(24, S0, 4D20);
    SAVE(28, RA, 4D24);
    S0 = 0;
    RIF(A0 == 9u, 4D34, 4D50);
    RBLOCK(4D34);
    A0 = 0x20u;
    RCALL(CHAR_OUT, 4D3C);
    PSX_LW(V0, S0 + COLUMN, ROM(4D3C));
    RIF((V0 & 7u) != 0, 4D34, 4D98);
    RBLOCK(4D50);
    RIF(A0 != 0x0Au, 4D7C, 4D60);
    RBLOCK(4D60);
    A0 = 0x0Du;
    RBLOCK(4D6C);
    RCALL(CHAR_OUT, 4D74);
    PSX_SW(S0 + COLUMN, 0, ROM(4D74));
    RGOTO(4D98);
    RBLOCK(4D7C);
    PSX_LW(V0, S0 + COLUMN, ROM(4D7C));
    PSX_SW(S0 + COLUMN, V0 + 1u, ROM(4D84));
    PSX_SB(SP + 16u, A0, ROM(4D88));
    A0 = 1;
    A1 = SP + 16u;
    A2 = 1;
    RCALL(WRITE_ROUTINE, 4D98);
    LOAD(RA, 28, 4D98);
    LOAD(S0, 24, 4D9C);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Console character input from descriptor 0: the stack byte AND 0x7F,
 * whatever the read returned. ---- */

enum { C_4DB8 = PSX_RSPAN(0x4DB8, 0x4DCC, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC04DA0) {
    PSX_ENTER(Zovirarodu_func_1FC04DA0);
    PSX_BLOCK(PSX_RSPAN(0x4DA0, 0x4DB8, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 4DA4);
    A0 = 0;
    A1 = SP + 16u;
    A2 = 1;
    RCALL(READ_ROUTINE, 4DB8);
    PSX_LBU(V0, SP + 16u);
    V0 &= 0x7Fu;
    LOAD(RA, 28, 4DBC);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Line input: at most 125 characters and a terminator. s0 cursor, s1
 * start, s2 limit, s3..s7 = 0x08, 0x7F, 0x09, 0x0A, 0x0D; the key in v1. */

enum {
    C_4E14 = PSX_RSPAN(0x4E14, 0x4E1C, 0), C_4E1C = PSX_RSPAN(0x4E1C, 0x4E24, 0),
    C_4E24 = PSX_RSPAN(0x4E24, 0x4E2C, 0), C_4E2C = PSX_RSPAN(0x4E2C, 0x4E34, 0),
    C_4E34 = PSX_RSPAN(0x4E34, 0x4E3C, 0), C_4E3C = PSX_RSPAN(0x4E3C, 0x4E44, 0),
    C_4E44 = PSX_RSPAN(0x4E44, 0x4E4C, 0), C_4E4C = PSX_RSPAN(0x4E4C, 0x4E54, 0),
    C_4E54 = PSX_RSPAN(0x4E54, 0x4E5C, 0), C_4E5C = PSX_RSPAN(0x4E5C, 0x4E64, 0),
    C_4E64 = PSX_RSPAN(0x4E64, 0x4E6C, 0), C_4E6C = PSX_RSPAN(0x4E6C, 0x4E74, 0),
    C_4E74 = PSX_RSPAN(0x4E74, 0x4E7C, 0), C_4E7C = PSX_RSPAN(0x4E7C, 0x4E84, 0),
    C_4E84 = PSX_RSPAN(0x4E84, 0x4E90, 0), C_4E90 = PSX_RSPAN(0x4E90, 0x4E98, 0),
    C_4E98 = PSX_RSPAN(0x4E98, 0x4EA0, 0), C_4EA0 = PSX_RSPAN(0x4EA0, 0x4EA8, 0),
    C_4EA8 = PSX_RSPAN(0x4EA8, 0x4EB0, 0), C_4EB0 = PSX_RSPAN(0x4EB0, 0x4EBC, 0),
    C_4EBC = PSX_RSPAN(0x4EBC, 0x4EC4, 0), C_4EC4 = PSX_RSPAN(0x4EC4, 0x4ED0, 0),
    C_4ED0 = PSX_RSPAN(0x4ED0, 0x4ED8, 0), C_4ED8 = PSX_RSPAN(0x4ED8, 0x4EE0, 0),
    C_4EE0 = PSX_RSPAN(0x4EE0, 0x4F1C, 9),
};
PSX_ROUTINE(Zovirarodu_func_1FC04DCC) {
    PSX_ENTER(Zovirarodu_func_1FC04DCC);
    PSX_BLOCK(PSX_RSPAN(0x4DCC, 0x4E14, 0));
    FRAME_OPEN(56);
    for (uint32_t i = 0; i < 8u; ++i) SAVE(20u + 4u * i, r[16 + i], 4DD0);
    SAVE(52, RA, 4DF0);
    S0 = S1 = A0;
    S2 = A0 + 0x7Du;
    S3 = 0x08u;
    S4 = 0x7Fu;
    S5 = 0x09u;
    S6 = 0x0Au;
    S7 = 0x0Du;
    RBLOCK(4E14);
    RCALL(CHAR_IN, 4E1C);
    V1 = V0;
    RIF(V1 == S3 || V1 == S4, 4E24, 4E54);
    RBLOCK(4E24); /* erase, when there is something to erase */
    RIF(!(S0 > S1), 4E54, 4E2C);
    RBLOCK(4E2C);
    A0 = 0x08u;
    RCALL(CHAR_OUT, 4E34);
    A0 = 0x20u;
    RCALL(CHAR_OUT, 4E3C);
    S0 -= 1u;
    A0 = 0x08u;
    RCALL(CHAR_OUT, 4E44);
    RGOTO(4E14);
    RBLOCK(4E4C); /* a tab is stored as a space */
    V1 = 0x20u;
    RGOTO(4EA8);
    RBLOCK(4E54);
    RIF(V1 == S5, 4E4C, 4E5C);
    RBLOCK(4E5C);
    RIF(V1 == S6 || V1 == S7, 4ED0, 4E64);
    RBLOCK(4E64);
    RIF(V1 != 0x16u, 4E90, 4E6C);
    RBLOCK(4E6C); /* the next key literally */
    RBLOCK(4E74);
    RBLOCK(4E7C);
    RCALL(CHAR_IN, 4E84);
    V1 = V0;
    RGOTO(4EB0);
    RBLOCK(4E90);
    RIF((int32_t)V1 < 0x20, 4E98, 4EB0);
    RBLOCK(4E98); /* the warning signal */
    A0 = 0x07u;
    RCALL(CHAR_OUT, 4EA0);
    RGOTO(4E14);
    RBLOCK(4EA8);
    RBLOCK(4EB0);
    RIF(!(S0 < S2), 4E98, 4EBC);
    RBLOCK(4EBC);
    PSX_SB(S0, V1, ROM(4EBC));
    S0 += 1u;
    A0 = V1;
    RCALL(CHAR_OUT, 4EC4);
    RGOTO(4E14);
    RBLOCK(4ED0); /* the end of the line */
    A0 = 0x0Du;
    RBLOCK(4ED8);
    RCALL(CHAR_OUT, 4EE0);
    PSX_SB(S0, 0, ROM(4EE0));
    PSX_SW(COLUMN, 0, ROM(4EE4));
    V0 = S1;
    LOAD(RA, 52, 4EE8);
    for (uint32_t i = 0; i < 8u; ++i) LOAD(r[16 + i], 20u + 4u * i, 4EEC);
    SP += 56u;
    PSX_JUMP(RA);
}

/* ---- String output through the console character output (a null string
 * is the ROM's text). ---- */

enum {
    C_4F30 = PSX_RSPAN(0x4F30, 0x4F3C, 1), C_4F3C = PSX_RSPAN(0x4F3C, 0x4F44, 0),
    C_4F44 = PSX_RSPAN(0x4F44, 0x4F54, 0), C_4F54 = PSX_RSPAN(0x4F54, 0x4F64, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC04F1C) {
    PSX_ENTER(Zovirarodu_func_1FC04F1C);
    PSX_BLOCK(PSX_RSPAN(0x4F1C, 0x4F30, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 4F20);
    SAVE(20, RA, 4F24);
    S0 = A0 != 0 ? A0 : 0xBFC097ACu;
    RBLOCK(4F30);
    PSX_LB(A0, S0);
    RIF(A0 == 0, 4F54, 4F3C);
    RBLOCK(4F3C);
    S0 += 1u;
    RCALL(CHAR_OUT, 4F44);
    RGOTO(4F30);
    RBLOCK(4F54);
    LOAD(RA, 20, 4F54);
    LOAD(S0, 16, 4F58);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Formatted print: the arguments become one word list in the caller's
 * slots; the engine hands each piece to the byte output below. ---- */

enum { C_4F94 = PSX_RSPAN(0x4F94, 0x4FA4, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC04F64) {
    PSX_ENTER(Zovirarodu_func_1FC04F64);
    PSX_BLOCK(PSX_RSPAN(0x4F64, 0x4F94, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 4F68);
    SAVE(36, A1, 4F6C);
    SAVE(40, A2, 4F70);
    SAVE(44, A3, 4F74);
    A3 = SP + 36u;
    SAVE(16, A3, 4F7C);
    A2 = A0;
    A0 = ROM(4668);
    A1 = 0;
    RCALL(ROM(88F0), 4F94);
    LOAD(RA, 28, 4F94);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Byte output of the print: B0 0x3D for each of a1 bytes from a0. ---- */

enum {
    C_4688 = PSX_RSPAN(0x4688, 0x4690, 0), C_4690 = PSX_RSPAN(0x4690, 0x46A8, 0),
    C_46A8 = PSX_RSPAN(0x46A8, 0x46B8, 1), C_46B8 = PSX_RSPAN(0x46B8, 0x46C0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC04668) {
    PSX_ENTER(Zovirarodu_func_1FC04668);
    PSX_BLOCK(PSX_RSPAN(0x4668, 0x4688, 0));
    FRAME_OPEN(32);
    SAVE(16, S0, 466C);
    SAVE(20, S1, 4670);
    SAVE(24, S2, 4674);
    SAVE(28, RA, 4678);
    S0 = A0;
    S1 = A0 + A1;
    S2 = 0xB0u;
    RBLOCK(4688);
    RBLOCK(4690);
    RIF(S0 == S1, 46B8, 46A8);
    RBLOCK(46A8);
    T1 = 0x3Du;
    PSX_LB(A0, S0);
    S0 += 1u;
    RCALL(S2, 46B8);
    if (S0 != S1) RGOTO(46A8);
    LOAD(RA, 28, 46B8);
    LOAD(S2, 24, 46BC);
    LOAD(S1, 20, 46C0);
    LOAD(S0, 16, 46C4);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- File layer start-up: publish the tables, clear and number the file
 * records, the console (post codes 1 and 2 around it), then A0 0x96 and
 * 0x97. ---- */

enum {
    C_40D4 = PSX_RSPAN(0x40D4, 0x40E4, 0), C_40E4 = PSX_RSPAN(0x40E4, 0x40EC, 0),
    C_40EC = PSX_RSPAN(0x40EC, 0x40FC, 0), C_40FC = PSX_RSPAN(0x40FC, 0x410C, 0),
    C_410C = PSX_RSPAN(0x410C, 0x4134, 0), C_4134 = PSX_RSPAN(0x4134, 0x414C, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC04080) {
    PSX_ENTER(Zovirarodu_func_1FC04080);
    PSX_BLOCK(PSX_RSPAN(0x4080, 0x40D4, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 4084);
    SAVE(20, RA, 4088);
    V0 = 0x2C0u;
    PSX_SW(0x144u, V0, ROM(4094));
    V0 = 0x5F18u;
    PSX_SW(0x150u, V0, ROM(409C));
    V0 = 0x6238u;
    PSX_SW(0x154u, V0, ROM(40A4));
    PSX_SW(0x140u, V0, ROM(40A8));
    PSX_SW(0x4C6Cu, A0, ROM(40B0));
    V1 = 0x64F8u;
    RBLOCK(40D4);
    PSX_SB(V0, 0, ROM(40D4));
    V0 += 1u;
    RIF(V0 != V1, 40D4, 40E4);
    RBLOCK(40E4);
    V0 = 0x6238u + 40u;
    V1 = 0;
    RBLOCK(40EC);
    PSX_SW(V0, V1, ROM(40EC));
    V1 += 1u;
    V0 += 44u;
    RIF(V1 != 16u, 40EC, 40FC);
    RBLOCK(40FC);
    S0 = 0xBF800000u;
    V0 = 1;
    PSX_SB(S0 + 0x2041u, V0, ROM(4100));
    RCALL(ROM(4B84), 410C);
    V0 = 2;
    PSX_SB(S0 + 0x2041u, V0, ROM(4110));
    PSX_SW(0x4BF4u, 0, ROM(4118));
    PSX_SW(0x5F14u, 0, ROM(411C));
    KCALL(0xA0u, 0x96u, 4134);
    LOAD(RA, 20, 4134);
    LOAD(S0, 16, 4138);
    SP += 24u;
    KJUMP(0xA0u, 0x97u);
}

/* ---- Console set-up: post codes 3..6, the old console device removed,
 * kind 0 or 1 installs one through A0 0x99 or 0x98, then the standard
 * streams. ---- */

enum {
    C_4BB8 = PSX_RSPAN(0x4BB8, 0x4BC8, 0), C_4BC8 = PSX_RSPAN(0x4BC8, 0x4BD0, 0),
    C_4BD0 = PSX_RSPAN(0x4BD0, 0x4BE4, 3), C_4BE4 = PSX_RSPAN(0x4BE4, 0x4BE8, 0),
    C_4BE8 = PSX_RSPAN(0x4BE8, 0x4BF4, 0), C_4BF4 = PSX_RSPAN(0x4BF4, 0x4C00, 0),
    C_4C00 = PSX_RSPAN(0x4C00, 0x4C0C, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC04B84) {
    PSX_ENTER(Zovirarodu_func_1FC04B84);
    PSX_BLOCK(PSX_RSPAN(0x4B84, 0x4BB8, 0));
    FRAME_OPEN(32);
    SAVE(20, S0, 4B88);
    SAVE(24, S1, 4B8C);
    SAVE(28, RA, 4B90);
    S0 = A0;
    S1 = 0xBF800000u;
    V0 = 3;
    PSX_SB(S1 + 0x2041u, V0, ROM(4BA0));
    PSX_SW(COLUMN, 0, ROM(4BA4));
    A0 = 0xBFC097A8u;
    RCALL(ROM(4270), 4BB8);
    V0 = 4;
    PSX_SB(S1 + 0x2041u, V0, ROM(4BBC));
    RIF(S0 == 0, 4BE4, 4BC8);
    RBLOCK(4BC8);
    RIF(S0 == 1u, 4BE8, 4BD0);
    RBLOCK(4BD0);
    LOAD(RA, 28, 4BD0);
    LOAD(S1, 24, 4BD4);
    LOAD(S0, 20, 4BD8);
    SP += 32u;
    PSX_JUMP(RA);
    RBLOCK(4BE4);
    T1 = 0x99u;
    PSX_CALL(0xA0u, ROM(4BF4));
    RBLOCK(4BE8);
    KCALL(0xA0u, 0x98u, 4BF4);
    V0 = 5;
    PSX_SB(S1 + 0x2041u, V0, ROM(4BF4));
    RCALL(ROM(4B2C), 4C00);
    V0 = 6;
    PSX_SB(S1 + 0x2041u, V0, ROM(4C00));
    LOAD(RA, 28, 4C04);
    LOAD(S1, 24, 4C08);
    LOAD(S0, 20, 4C0C);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Standard streams: close 0 and 1, open the console path for reading
 * and then for writing. ---- */

enum {
    C_4B40 = PSX_RSPAN(0x4B40, 0x4B4C, 0), C_4B4C = PSX_RSPAN(0x4B4C, 0x4B58, 0),
    C_4B58 = PSX_RSPAN(0x4B58, 0x4B60, 0), C_4B60 = PSX_RSPAN(0x4B60, 0x4B74, 2),
    C_4B74 = PSX_RSPAN(0x4B74, 0x4B84, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC04B2C) {
    PSX_ENTER(Zovirarodu_func_1FC04B2C);
    PSX_BLOCK(PSX_RSPAN(0x4B2C, 0x4B40, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 4B30);
    SAVE(20, RA, 4B34);
    A0 = 0;
    RCALL(ROM(4AA8), 4B40);
    S0 = 0xBFC10000u;
    A0 = 1;
    RCALL(ROM(4AA8), 4B4C);
    A0 = S0 - 0x6860u;
    A1 = 1;
    RCALL(ROM(46C0), 4B58);
    A0 = S0 - 0x6860u;
    RIF(V0 != 0, 4B74, 4B60);
    RBLOCK(4B60);
    LOAD(RA, 20, 4B60);
    LOAD(S0, 16, 4B64);
    SP += 24u;
    A1 = 2;
    PSX_JUMP(ROM(46C0));
    RBLOCK(4B74);
    LOAD(RA, 20, 4B74);
    LOAD(S0, 16, 4B78);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Restart: close every descriptor, the console again with the kind at
 * RAM 0x4C6C, then A0 0x3A with the value given. ---- */

enum {
    C_4554 = PSX_RSPAN(0x4554, 0x455C, 0), C_455C = PSX_RSPAN(0x455C, 0x4570, 1),
    C_4570 = PSX_RSPAN(0x4570, 0x457C, 1), C_457C = PSX_RSPAN(0x457C, 0x459C, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC04538) {
    PSX_ENTER(Zovirarodu_func_1FC04538);
    PSX_BLOCK(PSX_RSPAN(0x4538, 0x4554, 0));
    FRAME_OPEN(40);
    SAVE(28, S0, 453C);
    SAVE(32, S1, 4540);
    SAVE(36, RA, 4544);
    S1 = A0;
    S0 = 16;
    A0 = 0;
    RBLOCK(4554);
    SAVE(16, A0, 4554);
    RCALL(ROM(4AA8), 455C);
    LOAD(A0, 16, 455C);
    A0 += 1u;
    V0 = 0;
    RIF(A0 != S0, 4554, 4570);
    RBLOCK(4570);
    PSX_LW(A0, V0 + 0x4C6Cu, ROM(4570));
    RCALL(ROM(4B84), 457C);
    A0 = S1;
    LOAD(RA, 36, 457C);
    LOAD(S1, 32, 4580);
    LOAD(S0, 28, 4584);
    SP += 40u;
    KJUMP(0xA0u, 0x3Au);
}

/* ---- The console device on the expansion-2 character port: status byte
 * (bit 3 the transmitter takes a byte, bit 4 a byte waits), data at +2,
 * control bytes at 0x1F802030 and +2; the received bytes go to the queue at
 * RAM 0xAF40 through C0 0x15 and come out through C0 0x17; C0 0x16 services
 * the character devices while waiting. Every access sequence to the control
 * bytes ends with a dummy read of ROM 0xBFC00000. ---- */

#define PORT_STATUS_WORD 0xB050u
#define PORT_CONTROL_WORD 0xB04Cu
#define QUEUE 0xAF40u
#define QUEUE_TAKE 0xAF44u
#define QUEUE_PUT 0xAF48u
#define QUEUE_STORAGE 0xAF4Cu

PSX_ROUTINE(Zovirarodu_func_1FC07968) {
    PSX_ENTER(Zovirarodu_func_1FC07968);
    PSX_BLOCK(PSX_RSPAN(0x7968, 0x79C8, 4));
    V0 = 0x1F802000u;
    PSX_SW(PORT_STATUS_WORD, V0, ROM(796C));
    PSX_LBU(V1, 0x1F802032u);
    PSX_SB(0x1F802032u, V1 & 0xFEu, ROM(797C));
    V0 = 0x1F802030u;
    PSX_SW(PORT_CONTROL_WORD, V0, ROM(7984));
    PSX_LBU(V1, 0xBFC00000u);
    V1 = 0x20u;
    PSX_SB(0x1F802030u, V1, ROM(7990));
    PSX_LBU(V1, 0x1F802032u);
    PSX_SB(0x1F802032u, V1 | 0x10u, ROM(799C));
    PSX_LBU(V1, 0xBFC00000u);
    PSX_SW(QUEUE_PUT, 0, ROM(79A8));
    PSX_SW(QUEUE_TAKE, 0, ROM(79AC));
    PSX_JUMP(RA);
}

enum { C_79E8 = PSX_RSPAN(0x79E8, 0x7A14, 1), C_7A14 = PSX_RSPAN(0x7A14, 0x7A24, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC079C8) {
    PSX_ENTER(Zovirarodu_func_1FC079C8);
    PSX_BLOCK(PSX_RSPAN(0x79C8, 0x79E8, 1));
    V0 = 0x0Cu;
    PSX_SB(POST_BYTE, V0, ROM(79D0));
    PSX_LW(V0, A0 + 4u, ROM(79D4));
    V0 = V0 < 2u;
    V1 = 0x10000u;
    RIF(V0 == 0, 7A14, 79E8);
    RBLOCK(79E8);
    PSX_LW(V0, A0, ROM(79E8));
    PSX_SW(A0, V0 | 0x1000u, ROM(79F4));
    V0 = QUEUE;
    V1 -= 0x50B4u;
    PSX_SW(QUEUE_PUT, V1, ROM(7A00));
    PSX_SW(QUEUE_TAKE, V1, ROM(7A04));
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(7A14);
    V0 = 6;
    PSX_SW(A0 + 24u, V0, ROM(7A14));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

enum { C_7A44 = PSX_RSPAN(0x7A44, 0x7A6C, 4), C_7A6C = PSX_RSPAN(0x7A6C, 0x7A74, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC07A24) {
    PSX_ENTER(Zovirarodu_func_1FC07A24);
    PSX_BLOCK(PSX_RSPAN(0x7A24, 0x7A44, 2));
    V1 = 0x10000u;
    PSX_LW(A0, V1 - 0x4FB0u, ROM(7A28));
    PSX_LBU(V0, A0);
    V0 &= 0x10u;
    RIF(V0 == 0, 7A6C, 7A44);
    RBLOCK(7A44);
    PSX_LW(V1, V1 - 0x4FB4u, ROM(7A44));
    PSX_LBU(V0, A0 + 2u);
    A0 = 0x20u;
    PSX_SB(V1, A0, ROM(7A50));
    PSX_LBU(A0, V1 + 2u);
    A0 |= 0x10u;
    PSX_SB(V1 + 2u, A0, ROM(7A5C));
    V0 |= 0x100u;
    PSX_LBU(V1, 0xBFC00000u);
    RBLOCK(7A6C);
    PSX_JUMP(RA);
}

/* Transfer: read (1) fills the buffer from the queue, draining the port
 * first; write (2) sends the buffer, one byte more than asked (the count
 * tested is the one before the decrement). s0 count, s1 record, s2 the
 * queue, s3 the byte being sent. */
enum {
    C_7AA4 = PSX_RSPAN(0x7AA4, 0x7AB0, 0), C_7AB0 = PSX_RSPAN(0x7AB0, 0x7AB8, 0),
    C_7AB8 = PSX_RSPAN(0x7AB8, 0x7AC0, 0), C_7AC0 = PSX_RSPAN(0x7AC0, 0x7ACC, 0),
    C_7ACC = PSX_RSPAN(0x7ACC, 0x7AFC, 0), C_7AFC = PSX_RSPAN(0x7AFC, 0x7B08, 0),
    C_7B08 = PSX_RSPAN(0x7B08, 0x7B10, 0), C_7B10 = PSX_RSPAN(0x7B10, 0x7B18, 0),
    C_7B18 = PSX_RSPAN(0x7B18, 0x7B2C, 1), C_7B2C = PSX_RSPAN(0x7B2C, 0x7B40, 3),
    C_7B40 = PSX_RSPAN(0x7B40, 0x7B48, 2), C_7B48 = PSX_RSPAN(0x7B48, 0x7B50, 0),
    C_7B50 = PSX_RSPAN(0x7B50, 0x7B64, 0), C_7B64 = PSX_RSPAN(0x7B64, 0x7B68, 0),
    C_7B68 = PSX_RSPAN(0x7B68, 0x7B70, 0), C_7B70 = PSX_RSPAN(0x7B70, 0x7B98, 2),
    C_7B98 = PSX_RSPAN(0x7B98, 0x7BAC, 1), C_7BAC = PSX_RSPAN(0x7BAC, 0x7BB8, 0),
    C_7BB8 = PSX_RSPAN(0x7BB8, 0x7BE0, 2), C_7BE0 = PSX_RSPAN(0x7BE0, 0x7BF4, 1),
    C_7BF4 = PSX_RSPAN(0x7BF4, 0x7C04, 0), C_7C04 = PSX_RSPAN(0x7C04, 0x7C0C, 0),
    C_7C0C = PSX_RSPAN(0x7C0C, 0x7C20, 2), C_7C20 = PSX_RSPAN(0x7C20, 0x7C34, 0),
    C_7C34 = PSX_RSPAN(0x7C34, 0x7C50, 0), C_7C50 = PSX_RSPAN(0x7C50, 0x7C84, 4),
    C_7C84 = PSX_RSPAN(0x7C84, 0x7C8C, 0), C_7C8C = PSX_RSPAN(0x7C8C, 0x7C94, 0),
    C_7C94 = PSX_RSPAN(0x7C94, 0x7C9C, 4), C_7C9C = PSX_RSPAN(0x7C9C, 0x7CA4, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC07A74) {
    PSX_ENTER(Zovirarodu_func_1FC07A74);
    PSX_BLOCK(PSX_RSPAN(0x7A74, 0x7AA4, 1));
    FRAME_OPEN(48);
    SAVE(20, S0, 7A78);
    SAVE(24, S1, 7A7C);
    SAVE(28, S2, 7A80);
    SAVE(32, S3, 7A84);
    SAVE(36, S4, 7A88);
    SAVE(40, S5, 7A8C);
    SAVE(44, RA, 7A90);
    S1 = A0;
    PSX_LW(S0, A0 + 12u, ROM(7A98));
    S2 = QUEUE;
    RBLOCK(7AA4);
    RIF(A1 == 1u, 7AC0, 7AB0);
    RBLOCK(7AB0);
    RIF(A1 == 2u, 7B98, 7AB8);
    RBLOCK(7AB8);
    RGOTO(7C84);
    RBLOCK(7AC0); /* read */
    RIF((int32_t)S0 <= 0, 7B70, 7ACC);
    RBLOCK(7ACC);
    RCALL(ROM(7A24), 7AFC);
    RIF(V0 == 0, 7B18, 7B08);
    RBLOCK(7B08);
    A0 = S2;
    A1 = V0;
    KCALL(0xC0u, 0x15u, 7B10);
    RGOTO(7ACC);
    RBLOCK(7B18);
    PSX_LW(V0, S1, ROM(7B18));
    RIF((V0 & 4u) == 0, 7B40, 7B2C);
    RBLOCK(7B2C); /* non-blocking with nothing queued */
    PSX_LW(V0, QUEUE_TAKE, ROM(7B2C));
    PSX_LW(V1, QUEUE_PUT, ROM(7B30));
    if (V0 != V1) RGOTO(7B64);
    PSX_LW(V1, S1 + 12u, ROM(7B38));
    V0 = S0 - V1;
    RGOTO(7C8C);
    RBLOCK(7B40);
    PSX_LW(V0, QUEUE_TAKE, ROM(7B40));
    PSX_LW(V1, QUEUE_PUT, ROM(7B44));
    RIF(V0 != V1, 7B64, 7B48);
    RBLOCK(7B48);
    KCALL(0xC0u, 0x16u, 7B50);
    RGOTO(7B40);
    RBLOCK(7B64);
    A0 = S2;
    KCALL(0xC0u, 0x17u, 7B68);
    PSX_LW(V1, S1 + 8u, ROM(7B68));
    PSX_SB(V1, V0, ROM(7B6C));
    PSX_SW(S1 + 8u, V1 + 1u, ROM(7B6C));
    PSX_LW(S0, S1 + 12u, ROM(7B6C));
    S0 -= 1u;
    PSX_SW(S1 + 12u, S0, ROM(7B6C));
    RGOTO(7AC0);
    RBLOCK(7B70);
    V0 = S0;
    RGOTO(7C8C);
    RBLOCK(7B98); /* write: only a record opened for writing */
    PSX_LW(V0, S1, ROM(7B98));
    RIF((V0 & 2u) == 0, 7C84, 7BAC);
    RBLOCK(7BAC);
        V0 = 0;
    RIF((int32_t)S0 <= 0, 7C8C, 7BB8);
    RBLOCK(7BB8);
    PSX_LW(V1, S1 + 8u, ROM(7BB8));
    PSX_LB(S3, V1);
    PSX_SW(S1 + 8u, V1 + 1u, ROM(7BC4));
    RBLOCK(7BE0); /* the queue holds sending back */
    PSX_LW(V0, QUEUE, ROM(7BE0));
    RIF((V0 & 2u) == 0, 7C0C, 7BF4);
    RBLOCK(7BF4);
    KCALL(0xC0u, 0x16u, 7C04);
    RGOTO(7BE0);
    RBLOCK(7C0C); /* until the transmitter takes a byte */
    PSX_LW(V1, PORT_STATUS_WORD, ROM(7C0C));
    PSX_LBU(V0, V1);
    RIF((V0 & 8u) != 0, 7C50, 7C20);
    RBLOCK(7C20);
    KCALL(0xC0u, 0x16u, 7C34);
    RGOTO(7C0C);
    RBLOCK(7C50);
    PSX_LW(V1, PORT_STATUS_WORD, ROM(7C50));
    PSX_SB(V1 + 2u, S3, ROM(7C58));
    PSX_LW(V1, PORT_CONTROL_WORD, ROM(7C5C));
    PSX_LBU(V0, V1 + 2u);
    PSX_SB(V1 + 2u, V0 | 0x10u, ROM(7C68));
    PSX_LBU(V0, 0xBFC00000u);
    PSX_LW(S0, S1 + 12u, ROM(7C70));
    PSX_SW(S1 + 12u, S0 - 1u, ROM(7C78));
    RGOTO(7BAC);
    RBLOCK(7C84); /* neither direction: the kernel's error report */
    A0 = 0xBFC09D08u;
    LOAD(RA, 44, 7C84);
    for (uint32_t i = 0; i < 6u; ++i) LOAD(r[16 + i], 20u + 4u * i, 7C88);
    SP += 48u;
    KJUMP(0xC0u, 0x19u);
    RBLOCK(7C8C);
    LOAD(RA, 44, 7C8C);
    RBLOCK(7C94);
    for (uint32_t i = 0; i < 6u; ++i) LOAD(r[16 + i], 20u + 4u * i, 7C94);
    RBLOCK(7C9C);
    SP += 48u;
    PSX_JUMP(RA);
}

/* Control: 0x7402 drop queued input, 0x6602 drain the port into the queue
 * (stopping at a received 0 byte too), 0x7401 queue flag bit 0, 0x7403
 * open again; anything else is error 22. */
enum {
    C_7CA4 = PSX_RSPAN(0x7CA4, 0x7CB0, 0), C_7CB0 = PSX_RSPAN(0x7CB0, 0x7CB8, 0),
    C_7CB8 = PSX_RSPAN(0x7CB8, 0x7CC4, 0), C_7CC4 = PSX_RSPAN(0x7CC4, 0x7CDC, 0),
    C_7CDC = PSX_RSPAN(0x7CDC, 0x7CE4, 0), C_7CE4 = PSX_RSPAN(0x7CE4, 0x7CF4, 0),
    C_7CF4 = PSX_RSPAN(0x7CF4, 0x7D0C, 0), C_7D0C = PSX_RSPAN(0x7D0C, 0x7D18, 0),
    C_7D18 = PSX_RSPAN(0x7D18, 0x7D28, 0), C_7D28 = PSX_RSPAN(0x7D28, 0x7D34, 1),
    C_7D34 = PSX_RSPAN(0x7D34, 0x7D3C, 0), C_7D3C = PSX_RSPAN(0x7D3C, 0x7D44, 0),
    C_7D44 = PSX_RSPAN(0x7D44, 0x7D4C, 1), C_7D4C = PSX_RSPAN(0x7D4C, 0x7D58, 0),
    C_7D58 = PSX_RSPAN(0x7D58, 0x7D60, 0), C_7D60 = PSX_RSPAN(0x7D60, 0x7D68, 0),
    C_7D68 = PSX_RSPAN(0x7D68, 0x7D78, 0), C_7D78 = PSX_RSPAN(0x7D78, 0x7D94, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC07CA4) {
    PSX_ENTER(Zovirarodu_func_1FC07CA4);
    PSX_BLOCK(C_7CA4);
    RIF(A1 != 0x7402u, 7CC4, 7CB0);
    RBLOCK(7CB0);
    V1 = QUEUE_STORAGE;
    PSX_SW(QUEUE_PUT, V1, ROM(7CB0));
    PSX_SW(QUEUE_TAKE, V1, ROM(7CB4));
    RBLOCK(7CB8);
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(7CC4);
    RIF(A1 != 0x6602u, 7D3C, 7CDC);
    RBLOCK(7CDC);
    FRAME_OPEN(32);
    SAVE(28, RA, 7CE0);
    RBLOCK(7CE4);
    RCALL(ROM(7A24), 7CF4);
    RIF((V0 & 0xFFu) == 0, 7D28, 7D0C);
    RBLOCK(7D0C);
    A0 = QUEUE;
    A1 = (uint32_t)(int32_t)(int8_t)V0;
    KCALL(0xC0u, 0x15u, 7D18);
    RGOTO(7CE4);
    RBLOCK(7D28);
    LOAD(RA, 28, 7D28);
    SP += 32u;
    V0 = 0;
    RBLOCK(7D34);
    PSX_JUMP(RA);
    RBLOCK(7D3C);
    RIF(A1 != 0x7401u, 7D60, 7D44);
    RBLOCK(7D44);
    PSX_LW(V0, QUEUE, ROM(7D44));
    RIF(A2 == 0, 7D58, 7D4C);
    RBLOCK(7D4C);
    PSX_SW(QUEUE, V0 | 1u, ROM(7D4C));
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(7D58);
    PSX_SW(QUEUE, V0 & 0xFFFFFFFEu, ROM(7D58));
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(7D60);
    RIF(A1 != 0x7403u, 7D78, 7D68);
    RBLOCK(7D68);
    PSX_JUMP(ROM(79C8));
    RBLOCK(7D78);
    V0 = 22;
    PSX_SW(A0 + 24u, V0, ROM(7D78));
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* The console's two device descriptors in ROM, added through B0 0x47. */
PSX_ROUTINE(Zovirarodu_func_1FC07D94) {
    PSX_ENTER(Zovirarodu_func_1FC07D94);
    PSX_BLOCK(PSX_RSPAN(0x7D94, 0x7DA8, 0));
    A0 = 0xBFC0A3D0u;
    KJUMP(0xB0u, 0x47u);
}

PSX_ROUTINE(Zovirarodu_func_1FC07DA8) {
    PSX_ENTER(Zovirarodu_func_1FC07DA8);
    PSX_BLOCK(PSX_RSPAN(0x7DA8, 0x7DBC, 0));
    A0 = 0xBFC0A380u;
    KJUMP(0xB0u, 0x47u);
}

/* ---- The debug port 0x1F802080: a string (without its terminator) and
 * one character. ---- */

enum { C_833C = PSX_RSPAN(0x833C, 0x834C, 1), C_834C = PSX_RSPAN(0x834C, 0x8354, 0), C_8354 = PSX_RSPAN(0x8354, 0x8360, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC08338) {
    PSX_ENTER(Zovirarodu_func_1FC08338);
    PSX_BLOCK(PSX_RSPAN(0x8338, 0x833C, 0));
    V1 = 0x1F800000u;
    RBLOCK(833C);
    PSX_LB(V0, A0);
    A0 += 1u;
    RIF(V0 == 0, 834C, 8354);
    RBLOCK(834C);
    PSX_JUMP(RA);
    RBLOCK(8354);
    PSX_SB(V1 + 0x2080u, V0, ROM(8354));
    RGOTO(833C);
}

PSX_ROUTINE(Zovirarodu_func_1FC08360) {
    PSX_ENTER(Zovirarodu_func_1FC08360);
    PSX_BLOCK(PSX_RSPAN(0x8360, 0x8370, 0));
    V0 = 0x1F800000u;
    PSX_SB(V0 + 0x2080u, A0, ROM(8364));
    PSX_JUMP(RA);
}
