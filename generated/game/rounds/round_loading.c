/* Loading a round's data: the starters of the loading task, the task's body
 * (a cooperative thread that queues the scene data and the image pack,
 * uploads the images one per turn and posts the scene's sound request), and
 * the loading card drawn while round phase 0 waits for it. */
#include "rounds.h"

/* Task switch to the main thread: the task goes on where it left when the
 * frame's task pass switches back to it. */
#define YIELD(x)               \
    A0 = 0xFF000000u;          \
    RCALL(F_CHANGE_THREAD, x)

/* ---- Starters ------------------------------------------------------------- */

enum {
    C_1B0DC = PSX_KSPAN(0x1B0DC, 0x1B0F4, 0),
    C_1B0F4 = PSX_KSPAN(0x1B0F4, 0x1B104, 0),
    C_1B104 = PSX_KSPAN(0x1B104, 0x1B10C, 0),
    C_1B10C = PSX_KSPAN(0x1B10C, 0x1B11C, 0),
    C_1B11C = PSX_KSPAN(0x1B11C, 0x1B138, 2),
};

/* Loading for round index 0: the four award halfwords cleared, audio
 * request 0x37, announce index 0, the task started, round step 1. */
PSX_ROUTINE(func_8001B0DC) {
    PSX_ENTER(func_8001B0DC);
    BLOCK(1B0DC);
    SP -= 24u;
    SAVE(16u, S0, 1B0E0);
    S0 = A0;
    SAVE(20u, RA, 1B0E8);
    SH(PLAY + P_AWARD + 6u, 0u, 1B0F0);
    RBLOCK(1B0F4);
    SH(PLAY + P_AWARD + 4u, 0u, 1B0F4);
    SH(PLAY + P_AWARD + 2u, 0u, 1B0F8);
    SH(PLAY + P_AWARD, 0u, 1B100);
    RBLOCK(1B104);
    A0 = 0x37u;
    RCALL(F_AUDIO, 1B10C);
    SH(S0 + P_SUB, 0u, 1B10C);
    RCALL(R_LOADING_TASK_START, 1B11C);
    SH(S0 + P_STEP, 1u, 1B120);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_1B138 = PSX_KSPAN(0x1B138, 0x1B160, 1),
    C_1B160 = PSX_KSPAN(0x1B160, 0x1B178, 1),
};

/* Starts the loading task with the scene index as its parameter word and
 * keeps the task's index. */
PSX_ROUTINE(func_8001B138) {
    PSX_ENTER(func_8001B138);
    BLOCK(1B138);
    SP -= 32u;
    SAVE(24u, RA, 1B13C);
    V0 = LW(PLAY_SCENE);
    SW(SP + 16u, V0, 1B148);
    A0 = R_LOADING_TASK;
    A1 = 0;
    A2 = SP + 16u;
    RCALL(F_TASK_START, 1B160);
    SH(PLAY_TASK, V0, 1B164);
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- The loading task ----------------------------------------------------- */

enum {
    C_1B178 = PSX_KSPAN(0x1B178, 0x1B1B0, 3),
    C_1B1B0 = PSX_KSPAN(0x1B1B0, 0x1B1CC, 0),
    C_1B1CC = PSX_KSPAN(0x1B1CC, 0x1B1E0, 1),
    C_1B1E0 = PSX_KSPAN(0x1B1E0, 0x1B1E8, 0),
    C_1B1E8 = PSX_KSPAN(0x1B1E8, 0x1B1F8, 1),
    C_1B1F8 = PSX_KSPAN(0x1B1F8, 0x1B1FC, 0),
    C_1B1FC = PSX_KSPAN(0x1B1FC, 0x1B20C, 0),
    C_1B20C = PSX_KSPAN(0x1B20C, 0x1B220, 1),
    C_1B220 = PSX_KSPAN(0x1B220, 0x1B228, 0),
    C_1B228 = PSX_KSPAN(0x1B228, 0x1B238, 1),
    C_1B238 = PSX_KSPAN(0x1B238, 0x1B24C, 1),
    C_1B24C = PSX_KSPAN(0x1B24C, 0x1B254, 0),
    C_1B254 = PSX_KSPAN(0x1B254, 0x1B268, 1),
    C_1B268 = PSX_KSPAN(0x1B268, 0x1B278, 1),
    C_1B278 = PSX_KSPAN(0x1B278, 0x1B298, 1),
    C_1B298 = PSX_KSPAN(0x1B298, 0x1B2A0, 0),
    C_1B2A0 = PSX_KSPAN(0x1B2A0, 0x1B2B4, 1),
    C_1B2B4 = PSX_KSPAN(0x1B2B4, 0x1B2BC, 0),
    C_1B2BC = PSX_KSPAN(0x1B2BC, 0x1B2D8, 4),
};

#define LOAD_ENTRIES 0x8007804Cu
#define IMAGE_PACK_ENTRY 0x800780E8u
#define IMAGE_PACK 0x801B0000u
#define SCENE_SOUNDS 0x8008031Cu

/* The task's body, on its own thread and stack: every wait hands the frame
 * back to the main thread, and the state lives in s0..s2 and the frame. */
PSX_ROUTINE(func_8001B178) {
    PSX_ENTER(func_8001B178);
    BLOCK(1B178);
    SP -= 32u;
    SAVE(24u, S2, 1B17C);
    SAVE(20u, S1, 1B180);
    SAVE(16u, S0, 1B184);
    SAVE(28u, RA, 1B188);
    V0 = LW(TASK_CURRENT);
    S2 = LW(V0 + 0x14u);
    S1 = PLAY;
    V0 = LB(S1 + P_LOADED_SCENE);
    RIF(V0 == S2, 1B1FC, 1B1B0);
    RBLOCK(1B1B0);
    A0 = LOAD_ENTRIES + 12u * S2;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 1B1CC);
    S0 = V0;
    V0 = LH(S0 + 6u);
    RIF(V0 != 0u, 1B1F8, 1B1E0);
    RBLOCK(1B1E0);
    YIELD(1B1E8);
    V0 = LH(S0 + 6u);
    RIF(V0 == 0u, 1B1E0, 1B1F8);
    RBLOCK(1B1F8);
    SB(S1 + P_LOADED_SCENE, S2, 1B1F8);
    RBLOCK(1B1FC);
    A0 = IMAGE_PACK_ENTRY;
    A1 = 3;
    RCALL(F_LOAD_QUEUE, 1B20C);
    S0 = V0;
    V0 = LH(S0 + 6u);
    RIF(V0 != 0u, 1B238, 1B220);
    RBLOCK(1B220);
    YIELD(1B228);
    V0 = LH(S0 + 6u);
    RIF(V0 == 0u, 1B220, 1B238);
    RBLOCK(1B238);
    /* One image per turn; the pack's second image goes up without its
     * palette block. */
    S0 = IMAGE_PACK;
    S1 = 0;
    V0 = LW(S0);
    RIF(V0 == 0u, 1B278, 1B24C);
    RBLOCK(1B24C);
    YIELD(1B254);
    A0 = LW(S0);
    A1 = S1 != 1u;
    RCALL(F_UNPACK_UPLOAD, 1B268);
    S0 += 4u;
    V0 = LW(S0);
    S1 += 1u;
    RIF(V0 != 0u, 1B24C, 1B278);
    RBLOCK(1B278);
    V0 = LHU(SCENE_SOUNDS + 2u * S2);
    SW(AUDIO_DEFERRED, V0, 1B290);
    RBLOCK(1B298);
    YIELD(1B2A0);
    V0 = LBU(LOADER_STATUS);
    RIF(V0 != 0u, 1B298, 1B2B4);
    RBLOCK(1B2B4);
    RCALL(F_TASK_FINISH, 1B2BC);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Loading card --------------------------------------------------------- */

enum {
    C_1B410 = PSX_KSPAN(0x1B410, 0x1B440, 0),
    C_1B440 = PSX_KSPAN(0x1B440, 0x1B474, 3),
    C_1B474 = PSX_KSPAN(0x1B474, 0x1B484, 0),
    C_1B484 = PSX_KSPAN(0x1B484, 0x1B48C, 0),
    C_1B48C = PSX_KSPAN(0x1B48C, 0x1B4A4, 1),
    C_1B4A4 = PSX_KSPAN(0x1B4A4, 0x1B4B4, 0),
    C_1B4B4 = PSX_KSPAN(0x1B4B4, 0x1B4E0, 1),
    C_1B4E0 = PSX_KSPAN(0x1B4E0, 0x1B4E8, 0),
    C_1B4E8 = PSX_KSPAN(0x1B4E8, 0x1B4F4, 1),
    C_1B4F4 = PSX_KSPAN(0x1B4F4, 0x1B508, 0),
    C_1B508 = PSX_KSPAN(0x1B508, 0x1B510, 0),
    C_1B510 = PSX_KSPAN(0x1B510, 0x1B520, 0),
    C_1B520 = PSX_KSPAN(0x1B520, 0x1B54C, 1),
    C_1B54C = PSX_KSPAN(0x1B54C, 0x1B550, 0),
    C_1B550 = PSX_KSPAN(0x1B550, 0x1B578, 1),
    C_1B578 = PSX_KSPAN(0x1B578, 0x1B588, 1),
    C_1B588 = PSX_KSPAN(0x1B588, 0x1B58C, 0),
    C_1B58C = PSX_KSPAN(0x1B58C, 0x1B5A4, 3),
};

/* One frame of the loading card over a black quad, chosen by the stage
 * byte, bit 7 of the rule byte, the scene and the round index; the step
 * countdown is counted down to 0 and no further. */
PSX_ROUTINE(func_8001B410) {
    PSX_ENTER(func_8001B410);
    BLOCK(1B410);
    SP -= 40u;
    SAVE(28u, S1, 1B414);
    S1 = A0;
    SAVE(32u, RA, 1B41C);
    SAVE(24u, S0, 1B420);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1B434);
    SW(SP + 20u, 0u, 1B438);
    RCALL(F_FULL_QUAD, 1B440);
    S0 = OT_A_FIRST();
    V1 = LBU(S1 + P_STAGE);
    V0 = 6;
    RIF(V1 != V0, 1B48C, 1B474);
    RBLOCK(1B474);
    A0 = 0x80079978u;
    A1 = 2;
    A2 = S0;
    RCALL(F_SPRITES, 1B484);
    RGOTO(1B578);
    RBLOCK(1B48C);
    V0 = LBU(S1 + P_RULE) & 0x80u;
    RIF(V0 == 0u, 1B4E8, 1B4A4);
    RBLOCK(1B4A4);
    A0 = 0x800798B8u;
    A1 = 1;
    A2 = S0;
    RCALL(F_SPRITES, 1B4B4);
    A0 = 0x800798D0u + 24u * LW(S1 + P_SCENE);
    A1 = 2;
    A2 = S0;
    RCALL(F_SPRITES, 1B4E0);
    RGOTO(1B550);
    RBLOCK(1B4E8);
    V0 = LBU(S1 + P_STAGE);
    RIF(V0 < 5u, 1B510, 1B4F4);
    RBLOCK(1B4F4);
    A0 = 0x800798A0u;
    A1 = 3;
    A2 = S0;
    RCALL(F_SPRITES, 1B508);
    RGOTO(1B550);
    RBLOCK(1B510);
    A0 = 0x800798B8u;
    A1 = 2;
    A2 = S0;
    RCALL(F_SPRITES, 1B520);
    A0 = 0x80079C54u + 8u * LBU(S1 + P_STAGE);
    A1 = 0xD0u;
    A2 = 0x50u;
    A3 = 0;
    SW(SP + 16u, 0x80u, 1B540);
    RCALL(F_SPRITE, 1B54C);
    RBLOCK(1B550);
    A0 = 0x80079C0Cu + 8u * LBU(S1 + P_ROUND);
    A1 = 0xC0u;
    A2 = 0x80u;
    A3 = 0;
    SW(SP + 16u, 0x80u, 1B56C);
    RCALL(F_SPRITE, 1B578);
    V0 = LW(S1 + P_COUNTDOWN);
    RIF(V0 == 0u, 1B58C, 1B588);
    RBLOCK(1B588);
    SW(S1 + P_COUNTDOWN, V0 - 1u, 1B588);
    RBLOCK(1B58C);
    LOAD(RA, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}
