/* The settings menu (game mode entry 0x80012170): its handler, the start-up
 * step, the input of the four players with the switch over ten case stubs
 * of the row values, the drawing of the rows, values and cursors, and the
 * follow-up that loads the saved settings from the memory card or shows
 * why it could not.
 *
 * Only call returns, the player loop's head and the cases are known
 * blocks: other branches between them are plain jumps; the drawing loops
 * hold a call in every pass and are bounded by the players or the rows.
 * The card scan holds the frame loop inside one call, as the game does. */
#include "generated/game/screens/screens.h"

#define SETTINGS_BODY psx_alias_body_80021F34
#define SETTINGS 0x800DAFE4u
#define CAPTION 0x8007A084u
#define CONFIRM_TEXT 0x80079FA4u
#define OTHER_TEXT 0x80079FE4u
#define CARD_TEXT 0x8007A040u
#define INCREASE_CASES 0x800100F8u
#define DECREASE_CASES 0x80010110u
#define PAD_KIND_PTR 0x800CE5D8u
#define P_PAD_MAP 0x1C44u  /* + i: the controller record player i reads */
#define P_OUTCOME 0x1CE4u
#define CONFIRMED_BYTE 0x800DCCFBu
#define CURSOR(i) (REC(i) + 0x70u)
#define TEXT_AREA_X 0x380u
#define TEXT_AREA_Y 0x100u

#define S_START 0x80021EC4u
#define S_INPUT 0x80021F34u
#define S_CARD_LOAD 0x80022718u
#define S_DRAW 0x80022328u
#define F_CAPTION_STRIP 0x80018EBCu
#define F_DEMO_SCENE 0x8004B888u

/* ---- Handler and start-up -------------------------------------------------------- */

enum {
    C_21E64 = PSX_KSPAN(0x21E64, 0x21E80, 1),
    C_21E80 = PSX_KSPAN(0x21E80, 0x21E88, 0),
    C_21E9C = PSX_KSPAN(0x21E9C, 0x21EA4, 0),
    C_21EAC = PSX_KSPAN(0x21EAC, 0x21EB4, 0),
    C_21EB4 = PSX_KSPAN(0x21EB4, 0x21EC4, 1),
    C_21EC4 = PSX_KSPAN(0x21EC4, 0x21F0C, 0),
    C_21F0C = PSX_KSPAN(0x21F0C, 0x21F34, 3),
};

/* The state's routine (0 the start-up, 1 the input, any other the card
 * load), then the drawing. */
PSX_ROUTINE(func_80021E64) {
    PSX_ENTER(func_80021E64);
    BLOCK(21E64);
    SP -= 24u;
    SAVE(16u, RA, 21E68);
    V0 = LW(STATE_WORD);
    if (V0 == 1u) goto input;
    if (V0 != 0u) goto card;
    RCALL(S_START, 21E80);
    goto draw;
input:
    RCALL(S_INPUT, 21E9C);
    goto draw;
card:
    RCALL(S_CARD_LOAD, 21EAC);
draw:
    RCALL(S_DRAW, 21EB4);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* Players 2 to 4 on their own row, player 1 on row 0, the caption in the
 * text area; state 1. */
PSX_ROUTINE(func_80021EC4) {
    PSX_ENTER(func_80021EC4);
    BLOCK(21EC4);
    SP -= 24u;
    SAVE(16u, RA, 21EC8);
    SW(CURSOR(1), 4u, 21ED8);
    SW(CURSOR(2), 4u, 21EDC);
    SW(CURSOR(3), 4u, 21EE0);
    SW(CURSOR(0), 0u, 21EE8);
    A0 = CAPTION;
    A1 = TEXT_AREA_X;
    A2 = TEXT_AREA_Y;
    RCALL(F_TEXT_RENDER, 21F0C);
    V0 = LW(STATE_WORD) + 1u;
    SW(STATE_WORD, V0, 21F18);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Input ----------------------------------------------------------------------- */

enum {
    C_21F34 = PSX_KSPAN(0x21F34, 0x21F64, 0),
    C_21F64 = PSX_KSPAN(0x21F64, 0x21F6C, 0),
    C_21F6C = PSX_KSPAN(0x21F6C, 0x21FF0, 3),
    C_21FF0 = PSX_KSPAN(0x21FF0, 0x2201C, 3),
    C_22030 = PSX_KSPAN(0x22030, 0x220AC, 2),
    C_220AC = PSX_KSPAN(0x220AC, 0x220D4, 1),
    C_220D4 = PSX_KSPAN(0x220D4, 0x220E4, 1),
    C_220E4 = PSX_KSPAN(0x220E4, 0x22104, 1),
    C_22104 = PSX_KSPAN(0x22104, 0x2212C, 1),
    C_2212C = PSX_KSPAN(0x2212C, 0x2217C, 1),
    C_2217C = PSX_KSPAN(0x2217C, 0x221A0, 1),
    C_221A0 = PSX_KSPAN(0x221A0, 0x221B4, 1),
    C_221B4 = PSX_KSPAN(0x221B4, 0x221BC, 0),
    C_221BC = PSX_KSPAN(0x221BC, 0x221DC, 1),
    C_221DC = PSX_KSPAN(0x221DC, 0x22200, 1),
    C_22200 = PSX_KSPAN(0x22200, 0x22248, 4),
    C_22258 = PSX_KSPAN(0x22258, 0x22268, 1),
    C_22268 = PSX_KSPAN(0x22268, 0x22280, 1),
    C_22290 = PSX_KSPAN(0x22290, 0x22298, 0),
    C_22298 = PSX_KSPAN(0x22298, 0x222A8, 0),
    C_222BC = PSX_KSPAN(0x222BC, 0x222CC, 0),
    C_222E8 = PSX_KSPAN(0x222E8, 0x22328, 7),
};

/* The caption strip; the controller map (player 1 on record 0, the others
 * on records 1..3 or 4..6 by the port's kind); then the player loop of the
 * shared body. s2 the settings, s3 the settings + the player, s4 the
 * player, s5 its character record, s6 the actor array. */
PSX_ROUTINE(func_80021F34) {
    PSX_ENTER(func_80021F34);
    BLOCK(21F34);
    SP -= 48u;
    SAVE(44u, RA, 21F38);
    SAVE(40u, S6, 21F3C);
    SAVE(36u, S5, 21F40);
    SAVE(32u, S4, 21F44);
    SAVE(28u, S3, 21F48);
    SAVE(24u, S2, 21F4C);
    SAVE(20u, S1, 21F50);
    SAVE(16u, S0, 21F54);
    A0 = CAPTION;
    RCALL(F_GLYPH_COUNT, 21F64);
    A0 = V0;
    RCALL(F_CAPTION_STRIP, 21F6C);
    S2 = SETTINGS;
    S6 = PLAY;
    SB(S6 + P_PAD_MAP, 0u, 21F7C);
    V0 = LW(PAD_KIND_PTR);
    V1 = (LBU(V0 + 1u) >> 4) == 8u ? 1u : 4u;
    SB(S6 + P_PAD_MAP + 1u, V1, 21FB0);
    SB(S6 + P_PAD_MAP + 2u, V1 + 1u, 21FB4);
    SB(S6 + P_PAD_MAP + 3u, V1 + 2u, 21FB8);
    S3 = S2;
    S5 = RECORDS;
    S4 = 0;
    ALIAS_GOTO(SETTINGS_BODY, 21FF0);
}

/* Store r, the next player. */
#define NEXT_PLAYER() goto store

/* The player loop from its head, the ten cases of the row values, the
 * confirm and the hand-over to the card load. */
PSX_ALIAS_ROUTINE(psx_alias_body_80021F34) {
    PSX_ALIAS_ENTER(psx_alias_body_80021F34);
    PSX_EXIT();

    RBLOCK(21FF0);
    S0 = LW(PAD_NEW(LBU(S6 + P_PAD_MAP + S4)));
    S1 = LW(S5 + 0x70u);
    if ((S0 & 0xF000u) == 0u) goto directions;
    A0 = 0x1002u;
    RCALL(F_AUDIO, 22030);
directions:
    if (S0 & 0x4000u) {
        if (SLT(S1, 4u)) S1 += 1u;
        else S1 = S4 == 0u ? 0u : 4u;
        NEXT_PLAYER();
    }
    if (S0 & 0x1000u) {
        if (S4 == 0u) S1 = S1 == 0u ? 4u : S1 - 1u;
        else S1 = 8u - S1;
        NEXT_PLAYER();
    }
    if (S0 & 0x2000u) {
        if (S1 < 5u) PSX_JUMP(LW(INCREASE_CASES + (S1 << 2)));
        NEXT_PLAYER();
    }
    if ((S0 & 0x8000u) && S1 < 5u) PSX_JUMP(LW(DECREASE_CASES + (S1 << 2)));
    NEXT_PLAYER();

    /* Increase: row 0 to 4. */
    RBLOCK(220AC);
    V0 = LBU(S2 + 0x75u);
    if (V0 < 4u) SB(S2 + 0x75u, V0 + 1u, 220C4);
    NEXT_PLAYER();
    RBLOCK(220D4);
    SB(S2 + 0x72u, LBU(S2 + 0x72u) | 0x80u, 220DC);
    A0 = 4u;
    goto flag_audio;
    RBLOCK(220E4);
    V0 = LBU(S2 + 0x72u);
    if ((V0 & 0x7Fu) < 3u) SB(S2 + 0x72u, V0 + 1u, 220FC);
    NEXT_PLAYER();
    RBLOCK(22104);
    V0 = LHU(S2 + 0x70u);
    if (V0 < 2u) SH(S2 + 0x70u, V0 + 1u, 2211C);
    NEXT_PLAYER();
    RBLOCK(2212C);
    V0 = LBU(S3 + 0x78u);
    if (V0 < 2u) SB(S3 + 0x78u, V0 + 1u, 22144);
    NEXT_PLAYER();
    /* Decrease: row 0 to 4. */
    RBLOCK(2217C);
    V0 = LBU(S2 + 0x75u);
    if (V0 != 0u) SB(S2 + 0x75u, V0 - 1u, 22190);
    NEXT_PLAYER();
    RBLOCK(221A0);
    SB(S2 + 0x72u, LBU(S2 + 0x72u) & 0x7Fu, 221A8);
    A0 = 5u;
flag_audio:
    RCALL(F_AUDIO, 221B4);
    NEXT_PLAYER();
    RBLOCK(221BC);
    V0 = LBU(S2 + 0x72u);
    if ((V0 & 0x7Eu) != 0u) SB(S2 + 0x72u, V0 - 1u, 221D4);
    NEXT_PLAYER();
    RBLOCK(221DC);
    V0 = LHU(S2 + 0x70u);
    if (V0 != 0u) SH(S2 + 0x70u, V0 - 1u, 221F4);
    NEXT_PLAYER();
    RBLOCK(22200);
    V0 = LBU(S3 + 0x78u);
    if (V0 != 0u) SB(S3 + 0x78u, V0 - 1u, 22214);
store:
    SW(S5 + 0x70u, S1, 22220);
    S4 += 1u;
    S3 += 1u;
    S5 += 0x80u;
    if (SLT(S4, 4u)) RGOTO(21FF0);
    /* Controller record 0 itself: confirm, or the hand-over. */
    V0 = LW(PAD_NEW(0));
    if (V0 & 0x10u) goto confirm;
    if ((V0 & 0x100u) == 0u) goto out;
    A0 = CARD_TEXT;
    A1 = TEXT_AREA_X;
    A2 = 0x170u;
    RCALL(F_TEXT_RENDER, 222E8);
    SW(STATE_WORD, 2u, 222F0);
    SW(STEP_WORD, 0u, 222F4);
    goto out;
confirm:
    A0 = 0x1003u;
    RCALL(F_AUDIO, 22258);
    SB(CONFIRMED_BYTE, LBU(S2 + 0x77u), 22260);
    A0 = 3u;
    RCALL(F_MODE_SET, 22268);
    if (LBU(S6 + P_OUTCOME) != 0u) goto other;
    SH(LW(RESULT_NODE_WORD) + 0x42u, 0u, 22280);
    A0 = CONFIRM_TEXT;
    A1 = TEXT_AREA_X;
    A2 = TEXT_AREA_Y;
    RCALL(F_TEXT_RENDER, 22290);
    RCALL(F_DEMO_SCENE, 22298);
    SW(STATE_WORD, 1u, 222A0);
    goto out;
other:
    A0 = OTHER_TEXT;
    A1 = TEXT_AREA_X;
    A2 = TEXT_AREA_Y;
    RCALL(F_TEXT_RENDER, 222BC);
    SW(STATE_WORD, 2u, 222C4);
out:
    LOAD(RA, 44u);
    LOAD(S6, 40u);
    LOAD(S5, 36u);
    LOAD(S4, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 48u;
    RETURN();
}

/* ---- Drawing ---------------------------------------------------------------------- */

enum {
    C_22328 = PSX_KSPAN(0x22328, 0x22350, 0),
    C_22350 = PSX_KSPAN(0x22350, 0x22360, 0),
    C_22360 = PSX_KSPAN(0x22360, 0x223C4, 3),
    C_223DC = PSX_KSPAN(0x223DC, 0x223E8, 0),
    C_223E8 = PSX_KSPAN(0x223E8, 0x223F4, 0),
    C_223F4 = PSX_KSPAN(0x223F4, 0x22430, 1),
    C_22448 = PSX_KSPAN(0x22448, 0x22450, 0),
    C_22464 = PSX_KSPAN(0x22464, 0x22480, 0),
    C_22494 = PSX_KSPAN(0x22494, 0x224AC, 0),
    C_224AC = PSX_KSPAN(0x224AC, 0x224B8, 0),
    C_224B8 = PSX_KSPAN(0x224B8, 0x224C8, 0),
    C_224E8 = PSX_KSPAN(0x224E8, 0x22500, 0),
    C_22500 = PSX_KSPAN(0x22500, 0x2250C, 0),
    C_2250C = PSX_KSPAN(0x2250C, 0x22538, 1),
    C_22560 = PSX_KSPAN(0x22560, 0x22588, 1),
    C_225B4 = PSX_KSPAN(0x225B4, 0x225E0, 1),
    C_22600 = PSX_KSPAN(0x22600, 0x22624, 1),
    C_22624 = PSX_KSPAN(0x22624, 0x22648, 1),
    C_2266C = PSX_KSPAN(0x2266C, 0x226A4, 1),
    C_226CC = PSX_KSPAN(0x226CC, 0x22718, 8),
};

#define F_MENU_EFFECT 0x80055EB8u
#define F_BAR 0x80045E2Cu
#define F_STRIP 0x80045F40u
#define F_BOX 0x80046070u
#define MENU_SPRITES 0x80079AB0u
#define VALUE_SPRITES 0x80079E24u
#define FLAG_OFF_SPRITE 0x80079E4Cu
#define FLAG_ON_SPRITE 0x80079E54u
#define COUNT_SPRITES 0x80079E5Cu
#define PLAYER_MARKER 0x80079E84u
#define HIGHLIGHT 0x3E5Eu

/* A translucent box (x, y, w, h) at grey `grey`, returning to ret. */
#define BOX(x, y, w, h, grey, ret) \
    A0 = (x);                      \
    A1 = (y);                      \
    A2 = (w);                      \
    A3 = (h);                      \
    SW(SP + 16u, (grey), ret);     \
    RCALL(F_BOX, ret)
#define STRIP(style, y, ret) \
    A0 = (style);            \
    A1 = (y);                \
    RCALL(F_STRIP, ret)
/* A choice sprite, highlighted when `chosen` holds. */
#define CHOICE(d, x, y, chosen, ret)                     \
    A0 = (d);                                            \
    A1 = (x);                                            \
    A2 = (y);                                            \
    A3 = (uint32_t)(-(int32_t)((chosen) ? 1 : 0)) & HIGHLIGHT; \
    SW(SP + 16u, 0x80u, ret);                            \
    RCALL(F_SPRITE, ret)

/* The effect and the bottom bar; unless the card load has gone on to its
 * message (state 2, step 3 or more): the fixed sprites, two strips, the
 * players' cursors, the rows' boxes and strips and every choice with the
 * current values highlighted. s0 the loop's count, s1 its x or y, s2 the
 * settings, s3 the cursor record, s4 the player's x. */
PSX_ROUTINE(func_80022328) {
    PSX_ENTER(func_80022328);
    BLOCK(22328);
    SP -= 56u;
    SAVE(52u, RA, 2232C);
    SAVE(48u, S6, 22330);
    SAVE(44u, S5, 22334);
    SAVE(40u, S4, 22338);
    SAVE(36u, S3, 2233C);
    SAVE(32u, S2, 22340);
    SAVE(28u, S1, 22344);
    SAVE(24u, S0, 22348);
    RCALL(F_MENU_EFFECT, 22350);
    A0 = 0;
    A1 = 200u;
    A2 = 320u;
    RCALL(F_BAR, 22360);
    if (LW(STATE_WORD) == 2u && !SLT(LW(STEP_WORD), 3u)) goto out;
    S2 = SETTINGS;
    A0 = MENU_SPRITES;
    A1 = 13u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 223DC);
    STRIP(1u, 40u, 223E8);
    STRIP(1u, 144u, 223F4);
    /* Cursors. */
    S0 = 0;
    S3 = CURSOR(0);
    S4 = 112u;
    while (S0 < 4u) {
        S1 = LW(S3);
        if (SLT(S1, 4u)) {
            A0 = 128u;
            A1 = 64u + 16u * S1;
            A2 = 144u;
        } else {
            A0 = PLAYER_MARKER;
            A1 = S4;
            A2 = 112u + 16u * S1;
            A3 = 0;
            SW(SP + 16u, 0x80u, 22440);
            RCALL(F_SPRITE, 22448);
            A0 = S4;
            A1 = 112u + 16u * S1;
            A2 = 48u;
        }
        A3 = 16u;
        SW(SP + 16u, 0xC0u, 2245C);
        RCALL(F_BOX, 22464);
        S0 += 1u;
        S3 += 0x80u;
        S4 += 48u;
    }
    /* The rows' boxes and strips. */
    for (S1 = 64u; S1 <= 112u; S1 += 16u) {
        BOX(48u, S1, 72u, 16u, 0x80u, 22494);
        BOX(128u, S1, 144u, 16u, 0x80u, 224AC);
        STRIP(0u, S1, 224B8);
    }
    BOX(24u, 176u, 80u, 16u, 0x80u, 224E8);
    BOX(112u, 176u, 192u, 16u, 0x80u, 22500);
    STRIP(0u, 176u, 2250C);
    /* The choices. */
    for (S0 = 0; S0 < 5u; S0 += 1u) {
        CHOICE(VALUE_SPRITES + 8u * S0, 144u + 24u * S0, 64u, LBU(S2 + 0x75u) == S0, 22560);
    }
    for (S0 = 0; S0 < 3u; S0 += 1u) {
        CHOICE(VALUE_SPRITES + 8u * S0, 152u + 40u * S0, 112u, LHU(S2 + 0x70u) == S0, 225B4);
    }
    CHOICE(FLAG_OFF_SPRITE, 128u, 80u, (LBU(S2 + 0x72u) & 0x80u) == 0u, 22600);
    CHOICE(FLAG_ON_SPRITE, 200u, 80u, (LBU(S2 + 0x72u) & 0x80u) != 0u, 22624);
    for (S0 = 0; S0 < 3u; S0 += 1u) {
        CHOICE(COUNT_SPRITES + 8u * S0, 152u + 40u * S0, 96u, (LBU(S2 + 0x72u) & 0x7Fu) == S0 + 1u, 2266C);
    }
    for (S3 = 0; S3 < 4u; S3 += 1u) {
        for (S0 = 0; S0 < 3u; S0 += 1u) {
            CHOICE(VALUE_SPRITES + 8u * S0, 112u + 48u * S3 + 16u * S0, 176u, LBU(S2 + 0x78u + S3) == S0, 226CC);
        }
    }
out:
    LOAD(RA, 52u);
    LOAD(S6, 48u);
    LOAD(S5, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 56u;
    RETURN();
}

/* ---- Memory-card load ------------------------------------------------------------------ */

enum {
    C_22718 = PSX_KSPAN(0x22718, 0x22750, 1),
    C_22768 = PSX_KSPAN(0x22768, 0x22770, 1),
    C_22780 = PSX_KSPAN(0x22780, 0x22798, 0),
    C_22798 = PSX_KSPAN(0x22798, 0x227A8, 1),
    C_227C0 = PSX_KSPAN(0x227C0, 0x227E4, 1),
    C_227E4 = PSX_KSPAN(0x227E4, 0x227F0, 0),
    C_22808 = PSX_KSPAN(0x22808, 0x2282C, 1),
    C_2282C = PSX_KSPAN(0x2282C, 0x22840, 1),
    C_22840 = PSX_KSPAN(0x22840, 0x22864, 1),
    C_22864 = PSX_KSPAN(0x22864, 0x2288C, 0),
    C_2288C = PSX_KSPAN(0x2288C, 0x228B4, 0),
    C_228B4 = PSX_KSPAN(0x228B4, 0x228D0, 1),
    C_228E0 = PSX_KSPAN(0x228E0, 0x228FC, 1),
};

#define LOAD_TEXT 0x800100D8u
#define FAILURE_TITLE 0x8009DCE4u
#define LINE_COUNTS 0x8009DDB8u /* line 1's glyphs (negative: a third line), line 2's */
#define FLAG_ROW_BYTE 0x800DB056u
#define F_CARD_SCAN 0x800131F4u
#define F_FAILURE_TEXT 0x8004BC0Cu
#define F_TEXT_BOX 0x80019224u
#define S_LARGE_FONT 0x80024610u

/* A box of the text area: a0 16-pixel units at (a1, a2) from row `v`. */
#define TEXT_BOX(units, x, v, ret) \
    A0 = (units);                  \
    A1 = (x);                      \
    A2 = 0xD0u;                    \
    A3 = 0;                        \
    SW(SP + 16u, (v), ret);        \
    SW(SP + 20u, 0u, ret);         \
    SW(SP + 24u, 0u, ret);         \
    SW(SP + 28u, 0u, ret);         \
    RCALL(F_TEXT_BOX, ret)

/* Step 0 and 1 a line of text; step 2 the card scan: its settings applied
 * (environments, the flag's sound) and back to the menu, or the failure
 * message rendered; step 3 the message until button 0x10, then back. */
PSX_ROUTINE(func_80022718) {
    PSX_ENTER(func_80022718);
    BLOCK(22718);
    SP -= 40u;
    SAVE(32u, RA, 2271C);
    V1 = LW(STEP_WORD);
    if (V1 == 2u) goto scan;
    if (V1 == 3u) goto message;
    if (V1 >= 2u) goto out;
    A0 = LOAD_TEXT;
    A1 = 0x4Cu;
    A2 = 0xD4u;
    A3 = 0x1Cu;
    RCALL(F_TEXT_FONT, 22768);
    ADD_WORD(STEP_WORD, 1u, 22774);
    goto out;
scan:
    A0 = SETTINGS;
    RCALL(F_CARD_SCAN, 22780);
    if (!SLT(V0, 0u)) goto loaded;
    A0 = V0;
    A1 = LINE_COUNTS;
    RCALL(F_FAILURE_TEXT, 22798);
    ADD_WORD(STEP_WORD, 1u, 227A4);
    goto out;
loaded:
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 227C0);
    A0 = (LBU(FLAG_ROW_BYTE) & 0x80u) != 0u ? 4u : 5u;
    RCALL(F_AUDIO, 227E4);
    goto back;
message:
    A0 = 0x10u;
    A1 = 0x50u;
    A2 = 2u;
    A3 = 0x80u;
    SW(SP + 16u, FAILURE_TITLE, 227F8);
    RCALL(S_LARGE_FONT, 22808);
    V0 = LW(LINE_COUNTS);
    A0 = SLT(V0, 0u) ? 0u - V0 : V0;
    A1 = 0x10u;
    A2 = 0x64u;
    A3 = 0;
    RCALL(F_TEXT_DRAW, 2282C);
    A0 = LW(LINE_COUNTS + 4u);
    A1 = 0x10u;
    A2 = 0x78u;
    A3 = 0x10u;
    RCALL(F_TEXT_DRAW, 22840);
    if (!SLT(LW(LINE_COUNTS), 0u)) goto boxes;
    A0 = 0xCu;
    A1 = 0x10u;
    A2 = 0x8Cu;
    A3 = 0x20u;
    RCALL(F_TEXT_DRAW, 22864);
boxes:
    TEXT_BOX(0x10u, 8u, 0x70u, 2288C);
    TEXT_BOX(3u, 0x108u, 0x80u, 228B4);
    if ((LW(PAD_NEW(0)) & 0x10u) == 0u) goto out;
back:
    A0 = CAPTION;
    A1 = TEXT_AREA_X;
    A2 = TEXT_AREA_Y;
    RCALL(F_TEXT_RENDER, 228E0);
    SW(STATE_WORD, 1u, 228EC);
out:
    LOAD(RA, 32u);
    SP += 40u;
    RETURN();
}
