/* The ROM file layer: the device table (ten 80-byte records at RAM 0x5F18)
 * and file table (sixteen 44-byte records at RAM 0x6238), device paths and
 * the path operations, and the descriptor operations. Failures leave their
 * code in RAM 0x4BF0: 9 bad descriptor, 18 different units, 19 no device,
 * 22 bad seek origin, 24 no free record, or the driver's code from the
 * record's +24. Device callbacks are guest calls. */
#include "rom_services.h"

#define DEVICES 0x5F18u
#define DEVICES_END 0x6238u
#define FILES 0x6238u
#define FILES_END 0x64F8u
#define FILE_ERROR 0x4BF0u
#define PRINT 0xBFC06990u /* A0 0x3F through its ROM stub */

#define SET_ERROR(code, pc)               \
    do {                                  \
        V1 = (code);                      \
        PSX_SW(FILE_ERROR, V1, ROM(pc));  \
    } while (0)
/* The driver's code from the record's +24. */
#define DRIVER_ERROR(record, pc)                  \
    do {                                          \
        PSX_LW(V1, (record) + 24u, ROM(pc));      \
        PSX_SW(FILE_ERROR, V1, ROM(pc) + 8u);     \
    } while (0)

/* ---- The settable word at RAM 0x5F14. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC0414C) {
    PSX_ENTER(Zovirarodu_func_1FC0414C);
    PSX_BLOCK(PSX_RSPAN(0x414C, 0x415C, 1));
    PSX_LW(V0, 0x5F14u, ROM(4150));
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC0415C) {
    PSX_ENTER(Zovirarodu_func_1FC0415C);
    PSX_BLOCK(PSX_RSPAN(0x415C, 0x4168, 0));
    PSX_SW(0x5F14u, A0, ROM(415C));
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Device list: name and description of every named device. ---- */

enum {
    C_4190 = PSX_RSPAN(0x4190, 0x41A0, 1), C_41A0 = PSX_RSPAN(0x41A0, 0x41AC, 1),
    C_41AC = PSX_RSPAN(0x41AC, 0x41B0, 1), C_41B0 = PSX_RSPAN(0x41B0, 0x41BC, 0),
    C_41BC = PSX_RSPAN(0x41BC, 0x41D0, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC04168) {
    PSX_ENTER(Zovirarodu_func_1FC04168);
    PSX_BLOCK(PSX_RSPAN(0x4168, 0x4190, 0));
    FRAME_OPEN(40);
    SAVE(28, S0, 416C);
    SAVE(32, S1, 4170);
    SAVE(36, RA, 4174);
    S0 = DEVICES;
    S1 = DEVICES_END;
    RBLOCK(4190);
    A0 = 0xBFC09704u;
    PSX_LW(A1, S0, ROM(4194));
    RIF(A1 == 0, 41B0, 41A0);
    RBLOCK(41A0);
    PSX_LW(A2, S0 + 12u, ROM(41A0));
    SAVE(16, A0, 41A4);
    RCALL(PRINT, 41AC);
    LOAD(A0, 16, 41AC);
    RBLOCK(41B0);
    S0 += 80u;
    RIF(S0 != S1, 4190, 41BC);
    RBLOCK(41BC);
    LOAD(RA, 36, 41BC);
    LOAD(S1, 32, 41C0);
    LOAD(S0, 28, 41C4);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Device search by name (A0 0x17 compares); none: two messages and
 * the device list, result 0. ---- */

enum {
    C_41FC = PSX_RSPAN(0x41FC, 0x420C, 1), C_420C = PSX_RSPAN(0x420C, 0x4210, 0),
    C_4210 = PSX_RSPAN(0x4210, 0x4218, 0), C_4218 = PSX_RSPAN(0x4218, 0x4220, 1),
    C_4220 = PSX_RSPAN(0x4220, 0x422C, 0), C_422C = PSX_RSPAN(0x422C, 0x4234, 0),
    C_4234 = PSX_RSPAN(0x4234, 0x423C, 0), C_423C = PSX_RSPAN(0x423C, 0x4244, 0),
    C_4244 = PSX_RSPAN(0x4244, 0x4250, 0), C_4250 = PSX_RSPAN(0x4250, 0x4254, 0),
    C_4254 = PSX_RSPAN(0x4254, 0x4270, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC041D0) {
    PSX_ENTER(Zovirarodu_func_1FC041D0);
    PSX_BLOCK(PSX_RSPAN(0x41D0, 0x41FC, 0));
    FRAME_OPEN(32);
    SAVE(16, S0, 41D4);
    SAVE(20, S1, 41D8);
    SAVE(24, S2, 41DC);
    SAVE(28, RA, 41E0);
    SAVE(32, A0, 41E4);
    S0 = DEVICES;
    S1 = DEVICES_END;
    S2 = A0;
    RBLOCK(41FC);
    PSX_LW(A0, S0, ROM(41FC));
    RIF(A0 != 0, 423C, 420C);
    RBLOCK(420C);
    S0 += 80u;
    RBLOCK(4210);
    RIF(S0 != S1, 41FC, 4218);
    RBLOCK(4218);
    A0 = 0xBFC09710u;
    LOAD(A1, 32, 4218);
    RCALL(PRINT, 4220);
    A0 = 0xBFC09728u;
    RCALL(PRINT, 422C);
    RCALL(ROM(4168), 4234);
    V0 = 0;
    RGOTO(4254);
    RBLOCK(423C);
    A1 = S2;
    KCALL(0xA0u, 0x17u, 4244);
    RIF(V0 != 0, 420C, 4250);
    RBLOCK(4250);
    V0 = S0;
    RBLOCK(4254);
    LOAD(RA, 28, 4254);
    LOAD(S2, 24, 4258);
    LOAD(S1, 20, 425C);
    LOAD(S0, 16, 4260);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Device removal: the device's +72 routine, then its name word 0. ---- */

enum {
    C_4298 = PSX_RSPAN(0x4298, 0x42A8, 1), C_42A8 = PSX_RSPAN(0x42A8, 0x42B0, 0),
    C_42B0 = PSX_RSPAN(0x42B0, 0x42BC, 0), C_42BC = PSX_RSPAN(0x42BC, 0x42D0, 1),
    C_42D0 = PSX_RSPAN(0x42D0, 0x42D8, 0), C_42D8 = PSX_RSPAN(0x42D8, 0x42F0, 0),
    C_42F0 = PSX_RSPAN(0x42F0, 0x42F4, 0), C_42F4 = PSX_RSPAN(0x42F4, 0x42FC, 4),
    C_42FC = PSX_RSPAN(0x42FC, 0x4304, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC04270) {
    PSX_ENTER(Zovirarodu_func_1FC04270);
    PSX_BLOCK(PSX_RSPAN(0x4270, 0x4298, 0));
    FRAME_OPEN(32);
    SAVE(16, S0, 4274);
    SAVE(20, S1, 4278);
    SAVE(24, S2, 427C);
    SAVE(28, RA, 4280);
    S0 = DEVICES;
    S1 = DEVICES_END;
    S2 = A0;
    RBLOCK(4298);
    PSX_LW(A1, S0, ROM(4298));
    RIF(A1 == 0, 42D8, 42A8);
    RBLOCK(42A8);
    A0 = S2;
    KCALL(0xA0u, 0x17u, 42B0);
    RIF(V0 != 0, 42D8, 42BC);
    RBLOCK(42BC);
    PSX_LW(T9, S0 + 72u, ROM(42BC));
    A0 = S2;
    RCALL(T9, 42D0);
    PSX_SW(S0, 0, ROM(42D0));
    V0 = 1;
    RGOTO(42F4);
    RBLOCK(42D8);
    S0 += 80u;
    RIF(S0 != S1, 4298, 42F0);
    RBLOCK(42F0);
    V0 = 0;
    RBLOCK(42F4);
    LOAD(RA, 28, 42F4);
    LOAD(S2, 24, 42F8);
    RBLOCK(42FC);
    LOAD(S1, 20, 42FC);
    LOAD(S0, 16, 4300);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Device addition: the 80-byte template into the first free record
 * (A0 0x2A), A0 0x44, then the device's initialise routine. ---- */

enum {
    C_4604 = PSX_RSPAN(0x4604, 0x4614, 1), C_4614 = PSX_RSPAN(0x4614, 0x4620, 0),
    C_4620 = PSX_RSPAN(0x4620, 0x4628, 0), C_4628 = PSX_RSPAN(0x4628, 0x4638, 1),
    C_4638 = PSX_RSPAN(0x4638, 0x4640, 0), C_4640 = PSX_RSPAN(0x4640, 0x4650, 1),
    C_4650 = PSX_RSPAN(0x4650, 0x4654, 0), C_4654 = PSX_RSPAN(0x4654, 0x4668, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC045E0) {
    PSX_ENTER(Zovirarodu_func_1FC045E0);
    PSX_BLOCK(PSX_RSPAN(0x45E0, 0x4604, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 45E4);
    SAVE(20, RA, 45E8);
    SAVE(24, A0, 45EC);
    S0 = DEVICES;
    RBLOCK(4604);
    PSX_LW(V0, S0, ROM(4604));
    RIF(V0 == 0, 4628, 4614);
    RBLOCK(4614);
    S0 += 80u;
    RIF(S0 != DEVICES_END, 4604, 4620);
    RBLOCK(4620);
    V0 = 0;
    RGOTO(4654);
    RBLOCK(4628);
    A0 = S0;
    LOAD(A1, 24, 4628);
    A2 = 80;
    KCALL(0xA0u, 0x2Au, 4638);
    KCALL(0xA0u, 0x44u, 4640);
    PSX_LW(T9, S0 + 16u, ROM(4640));
    RCALL(T9, 4650);
    V0 = 1;
    RBLOCK(4654);
    LOAD(RA, 20, 4654);
    LOAD(S0, 16, 4658);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Descriptor to file record (a multiply: HI and LO keep the product). */

enum { C_4310 = PSX_RSPAN(0x4310, 0x4328, 0), C_4328 = PSX_RSPAN(0x4328, 0x4330, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC04304) {
    PSX_ENTER(Zovirarodu_func_1FC04304);
    PSX_BLOCK(PSX_RSPAN(0x4304, 0x4310, 0));
    V0 = A0 < 16u;
    RIF(V0 == 0, 4328, 4310);
    RBLOCK(4310);
    V1 = 44;
    PSX_MULT(A0, V1);
    PSX_MFLO(PSX_REG_V1);
    V0 = FILES + V1;
    RBLOCK(4328);
    PSX_JUMP(RA);
}

/* ---- First free file record; all in use: the fatal routine. The search
 * does not mark the record. ---- */

enum {
    C_4384 = PSX_RSPAN(0x4384, 0x4394, 1), C_4394 = PSX_RSPAN(0x4394, 0x43A0, 0),
    C_43A0 = PSX_RSPAN(0x43A0, 0x43B8, 0), C_43B8 = PSX_RSPAN(0x43B8, 0x43C8, 1),
    C_43C8 = PSX_RSPAN(0x43C8, 0x43D0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC04374) {
    PSX_ENTER(Zovirarodu_func_1FC04374);
    PSX_BLOCK(PSX_RSPAN(0x4374, 0x4384, 0));
    V0 = FILES;
    V1 = FILES_END;
    RBLOCK(4384);
    PSX_LW(T0, V0, ROM(4384));
    RIF(T0 == 0, 43C8, 4394);
    RBLOCK(4394);
    V0 += 44u;
    A1 = 0xBFC10000u;
    RIF(V0 != V1, 4384, 43A0);
    RBLOCK(43A0);
    A1 -= 0x62FCu;
    A0 = 0xBFC09754u;
    SP -= 24u;
    SAVE(20, RA, 43AC);
    RCALL(ROM(4348), 43B8);
    LOAD(RA, 20, 43B8);
    SP += 24u;
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(43C8);
    PSX_JUMP(RA);
}

/* ---- Leave through the start-up's jump buffer with a value; the return
 * address handed over is the fatal routine. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC04330) {
    PSX_ENTER(Zovirarodu_func_1FC04330);
    PSX_BLOCK(PSX_RSPAN(0x4330, 0x4348, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 4334);
    A1 = A0;
    A0 = 0xAE58u;
    PSX_CALL(ROM(66EC), ROM(4348));
}

/* ---- Fatal: the message with the caller's a1..a3, then A0 0xB2 with 1. */

enum { C_435C = PSX_RSPAN(0x435C, 0x4374, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC04348) {
    PSX_ENTER(Zovirarodu_func_1FC04348);
    PSX_BLOCK(PSX_RSPAN(0x4348, 0x435C, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 434C);
    A0 = 0xBFC0973Cu;
    RCALL(PRINT, 435C);
    T1 = 0xB2u;
    LOAD(RA, 20, 4360);
    SP += 24u;
    T9 = 0xA0u;
    A0 = 1;
    PSX_JUMP(T9);
}

/* ---- Device path: spaces, the device part (at most 31 bytes; a longer one
 * names no device), the unit from its first digit on (hexadecimal places,
 * non-digits worth 0), the rest after the colon. Result: the rest, or -1.
 * a1 is kept in the caller's slot across the device search. ---- */

enum {
    C_43E4 = PSX_RSPAN(0x43E4, 0x43F4, 1), C_43F4 = PSX_RSPAN(0x43F4, 0x43FC, 0),
    C_43FC = PSX_RSPAN(0x43FC, 0x440C, 1), C_440C = PSX_RSPAN(0x440C, 0x4414, 0),
    C_4414 = PSX_RSPAN(0x4414, 0x4418, 0), C_4418 = PSX_RSPAN(0x4418, 0x4424, 0),
    C_4424 = PSX_RSPAN(0x4424, 0x442C, 0), C_442C = PSX_RSPAN(0x442C, 0x443C, 1),
    C_443C = PSX_RSPAN(0x443C, 0x444C, 0), C_444C = PSX_RSPAN(0x444C, 0x445C, 1),
    C_445C = PSX_RSPAN(0x445C, 0x4460, 0), C_4460 = PSX_RSPAN(0x4460, 0x4470, 0),
    C_4470 = PSX_RSPAN(0x4470, 0x447C, 1), C_447C = PSX_RSPAN(0x447C, 0x4480, 0),
    C_4480 = PSX_RSPAN(0x4480, 0x4494, 0), C_4494 = PSX_RSPAN(0x4494, 0x449C, 0),
    C_449C = PSX_RSPAN(0x449C, 0x44A8, 1), C_44A8 = PSX_RSPAN(0x44A8, 0x44B0, 0),
    C_44B0 = PSX_RSPAN(0x44B0, 0x44BC, 0), C_44BC = PSX_RSPAN(0x44BC, 0x44C0, 2),
    C_44C0 = PSX_RSPAN(0x44C0, 0x44D0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC043D0) {
    PSX_ENTER(Zovirarodu_func_1FC043D0);
    PSX_BLOCK(PSX_RSPAN(0x43D0, 0x43E4, 0));
    FRAME_OPEN(56);
    SAVE(48, S0, 43D4);
    SAVE(52, RA, 43D8);
    SAVE(60, A1, 43DC);
    S0 = A0;
    RBLOCK(43E4);
    PSX_LB(V0, S0);
    if (V0 == 0x20u) {
        S0 += 1u;
        RGOTO(43E4);
    }
    RBLOCK(43F4);
    PSX_SB(SP + 16u, 0, ROM(43F4));
    V1 = 0;
    RBLOCK(43FC); /* the device part */
    PSX_LB(V0, S0);
    RIF(V0 == 0x3Au || V0 == 0, 4418, 440C);
    RBLOCK(440C);
    if (V1 >= 31u) RGOTO(4494);
    PSX_SB(SP + 16u + V1, V0, ROM(440C));
    V1 += 1u;
    RBLOCK(4414);
    S0 += 1u;
    RGOTO(43FC);
    RBLOCK(4418);
    PSX_SB(SP + 16u + V1, 0, ROM(4418));
    A3 = 0;
    RIF(V0 == 0, 4460, 4424);
    RBLOCK(4424);
    S0 += 1u;
    V1 = SP + 16u;
    RBLOCK(442C); /* the first digit */
    PSX_LB(V0, V1);
    if (V0 != 0 && V0 - 0x30u >= 10u) {
        V1 += 1u;
        RGOTO(442C);
    }
    RBLOCK(443C);
    T0 = V1;
    RBLOCK(444C); /* the unit */
    PSX_LB(V0, V1);
    if (V0 != 0) {
        A3 = (A3 << 4) + (V0 - 0x30u < 10u ? V0 - 0x30u : 0u);
        V1 += 1u;
        RGOTO(444C);
    }
    RBLOCK(445C);
    PSX_SB(T0, 0, ROM(445C)); /* the name ends at its first digit */
    RBLOCK(4460);
    PSX_SW(A2, A3, ROM(4460));
    A0 = SP + 16u;
    RCALL(ROM(41D0), 4470);
    LOAD(A1, 60, 4470);
    PSX_SW(A1, V0, ROM(4474));
    RIF(V0 == 0, 44A8, 447C);
    RBLOCK(447C);
    V0 = S0;
    RBLOCK(4480);
    RGOTO(44BC);
    RBLOCK(4494); /* too long for the name buffer: no device */
    PSX_SW(A2, 0, ROM(4494));
    RBLOCK(449C);
    LOAD(A1, 60, 449C);
    PSX_SW(A1, 0, ROM(44A0));
    RBLOCK(44A8);
    V0 = 0xFFFFFFFFu;
    RBLOCK(44B0);
    RBLOCK(44BC);
    LOAD(RA, 52, 44BC);
    LOAD(S0, 48, 44C0);
    RBLOCK(44C0);
    SP += 56u;
    PSX_JUMP(RA);
}

/* ---- Open: a free record, the path, the device's open routine; the
 * position is cleared after it succeeds. ---- */

enum {
    C_46DC = PSX_RSPAN(0x46DC, 0x46E8, 0), C_46E8 = PSX_RSPAN(0x46E8, 0x46F4, 0),
    C_46F4 = PSX_RSPAN(0x46F4, 0x46F8, 0), C_46F8 = PSX_RSPAN(0x46F8, 0x470C, 1),
    C_470C = PSX_RSPAN(0x470C, 0x4718, 0), C_4718 = PSX_RSPAN(0x4718, 0x4724, 0),
    C_4724 = PSX_RSPAN(0x4724, 0x4730, 0), C_4730 = PSX_RSPAN(0x4730, 0x4738, 2),
    C_4738 = PSX_RSPAN(0x4738, 0x4770, 2), C_4770 = PSX_RSPAN(0x4770, 0x4778, 1),
    C_4778 = PSX_RSPAN(0x4778, 0x4784, 3), C_4784 = PSX_RSPAN(0x4784, 0x4790, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC046C0) {
    PSX_ENTER(Zovirarodu_func_1FC046C0);
    PSX_BLOCK(PSX_RSPAN(0x46C0, 0x46DC, 0));
    FRAME_OPEN(40);
    SAVE(28, S0, 46C4);
    SAVE(32, S1, 46C8);
    SAVE(36, RA, 46CC);
    SAVE(40, A0, 46D0);
    S1 = A1;
    RCALL(ROM(4374), 46DC);
    S0 = V0;
    RIF(V0 != 0, 46F8, 46E8);
    RBLOCK(46E8);
    SET_ERROR(24, 46E8);
    RBLOCK(46F4);
    V0 = 0xFFFFFFFFu;
    RGOTO(4778);
    RBLOCK(46F8);
    LOAD(A0, 40, 46F8);
    A1 = SP + 16u;
    RBLOCK(470C);
    A2 = SP + 20u;
    RCALL(ROM(43D0), 4718);
    RIF(V0 != 0xFFFFFFFFu, 4730, 4724);
    RBLOCK(4724);
    SET_ERROR(19, 4724);
    PSX_SW(S0, 0, ROM(472C));
    RGOTO(46F4);
    RBLOCK(4730);
    A1 = V0; /* the rest of the path */
    PSX_SW(S0, S1, ROM(4730));
    LOAD(V1, 20, 4734);
    PSX_SW(S0 + 4u, V1, ROM(4734));
    RBLOCK(4738);
    LOAD(V1, 16, 4738);
    PSX_SW(S0 + 28u, V1, ROM(473C));
    PSX_LW(V0, V1 + 4u, ROM(4740));
    PSX_SW(S0 + 20u, V0, ROM(4748));
    PSX_LW(T9, V1 + 20u, ROM(474C));
    A0 = S0;
    A2 = S1;
    RCALL(T9, 4770);
    if (V0 != 0) {
        DRIVER_ERROR(S0, 4770);
        PSX_SW(S0, 0, ROM(4774));
        V0 = 0xFFFFFFFFu;
        RGOTO(4778);
    }
    PSX_SW(S0 + 16u, 0, ROM(4770));
    PSX_LW(V0, S0 + 40u, ROM(4774));
    RBLOCK(4778);
    LOAD(RA, 36, 4778);
    LOAD(S1, 32, 477C);
    LOAD(S0, 28, 4780);
    RBLOCK(4784);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Rename: two searches give the same free record; the units must be
 * equal (18 before 19); the record holds the old unit and the new device
 * when the old device's +68 routine gets it as a0 and a2. ---- */

enum {
    C_4FC8 = PSX_RSPAN(0x4FC8, 0x4FD0, 0), C_4FD0 = PSX_RSPAN(0x4FD0, 0x4FD8, 0),
    C_4FD8 = PSX_RSPAN(0x4FD8, 0x4FDC, 0), C_4FDC = PSX_RSPAN(0x4FDC, 0x4FF8, 0),
    C_4FF8 = PSX_RSPAN(0x4FF8, 0x5000, 0), C_5000 = PSX_RSPAN(0x5000, 0x5008, 0),
    C_5008 = PSX_RSPAN(0x5008, 0x501C, 0), C_501C = PSX_RSPAN(0x501C, 0x502C, 0),
    C_502C = PSX_RSPAN(0x502C, 0x5038, 0), C_5038 = PSX_RSPAN(0x5038, 0x5044, 0),
    C_5044 = PSX_RSPAN(0x5044, 0x5054, 1), C_5054 = PSX_RSPAN(0x5054, 0x5068, 2),
    C_5068 = PSX_RSPAN(0x5068, 0x5070, 0), C_5070 = PSX_RSPAN(0x5070, 0x5074, 0),
    C_5074 = PSX_RSPAN(0x5074, 0x5080, 0), C_5080 = PSX_RSPAN(0x5080, 0x5088, 0),
    C_5088 = PSX_RSPAN(0x5088, 0x50B8, 5), C_50B8 = PSX_RSPAN(0x50B8, 0x50C0, 0),
    C_50C0 = PSX_RSPAN(0x50C0, 0x50CC, 5), C_50CC = PSX_RSPAN(0x50CC, 0x50DC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC04FA4) {
    PSX_ENTER(Zovirarodu_func_1FC04FA4);
    PSX_BLOCK(PSX_RSPAN(0x4FA4, 0x4FC8, 0));
    FRAME_OPEN(56);
    SAVE(36, S0, 4FA8);
    SAVE(40, S1, 4FAC);
    SAVE(44, S2, 4FB0);
    SAVE(48, S3, 4FB4);
    SAVE(52, RA, 4FB8);
    SAVE(60, A1, 4FBC);
    S1 = A0;
    RCALL(ROM(4374), 4FC8);
    S0 = V0;
    RIF(V0 != 0, 4FDC, 4FD0);
    RBLOCK(4FD0);
    SET_ERROR(24, 4FD0);
    RBLOCK(4FD8);
    V0 = 0;
    RGOTO(50C0);
    RBLOCK(4FDC);
    RBLOCK(4FF8);
    RCALL(ROM(4374), 5000);
    S2 = V0;
    RIF(V0 != 0, 501C, 5008);
    RBLOCK(5008);
    SET_ERROR(24, 5008);
    PSX_SW(S0, 0, ROM(5010));
    RGOTO(4FD8);
    RBLOCK(501C);
    A0 = S1;
    A1 = SP + 28u;
    A2 = SP + 24u;
    RCALL(ROM(43D0), 502C);
    S3 = V0; /* the old rest */
    RIF(V0 != 0xFFFFFFFFu, 5044, 5038);
    RBLOCK(5038);
    SET_ERROR(19, 5038);
    RGOTO(5080);
    RBLOCK(5044);
    LOAD(A0, 60, 5044);
    A1 = SP + 20u;
    A2 = SP + 16u;
    RCALL(ROM(43D0), 5054);
    LOAD(T0, 16, 5054);
    LOAD(T1, 24, 5058);
    RIF(T0 != T1, 5068, 5070);
    RBLOCK(5068);
    SET_ERROR(18, 5068);
    RGOTO(5080);
    RBLOCK(5070);
    RIF(V0 != 0xFFFFFFFFu, 5088, 5074);
    RBLOCK(5074);
    SET_ERROR(19, 5074);
    RBLOCK(5080);
    PSX_SW(S0, 0, ROM(5080));
    PSX_SW(S2, 0, ROM(5084));
    RGOTO(4FD8);
    RBLOCK(5088);
    A3 = V0;  /* the new rest */
    LOAD(T0, 24, 5088);
    PSX_SW(S0 + 4u, T0, ROM(508C));
    LOAD(T1, 28, 5090);
    PSX_SW(S0 + 28u, T1, ROM(5094));
    PSX_SW(S2 + 4u, T0, ROM(5098));
    LOAD(T0, 20, 509C);
    PSX_SW(S2 + 28u, T0, ROM(50A0));
    PSX_LW(T9, T1 + 68u, ROM(50A4));
    A0 = S0;
    A1 = S3;
    A2 = S2;
    RCALL(T9, 50B8);
    if (V0 != 0) {
        DRIVER_ERROR(S0, 50B8);
        RGOTO(5080);
    }
    PSX_SW(S0, 0, ROM(50B8));
    PSX_SW(S2, 0, ROM(50BC));
    V0 = 1;
    RBLOCK(50C0);
    LOAD(RA, 52, 50C0);
    LOAD(S3, 48, 50C4);
    LOAD(S2, 44, 50C8);
    RBLOCK(50CC);
    LOAD(S1, 40, 50CC);
    LOAD(S0, 36, 50D0);
    SP += 56u;
    PSX_JUMP(RA);
}

/* ---- One-path operation: the device's +44 routine with the record (whose
 * mode word stays 0) and the rest of the path. ---- */

enum {
    C_50F0 = PSX_RSPAN(0x50F0, 0x50FC, 0), C_50FC = PSX_RSPAN(0x50FC, 0x5108, 0),
    C_5108 = PSX_RSPAN(0x5108, 0x510C, 0), C_510C = PSX_RSPAN(0x510C, 0x511C, 1),
    C_511C = PSX_RSPAN(0x511C, 0x5128, 0), C_5128 = PSX_RSPAN(0x5128, 0x5134, 0),
    C_5134 = PSX_RSPAN(0x5134, 0x5140, 0), C_5140 = PSX_RSPAN(0x5140, 0x5148, 1),
    C_5148 = PSX_RSPAN(0x5148, 0x5170, 2), C_5170 = PSX_RSPAN(0x5170, 0x5178, 0),
    C_5178 = PSX_RSPAN(0x5178, 0x5184, 2), C_5184 = PSX_RSPAN(0x5184, 0x5190, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC050DC) {
    PSX_ENTER(Zovirarodu_func_1FC050DC);
    PSX_BLOCK(PSX_RSPAN(0x50DC, 0x50F0, 0));
    FRAME_OPEN(32);
    SAVE(24, S0, 50E0);
    SAVE(28, RA, 50E4);
    SAVE(32, A0, 50E8);
    RCALL(ROM(4374), 50F0);
    S0 = V0;
    RIF(V0 != 0, 510C, 50FC);
    RBLOCK(50FC);
    SET_ERROR(24, 50FC);
    RBLOCK(5108);
    V0 = 0;
    RGOTO(5178);
    RBLOCK(510C);
    LOAD(A0, 32, 510C);
    A1 = SP + 20u;
    RBLOCK(511C);
    A2 = SP + 16u;
    RCALL(ROM(43D0), 5128);
    RIF(V0 != 0xFFFFFFFFu, 5140, 5134);
    RBLOCK(5134);
    SET_ERROR(19, 5134);
    PSX_SW(S0, 0, ROM(513C));
    RGOTO(5108);
    RBLOCK(5140);
    A1 = V0;
    LOAD(V1, 16, 5140);
    PSX_SW(S0 + 4u, V1, ROM(5144));
    RBLOCK(5148);
    LOAD(V1, 20, 5148);
    PSX_SW(S0 + 28u, V1, ROM(514C));
    PSX_LW(T9, V1 + 44u, ROM(5150));
    A0 = S0;
    RCALL(T9, 5170);
    if (V0 != 0) {
        DRIVER_ERROR(S0, 5170);
        PSX_SW(S0, 0, ROM(5174));
        RGOTO(5108);
    }
    PSX_SW(S0, 0, ROM(5170));
    V0 = 1;
    RBLOCK(5178);
    LOAD(RA, 28, 5178);
    LOAD(S0, 24, 517C);
    RBLOCK(5184);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Close: the device's close routine; the record is freed whatever it
 * returns. ---- */

enum {
    C_4ABC = PSX_RSPAN(0x4ABC, 0x4AC4, 0), C_4AC4 = PSX_RSPAN(0x4AC4, 0x4AD8, 0),
    C_4AD8 = PSX_RSPAN(0x4AD8, 0x4AE0, 0), C_4AE0 = PSX_RSPAN(0x4AE0, 0x4AE8, 0),
    C_4AE8 = PSX_RSPAN(0x4AE8, 0x4AFC, 1), C_4AFC = PSX_RSPAN(0x4AFC, 0x4B14, 2),
    C_4B14 = PSX_RSPAN(0x4B14, 0x4B20, 1), C_4B20 = PSX_RSPAN(0x4B20, 0x4B2C, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC04AA8) {
    PSX_ENTER(Zovirarodu_func_1FC04AA8);
    PSX_BLOCK(PSX_RSPAN(0x4AA8, 0x4ABC, 0));
    FRAME_OPEN(32);
    SAVE(24, S0, 4AAC);
    SAVE(28, RA, 4AB0);
    S0 = A0;
    RCALL(ROM(4304), 4ABC);
    RIF(V0 != 0, 4AE8, 4AC4);
    RBLOCK(4AC4);
    SET_ERROR(9, 4AC4);
    RBLOCK(4AD8);
    V0 = 0xFFFFFFFFu;
    RGOTO(4B20);
    RBLOCK(4AE0);
    RGOTO(4AC4);
    RBLOCK(4AE8);
    PSX_LW(V1, V0, ROM(4AE8));
    RIF(V1 == 0, 4AE0, 4AFC);
    RBLOCK(4AFC);
    SAVE(16, V0, 4AFC);
    A0 = V0;
    PSX_LW(V1, V0 + 28u, ROM(4B00));
    PSX_LW(T9, V1 + 28u, ROM(4B08));
    RCALL(T9, 4B14);
    LOAD(A0, 16, 4B14);
    PSX_SW(A0, 0, ROM(4B18));
    if (V0 == 0) {
        V0 = S0;
    } else {
        DRIVER_ERROR(A0, 4B1C);
        V0 = 0xFFFFFFFFu;
    }
    RBLOCK(4B20);
    LOAD(RA, 28, 4B20);
    LOAD(S0, 24, 4B24);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Seek: origin 0 set, 1 add, 2 keep; no driver call. ---- */

enum {
    C_47A8 = PSX_RSPAN(0x47A8, 0x47B0, 0), C_47B0 = PSX_RSPAN(0x47B0, 0x47C8, 0),
    C_47C8 = PSX_RSPAN(0x47C8, 0x47D4, 1), C_47D4 = PSX_RSPAN(0x47D4, 0x47D8, 1),
    C_47D8 = PSX_RSPAN(0x47D8, 0x47E8, 0), C_47E8 = PSX_RSPAN(0x47E8, 0x47F0, 2),
    C_47F0 = PSX_RSPAN(0x47F0, 0x47F8, 0), C_47F8 = PSX_RSPAN(0x47F8, 0x4800, 0),
    C_4800 = PSX_RSPAN(0x4800, 0x4804, 1), C_4804 = PSX_RSPAN(0x4804, 0x4810, 2),
    C_4810 = PSX_RSPAN(0x4810, 0x4824, 1), C_4824 = PSX_RSPAN(0x4824, 0x482C, 2),
    C_482C = PSX_RSPAN(0x482C, 0x4840, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC04790) {
    PSX_ENTER(Zovirarodu_func_1FC04790);
    PSX_BLOCK(PSX_RSPAN(0x4790, 0x47A8, 0));
    FRAME_OPEN(24);
    SAVE(16, S0, 4794);
    SAVE(20, RA, 4798);
    SAVE(28, A1, 479C);
    SAVE(32, A2, 47A0);
    RCALL(ROM(4304), 47A8);
    S0 = V0;
    RIF(V0 != 0, 47C8, 47B0);
    RBLOCK(47B0);
    SET_ERROR(9, 47B0);
    V0 = 0xFFFFFFFFu;
    RGOTO(4824);
    RBLOCK(47C8);
    PSX_LW(V1, S0, ROM(47C8));
    RIF(V1 == 0, 47B0, 47D4);
    RBLOCK(47D4);
    LOAD(A2, 32, 47D4);
    RBLOCK(47D8);
    RIF(A2 == 1u, 47E8, 47F0);
    RBLOCK(47E8);
    PSX_LW(V1, S0 + 16u, ROM(47E8));
    LOAD(V0, 28, 47EC);
    PSX_SW(S0 + 16u, V1 + V0, ROM(47EC));
    RGOTO(4810);
    RBLOCK(47F0);
    RIF(A2 == 2u, 4810, 47F8);
    RBLOCK(47F8);
    RIF(A2 == 0, 4800, 4804);
    RBLOCK(4800);
    LOAD(V0, 28, 4800);
    PSX_SW(S0 + 16u, V0, ROM(4800));
    RGOTO(4810);
    RBLOCK(4804);
    A0 = 0xBFC0976Cu;
    LOAD(A1, 28, 4804);
    LOAD(A2, 32, 4808);
    RCALL(PRINT, 482C);
    SET_ERROR(22, 482C);
    PSX_SW(S0 + 24u, V1, ROM(4834));
    V0 = 0xFFFFFFFFu;
    RGOTO(4824);
    RBLOCK(4810);
    PSX_LW(V0, S0 + 16u, ROM(4810));
    RBLOCK(4824);
    LOAD(RA, 20, 4824);
    LOAD(S0, 16, 4828);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Read and write: one body, the direct routine at +36 / +40 and the
 * transfer direction 1 / 2; the write's addresses are the read's + 0x134.
 * s0 record, s1 length, s2 buffer. A block device takes whole blocks from a
 * position on a block boundary (the divide check traps on block size 0). */

#define TRANSFER_CHARGES(e, a, b, c, d, f, g, h, i, j, k, l, m, n, o, p, q, r_, s, t, u, v)                     \
    C_##a = PSX_RSPAN(0x##a, 0x##b, 0), C_##b = PSX_RSPAN(0x##b, 0x##c, 0), C_##c = PSX_RSPAN(0x##c, 0x##d, 1),   \
    C_##d = PSX_RSPAN(0x##d, 0x##f, 0), C_##f = PSX_RSPAN(0x##f, 0x##g, 0), C_##g = PSX_RSPAN(0x##g, 0x##h, 1),   \
    C_##h = PSX_RSPAN(0x##h, 0x##i, 2), C_##i = PSX_RSPAN(0x##i, 0x##j, 1), C_##j = PSX_RSPAN(0x##j, 0x##k, 0),   \
    C_##k = PSX_RSPAN(0x##k, 0x##l, 2), C_##l = PSX_RSPAN(0x##l, 0x##m, 2), C_##m = PSX_RSPAN(0x##m, 0x##n, 0),   \
    C_##n = PSX_RSPAN(0x##n, 0x##o, 0), C_##o = PSX_RSPAN(0x##o, 0x##p, 0), C_##p = PSX_RSPAN(0x##p, 0x##q, 0),   \
    C_##q = PSX_RSPAN(0x##q, 0x##r_, 0), C_##r_ = PSX_RSPAN(0x##r_, 0x##s, 0), C_##s = PSX_RSPAN(0x##s, 0x##t, 2), \
    C_##t = PSX_RSPAN(0x##t, 0x##u, 0), C_##u = PSX_RSPAN(0x##u, 0x##v, 2), C_##v = PSX_RSPAN(0x##v, 0x##e, 4)

#define TRANSFER(name, start, direct, dir, a, b, c, d, f, g, h, i, j, k, l, m, n, o, p, q, r_, s, t, u, v) \
    PSX_ENTER(name);                                                                                   \
    PSX_BLOCK(PSX_RSPAN(0x##start, 0x##a, 0));                                                         \
    FRAME_OPEN(32);                                                                                    \
    SAVE(16, S0, start);                                                                               \
    SAVE(20, S1, start);                                                                               \
    SAVE(24, S2, start);                                                                               \
    SAVE(28, RA, start);                                                                               \
    S1 = A2;                                                                                           \
    S2 = A1;                                                                                           \
    RCALL(ROM(4304), a);                                                                               \
    S0 = V0;                                                                                           \
    RIF(V0 != 0, c, b);                                                                                \
    RBLOCK(b); /* bad descriptor */                                                                    \
    SET_ERROR(9, b);                                                                                   \
    V0 = 0xFFFFFFFFu;                                                                                  \
    RGOTO(v);                                                                                          \
    RBLOCK(c);                                                                                         \
    PSX_LW(V1, S0, ROM(c));                                                                            \
    RIF(V1 == 0, b, d);                                                                                \
    RBLOCK(d);                                                                                         \
    RBLOCK(f);                                                                                         \
    RCALL(ROM(44D0), g);                                                                               \
    PSX_LW(V1, S0 + 20u, ROM(g));                                                                      \
    RIF((V1 & 0x10u) == 0, j, h);                                                                      \
    RBLOCK(h); /* a direct-transfer device */                                                          \
    PSX_LW(V1, S0 + 28u, ROM(h));                                                                      \
    PSX_LW(T9, V1 + (direct), ROM(h) + 8u);                                                            \
    A0 = S0;                                                                                           \
    A1 = S2;                                                                                           \
    A2 = S1;                                                                                           \
    RCALL(T9, i);                                                                                      \
    if ((int32_t)V0 < 0) DRIVER_ERROR(S0, i);                                                          \
    RGOTO(v);                                                                                          \
    RBLOCK(j);                                                                                         \
    PSX_SW(S0 + 8u, S2, ROM(j));                                                                       \
    PSX_SW(S0 + 12u, S1, ROM(j) + 4u);                                                                 \
    RBLOCK(k);                                                                                         \
    PSX_LW(V1, S0 + 28u, ROM(k));                                                                      \
    PSX_LW(T0, V1 + 4u, ROM(k) + 8u);                                                                  \
    RIF((T0 & 4u) == 0, s, l);                                                                         \
    RBLOCK(l); /* a block device */                                                                    \
    PSX_LW(T0, V1 + 8u, ROM(l));                                                                       \
    PSX_LW(T1, S0 + 16u, ROM(l) + 4u);                                                                 \
    RIF(T0 == 0, m, n);                                                                                \
    RBLOCK(m);                                                                                         \
    PSX_BREAK(0x1C00u, ROM(m));                                                                        \
    PSX_EXIT();                                                                                        \
    RBLOCK(n);                                                                                         \
    PSX_DIVU(T1, T0);                                                                                  \
    PSX_MFHI(9);                                                                                       \
    RIF(T1 == 0, q, o);                                                                                \
    RBLOCK(o); /* not on a block boundary */                                                           \
    A0 = 0xBFC09780u;                                                                                  \
    RCALL(PRINT, p);                                                                                   \
    V0 = 0xFFFFFFFFu;                                                                                  \
    RGOTO(v);                                                                                          \
    RBLOCK(q);                                                                                         \
    PSX_DIVU(S1, T0);                                                                                  \
    RBLOCK(r_);                                                                                        \
    PSX_MFLO(PSX_REG_T0);                                                                              \
    PSX_SW(S0 + 12u, T0, ROM(r_));                                                                     \
    RBLOCK(s); /* the transfer routine */                                                              \
    PSX_LW(V1, S0 + 28u, ROM(s));                                                                      \
    PSX_LW(T9, V1 + 24u, ROM(s) + 8u);                                                                 \
    A0 = S0;                                                                                           \
    A1 = (dir);                                                                                        \
    RBLOCK(t);                                                                                         \
    RCALL(T9, u);                                                                                      \
    if ((int32_t)V0 > 0) {                                                                             \
        PSX_LW(V1, S0 + 16u, ROM(u));                                                                  \
        PSX_SW(S0 + 16u, V1 + V0, ROM(u) + 8u);                                                        \
    } else if (V0 != 0) {                                                                              \
        DRIVER_ERROR(S0, u);                                                                           \
    }                                                                                                  \
    RBLOCK(v);                                                                                         \
    LOAD(RA, 28, v);                                                                                   \
    LOAD(S2, 24, v);                                                                                   \
    LOAD(S1, 20, v);                                                                                   \
    LOAD(S0, 16, v);                                                                                   \
    SP += 32u;                                                                                         \
    PSX_JUMP(RA)

enum { TRANSFER_CHARGES(4974, 4860, 4868, 487C, 488C, 48A4, 48AC, 48C0, 48D0, 48D8, 48E4, 4900, 4914, 4918,
                        4924, 492C, 4934, 493C, 4940, 4948, 4958, 4960) };
PSX_ROUTINE(Zovirarodu_func_1FC04840) {
    TRANSFER(Zovirarodu_func_1FC04840, 4840, 36u, 1u, 4860, 4868, 487C, 488C, 48A4, 48AC, 48C0, 48D0, 48D8,
             48E4, 4900, 4914, 4918, 4924, 492C, 4934, 493C, 4940, 4948, 4958, 4960);
}

enum { TRANSFER_CHARGES(4AA8, 4994, 499C, 49B0, 49C0, 49D8, 49E0, 49F4, 4A04, 4A0C, 4A18, 4A34, 4A48, 4A4C,
                        4A58, 4A60, 4A68, 4A70, 4A74, 4A7C, 4A8C, 4A94) };
PSX_ROUTINE(Zovirarodu_func_1FC04974) {
    TRANSFER(Zovirarodu_func_1FC04974, 4974, 40u, 2u, 4994, 499C, 49B0, 49C0, 49D8, 49E0, 49F4, 4A04, 4A0C,
             4A18, 4A34, 4A48, 4A4C, 4A58, 4A60, 4A68, 4A70, 4A74, 4A7C, 4A8C, 4A94);
}

/* ---- Control: 0x6601 sets or clears the non-blocking flag (bit 2) here;
 * anything else goes to the device's control routine. ---- */

enum {
    C_4C20 = PSX_RSPAN(0x4C20, 0x4C28, 0), C_4C28 = PSX_RSPAN(0x4C28, 0x4C3C, 0),
    C_4C3C = PSX_RSPAN(0x4C3C, 0x4C4C, 1), C_4C4C = PSX_RSPAN(0x4C4C, 0x4C5C, 1),
    C_4C5C = PSX_RSPAN(0x4C5C, 0x4C68, 1), C_4C68 = PSX_RSPAN(0x4C68, 0x4C70, 0),
    C_4C70 = PSX_RSPAN(0x4C70, 0x4C78, 0), C_4C78 = PSX_RSPAN(0x4C78, 0x4C7C, 0),
    C_4C7C = PSX_RSPAN(0x4C7C, 0x4C84, 1), C_4C84 = PSX_RSPAN(0x4C84, 0x4C9C, 2),
    C_4C9C = PSX_RSPAN(0x4C9C, 0x4CA8, 2), C_4CA8 = PSX_RSPAN(0x4CA8, 0x4CBC, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC04C0C) {
    PSX_ENTER(Zovirarodu_func_1FC04C0C);
    PSX_BLOCK(PSX_RSPAN(0x4C0C, 0x4C20, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 4C10);
    SAVE(36, A1, 4C14);
    SAVE(40, A2, 4C18);
    RCALL(ROM(4304), 4C20);
    RIF(V0 != 0, 4C3C, 4C28);
    RBLOCK(4C28);
    SET_ERROR(9, 4C28);
    V0 = 0xFFFFFFFFu;
    RGOTO(4CA8);
    RBLOCK(4C3C);
    PSX_LW(V1, V0, ROM(4C3C));
    RIF(V1 == 0, 4C28, 4C4C);
    RBLOCK(4C4C);
    LOAD(A1, 36, 4C4C);
    RIF(A1 != 0x6601u, 4C7C, 4C5C);
    RBLOCK(4C5C);
    LOAD(A2, 40, 4C5C);
    RIF(A2 == 0, 4C70, 4C68);
    RBLOCK(4C68);
    V1 |= 4u;
    RGOTO(4C78);
    RBLOCK(4C70);
    V1 &= 0xFFFFFFFBu;
    RBLOCK(4C78);
    PSX_SW(V0, V1, ROM(4C78));
    V0 = 1;
    RGOTO(4CA8);
    RBLOCK(4C7C);
    A0 = V0;
    LOAD(A2, 40, 4C80);
    RBLOCK(4C84);
    PSX_LW(V1, A0 + 28u, ROM(4C84));
    PSX_LW(T9, V1 + 32u, ROM(4C8C));
    SAVE(16, A0, 4C90);
    RCALL(T9, 4C9C);
    if ((int32_t)V0 < 0) {
        LOAD(A0, 16, 4C9C);
        DRIVER_ERROR(A0, 4CA0);
        V0 = 0;
    } else {
        V0 = 1;
    }
    RBLOCK(4CA8);
    LOAD(RA, 28, 4CA8);
    SP += 32u;
    PSX_JUMP(RA);
}

/* ---- Flag query: bit 1 of the flags of the device the record last had;
 * the mode word is not tested. ---- */

enum { C_45AC = PSX_RSPAN(0x45AC, 0x45B8, 0), C_45B8 = PSX_RSPAN(0x45B8, 0x45D0, 2), C_45D0 = PSX_RSPAN(0x45D0, 0x45E0, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0459C) {
    PSX_ENTER(Zovirarodu_func_1FC0459C);
    PSX_BLOCK(PSX_RSPAN(0x459C, 0x45AC, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 45A0);
    RCALL(ROM(4304), 45AC);
    V1 = V0;
    RIF(V1 == 0, 45D0, 45B8);
    RBLOCK(45B8);
    PSX_LW(V0, V1 + 28u, ROM(45B8));
    PSX_LW(V0, V0 + 4u, ROM(45C0));
    V0 = (V0 >> 1) & 1u;
    RBLOCK(45D0);
    LOAD(RA, 20, 45D0);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- The poll before a transfer: control 0x6602 on every console-file
 * record (mode bit 0x1000); the descriptor is kept at sp+16. ---- */

enum {
    C_44F0 = PSX_RSPAN(0x44F0, 0x4504, 1), C_4504 = PSX_RSPAN(0x4504, 0x4510, 0),
    C_4510 = PSX_RSPAN(0x4510, 0x4518, 1), C_4518 = PSX_RSPAN(0x4518, 0x4524, 0),
    C_4524 = PSX_RSPAN(0x4524, 0x4538, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC044D0) {
    PSX_ENTER(Zovirarodu_func_1FC044D0);
    PSX_BLOCK(PSX_RSPAN(0x44D0, 0x44F0, 0));
    FRAME_OPEN(40);
    SAVE(28, S0, 44D4);
    SAVE(32, S1, 44D8);
    SAVE(36, RA, 44DC);
    S0 = FILES;
    S1 = 16;
    A0 = 0;
    RBLOCK(44F0);
    PSX_LW(V0, S0, ROM(44F0));
    A2 = 0;
    RIF((V0 & 0x1000u) == 0, 4518, 4504);
    RBLOCK(4504);
    A1 = 0x6602u;
    SAVE(16, A0, 4508);
    RCALL(ROM(4C0C), 4510);
    LOAD(A0, 16, 4510);
    RBLOCK(4518);
    A0 += 1u;
    S0 += 44u;
    RIF(A0 != S1, 44F0, 4524);
    RBLOCK(4524);
    LOAD(RA, 36, 4524);
    LOAD(S1, 32, 4528);
    LOAD(S0, 28, 452C);
    SP += 40u;
    PSX_JUMP(RA);
}
