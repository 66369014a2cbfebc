/* Entry points keyed by a voice: its volume pair read from the registers or
 * set in its shadow (on the 0..127 scale, where a register holds 129 times
 * the value, or raw), its envelope pair while it plays a given sound, its
 * pitch (a bend or a new note), its volume and pan ramps; and the noise
 * voice's start and stop. */
#include "sdk_sound.h"

/* ---- Voice volume and envelope ----------------------------------------------------------------- */

enum {
    C_6E3C8 = PSX_KCOST(5, 0),
    C_6E3DC = PSX_KCOST(26, 3),
    C_6E44C = PSX_KCOST(2, 0),
};

/* Voice a0's volume registers divided by 129 (signed, toward zero) into
 * the halves at a1 and a2. */
PSX_ROUTINE(func_8006E3C8) {
    PSX_ENTER(func_8006E3C8);
    BLOCK(6E3C8);
    V1 = A0 & 0xFFFFu;
    V0 = 0xFFFFFFFFu;
    RIF(V1 > 23u, 6E44C, 6E3DC);
    RBLOCK(6E3DC);
    T0 = LW(SND_REGS_PTR) + 16u * V1;
    T1 = LH(T0);
    T2 = LH(T0 + 2u);
    SH(A1, DIVS_129(T1), 6E424);
    SH(A2, DIVS_129(T2), 6E440);
    V0 = 0;
    RBLOCK(6E44C);
    RETURN();
}

enum {
    C_6E454 = PSX_KCOST(6, 0),
    C_6E46C = PSX_KCOST(22, 1),
    C_6E4E0 = PSX_KCOST(4, 0),
};

/* Voice a0's volume pair: 129 times a1 and a2 (signed halves, unclamped)
 * into its shadow, marked for the flush. */
PSX_ROUTINE(func_8006E454) {
    PSX_ENTER(func_8006E454);
    BLOCK(6E454);
    SP -= 8u;
    V1 = A0 & 0xFFFFu;
    V0 = 0xFFFFFFFFu;
    RIF(V1 > 23u, 6E4E0, 6E46C);
    RBLOCK(6E46C);
    SH(SND_SHADOW(V1) + 2u, SX16(A2) * 129u, 6E4A0);
    SH(SND_SHADOW(V1), SX16(A1) * 129u, 6E4B8);
    SB(SND_DIRTY(V1), LBU(SND_DIRTY(V1)) | 3u, 6E4D0);
    V0 = 0;
    RBLOCK(6E4E0);
    SP += 8u;
    RETURN();
}

enum {
    C_6E2F4 = PSX_KCOST(5, 0),
    C_6E308 = PSX_KCOST(15, 4),
    C_6E344 = PSX_KCOST(2, 0),
};

/* Voice a0's raw volume registers into the halves at a1 and a2. */
PSX_ROUTINE(func_8006E2F4) {
    PSX_ENTER(func_8006E2F4);
    BLOCK(6E2F4);
    V1 = A0 & 0xFFFFu;
    V0 = 0xFFFFFFFFu;
    RIF(V1 > 23u, 6E344, 6E308);
    RBLOCK(6E308);
    SH(A1, LHU(LW(SND_REGS_PTR) + 16u * V1), 6E318);
    SH(A2, LHU(LW(SND_REGS_PTR) + 16u * V1 + 2u), 6E334);
    V0 = 0;
    RBLOCK(6E344);
    RETURN();
}

enum {
    C_6E34C = PSX_KCOST(6, 0),
    C_6E364 = PSX_KCOST(18, 1),
    C_6E3B8 = PSX_KCOST(4, 0),
};

/* Voice a0's volume pair: the raw values a1, a2 into its shadow. */
PSX_ROUTINE(func_8006E34C) {
    PSX_ENTER(func_8006E34C);
    BLOCK(6E34C);
    SP -= 8u;
    V1 = A0 & 0xFFFFu;
    V0 = 0xFFFFFFFFu;
    RIF(V1 > 23u, 6E3B8, 6E364);
    RBLOCK(6E364);
    SH(SND_SHADOW(V1) + 2u, A2, 6E384);
    SH(SND_SHADOW(V1), A1, 6E394);
    SB(SND_DIRTY(V1), LBU(SND_DIRTY(V1)) | 3u, 6E3A8);
    V0 = 0;
    RBLOCK(6E3B8);
    SP += 8u;
    RETURN();
}

enum {
    C_6E200 = PSX_KCOST(8, 2),
    C_6E220 = PSX_KCOST(8, 1),
    C_6E240 = PSX_KCOST(5, 1),
    C_6E254 = PSX_KCOST(5, 1),
    C_6E268 = PSX_KCOST(18, 1),
    C_6E2E4 = PSX_KCOST(4, 0),
};

/* Voice a0's envelope pair = the fifth and sixth argument words, only while
 * its record holds slot a1, program a2 and note a3. */
PSX_ROUTINE(func_8006E200) {
    PSX_ENTER(func_8006E200);
    BLOCK(6E200);
    SP -= 8u;
    T0 = LHU(SP + 8u + 16u);
    T1 = LHU(SP + 8u + 20u);
    V1 = A0 & 0xFFFFu;
    V0 = 0xFFFFFFFFu;
    RIF(V1 > 23u, 6E2E4, 6E220);
    RBLOCK(6E220);
    T2 = SND_VOICE(V1);
    RIF(LH(T2 + VR_SLOT) != SX16(A1), 6E2E4, 6E240);
    RBLOCK(6E240);
    RIF(LH(T2 + VR_PROGRAM) != SX16(A2), 6E2E4, 6E254);
    RBLOCK(6E254);
    RIF(LH(T2 + VR_NOTE) != SX16(A3), 6E2E4, 6E268);
    RBLOCK(6E268);
    SH(SND_SHADOW(V1) + 8u, T0, 6E28C);
    SH(SND_SHADOW(V1) + 0xAu, T1, 6E29C);
    SB(SND_DIRTY(V1), LBU(SND_DIRTY(V1)) | 0x30u, 6E2B8);
    V0 = 0;
    RBLOCK(6E2E4);
    SP += 8u;
    RETURN();
}

/* ---- Voice-keyed pitch and ramps --------------------------------------------------------------- */

enum {
    C_6E010 = PSX_KCOST(18, 1),
    C_6E050 = PSX_KCOST(12, 0),
    C_6E07C = PSX_KCOST(12, 5),
};

/* Voice a0 (unchecked) bent by the fifth argument word when it is a direct
 * note of slot a1 and program a2; v0 = 0, or -1 when it is not. */
PSX_ROUTINE(func_8006E010) {
    PSX_ENTER(func_8006E010);
    BLOCK(6E010);
    SP -= 0x30u;
    SW(SP + 0x18u, S0, 6E014);
    SW(SP + 0x1Cu, S1, 6E018);
    SW(SP + 0x20u, S2, 6E01C);
    SW(SP + 0x24u, S3, 6E020);
    SW(SP + 0x28u, RA, 6E024);
    S0 = SX16(A0);
    S1 = SX16(A1);
    S2 = SX16(A2);
    S3 = LHU(SP + 0x30u + 16u);
    A0 = S1;
    A1 = S2;
    RCALL(F_SELECT, 6E050);
    SH(SND_LAST_CHANNEL, SND_DIRECT_CHANNEL, 6E054);
    SW(SP + 16u, S3, 6E058);
    A0 = S0;
    A1 = SND_DIRECT_CHANNEL;
    A2 = S1;
    A3 = S2;
    RCALL(F_BEND_VOICE, 6E07C);
    V0 = (V0 & 0xFFFFu) == 0 ? 0xFFFFFFFFu : 0u;
    RA = LW(SP + 0x28u);
    S3 = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x30u;
    RETURN();
}

enum {
    C_6E0A0 = PSX_KCOST(16, 2),
    C_6E0E0 = PSX_KCOST(8, 1),
    C_6E100 = PSX_KCOST(5, 1),
    C_6E114 = PSX_KCOST(5, 1),
    C_6E128 = PSX_KCOST(5, 0),
    C_6E13C = PSX_KCOST(16, 1),
    C_6E180 = PSX_KCOST(14, 1),
    C_6E1B8 = PSX_KCOST(2, 0),
    C_6E1C0 = PSX_KCOST(14, 6),
};

/* Voice a0 (below 24) of slot a1, program a2 and note a3 re-pitched to the
 * note and fine offset of the sixth and seventh argument words (the fifth
 * is not read); volume and envelope untouched. v0 = 0, or -1. */
PSX_ROUTINE(func_8006E0A0) {
    PSX_ENTER(func_8006E0A0);
    BLOCK(6E0A0);
    SP -= 0x28u;
    SW(SP + 0x10u, S0, 6E0A4);
    SW(SP + 0x14u, S1, 6E0A8);
    SW(SP + 0x18u, S2, 6E0AC);
    SW(SP + 0x1Cu, S3, 6E0B0);
    SW(SP + 0x20u, S4, 6E0B4);
    SW(SP + 0x24u, RA, 6E0B8);
    S3 = LHU(SP + 0x28u + 20u);
    S4 = LHU(SP + 0x28u + 24u);
    V0 = 0xFFFFFFFFu;
    RIF((A0 & 0xFFFFu) > 23u, 6E1C0, 6E0E0);
    RBLOCK(6E0E0);
    S0 = SX16(A0);
    S1 = SND_VOICE(S0);
    RIF(LH(S1 + VR_SLOT) != SX16(A1), 6E1B8, 6E100);
    RBLOCK(6E100);
    RIF(LH(S1 + VR_PROGRAM) != SX16(A2), 6E1B8, 6E114);
    RBLOCK(6E114);
    RIF(LH(S1 + VR_NOTE) != SX16(A3), 6E1B8, 6E128);
    RBLOCK(6E128);
    A0 = SX16(A1);
    A1 = SX16(A2);
    RCALL(F_SELECT, 6E13C);
    SH(SND_LAST_CHANNEL, SND_DIRECT_CHANNEL, 6E140);
    SH(SND_CUR_VOICE, S0, 6E148);
    SB(RQ_TONE, LHU(S1 + VR_TONE), 6E158);
    A0 = S3;
    A1 = S4;
    RCALL(F_TONE_PITCH, 6E180);
    SH(SND_SHADOW(S0) + 4u, V0, 6E188);
    SB(SND_DIRTY(S0), LBU(SND_DIRTY(S0)) | 4u, 6E1A8);
    V0 = 0;
    RGOTO(6E1C0);
    RBLOCK(6E1B8);
    V0 = 0xFFFFFFFFu;
    RBLOCK(6E1C0);
    RA = LW(SP + 0x24u);
    S4 = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x28u;
    RETURN();
}

/* A ramp on voice a0 (below 24, else -1): the worker set up with the
 * signed halves of a0..a3; v0 = 0. */
#define RAMP_WRAPPER(name, worker, e, set, ret, tail) \
    PSX_ENTER(name);                                 \
    BLOCK(e);                                        \
    SP -= 24u;                                       \
    SW(SP + 16u, RA, e);                             \
    V0 = 0xFFFFFFFFu;                                \
    RIF((A0 & 0xFFFFu) > 23u, tail, set);            \
    RBLOCK(set);                                     \
    A0 = SX16(A0);                                   \
    A1 = SX16(A1);                                   \
    A2 = SX16(A2);                                   \
    A3 = SX16(A3);                                   \
    RCALL(worker, ret);                              \
    V0 = 0;                                          \
    RBLOCK(tail);                                    \
    RA = LW(SP + 16u);                               \
    SP += 24u;                                       \
    RETURN()

enum {
    C_6E4F0 = PSX_KCOST(7, 0),
    C_6E50C = PSX_KCOST(6, 0),
    C_6E52C = PSX_KCOST(1, 0),
    C_6E530 = PSX_KCOST(5, 1),
};

/* A volume ramp on voice a0 (below 24): start a1, target a2, a3 ticks. */
PSX_ROUTINE(func_8006E4F0) {
    RAMP_WRAPPER(func_8006E4F0, F_VOLUME_RAMP_SET, 6E4F0, 6E50C, 6E52C, 6E530);
}

enum {
    C_6E544 = PSX_KCOST(7, 0),
    C_6E560 = PSX_KCOST(6, 0),
    C_6E580 = PSX_KCOST(1, 0),
    C_6E584 = PSX_KCOST(5, 1),
};

/* A pan ramp on voice a0 (below 24): start a1, target a2, a3 ticks. */
PSX_ROUTINE(func_8006E544) {
    RAMP_WRAPPER(func_8006E544, F_PAN_RAMP_SET, 6E544, 6E560, 6E580, 6E584);
}

/* ---- Noise voice entries ----------------------------------------------------------------------- */

enum {
    C_6B868 = PSX_KCOST(16, 0),
    C_6B8A4 = PSX_KCOST(6, 1),
    C_6B8BC = PSX_KCOST(10, 1),
    C_6B8E4 = PSX_KCOST(7, 5),
};

/* The noise voice with volumes a0, a1 (register format) on an allocated
 * voice at the highest priority; a2 and a3 are passed on unread. v0 = the
 * result of the noise key-on, or the low half of a3 when no voice was had. */
PSX_ROUTINE(func_8006B868) {
    PSX_ENTER(func_8006B868);
    BLOCK(6B868);
    SP -= 0x30u;
    SW(SP + 0x18u, S0, 6B86C);
    SW(SP + 0x1Cu, S1, 6B870);
    SW(SP + 0x20u, S2, 6B874);
    SW(SP + 0x24u, S3, 6B878);
    SW(SP + 0x28u, RA, 6B87C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    SB(RQ_PRIORITY, 127, 6B894);
    A0 = 0xFFu;
    RCALL(F_ALLOCATE, 6B8A4);
    V1 = V0 & 0xFFu;
    SH(SND_CUR_VOICE, V1, 6B8A8);
    V0 = S3 & 0xFFFFu;
    RIF(!SLT(V1, LBU(SND_VOICE_COUNT)), 6B8E4, 6B8BC);
    RBLOCK(6B8BC);
    A0 = LBU(SND_CUR_VOICE);
    A1 = S0 & 0xFFFFu;
    A2 = S1 & 0xFFFFu;
    A3 = S2 & 0xFFFFu;
    SW(SP + 16u, S3 & 0xFFFFu, 6B8D4);
    RCALL(F_NOISE_KEY_ON, 6B8E4);
    RA = LW(SP + 0x28u);
    S3 = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x30u;
    RETURN();
}

enum {
    C_6B9C4 = PSX_KCOST(10, 0),
    C_6B9EC = PSX_KCOST(6, 1),
    C_6BA04 = PSX_KCOST(10, 1),
    C_6BA2C = PSX_KCOST(6, 3),
};

/* The same with the envelope words 0x80FF and 0x5FC8 passed on. */
PSX_ROUTINE(func_8006B9C4) {
    PSX_ENTER(func_8006B9C4);
    BLOCK(6B9C4);
    SP -= 0x28u;
    SW(SP + 0x18u, S0, 6B9C8);
    SW(SP + 0x1Cu, S1, 6B9CC);
    SW(SP + 0x20u, RA, 6B9D0);
    S0 = A0;
    S1 = A1;
    SB(RQ_PRIORITY, 127, 6B9E0);
    A0 = 0xFFu;
    RCALL(F_ALLOCATE, 6B9EC);
    V1 = V0 & 0xFFu;
    SH(SND_CUR_VOICE, V1, 6B9F0);
    V0 = 0x5FC8u;
    RIF(!SLT(V1, LBU(SND_VOICE_COUNT)), 6BA2C, 6BA04);
    RBLOCK(6BA04);
    A0 = LBU(SND_CUR_VOICE);
    A1 = S0 & 0xFFFFu;
    A2 = S1 & 0xFFFFu;
    A3 = 0x80FFu;
    SW(SP + 16u, 0x5FC8u, 6BA1C);
    RCALL(F_NOISE_KEY_ON, 6BA2C);
    RA = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x28u;
    RETURN();
}

enum {
    C_6B900 = PSX_KCOST(4, 1),
    C_6B910 = PSX_KCOST(2, 0),
    C_6B918 = PSX_KCOST(7, 1),
    C_6B934 = PSX_KCOST(14, 1),
    C_6B9A8 = PSX_KCOST(5, 1),
    C_6B9BC = PSX_KCOST(2, 0),
};

/* Every managed noise voice freed and noise mode off for all (no key-off). */
PSX_ROUTINE(func_8006B900) {
    PSX_ENTER(func_8006B900);
    BLOCK(6B900);
    RIF(LBU(SND_VOICE_COUNT) == 0, 6B9BC, 6B910);
    RBLOCK(6B910);
    T0 = 0;
    RBLOCK(6B918);
    T1 = SND_VOICE(SX16(T0));
    RIF(LBU(T1 + VR_STATE) != 2u, 6B9A8, 6B934);
    RBLOCK(6B934);
    SB(T1 + VR_STATE, 0, 6B938);
    V1 = LW(SND_REGS_PTR);
    SH(T1 + VR_PITCH, 0, 6B948);
    SH(V1 + 0x194u, 0, 6B94C);
    SH(V1 + 0x196u, 0, 6B950);
    RBLOCK(6B9A8);
    T0 += 1u;
    RIF(SLT(SX16(T0), LBU(SND_VOICE_COUNT)), 6B918, 6B9BC);
    RBLOCK(6B9BC);
    RETURN();
}
