/* The boot program's entry and main: start-up, the frame loop with its
 * tweens, the figure (transform, projection, face depths), the disc check
 * and the reaction to it, the vertical-blank wait, the frame start, the
 * outline and the faces, and the closing sequence that returns to the
 * ROM's boot sequence once a boot file has been found. Main's frame is
 * 208 bytes: a 32-byte scratch area at sp+32 (s0), the 3x3 matrix at
 * sp+96 (also the colour output of the blend), saved pointers at
 * sp+136..sp+164. */
#include "boot_program.h"

#define FPS 0x80044DD8u
#define STEP_BASE 0x80044DD4u
#define FOUND_LATCH 0x80044DA4u
#define TROUBLE_SHOWN 0x80044DA8u
#define CLOSING_COUNT 0x80044DACu
#define CLOSING 0x80044DB0u
#define ANGLE1 0x80044DB4u
#define ANGLE0 0x80044DB8u
#define ACCEL2 0x80044DBCu
#define ACCEL1 0x80044DC0u
#define ACCEL0 0x80044DC4u
#define BASE_COLOUR 0x80044DC8u
#define FACE_COLOUR 0x80044DCCu
#define CLEAR_COLOUR 0x80044DD0u
#define ONE_SECOND 0x80044DDCu
#define FRAME_COUNT 0x80044DE0u
#define OUTLINE_FRAME 0x80044DE4u
#define OUTLINE_COUNT 0x80044DE8u
#define DEPTHS 0x80044DECu
#define POINTS 0x80044E04u
#define OUTLINE_POINTS 0x80044E44u
#define SCALE 0x80043D1Cu
#define ANGLE2 0x80043D20u
#define RATE2 0x80043D24u
#define RATE1 0x80043D28u
#define RATE0 0x80043D2Cu
#define GP0 0x1F801810u
#define GPUSTAT 0x1F801814u
#define Q24_ONE 0x01000000u

/* ---- Entry: the expansion-2 delay/size register at least 0x00080000,
 * the zero-initialised data cleared, then main with a0 = 1 and a1 =
 * 0x80033B5C; main returns to the entry's caller. ---- */

enum {
    C_A500 = PSX_KSPAN(0xA500, 0xA510, 1), C_A510 = PSX_KSPAN(0xA510, 0xA51C, 0),
    C_A51C = PSX_KSPAN(0xA51C, 0xA524, 0), C_A524 = PSX_KSPAN(0xA524, 0xA544, 0),
    C_A544 = PSX_KSPAN(0xA544, 0xA554, 0), C_A554 = PSX_KSPAN(0xA554, 0xA564, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0A500) {
    PSX_ENTER(Zovirarodu_func_1FC0A500);
    PSX_BLOCK(C_A500);
    LW(T2, 0x1F80101Cu, A500);
    T0 = 0x00080000u;
    T1 = 0x00010000u;
    BLOCK(A510);
    BIF(!((int32_t)T2 < (int32_t)T0), A524, A51C);
    BLOCK(A51C);
    PSX_ADD(T2, T1, T2, BRAM(A51C));
    BGOTO(A510);
    BLOCK(A524);
    SW(0x1F80101Cu, T2, A524);
    T0 = BOOT_BSS;
    T1 = BOOT_BSS_END;
    BLOCK(A544);
    SW(T0, 0, A544);
    T0 += 4u;
    BIF(T0 != T1, A544, A554);
    BLOCK(A554);
    A0 = 1;
    A1 = 0x80033B5Cu;
    PSX_JUMP(BOOT_MAIN);
}

/* A polling wait for GPU status bit 26 inside main, at its own block. */
#define GPU_READY(x)                                           \
    do {                                                       \
        BLOCK(x);                                              \
        LW(V0, GPUSTAT, x);                                    \
        BSKIP_IF((V0 & 0x04000000u) == 0, x, BRAM(x) + 16u);   \
    } while (0)
/* The unsigned division of main with the compiler's check at trap x. */
#define MAIN_DIVU(a, b, x, f)                  \
    do {                                       \
        BIF((b) != 0, f, x);                   \
        BLOCK(x);                              \
        PSX_BREAK(0x1C00u, BRAM(x));           \
        PSX_EXIT();                            \
        BLOCK(f);                              \
        PSX_DIVU((a), (b));                    \
    } while (0)
/* Colour blend into sp+96 of the bytes at first and second with weight t. */
#define BLEND_CALL(first, second, t, ret)                 \
    do {                                                  \
        SAVE(28, (t), ret);                               \
        PSX_LBU(A1, (first));                             \
        PSX_LBU(A2, (first) + 1u);                        \
        PSX_LBU(A3, (first) + 2u);                        \
        PSX_LBU(V0, (second));                            \
        SAVE(16, V0, ret);                                \
        PSX_LBU(V0, (second) + 1u);                       \
        SAVE(20, V0, ret);                                \
        PSX_LBU(V0, (second) + 2u);                       \
        SAVE(24, V0, ret);                                \
        A0 = SP + 96u;                                    \
        BCALL(BOOT_BLEND, ret);                           \
    } while (0)
/* The GP0 command word of the blended colour at sp+96. */
#define COLOUR_COMMAND(dst, cmd)                     \
    do {                                             \
        PSX_LBU(V1, SP + 98u);                       \
        PSX_LHU(dst, SP + 96u, BRAM(A564));          \
        (dst) |= (cmd) | (V1 << 16);                 \
    } while (0)

enum {
    C_A564 = PSX_KSPAN(0xA564, 0xA59C, 0), C_A59C = PSX_KSPAN(0xA59C, 0xA5C8, 0),
    C_A5C8 = PSX_KSPAN(0xA5C8, 0xA5CC, 0), C_A5CC = PSX_KSPAN(0xA5CC, 0xA5D8, 0),
    C_A5D8 = PSX_KSPAN(0xA5D8, 0xA5E8, 0), C_A5E8 = PSX_KSPAN(0xA5E8, 0xA5EC, 0),
    C_A5EC = PSX_KSPAN(0xA5EC, 0xA62C, 0), C_A62C = PSX_KSPAN(0xA62C, 0xA634, 0),
    C_A634 = PSX_KSPAN(0xA634, 0xA63C, 0), C_A63C = PSX_KSPAN(0xA63C, 0xA644, 0),
    C_A644 = PSX_KSPAN(0xA644, 0xA668, 0), C_A668 = PSX_KSPAN(0xA668, 0xA680, 0),
    C_A680 = PSX_KSPAN(0xA680, 0xA690, 0), C_A690 = PSX_KSPAN(0xA690, 0xA6A8, 0),
    C_A6A8 = PSX_KSPAN(0xA6A8, 0xA6B0, 0), C_A6B0 = PSX_KSPAN(0xA6B0, 0xA6CC, 0),
    C_A6CC = PSX_KSPAN(0xA6CC, 0xA6D0, 0), C_A6D0 = PSX_KSPAN(0xA6D0, 0xA6D4, 0),
    C_A6D4 = PSX_KSPAN(0xA6D4, 0xA6E8, 0), C_A6E8 = PSX_KSPAN(0xA6E8, 0xA6F8, 0),
    C_A6F8 = PSX_KSPAN(0xA6F8, 0xA70C, 0), C_A70C = PSX_KSPAN(0xA70C, 0xA710, 0),
    C_A710 = PSX_KSPAN(0xA710, 0xA720, 0), C_A720 = PSX_KSPAN(0xA720, 0xA728, 0),
    C_A728 = PSX_KSPAN(0xA728, 0xA760, 0), C_A760 = PSX_KSPAN(0xA760, 0xA778, 0),
    C_A778 = PSX_KSPAN(0xA778, 0xA77C, 0), C_A77C = PSX_KSPAN(0xA77C, 0xA780, 0),
    C_A780 = PSX_KSPAN(0xA780, 0xA78C, 0), C_A78C = PSX_KSPAN(0xA78C, 0xA7A4, 0),
    C_A7A4 = PSX_KSPAN(0xA7A4, 0xA7AC, 0), C_A7AC = PSX_KSPAN(0xA7AC, 0xA7C4, 0),
    C_A7C4 = PSX_KSPAN(0xA7C4, 0xA7C8, 0), C_A7C8 = PSX_KSPAN(0xA7C8, 0xA7D8, 0),
    C_A7D8 = PSX_KSPAN(0xA7D8, 0xA7EC, 0), C_A7EC = PSX_KSPAN(0xA7EC, 0xA7F8, 0),
    C_A7F8 = PSX_KSPAN(0xA7F8, 0xA800, 0), C_A800 = PSX_KSPAN(0xA800, 0xA810, 0),
    C_A810 = PSX_KSPAN(0xA810, 0xA814, 0), C_A814 = PSX_KSPAN(0xA814, 0xA858, 0),
    C_A858 = PSX_KSPAN(0xA858, 0xA85C, 0), C_A85C = PSX_KSPAN(0xA85C, 0xA880, 0),
    C_A880 = PSX_KSPAN(0xA880, 0xA88C, 0), C_A88C = PSX_KSPAN(0xA88C, 0xA8B0, 0),
    C_A8B0 = PSX_KSPAN(0xA8B0, 0xA8C4, 0), C_A8C4 = PSX_KSPAN(0xA8C4, 0xA8D0, 0),
    C_A8D0 = PSX_KSPAN(0xA8D0, 0xA8E4, 0), C_A8E4 = PSX_KSPAN(0xA8E4, 0xA908, 0),
    C_A908 = PSX_KSPAN(0xA908, 0xA910, 0), C_A910 = PSX_KSPAN(0xA910, 0xA934, 0),
    C_A934 = PSX_KSPAN(0xA934, 0xA940, 0), C_A940 = PSX_KSPAN(0xA940, 0xA948, 0),
    C_A948 = PSX_KSPAN(0xA948, 0xA950, 0), C_A950 = PSX_KSPAN(0xA950, 0xA958, 0),
    C_A958 = PSX_KSPAN(0xA958, 0xA968, 0), C_A968 = PSX_KSPAN(0xA968, 0xA974, 0),
    C_A974 = PSX_KSPAN(0xA974, 0xA97C, 0), C_A97C = PSX_KSPAN(0xA97C, 0xA98C, 0),
    C_A98C = PSX_KSPAN(0xA98C, 0xA990, 0), C_A990 = PSX_KSPAN(0xA990, 0xA99C, 0),
    C_A99C = PSX_KSPAN(0xA99C, 0xA9A8, 0), C_A9A8 = PSX_KSPAN(0xA9A8, 0xA9BC, 0),
    C_A9BC = PSX_KSPAN(0xA9BC, 0xA9EC, 0), C_A9EC = PSX_KSPAN(0xA9EC, 0xA9F0, 0),
    C_A9F0 = PSX_KSPAN(0xA9F0, 0xAA34, 0), C_AA34 = PSX_KSPAN(0xAA34, 0xAA54, 0),
    C_AA54 = PSX_KSPAN(0xAA54, 0xAA68, 0), C_AA68 = PSX_KSPAN(0xAA68, 0xAA84, 0),
    C_AA84 = PSX_KSPAN(0xAA84, 0xAA88, 0), C_AA88 = PSX_KSPAN(0xAA88, 0xAAC0, 0),
    C_AAC0 = PSX_KSPAN(0xAAC0, 0xAACC, 0), C_AACC = PSX_KSPAN(0xAACC, 0xAAD4, 0),
    C_AAD4 = PSX_KSPAN(0xAAD4, 0xAAEC, 0), C_AAEC = PSX_KSPAN(0xAAEC, 0xAAF0, 0),
    C_AAF0 = PSX_KSPAN(0xAAF0, 0xAAF4, 0), C_AAF4 = PSX_KSPAN(0xAAF4, 0xAB00, 0),
    C_AB00 = PSX_KSPAN(0xAB00, 0xAB10, 0), C_AB10 = PSX_KSPAN(0xAB10, 0xAB20, 0),
    C_AB20 = PSX_KSPAN(0xAB20, 0xAB2C, 0), C_AB2C = PSX_KSPAN(0xAB2C, 0xAB34, 0),
    C_AB34 = PSX_KSPAN(0xAB34, 0xAB40, 0), C_AB40 = PSX_KSPAN(0xAB40, 0xAB4C, 0),
    C_AB4C = PSX_KSPAN(0xAB4C, 0xAB54, 0), C_AB54 = PSX_KSPAN(0xAB54, 0xABAC, 0),
    C_ABAC = PSX_KSPAN(0xABAC, 0xABC4, 0), C_ABC4 = PSX_KSPAN(0xABC4, 0xABD8, 0),
    C_ABD8 = PSX_KSPAN(0xABD8, 0xABFC, 0), C_ABFC = PSX_KSPAN(0xABFC, 0xAC10, 0),
    C_AC10 = PSX_KSPAN(0xAC10, 0xAC24, 0), C_AC24 = PSX_KSPAN(0xAC24, 0xAC38, 0),
    C_AC38 = PSX_KSPAN(0xAC38, 0xAC40, 0), C_AC40 = PSX_KSPAN(0xAC40, 0xAC48, 0),
    C_AC48 = PSX_KSPAN(0xAC48, 0xAC50, 0), C_AC50 = PSX_KSPAN(0xAC50, 0xAC54, 0),
    C_AC54 = PSX_KSPAN(0xAC54, 0xAC5C, 0), C_AC5C = PSX_KSPAN(0xAC5C, 0xAC64, 0),
    C_AC64 = PSX_KSPAN(0xAC64, 0xAC70, 0), C_AC70 = PSX_KSPAN(0xAC70, 0xAC78, 0),
    C_AC78 = PSX_KSPAN(0xAC78, 0xAC80, 0), C_AC80 = PSX_KSPAN(0xAC80, 0xAC88, 0),
    C_AC88 = PSX_KSPAN(0xAC88, 0xAC98, 0), C_AC98 = PSX_KSPAN(0xAC98, 0xAC9C, 0),
    C_AC9C = PSX_KSPAN(0xAC9C, 0xACD0, 0), C_ACD0 = PSX_KSPAN(0xACD0, 0xACD8, 0),
    C_ACD8 = PSX_KSPAN(0xACD8, 0xAD18, 0), C_AD18 = PSX_KSPAN(0xAD18, 0xAD20, 0),
    C_AD20 = PSX_KSPAN(0xAD20, 0xAD74, 0), C_AD74 = PSX_KSPAN(0xAD74, 0xAD8C, 0),
    C_AD8C = PSX_KSPAN(0xAD8C, 0xADA8, 0), C_ADA8 = PSX_KSPAN(0xADA8, 0xADBC, 0),
    C_ADBC = PSX_KSPAN(0xADBC, 0xADD0, 0), C_ADD0 = PSX_KSPAN(0xADD0, 0xADE0, 0),
    C_ADE0 = PSX_KSPAN(0xADE0, 0xADF0, 0), C_ADF0 = PSX_KSPAN(0xADF0, 0xAE6C, 0),
    C_AE6C = PSX_KSPAN(0xAE6C, 0xAE78, 0), C_AE78 = PSX_KSPAN(0xAE78, 0xAE80, 0),
    C_AE80 = PSX_KSPAN(0xAE80, 0xAE88, 0), C_AE88 = PSX_KSPAN(0xAE88, 0xAE94, 0),
    C_AE94 = PSX_KSPAN(0xAE94, 0xAEA0, 0), C_AEA0 = PSX_KSPAN(0xAEA0, 0xAEA8, 0),
    C_AEA8 = PSX_KSPAN(0xAEA8, 0xAEB0, 0), C_AEB0 = PSX_KSPAN(0xAEB0, 0xAEBC, 0),
    C_AEBC = PSX_KSPAN(0xAEBC, 0xAEC8, 0), C_AEC8 = PSX_KSPAN(0xAEC8, 0xAED0, 0),
    C_AED0 = PSX_KSPAN(0xAED0, 0xAED8, 0), C_AED8 = PSX_KSPAN(0xAED8, 0xAEE0, 0),
    C_AEE0 = PSX_KSPAN(0xAEE0, 0xAEE8, 0), C_AEE8 = PSX_KSPAN(0xAEE8, 0xAEF0, 0),
    C_AEF0 = PSX_KSPAN(0xAEF0, 0xAEF4, 0), C_AEF4 = PSX_KSPAN(0xAEF4, 0xAEFC, 0),
    C_AEFC = PSX_KSPAN(0xAEFC, 0xAF04, 0), C_AF04 = PSX_KSPAN(0xAF04, 0xAF0C, 0),
    C_AF0C = PSX_KSPAN(0xAF0C, 0xAF10, 0), C_AF10 = PSX_KSPAN(0xAF10, 0xAF18, 0),
    C_AF18 = PSX_KSPAN(0xAF18, 0xAF20, 0), C_AF20 = PSX_KSPAN(0xAF20, 0xAF28, 0),
    C_AF28 = PSX_KSPAN(0xAF28, 0xAF30, 0), C_AF30 = PSX_KSPAN(0xAF30, 0xAF3C, 0),
    C_AF3C = PSX_KSPAN(0xAF3C, 0xAF48, 0), C_AF48 = PSX_KSPAN(0xAF48, 0xAF54, 0),
    C_AF54 = PSX_KSPAN(0xAF54, 0xAF60, 0), C_AF60 = PSX_KSPAN(0xAF60, 0xAF6C, 0),
    C_AF6C = PSX_KSPAN(0xAF6C, 0xAF78, 0), C_AF78 = PSX_KSPAN(0xAF78, 0xAF90, 0),
    C_AF90 = PSX_KSPAN(0xAF90, 0xAFD8, 0), C_AFD8 = PSX_KSPAN(0xAFD8, 0xAFE8, 0),
    C_AFE8 = PSX_KSPAN(0xAFE8, 0xAFFC, 0), C_AFFC = PSX_KSPAN(0xAFFC, 0xB014, 0),
    C_B014 = PSX_KSPAN(0xB014, 0xB01C, 0), C_B01C = PSX_KSPAN(0xB01C, 0xB024, 0),
    C_B024 = PSX_KSPAN(0xB024, 0xB028, 0), C_B028 = PSX_KSPAN(0xB028, 0xB038, 0),
    C_B038 = PSX_KSPAN(0xB038, 0xB040, 0), C_B040 = PSX_KSPAN(0xB040, 0xB048, 0),
    C_B048 = PSX_KSPAN(0xB048, 0xB050, 0), C_B050 = PSX_KSPAN(0xB050, 0xB09C, 0),
    C_B09C = PSX_KSPAN(0xB09C, 0xB0A4, 0), C_B0A4 = PSX_KSPAN(0xB0A4, 0xB0D4, 0),
    C_B0D4 = PSX_KSPAN(0xB0D4, 0xB0DC, 0), C_B0DC = PSX_KSPAN(0xB0DC, 0xB0E4, 0),
    C_B0E4 = PSX_KSPAN(0xB0E4, 0xB0F0, 0), C_B0F0 = PSX_KSPAN(0xB0F0, 0xB0F8, 0),
    C_B0F8 = PSX_KSPAN(0xB0F8, 0xB108, 0), C_B108 = PSX_KSPAN(0xB108, 0xB110, 0),
    C_B110 = PSX_KSPAN(0xB110, 0xB124, 0), C_B124 = PSX_KSPAN(0xB124, 0xB130, 0),
    C_B130 = PSX_KSPAN(0xB130, 0xB138, 0), C_B138 = PSX_KSPAN(0xB138, 0xB144, 0),
    C_B144 = PSX_KSPAN(0xB144, 0xB150, 0), C_B150 = PSX_KSPAN(0xB150, 0xB158, 0),
    C_B158 = PSX_KSPAN(0xB158, 0xB160, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0A564) {
    PSX_ENTER(Zovirarodu_func_1FC0A564);
    PSX_BLOCK(C_A564);
    FRAME(208);
    SAVE(204, RA, A564);
    SAVE(200, FP, A564);
    SAVE(196, S7, A564);
    SAVE(192, S6, A564);
    SAVE(188, S5, A564);
    SAVE(184, S4, A564);
    SAVE(180, S3, A564);
    SAVE(176, S2, A564);
    SAVE(172, S1, A564);
    SAVE(168, S0, A564);
    A0 = BOOT_MSG_START;
    BCALL(BOOT_PRINT, A59C);
    A0 = 1;
    PSX_SYSCALL(0x800300A0u);
    SAVE(160, V0, A59C);
    PSX_LB(V1, 0xBFC7FF52u);
    S0 = V1 == 0x45u ? 1u : 0u;
    V0 = 50;
    BIF(S0 != 0, A5CC, A5C8);
    BLOCK(A5C8);
    V0 = 60;
    BLOCK(A5CC);
    SW(FPS, V0, A5CC);
    S3 = 0x80040000u;
    BCALL(BOOT_COS_BUILD, A5D8);
    LW(V1, FPS, A5D8);
    MAIN_DIVU(0x04000000u, V1, A5E8, A62C);
    MFLO(V0);
    SW(STEP_BASE, V0, A62C);
    SH(BASE_COLOUR, 0, A62C);
    SB(BASE_COLOUR + 2u, 0, A62C);
    V1 = BASE_COLOUR;
    SAVE(140, V1, A62C);
    LW(V0, BASE_COLOUR, A62C);
    SW(FACE_COLOUR, V0, A62C);
    SW(CLEAR_COLOUR, V0, A62C);
    /* a0 is still the cosine table's address: the default preset */
    BCALL(BOOT_TWEEN_PRESET, A634);
    A0 = S0;
    BCALL(BOOT_GPU_SETUP, A63C);
    BCALL(BOOT_MUSIC_START, A644);
    BCALL(BOOT_DC_START, A668);
    SW(GPUSTAT, 0x03000000u, A668);
    V0 = 0x80040000u;
    SAVE(152, V0, A668);
    S1 = DEPTHS;
    V0 = BOOT_FACES;
    SAVE(156, V0, A668);

    /* ---- The frame loop. ---- */
    BLOCK(A690);
    V0 = 0x80040000u;
    SAVE(148, V0, A690);
    LW(V0, CLOSING, A690);
    BIF(V0 == 0, A6B0, A6A8);
    BLOCK(A6A8);
    LW(V0, ONE_SECOND, A6A8);
    BIF(V0 != 0, B09C, A6B0);

    /* Tweens: records from 0x80043C74 (s2) to 0x80043D1C; s5 = progress. */
    BLOCK(A6B0);
    S2 = BOOT_TWEEN_TABLE;
    BLOCK(A6CC);
    LW(V0, S2 + 16u, A6CC);
    BIF(V0 == 0, A7C8, A6D0);
    BLOCK(A6D0);
    LW(S5, S2 + 12u, A6D0);
    BIF((int32_t)S5 < (int32_t)Q24_ONE, A6F8, A6E8);
    BLOCK(A6E8);
    SW(S2 + 16u, 0, A6E8);
    BLOCK(A6F8);
    LW(V0, S2 + 20u, A6F8);
    BIF(V0 == 2u, A710, A70C);
    BLOCK(A70C);
    BIF(V0 < 2u, A728, A760);
    BLOCK(A710); /* Q24 weights */
    LW(A0, S2, A710);
    LW(A1, S2 + 4u, A710);
    LW(A2, S2 + 8u, A710);
    Q24(V0, Q24_ONE - S5, A0);
    Q24(V1, S5, A1);
    SW(A2, V0 + V1, A710);
    BGOTO(A780);
    BLOCK(A728); /* 8-bit weights */
    LW(A0, S2, A728);
    LW(A1, S2 + 4u, A728);
    LW(A2, S2 + 8u, A728);
    A3 = (uint32_t)((int32_t)S5 >> 16);
    PSX_MULT(A0, 256u - A3);
    MFLO(V0);
    PSX_MULT(A1, A3);
    MFLO(V1);
    SW(A2, (V0 + V1) >> 8, A728);
    BGOTO(A780);
    BLOCK(A760); /* colours; any other kind writes nothing */
    BIF(V0 != 3u, A780, A778);
    BLOCK(A778);
    PSX_LBU(V0, S2 + 4u);
    SAVE(16, V0, A778);
    PSX_LBU(V0, S2 + 5u);
    SAVE(20, V0, A778);
    PSX_LBU(V0, S2 + 6u);
    SAVE(24, V0, A778);
    V0 = (uint32_t)((int32_t)S5 >> 16);
    SAVE(28, V0, A778);
    LW(A0, S2 + 8u, A778);
    PSX_LBU(A1, S2);
    PSX_LBU(A2, S2 + 1u);
    PSX_LBU(A3, S2 + 2u);
    BCALL(BOOT_BLEND, A77C);
    BLOCK(A780);
    LW(V0, S2 + 16u, A780);
    S5 += V0;
    BIF((int32_t)S5 < 0x01000001, A7AC, A7A4);
    BLOCK(A7A4);
    S5 = Q24_ONE;
    BLOCK(A7AC);
    SW(S2 + 12u, S5, A7AC);
    BLOCK(A7C8);
    S2 += 24u;
    BIF(S2 != BOOT_TWEEN_END, A6CC, A7D8);

    /* Frame counter and the outline's timing. */
    BLOCK(A7D8);
    LW(S7, FRAME_COUNT, A7D8);
    SW(FRAME_COUNT, S7 + 1u, A7D8);
    LW(V1, FPS, A7D8);
    BIF(S7 != V1, A800, A7EC);
    BLOCK(A7EC);
    SW(ONE_SECOND, 1u, A7EC);
    BLOCK(A800);
    LW(FP, ONE_SECOND, A800);
    LW(V1, FPS, A800);
    A0 = S7 + 4u * V1;
    A1 = 5u * V1;
    MAIN_DIVU(A0, A1, A7C4, A814);
    MFHI(V0);
    BIF(V0 != 1u, A8C4, A85C);
    BLOCK(A85C);
    SW(OUTLINE_FRAME, 0, A85C);
    A0 = POINTS;
    A1 = 8;
    BCALL(BOOT_HULL, A880);
    SW(OUTLINE_COUNT, V0, A880);
    BCALL(BOOT_KEEP_SECTION, A88C);

    /* Figure, first the matrix at sp+96. */
    BLOCK(A8C4);
    BIF(FP != 0, A948, A8D0);
    BLOCK(A8D0); /* the first second: turn by time, shrink */
    LW(V1, FPS, A8D0);
    MAIN_DIVU(S7 << 24, V1, A810, A8E4);
    MFLO(S4);
    Q24(V0, 0x01947AE1u, Q24_ONE - S4);
    S4 += V0; /* scale */
    LW(V1, FPS, A8E4);
    MAIN_DIVU(S7 << 8, V1, A858, A908);
    MFLO(V0);
    A1 = 2048u - ((3u * V0) & 0x00FFFFFFu);
    A0 = SP + 96u;
    A2 = 2;
    BCALL(BOOT_ROTATION, A910);
    A0 = SP + 96u;
    A1 = S4;
    BCALL(BOOT_SCALE, A940);
    BGOTO(AB20);
    BLOCK(A948); /* afterwards: scale x R1 x R0 x R2 */
    LW(A1, ANGLE2, A948);
    A1 = (uint32_t)((int32_t)A1 >> 13);
    A0 = SP + 96u;
    A2 = 2;
    BCALL(BOOT_ROTATION, A950);
    LW(A1, ANGLE0, A950);
    A1 = (uint32_t)((int32_t)A1 >> 13);
    A0 = SP + 32u;
    A2 = 0;
    BCALL(BOOT_ROTATION, A958);
    A0 = SP + 96u;
    A1 = SP + 32u;
    A2 = SP + 96u;
    BCALL(BOOT_PRODUCT, A97C);
    LW(A1, ANGLE1, A97C);
    A1 = (uint32_t)((int32_t)A1 >> 13);
    A0 = SP + 32u;
    A2 = 1;
    BCALL(BOOT_ROTATION, A98C);
    A0 = SP + 96u;
    A1 = SP + 32u;
    A2 = SP + 96u;
    BCALL(BOOT_PRODUCT, A990);
    LW(A1, SCALE, A990);
    A0 = SP + 96u;
    BCALL(BOOT_SCALE, A99C);

    /* Figure, then the spin (old rates move the angles), then the wrap. */
    LW(A0, RATE0, A99C);
    LW(V0, ACCEL0, A99C);
    SW(RATE0, A0 + V0, A99C);
    LW(A1, RATE1, A99C);
    LW(V0, ACCEL1, A99C);
    SW(RATE1, A1 + V0, A99C);
    LW(A2, RATE2, A99C);
    LW(V0, ACCEL2, A99C);
    SW(RATE2, V0 + A2, A99C);
    LW(V0, ANGLE0, A99C);
    SW(ANGLE0, V0 + A0, A99C);
    LW(V0, ANGLE1, A99C);
    SW(ANGLE1, V0 + A1, A99C);
    LW(V0, ANGLE2, A99C);
    SW(ANGLE2, V0 + A2, A99C);
    /* axis 0, 1, 2 at ANGLE0, ANGLE1, ANGLE2: down from a full turn */
    BLOCK(A9A8);
    LW(V0, ANGLE0, A9A8);
    BIF((int32_t)V0 < (int32_t)Q24_ONE, AA34, A9F0);
    BLOCK(A9F0);
    do V0 -= Q24_ONE; while ((int32_t)V0 >= (int32_t)Q24_ONE);
    SW(ANGLE0, V0, A9F0);
    BLOCK(AA34);
    LW(V0, ANGLE1, AA34);
    BIF((int32_t)V0 < (int32_t)Q24_ONE, AA68, AA54);
    BLOCK(AA54);
    do V0 -= Q24_ONE; while ((int32_t)V0 >= (int32_t)Q24_ONE);
    SW(ANGLE1, V0, AA54);
    BLOCK(AA68);
    LW(V0, ANGLE2, AA68);
    BIF((int32_t)V0 < (int32_t)Q24_ONE, AACC, AA88);
    BLOCK(AA88);
    do V0 -= Q24_ONE; while ((int32_t)V0 >= (int32_t)Q24_ONE);
    SW(ANGLE2, V0, AA88);
    BLOCK(AACC); /* then up from below zero */
    LW(V0, ANGLE0, AACC);
    BIF((int32_t)V0 >= 0, AAEC, AAD4);
    BLOCK(AAD4);
    do V0 += Q24_ONE; while ((int32_t)V0 < 0);
    SW(ANGLE0, V0, AAD4);
    BLOCK(AAEC);
    LW(V0, ANGLE1, AAEC);
    BIF((int32_t)V0 >= 0, AAF4, AAF0);
    BLOCK(AAF0);
    do V0 += Q24_ONE; while ((int32_t)V0 < 0);
    SW(ANGLE1, V0, AAF0);
    BLOCK(AAF4);
    LW(V0, ANGLE2, AAF4);
    BIF((int32_t)V0 >= 0, AB20, AB10);
    BLOCK(AB10);
    do V0 += Q24_ONE; while ((int32_t)V0 < 0);
    SW(ANGLE2, V0, AB10);

    /* Figure, then the eight vertices projected to 0x80044E04. */
    BLOCK(AB20);
    V0 = BOOT_VERTICES;
    SAVE(136, V0, AB20);
    V0 = POINTS;
    SAVE(164, V0, AB20);
    V0 = OUTLINE_POINTS;
    SAVE(144, V0, AB20);
    S0 = SP + 32u;
    BLOCK(AB2C);
    A0 = SP + 96u;
    LOAD(A1, 136, AB2C);
    A2 = S0;
    BCALL(BOOT_MAT_VEC, AB34);
    BIF(FP != 0, AB54, AB40);
    BLOCK(AB40);
    LW(V0, S0, AB40);
    LW(V1, S0 + 4u, AB40);
    LOAD(A0, 164, AB40);
    SW(A0, V0, AB40);
    SW(A0 + 4u, V1, AB40);
    BGOTO(ABC4);
    BLOCK(AB54); /* f = 12 / (13 - z) */
    LW(V0, S0 + 8u, AB54);
    A0 = 0x0C000000u;
    A1 = 0x0D000000u - V0;
    BCALL(BOOT_DIVIDE, ABAC);
    LW(A1, S0, ABAC);
    Q24(A1, V0, A1);
    LW(A2, S0 + 4u, ABAC);
    Q24(A2, V0, A2);
    LOAD(A0, 164, ABAC);
    SW(A0, A1, ABAC);
    SW(A0 + 4u, A2, ABAC);
    BLOCK(ABC4);
    LOAD(V0, 136, ABC4);
    SAVE(136, V0 + 12u, ABC4);
    LOAD(V0, 164, ABC4);
    V0 += 8u;
    SAVE(164, V0, ABC4);
    LOAD(V1, 144, ABC4);
    BIF(V0 != V1, AB2C, ABD8);

    /* Figure, last: the face depths. */
    BLOCK(ABD8);
    S1 = DEPTHS;
    BIF(FP != 0, AC24, ABFC);
    BLOCK(ABFC);
    SW(S1, Q24_ONE, ABFC);
    for (uint32_t i = 1; i < 6; ++i) SW(S1 + 4u * i, 0xFF000000u, ABFC);
    BGOTO(AC48);
    BLOCK(AC24);
    FP = BOOT_NORMALS;
    BLOCK(AC38);
    A0 = SP + 96u;
    A1 = FP;
    BCALL(BOOT_DEPTH_ROW, AC40);
    SW(S1, V0, AC40);
    S1 += 4u;
    FP += 12u;
    BIF(FP != BOOT_FACES, AC38, AC48);

    /* The disc check: one step, then its two questions. */
    BLOCK(AC48);
    LW(A0, FPS, AC48);
    BCALL(BOOT_DC_STEP, AC5C);
    BCALL(BOOT_DC_TROUBLE, AC64);
    FP = V0;
    BCALL(BOOT_DC_FINISHED, AC70);
    S6 = V0; /* finished */
    BIF(FP == 0, ACD0, AC78);
    BLOCK(AC78);
    LW(V0, TROUBLE_SHOWN, AC78);
    BIF(V0 == 0, ACD8, AC80);
    BLOCK(AC80);
    BIF(S6 == 0, AE88, AD20);
    BLOCK(ACD0);
    BIF(S6 != 0, AD20, ADE0);
    BLOCK(ACD8); /* the drive-trouble look */
    SW(TROUBLE_SHOWN, 1u, ACD8);
    BCALL(BOOT_REQUEST_4, A974);
    A0 = 2;
    BCALL(BOOT_TWEEN_PRESET, AD18);
    SW(0x1F802084u, BOOT_MSG_TROUBLE, AD18);
    BGOTO(AE88);
    BLOCK(AD20);
    LW(V0, FOUND_LATCH, AD20);
    BIF(V0 == 0, ADA8, AD74);
    BLOCK(AD74);
    BIF(FP != 0, AE88, ADE0);
    BLOCK(ADA8);
    FP = 1;
    SW(FOUND_LATCH, 1u, ADA8);
    BCALL(BOOT_DC_FINAL, ADBC);
    BIF(V0 != 0, AE88, ADD0);
    BLOCK(ADD0);
    A0 = BOOT_MSG_FOUND;
    BCALL(BOOT_PRINT, B144);
    LOAD(V0, 148, B144);
    SW(V0 + 0x4DB0u, FP, B144);
    BGOTO(AE88);
    BLOCK(ADE0);
    LW(V0, TROUBLE_SHOWN, ADE0);
    BIF(V0 == 0, AE88, ADF0);
    BLOCK(ADF0);
    SW(TROUBLE_SHOWN, 0, ADF0);
    BCALL(BOOT_ENTER_SECTION, AE78);
    A0 = 0;
    BCALL(BOOT_TWEEN_PRESET, AE80);

    /* The vertical blank (the drive and the music meanwhile), the clear. */
    BLOCK(AE88);
    A0 = 1;
    A1 = BOOT_IDLE;
    BCALL(BOOT_VBLANK_WAIT, AE94);
    A0 = 0;
    LW(A1, CLEAR_COLOUR, AE94);
    BCALL(BOOT_FRAME_START, AEA0);

    /* The outline: the hull grown and faded over 41 frames. */
    LW(V0, OUTLINE_COUNT, AEA0);
    BIF(V0 == 0, AF10, AEB0);
    BLOCK(AEB0);
    LW(S4, OUTLINE_FRAME, AEB0);
    SW(OUTLINE_FRAME, S4 + 1u, AEB0);
    LW(V1, FPS, AEB0);
    V1 <<= 1;
    MAIN_DIVU(768u * S4, V1, A9EC, AEBC);
    MFLO(V0);
    BLEND_CALL(FACE_COLOUR, CLEAR_COLOUR, V0, AEC8);
    GPU_READY(AED0);
    COLOUR_COMMAND(V0, 0x48000000u);
    SW(GP0, V0, AED0);
    LW(V1, FPS, AED0);
    V1 <<= 1;
    MAIN_DIVU((3u * S4) << 24, V1, AA84, AEE0);
    MFLO(V0);
    Q24(V1, V0, 0x01C00000u);
    S5 = Q24_ONE - V0 + V1; /* scale */
    S2 = OUTLINE_POINTS;
    S6 = S0; /* scratch point */
    LW(S3, OUTLINE_COUNT, AEE0);
    BIF(S3 == 0, AEF4, AEE8);
    BLOCK(AEE8);
    LW(V0, S2, AEE8);
    Q24(V0, S5, V0);
    SW(S6, V0, AEE8);
    LW(V0, S2 + 4u, AEE8);
    Q24(V0, S5, V0);
    SW(S6 + 4u, V0, AEE8);
    A0 = S6;
    BCALL(BOOT_VERTEX, AEF0);
    S2 += 8u;
    S6 += 8u;
    S3 -= 1u;
    BIF(S3 != 0, AEE8, AEF4);
    BLOCK(AEF4);
    A0 = S0;
    BCALL(BOOT_VERTEX, AEFC);
    SW(GP0, 0x50005000u, AEFC);
    S3 = 0x80040000u;
    BIF(S4 < 40u, AF10, AF0C);
    BLOCK(AF0C);
    SW(OUTLINE_COUNT, 0, AF0C);

    /* The faces: those turned to the viewer, back to front. */
    BLOCK(AF10);
    S2 = 0; /* n */
    S4 = 0; /* i */
    BLOCK(AF18);
    LW(V0, DEPTHS + 4u * S4, AF18);
    BIF((int32_t)V0 <= 0, AF28, AF20);
    BLOCK(AF20);
    SW(S0 + 4u * S2, S4, AF20);
    S2 += 1u;
    BLOCK(AF28);
    S4 += 1u;
    BIF(S4 != 6u, AF18, AF3C);
    BLOCK(AF3C); /* bubble sort by depth, ascending */
    S4 = 0; /* pass */
    BIF((int32_t)S2 < 2, AFD8, AF48);
    BLOCK(AF48);
    S5 = 0; /* j */
    BLOCK(AF54);
    LW(A0, S0 + 4u * S5, AF54);
    LW(A1, S0 + 4u * S5 + 4u, AF54);
    LW(V0, DEPTHS + 4u * A0, AF54);
    LW(V1, DEPTHS + 4u * A1, AF54);
    BIF(!((int32_t)V1 < (int32_t)V0), AF6C, AF60);
    BLOCK(AF60);
    SW(S0 + 4u * S5, A1, AF60);
    SW(S0 + 4u * S5 + 4u, A0, AF60);
    BLOCK(AF6C);
    S5 += 1u;
    BIF((int32_t)S5 < (int32_t)(S2 - 1u - S4), AF54, AF90);
    BLOCK(AF90);
    S4 += 1u;
    BIF((int32_t)S4 < (int32_t)(S2 - 1u), AF48, AFD8);
    BLOCK(AFD8);
    S4 = 0;
    BIF(S2 == 0, B050, AFE8);
    BLOCK(AFE8);
    LW(S5, S0 + 4u * S4, AFE8); /* face index */
    LW(V0, DEPTHS + 4u * S5, AFE8);
    V0 = (uint32_t)((int32_t)V0 >> 16);
    BLEND_CALL(BASE_COLOUR, FACE_COLOUR, V0, AFFC);
    GPU_READY(B014);
    COLOUR_COMMAND(V0, 0x28000000u);
    SW(GP0, V0, B014);
    S6 = BOOT_FACES + 16u * S5;
    LW(A0, S6, B014);
    A0 = POINTS + 8u * A0;
    BCALL(BOOT_VERTEX, B024);
    LW(A0, S6 + 4u, B024);
    A0 = POINTS + 8u * A0;
    BCALL(BOOT_VERTEX, B028);
    LW(A0, S6 + 12u, B028);
    A0 = POINTS + 8u * A0;
    BCALL(BOOT_VERTEX, B038);
    LW(A0, S6 + 8u, B038);
    A0 = POINTS + 8u * A0;
    BCALL(BOOT_VERTEX, B040);
    S4 += 1u;
    BIF(S4 != S2, AFE8, B050);
    BLOCK(B050);
    BGOTO(A690);

    /* The closing step: presets 1, 3 and 4 at 0, fps and 2 x fps, the
     * music stop and the return at 4 x fps. */
    BLOCK(B09C);
    LW(V1, CLOSING_COUNT, B09C);
    SW(CLOSING_COUNT, V1 + 1u, B09C);
    LW(A0, FPS, B09C);
    BIF(V1 != 0, B0DC, B0A4);
    BLOCK(B0A4);
    A0 = 1;
    BCALL(BOOT_TWEEN_PRESET, B0D4);
    V0 = 2503;
    SW(ACCEL2, V0, B0D4);
    SW(ACCEL1, V0, B0D4);
    SW(ACCEL0, V0, B0D4);
    BGOTO(A6B0);
    BLOCK(B0DC);
    BIF(V1 != A0, B108, B0F0);
    BLOCK(B0F0);
    BCALL(BOOT_REQUEST_3, AC50);
    A0 = 3;
    BCALL(BOOT_TWEEN_PRESET, B0F8);
    BGOTO(A6B0);
    BLOCK(B108);
    BIF(V1 != 2u * A0, B138, B110);
    BLOCK(B110);
    A0 = 4;
    BCALL(BOOT_TWEEN_PRESET, B124);
    BGOTO(A6B0);
    BLOCK(B138);
    BIF(V1 != 4u * A0, A6B0, B150);
    BLOCK(B150);
    BCALL(BOOT_MUSIC_STOP, B158);
    LOAD(V0, 160, B158);
    BIF(V0 != 0, AC9C, AC98);
    BLOCK(AC98);
    A0 = 2;
    PSX_SYSCALL(0x80030798u);
    BLOCK(AC9C);
    LOAD(RA, 204, AC9C);
    LOAD(FP, 200, AC9C);
    LOAD(S7, 196, AC9C);
    LOAD(S6, 192, AC9C);
    LOAD(S5, 188, AC9C);
    LOAD(S4, 184, AC9C);
    LOAD(S3, 180, AC9C);
    LOAD(S2, 176, AC9C);
    LOAD(S1, 172, AC9C);
    LOAD(S0, 168, AC9C);
    UNFRAME(208);
    V0 = 0;
    PSX_JUMP(RA);

    /* Block leaders inside the straight-line code above: a resume there goes
     * on with the block that follows. */
    BLOCK(A5EC);
    BGOTO(A62C);
    BLOCK(A680);
    BGOTO(A690);
    BLOCK(A6D4);
    BGOTO(A6E8);
    BLOCK(A720);
    BGOTO(A728);
    BLOCK(A78C);
    BGOTO(A7A4);
    BLOCK(A7F8);
    BGOTO(A800);
    BLOCK(A8B0);
    BGOTO(A8C4);
    BLOCK(A934);
    BGOTO(A940);
    BLOCK(A968);
    BGOTO(A97C);
    BLOCK(A9BC);
    BGOTO(A9F0);
    BLOCK(AAC0);
    BGOTO(AACC);
    BLOCK(AB00);
    BGOTO(AB10);
    BLOCK(AB4C);
    BGOTO(AB54);
    BLOCK(AC10);
    BGOTO(AC24);
    BLOCK(AC54);
    BGOTO(AC5C);
    BLOCK(AC88);
    BGOTO(ACD0);
    BLOCK(AD8C);
    BGOTO(ADA8);
    BLOCK(AE6C);
    BGOTO(AE78);
    BLOCK(AEA8);
    BGOTO(AEB0);
    BLOCK(AED8);
    BGOTO(AEE0);
    BLOCK(AF04);
    BGOTO(AF0C);
    BLOCK(AF30);
    BGOTO(AF3C);
    BLOCK(AF78);
    BGOTO(AF90);
    BLOCK(B01C);
    BGOTO(B024);
    BLOCK(B048);
    BGOTO(B050);
    BLOCK(B0E4);
    BGOTO(B0F0);
    BLOCK(B130);
    BGOTO(B138);
}
