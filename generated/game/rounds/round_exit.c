/* The ways out of a match's rounds: round-end step 6 (the last-ranked
 * characters spin away and game mode 0xB follows), round-end step 7 (after
 * the last round, a two-row choice: another match with new computer
 * characters, or back to the title), and the scene teardown to game mode 1.
 *
 * Only these routines' call returns are known blocks: their branches
 * between them are plain jumps, interrupts are checked at their calls and
 * returns, and their loops are bounded by the character or record count.
 * A result node taken from an empty pool is not written through. */
#include <stdio.h>

#include "rounds.h"
#include "rounds_log.h"

static int s_empty_pool_logged;
static int s_failed_task_logged;

void psx_rounds_note_empty_pool(uint32_t site) {
    if (s_empty_pool_logged) return;
    s_empty_pool_logged = 1;
    fprintf(stderr, "tamarind: rounds: no free node for the result node at 0x%08X; none is kept\n", (unsigned)site);
}

void psx_rounds_note_failed_task(uint32_t site) {
    if (s_failed_task_logged) return;
    s_failed_task_logged = 1;
    fprintf(stderr,
            "tamarind: rounds: no free task record for the task started at 0x%08X; the screen waits on 0x800CE61A\n",
            (unsigned)site);
}

void psx_rounds_reset(void) {
    s_empty_pool_logged = 0;
    s_failed_task_logged = 0;
}

/* The new result node of list 0 in the play state block's word, kind 8
 * when the pool had one. */
#define KEEP_RESULT_NODE(base, pc1, pc2, site)            \
    do {                                                  \
        SW((base) + P_RESULT_NODE, V0, pc1);              \
        if (V0 != 0u) SH(V0 + 0xCu, 8u, pc2);             \
        else psx_rounds_note_empty_pool(site);            \
    } while (0)

/* The results backdrop of steps 6 and 7: the backdrop, the rank badges of
 * the block at base and the two final-standing sprites, returning to the
 * four resume points given. */
#define STANDING_BACKDROP(base, r1, r2, r3, r4) \
    RCALL(F_BACKDROP, r1);                      \
    A0 = (base);                                \
    RCALL(F_RANK_BADGES, r2);                   \
    A0 = 0x800799FCu;                           \
    A1 = 1;                                     \
    A2 = OT_A_FIRST();                          \
    RCALL(F_SPRITES, r3);                       \
    A0 = 0x80079A2Cu;                           \
    A1 = 1;                                     \
    A2 = OT_A_FIRST();                          \
    RCALL(F_SPRITES, r4)

/* ---- Round-end step 6: removal of the last-ranked ------------------------ */

enum {
    C_1C7F0 = PSX_KSPAN(0x1C7F0, 0x1C814, 0),
    C_1C814 = PSX_KSPAN(0x1C814, 0x1C81C, 0),
    C_1C81C = PSX_KSPAN(0x1C81C, 0x1C854, 2),
    C_1C854 = PSX_KSPAN(0x1C854, 0x1C884, 2),
    C_1C884 = PSX_KSPAN(0x1C884, 0x1C8B4, 2),
    C_1C8B4 = PSX_KSPAN(0x1C8B4, 0x1C93C, 4),
    C_1C93C = PSX_KSPAN(0x1C93C, 0x1C944, 0),
    C_1C944 = PSX_KSPAN(0x1C944, 0x1C950, 0),
    C_1C950 = PSX_KSPAN(0x1C950, 0x1CA34, 8),
    C_1CA34 = PSX_KSPAN(0x1CA34, 0x1CA40, 0),
    C_1CA40 = PSX_KSPAN(0x1CA40, 0x1CB34, 8),
    C_1CB34 = PSX_KSPAN(0x1CB34, 0x1CB50, 1),
    C_1CB50 = PSX_KSPAN(0x1CB50, 0x1CBC8, 4),
    C_1CBC8 = PSX_KSPAN(0x1CBC8, 0x1CBE8, 1),
    C_1CBE8 = PSX_KSPAN(0x1CBE8, 0x1CC04, 1),
    C_1CC04 = PSX_KSPAN(0x1CC04, 0x1CC18, 1),
    C_1CC18 = PSX_KSPAN(0x1CC18, 0x1CC2C, 0),
    C_1CC2C = PSX_KSPAN(0x1CC2C, 0x1CC50, 6),
};

#define REMOVAL_MOTION 0x29u

/* Every frame the results backdrop and awards. First frame: type-14
 * characters not ranked first take motion 0x3F, and one pass (two under a
 * non-zero rule byte) picks the worst-ranked character not yet leaving,
 * highest index first, lifts it and marks it out. Then the picked spin and
 * shrink until released. The step ends when its 60-frame countdown is out
 * or on the confirm bit: characters and list 0 released, the stage byte
 * raised, a new result node, game mode 0xB. */
PSX_ROUTINE(func_8001C7F0) {
    PSX_ENTER(func_8001C7F0);
    BLOCK(1C7F0);
    SP -= 88u;
    SAVE(0x4Cu, S3, 1C7F4);
    S3 = A0;
    SAVE(0x54u, RA, 1C7FC);
    SAVE(0x50u, S4, 1C800);
    SAVE(0x48u, S2, 1C804);
    SAVE(0x44u, S1, 1C808);
    SAVE(0x40u, S0, 1C80C);
    STANDING_BACKDROP(S3, 1C814, 1C81C, 1C854, 1C884);
    for (S1 = 0, S0 = 0x3Eu; SLT(S1, LBU(S3 + P_COUNT)); ++S1, S0 += 0x41u) {
        A0 = S0;
        A1 = 0xC8u;
        A2 = LHU(S3 + P_AWARD + 2u * S1);
        RCALL(F_NUMBER, 1C8B4);
    }
    V0 = LHU(S3 + P_SUB);
    if (V0 == 1u) goto removal_running;
    if (V0 != 0u) goto removal_end_test;

    for (S1 = 0; SLT(S1, LBU(S3 + P_COUNT)); ++S1) {
        if (LBU(S3 + P_RANK + S1) == 0u) continue;
        if (LB(PLAY + 0x1AE9u + 24u * S1) != 14u) continue;
        S0 = REC(S1);
        A0 = S0;
        A1 = 0x3Fu;
        RCALL(F_GLOBAL_MOTION, 1C93C);
        RCALL(F_RANDOM, 1C944);
        A0 = S0;
        A1 = V0 & 7u;
        RCALL(F_MOTION_FRAME, 1C950);
    }
    for (S2 = 0; SLT(S2, LBU(S3 + P_RULE) == 0u ? 1u : 2u); ++S2) {
        S4 = 0;
        for (S1 = 1; SLT(S1, LBU(S3 + P_COUNT)); ++S1) {
            V0 = LBU(S3 + P_RANK + S1);
            if (S4 < V0 && LBU(REC(S1) + 0x61u) != REMOVAL_MOTION) S4 = V0;
        }
        V0 = LBU(S3 + P_COUNT);
        for (S1 = (V0 == 0u ? 1u : V0) - 1u; !SLT(S1, 0u); --S1) {
            S0 = REC(S1);
            if (LBU(S3 + P_RANK + S1) != S4 || LBU(S0 + 0x61u) == REMOVAL_MOTION) continue;
            A0 = S0;
            A1 = REMOVAL_MOTION;
            RCALL(F_GLOBAL_MOTION, 1CA34);
            SW(S0 + 0x1Cu, 0xFFFFFE80u, 1CA38);
            RCALL(F_RANDOM, 1CA40);
            SH(S0 + 0x5Cu, V0 & 0xFFFu, 1CA48);
            SW(S0, 0u, 1CA4C);
            SB(SIDE_TYPE(S1), 0xFFu, 1CA5C);
            break;
        }
    }
    SW(S3 + P_COUNTDOWN, 60u, 1CA78);
    V0 = LHU(S3 + P_SUB) + 1u;
    SH(S3 + P_SUB, V0, 1CA84);
    goto removal_end_test;

removal_running:
    S4 = 0;
    for (S1 = 0; SLT(S1, LBU(S3 + P_COUNT)); ++S1) {
        S0 = REC(S1);
        if (LBU(S0 + 0x61u) != REMOVAL_MOTION) continue;
        S2 = LW(S0 + 0x54u);
        if (LW(FRAME_COUNTER) & 1u) {
            if (LBU(S2 + 0x30u) <= 2u) {
                A0 = S0;
                RCALL(F_RELEASE, 1CB34);
                S4 = 1;
            } else {
                for (V1 = LBU(S0 + 0x62u), A0 = S2; V1 != 0u; --V1, A0 = LW(A0 + 4u))
                    SB(A0 + 0x30u, LBU(A0 + 0x30u) - 1u, 1CB0C);
            }
        }
        SH(S0 + 0x5Cu, LHU(S0 + 0x5Cu) + 0x100u, 1CB3C);
        A0 = S0 + 0x58u;
        A1 = S0 + 4u;
        RCALL(F_MATRIX, 1CB50);
        SW(S0, 0u, 1CB50);
    }
    if (S4 == 1u) {
        V0 = LHU(S3 + P_SUB) + 1u;
        SH(S3 + P_SUB, V0, 1CB78);
    }

removal_end_test:
    V0 = LW(S3 + P_COUNTDOWN);
    if (V0 != 0u && (LW(PAD_NEW(0u)) & 0x40u) == 0u) {
        SW(S3 + P_COUNTDOWN, V0 - 1u, 1CBA4);
        goto removal_return;
    }
    A0 = 7;
    RCALL(F_AUDIO, 1CBC8);
    for (S1 = 0; SLT(S1, LBU(S3 + P_COUNT)); ++S1) {
        A0 = REC(S1);
        RCALL(F_RELEASE, 1CBE8);
    }
    RCALL(F_RELEASE_LISTS, 1CC04);
    V0 = LBU(S3 + P_STAGE) + 1u;
    SB(S3 + P_STAGE, V0, 1CC0C);
    A0 = 0;
    RCALL(F_POOL_TAKE, 1CC18);
    KEEP_RESULT_NODE(S3, 1CC18, 1CC20, G(1CC18));
    A0 = 0xBu;
    RCALL(F_MODE_SET, 1CC2C);
removal_return:
    LOAD(RA, 0x54u);
    LOAD(S4, 0x50u);
    LOAD(S3, 0x4Cu);
    LOAD(S2, 0x48u);
    LOAD(S1, 0x44u);
    LOAD(S0, 0x40u);
    SP += 88u;
    RETURN();
}

/* ---- Round-end step 7: the choice after the last round ---------------- */

enum {
    C_1CC50 = PSX_KSPAN(0x1CC50, 0x1CC90, 2),
    C_1CC90 = PSX_KSPAN(0x1CC90, 0x1CC9C, 0),
    C_1CC9C = PSX_KSPAN(0x1CC9C, 0x1CD0C, 2),
    C_1CD0C = PSX_KSPAN(0x1CD0C, 0x1CD70, 4),
    C_1CD70 = PSX_KSPAN(0x1CD70, 0x1CD8C, 1),
    C_1CD8C = PSX_KSPAN(0x1CD8C, 0x1CD94, 0),
    C_1CD94 = PSX_KSPAN(0x1CD94, 0x1CDCC, 2),
    C_1CDCC = PSX_KSPAN(0x1CDCC, 0x1CDFC, 2),
    C_1CDFC = PSX_KSPAN(0x1CDFC, 0x1CE08, 0),
    C_1CE08 = PSX_KSPAN(0x1CE08, 0x1CE40, 2),
    C_1CE40 = PSX_KSPAN(0x1CE40, 0x1CE54, 0),
    C_1CE54 = PSX_KSPAN(0x1CE54, 0x1CE64, 0),
    C_1CE64 = PSX_KSPAN(0x1CE64, 0x1CE78, 0),
    C_1CE78 = PSX_KSPAN(0x1CE78, 0x1CEDC, 8),
    C_1CEDC = PSX_KSPAN(0x1CEDC, 0x1CEEC, 0),
    C_1CEEC = PSX_KSPAN(0x1CEEC, 0x1CF04, 1),
    C_1CF04 = PSX_KSPAN(0x1CF04, 0x1CF20, 0),
    C_1CF20 = PSX_KSPAN(0x1CF20, 0x1CF48, 1),
    C_1CF48 = PSX_KSPAN(0x1CF48, 0x1CF64, 0),
    C_1CF64 = PSX_KSPAN(0x1CF64, 0x1CFB0, 3),
    C_1CFB0 = PSX_KSPAN(0x1CFB0, 0x1CFCC, 1),
    C_1CFCC = PSX_KSPAN(0x1CFCC, 0x1D014, 1),
    C_1D014 = PSX_KSPAN(0x1D014, 0x1D040, 2),
    C_1D040 = PSX_KSPAN(0x1D040, 0x1D074, 2),
    C_1D074 = PSX_KSPAN(0x1D074, 0x1D094, 0),
    C_1D094 = PSX_KSPAN(0x1D094, 0x1D0A4, 0),
    C_1D0A4 = PSX_KSPAN(0x1D0A4, 0x1D0AC, 0),
    C_1D0AC = PSX_KSPAN(0x1D0AC, 0x1D0B4, 0),
    C_1D0B4 = PSX_KSPAN(0x1D0B4, 0x1D0BC, 0),
    C_1D0BC = PSX_KSPAN(0x1D0BC, 0x1D0F4, 8),
};

#define BAR_X 0x48u
#define BAR_Y 0x68u
#define BAR_W 0xB0u
#define BAR_H 0xFu
#define CHOICE_STRING 0x80079FA4u

/* Every frame the results backdrop with a blue bar over the chosen row, the
 * awards and the two row texts (the first blinking once chosen). Bits
 * 0x1000/0x4000 of the characters' pads move the bar, 0x40 confirms: the
 * second row carries six words over and tears the scene down; the first
 * loads the next match's data on a task and, once the loader is idle,
 * gives the computer characters new pairwise different types and selects
 * game mode 3 in its state 4. */
PSX_ROUTINE(func_8001CC50) {
    PSX_ENTER(func_8001CC50);
    BLOCK(1CC50);
    SP -= 72u;
    SAVE(0x3Cu, S5, 1CC54);
    S5 = A0;
    SAVE(0x44u, RA, 1CC5C);
    SAVE(0x40u, S6, 1CC60);
    SAVE(0x38u, S4, 1CC64);
    SAVE(0x34u, S3, 1CC68);
    SAVE(0x30u, S2, 1CC6C);
    SAVE(0x2Cu, S1, 1CC70);
    SAVE(0x28u, S0, 1CC74);
    S0 = LW(FREE_PACKET);
    S4 = LW(CHOICE_WORD);
    A0 = S0;
    RCALL(F_RECT_HEADER, 1CC90);
    A0 = S0;
    A1 = 1;
    RCALL(F_SEMI, 1CC9C);
    SB(S0 + 6u, 0xFFu, 1CCA0);
    SH(S0 + 8u, BAR_X, 1CCA8);
    SH(S0 + 0xAu, BAR_Y + 24u * S4, 1CCB4);
    SH(S0 + 0xCu, BAR_W, 1CCBC);
    SB(S0 + 4u, 0u, 1CCC0);
    SB(S0 + 5u, 0u, 1CCC4);
    SH(S0 + 0xEu, BAR_H, 1CCCC);
    A0 = OT_A_FIRST() + 4u;
    A1 = S0;
    RCALL(F_LINK, 1CD0C);
    SW(FREE_PACKET, S0 + 16u, 1CD10);
    S3 = 0;
    for (S0 = 0, S1 = 0x3Eu; SLT(S0, LBU(S5 + P_COUNT)); ++S0, S1 += 0x41u) {
        S3 |= LW(PAD_NEW(LBU(S5 + P_PORT + S0)));
        A0 = S1;
        A1 = 0xC8u;
        A2 = LHU(S5 + P_AWARD + 2u * S0);
        RCALL(F_NUMBER, 1CD70);
    }
    STANDING_BACKDROP(S5, 1CD8C, 1CD94, 1CDCC, 1CDFC);
    A0 = 4;
    A1 = 0xAu;
    RCALL(F_DARKEN, 1CE08);
    if (LHU(S5 + P_SUB) == 0u || (LW(FRAME_COUNTER) & 2u) != 0u) {
        A0 = 0x8009DD18u;
        RCALL(F_GLYPH_COUNT, 1CE40);
        A0 = V0;
        A1 = 0x68u;
        A2 = 0x68u;
        A3 = 0;
        RCALL(F_TEXT_DRAW, 1CE54);
    }
    A0 = 0x8009DD20u;
    RCALL(F_GLYPH_COUNT, 1CE64);
    A0 = V0;
    A1 = 0x80u;
    A2 = 0x80u;
    A3 = 0x10u;
    RCALL(F_TEXT_DRAW, 1CE78);
    V0 = LHU(S5 + P_SUB);
    if (V0 == 1u) goto choice_task;
    if (V0 == 2u) goto choice_task_wait;
    if (V0 != 0u) goto choice_leave;

    if (S3 & 0x40u) {
        if (S4 == 0u) {
            A0 = 9;
            RCALL(F_AUDIO, 1CEEC);
            V0 = LHU(S5 + P_SUB) + 1u;
            SH(S5 + P_SUB, V0, 1CEF4);
        } else {
            for (V1 = 0; V1 < 6u; ++V1)
                SW(S5 + P_TOTALS + 4u * V1, LW(CARRY_WORDS + 4u * V1), 1CEA0);
            RCALL(R_TEARDOWN, 1CEDC);
        }
        A0 = 0x1003u;
        RCALL(F_AUDIO, 1CF04);
    } else if (S3 & 0x5000u) {
        A0 = 0x1002u;
        RCALL(F_AUDIO, 1CF20);
        S4 = 1u - S4;
    }
    SW(CHOICE_WORD, S4, 1CF28);
    goto choice_return;

choice_task:
    RCALL(F_LOADER_STATUS, 1CF48);
    if ((V0 & 0xFFu) != 0u) goto choice_return;
    A0 = R_CHOICE_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 1CF64);
    SH(PLAY_TASK, V0, 1CF64);
    V0 = LHU(S5 + P_SUB) + 1u;
    SH(S5 + P_SUB, V0, 1CF70);
    goto choice_return;

choice_task_wait:
    if (LH(TASK_STATUS(LH(PLAY_TASK))) != 0x11u) goto choice_return;
    A0 = 0xF070u;
    RCALL(F_AUDIO, 1CFB0);
    V0 = LHU(S5 + P_SUB) + 1u;
    SH(S5 + P_SUB, V0, 1CFB8);
    goto choice_return;

choice_leave:
    RCALL(F_LOADER_STATUS, 1CFCC);
    if ((V0 & 0xFFu) != 0u) goto choice_return;
    /* Computer characters draw types outside the exclusion mask and add
     * each to it; pad characters take their type's complement. */
    S6 = (LW(CARRY_WORDS + 4u) >> 2) & 0x3FFFu;
    for (S0 = 0; SLT(S0, LBU(S5 + P_COUNT)); ++S0) {
        A0 = REC(S0);
        RCALL(F_RELEASE, 1D014);
        S2 = SIDE_TYPE(S0);
        if (LH(CONTROLS + 20u * S0 + 6u) == 0xFFFFFFFFu) {
            SB(S2, 0xFFu - LBU(S2), 1D024);
            continue;
        }
        A0 = S6 & 0xFFFFu;
        RCALL(F_FREE_TYPE, 1D040);
        SB(S2, V0, 1D040);
        S6 |= 1u << (V0 & 31u);
    }
    A0 = 0;
    RCALL(F_POOL_TAKE, 1D074);
    KEEP_RESULT_NODE(S5, 1D074, 1D07C, G(1D074));
    A0 = CHOICE_STRING;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 1D094);
    A0 = F_CHARACTER_TASK;
    RCALL(F_TASK_START_PARAMS, 1D0A4);
    A0 = 0x32u;
    RCALL(F_AUDIO, 1D0AC);
    A0 = 0x101u;
    RCALL(F_AUDIO, 1D0B4);
    A0 = 3;
    RCALL(F_MODE_SET, 1D0BC);
    SW(STATE_WORD, 4u, 1D0C0);
choice_return:
    LOAD(RA, 0x44u);
    LOAD(S6, 0x40u);
    LOAD(S5, 0x3Cu);
    LOAD(S4, 0x38u);
    LOAD(S3, 0x34u);
    LOAD(S2, 0x30u);
    LOAD(S1, 0x2Cu);
    LOAD(S0, 0x28u);
    SP += 72u;
    RETURN();
}

/* ---- Scene teardown ------------------------------------------------------------ */

enum {
    C_1EA6C = PSX_KSPAN(0x1EA6C, 0x1EA88, 0),
    C_1EA88 = PSX_KSPAN(0x1EA88, 0x1EA90, 0),
    C_1EA90 = PSX_KSPAN(0x1EA90, 0x1EAA0, 0),
    C_1EAA0 = PSX_KSPAN(0x1EAA0, 0x1EAA8, 0),
    C_1EAA8 = PSX_KSPAN(0x1EAA8, 0x1EAB8, 0),
    C_1EAB8 = PSX_KSPAN(0x1EAB8, 0x1EAC0, 0),
    C_1EAC0 = PSX_KSPAN(0x1EAC0, 0x1EAC8, 0),
    C_1EAC8 = PSX_KSPAN(0x1EAC8, 0x1EAE0, 3),
};

/* Every record released (in use or not), the node lists released, the
 * flags halfword cleared, audio requests 0xF and 0x36, then game mode 1. */
PSX_ROUTINE(func_8001EA6C) {
    PSX_ENTER(func_8001EA6C);
    BLOCK(1EA6C);
    SP -= 32u;
    SAVE(20u, S1, 1EA70);
    S1 = 0;
    SAVE(16u, S0, 1EA78);
    S0 = RECORDS;
    SAVE(24u, RA, 1EA84);
teardown_next:
    PSX_BLOCK(C_1EA88);
    A0 = S0;
    RCALL(F_RELEASE, 1EA90);
    S1 += 1u;
    S0 += 0x80u;
    if (SLT(S1, 52u)) goto teardown_next;
    PSX_BLOCK(C_1EAA0);
    PSX_CALL(F_RELEASE_LISTS, G(1EAA8));
    RBLOCK(1EAA8);
    SH(MAIN_FLAGS, 0u, 1EAAC);
    A0 = 0xFu;
    RCALL(F_AUDIO, 1EAB8);
    A0 = 0x36u;
    RCALL(F_AUDIO, 1EAC0);
    A0 = 1;
    RCALL(F_MODE_SET, 1EAC8);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}
