/* The movie frame expanders: a compressed frame's bit stream into the movie
 * decoder's run-level half-words. Versions 1 and 2 (plain 10-bit DC values,
 * an output limit, continued from saved state) and version 3 (DC values as
 * differences from per-position predictors), both with the run-level tables
 * of the game's data: one look-up on the top 13 bits gives up to three codes,
 * codes with eight leading zero bits take the long table, an escape takes the
 * next 16 bits as the code. The stream is little-endian half-words, each read
 * from its top bit down. */
#include "generated/game/sdk_frame.h"

#define VLC_AC_TABLE 0x80085520u
#define VLC_AC_LONG_TABLE 0x80095520u
#define VLC_DC_CHROMA_TABLE 0x80084D20u
#define VLC_DC_LUMA_TABLE 0x80084520u
#define VLC_OUTPUT_LIMIT 0x80084508u
#define VLC_RESUME_STATE 0x8008450Cu
#define VLC_STREAM_PTR 0x800DDF8Cu
#define VLC_BIT_BUFFER 0x8010D538u
#define VLC_BIT_COUNT 0x8010EA3Cu
#define VLC_BLOCK_INDEX 0x8010D508u
#define VLC_DC_PRED_CR 0x8009E838u
#define VLC_DC_PRED_CB 0x8012B31Cu
#define VLC_DC_PRED_Y 0x8011868Cu

#define CODE_ESCAPE 0x7C1Fu
#define CODE_EOB 0xFE00u

enum {
    C_58E8C = PSX_KSPAN(0x58E8C, 0x58E9C, 0),
    C_58E9C = PSX_KSPAN(0x58E9C, 0x58EAC, 1),
};

/* Only calls the limit setter. */
PSX_ROUTINE(func_80058E8C) {
    PSX_ENTER(func_80058E8C);
    BLOCK(58E8C);
    SP -= 24u;
    SW(SP + 16u, RA, 58E90);
    RCALL(0x80058EFCu, 58E9C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_58EAC = PSX_KSPAN(0x58EAC, 0x58EC8, 0),
    C_58EC8 = PSX_KSPAN(0x58EC8, 0x58ED8, 0),
    C_58ED8 = PSX_KSPAN(0x58ED8, 0x58EE4, 0),
    C_58EE4 = PSX_KSPAN(0x58EE4, 0x58EFC, 3),
};

/* The library's frame entry: versions 1 and 2, else version 3. */
PSX_ROUTINE(func_80058EAC) {
    PSX_ENTER(func_80058EAC);
    BLOCK(58EAC);
    SP -= 32u;
    SW(SP + 16u, S0, 58EB0);
    SW(SP + 20u, S1, 58EB4);
    SW(SP + 24u, RA, 58EB8);
    S0 = A0;
    S1 = A1;
    RCALL(0x80058F2Cu, 58EC8);
    V1 = 0xFFFFFFFFu;
    RIF(V0 != V1, 58EE4, 58ED8);
    RBLOCK(58ED8);
    A0 = S0;
    A1 = S1;
    RCALL(0x80059260u, 58EE4);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_58EFC = PSX_KSPAN(0x58EFC, 0x58F0C, 1),
    C_58F0C = PSX_KSPAN(0x58F0C, 0x58F14, 0),
    C_58F14 = PSX_KSPAN(0x58F14, 0x58F1C, 0),
    C_58F1C = PSX_KSPAN(0x58F1C, 0x58F2C, 0),
};

/* Output limit a0 words (kept in half-words; 0: none); v0 = the previous. */
PSX_ROUTINE(func_80058EFC) {
    PSX_ENTER(func_80058EFC);
    BLOCK(58EFC);
    V0 = LW(VLC_OUTPUT_LIMIT);
    RIF(A0 == 0, 58F14, 58F0C);
    RBLOCK(58F0C);
    A0 += A0;
    RGOTO(58F1C);
    RBLOCK(58F14);
    A0 = 0x00FFFFFFu;
    RBLOCK(58F1C);
    SW(VLC_OUTPUT_LIMIT, A0, 58F1C);
    RETURN();
}

/* Versions 1 and 2. Registers while decoding: a0 bit buffer (next bit in
 * bit 31), a1 output position, a2 bits taken since the last refill, a3 table
 * entry, t0 next stream half-word, t1 DC slot, t2 scale, t3 output end. */
/* The shift takes the count's low five bits, as sllv does: a count read from
 * past the code tables can be any value. */
#define TAKE_BITS(n) (A0 <<= ((n) & 31u), A2 += (n))
#define REFILL_V2()                          \
    do {                                     \
        A2 &= 0xFu;                          \
        A0 |= LHU(T0) << (A2 & 31u);         \
        T0 += 2u;                            \
    } while (0)

enum {
    C_58F2C = PSX_KSPAN(0x58F2C, 0x58F34, 0),
    C_58F34 = PSX_KSPAN(0x58F34, 0x58F70, 5),
    C_58F70 = PSX_KSPAN(0x58F70, 0x58FB8, 2),
    C_58FB8 = PSX_KSPAN(0x58FB8, 0x58FC4, 0),
    C_58FC4 = PSX_KSPAN(0x58FC4, 0x58FF4, 0),
    C_58FF4 = PSX_KSPAN(0x58FF4, 0x58FFC, 1),
    C_58FFC = PSX_KSPAN(0x58FFC, 0x59004, 0),
    C_59004 = PSX_KSPAN(0x59004, 0x59008, 1),
    C_59008 = PSX_KSPAN(0x59008, 0x5900C, 1),
    C_5900C = PSX_KSPAN(0x5900C, 0x5902C, 1),
    C_5902C = PSX_KSPAN(0x5902C, 0x5904C, 1),
    C_5904C = PSX_KSPAN(0x5904C, 0x59060, 0),
    C_59060 = PSX_KSPAN(0x59060, 0x5907C, 1),
    C_5907C = PSX_KSPAN(0x5907C, 0x59090, 0),
    C_59090 = PSX_KSPAN(0x59090, 0x590AC, 0),
    C_590AC = PSX_KSPAN(0x590AC, 0x590B4, 0),
    C_590B4 = PSX_KSPAN(0x590B4, 0x590C0, 0),
    C_590C0 = PSX_KSPAN(0x590C0, 0x590D0, 0),
    C_590D0 = PSX_KSPAN(0x590D0, 0x590E4, 1),
    C_590E4 = PSX_KSPAN(0x590E4, 0x590F4, 0),
    C_590F4 = PSX_KSPAN(0x590F4, 0x590FC, 0),
    C_590FC = PSX_KSPAN(0x590FC, 0x59118, 0),
    C_59118 = PSX_KSPAN(0x59118, 0x59120, 0),
    C_59120 = PSX_KSPAN(0x59120, 0x59128, 1),
    C_59128 = PSX_KSPAN(0x59128, 0x59130, 0),
    C_59130 = PSX_KSPAN(0x59130, 0x5913C, 0),
    C_5913C = PSX_KSPAN(0x5913C, 0x59158, 0),
    C_59158 = PSX_KSPAN(0x59158, 0x59160, 0),
    C_59160 = PSX_KSPAN(0x59160, 0x59168, 1),
    C_59168 = PSX_KSPAN(0x59168, 0x59170, 0),
    C_59170 = PSX_KSPAN(0x59170, 0x5917C, 0),
    C_5917C = PSX_KSPAN(0x5917C, 0x59184, 0),
    C_59184 = PSX_KSPAN(0x59184, 0x591A8, 0),
    C_591A8 = PSX_KSPAN(0x591A8, 0x591B4, 0),
    C_591B4 = PSX_KSPAN(0x591B4, 0x591C4, 0),
    C_591C4 = PSX_KSPAN(0x591C4, 0x591D8, 1),
    C_591D8 = PSX_KSPAN(0x591D8, 0x591E8, 0),
    C_591E8 = PSX_KSPAN(0x591E8, 0x591F0, 0),
    C_591F0 = PSX_KSPAN(0x591F0, 0x591F4, 0),
    C_591F4 = PSX_KSPAN(0x591F4, 0x591F8, 0),
    C_591F8 = PSX_KSPAN(0x591F8, 0x59208, 0),
    C_59208 = PSX_KSPAN(0x59208, 0x59210, 0),
    C_59210 = PSX_KSPAN(0x59210, 0x59218, 0),
    C_59218 = PSX_KSPAN(0x59218, 0x59228, 6),
    C_59228 = PSX_KSPAN(0x59228, 0x59230, 0),
    C_59230 = PSX_KSPAN(0x59230, 0x59258, 0),
    C_59258 = PSX_KSPAN(0x59258, 0x59260, 0),
};

/* One frame of version 1 or 2 (a0 = frame, a1 = output), or its
 * continuation (a0 = 0): 0 complete, 1 output limit reached with the state
 * saved, -1 another version. */
PSX_ROUTINE(func_80058F2C) {
    PSX_ENTER(func_80058F2C);
    BLOCK(58F2C);
    RIF(A0 == 0, 59218, 58F34);
    /* Start: the header's two half-words go out unchanged. */
    RBLOCK(58F34);
    T3 = A1 + 2u * LW(VLC_OUTPUT_LIMIT);
    SH(A1, LHU(A0), 58F40);
    SH(A1 + 2u, LHU(A0 + 2u), 58F48);
    T2 = LHU(A0 + 4u);
    V0 = LHU(A0 + 6u);
    A0 += 8u;
    A1 += 4u;
    V0 -= 1u;
    RIF(V0 >= 2u, 59258, 58F70);
    /* First DC: its 10 bits straight from the first two half-words. */
    RBLOCK(58F70);
    T0 = A0 + 4u;
    V0 = (LHU(A0) << 16) | LHU(A0 + 2u);
    V1 = V0 >> 22;
    A0 = V0 << 10;
    A2 = 10;
    A3 = T2 << 10;
    RIF(SLT(V1, 0), 58FB8, 58FC4);
    RBLOCK(58FB8);
    V1 += 0x400u; /* a logical shift is never negative */
    RBLOCK(58FC4);
    SH(A1, A3 | V1, 58FC4);
    A1 += 2u;
    /* Look-up on the top 13 bits; a 0 first code takes the long table. */
    RBLOCK(58FF4);
    A3 = VLC_AC_TABLE + ((A0 >> 19) << 3);
    V0 = LHU(A3 + 2u);
    RIF(V0 != 0, 59008, 58FFC);
    RBLOCK(58FFC);
    A3 = VLC_AC_LONG_TABLE + ((A0 >> 15) << 3);
    TAKE_BITS(8u);
    RIF((A2 & 0x10u) == 0, 59008, 59004);
    RBLOCK(59004);
    REFILL_V2();
    RBLOCK(59008);
    V0 = LHU(A3);
    TAKE_BITS(V0);
    RIF((A2 & 0x10u) == 0, 5902C, 5900C);
    RBLOCK(5900C);
    REFILL_V2();
    /* First code. */
    RBLOCK(5902C);
    V0 = LHU(A3 + 2u);
    SH(A1, V0, 5902C);
    RIF(V0 == CODE_ESCAPE, 59158, 5904C);
    RBLOCK(5904C);
    RIF(V0 == CODE_EOB, 590B4, 59060);
    /* Second code. */
    RBLOCK(59060);
    V0 = LHU(A3 + 4u);
    A1 += 2u;
    SH(A1, V0, 59060);
    RIF(V0 == CODE_ESCAPE, 59158, 5907C);
    RBLOCK(5907C);
    RIF(V0 >= 0x7C20u, 590AC, 59090);
    RBLOCK(59090);
    RIF(V0 == 0, 58FF4, 59120); /* 0: the next code overwrites it */
    RBLOCK(590AC);
    RIF(V0 != CODE_EOB, 59120, 590B4);
    /* End of block after a first or second code. */
    RBLOCK(590B4);
    A1 += 2u;
    V1 = A0 >> 22;
    RIF(V1 == 0x1FFu, 591F8, 590C0);
    RBLOCK(590C0);
    TAKE_BITS(10u);
    RIF((A2 & 0x10u) == 0, 590E4, 590D0);
    RBLOCK(590D0);
    REFILL_V2();
    RBLOCK(590E4);
    T1 = A1;
    A1 += 2u;
    RIF(!SLT(V1, 0), 590FC, 590F4);
    RBLOCK(590F4);
    V1 += 0x400u;
    RBLOCK(590FC);
    SH(T1, (T2 << 10) | V1, 590FC);
    RIF(A1 <= T3, 58FF4, 59118);
    RBLOCK(59118);
    RGOTO(59230);
    /* Third code. */
    RBLOCK(59120);
    V0 = LHU(A3 + 6u);
    A1 += 2u;
    SH(A1, V0, 59120);
    RIF(V0 == CODE_ESCAPE, 59158, 59128);
    RBLOCK(59128);
    RIF(V0 == 0, 58FF4, 59130);
    RBLOCK(59130);
    RIF(V0 == CODE_EOB, 591A8, 5913C);
    RBLOCK(5913C);
    A1 += 2u;
    RGOTO(58FF4);
    /* Escape: the next 16 bits over the escape code; the count stays. */
    RBLOCK(59158);
    SH(A1, A0 >> 16, 59158);
    A0 <<= 16;
    RBLOCK(59160);
    V0 = LHU(T0);
    RBLOCK(59168);
    V0 <<= A2 & 31u; /* sllv: the count over-long codes left can pass 31 */
    RBLOCK(59170);
    A0 |= V0;
    T0 += 2u;
    RBLOCK(5917C);
    A1 += 2u;
    RBLOCK(59184);
    RGOTO(58FF4);
    /* End of block after a third code (the same as above). */
    RBLOCK(591A8);
    A1 += 2u;
    V1 = A0 >> 22;
    RIF(V1 == 0x1FFu, 591F8, 591B4);
    RBLOCK(591B4);
    TAKE_BITS(10u);
    RIF((A2 & 0x10u) == 0, 591D8, 591C4);
    RBLOCK(591C4);
    REFILL_V2();
    RBLOCK(591D8);
    T1 = A1;
    A1 += 2u;
    RIF(!SLT(V1, 0), 591F0, 591E8);
    RBLOCK(591E8);
    V1 += 0x400u;
    RBLOCK(591F0);
    SH(T1, (T2 << 10) | V1, 591F0);
    RIF(A1 <= T3, 58FF4, 591F4);
    RBLOCK(591F4);
    RGOTO(59230);
    /* End of frame: 64 end-of-block codes follow. */
    RBLOCK(591F8);
    V1 = 64;
    V0 = CODE_EOB;
    RBLOCK(59208);
    SH(A1, V0, 59208);
    A1 += 2u;
    V1 -= 1u;
    RIF(V1 != 0, 59208, 59210);
    RBLOCK(59210);
    V0 = 0;
    RETURN();
    /* Continue from the saved state. */
    RBLOCK(59218);
    A1 = LW(VLC_RESUME_STATE);
    T2 = LW(VLC_RESUME_STATE + 4u);
    T0 = LW(VLC_RESUME_STATE + 8u);
    A0 = LW(VLC_RESUME_STATE + 12u);
    A2 = LW(VLC_RESUME_STATE + 16u);
    T3 = A1 + 2u * LW(VLC_OUTPUT_LIMIT);
    RBLOCK(59228);
    RGOTO(58FF4);
    /* Output limit passed: the state is saved for the continuation. */
    RBLOCK(59230);
    SW(VLC_RESUME_STATE, A1, 59230);
    SW(VLC_RESUME_STATE + 4u, T2, 59234);
    SW(VLC_RESUME_STATE + 8u, T0, 59238);
    SW(VLC_RESUME_STATE + 12u, A0, 5923C);
    SW(VLC_RESUME_STATE + 16u, A2, 59240);
    V0 = 1;
    RETURN();
    RBLOCK(59258);
    V0 = 0xFFFFFFFFu;
    RETURN();
}

/* Version 3: the bit reader lives in guest memory (buffer, count, stream
 * pointer stored back at every step); s0 output position, s1 scale, s2 table
 * entry across the blocks. */
#define V3_TAKE(n, skip, refill)                                       \
    V0 = (n);                                                          \
    V1 = LW(VLC_BIT_BUFFER) << (V0 & 31u);                             \
    SW(VLC_BIT_BUFFER, V1, refill);                                    \
    A0 = LW(VLC_BIT_COUNT) + V0;                                       \
    SW(VLC_BIT_COUNT, A0, refill);                                     \
    RIF((A0 & 0x10u) == 0, skip, refill)
#define V3_REFILL(pc)                                                  \
    V1 = LW(VLC_STREAM_PTR);                                           \
    V0 = LHU(V1);                                                      \
    SW(VLC_STREAM_PTR, V1 + 2u, pc);                                   \
    A0 = LW(VLC_BIT_COUNT) & 0xFu;                                     \
    SW(VLC_BIT_COUNT, A0, pc);                                         \
    SW(VLC_BIT_BUFFER, LW(VLC_BIT_BUFFER) | (V0 << (A0 & 31u)), pc)

enum {
    C_59260 = PSX_KSPAN(0x59260, 0x592CC, 5),
    C_592CC = PSX_KSPAN(0x592CC, 0x592DC, 0),
    C_592DC = PSX_KSPAN(0x592DC, 0x592E4, 0),
    C_592E4 = PSX_KSPAN(0x592E4, 0x59318, 2),
    C_59318 = PSX_KSPAN(0x59318, 0x5932C, 0),
    C_5932C = PSX_KSPAN(0x5932C, 0x59334, 0),
    C_59334 = PSX_KSPAN(0x59334, 0x59338, 0),
    C_59338 = PSX_KSPAN(0x59338, 0x5933C, 0),
    C_5933C = PSX_KSPAN(0x5933C, 0x59340, 0),
    C_59340 = PSX_KSPAN(0x59340, 0x5936C, 0),
    C_5936C = PSX_KSPAN(0x5936C, 0x593A0, 2),
    C_593A0 = PSX_KSPAN(0x593A0, 0x593D4, 2),
    C_593D4 = PSX_KSPAN(0x593D4, 0x59410, 4),
    C_59410 = PSX_KSPAN(0x59410, 0x59448, 3),
    C_59448 = PSX_KSPAN(0x59448, 0x59484, 4),
    C_59484 = PSX_KSPAN(0x59484, 0x594B4, 1),
    C_594B4 = PSX_KSPAN(0x594B4, 0x594BC, 0),
    C_594BC = PSX_KSPAN(0x594BC, 0x594D8, 1),
    C_594D8 = PSX_KSPAN(0x594D8, 0x594E0, 0),
    C_594E0 = PSX_KSPAN(0x594E0, 0x594FC, 0),
    C_594FC = PSX_KSPAN(0x594FC, 0x59504, 0),
    C_59504 = PSX_KSPAN(0x59504, 0x59518, 1),
    C_59518 = PSX_KSPAN(0x59518, 0x59520, 0),
    C_59520 = PSX_KSPAN(0x59520, 0x5953C, 0),
    C_5953C = PSX_KSPAN(0x5953C, 0x59544, 0),
    C_59544 = PSX_KSPAN(0x59544, 0x5954C, 1),
    C_5954C = PSX_KSPAN(0x5954C, 0x59554, 0),
    C_59554 = PSX_KSPAN(0x59554, 0x59560, 1),
    C_59560 = PSX_KSPAN(0x59560, 0x5957C, 1),
    C_5957C = PSX_KSPAN(0x5957C, 0x59584, 0),
    C_59584 = PSX_KSPAN(0x59584, 0x5958C, 1),
    C_5958C = PSX_KSPAN(0x5958C, 0x59594, 0),
    C_59594 = PSX_KSPAN(0x59594, 0x595A0, 0),
    C_595A0 = PSX_KSPAN(0x595A0, 0x595A8, 0),
    C_595A8 = PSX_KSPAN(0x595A8, 0x59608, 1),
    C_59608 = PSX_KSPAN(0x59608, 0x59610, 0),
    C_59610 = PSX_KSPAN(0x59610, 0x59620, 0),
    C_59620 = PSX_KSPAN(0x59620, 0x59624, 0),
    C_59624 = PSX_KSPAN(0x59624, 0x5963C, 3),
};

/* One frame of version 3 (a0 = frame, a1 = output): 0 expanded, -1 another
 * version (after the message). */
PSX_ROUTINE(func_80059260) {
    PSX_ENTER(func_80059260);
    BLOCK(59260);
    SP -= 32u;
    SW(SP + 16u, S0, 59264);
    SW(SP + 20u, S1, 59268);
    SW(SP + 24u, RA, 5926C);
    SW(VLC_DC_PRED_Y, 0, 59270);
    SW(VLC_DC_PRED_CR, 0, 59274);
    SW(VLC_DC_PRED_CB, 0, 59278);
    SW(VLC_BLOCK_INDEX, 0, 5927C);
    SH(A1, LHU(A0), 59288);
    SH(A1 + 2u, LHU(A0 + 2u), 59290);
    S0 = A1 + 4u;
    S1 = LHU(A0 + 4u);
    V0 = LHU(A0 + 6u);
    V1 = 3;
    RIF(V0 == V1, 592E4, 592CC);
    RBLOCK(592CC);
    A0 = 0x80010DE0u;
    RCALL(K_PRINTF, 592DC);
    V0 = 0xFFFFFFFFu;
    RGOTO(59624);
    RBLOCK(592E4);
    SW(VLC_BIT_COUNT, 0, 592E4);
    V0 = (LHU(A0 + 8u) << 16) | LHU(A0 + 10u);
    SW(VLC_BIT_BUFFER, V0, 59300);
    SW(VLC_STREAM_PTR, A0 + 12u, 59310);
    /* Block start: its DC code. */
    RBLOCK(59318);
    RCALL(0x8005963Cu, 5932C);
    RIF(!SLT(V0, 0), 59338, 59334);
    RBLOCK(59334);
    V0 += 0x400u;
    RBLOCK(59338);
    V1 = S1 << 10;
    RBLOCK(5933C);
    V0 |= V1;
    RBLOCK(59340);
    SH(S0, V0, 59340);
    S0 += 2u;
    /* Look-up on the top 13 bits; a 0 first code takes the long table. */
    RBLOCK(5936C);
    V0 = LW(VLC_BIT_BUFFER);
    S2 = VLC_AC_TABLE + ((V0 >> 19) << 3);
    V1 = LHU(S2 + 2u);
    RIF(V1 != 0, 59410, 593A0);
    RBLOCK(593A0);
    S2 = VLC_AC_LONG_TABLE + ((V0 >> 15) << 3);
    V3_TAKE(8u, 59410, 593D4);
    RBLOCK(593D4);
    V3_REFILL(593D4);
    RBLOCK(59410);
    V3_TAKE(LHU(S2), 59484, 59448);
    RBLOCK(59448);
    V3_REFILL(59448);
    /* First code. */
    RBLOCK(59484);
    V0 = LHU(S2 + 2u);
    SH(S0, V0, 59484);
    RIF(V0 == CODE_ESCAPE, 59544, 594B4);
    RBLOCK(594B4);
    RIF(V0 == CODE_EOB, 595A0, 594BC);
    /* Second code. */
    RBLOCK(594BC);
    V0 = LHU(S2 + 4u);
    S0 += 2u;
    SH(S0, V0, 594BC);
    RIF(V0 == CODE_ESCAPE, 59544, 594D8);
    RBLOCK(594D8);
    RIF(V0 >= 0x7C20u, 594FC, 594E0);
    RBLOCK(594E0);
    RIF(V0 == 0, 5936C, 59504); /* 0: the next code overwrites it */
    RBLOCK(594FC);
    RIF(V0 == CODE_EOB, 595A0, 59504);
    /* Third code. */
    RBLOCK(59504);
    V0 = LHU(S2 + 6u);
    S0 += 2u;
    SH(S0, V0, 59504);
    RIF(V0 == CODE_ESCAPE, 59544, 59518);
    RBLOCK(59518);
    RIF(V0 == 0, 5936C, 59520);
    RBLOCK(59520);
    RIF(V0 == CODE_EOB, 595A0, 5953C);
    RBLOCK(5953C);
    S0 += 2u;
    RGOTO(5936C);
    /* Escape: the top 16 bits over the escape code; the count stays. */
    RBLOCK(59544);
    V0 = LW(VLC_BIT_BUFFER);
    RBLOCK(5954C);
    SH(S0, V0 >> 16, 5954C);
    RBLOCK(59554);
    V0 <<= 16;
    V1 = LW(VLC_STREAM_PTR);
    RBLOCK(59560);
    A0 = LHU(V1);
    SW(VLC_STREAM_PTR, V1 + 2u, 59560);
    RBLOCK(5957C);
    RBLOCK(59584);
    A0 <<= (LW(VLC_BIT_COUNT) & 31u);
    RBLOCK(5958C);
    SW(VLC_BIT_BUFFER, V0 | A0, 5958C);
    RBLOCK(59594);
    S0 += 2u;
    RGOTO(5936C);
    /* End of block: the frame ends when the next ten bits are all set. */
    RBLOCK(595A0);
    S0 += 2u;
    RBLOCK(595A8);
    V0 = LW(VLC_BIT_BUFFER) >> 22;
    RIF(V0 != 0x3FFu, 59318, 59608);
    RBLOCK(59608);
    V1 = 64;
    RBLOCK(59610);
    SH(S0, CODE_EOB, 59610);
    S0 += 2u;
    V1 -= 1u;
    RIF(V1 != 0, 59610, 59620);
    RBLOCK(59620);
    V0 = 0;
    RBLOCK(59624);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5963C = PSX_KSPAN(0x5963C, 0x59654, 1),
    C_59654 = PSX_KSPAN(0x59654, 0x5966C, 0),
    C_5966C = PSX_KSPAN(0x5966C, 0x59680, 0),
    C_59680 = PSX_KSPAN(0x59680, 0x596C0, 4),
    C_596C0 = PSX_KSPAN(0x596C0, 0x596F8, 4),
    C_596F8 = PSX_KSPAN(0x596F8, 0x59708, 1),
    C_59708 = PSX_KSPAN(0x59708, 0x59730, 1),
    C_59730 = PSX_KSPAN(0x59730, 0x59738, 0),
    C_59738 = PSX_KSPAN(0x59738, 0x59764, 2),
    C_59764 = PSX_KSPAN(0x59764, 0x5979C, 4),
    C_5979C = PSX_KSPAN(0x5979C, 0x597B0, 0),
    C_597B0 = PSX_KSPAN(0x597B0, 0x597B8, 0),
    C_597B8 = PSX_KSPAN(0x597B8, 0x597C0, 0),
    C_597C0 = PSX_KSPAN(0x597C0, 0x597E4, 1),
    C_597E4 = PSX_KSPAN(0x597E4, 0x59804, 0),
    C_59804 = PSX_KSPAN(0x59804, 0x59820, 0),
    C_59820 = PSX_KSPAN(0x59820, 0x59840, 0),
    C_59840 = PSX_KSPAN(0x59840, 0x59848, 0),
    C_59848 = PSX_KSPAN(0x59848, 0x59850, 0),
};

/* One DC coefficient of version 3: its size code from the chroma table
 * (block positions 0 and 1) or the luma table, the difference bits, the
 * position's predictor updated; v0 = predictor * 4. Registers: t0 position,
 * t1 table entry, t2 difference, t3 size, t4 predictor address. */
PSX_ROUTINE(func_8005963C) {
    PSX_ENTER(func_8005963C);
    BLOCK(5963C);
    T0 = LW(VLC_BLOCK_INDEX);
    RIF(SLT(1u, T0), 5966C, 59654);
    RBLOCK(59654);
    T1 = VLC_DC_CHROMA_TABLE;
    RGOTO(59680);
    RBLOCK(5966C);
    T1 = VLC_DC_LUMA_TABLE;
    RBLOCK(59680);
    T1 += LBU(VLC_BIT_BUFFER + 3u) << 3;
    T2 = 0;
    V3_TAKE(LHU(T1), 596F8, 596C0);
    RBLOCK(596C0);
    V3_REFILL(596C0);
    RBLOCK(596F8);
    T3 = LHU(T1 + 2u);
    RIF(T3 == 0, 5979C, 59708);
    RBLOCK(59708);
    V0 = LW(VLC_BIT_BUFFER) >> ((32u - T3) & 31u);
    V1 = 1u << ((T3 - 1u) & 31u);
    T2 = V0;
    RIF(!SLT(V0, V1), 59738, 59730);
    RBLOCK(59730);
    T2 = V0 + 1u - 2u * V1;
    RBLOCK(59738);
    V3_TAKE(T3, 5979C, 59764);
    RBLOCK(59764);
    V3_REFILL(59764);
    RBLOCK(5979C);
    T4 = VLC_DC_PRED_CR;
    RIF(T0 == 0, 597C0, 597B0);
    RBLOCK(597B0);
    T4 = VLC_DC_PRED_CB;
    RIF(T0 == 1, 597C0, 597B8);
    RBLOCK(597B8);
    T4 = VLC_DC_PRED_Y;
    RBLOCK(597C0);
    V0 = LW(T4) + T2;
    SW(T4, V0, 597C0);
    RBLOCK(597E4);
    V1 = T0 + 1u;
    RIF(V1 != 6u, 59820, 59804);
    RBLOCK(59804);
    V1 = 0;
    RBLOCK(59820);
    SW(VLC_BLOCK_INDEX, V1, 59820);
    V0 <<= 2;
    RBLOCK(59840);
    RBLOCK(59848);
    RETURN();
}
