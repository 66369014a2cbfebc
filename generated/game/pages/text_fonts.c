/* The game's 2D text: strings in the 8 x 8 text font (one raw textured quad
 * per byte, katakana sound marks drawn over the character before them), in
 * the large and small sprite fonts (grey-modulated quads with a palette
 * row, cells from the character's cell index), the ROM-font codes of the
 * VRAM text renderer, and three small routines on controller bits: the
 * return from game mode 0x10, the display-start move and the button code.
 *
 * Only call returns are known blocks: branches between them are plain
 * jumps, and the string loops, bounded by their count or their string,
 * run without a check of their own. */
#include "generated/game/screens/screens.h"

/* Routines the text calls. */
#define F_PACKET_AREA 0x8005ECE4u
#define F_PACKET_AREA_SET 0x8005EDBCu
#define F_RAW 0x8005C788u
#define F_TPAGE 0x8005C484u
#define F_CLUT 0x8005C54Cu
#define F_SET_DISP_ENV 0x8005A3C4u
#define S_CELL_INDEX 0x80024A18u
#define S_CELL_CONVERT 0x80024A74u

/* ---- Text font ------------------------------------------------------------------ */

enum {
    C_24A94 = PSX_KSPAN(0x24A94, 0x24AD4, 0),
    C_24AD4 = PSX_KSPAN(0x24AD4, 0x24B8C, 2),
    C_24B8C = PSX_KSPAN(0x24B8C, 0x24B98, 0),
    C_24B98 = PSX_KSPAN(0x24B98, 0x24BA4, 0),
    C_24BA4 = PSX_KSPAN(0x24BA4, 0x24C4C, 2),
    C_24C4C = PSX_KSPAN(0x24C4C, 0x24C88, 1),
    C_24C88 = PSX_KCOST(12, 10),
};

#define TEXT_PAGE 0x002Fu
#define TEXT_CLUT 0x3CDEu
#define TEXT_CLUT_SIGNS 0x3F1Eu

/* Bytes from a0, at most a3 of them, left to right from (a1, a2): s0 the
 * string, s1 the pen x, s2 y, s3 the count, s4 bytes taken, s5 the packet,
 * s6 the palette, s7 the cell. */
PSX_ROUTINE(func_80024A94) {
    PSX_ENTER(func_80024A94);
    BLOCK(24A94);
    SP -= 64u;
    SAVE(24u, S0, 24A98);
    SAVE(28u, S1, 24A9C);
    SAVE(32u, S2, 24AA0);
    SAVE(36u, S3, 24AA4);
    SAVE(40u, S4, 24AA8);
    SAVE(44u, S5, 24AAC);
    SAVE(48u, S6, 24AB0);
    SAVE(52u, S7, 24AB4);
    SAVE(56u, FP, 24AB8);
    SAVE(60u, RA, 24ABC);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    RCALL(F_PACKET_AREA, 24AD4);
    S5 = V0;
    S4 = 0;
    if (SLT(S3, 1u)) goto done;
next:
    V1 = LBU(S0);
    if (V1 == 0u) goto done;
    S6 = TEXT_CLUT;
    if (V1 == 0x20u) {
        S1 += 6u;
        S0 += 1u;
        goto counted;
    }
    if (((V1 + 0x50u) & 0xFFu) < 0x30u) {
        S7 = V1 + 0x50u;
    } else if (((V1 - 0x30u) & 0xFFu) <= 0x2Au) {
        S7 = V1 + 0x10u;
        S6 = TEXT_CLUT_SIGNS;
    } else if (V1 == 0x21u) {
        S7 = 0x6Bu;
        S6 = TEXT_CLUT_SIGNS;
    } else if (V1 == 0xA5u) {
        S7 = 0x30u;
    } else if (V1 == 0xA6u) {
        S7 = 0x31u;
    } else if (V1 == 0x76u) {
        S7 = 0x50u;
    } else {
        S7 = V1;
    }
    A0 = S5;
    RCALL(F_PACKET_HEADER, 24B8C);
    A0 = S5;
    A1 = 0;
    RCALL(F_SEMI, 24B98);
    A0 = S5;
    A1 = 1;
    RCALL(F_RAW, 24BA4);
    FP = 128u + ((S7 & 0x0Fu) << 3);        /* u */
    V1 = 128u + (((S7 >> 4) & 0x0Fu) << 3); /* v */
    SH(S5 + 22u, TEXT_PAGE, 24BAC);
    SH(S5 + 16u, S1 + 7u, 24BB4);
    SH(S5 + 32u, S1 + 7u, 24BB8);
    SH(S5 + 26u, S2 + 7u, 24BC0);
    SH(S5 + 34u, S2 + 7u, 24BC4);
    SH(S5 + 14u, S6, 24BC8);
    SH(S5 + 8u, S1, 24BCC);
    SH(S5 + 24u, S1, 24BD0);
    SH(S5 + 10u, S2, 24BD4);
    SH(S5 + 18u, S2, 24BD8);
    SB(S5 + 12u, FP, 24BF4);
    SB(S5 + 28u, FP, 24BF8);
    SB(S5 + 13u, V1, 24C00);
    SB(S5 + 21u, V1, 24C04);
    SB(S5 + 20u, FP + 7u, 24C0C);
    SB(S5 + 36u, FP + 7u, 24C10);
    SB(S5 + 29u, V1 + 7u, 24C18);
    SB(S5 + 37u, V1 + 7u, 24C1C);
    S0 += 1u;
    A0 = OT_A_FIRST() + 4u;
    A1 = S5;
    RCALL(F_LINK, 24C4C);
    /* A sound mark (0xDE, 0xDF) next stands on this character's place. */
    V0 = LBU(S0);
    if (((V0 + 0x22u) & 0xFEu) != 0u) S1 += 6u;
    S5 += 40u;
counted:
    S4 += 1u;
    if (SLT(S4, S3)) goto next;
done:
    A0 = S5;
    RCALL(F_PACKET_AREA_SET, 24C88);
    LOAD(RA, 60u);
    LOAD(FP, 56u);
    LOAD(S7, 52u);
    LOAD(S6, 48u);
    LOAD(S5, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 64u;
    RETURN();
}

/* ---- Sprite-font cell index ------------------------------------------------------ */

enum {
    C_24A18 = PSX_KSPAN(0x24A18, 0x24A48, 1),
    C_24A48 = PSX_KSPAN(0x24A48, 0x24A50, 0),
    C_24A50 = PSX_KSPAN(0x24A50, 0x24A58, 0),
    C_24A58 = PSX_KSPAN(0x24A58, 0x24A60, 0),
    C_24A60 = PSX_KSPAN(0x24A60, 0x24A68, 0),
    C_24A68 = PSX_KSPAN(0x24A68, 0x24A70, 0),
    C_24A70 = PSX_KSPAN(0x24A70, 0x24A74, 0),
    C_24A74 = PSX_KSPAN(0x24A74, 0x24A94, 0),
};

#define SIGN_JUMPS 0x80010144u

/* Bytes 0x20..0x40 go where the sign table says; every other byte to the
 * converter. */
PSX_ROUTINE(func_80024A18) {
    PSX_ENTER(func_80024A18);
    BLOCK(24A18);
    V1 = (A0 & 0xFFu) - 0x20u;
    V0 = V1 << 2;
    if (V1 > 0x20u) PSX_JUMP(S_CELL_CONVERT);
    AT = LW(SIGN_JUMPS + V0);
    PSX_JUMP(AT);
}

/* The sign entries: each stands for one sign byte. */
PSX_ROUTINE(func_80024A48) {
    PSX_ENTER(func_80024A48);
    BLOCK(24A48);
    A0 = 0x40u;
    PSX_JUMP(S_CELL_CONVERT);
}

PSX_ROUTINE(func_80024A50) {
    PSX_ENTER(func_80024A50);
    BLOCK(24A50);
    A0 = 0x3Eu;
    PSX_JUMP(S_CELL_CONVERT);
}

PSX_ROUTINE(func_80024A58) {
    PSX_ENTER(func_80024A58);
    BLOCK(24A58);
    A0 = 0x3Au;
    PSX_JUMP(S_CELL_CONVERT);
}

PSX_ROUTINE(func_80024A60) {
    PSX_ENTER(func_80024A60);
    BLOCK(24A60);
    A0 = 0x3Bu;
    PSX_JUMP(S_CELL_CONVERT);
}

PSX_ROUTINE(func_80024A68) {
    PSX_ENTER(func_80024A68);
    BLOCK(24A68);
    A0 = 0x3Du;
    PSX_JUMP(S_CELL_CONVERT);
}

/* The last entry runs on into the converter. */
PSX_ROUTINE(func_80024A70) {
    PSX_ENTER(func_80024A70);
    BLOCK(24A70);
    A0 = 0x3Cu;
    PSX_FALL_THROUGH(func_80024A74);
}

/* Lower case folded onto upper case (every byte above 0x60 moves down by
 * 0x20); the cell counts from the digit 0. */
PSX_ROUTINE(func_80024A74) {
    PSX_ENTER(func_80024A74);
    BLOCK(24A74);
    if ((A0 & 0xFFu) > 0x60u) A0 -= 0x20u;
    V0 = (A0 - 0x30u) & 0xFFu;
    RETURN();
}

/* ---- Sprite fonts ----------------------------------------------------------------- */

enum {
    C_24610 = PSX_KSPAN(0x24610, 0x24680, 2),
    C_24680 = PSX_KSPAN(0x24680, 0x2468C, 0),
    C_2468C = PSX_KSPAN(0x2468C, 0x24698, 0),
    C_24698 = PSX_KSPAN(0x24698, 0x246B8, 0),
    C_246B8 = PSX_KSPAN(0x246B8, 0x246CC, 0),
    C_246CC = PSX_KSPAN(0x246CC, 0x24700, 1),
    C_24700 = PSX_KSPAN(0x24700, 0x24774, 0),
    C_24774 = PSX_KSPAN(0x24774, 0x24814, 11),
    C_24814 = PSX_KSPAN(0x24814, 0x24884, 2),
    C_24884 = PSX_KSPAN(0x24884, 0x24890, 0),
    C_24890 = PSX_KSPAN(0x24890, 0x2489C, 0),
    C_2489C = PSX_KSPAN(0x2489C, 0x248BC, 0),
    C_248BC = PSX_KSPAN(0x248BC, 0x248D0, 0),
    C_248D0 = PSX_KSPAN(0x248D0, 0x24904, 1),
    C_24904 = PSX_KSPAN(0x24904, 0x24978, 0),
    C_24978 = PSX_KSPAN(0x24978, 0x24A18, 11),
};

/* One string in a sprite font whose cells are `size` texels square in
 * `cols` columns from texel row `v0` of the page at (960, 256), the pen
 * moving `size` pixels a character. a0 x, a1 y, a2 the palette row, a3 the
 * grey level, the stack word the string. s0 the packet, s1 table A's first
 * entry, s2 the pen, s3 y, s4 the row, s5 the grey level, s6 the string,
 * s7 the cell. Each packet is copied on to the next place, so the next
 * starts with the same header, colour, page and palette. */
#define SPRITE_STRING(ret_hdr, ret_semi, ret_raw, ret_page, ret_clut, ret_cell, ret_link, size, cols, v0) \
    SP -= 56u;                                                                                       \
    SAVE(16u, S0, ret_hdr);                                                                          \
    SAVE(20u, S1, ret_hdr);                                                                          \
    SAVE(24u, S2, ret_hdr);                                                                          \
    SAVE(28u, S3, ret_hdr);                                                                          \
    SAVE(32u, S4, ret_hdr);                                                                          \
    SAVE(36u, S5, ret_hdr);                                                                          \
    SAVE(40u, S6, ret_hdr);                                                                          \
    SAVE(44u, S7, ret_hdr);                                                                          \
    SAVE(48u, RA, ret_hdr);                                                                          \
    S2 = A0;                                                                                         \
    S3 = A1;                                                                                         \
    S4 = A2 & 0xFFu;                                                                                 \
    S5 = A3 & 0xFFu;                                                                                 \
    S6 = LW(SP + 72u);                                                                               \
    S0 = LW(FREE_PACKET);                                                                            \
    S1 = OT_A_FIRST();                                                                               \
    A0 = S0;                                                                                         \
    RCALL(F_PACKET_HEADER, ret_hdr);                                                                 \
    A0 = S0;                                                                                         \
    A1 = 0;                                                                                          \
    RCALL(F_SEMI, ret_semi);                                                                         \
    A0 = S0;                                                                                         \
    A1 = 0;                                                                                          \
    RCALL(F_RAW, ret_raw);                                                                           \
    SB(S0 + 4u, S5, ret_raw);                                                                        \
    SB(S0 + 5u, S5, ret_raw);                                                                        \
    SB(S0 + 6u, S5, ret_raw);                                                                        \
    A0 = 0;                                                                                          \
    A1 = 0;                                                                                          \
    A2 = 960u;                                                                                       \
    A3 = 256u;                                                                                       \
    RCALL(F_TPAGE, ret_page);                                                                        \
    SH(S0 + 22u, V0, ret_page);                                                                      \
    A0 = 496u;                                                                                       \
    A1 = 240u + S4;                                                                                  \
    RCALL(F_CLUT, ret_clut);                                                                         \
    SH(S0 + 14u, V0, ret_clut);                                                                      \
    goto test;                                                                                       \
    next:                                                                                            \
    RCALL(S_CELL_INDEX, ret_cell);                                                                   \
    S7 = V0 & 0xFFu;                                                                                 \
    T0 = 128u + (S7 & ((cols) - 1u)) * (size);           /* u */                                     \
    T1 = (v0) + (S7 / (cols)) * (size);                  /* v */                                     \
    SH(S0 + 8u, S2, ret_cell);                                                                       \
    SH(S0 + 10u, S3, ret_cell);                                                                      \
    SH(S0 + 16u, S2 + (size) - 1u, ret_cell);                                                        \
    SH(S0 + 18u, S3, ret_cell);                                                                      \
    SH(S0 + 24u, S2, ret_cell);                                                                      \
    SH(S0 + 26u, S3 + (size) - 1u, ret_cell);                                                        \
    SH(S0 + 32u, S2 + (size) - 1u, ret_cell);                                                        \
    SH(S0 + 34u, S3 + (size) - 1u, ret_cell);                                                        \
    SB(S0 + 12u, T0, ret_cell);                                                                      \
    SB(S0 + 13u, T1, ret_cell);                                                                      \
    SB(S0 + 20u, T0 + (size) - 1u, ret_cell);                                                        \
    SB(S0 + 21u, T1, ret_cell);                                                                      \
    SB(S0 + 28u, T0, ret_cell);                                                                      \
    SB(S0 + 29u, T1 + (size) - 1u, ret_cell);                                                        \
    SB(S0 + 36u, T0 + (size) - 1u, ret_cell);                                                        \
    SB(S0 + 37u, T1 + (size) - 1u, ret_cell);                                                        \
    A0 = S1;                                                                                         \
    A1 = S0;                                                                                         \
    RCALL(F_LINK, ret_link);                                                                         \
    for (T2 = 0; T2 < 40u; T2 += 4u) SW(S0 + 40u + T2, LW(S0 + T2), ret_link);                       \
    S0 += 40u;                                                                                       \
    S2 += (size);                                                                                    \
    S6 += 1u;                                                                                        \
    test:                                                                                            \
    A0 = LBU(S6);                                                                                    \
    if (A0 != 0u && A0 != 0x0Au) goto next;                                                          \
    SW(FREE_PACKET, S0, ret_link);                                                                   \
    LOAD(RA, 48u);                                                                                   \
    LOAD(S7, 44u);                                                                                   \
    LOAD(S6, 40u);                                                                                   \
    LOAD(S5, 36u);                                                                                   \
    LOAD(S4, 32u);                                                                                   \
    LOAD(S3, 28u);                                                                                   \
    LOAD(S2, 24u);                                                                                   \
    LOAD(S1, 20u);                                                                                   \
    LOAD(S0, 16u);                                                                                   \
    SP += 56u;                                                                                       \
    RETURN()

/* The large font: 16 x 16 cells, eight to a row, from texel row 128. */
PSX_ROUTINE(func_80024610) {
    PSX_ENTER(func_80024610);
    BLOCK(24610);
    SPRITE_STRING(24680, 2468C, 24698, 246B8, 246CC, 24700, 24774, 16u, 8u, 128u);
}

/* The small font: 8 x 8 cells, sixteen to a row, from texel row 224. */
PSX_ROUTINE(func_80024814) {
    PSX_ENTER(func_80024814);
    BLOCK(24814);
    SPRITE_STRING(24884, 24890, 2489C, 248BC, 248D0, 24904, 24978, 8u, 16u, 224u);
}

/* ---- ROM-font codes --------------------------------------------------------------- */

enum { C_24324 = PSX_KCOST(40, 3) };

#define CODE_RANGES 0x80077D20u
#define SIGN_CODES 0x80077D2Cu

/* A printable byte's ROM-font code: digits and letters by their range's
 * code and reference byte, the other printable bytes from the sign codes;
 * 0 outside 0x20..0x7E. */
PSX_ROUTINE(func_80024324) {
    PSX_ENTER(func_80024324);
    BLOCK(24324);
    A1 = A0 & 0xFFu;
    if (((A0 - 0x20u) & 0xFFu) < 0x10u) {
        V1 = 1u;
    } else if (((A0 - 0x30u) & 0xFFu) < 10u) {
        A2 = 0u;
        goto range;
    } else if (((A0 - 0x3Au) & 0xFFu) < 7u) {
        V1 = 0x0Bu;
    } else if (((A0 - 0x41u) & 0xFFu) < 26u) {
        A2 = 1u;
        goto range;
    } else if (((A0 - 0x5Bu) & 0xFFu) < 6u) {
        V1 = 0x25u;
    } else if (((A0 - 0x61u) & 0xFFu) < 26u) {
        A2 = 2u;
        goto range;
    } else if (((A0 - 0x7Bu) & 0xFFu) < 4u) {
        V1 = 0x3Fu;
    } else {
        V0 = 0;
        RETURN();
    }
    V0 = LHU(SIGN_CODES + 2u * (A1 - (V1 + 0x1Fu)));
    RETURN();
range:
    AT = CODE_RANGES + 4u * (A2 & 0xFFu);
    V0 = A1 + LHU(AT) - LHU(AT + 2u);
    RETURN();
}

/* ---- Controller bits and the display start ---------------------------------------- */

enum {
    C_24444 = PSX_KSPAN(0x24444, 0x2447C, 2),
    C_2447C = PSX_KSPAN(0x2447C, 0x244BC, 0),
    C_244BC = PSX_KSPAN(0x244BC, 0x24600, 14),
    C_24600 = PSX_KSPAN(0x24600, 0x24610, 1),
};

#define SAVED_MODE 0x800CE6C8u
#define SAVED_MODE_FLAG 0x800CE6CAu
#define SAVED_DISP_ENV 0x408u

/* Select held: back to the mode saved on the way into mode 0x10. */
PSX_ROUTINE(func_80024444) {
    PSX_ENTER(func_80024444);
    BLOCK(24444);
    if ((LW(PAD_HELD(0)) & 0x100u) == 0u) RETURN();
    V0 = LH(SAVED_MODE);
    SH(SAVED_MODE_FLAG, 0u, 24464);
    SW(GAME_MODE, V0, 24470);
    RETURN();
}

/* One code of five for the face buttons; a later match wins. */
PSX_ROUTINE(func_8002447C) {
    PSX_ENTER(func_8002447C);
    BLOCK(2447C);
    V0 = 2u;
    if (A0 & 0x10u) V0 = 0x10u;
    if (A0 & 0x20u) V0 = 8u;
    if (A0 & 0x80u) V0 = 4u;
    if (A0 & 0x40u) V0 = 1u;
    RETURN();
}

/* The display start of the state block's saved environment moved by a2 in
 * the directions of a1 (Start puts it at the origin), stored back and
 * applied from the frame's copy. */
PSX_ROUTINE(func_800244BC) {
    PSX_ENTER(func_800244BC);
    BLOCK(244BC);
    SP -= 48u;
    SAVE(40u, RA, 244C0);
    T0 = A0 + SAVED_DISP_ENV;
    for (T1 = 0; T1 < 20u; T1 += 4u) SW(SP + 16u + T1, LOAD_ANY(T0 + T1), 244E0);
    if (A1 & 0x2000u) SH(SP + 16u, LHU(SP + 16u) + A2, 24510);
    if (A1 & 0x8000u) SH(SP + 16u, LHU(SP + 16u) - A2, 24528);
    if (A1 & 0x4000u) SH(SP + 18u, LHU(SP + 18u) + A2, 24540);
    if (A1 & 0x1000u) SH(SP + 18u, LHU(SP + 18u) - A2, 24558);
    if (A1 & 0x800u) {
        SH(SP + 18u, 0u, 24568);
        SH(SP + 16u, 0u, 2456C);
    }
    for (T1 = 0; T1 < 20u; T1 += 4u) STORE_ANY(T0 + T1, LW(SP + 16u + T1), 245C0);
    A0 = SP + 16u;
    RCALL(F_SET_DISP_ENV, 24600);
    LOAD(RA, 40u);
    SP += 48u;
    RETURN();
}
