/* The graphics system set-up: the GPU library reset, the screen size and
 * display mode, the default drawing and display environments, the fixed
 * matrices (identity template, screen matrix with the aspect value, zero
 * light matrices), the screen rectangle and the two VRAM fill packets; the
 * screen change without a reset; the projection distance; and the coloured
 * fill of the current buffer linked into an ordering table. */
#include "generated/game/gte/gte_lib.h"

#define DRAW_ENV 0x800EB448u
#define DISP_ENV 0x800EB4A4u
#define BUFFER_INDEX 0x8012B280u
#define OFFSET_MODE 0x8012B288u
#define SCREEN_W 0x8010D544u
#define SCREEN_H 0x8010D548u
#define IDENTITY 0x8010D54Cu
#define SCREEN_MATRIX 0x8010EB44u
#define LIGHT_DIRECTION 0x800DEADCu
#define LIGHT_COLOUR 0x8010D50Cu
#define SCREEN_RECT 0x8010EB6Cu
#define FILL_PACKETS 0x8009E0A8u /* two of 16 bytes, one per buffer */
#define SET_UP_DONE 0x8012B27Cu
#define ORIGIN_X 0x800DAFCCu
#define ORIGIN_Y 0x800DAFD0u

#define GPU_RESET 0x80059850u
#define SET_DRAW_ENV 0x8005A2C8u
#define SET_DISP_ENV 0x8005A3C4u
#define VIDEO_MODE 0x80068E3Cu
#define FILL_INIT 0x8005C984u
#define ADD_PRIM 0x8005C6ACu
#define GEOMETRY_RESET 0x8005EDCCu
#define CLIP_WINDOW_SET 0x8005E08Cu
#define BUFFER_OFFSET 0x8005EF0Cu
#define PROJECTION 0x8006128Cu

enum {
    C_5CE88 = PSX_KCOST(16, 1),
    C_5CE8C = PSX_KCOST(3, 0),
    C_5CE90 = PSX_KCOST(5, 0),
    C_5CE94 = PSX_KCOST(2, 0),
    C_5CEE0 = PSX_KCOST(2, 0),
    C_5CE98 = PSX_KCOST(6, 3),
};
/* The full set-up: a0 width, a1 height, a2 mode flags, a3 dither, the
 * halfword at sp + 16 the 24-bit flag. */
PSX_ROUTINE(func_8005CE88) {
    PSX_ENTER(func_8005CE88);
    BLOCK(5CE88);
    T0 = LHU(SP + 16u);
    SP -= 40u;
    SW(SP + 24u, S0, 5CE90);
    SW(SP + 28u, S1, 5CE94);
    SW(SP + 32u, RA, 5CE98);
    S0 = A0 & 0xFFFFu;
    S1 = A1 & 0xFFFFu;
    A0 = S0;
    A1 = S1;
    A2 &= 0xFFFFu;
    A3 &= 0xFFFFu;
    SW(SP + 16u, T0, 5CEB0);
    SCALL(G(5CF00), 5CE8C);
    SCALL(GEOMETRY_RESET, 5CE90);
    SH(BUFFER_INDEX, 0u, 5CEC4);
    A0 = S0;
    A1 = S1;
    SCALL(G(5D0D0), 5CE94);
    RCALL(CLIP_WINDOW_SET, 5CEE0);
    SCALL(BUFFER_OFFSET, 5CE98);
    RA = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 40u;
    RETURN();
}

enum {
    C_5CF00 = PSX_KCOST(14, 1),
    C_5CF04 = PSX_KCOST(12, 0),
    C_5CF08 = PSX_KCOST(12, 0),
    C_5CF0C = PSX_KCOST(6, 0),
    C_5CF10 = PSX_KCOST(8, 5),
};
/* The GPU library reset and the default environments. */
PSX_ROUTINE(func_8005CF00) {
    PSX_ENTER(func_8005CF00);
    BLOCK(5CF00);
    T0 = LW(SP + 16u);
    SP -= 48u;
    SW(SP + 16u, S0, 5CF08);
    SW(SP + 20u, S1, 5CF0C);
    SW(SP + 24u, S2, 5CF10);
    SW(SP + 28u, S3, 5CF14);
    SW(SP + 32u, S4, 5CF18);
    SW(SP + 36u, RA, 5CF1C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = T0;
    A0 = 0;
    SCALL(GPU_RESET, 5CF04);
    SH(DRAW_ENV + 8u, 0u, 5CF40);
    SH(DRAW_ENV + 10u, 0u, 5CF44);
    SH(DRAW_ENV + 12u, 0u, 5CF48);
    SH(DRAW_ENV + 14u, 0u, 5CF4C);
    SH(DRAW_ENV + 16u, 0u, 5CF50);
    SH(DRAW_ENV + 18u, 0u, 5CF54);
    SH(DRAW_ENV + 20u, 0u, 5CF58);
    SB(DRAW_ENV + 22u, S3, 5CF5C);
    SB(DRAW_ENV + 23u, 0u, 5CF60);
    SB(DRAW_ENV + 24u, 0u, 5CF64);
    A0 = DRAW_ENV;
    SCALL(SET_DRAW_ENV, 5CF08);
    SH(DISP_ENV + 0u, 0u, 5CF70);
    SH(DISP_ENV + 2u, 0u, 5CF74);
    SH(DISP_ENV + 4u, S0, 5CF78);
    SH(DISP_ENV + 6u, S1, 5CF7C);
    SH(DISP_ENV + 8u, 0u, 5CF80);
    SH(DISP_ENV + 10u, 0u, 5CF84);
    SH(DISP_ENV + 12u, 0u, 5CF88);
    SH(DISP_ENV + 14u, 0u, 5CF8C);
    SCALL(VIDEO_MODE, 5CF0C);
    if (V0 == 1u) {
        V0 = 24;
        SH(DISP_ENV + 10u, V0, 5CFA4);
        V0 = 1;
        SB(DISP_ENV + 18u, V0, 5CFAC);
    }
    SB(DISP_ENV + 16u, S2 & 1u, 5CFB8);
    SH(OFFSET_MODE, S2 & 4u, 5CFC0);
    SB(DISP_ENV + 17u, S4, 5CFC4);
    A0 = DISP_ENV;
    SCALL(SET_DISP_ENV, 5CF10);
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 48u;
    RETURN();
}

enum {
    C_5D058 = PSX_KCOST(24, 1),
    C_5D05C = PSX_KCOST(4, 1),
};
/* A new screen size without a GPU reset: the display area, the drawing
 * page and flags, then the 3D set-up again. */
PSX_ROUTINE(func_8005D058) {
    PSX_ENTER(func_8005D058);
    BLOCK(5D058);
    T0 = LW(SP + 16u);
    SP -= 24u;
    SW(SP + 16u, RA, 5D060);
    SH(DISP_ENV + 4u, A0, 5D064);
    SH(DISP_ENV + 6u, A1, 5D068);
    SH(DRAW_ENV + 20u, 0u, 5D06C);
    SB(DRAW_ENV + 22u, A3, 5D070);
    SB(DRAW_ENV + 23u, 0u, 5D074);
    SB(DRAW_ENV + 24u, 0u, 5D078);
    SB(DISP_ENV + 16u, A2 & 1u, 5D080);
    SH(OFFSET_MODE, A2 & 4u, 5D088);
    SB(DISP_ENV + 17u, T0, 5D08C);
    A0 &= 0xFFFFu;
    A1 &= 0xFFFFu;
    SCALL(G(5D0D0), 5D05C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5D0D0 = PSX_KCOST(70, 8),
    C_5D0D4 = PSX_KCOST(2, 0),
    C_5D0D8 = PSX_KCOST(6, 1),
};
/* The 3D set-up: the screen size, the identity template, the screen matrix
 * with m11 = ((h << 14) / w) / 3, zero light matrices, the screen
 * rectangle and the two fill packets. */
PSX_ROUTINE(func_8005D0D0) {
    PSX_ENTER(func_8005D0D0);
    BLOCK(5D0D0);
    SP -= 24u;
    SW(SP + 16u, RA, 5D0D4);
    A0 &= 0xFFFFu;
    A1 &= 0xFFFFu;
    SW(SCREEN_H, A1, 5D0E0);
    SW(SCREEN_W, A0, 5D0E4);
    PSX_DIV(A1 << 14, A0);
    SH(IDENTITY + 4u, 0u, 5D0F0);
    SH(IDENTITY + 2u, 0u, 5D0F4);
    SH(IDENTITY + 10u, 0u, 5D0F8);
    SH(IDENTITY + 6u, 0u, 5D0FC);
    SH(IDENTITY + 14u, 0u, 5D100);
    SH(IDENTITY + 12u, 0u, 5D104);
    SW(IDENTITY + 28u, 0u, 5D108);
    SW(IDENTITY + 24u, 0u, 5D10C);
    SW(IDENTITY + 20u, 0u, 5D110);
    V0 = 4096u;
    SH(IDENTITY + 0u, V0, 5D118);
    SH(IDENTITY + 8u, V0, 5D11C);
    SH(IDENTITY + 16u, V0, 5D120);
    for (uint32_t k = 0; k < 8u; ++k) {
        T0 = LW(IDENTITY + 4u * k);
        SW_AT(SCREEN_MATRIX + 4u * k, T0, G(5D128) + 12u * k);
        SW_AT(LIGHT_DIRECTION + 4u * k, T0, G(5D12C) + 12u * k);
    }
    SH(LIGHT_DIRECTION + 16u, 0u, 5D190);
    SH(LIGHT_DIRECTION + 8u, 0u, 5D194);
    SH(LIGHT_DIRECTION + 0u, 0u, 5D198);
    for (uint32_t k = 0; k < 8u; ++k) {
        T0 = LW(LIGHT_DIRECTION + 4u * k);
        SW_AT(LIGHT_COLOUR + 4u * k, T0, G(5D1A0) + 8u * k);
    }
    SH(0x800DCF50u, 0u, 5D1E0);
    SH(0x800DCF52u, 0u, 5D1E4);
    SH(0x800DDF54u, 0u, 5D1E8);
    SH(0x800DDF56u, 0u, 5D1EC);
    SH(0x800DE492u, 0u, 5D1F0);
    SH(0x800DE490u, 0u, 5D1F4);
    SH(SCREEN_RECT + 2u, 0u, 5D1F8);
    MFLO(V1);
    /* q / 3 by the reciprocal: the high word of q x 0x55555556 less q's sign. */
    PSX_MULT(V1, 0x55555556u);
    MFHI(T0);
    T0 -= (uint32_t)((int32_t)V1 >> 31);
    SH(SCREEN_MATRIX + 8u, T0, 5D214);
    SH(SCREEN_RECT + 0u, 0u, 5D218);
    SH(SCREEN_RECT + 4u, A0, 5D21C);
    SH(SCREEN_RECT + 6u, A1, 5D220);
    A0 = FILL_PACKETS;
    SCALL(FILL_INIT, 5D0D4);
    A0 = FILL_PACKETS + 16u;
    SCALL(FILL_INIT, 5D0D8);
    V0 = 1;
    SW(SET_UP_DONE, V0, 5D0DC);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5CE68 = PSX_KCOST(4, 0),
    C_5CE6C = PSX_KCOST(4, 1),
};
/* The projection distance a0. */
PSX_ROUTINE(func_8005CE68) {
    PSX_ENTER(func_8005CE68);
    BLOCK(5CE68);
    SP -= 24u;
    SW(SP + 16u, RA, 5CE6C);
    SCALL(PROJECTION, 5CE6C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5D34C = PSX_KCOST(30, 6),
    C_5D350 = PSX_KCOST(4, 1),
};
/* The current buffer's fill packet in colour (a0, a1, a2), linked at the
 * last entry of the ordering table whose header is a3. A 24-bit picture is
 * 3/2 as wide in VRAM units. */
PSX_ROUTINE(func_8005D34C) {
    PSX_ENTER(func_8005D34C);
    BLOCK(5D34C);
    SP -= 24u;
    SW(SP + 16u, RA, 5D350);
    V1 = LH(BUFFER_INDEX);
    T0 = FILL_PACKETS + (V1 << 4);
    SB(T0 + 4u, A0, 5D368);
    SB(T0 + 5u, A1, 5D36C);
    SB(T0 + 6u, A2, 5D370);
    SH(T0 + 8u, LHU(ORIGIN_X + (V1 << 1)), 5D380);
    SH(T0 + 10u, LHU(ORIGIN_Y + (V1 << 1)), 5D390);
    SH(T0 + 14u, LW(SCREEN_H), 5D398);
    V0 = LW(SCREEN_W);
    if (LBU(DISP_ENV + 17u) != 0) {
        PSX_DIV(V0 * 3u, 2u);
        MFLO(V0);
    }
    SH(T0 + 12u, V0, 5D3C0);
    A0 = LW(A3 + 16u);
    A1 = T0;
    SCALL(ADD_PRIM, 5D350);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
