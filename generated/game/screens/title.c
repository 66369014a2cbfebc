/* The title screen (game mode 1) with its four states, its image-loading
 * task and its drawing, and the demonstration match (game mode 6) that the
 * title's time-out starts.
 *
 * Only these routines' call returns are known blocks: their branches
 * between them are plain jumps, interrupts are checked at their calls and
 * returns, and their loops are bounded (the pad entries, the characters,
 * the image pack that ends at its zero word). */
#include "screens.h"

#define TITLE_TEXT 0x80079FA4u

/* The pad words of all eight entries ORed together. */
#define ALL_PADS()                                                                                    \
    (LW(PAD_NEW(0)) | LW(PAD_NEW(1)) | LW(PAD_NEW(2)) | LW(PAD_NEW(3)) | LW(PAD_NEW(4)) | LW(PAD_NEW(5)) | \
     LW(PAD_NEW(6)) | LW(PAD_NEW(7)))

/* The title with the prompt on frames whose counter has bit 4. */
#define DRAW_TITLE(ret)                       \
    A0 = LW(FRAME_COUNTER) & 0x10u;           \
    RCALL(S_TITLE_DRAW, ret)

/* ---- Mode handler ------------------------------------------------------------- */

enum {
    C_1EAE0 = PSX_KSPAN(0x1EAE0, 0x1EAF0, 0),
    C_1EAF0 = PSX_KSPAN(0x1EAF0, 0x1EB0C, 0),
    C_1EB0C = PSX_KSPAN(0x1EB0C, 0x1EB64, 1),
    C_1EB64 = PSX_KSPAN(0x1EB64, 0x1EB74, 0),
    C_1EB74 = PSX_KSPAN(0x1EB74, 0x1EB84, 0),
    C_1EB84 = PSX_KSPAN(0x1EB84, 0x1EB94, 0),
    C_1EB94 = PSX_KSPAN(0x1EB94, 0x1EBA4, 1),
};

/* One frame: a random number drawn and dropped, a black quad, then the
 * state's routine (states 0..3; any other value runs none). */
PSX_ROUTINE(func_8001EAE0) {
    PSX_ENTER(func_8001EAE0);
    BLOCK(1EAE0);
    SP -= 32u;
    SAVE(24u, RA, 1EAE4);
    RCALL(F_RANDOM, 1EAF0);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1EB00);
    SW(SP + 20u, 0u, 1EB04);
    RCALL(F_FULL_QUAD, 1EB0C);
    A0 = MAIN;
    V0 = LW(STATE_WORD);
    if (V0 == 0u) goto state0;
    if (V0 == 1u) goto state1;
    if (V0 == 2u) goto state2;
    if (V0 != 3u) goto out;
    RCALL(0x8001EEC4u, 1EB94);
    goto out;
state0:
    RCALL(0x8001EBA4u, 1EB64);
    goto out;
state1:
    RCALL(0x8001EC94u, 1EB74);
    goto out;
state2:
    RCALL(0x8001EDBCu, 1EB84);
out:
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- State 0: loading ------------------------------------------------------------ */

enum {
    C_1EBA4 = PSX_KSPAN(0x1EBA4, 0x1EBC0, 0),
    C_1EBC0 = PSX_KSPAN(0x1EBC0, 0x1EBE0, 1),
    C_1EBE0 = PSX_KSPAN(0x1EBE0, 0x1EBE8, 0),
    C_1EBE8 = PSX_KSPAN(0x1EBE8, 0x1EBFC, 0),
    C_1EBFC = PSX_KSPAN(0x1EBFC, 0x1EC5C, 3),
    C_1EC5C = PSX_KSPAN(0x1EC5C, 0x1EC94, 3),
};

#define TITLE_TASK 0x8001EF30u

/* The loading marker; step 0 clears the frame areas, sets a 320-wide
 * display, starts the title's task and puts the level at 0; step 1 waits
 * for the task, then audio request 0xF031 and state 1 with a time-out of
 * 600 frames. */
PSX_ROUTINE(func_8001EBA4) {
    PSX_ENTER(func_8001EBA4);
    BLOCK(1EBA4);
    SP -= 24u;
    SAVE(16u, S0, 1EBA8);
    S0 = A0;
    SAVE(20u, RA, 1EBB0);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1EBC0);
    V0 = LW(STEP_WORD);
    if (V0 == 1u) goto wait;
    if (V0 != 0u) goto out;
    RCALL(F_CLEAR_FRAMES, 1EBE0);
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 1EBE8);
    A0 = TITLE_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 1EBFC);
    KEEP_TASK_INDEX(1EBFC, G(1EBFC));
    SB(S0 + 6u, 0u, 1EC04);
    ADD_WORD(STEP_WORD, 1u, 1EC10);
    goto out;
wait:
    if (LAST_TASK_STATUS() != 0x11u) goto out;
    A0 = 0xF031u;
    RCALL(F_AUDIO, 1EC5C);
    SW(FRAME_TIMER_WORD, 0x258u, 1EC64);
    SW(STEP_WORD, 0u, 1EC68);
    ADD_WORD(STATE_WORD, 1u, 1EC74);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 1: fade-in and buttons ------------------------------------------------- */

enum {
    C_1EC94 = PSX_KSPAN(0x1EC94, 0x1ECB4, 1),
    C_1ECB4 = PSX_KSPAN(0x1ECB4, 0x1ED30, 10),
    C_1ED30 = PSX_KSPAN(0x1ED30, 0x1ED38, 0),
    C_1ED38 = PSX_KSPAN(0x1ED38, 0x1ED40, 0),
    C_1ED40 = PSX_KSPAN(0x1ED40, 0x1ED58, 0),
    C_1ED58 = PSX_KSPAN(0x1ED58, 0x1EDBC, 3),
};

/* The title fades in by 0x10 to 0x80; with it full, bit 0x800 of any pad
 * word renders the next mode's text, takes the result node and moves to
 * state 2; otherwise the time-out runs down, and at 0 or on bit 0x10 the
 * screen moves to state 3. */
PSX_ROUTINE(func_8001EC94) {
    PSX_ENTER(func_8001EC94);
    BLOCK(1EC94);
    SP -= 24u;
    SAVE(16u, S0, 1EC98);
    S0 = A0;
    SAVE(20u, RA, 1ECA0);
    DRAW_TITLE(1ECB4);
    V0 = LB(S0 + 6u);
    SB(S0 + 6u, SLT(V0, 0u) ? 0x80u : V0 + 0x10u, 1ECC8);
    V1 = ALL_PADS();
    if (LBU(S0 + 6u) != 0x80u) goto out;
    if ((V1 & 0x800u) == 0u) goto time_out;
    A0 = TITLE_TEXT;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 1ED30);
    RCALL(F_RELEASE_LISTS, 1ED38);
    A0 = 0;
    RCALL(F_POOL_TAKE, 1ED40);
    SW(RESULT_NODE_WORD, V0, 1ED44);
    if (V0 != 0u) SH(V0 + 0xCu, 8u, 1ED48);
    else psx_rounds_note_empty_pool(G(1ED40));
    A0 = 0x1003u;
    RCALL(F_AUDIO, 1ED58);
    SW(STEP_WORD, 0u, 1ED5C);
    ADD_WORD(STATE_WORD, 1u, 1ED68);
    goto out;
time_out:
    V0 = LW(FRAME_TIMER_WORD) - 1u;
    SW(FRAME_TIMER_WORD, V0, 1ED84);
    if (V0 != 0u && (V1 & 0x10u) == 0u) goto out;
    ADD_WORD(STATE_WORD, 2u, 1EDA4);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 2: fade-out and the next loading task ---------------------------------- */

enum {
    C_1EDBC = PSX_KSPAN(0x1EDBC, 0x1EE24, 3),
    C_1EE24 = PSX_KSPAN(0x1EE24, 0x1EE2C, 0),
    C_1EE2C = PSX_KSPAN(0x1EE2C, 0x1EE48, 0),
    C_1EE48 = PSX_KSPAN(0x1EE48, 0x1EE70, 1),
    C_1EE70 = PSX_KSPAN(0x1EE70, 0x1EEAC, 3),
    C_1EEAC = PSX_KSPAN(0x1EEAC, 0x1EEC4, 3),
};

/* Step 0 fades out by 0x20; step 1 waits for the loader and starts the
 * character data task; then the mode ends once that task has ended. The
 * title is drawn every frame. */
PSX_ROUTINE(func_8001EDBC) {
    PSX_ENTER(func_8001EDBC);
    BLOCK(1EDBC);
    SP -= 32u;
    SAVE(20u, S1, 1EDC0);
    S1 = MAIN;
    SAVE(24u, RA, 1EDC8);
    SAVE(16u, S0, 1EDCC);
    V0 = LW(STEP_WORD);
    if (V0 == 1u) goto loader;
    if (V0 != 0u) goto task_wait;
    V0 = LBU(S1 + 6u);
    if (V0 >= 0x20u) {
        SB(S1 + 6u, V0 - 0x20u, 1EDF8);
        goto draw;
    }
    SB(S1 + 6u, 0u, 1EE00);
    ADD_WORD(STEP_WORD, 1u, 1EE0C);
    goto draw;
loader:
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1EE24);
    RCALL(F_LOADER_STATUS, 1EE2C);
    if ((V0 & 0xFFu) != 0u) goto draw;
    A0 = F_CHARACTER_TASK;
    RCALL(F_TASK_START_PARAMS, 1EE48);
    ADD_WORD(STEP_WORD, 1u, 1EE54);
    goto draw;
task_wait:
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1EE70);
    if (LH(S1 + 0x370u + 2u * LH(PLAY_TASK)) == 0x11u) SW(MODE_DONE, 1u, 1EE94);
draw:
    DRAW_TITLE(1EEAC);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 3: fade-out to the demonstration ---------------------------------------- */

enum {
    C_1EEC4 = PSX_KSPAN(0x1EEC4, 0x1EEFC, 1),
    C_1EEFC = PSX_KSPAN(0x1EEFC, 0x1EF10, 0),
    C_1EF10 = PSX_KSPAN(0x1EF10, 0x1EF20, 1),
    C_1EF20 = PSX_KSPAN(0x1EF20, 0x1EF30, 1),
};

/* Fades out by 0x20, then holds the level at 0 until the loader is idle
 * and selects game mode 6; the title is drawn every frame. */
PSX_ROUTINE(func_8001EEC4) {
    PSX_ENTER(func_8001EEC4);
    BLOCK(1EEC4);
    SP -= 24u;
    SAVE(16u, RA, 1EEC8);
    V0 = LBU(LEVEL_BYTE);
    if (V0 >= 0x20u) {
        SB(LEVEL_BYTE, V0 - 0x20u, 1EEE0);
        goto draw;
    }
    SB(LEVEL_BYTE, 0u, 1EEEC);
    RCALL(F_LOADER_STATUS, 1EEFC);
    if ((V0 & 0xFFu) != 0u) goto draw;
    A0 = 6;
    RCALL(F_MODE_SET, 1EF10);
draw:
    DRAW_TITLE(1EF20);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- The title's loading task ------------------------------------------------------ */

enum {
    C_1EF30 = PSX_KSPAN(0x1EF30, 0x1EF4C, 0),
    C_1EF4C = PSX_KSPAN(0x1EF4C, 0x1EF68, 1),
    C_1EF68 = PSX_KSPAN(0x1EF68, 0x1EF94, 2),
    C_1EF94 = PSX_KSPAN(0x1EF94, 0x1EFA4, 1),
    C_1EFA4 = PSX_KSPAN(0x1EFA4, 0x1EFBC, 1),
    C_1EFBC = PSX_KSPAN(0x1EFBC, 0x1EFD0, 2),
};

#define TITLE_PACK_ENTRY 0x800780F4u
#define IMAGE_PACK 0x801B0000u

/* On the task's own thread: the title's image pack queued and waited for,
 * then each image of the pack unpacked into VRAM, one per turn. */
PSX_ROUTINE(func_8001EF30) {
    PSX_ENTER(func_8001EF30);
    BLOCK(1EF30);
    SP -= 24u;
    SAVE(20u, RA, 1EF34);
    SAVE(16u, S0, 1EF38);
    A0 = TITLE_PACK_ENTRY;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 1EF4C);
    S0 = V0;
    if (LH(S0 + 6u) != 0u) goto images;
pending:
    YIELD_TO_MAIN(1EF68);
    if (LH(S0 + 6u) == 0u) goto pending;
images:
    S0 = IMAGE_PACK;
    if (LW(S0) == 0u) goto finish;
next_image:
    YIELD_TO_MAIN(1EF94);
    A0 = LW(S0);
    S0 += 4u;
    A1 = 1;
    RCALL(F_UNPACK_UPLOAD, 1EFA4);
    if (LW(S0) != 0u) goto next_image;
finish:
    RCALL(F_TASK_FINISH, 1EFBC);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- The title's drawing ----------------------------------------------------------- */

enum {
    C_1EFD0 = PSX_KSPAN(0x1EFD0, 0x1F02C, 3),
    C_1F02C = PSX_KSPAN(0x1F02C, 0x1F04C, 0),
    C_1F04C = PSX_KSPAN(0x1F04C, 0x1F05C, 1),
    C_1F05C = PSX_KSPAN(0x1F05C, 0x1F068, 0),
    C_1F068 = PSX_KSPAN(0x1F068, 0x1F0FC, 2),
    C_1F0FC = PSX_KSPAN(0x1F0FC, 0x1F124, 4),
};

#define TITLE_SPRITES 0x800796B4u
#define PROMPT 0x80079F84u

/* Five sprites of the list in entry 0 of table B, the prompt at (0x5E,
 * 0x78) when a0 is not 0, and a 320 x 256 background quad sampling 2 x 2
 * texels in entry 2 of table B; prompt and background at the level. */
PSX_ROUTINE(func_8001EFD0) {
    PSX_ENTER(func_8001EFD0);
    BLOCK(1EFD0);
    SP -= 48u;
    SAVE(32u, S0, 1EFD4);
    S0 = A0;
    SAVE(36u, S1, 1EFDC);
    S1 = LBU(LEVEL_BYTE);
    SAVE(44u, RA, 1EFE4);
    SAVE(40u, S2, 1EFE8);
    A0 = TITLE_SPRITES;
    A1 = 5;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 1F02C);
    if (S0 == 0u) goto background;
    A0 = PROMPT;
    A1 = 0x5Eu;
    A2 = 0x78u;
    A3 = 0;
    SW(SP + 16u, S1, 1F040);
    RCALL(F_SPRITE, 1F04C);
background:
    S2 = LW(FREE_PACKET);
    A0 = S2;
    RCALL(F_PACKET_HEADER, 1F05C);
    A0 = S2;
    A1 = 0;
    RCALL(F_SEMI, 1F068);
    SB(S2 + 4u, S1, 1F06C);
    SB(S2 + 5u, S1, 1F070);
    SB(S2 + 6u, S1, 1F074);
    SH(S2 + 8u, 0u, 1F078);
    SH(S2 + 0xAu, 0u, 1F07C);
    SB(S2 + 0xCu, 0u, 1F080);
    SB(S2 + 0xDu, 0u, 1F084);
    SH(S2 + 0xEu, 0x3B40u, 1F08C);
    SH(S2 + 0x10u, 0x140u, 1F094);
    SH(S2 + 0x12u, 0u, 1F098);
    SB(S2 + 0x14u, 1u, 1F0A0);
    SB(S2 + 0x15u, 0u, 1F0A4);
    SH(S2 + 0x16u, 0xDAu, 1F0AC);
    SH(S2 + 0x18u, 0u, 1F0B0);
    SH(S2 + 0x1Au, 0x100u, 1F0B8);
    SB(S2 + 0x1Cu, 0u, 1F0BC);
    SB(S2 + 0x1Du, 1u, 1F0C0);
    SH(S2 + 0x20u, 0x140u, 1F0C4);
    SH(S2 + 0x22u, 0x100u, 1F0C8);
    SB(S2 + 0x24u, 1u, 1F0CC);
    SB(S2 + 0x25u, 1u, 1F0D0);
    A0 = OT_B_FIRST() + 8u;
    A1 = S2;
    RCALL(F_LINK, 1F0FC);
    SW(FREE_PACKET, S2 + 0x28u, 1F104);
    LOAD(RA, 44u);
    LOAD(S2, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 48u;
    RETURN();
}

/* ---- The demonstration match ------------------------------------------------------- */

enum {
    C_1F124 = PSX_KSPAN(0x1F124, 0x1F158, 1),
    C_1F158 = PSX_KSPAN(0x1F158, 0x1F188, 0),
    C_1F188 = PSX_KSPAN(0x1F188, 0x1F194, 0),
    C_1F194 = PSX_KSPAN(0x1F194, 0x1F1C8, 2),
    C_1F1C8 = PSX_KSPAN(0x1F1C8, 0x1F20C, 1),
    C_1F20C = PSX_KSPAN(0x1F20C, 0x1F218, 0),
    C_1F218 = PSX_KSPAN(0x1F218, 0x1F264, 3),
    C_1F264 = PSX_KSPAN(0x1F264, 0x1F280, 0),
    C_1F280 = PSX_KSPAN(0x1F280, 0x1F300, 9),
    C_1F300 = PSX_KSPAN(0x1F300, 0x1F344, 3),
};

#define DEMO_SPRITES 0x8007969Cu
#define AUDIO_TASK_START 0x80023F7Cu

/* State 0 sets the round up; states 1 and 2 show the loading marker over a
 * black quad while the character data and sound tasks run; from state 3
 * the round runs, and a button outside 0x600 once play has begun, or the
 * second step after play, ends the mode. */
PSX_ROUTINE(func_8001F124) {
    PSX_ENTER(func_8001F124);
    BLOCK(1F124);
    SP -= 40u;
    SAVE(24u, S0, 1F128);
    S0 = MAIN;
    SAVE(28u, S1, 1F130);
    S1 = PLAY;
    SAVE(32u, RA, 1F138);
    V0 = LW(STATE_WORD);
    if (V0 == 1u) goto state1;
    if (V0 == 2u) goto state2;
    if (V0 != 0u) goto round;
    RCALL(S_DEMO_SETUP, 1F158);
    goto out;
state1:
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1F178);
    SW(SP + 20u, 0u, 1F17C);
    RCALL(F_FULL_QUAD, 1F188);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1F194);
    if (LH(S0 + 0x370u + 2u * LH(S1 + P_TASK)) != 0x11u) goto out;
    A0 = AUDIO_TASK_START;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 1F1C8);
    KEEP_TASK_INDEX(1F1CC, G(1F1C8));
    ADD_WORD(STATE_WORD, 1u, 1F1D8);
    goto out;
state2:
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1F1F8);
    SW(SP + 20u, 0u, 1F1FC);
    RCALL(F_FULL_QUAD, 1F20C);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1F218);
    if (LH(S0 + 0x370u + 2u * LH(S1 + P_TASK)) == 0x11u) ADD_WORD(STATE_WORD, 1u, 1F244);
    goto out;
round:
    RCALL(F_ROUND_HANDLER, 1F280);
    if (LHU(S1 + P_PHASE) == 0u) goto overlay;
    for (V1 = 0; V1 < 8u; ++V1)
        if (LW(PAD_NEW(V1)) & 0xF9FFu) goto pressed;
    goto overlay;
pressed:
    A0 = 0x1003u;
    RCALL(F_AUDIO, 1F264);
    SW(MODE_DONE, 1u, 1F270);
overlay:
    if (LHU(S0 + 4u) == 0u) goto end_test;
    A0 = DEMO_SPRITES;
    A1 = 2;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 1F300);
end_test:
    if (LHU(S1 + P_PHASE) == 2u && LHU(S1 + P_STEP) >= 2u) SW(MODE_DONE, 1u, 1F32C);
out:
    LOAD(RA, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

enum {
    C_1F344 = PSX_KSPAN(0x1F344, 0x1F370, 0),
    C_1F370 = PSX_KSPAN(0x1F370, 0x1F44C, 6),
    C_1F44C = PSX_KSPAN(0x1F44C, 0x1F478, 1),
    C_1F478 = PSX_KSPAN(0x1F478, 0x1F524, 8),
    C_1F524 = PSX_KSPAN(0x1F524, 0x1F56C, 10),
};

#define EXCLUDED_TYPES 0x800DB064u
#define NAME_BY_TYPE 0x80078B3Cu
#define DEFAULT_HALVES 0x80078124u
#define PRESENT_BITS 0x800DCCFBu

/* Four characters of distinct random types outside the exclusion mask, each
 * with its name, a random variant and the seven default values; the scene
 * moved on through 1..6 (back at 1 the stage handler flips between 1 and
 * 5), the round at phase, step and index 0, the rule byte 0x80, and the
 * character data task started; state 1. */
PSX_ROUTINE(func_8001F344) {
    PSX_ENTER(func_8001F344);
    BLOCK(1F344);
    SP -= 56u;
    SAVE(48u, RA, 1F348);
    SAVE(44u, S7, 1F34C);
    SAVE(40u, S6, 1F350);
    SAVE(36u, S5, 1F354);
    SAVE(32u, S4, 1F358);
    SAVE(28u, S3, 1F35C);
    SAVE(24u, S2, 1F360);
    SAVE(20u, S1, 1F364);
    SAVE(16u, S0, 1F368);
    RCALL(F_CLEAR_FRAMES, 1F370);
    S5 = PLAY;
    SB(S5 + P_COUNT, 4u, 1F378);
    SB(S5 + P_RULE, 0x80u, 1F380);
    PSX_DIV(LW(S5 + P_SCENE), 6u);
    MFHI(V0);
    V0 += 1u;
    SW(S5 + P_SCENE, V0, 1F3A4);
    if (V0 == 1u) SB(S5 + P_STAGE_HANDLER, LBU(S5 + P_STAGE_HANDLER) == 1u ? 5u : 1u, 1F3C0);
    S2 = (LW(EXCLUDED_TYPES) >> 2) & 0x3FFFu;
    SB(S5 + P_ROUND, 0u, 1F3D4);
    SH(S5 + P_STEP, 0u, 1F3D8);
    SH(S5 + P_PHASE, 0u, 1F3DC);
    S0 = 0;
    S1 = SIDES;
    S3 = CONTROLS;
    S4 = S5;
next_character:
    SH(S3 + 6u, 0u, 1F3F0);
    SB(S3 + 4u, 0x40u, 1F3F8);
    A0 = S2;
    RCALL(F_FREE_TYPE, 1F44C);
    S6 = (uint32_t)(int32_t)(int8_t)V0;
    SB(S1 + 0x15u, S6, 1F450);
    SB(S1 + 0x16u, LBU(NAME_BY_TYPE + S6), 1F45C);
    S2 |= 1u << (S6 & 31u);
    RCALL(F_RANDOM, 1F478);
    PSX_DIV(V0, 5u);
    MFHI(V0);
    SB(S1 + 0x17u, V0, 1F48C);
    SH(S4 + 0x00u, LHU(DEFAULT_HALVES + 0u), 1F498);
    SH(S4 + 0x08u, LHU(DEFAULT_HALVES + 2u), 1F4A4);
    SH(S4 + 0x10u, LHU(DEFAULT_HALVES + 4u), 1F4B0);
    SH(S4 + 0x18u, LHU(DEFAULT_HALVES + 6u), 1F4BC);
    SH(S4 + 0x28u, LHU(DEFAULT_HALVES + 8u), 1F4C8);
    SH(S4 + 0x20u, LHU(DEFAULT_HALVES + 10u), 1F4D4);
    SH(S4 + 0x30u, LHU(DEFAULT_HALVES + 12u), 1F4E0);
    SB(PRESENT_BITS, LBU(PRESENT_BITS) | (1u << (S0 & 31u)), 1F4F0);
    S0 += 1u;
    S1 += 24u;
    S3 += 20u;
    S4 += 2u;
    if (SLT(S0, 4u)) goto next_character;
    A0 = F_CHARACTER_TASK;
    RCALL(F_TASK_START_PARAMS, 1F524);
    ADD_WORD(STATE_WORD, 1u, 1F530);
    LOAD(RA, 48u);
    LOAD(S7, 44u);
    LOAD(S6, 40u);
    LOAD(S5, 36u);
    LOAD(S4, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 56u;
    RETURN();
}
