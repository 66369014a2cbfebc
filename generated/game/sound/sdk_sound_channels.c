/* Channel-level work on the voices: a channel's volume pair (set, applied
 * to its voices' shadows, read back), a program's volume and pan bytes, the
 * volumes of a channel's sounding voices recomputed, all voices of a
 * channel released, and a channel's pitch bend. */
#include "sdk_sound.h"

/* ---- Channel volume ------------------------------------------------------------------------- */

enum {
    C_6CA60 = PSX_KCOST(22, 3),
    C_6CAB4 = PSX_KCOST(2, 0),
    C_6CABC = PSX_KCOST(4, 1),
    C_6CACC = PSX_KCOST(2, 0),
    C_6CAD4 = PSX_KCOST(8, 0),
    C_6CAF4 = PSX_KCOST(4, 1),
    C_6CB04 = PSX_KCOST(2, 0),
    C_6CB0C = PSX_KCOST(8, 1),
    C_6CB2C = PSX_KCOST(16, 1),
    C_6CB6C = PSX_KCOST(5, 1),
    C_6CBD0 = PSX_KCOST(4, 1),
};

/* Channel id a0: volume pair a1, a2 into its record (each clamped to 0x7F
 * there); with a3 (low half) 1, also 129 times the arguments into the
 * shadows of every managed voice the channel owns. v0 = the channel id
 * read back signed. */
PSX_ROUTINE(func_8006CA60) {
    PSX_ENTER(func_8006CA60);
    BLOCK(6CA60);
    V1 = LW(SND_SEQ_TABLE + ((4u * A0) & 0x3FCu));
    SP -= 8u;
    SH(SND_LAST_CHANNEL, A0, 6CA70);
    T0 = V1 + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu);
    SH(T0 + 0x74u, A1, 6CA90);
    T1 = LHU(T0 + 0x74u) <= 0x7Fu;
    SH(T0 + 0x76u, A2, 6CAA0);
    RIF(T1 != 0, 6CABC, 6CAB4);
    RBLOCK(6CAB4);
    SH(T0 + 0x74u, 0x7Fu, 6CAB4);
    RBLOCK(6CABC);
    RIF(LHU(T0 + 0x76u) <= 0x7Fu, 6CAD4, 6CACC);
    RBLOCK(6CACC);
    SH(T0 + 0x76u, 0x7Fu, 6CACC);
    RBLOCK(6CAD4);
    T2 = (A1 & 0xFFFFu) * 129u;
    T3 = (A2 & 0xFFFFu) * 129u;
    RIF(SX16(A3) != 1u, 6CBD0, 6CAF4);
    RBLOCK(6CAF4);
    RIF(LBU(SND_VOICE_COUNT) == 0, 6CBD0, 6CB04);
    RBLOCK(6CB04);
    A3 = 0;
    RBLOCK(6CB0C);
    RIF(LH(SND_VOICE(SX16(A3)) + VR_OWNER) != SX16(A0), 6CB6C, 6CB2C);
    RBLOCK(6CB2C);
    SH(SND_SHADOW(SX16(A3)), T2, 6CB40);
    SH(SND_SHADOW(SX16(A3)) + 2u, T3, 6CB50);
    SB(SND_DIRTY(SX16(A3)), LBU(SND_DIRTY(SX16(A3))) | 3u, 6CB64);
    RBLOCK(6CB6C);
    A3 += 1u;
    RIF(SLT(SX16(A3), LBU(SND_VOICE_COUNT)), 6CB0C, 6CBD0);
    RBLOCK(6CBD0);
    SP += 8u;
    V0 = LH(SND_LAST_CHANNEL);
    RETURN();
}

enum { C_6CBE0 = PSX_KCOST(28, 6) };

/* Channel id a0's volume pair into the halves at a1 and a2. */
PSX_ROUTINE(func_8006CBE0) {
    PSX_ENTER(func_8006CBE0);
    BLOCK(6CBE0);
    V1 = LW(SND_SEQ_TABLE + ((4u * A0) & 0x3FCu));
    SH(SND_LAST_CHANNEL, A0, 6CBF0);
    T0 = V1 + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu);
    SH(A1, LHU(T0 + 0x74u), 6CC20);
    SH(A2, LHU(T0 + 0x76u), 6CC34);
    V0 = LH(SND_LAST_CHANNEL);
    RETURN();
}

enum { C_6CC50 = PSX_KCOST(21, 3) };

/* Channel id a0's left volume; the last channel id keeps only the slot. */
PSX_ROUTINE(func_8006CC50) {
    PSX_ENTER(func_8006CC50);
    BLOCK(6CC50);
    V1 = LW(SND_SEQ_TABLE + ((4u * A0) & 0x3FCu));
    SH(SND_LAST_CHANNEL, A0 & 0xFFu, 6CC64);
    V0 = LH(V1 + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu) + 0x74u);
    RETURN();
}

enum { C_6CCA4 = PSX_KCOST(21, 3) };

/* Channel id a0's right volume. */
PSX_ROUTINE(func_8006CCA4) {
    PSX_ENTER(func_8006CCA4);
    BLOCK(6CCA4);
    V1 = LW(SND_SEQ_TABLE + ((4u * A0) & 0x3FCu));
    SH(SND_LAST_CHANNEL, A0, 6CCB8);
    V0 = LH(V1 + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu) + 0x76u);
    RETURN();
}

/* Slot a0, channel a1: volume pair a2, a3 into the record only (apply
 * flag 0); the code of func_8006E878 and func_8006E8E0. */
#define SLOT_CHANNEL_VOLUME(name, e, ret)        \
    PSX_ENTER(name);                             \
    BLOCK(e);                                    \
    SP -= 24u;                                   \
    SW(SP + 16u, RA, e);                         \
    A0 = SX16((A1 << 8) | A0);                   \
    A1 = A2 & 0xFFFFu;                           \
    A2 = A3 & 0xFFFFu;                           \
    A3 = 0;                                      \
    RCALL(F_CHANNEL_VOLUME, ret);                \
    RA = LW(SP + 16u);                           \
    SP += 24u;                                   \
    RETURN()

enum {
    C_6E878 = PSX_KCOST(10, 0),
    C_6E8A0 = PSX_KCOST(4, 1),
};

/* Slot a0, channel a1: volume pair a2, a3 into the record only. */
PSX_ROUTINE(func_8006E878) {
    SLOT_CHANNEL_VOLUME(func_8006E878, 6E878, 6E8A0);
}

enum {
    C_6E8B0 = PSX_KCOST(8, 0),
    C_6E8D0 = PSX_KCOST(4, 1),
};

/* Channel id a0: volume pair a1, a2 into the record only. */
PSX_ROUTINE(func_8006E8B0) {
    PSX_ENTER(func_8006E8B0);
    BLOCK(6E8B0);
    SP -= 24u;
    SW(SP + 16u, RA, 6E8B4);
    A0 = SX16(A0);
    A1 &= 0xFFFFu;
    A2 &= 0xFFFFu;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 6E8D0);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6E8E0 = PSX_KCOST(10, 0),
    C_6E908 = PSX_KCOST(4, 1),
};

/* The same code as func_8006E878. */
PSX_ROUTINE(func_8006E8E0) {
    SLOT_CHANNEL_VOLUME(func_8006E8E0, 6E8E0, 6E908);
}

enum {
    C_6E918 = PSX_KCOST(8, 0),
    C_6E93C = PSX_KCOST(4, 1),
};

/* Slot a0, channel a1: the volume pair into the halves at a2 and a3. */
PSX_ROUTINE(func_8006E918) {
    PSX_ENTER(func_8006E918);
    BLOCK(6E918);
    SP -= 24u;
    SW(SP + 16u, RA, 6E91C);
    A0 = SX16((A1 << 8) | A0);
    A1 = A2;
    A2 = A3;
    RCALL(F_CHANNEL_VOLUME_GET, 6E93C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Program volume and pan -------------------------------------------------------------------- */

/* A program byte (+1 volume, +4 pan) of the program a1 of slot a0: the
 * setter stores a2 there and reads it back, the getter reads it; -1 for a
 * refused selection. The blocks: entry, the selection's return, the byte,
 * the epilogue. */
#define PROGRAM_BYTE_SET(name, off, e, ret, set, tail) \
    PSX_ENTER(name);                                   \
    BLOCK(e);                                          \
    SP -= 32u;                                         \
    SW(SP + 20u, S1, e);                               \
    SW(SP + 16u, S0, e);                               \
    SW(SP + 24u, RA, e);                               \
    S1 = A2;                                           \
    A0 = SX16(A0);                                     \
    S0 = SX16(A1);                                     \
    A1 = S0;                                           \
    RCALL(F_SELECT, ret);                              \
    T0 = V0;                                           \
    V0 = 0xFFFFFFFFu;                                  \
    RIF(T0 != 0, tail, set);                           \
    RBLOCK(set);                                       \
    SB(LW(SND_PROGRAMS) + 16u * S0 + (off), S1, set);  \
    V0 = LBU(LW(SND_PROGRAMS) + 16u * S0 + (off));     \
    RBLOCK(tail);                                      \
    RA = LW(SP + 24u);                                 \
    S1 = LW(SP + 20u);                                 \
    S0 = LW(SP + 16u);                                 \
    SP += 32u;                                         \
    RETURN()
#define PROGRAM_BYTE_GET(name, off, e, ret, get, tail) \
    PSX_ENTER(name);                                   \
    BLOCK(e);                                          \
    SP -= 24u;                                         \
    SW(SP + 16u, S0, e);                               \
    SW(SP + 20u, RA, e);                               \
    A0 = SX16(A0);                                     \
    S0 = SX16(A1);                                     \
    A1 = S0;                                           \
    RCALL(F_SELECT, ret);                              \
    T0 = V0;                                           \
    V0 = 0xFFFFFFFFu;                                  \
    RIF(T0 != 0, tail, get);                           \
    RBLOCK(get);                                       \
    V0 = LBU(LW(SND_PROGRAMS) + 16u * S0 + (off));     \
    RBLOCK(tail);                                      \
    RA = LW(SP + 20u);                                 \
    S0 = LW(SP + 16u);                                 \
    SP += 24u;                                         \
    RETURN()

enum {
    C_6CE4C = PSX_KCOST(11, 0),
    C_6CE78 = PSX_KCOST(3, 0),
    C_6CE84 = PSX_KCOST(9, 2),
    C_6CEA8 = PSX_KCOST(6, 3),
};

/* Program a1 of slot a0: its volume byte = a2; v0 = the byte read back, or
 * -1 for a refused selection. */
PSX_ROUTINE(func_8006CE4C) {
    PROGRAM_BYTE_SET(func_8006CE4C, 1u, 6CE4C, 6CE78, 6CE84, 6CEA8);
}

enum {
    C_6CEC0 = PSX_KCOST(9, 0),
    C_6CEE4 = PSX_KCOST(3, 0),
    C_6CEF0 = PSX_KCOST(6, 2),
    C_6CF00 = PSX_KCOST(5, 2),
};

/* Program a1 of slot a0: v0 = its volume byte, or -1. */
PSX_ROUTINE(func_8006CEC0) {
    PROGRAM_BYTE_GET(func_8006CEC0, 1u, 6CEC0, 6CEE4, 6CEF0, 6CF00);
}

enum {
    C_6CF14 = PSX_KCOST(11, 0),
    C_6CF40 = PSX_KCOST(3, 0),
    C_6CF4C = PSX_KCOST(9, 2),
    C_6CF70 = PSX_KCOST(6, 3),
};

/* Program a1 of slot a0: its pan byte = a2; v0 = the byte read back, or
 * -1. */
PSX_ROUTINE(func_8006CF14) {
    PROGRAM_BYTE_SET(func_8006CF14, 4u, 6CF14, 6CF40, 6CF4C, 6CF70);
}

enum {
    C_6CF88 = PSX_KCOST(9, 0),
    C_6CFAC = PSX_KCOST(3, 0),
    C_6CFB8 = PSX_KCOST(6, 2),
    C_6CFC8 = PSX_KCOST(5, 2),
};

/* Program a1 of slot a0: v0 = its pan byte, or -1. */
PSX_ROUTINE(func_8006CF88) {
    PROGRAM_BYTE_GET(func_8006CF88, 4u, 6CF88, 6CFAC, 6CFB8, 6CFC8);
}

/* ---- Voice volumes of a channel's program ------------------------------------------------------------ */

#define RECOMPUTE_FRAME 56u

enum {
    C_6CFDC = PSX_KCOST(36, 2),
    C_6D06C = PSX_KCOST(5, 1),
    C_6D080 = PSX_KCOST(2, 0),
    C_6D088 = PSX_KCOST(24, 3),
    C_6D0E8 = PSX_KCOST(200, 18),
    C_6D4AC = PSX_KCOST(4, 1),
    C_6D4BC = PSX_KCOST(12, 8),
};

/* Channel id a0, slot a1, program a2, volume value a3, pan at the caller's
 * sp+16: the volume pair of every managed voice of that channel, slot and
 * program recomputed (velocity field, volume value, slot, program and tone
 * volumes, the channel's pair, three pans, mono, square law) into its
 * shadow. The selection's result is not tested. v0 = the voices
 * rewritten. */
PSX_ROUTINE(func_8006CFDC) {
    PSX_ENTER(func_8006CFDC);
    BLOCK(6CFDC);
    SP -= RECOMPUTE_FRAME;
    SW(SP + 24u, S0, 6CFE0);
    SW(SP + 32u, S2, 6CFE4);
    SW(SP + 48u, S6, 6CFE8);
    SW(SP + 40u, S4, 6CFEC);
    SW(SP + 44u, S5, 6CFF0);
    SW(SP + 52u, RA, 6CFF4);
    SW(SP + 36u, S3, 6CFF8);
    SW(SP + 28u, S1, 6CFFC);
    S3 = 0;
    S0 = A0;
    S1 = SX16(A1);
    S2 = SX16(A2);
    S4 = A3 & 0xFFFFu;
    S5 = LW(SND_SEQ_TABLE + ((4u * A0) & 0x3FCu)) + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu);
    S6 = LHU(SP + RECOMPUTE_FRAME + 16u);
    A0 = S1;
    A1 = S2;
    RCALL(F_SELECT, 6D06C);
    SH(SND_LAST_CHANNEL, S0, 6D06C);
    RIF(LBU(SND_VOICE_COUNT) == 0, 6D4BC, 6D080);
    RBLOCK(6D080);
    T9 = 0;
    RBLOCK(6D088);
    T8 = SND_VOICE(T9);
    RIF(LH(T8 + VR_OWNER) != SX16(S0) || LH(T8 + VR_PROGRAM) != S2 || LH(T8 + VR_SLOT) != S1, 6D4AC, 6D0E8);
    RBLOCK(6D0E8);
    {
        const uint32_t programs = LW(SND_PROGRAMS);
        const uint32_t g = LBU(LW(SND_HEADER) + 0x18u);
        uint32_t a = DIVS_127(MUL(S4, LH(T8 + VR_VELOCITY)));
        a = DIVS_16129(MUL((a << 14) - a, g));
        const uint32_t pan_program = programs + 16u * LH(T8 + VR_BLOCK);
        (void)LBU(pan_program + 1u); /* read and compared with the one used */
        a = MUL(a, LBU(programs + 16u * LH(T8 + VR_PROGRAM) + 1u));
        const uint32_t tone = LW(SND_TONES) + 32u * LH(T8 + VR_TONE);
        a = DIVU_16129(MUL(a, LBU(tone + 2u)));
        uint32_t vl = DIVU_127(MULU(a, LHU(S5 + 0x74u)));
        uint32_t vr = DIVU_127(MULU(a, LHU(S5 + 0x76u)));
        snd_pan_stage(ctx, LBU(tone + 3u), &vl, &vr);
        snd_pan_stage(ctx, LBU(pan_program + 4u), &vl, &vr);
        snd_pan_stage(ctx, S6 & 0xFFu, &vl, &vr);
        snd_mono(ctx, &vl, &vr);
        vl = DIVU_16383(MULU(vl, vl));
        vr = DIVU_16383(MULU(vr, vr));
        SH(SND_SHADOW(T9), vl, 6D47C);
        SH(SND_SHADOW(T9) + 2u, vr, 6D488);
        SB(SND_DIRTY(T9), LBU(SND_DIRTY(T9)) | 3u, 6D49C);
        S3 += 1u;
    }
    RBLOCK(6D4AC);
    T9 = (T9 + 1u) & 0xFFu;
    RIF(T9 < LBU(SND_VOICE_COUNT), 6D088, 6D4BC);
    RBLOCK(6D4BC);
    V0 = S3;
    RA = LW(SP + 52u);
    S6 = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += RECOMPUTE_FRAME;
    RETURN();
}

/* ---- Release of a channel's voices --------------------------------------------------------------------- */

enum {
    C_6CCF8 = PSX_KCOST(4, 1),
    C_6CD08 = PSX_KCOST(3, 0),
    C_6CD14 = PSX_KCOST(10, 1),
    C_6CD3C = PSX_KCOST(6, 1),
    C_6CD54 = PSX_KCOST(4, 0),
    C_6CD64 = PSX_KCOST(4, 0),
    C_6CD74 = PSX_KCOST(30, 5),
    C_6CE30 = PSX_KCOST(5, 1),
    C_6CE44 = PSX_KCOST(2, 0),
};

/* Every managed voice owned by channel id a0 (signed low half): freed, its
 * sample and pitch words cleared, a key-off requested and its key-on
 * withdrawn. v0 = the final loop count. */
PSX_ROUTINE(func_8006CCF8) {
    PSX_ENTER(func_8006CCF8);
    BLOCK(6CCF8);
    V0 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6CE44, 6CD08);
    RBLOCK(6CD08);
    T0 = SX16(A0);
    V0 = 0;
    RBLOCK(6CD14);
    RIF(LH(SND_VOICE(V0 & 0xFFu) + VR_OWNER) != T0, 6CE30, 6CD3C);
    RBLOCK(6CD3C);
    SH(SND_CUR_VOICE, V0 & 0xFFu, 6CD40);
    V1 = LHU(SND_CUR_VOICE);
    RIF(V1 < 16u, 6CD64, 6CD54);
    RBLOCK(6CD54);
    A1 = 0;
    A2 = 1u << ((V1 - 16u) & 31u);
    RGOTO(6CD74);
    RBLOCK(6CD64);
    A1 = 1u << (V1 & 31u);
    A2 = 0;
    RBLOCK(6CD74);
    A3 = SND_VOICE(V1);
    SB(A3 + VR_STATE, 0, 6CD78);
    T1 = LHU(SND_KOFF_LO);
    T2 = LHU(SND_KOFF_HI);
    SH(A3 + VR_PITCH, 0, 6CD90);
    SH(A3 + VR_SAMPLE, 0, 6CD94);
    snd_request_key_off(ctx, T1, T2, A1, A2, G(6CDA0));
    RBLOCK(6CE30);
    V0 += 1u;
    RIF((V0 & 0xFFu) < LBU(SND_VOICE_COUNT), 6CD14, 6CE44);
    RBLOCK(6CE44);
    RETURN();
}

/* ---- Channel pitch bend ------------------------------------------------------------------------------------ */

enum {
    C_6BC6C = PSX_KCOST(16, 0),
    C_6BCA4 = PSX_KCOST(6, 1),
    C_6BCC4 = PSX_KCOST(9, 0),
    C_6BCE8 = PSX_KCOST(7, 1),
    C_6BD24 = PSX_KCOST(13, 7),
};

/* Channel id a0, slot a1, program a2, bend a3 (0..127, 64 none): every
 * managed voice offered to func_8006BA44; v0 = the voices re-pitched. */
PSX_ROUTINE(func_8006BC6C) {
    PSX_ENTER(func_8006BC6C);
    BLOCK(6BC6C);
    SP -= 0x40u;
    SW(SP + 0x20u, S0, 6BC70);
    SW(SP + 0x24u, S1, 6BC74);
    SW(SP + 0x28u, S2, 6BC78);
    SW(SP + 0x2Cu, S3, 6BC7C);
    SW(SP + 0x30u, S4, 6BC80);
    SW(SP + 0x34u, S5, 6BC84);
    SW(SP + 0x38u, RA, 6BC88);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3;
    A0 = SX16(A1);
    A1 = SX16(A2);
    RCALL(F_SELECT, 6BCA4);
    SH(SND_LAST_CHANNEL, S1, 6BCA4);
    S5 = 0;
    S0 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6BD24, 6BCC4);
    RBLOCK(6BCC4);
    SW(SP + 16u, S4 & 0xFFFFu, 6BCC8);
    A0 = S0;
    A1 = SX16(S1);
    A2 = SX16(S2);
    A3 = SX16(S3);
    RCALL(F_BEND_VOICE, 6BCE8);
    S5 += SX16(V0);
    S0 += 1u;
    RIF(SLT(SX16(S0), LBU(SND_VOICE_COUNT)), 6BCC4, 6BD24);
    RBLOCK(6BD24);
    V0 = S5;
    RA = LW(SP + 0x38u);
    S5 = LW(SP + 0x34u);
    S4 = LW(SP + 0x30u);
    S3 = LW(SP + 0x2Cu);
    S2 = LW(SP + 0x28u);
    S1 = LW(SP + 0x24u);
    S0 = LW(SP + 0x20u);
    SP += 0x40u;
    RETURN();
}

enum {
    C_6BA44 = PSX_KCOST(14, 2),
    C_6BA7C = PSX_KCOST(5, 1),
    C_6BA90 = PSX_KCOST(5, 1),
    C_6BAA4 = PSX_KCOST(14, 4),
    C_6BAE0 = PSX_KCOST(20, 1),
    C_6BB44 = PSX_KCOST(4, 0),
    C_6BB54 = PSX_KCOST(24, 1),
    C_6BBB0 = PSX_KCOST(12, 1),
    C_6BBE8 = PSX_KCOST(14, 1),
    C_6BC20 = PSX_KCOST(2, 0),
    C_6BC28 = PSX_KCOST(6, 2),
};

/* Voice a0 re-pitched when its record holds channel id a1, slot a2 and
 * program a3 (signed low halves), by the bend at the caller's sp+16
 * (0..127, 64 none): upward the amount times the tone's upward range in
 * 63ths of a semitone, downward in 64ths. v0 = 1 when re-pitched, else 0. */
PSX_ROUTINE(func_8006BA44) {
    PSX_ENTER(func_8006BA44);
    BLOCK(6BA44);
    SP -= 24u;
    SW(SP + 16u, S0, 6BA48);
    SW(SP + 20u, RA, 6BA4C);
    T0 = SX16((LW(SP + 24u + 16u) + 0xFFC0u) & 0xFFFFu);
    S0 = SX16(A0);
    T1 = SND_VOICE(S0);
    V0 = 0;
    RIF(LH(T1 + VR_OWNER) != SX16(A1), 6BC28, 6BA7C);
    RBLOCK(6BA7C);
    RIF(LH(T1 + VR_SLOT) != SX16(A2), 6BC28, 6BA90);
    RBLOCK(6BA90);
    RIF(LH(T1 + VR_PROGRAM) != SX16(A3), 6BC28, 6BAA4);
    RBLOCK(6BAA4);
    T2 = LW(SND_TONES) + 32u * (((LBU(RQ_BLOCK) << 4) + LHU(T1 + VR_TONE)) & 0xFFFFu);
    A0 = LHU(T1 + VR_NOTE);
    A1 = 0;
    RIF(SLT(0, T0), 6BAE0, 6BB44);
    RBLOCK(6BAE0);
    T3 = MUL(T0, LBU(T2 + 0x0Du));
    T4 = DIVS_63(T3);
    A0 += T4;
    A1 = 2u * (T3 - 63u * T4);
    RGOTO(6BBB0);
    RBLOCK(6BB44);
    RIF(T0 == 0, 6BBB0, 6BB54);
    RBLOCK(6BB54);
    T3 = MUL(T0, LBU(T2 + 0x0Cu));
    T4 = (uint32_t)((int32_t)(SLT(T3, 0) ? T3 + 63u : T3) >> 6);
    A0 += T4 - 1u;
    A1 = 2u * (T3 - 64u * T4) + 127u;
    RBLOCK(6BBB0);
    SH(SND_CUR_VOICE, S0, 6BBB4);
    SB(RQ_TONE, LHU(T1 + VR_TONE), 6BBC4);
    A0 &= 0xFFFFu;
    A1 &= 0xFFFFu;
    RCALL(F_TONE_PITCH, 6BBE8);
    SH(SND_SHADOW(S0) + 4u, V0, 6BBF4);
    SB(SND_DIRTY(S0), LBU(SND_DIRTY(S0)) | 4u, 6BC10);
    RBLOCK(6BC20);
    V0 = 1;
    RBLOCK(6BC28);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}
