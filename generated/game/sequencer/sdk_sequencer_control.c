/* The sequencer's requests and its heartbeat: the per-tick pass over every
 * record of every open slot (guarded only by the busy word, whose test and
 * store lie in different blocks), the key-on entry, the reset, stop and
 * play-state handlers the pass calls, the start, play and stop requests of
 * the game, and the slot reset. */
#include "sdk_sequencer.h"

/* ---- Per-tick pass -------------------------------------------------------- */

enum {
    C_728C8 = PSX_KSPAN(0x728C8, 0x72904, 1),
    C_72904 = PSX_KSPAN(0x72904, 0x72914, 0),
    C_72914 = PSX_KSPAN(0x72914, 0x72928, 1),
    C_72928 = PSX_KSPAN(0x72928, 0x72930, 0),
    C_72930 = PSX_KSPAN(0x72930, 0x72948, 1),
    C_72948 = PSX_KSPAN(0x72948, 0x72958, 1),
    C_72958 = PSX_KSPAN(0x72958, 0x72968, 0),
    C_72968 = PSX_KSPAN(0x72968, 0x72988, 2),
    C_72988 = PSX_KSPAN(0x72988, 0x729A0, 0),
    C_729A0 = PSX_KSPAN(0x729A0, 0x729C0, 2),
    C_729C0 = PSX_KSPAN(0x729C0, 0x729C8, 0),
    C_729C8 = PSX_KSPAN(0x729C8, 0x729E8, 2),
    C_729E8 = PSX_KSPAN(0x729E8, 0x729F0, 0),
    C_729F0 = PSX_KSPAN(0x729F0, 0x72A10, 2),
    C_72A10 = PSX_KSPAN(0x72A10, 0x72A18, 0),
    C_72A18 = PSX_KSPAN(0x72A18, 0x72A38, 2),
    C_72A38 = PSX_KSPAN(0x72A38, 0x72A40, 0),
    C_72A40 = PSX_KSPAN(0x72A40, 0x72A60, 2),
    C_72A60 = PSX_KSPAN(0x72A60, 0x72A68, 0),
    C_72A68 = PSX_KSPAN(0x72A68, 0x72A88, 2),
    C_72A88 = PSX_KSPAN(0x72A88, 0x72A90, 0),
    C_72A90 = PSX_KSPAN(0x72A90, 0x72AB0, 2),
    C_72AB0 = PSX_KSPAN(0x72AB0, 0x72AB8, 0),
    C_72AB8 = PSX_KSPAN(0x72AB8, 0x72AC8, 1),
    C_72AC8 = PSX_KSPAN(0x72AC8, 0x72AE8, 1),
    C_72AE8 = PSX_KSPAN(0x72AE8, 0x72B04, 1),
    C_72B04 = PSX_KSPAN(0x72B04, 0x72B0C, 0),
    C_72B0C = PSX_KSPAN(0x72B0C, 0x72B3C, 10),
};

/* A flag test of the current record (its address formed afresh, s0 the
 * record's offset, s2 its slot's table word address), a0 = the slot in the
 * branch's delay slot; clear, on to block next, else the call block c. */
#define PASS_TEST(flag, next, c)                        \
    V0 = LW(LW(S2) + S0 + SR_FLAGS) & (flag);           \
    A0 = S4;                                            \
    RIF(V0 == 0, next, c)

/* The sequencer's heartbeat: the voice layer's key-on pass, then every
 * record's requests in a fixed order. s6 slot, fp its table word address,
 * s7 slot << 16, s4 the slot, s5 sequence, s0 its offset, s3 sequence <<
 * 16, s1 the sequence, s2 the slot's table word address. */
PSX_ROUTINE(func_800728C8) {
    PSX_ENTER(func_800728C8);
    BLOCK(728C8);
    SP -= 72u;
    SW(SP + 68u, RA, 728CC);
    SW(SP + 64u, FP, 728D0);
    SW(SP + 60u, S7, 728D4);
    SW(SP + 56u, S6, 728D8);
    SW(SP + 52u, S5, 728DC);
    SW(SP + 48u, S4, 728E0);
    SW(SP + 44u, S3, 728E4);
    SW(SP + 40u, S2, 728E8);
    SW(SP + 36u, S1, 728EC);
    SW(SP + 32u, S0, 728F0);
    V1 = LW(SND_BUSY);
    V0 = 1;
    RIF(V1 == V0, 72B0C, 72904);
    RBLOCK(72904);
    SW(SND_BUSY, V0, 72904);
    S6 = 0;
    RCALL(F_KEY_ON_PASS, 72914);
    V0 = LH(SND_SEQ_COUNT);
    RIF(!SLT(0, V0), 72B04, 72928);
    RBLOCK(72928);
    FP = SND_SEQ_TABLE;
    S7 = 0;
    /* A slot: open, with records. */
    RBLOCK(72930);
    V0 = (LW(SEQ_OPEN_MASK) >> (S6 & 31u)) & 1u;
    RIF(V0 == 0, 72AE8, 72948);
    RBLOCK(72948);
    V0 = LH(SND_CHANNELS);
    S5 = 0;
    RIF(SLT(V0, 1), 72AE8, 72958);
    RBLOCK(72958);
    S4 = (uint32_t)((int32_t)S7 >> 16);
    S2 = FP;
    S3 = 0;
    S0 = 0;
    /* A record: playing first (interpreter, fades, ramps), then stop,
     * play-state set and reset. */
    RBLOCK(72968);
    PASS_TEST(RQF_PLAYING, 72A40, 72988);
    RBLOCK(72988);
    S1 = (uint32_t)((int32_t)S3 >> 16);
    A1 = S1;
    RCALL(0x800733A8u, 729A0);
    PASS_TEST(RQF_FADE_IN, 729C8, 729C0);
    RBLOCK(729C0);
    A1 = S1;
    RCALL(0x80073598u, 729C8);
    PASS_TEST(RQF_FADE_OUT, 729F0, 729E8);
    RBLOCK(729E8);
    A1 = S1;
    RCALL(0x80072E20u, 729F0);
    PASS_TEST(RQF_RAMP, 72A18, 72A10);
    RBLOCK(72A10);
    A1 = S1;
    RCALL(0x80072C40u, 72A18);
    PASS_TEST(RQF_RAMP2, 72A40, 72A38);
    RBLOCK(72A38);
    A1 = S1;
    RCALL(0x80072C40u, 72A40);
    PASS_TEST(RQF_STOP, 72A68, 72A60);
    RBLOCK(72A60);
    A1 = (uint32_t)((int32_t)S3 >> 16);
    RCALL(0x80072B3Cu, 72A68);
    PASS_TEST(RQF_PLAY_SET, 72A90, 72A88);
    RBLOCK(72A88);
    A1 = (uint32_t)((int32_t)S3 >> 16);
    RCALL(0x80073148u, 72A90);
    PASS_TEST(RQF_RESET, 72AC8, 72AB0);
    RBLOCK(72AB0);
    A0 = S6;
    A1 = S5;
    RCALL(0x80072708u, 72AB8);
    SW(LW(S2) + S0 + SR_FLAGS, 0, 72AC4);
    RBLOCK(72AC8);
    S5 += 1u;
    S0 += SND_CHANNEL_BYTES;
    S3 += 0x10000u;
    V0 = SLT(S5, LH(SND_CHANNELS));
    RIF(V0 != 0, 72968, 72AE8);
    RBLOCK(72AE8);
    S6 += 1u;
    FP += 4u;
    S7 += 0x10000u;
    V0 = SLT(S6, LH(SND_SEQ_COUNT));
    RIF(V0 != 0, 72930, 72B04);
    RBLOCK(72B04);
    SW(SND_BUSY, 0, 72B08);
    RBLOCK(72B0C);
    RA = LW(SP + 68u);
    FP = LW(SP + 64u);
    S7 = LW(SP + 60u);
    S6 = LW(SP + 56u);
    S5 = LW(SP + 52u);
    S4 = LW(SP + 48u);
    S3 = LW(SP + 44u);
    S2 = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 72u;
    RETURN();
}

enum {
    C_726C8 = PSX_KSPAN(0x726C8, 0x726E4, 1),
    C_726E4 = PSX_KSPAN(0x726E4, 0x726F0, 0),
    C_726F0 = PSX_KSPAN(0x726F0, 0x726FC, 0),
    C_726FC = PSX_KSPAN(0x726FC, 0x72708, 1),
};

/* The key-on pass alone, under the busy word; v0 = 1 when it was busy. */
PSX_ROUTINE(func_800726C8) {
    PSX_ENTER(func_800726C8);
    BLOCK(726C8);
    SP -= 24u;
    SW(SP + 16u, RA, 726CC);
    V1 = LW(SND_BUSY);
    V0 = 1;
    RIF(V1 == V0, 726FC, 726E4);
    RBLOCK(726E4);
    SW(SND_BUSY, V0, 726E4);
    RCALL(F_KEY_ON_PASS, 726F0);
    SW(SND_BUSY, 0, 726F4);
    RBLOCK(726FC);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_733A8 = PSX_KSPAN(0x733A8, 0x733C4, 0),
    C_733C4 = PSX_KSPAN(0x733C4, 0x733D4, 1),
};

/* The interpreter for the pass. */
PSX_ROUTINE(func_800733A8) {
    SEQ_WRAPPER(func_800733A8, 733A8, (A0 = SX16(A0), A1 = SX16(A1)), 0x8006FDD8u, 733C4);
}

/* ---- Reset, stop and play-state handlers -------------------------------- */

enum {
    C_72708 = PSX_KCOST(48, 9),
    C_727C0 = PSX_KCOST(32, 5),
    C_72840 = PSX_KSPAN(0x72840, 0x72860, 0),
    C_72860 = PSX_KSPAN(0x72860, 0x72874, 2),
};

/* Reset of the sequence a1 of slot a0: not playing, its voices released,
 * back at the start with its initial delta counter, tempo and tick step,
 * channels at their set-up values; flag 0x4 is set here (the pass clears
 * the whole word after it). v0 = 0x7F. */
PSX_ROUTINE(func_80072708) {
    PSX_ENTER(func_80072708);
    BLOCK(72708);
    SP -= 24u;
    SW(SP + 20u, RA, 7270C);
    SW(SP + 16u, S0, 72710);
    A0 = SX16(A0);
    A1 = SX16(A1);
    S0 = LW(SND_SEQ_TABLE + (A0 << 2)) + A1 * SND_CHANNEL_BYTES;
    V1 = LW(SND_SEQ_TABLE + (A0 << 2)) + A1 * SND_CHANNEL_BYTES;
    seq_flags_and(ctx, V1, ~RQF_PLAYING, G(72740));
    V1 = LW(SND_SEQ_TABLE + (A0 << 2)) + A1 * SND_CHANNEL_BYTES;
    seq_flags_and(ctx, V1, ~RQF_STOP, G(72760));
    V1 = LW(SND_SEQ_TABLE + (A0 << 2)) + A1 * SND_CHANNEL_BYTES;
    seq_flags_and(ctx, V1, ~RQF_PLAY_SET, G(72780));
    V1 = LW(SND_SEQ_TABLE + (A0 << 2)) + A1 * SND_CHANNEL_BYTES;
    seq_flags_or(ctx, V1, RQF_RESET, G(727A0));
    A0 |= A1 << 8;
    RCALL(F_RELEASE_KEY, 727C0);
    /* The initial values are read before the running state is cleared. */
    A0 = LW(S0 + SR_DELTA0);
    A1 = LW(S0 + SR_TEMPO0);
    A2 = LHU(S0 + SR_STEP0);
    A3 = LW(S0 + SR_START);
    T0 = LW(S0 + SR_START);
    SB(S0 + SR_PLAY_STATE, 0, 727D4);
    SW(S0 + SR_ELAPSED, 0, 727D8);
    SB(S0 + SR_LOOP_START, 0, 727DC);
    SB(S0 + SR_PARAM1, 0, 727E0);
    SB(S0 + SR_PARAM2, 0, 727E4);
    SB(S0 + SR_PARAM_COUNT, 0, 727E8);
    SB(S0 + SR_FUNC, 0, 727EC);
    SB(S0 + SR_SELECTOR, 0, 727F0);
    SB(S0 + SR_FUNC_COUNT, 0, 727F4);
    SB(S0 + SR_CHANNEL, 0, 727F8);
    SH(S0 + SR_PASSES, 0, 727FC);
    SB(S0 + SR_LOOP_START, 0, 72800);
    SB(S0 + SR_LOOP_COUNT, 0, 72804);
    SB(S0 + SR_LOOP_SET, 0, 72808);
    SB(S0 + SR_STATUS, 0, 7280C);
    SW(S0 + SR_DELTA, A0, 72810);
    SW(S0 + SR_TEMPO, A1, 72814);
    SH(S0 + SR_STEP, A2, 72818);
    SW(S0 + SR_POS, A3, 7281C);
    SW(S0 + SR_SAVED, T0, 72820);
    V1 = 0;
    A0 = S0;
    A1 = 0x40u;
    A2 = 0x7Fu;
    SEQ_CHANNEL_LOOP(72840, A1, 72860);
    V0 = 0x7Fu;
    SH(S0 + SR_FADE_L, V0, 72860);
    SH(S0 + SR_FADE_R, V0, 72864);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_72874 = PSX_KSPAN(0x72874, 0x7288C, 0),
    C_7288C = PSX_KSPAN(0x7288C, 0x7289C, 1),
    C_7289C = PSX_KSPAN(0x7289C, 0x728B8, 0),
    C_728B8 = PSX_KSPAN(0x728B8, 0x728C8, 1),
};

/* The reset called directly: flag 0x4 stays set, so the next pass resets
 * the record once more. */
PSX_ROUTINE(func_80072874) {
    SEQ_WRAPPER(func_80072874, 72874, (A0 = SX16(A0), A1 = 0), 0x80072708u, 7288C);
}

PSX_ROUTINE(func_8007289C) {
    SEQ_WRAPPER(func_8007289C, 7289C, (A0 = SX16(A0), A1 = SX16(A1)), 0x80072708u, 728B8);
}

enum {
    C_72478 = PSX_KSPAN(0x72478, 0x7252C, 11),
    C_7252C = PSX_KSPAN(0x7252C, 0x7253C, 1),
};

/* Start of the sequence a1 of slot a0 from its start for a2 passes, its
 * stored volume applied again (not to sounding voices). */
PSX_ROUTINE(func_80072478) {
    PSX_ENTER(func_80072478);
    BLOCK(72478);
    SP -= 24u;
    SW(SP + 16u, RA, 7247C);
    T0 = SND_SEQ_TABLE + (SX16(A0) << 2);
    T1 = SX16(A1) * SND_CHANNEL_BYTES;
    V1 = LW(T0) + T1;
    seq_flags_and(ctx, V1, ~RQF_FINISHED, G(724A8));
    V1 = LW(T0) + T1;
    seq_flags_and(ctx, V1, ~RQF_RESET, G(724C4));
    V1 = LW(T0) + T1;
    seq_flags_or(ctx, V1, RQF_PLAYING, G(724E0));
    V1 = LW(T0) + T1;
    T2 = LW(V1 + SR_START);
    T3 = LHU(V1 + SR_VOL_L);
    SH(V1 + SR_PLAY_COUNT, A2, 72504);
    A2 = LHU(V1 + SR_VOL_R);
    SH(V1 + SR_PASSES, 0, 7250C);
    SW(V1 + SR_POS, T2, 72510);
    A0 = SEQ_KEY(A0, A1);
    A1 = T3;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 7252C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_72B3C = PSX_KSPAN(0x72B3C, 0x72BA0, 1),
    C_72BA0 = PSX_KSPAN(0x72BA0, 0x72BDC, 5),
};

/* Stop handler: the key's voices released, the play-state byte 0, flag
 * 0x2 cleared; v0 = the new flag word. */
PSX_ROUTINE(func_80072B3C) {
    PSX_ENTER(func_80072B3C);
    BLOCK(72B3C);
    SP -= 32u;
    SW(SP + 24u, S2, 72B40);
    SW(SP + 16u, S0, 72B44);
    SW(SP + 28u, RA, 72B48);
    SW(SP + 20u, S1, 72B4C);
    A0 = SX16(A0);
    A1 = SX16(A1);
    S2 = SND_SEQ_TABLE + (A0 << 2);
    S0 = A1 * SND_CHANNEL_BYTES;
    S1 = LW(S2) + S0;
    A0 |= A1 << 8;
    RCALL(F_RELEASE_KEY, 72BA0);
    SB(S1 + SR_PLAY_STATE, 0, 72BA0);
    V1 = LW(S2) + S0;
    V0 = seq_flags_and(ctx, V1, ~RQF_STOP, G(72BB8));
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum { C_73148 = PSX_KSPAN(0x73148, 0x731B0, 4) };

/* Play-state set handler: byte 1, flag 0x8 cleared; v0 = the record. */
PSX_ROUTINE(func_80073148) {
    PSX_ENTER(func_80073148);
    BLOCK(73148);
    A0 = SND_SEQ_TABLE + (SX16(A0) << 2);
    A1 = SX16(A1) * SND_CHANNEL_BYTES;
    V0 = LW(A0) + A1;
    V1 = 1;
    SB(V0 + SR_PLAY_STATE, V1, 7317C);
    V0 = LW(A0) + A1;
    seq_flags_and(ctx, V0, ~RQF_PLAY_SET, G(731A0));
    RETURN();
}

enum { C_72BDC = PSX_KSPAN(0x72BDC, 0x72C40, 4) };

/* Play-state clear handler: byte 0, flag 0x100 cleared; v0 = the record. */
PSX_ROUTINE(func_80072BDC) {
    PSX_ENTER(func_80072BDC);
    BLOCK(72BDC);
    A0 = SND_SEQ_TABLE + (SX16(A0) << 2);
    A1 = SX16(A1) * SND_CHANNEL_BYTES;
    V0 = LW(A0) + A1;
    SB(V0 + SR_PLAY_STATE, 0, 72C08);
    V0 = LW(A0) + A1;
    seq_flags_and(ctx, V0, ~RQF_PLAY_CLEAR, G(72C2C));
    RETURN();
}

/* ---- Play and stop requests ----------------------------------------------- */

enum {
    C_72308 = PSX_KSPAN(0x72308, 0x7238C, 3),
    C_7238C = PSX_KSPAN(0x7238C, 0x723CC, 4),
    C_723CC = PSX_KSPAN(0x723CC, 0x723D4, 0),
    C_723D4 = PSX_KSPAN(0x723D4, 0x723DC, 0),
    C_723DC = PSX_KSPAN(0x723DC, 0x723F8, 2),
    C_723F8 = PSX_KSPAN(0x723F8, 0x72408, 1),
};

/* Play request of the sequence a1 of slot a0 with mode a2 (low byte) and
 * play count a3: 1 plays (its volume stored again), 0 asks the pass to
 * stop it, any other mode only sets the count. */
PSX_ROUTINE(func_80072308) {
    PSX_ENTER(func_80072308);
    BLOCK(72308);
    SP -= 24u;
    SW(SP + 16u, RA, 7230C);
    V1 = SX16(A1);
    T2 = SND_SEQ_TABLE + (SX16(A0) << 2);
    T3 = A0;
    T1 = V1 * SND_CHANNEL_BYTES;
    T0 = LW(T2) + T1;
    V1 = 0xFFFFFDFFu;
    seq_flags_and(ctx, T0, V1, G(72348));
    A0 = 0xFFFFFFFBu;
    V1 = LW(T2) + T1;
    seq_flags_and(ctx, V1, A0, G(72364));
    A2 &= 0xFFu;
    V0 = 1;
    SH(T0 + SR_PLAY_COUNT, A3, 72374);
    RIF(A2 != V0, 723D4, 7238C);
    RBLOCK(7238C);
    A0 = SX16((A1 << 8) | T3);
    V1 = LW(T2) + T1;
    A3 = 0;
    seq_flags_or(ctx, V1, RQF_PLAYING, G(723A8));
    A1 = LHU(V1 + SR_VOL_L);
    V0 = 1;
    A2 = LHU(V1 + SR_VOL_R);
    SH(V1 + SR_PASSES, 0, 723BC);
    SB(V1 + SR_PLAY_STATE, V0, 723C0);
    RCALL(F_CHANNEL_VOLUME, 723CC);
    RGOTO(723F8);
    RBLOCK(723D4);
    RIF(A2 != 0, 723F8, 723DC);
    RBLOCK(723DC);
    V1 = LW(T2) + T1;
    V0 = seq_flags_or(ctx, V1, RQF_STOP, G(723F0));
    RBLOCK(723F8);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_72408 = PSX_KSPAN(0x72408, 0x72430, 0),
    C_72430 = PSX_KSPAN(0x72430, 0x72440, 1),
    C_72440 = PSX_KSPAN(0x72440, 0x72468, 0),
    C_72468 = PSX_KSPAN(0x72468, 0x72478, 1),
};

/* Play request of sequence 0 of slot a0: mode a1, play count a2. */
PSX_ROUTINE(func_80072408) {
    SEQ_WRAPPER(func_80072408, 72408, (V0 = A1 & 0xFFu, A0 = SX16(A0), A3 = SX16(A2), A2 = V0, A1 = 0),
                0x80072308u, 72430);
}

/* Play request with every argument: slot, sequence, mode, play count. */
PSX_ROUTINE(func_80072440) {
    SEQ_WRAPPER(func_80072440, 72440, (A0 = SX16(A0), A1 = SX16(A1), A2 &= 0xFFu, A3 = SX16(A3)), 0x80072308u,
                72468);
}

enum {
    C_73958 = PSX_KSPAN(0x73958, 0x739C4, 2),
    C_739C4 = PSX_KSPAN(0x739C4, 0x73A30, 9),
};

/* Stop request of the sequence a1 of slot a0: the volume pair kept as the
 * fade volume pair, playing and play-state set withdrawn, the stop asked
 * of the next pass; v0 = the flag word. */
PSX_ROUTINE(func_80073958) {
    PSX_ENTER(func_80073958);
    BLOCK(73958);
    SP -= 32u;
    SW(SP + 20u, S1, 7395C);
    S1 = SND_SEQ_TABLE + (SX16(A0) << 2);
    SW(SP + 16u, S0, 7396C);
    S0 = SX16(A1) * SND_CHANNEL_BYTES;
    A0 = SEQ_KEY(A0, A1);
    SW(SP + 24u, RA, 73994);
    V0 = LW(S1);
    A1 = V0 + S0 + SR_FADE_L;
    A2 = V0 + S0 + SR_FADE_R;
    RCALL(F_CHANNEL_VOLUME_GET, 739C4);
    V1 = LW(S1) + S0;
    seq_flags_and(ctx, V1, ~RQF_PLAYING, G(739D8));
    V1 = LW(S1) + S0;
    seq_flags_and(ctx, V1, ~RQF_PLAY_SET, G(739F4));
    S0 += LW(S1);
    V0 = seq_flags_or(ctx, S0, RQF_STOP, G(73A10));
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_73A30 = PSX_KSPAN(0x73A30, 0x73A48, 0),
    C_73A48 = PSX_KSPAN(0x73A48, 0x73A58, 1),
    C_73A58 = PSX_KSPAN(0x73A58, 0x73A74, 0),
    C_73A74 = PSX_KSPAN(0x73A74, 0x73A84, 1),
};

/* Stop request of sequence 0 of slot a0. */
PSX_ROUTINE(func_80073A30) {
    SEQ_WRAPPER(func_80073A30, 73A30, (A0 = SX16(A0), A1 = 0), 0x80073958u, 73A48);
}

PSX_ROUTINE(func_80073A58) {
    SEQ_WRAPPER(func_80073A58, 73A58, (A0 = SX16(A0), A1 = SX16(A1)), 0x80073958u, 73A74);
}

/* ---- Slot reset ------------------------------------------------------------ */

enum {
    C_733D4 = PSX_KSPAN(0x733D4, 0x733FC, 0),
    C_733FC = PSX_KSPAN(0x733FC, 0x73404, 0),
    C_73404 = PSX_KSPAN(0x73404, 0x73434, 2),
    C_73434 = PSX_KSPAN(0x73434, 0x7344C, 0),
    C_7344C = PSX_KSPAN(0x7344C, 0x7353C, 15),
    C_7353C = PSX_KSPAN(0x7353C, 0x73550, 2),
};

/* The stores of one record's neutral state, each through the slot word
 * read again. */
#define SLOT_RESET_STORE(kind, field, value, pc) kind(LW(A1) + A0 + (field), (value), pc)

/* Slot a0 closed: sequence 0's volume 0/0 applied at once, its key's voices
 * released, the slot's open bit cleared, and every record of the slot back
 * to no requests, no fade, no ramp and full volume. */
PSX_ROUTINE(func_800733D4) {
    PSX_ENTER(func_800733D4);
    BLOCK(733D4);
    SP -= 32u;
    SW(SP + 24u, S0, 733D8);
    A0 <<= 16;
    S0 = (uint32_t)((int32_t)A0 >> 16);
    A0 = S0;
    A1 = 0;
    A2 = 0;
    SW(SP + 28u, RA, 733EC);
    A3 = 1;
    RCALL(F_CHANNEL_VOLUME, 733FC);
    A0 = S0;
    RCALL(F_RELEASE_KEY, 73404);
    V0 = ~(1u << (S0 & 31u));
    V1 = LW(SEQ_OPEN_MASK);
    A0 = LH(SND_CHANNELS);
    V0 &= V1;
    SW(SEQ_OPEN_MASK, V0, 73424);
    A2 = 0;
    RIF(!SLT(0, A0), 7353C, 73434);
    RBLOCK(73434);
    V1 = SND_SEQ_TABLE;
    A3 = 0x7Fu;
    V0 = S0 << 2;
    A1 = V0 + V1;
    A0 = 0;
    RBLOCK(7344C);
    SLOT_RESET_STORE(SW, SR_FLAGS, 0, 73454);
    V1 = 0xFFu;
    SLOT_RESET_STORE(SB, SR_CHAIN_SLOT, V1, 73464);
    SLOT_RESET_STORE(SB, SR_CHAIN_SEQ, 0, 73470);
    SLOT_RESET_STORE(SH, SR_FADE_GATE, 0, 7347C);
    SLOT_RESET_STORE(SH, SR_FADE_AMOUNT, 0, 73488);
    SLOT_RESET_STORE(SW, 0x94u, 0, 73494);
    SLOT_RESET_STORE(SW, SR_FADE_COUNT, 0, 734A0);
    SLOT_RESET_STORE(SH, SR_FADE_INTERVAL, 0, 734AC);
    SLOT_RESET_STORE(SW, SR_RAMP_TARGET, 0, 734B8);
    SLOT_RESET_STORE(SW, SR_RAMP_COUNT, 0, 734C4);
    SLOT_RESET_STORE(SW, 0x9Cu, 0, 734D0);
    SLOT_RESET_STORE(SH, SR_RAMP_INTERVAL, 0, 734DC);
    A2 += 1u;
    SLOT_RESET_STORE(SH, SR_VOL_L, A3, 734EC);
    V1 = LW(A1) + A0;
    V0 = SLT(A2, LH(SND_CHANNELS));
    A0 += SND_CHANNEL_BYTES;
    SH(V1 + SR_VOL_R, A3, 73534);
    RIF(V0 != 0, 7344C, 7353C);
    RBLOCK(7353C);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_73550 = PSX_KSPAN(0x73550, 0x73564, 0),
    C_73564 = PSX_KSPAN(0x73564, 0x73574, 1),
    C_73574 = PSX_KSPAN(0x73574, 0x73588, 0),
    C_73588 = PSX_KSPAN(0x73588, 0x73598, 1),
};

/* The slot reset's two entries. */
PSX_ROUTINE(func_80073550) {
    SEQ_WRAPPER(func_80073550, 73550, A0 = SX16(A0), 0x800733D4u, 73564);
}
PSX_ROUTINE(func_80073574) {
    SEQ_WRAPPER(func_80073574, 73574, A0 = SX16(A0), 0x800733D4u, 73588);
}
