/* The per-frame stage pass: the stage part (the scene node and stage model,
 * or the view matrix alone), the floor, then either the full-screen
 * gradient or the sky and ground quads meeting at the projected horizon,
 * and the panorama band above it: strips of the 8-bit panorama page,
 * scrolled by the camera's yaw, with the lowest 15 rows rippling when the
 * flag word asks for it.
 *
 * Only the entries are given: call returns and loop heads are synthetic and
 * the charges estimates. */
#include "stage_draw.h"

#define SCENE_NODE 0x800CE3A0u
#define STAGE_MODEL_HANDLER 0x800CE520u
#define VIEW_MATRIX 0x8010EA18u
#define SKY_COLOURS 0x800DB0E8u

/* The stage part: with flag bits 9-10 at 0x400 the scene node, the stage
 * model into table B and (stage 4) the stage geometry; otherwise the view
 * matrix's translation and rotation. s0 = flags, s1 = stage selector. */
#define STAGE_PART(node, model, geometry, translation, rotation) \
    S0 = LW(FLAG_WORD);                                         \
    S1 = LW(STAGE_SELECTOR);                                    \
    if ((S0 & 0x600u) == 0x400u) {                              \
        A0 = SCENE_NODE;                                        \
        SCALL(F_NODE_UPDATE, node);                             \
        A0 = STAGE_MODEL_HANDLER;                               \
        A1 = 0x8010E9F0u + 20u * LW(BUFFER_INDEX);              \
        A2 = 6u;                                                \
        A3 = 0u;                                                \
        SCALL(F_MODEL_DRAW, model);                             \
        if (S1 == 4u) {                                         \
            SCALL(F_STAGE_GEOMETRY, geometry);                  \
        }                                                       \
    } else {                                                    \
        A0 = VIEW_MATRIX;                                       \
        SCALL(F_TRANSLATION, translation);                      \
        A0 = VIEW_MATRIX;                                       \
        SCALL(F_ROTATION, rotation);                            \
    }

/* The gouraud quad at p + at over the screen's width from row top to row
 * bottom, coloured from the three-byte pairs at c (top) and c + 4
 * (bottom), linked into entry 255 of table B; returning to x after the
 * header and y after the link. */
#define BACKDROP_QUAD(p, at, c, top, bottom, x, y) \
    A0 = (p) + (at);                               \
    SCALL(F_GOURAUD_QUAD, x);                      \
    T1 = (top);                                    \
    T2 = (bottom);                                 \
    QUAD_COLOURS((p) + (at), (c), (c) + 4u, x);    \
    SH((p) + (at) + 8u, 0u, x);                    \
    SH((p) + (at) + 10u, T1, x);                   \
    SH((p) + (at) + 16u, 512u, x);                 \
    SH((p) + (at) + 18u, T1, x);                   \
    SH((p) + (at) + 24u, 0u, x);                   \
    SH((p) + (at) + 26u, T2, x);                   \
    SH((p) + (at) + 32u, 512u, x);                 \
    SH((p) + (at) + 34u, T2, x);                   \
    A0 = OT_B_BASE() + 0x3FCu;                     \
    A1 = (p) + (at);                               \
    SCALL(F_LINK, y)

/* ---- Stage part alone ---------------------------------------------------------- */

enum {
    C_552B0 = PSX_KCOST(12, 2),
    C_552B4 = PSX_KCOST(8, 1),
    C_552B8 = PSX_KCOST(3, 0),
    C_552BC = PSX_KCOST(2, 0),
    C_552C0 = PSX_KCOST(3, 0),
    C_552C4 = PSX_KCOST(2, 0),
};

PSX_ROUTINE(func_800552B0) {
    PSX_ENTER(func_800552B0);
    BLOCK(552B0);
    FRAME_OPEN(0x60u, 0x50u, 2, 0, 552B0);
    STAGE_PART(552B4, 552B8, 552BC, 552C0, 552C4);
    FRAME_CLOSE(0x60u, 0x50u, 2, 0);
    RETURN();
}

/* ---- Stage pass -------------------------------------------------------------------- */

enum {
    C_55368 = PSX_KCOST(12, 2),
    C_5536C = PSX_KCOST(8, 1),
    C_55370 = PSX_KCOST(3, 0),
    C_55374 = PSX_KCOST(2, 0),
    C_55378 = PSX_KCOST(3, 0),
    C_5537C = PSX_KCOST(2, 0),
    C_55380 = PSX_KCOST(14, 3),
    C_55384 = PSX_KCOST(3, 0),
    C_55388 = PSX_KCOST(12, 1),
    C_5538C = PSX_KCOST(10, 0),
    C_55390 = PSX_KCOST(6, 1),
    C_55394 = PSX_KCOST(40, 13),
    C_55398 = PSX_KCOST(4, 1),
    C_5539C = PSX_KCOST(36, 13),
    C_553A0 = PSX_KCOST(8, 1),
    C_553A4 = PSX_KCOST(2, 0),
};

/* The frame: the horizon vector at sp + 0x18, the screen point at sp +
 * 0x60, the yaw and later the horizon y at sp + 0x64. s0 = flags, then the
 * packet; s1 = the horizon distance. */
PSX_ROUTINE(func_80055368) {
    PSX_ENTER(func_80055368);
    BLOCK(55368);
    FRAME_OPEN(0x80u, 0x70u, 3, 0, 55368);
    STAGE_PART(5536C, 55370, 55374, 55378, 5537C);
    SCALL(R_FLOOR_DRAW, 55380);
    S0 = LW(FLAG_WORD);
    if (S0 & 0x200u) {
        /* Black at the top, blue at the bottom, over the whole screen. */
        A0 = 0u;
        A1 = 0u;
        A2 = 0u;
        A3 = 0u;
        SW(SP + 16u, 0u, 55380);
        SW(SP + 20u, 192u, 55380);
        SCALL(B_GRADIENT, 55384);
        goto done;
    }
    T0 = LW(CAMERA_YAW);
    SW(SP + 0x64u, T0, 55380);
    S1 = (S0 & 1u) && LW(STAGE_SELECTOR) != 2u ? 8000u : 10000u;
    A0 = T0;
    SCALL(F_SINE, 55388);
    T0 = MUL(S1, V0) + 2048u;
    SH(SP + 0x18u, 0u - DIV4096(T0), 55388);
    SH(SP + 0x1Au, 0u, 55388);
    A0 = LW(SP + 0x64u);
    SCALL(F_COSINE, 5538C);
    T0 = MUL(S1, V0) + 2048u;
    SH(SP + 0x1Cu, DIV4096(T0), 5538C);
    A0 = SP + 0x18u;
    A1 = SP + 0x60u;
    A2 = SP + 0x64u;
    A3 = SP + 0x64u;
    SCALL(F_PROJECT_ONE, 55390);
    T0 = LH(SP + 0x62u);
    if (SLT(304u, T0)) T0 = 304u;
    SW(SP + 0x64u, T0, 55390);
    S0 = LW(FREE_PACKET);
    /* The sky: at least 64 rows, from the top edge down to the horizon;
     * then the ground from the horizon to the bottom edge. */
    T0 = LW(SP + 0x64u);
    BACKDROP_QUAD(S0, 0u, SKY_COLOURS, SLT(T0 - 64u, 1u) ? T0 - 64u : 0u, T0, 55394, 55398);
    T0 = LW(SP + 0x64u);
    BACKDROP_QUAD(S0, 36u, SKY_COLOURS + 8u, T0, 240u, 5539C, 553A0);
    SW(FREE_PACKET, S0 + 72u, 553A0);
    if ((LW(FLAG_WORD) & 0x100u) == 0u) {
        A0 = LW(SP + 0x64u);
        SCALL(R_BAND, 553A4);
    }
done:
    FRAME_CLOSE(0x80u, 0x70u, 3, 0);
    RETURN();
}

/* ---- Panorama band ---------------------------------------------------------------- */

enum {
    C_55778 = PSX_KCOST(30, 5),
    C_5577C = PSX_KCOST(2, 0),
    C_55780 = PSX_KCOST(4, 1),
    C_55784 = PSX_KCOST(8, 1),
    C_55788 = PSX_KCOST(22, 0),
    C_5578C = PSX_KCOST(10, 0),
};

/* s0 = the horizon y, s1 = the packet, s2 = the entry, s3 = the scroll
 * position, s4 = the rippling row. */
PSX_ROUTINE(func_80055778) {
    PSX_ENTER(func_80055778);
    BLOCK(55778);
    FRAME_OPEN(0x38u, 0x18u, 6, 0, 55778);
    S0 = A0;
    S1 = LW(FREE_PACKET);
    S2 = OT_B_BASE() + 0x3F8u;
    S3 = SRA(0u - LW(CAMERA_YAW), 1u);
    A0 = S1;
    A1 = S2;
    A2 = S0 - 63u;
    A3 = S3;
    SW(SP + 16u, 0u, 55778);
    if ((LW(FLAG_WORD) & 0x10000u) == 0u) {
        SW(SP + 20u, 63u, 55778);
        SCALL(R_STRIPS, 5577C);
        S1 = V0;
        goto done;
    }
    SW(SP + 20u, 48u, 55778);
    SCALL(R_STRIPS, 55780);
    S1 = V0;
    S4 = 0u;
    /* One row at a time, shifted by a wave growing every three rows. */
    SBLOCK(55784);
    A0 = 64u * LW(FRAME_COUNTER) + 400u * S4;
    SCALL(F_SINE, 55788);
    T0 = DIVS_3(S4);
    T0 = SRA(MUL(V0, T0), 12u);
    A0 = S1;
    A1 = S2;
    A2 = S0 - 15u + S4;
    A3 = S3 + T0;
    SW(SP + 16u, 48u + S4, 55788);
    SW(SP + 20u, 1u, 55788);
    SCALL(R_STRIPS, 5578C);
    S1 = V0;
    S4 += 1u;
    if (S4 < 15u) RGOTO(55784);
done:
    SW(FREE_PACKET, S1, 5578C);
    FRAME_CLOSE(0x38u, 0x18u, 6, 0);
    RETURN();
}

enum {
    C_558F4 = PSX_KCOST(30, 6),
    C_558F8 = PSX_KCOST(5, 0),
    C_558FC = PSX_KCOST(4, 0),
    C_55900 = PSX_KCOST(4, 0),
    C_55904 = PSX_KCOST(9, 0),
    C_55908 = PSX_KCOST(8, 0),
    C_5590C = PSX_KCOST(34, 2),
    C_55910 = PSX_KCOST(10, 0),
};

/* The frame keeps the entry at sp + 0x10 and the row count at sp + 0x14.
 * s0 = the packet, s1 = the top y, s2 = the scroll position, s3 = the
 * semi-transparency of mode 6, s4 = texels in this strip, s5 = the band row,
 * s6 = the strip's left x, s7 = its right x. */
PSX_ROUTINE(func_800558F4) {
    PSX_ENTER(func_800558F4);
    BLOCK(558F4);
    FRAME_OPEN(0x50u, 0x28u, 8, 1, 558F4);
    S0 = A0;
    SW(SP + 0x10u, A1, 558F4);
    S1 = A2;
    S2 = A3;
    T0 = LW(SP + 0x60u);
    SW(SP + 0x14u, LH(SP + 0x64u), 558F4);
    S3 = LBU(PANORAMA_MODE) == 6u ? 1u : 0u;
    if (S3) S2 = ((LW(FRAME_COUNTER) >> 2) + S2) & 0xFFFu;
    S4 = 128u - (S2 & 0x7Fu);
    S5 = (SRA(S2, 1u) & 0xC0u) + T0;
    S6 = 0u;
    SBLOCK(558F8);
    TEX_START(S0, S3, 0u, 558FC, 55900, 55904);
    GREY(S0, 0x80u, 55904);
    TEX_PAGE(S0, 1u, 1u, 640u, 256u, 55908);
    TEX_CLUT(S0, 0u, SLT(SX16(S5), 128u) ? 511u : 510u, 5590C);
    S7 = S6 - 1u + 2u * S4;
    T1 = S1 + LW(SP + 0x14u);
    T2 = 128u - S4;
    T3 = S5 + LW(SP + 0x14u);
    RECT_QUAD(S0, S6, S1, S7, T1, T2, S5, 128u, T3, 5590C);
    A0 = LW(SP + 0x10u);
    A1 = S0;
    SCALL(F_LINK, 55910);
    S0 += 40u;
    S6 = S7;
    S5 = (S5 + 64u) & 0xFFu;
    S4 = 128u;
    if (SLT(S6, 512u)) RGOTO(558F8);
    V0 = S0;
    FRAME_CLOSE(0x50u, 0x28u, 8, 1);
    RETURN();
}
