/* The stage scene's step of the six-step menu and the draw: the menu runs
 * once a frame; in the frame it is done the choice is kept, the camera path
 * and the screen state reset, the mode moved on, three types drawn for
 * side entries 1..3 beside side entry 0's, and the task that works through
 * the four side entries started.
 *
 * Only the entry is given: call returns are synthetic (../README.md), the
 * charges estimates. */
#include "shop.h"

#define M_SIX_STEP 0x80050538u
#define F_DRAW_TYPE 0x8004CA20u
#define F_TASK_START 0x800187F0u
#define SIDE_TASK 0x80024274u
#define SIDE0_TYPE 0x800DCB79u
#define TASK_INDEX 0x800DB0CAu
#define WORK_CAMERA_PATH (WORK_AREA + 0x28u)

#define CHOSEN_ITEM_BYTE 0x1C4Cu
#define TAKEN_TYPES 0x1C68u

enum {
    C_4FBD0 = PSX_KCOST(8, 0),
    C_4FBD4 = PSX_KCOST(4, 1),
    C_4FBD8 = PSX_KCOST(34, 5),
    C_4FBDC = PSX_KCOST(3, 0),
    C_4FBE0 = PSX_KCOST(3, 0),
    C_4FBE4 = PSX_KCOST(2, 0),
    C_4FBE8 = PSX_KCOST(6, 0),
    C_4FBEC = PSX_KCOST(6, 0),
};

/* s0 = the game block, s1 = the screen record. */
PSX_ROUTINE(func_8004FBD0) {
    PSX_ENTER(func_8004FBD0);
    BLOCK(4FBD0);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 4FBD0);
    S0 = A0;
    S1 = A1;
    SCALL(M_SIX_STEP, 4FBD4);
    if (LW(SUB_DONE) == 0u) goto out;
    A0 = 0x10ECu;
    SCALL(F_AUDIO_REQ, 4FBD8);
    SW(S1 + 0x70u, WORK_AREA + LW(WORK_CAMERA_PATH), 4FBD8);
    SW(S0 + 0x4Cu, 0u, 4FBD8);
    T0 = LW(MODE_STATE);
    SW(SUB_STATE, 0u, 4FBD8);
    SW(SUB_DONE, 0u, 4FBD8);
    SW(MODE_STATE, T0 + 1u, 4FBD8);
    SB(S0 + CHOSEN_ITEM_BYTE, LBU(S0 + TL_SELECTION), 4FBD8);
    SH(S0 + TAKEN_TYPES, 0u, 4FBD8);
    SB(S0 + 0x39u, 4u, 4FBD8);
    SB(S0 + 0x1C4Eu, 0u, 4FBD8);
    SB(S0 + 0x1C4Du, 0u, 4FBD8);
    SH(S0 + TAKEN_TYPES, 1u << (LB(SIDE0_TYPE) & 31u), 4FBD8);
    A0 = S0;
    A1 = 1u;
    SCALL(F_DRAW_TYPE, 4FBDC);
    A0 = S0;
    A1 = 2u;
    SCALL(F_DRAW_TYPE, 4FBE0);
    A0 = S0;
    A1 = 3u;
    SCALL(F_DRAW_TYPE, 4FBE4);
    A0 = 0x35u;
    SCALL(F_AUDIO_REQ, 4FBE8);
    /* A task index of -1 (no free record) is kept: the scene end waits on it. */
    A0 = SIDE_TASK;
    A1 = 0u;
    A2 = 0u;
    SCALL(F_TASK_START, 4FBEC);
    SH(TASK_INDEX, V0, 4FBEC);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}
