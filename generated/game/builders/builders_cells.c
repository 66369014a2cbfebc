/* The picture cells and the drum list: the sliding cell element, the row
 * brightness rule and the seven-entry selection list. Their guest blocks
 * are given; charges count the blocks' instructions and an estimate of
 * their loads. */
#include "builders.h"

/* ---- Sliding cell element ----------------------------------------------- */

#define SLIDE_RECORDS 0x800DB1D4u /* record 0 + 0x70 */

enum {
    C_462F8 = PSX_KSPAN(0x462F8, 0x46354, 2),
    C_46354 = PSX_KSPAN(0x46354, 0x4636C, 0),
    C_4636C = PSX_KSPAN(0x4636C, 0x46374, 0),
    C_46374 = PSX_KSPAN(0x46374, 0x46394, 0),
    C_46394 = PSX_KSPAN(0x46394, 0x463A4, 0),
    C_463A4 = PSX_KSPAN(0x463A4, 0x463B4, 1),
    C_463B4 = PSX_KSPAN(0x463B4, 0x463C0, 0),
    C_463C0 = PSX_KSPAN(0x463C0, 0x463CC, 0),
    C_463CC = PSX_KSPAN(0x463CC, 0x463FC, 0),
    C_463FC = PSX_KSPAN(0x463FC, 0x4640C, 0),
    C_4640C = PSX_KSPAN(0x4640C, 0x464A0, 2),
    C_464A0 = PSX_KSPAN(0x464A0, 0x464AC, 0),
    C_464AC = PSX_KSPAN(0x464AC, 0x464CC, 0),
    C_464CC = PSX_KSPAN(0x464CC, 0x464F8, 4),
    C_464F8 = PSX_KSPAN(0x464F8, 0x4652C, 3),
    C_4652C = PSX_KSPAN(0x4652C, 0x4653C, 0),
    C_4653C = PSX_KSPAN(0x4653C, 0x4657C, 0),
    C_4657C = PSX_KSPAN(0x4657C, 0x465A0, 0),
    C_465A0 = PSX_KSPAN(0x465A0, 0x465BC, 0),
    C_465BC = PSX_KSPAN(0x465BC, 0x465FC, 2),
    C_465FC = PSX_KSPAN(0x465FC, 0x46640, 11),
};

/* The texture page word of cell k (a signed byte): four cells per 8-bit
 * page, the pages side by side from VRAM x 0x280; returns to x. */
#define CELL_TPAGE(k, x)                            \
    A0 = 1u;                                        \
    A1 = 0u;                                        \
    A2 = 0x280u + 64u * (uint32_t)((int32_t)(k) >> 2); \
    A3 = 0u;                                        \
    RCALL(F_TPAGE, x)
/* The palette word of cell k: row 0x1F0 + k; returns to x. */
#define CELL_CLUT(k, x)   \
    A0 = 0u;              \
    A1 = 0x1F0u + (k);    \
    RCALL(F_CLUT, x)
/* The whole 64 x 128 rectangle of cell k at packet p. */
#define CELL_TEXELS(p, k, pc)                        \
    do {                                             \
        T0 = ((k) & 1u) ? 0x40u : 0u;                \
        T1 = ((k) & 2u) ? 0x80u : 0u;                \
        SB((p) + 0x0Cu, T0, pc);                     \
        SB((p) + 0x0Du, T1, pc);                     \
        SB((p) + 0x14u, T0 + 0x3Fu, pc);             \
        SB((p) + 0x15u, T1, pc);                     \
        SB((p) + 0x1Cu, T0, pc);                     \
        SB((p) + 0x1Du, T1 + 0x7Fu, pc);             \
        SB((p) + 0x24u, T0 + 0x3Fu, pc);             \
        SB((p) + 0x25u, T1 + 0x7Fu, pc);             \
    } while (0)
/* Screen corners: the window's columns, rows top..bottom. */
#define CELL_ROWS(p, x, top, bottom, pc)             \
    do {                                             \
        SH((p) + 0x08u, (x), pc);                    \
        SH((p) + 0x0Au, (top), pc);                  \
        SH((p) + 0x10u, (x) + 0x3Fu, pc);            \
        SH((p) + 0x12u, (top), pc);                  \
        SH((p) + 0x18u, (x), pc);                    \
        SH((p) + 0x1Au, (bottom), pc);               \
        SH((p) + 0x20u, (x) + 0x3Fu, pc);            \
        SH((p) + 0x22u, (bottom), pc);               \
    } while (0)

/* Cell a3 in the 64 x 128 window at (a0, a1), sliding in over the cell the
 * record a2 remembers while its counter runs toward 0; v0 = 1 once at
 * rest. s0 = X, s1 = Y, s2 = record + 0x70, s3 = incoming cell, s4 =
 * colour, s5 = packet, s6 = height h, s7 = top t. */
PSX_ROUTINE(func_800462F8) {
    PSX_ENTER(func_800462F8);
    BLOCK(462F8);
    FRAME_OPEN(0x40u, 0x18u, 8, 1, 462FC);
    S0 = A0;
    S1 = A1;
    S2 = SLIDE_RECORDS + (A2 << 7);
    S3 = SX16((int8_t)A3);
    S4 = LBU(SP + 0x50u);
    SW(SP + 0x10u, 0u, 46340);
    FP = LW(S2 + 0x0Cu);
    RIF(!SLT(FP, 0u), 4636C, 46354);
    RBLOCK(46354);
    SW(S2 + 0x0Cu, FP + 1u, 46354);
    S6 = 0x7Fu + 16u * FP;
    S7 = S1;
    RGOTO(463A4);
    RBLOCK(4636C);
    RIF(FP == 0u, 46394, 46374);
    RBLOCK(46374);
    SW(S2 + 0x0Cu, FP - 1u, 46374);
    S6 = 16u * (8u - FP) - 1u;
    S7 = S1 + 0x7Fu - S6;
    RGOTO(463A4);
    RBLOCK(46394);
    S6 = 0x7Fu;
    S7 = S1;
    SW(SP + 0x10u, 1u, 46398);
    RBLOCK(463A4);
    S5 = LW(FREE_PACKET);
    TEX_HEADER(RCALL, S5, 0u, 463B4, 463C0, 463CC);
    GREY(S5, S4, 463CC);
    CELL_TPAGE(S3, 463FC);
    SH(S5 + 0x16u, V0, 463FC);
    CELL_CLUT(S3, 4640C);
    SH(S5 + 0x0Eu, V0, 4640C);
    CELL_TEXELS(S5, S3, 4640C);
    CELL_ROWS(S5, S0, S7, S7 + S6, 4640C);
    A0 = OT_B_BASE();
    A1 = S5;
    RCALL(F_LINK, 464A0);
    RIF(S6 == 0x7Fu, 465FC, 464AC);
    RBLOCK(464AC);
    T2 = S5;
    T3 = S5 + 0x28u;
    T4 = S5 + 0x20u;
    RBLOCK(464CC);
    T5 = LW(T2);
    T6 = LW(T2 + 4u);
    T7 = LW(T2 + 8u);
    T8 = LW(T2 + 12u);
    SW(T3, T5, 464DC);
    SW(T3 + 4u, T6, 464E0);
    SW(T3 + 8u, T7, 464E4);
    SW(T3 + 12u, T8, 464E8);
    T2 += 16u;
    T3 += 16u;
    RIF(T2 != T4, 464CC, 464F8);
    RBLOCK(464F8);
    T5 = LW(T2);
    T6 = LW(T2 + 4u);
    SW(T3, T5, 46500);
    SW(T3 + 4u, T6, 46504);
    FP = SX16((int8_t)LBU(S2 + 8u));
    CELL_TPAGE(FP, 4652C);
    SH(S5 + 0x3Eu, V0, 4652C);
    CELL_CLUT(FP, 4653C);
    SH(S5 + 0x36u, V0, 4653C);
    CELL_TEXELS(S5 + 0x28u, FP, 4653C);
    RIF(S7 == S1, 465A0, 4657C);
    RBLOCK(4657C);
    CELL_ROWS(S5 + 0x28u, S0, S1, S1 + 0x7Fu - S6, 4657C);
    RGOTO(465BC);
    RBLOCK(465A0);
    CELL_ROWS(S5 + 0x28u, S0, S1 + S6, S1 + 0x7Fu, 465A0);
    RBLOCK(465BC);
    A0 = OT_B_BASE();
    A1 = S5 + 0x28u;
    S5 += 0x28u;
    RCALL(F_LINK, 465FC);
    SW(FREE_PACKET, S5 + 0x28u, 465FC);
    V0 = LW(SP + 0x10u);
    FRAME_CLOSE(0x40u, 0x18u, 8, 1);
    RETURN();
}

/* ---- Row brightness --------------------------------------------------------- */

enum {
    C_46640 = PSX_KSPAN(0x46640, 0x46650, 0),
    C_46650 = PSX_KSPAN(0x46650, 0x46654, 0),
    C_46654 = PSX_KSPAN(0x46654, 0x46668, 0),
    C_46668 = PSX_KSPAN(0x46668, 0x46674, 0),
    C_46674 = PSX_KSPAN(0x46674, 0x46678, 0),
    C_46678 = PSX_KSPAN(0x46678, 0x46680, 0),
};

/* Brightness of row a0 with centre brightness a1: a1's low byte inside the
 * band 88..151, else twice (64 - distance from row 120), low byte; a0 is
 * left as the band flag and v1 as 0x40. */
PSX_ROUTINE(func_80046640) {
    PSX_ENTER(func_80046640);
    BLOCK(46640);
    V1 = 0x78u;
    V0 = V1 - A0;
    RIF(!SLT(V0, 0u), 46654, 46650);
    RBLOCK(46650);
    V0 = 0u - V0;
    RBLOCK(46654);
    V1 = 0x40u;
    V0 = (V1 - V0) << 1;
    A0 -= 0x58u;
    RBLOCK(46668);
    A0 = A0 < 0x40u;
    V0 &= 0xFFu;
    RIF(A0 == 0u, 46678, 46674);
    RBLOCK(46674);
    V0 = A1 & 0xFFu;
    RBLOCK(46678);
    RETURN();
}

/* ---- Selection list (the drum) -------------------------------------------- */

#define SCROLL_WORD 0x800DB0DCu
#define ENTRY_MASK 0x800DCCDEu
#define DRUM_DESCS 0x80079D4Cu

enum {
    C_46680 = PSX_KSPAN(0x46680, 0x466CC, 3),
    C_466CC = PSX_KSPAN(0x466CC, 0x466D0, 0),
    C_466D0 = PSX_KSPAN(0x466D0, 0x466D8, 0),
    C_466D8 = PSX_KSPAN(0x466D8, 0x466E0, 0),
    C_466E0 = PSX_KSPAN(0x466E0, 0x466E4, 0),
    C_466E4 = PSX_KSPAN(0x466E4, 0x46700, 1),
    C_46700 = PSX_KSPAN(0x46700, 0x46710, 0),
    C_46710 = PSX_KSPAN(0x46710, 0x46714, 0),
    C_46714 = PSX_KSPAN(0x46714, 0x4671C, 0),
    C_4671C = PSX_KSPAN(0x4671C, 0x46720, 0),
    C_46720 = PSX_KSPAN(0x46720, 0x46738, 0),
    C_46738 = PSX_KSPAN(0x46738, 0x4674C, 0),
    C_4674C = PSX_KSPAN(0x4674C, 0x4675C, 0),
    C_4675C = PSX_KSPAN(0x4675C, 0x46768, 0),
    C_46768 = PSX_KSPAN(0x46768, 0x46778, 0),
    C_46778 = PSX_KSPAN(0x46778, 0x4677C, 1),
    C_4677C = PSX_KSPAN(0x4677C, 0x46794, 0),
    C_46794 = PSX_KSPAN(0x46794, 0x467A0, 1),
    C_467A0 = PSX_KSPAN(0x467A0, 0x467A8, 1),
    C_467A8 = PSX_KSPAN(0x467A8, 0x467BC, 0),
    C_467BC = PSX_KSPAN(0x467BC, 0x467C0, 0),
    C_467C0 = PSX_KSPAN(0x467C0, 0x467D4, 0),
    C_467D4 = PSX_KSPAN(0x467D4, 0x467E0, 0),
    C_467E0 = PSX_KSPAN(0x467E0, 0x467E8, 0),
    C_467E8 = PSX_KSPAN(0x467E8, 0x46804, 1),
    C_46804 = PSX_KSPAN(0x46804, 0x46810, 0),
    C_46810 = PSX_KSPAN(0x46810, 0x4681C, 0),
    C_4681C = PSX_KSPAN(0x4681C, 0x46944, 10),
    C_46944 = PSX_KSPAN(0x46944, 0x46950, 0),
    C_46950 = PSX_KSPAN(0x46950, 0x46954, 0),
    C_46954 = PSX_KSPAN(0x46954, 0x4695C, 0),
    C_4695C = PSX_KSPAN(0x4695C, 0x46960, 0),
    C_46960 = PSX_KSPAN(0x46960, 0x4697C, 1),
    C_4697C = PSX_KSPAN(0x4697C, 0x46994, 1),
    C_46994 = PSX_KSPAN(0x46994, 0x469A4, 1),
    C_469A4 = PSX_KSPAN(0x469A4, 0x469B4, 1),
    C_469B4 = PSX_KSPAN(0x469B4, 0x469BC, 0),
    C_469BC = PSX_KSPAN(0x469BC, 0x469CC, 1),
    C_469CC = PSX_KSPAN(0x469CC, 0x469D4, 1),
    C_469D4 = PSX_KSPAN(0x469D4, 0x46A18, 11),
};

/* Whether entry k is switched off (a variable shift takes the low five
 * bits of its amount, as the processor's does). */
#define DRUM_MASKED(k) ((LBU(ENTRY_MASK) >> ((k) & 31u)) & 1u)
/* Twice (64 - the distance of row z from 120), low byte, outside the band. */
#define DRUM_FALLOFF(z) \
    (((0x40u - (SLT(0x78u - (z), 0u) ? (z) - 0x78u : 0x78u - (z))) * 2u) & 0xFEu)

/* Up to four entries of seven around selection a0 between rows 0x38 and
 * 0xB8, scrolled by the offset word, the centre band at brightness a1;
 * switched-off entries are skipped, and a step gives up after seven moves
 * (all switched off) with the entry reached. The offset moves one unit
 * toward 0; v0 = 1 once it is 0. s0 = entry k, s1 = offset g, s2 = first
 * m, s3 = top colour, s4 = row y, s5 = n, s6 = height h, s7 = packet, fp
 * = step count, then the bottom colour. */
PSX_ROUTINE(func_80046680) {
    PSX_ENTER(func_80046680);
    BLOCK(46680);
    V0 = LW(SCROLL_WORD);
    FRAME_OPEN(0x50u, 0x28u, 8, 1, 46688);
    SB(SP + 0x10u, A1, 466B0);
    SW(SP + 0x20u, V0, 466B4);
    S1 = V0;
    S0 = A0;
    S2 = 0xFFFFFFFFu;
    RIF(SLT(0u, S1), 466D0, 466CC);
    RBLOCK(466CC);
    S2 = 0xFFFFFFFEu;
    RBLOCK(466D0);
    FP = S2;
    T9 = 0u;
    RBLOCK(466D8);
    RIF(S0 != 0u, 466E4, 466E0);
    RBLOCK(466E0);
    S0 = 7u;
    RBLOCK(466E4);
    S0 -= 1u;
    T9 += 1u;
    RIF(DRUM_MASKED(S0) && T9 < 7u, 466D8, 46700);
    RBLOCK(46700);
    FP += 1u;
    T9 = 0u;
    RIF(FP != 0u, 466D8, 46710);
    RBLOCK(46710);
    S4 = 0x38u;
    RBLOCK(46714);
    S5 = 0u;
    RBLOCK(4671C);
    V0 = S2 + S5;
    RBLOCK(46720);
    if (SLT(V0, 0u)) V0 = 0u - V0;
    S6 = 0x3Fu - 32u * V0;
    RIF(SLT(S5, 2u), 46738, 4674C);
    RBLOCK(46738);
    S6 -= 4u * S1;
    RGOTO(4675C);
    RBLOCK(4674C);
    S6 += 4u * S1;
    RBLOCK(4675C);
    SW(SP + 0x18u, S4 + S6, 4675C);
    RIF(SLT(0u, S6), 46768, 46950);
    RBLOCK(46768);
    RIF(S4 - 0x58u < 0x40u, 46778, 4677C);
    RBLOCK(46778);
    S3 = LBU(SP + 0x10u);
    RGOTO(46794);
    RBLOCK(4677C);
    S3 = DRUM_FALLOFF(S4);
    RBLOCK(46794);
    V1 = LW(SP + 0x18u);
    RIF(V1 - 0x58u < 0x40u, 467A0, 467A8);
    RBLOCK(467A0);
    FP = LBU(SP + 0x10u);
    RGOTO(467C0);
    RBLOCK(467A8);
    FP = DRUM_FALLOFF(V1);
    RBLOCK(467BC);
    RBLOCK(467C0);
    S7 = LW(FREE_PACKET);
    RBLOCK(467D4);
    RBLOCK(467E0);
    RBLOCK(467E8);
    A0 = S7;
    RCALL(F_GT_QUAD, 46804);
    A0 = S7;
    A1 = 0u;
    RCALL(F_SEMI, 46810);
    A0 = S7;
    A1 = 0u;
    RCALL(F_RAW, 4681C);
    T9 = DRUM_DESCS + (S0 << 3);
    SH(S7 + 0x1Au, D_TPAGE(T9), 4681C);
    SH(S7 + 0x0Eu, D_CLUT(T9), 4681C);
    SH(S7 + 0x08u, 0x30u, 4681C);
    SH(S7 + 0x14u, 0xAFu, 4681C);
    SH(S7 + 0x20u, 0x30u, 4681C);
    SH(S7 + 0x2Cu, 0xAFu, 4681C);
    SH(S7 + 0x0Au, S4, 4681C);
    SH(S7 + 0x16u, S4, 4681C);
    SH(S7 + 0x22u, S4 + S6, 4681C);
    SH(S7 + 0x2Eu, S4 + S6, 4681C);
    for (T0 = 0; T0 < 3u; ++T0) {
        SB(S7 + 0x04u + T0, S3, 4681C);
        SB(S7 + 0x10u + T0, S3, 4681C);
        SB(S7 + 0x1Cu + T0, FP, 4681C);
        SB(S7 + 0x28u + T0, FP, 4681C);
    }
    T1 = D_U(T9);
    T2 = D_V(T9);
    T3 = D_W(T9);
    T4 = D_H(T9);
    SB(S7 + 0x0Cu, T1, 4681C);
    SB(S7 + 0x0Du, T2, 4681C);
    SB(S7 + 0x18u, T1 + T3, 4681C);
    SB(S7 + 0x19u, T2, 4681C);
    SB(S7 + 0x24u, T1, 4681C);
    SB(S7 + 0x25u, T2 + T4, 4681C);
    SB(S7 + 0x30u, T1 + T3, 4681C);
    SB(S7 + 0x31u, T2 + T4, 4681C);
    A0 = OT_A_BASE();
    A1 = S7;
    RCALL(F_LINK, 46944);
    SW(FREE_PACKET, S7 + 0x34u, 46944);
    RBLOCK(46950);
    T9 = 0u;
    RBLOCK(46954);
    if (!SLT(S0, 6u)) S0 = 0xFFFFFFFFu;
    RBLOCK(4695C);
    S0 += 1u;
    RBLOCK(46960);
    T9 += 1u;
    RIF(DRUM_MASKED(S0) && T9 < 7u, 46954, 4697C);
    RBLOCK(4697C);
    S4 = LW(SP + 0x18u) + 1u;
    S5 += 1u;
    RIF(SLT(S5, 4u), 4671C, 46994);
    RBLOCK(46994);
    V0 = LW(SP + 0x20u);
    RIF(SLT(0u, V0), 469A4, 469B4);
    RBLOCK(469A4);
    SW(SCROLL_WORD, LW(SCROLL_WORD) - 1u, 469A8);
    RGOTO(469CC);
    RBLOCK(469B4);
    RIF(!SLT(V0, 0u), 469CC, 469BC);
    RBLOCK(469BC);
    SW(SCROLL_WORD, LW(SCROLL_WORD) + 1u, 469C0);
    RBLOCK(469CC);
    V0 = LW(SCROLL_WORD) == 0u;
    RBLOCK(469D4);
    FRAME_CLOSE(0x50u, 0x28u, 8, 1);
    RETURN();
}
