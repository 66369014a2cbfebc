/* Geometry-coprocessor routines of the geometry library: vector
 * normalisation over the game's reciprocal-square-root table and the split
 * of a value into that table's factor and shift, the command wrappers (cross
 * products, squares, colour operations, average depths, leading-bit count),
 * the orthonormal matrix builders, the rotation-axis frame of a matrix and
 * the near-identity test. The normalisation core keeps its own register
 * convention: the vector in and out in t0-t2, the squared length in v0. */
#include "generated/game/sdk_frame.h"

#define RSQ_PAGE 0x800A0000u /* table entry k at RSQ_PAGE + 2k + 128 - 0x44B4 */
#define AXIS_TABLE 0x800112F0u
#define CORE 0x8006489Cu
#define NORMALISE 0x80064840u
#define CROSS 0x80064B84u

#define SLL(v, s) ((uint32_t)(v) << ((s) & 31u))
#define MULT_LO(dst, a, b) (PSX_MULT((a), (b)), MFLO(dst))

/* ---- Normalisation core: the squared length's leading-bit count, rounded
 * down to even, picks eight mantissa bits and half the exponent; the table
 * factor times each component, shifted by that half. ---------------------- */

enum {
    C_6489C = PSX_KSPAN(0x6489C, 0x648F0, 0),
    C_648F0 = PSX_KSPAN(0x648F0, 0x648F8, 0),
    C_648F8 = PSX_KSPAN(0x648F8, 0x64904, 0),
    C_64904 = PSX_KSPAN(0x64904, 0x64958, 1),
};

PSX_ROUTINE(func_8006489C) {
    PSX_ENTER(func_8006489C);
    BLOCK(6489C);
    MTC2(9, T0);
    MTC2(10, T1);
    MTC2(11, T2);
    COP2(0xA00428u);
    MFC2(T3, 25);
    MFC2(T4, 26);
    MFC2(T5, 27);
    T3 += T4;
    V0 = T5 + T3;
    MTC2(30, V0);
    MFC2(V1, 31);
    AT = 0xFFFFFFFEu;
    V1 &= AT;
    T6 = SRA(31u - V1, 1);
    T3 = V1 - 24u;
    RIF(!SLT(T3, 0), 648F0, 648F8);
    RBLOCK(648F0);
    T4 = SLL(V0, T3);
    RGOTO(64904);
    RBLOCK(648F8);
    T3 = 24u - V1;
    T4 = SRA(V0, T3);
    RBLOCK(64904);
    T4 = 2u * T4 - 128u;
    T5 = RSQ_PAGE + T4;
    T5 = LH(T5 - 0x44B4u);
    MTC2(8, T5);
    MTC2(9, T0);
    MTC2(10, T1);
    MTC2(11, T2);
    COP2(0x190003Du);
    MFC2(T0, 25);
    MFC2(T1, 26);
    MFC2(T2, 27);
    T0 = SRA(T0, T6);
    T1 = SRA(T1, T6);
    T2 = SRA(T2, T6);
    RETURN();
}

/* Long vector a0 to long vector a1 (a3 keeps the return address). */
enum {
    C_64840 = PSX_KSPAN(0x64840, 0x64858, 3),
    C_64858 = PSX_KSPAN(0x64858, 0x6486C, 0),
};

PSX_ROUTINE(func_80064840) {
    PSX_ENTER(func_80064840);
    BLOCK(64840);
    T0 = LW(A0);
    T1 = LW(A0 + 4u);
    T2 = LW(A0 + 8u);
    A3 = RA;
    RCALL(CORE, 64858);
    RA = A3;
    SW(A1, T0, 6485C);
    SW(A1 + 4u, T1, 64860);
    SW(A1 + 8u, T2, 64868);
    RETURN();
}

enum { C_6482C = PSX_KSPAN(0x6482C, 0x64840, 3) };

/* Long vector a0 to short vector a1: the shared tail stores halves. */
PSX_ROUTINE(func_8006482C) {
    PSX_ENTER(func_8006482C);
    BLOCK(6482C);
    T0 = LW(A0);
    T1 = LW(A0 + 4u);
    T2 = LW(A0 + 8u);
    A3 = RA;
    PSX_JUMP(G(64880));
}

enum { C_6486C = PSX_KSPAN(0x6486C, 0x64880, 3) };

/* Short vector a0 to short vector a1. */
PSX_ROUTINE(func_8006486C) {
    PSX_ENTER(func_8006486C);
    BLOCK(6486C);
    T0 = LH(A0);
    T1 = LH(A0 + 2u);
    T2 = LH(A0 + 4u);
    A3 = RA;
    PSX_FALL_THROUGH(func_80064880);
}

enum {
    C_64880 = PSX_KSPAN(0x64880, 0x64888, 0),
    C_64888 = PSX_KSPAN(0x64888, 0x6489C, 0),
};

PSX_ROUTINE(func_80064880) {
    PSX_ENTER(func_80064880);
    BLOCK(64880);
    RCALL(CORE, 64888);
    RA = A3;
    SH(A1, T0, 6488C);
    SH(A1 + 2u, T1, 64890);
    SH(A1 + 4u, T2, 64898);
    RETURN();
}

/* ---- Reciprocal-square-root split: a0's table factor to the word at a1,
 * half its exponent to the word at a2; v0 = 1, or -1 for 0 and -1. -------- */

enum {
    C_647A0 = PSX_KSPAN(0x647A0, 0x647BC, 0),
    C_647BC = PSX_KSPAN(0x647BC, 0x647C4, 0),
    C_647C4 = PSX_KSPAN(0x647C4, 0x647E8, 0),
    C_647E8 = PSX_KSPAN(0x647E8, 0x647F4, 0),
    C_647F0 = PSX_KSPAN(0x647F0, 0x647F4, 0),
    C_647F4 = PSX_KSPAN(0x647F4, 0x647FC, 0),
    C_647FC = PSX_KSPAN(0x647FC, 0x64824, 1),
};

PSX_ROUTINE(func_800647A0) {
    PSX_ENTER(func_800647A0);
    BLOCK(647A0);
    MTC2(30, A0);
    MFC2(V0, 31);
    AT = 32u;
    RIF_OUT(V0 == AT, G(64824), 647BC);
    RBLOCK(647BC);
    RIF_OUT(V0 == 0, G(64824), 647C4);
    RBLOCK(647C4);
    T0 = V0 & 1u;
    T2 = V0 & 0xFFFFFFFEu;
    T1 = SRA(31u - T2, 1);
    T3 = T2 - 24u;
    RIF(SLT(T3, 0), 647F0, 647E8);
    /* The jump's delay slot is the next block's first instruction. */
    RBLOCK(647E8);
    T4 = SLL(A0, T3);
    T3 = 24u;
    RGOTO(647FC);
    RBLOCK(647F0);
    T3 = 24u;
    RBLOCK(647F4);
    T3 -= T2;
    T4 = SRA(A0, T3);
    RBLOCK(647FC);
    T4 = 2u * T4 - 128u;
    T5 = RSQ_PAGE + T4;
    T5 = LH(T5 - 0x44B4u);
    SW(A2, T1, 64814);
    SW(A1, T5, 64818);
    V0 = 1u;
    RETURN();
}

enum { C_64824 = PSX_KSPAN(0x64824, 0x6482C, 0) };

PSX_ROUTINE(func_80064824) {
    PSX_ENTER(func_80064824);
    BLOCK(64824);
    V0 = 0xFFFFFFFFu;
    RETURN();
}

/* ---- Command wrappers: one block each. ----------------------------------- */

/* (A x B) at a2 from the words at a0 and a1, A through the rotation
 * matrix's diagonal, which is saved and restored around it. */
#define CROSS_BODY(e, command, s0, s1, s2)      \
    BLOCK(e);                                   \
    CFC2(T5, 0);                                \
    CFC2(T6, 2);                                \
    CFC2(T7, 4);                                \
    T0 = LW(A0);                                \
    T1 = LW(A0 + 4u);                           \
    T2 = LW(A0 + 8u);                           \
    CTC2(0, T0);                                \
    CTC2(2, T1);                                \
    CTC2(4, T2);                                \
    LWC2(11, A1 + 8u);                          \
    LWC2(9, A1);                                \
    LWC2(10, A1 + 4u);                          \
    COP2(command);                              \
    SWC2(25, A2, s0);                           \
    SWC2(26, A2 + 4u, s1);                      \
    SWC2(27, A2 + 8u, s2);                      \
    CTC2(0, T5);                                \
    CTC2(2, T6);                                \
    CTC2(4, T7);                                \
    RETURN()

/* IR1-IR3 from the words at p. */
#define LOAD_IR(p)           \
    LWC2(9, (p));            \
    LWC2(10, (p) + 4u);      \
    LWC2(11, (p) + 8u)

enum {
    C_64B84 = PSX_KSPAN(0x64B84, 0x64BDC, 6),
    C_64BDC = PSX_KSPAN(0x64BDC, 0x64C34, 6),
    C_64AF0 = PSX_KSPAN(0x64AF0, 0x64B18, 3),
    C_64B18 = PSX_KSPAN(0x64B18, 0x64B40, 3),
    C_64A40 = PSX_KSPAN(0x64A40, 0x64A68, 3),
    C_64A68 = PSX_KSPAN(0x64A68, 0x64A90, 4),
    C_64ACC = PSX_KSPAN(0x64ACC, 0x64AF0, 3),
    C_64A90 = PSX_KSPAN(0x64A90, 0x64ACC, 7),
    C_64B40 = PSX_KSPAN(0x64B40, 0x64B60, 0),
    C_64B60 = PSX_KSPAN(0x64B60, 0x64B84, 0),
    C_64C34 = PSX_KSPAN(0x64C34, 0x64C4C, 0),
};

PSX_ROUTINE(func_80064B84) {
    PSX_ENTER(func_80064B84);
    CROSS_BODY(64B84, 0x178000Cu, 64BBC, 64BC0, 64BC4);
}

PSX_ROUTINE(func_80064BDC) {
    PSX_ENTER(func_80064BDC);
    CROSS_BODY(64BDC, 0x170000Cu, 64C14, 64C18, 64C1C);
}

/* Squares of the components, shifted and not. */
#define SQUARES_BODY(e, command, s0, s1, s2) \
    BLOCK(e);                                \
    LOAD_IR(A0);                             \
    COP2(command);                           \
    SWC2(25, A1, s0);                        \
    SWC2(26, A1 + 4u, s1);                   \
    SWC2(27, A1 + 8u, s2);                   \
    V0 = A1;                                 \
    RETURN()

PSX_ROUTINE(func_80064AF0) {
    PSX_ENTER(func_80064AF0);
    SQUARES_BODY(64AF0, 0xA80428u, 64B04, 64B08, 64B0C);
}

PSX_ROUTINE(func_80064B18) {
    PSX_ENTER(func_80064B18);
    SQUARES_BODY(64B18, 0xA00428u, 64B2C, 64B30, 64B34);
}

/* The colour matrix times the vector at a0 plus the background colour. */
PSX_ROUTINE(func_80064A40) {
    PSX_ENTER(func_80064A40);
    BLOCK(64A40);
    LOAD_IR(A0);
    COP2(0x4DA412u);
    SWC2(9, A1, 64A54);
    SWC2(10, A1 + 4u, 64A58);
    SWC2(11, A1 + 8u, 64A5C);
    RETURN();
}

/* Depth cue of the colour at a1 by the vector at a0, factor a2. */
PSX_ROUTINE(func_80064A68) {
    PSX_ENTER(func_80064A68);
    BLOCK(64A68);
    LOAD_IR(A0);
    LWC2(6, A1);
    MTC2(8, A2);
    COP2(0x680029u);
    SWC2(22, A3, 64A84);
    RETURN();
}

/* Interpolation of the vector at a0 towards the far colour, factor a1. */
PSX_ROUTINE(func_80064ACC) {
    PSX_ENTER(func_80064ACC);
    BLOCK(64ACC);
    LOAD_IR(A0);
    MTC2(8, A1);
    COP2(0x980011u);
    SWC2(22, A2, 64AE4);
    RETURN();
}

/* Depth cue of three colours; the results to the three stack words. */
PSX_ROUTINE(func_80064A90) {
    PSX_ENTER(func_80064A90);
    BLOCK(64A90);
    LWC2(20, A0);
    LWC2(21, A1);
    LWC2(22, A2);
    LWC2(6, A2);
    MTC2(8, A3);
    COP2(0xF8002Au);
    T0 = LW(SP + 16u);
    T1 = LW(SP + 20u);
    T2 = LW(SP + 24u);
    SWC2(20, T0, 64AB8);
    SWC2(21, T1, 64ABC);
    SWC2(22, T2, 64AC0);
    RETURN();
}

PSX_ROUTINE(func_80064B40) {
    PSX_ENTER(func_80064B40);
    BLOCK(64B40);
    MTC2(17, A0);
    MTC2(18, A1);
    MTC2(19, A2);
    COP2(0x158002Du);
    MFC2(V0, 7);
    RETURN();
}

PSX_ROUTINE(func_80064B60) {
    PSX_ENTER(func_80064B60);
    BLOCK(64B60);
    MTC2(16, A0);
    MTC2(17, A1);
    MTC2(18, A2);
    MTC2(19, A3);
    COP2(0x168002Eu);
    MFC2(V0, 7);
    RETURN();
}

PSX_ROUTINE(func_80064C34) {
    PSX_ENTER(func_80064C34);
    BLOCK(64C34);
    MTC2(30, A0);
    MFC2(V0, 31);
    RETURN();
}

/* ---- Orthonormal builders over the stack frame: three long vectors at
 * sp+16, +32, +48; two cross products, three normalisations in place. ------ */

#define FRAME_OPEN(p0, p1, p2, p3)  \
    SP -= 80u;                      \
    SW(SP + 76u, RA, p0);           \
    SW(SP + 72u, S2, p1);           \
    SW(SP + 68u, S1, p2);           \
    SW(SP + 64u, S0, p3)
#define FRAME_CLOSE()        \
    RA = LW(SP + 76u);       \
    S2 = LW(SP + 72u);       \
    S1 = LW(SP + 68u);       \
    S0 = LW(SP + 64u);       \
    SP += 80u;               \
    RETURN()
/* Three signed halves at v1 + h to the words at sp + w. */
#define HALVES_TO_WORDS(h, w, p0, p1, p2)     \
    SW(SP + (w), LH(V1 + (h)), p0);           \
    SW(SP + (w) + 4u, LH(V1 + (h) + 2u), p1); \
    SW(SP + (w) + 8u, LH(V1 + (h) + 4u), p2)
/* The low halves of the nine frame words to the matrix at out. */
#define WORDS_TO_MATRIX(out, p0, p1, p2, p3, p4, p5, p6, p7, p8) \
    V0 = LHU(SP + 16u);                                          \
    SH((out), V0, p0);                                           \
    V0 = LHU(SP + 20u);                                          \
    SH((out) + 2u, V0, p1);                                      \
    V0 = LHU(SP + 24u);                                          \
    SH((out) + 4u, V0, p2);                                      \
    V0 = LHU(SP + 32u);                                          \
    SH((out) + 6u, V0, p3);                                      \
    V0 = LHU(SP + 36u);                                          \
    SH((out) + 8u, V0, p4);                                      \
    V0 = LHU(SP + 40u);                                          \
    SH((out) + 10u, V0, p5);                                     \
    V0 = LHU(SP + 48u);                                          \
    SH((out) + 12u, V0, p6);                                     \
    V0 = LHU(SP + 52u);                                          \
    SH((out) + 14u, V0, p7);                                     \
    V0 = LHU(SP + 56u);                                          \
    SH((out) + 16u, V0, p8)

enum {
    C_64440 = PSX_KSPAN(0x64440, 0x644A4, 6),
    C_644A4 = PSX_KSPAN(0x644A4, 0x644B4, 0),
    C_644B4 = PSX_KSPAN(0x644B4, 0x644C0, 0),
    C_644C0 = PSX_KSPAN(0x644C0, 0x644CC, 0),
    C_644CC = PSX_KSPAN(0x644CC, 0x644D8, 0),
    C_644D8 = PSX_KSPAN(0x644D8, 0x644E0, 1),
    C_644E0 = PSX_KSPAN(0x644E0, 0x64508, 3),
    C_64508 = PSX_KSPAN(0x64508, 0x64560, 9),
};

/* Rows (W x (V x W), W, V x W) of the short vectors V, W at a0. */
PSX_ROUTINE(func_80064440) {
    PSX_ENTER(func_80064440);
    BLOCK(64440);
    FRAME_OPEN(64448, 6444C, 64450, 64454);
    V1 = A0;
    S0 = A1;
    HALVES_TO_WORDS(0u, 16u, 64460, 6446C, 64478);
    HALVES_TO_WORDS(6u, 32u, 64484, 64490, 644A0);
    S2 = SP + 32u;
    S1 = SP + 48u;
    A0 = SP + 16u;
    A1 = S2;
    A2 = S1;
    RCALL(CROSS, 644A4);
    A0 = S2;
    A1 = S1;
    A2 = SP + 16u;
    RCALL(CROSS, 644B4);
    A0 = SP + 16u;
    A1 = A0;
    RCALL(NORMALISE, 644C0);
    A0 = S2;
    A1 = S2;
    RCALL(NORMALISE, 644CC);
    A0 = S1;
    A1 = S1;
    RCALL(NORMALISE, 644D8);
    V0 = LHU(SP + 16u);
    PSX_FALL_THROUGH(func_800644E0);
}

PSX_ROUTINE(func_800644E0) {
    PSX_ENTER(func_800644E0);
    BLOCK(644E0);
    SH(S0, V0, 644E0);
    V0 = LHU(SP + 20u);
    SH(S0 + 2u, V0, 644EC);
    V0 = LHU(SP + 24u);
    SH(S0 + 4u, V0, 644F8);
    V0 = LHU(SP + 32u);
    SH(S0 + 6u, V0, 64504);
    PSX_FALL_THROUGH(func_80064508);
}

PSX_ROUTINE(func_80064508) {
    PSX_ENTER(func_80064508);
    BLOCK(64508);
    V0 = LHU(SP + 36u);
    SH(S0 + 8u, V0, 64510);
    V0 = LHU(SP + 40u);
    SH(S0 + 10u, V0, 6451C);
    V0 = LHU(SP + 48u);
    SH(S0 + 12u, V0, 64528);
    V0 = LHU(SP + 52u);
    SH(S0 + 14u, V0, 64534);
    V0 = LHU(SP + 56u);
    SH(S0 + 16u, V0, 64540);
    FRAME_CLOSE();
}

enum {
    C_64560 = PSX_KSPAN(0x64560, 0x645C4, 6),
    C_645C4 = PSX_KSPAN(0x645C4, 0x645D4, 0),
    C_645D4 = PSX_KSPAN(0x645D4, 0x645E0, 0),
    C_645E0 = PSX_KSPAN(0x645E0, 0x645EC, 0),
    C_645EC = PSX_KSPAN(0x645EC, 0x645F8, 0),
    C_645F8 = PSX_KSPAN(0x645F8, 0x64680, 13),
};

/* Rows (Y x R2, Y, (Y x R2) x Y) of the matrix at a0 (row 1 kept). */
PSX_ROUTINE(func_80064560) {
    PSX_ENTER(func_80064560);
    BLOCK(64560);
    FRAME_OPEN(64568, 6456C, 64570, 64574);
    V1 = A0;
    S0 = A1;
    HALVES_TO_WORDS(6u, 32u, 64580, 6458C, 64598);
    HALVES_TO_WORDS(12u, 48u, 645A4, 645B0, 645C0);
    S2 = SP + 32u;
    S1 = SP + 48u;
    A0 = S2;
    A1 = S1;
    A2 = SP + 16u;
    RCALL(CROSS, 645C4);
    A0 = SP + 16u;
    A1 = S2;
    A2 = S1;
    RCALL(CROSS, 645D4);
    A0 = SP + 16u;
    A1 = A0;
    RCALL(NORMALISE, 645E0);
    A0 = S2;
    A1 = S2;
    RCALL(NORMALISE, 645EC);
    A0 = S1;
    A1 = S1;
    RCALL(NORMALISE, 645F8);
    WORDS_TO_MATRIX(S0, 64600, 6460C, 64618, 64624, 64630, 6463C, 64648, 64654, 64660);
    FRAME_CLOSE();
}

enum {
    C_64680 = PSX_KSPAN(0x64680, 0x646E4, 6),
    C_646E4 = PSX_KSPAN(0x646E4, 0x646F4, 0),
    C_646F4 = PSX_KSPAN(0x646F4, 0x64700, 0),
    C_64700 = PSX_KSPAN(0x64700, 0x6470C, 0),
    C_6470C = PSX_KSPAN(0x6470C, 0x64718, 0),
    C_64718 = PSX_KSPAN(0x64718, 0x647A0, 13),
};

/* Rows ((Z x R0) x Z, Z x R0, Z) of the matrix at a0 (row 2 kept). */
PSX_ROUTINE(func_80064680) {
    PSX_ENTER(func_80064680);
    BLOCK(64680);
    FRAME_OPEN(64688, 6468C, 64690, 64694);
    V1 = A0;
    S1 = A1;
    HALVES_TO_WORDS(12u, 48u, 646A0, 646AC, 646B8);
    HALVES_TO_WORDS(0u, 16u, 646C4, 646D0, 646E0);
    S2 = SP + 48u;
    S0 = SP + 32u;
    A0 = S2;
    A1 = SP + 16u;
    A2 = S0;
    RCALL(CROSS, 646E4);
    A0 = S0;
    A1 = S2;
    A2 = SP + 16u;
    RCALL(CROSS, 646F4);
    A0 = SP + 16u;
    A1 = A0;
    RCALL(NORMALISE, 64700);
    A0 = S0;
    A1 = S0;
    RCALL(NORMALISE, 6470C);
    A0 = S2;
    A1 = S2;
    RCALL(NORMALISE, 64718);
    WORDS_TO_MATRIX(S1, 64720, 6472C, 64738, 64744, 64750, 6475C, 64768, 64774, 64780);
    FRAME_CLOSE();
}

enum {
    C_64958 = PSX_KSPAN(0x64958, 0x649EC, 6),
    C_649EC = PSX_KSPAN(0x649EC, 0x64A0C, 0),
    C_64A0C = PSX_KSPAN(0x64A0C, 0x64A28, 0),
    C_64A28 = PSX_KSPAN(0x64A28, 0x64A3C, 0),
};

/* The register form of func_80064440: W parked in GTE data 0-2 across the
 * core's calls, V x W in t7-t9, the caller's diagonal in v0, v1, a2. */
PSX_ROUTINE(func_80064958) {
    PSX_ENTER(func_80064958);
    BLOCK(64958);
    T0 = LH(A0);
    T1 = LH(A0 + 2u);
    T2 = LH(A0 + 4u);
    T3 = LH(A0 + 6u);
    T4 = LH(A0 + 8u);
    T5 = LH(A0 + 10u);
    CFC2(V0, 0);
    CFC2(V1, 2);
    CFC2(A2, 4);
    CTC2(0, T0);
    CTC2(2, T1);
    CTC2(4, T2);
    MTC2(11, T5);
    MTC2(9, T3);
    MTC2(10, T4);
    COP2(0x178000Cu);
    MFC2(T7, 25);
    MFC2(T8, 26);
    MFC2(T9, 27);
    CTC2(0, T3);
    CTC2(2, T4);
    CTC2(4, T5);
    COP2(0x178000Cu);
    MTC2(0, T3);
    MTC2(1, T4);
    MTC2(2, T5);
    MFC2(T0, 25);
    MFC2(T1, 26);
    MFC2(T2, 27);
    CTC2(0, V0);
    CTC2(2, V1);
    CTC2(4, A2);
    A3 = RA;
    RCALL(CORE, 649EC);
    SH(A1, T0, 649EC);
    SH(A1 + 2u, T1, 649F0);
    SH(A1 + 4u, T2, 649F4);
    MFC2(T0, 0);
    MFC2(T1, 1);
    MFC2(T2, 2);
    RCALL(CORE, 64A0C);
    SH(A1 + 6u, T0, 64A0C);
    SH(A1 + 8u, T1, 64A10);
    SH(A1 + 10u, T2, 64A14);
    T0 = T7;
    T1 = T8;
    T2 = T9;
    RCALL(CORE, 64A28);
    RA = A3;
    SH(A1 + 12u, T0, 64A2C);
    SH(A1 + 14u, T1, 64A30);
    SH(A1 + 16u, T2, 64A38);
    RETURN();
}

/* ---- Rotation-axis frame: A = M - I, nine differences of products (two
 * irregular, as the guest computes them), the largest magnitude picks two
 * rows of A through the game's jump table; their cross product normalised is
 * column 0, the first row normalised column 1, their cross product column
 * 2. ------------------------------------------------------------------------ */

enum {
    C_63FC8 = PSX_KSPAN(0x63FC8, 0x6416C, 9),
    C_6416C = PSX_KSPAN(0x6416C, 0x64178, 0),
    C_64178 = PSX_KSPAN(0x64178, 0x64190, 1),
    C_64190 = PSX_KSPAN(0x64190, 0x64198, 0),
    C_64198 = PSX_KSPAN(0x64198, 0x641A4, 0),
    C_641A4 = PSX_KSPAN(0x641A4, 0x641B4, 0),
    C_641B4 = PSX_KSPAN(0x641B4, 0x641C8, 1),
    C_641C8 = PSX_KSPAN(0x641C8, 0x641D0, 0),
    C_641D0 = PSX_KSPAN(0x641D0, 0x641EC, 1),
    C_641EC = PSX_KSPAN(0x641EC, 0x641F4, 0),
    C_641F4 = PSX_KSPAN(0x641F4, 0x64200, 0),
    C_64200 = PSX_KSPAN(0x64200, 0x64210, 0),
    C_64210 = PSX_KSPAN(0x64210, 0x6421C, 0),
    C_6421C = PSX_KSPAN(0x6421C, 0x64238, 1),
    C_64238 = PSX_KSPAN(0x64238, 0x64258, 6),
    C_64258 = PSX_KSPAN(0x64258, 0x6426C, 3),
    C_6426C = PSX_KSPAN(0x6426C, 0x64278, 3),
    C_64278 = PSX_KSPAN(0x64278, 0x64288, 3),
    C_64288 = PSX_KSPAN(0x64288, 0x6429C, 0),
    C_6429C = PSX_KSPAN(0x6429C, 0x642B4, 0),
    C_642B4 = PSX_KSPAN(0x642B4, 0x642C4, 0),
    C_642C4 = PSX_KSPAN(0x642C4, 0x642EC, 3),
    C_642EC = PSX_KSPAN(0x642EC, 0x64314, 3),
    C_64314 = PSX_KSPAN(0x64314, 0x64320, 0),
    C_64320 = PSX_KSPAN(0x64320, 0x64370, 11),
};

#define AXIS_BODY psx_alias_body_80063FC8

/* D[k] = p*q - r*s with the multiply unit's low words. */
#define DIFFERENCE(k, p, q, r, s, pc)        \
    MULT_LO(T0, a[p], a[q]);                 \
    MULT_LO(T1, a[r], a[s]);                 \
    SW(SP + 48u + 4u * (k), T0 - T1, pc)

PSX_ROUTINE(func_80063FC8) {
    PSX_ENTER(func_80063FC8);
    BLOCK(63FC8);
    SP -= 216u;
    SW(SP + 212u, RA, 63FCC);
    SW(SP + 208u, S6, 63FD0);
    SW(SP + 204u, S5, 63FD4);
    SW(SP + 200u, S4, 63FD8);
    SW(SP + 196u, S3, 63FDC);
    SW(SP + 192u, S2, 63FE0);
    SW(SP + 188u, S1, 63FE4);
    SW(SP + 184u, S0, 63FE8);
    S6 = A1;
    {
        static const uint32_t stores[9] = {0x80063FF8u, 0x80064004u, 0x80064010u, 0x8006401Cu, 0x8006402Cu,
                                           0x80064038u, 0x80064044u, 0x80064050u, 0x80064110u};
        uint32_t a[9];
        for (uint32_t k = 0; k < 9; ++k) {
            V0 = LHU(A0 + 2u * k);
            if (k % 4u == 0) V0 -= 4096u;
            SH_AT(SP + 16u + 2u * k, V0, stores[k]);
            a[k] = SX16(V0);
        }
        /* Elements by row and column: a[3i + j]. */
        DIFFERENCE(0, 4, 8, 5, 7, 64118);
        DIFFERENCE(1, 3, 8, 2, 6, 64120);
        DIFFERENCE(2, 3, 7, 4, 6, 6412C);
        DIFFERENCE(3, 1, 8, 2, 7, 64138);
        SW(SP + 72u, T0 - T1, 6413C);
        DIFFERENCE(4, 0, 8, 2, 6, 64144);
        DIFFERENCE(5, 0, 7, 1, 6, 6414C);
        DIFFERENCE(7, 0, 5, 2, 3, 6415C);
        DIFFERENCE(8, 0, 4, 1, 3, 64168);
    }
    T8 = SP + 16u;
    T0 = 0;
    /* Magnitudes, row T0 and column A0. */
    RBLOCK(6416C);
    A0 = 0;
    A1 = SP + 48u + 12u * T0;
    RBLOCK(64178);
    V1 = A1 + 4u * A0;
    V0 = LW(V1);
    RIF(!SLT(V0, 0), 64198, 64190);
    RBLOCK(64190);
    SW(V1, 0u - V0, 64194);
    RBLOCK(64198);
    A0 += 1u;
    RIF(SLT(A0, 3), 64178, 641A4);
    RBLOCK(641A4);
    T0 += 1u;
    RIF(SLT(T0, 3), 6416C, 641B4);
    /* The first largest: T1 its index, A3 its value. */
    RBLOCK(641B4);
    T1 = 0;
    A3 = LW(SP + 48u);
    A0 = 0;
    RBLOCK(641C8);
    V1 = SP + 48u + 4u * A0;
    RBLOCK(641D0);
    V0 = LW(V1);
    RIF(!SLT(A3, V0), 641F4, 641EC);
    RBLOCK(641EC);
    T1 = A0;
    A3 = V0;
    RBLOCK(641F4);
    A0 += 1u;
    RIF(SLT(A0, 9), 641C8, 64200);
    RBLOCK(64200);
    V0 = T1 << 2;
    AT = AXIS_TABLE;
    RBLOCK(64210);
    RIF(T1 >= 9u, 6429C, 6421C);
    RBLOCK(6421C);
    AT += V0;
    V0 = LW(AT);
    PSX_JUMP(V0);
    ALIAS_AT(AXIS_BODY, 64278);
    ALIAS_AT(AXIS_BODY, 64288);
    ALIAS_AT(AXIS_BODY, 6429C);
    ALIAS_AT(AXIS_BODY, 642B4);
    ALIAS_AT(AXIS_BODY, 642C4);
    ALIAS_AT(AXIS_BODY, 642EC);
    ALIAS_AT(AXIS_BODY, 64314);
    ALIAS_AT(AXIS_BODY, 64320);
}

/* The cases of the jump table: P and Q, two rows of A, to sp+88 and +104. */
PSX_ALIAS_ROUTINE(psx_alias_body_80063FC8) {
    PSX_ALIAS_ENTER(psx_alias_body_80063FC8);
    RBLOCK(64238);
    V0 = LH(SP + 16u);
    V1 = LH(SP + 18u);
    A0 = LH(SP + 20u);
    A1 = LH(SP + 22u);
    A2 = LH(SP + 24u);
    A3 = LH(SP + 26u);
    SW(SP + 88u, V0, 64254);
    RGOTO(64288);
    RBLOCK(64258);
    V0 = LH(SP + 16u);
    V1 = LH(SP + 18u);
    A0 = LH(SP + 20u);
    RGOTO(64278);
    RBLOCK(6426C);
    V0 = LH(SP + 22u);
    V1 = LH(SP + 24u);
    A0 = LH(SP + 26u);
    RBLOCK(64278);
    A1 = LH(SP + 28u);
    A2 = LH(SP + 30u);
    A3 = LH(SP + 32u);
    SW(SP + 88u, V0, 64284);
    RBLOCK(64288);
    SW(SP + 92u, V1, 64288);
    SW(SP + 96u, A0, 6428C);
    SW(SP + 104u, A1, 64290);
    SW(SP + 108u, A2, 64294);
    SW(SP + 112u, A3, 64298);
    RBLOCK(6429C);
    S1 = SP + 88u;
    S0 = SP + 120u;
    A0 = S1;
    A1 = SP + 104u;
    A2 = S0;
    RCALL(CROSS, 642B4);
    S2 = SP + 136u;
    A0 = S0;
    A1 = S2;
    RCALL(NORMALISE, 642C4);
    V0 = LHU(SP + 136u);
    SH(S6, V0, 642CC);
    V0 = LHU(SP + 140u);
    SH(S6 + 6u, V0, 642D8);
    V0 = LHU(SP + 144u);
    SH(S6 + 12u, V0, 642E8);
    S1 = SP + 168u;
    A0 = SP + 88u;
    A1 = S1;
    RCALL(NORMALISE, 642EC);
    V0 = LHU(SP + 168u);
    SH(S6 + 2u, V0, 642F4);
    V0 = LHU(SP + 172u);
    SH(S6 + 8u, V0, 64300);
    V0 = LHU(SP + 176u);
    SH(S6 + 14u, V0, 64310);
    A0 = S2;
    A1 = S1;
    A2 = S0;
    RCALL(CROSS, 64314);
    A0 = S0;
    A1 = SP + 152u;
    RCALL(NORMALISE, 64320);
    V0 = LHU(SP + 152u);
    SH(S6 + 4u, V0, 64328);
    V0 = LHU(SP + 156u);
    SH(S6 + 10u, V0, 64334);
    V0 = LHU(SP + 160u);
    SH(S6 + 16u, V0, 64340);
    RA = LW(SP + 212u);
    S6 = LW(SP + 208u);
    S5 = LW(SP + 204u);
    S4 = LW(SP + 200u);
    S3 = LW(SP + 196u);
    S2 = LW(SP + 192u);
    S1 = LW(SP + 188u);
    S0 = LW(SP + 184u);
    SP += 216u;
    RETURN();
}

/* ---- Near-identity test: v0 = 1 when the magnitudes of M - I sum below 20
 * (32-bit words, no wrap). ------------------------------------------------- */

enum {
    C_64370 = PSX_KSPAN(0x64370, 0x643E8, 9),
    C_643E8 = PSX_KSPAN(0x643E8, 0x643F0, 0),
    C_643F0 = PSX_KSPAN(0x643F0, 0x64400, 1),
    C_64400 = PSX_KSPAN(0x64400, 0x6440C, 1),
    C_6440C = PSX_KSPAN(0x6440C, 0x64420, 0),
    C_64420 = PSX_KSPAN(0x64420, 0x64430, 0),
    C_64430 = PSX_KSPAN(0x64430, 0x64440, 0),
};

PSX_ROUTINE(func_80064370) {
    PSX_ENTER(func_80064370);
    BLOCK(64370);
    SP -= 40u;
    {
        static const uint32_t stores[9] = {0x8006437Cu, 0x80064388u, 0x80064394u, 0x800643A0u, 0x800643B0u,
                                           0x800643BCu, 0x800643C8u, 0x800643D4u, 0x800643E4u};
        for (uint32_t k = 0; k < 9; ++k) {
            V0 = LH(A0 + 2u * k);
            if (k % 4u == 0) V0 -= 4096u;
            SW_AT(SP + 4u * k, V0, stores[k]);
        }
    }
    A1 = 0;
    A3 = 0;
    A2 = SP;
    RBLOCK(643E8);
    V1 = A2;
    A0 = 0;
    RBLOCK(643F0);
    V0 = LW(V1);
    A0 += 1u;
    RIF(SLT(V0, 0), 64400, 6440C);
    RBLOCK(64400);
    SW(V1, 0u - V0, 64404);
    V0 = LW(V1);
    RBLOCK(6440C);
    A1 += V0;
    V1 += 4u;
    RIF(SLT(A0, 3), 643F0, 64420);
    RBLOCK(64420);
    A3 += 1u;
    A2 += 12u;
    RIF(SLT(A3, 3), 643E8, 64430);
    RBLOCK(64430);
    V0 = SLT(A1, 20);
    SP += 40u;
    RETURN();
}
