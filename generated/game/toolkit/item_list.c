/* The item shop's list of 42 items in six pages of seven: the page texts
 * (names and prices into the text page), the list's frame of strips, row
 * boxes, bottom bar and blinking page arrows, the key repeat, one frame of
 * the list's input and one of the purchase's confirmation.
 *
 * Only the entries are given: call returns and loop heads are synthetic
 * (../README.md), the charges estimates. */
#include "menu_toolkit.h"

#define ITEM_NAMES 0x8007A0F0u
#define PRICE_TEMPLATE 0x8009DDA4u
#define ZERO_PRICE 0x8009DDACu
#define PAD_HELD 0x800CE530u
#define SUB_STATE 0x800CE63Cu

/* Tally entry 0 of the game block: funds, item masks, rank and count bytes. */
#define FUNDS 0x1C6Cu
#define ITEM_MASK(m) (0x1C72u + 2u * (m))
#define PURCHASE_RANK 0x1C7Fu
#define ITEM_COUNT 0x1C80u

#define PAD_PAGE_BACK 0x8000u
#define PAD_PAGE_FORWARD 0x2000u

/* ---- Page texts ---------------------------------------------------------------- */

enum {
    C_51F90 = PSX_KCOST(30, 1),
    C_51F94 = PSX_KCOST(26, 8),
    C_51F98 = PSX_KCOST(4, 0),
    C_51F9C = PSX_KCOST(4, 0),
    C_51FA0 = PSX_KCOST(14, 0),
    C_51FA4 = PSX_KCOST(6, 0),
};

/* The names and prices of page a0 / 7. s0 = the page, s1 = the price
 * pointer, s2 = the name, s3 = the VRAM row, s4 = the row, s5 = the price. */
PSX_ROUTINE(func_80051F90) {
    PSX_ENTER(func_80051F90);
    BLOCK(51F90);
    FRAME_OPEN(0x40u, 0x18u, 8, 0, 51F90);
    S0 = DIVS_7(A0);
    S1 = WORK_AREA + LW(WORK_PRICES) + 14u * S0;
    S2 = ITEM_NAMES + 84u * S0;
    S3 = 0x140u;
    S4 = 0u;
    SBLOCK(51F94);
    if (S4 < 7u) {
        S5 = LHU(S1);
        for (uint32_t k = 0; k < 7u; ++k) SB_AT(SP + 0x10u + k, LBU(PRICE_TEMPLATE + k), G(51F94));
        A0 = S2;
        A1 = TEXT_PAGE_X;
        A2 = S3;
        SCALL(F_RENDER_TEXT, 51F98);
        if (S5 == 0u) {
            A0 = ZERO_PRICE;
            A1 = 0x3A8u;
            A2 = S3;
            SCALL(F_RENDER_TEXT, 51F9C);
        } else {
            T0 = S5;
            T1 = 5u;
            DIGITS_BACKWARDS(SP + 0x10u, 51FA0);
            A0 = SP + 0x10u;
            A1 = 0x3A8u;
            A2 = S3;
            SCALL(F_RENDER_TEXT, 51FA4);
        }
        S3 += 0x10u;
        S1 += 2u;
        S2 += 12u;
        S4 += 1u;
        RGOTO(51F94);
    }
    FRAME_CLOSE(0x40u, 0x18u, 8, 0);
    RETURN();
}

/* ---- The list's frame ------------------------------------------------------------- */

enum {
    C_52128 = PSX_KCOST(12, 0),
    C_5212C = PSX_KCOST(10, 0),
    C_52130 = PSX_KCOST(12, 0),
    C_52134 = PSX_KCOST(4, 0),
    C_52138 = PSX_KCOST(8, 2),
    C_5213C = PSX_KCOST(4, 1),
    C_52140 = PSX_KCOST(8, 0),
};

/* s0 = the game block, s1 = the row. */
PSX_ROUTINE(func_80052128) {
    PSX_ENTER(func_80052128);
    BLOCK(52128);
    FRAME_OPEN(0x40u, 0x20u, 6, 0, 52128);
    S0 = A0;
    S1 = 0u;
    SBLOCK(5212C);
    if (S1 < 7u) {
        A0 = 0x10u;
        A1 = STRIP_X;
        A2 = 0x40u + 16u * S1;
        A3 = 0x140u + 16u * S1;
        SCALL(F_TEXT_STRIP, 52130);
        TEXT_BOX(3u, 0x126u, 0x40u + 16u * S1, 0x70u, 0x1F0u, 0x50u, 52134);
        S1 += 1u;
        RGOTO(5212C);
    }
    TEXT_BOX(0xBu, STRIP_X, 0xB0u, 0u, 0x1B0u, 0u, 52138);
    if (LW(FRAME_COUNTER) & 8u) {
        if (LBU(S0 + TL_SELECTION) >= 7u) {
            TEXT_BOX(1u, 0x126u, 0xB0u, 0xB0u, 0x1B0u, 0x50u, 5213C);
        }
        if (LBU(S0 + TL_SELECTION) <= 34u) {
            TEXT_BOX(1u, 0x146u, 0xB0u, 0xC0u, 0x1B0u, 0x50u, 52140);
        }
    }
    FRAME_CLOSE(0x40u, 0x20u, 6, 0);
    RETURN();
}

/* ---- Key repeat -------------------------------------------------------------------- */

enum { C_52284 = PSX_KCOST(16, 3) };

/* A new press resets the node's counter; a held button repeats from the
 * 21st call on, every second call. */
PSX_ROUTINE(func_80052284) {
    PSX_ENTER(func_80052284);
    BLOCK(52284);
    V0 = LW(PAD_PRESSED);
    if (V0 != 0u) {
        SH(A0 + 0x52u, 0u, 52284);
        RETURN();
    }
    V1 = (LHU(A0 + 0x52u) + 1u) & 0xFFFFu;
    SH(A0 + 0x52u, V1, 52284);
    V0 = V1 >= 21u && (V1 & 1u) ? LW(PAD_HELD) : 0u;
    RETURN();
}

/* ---- List input ------------------------------------------------------------------- */

enum {
    C_50ABC = PSX_KCOST(12, 1),
    C_50AC0 = PSX_KCOST(8, 1),
    C_50AC4 = PSX_KCOST(4, 0),
    C_50AC8 = PSX_KCOST(30, 2),
    C_50ACC = PSX_KCOST(6, 2),
    C_50AD0 = PSX_KCOST(2, 0),
    C_50AD4 = PSX_KCOST(2, 0),
    C_50AD8 = PSX_KCOST(4, 0),
    C_50ADC = PSX_KCOST(4, 0),
    C_50AE0 = PSX_KCOST(8, 0),
};

/* The move first, then the checks on the item moved to. s0 = the game
 * block, s1 = the panel node, s2 = the item, s3 = the item before, s4 =
 * the buttons, s5 = the bar's colour (-1 owned). */
PSX_ROUTINE(func_80050ABC) {
    PSX_ENTER(func_80050ABC);
    BLOCK(50ABC);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 50ABC);
    S0 = A0;
    S1 = A1;
    S2 = LBU(S0 + TL_SELECTION);
    S3 = S2;
    LIST_BUTTONS(S0, S1, S4, 0x16u, 0x10u, 50AC0, 50AC4, 50AC8);
    if ((S4 & PAD_DOWN) && S2 < 41u)
        S2 += 1u;
    else if ((S4 & PAD_UP) && S2 != 0u)
        S2 -= 1u;
    else if ((S4 & PAD_PAGE_FORWARD) && S2 < 35u)
        S2 += 7u;
    else if ((S4 & PAD_PAGE_BACK) && S2 >= 7u)
        S2 -= 7u;
    {
        const uint32_t mask = DIVS_14(S2);
        S5 = (LHU(S0 + ITEM_MASK(mask)) >> (S2 - 14u * mask)) & 1u ? 0xFFFFFFFFu : 1u;
    }
    if (S4 & PAD_CONFIRM) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 50ACC);
        if (S5 == 0xFFFFFFFFu) {
            TEXT_LISTS(0x1Eu, 1u, 0u, 0u, 50AD0);
        } else if (LW(S0 + FUNDS) < PRICE_OF(S2)) {
            TEXT_LISTS(0x1Cu, 2u, 0u, 0u, 50AD4);
        } else {
            TEXT_LISTS(0x35u, 1u, 2u, 2u, 50AD8);
            SW(SUB_STATE, 9u, 50AD8);
        }
    }
    SB(S0 + TL_SELECTION, S2, 50ACC);
    {
        const uint32_t page = DIVS_7(S2);
        if (page != DIVS_7(S3)) {
            A0 = S2;
            SCALL(F_PAGE_TEXTS, 50ADC);
        }
    }
    A0 = S2;
    A1 = S5;
    SCALL(F_ROW_BAR, 50AE0);
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Purchase confirmation --------------------------------------------------------- */

enum {
    C_50CF4 = PSX_KCOST(8, 0),
    C_50CF8 = PSX_KCOST(3, 0),
    C_50CFC = PSX_KCOST(24, 6),
    C_50D00 = PSX_KCOST(4, 0),
    C_50D04 = PSX_KCOST(10, 1),
    C_50D08 = PSX_KCOST(8, 0),
};

/* The answer of the prompt; yes pays without testing the funds again (the
 * list tested them when it handed over). s0 = the game block, s1 = the
 * panel node, then the item. */
PSX_ROUTINE(func_80050CF4) {
    PSX_ENTER(func_80050CF4);
    BLOCK(50CF4);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 50CF4);
    S0 = A0;
    S1 = A1;
    A0 = S1;
    SCALL(F_SWAP_IN, 50CF8);
    A0 = S0;
    SCALL(F_PROMPT, 50CFC);
    if (V0 == 0u) goto out;
    if (V0 == 1u) {
        S1 = LBU(S0 + TL_SELECTION);
        const uint32_t mask = DIVS_14(S1);
        SH(S0 + ITEM_MASK(mask), LHU(S0 + ITEM_MASK(mask)) | (1u << (S1 - 14u * mask)), 50CFC);
        V1 = LW(S0 + FUNDS) - PRICE_OF(S1);
        SW(S0 + FUNDS, V1, 50CFC);
        A0 = V1;
        SCALL(F_NUMBER_LINE, 50D00);
        A0 = 0u;
        A1 = S1;
        SCALL(F_BIT_RANK, 50D04);
        SB(S0 + PURCHASE_RANK, V0, 50D04);
        SB(S0 + ITEM_COUNT, LBU(S0 + ITEM_COUNT) + 1u, 50D04);
    }
    TEXT_LISTS(0x18u, 2u, 0u, 0u, 50D08);
    SW(SUB_STATE, 7u, 50D08);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}
