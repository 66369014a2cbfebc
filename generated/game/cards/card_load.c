/* The memory-card load of the players' collections: the sequence that
 * reads one player's card (card check with retries, file search, read with
 * its check byte, the collection copied), the five error messages drawn
 * into the text area with the box that shows them until a button answers,
 * and the multi-player and single-player load screens that run it.
 *
 * Only the entries and call returns of these routines are known blocks:
 * their branches are plain jumps, and the one loop without a call (the
 * choice of players) checks interrupts at a loop head of its own. */
#include "cards.h"

/* ---- Sequence step ------------------------------------------------------------ */

enum {
    C_4BA24 = PSX_KCOST(22, 4),
    C_4BA90 = PSX_KCOST(2, 0),
    C_4BAA0 = PSX_KCOST(2, 0),
    C_4BAB0 = PSX_KCOST(2, 0),
    C_4BAC0 = PSX_KCOST(5, 2),
};

/* One step for the player in +0x58, on the card at its pad's port and
 * slot: by the signed sub-state 0 the card check, 1 the file search, 2 the
 * file read, -1 the error box; any other sub-state gives 0. */
PSX_ROUTINE(func_8004BA24) {
    PSX_ENTER(func_8004BA24);
    BLOCK(4BA24);
    SP -= 24u;
    SAVE(16u, RA, 4BA28);
    V1 = LBU(PAD_INDEX(LW(A0 + W_PLAYER)));
    A1 = V1 >> 2;
    A2 = V1 & 3u;
    V1 = LH(A0 + W_SUB);
    V0 = 0;
    if (V1 == 0u) {
        RCALL(S_CARD_CHECK, 4BA90);
    } else if (V1 == 1u) {
        RCALL(S_CARD_SEARCH, 4BAA0);
    } else if (V1 == 2u) {
        RCALL(S_CARD_READ, 4BAB0);
    } else if (V1 == 0xFFFFFFFFu) {
        A3 = 0xFFFFFFFFu;
        RCALL(S_CARD_ERROR_BOX, 4BAC0);
    }
    psx_cpu_charge(PSX_KCOST(3, 1));
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Card check ---------------------------------------------------------------- */

enum {
    C_4BAD0 = PSX_KCOST(14, 0),
    C_4BB00 = PSX_KCOST(3, 0),
    C_4BB10 = PSX_KCOST(8, 0),
    C_4BB44 = PSX_KCOST(4, 0),
};

/* The line counts cleared, then up to three card checks, stopping at a
 * ready card (1, or 2 for a new one); a negative last result prepares its
 * message and raises the box (-1), anything else moves on. s0 = record,
 * s1 = port, s2 = slot, s3 = checks made. */
PSX_ROUTINE(func_8004BAD0) {
    PSX_ENTER(func_8004BAD0);
    BLOCK(4BAD0);
    SP -= 40u;
    SAVE(32u, RA, 4BAD4);
    SAVE(28u, S3, 4BAD8);
    SAVE(24u, S2, 4BADC);
    SAVE(20u, S1, 4BAE0);
    SAVE(16u, S0, 4BAE4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    A0 = S0 + W_COUNTS;
    A1 = 12u;
    RCALL(F_ZERO_FILL, 4BB00);
    S3 = 0;
check:
    A0 = S1;
    A1 = S2;
    RCALL(F_CARD_CHECK, 4BB10);
    S3 += 1u;
    if (V0 - 1u > 1u && SLT(S3, 3u)) goto check;
    if (SLT(V0, 0u)) {
        A0 = V0;
        A1 = S0 + W_COUNTS;
        RCALL(S_CARD_MESSAGE, 4BB44);
        SH(S0 + W_SUB, 0xFFFFu, 4BB48);
    } else {
        SH(S0 + W_SUB, LHU(S0 + W_SUB) + 1u, 4BB30);
    }
    psx_cpu_charge(PSX_KCOST(8, 5));
    V0 = 0;
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- File search --------------------------------------------------------------- */

enum {
    C_4BB80 = PSX_KCOST(16, 0),
    C_4BBC0 = PSX_KCOST(3, 0),
    C_4BBCC = PSX_KCOST(4, 0),
    C_4BBE8 = PSX_KCOST(4, 0),
};

/* The port and slot digits put into the save file name, the card's
 * directory read and searched for it; not there: message -4 and the box. */
PSX_ROUTINE(func_8004BB80) {
    PSX_ENTER(func_8004BB80);
    BLOCK(4BB80);
    SP -= 24u;
    SAVE(20u, RA, 4BB84);
    SAVE(16u, S0, 4BB88);
    S0 = A0;
    SB(SAVE_PORT_DIGIT, A1 + 0x30u, 4BB90);
    SB(SAVE_SLOT_DIGIT, A2 + 0x30u, 4BB98);
    A0 = A1;
    A1 = A2;
    RCALL(F_CARD_DIRECTORY, 4BBC0);
    A0 = V0;
    A1 = SAVE_NAME;
    RCALL(F_CARD_FIND, 4BBCC);
    if (V0 == 0u) {
        A0 = 0xFFFFFFFCu;
        A1 = S0 + W_COUNTS;
        RCALL(S_CARD_MESSAGE, 4BBE8);
        SH(S0 + W_SUB, 0xFFFFu, 4BBEC);
    } else {
        SH(S0 + W_SUB, LHU(S0 + W_SUB) + 1u, 4BBD8);
    }
    psx_cpu_charge(PSX_KCOST(6, 3));
    V0 = 0;
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- File read ------------------------------------------------------------------- */

enum {
    C_4BEF4 = PSX_KCOST(12, 0),
    C_4BF2C = PSX_KCOST(5, 0),
    C_4BF40 = PSX_KCOST(12, 3),
    C_4BF7C = PSX_KCOST(2, 0),
    C_4BF90 = PSX_KCOST(4, 0),
};

/* The file's first 512 bytes into the load block; read and check byte
 * good: the collection entry at 0x194 copied to the player's (result 1),
 * else message -5 and the box with the entry untouched (result 0). */
PSX_ROUTINE(func_8004BEF4) {
    PSX_ENTER(func_8004BEF4);
    BLOCK(4BEF4);
    SP -= 24u;
    SAVE(20u, RA, 4BEF8);
    SAVE(16u, S0, 4BEFC);
    S0 = A0;
    A0 = SAVE_NAME;
    A1 = LOAD_BLOCK;
    A2 = SAVE_SIZE;
    RCALL(F_CARD_READ, 4BF2C);
    if (V0 != 0u) goto failed;
    A0 = LOAD_BLOCK;
    A1 = SAVE_CHECKED;
    RCALL(F_CHECKSUM, 4BF40);
    if ((V0 & 0xFFu) != LBU(LOAD_BLOCK + SAVE_CHECKED)) goto failed;
    A0 = TOTAL(LW(S0 + W_PLAYER));
    A1 = LOAD_BLOCK + SAVE_ENTRY;
    A2 = 6u;
    RCALL(F_WORD_COPY, 4BF7C);
    V0 = 1u;
    goto out;
failed:
    psx_cpu_charge(PSX_KCOST(3, 0));
    A0 = 0xFFFFFFFBu;
    A1 = S0 + W_COUNTS;
    RCALL(S_CARD_MESSAGE, 4BF90);
    SH(S0 + W_SUB, 0xFFFFu, 4BF94);
    V0 = 0;
out:
    psx_cpu_charge(PSX_KCOST(4, 2));
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Error messages ------------------------------------------------------------- */

#define MESSAGE_CASES 0x80010B80u /* case entries of codes -5..-1 (game data) */
#define MESSAGE_BODY psx_alias_body_8004BC0C

enum {
    C_4BC0C = PSX_KCOST(10, 1),
    C_4BC48 = PSX_KCOST(4, 0),
    C_4BC5C = PSX_KCOST(3, 0),
    C_4BC70 = PSX_KCOST(6, 0),
    C_4BC80 = PSX_KCOST(4, 0),
    C_4BC94 = PSX_KCOST(3, 0),
    C_4BCA8 = PSX_KCOST(6, 0),
    C_4BCB8 = PSX_KCOST(4, 0),
    C_4BCCC = PSX_KCOST(3, 0),
    C_4BCE0 = PSX_KCOST(6, 0),
    C_4BCEC = PSX_KCOST(4, 0),
    C_4BD00 = PSX_KCOST(3, 0),
    C_4BD14 = PSX_KCOST(3, 0),
    C_4BD28 = PSX_KCOST(6, 0),
    C_4BD38 = PSX_KCOST(4, 0),
    C_4BD4C = PSX_KCOST(3, 0),
    C_4BD60 = PSX_KCOST(6, 0),
};

/* A code outside -5..-1 does nothing; the others go on at the case entry
 * the game's table names for them, with s0 = the count words and the
 * frame the cases close. */
PSX_ROUTINE(func_8004BC0C) {
    PSX_ENTER(func_8004BC0C);
    BLOCK(4BC0C);
    V0 = A0 + 5u;
    if (V0 > 4u) RETURN();
    SP -= 24u;
    SAVE(20u, RA, 4BC1C);
    SAVE(16u, S0, 4BC20);
    S0 = A1;
    V0 = LW(MESSAGE_CASES + (V0 << 2));
    PSX_JUMP(V0);
}

/* Line 1 at row 0, line 2 at row 1 (and line 3 at row 2), then the first
 * and the second count. */
#define MESSAGE_LINE(text, y, ret) \
    A0 = (text);                   \
    A1 = 0x380u;                   \
    A2 = (y);                      \
    RCALL(F_TEXT_RENDER, ret)
#define MESSAGE_COUNTS(first, second, pc) \
    SW(S0, (first), pc);                  \
    SW(S0 + 4u, (second), pc);            \
    goto done

/* The five cases and their common exit. */
PSX_ALIAS_ROUTINE(psx_alias_body_8004BC0C) {
    PSX_ALIAS_ENTER(psx_alias_body_8004BC0C);
    PSX_EXIT();

    RBLOCK(4BC48);
    MESSAGE_LINE(0x80010AE0u, 0x100u, 4BC5C);
    MESSAGE_LINE(0x80010AF0u, 0x110u, 4BC70);
    MESSAGE_COUNTS(15u, 10u, 4BC74);
    RBLOCK(4BC80);
    MESSAGE_LINE(0x80010AFCu, 0x100u, 4BC94);
    MESSAGE_LINE(0x8009DD90u, 0x110u, 4BCA8);
    MESSAGE_COUNTS(14u, 6u, 4BCAC);
    RBLOCK(4BCB8);
    MESSAGE_LINE(0x80010B0Cu, 0x100u, 4BCCC);
    MESSAGE_LINE(0x80010B20u, 0x110u, 4BCE0);
    MESSAGE_COUNTS(16u, 16u, 4BCE4);
    RBLOCK(4BCEC);
    MESSAGE_LINE(0x80010B34u, 0x100u, 4BD00);
    MESSAGE_LINE(0x80010B44u, 0x110u, 4BD14);
    MESSAGE_LINE(0x80010B54u, 0x120u, 4BD28);
    MESSAGE_COUNTS(0xFFFFFFF4u, 12u, 4BD2C);
    RBLOCK(4BD38);
    MESSAGE_LINE(0x80010B64u, 0x100u, 4BD4C);
    MESSAGE_LINE(0x8009DD98u, 0x110u, 4BD60);
    MESSAGE_COUNTS(14u, 5u, 4BD64);
done:
    psx_cpu_charge(PSX_KCOST(4, 2));
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Error box ------------------------------------------------------------------- */

#define TITLE_TEMPLATE 0x80010B74u
#define TITLE_AT 0x20u /* the title's buffer in the frame */

enum {
    C_4BD84 = PSX_KCOST(26, 5),
    C_4BDF8 = PSX_KCOST(8, 1),
    C_4BE1C = PSX_KCOST(6, 0),
    C_4BE30 = PSX_KCOST(6, 1),
    C_4BE54 = PSX_KCOST(12, 0),
    C_4BE7C = PSX_KCOST(12, 0),
    C_4BEA4 = PSX_KCOST(30, 8),
};

/* The box of the prepared message for the player in +0x58: the title with
 * the player's digit, the message's two or three lines, the two prompt
 * strips; -2 when any pad newly pressed 0x10, else -1. s0 = record. */
PSX_ROUTINE(func_8004BD84) {
    PSX_ENTER(func_8004BD84);
    BLOCK(4BD84);
    SP -= 56u;
    SAVE(48u, RA, 4BD88);
    SAVE(44u, S0, 4BD8C);
    S0 = A0;
    SW(SP + TITLE_AT, LW(TITLE_TEMPLATE), 4BD98);
    SW(SP + TITLE_AT + 4u, LW(TITLE_TEMPLATE + 4u), 4BD9C);
    SB(SP + TITLE_AT + 8u, LBU(TITLE_TEMPLATE + 8u), 4BDA4);
    SB(SP + TITLE_AT + 9u, LBU(TITLE_TEMPLATE + 9u), 4BDAC);
    SB(SP + TITLE_AT + 6u, LW(S0 + W_PLAYER) + 0x31u, 4BDB4);
    A0 = 0x10u;
    A1 = 0x50u;
    A2 = 2u;
    A3 = 0x80u;
    SW(SP + 16u, SP + TITLE_AT, 4BDC4);
    RCALL(F_BIG_FONT, 4BDF8);
    V0 = LW(S0 + W_COUNTS);
    A0 = SLT(V0, 0u) ? 0u - V0 : V0;
    A1 = 0x10u;
    A2 = 0x64u;
    A3 = 0;
    RCALL(F_TEXT_DRAW, 4BE1C);
    A0 = LW(S0 + W_COUNTS + 4u);
    A1 = 0x10u;
    A2 = 0x78u;
    A3 = 0x10u;
    RCALL(F_TEXT_DRAW, 4BE30);
    if (SLT(LW(S0 + W_COUNTS), 0u)) {
        A0 = 12u;
        A1 = 0x10u;
        A2 = 0x8Cu;
        A3 = 0x20u;
        RCALL(F_TEXT_DRAW, 4BE54);
    }
    psx_cpu_charge(PSX_KCOST(12, 0));
    A0 = 16u;
    A1 = 8u;
    A2 = 0xD0u;
    A3 = 0;
    SW(SP + 16u, 0x70u, 4BE64);
    SW(SP + 20u, 0u, 4BE68);
    SW(SP + 24u, 0u, 4BE6C);
    SW(SP + 28u, 0u, 4BE70);
    RCALL(F_TEXT_PART, 4BE7C);
    A0 = 3u;
    A1 = 0x108u;
    A2 = 0xD0u;
    A3 = 0;
    SW(SP + 16u, 0x80u, 4BE8C);
    SW(SP + 20u, 0u, 4BE90);
    SW(SP + 24u, 0u, 4BE94);
    SW(SP + 28u, 0u, 4BE98);
    RCALL(F_TEXT_PART, 4BEA4);
    V1 = 0;
    for (uint32_t k = 0; k < 8u; ++k) V1 |= LW(PAD_NEW(k));
    V0 = (V1 & 0x10u) ? 0xFFFFFFFEu : 0xFFFFFFFFu;
    LOAD(RA, 48u);
    LOAD(S0, 44u);
    SP += 56u;
    RETURN();
}

/* ---- Multi-player load screen -------------------------------------------------- */

#define MULTI_LABEL 0x80010AA0u
#define MULTI_BANNER 0x80079FA4u
#define SINGLE_LABEL 0x80010AC0u
#define SINGLE_BANNER 0x80079FE4u

/* The progress label in the small font at (76, 212). */
#define PROGRESS_LABEL(text, ret) \
    A0 = (text);                  \
    A1 = 0x4Cu;                   \
    A2 = 0xD4u;                   \
    A3 = 0x1Cu;                   \
    RCALL(F_TEXT_FONT, ret)
/* A banner text back into text row 0. */
#define BANNER(text, ret) \
    A0 = (text);          \
    A1 = 0x380u;          \
    A2 = 0x100u;          \
    RCALL(F_TEXT_RENDER, ret)
/* The type byte of player i's side entry from its loaded remembered type. */
#define TYPE_FROM_CARD(i, pc) SB(SIDE_TYPE(i), ~LBU(TOTAL(i) + 0x12u), pc)

enum {
    C_49D3C = PSX_KCOST(16, 2),
    C_49D40 = PSX_KCOST(30, 14),
    C_49E40 = PSX_KCOST(3, 0),
    C_49E50 = PSX_KCOST(6, 1),
    C_49E80 = PSX_KCOST(6, 1),
    C_49EA8 = PSX_KCOST(8, 0),
    C_49ECC = PSX_KCOST(2, 0),
    C_49F64 = PSX_KCOST(3, 0),
    C_49F74 = PSX_KCOST(6, 1),
    C_49FA8 = PSX_KCOST(8, 0),
    C_49FE8 = PSX_KCOST(8, 6),
};

/* Sub-state 0 chooses the human players with their card bit (the others
 * get the template collection and lose the bit) and starts the highest;
 * 1 and 2 are label frames; from 3 on the sequence runs, player after
 * player downward, until all are loaded (collection task, next handler)
 * or an error is acknowledged (handler 2). The panels are drawn but while
 * the error box is up. s0 = game record, s1 = work record, s2 = player,
 * s3 = chosen flag (then the card mask), s4 = the sequence's result. */
PSX_ROUTINE(func_80049D3C) {
    PSX_ENTER(func_80049D3C);
    BLOCK(49D3C);
    SP -= 40u;
    SAVE(36u, RA, 49D40);
    SAVE(32u, S4, 49D44);
    SAVE(28u, S3, 49D48);
    SAVE(24u, S2, 49D4C);
    SAVE(20u, S1, 49D50);
    SAVE(16u, S0, 49D54);
    S0 = A0;
    S1 = A1;
    S4 = 0;
    V0 = LW(STEP_WORD);
    if (V0 != 0u) goto labels;
    S2 = 0;
    S3 = 0;
    if (LBU(S0 + P_COUNT) == 0u) goto chosen;
    SBLOCK(49D40);
    V1 = LBU(S0 + P_CARD_MASK);
    if (((V1 >> (S2 & 31u)) & 1u) != 0u && LHU(CONTROL_PAD(S2)) == 0xFFFFu) {
        SW(S1 + W_PLAYER, S2, 49D8C);
        SH(S1 + W_SUB, 0u, 49D90);
        S3 = 1u;
    } else {
        SB(S0 + P_CARD_MASK, V1 & ~(1u << (S2 & 31u)), 49DB0);
        for (uint32_t o = 0; o < 24u; o += 4u) SW_AT(TOTAL(S2) + o, LW(TEMPLATE_ENTRY + o), G(49DD0));
    }
    S2 += 1u;
    if (S2 < LBU(S0 + P_COUNT)) RGOTO(49D40);
chosen:
    if (S3 != 0u) {
        SW(STEP_WORD, 1u, 49E0C);
        goto panels;
    }
    BANNER(MULTI_BANNER, 49E40);
    A0 = F_COLLECTION_TASK;
    RCALL(F_TASK_START_PARAMS, 49E50);
    ADD_WORD(STATE_WORD, 1u, 49E5C);
    goto panels;
labels:
    if (!SLT(V0, 3u)) goto sequence;
    PROGRESS_LABEL(MULTI_LABEL, 49E80);
    ADD_WORD(STEP_WORD, 1u, 49E8C);
    goto panels;
sequence:
    A0 = S1;
    RCALL(S_CARD_SEQUENCE, 49EA8);
    S4 = V0;
    if (V0 == 0u) {
        PROGRESS_LABEL(MULTI_LABEL, 49ECC);
    } else if (V0 == 1u) {
        S2 = LW(S1 + W_PLAYER);
        TYPE_FROM_CARD(S2, 49EF0);
        S3 = LBU(S0 + P_CARD_MASK);
        for (;;) {
            S2 -= 1u;
            if (SLT(S2, 0u)) break;
            if ((S3 >> (S2 & 31u)) & 1u) break;
        }
        if (!SLT(S2, 0u)) {
            SW(S1 + W_PLAYER, S2, 49F30);
            SH(S1 + W_SUB, 0u, 49F34);
        } else {
            BANNER(MULTI_BANNER, 49F64);
            A0 = F_COLLECTION_TASK;
            RCALL(F_TASK_START_PARAMS, 49F74);
            ADD_WORD(STATE_WORD, 1u, 49F80);
        }
    } else if (V0 == 0xFFFFFFFEu) {
        BANNER(MULTI_BANNER, 49FA8);
        SW(S1 + W_PLAYER, 4u, 49FB0);
        SW(STATE_WORD, 2u, 49FB8);
    }
panels:
    psx_cpu_charge(PSX_KCOST(6, 1));
    if (LW(STEP_WORD) != 3u || S4 != 0xFFFFFFFFu) {
        A0 = S0;
        A1 = 4u;
        A2 = 4u;
        RCALL(F_PLAYER_PANELS, 49FE8);
    }
    LOAD(RA, 36u);
    LOAD(S4, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- Single-player load screen ------------------------------------------------- */

enum {
    C_4B74C = PSX_KCOST(12, 1),
    C_4B78C = PSX_KCOST(6, 1),
    C_4B7B4 = PSX_KCOST(6, 0),
    C_4B7D8 = PSX_KCOST(2, 0),
    C_4B830 = PSX_KCOST(4, 0),
    C_4B850 = PSX_KCOST(8, 0),
    C_4B870 = PSX_KCOST(6, 3),
};

/* Two label frames, then the sequence (from the work record as the last
 * handler left it); success or an acknowledged error: the banner back and
 * handler 8. Player 0's panel and type image unless the box is up.
 * s0 = game record, s1 = work record, s2 = the sequence's result. */
PSX_ROUTINE(func_8004B74C) {
    PSX_ENTER(func_8004B74C);
    BLOCK(4B74C);
    SP -= 40u;
    SAVE(36u, RA, 4B750);
    SAVE(32u, S2, 4B754);
    SAVE(28u, S1, 4B758);
    SAVE(24u, S0, 4B75C);
    S0 = A0;
    S1 = A1;
    S2 = 0;
    if (!SLT(LW(STEP_WORD), 2u)) goto sequence;
    PROGRESS_LABEL(SINGLE_LABEL, 4B78C);
    ADD_WORD(STEP_WORD, 1u, 4B798);
    goto panel;
sequence:
    A0 = S1;
    RCALL(S_CARD_SEQUENCE, 4B7B4);
    S2 = V0;
    if (V0 == 0u) {
        PROGRESS_LABEL(SINGLE_LABEL, 4B7D8);
        goto panel;
    }
    if (V0 == 1u) {
        TYPE_FROM_CARD(0u, 4B7F4);
    } else if (V0 != 0xFFFFFFFEu) {
        goto panel;
    }
    BANNER(SINGLE_BANNER, 4B830);
    SW(STATE_WORD, 8u, 4B838);
panel:
    psx_cpu_charge(PSX_KCOST(3, 0));
    if (S2 != 0xFFFFFFFFu) {
        A0 = S0;
        RCALL(F_PLAYER0_PANEL, 4B850);
        A0 = 0x38u;
        A1 = 0x38u;
        A2 = 0;
        A3 = (uint32_t)(int32_t)(int8_t)V0;
        SW(SP + 16u, 0x80u, 4B860);
        RCALL(F_TYPE_IMAGE, 4B870);
    }
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}
