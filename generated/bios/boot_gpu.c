/* The boot program's GPU output: the readiness wait, the set-up of the
 * 640x480 interlaced screen, the frame start (flip and clear, or clear
 * only), one vertex word, and the vertical-blank wait that runs an idle
 * routine while it waits. Word stores to GP0 (0x1F801810) and GP1
 * (0x1F801814), no DMA; the waits have no time-out. */
#include "boot_program.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define GPUSTAT 0xBF801814u
#define I_STAT 0xBF801070u
#define I_MASK 0xBF801074u

/* ---- Wait until GPU status bit 26 (ready for a command word) is set. ---- */

enum {
    C_B928 = PSX_KSPAN(0xB928, 0xB930, 0), C_B930 = PSX_KSPAN(0xB930, 0xB944, 1),
    C_B944 = PSX_KSPAN(0xB944, 0xB94C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B928) {
    PSX_ENTER(Zovirarodu_func_1FC0B928);
    PSX_BLOCK(C_B928);
    V1 = 0x04000000u;
    A0 = 0x1F800000u;
    BLOCK(B930);
    LW(V0, A0 + 0x1814u, B930);
    V0 &= V1;
    BIF(V0 == 0, B930, B944);
    BLOCK(B944);
    PSX_JUMP(RA);
}

/* ---- GPU set-up: a0 = 0 for NTSC, else PAL. ---- */

enum {
    C_BB94 = PSX_KSPAN(0xBB94, 0xBBE8, 0), C_BBE8 = PSX_KSPAN(0xBBE8, 0xBBF8, 0),
    C_BBF8 = PSX_KSPAN(0xBBF8, 0xBC0C, 0), C_BC0C = PSX_KSPAN(0xBC0C, 0xBC24, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0BB94) {
    PSX_ENTER(Zovirarodu_func_1FC0BB94);
    PSX_BLOCK(C_BB94);
    FRAME(24);
    SAVE(20, RA, BB94);
    SW(GP1, 0, BB94);
    SW(GP1, A0 == 0 ? 0x08000027u : 0x0800002Fu, BB94);
    SW(GP1, 0x06C60260u, BB94);
    SW(GP1, 0x0703FC10u, BB94);
    SW(GP1, 0x05000800u, BB94);
    BCALL(BOOT_GPU_READY, BBE8);
    SW(GP0, 0xE3000000u, BBE8);
    BCALL(BOOT_GPU_READY, BBF8);
    SW(GP0, 0xE4077E7Fu, BBF8);
    BCALL(BOOT_GPU_READY, BC0C);
    SW(GP0, 0xE5000000u, BC0C);
    LOAD(RA, 20, BC0C);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- Frame start: a0 = flip flag, a1 = clear colour 0x00BBGGRR (kept in
 * the caller's slot sp+28 and read back a byte at a time). With a0 = 0 it
 * only clears the buffer at x = 0. Registers across the waits: t0 = x0 (the
 * drawing buffer's left edge), t1 = x1 (its right edge), t2 = the drawing
 * offset. ---- */

enum {
    C_B94C = PSX_KSPAN(0xB94C, 0xB95C, 0), C_B95C = PSX_KSPAN(0xB95C, 0xB978, 1),
    C_B978 = PSX_KSPAN(0xB978, 0xB97C, 0), C_B97C = PSX_KSPAN(0xB97C, 0xB99C, 1),
    C_B99C = PSX_KSPAN(0xB99C, 0xB9A0, 0), C_B9A0 = PSX_KSPAN(0xB9A0, 0xB9B0, 0),
    C_B9B0 = PSX_KSPAN(0xB9B0, 0xB9D0, 0), C_B9D0 = PSX_KSPAN(0xB9D0, 0xB9F0, 0),
    C_B9F0 = PSX_KSPAN(0xB9F0, 0xBA0C, 0), C_BA0C = PSX_KSPAN(0xBA0C, 0xBA40, 3),
    C_BA40 = PSX_KSPAN(0xBA40, 0xBA50, 0), C_BA50 = PSX_KSPAN(0xBA50, 0xBA5C, 3),
    C_BA5C = PSX_KSPAN(0xBA5C, 0xBA70, 0), C_BA70 = PSX_KSPAN(0xBA70, 0xBAA8, 1),
};
/* 0x02BBGGRR from the colour bytes at sp+28..30 (the caller's a1 slot). */
#define FILL_WORD(dst)                                                     \
    do {                                                                   \
        uint32_t c_;                                                       \
        PSX_LBU(c_, SP + 28u);                                       \
        (dst) = 0x02000000u | c_;                                          \
        PSX_LBU(c_, SP + 29u);                                       \
        (dst) |= c_ << 8;                                                  \
        PSX_LBU(c_, SP + 30u);                                       \
        (dst) |= c_ << 16;                                                 \
    } while (0)
PSX_ROUTINE(Zovirarodu_func_1FC0B94C) {
    PSX_ENTER(Zovirarodu_func_1FC0B94C);
    PSX_BLOCK(C_B94C);
    FRAME(24);
    SAVE(20, RA, B94C);
    SW(SP + 28u, A1, B94C);
    BIF(A0 == 0, BA50, B95C);
    BLOCK(B95C);
    LW(V1, BOOT_DISPLAY_BUFFER, B95C);
    SW(BOOT_DISPLAY_BUFFER, V1 ^ 1u, B95C);
    A0 = 640;
    BIF(V1 != 1u, B97C, B978);
    BLOCK(B978);
    A0 = 0;
    BLOCK(B97C);
    SW(GP1, 0x05000000u | A0, B97C);
    LW(V1, BOOT_DISPLAY_BUFFER, B97C);
    BIF(V1 != 0, B9A0, B99C);
    BLOCK(B99C);
    T0 = 640;
    T1 = 1280;
    T2 = 640;
    BGOTO(B9B0);
    BLOCK(B9A0);
    T0 = 0;
    T1 = 640;
    T2 = 0;
    BLOCK(B9B0);
    BCALL(BOOT_GPU_READY, B9D0);
    SW(GP0, 0xE3000000u | T0, B9D0);
    BCALL(BOOT_GPU_READY, B9F0);
    SW(GP0, 0xE4077C00u | ((T1 - 1u) & 0xFFFFu), B9F0);
    BCALL(BOOT_GPU_READY, BA0C);
    SW(GP0, 0xE5000000u | T2, BA0C);
    FILL_WORD(A2);
    BCALL(BOOT_GPU_READY, BA40);
    SW(GP0, A2, BA40);
    SW(GP0, T2, BA40);
    SW(GP0, 0x01E00280u, BA40);
    BGOTO(BA70);
    BLOCK(BA50);
    FILL_WORD(A2);
    BCALL(BOOT_GPU_READY, BA5C);
    SW(GP0, A2, BA5C);
    SW(GP0, 0, BA5C);
    SW(GP0, 0x01E00280u, BA5C);
    BLOCK(BA70);
    LOAD(RA, 20, BA70);
    UNFRAME(24);
    PSX_JUMP(RA);
}
#undef FILL_WORD

/* ---- One vertex word of the 2D point at a0: (x >> 17) + 320, (y >> 17)
 * + 240. No readiness wait. ---- */

enum { C_C0DC = PSX_KSPAN(0xC0DC, 0xC110, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC0C0DC) {
    PSX_ENTER(Zovirarodu_func_1FC0C0DC);
    PSX_BLOCK(C_C0DC);
    LW(A1, A0 + 4u, C0DC);
    LW(A0, A0, C0DC);
    V1 = 0x1F800000u;
    A1 = (uint32_t)((int32_t)A1 >> 17) + 240u;
    A0 = (uint32_t)((int32_t)A0 >> 17) + 320u;
    V0 = (A1 << 16) | (A0 & 0xFFFFu);
    SW(V1 + 0x1810u, V0, C0DC);
    PSX_JUMP(RA);
}

/* ---- Vertical-blank wait: a0 = method hint, a1 = idle routine (called
 * as long as the wait turns). s0 = the idle routine, s2 = the saved
 * interrupt mask. ---- */

enum {
    C_BAA8 = PSX_KSPAN(0xBAA8, 0xBAC4, 0), C_BAC4 = PSX_KSPAN(0xBAC4, 0xBADC, 1),
    C_BADC = PSX_KSPAN(0xBADC, 0xBAE0, 0), C_BAE0 = PSX_KSPAN(0xBAE0, 0xBAF4, 2),
    C_BAF4 = PSX_KSPAN(0xBAF4, 0xBAFC, 0), C_BAFC = PSX_KSPAN(0xBAFC, 0xBB04, 0),
    C_BB04 = PSX_KSPAN(0xBB04, 0xBB10, 0), C_BB10 = PSX_KSPAN(0xBB10, 0xBB24, 0),
    C_BB24 = PSX_KSPAN(0xBB24, 0xBB38, 4), C_BB38 = PSX_KSPAN(0xBB38, 0xBB4C, 1),
    C_BB4C = PSX_KSPAN(0xBB4C, 0xBB64, 1), C_BB64 = PSX_KSPAN(0xBB64, 0xBB6C, 0),
    C_BB6C = PSX_KSPAN(0xBB6C, 0xBB74, 0), C_BB74 = PSX_KSPAN(0xBB74, 0xBB7C, 1),
    C_BB7C = PSX_KSPAN(0xBB7C, 0xBB84, 0), C_BB84 = PSX_KSPAN(0xBB84, 0xBB8C, 0),
    C_BB8C = PSX_KSPAN(0xBB8C, 0xBB94, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0BAA8) {
    PSX_ENTER(Zovirarodu_func_1FC0BAA8);
    PSX_BLOCK(C_BAA8);
    FRAME(32);
    SAVE(16, S0, BAA8);
    SAVE(20, S1, BAA8);
    SAVE(24, S2, BAA8);
    SAVE(28, RA, BAA8);
    S0 = A1;
    BIF(A0 == 0, BB38, BAC4);
    BLOCK(BAC4);
    LW(V0, 0x1F802080u, BAC4);
    BIF(V0 == 0x58534350u, BB38, BADC);
    BLOCK(BADC); /* the status method */
    BLOCK(BAE0);
    LW(V0, GPUSTAT, BAE0);
    LW(V1, BOOT_VSYNC_FIELD, BAE0);
    BIF(V1 == 0, BAFC, BAF4);
    BLOCK(BAF4); /* odd field expected: bit 31 clear, bit 13 set */
    BIF((int32_t)V0 < 0, BB84, BB04);
    BLOCK(BB04);
    BIF((V0 & 0x2000u) != 0, BB10, BB84);
    BLOCK(BAFC); /* even field expected: bit 31 set, bit 13 clear */
    BIF((int32_t)V0 >= 0 || (V0 & 0x2000u) != 0, BB84, BB10);
    BLOCK(BB10);
    SW(BOOT_VSYNC_FIELD, V1 == 0 ? 1u : 0u, BB10);
    BLOCK(BB24);
    LOAD(S0, 16, BB24);
    LOAD(S1, 20, BB24);
    LOAD(S2, 24, BB24);
    LOAD(RA, 28, BB24);
    UNFRAME(32);
    PSX_JUMP(RA);
    BLOCK(BB38); /* the interrupt-status method */
    LW(S2, I_MASK, BB38);
    SW(I_MASK, S2 | 1u, BB38);
    BLOCK(BB4C);
    LW(V0, I_STAT, BB4C);
    BIF((V0 & 1u) != 0, BB74, BB64);
    BLOCK(BB64);
    BCALL(S0, BB6C);
    BGOTO(BB4C);
    BLOCK(BB74);
    LW(V0, I_STAT, BB74);
    SW(I_STAT, V0 & 0xFFFFFFFEu, BB74);
    BLOCK(BB7C);
    SW(I_MASK, S2, BB7C);
    BGOTO(BB24);
    BLOCK(BB84);
    BCALL(S0, BB8C);
    BGOTO(BAE0);
}
