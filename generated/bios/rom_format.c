/* The ROM's formatted output engine. One guest function split at its jump
 * table's targets: the front (scan and conversion parser), the piece for
 * a letter not in the table, the integer conversion with the field output
 * that every piece ends in, and the other conversion pieces. The pieces
 * pass control through the dispatcher with the engine's frame and these
 * registers live:
 *   s1 format position, s3 argument pointer, s4 output routine, fp count,
 *   s7 width, a0 precision, s6 left, s5 centre, t3 '#', t4 '0', t5 ' ',
 *   t6 '+', t8 case index, t2 conversion table, a1/a2 = 2n/n of the entry,
 *   s0/s2 the text and length of the field (kept from the previous field).
 * The output routine is called as routine(text, length, user argument). */
#include "rom_services.h"

#define FRAME 184u
#define USER_ARG 188u     /* the caller's a1 slot */
#define PAD_SPACES 120u   /* word: 0xBFC1E278 */
#define TABLE_BASE 124u   /* word: 0xBFC20000, the conversion table at -0x1D50 */
#define CASE_TABLE 128u   /* word: 0xBFC1E244 */
#define PERCENT_TEXT 0xBFC09F00u
#define NULL_STRING 0xBFC09EF8u

/* Calls the output routine with (text, length, user argument). */
#define EMIT(text, len, x)                          \
    A0 = (text);                                    \
    A1 = (len);                                     \
    LOAD(A2, USER_ARG, x);                          \
    RCALL(S4, x)

/* ---- Front: scan, literal runs, conversion parser, table lookup. ---- */

/* A flag's block: set it, step over it, back to the flags. */
#define FLAG(x, reg) \
    RBLOCK(x);       \
    reg = 1;         \
    S1 += 1u;        \
    RGOTO(89DC)

enum {
    C_8958 = PSX_RSPAN(0x8958, 0x8968, 1), C_8968 = PSX_RSPAN(0x8968, 0x8974, 0),
    C_8974 = PSX_RSPAN(0x8974, 0x8978, 0), C_8978 = PSX_RSPAN(0x8978, 0x898C, 1),
    C_898C = PSX_RSPAN(0x898C, 0x8994, 1), C_8994 = PSX_RSPAN(0x8994, 0x8998, 0),
    C_8998 = PSX_RSPAN(0x8998, 0x89A8, 1), C_89A8 = PSX_RSPAN(0x89A8, 0x89B0, 1),
    C_89B0 = PSX_RSPAN(0x89B0, 0x89B8, 1), C_89B8 = PSX_RSPAN(0x89B8, 0x89C8, 0),
    C_89C8 = PSX_RSPAN(0x89C8, 0x89DC, 0), C_89DC = PSX_RSPAN(0x89DC, 0x89E0, 1),
    C_89E0 = PSX_RSPAN(0x89E0, 0x8A14, 0), C_8A14 = PSX_RSPAN(0x8A14, 0x8A44, 0),
    C_8A44 = PSX_RSPAN(0x8A44, 0x8A4C, 0), C_8A4C = PSX_RSPAN(0x8A4C, 0x8A54, 0),
    C_8A54 = PSX_RSPAN(0x8A54, 0x8A5C, 0), C_8A5C = PSX_RSPAN(0x8A5C, 0x8A64, 0),
    C_8A64 = PSX_RSPAN(0x8A64, 0x8A6C, 0), C_8A6C = PSX_RSPAN(0x8A6C, 0x8A70, 0),
    C_8A70 = PSX_RSPAN(0x8A70, 0x8A80, 0), C_8A80 = PSX_RSPAN(0x8A80, 0x8A90, 1),
    C_8A90 = PSX_RSPAN(0x8A90, 0x8A98, 1), C_8A98 = PSX_RSPAN(0x8A98, 0x8AA8, 1),
    C_8AA8 = PSX_RSPAN(0x8AA8, 0x8AB0, 0), C_8AB0 = PSX_RSPAN(0x8AB0, 0x8AB4, 0),
    C_8AB4 = PSX_RSPAN(0x8AB4, 0x8AC0, 0), C_8AC0 = PSX_RSPAN(0x8AC0, 0x8AD0, 1),
    C_8AD0 = PSX_RSPAN(0x8AD0, 0x8AD8, 0), C_8AD8 = PSX_RSPAN(0x8AD8, 0x8AE4, 0),
    C_8AE4 = PSX_RSPAN(0x8AE4, 0x8B04, 1), C_8B04 = PSX_RSPAN(0x8B04, 0x8B0C, 1),
    C_8B0C = PSX_RSPAN(0x8B0C, 0x8B14, 1), C_8B14 = PSX_RSPAN(0x8B14, 0x8B18, 0),
    C_8B18 = PSX_RSPAN(0x8B18, 0x8B28, 1), C_8B28 = PSX_RSPAN(0x8B28, 0x8B30, 0),
    C_8B30 = PSX_RSPAN(0x8B30, 0x8B38, 0), C_8B38 = PSX_RSPAN(0x8B38, 0x8B40, 0),
    C_8B40 = PSX_RSPAN(0x8B40, 0x8B48, 1), C_8B48 = PSX_RSPAN(0x8B48, 0x8B50, 0),
    C_8B50 = PSX_RSPAN(0x8B50, 0x8B58, 0), C_8B58 = PSX_RSPAN(0x8B58, 0x8B78, 1),
    C_8B78 = PSX_RSPAN(0x8B78, 0x8B88, 2), C_8B88 = PSX_RSPAN(0x8B88, 0x8B90, 0),
    C_8B90 = PSX_RSPAN(0x8B90, 0x8B98, 1), C_8B98 = PSX_RSPAN(0x8B98, 0x8BB4, 0),
    C_8BB4 = PSX_RSPAN(0x8BB4, 0x8BC0, 0), C_8BC0 = PSX_RSPAN(0x8BC0, 0x8BC4, 0),
    C_8BC4 = PSX_RSPAN(0x8BC4, 0x8BD0, 0), C_8BD0 = PSX_RSPAN(0x8BD0, 0x8BD8, 1),
    C_8BD8 = PSX_RSPAN(0x8BD8, 0x8BEC, 0), C_8BEC = PSX_RSPAN(0x8BEC, 0x8BFC, 0),
    C_8BFC = PSX_RSPAN(0x8BFC, 0x8C20, 1), C_8C20 = PSX_RSPAN(0x8C20, 0x8C28, 1),
    C_8C28 = PSX_RSPAN(0x8C28, 0x8C34, 0), C_8C34 = PSX_RSPAN(0x8C34, 0x8C50, 0),
    C_8C50 = PSX_RSPAN(0x8C50, 0x8C58, 10),
};
PSX_ROUTINE(Zovirarodu_func_1FC088F0) {
    PSX_ENTER(Zovirarodu_func_1FC088F0);
    PSX_BLOCK(PSX_RSPAN(0x88F0, 0x8958, 0));
    FRAME_OPEN(FRAME);
    SAVE(144, S0, 88F4);
    SAVE(148, S1, 88F8);
    SAVE(152, S2, 88FC);
    SAVE(156, S3, 8900);
    SAVE(160, S4, 8904);
    SAVE(164, S5, 8908);
    SAVE(168, S6, 890C);
    SAVE(172, S7, 8910);
    SAVE(176, FP, 8914);
    SAVE(180, RA, 8918);
    SAVE(USER_ARG, A1, 891C);
    S4 = A0;
    S1 = A2;
    S3 = A3;
    FP = 0;
    S2 = 0;
    V0 = 0xBFC1E278u;
    SAVE(PAD_SPACES, V0, 8938);
    V0 = 0xBFC20000u;
    SAVE(TABLE_BASE, V0, 8944);
    V0 = 0xBFC1E244u;
    SAVE(CASE_TABLE, V0, 8950);
    RBLOCK(8958); /* the scan */
    PSX_LB(V1, S1);
    RIF(V1 == 0, 8C50, 8968);
    RBLOCK(8968);
    RIF(V1 == 0x25u, 89A8, 8974);
    RBLOCK(8974); /* a literal run up to the next '%' or the end */
    S0 = S1;
    RBLOCK(8978);
    S1 += 1u;
    PSX_LB(V1, S1);
    if (V1 != 0 && V1 != 0x25u) RGOTO(8978);
    psx_frame_transfer_check(ctx, ROM(898C));
    RBLOCK(898C);
    EMIT(S0, S1 - S0, 8994);
    FP += S1 - S0;
    RBLOCK(8998);
    PSX_LB(V1, S1);
    RIF(V1 == 0, 8C50, 89A8);
    RBLOCK(89A8); /* at a '%' */
    PSX_LB(V1, S1 + 1u);
    RIF(V1 != 0, 89C8, 89B0);
    RBLOCK(89B0);
    EMIT(PERCENT_TEXT, 1, 89B8);
    FP = 0xFFFFFFFFu;
    RGOTO(8C50);
    RBLOCK(89C8);
    S1 += 1u;
    S5 = S6 = S7 = 0;
    T3 = T4 = T5 = T6 = 0;
    A0 = 0xFFFFFFFFu;
    RBLOCK(89DC); /* flags */
    PSX_LB(V1, S1);
    RBLOCK(89E0);
    if (V1 == 0x2Du) RGOTO(8A44);
    RBLOCK(8A14);
    if (V1 == 0x23u) RGOTO(8A4C);
    if (V1 == 0x2Bu) RGOTO(8A54);
    if (V1 == 0x20u) RGOTO(8A5C);
    if (V1 == 0x30u) RGOTO(8A64);
    if (V1 == 0x3Du) RGOTO(8A6C);
    RGOTO(8A70);
    FLAG(8A44, S6);
    FLAG(8A4C, T3);
    FLAG(8A54, T6);
    FLAG(8A5C, T5);
    FLAG(8A64, T4);
    FLAG(8A6C, S5);
    RBLOCK(8A70); /* left-justify only without centring */
    S6 = S6 != 0 && S5 == 0;
    RBLOCK(8A80); /* width */
    PSX_LB(V1, S1);
    RIF(V1 != 0x2Au, 8AA8, 8A90);
    RBLOCK(8A90);
    PSX_LW(S7, S3, ROM(8A90));
    S3 += 4u;
    S1 += 1u;
    if ((int32_t)S7 < 0) {
        S7 = 0u - S7;
        S6 = 1;
    }
    RBLOCK(8A98);
    PSX_LB(V1, S1);
    RGOTO(8AD0);
    RBLOCK(8AA8);
    RIF(V1 - 0x30u >= 10u, 8AD0, 8AB0);
    RBLOCK(8AB0);
    S7 = S7 * 10u;
    RBLOCK(8AB4);
    S7 += V1 - 0x30u;
    S1 += 1u;
    RBLOCK(8AC0);
    PSX_LB(V1, S1);
    RGOTO(8AA8);
    RBLOCK(8AD0);
    RIF((int32_t)S7 < 91, 8AE4, 8AD8);
    RBLOCK(8AD8);
    S7 = 90;
    RBLOCK(8AE4); /* precision */
    PSX_LB(V1, S1);
    RIF(V1 != 0x2Eu, 8B58, 8B04);
    RBLOCK(8B04);
    S1 += 1u;
    PSX_LB(V1, S1);
    RIF(V1 != 0x2Au, 8B28, 8B0C);
    RBLOCK(8B0C);
    PSX_LW(A0, S3, ROM(8B0C));
    S3 += 4u;
    RIF((int32_t)A0 >= 0, 8B18, 8B14);
    RBLOCK(8B14);
    A0 = 0u - A0;
    RBLOCK(8B18);
    S1 += 1u;
    PSX_LB(V1, S1);
    RGOTO(8B48);
    RBLOCK(8B28);
    A0 = 0;
    RBLOCK(8B30);
    RIF(V1 - 0x30u >= 10u, 8B48, 8B38);
    RBLOCK(8B38);
    A0 = A0 * 10u + (V1 - 0x30u);
    S1 += 1u;
    RBLOCK(8B40);
    PSX_LB(V1, S1);
    RGOTO(8B30);
    RBLOCK(8B48);
    RIF((int32_t)A0 < 61, 8B58, 8B50);
    RBLOCK(8B50);
    A0 = 60;
    RBLOCK(8B58); /* one 'l' */
    PSX_LB(V1, S1);
    if (V1 == 0x6Cu) {
        S1 += 1u;
        PSX_LB(V1, S1);
    }
    RBLOCK(8B78); /* look the letter up */
    PSX_LW(T2, SP + TABLE_BASE, ROM(8B78));
    T2 -= 0x1D50u;
    A2 = 0;
    A1 = 0;
    RBLOCK(8B88);
    RIF(A2 >= 22u, 8C34, 8B90);
    RBLOCK(8B90);
    PSX_LW(T0, T2 + (A1 + A2) * 8u, ROM(8B90));
    RIF(T0 == V1, 8BB4, 8B98);
    RBLOCK(8B98);
    A2 += 1u;
    A1 += 2u;
    RGOTO(8B88);
    RBLOCK(8BB4);
    RIF(V1 != 0x70u, 8BD0, 8BC0);
    RBLOCK(8BC0); /* 'p': the alternate form at width 8 */
    T3 = 1;
    RBLOCK(8BC4);
    S7 = 8;
    RBLOCK(8BD0);
    PSX_LW(T8, T2 + (A1 + A2) * 8u + 20u, ROM(8BD0));
    RBLOCK(8BD8);
    RIF(T8 < 13u, 8BFC, 8BEC);
    RBLOCK(8BEC);
    PSX_JUMP(ROM(8E3C));
    RBLOCK(8BFC);
    PSX_LW(T0, SP + CASE_TABLE, ROM(8BFC));
    RBLOCK(8C20);
    PSX_LW(T0, T0 + T8 * 4u, ROM(8C20));
    RBLOCK(8C28);
    PSX_JUMP(T0);
    RBLOCK(8C34);
    PSX_JUMP(ROM(8C58));
    RBLOCK(8C50);
    V0 = FP;
    LOAD(RA, 180, 8C50);
    LOAD(FP, 176, 8C54);
    LOAD(S7, 172, 8C58);
    LOAD(S6, 168, 8C5C);
    LOAD(S5, 164, 8C60);
    LOAD(S4, 160, 8C64);
    LOAD(S3, 156, 8C68);
    LOAD(S2, 152, 8C6C);
    LOAD(S1, 148, 8C70);
    LOAD(S0, 144, 8C74);
    SP += FRAME;
    PSX_JUMP(RA);
}

/* ---- A letter not in the table: '%' and the letter's slot of the ROM text
 * are handed over (one byte for a 0 letter), then the field output runs
 * with the previous field's text. ---- */

enum { C_8C84 = PSX_RSPAN(0x8C84, 0x8C9C, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC08C58) {
    PSX_ENTER(Zovirarodu_func_1FC08C58);
    PSX_BLOCK(PSX_RSPAN(0x8C58, 0x8C84, 1));
    A0 = 0x25u;
    A1 = V1 != 0;
    PSX_SB(SP + 16u, A0, ROM(8C64));
    PSX_SB(SP + 17u, V1, ROM(8C68));
    SAVE(136, V1, 8C6C);
    A1 += 1u;
    SAVE(132, A1, 8C74);
    A0 = PERCENT_TEXT;
    LOAD(A2, USER_ARG, 8C78);
    RCALL(S4, 8C84);
    LOAD(V1, 136, 8C84);
    LOAD(A1, 132, 8C88);
    V1 = V1 == 0;
    FP += A1;
    S1 -= V1;
    PSX_JUMP(ROM(8E3C));
}

/* ---- Integer conversion and the field output. ---- */

enum {
    C_8CBC = PSX_RSPAN(0x8CBC, 0x8CC8, 0), C_8CC8 = PSX_RSPAN(0x8CC8, 0x8CE4, 0),
    C_8CE4 = PSX_RSPAN(0x8CE4, 0x8CEC, 1), C_8CEC = PSX_RSPAN(0x8CEC, 0x8CF4, 0),
    C_8CF4 = PSX_RSPAN(0x8CF4, 0x8CFC, 0), C_8CFC = PSX_RSPAN(0x8CFC, 0x8D0C, 0),
    C_8D0C = PSX_RSPAN(0x8D0C, 0x8D10, 0), C_8D10 = PSX_RSPAN(0x8D10, 0x8D1C, 0),
    C_8D1C = PSX_RSPAN(0x8D1C, 0x8D28, 0), C_8D28 = PSX_RSPAN(0x8D28, 0x8D2C, 0),
    C_8D2C = PSX_RSPAN(0x8D2C, 0x8D40, 0), C_8D40 = PSX_RSPAN(0x8D40, 0x8D48, 0),
    C_8D48 = PSX_RSPAN(0x8D48, 0x8D4C, 0), C_8D4C = PSX_RSPAN(0x8D4C, 0x8D60, 0),
    C_8D60 = PSX_RSPAN(0x8D60, 0x8D64, 0), C_8D64 = PSX_RSPAN(0x8D64, 0x8D6C, 0),
    C_8D6C = PSX_RSPAN(0x8D6C, 0x8D7C, 0), C_8D7C = PSX_RSPAN(0x8D7C, 0x8D84, 1),
    C_8D84 = PSX_RSPAN(0x8D84, 0x8D88, 0), C_8D88 = PSX_RSPAN(0x8D88, 0x8DB0, 1),
    C_8DB0 = PSX_RSPAN(0x8DB0, 0x8DC8, 0), C_8DC8 = PSX_RSPAN(0x8DC8, 0x8DD4, 0),
    C_8DD4 = PSX_RSPAN(0x8DD4, 0x8DE8, 0), C_8DE8 = PSX_RSPAN(0x8DE8, 0x8DF0, 0),
    C_8DF0 = PSX_RSPAN(0x8DF0, 0x8DF8, 0), C_8DF8 = PSX_RSPAN(0x8DF8, 0x8E10, 3),
    C_8E10 = PSX_RSPAN(0x8E10, 0x8E24, 1), C_8E24 = PSX_RSPAN(0x8E24, 0x8E34, 0),
    C_8E34 = PSX_RSPAN(0x8E34, 0x8E3C, 0), C_8E3C = PSX_RSPAN(0x8E3C, 0x8E44, 0),
    C_8E44 = PSX_RSPAN(0x8E44, 0x8E50, 0), C_8E50 = PSX_RSPAN(0x8E50, 0x8E58, 0),
    C_8E58 = PSX_RSPAN(0x8E58, 0x8E60, 0), C_8E60 = PSX_RSPAN(0x8E60, 0x8E64, 0),
    C_8E64 = PSX_RSPAN(0x8E64, 0x8E70, 0), C_8E70 = PSX_RSPAN(0x8E70, 0x8E78, 0),
    C_8E78 = PSX_RSPAN(0x8E78, 0x8E88, 2), C_8E88 = PSX_RSPAN(0x8E88, 0x8E90, 0),
    C_8E90 = PSX_RSPAN(0x8E90, 0x8EA0, 1), C_8EA0 = PSX_RSPAN(0x8EA0, 0x8EA8, 0),
    C_8EA8 = PSX_RSPAN(0x8EA8, 0x8EB0, 0), C_8EB0 = PSX_RSPAN(0x8EB0, 0x8EB8, 0),
    C_8EB8 = PSX_RSPAN(0x8EB8, 0x8EBC, 0), C_8EBC = PSX_RSPAN(0x8EBC, 0x8EC8, 0),
    C_8EC8 = PSX_RSPAN(0x8EC8, 0x8ED0, 0), C_8ED0 = PSX_RSPAN(0x8ED0, 0x8EE0, 2),
    C_8EE0 = PSX_RSPAN(0x8EE0, 0x8EE8, 0), C_8EE8 = PSX_RSPAN(0x8EE8, 0x8EF0, 0),
    C_8EF0 = PSX_RSPAN(0x8EF0, 0x8EF8, 0), C_8EF8 = PSX_RSPAN(0x8EF8, 0x8F00, 0),
    C_8F00 = PSX_RSPAN(0x8F00, 0x8F0C, 0), C_8F0C = PSX_RSPAN(0x8F0C, 0x8F14, 0),
    C_8F14 = PSX_RSPAN(0x8F14, 0x8F1C, 0), C_8F1C = PSX_RSPAN(0x8F1C, 0x8F28, 0),
    C_8F28 = PSX_RSPAN(0x8F28, 0x8F38, 0),
};
#define ENTRY_ADDR (T2 + (A1 + A2) * 8u) /* the matched table entry */
PSX_ROUTINE(Zovirarodu_func_1FC08C9C) {
    PSX_ENTER(Zovirarodu_func_1FC08C9C);
    PSX_BLOCK(PSX_RSPAN(0x8C9C, 0x8CBC, 2));
    PSX_LW(S0, S3, ROM(8C9C));
    PSX_LW(S2, ENTRY_ADDR + 4u, ROM(8CA8));
    V1 = S0;
    T7 = S3 + 4u;
    RBLOCK(8CBC);
    RIF(V1 != 0, 8CE4, 8CC8);
    RBLOCK(8CC8); /* 0 in base 8 never gets the prefix */
    if (S2 == 8u) T3 = 0;
    RBLOCK(8CE4);
    PSX_LW(S3, ENTRY_ADDR + 12u, ROM(8CE4));
    T9 = 0;
    RIF(S3 == 0, 8D1C, 8CEC);
    RBLOCK(8CEC);
    RIF((int32_t)V1 >= 0, 8CFC, 8CF4);
    RBLOCK(8CF4);
    V1 = 0u - V1;
    T9 = 0x2Du;
    RGOTO(8D1C);
    RBLOCK(8CFC);
    if (T6 != 0) {
        T9 = 0x2Bu;
        RGOTO(8D1C);
    }
    RBLOCK(8D0C);
    T9 = T5 << 5;
    RBLOCK(8D10);
    RBLOCK(8D1C); /* zero fill raises the precision to the width less the sign */
    if (T4 != 0) {
        T0 = S7 - (T9 != 0);
        if ((int32_t)A0 < (int32_t)T0) A0 = T0;
    }
    RGOTO(8D2C);
    RBLOCK(8D28); /* the divide check of the division by 10 */
    PSX_BREAK(0x1C00u, ROM(8D28));
    PSX_EXIT();
    RBLOCK(8D2C);
    S0 = SP + 0x74u;
    RIF(T8 != 12u, 8D7C, 8D40);
    RBLOCK(8D40); /* ordinal suffix: d = value mod 10, m = value mod 100 */
    PSX_DIVU(V1, 10u);
    PSX_MFHI(PSX_REG_T0);
    RGOTO(8D4C);
    RBLOCK(8D48); /* the divide check of the division by 100 */
    PSX_BREAK(0x1C00u, ROM(8D48));
    PSX_EXIT();
    RBLOCK(8D4C);
    PSX_DIVU(V1, 100u);
    RBLOCK(8D60);
    PSX_MFHI(9);
    A3 = 0x6874u; /* "th" */
    RIF(T0 - 1u >= 3u, 8F28, 8D64);
    RBLOCK(8D64);
    RIF(T1 - 11u < 3u, 8F28, 8D6C);
    RBLOCK(8D6C);
    if (T0 == 1u) RGOTO(8F00);
    if (T0 == 2u) RGOTO(8F0C);
    RGOTO(8F14);
    RBLOCK(8D7C); /* digits, last first */
    RIF(S2 == 0, 8D84, 8D88);
    RBLOCK(8D84);
    PSX_BREAK(0x1C00u, ROM(8D84));
    PSX_EXIT();
    RBLOCK(8D88);
    PSX_DIVU(V1, S2);
    PSX_LW(T1, ENTRY_ADDR + 8u, ROM(8D88));
    PSX_MFHI(PSX_REG_T0);
    PSX_LBU(T0, T1 + T0);
    S0 -= 1u;
    PSX_SB(S0, T0, ROM(8DA0));
    T0 = V1 < S2;
    PSX_MFLO(PSX_REG_V1);
    RIF(T0 == 0, 8D7C, 8DB0);
    RBLOCK(8DB0); /* precision */
    RIF((int32_t)(SP + 0x74u - S0) >= (int32_t)A0, 8DD4, 8DC8);
    RBLOCK(8DC8);
    S0 -= 1u;
    V0 = 0x30u;
    PSX_SB(S0, V0, ROM(8DCC));
    RGOTO(8DB0);
    RBLOCK(8DD4); /* sign */
    RIF(T9 == 0, 8DF0, 8DE8);
    RBLOCK(8DE8);
    S0 -= 1u;
    PSX_SB(S0, T9, ROM(8DE8));
    RBLOCK(8DF0); /* prefix, kept reversed in the table */
    RIF(T3 == 0, 8E24, 8DF8);
    RBLOCK(8DF8);
    PSX_LW(A3, ENTRY_ADDR + 16u, ROM(8DF8));
    if (A3 == 0) RGOTO(8E24);
    PSX_LB(T0, A3);
    PSX_LB(T1, S0);
    RIF(T0 == T1, 8E24, 8E10);
    RBLOCK(8E10);
    PSX_LB(T0, A3);
    if (T0 != 0) {
        S0 -= 1u;
        PSX_SB(S0, T0, ROM(8E18));
        A3 += 1u;
        RGOTO(8E10);
    }
    RBLOCK(8E24);
    S2 = SP + 0x74u - S0;
    RBLOCK(8E34);
    S3 = T7;
    RBLOCK(8E3C); /* the field output: s0 text, s2 length */
    if (S6 != 0) PSX_JUMP(ROM(90E8));
    RBLOCK(8E44);
    S6 = S7 - S2; /* the padding */
    if ((int32_t)S6 <= 0) PSX_JUMP(ROM(90F8));
    RBLOCK(8E50);
    RIF(S5 == 0, 8E60, 8E58);
    RBLOCK(8E58);
    S6 = (uint32_t)((int32_t)S6 >> 1);
    S7 -= S6;
    RBLOCK(8E60);
    FP += S6;
    RBLOCK(8E64); /* leading padding, 52 at a time */
    if ((int32_t)S6 >= 52) PSX_JUMP(ROM(90B8));
    RBLOCK(8E70);
    RIF(S6 == 0, 8E88, 8E78);
    RBLOCK(8E78);
    LOAD(A0, PAD_SPACES, 8E78);
    A1 = S6;
    LOAD(A2, USER_ARG, 8E80);
    RCALL(S4, 8E88);
    S6 = S5;
    RIF((int32_t)S2 <= 0, 8EA8, 8E90);
    RBLOCK(8E90); /* the text */
    A0 = S0;
    A1 = S2;
    LOAD(A2, USER_ARG, 8E94);
    RCALL(S4, 8EA0);
    FP += S2;
    S5 = S6;
    RBLOCK(8EA8);
    S7 -= S2;
    RIF(S5 == 0, 8EF8, 8EB0);
    RBLOCK(8EB0); /* trailing padding */
    RIF((int32_t)S7 <= 0, 8EF8, 8EB8);
    RBLOCK(8EB8);
    FP += S7;
    RBLOCK(8EBC);
    if ((int32_t)S7 >= 52) PSX_JUMP(ROM(90D0));
    RBLOCK(8EC8);
    RIF(S7 == 0, 8EF8, 8ED0);
    RBLOCK(8ED0);
    LOAD(A0, PAD_SPACES, 8ED0);
    A1 = S7;
    LOAD(A2, USER_ARG, 8ED8);
    RCALL(S4, 8EE0);
    RBLOCK(8EE8);
    RBLOCK(8EF0);
    RBLOCK(8EF8); /* on past the conversion letter, back to the scan */
    S1 += 1u;
    PSX_JUMP(ROM(8958));
    RBLOCK(8F00);
    A3 = 0x7473u; /* "st" */
    RGOTO(8F28);
    RBLOCK(8F0C);
    A3 = 0x646Eu; /* "nd" */
    RGOTO(8F28);
    RBLOCK(8F14);
    A3 = 0x6472u; /* "rd" */
    RBLOCK(8F1C);
    RBLOCK(8F28);
    PSX_SH(SP + 0x72u, A3, ROM(8F28));
    S0 = SP + 0x72u;
    RGOTO(8D7C);
}

/* ---- An 8-byte argument is skipped; nothing is converted. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC08F38) {
    PSX_ENTER(Zovirarodu_func_1FC08F38);
    PSX_BLOCK(PSX_RSPAN(0x8F38, 0x8F4C, 0));
    V1 = 0xFFFFFFF8u;
    S3 = ((S3 + 7u) & V1) + 8u;
    PSX_JUMP(ROM(8E3C));
}

/* ---- The count so far is stored at the argument's address. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC08F4C) {
    PSX_ENTER(Zovirarodu_func_1FC08F4C);
    PSX_BLOCK(PSX_RSPAN(0x8F4C, 0x8F64, 1));
    PSX_LW(V1, S3, ROM(8F4C));
    S7 = 0;
    PSX_SW(V1, FP, ROM(8F54));
    S2 = 0;
    S3 += 4u;
    PSX_JUMP(ROM(8E3C));
}

/* ---- '%'. ---- */

enum { C_8F6C = PSX_RSPAN(0x8F6C, 0x8F74, 0), C_8F74 = PSX_RSPAN(0x8F74, 0x8F80, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC08F64) {
    PSX_ENTER(Zovirarodu_func_1FC08F64);
    PSX_BLOCK(PSX_RSPAN(0x8F64, 0x8F6C, 0));
    V1 = 0x25u;
    PSX_SB(SP + 0x10u, V1, ROM(8F68));
    RBLOCK(8F6C);
    S2 = 1;
    if (S6 == 0) PSX_JUMP(ROM(90B0));
    RBLOCK(8F74);
    S2 = S6;
    S0 = SP + 0x10u;
    PSX_JUMP(ROM(8E90));
}

/* ---- A character: the argument's low byte (case 7) or the format byte
 * after the letter, repeated precision times when a precision is given. */

enum {
    C_8F8C = PSX_RSPAN(0x8F8C, 0x8F94, 1), C_8F94 = PSX_RSPAN(0x8F94, 0x8F9C, 0),
    C_8F9C = PSX_RSPAN(0x8F9C, 0x8FA8, 1), C_8FA8 = PSX_RSPAN(0x8FA8, 0x8FB4, 0),
    C_8FB4 = PSX_RSPAN(0x8FB4, 0x8FC0, 0), C_8FC0 = PSX_RSPAN(0x8FC0, 0x8FCC, 0),
    C_8FCC = PSX_RSPAN(0x8FCC, 0x8FD4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08F80) {
    PSX_ENTER(Zovirarodu_func_1FC08F80);
    PSX_BLOCK(PSX_RSPAN(0x8F80, 0x8F8C, 0));
    V1 = 7;
    RIF(T8 != V1, 8F9C, 8F8C);
    RBLOCK(8F8C);
    PSX_LB(V1, S3);
    RBLOCK(8F94);
    S3 += 4u;
    RGOTO(8FA8);
    RBLOCK(8F9C);
    S1 += 1u;
    PSX_LB(V1, S1);
    RBLOCK(8FA8);
    PSX_SB(SP + 0x10u, V1, ROM(8FA8));
    if ((int32_t)A0 < 0) PSX_JUMP(ROM(8F6C));
    RBLOCK(8FB4);
    S0 = SP + 0x10u;
    S2 = A0;
    V0 = 1;
    RBLOCK(8FC0);
    if ((int32_t)V0 < (int32_t)A0) {
        PSX_SB(S0 + V0, V1, ROM(8FC0));
        V0 += 1u;
        RGOTO(8FC0);
    }
    RBLOCK(8FCC);
    PSX_JUMP(ROM(8E3C));
}

/* ---- A string (0 reads the ROM's text), cut to the precision. ---- */

enum {
    C_8FE4 = PSX_RSPAN(0x8FE4, 0x8FEC, 0), C_8FEC = PSX_RSPAN(0x8FEC, 0x8FF0, 0),
    C_8FF0 = PSX_RSPAN(0x8FF0, 0x9004, 1), C_9004 = PSX_RSPAN(0x9004, 0x900C, 0),
    C_900C = PSX_RSPAN(0x900C, 0x9018, 0), C_9018 = PSX_RSPAN(0x9018, 0x9020, 0),
    C_9020 = PSX_RSPAN(0x9020, 0x9028, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC08FD4) {
    PSX_ENTER(Zovirarodu_func_1FC08FD4);
    PSX_BLOCK(PSX_RSPAN(0x8FD4, 0x8FE4, 1));
    PSX_LW(S0, S3, ROM(8FD4));
    V1 = S3 + 4u;
    RIF(S0 != 0, 8FEC, 8FE4);
    RBLOCK(8FE4);
    S0 = NULL_STRING;
    RBLOCK(8FEC);
    S2 = 0;
    RBLOCK(8FF0);
    PSX_LB(T0, S0 + S2);
    if (T0 != 0) {
        S2 += 1u;
        RGOTO(8FF0);
    }
    RBLOCK(9004);
    S3 = V1;
    RIF((int32_t)A0 < 0, 9020, 900C);
    RBLOCK(900C);
    RIF(!((int32_t)A0 < (int32_t)S2), 9020, 9018);
    RBLOCK(9018);
    S2 = A0;
    RBLOCK(9020);
    PSX_JUMP(ROM(8E3C));
}

/* ---- A string with control characters in caret notation (at most 100
 * bytes), and the field output's blocks that follow it in ROM: the 52-byte
 * padding chunks and the two short paths of its first steps. ---- */

enum {
    C_903C = PSX_RSPAN(0x903C, 0x904C, 1), C_904C = PSX_RSPAN(0x904C, 0x9058, 0),
    C_9058 = PSX_RSPAN(0x9058, 0x9074, 0), C_9074 = PSX_RSPAN(0x9074, 0x9084, 0),
    C_9084 = PSX_RSPAN(0x9084, 0x908C, 0), C_908C = PSX_RSPAN(0x908C, 0x9094, 0),
    C_9094 = PSX_RSPAN(0x9094, 0x9098, 0), C_9098 = PSX_RSPAN(0x9098, 0x90A0, 0),
    C_90A0 = PSX_RSPAN(0x90A0, 0x90B0, 0), C_90B0 = PSX_RSPAN(0x90B0, 0x90B8, 0),
    C_90B8 = PSX_RSPAN(0x90B8, 0x90C8, 2), C_90C8 = PSX_RSPAN(0x90C8, 0x90D0, 0),
    C_90D0 = PSX_RSPAN(0x90D0, 0x90E0, 2), C_90E0 = PSX_RSPAN(0x90E0, 0x90E8, 0),
    C_90E8 = PSX_RSPAN(0x90E8, 0x90F0, 0), C_90F0 = PSX_RSPAN(0x90F0, 0x90F8, 0),
    C_90F8 = PSX_RSPAN(0x90F8, 0x9100, 0), C_9100 = PSX_RSPAN(0x9100, 0x9108, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC09028) {
    PSX_ENTER(Zovirarodu_func_1FC09028);
    PSX_BLOCK(PSX_RSPAN(0x9028, 0x903C, 1));
    PSX_LW(A1, S3, ROM(9028));
    S2 = 0;
    S0 = SP + 0x10u;
    T2 = S3 + 4u;
    T3 = 0x5Eu;
    RBLOCK(903C);
    PSX_LB(V1, A1);
    RIF(V1 == 0, 9094, 904C);
    RBLOCK(904C);
    RIF(V1 - 0x20u >= 95u, 9074, 9058);
    RBLOCK(9058);
    PSX_SB(S0 + S2, V1, ROM(9058));
    S2 += 1u;
    RGOTO(9084);
    RBLOCK(9074);
    PSX_SB(S0 + S2, T3, ROM(9074));
    PSX_SB(S0 + S2 + 1u, (V1 & 0x1Fu) | 0x40u, ROM(907C));
    S2 += 2u;
    RBLOCK(9084);
    A1 += 1u;
    RBLOCK(908C);
    RIF((int32_t)S2 <= 98, 903C, 9094);
    RBLOCK(9094);
    S3 = T2;
    RBLOCK(9098);
    if ((int32_t)A0 >= 0 && (int32_t)A0 < (int32_t)S2) S2 = A0;
    RBLOCK(90A0);
    PSX_JUMP(ROM(8E3C));
    RBLOCK(90B0);
    S0 = SP + 0x10u;
    PSX_JUMP(ROM(8E44));
    RBLOCK(90B8);
    LOAD(A0, PAD_SPACES, 90B8);
    A1 = 52;
    LOAD(A2, USER_ARG, 90C0);
    RCALL(S4, 90C8);
    S6 -= 52u;
    PSX_JUMP(ROM(8E64));
    RBLOCK(90D0);
    LOAD(A0, PAD_SPACES, 90D0);
    A1 = 52;
    LOAD(A2, USER_ARG, 90D8);
    RCALL(S4, 90E0);
    S7 -= 52u;
    PSX_JUMP(ROM(8EBC));
    RBLOCK(90E8); /* left-justified */
    if ((int32_t)S2 > 0) PSX_JUMP(ROM(8E90));
    RBLOCK(90F0);
    S7 -= S2;
    PSX_JUMP(ROM(8EB0));
    RBLOCK(90F8); /* no room for padding */
    S6 = 0;
    if ((int32_t)S2 > 0) PSX_JUMP(ROM(8E90));
    RBLOCK(9100);
    PSX_JUMP(ROM(8EB0));
}
