/* The module player's per-tick pass: on every tick that starts no row it
 * walks the row's notes again and jumps, per channel, to the handler that
 * effect_tick_table of the boot program's data names for the command
 * (15 skips the channel). The handlers slide periods and volumes, run
 * vibrato, tremolo and arpeggio, retrigger and cut notes, write the voice
 * registers and go on with the next channel. Registers of the pass: t0
 * channel, t1 voice registers, t3 note, a3 channel record, t5 the first
 * channel's record, t2 0x6C3E1D, t4 effect_tick_table, t6 channel count,
 * t7 1; after a decode v0 = p, v1 = command, a0 = x, a1 = y, a2 =
 * (command != 15). Periods are signed halfwords. */
#include "boot_program.h"

#define NEXT_CHANNEL() PSX_JUMP(BRAM(D11C))
/* Decode of the note at t3. */
#define DECODE()                         \
    do {                                 \
        PSX_LBU(V1, T3 + 2u);            \
        PSX_LBU(V0, T3 + 3u);            \
        V1 &= 0x0Fu;                     \
        A0 = V0 >> 4;                    \
        A1 = V0 & 0x0Fu;                 \
        A2 = V1 != 15u ? 1u : 0u;        \
    } while (0)
/* The volume slide of effects 5, 6 and 10 into a2: down by p when p is at
 * most 16 (0 at least), else up by x (63 at most). */
#define VOLUME_SLIDE(x)                                \
    do {                                               \
        PSX_LBU(A2, A3 + 7u);                          \
        if (V0 <= 16u) {                               \
            A2 -= V0;                                  \
            if ((int32_t)A2 < 0) A2 = 0;               \
        } else {                                       \
            A2 += A0;                                  \
            if ((int32_t)A2 >= 64) A2 = 63;            \
        }                                              \
        SB(A3 + 7u, A2, x);                            \
    } while (0)
/* The wave value d of a vibrato or tremolo: waveform w, index i, position
 * pos (signed). */
#define WAVE(d, w, i, pos, x)                                          \
    do {                                                               \
        if ((w) == 1u) {                                               \
            (d) = (int32_t)(pos) >= 0 ? (i) * 8u : 255u - (i) * 8u;    \
        } else if ((w) == 2u) {                                        \
            (d) = 255u;                                                \
        } else {                                                       \
            PSX_LBU((d), BOOT_SINE_TABLE + (i));                       \
        }                                                              \
    } while (0)

/* ---- Pass entry and the leading channels with command 15. ---- */

enum {
    C_D024 = PSX_KSPAN(0xD024, 0xD060, 2), C_D060 = PSX_KSPAN(0xD060, 0xD068, 0),
    C_D068 = PSX_KSPAN(0xD068, 0xD070, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D024) {
    PSX_ENTER(Zovirarodu_func_1FC0D024);
    PSX_BLOCK(C_D024);
    T0 = 0;
    T1 = 0x1F801C00u;
    LW(T3, MP_ROW_POINTER, D024);
    A3 = T5 = MP_CHANNELS;
    T2 = 0x6C3E1Du;
    T4 = BOOT_EFFECT_TICK_TABLE;
    LW(T6, MP_CHANNEL_COUNT, D024);
    T7 = 1;
    BLOCK(D060);
    BSKIP_IF(T0 != T6, D068, BRAM(D060) + 8u);
    PSX_JUMP(RA);
    BLOCK(D068);
    PSX_JUMP(BRAM(D54C));
}

/* ---- Decode of the next channel's note; 15 skips it. ---- */

enum { C_D070 = PSX_KSPAN(0xD070, 0xD08C, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC0D070) {
    PSX_ENTER(Zovirarodu_func_1FC0D070);
    PSX_BLOCK(C_D070);
    DECODE();
    if (A2 == 0) PSX_JUMP(BRAM(D11C));
    PSX_JUMP(BRAM(D08C));
}

/* ---- Jump through effect_tick_table[command]. ---- */

enum { C_D08C = PSX_KSPAN(0xD08C, 0xD0A4, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0D08C) {
    PSX_ENTER(Zovirarodu_func_1FC0D08C);
    PSX_BLOCK(C_D08C);
    LW(T8, T4 + (V1 << 2), D08C);
    PSX_JUMP(T8);
}

/* ---- 0: arpeggio (tick mod 3: own period, note + x, note + y); it holds
 * the pitch tails: 0x80032BE0 from a period in v0, 0x80032BE4 with v1 =
 * 0x6C0000 set, 0x80032BFC from the quotient in v0. ---- */

enum {
    C_D0A4 = PSX_KSPAN(0xD0A4, 0xD0AC, 0), C_D0AC = PSX_KSPAN(0xD0AC, 0xD0BC, 1),
    C_D0BC = PSX_KSPAN(0xD0BC, 0xD0C0, 0), C_D0C0 = PSX_KSPAN(0xD0C0, 0xD0D0, 0),
    C_D0D0 = PSX_KSPAN(0xD0D0, 0xD0DC, 0), C_D0DC = PSX_KSPAN(0xD0DC, 0xD0E0, 1),
    C_D0E0 = PSX_KSPAN(0xD0E0, 0xD0E4, 0), C_D0E4 = PSX_KSPAN(0xD0E4, 0xD0F4, 0),
    C_D0F4 = PSX_KSPAN(0xD0F4, 0xD0F8, 0), C_D0F8 = PSX_KSPAN(0xD0F8, 0xD0FC, 0),
    C_D0FC = PSX_KSPAN(0xD0FC, 0xD110, 0), C_D110 = PSX_KSPAN(0xD110, 0xD114, 0),
    C_D114 = PSX_KSPAN(0xD114, 0xD11C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D0A4) {
    PSX_ENTER(Zovirarodu_func_1FC0D0A4);
    PSX_BLOCK(C_D0A4);
    BJUMP_IF(V0 == 0, BRAM(D11C), D0AC);
    BLOCK(D0AC);
    PSX_LBU(A2, MP_TICK);
    BGOTO(D0C0);
    BLOCK(D0BC);
    PSX_BREAK(0x1C00u, 0x80032BBCu);
    PSX_EXIT();
    BLOCK(D0C0);
    PSX_DIVU(A2, 3u);
    MFHI(A2);
    BJUMP_IF(A2 == 1u, BRAM(D140), D0D0);
    BLOCK(D0D0);
    BJUMP_IF(A2 == 2u, BRAM(D168), D0DC);
    BLOCK(D0DC);
    LH(V0, A3 + 2u, D0DC);
    BLOCK(D0E0);
    V1 = 0x6C0000u;
    BLOCK(D0E4);
    A2 = V0 << 1;
    BIF(A2 != 0, D0F8, D0F4);
    BLOCK(D0F4);
    PSX_BREAK(0x1C00u, 0x80032BF4u);
    PSX_EXIT();
    BLOCK(D0F8);
    PSX_DIV(V1 + 0x3E1Du, A2);
    MFLO(V0);
    BLOCK(D0FC);
    PSX_DIV(V0 << 12, 44100u);
    BGOTO(D114);
    BLOCK(D110);
    PSX_BREAK(0x1C00u, 0x80032C10u);
    PSX_EXIT();
    BLOCK(D114);
    MFLO(V0);
    SH(T1 + 4u, V0, D114);
    NEXT_CHANNEL();
}

/* ---- Next channel (0x80032C20 without the channel increment); after the
 * last one the pass's frame goes. ---- */

enum {
    C_D11C = PSX_KSPAN(0xD11C, 0xD120, 0), C_D120 = PSX_KSPAN(0xD120, 0xD130, 0),
    C_D130 = PSX_KSPAN(0xD130, 0xD140, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D11C) {
    PSX_ENTER(Zovirarodu_func_1FC0D11C);
    PSX_BLOCK(C_D11C);
    T0 += 1u;
    BLOCK(D120);
    T3 += 4u;
    A3 += 16u;
    T1 += 16u;
    BJUMP_IF(T0 != T6, BRAM(D070), D130);
    BLOCK(D130);
    LOAD(RA, 20, D130);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- Arpeggio: note + x; its table look-up at 0x80032C4C (index in a0). */

enum { C_D140 = PSX_KSPAN(0xD140, 0xD14C, 1), C_D14C = PSX_KSPAN(0xD14C, 0xD168, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0D140) {
    PSX_ENTER(Zovirarodu_func_1FC0D140);
    PSX_BLOCK(C_D140);
    LHU(V0, A3, D140);
    A0 = V0 + A0;
    BLOCK(D14C);
    LHU(V0, BOOT_PERIOD_TABLE + 2u * A0, D14C);
    V1 = 0x6C0000u;
    PSX_JUMP(BRAM(D0E4));
}

/* ---- Arpeggio: note + y. ---- */

enum { C_D168 = PSX_KSPAN(0xD168, 0xD174, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0D168) {
    PSX_ENTER(Zovirarodu_func_1FC0D168);
    PSX_BLOCK(C_D168);
    LHU(V0, A3, D168);
    A0 = V0 + A1;
    PSX_JUMP(BRAM(D14C));
}

/* ---- 1: period slide up (108 at least); 0x80032C90 stores the period and
 * goes to the pitch tail. ---- */

enum {
    C_D174 = PSX_KSPAN(0xD174, 0xD18C, 1), C_D18C = PSX_KSPAN(0xD18C, 0xD190, 0),
    C_D190 = PSX_KSPAN(0xD190, 0xD198, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D174) {
    PSX_ENTER(Zovirarodu_func_1FC0D174);
    PSX_BLOCK(C_D174);
    LH(V1, A3 + 2u, D174);
    V1 -= V0;
    V0 = V1;
    BIF(!((int32_t)V1 < 108), D190, D18C);
    BLOCK(D18C);
    V0 = 108;
    BLOCK(D190);
    SH(A3 + 2u, V0, D190);
    PSX_JUMP(BRAM(D0E0));
}

/* ---- 2: period slide down (907 at most). ---- */

enum { C_D198 = PSX_KSPAN(0xD198, 0xD1B0, 1), C_D1B0 = PSX_KSPAN(0xD1B0, 0xD1B8, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0D198) {
    PSX_ENTER(Zovirarodu_func_1FC0D198);
    PSX_BLOCK(C_D198);
    LH(V1, A3 + 2u, D198);
    V0 = V1 + V0;
    BJUMP_IF((int32_t)V0 < 908, BRAM(D190), D1B0);
    BLOCK(D1B0);
    V0 = 907;
    PSX_JUMP(BRAM(D190));
}

/* ---- 5: volume slide, then the tone portamento (the voice volume call
 * returns to its entry). ---- */

enum {
    C_D1B8 = PSX_KSPAN(0xD1B8, 0xD1C8, 1), C_D1C8 = PSX_KSPAN(0xD1C8, 0xD1D0, 0),
    C_D1D0 = PSX_KSPAN(0xD1D0, 0xD1D4, 0), C_D1D4 = PSX_KSPAN(0xD1D4, 0xD1F4, 1),
    C_D1F4 = PSX_KSPAN(0xD1F4, 0xD204, 0), C_D204 = PSX_KSPAN(0xD204, 0xD20C, 0),
    C_D20C = PSX_KSPAN(0xD20C, 0xD214, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D1B8) {
    PSX_ENTER(Zovirarodu_func_1FC0D1B8);
    PSX_BLOCK(C_D1B8);
    BLOCK(D1C8);
    BLOCK(D1D0);
    VOLUME_SLIDE(D1B8);
    BLOCK(D1D4);
    LW(V1, MP_STEREO, D1D4);
    BLOCK(D1F4);
    BLOCK(D204);
    STEREO_LEVELS(A2, T0, V1);
    A0 = T0;
    BLOCK(D20C);
    RA = BRAM(D214);
    PSX_JUMP(BOOT_VOICE_VOLUME);
}

/* ---- 3: tone portamento toward c+4 at speed c+6; 0x80032D50 is the pitch
 * from the doubled period in v0. ---- */

enum {
    C_D214 = PSX_KSPAN(0xD214, 0xD22C, 3), C_D22C = PSX_KSPAN(0xD22C, 0xD23C, 0),
    C_D23C = PSX_KSPAN(0xD23C, 0xD244, 0), C_D244 = PSX_KSPAN(0xD244, 0xD248, 0),
    C_D248 = PSX_KSPAN(0xD248, 0xD250, 0), C_D250 = PSX_KSPAN(0xD250, 0xD258, 0),
    C_D258 = PSX_KSPAN(0xD258, 0xD25C, 0), C_D25C = PSX_KSPAN(0xD25C, 0xD264, 0),
    C_D264 = PSX_KSPAN(0xD264, 0xD274, 0), C_D274 = PSX_KSPAN(0xD274, 0xD27C, 0),
    C_D27C = PSX_KSPAN(0xD27C, 0xD288, 0), C_D288 = PSX_KSPAN(0xD288, 0xD29C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D214) {
    PSX_ENTER(Zovirarodu_func_1FC0D214);
    PSX_BLOCK(C_D214);
    LH(V0, A3 + 2u, D214);  /* P */
    LHU(V1, A3 + 4u, D214); /* T */
    PSX_LBU(A0, A3 + 6u);   /* speed */
    BIF(!((int32_t)V0 < (int32_t)V1), D264, D22C);
    BLOCK(D22C);
    V0 += A0;
    BIF(!((int32_t)V0 > (int32_t)V1), D27C, D23C);
    BLOCK(D23C);
    V0 = V1;
    BGOTO(D27C);
    BLOCK(D244);
    BLOCK(D248);
    BLOCK(D250); /* q = 0x6C3E1D / v0 (v0 = 2P) */
    BIF(V0 != 0, D25C, D258);
    BLOCK(D258);
    PSX_BREAK(0x1C00u, 0x80032D58u);
    PSX_EXIT();
    BLOCK(D25C);
    PSX_DIV(T2, V0);
    MFLO(V0);
    PSX_JUMP(BRAM(D0FC));
    BLOCK(D264);
    BIF(!((int32_t)V0 > (int32_t)V1), D27C, D274);
    BLOCK(D274);
    V0 -= A0;
    if ((int32_t)V0 < (int32_t)V1) V0 = V1;
    BLOCK(D27C);
    SH(A3 + 2u, V0, D27C);
    BLOCK(D288);
    V0 = (uint32_t)(int32_t)(int16_t)V0 << 1;
    BGOTO(D250);
}

/* ---- 6: volume slide, then the vibrato (its entry is the return). ---- */

enum {
    C_D29C = PSX_KSPAN(0xD29C, 0xD2AC, 1), C_D2AC = PSX_KSPAN(0xD2AC, 0xD2B4, 0),
    C_D2B4 = PSX_KSPAN(0xD2B4, 0xD2B8, 0), C_D2B8 = PSX_KSPAN(0xD2B8, 0xD2D8, 1),
    C_D2D8 = PSX_KSPAN(0xD2D8, 0xD2E8, 0), C_D2E8 = PSX_KSPAN(0xD2E8, 0xD2F0, 0),
    C_D2F0 = PSX_KSPAN(0xD2F0, 0xD2F8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D29C) {
    PSX_ENTER(Zovirarodu_func_1FC0D29C);
    PSX_BLOCK(C_D29C);
    BLOCK(D2AC);
    BLOCK(D2B4);
    VOLUME_SLIDE(D29C);
    BLOCK(D2B8);
    LW(V1, MP_STEREO, D2B8);
    BLOCK(D2D8);
    BLOCK(D2E8);
    STEREO_LEVELS(A2, T0, V1);
    A0 = T0;
    BLOCK(D2F0);
    RA = BRAM(D2F8);
    PSX_JUMP(BOOT_VOICE_VOLUME);
}

/* ---- 4: vibrato: the period moved by the wave, c+2 kept; the position
 * steps by the speed and wraps through -32..31. ---- */

enum {
    C_D2F8 = PSX_KSPAN(0xD2F8, 0xD30C, 2), C_D30C = PSX_KSPAN(0xD30C, 0xD318, 0),
    C_D318 = PSX_KSPAN(0xD318, 0xD328, 0), C_D328 = PSX_KSPAN(0xD328, 0xD348, 1),
    C_D348 = PSX_KSPAN(0xD348, 0xD34C, 0), C_D34C = PSX_KSPAN(0xD34C, 0xD368, 2),
    C_D368 = PSX_KSPAN(0xD368, 0xD36C, 0), C_D36C = PSX_KSPAN(0xD36C, 0xD378, 0),
    C_D378 = PSX_KSPAN(0xD378, 0xD388, 0), C_D388 = PSX_KSPAN(0xD388, 0xD390, 0),
    C_D390 = PSX_KSPAN(0xD390, 0xD398, 0), C_D398 = PSX_KSPAN(0xD398, 0xD3A8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D2F8) {
    PSX_ENTER(Zovirarodu_func_1FC0D2F8);
    PSX_BLOCK(C_D2F8);
    PSX_LB(A0, A3 + 9u);     /* pos */
    PSX_LBU(A1, A3 + 13u);
    A1 &= 3u;                /* waveform */
    A2 = A0 & 31u;           /* index */
    BLOCK(D30C);
    BLOCK(D318);
    BLOCK(D328);
    WAVE(V1, A1, A2, A0, D328);
    BLOCK(D348);
    BLOCK(D34C);
    PSX_LBU(A1, A3 + 11u);
    PSX_MULT(V1, A1 >> 4);
    MFLO(V1);
    V1 >>= 7;                /* delta */
    LH(V0, A3 + 2u, D34C);
    BIF((int32_t)A0 < 0, D36C, D368);
    BLOCK(D368);
    V0 += V1;
    BGOTO(D378);
    BLOCK(D36C);
    V0 -= V1;
    BLOCK(D378);
    A0 += A1 & 0x0Fu;
    BIF((int32_t)(int8_t)A0 < 32, D390, D388);
    BLOCK(D388);
    A0 -= 64u;
    BLOCK(D390);
    SB(A3 + 9u, A0, D390);
    BLOCK(D398);
    V0 <<= 1;
    PSX_JUMP(BRAM(D250));
}

/* ---- 7: tremolo: waveform and index from the first channel's record, the
 * position of this one; the volume moved by the wave (63 at most, c+7
 * kept). 0x80032F44 is the shared tail that sets the voice volume from a2;
 * the call returns at 0x80032F80, which counts the channel and goes on. */

enum {
    C_D3A8 = PSX_KSPAN(0xD3A8, 0xD3C8, 3), C_D3C8 = PSX_KSPAN(0xD3C8, 0xD3D4, 0),
    C_D3D4 = PSX_KSPAN(0xD3D4, 0xD3E4, 0), C_D3E4 = PSX_KSPAN(0xD3E4, 0xD404, 1),
    C_D404 = PSX_KSPAN(0xD404, 0xD408, 0), C_D408 = PSX_KSPAN(0xD408, 0xD42C, 2),
    C_D42C = PSX_KSPAN(0xD42C, 0xD430, 0), C_D430 = PSX_KSPAN(0xD430, 0xD440, 0),
    C_D440 = PSX_KSPAN(0xD440, 0xD444, 0), C_D444 = PSX_KSPAN(0xD444, 0xD460, 1),
    C_D460 = PSX_KSPAN(0xD460, 0xD470, 0), C_D470 = PSX_KSPAN(0xD470, 0xD478, 0),
    C_D478 = PSX_KSPAN(0xD478, 0xD480, 0), C_D480 = PSX_KSPAN(0xD480, 0xD488, 0),
    C_D488 = PSX_KSPAN(0xD488, 0xD490, 0), C_D490 = PSX_KSPAN(0xD490, 0xD4A0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D3A8) {
    PSX_ENTER(Zovirarodu_func_1FC0D3A8);
    PSX_BLOCK(C_D3A8);
    PSX_LBU(A1, T5 + 13u);
    A1 &= 3u;
    PSX_LBU(A2, T5 + 10u);
    A2 &= 31u;
    PSX_LB(A0, A3 + 10u);
    BLOCK(D3C8);
    BLOCK(D3D4);
    BLOCK(D3E4);
    WAVE(V1, A1, A2, A0, D3E4);
    BLOCK(D404);
    BLOCK(D408);
    PSX_LBU(A1, A3 + 13u);
    PSX_MULT(V1, A1 >> 4);
    MFLO(V1);
    V1 >>= 6;
    PSX_LBU(A2, A3 + 7u);
    BIF((int32_t)A0 < 0, D430, D42C);
    BLOCK(D42C);
    A2 += V1;
    BGOTO(D440);
    BLOCK(D430);
    A2 -= V1;
    BLOCK(D440);
    PSX_LBU(A1, A3 + 12u);
    A0 += A1 & 0x0Fu;
    if ((int32_t)(int8_t)A0 >= 32) A0 -= 64u;
    SB(A3 + 10u, A0, D440);
    if ((int32_t)A2 > 63) A2 = 63;
    BLOCK(D444); /* the voice volume from a2 */
    LW(V1, MP_STEREO, D444);
    BLOCK(D460);
    BLOCK(D470);
    STEREO_LEVELS(A2, T0, V1);
    A0 = T0;
    BLOCK(D478);
    BCALL(BOOT_VOICE_VOLUME, D480);
    T0 += 1u;
    PSX_JUMP(BRAM(D120));
    BLOCK(D488);
    BLOCK(D490);
    PSX_JUMP(BRAM(D444));
}

/* ---- 10: volume slide, through the tail of the tremolo. ---- */

enum {
    C_D4A0 = PSX_KSPAN(0xD4A0, 0xD4B0, 1), C_D4B0 = PSX_KSPAN(0xD4B0, 0xD4B8, 0),
    C_D4B8 = PSX_KSPAN(0xD4B8, 0xD4BC, 0), C_D4BC = PSX_KSPAN(0xD4BC, 0xD4C4, 0),
    C_D4C4 = PSX_KSPAN(0xD4C4, 0xD4D4, 0), C_D4D4 = PSX_KSPAN(0xD4D4, 0xD4DC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D4A0) {
    PSX_ENTER(Zovirarodu_func_1FC0D4A0);
    PSX_BLOCK(C_D4A0);
    BLOCK(D4B0);
    BLOCK(D4B8);
    BLOCK(D4BC);
    BLOCK(D4C4);
    VOLUME_SLIDE(D4A0);
    BLOCK(D4D4);
    PSX_JUMP(BRAM(D444));
}

/* ---- 14: retrigger (x = 9, every y ticks) and note cut (x = 12, at tick
 * y); it also holds the pass's first decode (0x8003304C) and the frame push
 * before the first dispatch (0x8003307C). ---- */

enum {
    C_D4DC = PSX_KSPAN(0xD4DC, 0xD4E8, 0), C_D4E8 = PSX_KSPAN(0xD4E8, 0xD4F0, 0),
    C_D4F0 = PSX_KSPAN(0xD4F0, 0xD500, 1), C_D500 = PSX_KSPAN(0xD500, 0xD50C, 0),
    C_D50C = PSX_KSPAN(0xD50C, 0xD520, 0), C_D520 = PSX_KSPAN(0xD520, 0xD524, 0),
    C_D524 = PSX_KSPAN(0xD524, 0xD530, 0), C_D530 = PSX_KSPAN(0xD530, 0xD54C, 1),
    C_D54C = PSX_KSPAN(0xD54C, 0xD568, 2), C_D568 = PSX_KSPAN(0xD568, 0xD57C, 0),
    C_D57C = PSX_KSPAN(0xD57C, 0xD588, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D4DC) {
    PSX_ENTER(Zovirarodu_func_1FC0D4DC);
    PSX_BLOCK(C_D4DC);
    BIF(A0 != 9u, D524, D4E8);
    BLOCK(D4E8); /* retrigger */
    BIF(A1 == 0, D520, D4F0);
    BLOCK(D4F0);
    LW(V1, MP_TICK, D4F0);
    PSX_DIVU(V1, A1);
    BLOCK(D500);
    MFHI(V1);
    BJUMP_IF(V1 != 0, BRAM(D480), D50C);
    BLOCK(D50C);
    V0 = T7 << (T0 & 31u);
    SH(0x1F801D88u, V0 & 0xFFFFu, D50C);
    SH(0x1F801D8Au, V0 >> 16, D50C);
    PSX_JUMP(BRAM(D480));
    BLOCK(D520);
    PSX_BREAK(0x1C00u, 0x80033020u);
    PSX_EXIT();
    BLOCK(D524); /* note cut */
    BJUMP_IF(A0 != 12u, BRAM(D11C), D530);
    BLOCK(D530);
    LW(V1, MP_TICK, D530);
    BJUMP_IF(V1 != A1, BRAM(D11C), D530 + 8u);
    SB(A3 + 7u, 0, D530);
    A0 = T0;
    A1 = 0;
    A2 = 0;
    PSX_CALL(BOOT_VOICE_VOLUME, BRAM(D480));
    BLOCK(D54C); /* the pass's first decode */
    DECODE();
    BIF(A2 != 0, D57C, D568);
    BLOCK(D568);
    T3 += 4u;
    A3 += 16u;
    T1 += 16u;
    T0 += 1u;
    PSX_JUMP(BRAM(D060));
    BLOCK(D57C); /* the pass's frame, then the dispatch */
    FRAME(24);
    SAVE(20, RA, D57C);
    PSX_JUMP(BRAM(D08C));
}
