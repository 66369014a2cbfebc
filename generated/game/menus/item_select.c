/* The item selection: one player's panel for a frame with its black bar,
 * the item selection of all players and of player 0 alone, and the button
 * rows that close the single-player one and end the mode (with the mod
 * hook site at the round counter's store).
 *
 * Call returns are the given blocks; other branches are plain jumps. The
 * player loops hold a call in every pass or are bounded by the count byte,
 * and run without a check of their own. */
#include "menus.h"
#include "runtime/dynamic/dynamic_services.h"

#define ITEM_NAMES 0x8007A0F0u
#define ITEM_CELL 0x80079BFCu
#define SELECTION(w, i) ((w) + W_SELECT + 4u * (i))

/* The item number side entry i's code pair names. */
static uint32_t menus_item_of(CPUState* ctx, uint32_t i, uint32_t site) {
    const uint32_t code = psx_native_span_byte(ctx->read_byte, SIDE(i) + 0x16u) & 0xFFu;
    if (code > 0x26u) return code + 0x1Fu;
    return 14u * (psx_native_span_byte(ctx->read_byte, SIDE(i) + 0x17u) & 0xFFu) + menus_row_of(ctx, code, site);
}

/* ---- Item selection panel ---------------------------------------------------- */

enum {
    C_4A7EC = PSX_KSPAN(0x4A7EC, 0x4A9DC, 16),
    C_4A9E4 = PSX_KSPAN(0x4A9E4, 0x4A9FC, 0),
    C_4AA04 = PSX_KSPAN(0x4AA04, 0x4AA40, 2),
    C_4AA48 = PSX_KSPAN(0x4AA48, 0x4AAA0, 1),
    C_4AAA8 = PSX_KSPAN(0x4AAA8, 0x4AAB4, 0),
    C_4AAB4 = PSX_KSPAN(0x4AAB4, 0x4AAC0, 0),
    C_4AAC8 = PSX_KSPAN(0x4AAC8, 0x4ABC0, 6),
    C_4ABC8 = PSX_KSPAN(0x4ABC8, 0x4ABD8, 0),
    C_4ABE0 = PSX_KSPAN(0x4ABE0, 0x4AC9C, 4),
};

/* s0 the game record, s1 the work record, s2 the player, s3 the buttons
 * that move up and down, s4 the new presses, s5 the selection word, s6 the
 * item, s7 the pulse shade, then the cursor's y. */
PSX_ROUTINE(func_8004A7EC) {
    PSX_ENTER(func_8004A7EC);
    BLOCK(4A7EC);
    SP -= 0x40u;
    SAVE(0x38u, RA, 4A7F0);
    SAVE(0x34u, S7, 4A7F4);
    SAVE(0x30u, S6, 4A7F8);
    SAVE(0x2Cu, S5, 4A7FC);
    SAVE(0x28u, S4, 4A800);
    SAVE(0x24u, S3, 4A804);
    SAVE(0x20u, S2, 4A808);
    SAVE(0x1Cu, S1, 4A80C);
    SAVE(0x18u, S0, 4A810);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    V0 = 1u;
    if (LB(SIDE_TYPE(S2)) == 14u) goto out;
    T0 = LBU(S0 + P_PORT + S2);
    S4 = LW(PAD_NEW(T0));
    if (S4 != 0u) {
        SW(REC_WORK(S2), 0u, 4A868);
        S3 = S4;
    } else {
        V1 = LW(REC_WORK(S2)) + 1u;
        SW(REC_WORK(S2), V1, 4A880);
        S3 = SLT(20, V1) ? LW(PAD_HELD(T0)) : 0u;
    }
    S7 = (LBU(FRAME_COUNTER) * 8u) & 0x78u;
    if (S7 <= 0x3Fu) S7 = 0x80u - S7;
    S5 = LW(SELECTION(S1, S2));
    if (!SLT(S5, 0)) goto selecting;
    S6 = menus_item_of(ctx, S2, G(4A920));
    if ((S5 & 1u) == 0u && !SLT(S5, -15)) goto shown;
    A0 = ITEM_NAMES + 12u * (S6 & 0xFFu);
    A1 = 65u * S2 + 0x1Fu;
    A2 = 0x74u;
    A3 = 12u;
    RCALL(F_TEXT_FONT, 4A9E4);
shown:
    A0 = ITEM_CELL;
    A1 = 65u * S2 + 0x1Eu;
    A2 = 0x72u;
    A3 = 0;
    SW(SP + 0x10u, S7, 4A9F8);
    RCALL(F_SPRITE, 4AA04);
    V0 = 1u;
    if (SLT(S5, -29)) goto out;
    SW(SELECTION(S1, S2), S5 - 1u, 4AA18);
    V0 = 0;
    goto out;
selecting:
    A0 = 65u * S2 + 0x1Fu;
    A1 = 0x40u;
    A2 = S2;
    A3 = S5;
    RCALL(F_OWNED_LIST, 4AA48);
    S6 = V0;
    S7 = 0x3Eu + 8u * REMS_14(S5);
    A0 = ITEM_CELL;
    A1 = 65u * S2 + 0x1Eu;
    A2 = S7;
    A3 = 0;
    SW(SP + 0x10u, 0x40u, 4AA9C);
    RCALL(F_SPRITE, 4AAA8);
    A0 = 65u * S2 + 0x1Eu;
    A1 = S7;
    RCALL(M_BAR, 4AAB4);
    if ((S3 & 0xF000u) == 0u) goto move;
    A0 = 0x1002u;
    RCALL(F_AUDIO, 4AAC8);
move:
    V1 = LBU(COLL(S2) + 0x14u);
    if ((S3 & 0x4000u) != 0u && SLT(S5, V1 - 1u)) {
        S5 += 1u;
    } else if ((S3 & 0x1000u) != 0u && S5 != 0u) {
        S5 -= 1u;
    } else if ((S4 & 0x2000u) != 0u) {
        if (SLT(S5 + 14u, V1)) {
            S5 += 14u;
        } else {
            const uint32_t last_column = DIVS_14(V1 - 1u);
            if (last_column != DIVS_14(S5)) S5 = V1 - 1u;
        }
    } else if ((S4 & 0x8000u) != 0u && SLT(13, S5)) {
        S5 -= 14u;
    }
    SW(SELECTION(S1, S2), S5, 4AB90);
    if ((S4 & 0x40u) != 0u) goto confirm;
    A0 = S2;
    RCALL(F_OWNED_COUNT, 4ABC8);
    if ((V0 & 0xFEu) != 0u) goto stay;
confirm:
    A0 = 0x1003u;
    RCALL(F_AUDIO, 4ABE0);
    T0 = S6 & 0xFFu;
    V1 = DIVS_14(T0);
    SB(SIDE(S2) + 0x17u, V1, 4ABF4);
    if (V1 <= 4u) {
        SB(SIDE(S2) + 0x16u, LBU(ROW_CODES + T0 - 14u * V1), 4AC20);
    } else {
        SB(SIDE(S2) + 0x16u, T0 + 0xE1u, 4AC34);
        SB(SIDE(S2) + 0x17u, 0u, 4AC38);
    }
    SB(COLL(S2) + 0x13u, S5, 4AC50);
    SW(SELECTION(S1, S2), 0xFFFFFFFFu, 4AC60);
stay:
    V0 = 0;
out:
    LOAD(RA, 0x38u);
    LOAD(S7, 0x34u);
    LOAD(S6, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x40u;
    RETURN();
}

enum {
    C_4AC9C = PSX_KSPAN(0x4AC9C, 0x4ACC8, 1),
    C_4ACC8 = PSX_KSPAN(0x4ACC8, 0x4AD20, 2),
    C_4AD20 = PSX_KSPAN(0x4AD20, 0x4AD48, 4),
};

/* The black bar behind the cursor: a 63 x 10 flat rectangle at (x, y) in
 * entry 1 of ordering table A. s0 the packet, s1 x, s2 y. */
PSX_ROUTINE(func_8004AC9C) {
    PSX_ENTER(func_8004AC9C);
    BLOCK(4AC9C);
    SP -= 0x20u;
    SAVE(0x1Cu, RA, 4ACA0);
    SAVE(0x18u, S2, 4ACA4);
    SAVE(0x14u, S1, 4ACA8);
    SAVE(0x10u, S0, 4ACAC);
    S1 = A0;
    S2 = A1;
    S0 = LW(FREE_PACKET);
    A0 = S0;
    RCALL(F_RECT_HEADER, 4ACC8);
    SH(S0 + 0xCu, 0x3Fu, 4ACD0);
    SB(S0 + 4u, 0u, 4ACD4);
    SB(S0 + 5u, 0u, 4ACD8);
    SB(S0 + 6u, 0u, 4ACDC);
    SH(S0 + 8u, S1, 4ACE0);
    SH(S0 + 0xAu, S2, 4ACE4);
    SH(S0 + 0xEu, 0xAu, 4ACEC);
    A0 = OT_A_FIRST() + 4u;
    A1 = S0;
    RCALL(F_LINK, 4AD20);
    SW(FREE_PACKET, S0 + 0x10u, 4AD28);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Item selection screens -------------------------------------------------- */

enum {
    C_4A464 = PSX_KSPAN(0x4A464, 0x4A530, 12),
    C_4A538 = PSX_KSPAN(0x4A538, 0x4A5C8, 8),
    C_4A5D0 = PSX_KSPAN(0x4A5D0, 0x4A6F0, 16),
    C_4A70C = PSX_KSPAN(0x4A70C, 0x4A768, 3),
    C_4A770 = PSX_KSPAN(0x4A770, 0x4A798, 1),
    C_4A7A0 = PSX_KSPAN(0x4A7A0, 0x4A7A8, 0),
    C_4A7B0 = PSX_KSPAN(0x4A7B0, 0x4A7B8, 0),
    C_4A7B8 = PSX_KSPAN(0x4A7B8, 0x4A7EC, 6),
};

#define ALL_ITEMS_TASK 0x80023F7Cu
#define EACH_ITEM_TASK 0x80023FC0u

/* s0 the game record, s1 the work record, s2 the player, s3 the finished
 * count, s4 the item under the cursor. */
PSX_ROUTINE(func_8004A464) {
    PSX_ENTER(func_8004A464);
    BLOCK(4A464);
    SP -= 0x30u;
    SAVE(0x24u, RA, 4A468);
    SAVE(0x20u, S4, 4A46C);
    SAVE(0x1Cu, S3, 4A470);
    SAVE(0x18u, S2, 4A474);
    SAVE(0x14u, S1, 4A478);
    SAVE(0x10u, S0, 4A47C);
    S0 = A0;
    S1 = A1;
    V0 = LH(S1 + W_SUB);
    if (V0 == 1u) goto selection;
    if (V0 != 0u) goto drawn;
    S2 = 0;
setup:
    if (S2 >= LBU(S0 + P_COUNT)) goto rest;
    if (!HUMAN(S2)) {
        SW(SELECTION(S1, S2), 0xFFFFFFFFu, 4A4C4);
        SB(SIDE(S2) + 0x17u, 1u, 4A4CC);
        SB(SIDE(S2) + 0x16u, LBU(DEFAULT_ITEMS + LB(SIDE_TYPE(S2))), 4A4E0);
        goto next;
    }
    if ((LBU(S0 + G_CARD_MASK) & (1u << (S2 & 31u))) == 0u)
        for (T0 = 6u; T0 <= 0x10u; T0 += 2u) SH(COLL(S2) + T0, LHU(TEMPLATE + T0), 4A51C);
    A0 = S2;
    RCALL(F_OWNED_COUNT, 4A538);
    SB(COLL(S2) + 0x14u, V0, 4A540);
    if (V0 != 0u) {
        SW(SELECTION(S1, S2), LBU(COLL(S2) + 0x13u), 4A554);
    } else {
        V1 = menus_row_of(ctx, LBU(DEFAULT_ITEMS + LB(SIDE_TYPE(S2))), G(4A590));
        SH(COLL(S2) + 8u, 1u << (V1 & 31u), 4A5A0);
        SW(SELECTION(S1, S2), 0u, 4A5A8);
    }
    SW(REC_WORK(S2), 0u, 4A5B8);
    A0 = S2;
    A1 = LW(SELECTION(S1, S2));
    RCALL(F_OWNED_ITEM, 4A5D0);
    S4 = SX8(V0);
    V1 = LHU(COLL(S2) + 6u) | LHU(COLL(S2) + 8u) | LHU(COLL(S2) + 0xAu) | LHU(COLL(S2) + 0xCu) |
         LHU(COLL(S2) + 0xEu);
    for (T0 = 0; T0 < 14u; ++T0) {
        if ((V1 & (1u << (T0 & 31u))) != 0u) continue;
        SH(COLL(S2) + 6u, LHU(COLL(S2) + 6u) | (1u << (T0 & 31u)), 4A69C);
        if (SLT(T0, S4)) SW(SELECTION(S1, S2), LW(SELECTION(S1, S2)) + 1u, 4A6C4);
    }
next:
    S2 += 1u;
    goto setup;
rest:
    for (T0 = LBU(S0 + P_COUNT); T0 < 4u; ++T0) SW(SELECTION(S1, T0), 0xFFFFFFFFu, 4A6E8);
    SH(S1 + W_SUB, LH(S1 + W_SUB) + 1u, 4A6F8);
    goto drawn;
selection:
    S3 = 0;
    S2 = 0;
panel:
    if (S2 >= LBU(S0 + P_COUNT)) goto summed;
    A0 = S0;
    A1 = S1;
    A2 = S2;
    RCALL(M_PANEL, 4A70C);
    S3 += V0;
    S2 += 1u;
    goto panel;
summed:
    if (S3 != LBU(S0 + P_COUNT) || LAST_TASK_STATUS() != 0x11u) goto drawn;
    A0 = ALL_ITEMS_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 4A770);
    KEEP_TASK_INDEX(4A774, G(4A770));
    SW(S0 + P_COUNTDOWN, 0u, 4A778);
    SH(S1 + W_SUB, 0u, 4A77C);
    ADD_WORD(STATE_WORD, 1u, 4A788);
drawn:
    A0 = S0;
    RCALL(F_TYPE_COLUMNS, 4A7A0);
    A0 = TEXT_STRIP;
    RCALL(F_GLYPH_COUNT, 4A7B0);
    A0 = V0;
    RCALL(F_STRIP, 4A7B8);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

enum {
    C_4DF78 = PSX_KSPAN(0x4DF78, 0x4DFB4, 3),
    C_4DFBC = PSX_KSPAN(0x4DFBC, 0x4E078, 10),
    C_4E080 = PSX_KSPAN(0x4E080, 0x4E0AC, 2),
    C_4E0B4 = PSX_KSPAN(0x4E0B4, 0x4E0BC, 0),
    C_4E0BC = PSX_KSPAN(0x4E0BC, 0x4E0D4, 1),
    C_4E0DC = PSX_KSPAN(0x4E0DC, 0x4E0F4, 1),
    C_4E0FC = PSX_KSPAN(0x4E0FC, 0x4E130, 2),
    C_4E138 = PSX_KSPAN(0x4E138, 0x4E144, 0),
    C_4E144 = PSX_KSPAN(0x4E144, 0x4E14C, 0),
    C_4E14C = PSX_KSPAN(0x4E14C, 0x4E168, 3),
};

/* s0 the game record, s1 the work record, s2 the player. */
PSX_ROUTINE(func_8004DF78) {
    PSX_ENTER(func_8004DF78);
    BLOCK(4DF78);
    SP -= 0x20u;
    SAVE(0x1Cu, RA, 4DF7C);
    SAVE(0x18u, S2, 4DF80);
    SAVE(0x14u, S1, 4DF84);
    SAVE(0x10u, S0, 4DF88);
    S0 = A0;
    S1 = LW(S0 + P_RESULT_NODE);
    V0 = LW(STEP_WORD);
    if (V0 == 1u) goto selection;
    if (V0 != 0u) goto drawn;
    A0 = 0;
    RCALL(F_OWNED_COUNT, 4DFBC);
    if ((V0 & 0xFFu) != 0u) {
        SW(SELECTION(S1, 0), LBU(COLL(0) + 0x13u), 4DFD4);
        SW(REC_WORK(0), 0u, 4DFDC);
    } else {
        SW(SELECTION(S1, 0), 0xFFFFFFFFu, 4DFEC);
        SB(SIDE(0) + 0x17u, 1u, 4DFF4);
        SB(SIDE(0) + 0x16u, LBU(DEFAULT_ITEMS + LB(SIDE0_TYPE)), 4E008);
    }
    for (T0 = 1; T0 < LBU(S0 + P_COUNT); ++T0) {
        SW(SELECTION(S1, T0), 0xFFFFFFFFu, 4E028);
        SH(CONTROL(T0) + 6u, 0u, 4E034);
        SB(S0 + G_COMPUTERS, LBU(S0 + G_COMPUTERS) | (1u << (T0 & 31u)), 4E050);
    }
    A0 = EACH_ITEM_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 4E080);
    KEEP_TASK_INDEX(4E084, G(4E080));
    ADD_WORD(STEP_WORD, 1u, 4E090);
    goto drawn;
selection:
    A0 = TEXT_STRIP;
    RCALL(F_GLYPH_COUNT, 4E0B4);
    A0 = V0;
    RCALL(F_STRIP, 4E0BC);
    S2 = 1u;
others:
    if (S2 >= LBU(S0 + P_COUNT)) goto own;
    A0 = S0;
    A1 = S1;
    A2 = S2;
    RCALL(M_PANEL, 4E0DC);
    S2 += 1u;
    goto others;
own:
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(M_PANEL, 4E0FC);
    if (V0 == 0u || LAST_TASK_STATUS() != 0x11u) goto drawn;
    A0 = 8u;
    RCALL(F_AUDIO, 4E138);
    A0 = S0;
    A1 = S1;
    RCALL(M_BUTTON_ROWS, 4E144);
drawn:
    A0 = S0;
    RCALL(F_TYPE_COLUMNS, 4E14C);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Button rows and mode end ------------------------------------------------ */

enum {
    C_4B0A4 = PSX_KSPAN(0x4B0A4, 0x4B22C, 40),
    C_4B22C = PSX_KSPAN(0x4B22C, 0x4B248, 1),
};

#define FIXED_ROWS 0x80078124u
#define HOOK_PC 0x8004B21Cu
#define HOOK_WORD 0xA0801CDFu /* sb zero, 0x1CDF(a0) */

/* Rows 0..6 in the order the fixed table holds them. */
static const uint8_t k_fixed_row[7] = {0, 1, 2, 3, 5, 4, 6};

/* Every player's seven button rows (fixed ones for computer players, the
 * bank its bit chooses for a human), the round counter cleared through the
 * hook site, the round words cleared, the lists released, the mode ended. */
PSX_ROUTINE(func_8004B0A4) {
    PSX_ENTER(func_8004B0A4);
    BLOCK(4B0A4);
    SP -= 0x18u;
    SAVE(0x10u, RA, 4B0A8);
    SB(A0 + P_STAGE_HANDLER, LBU(SET_KEEP) & 0x7Fu, 4B0B8);
    for (T0 = 0; T0 < 4u; ++T0) {
        if (!HUMAN(T0)) {
            for (T1 = 0; T1 < 7u; ++T1)
                SH(A0 + 8u * k_fixed_row[T1] + 2u * T0, LHU(FIXED_ROWS + 2u * T1), 4B110);
            continue;
        }
        T2 = (LBU(A0 + G_COMPUTERS) & (1u << (T0 & 31u))) != 0u ? SETTINGS : SET_BANK1;
        for (T1 = 0; T1 < 7u; ++T1) SH(A0 + 8u * T1 + 2u * T0, LHU(T2 + 8u * T1 + 2u * T0), 4B1E8);
    }
    {
        const PsxDynamicHostServices* h = psx_dynamic_host_services();
        if (h->mod_instruction) h->mod_instruction(ctx, HOOK_PC, HOOK_WORD);
        T0 = A0 + G_ROUND_COUNT;
        if (h->mod_memory_address) T0 = h->mod_memory_address(ctx, HOOK_PC, HOOK_WORD, T0);
        SB_AT(T0, r[0] & 0xFFu, HOOK_PC);
    }
    SH(A0 + P_STEP, 0u, 4B220);
    SH(A0 + P_PHASE, 0u, 4B224);
    RCALL(F_RELEASE_LISTS, 4B22C);
    SW(MODE_DONE, 1u, 4B238);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}
