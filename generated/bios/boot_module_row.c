/* The module player's row-start effect handlers, entered by jumps through
 * the effect tables of the boot program's data with the row loop's
 * registers (t0 parameter, s5 x, t2 y, t4 period, t8 sample - 1, a3
 * channel record, t6 voice registers, t1 channel, t5 note). Each acts once
 * at the start of a row and goes on with the next channel: at the
 * next-channel step, or after advancing the note itself at its second
 * entry. */
#include "boot_program.h"

#define NEXT_CHANNEL() PSX_JUMP(BOOT_NEXT_CHANNEL)
/* The note pointer advanced here; the next channel's second entry. */
#define NEXT_CHANNEL_AFTER_NOTE() \
    do {                          \
        T5 += 4u;                 \
        PSX_JUMP(BRAM(DD38));     \
    } while (0)

/* ---- 3: tone portamento set-up: speed from p (kept when 0), target the
 * note's period when the note has one. ---- */

enum {
    C_DD00 = PSX_KSPAN(0xDD00, 0xDD08, 0), C_DD08 = PSX_KSPAN(0xDD08, 0xDD0C, 0),
    C_DD0C = PSX_KSPAN(0xDD0C, 0xDD14, 0), C_DD14 = PSX_KSPAN(0xDD14, 0xDD34, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DD00) {
    PSX_ENTER(Zovirarodu_func_1FC0DD00);
    PSX_BLOCK(C_DD00);
    BIF(T0 == 0, DD0C, DD08);
    BLOCK(DD08);
    SB(A3 + 6u, T0, DD08);
    BLOCK(DD0C);
    BJUMP_IF(T4 == 0, BOOT_NEXT_CHANNEL, DD14);
    BLOCK(DD14);
    LHU(V0, A3, DD14);
    LHU(V0, BOOT_PERIOD_TABLE + 2u * V0, DD14);
    SH(A3 + 4u, V0, DD14);
    NEXT_CHANNEL();
}

/* ---- 4: vibrato speed from x; the depth nibble takes p & 0xF0 (x, not y)
 * when y is not 0. ---- */

enum {
    C_DD48 = PSX_KSPAN(0xDD48, 0xDD50, 0), C_DD50 = PSX_KSPAN(0xDD50, 0xDD64, 1),
    C_DD64 = PSX_KSPAN(0xDD64, 0xDD6C, 0), C_DD6C = PSX_KSPAN(0xDD6C, 0xDD84, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DD48) {
    PSX_ENTER(Zovirarodu_func_1FC0DD48);
    PSX_BLOCK(C_DD48);
    BIF(S5 == 0, DD64, DD50);
    BLOCK(DD50);
    PSX_LBU(V0, A3 + 11u);
    SB(A3 + 11u, (V0 & 0xF0u) | S5, DD50);
    BLOCK(DD64);
    BJUMP_IF(T2 == 0, BOOT_NEXT_CHANNEL, DD6C);
    BLOCK(DD6C);
    PSX_LBU(V0, A3 + 11u);
    SB(A3 + 11u, (V0 & 0x0Fu) | (T0 & 0xF0u), DD6C);
    NEXT_CHANNEL();
}

/* ---- 7: tremolo speed from x, depth from y. ---- */

enum {
    C_DD84 = PSX_KSPAN(0xDD84, 0xDD8C, 0), C_DD8C = PSX_KSPAN(0xDD8C, 0xDDA0, 1),
    C_DDA0 = PSX_KSPAN(0xDDA0, 0xDDA8, 0), C_DDA8 = PSX_KSPAN(0xDDA8, 0xDDC0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DD84) {
    PSX_ENTER(Zovirarodu_func_1FC0DD84);
    PSX_BLOCK(C_DD84);
    BIF(S5 == 0, DDA0, DD8C);
    BLOCK(DD8C);
    PSX_LBU(V0, A3 + 12u);
    SB(A3 + 12u, (V0 & 0xF0u) | S5, DD8C);
    BLOCK(DDA0);
    BJUMP_IF(T2 == 0, BOOT_NEXT_CHANNEL, DDA8);
    BLOCK(DDA8);
    PSX_LBU(V0, A3 + 12u);
    SB(A3 + 12u, (V0 & 0x0Fu) | (T2 << 4), DDA8);
    NEXT_CHANNEL();
}

/* ---- 9: sample offset p x 128 (for the next row with command 9). ---- */

enum { C_DDC0 = PSX_KSPAN(0xDDC0, 0xDDC8, 0), C_DDC8 = PSX_KSPAN(0xDDC8, 0xDDD0, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DDC0) {
    PSX_ENTER(Zovirarodu_func_1FC0DDC0);
    PSX_BLOCK(C_DDC0);
    BJUMP_IF(T0 == 0, BOOT_NEXT_CHANNEL, DDC8);
    BLOCK(DDC8);
    SH(A3 + 14u, T0 << 7, DDC8);
    NEXT_CHANNEL();
}

/* ---- 11: position jump to p; the first one in a row holds. ---- */

enum { C_DDD0 = PSX_KSPAN(0xDDD0, 0xDDE0, 1), C_DDE0 = PSX_KSPAN(0xDDE0, 0xDDF0, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DDD0) {
    PSX_ENTER(Zovirarodu_func_1FC0DDD0);
    PSX_BLOCK(C_DDD0);
    LW(V0, MP_JUMP_PENDING, DDD0);
    BJUMP_IF(V0 != 0, BOOT_NEXT_CHANNEL, DDE0);
    BLOCK(DDE0);
    SW(MP_JUMP_PENDING, 1u, DDE0);
    SW(MP_JUMP_POSITION, T0, DDE0);
    NEXT_CHANNEL();
}

/* ---- 12: volume p (63 from 65 up; 64 stays); its tail at 0x8003390C sets
 * the voice's volume from a2 and goes on with the next channel. ---- */

enum {
    C_DDF0 = PSX_KSPAN(0xDDF0, 0xDE00, 0), C_DE00 = PSX_KSPAN(0xDE00, 0xDE08, 0),
    C_DE08 = PSX_KSPAN(0xDE08, 0xDE0C, 0), C_DE0C = PSX_KSPAN(0xDE0C, 0xDE28, 1),
    C_DE28 = PSX_KSPAN(0xDE28, 0xDE38, 0), C_DE38 = PSX_KSPAN(0xDE38, 0xDE40, 0),
    C_DE40 = PSX_KSPAN(0xDE40, 0xDE48, 0), C_DE48 = PSX_KSPAN(0xDE48, 0xDE50, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DDF0) {
    PSX_ENTER(Zovirarodu_func_1FC0DDF0);
    PSX_BLOCK(C_DDF0);
    A2 = T0;
    BIF(T0 < 65u, DE08, DE00);
    BLOCK(DE00);
    A2 = 63;
    BLOCK(DE08);
    SB(A3 + 7u, A2, DE08);
    BLOCK(DE0C); /* the voice's volume from a2 */
    LW(V1, MP_STEREO, DE0C);
    BLOCK(DE28);
    BLOCK(DE38);
    BLOCK(DE40);
    STEREO_LEVELS(A2, T1, V1);
    A0 = T1;
    BCALL(BOOT_VOICE_VOLUME, DE48);
    NEXT_CHANNEL_AFTER_NOTE();
}

/* ---- 13: pattern break with parameter p; the first one in a row holds. */

enum { C_DE50 = PSX_KSPAN(0xDE50, 0xDE60, 1), C_DE60 = PSX_KSPAN(0xDE60, 0xDE70, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DE50) {
    PSX_ENTER(Zovirarodu_func_1FC0DE50);
    PSX_BLOCK(C_DE50);
    LW(V0, MP_BREAK_PENDING, DE50);
    BJUMP_IF(V0 != 0, BOOT_NEXT_CHANNEL, DE60);
    BLOCK(DE60);
    SW(MP_BREAK_PENDING, 1u, DE60);
    SW(MP_BREAK_PARAM, T0, DE60);
    NEXT_CHANNEL();
}

/* ---- 14: extended command x (1..14) through its table. ---- */

enum { C_DE70 = PSX_KSPAN(0xDE70, 0xDE84, 0), C_DE84 = PSX_KSPAN(0xDE84, 0xDEA0, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0DE70) {
    PSX_ENTER(Zovirarodu_func_1FC0DE70);
    PSX_BLOCK(C_DE70);
    V0 = (S5 - 1u) & 0xFFu;
    BJUMP_IF(!(V0 < 14u), BOOT_NEXT_CHANNEL, DE84);
    BLOCK(DE84);
    LW(V0, BOOT_EXTENDED_TABLE + 4u * V0, DE84);
    PSX_JUMP(V0);
}

/* ---- Extended 1: fine slide up by y; its tail at 0x800339AC stores the
 * period and the pitch of it (no clamping). ---- */

enum {
    C_DEA0 = PSX_KSPAN(0xDEA0, 0xDEAC, 0), C_DEAC = PSX_KSPAN(0xDEAC, 0xDEC4, 0),
    C_DEC4 = PSX_KSPAN(0xDEC4, 0xDEC8, 0), C_DEC8 = PSX_KSPAN(0xDEC8, 0xDEE0, 0),
    C_DEE0 = PSX_KSPAN(0xDEE0, 0xDEE4, 0), C_DEE4 = PSX_KSPAN(0xDEE4, 0xDEF4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DEA0) {
    PSX_ENTER(Zovirarodu_func_1FC0DEA0);
    PSX_BLOCK(C_DEA0);
    LH(V0, A3 + 2u, DEA0);
    V0 -= T2;
    BLOCK(DEAC); /* v0 = the new period */
    SH(A3 + 2u, V0, DEAC);
    V0 = (uint32_t)(int32_t)(int16_t)V0 << 1;
    BIF(V0 != 0, DEC8, DEC4);
    BLOCK(DEC4);
    PSX_BREAK(0x1C00u, 0x800339C4u);
    PSX_EXIT();
    BLOCK(DEC8);
    PSX_DIV(0x6C3E1Du, V0);
    MFLO(V0);
    PSX_DIV(V0 << 12, 44100u);
    BGOTO(DEE4);
    BLOCK(DEE0);
    PSX_BREAK(0x1C00u, 0x800339E0u);
    PSX_EXIT();
    BLOCK(DEE4);
    MFLO(V0);
    SH(T6 + 4u, V0, DEE4);
    NEXT_CHANNEL_AFTER_NOTE();
}

/* ---- Extended 2: fine slide down by y, through the tail above. ---- */

enum { C_DEF4 = PSX_KSPAN(0xDEF4, 0xDF00, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0DEF4) {
    PSX_ENTER(Zovirarodu_func_1FC0DEF4);
    PSX_BLOCK(C_DEF4);
    LH(V0, A3 + 2u, DEF4);
    V0 += T2;
    PSX_JUMP(BRAM(DEAC));
}

/* ---- Extended 4: vibrato waveform y. ---- */

enum { C_DF00 = PSX_KSPAN(0xDF00, 0xDF18, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0DF00) {
    PSX_ENTER(Zovirarodu_func_1FC0DF00);
    PSX_BLOCK(C_DF00);
    PSX_LBU(V0, A3 + 13u);
    SB(A3 + 13u, (V0 & 0xF0u) | T2, DF00);
    NEXT_CHANNEL();
}

/* ---- Extended 5: the finetune of sample t8 becomes y. ---- */

enum { C_DF18 = PSX_KSPAN(0xDF18, 0xDF30, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DF18) {
    PSX_ENTER(Zovirarodu_func_1FC0DF18);
    PSX_BLOCK(C_DF18);
    SB(MP_SAMPLE_TABLE + 4u * T8 + 2u, T2, DF18);
    NEXT_CHANNEL();
}

/* ---- Extended 6: pattern loop; the count is set from y, then counts down
 * and the loop ends on the pass that reaches 0. ---- */

enum {
    C_DF30 = PSX_KSPAN(0xDF30, 0xDF44, 1), C_DF44 = PSX_KSPAN(0xDF44, 0xDF48, 0),
    C_DF48 = PSX_KSPAN(0xDF48, 0xDF50, 0), C_DF50 = PSX_KSPAN(0xDF50, 0xDF60, 1),
    C_DF60 = PSX_KSPAN(0xDF60, 0xDF68, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DF30) {
    PSX_ENTER(Zovirarodu_func_1FC0DF30);
    PSX_BLOCK(C_DF30);
    LW(V0, MP_LOOP_COUNT, DF30);
    BIF(V0 == 0, DF48, DF44);
    BLOCK(DF44);
    V0 -= 1u;
    BGOTO(DF50);
    BLOCK(DF48);
    V0 = T2;
    BLOCK(DF50);
    SW(MP_LOOP_COUNT, V0, DF50);
    BJUMP_IF(V0 == 0, BOOT_NEXT_CHANNEL, DF60);
    BLOCK(DF60);
    LW(V1, MP_LOOP_ROW, DF60);
    SW(MP_ROW, V1, DF60);
    NEXT_CHANNEL();
}

/* ---- Extended 7: tremolo waveform y (high nibble). ---- */

enum { C_DF68 = PSX_KSPAN(0xDF68, 0xDF80, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0DF68) {
    PSX_ENTER(Zovirarodu_func_1FC0DF68);
    PSX_BLOCK(C_DF68);
    PSX_LBU(V0, A3 + 13u);
    SB(A3 + 13u, (T2 << 4) | (V0 & 0x0Fu), DF68);
    NEXT_CHANNEL();
}

/* ---- Extended 10: fine volume slide up by y (63 at most); the store at
 * 0x80033AA4 and the volume tail of effect 12. ---- */

enum {
    C_DF80 = PSX_KSPAN(0xDF80, 0xDFA0, 1), C_DFA0 = PSX_KSPAN(0xDFA0, 0xDFA4, 0),
    C_DFA4 = PSX_KSPAN(0xDFA4, 0xDFAC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DF80) {
    PSX_ENTER(Zovirarodu_func_1FC0DF80);
    PSX_BLOCK(C_DF80);
    PSX_LBU(A2, A3 + 7u);
    A2 += T2;
    BIF((A2 & 0xFFC0u) == 0, DFA4, DFA0);
    BLOCK(DFA0);
    A2 = 63;
    BLOCK(DFA4);
    SB(A3 + 7u, A2, DFA4);
    PSX_JUMP(BRAM(DE0C));
}

/* ---- Extended 11: fine volume slide down by y (0 at least). ---- */

enum { C_DFAC = PSX_KSPAN(0xDFAC, 0xDFCC, 1), C_DFCC = PSX_KSPAN(0xDFCC, 0xDFD4, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DFAC) {
    PSX_ENTER(Zovirarodu_func_1FC0DFAC);
    PSX_BLOCK(C_DFAC);
    PSX_LBU(A2, A3 + 7u);
    A2 -= T2;
    BLOCK(DFCC);
    if (A2 & 0x8000u) A2 = 0;
    PSX_JUMP(BRAM(DFA4));
}

/* ---- Extended 14: pattern delay of y rows. ---- */

enum { C_DFD4 = PSX_KSPAN(0xDFD4, 0xDFDC, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0DFD4) {
    PSX_ENTER(Zovirarodu_func_1FC0DFD4);
    PSX_BLOCK(C_DFD4);
    SB(MP_DELAY_ROWS, T2, DFD4);
    NEXT_CHANNEL();
}

/* ---- 15: speed (p below 32) or tempo (the tick period of p); p = 0 does
 * nothing. The routine also holds the tick routine's new position
 * (0x80033B04, back to its epilogue) and its pattern-delay step
 * (0x80033B48, back to its per-tick call), which run in the tick's frame
 * with s1 = delay_rows. ---- */

enum {
    C_DFDC = PSX_KSPAN(0xDFDC, 0xDFE4, 0), C_DFE4 = PSX_KSPAN(0xDFE4, 0xDFEC, 0),
    C_DFEC = PSX_KSPAN(0xDFEC, 0xDFF4, 0), C_DFF4 = PSX_KSPAN(0xDFF4, 0xDFFC, 0),
    C_DFFC = PSX_KSPAN(0xDFFC, 0xE004, 0), C_E004 = PSX_KSPAN(0xE004, 0xE020, 3),
    C_E020 = PSX_KSPAN(0xE020, 0xE024, 0), C_E024 = PSX_KSPAN(0xE024, 0xE040, 2),
    C_E040 = PSX_KSPAN(0xE040, 0xE048, 0), C_E048 = PSX_KSPAN(0xE048, 0xE050, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DFDC) {
    PSX_ENTER(Zovirarodu_func_1FC0DFDC);
    PSX_BLOCK(C_DFDC);
    BJUMP_IF(T0 == 0, BOOT_NEXT_CHANNEL, DFE4);
    BLOCK(DFE4);
    BIF(!(T0 < 32u), DFF4, DFEC);
    BLOCK(DFEC);
    SW(MP_SPEED, T0, DFEC);
    NEXT_CHANNEL();
    BLOCK(DFF4);
    A0 = T0;
    BCALL(BOOT_TICK_PERIOD, DFFC);
    NEXT_CHANNEL_AFTER_NOTE();
    BLOCK(E004); /* the next position, from row 0 */
    SW(MP_ROW, 0, E004);
    LW(V0, MP_POSITION, E004);
    LW(V1, MP_SONG_LENGTH, E004);
    V0 += 1u;
    BIF(V0 < V1, E024, E020);
    BLOCK(E020);
    V0 = 0;
    BLOCK(E024);
    SW(MP_POSITION, V0, E024);
    LW(V1, MP_ORDER_TABLE_PTR, E024);
    PSX_LBU(V1, V1 + V0);
    SW(MP_PATTERN, V1, E024);
    BLOCK(E040);
    PSX_JUMP(BRAM(DAAC));
    BLOCK(E048); /* one delayed row less; the per-tick effects run */
    S1 -= 1u;
    PSX_JUMP(BRAM(D918));
}
