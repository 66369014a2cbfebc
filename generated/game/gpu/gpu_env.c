/* The graphics library's environment routines: the draw-mode and
 * drawing-area words, the environment primitive setters, the drawing and
 * display environments, the ordering-table clears and the drawing
 * submission. Packets: a tag word (24-bit link, word count in the top byte),
 * then GP0 words. */
#include "generated/game/sdk_frame.h"

#define K_AREA_BR 0x8005ADA4u   /* 0xE4 word of (x, y) */
#define K_OFFSET 0x8005AE70u    /* 0xE5 word of (x, y) */
#define K_TEX_WINDOW 0x8005AEB8u /* 0xE2 word of a rect16 address, or 0 */
#define K_START_X 0x8005AF3Cu   /* display-start x of a display environment */
#define K_VIDEO_MODE 0x80068E3Cu
#define DRAW_MODE 0x8005AC7Cu
#define AREA_TL 0x8005ACD8u

#define SLOT(s) LW(LW(GPU_DRIVER_PTR) + (s))
#define TRACE_PRINT() LW(GPU_TRACE_PRINT_PTR)
/* Types 1 and 2 take the wide word layouts. */
#define WIDE_TYPE() (LBU(GPU_TYPE) - 1u < 2u)

enum {
    C_5AC7C = PSX_KSPAN(0x5AC7C, 0x5AC9C, 1),
    C_5AC9C = PSX_KSPAN(0x5AC9C, 0x5ACA4, 0),
    C_5ACA4 = PSX_KSPAN(0x5ACA4, 0x5ACA8, 0),
    C_5ACA8 = PSX_KSPAN(0x5ACA8, 0x5ACB0, 0),
    C_5ACB0 = PSX_KSPAN(0x5ACB0, 0x5ACB8, 0),
    C_5ACB8 = PSX_KSPAN(0x5ACB8, 0x5ACC0, 0),
    C_5ACC0 = PSX_KSPAN(0x5ACC0, 0x5ACC4, 0),
    C_5ACC4 = PSX_KSPAN(0x5ACC4, 0x5ACCC, 0),
    C_5ACCC = PSX_KSPAN(0x5ACCC, 0x5ACD0, 0),
    C_5ACD0 = PSX_KSPAN(0x5ACD0, 0x5ACD8, 0),
};

/* Draw-mode word 0xE1 of a0 = draw on display, a1 = dither, a2 = texture
 * page. */
PSX_ROUTINE(func_8005AC7C) {
    PSX_ENTER(func_8005AC7C);
    BLOCK(5AC7C);
    V1 = LBU(GPU_TYPE) - 1u;
    RIF(V1 >= 2u, 5ACB8, 5AC9C);
    RBLOCK(5AC9C);
    V0 = 0xE1000000u;
    RIF(A1 == 0, 5ACA8, 5ACA4);
    RBLOCK(5ACA4);
    V0 |= 0x800u;
    RBLOCK(5ACA8);
    V1 = A2 & 0x27FFu;
    RIF(A0 == 0, 5ACD0, 5ACB0);
    RBLOCK(5ACB0);
    V0 |= 0x1000u;
    RGOTO(5ACD0);
    RBLOCK(5ACB8);
    V0 = 0xE1000000u;
    RIF(A1 == 0, 5ACC4, 5ACC0);
    RBLOCK(5ACC0);
    V0 |= 0x200u;
    RBLOCK(5ACC4);
    V1 = A2 & 0x9FFu;
    RIF(A0 == 0, 5ACD0, 5ACCC);
    RBLOCK(5ACCC);
    V0 |= 0x400u;
    RBLOCK(5ACD0);
    V0 |= V1;
    RETURN();
}

enum {
    C_5ACD8 = PSX_KSPAN(0x5ACD8, 0x5ACE8, 0),
    C_5ACE8 = PSX_KSPAN(0x5ACE8, 0x5AD10, 0),
    C_5AD10 = PSX_KSPAN(0x5AD10, 0x5AD18, 1),
    C_5AD18 = PSX_KSPAN(0x5AD18, 0x5AD2C, 0),
    C_5AD2C = PSX_KSPAN(0x5AD2C, 0x5AD54, 0),
    C_5AD54 = PSX_KSPAN(0x5AD54, 0x5AD58, 1),
    C_5AD58 = PSX_KSPAN(0x5AD58, 0x5AD5C, 0),
    C_5AD5C = PSX_KSPAN(0x5AD5C, 0x5AD7C, 1),
    C_5AD7C = PSX_KSPAN(0x5AD7C, 0x5AD8C, 0),
    C_5AD8C = PSX_KSPAN(0x5AD8C, 0x5AD94, 0),
    C_5AD94 = PSX_KSPAN(0x5AD94, 0x5ADA4, 0),
};

/* Drawing-area top-left word 0xE3 of (a0, a1), each the signed low half,
 * clamped to the VRAM limits. */
PSX_ROUTINE(func_8005ACD8) {
    PSX_ENTER(func_8005ACD8);
    BLOCK(5ACD8);
    A0 = SX16(A0);
    RBLOCK(5ACE8);
    if (SLT(A0, 0u)) A0 = 0;
    RBLOCK(5AD10);
    V0 = LH(GPU_VRAM_W) - 1u;
    RBLOCK(5AD18);
    if (SLT(V0, A0)) A0 = V0;
    RBLOCK(5AD2C);
    A1 = SX16(A1);
    if (SLT(A1, 0u)) A1 = 0;
    RBLOCK(5AD54);
    V0 = LH(GPU_VRAM_H) - 1u;
    RBLOCK(5AD58);
    if (SLT(V0, A1)) A1 = V0;
    RBLOCK(5AD5C);
    V1 = LBU(GPU_TYPE) - 1u;
    RIF(V1 < 2u, 5AD8C, 5AD7C);
    RBLOCK(5AD7C);
    V0 = 0xE3000000u | (A0 & 0x3FFu) | ((A1 & 0x3FFu) << 10);
    RGOTO(5AD94);
    RBLOCK(5AD8C);
    V0 = 0xE3000000u | (A0 & 0xFFFu) | ((A1 & 0xFFFu) << 12);
    RBLOCK(5AD94);
    RETURN();
}

/* ---- Environment primitive setters: a0 = packet; length 2 first ---------- */

enum {
    C_5A854 = PSX_KSPAN(0x5A854, 0x5A874, 0),
    C_5A874 = PSX_KSPAN(0x5A874, 0x5A890, 2),
};

/* Texture window (a1 = rect16 or 0), then a no-operation. */
PSX_ROUTINE(func_8005A854) {
    PSX_ENTER(func_8005A854);
    BLOCK(5A854);
    SP -= 24u;
    SW(SP + 16u, S0, 5A858);
    SW(SP + 20u, RA, 5A85C);
    S0 = A0;
    SB(A0 + 3u, 2u, 5A864);
    A0 = A1;
    RCALL(K_TEX_WINDOW, 5A874);
    SW(S0 + 4u, V0, 5A874);
    SW(S0 + 8u, 0, 5A878);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5A890 = PSX_KSPAN(0x5A890, 0x5A8C0, 2),
    C_5A8C0 = PSX_KSPAN(0x5A8C0, 0x5A8F8, 4),
    C_5A8F8 = PSX_KSPAN(0x5A8F8, 0x5A914, 3),
};

/* Drawing area of the rect16 at a1: top-left and bottom-right words. */
PSX_ROUTINE(func_8005A890) {
    PSX_ENTER(func_8005A890);
    BLOCK(5A890);
    SP -= 32u;
    SW(SP + 16u, S0, 5A894);
    SW(SP + 20u, S1, 5A898);
    SW(SP + 24u, RA, 5A89C);
    S0 = A0;
    S1 = A1;
    SB(A0 + 3u, 2u, 5A8A8);
    A0 = LH(S1);
    A1 = LH(S1 + 2u);
    RCALL(AREA_TL, 5A8C0);
    SW(S0 + 4u, V0, 5A8C0);
    A0 = SX16(LH(S1) + LH(S1 + 4u) - 1u);
    A1 = SX16(LH(S1 + 2u) + LH(S1 + 6u) - 1u);
    RCALL(K_AREA_BR, 5A8F8);
    SW(S0 + 8u, V0, 5A8F8);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5A914 = PSX_KSPAN(0x5A914, 0x5A93C, 2),
    C_5A93C = PSX_KSPAN(0x5A93C, 0x5A958, 2),
};

/* Drawing offset of the two halves at a1. */
PSX_ROUTINE(func_8005A914) {
    PSX_ENTER(func_8005A914);
    BLOCK(5A914);
    SP -= 24u;
    SW(SP + 16u, S0, 5A918);
    SW(SP + 20u, RA, 5A91C);
    S0 = A0;
    SB(A0 + 3u, 2u, 5A924);
    A0 = LH(A1);
    A1 = LH(A1 + 2u);
    RCALL(K_OFFSET, 5A93C);
    SW(S0 + 4u, V0, 5A93C);
    SW(S0 + 8u, 0, 5A940);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5A958 = PSX_KSPAN(0x5A958, 0x5A968, 0),
    C_5A968 = PSX_KSPAN(0x5A968, 0x5A96C, 0),
    C_5A96C = PSX_KSPAN(0x5A96C, 0x5A980, 0),
};

/* Mask setting: 0xE6 with bit 1 for a1 (check mask), bit 0 for a2 (set mask). */
PSX_ROUTINE(func_8005A958) {
    PSX_ENTER(func_8005A958);
    BLOCK(5A958);
    SB(A0 + 3u, 2u, 5A958);
    V0 = 0xE6000000u;
    RIF(A1 == 0, 5A96C, 5A968);
    RBLOCK(5A968);
    V0 |= 2u;
    RBLOCK(5A96C);
    if (A2 != 0) V0 |= 1u;
    SW(A0 + 4u, V0, 5A970);
    SW(A0 + 8u, 0, 5A978);
    RETURN();
}

enum {
    C_5A980 = PSX_KSPAN(0x5A980, 0x5A9B0, 1),
    C_5A9B0 = PSX_KSPAN(0x5A9B0, 0x5A9BC, 0),
    C_5A9BC = PSX_KSPAN(0x5A9BC, 0x5A9D8, 3),
};

/* Draw mode (a1 draw on display, a2 dither, a3 texture page) and the texture
 * window of the fifth argument. */
PSX_ROUTINE(func_8005A980) {
    PSX_ENTER(func_8005A980);
    BLOCK(5A980);
    SP -= 32u;
    SW(SP + 16u, S0, 5A984);
    SW(SP + 20u, S1, 5A988);
    SW(SP + 24u, RA, 5A98C);
    S0 = A0;
    S1 = LW(SP + 0x30u);
    SB(A0 + 3u, 2u, 5A998);
    A0 = A1;
    A1 = A2;
    A2 = A3 & 0xFFFFu;
    RCALL(DRAW_MODE, 5A9B0);
    SW(S0 + 4u, V0, 5A9B0);
    A0 = S1;
    RCALL(K_TEX_WINDOW, 5A9BC);
    SW(S0 + 8u, V0, 5A9BC);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Drawing environment -------------------------------------------------- */

enum {
    C_5A9D8 = PSX_KSPAN(0x5A9D8, 0x5AA00, 2),
    C_5AA00 = PSX_KSPAN(0x5AA00, 0x5AA38, 4),
    C_5AA38 = PSX_KSPAN(0x5AA38, 0x5AA4C, 2),
    C_5AA4C = PSX_KSPAN(0x5AA4C, 0x5AA64, 3),
    C_5AA64 = PSX_KSPAN(0x5AA64, 0x5AA70, 0),
    C_5AA70 = PSX_KSPAN(0x5AA70, 0x5AA8C, 1),
    C_5AA8C = PSX_KSPAN(0x5AA8C, 0x5AAC8, 4),
    C_5AAC8 = PSX_KSPAN(0x5AAC8, 0x5AAF0, 2),
    C_5AAF0 = PSX_KSPAN(0x5AAF0, 0x5AAF8, 0),
    C_5AAF8 = PSX_KSPAN(0x5AAF8, 0x5AB08, 1),
    C_5AB08 = PSX_KSPAN(0x5AB08, 0x5AB30, 1),
    C_5AB30 = PSX_KSPAN(0x5AB30, 0x5AB3C, 0),
    C_5AB3C = PSX_KSPAN(0x5AB3C, 0x5AB40, 1),
    C_5AB40 = PSX_KSPAN(0x5AB40, 0x5AB54, 0),
    C_5AB54 = PSX_KSPAN(0x5AB54, 0x5AB68, 1),
    C_5AB68 = PSX_KSPAN(0x5AB68, 0x5AC04, 6),
    C_5AC04 = PSX_KSPAN(0x5AC04, 0x5AC5C, 8),
    C_5AC5C = PSX_KSPAN(0x5AC5C, 0x5AC7C, 3),
};

/* The environment packet of the record a1 into a0 (its +0x1C): six
 * environment words, three more for a background clear (a VRAM fill when x
 * and the clamped w are multiples of 64, else a flat rectangle through the
 * drawing offset); v0 = the length written. The local rect16 is at sp+16. */
PSX_ROUTINE(func_8005A9D8) {
    PSX_ENTER(func_8005A9D8);
    BLOCK(5A9D8);
    SP -= 40u;
    SW(SP + 0x18u, S0, 5A9DC);
    SW(SP + 0x1Cu, S1, 5A9E0);
    SW(SP + 0x20u, RA, 5A9E4);
    S0 = A0;
    S1 = A1;
    A0 = LH(S1);
    A1 = LH(S1 + 2u);
    RCALL(AREA_TL, 5AA00);
    SW(S0 + 4u, V0, 5AA00);
    A0 = SX16(LH(S1) + LH(S1 + 4u) - 1u);
    A1 = SX16(LH(S1 + 2u) + LH(S1 + 6u) - 1u);
    RCALL(K_AREA_BR, 5AA38);
    SW(S0 + 8u, V0, 5AA38);
    A0 = LH(S1 + 8u);
    A1 = LH(S1 + 10u);
    RCALL(K_OFFSET, 5AA4C);
    SW(S0 + 12u, V0, 5AA4C);
    A0 = LBU(S1 + 0x17u);
    A1 = LBU(S1 + 0x16u);
    A2 = LHU(S1 + 0x14u);
    RCALL(DRAW_MODE, 5AA64);
    SW(S0 + 16u, V0, 5AA64);
    A0 = S1 + 0x0Cu;
    RCALL(K_TEX_WINDOW, 5AA70);
    SW(S0 + 20u, V0, 5AA70);
    SW(S0 + 24u, 0xE6000000u, 5AA78);
    V0 = 6;
    V1 = LBU(S1 + 0x18u);
    RIF(V1 == 0, 5AC5C, 5AA8C);
    /* Background clear: the area into the local rect16, its size clamped. */
    RBLOCK(5AA8C);
    SH(SP + 0x10u, LH(S1), 5AA90);
    SH(SP + 0x12u, LH(S1 + 2u), 5AA98);
    SH(SP + 0x14u, LH(S1 + 4u), 5AAA0);
    SH(SP + 0x16u, LH(S1 + 6u), 5AAA8);
    RBLOCK(5AAC8);
    A1 = LH(SP + 0x14u);
    V1 = LH(GPU_VRAM_W) - 1u;
    if (SLT(A1, 0u)) A1 = 0;
    else if (SLT(V1, A1)) A1 = V1;
    RBLOCK(5AAF0);
    SH(SP + 0x14u, A1, 5AAF0);
    RBLOCK(5AAF8);
    A2 = LH(SP + 0x16u);
    RBLOCK(5AB08);
    V1 = LH(GPU_VRAM_H) - 1u;
    if (SLT(A2, 0u)) A2 = 0;
    else if (SLT(V1, A2)) A2 = V1;
    RBLOCK(5AB30);
    SH(SP + 0x16u, A2, 5AB30);
    RBLOCK(5AB3C);
    A0 = LH(SP + 0x10u);
    RBLOCK(5AB40);
    RIF((A0 & 0x3Fu) != 0, 5AC04, 5AB54);
    RBLOCK(5AB54);
    A1 = LH(SP + 0x14u);
    RIF((A1 & 0x3Fu) != 0, 5AC04, 5AB68);
    /* VRAM fill at the absolute position. */
    RBLOCK(5AB68);
    V1 = (LBU(S1 + 0x1Bu) << 16) | (LBU(S1 + 0x1Au) << 8) | LBU(S1 + 0x19u);
    SW(S0 + 28u, 0x02000000u | V1, 5AB90);
    SW(S0 + 32u, (LH(SP + 0x10u) & 0xFFFFu) | (LH(SP + 0x12u) << 16), 5ABB0);
    SW(S0 + 36u, (LH(SP + 0x14u) & 0xFFFFu) | (LH(SP + 0x16u) << 16), 5ABD0);
    V0 = 9;
    RGOTO(5AC5C);
    /* Flat rectangle relative to the drawing offset. */
    RBLOCK(5AC04);
    V1 = (LBU(S1 + 0x1Bu) << 16) | (LBU(S1 + 0x1Au) << 8) | LBU(S1 + 0x19u);
    SW(S0 + 28u, 0x60000000u | V1, 5AC20);
    A0 = (LH(SP + 0x10u) - LH(S1 + 8u)) & 0xFFFFu;
    A1 = (LH(SP + 0x12u) - LH(S1 + 10u)) & 0xFFFFu;
    SW(S0 + 32u, A0 | (A1 << 16), 5AC38);
    SW(S0 + 36u, (LH(SP + 0x14u) & 0xFFFFu) | (LH(SP + 0x16u) << 16), 5AC50);
    V0 = 9;
    RBLOCK(5AC5C);
    SB(S0 + 3u, V0, 5AC5C);
    RA = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 40u;
    RETURN();
}

enum {
    C_5A2C8 = PSX_KSPAN(0x5A2C8, 0x5A2F8, 1),
    C_5A2F8 = PSX_KSPAN(0x5A2F8, 0x5A314, 1),
    C_5A314 = PSX_KSPAN(0x5A314, 0x5A324, 0),
    C_5A324 = PSX_KSPAN(0x5A324, 0x5A35C, 5),
    C_5A35C = PSX_KSPAN(0x5A35C, 0x5A36C, 0),
    C_5A36C = PSX_KSPAN(0x5A36C, 0x5A38C, 4),
};

/* Set the drawing environment a0: its packet built, closed (link 0xFFFFFF),
 * queued with a copy of its 0x40 bytes, and the record kept as current. */
PSX_ROUTINE(func_8005A2C8) {
    PSX_ENTER(func_8005A2C8);
    BLOCK(5A2C8);
    SP -= 32u;
    SW(SP + 16u, S0, 5A2CC);
    SW(SP + 20u, S1, 5A2D0);
    SW(SP + 24u, S2, 5A2D4);
    SW(SP + 28u, RA, 5A2D8);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5A314, 5A2F8);
    RBLOCK(5A2F8);
    A0 = 0x80010F98u;
    A1 = S0;
    RCALL(TRACE_PRINT(), 5A314);
    A0 = S0 + 0x1Cu;
    A1 = S0;
    RCALL(0x8005A9D8u, 5A324);
    SW(S0 + 0x1Cu, LW(S0 + 0x1Cu) | 0x00FFFFFFu, 5A330);
    A0 = SLOT(0x18u);
    A1 = S0 + 0x1Cu;
    A2 = 0x40u;
    A3 = 0;
    RCALL(SLOT(0x08u), 5A35C);
    A0 = GPU_DRAW_ENV;
    A1 = S0;
    A2 = 0x5Cu;
    RCALL(K_MEMCPY, 5A36C);
    V0 = S0;
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* A copy of the current environment (n bytes from src) to a0; v0 = a0. */
#define GET_ENV(E, BACK, SRC, N)                         \
    do {                                                 \
        PSX_ENTER(func_800##E);                          \
        BLOCK(E);                                        \
        SP -= 24u;                                       \
        SW(SP + 16u, S0, E);                             \
        SW(SP + 20u, RA, E);                             \
        S0 = A0;                                         \
        A1 = (SRC);                                      \
        A2 = (N);                                        \
        RCALL(K_MEMCPY, BACK);                           \
        V0 = S0;                                         \
        RA = LW(SP + 20u);                               \
        S0 = LW(SP + 16u);                               \
        SP += 24u;                                       \
        RETURN();                                        \
    } while (0)

enum {
    C_5A38C = PSX_KSPAN(0x5A38C, 0x5A3AC, 0),
    C_5A3AC = PSX_KSPAN(0x5A3AC, 0x5A3C4, 2),
    C_5A7E8 = PSX_KSPAN(0x5A7E8, 0x5A808, 0),
    C_5A808 = PSX_KSPAN(0x5A808, 0x5A820, 2),
};

/* The current drawing environment to a0. */
PSX_ROUTINE(func_8005A38C) { GET_ENV(5A38C, 5A3AC, GPU_DRAW_ENV, 0x5Cu); }
/* The current display environment to a0. */
PSX_ROUTINE(func_8005A7E8) { GET_ENV(5A7E8, 5A808, GPU_DISP_ENV, 0x14u); }

/* ---- Display environment -------------------------------------------------- */

enum {
    C_5A3C4 = PSX_KSPAN(0x5A3C4, 0x5A3FC, 1),
    C_5A3FC = PSX_KSPAN(0x5A3FC, 0x5A418, 1),
    C_5A418 = PSX_KSPAN(0x5A418, 0x5A434, 1),
    C_5A434 = PSX_KSPAN(0x5A434, 0x5A43C, 0),
    C_5A43C = PSX_KSPAN(0x5A43C, 0x5A458, 1),
    C_5A458 = PSX_KSPAN(0x5A458, 0x5A474, 2),
    C_5A474 = PSX_KSPAN(0x5A474, 0x5A494, 2),
    C_5A494 = PSX_KSPAN(0x5A494, 0x5A4AC, 2),
    C_5A4AC = PSX_KSPAN(0x5A4AC, 0x5A4C4, 2),
    C_5A4C4 = PSX_KSPAN(0x5A4C4, 0x5A4CC, 0),
    C_5A4CC = PSX_KSPAN(0x5A4CC, 0x5A4F4, 0),
    C_5A4F4 = PSX_KSPAN(0x5A4F4, 0x5A4F8, 1),
    C_5A4F8 = PSX_KSPAN(0x5A4F8, 0x5A508, 1),
    C_5A508 = PSX_KSPAN(0x5A508, 0x5A518, 0),
    C_5A518 = PSX_KSPAN(0x5A518, 0x5A51C, 0),
    C_5A51C = PSX_KSPAN(0x5A51C, 0x5A52C, 1),
    C_5A52C = PSX_KSPAN(0x5A52C, 0x5A530, 0),
    C_5A530 = PSX_KSPAN(0x5A530, 0x5A53C, 0),
    C_5A53C = PSX_KSPAN(0x5A53C, 0x5A54C, 1),
    C_5A54C = PSX_KSPAN(0x5A54C, 0x5A550, 0),
    C_5A550 = PSX_KSPAN(0x5A550, 0x5A554, 0),
    C_5A554 = PSX_KSPAN(0x5A554, 0x5A564, 0),
    C_5A564 = PSX_KSPAN(0x5A564, 0x5A56C, 0),
    C_5A56C = PSX_KSPAN(0x5A56C, 0x5A570, 0),
    C_5A570 = PSX_KSPAN(0x5A570, 0x5A578, 0),
    C_5A578 = PSX_KSPAN(0x5A578, 0x5A588, 0),
    C_5A588 = PSX_KSPAN(0x5A588, 0x5A590, 0),
    C_5A590 = PSX_KSPAN(0x5A590, 0x5A598, 0),
    C_5A598 = PSX_KSPAN(0x5A598, 0x5A5A4, 0),
    C_5A5A4 = PSX_KSPAN(0x5A5A4, 0x5A5B4, 0),
    C_5A5B4 = PSX_KSPAN(0x5A5B4, 0x5A5BC, 0),
    C_5A5BC = PSX_KSPAN(0x5A5BC, 0x5A5C4, 0),
    C_5A5C4 = PSX_KSPAN(0x5A5C4, 0x5A5C8, 0),
    C_5A5C8 = PSX_KSPAN(0x5A5C8, 0x5A5DC, 0),
    C_5A5DC = PSX_KSPAN(0x5A5DC, 0x5A5EC, 0),
    C_5A5EC = PSX_KSPAN(0x5A5EC, 0x5A5F4, 0),
    C_5A5F4 = PSX_KSPAN(0x5A5F4, 0x5A5FC, 0),
    C_5A5FC = PSX_KSPAN(0x5A5FC, 0x5A608, 0),
    C_5A608 = PSX_KSPAN(0x5A608, 0x5A618, 1),
    C_5A618 = PSX_KSPAN(0x5A618, 0x5A620, 1),
    C_5A620 = PSX_KSPAN(0x5A620, 0x5A624, 0),
    C_5A624 = PSX_KSPAN(0x5A624, 0x5A654, 2),
    C_5A654 = PSX_KSPAN(0x5A654, 0x5A680, 2),
    C_5A680 = PSX_KSPAN(0x5A680, 0x5A698, 2),
    C_5A698 = PSX_KSPAN(0x5A698, 0x5A6B0, 2),
    C_5A6B0 = PSX_KSPAN(0x5A6B0, 0x5A6C8, 0),
    C_5A6C8 = PSX_KSPAN(0x5A6C8, 0x5A6D0, 0),
    C_5A6D0 = PSX_KSPAN(0x5A6D0, 0x5A6E4, 0),
    C_5A6E4 = PSX_KSPAN(0x5A6E4, 0x5A6E8, 0),
    C_5A6E8 = PSX_KSPAN(0x5A6E8, 0x5A6F8, 1),
    C_5A6F8 = PSX_KSPAN(0x5A6F8, 0x5A6FC, 0),
    C_5A6FC = PSX_KSPAN(0x5A6FC, 0x5A70C, 1),
    C_5A70C = PSX_KSPAN(0x5A70C, 0x5A710, 1),
    C_5A710 = PSX_KSPAN(0x5A710, 0x5A728, 1),
    C_5A728 = PSX_KSPAN(0x5A728, 0x5A72C, 0),
    C_5A72C = PSX_KSPAN(0x5A72C, 0x5A740, 0),
    C_5A740 = PSX_KSPAN(0x5A740, 0x5A748, 0),
    C_5A748 = PSX_KSPAN(0x5A748, 0x5A750, 0),
    C_5A750 = PSX_KSPAN(0x5A750, 0x5A758, 0),
    C_5A758 = PSX_KSPAN(0x5A758, 0x5A760, 0),
    C_5A760 = PSX_KSPAN(0x5A760, 0x5A768, 0),
    C_5A768 = PSX_KSPAN(0x5A768, 0x5A770, 0),
    C_5A770 = PSX_KSPAN(0x5A770, 0x5A774, 0),
    C_5A774 = PSX_KSPAN(0x5A774, 0x5A784, 1),
    C_5A784 = PSX_KSPAN(0x5A784, 0x5A788, 0),
    C_5A788 = PSX_KSPAN(0x5A788, 0x5A790, 0),
    C_5A790 = PSX_KSPAN(0x5A790, 0x5A794, 0),
    C_5A794 = PSX_KSPAN(0x5A794, 0x5A7B0, 2),
    C_5A7B0 = PSX_KSPAN(0x5A7B0, 0x5A7C4, 0),
    C_5A7C4 = PSX_KSPAN(0x5A7C4, 0x5A7E8, 5),
};

/* Set the display environment a0: the display start always; the display
 * ranges when the screen words differ from the current copy's; the display
 * mode when the flag word or the display area differs; then the copy.
 * Registers: s0 record, s1 video mode, s2 x1/y1 work, s3 x2/y2 work. */
PSX_ROUTINE(func_8005A3C4) {
    PSX_ENTER(func_8005A3C4);
    BLOCK(5A3C4);
    SP -= 40u;
    SW(SP + 0x10u, S0, 5A3C8);
    SW(SP + 0x14u, S1, 5A3CC);
    SW(SP + 0x18u, S2, 5A3D0);
    SW(SP + 0x1Cu, S3, 5A3D4);
    SW(SP + 0x20u, RA, 5A3D8);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5A418, 5A3FC);
    RBLOCK(5A3FC);
    A0 = 0x80010FB0u;
    A1 = S0;
    RCALL(TRACE_PRINT(), 5A418);
    /* Display start. */
    V0 = LBU(GPU_TYPE) - 1u;
    RIF(V0 >= 2u, 5A458, 5A434);
    RBLOCK(5A434);
    A0 = S0;
    RCALL(K_START_X, 5A43C);
    A0 = 0x05000000u | (V0 & 0xFFFu) | ((LH(S0 + 2u) & 0xFFFu) << 12);
    RGOTO(5A474);
    RBLOCK(5A458);
    A0 = 0x05000000u | (LH(S0) & 0x3FFu) | ((LH(S0 + 2u) & 0x3FFu) << 10);
    RBLOCK(5A474);
    RCALL(SLOT(0x10u), 5A494);
    /* Display ranges when the screen changed. */
    RIF(LW(S0 + 8u) != LW(GPU_DISP_ENV + 8u), 5A4C4, 5A4AC);
    RBLOCK(5A4AC);
    RIF(LW(S0 + 12u) == LW(GPU_DISP_ENV + 12u), 5A654, 5A4C4);
    RBLOCK(5A4C4);
    RCALL(K_VIDEO_MODE, 5A4CC);
    SB(S0 + 0x12u, V0, 5A4CC);
    S1 = V0;
    RBLOCK(5A4F4);
    S2 = 10u * LH(S0 + 8u) + 0x260u; /* x1 */
    RBLOCK(5A4F8);
    V1 = LH(S0 + 10u);
    RIF(S1 == 0, 5A518, 5A508);
    RBLOCK(5A508);
    A2 = V1 + 0x13u; /* y1 */
    RGOTO(5A51C);
    RBLOCK(5A518);
    A2 = V1 + 0x10u;
    RBLOCK(5A51C);
    V1 = LH(S0 + 12u);
    RIF(V1 == 0, 5A530, 5A52C);
    RBLOCK(5A52C);
    S3 = S2 + 10u * V1; /* x2 */
    RGOTO(5A53C);
    RBLOCK(5A530);
    S3 = S2 + 0xA00u;
    RBLOCK(5A53C);
    V1 = LH(S0 + 14u);
    RIF(V1 == 0, 5A550, 5A54C);
    RBLOCK(5A54C);
    A3 = A2 + V1; /* y2 */
    RGOTO(5A554);
    RBLOCK(5A550);
    A3 = A2 + 0xF0u;
    RBLOCK(5A554);
    if (SLT(S2, 0x1F4u)) S2 = 0x1F4u;
    RBLOCK(5A564);
    if (SLT(0xCDAu, S2)) S2 = 0xCDAu;
    RBLOCK(5A56C);
    V0 = S2 + 80u;
    RBLOCK(5A570);
    if (SLT(S3, V0)) {
        S3 = V0;
        RGOTO(5A588);
    }
    RBLOCK(5A578);
    if (SLT(0xCDAu, S3)) S3 = 0xCDAu;
    RBLOCK(5A588);
    if (SLT(A2, 0u)) A2 = 0;
    RBLOCK(5A590);
    V1 = S1 == 0 ? 0xFEu : 0x136u;
    RBLOCK(5A598);
    if (SLT(V1, A2)) A2 = V1;
    RBLOCK(5A5A4);
    V0 = A2 + 1u;
    RBLOCK(5A5B4);
    if (SLT(A3, V0)) {
        A3 = V0;
        RGOTO(5A5FC);
    }
    RBLOCK(5A5BC);
    RIF(S1 != 0, 5A5DC, 5A5C4);
    RBLOCK(5A5C4);
    if (SLT(0x100u, A3)) A3 = 0x100u;
    RBLOCK(5A5C8);
    RGOTO(5A5FC);
    RBLOCK(5A5DC);
    RIF(!SLT(0x138u, A3), 5A5FC, 5A5EC);
    RBLOCK(5A5EC);
    A3 = 0x138u;
    RBLOCK(5A5F4);
    RBLOCK(5A5FC);
    A0 = 0x06000000u | (S2 & 0xFFFu) | ((S3 & 0xFFFu) << 12);
    RBLOCK(5A608);
    S2 = 0x07000000u | (A2 & 0x3FFu) | ((A3 & 0x3FFu) << 10); /* kept across the call */
    RBLOCK(5A618);
    RCALL(SLOT(0x10u), 5A620);
    RBLOCK(5A624);
    A0 = S2;
    RCALL(SLOT(0x10u), 5A654);
    /* Display mode when the flags or the display area changed. */
    RIF(LW(S0 + 0x10u) != LW(GPU_DISP_ENV + 0x10u), 5A6C8, 5A680);
    RBLOCK(5A680);
    RIF(LW(S0) != LW(GPU_DISP_ENV), 5A6C8, 5A698);
    RBLOCK(5A698);
    RIF(LW(S0 + 4u) != LW(GPU_DISP_ENV + 4u), 5A6C8, 5A6B0);
    RBLOCK(5A6B0);
    RGOTO(5A7B0);
    RBLOCK(5A6C8);
    RCALL(K_VIDEO_MODE, 5A6D0);
    SB(S0 + 0x12u, V0, 5A6D0);
    S1 = V0;
    A0 = 0x08000000u;
    RBLOCK(5A6E4);
    if (S1 == 1u) A0 |= 0x08u;
    RBLOCK(5A6E8);
    if (LBU(S0 + 0x11u) != 0) A0 |= 0x10u;
    RBLOCK(5A6F8);
    RBLOCK(5A6FC);
    if (LBU(S0 + 0x10u) != 0) A0 |= 0x20u;
    RBLOCK(5A70C);
    if (LBU(GPU_REVERSE) != 0) A0 |= 0x80u;
    RBLOCK(5A710);
    V1 = LH(S0 + 4u);
    RIF(!SLT(0x118u, V1), 5A774, 5A728);
    RBLOCK(5A728);
    RIF(SLT(0x160u, V1), 5A740, 5A72C);
    RBLOCK(5A72C);
    A0 |= 0x01u;
    RGOTO(5A774);
    RBLOCK(5A740);
    RIF(SLT(0x190u, V1), 5A750, 5A748);
    RBLOCK(5A748);
    A0 |= 0x40u;
    RGOTO(5A774);
    RBLOCK(5A750);
    RIF(SLT(0x230u, V1), 5A768, 5A758);
    RBLOCK(5A758);
    A0 |= 0x02u;
    RBLOCK(5A760);
    RGOTO(5A774);
    RBLOCK(5A768);
    A0 |= 0x03u;
    RBLOCK(5A770);
    RBLOCK(5A774);
    V1 = LH(S0 + 6u);
    V0 = S1 == 0 ? 0x100u : 0x120u;
    RBLOCK(5A784);
    RIF(!SLT(V0, V1), 5A790, 5A788);
    RBLOCK(5A788);
    A0 |= 0x24u;
    RBLOCK(5A790);
    RBLOCK(5A794);
    RCALL(SLOT(0x10u), 5A7B0);
    A0 = GPU_DISP_ENV;
    A1 = S0;
    A2 = 0x14u;
    RCALL(K_MEMCPY, 5A7C4);
    V0 = S0;
    RA = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 40u;
    RETURN();
}

/* ---- Ordering tables and drawing submission ------------------------------ */

enum {
    C_5A0A4 = PSX_KSPAN(0x5A0A4, 0x5A0CC, 1),
    C_5A0CC = PSX_KSPAN(0x5A0CC, 0x5A0E8, 0),
    C_5A0E8 = PSX_KSPAN(0x5A0E8, 0x5A0F4, 0),
    C_5A0F4 = PSX_KSPAN(0x5A0F4, 0x5A100, 0),
    C_5A100 = PSX_KSPAN(0x5A100, 0x5A128, 1),
    C_5A128 = PSX_KSPAN(0x5A128, 0x5A12C, 0),
    C_5A12C = PSX_KSPAN(0x5A12C, 0x5A15C, 3),
};

/* Forward ordering table of a1 entries at a0: entry i links to entry i + 1,
 * the last to the end packet; v0 = the last entry. */
PSX_ROUTINE(func_8005A0A4) {
    PSX_ENTER(func_8005A0A4);
    BLOCK(5A0A4);
    SP -= 32u;
    SW(SP + 16u, S0, 5A0A8);
    SW(SP + 20u, S1, 5A0AC);
    SW(SP + 24u, RA, 5A0B0);
    S0 = A0;
    S1 = A1;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5A0E8, 5A0CC);
    RBLOCK(5A0CC);
    A0 = 0x80010F54u;
    A1 = S0;
    A2 = S1;
    RCALL(TRACE_PRINT(), 5A0E8);
    V1 = S1 - 1u;
    A0 = S0;
    RIF(V1 == 0, 5A128, 5A0F4);
    RBLOCK(5A0F4);
    SB(A0 + 3u, 0, 5A0F4);
    RBLOCK(5A100);
    V0 = LW(A0);
    SW(A0, (V0 & 0xFF000000u) | ((A0 + 4u) & 0x00FFFFFFu), 5A114);
    A0 += 4u;
    V1 -= 1u;
    RIF(V1 != 0, 5A0F4, 5A128);
    RBLOCK(5A128);
    RBLOCK(5A12C);
    SW(A0, GPU_END_PACKET_LINK, 5A12C);
    V0 = A0;
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5A15C = PSX_KSPAN(0x5A15C, 0x5A184, 1),
    C_5A184 = PSX_KSPAN(0x5A184, 0x5A1A4, 0),
    C_5A1A4 = PSX_KSPAN(0x5A1A4, 0x5A1C0, 2),
    C_5A1C0 = PSX_KSPAN(0x5A1C0, 0x5A1F4, 3),
};

/* Reverse ordering table of a1 entries at a0 by the driver's fill; entry 0
 * then leads to the end packet. v0 = a0. */
PSX_ROUTINE(func_8005A15C) {
    PSX_ENTER(func_8005A15C);
    BLOCK(5A15C);
    SP -= 32u;
    SW(SP + 16u, S0, 5A160);
    SW(SP + 20u, S1, 5A164);
    SW(SP + 24u, RA, 5A168);
    S0 = A0;
    S1 = A1;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5A1A4, 5A184);
    RBLOCK(5A184);
    A0 = 0x80010F6Cu;
    A1 = S0;
    A2 = S1;
    RCALL(TRACE_PRINT(), 5A1A4);
    A0 = S0;
    A1 = S1;
    RCALL(SLOT(0x2Cu), 5A1C0);
    SW(S0, GPU_END_PACKET_LINK, 5A1C0);
    V0 = S0;
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5A1F4 = PSX_KSPAN(0x5A1F4, 0x5A220, 3),
    C_5A220 = PSX_KSPAN(0x5A220, 0x5A23C, 2),
    C_5A23C = PSX_KSPAN(0x5A23C, 0x5A254, 3),
};

/* One packet a0 to the GPU at once, after the drawing wait; its length is
 * read before the wait. */
PSX_ROUTINE(func_8005A1F4) {
    PSX_ENTER(func_8005A1F4);
    BLOCK(5A1F4);
    SP -= 32u;
    SW(SP + 16u, S0, 5A1F8);
    SW(SP + 20u, S1, 5A1FC);
    SW(SP + 24u, RA, 5A200);
    S1 = A0;
    S0 = LBU(A0 + 3u);
    A0 = 0;
    RCALL(SLOT(0x3Cu), 5A220);
    A0 = S1 + 4u;
    A1 = S0;
    RCALL(SLOT(0x14u), 5A23C);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5A254 = PSX_KSPAN(0x5A254, 0x5A274, 1),
    C_5A274 = PSX_KSPAN(0x5A274, 0x5A290, 0),
    C_5A290 = PSX_KSPAN(0x5A290, 0x5A2B4, 3),
    C_5A2B4 = PSX_KSPAN(0x5A2B4, 0x5A2C8, 2),
};

/* The packet list at a0 to the drawing queue by address (nothing copied). */
PSX_ROUTINE(func_8005A254) {
    PSX_ENTER(func_8005A254);
    BLOCK(5A254);
    SP -= 24u;
    SW(SP + 16u, S0, 5A258);
    SW(SP + 20u, RA, 5A25C);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5A290, 5A274);
    RBLOCK(5A274);
    A0 = 0x80010F84u;
    A1 = S0;
    RCALL(TRACE_PRINT(), 5A290);
    A0 = SLOT(0x18u);
    A1 = S0;
    A2 = 0;
    A3 = 0;
    RCALL(SLOT(0x08u), 5A2B4);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5A820 = PSX_KSPAN(0x5A820, 0x5A840, 2),
    C_5A840 = PSX_KSPAN(0x5A840, 0x5A854, 1),
};

/* 1 when driver slot +0x38 answers a negative value. */
PSX_ROUTINE(func_8005A820) {
    PSX_ENTER(func_8005A820);
    BLOCK(5A820);
    SP -= 24u;
    SW(SP + 16u, RA, 5A824);
    RCALL(SLOT(0x38u), 5A840);
    V0 >>= 31;
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
