/* The voice layer's groundwork: a slot's sample data moved into sound RAM
 * piece by piece, the selection of a slot and program, the allocation of a
 * voice, and the set-up of a keyed voice (sample address, envelope, pitch,
 * volumes, reverb, the noise voice) in its shadow registers and the pending
 * masks; the tone pitch and a voice's pitch bend. */
#include "sdk_sound.h"

/* ---- Piecewise sample data transfer ---------------------------------------------- */

enum {
    C_69404 = PSX_KCOST(14, 0),
    C_69438 = PSX_KCOST(4, 1),
    C_69448 = PSX_KCOST(4, 1),
    C_69458 = PSX_KCOST(10, 1),
    C_69498 = PSX_KCOST(6, 1),
    C_694B0 = PSX_KCOST(5, 1),
    C_694C4 = PSX_KCOST(2, 0),
    C_694CC = PSX_KCOST(2, 0),
    C_694D4 = PSX_KCOST(8, 1),
    C_694F8 = PSX_KCOST(3, 0),
    C_69504 = PSX_KCOST(5, 1),
    C_69518 = PSX_KCOST(2, 0),
    C_69524 = PSX_KCOST(10, 0),
    C_6954C = PSX_KCOST(10, 6),
};

/* a1 bytes at a0 for slot a2 (opened, state 2): the first piece points the
 * library's transfer at the slot's sound RAM, each piece goes on behind the
 * last; v0 = -2 while more is expected, the slot (now ready, state 1) on
 * the last piece, -1 for a refused call (a bad slot, or another slot while
 * a transfer is under way). */
PSX_ROUTINE(func_80069404) {
    PSX_ENTER(func_80069404);
    BLOCK(69404);
    SP -= 40u;
    SW(SP + 32u, S4, 69408);
    SW(SP + 28u, S3, 6940C);
    SW(SP + 36u, RA, 69410);
    SW(SP + 24u, S2, 69414);
    SW(SP + 20u, S1, 69418);
    SW(SP + 16u, S0, 6941C);
    S0 = A0;
    S1 = A1;
    S2 = SX16(A2);
    S3 = A2 & 0xFFFFu;
    RIF(S3 > 16u, 694C4, 69438);
    RBLOCK(69438);
    RIF(LBU(SND_SLOT_STATE + S2) != 2u, 694C4, 69448);
    RBLOCK(69448);
    RIF(LW(SND_XFER_LEFT) != 0, 694B0, 69458);
    RBLOCK(69458);
    SH(SND_XFER_SLOT, S2, 69464);
    SW(SND_XFER_LEFT, LW(SND_SLOT_SIZE + 4u * S2), 69478);
    A0 = 0;
    RCALL(K_SPU_XFER_MODE, 69498);
    A0 = LW(SND_SLOT_ADDR + 4u * S2);
    RCALL(K_SPU_XFER_ADDR, 694B0);
    S3 = LH(SND_XFER_SLOT);
    RIF(S3 == S2, 694D4, 694C4);
    RBLOCK(694C4);
    A0 = 0;
    RCALL(K_SPU_XFER_WAIT, 694CC);
    V0 = 0xFFFFFFFFu;
    RGOTO(6954C);
    RBLOCK(694D4);
    S4 = S1;
    V0 = LW(SND_XFER_LEFT);
    if (V0 < S4) S4 = V0;
    A0 = 1;
    RCALL(K_SPU_XFER_WAIT, 694F8);
    A0 = S0;
    A1 = S4;
    RCALL(K_SPU_WRITE, 69504);
    V0 = LW(SND_XFER_LEFT) - S4;
    SW(SND_XFER_LEFT, V0, 69510);
    RIF(V0 == 0, 69524, 69518);
    RBLOCK(69518);
    V0 = 0xFFFFFFFEu;
    RGOTO(6954C);
    RBLOCK(69524);
    SH(SND_XFER_SLOT, 0xFFFFu, 6952C);
    SW(SND_XFER_LEFT, 0, 69530);
    SB(SND_SLOT_STATE + S3, 1, 6953C);
    V0 = S3;
    RBLOCK(6954C);
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* ---- Slot and program selection ------------------------------------------------------ */

enum {
    C_6E7A4 = PSX_KCOST(4, 0),
    C_6E7B4 = PSX_KCOST(5, 1),
    C_6E7C8 = PSX_KCOST(5, 1),
    C_6E7DC = PSX_KCOST(28, 4),
    C_6E870 = PSX_KCOST(2, 0),
};

/* Slot a0 (its low half, 0..15, in state 1) and program a1 (below the
 * program limit, signed) become the current ones: the slot's tables, the
 * slot, program and tone block bytes of the request. v0 = 0, or -1 with
 * nothing written; a2, a3 = the entry's a0, a1. */
PSX_ROUTINE(func_8006E7A4) {
    PSX_ENTER(func_8006E7A4);
    BLOCK(6E7A4);
    A2 = A0;
    A3 = A1;
    V0 = A0 & 0xFFF0u;
    RIF(V0 != 0, 6E870, 6E7B4);
    RBLOCK(6E7B4);
    V1 = SX16(A0);
    RIF(LBU(SND_SLOT_STATE + V1) != 1u, 6E870, 6E7C8);
    RBLOCK(6E7C8);
    T0 = SX16(A1);
    RIF(!SLT(T0, LH(SND_PROGRAM_LIMIT)), 6E870, 6E7DC);
    RBLOCK(6E7DC);
    T1 = LW(SND_SLOT_HEADERS + 4u * V1);
    T2 = LW(SND_SLOT_PROGRAMS + 4u * V1);
    T3 = LW(SND_SLOT_TONES + 4u * V1);
    SB(RQ_SLOT, A2, 6E804);
    SB(RQ_PROGRAM, A3, 6E80C);
    SW(SND_TONES, T3, 6E814);
    SW(SND_HEADER, T1, 6E81C);
    SW(SND_PROGRAMS, T2, 6E824);
    SB(RQ_BLOCK, LBU(T2 + 16u * T0 + 8u), 6E838);
    V0 = 0;
    RETURN();
    RBLOCK(6E870);
    V0 = 0xFFFFFFFFu;
    RETURN();
}

/* ---- Voice allocation -------------------------------------------------------------------- */

enum {
    C_69574 = PSX_KCOST(16, 2),
    C_695B4 = PSX_KCOST(8, 2),
    C_695D4 = PSX_KCOST(2, 0),
    C_695DC = PSX_KCOST(30, 4),
    C_69654 = PSX_KCOST(4, 1),
    C_69664 = PSX_KCOST(12, 1),
    C_69694 = PSX_KCOST(4, 0),
    C_696A4 = PSX_KCOST(2, 0),
    C_696AC = PSX_KCOST(8, 1),
    C_697A0 = PSX_KCOST(13, 2),
    C_697E8 = PSX_KCOST(4, 0),
    C_697F8 = PSX_KCOST(8, 2),
};

/* The voice a new sound takes: the first free silent voice; else the one of
 * the lowest priority not above the request's, the lowest envelope level,
 * then the greatest age (read signed in the tie). The chosen voice gets age
 * 0 and the request's priority, every managed voice ages by one, and taking
 * the noise voice turns noise off for all. v0 = the voice, or a number not
 * below the voice count (the count, or 99) with nothing written. */
PSX_ROUTINE(func_80069574) {
    PSX_ENTER(func_80069574);
    BLOCK(69574);
    SP -= 40u;
    SW(SP + 32u, S0, 69578);
    SW(SP + 36u, RA, 6957C);
    T0 = 99; /* free voice */
    T1 = 99; /* best voice */
    T2 = LBU(RQ_PRIORITY); /* bound */
    T3 = 0xFFFFu; /* best level */
    T4 = 0; /* best age */
    T5 = 0; /* candidates */
    A0 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 69654, 695B4);
    RBLOCK(695B4);
    V1 = SND_VOICE(A0 & 0xFFu);
    T6 = LHU(V1 + VR_LEVEL);
    RIF(LBU(V1 + VR_STATE) != 0 || T6 != 0, 695DC, 695D4);
    RBLOCK(695D4);
    T0 = A0;
    RGOTO(69654);
    RBLOCK(695DC);
    T7 = LH(V1 + VR_PRIORITY);
    T8 = T2 & 0xFFFFu;
    if (SLT(T7, T8)) {
        T2 = T7;
        T1 = A0;
        T3 = T6;
        T4 = LHU(V1 + VR_AGE);
        T5 = 1;
    } else if (T7 == T8) {
        T5 += 1u;
        if (T6 < (T3 & 0xFFFFu)) {
            T3 = T6;
            T4 = LHU(V1 + VR_AGE);
            T1 = A0;
        } else if (T6 == (T3 & 0xFFFFu) && SLT(T4, LH(V1 + VR_AGE))) {
            T4 = LH(V1 + VR_AGE);
            T1 = A0;
        }
    }
    A0 += 1u;
    RIF((A0 & 0xFFu) < LBU(SND_VOICE_COUNT), 695B4, 69654);
    RBLOCK(69654);
    S0 = T0;
    RIF((T0 & 0xFFu) != 99u, 69694, 69664);
    RBLOCK(69664);
    S0 = (T5 & 0xFFu) == 0 ? LBU(SND_VOICE_COUNT) : T1;
    RBLOCK(69694);
    V1 = LBU(SND_VOICE_COUNT);
    RIF((S0 & 0xFFu) >= V1, 697F8, 696A4);
    /* Every managed voice ages by one. */
    RBLOCK(696A4);
    A0 = 0;
    RBLOCK(696AC);
    SH(SND_VOICE(A0) + VR_AGE, LHU(SND_VOICE(A0) + VR_AGE) + 1u, 696BC);
    A0 += 1u;
    RIF(A0 < V1, 696AC, 697A0);
    RBLOCK(697A0);
    A1 = SND_VOICE(S0 & 0xFFu);
    SH(A1 + VR_AGE, 0, 697B0);
    SH(A1 + VR_PRIORITY, LBU(RQ_PRIORITY), 697BC);
    RIF(LBU(A1 + VR_STATE) != 2u, 697F8, 697E8);
    RBLOCK(697E8);
    A0 = 0;
    A1 = 0x00FFFFFFu;
    RCALL(K_SPU_NOISE_MODE, 697F8);
    V0 = S0 & 0xFFu;
    RA = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 40u;
    RETURN();
}

/* ---- Voice set-up for a keyed note ------------------------------------------------------- */

enum {
    C_69D00 = PSX_KCOST(14, 4),
    C_69D38 = PSX_KCOST(8, 2),
    C_69D58 = PSX_KCOST(40, 12),
};

/* The current voice's sample start address (from the program table by the
 * sample number), its envelope pair (plus the envelope-2 offset), a level
 * of 0x7FFF, and its bit cleared in all 16 silence history words. */
PSX_ROUTINE(func_80069D00) {
    PSX_ENTER(func_80069D00);
    BLOCK(69D00);
    SP -= 8u;
    SH(SND_CUR_SHADOW, LH(SND_CUR_VOICE) << 3, 69D10);
    SH(SND_CUR_TONE_ENTRY, (LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE), 69D24);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_LEVEL, 0x7FFFu, 69D30);
    V1 = 0;
    RBLOCK(69D38);
    A0 = SND_SILENCE + 4u * V1;
    SW(A0, LW(A0) & ~(1u << (LH(SND_CUR_VOICE) & 31u)), 69D48);
    V1 += 1u;
    RIF(V1 < 16u, 69D38, 69D58);
    RBLOCK(69D58);
    /* Samples 2k+1 and 2k+2 start at halves +0x0C and +0x0E of program k. */
    V1 = LH(RQ_SAMPLE);
    A0 = LW(SND_PROGRAMS) + 16u * (uint32_t)((int32_t)(V1 - 1u) / 2);
    A1 = LHU(A0 + ((V1 & 1u) ? 0x0Cu : 0x0Eu));
    A2 = 0x8009E0F0u + 2u * LHU(SND_CUR_SHADOW);
    SH(A2 + 6u, A1, 69D90);
    A3 = SND_DIRTY(LH(SND_CUR_VOICE));
    SB(A3, LBU(A3) | 8u, 69DA0);
    T0 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    SH(A2 + 8u, LHU(T0 + 0x10u), 69DD0);
    SH(A2 + 0xAu, (LHU(T0 + 0x12u) + LHU(SND_ENV2_OFFSET)) & 0xFFFFu, 69E00);
    A3 = SND_DIRTY(LH(SND_CUR_VOICE));
    SB(A3, LBU(A3) | 0x30u, 69E14);
    SP += 8u;
    RETURN();
}

/* The pitch table's value for a semitone row and a column, shifted by the
 * octave q - 5 (left for higher octaves, right for lower ones). */
static inline uint32_t snd_octave_pitch(CPUState* ctx, uint32_t index, uint32_t q) {
    uint32_t p = LHU(SND_PITCH_TABLE + 2u * index);
    const uint32_t k = SX16(q - 5u);
    if (SLT(0, k))
        p <<= k & 31u;
    else if (SLT(k, 0))
        p >>= (0u - k) & 31u;
    return p & 0xFFFFu;
}

enum { C_6A5D8 = PSX_KCOST(47, 4) };

/* v0 = the pitch of the request's note: the semitone from the centre note,
 * the column from the centre fine (at most 15), the octave as a shift. */
PSX_ROUTINE(func_8006A5D8) {
    PSX_ENTER(func_8006A5D8);
    BLOCK(6A5D8);
    V1 = SX16(LBU(RQ_NOTE) + 60u - LBU(RQ_CENTRE));
    A0 = DIVS_12(V1);
    A1 = V1 - 12u * A0;
    A2 = LBU(RQ_CENTRE_FINE) >> 3;
    if (A2 > 15u) A2 = 15;
    V0 = snd_octave_pitch(ctx, 16u * A1 + A2, A0);
    RETURN();
}

/* Bits of the voice v in the two halves of a mask, into lo and hi. */
static inline void snd_voice_bits(uint32_t v, uint32_t* lo, uint32_t* hi) {
    *lo = VBIT_LO(v);
    *hi = VBIT_HI(v);
}

/* The reverb halves: the voice's bits set when the tone asks for reverb
 * (mode bit 2), else cleared. Stores from pc on. */
static void snd_reverb_bits(CPUState* ctx, uint32_t lo, uint32_t hi, uint32_t pc) {
    if (LBU(RQ_MODE) & 4u) {
        SHP(SND_REVERB_LO, LHU(SND_REVERB_LO) | lo, pc);
        SHP(SND_REVERB_HI, LHU(SND_REVERB_HI) | hi, pc + 8u);
    } else {
        SHP(SND_REVERB_LO, LHU(SND_REVERB_LO) & ~lo, pc);
        SHP(SND_REVERB_HI, LHU(SND_REVERB_HI) & ~hi, pc + 8u);
    }
}

/* The three pan stages (tone, program, note pan) and the mono rule. */
static void snd_note_pans(CPUState* ctx, uint32_t* l, uint32_t* r) {
    snd_pan_stage(ctx, LBU(RQ_TONE_PAN), l, r);
    snd_pan_stage(ctx, LBU(RQ_PROG_PAN), l, r);
    snd_pan_stage(ctx, LBU(RQ_PAN), l, r);
    snd_mono(ctx, l, r);
}

enum { C_69810 = PSX_KCOST(150, 20) };

/* a1 = the pitch of the current voice; its volumes from velocity, slot,
 * program and tone volumes and the channel's pair (not for a direct note),
 * the three pans and a square law (127 everywhere gives 0x3FFF); the
 * voice keyed by a note-on, its reverb bits and its key-on queued. */
PSX_ROUTINE(func_80069810) {
    PSX_ENTER(func_80069810);
    BLOCK(69810);
    SP -= 16u;
    {
        const uint32_t v = LH(SND_CUR_VOICE);
        const uint32_t g = LBU(LW(SND_HEADER) + 0x18u);
        uint32_t x = DIVS_16129(MUL(LBU(RQ_VELOCITY), (g << 14) - g));
        x = DIVU_16129(MUL(MUL(LBU(RQ_PROG_VOL), x), LBU(RQ_TONE_VOL)));
        const uint32_t id = LH(SND_LAST_CHANNEL);
        const uint32_t table = LW(SND_SEQ_TABLE + 4u * (id & 0xFFu));
        uint32_t vl = x, vr = x;
        if (id != SND_DIRECT_CHANNEL) {
            const uint32_t rec = table + SND_CHANNEL_BYTES * ((id >> 8) & 0xFFu);
            vl = DIVU_127(MULU(x, LHU(rec + 0x74u)));
            vr = DIVU_127(MULU(x, LHU(rec + 0x76u)));
        }
        snd_note_pans(ctx, &vl, &vr);
        vl = DIVU_16383(MULU(vl, vl));
        vr = DIVU_16383(MULU(vr, vr));
        const uint32_t shadow = 0x8009E0F0u + 2u * ((v << 3) & 0xFFFFu);
        SH(shadow + 4u, A1, 69A40);
        SH(shadow + 0u, vl, 69A44);
        SH(shadow + 2u, vr, 69A48);
        SB(SND_DIRTY(v), LBU(SND_DIRTY(v)) | 7u, 69A58);
        SH(SND_VOICE(v) + VR_PITCH, A1, 69A64);
        SB(SND_VOICE(v) + VR_STATE, 1, 69A6C);
        uint32_t lo, hi;
        snd_voice_bits(v, &lo, &hi);
        snd_reverb_bits(ctx, lo, hi, G(69B40));
        const uint32_t kon_lo = LHU(SND_KON_LO) | lo;
        SH(SND_KON_LO, kon_lo, 69C60);
        SH(SND_KOFF_LO, LHU(SND_KOFF_LO) & ~kon_lo, 69C70);
        const uint32_t kon_hi = LHU(SND_KON_HI) | hi;
        SH(SND_KON_HI, kon_hi, 69CA0);
        SH(SND_KOFF_HI, LHU(SND_KOFF_HI) & ~kon_hi, 69CB0);
    }
    SP += 16u;
    RETURN();
}

enum {
    C_69F3C = PSX_KCOST(110, 16),
    C_6A300 = PSX_KCOST(7, 2),
    C_6A31C = PSX_KCOST(35, 6),
};

/* a0's low byte = the voice that plays the request's tone on the noise
 * generator: volumes from the channel's pair (also for a direct note),
 * program and tone volumes and the pans, no square law; the noise clock
 * from the note's distance to the centre note; the voice marked as the one
 * noise voice, keyed on, and noise mode on for it alone. */
PSX_ROUTINE(func_80069F3C) {
    PSX_ENTER(func_80069F3C);
    BLOCK(69F3C);
    SP -= 8u;
    T9 = A0 & 0xFFu;
    T8 = LHU(LW(SND_REGS_PTR) + 0x1AAu);
    {
        const uint32_t id = LH(SND_LAST_CHANNEL);
        const uint32_t rec = SND_CHANNEL_RECORD(id);
        const uint32_t pv = LBU(RQ_PROG_VOL), tv = LBU(RQ_TONE_VOL);
        uint32_t vl = DIVU_127(MULU(DIVU_127(MULU(LHU(rec + 0x74u) * 129u, pv)), tv));
        uint32_t vr = DIVU_127(MULU(DIVU_127(MULU(LHU(rec + 0x76u) * 129u, pv)), tv));
        snd_note_pans(ctx, &vl, &vr);
        const uint32_t clock = ((LBU(RQ_NOTE) - LBU(RQ_CENTRE)) << 8) & 0x3F00u;
        SH(LW(SND_REGS_PTR) + 0x1AAu, (T8 & 0xC0FFu) | clock, 6A250);
        SH(SND_SHADOW(T9) + 2u, vr, 6A260);
        SH(SND_SHADOW(T9) + 0u, vl, 6A264);
        SB(SND_DIRTY(T9), LBU(SND_DIRTY(T9)) | 3u, 6A274);
        SH(SND_VOICE(T9) + VR_PITCH, 10, 6A284);
    }
    V1 = 0;
    RIF(!SLT(0, LBU(SND_VOICE_COUNT)), 6A31C, 6A300);
    RBLOCK(6A300);
    A0 = SND_VOICE(V1) + VR_STATE;
    SB(A0, LBU(A0) & 1u, 6A30C);
    V1 += 1u;
    RIF(SLT(SX16(V1), LBU(SND_VOICE_COUNT)), 6A300, 6A31C);
    RBLOCK(6A31C);
    SB(SND_VOICE(T9) + VR_STATE, 2, 6A320);
    {
        uint32_t lo, hi;
        snd_voice_bits(T9, &lo, &hi);
        const uint32_t kon_lo = LHU(SND_KON_LO) | lo, kon_hi = LHU(SND_KON_HI) | hi;
        SH(SND_KON_LO, kon_lo, 6A350);
        SH(SND_KON_HI, kon_hi, 6A354);
        SH(SND_KOFF_LO, LHU(SND_KOFF_LO) & ~kon_lo, 6A364);
        SH(SND_KOFF_HI, LHU(SND_KOFF_HI) & ~kon_hi, 6A374);
        snd_reverb_bits(ctx, lo, hi, G(6A390));
        const uint32_t base = LW(SND_REGS_PTR);
        SH(base + 0x194u, lo, 6A3F4);
        SH(base + 0x196u, hi, 6A3F8);
    }
    SP += 8u;
    RETURN();
}

/* ---- Noise voice key-on ----------------------------------------------------------------------- */

enum {
    C_6A418 = PSX_KCOST(20, 1),
    C_6A470 = PSX_KCOST(7, 2),
    C_6A48C = PSX_KCOST(40, 5),
};

/* Voice a0 (its low byte, unchecked) as the noise voice with the volume
 * pair a1, a2 in register format: the noise mark taken from every other
 * managed voice, key-on queued (every pending key-on drops its key-off),
 * noise mode on for this voice alone. v0 = the new key-off high half. */
PSX_ROUTINE(func_8006A418) {
    PSX_ENTER(func_8006A418);
    BLOCK(6A418);
    SP -= 8u;
    A3 = A0;
    T0 = A0 & 0xFFu;
    SH(SND_SHADOW(T0) + 2u, A2, 6A42C);
    SH(SND_SHADOW(T0) + 0u, A1, 6A430);
    SB(SND_DIRTY(T0), LBU(SND_DIRTY(T0)) | 3u, 6A440);
    T1 = VBIT_LO(T0);
    T2 = VBIT_HI(T0);
    SH(SND_VOICE(T0) + VR_PITCH, 10, 6A460);
    V1 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6A48C, 6A470);
    RBLOCK(6A470);
    A0 = SND_VOICE(V1) + VR_STATE;
    SB(A0, LBU(A0) & 1u, 6A47C);
    V1 += 1u;
    RIF((V1 & 0xFFFFu) < LBU(SND_VOICE_COUNT), 6A470, 6A48C);
    RBLOCK(6A48C);
    SB(SND_VOICE(T0) + VR_STATE, 2, 6A490);
    SH(SND_VOICE(T0) + VR_AGE, 0, 6A494);
    T1 |= LHU(SND_KON_LO);
    T3 = LHU(SND_KON_HI) | T2;
    SH(SND_KON_LO, T1, 6A4B0);
    SH(SND_KON_HI, T3, 6A4B4);
    SH(SND_KOFF_LO, LHU(SND_KOFF_LO) & ~T1, 6A4C4);
    V0 = LHU(SND_KOFF_HI) & ~T3 & 0xFFFFu;
    SH(SND_KOFF_HI, V0, 6A4D4);
    A1 = LW(SND_REGS_PTR);
    SH(A1 + 0x194u, VBIT_LO(T0), 6A4E4);
    SH(A1 + 0x196u, T2, 6A4E8);
    SP += 8u;
    RETURN();
}

/* ---- Tone pitch and a voice's pitch bend -------------------------------------------------------- */

enum { C_6A694 = PSX_KCOST(60, 6) };

/* v0 = the pitch of note a0 with the fine offset a1 (1/128 semitone, plus
 * the tone's centre fine) for the request's tone: a sum of 128 or more
 * carries one semitone. */
PSX_ROUTINE(func_8006A694) {
    PSX_ENTER(func_8006A694);
    BLOCK(6A694);
    T0 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    T1 = LBU(T0 + 5u) + (A1 & 0xFFFFu);
    T2 = T1 >> 3;
    T3 = T2 <= 15u ? 0u : 1u;
    if (T3) T2 -= 16u;
    V1 = SX16(A0 + T3 + 60u - LBU(T0 + 4u));
    A2 = DIVS_12(V1);
    A3 = V1 - 12u * A2;
    V0 = snd_octave_pitch(ctx, SX16(T2) + 16u * SX16(A3), A2);
    RETURN();
}

enum {
    C_6A794 = PSX_KCOST(10, 0),
    C_6A7B4 = PSX_KCOST(24, 5),
    C_6A820 = PSX_KCOST(20, 2),
    C_6A88C = PSX_KCOST(20, 2),
    C_6A8E8 = PSX_KCOST(5, 0),
    C_6A8FC = PSX_KCOST(12, 2),
    C_6A934 = PSX_KCOST(8, 3),
};

/* Voice a0 (its low byte; 24 and up: v0 = 0) bent by a1 (signed): the tone
 * entry's upward or downward range scales the amount into a note and a fine
 * offset (the downward fine built from the quotient), the pitch into the
 * shadow with its dirty bit; v0 = the new dirty byte. */
PSX_ROUTINE(func_8006A794) {
    PSX_ENTER(func_8006A794);
    BLOCK(6A794);
    SP -= 32u;
    SW(SP + 16u, S0, 6A798);
    SW(SP + 20u, S1, 6A79C);
    SW(SP + 24u, RA, 6A7A0);
    S0 = A0 & 0xFFu;
    V0 = 0;
    RIF(S0 > 23u, 6A934, 6A7B4);
    RBLOCK(6A7B4);
    S1 = SND_VOICE(S0);
    SB(RQ_BLOCK, LHU(S1 + VR_BLOCK), 6A7BC);
    SH(SND_CUR_VOICE, S0, 6A7C4);
    SB(RQ_TONE, LHU(S1 + VR_TONE), 6A7CC);
    T0 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    T1 = SX16(A1);
    RIF(SLT(T1, 0), 6A88C, 6A820);
    RBLOCK(6A820);
    T2 = MUL(T1, LBU(T0 + 0x0Du));
    T3 = DIVS_127(T2);
    A0 = LHU(S1 + VR_NOTE) + T3;
    A1 = T2 - 127u * T3;
    RGOTO(6A8E8);
    RBLOCK(6A88C);
    T2 = MUL(T1, LBU(T0 + 0x0Cu));
    T3 = DIVS_127(T2);
    A0 = LHU(S1 + VR_NOTE) + T3 - 1u;
    A1 = T3 + 127u;
    RBLOCK(6A8E8);
    A0 &= 0xFFFFu;
    A1 &= 0xFFFFu;
    RCALL(F_TONE_PITCH, 6A8FC);
    SH(SND_SHADOW(S0) + 4u, V0, 6A900);
    V0 = LBU(SND_DIRTY(S0)) | 4u;
    SB(SND_DIRTY(S0), V0, 6A914);
    RBLOCK(6A934);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum { C_6A954 = PSX_KCOST(2, 0) };

/* Empty. */
PSX_ROUTINE(func_8006A954) {
    PSX_ENTER(func_8006A954);
    BLOCK(6A954);
    RETURN();
}

enum { C_6A95C = PSX_KCOST(2, 0) };

/* Empty. */
PSX_ROUTINE(func_8006A95C) {
    PSX_ENTER(func_8006A95C);
    BLOCK(6A95C);
    RETURN();
}
