/* The boot program's tween presets: restart six of the seven tween records
 * from their destinations' current values, set their steps from the step
 * base (0x04000000 / frames per second) and write the preset's end
 * values. v0 holds the table base throughout. */
#include "boot_program.h"

#define REC(n) (V0 + 24u * (n))
#define START 0u
#define END_H 4u
#define END_B 6u
#define PROGRESS 12u
#define STEP 16u

enum {
    C_C110 = PSX_KSPAN(0xC110, 0xC19C, 13), C_C19C = PSX_KSPAN(0xC19C, 0xC1A8, 0),
    C_C1A8 = PSX_KSPAN(0xC1A8, 0xC1B4, 0), C_C1B4 = PSX_KSPAN(0xC1B4, 0xC1BC, 0),
    C_C1BC = PSX_KSPAN(0xC1BC, 0xC1D4, 0), C_C1D4 = PSX_KSPAN(0xC1D4, 0xC1F4, 0),
    C_C1F4 = PSX_KSPAN(0xC1F4, 0xC210, 0), C_C210 = PSX_KSPAN(0xC210, 0xC240, 0),
    C_C240 = PSX_KSPAN(0xC240, 0xC280, 0), C_C280 = PSX_KSPAN(0xC280, 0xC2AC, 0),
};
/* start <- the word at the record's destination */
#define RESTART(n)                              \
    do {                                        \
        LW(A1, REC(n) + 8u, C110);              \
        LW(A1, A1, C110);                       \
        SW(REC(n) + START, A1, C110);           \
    } while (0)
PSX_ROUTINE(Zovirarodu_func_1FC0C110) {
    PSX_ENTER(Zovirarodu_func_1FC0C110);
    PSX_BLOCK(C_C110);
    V0 = BOOT_TWEEN_TABLE;
    LW(V1, 0x80044DD4u, C110); /* S */
    RESTART(0);
    SW(REC(5) + PROGRESS, 0, C110);
    SW(REC(4) + PROGRESS, 0, C110);
    RESTART(1);
    SW(REC(3) + PROGRESS, 0, C110);
    SW(REC(2) + PROGRESS, 0, C110);
    RESTART(2);
    SW(REC(1) + PROGRESS, 0, C110);
    SW(REC(0) + PROGRESS, 0, C110);
    RESTART(3);
    SW(REC(5) + STEP, V1, C110);
    SW(REC(4) + STEP, V1, C110);
    RESTART(4);
    SW(REC(3) + STEP, V1, C110);
    SW(REC(1) + STEP, V1, C110);
    RESTART(5);
    SW(REC(0) + STEP, V1, C110);
    A2 = (uint32_t)((int32_t)V1 >> 2); /* S/4: a one-second tween */
    BIF(A0 == 3u, C1D4, C19C);
    BLOCK(C19C);
    BIF(A0 == 4u, C1F4, C1A8);
    BLOCK(C1A8);
    BIF(A0 == 1u, C210, C1B4);
    BLOCK(C1B4);
    BIF(A0 == 2u, C240, C1BC);
    BLOCK(C1BC); /* default */
    SH(REC(0) + END_H, 0x4000u, C1BC);
    SB(REC(0) + END_B, 0x5Bu, C1BC);
    SH(REC(1) + END_H, 0xDC9Cu, C1BC);
    SB(REC(1) + END_B, 0xDAu, C1BC);
    BGOTO(C280);
    BLOCK(C1D4); /* 3: to white in a second; the motion stops */
    for (uint32_t n = 0; n < 3; ++n) {
        SH(REC(n) + END_H, 0xFFFFu, C1D4);
        SB(REC(n) + END_B, 0xFFu, C1D4);
    }
    SW(REC(6) + STEP, A2, C1D4);
    SW(REC(2) + STEP, A2, C1D4);
    SW(REC(1) + STEP, A2, C1D4);
    SW(REC(0) + STEP, A2, C1D4);
    SW(REC(5) + STEP, 0, C1D4);
    SW(REC(4) + STEP, 0, C1D4);
    SW(REC(3) + STEP, 0, C1D4);
    PSX_JUMP(RA);
    BLOCK(C1F4); /* 4: to black in a second */
    for (uint32_t n = 0; n < 3; ++n) {
        SH(REC(n) + END_H, 0, C1F4);
        SB(REC(n) + END_B, 0, C1F4);
    }
    SW(REC(2) + STEP, A2, C1F4);
    SW(REC(1) + STEP, A2, C1F4);
    SW(REC(0) + STEP, A2, C1F4);
    PSX_JUMP(RA);
    BLOCK(C210); /* 1: the closing look */
    SH(REC(0) + END_H, 0x5B24u, C210);
    SH(REC(1) + END_H, 0xE098u, C210);
    SB(REC(0) + END_B, 0x00u, C210);
    SB(REC(1) + END_B, 0x9Bu, C210);
    BGOTO(C280);
    BLOCK(C240); /* 2: drive trouble */
    SH(REC(0) + END_H, 0x123Cu, C240);
    SH(REC(1) + END_H, 0x9CDCu, C240);
    SB(REC(1) + END_B, 0x9Cu, C240);
    SB(REC(0) + END_B, 0x00u, C240);
    SW(REC(3) + 4u, 0, C240);
    SW(REC(4) + 4u, 0x0AAAu, C240);
    SW(REC(5) + 4u, 0, C240);
    PSX_JUMP(RA);
    BLOCK(C280); /* default and 1: the motion ends */
    SW(REC(3) + 4u, 0x3000u, C280);
    SW(REC(4) + 4u, 0x2AAAu, C280);
    SW(REC(5) + 4u, 0x2000u, C280);
    PSX_JUMP(RA);
}
#undef RESTART
