/* The results after a round: the results stage set-up (round-end step 4),
 * the results screen with its three tallies, ranks, meter and the match's
 * outcome (step 5), the rank computation, the tally panel, and the record
 * release and award counter that several screens share.
 *
 * The stage set-up, the screen and the tally panel with its tally step are
 * re-entered at every block start, of which only their call returns are
 * given: their other blocks have synthetic addresses, and every branch
 * checks interrupts. The rank computation is a leaf whose loops run
 * without a check, bounded by the character count. */
#include "rounds.h"

#define RESULT_NODE() LW(PLAY + P_RESULT_NODE)

/* ---- Round-end step 4: results stage ------------------------------------- */

/* Only the entry and the call returns are given; the other blocks have
 * synthetic addresses and estimated charges. A loop's step is the call
 * return after its last call, which the branch that skips the call reaches
 * too. */
enum {
    C_1BE54 = PSX_KSPAN(0x1BE54, 0x1BE94, 0),
    C_1BE94 = PSX_KCOST(4, 1),  /* the sub-state */
    C_1BE58 = PSX_KCOST(2, 0),
    C_1BE5C = PSX_KCOST(2, 0),  /* frame one */
    C_1BEAC = PSX_KCOST(5, 1),
    C_1BE60 = PSX_KCOST(2, 0),  /* frame two */
    C_1BED0 = PSX_KCOST(2, 0),
    C_1BED8 = PSX_KCOST(3, 0),
    C_1BEE8 = PSX_KCOST(3, 0),
    C_1BEF0 = PSX_KCOST(11, 0),
    C_1BF1C = PSX_KCOST(8, 0),
    C_1BE64 = PSX_KCOST(4, 1),  /* the row's loop head */
    C_1BE68 = PSX_KCOST(2, 0),
    C_1BF4C = PSX_KCOST(14, 3),
    C_1BF8C = PSX_KCOST(5, 1),
    C_1BE6C = PSX_KCOST(2, 0),  /* type 14's own motion */
    C_1BFA8 = PSX_KCOST(2, 0),
    C_1BE70 = PSX_KCOST(2, 0),  /* the global motion */
    C_1BFB8 = PSX_KCOST(2, 0),
    C_1BFC0 = PSX_KCOST(4, 0),
    C_1BFCC = PSX_KCOST(6, 1),
    C_1BE74 = PSX_KCOST(3, 0),
    C_1BFF8 = PSX_KCOST(7, 0),  /* the next character */
    C_1BE78 = PSX_KCOST(5, 1),  /* a two-character stage? */
    C_1BE7C = PSX_KCOST(4, 0),
    C_1BE80 = PSX_KCOST(2, 0),  /* the release loop */
    C_1C040 = PSX_KCOST(2, 0),
    C_1C048 = PSX_KCOST(5, 0),
    C_1BE84 = PSX_KCOST(4, 0),  /* the result node */
    C_1C068 = PSX_KCOST(6, 1),
    C_1BE88 = PSX_KCOST(9, 7),  /* the exit */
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
    RIF(V0 == 1u, 1BE60, 1BE58);
    SBLOCK(1BE58);
    RIF(V0 != 0u, 1BE88, 1BE5C);
    SBLOCK(1BE5C);
    A0 = 0x31u;
    RCALL(F_AUDIO, 1BEAC);
    V0 = LHU(S3 + P_SUB) + 1u;
    SH(S3 + P_SUB, V0, 1BEB4);
    RGOTO(1BE88);
    SBLOCK(1BE60);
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
    SBLOCK(1BE64);
    RIF(!SLT(S0, LBU(S3 + P_COUNT)), 1BE78, 1BE68);
    SBLOCK(1BE68);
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
    RIF(LB(S5) != 14u, 1BE70, 1BE6C);
    SBLOCK(1BE6C);
    A1 = 3;
    RCALL(F_OWN_MOTION, 1BFA8);
    RGOTO(1BFB8);
    SBLOCK(1BE70);
    A1 = 0x3Fu;
    RCALL(F_GLOBAL_MOTION, 1BFB8);
    RCALL(F_RANDOM, 1BFC0);
    A0 = S1;
    A1 = V0 & 7u;
    RCALL(F_MOTION_FRAME, 1BFCC);
    SB(S4, 0xFFu, 1BFD0);
    RIF(LB(SIDE_TYPE(1u)) != 14u, 1BFF8, 1BE74);
    SBLOCK(1BE74);
    A0 = S1;
    A1 = 12;
    RCALL(F_PART_BYTE, 1BFF8);
    S0 += 1u;
    S1 += 0x80u;
    S2 += 720u;
    S4 += 1u;
    S5 += 24u;
    RGOTO(1BE64);
    SBLOCK(1BE78);
    RIF(LB(SIDE_TYPE(1u)) != 14u, 1BE84, 1BE7C);
    SBLOCK(1BE7C);
    SB(S3 + P_COUNT, 2u, 1C01C);
    S0 = REC(2u);
    S1 = 2;
    SBLOCK(1BE80);
    A0 = S0;
    RCALL(F_LET_GO, 1C040);
    A0 = S0;
    RCALL(F_RELEASE, 1C048);
    S0 += 0x80u;
    S1 += 1u;
    RIF(SLT(S1, 4u), 1BE80, 1BE84);
    SBLOCK(1BE84);
    SW(S3 + P_COUNTDOWN, 45u, 1C054);
    A0 = 0;
    RCALL(F_POOL_TAKE, 1C068);
    SW(S3 + P_RESULT_NODE, V0, 1C068);
    SH(S3 + P_SUB, 0u, 1C06C);
    V0 = LHU(S3 + P_STEP) + 1u;
    SH(S3 + P_STEP, V0, 1C078);
    SBLOCK(1BE88);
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

/* Only the entry and the call returns are given; the other blocks have
 * synthetic addresses and estimated charges. A loop's step is the call
 * return after its call, which the branch that skips the call reaches too. */
enum {
    C_1C0A4 = PSX_KSPAN(0x1C0A4, 0x1C0E0, 1),
    C_1C0E0 = PSX_KCOST(4, 0),
    C_1C0A8 = PSX_KCOST(3, 1),
    C_1C0AC = PSX_KCOST(13, 4),
    C_1C0B0 = PSX_KCOST(3, 1),
    C_1C0B4 = PSX_KCOST(8, 1),
    C_1C168 = PSX_KCOST(6, 0),
    C_1C0B8 = PSX_KCOST(5, 1),
    C_1C0BC = PSX_KCOST(11, 0),
    C_1C0C0 = PSX_KCOST(5, 0),
    C_1C1C4 = PSX_KCOST(6, 1),
    C_1C0C4 = PSX_KCOST(3, 0),
    C_1C0C8 = PSX_KCOST(1, 0),
    C_1C0CC = PSX_KCOST(3, 1),
    C_1C0D0 = PSX_KCOST(11, 1),
    C_1C0D4 = PSX_KCOST(9, 1),
    C_1C0D8 = PSX_KCOST(6, 1),
    C_1C0DC = PSX_KCOST(6, 0),
    C_1C280 = PSX_KCOST(3, 0),
    C_1C0E4 = PSX_KCOST(8, 1),
    C_1C0E8 = PSX_KCOST(7, 1),
    C_1C0EC = PSX_KCOST(3, 0),
    C_1C0F0 = PSX_KCOST(3, 0),
    C_1C2AC = PSX_KCOST(2, 0),
    C_1C0F4 = PSX_KCOST(1, 0),
    C_1C0F8 = PSX_KCOST(3, 1),
    C_1C0FC = PSX_KCOST(13, 1),
    C_1C100 = PSX_KCOST(3, 0),
    C_1C300 = PSX_KCOST(6, 1),
    C_1C104 = PSX_KCOST(3, 0),
    C_1C324 = PSX_KCOST(3, 0),
    C_1C108 = PSX_KCOST(1, 0),
    C_1C10C = PSX_KCOST(3, 1),
    C_1C110 = PSX_KCOST(11, 2),
    C_1C114 = PSX_KCOST(1, 0),
    C_1C118 = PSX_KCOST(5, 0),
    C_1C11C = PSX_KCOST(2, 0),
    C_1C120 = PSX_KCOST(1, 0),
    C_1C124 = PSX_KCOST(16, 1),
    C_1C128 = PSX_KCOST(6, 1),
    C_1C12C = PSX_KCOST(3, 0),
    C_1C3DC = PSX_KCOST(2, 0),
    C_1C130 = PSX_KCOST(3, 0),
    C_1C3EC = PSX_KCOST(8, 2),
    C_1C134 = PSX_KCOST(6, 2),
    C_1C138 = PSX_KCOST(3, 0),
    C_1C13C = PSX_KCOST(1, 0),
    C_1C140 = PSX_KCOST(3, 0),
    C_1C144 = PSX_KCOST(3, 0),
    C_1C148 = PSX_KCOST(3, 0),
    C_1C14C = PSX_KCOST(2, 0),
    C_1C150 = PSX_KCOST(3, 0),
    C_1C154 = PSX_KCOST(1, 0),
    C_1C158 = PSX_KCOST(7, 2),
    C_1C15C = PSX_KCOST(3, 0),
    C_1C160 = PSX_KCOST(3, 1),
    C_1C164 = PSX_KCOST(2, 0),
    C_1C16C = PSX_KCOST(3, 1),
    C_1C170 = PSX_KCOST(6, 1),
    C_1C174 = PSX_KCOST(5, 0),
    C_1C4F0 = PSX_KCOST(2, 0),
    C_1C178 = PSX_KCOST(3, 0),
    C_1C500 = PSX_KCOST(1, 0),
    C_1C17C = PSX_KCOST(3, 0),
    C_1C180 = PSX_KCOST(3, 0),
    C_1C518 = PSX_KCOST(4, 0),
    C_1C520 = PSX_KCOST(6, 1),
    C_1C184 = PSX_KCOST(10, 1),
    C_1C574 = PSX_KCOST(8, 1),
    C_1C5A8 = PSX_KCOST(3, 1),
    C_1C188 = PSX_KCOST(6, 1),
    C_1C18C = PSX_KCOST(3, 0),
    C_1C5DC = PSX_KCOST(6, 0),
    C_1C614 = PSX_KCOST(5, 0),
    C_1C644 = PSX_KCOST(7, 1),
    C_1C190 = PSX_KCOST(3, 0),
    C_1C194 = PSX_KCOST(3, 0),
    C_1C670 = PSX_KCOST(3, 1),
    C_1C198 = PSX_KCOST(3, 0),
    C_1C19C = PSX_KCOST(3, 1),
    C_1C1A0 = PSX_KCOST(3, 0),
    C_1C6A8 = PSX_KCOST(4, 0),
    C_1C6B0 = PSX_KCOST(2, 0),
    C_1C1A4 = PSX_KCOST(3, 0),
    C_1C6C0 = PSX_KCOST(5, 1),
    C_1C1A8 = PSX_KCOST(6, 1),
    C_1C1AC = PSX_KCOST(5, 0),
    C_1C6E0 = PSX_KCOST(3, 0),
    C_1C6E8 = PSX_KCOST(1, 0),
    C_1C1B0 = PSX_KCOST(2, 0),
    C_1C1B4 = PSX_KCOST(8, 2),
    C_1C1B8 = PSX_KCOST(6, 0),
    C_1C740 = PSX_KCOST(5, 0),
    C_1C754 = PSX_KCOST(5, 0),
    C_1C1BC = PSX_KCOST(3, 0),
    C_1C780 = PSX_KCOST(9, 0),
    C_1C7A4 = PSX_KCOST(5, 0),
    C_1C7BC = PSX_KCOST(1, 0),
    C_1C1C0 = PSX_KCOST(14, 10),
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
    SBLOCK(1C0A8);
    RIF(!SLT(S0, LBU(S1 + P_COUNT)), 1C0B8, 1C0AC);
    SBLOCK(1C0AC);
    V0 = LBU(S1 + P_PORT + S0);
    S4 |= LW(PAD_HELD(V0));
    S6 |= LW(PAD_NEW(V0));
    RIF(LBU(S1 + P_RANK + S0) != 0u, 1C0B4, 1C0B0);
    SBLOCK(1C0B0);
    RIF((LW(FRAME_COUNTER) & 1u) == 0u, 1C168, 1C0B4);
    SBLOCK(1C0B4);
    A0 = S2;
    A1 = 200u;
    A2 = LHU(S1 + P_AWARD + 2u * S0);
    RCALL(F_NUMBER, 1C168);
    S0 += 1u;
    S2 += 65u;
    RGOTO(1C0A8);

    /* The sub-state's case, through a table of seven. */
    SBLOCK(1C0B8);
    S3 = OT_A_HEADS;
    V0 = LHU(S1 + P_SUB);
    RIF(V0 >= 7u, 1C1B0, 1C0BC);
    SBLOCK(1C0BC);
    switch (V0) {
    case 0: RGOTO(1C0C0);
    case 1: RGOTO(1C0D8);
    case 5: RGOTO(1C184);
    case 6: RGOTO(1C18C);
    default: RGOTO(1C0E8);
    }

    SBLOCK(1C0C0);
    A0 = TITLE_PAIR;
    A1 = 2;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 1C1C4);
    V0 = LW(S1 + P_COUNTDOWN) - 1u;
    SW(S1 + P_COUNTDOWN, V0, 1C1D0);
    RIF(V0 == 0u, 1C0C8, 1C0C4);
    SBLOCK(1C0C4);
    RIF((S6 & 0x40u) == 0u, 1C1B0, 1C0C8);
    SBLOCK(1C0C8);
    S0 = 0;
    SBLOCK(1C0CC);
    RIF(!SLT(S0, LBU(S1 + P_COUNT)), 1C0D4, 1C0D0);
    SBLOCK(1C0D0);
    V0 = LBU(S1 + P_UNITS1 + S0);
    SB(S1 + P_UNITS_LEFT + S0, V0, 1C1FC);
    SW(S5 + 0x58u + 4u * S0, V0, 1C204);
    S0 += 1u;
    RGOTO(1C0CC);
    SBLOCK(1C0D4);
    SW(S1 + P_COUNTDOWN, 0u, 1C214);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C220);
    RGOTO(1C1B0);

    SBLOCK(1C0D8);
    V0 = LW(S1 + P_COUNTDOWN) + 2u;
    SW(S1 + P_COUNTDOWN, V0, 1C234);
    RIF(SLT(10u, V0), 1C0E4, 1C0DC);
    SBLOCK(1C0DC);
    A0 = TITLE_PAIR;
    A1 = 2;
    A2 = OT_A_FIRST();
    A3 = V0;
    RCALL(F_SPRITES_SQUEEZED, 1C280);
    RGOTO(1C1B0);
    SBLOCK(1C0E4);
    SH(S5 + 0x42u, 0u, 1C28C);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C298);
    RGOTO(1C1B0);

    SBLOCK(1C0E8);
    A0 = S1;
    A1 = S5;
    A2 = S4;
    V0 = LHU(S1 + P_SUB);
    RIF(V0 == 3u, 1C104, 1C0EC);
    SBLOCK(1C0EC);
    RIF(V0 == 4u, 1C12C, 1C0F0);
    SBLOCK(1C0F0);
    A3 = 6;
    RCALL(R_TALLY_PANEL, 1C2AC);
    RIF(V0 == 0u, 1C1B0, 1C0F4);
    SBLOCK(1C0F4);
    S0 = 0;
    SBLOCK(1C0F8);
    RIF(!SLT(S0, LBU(S1 + P_COUNT)), 1C100, 1C0FC);
    SBLOCK(1C0FC);
    V0 = (2u * LBU(S1 + P_UNITS2 + S0)) & 0xFFu;
    SB(S1 + P_UNITS_LEFT + S0, V0, 1C2DC);
    SW(S5 + 0x58u + 4u * S0, V0, 1C2E4);
    S0 += 1u;
    RGOTO(1C0F8);
    SBLOCK(1C100);
    A0 = 8;
    RCALL(F_AUDIO, 1C300);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C30C);
    RGOTO(1C1B0);

    SBLOCK(1C104);
    A3 = 4;
    RCALL(R_TALLY_PANEL, 1C324);
    RIF(V0 == 0u, 1C1B0, 1C108);
    SBLOCK(1C108);
    S0 = 0;
    SBLOCK(1C10C);
    RIF(!SLT(S0, LBU(S1 + P_COUNT)), 1C128, 1C110);
    SBLOCK(1C110);
    V1 = SIDE(S0);
    A0 = 5u * LH(V1 + 4u);
    A1 = LH(V1 + 2u);
    PSX_DIV(A0, A1);
    SDIV_CHECKS(A0, A1, 1C114, 1C118, 1C11C, 1C120, 1C124);
    PSX_MFLO(2);
    V0 = (LBU(S1 + P_UNITS3 + S0) + V0) & 0xFFu;
    SB(S1 + P_UNITS_LEFT + S0, V0, 1C3A0);
    SW(S5 + 0x58u + 4u * S0, V0, 1C3A8);
    S0 += 1u;
    RGOTO(1C10C);
    SBLOCK(1C128);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C3BC);
    RGOTO(1C1B0);

    SBLOCK(1C12C);
    A3 = 2;
    RCALL(R_TALLY_PANEL, 1C3DC);
    RIF(V0 == 0u, 1C1B0, 1C130);
    SBLOCK(1C130);
    A0 = S1;
    RCALL(R_RANKS, 1C3EC);
    /* The meter: up by the meter step doubled plus 4 (8 under rule 2) when
     * character 0 leads, capped at 255; down by 6 otherwise, not below 0. */
    V0 = LBU(S1 + P_METER);
    RIF(LBU(S1 + P_RANK) != 0u, 1C14C, 1C134);
    SBLOCK(1C134);
    V1 = 2u * LHU(METER_STEP);
    RIF(LBU(S1 + P_RULE) == 2u, 1C13C, 1C138);
    SBLOCK(1C138);
    V1 += 4u;
    RGOTO(1C140);
    SBLOCK(1C13C);
    V1 += 8u;
    SBLOCK(1C140);
    RIF(SLT(V0, 256u - V1), 1C148, 1C144);
    SBLOCK(1C144);
    V0 = 255u;
    RGOTO(1C158);
    SBLOCK(1C148);
    V0 += V1;
    RGOTO(1C158);
    SBLOCK(1C14C);
    RIF(V0 >= 7u, 1C154, 1C150);
    SBLOCK(1C150);
    V0 = 0;
    RGOTO(1C158);
    SBLOCK(1C154);
    V0 -= 6u;
    SBLOCK(1C158);
    SB(S1 + P_METER, V0, 1C460);
    RIF(LBU(S1 + P_ROUND) == LBU(S1 + P_LAST_ROUND), 1C160, 1C15C);
    SBLOCK(1C15C);
    FP = 1;
    RGOTO(1C1B0);
    SBLOCK(1C160);
    S0 = LBU(S1 + P_COUNT) - 1u;
    SBLOCK(1C164);
    RIF(SLT(S0, 0u), 1C180, 1C16C);
    SBLOCK(1C16C);
    RIF(LB(SIDE_TYPE(S0)) == 14u, 1C17C, 1C170);
    SBLOCK(1C170);
    V1 = LBU(S1 + P_RANK + S0);
    A0 = REC(S0);
    RIF(V1 != 0u, 1C178, 1C174);
    SBLOCK(1C174);
    SB(S1 + P_WINNER, S0, 1C4DC);
    A1 = 1;
    RCALL(F_OWN_MOTION, 1C4F0);
    RGOTO(1C17C);
    SBLOCK(1C178);
    A1 = 0x30u + V1;
    RCALL(F_GLOBAL_MOTION, 1C500);
    SBLOCK(1C17C);
    S0 -= 1u;
    RGOTO(1C164);
    SBLOCK(1C180);
    A0 = 0x36u;
    RCALL(F_AUDIO, 1C518);
    A0 = 0x30Au;
    RCALL(F_AUDIO, 1C520);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C52C);
    RGOTO(1C1B0);

    SBLOCK(1C184);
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
    RIF(LW(S1 + P_COUNTDOWN) != 0u, 1C1B0, 1C188);
    SBLOCK(1C188);
    V0 = LHU(S1 + P_SUB) + 1u;
    SH(S1 + P_SUB, V0, 1C5C0);
    RGOTO(1C1B0);

    SBLOCK(1C18C);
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
    RIF((S6 & 0x40u) != 0u, 1C194, 1C190);
    SBLOCK(1C190);
    RIF(!SLT(150u, V0), 1C1B0, 1C194);
    SBLOCK(1C194);
    A0 = 7;
    RCALL(F_AUDIO, 1C670);
    RIF((LBU(PLAY_RULE) & 0x80u) == 0u, 1C19C, 1C198);
    SBLOCK(1C198);
    FP = 1;
    RGOTO(1C1B0);
    SBLOCK(1C19C);
    RIF(LBU(S1 + P_RANK) == 0u, 1C1A4, 1C1A0);
    SBLOCK(1C1A0);
    A0 = S1;
    RCALL(R_RELEASE_ALL, 1C6A8);
    A0 = 0xAu;
    RCALL(F_MODE_SET, 1C6B0);
    RGOTO(1C1B0);
    SBLOCK(1C1A4);
    A0 = 0;
    RCALL(R_ADD_AWARD, 1C6C0);
    SH(S1 + P_SUB, 0u, 1C6C4);
    RIF(LBU(S1 + P_STAGE) >= 5u, 1C1AC, 1C1A8);
    SBLOCK(1C1A8);
    V0 = LHU(S1 + P_STEP) + 1u;
    SH(S1 + P_STEP, V0, 1C6D4);
    RGOTO(1C1B0);
    SBLOCK(1C1AC);
    SH(S1 + P_AWARD, 0u, 1C6D8);
    A0 = S1;
    RCALL(R_RELEASE_ALL, 1C6E0);
    A0 = 0xCu;
    RCALL(F_MODE_SET, 1C6E8);

    SBLOCK(1C1B0);
    RIF(FP == 0u, 1C1C0, 1C1B4);
    SBLOCK(1C1B4);
    V0 = LBU(S1 + P_ROUND) + 1u;
    SB(S1 + P_ROUND, V0, 1C704);
    RIF(!(LBU(S1 + P_LAST_ROUND) < V0), 1C1BC, 1C1B8);
    SBLOCK(1C1B8);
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
    RGOTO(1C1C0);
    SBLOCK(1C1BC);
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
    SBLOCK(1C1C0);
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

/* Only the call returns are given; the other blocks have synthetic
 * addresses and estimated charges. A loop's step is the call return after
 * its call, which the branch that skips the call reaches too. */
enum {
    C_1D344 = PSX_KCOST(30, 2),
    C_1D348 = PSX_KCOST(2, 0),
    C_1D34C = PSX_KCOST(2, 0),
    C_1D350 = PSX_KCOST(3, 0),
    C_1D354 = PSX_KCOST(8, 1),
    C_1D358 = PSX_KCOST(6, 0),
    C_1D35C = PSX_KCOST(8, 1),
    C_1D360 = PSX_KCOST(4, 0),
    C_1D440 = PSX_KCOST(12, 0),
    C_1D364 = PSX_KCOST(3, 1),
    C_1D368 = PSX_KCOST(6, 1),
    C_1D36C = PSX_KCOST(5, 1),
    C_1D370 = PSX_KCOST(4, 1),
    C_1D374 = PSX_KCOST(4, 1),
    C_1D378 = PSX_KCOST(4, 1),
    C_1D37C = PSX_KCOST(3, 0),
    C_1D380 = PSX_KCOST(2, 0),
    C_1D384 = PSX_KCOST(3, 1),
    C_1D388 = PSX_KCOST(4, 1),
    C_1D38C = PSX_KCOST(4, 0),
    C_1D390 = PSX_KCOST(5, 1),
    C_1D394 = PSX_KCOST(1, 0),
    C_1D398 = PSX_KCOST(3, 0),
    C_1D53C = PSX_KCOST(3, 0),
    C_1D39C = PSX_KCOST(5, 0),
    C_1D3A0 = PSX_KCOST(5, 0),
    C_1D568 = PSX_KCOST(2, 0),
    C_1D3A4 = PSX_KCOST(6, 0),
    C_1D3A8 = PSX_KCOST(7, 1),
    C_1D3AC = PSX_KCOST(3, 0),
    C_1D3B0 = PSX_KCOST(1, 0),
    C_1D3B4 = PSX_KCOST(3, 1),
    C_1D3B8 = PSX_KCOST(5, 1),
    C_1D3BC = PSX_KCOST(4, 0),
    C_1D5CC = PSX_KCOST(2, 0),
    C_1D3C0 = PSX_KCOST(4, 0),
    C_1D5DC = PSX_KCOST(3, 0),
    C_1D3C4 = PSX_KCOST(6, 0),
    C_1D3C8 = PSX_KCOST(8, 1),
    C_1D3CC = PSX_KCOST(3, 0),
    C_1D3D0 = PSX_KCOST(10, 1),
    C_1D678 = PSX_KCOST(4, 1),
    C_1D3D4 = PSX_KCOST(7, 0),
    C_1D6B8 = PSX_KCOST(1, 0),
    C_1D3D8 = PSX_KCOST(1, 0),
    C_1D3DC = PSX_KCOST(3, 0),
    C_1D3E0 = PSX_KCOST(13, 2),
    C_1D6FC = PSX_KCOST(3, 0),
    C_1D3E4 = PSX_KCOST(17, 10),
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
    RIF(S2 == 0u, 1D354, 1D348);
    SBLOCK(1D348);
    RIF(S2 == 1u, 1D35C, 1D34C);
    SBLOCK(1D34C);
    RIF(S2 == 2u, 1D3A0, 1D350);
    SBLOCK(1D350);
    RIF(S2 == 3u, 1D3A8, 1D3C8);

    SBLOCK(1D354);
    S5 = 0;
    S7 = LW(S3 + P_COUNTDOWN) - 2u;
    SW(S3 + P_COUNTDOWN, S7, 1D3C0);
    RIF(S7 != 0u, 1D3D0, 1D358);
    SBLOCK(1D358);
    SH(S6 + 0x50u, 0u, 1D3CC);
    SH(S6 + 0x42u, S2 + 1u, 1D3D4);
    RGOTO(1D3D0);

    SBLOCK(1D35C);
    S1 = LH(S6 + 0x50u);
    RIF(REMS_12(S1) != 0u, 1D440, 1D360);
    SBLOCK(1D360);
    A0 = 0x1004u;
    RCALL(F_AUDIO, 1D440);
    S1 += 1u;
    SH(S6 + 0x50u, S1, 1D444);
    S5 = SX16(DIVS_12(S1)) + 1u;
    RIF((S0 & 0x40u) == 0u, 1D368, 1D364);
    SBLOCK(1D364);
    S5 = LBU(S3 + P_COUNT) + 1u;
    SBLOCK(1D368);
    RIF(!SLT(LBU(S3 + P_COUNT), S5), 1D3D0, 1D36C);
    /* All shown: the highest positive value picks motion 0x2E, the rest
     * 0x3F; type 14 keeps its own. */
    SBLOCK(1D36C);
    S5 = LBU(S3 + P_COUNT);
    S4 = 0;
    S1 = 0;
    SBLOCK(1D370);
    RIF(!(S1 < LBU(S3 + P_COUNT)), 1D380, 1D374);
    SBLOCK(1D374);
    RIF(!SLT(S4, LW(S6 + 0x58u + 4u * S1)), 1D37C, 1D378);
    SBLOCK(1D378);
    S4 = LW(S6 + 0x58u + 4u * S1);
    SBLOCK(1D37C);
    S1 += 1u;
    RGOTO(1D370);
    SBLOCK(1D380);
    S1 = 0;
    SBLOCK(1D384);
    RIF(!(S1 < LBU(S3 + P_COUNT)), 1D39C, 1D388);
    SBLOCK(1D388);
    RIF(LB(SIDE_TYPE(S1)) == 14u, 1D53C, 1D38C);
    SBLOCK(1D38C);
    A0 = REC(S1);
    A1 = 0x3Fu;
    RIF(S4 == 0u, 1D398, 1D390);
    SBLOCK(1D390);
    RIF(LW(S6 + 0x58u + 4u * S1) != S4, 1D398, 1D394);
    SBLOCK(1D394);
    A1 = 0x2Eu;
    SBLOCK(1D398);
    RCALL(F_GLOBAL_MOTION, 1D53C);
    S1 += 1u;
    RGOTO(1D384);
    SBLOCK(1D39C);
    SH(S6 + 0x42u, S2 + 1u, 1D550);
    RGOTO(1D3D0);

    SBLOCK(1D3A0);
    A0 = S3;
    A1 = S0;
    RCALL(R_TALLY_STEP, 1D568);
    RIF(V0 == 0u, 1D3D0, 1D3A4);
    SBLOCK(1D3A4);
    SW(S3 + P_COUNTDOWN, 60u, 1D578);
    SH(S6 + 0x42u, S2 + 1u, 1D580);
    RGOTO(1D3D0);

    SBLOCK(1D3A8);
    V0 = LW(S3 + P_COUNTDOWN) - 1u;
    SW(S3 + P_COUNTDOWN, V0, 1D594);
    RIF(V0 == 0xFFFFFFFFu, 1D3B0, 1D3AC);
    SBLOCK(1D3AC);
    RIF((S0 & 0x40u) == 0u, 1D3D0, 1D3B0);
    SBLOCK(1D3B0);
    S1 = 0;
    SBLOCK(1D3B4);
    RIF(!(S1 < LBU(S3 + P_COUNT)), 1D3C4, 1D3B8);
    SBLOCK(1D3B8);
    A0 = REC(S1);
    RIF(LB(SIDE_TYPE(S1)) != 14u, 1D3C0, 1D3BC);
    SBLOCK(1D3BC);
    A1 = 3;
    RCALL(F_OWN_MOTION, 1D5CC);
    RGOTO(1D5DC);
    SBLOCK(1D3C0);
    A1 = 0x3Fu;
    RCALL(F_GLOBAL_MOTION, 1D5DC);
    S1 += 1u;
    RGOTO(1D3B4);
    SBLOCK(1D3C4);
    SW(S3 + P_COUNTDOWN, 0u, 1D5F8);
    SH(S6 + 0x42u, S2 + 1u, 1D600);
    RGOTO(1D3D0);

    SBLOCK(1D3C8);
    S5 = 0;
    S7 = LW(S3 + P_COUNTDOWN) + 2u;
    SW(S3 + P_COUNTDOWN, S7, 1D618);
    RIF(!SLT(10u, S7), 1D3D0, 1D3CC);
    SBLOCK(1D3CC);
    SH(S6 + 0x42u, 0u, 1D624);
    FP = 1;

    SBLOCK(1D3D0);
    A3 = LW(SP + 16u);
    A0 = PANELS + 12u * A3;
    A1 = 2;
    A2 = OT_A_FIRST();
    A3 = S7;
    RCALL(F_SPRITES_SQUEEZED, 1D678);
    RIF(LW(SP + 16u) != 6u, 1D3D8, 1D3D4);
    SBLOCK(1D3D4);
    A0 = PANEL6_EXTRA;
    A1 = 1;
    A2 = OT_A_FIRST();
    A3 = S7;
    RCALL(F_SPRITES_SQUEEZED, 1D6B8);
    SBLOCK(1D3D8);
    S1 = 0;
    SBLOCK(1D3DC);
    RIF(!SLT(S1, S5), 1D3E4, 1D3E0);
    SBLOCK(1D3E0);
    A0 = 0x40u + 65u * S1;
    A1 = 0x30u;
    A2 = LW(S6 + 0x58u + 4u * S1);
    A3 = LBU(REC(S1) + 0x61u) != 0x3Fu;
    RCALL(F_TWO_DIGITS, 1D6FC);
    S1 += 1u;
    RGOTO(1D3DC);
    SBLOCK(1D3E4);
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

/* Only the call returns are given; the other blocks have synthetic
 * addresses and estimated charges. A loop's step is the call return after
 * its call, which the branch that skips the call reaches too. */
enum {
    C_1D740 = PSX_KCOST(15, 2),
    C_1D744 = PSX_KCOST(3, 1),
    C_1D748 = PSX_KCOST(2, 0),
    C_1D74C = PSX_KCOST(4, 1),
    C_1D750 = PSX_KCOST(5, 1),
    C_1D754 = PSX_KCOST(5, 0),
    C_1D758 = PSX_KCOST(2, 0),
    C_1D75C = PSX_KCOST(9, 1),
    C_1D760 = PSX_KCOST(3, 0),
    C_1D764 = PSX_KCOST(2, 0),
    C_1D768 = PSX_KCOST(7, 0),
    C_1D76C = PSX_KCOST(2, 0),
    C_1D770 = PSX_KCOST(1, 0),
    C_1D774 = PSX_KCOST(4, 1),
    C_1D778 = PSX_KCOST(15, 2),
    C_1D77C = PSX_KCOST(2, 0),
    C_1D780 = PSX_KCOST(3, 0),
    C_1D784 = PSX_KCOST(3, 0),
    C_1D89C = PSX_KCOST(1, 0),
    C_1D788 = PSX_KCOST(6, 2),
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
    T3 = 1u;
    RIF((LBU(PLAY_RULE) & 0x80u) != 0u, 1D748, 1D744);
    SBLOCK(1D744);
    T3 = LBU(S0 + P_RULE) + 1u;
    SBLOCK(1D748);
    T4 = 0;
    T0 = 0;
    SBLOCK(1D74C);
    RIF(!(T0 < LBU(S0 + P_COUNT)), 1D764, 1D750);
    SBLOCK(1D750);
    V0 = LBU(S0 + P_UNITS_LEFT + T0);
    RIF(V0 != 0u, 1D758, 1D754);
    SBLOCK(1D754);
    T4 |= 1u << (T0 & 31u);
    RGOTO(1D760);
    SBLOCK(1D758);
    RIF((T2 & 1u) != 0u, 1D760, 1D75C);
    SBLOCK(1D75C);
    SH(S0 + P_AWARD + 2u * T0, LHU(S0 + P_AWARD + 2u * T0) + T3, 1D7C8);
    SB(S0 + P_UNITS_LEFT + T0, V0 - 1u, 1D7D4);
    SBLOCK(1D760);
    T0 += 1u;
    RGOTO(1D74C);
    SBLOCK(1D764);
    RIF(!(T0 < 4u), 1D76C, 1D768);
    SBLOCK(1D768);
    T4 |= 1u << (T0 & 31u);
    T0 += 1u;
    RGOTO(1D764);
    SBLOCK(1D76C);
    RIF((A1 & 0x40u) == 0u, 1D780, 1D770);
    SBLOCK(1D770);
    T0 = 0;
    SBLOCK(1D774);
    RIF(!(T0 < LBU(S0 + P_COUNT)), 1D77C, 1D778);
    SBLOCK(1D778);
    SH(S0 + P_AWARD + 2u * T0, LHU(S0 + P_AWARD + 2u * T0) + MUL(T3, LBU(S0 + P_UNITS_LEFT + T0)), 1D850);
    T0 += 1u;
    RGOTO(1D774);
    SBLOCK(1D77C);
    T4 = 15;
    SBLOCK(1D780);
    V0 = 1;
    RIF(T4 == 15u, 1D788, 1D784);
    SBLOCK(1D784);
    A0 = 0x1016u;
    RCALL(F_AUDIO, 1D89C);
    V0 = 0;
    SBLOCK(1D788);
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
