/* The reverb entry points: reverb on and off, and the setters of the
 * reverb attribute block (mode, depth, feedback, delay), each of which
 * writes its own fields and a mask naming exactly them and applies the
 * block; the reader of the mode. */
#include "sdk_spu.h"

#define REVERB_BLOCK 0x800DB078u
#define REVERB_MODE_FIELD 0x800DB07Cu
#define REVERB_DEPTH_L 0x800DB080u
#define REVERB_DEPTH_R 0x800DB082u
#define REVERB_DELAY_FIELD 0x800DB084u
#define REVERB_FEEDBACK_FIELD 0x800DB088u
#define F_REVERB_SWITCH 0x80075D7Cu
#define F_REVERB_APPLY 0x80073B38u

/* ---- Reverb on and off (v0 as the switch leaves it) ------------------------------------ */

enum {
    C_6F26C = PSX_KSPAN(0x6F26C, 0x6F27C, 0),
    C_6F27C = PSX_KSPAN(0x6F27C, 0x6F28C, 1),
};
PSX_ROUTINE(func_8006F26C) {
    SEQ_WRAPPER(func_8006F26C, 6F26C, A0 = 1u, F_REVERB_SWITCH, 6F27C);
}

enum {
    C_6F28C = PSX_KSPAN(0x6F28C, 0x6F29C, 0),
    C_6F29C = PSX_KSPAN(0x6F29C, 0x6F2AC, 1),
};
PSX_ROUTINE(func_8006F28C) {
    SEQ_WRAPPER(func_8006F28C, 6F28C, A0 = 0u, F_REVERB_SWITCH, 6F29C);
}

/* ---- Mode ---------------------------------------------------------------------------------- */

enum {
    C_6F2AC = PSX_KSPAN(0x6F2AC, 0x6F2C8, 0),
    C_6F2C8 = PSX_KSPAN(0x6F2C8, 0x6F2D0, 0),
    C_6F2D0 = PSX_KSPAN(0x6F2D0, 0x6F2E0, 0),
    C_6F2E0 = PSX_KSPAN(0x6F2E0, 0x6F2F0, 0),
    C_6F2F0 = PSX_KSPAN(0x6F2F0, 0x6F2F8, 0),
    C_6F2F8 = PSX_KSPAN(0x6F2F8, 0x6F2FC, 0),
    C_6F2FC = PSX_KSPAN(0x6F2FC, 0x6F318, 0),
    C_6F318 = PSX_KSPAN(0x6F318, 0x6F320, 0),
    C_6F320 = PSX_KSPAN(0x6F320, 0x6F330, 0),
    C_6F330 = PSX_KSPAN(0x6F330, 0x6F338, 0),
    C_6F338 = PSX_KSPAN(0x6F338, 0x6F33C, 0),
    C_6F33C = PSX_KSPAN(0x6F33C, 0x6F350, 2),
};

/* Reverb mode a0 (signed 16 bits; negative: the same type with 0x100
 * added to the stored mode). v0 = the type 0..9, or -1 with nothing
 * changed. Type 0 switches the reverb off before the apply. */
PSX_ROUTINE(func_8006F2AC) {
    PSX_ENTER(func_8006F2AC);
    BLOCK(6F2AC);
    SP -= 24u;
    SW(SP + 20u, RA, 6F2B0);
    SW(SP + 16u, S0, 6F2B4);
    V0 = A0 << 16;
    V1 = A0;
    A1 = 0;
    RIF(SLT(V0, 0), 6F2C8, 6F2D0);
    RBLOCK(6F2C8);
    V1 = 0u - A0;
    A1 = 1;
    RBLOCK(6F2D0);
    V0 = 1;
    RIF((V1 & 0xFFFFu) >= 10u, 6F338, 6F2E0);
    RBLOCK(6F2E0);
    AT = 0x800E0000u;
    SW(REVERB_BLOCK, V0, 6F2E4);
    V0 = V1 | 0x100u;
    RIF(A1 == 0, 6F2F8, 6F2F0);
    RBLOCK(6F2F0);
    V0 <<= 16;
    RGOTO(6F2FC);
    RBLOCK(6F2F8);
    V0 = V1 << 16;
    RBLOCK(6F2FC);
    V0 = (uint32_t)((int32_t)V0 >> 16);
    AT = 0x800E0000u;
    SW(REVERB_MODE_FIELD, V0, 6F300);
    V0 = V1 << 16;
    S0 = (uint32_t)((int32_t)V0 >> 16);
    RIF(S0 != 0, 6F320, 6F318);
    RBLOCK(6F318);
    A0 = 0;
    RCALL(F_REVERB_SWITCH, 6F320);
    A0 = REVERB_BLOCK;
    RCALL(F_REVERB_APPLY, 6F330);
    V0 = S0;
    RGOTO(6F33C);
    RBLOCK(6F338);
    V0 = 0xFFFFFFFFu;
    RBLOCK(6F33C);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6F350 = PSX_KSPAN(0x6F350, 0x6F360, 1),
};

/* The stored mode's low half, signed. */
PSX_ROUTINE(func_8006F350) {
    PSX_ENTER(func_8006F350);
    BLOCK(6F350);
    V0 = LH(REVERB_MODE_FIELD);
    RETURN();
}

/* ---- Depth, feedback, delay ----------------------------------------------------------------- */

enum {
    C_6F360 = PSX_KSPAN(0x6F360, 0x6F3E8, 0),
    C_6F3E8 = PSX_KSPAN(0x6F3E8, 0x6F3F8, 1),
};

/* Depth a0 (left) and a1 (right), levels of -127..127 (signed 16 bits)
 * scaled to x 0x7FFF / 127, unclamped; v0 = the apply's result. */
PSX_ROUTINE(func_8006F360) {
    PSX_ENTER(func_8006F360);
    BLOCK(6F360);
    SP -= 24u;
    A0 = SX16(A0);
    A2 = (A0 << 15) - A0;
    A1 = SX16(A1);
    A3 = (A1 << 15) - A1;
    SW(SP + 16u, RA, 6F37C);
    V1 = 6;
    A0 = REVERB_BLOCK;
    SW(REVERB_BLOCK, V1, 6F3C0);
    V0 = DIVS_127(A2);
    SH(REVERB_DEPTH_L, V0, 6F3C8);
    V0 = DIVS_127(A3);
    AT = 0x800E0000u;
    SH(REVERB_DEPTH_R, V0, 6F3D0);
    A2 = (uint32_t)((int32_t)A2 >> 31);
    A3 = (uint32_t)((int32_t)A3 >> 31);
    RCALL(F_REVERB_APPLY, 6F3E8);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* One word field (mask bit mask) := a0 signed 16 bits, then the apply. */
#define REVERB_WORD_SETTER(name, x, mask, field, ret) \
    PSX_ENTER(name);                                  \
    BLOCK(x);                                         \
    V0 = (mask);                                      \
    V1 = REVERB_BLOCK;                                \
    A0 = SX16(A0);                                    \
    SP -= 24u;                                        \
    SW(SP + 16u, RA, x);                              \
    SW(REVERB_BLOCK, V0, x);                          \
    AT = 0x800E0000u;                                 \
    SW(field, A0, x);                                 \
    A0 = V1;                                          \
    RCALL(F_REVERB_APPLY, ret);                       \
    RA = LW(SP + 16u);                                \
    SP += 24u;                                        \
    RETURN()

enum {
    C_6F3F8 = PSX_KSPAN(0x6F3F8, 0x6F428, 0),
    C_6F428 = PSX_KSPAN(0x6F428, 0x6F438, 1),
};
PSX_ROUTINE(func_8006F3F8) {
    REVERB_WORD_SETTER(func_8006F3F8, 6F3F8, 0x10u, REVERB_FEEDBACK_FIELD, 6F428);
}

enum {
    C_6F438 = PSX_KSPAN(0x6F438, 0x6F468, 0),
    C_6F468 = PSX_KSPAN(0x6F468, 0x6F478, 1),
};
PSX_ROUTINE(func_8006F438) {
    REVERB_WORD_SETTER(func_8006F438, 6F438, 0x8u, REVERB_DELAY_FIELD, 6F468);
}
