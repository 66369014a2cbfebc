/* System information (a query through a ROM table of answer routines) and
 * the RAM-size set-up; the configuration value parser; the report of an
 * unimplemented kernel call, the fatal boot stop and the sound mute. */
#include "rom_services.h"

#define PRINT ROM(4F64)
#define DEBUG_PRINT ROM(91EC)

/* ---- Query: selector below 15 (unsigned) jumps through the ROM table at
 * 0xBFC0A2DC, anything else answers 0; ra is the caller's. ---- */

enum { C_622C = PSX_RSPAN(0x622C, 0x6248, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC06220) {
    PSX_ENTER(Zovirarodu_func_1FC06220);
    PSX_BLOCK(PSX_RSPAN(0x6220, 0x622C, 0));
    V0 = A0 < 15u;
    A0 <<= 2;
    if (V0 == 0) PSX_JUMP(ROM(6270));
    psx_frame_transfer_check(ctx, ROM(622C));
    RBLOCK(622C);
    V0 = A0 + 0xBFC0A2DCu;
    PSX_LW(V0, V0, ROM(6230));
    PSX_JUMP(V0);
}

#define ANSWER(name, start, end, value)      \
    PSX_ENTER(name);                         \
    PSX_BLOCK(PSX_RSPAN(start, end, 0));     \
    V0 = (value);                            \
    PSX_JUMP(RA)
PSX_ROUTINE(Zovirarodu_func_1FC06248) { ANSWER(Zovirarodu_func_1FC06248, 0x6248, 0x6254, 0x20260101u); }
PSX_ROUTINE(Zovirarodu_func_1FC06254) { ANSWER(Zovirarodu_func_1FC06254, 0x6254, 0x6260, 0xBFC0A318u); }
PSX_ROUTINE(Zovirarodu_func_1FC06270) { ANSWER(Zovirarodu_func_1FC06270, 0x6270, 0x6278, 0); }
PSX_ROUTINE(Zovirarodu_func_1FC06288) { ANSWER(Zovirarodu_func_1FC06288, 0x6288, 0x6290, 0x400u); }
PSX_ROUTINE(Zovirarodu_func_1FC06290) { ANSWER(Zovirarodu_func_1FC06290, 0x6290, 0x6298, 0x200u); }
PSX_ROUTINE(Zovirarodu_func_1FC06298) { ANSWER(Zovirarodu_func_1FC06298, 0x6298, 0x62A0, 1); }
PSX_ROUTINE(Zovirarodu_func_1FC062A0) { ANSWER(Zovirarodu_func_1FC062A0, 0x62A0, 0x62A8, 3); }

/* The processor identification register. */
PSX_ROUTINE(Zovirarodu_func_1FC06260) {
    PSX_ENTER(Zovirarodu_func_1FC06260);
    PSX_BLOCK(PSX_RSPAN(0x6260, 0x6270, 0));
    PSX_MFC0(PSX_REG_V0, 15);
    PSX_JUMP(RA);
}

/* The RAM size in KiB. */
PSX_ROUTINE(Zovirarodu_func_1FC06278) {
    PSX_ENTER(Zovirarodu_func_1FC06278);
    PSX_BLOCK(PSX_RSPAN(0x6278, 0x6288, 1));
    PSX_LW(V0, 0x60u, ROM(6278));
    V0 <<= 10;
    PSX_JUMP(RA);
}

/* ---- RAM size: bits 8-10 of 0x1F801060 for 2, 4, 8 or 16 MiB (16 ORs
 * them all in), the size at RAM 0x60, then the message; any other size
 * changes nothing and prints the refusal. The tests run 8, then below 9
 * (2, then 4), then 16. ---- */

enum {
    C_62C0 = PSX_RSPAN(0x62C0, 0x62CC, 0), C_62CC = PSX_RSPAN(0x62CC, 0x62D8, 0),
    C_62D8 = PSX_RSPAN(0x62D8, 0x62E0, 0), C_62E0 = PSX_RSPAN(0x62E0, 0x62EC, 0),
    C_62EC = PSX_RSPAN(0x62EC, 0x62F8, 0), C_62F8 = PSX_RSPAN(0x62F8, 0x6304, 0),
    C_6304 = PSX_RSPAN(0x6304, 0x6308, 0), C_6308 = PSX_RSPAN(0x6308, 0x6310, 0),
    C_6310 = PSX_RSPAN(0x6310, 0x6324, 0),
};
#define RAM_SIZE_SET(value, pc)                      \
    do {                                             \
        PSX_SW(V1, (value), ROM(pc));                \
        PSX_SW(0x60u, A0, ROM(pc) + 4u);             \
        A1 = A0;                                     \
        A0 = 0xBFC09A14u;                            \
        PSX_JUMP(PRINT);                             \
    } while (0)
PSX_ROUTINE(Zovirarodu_func_1FC062A8) {
    PSX_ENTER(Zovirarodu_func_1FC062A8);
    PSX_BLOCK(PSX_RSPAN(0x62A8, 0x62C0, 1));
    V1 = 0x1F801060u;
    PSX_LW(V0, V1, ROM(62AC));
    T0 = V0 & 0xFFFFF8FFu;
    RIF(A0 == 8u, 62F8, 62C0);
    RBLOCK(62C0);
    RIF((int32_t)A0 < 9, 62CC, 62E0);
    RBLOCK(62CC);
    RIF(A0 == 2u, 6304, 62D8);
    RBLOCK(62D8);
    A1 = 4;
    RIF(A0 == A1, 62EC, 6310);
    RBLOCK(62E0);
    A1 = V0 | 0x700u;
    RIF(A0 == 16u, 6308, 6310);
    RBLOCK(62EC);
    RAM_SIZE_SET(T0 | 0x400u, 62EC);
    RBLOCK(62F8);
    RAM_SIZE_SET(T0 | 0x300u, 62F8);
    RBLOCK(6304);
    RAM_SIZE_SET(T0, 6304);
    RBLOCK(6308);
    RAM_SIZE_SET(A1, 6308);
    RBLOCK(6310);
    A0 = 0xBFC099E8u;
    PSX_JUMP(PRINT);
}

/* ---- Configuration value: the key at the start of a line of the text at
 * RAM 0x8598, white space (line ends included), '=' or the end, white
 * space, hexadecimal digits ended by white space or the end; the value is
 * stored and printed. t3 the destination, a2 the key's length and then the
 * value, a0 the search position, a3 the scan, t1 a digit was read. ---- */

enum {
    C_6AF4 = PSX_RSPAN(0x6AF4, 0x6B08, 1), C_6B08 = PSX_RSPAN(0x6B08, 0x6B14, 0),
    C_6B14 = PSX_RSPAN(0x6B14, 0x6B1C, 0), C_6B1C = PSX_RSPAN(0x6B1C, 0x6B24, 0),
    C_6B24 = PSX_RSPAN(0x6B24, 0x6B2C, 1), C_6B2C = PSX_RSPAN(0x6B2C, 0x6B3C, 0),
    C_6B3C = PSX_RSPAN(0x6B3C, 0x6B48, 0), C_6B48 = PSX_RSPAN(0x6B48, 0x6B50, 0),
    C_6B50 = PSX_RSPAN(0x6B50, 0x6B58, 0), C_6B58 = PSX_RSPAN(0x6B58, 0x6B60, 0),
    C_6B60 = PSX_RSPAN(0x6B60, 0x6B70, 0), C_6B70 = PSX_RSPAN(0x6B70, 0x6B80, 0),
    C_6B80 = PSX_RSPAN(0x6B80, 0x6B88, 1), C_6B88 = PSX_RSPAN(0x6B88, 0x6B90, 0),
    C_6B90 = PSX_RSPAN(0x6B90, 0x6B98, 0), C_6B98 = PSX_RSPAN(0x6B98, 0x6BA0, 0),
    C_6BA0 = PSX_RSPAN(0x6BA0, 0x6BA4, 0), C_6BA4 = PSX_RSPAN(0x6BA4, 0x6BB8, 1),
    C_6BB8 = PSX_RSPAN(0x6BB8, 0x6BC0, 0), C_6BC0 = PSX_RSPAN(0x6BC0, 0x6BC8, 0),
    C_6BC8 = PSX_RSPAN(0x6BC8, 0x6BD4, 1), C_6BD4 = PSX_RSPAN(0x6BD4, 0x6BDC, 0),
    C_6BDC = PSX_RSPAN(0x6BDC, 0x6BE4, 0), C_6BE4 = PSX_RSPAN(0x6BE4, 0x6BFC, 0),
    C_6BFC = PSX_RSPAN(0x6BFC, 0x6C0C, 0), C_6C0C = PSX_RSPAN(0x6C0C, 0x6C18, 0),
    C_6C18 = PSX_RSPAN(0x6C18, 0x6C20, 0), C_6C20 = PSX_RSPAN(0x6C20, 0x6C38, 0),
    C_6C38 = PSX_RSPAN(0x6C38, 0x6C44, 1), C_6C44 = PSX_RSPAN(0x6C44, 0x6C4C, 0),
    C_6C4C = PSX_RSPAN(0x6C4C, 0x6C54, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC06AE4) {
    PSX_ENTER(Zovirarodu_func_1FC06AE4);
    PSX_BLOCK(PSX_RSPAN(0x6AE4, 0x6AF4, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 6AE8);
    T3 = A0;
    A2 = 0;
    RBLOCK(6AF4); /* the key's length */
    PSX_LB(V0, A1 + A2);
    if (V0 != 0) {
        A2 += 1u;
        RGOTO(6AF4);
    }
    RBLOCK(6B08);
    A0 = 0x8598u;
    T0 = 10;
    T2 = 13;
    RBLOCK(6B14); /* compare the key here */
    RCALL(ROM(69B8), 6B1C);
    RIF(V0 == 0, 6B70, 6B24);
    RBLOCK(6B24); /* on to the next line */
    PSX_LB(V1, A0);
    RBLOCK(6B2C);
    RIF(V1 == 0, 6C4C, 6B3C);
    RBLOCK(6B3C);
    A0 += 1u;
    RBLOCK(6B48);
    RIF(V1 == T0, 6B14, 6B50);
    RBLOCK(6B50);
    RIF(V1 == T2, 6B14, 6B58);
    RBLOCK(6B58);
    RGOTO(6B24);
    RBLOCK(6B60);
    RBLOCK(6B70); /* after the key: white space, then '=' or the end */
    A3 = A0 + A2;
    RBLOCK(6B80);
    PSX_LB(V1, A3);
    A3 += 1u;
    RIF(V1 == 0 || V1 == 0x3Du, 6BA0, 6B88);
    RBLOCK(6B88);
    A0 = V1;
    RCALL(ROM(699C), 6B90);
    RIF(V0 != 0, 6B80, 6B98);
    RBLOCK(6B98);
    RGOTO(6C4C);
    RBLOCK(6BA0); /* the value */
    A2 = 0;
    T1 = 0;
    T4 = 0xFFFFFFDFu;
    RBLOCK(6BA4);
    PSX_LB(A0, A3);
    RCALL(ROM(699C), 6BB8);
    RIF(V0 != 0 && T1 == 0, 6BC0, 6BC8);
    RBLOCK(6BC0);
    A3 += 1u;
    RGOTO(6BA4);
    RBLOCK(6BC8);
    PSX_LB(V1, A3);
    RIF(V1 - 0x30u < 10u, 6BD4, 6BE4);
    RBLOCK(6BD4);
    A2 = (A2 << 4) | (V1 - 0x30u);
    T1 = 1;
    RBLOCK(6BDC);
    A3 += 1u;
    RGOTO(6BA4);
    RBLOCK(6BE4);
    RIF((((V1 & T4) - 0x41u) & 0xFFu) < 6u, 6BFC, 6C0C);
    RBLOCK(6BFC);
    A2 <<= 4;
    if (V1 - 0x41u < 26u) V1 |= 0x20u;
    A2 |= V1 - 0x57u;
    T1 = 1;
    RGOTO(6BDC);
    RBLOCK(6C0C);
    RIF(V1 == 0, 6C20, 6C18);
    RBLOCK(6C18); /* white space after digits ends the value */
    RIF(V0 != 0, 6C20, 6C4C);
    RBLOCK(6C20);
    PSX_SW(T3, A2, ROM(6C20));
    RBLOCK(6C38);
    LOAD(RA, 20, 6C38);
    SP += 24u;
    RBLOCK(6C44);
    A0 = 0xBFC09A84u;
    PSX_JUMP(PRINT);
    RBLOCK(6C4C); /* nothing found: nothing stored */
    V0 = 0;
    LOAD(RA, 20, 6C4C);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Report of an unimplemented kernel call: the call, the status line
 * with the bad address, eight register lines and the resume line from
 * thread record 0, the closing text, 0 to 0x1F802081, and a loop for ever
 * (interrupts are still taken at its branch). ---- */

enum {
    C_5CBC = PSX_RSPAN(0x5CBC, 0x5CE0, 4), C_5CE0 = PSX_RSPAN(0x5CE0, 0x5D00, 4),
    C_5D00 = PSX_RSPAN(0x5D00, 0x5D20, 4), C_5D20 = PSX_RSPAN(0x5D20, 0x5D40, 4),
    C_5D40 = PSX_RSPAN(0x5D40, 0x5D60, 4), C_5D60 = PSX_RSPAN(0x5D60, 0x5D80, 4),
    C_5D80 = PSX_RSPAN(0x5D80, 0x5DA0, 4), C_5DA0 = PSX_RSPAN(0x5DA0, 0x5DC0, 4),
    C_5DC0 = PSX_RSPAN(0x5DC0, 0x5DE0, 4), C_5DE0 = PSX_RSPAN(0x5DE0, 0x5DF4, 2),
    C_5DF4 = PSX_RSPAN(0x5DF4, 0x5E00, 0), C_5E00 = PSX_RSPAN(0x5E00, 0x5E08, 0),
    C_5E08 = PSX_RSPAN(0x5E08, 0x5E10, 0),
};
#define REGISTER_LINE(k, format, next)                                  \
    PSX_LW(A1, S0 + 0x08u + 16u * (k), ROM(next) - 0x1Cu);              \
    PSX_LW(A2, S0 + 0x0Cu + 16u * (k), ROM(next) - 0x18u);              \
    PSX_LW(A3, S0 + 0x10u + 16u * (k), ROM(next) - 0x14u);              \
    PSX_LW(V0, S0 + 0x14u + 16u * (k), ROM(next) - 0x10u);              \
    SAVE(16, V0, next);                                                 \
    A0 = (format);                                                      \
    RCALL(DEBUG_PRINT, next)
PSX_ROUTINE(Zovirarodu_func_1FC05C8C) {
    PSX_ENTER(Zovirarodu_func_1FC05C8C);
    PSX_BLOCK(PSX_RSPAN(0x5C8C, 0x5CBC, 1));
    FRAME_OPEN(40);
    SAVE(28, S0, 5C90);
    SAVE(36, RA, 5C94);
    SAVE(32, S1, 5C98);
    PSX_LW(S0, 0x110u, ROM(5C9C));
    A3 = A2;
    A2 = A1;
    A1 = A0;
    A0 = 0xBFC09830u;
    RCALL(DEBUG_PRINT, 5CBC);
    PSX_MFC0(PSX_REG_S1, 8);
    SAVE(16, S1, 5CC0);
    PSX_LW(A1, S0 + 0x88u, ROM(5CC4));
    PSX_LW(A2, S0 + 0x94u, ROM(5CC8));
    PSX_LW(A3, S0 + 0x98u, ROM(5CCC));
    A0 = 0xBFC09860u;
    RCALL(DEBUG_PRINT, 5CE0);
    REGISTER_LINE(0, 0xBFC09894u, 5D00);
    REGISTER_LINE(1, 0xBFC098BCu, 5D20);
    REGISTER_LINE(2, 0xBFC098E4u, 5D40);
    REGISTER_LINE(3, 0xBFC0990Cu, 5D60);
    REGISTER_LINE(4, 0xBFC09934u, 5D80);
    REGISTER_LINE(5, 0xBFC0995Cu, 5DA0);
    REGISTER_LINE(6, 0xBFC09984u, 5DC0);
    REGISTER_LINE(7, 0xBFC099ACu, 5DE0);
    PSX_LW(A1, S0 + 0x88u, ROM(5DE0));
    PSX_LW(A2, S0 + 0x8Cu, ROM(5DE4));
    A0 = 0xBFC099D4u;
    RCALL(DEBUG_PRINT, 5DF4);
    A0 = 0xBFC09670u;
    RCALL(DEBUG_PRINT, 5E00);
    V0 = 0x1F800000u;
    PSX_SB(V0 + 0x2081u, 0, ROM(5E04));
    RBLOCK(5E08);
    RGOTO(5E08);
}

/* ---- Fatal boot stop: post code 0x0F, then A0 0xA1 with 0x42 and the
 * error number; the return address is the next routine's entry. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC06A10) {
    PSX_ENTER(Zovirarodu_func_1FC06A10);
    PSX_BLOCK(PSX_RSPAN(0x6A10, 0x6A38, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 6A14);
    A1 = A0;
    V0 = 0xBF800000u;
    V1 = 0x0Fu;
    PSX_SB(V0 + 0x2041u, V1, ROM(6A24));
    A0 = 0x42u;
    T1 = 0xA1u;
    PSX_CALL(0xA0u, ROM(6A38));
}

/* ---- Sound mute: reverb output and main volumes to 0. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC069F4) {
    PSX_ENTER(Zovirarodu_func_1FC069F4);
    PSX_BLOCK(PSX_RSPAN(0x69F4, 0x6A10, 0));
    V0 = 0x1F800000u;
    PSX_SH(V0 + 0x1D86u, 0, ROM(69F8));
    PSX_SH(V0 + 0x1D84u, 0, ROM(69FC));
    PSX_SH(V0 + 0x1D82u, 0, ROM(6A00));
    PSX_SH(V0 + 0x1D80u, 0, ROM(6A08));
    PSX_JUMP(RA);
}
