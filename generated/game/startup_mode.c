/* The disc start-up mode's screen-position adjustment: the prompt in the
 * small sprite font, or, while circle is held, the alignment grid and the
 * picture moved one pixel per direction bit within its limits, written
 * into both display environments.
 *
 * Only call returns are known blocks: branches between them are plain
 * jumps; the grid's two loops have a call in every pass. */
#include "screens.h"

#define SCREEN_OFFSET_X 0x800DB057u /* i8, settings record +0x73 */
#define SCREEN_OFFSET_Y 0x800DB058u /* i8, settings record +0x74 */
#define DISP_ENV0 0x800CE36Cu
#define DISP_ENV1 0x800CE380u
#define POSITION_PROMPT 0x80010124u

#define S_SMALL_FONT 0x80024814u
#define S_OFFSET_APPLY 0x80022DFCu

/* ---- Screen-position adjustment ---------------------------------------------------- */

enum {
    C_22C58 = PSX_KSPAN(0x22C58, 0x22CA4, 1),
    C_22CA4 = PSX_KSPAN(0x22CA4, 0x22CB8, 0),
    C_22CD0 = PSX_KSPAN(0x22CD0, 0x22D2C, 2),
    C_22D2C = PSX_KSPAN(0x22D2C, 0x22D3C, 0),
    C_22D54 = PSX_KSPAN(0x22D54, 0x22DB0, 2),
    C_22DB0 = PSX_KSPAN(0x22DB0, 0x22DC0, 0),
    C_22DD4 = PSX_KSPAN(0x22DD4, 0x22DFC, 6),
    C_22DFC = PSX_KSPAN(0x22DFC, 0x22EA8, 2),
};

/* The picture moved by the direction bits of a0, each offset by one within
 * -7..7 (x) and -8..8 (y); both environments take (x, y + 8) on every
 * call. */
PSX_ROUTINE(func_80022DFC) {
    PSX_ENTER(func_80022DFC);
    BLOCK(22DFC);
    V0 = LB(SCREEN_OFFSET_X);
    V1 = LB(SCREEN_OFFSET_Y);
    if ((A0 & 0x8000u) && !SLT(V0, 0xFFFFFFFAu)) V0 -= 1u;
    else if ((A0 & 0x2000u) && SLT(V0, 7u)) V0 += 1u;
    if ((A0 & 0x1000u) && !SLT(V1, 0xFFFFFFF9u)) V1 -= 1u;
    else if ((A0 & 0x4000u) && SLT(V1, 8u)) V1 += 1u;
    SB(SCREEN_OFFSET_X, V0, 22E70);
    SH(DISP_ENV1 + 8u, V0, 22E74);
    SH(DISP_ENV0 + 8u, V0, 22E78);
    SB(SCREEN_OFFSET_Y, V1, 22E88);
    SH(DISP_ENV1 + 10u, V1 + 8u, 22E94);
    SH(DISP_ENV0 + 10u, V1 + 8u, 22E98);
    RETURN();
}

/* One grey line of the grid at s1 (x, y, width, height), linked at entry 0
 * of table B; s1 moves on. */
#define GRID_LINE(x, y, w, h, ret_hdr, ret_link) \
    A0 = S1;                                     \
    RCALL(F_RECT_HEADER, ret_hdr);               \
    SH(S1 + 8u, (x), ret_hdr);                   \
    SH(S1 + 10u, (y), ret_hdr);                  \
    SH(S1 + 12u, (w), ret_hdr);                  \
    SH(S1 + 14u, (h), ret_hdr);                  \
    SB(S1 + 4u, S3, ret_hdr);                    \
    SB(S1 + 5u, S3, ret_hdr);                    \
    SB(S1 + 6u, S3, ret_hdr);                    \
    A0 = OT_B_FIRST();                           \
    A1 = S1;                                     \
    RCALL(F_LINK, ret_link);                     \
    S1 += 16u;                                   \
    S2 += 16u

/* Circle released: the prompt, v0 = 1. Circle held: the 16-pixel grid over
 * the 320 x 240 screen (20 columns, 15 rows) and the held directions
 * applied, v0 = 0. s1 the packet, s2 the line's place, s3 the grey, s4 the
 * last place. */
PSX_ROUTINE(func_80022C58) {
    PSX_ENTER(func_80022C58);
    BLOCK(22C58);
    SP -= 48u;
    SAVE(44u, RA, 22C5C);
    SAVE(40u, S4, 22C60);
    SAVE(36u, S3, 22C64);
    SAVE(32u, S2, 22C68);
    SAVE(28u, S1, 22C6C);
    SAVE(24u, S0, 22C70);
    if ((LW(PAD_HELD(0)) & 0x20u) == 0u) {
        A0 = 0xD0u;
        A1 = 0xD8u;
        A2 = 3u;
        A3 = 0x80u;
        SW(SP + 16u, POSITION_PROMPT, 22C94);
        RCALL(S_SMALL_FONT, 22CA4);
        V0 = 1u;
        goto out;
    }
    S1 = LW(FREE_PACKET);
    S3 = 0xE0u;
    S2 = 8u;
    S4 = 312u;
columns:
    GRID_LINE(S2 - 1u, 7u, 2u, 0xE1u, 22CD0, 22D2C);
    if (!SLT(S4, S2)) goto columns;
    S2 = 8u;
    S4 = 232u;
rows:
    GRID_LINE(7u, S2 - 1u, 0x131u, 2u, 22D54, 22DB0);
    if (!SLT(S4, S2)) goto rows;
    SW(FREE_PACKET, S1, 22DC4);
    A0 = LW(PAD_HELD(0));
    RCALL(S_OFFSET_APPLY, 22DD4);
    V0 = 0;
out:
    LOAD(RA, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 48u;
    RETURN();
}
