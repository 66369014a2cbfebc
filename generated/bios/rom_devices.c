/* Device front-ends the kernel reaches through its tables: the two device
 * registrations (descriptors in the ROM image), the directory search and
 * format of the device a path names (its descriptor's functions at +52,
 * +56, +60, on a file control block; failures in RAM 0x4BF0: 24 no free
 * block, 19 no such device, or the device's code), and the ROM font: a
 * two-byte character code to its glyph's index and address (30 bytes a
 * glyph, two blocks, the range table at 0xBFC0A1B8). */
#include "rom_services.h"

#define DEVICE_ERROR 0x4BF0u
#define SEARCH_FCB 0x4BF4u
#define R_FREE_FCB ROM(4374)
#define R_DEVICE_PATH ROM(43D0)
#define FONT_RANGES 0xBFC0A1B8u
#define FONT_BLOCK_1 0xBFC66000u /* codes 0x8140..0x84BE */
#define FONT_BLOCK_2 0xBFC69D68u /* codes 0x889F..0x9872 */

/* ---- Registration (B0 0x47, tail calls). ---- */

enum {
    C_2DD8 = PSX_RSPAN(0x2DD8, 0x2DEC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC02DD8) {
    PSX_ENTER(Zovirarodu_func_1FC02DD8);
    PSX_BLOCK(C_2DD8);
    A0 = 0xBFC09FD0u;
    KJUMP(0xB0u, 0x47u);
}

enum {
    C_30BC = PSX_RSPAN(0x30BC, 0x30D0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC030BC) {
    PSX_ENTER(Zovirarodu_func_1FC030BC);
    PSX_BLOCK(C_30BC);
    A0 = 0xBFC0A020u;
    KJUMP(0xB0u, 0x47u);
}

/* ---- Glyph index of code a0 (0x8140..0x9872): the last range whose first
 * code is not above it; else 0. The table is the one at 0xBFC0A1B8: the
 * test that would take the other one (0xBFC0A0E8) compares a constant with
 * zero and never holds, so its block is reached only by its resume entry. */

#define FONT_RANGES_OTHER 0xBFC0A0E8u

enum {
    C_3DE0 = PSX_RSPAN(0x3DE0, 0x3DF8, 0), C_3DF8 = PSX_RSPAN(0x3DF8, 0x3E04, 0),
    C_3E04 = PSX_RSPAN(0x3E04, 0x3E0C, 0), C_3E0C = PSX_RSPAN(0x3E0C, 0x3E10, 0),
    C_3E10 = PSX_RSPAN(0x3E10, 0x3E14, 0), C_3E14 = PSX_RSPAN(0x3E14, 0x3E20, 1),
    C_3E20 = PSX_RSPAN(0x3E20, 0x3E2C, 0), C_3E2C = PSX_RSPAN(0x3E2C, 0x3E60, 2),
    C_3E60 = PSX_RSPAN(0x3E60, 0x3E70, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC03DE0) {
    PSX_ENTER(Zovirarodu_func_1FC03DE0);
    PSX_BLOCK(C_3DE0);
    A0 &= 0xFFFFu;
    V0 = (A0 + 0x7EC0u) & 0xFFFFu;
    RIF(V0 > 5938u, 3E60, 3DF8);
    RBLOCK(3DF8); /* the constant test: never taken, no check of its own */
    RBLOCK(3E04);
    V1 = FONT_RANGES;
    RGOTO(3E10);
    RBLOCK(3E0C);
    V1 = FONT_RANGES_OTHER;
    RBLOCK(3E10); /* from the second entry */
    V1 += 4u;
    RBLOCK(3E14);
    PSX_LHU(V0, V1, ROM(3E14));
    RIF(V0 > A0, 3E2C, 3E20);
    RBLOCK(3E20);
    V1 += 4u;
    RGOTO(3E14);
    RBLOCK(3E2C);
    PSX_LHU(V0, V1 - 4u, ROM(3E2C));
    PSX_LHU(T0, V1 - 2u, ROM(3E30));
    V0 = (A0 + T0 - V0) & 0xFFFFu;
    PSX_JUMP(RA);
    RBLOCK(3E60);
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Glyph address of code a0, or -1 outside the two blocks. The frame
 * keeps ra only: after the index the block is told again from the code
 * (a0 as the index routine left it, its low 16 bits). ---- */

enum {
    C_3E70 = PSX_RSPAN(0x3E70, 0x3E84, 0), C_3E84 = PSX_RSPAN(0x3E84, 0x3E94, 0),
    C_3E94 = PSX_RSPAN(0x3E94, 0x3E9C, 0), C_3E9C = PSX_RSPAN(0x3E9C, 0x3EA8, 0),
    C_3EA8 = PSX_RSPAN(0x3EA8, 0x3EB0, 0), C_3EB0 = PSX_RSPAN(0x3EB0, 0x3EC8, 0),
    C_3EC8 = PSX_RSPAN(0x3EC8, 0x3EDC, 0), C_3EDC = PSX_RSPAN(0x3EDC, 0x3EE4, 0),
    C_3EE4 = PSX_RSPAN(0x3EE4, 0x3F00, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC03E70) {
    PSX_ENTER(Zovirarodu_func_1FC03E70);
    PSX_BLOCK(C_3E70);
    V0 = (A0 + 0x7EC0u) & 0xFFFFu;
    RIF(V0 <= 894u, 3E9C, 3E84);
    RBLOCK(3E84);
    V0 = (A0 + 0x7761u) & 0xFFFFu;
    RIF(V0 <= 4051u, 3EA8, 3E94);
    RBLOCK(3E94);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
    RBLOCK(3E9C);
    A2 = FONT_BLOCK_1;
    RGOTO(3EB0);
    RBLOCK(3EA8);
    A2 = FONT_BLOCK_2;
    RBLOCK(3EB0);
    SP -= 24u;
    SAVE(20, RA, 3EB4);
    A0 &= 0xFFFFu;
    RCALL(ROM(3DE0), 3EC8);
    V0 = ((V0 << 4) - V0) << 1;
    A2 = FONT_BLOCK_1; /* the branch's delay slot */
    RIF(((A0 + 0x7EC0u) & 0xFFFFu) <= 894u, 3EE4, 3EDC);
    RBLOCK(3EDC);
    A2 = FONT_BLOCK_2;
    RBLOCK(3EE4);
    V0 += A2;
    LOAD(RA, 20, 3EE8);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- First entry (a0 = path, a1 = record): the search's control block
 * (taken once, kept at RAM 0x4BF4), the device and unit from the path, the
 * device's first-entry function with the rest of the path. ---- */

enum {
    C_3F00 = PSX_RSPAN(0x3F00, 0x3F1C, 1), C_3F1C = PSX_RSPAN(0x3F1C, 0x3F24, 0),
    C_3F24 = PSX_RSPAN(0x3F24, 0x3F34, 0), C_3F34 = PSX_RSPAN(0x3F34, 0x3F44, 0),
    C_3F44 = PSX_RSPAN(0x3F44, 0x3F58, 1), C_3F58 = PSX_RSPAN(0x3F58, 0x3F60, 0),
    C_3F60 = PSX_RSPAN(0x3F60, 0x3F70, 1), C_3F70 = PSX_RSPAN(0x3F70, 0x3F78, 0),
    C_3F78 = PSX_RSPAN(0x3F78, 0x3F7C, 0), C_3F7C = PSX_RSPAN(0x3F7C, 0x3F9C, 4),
    C_3F9C = PSX_RSPAN(0x3F9C, 0x3FB0, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC03F00) {
    PSX_ENTER(Zovirarodu_func_1FC03F00);
    PSX_BLOCK(C_3F00);
    SP -= 32u;
    SAVE(28, RA, 3F04);
    SAVE(24, S0, 3F08);
    SAVE(32, A0, 3F0C);
    SAVE(36, A1, 3F10);
    PSX_LW(S0, SEARCH_FCB, ROM(3F14));
    RIF(S0 != 0, 3F44, 3F1C);
    RBLOCK(3F1C);
    RCALL(R_FREE_FCB, 3F24);
    PSX_SW(SEARCH_FCB, V0, ROM(3F24));
    S0 = V0;
    RIF(V0 != 0, 3F44, 3F34);
    RBLOCK(3F34);
    V0 = 24;
    PSX_SW(DEVICE_ERROR, V0, ROM(3F38));
    RGOTO(3F70);
    RBLOCK(3F44);
    LOAD(A0, 32, 3F44);
    A1 = SP + 16u;
    A2 = SP + 20u;
    RCALL(R_DEVICE_PATH, 3F58);
    RIF(V0 != 0xFFFFFFFFu, 3F7C, 3F60);
    RBLOCK(3F60); /* no such device: the block at RAM 0x4BF4 freed */
    V0 = 19;
    PSX_SW(DEVICE_ERROR, V0, ROM(3F64));
    PSX_LW(V0, SEARCH_FCB, ROM(3F68));
    PSX_SW(V0, 0, ROM(3F6C));
    RBLOCK(3F70); /* 0, through the common epilogue */
    V0 = 0;
    RGOTO(3F9C);
    RBLOCK(3F78); /* a leader after that jump, reached only by its resume entry */
    RBLOCK(3F7C);
    A1 = V0;
    LOAD(V0, 20, 3F80);
    PSX_SW(S0 + 4u, V0, ROM(3F84));
    LOAD(V1, 16, 3F88);
    PSX_SW(S0 + 0x1Cu, V1, ROM(3F8C));
    PSX_LW(T9, V1 + 52u, ROM(3F90));
    A0 = S0;
    LOAD(A2, 36, 3F98);
    RCALL(T9, 3F9C);
    LOAD(RA, 28, 3F9C);
    LOAD(S0, 24, 3FA0);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Next entry (a0 = record): the device's next-entry function on the
 * search's control block (a tail call). Without a first entry before it
 * there is no block: the host answers 0 then, as a return, rather than
 * following a null pointer. ---- */

enum {
    C_3FB0 = PSX_RSPAN(0x3FB0, 0x3FD4, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC03FB0) {
    PSX_ENTER(Zovirarodu_func_1FC03FB0);
    PSX_BLOCK(C_3FB0);
    PSX_LW(V0, SEARCH_FCB, ROM(3FB0));
    if (V0 == 0) PSX_JUMP(RA);
    A1 = A0;
    A0 = V0;
    PSX_LW(V1, A0 + 0x1Cu, ROM(3FBC));
    PSX_LW(T9, V1 + 56u, ROM(3FC4));
    PSX_JUMP(T9);
}

/* ---- Format of the device a0 names: a control block for the call, freed
 * after it. v0 = 1 done, 0 failed (the code in RAM 0x4BF0). ---- */

enum {
    C_3FD4 = PSX_RSPAN(0x3FD4, 0x3FE4, 0), C_3FE4 = PSX_RSPAN(0x3FE4, 0x3FEC, 0),
    C_3FEC = PSX_RSPAN(0x3FEC, 0x4000, 0), C_4000 = PSX_RSPAN(0x4000, 0x4014, 1),
    C_4014 = PSX_RSPAN(0x4014, 0x401C, 0), C_401C = PSX_RSPAN(0x401C, 0x4030, 0),
    C_4030 = PSX_RSPAN(0x4030, 0x4048, 3), C_4048 = PSX_RSPAN(0x4048, 0x4054, 0),
    C_4054 = PSX_RSPAN(0x4054, 0x4060, 1), C_4060 = PSX_RSPAN(0x4060, 0x4068, 0),
    C_4068 = PSX_RSPAN(0x4068, 0x4070, 0),
    C_4070 = PSX_RSPAN(0x4070, 0x4080, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC03FD4) {
    PSX_ENTER(Zovirarodu_func_1FC03FD4);
    PSX_BLOCK(C_3FD4);
    SP -= 32u;
    SAVE(28, RA, 3FD8);
    SAVE(24, S0, 3FDC);
    SAVE(32, A0, 3FE0);
    RCALL(R_FREE_FCB, 3FE4);
    S0 = V0;
    RIF(V0 != 0, 4000, 3FEC);
    RBLOCK(3FEC);
    V0 = 24;
    PSX_SW(DEVICE_ERROR, V0, ROM(3FF0));
    RGOTO(4060);
    RBLOCK(4000);
    LOAD(A0, 32, 4000);
    A1 = SP + 16u;
    A2 = SP + 20u;
    RCALL(R_DEVICE_PATH, 4014);
    RIF(V0 != 0xFFFFFFFFu, 4030, 401C);
    RBLOCK(401C);
    V0 = 19;
    PSX_SW(DEVICE_ERROR, V0, ROM(4020));
    PSX_SW(S0, 0, ROM(4024));
    RGOTO(4060);
    RBLOCK(4030);
    LOAD(V0, 20, 4030);
    PSX_SW(S0 + 4u, V0, ROM(4034));
    LOAD(V1, 16, 4038);
    PSX_SW(S0 + 0x1Cu, V1, ROM(403C));
    PSX_LW(T9, V1 + 60u, ROM(4040));
    A0 = S0;
    RCALL(T9, 4048);
    PSX_SW(S0, 0, ROM(4048));
    RIF(V0 == 0, 4068, 4054);
    RBLOCK(4054);
    PSX_LW(V0, S0 + 0x18u, ROM(4054));
    PSX_SW(DEVICE_ERROR, V0, ROM(405C));
    RBLOCK(4060); /* 0, through the common epilogue */
    V0 = 0;
    RGOTO(4070);
    RBLOCK(4068);
    V0 = 1;
    RBLOCK(4070);
    LOAD(RA, 28, 4070);
    LOAD(S0, 24, 4074);
    SP += 32u;
    PSX_JUMP(RA);
}
