/* The game's single-packet builders and sprite lists: the full-screen
 * gradient, the sprite list and its vertically inset form, one sprite from a
 * descriptor, the scaled sprite with shaded corners, the bar, the strip, the
 * semi-transparent fill, the icon cell, the blinking marker, the black
 * rectangle and the darkened rectangle of the rectangle table.
 *
 * Only the black rectangle's guest blocks are given; every other call
 * return and loop head has a synthetic address (../README.md), and charges
 * are estimates. */
#include "builders.h"

/* ---- Full-screen gradient ------------------------------------------------ */

enum {
    C_45508 = PSX_KCOST(22, 3),
    C_4550C = PSX_KCOST(26, 2),
    C_45510 = PSX_KCOST(20, 8),
};

/* A gouraud quad over 512 x 240 in entry 255 of table B: top colour a0..a2,
 * bottom colour a3 and the two stack bytes. */
PSX_ROUTINE(func_80045508) {
    PSX_ENTER(func_80045508);
    BLOCK(45508);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 45508);
    S0 = LW(FREE_PACKET);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3;
    S5 = LBU(SP + 0x40u);
    S6 = LBU(SP + 0x44u);
    A0 = S0;
    SCALL(F_GOURAUD_QUAD, 4550C);
    SB(S0 + 0x04u, S1, 4550C);
    SB(S0 + 0x05u, S2, 4550C);
    SB(S0 + 0x06u, S3, 4550C);
    SB(S0 + 0x0Cu, S1, 4550C);
    SB(S0 + 0x0Du, S2, 4550C);
    SB(S0 + 0x0Eu, S3, 4550C);
    SB(S0 + 0x14u, S4, 4550C);
    SB(S0 + 0x15u, S5, 4550C);
    SB(S0 + 0x16u, S6, 4550C);
    SB(S0 + 0x1Cu, S4, 4550C);
    SB(S0 + 0x1Du, S5, 4550C);
    SB(S0 + 0x1Eu, S6, 4550C);
    SH(S0 + 0x08u, 0u, 4550C);
    SH(S0 + 0x0Au, 0u, 4550C);
    SH(S0 + 0x10u, 0x200u, 4550C);
    SH(S0 + 0x12u, 0u, 4550C);
    SH(S0 + 0x18u, 0u, 4550C);
    SH(S0 + 0x1Au, 0xF0u, 4550C);
    SH(S0 + 0x20u, 0x200u, 4550C);
    SH(S0 + 0x22u, 0xF0u, 4550C);
    A0 = OT_B_BASE() + 0x3FCu;
    A1 = S0;
    SCALL(F_LINK, 45510);
    SW(FREE_PACKET, S0 + 36u, 45510);
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

/* ---- Sprite list ----------------------------------------------------------- */

enum {
    C_45618 = PSX_KCOST(24, 1),
    C_4561C = PSX_KCOST(4, 0),
    C_45620 = PSX_KCOST(5, 1),
    C_45624 = PSX_KCOST(3, 0),
    C_45628 = PSX_KCOST(48, 12),
    C_4562C = PSX_KCOST(6, 0),
};

/* One textured quad per 12-byte list entry into entry a2: a negative count
 * is the magnitude in double width (the texture stretched); a count of 0,
 * or one whose magnitude stays negative, builds nothing. */
PSX_ROUTINE(func_80045618) {
    PSX_ENTER(func_80045618);
    BLOCK(45618);
    FRAME_OPEN(0x40u, 0x18u, 8, 0, 45618);
    S0 = A0;
    S2 = A2;
    S3 = LW(FREE_PACKET);
    S4 = 0u;
    S1 = A1;
    if (SLT(A1, 0u)) {
        S4 = 1u;
        S1 = 0u - A1;
    }
    if (SLT(S1, 1u)) goto done;
    SBLOCK(4561C);
    S5 = LBU(S0 + 11u);
    TEX_HEADER(SCALL, S3, S5 & 1u, 45620, 45624, 45628);
    T7 = 0x80u;
    if (S5 & 2u) T7 = LBU(FADE_LEVEL);
    GREY(S3, T7, 45628);
    SH(S3 + 0x16u, LHU(S0), 45628);
    SH(S3 + 0x0Eu, LHU(S0 + 2u), 45628);
    T1 = LHU(S0 + 4u);
    T2 = LBU(S0 + 6u);
    T3 = LBU(S0 + 7u);
    T4 = LBU(S0 + 8u);
    T5 = LBU(S0 + 9u);
    T6 = LBU(S0 + 10u);
    T8 = S4 ? 2u * T5 : T5;
    TEX_CORNERS(S3, T1, T2, T3, T4, T5, T6, T8, 45628);
    A0 = S2;
    A1 = S3;
    SCALL(F_LINK, 4562C);
    S3 += 40u;
    S0 += 12u;
    S1 -= 1u;
    if (S1 != 0u) RGOTO(4561C);
done:
    SW(FREE_PACKET, S3, 45630);
    FRAME_CLOSE(0x40u, 0x18u, 8, 0);
    RETURN();
}

/* ---- Vertically inset sprite list --------------------------------------- */

enum {
    C_45898 = PSX_KCOST(24, 1),
    C_4589C = PSX_KCOST(4, 1),
    C_458A0 = PSX_KCOST(5, 0),
    C_458A4 = PSX_KCOST(3, 0),
    C_458A8 = PSX_KCOST(50, 12),
    C_458AC = PSX_KCOST(6, 0),
};

/* The list builder's normal layout with every quad squeezed by a3 rows at
 * top and bottom; any non-zero flags byte is semi-transparent and the colour
 * is always 0x80. */
PSX_ROUTINE(func_80045898) {
    PSX_ENTER(func_80045898);
    BLOCK(45898);
    FRAME_OPEN(0x40u, 0x18u, 8, 1, 45898);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S4 = A3;
    S3 = LW(FREE_PACKET);
    if (SLT(S1, 1u)) goto done;
    SBLOCK(4589C);
    TEX_HEADER(SCALL, S3, LBU(S0 + 11u), 458A0, 458A4, 458A8);
    GREY(S3, 0x80u, 458A8);
    SH(S3 + 0x16u, LHU(S0), 458A8);
    SH(S3 + 0x0Eu, LHU(S0 + 2u), 458A8);
    T1 = LHU(S0 + 4u);
    T2 = LBU(S0 + 6u) + S4;
    T3 = LBU(S0 + 7u);
    T4 = LBU(S0 + 8u);
    T5 = LBU(S0 + 9u);
    T6 = LBU(S0 + 10u);
    SH(S3 + 0x08u, T1, 458A8);
    SH(S3 + 0x0Au, T2, 458A8);
    SB(S3 + 0x0Cu, T3, 458A8);
    SB(S3 + 0x0Du, T4, 458A8);
    SH(S3 + 0x10u, T1 + T5, 458A8);
    SH(S3 + 0x12u, T2, 458A8);
    SB(S3 + 0x14u, T3 + T5, 458A8);
    SB(S3 + 0x15u, T4, 458A8);
    T7 = T2 + (T6 - 2u * S4);
    SH(S3 + 0x18u, T1, 458A8);
    SH(S3 + 0x1Au, T7, 458A8);
    SB(S3 + 0x1Cu, T3, 458A8);
    SB(S3 + 0x1Du, T4 + T6, 458A8);
    SH(S3 + 0x20u, T1 + T5, 458A8);
    SH(S3 + 0x22u, T7, 458A8);
    SB(S3 + 0x24u, T3 + T5, 458A8);
    SB(S3 + 0x25u, T4 + T6, 458A8);
    A0 = S2;
    A1 = S3;
    SCALL(F_LINK, 458AC);
    S3 += 40u;
    S0 += 12u;
    S1 -= 1u;
    if (S1 != 0u) RGOTO(4589C);
done:
    SW(FREE_PACKET, S3, 458B0);
    FRAME_CLOSE(0x40u, 0x18u, 8, 1);
    RETURN();
}

/* ---- One sprite ------------------------------------------------------------ */

enum {
    C_45A94 = PSX_KCOST(20, 2),
    C_45A98 = PSX_KCOST(3, 0),
    C_45A9C = PSX_KCOST(3, 0),
    C_45AA0 = PSX_KCOST(46, 8),
    C_45AA4 = PSX_KCOST(14, 9),
};

/* Descriptor a0 at (a1, a2) in grey level sp+0x10, palette a3 when its low
 * half is not 0, into entry 1 of table A. */
PSX_ROUTINE(func_80045A94) {
    PSX_ENTER(func_80045A94);
    BLOCK(45A94);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 45A94);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3 & 0xFFFFu;
    S5 = LBU(SP + 0x40u);
    S0 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S0, 0u, 45A98, 45A9C, 45AA0);
    GREY(S0, S5, 45AA0);
    DESC_QUAD(S0, S1, S2, S3, S4, 45AA0);
    A0 = OT_A_BASE() + 4u;
    A1 = S0;
    SCALL(F_LINK, 45AA4);
    SW(FREE_PACKET, S0 + 40u, 45AA4);
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Scaled sprite with shaded corners ---------------------------------- */

enum {
    C_45C54 = PSX_KCOST(30, 6),
    C_45C58 = PSX_KCOST(3, 0),
    C_45C5C = PSX_KCOST(3, 0),
    C_45C60 = PSX_KCOST(56, 6),
    C_45C64 = PSX_KCOST(16, 11),
};

/* A gouraud textured quad of the whole descriptor a0 stretched to a3 x
 * sp+0x10 at (a1, a2), a grey level per corner, into entry 0 of table A. */
PSX_ROUTINE(func_80045C54) {
    PSX_ENTER(func_80045C54);
    BLOCK(45C54);
    FRAME_OPEN(0x38u, 0x10u, 8, 1, 45C54);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3;
    FP = LW(SP + 0x48u);
    S5 = LBU(SP + 0x4Cu);
    S6 = LBU(SP + 0x50u);
    S7 = LBU(SP + 0x54u);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_GT_QUAD, 45C58);
    A0 = S0;
    A1 = 0u;
    SCALL(F_SEMI, 45C5C);
    A0 = S0;
    A1 = 0u;
    SCALL(F_RAW, 45C60);
    SH(S0 + 0x1Au, D_TPAGE(S1), 45C60);
    SH(S0 + 0x0Eu, D_CLUT(S1), 45C60);
    T7 = LBU(SP + 0x58u);
    for (T0 = 0; T0 < 3u; ++T0) {
        SB(S0 + 0x04u + T0, S5, 45C60);
        SB(S0 + 0x10u + T0, S6, 45C60);
        SB(S0 + 0x1Cu + T0, S7, 45C60);
        SB(S0 + 0x28u + T0, T7, 45C60);
    }
    SH(S0 + 0x08u, S2, 45C60);
    SH(S0 + 0x0Au, S3, 45C60);
    SH(S0 + 0x14u, S2 + S4, 45C60);
    SH(S0 + 0x16u, S3, 45C60);
    SH(S0 + 0x20u, S2, 45C60);
    SH(S0 + 0x22u, S3 + FP, 45C60);
    SH(S0 + 0x2Cu, S2 + S4, 45C60);
    SH(S0 + 0x2Eu, S3 + FP, 45C60);
    T1 = D_U(S1);
    T2 = D_V(S1);
    T3 = D_W(S1);
    T4 = D_H(S1);
    SB(S0 + 0x0Cu, T1, 45C60);
    SB(S0 + 0x0Du, T2, 45C60);
    SB(S0 + 0x18u, T1 + T3, 45C60);
    SB(S0 + 0x19u, T2, 45C60);
    SB(S0 + 0x24u, T1, 45C60);
    SB(S0 + 0x25u, T2 + T4, 45C60);
    SB(S0 + 0x30u, T1 + T3, 45C60);
    SB(S0 + 0x31u, T2 + T4, 45C60);
    A0 = OT_A_BASE();
    A1 = S0;
    SCALL(F_LINK, 45C64);
    SW(FREE_PACKET, S0 + 52u, 45C64);
    FRAME_CLOSE(0x38u, 0x10u, 8, 1);
    RETURN();
}

/* ---- Bar, strip and fill ----------------------------------------------- */

/* The corners of a quad stretching one texture column (u, u + 1) from row
 * vt to vb over x..x+w, y..y+h. */
#define COLUMN_QUAD(p, x, y, w, h, u, vt, vb, pc) \
    do {                                          \
        SH((p) + 0x08u, (x), pc);                 \
        SH((p) + 0x0Au, (y), pc);                 \
        SB((p) + 0x0Cu, (u), pc);                 \
        SB((p) + 0x0Du, (vt), pc);                \
        SH((p) + 0x10u, (x) + (w), pc);           \
        SH((p) + 0x12u, (y), pc);                 \
        SB((p) + 0x14u, (u) + 1u, pc);            \
        SB((p) + 0x15u, (vt), pc);                \
        SH((p) + 0x18u, (x), pc);                 \
        SH((p) + 0x1Au, (y) + (h), pc);           \
        SB((p) + 0x1Cu, (u), pc);                 \
        SB((p) + 0x1Du, (vb), pc);                \
        SH((p) + 0x20u, (x) + (w), pc);           \
        SH((p) + 0x22u, (y) + (h), pc);           \
        SB((p) + 0x24u, (u) + 1u, pc);            \
        SB((p) + 0x25u, (vb), pc);                \
    } while (0)

enum {
    C_45E2C = PSX_KCOST(14, 1),
    C_45E30 = PSX_KCOST(4, 0),
    C_45E34 = PSX_KCOST(4, 0),
    C_45E38 = PSX_KCOST(30, 2),
    C_45E3C = PSX_KCOST(10, 5),
};

/* A semi-transparent raw-texture bar 32 rows tall at (a0, a1), a2 wide,
 * into entry 1 of table B. */
PSX_ROUTINE(func_80045E2C) {
    PSX_ENTER(func_80045E2C);
    BLOCK(45E2C);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 45E2C);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_TEX_QUAD, 45E30);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SEMI, 45E34);
    A0 = S0;
    A1 = 1u;
    SCALL(F_RAW, 45E38);
    SH(S0 + 0x16u, 0x2Du, 45E38);
    SH(S0 + 0x0Eu, 0x3C5Eu, 45E38);
    COLUMN_QUAD(S0, S1, S2, S3, 0x1Fu, 0x40u, 0xB0u, 0xCFu, 45E38);
    A0 = OT_B_BASE() + 4u;
    A1 = S0;
    SCALL(F_LINK, 45E3C);
    SW(FREE_PACKET, S0 + 40u, 45E3C);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

enum {
    C_45F40 = PSX_KCOST(12, 1),
    C_45F44 = PSX_KCOST(4, 0),
    C_45F48 = PSX_KCOST(4, 0),
    C_45F4C = PSX_KCOST(34, 0),
    C_45F50 = PSX_KCOST(9, 4),
};

/* A full-width strip 16 rows tall at y a1, colour variant 0 or any other. */
PSX_ROUTINE(func_80045F40) {
    PSX_ENTER(func_80045F40);
    BLOCK(45F40);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 45F40);
    S1 = A0;
    S2 = A1;
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_TEX_QUAD, 45F44);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SEMI, 45F48);
    A0 = S0;
    A1 = 1u;
    SCALL(F_RAW, 45F4C);
    SH(S0 + 0x16u, 0x18u, 45F4C);
    if (S1 == 0u) {
        SH(S0 + 0x0Eu, 0x3C1Eu, 45F4C);
        T1 = 0x60u;
        T2 = 0x70u;
    } else {
        SH(S0 + 0x0Eu, 0x3E1Eu, 45F4C);
        T1 = 0x70u;
        T2 = 0x80u;
    }
    COLUMN_QUAD(S0, 0u, S2, 0x140u, 0x10u, 0xD8u, T1, T2, 45F4C);
    A0 = OT_B_BASE() + 4u;
    A1 = S0;
    SCALL(F_LINK, 45F50);
    SW(FREE_PACKET, S0 + 40u, 45F50);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_46070 = PSX_KCOST(18, 2),
    C_46074 = PSX_KCOST(4, 0),
    C_46078 = PSX_KCOST(34, 2),
    C_4607C = PSX_KCOST(12, 7),
};

/* A semi-transparent fill of a2 x a3 at (a0, a1) in grey level sp+0x10,
 * the colour scaling the texture column. */
PSX_ROUTINE(func_80046070) {
    PSX_ENTER(func_80046070);
    BLOCK(46070);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 46070);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3;
    S5 = LBU(SP + 0x40u);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_TEX_QUAD, 46074);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SEMI, 46078);
    SH(S0 + 0x16u, 0x18u, 46078);
    SH(S0 + 0x0Eu, 0x3CDEu, 46078);
    SB(S0 + 0x04u, S5, 46078);
    SB(S0 + 0x05u, S5, 46078);
    SB(S0 + 0x06u, S5, 46078);
    COLUMN_QUAD(S0, S1, S2, S3, S4, 0xD0u, 0x70u, 0x80u, 46078);
    A0 = OT_B_BASE() + 4u;
    A1 = S0;
    SCALL(F_LINK, 4607C);
    SW(FREE_PACKET, S0 + 40u, 4607C);
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Icon cell --------------------------------------------------------------- */

enum {
    C_4619C = PSX_KCOST(16, 1),
    C_461A0 = PSX_KCOST(3, 0),
    C_461A4 = PSX_KCOST(3, 0),
    C_461A8 = PSX_KCOST(44, 1),
    C_461AC = PSX_KCOST(11, 6),
};

/* The 64 x 16 cell a2 (its low byte, signed) of the icon sheet at (a0, a1)
 * in grey level a3, two cells per row; the palette by the game flag's bit 7;
 * into entry 0 of table A. */
PSX_ROUTINE(func_8004619C) {
    PSX_ENTER(func_8004619C);
    BLOCK(4619C);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 4619C);
    S1 = A0;
    S2 = A1;
    S3 = (uint32_t)(int32_t)(int8_t)A2;
    S4 = A3 & 0xFFu;
    S0 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S0, 0u, 461A0, 461A4, 461A8);
    GREY(S0, S4, 461A8);
    SH(S0 + 0x16u, 0x2Fu, 461A8);
    SH(S0 + 0x0Eu, (LBU(GAME_FLAG) & 0x80u) ? 0x3D9Eu : 0x3DDEu, 461A8);
    T1 = 0x80u + 0x40u * (S3 & 1u);
    T2 = ((uint32_t)((int32_t)S3 / 2) << 4) & 0xFFu;
    TEX_CORNERS(S0, S1, S2, T1, T2, 0x3Fu, 0x0Fu, 0x3Fu, 461A8);
    A0 = OT_A_BASE();
    A1 = S0;
    SCALL(F_LINK, 461AC);
    SW(FREE_PACKET, S0 + 40u, 461AC);
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

/* ---- Blinking marker ------------------------------------------------------ */

#define MARKER_DESC 0x80079E8Cu

enum {
    C_48F68 = PSX_KCOST(12, 1),
    C_48F6C = PSX_KCOST(3, 0),
    C_48F70 = PSX_KCOST(3, 0),
    C_48F74 = PSX_KCOST(44, 6),
    C_48F78 = PSX_KCOST(10, 6),
};

/* The marker descriptor at (a0, a1) in frames whose counter has bit 2 set;
 * the frame is made either way. */
PSX_ROUTINE(func_80048F68) {
    PSX_ENTER(func_80048F68);
    BLOCK(48F68);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 48F68);
    S1 = A0;
    S2 = A1;
    if ((LW(FRAME_COUNTER) & 4u) == 0u) goto out;
    S0 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S0, 0u, 48F6C, 48F70, 48F74);
    GREY(S0, 0x80u, 48F74);
    DESC_QUAD(S0, MARKER_DESC, S1, S2, 0u, 48F74);
    A0 = OT_A_BASE() + 4u;
    A1 = S0;
    SCALL(F_LINK, 48F78);
    SW(FREE_PACKET, S0 + 40u, 48F78);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Black full-screen rectangle ------------------------------------------- */

enum {
    C_49150 = PSX_KSPAN(0x49150, 0x4916C, 1),
    C_4916C = PSX_KSPAN(0x4916C, 0x491C4, 3),
    C_491C4 = PSX_KSPAN(0x491C4, 0x491E4, 2),
};

/* A flat opaque black rectangle of 512 x 240 in entry 255 of table B. */
PSX_ROUTINE(func_80049150) {
    PSX_ENTER(func_80049150);
    BLOCK(49150);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 49154);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    RCALL(F_FLAT_RECT, 4916C);
    SH(S0 + 0x0Cu, 0x200u, 49170);
    SB(S0 + 0x04u, 0u, 49178);
    SB(S0 + 0x05u, 0u, 4917C);
    SB(S0 + 0x06u, 0u, 49180);
    SH(S0 + 0x0Au, 0u, 49184);
    SH(S0 + 0x08u, 0u, 49188);
    SH(S0 + 0x0Eu, 0xF0u, 49190);
    A0 = OT_B_BASE() + 0x3FCu;
    A1 = S0;
    RCALL(F_LINK, 491C4);
    SW(FREE_PACKET, S0 + 0x10u, 491C8);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- Darkened rectangle of the rectangle table ------------------------------ */

#define RECT_TABLE 0x80010A58u

enum {
    C_48AE4 = PSX_KCOST(56, 21),
    C_48AE8 = PSX_KCOST(6, 0),
    C_48AEC = PSX_KCOST(80, 14),
    C_48AF0 = PSX_KCOST(16, 7),
};

/* t = size x extent / 10, the product and the division through hi and lo
 * as the guest's multiply-high sequence leaves them. */
#define TENTHS(dst, size, extent)                                  \
    do {                                                           \
        PSX_MULT((size), (extent));                                \
        MFLO(V1);                                                  \
        PSX_MULT(V1, 0x66666667u);                                 \
        MFHI(dst);                                                 \
        (dst) = (uint32_t)(((int32_t)(dst) >> 2) - ((int32_t)V1 >> 31)); \
    } while (0)

/* Rectangle a0 of the nine (copied into the frame first) scaled to a1
 * tenths toward its top-left corner: a black flat quad, semi-transparent
 * but for rectangle 2, into entry 2 of table A. */
PSX_ROUTINE(func_80048AE4) {
    PSX_ENTER(func_80048AE4);
    BLOCK(48AE4);
    SP -= 0x70u;
    SAVE(0x64u, S3, 48AE4);
    SAVE(0x60u, S2, 48AE4);
    SAVE(0x68u, RA, 48AE4);
    SAVE(0x5Cu, S1, 48AE4);
    SAVE(0x58u, S0, 48AE4);
    S3 = A0;
    S2 = A1;
    A2 = RECT_TABLE;
    A3 = SP + 0x10u;
    T0 = A2 + 0x40u;
    while (A2 != T0) {
        V0 = LW(A2);
        V1 = LW(A2 + 4u);
        A0 = LW(A2 + 8u);
        A1 = LW(A2 + 12u);
        SW(A3, V0, 48AE4);
        SW(A3 + 4u, V1, 48AE4);
        SW(A3 + 8u, A0, 48AE4);
        SW(A3 + 12u, A1, 48AE4);
        A2 += 16u;
        A3 += 16u;
    }
    V0 = LW(A2);
    V1 = LW(A2 + 4u);
    SW(A3, V0, 48AE4);
    SW(A3 + 4u, V1, 48AE4);
    S0 = LW(FREE_PACKET);
    V0 = S3 << 3;
    S1 = SP + 0x10u + V0;
    A0 = S0;
    SCALL(F_FLAT_QUAD, 48AE8);
    A0 = S0;
    A1 = S3 != 2u ? 1u : 0u;
    SCALL(F_SEMI, 48AEC);
    SB(S0 + 6u, 0u, 48AEC);
    SB(S0 + 5u, 0u, 48AEC);
    SB(S0 + 4u, 0u, 48AEC);
    SH(S0 + 0x08u, LHU(S1), 48AEC);
    SH(S0 + 0x0Au, LHU(S1 + 2u), 48AEC);
    TENTHS(V0, S2, LH(S1 + 4u));
    SH(S0 + 0x0Cu, LHU(S1) + V0, 48AEC);
    SH(S0 + 0x0Eu, LHU(S1 + 2u), 48AEC);
    SH(S0 + 0x10u, LHU(S1), 48AEC);
    TENTHS(V0, S2, LH(S1 + 6u));
    SH(S0 + 0x12u, LHU(S1 + 2u) + V0, 48AEC);
    TENTHS(V0, S2, LH(S1 + 4u));
    SH(S0 + 0x14u, LHU(S1) + V0, 48AEC);
    TENTHS(V0, S2, LH(S1 + 6u));
    SH(S0 + 0x16u, LHU(S1 + 2u) + V0, 48AEC);
    A0 = OT_A_BASE() + 8u;
    A1 = S0;
    SCALL(F_LINK, 48AF0);
    S0 += 24u;
    SW(FREE_PACKET, S0, 48AF0);
    FRAME_CLOSE(0x70u, 0x58u, 4, 0);
    RETURN();
}
