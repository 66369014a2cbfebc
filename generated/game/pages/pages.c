/* The page screen (game mode entry 0x80012600): its handler with the switch
 * over seven case stubs, the set-up, the wait for its image task and the
 * audio, the scroll-in of the page panels, the closing view with its two
 * blinking lines, the two fade-outs, the image-loading task, and the
 * drawing of the side columns, a page panel with its labels and the four
 * fixed sprites.
 *
 * Only call returns and the switch's cases and epilogue are known blocks:
 * other branches between them are plain jumps; the loops over the panels,
 * the column rows and the label table hold a call in every drawing pass
 * and are bounded by the screen or the table. */
#include "generated/game/screens/screens.h"

#define PAGE_BODY psx_alias_body_80021358
#define PAGE_CASES 0x800100BCu
#define PAGE_LABELS 0x80010060u
#define PAGE_LINE_1 0x8001003Cu
#define PAGE_LINE_2 0x8001004Cu
#define PAGE_IMAGES_ENTRY 0x8007810Cu
#define PAGE_IMAGES 0x801B0000u
#define AUDIO_HALF 0x8009DD2Eu
#define P_PAGE_FLAGS 0x38u /* bit 0x80: the closing view's two lines */
#define P_PAGE 0x3Cu       /* u16 the page at the scroll position */
#define P_SCROLL 0x4Cu     /* i32 the scroll position (y of that page) */

#define COLUMN_TILE 0x80079EA4u
#define FIXED_SPRITES 0x80079EB4u
#define LABEL_SPRITES 0x80079ED4u

#define S_SCENE_RESET 0x80020B58u
#define S_PAGE_TASK 0x80021A08u
#define S_COLUMNS 0x80021AA8u
#define S_PANEL 0x80021B64u
#define S_FIXED 0x80021DD0u
#define S_END_STAGE 0x8001FAC8u

/* ---- Handler and its switch -------------------------------------------------------- */

enum {
    C_21358 = PSX_KSPAN(0x21358, 0x2137C, 0),
    C_2137C = PSX_KSPAN(0x2137C, 0x213B0, 2),
    C_213B0 = PSX_KSPAN(0x213B0, 0x213C0, 0),
    C_213C0 = PSX_KSPAN(0x213C0, 0x213C8, 0),
    C_213C8 = PSX_KSPAN(0x213C8, 0x213D8, 0),
    C_213D8 = PSX_KSPAN(0x213D8, 0x213E0, 0),
    C_213E0 = PSX_KSPAN(0x213E0, 0x213F0, 0),
    C_213F0 = PSX_KSPAN(0x213F0, 0x213F8, 0),
    C_213F8 = PSX_KSPAN(0x213F8, 0x21408, 0),
    C_21408 = PSX_KSPAN(0x21408, 0x21410, 0),
    C_21410 = PSX_KSPAN(0x21410, 0x21420, 0),
    C_21420 = PSX_KSPAN(0x21420, 0x21428, 0),
    C_21428 = PSX_KSPAN(0x21428, 0x21438, 0),
    C_21438 = PSX_KSPAN(0x21438, 0x21440, 0),
    C_21440 = PSX_KSPAN(0x21440, 0x21450, 0),
    C_21450 = PSX_KSPAN(0x21450, 0x21460, 1),
};

/* Every frame a black quad from the top, then the state's sub-state through
 * the jump table (none for 7 or more, negative states included). */
PSX_ROUTINE(func_80021358) {
    PSX_ENTER(func_80021358);
    BLOCK(21358);
    SP -= 32u;
    SAVE(24u, RA, 2135C);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 2136C);
    SW(SP + 20u, 0u, 21370);
    RCALL(F_FULL_QUAD, 2137C);
    V1 = LW(STATE_WORD);
    if (V1 >= 7u) ALIAS_GOTO(PAGE_BODY, 21450);
    V0 = LW(PAGE_CASES + (V1 << 2));
    PSX_JUMP(V0);
}

/* The seven cases, each calling its sub-state with the actor array, and the
 * epilogue; the cases' returns come in through the first case's stub. */
PSX_ALIAS_ROUTINE(psx_alias_body_80021358) {
    PSX_ALIAS_ENTER(psx_alias_body_80021358);
    PSX_EXIT();

    RBLOCK(213B0);
    A0 = PLAY;
    RCALL(0x80021460u, 213C0);
    RGOTO(21450);
    RBLOCK(213C8);
    A0 = PLAY;
    RCALL(0x800214C4u, 213D8);
    RGOTO(21450);
    RBLOCK(213E0);
    A0 = PLAY;
    RCALL(0x800215B0u, 213F0);
    RGOTO(21450);
    RBLOCK(213F8);
    A0 = PLAY;
    RCALL(0x80021724u, 21408);
    RGOTO(21450);
    RBLOCK(21410);
    A0 = PLAY;
    RCALL(0x8002189Cu, 21420);
    RGOTO(21450);
    RBLOCK(21428);
    A0 = PLAY;
    RCALL(S_END_STAGE, 21438);
    RGOTO(21450);
    RBLOCK(21440);
    A0 = PLAY;
    RCALL(0x80021920u, 21450);
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- States 0 and 1: set-up and wait --------------------------------------------- */

enum {
    C_21460 = PSX_KSPAN(0x21460, 0x21478, 0),
    C_21478 = PSX_KSPAN(0x21478, 0x21480, 0),
    C_21480 = PSX_KSPAN(0x21480, 0x21494, 0),
    C_21494 = PSX_KSPAN(0x21494, 0x214C4, 3),
    C_214C4 = PSX_KSPAN(0x214C4, 0x214E0, 0),
    C_214E0 = PSX_KSPAN(0x214E0, 0x2151C, 3),
    C_21524 = PSX_KSPAN(0x21524, 0x215B0, 5),
};

/* A 320-wide display, the scene reset, the image task started; state 1.
 * s0 a0. */
PSX_ROUTINE(func_80021460) {
    PSX_ENTER(func_80021460);
    BLOCK(21460);
    SP -= 24u;
    SAVE(16u, S0, 21464);
    SAVE(20u, RA, 21468);
    S0 = A0;
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 21478);
    A0 = S0;
    RCALL(S_SCENE_RESET, 21480);
    A0 = S_PAGE_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 21494);
    KEEP_TASK_INDEX(21494, G(21494));
    ADD_WORD(STATE_WORD, 1u, 214A4);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* The blinking marker; step 0 waits for the task's end (then audio request
 * 0x30E), step 1 for the audio halfword, then the scroll-in's start values;
 * state 2. s0 a0. */
PSX_ROUTINE(func_800214C4) {
    PSX_ENTER(func_800214C4);
    BLOCK(214C4);
    SP -= 24u;
    SAVE(16u, S0, 214C8);
    SAVE(20u, RA, 214CC);
    S0 = A0;
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 214E0);
    if (LW(STEP_WORD) != 0u || LAST_TASK_STATUS() != 0x11u) goto audio_wait;
    A0 = 0x30Eu;
    RCALL(F_AUDIO, 21524);
    ADD_WORD(STEP_WORD, 1u, 21530);
    goto out;
audio_wait:
    if (LW(STEP_WORD) != 1u || LH(AUDIO_HALF) == 0u) goto out;
    SB(LEVEL_BYTE, 0u, 21558);
    SW(S0 + P_SCROLL, 240u, 21560);
    SW(S0 + 0x48u, 0u, 21564);
    SH(S0 + P_PAGE, 0u, 21568);
    SW(STEP_WORD, 0u, 21570);
    ADD_WORD(STATE_WORD, 1u, 2157C);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- States 2 and 3: scroll-in and closing view ---------------------------------- */

enum {
    C_215B0 = PSX_KSPAN(0x215B0, 0x215F8, 1),
    C_215F8 = PSX_KSPAN(0x215F8, 0x21610, 2),
    C_21628 = PSX_KSPAN(0x21628, 0x216D8, 6),
    C_216E0 = PSX_KSPAN(0x216E0, 0x21724, 1),
    C_21724 = PSX_KSPAN(0x21724, 0x2177C, 2),
    C_2177C = PSX_KSPAN(0x2177C, 0x2178C, 0),
    C_2178C = PSX_KSPAN(0x2178C, 0x2179C, 0),
    C_2179C = PSX_KSPAN(0x2179C, 0x217E8, 2),
    C_21800 = PSX_KSPAN(0x21800, 0x21818, 0),
    C_21818 = PSX_KSPAN(0x21818, 0x21820, 0),
    C_21820 = PSX_KSPAN(0x21820, 0x21830, 0),
    C_21830 = PSX_KSPAN(0x21830, 0x2185C, 3),
    C_21864 = PSX_KSPAN(0x21864, 0x2189C, 1),
};

/* The panels from the one below the scroll position's page upward, for
 * keys down to 0, while a panel's top is not above -159: s0 the key, s1 y,
 * `level` the grey level. */
#define PANEL_STACK(base, level, ret)                          \
    S1 = LW((base) + P_SCROLL) + 172u;                         \
    S0 = LHU((base) + P_PAGE) + 1u;                            \
    while (!SLT(S1, 0xFFFFFF61u)) {                            \
        A0 = S1;                                               \
        A1 = S0;                                               \
        A2 = (level);                                          \
        RCALL(S_PANEL, ret);                                   \
        S1 -= 172u;                                            \
        S0 -= 1u;                                              \
        if (SLT(S0, 0u)) break;                                \
    }

/* One pixel up when the page at the scroll position reached y 40: the next
 * page takes its place at 212. */
#define NEXT_PAGE_AT_40(base, pc)                              \
    if (LW((base) + P_SCROLL) == 40u) {                        \
        SW((base) + P_SCROLL, 212u, pc);                       \
        SH((base) + P_PAGE, LHU((base) + P_PAGE) + 1u, pc);    \
    }

/* Fade in by 4 up to 0x80, the columns and the panels, a pixel up on three
 * frames of four; page 6 at 56 or Start ends it (both on one frame: state
 * + 2). s0 the key, s1 y, s2 a0, s3 the level. */
PSX_ROUTINE(func_800215B0) {
    PSX_ENTER(func_800215B0);
    BLOCK(215B0);
    SP -= 40u;
    SAVE(32u, RA, 215B4);
    SAVE(28u, S3, 215B8);
    SAVE(24u, S2, 215BC);
    SAVE(20u, S1, 215C0);
    SAVE(16u, S0, 215C4);
    S2 = A0;
    S3 = LBU(LEVEL_BYTE);
    if (S3 < 0x80u) {
        S3 += 4u;
        SB(LEVEL_BYTE, S3, 215E0);
    }
    A0 = S3;
    RCALL(S_COLUMNS, 215F8);
    PANEL_STACK(S2, S3, 21628);
    if ((LW(FRAME_COUNTER) & 3u) != 0u) SW(S2 + P_SCROLL, LW(S2 + P_SCROLL) - 1u, 21680);
    NEXT_PAGE_AT_40(S2, 216A0);
    if (LW(S2 + P_SCROLL) == 56u && LHU(S2 + P_PAGE) == 6u) {
        SW(S2 + P_SCROLL, 300u, 216C0);
        SW(STEP_WORD, 0u, 216C4);
        ADD_WORD(STATE_WORD, 1u, 216CC);
    }
    if ((LW(PAD_NEW(0)) & 0x800u) == 0u) goto out;
    A0 = 8u;
    RCALL(F_AUDIO, 216E0);
    SW(S2 + P_SCROLL, 300u, 216E8);
    SW(STEP_WORD, 0u, 216EC);
    ADD_WORD(STATE_WORD, 1u, 216F8);
out:
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* Step 0 fades the columns and pages 5 and 7 out by 2; step 1 fades the
 * fixed sprites in by 4 with the two lines blinking when the flag word
 * asks for them; page 6 at full grey throughout; the countdown in the
 * scroll word or Start ends it (audio request 7, level 0x80). s0 the
 * level, s1 a0. */
PSX_ROUTINE(func_80021724) {
    PSX_ENTER(func_80021724);
    BLOCK(21724);
    SP -= 32u;
    SAVE(24u, RA, 21728);
    SAVE(20u, S1, 2172C);
    SAVE(16u, S0, 21730);
    S1 = A0;
    V1 = LW(STEP_WORD);
    S0 = LBU(LEVEL_BYTE);
    if (V1 != 0u) goto fade_in;
    if (S0 == 0u) {
        SW(STEP_WORD, 1u, 21754);
    } else {
        S0 = (S0 - 2u) & 0xFFu;
        SB(LEVEL_BYTE, S0, 21764);
    }
    A0 = S0;
    RCALL(S_COLUMNS, 2177C);
    A0 = 0xFFFFFF8Cu; /* -116 */
    A1 = 5u;
    A2 = S0;
    RCALL(S_PANEL, 2178C);
    A0 = 228u;
    A1 = 7u;
    A2 = S0;
    RCALL(S_PANEL, 2179C);
    goto page6;
fade_in:
    if (S0 < 0x80u) {
        S0 += 4u;
        SB(LEVEL_BYTE, S0, 217C0);
    }
    if ((LW(S1 + P_PAGE_FLAGS) & 0x80u) == 0u || (LW(FRAME_COUNTER) & 8u) == 0u) goto fixed;
    A0 = PAGE_LINE_1;
    A1 = 64u;
    A2 = 64u;
    A3 = 15u;
    RCALL(F_TEXT_FONT, 21800);
    A0 = PAGE_LINE_2;
    A1 = 136u;
    A2 = 72u;
    A3 = 17u;
    RCALL(F_TEXT_FONT, 21818);
fixed:
    A0 = S0 & 0xFFu;
    RCALL(S_FIXED, 21820);
page6:
    A0 = 56u;
    A1 = 6u;
    A2 = 0x80u;
    RCALL(S_PANEL, 21830);
    V0 = LW(S1 + P_SCROLL) - 1u;
    SW(S1 + P_SCROLL, V0, 2183C);
    if (V0 != 0xFFFFFFFFu && (LW(PAD_NEW(0)) & 0x800u) == 0u) goto out;
    A0 = 7u;
    RCALL(F_AUDIO, 21864);
    SB(LEVEL_BYTE, 0x80u, 2186C);
    ADD_WORD(STATE_WORD, 1u, 21878);
out:
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- States 4 and 6: fade-outs ------------------------------------------------------ */

enum {
    C_2189C = PSX_KSPAN(0x2189C, 0x218C0, 1),
    C_218C0 = PSX_KSPAN(0x218C0, 0x218C8, 0),
    C_218C8 = PSX_KSPAN(0x218C8, 0x21920, 3),
    C_21920 = PSX_KSPAN(0x21920, 0x2194C, 1),
    C_2194C = PSX_KSPAN(0x2194C, 0x21964, 2),
    C_2197C = PSX_KSPAN(0x2197C, 0x21A08, 6),
};

/* The closing view at the level, which goes down by 2 (modulo 256); found
 * at 0, the next state. s0 the level. */
PSX_ROUTINE(func_8002189C) {
    PSX_ENTER(func_8002189C);
    BLOCK(2189C);
    SP -= 24u;
    SAVE(20u, RA, 218A0);
    SAVE(16u, S0, 218A4);
    S0 = LBU(LEVEL_BYTE);
    A0 = 56u;
    A1 = 6u;
    A2 = S0;
    RCALL(S_PANEL, 218C0);
    A0 = S0;
    RCALL(S_FIXED, 218C8);
    if (S0 != 0u) {
        SB(LEVEL_BYTE, LBU(LEVEL_BYTE) - 2u, 218DC);
    } else {
        SW(STEP_WORD, 0u, 218E8);
        ADD_WORD(STATE_WORD, 1u, 218F4);
    }
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* The scrolling view at the level, still scrolling a pixel a frame, the
 * level down by 2; found at 0, state 5. s0 the key, s1 y, s2 a0, s3 the
 * level. */
PSX_ROUTINE(func_80021920) {
    PSX_ENTER(func_80021920);
    BLOCK(21920);
    SP -= 40u;
    SAVE(32u, RA, 21924);
    SAVE(28u, S3, 21928);
    SAVE(24u, S2, 2192C);
    SAVE(20u, S1, 21930);
    SAVE(16u, S0, 21934);
    S3 = LBU(LEVEL_BYTE);
    S2 = A0;
    A0 = S3;
    RCALL(S_COLUMNS, 2194C);
    PANEL_STACK(S2, S3, 2197C);
    SW(S2 + P_SCROLL, LW(S2 + P_SCROLL) - 1u, 219A8);
    NEXT_PAGE_AT_40(S2, 219C4);
    if (S3 != 0u) {
        SB(LEVEL_BYTE, LBU(LEVEL_BYTE) - 2u, 219DC);
    } else {
        SW(STATE_WORD, 5u, 219E8);
        SW(STEP_WORD, 0u, 219EC);
    }
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- Image-loading task ------------------------------------------------------------- */

enum {
    C_21A08 = PSX_KSPAN(0x21A08, 0x21A24, 0),
    C_21A24 = PSX_KSPAN(0x21A24, 0x21A38, 1),
    C_21A40 = PSX_KSPAN(0x21A40, 0x21A58, 1),
    C_21A6C = PSX_KSPAN(0x21A6C, 0x21A7C, 1),
    C_21A7C = PSX_KSPAN(0x21A7C, 0x21A8C, 1),
    C_21A94 = PSX_KSPAN(0x21A94, 0x21AA8, 2),
};

/* The request, then every image of the list (ended by 0), one a turn.
 * s0 the request slot, then the list. */
PSX_ROUTINE(func_80021A08) {
    PSX_ENTER(func_80021A08);
    BLOCK(21A08);
    SP -= 24u;
    SAVE(20u, RA, 21A0C);
    SAVE(16u, S0, 21A10);
    A0 = PAGE_IMAGES_ENTRY;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 21A24);
    S0 = V0;
    WAIT_DISC_REQUEST(21A40);
    S0 = PAGE_IMAGES;
    if (LW(S0) == 0u) goto finish;
image:
    YIELD_TO_MAIN(21A6C);
    A0 = LW(S0);
    S0 += 4u;
    A1 = 1u;
    RCALL(F_UNPACK_UPLOAD, 21A7C);
    if (LW(S0) != 0u) goto image;
finish:
    RCALL(F_TASK_FINISH, 21A94);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Drawing ---------------------------------------------------------------------------- */

enum {
    C_21AA8 = PSX_KSPAN(0x21AA8, 0x21B00, 1),
    C_21B20 = PSX_KSPAN(0x21B20, 0x21B38, 0),
    C_21B38 = PSX_KSPAN(0x21B38, 0x21B64, 3),
    C_21B64 = PSX_KSPAN(0x21B64, 0x21C7C, 26),
    C_21C7C = PSX_KSPAN(0x21C7C, 0x21C88, 0),
    C_21C88 = PSX_KSPAN(0x21C88, 0x21D28, 3),
    C_21D28 = PSX_KSPAN(0x21D28, 0x21D8C, 3),
    C_21D8C = PSX_KSPAN(0x21D8C, 0x21DD0, 6),
    C_21DD0 = PSX_KSPAN(0x21DD0, 0x21E04, 0),
    C_21E04 = PSX_KSPAN(0x21E04, 0x21E1C, 0),
    C_21E1C = PSX_KSPAN(0x21E1C, 0x21E34, 0),
    C_21E34 = PSX_KSPAN(0x21E34, 0x21E4C, 0),
    C_21E4C = PSX_KSPAN(0x21E4C, 0x21E64, 3),
};

/* A sprite of descriptor d at (x, y) in its own palette at the grey level
 * `grey`, returning to ret. */
#define PAGE_SPRITE(d, x, y, grey, ret) \
    A0 = (d);                           \
    A1 = (x);                           \
    A2 = (y);                           \
    A3 = 0;                             \
    SW(SP + 16u, (grey), ret);          \
    RCALL(F_SPRITE, ret)

/* Two columns of tiles at the screen's edges moving up 5 pixels a frame,
 * repeating every 8 frames. s0 the row, s1 the grey level, s2 the left
 * tile. */
PSX_ROUTINE(func_80021AA8) {
    PSX_ENTER(func_80021AA8);
    BLOCK(21AA8);
    SP -= 40u;
    SAVE(36u, RA, 21AAC);
    SAVE(32u, S2, 21AB0);
    SAVE(28u, S1, 21AB4);
    SAVE(24u, S0, 21AB8);
    S1 = A0 & 0xFFu;
    S2 = COLUMN_TILE;
    V0 = LW(FRAME_COUNTER) * 5u;
    S0 = 40u * DIVU_40(V0) - V0;
    while (SLT(S0, 240u)) {
        PAGE_SPRITE(S2, 8u, S0, S1, 21B20);
        PAGE_SPRITE(S2 + 8u, 288u, S0, S1, 21B38);
        S0 += 40u;
    }
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

#define LABEL_TABLE_WORDS 23u

/* The panel of page a1 with its top at a0: an opaque box of 248 x 160
 * stretching one texel of the page at (768, 256), linked at entry 2 of
 * table B, then the labels of the page from the label table (copied into
 * the frame on every call). s0 the packet, then the entry's offset, s1 the
 * entry, s2 a0, s3 the grey level, s4 the page, s5 6. */
PSX_ROUTINE(func_80021B64) {
    PSX_ENTER(func_80021B64);
    BLOCK(21B64);
    SP -= 152u;
    SAVE(144u, RA, 21B68);
    SAVE(140u, S5, 21B6C);
    SAVE(136u, S4, 21B70);
    SAVE(132u, S3, 21B74);
    SAVE(128u, S2, 21B78);
    SAVE(124u, S1, 21B7C);
    SAVE(120u, S0, 21B80);
    S2 = A0;
    S4 = A1;
    S3 = A2 & 0xFFu;
    for (T0 = 0; T0 < 4u * LABEL_TABLE_WORDS; T0 += 4u) SW(SP + 24u + T0, LW(PAGE_LABELS + T0), 21BC0);
    if (!SLT(S2, 240u)) goto out;
    S0 = LW(FREE_PACKET);
    A0 = S0;
    RCALL(F_PACKET_HEADER, 21C7C);
    A0 = S0;
    A1 = 0;
    RCALL(F_SEMI, 21C88);
    SH(S0 + 22u, 0x009Cu, 21C90);
    SH(S0 + 14u, 0x7FC0u, 21C98);
    SH(S0 + 8u, 36u, 21CA0);
    SH(S0 + 10u, S2, 21CA4);
    SH(S0 + 16u, 284u, 21CAC);
    SH(S0 + 18u, S2, 21CB0);
    SH(S0 + 24u, 36u, 21CB4);
    SH(S0 + 26u, S2 + 160u, 21CBC);
    SH(S0 + 32u, 284u, 21CC0);
    SH(S0 + 34u, S2 + 160u, 21CC4);
    SB(S0 + 4u, S3, 21CC8);
    SB(S0 + 5u, S3, 21CCC);
    SB(S0 + 6u, S3, 21CD0);
    SB(S0 + 12u, 0u, 21CD4);
    SB(S0 + 13u, 0u, 21CD8);
    SB(S0 + 20u, 1u, 21CE0);
    SB(S0 + 21u, 0u, 21CE4);
    SB(S0 + 28u, 0u, 21CE8);
    SB(S0 + 29u, 1u, 21CEC);
    SB(S0 + 36u, 1u, 21CF0);
    SB(S0 + 37u, 1u, 21CF4);
    A0 = OT_B_FIRST() + 8u;
    A1 = S0;
    RCALL(F_LINK, 21D28);
    SW(FREE_PACKET, S0 + 40u, 21D30);
    S5 = 6u;
    S1 = 0;
    S0 = 0;
    while (S1 < LABEL_TABLE_WORDS && !SLT(LH(SP + 24u + S0), 0u)) {
        if (LH(SP + 24u + S0) == S4) {
            PAGE_SPRITE(LABEL_SPRITES + 8u * S1, S4 == S5 ? 56u : 48u, S2 + LH(SP + 26u + S0), S3, 21D8C);
        }
        S1 += 1u;
        S0 += 4u;
    }
out:
    LOAD(RA, 144u);
    LOAD(S5, 140u);
    LOAD(S4, 136u);
    LOAD(S3, 132u);
    LOAD(S2, 128u);
    LOAD(S1, 124u);
    LOAD(S0, 120u);
    SP += 152u;
    RETURN();
}

/* Two sprites near the top, two near the bottom. s0 the first descriptor,
 * s1 the grey level. */
PSX_ROUTINE(func_80021DD0) {
    PSX_ENTER(func_80021DD0);
    BLOCK(21DD0);
    SP -= 40u;
    SAVE(32u, RA, 21DD4);
    SAVE(28u, S1, 21DD8);
    SAVE(24u, S0, 21DDC);
    S1 = A0 & 0xFFu;
    S0 = FIXED_SPRITES;
    PAGE_SPRITE(S0, 56u, 16u, S1, 21E04);
    PAGE_SPRITE(S0 + 8u, 184u, 16u, S1, 21E1C);
    PAGE_SPRITE(S0 + 16u, 40u, 216u, S1, 21E34);
    PAGE_SPRITE(S0 + 24u, 168u, 216u, S1, 21E4C);
    LOAD(RA, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}
