/* The card callback: the kernel's card driver calls it when a sector
 * request of a port completes; it runs the step that the port's request
 * state selects through the ROM's table at 0xBFC09FAC (states 0..8). The
 * steps are separate routines sharing the callback's 120-byte frame and
 * registers: s4 the port code, s0 the port index p, s1 4p, s2 the file
 * control block of the transfer, s3 0x4BA4, s5 0, s6 0x4BAC. A request ends
 * with the card event (class 0xF4000001) and the words the ROM's card wait
 * polls: RAM 0x4C00 (set at each entry, cleared on failure) and the done
 * flags. */
#include "rom_card_layout.h"

#define STEP_TABLE 0xBFC09FACu
#define COUNTS (SP + 16u) /* 15 words of the callback's frame */

/* Leave for the resume point x of another step (a jump inside the guest's
 * one routine). */
#define STEP_JUMP(x) PSX_JUMP(ROM(x))

/* ---- Request end of port a0 with spec a1: state, directory-read phase and
 * frame counter 0, then the card event (B0 0x07 as a tail call). ---- */

enum {
    C_0E98 = PSX_RSPAN(0x0E98, 0x0EE0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00E98) {
    PSX_ENTER(Zovirarodu_func_1FC00E98);
    PSX_BLOCK(C_0E98);
    V0 = A0 << 2;
    PSX_SW(CARD_REQ_STATE + V0, 0, ROM(0EA8));
    PSX_SW(CARD_DIR_PHASE + V0, 0, ROM(0EB8));
    PSX_SW(CARD_DIR_COUNTER + V0, 0, ROM(0EC8));
    T9 = 0xB0u;
    T1 = 0x07u;
    A0 = CARD_CLASS;
    PSX_JUMP(T9);
}

/* ---- Entry: the frame, 0x4C00 := 1, the port from B0 0x58, the step. ---- */

enum {
    C_0EE0 = PSX_RSPAN(0x0EE0, 0x0F28, 0), C_0F28 = PSX_RSPAN(0x0F28, 0x0F38, 0),
    C_0F38 = PSX_RSPAN(0x0F38, 0x0F3C, 0), C_0F3C = PSX_RSPAN(0x0F3C, 0x0F70, 2),
    C_0F70 = PSX_RSPAN(0x0F70, 0x0F8C, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC00EE0) {
    PSX_ENTER(Zovirarodu_func_1FC00EE0);
    PSX_BLOCK(C_0EE0);
    FRAME_OPEN(120);
    SAVE(0x74, RA, 0EE4);
    SAVE(0x70, FP, 0EE8);
    SAVE(0x6C, S7, 0EEC);
    SAVE(0x68, S6, 0EF0);
    SAVE(0x64, S5, 0EF4);
    SAVE(0x60, S4, 0EF8);
    SAVE(0x5C, S3, 0EFC);
    SAVE(0x58, S2, 0F00);
    SAVE(0x54, S1, 0F04);
    SAVE(0x50, S0, 0F08);
    S5 = 0;
    V0 = 1;
    PSX_SW(CARD_DONE_WORD, V0, ROM(0F14));
    KCALL(0xB0u, 0x58u, 0F28);
    S4 = V0;
    PORT_OF(S0, S4, 0F38, 0F3C);
    S1 = S0 << 2;
    S6 = CARD_REQ_FCB;
    S3 = CARD_REQ_STATE;
    PSX_LW(S2, S6 + S1, ROM(0F50));
    PSX_LW(V0, S3 + S1, ROM(0F58));
    if (V0 > 8u) STEP_JUMP(1300);
    RGOTO(0F70);
    RBLOCK(0F70);
    PSX_LW(T0, STEP_TABLE + (V0 << 2), ROM(0F78));
    PSX_JUMP(T0);
}

/* ---- Step: one sector done: the file's event, its position + 128, then
 * the request end with spec 4. ---- */

enum {
    C_0F8C = PSX_RSPAN(0x0F8C, 0x0FA0, 1), C_0FA0 = PSX_RSPAN(0x0FA0, 0x0FB0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC00F8C) {
    PSX_ENTER(Zovirarodu_func_1FC00F8C);
    PSX_BLOCK(C_0F8C);
    PSX_LW(A0, S2 + 0x28u, ROM(0F8C));
    A1 = 4;
    KCALL(0xB0u, 0x07u, 0FA0);
    PSX_LW(V0, S2 + 0x10u, ROM(0FA0));
    V0 += 128u;
    PSX_SW(S2 + 0x10u, V0, ROM(0FA8));
    STEP_JUMP(0FB0);
}

enum {
    C_0FB0 = PSX_RSPAN(0x0FB0, 0x0FB8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00FB0) {
    PSX_ENTER(Zovirarodu_func_1FC00FB0);
    PSX_BLOCK(C_0FB0);
    A1 = 4;
    STEP_JUMP(127C);
}

/* ---- Step: read transfer. The last sector ends the request (spec 4) and
 * then delivers the file's own event; otherwise the next sector of the file
 * (through its block chain and the replacement table) is requested. ---- */

enum {
    C_0FB8 = PSX_RSPAN(0x0FB8, 0x0FD8, 1), C_0FD8 = PSX_RSPAN(0x0FD8, 0x0FE8, 0),
    C_0FE8 = PSX_RSPAN(0x0FE8, 0x102C, 12), C_102C = PSX_RSPAN(0x102C, 0x1074, 4),
    C_1074 = PSX_RSPAN(0x1074, 0x1084, 0), C_1084 = PSX_RSPAN(0x1084, 0x108C, 0),
    C_108C = PSX_RSPAN(0x108C, 0x1098, 0), C_1098 = PSX_RSPAN(0x1098, 0x10A4, 1),
    C_10A4 = PSX_RSPAN(0x10A4, 0x10A8, 0), C_10A8 = PSX_RSPAN(0x10A8, 0x10B0, 0),
    C_10B0 = PSX_RSPAN(0x10B0, 0x10BC, 0), C_10BC = PSX_RSPAN(0x10BC, 0x10C4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00FB8) {
    PSX_ENTER(Zovirarodu_func_1FC00FB8);
    PSX_BLOCK(C_0FB8);
    PSX_LW(V1, CARD_REQ_LEFT + S1, ROM(0FBC));
    V1 -= 1u;
    PSX_SW(CARD_REQ_LEFT + S1, V1, ROM(0FCC));
    RIF(V1 != 0, 102C, 0FD8);
    RBLOCK(0FD8);
    A0 = S0;
    A1 = 4;
    RCALL(ROM(0E98), 0FE8);
    PSX_LW(S2, S6 + S1, ROM(0FE8));
    PSX_LW(A0, S2 + 0x28u, ROM(0FF0));
    A1 = 4;
    T1 = 0x07u;
    T9 = 0xB0u;
    POP_FRAME120(0FFC); /* +10 loads */
    PSX_JUMP(T9);
    RBLOCK(102C);
    PSX_LW(V0, CARD_REQ_BUFFER + S1, ROM(1030));
    V0 += 128u;
    PSX_SW(CARD_REQ_BUFFER + S1, V0, ROM(1038));
    PSX_LW(V0, S2 + 0x10u, ROM(103C));
    V0 += 128u;
    PSX_SW(S2 + 0x10u, V0, ROM(1044));
    PSX_LW(A2, CARD_REQ_INDEX + S1, ROM(104C));
    A2 += 1u;
    PSX_SW(CARD_REQ_INDEX + S1, A2, ROM(1054));
    A0 = S0;
    PSX_LW(A1, S2 + 0x24u, ROM(105C));
    RCALL(ROM(2594), 1074);
    S7 = V0;
    A0 = S0;
    A1 = V0;
    RCALL(ROM(25EC), 1084);
    RIF(V0 == 0xFFFFFFFFu, 1098, 108C);
    RBLOCK(108C);
    S7 = V0;
    RBLOCK(1098);
    A1 = S7;
    PSX_LW(A2, CARD_REQ_BUFFER + S1, ROM(109C));
    T1 = 0x4Fu;
    RBLOCK(10A4); /* the next write sector enters here with t1 = 0x4E */
    A0 = S4;
    RBLOCK(10A8);
    RCALL(0xB0u, 10B0);
    if (V0 != 0) STEP_JUMP(1124);
    RGOTO(10BC);
    RBLOCK(10BC);
    V1 = 1;
    STEP_JUMP(1308);
}

/* ---- Step: request state 3, then the write transfer. ---- */

enum {
    C_10C4 = PSX_RSPAN(0x10C4, 0x10D0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC010C4) {
    PSX_ENTER(Zovirarodu_func_1FC010C4);
    PSX_BLOCK(C_10C4);
    V0 = 3;
    PSX_SW(S3 + S1, V0, ROM(10C8));
    STEP_JUMP(10D0);
}

/* ---- Step: write transfer. After the last sector an information request
 * (state 7) confirms the card; a refused one ends with spec 0x8000. ---- */

enum {
    C_10D0 = PSX_RSPAN(0x10D0, 0x10F0, 1), C_10F0 = PSX_RSPAN(0x10F0, 0x1100, 0),
    C_1100 = PSX_RSPAN(0x1100, 0x1104, 0), C_1104 = PSX_RSPAN(0x1104, 0x1118, 0),
    C_1118 = PSX_RSPAN(0x1118, 0x1124, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC010D0) {
    PSX_ENTER(Zovirarodu_func_1FC010D0);
    PSX_BLOCK(C_10D0);
    PSX_LW(V1, CARD_REQ_LEFT + S1, ROM(10D4));
    V1 -= 1u;
    PSX_SW(CARD_REQ_LEFT + S1, V1, ROM(10E4));
    if (V1 != 0) STEP_JUMP(1154);
    RGOTO(10F0);
    RBLOCK(10F0);
    PSX_SW(CARD_DONE_WORD, 0, ROM(10F0));
    A0 = S4;
    RCALL(ROM(0CFC), 1100);
    RIF(V0 != 0, 1118, 1104);
    RBLOCK(1104);
    V0 = 1;
    PSX_SW(CARD_DONE_FAIL, V0, ROM(1108));
    A0 = S0;
    A1 = 0x8000u;
    RCALL(ROM(0E98), 1118);
    V0 = 7;
    PSX_SW(S3 + S1, V0, ROM(1118));
    STEP_JUMP(1124);
}

/* ---- Exit: the frame restored. ---- */

enum {
    C_1124 = PSX_RSPAN(0x1124, 0x1154, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC01124) {
    PSX_ENTER(Zovirarodu_func_1FC01124);
    PSX_BLOCK(C_1124);
    POP_FRAME120(1124); /* +10 loads */
    PSX_JUMP(RA);
}

/* ---- Step: the next sector of a write transfer. ---- */

enum {
    C_1154 = PSX_RSPAN(0x1154, 0x11A0, 4), C_11A0 = PSX_RSPAN(0x11A0, 0x11B0, 0),
    C_11B0 = PSX_RSPAN(0x11B0, 0x11BC, 0), C_11BC = PSX_RSPAN(0x11BC, 0x11C0, 0),
    C_11C0 = PSX_RSPAN(0x11C0, 0x11E0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC01154) {
    PSX_ENTER(Zovirarodu_func_1FC01154);
    PSX_BLOCK(C_1154);
    PSX_LW(V0, CARD_REQ_BUFFER + S1, ROM(1158));
    V0 += 128u;
    PSX_SW(CARD_REQ_BUFFER + S1, V0, ROM(1160));
    PSX_LW(V0, S2 + 0x10u, ROM(1164));
    V0 += 128u;
    PSX_SW(S2 + 0x10u, V0, ROM(116C));
    PSX_LW(A2, CARD_REQ_INDEX + S1, ROM(1174));
    A2 += 1u;
    PSX_SW(CARD_REQ_INDEX + S1, A2, ROM(117C));
    A0 = S0;
    PSX_LW(A1, S2 + 0x24u, ROM(1184));
    RCALL(ROM(2594), 11A0);
    S7 = V0;
    A0 = S0;
    A1 = V0;
    RCALL(ROM(25EC), 11B0);
    RIF(V0 == 0xFFFFFFFFu, 11C0, 11BC);
    RBLOCK(11BC);
    S7 = V0;
    RBLOCK(11C0);
    PSX_SW(CARD_REQ_SECTOR + S1, S7, ROM(11C4));
    A1 = S7;
    T1 = 0x4Eu;
    PSX_LW(A2, CARD_REQ_BUFFER + S1, ROM(11D0));
    STEP_JUMP(10A4);
}

/* ---- Step: the directory read in three phases (1 the header, 2 the 15
 * directory frames, 3 the 20 replacement-table frames), one sector per
 * completion; it also holds the common request end (0xBFC0127C, spec in
 * a1) and the failure (0xBFC01300). A frame with a bad check byte is
 * skipped. ---- */

enum {
    C_11E0 = PSX_RSPAN(0x11E0, 0x1208, 1), C_1208 = PSX_RSPAN(0x1208, 0x1214, 0),
    C_1214 = PSX_RSPAN(0x1214, 0x1220, 0), C_1220 = PSX_RSPAN(0x1220, 0x1228, 0),
    C_1228 = PSX_RSPAN(0x1228, 0x1238, 1), C_1238 = PSX_RSPAN(0x1238, 0x1268, 1),
    C_1268 = PSX_RSPAN(0x1268, 0x127C, 0), C_127C = PSX_RSPAN(0x127C, 0x12B0, 10),
    C_12B0 = PSX_RSPAN(0x12B0, 0x12C4, 0),
    C_12C4 = PSX_RSPAN(0x12C4, 0x12E0, 0), C_12E0 = PSX_RSPAN(0x12E0, 0x12F4, 0),
    C_12F4 = PSX_RSPAN(0x12F4, 0x1300, 0), C_1300 = PSX_RSPAN(0x1300, 0x1308, 0),
    C_1308 = PSX_RSPAN(0x1308, 0x1318, 0), C_1318 = PSX_RSPAN(0x1318, 0x1330, 0),
    C_1330 = PSX_RSPAN(0x1330, 0x133C, 0), C_133C = PSX_RSPAN(0x133C, 0x1348, 0),
    C_1348 = PSX_RSPAN(0x1348, 0x1364, 1), C_1364 = PSX_RSPAN(0x1364, 0x1384, 1),
    C_1384 = PSX_RSPAN(0x1384, 0x138C, 0), C_138C = PSX_RSPAN(0x138C, 0x13A0, 0),
    C_13A0 = PSX_RSPAN(0x13A0, 0x13A8, 0), C_13A8 = PSX_RSPAN(0x13A8, 0x13B4, 0),
    C_13B4 = PSX_RSPAN(0x13B4, 0x13C4, 0), C_13C4 = PSX_RSPAN(0x13C4, 0x13CC, 0),
    C_13CC = PSX_RSPAN(0x13CC, 0x13DC, 0), C_13DC = PSX_RSPAN(0x13DC, 0x13E4, 0),
    C_13E4 = PSX_RSPAN(0x13E4, 0x13F0, 1), C_13F0 = PSX_RSPAN(0x13F0, 0x13FC, 1),
    C_13FC = PSX_RSPAN(0x13FC, 0x1400, 0), C_1400 = PSX_RSPAN(0x1400, 0x1404, 1),
    C_1404 = PSX_RSPAN(0x1404, 0x1410, 0), C_1410 = PSX_RSPAN(0x1410, 0x1420, 2),
    C_1420 = PSX_RSPAN(0x1420, 0x1440, 0), C_1440 = PSX_RSPAN(0x1440, 0x1448, 0),
    C_1448 = PSX_RSPAN(0x1448, 0x144C, 0), C_144C = PSX_RSPAN(0x144C, 0x1458, 1),
    C_1458 = PSX_RSPAN(0x1458, 0x1464, 0), C_1464 = PSX_RSPAN(0x1464, 0x146C, 0),
    C_146C = PSX_RSPAN(0x146C, 0x1474, 0), C_1474 = PSX_RSPAN(0x1474, 0x1480, 0),
    C_1480 = PSX_RSPAN(0x1480, 0x1494, 0), C_1494 = PSX_RSPAN(0x1494, 0x14A0, 0),
    C_14A0 = PSX_RSPAN(0x14A0, 0x14A8, 0), C_14A8 = PSX_RSPAN(0x14A8, 0x14C8, 0),
    C_14C8 = PSX_RSPAN(0x14C8, 0x14D4, 0), C_14D4 = PSX_RSPAN(0x14D4, 0x14E0, 0),
    C_14E0 = PSX_RSPAN(0x14E0, 0x150C, 2), C_150C = PSX_RSPAN(0x150C, 0x1518, 1),
    C_1518 = PSX_RSPAN(0x1518, 0x151C, 0), C_151C = PSX_RSPAN(0x151C, 0x1530, 0),
    C_1530 = PSX_RSPAN(0x1530, 0x153C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC011E0) {
    PSX_ENTER(Zovirarodu_func_1FC011E0);
    PSX_BLOCK(C_11E0);
    S2 = CARD_BUFFER_P + (S0 << 7);
    FP = CARD_DIR + S0 * 480u;
    S3 = CARD_TABLE + S0 * 80u;
    PSX_LW(V0, CARD_DIR_PHASE + S1, ROM(11F8));
    V1 = 2;
    RIF(V0 == V1, 1330, 1208);
    RBLOCK(1208);
    V1 = 3;
    RIF(V0 == V1, 14C8, 1214);
    RBLOCK(1214);
    V1 = 1;
    RIF(V0 == V1, 1228, 1220);
    RBLOCK(1220);
    STEP_JUMP(1124);
    RBLOCK(1228); /* phase 1: the header */
    PSX_LBU(V0, S2);
    V1 = 0x4Du;
    RIF(V0 != V1, 1268, 1238);
    RBLOCK(1238);
    PSX_LBU(V0, S2 + 1u);
    V1 = 0x43u;
    S7 = 0; /* the branch's delay slot: the clearing's entry index */
    RIF(V0 == V1, 12B0, 1268);
    RBLOCK(1268); /* no header */
    PSX_SW(CARD_DONE_WORD, 0, ROM(1268));
    V0 = 1;
    PSX_SW(CARD_DONE_NEW, V0, ROM(1270));
    A1 = 0x2000u;
    RBLOCK(127C); /* end with spec a1 */
    A0 = S0;
    POP_FRAME120(127C); /* +10 loads */
    PSX_JUMP(ROM(0E98));
    RBLOCK(12B0); /* the cache entries free, then sector 1 */
    A0 = FP + (S7 << 5);
    A1 = 32;
    RCALL(R_CLEAR, 12C4);
    PSX_SW(V0 + 4u, 0, ROM(12C4));
    PSX_SH(V0 + 8u, 0xFFFFu, ROM(12CC));
    V1 = 0xA0u;
    PSX_SW(V0, V1, ROM(12D4));
    S7 += 1u;
    RIF(S7 != 15u, 12B0, 12E0);
    RBLOCK(12E0);
    A0 = S4;
    A1 = 1;
    A2 = S2;
    KCALL(0xB0u, 0x4Fu, 12F4);
    RIF(V0 != 0, 1318, 1300);
    RBLOCK(1300); /* failure */
    V0 = 0x10000u;
    V1 = 1;
    RBLOCK(1308);
    PSX_SW(CARD_DONE_WORD, 0, ROM(1308));
    PSX_SW(CARD_DONE_FAIL, V1, ROM(130C));
    A1 = 0x8000u;
    RGOTO(127C);
    RBLOCK(1318);
    PSX_SW(CARD_DIR_COUNTER + S1, 0, ROM(1318));
    V0 = 2;
    PSX_SW(CARD_DIR_PHASE + S1, V0, ROM(1320));
    STEP_JUMP(1124);
    RBLOCK(1330); /* phase 2: a directory frame */
    A0 = S2;
    RCALL(ROM(03C4), 133C);
    RIF(V0 == 0, 1364, 1348);
    RBLOCK(1348);
    PSX_LW(V0, CARD_DIR_COUNTER + S1, ROM(1348));
    A0 = FP + (V0 << 5);
    A1 = S2;
    A2 = 32;
    RCALL(R_COPY, 1364);
    PSX_LW(V0, CARD_DIR_COUNTER + S1, ROM(1364));
    V0 += 1u;
    PSX_SW(CARD_DIR_COUNTER + S1, V0, ROM(136C));
    RIF((int32_t)V0 < 15, 1530, 1384);
    RBLOCK(1384); /* all read: chain repairs */
    S7 = 0;
    RBLOCK(138C);
    PSX_SW(COUNTS + (S7 << 2), 0, ROM(1390));
    A0 = S0;
    A1 = S7;
    RCALL(ROM(03F8), 13A0);
    V1 = 1;
    RIF(V0 != V1, 13B4, 13A8);
    RBLOCK(13A8);
    V0 = 0x52u;
    PSX_SW(COUNTS + (S7 << 2), V0, ROM(13B0));
    RBLOCK(13B4);
    S7 += 1u;
    RIF(S7 != 15u, 138C, 13C4);
    RBLOCK(13C4);
    V0 = 0;
    RBLOCK(13CC);
    PSX_SW(COUNTS + (V0 << 2), 0, ROM(13D0));
    V0 += 1u;
    RIF(V0 != 15u, 13CC, 13DC);
    RBLOCK(13DC); /* references from files in use only */
    S7 = 0;
    RBLOCK(13E4);
    A3 = FP + (S7 << 5);
    PSX_LW(V0, A3, ROM(13E8));
    V1 = 0x51u;
    RIF(V0 != V1, 1440, 13F0);
    RBLOCK(13F0);
    V0 = 1;
    PSX_SW(COUNTS + (S7 << 2), V0, ROM(13F4));
    PSX_LW(V0, A3 + 4u, ROM(13F8));
    BLOCKS_OF(V0, 13FC, 1400);
    V0 -= 1u;
    PSX_LH(A0, A3 + 8u, ROM(1400));
    RIF((int32_t)V0 <= 0, 1440, 1404);
    RBLOCK(1404);
    RIF(A0 == 0xFFFFFFFFu, 1440, 1410);
    RBLOCK(1410);
    T0 = COUNTS + (A0 << 2);
    PSX_LW(V1, T0, ROM(1414));
    A1 = FP + (A0 << 5);
    PSX_LH(A0, A1 + 8u, ROM(141C));
    RBLOCK(1420);
    V1 += 1u;
    PSX_SW(T0, V1, ROM(1420));
    V0 -= 1u;
    RIF((int32_t)V0 > 0, 1404, 1440);
    RBLOCK(1440);
    S7 += 1u;
    RIF(S7 != 15u, 13E4, 1448);
    RBLOCK(1448); /* entries nothing reaches are freed */
    S7 = 0;
    RBLOCK(144C);
    PSX_LW(V0, COUNTS + (S7 << 2), ROM(1450));
    A3 = FP + (S7 << 5);
    RIF(V0 != 0, 1464, 1458);
    RBLOCK(1458);
    PSX_SW(A3 + 4u, 0, ROM(1458));
    V1 = 0xA0u;
    PSX_SW(A3, V1, ROM(1460));
    PSX_SH(A3 + 8u, 0xFFFFu, ROM(1460));
    RBLOCK(1464);
    S7 += 1u;
    RIF(S7 != 15u, 144C, 146C);
    RBLOCK(146C); /* the table empty, then sector 16 */
    V0 = 0;
    V1 = 0xFFFFFFFFu;
    RBLOCK(1474);
    PSX_SW(S3 + (V0 << 2), V1, ROM(1478));
    V0 += 1u;
    RIF(V0 != 20u, 1474, 1480);
    RBLOCK(1480);
    A0 = S4;
    A1 = 16;
    A2 = S2;
    KCALL(0xB0u, 0x4Fu, 1494);
    RIF(V0 != 0, 14A8, 14A0);
    RBLOCK(14A0);
    A0 = S0;
    A1 = 0x8000u;
    RCALL(ROM(0E98), 14A8);
    PSX_SW(CARD_DIR_COUNTER + S1, 0, ROM(14A8));
    V0 = 3;
    PSX_SW(CARD_DIR_PHASE + S1, V0, ROM(14B0));
    STEP_JUMP(1124);
    RBLOCK(14C8); /* phase 3: a replacement-table frame */
    A0 = S2;
    RCALL(ROM(03C4), 14D4);
    RIF(V0 == 0, 150C, 14E0);
    RBLOCK(14E0);
    PSX_LW(V0, CARD_DIR_COUNTER + S1, ROM(14E0));
    PSX_LW(V1, S2, ROM(14E8));
    PSX_SW(S3 + (V0 << 2), V1, ROM(14F0));
    RBLOCK(150C);
    PSX_LW(V0, CARD_DIR_COUNTER + S1, ROM(150C));
    V0 += 1u;
    PSX_SW(CARD_DIR_COUNTER + S1, V0, ROM(1514));
    RIF((int32_t)V0 < 20, 151C, 1518);
    RBLOCK(1518);
    STEP_JUMP(0FB0);
    RBLOCK(151C);
    A0 = S4;
    A1 = V0 + 16u;
    A2 = S2;
    T1 = 0x4Fu;
    STEP_JUMP(10A8);
    RBLOCK(1530); /* phase 2: the next directory frame */
    A0 = S4;
    A1 = V0 + 1u;
    A2 = S2;
    T1 = 0x4Fu;
    STEP_JUMP(10A8);
}
