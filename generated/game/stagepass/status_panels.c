/* A character's status panel: the 96 x 24 frame in the palette of the
 * panel's state (with the highlight bar of state 2), the portrait (or, with
 * an empty gauge, the label, the empty bar and a half-bright portrait), the
 * vertical gauge chasing its value and the numbered badge; and the value bar
 * under the panel.
 *
 * The call returns are the guest code's; the blocks between them are
 * charged over those spans, their loads estimated. */
#include "stage_draw.h"

#define PALETTE_CYCLE 0x80078A84u
#define BADGE_BLINK 0x800CE65Cu

/* Side entry fields. */
#define GAUGE_MAX(e) LH((e) + 0x02u)
#define GAUGE_VALUE(e) LH((e) + 0x04u)
#define GAUGE_SHOWN(e) LH((e) + 0x06u)
#define BAR_SCALE(e) LH((e) + 0x0Cu)
#define BAR_VALUE(e) LH((e) + 0x0Eu)
#define PANEL_STATE(e) LBU((e) + 0x12u)
#define PANEL_TIMER(e) LBU((e) + 0x13u)
#define SIDE_TYPE(e) LBU((e) + 0x15u)

/* The panel's left x: the right-hand place for type 14, else the i-th of
 * count places from 16 to 400 (a count of 1 divides by zero). */
#define PANEL_X(dst, base, e, i)                                       \
    do {                                                               \
        if (SIDE_TYPE(e) == 14u) {                                     \
            (dst) = (base) + 384u;                                     \
        } else {                                                       \
            QUOTIENT(T1, 384u * (i), LBU(CHARACTER_COUNT) - 1u);       \
            (dst) = (base) + T1;                                       \
        }                                                              \
    } while (0)

/* The page of the 4-bit panel texels at VRAM (512, 256), returning to x. */
#define PANEL_PAGE(x)    \
    A0 = 0u;             \
    A1 = 0u;             \
    A2 = 0x200u;         \
    A3 = 0x100u;         \
    RCALL(F_TPAGE, x);   \
    SH(S2 + 0x16u, V0, x)

/* The palette of row `row` at x 256, returning to x. */
#define PANEL_CLUT(row, x) \
    A0 = 0x100u;           \
    A1 = (row);            \
    RCALL(F_CLUT, x);      \
    SH(S2 + 0x0Eu, V0, x)

/* A fresh header at s2: textured, opaque, no colour modulation. */
#define PANEL_HEADER(x, y, z) \
    A0 = S2;                  \
    RCALL(F_TEX_QUAD, x);     \
    A0 = S2;                  \
    A1 = 0u;                  \
    RCALL(F_SEMI, y);         \
    A0 = S2;                  \
    A1 = 1u;                  \
    RCALL(F_RAW, z)

/* s2 linked into entry `entry`, returning to x. */
#define PANEL_LINK(entry, x) \
    A0 = (entry);            \
    A1 = S2;                 \
    RCALL(F_LINK, x)

/* The next packet made a copy of the current one. */
#define COPY_FORWARD(pc)                \
    do {                                \
        S2 += 40u;                      \
        COPY_PACKET(S2 - 40u, S2, pc);  \
    } while (0)

/* The colour of the packet at s2 at half the neutral level. */
#define HALF_BRIGHT(pc)              \
    SB(S2 + 6u, 0x40u, pc);          \
    SB(S2 + 5u, 0x40u, pc);          \
    SB(S2 + 4u, 0x40u, pc)

/* The state after a finished countdown: 2 while the gauge is below a third
 * of its maximum, else 0. */
#define REEVALUATED(e) (SLT(3u * GAUGE_VALUE(e), GAUGE_MAX(e)) ? 2u : 0u)

/* ---- Panel ------------------------------------------------------------------------ */

#define SPAN(a, b, l) PSX_KSPAN(G(a), G(b), l)

enum {
    C_53EF4 = SPAN(53EF4, 53FCC, 8),
    C_53FCC = SPAN(53FCC, 53FD8, 0),
    C_53FD8 = SPAN(53FD8, 53FE4, 0),
    C_53FE4 = SPAN(53FE4, 53FF8, 0),
    C_53FF8 = SPAN(53FF8, 5407C, 4),
    C_5407C = SPAN(5407C, 54100, 4),
    C_54100 = SPAN(54100, 54170, 1),
    C_54170 = SPAN(54170, 541DC, 10),
    C_541DC = SPAN(541DC, 54240, 5),
    C_54240 = SPAN(54240, 542A8, 1),
    C_542A8 = SPAN(542A8, 54360, 10),
    C_54360 = SPAN(54360, 54418, 10),
    C_54418 = SPAN(54418, 54428, 0),
    C_54428 = SPAN(54428, 54434, 0),
    C_54434 = SPAN(54434, 54440, 0),
    C_54440 = SPAN(54440, 54464, 1),
    C_54464 = SPAN(54464, 54474, 0),
    C_54474 = SPAN(54474, 544D4, 0),
    C_544D4 = SPAN(544D4, 5452C, 10),
    C_5452C = SPAN(5452C, 5459C, 0),
    C_5459C = SPAN(5459C, 545F4, 10),
    C_545F4 = SPAN(545F4, 54620, 0),
    C_54620 = SPAN(54620, 54634, 1),
    C_54634 = SPAN(54634, 546CC, 1),
    C_546CC = SPAN(546CC, 547A8, 6),
    C_547A8 = SPAN(547A8, 547B4, 0),
    C_547B4 = SPAN(547B4, 547C0, 0),
    C_547C0 = SPAN(547C0, 547D4, 0),
    C_547D4 = SPAN(547D4, 547E4, 0),
    C_547E4 = SPAN(547E4, 54854, 0),
    C_54854 = SPAN(54854, 54908, 10),
    C_54908 = SPAN(54908, 54968, 10),
    C_54968 = SPAN(54968, 549E4, 0),
    C_549E4 = SPAN(549E4, 54A1C, 2),
    C_54A1C = SPAN(54A1C, 54A28, 0),
    C_54A28 = SPAN(54A28, 54A34, 0),
    C_54A34 = SPAN(54A34, 54A48, 0),
    C_54A48 = SPAN(54A48, 54A58, 0),
    C_54A58 = SPAN(54A58, 54ACC, 0),
    C_54ACC = SPAN(54ACC, 54B00, 8),
};

/* s2 = the packet, s3 = the side entry, s4 = the panel x, s6 = an entry of
 * table A (2, later 1), s7 = the character; s0 = 226, s1 = 202, s5 = 24 for
 * the rows and texels of the frame's bottom, top and height, then s0 and s1
 * the gauge's top and low rows. */
PSX_ROUTINE(func_80053EF4) {
    PSX_ENTER(func_80053EF4);
    BLOCK(53EF4);
    FRAME_OPEN(0x48u, 0x20u, 8, 0, 53EF4);
    S6 = OT_A_BASE() + 8u;
    S2 = A0;
    S7 = A1;
    S3 = SIDE_ENTRIES + 24u * A1;
    PANEL_X(S4, 16u, S3, S7);
    PANEL_HEADER(53FCC, 53FD8, 53FE4);
    PANEL_PAGE(53FF8);
    T2 = PANEL_STATE(S3);
    if (T2 == 2u) {
        if ((LW(FRAME_COUNTER) & 0xCu) == 0u) {
            A1 = 0xF8u;
            goto plain;
        }
        PANEL_CLUT(0xF9u, 54100);
        RECT_QUAD(S2, S4 + 36u, 208u, S4 + 100u, 220u, 24u, 56u, 88u, 68u, 54100);
        PANEL_LINK(S6 - 8u, 54170);
        COPY_FORWARD(54170);
        A1 = 0xF9u;
        goto plain;
    }
    if (T2 >= 3u) {
        if (T2 != 4u) {
            A1 = 0xF8u;
            goto plain;
        }
        /* The gauge fills up while the palette flashes. */
        PANEL_CLUT(0xF8u | (PANEL_TIMER(S3) & 2u), 541DC);
        T0 = (GAUGE_VALUE(S3) + 1u) & 0xFFFFu;
        SH(S3 + 0x04u, T0, 541DC);
        T1 = (PANEL_TIMER(S3) - 1u) & 0xFFu;
        SB(S3 + 0x13u, T1, 541DC);
        if (!SLT(SX16(T0), GAUGE_MAX(S3)) || T1 == 0u) SB(S3 + 0x12u, REEVALUATED(S3), 541DC);
        goto frame;
    }
    if (T2 == 1u) {
        /* The palette cycles until the countdown ends. */
        PANEL_CLUT(LH(PALETTE_CYCLE + 2u * REMS_10(PANEL_TIMER(S3))), 5407C);
        SB(S3 + 0x13u, PANEL_TIMER(S3) - 1u, 5407C);
        if (PANEL_TIMER(S3) == 0u) SB(S3 + 0x12u, GAUGE_VALUE(S3) == 0u ? 3u : REEVALUATED(S3), 5407C);
        goto frame;
    }
    A1 = 0xF8u;
plain:
    A0 = 0x100u;
    RCALL(F_CLUT, 54240);
    SH(S2 + 0x0Eu, V0, 54240);
frame:
    S0 = 226u;
    S1 = 202u;
    S5 = 24u;
    RECT_QUAD(S2, S4, S1, S4 + 8u, S0, 0u, 56u, 8u, 80u, 54240);
    PANEL_LINK(S6, 542A8);
    COPY_FORWARD(542A8);
    RECT_QUAD(S2, S4 + 8u, S1, S4 + 88u, S0, 8u, 56u, 16u, 80u, 542A8);
    PANEL_LINK(S6, 54360);
    COPY_FORWARD(54360);
    RECT_QUAD(S2, S4 + 88u, S1, S4 + 96u, S0, 16u, S5 + 32u, S5, S0 - 146u, 54360);
    PANEL_LINK(S6, 54418);
    /* The portrait, gauge and badge, 8 pixels further right. */
    S6 -= 4u;
    S2 += 40u;
    PANEL_HEADER(54428, 54434, 54440);
    S4 += 8u;
    if (GAUGE_VALUE(S3) != 0u) goto portrait;
    PANEL_PAGE(54464);
    PANEL_CLUT(0xF8u, 54474);
    RECT_QUAD(S2, S4 + 4u, S1, S4 + 36u, S0, 32u, 0u, 64u, S5, 54474);
    PANEL_LINK(S6 - 4u, 544D4);
    COPY_FORWARD(544D4);
    PANEL_CLUT(0xF9u, 5452C);
    RECT_QUAD(S2, S4 + 36u, 208u, S4 + 100u, 220u, 24u, 72u, 88u, 84u, 5452C);
    PANEL_LINK(S6 - 4u, 5459C);
    COPY_FORWARD(5459C);
    A0 = S2;
    A1 = 0u;
    RCALL(F_RAW, 545F4);
    HALF_BRIGHT(545F4);
portrait:
    A0 = 1u;
    A1 = 0u;
    A2 = 0x3C0u;
    A3 = 0x100u;
    RCALL(F_TPAGE, 54620);
    SH(S2 + 0x16u, V0, 54620);
    PANEL_CLUT(LB(S3 + 0x15u) + 0x1F0u, 54634);
    T2 = LB(S3 + 0x15u);
    PSX_MULT(T2, 0x55555556u);
    MFHI(T0);
    T0 -= SRA(T2, 31u);
    T1 = T2 - 3u * T0;
    RECT_QUAD(S2, S4, S1, S4 + 40u, S0, 40u * T1, 24u * T0, 40u * T1 + 40u, 24u * T0 + 24u, 54634);
    PANEL_LINK(S6, 546CC);
    /* The gauge: the shown value one step nearer the value. */
    S2 += 40u;
    T0 = GAUGE_VALUE(S3);
    T1 = GAUGE_SHOWN(S3);
    if (SLT(T0, T1)) SH(S3 + 0x06u, T1 - 1u, 546CC);
    if (SLT(T1, T0)) SH(S3 + 0x06u, T1 + 1u, 546CC);
    QUOTIENT(T2, 18u * GAUGE_SHOWN(S3), GAUGE_MAX(S3));
    QUOTIENT(T3, 18u * GAUGE_VALUE(S3), GAUGE_MAX(S3));
    S0 = 18u - (SLT(T2, T3) ? T3 : T2);
    S1 = 18u - (SLT(T2, T3) ? T2 : T3);
    PANEL_HEADER(547A8, 547B4, 547C0);
    PANEL_PAGE(547D4);
    PANEL_CLUT(0xF6u, 547E4);
    RECT_QUAD(S2, S4 + 40u, 205u, S4 + 80u, 205u + S0, 40u, 33u, 80u, 33u + S0, 547E4);
    PANEL_LINK(S6, 54854);
    COPY_FORWARD(54854);
    RECT_QUAD(S2, S4 + 40u, 205u + S1, S4 + 80u, 223u, 0u, 33u + S1, 40u, 51u, 54854);
    PANEL_LINK(S6, 54908);
    if (S0 != S1) {
        /* The stretch between the two values at half brightness. */
        COPY_FORWARD(54908);
        A0 = S2;
        A1 = 0u;
        RCALL(F_RAW, 54968);
        HALF_BRIGHT(54968);
        RECT_QUAD(S2, S4 + 40u, 205u + S0, S4 + 80u, 205u + S1, 0u, 33u + S0, 40u, 33u + S1, 54968);
        PANEL_LINK(S6, 549E4);
    }
    /* The badge, blinking for the character the blink word names. */
    if (LH(BADGE_BLINK) == S7 + 1u && (LW(FRAME_COUNTER) & 0x10u) == 0u) goto end;
    S2 += 40u;
    PANEL_HEADER(54A1C, 54A28, 54A34);
    PANEL_PAGE(54A48);
    PANEL_CLUT(0xF4u, 54A58);
    RECT_QUAD(S2, S4 - 16u, 198u, S4 + 16u, 214u, 96u, 32u + 16u * S7, 128u, 48u + 16u * S7, 54A58);
    PANEL_LINK(S6 - 4u, 54ACC);
end:
    V0 = S2 + 40u;
    FRAME_CLOSE(0x48u, 0x20u, 8, 0);
    RETURN();
}

/* ---- Value bar ------------------------------------------------------------------------ */

enum {
    C_54B00 = SPAN(54B00, 54C14, 10),
    C_54C14 = SPAN(54C14, 54C20, 0),
    C_54C20 = SPAN(54C20, 54C28, 0),
    C_54C28 = SPAN(54C28, 54CC4, 2),
    C_54CC4 = SPAN(54CC4, 54CEC, 6),
};

/* s0 = the packet, s1 = the side entry, s2 = the bar's x, s3 = the level,
 * s4 = entry 0 of table A. */
PSX_ROUTINE(func_80054B00) {
    PSX_ENTER(func_80054B00);
    BLOCK(54B00);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 54B00);
    S0 = A0;
    S3 = A2;
    S1 = SIDE_ENTRIES + 24u * A1;
    S4 = OT_A_BASE();
    /* A value outside 0..scale is pulled back to the scale. */
    if (SLT(BAR_SCALE(S1), BAR_VALUE(S1)) || SLT(BAR_VALUE(S1), 0u) || LBU(GAME_FLAG) == 0xFFu)
        SH(S1 + 0x0Eu, BAR_SCALE(S1), 54B00);
    PANEL_X(S2, 24u, S1, A1);
    A0 = S0;
    RCALL(F_FLAT_QUAD, 54C14);
    A0 = S0;
    A1 = 0u;
    RCALL(F_SEMI, 54C20);
    A0 = S1;
    RCALL(F_THRESHOLD, 54C28);
    SB(S0 + 4u, V0 == 0u ? S3 : 0u, 54C28);
    SB(S0 + 5u, V0 == 0u ? 0u : S3, 54C28);
    SB(S0 + 6u, 0u, 54C28);
    QUOTIENT(T0, 80u * BAR_VALUE(S1), BAR_SCALE(S1));
    SH(S0 + 0x08u, S2, 54C28);
    SH(S0 + 0x0Au, 226u, 54C28);
    SH(S0 + 0x0Cu, S2 + T0, 54C28);
    SH(S0 + 0x0Eu, 226u, 54C28);
    SH(S0 + 0x10u, S2, 54C28);
    SH(S0 + 0x12u, 228u, 54C28);
    SH(S0 + 0x14u, S2 + T0, 54C28);
    SH(S0 + 0x16u, 228u, 54C28);
    A0 = S4;
    A1 = S0;
    RCALL(F_LINK, 54CC4);
    V0 = S0 + 24u;
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}
