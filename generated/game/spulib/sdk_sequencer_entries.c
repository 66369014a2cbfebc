/* Small entry points of the sound library and the sound processor library
 * that adapt their arguments for another service: the library shutdown,
 * the output mode, the voice limit, the packed note request and note-off,
 * the input volumes through the common attributes, the transfer wait, the
 * input switches and the library's start-up entry. */
#include "sdk_spu.h"

#define F_SPU_SHUTDOWN 0x80075F98u
#define F_NOTE_REQUEST 0x8006C938u
#define F_DIRECT_NOTE_OFF 0x8006CA24u
#define F_COMMON 0x80074624u
#define F_XFER_WAIT 0x80076088u
#define F_SPU_START 0x80075E4Cu

/* ---- Library switches --------------------------------------------------------------------- */

enum {
    C_6F1AC = PSX_KSPAN(0x6F1AC, 0x6F1BC, 0),
    C_6F1BC = PSX_KSPAN(0x6F1BC, 0x6F1CC, 1),
};

/* The sound processor library's shutdown, v0 as it leaves it. */
PSX_ROUTINE(func_8006F1AC) {
    SEQ_WRAPPER(func_8006F1AC, 6F1AC, (void)0, F_SPU_SHUTDOWN, 6F1BC);
}

enum {
    C_6F248 = PSX_KSPAN(0x6F248, 0x6F25C, 0),
};

/* Both sides of a voice take the larger volume. */
PSX_ROUTINE(func_8006F248) {
    PSX_ENTER(func_8006F248);
    BLOCK(6F248);
    AT = 0x800F0000u;
    V0 = 1;
    SH(SND_MONO, V0, 6F250);
    RETURN();
}

enum {
    C_6F25C = PSX_KSPAN(0x6F25C, 0x6F26C, 0),
};

/* Normal stereo. */
PSX_ROUTINE(func_8006F25C) {
    PSX_ENTER(func_8006F25C);
    BLOCK(6F25C);
    AT = 0x800F0000u;
    SH(SND_MONO, 0, 6F264);
    RETURN();
}

enum {
    C_6F478 = PSX_KSPAN(0x6F478, 0x6F488, 0),
    C_6F488 = PSX_KSPAN(0x6F488, 0x6F490, 0),
    C_6F490 = PSX_KSPAN(0x6F490, 0x6F498, 0),
    C_6F498 = PSX_KSPAN(0x6F498, 0x6F4A8, 1),
    C_6F4A8 = PSX_KSPAN(0x6F4A8, 0x6F4B0, 0),
};

/* The voice limit := a0's low byte when it is 1..24; v0 = the limit read
 * back, or 0xFF when refused. */
PSX_ROUTINE(func_8006F478) {
    PSX_ENTER(func_8006F478);
    BLOCK(6F478);
    V1 = A0 & 0xFFu;
    V0 = V1 < 25u ? 1u : 0u;
    RIF(V0 == 0, 6F490, 6F488);
    RBLOCK(6F488);
    RIF(V1 == 0, 6F490, 6F498);
    RBLOCK(6F490);
    V0 = 0xFFu;
    RGOTO(6F4A8);
    RBLOCK(6F498);
    AT = 0x80110000u;
    SB(SND_VOICE_COUNT, A0, 6F49C);
    V0 = LBU(SND_VOICE_COUNT);
    RBLOCK(6F4A8);
    RETURN();
}

enum {
    C_6F994 = PSX_KSPAN(0x6F994, 0x6F9D0, 0),
    C_6F9D0 = PSX_KSPAN(0x6F9D0, 0x6F9E0, 1),
};

/* A packed note request: (signed bits 8..23 of a0, bits 0..7 of a0, bits
 * 8..23 of a1, bits 0..7 of a1) and the low halves of a2 and a3 as the
 * stack arguments. */
PSX_ROUTINE(func_8006F994) {
    PSX_ENTER(func_8006F994);
    BLOCK(6F994);
    T0 = A1 >> 8;
    SP -= 32u;
    V0 = A0;
    V1 = A1;
    A0 = (uint32_t)((int32_t)(V0 << 8) >> 16);
    A1 = V0 & 0xFFu;
    SW(SP + 16u, A2 & 0xFFFFu, 6F9B4);
    A2 = T0 & 0xFFFFu;
    SW(SP + 20u, A3 & 0xFFFFu, 6F9BC);
    A3 = V1 & 0xFFu;
    SW(SP + 24u, RA, 6F9C4);
    RCALL(F_NOTE_REQUEST, 6F9D0);
    RA = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* ---- Input volume, transfer wait, note-off ------------------------------------------------ */

enum {
    C_7253C = PSX_KSPAN(0x7253C, 0x7268C, 0),
    C_7268C = PSX_KSPAN(0x7268C, 0x7269C, 1),
};

/* A level (signed 16 bits, at most 127) scaled to x 0x7FFF / 127. */
static inline uint32_t input_level(CPUState* ctx, uint32_t v) {
    v = SX16(v);
    if (SLT(127, v)) v = 127;
    return DIVS_127((v << 15) - v);
}

/* Input a0 (low byte 0 CD, 1 external) at levels a1 (left) and a2 (right)
 * through a common-attribute record at sp+16; any other input leaves the
 * record as the stack held it. */
PSX_ROUTINE(func_8007253C) {
    PSX_ENTER(func_8007253C);
    BLOCK(7253C);
    SP -= 64u;
    SW(SP + 56u, RA, 72540);
    T1 = A0;
    A3 = A1;
    T0 = A2;
    if ((A0 & 0xFFu) == 0) {
        SW(SP + 16u, 0xC0u, 72564);
        V0 = input_level(ctx, A3);
        SH(SP + 0x20u, V0, 725D8);
        V0 = input_level(ctx, T0);
        SH(SP + 0x22u, V0, 725E0);
    } else if ((T1 & 0xFFu) == 1u) {
        SW(SP + 16u, 0xC00u, 725F0);
        V0 = input_level(ctx, A3);
        SH(SP + 0x2Cu, V0, 72670);
        V0 = input_level(ctx, T0);
        SH(SP + 0x2Eu, V0, 72678);
    }
    A0 = SP + 16u;
    RCALL(F_COMMON, 7268C);
    RA = LW(SP + 56u);
    SP += 64u;
    RETURN();
}

enum {
    C_7269C = PSX_KSPAN(0x7269C, 0x726B0, 0),
    C_726B0 = PSX_KSPAN(0x726B0, 0x726C8, 1),
};

/* Waits for (a0 = 1) or tests the end of a transfer; v0 = 1 done, 0 not. */
PSX_ROUTINE(func_8007269C) {
    PSX_ENTER(func_8007269C);
    BLOCK(7269C);
    SP -= 24u;
    SW(SP + 16u, RA, 726A0);
    A0 = SX16(A0);
    RCALL(F_XFER_WAIT, 726B0);
    V0 = SX16(V0);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_731B0 = PSX_KSPAN(0x731B0, 0x731DC, 0),
    C_731DC = PSX_KSPAN(0x731DC, 0x731EC, 1),
};

/* A packed note-off: signed bits 8..23 and bits 0..7 of a0, bits 8..23 and
 * 0..7 of a1. */
PSX_ROUTINE(func_800731B0) {
    PSX_ENTER(func_800731B0);
    BLOCK(731B0);
    SP -= 24u;
    SW(SP + 16u, RA, 731B4);
    V0 = A0;
    A0 = (uint32_t)((int32_t)(V0 << 8) >> 16);
    T0 = A1;
    A1 = V0 & 0xFFu;
    A2 = (T0 >> 8) & 0xFFFFu;
    A3 = T0 & 0xFFu;
    RCALL(F_DIRECT_NOTE_OFF, 731DC);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Input switches and the start-up entry -------------------------------------------------- */

enum {
    C_73A84 = PSX_KSPAN(0x73A84, 0x73B08, 0),
    C_73B08 = PSX_KSPAN(0x73B08, 0x73B18, 1),
};

/* Input a0 (0 CD, 1 external), switch a1 (0 mix, 1 reverb) := a2's low
 * byte, through a common-attribute record of one mask bit at sp+16. */
PSX_ROUTINE(func_80073A84) {
    PSX_ENTER(func_80073A84);
    BLOCK(73A84);
    V0 = A0 & 0xFFu;
    SP -= 64u;
    SW(SP + 56u, RA, 73A8C);
    if (V0 == 0) {
        V1 = A1 & 0xFFu;
        V0 = 1;
        if (V1 == 0) {
            SW(SP + 16u, 0x200u, 73AA8);
            SW(SP + 40u, A2 & 0xFFu, 73AAC);
            V0 = 1;
        }
        V0 = 0x100u;
        if (V1 == 1u) {
            SW(SP + 16u, 0x100u, 73AC0);
            SW(SP + 36u, A2 & 0xFFu, 73AC4);
        }
    }
    V0 = 1;
    A0 &= 0xFFu;
    A1 &= 0xFFu;
    if (A0 == 1u) {
        V0 = 0x2000u;
        if (A1 == 0) {
            SW(SP + 16u, 0x2000u, 73AE4);
            SW(SP + 52u, A2 & 0xFFu, 73AE8);
        }
        V0 = 0x1000u;
        if (A1 == 1u) {
            SW(SP + 16u, 0x1000u, 73AF8);
            SW(SP + 48u, A2 & 0xFFu, 73AFC);
        }
    }
    A0 = SP + 16u;
    RCALL(F_COMMON, 73B08);
    RA = LW(SP + 56u);
    SP += 64u;
    RETURN();
}

enum {
    C_73B18 = PSX_KSPAN(0x73B18, 0x73B28, 0),
    C_73B28 = PSX_KSPAN(0x73B28, 0x73B38, 1),
};

/* The library's start-up with the register reset only. */
PSX_ROUTINE(func_80073B18) {
    SEQ_WRAPPER(func_80073B18, 73B18, A0 = 1u, F_SPU_START, 73B28);
}
