/* The list screens' highlight bar over seven visible rows and the yes/no
 * prompt they confirm a choice with.
 *
 * Only the entries are given: call returns are synthetic (../README.md), the
 * charges estimates. */
#include "menu_toolkit.h"

/* ---- Seven-row highlight bar --------------------------------------------------- */

enum {
    C_51244 = PSX_KCOST(10, 1),
    C_51248 = PSX_KCOST(3, 0),
    C_5124C = PSX_KCOST(30, 2),
    C_51250 = PSX_KCOST(8, 0),
};

/* Row a0 mod 7 (signed remainder), red when a1 = -1, else blue. s0 = the
 * row, s1 = the colour selector, s2 = the packet. */
PSX_ROUTINE(func_80051244) {
    PSX_ENTER(func_80051244);
    BLOCK(51244);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 51244);
    S0 = A0;
    S1 = A1;
    HIGHLIGHT_BAR(S2, S1 == 0xFFFFFFFFu ? 0xFFu : 0u, S1 == 0xFFFFFFFFu ? 0u : 0xFFu, STRIP_X,
                  REMS_7(S0) * 16u + 0x40u, 0x12Fu, 51248, 5124C, 51250);
    V0 = S2 + 16u;
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Yes/no prompt ---------------------------------------------------------------- */

enum {
    C_52750 = PSX_KCOST(16, 2),
    C_52754 = PSX_KCOST(3, 0),
    C_52758 = PSX_KCOST(6, 1),
    C_5275C = PSX_KCOST(6, 1),
    C_52760 = PSX_KCOST(3, 0),
    C_52764 = PSX_KCOST(18, 2),
    C_52768 = PSX_KCOST(14, 1),
    C_5276C = PSX_KCOST(16, 0),
    C_52770 = PSX_KCOST(5, 0),
    C_52774 = PSX_KCOST(5, 0),
    C_52778 = PSX_KCOST(8, 4),
};

#define PROMPT_SECOND 0x80u

/* Bit 7 of the selection byte is the highlight (set: the second option);
 * bits 0..6 the item the caller asks about. s0 = the game block, s1 = the
 * result, s2 = the pad word, then the bar's packet. */
PSX_ROUTINE(func_80052750) {
    PSX_ENTER(func_80052750);
    BLOCK(52750);
    FRAME_OPEN(0x30u, 0x20u, 3, 0, 52750);
    S0 = A0;
    S1 = 0u;
    S2 = LW(PAD_PRESSED);
    if ((S2 & PAD_CONFIRM) && !SLT(LB(S0 + TL_SELECTION), 0u)) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 52754);
        S1 = 1u;
    } else if (S2 & (PAD_CONFIRM | PAD_BACK)) {
        A0 = SND_CHOICE;
        SCALL(F_AUDIO_REQ, 52758);
        S1 = 0xFFFFFFFFu;
        SB(S0 + TL_SELECTION, LBU(S0 + TL_SELECTION) & 0x7Fu, 52758);
    } else if (S2 & (PAD_UP | PAD_DOWN)) {
        A0 = SND_MOVE;
        SCALL(F_AUDIO_REQ, 5275C);
        SB(S0 + TL_SELECTION, (LBU(S0 + TL_SELECTION) - PROMPT_SECOND) & 0xFFu, 5275C);
    }
    HIGHLIGHT_BAR(S2, 0u, 0xFFu, 0xA0u, SLT(LB(S0 + TL_SELECTION), 0u) ? 0xA0u : 0x88u, 0x2Fu, 52760, 52764, 52768);
    A0 = 0x10u;
    A1 = STRIP_X;
    A2 = 0x50u;
    A3 = 0x140u + 16u * REMS_7(LBU(S0 + TL_SELECTION) & 0x7Fu);
    SCALL(F_TEXT_STRIP, 5276C);
    TEXT_BOX(3u, 0x126u, 0x50u, 0x70u, 0x1F0u, 0x50u, 52770);
    A0 = 3u;
    A1 = 0xA0u;
    A2 = 0x88u;
    A3 = ITEM_ROW(0u);
    SCALL(F_TEXT_STRIP, 52774);
    A0 = 2u;
    A1 = 0xA0u;
    A2 = 0xA0u;
    A3 = ITEM_ROW(1u);
    SCALL(F_TEXT_STRIP, 52778);
    V0 = S1;
    FRAME_CLOSE(0x30u, 0x20u, 3, 0);
    RETURN();
}
