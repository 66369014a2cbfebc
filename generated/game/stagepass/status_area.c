/* The status area at the bottom of the screen: two darkening bands over the
 * whole width, then either the two sprite lists of the screens without
 * panels or a status panel with its value bar per character and the timer
 * display; and the empty routine the game's main calls first.
 *
 * Only the entries are given: call returns and loop heads are synthetic and
 * the charges estimates. */
#include "stage_draw.h"

#define LIST_BLINK 0x8007966Cu
#define LIST_PLAIN 0x8007963Cu
#define CHARACTER_1_TYPE 0x800DCB91u

enum {
    C_53B34 = PSX_KCOST(16, 3),
    C_53B38 = PSX_KCOST(4, 0),
    C_53B3C = PSX_KCOST(4, 0),
    C_53B40 = PSX_KCOST(4, 0),
    C_53B44 = PSX_KCOST(34, 1),
    C_53B48 = PSX_KCOST(50, 10),
    C_53B4C = PSX_KCOST(10, 3),
    C_53B50 = PSX_KCOST(5, 0),
    C_53B54 = PSX_KCOST(2, 0),
    C_53B58 = PSX_KCOST(10, 2),
    C_53B5C = PSX_KCOST(5, 0),
    C_53B60 = PSX_KCOST(4, 0),
    C_53B64 = PSX_KCOST(6, 0),
};

/* s0 = the first band, s1 = entry 3 of table A (the entry of the sprite
 * lists, or the next packet), s2 = the pulse level, s0 again the panel. */
PSX_ROUTINE(func_80053B34) {
    PSX_ENTER(func_80053B34);
    BLOCK(53B34);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 53B34);
    S1 = OT_A_BASE() + 12u;
    S0 = LW(FREE_PACKET);
    TEX_START(S0, 1u, 1u, 53B38, 53B3C, 53B40);
    SH(S0 + 0x16u, 0x58u, 53B40);
    TEX_CLUT(S0, 256u, 242u, 53B44);
    /* Texel rows 32..56 and 40..56 of an 8-texel strip over the width;
     * layout A (no panels) raises the bands to rows 176..240. */
    T0 = LBU(GAME_FLAG) == 0xFFu ? 176u : 198u;
    RECT_QUAD(S0, 0u, T0, 512u, T0 + 24u, 80u, 32u, 88u, 56u, 53B44);
    A0 = S1;
    A1 = S0;
    SCALL(F_LINK, 53B48);
    COPY_PACKET(S0, S0 + 40u, 53B48);
    T1 = S0 + 40u;
    T0 = LBU(GAME_FLAG) == 0xFFu ? 200u : 222u;
    RECT_QUAD(T1, 0u, T0, 512u, 240u, 80u, 40u, 88u, 56u, 53B48);
    A0 = S1;
    A1 = T1;
    SCALL(F_LINK, 53B4C);
    if (LBU(GAME_FLAG) == 0xFFu) {
        SW(FREE_PACKET, S0 + 80u, 53B4C);
        S1 = OT_A_BASE();
        if (LW(FRAME_COUNTER) & 0x18u) {
            A0 = LIST_BLINK;
            A1 = 4u;
            A2 = S1;
            SCALL(B_SPRITE_LIST, 53B50);
        }
        A0 = LIST_PLAIN;
        A1 = 4u;
        A2 = S1;
        SCALL(B_SPRITE_LIST, 53B54);
        goto done;
    }
    /* Layout B: the panels pulse over 32 frames. */
    T0 = (LW(FRAME_COUNTER) & 0x1Fu) * 8u;
    if (LW(FRAME_COUNTER) & 0x10u) T0 = ~T0;
    S2 = (T0 + 64u) & 0xFFu;
    S1 = S0 + 80u;
    S0 = 0u;
    SBLOCK(53B58);
    T0 = LBU(CHARACTER_1_TYPE) == 14u ? 2u : LBU(CHARACTER_COUNT);
    if (!SLT(S0, T0)) goto timer;
    A0 = S1;
    A1 = S0;
    SCALL(R_PANEL, 53B5C);
    A0 = V0;
    A1 = S0;
    A2 = S2;
    SCALL(R_VALUE_BAR, 53B60);
    S1 = V0;
    S0 += 1u;
    RGOTO(53B58);
timer:
    SW(FREE_PACKET, S1, 53B58);
    A0 = 0x800DB090u;
    SCALL(R_TIMER, 53B64);
done:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_58324 = PSX_KCOST(2, 0),
};

/* Nothing to set up. */
PSX_ROUTINE(func_80058324) {
    PSX_ENTER(func_80058324);
    BLOCK(58324);
    RETURN();
}
