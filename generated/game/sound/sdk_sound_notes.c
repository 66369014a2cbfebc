/* Notes and sounds on the voices: the note-on of a channel (every tone of
 * the program whose key range holds the note gets a voice), the note off,
 * the direct notes from a volume pair, the sound effect start, and the
 * key-on and key-off of a voice the caller names. Nothing reaches the sound
 * processor before the next flush, except the noise-mode registers. */
#include "sdk_sound.h"

/* ---- Note on ---------------------------------------------------------------------------- */

/* The note-on's frame: the matched tone lists (sample numbers, tone indexes;
 * 128 entries each), the program and the caller's stack arguments. */
#define NOTE_SAMPLES 0x10u
#define NOTE_TONES 0x90u
#define NOTE_PROGRAM 0x110u
#define NOTE_FRAME 0x148u
#define NOTE_LIST_SIZE 128u

enum {
    C_6C120 = PSX_KCOST(41, 4),
    C_6C1C4 = PSX_KCOST(2, 0),
    C_6C1CC = PSX_KCOST(34, 6),
    C_6C254 = PSX_KCOST(2, 0),
    C_6C25C = PSX_KCOST(2, 0),
    C_6C264 = PSX_KCOST(5, 0),
    C_6C278 = PSX_KCOST(2, 0),
    C_6C280 = PSX_KCOST(8, 1),
    C_6C2A0 = PSX_KCOST(16, 4),
    C_6C2E0 = PSX_KCOST(5, 1),
    C_6C2F4 = PSX_KCOST(8, 1),
    C_6C314 = PSX_KCOST(7, 1),
    C_6C330 = PSX_KCOST(4, 0),
    C_6C340 = PSX_KCOST(5, 0),
};

/* Channel id a0, slot a1, program a2, note a3, velocity and pan at the
 * caller's sp+16 and sp+20 (halves). Velocity 0 is a note off. Steps 1 to
 * 7: the selection, the request block and the tone scan into the frame's
 * lists (at most 128 matches, the lists' size). */
PSX_ROUTINE(func_8006C120) {
    PSX_ENTER(func_8006C120);
    BLOCK(6C120);
    SP -= NOTE_FRAME;
    SW(SP + 0x130u, S4, 6C124);
    SW(SP + 0x120u, S0, 6C128);
    SW(SP + 0x134u, S5, 6C12C);
    SW(SP + 0x13Cu, S7, 6C130);
    SW(SP + 0x124u, S1, 6C134);
    SW(SP + 0x144u, RA, 6C138);
    SW(SP + 0x140u, FP, 6C13C);
    SW(SP + 0x138u, S6, 6C140);
    SW(SP + 0x12Cu, S3, 6C144);
    SW(SP + 0x128u, S2, 6C148);
    S4 = SX16(A1);
    S0 = SX16(A2);
    S5 = A0;
    S7 = A3;
    SH(SP + NOTE_PROGRAM, A2, 6C160);
    S1 = SX16(A0);
    S2 = LHU(SP + NOTE_FRAME + 16u);
    FP = LHU(SP + NOTE_FRAME + 20u);
    S6 = LW(SND_SEQ_TABLE + 4u * (A0 & 0xFFu)) + SND_CHANNEL_BYTES * ((A0 >> 8) & 0xFFu);
    A0 = S4;
    A1 = S0;
    RCALL(F_SELECT, 6C1C4);
    T9 = V0;
    V0 = 0xFFFFFFFFu;
    RIF_OUT(T9 != 0, G(6C6F8), 6C1CC);
    RBLOCK(6C1CC);
    SH(SND_LAST_CHANNEL, S5, 6C1D0);
    SB(RQ_NOTE, S7, 6C1D8);
    SB(RQ_FINE, 0, 6C1E0);
    SB(RQ_VELOCITY, S2, 6C1E8);
    SB(RQ_PAN, FP, 6C1F0);
    V1 = LW(SND_PROGRAMS) + 16u * S0;
    SB(RQ_PROG_VOL, LBU(V1 + 1u), 6C208);
    SB(RQ_PROG_PAN, LBU(V1 + 4u), 6C214);
    SB(RQ_TONE_COUNT, LBU(V1), 6C220);
    S3 = 0;
    T9 = LBU(RQ_BLOCK) < LHU(LW(SND_HEADER) + 0x12u);
    V0 = 0xFFFFFFFFu;
    RIF(T9 != 0, 6C25C, 6C254);
    RBLOCK(6C254);
    GOTO_OUT(6C6F8);
    RBLOCK(6C25C);
    RIF(S2 != 0, 6C280, 6C264);
    RBLOCK(6C264);
    A0 = S1;
    A1 = S4;
    A2 = S0;
    A3 = S7 & 0xFFFFu;
    RCALL(F_NOTE_OFF, 6C278);
    V0 = S3;
    GOTO_OUT(6C6F8);
    /* The tone scan: every tone of the program's block whose key range
     * holds the note. */
    RBLOCK(6C280);
    A2 = 0;
    A3 = 0;
    RIF(LBU(RQ_TONE_COUNT) == 0, 6C330, 6C2A0);
    RBLOCK(6C2A0);
    T0 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + A3);
    RIF(LBU(RQ_NOTE) < LBU(T0 + 6u), 6C314, 6C2E0);
    RBLOCK(6C2E0);
    RIF(LBU(T0 + 7u) < LBU(RQ_NOTE), 6C314, 6C2F4);
    RBLOCK(6C2F4);
    SB(SP + NOTE_SAMPLES + (A2 & 0xFFu), LBU(T0 + 0x16u), 6C300);
    SB(SP + NOTE_TONES + (A2 & 0xFFu), A3, 6C308);
    A2 += 1u;
    RBLOCK(6C314);
    A3 = (A3 + 1u) & 0xFFu;
    RIF(A3 < LBU(RQ_TONE_COUNT) && A2 < NOTE_LIST_SIZE, 6C2A0, 6C330);
    RBLOCK(6C330);
    S4 = A2 & 0xFFu;
    S1 = 0;
    V0 = S3;
    RIF_OUT(S4 == 0, G(6C6F4), 6C340);
    RBLOCK(6C340);
    S0 = RQ_SAMPLE;
    S2 *= 127u;
    PSX_FALL_THROUGH(func_8006C354);
}

enum {
    C_6C354 = PSX_KCOST(40, 12),
    C_6C3F8 = PSX_KCOST(7, 1),
    C_6C414 = PSX_KCOST(72, 8),
    C_6C534 = PSX_KCOST(9, 2),
    C_6C558 = PSX_KCOST(1, 0),
    C_6C55C = PSX_KCOST(3, 0),
    C_6C568 = PSX_KCOST(2, 0),
    C_6C570 = PSX_KCOST(1, 0),
    C_6C574 = PSX_KCOST(12, 1),
    C_6C5A4 = PSX_KCOST(2, 1),
};

/* Matched tone s1: its bytes into the request block, a voice from the
 * allocator (none: on to the next tone), the voice record's owner, slot,
 * block and program, and for a sequence note its velocity scaled by the
 * channel's divisor (a zero divisor gives the processor's quotient). */
PSX_ROUTINE(func_8006C354) {
    PSX_ENTER(func_8006C354);
    BLOCK(6C354);
    SH(S0, LBU(SP + NOTE_SAMPLES + S1), 6C360);
    SB(RQ_TONE, LBU(SP + NOTE_TONES + S1), 6C36C);
    T0 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    SB(RQ_PRIORITY, LBU(T0 + 0u), 6C394);
    SB(RQ_TONE_VOL, LBU(T0 + 2u), 6C3A0);
    SB(RQ_TONE_PAN, LBU(T0 + 3u), 6C3AC);
    SB(RQ_CENTRE, LBU(T0 + 4u), 6C3B8);
    SB(RQ_CENTRE_FINE, LBU(T0 + 5u), 6C3C4);
    SB(RQ_MODE, LBU(T0 + 1u), 6C3D0);
    SB(RQ_LOWEST, LBU(T0 + 6u), 6C3DC);
    SB(RQ_HIGHEST, LBU(T0 + 7u), 6C3E8);
    A0 = 0;
    RCALL(F_ALLOCATE, 6C3F8);
    V1 = V0 & 0xFFu;
    SH(SND_CUR_VOICE, V1, 6C3FC);
    RIF_OUT(V1 >= LBU(SND_VOICE_COUNT), G(6C6E0), 6C414);
    RBLOCK(6C414);
    V0 = SND_VOICE(V1);
    SB(V0 + VR_STATE, 1, 6C418);
    SH(V0 + VR_AGE, 0, 6C41C);
    SH(V0 + VR_OWNER, S5, 6C420);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_SLOT, LBU(RQ_SLOT), 6C450);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_BLOCK, LBU(RQ_BLOCK), 6C480);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_PROGRAM, LHU(SP + NOTE_PROGRAM), 6C4B0);
    RIF(SX16(S5) == SND_DIRECT_CHANNEL, 6C5A4, 6C534);
    RBLOCK(6C534);
    T0 = LBU(S6 + 0x12u);
    T1 = LH(S6 + 0x4Eu + 2u * T0);
    T2 = S2 & 0xFFFFu;
    PSX_DIV(T2, T1);
    RIF(T1 != 0, 6C55C, 6C558);
    RBLOCK(6C558);
    RBLOCK(6C55C);
    RIF(T1 != 0xFFFFFFFFu, 6C574, 6C568);
    RBLOCK(6C568);
    RIF(T2 != 0x80000000u, 6C574, 6C570);
    RBLOCK(6C570);
    RBLOCK(6C574);
    PSX_MFLO(2);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_VELOCITY, V0, 6C59C);
    RBLOCK(6C5A4);
    V1 = LH(SND_CUR_VOICE);
    PSX_FALL_THROUGH(func_8006C5AC);
}

enum { C_6C5AC = PSX_KCOST(3, 0) };

PSX_ROUTINE(func_8006C5AC) {
    PSX_ENTER(func_8006C5AC);
    BLOCK(6C5AC);
    V0 = V1 * 12u;
    PSX_FALL_THROUGH(func_8006C5B8);
}

enum { C_6C5B8 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006C5B8) {
    PSX_ENTER(func_8006C5B8);
    BLOCK(6C5B8);
    V0 = (V1 + V0) << 2;
    PSX_FALL_THROUGH(func_8006C5C0);
}

enum { C_6C5C0 = PSX_KCOST(1, 0) };

PSX_ROUTINE(func_8006C5C0) {
    PSX_ENTER(func_8006C5C0);
    BLOCK(6C5C0);
    AT = 0x800A0000u;
    PSX_FALL_THROUGH(func_8006C5C4);
}

enum { C_6C5C4 = PSX_KCOST(39, 7) };

/* The voice record's pan, tone, note and priority. */
PSX_ROUTINE(func_8006C5C4) {
    PSX_ENTER(func_8006C5C4);
    BLOCK(6C5C4);
    SB(AT + V0 - 0x1D78u + VR_PAN, FP, 6C5C8);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_TONE, LBU(RQ_TONE), 6C5F0);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_NOTE, S7, 6C61C);
    SH(SND_VOICE(LH(SND_CUR_VOICE)) + VR_PRIORITY, LBU(RQ_PRIORITY), 6C650);
    PSX_FALL_THROUGH(func_8006C660);
}

enum { C_6C660 = PSX_KCOST(10, 1) };

PSX_ROUTINE(func_8006C660) {
    PSX_ENTER(func_8006C660);
    BLOCK(6C660);
    V1 = LH(RQ_SAMPLE);
    AT = SND_VOICE(LH(SND_CUR_VOICE));
    PSX_FALL_THROUGH(func_8006C688);
}

enum {
    C_6C688 = PSX_KCOST(3, 0),
    C_6C694 = PSX_KCOST(4, 1),
    C_6C6A4 = PSX_KCOST(3, 1),
    C_6C6B4 = PSX_KCOST(2, 0),
    C_6C6BC = PSX_KCOST(3, 0),
    C_6C6C4 = PSX_KCOST(2, 0),
    C_6C6D0 = PSX_KCOST(4, 1),
};

/* The sample number into the record, then the voice's settings: the noise
 * set-up for sample 255, else the pitch and the volumes; the voice into the
 * result's next four bits. */
PSX_ROUTINE(func_8006C688) {
    PSX_ENTER(func_8006C688);
    BLOCK(6C688);
    SH(AT + VR_SAMPLE, V1, 6C688);
    RCALL(F_SETUP, 6C694);
    V0 = LH(RQ_SAMPLE);
    RIF(V0 != 255u, 6C6B4, 6C6A4);
    RBLOCK(6C6A4);
    A0 = LBU(SND_CUR_VOICE);
    PSX_CALL(F_NOISE_SETUP, G(6C6D0));
    RBLOCK(6C6B4);
    RCALL(F_NOTE_PITCH, 6C6BC);
    A0 = S4 & 0xFFu;
    A1 = V0 & 0xFFFFu;
    RCALL(F_VOICE_VOLUME, 6C6C4);
    RGOTO(6C6D0);
    RBLOCK(6C6D0);
    S3 = (S3 << 4) | LH(SND_CUR_VOICE);
    PSX_FALL_THROUGH(func_8006C6E0);
}

enum { C_6C6E0 = PSX_KCOST(5, 0) };

/* The next matched tone, or the result. */
PSX_ROUTINE(func_8006C6E0) {
    PSX_ENTER(func_8006C6E0);
    BLOCK(6C6E0);
    S1 += 1u;
    if (((S1) & 0xFFu) < S4) GOTO_OUT(6C354);
    GOTO_OUT(6C6F4);
}

enum { C_6C6F4 = PSX_KCOST(1, 0) };

PSX_ROUTINE(func_8006C6F4) {
    PSX_ENTER(func_8006C6F4);
    BLOCK(6C6F4);
    V0 = S3;
    PSX_FALL_THROUGH(func_8006C6F8);
}

enum { C_6C6F8 = PSX_KCOST(13, 10) };

/* The note-on's epilogue. */
PSX_ROUTINE(func_8006C6F8) {
    PSX_ENTER(func_8006C6F8);
    BLOCK(6C6F8);
    RA = LW(SP + 0x144u);
    FP = LW(SP + 0x140u);
    S7 = LW(SP + 0x13Cu);
    S6 = LW(SP + 0x138u);
    S5 = LW(SP + 0x134u);
    S4 = LW(SP + 0x130u);
    S3 = LW(SP + 0x12Cu);
    S2 = LW(SP + 0x128u);
    S1 = LW(SP + 0x124u);
    S0 = LW(SP + 0x120u);
    SP += NOTE_FRAME;
    RETURN();
}

/* ---- Note off --------------------------------------------------------------------------------- */

enum {
    C_6C72C = PSX_KCOST(4, 1),
    C_6C73C = PSX_KCOST(4, 0),
    C_6C74C = PSX_KCOST(22, 4),
    C_6C7B0 = PSX_KCOST(4, 1),
    C_6C7C0 = PSX_KCOST(16, 1),
    C_6C800 = PSX_KCOST(15, 1),
    C_6C83C = PSX_KCOST(4, 0),
    C_6C84C = PSX_KCOST(9, 0),
    C_6C870 = PSX_KCOST(40, 4),
    C_6C910 = PSX_KCOST(3, 0),
    C_6C91C = PSX_KCOST(5, 1),
    C_6C930 = PSX_KCOST(2, 0),
};

/* Channel id a0, slot a1, program a2, note a3 (low halves): every managed
 * voice whose record carries them (its use state not looked at) is
 * released: a noise voice by noise mode off for all, any other by a key-off
 * request. v0 = the voices released (low byte). */
PSX_ROUTINE(func_8006C72C) {
    PSX_ENTER(func_8006C72C);
    BLOCK(6C72C);
    T1 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6C930, 6C73C);
    RBLOCK(6C73C);
    T5 = SX16(A2);
    T4 = SX16(A0);
    T3 = SX16(A1);
    T0 = 0;
    RBLOCK(6C74C);
    T2 = SND_VOICE(T0);
    RIF(LH(T2 + VR_NOTE) != (A3 & 0xFFFFu) || LH(T2 + VR_PROGRAM) != T5 || LH(T2 + VR_OWNER) != T4 ||
            LH(T2 + VR_SLOT) != T3,
        6C91C, 6C7B0);
    RBLOCK(6C7B0);
    RIF(LH(T2 + VR_SAMPLE) != 255u, 6C800, 6C7C0);
    RBLOCK(6C7C0);
    SB(T2 + VR_STATE, 0, 6C7C4);
    SH(T2 + VR_PITCH, 0, 6C7CC);
    V0 = LW(SND_REGS_PTR);
    SH(V0 + 0x194u, 0, 6C7DC);
    SH(V0 + 0x196u, 0, 6C7E0);
    RGOTO(6C910);
    RBLOCK(6C800);
    SH(SND_CUR_VOICE, T0, 6C804);
    V1 = LHU(SND_CUR_VOICE);
    RIF(V1 < 16u, 6C84C, 6C83C);
    RBLOCK(6C83C);
    A1 = 0;
    A2 = 1u << ((V1 - 16u) & 31u);
    RGOTO(6C870);
    RBLOCK(6C84C);
    A1 = 1u << (V1 & 31u);
    A2 = 0;
    RBLOCK(6C870);
    SB(T2 + VR_STATE, 0, 6C874);
    T6 = LHU(SND_KOFF_LO);
    T7 = LHU(SND_KOFF_HI);
    SH(T2 + VR_PITCH, 0, 6C884);
    SH(T2 + VR_SAMPLE, 0, 6C888);
    snd_request_key_off(ctx, T6, T7, A1, A2, G(6C8D0));
    RBLOCK(6C910);
    T1 += 1u;
    RBLOCK(6C91C);
    T0 += 1u;
    RIF((T0 & 0xFFu) < LBU(SND_VOICE_COUNT), 6C74C, 6C930);
    RBLOCK(6C930);
    V0 = T1 & 0xFFu;
    RETURN();
}

/* ---- Direct notes ------------------------------------------------------------------------------- */

enum {
    C_6C938 = PSX_KCOST(9, 2),
    C_6C95C = PSX_KCOST(3, 0),
    C_6C968 = PSX_KCOST(3, 0),
    C_6C974 = PSX_KCOST(3, 0),
    C_6C980 = PSX_KCOST(1, 0),
    C_6C984 = PSX_KCOST(3, 0),
    C_6C990 = PSX_KCOST(2, 0),
    C_6C998 = PSX_KCOST(1, 0),
    C_6C99C = PSX_KCOST(4, 0),
    C_6C9AC = PSX_KCOST(4, 0),
    C_6C9BC = PSX_KCOST(1, 0),
    C_6C9C0 = PSX_KCOST(3, 0),
    C_6C9CC = PSX_KCOST(2, 0),
    C_6C9D4 = PSX_KCOST(1, 0),
    C_6C9D8 = PSX_KCOST(4, 0),
    C_6C9E8 = PSX_KCOST(11, 0),
    C_6CA14 = PSX_KCOST(4, 1),
};

/* Slot a0, program a1, note a2, left and right volumes at the caller's
 * sp+16 and sp+20: the louder side is the velocity, the quieter one sets
 * the pan (64 for equal volumes); a note-on under the direct channel id. */
PSX_ROUTINE(func_8006C938) {
    PSX_ENTER(func_8006C938);
    BLOCK(6C938);
    A3 = A2;
    SP -= 0x20u;
    A2 = LHU(SP + 0x30u);
    V1 = LHU(SP + 0x34u);
    T1 = A1;
    A1 = A2;
    T0 = V1;
    SW(SP + 0x18u, RA, 6C954);
    RIF(A2 == V1, 6C968, 6C95C);
    RBLOCK(6C95C);
    RIF(V1 < A2, 6C974, 6C9AC);
    RBLOCK(6C968);
    T2 = A2;
    T3 = 64;
    RGOTO(6C9E8);
    /* Right quieter: pan below 64. */
    RBLOCK(6C974);
    T4 = T0 << 6;
    PSX_DIV(T4, A1);
    RIF(A1 != 0, 6C984, 6C980);
    RBLOCK(6C980);
    RBLOCK(6C984);
    RIF(A1 != 0xFFFFFFFFu, 6C99C, 6C990);
    RBLOCK(6C990);
    RIF(T4 != 0x80000000u, 6C99C, 6C998);
    RBLOCK(6C998);
    RBLOCK(6C99C);
    PSX_MFLO(11);
    T2 = A1;
    RGOTO(6C9E8);
    /* Left quieter: pan above 64. */
    RBLOCK(6C9AC);
    T4 = A1 << 6;
    PSX_DIV(T4, T0);
    RIF(T0 != 0, 6C9C0, 6C9BC);
    RBLOCK(6C9BC);
    RBLOCK(6C9C0);
    RIF(T0 != 0xFFFFFFFFu, 6C9D8, 6C9CC);
    RBLOCK(6C9CC);
    RIF(T4 != 0x80000000u, 6C9D8, 6C9D4);
    RBLOCK(6C9D4);
    RBLOCK(6C9D8);
    PSX_MFLO(11);
    T3 = 127u - T3;
    T2 = T0;
    RBLOCK(6C9E8);
    SW(SP + 0x10u, T2 & 0xFFFFu, 6C9EC);
    SW(SP + 0x14u, T3 & 0xFFFFu, 6C9F0);
    A3 &= 0xFFFFu;
    A1 = SX16(A0);
    A2 = SX16(T1);
    A0 = SND_DIRECT_CHANNEL;
    RCALL(F_NOTE_ON, 6CA14);
    RA = LW(SP + 0x18u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_6CA24 = PSX_KCOST(9, 0),
    C_6CA48 = PSX_KCOST(4, 1),
};

/* The direct note off: slot a0, program a1, note a2 under the direct
 * channel id; v0 = the voices released. */
PSX_ROUTINE(func_8006CA24) {
    PSX_ENTER(func_8006CA24);
    BLOCK(6CA24);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 6CA28);
    A3 = A2 & 0xFFFFu;
    A2 = SX16(A1);
    A1 = SX16(A0);
    A0 = SND_DIRECT_CHANNEL;
    RCALL(F_NOTE_OFF, 6CA48);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { C_6CA58 = PSX_KCOST(2, 0) };

/* Empty. */
PSX_ROUTINE(func_8006CA58) {
    PSX_ENTER(func_8006CA58);
    BLOCK(6CA58);
    RETURN();
}

/* ---- Sound effect start ---------------------------------------------------------------------- */

#define FX_FRAME 56u

enum {
    C_6D4EC = PSX_KCOST(16, 1),
    C_6D534 = PSX_KCOST(3, 0),
    C_6D540 = PSX_KCOST(8, 0),
    C_6D570 = PSX_KCOST(3, 0),
    C_6D57C = PSX_KCOST(3, 0),
    C_6D588 = PSX_KCOST(14, 2),
    C_6D5C0 = PSX_KCOST(5, 0),
    C_6D5D4 = PSX_KCOST(3, 0),
    C_6D5DC = PSX_KCOST(8, 0),
    C_6D5FC = PSX_KCOST(10, 0),
    C_6D624 = PSX_KCOST(46, 13),
    C_6D6DC = PSX_KCOST(3, 0),
    C_6D6E8 = PSX_KCOST(3, 0),
    C_6D750 = PSX_KCOST(6, 0),
    C_6D768 = PSX_KCOST(5, 1),
    C_6D77C = PSX_KCOST(4, 0),
    C_6D78C = PSX_KCOST(44, 2),
    C_6D864 = PSX_KCOST(4, 1),
    C_6D874 = PSX_KCOST(3, 0),
    C_6D880 = PSX_KCOST(2, 0),
    C_6D888 = PSX_KCOST(2, 0),
    C_6D890 = PSX_KCOST(3, 0),
    C_6D89C = PSX_KCOST(3, 0),
    C_6D8A8 = PSX_KCOST(13, 10),
};

/* Slot a0, program a1, tone a2, note a3; fine pitch, left and right volume
 * at the caller's sp+16, +20, +24: a sound effect on an allocated voice
 * under the direct channel id, the busy word held meanwhile. v0 = the
 * voice, or -1 (busy, refused selection, sample number 0, no voice). An
 * allocator result above the voice count names no voice record either and
 * fails the same way. */
PSX_ROUTINE(func_8006D4EC) {
    PSX_ENTER(func_8006D4EC);
    BLOCK(6D4EC);
    SP -= FX_FRAME;
    SW(SP + 16u, S0, 6D4F0);
    SW(SP + 20u, S1, 6D4F4);
    SW(SP + 48u, FP, 6D4F8);
    SW(SP + 40u, S6, 6D4FC);
    SW(SP + 28u, S3, 6D500);
    SW(SP + 36u, S5, 6D504);
    SW(SP + 44u, S7, 6D508);
    SW(SP + 52u, RA, 6D50C);
    SW(SP + 32u, S4, 6D510);
    SW(SP + 24u, S2, 6D514);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    V1 = LW(SND_BUSY);
    V0 = 1;
    RIF(V1 != V0, 6D540, 6D534);
    RBLOCK(6D534);
    V0 = 0xFFFFFFFFu;
    RGOTO(6D8A8);
    RBLOCK(6D540);
    SW(SND_BUSY, V0, 6D540);
    S4 = LHU(SP + FX_FRAME + 16u);
    S5 = SX16(LW(SP + FX_FRAME + 20u));
    S6 = SX16(LW(SP + FX_FRAME + 24u));
    A0 = SX16(S0);
    A1 = SX16(S1);
    RCALL(F_SELECT, 6D570);
    RIF(V0 == 0, 6D588, 6D57C);
    RBLOCK(6D57C);
    SW(SND_BUSY, 0, 6D57C);
    V0 = 0xFFFFFFFFu;
    RGOTO(6D8A8);
    RBLOCK(6D588);
    SH(SND_LAST_CHANNEL, SND_DIRECT_CHANNEL, 6D590);
    SB(RQ_NOTE, S3, 6D598);
    SB(RQ_FINE, S4, 6D5A0);
    SB(RQ_TONE, S2, 6D5A8);
    RIF(S5 != S6, 6D5D4, 6D5C0);
    RBLOCK(6D5C0);
    SB(RQ_PAN, 64, 6D5C4);
    SB(RQ_VELOCITY, LW(SP + FX_FRAME + 20u), 6D5CC);
    RGOTO(6D624);
    RBLOCK(6D5D4);
    RIF(!SLT(S6, S5), 6D5FC, 6D5DC);
    RBLOCK(6D5DC);
    SB(RQ_VELOCITY, LW(SP + FX_FRAME + 20u), 6D5E0);
    SB(RQ_PAN, snd_div(ctx, S6 << 6, S5), 6D5F4);
    RGOTO(6D624);
    RBLOCK(6D5FC);
    SB(RQ_VELOCITY, LW(SP + FX_FRAME + 24u), 6D600);
    SB(RQ_PAN, 127u - snd_div(ctx, S5 << 6, S6), 6D61C);
    RBLOCK(6D624);
    V0 = LW(SND_PROGRAMS) + 16u * SX16(S1);
    SB(RQ_PROG_VOL, LBU(V0 + 1u), 6D634);
    SB(RQ_PROG_PAN, LBU(V0 + 4u), 6D63C);
    SB(RQ_TONE_COUNT, LBU(V0), 6D644);
    S7 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    SB(RQ_PRIORITY, LBU(S7 + 0u), 6D674);
    SH(RQ_SAMPLE, LHU(S7 + 0x16u), 6D67C);
    SB(RQ_TONE_VOL, LBU(S7 + 2u), 6D684);
    SB(RQ_TONE_PAN, LBU(S7 + 3u), 6D68C);
    SB(RQ_CENTRE, LBU(S7 + 4u), 6D694);
    SB(RQ_CENTRE_FINE, LBU(S7 + 5u), 6D69C);
    SB(RQ_MODE, LBU(S7 + 1u), 6D6A4);
    SB(RQ_LOWEST, LBU(S7 + 6u), 6D6AC);
    SB(RQ_HIGHEST, LBU(S7 + 7u), 6D6B4);
    A0 = LH(S7 + 0x16u);
    RIF(A0 != 0, 6D750, 6D6DC);
    RBLOCK(6D6DC);
    SW(SND_BUSY, 0, 6D6DC);
    RBLOCK(6D6E8);
    V0 = 0xFFFFFFFFu;
    RGOTO(6D8A8);
    RBLOCK(6D750);
    RCALL(F_ALLOCATE, 6D768);
    FP = V0 & 0xFFu;
    RIF(FP < LBU(SND_VOICE_COUNT), 6D78C, 6D77C);
    RBLOCK(6D77C);
    SW(SND_BUSY, 0, 6D77C);
    RGOTO(6D6E8);
    RBLOCK(6D78C);
    V1 = SND_VOICE(FP);
    SH(SND_CUR_VOICE, FP, 6D790);
    SH(V1 + VR_OWNER, SND_DIRECT_CHANNEL, 6D7A0);
    SH(V1 + VR_SLOT, S0, 6D7B0);
    SH(V1 + VR_PROGRAM, S1, 6D7C0);
    SH(V1 + VR_BLOCK, LBU(RQ_BLOCK), 6D7D0);
    SH(V1 + VR_SAMPLE, LHU(RQ_SAMPLE), 6D7E0);
    SH(V1 + VR_NOTE, S3, 6D7F0);
    SB(V1 + VR_STATE, 1, 6D800);
    SH(V1 + VR_AGE, 0, 6D810);
    SH(V1 + VR_TONE, LBU(RQ_TONE), 6D830);
    A0 = LBU(RQ_TONE);
    RCALL(F_SETUP, 6D864);
    RIF(LH(RQ_SAMPLE) != 255u, 6D888, 6D874);
    RBLOCK(6D874);
    A0 = FP;
    RCALL(F_NOISE_SETUP, 6D880);
    RGOTO(6D89C);
    RBLOCK(6D888);
    A0 = S3 & 0xFFFFu;
    A1 = S4;
    RCALL(F_TONE_PITCH, 6D890);
    A0 = 1;
    A1 = V0 & 0xFFFFu;
    RCALL(F_VOICE_VOLUME, 6D89C);
    SW(SND_BUSY, 0, 6D89C);
    V0 = FP;
    RBLOCK(6D8A8);
    RA = LW(SP + 52u);
    FP = LW(SP + 48u);
    S7 = LW(SP + 44u);
    S6 = LW(SP + 40u);
    S5 = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += FX_FRAME;
    RETURN();
}

/* ---- Key-off of a chosen voice ------------------------------------------------------------------ */

enum {
    C_6D8DC = PSX_KCOST(6, 2),
    C_6D8F4 = PSX_KCOST(6, 0),
    C_6D90C = PSX_KCOST(14, 1),
    C_6D944 = PSX_KCOST(7, 1),
    C_6D960 = PSX_KCOST(7, 1),
    C_6D97C = PSX_KCOST(7, 1),
    C_6D998 = PSX_KCOST(7, 1),
    C_6D9B4 = PSX_KCOST(18, 1),
    C_6D9FC = PSX_KCOST(9, 1),
    C_6DA20 = PSX_KCOST(2, 0),
    C_6DA28 = PSX_KCOST(3, 0),
    C_6DA34 = PSX_KCOST(21, 2),
};

/* Voice a0 released only while its record holds slot a1, program a2, tone
 * a3 and the note at the caller's sp+16 (signed low halves): a noise voice
 * by noise mode off for all, any other by a key-off request. v0 = 0, or -1
 * (busy, a voice of 24 or more, another sound). Steps up to the record's
 * pitch word; the pieces after it finish the key-off. */
PSX_ROUTINE(func_8006D8DC) {
    PSX_ENTER(func_8006D8DC);
    BLOCK(6D8DC);
    T1 = 1;
    T2 = LW(SP + 16u);
    T0 = A0;
    V0 = LW(SND_BUSY);
    RIF_OUT(V0 == T1, G(6DAEC), 6D8F4);
    RBLOCK(6D8F4);
    SW(SND_BUSY, T1, 6D8F8);
    RIF_OUT((A0 & 0xFFFFu) >= 24u, G(6DAE4), 6D90C);
    RBLOCK(6D90C);
    T3 = SND_VOICE(SX16(A0));
    RIF_OUT(LH(T3 + VR_SLOT) != SX16(A1), G(6DAE4), 6D944);
    RBLOCK(6D944);
    RIF_OUT(LH(T3 + VR_PROGRAM) != SX16(A2), G(6DAE4), 6D960);
    RBLOCK(6D960);
    RIF_OUT(LH(T3 + VR_TONE) != SX16(A3), G(6DAE4), 6D97C);
    RBLOCK(6D97C);
    RIF_OUT(LH(T3 + VR_NOTE) != SX16(T2), G(6DAE4), 6D998);
    RBLOCK(6D998);
    RIF(LH(T3 + VR_SAMPLE) != 255u, 6D9FC, 6D9B4);
    RBLOCK(6D9B4);
    T3 = SND_VOICE(A0 & 0xFFu);
    SB(T3 + VR_STATE, 0, 6D9C4);
    V1 = LW(SND_REGS_PTR);
    SH(T3 + VR_PITCH, 0, 6D9D4);
    SH(V1 + 0x194u, 0, 6D9D8);
    SH(V1 + 0x196u, 0, 6D9DC);
    GOTO_OUT(6DAD4);
    RBLOCK(6D9FC);
    SH(SND_CUR_VOICE, T0, 6DA00);
    V1 = LHU(SND_CUR_VOICE);
    A2 = T1 << (V1 & 31u);
    A1 = 0;
    RIF(V1 < 16u, 6DA28, 6DA20);
    RBLOCK(6DA20);
    A2 = 0;
    A1 = T1 << ((V1 - 16u) & 31u);
    RGOTO(6DA34);
    RBLOCK(6DA28);
    RBLOCK(6DA34);
    T3 = SND_VOICE(V1);
    SB(T3 + VR_STATE, 0, 6DA40);
    T4 = LHU(SND_KOFF_LO);
    T5 = LHU(SND_KOFF_HI);
    SH(T3 + VR_PITCH, 0, 6DA84);
    PSX_FALL_THROUGH(func_8006DA88);
}

enum { C_6DA88 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006DA88) {
    PSX_ENTER(func_8006DA88);
    BLOCK(6DA88);
    SH(T3 + VR_SAMPLE, 0, 6DA8C);
    PSX_FALL_THROUGH(func_8006DA90);
}

enum { C_6DA90 = PSX_KCOST(17, 2) };

/* The key-off request: the key-off halves gain the voice's bit, the key-on
 * halves drop every key-off bit. */
PSX_ROUTINE(func_8006DA90) {
    PSX_ENTER(func_8006DA90);
    BLOCK(6DA90);
    snd_request_key_off(ctx, T4, T5, A2, A1, G(6DA98));
    PSX_FALL_THROUGH(func_8006DAD4);
}

enum { C_6DAD4 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006DAD4) {
    PSX_ENTER(func_8006DAD4);
    BLOCK(6DAD4);
    SW(SND_BUSY, 0, 6DAD8);
    V0 = 0;
    GOTO_OUT(6DAF0);
}

enum { C_6DAE4 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006DAE4) {
    PSX_ENTER(func_8006DAE4);
    BLOCK(6DAE4);
    SW(SND_BUSY, 0, 6DAE8);
    PSX_FALL_THROUGH(func_8006DAEC);
}

enum { C_6DAEC = PSX_KCOST(1, 0) };

PSX_ROUTINE(func_8006DAEC) {
    PSX_ENTER(func_8006DAEC);
    BLOCK(6DAEC);
    V0 = 0xFFFFFFFFu;
    PSX_FALL_THROUGH(func_8006DAF0);
}

enum { C_6DAF0 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006DAF0) {
    PSX_ENTER(func_8006DAF0);
    BLOCK(6DAF0);
    RETURN();
}

enum {
    C_6DEEC = PSX_KCOST(5, 1),
    C_6DF00 = PSX_KCOST(5, 0),
    C_6DF14 = PSX_KCOST(2, 0),
    C_6DF38 = PSX_KCOST(5, 1),
    C_6DF40 = PSX_KCOST(3, 0),
    C_6DF4C = PSX_KCOST(44, 6),
    C_6DFFC = PSX_KCOST(2, 0),
    C_6E004 = PSX_KCOST(1, 0),
    C_6E008 = PSX_KCOST(2, 0),
};

/* Voice a0 keyed off whatever it plays (a noise voice too, by its key-off
 * bit; the noise-mode registers untouched). v0 = 0, or -1 (busy, a voice
 * of 24 or more). The busy word is cleared before the mask stores, in the
 * same block. */
PSX_ROUTINE(func_8006DEEC) {
    PSX_ENTER(func_8006DEEC);
    BLOCK(6DEEC);
    V1 = LW(SND_BUSY);
    V0 = A0 & 0xFFFFu;
    A1 = 1;
    RIF(V1 == A1, 6E004, 6DF00);
    RBLOCK(6DF00);
    SW(SND_BUSY, A1, 6DF04);
    RIF(V0 < 24u, 6DF38, 6DF14);
    RBLOCK(6DF14);
    SW(SND_BUSY, 0, 6DF18);
    RGOTO(6E004);
    RBLOCK(6DF38);
    SH(SND_CUR_VOICE, A0, 6DF38);
    V1 = LHU(SND_CUR_VOICE);
    A3 = A1 << (V1 & 31u);
    A2 = 0;
    RIF(V1 < 16u, 6DF4C, 6DF40);
    RBLOCK(6DF40);
    A3 = 0;
    A2 = A1 << ((V1 - 16u) & 31u);
    RBLOCK(6DF4C);
    T0 = SND_VOICE(V1);
    SB(T0 + VR_STATE, 0, 6DF58);
    T1 = LHU(SND_KOFF_LO);
    T2 = LHU(SND_KOFF_HI);
    SH(T0 + VR_PITCH, 0, 6DF6C);
    SH(T0 + VR_SAMPLE, 0, 6DF70);
    T3 = LHU(SND_KON_LO);
    SW(SND_BUSY, 0, 6DF80);
    T1 |= A3;
    SH(SND_KOFF_LO, T1, 6DF90);
    SH(SND_KON_LO, T3 & ~T1, 6DFA0);
    T2 |= A2;
    SH(SND_KOFF_HI, T2, 6DFB4);
    SH(SND_KON_HI, LHU(SND_KON_HI) & ~T2, 6DFC8);
    RBLOCK(6DFFC);
    V0 = 0;
    RGOTO(6E008);
    RBLOCK(6E004);
    V0 = 0xFFFFFFFFu;
    RBLOCK(6E008);
    RETURN();
}

/* ---- Key-on of a chosen voice ---------------------------------------------------------------------- */

#define KEYON_FRAME 0x40u

enum {
    C_6DAF8 = PSX_KCOST(25, 5),
    C_6DB5C = PSX_KCOST(2, 0),
    C_6DB64 = PSX_KCOST(6, 0),
    C_6DB7C = PSX_KCOST(4, 0),
    C_6DB8C = PSX_KCOST(2, 0),
    C_6DB94 = PSX_KCOST(14, 0),
    C_6DBCC = PSX_KCOST(7, 0),
    C_6DBE8 = PSX_KCOST(2, 0),
    C_6DBF0 = PSX_KCOST(3, 0),
    C_6DBFC = PSX_KCOST(1, 0),
    C_6DC00 = PSX_KCOST(3, 0),
    C_6DC0C = PSX_KCOST(2, 0),
    C_6DC14 = PSX_KCOST(1, 0),
    C_6DC18 = PSX_KCOST(7, 0),
    C_6DC34 = PSX_KCOST(4, 0),
    C_6DC44 = PSX_KCOST(1, 0),
    C_6DC48 = PSX_KCOST(3, 0),
    C_6DC54 = PSX_KCOST(2, 0),
    C_6DC5C = PSX_KCOST(1, 0),
    C_6DC60 = PSX_KCOST(3, 0),
    C_6DC6C = PSX_KCOST(5, 0),
    C_6DC80 = PSX_KCOST(29, 6),
};

/* Voice a0 (low half below 24), slot a1, program a2, tone a3; note, fine
 * tuning, left and right volume at the caller's sp+16 .. sp+28: the sound
 * keyed on that voice under the direct channel id, whatever it played.
 * v0 = the voice, or -1. Steps up to the tone's priority byte. */
PSX_ROUTINE(func_8006DAF8) {
    PSX_ENTER(func_8006DAF8);
    BLOCK(6DAF8);
    SP -= KEYON_FRAME;
    SW(SP + 0x18u, S0, 6DAFC);
    SW(SP + 0x1Cu, S1, 6DB00);
    SW(SP + 0x2Cu, S5, 6DB04);
    SW(SP + 0x20u, S2, 6DB08);
    SW(SP + 0x34u, S7, 6DB0C);
    SW(SP + 0x28u, S4, 6DB10);
    SW(SP + 0x38u, FP, 6DB14);
    SW(SP + 0x3Cu, RA, 6DB18);
    SW(SP + 0x30u, S6, 6DB1C);
    SW(SP + 0x24u, S3, 6DB20);
    SH(SP + 0x10u, A1, 6DB24);
    S0 = LW(SP + 0x58u);
    S1 = LW(SP + 0x5Cu);
    S5 = LHU(SP + 0x50u);
    FP = LHU(SP + 0x54u);
    S2 = A0;
    S7 = A2;
    S4 = A3;
    S3 = S0;
    S6 = S1;
    V1 = LW(SND_BUSY);
    V0 = 1;
    RIF(V1 != V0, 6DB64, 6DB5C);
    RBLOCK(6DB5C);
    V0 = 0xFFFFFFFFu;
    GOTO_OUT(6DEB8);
    RBLOCK(6DB64);
    SW(SND_BUSY, V0, 6DB64);
    RIF_OUT((S2 & 0xFFFFu) >= 24u, G(6DD7C), 6DB7C);
    RBLOCK(6DB7C);
    A0 = SX16(A1);
    A1 = SX16(A2);
    RCALL(F_SELECT, 6DB8C);
    RIF_OUT(V0 != 0, G(6DD7C), 6DB94);
    RBLOCK(6DB94);
    SH(SND_LAST_CHANNEL, SND_DIRECT_CHANNEL, 6DB98);
    SB(RQ_NOTE, S5, 6DBA0);
    SB(RQ_FINE, FP, 6DBA8);
    SB(RQ_TONE, S4, 6DBB0);
    A0 = SX16(S0);
    A1 = SX16(S1);
    RIF(A0 == A1, 6DC6C, 6DBCC);
    RBLOCK(6DBCC);
    RIF(!SLT(A1, A0), 6DC34, 6DBE8);
    /* Right quieter: pan (R x 64) / L. */
    RBLOCK(6DBE8);
    SB(RQ_VELOCITY, S3, 6DBE8);
    RBLOCK(6DBF0);
    T0 = A1 << 6;
    PSX_DIV(T0, A0);
    RIF(A0 != 0, 6DC00, 6DBFC);
    RBLOCK(6DBFC);
    RBLOCK(6DC00);
    RIF(A0 != 0xFFFFFFFFu, 6DC18, 6DC0C);
    RBLOCK(6DC0C);
    RIF(T0 != 0x80000000u, 6DC18, 6DC14);
    RBLOCK(6DC14);
    RBLOCK(6DC18);
    PSX_MFLO(2);
    SB(RQ_PAN, V0, 6DC1C);
    RGOTO(6DC80);
    /* Left quieter: pan 127 - (L x 64) / R. */
    RBLOCK(6DC34);
    SB(RQ_VELOCITY, S6, 6DC34);
    T0 = A0 << 6;
    PSX_DIV(T0, A1);
    RIF(A1 != 0, 6DC48, 6DC44);
    RBLOCK(6DC44);
    RBLOCK(6DC48);
    RIF(A1 != 0xFFFFFFFFu, 6DC60, 6DC54);
    RBLOCK(6DC54);
    RIF(T0 != 0x80000000u, 6DC60, 6DC5C);
    RBLOCK(6DC5C);
    RBLOCK(6DC60);
    PSX_MFLO(2);
    SB(RQ_PAN, 127u - V0, 6DC64);
    RGOTO(6DC80);
    RBLOCK(6DC6C);
    SB(RQ_PAN, 0x40u, 6DC70);
    SB(RQ_VELOCITY, S3, 6DC78);
    RBLOCK(6DC80);
    V0 = LW(SND_PROGRAMS) + (SX16(S7) << 4);
    SB(RQ_PROG_VOL, LBU(V0 + 1u), 6DC90);
    SB(RQ_PROG_PAN, LBU(V0 + 4u), 6DC98);
    SB(RQ_TONE_COUNT, LBU(V0), 6DCA0);
    T1 = LW(SND_TONES) + 32u * ((LBU(RQ_BLOCK) << 4) + LBU(RQ_TONE));
    SB(RQ_PRIORITY, LBU(T1), 6DCEC);
    PSX_FALL_THROUGH(func_8006DCF4);
}

enum { C_6DCF4 = PSX_KCOST(18, 5) };

PSX_ROUTINE(func_8006DCF4) {
    PSX_ENTER(func_8006DCF4);
    BLOCK(6DCF4);
    A0 = LHU(T1 + 0x16u);
    SH(RQ_SAMPLE, A0, 6DCFC);
    SB(RQ_TONE_VOL, LBU(T1 + 2u), 6DD08);
    SB(RQ_TONE_PAN, LBU(T1 + 3u), 6DD18);
    SB(RQ_CENTRE, LBU(T1 + 4u), 6DD28);
    V1 = LBU(T1 + 5u);
    PSX_FALL_THROUGH(func_8006DD3C);
}

enum { C_6DD3C = PSX_KCOST(16, 3) };

PSX_ROUTINE(func_8006DD3C) {
    PSX_ENTER(func_8006DD3C);
    BLOCK(6DD3C);
    SB(RQ_CENTRE_FINE, V1, 6DD40);
    SB(RQ_MODE, LBU(T1 + 1u), 6DD4C);
    SB(RQ_LOWEST, LBU(T1 + 6u), 6DD5C);
    SB(RQ_HIGHEST, LBU(T1 + 7u), 6DD6C);
    if (A0 == 0) GOTO_OUT(6DD7C);
    GOTO_OUT(6DD8C);
}

enum { C_6DD7C = PSX_KCOST(2, 0) };

/* The failure exit: busy word 0, then v0 = -1. */
PSX_ROUTINE(func_8006DD7C) {
    PSX_ENTER(func_8006DD7C);
    BLOCK(6DD7C);
    SW(SND_BUSY, 0, 6DD80);
    PSX_FALL_THROUGH(func_8006DD84);
}

enum { C_6DD84 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_8006DD84) {
    PSX_ENTER(func_8006DD84);
    BLOCK(6DD84);
    V0 = 0xFFFFFFFFu;
    GOTO_OUT(6DEB8);
}

enum { C_6DD8C = PSX_KCOST(16, 1) };

/* The voice record: owner, slot, program, block, sample, note, use state,
 * age and tone, over four pieces. */
PSX_ROUTINE(func_8006DD8C) {
    PSX_ENTER(func_8006DD8C);
    BLOCK(6DD8C);
    SH(SND_CUR_VOICE, S2, 6DD90);
    T0 = SND_VOICE(SX16(S2));
    SH(T0 + VR_OWNER, SND_DIRECT_CHANNEL, 6DDC8);
    PSX_FALL_THROUGH(func_8006DDCC);
}

enum { C_6DDCC = PSX_KCOST(18, 2) };

PSX_ROUTINE(func_8006DDCC) {
    PSX_ENTER(func_8006DDCC);
    BLOCK(6DDCC);
    SH(T0 + VR_SLOT, LHU(SP + 0x10u), 6DDD8);
    SH(T0 + VR_PROGRAM, S7, 6DDF0);
    SH(T0 + VR_BLOCK, LBU(RQ_BLOCK), 6DE10);
    PSX_FALL_THROUGH(func_8006DE14);
}

enum { C_6DE14 = PSX_KCOST(18, 1) };

PSX_ROUTINE(func_8006DE14) {
    PSX_ENTER(func_8006DE14);
    BLOCK(6DE14);
    SH(T0 + VR_SAMPLE, LHU(RQ_SAMPLE), 6DE24);
    SH(T0 + VR_NOTE, S5, 6DE34);
    SB(T0 + VR_STATE, 1, 6DE48);
    SH(T0 + VR_AGE, 0, 6DE58);
    PSX_FALL_THROUGH(func_8006DE5C);
}

enum {
    C_6DE5C = PSX_KCOST(5, 1),
    C_6DE70 = PSX_KCOST(5, 1),
    C_6DE84 = PSX_KCOST(2, 0),
    C_6DE8C = PSX_KCOST(2, 0),
    C_6DE94 = PSX_KCOST(2, 0),
    C_6DE9C = PSX_KCOST(3, 0),
};

/* The tone into the record, then the voice's settings: the noise set-up
 * for sample 255, else the pitch of note and fine tuning and the volumes. */
PSX_ROUTINE(func_8006DE5C) {
    PSX_ENTER(func_8006DE5C);
    BLOCK(6DE5C);
    SH(T0 + VR_TONE, LBU(RQ_TONE), 6DE60);
    RCALL(F_SETUP, 6DE70);
    RIF(LH(RQ_SAMPLE) != 255u, 6DE94, 6DE84);
    RBLOCK(6DE84);
    A0 = S2 & 0xFFu;
    RCALL(F_NOISE_SETUP, 6DE8C);
    GOTO_OUT(6DEA8);
    RBLOCK(6DE94);
    A0 = S5;
    A1 = FP;
    RCALL(F_TONE_PITCH, 6DE9C);
    A0 = 1;
    A1 = V0 & 0xFFFFu;
    PSX_CALL(F_VOICE_VOLUME, G(6DEA8));
}

enum { C_6DEA4 = PSX_KCOST(1, 0) };

/* The delay slot of the volume call, for a transfer to 0x8006DEA4. */
PSX_ROUTINE(func_8006DEA4) {
    PSX_ENTER(func_8006DEA4);
    BLOCK(6DEA4);
    A1 = V0 & 0xFFFFu;
    PSX_FALL_THROUGH(func_8006DEA8);
}

enum { C_6DEA8 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_8006DEA8) {
    PSX_ENTER(func_8006DEA8);
    BLOCK(6DEA8);
    SW(SND_BUSY, 0, 6DEAC);
    V0 = SX16(S2);
    PSX_FALL_THROUGH(func_8006DEB8);
}

enum { C_6DEB8 = PSX_KCOST(1, 1) };

PSX_ROUTINE(func_8006DEB8) {
    PSX_ENTER(func_8006DEB8);
    BLOCK(6DEB8);
    RA = LW(SP + 0x3Cu);
    PSX_FALL_THROUGH(func_8006DEBC);
}

enum { C_6DEBC = PSX_KCOST(12, 9) };

/* The key-on's epilogue. */
PSX_ROUTINE(func_8006DEBC) {
    PSX_ENTER(func_8006DEBC);
    BLOCK(6DEBC);
    FP = LW(SP + 0x38u);
    S7 = LW(SP + 0x34u);
    S6 = LW(SP + 0x30u);
    S5 = LW(SP + 0x2Cu);
    S4 = LW(SP + 0x28u);
    S3 = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += KEYON_FRAME;
    RETURN();
}
