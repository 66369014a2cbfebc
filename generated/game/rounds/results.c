/* The results after a round: the results stage set-up (round-end step 4),
 * the results screen with its three tallies, ranks, meter and the match's
 * outcome (step 5), the rank computation, the tally panel, and the record
 * release and award counter that several screens share.
 *
 * Only these routines' call returns are known blocks: their branches
 * between them are plain jumps, interrupts are checked at their calls and
 * returns, and their loops are bounded by the character or record count. */
#include "rounds.h"

#define RESULT_NODE() LW(PLAY + P_RESULT_NODE)

/* ---- Round-end step 4: results stage ------------------------------------- */

enum {
    C_1BE54 = PSX_KSPAN(0x1BE54, 0x1BE94, 0),
    C_1BE94 = PSX_KSPAN(0x1BE94, 0x1BEAC, 1),
    C_1BEAC = PSX_KSPAN(0x1BEAC, 0x1BED0, 1),
    C_1BED0 = PSX_KSPAN(0x1BED0, 0x1BED8, 0),
    C_1BED8 = PSX_KSPAN(0x1BED8, 0x1BEE8, 0),
    C_1BEE8 = PSX_KSPAN(0x1BEE8, 0x1BEF0, 0),
    C_1BEF0 = PSX_KSPAN(0x1BEF0, 0x1BF1C, 0),
    C_1BF1C = PSX_KSPAN(0x1BF1C, 0x1BF4C, 1),
    C_1BF4C = PSX_KSPAN(0x1BF4C, 0x1BF8C, 3),
    C_1BF8C = PSX_KSPAN(0x1BF8C, 0x1BFA8, 1),
    C_1BFA8 = PSX_KSPAN(0x1BFA8, 0x1BFB8, 0),
    C_1BFB8 = PSX_KSPAN(0x1BFB8, 0x1BFC0, 0),
    C_1BFC0 = PSX_KSPAN(0x1BFC0, 0x1BFCC, 0),
    C_1BFCC = PSX_KSPAN(0x1BFCC, 0x1BFF8, 1),
    C_1BFF8 = PSX_KSPAN(0x1BFF8, 0x1C040, 2),
    C_1C040 = PSX_KSPAN(0x1C040, 0x1C048, 0),
    C_1C048 = PSX_KSPAN(0x1C048, 0x1C068, 0),
    C_1C068 = PSX_KSPAN(0x1C068, 0x1C0A4, 8),
};

/* Frame one: a black quad and audio request 0x31. Frame two: a 320-wide
 * display, camera and lights reset and aimed at the row, the characters
 * standing 720 apart with zero angles and a new motion from a random frame,
 * their ranks 0xFF (a two-character stage against type 14), the result node
 * taken, and round-end step 5. */
PSX_ROUTINE(func_8001BE54) {
    PSX_ENTER(func_8001BE54);
    BLOCK(1BE54);
    SP -= 64u;
    SAVE(0x2Cu, S3, 1BE58);
    S3 = A0;
    SAVE(0x38u, RA, 1BE60);
    SAVE(0x34u, S5, 1BE64);
    SAVE(0x30u, S4, 1BE68);
    SAVE(0x28u, S2, 1BE6C);
    SAVE(0x24u, S1, 1BE70);
    SAVE(0x20u, S0, 1BE74);
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 1BE88);
    SW(SP + 20u, 0u, 1BE8C);
    RCALL(F_FULL_QUAD, 1BE94);
    V0 = LHU(S3 + P_SUB);
    if (V0 == 1u) goto stage_setup;
    if (V0 != 0u) goto stage_return;
    A0 = 0x31u;
    RCALL(F_AUDIO, 1BEAC);
    V0 = LHU(S3 + P_SUB) + 1u;
    SH(S3 + P_SUB, V0, 1BEB4);
    goto stage_return;
stage_setup:
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 1BED0);
    A0 = 0x140u;
    RCALL(F_CLEAR_RIGHT, 1BED8);
    A0 = MAIN;
    RCALL(F_CAMERA_RESET, 1BEE8);
    A0 = MAIN;
    RCALL(F_LIGHT_DEFAULTS, 1BEF0);
    SW(CAM_TARGET_X, 0x860u, 1BEF8);
    SW(CAM_TARGET_Y, 0xFFFFFD80u, 1BF04);
    SW(CAM_DISTANCE, 6000u, 1BF0C);
    A0 = CAMERA;
    RCALL(F_CAMERA_PLACE, 1BF1C);
    S0 = 0;
    S1 = RECORDS;
    S2 = 0;
    S4 = PLAY + P_RANK;
    S5 = SIDE_TYPE(0u);
stand_next:
    if (!SLT(S0, LBU(S3 + P_COUNT))) goto stand_done;
    A0 = S1;
    RCALL(F_DISPLAY_FLIP, 1BF4C);
    V0 = LW(S1 + 0x54u);
    SW(S1 + 0x18u, S2, 1BF54);
    SH(V0 + 0x1Au, S2, 1BF58);
    V0 = LW(S1 + 0x54u);
    SW(S1 + 0x1Cu, 0u, 1BF60);
    SH(V0 + 0x1Eu, 0u, 1BF64);
    V0 = LW(S1 + 0x54u);
    SW(S1 + 0x20u, 0u, 1BF6C);
    SH(V0 + 0x22u, 0u, 1BF70);
    SW(S1, 0u, 1BF74);
    SH(S1 + 0x5Au, 0u, 1BF78);
    SH(S1 + 0x5Cu, 0u, 1BF7C);
    SH(S1 + 0x58u, 0u, 1BF80);
    A0 = S1 + 0x58u;
    A1 = S1 + 4u;
    RCALL(F_MATRIX, 1BF8C);
    SH(S1 + 0x66u, 0u, 1BF8C);
    A0 = S1;
    if (LB(S5) != 14u) goto stand_global;
    A1 = 3;
    RCALL(F_OWN_MOTION, 1BFA8);
    goto L_8001BFB8;
stand_global:
    A1 = 0x3Fu;
    RCALL(F_GLOBAL_MOTION, 1BFB8);
    RCALL(F_RANDOM, 1BFC0);
    A0 = S1;
    A1 = V0 & 7u;
    RCALL(F_MOTION_FRAME, 1BFCC);
    SB(S4, 0xFFu, 1BFD0);
    if (LB(SIDE_TYPE(1u)) == 14u) {
        A0 = S1;
        A1 = 12;
        RCALL(F_PART_BYTE, 1BFF8);
    }
    S0 += 1u;
    S1 += 0x80u;
    S2 += 720u;
    S4 += 1u;
    S5 += 24u;
    goto stand_next;
stand_done:
    if (LB(SIDE_TYPE(1u)) != 14u) goto stand_node;
    SB(S3 + P_COUNT, 2u, 1C01C);
    S0 = REC(2u);
    S1 = 2;
stand_release:
    A0 = S0;
    RCALL(F_LET_GO, 1C040);
    A0 = S0;
    RCALL(F_RELEASE, 1C048);
    S0 += 0x80u;
    S1 += 1u;
    if (SLT(S1, 4u)) goto stand_release;
stand_node:
    SW(S3 + P_COUNTDOWN, 45u, 1C054);
    A0 = 0;
    RCALL(F_POOL_TAKE, 1C068);
    SW(S3 + P_RESULT_NODE, V0, 1C068);
    SH(S3 + P_SUB, 0u, 1C06C);
    V0 = LHU(S3 + P_STEP) + 1u;
    SH(S3 + P_STEP, V0, 1C078);
stage_return:
    LOAD(RA, 0x38u);
    LOAD(S5, 0x34u);
    LOAD(S4, 0x30u);
    LOAD(S3, 0x2Cu);
    LOAD(S2, 0x28u);
    LOAD(S1, 0x24u);
    LOAD(S0, 0x20u);
    SP += 64u;
    RETURN();
}

/* ---- Round-end step 5: results screen ------------------------------------- */

enum {
    C_1C0A4 = PSX_KSPAN(0x1C0A4, 0x1C0E0, 1),
    C_1C0E0 = PSX_KSPAN(0x1C0E0, 0x1C168, 7),
    C_1C168 = PSX_KSPAN(0x1C168, 0x1C1C4, 3),
    C_1C1C4 = PSX_KSPAN(0x1C1C4, 0x1C280, 4),
    C_1C280 = PSX_KSPAN(0x1C280, 0x1C2AC, 1),
    C_1C2AC = PSX_KSPAN(0x1C2AC, 0x1C300, 2),
    C_1C300 = PSX_KSPAN(0x1C300, 0x1C324, 1),
    C_1C324 = PSX_KSPAN(0x1C324, 0x1C3DC, 5),
    C_1C3DC = PSX_KSPAN(0x1C3DC, 0x1C3EC, 0),
    C_1C3EC = PSX_KSPAN(0x1C3EC, 0x1C4F0, 6),
    C_1C4F0 = PSX_KSPAN(0x1C4F0, 0x1C500, 0),
    C_1C500 = PSX_KSPAN(0x1C500, 0x1C518, 1),
    C_1C518 = PSX_KSPAN(0x1C518, 0x1C520, 0),
    C_1C520 = PSX_KSPAN(0x1C520, 0x1C574, 3),
    C_1C574 = PSX_KSPAN(0x1C574, 0x1C5A8, 3),
    C_1C5A8 = PSX_KSPAN(0x1C5A8, 0x1C5DC, 2),
    C_1C5DC = PSX_KSPAN(0x1C5DC, 0x1C614, 2),
    C_1C614 = PSX_KSPAN(0x1C614, 0x1C644, 2),
    C_1C644 = PSX_KSPAN(0x1C644, 0x1C670, 1),
    C_1C670 = PSX_KSPAN(0x1C670, 0x1C6A8, 2),
    C_1C6A8 = PSX_KSPAN(0x1C6A8, 0x1C6B0, 0),
    C_1C6B0 = PSX_KSPAN(0x1C6B0, 0x1C6C0, 0),
    C_1C6C0 = PSX_KSPAN(0x1C6C0, 0x1C6E0, 1),
    C_1C6E0 = PSX_KSPAN(0x1C6E0, 0x1C6E8, 0),
    C_1C6E8 = PSX_KSPAN(0x1C6E8, 0x1C740, 3),
    C_1C740 = PSX_KSPAN(0x1C740, 0x1C754, 0),
    C_1C754 = PSX_KSPAN(0x1C754, 0x1C780, 0),
    C_1C780 = PSX_KSPAN(0x1C780, 0x1C7A4, 0),
    C_1C7A4 = PSX_KSPAN(0x1C7A4, 0x1C7BC, 0),
    C_1C7BC = PSX_KSPAN(0x1C7BC, 0x1C7F0, 10),
};

#define TITLE_PAIR 0x80079990u
#define STANDING_A 0x800799FCu
#define STANDING_B 0x80079A2Cu
#define ROW_TEXT_1 0x8009DD18u
#define ROW_TEXT_2 0x8009DD20u

/* One frame of the results screen: every award drawn (the leaders' blink
 * once ranked), the characters' pad words gathered, then by sub-state the
 * title, the three tallies through the panel, ranks and meter, the final
 * posing and standing after the last round, and the outcome; the closing
 * branch starts the next round or, past the last, leads to round-end step 7. */
PSX_ROUTINE(func_8001C0A4) {
    PSX_ENTER(func_8001C0A4);
    BLOCK(1C0A4);
    SP -= 104u;
    SAVE(0x44u, S1, 1C0A8);
    S1 = A0;
    SAVE(0x64u, RA, 1C0B0);
    SAVE(0x60u, FP, 1C0B4);
    SAVE(0x5Cu, S7, 1C0B8);
    SAVE(0x58u, S6, 1C0BC);
    SAVE(0x54u, S5, 1C0C0);
    SAVE(0x50u, S4, 1C0C4);
    SAVE(0x4Cu, S3, 1C0C8);
    SAVE(0x48u, S2, 1C0CC);
    SAVE(0x40u, S0, 1C0D0);
    S5 = LW(S1 + P_RESULT_NODE);
    FP = 0;
    RCALL(F_BACKDROP, 1C0E0);
    S4 = 0;
    S6 = 0;
    S0 = 0;
    S2 = 62u;
awards_next:
    if (!SLT(S0, LBU(S1 + P_COUNT))) goto awards_done;
    V0 = LBU(S1 + P_PORT + S0);
    S4 |= LW(PAD_HELD(V0));
    S6 |= LW(PAD_NEW(V0));
    if (LBU(S1 + P_RANK + S0) != 0u || (LW(FRAME_COUNTER) & 1u) != 0u) {
        A0 = S2;
        A1 = 200u;
        A2 = LHU(S1 + P_AWARD + 2u * S0);
        RCALL(F_NUMBER, 1C168);
    }
    S0 += 1u;
    S2 += 65u;
    goto awards_next;
awards_done:
    S3 = OT_A_HEADS;
    V0 = LHU(S1 + P_SUB);
    switch (V0) {
    case 0: goto title;
    case 1: goto title_close;
    case 2: case 3: case 4: goto tally;
    case 5: goto standing_open;
    case 6: goto standing;
    default: goto frame_end;
    }

title:
    A0 = TITLE_PAIR;
    A1 = 2;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 1C1C4);
    V0 = LW(S1 + P_COUNTDOWN) - 1u;
    SW(S1 + P_COUNTDOWN, V0, 1C1D0);
    if (V0 != 0u && (S6 & 0x40u) == 0u) goto frame_end;
    for (S0 = 0; SLT(S0, LBU(S1 + P_COUNT)); ++S0) {
        V0 = LBU(S1 + P_UNITS1 + S0);
        SB(S1 + P_UNITS_LEFT + S0, V0, 1C1FC);
        SW(S5 + 0x58u + 4u * S0, V0, 1C204);
    }
    SW(S1 + P_COUNTDOWN, 0u, 1C214);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C220);
    goto frame_end;

title_close:
    V0 = LW(S1 + P_COUNTDOWN) + 2u;
    SW(S1 + P_COUNTDOWN, V0, 1C234);
    if (SLT(10u, V0)) {
        SH(S5 + 0x42u, 0u, 1C28C);
        V0 = LHU(S1 + P_SUB) + 1u;
        SH(S1 + P_SUB, V0, 1C298);
        goto frame_end;
    }
    A0 = TITLE_PAIR;
    A1 = 2;
    A2 = OT_A_FIRST();
    A3 = V0;
    RCALL(F_SPRITES_SQUEEZED, 1C280);
    goto frame_end;

tally:
    A0 = S1;
    A1 = S5;
    A2 = S4;
    V0 = LHU(S1 + P_SUB);
    if (V0 == 3u) goto tally_second;
    if (V0 == 4u) goto tally_third;
    A3 = 6;
    RCALL(R_TALLY_PANEL, 1C2AC);
    if (V0 == 0u) goto frame_end;
    for (S0 = 0; SLT(S0, LBU(S1 + P_COUNT)); ++S0) {
        V0 = (2u * LBU(S1 + P_UNITS2 + S0)) & 0xFFu;
        SB(S1 + P_UNITS_LEFT + S0, V0, 1C2DC);
        SW(S5 + 0x58u + 4u * S0, V0, 1C2E4);
    }
    A0 = 8;
    RCALL(F_AUDIO, 1C300);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C30C);
    goto frame_end;
tally_second:
    A3 = 4;
    RCALL(R_TALLY_PANEL, 1C324);
    if (V0 == 0u) goto frame_end;
    for (S0 = 0; SLT(S0, LBU(S1 + P_COUNT)); ++S0) {
        V1 = SIDE(S0);
        PSX_DIV(5u * LH(V1 + 4u), LH(V1 + 2u));
        PSX_MFLO(2);
        V0 = (LBU(S1 + P_UNITS3 + S0) + V0) & 0xFFu;
        SB(S1 + P_UNITS_LEFT + S0, V0, 1C3A0);
        SW(S5 + 0x58u + 4u * S0, V0, 1C3A8);
    }
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C3BC);
    goto frame_end;
tally_third:
    A3 = 2;
    RCALL(R_TALLY_PANEL, 1C3DC);
    if (V0 == 0u) goto frame_end;
    A0 = S1;
    RCALL(R_RANKS, 1C3EC);
    /* The meter: up by the meter step doubled plus 4 (8 under rule 2) when
     * character 0 leads, capped at 255; down by 6 otherwise, not below 0. */
    V0 = LBU(S1 + P_METER);
    if (LBU(S1 + P_RANK) == 0u) {
        V1 = 2u * LHU(METER_STEP) + (LBU(S1 + P_RULE) == 2u ? 8u : 4u);
        V0 = SLT(V0, 256u - V1) ? V0 + V1 : 255u;
    } else {
        V0 = V0 >= 7u ? V0 - 6u : 0u;
    }
    SB(S1 + P_METER, V0, 1C460);
    if (LBU(S1 + P_ROUND) != LBU(S1 + P_LAST_ROUND)) {
        FP = 1;
        goto frame_end;
    }
    for (S0 = LBU(S1 + P_COUNT) - 1u; !SLT(S0, 0u); --S0) {
        if (LB(SIDE_TYPE(S0)) == 14u) continue;
        V1 = LBU(S1 + P_RANK + S0);
        A0 = REC(S0);
        if (V1 == 0u) {
            SB(S1 + P_WINNER, S0, 1C4DC);
            A1 = 1;
            RCALL(F_OWN_MOTION, 1C4F0);
        } else {
            A1 = 0x30u + V1;
            RCALL(F_GLOBAL_MOTION, 1C500);
        }
    }
    A0 = 0x36u;
    RCALL(F_AUDIO, 1C518);
    A0 = 0x30Au;
    RCALL(F_AUDIO, 1C520);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C52C);
    goto frame_end;

standing_open:
    V0 = LW(S1 + P_COUNTDOWN) - 2u;
    SW(S1 + P_COUNTDOWN, V0, 1C548);
    A0 = STANDING_A;
    A1 = 1;
    A2 = OT_A_FIRST();
    A3 = V0;
    RCALL(F_SPRITES_SQUEEZED, 1C574);
    A0 = STANDING_B;
    A1 = 1;
    A2 = OT_A_FIRST();
    A3 = LW(S1 + P_COUNTDOWN);
    RCALL(F_SPRITES_SQUEEZED, 1C5A8);
    if (LW(S1 + P_COUNTDOWN) == 0u) {
        V0 = LHU(S1 + P_SUB) + 1u;
        SH(S1 + P_SUB, V0, 1C5C0);
    }
    goto frame_end;

standing:
    A0 = S1;
    RCALL(F_RANK_BADGES, 1C5DC);
    A0 = STANDING_A;
    A1 = 1;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 1C614);
    A0 = STANDING_B;
    A1 = 1;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 1C644);
    V0 = LW(S1 + P_COUNTDOWN) + 1u;
    SW(S1 + P_COUNTDOWN, V0, 1C650);
    if ((S6 & 0x40u) == 0u && !SLT(150u, V0)) goto frame_end;
    A0 = 7;
    RCALL(F_AUDIO, 1C670);
    if (LBU(PLAY_RULE) & 0x80u) {
        FP = 1;
        goto frame_end;
    }
    if (LBU(S1 + P_RANK) != 0u) {
        A0 = S1;
        RCALL(R_RELEASE_ALL, 1C6A8);
        A0 = 0xAu;
        RCALL(F_MODE_SET, 1C6B0);
        goto frame_end;
    }
    A0 = 0;
    RCALL(R_ADD_AWARD, 1C6C0);
    SH(S1 + P_SUB, 0u, 1C6C4);
    if (LBU(S1 + P_STAGE) < 5u) {
        V0 = LHU(S1 + P_STEP) + 1u;
        SH(S1 + P_STEP, V0, 1C6D4);
        goto frame_end;
    }
    SH(S1 + P_AWARD, 0u, 1C6D8);
    A0 = S1;
    RCALL(R_RELEASE_ALL, 1C6E0);
    A0 = 0xCu;
    RCALL(F_MODE_SET, 1C6E8);

frame_end:
    if (FP == 0u) goto results_return;
    V0 = LBU(S1 + P_ROUND) + 1u;
    SB(S1 + P_ROUND, V0, 1C704);
    if (LBU(S1 + P_LAST_ROUND) < V0) {
        A0 = ROW_TEXT_1;
        A1 = 0x380u;
        A2 = 0x100u;
        RCALL(F_TEXT_RENDER, 1C740);
        A0 = ROW_TEXT_2;
        A1 = 0x380u;
        A2 = 0x110u;
        RCALL(F_TEXT_RENDER, 1C754);
        SW(CHOICE_WORD, 0u, 1C75C);
        SH(PLAY_STEP, 7u, 1C764);
        SH(PLAY_SUB, 0u, 1C76C);
        goto results_return;
    }
    A0 = 0xFu;
    RCALL(F_AUDIO, 1C780);
    SW(REC(3u) + 0x54u, 0u, 1C784);
    SW(REC(2u) + 0x54u, 0u, 1C788);
    SW(REC(1u) + 0x54u, 0u, 1C790);
    SW(REC(0u) + 0x54u, 0u, 1C79C);
    RCALL(F_RELEASE_LISTS, 1C7A4);
    SH(PLAY_PHASE, 0u, 1C7A8);
    SH(PLAY_STEP, 0u, 1C7B0);
    A0 = 4;
    RCALL(F_MODE_SET, 1C7BC);
results_return:
    LOAD(RA, 0x64u);
    LOAD(FP, 0x60u);
    LOAD(S7, 0x5Cu);
    LOAD(S6, 0x58u);
    LOAD(S5, 0x54u);
    LOAD(S4, 0x50u);
    LOAD(S3, 0x4Cu);
    LOAD(S2, 0x48u);
    LOAD(S1, 0x44u);
    LOAD(S0, 0x40u);
    SP += 104u;
    RETURN();
}

/* ---- Ranks ------------------------------------------------------------------ */

enum {
    C_1D22C = PSX_KCOST(14, 1),
    /* Per value copied, per comparison of the sort, per comparison of the
     * rank search. */
    C_RANK_COPY = PSX_KCOST(6, 1),
    C_RANK_SORT = PSX_KCOST(9, 2),
    C_RANK_FIND = PSX_KCOST(8, 2),
};

/* Each character's rank is the first position of its award in a copy
 * sorted descending on the routine's own stack (unsigned compares), so
 * equal awards share the better rank and the next ranks are skipped. */
PSX_ROUTINE(func_8001D22C) {
    PSX_ENTER(func_8001D22C);
    BLOCK(1D22C);
    SP -= 0x28u;
    for (T0 = 0; SLT(T0, LBU(A0 + P_COUNT)); ++T0) {
        PSX_BLOCK(C_RANK_COPY);
        SH(SP + 2u * T0, LHU(A0 + P_AWARD + 2u * T0), 1D250);
    }
    for (T1 = LBU(A0 + P_COUNT) - 1u; SLT(0u, T1); --T1) {
        for (T0 = 0; SLT(T0, T1); ++T0) {
            PSX_BLOCK(C_RANK_SORT);
            V0 = LHU(SP + 2u * T0);
            V1 = LHU(SP + 2u * T0 + 2u);
            if (V0 < V1) {
                SH(SP + 2u * T0, V1, 1D2A0);
                SH(SP + 2u * T0 + 2u, V0, 1D2A4);
            }
        }
    }
    for (T0 = 0; SLT(T0, LBU(A0 + P_COUNT)); ++T0) {
        for (T1 = 0; SLT(T1, LBU(A0 + P_COUNT)); ++T1) {
            PSX_BLOCK(C_RANK_FIND);
            if (LHU(SP + 2u * T1) == LHU(A0 + P_AWARD + 2u * T0)) {
                SB(A0 + P_RANK + T0, T1, 1D320);
                break;
            }
        }
    }
    SP += 0x28u;
    RETURN();
}

/* ---- Tally panel -------------------------------------------------------------- */

enum {
    C_1D344 = PSX_KSPAN(0x1D344, 0x1D440, 2),
    C_1D440 = PSX_KSPAN(0x1D440, 0x1D53C, 4),
    C_1D53C = PSX_KSPAN(0x1D53C, 0x1D568, 1),
    C_1D568 = PSX_KSPAN(0x1D568, 0x1D5CC, 3),
    C_1D5CC = PSX_KSPAN(0x1D5CC, 0x1D5DC, 0),
    C_1D5DC = PSX_KSPAN(0x1D5DC, 0x1D678, 4),
    C_1D678 = PSX_KSPAN(0x1D678, 0x1D6B8, 2),
    C_1D6B8 = PSX_KSPAN(0x1D6B8, 0x1D6FC, 3),
    C_1D6FC = PSX_KSPAN(0x1D6FC, 0x1D740, 4),
};

#define PANELS 0x80079990u
#define PANEL6_EXTRA 0x800799F0u

/* One frame of the result panel kept in the result node (a1): it opens,
 * reveals one value per 12 frames with a tick, poses the top scorers, runs
 * the tally, holds 60 frames and closes; v0 = 1 on the frame the close
 * ends. a2 holds the gathered pad bits (0x40 hurries every phase), a3 the
 * panel variant. */
PSX_ROUTINE(func_8001D344) {
    PSX_ENTER(func_8001D344);
    BLOCK(1D344);
    SP -= 88u;
    SAVE(60u, S3, 1D348);
    S3 = A0;
    SAVE(72u, S6, 1D350);
    S6 = A1;
    SAVE(48u, S0, 1D358);
    S0 = A2;
    SAVE(84u, RA, 1D360);
    SAVE(80u, FP, 1D364);
    SAVE(76u, S7, 1D368);
    SAVE(68u, S5, 1D36C);
    SAVE(64u, S4, 1D370);
    SAVE(56u, S2, 1D374);
    SAVE(52u, S1, 1D378);
    SW(SP + 16u, A3, 1D37C);
    S7 = 0;
    FP = 0;
    S5 = LBU(S3 + P_COUNT);
    S2 = LH(S6 + 0x42u);
    if (S2 == 0u) goto panel_open;
    if (S2 == 1u) goto panel_reveal;
    if (S2 == 2u) goto panel_tally;
    if (S2 == 3u) goto panel_hold;
    goto panel_close;

panel_open:
    S5 = 0;
    S7 = LW(S3 + P_COUNTDOWN) - 2u;
    SW(S3 + P_COUNTDOWN, S7, 1D3C0);
    if (S7 == 0u) {
        SH(S6 + 0x50u, 0u, 1D3CC);
        SH(S6 + 0x42u, S2 + 1u, 1D3D4);
    }
    goto panel_draw;

panel_reveal:
    S1 = LH(S6 + 0x50u);
    PSX_DIV(S1, 12u);
    PSX_MFHI(2);
    if (V0 == 0u) {
        A0 = 0x1004u;
        RCALL(F_AUDIO, 1D440);
    }
    S1 += 1u;
    SH(S6 + 0x50u, S1, 1D444);
    PSX_DIV(S1, 12u);
    PSX_MFLO(2);
    S5 = SX16(V0) + 1u;
    if (S0 & 0x40u) S5 = LBU(S3 + P_COUNT) + 1u;
    if (!SLT(LBU(S3 + P_COUNT), S5)) goto panel_draw;
    /* All shown: the highest positive value picks motion 0x2E, the rest
     * 0x3F; type 14 keeps its own. */
    S5 = LBU(S3 + P_COUNT);
    S4 = 0;
    for (S1 = 0; S1 < LBU(S3 + P_COUNT); ++S1)
        if (SLT(S4, LW(S6 + 0x58u + 4u * S1))) S4 = LW(S6 + 0x58u + 4u * S1);
    for (S1 = 0; S1 < LBU(S3 + P_COUNT); ++S1) {
        if (LB(SIDE_TYPE(S1)) == 14u) continue;
        A0 = REC(S1);
        A1 = (S4 != 0u && LW(S6 + 0x58u + 4u * S1) == S4) ? 0x2Eu : 0x3Fu;
        RCALL(F_GLOBAL_MOTION, 1D53C);
    }
    SH(S6 + 0x42u, S2 + 1u, 1D550);
    goto panel_draw;

panel_tally:
    A0 = S3;
    A1 = S0;
    RCALL(R_TALLY_STEP, 1D568);
    if (V0 != 0u) {
        SW(S3 + P_COUNTDOWN, 60u, 1D578);
        SH(S6 + 0x42u, S2 + 1u, 1D580);
    }
    goto panel_draw;

panel_hold:
    V0 = LW(S3 + P_COUNTDOWN) - 1u;
    SW(S3 + P_COUNTDOWN, V0, 1D594);
    if (V0 != 0xFFFFFFFFu && (S0 & 0x40u) == 0u) goto panel_draw;
    for (S1 = 0; S1 < LBU(S3 + P_COUNT); ++S1) {
        A0 = REC(S1);
        if (LB(SIDE_TYPE(S1)) == 14u) {
            A1 = 3;
            RCALL(F_OWN_MOTION, 1D5CC);
        } else {
            A1 = 0x3Fu;
            RCALL(F_GLOBAL_MOTION, 1D5DC);
        }
    }
    SW(S3 + P_COUNTDOWN, 0u, 1D5F8);
    SH(S6 + 0x42u, S2 + 1u, 1D600);
    goto panel_draw;

panel_close:
    S5 = 0;
    S7 = LW(S3 + P_COUNTDOWN) + 2u;
    SW(S3 + P_COUNTDOWN, S7, 1D618);
    if (SLT(10u, S7)) {
        SH(S6 + 0x42u, 0u, 1D624);
        FP = 1;
    }

panel_draw:
    A3 = LW(SP + 16u);
    A0 = PANELS + 12u * A3;
    A1 = 2;
    A2 = OT_A_FIRST();
    A3 = S7;
    RCALL(F_SPRITES_SQUEEZED, 1D678);
    if (LW(SP + 16u) == 6u) {
        A0 = PANEL6_EXTRA;
        A1 = 1;
        A2 = OT_A_FIRST();
        A3 = S7;
        RCALL(F_SPRITES_SQUEEZED, 1D6B8);
    }
    for (S1 = 0; SLT(S1, S5); ++S1) {
        A0 = 0x40u + 65u * S1;
        A1 = 0x30u;
        A2 = LW(S6 + 0x58u + 4u * S1);
        A3 = LBU(REC(S1) + 0x61u) != 0x3Fu;
        RCALL(F_TWO_DIGITS, 1D6FC);
    }
    V0 = FP;
    LOAD(RA, 84u);
    LOAD(FP, 80u);
    LOAD(S7, 76u);
    LOAD(S6, 72u);
    LOAD(S5, 68u);
    LOAD(S4, 64u);
    LOAD(S3, 60u);
    LOAD(S2, 56u);
    LOAD(S1, 52u);
    LOAD(S0, 48u);
    SP += 88u;
    RETURN();
}

enum {
    C_1D740 = PSX_KSPAN(0x1D740, 0x1D89C, 14),
    C_1D89C = PSX_KSPAN(0x1D89C, 0x1D8B8, 2),
};

/* One tally step: every other tick each character moves one remaining unit
 * into its award (the step is the rule byte + 1, or 1 under bit 7); the
 * confirm bit adds all that remains at once. v0 = 1 when every character
 * is done, else a tick sound and 0. */
PSX_ROUTINE(func_8001D740) {
    PSX_ENTER(func_8001D740);
    BLOCK(1D740);
    SP -= 40u;
    SAVE(32u, S0, 1D744);
    SAVE(36u, RA, 1D748);
    S0 = A0;
    T2 = LW(S0 + P_COUNTDOWN) + 1u;
    SW(S0 + P_COUNTDOWN, T2, 1D754);
    T3 = (LBU(PLAY_RULE) & 0x80u) ? 1u : LBU(S0 + P_RULE) + 1u;
    T4 = 0;
    for (T0 = 0; T0 < LBU(S0 + P_COUNT); ++T0) {
        V0 = LBU(S0 + P_UNITS_LEFT + T0);
        if (V0 == 0u) {
            T4 |= 1u << (T0 & 31u);
        } else if ((T2 & 1u) == 0u) {
            SH(S0 + P_AWARD + 2u * T0, LHU(S0 + P_AWARD + 2u * T0) + T3, 1D7C8);
            SB(S0 + P_UNITS_LEFT + T0, V0 - 1u, 1D7D4);
        }
    }
    for (; T0 < 4u; ++T0) T4 |= 1u << (T0 & 31u);
    if (A1 & 0x40u) {
        for (T0 = 0; T0 < LBU(S0 + P_COUNT); ++T0)
            SH(S0 + P_AWARD + 2u * T0,
               LHU(S0 + P_AWARD + 2u * T0) + T3 * LBU(S0 + P_UNITS_LEFT + T0), 1D850);
        T4 = 15;
    }
    V0 = 1;
    if (T4 == 15u) goto tally_return;
    A0 = 0x1016u;
    RCALL(F_AUDIO, 1D89C);
    V0 = 0;
tally_return:
    LOAD(RA, 36u);
    LOAD(S0, 32u);
    SP += 40u;
    RETURN();
}

/* ---- Record release, award counter ----------------------------------------- */

enum {
    C_1D8B8 = PSX_KSPAN(0x1D8B8, 0x1D8D4, 0),
    C_1D8D4 = PSX_KSPAN(0x1D8D4, 0x1D8DC, 0),
    C_1D8DC = PSX_KSPAN(0x1D8DC, 0x1D8EC, 0),
    C_1D8EC = PSX_KSPAN(0x1D8EC, 0x1D904, 3),
};

/* Releases all 52 records, character records first, whatever they hold. */
PSX_ROUTINE(func_8001D8B8) {
    PSX_ENTER(func_8001D8B8);
    BLOCK(1D8B8);
    SP -= 32u;
    SAVE(20u, S1, 1D8BC);
    S1 = 0;
    SAVE(16u, S0, 1D8C4);
    S0 = RECORDS;
    SAVE(24u, RA, 1D8D0);
    RBLOCK(1D8D4);
    A0 = S0;
    RCALL(F_RELEASE, 1D8DC);
    S1 += 1u;
    V0 = SLT(S1, 52u);
    S0 += 0x80u;
    RIF(V0 != 0u, 1D8D4, 1D8EC);
    RBLOCK(1D8EC);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_1DC84 = PSX_KSPAN(0x1DC84, 0x1DCC8, 2),
    C_1DCC8 = PSX_KSPAN(0x1DCC8, 0x1DCCC, 0),
    C_1DCCC = PSX_KSPAN(0x1DCCC, 0x1DCD4, 0),
};

#define TOTAL_CAP 999999u

/* Adds character a0's award into its total and caps the total at 999999;
 * v0 = 1 when it was capped. */
PSX_ROUTINE(func_8001DC84) {
    PSX_ENTER(func_8001DC84);
    BLOCK(1DC84);
    V1 = LHU(PLAY + P_AWARD + 2u * A0);
    A1 = TOTAL(A0);
    V1 += LW(A1);
    SW(A1, V1, 1DCA8);
    V0 = 0;
    RIF(!(TOTAL_CAP < V1), 1DCCC, 1DCC8);
    RBLOCK(1DCC8);
    SW(A1, TOTAL_CAP, 1DCC8);
    V0 = 1;
    RBLOCK(1DCCC);
    RETURN();
}
