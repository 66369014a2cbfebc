/* The scene mode's pieces between the screens: its driver over a black
 * backdrop, the handler that starts the loading task with the task's body
 * (one disc request, waited out a switch to the main thread at a time),
 * and the line-up's number panel of large digit sprites pulsing with the
 * frame counter.
 *
 * Only the entries and call returns are known blocks: the branches between
 * them are plain jumps. */
#include "cards.h"

/* ---- Driver ------------------------------------------------------------------------ */

#define SCENE_HANDLERS 0x80078FD8u

enum {
    C_4C53C = PSX_KCOST(12, 0),
    C_4C560 = PSX_KCOST(8, 2),
    C_4C590 = PSX_KCOST(4, 1),
};

/* The black full-screen quad, then the handler the mode state word names,
 * with the game record; its v0 is the result. */
PSX_ROUTINE(func_8004C53C) {
    PSX_ENTER(func_8004C53C);
    BLOCK(4C53C);
    SP -= 32u;
    SAVE(24u, RA, 4C540);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 4C54C);
    SW(SP + 20u, 0u, 4C550);
    RCALL(F_FULL_BACKDROP, 4C560);
    V0 = LW(SCENE_HANDLERS + (LW(STATE_WORD) << 2));
    A0 = PLAY;
    RCALL(V0, 4C590);
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Loading task -------------------------------------------------------------------- */

#define SCENE_FILE 0x800780D0u
#define P_USED_ENTRIES 0x1C4Eu
#define P_KEYFRAME 0x4Cu

enum {
    C_4C5A0 = PSX_KCOST(22, 2),
    C_4C604 = PSX_KCOST(10, 1),
};

/* The meter byte from the level setting (play kind not 0), the drum's used
 * mask at 1, the task started and its index kept (a failed start's -1
 * too), the keyframe index at 0; the next handler from the next frame. */
PSX_ROUTINE(func_8004C5A0) {
    PSX_ENTER(func_8004C5A0);
    BLOCK(4C5A0);
    SP -= 24u;
    SAVE(20u, RA, 4C5A4);
    SAVE(16u, S0, 4C5A8);
    S0 = A0;
    V0 = 0;
    if (LBU(S0 + P_RULE) != 0u) V0 = 24u * LHU(METER_STEP) + 24u;
    SB(S0 + P_METER, V0, 4C5D4);
    SB(S0 + P_USED_ENTRIES, 1u, 4C5DC);
    A0 = S_LOADING_BODY;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 4C604);
    KEEP_TASK_INDEX(4C608, G(4C604));
    SW(S0 + P_KEYFRAME, 0u, 4C60C);
    ADD_WORD(STATE_WORD, 1u, 4C618);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_4D09C = PSX_KCOST(10, 0),
    C_4D0B8 = PSX_KCOST(4, 1),
    C_4D0D4 = PSX_KCOST(4, 1),
    C_4D0EC = PSX_KCOST(6, 2),
};

/* The scene file read in the background: queued, then its done flag tested
 * once per turn, without a time-out; the task ends itself. s0 = the ring
 * entry. */
PSX_ROUTINE(func_8004D09C) {
    PSX_ENTER(func_8004D09C);
    BLOCK(4D09C);
    SP -= 24u;
    SAVE(20u, RA, 4D0A0);
    SAVE(16u, S0, 4D0A4);
    A0 = SCENE_FILE;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 4D0B8);
    S0 = V0;
    WAIT_DISC_REQUEST(4D0D4);
    RCALL(F_TASK_FINISH, 4D0EC);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Number panel --------------------------------------------------------------------- */

#define PANEL_VALUES 0x80078D04u
#define DIGIT_CELLS 0x80079C7Cu
#define SEPARATOR_CELL 0x80079CCCu
#define CLOSING_CELL 0x80079CE4u
#define DIGIT_Y 0x58u
#define SEPARATOR_Y 0x80u
#define DIGIT_PITCH 0x3Cu

enum {
    C_4D5A8 = PSX_KCOST(36, 3),
    C_4D65C = PSX_KCOST(8, 0),
    C_4D6D4 = PSX_KCOST(14, 0),
    C_4D74C = PSX_KCOST(8, 0),
    C_4D790 = PSX_KCOST(10, 7),
};

/* One sprite of the panel at (x, y), w x h, all corners at the grey s1. */
#define PANEL_SPRITE(cell, x, y, w, h, ret) \
    A0 = (cell);                            \
    A1 = (x);                               \
    A2 = (y);                               \
    A3 = (w);                               \
    SW(SP + 16u, (h), ret);                 \
    SW(SP + 20u, S1, ret);                  \
    SW(SP + 24u, S1, ret);                  \
    SW(SP + 28u, S1, ret);                  \
    SW(SP + 32u, S1, ret);                  \
    RCALL(F_SHADED_SPRITE, ret)

/* Three trailing zeros, the value's digits right to left with a separator
 * before each group of three, the closing sprite. s1 = grey, s2 = the
 * value, s3 = x, s4 = digits drawn (the zeros' count first), s5 = x0. */
PSX_ROUTINE(func_8004D5A8) {
    PSX_ENTER(func_8004D5A8);
    BLOCK(4D5A8);
    SP -= 64u;
    SAVE(60u, RA, 4D5AC);
    SAVE(56u, S5, 4D5B0);
    SAVE(52u, S4, 4D5B4);
    SAVE(48u, S3, 4D5B8);
    SAVE(44u, S2, 4D5BC);
    SAVE(40u, S1, 4D5C0);
    V0 = LBU(FRAME_COUNTER) << 4;
    if (V0 & 0x80u) V0 = ~V0;
    S1 = (V0 + 0x70u) & 0xFFu;
    S2 = LHU(PANEL_VALUES + 2u * LBU(A0 + P_RULE));
    S5 = SLT(9999u, SX16(S2)) ? 0x140u : 0x124u;
    S4 = 0;
zeros:
    PANEL_SPRITE(DIGIT_CELLS, S5 + DIGIT_PITCH * S4, DIGIT_Y, 0x38u, 0x2Fu, 4D65C);
    S4 += 1u;
    if (SLT(S4, 3u)) goto zeros;
    if ((S2 & 0xFFFFu) == 0u) goto closing;
    S3 = S5;
    S4 = 0;
digit:
    if (REMS_3(S4) == 0u) {
        PANEL_SPRITE(SEPARATOR_CELL, S3 - 8u, SEPARATOR_Y, 0xFu, 0x10u, 4D6D4);
    }
    S3 -= DIGIT_PITCH;
    {
        const uint32_t n = SX16(S2);
        S2 = DIVS_10(n);
        V0 = n - 10u * S2;
    }
    PANEL_SPRITE(DIGIT_CELLS + 8u * V0, S3, DIGIT_Y, 0x38u, 0x2Fu, 4D74C);
    S4 += 1u;
    if ((S2 & 0xFFFFu) != 0u) goto digit;
closing:
    psx_cpu_charge(PSX_KCOST(4, 0));
    PANEL_SPRITE(CLOSING_CELL, 0xE0u, 0x90u, 0x38u, 0x2Fu, 4D790);
    LOAD(RA, 60u);
    LOAD(S5, 56u);
    LOAD(S4, 52u);
    LOAD(S3, 48u);
    LOAD(S2, 44u);
    LOAD(S1, 40u);
    SP += 64u;
    RETURN();
}
