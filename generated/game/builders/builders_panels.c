/* The numbers, panels and screens built from the single builders: the
 * panel value with separators and symbol, the two-digit counter, the
 * four-panel backdrop, the marker row, the character status screen, the
 * character entry menu and the results row.
 *
 * The status screen, the entry menu and the results row keep their given
 * blocks; the others' call returns and loop heads are synthetic
 * (../README.md), with estimated charges. */
#include "builders.h"

/* ---- Panel value ------------------------------------------------------------ */

#define VALUE_DIGITS 0x80079CECu
#define VALUE_SYMBOL 0x80079D3Cu
#define VALUE_SEPARATOR 0x80079D44u

enum {
    C_46A18 = PSX_KCOST(18, 2),
    C_46A1C = PSX_KCOST(3, 0),
    C_46A20 = PSX_KCOST(3, 0),
    C_46A24 = PSX_KCOST(40, 7),
    C_46A28 = PSX_KCOST(6, 0),
    C_46A2C = PSX_KCOST(8, 1),
    C_46A30 = PSX_KCOST(3, 0),
    C_46A34 = PSX_KCOST(3, 0),
    C_46A38 = PSX_KCOST(44, 8),
    C_46A3C = PSX_KCOST(14, 3),
    C_46A40 = PSX_KCOST(3, 0),
    C_46A44 = PSX_KCOST(3, 0),
    C_46A48 = PSX_KCOST(42, 8),
    C_46A4C = PSX_KCOST(12, 11),
};

/* A quad already made at s6 takes descriptor d at (x, a1) with palette
 * override s4, is linked into entry 1 of table A (returning to x) and the
 * packet pointer moves past it. */
#define VALUE_QUAD(d, x, link_ret, pc)            \
    GREY(S6, 0x80u, pc);                          \
    DESC_QUAD(S6, (d), (x), S1, S4, pc);          \
    A0 = OT_A_BASE() + 4u;                        \
    A1 = S6;                                      \
    SCALL(F_LINK, link_ret);                      \
    SW(FREE_PACKET, S6 + 40u, link_ret)

/* Value a2 in decimal right-aligned from (a0, a1): a symbol at a0 and the
 * digits from a0 - 8, or with the game flag's bit 7 no symbol, the digits
 * from a0 + 4 and palette 0x3C1E; a separator after every third digit but
 * the last. s0 = x, s1 = y, s2 = value, s3 = digit x, s4 = palette
 * override, s5 = digits drawn, s6 = packet. */
PSX_ROUTINE(func_80046A18) {
    PSX_ENTER(func_80046A18);
    BLOCK(46A18);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 46A18);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = S0 + 4u;
    S4 = 0x3C1Eu;
    if (LBU(GAME_FLAG) & 0x80u) goto digits;
    S6 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S6, 0u, 46A1C, 46A20, 46A24);
    S4 = 0u;
    VALUE_QUAD(VALUE_SYMBOL, S0, 46A28, 46A24);
    S3 = S0 - 8u;
digits:
    S5 = 0u;
    SBLOCK(46A2C);
    S6 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S6, 0u, 46A30, 46A34, 46A38);
    PSX_MULTU(S2, 0xCCCCCCCDu);
    MFHI(V1);
    V1 >>= 3;
    V0 = S2 - 10u * V1;
    VALUE_QUAD(VALUE_DIGITS + (V0 << 3), S3, 46A3C, 46A38);
    S5 += 1u;
    S3 -= 12u;
    PSX_MULTU(S2, 0xCCCCCCCDu);
    MFHI(S2);
    S2 >>= 3;
    if (S2 == 0u) goto out;
    if (REMS_3(S5) != 0u) RGOTO(46A2C);
    S6 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S6, 0u, 46A40, 46A44, 46A48);
    VALUE_QUAD(VALUE_SEPARATOR, S3 + 8u, 46A4C, 46A48);
    RGOTO(46A2C);
out:
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

/* ---- Two-digit counter ---------------------------------------------------------- */

#define COUNTER_DIGITS 0x80079C7Cu

enum {
    C_46FD0 = PSX_KCOST(24, 1),
    C_46FD4 = PSX_KCOST(8, 1),
    C_46FD8 = PSX_KCOST(3, 0),
    C_46FDC = PSX_KCOST(3, 0),
    C_46FE0 = PSX_KCOST(46, 8),
    C_46FE4 = PSX_KCOST(12, 1),
};

/* The two lowest decimal digits of a2, ones at a0 and tens 24 pixels left,
 * pulsing with the frame counter when a3 is not 0. s0 = x, s1 = y, s2 =
 * value, s3 = level, s4 = pass, s5 = packet. */
PSX_ROUTINE(func_80046FD0) {
    PSX_ENTER(func_80046FD0);
    BLOCK(46FD0);
    FRAME_OPEN(0x38u, 0x10u, 8, 0, 46FD0);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = 0x80u;
    if (A3 != 0u) {
        V0 = LBU(FRAME_COUNTER);
        S3 = PULSE_OF(V0);
    }
    S4 = 0u;
    SBLOCK(46FD4);
    S5 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S5, 0u, 46FD8, 46FDC, 46FE0);
    PSX_MULTU(S2, 0xCCCCCCCDu);
    MFHI(S6);
    S6 >>= 3;
    V0 = S2 - 10u * S6;
    GREY(S5, S3, 46FE0);
    DESC_QUAD(S5, COUNTER_DIGITS + (V0 << 3), S0 - 24u * S4, S1, 0u, 46FE0);
    A0 = OT_A_BASE() + 4u;
    A1 = S5;
    SCALL(F_LINK, 46FE4);
    SW(FREE_PACKET, S5 + 40u, 46FE4);
    S2 = S6;
    S4 += 1u;
    if (S4 < 2u) RGOTO(46FD4);
    FRAME_CLOSE(0x38u, 0x10u, 8, 0);
    RETURN();
}

/* ---- Four-panel backdrop ------------------------------------------------- */

#define HEADING_TWO 0x80079A08u
#define HEADING_ONE 0x80079A20u

enum {
    C_471FC = PSX_KCOST(24, 3),
    C_47200 = PSX_KCOST(30, 0),
    C_47204 = PSX_KCOST(10, 1),
    C_47208 = PSX_KCOST(4, 1),
    C_4720C = PSX_KCOST(4, 0),
    C_47210 = PSX_KCOST(3, 0),
    C_47214 = PSX_KCOST(22, 0),
    C_47218 = PSX_KCOST(24, 9),
};

/* A black quad at the back of table B, the heading list by the game flag's
 * bit 7 in entry 0 of table A, and four shaded panels in entry 2 of table
 * B, each copied on into the next slot. s0 = packet, s1 = panel, s2 =
 * entry 2 of table B, s3 = entry 255 of table B, s4 = entry 0 of table
 * A. */
PSX_ROUTINE(func_800471FC) {
    PSX_ENTER(func_800471FC);
    BLOCK(471FC);
    FRAME_OPEN(0x40u, 0x18u, 8, 1, 471FC);
    V0 = OT_B_BASE();
    S3 = V0 + 0x3FCu;
    S2 = V0 + 8u;
    S4 = OT_A_BASE();
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_GOURAUD_QUAD, 47200);
    for (T0 = 0; T0 < 4u; ++T0) {
        SB(S0 + 0x04u + 8u * T0, 0u, 47200);
        SB(S0 + 0x05u + 8u * T0, 0u, 47200);
        SB(S0 + 0x06u + 8u * T0, 0u, 47200);
    }
    SH(S0 + 0x08u, 0u, 47200);
    SH(S0 + 0x0Au, 0u, 47200);
    SH(S0 + 0x10u, 0x200u, 47200);
    SH(S0 + 0x12u, 0u, 47200);
    SH(S0 + 0x18u, 0u, 47200);
    SH(S0 + 0x1Au, 0xF0u, 47200);
    SH(S0 + 0x20u, 0x200u, 47200);
    SH(S0 + 0x22u, 0xF0u, 47200);
    A0 = S3;
    A1 = S0;
    SCALL(F_LINK, 47204);
    SW(FREE_PACKET, S0 + 36u, 47204);
    A2 = S4;
    if (LBU(GAME_FLAG) & 0x80u) {
        A0 = HEADING_ONE;
        A1 = 1u;
    } else {
        A0 = HEADING_TWO;
        A1 = 2u;
    }
    SCALL(B_SPRITE_LIST, 47208);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_GOURAUD_QUAD, 4720C);
    A0 = S0;
    A1 = 0u;
    SCALL(F_SEMI, 47210);
    S1 = 0u;
    SBLOCK(47214);
    for (T0 = 0; T0 < 2u; ++T0) {
        SB(S0 + 0x04u + 8u * T0, 0x30u, 47214);
        SB(S0 + 0x05u + 8u * T0, 0u, 47214);
        SB(S0 + 0x06u + 8u * T0, 0x80u, 47214);
        SB(S0 + 0x14u + 8u * T0, 0xA0u, 47214);
        SB(S0 + 0x15u + 8u * T0, 0xA0u, 47214);
        SB(S0 + 0x16u + 8u * T0, 0xA0u, 47214);
    }
    V0 = 0x1Eu + 0x41u * S1;
    SH(S0 + 0x08u, V0, 47214);
    SH(S0 + 0x0Au, 0x30u, 47214);
    SH(S0 + 0x10u, V0 + 0x3Fu, 47214);
    SH(S0 + 0x12u, 0x30u, 47214);
    SH(S0 + 0x18u, V0, 47214);
    SH(S0 + 0x1Au, 0xC0u, 47214);
    SH(S0 + 0x20u, V0 + 0x3Fu, 47214);
    SH(S0 + 0x22u, 0xC0u, 47214);
    A0 = S2;
    A1 = S0;
    SCALL(F_LINK, 47218);
    for (T0 = 0; T0 < 36u; T0 += 4u) SW(S0 + 36u + T0, LW(S0 + T0), 47218);
    S0 += 36u;
    S1 += 1u;
    if (S1 < 4u) RGOTO(47214);
    SW(FREE_PACKET, S0, 47218);
    FRAME_CLOSE(0x40u, 0x18u, 8, 1);
    RETURN();
}

/* ---- Marker row ------------------------------------------------------------------- */

#define MARKER_PAIRS 0x80079D94u

enum {
    C_47498 = PSX_KCOST(24, 1),
    C_4749C = PSX_KCOST(14, 3),
    C_474A0 = PSX_KCOST(3, 0),
    C_474A4 = PSX_KCOST(3, 0),
    C_474A8 = PSX_KCOST(44, 8),
    C_474AC = PSX_KCOST(6, 0),
    C_474B0 = PSX_KCOST(3, 0),
    C_474B4 = PSX_KCOST(3, 0),
    C_474B8 = PSX_KCOST(44, 8),
    C_474BC = PSX_KCOST(10, 2),
};

/* One marker pair per entry of record a0 (count +0x39, state bytes
 * +0x1C54): raised and pulsing while the state is 0. s0 = record, s1 =
 * entry, s2 = state, s3 = level, s4 = upper y, s5 = packet, s6 = second
 * packet, s7 = the state's descriptor pair. */
PSX_ROUTINE(func_80047498) {
    PSX_ENTER(func_80047498);
    BLOCK(47498);
    FRAME_OPEN(0x40u, 0x18u, 8, 1, 47498);
    S0 = A0;
    if (LBU(S0 + 0x39u) == 0u) goto out;
    S1 = 0u;
    SBLOCK(4749C);
    S2 = LBU(S0 + 0x1C54u + S1);
    S3 = 0x80u;
    S4 = 0x30u;
    if (S2 == 0u) {
        V0 = LBU(FRAME_COUNTER);
        S3 = PULSE_OF(V0);
        S4 = 0x20u;
    }
    S7 = MARKER_PAIRS + (S2 << 4);
    S5 = LW(FREE_PACKET);
    TEX_HEADER(SCALL, S5, 0u, 474A0, 474A4, 474A8);
    GREY(S5, S3, 474A8);
    DESC_QUAD(S5, S7, 0x19u + 0x44u * S1, S4, 0u, 474A8);
    A0 = OT_A_BASE() + 4u;
    A1 = S5;
    SCALL(F_LINK, 474AC);
    S6 = S5 + 40u;
    SW(FREE_PACKET, S6, 474AC);
    TEX_HEADER(SCALL, S6, 0u, 474B0, 474B4, 474B8);
    GREY(S6, S3, 474B8);
    DESC_QUAD(S6, S7 + 8u, 0x30u + 0x44u * S1, 0x38u, 0u, 474B8);
    A0 = OT_A_BASE() + 4u;
    A1 = S6;
    SCALL(F_LINK, 474BC);
    SW(FREE_PACKET, S5 + 80u, 474BC);
    S1 += 1u;
    if (SLT(S1, LBU(S0 + 0x39u))) RGOTO(4749C);
out:
    FRAME_CLOSE(0x40u, 0x18u, 8, 1);
    RETURN();
}

/* ---- Character status screen ------------------------------------------------ */

#define STATUS_BACKGROUND 0x80079A38u
#define STATUS_PICTURES 0x80079DD4u
#define FIRST_TYPE_BYTE 0x800DCB79u

enum {
    C_47828 = PSX_KCOST(20, 2),
    C_47878 = PSX_KCOST(4, 1),
    C_47888 = PSX_KCOST(6, 1),
    C_478A0 = PSX_KCOST(1, 0),
    C_478A4 = PSX_KCOST(7, 0),
    C_478C0 = PSX_KCOST(10, 2),
    C_478E8 = PSX_KCOST(3, 0),
    C_478F4 = PSX_KCOST(3, 0),
    C_47900 = PSX_KCOST(72, 20),
    C_47A20 = PSX_KCOST(12, 5),
};

/* Background list, number panel, the first character's icon cell (its
 * type byte, complemented when negative) and the picture the selector
 * picks; v0 = the cell. s0 = record, s1 = packet, s2 = cell, s3 =
 * picture descriptor. */
PSX_ROUTINE(func_80047828) {
    PSX_ENTER(func_80047828);
    BLOCK(47828);
    FRAME_OPEN(0x38u, 0x20u, 4, 0, 4782C);
    S0 = A0;
    A0 = STATUS_BACKGROUND;
    A1 = 8u;
    A2 = OT_B_BASE();
    RCALL(B_SPRITE_LIST, 47878);
    A0 = 0xD8u;
    A1 = 0xA2u;
    A2 = LW(S0 + 0x1C6Cu);
    RCALL(B_PANEL_VALUE, 47888);
    V0 = LB(FIRST_TYPE_BYTE);
    RIF(!SLT(V0, 0u), 478A4, 478A0);
    RBLOCK(478A0);
    V0 = ~V0;
    RBLOCK(478A4);
    S2 = (uint32_t)(int32_t)(int8_t)V0;
    A0 = 0x90u;
    A1 = 0x48u;
    A2 = S2;
    A3 = 0x80u;
    RCALL(B_ICON_CELL, 478C0);
    S1 = LW(FREE_PACKET);
    S3 = STATUS_PICTURES + ((LW(S0 + 0x1C70u) & 3u) << 3);
    TEX_HEADER(RCALL, S1, 0u, 478E8, 478F4, 47900);
    GREY(S1, 0x80u, 47900);
    DESC_QUAD(S1, S3, 0x90u, 0x70u, 0u, 47900);
    A0 = OT_A_BASE() + 4u;
    A1 = S1;
    RCALL(F_LINK, 47A20);
    SW(FREE_PACKET, S1 + 40u, 47A20);
    V0 = S2;
    FRAME_CLOSE(0x38u, 0x20u, 4, 0);
    RETURN();
}

/* ---- Character entry menu ------------------------------------------------------------ */

#define ENTRY_BACKGROUND 0x80079774u
#define ENTRY_ROW_SPRITES 0x80079BA4u
#define ENTRY_ROW_FLAG 0x800DB05Au
#define ENTRY_MARKS 0x800DCC8Au
#define GREY_PALETTE 0x3C1Eu

enum {
    C_47A50 = PSX_KCOST(35, 3), C_47ADC = PSX_KCOST(1, 0), C_47AE0 = PSX_KCOST(5, 1),
    C_47AF4 = PSX_KCOST(2, 0), C_47AFC = PSX_KCOST(5, 1), C_47B10 = PSX_KCOST(9, 1),
    C_47B34 = PSX_KCOST(1, 0), C_47B38 = PSX_KCOST(1, 0), C_47B3C = PSX_KCOST(7, 1),
    C_47B58 = PSX_KCOST(3, 0), C_47B64 = PSX_KCOST(3, 0), C_47B70 = PSX_KCOST(7, 1),
    C_47B8C = PSX_KCOST(2, 0), C_47B94 = PSX_KCOST(1, 1), C_47B98 = PSX_KCOST(65, 18),
    C_47C9C = PSX_KCOST(6, 0), C_47CB4 = PSX_KCOST(3, 0), C_47CC0 = PSX_KCOST(3, 0),
    C_47CCC = PSX_KCOST(9, 1), C_47CF0 = PSX_KCOST(2, 0), C_47CF8 = PSX_KCOST(2, 1),
    C_47D00 = PSX_KCOST(81, 18), C_47E44 = PSX_KCOST(8, 1), C_47E64 = PSX_KCOST(10, 1),
    C_47E8C = PSX_KCOST(1, 0), C_47E90 = PSX_KCOST(4, 1), C_47EA0 = PSX_KCOST(3, 0),
    C_47EAC = PSX_KCOST(3, 0), C_47EB8 = PSX_KCOST(8, 1), C_47ED8 = PSX_KCOST(2, 0),
    C_47EE0 = PSX_KCOST(2, 1), C_47EE8 = PSX_KCOST(81, 18), C_4802C = PSX_KCOST(9, 1),
    C_48050 = PSX_KCOST(2, 0), C_48058 = PSX_KCOST(5, 1), C_4806C = PSX_KCOST(1, 0),
    C_48070 = PSX_KCOST(4, 1), C_48080 = PSX_KCOST(3, 0), C_4808C = PSX_KCOST(3, 0),
    C_48098 = PSX_KCOST(8, 1), C_480B8 = PSX_KCOST(2, 0), C_480C0 = PSX_KCOST(2, 1),
    C_480C8 = PSX_KCOST(81, 18), C_4820C = PSX_KCOST(7, 1), C_48228 = PSX_KCOST(1, 0),
    C_4822C = PSX_KCOST(2, 0), C_48234 = PSX_KCOST(3, 0), C_48240 = PSX_KCOST(3, 0),
    C_4824C = PSX_KCOST(89, 20), C_483B0 = PSX_KCOST(7, 1), C_483CC = PSX_KCOST(1, 0),
    C_483D0 = PSX_KCOST(2, 0), C_483D8 = PSX_KCOST(3, 0), C_483E4 = PSX_KCOST(3, 0),
    C_483F0 = PSX_KCOST(90, 20), C_48558 = PSX_KCOST(9, 1), C_4857C = PSX_KCOST(1, 0),
    C_48580 = PSX_KCOST(2, 0), C_48588 = PSX_KCOST(3, 0), C_48594 = PSX_KCOST(3, 0),
    C_485A0 = PSX_KCOST(90, 20), C_48708 = PSX_KCOST(6, 0), C_48720 = PSX_KCOST(13, 10),
};

/* The entry menu quad's header: the packet at s0 made a textured
 * quad through three calls returning to x, y and z. */
#define MENU_HEADER(x, y, z) TEX_HEADER(RCALL, S0, 0u, x, y, z)
/* The rest of a quad after its header: level s2, descriptor d at (x, y),
 * palette pal (0: the descriptor's), linked into entry 1 of table A
 * returning to ret, and the packet pointer past it. */
#define MENU_FILL(d, x, y, pal, pc)          \
    GREY(S0, S2, pc);                        \
    DESC_QUAD(S0, (d), (x), (y), (pal), pc); \
    A0 = OT_A_BASE() + 4u;                   \
    A1 = S0
#define MENU_NEXT(pc)                  \
    SW(FREE_PACKET, S0 + 40u, pc);     \
    S0 += 40u

/* The entry menu: background list, then per row i seven quads whose level
 * and palette tell whether the row can be chosen (a2), whether its
 * character takes part and its entry mark, the two buttons (a1 = 4 or 5
 * lights one) built again on every row, and the row marker. fp = record,
 * s6 = row, s5 = row y, s7 = marker y, s2 = level, s3 = palette
 * override, s0 = packet. */
PSX_ROUTINE(func_80047A50) {
    PSX_ENTER(func_80047A50);
    BLOCK(47A50);
    FRAME_OPEN(0x58u, 0x30u, 8, 1, 47A54);
    FP = A0;
    SW(SP + 0x10u, A1, 47A80);
    SW(SP + 0x18u, A2, 47A84);
    SW(SP + 0x20u, (LBU(ENTRY_ROW_FLAG) >> 1) & 1u, 47A90);
    A0 = ENTRY_BACKGROUND;
    A1 = 2u;
    A2 = OT_B_BASE();
    S6 = 0u;
    S5 = 0x40u;
    S7 = 0x38u;
    RCALL(B_SPRITE_LIST, 47ADC);
    S2 = 0x30u;
    RBLOCK(47AE0);
    S3 = 0u;
    RIF(SLT(S6, LW(SP + 0x18u)), 47AFC, 47AF4);
    RBLOCK(47AF4);
    S3 = GREY_PALETTE;
    RGOTO(47B3C);
    RBLOCK(47AFC);
    RIF(!SLT(S6, LBU(FP + 0x39u)), 47B3C, 47B10);
    RBLOCK(47B10);
    RIF(LH(ENTRY_MARKS + 20u * S6) != 0xFFFFFFFFu, 47B3C, 47B34);
    RBLOCK(47B34);
    S2 = 0x80u;
    RBLOCK(47B38);
    RBLOCK(47B3C);
    S0 = LW(FREE_PACKET);
    MENU_HEADER(47B58, 47B64, 47B70);
    RIF(S3 == 0u, 47B94, 47B8C);
    RBLOCK(47B8C);
    V0 = S3;
    RGOTO(47B98);
    RBLOCK(47B94);
    V0 = D_CLUT(ENTRY_ROW_SPRITES + (S6 << 3));
    RBLOCK(47B98);
    MENU_FILL(ENTRY_ROW_SPRITES + (S6 << 3), 0x30u, S5, V0, 47B98);
    RCALL(F_LINK, 47C9C);
    MENU_NEXT(47C9C);
    MENU_HEADER(47CB4, 47CC0, 47CCC);
    RIF(S3 == 0u, 47CF8, 47CF0);
    RBLOCK(47CF0);
    V0 = S3;
    RGOTO(47D00);
    RBLOCK(47CF8);
    V0 = D_CLUT(0x80079BC4u);
    RBLOCK(47D00);
    MENU_FILL(0x80079BC4u, 0x40u, S5, V0, 47D00);
    S3 = 0u;
    RCALL(F_LINK, 47E44);
    MENU_NEXT(47E44);
    S2 = 0x30u;
    RIF(!SLT(S6, LBU(FP + 0x39u)), 47E90, 47E64);
    RBLOCK(47E64);
    RIF(LH(ENTRY_MARKS + 20u * S6) == 0xFFFFFFFFu, 47E90, 47E8C);
    RBLOCK(47E8C);
    S2 = 0x80u;
    RBLOCK(47E90);
    S0 = LW(FREE_PACKET);
    MENU_HEADER(47EA0, 47EAC, 47EB8);
    RIF(S3 == 0u, 47EE0, 47ED8);
    RBLOCK(47ED8);
    V0 = S3;
    RGOTO(47EE8);
    RBLOCK(47EE0);
    V0 = D_CLUT(0x80079BCCu);
    RBLOCK(47EE8);
    MENU_FILL(0x80079BCCu, 0x68u, S5, V0, 47EE8);
    RCALL(F_LINK, 4802C);
    MENU_NEXT(4802C);
    S2 = 0x30u;
    S3 = 0u;
    RIF(SLT(S6, 2u - LW(SP + 0x20u)), 48050, 48058);
    RBLOCK(48050);
    S3 = GREY_PALETTE;
    RGOTO(48070);
    RBLOCK(48058);
    RIF(SLT(S6, LBU(FP + 0x39u)), 48070, 4806C);
    RBLOCK(4806C);
    S2 = 0x80u;
    RBLOCK(48070);
    S0 = LW(FREE_PACKET);
    MENU_HEADER(48080, 4808C, 48098);
    RIF(S3 == 0u, 480C0, 480B8);
    RBLOCK(480B8);
    V0 = S3;
    RGOTO(480C8);
    RBLOCK(480C0);
    V0 = D_CLUT(0x80079BD4u);
    RBLOCK(480C8);
    MENU_FILL(0x80079BD4u, 0xB0u, S5, V0, 480C8);
    RCALL(F_LINK, 4820C);
    MENU_NEXT(4820C);
    S2 = 0x40u;
    RIF(LW(SP + 0x10u) != 4u, 4822C, 48228);
    RBLOCK(48228);
    S2 = 0x80u;
    RBLOCK(4822C);
    MENU_HEADER(48234, 48240, 4824C);
    MENU_FILL(0x80079BDCu, 0x88u, 0xB8u, 0u, 4824C);
    RCALL(F_LINK, 483B0);
    MENU_NEXT(483B0);
    S2 = 0x40u;
    RIF(LW(SP + 0x10u) != 5u, 483D0, 483CC);
    RBLOCK(483CC);
    S2 = 0x80u;
    RBLOCK(483D0);
    MENU_HEADER(483D8, 483E4, 483F0);
    MENU_FILL(0x80079BE4u, 0xF0u, 0xB8u, 0u, 483F0);
    RCALL(F_LINK, 48558);
    MENU_NEXT(48558);
    S2 = 0x40u;
    RIF(((LBU(FP + 0x1C6Au) >> (S6 & 31u)) & 1u) == 0u, 48580, 4857C);
    RBLOCK(4857C);
    S2 = 0x80u;
    RBLOCK(48580);
    MENU_HEADER(48588, 48594, 485A0);
    MENU_FILL(0x80079BECu, 0xF8u, S7, 0u, 485A0);
    RCALL(F_LINK, 48708);
    MENU_NEXT(48708);
    S5 += 0x20u;
    S7 += 0x20u;
    S6 += 1u;
    S2 = 0x30u;
    RIF(SLT(S6, 4u), 47AE0, 48720);
    RBLOCK(48720);
    FRAME_CLOSE(0x58u, 0x30u, 8, 1);
    RETURN();
}

/* ---- Results row ---------------------------------------------------------- */

#define RESULTS_BACKGROUND 0x800797D4u
#define SIDES 0x800DCB64u
#define STATE_RECORD 0x800DB090u

enum {
    C_48754 = PSX_KSPAN(0x48754, 0x487A8, 2),
    C_487A8 = PSX_KSPAN(0x487A8, 0x487B8, 1),
    C_487B8 = PSX_KSPAN(0x487B8, 0x487CC, 0),
    C_487CC = PSX_KSPAN(0x487CC, 0x487DC, 1),
    C_487DC = PSX_KSPAN(0x487DC, 0x487F8, 1),
    C_487F8 = PSX_KSPAN(0x487F8, 0x4880C, 1),
    C_4880C = PSX_KSPAN(0x4880C, 0x48824, 1),
    C_48824 = PSX_KSPAN(0x48824, 0x48848, 6),
};

/* Background list, then per character taking part (type byte 14: none) its
 * sliding picture cell and its icon cell. s2 = i, s0 = column x, s1 = side
 * entry, s3 = 0x800DB090 + 24 i, s4 = record. */
PSX_ROUTINE(func_80048754) {
    PSX_ENTER(func_80048754);
    BLOCK(48754);
    FRAME_OPEN(0x38u, 0x20u, 5, 0, 48758);
    S4 = A0;
    A0 = RESULTS_BACKGROUND;
    A1 = 6u;
    A2 = OT_A_BASE();
    RCALL(B_SPRITE_LIST, 487A8);
    RIF(LBU(S4 + 0x39u) == 0u, 48824, 487B8);
    RBLOCK(487B8);
    S2 = 0u;
    S0 = 0x1Eu;
    S1 = SIDES;
    S3 = STATE_RECORD;
    RBLOCK(487CC);
    RIF(LB(S3 + 0x1AE9u) == 14u, 4880C, 487DC);
    RBLOCK(487DC);
    A0 = S0;
    A1 = 0x38u;
    A2 = S2;
    A3 = LB(S1 + 0x15u);
    SW(SP + 0x10u, 0x18u, 487EC);
    RCALL(B_SLIDING_CELL, 487F8);
    A0 = S0;
    A1 = 0xB8u;
    A2 = LB(S1 + 0x15u);
    A3 = 0x80u;
    RCALL(B_ICON_CELL, 4880C);
    S2 += 1u;
    S0 += 0x41u;
    S1 += 24u;
    S3 += 24u;
    RIF(SLT(S2, LBU(S4 + 0x39u)), 487CC, 48824);
    RBLOCK(48824);
    FRAME_CLOSE(0x38u, 0x20u, 5, 0);
    RETURN();
}
