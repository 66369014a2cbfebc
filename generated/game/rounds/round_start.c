/* A round's run-up: the round start of game mode 4, the phase-0 step
 * dispatcher, round steps 0 and 1 (clear the screen, start loading, wait on
 * the loading card), step 2 (the round's set-up over two frames, with
 * colour variants for repeated character types) and step 3 (the ready
 * countdown that hands over to play). */
#include "rounds.h"

/* ---- Round start ------------------------------------------------------------ */

enum {
    C_1A3B4 = PSX_KSPAN(0x1A3B4, 0x1A3E0, 0),
    C_1A3E0 = PSX_KSPAN(0x1A3E0, 0x1A408, 2),
};

/* A black quad, round step and phase 0, and the mode's end word raised:
 * game mode 4 hands over to mode 5. */
PSX_ROUTINE(func_8001A3B4) {
    PSX_ENTER(func_8001A3B4);
    BLOCK(1A3B4);
    SP -= 32u;
    SAVE(24u, S0, 1A3B8);
    S0 = A0;
    SAVE(28u, RA, 1A3C0);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1A3D4);
    SW(SP + 20u, 0u, 1A3D8);
    RCALL(F_FULL_QUAD, 1A3E0);
    SH(S0 + P_STEP, 0u, 1A3E0);
    SH(S0 + P_PHASE, 0u, 1A3E4);
    SW(MODE_DONE, 1u, 1A3F0);
    LOAD(RA, 28u);
    LOAD(S0, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Round phase 0: the step dispatcher --------------------------------- */

enum {
    C_1A408 = PSX_KSPAN(0x1A408, 0x1A438, 2),
    C_1A438 = PSX_KSPAN(0x1A438, 0x1A448, 1),
};

/* Calls the handler of the round step from the step table; the step is not
 * compared with the table's eight entries. */
PSX_ROUTINE(func_8001A408) {
    PSX_ENTER(func_8001A408);
    BLOCK(1A408);
    SP -= 24u;
    SAVE(16u, RA, 1A40C);
    V0 = LHU(A0 + P_STEP);
    V0 = LW(STEP_TABLE + 4u * V0);
    RCALL(V0, 1A438);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Round step 0 ---------------------------------------------------------- */

enum {
    C_1A448 = PSX_KSPAN(0x1A448, 0x1A45C, 0),
    C_1A45C = PSX_KSPAN(0x1A45C, 0x1A464, 0),
    C_1A464 = PSX_KSPAN(0x1A464, 0x1A474, 0),
    C_1A474 = PSX_KSPAN(0x1A474, 0x1A484, 1),
    C_1A484 = PSX_KSPAN(0x1A484, 0x1A48C, 0),
    C_1A48C = PSX_KSPAN(0x1A48C, 0x1A494, 0),
    C_1A494 = PSX_KSPAN(0x1A494, 0x1A4A4, 1),
    C_1A4A4 = PSX_KSPAN(0x1A4A4, 0x1A4B8, 2),
};

/* VRAM cleared, a 320-wide display, the node lists released, countdown 45;
 * the loading starts for round index 0, any other goes straight to step 1. */
PSX_ROUTINE(func_8001A448) {
    PSX_ENTER(func_8001A448);
    BLOCK(1A448);
    SP -= 24u;
    SAVE(16u, S0, 1A44C);
    SAVE(20u, RA, 1A450);
    S0 = A0;
    RCALL(F_CLEAR_FRAMES, 1A45C);
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 1A464);
    SH(MAIN_FLAGS, 0u, 1A468);
    RCALL(F_RELEASE_LISTS, 1A474);
    SW(S0 + P_COUNTDOWN, 45u, 1A478);
    V0 = LBU(S0 + P_ROUND);
    RIF(V0 != 0u, 1A494, 1A484);
    RBLOCK(1A484);
    A0 = S0;
    RCALL(R_LOADING_START, 1A48C);
    RGOTO(1A4A4);
    RBLOCK(1A494);
    V0 = LHU(S0 + P_STEP) + 1u;
    SH(S0 + P_STEP, V0, 1A49C);
    RBLOCK(1A4A4);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Round step 1 ---------------------------------------------------------- */

enum {
    C_1A4B8 = PSX_KSPAN(0x1A4B8, 0x1A4D8, 1),
    C_1A4D8 = PSX_KSPAN(0x1A4D8, 0x1A504, 2),
    C_1A504 = PSX_KSPAN(0x1A504, 0x1A50C, 0),
    C_1A50C = PSX_KSPAN(0x1A50C, 0x1A514, 0),
    C_1A514 = PSX_KSPAN(0x1A514, 0x1A524, 1),
    C_1A524 = PSX_KSPAN(0x1A524, 0x1A530, 0),
    C_1A530 = PSX_KSPAN(0x1A530, 0x1A534, 1),
    C_1A534 = PSX_KSPAN(0x1A534, 0x1A53C, 0),
    C_1A53C = PSX_KSPAN(0x1A53C, 0x1A544, 0),
    C_1A544 = PSX_KSPAN(0x1A544, 0x1A554, 1),
    C_1A554 = PSX_KSPAN(0x1A554, 0x1A568, 2),
};

/* The loading card until the countdown is out and the loading task has
 * ended (status 0x11); then the scene's sound request (0x308 on stage 6),
 * VRAM cleared and step 2. */
PSX_ROUTINE(func_8001A4B8) {
    PSX_ENTER(func_8001A4B8);
    BLOCK(1A4B8);
    SP -= 24u;
    SAVE(16u, S0, 1A4BC);
    S0 = A0;
    SAVE(20u, RA, 1A4C4);
    V0 = LW(S0 + P_COUNTDOWN);
    RIF(SLT(0u, V0), 1A504, 1A4D8);
    RBLOCK(1A4D8);
    V0 = LH(S0 + P_TASK);
    V0 = LH(TASK_STATUS(V0));
    V1 = 0x11u;
    RIF(V0 == V1, 1A514, 1A504);
    RBLOCK(1A504);
    A0 = S0;
    RCALL(R_LOADING_CARD, 1A50C);
    RGOTO(1A554);
    RBLOCK(1A514);
    V1 = LBU(S0 + P_STAGE);
    V0 = 6;
    RIF(V1 != V0, 1A530, 1A524);
    RBLOCK(1A524);
    A0 = 0x308u;
    RGOTO(1A534);
    RBLOCK(1A530);
    A0 = LW(S0 + P_SCENE) + 0x301u;
    RBLOCK(1A534);
    RCALL(F_AUDIO, 1A53C);
    RCALL(F_CLEAR_FRAMES, 1A544);
    V0 = LHU(S0 + P_STEP) + 1u;
    SH(S0 + P_STEP, V0, 1A54C);
    RBLOCK(1A554);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Round step 2: set-up ------------------------------------------------- */

enum {
    C_1A568 = PSX_KSPAN(0x1A568, 0x1A5B4, 0),
    C_1A5B4 = PSX_KSPAN(0x1A5B4, 0x1A5C4, 1),
    C_1A5C4 = PSX_KSPAN(0x1A5C4, 0x1A5CC, 0),
    C_1A5CC = PSX_KSPAN(0x1A5CC, 0x1A5DC, 0),
    C_1A5DC = PSX_KSPAN(0x1A5DC, 0x1A5E4, 0),
    C_1A5E4 = PSX_KSPAN(0x1A5E4, 0x1A5F8, 1),
    C_1A5F8 = PSX_KSPAN(0x1A5F8, 0x1A61C, 0),
    C_1A61C = PSX_KSPAN(0x1A61C, 0x1A634, 0),
    C_1A634 = PSX_KSPAN(0x1A634, 0x1A644, 1),
    C_1A644 = PSX_KSPAN(0x1A644, 0x1A650, 0),
    C_1A650 = PSX_KSPAN(0x1A650, 0x1A658, 0),
    C_1A658 = PSX_KSPAN(0x1A658, 0x1A664, 0),
    C_1A664 = PSX_KSPAN(0x1A664, 0x1A668, 0),
    C_1A668 = PSX_KSPAN(0x1A668, 0x1A678, 1),
    C_1A678 = PSX_KSPAN(0x1A678, 0x1A680, 0),
    C_1A680 = PSX_KSPAN(0x1A680, 0x1A690, 1),
    C_1A690 = PSX_KSPAN(0x1A690, 0x1A6A4, 0),
    C_1A6A4 = PSX_KSPAN(0x1A6A4, 0x1A6AC, 0),
    C_1A6AC = PSX_KSPAN(0x1A6AC, 0x1A6D8, 0),
    C_1A6D8 = PSX_KSPAN(0x1A6D8, 0x1A768, 1),
    C_1A768 = PSX_KSPAN(0x1A768, 0x1A774, 0),
    C_1A774 = PSX_KSPAN(0x1A774, 0x1A7B8, 7),
    C_1A7B8 = PSX_KSPAN(0x1A7B8, 0x1A7CC, 1),
    C_1A7CC = PSX_KSPAN(0x1A7CC, 0x1A7D8, 0),
    C_1A7D8 = PSX_KSPAN(0x1A7D8, 0x1A7E0, 0),
    C_1A7E0 = PSX_KSPAN(0x1A7E0, 0x1A7F0, 0),
    C_1A7F0 = PSX_KSPAN(0x1A7F0, 0x1A7F8, 0),
    C_1A7F8 = PSX_KSPAN(0x1A7F8, 0x1A800, 0),
    C_1A800 = PSX_KSPAN(0x1A800, 0x1A810, 1),
    C_1A810 = PSX_KSPAN(0x1A810, 0x1A830, 1),
    C_1A830 = PSX_KSPAN(0x1A830, 0x1A838, 0),
    C_1A838 = PSX_KSPAN(0x1A838, 0x1A848, 0),
    C_1A848 = PSX_KSPAN(0x1A848, 0x1A864, 1),
    C_1A864 = PSX_KSPAN(0x1A864, 0x1A874, 1),
    C_1A874 = PSX_KSPAN(0x1A874, 0x1A878, 0),
    C_1A878 = PSX_KSPAN(0x1A878, 0x1A880, 0),
    C_1A880 = PSX_KSPAN(0x1A880, 0x1A894, 1),
    C_1A894 = PSX_KSPAN(0x1A894, 0x1A8C0, 3),
    C_1A8C0 = PSX_KSPAN(0x1A8C0, 0x1A904, 1),
    C_1A904 = PSX_KSPAN(0x1A904, 0x1A918, 0),
    C_1A918 = PSX_KSPAN(0x1A918, 0x1A920, 0),
    C_1A920 = PSX_KSPAN(0x1A920, 0x1A96C, 1),
    C_1A96C = PSX_KSPAN(0x1A96C, 0x1A9C0, 1),
    C_1A9C0 = PSX_KSPAN(0x1A9C0, 0x1A9F4, 10),
};

#define MODEL_BLOCKS 0x80130000u

/* Frame one: a 512-wide display, camera and light defaults. Frame two: the
 * round timer, all four records bound and posed, the characters on the
 * floor's corners, absent characters' records released, colour variants,
 * the object and stage set-up, countdown 60 and step 3; stage byte 6 puts
 * two characters face to face, renders the entrance texts and takes step 7. */
PSX_ROUTINE(func_8001A568) {
    PSX_ENTER(func_8001A568);
    BLOCK(1A568);
    SP -= 72u;
    SAVE(44u, S3, 1A56C);
    S3 = A0;
    SAVE(68u, RA, 1A574);
    SAVE(64u, FP, 1A578);
    SAVE(60u, S7, 1A57C);
    SAVE(56u, S6, 1A580);
    SAVE(52u, S5, 1A584);
    SAVE(48u, S4, 1A588);
    SAVE(40u, S2, 1A58C);
    SAVE(36u, S1, 1A590);
    SAVE(32u, S0, 1A594);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1A5A8);
    SW(SP + 20u, 0u, 1A5AC);
    RCALL(F_FULL_QUAD, 1A5B4);
    V0 = LW(S3 + P_COUNTDOWN);
    RIF(V0 != 0u, 1A5F8, 1A5C4);
    RBLOCK(1A5C4);
    A0 = 0x200u;
    RCALL(F_DISPLAY_WIDTH, 1A5CC);
    A0 = MAIN;
    RCALL(F_CAMERA_RESET, 1A5DC);
    A0 = MAIN;
    RCALL(F_LIGHT_DEFAULTS, 1A5E4);
    V0 = LW(S3 + P_COUNTDOWN) + 1u;
    SW(S3 + P_COUNTDOWN, V0, 1A5EC);
    RGOTO(1A9C0);

    RBLOCK(1A5F8);
    SW(S3 + P_TIMER, 3600u, 1A5FC);
    S2 = 0;
    S7 = RECORDS;
    S1 = S7;
    S0 = CONTROLS;
    S4 = 0;
    S5 = 0;
    S6 = PLAY;
    FP = 0xFFFFFFFFu;
    RBLOCK(1A61C);
    A0 = S1;
    A1 = MODEL_BLOCKS + S5;
    RCALL(F_BIND_MODEL, 1A634);
    V0 = LB(S6 + 0x1AE9u);
    V1 = 14;
    RIF(V0 == V1, 1A658, 1A644);
    RBLOCK(1A644);
    A0 = S1;
    A1 = 0x3Eu;
    RCALL(F_GLOBAL_MOTION, 1A650);
    RGOTO(1A668);
    RBLOCK(1A658);
    A0 = S1;
    A1 = 3;
    RCALL(F_OWN_MOTION, 1A664);
    RBLOCK(1A668);
    V0 = LW(S1 + 0x54u);
    SH(V0 + 0x42u, 0u, 1A66C);
    A0 = S1;
    A1 = 0;
    RCALL(F_TIMING, 1A678);
    A0 = S2;
    RCALL(F_SIDE_SETUP, 1A680);
    V0 = LH(S0 + 6u);
    RIF(V0 == FP, 1A6A4, 1A690);
    RBLOCK(1A690);
    SH(S0 + 6u, 0u, 1A690);
    SH(S0 + 0xAu, 0u, 1A694);
    SH(S0 + 8u, 0u, 1A698);
    SW(S0 + 0x10u, 0u, 1A69C);
    SW(S0 + 0xCu, 0u, 1A6A0);
    RBLOCK(1A6A4);
    A0 = S1 + 0x70u;
    A1 = 16;
    RCALL(F_ZERO_FILL, 1A6AC);
    V0 = S3 + S2;
    SB(V0 + P_UNITS2, 0u, 1A6B0);
    SB(V0 + P_UNITS1, 0u, 1A6B4);
    SB(V0 + P_UNITS3, 0xFFu, 1A6BC);
    S2 += 1u;
    S1 += 0x80u;
    S0 += 20u;
    S4 += 20u;
    S5 += 0x6000u;
    S6 += 24u;
    RIF(SLT(S2, 4u), 1A61C, 1A6D8);

    RBLOCK(1A6D8);
    /* The four corners of the floor, in the guest's store order. */
    SW(0x800DB17Cu, (uint32_t)-4096, 1A6E0);
    SW(0x800DB27Cu, (uint32_t)-4096, 1A6E8);
    SW(0x800DB184u, (uint32_t)-4096, 1A6F0);
    SW(0x800DB304u, (uint32_t)-4096, 1A6F8);
    SH(0x800DB1BEu, 0xA00u, 1A704);
    SH(0x800DB33Eu, 0x600u, 1A710);
    SH(0x800DB2BEu, 0xE00u, 1A71C);
    SW(0x800DB2FCu, 4096u, 1A728);
    SW(0x800DB1FCu, 4096u, 1A730);
    SW(0x800DB284u, 4096u, 1A738);
    SW(0x800DB204u, 4096u, 1A740);
    SH(0x800DB23Eu, 0x200u, 1A74C);
    S2 = 0;
    S1 = S7;
    V0 = LBU(S3 + P_COUNT);
    RIF(V0 == 0u, 1A7B8, 1A768);
    RBLOCK(1A768);
    A0 = S1 + 0x58u;
    A1 = S1 + 4u;
    RCALL(F_MATRIX, 1A774);
    V1 = LW(S1 + 0x54u);
    SW(V1 + 0x5Cu, LH(S1 + 0x5Au), 1A780);
    V1 = LW(S1 + 0x54u);
    SH(V1 + 0x1Au, LHU(S1 + 0x18u), 1A790);
    V1 = LW(S1 + 0x54u);
    SH(V1 + 0x22u, LHU(S1 + 0x20u), 1A7A0);
    S2 += 1u;
    V0 = LBU(S3 + P_COUNT);
    S1 += 0x80u;
    RIF(SLT(S2, V0), 1A768, 1A7B8);
    RBLOCK(1A7B8);
    S2 = LBU(S3 + P_COUNT);
    RIF(!SLT(S2, 4u), 1A7F0, 1A7CC);
    RBLOCK(1A7CC);
    S0 = S7 + 0x80u * S2;
    RBLOCK(1A7D8);
    A0 = S0;
    RCALL(F_RELEASE, 1A7E0);
    S2 += 1u;
    S0 += 0x80u;
    RIF(SLT(S2, 4u), 1A7D8, 1A7F0);
    RBLOCK(1A7F0);
    A0 = S3;
    RCALL(R_VARIANTS, 1A7F8);
    RCALL(F_OBJECTS_RESET, 1A800);
    A0 = LW(S3 + P_SCENE);
    RCALL(F_STAGE_SETUP, 1A810);
    SH(MAIN_FLAGS, 1u, 1A818);
    V1 = LW(GAME_MODE);
    V0 = 6;
    RIF(V1 != V0, 1A838, 1A830);
    RBLOCK(1A830);
    SH(MAIN_FLAGS, 3u, 1A834);
    RBLOCK(1A838);
    A0 = 0;
    A1 = 0x8007817Cu;
    RCALL(F_EFFECT_SLOT, 1A848);
    SW(S3 + P_COUNTDOWN, 60u, 1A84C);
    V1 = LW(GAME_MODE);
    V0 = 6;
    RIF(V1 != V0, 1A880, 1A864);
    RBLOCK(1A864);
    V1 = LBU(S3 + P_STAGE_HANDLER);
    V0 = 5;
    RIF(V1 != V0, 1A878, 1A874);
    RBLOCK(1A874);
    V0 = 1;
    RGOTO(1A894);
    RBLOCK(1A878);
    V0 = 5;
    RGOTO(1A894);
    RBLOCK(1A880);
    V0 = LBU(NEXT_HANDLER) & 0x7Fu;
    RBLOCK(1A894);
    SB(S3 + P_STAGE_HANDLER, V0, 1A894);
    V1 = LHU(S3 + P_STEP);
    V0 = LBU(S3 + P_COUNT);
    SH(S3 + P_STEP, V1 + 1u, 1A8A4);
    SB(S3 + P_SLOTS_LEFT, 4u - V0, 1A8AC);
    V1 = LBU(S3 + P_STAGE);
    V0 = 6;
    RIF(V1 != V0, 1A9C0, 1A8C0);

    RBLOCK(1A8C0);
    V0 = LHU(MAIN_FLAGS) | 2u;
    SH(MAIN_FLAGS, V0, 1A8C8);
    SB(S3 + P_STAGE_HANDLER, 6u, 1A8D0);
    SW(S3 + P_COUNTDOWN, 0u, 1A8D4);
    SH(S3 + P_STEP, 7u, 1A8DC);
    SH(S3 + P_SUB, 0u, 1A8E0);
    A0 = 0x8007A058u;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 1A904);
    A0 = 0x8007A06Cu;
    A1 = 0x380u;
    A2 = 0x120u;
    RCALL(F_TEXT_RENDER, 1A918);
    RCALL(F_STAGE_PASS, 1A920);
    V0 = LW(0x800DB1B8u);
    SH(V0 + 0x1Au, 0xEC00u, 1A928);
    SW(0x800DB17Cu, (uint32_t)-5120, 1A934);
    V0 = LW(0x800DB1B8u);
    SH(V0 + 0x22u, 0u, 1A940);
    SW(0x800DB184u, 0u, 1A948);
    SH(0x800DB1BEu, 0xC00u, 1A954);
    A0 = 0x800DB164u + 0x58u;
    A1 = 0x800DB164u + 4u;
    RCALL(F_MATRIX, 1A96C);
    V0 = LW(0x800DB238u);
    SH(V0 + 0x1Au, 0x1400u, 1A974);
    SW(0x800DB1FCu, 5120u, 1A97C);
    SW(0x800DB200u, (uint32_t)-4096, 1A984);
    V0 = LW(0x800DB238u);
    SH(V0 + 0x22u, 0u, 1A990);
    SW(0x800DB204u, 0u, 1A998);
    SH(0x800DB23Eu, 0x400u, 1A9A4);
    A0 = 0x800DB1E4u + 0x58u;
    A1 = 0x800DB1E4u + 4u;
    RCALL(F_MATRIX, 1A9C0);
    LOAD(RA, 68u);
    LOAD(FP, 64u);
    LOAD(S7, 60u);
    LOAD(S6, 56u);
    LOAD(S5, 52u);
    LOAD(S4, 48u);
    LOAD(S3, 44u);
    LOAD(S2, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 72u;
    RETURN();
}

/* ---- Colour variants -------------------------------------------------------- */

enum {
    C_1B2D8 = PSX_KSPAN(0x1B2D8, 0x1B314, 1),
    C_1B314 = PSX_KSPAN(0x1B314, 0x1B328, 0),
    C_1B328 = PSX_KSPAN(0x1B328, 0x1B330, 0),
    C_1B330 = PSX_KSPAN(0x1B330, 0x1B338, 0),
    C_1B338 = PSX_KSPAN(0x1B338, 0x1B340, 0),
    C_1B340 = PSX_KSPAN(0x1B340, 0x1B354, 2),
    C_1B354 = PSX_KSPAN(0x1B354, 0x1B358, 0),
    C_1B358 = PSX_KSPAN(0x1B358, 0x1B368, 0),
    C_1B368 = PSX_KSPAN(0x1B368, 0x1B370, 0),
    C_1B370 = PSX_KSPAN(0x1B370, 0x1B3B0, 8),
    C_1B3B0 = PSX_KSPAN(0x1B3B0, 0x1B3C4, 3),
    C_1B3C4 = PSX_KSPAN(0x1B3C4, 0x1B3D0, 0),
    C_1B3D0 = PSX_KSPAN(0x1B3D0, 0x1B3E4, 1),
    C_1B3E4 = PSX_KSPAN(0x1B3E4, 0x1B410, 8),
};

#define VARIANT_COLOURS 0x80078E08u

/* Every character after the first with n earlier characters of its type has
 * its fifth and sixth part nodes recoloured with variant word n (the walk
 * follows the links untested) and its loaded-type byte set to 0xFF. */
PSX_ROUTINE(func_8001B2D8) {
    PSX_ENTER(func_8001B2D8);
    BLOCK(1B2D8);
    SP -= 56u;
    SAVE(32u, S4, 1B2DC);
    S4 = A0;
    SAVE(52u, RA, 1B2E4);
    SAVE(48u, S6, 1B2E8);
    SAVE(44u, S5, 1B2EC);
    SAVE(40u, S3, 1B2F0);
    SAVE(36u, S2, 1B2F4);
    SAVE(28u, S1, 1B2F8);
    SAVE(24u, S0, 1B2FC);
    V0 = LBU(S4 + P_COUNT);
    RIF(V0 < 2u, 1B3E4, 1B314);
    RBLOCK(1B314);
    S2 = 1;
    S5 = VARIANT_COLOURS;
    S6 = SIDES;
    RBLOCK(1B328);
    S1 = 0;
    A0 = 0;
    RBLOCK(1B330);
    S3 = S6 + 24u * S2;
    RBLOCK(1B338);
    RIF(SLT(0u, S2) == 0, 1B368, 1B340);
    RBLOCK(1B340);
    V0 = LB(S6 + 24u * A0 + 0x15u);
    V1 = LB(S3 + 0x15u);
    RIF(V0 != V1, 1B358, 1B354);
    RBLOCK(1B354);
    S1 += 1u;
    RBLOCK(1B358);
    A0 += 1u;
    RIF(SLT(A0, S2), 1B340, 1B368);
    RBLOCK(1B368);
    RIF(S1 == 0u, 1B3D0, 1B370);
    RBLOCK(1B370);
    S0 = LW(REC(S2) + 0x54u);
    S0 = LW(S0 + 4u);
    S0 = LW(S0 + 4u);
    S0 = LW(S0 + 4u);
    S0 = LW(S0 + 4u);
    S1 = S5 + 4u * S1;
    A0 = S0;
    A1 = LW(S5);
    A2 = LW(S1);
    RCALL(F_RECOLOUR, 1B3B0);
    A0 = LW(S0 + 4u);
    A1 = LW(S5);
    A2 = LW(S1);
    RCALL(F_RECOLOUR, 1B3C4);
    SB(S4 + P_LOADED_TYPE + S2, 0xFFu, 1B3C8);
    RBLOCK(1B3D0);
    S2 += 1u;
    V0 = LBU(S4 + P_COUNT);
    RIF(SLT(S2, V0), 1B328, 1B3E4);
    RBLOCK(1B3E4);
    LOAD(RA, 52u);
    LOAD(S6, 48u);
    LOAD(S5, 44u);
    LOAD(S4, 32u);
    LOAD(S3, 40u);
    LOAD(S2, 36u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 56u;
    RETURN();
}

/* ---- Round step 3: ready countdown ---------------------------------------- */

enum {
    C_1A9F4 = PSX_KSPAN(0x1A9F4, 0x1AA24, 1),
    C_1AA24 = PSX_KSPAN(0x1AA24, 0x1AA74, 3),
    C_1AA74 = PSX_KSPAN(0x1AA74, 0x1AA8C, 1),
    C_1AA8C = PSX_KSPAN(0x1AA8C, 0x1AAB8, 2),
    C_1AAB8 = PSX_KSPAN(0x1AAB8, 0x1AAC0, 0),
    C_1AAC0 = PSX_KSPAN(0x1AAC0, 0x1AAC8, 0),
    C_1AAC8 = PSX_KSPAN(0x1AAC8, 0x1AAD0, 0),
    C_1AAD0 = PSX_KSPAN(0x1AAD0, 0x1AAD8, 0),
    C_1AAD8 = PSX_KSPAN(0x1AAD8, 0x1AAEC, 1),
    C_1AAEC = PSX_KSPAN(0x1AAEC, 0x1AAFC, 1),
    C_1AAFC = PSX_KSPAN(0x1AAFC, 0x1AB04, 0),
    C_1AB04 = PSX_KSPAN(0x1AB04, 0x1AB18, 1),
    C_1AB18 = PSX_KSPAN(0x1AB18, 0x1AB28, 1),
    C_1AB28 = PSX_KSPAN(0x1AB28, 0x1AB3C, 1),
    C_1AB3C = PSX_KSPAN(0x1AB3C, 0x1AB50, 1),
    C_1AB50 = PSX_KSPAN(0x1AB50, 0x1AB68, 0),
    C_1AB68 = PSX_KSPAN(0x1AB68, 0x1AB78, 1),
    C_1AB78 = PSX_KSPAN(0x1AB78, 0x1AB90, 3),
};

/* Counts the step countdown down: two sprite lists alternating every two
 * frames while more than 30 are left, a third on odd frames after that;
 * the scene runs and the ground markers blink. At exactly 0 play begins
 * (phase + 1, step 0), timed outside the demonstration. */
PSX_ROUTINE(func_8001A9F4) {
    PSX_ENTER(func_8001A9F4);
    BLOCK(1A9F4);
    SP -= 40u;
    SAVE(28u, S1, 1A9F8);
    S1 = A0;
    SAVE(32u, RA, 1AA00);
    SAVE(24u, S0, 1AA04);
    V0 = LW(S1 + P_COUNTDOWN) - 1u;
    SW(S1 + P_COUNTDOWN, V0, 1AA10);
    RIF(!SLT(30u, V0), 1AA74, 1AA24);
    RBLOCK(1AA24);
    A0 = (LW(FRAME_COUNTER) & 2u) ? 0x80079720u : 0x80079708u;
    A1 = 2;
    A2 = OT_A_FIRST();
    RGOTO(1AAB8);
    RBLOCK(1AA74);
    V0 = LW(FRAME_COUNTER) & 1u;
    RIF(V0 == 0u, 1AAC0, 1AA8C);
    RBLOCK(1AA8C);
    A0 = 0x80079738u;
    A1 = 0xFFFFFFFFu;
    A2 = OT_A_FIRST();
    RBLOCK(1AAB8);
    RCALL(F_SPRITES, 1AAC0);
    RCALL(F_OBJECT_UPDATE, 1AAC8);
    RCALL(F_STAGE_PASS, 1AAD0);
    RCALL(F_EFFECTS, 1AAD8);
    V0 = LW(S1 + P_COUNTDOWN) & 2u;
    RIF(V0 == 0u, 1AB18, 1AAEC);
    RBLOCK(1AAEC);
    S0 = 0;
    V0 = LBU(S1 + P_COUNT);
    RIF(V0 == 0u, 1AB18, 1AAFC);
    RBLOCK(1AAFC);
    A0 = S0;
    RCALL(F_GROUND_MARKER, 1AB04);
    S0 += 1u;
    V0 = LBU(S1 + P_COUNT);
    RIF(SLT(S0, V0), 1AAFC, 1AB18);
    RBLOCK(1AB18);
    V0 = LW(S1 + P_COUNTDOWN);
    RIF(V0 != 0u, 1AB78, 1AB28);
    RBLOCK(1AB28);
    V1 = LBU(PLAY_RULE);
    V0 = 0xFFu;
    RIF(V1 == V0, 1AB68, 1AB3C);
    RBLOCK(1AB3C);
    V1 = LW(GAME_MODE);
    V0 = 6;
    RIF(V1 == V0, 1AB68, 1AB50);
    RBLOCK(1AB50);
    SB(ROUND_TIMED, 1u, 1AB54);
    SB(0x8009DD2Cu, 0u, 1AB5C);
    SB(0x8009DD2Bu, 0u, 1AB64);
    RBLOCK(1AB68);
    NEXT_PHASE(S1, 1AB6C, 1AB74);
    RBLOCK(1AB78);
    LOAD(RA, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}
