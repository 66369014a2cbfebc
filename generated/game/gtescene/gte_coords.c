/* The extended graphics library's transform blocks: the coordinate block
 * and transform-parameter initialisers, a transform loaded into the GTE,
 * light matrices in a node's frame, the three compositions A o B (B first,
 * then A), the two diagnostic printers; and the display buffer's screen
 * offset, through the drawing environment or the GTE, and the 3D reset. */
#include "generated/game/gte/gte_lib.h"

#define BLOCK_TEMPLATE 0x8010D54Cu /* the local transform of a new block */
#define LIGHT_DIRECTION 0x800DEADCu
#define MATRIX_FORMAT 0x8001117Cu
#define TRANSLATION_FORMAT 0x800111A0u

#define LOAD_ROTATION 0x800617E8u
#define LOAD_LIGHT 0x80061818u
#define LOAD_TRANSLATION 0x80061878u
#define MATRIX_PUSH 0x80060D40u
#define MATRIX_POP 0x80060DE0u
#define PRODUCT_INTO_A 0x800613DCu
#define PRODUCT_INTO_B 0x800614E8u
#define PRODUCT_INTO_C 0x800606A4u
#define MATRIX_LONG_VECTOR 0x80060A8Cu

/* ---- Coordinate block: the template as its local transform, the parent
 * noted, stamp 0; a parent (not 0 or 1) names it as its child. ------------- */

enum {
    C_5DCA4 = PSX_KCOST(23, 8),
    C_5DCA4_LINK = PSX_KCOST(4, 1),
};
PSX_ROUTINE(func_8005DCA4) {
    PSX_ENTER(func_8005DCA4);
    BLOCK(5DCA4);
    for (uint32_t g = 0; g < 8u; g += 3u) {
        const uint32_t n = g == 6u ? 2u : 3u;
        for (uint32_t k = 0; k < n; ++k) r[8u + k] = LW(BLOCK_TEMPLATE + 4u * (g + k));
        for (uint32_t k = 0; k < n; ++k) SW_AT(A1 + 4u + 4u * (g + k), r[8u + k], G(5DCC0) + 8u * (g + k));
    }
    SW(A1 + 0x48u, A0, 5DD00);
    SW(A1, 0u, 5DD04);
    if (A0 == 0) RETURN();
    V0 = 1;
    if (A0 == V0) RETURN();
    psx_cpu_charge(C_5DCA4_LINK);
    V0 = LW(A1 + 0x48u);
    SW(V0 + 0x4Cu, A1, 5DD18);
    RETURN();
}

enum { C_5DD20 = PSX_KSPAN(0x5DD20, 0x5DD4C, 0) };
/* Scales 4096, rotation angles and translation 0 (the pads stay). */
PSX_ROUTINE(func_8005DD20) {
    PSX_ENTER(func_8005DD20);
    BLOCK(5DD20);
    V0 = 4096u;
    SH(A0 + 0x14u, 0u, 5DD24);
    SH(A0 + 0x12u, 0u, 5DD28);
    SH(A0 + 0x10u, 0u, 5DD2C);
    SW(A0 + 0x08u, V0, 5DD30);
    SW(A0 + 0x04u, V0, 5DD34);
    SW(A0 + 0x00u, V0, 5DD38);
    SW(A0 + 0x20u, 0u, 5DD3C);
    SW(A0 + 0x1Cu, 0u, 5DD40);
    SW(A0 + 0x18u, 0u, 5DD44);
    RETURN();
}

enum {
    C_5DD4C = PSX_KSPAN(0x5DD4C, 0x5DD60, 0),
    C_5DD60 = PSX_KSPAN(0x5DD60, 0x5DD68, 0),
    C_5DD68 = PSX_KSPAN(0x5DD68, 0x5DD7C, 2),
};
/* The GTE rotation and translation := the transform at a0. */
PSX_ROUTINE(func_8005DD4C) {
    PSX_ENTER(func_8005DD4C);
    BLOCK(5DD4C);
    SP -= 24u;
    SW(SP + 16u, S0, 5DD50);
    SW(SP + 20u, RA, 5DD54);
    S0 = A0;
    RCALL(LOAD_ROTATION, 5DD60);
    A0 = S0;
    RCALL(LOAD_TRANSLATION, 5DD68);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5DD7C = PSX_KSPAN(0x5DD7C, 0x5DDE0, 8),
    C_5DDE0 = PSX_KSPAN(0x5DDE0, 0x5DDF0, 0),
    C_5DDF0 = PSX_KSPAN(0x5DDF0, 0x5DDF8, 0),
    C_5DDF8 = PSX_KSPAN(0x5DDF8, 0x5DE00, 0),
    C_5DE00 = PSX_KSPAN(0x5DE00, 0x5DE18, 3),
};
/* The GTE light matrix := light direction x a0's rotation, worked in a
 * local copy between a push and a pop, so a0 and the GTE rotation and
 * translation stay. */
PSX_ROUTINE(func_8005DD7C) {
    PSX_ENTER(func_8005DD7C);
    BLOCK(5DD7C);
    SP -= 64u;
    SW(SP + 52u, S1, 5DD80);
    S1 = A0;
    SW(SP + 56u, RA, 5DD88);
    SW(SP + 48u, S0, 5DD8C);
    for (uint32_t k = 0; k < 8u; ++k) {
        T0 = LW(LIGHT_DIRECTION + 4u * k);
        SW_AT(SP + 16u + 4u * k, T0, G(5DD94) + 8u * k);
    }
    RCALL(MATRIX_PUSH, 5DDE0);
    S0 = SP + 16u;
    A0 = S0;
    A1 = S1;
    RCALL(PRODUCT_INTO_A, 5DDF0);
    RCALL(MATRIX_POP, 5DDF8);
    A0 = S0;
    RCALL(LOAD_LIGHT, 5DE00);
    RA = LW(SP + 56u);
    S1 = LW(SP + 52u);
    S0 = LW(SP + 48u);
    SP += 64u;
    RETURN();
}

enum {
    C_5DE18 = PSX_KSPAN(0x5DE18, 0x5DE34, 0),
    C_5DE34 = PSX_KSPAN(0x5DE34, 0x5DE3C, 0),
    C_5DE3C = PSX_KSPAN(0x5DE3C, 0x5DE4C, 1),
};
/* a0's rotation := light direction x itself, then the GTE light matrix. */
PSX_ROUTINE(func_8005DE18) {
    PSX_ENTER(func_8005DE18);
    BLOCK(5DE18);
    SP -= 24u;
    SW(SP + 16u, RA, 5DE1C);
    A1 = A0;
    A0 = LIGHT_DIRECTION;
    RCALL(PRODUCT_INTO_B, 5DE34);
    A0 = V0;
    RCALL(LOAD_LIGHT, 5DE3C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* The three words at d := those at src + A's translation (32-bit wrap). */
#define ADD_TRANSLATION(d, src, a, pc)                       \
    for (uint32_t k = 0; k < 3u; ++k) {                      \
        V0 = LW((src) + 4u * k);                             \
        V1 = LW((a) + 0x14u + 4u * k);                       \
        SW_AT((d) + 4u * k, V0 + V1, (pc) + 16u * k);        \
    }

enum {
    C_5DE4C = PSX_KSPAN(0x5DE4C, 0x5DE78, 0),
    C_5DE78 = PSX_KSPAN(0x5DE78, 0x5DE88, 0),
    C_5DE88 = PSX_KSPAN(0x5DE88, 0x5DEE0, 10),
};
/* C := A o B (a0, a1, a2). */
PSX_ROUTINE(func_8005DE4C) {
    PSX_ENTER(func_8005DE4C);
    BLOCK(5DE4C);
    SP -= 32u;
    SW(SP + 20u, S1, 5DE50);
    S1 = A0;
    SW(SP + 24u, S2, 5DE58);
    S2 = A1;
    SW(SP + 16u, S0, 5DE60);
    S0 = A2;
    SW(SP + 28u, RA, 5DE68);
    A1 = S2 + 0x14u;
    A2 = S0 + 0x14u;
    RCALL(MATRIX_LONG_VECTOR, 5DE78);
    A0 = S1;
    A1 = S2;
    A2 = S0;
    RCALL(PRODUCT_INTO_C, 5DE88);
    ADD_TRANSLATION(S0 + 0x14u, S0 + 0x14u, S1, G(5DE94));
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* B := A o B or A := A o B (s0 = A, s1 = B): the translation through the
 * local vector at sp + 16, computed with A's old rotation first. */
#define COMPOSE_IN_PLACE(x, r1, r2, product, dest, pc)                 \
    BLOCK(x);                                                          \
    SP -= 48u;                                                         \
    SW(SP + 32u, S0, x);                                               \
    S0 = A0;                                                           \
    SW(SP + 36u, S1, x);                                               \
    S1 = A1;                                                           \
    SW(SP + 40u, RA, x);                                               \
    A1 = S1 + 0x14u;                                                   \
    A2 = SP + 16u;                                                     \
    RCALL(MATRIX_LONG_VECTOR, r1);                                     \
    A0 = S0;                                                           \
    A1 = S1;                                                           \
    RCALL((product), r2);                                              \
    ADD_TRANSLATION((dest) + 0x14u, SP + 16u, S0, (pc));               \
    RA = LW(SP + 40u);                                                 \
    S1 = LW(SP + 36u);                                                 \
    S0 = LW(SP + 32u);                                                 \
    SP += 48u;                                                         \
    RETURN()

enum {
    C_5DEE0 = PSX_KSPAN(0x5DEE0, 0x5DF04, 0),
    C_5DF04 = PSX_KSPAN(0x5DF04, 0x5DF10, 0),
    C_5DF10 = PSX_KSPAN(0x5DF10, 0x5DF64, 9),
};
PSX_ROUTINE(func_8005DEE0) {
    PSX_ENTER(func_8005DEE0);
    COMPOSE_IN_PLACE(5DEE0, 5DF04, 5DF10, PRODUCT_INTO_B, S1, G(5DF1C));
}

enum {
    C_5DF64 = PSX_KSPAN(0x5DF64, 0x5DF88, 0),
    C_5DF88 = PSX_KSPAN(0x5DF88, 0x5DF94, 0),
    C_5DF94 = PSX_KSPAN(0x5DF94, 0x5DFE8, 9),
};
PSX_ROUTINE(func_8005DF64) {
    PSX_ENTER(func_8005DF64);
    COMPOSE_IN_PLACE(5DF64, 5DF88, 5DF94, PRODUCT_INTO_A, S0, G(5DFA0));
}

enum {
    C_5DFE8 = PSX_KSPAN(0x5DFE8, 0x5E048, 9),
    C_5E048 = PSX_KSPAN(0x5E048, 0x5E058, 1),
};
/* Prints the nine elements of a0, sign-extended. */
PSX_ROUTINE(func_8005DFE8) {
    PSX_ENTER(func_8005DFE8);
    BLOCK(5DFE8);
    SP -= 48u;
    SW(SP + 40u, RA, 5DFEC);
    T0 = A0;
    A0 = MATRIX_FORMAT;
    A1 = LH(T0);
    A2 = LH(T0 + 2u);
    A3 = LH(T0 + 4u);
    for (uint32_t k = 0; k < 6u; ++k) {
        V0 = LH(T0 + 6u + 2u * k);
        SW_AT(SP + 16u + 4u * k, V0, G(5E010) + 8u * k);
    }
    RCALL(K_PRINTF, 5E048);
    RA = LW(SP + 40u);
    SP += 48u;
    RETURN();
}

enum {
    C_5E058 = PSX_KSPAN(0x5E058, 0x5E07C, 3),
    C_5E07C = PSX_KSPAN(0x5E07C, 0x5E08C, 1),
};
/* Prints the translation of a0. */
PSX_ROUTINE(func_8005E058) {
    PSX_ENTER(func_8005E058);
    BLOCK(5E058);
    SP -= 24u;
    SW(SP + 16u, RA, 5E05C);
    T0 = A0;
    A0 = TRANSLATION_FORMAT;
    A1 = LW(T0 + 0x14u);
    A2 = LW(T0 + 0x18u);
    A3 = LW(T0 + 0x1Cu);
    RCALL(K_PRINTF, 5E07C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- The display buffer's screen offset and the 3D reset. ---------------- */

#define BUFFER_INDEX 0x8012B280u
#define OFFSET_MODE 0x8012B288u
#define ORIGIN_X 0x800DAFCCu /* two halves, buffers 0 and 1 */
#define ORIGIN_Y 0x800DAFD0u
#define CENTRE_X 0x800DE490u
#define CENTRE_Y 0x800DE492u
#define RECORDED_X 0x800ED500u
#define RECORDED_Y 0x8010D504u
#define DRAW_ENV 0x800EB448u
#define SET_DRAW_ENV 0x8005A2C8u
#define SCREEN_OFFSET 0x80061274u
#define FAR_COLOUR 0x800611E0u
#define GEOMETRY_START 0x8006296Cu

enum { C_5EEFC = PSX_KSPAN(0x5EEFC, 0x5EF0C, 1) };
PSX_ROUTINE(func_8005EEFC) {
    PSX_ENTER(func_8005EEFC);
    BLOCK(5EEFC);
    V0 = LH(BUFFER_INDEX);
    RETURN();
}

enum {
    C_5EF0C = PSX_KCOST(9, 1),
    C_5EF0C_ENV = PSX_KCOST(18, 6),
    C_5EF9C = PSX_KCOST(2, 0),
    C_5EF0C_GTE = PSX_KCOST(16, 4),
    C_5F000 = PSX_KSPAN(0x5F000, 0x5F028, 3),
};
/* The drawing environment's offset := buffer i's origin + the centre, or
 * (offset mode 0) the GTE screen offset := the other buffer's origin + the
 * centre, noted in the recorded offset. */
PSX_ROUTINE(func_8005EF0C) {
    PSX_ENTER(func_8005EF0C);
    BLOCK(5EF0C);
    SP -= 32u;
    SW(SP + 24u, RA, 5EF10);
    SW(SP + 20u, S1, 5EF14);
    SW(SP + 16u, S0, 5EF18);
    V0 = LH(OFFSET_MODE);
    V1 = LH(BUFFER_INDEX);
    if (V0 != 0) {
        psx_cpu_charge(C_5EF0C_ENV);
        SH(RECORDED_Y, 0u, 5EF34);
        SH(RECORDED_X, 0u, 5EF38);
        V1 <<= 1;
        V0 = LHU(ORIGIN_X + V1) + LHU(CENTRE_X);
        SH(0x800EB450u, V0, 5EF5C);
        V0 = LHU(ORIGIN_Y + V1) + LHU(CENTRE_Y);
        SH(0x800EB452u, V0, 5EF88);
        A0 = DRAW_ENV;
        PSX_CALL(SET_DRAW_ENV, G(5EF9C));
    }
    psx_cpu_charge(C_5EF0C_GTE);
    V1 = V1 == 0 ? 1u : 0u;
    V1 <<= 1;
    S0 = LH(ORIGIN_X + V1) + LH(CENTRE_X);
    S1 = LH(ORIGIN_Y + V1) + LH(CENTRE_Y);
    A0 = S0;
    A1 = S1;
    RCALL(SCREEN_OFFSET, 5F000);
    SH(RECORDED_X, S0, 5F004);
    SH(RECORDED_Y, S1, 5F00C);
    goto leave;
    RBLOCK(5EF9C);
leave:
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5EDCC = PSX_KSPAN(0x5EDCC, 0x5EDDC, 0),
    C_5EDDC = PSX_KSPAN(0x5EDDC, 0x5EDEC, 0),
    C_5EDEC = PSX_KSPAN(0x5EDEC, 0x5EDF8, 0),
    C_5EDF8 = PSX_KSPAN(0x5EDF8, 0x5EE18, 1),
};
/* The geometry library started, far colour and screen offset 0. */
PSX_ROUTINE(func_8005EDCC) {
    PSX_ENTER(func_8005EDCC);
    BLOCK(5EDCC);
    SP -= 24u;
    SW(SP + 16u, RA, 5EDD0);
    RCALL(GEOMETRY_START, 5EDDC);
    A0 = 0;
    A1 = 0;
    A2 = 0;
    RCALL(FAR_COLOUR, 5EDEC);
    A0 = 0;
    A1 = 0;
    RCALL(SCREEN_OFFSET, 5EDF8);
    SH(RECORDED_Y, 0u, 5EDFC);
    SH(RECORDED_X, 0u, 5EE00);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
