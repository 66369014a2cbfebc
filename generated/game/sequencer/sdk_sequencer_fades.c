/* The per-tick steps of a playing sequence's requests: the tempo ramp
 * towards its target (with the tempo turned into the tick step again), the
 * volume fade-out and the volume fade-in. A positive interval makes one
 * unit of change every interval ticks; an interval of 0 or less makes
 * -interval units every tick. The volume is the voice layer's: read and set
 * through its routines. */
#include "sdk_sequencer.h"

/* ---- Tempo ramp ------------------------------------------------------------ */

enum {
    C_72C40 = PSX_KCOST(16, 3),
    C_72C80 = PSX_KCOST(3, 0),
    C_72C8C = PSX_KCOST(1, 0),
    C_72C90 = PSX_KCOST(3, 0),
    C_72C9C = PSX_KCOST(6, 2),
    C_72CB4 = PSX_KCOST(3, 0),
    C_72CC0 = PSX_KCOST(3, 0),
    C_72CCC = PSX_KCOST(3, 0),
    C_72CD8 = PSX_KCOST(6, 2),
    C_72CF0 = PSX_KCOST(5, 0),
    C_72D04 = PSX_KCOST(2, 0),
    C_72D0C = PSX_KCOST(3, 0),
    C_72D18 = PSX_KCOST(5, 0),
    C_72D2C = PSX_KCOST(1, 0),
    C_72D30 = PSX_KCOST(16, 3),
    C_72D70 = PSX_KCOST(1, 0),
    C_72D74 = PSX_KCOST(6, 1),
    C_72D8C = PSX_KCOST(2, 0),
    C_72D94 = PSX_KCOST(4, 1),
    C_72DA4 = PSX_KCOST(5, 2),
    C_72DB8 = PSX_KCOST(16, 4),
    C_72E18 = PSX_KCOST(2, 0),
};

/* One tempo ramp step of the sequence a1 of slot a0 (a leaf). */
PSX_ROUTINE(func_80072C40) {
    PSX_ENTER(func_80072C40);
    BLOCK(72C40);
    A0 = SX16(A0) << 2;
    A1 = SX16(A1) * 0xACu;
    A2 = LW(SND_SEQ_TABLE + A0) + A1;
    V0 = LW(A2 + SR_RAMP_COUNT) - 1u;
    SW(A2 + SR_RAMP_COUNT, V0, 72C70);
    A3 = LH(A2 + SR_RAMP_INTERVAL);
    RIF(!SLT(0, A3), 72CD8, 72C80);
    /* One unit every interval ticks. */
    RBLOCK(72C80);
    PSX_DIVU(V0, A3);
    DIVU_CHECK(A3, 72C8C, 72C90);
    MFHI(V0);
    RIF(V0 != 0, 72E18, 72C9C);
    RBLOCK(72C9C);
    V1 = LW(A2 + SR_TEMPO);
    V0 = LW(A2 + SR_RAMP_TARGET);
    RIF(!(V0 < V1), 72CC0, 72CB4);
    RBLOCK(72CB4);
    SW(A2 + SR_TEMPO, V1 - 1u, 72CBC);
    RGOTO(72D30);
    RBLOCK(72CC0);
    RIF(!(V1 < V0), 72D30, 72CCC);
    RBLOCK(72CCC);
    SW(A2 + SR_TEMPO, V1 + 1u, 72CD4);
    RGOTO(72D30);
    /* -interval units every tick, clamped at the target. */
    RBLOCK(72CD8);
    V1 = LW(A2 + SR_TEMPO);
    V0 = LW(A2 + SR_RAMP_TARGET);
    RIF(!(V0 < V1), 72D0C, 72CF0);
    RBLOCK(72CF0);
    V1 += A3;
    SW(A2 + SR_TEMPO, V1, 72CF4);
    RIF(!(V1 < V0), 72D30, 72D04);
    RBLOCK(72D04);
    SW(A2 + SR_TEMPO, V0, 72D08);
    RGOTO(72D30);
    RBLOCK(72D0C);
    RIF(!(V1 < V0), 72D30, 72D18);
    RBLOCK(72D18);
    V1 -= A3;
    SW(A2 + SR_TEMPO, V1, 72D1C);
    RIF(!(V0 < V1), 72D30, 72D2C);
    RBLOCK(72D2C);
    SW(A2 + SR_TEMPO, V0, 72D2C);
    /* The tick step for the new tempo, never below 1. */
    RBLOCK(72D30);
    PSX_MULT(LW(A2 + SR_TEMPO), LH(A2 + SR_RESOLUTION));
    V1 = 60u * LW(SND_TICK_RATE);
    MFLO(V0);
    V0 *= 10u;
    PSX_DIVU(V0, V1);
    DIVU_CHECK(V1, 72D70, 72D74);
    MFLO(V0);
    SH(A2 + SR_STEP, V0, 72D78);
    V0 = LH(A2 + SR_STEP);
    RIF(SLT(0, V0), 72D94, 72D8C);
    RBLOCK(72D8C);
    V0 = 1;
    SH(A2 + SR_STEP, V0, 72D90);
    /* The ramp ends when its count has run out or the tempo is there. */
    RBLOCK(72D94);
    V0 = LW(A2 + SR_RAMP_COUNT);
    RIF(V0 == 0, 72DB8, 72DA4);
    RBLOCK(72DA4);
    V1 = LW(A2 + SR_TEMPO);
    V0 = LW(A2 + SR_RAMP_TARGET);
    RIF(V1 != V0, 72E18, 72DB8);
    RBLOCK(72DB8);
    V1 = LW(SND_SEQ_TABLE + A0) + A1;
    seq_flags_and(ctx, V1, ~RQF_RAMP, G(72DD0));
    V1 = LW(SND_SEQ_TABLE + A0) + A1;
    V0 = seq_flags_and(ctx, V1, ~RQF_RAMP2, G(72DF4));
    RBLOCK(72E18);
    RETURN();
}

/* ---- Volume fade-out ------------------------------------------------------ */

enum {
    C_72E20 = PSX_KCOST(29, 3),
    C_72E94 = PSX_KCOST(3, 0),
    C_72EA0 = PSX_KCOST(1, 0),
    C_72EA4 = PSX_KCOST(3, 1),
    C_72EB0 = PSX_KCOST(2, 0),
    C_72EB8 = PSX_KCOST(6, 1),
    C_72ED0 = PSX_KCOST(6, 0),
    C_72F08 = PSX_KCOST(4, 1),
    C_72F18 = PSX_KCOST(4, 1),
    C_72F28 = PSX_KCOST(3, 0),
    C_72F34 = PSX_KCOST(4, 1),
    C_72F44 = PSX_KCOST(6, 1),
    C_72F5C = PSX_KCOST(6, 0),
    C_72F90 = PSX_KCOST(6, 3),
    C_72FA8 = PSX_KCOST(3, 0),
    C_72FB4 = PSX_KCOST(7, 0),
    C_72FD0 = PSX_KCOST(4, 0),
    C_72FE4 = PSX_KCOST(2, 0),
    C_72FEC = PSX_KCOST(5, 0),
    C_7300C = PSX_KCOST(10, 2),
    C_7303C = PSX_KCOST(5, 0),
    C_73080 = PSX_KCOST(10, 2),
    C_730B0 = PSX_KCOST(4, 1),
    C_730C0 = PSX_KCOST(4, 1),
    C_730D0 = PSX_KCOST(11, 2),
    C_730FC = PSX_KCOST(10, 1),
    C_73124 = PSX_KCOST(9, 6),
};

/* One fade-out tick of the sequence a1 of slot a0: s4, s3 the arguments
 * as received, s2 the slot's table word address, s0 the record, s1 the
 * key. */
PSX_ROUTINE(func_80072E20) {
    PSX_ENTER(func_80072E20);
    BLOCK(72E20);
    SP -= 64u;
    SW(SP + 48u, S2, 72E24);
    SW(SP + 44u, S1, 72E28);
    SW(SP + 56u, S4, 72E2C);
    SW(SP + 60u, RA, 72E30);
    SW(SP + 52u, S3, 72E34);
    SW(SP + 40u, S0, 72E38);
    S4 = A0;
    S3 = A1;
    S2 = SND_SEQ_TABLE + (SX16(A0) << 2);
    S0 = LW(S2) + SND_CHANNEL_BYTES * SX16(A1);
    S1 = SEQ_KEY(A0, A1);
    V0 = LW(S0 + SR_FADE_COUNT) - 1u;
    SW(S0 + SR_FADE_COUNT, V0, 72E80);
    A3 = LH(S0 + SR_FADE_INTERVAL);
    RIF(!SLT(0, A3), 72F34, 72E94);
    RBLOCK(72E94);
    PSX_DIVU(V0, A3);
    DIVU_CHECK(A3, 72EA0, 72EA4);
    MFHI(V0);
    V1 = LH(S0 + SR_FADE_GATE);
    RIF(V0 != 0, 730FC, 72EB0);
    RBLOCK(72EB0);
    RIF(!SLT(0, V1), 730B0, 72EB8);
    RBLOCK(72EB8);
    V0 = LHU(S0 + SR_FADE_AMOUNT) - 1u;
    SH(S0 + SR_FADE_AMOUNT, V0, 72EC0);
    RIF((V0 & 0x8000u) != 0, 7303C, 72ED0);
    RBLOCK(72ED0);
    A0 = S1;
    A1 = SP + 16u;
    A2 = SP + 18u;
    RCALL(F_CHANNEL_VOLUME_GET, 72F08);
    V0 = LHU(SP + 16u);
    RIF(V0 == 0, 72FEC, 72F18);
    RBLOCK(72F18);
    V1 = LHU(SP + 18u);
    RIF(V1 == 0, 72FEC, 72F28);
    RBLOCK(72F28);
    A1 = (V0 - 1u) & 0xFFFFu;
    A2 = (V1 - 1u) & 0xFFFFu;
    RGOTO(72FD0);
    RBLOCK(72F34);
    V1 = LH(S0 + SR_FADE_GATE);
    RIF(!SLT(0, V1), 730B0, 72F44);
    RBLOCK(72F44);
    V0 = LHU(S0 + SR_FADE_AMOUNT) + A3;
    SH(S0 + SR_FADE_AMOUNT, V0, 72F4C);
    RIF((V0 & 0x8000u) != 0, 7303C, 72F5C);
    RBLOCK(72F5C);
    A0 = S1;
    A1 = SP + 16u;
    A2 = SP + 18u;
    RCALL(F_CHANNEL_VOLUME_GET, 72F90);
    V0 = LHU(SP + 16u);
    V1 = LHU(SP + 18u);
    A3 = 0u - LH(S0 + SR_FADE_INTERVAL);
    RIF(SLT(V0, A3), 72FEC, 72FA8);
    RBLOCK(72FA8);
    RIF(SLT(V1, A3), 72FEC, 72FB4);
    RBLOCK(72FB4);
    A1 = (V0 - A3) & 0xFFFFu;
    A2 = (V1 - A3) & 0xFFFFu;
    /* The next volume pair, not pushed to the sounding voices. */
    RBLOCK(72FD0);
    A0 = S1;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 72FE4);
    RGOTO(730B0);
    /* A step below zero: silence, and the fade ends. */
    RBLOCK(72FEC);
    A0 = S1;
    A1 = 0;
    A2 = 0;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 7300C);
    V1 = LW(S2) + SND_CHANNEL_BYTES * SX16(S3);
    seq_flags_and(ctx, V1, ~RQF_FADE_OUT, G(73030));
    RGOTO(730B0);
    /* The amount ran out: silence, and the fade ends. */
    RBLOCK(7303C);
    A0 = S1;
    A1 = 0;
    A2 = 0;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 73080);
    V1 = LW(S2) + SND_CHANNEL_BYTES * SX16(S3);
    seq_flags_and(ctx, V1, ~RQF_FADE_OUT, G(730A4));
    RBLOCK(730B0);
    RIF(LW(S0 + SR_FADE_COUNT) == 0, 730D0, 730C0);
    RBLOCK(730C0);
    RIF(LH(S0 + SR_FADE_AMOUNT) != 0, 730FC, 730D0);
    RBLOCK(730D0);
    V1 = LW(S2) + SND_CHANNEL_BYTES * SX16(S3);
    seq_flags_and(ctx, V1, ~RQF_FADE_OUT, G(730F4));
    /* The volume pair lands in the fade volume pair. */
    RBLOCK(730FC);
    A0 = S1;
    A1 = S0 + SR_FADE_L;
    A2 = S0 + SR_FADE_R;
    RCALL(F_CHANNEL_VOLUME_GET, 73124);
    RA = LW(SP + 60u);
    S4 = LW(SP + 56u);
    S3 = LW(SP + 52u);
    S2 = LW(SP + 48u);
    S1 = LW(SP + 44u);
    S0 = LW(SP + 40u);
    SP += 64u;
    RETURN();
}

/* ---- Volume fade-in ------------------------------------------------------- */

enum {
    C_73598 = PSX_KCOST(30, 3),
    C_73610 = PSX_KCOST(3, 0),
    C_7361C = PSX_KCOST(1, 0),
    C_73620 = PSX_KCOST(3, 0),
    C_7362C = PSX_KCOST(3, 1),
    C_73638 = PSX_KCOST(7, 1),
    C_73654 = PSX_KCOST(6, 0),
    C_73684 = PSX_KCOST(5, 1),
    C_73698 = PSX_KCOST(4, 1),
    C_736A8 = PSX_KCOST(8, 0),
    C_736C8 = PSX_KCOST(6, 0),
    C_736F0 = PSX_KCOST(10, 2),
    C_73718 = PSX_KCOST(6, 0),
    C_73754 = PSX_KCOST(7, 2),
    C_73770 = PSX_KCOST(3, 1),
    C_7377C = PSX_KCOST(9, 1),
    C_737AC = PSX_KCOST(4, 1),
    C_737BC = PSX_KCOST(6, 3),
    C_737D4 = PSX_KCOST(4, 0),
    C_737E4 = PSX_KCOST(7, 0),
    C_73800 = PSX_KCOST(4, 0),
    C_73810 = PSX_KCOST(2, 0),
    C_73818 = PSX_KCOST(6, 0),
    C_73838 = PSX_KCOST(10, 2),
    C_73868 = PSX_KCOST(6, 0),
    C_7388C = PSX_KCOST(7, 2),
    C_738A8 = PSX_KCOST(4, 1),
    C_738B8 = PSX_KCOST(4, 1),
    C_738C8 = PSX_KCOST(14, 2),
    C_73900 = PSX_KCOST(10, 0),
    C_73930 = PSX_KCOST(10, 7),
};

/* One fade-in tick of the sequence a1 of slot a0: s5, s4 the arguments as
 * received, s3 the slot's table word address, s2 the record's offset, s1
 * the record, s0 the key where the volume was read. */
PSX_ROUTINE(func_80073598) {
    PSX_ENTER(func_80073598);
    BLOCK(73598);
    SP -= 72u;
    SW(SP + 52u, S3, 7359C);
    SW(SP + 48u, S2, 735A0);
    SW(SP + 60u, S5, 735A4);
    SW(SP + 64u, RA, 735A8);
    SW(SP + 56u, S4, 735AC);
    SW(SP + 44u, S1, 735B0);
    SW(SP + 40u, S0, 735B4);
    S5 = A0;
    S4 = A1;
    S3 = SND_SEQ_TABLE + (SX16(A0) << 2);
    S2 = SND_CHANNEL_BYTES * SX16(A1);
    S1 = LW(S3) + S2;
    V0 = LW(S1 + SR_FADE_COUNT) - 1u;
    SW(S1 + SR_FADE_COUNT, V0, 735F8);
    A2 = V1 = LH(S1 + SR_FADE_INTERVAL);
    RIF(!SLT(0, V1), 73770, 73610);
    RBLOCK(73610);
    PSX_DIVU(V0, A2);
    DIVU_CHECK(A2, 7361C, 73620);
    MFHI(V0);
    RIF(V0 != 0, 73900, 7362C);
    RBLOCK(7362C);
    RIF(!SLT(0, LH(S1 + SR_FADE_GATE)), 738A8, 73638);
    RBLOCK(73638);
    V0 = LHU(S1 + SR_FADE_AMOUNT) - 1u;
    SH(S1 + SR_FADE_AMOUNT, V0, 73640);
    RIF((V0 & 0x8000u) != 0, 73718, 73654);
    RBLOCK(73654);
    S0 = SEQ_KEY(S5, S4);
    A0 = S0;
    A1 = SP + 16u;
    A2 = SP + 18u;
    RCALL(F_CHANNEL_VOLUME_GET, 73684);
    V0 = LHU(SP + 16u) + 1u;
    RIF(SLT(127, V0), 736C8, 73698);
    RBLOCK(73698);
    V1 = LHU(SP + 18u) + 1u;
    RIF(SLT(127, V1), 736C8, 736A8);
    RBLOCK(736A8);
    A1 = V0 & 0xFFFFu;
    A2 = V1 & 0xFFFFu;
    RGOTO(73800);
    /* A step above 0x7F: full volume, and the fade ends. */
    RBLOCK(736C8);
    A0 = SEQ_KEY(S5, S4);
    A1 = 0x7Fu;
    A2 = 0x7Fu;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 736F0);
    V1 = SEQ_REC(S5, S4);
    seq_flags_and(ctx, V1, ~RQF_FADE_IN, G(73710));
    RGOTO(738A8);
    /* The amount ran out: full volume, and the fade ends. */
    RBLOCK(73718);
    A0 = SEQ_KEY(S5, S4);
    A1 = 0x7Fu;
    A2 = 0x7Fu;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 73754);
    V1 = LW(S3) + S2;
    seq_flags_and(ctx, V1, ~RQF_FADE_IN, G(73768));
    RGOTO(738A8);
    RBLOCK(73770);
    RIF(!SLT(0, LH(S1 + SR_FADE_GATE)), 738A8, 7377C);
    /* The amount is stored, then the volume read before its sign counts. */
    RBLOCK(7377C);
    SH(S1 + SR_FADE_AMOUNT, LHU(S1 + SR_FADE_AMOUNT) + V1, 73784);
    S0 = SEQ_KEY(S5, S4);
    A0 = S0;
    A1 = SP + 16u;
    A2 = SP + 18u;
    RCALL(F_CHANNEL_VOLUME_GET, 737AC);
    A0 = S0;
    RIF(SLT(LH(S1 + SR_FADE_AMOUNT), 0), 73868, 737BC);
    RBLOCK(737BC);
    V0 = LHU(SP + 16u);
    T0 = LHU(SP + 18u);
    A0 = V1 = LH(S1 + SR_FADE_INTERVAL);
    RIF(SLT(127, V0 - V1), 73818, 737D4);
    RBLOCK(737D4);
    RIF(SLT(127, T0 - V1), 73818, 737E4);
    RBLOCK(737E4);
    A1 = (V0 - V1) & 0xFFFFu;
    A2 = (T0 - V1) & 0xFFFFu;
    /* The next volume pair, not pushed to the sounding voices. */
    RBLOCK(73800);
    A0 = S0;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 73810);
    RGOTO(738A8);
    RBLOCK(73818);
    A0 = S0;
    A1 = 0x7Fu;
    A2 = 0x7Fu;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 73838);
    V1 = SEQ_REC(S5, S4);
    seq_flags_and(ctx, V1, ~RQF_FADE_IN, G(73860));
    RGOTO(738A8);
    RBLOCK(73868);
    A1 = 0x7Fu;
    A2 = 0x7Fu;
    A3 = 0;
    RCALL(F_CHANNEL_VOLUME, 7388C);
    V1 = LW(S3) + S2;
    seq_flags_and(ctx, V1, ~RQF_FADE_IN, G(738A0));
    RBLOCK(738A8);
    RIF(LW(S1 + SR_FADE_COUNT) == 0, 738C8, 738B8);
    RBLOCK(738B8);
    RIF(LH(S1 + SR_FADE_AMOUNT) != 0, 73900, 738C8);
    RBLOCK(738C8);
    V1 = SEQ_REC(S5, S4);
    seq_flags_and(ctx, V1, ~RQF_FADE_IN, G(738F8));
    /* The volume pair lands in the fade volume pair. */
    RBLOCK(73900);
    A0 = SEQ_KEY(S5, S4);
    A1 = S1 + SR_FADE_L;
    A2 = S1 + SR_FADE_R;
    RCALL(F_CHANNEL_VOLUME_GET, 73930);
    RA = LW(SP + 64u);
    S5 = LW(SP + 60u);
    S4 = LW(SP + 56u);
    S3 = LW(SP + 52u);
    S2 = LW(SP + 48u);
    S1 = LW(SP + 44u);
    S0 = LW(SP + 40u);
    SP += 72u;
    RETURN();
}
