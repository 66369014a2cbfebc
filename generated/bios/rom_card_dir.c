/* The memory-card directory: the XOR check byte of a 128-byte frame, the
 * check and repair of a file's block chain in the cached directory, the
 * state predicates of the selective write, and the transfers that wait in
 * the caller's flow (reset of both ports, the checked directory read, the
 * format, the information request, the selective directory write and the
 * bad-sector relocation). */
#include "rom_card_layout.h"

/* ---- Check byte: store (v0 left at 127) and test (v0 = 1 when it
 * matches). ---- */

enum {
    C_039C = PSX_RSPAN(0x039C, 0x03A8, 0), C_03A8 = PSX_RSPAN(0x03A8, 0x03BC, 1),
    C_03BC = PSX_RSPAN(0x03BC, 0x03C4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0039C) {
    PSX_ENTER(Zovirarodu_func_1FC0039C);
    PSX_BLOCK(C_039C);
    V0 = 0;
    V1 = 0;
    A1 = 127;
    RBLOCK(03A8);
    PSX_LBU(A2, A0 + V0);
    V1 ^= A2;
    V0 += 1u;
    RIF(V0 != A1, 03A8, 03BC);
    RBLOCK(03BC);
    PSX_SB(A0 + 127u, V1, ROM(03C0));
    PSX_JUMP(RA);
}

enum {
    C_03C4 = PSX_RSPAN(0x03C4, 0x03D0, 0), C_03D0 = PSX_RSPAN(0x03D0, 0x03E4, 1),
    C_03E4 = PSX_RSPAN(0x03E4, 0x03F8, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC003C4) {
    PSX_ENTER(Zovirarodu_func_1FC003C4);
    PSX_BLOCK(C_03C4);
    A1 = 0;
    V1 = 0;
    V0 = 127;
    RBLOCK(03D0);
    PSX_LBU(A2, A0 + V1);
    A1 ^= A2;
    V1 += 1u;
    RIF(V1 != V0, 03D0, 03E4);
    RBLOCK(03E4);
    PSX_LBU(V0, A0 + 127u);
    V0 = (A1 ^ V0) == 0;
    PSX_JUMP(RA);
}

/* ---- Chain check of entry a1 of port a0: a first block (0x51) whose chain
 * meets a free entry, or a deleted file (0xA1) whose chain meets one in use,
 * is freed with up to n = blocks - 1 linked entries; v0 = 1 then. ---- */

enum {
    C_03F8 = PSX_RSPAN(0x03F8, 0x0428, 1), C_0428 = PSX_RSPAN(0x0428, 0x0430, 0),
    C_0430 = PSX_RSPAN(0x0430, 0x0438, 0), C_0438 = PSX_RSPAN(0x0438, 0x043C, 0),
    C_043C = PSX_RSPAN(0x043C, 0x044C, 1), C_044C = PSX_RSPAN(0x044C, 0x0450, 0),
    C_0450 = PSX_RSPAN(0x0450, 0x0460, 0), C_0460 = PSX_RSPAN(0x0460, 0x0470, 1),
    C_0470 = PSX_RSPAN(0x0470, 0x0478, 0), C_0478 = PSX_RSPAN(0x0478, 0x0494, 1),
    C_0494 = PSX_RSPAN(0x0494, 0x04BC, 0), C_04BC = PSX_RSPAN(0x04BC, 0x04DC, 1),
    C_04DC = PSX_RSPAN(0x04DC, 0x04E4, 0), C_04E4 = PSX_RSPAN(0x04E4, 0x04EC, 0),
    C_04EC = PSX_RSPAN(0x04EC, 0x04FC, 1), C_04FC = PSX_RSPAN(0x04FC, 0x0504, 0),
    C_0504 = PSX_RSPAN(0x0504, 0x050C, 0), C_050C = PSX_RSPAN(0x050C, 0x0514, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC003F8) {
    PSX_ENTER(Zovirarodu_func_1FC003F8);
    PSX_BLOCK(C_03F8);
    V0 = A0 * 480u;
    A0 = CARD_DIR + V0;
    A1 = A0 + (A1 << 5);
    PSX_LW(V0, A1, ROM(0414));
    V1 = 0x51u;
    RIF(V0 == V1, 0438, 0428);
    RBLOCK(0428);
    T1 = 0x50u;
    V1 = 0xA1u;
    RIF(V0 == V1, 043C, 0430);
    RBLOCK(0430);
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(0438);
    T1 = 0xA0u;
    RBLOCK(043C);
    PSX_LW(V0, A1 + 4u, ROM(043C));
    BLOCKS_OF(V0, 044C, 0450);
    V0 -= 1u;
    RIF((int32_t)V0 <= 0, 0430, 0460);
    RBLOCK(0460);
    T0 = V0;
    PSX_LH(A2, A1 + 8u, ROM(0464));
    RIF(A2 == 0xFFFFFFFFu, 0430, 0470);
    RBLOCK(0470);
    V1 = A2;
    T2 = 0xFFFFFFFFu;
    RBLOCK(0478); /* the walk */
    V1 = A0 + (V1 << 5);
    T0 -= 1u;
    PSX_LW(A3, V1, ROM(0480));
    A3 &= 0xF0u;
    RIF(A3 == T1, 0494, 04E4);
    RBLOCK(0494); /* broken: the first entry freed */
    A3 = 0xA0u;
    PSX_SW(A1, A3, ROM(049C));
    PSX_SB(A1 + 10u, 0, ROM(04A4));
    PSX_SW(A1 + 4u, 0, ROM(04A8));
    PSX_SH(A1 + 8u, 0xFFFFu, ROM(04AC));
    T0 = 0xFFFFFFFFu;
    A1 = 0xFFFFFFFFu;
    RBLOCK(04BC); /* and its chain, n entries at most */
    V0 -= 1u;
    V1 = A0 + (A2 << 5);
    PSX_LH(A2, V1 + 8u, ROM(04C4));
    PSX_SW(V1, A3, ROM(04CC));
    PSX_SW(V1 + 4u, 0, ROM(04D0));
    PSX_SH(V1 + 8u, 0xFFFFu, ROM(04D8));
    RIF(V0 != 0, 0504, 04DC);
    RBLOCK(04DC);
    V0 = 1;
    PSX_JUMP(RA);
    RBLOCK(04E4);
    RIF(T0 == T2, 0430, 04EC);
    RBLOCK(04EC);
    PSX_LH(V1, V1 + 8u, ROM(04EC));
    RIF(V1 != T2, 0478, 04FC);
    RBLOCK(04FC);
    V0 = 0;
    PSX_JUMP(RA);
    RBLOCK(0504);
    RIF(A2 == T2, 050C, 04BC);
    RBLOCK(050C);
    V0 = 1;
    PSX_JUMP(RA);
}

/* ---- Predicates of the selective write: 0 selects the word. ---- */

enum {
    C_0514 = PSX_RSPAN(0x0514, 0x0520, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00514) {
    PSX_ENTER(Zovirarodu_func_1FC00514);
    PSX_BLOCK(C_0514);
    V0 = (A0 ^ 0x52u) != 0;
    PSX_JUMP(RA);
}

enum {
    C_0520 = PSX_RSPAN(0x0520, 0x052C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00520) {
    PSX_ENTER(Zovirarodu_func_1FC00520);
    PSX_BLOCK(C_0520);
    V0 = (A0 ^ 0x51u) != 0;
    PSX_JUMP(RA);
}

/* ---- Relocation of bad sector a1 of port a0 with the data a2: the first
 * free replacement entry is marked -2, the data goes to sector 36 + i, then
 * the entry names the bad sector and its table frame is written. ---- */

/* The relocation's frame restored and freed. */
#define POP_052C(pc)         \
    LOAD(RA, 0x3C, pc);      \
    LOAD(S4, 0x38, pc);      \
    LOAD(FP, 0x34, pc);      \
    LOAD(S7, 0x30, pc);      \
    LOAD(S6, 0x2C, pc);      \
    LOAD(S5, 0x28, pc);      \
    LOAD(S3, 0x24, pc);      \
    LOAD(S2, 0x20, pc);      \
    LOAD(S1, 0x1C, pc);      \
    LOAD(S0, 0x18, pc);      \
    SP += 64u

enum {
    C_052C = PSX_RSPAN(0x052C, 0x0570, 0), C_0570 = PSX_RSPAN(0x0570, 0x0574, 0),
    C_0574 = PSX_RSPAN(0x0574, 0x0598, 0), C_0598 = PSX_RSPAN(0x0598, 0x05A0, 0),
    C_05A0 = PSX_RSPAN(0x05A0, 0x05B0, 1), C_05B0 = PSX_RSPAN(0x05B0, 0x05C0, 0),
    C_05C0 = PSX_RSPAN(0x05C0, 0x05F4, 10), C_05F4 = PSX_RSPAN(0x05F4, 0x0610, 1),
    C_0610 = PSX_RSPAN(0x0610, 0x0618, 0), C_0618 = PSX_RSPAN(0x0618, 0x0620, 0),
    C_0620 = PSX_RSPAN(0x0620, 0x0628, 0), C_0628 = PSX_RSPAN(0x0628, 0x0658, 1),
    C_0658 = PSX_RSPAN(0x0658, 0x0668, 0), C_0668 = PSX_RSPAN(0x0668, 0x0674, 0),
    C_0674 = PSX_RSPAN(0x0674, 0x068C, 0), C_068C = PSX_RSPAN(0x068C, 0x0694, 0),
    C_0694 = PSX_RSPAN(0x0694, 0x06C8, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC0052C) {
    PSX_ENTER(Zovirarodu_func_1FC0052C);
    PSX_BLOCK(C_052C);
    FRAME_OPEN(64);
    SAVE(0x38, S4, 0530);
    SAVE(0x1C, S1, 0534);
    SAVE(0x3C, RA, 0538);
    SAVE(0x34, FP, 053C);
    SAVE(0x30, S7, 0540);
    SAVE(0x2C, S6, 0544);
    SAVE(0x28, S5, 0548);
    SAVE(0x24, S3, 054C);
    SAVE(0x20, S2, 0550);
    SAVE(0x18, S0, 0554);
    SAVE(0x10, A1, 0558);
    SAVE(0x14, A2, 055C);
    S1 = A0;
    PORT_OF(S4, S1, 0570, 0574);
    S5 = CARD_TABLE + 80u * S4;
    S3 = CARD_BUFFER_P + 128u * S4;
    S6 = 0xFFFFFFFFu;
    RBLOCK(0598); /* the scan */
    S7 = 0;
    S0 = S5;
    RBLOCK(05A0);
    PSX_LW(V0, S0, ROM(05A0));
    RIF(V0 == S6, 05F4, 05B0);
    RBLOCK(05B0);
    S7 += 1u;
    S0 += 4u;
    RIF(S7 != 20u, 05A0, 05C0);
    RBLOCK(05C0); /* no free entry, or a refused frame write: 0 */
    V0 = 0;
    POP_052C(05C0); /* +10 loads */
    PSX_JUMP(RA);
    RBLOCK(05F4);
    V0 = 0xFFFFFFFEu;
    PSX_SW(S0, V0, ROM(05F8));
    A0 = S1;
    A1 = S7 + 36u;
    LOAD(A2, 0x14, 05FC);
    KCALL(0xB0u, 0x4Eu, 0610);
    RIF(V0 != 0, 0628, 0618);
    RBLOCK(0618);
    RCALL(R_WAIT, 0620);
    RIF(V0 == 0, 0598, 0628);
    RBLOCK(0628);
    LOAD(V0, 0x10, 0628);
    PSX_SW(S0, V0, ROM(0644));
    A0 = S3;
    A1 = 128;
    RCALL(R_CLEAR, 0658);
    A0 = S3;
    A1 = S0;
    A2 = 4;
    RCALL(R_COPY, 0668);
    A0 = S3;
    RCALL(ROM(039C), 0674);
    A0 = S1;
    A1 = S7 + 16u;
    A2 = S3;
    KCALL(0xB0u, 0x4Eu, 068C);
    RIF(V0 == 0, 05C0, 0694);
    RBLOCK(0694); /* the last wait, as a tail call */
    POP_052C(0694); /* +10 loads */
    PSX_JUMP(R_WAIT);
}

/* ---- Format of port a0: the header frame, 15 free directory frames and 20
 * empty replacement-table frames (each keeps the previous frame's bytes
 * past what it sets). v0 = 1, or 0 when a write is refused. ---- */

#define POP_06C8(pc)    \
    LOAD(RA, 0x34, pc); \
    LOAD(FP, 0x30, pc); \
    LOAD(S7, 0x2C, pc); \
    LOAD(S6, 0x28, pc); \
    LOAD(S5, 0x24, pc); \
    LOAD(S4, 0x20, pc); \
    LOAD(S3, 0x1C, pc); \
    LOAD(S2, 0x18, pc); \
    LOAD(S1, 0x14, pc); \
    LOAD(S0, 0x10, pc); \
    SP += 56u

enum {
    C_06C8 = PSX_RSPAN(0x06C8, 0x06F4, 0), C_06F4 = PSX_RSPAN(0x06F4, 0x06F8, 0),
    C_06F8 = PSX_RSPAN(0x06F8, 0x0718, 0), C_0718 = PSX_RSPAN(0x0718, 0x0728, 0),
    C_0728 = PSX_RSPAN(0x0728, 0x0734, 0), C_0734 = PSX_RSPAN(0x0734, 0x0748, 0),
    C_0748 = PSX_RSPAN(0x0748, 0x0750, 0), C_0750 = PSX_RSPAN(0x0750, 0x0758, 0),
    C_0758 = PSX_RSPAN(0x0758, 0x0760, 0), C_0760 = PSX_RSPAN(0x0760, 0x076C, 0),
    C_076C = PSX_RSPAN(0x076C, 0x0790, 0), C_0790 = PSX_RSPAN(0x0790, 0x0798, 0),
    C_0798 = PSX_RSPAN(0x0798, 0x07AC, 0), C_07AC = PSX_RSPAN(0x07AC, 0x07B4, 0),
    C_07B4 = PSX_RSPAN(0x07B4, 0x07BC, 0), C_07BC = PSX_RSPAN(0x07BC, 0x07CC, 0),
    C_07CC = PSX_RSPAN(0x07CC, 0x07D4, 0), C_07D4 = PSX_RSPAN(0x07D4, 0x07E8, 0),
    C_07E8 = PSX_RSPAN(0x07E8, 0x07F0, 0), C_07F0 = PSX_RSPAN(0x07F0, 0x0804, 0),
    C_0804 = PSX_RSPAN(0x0804, 0x080C, 0), C_080C = PSX_RSPAN(0x080C, 0x0814, 0),
    C_0814 = PSX_RSPAN(0x0814, 0x0824, 0), C_0824 = PSX_RSPAN(0x0824, 0x0858, 10),
    C_0858 = PSX_RSPAN(0x0858, 0x0894, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC006C8) {
    PSX_ENTER(Zovirarodu_func_1FC006C8);
    PSX_BLOCK(C_06C8);
    FRAME_OPEN(56);
    SAVE(0x18, S2, 06CC);
    SAVE(0x14, S1, 06D0);
    SAVE(0x34, RA, 06D4);
    SAVE(0x30, FP, 06D8);
    SAVE(0x2C, S7, 06DC);
    SAVE(0x28, S6, 06E0);
    SAVE(0x24, S5, 06E4);
    SAVE(0x20, S4, 06E8);
    SAVE(0x1C, S3, 06EC);
    SAVE(0x10, S0, 06F0);
    S1 = A0;
    PORT_OF(S4, A0, 06F4, 06F8);
    S0 = CARD_BUFFER_P + 128u * S4;
    FP = CARD_DIR + 480u * S4;
    S3 = CARD_TABLE + 80u * S4;
    A0 = S0;
    A1 = 128;
    RCALL(R_CLEAR, 0718);
    V0 = 0x434Du;
    PSX_SH(S0, V0, ROM(071C));
    A0 = S0;
    RCALL(ROM(039C), 0728);
    KCALL(0xB0u, 0x50u, 0734);
    A0 = S1;
    A1 = 0;
    A2 = S0;
    KCALL(0xB0u, 0x4Eu, 0748);
    RIF(V0 == 0, 0858, 0750);
    RBLOCK(0750);
    RCALL(R_WAIT, 0758);
    S2 = 1;
    S5 = 16;
    RBLOCK(0760); /* directory frames 1..15 */
    A0 = FP;
    A1 = 32;
    RCALL(R_CLEAR, 076C);
    V0 = 0xA0u;
    PSX_SW(FP, V0, ROM(0770));
    PSX_SW(FP + 4u, 0, ROM(0774));
    V1 = 0xFFFFu;
    PSX_SH(FP + 8u, V1, ROM(077C));
    A0 = S0;
    A1 = FP;
    A2 = 32;
    RCALL(R_COPY, 0790);
    A0 = S0;
    RCALL(ROM(039C), 0798);
    A0 = S1;
    A1 = S2;
    A2 = S0;
    KCALL(0xB0u, 0x4Eu, 07AC);
    RIF(V0 == 0, 0858, 07B4);
    RBLOCK(07B4);
    RCALL(R_WAIT_RESULT, 07BC);
    S2 += 1u;
    FP += 32u;
    RIF(S2 != S5, 0760, 07CC);
    RBLOCK(07CC);
    S6 = 36;
    S7 = 0xFFFFFFFFu;
    RBLOCK(07D4); /* replacement-table frames 16..35 */
    PSX_SW(S3, S7, ROM(07D4));
    A0 = S0;
    A1 = S3;
    A2 = 4;
    RCALL(R_COPY, 07E8);
    A0 = S0;
    RCALL(ROM(039C), 07F0);
    A0 = S1;
    A1 = S2;
    A2 = S0;
    KCALL(0xB0u, 0x4Eu, 0804);
    RIF(V0 == 0, 0858, 080C);
    RBLOCK(080C);
    RCALL(R_WAIT_RESULT, 0814);
    S2 += 1u;
    S3 += 4u;
    RIF(S2 != S6, 07D4, 0824);
    RBLOCK(0824); /* formatted: 1, through its own epilogue */
    V0 = 1;
    POP_06C8(0828); /* +10 loads */
    PSX_JUMP(RA);
    RBLOCK(0858); /* a refused write: 0 */
    V0 = 0;
    POP_06C8(085C); /* +10 loads */
    PSX_JUMP(RA);
}

/* ---- Checked directory read of port a0, waiting: the header (a card
 * without one is formatted when RAM 0x4BA0 allows it), a copy of it to
 * sector 63, the 15 directory frames, the chain repairs, reference counts
 * that free what no file reaches, the 20 replacement entries. Any refused
 * read, failed wait or bad check byte leaves the cache zeroed and the table
 * all -1 and answers 0. Counts are 15 words at sp+16. ---- */

enum {
    C_0894 = PSX_RSPAN(0x0894, 0x08C0, 0), C_08C0 = PSX_RSPAN(0x08C0, 0x08C4, 0),
    C_08C4 = PSX_RSPAN(0x08C4, 0x08E8, 0), C_08E8 = PSX_RSPAN(0x08E8, 0x08FC, 0),
    C_08FC = PSX_RSPAN(0x08FC, 0x0904, 0), C_0904 = PSX_RSPAN(0x0904, 0x090C, 0),
    C_090C = PSX_RSPAN(0x090C, 0x0914, 0), C_0914 = PSX_RSPAN(0x0914, 0x0920, 1),
    C_0920 = PSX_RSPAN(0x0920, 0x0930, 1), C_0930 = PSX_RSPAN(0x0930, 0x0938, 1),
    C_0938 = PSX_RSPAN(0x0938, 0x0960, 10), C_0960 = PSX_RSPAN(0x0960, 0x096C, 0),
    C_096C = PSX_RSPAN(0x096C, 0x0980, 0), C_0980 = PSX_RSPAN(0x0980, 0x0988, 0),
    C_0988 = PSX_RSPAN(0x0988, 0x0990, 0), C_0990 = PSX_RSPAN(0x0990, 0x099C, 0),
    C_099C = PSX_RSPAN(0x099C, 0x09B8, 0), C_09B8 = PSX_RSPAN(0x09B8, 0x09C0, 0),
    C_09C0 = PSX_RSPAN(0x09C0, 0x09D4, 0), C_09D4 = PSX_RSPAN(0x09D4, 0x09DC, 0),
    C_09DC = PSX_RSPAN(0x09DC, 0x09E4, 0), C_09E4 = PSX_RSPAN(0x09E4, 0x09EC, 0),
    C_09EC = PSX_RSPAN(0x09EC, 0x09F4, 0), C_09F4 = PSX_RSPAN(0x09F4, 0x09FC, 0),
    C_09FC = PSX_RSPAN(0x09FC, 0x0A0C, 0), C_0A0C = PSX_RSPAN(0x0A0C, 0x0A1C, 0),
    C_0A1C = PSX_RSPAN(0x0A1C, 0x0A24, 0), C_0A24 = PSX_RSPAN(0x0A24, 0x0A34, 0),
    C_0A34 = PSX_RSPAN(0x0A34, 0x0A3C, 0), C_0A3C = PSX_RSPAN(0x0A3C, 0x0A48, 0),
    C_0A48 = PSX_RSPAN(0x0A48, 0x0A58, 0), C_0A58 = PSX_RSPAN(0x0A58, 0x0A60, 0),
    C_0A60 = PSX_RSPAN(0x0A60, 0x0A74, 0), C_0A74 = PSX_RSPAN(0x0A74, 0x0A7C, 0),
    C_0A7C = PSX_RSPAN(0x0A7C, 0x0A8C, 1), C_0A8C = PSX_RSPAN(0x0A8C, 0x0A98, 0),
    C_0A98 = PSX_RSPAN(0x0A98, 0x0AB4, 1), C_0AB4 = PSX_RSPAN(0x0AB4, 0x0AB8, 0),
    C_0AB8 = PSX_RSPAN(0x0AB8, 0x0AD0, 1), C_0AD0 = PSX_RSPAN(0x0AD0, 0x0AE8, 0),
    C_0AE8 = PSX_RSPAN(0x0AE8, 0x0AF8, 2), C_0AF8 = PSX_RSPAN(0x0AF8, 0x0B08, 0),
    C_0B08 = PSX_RSPAN(0x0B08, 0x0B18, 0), C_0B18 = PSX_RSPAN(0x0B18, 0x0B20, 0),
    C_0B20 = PSX_RSPAN(0x0B20, 0x0B30, 1), C_0B30 = PSX_RSPAN(0x0B30, 0x0B44, 0),
    C_0B44 = PSX_RSPAN(0x0B44, 0x0B54, 0), C_0B54 = PSX_RSPAN(0x0B54, 0x0B5C, 0),
    C_0B5C = PSX_RSPAN(0x0B5C, 0x0B70, 0), C_0B70 = PSX_RSPAN(0x0B70, 0x0B78, 0),
    C_0B78 = PSX_RSPAN(0x0B78, 0x0B80, 0), C_0B80 = PSX_RSPAN(0x0B80, 0x0B88, 0),
    C_0B88 = PSX_RSPAN(0x0B88, 0x0B90, 0), C_0B90 = PSX_RSPAN(0x0B90, 0x0B98, 0),
    C_0B98 = PSX_RSPAN(0x0B98, 0x0BB0, 1), C_0BB0 = PSX_RSPAN(0x0BB0, 0x0BC4, 0),
    C_0BC4 = PSX_RSPAN(0x0BC4, 0x0BCC, 0), C_0BCC = PSX_RSPAN(0x0BCC, 0x0BD8, 0),
    C_0BD8 = PSX_RSPAN(0x0BD8, 0x0BE8, 0), C_0BE8 = PSX_RSPAN(0x0BE8, 0x0BF0, 0),
    C_0BF0 = PSX_RSPAN(0x0BF0, 0x0C08, 0), C_0C08 = PSX_RSPAN(0x0C08, 0x0C24, 0),
    C_0C24 = PSX_RSPAN(0x0C24, 0x0C48, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC00894) {
    PSX_ENTER(Zovirarodu_func_1FC00894);
    PSX_BLOCK(C_0894);
    FRAME_OPEN(120);
    SAVE(0x60, S4, 0898);
    SAVE(0x74, RA, 089C);
    SAVE(0x70, FP, 08A0);
    SAVE(0x6C, S7, 08A4);
    SAVE(0x68, S6, 08A8);
    SAVE(0x64, S5, 08AC);
    SAVE(0x5C, S3, 08B0);
    SAVE(0x58, S2, 08B4);
    SAVE(0x54, S1, 08B8);
    SAVE(0x50, S0, 08BC);
    S4 = A0;
    PORT_OF(S5, A0, 08C0, 08C4);
    S0 = CARD_DIR + 480u * S5;
    S1 = CARD_BUFFER_P + 128u * S5;
    S2 = CARD_TABLE + 80u * S5;
    KCALL(0xB0u, 0x50u, 08E8);
    A0 = S4;
    A1 = 0;
    A2 = S1;
    KCALL(0xB0u, 0x4Fu, 08FC);
    RIF(V0 == 0, 0BC4, 0904);
    RBLOCK(0904);
    RCALL(R_WAIT, 090C);
    RIF(V0 == 0, 0BC4, 0914);
    RBLOCK(0914); /* the header */
    PSX_LBU(V1, S1);
    V0 = 0x4Du;
    RIF(V1 != V0, 0930, 0920);
    RBLOCK(0920);
    PSX_LBU(V1, S1 + 1u);
    V0 = 0x43u;
    RIF(V1 == V0, 0960, 0930);
    RBLOCK(0930);
    PSX_LW(V0, CARD_FORMAT_FLAG, ROM(0930));
    RIF(V0 == 0, 0BC4, 0938);
    RBLOCK(0938); /* no header, formatting allowed: the format answers */
    A0 = S4;
    POP_FRAME120(0938); /* +10 loads */
    PSX_JUMP(ROM(06C8));
    RBLOCK(0960);
    KCALL(0xB0u, 0x50u, 096C);
    A0 = S4;
    A1 = 63;
    A2 = S1;
    KCALL(0xB0u, 0x4Eu, 0980);
    RCALL(R_WAIT, 0988);
    S3 = 0;
    S6 = S0;
    RBLOCK(0990); /* the cache entries free, the next word 0 */
    A0 = S6;
    A1 = 32;
    RCALL(R_CLEAR, 099C);
    V0 = 0xA0u;
    PSX_SW(S6, V0, ROM(09A0));
    PSX_SW(S6 + 4u, 0, ROM(09A4));
    S3 += 1u;
    S6 += 32u;
    RIF(S3 != 15u, 0990, 09B8);
    RBLOCK(09B8);
    S3 = 1;
    S6 = S0;
    RBLOCK(09C0); /* directory frames 1..15 */
    A0 = S4;
    A1 = S3;
    A2 = S1;
    KCALL(0xB0u, 0x4Fu, 09D4);
    RIF(V0 == 0, 0BC4, 09DC);
    RBLOCK(09DC);
    RCALL(R_WAIT, 09E4);
    RIF(V0 == 0, 0BC4, 09EC);
    RBLOCK(09EC);
    A0 = S1;
    RCALL(ROM(03C4), 09F4);
    RIF(V0 == 0, 0BC4, 09FC);
    RBLOCK(09FC);
    A0 = S6;
    A1 = S1;
    A2 = 32;
    RCALL(R_COPY, 0A0C);
    S3 += 1u;
    S6 += 32u;
    RIF(S3 != 16u, 09C0, 0A1C);
    RBLOCK(0A1C); /* chain repairs: 0x52 in the count word */
    S3 = 0;
    S7 = SP + 16u;
    RBLOCK(0A24);
    PSX_SW(S7, 0, ROM(0A24));
    A0 = S5;
    A1 = S3;
    RCALL(ROM(03F8), 0A34);
    V1 = 1;
    RIF(V0 != V1, 0A48, 0A3C);
    RBLOCK(0A3C);
    V0 = 0x52u;
    PSX_SW(S7, V0, ROM(0A40));
    RBLOCK(0A48);
    S3 += 1u;
    S7 += 4u;
    RIF(S3 != 15u, 0A24, 0A58);
    RBLOCK(0A58);
    V0 = 0;
    RBLOCK(0A60);
    PSX_SW(SP + 16u + 4u * V0, 0, ROM(0A64));
    V0 += 1u;
    RIF(V0 != 15u, 0A60, 0A74);
    RBLOCK(0A74); /* reference counts from every first block */
    S3 = 0;
    S6 = S0;
    RBLOCK(0A7C);
    PSX_LW(V0, S6, ROM(0A7C));
    V1 = 0x51u;
    RIF(V0 == V1, 0A98, 0A8C);
    RBLOCK(0A8C);
    V1 = 0xA1u;
    RIF(V0 != V1, 0B08, 0A98);
    RBLOCK(0A98);
    V0 = 1;
    PSX_SW(SP + 16u + 4u * S3, V0, ROM(0AA0));
    PSX_LW(V0, S6 + 4u, ROM(0AA4));
    BLOCKS_OF(V0, 0AB4, 0AB8);
    V0 -= 1u;
    PSX_LH(A0, S6 + 8u, ROM(0AC0));
    RIF((int32_t)V0 <= 0, 0B08, 0AD0);
    RBLOCK(0AD0);
    RIF(A0 == 0xFFFFFFFFu, 0B08, 0AE8);
    RBLOCK(0AE8);
    T0 = SP + 16u + 4u * A0;
    PSX_LW(V1, T0, ROM(0AEC));
    A1 = S0 + (A0 << 5);
    PSX_LH(A0, A1 + 8u, ROM(0AF4));
    RBLOCK(0AF8);
    V1 += 1u;
    PSX_SW(T0, V1, ROM(0AF8));
    V0 -= 1u;
    RIF((int32_t)V0 > 0, 0AD0, 0B08);
    RBLOCK(0B08);
    S3 += 1u;
    S6 += 32u;
    RIF(S3 != 15u, 0A7C, 0B18);
    RBLOCK(0B18); /* entries nothing reaches are freed */
    S3 = 0;
    S6 = S0;
    RBLOCK(0B20);
    PSX_LW(V0, SP + 16u + 4u * S3, ROM(0B24));
    RIF(V0 != 0, 0B44, 0B30);
    RBLOCK(0B30);
    V1 = 0xA0u;
    PSX_SW(S6 + 4u, 0, ROM(0B30));
    PSX_SW(S6, V1, ROM(0B38));
    PSX_SH(S6 + 8u, 0xFFFFu, ROM(0B40));
    RBLOCK(0B44);
    S3 += 1u;
    S6 += 32u;
    RIF(S3 != 15u, 0B20, 0B54);
    RBLOCK(0B54);
    S3 = 16;
    S6 = S2;
    RBLOCK(0B5C); /* replacement-table frames 16..35 */
    A0 = S4;
    A1 = S3;
    A2 = S1;
    KCALL(0xB0u, 0x4Fu, 0B70);
    RIF(V0 == 0, 0BC4, 0B78);
    RBLOCK(0B78);
    RCALL(R_WAIT, 0B80);
    RIF(V0 == 0, 0BC4, 0B88);
    RBLOCK(0B88);
    A0 = S1;
    RCALL(ROM(03C4), 0B90);
    RIF(V0 == 0, 0BC4, 0B98);
    RBLOCK(0B98);
    PSX_LW(V1, S1, ROM(0B98));
    PSX_SW(S6, V1, ROM(0BA0));
    S3 += 1u;
    S6 += 4u;
    RIF(S3 != 36u, 0B5C, 0BB0);
    RBLOCK(0BB0);
    RGOTO(0C24);
    RBLOCK(0BC4); /* failure: entries zeroed, table all -1 */
    S3 = 0;
    S6 = S0;
    RBLOCK(0BCC);
    A0 = S6;
    A1 = 32;
    RCALL(R_CLEAR, 0BD8);
    S3 += 1u;
    S6 += 32u;
    RIF(S3 != 15u, 0BCC, 0BE8);
    RBLOCK(0BE8);
    V0 = 0;
    V1 = 0xFFFFFFFFu;
    RBLOCK(0BF0);
    PSX_SW(S2 + 4u * V0, V1, ROM(0BF8));
    V0 += 1u;
    RIF(V0 != 20u, 0BF0, 0C08);
    RBLOCK(0C08);
    V0 = 0;
    RBLOCK(0C24);
    POP_FRAME120(0C24); /* +10 loads */
    PSX_JUMP(RA);
}

/* ---- Reset of both ports: no request, no formatting, the card events
 * reset, every cache entry free, then both directories read (v0 = 0). ---- */

enum {
    C_0C48 = PSX_RSPAN(0x0C48, 0x0C70, 0), C_0C70 = PSX_RSPAN(0x0C70, 0x0C80, 0),
    C_0C80 = PSX_RSPAN(0x0C80, 0x0C8C, 0), C_0C8C = PSX_RSPAN(0x0C8C, 0x0C98, 0),
    C_0C98 = PSX_RSPAN(0x0C98, 0x0CB8, 0), C_0CB8 = PSX_RSPAN(0x0CB8, 0x0CC4, 0),
    C_0CC4 = PSX_RSPAN(0x0CC4, 0x0CD0, 0), C_0CD0 = PSX_RSPAN(0x0CD0, 0x0CFC, 5),
};
PSX_ROUTINE(Zovirarodu_func_1FC00C48) {
    PSX_ENTER(Zovirarodu_func_1FC00C48);
    PSX_BLOCK(C_0C48);
    FRAME_OPEN(40);
    SAVE(0x14, S1, 0C4C);
    SAVE(0x10, S0, 0C50);
    SAVE(0x1C, S3, 0C54);
    SAVE(0x18, S2, 0C58);
    SAVE(0x20, RA, 0C5C);
    PSX_SW(CARD_REQ_STATE, 0, ROM(0C60));
    PSX_SW(CARD_REQ_STATE + 4u, 0, ROM(0C64));
    PSX_SW(CARD_FORMAT_FLAG, 0, ROM(0C68));
    RCALL(R_RESET_EVENTS, 0C70);
    S0 = CARD_DIR;
    S1 = CARD_DIR + 15u * 32u;
    S2 = 0xA0u;
    S3 = 0xFFFFu;
    RBLOCK(0C80);
    A0 = S0;
    A1 = 32;
    RCALL(R_CLEAR, 0C8C);
    A0 = S0 + 480u;
    A1 = 32;
    RCALL(R_CLEAR, 0C98);
    PSX_SW(S0, S2, ROM(0C98));
    PSX_SH(S0 + 8u, S3, ROM(0C9C));
    PSX_SW(S0 + 4u, 0, ROM(0CA0));
    PSX_SW(S0 + 480u, S2, ROM(0CA4));
    PSX_SH(S0 + 488u, S3, ROM(0CA8));
    PSX_SW(S0 + 484u, 0, ROM(0CAC));
    S0 += 32u;
    RIF(S0 != S1, 0C80, 0CB8);
    RBLOCK(0CB8);
    A0 = 0x00u;
    RCALL(ROM(0894), 0CC4);
    A0 = 0x10u;
    RCALL(ROM(0894), 0CD0);
    LOAD(RA, 0x20, 0CD0);
    LOAD(S3, 0x1C, 0CD4);
    LOAD(S2, 0x18, 0CD8);
    LOAD(S1, 0x14, 0CDC);
    LOAD(S0, 0x10, 0CE0);
    SP += 40u;
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Information request of port a0 (request state 1 while it runs; the
 * callback moves it on). v0 = 1 accepted, 0 refused. ---- */

enum {
    C_0CFC = PSX_RSPAN(0x0CFC, 0x0D10, 0), C_0D10 = PSX_RSPAN(0x0D10, 0x0D14, 0),
    C_0D14 = PSX_RSPAN(0x0D14, 0x0D38, 0), C_0D38 = PSX_RSPAN(0x0D38, 0x0D40, 0),
    C_0D40 = PSX_RSPAN(0x0D40, 0x0D48, 0), C_0D48 = PSX_RSPAN(0x0D48, 0x0D60, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC00CFC) {
    PSX_ENTER(Zovirarodu_func_1FC00CFC);
    PSX_BLOCK(C_0CFC);
    FRAME_OPEN(24);
    SAVE(0x10, S0, 0D00);
    SAVE(0x14, RA, 0D04);
    PORT_OF(V1, A0, 0D10, 0D14);
    S0 = CARD_REQ_STATE + 4u * V1;
    V0 = 1;
    PSX_SW(S0, V0, ROM(0D2C));
    KCALL(0xB0u, 0x4Du, 0D38);
    RIF(V0 != 0, 0D48, 0D40);
    RBLOCK(0D40);
    PSX_SW(S0, 0, ROM(0D40));
    RBLOCK(0D48);
    V0 = V0 != 0;
    LOAD(RA, 0x14, 0D4C);
    LOAD(S0, 0x10, 0D50);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Selective directory write of port a0: frame i + 1 for every word i
 * of a3 that the predicate a2 answers 0 for, each waited for, then an
 * information request waited for. A failure resumes the context a1 with 1
 * and does not return. ---- */

#define POP_0D60(pc)    \
    LOAD(RA, 0x2C, pc); \
    LOAD(S7, 0x30, pc); \
    LOAD(S6, 0x34, pc); \
    LOAD(S5, 0x10, pc); \
    LOAD(S4, 0x14, pc); \
    LOAD(S3, 0x24, pc); \
    LOAD(S2, 0x20, pc); \
    LOAD(S1, 0x1C, pc); \
    LOAD(S0, 0x18, pc); \
    SP += 56u

enum {
    C_0D60 = PSX_RSPAN(0x0D60, 0x0D94, 0), C_0D94 = PSX_RSPAN(0x0D94, 0x0D98, 0),
    C_0D98 = PSX_RSPAN(0x0D98, 0x0DB4, 0), C_0DB4 = PSX_RSPAN(0x0DB4, 0x0DC4, 1),
    C_0DC4 = PSX_RSPAN(0x0DC4, 0x0DCC, 0), C_0DCC = PSX_RSPAN(0x0DCC, 0x0DDC, 0),
    C_0DDC = PSX_RSPAN(0x0DDC, 0x0DE4, 0), C_0DE4 = PSX_RSPAN(0x0DE4, 0x0DF8, 0),
    C_0DF8 = PSX_RSPAN(0x0DF8, 0x0E00, 0), C_0E00 = PSX_RSPAN(0x0E00, 0x0E08, 0),
    C_0E08 = PSX_RSPAN(0x0E08, 0x0E2C, 0), C_0E2C = PSX_RSPAN(0x0E2C, 0x0E3C, 0),
    C_0E3C = PSX_RSPAN(0x0E3C, 0x0E44, 0), C_0E44 = PSX_RSPAN(0x0E44, 0x0E4C, 0),
    C_0E4C = PSX_RSPAN(0x0E4C, 0x0E54, 0), C_0E54 = PSX_RSPAN(0x0E54, 0x0E5C, 0),
    C_0E5C = PSX_RSPAN(0x0E5C, 0x0E88, 9), C_0E88 = PSX_RSPAN(0x0E88, 0x0E98, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC00D60) {
    PSX_ENTER(Zovirarodu_func_1FC00D60);
    PSX_BLOCK(C_0D60);
    FRAME_OPEN(56);
    SAVE(0x10, S5, 0D64);
    SAVE(0x14, S4, 0D68);
    SAVE(0x18, S0, 0D6C);
    SAVE(0x2C, RA, 0D70);
    SAVE(0x30, S7, 0D74);
    SAVE(0x34, S6, 0D78);
    SAVE(0x24, S3, 0D7C);
    SAVE(0x20, S2, 0D80);
    SAVE(0x1C, S1, 0D84);
    SAVE(0x3C, A1, 0D88);
    S5 = A0;
    S6 = A2;
    S7 = A3;
    PORT_OF(S4, A0, 0D94, 0D98);
    S1 = CARD_DIR + 480u * S4;
    S2 = CARD_BUFFER_P + 128u * S4;
    S0 = 0;
    RBLOCK(0DB4);
    PSX_LW(A0, S7 + 4u * S0, ROM(0DB8));
    RCALL(S6, 0DC4);
    RIF(V0 != 0, 0E2C, 0DCC);
    RBLOCK(0DCC);
    A0 = S2;
    A1 = S1;
    A2 = 32;
    RCALL(R_COPY, 0DDC);
    A0 = S2;
    RCALL(ROM(039C), 0DE4);
    A0 = S5;
    A1 = S0 + 1u;
    A2 = S2;
    KCALL(0xB0u, 0x4Eu, 0DF8);
    RIF(V0 == 0, 0E88, 0E00);
    RBLOCK(0E00);
    RCALL(R_WAIT, 0E08);
    RIF(V0 == 0, 0E88, 0E2C);
    RBLOCK(0E2C);
    S0 += 1u;
    S1 += 32u;
    RIF(S0 != 15u, 0DB4, 0E3C);
    RBLOCK(0E3C);
    A0 = S5;
    RCALL(ROM(0CFC), 0E44);
    RIF(V0 == 0, 0E88, 0E4C);
    RBLOCK(0E4C);
    RCALL(R_WAIT, 0E54);
    RIF(V0 == 0, 0E88, 0E5C);
    RBLOCK(0E5C);
    POP_0D60(0E5C); /* +9 loads */
    PSX_JUMP(RA);
    RBLOCK(0E88); /* failure: back to the caller's saved context with 1, a
                   * jump, as the restore never returns */
    LOAD(A0, 0x3C, 0E88);
    A1 = 1;
    PSX_JUMP(R_RESTORE_CONTEXT);
}
