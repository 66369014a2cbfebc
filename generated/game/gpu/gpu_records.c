/* Drawing and display environment records (their initialisers), the
 * diagnostic dumps of texture-page and palette words and of both records
 * through the library's print routine, and the texture and palette uploads
 * that answer the words for the area they loaded.
 *
 * Drawing environment (92 bytes): +0 clip rectangle, +8/+10 drawing offset,
 * +12 texture window, +20 texture-page word, +22 dither, +23 draw on
 * display, +24 clear flag, +25..+27 clear colour, +28 its GPU packet.
 * Display environment (20 bytes): +0 display area, +8 screen area, +16
 * interlace, +17 24-bit colour, +18 the video-mode byte, +19 pad. */
#include "gpu_driver.h"

/* ---- Environment records ---------------------------------------------------- */

enum {
    C_5CD6C = PSX_KSPAN(0x5CD6C, 0x5CD98, 0),
    C_5CD98 = PSX_KSPAN(0x5CD98, 0x5CDEC, 1),
    C_5CDEC = PSX_KSPAN(0x5CDEC, 0x5CDF4, 0),
    C_5CDF4 = PSX_KSPAN(0x5CDF4, 0x5CE04, 0),
    C_5CE04 = PSX_KSPAN(0x5CE04, 0x5CE2C, 5),
};

/* Drawing environment at a0 for the area (a1 x, a2 y, a3 width, stack +16
 * height): clip area and drawing offset from it, dither on, texture page
 * 10, everything else 0; the packet area untouched. The video mode and GPU
 * type are asked for, and change nothing. */
PSX_ROUTINE(func_8005CD6C) {
    PSX_ENTER(func_8005CD6C);
    BLOCK(5CD6C);
    SP -= 40u;
    SW(SP + 16u, S0, 5CD70);
    SW(SP + 20u, S1, 5CD74);
    SW(SP + 24u, S2, 5CD78);
    SW(SP + 28u, S3, 5CD7C);
    SW(SP + 32u, RA, 5CD80);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    RCALL(K_VIDEO_MODE_QUERY, 5CD98);
    SH(S0, S1, 5CD98);
    SH(S0 + 2u, S2, 5CD9C);
    SH(S0 + 4u, S3, 5CDA0);
    SH(S0 + 12u, 0, 5CDA4);
    SH(S0 + 14u, 0, 5CDA8);
    SH(S0 + 16u, 0, 5CDAC);
    SH(S0 + 18u, 0, 5CDB0);
    SB(S0 + 25u, 0, 5CDB4);
    SB(S0 + 26u, 0, 5CDB8);
    SB(S0 + 27u, 0, 5CDBC);
    SB(S0 + 22u, 1u, 5CDC4);
    SB(S0 + 23u, 0, 5CDC8);
    SH(S0 + 8u, S1, 5CDCC);
    SH(S0 + 10u, S2, 5CDD0);
    SH(S0 + 6u, LW(SP + 56u), 5CDD8);
    RCALL(K_GPU_TYPE_QUERY, 5CDEC);
    RIF(V0 == 1u, 5CE04, 5CDF4);
    RBLOCK(5CDF4);
    RCALL(K_GPU_TYPE_QUERY, 5CE04);
    SH(S0 + 20u, 10u, 5CE08);
    SB(S0 + 24u, 0, 5CE0C);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

enum { C_5CE2C = PSX_KCOST(15, 1) };

/* Display environment at a0 showing (a1 x, a2 y, a3 width, stack +16
 * height); screen area and flags 0. v0 = a0. */
PSX_ROUTINE(func_8005CE2C) {
    PSX_ENTER(func_8005CE2C);
    BLOCK(5CE2C);
    V1 = LW(SP + 16u);
    SH(A0, A1, 5CE34);
    SH(A0 + 2u, A2, 5CE38);
    SH(A0 + 4u, A3, 5CE3C);
    SH(A0 + 6u, V1, 5CE40);
    SH(A0 + 8u, 0, 5CE44);
    SH(A0 + 10u, 0, 5CE48);
    SH(A0 + 12u, 0, 5CE4C);
    SH(A0 + 14u, 0, 5CE50);
    SB(A0 + 17u, 0, 5CE54);
    SB(A0 + 16u, 0, 5CE58);
    SB(A0 + 19u, 0, 5CE5C);
    SB(A0 + 18u, 0, 5CE60);
    V0 = A0;
    RETURN();
}

/* ---- Dumps ------------------------------------------------------------------ */

/* A print of the rectangle at a (x, y, w, h signed) with format fmt: the
 * fourth value in the stack word at sp + 16. */
#define PRINT_RECT(fmt, a, pc, ret)   \
    A0 = (fmt);                       \
    A1 = LH(a);                       \
    A2 = LH((a) + 2u);                \
    A3 = LH((a) + 4u);                \
    SW(SP + 16u, LH((a) + 6u), pc);   \
    RCALL(GPU_PRINT(), ret)

/* The texture-page word in s0 decoded and printed (format 0x80011014:
 * colour mode, semi-transparency, x base, y base) by the layout of the GPU
 * type, asked for with the return Q1 and (when not 1, from T1) Q2, with the
 * decode blocks at STD and WIDE and the print at P. */
#define PRINT_TPAGE(Q1, T1, Q2, STD, S_PC, WIDE, W_PC, P, RET)           \
    RCALL(K_GPU_TYPE_QUERY, Q1);                                         \
    RIF(V0 == 1u, WIDE, T1);                                             \
    RBLOCK(T1);                                                          \
    RCALL(K_GPU_TYPE_QUERY, Q2);                                         \
    RIF(V0 == 2u, WIDE, STD);                                            \
    RBLOCK(STD);                                                         \
    A1 = (S0 >> 7) & 3u;                                                 \
    A2 = (S0 >> 5) & 3u;                                                 \
    A3 = (S0 & 0xFu) << 6;                                               \
    SW(SP + 16u, ((S0 >> 4) & 1u) * 256u + ((S0 >> 11) & 1u) * 512u, S_PC); \
    RGOTO(P);                                                            \
    RBLOCK(WIDE);                                                        \
    A1 = (S0 >> 9) & 3u;                                                 \
    A2 = (S0 >> 7) & 3u;                                                 \
    A3 = (S0 & 0x1Fu) << 6;                                              \
    SW(SP + 16u, ((S0 >> 5) & 3u) * 256u, W_PC);                         \
    RBLOCK(P);                                                           \
    A0 = 0x80011014u;                                                    \
    RCALL(GPU_PRINT(), RET)

enum {
    C_5C564 = PSX_KSPAN(0x5C564, 0x5C57C, 0),
    C_5C57C = PSX_KSPAN(0x5C57C, 0x5C584, 0),
    C_5C584 = PSX_KSPAN(0x5C584, 0x5C58C, 0),
    C_5C58C = PSX_KSPAN(0x5C58C, 0x5C594, 0),
    C_5C594 = PSX_KSPAN(0x5C594, 0x5C5D0, 0),
    C_5C5D0 = PSX_KSPAN(0x5C5D0, 0x5C600, 0),
    C_5C600 = PSX_KSPAN(0x5C600, 0x5C618, 1),
    C_5C618 = PSX_KSPAN(0x5C618, 0x5C62C, 2),
};

/* Dump of the texture-page word a0 (its low 16 bits); v0 = the print's. */
PSX_ROUTINE(func_8005C564) {
    PSX_ENTER(func_8005C564);
    BLOCK(5C564);
    SP -= 32u;
    SW(SP + 24u, S0, 5C568);
    SW(SP + 28u, RA, 5C56C);
    S0 = A0 & 0xFFFFu;
    PRINT_TPAGE(5C57C, 5C584, 5C58C, 5C594, 5C5C8, 5C5D0, 5C5F8, 5C600, 5C618);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_5C634 = PSX_KSPAN(0x5C634, 0x5C660, 1),
    C_5C660 = PSX_KSPAN(0x5C660, 0x5C66C, 1),
};

/* Dump of the palette word a0 (its low 16 bits): x = (word & 0x3F) * 16,
 * y = word >> 6; v0 = the print's. */
PSX_ROUTINE(func_8005C634) {
    PSX_ENTER(func_8005C634);
    BLOCK(5C634);
    SP -= 24u;
    SW(SP + 16u, RA, 5C638);
    A1 = (A0 & 0x3Fu) << 4;
    A2 = (A0 & 0xFFFFu) >> 6;
    A0 = 0x8001102Cu;
    RCALL(GPU_PRINT(), 5C660);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5C9EC = PSX_KSPAN(0x5C9EC, 0x5CA24, 5),
    C_5CA24 = PSX_KSPAN(0x5CA24, 0x5CA48, 3),
    C_5CA48 = PSX_KSPAN(0x5CA48, 0x5CA80, 5),
    C_5CA80 = PSX_KSPAN(0x5CA80, 0x5CA98, 2),
    C_5CA98 = PSX_KSPAN(0x5CA98, 0x5CAB0, 2),
    C_5CAB0 = PSX_KSPAN(0x5CAB0, 0x5CAB8, 1),
    C_5CAB8 = PSX_KSPAN(0x5CAB8, 0x5CAC0, 0),
    C_5CAC0 = PSX_KSPAN(0x5CAC0, 0x5CAC8, 0),
    C_5CAC8 = PSX_KSPAN(0x5CAC8, 0x5CAD0, 0),
    C_5CAD0 = PSX_KSPAN(0x5CAD0, 0x5CB0C, 0),
    C_5CB0C = PSX_KSPAN(0x5CB0C, 0x5CB38, 0),
    C_5CB38 = PSX_KSPAN(0x5CB38, 0x5CB50, 1),
    C_5CB50 = PSX_KSPAN(0x5CB50, 0x5CB64, 2),
};

/* Dump of the drawing environment at a0: clip rectangle, drawing offset,
 * texture window, dither, draw on display, then its texture-page word as
 * the texture-page dump prints it; v0 = the last print's. */
PSX_ROUTINE(func_8005C9EC) {
    PSX_ENTER(func_8005C9EC);
    BLOCK(5C9EC);
    SP -= 32u;
    SW(SP + 24u, S0, 5C9F0);
    SW(SP + 28u, RA, 5C9F4);
    S0 = A0;
    PRINT_RECT(0x8001103Cu, S0, 5CA10, 5CA24);
    A0 = 0x80011054u;
    A1 = LH(S0 + 8u);
    A2 = LH(S0 + 10u);
    RCALL(GPU_PRINT(), 5CA48);
    PRINT_RECT(0x80011064u, S0 + 12u, 5CA6C, 5CA80);
    A0 = 0x8001107Cu;
    A1 = LBU(S0 + 22u);
    RCALL(GPU_PRINT(), 5CA98);
    A0 = 0x80011088u;
    A1 = LBU(S0 + 23u);
    RCALL(GPU_PRINT(), 5CAB0);
    S0 = LHU(S0 + 20u);
    PRINT_TPAGE(5CAB8, 5CAC0, 5CAC8, 5CAD0, 5CB04, 5CB0C, 5CB30, 5CB38, 5CB50);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_5CB6C = PSX_KSPAN(0x5CB6C, 0x5CBA4, 5),
    C_5CBA4 = PSX_KSPAN(0x5CBA4, 0x5CBD4, 4),
    C_5CBD4 = PSX_KSPAN(0x5CBD4, 0x5CBE8, 1),
    C_5CBE8 = PSX_KSPAN(0x5CBE8, 0x5CBFC, 1),
    C_5CBFC = PSX_KSPAN(0x5CBFC, 0x5CC10, 2),
};

/* Dump of the display environment at a0: display area, screen area,
 * interlace, 24-bit colour; v0 = the last print's. */
PSX_ROUTINE(func_8005CB6C) {
    PSX_ENTER(func_8005CB6C);
    BLOCK(5CB6C);
    SP -= 32u;
    SW(SP + 24u, S0, 5CB70);
    SW(SP + 28u, RA, 5CB74);
    S0 = A0;
    PRINT_RECT(0x80011094u, S0, 5CB90, 5CBA4);
    PRINT_RECT(0x800110B0u, S0 + 8u, 5CBC0, 5CBD4);
    A0 = 0x800110CCu;
    A1 = LBU(S0 + 16u);
    RCALL(GPU_PRINT(), 5CBE8);
    A0 = 0x800110D8u;
    A1 = LBU(S0 + 17u);
    RCALL(GPU_PRINT(), 5CBFC);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* ---- Texture and palette upload -------------------------------------------- */

enum {
    C_5CC18 = PSX_KSPAN(0x5CC18, 0x5CCB8, 4),
    C_5CCB8 = PSX_KSPAN(0x5CCB8, 0x5CCD8, 1),
    C_5CCD8 = PSX_KSPAN(0x5CCD8, 0x5CCFC, 5),
};

/* Uploads the image at a0 (a1 colour mode, a2 semi-transparency, a3 VRAM x,
 * stack +16 y, +20 width in pixels, +24 height) as a rectangle built in the
 * frame at +16, its width in VRAM units by the colour mode (divisions
 * truncating toward zero; any other mode leaves the frame's halfword as it
 * was); v0 = the area's texture-page word. */
PSX_ROUTINE(func_8005CC18) {
    PSX_ENTER(func_8005CC18);
    BLOCK(5CC18);
    SP -= 48u;
    SW(SP + 24u, S0, 5CC1C);
    SW(SP + 28u, S1, 5CC20);
    SW(SP + 32u, S2, 5CC24);
    SW(SP + 36u, S3, 5CC28);
    SW(SP + 40u, RA, 5CC2C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    SH(SP + 16u, S3, 5CC48);
    SH(SP + 18u, LW(SP + 64u), 5CC50);
    SH(SP + 22u, LW(SP + 72u), 5CC58);
    V0 = LW(SP + 68u);
    if (S1 == 0) SH(SP + 20u, (uint32_t)((int32_t)V0 / 4), 5CC74);
    else if (S1 == 1u) SH(SP + 20u, (uint32_t)((int32_t)V0 / 2), 5CC8C);
    else if (S1 == 2u) SH(SP + 20u, V0, 5CC9C);
    A0 = SP + 16u;
    A1 = S0;
    RCALL(K_UPLOAD, 5CCB8);
    A0 = S1;
    A1 = S2;
    A2 = S3;
    A3 = LW(SP + 64u);
    RCALL(K_TPAGE_WORD, 5CCD8);
    V0 &= 0xFFFFu;
    RA = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 48u;
    RETURN();
}

enum {
    C_5CD04 = PSX_KSPAN(0x5CD04, 0x5CD40, 0),
    C_5CD40 = PSX_KSPAN(0x5CD40, 0x5CD50, 0),
    C_5CD50 = PSX_KSPAN(0x5CD50, 0x5CD68, 3),
};

/* Uploads the 256-entry palette at a0 to (a1 x, a2 y) as the rectangle
 * {x, y, 256, 1} in the frame at +16; v0 = its palette word. */
PSX_ROUTINE(func_8005CD04) {
    PSX_ENTER(func_8005CD04);
    BLOCK(5CD04);
    SP -= 40u;
    SW(SP + 24u, S0, 5CD08);
    SW(SP + 28u, S1, 5CD0C);
    SW(SP + 32u, RA, 5CD10);
    S0 = A1;
    S1 = A2;
    SH(SP + 16u, S0, 5CD18);
    SH(SP + 18u, S1, 5CD1C);
    SH(SP + 20u, 256u, 5CD24);
    SH(SP + 22u, 1u, 5CD2C);
    A1 = A0;
    A0 = SP + 16u;
    RCALL(K_UPLOAD, 5CD40);
    A0 = S0;
    A1 = S1;
    RCALL(K_CLUT_WORD, 5CD50);
    V0 &= 0xFFFFu;
    RA = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 40u;
    RETURN();
}
