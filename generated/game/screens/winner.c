/* The winner screen (game mode 12): its state driver with the switch over
 * six case stubs, the set-up and voice states, the fade-in with the pose
 * and the confirmation, the fade-out with its branch, the result booking
 * state (shared with another mode's handler) and the backdrop with its
 * lights, drawn after the state every frame.
 *
 * Where a routine's blocks are all known they keep their addresses; the
 * set-up and voice states have only their call returns, so their branches
 * between them are plain jumps. */
#include "screens.h"

#define WINNER_BODY psx_alias_body_8001F56C
#define STATE_TABLE 0x80010024u

/* ---- State driver --------------------------------------------------------- */

enum {
    C_1F56C = PSX_KSPAN(0x1F56C, 0x1F58C, 0),
    C_1F58C = PSX_KSPAN(0x1F58C, 0x1F5AC, 1),
    C_1F5AC = PSX_KSPAN(0x1F5AC, 0x1F5B4, 0),
    C_1F5B4 = PSX_KSPAN(0x1F5B4, 0x1F5BC, 0),
    C_1F5BC = PSX_KSPAN(0x1F5BC, 0x1F5C4, 0),
    C_1F5C4 = PSX_KSPAN(0x1F5C4, 0x1F5CC, 0),
    C_1F5CC = PSX_KSPAN(0x1F5CC, 0x1F5D4, 0),
    C_1F5D4 = PSX_KSPAN(0x1F5D4, 0x1F5DC, 0),
    C_1F5DC = PSX_KSPAN(0x1F5DC, 0x1F5E4, 0),
    C_1F5E4 = PSX_KSPAN(0x1F5E4, 0x1F5EC, 0),
    C_1F5EC = PSX_KSPAN(0x1F5EC, 0x1F5F4, 0),
    C_1F5F4 = PSX_KSPAN(0x1F5F4, 0x1F5FC, 0),
    C_1F5FC = PSX_KSPAN(0x1F5FC, 0x1F604, 0),
    C_1F604 = PSX_KSPAN(0x1F604, 0x1F614, 1),
    C_1F614 = PSX_KSPAN(0x1F614, 0x1F624, 1),
};

/* One frame: the state's handler through the jump table (a state of 6 or
 * more, or negative, runs none), then the backdrop at the level byte. */
PSX_ROUTINE(func_8001F56C) {
    PSX_ENTER(func_8001F56C);
    BLOCK(1F56C);
    SP -= 24u;
    SAVE(16u, RA, 1F570);
    V1 = LW(STATE_WORD);
    A0 = PLAY;
    V0 = V1 < 6u;
    if (V0 == 0u) ALIAS_GOTO(WINNER_BODY, 1F604);
    RGOTO(1F58C);
    RBLOCK(1F58C);
    V0 = LW(STATE_TABLE + (V1 << 2));
    PSX_JUMP(V0);
}

/* The six cases and the common tail; the tail's resume points come in
 * through the first case's stub. */
PSX_ALIAS_ROUTINE(psx_alias_body_8001F56C) {
    PSX_ALIAS_ENTER(psx_alias_body_8001F56C);
    PSX_EXIT();

    RBLOCK(1F5AC);
    RCALL(0x8001F624u, 1F5B4);
    RGOTO(1F604);
    RBLOCK(1F5BC);
    RCALL(0x8001F744u, 1F5C4);
    RGOTO(1F604);
    RBLOCK(1F5CC);
    RCALL(0x8001F878u, 1F5D4);
    RGOTO(1F604);
    RBLOCK(1F5DC);
    RCALL(0x8001F9F8u, 1F5E4);
    RGOTO(1F604);
    RBLOCK(1F5EC);
    RCALL(0x8001FAC8u, 1F5F4);
    RGOTO(1F604);
    RBLOCK(1F5FC);
    RCALL(F_TYPE14_STATE, 1F604);
    A0 = LBU(LEVEL_BYTE);
    RCALL(S_WINNER_BACKDROP, 1F614);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 0: set-up ------------------------------------------------------- */

enum {
    C_1F624 = PSX_KSPAN(0x1F624, 0x1F648, 1),
    C_1F648 = PSX_KSPAN(0x1F648, 0x1F65C, 0),
    C_1F65C = PSX_KSPAN(0x1F65C, 0x1F698, 0),
    C_1F698 = PSX_KSPAN(0x1F698, 0x1F6A4, 0),
    C_1F6A4 = PSX_KSPAN(0x1F6A4, 0x1F70C, 1),
    C_1F70C = PSX_KSPAN(0x1F70C, 0x1F744, 6),
};

#define WINNER_IMAGE_TASK 0x80020A80u
#define CHARACTER_BLOCKS 0x80130000u

/* In one frame: frame areas cleared, the image task started, the level at
 * 0, the winner's model data bound with motion 0x3F, the camera in front of
 * the winner (a type-8 winner is seen from the other side); state 1. */
PSX_ROUTINE(func_8001F624) {
    PSX_ENTER(func_8001F624);
    BLOCK(1F624);
    SP -= 40u;
    SAVE(16u, S0, 1F628);
    SAVE(20u, S1, 1F62C);
    SAVE(24u, S2, 1F630);
    SAVE(28u, S3, 1F634);
    SAVE(32u, RA, 1F638);
    S2 = LBU(A0 + P_WINNER);
    S0 = S2 << 7;
    RCALL(F_CLEAR_FRAMES, 1F648);
    A0 = WINNER_IMAGE_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 1F65C);
    KEEP_TASK_INDEX(1F65C, G(1F65C));
    SB(LEVEL_BYTE, 0u, 1F664);
    S0 += RECORDS;
    A0 = S0;
    A1 = CHARACTER_BLOCKS + 0x6000u * S2;
    RCALL(F_BIND_MODEL, 1F698);
    A0 = S0;
    A1 = 0x3Fu;
    RCALL(F_GLOBAL_MOTION, 1F6A4);
    SW(CAM_TARGET_X, 0xA0u, 1F6AC);
    SW(CAM_TARGET_Y, 0xFFFFFD60u, 1F6B4);
    SW(CAM_TARGET_Z, 0u, 1F6B8);
    SW(CAM_PITCH, 0u, 1F6BC);
    V1 = LB(WINNER_TYPE(S2));
    V0 = V1 == 8u ? 0xFFFFFF80u : 0x100u;
    SW(CAM_YAW, V0, 1F6E4);
    SW(CAM_DISTANCE, 0xD00u, 1F6F4);
    A0 = CAMERA;
    RCALL(F_CAMERA_PLACE, 1F70C);
    ADD_WORD(STATE_WORD, 1u, 1F714);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- State 1: task wait and voice ----------------------------------------- */

enum {
    C_1F744 = PSX_KSPAN(0x1F744, 0x1F760, 0),
    C_1F760 = PSX_KSPAN(0x1F760, 0x1F808, 6),
    C_1F808 = PSX_KSPAN(0x1F808, 0x1F830, 1),
    C_1F830 = PSX_KSPAN(0x1F830, 0x1F844, 0),
    C_1F844 = PSX_KSPAN(0x1F844, 0x1F878, 3),
};

#define VOICE_FIRST 0x8008032Cu
#define VOICE_OTHERS 0x80080348u

/* Waits for the image task, sends the winner's voice, then waits for the
 * loader and sends audio request 0x30B; state 2. The marker blinks
 * throughout. */
PSX_ROUTINE(func_8001F744) {
    PSX_ENTER(func_8001F744);
    BLOCK(1F744);
    SP -= 24u;
    SAVE(16u, S0, 1F748);
    SAVE(20u, RA, 1F74C);
    S0 = A0;
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1F760);
    V0 = LW(STEP_WORD);
    if (V0 != 0u) goto loader;
    if (LAST_TASK_STATUS() != 0x11u) goto out;
    V1 = LBU(S0 + P_WINNER);
    if (V1 == 0u) A0 = LHU(VOICE_FIRST + 2u * LB(SIDE0_TYPE));
    else A0 = LHU(VOICE_OTHERS + 2u * LB(WINNER_TYPE(V1)));
    RCALL(F_AUDIO, 1F808);
    ADD_WORD(STEP_WORD, 1u, 1F814);
    goto out;
loader:
    RCALL(F_LOADER_STATUS, 1F830);
    if ((V0 & 0xFFu) != 0u) goto out;
    A0 = 0x30Bu;
    RCALL(F_AUDIO, 1F844);
    SW(S0 + P_COUNTDOWN, 0u, 1F848);
    SW(STEP_WORD, 0u, 1F850);
    ADD_WORD(STATE_WORD, 1u, 1F85C);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 2: fade-in, pose and confirm ----------------------------------- */

enum {
    C_1F878 = PSX_KSPAN(0x1F878, 0x1F8C8, 4),
    C_1F8C8 = PSX_KSPAN(0x1F8C8, 0x1F8D0, 0),
    C_1F8D0 = PSX_KSPAN(0x1F8D0, 0x1F8D8, 0),
    C_1F8D8 = PSX_KSPAN(0x1F8D8, 0x1F8F0, 1),
    C_1F8F0 = PSX_KSPAN(0x1F8F0, 0x1F900, 0),
    C_1F900 = PSX_KSPAN(0x1F900, 0x1F90C, 0),
    C_1F90C = PSX_KSPAN(0x1F90C, 0x1F92C, 1),
    C_1F92C = PSX_KSPAN(0x1F92C, 0x1F934, 0),
    C_1F934 = PSX_KSPAN(0x1F934, 0x1F950, 2),
    C_1F950 = PSX_KSPAN(0x1F950, 0x1F958, 0),
    C_1F958 = PSX_KSPAN(0x1F958, 0x1F970, 1),
    C_1F970 = PSX_KSPAN(0x1F970, 0x1F978, 0),
    C_1F978 = PSX_KSPAN(0x1F978, 0x1F994, 1),
    C_1F994 = PSX_KSPAN(0x1F994, 0x1F9A8, 1),
    C_1F9A8 = PSX_KSPAN(0x1F9A8, 0x1F9CC, 1),
    C_1F9CC = PSX_KSPAN(0x1F9CC, 0x1F9D0, 0),
    C_1F9D0 = PSX_KSPAN(0x1F9D0, 0x1F9DC, 1),
    C_1F9DC = PSX_KSPAN(0x1F9DC, 0x1F9F8, 4),
};

#define VOICE_ON_SIXTY 0x80080364u

/* Step 0 raises the level by 8 per call until it is 0x80 or more, then
 * poses the winner (0x2F); step 1 draws the bonus amount, switches to
 * motion 0x30 whenever the motion's end bit is set and waits for the
 * confirm bit (audio request 8, state 3). Every call counts a frame in the
 * step countdown; the 60th sends the voice chosen by the winner's type. */
PSX_ROUTINE(func_8001F878) {
    PSX_ENTER(func_8001F878);
    BLOCK(1F878);
    SP -= 32u;
    SAVE(16u, S0, 1F87C);
    SAVE(20u, S1, 1F880);
    SAVE(24u, S2, 1F884);
    SAVE(28u, RA, 1F888);
    S1 = A0;
    V0 = LBU(A0 + P_WINNER);
    S0 = REC(V0);
    S2 = LB(WINNER_TYPE(V0));
    V1 = LW(STEP_WORD);
    RIF(V1 == 0u, 1F8D8, 1F8C8);
    RBLOCK(1F8C8);
    RIF(V1 != 1u, 1F994, 1F8D0);
    RBLOCK(1F8D0);
    RGOTO(1F92C);
    RBLOCK(1F8D8);
    V0 = LBU(LEVEL_BYTE);
    RIF(V0 >= 0x80u, 1F900, 1F8F0);
    RBLOCK(1F8F0);
    SB(LEVEL_BYTE, V0 + 8u, 1F8F4);
    RGOTO(1F994);
    RBLOCK(1F900);
    A0 = S0;
    A1 = 0x2Fu;
    RCALL(F_GLOBAL_MOTION, 1F90C);
    ADD_WORD(STEP_WORD, 1u, 1F91C);
    RGOTO(1F994);
    RBLOCK(1F92C);
    A0 = S1;
    RCALL(F_BONUS_AMOUNT, 1F934);
    V0 = LW(S0 + 0x54u);
    V0 = LHU(V0 + 0x4Au) & 0x2000u;
    RIF(V0 == 0u, 1F958, 1F950);
    RBLOCK(1F950);
    A0 = S0;
    A1 = 0x30u;
    RCALL(F_GLOBAL_MOTION, 1F958);
    V0 = LW(PAD_NEW(0)) & 0x40u;
    RIF(V0 == 0u, 1F994, 1F970);
    RBLOCK(1F970);
    A0 = 8;
    RCALL(F_AUDIO, 1F978);
    V0 = LW(STATE_WORD);
    SW(STEP_WORD, 0u, 1F988);
    SW(STATE_WORD, V0 + 1u, 1F98C);
    RBLOCK(1F994);
    V0 = LW(S1 + P_COUNTDOWN) + 1u;
    SW(S1 + P_COUNTDOWN, V0, 1F99C);
    RIF(V0 != 60u, 1F9DC, 1F9A8);
    RBLOCK(1F9A8);
    V0 = VOICE_ON_SIXTY + 6u * S2;
    V1 = LBU(S1 + P_WINNER);
    RIF(V1 == 0u, 1F9D0, 1F9CC);
    RBLOCK(1F9CC);
    V0 += 4u;
    RBLOCK(1F9D0);
    A0 = LHU(V0);
    RCALL(F_AUDIO, 1F9DC);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 3: fade-out and branch ----------------------------------------- */

enum {
    C_1F9F8 = PSX_KSPAN(0x1F9F8, 0x1FA14, 1),
    C_1FA14 = PSX_KSPAN(0x1FA14, 0x1FA28, 0),
    C_1FA28 = PSX_KSPAN(0x1FA28, 0x1FA30, 0),
    C_1FA30 = PSX_KSPAN(0x1FA30, 0x1FA40, 1),
    C_1FA40 = PSX_KSPAN(0x1FA40, 0x1FA50, 1),
    C_1FA50 = PSX_KSPAN(0x1FA50, 0x1FA7C, 2),
    C_1FA7C = PSX_KSPAN(0x1FA7C, 0x1FA84, 0),
    C_1FA84 = PSX_KSPAN(0x1FA84, 0x1FA8C, 0),
    C_1FA8C = PSX_KSPAN(0x1FA8C, 0x1FA9C, 1),
    C_1FA9C = PSX_KSPAN(0x1FA9C, 0x1FAAC, 0),
    C_1FAAC = PSX_KSPAN(0x1FAAC, 0x1FAB4, 1),
    C_1FAB4 = PSX_KSPAN(0x1FAB4, 0x1FAC8, 2),
};

#define FLAG_BYTE 0x800DB05Au

/* The level goes down by 8 per call; the call that finds 0 clears the frame
 * areas and leaves: state 4, or, for rule 2 with winner 0, bit 2 of the flag
 * byte and then game mode 0xE (bit 7 of the counter word) or state 5.
 * A level of 1..7 (never a multiple of 8, which the screen always holds)
 * becomes 0: the guest's byte would wrap to 0xF8.. and never end. */
PSX_ROUTINE(func_8001F9F8) {
    PSX_ENTER(func_8001F9F8);
    BLOCK(1F9F8);
    V1 = LBU(LEVEL_BYTE);
    SP -= 24u;
    SAVE(16u, S0, 1FA04);
    SAVE(20u, RA, 1FA08);
    S0 = A0;
    RIF(V1 == 0u, 1FA28, 1FA14);
    RBLOCK(1FA14);
    V0 = V1 < 8u ? 0u : V1 - 8u;
    SB(LEVEL_BYTE, V0, 1FA1C);
    RGOTO(1FAB4);
    RBLOCK(1FA28);
    RCALL(F_CLEAR_FRAMES, 1FA30);
    V0 = LBU(S0 + P_RULE);
    RIF(V0 != 2u, 1FAAC, 1FA40);
    RBLOCK(1FA40);
    V0 = LBU(S0 + P_WINNER);
    RIF(V0 != 0u, 1FAAC, 1FA50);
    RBLOCK(1FA50);
    V0 = LBU(FLAG_BYTE) | 4u;
    SB(FLAG_BYTE, V0, 1FA60);
    V0 = LW(S0 + 0x38u) & 0x80u;
    RIF(V0 == 0u, 1FA8C, 1FA7C);
    RBLOCK(1FA7C);
    A0 = 0xEu;
    RCALL(F_MODE_SET, 1FA84);
    RGOTO(1FAB4);
    RBLOCK(1FA8C);
    V0 = LW(STATE_WORD) + 2u;
    RGOTO(1FA9C);
    RBLOCK(1FA9C);
    SW(STATE_WORD, V0, 1FA9C);
    RGOTO(1FAB4);
    RBLOCK(1FAAC);
    V0 = LW(STATE_WORD) + 1u;
    SW(STATE_WORD, V0, 1FAB0);
    RBLOCK(1FAB4);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- State 4: result booking ---------------------------------------------- */

enum {
    C_1FAC8 = PSX_KSPAN(0x1FAC8, 0x1FAF4, 0),
    C_1FAF4 = PSX_KSPAN(0x1FAF4, 0x1FB00, 0),
    C_1FB00 = PSX_KSPAN(0x1FB00, 0x1FB18, 1),
    C_1FB18 = PSX_KSPAN(0x1FB18, 0x1FB20, 0),
    C_1FB20 = PSX_KSPAN(0x1FB20, 0x1FB28, 0),
    C_1FB28 = PSX_KSPAN(0x1FB28, 0x1FB30, 0),
    C_1FB30 = PSX_KSPAN(0x1FB30, 0x1FB38, 1),
    C_1FB38 = PSX_KSPAN(0x1FB38, 0x1FB40, 0),
    C_1FB40 = PSX_KSPAN(0x1FB40, 0x1FB64, 2),
    C_1FB64 = PSX_KSPAN(0x1FB64, 0x1FB6C, 0),
    C_1FB6C = PSX_KSPAN(0x1FB6C, 0x1FB74, 0),
    C_1FB74 = PSX_KSPAN(0x1FB74, 0x1FB94, 1),
    C_1FB94 = PSX_KSPAN(0x1FB94, 0x1FB9C, 0),
    C_1FB9C = PSX_KSPAN(0x1FB9C, 0x1FBA8, 0),
    C_1FBA8 = PSX_KSPAN(0x1FBA8, 0x1FBB8, 1),
    C_1FBB8 = PSX_KSPAN(0x1FBB8, 0x1FBF0, 4),
    C_1FBF0 = PSX_KSPAN(0x1FBF0, 0x1FBFC, 0),
    C_1FBFC = PSX_KSPAN(0x1FBFC, 0x1FC10, 0),
    C_1FC10 = PSX_KSPAN(0x1FC10, 0x1FC18, 0),
    C_1FC18 = PSX_KSPAN(0x1FC18, 0x1FC38, 1),
    C_1FC38 = PSX_KSPAN(0x1FC38, 0x1FC4C, 2),
};

#define AWARD_TABLE 0x80078A04u
#define P_PROGRESS 0x1C70u

/* Every call: a black quad and the marker. Step 0: audio request 0xF, every
 * record released, the three-type task started. Step 1: when that task has
 * ended, audio requests 0x36 and 0xF070. Step 2 and on: when the loader is
 * idle, winner 0 gains the rule's award and progress, character 0's award
 * goes into its total, the progress word keeps bits 0, 1 and 16..31, and
 * the mode ends. */
PSX_ROUTINE(func_8001FAC8) {
    PSX_ENTER(func_8001FAC8);
    BLOCK(1FAC8);
    SP -= 32u;
    SAVE(24u, S0, 1FACC);
    SAVE(28u, RA, 1FAD0);
    S0 = A0;
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1FAE8);
    SW(SP + 20u, 0u, 1FAEC);
    RCALL(F_FULL_QUAD, 1FAF4);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1FB00);
    V1 = LW(STEP_WORD);
    A0 = MAIN;
    RIF(V1 != 0u, 1FB38, 1FB18);
    RBLOCK(1FB18);
    A0 = 0xFu;
    RCALL(F_AUDIO, 1FB20);
    A0 = S0;
    RCALL(R_RELEASE_ALL, 1FB28);
    RCALL(F_THREE_TYPES_TASK, 1FB30);
    ADD_WORD(STEP_WORD, 1u, 1FB30);
    RGOTO(1FC38);
    RBLOCK(1FB38);
    RIF(V1 != 1u, 1FB94, 1FB40);
    RBLOCK(1FB40);
    V0 = LH(A0 + 0x370u + 2u * LH(PLAY_TASK));
    RIF(V0 != 0x11u, 1FC38, 1FB64);
    RBLOCK(1FB64);
    A0 = 0x36u;
    RCALL(F_AUDIO, 1FB6C);
    A0 = 0xF070u;
    RCALL(F_AUDIO, 1FB74);
    ADD_WORD(STEP_WORD, 1u, 1FB80);
    RGOTO(1FC38);
    RBLOCK(1FB94);
    RCALL(F_LOADER_STATUS, 1FB9C);
    RIF((V0 & 0xFFu) != 0u, 1FC38, 1FBA8);
    RBLOCK(1FBA8);
    V0 = LBU(S0 + P_WINNER);
    RIF(V0 != 0u, 1FC10, 1FBB8);
    RBLOCK(1FBB8);
    A1 = LBU(S0 + P_RULE);
    V1 = LHU(S0 + P_AWARD) + LHU(AWARD_TABLE + 2u * A1);
    SH(S0 + P_AWARD, V1, 1FBD8);
    A2 = LW(S0 + P_PROGRESS);
    V0 = A2 & 3u;
    RIF(A1 < V0, 1FC10, 1FBF0);
    RBLOCK(1FBF0);
    RIF(A1 >= 2u, 1FC10, 1FBFC);
    RBLOCK(1FBFC);
    SW(S0 + P_PROGRESS, (A2 & 0xFFFFFFFCu) | ((A1 + 1u) & 3u), 1FC08);
    RBLOCK(1FC10);
    A0 = 0;
    RCALL(R_ADD_AWARD, 1FC18);
    V0 = LW(S0 + P_PROGRESS) & 0xFFFF0003u;
    SW(S0 + P_PROGRESS, V0, 1FC28);
    SW(MODE_DONE, 1u, 1FC30);
    RBLOCK(1FC38);
    LOAD(RA, 28u);
    LOAD(S0, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Backdrop and lighting -------------------------------------------------- */

/* The blocks of one quad after the first: the copy loop's head, the quad's
 * own stores, the link's return. */
#define QUAD_CHARGES(loop, quad, next_loop)                    \
    C_##loop = PSX_KCOST(10, 4),                               \
    C_##quad = PSX_KSPAN(0x##quad, 0x##next_loop - 0xC, 2)
enum {
    C_1FC4C = PSX_KSPAN(0x1FC4C, 0x1FC70, 0),
    C_1FC70 = PSX_KSPAN(0x1FC70, 0x1FD10, 3),
    C_1FD10 = PSX_KCOST(3, 0),
    C_1FDEC = PSX_KCOST(3, 0),
    C_1FECC = PSX_KCOST(3, 0),
    C_1FFA0 = PSX_KCOST(3, 0),
    C_20080 = PSX_KCOST(3, 0),
    C_20150 = PSX_KCOST(3, 0),
    C_20224 = PSX_KCOST(3, 0),
    C_202F8 = PSX_KCOST(3, 0),
    C_203D8 = PSX_KCOST(3, 0),
    C_204AC = PSX_KCOST(3, 0),
    C_2057C = PSX_KCOST(3, 0),
    C_20658 = PSX_KCOST(3, 0),
    QUAD_CHARGES(1FD1C, 1FD48, 1FDF8),
    QUAD_CHARGES(1FDF8, 1FE24, 1FED8),
    QUAD_CHARGES(1FED8, 1FF04, 1FFAC),
    QUAD_CHARGES(1FFAC, 1FFD8, 2008C),
    QUAD_CHARGES(2008C, 200B8, 2015C),
    QUAD_CHARGES(2015C, 20188, 20230),
    QUAD_CHARGES(20230, 2025C, 20304),
    QUAD_CHARGES(20304, 20330, 203E4),
    QUAD_CHARGES(203E4, 20410, 204B8),
    QUAD_CHARGES(204B8, 204E4, 20588),
    QUAD_CHARGES(20588, 205B4, 20664),
    QUAD_CHARGES(20664, 20690, 20738),
    C_2072C = PSX_KSPAN(0x2072C, 0x20764, 2),
    C_20764 = PSX_KSPAN(0x20764, 0x2076C, 0),
    C_2076C = PSX_KSPAN(0x2076C, 0x20788, 0),
    C_20788 = PSX_KSPAN(0x20788, 0x2078C, 0),
    C_2078C = PSX_KSPAN(0x2078C, 0x207A4, 0),
    C_207A4 = PSX_KSPAN(0x207A4, 0x207A8, 0),
    C_207A8 = PSX_KSPAN(0x207A8, 0x207CC, 0),
    C_207CC = PSX_KSPAN(0x207CC, 0x207D0, 0),
    C_207D0 = PSX_KSPAN(0x207D0, 0x207E4, 0),
    C_207E4 = PSX_KSPAN(0x207E4, 0x2080C, 1),
    C_2080C = PSX_KSPAN(0x2080C, 0x20810, 0),
    C_20810 = PSX_KSPAN(0x20810, 0x20888, 1),
    C_20888 = PSX_KSPAN(0x20888, 0x208A4, 1),
    C_208A4 = PSX_KSPAN(0x208A4, 0x208BC, 3),
};

/* One quad of the table at s1 with the grey level s0: screen corners
 * (x0, y0)..(x1, y1), texture u0..u1 and v0..v1, palette and page. */
#define QUAD_FIELDS(x0, x1, y0, y1, u0, u1, v0, v1, pal, page, pc)                         \
    do {                                                                                 \
        SB(S1 + 4u, S0, pc);                                                             \
        SB(S1 + 5u, S0, pc);                                                             \
        SB(S1 + 6u, S0, pc);                                                             \
        SH(S1 + 8u, (x0), pc);                                                           \
        SH(S1 + 10u, (y0), pc);                                                          \
        SB(S1 + 12u, (u0), pc);                                                          \
        SB(S1 + 13u, (v0), pc);                                                          \
        SH(S1 + 14u, (pal), pc);                                                         \
        SH(S1 + 16u, (x1), pc);                                                          \
        SH(S1 + 18u, (y0), pc);                                                          \
        SB(S1 + 20u, (u1), pc);                                                          \
        SB(S1 + 21u, (v0), pc);                                                          \
        SH(S1 + 22u, (page), pc);                                                        \
        SH(S1 + 24u, (x0), pc);                                                          \
        SH(S1 + 26u, (y1), pc);                                                          \
        SB(S1 + 28u, (u0), pc);                                                          \
        SB(S1 + 29u, (v1), pc);                                                          \
        SH(S1 + 32u, (x1), pc);                                                          \
        SH(S1 + 34u, (y1), pc);                                                          \
        SB(S1 + 36u, (u1), pc);                                                          \
        SB(S1 + 37u, (v1), pc);                                                          \
    } while (0)

/* The link of the quad at s1 into entry `entry` of table B; s1 moves on
 * to the next packet in the call's delay slot. */
#define QUAD_LINK(entry, ret)                  \
    A0 = OT_B_FIRST() + 4u * (entry);          \
    A1 = S1;                                   \
    S1 += 40u;                                 \
    RCALL(F_LINK, ret)

/* A quad after the first: the previous packet copied 16 bytes a pass (the
 * loop's head is a block), its last 8 bytes, then the quad's fields and its
 * link. */
#define NEXT_QUAD(loop, quad, ret, entry, x0, x1, y0, y1, u0, u1, v0, v1, pal, page) \
    A2 = S1 - 40u;                                                              \
    A3 = S1;                                                                    \
    T0 = S1 - 8u;                                                               \
    RBLOCK(loop);                                                               \
    SW(A3, LW(A2), loop);                                                       \
    SW(A3 + 4u, LW(A2 + 4u), loop);                                             \
    SW(A3 + 8u, LW(A2 + 8u), loop);                                             \
    SW(A3 + 12u, LW(A2 + 12u), loop);                                           \
    A2 += 16u;                                                                  \
    A3 += 16u;                                                                  \
    if (A2 != T0) RGOTO(loop);                                                  \
    SW(A3, LW(A2), loop);                                                       \
    SW(A3 + 4u, LW(A2 + 4u), loop);                                             \
    RBLOCK(quad);                                                               \
    QUAD_FIELDS(x0, x1, y0, y1, u0, u1, v0, v1, pal, page, quad);               \
    QUAD_LINK(entry, ret)

/* c(m) = (L x m) / 128 of the level in s0 into v0: the guest's signed
 * division by 128 adds 127 to a negative product (never here, as levels
 * are bytes) in a block of its own. */
#define LEVEL_SHARE(m, neg, join)                \
    PSX_MULT(S0, (m));                           \
    MFLO(V0);                                    \
    RIF(!SLT(V0, 0u), join, neg);                \
    RBLOCK(neg);                                 \
    V0 += 127u;                                  \
    RBLOCK(join);                                \
    V0 = (uint32_t)((int32_t)V0 >> 7)

/* Thirteen textured quads at grey level L in table B (groups 1 and 3 in
 * entry 0, group 2 in entry 1), each after the first copied from the one
 * before; the full-screen gradient from (152, 184, 255) x L / 128 at the
 * top to white x L / 128 at the bottom; lights 0 and 1 from L, re-aimed;
 * the background colour 16 L. */
PSX_ROUTINE(func_8001FC4C) {
    PSX_ENTER(func_8001FC4C);
    BLOCK(1FC4C);
    SP -= 40u;
    SAVE(28u, S1, 1FC50);
    S1 = LW(FREE_PACKET);
    SAVE(24u, S0, 1FC58);
    S0 = A0;
    SAVE(32u, RA, 1FC60);
    A0 = S1;
    RCALL(F_PACKET_HEADER, 1FC70);
    QUAD_FIELDS(0x8u, 0x88u, 0x5Cu, 0xDCu, 0u, 0x80u, 0u, 0x80u, 0x3D00u, 0x9Du, 1FC70);
    QUAD_LINK(0u, 1FD10);
    NEXT_QUAD(1FD1C, 1FD48, 1FDEC, 0u, 0x88u, 0xC8u, 0x5Cu, 0xDBu, 0u, 0x40u, 0x80u, 0xFFu, 0x3D40u, 0x9Du);
    NEXT_QUAD(1FDF8, 1FE24, 1FECC, 1u, 0u, 0x80u, 0x98u, 0xD8u, 0u, 0x80u, 0x40u, 0x80u, 0x7FC0u, 0x9Au);
    NEXT_QUAD(1FED8, 1FF04, 1FFA0, 1u, 0x80u, 0x100u, 0x98u, 0xD8u, 0u, 0x80u, 0u, 0x40u, 0x7FC0u, 0x9Au);
    NEXT_QUAD(1FFAC, 1FFD8, 20080, 1u, 0x100u, 0x140u, 0x90u, 0xD8u, 0u, 0x40u, 0x90u, 0xD8u, 0x7F80u, 0x9Au);
    NEXT_QUAD(2008C, 200B8, 20150, 1u, 0u, 0x80u, 0xD8u, 0xE8u, 0u, 0x80u, 0x80u, 0x90u, 0x7F80u, 0x9Au);
    NEXT_QUAD(2015C, 20188, 20224, 1u, 0x80u, 0x100u, 0xD8u, 0xE8u, 0u, 0x80u, 0x80u, 0x90u, 0x7F80u, 0x9Au);
    NEXT_QUAD(20230, 2025C, 202F8, 1u, 0x100u, 0x180u, 0xD8u, 0xE8u, 0u, 0x80u, 0x80u, 0x90u, 0x7F80u, 0x9Au);
    NEXT_QUAD(20304, 20330, 203D8, 0u, 0x8u, 0x88u, 0x10u, 0x28u, 0u, 0x80u, 0u, 0x18u, 0x3C1Cu, 0x1Bu);
    NEXT_QUAD(203E4, 20410, 204AC, 0u, 0x88u, 0x108u, 0x10u, 0x28u, 0u, 0x80u, 0x18u, 0x30u, 0x3C1Cu, 0x1Bu);
    NEXT_QUAD(204B8, 204E4, 2057C, 0u, 0x108u, 0x138u, 0x10u, 0x28u, 0u, 0x30u, 0x30u, 0x48u, 0x3C1Cu, 0x1Bu);
    NEXT_QUAD(20588, 205B4, 20658, 0u, 0x20u, 0xA0u, 0x28u, 0x30u, 0u, 0x80u, 0x68u, 0x70u, 0x3C5Cu, 0x1Bu);
    /* The last quad's link is made with s1 still at it. */
    A2 = S1 - 40u;
    A3 = S1;
    T0 = S1 - 8u;
    RBLOCK(20664);
    SW(A3, LW(A2), 20664);
    SW(A3 + 4u, LW(A2 + 4u), 20664);
    SW(A3 + 8u, LW(A2 + 8u), 20664);
    SW(A3 + 12u, LW(A2 + 12u), 20664);
    A2 += 16u;
    A3 += 16u;
    if (A2 != T0) RGOTO(20664);
    SW(A3, LW(A2), 20664);
    SW(A3 + 4u, LW(A2 + 4u), 20664);
    RBLOCK(20690);
    QUAD_FIELDS(0xA0u, 0x120u, 0x28u, 0x30u, 0u, 0x80u, 0x70u, 0x78u, 0x3C5Cu, 0x1Bu, 20690);
    A0 = OT_B_FIRST();
    A1 = S1;
    RCALL(F_LINK, 2072C);
    SW(FREE_PACKET, S1 + 40u, 2072C);
    /* The gradient. */
    S0 = LBU(LEVEL_BYTE);
    LEVEL_SHARE(152u, 20764, 2076C);
    T1 = V0 & 0xFFu;
    LEVEL_SHARE(184u, 20788, 2078C);
    T2 = V0 & 0xFFu;
    LEVEL_SHARE(255u, 207A4, 207A8);
    T3 = V0 & 0xFFu;
    LEVEL_SHARE(255u, 207CC, 207D0);
    SW(SP + 16u, V0 & 0xFFu, 207D4);
    SW(SP + 20u, V0 & 0xFFu, 207D8);
    A0 = T1;
    A1 = T2;
    A2 = T3;
    A3 = V0 & 0xFFu;
    RCALL(F_FULL_QUAD, 207E4);
    /* The lights. */
    S0 = LBU(LEVEL_BYTE);
    SW(0x800CE4DCu, 60u, 207F0);
    LEVEL_SHARE(224u, 2080C, 20810);
    SB(0x800CE4E4u, V0, 20814);
    SB(0x800CE4E5u, V0, 20818);
    SW(0x800CE4ECu, 25u, 2081C);
    SW(0x800CE4E8u, 0xFFFFFCABu, 20824);
    SW(0x800CE4F4u, 0xFFFFFFCEu, 2082C);
    SB(0x800CE4FCu, S0, 20830);
    SB(0x800CE4FDu, S0, 20834);
    SB(0x800CE4FEu, S0, 20838);
    SB(0x800CE4E6u, V0, 2083C);
    SW(0x800CE504u, 40u, 20844);
    SW(0x800CE500u, 0u, 20848);
    A0 = MAIN + 0x1FCu;
    RCALL(F_LIGHTS_AIM, 20888);
    V0 = LBU(LEVEL_BYTE) << 4;
    A0 = A1 = A2 = V0;
    RCALL(F_BG_COLOUR, 208A4);
    LOAD(RA, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}
