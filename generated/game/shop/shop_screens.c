/* The counter screens' state machines: the item shop, the shop, the
 * six-step menu, the two-item panel menu with its sub-screen step, and the
 * menu that awards a random item. Each call runs one step, picked through
 * the game's jump table from the sub-state word; the steps run in each
 * machine's shared body, entered at its cases (the resume points of its
 * steps come in through its first case).
 *
 * Only the entries, the cases and two dispatch blocks are given: call
 * returns and loop heads are synthetic (../README.md), the charges estimates. */
#include <stdio.h>

#include "runtime/core/fatal.h"
#include "shop.h"

#define ITEM_SHOP_CASES 0x80010C18u
#define SHOP_CASES 0x80010C40u
#define SIX_STEP_CASES 0x80010C68u
#define PANEL_MENU_CASES 0x80010C80u
#define AWARD_CASES 0x80010C98u

#define SUB_SCREENS 0x8007944Cu
#define TALLY_SNAPSHOT 0x800DB060u
#define F_WIDE_OPEN 0x8005294Cu
#define F_WIDE_CLOSE 0x80052A44u
#define F_WIDE_DRAW 0x80052B30u
#define F_SUB_SCREEN 0x80051E2Cu
#define F_AWARD 0x80051350u

/* ---- Notes ---------------------------------------------------------------- */

static uint32_t s_kept_confirmation_sites[2];

void psx_shop_stray_entry(uint32_t owner, uint32_t entry) {
    char text[96];
    snprintf(text, sizeof text, "screen machine 0x%08X entered at 0x%08X, not one of its cases", (unsigned)owner,
             (unsigned)entry);
    psx_fatal_halt(text);
}

void psx_shop_note_kept_confirmation(uint32_t site) {
    for (uint32_t k = 0; k < 2u; ++k) {
        if (s_kept_confirmation_sites[k] == site) return;
        if (s_kept_confirmation_sites[k] == 0u) {
            s_kept_confirmation_sites[k] = site;
            fprintf(stderr,
                    "shop list at 0x%08X: back pressed as a purchase went to its confirmation; the confirmation "
                    "is kept\n",
                    (unsigned)site);
            return;
        }
    }
}

void psx_shop_reset_notes(void) {
    for (uint32_t k = 0; k < 2u; ++k) s_kept_confirmation_sites[k] = 0u;
}

/* ---- Steps both shops share ------------------------------------------------------ */

/* s0 = the panel node, s1 = the game block, s2 = the record whose motions
 * the shop plays. */
#define SHOP_SET_UP(record) (S0 = LW(A1 + 0x54u), S1 = A0, S2 = (record))

/* Once the record's motion stands on its end key: motion 0, next step. */
#define STEP_END_MOTION0(rec, ret)  \
    if (END_BIT_SET(rec)) {         \
        MOTION((rec), 0u, ret);     \
        ADVANCE(ret);               \
    }

/* The menu: c (in s0, which this step does not need) = the item chosen
 * this frame; 1 leaves with the farewell (leave) and motion 1, 0 opens the
 * list with its help lines at sub-state 6, anything else stays. */
#define SHOP_MENU(r_select, r_draw, leave, r_motion, help, r_help) \
    A0 = S1;                                                       \
    SCALL(F_SELECT, r_select);                                     \
    S0 = V0;                                                       \
    A0 = S1;                                                       \
    SCALL(F_DRAW_MENU, r_draw);                                    \
    if (S0 == 1u) {                                                \
        leave;                                                     \
        MOTION(S2, 1u, r_motion);                                  \
        ADVANCE(r_motion);                                         \
    } else if (S0 == 0u) {                                         \
        TEXT_LISTS((help), 2u, 4u, 0u, r_help);                    \
        SB(S1 + TL_SELECTION, 0u, r_help);                         \
        SET_STEP(6u, r_help);                                      \
    }

/* The open list: its panel, the list's own calls, then back (0x10) puts
 * the greeting and the menu back (back) and closes the list. A purchase
 * the list handed to its confirmation in this frame (sub-state 9) is kept: the
 * guest would count 9 up to a step no case handles. */
#define SHOP_LIST(r_swap, list, back, r_back)                  \
    A0 = S0;                                                   \
    SCALL(F_SWAP_IN, r_swap);                                  \
    list;                                                      \
    if (LW(PAD_PRESSED) & PAD_BACK) {                          \
        if (LW(SUB_STATE) == 9u) {                             \
            psx_shop_note_kept_confirmation(G(r_back));        \
        } else {                                               \
            back;                                              \
            SB(S1 + TL_SELECTION, 0u, r_back);                 \
            ADVANCE(r_back);                                   \
        }                                                      \
    }

/* The sub-states both shops share: 1 (the greeting's motion ends), 2 (the
 * panel opens), 4 (the farewell: the menu drawn until motion 1 ends), 5
 * (the panel closes, then the done flag), 6 (the list panel swaps in, then
 * its first page's texts), 8 (the list panel swaps back to the menu), 9
 * (the purchase's confirmation). */
#define SHOP_SHARED_STEPS(s1, r1, s2, r2, s4, r4, r4m, s5, r5, s6, r6, r6t, texts, s8, r8, s9, r9, confirm) \
    RBLOCK(s1);                                                                                          \
    STEP_END_MOTION0(S2, r1);                                                                            \
    goto out;                                                                                            \
    RBLOCK(s2);                                                                                          \
    STEP_UNTIL(F_OPEN, S0, r2, ADVANCE(r2));                                                             \
    goto out;                                                                                            \
    RBLOCK(s4);                                                                                          \
    A0 = S1;                                                                                             \
    SCALL(F_DRAW_MENU, r4);                                                                              \
    STEP_END_MOTION0(S2, r4m);                                                                           \
    goto out;                                                                                            \
    RBLOCK(s5);                                                                                          \
    STEP_UNTIL(F_CLOSE, S0, r5, RAISE_DONE(r5));                                                         \
    goto out;                                                                                            \
    RBLOCK(s6);                                                                                          \
    STEP_UNTIL(F_SWAP_IN, S0, r6, A0 = 0u; SCALL((texts), r6t); SH(S0 + 0x52u, 0u, r6t); ADVANCE(r6t));  \
    goto out;                                                                                            \
    RBLOCK(s8);                                                                                          \
    STEP_UNTIL(F_SWAP_BACK, S0, r8, SET_STEP(3u, r8));                                                   \
    goto out;                                                                                            \
    RBLOCK(s9);                                                                                          \
    A0 = S1;                                                                                             \
    A1 = S0;                                                                                             \
    SCALL((confirm), r9);                                                                                \
    goto out

/* ---- Item shop ------------------------------------------------------------------- */

enum {
    C_5007C = PSX_KCOST(14, 2),
    C_500B0 = PSX_KCOST(5, 1),
    C_500D0 = PSX_KCOST(6, 0),
    C_500D4 = PSX_KCOST(3, 0),
    C_500D8 = PSX_KCOST(8, 1),
    C_500FC = PSX_KCOST(6, 2),
    C_50100 = PSX_KCOST(6, 1),
    C_50128 = PSX_KCOST(3, 0),
    C_5012C = PSX_KCOST(4, 0),
    C_50140 = PSX_KCOST(3, 0),
    C_50144 = PSX_KCOST(3, 0),
    C_50148 = PSX_KCOST(4, 0),
    C_5014C = PSX_KCOST(3, 0),
    C_50150 = PSX_KCOST(6, 1),
    C_50154 = PSX_KCOST(6, 0),
    C_501B4 = PSX_KCOST(3, 0),
    C_501B8 = PSX_KCOST(6, 2),
    C_501BC = PSX_KCOST(6, 1),
    C_501E8 = PSX_KCOST(3, 0),
    C_501EC = PSX_KCOST(5, 0),
    C_50208 = PSX_KCOST(3, 0),
    C_5020C = PSX_KCOST(4, 0),
    C_50210 = PSX_KCOST(6, 1),
    C_50228 = PSX_KCOST(3, 0),
    C_5022C = PSX_KCOST(3, 0),
    C_50230 = PSX_KCOST(4, 0),
    C_50234 = PSX_KCOST(6, 1),
    C_50238 = PSX_KCOST(6, 1),
    C_50290 = PSX_KCOST(3, 0),
    C_50294 = PSX_KCOST(5, 0),
    C_502B0 = PSX_KCOST(4, 0),
    C_502B4 = PSX_KCOST(2, 0),
};

PSX_ROUTINE(func_8005007C) {
    PSX_ENTER(func_8005007C);
    MACHINE_HEAD(5007C, 0x20u, 3, 10u, SHOP_SET_UP(RECORD2));
    RGOTO(500B0);
    RBLOCK(500B0);
    MACHINE_DISPATCH(ITEM_SHOP_CASES);
}

PSX_ALIAS_ROUTINE(psx_alias_body_8005007C) {
    PSX_ALIAS_ENTER(psx_alias_body_8005007C);
    STRAY_ENTRY(0x8005007Cu);

    /* The greeting, motion 1, the panel from closed. */
    RBLOCK(500D0);
    TEXT_LISTS(0x15u, 1u, 4u, 2u, 500D4);
    MOTION(S2, 1u, 500D8);
    SH(S0 + PN_SIZE, 0u, 500D8);
    SH(S0 + PN_DONE, 0u, 500D8);
    ADVANCE(500D8);
    goto out;

    RBLOCK(50140);
    SHOP_MENU(50144, 50148, TEXT_LISTS(0x1Au, 2u, 4u, 0u, 5014C), 50150, 0x16u, 50154);
    goto out;

    /* The list: its frame and input (42 items), back to the greeting. */
    RBLOCK(50228);
    SHOP_LIST(5022C, A0 = S1; SCALL(0x80052128u, 50230); A0 = S1; A1 = S0; SCALL(0x80050ABCu, 50234),
              TEXT_LISTS(0x15u, 1u, 4u, 2u, 50238), 50238);
    goto out;

    SHOP_SHARED_STEPS(500FC, 50100, 50128, 5012C, 501B4, 501B8, 501BC, 501E8, 501EC, 50208, 5020C, 50210,
                      F_PAGE_TEXTS, 50290, 50294, 502B0, 502B4, 0x80050CF4u);

out:
    MACHINE_EXIT(0x20u, 3);
}

/* ---- Shop -------------------------------------------------------------------------- */

enum {
    C_502D8 = PSX_KCOST(14, 2),
    C_5030C = PSX_KCOST(5, 1),
    C_5032C = PSX_KCOST(6, 0),
    C_50330 = PSX_KCOST(3, 0),
    C_50334 = PSX_KCOST(3, 1),
    C_50354 = PSX_KCOST(6, 2),
    C_50358 = PSX_KCOST(6, 1),
    C_50380 = PSX_KCOST(3, 0),
    C_50384 = PSX_KCOST(4, 0),
    C_50398 = PSX_KCOST(3, 0),
    C_5039C = PSX_KCOST(3, 0),
    C_503A0 = PSX_KCOST(4, 0),
    C_503A4 = PSX_KCOST(7, 0),
    C_503A8 = PSX_KCOST(3, 0),
    C_503AC = PSX_KCOST(6, 1),
    C_503B0 = PSX_KCOST(6, 0),
    C_5041C = PSX_KCOST(3, 0),
    C_50420 = PSX_KCOST(6, 2),
    C_50424 = PSX_KCOST(6, 1),
    C_50450 = PSX_KCOST(3, 0),
    C_50454 = PSX_KCOST(5, 0),
    C_50470 = PSX_KCOST(3, 0),
    C_50474 = PSX_KCOST(4, 0),
    C_50478 = PSX_KCOST(6, 1),
    C_50490 = PSX_KCOST(3, 0),
    C_50494 = PSX_KCOST(4, 0),
    C_50498 = PSX_KCOST(6, 1),
    C_5049C = PSX_KCOST(6, 1),
    C_504F0 = PSX_KCOST(3, 0),
    C_504F4 = PSX_KCOST(5, 0),
    C_50510 = PSX_KCOST(4, 0),
    C_50514 = PSX_KCOST(2, 0),
};

PSX_ROUTINE(func_800502D8) {
    PSX_ENTER(func_800502D8);
    MACHINE_HEAD(502D8, 0x20u, 3, 10u, SHOP_SET_UP(RECORD1));
    RGOTO(5030C);
    RBLOCK(5030C);
    MACHINE_DISPATCH(SHOP_CASES);
}

PSX_ALIAS_ROUTINE(psx_alias_body_800502D8) {
    PSX_ALIAS_ENTER(psx_alias_body_800502D8);
    STRAY_ENTRY(0x800502D8u);

    RBLOCK(5032C);
    TEXT_LISTS(0x1Fu, 2u, 6u, 2u, 50330);
    MOTION(S2, 1u, 50334);
    ADVANCE(50334);
    goto out;

    /* Leaving draws one of the two farewell lines by bit 0 of a random
     * number. */
    RBLOCK(50398);
    SHOP_MENU(5039C, 503A0, SCALL(F_RANDOM, 503A4); TEXT_LISTS((V0 & 1u) | 0x1Au, 1u, 4u, 0u, 503A8), 503AC,
              0x21u, 503B0);
    goto out;

    /* The list: its input (the held items), back to the greeting. */
    RBLOCK(50490);
    SHOP_LIST(50494, A0 = S1; A1 = S0; SCALL(F_SHOP_INPUT, 50498), TEXT_LISTS(0x1Fu, 2u, 6u, 2u, 5049C), 5049C);
    goto out;

    SHOP_SHARED_STEPS(50354, 50358, 50380, 50384, 5041C, 50420, 50424, 50450, 50454, 50470, 50474, 50478,
                      F_SHOP_TEXTS, 504F0, 504F4, 50510, 50514, F_SHOP_CONFIRM);

out:
    MACHINE_EXIT(0x20u, 3);
}

/* ---- Six-step menu ------------------------------------------------------------------ */

enum {
    C_50538 = PSX_KCOST(20, 3),
    C_50598 = PSX_KCOST(6, 0),
    C_5059C = PSX_KCOST(3, 1),
    C_505A0 = PSX_KCOST(10, 0),
    C_505A4 = PSX_KCOST(6, 1),
    C_505E0 = PSX_KCOST(3, 0),
    C_505E4 = PSX_KCOST(4, 0),
    C_505F0 = PSX_KCOST(3, 0),
    C_505F4 = PSX_KCOST(10, 2),
    C_505F8 = PSX_KCOST(3, 0),
    C_505FC = PSX_KCOST(10, 0),
    C_50600 = PSX_KCOST(6, 0),
    C_50604 = PSX_KCOST(6, 1),
    C_50608 = PSX_KCOST(2, 0),
    C_5060C = PSX_KCOST(4, 0),
    C_50610 = PSX_KCOST(6, 1),
    C_506C8 = PSX_KCOST(3, 0),
    C_506CC = PSX_KCOST(10, 2),
    C_506D0 = PSX_KCOST(2, 0),
    C_506F8 = PSX_KCOST(8, 3),
    C_50734 = PSX_KCOST(3, 0),
    C_50738 = PSX_KCOST(5, 0),
};

/* s1 = the game block, s2 = record 1, s3 = the selection limit (the low
 * bits of tally entry 0's halfword +4), a0 = the panel node. */
PSX_ROUTINE(func_80050538) {
    PSX_ENTER(func_80050538);
    MACHINE_HEAD(50538, 0x28u, 4, 6u, (S1 = A0, S2 = RECORD1, S3 = LW(A0 + 0x1C70u) & 3u, A0 = LW(A1 + 0x54u)));
    MACHINE_DISPATCH(SIX_STEP_CASES);
}

#define SIX_STEP_TEXTS(h, m, ret) TEXT_LISTS((h), 2u, 0xAu, (m), ret)

PSX_ALIAS_ROUTINE(psx_alias_body_80050538) {
    PSX_ALIAS_ENTER(psx_alias_body_80050538);
    STRAY_ENTRY(0x80050538u);

    /* The texts with the funds, the first highlight the limit (2 at the
     * most), motion 1. */
    RBLOCK(50598);
    SIX_STEP_TEXTS(0x2Du, 4u, 5059C);
    A0 = LW(S1 + FUNDS);
    SCALL(F_NUMBER_LINE, 505A0);
    SB(S1 + TL_SELECTION, S3 <= 2u ? S3 : 2u, 505A0);
    MOTION(S2, 1u, 505A4);
    ADVANCE(505A4);
    goto out;

    RBLOCK(505E0);
    STEP_UNTIL(F_OPEN, A0, 505E4, ADVANCE(505E4));
    goto out;

    /* The choice (in s0): item 3 always, items 0..limit, a higher one is
     * refused with text 0x2F. */
    RBLOCK(505F0);
    A0 = S1;
    SCALL(F_SELECT, 505F4);
    S0 = V0;
    if ((LW(PAD_PRESSED) & 0xF000u) != 0u && LBU(S1 + TL_FIRST_HEADER) != 0x22u) {
        SIX_STEP_TEXTS(0x2Du, 4u, 505F8);
    }
    A0 = S1;
    SCALL(F_DRAW_MENU, 505FC);
    if (SLT(S0, 0u)) goto out;
    if (!SLT(S0, 3u)) {
        if (S0 != 3u) goto out;
        SIX_STEP_TEXTS(0x33u, 0u, 50600);
        SB(S1 + TL_SELECTION, 3u, 50600);
        MOTION(S2, 2u, 50604);
        ADVANCE(50604);
        goto out;
    }
    if (SLT(S3, S0)) {
        SIX_STEP_TEXTS(0x2Fu, 0u, 50608);
        goto out;
    }
    SIX_STEP_TEXTS(0x31u, 0u, 5060C);
    MOTION(S2, 2u, 50610);
    ADVANCE(50610);
    goto out;

    /* Motion 2 under the menu, a sound at frames 0x12 and 0x1A; then the
     * end test of the next step in the same call. */
    RBLOCK(506C8);
    A0 = S1;
    SCALL(F_DRAW_MENU, 506CC);
    T0 = LH(LW(S2 + 0x54u) + 0x3Cu);
    if (T0 == 0x12u || T0 == 0x1Au) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 506D0);
    }

    RBLOCK(506F8);
    if (END_BIT_SET(S2)) ADVANCE(506F8);
    goto out;

    RBLOCK(50734);
    STEP_UNTIL(F_CLOSE, A0, 50738, RAISE_DONE(50738));

out:
    MACHINE_EXIT(0x28u, 4);
}

/* ---- Two-item panel menu -------------------------------------------------------------- */

enum {
    C_5076C = PSX_KCOST(14, 2),
    C_507BC = PSX_KCOST(3, 0),
    C_507C0 = PSX_KCOST(22, 6),
    C_507C4 = PSX_KCOST(4, 1),
    C_5081C = PSX_KCOST(3, 0),
    C_50820 = PSX_KCOST(4, 0),
    C_50834 = PSX_KCOST(3, 0),
    C_50838 = PSX_KCOST(3, 0),
    C_5083C = PSX_KCOST(6, 1),
    C_50840 = PSX_KCOST(6, 1),
    C_5089C = PSX_KCOST(3, 0),
    C_508A0 = PSX_KCOST(8, 1),
    C_508A4 = PSX_KCOST(4, 0),
    C_5090C = PSX_KCOST(3, 0),
    C_50910 = PSX_KCOST(5, 0),
};

/* s1 = the game block, s2 = the screen record, a0 = the panel node. */
PSX_ROUTINE(func_8005076C) {
    PSX_ENTER(func_8005076C);
    MACHINE_HEAD(5076C, 0x20u, 3, 5u, (S1 = A0, S2 = A1, A0 = LW(A1 + 0x54u)));
    MACHINE_DISPATCH(PANEL_MENU_CASES);
}

#define PANEL_MENU_TEXTS(ret) TEXT_LISTS(0u, 2u, 0u, 2u, ret)

PSX_ALIAS_ROUTINE(psx_alias_body_8005076C) {
    PSX_ALIAS_ENTER(psx_alias_body_8005076C);
    STRAY_ENTRY(0x8005076Cu);

    /* Tally entry 0 counted afresh and copied to the snapshot. */
    RBLOCK(507BC);
    A0 = 0u;
    SCALL(F_TALLY_COUNT, 507C0);
    SB(S1 + ITEM_COUNT, V0, 507C0);
    for (uint32_t k = 0; k < 6u; ++k) SW_AT(TALLY_SNAPSHOT + 4u * k, LW(S1 + FUNDS + 4u * k), G(507C0));
    PANEL_MENU_TEXTS(507C4);
    ADVANCE(507C4);
    goto out;

    RBLOCK(5081C);
    STEP_UNTIL(F_WIDE_OPEN, A0, 50820, ADVANCE(50820));
    goto out;

    /* Item 0 starts sub-screen 0, item 1 goes straight to the closing. */
    RBLOCK(50834);
    A0 = S1;
    SCALL(F_SELECT, 50838);
    S0 = V0;
    A0 = S1;
    SCALL(F_WIDE_DRAW, 5083C);
    if (S0 == 0u) {
        TEXT_LISTS(2u, 1u, 0u, 0u, 50840);
        SW(S2 + 0x78u, 0u, 50840);
        ADVANCE(50840);
    } else if (S0 == 1u) {
        ADVANCE_BY(2u, 5083C);
    }
    goto out;

    /* The sub-screen: -1 cancelled (the menu back at sub-state 2), 1 finished. */
    RBLOCK(5089C);
    A0 = S1;
    A1 = S2;
    SCALL(F_SUB_SCREEN, 508A0);
    S0 = V0;
    if (S0 == 0xFFFFFFFFu) {
        PANEL_MENU_TEXTS(508A4);
        SB(S1 + TL_SELECTION, 0u, 508A4);
        SET_STEP(2u, 508A4);
    } else if (S0 == 1u) {
        ADVANCE(508A0);
    }
    goto out;

    RBLOCK(5090C);
    STEP_UNTIL(F_WIDE_CLOSE, A0, 50910, RAISE_DONE(50910));

out:
    MACHINE_EXIT(0x20u, 3);
}

enum {
    C_51E2C = PSX_KCOST(8, 0),
    C_51E30 = PSX_KCOST(8, 2),
    C_51E34 = PSX_KCOST(6, 3),
};

/* The menu drawn under the sub-screen of the record's index, whose result
 * comes back unchanged. s0 = the game block, s1 = the screen record. */
PSX_ROUTINE(func_80051E2C) {
    PSX_ENTER(func_80051E2C);
    BLOCK(51E2C);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 51E2C);
    S0 = A0;
    S1 = A1;
    SCALL(F_WIDE_DRAW, 51E30);
    A0 = S0;
    A1 = S1;
    SCALL(LW(SUB_SCREENS + 4u * LW(S1 + 0x78u)), 51E34);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Award menu --------------------------------------------------------------------------- */

enum {
    C_50940 = PSX_KCOST(12, 2),
    C_50988 = PSX_KCOST(6, 0),
    C_5098C = PSX_KCOST(4, 1),
    C_509A4 = PSX_KCOST(3, 0),
    C_509A8 = PSX_KCOST(6, 1),
    C_509BC = PSX_KCOST(3, 0),
    C_509C0 = PSX_KCOST(3, 0),
    C_509C4 = PSX_KCOST(10, 1),
    C_509C8 = PSX_KCOST(4, 1),
    C_509CC = PSX_KCOST(4, 1),
    C_509D0 = PSX_KCOST(4, 1),
    C_50A38 = PSX_KCOST(3, 0),
    C_50A3C = PSX_KCOST(3, 0),
    C_50A40 = PSX_KCOST(8, 2),
    C_50A8C = PSX_KCOST(3, 0),
    C_50A90 = PSX_KCOST(5, 0),
};

#define AWARD_PRICE 0x1662u

/* s0 = the panel node, s1 = the game block. */
PSX_ROUTINE(func_80050940) {
    PSX_ENTER(func_80050940);
    MACHINE_HEAD(50940, 0x20u, 2, 5u, (S0 = LW(A1 + 0x54u), S1 = A0));
    MACHINE_DISPATCH(AWARD_CASES);
}

PSX_ALIAS_ROUTINE(psx_alias_body_80050940) {
    PSX_ALIAS_ENTER(psx_alias_body_80050940);
    STRAY_ENTRY(0x80050940u);

    RBLOCK(50988);
    TEXT_LISTS(0x25u, 2u, 8u, 2u, 5098C);
    ADVANCE(5098C);
    goto out;

    /* Open: the blink countdown set. */
    RBLOCK(509A4);
    STEP_UNTIL(F_OPEN, S0, 509A8, SH(S0 + 0x52u, 0x23u, 509A8); ADVANCE(509A8));
    goto out;

    /* The choice (in s0, which this step does not need): item 0 buys an
     * award when the funds pass its price, item 1 declines. */
    RBLOCK(509BC);
    A0 = S1;
    SCALL(F_SELECT, 509C0);
    S0 = V0;
    A0 = S1;
    SCALL(F_DRAW_MENU, 509C4);
    if (S0 == 1u) {
        TEXT_LISTS(0x29u, 1u, 8u, 0u, 509C8);
        ADVANCE(509C8);
    } else if (S0 == 0u) {
        if (LW(S1 + FUNDS) < AWARD_PRICE) {
            TEXT_LISTS(0x27u, 2u, 8u, 0u, 509CC);
        } else {
            A0 = S1;
            SCALL(F_AWARD, 509D0);
        }
        ADVANCE(509D0);
    }
    goto out;

    /* Record 3's parts blinked once a frame until the countdown ends. */
    RBLOCK(50A38);
    A0 = S1;
    SCALL(F_DRAW_MENU, 50A3C);
    A0 = RECORD3;
    SCALL(F_TOGGLE_DRAWN, 50A40);
    T0 = (LHU(S0 + 0x52u) - 1u) & 0xFFFFu;
    SH(S0 + 0x52u, T0, 50A40);
    if (T0 == 0u) ADVANCE(50A40);
    goto out;

    RBLOCK(50A8C);
    STEP_UNTIL(F_CLOSE, S0, 50A90, RAISE_DONE(50A90));

out:
    MACHINE_EXIT(0x20u, 2);
}

enum {
    C_51350 = PSX_KCOST(8, 0),
    C_51354 = PSX_KCOST(6, 0),
    C_51358 = PSX_KCOST(18, 1),
    C_5135C = PSX_KCOST(3, 0),
    C_51360 = PSX_KCOST(12, 2),
    C_51364 = PSX_KCOST(2, 0),
    C_51368 = PSX_KCOST(6, 1),
};

/* The first item of 0..0x49 not held, counting down from 0x45 (one draw in
 * four) or 0x49 and wrapping, item 0x46 skipped; every item is visited
 * once. s0 = the game block, s1 = the item, s2 = the turns left. */
PSX_ROUTINE(func_80051350) {
    PSX_ENTER(func_80051350);
    BLOCK(51350);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 51350);
    S0 = A0;
    SCALL(F_RANDOM, 51354);
    S1 = (V0 & 3u) == 0u ? 0x45u : 0x49u;
    S2 = 0x4Au;
    SBLOCK(51358);
    if (S1 == 0x46u) {
        S1 = 0x45u;
    } else {
        const uint32_t mask = DIVS_14(S1), bit = S1 - 14u * mask;
        T0 = S0 + ITEM_MASK(mask);
        T1 = LHU(T0);
        if (((T1 >> bit) & 1u) == 0u) {
            SH(T0, T1 | (1u << bit), 51358);
            A0 = 0u;
            A1 = S1;
            SCALL(F_BIT_RANK, 5135C);
            SB(S0 + PURCHASE_RANK, V0, 5135C);
            TEXT_LISTS(0x2Au, 1u, 8u, 0u, 51360);
            A0 = LW(S0 + FUNDS) - AWARD_PRICE;
            SW(S0 + FUNDS, A0, 51360);
            SCALL(F_NUMBER_LINE, 51368);
            SB(S0 + ITEM_COUNT, LBU(S0 + ITEM_COUNT) + 1u, 51368);
            goto done;
        }
        S1 = S1 == 0u ? 0x49u : S1 - 1u;
    }
    S2 -= 1u;
    if (SLT(0u, S2)) RGOTO(51358);
    TEXT_LISTS(0x2Bu, 2u, 8u, 0u, 51364);
done:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}
