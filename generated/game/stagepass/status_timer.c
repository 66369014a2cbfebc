/* The round timer display: minutes and seconds as 16 x 16 digits between
 * three 8 x 16 glyphs over a backing quad, the digits blinking fast below 10
 * seconds and slowly below 30; and the row of digit quads it draws them
 * with, rightmost digit first.
 *
 * Only the entries are given: call returns and loop heads are synthetic and
 * the charges estimates. */
#include "stage_draw.h"

enum {
    C_54CEC = PSX_KCOST(30, 3),
    C_54CF0 = PSX_KCOST(24, 2),
    C_54CF4 = PSX_KCOST(18, 0),
    C_54CF8 = PSX_KCOST(40, 10),
    C_54CFC = PSX_KCOST(40, 10),
    C_54D00 = PSX_KCOST(40, 10),
    C_54D04 = PSX_KCOST(4, 0),
    C_54D08 = PSX_KCOST(4, 0),
    C_54D0C = PSX_KCOST(4, 0),
    C_54D10 = PSX_KCOST(6, 0),
    C_54D14 = PSX_KCOST(6, 0),
    C_54D18 = PSX_KCOST(24, 0),
    C_54D1C = PSX_KCOST(8, 1),
};

/* A glyph made a copy of the packet before it, placed and linked. */
#define GLYPH(l, rr, u, x)                                       \
    S4 += 40u;                                                   \
    COPY_PACKET(S4 - 40u, S4, x);                                \
    RECT_QUAD(S4, (l), 14u, (rr), 30u, (u), 80u, (u) + 8u, 96u, x); \
    A0 = S3;                                                     \
    A1 = S4;                                                     \
    SCALL(F_LINK, x)

/* s0 = the time in frames, s1 = whole seconds, s2 = the palette word, s3 =
 * entry 0 of table A, s4 = the packet. */
PSX_ROUTINE(func_80054CEC) {
    PSX_ENTER(func_80054CEC);
    BLOCK(54CEC);
    FRAME_OPEN(0x40u, 0x24u, 6, 0, 54CEC);
    S0 = LW(A0 + 0x48u);
    S1 = DIVU_30(S0 + 29u);
    T0 = 249u;
    if (S1 <= 9u)
        T0 += (S0 >> 1) & 1u;
    else if (S1 <= 29u)
        T0 += (S0 >> 3) & 1u;
    A0 = 256u;
    A1 = T0;
    SCALL(F_CLUT, 54CF0);
    S2 = V0 & 0xFFFFu;
    S4 = LW(FREE_PACKET);
    S3 = OT_A_BASE();
    A0 = S4;
    A1 = S3;
    A2 = REMS_60(S1);
    A3 = 72u;
    SW(SP + 16u, 14u, 54CF0);
    SW(SP + 20u, 2u, 54CF0);
    SW(SP + 24u, S2, 54CF0);
    SCALL(R_DIGITS, 54CF4);
    A0 = V0;
    A1 = S3;
    A2 = DIVS_60(S1);
    A3 = 32u;
    SW(SP + 16u, 14u, 54CF4);
    SW(SP + 20u, 2u, 54CF4);
    SW(SP + 24u, S2, 54CF4);
    SCALL(R_DIGITS, 54CF8);
    /* The separator, right and left glyphs keep the digits' command,
     * palette and page. */
    S4 = V0 - 40u;
    GLYPH(48u, 56u, 8u, 54CFC);
    GLYPH(88u, 96u, 16u, 54D00);
    GLYPH(8u, 16u, 0u, 54D04);
    S4 += 40u;
    TEX_START(S4, 0u, 1u, 54D08, 54D0C, 54D10);
    TEX_PAGE(S4, 0u, 0u, 512u, 256u, 54D14);
    TEX_CLUT(S4, 256u, 244u, 54D18);
    RECT_QUAD(S4, 12u, 27u, 84u, 39u, 32u, 112u, 104u, 124u, 54D18);
    A0 = S3;
    A1 = S4;
    SCALL(F_LINK, 54D1C);
    SW(FREE_PACKET, S4 + 40u, 54D1C);
    FRAME_CLOSE(0x40u, 0x24u, 6, 0);
    RETURN();
}

enum {
    C_5511C = PSX_KCOST(24, 4),
    C_55120 = PSX_KCOST(4, 0),
    C_55124 = PSX_KCOST(4, 0),
    C_55128 = PSX_KCOST(4, 0),
    C_5512C = PSX_KCOST(6, 0),
    C_55130 = PSX_KCOST(44, 2),
    C_55134 = PSX_KCOST(10, 0),
};

/* The frame keeps the entry at sp + 0x10 and the palette word at sp +
 * 0x14. s0 = the packet, s1 = the value, s2 = the digit's x, s3 = the top
 * y, s4 = the count, s5 = the digit, s6 = the value's tenth. */
PSX_ROUTINE(func_8005511C) {
    PSX_ENTER(func_8005511C);
    BLOCK(5511C);
    FRAME_OPEN(0x50u, 0x28u, 8, 1, 5511C);
    S0 = A0;
    SW(SP + 0x10u, A1, 5511C);
    S1 = A2;
    S2 = A3;
    S3 = LW(SP + 0x60u);
    S4 = LW(SP + 0x64u);
    SH(SP + 0x14u, LHU(SP + 0x68u), 5511C);
    if (SLT(S4, 1u)) goto done;
    S5 = 0u;
    SBLOCK(55120);
    TEX_START(S0, 1u, 1u, 55124, 55128, 5512C);
    TEX_PAGE(S0, 0u, 0u, 512u, 256u, 55130);
    SH(S0 + 0x0Eu, LHU(SP + 0x14u), 55130);
    S6 = DIVS_10(S1);
    T0 = 9u - (S1 - 10u * S6);
    T1 = (16u * T0) & 0x70u;
    T2 = 0x60u + ((2u * T0) & 0x1F0u);
    RECT_QUAD(S0, S2, S3, S2 + 16u, S3 + 16u, T1, T2, T1 + 16u, T2 + 16u, 55130);
    A0 = LW(SP + 0x10u);
    A1 = S0;
    SCALL(F_LINK, 55134);
    S0 += 40u;
    S2 -= 16u;
    S1 = S6;
    S5 += 1u;
    if (SLT(S5, S4)) RGOTO(55120);
done:
    V0 = S0;
    FRAME_CLOSE(0x50u, 0x28u, 8, 1);
    RETURN();
}
