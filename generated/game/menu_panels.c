/* The menus' panel animations, one step per call: the opening of panels 0
 * to 2, their closing, and the swaps of the middle panel for panel 3 and
 * back. The whole state is the panel node's panels-completed and size
 * halfwords; each returns 1 once its animation is over (and after).
 *
 * Only the entries are given: call returns and loop heads are synthetic
 * (README.md), the charges estimates. */
#include "menu_toolkit.h"

/* The completed panels at full size (their count re-read after each) and
 * the next one at the size in motion. s0 = the node, s2 = the panel. */
#define DRAW_PANELS(head, full_ret, last_ret)           \
    S2 = 0u;                                            \
    SBLOCK(head);                                       \
    if (SLT(S2, LH(S0 + PN_DONE))) {                    \
        A0 = S2;                                        \
        A1 = 10u;                                       \
        SCALL(F_PANEL, full_ret);                       \
        S2 += 1u;                                       \
        RGOTO(head);                                    \
    }                                                   \
    A0 = SLT(LH(S0 + PN_DONE), 0u) ? 0u : LH(S0 + PN_DONE); \
    A1 = LH(S0 + PN_SIZE);                              \
    SCALL(F_PANEL, last_ret)

/* ---- Opening ----------------------------------------------------------------- */

enum {
    C_51480 = PSX_KCOST(12, 1),
    C_51484 = PSX_KCOST(16, 3),
    C_51488 = PSX_KCOST(5, 1),
    C_5148C = PSX_KCOST(2, 0),
    C_51490 = PSX_KCOST(10, 3),
};

/* s1 = the result. */
PSX_ROUTINE(func_80051480) {
    PSX_ENTER(func_80051480);
    BLOCK(51480);
    FRAME_OPEN(0x28u, 0x18u, 3, 0, 51480);
    S0 = A0;
    S1 = 0u;
    if (LH(S0 + PN_SIZE) == 0u) {
        A0 = SND_OPEN;
        SCALL(F_AUDIO_REQ, 51484);
    }
    V0 = LH(S0 + PN_SIZE) + 2u;
    SH(S0 + PN_SIZE, V0, 51484);
    if (!SLT(SX16(V0), 10u)) {
        if (!SLT(LH(S0 + PN_DONE), 2u)) {
            SH(S0 + PN_SIZE, 10u, 51484);
            S1 = 1u;
        } else {
            SH(S0 + PN_SIZE, 0u, 51484);
            SH(S0 + PN_DONE, LH(S0 + PN_DONE) + 1u, 51484);
        }
    }
    DRAW_PANELS(51488, 5148C, 51490);
    V0 = S1;
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);
    RETURN();
}

/* ---- Closing ----------------------------------------------------------------- */

enum {
    C_51560 = PSX_KCOST(12, 1),
    C_51564 = PSX_KCOST(16, 3),
    C_51568 = PSX_KCOST(5, 1),
    C_5156C = PSX_KCOST(2, 0),
    C_51570 = PSX_KCOST(10, 3),
};

/* s1 = the result. */
PSX_ROUTINE(func_80051560) {
    PSX_ENTER(func_80051560);
    BLOCK(51560);
    FRAME_OPEN(0x28u, 0x18u, 3, 0, 51560);
    S0 = A0;
    S1 = 0u;
    if (LH(S0 + PN_SIZE) == 10u) {
        A0 = SND_CLOSE;
        SCALL(F_AUDIO_REQ, 51564);
    }
    V0 = LH(S0 + PN_SIZE) - 2u;
    SH(S0 + PN_SIZE, V0, 51564);
    if (SLT(SX16(V0), 1u)) {
        if (LH(S0 + PN_DONE) == 0u) {
            SH(S0 + PN_SIZE, 0u, 51564);
            S1 = 1u;
        } else {
            SH(S0 + PN_SIZE, 10u, 51564);
            SH(S0 + PN_DONE, LH(S0 + PN_DONE) - 1u, 51564);
        }
    }
    DRAW_PANELS(51568, 5156C, 51570);
    V0 = S1;
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);
    RETURN();
}

/* ---- Swaps ------------------------------------------------------------------- */

/* Panels 0 and 2 stay; while panels completed is `held` the panel `out`
 * shrinks (and the count moves by `step` when it has gone), else the panel
 * `in` grows; then the header strips and the number strip, neither items
 * nor bar. The text-list bytes are read at their fixed addresses. s0 = the
 * node, s1 = the result, s2 = the line. */
#define PANEL_SWAP(entry, held, out, in, step, r1, r2, r3, r4, r5, r6, head, r8, r9, r10) \
    BLOCK(entry);                                                             \
    FRAME_OPEN(0x30u, 0x18u, 5, 0, entry);                                    \
    S0 = A0;                                                                  \
    S1 = 0u;                                                                  \
    A0 = 0u;                                                                  \
    A1 = 10u;                                                                 \
    SCALL(F_PANEL, r1);                                                       \
    A0 = 2u;                                                                  \
    A1 = 10u;                                                                 \
    SCALL(F_PANEL, r2);                                                       \
    if (LH(S0 + PN_DONE) == (held)) {                                         \
        if (LH(S0 + PN_SIZE) == 10u) {                                        \
            A0 = SND_CLOSE;                                                   \
            SCALL(F_AUDIO_REQ, r3);                                           \
        }                                                                     \
        V0 = LH(S0 + PN_SIZE) - 2u;                                           \
        SH(S0 + PN_SIZE, V0, r3);                                             \
        if ((V0 & 0xFFFFu) == 0u) {                                           \
            A0 = SND_OPEN;                                                    \
            SCALL(F_AUDIO_REQ, r4);                                           \
            SH(S0 + PN_DONE, LH(S0 + PN_DONE) + (step), r4);                  \
        }                                                                     \
        A0 = (out);                                                           \
        A1 = LH(S0 + PN_SIZE);                                                \
        SCALL(F_PANEL, r5);                                                   \
    } else {                                                                  \
        V0 = LH(S0 + PN_SIZE) + 2u;                                           \
        SH(S0 + PN_SIZE, V0, r5);                                             \
        if (!SLT(SX16(V0), 10u)) {                                            \
            SH(S0 + PN_SIZE, 10u, r5);                                        \
            S1 = 1u;                                                          \
        }                                                                     \
        A0 = (in);                                                            \
        A1 = LH(S0 + PN_SIZE);                                                \
        SCALL(F_PANEL, r6);                                                   \
    }                                                                         \
    S2 = 0u;                                                                  \
    SBLOCK(head);                                                             \
    if (S2 < LBU(GAME_BLOCK + TL_HEADERS)) {                                  \
        A0 = LBU(GAME_BLOCK + TL_FIRST_HEADER) + S2;                          \
        SCALL(F_HEADER_CELLS, r8);                                            \
        A0 = V0;                                                              \
        A1 = STRIP_X;                                                         \
        A2 = HEADER_Y(S2);                                                    \
        A3 = HEADER_ROW(S2);                                                  \
        SCALL(F_TEXT_STRIP, r9);                                              \
        S2 += 1u;                                                             \
        RGOTO(head);                                                          \
    }                                                                         \
    A0 = 10u;                                                                 \
    A1 = STRIP_X;                                                             \
    A2 = NUMBER_Y;                                                            \
    A3 = NUMBER_ROW;                                                          \
    SCALL(F_TEXT_STRIP, r10);                                                 \
    V0 = S1;                                                                  \
    FRAME_CLOSE(0x30u, 0x18u, 5, 0);                                          \
    RETURN()

enum {
    C_51634 = PSX_KCOST(14, 0),
    C_51638 = PSX_KCOST(3, 0),
    C_5163C = PSX_KCOST(8, 2),
    C_51640 = PSX_KCOST(8, 1),
    C_51644 = PSX_KCOST(6, 1),
    C_51648 = PSX_KCOST(2, 0),
    C_5164C = PSX_KCOST(2, 0),
    C_51650 = PSX_KCOST(6, 2),
    C_51654 = PSX_KCOST(8, 0),
    C_51658 = PSX_KCOST(2, 0),
    C_5165C = PSX_KCOST(8, 0),
};

PSX_ROUTINE(func_80051634) {
    PSX_ENTER(func_80051634);
    PANEL_SWAP(51634, 2u, 1u, 3u, 1u, 51638, 5163C, 51640, 51644, 51648, 5164C, 51650, 51654, 51658, 5165C);
}

enum {
    C_517A8 = PSX_KCOST(14, 0),
    C_517AC = PSX_KCOST(3, 0),
    C_517B0 = PSX_KCOST(8, 2),
    C_517B4 = PSX_KCOST(8, 1),
    C_517B8 = PSX_KCOST(6, 1),
    C_517BC = PSX_KCOST(2, 0),
    C_517C0 = PSX_KCOST(2, 0),
    C_517C4 = PSX_KCOST(6, 2),
    C_517C8 = PSX_KCOST(8, 0),
    C_517CC = PSX_KCOST(2, 0),
    C_517D0 = PSX_KCOST(8, 0),
};

PSX_ROUTINE(func_800517A8) {
    PSX_ENTER(func_800517A8);
    PANEL_SWAP(517A8, 3u, 3u, 1u, 0xFFFFFFFFu, 517AC, 517B0, 517B4, 517B8, 517BC, 517C0, 517C4, 517C8, 517CC,
               517D0);
}
