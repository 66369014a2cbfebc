/* The sound library's start-up: the interrupt service and the sound
 * processor library initialised, the processor's registers loaded from the
 * executable's two templates, the voice layer started, the tick words set;
 * the sequence slots laid out in the game's work area; every voice reset;
 * and the tick mode the middle layer starts its tick with. */
#include "sdk_sound.h"
#include "sdk_sound_alias.h"

enum {
    C_6E94C = PSX_KCOST(6, 0),
    C_6E964 = PSX_KCOST(2, 0),
    C_6E96C = PSX_KCOST(2, 0),
    C_6E974 = PSX_KCOST(2, 0),
    C_6E97C = PSX_KCOST(2, 0),
    C_6E984 = PSX_KCOST(1, 0),
    C_6E98C = PSX_KCOST(3, 0),
    C_6E998 = PSX_KCOST(8, 1),
    C_6E9B8 = PSX_KCOST(3, 0),
    C_6E9C4 = PSX_KCOST(3, 0),
    C_6E9D0 = PSX_KCOST(7, 1),
    C_6E9EC = PSX_KCOST(3, 0),
    C_6E9F8 = PSX_KCOST(2, 0),
    C_6EA00 = PSX_KCOST(21, 0),
    C_6EA54 = PSX_KCOST(14, 0),
    C_6EA8C = PSX_KCOST(7, 2),
};

/* Start-up body: a0 = the sound processor start mode (0 full reset, else
 * keep); v0 = the video mode word, also kept in the video mode copy. */
PSX_ROUTINE(func_8006E94C) {
    PSX_ENTER(func_8006E94C);
    BLOCK(6E94C);
    SP -= 24u;
    SW(SP + 16u, S0, 6E950);
    SW(SP + 20u, RA, 6E954);
    S0 = A0;
    RCALL(K_IRQ_INIT, 6E964);
    RIF(S0 != 0, 6E97C, 6E96C);
    RBLOCK(6E96C);
    RCALL(K_SPU_INIT_RESET, 6E974);
    RGOTO(6E984);
    RBLOCK(6E97C);
    RCALL(K_SPU_INIT_KEEP, 6E984);
    /* Every voice's eight registers from the voice template, in address
     * order, at the processor's fixed addresses. */
    V1 = 0;
    RBLOCK(6E98C);
    A0 = 0;
    A1 = 0x1F801C00u + 16u * V1;
    RBLOCK(6E998);
    SH(A1 + 2u * A0, LHU(SND_VOICE_TEMPLATE + 2u * A0), 6E9A8);
    A0 += 1u;
    RIF(A0 < 8u, 6E998, 6E9B8);
    RBLOCK(6E9B8);
    V1 += 1u;
    RIF(V1 < 24u, 6E98C, 6E9C4);
    RBLOCK(6E9C4);
    A0 = 0;
    RBLOCK(6E9D0);
    SH(0x1F801D80u + 2u * A0, LHU(SND_COMMON_TEMPLATE + 2u * A0), 6E9E0);
    A0 += 1u;
    RIF(A0 < 16u, 6E9D0, 6E9EC);
    RBLOCK(6E9EC);
    A0 = 24;
    RCALL(F_VOICE_START, 6E9F8);
    V1 = 0;
    /* The start-up cleared area, 32 blocks of 16 words, each from its
     * last word down. */
    RBLOCK(6EA00);
    for (A0 = 16; A0-- > 0;) SW(0x8012AA70u + 64u * V1 + 4u * A0, 0, 6EA04);
    V1 += 1u;
    RIF(V1 < 32u, 6EA00, 6EA54);
    RBLOCK(6EA54);
    SW(SND_TICK_RATE, 60, 6EA58);
    SW(0x8010EB68u, 0, 6EA60);
    SW(0x8009D42Cu, 0, 6EA68);
    SW(0x8009D430u, 0xFFFFFFFFu, 6EA70);
    SW(0x8009D434u, 0, 6EA74);
    SW(0x8009D43Cu, 0, 6EA78);
    RCALL(K_VIDEO_MODE_QUERY, 6EA8C);
    SW(SND_VIDEO_MODE, V0, 6EA8C);
    SW(SND_BUSY, 0, 6EA90);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6EA98 = PSX_KCOST(4, 0),
    C_6EAA8 = PSX_KCOST(4, 1),
};

/* Start-up with a full reset of the sound processor. */
PSX_ROUTINE(func_8006EA98) {
    PSX_ENTER(func_8006EA98);
    BLOCK(6EA98);
    SP -= 24u;
    SW(SP + 16u, RA, 6EA9C);
    A0 = 0;
    RCALL(F_START_BODY, 6EAA8);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6EAB8 = PSX_KCOST(4, 0),
    C_6EAC8 = PSX_KCOST(4, 1),
};

/* Start-up keeping the sound processor's state. */
PSX_ROUTINE(func_8006EAB8) {
    PSX_ENTER(func_8006EAB8);
    BLOCK(6EAB8);
    SP -= 24u;
    SW(SP + 16u, RA, 6EABC);
    A0 = 1;
    RCALL(F_START_BODY, 6EAC8);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6EAD8 = PSX_KCOST(8, 0),
    C_6EAF8 = PSX_KCOST(6, 0),
    C_6EB10 = PSX_KCOST(5, 1),
    C_6EB24 = PSX_KCOST(2, 0),
    C_6EB2C = PSX_KCOST(6, 3),
    C_6EB48 = PSX_KCOST(50, 17),
    C_6EC60 = PSX_KCOST(5, 1),
    C_6EC7C = PSX_KCOST(5, 1),
    C_6EC9C = PSX_KCOST(3, 0),
};

/* Sequence slots: a1 slots of a2 channel records of 172 bytes from the work
 * area a0 (the low halves of the counts, unchecked), each record at its
 * set-up values. */
PSX_ROUTINE(func_8006EAD8) {
    PSX_ENTER(func_8006EAD8);
    BLOCK(6EAD8);
    SP -= 24u;
    SH(SND_SEQ_COUNT, A1, 6EAE0);
    SH(SND_CHANNELS, A2, 6EAE8);
    T0 = SX16(A1);
    T1 = SX16(A2);
    V1 = 0;
    T2 = 0;
    RIF(!SLT(0, T0), 6EB24, 6EAF8);
    RBLOCK(6EAF8);
    SW(SND_SEQ_TABLE + 4u * V1, A0 + T2 * 172u, 6EB00);
    T2 += T1;
    V1 += 1u;
    RIF(SLT(V1, T0), 6EAF8, 6EB24);
    RBLOCK(6EB24);
    V1 = 0;
    RIF(!SLT(0, LH(SND_SEQ_COUNT)), 6EC9C, 6EB2C);
    RBLOCK(6EB2C);
    A1 = 0;
    RIF(!SLT(0, LH(SND_CHANNELS)), 6EC7C, 6EB48);
    /* One channel record, the table word read again before every store. */
    RBLOCK(6EB48);
#define REC (LW(SND_SEQ_TABLE + 4u * V1) + 172u * A1)
    SW(REC + 0x90u, 0, 6EB50);
    SB(REC + 0x3Cu, 0xFFu, 6EB60);
    SB(REC + 0x00u, 0, 6EB70);
    SH(REC + 0x3Eu, 0, 6EB80);
    SH(REC + 0x40u, 0, 6EB90);
    SW(REC + 0x94u, 0, 6EBA0);
    SW(REC + 0x98u, 0, 6EBB0);
    SH(REC + 0x42u, 0, 6EBC0);
    SW(REC + 0xA4u, 0, 6EBD0);
    SW(REC + 0xA0u, 0, 6EBE0);
    SW(REC + 0x9Cu, 0, 6EBF0);
    SH(REC + 0x44u, 0, 6EC00);
    SH(REC + 0x74u, 0x7Fu, 6EC10);
    SH(REC + 0x76u, 0x7Fu, 6EC20);
    SH(REC + 0x78u, 0x7Fu, 6EC30);
    SH(REC + 0x7Au, 0x7Fu, 6EC40);
#undef REC
    RBLOCK(6EC60);
    A1 += 1u;
    RIF(SLT(A1, LH(SND_CHANNELS)), 6EB48, 6EC7C);
    RBLOCK(6EC7C);
    V1 += 1u;
    RIF(SLT(V1, LH(SND_SEQ_COUNT)), 6EB2C, 6EC9C);
    RBLOCK(6EC9C);
    SP += 24u;
    RETURN();
}

enum {
    C_6E598 = PSX_KCOST(4, 1),
    C_6E5A8 = PSX_KCOST(2, 0),
    C_6E5B0 = PSX_KCOST(40, 2),
    C_6E660 = PSX_KCOST(3, 0),
    C_6E66C = PSX_KCOST(3, 0),
    C_6E678 = PSX_KCOST(26, 5),
    C_6E6E4 = PSX_KCOST(5, 1),
    C_6E79C = PSX_KCOST(2, 0),
};

/* Every managed voice back to silence: record fields, its registers (start
 * 0x200, pitch 0x1000, envelope 0x80FF / 0x4000, volumes 0) and a key-off
 * request that withdraws its key-on; the flush carries the key-off out. */
PSX_ROUTINE(func_8006E598) {
    PSX_ENTER(func_8006E598);
    BLOCK(6E598);
    V0 = LBU(SND_VOICE_COUNT);
    RIF(V0 == 0, 6E79C, 6E5A8);
    RBLOCK(6E5A8);
    T0 = 0;
    RBLOCK(6E5B0);
    V1 = SND_VOICE(SX16(T0));
    SH(V1 + VR_AGE, 24, 6E5B4);
    SH(V1 + VR_SAMPLE, 0xFFu, 6E5B8);
    SB(V1 + VR_STATE, 0, 6E5BC);
    SH(V1 + VR_PITCH, 0, 6E5C0);
    SH(V1 + VR_LEVEL, 0, 6E5C4);
    SH(V1 + VR_OWNER, 0xFFu, 6E5C8);
    SH(V1 + VR_BLOCK, 0, 6E5CC);
    SH(V1 + VR_PROGRAM, 0, 6E5D0);
    SH(V1 + VR_TONE, 0xFFu, 6E5D4);
    V0 = LW(SND_REGS_PTR) + 16u * SX16(T0);
    SH(V0 + 6u, 0x0200u, 6E5E4);
    SH(V0 + 4u, 0x1000u, 6E5EC);
    SH(V0 + 8u, 0x80FFu, 6E5F4);
    SH(V0 + 0u, 0, 6E5F8);
    SH(V0 + 2u, 0, 6E5FC);
    SH(V0 + 0xAu, 0x4000u, 6E604);
    SH(SND_CUR_VOICE, T0, 6E608);
    V1 = LHU(SND_CUR_VOICE);
    RIF(V1 < 16u, 6E66C, 6E660);
    RBLOCK(6E660);
    A2 = 0;
    A3 = 1u << ((V1 - 16u) & 31u);
    RGOTO(6E678);
    RBLOCK(6E66C);
    A2 = 1u << (V1 & 31u);
    A3 = 0;
    RBLOCK(6E678);
    T1 = SND_VOICE(V1);
    SB(T1 + VR_STATE, 0, 6E678);
    SH(T1 + VR_PITCH, 0, 6E680);
    SH(T1 + VR_SAMPLE, 0, 6E684);
    snd_request_key_off(ctx, LHU(SND_KOFF_LO), LHU(SND_KOFF_HI), A2, A3, G(6E6A0));
    RBLOCK(6E6E4);
    T0 += 1u;
    RIF(SLT(SX16(T0), LBU(SND_VOICE_COUNT)), 6E5B0, 6E79C);
    RBLOCK(6E79C);
    RETURN();
}

/* ---- Tick mode ------------------------------------------------------------------------------ */

#define TICK_MODE_TABLE 0x80011698u

enum {
    C_6ECB8 = PSX_KCOST(3, 0),
    C_6ECC4 = PSX_KCOST(7, 0),
    C_6ECE0 = PSX_KCOST(4, 0),
    C_6ECF0 = PSX_KCOST(6, 1),
    C_6ED08 = PSX_KCOST(2, 0),
    C_6ED10 = PSX_KCOST(7, 1),
};

/* a0 = the tick request: bit 0x1000 asks for no timer of the library's own
 * (the mode is then a0 & 0xFFF); the mode selects its case through the
 * game's table of six case addresses. */
PSX_ROUTINE(func_8006ECB8) {
    PSX_ENTER(func_8006ECB8);
    BLOCK(6ECB8);
    V0 = 1;
    AT = A0 & 0x1000u;
    RIF(AT == 0, 6ECE0, 6ECC4);
    RBLOCK(6ECC4);
    SW(0x8009D448u, 1, 6ECC8);
    V0 = A0 & 0xFFFu;
    SW(SND_TICK_MODE, V0, 6ECD4);
    RGOTO(6ECF0);
    RBLOCK(6ECE0);
    SW(0x8009D448u, 0, 6ECE4);
    SW(SND_TICK_MODE, A0, 6ECEC);
    RBLOCK(6ECF0);
    V1 = LW(SND_TICK_MODE);
    AT = SLT(5, V1);
    RIF_OUT(AT != 0, G(6EE28), 6ED08);
    RBLOCK(6ED08);
    V0 = V1 < 6u;
    RIF_OUT(V0 == 0, G(6EE14), 6ED10);
    RBLOCK(6ED10);
    V0 = V1 << 2;
    AT = TICK_MODE_TABLE + V0;
    V0 = LW(AT);
    PSX_JUMP(V0);
}

enum {
    C_6ED2C = PSX_KCOST(8, 1),
    C_6ED4C = PSX_KCOST(4, 0),
};

/* 50 Hz: the vertical-blank tick (mode 5) when the display runs 50 fields. */
PSX_ROUTINE(func_8006ED2C) {
    PSX_ENTER(func_8006ED2C);
    BLOCK(6ED2C);
    A0 = 50;
    V1 = LW(SND_VIDEO_MODE);
    SW(SND_TICK_RATE, A0, 6ED3C);
    V0 = 5;
    RIF_OUT(V1 == 1, G(6ED78), 6ED4C);
    RBLOCK(6ED4C);
    SW(SND_TICK_MODE, A0, 6ED50);
    GOTO_OUT(6EE30);
}

/* The 50 Hz case once more, as a plain body of the routine's entries: only
 * the entry 0x8006ED2C has work here; any other returns at once. */
void psx_alias_body_8006ECB8(CPUState* ctx, uint32_t entry) {
    uint32_t* const r = ctx->gpr;
    if (entry != G(6ED2C)) return;
    g_psx_cyc_bb_defer++;
    PSX_GBLOCK(G(6ED2C), C_6ED2C);
    A0 = 50;
    V1 = LW(SND_VIDEO_MODE);
    SW(SND_TICK_RATE, A0, 6ED3C);
    V0 = 5;
    if (V1 == 1) PSX_JUMP(G(6ED78));
    psx_frame_transfer_check(ctx, G(6ED4C));
    PSX_GBLOCK(G(6ED4C), C_6ED4C);
    SW(SND_TICK_MODE, A0, 6ED50);
    PSX_JUMP(G(6EE30));
}

enum { C_6ED5C = PSX_KCOST(7, 1) };

/* 60 Hz: mode 5 when the display runs 60 fields, else mode 60. */
PSX_ROUTINE(func_8006ED5C) {
    PSX_ENTER(func_8006ED5C);
    BLOCK(6ED5C);
    V0 = LW(SND_VIDEO_MODE);
    V1 = 60;
    SW(SND_TICK_RATE, V1, 6ED68);
    T0 = V0;
    V0 = 5;
    if (T0 == 0) GOTO_OUT(6ED78);
    GOTO_OUT(6ED88);
}

enum { C_6ED78 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006ED78) {
    PSX_ENTER(func_8006ED78);
    BLOCK(6ED78);
    SW(SND_TICK_MODE, V0, 6ED7C);
    GOTO_OUT(6EE30);
}

enum { C_6ED88 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006ED88) {
    PSX_ENTER(func_8006ED88);
    BLOCK(6ED88);
    SW(SND_TICK_MODE, V1, 6ED8C);
    GOTO_OUT(6EE30);
}

enum { C_6ED98 = PSX_KCOST(5, 0) };

/* 120 Hz. */
PSX_ROUTINE(func_8006ED98) {
    PSX_ENTER(func_8006ED98);
    BLOCK(6ED98);
    V0 = 120;
    SW(SND_TICK_RATE, V0, 6EDA0);
    GOTO_OUT(6EE30);
}

enum { C_6EDAC = PSX_KCOST(5, 0) };

/* 240 Hz. */
PSX_ROUTINE(func_8006EDAC) {
    PSX_ENTER(func_8006EDAC);
    BLOCK(6EDAC);
    V0 = 240;
    SW(SND_TICK_RATE, V0, 6EDB4);
    GOTO_OUT(6EE30);
}

enum {
    C_6EDC0 = PSX_KCOST(5, 1),
    C_6EDD4 = PSX_KCOST(2, 0),
    C_6EDDC = PSX_KCOST(2, 0),
};

/* The field rate (mode 0): 50 for a 50-field display, else 60. */
PSX_ROUTINE(func_8006EDC0) {
    PSX_ENTER(func_8006EDC0);
    BLOCK(6EDC0);
    V1 = LW(SND_VIDEO_MODE);
    V0 = 1;
    RIF_OUT(V1 == 0, G(6EE14), 6EDD4);
    RBLOCK(6EDD4);
    T0 = V0;
    V0 = 50;
    RIF_OUT(V1 == T0, G(6EE04), 6EDDC);
    RBLOCK(6EDDC);
    V0 = 60;
    GOTO_OUT(6EE18);
}

enum {
    C_6EDE4 = PSX_KCOST(5, 1),
    C_6EDF8 = PSX_KCOST(2, 0),
    C_6EE00 = PSX_KCOST(1, 0),
};

/* The field rate (mode 5), the same answers by another road. */
PSX_ROUTINE(func_8006EDE4) {
    PSX_ENTER(func_8006EDE4);
    BLOCK(6EDE4);
    V1 = LW(SND_VIDEO_MODE);
    V0 = 1;
    RIF_OUT(V1 == 0, G(6EE14), 6EDF8);
    RBLOCK(6EDF8);
    T0 = V0;
    V0 = 60;
    RIF_OUT(V1 != T0, G(6EE18), 6EE00);
    RBLOCK(6EE00);
    V0 = 50;
    PSX_FALL_THROUGH(func_8006EE04);
}

enum { C_6EE04 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006EE04) {
    PSX_ENTER(func_8006EE04);
    BLOCK(6EE04);
    SW(SND_TICK_RATE, V0, 6EE08);
    GOTO_OUT(6EE30);
}

enum { C_6EE14 = PSX_KCOST(1, 0) };

PSX_ROUTINE(func_8006EE14) {
    PSX_ENTER(func_8006EE14);
    BLOCK(6EE14);
    V0 = 60;
    PSX_FALL_THROUGH(func_8006EE18);
}

enum { C_6EE18 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006EE18) {
    PSX_ENTER(func_8006EE18);
    BLOCK(6EE18);
    SW(SND_TICK_RATE, V0, 6EE1C);
    GOTO_OUT(6EE30);
}

enum { C_6EE28 = PSX_KCOST(2, 0) };

/* Any other mode: the rate is the mode itself. */
PSX_ROUTINE(func_8006EE28) {
    PSX_ENTER(func_8006EE28);
    BLOCK(6EE28);
    SW(SND_TICK_RATE, V1, 6EE2C);
    PSX_FALL_THROUGH(func_8006EE30);
}

enum { C_6EE30 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006EE30) {
    PSX_ENTER(func_8006EE30);
    BLOCK(6EE30);
    RETURN();
}
