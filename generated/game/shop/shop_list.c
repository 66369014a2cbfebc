/* The shop's item list: the items held in tally entry 0's first four masks,
 * in pages of seven. The page on the screen (row strips, boxes, bar and
 * blinking arrows) with the item under the highlight, the page texts
 * (names and prices into the text page) with the list's length, one item
 * line with a number, an item's price, one frame of the list's input, and
 * one frame of the purchase's confirmation.
 *
 * Only the entries are given: call returns and loop heads are synthetic
 * (../README.md), the charges estimates. */
#include "shop.h"

#define TALLY0 0x800DCCFCu
#define TALLY0_COUNT 0x800DCD10u
#define CHOSEN_ITEM 0x800DB1E0u
#define CONFIRM_ROW 0x1E0u
#define LIST_ITEMS 56u /* masks 0..3 */

#define PAD_PAGE_BACK 0x8000u
#define PAD_PAGE_FORWARD 0x2000u

/* Bit p mod 14 of item mask p / 14 of tally entry 0 at t. */
static inline uint32_t shop_held(CPUState* ctx, uint32_t t, uint32_t p) {
    const uint32_t mask = DIVS_14(p);
    return (LHU(t + 6u + 2u * mask) >> (p - 14u * mask)) & 1u;
}
#define HELD(t, p) shop_held(ctx, (t), (p))

/* The number n (in t0) beside a name at VRAM row y, from the template
 * copied to buf: its digits over the template's end when it is above 0, the
 * zero-price string for 0, nothing below 0. */
#define SHOP_NUMBER(buf, y, head, r_digits, r_zero)    \
    if (SLT(0u, T0)) {                                 \
        T1 = 5u;                                       \
        DIGITS_BACKWARDS(buf, head);                   \
        A0 = (buf);                                    \
        A1 = 0x3A8u;                                   \
        A2 = (y);                                      \
        SCALL(F_RENDER_TEXT, r_digits);                \
    } else if (T0 == 0u) {                             \
        A0 = ZERO_PRICE;                               \
        A1 = 0x3A8u;                                   \
        A2 = (y);                                      \
        SCALL(F_RENDER_TEXT, r_zero);                  \
    }

/* The template into buf, then the name of item p at VRAM row y. */
#define SHOP_NAME(buf, p, y, pc, ret)                                                    \
    for (uint32_t k_ = 0; k_ < 7u; ++k_) SB_AT((buf) + k_, LBU(PRICE_TEMPLATE + k_), G(pc)); \
    A0 = ITEM_NAMES + 12u * (p);                                                          \
    A1 = TEXT_PAGE_X;                                                                     \
    A2 = (y);                                                                             \
    SCALL(F_RENDER_TEXT, ret)

/* ---- Price ------------------------------------------------------------------------ */

enum { C_524E4 = PSX_KCOST(10, 3) };

/* Halfword p + 14 of the price table minus halfword p. */
PSX_ROUTINE(func_800524E4) {
    PSX_ENTER(func_800524E4);
    BLOCK(524E4);
    T0 = WORK_AREA + LW(WORK_PRICES) + 2u * A0;
    V0 = LHU(T0 + 0x1Cu) - LHU(T0);
    RETURN();
}

/* ---- Item line -------------------------------------------------------------------- */

enum {
    C_51E88 = PSX_KCOST(22, 7),
    C_51E8C = PSX_KCOST(4, 0),
    C_51E90 = PSX_KCOST(14, 0),
    C_51E94 = PSX_KCOST(4, 0),
    C_51E98 = PSX_KCOST(4, 0),
};

/* Name a0 at VRAM row a1 with the number a2. s0 = the row, s1 = the
 * number; the buffer at sp + 0x10. */
PSX_ROUTINE(func_80051E88) {
    PSX_ENTER(func_80051E88);
    BLOCK(51E88);
    FRAME_OPEN(0x28u, 0x18u, 2, 0, 51E88);
    S0 = A1;
    S1 = A2;
    SHOP_NAME(SP + 0x10u, A0, S0, 51E88, 51E8C);
    T0 = S1;
    SHOP_NUMBER(SP + 0x10u, S0, 51E90, 51E94, 51E98);
    FRAME_CLOSE(0x28u, 0x18u, 2, 0);
    RETURN();
}

/* ---- Page texts ------------------------------------------------------------------- */

enum {
    C_522DC = PSX_KCOST(12, 1),
    C_522E0 = PSX_KCOST(12, 1),
    C_522E4 = PSX_KCOST(24, 7),
    C_522E8 = PSX_KCOST(3, 0),
    C_522EC = PSX_KCOST(14, 0),
    C_522F0 = PSX_KCOST(2, 0),
    C_522F4 = PSX_KCOST(2, 0),
};

/* The texts of the page holding entry a0, and the list's length into the
 * count byte. s0 = the page's first entry, s1 = the entry, s2 = the item,
 * s3 = the VRAM row, s4 = the price; the buffer at sp + 0x10. */
PSX_ROUTINE(func_800522DC) {
    PSX_ENTER(func_800522DC);
    BLOCK(522DC);
    FRAME_OPEN(0x30u, 0x18u, 5, 0, 522DC);
    S0 = 7u * DIVS_7(A0);
    S1 = 0u;
    S2 = 0u;
    SBLOCK(522E0);
    if (S2 < LIST_ITEMS) {
        if (HELD(TALLY0, S2)) {
            if (!SLT(S1, S0) && SLT(S1, S0 + 7u)) {
                S3 = 0x140u + 16u * (S1 - S0);
                A0 = S2;
                SCALL(F_SHOP_PRICE, 522E4);
                S4 = V0;
                SHOP_NAME(SP + 0x10u, S2, S3, 522E4, 522E8);
                T0 = S4;
                SHOP_NUMBER(SP + 0x10u, S3, 522EC, 522F0, 522F4);
            }
            S1 += 1u;
        }
        S2 += 1u;
        RGOTO(522E0);
    }
    SB(TALLY0_COUNT, S1, 522E0);
    FRAME_CLOSE(0x30u, 0x18u, 5, 0);
    RETURN();
}

/* ---- The page on the screen ------------------------------------------------------- */

enum {
    C_5250C = PSX_KCOST(14, 1),
    C_52510 = PSX_KCOST(16, 1),
    C_52514 = PSX_KCOST(4, 0),
    C_52518 = PSX_KCOST(4, 0),
    C_5251C = PSX_KCOST(10, 1),
    C_52520 = PSX_KCOST(6, 0),
    C_52524 = PSX_KCOST(3, 0),
};

/* The rows of the highlight's page; the result is the item of the
 * highlighted entry, -1 when the list has none. s0 = the game block, s1 =
 * the page's first entry, s2 = the entry, s3 = the item, s4 = the result,
 * s5 = the highlight. */
PSX_ROUTINE(func_8005250C) {
    PSX_ENTER(func_8005250C);
    BLOCK(5250C);
    FRAME_OPEN(0x40u, 0x20u, 6, 0, 5250C);
    S0 = A0;
    S5 = LBU(S0 + TL_SELECTION);
    S1 = 7u * DIVS_7(S5);
    S2 = 0u;
    S3 = 0u;
    S4 = 0xFFFFFFFFu;
    SBLOCK(52510);
    if (S3 < LIST_ITEMS) {
        if (HELD(S0 + FUNDS, S3)) {
            if (S2 >= S1 && S2 < S1 + 7u) {
                A0 = 0x10u;
                A1 = STRIP_X;
                A2 = 0x40u + 16u * (S2 - S1);
                A3 = 0x140u + 16u * (S2 - S1);
                SCALL(F_TEXT_STRIP, 52514);
                TEXT_BOX(3u, 0x126u, 0x40u + 16u * (S2 - S1), 0x70u, 0x1F0u, 0x50u, 52518);
                if (S2 == S5) S4 = S3;
            }
            S2 += 1u;
        }
        S3 += 1u;
        RGOTO(52510);
    }
    TEXT_BOX(0xBu, STRIP_X, 0xB0u, 0u, 0u, 0u, 5251C);
    if (LW(FRAME_COUNTER) & 8u) {
        /* The page again after the arrow's call (every call leaves). */
        if (DIVS_7(S5) != 0u) {
            TEXT_BOX(1u, 0x126u, 0xB0u, 0xB0u, 0x1B0u, 0x50u, 52520);
        }
        V0 = DIVS_7(S5);
        if (V0 < DIVS_7(S2)) {
            TEXT_BOX(1u, 0x146u, 0xB0u, 0xC0u, 0x1B0u, 0x50u, 52524);
        }
    }
    V0 = S4;
    FRAME_CLOSE(0x40u, 0x20u, 6, 0);
    RETURN();
}

/* ---- List input ------------------------------------------------------------------- */

enum {
    C_50E00 = PSX_KCOST(10, 1),
    C_50E04 = PSX_KCOST(16, 2),
    C_50E08 = PSX_KCOST(3, 0),
    C_50E0C = PSX_KCOST(6, 1),
    C_50E10 = PSX_KCOST(4, 0),
    C_50E14 = PSX_KCOST(4, 0),
    C_50E18 = PSX_KCOST(6, 0),
    C_50E1C = PSX_KCOST(2, 0),
    C_50E20 = PSX_KCOST(6, 1),
    C_50E24 = PSX_KCOST(2, 0),
    C_50E28 = PSX_KCOST(6, 0),
    C_50E2C = PSX_KCOST(6, 0),
    C_50E30 = PSX_KCOST(2, 0),
};

/* Confirm first; without it the moves, bounded by the list's length. s0 =
 * the game block, s1 = the panel node, s2 = the highlight, s3 = the one
 * before, s4 = the item, s5 = the bar's colour (-1 blocked), s6 = the
 * buttons. */
PSX_ROUTINE(func_80050E00) {
    PSX_ENTER(func_80050E00);
    BLOCK(50E00);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 50E00);
    S0 = A0;
    S1 = A1;
    S2 = LBU(S0 + TL_SELECTION);
    S3 = S2;
    SCALL(F_SHOP_PAGE, 50E04);
    S4 = V0;
    if (SLT(S4, 0u)) goto out;
    /* The item's bit in the next mask up blocks it. */
    T0 = DIVS_14(S4);
    T1 = S4 - 14u * T0;
    S5 = (LHU(S0 + ITEM_MASK(T0 + 1u)) >> (T1 & 31u)) & 1u ? 0xFFFFFFFFu : 1u;
    A0 = S2;
    A1 = S5;
    SCALL(F_ROW_BAR, 50E08);
    LIST_BUTTONS(S0, S1, S6, 0x21u, 0x18u, 50E0C, 50E10, 50E14);
    if (S6 & PAD_CONFIRM) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 50E18);
        if (S5 == 0xFFFFFFFFu) {
            TEXT_LISTS(0x23u, 2u, 0u, 0u, 50E1C);
            goto store;
        }
        A0 = S4;
        SCALL(F_SHOP_PRICE, 50E20);
        if (LW(S0 + FUNDS) < V0) {
            TEXT_LISTS(0x1Cu, 2u, 0u, 0u, 50E24);
            goto store;
        }
        TEXT_LISTS(0x35u, 1u, 2u, 2u, 50E28);
        A0 = S4 + 14u;
        A1 = CONFIRM_ROW;
        A2 = 0u;
        SCALL(F_SHOP_LINE, 50E2C);
        SW(CHOSEN_ITEM, S4, 50E2C);
        SET_STEP(9u, 50E2C);
        goto store;
    }
    T0 = LBU(S0 + ITEM_COUNT);
    if ((S6 & PAD_UP) && S2 != 0u)
        S2 -= 1u;
    else if ((S6 & PAD_DOWN) && SLT(S2, T0 - 1u))
        S2 += 1u;
    else if ((S6 & PAD_PAGE_BACK) && S2 >= 7u)
        S2 -= 7u;
    else if (S6 & PAD_PAGE_FORWARD) {
        if (SLT(S2, T0 - 7u))
            S2 += 7u;
        else {
            const uint32_t page = DIVS_7(S2);
            if (page != DIVS_7(T0 - 1u)) S2 = T0 - 1u;
        }
    }
store:
    SB(S0 + TL_SELECTION, S2, 50E2C);
    {
        const uint32_t page = DIVS_7(S2 & 0xFFu);
        if (page != DIVS_7(S3)) {
            A0 = S2 & 0xFFu;
            SCALL(F_SHOP_TEXTS, 50E30);
        }
    }
out:
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

/* ---- Purchase confirmation -------------------------------------------------------- */

enum {
    C_510C4 = PSX_KCOST(8, 0),
    C_510C8 = PSX_KCOST(12, 0),
    C_510CC = PSX_KCOST(6, 0),
    C_510D0 = PSX_KCOST(3, 0),
    C_510D4 = PSX_KCOST(6, 1),
    C_510D8 = PSX_KCOST(8, 1),
    C_510DC = PSX_KCOST(24, 4),
    C_510E0 = PSX_KCOST(14, 4),
    C_510E4 = PSX_KCOST(2, 0),
    C_510E8 = PSX_KCOST(6, 0),
};

/* The list panel, the chosen item's line and the prompt; yes pays (the
 * list tested the funds), moves the item's bit to the next mask, keeps the
 * highlight on an entry that still exists and renders the page again. s0
 * = the game block, s1 = the panel node, then the item. */
PSX_ROUTINE(func_800510C4) {
    PSX_ENTER(func_800510C4);
    BLOCK(510C4);
    FRAME_OPEN(0x30u, 0x20u, 2, 0, 510C4);
    S0 = A0;
    S1 = A1;
    A0 = S1;
    SCALL(F_SWAP_IN, 510C8);
    TEXT_BOX(1u, STRIP_X, 0x68u, 0xA0u, CONFIRM_ROW, 0x50u, 510CC);
    A0 = 0xAu;
    A1 = 0x36u;
    A2 = 0x68u;
    A3 = CONFIRM_ROW;
    SCALL(F_TEXT_STRIP, 510D0);
    A0 = S0;
    SCALL(F_PROMPT, 510D4);
    if (V0 == 0u) goto out;
    if (V0 == 1u) {
        S1 = LW(CHOSEN_ITEM);
        A0 = S1;
        SCALL(F_SHOP_PRICE, 510D8);
        A0 = LW(S0 + FUNDS) - V0;
        SW(S0 + FUNDS, A0, 510D8);
        SCALL(F_NUMBER_LINE, 510DC);
        T1 = DIVS_14(S1);
        T0 = S0 + ITEM_MASK(T1);
        T1 = 1u << ((S1 - 14u * T1) & 31u);
        SH(T0, LHU(T0) & ~T1, 510DC);
        SH(T0 + 2u, LHU(T0 + 2u) | T1, 510DC);
        A0 = 0u;
        A1 = S1 + 14u;
        SCALL(F_BIT_RANK, 510E0);
        SB(S0 + PURCHASE_RANK, V0, 510E0);
        if (LBU(S0 + TL_SELECTION) == LBU(S0 + ITEM_COUNT) - 1u && !SLT(S1, 42u)) {
            SB(S0 + TL_SELECTION, LBU(S0 + TL_SELECTION) - 1u, 510E0);
        }
        A0 = LBU(S0 + TL_SELECTION);
        SCALL(F_SHOP_TEXTS, 510E4);
    }
    TEXT_LISTS(0x18u, 2u, 0u, 0u, 510E8);
    SET_STEP(7u, 510E8);
out:
    FRAME_CLOSE(0x30u, 0x20u, 2, 0);
    RETURN();
}
