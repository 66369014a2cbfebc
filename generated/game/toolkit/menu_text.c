/* The menus' text lists: rendering a header list and an item list of the
 * scene's work area into the text page, the number line, the work-area
 * accessors, the list selection from the controller and the drawing of an
 * open menu (panels, strips of the text page, the highlight bar).
 *
 * Only the entries are given: call returns and loop heads are synthetic
 * (../README.md), the charges estimates. */
#include "menu_toolkit.h"

/* ---- Rendering the lists ---------------------------------------------------- */

enum {
    C_51A60 = PSX_KCOST(22, 0),
    C_51A64 = PSX_KCOST(12, 3),
    C_51A68 = PSX_KCOST(3, 0),
    C_51A6C = PSX_KCOST(12, 2),
    C_51A70 = PSX_KCOST(3, 0),
};

/* Header entries a0.. (a1 lines) and item entries a2.. (a3 lines, 0 =
 * leave the items as they are) into the text page. s0..s3 = the arguments,
 * s4 = the line. */
PSX_ROUTINE(func_80051A60) {
    PSX_ENTER(func_80051A60);
    BLOCK(51A60);
    FRAME_OPEN(0x48u, 0x20u, 8, 0, 51A60);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    SB(GAME_BLOCK + TL_FIRST_HEADER, S0, 51A60);
    SB(GAME_BLOCK + TL_HEADERS, S1, 51A60);
    S4 = 0u;
    SBLOCK(51A64);
    if (SLT(S4, S1)) {
        A0 = HEADER_TEXT(S0 + S4);
        A1 = TEXT_PAGE_X;
        A2 = HEADER_ROW(S4);
        SCALL(F_RENDER_TEXT, 51A68);
        S4 += 1u;
        RGOTO(51A64);
    }
    if (S3 == 0u) goto done;
    SB(GAME_BLOCK + TL_ITEMS, S3, 51A64);
    S4 = 0u;
    SBLOCK(51A6C);
    if (SLT(S4, S3)) {
        A0 = ITEM_TEXT(S2 + S4);
        A1 = TEXT_PAGE_X;
        A2 = ITEM_ROW(S4);
        SCALL(F_RENDER_TEXT, 51A70);
        S4 += 1u;
        RGOTO(51A6C);
    }
done:
    FRAME_CLOSE(0x48u, 0x20u, 8, 0);
    RETURN();
}

/* ---- The number line --------------------------------------------------------- */

#define NUMBER_TEMPLATE 0x80010CACu

enum {
    C_5191C = PSX_KCOST(40, 11),
    C_51920 = PSX_KCOST(14, 0),
    C_51924 = PSX_KCOST(4, 1),
};

/* Value a0 over characters 1..6 of the template, units at 6: t0 = the
 * value left, t1 = the position, t2 = digits written. */
PSX_ROUTINE(func_8005191C) {
    PSX_ENTER(func_8005191C);
    BLOCK(5191C);
    SP -= 0x28u;
    SAVE(0x20u, RA, 5191C);
    for (uint32_t k = 0; k < 11u; ++k) SB_AT(SP + 0x10u + k, LBU(NUMBER_TEMPLATE + k), G(5191C));
    T0 = A0;
    T1 = 6u;
    DIGITS_BACKWARDS(SP + 0x10u, 51920);
    A0 = SP + 0x10u;
    A1 = TEXT_PAGE_X;
    A2 = NUMBER_ROW;
    SCALL(F_RENDER_TEXT, 51924);
    LOAD(RA, 0x20u);
    SP += 0x28u;
    RETURN();
}

/* ---- Work-area accessors ----------------------------------------------------- */

enum { C_519E0 = PSX_KCOST(9, 2) };

PSX_ROUTINE(func_800519E0) {
    PSX_ENTER(func_800519E0);
    BLOCK(519E0);
    V0 = HEADER_TEXT(A0);
    RETURN();
}

enum {
    C_51A04 = PSX_KCOST(11, 2),
    C_51A08 = PSX_KCOST(4, 1),
};

PSX_ROUTINE(func_80051A04) {
    PSX_ENTER(func_80051A04);
    BLOCK(51A04);
    SP -= 0x18u;
    SAVE(0x10u, RA, 51A04);
    A0 = HEADER_TEXT(A0);
    SCALL(F_GLYPH_COUNT, 51A08);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { C_51A40 = PSX_KCOST(8, 1) };

PSX_ROUTINE(func_80051A40) {
    PSX_ENTER(func_80051A40);
    BLOCK(51A40);
    V0 = ITEM_TEXT(A0);
    RETURN();
}

/* ---- List selection ---------------------------------------------------------- */

enum {
    C_51D4C = PSX_KCOST(16, 2),
    C_51D50 = PSX_KCOST(18, 2),
    C_51D54 = PSX_KCOST(3, 0),
    C_51D58 = PSX_KCOST(5, 1),
};

/* The move comes first, so a confirm in the same frame takes the item just
 * highlighted. s0 = the game block, s1 = the pad word, s2 = the selection,
 * s3 = the result. */
PSX_ROUTINE(func_80051D4C) {
    PSX_ENTER(func_80051D4C);
    BLOCK(51D4C);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 51D4C);
    S0 = A0;
    S1 = LW(PAD_PRESSED);
    S2 = LBU(S0 + TL_SELECTION);
    S3 = 0xFFFFFFFFu;
    if (S1 & (PAD_UP | PAD_DOWN)) {
        A0 = SND_MOVE;
        SCALL(F_AUDIO_REQ, 51D50);
    }
    if (S1 & PAD_UP) {
        S2 = S2 == 0u ? LBU(S0 + TL_ITEMS) - 1u : S2 - 1u;
    } else if (S1 & PAD_DOWN) {
        S2 += 1u;
        if (!SLT(S2, LBU(S0 + TL_ITEMS))) S2 = 0u;
    }
    SB(S0 + TL_SELECTION, S2, 51D50);
    if (S1 & PAD_CONFIRM) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 51D54);
        S3 = S2;
    } else if (S1 & PAD_BACK) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 51D58);
        S3 = LBU(S0 + TL_ITEMS) - 1u;
    }
    V0 = S3;
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

/* ---- Menu drawing ------------------------------------------------------------ */

/* Three full panels (panel 0 in variant first: 0, or 5 for the wide first
 * panel), the header and item strips, the number strip and the bar over
 * the selected item. s0 = the game block, s1 = the line, s3 = the bar's
 * packet. */
#define MENU_DRAW(entry, first, p1, p2, p3, hh, hw, hs, ih, is, ns, b1, b2, b3)                   \
    BLOCK(entry);                                                                              \
    FRAME_OPEN(0x38u, 0x18u, 5, 0, entry);                                                     \
    S0 = A0;                                                                                   \
    A0 = (first);                                                                              \
    A1 = 10u;                                                                                  \
    SCALL(F_PANEL, p1);                                                                        \
    A0 = 1u;                                                                                   \
    A1 = 10u;                                                                                  \
    SCALL(F_PANEL, p2);                                                                        \
    A0 = 2u;                                                                                   \
    A1 = 10u;                                                                                  \
    SCALL(F_PANEL, p3);                                                                        \
    S1 = 0u;                                                                                   \
    SBLOCK(hh);                                                                                \
    if (S1 < LBU(S0 + TL_HEADERS)) {                                                           \
        A0 = HEADER_TEXT(LBU(S0 + TL_FIRST_HEADER) + S1);                                      \
        SCALL(F_GLYPH_COUNT, hw);                                                              \
        A0 = V0;                                                                               \
        A1 = STRIP_X;                                                                          \
        A2 = HEADER_Y(S1);                                                                     \
        A3 = HEADER_ROW(S1);                                                                   \
        SCALL(F_TEXT_STRIP, hs);                                                               \
        S1 += 1u;                                                                              \
        RGOTO(hh);                                                                             \
    }                                                                                          \
    S1 = 0u;                                                                                   \
    SBLOCK(ih);                                                                                \
    if (S1 < LBU(S0 + TL_ITEMS)) {                                                             \
        A0 = 10u;                                                                              \
        A1 = STRIP_X;                                                                          \
        A2 = ITEM_Y(S1);                                                                       \
        A3 = ITEM_ROW(S1);                                                                     \
        SCALL(F_TEXT_STRIP, is);                                                               \
        S1 += 1u;                                                                              \
        RGOTO(ih);                                                                             \
    }                                                                                          \
    A0 = 10u;                                                                                  \
    A1 = STRIP_X;                                                                              \
    A2 = NUMBER_Y;                                                                             \
    A3 = NUMBER_ROW;                                                                           \
    SCALL(F_TEXT_STRIP, ns);                                                                   \
    HIGHLIGHT_BAR(S3, 0u, 0xFFu, STRIP_X, ITEM_Y(LBU(S0 + TL_SELECTION)), 0xAFu, b1, b2, b3); \
    FRAME_CLOSE(0x38u, 0x18u, 5, 0);                                                           \
    RETURN()

#define MENU_DRAW_COSTS(e, p1, p2, p3, hh, hw, hs, ih, is, ns, b1, b2, b3)                       \
    C_##e = PSX_KCOST(14, 0), C_##p1 = PSX_KCOST(3, 0), C_##p2 = PSX_KCOST(3, 0),                 \
    C_##p3 = PSX_KCOST(2, 0), C_##hh = PSX_KCOST(14, 4), C_##hw = PSX_KCOST(8, 0),                \
    C_##hs = PSX_KCOST(2, 0), C_##ih = PSX_KCOST(10, 1), C_##is = PSX_KCOST(2, 0),                \
    C_##ns = PSX_KCOST(4, 1), C_##b1 = PSX_KCOST(3, 0), C_##b2 = PSX_KCOST(22, 3), C_##b3 = PSX_KCOST(12, 0)

enum { MENU_DRAW_COSTS(51B88, 51B8C, 51B90, 51B94, 51B98, 51B9C, 51BA0, 51BA4, 51BA8, 51BAC, 51BB0, 51BB4, 51BB8) };

PSX_ROUTINE(func_80051B88) {
    PSX_ENTER(func_80051B88);
    MENU_DRAW(51B88, 0u, 51B8C, 51B90, 51B94, 51B98, 51B9C, 51BA0, 51BA4, 51BA8, 51BAC, 51BB0, 51BB4, 51BB8);
}

/* The same with the wide first panel (variant 5); a1 is not read. */
enum { MENU_DRAW_COSTS(52B30, 52B34, 52B38, 52B3C, 52B40, 52B44, 52B48, 52B4C, 52B50, 52B54, 52B58, 52B5C, 52B60) };

PSX_ROUTINE(func_80052B30) {
    PSX_ENTER(func_80052B30);
    MENU_DRAW(52B30, 5u, 52B34, 52B38, 52B3C, 52B40, 52B44, 52B48, 52B4C, 52B50, 52B54, 52B58, 52B5C, 52B60);
}
