/* The drum screen (one game mode): its per-frame driver over the steps, the
 * set-up, the opening of the fixed sprites with its waits for the image
 * thread and the disc loader, and the spin: a rolling list of seven
 * entries that runs through the free ones until the confirm, slows down
 * over six, then two or three more entries, stops, blinks and marks the
 * entry it stopped on used; and the handler in which the players choose a
 * drum entry by hand.
 *
 * Only the entries, the switch's cases and the call returns are known
 * blocks; the loop over the entries checks interrupts at a loop head of its
 * own. A drum whose entries are all used keeps its entry after one pass
 * (the game would search without end), and a set-up that finds no free
 * node keeps none instead of writing through address 0. */
#include <stdio.h>

#include "cards.h"
#include "cards_log.h"

static int s_full_drum_logged;

void psx_cards_note_full_drum(uint32_t site) {
    if (s_full_drum_logged) return;
    s_full_drum_logged = 1;
    fprintf(stderr, "tamarind: drum: every entry is used at 0x%08X; the drum keeps its entry\n", (unsigned)site);
}

void psx_cards_reset(void) { s_full_drum_logged = 0; }

#define P_SPIN 0x48u
#define P_ROLL 0x4Cu
#define P_ENTRY 0x50u
#define P_USED 0x1C4Eu
#define DRUM_TEXT 0x8007A0A8u
#define DRUM_BANNER 0x80079FA4u
#define FIXED_SPRITES 0x8007981Cu
#define ENTRY_LABELS 0x8007984Cu
#define DRUM_CASES 0x80010BACu
#define IMAGE_THREAD 0x8004B004u
#define F_DRUM 0x80046680u
#define F_STRIP 0x80018EBCu
#define F_BAR 0x80045E2Cu
#define F_BACKGROUND_EFFECT 0x80055EB8u
#define S_DRUM_ADVANCE 0x8004DEE8u
#define DRUM_BODY psx_alias_body_8004DC24

/* ---- Driver ---------------------------------------------------------------------------- */

enum {
    C_4D994 = PSX_KCOST(24, 1),
    C_4D9F4 = PSX_KCOST(2, 0),
    C_4DA0C = PSX_KCOST(2, 0),
    C_4DA24 = PSX_KCOST(2, 0),
    C_4DA3C = PSX_KCOST(2, 0),
    C_4DA44 = PSX_KCOST(4, 0),
    C_4DA54 = PSX_KCOST(4, 1),
};

/* The step of the mode state word (none outside 0..3), then the background
 * effect and the bar. */
PSX_ROUTINE(func_8004D994) {
    PSX_ENTER(func_8004D994);
    BLOCK(4D994);
    SP -= 24u;
    SAVE(16u, RA, 4D998);
    V0 = LW(STATE_WORD);
    A0 = PLAY;
    if (V0 == 0u) {
        RCALL(0x8004DA64u, 4D9F4);
    } else if (V0 == 1u) {
        RCALL(0x8004DAF8u, 4DA0C);
    } else if (V0 == 2u) {
        RCALL(0x8004DC24u, 4DA24);
    } else if (V0 == 3u) {
        RCALL(0x8004DF78u, 4DA3C);
    }
    psx_cpu_charge(PSX_KCOST(2, 0));
    RCALL(F_BACKGROUND_EFFECT, 4DA44);
    A0 = 0;
    A1 = 0xC8u;
    A2 = 0x140u;
    RCALL(F_BAR, 4DA54);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Set-up ------------------------------------------------------------------------------ */

enum {
    C_4DA64 = PSX_KCOST(10, 0),
    C_4DA88 = PSX_KCOST(2, 0),
    C_4DA90 = PSX_KCOST(14, 0),
    C_4DAB8 = PSX_KCOST(6, 0),
    C_4DAC8 = PSX_KCOST(12, 3),
};

/* The strip's text into text row 0, the work node (kind 8), the opening's
 * first squeeze, the image thread, a 320-pixel screen; step 1 next. */
PSX_ROUTINE(func_8004DA64) {
    PSX_ENTER(func_8004DA64);
    BLOCK(4DA64);
    SP -= 24u;
    SAVE(20u, RA, 4DA68);
    SAVE(16u, S0, 4DA6C);
    S0 = A0;
    A0 = DRUM_TEXT;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 4DA88);
    A0 = 0;
    RCALL(F_POOL_TAKE, 4DA90);
    SW(S0 + P_RESULT_NODE, V0, 4DA98);
    if (V0 != 0u) SH(V0 + 0xCu, 8u, 4DAA0);
    else psx_rounds_note_empty_pool(G(4DA90));
    SW(S0 + P_ROLL, 0xBu, 4DAA4);
    A0 = IMAGE_THREAD;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 4DAB8);
    KEEP_TASK_INDEX(4DABC, G(4DAB8));
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 4DAC8);
    SW(STEP_WORD, 0u, 4DACC);
    ADD_WORD(STATE_WORD, 1u, 4DAD8);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Opening ------------------------------------------------------------------------------ */

enum {
    C_4DAF8 = PSX_KCOST(16, 3),
    C_4DB44 = PSX_KCOST(20, 5),
    C_4DB9C = PSX_KCOST(6, 1),
    C_4DBC4 = PSX_KCOST(6, 0),
    C_4DBD8 = PSX_KCOST(4, 0),
    C_4DBE8 = PSX_KCOST(12, 1),
};

/* The fixed sprites squeezed by +0x4C (counting down to 0); sub-state 0
 * waits for the image thread (then sound 0xF070), the next one for the
 * disc loader: sound 0x101, the collection task, the roll word -7, step 2.
 * s0 = game record. */
PSX_ROUTINE(func_8004DAF8) {
    PSX_ENTER(func_8004DAF8);
    BLOCK(4DAF8);
    SP -= 32u;
    SAVE(20u, RA, 4DAFC);
    SAVE(16u, S0, 4DB00);
    S0 = A0;
    A0 = FIXED_SPRITES;
    A1 = 2u;
    A2 = OT_B_FIRST();
    A3 = LW(S0 + P_ROLL);
    RCALL(F_SPRITES_SQUEEZED, 4DB44);
    V0 = LW(S0 + P_ROLL);
    if (V0 != 0u) SW(S0 + P_ROLL, V0 - 1u, 4DB54);
    if (LW(STEP_WORD) == 0u) {
        if (LAST_TASK_STATUS() == 0x11u) {
            A0 = 0xF070u;
            RCALL(F_AUDIO, 4DB9C);
            ADD_WORD(STEP_WORD, 1u, 4DBA8);
        }
    } else {
        RCALL(F_LOADER_STATUS, 4DBC4);
        if ((V0 & 0xFFu) == 0u) {
            A0 = 0x101u;
            RCALL(F_AUDIO, 4DBD8);
            A0 = F_COLLECTION_TASK;
            RCALL(F_TASK_START_PARAMS, 4DBE8);
            SW(S0 + P_ROLL, 0xFFFFFFF9u, 4DBF0);
            SW(STEP_WORD, 0u, 4DBF8);
            ADD_WORD(STATE_WORD, 1u, 4DC04);
        }
    }
    psx_cpu_charge(PSX_KCOST(4, 2));
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Spin ---------------------------------------------------------------------------------- */

enum {
    C_4DC24 = PSX_KCOST(16, 2),
    C_4DC74 = PSX_KCOST(2, 0),
    C_4DC84 = PSX_KCOST(2, 0),
    C_4DC8C = PSX_KCOST(6, 1),
    C_4DCA0 = PSX_KCOST(6, 1),
    C_4DCC0 = PSX_KCOST(8, 0),
    C_4DCC8 = PSX_KCOST(6, 1),
    C_4DCDC = PSX_KCOST(6, 1),
    C_4DD04 = PSX_KCOST(10, 0),
    C_4DD1C = PSX_KCOST(2, 0),
    C_4DD24 = PSX_KCOST(8, 1),
    C_4DD44 = PSX_KCOST(4, 0),
    C_4DD50 = PSX_KCOST(4, 0),
    C_4DD60 = PSX_KCOST(10, 0),
    C_4DD68 = PSX_KCOST(8, 1),
    C_4DD88 = PSX_KCOST(8, 1),
    C_4DDC0 = PSX_KCOST(4, 0),
    C_4DDC4 = PSX_KCOST(8, 1),
    C_4DDCC = PSX_KCOST(14, 3),
    C_4DE38 = PSX_KCOST(10, 1),
    C_4DE88 = PSX_KCOST(10, 1),
    C_4DECC = PSX_KCOST(8, 4),
};

/* s0 = game record, s1 = the selected entry as it was on entry; the case of
 * the sub-state (none above 5) through the game's table, then the tail. */
PSX_ROUTINE(func_8004DC24) {
    PSX_ENTER(func_8004DC24);
    BLOCK(4DC24);
    SP -= 40u;
    SAVE(32u, RA, 4DC28);
    SAVE(24u, S2, 4DC2C);
    SAVE(20u, S1, 4DC30);
    SAVE(16u, S0, 4DC34);
    S0 = A0;
    S1 = LW(S0 + P_ENTRY);
    V1 = LW(STEP_WORD);
    if (V1 > 5u) ALIAS_GOTO(DRUM_BODY, 4DDC4);
    V0 = LW(DRUM_CASES + (V1 << 2));
    PSX_JUMP(V0);
}

/* A spin counter lowered by one, or the sub-state raised when it is 0. */
#define COUNT_DOWN_OR_ADVANCE(pc)                      \
    do {                                               \
        V0 = LW(S0 + P_SPIN);                          \
        if (V0 == 0u) ADD_WORD(STEP_WORD, 1u, pc);     \
        else SW(S0 + P_SPIN, V0 - 1u, pc);             \
    } while (0)

/* The six cases and the common tail (the fixed sprites and the label of
 * the entry selected on entry). */
PSX_ALIAS_ROUTINE(psx_alias_body_8004DC24) {
    PSX_ALIAS_ENTER(psx_alias_body_8004DC24);
    PSX_EXIT();

    /* Fast, with the strip, until the confirm. */
    RBLOCK(4DC74);
    A0 = DRUM_TEXT;
    RCALL(F_GLYPH_COUNT, 4DC84);
    A0 = V0;
    RCALL(F_STRIP, 4DC8C);
    SW(S0 + P_ROLL, LW(S0 + P_ROLL) + 3u, 4DC94);
    A0 = S0;
    RCALL(S_DRUM_ADVANCE, 4DCA0);
    if ((LW(PAD_NEW(0)) & 0x40u) != 0u) {
        A0 = 0x1002u;
        RCALL(F_AUDIO, 4DCC0);
        SW(S0 + P_SPIN, 5u, 4DCB0);
        ADD_WORD(STEP_WORD, 1u, 4DCBC);
    }
    goto tail;

    /* Medium, for six more entries. */
    RBLOCK(4DCC8);
    SW(S0 + P_ROLL, LW(S0 + P_ROLL) + 1u, 4DCD0);
    A0 = S0;
    RCALL(S_DRUM_ADVANCE, 4DCDC);
    if (V0 == 1u) {
        if (LW(S0 + P_SPIN) == 0u) {
            RCALL(F_RANDOM, 4DD04);
            SW(S0 + P_SPIN, (V0 & 7u) == 0u ? 2u : 1u, 4DD10);
            ADD_WORD(STEP_WORD, 1u, 4DD18);
        } else {
            SW(S0 + P_SPIN, LW(S0 + P_SPIN) - 1u, 4DCF4);
        }
    }
    goto tail;

    /* Slow, for two or three more. */
    RBLOCK(4DD1C);
    A0 = S0;
    RCALL(S_DRUM_ADVANCE, 4DD24);
    if (V0 == 1u) COUNT_DOWN_OR_ADVANCE(4DD3C);
    goto tail;

    /* Coming to rest. */
    RBLOCK(4DD44);
    A0 = S1;
    A1 = 0x40u;
    RCALL(F_DRUM, 4DD50);
    if (V0 == 1u) {
        A0 = 0x1003u;
        RCALL(F_AUDIO, 4DD60);
        SW(S0 + P_SPIN, 15u, 4DD58);
        ADD_WORD(STEP_WORD, 1u, 4DD64);
    }
    goto tail;

    /* Blinking for 16 frames. */
    RBLOCK(4DD68);
    A0 = S1;
    A1 = (LW(S0 + P_SPIN) & 1u) ? 0xFFu : 0x80u;
    RCALL(F_DRUM, 4DD88);
    V0 = LW(S0 + P_SPIN);
    if (V0 == 0u) {
        SW(S0 + P_SPIN, 15u, 4DDA0);
        ADD_WORD(STEP_WORD, 1u, 4DDAC);
    } else {
        SW(S0 + P_SPIN, V0 - 1u, 4DDB4);
    }
    goto tail;

    /* The pause, then the entry marked used once the task has ended. */
    RBLOCK(4DDC0);
    A0 = S1;
    A1 = 0x80u;
    RCALL(F_DRUM, 4DDCC);
    V0 = LW(S0 + P_SPIN);
    if (V0 != 0u) {
        SW(S0 + P_SPIN, V0 - 1u, 4DDDC);
    } else if (LAST_TASK_STATUS() == 0x11u) {
        SB(S0 + P_USED, LBU(S0 + P_USED) | (1u << (S1 & 31u)), 4DE10);
        A0 = DRUM_BANNER;
        A1 = 0x380u;
        A2 = 0x100u;
        RCALL(F_TEXT_RENDER, 4DE38);
        SW(STEP_WORD, 0u, 4DE40);
        ADD_WORD(STATE_WORD, 1u, 4DE4C);
    }
    goto tail;

tail:
    SBLOCK(4DDC4);
    A0 = FIXED_SPRITES;
    A1 = 2u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4DE88);
    A0 = ENTRY_LABELS + 12u * S1;
    A1 = 1u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4DECC);
    LOAD(RA, 32u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- Draw and advance ------------------------------------------------------------------------ */

enum {
    C_4DEE8 = PSX_KCOST(12, 1),
    C_4DEEC = PSX_KCOST(8, 1),
    C_4DF18 = PSX_KCOST(6, 0),
};

/* The drum drawn at the selected entry; at rest it moves on to the next
 * free entry (the old one not tested), roll word -7, result 1. s0 = the
 * entry, s1 = the entry it started from, s2 = candidates tried. */
PSX_ROUTINE(func_8004DEE8) {
    PSX_ENTER(func_8004DEE8);
    BLOCK(4DEE8);
    SP -= 32u;
    SAVE(28u, RA, 4DEEC);
    SAVE(24u, S2, 4DEF0);
    SAVE(20u, S1, 4DEF4);
    SAVE(16u, S0, 4DEF8);
    S0 = LW(PLAY + P_ENTRY);
    A0 = S0;
    A1 = 0x40u;
    RCALL(F_DRUM, 4DF18);
    if (V0 == 0u) goto out;
    S1 = S0;
    S2 = 0;
    SBLOCK(4DEEC);
    S0 = SLT(S0, 6u) ? S0 + 1u : 0u;
    S2 += 1u;
    if ((LBU(PLAY + P_USED) >> (S0 & 31u)) & 1u) {
        if (S2 < 7u) RGOTO(4DEEC);
        psx_cards_note_full_drum(G(4DEEC));
        S0 = S1;
    }
    SW(PLAY + P_ENTRY, S0, 4DF60);
    SW(PLAY + P_ROLL, 0xFFFFFFF9u, 4DF68);
    V0 = 1u;
out:
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Manual choice ----------------------------------------------------------------------- */

#define MANUAL_BANNER 0x8007A0D4u
#define W_LEVEL 0x50u

enum {
    C_4AD48 = PSX_KCOST(20, 1),
    C_4AD4C = PSX_KCOST(12, 3),
    C_4AD9C = PSX_KCOST(2, 0),
    C_4ADA4 = PSX_KCOST(4, 0),
    C_4AEA8 = PSX_KCOST(10, 1),
    C_4AED0 = PSX_KCOST(8, 0),
    C_4AEFC = PSX_KCOST(8, 0),
    C_4AF3C = PSX_KCOST(2, 0),
    C_4AF44 = PSX_KCOST(2, 0),
    C_4AF4C = PSX_KCOST(10, 1),
    C_4AF9C = PSX_KCOST(10, 1),
    C_4AFE0 = PSX_KCOST(14, 6),
};

/* The taking-part players step the drum to the next or previous entry
 * while it is at rest and confirm; the choice is highlighted, fades, and
 * after a countdown and the task's end the next handler follows. Entry 0
 * sets the play kind byte to 0xFF with its own text. s0 = game record,
 * s1 = work record, s2 = the selected entry, s3 = buttons held, s4 =
 * buttons pressed (the pads of the taking-part players). */
PSX_ROUTINE(func_8004AD48) {
    PSX_ENTER(func_8004AD48);
    BLOCK(4AD48);
    SP -= 64u;
    SAVE(56u, RA, 4AD4C);
    SAVE(48u, S4, 4AD50);
    SAVE(44u, S3, 4AD54);
    SAVE(40u, S2, 4AD58);
    SAVE(36u, S1, 4AD5C);
    SAVE(32u, S0, 4AD60);
    S0 = A0;
    S1 = A1;
    V0 = LH(S1 + W_SUB);
    if (V0 == 0u) {
        A0 = DRUM_BANNER;
        RCALL(F_GLYPH_COUNT, 4AD9C);
        A0 = V0;
        RCALL(F_STRIP, 4ADA4);
        S2 = 0x40u;
    } else if (V0 == 1u) {
        V0 = LHU(S1 + W_LEVEL);
        S2 = V0 & 0xFFu;
        V0 = (V0 - 8u) & 0xFFFFu;
        SH(S1 + W_LEVEL, V0, 4ADC8);
        if (V0 <= 0x80u) {
            SH(S1 + W_LEVEL, 0x14u, 4ADD8);
            SH(S1 + W_SUB, LHU(S1 + W_SUB) + 1u, 4ADE0);
        }
    } else {
        S2 = 0x80u;
        V0 = LH(S1 + W_LEVEL);
        if (V0 != 0u) SH(S1 + W_LEVEL, V0 - 1u, 4AE00);
        else if (LAST_TASK_STATUS() == 0x11u) ADD_WORD(STATE_WORD, 1u, 4AE20);
    }
    psx_cpu_charge(PSX_KCOST(6, 1));
    S3 = 0;
    S4 = 0;
    if (LBU(S0 + P_COUNT) != 0u) {
        T0 = 0;
        SBLOCK(4AD4C);
        V1 = LBU(S0 + P_PORT + T0);
        S3 |= LW(PAD_HELD(V1));
        S4 |= LW(PAD_NEW(V1));
        T0 += 1u;
        if (T0 < LBU(S0 + P_COUNT)) RGOTO(4AD4C);
    }
    A1 = S2;
    S2 = LW(S0 + P_ENTRY);
    A0 = S2;
    RCALL(F_DRUM, 4AEA8);
    if (V0 == 1u && LH(S1 + W_SUB) == 0u) {
        if (S3 & 0x1000u) {
            A0 = 0x1002u;
            RCALL(F_AUDIO, 4AED0);
            S2 = SLT(S2, 6u) ? S2 + 1u : 0u;
            SW(S0 + P_ROLL, 0xFFFFFFF9u, 4AEE0);
        } else if (S3 & 0x4000u) {
            A0 = 0x1002u;
            RCALL(F_AUDIO, 4AEFC);
            S2 -= 1u;
            if (S2 == 0xFFFFFFFFu) S2 = 6u;
            SW(S0 + P_ROLL, 7u, 4AF10);
        } else if (S4 & 0x40u) {
            if (S2 == 0u) {
                SB(S0 + P_RULE, 0xFFu, 4AF20);
                A0 = MANUAL_BANNER;
                A1 = 0x380u;
                A2 = 0x100u;
                RCALL(F_TEXT_RENDER, 4AF3C);
            }
            A0 = 0x1003u;
            RCALL(F_AUDIO, 4AF44);
            A0 = 7u;
            RCALL(F_AUDIO, 4AF4C);
            SH(S1 + W_LEVEL, 0xF8u, 4AF54);
            SH(S1 + W_SUB, LHU(S1 + W_SUB) + 1u, 4AF5C);
        }
    }
    psx_cpu_charge(PSX_KCOST(4, 1));
    SW(S0 + P_ENTRY, S2, 4AF64);
    A0 = FIXED_SPRITES;
    A1 = 4u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4AF9C);
    A0 = ENTRY_LABELS + 12u * S2;
    A1 = 1u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4AFE0);
    LOAD(RA, 56u);
    LOAD(S4, 48u);
    LOAD(S3, 44u);
    LOAD(S2, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 64u;
    RETURN();
}
