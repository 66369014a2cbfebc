/* Screen state machine A (game mode 10), the screen after a lost match: the
 * mode handler with its switch over five case stubs and the shared black
 * quad, ring effect and counter overlay; state 0 (the scene load), state 1
 * (the two-row choice), state 2 (the sliding sprite sequence and the way to
 * game mode 9), states 3 and 4 (the character display and the way to game
 * mode 7) and the counter text overlay.
 *
 * The handler and state 0 keep every block's address; the other states have
 * only their call returns, so their branches between them are plain jumps
 * and their loops are bounded by the record count. */
#include "screens.h"

#define MACHINE_A_BODY psx_alias_body_8001DCD4
#define STATE_TABLE 0x80010010u
#define COUNTER_WORD (PLAY + 0x38u) /* bits 0..6 the counter, bit 7 a unit taken */
#define SELECTED_ROW 0x1CE4u
#define ROW_TEXT_1 0x8009DD08u
#define ROW_TEXT_2 0x8009DD10u

/* ---- Mode handler ----------------------------------------------------------- */

enum {
    C_1DCD4 = PSX_KSPAN(0x1DCD4, 0x1DCF4, 1),
    C_1DCF4 = PSX_KSPAN(0x1DCF4, 0x1DD10, 0),
    C_1DD10 = PSX_KSPAN(0x1DD10, 0x1DD28, 1),
    C_1DD28 = PSX_KSPAN(0x1DD28, 0x1DD30, 0),
    C_1DD30 = PSX_KSPAN(0x1DD30, 0x1DD38, 0),
    C_1DD38 = PSX_KSPAN(0x1DD38, 0x1DD50, 1),
    C_1DD50 = PSX_KSPAN(0x1DD50, 0x1DD6C, 1),
    C_1DD6C = PSX_KSPAN(0x1DD6C, 0x1DD74, 0),
    C_1DD74 = PSX_KSPAN(0x1DD74, 0x1DD7C, 0),
    C_1DD7C = PSX_KSPAN(0x1DD7C, 0x1DD84, 0),
    C_1DD84 = PSX_KSPAN(0x1DD84, 0x1DD8C, 0),
    C_1DD8C = PSX_KSPAN(0x1DD8C, 0x1DD94, 0),
    C_1DD94 = PSX_KSPAN(0x1DD94, 0x1DD9C, 0),
    C_1DD9C = PSX_KSPAN(0x1DD9C, 0x1DDA4, 0),
    C_1DDA4 = PSX_KSPAN(0x1DDA4, 0x1DDAC, 0),
    C_1DDAC = PSX_KSPAN(0x1DDAC, 0x1DDB4, 0),
    C_1DDB4 = PSX_KSPAN(0x1DDB4, 0x1DDC8, 2),
};

/* One frame: outside state 0 a black quad, and in states below 3 (signed)
 * the ring effect and the counter overlay; then the state's case through
 * the jump table while the state is at most 4 (unsigned). */
PSX_ROUTINE(func_8001DCD4) {
    PSX_ENTER(func_8001DCD4);
    BLOCK(1DCD4);
    SP -= 32u;
    SAVE(24u, S0, 1DCD8);
    SAVE(28u, RA, 1DCDC);
    S0 = PLAY;
    V0 = LW(STATE_WORD);
    RIF(V0 == 0u, 1DD38, 1DCF4);
    RBLOCK(1DCF4);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1DD00);
    SW(SP + 20u, 0u, 1DD04);
    RCALL(F_FULL_QUAD, 1DD10);
    V0 = LW(STATE_WORD);
    RIF(!SLT(V0, 3u), 1DD38, 1DD28);
    RBLOCK(1DD28);
    RCALL(F_RING_EFFECT, 1DD30);
    A0 = S0;
    RCALL(0x8001E4ECu, 1DD38);
    V1 = LW(STATE_WORD);
    RIF(V1 > 4u, 1DDB4, 1DD50);
    RBLOCK(1DD50);
    V0 = LW(STATE_TABLE + (V1 << 2));
    PSX_JUMP(V0);
    /* The cases' return points and the exit belong to the shared body. */
    ALIAS_AT(MACHINE_A_BODY, 1DD74);
    ALIAS_AT(MACHINE_A_BODY, 1DD84);
    ALIAS_AT(MACHINE_A_BODY, 1DD94);
    ALIAS_AT(MACHINE_A_BODY, 1DDA4);
    ALIAS_AT(MACHINE_A_BODY, 1DDB4);
}

/* The five cases and the exit: each calls its state's handler with the
 * play state block, the first four then jump to the exit. */
PSX_ALIAS_ROUTINE(psx_alias_body_8001DCD4) {
    PSX_ALIAS_ENTER(psx_alias_body_8001DCD4);
    PSX_EXIT();

    RBLOCK(1DD6C);
    A0 = S0;
    RCALL(0x8001DDC8u, 1DD74);
    RGOTO(1DDB4);
    RBLOCK(1DD7C);
    A0 = S0;
    RCALL(0x8001DF4Cu, 1DD84);
    RGOTO(1DDB4);
    RBLOCK(1DD8C);
    A0 = S0;
    RCALL(0x8001E1A4u, 1DD94);
    RGOTO(1DDB4);
    RBLOCK(1DD9C);
    A0 = S0;
    RCALL(0x8001E5E4u, 1DDA4);
    RGOTO(1DDB4);
    RBLOCK(1DDAC);
    A0 = S0;
    RCALL(0x8001E70Cu, 1DDB4);
    LOAD(RA, 28u);
    LOAD(S0, 24u);
    SP += 32u;
    RETURN();
}

/* ---- State 0: scene load ---------------------------------------------------- */

enum {
    C_1DDC8 = PSX_KSPAN(0x1DDC8, 0x1DDF4, 1),
    C_1DDF4 = PSX_KSPAN(0x1DDF4, 0x1DDFC, 0),
    C_1DDFC = PSX_KSPAN(0x1DDFC, 0x1DE24, 2),
    C_1DE24 = PSX_KSPAN(0x1DE24, 0x1DE44, 1),
    C_1DE44 = PSX_KSPAN(0x1DE44, 0x1DE4C, 0),
    C_1DE4C = PSX_KSPAN(0x1DE4C, 0x1DE58, 0),
    C_1DE58 = PSX_KSPAN(0x1DE58, 0x1DE60, 0),
    C_1DE60 = PSX_KSPAN(0x1DE60, 0x1DE74, 0),
    C_1DE74 = PSX_KSPAN(0x1DE74, 0x1DE80, 0),
    C_1DE80 = PSX_KSPAN(0x1DE80, 0x1DEC8, 0),
    C_1DEC8 = PSX_KSPAN(0x1DEC8, 0x1DED8, 0),
    C_1DED8 = PSX_KSPAN(0x1DED8, 0x1DEEC, 0),
    C_1DEEC = PSX_KSPAN(0x1DEEC, 0x1DF00, 0),
    C_1DF00 = PSX_KSPAN(0x1DF00, 0x1DF30, 2),
    C_1DF30 = PSX_KSPAN(0x1DF30, 0x1DF4C, 4),
};

#define SCENE_SOUNDS_BY_TYPE 0x800803B8u

/* First frame: frame areas cleared and the sound of character 0's type.
 * Then, once the loader is idle: character 0 bound to the data block at
 * 0x80130000 with motion 0x3F, the camera set, the two row texts rendered
 * into VRAM, the first row selected while the counter is not 0; state 1. */
PSX_ROUTINE(func_8001DDC8) {
    PSX_ENTER(func_8001DDC8);
    BLOCK(1DDC8);
    SP -= 32u;
    SAVE(24u, S2, 1DDCC);
    S2 = A0;
    SAVE(28u, RA, 1DDD4);
    SAVE(20u, S1, 1DDD8);
    SAVE(16u, S0, 1DDDC);
    S1 = MAIN;
    V0 = LW(STEP_WORD);
    RIF(V0 != 0u, 1DE44, 1DDF4);
    RBLOCK(1DDF4);
    RCALL(F_CLEAR_FRAMES, 1DDFC);
    V0 = LB(SIDE0_TYPE);
    A0 = LHU(SCENE_SOUNDS_BY_TYPE + 2u * V0);
    RCALL(F_AUDIO, 1DE24);
    ADD_WORD(STEP_WORD, 1u, 1DE34);
    RGOTO(1DF30);
    RBLOCK(1DE44);
    RCALL(F_LOADER_STATUS, 1DE4C);
    RIF((V0 & 0xFFu) != 0u, 1DF30, 1DE58);
    RBLOCK(1DE58);
    RCALL(F_CLEAR_FRAMES, 1DE60);
    A0 = REC(0u);
    A1 = 0x80130000u;
    RCALL(F_BIND_MODEL, 1DE74);
    A0 = REC(0u);
    A1 = 0x3Fu;
    RCALL(F_GLOBAL_MOTION, 1DE80);
    SW(CAM_PITCH, 0x100u, 1DE88);
    SW(CAM_DISTANCE, 0xC80u, 1DE90);
    SW(CAM_TARGET_X, 0x260u, 1DE98);
    SW(CAM_YAW, 0u, 1DE9C);
    SW(CAM_TARGET_Y, 0xFFFFFE00u, 1DEA4);
    SW(CAM_TARGET_Z, 0u, 1DEA8);
    A0 = S1 + 0x1FCu;
    RCALL(F_CAMERA_PLACE, 1DEC8);
    A0 = A1 = A2 = 0x400u;
    RCALL(F_BG_COLOUR, 1DED8);
    A0 = ROW_TEXT_1;
    A1 = 0x380u;
    A2 = 0x1A0u;
    RCALL(F_TEXT_RENDER, 1DEEC);
    A0 = ROW_TEXT_2;
    A1 = 0x380u;
    A2 = 0x1B0u;
    RCALL(F_TEXT_RENDER, 1DF00);
    V0 = LW(S2 + 0x38u) & 0x7Fu;
    SB(S2 + SELECTED_ROW, V0 == 0u, 1DF10);
    SW(STEP_WORD, 0u, 1DF18);
    ADD_WORD(STATE_WORD, 1u, 1DF24);
    RBLOCK(1DF30);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 1: two-row choice ------------------------------------------------ */

enum {
    C_1DF4C = PSX_KSPAN(0x1DF4C, 0x1DF84, 1),
    C_1DF84 = PSX_KSPAN(0x1DF84, 0x1DF98, 0),
    C_1DF98 = PSX_KSPAN(0x1DF98, 0x1DFA8, 0),
    C_1DFA8 = PSX_KSPAN(0x1DFA8, 0x1DFBC, 0),
    C_1DFBC = PSX_KSPAN(0x1DFBC, 0x1DFF4, 2),
    C_1DFF4 = PSX_KSPAN(0x1DFF4, 0x1DFFC, 0),
    C_1DFFC = PSX_KSPAN(0x1DFFC, 0x1E020, 1),
    C_1E020 = PSX_KSPAN(0x1E020, 0x1E034, 0),
    C_1E034 = PSX_KSPAN(0x1E034, 0x1E060, 1),
    C_1E060 = PSX_KSPAN(0x1E060, 0x1E068, 0),
    C_1E068 = PSX_KSPAN(0x1E068, 0x1E078, 0),
    C_1E078 = PSX_KSPAN(0x1E078, 0x1E0E8, 2),
    C_1E0E8 = PSX_KSPAN(0x1E0E8, 0x1E108, 1),
    C_1E108 = PSX_KSPAN(0x1E108, 0x1E114, 0),
    C_1E114 = PSX_KSPAN(0x1E114, 0x1E180, 3),
    C_1E180 = PSX_KSPAN(0x1E180, 0x1E1A4, 3),
};

#define STATE3_TASK 0x8004D09Cu

/* The first row (while the counter is not 0) and the second row drawn from
 * their VRAM lines; confirm takes a unit for the first row (state 2) or,
 * for the second, game mode 0xC from stage 5 on, else releases character
 * 0 and starts the display task (state 3); a move bit toggles the row
 * while the counter is not 0. The blue bar shows the row every frame. */
PSX_ROUTINE(func_8001DF4C) {
    PSX_ENTER(func_8001DF4C);
    BLOCK(1DF4C);
    SP -= 32u;
    SAVE(20u, S1, 1DF50);
    S1 = A0;
    SAVE(24u, RA, 1DF58);
    SAVE(16u, S0, 1DF5C);
    V0 = LW(S1 + 0x38u) & 0x7Fu;
    if (V0 == 0u) goto second_row;
    A0 = ROW_TEXT_1;
    RCALL(F_GLYPH_COUNT, 1DF84);
    A0 = V0;
    A1 = 16;
    A2 = 0x28u;
    A3 = 0x1A0u;
    RCALL(F_TEXT_DRAW, 1DF98);
second_row:
    A0 = ROW_TEXT_2;
    RCALL(F_GLYPH_COUNT, 1DFA8);
    A0 = V0;
    A1 = 16;
    A2 = 0x48u;
    A3 = 0x1B0u;
    RCALL(F_TEXT_DRAW, 1DFBC);
    V1 = LW(PAD_NEW(0));
    if ((V1 & 0x40u) == 0u) goto moves;
    SW(STEP_WORD, 0u, 1DFD0);
    V0 = LBU(S1 + SELECTED_ROW);
    if (V0 == 0u) goto first_row;
    A0 = 0xFu;
    RCALL(F_AUDIO, 1DFF4);
    A0 = 0x1003u;
    RCALL(F_AUDIO, 1DFFC);
    V0 = LBU(S1 + P_STAGE);
    if (V0 >= 5u) goto to_winner;
    A0 = REC(0u);
    RCALL(F_RELEASE, 1E020);
    A0 = STATE3_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 1E034);
    KEEP_TASK_INDEX(1E038, G(1E034));
    ADD_WORD(STATE_WORD, 2u, 1E048);
    goto bar;
to_winner:
    A0 = S1;
    RCALL(R_RELEASE_ALL, 1E060);
    A0 = 0xCu;
    RCALL(F_MODE_SET, 1E068);
    goto bar;
first_row:
    A0 = 0x1003u;
    RCALL(F_AUDIO, 1E078);
    V0 = LW(S1 + 0x38u);
    V1 = ((V0 - 1u) & 0x7Fu) | 0x80u;
    SW(S1 + 0x38u, (V0 & 0xFFFFFF00u) | V1, 1E094);
    SW(FRAME_TIMER_WORD, 0xF0u, 1E09C);
    ADD_WORD(STATE_WORD, 1u, 1E0A8);
    goto bar;
moves:
    if ((V1 & 0x5000u) == 0u) goto bar;
    if ((LW(S1 + 0x38u) & 0x7Fu) == 0u) goto bar;
    A0 = 0x1002u;
    RCALL(F_AUDIO, 1E0E8);
    V0 = LBU(S1 + SELECTED_ROW) ^ 1u;
    SB(S1 + SELECTED_ROW, V0, 1E0F4);
bar:
    psx_cpu_charge(PSX_KCOST(3, 1));
    S0 = LW(FREE_PACKET);
    A0 = S0;
    RCALL(F_RECT_HEADER, 1E108);
    A0 = S0;
    A1 = 1;
    RCALL(F_SEMI, 1E114);
    SB(S0 + 6u, 0xFFu, 1E118);
    SB(S0 + 4u, 0u, 1E11C);
    SB(S0 + 5u, 0u, 1E120);
    SH(S0 + 8u, 8u, 1E128);
    SH(S0 + 0xCu, 0x7Fu, 1E130);
    SH(S0 + 0xEu, 0xFu, 1E138);
    V0 = LBU(S1 + SELECTED_ROW);
    SH(S0 + 0xAu, 40u + 32u * V0, 1E150);
    A0 = OT_A_FIRST() + 4u;
    A1 = S0;
    RCALL(F_LINK, 1E180);
    SW(FREE_PACKET, S0 + 16u, 1E188);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 2: sliding sprites and the way to game mode 9 ------------------ */

enum {
    C_1E1A4 = PSX_KSPAN(0x1E1A4, 0x1E22C, 4),
    C_1E22C = PSX_KSPAN(0x1E22C, 0x1E248, 1),
    C_1E248 = PSX_KSPAN(0x1E248, 0x1E298, 1),
    C_1E298 = PSX_KSPAN(0x1E298, 0x1E308, 3),
    C_1E308 = PSX_KSPAN(0x1E308, 0x1E358, 3),
    C_1E358 = PSX_KSPAN(0x1E358, 0x1E360, 0),
    C_1E360 = PSX_KSPAN(0x1E360, 0x1E388, 1),
    C_1E388 = PSX_KSPAN(0x1E388, 0x1E39C, 0),
    C_1E39C = PSX_KSPAN(0x1E39C, 0x1E3A4, 0),
    C_1E3A4 = PSX_KSPAN(0x1E3A4, 0x1E3AC, 0),
    C_1E3AC = PSX_KSPAN(0x1E3AC, 0x1E3B4, 0),
    C_1E3B4 = PSX_KSPAN(0x1E3B4, 0x1E3C8, 0),
    C_1E3C8 = PSX_KSPAN(0x1E3C8, 0x1E434, 5),
    C_1E434 = PSX_KSPAN(0x1E434, 0x1E44C, 0),
    C_1E44C = PSX_KSPAN(0x1E44C, 0x1E47C, 7),
};

#define CHOSEN_INDEX 0x8009DDB4u
#define TYPE_SOUNDS 0x800803D4u  /* 4 bytes a type */
#define CHOSEN_SOUNDS 0x8008040Cu
#define CHOSEN_SOUNDS_2 0x80080418u
#define MODE9_TEXT 0x80079FA4u
#define P_STEP_TIMER P_COUNTDOWN

/* The sliding sprite rises 32 lines a frame to 0x80 while a timed sequence
 * of audio requests runs (one by character 0's type, two by an index that
 * is random, or 5 once the counter is out); confirm or a time-out ends it,
 * and once the loader is idle the screen hands over to game mode 9 in its
 * state 3. */
PSX_ROUTINE(func_8001E1A4) {
    PSX_ENTER(func_8001E1A4);
    BLOCK(1E1A4);
    SP -= 40u;
    SAVE(28u, S3, 1E1A8);
    S3 = SIDES;
    SAVE(16u, S0, 1E1B0);
    S0 = A0;
    SAVE(32u, RA, 1E1B8);
    SAVE(24u, S2, 1E1BC);
    SAVE(20u, S1, 1E1C0);
    S1 = LW(FRAME_TIMER_WORD) - 32u;
    if (SLT(S1, 128u)) S1 = 128u;
    T0 = LB(S3 + 0x15u);
    V1 = LW(STEP_WORD);
    SW(FRAME_TIMER_WORD, S1, 1E1EC);
    S2 = (LW(FRAME_COUNTER) >> 1) & 3u;
    if (V1 == 1u) goto step1;
    if (V1 == 2u) goto step2;
    if (V1 == 3u) goto step3;
    if (V1 != 0u) goto hand_over;
    A0 = LHU(TYPE_SOUNDS + 4u * T0);
    RCALL(F_AUDIO, 1E22C);
    if ((LW(S0 + 0x38u) & 0x7Fu) == 0u) {
        V0 = 5;
        goto chosen;
    }
    RCALL(F_RANDOM, 1E248);
    PSX_DIV(V0, 5u);
    MFHI(V0);
chosen:
    SW(CHOSEN_INDEX, V0, 1E274);
    A0 = LHU(CHOSEN_SOUNDS + 2u * V0);
    RCALL(F_AUDIO, 1E298);
    SW(S0 + P_STEP_TIMER, 0u, 1E29C);
    ADD_WORD(STEP_WORD, 1u, 1E2A8);
    goto sprites;
step1:
    if (SLT(LW(S0 + P_STEP_TIMER), 46u)) goto sprites;
    SW(S0 + P_STEP_TIMER, 0u, 1E2C4);
    ADD_WORD(STEP_WORD, 1u, 1E2D0);
    goto sprites;
step2:
    if (SLT(LW(S0 + P_STEP_TIMER), 31u)) goto sprites;
    A0 = LHU(CHOSEN_SOUNDS_2 + 2u * LW(CHOSEN_INDEX));
    RCALL(F_AUDIO, 1E308);
    SW(S0 + P_STEP_TIMER, 0u, 1E30C);
    ADD_WORD(STEP_WORD, 1u, 1E318);
    goto sprites;
step3:
    V0 = LW(S0 + P_STEP_TIMER);
    if (!SLT(V0, 46u)) S2 = 0;
    if (SLT(V0, 91u) && (LW(PAD_NEW(0)) & 0x40u) == 0u) goto sprites;
    A0 = 0xFu;
    RCALL(F_AUDIO, 1E358);
    A0 = 0xF070u;
    RCALL(F_AUDIO, 1E360);
    ADD_WORD(STEP_WORD, 1u, 1E36C);
    goto sprites;
hand_over:
    S2 = 0;
    RCALL(F_LOADER_STATUS, 1E388);
    if ((V0 & 0xFFu) != 0u) goto sprites;
    A0 = 0x101u;
    RCALL(F_AUDIO, 1E39C);
    RCALL(F_CLEAR_FRAMES, 1E3A4);
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 1E3AC);
    A0 = REC(0u);
    RCALL(F_RELEASE, 1E3B4);
    A0 = MODE9_TEXT;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 1E3C8);
    V0 = LBU(S0 + P_METER);
    SB(S0 + P_METER, V0 < 25u ? 0u : V0 - 24u, 1E3E0);
    for (V1 = 1; V1 < 4u; ++V1) {
        V0 = LBU(SIDE(V1) + 0x17u);
        if (V0 != 0u) SB(SIDE(V1) + 0x17u, V0 - 1u, 1E400);
    }
    A0 = 9;
    RCALL(F_MODE_SET, 1E434);
    SW(STATE_WORD, 3u, 1E43C);
sprites:
    A0 = S1;
    A1 = S2;
    RCALL(0x8001E47Cu, 1E44C);
    ADD_WORD(S0 + P_STEP_TIMER, 1u, 1E458);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

enum {
    C_1E47C = PSX_KSPAN(0x1E47C, 0x1E4B8, 1),
    C_1E4B8 = PSX_KSPAN(0x1E4B8, 0x1E4D8, 0),
    C_1E4D8 = PSX_KSPAN(0x1E4D8, 0x1E4EC, 2),
};

#define SLIDING_SPRITES 0x80079E04u

/* The sliding sprite at (0xD4, a0) and, for a frame number a1 of 1..3, the
 * animated one 40 lines lower at x 0xF4. */
PSX_ROUTINE(func_8001E47C) {
    PSX_ENTER(func_8001E47C);
    BLOCK(1E47C);
    SP -= 32u;
    SAVE(24u, S0, 1E480);
    S0 = A0;
    SAVE(28u, RA, 1E488);
    if (A1 == 0u) goto fixed;
    A0 = SLIDING_SPRITES + 8u * A1;
    A1 = 0xF4u;
    A2 = S0 + 40u;
    A3 = 0;
    SW(SP + 16u, 0x80u, 1E4AC);
    RCALL(F_SPRITE, 1E4B8);
fixed:
    A0 = SLIDING_SPRITES;
    A1 = 0xD4u;
    A2 = S0;
    A3 = 0;
    SW(SP + 16u, 0x80u, 1E4CC);
    RCALL(F_SPRITE, 1E4D8);
    LOAD(RA, 28u);
    LOAD(S0, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Counter text overlay ---------------------------------------------------- */

enum {
    C_1E4EC = PSX_KSPAN(0x1E4EC, 0x1E548, 2),
    C_1E548 = PSX_KSPAN(0x1E548, 0x1E558, 1),
    C_1E558 = PSX_KSPAN(0x1E558, 0x1E564, 0),
    C_1E564 = PSX_KSPAN(0x1E564, 0x1E5C4, 2),
    C_1E5C4 = PSX_KSPAN(0x1E5C4, 0x1E5E4, 2),
};

#define OVERLAY_TEXT 0x80010000u

/* The counter's digit (counter + 0x30, unbounded) and, below 2, a space
 * patched into the game's short text, which is drawn at (0xF8, 0xD8) over a
 * dark box of 62 x 7. */
PSX_ROUTINE(func_8001E4EC) {
    PSX_ENTER(func_8001E4EC);
    BLOCK(1E4EC);
    SP -= 24u;
    SAVE(20u, RA, 1E4F0);
    SAVE(16u, S0, 1E4F4);
    V0 = (LBU(A0 + 0x38u) & 0x7Fu) + 0x30u;
    SB(OVERLAY_TEXT + 8u, V0, 1E504);
    V0 = LW(A0 + 0x38u) & 0x7Fu;
    if (V0 < 2u) SB(OVERLAY_TEXT + 6u, 0x20u, 1E520);
    A0 = OVERLAY_TEXT;
    A1 = 0xF8u;
    A2 = 0xD8u;
    A3 = 9;
    RCALL(F_TEXT_FONT, 1E548);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    RCALL(F_RECT_HEADER, 1E558);
    A0 = S0;
    A1 = 1;
    RCALL(F_SEMI, 1E564);
    SH(S0 + 8u, 0xF8u, 1E568);
    SH(S0 + 0xAu, 0xD8u, 1E570);
    SH(S0 + 0xCu, 0x3Eu, 1E578);
    SB(S0 + 4u, 0u, 1E57C);
    SB(S0 + 5u, 0u, 1E580);
    SB(S0 + 6u, 0u, 1E584);
    SH(S0 + 0xEu, 7u, 1E58C);
    A0 = OT_A_FIRST() + 4u;
    A1 = S0;
    RCALL(F_LINK, 1E5C4);
    SW(FREE_PACKET, S0 + 16u, 1E5CC);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 3: task wait and character display set-up ----------------------- */

enum {
    C_1E5E4 = PSX_KSPAN(0x1E5E4, 0x1E610, 1),
    C_1E610 = PSX_KSPAN(0x1E610, 0x1E65C, 4),
    C_1E65C = PSX_KSPAN(0x1E65C, 0x1E6C4, 3),
    C_1E6C4 = PSX_KSPAN(0x1E6C4, 0x1E6CC, 0),
    C_1E6CC = PSX_KSPAN(0x1E6CC, 0x1E70C, 3),
};

#define DISPLAY_SOUNDS 0x80080424u
#define SCENE_READY 0x8009DD2Eu

/* Step 0: the marker while the display task runs, then the sound of
 * character 0's type; step 1: one frame; step 2: once the scene flag is
 * set, level 0, the display scene set up and drawn once, the display
 * count cleared; state 4. */
PSX_ROUTINE(func_8001E5E4) {
    PSX_ENTER(func_8001E5E4);
    BLOCK(1E5E4);
    SP -= 24u;
    SAVE(16u, S0, 1E5E8);
    S0 = MAIN;
    SAVE(20u, RA, 1E5F0);
    V1 = LW(STEP_WORD);
    if (V1 == 1u) goto step1;
    if (V1 == 2u) goto step2;
    if (V1 != 0u) goto out;
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1E610);
    V0 = LH(S0 + 0x370u + 2u * LH(PLAY_TASK));
    if (V0 != 0x11u) goto out;
    A0 = LHU(DISPLAY_SOUNDS + 2u * LB(SIDE0_TYPE));
    RCALL(F_AUDIO, 1E65C);
    ADD_WORD(STEP_WORD, 1u, 1E668);
    goto out;
step1:
    SW(STEP_WORD, 2u, 1E678);
    goto out;
step2:
    if (LH(SCENE_READY) == 0u) goto out;
    SB(LEVEL_BYTE, 0u, 1E6A8);
    A0 = 2;
    RCALL(F_DISPLAY_SCENE, 1E6C4);
    RCALL(F_STAGE_LIGHTS, 1E6CC);
    V0 = LW(RECORD0_PARTS);
    SH(V0 + 0x50u, 0u, 1E6D4);
    SW(STEP_WORD, 0u, 1E6DC);
    ADD_WORD(STATE_WORD, 1u, 1E6E8);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 4: character display and the way to game mode 7 ---------------- */

enum {
    C_1E70C = PSX_KSPAN(0x1E70C, 0x1E748, 1),
    C_1E748 = PSX_KSPAN(0x1E748, 0x1E75C, 0),
    C_1E75C = PSX_KSPAN(0x1E75C, 0x1E780, 1),
    C_1E780 = PSX_KSPAN(0x1E780, 0x1E7F0, 4),
    C_1E7F0 = PSX_KSPAN(0x1E7F0, 0x1E810, 0),
    C_1E810 = PSX_KSPAN(0x1E810, 0x1E820, 0),
    C_1E820 = PSX_KSPAN(0x1E820, 0x1E88C, 3),
    C_1E88C = PSX_KSPAN(0x1E88C, 0x1E8F4, 3),
    C_1E8F4 = PSX_KSPAN(0x1E8F4, 0x1E908, 0),
    C_1E908 = PSX_KSPAN(0x1E908, 0x1E940, 0),
    C_1E940 = PSX_KSPAN(0x1E940, 0x1E97C, 1),
    C_1E97C = PSX_KSPAN(0x1E97C, 0x1E9A4, 0),
    C_1E9A4 = PSX_KSPAN(0x1E9A4, 0x1E9B8, 0),
    C_1E9B8 = PSX_KSPAN(0x1E9B8, 0x1E9C0, 0),
    C_1E9C0 = PSX_KSPAN(0x1E9C0, 0x1E9DC, 4),
};

#define CHANNEL_WORDS 0x800EB2E8u /* 12-byte entries */

/* Step 0: the character animates on a frame count (held at frame 0 below
 * 115, camera track 3 at 255, motion 5 at 400) while the level rises by 2;
 * count 510 or a pad bit of 0x840 sets full level. Step 1: level down by 1
 * to 64, audio 7, a pause of 60. Step 2: the pause, the level down by 2 to
 * 0, then every record released and the three-type task started. Step 3:
 * its end, audio 0xF070. Then, once the loader is idle, character 0's award
 * booked and game mode 7. */
PSX_ROUTINE(func_8001E70C) {
    PSX_ENTER(func_8001E70C);
    BLOCK(1E70C);
    SP -= 40u;
    SAVE(28u, S1, 1E710);
    S1 = MAIN;
    SAVE(32u, S2, 1E718);
    S2 = REC(0u);
    SAVE(36u, RA, 1E720);
    SAVE(24u, S0, 1E724);
    V0 = LW(STEP_WORD);
    if (!SLT(V0, 3u)) goto marker;
    RCALL(F_STAGE_LIGHTS, 1E748);
    goto sprites;
marker:
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1E75C);
sprites:
    V0 = LW(STEP_WORD);
    if (!SLT(1u, V0)) goto steps;
    A0 = 0x80u;
    RCALL(0x8001E9DCu, 1E780);
    V0 = LW(STEP_WORD);
steps:
    if (V0 == 0u) goto animate;
    if (V0 == 1u) goto fade_down;
    if (V0 == 2u) goto pause;
    if (V0 == 3u) goto task_wait;
    RCALL(F_LOADER_STATUS, 1E9A4);
    if ((V0 & 0xFFu) != 0u) goto out;
    A0 = 0;
    RCALL(R_ADD_AWARD, 1E9B8);
    A0 = 7;
    RCALL(F_MODE_SET, 1E9C0);
    goto out;
animate:
    V0 = LB(LEVEL_BYTE);
    if (!SLT(V0, 0u)) SB(LEVEL_BYTE, V0 + 2u, 1E7B0);
    V1 = LW(RECORD0_PARTS);
    S0 = LH(V1 + 0x50u);
    SH(V1 + 0x50u, S0 + 1u, 1E7C4);
    if (!SLT(S0, 115u)) goto events;
    A0 = S2;
    A1 = 0;
    RCALL(F_MOTION_FRAME, 1E7F0);
events:
    if (S0 == 255u) goto track;
    if (S0 != 400u) goto end_test;
    A0 = S2;
    A1 = 5;
    RCALL(F_OWN_MOTION, 1E810);
    goto end_test;
track:
    A0 = 3;
    RCALL(F_CAMERA_TRACK, 1E820);
end_test:
    if (SLT(S0, 510u) && (LW(PAD_NEW(0)) & 0x840u) == 0u) goto out;
    SB(LEVEL_BYTE, 0x80u, 1E854);
    ADD_WORD(STEP_WORD, 1u, 1E860);
    goto out;
fade_down:
    V0 = LBU(LEVEL_BYTE);
    if (V0 < 65u) goto pause_start;
    SB(LEVEL_BYTE, V0 - 1u, 1E878);
    goto out;
pause_start:
    A0 = 7;
    RCALL(F_AUDIO, 1E88C);
    SH(LW(RECORD0_PARTS) + 0x50u, 60u, 1E89C);
    ADD_WORD(STEP_WORD, 1u, 1E8A8);
    goto out;
pause:
    V1 = LW(RECORD0_PARTS);
    V0 = LH(V1 + 0x50u);
    if (V0 != 0u) {
        SH(V1 + 0x50u, V0 - 1u, 1E8C4);
        goto out;
    }
    V0 = LBU(LEVEL_BYTE);
    if (V0 != 0u) {
        SB(LEVEL_BYTE, (V0 + 254u) & 0xFFu, 1E8DC);
        goto out;
    }
    A0 = S2;
    RCALL(F_RELEASE, 1E8F4);
    S0 = 0;
release_next:
    A0 = S2 + 0x80u * S0;
    RCALL(F_RELEASE, 1E908);
    S0 += 1u;
    if (SLT(S0, 48u)) goto release_next;
    for (V0 = 3; V0 < 8u; ++V0) SW(CHANNEL_WORDS + 12u * V0, 0u, 1E91C);
    RCALL(F_THREE_TYPES_TASK, 1E940);
    ADD_WORD(STEP_WORD, 1u, 1E94C);
    goto out;
task_wait:
    V0 = LH(S1 + 0x370u + 2u * LH(PLAY_TASK));
    if (V0 != 0x11u) goto out;
    A0 = 0xF070u;
    RCALL(F_AUDIO, 1E97C);
    ADD_WORD(STEP_WORD, 1u, 1E988);
out:
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

enum {
    C_1E9DC = PSX_KSPAN(0x1E9DC, 0x1EA28, 0),
    C_1EA28 = PSX_KSPAN(0x1EA28, 0x1EA50, 0),
    C_1EA50 = PSX_KSPAN(0x1EA50, 0x1EA6C, 4),
};

#define SHADED_PAIR 0x80079E94u

/* Two sprites of 0x68 x 16 at (0x84, 0x70) and (0x10C, 0x70), every corner
 * at grey level a0 (its low byte). */
PSX_ROUTINE(func_8001E9DC) {
    PSX_ENTER(func_8001E9DC);
    BLOCK(1E9DC);
    SP -= 56u;
    SAVE(48u, S2, 1E9E0);
    SAVE(44u, S1, 1E9E4);
    SAVE(40u, S0, 1E9E8);
    SAVE(52u, RA, 1E9EC);
    S0 = A0 & 0xFFu;
    SW(SP + 16u, 16u, 1E9F8);
    SW(SP + 20u, S0, 1E9FC);
    SW(SP + 24u, S0, 1EA00);
    SW(SP + 28u, S0, 1EA04);
    SW(SP + 32u, S0, 1EA08);
    A0 = SHADED_PAIR;
    A1 = 0x84u;
    A2 = 0x70u;
    A3 = 0x68u;
    RCALL(F_SHADED_SPRITE, 1EA28);
    SW(SP + 16u, 16u, 1EA2C);
    SW(SP + 20u, S0, 1EA30);
    SW(SP + 24u, S0, 1EA34);
    SW(SP + 28u, S0, 1EA38);
    SW(SP + 32u, S0, 1EA3C);
    A0 = SHADED_PAIR + 8u;
    A1 = 0x10Cu;
    A2 = 0x70u;
    A3 = 0x68u;
    RCALL(F_SHADED_SPRITE, 1EA50);
    LOAD(RA, 52u);
    LOAD(S2, 48u);
    LOAD(S1, 44u);
    LOAD(S0, 40u);
    SP += 56u;
    RETURN();
}
