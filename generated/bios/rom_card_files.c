/* The memory-card file system: name search with '?', open and create,
 * delete, rename, the directory listing (first and next entry), the sector
 * of a file position through its block chain and the replacement table,
 * and read and write, waiting sector by sector or continued by the card
 * callback. Failures leave their code in the file control block (+0x18):
 * 2 not found, 16 busy or the card failed, 17 exists, 22 bad position, 28
 * no room. */
#include "rom_card_layout.h"

#define FCB_MODE 0x00u
#define FCB_UNIT 0x04u
#define FCB_POS 0x10u
#define FCB_ERROR 0x18u
#define FCB_SIZE 0x20u
#define FCB_FIRST 0x24u
#define NAME_FIELD 22u /* entry + 10 .. entry + 31 */

/* ---- Name search of port a0 from entry a1 for the pattern a2: the first
 * file (0x51, or 0xA1 when C0 0x1D answers nonzero) whose name matches,
 * '?' matching any character and the name's end; v0 = its index (also at
 * RAM 0x51F0) or -1. ---- */

enum {
    C_1A84 = PSX_RSPAN(0x1A84, 0x1AB4, 0), C_1AB4 = PSX_RSPAN(0x1AB4, 0x1AB8, 0),
    C_1AB8 = PSX_RSPAN(0x1AB8, 0x1AE8, 0), C_1AE8 = PSX_RSPAN(0x1AE8, 0x1AF4, 0),
    C_1AF4 = PSX_RSPAN(0x1AF4, 0x1AFC, 0), C_1AFC = PSX_RSPAN(0x1AFC, 0x1B04, 0),
    C_1B04 = PSX_RSPAN(0x1B04, 0x1B10, 1), C_1B10 = PSX_RSPAN(0x1B10, 0x1B18, 0),
    C_1B18 = PSX_RSPAN(0x1B18, 0x1B24, 0), C_1B24 = PSX_RSPAN(0x1B24, 0x1B2C, 0),
    C_1B2C = PSX_RSPAN(0x1B2C, 0x1B34, 0), C_1B34 = PSX_RSPAN(0x1B34, 0x1B3C, 1),
    C_1B3C = PSX_RSPAN(0x1B3C, 0x1B44, 0), C_1B44 = PSX_RSPAN(0x1B44, 0x1B4C, 0),
    C_1B4C = PSX_RSPAN(0x1B4C, 0x1B5C, 2),
    C_1B5C = PSX_RSPAN(0x1B5C, 0x1B64, 0), C_1B64 = PSX_RSPAN(0x1B64, 0x1B6C, 0),
    C_1B6C = PSX_RSPAN(0x1B6C, 0x1B74, 0), C_1B74 = PSX_RSPAN(0x1B74, 0x1BA8, 8),
    C_1BA8 = PSX_RSPAN(0x1BA8, 0x1BB0, 0), C_1BB0 = PSX_RSPAN(0x1BB0, 0x1BB8, 0),
    C_1BB8 = PSX_RSPAN(0x1BB8, 0x1BC4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC01A84) {
    PSX_ENTER(Zovirarodu_func_1FC01A84);
    PSX_BLOCK(C_1A84);
    SP -= 48u;
    SAVE(16, S0, 1A88);
    SAVE(20, S1, 1A8C);
    SAVE(24, S2, 1A90);
    SAVE(28, S3, 1A94);
    SAVE(32, S4, 1A98);
    SAVE(36, S5, 1A9C);
    SAVE(40, S6, 1AA0);
    SAVE(44, RA, 1AA4);
    S2 = A2;
    S0 = A1;
    PORT_OF(V1, A0, 1AB4, 1AB8);
    S1 = CARD_DIR + ((V1 * 15u + S0) << 5);
    S3 = 0xC0u;
    S4 = 0x3Fu;
    S5 = 0xA1u;
    S6 = 0x51u;
    RBLOCK(1AE8);
    T1 = 0x1Du;
    RIF((int32_t)S0 > 14, 1AF4, 1AFC);
    RBLOCK(1AF4);
    V0 = 0xFFFFFFFFu;
    RGOTO(1B74);
    RBLOCK(1AFC);
    RCALL(S3, 1B04);
    PSX_LW(V1, S1, ROM(1B04));
    RIF(V0 != 0, 1B24, 1B10);
    RBLOCK(1B10);
    RIF(V1 == S6, 1B2C, 1B18);
    RBLOCK(1B18); /* the next entry */
    S0 += 1u;
    S1 += 32u;
    RGOTO(1AE8);
    RBLOCK(1B24);
    RIF(V1 != S5, 1B18, 1B2C);
    RBLOCK(1B2C);
    V1 = S1 + 10u;
    V0 = 0;
    RBLOCK(1B34);
    PSX_LB(A0, V1 + V0);
    RIF(A0 == 0, 1B44, 1B3C);
    RBLOCK(1B3C);
    V0 += 1u;
    RGOTO(1B34);
    RBLOCK(1B44); /* an empty name is passed over; the compare's pointers */
    A0 = S1 + 10u;
    A1 = S2;
    RIF(V0 == 0, 1B18, 1B4C);
    RBLOCK(1B4C); /* the compare, one character of each a pass */
    PSX_LB(V0, A0);
    PSX_LB(V1, A1);
    RIF(V0 != 0, 1BA8, 1B5C);
    RBLOCK(1B5C);
    RIF(V1 == 0, 1B6C, 1B64);
    RBLOCK(1B64);
    RIF(V1 == S4, 1B6C, 1B18);
    RBLOCK(1B6C);
    PSX_SW(CARD_FOUND, S0, ROM(1B70));
    V0 = S0;
    RBLOCK(1B74);
    LOAD(RA, 44, 1B74);
    LOAD(S6, 40, 1B78);
    LOAD(S5, 36, 1B7C);
    LOAD(S4, 32, 1B80);
    LOAD(S3, 28, 1B84);
    LOAD(S2, 24, 1B88);
    LOAD(S1, 20, 1B8C);
    LOAD(S0, 16, 1B90);
    SP += 48u;
    PSX_JUMP(RA);
    RBLOCK(1BA8);
    RIF(V1 == S4, 1BB8, 1BB0);
    RBLOCK(1BB0);
    RIF(V0 == V1, 1BB8, 1B18);
    RBLOCK(1BB8);
    A0 += 1u;
    A1 += 1u;
    RGOTO(1B4C);
}

/* ---- Open (a0 = file control block, a1 = name, a2 = mode): an existing
 * file, or with mode bit 0x200 a new one of mode >> 16 blocks (one at
 * least) in the first free entries, committed to the card. A failed commit
 * frees the entries it took (error 16). v0 = 0, or 1 with the error. The
 * allocation array is 15 words at sp+16. ---- */

#define OPEN_ARRAY (SP + 16u)

enum {
    C_1BC4 = PSX_RSPAN(0x1BC4, 0x1C10, 1), C_1C10 = PSX_RSPAN(0x1C10, 0x1C14, 0),
    C_1C14 = PSX_RSPAN(0x1C14, 0x1C38, 1), C_1C38 = PSX_RSPAN(0x1C38, 0x1C40, 0),
    C_1C40 = PSX_RSPAN(0x1C40, 0x1C48, 0), C_1C48 = PSX_RSPAN(0x1C48, 0x1C54, 0),
    C_1C54 = PSX_RSPAN(0x1C54, 0x1C5C, 0), C_1C5C = PSX_RSPAN(0x1C5C, 0x1C7C, 0),
    C_1C7C = PSX_RSPAN(0x1C7C, 0x1C88, 0), C_1C88 = PSX_RSPAN(0x1C88, 0x1C98, 0),
    C_1C98 = PSX_RSPAN(0x1C98, 0x1CA4, 0), C_1CA4 = PSX_RSPAN(0x1CA4, 0x1CBC, 0),
    C_1CBC = PSX_RSPAN(0x1CBC, 0x1CD0, 1), C_1CD0 = PSX_RSPAN(0x1CD0, 0x1CD4, 0),
    C_1CD4 = PSX_RSPAN(0x1CD4, 0x1CE0, 0), C_1CE0 = PSX_RSPAN(0x1CE0, 0x1CF4, 0),
    C_1CF4 = PSX_RSPAN(0x1CF4, 0x1D00, 0), C_1D00 = PSX_RSPAN(0x1D00, 0x1D14, 1),
    C_1D14 = PSX_RSPAN(0x1D14, 0x1D28, 0), C_1D28 = PSX_RSPAN(0x1D28, 0x1D40, 1),
    C_1D40 = PSX_RSPAN(0x1D40, 0x1D4C, 1), C_1D4C = PSX_RSPAN(0x1D4C, 0x1D50, 0),
    C_1D50 = PSX_RSPAN(0x1D50, 0x1D64, 0), C_1D64 = PSX_RSPAN(0x1D64, 0x1D6C, 0),
    C_1D6C = PSX_RSPAN(0x1D6C, 0x1D7C, 0), C_1D7C = PSX_RSPAN(0x1D7C, 0x1D8C, 0),
    C_1D8C = PSX_RSPAN(0x1D8C, 0x1D90, 0), C_1D90 = PSX_RSPAN(0x1D90, 0x1DAC, 0),
    C_1DAC = PSX_RSPAN(0x1DAC, 0x1DCC, 4), C_1DCC = PSX_RSPAN(0x1DCC, 0x1DD0, 0),
    C_1DD0 = PSX_RSPAN(0x1DD0, 0x1DEC, 1), C_1DEC = PSX_RSPAN(0x1DEC, 0x1E0C, 1),
    C_1E0C = PSX_RSPAN(0x1E0C, 0x1E14, 0), C_1E14 = PSX_RSPAN(0x1E14, 0x1E18, 0),
    C_1E18 = PSX_RSPAN(0x1E18, 0x1E24, 1), C_1E24 = PSX_RSPAN(0x1E24, 0x1E38, 0),
    C_1E38 = PSX_RSPAN(0x1E38, 0x1E40, 0), C_1E40 = PSX_RSPAN(0x1E40, 0x1E48, 0),
    C_1E48 = PSX_RSPAN(0x1E48, 0x1E58, 0), C_1E58 = PSX_RSPAN(0x1E58, 0x1E64, 0),
    C_1E64 = PSX_RSPAN(0x1E64, 0x1E70, 0), C_1E70 = PSX_RSPAN(0x1E70, 0x1E78, 0),
    C_1E78 = PSX_RSPAN(0x1E78, 0x1E7C, 0), C_1E7C = PSX_RSPAN(0x1E7C, 0x1EAC, 10),
    C_1EAC = PSX_RSPAN(0x1EAC, 0x1EB8, 0), C_1EB8 = PSX_RSPAN(0x1EB8, 0x1EC4, 0),
    C_1EC4 = PSX_RSPAN(0x1EC4, 0x1ED4, 0), C_1ED4 = PSX_RSPAN(0x1ED4, 0x1EE0, 0),
    C_1EE0 = PSX_RSPAN(0x1EE0, 0x1EEC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC01BC4) {
    PSX_ENTER(Zovirarodu_func_1FC01BC4);
    PSX_BLOCK(C_1BC4);
    SP -= 136u;
    SAVE(96, S0, 1BC8);
    SAVE(100, S1, 1BCC);
    SAVE(104, S2, 1BD0);
    SAVE(108, S3, 1BD4);
    SAVE(112, S4, 1BD8);
    SAVE(116, S5, 1BDC);
    SAVE(120, S6, 1BE0);
    SAVE(124, S7, 1BE4);
    SAVE(128, FP, 1BE8);
    SAVE(132, RA, 1BEC);
    S1 = A0;
    PSX_LW(S2, A0 + FCB_UNIT, ROM(1BF4));
    S4 = A1;
    S7 = A2;
    V0 = 16;
    PSX_SW(S1 + FCB_ERROR, V0, ROM(1C04));
    PORT_OF(S0, S2, 1C10, 1C14);
    PSX_LW(S3, CARD_REQ_STATE + (S0 << 2), ROM(1C24));
    RIF(S3 != 0, 1E78, 1C38);
    RBLOCK(1C38);
    RCALL(R_RESET_EVENTS, 1C40);
    RIF((S7 & 0x8000u) != 0, 1C5C, 1C48);
    RBLOCK(1C48);
    A0 = S2;
    RCALL(ROM(1830), 1C54);
    RIF(V0 == 0, 1E78, 1C5C);
    RBLOCK(1C5C);
    S6 = CARD_DIR + S0 * 480u;
    T1 = 0x1Au;
    RIF((S7 & 0x200u) == 0, 1EB8, 1C7C);
    RBLOCK(1C7C); /* create */
    A0 = 0;
    RCALL(0xC0u, 1C88);
    A0 = S2;
    A1 = 0;
    A2 = S4;
    RCALL(ROM(1A84), 1C98);
    T0 = V0;
    RIF(V0 != 0xFFFFFFFFu, 1E70, 1CA4);
    RBLOCK(1CA4); /* the free entries counted, the array cleared */
    V1 = S6;
    A0 = 0;
    A1 = 0;
    RBLOCK(1CBC);
    PSX_SW(OPEN_ARRAY + (A1 << 2), 0, ROM(1CBC));
    PSX_LW(V0, V1, ROM(1CC0));
    V0 &= 0xF0u;
    RIF(V0 != 0xA0u, 1CD4, 1CD0);
    RBLOCK(1CD0);
    A0 += 1u;
    RBLOCK(1CD4);
    A1 += 1u;
    V1 += 32u;
    RIF(A1 != 15u, 1CBC, 1CE0);
    RBLOCK(1CE0);
    A3 = S7 >> 16;
    V0 = A3 << 13;
    PSX_SW(S1 + FCB_SIZE, V0, ROM(1CF0));
    RIF(A0 < A3, 1EAC, 1CF4);
    RBLOCK(1CF4); /* allocation in index order */
    FP = 0;
    A2 = 0;
    S0 = 0xFFFFFFFFu;
    T0 = 0xFFFFFFFFu;
    V1 = S6;
    RBLOCK(1D00);
    PSX_LW(V0, V1, ROM(1D00));
    V0 &= 0xF0u;
    RIF(V0 != 0xA0u, 1E48, 1D14);
    RBLOCK(1D14);
    RIF(A2 != 0, 1DEC, 1D28);
    RBLOCK(1D28); /* the first block: state, size, name */
    V0 = 0x51u;
    PSX_SW(V1, V0, ROM(1D28));
    PSX_LW(V0, S1 + FCB_SIZE, ROM(1D30));
    PSX_SW(V1 + 4u, V0, ROM(1D34));
    T2 = V1 + 10u;
    T3 = S4;
    T4 = 0;
    RBLOCK(1D40);
    PSX_LBU(V0, T3);
    RIF(V0 == 0, 1D50, 1D4C);
    RBLOCK(1D4C);
    T3 += 1u;
    RBLOCK(1D50);
    PSX_SB(T2, V0, ROM(1D5C));
    T2 += 1u;
    T4 += 1u;
    RIF(T4 != 20u, 1D40, 1D64);
    RBLOCK(1D64);
    V0 = 0x51u;
    PSX_SW(OPEN_ARRAY + (FP << 2), V0, ROM(1D64));
    S0 = FP;
    RBLOCK(1D6C); /* after each block */
    V0 = A2 + 1u;
    RIF(V0 < A3, 1E64, 1D7C);
    RBLOCK(1D7C); /* the last block */
    PSX_SH(V1 + 8u, 0xFFFFu, ROM(1D84));
    RIF(A2 == 0, 1D90, 1D8C);
    RBLOCK(1D8C);
    V0 = 0x53u;
    PSX_SW(V1, V0, ROM(1D8C));
    RBLOCK(1D90); /* commit */
    SAVE(80, A2, 1D90);
    SAVE(84, A3, 1D94);
    SAVE(88, V1, 1D98);
    SAVE(92, T0, 1D9C);
    A0 = S2;
    A1 = OPEN_ARRAY;
    RCALL(ROM(175C), 1DAC);
    LOAD(A2, 80, 1DAC);
    LOAD(A3, 84, 1DB0);
    LOAD(V1, 88, 1DB4);
    LOAD(T0, 92, 1DB8);
    T1 = 0xA0u;
    T2 = 0xFFFFFFFFu;
    T3 = 16;
    RIF(V0 == 0, 1DCC, 1E14);
    RBLOCK(1DCC);
    RBLOCK(1DD0); /* opened: first block, position 0, error 0, size */
    PSX_SW(S1 + FCB_FIRST, S0, ROM(1DD0));
    PSX_SW(S1 + FCB_POS, 0, ROM(1DD4));
    PSX_SW(S1 + FCB_ERROR, 0, ROM(1DD8));
    V0 = S6 + (S0 << 5);
    PSX_LW(V0, V0 + 4u, ROM(1DE0));
    PSX_SW(S1 + FCB_SIZE, V0, ROM(1DE8));
    RGOTO(1E7C);
    RBLOCK(1DEC); /* a further block, linked from the previous one */
    PSX_SH(S5 + 8u, FP, ROM(1E00));
    V0 = 0x52u;
    PSX_SW(V1, V0, ROM(1E08));
    PSX_LW(T5, OPEN_ARRAY + (FP << 2), ROM(1E08));
    RIF(T5 == 0x51u, 1D6C, 1E0C);
    RBLOCK(1E0C);
    PSX_SW(OPEN_ARRAY + (FP << 2), V0, ROM(1E10));
    RGOTO(1D6C);
    RBLOCK(1E14); /* commit failed: the entries taken are freed */
    A0 = 0;
    RBLOCK(1E18);
    PSX_LW(V0, OPEN_ARRAY + (A0 << 2), ROM(1E18));
    RIF(V0 == 0, 1E38, 1E24);
    RBLOCK(1E24);
    A1 = S6 + (A0 << 5);
    PSX_SW(A1 + 4u, 0, ROM(1E28));
    PSX_SH(A1 + 8u, T2, ROM(1E2C));
    PSX_SW(A1, T1, ROM(1E30));
    RBLOCK(1E38);
    A0 += 1u;
    RIF(A0 != 15u, 1E18, 1E40);
    RBLOCK(1E40);
    PSX_SW(S1 + FCB_ERROR, T3, ROM(1E40));
    S3 = 1;
    RGOTO(1E7C);
    RBLOCK(1E48); /* the next entry */
    FP += 1u;
    V1 += 32u;
    RIF(FP != 15u, 1D00, 1E58);
    RBLOCK(1E58);
    RGOTO(1D90);
    RBLOCK(1E64);
    S5 = V1;
    A2 += 1u;
    RGOTO(1E48);
    RBLOCK(1E70);
    V0 = 17;
    PSX_SW(S1 + FCB_ERROR, V0, ROM(1E70));
    RBLOCK(1E78);
    S3 = 1;
    RBLOCK(1E7C);
    V0 = S3;
    LOAD(RA, 132, 1E7C);
    LOAD(FP, 128, 1E80);
    LOAD(S7, 124, 1E84);
    LOAD(S6, 120, 1E88);
    LOAD(S5, 116, 1E8C);
    LOAD(S4, 112, 1E90);
    LOAD(S3, 108, 1E94);
    LOAD(S2, 104, 1E98);
    LOAD(S1, 100, 1E9C);
    LOAD(S0, 96, 1EA0);
    SP += 136u;
    PSX_JUMP(RA);
    RBLOCK(1EAC);
    V0 = 28;
    PSX_SW(S1 + FCB_ERROR, V0, ROM(1EB0));
    RGOTO(1E78);
    RBLOCK(1EB8); /* open an existing file */
    A0 = 0;
    RCALL(0xC0u, 1EC4);
    A0 = S2;
    A1 = 0;
    A2 = S4;
    RCALL(ROM(1A84), 1ED4);
    S0 = V0;
    RIF(V0 != 0xFFFFFFFFu, 1DD0, 1EE0);
    RBLOCK(1EE0);
    V0 = 2;
    PSX_SW(S1 + FCB_ERROR, V0, ROM(1EE4));
    RGOTO(1E78);
}

/* ---- Delete (a0 = file control block, a1 = name): the first block 0xA1,
 * further blocks 0xA2, the last 0xA3, committed; a failed commit frees the
 * entries touched (error 16). v0 = 0, or 1 with the error. ---- */

enum {
    C_1EEC = PSX_RSPAN(0x1EEC, 0x1F2C, 1), C_1F2C = PSX_RSPAN(0x1F2C, 0x1F30, 0),
    C_1F30 = PSX_RSPAN(0x1F30, 0x1F50, 1), C_1F50 = PSX_RSPAN(0x1F50, 0x1F58, 0),
    C_1F58 = PSX_RSPAN(0x1F58, 0x1F60, 0), C_1F60 = PSX_RSPAN(0x1F60, 0x1F68, 0),
    C_1F68 = PSX_RSPAN(0x1F68, 0x1F74, 0), C_1F74 = PSX_RSPAN(0x1F74, 0x1F84, 0),
    C_1F84 = PSX_RSPAN(0x1F84, 0x1F90, 0), C_1F90 = PSX_RSPAN(0x1F90, 0x1FC0, 0),
    C_1FC0 = PSX_RSPAN(0x1FC0, 0x1FC8, 0), C_1FC8 = PSX_RSPAN(0x1FC8, 0x1FD8, 0),
    C_1FD8 = PSX_RSPAN(0x1FD8, 0x1FE4, 0), C_1FE4 = PSX_RSPAN(0x1FE4, 0x1FE8, 0),
    C_1FE8 = PSX_RSPAN(0x1FE8, 0x2014, 1), C_2014 = PSX_RSPAN(0x2014, 0x2018, 0),
    C_2018 = PSX_RSPAN(0x2018, 0x2020, 1), C_2020 = PSX_RSPAN(0x2020, 0x202C, 0),
    C_202C = PSX_RSPAN(0x202C, 0x2040, 2), C_2040 = PSX_RSPAN(0x2040, 0x2048, 0),
    C_2048 = PSX_RSPAN(0x2048, 0x2050, 0), C_2050 = PSX_RSPAN(0x2050, 0x2054, 0),
    C_2054 = PSX_RSPAN(0x2054, 0x20A4, 7), C_20A4 = PSX_RSPAN(0x20A4, 0x20A8, 0),
    C_20A8 = PSX_RSPAN(0x20A8, 0x20B8, 0), C_20B8 = PSX_RSPAN(0x20B8, 0x20C4, 0),
    C_20C4 = PSX_RSPAN(0x20C4, 0x20D0, 0), C_20D0 = PSX_RSPAN(0x20D0, 0x20D8, 0),
    C_20D8 = PSX_RSPAN(0x20D8, 0x20E8, 1), C_20E8 = PSX_RSPAN(0x20E8, 0x2100, 0),
    C_2100 = PSX_RSPAN(0x2100, 0x2108, 0), C_2108 = PSX_RSPAN(0x2108, 0x2110, 0),
    C_2110 = PSX_RSPAN(0x2110, 0x2138, 0), C_2138 = PSX_RSPAN(0x2138, 0x2144, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC01EEC) {
    PSX_ENTER(Zovirarodu_func_1FC01EEC);
    PSX_BLOCK(C_1EEC);
    SP -= 120u;
    SAVE(92, S0, 1EF0);
    SAVE(96, S1, 1EF4);
    SAVE(100, S2, 1EF8);
    SAVE(104, S3, 1EFC);
    SAVE(108, S4, 1F00);
    SAVE(112, S5, 1F04);
    SAVE(116, RA, 1F08);
    S0 = A0;
    S1 = A1;
    V0 = 16;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(1F14));
    PSX_LW(S2, S0 + FCB_UNIT, ROM(1F18));
    PORT_OF(S3, S2, 1F2C, 1F30);
    PSX_LW(V0, CARD_REQ_STATE + (S3 << 2), ROM(1F3C));
    RIF(V0 != 0, 2048, 1F50);
    RBLOCK(1F50);
    RCALL(R_RESET_EVENTS, 1F58);
    A0 = S2;
    RCALL(ROM(1830), 1F60);
    RIF(V0 == 0, 2048, 1F68);
    RBLOCK(1F68);
    A0 = 0;
    T1 = 0x1Au;
    RCALL(0xC0u, 1F74);
    A0 = S2;
    A1 = 0;
    A2 = S1;
    RCALL(ROM(1A84), 1F84);
    S4 = V0;
    RIF(V0 != 0xFFFFFFFFu, 1FC0, 1F90);
    RBLOCK(1F90);
    V0 = 2;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(1F94));
    RGOTO(2048);
    RBLOCK(1FC0);
    V0 = 0;
    RBLOCK(1FC8);
    PSX_SW(OPEN_ARRAY + (V0 << 2), 0, ROM(1FCC));
    V0 += 1u;
    RIF(V0 != 15u, 1FC8, 1FD8);
    RBLOCK(1FD8); /* entry k: the port's cache from the unit again */
    PORT_OF(V1, S2, 1FE4, 1FE8);
    S5 = CARD_DIR + V1 * 480u;
    A0 = S5 + (S4 << 5);
    V0 = 0xA1u;
    PSX_SW(A0, V0, ROM(1FF4));
    V0 = 0x51u;
    PSX_SW(OPEN_ARRAY + (S4 << 2), V0, ROM(2004));
    PSX_LW(V1, A0 + 4u, ROM(2008));
    BLOCKS_OF(V1, 2014, 2018);
    V1 -= 1u;
    PSX_LH(V0, A0 + 8u, ROM(201C));
    RIF((int32_t)V1 <= 0, 20B8, 2020);
    RBLOCK(2020);
    RIF(V0 == 0xFFFFFFFFu, 20B8, 202C); /* a chain that ends at once */
    RBLOCK(202C); /* the walk */
    A2 = S5 + (V0 << 5);
    PSX_LH(A3, A2 + 8u, ROM(2030));
    PSX_LW(T0, A2, ROM(2034));
    RIF(A3 == 0xFFFFFFFFu, 20A4, 2040);
    RBLOCK(2040);
    RIF(T0 == 0x52u, 2110, 20B8);
    RBLOCK(2048);
    V0 = 1;
    RGOTO(2054);
    RBLOCK(2050);
    V0 = 0;
    RBLOCK(2054);
    LOAD(RA, 116, 2054);
    LOAD(S5, 112, 2058);
    LOAD(S4, 108, 205C);
    LOAD(S3, 104, 2060);
    LOAD(S2, 100, 2064);
    LOAD(S1, 96, 2068);
    LOAD(S0, 92, 206C);
    SP += 120u;
    PSX_JUMP(RA);
    RBLOCK(20A4);
    RIF(T0 != 0x53u, 20B8, 20A8);
    RBLOCK(20A8);
    T1 = 0xA3u;
    PSX_SW(A2, T1, ROM(20A8));
    T1 = 0x52u;
    PSX_SW(OPEN_ARRAY + (V0 << 2), T1, ROM(20B4));
    RBLOCK(20B8); /* commit */
    SAVE(80, S1, 20B8);
    A0 = S2;
    A1 = OPEN_ARRAY;
    RCALL(ROM(175C), 20C4);
    RIF(V0 == 0, 2138, 20D0);
    RBLOCK(20D0); /* failed: the entries touched freed */
    V0 = 0;
    RBLOCK(20D8);
    PSX_LW(V1, OPEN_ARRAY + (V0 << 2), ROM(20D8));
    RIF(V1 == 0, 2100, 20E8);
    RBLOCK(20E8);
    A0 = S5 + (V0 << 5);
    PSX_SW(A0 + 4u, 0, ROM(20F0));
    PSX_SH(A0 + 8u, 0xFFFFu, ROM(20F4));
    V1 = 0xA0u;
    PSX_SW(A0, V1, ROM(20F8));
    RBLOCK(2100);
    V0 += 1u;
    RIF(V0 != 15u, 20D8, 2108);
    RBLOCK(2108);
    V0 = 16;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(2108));
    RGOTO(2048);
    RBLOCK(2110); /* a further block that links on */
    T1 = 0xA2u;
    PSX_SW(A2, T1, ROM(211C));
    T1 = 0x52u;
    PSX_SW(OPEN_ARRAY + (V0 << 2), T1, ROM(2124));
    V1 -= 1u;
    V0 = A3;
    RIF(V1 == 0, 20B8, 202C);
    RBLOCK(2138);
    PSX_SW(S0 + FCB_ERROR, 0, ROM(2140));
    RGOTO(2050);
}

/* ---- Next directory entry (a0 = file control block, a1 = record): the
 * search from the entry after RAM 0x51F0 with the pattern at 0x51F4; the
 * record gets name, attributes (state AND 0xF0), size and first sector.
 * v0 = the record, or 0 (error 2 or 16). ---- */

enum {
    C_2144 = PSX_RSPAN(0x2144, 0x2170, 1), C_2170 = PSX_RSPAN(0x2170, 0x2174, 0),
    C_2174 = PSX_RSPAN(0x2174, 0x2194, 1), C_2194 = PSX_RSPAN(0x2194, 0x219C, 0),
    C_219C = PSX_RSPAN(0x219C, 0x21B8, 2), C_21B8 = PSX_RSPAN(0x21B8, 0x21C4, 0),
    C_21C4 = PSX_RSPAN(0x21C4, 0x2204, 2), C_2204 = PSX_RSPAN(0x2204, 0x2220, 1),
    C_2220 = PSX_RSPAN(0x2220, 0x2230, 0), C_2230 = PSX_RSPAN(0x2230, 0x223C, 0),
    C_223C = PSX_RSPAN(0x223C, 0x2240, 0), C_2240 = PSX_RSPAN(0x2240, 0x2248, 0),
    C_2248 = PSX_RSPAN(0x2248, 0x2258, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC02144) {
    PSX_ENTER(Zovirarodu_func_1FC02144);
    PSX_BLOCK(C_2144);
    SP -= 40u;
    SAVE(24, S0, 2148);
    SAVE(28, S1, 214C);
    SAVE(32, S2, 2150);
    SAVE(36, RA, 2154);
    S2 = A0;
    S0 = A1;
    PSX_LW(V0, A0 + FCB_UNIT, ROM(2160));
    SAVE(16, V0, 2168);
    PORT_OF(S1, V0, 2170, 2174);
    PSX_LW(V0, CARD_REQ_STATE + (S1 << 2), ROM(2180));
    RIF(V0 != 0, 2230, 2194);
    RBLOCK(2194);
    RCALL(R_RESET_EVENTS, 219C);
    LOAD(A0, 16, 219C);
    PSX_LW(A1, CARD_FOUND, ROM(21A4));
    A1 += 1u;
    A2 = CARD_PATTERN;
    RCALL(ROM(1A84), 21B8);
    RIF(V0 == 0xFFFFFFFFu, 223C, 21C4);
    RBLOCK(21C4);
    A0 = CARD_DIR + S1 * 480u + (V0 << 5);
    PSX_LW(V1, A0, ROM(21DC));
    V1 &= 0xF0u;
    PSX_SW(S0 + 0x14u, V1, ROM(21E8));
    V1 = (V0 + 1u) << 6;
    PSX_SW(S0 + 0x20u, V1, ROM(21F4));
    PSX_LW(V1, A0 + 4u, ROM(21F4));
    PSX_SW(S0 + 0x18u, V1, ROM(21F8));
    A0 += 10u;
    A1 = S0;
    RBLOCK(2204);
    PSX_LBU(V0, A0);
    PSX_SB(A1, V0, ROM(2214));
    A0 += 1u;
    A1 += 1u;
    RIF(V0 != 0, 2204, 2220);
    RBLOCK(2220);
    PSX_SW(S2 + FCB_ERROR, 0, ROM(2224));
    V0 = S0;
    RGOTO(2248);
    RBLOCK(2230); /* busy: 16 */
    V0 = 16;
    RGOTO(2240);
    RBLOCK(223C); /* no further match: 2 */
    V0 = 2;
    RBLOCK(2240); /* the error, and 0 */
    PSX_SW(S2 + FCB_ERROR, V0, ROM(2240));
    V0 = 0;
    RBLOCK(2248);
    LOAD(RA, 36, 2248);
    LOAD(S2, 32, 224C);
    LOAD(S1, 28, 2250);
    LOAD(S0, 24, 2254);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- First directory entry (a0 = file control block, a1 = pattern, a2 =
 * record): the pattern into RAM 0x51F4 (empty: 19 '?'; a '*' fills '?' up
 * to the 20th character; at most 20 characters), RAM 0x51F0 = -1, then the
 * next entry. v0 = its result, or 0 (error 16). ---- */

enum {
    C_2258 = PSX_RSPAN(0x2258, 0x2284, 1), C_2284 = PSX_RSPAN(0x2284, 0x2288, 0),
    C_2288 = PSX_RSPAN(0x2288, 0x22B0, 1), C_22B0 = PSX_RSPAN(0x22B0, 0x22B8, 0),
    C_22B8 = PSX_RSPAN(0x22B8, 0x22C0, 0), C_22C0 = PSX_RSPAN(0x22C0, 0x22C8, 0),
    C_22C8 = PSX_RSPAN(0x22C8, 0x22DC, 0), C_22DC = PSX_RSPAN(0x22DC, 0x22EC, 0),
    C_22EC = PSX_RSPAN(0x22EC, 0x22F0, 0), C_22F0 = PSX_RSPAN(0x22F0, 0x22FC, 1),
    C_22FC = PSX_RSPAN(0x22FC, 0x2300, 0), C_2300 = PSX_RSPAN(0x2300, 0x2308, 0),
    C_2308 = PSX_RSPAN(0x2308, 0x2310, 0), C_2310 = PSX_RSPAN(0x2310, 0x2338, 5),
    C_2338 = PSX_RSPAN(0x2338, 0x2340, 0), C_2340 = PSX_RSPAN(0x2340, 0x2348, 1),
    C_2348 = PSX_RSPAN(0x2348, 0x234C, 0), C_234C = PSX_RSPAN(0x234C, 0x2360, 0),
    C_2360 = PSX_RSPAN(0x2360, 0x2368, 0), C_2368 = PSX_RSPAN(0x2368, 0x2370, 0),
    C_2370 = PSX_RSPAN(0x2370, 0x237C, 0), C_237C = PSX_RSPAN(0x237C, 0x2388, 0),
    C_2388 = PSX_RSPAN(0x2388, 0x238C, 0), C_238C = PSX_RSPAN(0x238C, 0x23AC, 0),
    C_23AC = PSX_RSPAN(0x23AC, 0x23C8, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC02258) {
    PSX_ENTER(Zovirarodu_func_1FC02258);
    PSX_BLOCK(C_2258);
    SP -= 40u;
    SAVE(24, S0, 225C);
    SAVE(28, S1, 2260);
    SAVE(32, S2, 2264);
    SAVE(36, RA, 2268);
    S0 = A0;
    S1 = A1;
    V0 = 16;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(2274));
    PSX_LW(S2, S0 + FCB_UNIT, ROM(2278));
    PORT_OF(V1, S2, 2284, 2288);
    PSX_LW(V0, CARD_REQ_STATE + (V1 << 2), ROM(2298));
    SAVE(16, A2, 22AC);
    RIF(V0 != 0, 23AC, 22B0);
    RBLOCK(22B0);
    RCALL(R_RESET_EVENTS, 22B8);
    A0 = S2;
    RCALL(ROM(1830), 22C0);
    RIF(V0 == 0, 23AC, 22C8);
    RBLOCK(22C8);
    V0 = CARD_PATTERN;
    V1 = 0x3Fu;
    A0 = CARD_PATTERN + 19u;
    RBLOCK(22DC);
    PSX_SB(V0, V1, ROM(22E8));
    V0 += 1u;
    RIF(V0 != A0, 22DC, 22EC);
    RBLOCK(22EC);
    A1 = 0;
    RBLOCK(22F0);
    PSX_LB(V1, S1 + A1);
    RIF(V1 == 0, 2300, 22FC);
    RBLOCK(22FC);
    A1 += 1u;
    RGOTO(22F0);
    RBLOCK(2300);
    RIF(A1 != 0, 2338, 2308);
    RBLOCK(2308);
    PSX_SB(CARD_PATTERN + 19u, 0, ROM(230C));
    RBLOCK(2310); /* RAM 0x51F0 = -1, then the next entry */
    A0 = S0;
    LOAD(A1, 16, 2314);
    LOAD(RA, 36, 2318);
    LOAD(S2, 32, 231C);
    LOAD(S1, 28, 2320);
    LOAD(S0, 24, 2324);
    SP += 40u;
    V0 = 0xFFFFFFFFu;
    PSX_SW(CARD_FOUND, V0, ROM(2334));
    PSX_JUMP(ROM(2144));
    RBLOCK(2338); /* the pattern copied */
    V0 = CARD_PATTERN;
    V1 = S1;
    RBLOCK(2340);
    PSX_LB(A0, V1);
    RIF(A0 == 0, 2360, 2348);
    RBLOCK(2348);
    RIF(A0 == 0x2Au, 2368, 234C);
    RBLOCK(234C);
    PSX_SB(V0, A0, ROM(234C));
    V0 += 1u;
    V1 += 1u;
    RIF(V0 != CARD_PATTERN + 20u, 2340, 2360); /* 20 characters at most */
    RBLOCK(2360);
    PSX_SB(V0, 0, ROM(2364));
    RGOTO(2310);
    RBLOCK(2368); /* '*': '?' up to the 20th character */
    RIF(V0 >= CARD_PATTERN + 20u, 237C, 2370);
    RBLOCK(2370);
    V1 = 0x3Fu;
    PSX_SB(V0, V1, ROM(2374));
    V0 += 1u;
    RGOTO(2368);
    RBLOCK(237C); /* the terminator at RAM 0x5208, the position raised to it */
    RIF(V0 >= CARD_PATTERN + 20u, 238C, 2388);
    RBLOCK(2388);
    V0 = CARD_PATTERN + 20u;
    RBLOCK(238C);
    PSX_SB(V0, 0, ROM(238C));
    RGOTO(2310);
    RBLOCK(23AC);
    V0 = 0;
    LOAD(RA, 36, 23B0);
    LOAD(S2, 32, 23B4);
    LOAD(S1, 28, 23B8);
    LOAD(S0, 24, 23BC);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Rename (a0 = file control block, a1 = old name, a3 = new name): the
 * new name must not exist, the old one must; the name field takes the new
 * name (22 bytes at most) and the entry's frame is committed; a failed
 * commit puts the old name back (error 16). v0 = 0, or 1 with the error. */

enum {
    C_23C8 = PSX_RSPAN(0x23C8, 0x2408, 1), C_2408 = PSX_RSPAN(0x2408, 0x240C, 0),
    C_240C = PSX_RSPAN(0x240C, 0x2430, 1), C_2430 = PSX_RSPAN(0x2430, 0x2438, 0),
    C_2438 = PSX_RSPAN(0x2438, 0x2440, 0), C_2440 = PSX_RSPAN(0x2440, 0x2448, 0),
    C_2448 = PSX_RSPAN(0x2448, 0x2454, 0), C_2454 = PSX_RSPAN(0x2454, 0x2464, 0),
    C_2464 = PSX_RSPAN(0x2464, 0x246C, 0), C_246C = PSX_RSPAN(0x246C, 0x2474, 0),
    C_2474 = PSX_RSPAN(0x2474, 0x2480, 0), C_2480 = PSX_RSPAN(0x2480, 0x24A0, 7), C_24A0 = PSX_RSPAN(0x24A0, 0x24B0, 0),
    C_24B0 = PSX_RSPAN(0x24B0, 0x24B8, 0), C_24B8 = PSX_RSPAN(0x24B8, 0x24C0, 0),
    C_24C0 = PSX_RSPAN(0x24C0, 0x24C8, 0), C_24C8 = PSX_RSPAN(0x24C8, 0x24D8, 0),
    C_24D8 = PSX_RSPAN(0x24D8, 0x24FC, 0), C_24FC = PSX_RSPAN(0x24FC, 0x2518, 1),
    C_2518 = PSX_RSPAN(0x2518, 0x2528, 0), C_2528 = PSX_RSPAN(0x2528, 0x2530, 0),
    C_2530 = PSX_RSPAN(0x2530, 0x2548, 1), C_2548 = PSX_RSPAN(0x2548, 0x254C, 0),
    C_254C = PSX_RSPAN(0x254C, 0x2554, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC023C8) {
    PSX_ENTER(Zovirarodu_func_1FC023C8);
    PSX_BLOCK(C_23C8);
    SP -= 112u;
    SAVE(84, S0, 23CC);
    SAVE(88, S1, 23D0);
    SAVE(92, S2, 23D4);
    SAVE(96, S3, 23D8);
    SAVE(100, S4, 23DC);
    SAVE(104, S5, 23E0);
    SAVE(108, RA, 23E4);
    S0 = A0;
    S2 = A1;
    S3 = A3;
    V0 = 16;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(23FC));
    PSX_LW(S1, S0 + FCB_UNIT, ROM(2400));
    PORT_OF(S5, S1, 2408, 240C);
    PSX_LW(V0, CARD_REQ_STATE + (S5 << 2), ROM(2418));
    RIF(V0 != 0, 2474, 2430);
    RBLOCK(2430);
    RCALL(R_RESET_EVENTS, 2438);
    A0 = S1;
    RCALL(ROM(1830), 2440);
    RIF(V0 == 0, 2474, 2448);
    RBLOCK(2448);
    A0 = 0;
    T1 = 0x1Au;
    RCALL(0xC0u, 2454);
    A0 = S1;
    A1 = 0;
    A2 = S3;
    RCALL(ROM(1A84), 2464);
    RIF(V0 == 0xFFFFFFFFu, 24A0, 246C);
    RBLOCK(246C);
    V0 = 17;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(2470));
    RBLOCK(2474);
    V0 = 1;
    RGOTO(2480);
    RBLOCK(2480); /* the commit's 0 stays the result on success */
    LOAD(RA, 108, 2480);
    LOAD(S5, 104, 2484);
    LOAD(S4, 100, 2488);
    LOAD(S3, 96, 248C);
    LOAD(S2, 92, 2490);
    LOAD(S1, 88, 2494);
    LOAD(S0, 84, 2498);
    SP += 112u;
    PSX_JUMP(RA);
    RBLOCK(24A0);
    A0 = S1;
    A1 = 0;
    A2 = S2;
    RCALL(ROM(1A84), 24B0);
    S4 = V0;
    RIF(V0 != 0xFFFFFFFFu, 24C0, 24B8);
    RBLOCK(24B8);
    V0 = 2;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(24B8));
    RGOTO(2474);
    RBLOCK(24C0);
    V0 = 0;
    RBLOCK(24C8);
    PSX_SW(OPEN_ARRAY + (V0 << 2), 0, ROM(24CC));
    V0 += 1u;
    RIF(V0 != 15u, 24C8, 24D8);
    RBLOCK(24D8);
    T0 = S4;
    S4 = CARD_DIR + 10u + S5 * 480u + (T0 << 5);
    V1 = S3;
    A0 = S4;
    RBLOCK(24FC); /* the new name */
    PSX_LBU(V0, V1);
    PSX_SB(A0, V0, ROM(250C));
    V1 += 1u;
    A0 += 1u;
    RIF(V0 != 0 && A0 != S4 + NAME_FIELD, 24FC, 2518);
    RBLOCK(2518);
    V0 = 0x51u;
    PSX_SW(OPEN_ARRAY + (T0 << 2), V0, ROM(2524));
    A0 = S1;
    A1 = OPEN_ARRAY;
    RCALL(ROM(175C), 2528);
    V1 = S2;
    A0 = S4;
    RIF(V0 == 0, 254C, 2530);
    RBLOCK(2530); /* failed: the old name back */
    PSX_LBU(V0, V1);
    PSX_SB(A0, V0, ROM(2540));
    V1 += 1u;
    A0 += 1u;
    RIF(V0 != 0 && A0 != S4 + NAME_FIELD, 2530, 2548);
    RBLOCK(2548);
    V0 = 16;
    PSX_SW(S0 + FCB_ERROR, V0, ROM(2548));
    RGOTO(2474);
    RBLOCK(254C);
    PSX_SW(S0 + FCB_ERROR, 0, ROM(2550));
    RGOTO(2480);
}

/* ---- Card sector of sector a2 of the file whose first block is a1 on port
 * a0, through the block chain; -1 when the chain ends first. ---- */

enum {
    C_2594 = PSX_RSPAN(0x2594, 0x25AC, 0), C_25AC = PSX_RSPAN(0x25AC, 0x25B8, 0),
    C_25B8 = PSX_RSPAN(0x25B8, 0x25C8, 0), C_25C8 = PSX_RSPAN(0x25C8, 0x25E4, 1),
    C_25E4 = PSX_RSPAN(0x25E4, 0x25EC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC02594) {
    PSX_ENTER(Zovirarodu_func_1FC02594);
    PSX_BLOCK(C_2594);
    V1 = A0 * 15u;
    A0 = CARD_DIR;
    V0 = A1;
    A3 = 0xFFFFFFFFu;
    RBLOCK(25AC);
    RIF((int32_t)A2 > 63, 25C8, 25B8);
    RBLOCK(25B8);
    V0 = (V0 << 6) + A2 + 64u;
    PSX_JUMP(RA);
    RBLOCK(25C8);
    PSX_LH(V0, A0 + ((V0 + V1) << 5) + 8u, ROM(25C8));
    A2 -= 64u;
    RIF(V0 == A3, 25E4, 25AC);
    RBLOCK(25E4);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* ---- Replacement of card sector a1 of port a0: 36 + i for table entry i,
 * else -1. ---- */

enum {
    C_25EC = PSX_RSPAN(0x25EC, 0x2608, 0), C_2608 = PSX_RSPAN(0x2608, 0x2618, 1),
    C_2618 = PSX_RSPAN(0x2618, 0x2624, 0), C_2624 = PSX_RSPAN(0x2624, 0x2638, 0),
    C_2638 = PSX_RSPAN(0x2638, 0x2640, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC025EC) {
    PSX_ENTER(Zovirarodu_func_1FC025EC);
    PSX_BLOCK(C_25EC);
    A2 = CARD_TABLE;
    A0 *= 80u;
    V0 = 0;
    A3 = 20;
    RBLOCK(2608);
    PSX_LW(V1, A2 + A0 + (V0 << 2), ROM(2610));
    V0 += 1u;
    RIF(V1 == A1, 2624, 2618);
    RBLOCK(2618);
    RIF(V0 != A3, 2608, 2638);
    RBLOCK(2624);
    V0 += 35u;
    PSX_JUMP(RA);
    RBLOCK(2638);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(RA);
}

/* ---- Read (a0 = file control block, a1 = destination, a2 = bytes): whole
 * sectors from a position on a sector boundary below the size. Waiting:
 * chunk by chunk (the sectors left in a block), each sector waited for; a
 * failed wait leaves its result in RAM 0x51E8 + 4p; v0 = the bytes read,
 * or minus that word when fewer. With mode bit 0x8000 the request is
 * recorded (state 2) and the first sector started; the callback reads the
 * rest (v0 = 0). Locals: sp+16 p, +20 sectors read, +24 0x4BA4, +28 p,
 * +32 the chunk's end sector; the count at sp+88. ---- */

#define POP_FRAME80(pc) \
    LOAD(RA, 76, pc);   \
    LOAD(FP, 72, pc);   \
    LOAD(S7, 68, pc);   \
    LOAD(S6, 64, pc);   \
    LOAD(S5, 60, pc);   \
    LOAD(S4, 56, pc);   \
    LOAD(S3, 52, pc);   \
    LOAD(S2, 48, pc);   \
    LOAD(S1, 44, pc);   \
    LOAD(S0, 40, pc);   \
    SP += 80u

enum {
    C_2640 = PSX_RSPAN(0x2640, 0x2684, 1), C_2684 = PSX_RSPAN(0x2684, 0x2688, 0),
    C_2688 = PSX_RSPAN(0x2688, 0x26B4, 1), C_26B4 = PSX_RSPAN(0x26B4, 0x26BC, 0),
    C_26BC = PSX_RSPAN(0x26BC, 0x26D0, 2), C_26D0 = PSX_RSPAN(0x26D0, 0x26E0, 0),
    C_26E0 = PSX_RSPAN(0x26E0, 0x26F0, 0), C_26F0 = PSX_RSPAN(0x26F0, 0x2700, 10),
    C_2700 = PSX_RSPAN(0x2700, 0x2714, 1), C_2714 = PSX_RSPAN(0x2714, 0x2718, 0),
    C_2718 = PSX_RSPAN(0x2718, 0x274C, 1), C_274C = PSX_RSPAN(0x274C, 0x2754, 0),
    C_2754 = PSX_RSPAN(0x2754, 0x2758, 0), C_2758 = PSX_RSPAN(0x2758, 0x2764, 0),
    C_2764 = PSX_RSPAN(0x2764, 0x2770, 0), C_2770 = PSX_RSPAN(0x2770, 0x277C, 0),
    C_277C = PSX_RSPAN(0x277C, 0x2784, 0), C_2784 = PSX_RSPAN(0x2784, 0x2788, 0),
    C_2788 = PSX_RSPAN(0x2788, 0x2794, 0),
    C_2794 = PSX_RSPAN(0x2794, 0x2798, 0), C_2798 = PSX_RSPAN(0x2798, 0x27AC, 2),
    C_27AC = PSX_RSPAN(0x27AC, 0x27BC, 0), C_27BC = PSX_RSPAN(0x27BC, 0x27C8, 1),
    C_27C8 = PSX_RSPAN(0x27C8, 0x27DC, 0), C_27DC = PSX_RSPAN(0x27DC, 0x27E0, 0),
    C_27E0 = PSX_RSPAN(0x27E0, 0x27F0, 0), C_27F0 = PSX_RSPAN(0x27F0, 0x27F8, 0),
    C_27F8 = PSX_RSPAN(0x27F8, 0x2800, 0), C_2800 = PSX_RSPAN(0x2800, 0x2808, 0),
    C_2808 = PSX_RSPAN(0x2808, 0x2820, 1), C_2820 = PSX_RSPAN(0x2820, 0x2858, 5),
    C_2858 = PSX_RSPAN(0x2858, 0x2870, 2), C_2870 = PSX_RSPAN(0x2870, 0x287C, 1),
    C_287C = PSX_RSPAN(0x287C, 0x2888, 0), C_2888 = PSX_RSPAN(0x2888, 0x28D4, 0),
    C_28D4 = PSX_RSPAN(0x28D4, 0x28DC, 0), C_28DC = PSX_RSPAN(0x28DC, 0x28F4, 1),
    C_28F4 = PSX_RSPAN(0x28F4, 0x28FC, 0), C_28FC = PSX_RSPAN(0x28FC, 0x290C, 2),
    C_290C = PSX_RSPAN(0x290C, 0x2918, 1), C_2918 = PSX_RSPAN(0x2918, 0x2924, 0),
    C_2924 = PSX_RSPAN(0x2924, 0x292C, 0), C_292C = PSX_RSPAN(0x292C, 0x2954, 0),
    C_2954 = PSX_RSPAN(0x2954, 0x295C, 0), C_295C = PSX_RSPAN(0x295C, 0x2968, 0),
    C_2968 = PSX_RSPAN(0x2968, 0x2974, 1), C_2974 = PSX_RSPAN(0x2974, 0x2984, 0),
    C_2984 = PSX_RSPAN(0x2984, 0x299C, 1), C_299C = PSX_RSPAN(0x299C, 0x29A4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC02640) {
    PSX_ENTER(Zovirarodu_func_1FC02640);
    PSX_BLOCK(C_2640);
    SP -= 80u;
    SAVE(40, S0, 2644);
    SAVE(44, S1, 2648);
    SAVE(48, S2, 264C);
    SAVE(52, S3, 2650);
    SAVE(56, S4, 2654);
    SAVE(60, S5, 2658);
    SAVE(64, S6, 265C);
    SAVE(68, S7, 2660);
    SAVE(72, FP, 2664);
    SAVE(76, RA, 2668);
    PSX_LW(S5, A0 + FCB_UNIT, ROM(266C));
    S7 = A1;
    FP = A0;
    SAVE(88, A2, 2678);
    PORT_OF(V1, S5, 2684, 2688);
    SAVE(16, V1, 2690);
    S4 = V1 << 2;
    V0 = CARD_REQ_STATE;
    SAVE(24, V0, 269C);
    S0 = 0xFFFFFFFFu;
    PSX_LW(V0, CARD_REQ_STATE + S4, ROM(26A4));
    RIF(V0 != 0, 26F0, 26B4);
    RBLOCK(26B4);
    RCALL(R_RESET_EVENTS, 26BC);
    PSX_LW(S1, FP + FCB_POS, ROM(26BC));
    PSX_LW(V1, FP + FCB_SIZE, ROM(26C0));
    RIF((S1 & 0x7Fu) != 0, 26E0, 26D0);
    RBLOCK(26D0);
    RIF(S1 < V1, 2700, 26E0);
    RBLOCK(26E0);
    V0 = 22;
    PSX_SW(FP + FCB_ERROR, V0, ROM(26E8));
    RBLOCK(26F0);
    V0 = S0;
    POP_FRAME80(26F0); /* +10 loads */
    PSX_JUMP(RA);
    RBLOCK(2700);
    S1 >>= 7;
    LOAD(A2, 88, 2704);
    RIF((int32_t)A2 >= 0, 2718, 2714);
    RBLOCK(2714);
    A2 += 127u;
    RBLOCK(2718);
    S3 = (uint32_t)((int32_t)A2 >> 7);
    PSX_LW(V0, FP + FCB_MODE, ROM(2720));
    RIF((V0 & 0x8000u) != 0, 2870, 274C);
    RBLOCK(274C); /* waiting: the port index again, from the unit */
    PORT_OF(V0, S5, 2754, 2758);
    SAVE(28, V0, 275C);
    SAVE(20, 0, 2760);
    RBLOCK(2764);
    RIF((int32_t)S3 > 0, 2770, 2820);
    RBLOCK(2770); /* the sectors left in the block, at most the count */
    REM64_OF(V0, S1, 277C, 2784, 2788);
    S0 = 64u - V0;
    RIF((int32_t)S3 < (int32_t)S0, 2794, 2798);
    RBLOCK(2794);
    S0 = S3;
    RBLOCK(2798);
    LOAD(A0, 28, 2798);
    PSX_LW(A1, FP + FCB_FIRST, ROM(279C));
    A2 = S1;
    RCALL(ROM(2594), 27AC);
    S2 = V0;
    V0 = S2 + S0;
    SAVE(32, V0, 27B4);
    S6 = 0;
    RBLOCK(27BC); /* one sector */
    LOAD(A0, 28, 27BC);
    A1 = S2;
    RCALL(ROM(25EC), 27C8);
    A1 = S2;
    RIF(V0 == 0xFFFFFFFFu, 27E0, 27DC);
    RBLOCK(27DC);
    A1 = V0;
    RBLOCK(27E0);
    A0 = S5;
    A2 = S7 + S6;
    T1 = 0x4Fu;
    RCALL(0xB0u, 27F0);
    RIF(V0 == 0, 299C, 27F8);
    RBLOCK(27F8);
    RCALL(R_WAIT_RESULT, 2800);
    RIF(V0 == 0, 2968, 2808);
    RBLOCK(2808);
    LOAD(V1, 28, 2808);
    PSX_SW(CARD_FAILURE + (V1 << 2), V0, ROM(281C));
    RBLOCK(2820); /* finish */
    PSX_SW(FP + FCB_ERROR, 0, ROM(2824));
    LOAD(V0, 20, 2828);
    S0 = V0 << 7;
    PSX_LW(V0, FP + FCB_POS, ROM(2830));
    V0 += S0;
    PSX_SW(FP + FCB_POS, V0, ROM(2838));
    LOAD(V1, 24, 283C);
    LOAD(V0, 16, 2840);
    PSX_SW(V1 + (V0 << 2), 0, ROM(2854));
    LOAD(A2, 88, 2854);
    RIF(S0 == A2, 26F0, 2858);
    RBLOCK(2858);
    LOAD(V0, 16, 2858);
    PSX_LW(V0, CARD_FAILURE + (V0 << 2), ROM(2860));
    S0 = 0u - V0;
    RGOTO(26F0);
    RBLOCK(2870); /* started for the callback */
    S2 = CARD_REQ_STATE + S4;
    PSX_LW(S0, S2, ROM(2874));
    RIF(S0 == 0, 2888, 287C);
    RBLOCK(287C);
    S0 = 0xFFFFFFFFu;
    RGOTO(26F0);
    RBLOCK(2888);
    V0 = 2;
    PSX_SW(S2, V0, ROM(288C));
    PSX_SW(CARD_REQ_INDEX + S4, S1, ROM(2894));
    PSX_SW(CARD_REQ_LEFT + S4, S3, ROM(289C));
    PSX_SW(CARD_REQ_BUFFER + S4, S7, ROM(28A4));
    PSX_SW(CARD_REQ_FCB + S4, FP, ROM(28AC));
    RCALL(R_RESET_EVENTS, 28D4);
    RIF(S3 != 0, 28FC, 28DC);
    RBLOCK(28DC);
    PSX_SW(FP + FCB_ERROR, 0, ROM(28DC));
    V0 = 1;
    PSX_SW(CARD_DONE_WORD, V0, ROM(28E4));
    LOAD(A0, 16, 28E8);
    A1 = 4;
    S0 = 0;
    RCALL(ROM(0E98), 28F4);
    RGOTO(26F0);
    RBLOCK(28FC);
    LOAD(A0, 16, 28FC);
    PSX_LW(A1, FP + FCB_FIRST, ROM(2900));
    A2 = S1;
    RCALL(ROM(2594), 290C);
    S6 = V0;
    LOAD(A0, 16, 290C);
    A1 = V0;
    RCALL(ROM(25EC), 2918);
    RIF(V0 == 0xFFFFFFFFu, 292C, 2924);
    RBLOCK(2924);
    S6 = V0;
    RBLOCK(292C);
    PSX_SW(CARD_REQ_SECTOR + S4, S6, ROM(2934));
    V0 = 16;
    PSX_SW(FP + FCB_ERROR, V0, ROM(293C));
    A0 = S5;
    A1 = S6;
    A2 = S7;
    KCALL(0xB0u, 0x4Fu, 2954);
    S0 = 0xFFFFFFFFu;
    RIF(V0 == 0, 26F0, 295C);
    RBLOCK(295C);
    PSX_SW(FP + FCB_ERROR, 0, ROM(2960));
    S0 = 0;
    RGOTO(26F0);
    RBLOCK(2968); /* the sector read: the next one of the chunk */
    S6 += 128u;
    S2 += 1u;
    LOAD(V0, 32, 296C);
    RIF(S2 != V0, 27BC, 2974);
    RBLOCK(2974); /* the chunk counts only when whole */
    V0 = S0 << 7;
    RIF(S6 != V0, 2820, 2984);
    RBLOCK(2984);
    S3 -= S0;
    S1 += S0;
    S7 += S6;
    LOAD(V0, 20, 2990);
    V0 += S0;
    SAVE(20, V0, 2998);
    RGOTO(2764);
    RBLOCK(299C);
    S6 = 0;
    RGOTO(2974);
}

/* ---- Write (a0 = file control block, a1 = source, a2 = bytes): whole
 * sectors, as the read. Waiting: each sector waited for; the completion
 * that reports a failed earlier write relocates that sector (0x1FC0052C;
 * not for the first sector of a chunk, whose predecessor is no sector of
 * this request); each chunk ends with an information request waited for,
 * and counts only then. With mode bit 0x8000 the request is recorded (state
 * 3) and the first sector started. Locals: sp+16 p, +20 sectors written,
 * +24 the chunk's first sector, +32 its end; the count at sp+96. ---- */

#define POP_FRAME88(pc) \
    LOAD(RA, 84, pc);   \
    LOAD(FP, 80, pc);   \
    LOAD(S7, 76, pc);   \
    LOAD(S6, 72, pc);   \
    LOAD(S5, 68, pc);   \
    LOAD(S4, 64, pc);   \
    LOAD(S3, 60, pc);   \
    LOAD(S2, 56, pc);   \
    LOAD(S1, 52, pc);   \
    LOAD(S0, 48, pc);   \
    SP += 88u

enum {
    C_29A4 = PSX_RSPAN(0x29A4, 0x29E0, 1), C_29E0 = PSX_RSPAN(0x29E0, 0x29E4, 0),
    C_29E4 = PSX_RSPAN(0x29E4, 0x29F8, 1), C_29F8 = PSX_RSPAN(0x29F8, 0x2A00, 0),
    C_2A00 = PSX_RSPAN(0x2A00, 0x2A0C, 2), C_2A0C = PSX_RSPAN(0x2A0C, 0x2A14, 0),
    C_2A14 = PSX_RSPAN(0x2A14, 0x2A20, 0), C_2A20 = PSX_RSPAN(0x2A20, 0x2A24, 0),
    C_2A24 = PSX_RSPAN(0x2A24, 0x2A38, 10), C_2A38 = PSX_RSPAN(0x2A38, 0x2A48, 1),
    C_2A48 = PSX_RSPAN(0x2A48, 0x2A4C, 0), C_2A4C = PSX_RSPAN(0x2A4C, 0x2A5C, 1),
    C_2A5C = PSX_RSPAN(0x2A5C, 0x2A64, 0), C_2A64 = PSX_RSPAN(0x2A64, 0x2A70, 0),
    C_2A70 = PSX_RSPAN(0x2A70, 0x2A78, 0), C_2A78 = PSX_RSPAN(0x2A78, 0x2A7C, 0),
    C_2A7C = PSX_RSPAN(0x2A7C, 0x2A80, 0), C_2A80 = PSX_RSPAN(0x2A80, 0x2A84, 0),
    C_2A84 = PSX_RSPAN(0x2A84, 0x2A88, 0),
    C_2A88 = PSX_RSPAN(0x2A88, 0x2A9C, 2), C_2A9C = PSX_RSPAN(0x2A9C, 0x2AB0, 0),
    C_2AB0 = PSX_RSPAN(0x2AB0, 0x2ABC, 1), C_2ABC = PSX_RSPAN(0x2ABC, 0x2AC4, 0),
    C_2AC4 = PSX_RSPAN(0x2AC4, 0x2AC8, 0), C_2AC8 = PSX_RSPAN(0x2AC8, 0x2AD8, 0),
    C_2AD8 = PSX_RSPAN(0x2AD8, 0x2AE0, 0), C_2AE0 = PSX_RSPAN(0x2AE0, 0x2AE8, 0),
    C_2AE8 = PSX_RSPAN(0x2AE8, 0x2AF4, 0), C_2AF4 = PSX_RSPAN(0x2AF4, 0x2AFC, 0),
    C_2AFC = PSX_RSPAN(0x2AFC, 0x2B10, 1), C_2B10 = PSX_RSPAN(0x2B10, 0x2B1C, 1),
    C_2B1C = PSX_RSPAN(0x2B1C, 0x2B2C, 1), C_2B2C = PSX_RSPAN(0x2B2C, 0x2B38, 0),
    C_2B38 = PSX_RSPAN(0x2B38, 0x2B3C, 0), C_2B3C = PSX_RSPAN(0x2B3C, 0x2B4C, 0),
    C_2B4C = PSX_RSPAN(0x2B4C, 0x2B54, 0), C_2B54 = PSX_RSPAN(0x2B54, 0x2B80, 1),
    C_2B80 = PSX_RSPAN(0x2B80, 0x2B94, 1), C_2B94 = PSX_RSPAN(0x2B94, 0x2B9C, 0),
    C_2B9C = PSX_RSPAN(0x2B9C, 0x2BA4, 0), C_2BA4 = PSX_RSPAN(0x2BA4, 0x2BAC, 0),
    C_2BAC = PSX_RSPAN(0x2BAC, 0x2BB4, 0), C_2BB4 = PSX_RSPAN(0x2BB4, 0x2BBC, 0),
    C_2BBC = PSX_RSPAN(0x2BBC, 0x2BC4, 0), C_2BC4 = PSX_RSPAN(0x2BC4, 0x2BD0, 1),
    C_2BD0 = PSX_RSPAN(0x2BD0, 0x2BDC, 1), C_2BDC = PSX_RSPAN(0x2BDC, 0x2BE4, 0),
    C_2BE4 = PSX_RSPAN(0x2BE4, 0x2BE8, 0), C_2BE8 = PSX_RSPAN(0x2BE8, 0x2BF8, 0),
    C_2BF8 = PSX_RSPAN(0x2BF8, 0x2C08, 0), C_2C08 = PSX_RSPAN(0x2C08, 0x2C30, 1),
    C_2C30 = PSX_RSPAN(0x2C30, 0x2C50, 2), C_2C50 = PSX_RSPAN(0x2C50, 0x2C54, 0),
    C_2C54 = PSX_RSPAN(0x2C54, 0x2C68, 1), C_2C68 = PSX_RSPAN(0x2C68, 0x2C90, 1),
    C_2C90 = PSX_RSPAN(0x2C90, 0x2CA0, 1), C_2CA0 = PSX_RSPAN(0x2CA0, 0x2CCC, 0),
    C_2CCC = PSX_RSPAN(0x2CCC, 0x2CD4, 0), C_2CD4 = PSX_RSPAN(0x2CD4, 0x2CF0, 1),
    C_2CF0 = PSX_RSPAN(0x2CF0, 0x2D00, 0), C_2D00 = PSX_RSPAN(0x2D00, 0x2D10, 2),
    C_2D10 = PSX_RSPAN(0x2D10, 0x2D20, 1), C_2D20 = PSX_RSPAN(0x2D20, 0x2D28, 0),
    C_2D28 = PSX_RSPAN(0x2D28, 0x2D2C, 0), C_2D2C = PSX_RSPAN(0x2D2C, 0x2D54, 0),
    C_2D54 = PSX_RSPAN(0x2D54, 0x2D5C, 0), C_2D5C = PSX_RSPAN(0x2D5C, 0x2DD8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC029A4) {
    PSX_ENTER(Zovirarodu_func_1FC029A4);
    PSX_BLOCK(C_29A4);
    SP -= 88u;
    SAVE(48, S0, 29A8);
    SAVE(52, S1, 29AC);
    SAVE(56, S2, 29B0);
    SAVE(60, S3, 29B4);
    SAVE(64, S4, 29B8);
    SAVE(68, S5, 29BC);
    SAVE(72, S6, 29C0);
    SAVE(76, S7, 29C4);
    SAVE(80, FP, 29C8);
    SAVE(84, RA, 29CC);
    PSX_LW(S5, A0 + FCB_UNIT, ROM(29D0));
    FP = A0;
    S7 = A1;
    SAVE(96, A2, 29DC);
    PORT_OF(V1, S5, 29E0, 29E4);
    SAVE(16, V1, 29E8);
    S4 = V1 << 2;
    PSX_LW(V0, CARD_REQ_STATE + S4, ROM(29F0));
    RIF(V0 != 0, 2A20, 29F8);
    RBLOCK(29F8);
    RCALL(R_RESET_EVENTS, 2A00);
    PSX_LW(S1, FP + FCB_POS, ROM(2A00));
    PSX_LW(V1, FP + FCB_SIZE, ROM(2A04));
    RIF((S1 & 0x7Fu) != 0, 2A14, 2A0C);
    RBLOCK(2A0C);
    RIF(S1 < V1, 2A38, 2A14);
    RBLOCK(2A14);
    V0 = 22;
    PSX_SW(FP + FCB_ERROR, V0, ROM(2A14));
    RBLOCK(2A20);
    S0 = 0xFFFFFFFFu;
    RBLOCK(2A24);
    V0 = S0;
    POP_FRAME88(2A24); /* +10 loads */
    PSX_JUMP(RA);
    RBLOCK(2A38);
    S1 >>= 7;
    LOAD(A2, 96, 2A3C);
    RIF((int32_t)A2 >= 0, 2A4C, 2A48);
    RBLOCK(2A48);
    A2 += 127u;
    RBLOCK(2A4C);
    S3 = (uint32_t)((int32_t)A2 >> 7);
    PSX_LW(V0, FP + FCB_MODE, ROM(2A50));
    RIF((V0 & 0x8000u) != 0, 2C90, 2A5C);
    RBLOCK(2A5C); /* waiting */
    SAVE(20, 0, 2A5C);
    RBLOCK(2A64);
    RIF((int32_t)S3 > 0, 2A70, 2C30);
    RBLOCK(2A70); /* the sectors left in the block, at most the count */
    REM64_OF(V0, S1, 2A78, 2A7C, 2A80);
    S0 = 64u - V0;
    RIF((int32_t)S3 < (int32_t)S0, 2A84, 2A88);
    RBLOCK(2A84);
    S0 = S3;
    RBLOCK(2A88);
    LOAD(A0, 16, 2A88);
    PSX_LW(A1, FP + FCB_FIRST, ROM(2A8C));
    A2 = S1;
    RCALL(ROM(2594), 2A9C);
    S2 = V0;
    SAVE(24, V0, 2AA0);
    V0 += S0;
    SAVE(32, V0, 2AA8);
    S6 = S7;
    RBLOCK(2AB0); /* one sector */
    LOAD(A0, 16, 2AB0);
    A1 = S2;
    RCALL(ROM(25EC), 2ABC);
    A1 = S2;
    RIF(V0 == 0xFFFFFFFFu, 2AC8, 2AC4);
    RBLOCK(2AC4);
    A1 = V0;
    RBLOCK(2AC8);
    A0 = S5;
    A2 = S6;
    KCALL(0xB0u, 0x4Eu, 2AD8);
    RIF(V0 == 0, 2C30, 2AE0);
    RBLOCK(2AE0);
    RCALL(R_WAIT_RESULT, 2AE8);
    V1 = 4;
    RIF(V0 == V1, 2B10, 2AF4);
    RBLOCK(2AF4);
    RIF(V0 == 0, 2B80, 2AFC);
    RBLOCK(2AFC); /* the card failed: its code kept */
    LOAD(V1, 16, 2AFC);
    PSX_SW(CARD_FAILURE + (V1 << 2), V0, ROM(2B04));
    RGOTO(2C30);
    RBLOCK(2B10); /* an earlier sector failed: relocated */
    LOAD(V0, 24, 2B10);
    RIF(S2 == V0, 2B80, 2B1C);
    RBLOCK(2B1C);
    LOAD(A0, 16, 2B1C);
    A1 = S2 - 1u;
    RCALL(ROM(25EC), 2B2C);
    A1 = S2 - 1u;
    RIF(V0 == 0xFFFFFFFFu, 2B3C, 2B38);
    RBLOCK(2B38);
    A1 = V0;
    RBLOCK(2B3C);
    A0 = S5;
    A2 = S6 - 128u;
    RCALL(ROM(052C), 2B4C);
    RIF(V0 != 0, 2B80, 2B54);
    RBLOCK(2B54);
    V0 = 1;
    LOAD(V1, 16, 2B58);
    PSX_SW(CARD_FAILURE + (V1 << 2), V0, ROM(2B60));
    RGOTO(2C30);
    RBLOCK(2B80);
    S6 += 128u;
    V0 = S2 + 1u;
    LOAD(V1, 32, 2B88);
    RIF(V0 == V1, 2B9C, 2B94);
    RBLOCK(2B94);
    S2 = V0;
    RGOTO(2AB0);
    RBLOCK(2B9C); /* the chunk confirmed */
    A0 = S5;
    RCALL(ROM(0CFC), 2BA4);
    RIF(V0 == 0, 2C30, 2BAC);
    RBLOCK(2BAC);
    RCALL(R_WAIT_RESULT, 2BB4);
    V1 = 4;
    RIF(V0 == V1, 2BD0, 2BBC);
    RBLOCK(2BBC);
    RIF(V0 == 0, 2C08, 2BC4);
    RBLOCK(2BC4);
    LOAD(V1, 16, 2BC4);
    PSX_SW(CARD_FAILURE + (V1 << 2), V0, ROM(2BCC));
    RGOTO(2C30);
    RBLOCK(2BD0); /* the chunk's last sector relocated */
    LOAD(A0, 16, 2BD0);
    A1 = S2;
    RCALL(ROM(25EC), 2BDC);
    A1 = S2;
    RIF(V0 == 0xFFFFFFFFu, 2BE8, 2BE4);
    RBLOCK(2BE4);
    A1 = V0;
    RBLOCK(2BE8);
    A0 = S5;
    A2 = S6 - 128u;
    RCALL(ROM(052C), 2BF8);
    RIF(V0 != 0, 2C08, 2B54);
    RBLOCK(2C08);
    S7 += S0 << 7;
    S1 += S0;
    S3 -= S0;
    LOAD(V0, 20, 2C14);
    V0 += S0;
    SAVE(20, V0, 2C1C);
    RGOTO(2A64);
    RBLOCK(2C30); /* end */
    PSX_SW(FP + FCB_ERROR, 0, ROM(2C30));
    LOAD(V0, 20, 2C34);
    S0 = V0 << 7;
    PSX_LW(V0, FP + FCB_POS, ROM(2C3C));
    V0 += S0;
    PSX_SW(FP + FCB_POS, V0, ROM(2C44));
    PORT_OF(V1, S5, 2C50, 2C54); /* the request state by the unit again */
    PSX_SW(CARD_REQ_STATE + (V1 << 2), 0, ROM(2C5C));
    LOAD(A2, 96, 2C60);
    RIF(S0 == A2, 2A24, 2C68);
    RBLOCK(2C68);
    PSX_LW(V0, CARD_FAILURE + S4, ROM(2C6C));
    S0 = 0u - V0;
    RGOTO(2A24);
    RBLOCK(2C90); /* started for the callback */
    PSX_LW(V0, CARD_REQ_STATE + S4, ROM(2C90));
    RIF(V0 != 0, 2A20, 2CA0);
    RBLOCK(2CA0);
    V0 = 3;
    PSX_SW(CARD_REQ_STATE + S4, V0, ROM(2CA4));
    PSX_SW(CARD_REQ_INDEX + S4, S1, ROM(2CAC));
    PSX_SW(CARD_REQ_LEFT + S4, S3, ROM(2CB4));
    PSX_SW(CARD_REQ_BUFFER + S4, S7, ROM(2CBC));
    PSX_SW(CARD_REQ_FCB + S4, FP, ROM(2CC4));
    RCALL(R_RESET_EVENTS, 2CCC);
    RIF(S3 != 0, 2D00, 2CD4);
    RBLOCK(2CD4);
    PSX_SW(FP + FCB_ERROR, 0, ROM(2CD4));
    V0 = 1;
    PSX_SW(CARD_DONE_WORD, V0, ROM(2CDC));
    LOAD(A0, 16, 2CE0);
    A1 = 4;
    S0 = 0;
    RCALL(ROM(0E98), 2CF0);
    RGOTO(2A24);
    RBLOCK(2D00);
    LOAD(A0, 16, 2D00);
    PSX_LW(A1, FP + FCB_FIRST, ROM(2D04));
    A2 = S1;
    RCALL(ROM(2594), 2D10);
    S6 = V0;
    LOAD(A0, 16, 2D10);
    A1 = V0;
    RCALL(ROM(25EC), 2D20);
    RIF(V0 == 0xFFFFFFFFu, 2D2C, 2D28);
    RBLOCK(2D28);
    S6 = V0;
    RBLOCK(2D2C);
    PSX_SW(CARD_REQ_SECTOR + S4, S6, ROM(2D2C));
    V0 = 16;
    PSX_SW(FP + FCB_ERROR, V0, ROM(2D34));
    A0 = S5;
    A1 = S6;
    A2 = S7;
    KCALL(0xB0u, 0x4Eu, 2D54);
    S0 = 0xFFFFFFFFu;
    RIF(V0 == 0, 2A24, 2D5C);
    RBLOCK(2D5C);
    PSX_SW(FP + FCB_ERROR, 0, ROM(2D5C));
    S0 = 0;
    RGOTO(2A24);
}
