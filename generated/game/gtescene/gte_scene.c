/* The graphics library's per-frame state: ordering-table headers (length
 * exponent, table, depth offset, last entry), the packet area pointer, the
 * drawing mode word, and the three light sources: each light's negated unit
 * direction is a row of the light direction matrix, its colour a column of
 * the light colour matrix, which the GTE colour matrix follows. */
#include "generated/game/gte/gte_lib.h"

#define PACKET_AREA 0x800DE494u
#define DRAW_MODE 0x8012A9E8u
#define DRAW_MODE_FORMAT 0x800112D0u
#define LIGHT_DIRECTION 0x800DEADCu
#define LIGHT_COLOUR 0x8010D50Cu
#define CLEAR_TABLE 0x8005A15Cu
#define LOAD_COLOUR 0x80061848u
#define SQUARE_ROOT 0x800612BCu

enum { C_5ECE4 = PSX_KSPAN(0x5ECE4, 0x5ECF4, 1) };
PSX_ROUTINE(func_8005ECE4) {
    PSX_ENTER(func_8005ECE4);
    BLOCK(5ECE4);
    V0 = LW(PACKET_AREA);
    RETURN();
}

enum { C_5EDBC = PSX_KSPAN(0x5EDBC, 0x5EDCC, 0) };
PSX_ROUTINE(func_8005EDBC) {
    PSX_ENTER(func_8005EDBC);
    BLOCK(5EDBC);
    AT = 0x800E0000u; /* the store's upper half */
    SW(PACKET_AREA, A0, 5EDC4);
    RETURN();
}

enum {
    C_5EE18 = PSX_KSPAN(0x5EE18, 0x5EE60, 2),
    C_5EE60 = PSX_KSPAN(0x5EE60, 0x5EE70, 1),
};
/* The header at a2: depth offset a0 and the second value a1 (16 bits
 * each), the last entry's address; its table of 1 << L entries cleared. */
PSX_ROUTINE(func_8005EE18) {
    PSX_ENTER(func_8005EE18);
    BLOCK(5EE18);
    SP -= 24u;
    SW(SP + 16u, RA, 5EE1C);
    V1 = LW(A2);
    V0 = LW(A2 + 4u);
    SW(A2 + 8u, A0 & 0xFFFFu, 5EE2C);
    SW(A2 + 12u, A1 & 0xFFFFu, 5EE34);
    SW(A2 + 16u, V0 + (4u << (V1 & 31u)) - 4u, 5EE44);
    A0 = V0;
    A1 = 1u << (V1 & 31u);
    RCALL(CLEAR_TABLE, 5EE60);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5EE70 = PSX_KCOST(8, 0),
    C_5EE70_PRINT = PSX_KCOST(6, 0),
    C_5EEEC = PSX_KSPAN(0x5EEEC, 0x5EEFC, 1),
};
/* Drawing mode 0..3; any other value is only reported. */
PSX_ROUTINE(func_8005EE70) {
    PSX_ENTER(func_8005EE70);
    BLOCK(5EE70);
    SP -= 24u;
    SW(SP + 16u, RA, 5EE74);
    if ((A0 & 0xFFFFFFFCu) == 0) {
        SW(DRAW_MODE, A0, 5EE90);
        RA = LW(SP + 16u);
        SP += 24u;
        RETURN();
    }
    psx_cpu_charge(C_5EE70_PRINT);
    A1 = A0;
    A0 = DRAW_MODE_FORMAT;
    RCALL(K_PRINTF, 5EEEC);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5F4EC = PSX_KSPAN(0x5F4EC, 0x5F544, 8),
    C_5F544 = PSX_KSPAN(0x5F544, 0x5F554, 1),
};
/* The light colour matrix := the record at a0, then into the GTE. */
PSX_ROUTINE(func_8005F4EC) {
    PSX_ENTER(func_8005F4EC);
    BLOCK(5F4EC);
    SP -= 24u;
    SW(SP + 16u, RA, 5F4F0);
    for (uint32_t k = 0; k < 8u; ++k) {
        V0 = LW(A0 + 4u * k);
        SW_AT(LIGHT_COLOUR + 4u * k, V0, G(5F4FC) + 8u * k);
    }
    RCALL(LOAD_COLOUR, 5F544);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum { C_5F554 = PSX_KSPAN(0x5F554, 0x5F5A4, 8) };
/* The record at a0 := the light colour matrix. */
PSX_ROUTINE(func_8005F554) {
    PSX_ENTER(func_8005F554);
    BLOCK(5F554);
    for (uint32_t k = 0; k < 8u; ++k) {
        V0 = LW(LIGHT_COLOUR + 4u * k);
        SW_AT(A0 + 4u * k, V0, G(5F558) + 8u * k);
    }
    RETURN();
}

/* c x 4096 / 255 rounded down, by the compiler's reciprocal: the high
 * word of (c << 12) x 0x80808081 added back, shifted right by 7. */
#define COLOUR_SCALE(dst, c)                                          \
    do {                                                              \
        T8 = (c) << 12;                                               \
        PSX_MULT(T8, 0x80808081u);                                    \
        MFHI(T9);                                                     \
        (dst) = (uint32_t)((int32_t)(T8 + T9) >> 7);                  \
    } while (0)

enum {
    C_5F028 = PSX_KCOST(40, 12),
    C_5F0A8 = PSX_KCOST(16, 3),
    C_5F0E4 = PSX_KCOST(6, 0),
    C_LIGHT_ROW = PSX_KCOST(60, 3),
    C_LIGHT_STORE = PSX_KCOST(20, 8),
    C_5F4C4 = PSX_KSPAN(0x5F4C4, 0x5F4EC, 6),
};
/* Light a0 from the record at a1: the direction normalised by the integer
 * root of its squared length (0 gives -1 and changes nothing), the colour
 * scaled to 1.3.12; both matrices written back (also for an index past 2,
 * with their own contents) and the GTE colour matrix reloaded. */
PSX_ROUTINE(func_8005F028) {
    PSX_ENTER(func_8005F028);
    BLOCK(5F028);
    SP -= 176u;
    SW(SP + 0xACu, RA, 5F02C);
    SW(SP + 0xA8u, S4, 5F030);
    SW(SP + 0xA4u, S3, 5F034);
    SW(SP + 0xA0u, S2, 5F038);
    SW(SP + 0x9Cu, S1, 5F03C);
    SW(SP + 0x98u, S0, 5F040);
    S4 = A0;
    S3 = A1;
    S2 = LBU(A1 + 12u);
    S1 = LBU(A1 + 13u);
    S0 = LBU(A1 + 14u);
    for (uint32_t k = 0; k < 8u; ++k) {
        V0 = LW(LIGHT_DIRECTION + 4u * k);
        SW_AT(SP + 0x10u + 4u * k, V0, G(5F05C) + 8u * k);
    }
    A0 = SP + 0x30u;
    RCALL(0x8005F554u, 5F0A8);
    T0 = LW(S3);
    T1 = LW(S3 + 4u);
    T2 = LW(S3 + 8u);
    MUL_LO(T3, T0, T0);
    MUL_LO(T4, T1, T1);
    MUL_LO(T5, T2, T2);
    A0 = T3 + T4 + T5;
    RCALL(SQUARE_ROOT, 5F0E4);
    if (V0 == 0) {
        V0 = 0xFFFFFFFFu;
        goto leave;
    }
    psx_cpu_charge(C_LIGHT_ROW);
    if (S4 < 3u) {
        const uint32_t row = SP + 0x10u + 6u * S4, column = SP + 0x30u + 2u * S4;
        for (uint32_t k = 0; k < 3u; ++k) {
            T0 = LW(S3 + 4u * k);
            PSX_DIV((0u - T0) << 12, V0);
            MFLO(T1);
            SH_AT(row + 2u * k, T1, G(5F160) + 16u * k);
        }
        COLOUR_SCALE(T1, S2);
        SH_AT(column, T1, G(5F3D0));
        COLOUR_SCALE(T1, S1);
        SH_AT(column + 6u, T1, G(5F3F0));
        COLOUR_SCALE(T1, S0);
        SH_AT(column + 12u, T1, G(5F410));
    }
    psx_cpu_charge(C_LIGHT_STORE);
    for (uint32_t k = 0; k < 8u; ++k) {
        V0 = LW(SP + 0x10u + 4u * k);
        SW_AT(LIGHT_DIRECTION + 4u * k, V0, G(5F480) + 8u * k);
    }
    A0 = SP + 0x30u;
    RCALL(0x8005F4ECu, 5F4C4);
    V0 = 0;
leave:
    RA = LW(SP + 0xACu);
    S4 = LW(SP + 0xA8u);
    S3 = LW(SP + 0xA4u);
    S2 = LW(SP + 0xA0u);
    S1 = LW(SP + 0x9Cu);
    S0 = LW(SP + 0x98u);
    SP += 176u;
    RETURN();
}

/* ---- The 3D set-up's finishing steps, the counter start, the background
 * colour and the clip window. ----------------------------------------------- */

#define SCREEN_W 0x8010D544u
#define SCREEN_H 0x8010D548u
#define CENTRE_X 0x800DE490u
#define CENTRE_Y 0x800DE492u
#define LIBRARY_WORD_10 0x8012A9ECu
#define LIBRARY_WORD_3FFF 0x8010EB40u
#define BUFFER_INDEX 0x8012B280u
#define ORIGIN_X 0x800DAFCCu
#define ORIGIN_Y 0x800DAFD0u
#define CLIP_WINDOW 0x8010EB6Cu
#define DRAW_ENV 0x800EB448u
#define SET_DRAW_ENV 0x8005A2C8u
#define BUFFER_OFFSET 0x8005EF0Cu
#define BACKGROUND 0x800611C0u
#define COUNTER_SET 0x80058468u
#define COUNTER_ENABLE 0x80058540u

/* Signed halving truncated towards zero. */
#define HALF(v) ((uint32_t)((int32_t)((v) + ((v) >> 31)) >> 1))

enum {
    C_5E1C4 = PSX_KSPAN(0x5E1C4, 0x5E20C, 2),
    C_5E20C = PSX_KSPAN(0x5E20C, 0x5E23C, 1),
};
PSX_ROUTINE(func_8005E1C4) {
    PSX_ENTER(func_8005E1C4);
    BLOCK(5E1C4);
    SP -= 24u;
    SW(SP + 16u, RA, 5E1C8);
    V0 = LW(SCREEN_W);
    V1 = LW(SCREEN_H);
    SH(CENTRE_X, HALF(V0), 5E1F0);
    SH(CENTRE_Y, HALF(V1), 5E200);
    RCALL(BUFFER_OFFSET, 5E20C);
    V0 = 10;
    SW(LIBRARY_WORD_10, V0, 5E214);
    SW(DRAW_MODE, 0u, 5E218);
    V0 = 0x3FFFu;
    SW(LIBRARY_WORD_3FFF, V0, 5E224);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5E23C = PSX_KSPAN(0x5E23C, 0x5E258, 0),
    C_5E258 = PSX_KSPAN(0x5E258, 0x5E264, 0),
    C_5E264 = PSX_KSPAN(0x5E264, 0x5E274, 1),
};
/* Root counter 1: target 0xFFFF, its interrupt enabled. */
PSX_ROUTINE(func_8005E23C) {
    PSX_ENTER(func_8005E23C);
    BLOCK(5E23C);
    SP -= 24u;
    SW(SP + 16u, RA, 5E240);
    A0 = 0xF2000001u;
    A1 = 0xFFFFFFFFu;
    A2 = 0x2000u;
    RCALL(COUNTER_SET, 5E258);
    A0 = 0xF2000001u;
    RCALL(COUNTER_ENABLE, 5E264);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5E19C = PSX_KSPAN(0x5E19C, 0x5E1B4, 0),
    C_5E1B4 = PSX_KSPAN(0x5E1B4, 0x5E1C4, 1),
};
/* The GTE background colour, each component's low four bits cleared. */
PSX_ROUTINE(func_8005E19C) {
    PSX_ENTER(func_8005E19C);
    BLOCK(5E19C);
    SP -= 24u;
    SW(SP + 16u, RA, 5E1A0);
    A0 = (uint32_t)((int32_t)A0 >> 4);
    A1 = (uint32_t)((int32_t)A1 >> 4);
    A2 = (uint32_t)((int32_t)A2 >> 4);
    RCALL(BACKGROUND, 5E1B4);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5E08C = PSX_KSPAN(0x5E08C, 0x5E114, 7),
    C_5E114 = PSX_KSPAN(0x5E114, 0x5E124, 1),
};
/* The environment's clip area := the clip window at the buffer's origin. */
PSX_ROUTINE(func_8005E08C) {
    PSX_ENTER(func_8005E08C);
    BLOCK(5E08C);
    SP -= 24u;
    SW(SP + 16u, RA, 5E090);
    V1 = LH(BUFFER_INDEX) << 1;
    T0 = LHU(CLIP_WINDOW + 4u);
    T1 = LH(CLIP_WINDOW);
    T2 = LHU(CLIP_WINDOW + 6u);
    T3 = LH(CLIP_WINDOW + 2u);
    A0 = LH(ORIGIN_X + V1);
    A1 = LH(ORIGIN_Y + V1);
    SH(DRAW_ENV + 4u, T0, 5E0E0);
    SH(DRAW_ENV + 6u, T2, 5E0E8);
    SH(DRAW_ENV + 0u, A0 + T1, 5E0F8);
    SH(DRAW_ENV + 2u, A1 + T3, 5E104);
    A0 = DRAW_ENV;
    RCALL(SET_DRAW_ENV, 5E114);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
