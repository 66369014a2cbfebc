/* The menus' panel animations, one step per call: the opening of panels 0
 * to 2, their closing, and the swaps of the middle panel for panel 3 and
 * back. The whole state is the panel node's panels-completed and size
 * halfwords; each returns 1 once its animation is over (and after).
 *
 * Only the entries are given: call returns and loop heads are synthetic
 * (../README.md), the charges estimates. */
#include "menu_toolkit.h"

/* The completed panels at full size (their count re-read after each) and
 * the next one at the size in motion; panel 0 in variant first (0, or 5 for
 * the wide first panel). s0 = the node, s2 = the panel. */
#define DRAW_PANELS(first, head, full_ret, last_ret)    \
    S2 = 0u;                                            \
    SBLOCK(head);                                       \
    if (SLT(S2, LH(S0 + PN_DONE))) {                    \
        A0 = S2 == 0u ? (first) : S2;                   \
        A1 = 10u;                                       \
        SCALL(F_PANEL, full_ret);                       \
        S2 += 1u;                                       \
        RGOTO(head);                                    \
    }                                                   \
    A0 = SLT(LH(S0 + PN_DONE), 1u) ? (first) : LH(S0 + PN_DONE); \
    A1 = LH(S0 + PN_SIZE);                              \
    SCALL(F_PANEL, last_ret)

/* One step of the opening: a panel grows by 2, the next one starts at 0,
 * and the last full one ends it. s1 = the result. */
#define PANELS_OPEN(entry, first, r1, head, r3, r4)                   \
    BLOCK(entry);                                                     \
    FRAME_OPEN(0x28u, 0x18u, 3, 0, entry);                            \
    S0 = A0;                                                          \
    S1 = 0u;                                                          \
    if (LH(S0 + PN_SIZE) == 0u) {                                     \
        A0 = SND_OPEN;                                                \
        SCALL(F_AUDIO_REQ, r1);                                       \
    }                                                                 \
    V0 = LH(S0 + PN_SIZE) + 2u;                                       \
    SH(S0 + PN_SIZE, V0, r1);                                         \
    if (!SLT(SX16(V0), 10u)) {                                        \
        if (!SLT(LH(S0 + PN_DONE), 2u)) {                             \
            SH(S0 + PN_SIZE, 10u, r1);                                \
            S1 = 1u;                                                  \
        } else {                                                      \
            SH(S0 + PN_SIZE, 0u, r1);                                 \
            SH(S0 + PN_DONE, LH(S0 + PN_DONE) + 1u, r1);              \
        }                                                             \
    }                                                                 \
    DRAW_PANELS(first, head, r3, r4);                                 \
    V0 = S1;                                                          \
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);                                  \
    RETURN()

/* One step of the closing: a panel shrinks by 2, the one before (still
 * full) takes its turn, and panel 0 gone ends it. s1 = the result. */
#define PANELS_CLOSE(entry, first, r1, head, r3, r4)                  \
    BLOCK(entry);                                                     \
    FRAME_OPEN(0x28u, 0x18u, 3, 0, entry);                            \
    S0 = A0;                                                          \
    S1 = 0u;                                                          \
    if (LH(S0 + PN_SIZE) == 10u) {                                    \
        A0 = SND_CLOSE;                                               \
        SCALL(F_AUDIO_REQ, r1);                                       \
    }                                                                 \
    V0 = LH(S0 + PN_SIZE) - 2u;                                       \
    SH(S0 + PN_SIZE, V0, r1);                                         \
    if (SLT(SX16(V0), 1u)) {                                          \
        if (LH(S0 + PN_DONE) == 0u) {                                 \
            SH(S0 + PN_SIZE, 0u, r1);                                 \
            S1 = 1u;                                                  \
        } else {                                                      \
            SH(S0 + PN_SIZE, 10u, r1);                                \
            SH(S0 + PN_DONE, LH(S0 + PN_DONE) - 1u, r1);              \
        }                                                             \
    }                                                                 \
    DRAW_PANELS(first, head, r3, r4);                                 \
    V0 = S1;                                                          \
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);                                  \
    RETURN()

#define OPEN_CLOSE_COSTS(e, r1, head, r3, r4) \
    C_##e = PSX_KCOST(12, 1), C_##r1 = PSX_KCOST(16, 3), C_##head = PSX_KCOST(5, 1), \
    C_##r3 = PSX_KCOST(2, 0), C_##r4 = PSX_KCOST(10, 3)

/* ---- Opening and closing ------------------------------------------------------- */

enum { OPEN_CLOSE_COSTS(51480, 51484, 51488, 5148C, 51490) };

PSX_ROUTINE(func_80051480) {
    PSX_ENTER(func_80051480);
    PANELS_OPEN(51480, 0u, 51484, 51488, 5148C, 51490);
}

enum { OPEN_CLOSE_COSTS(51560, 51564, 51568, 5156C, 51570) };

PSX_ROUTINE(func_80051560) {
    PSX_ENTER(func_80051560);
    PANELS_CLOSE(51560, 0u, 51564, 51568, 5156C, 51570);
}

/* The same with the wide first panel (variant 5). */
enum { OPEN_CLOSE_COSTS(5294C, 52950, 52954, 52958, 5295C) };

PSX_ROUTINE(func_8005294C) {
    PSX_ENTER(func_8005294C);
    PANELS_OPEN(5294C, 5u, 52950, 52954, 52958, 5295C);
}

enum { OPEN_CLOSE_COSTS(52A44, 52A48, 52A4C, 52A50, 52A54) };

PSX_ROUTINE(func_80052A44) {
    PSX_ENTER(func_80052A44);
    PANELS_CLOSE(52A44, 5u, 52A48, 52A4C, 52A50, 52A54);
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
