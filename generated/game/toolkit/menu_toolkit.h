/* What the menu routines share: the work area's header words, the text-list
 * bytes of the game block, the text page's rows and the callees they draw
 * and render with. */
#ifndef TAMARIND_GENERATED_GAME_MENU_TOOLKIT_H
#define TAMARIND_GENERATED_GAME_MENU_TOOLKIT_H

#include "generated/game/builders/builders.h"

/* The scene's data file and the header words that locate its lists. */
#define WORK_AREA 0x80170000u
#define WORK_HEADERS (WORK_AREA + 0x34u)
#define WORK_ITEMS (WORK_AREA + 0x38u)
/* Header text e and item text e (15-byte slots), read afresh each time. */
#define HEADER_TEXT(e) (WORK_AREA + LW(WORK_AREA + LW(WORK_HEADERS) + 4u * (e)))
#define ITEM_TEXT(e) (WORK_AREA + LW(WORK_ITEMS) + 15u * (e))

/* The text-list bytes at their fixed addresses, and as offsets of the game
 * block a routine is given. */
#define GAME_BLOCK 0x800DB090u
#define TL_FIRST_HEADER 0x1CE1u
#define TL_HEADERS 0x1CE2u
#define TL_ITEMS 0x1CE3u
#define TL_SELECTION 0x1CE4u

/* The controller's newly pressed buttons and the menu's bits of it. */
#define PAD_PRESSED 0x800CE53Cu
#define PAD_UP 0x1000u
#define PAD_DOWN 0x4000u
#define PAD_CONFIRM 0x40u
#define PAD_BACK 0x10u

/* Text page rows: header line i, item line j, the number line. */
#define HEADER_ROW(i) (0x100u + 0x20u * (i))
#define ITEM_ROW(j) (0x1D0u - 0x10u * (j))
#define NUMBER_ROW 0x1F0u
#define TEXT_PAGE_X 0x380u

/* Screen places of the strips. */
#define STRIP_X 0x26u
#define HEADER_Y(i) (0x13u + 0x12u * (i))
#define ITEM_Y(j) (0x80u + 0x10u * (j))
#define NUMBER_Y 0xCCu

/* Audio requests of the menus. */
#define SND_MOVE 0x1002u
#define SND_CHOICE 0x10E9u
#define SND_OPEN 0x10EDu
#define SND_CLOSE 0x10EEu

/* The panel node's halfwords: panels completed and size in motion. */
#define PN_DONE 0x42u
#define PN_SIZE 0x50u

/* Callees. */
#define F_AUDIO_REQ 0x80024ECCu
#define F_PANEL 0x80048AE4u
#define F_RENDER_TEXT 0x80018D84u
#define F_TEXT_STRIP 0x80019084u
#define F_GLYPH_COUNT 0x80019398u
#define F_HEADER_CELLS 0x80051A04u
#define F_TEXT_BOX 0x80019224u
#define F_TEXT_LISTS 0x80051A60u
#define F_NUMBER_LINE 0x8005191Cu
#define F_SWAP_IN 0x80051634u
#define F_ROW_BAR 0x80051244u
#define F_PROMPT 0x80052750u
#define F_KEY_REPEAT 0x80052284u
#define F_PAGE_TEXTS 0x80051F90u
#define F_BIT_RANK 0x80048A60u

/* The price table of the work area: halfword p is item p's price. */
#define WORK_PRICES (WORK_AREA + 0x40u)
#define PRICE_OF(p) LHU(WORK_AREA + LW(WORK_PRICES) + 2u * (p))

/* The decimal digits of t0 into the bytes of buf backwards from t1, at most
 * six, units first; t2 counts them, the loop head is the resume point head. */
#define DIGITS_BACKWARDS(buf, head)                                 \
    T2 = 0u;                                                        \
    SBLOCK(head);                                                   \
    if (T0 != 0u && SLT(T2, 6u)) {                                  \
        T3 = DIVS_10(T0);                                           \
        SB_AT((buf) + T1, 0x30u + (T0 - 10u * T3), G(head));        \
        T0 = T3;                                                    \
        T1 -= 1u;                                                   \
        T2 += 1u;                                                   \
        RGOTO(head);                                                \
    }

/* A text-page box (cells wide, from texture u, v; grey level g, 0 raw),
 * its fifth to eighth arguments on the stack; returning to ret. */
#define TEXT_BOX(cells, x, y, u, v, g, ret) \
    A0 = (cells);                           \
    A1 = (x);                               \
    A2 = (y);                               \
    A3 = (u);                               \
    SW(SP + 0x10u, (v), ret);               \
    SW(SP + 0x14u, (g), ret);               \
    SW(SP + 0x18u, (g), ret);               \
    SW(SP + 0x1Cu, (g), ret);               \
    SCALL(F_TEXT_BOX, ret)

/* Text lists: header entries h (n lines) and, with m not 0, items i. */
#define TEXT_LISTS(h, n, i, m, ret) \
    A0 = (h);                       \
    A1 = (n);                       \
    A2 = (i);                       \
    A3 = (m);                       \
    SCALL(F_TEXT_LISTS, ret)

/* A semi-transparent flat rectangle of colour (red, 0, blue) and height 15
 * at the free-packet pointer (kept in the s-register p), linked into entry
 * 1 of table A, the pointer moved past it; the calls return to r1..r3. */
#define HIGHLIGHT_BAR(p, red, blue, x, y, w, r1, r2, r3) \
    (p) = LW(FREE_PACKET);                               \
    A0 = (p);                                            \
    SCALL(F_FLAT_RECT, r1);                              \
    A0 = (p);                                            \
    A1 = 1u;                                             \
    SCALL(F_SEMI, r2);                                   \
    SB((p) + 6u, (blue), r2);                            \
    SB((p) + 4u, (red), r2);                             \
    SB((p) + 5u, 0u, r2);                                \
    SH((p) + 8u, (x), r2);                               \
    SH((p) + 0xCu, (w), r2);                             \
    SH((p) + 0xEu, 0xFu, r2);                            \
    SH((p) + 0xAu, (y), r2);                             \
    A0 = OT_A_BASE() + 4u;                               \
    A1 = (p);                                            \
    SCALL(F_LINK, r3);                                   \
    SW(FREE_PACKET, (p) + 16u, r3)

/* A list's buttons with key repeat on the node into reg: any button puts
 * the help lines back unless the header list drawn last began at keep, a
 * direction sounds; block = the game block. */
#define LIST_BUTTONS(block, node, reg, help, keep, r_key, r_help, r_sound)    \
    A0 = (node);                                                              \
    SCALL(F_KEY_REPEAT, r_key);                                               \
    (reg) = V0;                                                               \
    if (((reg) & 0xFFFFu) != 0u && LBU((block) + TL_FIRST_HEADER) != (keep)) { \
        TEXT_LISTS((help), 2u, 0u, 0u, r_help);                               \
    }                                                                         \
    if ((reg) & 0xF000u) {                                                    \
        A0 = SND_MOVE;                                                        \
        SCALL(F_AUDIO_REQ, r_sound);                                          \
    }

#endif
