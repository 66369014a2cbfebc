/* Wrappers of single coprocessor commands: perspective transforms of one,
 * three and four vertices with their screen coordinates, depth-cue value,
 * depth and flags stored through the caller's pointers; the four-vertex
 * form with back-face rejection and average depth; matrix-vector products;
 * and the lighting, normal-clip and depth-average commands one by one.
 * Arguments past the fourth are the caller's stack words from sp + 16. */
#include "generated/game/gte/gte_lib.h"

#define GTE_RTPS 0x00180001u
#define GTE_RTPT 0x00280030u
#define GTE_NCLIP 0x01400006u
#define GTE_AVSZ3 0x0158002Du
#define GTE_AVSZ4 0x0168002Eu
#define GTE_MVMVA_TR 0x00480012u
#define GTE_MVMVA_LIGHT 0x004A6412u

/* The n-th argument word (n from 5) on the caller's stack. */
#define ARG(n) LW(SP + 4u * ((n) - 1u))

enum {
    C_6263C = PSX_KSPAN(0x6263C, 0x62668, 1),
    C_62668 = PSX_KSPAN(0x62668, 0x626BC, 7),
    C_626BC = PSX_KSPAN(0x626BC, 0x626E4, 2),
    C_626E4 = PSX_KSPAN(0x626E4, 0x62708, 2),
    C_628EC = PSX_KSPAN(0x628EC, 0x6296C, 14),
    C_62D10 = PSX_KCOST(16, 7),
    C_NCLIP_FRONT = PSX_KCOST(24, 6),
};

/* One vertex: v0 = its depth >> 2. */
PSX_ROUTINE(func_8006263C) {
    PSX_ENTER(func_8006263C);
    BLOCK(6263C);
    GTE_SHORT_VECTOR(0, A0);
    COP2(GTE_RTPS);
    SWC2(14, A1, 62650);
    SWC2(8, A2, 62654);
    CFC2(V1, 31);
    MFC2(V0, 19);
    SW(A3, V1, 62660);
    V0 = (uint32_t)((int32_t)V0 >> 2);
    RETURN();
}

/* Three vertices: v0 = the third's depth >> 2, the depth cue the third's. */
PSX_ROUTINE(func_80062668) {
    PSX_ENTER(func_80062668);
    BLOCK(62668);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    COP2(GTE_RTPT);
    T0 = ARG(5);
    T1 = ARG(6);
    T2 = ARG(7);
    T3 = ARG(8);
    SWC2(12, A3, 62698);
    SWC2(13, T0, 6269C);
    SWC2(14, T1, 626A0);
    SWC2(8, T2, 626A4);
    CFC2(V1, 31);
    MFC2(V0, 19);
    SW(T3, V1, 626B0);
    V0 = (uint32_t)((int32_t)V0 >> 2);
    RETURN();
}

/* Four vertices: three, then the fourth alone; the flags of both. */
PSX_ROUTINE(func_800628EC) {
    PSX_ENTER(func_800628EC);
    BLOCK(628EC);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    COP2(GTE_RTPT);
    T0 = ARG(5);
    T1 = ARG(6);
    T2 = ARG(7);
    SWC2(12, T0, 62918);
    SWC2(13, T1, 6291C);
    SWC2(14, T2, 62920);
    CFC2(V1, 31);
    GTE_SHORT_VECTOR(0, A3);
    COP2(GTE_RTPS);
    T0 = ARG(8);
    T1 = ARG(9);
    T2 = ARG(10);
    SWC2(14, T0, 62948);
    SWC2(8, T1, 6294C);
    CFC2(T0, 31);
    T0 |= V1;
    MFC2(V0, 19);
    SW(T2, T0, 6295C);
    V0 = (uint32_t)((int32_t)V0 >> 2);
    RETURN();
}

/* Four vertices with the back-face test of the first three: a normal clip
 * of 0 or less returns it with only the three-vertex flags stored. */
PSX_ROUTINE(func_80062D10) {
    PSX_ENTER(func_80062D10);
    BLOCK(62D10);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    COP2(GTE_RTPT);
    T2 = ARG(11);
    CFC2(V1, 31);
    SW(T2, V1, 62D34);
    COP2(GTE_NCLIP);
    MFC2(V0, 24);
    if (!SLT(0u, V0)) RETURN();
    psx_cpu_charge(C_NCLIP_FRONT);
    T0 = ARG(5);
    T1 = ARG(6);
    T2 = ARG(7);
    SWC2(12, T0, 62D58);
    SWC2(13, T1, 62D5C);
    SWC2(14, T2, 62D60);
    GTE_SHORT_VECTOR(0, A3);
    COP2(GTE_RTPS);
    T0 = ARG(8);
    T1 = ARG(9);
    T2 = ARG(11);
    SWC2(14, T0, 62D7C);
    SWC2(8, T1, 62D80);
    CFC2(T3, 31);
    T3 |= V1;
    SW(T2, T3, 62D8C);
    COP2(GTE_AVSZ4);
    T1 = ARG(10);
    MFC2(T0, 7);
    SW(T1, T0, 62DA0);
    RETURN();
}

/* Rotation x vertex + translation into three words; v0 = the flags. */
PSX_ROUTINE(func_800626BC) {
    PSX_ENTER(func_800626BC);
    BLOCK(626BC);
    GTE_SHORT_VECTOR(0, A0);
    COP2(GTE_MVMVA_TR);
    SWC2(25, A1, 626CC);
    SWC2(26, A1 + 4u, 626D0);
    SWC2(27, A1 + 8u, 626D4);
    CFC2(V0, 31);
    SW(A2, V0, 626DC);
    RETURN();
}

/* Light direction x vertex, limited to 0..0x7FFF, into three words. */
PSX_ROUTINE(func_800626E4) {
    PSX_ENTER(func_800626E4);
    BLOCK(626E4);
    GTE_SHORT_VECTOR(0, A0);
    COP2(GTE_MVMVA_LIGHT);
    SWC2(9, A1, 626F4);
    SWC2(10, A1 + 4u, 626F8);
    SWC2(11, A1 + 8u, 626FC);
    RETURN();
}

/* ---- One command each: inputs in, the command, results out oldest
 * first. -------------------------------------------------------------------- */

/* The colour of the last command into the word at a (data 22). */
#define COLOUR_OUT(a, pc) SWC2(22, (a), pc)

enum {
    C_62708 = PSX_KSPAN(0x62708, 0x62724, 2),
    C_62724 = PSX_KSPAN(0x62724, 0x62740, 2),
    C_62740 = PSX_KSPAN(0x62740, 0x6277C, 8),
    C_6277C = PSX_KSPAN(0x6277C, 0x627A0, 3),
    C_627A0 = PSX_KSPAN(0x627A0, 0x627E8, 11),
    C_627E8 = PSX_KSPAN(0x627E8, 0x62808, 3),
    C_62808 = PSX_KSPAN(0x62808, 0x6284C, 10),
    C_6284C = PSX_KSPAN(0x6284C, 0x62874, 4),
    C_62874 = PSX_KSPAN(0x62874, 0x62898, 4),
    C_62898 = PSX_KSPAN(0x62898, 0x628BC, 0),
    C_628BC = PSX_KSPAN(0x628BC, 0x628CC, 0),
    C_628CC = PSX_KSPAN(0x628CC, 0x628DC, 0),
    C_628DC = PSX_KSPAN(0x628DC, 0x628EC, 0),
};

/* Depth cue of a colour by a1. */
PSX_ROUTINE(func_80062708) {
    PSX_ENTER(func_80062708);
    BLOCK(62708);
    LWC2(6, A0);
    MTC2(8, A1);
    COP2(0x00780010u);
    COLOUR_OUT(A2, 62718);
    RETURN();
}

/* One normal lit. */
PSX_ROUTINE(func_80062724) {
    PSX_ENTER(func_80062724);
    BLOCK(62724);
    GTE_SHORT_VECTOR(0, A0);
    COP2(0x00C8041Eu);
    COLOUR_OUT(A1, 62734);
    RETURN();
}

/* Three normals lit. */
PSX_ROUTINE(func_80062740) {
    PSX_ENTER(func_80062740);
    BLOCK(62740);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    COP2(0x00D80420u);
    T0 = ARG(5);
    T1 = ARG(6);
    SWC2(20, A3, 62768);
    SWC2(21, T0, 6276C);
    SWC2(22, T1, 62770);
    RETURN();
}

/* One normal lit, times the colour, depth-cued by a2. */
PSX_ROUTINE(func_8006277C) {
    PSX_ENTER(func_8006277C);
    BLOCK(6277C);
    GTE_SHORT_VECTOR(0, A0);
    LWC2(6, A1);
    MTC2(8, A2);
    COP2(0x00E80413u);
    COLOUR_OUT(A3, 62794);
    RETURN();
}

/* Three normals, the colour at a3, the depth cue the fifth word itself. */
PSX_ROUTINE(func_800627A0) {
    PSX_ENTER(func_800627A0);
    BLOCK(627A0);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    LWC2(6, A3);
    T0 = ARG(5);
    MTC2(8, T0);
    COP2(0x00F80416u);
    T0 = ARG(6);
    T1 = ARG(7);
    T2 = ARG(8);
    SWC2(20, T0, 627D4);
    SWC2(21, T1, 627D8);
    SWC2(22, T2, 627DC);
    RETURN();
}

/* One normal lit, times the colour. */
PSX_ROUTINE(func_800627E8) {
    PSX_ENTER(func_800627E8);
    BLOCK(627E8);
    GTE_SHORT_VECTOR(0, A0);
    LWC2(6, A1);
    COP2(0x0108041Bu);
    COLOUR_OUT(A2, 627FC);
    RETURN();
}

/* Three normals lit, times the colour at a3. */
PSX_ROUTINE(func_80062808) {
    PSX_ENTER(func_80062808);
    BLOCK(62808);
    GTE_SHORT_VECTOR(0, A0);
    GTE_SHORT_VECTOR(2, A1);
    GTE_SHORT_VECTOR(4, A2);
    LWC2(6, A3);
    COP2(0x0118043Fu);
    T0 = ARG(5);
    T1 = ARG(6);
    T2 = ARG(7);
    SWC2(20, T0, 6283C);
    SWC2(21, T1, 62840);
    SWC2(22, T2, 62844);
    RETURN();
}

/* The intensity words at a into IR1..IR3. */
#define INTENSITIES(a)        \
    do {                      \
        LWC2(9, (a));         \
        LWC2(10, (a) + 4u);   \
        LWC2(11, (a) + 8u);   \
    } while (0)

/* Intensities through the light-colour matrix, times the colour,
 * depth-cued by a2. */
PSX_ROUTINE(func_8006284C) {
    PSX_ENTER(func_8006284C);
    BLOCK(6284C);
    INTENSITIES(A0);
    LWC2(6, A1);
    MTC2(8, A2);
    COP2(0x01280414u);
    COLOUR_OUT(A3, 62868);
    RETURN();
}

/* The same without the depth cue. */
PSX_ROUTINE(func_80062874) {
    PSX_ENTER(func_80062874);
    BLOCK(62874);
    INTENSITIES(A0);
    LWC2(6, A1);
    COP2(0x0138041Cu);
    COLOUR_OUT(A2, 6288C);
    RETURN();
}

/* Normal clip of three packed screen coordinates. */
PSX_ROUTINE(func_80062898) {
    PSX_ENTER(func_80062898);
    BLOCK(62898);
    MTC2(12, A0);
    MTC2(14, A2);
    MTC2(13, A1);
    COP2(GTE_NCLIP);
    MFC2(V0, 24);
    RETURN();
}

/* Normal clip of the coordinates already held. */
PSX_ROUTINE(func_800628BC) {
    PSX_ENTER(func_800628BC);
    BLOCK(628BC);
    COP2(GTE_NCLIP);
    MFC2(V0, 24);
    RETURN();
}

/* Average of the three newest depths. */
PSX_ROUTINE(func_800628CC) {
    PSX_ENTER(func_800628CC);
    BLOCK(628CC);
    COP2(GTE_AVSZ3);
    MFC2(V0, 7);
    RETURN();
}

/* Average of the four depths. */
PSX_ROUTINE(func_800628DC) {
    PSX_ENTER(func_800628DC);
    BLOCK(628DC);
    COP2(GTE_AVSZ4);
    MFC2(V0, 7);
    RETURN();
}
