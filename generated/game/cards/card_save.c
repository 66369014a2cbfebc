/* The save states of the card menu, one handler a frame: the card check
 * of port 0, slot 0 with its retries, the directory scan, the overwrite,
 * try-again and format questions, the file created and the 512-byte save
 * file built (settings block, collection entry 0, check byte) and written,
 * and the acknowledgements. Each returns 0 to stay, 1 when the sequence is
 * finished, -1 when it is cancelled; a state change is stored once, after
 * the card and message calls.
 *
 * Only the entries and call returns are known blocks: the branches between
 * them are plain jumps. */
#include "cards.h"

#define S_STATE 0x78u /* the menu record's state word */

/* A message box with its lines and choices. */
#define MESSAGE(m, lines, first, count, ret) \
    A0 = (m);                                \
    A1 = (lines);                            \
    A2 = (first);                            \
    A3 = (count);                            \
    RCALL(F_MESSAGE_BOX, ret)
/* The choice the player made this frame (-1 for none). */
#define ANSWER(ret)  \
    A0 = S0;         \
    RCALL(F_MESSAGE_ANSWER, ret)

#define OPEN_FRAME(p)     \
    SP -= 24u;            \
    SAVE(20u, RA, p);     \
    SAVE(16u, S1, p);     \
    SAVE(12u, S0, p);     \
    S0 = A0;              \
    S1 = A1
#define CLOSE_FRAME()     \
    LOAD(RA, 20u);        \
    LOAD(S1, 16u);        \
    LOAD(S0, 12u);        \
    SP += 24u;            \
    RETURN()
#define SET_STATE(v, pc) SW(S1 + S_STATE, (v), pc)

/* ---- States 1, 11 and 12: a frame with the new message ---------------------------- */

enum {
    C_4BFB8 = PSX_KCOST(6, 0),
    C_4C514 = PSX_KCOST(6, 0),
    C_4C52C = PSX_KCOST(4, 0),
};

PSX_ROUTINE(func_8004BFB8) {
    PSX_ENTER(func_8004BFB8);
    BLOCK(4BFB8);
    SW(A1 + S_STATE, 2u, 4BFC4);
    V0 = 0;
    RETURN();
}

PSX_ROUTINE(func_8004C514) {
    PSX_ENTER(func_8004C514);
    BLOCK(4C514);
    SW(A1 + S_STATE, 12u, 4C520);
    V0 = 0;
    RETURN();
}

PSX_ROUTINE(func_8004C52C) {
    PSX_ENTER(func_8004C52C);
    BLOCK(4C52C);
    SW(A1 + S_STATE, 6u, 4C534);
    V0 = 0;
    RETURN();
}

/* ---- State 2: card check ----------------------------------------------------------- */

enum {
    C_4BFD0 = PSX_KCOST(12, 0),
    C_4BFFC = PSX_KCOST(6, 0),
    C_4C06C = PSX_KCOST(4, 0),
    C_4C08C = PSX_KCOST(4, 0),
    C_4C0A4 = PSX_KCOST(8, 0),
};

/* Up to three checks, stopping at a ready card; then by the last result:
 * ready, the scan next; no card (-1) or an error (-3), the failure box;
 * a card the load found new (-2), the format question with cursor 1. Any
 * other result keeps the state. s2 = checks made. */
PSX_ROUTINE(func_8004BFD0) {
    PSX_ENTER(func_8004BFD0);
    BLOCK(4BFD0);
    SP -= 32u;
    SAVE(28u, RA, 4BFD4);
    SAVE(24u, S2, 4BFD8);
    SAVE(20u, S1, 4BFDC);
    SAVE(16u, S0, 4BFE0);
    S0 = A0;
    S1 = A1;
    S2 = 0;
check:
    A0 = 0;
    A1 = 0;
    RCALL(F_CARD_CHECK, 4BFFC);
    S2 += 1u;
    if (V0 - 1u > 1u && SLT(S2, 3u)) goto check;
    if (V0 - 1u <= 1u) {
        SET_STATE(LW(S1 + S_STATE) + 1u, 4C03C);
    } else if (V0 == 0xFFFFFFFFu) {
        MESSAGE(3u, 3u, 5u, 1u, 4C06C);
        SET_STATE(9u, 4C074);
    } else if (V0 == 0xFFFFFFFDu) {
        MESSAGE(9u, 2u, 5u, 1u, 4C08C);
        SET_STATE(9u, 4C094);
    } else if (V0 == 0xFFFFFFFEu) {
        MESSAGE(6u, 3u, 2u, 2u, 4C0A4);
        SB(S0 + P_CURSOR, 1u, 4C0AC);
        SET_STATE(8u, 4C0B4);
    }
    psx_cpu_charge(PSX_KCOST(6, 4));
    V0 = 0;
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 3: directory scan -------------------------------------------------------- */

enum {
    C_4C0DC = PSX_KCOST(14, 0),
    C_4C120 = PSX_KCOST(4, 0),
    C_4C130 = PSX_KCOST(8, 0),
    C_4C148 = PSX_KCOST(6, 1),
    C_4C160 = PSX_KCOST(8, 0),
    C_4C178 = PSX_KCOST(6, 0),
};

/* The name's digits forced to port 0, slot 0 and the directory read: the
 * file there, the overwrite question; not there, the create state when a
 * block is free, else the no-space box. s2 = the directory's count. */
PSX_ROUTINE(func_8004C0DC) {
    PSX_ENTER(func_8004C0DC);
    BLOCK(4C0DC);
    SP -= 32u;
    SAVE(28u, RA, 4C0E0);
    SAVE(24u, S2, 4C0E4);
    SAVE(20u, S1, 4C0E8);
    SAVE(16u, S0, 4C0EC);
    S0 = A0;
    S1 = A1;
    SB(SAVE_SLOT_DIGIT, 0x30u, 4C0FC);
    SB(SAVE_PORT_DIGIT, 0x30u, 4C104);
    A0 = 0;
    A1 = 0;
    RCALL(F_CARD_DIRECTORY, 4C120);
    S2 = V0;
    A0 = V0;
    A1 = SAVE_NAME;
    RCALL(F_CARD_FIND, 4C130);
    if (V0 != 0u) {
        MESSAGE(0x10u, 3u, 2u, 2u, 4C148);
        SB(S0 + P_CURSOR, 0u, 4C14C);
        SET_STATE(LW(S1 + S_STATE) + 1u, 4C154);
        goto out;
    }
    A0 = S2;
    RCALL(F_CARD_FREE, 4C160);
    if (SLT(V0, 1u)) {
        MESSAGE(0x0Bu, 2u, 5u, 1u, 4C178);
        SET_STATE(9u, 4C180);
        SB(S0 + P_CURSOR, 0u, 4C184);
    } else {
        SET_STATE(LW(S1 + S_STATE) + 2u, 4C194);
    }
out:
    psx_cpu_charge(PSX_KCOST(6, 4));
    V0 = 0;
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- State 4: overwrite question ---------------------------------------------------- */

enum {
    C_4C1B8 = PSX_KCOST(8, 0),
    C_4C1D4 = PSX_KCOST(8, 0),
    C_4C1F4 = PSX_KCOST(4, 0),
};

PSX_ROUTINE(func_8004C1B8) {
    PSX_ENTER(func_8004C1B8);
    BLOCK(4C1B8);
    OPEN_FRAME(4C1BC);
    ANSWER(4C1D4);
    if (V0 == 0u) {
        MESSAGE(0x37u, 1u, 0u, 0u, 4C1F4);
        SET_STATE(11u, 4C1FC);
        V0 = 0;
    } else {
        V0 = V0 == 1u ? 0xFFFFFFFFu : 0u;
    }
    psx_cpu_charge(PSX_KCOST(6, 3));
    CLOSE_FRAME();
}

/* ---- State 5: create ------------------------------------------------------------------- */

enum {
    C_4C228 = PSX_KCOST(10, 0),
    C_4C248 = PSX_KCOST(4, 0),
    C_4C264 = PSX_KCOST(4, 0),
    C_4C27C = PSX_KCOST(4, 0),
};

/* The file made with one block: the write follows two frames later; the
 * create failing leads to the try-again question. */
PSX_ROUTINE(func_8004C228) {
    PSX_ENTER(func_8004C228);
    BLOCK(4C228);
    OPEN_FRAME(4C22C);
    A0 = SAVE_NAME;
    A1 = 1u;
    RCALL(F_CARD_CREATE, 4C248);
    if (V0 == 0u) {
        MESSAGE(0x37u, 1u, 0u, 0u, 4C264);
        SET_STATE(11u, 4C26C);
    } else {
        MESSAGE(0x13u, 2u, 2u, 2u, 4C27C);
        SET_STATE(7u, 4C284);
    }
    psx_cpu_charge(PSX_KCOST(6, 3));
    V0 = 0;
    CLOSE_FRAME();
}

/* ---- State 6: build and write ------------------------------------------------------- */

enum {
    C_4C29C = PSX_KCOST(12, 0),
    C_4C2CC = PSX_KCOST(6, 0),
    C_4C2E0 = PSX_KCOST(4, 0),
    C_4C2F0 = PSX_KCOST(8, 0),
    C_4C30C = PSX_KCOST(4, 0),
    C_4C328 = PSX_KCOST(4, 0),
    C_4C340 = PSX_KCOST(6, 1),
};

/* The settings block at 0x100 and collection entry 0 at 0x194 of the save
 * image, the check byte of 0x000..0x1FE at 0x1FF, the 512 bytes written. */
PSX_ROUTINE(func_8004C29C) {
    PSX_ENTER(func_8004C29C);
    BLOCK(4C29C);
    OPEN_FRAME(4C2A0);
    A0 = SAVE_IMAGE + SAVE_SETTINGS;
    A1 = SETTINGS;
    A2 = 0x25u;
    RCALL(F_WORD_COPY, 4C2CC);
    A0 = SAVE_IMAGE + SAVE_ENTRY;
    A1 = TOTAL(0u);
    A2 = 6u;
    RCALL(F_WORD_COPY, 4C2E0);
    A0 = SAVE_IMAGE;
    A1 = SAVE_CHECKED;
    RCALL(F_CHECKSUM, 4C2F0);
    SB(SAVE_IMAGE + SAVE_CHECKED, V0, 4C2F8);
    A0 = SAVE_NAME;
    A1 = SAVE_IMAGE;
    A2 = SAVE_SIZE;
    RCALL(F_CARD_WRITE, 4C30C);
    if (V0 == 0u) {
        MESSAGE(0x36u, 1u, 5u, 1u, 4C328);
        SET_STATE(10u, 4C330);
    } else {
        MESSAGE(0x13u, 2u, 2u, 2u, 4C340);
        SET_STATE(LW(S1 + S_STATE) + 1u, 4C34C);
    }
    psx_cpu_charge(PSX_KCOST(6, 3));
    V0 = 0;
    CLOSE_FRAME();
}

/* ---- State 7: try again? ---------------------------------------------------------------- */

enum {
    C_4C36C = PSX_KCOST(8, 0),
    C_4C388 = PSX_KCOST(8, 0),
    C_4C3A8 = PSX_KCOST(4, 0),
};

/* Choice 0 starts the whole sequence again from state 0 with message 2;
 * choice 1 gives up as after a save (1). */
PSX_ROUTINE(func_8004C36C) {
    PSX_ENTER(func_8004C36C);
    BLOCK(4C36C);
    OPEN_FRAME(4C370);
    ANSWER(4C388);
    if (V0 == 0u) {
        MESSAGE(2u, 1u, 0u, 0u, 4C3A8);
        SET_STATE(0u, 4C3AC);
        V0 = 0;
    } else {
        V0 = V0 == 1u;
    }
    psx_cpu_charge(PSX_KCOST(6, 3));
    CLOSE_FRAME();
}

/* ---- State 8: format? ---------------------------------------------------------------- */

enum {
    C_4C3D8 = PSX_KCOST(8, 0),
    C_4C3F8 = PSX_KCOST(8, 0),
    C_4C420 = PSX_KCOST(12, 0),
    C_4C470 = PSX_KCOST(4, 0),
};

/* Choice 0 formats the card: formatted, the scan again with the message
 * left up; time-out or error, the failure box; any other result keeps the
 * question. Choice 1 cancels. */
PSX_ROUTINE(func_8004C3D8) {
    PSX_ENTER(func_8004C3D8);
    BLOCK(4C3D8);
    OPEN_FRAME(4C3DC);
    ANSWER(4C3F8);
    if (V0 == 1u) {
        V0 = 0xFFFFFFFFu;
        goto out;
    }
    if (V0 != 0u) {
        V0 = 0;
        goto out;
    }
    A0 = 0;
    A1 = 0;
    RCALL(F_CARD_FORMAT, 4C420);
    if (V0 == 1u) {
        SET_STATE(3u, 4C430);
    } else if (V0 == 0xFFFFFFFFu || V0 == 0xFFFFFFFDu) {
        if (V0 == 0xFFFFFFFFu) {
            A0 = 3u;
            A1 = 3u;
        } else {
            A0 = 9u;
            A1 = 2u;
        }
        A2 = 5u;
        A3 = 1u;
        RCALL(F_MESSAGE_BOX, 4C470);
        SET_STATE(9u, 4C478);
    }
    V0 = 0;
out:
    psx_cpu_charge(PSX_KCOST(6, 3));
    CLOSE_FRAME();
}

/* ---- States 9 and 10: acknowledgements ------------------------------------------------ */

enum {
    C_4C498 = PSX_KCOST(6, 0),
    C_4C4AC = PSX_KCOST(8, 1),
    C_4C4D8 = PSX_KCOST(4, 0),
    C_4C4F0 = PSX_KCOST(6, 0),
    C_4C500 = PSX_KCOST(6, 0),
};

/* A failure acknowledged cancels (-1), but the no-space message is
 * followed by its second message first. */
PSX_ROUTINE(func_8004C498) {
    PSX_ENTER(func_8004C498);
    BLOCK(4C498);
    OPEN_FRAME(4C49C);
    ANSWER(4C4AC);
    if (V0 != 0u) {
        V0 = 0;
    } else if (LBU(S0 + P_MESSAGE) == 0x0Bu) {
        MESSAGE(0x0Du, 3u, 5u, 1u, 4C4D8);
        V0 = 0;
    } else {
        V0 = 0xFFFFFFFFu;
    }
    psx_cpu_charge(PSX_KCOST(4, 3));
    CLOSE_FRAME();
}

/* The success acknowledged finishes the sequence (1). */
PSX_ROUTINE(func_8004C4F0) {
    PSX_ENTER(func_8004C4F0);
    BLOCK(4C4F0);
    OPEN_FRAME(4C4F4);
    ANSWER(4C500);
    V0 = V0 == 0u;
    CLOSE_FRAME();
}
