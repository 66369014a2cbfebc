/* The boot program's tracker module player: the channel count from the
 * module's signature, module start and stop, and the tick routine with its
 * row step, which decodes one note per channel, sets the channel's voice
 * and enters the row-start effect handlers through the effect table of the
 * boot program's data. The handlers come back through the next-channel
 * step. Module layout: 31 sample headers of 30 bytes from offset 20, song
 * length at 950, order table at 952, signature at 1080, patterns of 64 rows
 * from 1084, samples after them in the sound processor's own format. */
#include "boot_program.h"

/* ---- Channel count of the module at a0: "HIT" and a digit, or "HM" and
 * two digits; 0 for anything else. ---- */

enum {
    C_D624 = PSX_KSPAN(0xD624, 0xD634, 0), C_D634 = PSX_KSPAN(0xD634, 0xD63C, 0),
    C_D63C = PSX_KSPAN(0xD63C, 0xD64C, 0), C_D64C = PSX_KSPAN(0xD64C, 0xD65C, 0),
    C_D65C = PSX_KSPAN(0xD65C, 0xD660, 0), C_D660 = PSX_KSPAN(0xD660, 0xD668, 0),
    C_D668 = PSX_KSPAN(0xD668, 0xD674, 0), C_D674 = PSX_KSPAN(0xD674, 0xD698, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D624) {
    PSX_ENTER(Zovirarodu_func_1FC0D624);
    PSX_BLOCK(C_D624);
    PSX_LBU(V1, A0 + 1080u);
    V0 = 0;
    BIF(V1 != 0x48u, D674, D634);
    BLOCK(D634);
    PSX_LBU(V1, A0 + 1081u);
    BIF(V1 != 0x49u, D65C, D63C);
    BLOCK(D63C);
    PSX_LBU(V1, A0 + 1082u);
    BIF(V1 != 0x54u, D674, D64C);
    BLOCK(D64C);
    PSX_LBU(V0, A0 + 1083u);
    V0 -= 0x30u;
    BGOTO(D674);
    BLOCK(D65C);
    BIF(V1 != 0x4Du, D668, D660);
    BLOCK(D660);
    PSX_LBU(V0, A0 + 1082u);
    PSX_LBU(V1, A0 + 1083u);
    V0 = (V0 - 0x30u) * 10u + (V1 - 0x30u);
    BGOTO(D674);
    BLOCK(D668);
    V0 = 0;
    BLOCK(D674);
    PSX_JUMP(RA);
}

/* ---- Module start: a0 = module M, a1 = sample data (0: after the
 * patterns; 0xFFFFFFFF: already in sound RAM; else its address). v0 = 0
 * for an unknown signature, else channels x patterns x 256 + 132. s0 = M,
 * s1 = the sample source and then the result. ---- */

enum {
    C_D698 = PSX_KSPAN(0xD698, 0xD6B0, 0), C_D6B0 = PSX_KSPAN(0xD6B0, 0xD6B8, 0),
    C_D6B8 = PSX_KSPAN(0xD6B8, 0xD6C4, 0), C_D6C4 = PSX_KSPAN(0xD6C4, 0xD6DC, 0),
    C_D6DC = PSX_KSPAN(0xD6DC, 0xD714, 4), C_D714 = PSX_KSPAN(0xD714, 0xD730, 1),
    C_D730 = PSX_KSPAN(0xD730, 0xD744, 1), C_D744 = PSX_KSPAN(0xD744, 0xD748, 0),
    C_D748 = PSX_KSPAN(0xD748, 0xD754, 0), C_D754 = PSX_KSPAN(0xD754, 0xD76C, 0),
    C_D76C = PSX_KSPAN(0xD76C, 0xD774, 0), C_D774 = PSX_KSPAN(0xD774, 0xD77C, 0),
    C_D77C = PSX_KSPAN(0xD77C, 0xD7D8, 2), C_D7D8 = PSX_KSPAN(0xD7D8, 0xD7E0, 0),
    C_D7E0 = PSX_KSPAN(0xD7E0, 0xD7E8, 0), C_D7E8 = PSX_KSPAN(0xD7E8, 0xD824, 0),
    C_D824 = PSX_KSPAN(0xD824, 0xD838, 0), C_D838 = PSX_KSPAN(0xD838, 0xD850, 1),
    C_D850 = PSX_KSPAN(0xD850, 0xD864, 0), C_D864 = PSX_KSPAN(0xD864, 0xD86C, 0),
    C_D86C = PSX_KSPAN(0xD86C, 0xD884, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D698) {
    PSX_ENTER(Zovirarodu_func_1FC0D698);
    PSX_BLOCK(C_D698);
    FRAME(32);
    SAVE(28, RA, D698);
    SAVE(24, S1, D698);
    SAVE(20, S0, D698);
    S0 = A0;
    S1 = A1;
    BCALL(BOOT_SPU_RESET, D6B0);
    A0 = S0;
    BCALL(BOOT_CHANNEL_COUNT, D6B8);
    SW(MP_CHANNEL_COUNT, V0, D6B8);
    BIF(V0 == 0, D86C, D6C4);
    BLOCK(D6C4); /* the sample table: sound RAM from 0x1010 */
    A2 = 0x1010u;
    A1 = MP_SAMPLE_TABLE;
    A3 = S0;
    T0 = 0;
    BLOCK(D6DC);
    SH(A1, A2 >> 4, D6DC);
    PSX_LBU(V0, A3 + 44u);
    SB(A1 + 2u, V0, D6DC);
    PSX_LBU(V0, A3 + 45u);
    SB(A1 + 3u, V0, D6DC);
    PSX_LBU(V0, A3 + 42u);
    PSX_LBU(V1, A3 + 43u);
    A2 += (V0 << 8) | V1;
    A1 += 4u;
    A3 += 30u;
    T0 += 1u;
    BIF(T0 != 31u, D6DC, D714);
    BLOCK(D714); /* song length; the number of patterns from the order table */
    PSX_LBU(V0, S0 + 950u);
    SW(MP_SONG_LENGTH, V0, D714);
    T1 = 0;     /* largest pattern number */
    T0 = 0;
    BLOCK(D730);
    PSX_LBU(V0, S0 + 952u + T0);
    BIF(!(T1 < V0), D748, D744);
    BLOCK(D744);
    T1 = V0;
    BLOCK(D748);
    T0 += 1u;
    BIF(T0 != 128u, D730, D754);
    BLOCK(D754);
    T1 += 1u; /* patterns */
    SW(MP_ORDER_TABLE_PTR, S0 + 952u, D754);
    LW(V1, MP_CHANNEL_COUNT, D754);
    A1 = A2 - 0x1010u;
    A0 = S1;
    T2 = MUL(V1, T1) << 8; /* pattern bytes */
    S1 = T2 + 132u;
    BIF(A0 == 0xFFFFFFFFu, D77C, D76C);
    BLOCK(D76C);
    BIF(A0 != 0, D774, D774);
    BLOCK(D774);
    if (A0 == 0) A0 = S0 + 1084u + T2;
    BCALL(BOOT_UPLOAD, D77C);
    SW(MP_POSITION, 0, D77C);
    PSX_LBU(V0, S0 + 952u);
    SW(MP_PATTERN, V0, D77C);
    SW(MP_ROW, 0, D77C);
    SW(MP_SPEED, 6u, D77C);
    SW(MP_TICK, 6u, D77C);
    LW(V1, MP_CHANNEL_COUNT, D77C);
    PSX_MULT(V1, V0);
    MFLO(V0);
    SW(MP_ROW_POINTER, S0 + 1084u + (V0 << 8), D77C);
    V1 = 0;
    BLOCK(D7D8); /* voices 0..23; the counter in v1 survives the reset */
    A0 = V1;
    BCALL(BOOT_VOICE_RESET, D7E0);
    V1 += 1u;
    BIF(V1 < 24u, D7D8, D7E8);
    BLOCK(D7E8);
    SW(MP_BREAK_PENDING, 0, D7E8);
    SW(MP_JUMP_PENDING, 0, D7E8);
    SW(MP_LOOP_ROW, 0, D7E8);
    SW(MP_LOOP_COUNT, 0, D7E8);
    SB(MP_DELAY_ROWS, 0, D7E8);
    A0 = MP_CHANNELS;
    A1 = 0;
    A2 = 384;
    BCALL(BOOT_FILL, D824);
    SH(0x1F801DAAu, 0xC000u, D824);
    A0 = 125;
    BCALL(BOOT_TICK_PERIOD, D838);
    V0 = S1;
    BLOCK(D850);
    BLOCK(D864);
    BGOTO(D86C);
    BLOCK(D86C);
    LOAD(RA, 28, D86C);
    LOAD(S1, 24, D86C);
    LOAD(S0, 20, D86C);
    UNFRAME(32);
    PSX_JUMP(RA);
}

/* ---- Module start with the samples inside the module. ---- */

enum { C_D884 = PSX_KSPAN(0xD884, 0xD88C, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0D884) {
    PSX_ENTER(Zovirarodu_func_1FC0D884);
    PSX_BLOCK(C_D884);
    A1 = 0;
    PSX_JUMP(BOOT_MODULE_START);
}

/* ---- Stop: the sound processor and its 24 voices reset; the player's
 * state stays. ---- */

enum {
    C_D88C = PSX_KSPAN(0xD88C, 0xD89C, 0), C_D89C = PSX_KSPAN(0xD89C, 0xD8A4, 0),
    C_D8A4 = PSX_KSPAN(0xD8A4, 0xD8AC, 0), C_D8AC = PSX_KSPAN(0xD8AC, 0xD8B4, 0),
    C_D8B4 = PSX_KSPAN(0xD8B4, 0xD8C4, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0D88C) {
    PSX_ENTER(Zovirarodu_func_1FC0D88C);
    PSX_BLOCK(C_D88C);
    FRAME(24);
    SAVE(20, RA, D88C);
    BCALL(BOOT_SPU_RESET, D89C);
    V1 = 0;
    BLOCK(D8A4);
    A0 = V1;
    BCALL(BOOT_VOICE_RESET, D8AC);
    V1 += 1u;
    BIF(V1 < 24u, D8A4, D8B4);
    BLOCK(D8B4);
    LOAD(RA, 20, D8B4);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- Tick: per-tick effects, or at the end of a row the next row:
 * pending jump and break, one note per channel, then the next row or
 * position. Registers of the row loop (the row-start handlers' inputs):
 * t0 parameter, s5 x, t2 y, t4 period, t8 sample - 1 (0 without a
 * sample), t3 (command - 3) x 4, a3 channel record, t6 voice registers,
 * t1 channel, t5 note, s1 the sample table, s6 channel count, s0 s2 s3 s4
 * s7 t7 t9 0x80040000; fp is 1 when a jump was pending. ---- */

enum {
    C_D8C4 = PSX_KSPAN(0xD8C4, 0xD918, 3), C_D918 = PSX_KSPAN(0xD918, 0xD920, 0),
    C_D920 = PSX_KSPAN(0xD920, 0xD928, 0), C_D928 = PSX_KSPAN(0xD928, 0xD930, 0),
    C_D930 = PSX_KSPAN(0xD930, 0xD950, 0), C_D950 = PSX_KSPAN(0xD950, 0xD990, 4),
    C_D990 = PSX_KSPAN(0xD990, 0xD9A4, 1), C_D9A4 = PSX_KSPAN(0xD9A4, 0xD9D8, 2),
    C_D9D8 = PSX_KSPAN(0xD9D8, 0xD9F8, 2), C_D9F8 = PSX_KSPAN(0xD9F8, 0xD9FC, 0),
    C_D9FC = PSX_KSPAN(0xD9FC, 0xDA18, 1), C_DA18 = PSX_KSPAN(0xDA18, 0xDA78, 4),
    C_DA78 = PSX_KSPAN(0xDA78, 0xDA80, 0), C_DA80 = PSX_KSPAN(0xDA80, 0xDA98, 2),
    C_DA98 = PSX_KSPAN(0xDA98, 0xDAA8, 1), C_DAA8 = PSX_KSPAN(0xDAA8, 0xDAAC, 0),
    C_DAAC = PSX_KSPAN(0xDAAC, 0xDAE0, 10), C_DAE0 = PSX_KSPAN(0xDAE0, 0xDAE8, 0),
    C_DAE8 = PSX_KSPAN(0xDAE8, 0xDB28, 4), C_DB28 = PSX_KSPAN(0xDB28, 0xDB2C, 0),
    C_DB2C = PSX_KSPAN(0xDB2C, 0xDB34, 0), C_DB34 = PSX_KSPAN(0xDB34, 0xDB58, 1),
    C_DB58 = PSX_KSPAN(0xDB58, 0xDB5C, 0), C_DB5C = PSX_KSPAN(0xDB5C, 0xDB68, 0),
    C_DB68 = PSX_KSPAN(0xDB68, 0xDB84, 1), C_DB84 = PSX_KSPAN(0xDB84, 0xDB94, 0),
    C_DB94 = PSX_KSPAN(0xDB94, 0xDB9C, 0), C_DB9C = PSX_KSPAN(0xDB9C, 0xDBA4, 0),
    C_DBA4 = PSX_KSPAN(0xDBA4, 0xDBC0, 2), C_DBC0 = PSX_KSPAN(0xDBC0, 0xDBC8, 0),
    C_DBC8 = PSX_KSPAN(0xDBC8, 0xDBD8, 0), C_DBD8 = PSX_KSPAN(0xDBD8, 0xDBE8, 0),
    C_DBE8 = PSX_KSPAN(0xDBE8, 0xDBF4, 0), C_DBF4 = PSX_KSPAN(0xDBF4, 0xDC34, 1),
    C_DC34 = PSX_KSPAN(0xDC34, 0xDC38, 0), C_DC38 = PSX_KSPAN(0xDC38, 0xDC44, 2),
    C_DC44 = PSX_KSPAN(0xDC44, 0xDC48, 0), C_DC48 = PSX_KSPAN(0xDC48, 0xDC58, 1),
    C_DC58 = PSX_KSPAN(0xDC58, 0xDC60, 0), C_DC60 = PSX_KSPAN(0xDC60, 0xDC90, 2),
    C_DC90 = PSX_KSPAN(0xDC90, 0xDCA8, 1), C_DCA8 = PSX_KSPAN(0xDCA8, 0xDCAC, 0),
    C_DCAC = PSX_KSPAN(0xDCAC, 0xDCC4, 0), C_DCC4 = PSX_KSPAN(0xDCC4, 0xDCC8, 0),
    C_DCC8 = PSX_KSPAN(0xDCC8, 0xDCD0, 0), C_DCD0 = PSX_KSPAN(0xDCD0, 0xDCE4, 0),
    C_DCE4 = PSX_KSPAN(0xDCE4, 0xDD00, 1),
};
#define SAMPLE_NO A1 /* the decoded sample number until the sample test */
PSX_ROUTINE(Zovirarodu_func_1FC0D8C4) {
    PSX_ENTER(Zovirarodu_func_1FC0D8C4);
    PSX_BLOCK(C_D8C4);
    FRAME(64);
    SAVE(24, S0, D8C4);
    SAVE(28, S1, D8C4);
    SAVE(32, S2, D8C4);
    SAVE(36, S3, D8C4);
    SAVE(40, S4, D8C4);
    SAVE(44, S5, D8C4);
    SAVE(48, S6, D8C4);
    SAVE(52, S7, D8C4);
    SAVE(56, FP, D8C4);
    SAVE(60, RA, D8C4);
    S0 = S2 = S3 = S4 = S7 = T9 = 0x80040000u;
    LW(V0, MP_TICK, D8C4);
    V0 += 1u;
    SW(MP_TICK, V0, D8C4);
    PSX_LBU(S1, MP_DELAY_ROWS);
    LW(V1, MP_SPEED, D8C4);
    BIF(!(V0 < V1), D928, D918);
    BLOCK(D918); /* the per-tick effects (also after a pattern-delay step) */
    BCALL(BOOT_TICK_EFFECTS, D920);
    BGOTO(DAAC);
    BLOCK(D928);
    SW(MP_TICK, 0, D928);
    BIF(S1 == 0, D950, D930);
    BLOCK(D930);
    PSX_JUMP(BRAM(E048)); /* the pattern-delay step */
    BLOCK(D950); /* a pending position jump */
    LW(FP, MP_JUMP_PENDING, D950);
    BIF(FP == 0, D9A4, D990);
    BLOCK(D990);
    SW(MP_ROW, 0, D990);
    LW(V0, MP_JUMP_POSITION, D990);
    LW(V1, MP_SONG_LENGTH, D990);
    if (!(V0 < V1)) V0 = 0;
    SW(MP_POSITION, V0, D990);
    LW(V1, MP_ORDER_TABLE_PTR, D990);
    PSX_LBU(V1, V1 + V0);
    SW(MP_PATTERN, V1, D990);
    FP = 1;
    BLOCK(D9A4); /* a pending pattern break */
    LW(V0, MP_BREAK_PENDING, D9A4);
    BIF(V0 == 0, D9F8, D9D8);
    BLOCK(D9D8);
    LW(V0, MP_BREAK_PARAM, D9D8);
    V0 = (V0 & 0x0Fu) + (V0 >> 4) * 10u;
    if (V0 > 63u) V0 = 0;
    SW(MP_ROW, V0, D9D8);
    BIF(FP == 0, D9F8, D9FC);
    BLOCK(D9FC); /* after a jump as well: one position further */
    LW(V0, MP_POSITION, D9FC);
    LW(V1, MP_SONG_LENGTH, D9FC);
    V0 += 1u;
    if (!(V0 < V1)) V0 = 0;
    SW(MP_POSITION, V0, D9FC);
    LW(V1, MP_ORDER_TABLE_PTR, D9FC);
    PSX_LBU(V1, V1 + V0);
    SW(MP_PATTERN, V1, D9FC);
    BLOCK(D9F8);
    SW(MP_BREAK_PENDING, 0, D9F8);
    SW(MP_JUMP_PENDING, 0, D9F8);
    BLOCK(DA18); /* the row's first note; the channel registers */
    LW(V0, MP_PATTERN, DA18);
    LW(V1, MP_ROW, DA18);
    LW(S6, MP_CHANNEL_COUNT, DA18);
    LW(A0, MP_ORDER_TABLE_PTR, DA18);
    PSX_MULT((V0 << 6) + V1, S6 << 2);
    MFLO(V0);
    T5 = A0 + 132u + V0;
    SW(MP_ROW_POINTER, T5, DA18);
    T1 = 0;
    A3 = MP_CHANNELS;
    T6 = 0x1F801C00u;
    S1 = MP_SAMPLE_TABLE;
    T7 = 0x80040000u;
    V0 = BOOT_EFFECT_ROW_TABLE;
    SAVE(16, V0, DA18);
    BLOCK(DA78); /* the channel loop's test */
    BIF(T1 != S6, DAE0, DA80);
    BLOCK(DA80); /* after the last channel: the next row or position */
    LW(V0, MP_ROW, DA80);
    V0 += 1u;
    PSX_LBU(S1, MP_DELAY_ROWS);
    BJUMP_IF(V0 > 63u, BRAM(E004), DA98);
    BLOCK(DA98);
    LW(V1, MP_BREAK_PENDING, DA98);
    BJUMP_IF(V1 != 0, BRAM(E004), DAA8);
    BLOCK(DAA8);
    SW(MP_ROW, V0, DAA8);
    BLOCK(DAAC); /* epilogue: delay_rows from s1 */
    SB(MP_DELAY_ROWS, S1, DAAC);
    LOAD(S0, 24, DAAC);
    LOAD(S1, 28, DAAC);
    LOAD(S2, 32, DAAC);
    LOAD(S3, 36, DAAC);
    LOAD(S4, 40, DAAC);
    LOAD(S5, 44, DAAC);
    LOAD(S6, 48, DAAC);
    LOAD(S7, 52, DAAC);
    LOAD(FP, 56, DAAC);
    LOAD(RA, 60, DAAC);
    UNFRAME(64);
    PSX_JUMP(RA);
    BLOCK(DAE0); /* one channel's note */
    BLOCK(DAE8);
    PSX_LBU(V0, T5);
    PSX_LBU(V1, T5 + 1u);
    PSX_LBU(A0, T5 + 2u);
    PSX_LBU(T0, T5 + 3u);
    SAMPLE_NO = (V0 & 0xF0u) | (A0 >> 4);
    T4 = ((V0 & 0x0Fu) << 8) | V1;
    T3 = ((A0 & 0x0Fu) - 3u) << 2;
    S5 = T0 >> 4;
    T2 = T0 & 0x0Fu;
    T8 = SAMPLE_NO != 0 ? SAMPLE_NO - 1u : 0u;
    BIF(T3 == 24u, DB34, DB28);
    BLOCK(DB28);
    BLOCK(DB2C);
    SH(A3 + 14u, 0, DB2C);
    BLOCK(DB34); /* a sample: index, volume, the voice's volume */
    BIF(SAMPLE_NO == 0, DBD8, DB58);
    BLOCK(DB58);
    SB(A3 + 8u, T8, DB58);
    PSX_LBU(V0, S1 + 4u * T8 + 3u);
    BLOCK(DB5C);
    if (V0 >= 64u) V0 = 63u;
    SB(A3 + 7u, V0, DB5C);
    BLOCK(DB68);
    BIF(T3 == 16u, DBA4, DB84);
    BLOCK(DB84);
    LW(V1, MP_STEREO, DB84);
    BLOCK(DB94);
    BLOCK(DB9C);
    STEREO_LEVELS(V0, T1, V1);
    A0 = T1;
    BCALL(BOOT_VOICE_VOLUME, DBA4);
    LHU(V0, S1 + 4u * T8, DBA4);  /* sound-RAM address / 16 */
    LHU(V1, A3 + 14u, DBA4);      /* sample offset */
    BLOCK(DBC0);
    BLOCK(DBC8);
    V0 = ((V0 << ((V1 + 4u) & 31u)) >> 3) & 0xFFFFu;
    SH(T6 + 6u, V0, DBC8);
    BLOCK(DBD8); /* a note: its index, the wave positions, key-on, pitch */
    BIF(T4 == 0, DCD0, DBE8);
    BLOCK(DBE8);
    A2 = 34;
    BLOCK(DBF4);
    LHU(V0, BOOT_PERIOD_TABLE + 2u * A2, DBF4);
    if (V0 != T4) {
        A2 -= 1u;
        if ((int32_t)A2 >= 0) BGOTO(DBF4);
    }
    psx_frame_transfer_check(ctx, BRAM(DC34));
    BLOCK(DC34);
    PSX_LBU(V1, A3 + 8u);
    BLOCK(DC38);
    PSX_LBU(V1, S1 + 4u * V1 + 2u);
    SH(A3, V1 * 36u + A2, DC38);
    PSX_LBU(V0, A3 + 13u);
    BIF((V0 & 0x0Cu) != 0, DC48, DC44);
    BLOCK(DC44);
    SB(A3 + 9u, 0, DC44);
    BLOCK(DC48);
    if (V0 < 64u) SB(A3 + 10u, 0, DC48);
    BLOCK(DC58);
    BSKIP_IF((((int32_t)T3 >> 2) & 0xFDu) == 0, DC90, BRAM(DC58) + 8u);
    A1 = 0x1F800000u;
    BCALL(BOOT_SPU_WAIT, DC60);
    V0 = 1u << (T1 & 31u);
    SH(A1 + 0x1D88u, V0 & 0xFFFFu, DC60);
    SH(A1 + 0x1D8Au, V0 >> 16, DC60);
    LHU(V0, A3, DC60);
    LHU(V0, BOOT_PERIOD_TABLE + 2u * V0, DC60);
    SH(A3 + 2u, V0, DC60);
    BLOCK(DC90);
    LH(V0, A3 + 2u, DC90);
    V0 <<= 1;
    BIF(V0 == 0, DCA8, DCAC);
    BLOCK(DCA8);
    PSX_BREAK(0x1C00u, 0x800337A8u);
    PSX_EXIT();
    BLOCK(DCAC);
    PSX_DIV(0x6C3E1Du, V0);
    MFLO(V0);
    PSX_DIV(V0 << 12, 44100u);
    BLOCK(DCC4);
    BLOCK(DCC8);
    MFLO(V0);
    SH(T6 + 4u, V0, DCC8);
    BLOCK(DCD0); /* commands 3 to 15: their row-start handler */
    BSKIP_IF(((T3 >> 2) & 0xFFu) < 13u, DCE4, BRAM(DCD0) + 8u);
    PSX_JUMP(BOOT_NEXT_CHANNEL);
    BLOCK(DCE4);
    LOAD(V0, 16, DCE4);
    LW(V0, V0 + T3, DCE4);
    PSX_JUMP(V0);
}
#undef SAMPLE_NO

/* ---- Next channel of the row loop: note + 4, then (second entry) the
 * channel, its record and its voice registers one further. ---- */

enum {
    C_DD34 = PSX_KSPAN(0xDD34, 0xDD38, 0), C_DD38 = PSX_KSPAN(0xDD38, 0xDD48, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0DD34) {
    PSX_ENTER(Zovirarodu_func_1FC0DD34);
    PSX_BLOCK(C_DD34);
    T5 += 4u;
    BLOCK(DD38);
    T1 += 1u;
    A3 += 16u;
    T6 += 16u;
    PSX_JUMP(BRAM(DA78));
}
