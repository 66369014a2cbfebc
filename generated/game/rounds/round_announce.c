/* The run-up's other steps: the character announcements of round steps 4
 * to 6 (a sound request per character by type, name and variant, the
 * loading card on screen, the loading task started again at the end) and
 * round step 7, the entrance of the type-14 opponent with its text panels. */
#include "rounds.h"

#define NAME_TABLE 0x80078CF0u
#define ANNOUNCEMENTS 0x80080284u /* five per name position below 14 */
#define LATE_ANNOUNCEMENTS 0x800802F4u
#define TYPE14_ANNOUNCEMENT 0xF06Eu

/* The announcement rule for the side entry at v1, with its request left in
 * a0: type 14 has its own; otherwise the name byte's first position k in
 * the name table (the search has no bound, as the guest's) picks the
 * request, by variant byte for k below 14. The labels are the rule's
 * blocks: name, search, next, found, two for the product, low, high, and
 * the call. */
#define ANNOUNCE_RULE(name, search, next, found, p1, p2, low, high, call) \
    V0 = LB(V1 + 0x15u);                                                  \
    A0 = TYPE14_ANNOUNCEMENT;                                             \
    RIF(V0 == 14u, call, name);                                           \
    RBLOCK(name);                                                         \
    A1 = LBU(V1 + 0x16u);                                                 \
    A2 = 0;                                                               \
    RBLOCK(search);                                                       \
    V0 = LBU(NAME_TABLE + A2);                                            \
    RIF(V0 == A1, found, next);                                           \
    RBLOCK(next);                                                         \
    A2 += 1u;                                                             \
    RGOTO(search);                                                        \
    RBLOCK(found);                                                        \
    RIF(!(A2 < 14u), high, p1);                                           \
    RBLOCK(p1);                                                           \
    V0 = 5u * A2;                                                         \
    RBLOCK(p2);                                                           \
    V0 += LBU(V1 + 0x17u);                                                \
    RBLOCK(low);                                                          \
    A0 = LHU(ANNOUNCEMENTS + 2u * V0);                                    \
    RGOTO(call);                                                          \
    RBLOCK(high);                                                         \
    A0 = LHU(LATE_ANNOUNCEMENTS + 2u * A2);                               \
    RBLOCK(call)

/* ---- The rule for one character ------------------------------------------ */

enum {
    C_1AB90 = PSX_KSPAN(0x1AB90, 0x1ABC8, 1),
    C_1ABC8 = PSX_KSPAN(0x1ABC8, 0x1ABD0, 1),
    C_1ABD0 = PSX_KSPAN(0x1ABD0, 0x1ABEC, 1),
    C_1ABEC = PSX_KSPAN(0x1ABEC, 0x1ABF0, 0),
    C_1ABF0 = PSX_KSPAN(0x1ABF0, 0x1AC0C, 0),
    C_1AC0C = PSX_KSPAN(0x1AC0C, 0x1AC10, 0),
    C_1AC10 = PSX_KSPAN(0x1AC10, 0x1AC1C, 1),
    C_1AC1C = PSX_KSPAN(0x1AC1C, 0x1AC38, 1),
    C_1AC38 = PSX_KSPAN(0x1AC38, 0x1AC58, 1),
    C_1AC58 = PSX_KSPAN(0x1AC58, 0x1AC60, 0),
    C_1AC60 = PSX_KSPAN(0x1AC60, 0x1AC70, 1),
};

/* The announcement of character a0 (no caller names it; it follows the
 * rule of the steps below). */
PSX_ROUTINE(func_8001AB90) {
    PSX_ENTER(func_8001AB90);
    BLOCK(1AB90);
    SP -= 32u;
    SAVE(24u, RA, 1AB94);
    V1 = SIDE(A0);
    ANNOUNCE_RULE(1ABC8, 1ABD0, 1ABEC, 1ABF0, 1AC0C, 1AC10, 1AC1C, 1AC38, 1AC58);
    RCALL(F_AUDIO, 1AC60);
    LOAD(RA, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Round step 4 ------------------------------------------------------------ */

enum {
    C_1AC70 = PSX_KSPAN(0x1AC70, 0x1AC84, 0),
    C_1AC84 = PSX_KSPAN(0x1AC84, 0x1ACA0, 1),
    C_1ACA0 = PSX_KSPAN(0x1ACA0, 0x1ACA8, 1),
    C_1ACA8 = PSX_KSPAN(0x1ACA8, 0x1ACC4, 1),
    C_1ACC4 = PSX_KSPAN(0x1ACC4, 0x1ACCC, 0),
    C_1ACCC = PSX_KSPAN(0x1ACCC, 0x1ACE8, 0),
    C_1ACE8 = PSX_KSPAN(0x1ACE8, 0x1ACEC, 0),
    C_1ACEC = PSX_KSPAN(0x1ACEC, 0x1ACF8, 1),
    C_1ACF8 = PSX_KSPAN(0x1ACF8, 0x1AD14, 1),
    C_1AD14 = PSX_KSPAN(0x1AD14, 0x1AD34, 1),
    C_1AD34 = PSX_KSPAN(0x1AD34, 0x1AD3C, 0),
    C_1AD3C = PSX_KSPAN(0x1AD3C, 0x1AD60, 3),
};

/* The loading card and the announcement of character 0; announce index 0,
 * step 5. */
PSX_ROUTINE(func_8001AC70) {
    PSX_ENTER(func_8001AC70);
    BLOCK(1AC70);
    SP -= 24u;
    SAVE(16u, S0, 1AC74);
    S0 = A0;
    SAVE(20u, RA, 1AC7C);
    RCALL(R_LOADING_CARD, 1AC84);
    V1 = SIDE(0u);
    ANNOUNCE_RULE(1ACA0, 1ACA8, 1ACC4, 1ACCC, 1ACE8, 1ACEC, 1ACF8, 1AD14, 1AD34);
    RCALL(F_AUDIO, 1AD3C);
    SH(S0 + P_SUB, 0u, 1AD3C);
    V0 = LHU(S0 + P_STEP) + 1u;
    SH(S0 + P_STEP, V0, 1AD48);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Round step 5 ------------------------------------------------------------ */

enum {
    C_1AD60 = PSX_KSPAN(0x1AD60, 0x1AD74, 0),
    C_1AD74 = PSX_KSPAN(0x1AD74, 0x1AD80, 0),
    C_1AD80 = PSX_KSPAN(0x1AD80, 0x1AD88, 0),
    C_1AD88 = PSX_KSPAN(0x1AD88, 0x1AD94, 0),
    C_1AD94 = PSX_KSPAN(0x1AD94, 0x1ADBC, 3),
    C_1ADBC = PSX_KSPAN(0x1ADBC, 0x1ADE8, 1),
    C_1ADE8 = PSX_KSPAN(0x1ADE8, 0x1ADF0, 0),
    C_1ADF0 = PSX_KSPAN(0x1ADF0, 0x1ADF8, 0),
    C_1ADF8 = PSX_KSPAN(0x1ADF8, 0x1AE14, 1),
    C_1AE14 = PSX_KSPAN(0x1AE14, 0x1AE18, 0),
    C_1AE18 = PSX_KSPAN(0x1AE18, 0x1AE34, 1),
    C_1AE34 = PSX_KSPAN(0x1AE34, 0x1AE38, 0),
    C_1AE38 = PSX_KSPAN(0x1AE38, 0x1AE44, 0),
    C_1AE44 = PSX_KSPAN(0x1AE44, 0x1AE60, 2),
    C_1AE60 = PSX_KSPAN(0x1AE60, 0x1AE68, 0),
    C_1AE68 = PSX_KSPAN(0x1AE68, 0x1AE90, 1),
    C_1AE90 = PSX_KSPAN(0x1AE90, 0x1AE98, 0),
    C_1AE98 = PSX_KSPAN(0x1AE98, 0x1AEA8, 1),
    C_1AEA8 = PSX_KSPAN(0x1AEA8, 0x1AEBC, 2),
};

/* The loading card and the marker; each frame the loader is idle the
 * announce index moves on and that character is announced, until the index
 * reaches the character count: then step 6. */
PSX_ROUTINE(func_8001AD60) {
    PSX_ENTER(func_8001AD60);
    BLOCK(1AD60);
    SP -= 32u;
    SAVE(24u, S0, 1AD64);
    S0 = A0;
    SAVE(28u, RA, 1AD6C);
    RCALL(R_LOADING_CARD, 1AD74);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1AD80);
    RCALL(F_LOADER_STATUS, 1AD88);
    V0 &= 0xFFu;
    RIF(V0 != 0u, 1AEA8, 1AD94);
    RBLOCK(1AD94);
    V0 = LHU(S0 + P_SUB) + 1u;
    SH(S0 + P_SUB, V0, 1AD9C);
    V1 = LHU(S0 + P_SUB);
    V0 = LBU(S0 + P_COUNT);
    RIF(!(V1 < V0), 1AE98, 1ADBC);
    RBLOCK(1ADBC);
    V1 = SIDE(V1);
    V0 = LB(V1 + 0x15u);
    RIF(V0 != 14u, 1ADF8, 1ADE8);
    RBLOCK(1ADE8);
    A0 = TYPE14_ANNOUNCEMENT;
    RCALL(F_AUDIO, 1ADF0);
    RGOTO(1AEA8);
    RBLOCK(1ADF8);
    A1 = LBU(V1 + 0x16u);
    A2 = 0;
    RBLOCK(1AE14);
    RBLOCK(1AE18);
    V0 = LBU(NAME_TABLE + A2);
    RIF(V0 == A1, 1AE38, 1AE34);
    RBLOCK(1AE34);
    A2 += 1u;
    RGOTO(1AE18);
    RBLOCK(1AE38);
    RIF(!(A2 < 14u), 1AE68, 1AE44);
    RBLOCK(1AE44);
    V0 = 5u * A2 + LBU(V1 + 0x17u);
    A0 = LHU(ANNOUNCEMENTS + 2u * V0);
    RCALL(F_AUDIO, 1AE60);
    RGOTO(1AEA8);
    RBLOCK(1AE68);
    A0 = LHU(LATE_ANNOUNCEMENTS + 2u * A2);
    RCALL(F_AUDIO, 1AE90);
    RGOTO(1AEA8);
    RBLOCK(1AE98);
    V0 = LHU(S0 + P_STEP) + 1u;
    SH(S0 + P_STEP, V0, 1AEA0);
    RBLOCK(1AEA8);
    LOAD(RA, 28u);
    LOAD(S0, 24u);
    SP += 32u;
    RETURN();
}

/* ---- Round step 6 ------------------------------------------------------------ */

enum {
    C_1AEBC = PSX_KSPAN(0x1AEBC, 0x1AED0, 0),
    C_1AED0 = PSX_KSPAN(0x1AED0, 0x1AEDC, 0),
    C_1AEDC = PSX_KSPAN(0x1AEDC, 0x1AEE4, 0),
    C_1AEE4 = PSX_KSPAN(0x1AEE4, 0x1AEF0, 0),
    C_1AEF0 = PSX_KSPAN(0x1AEF0, 0x1AEF8, 0),
    C_1AEF8 = PSX_KSPAN(0x1AEF8, 0x1AF00, 0),
    C_1AF00 = PSX_KSPAN(0x1AF00, 0x1AF14, 2),
};

/* The card and marker until the loader is idle; then the loading task
 * starts again and the run-up goes back to step 1. */
PSX_ROUTINE(func_8001AEBC) {
    PSX_ENTER(func_8001AEBC);
    BLOCK(1AEBC);
    SP -= 24u;
    SAVE(16u, S0, 1AEC0);
    S0 = A0;
    SAVE(20u, RA, 1AEC8);
    RCALL(R_LOADING_CARD, 1AED0);
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 1AEDC);
    RCALL(F_LOADER_STATUS, 1AEE4);
    V0 &= 0xFFu;
    RIF(V0 != 0u, 1AF00, 1AEF0);
    RBLOCK(1AEF0);
    RCALL(R_LOADING_TASK_START, 1AEF8);
    SH(S0 + P_STEP, 1u, 1AEFC);
    RBLOCK(1AF00);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Round step 7: entrance ------------------------------------------------- */

enum {
    C_1AF14 = PSX_KSPAN(0x1AF14, 0x1AF28, 0),
    C_1AF28 = PSX_KSPAN(0x1AF28, 0x1AF30, 0),
    C_1AF30 = PSX_KSPAN(0x1AF30, 0x1AF48, 1),
    C_1AF48 = PSX_KSPAN(0x1AF48, 0x1AF58, 0),
    C_1AF58 = PSX_KSPAN(0x1AF58, 0x1AF64, 0),
    C_1AF64 = PSX_KSPAN(0x1AF64, 0x1AF74, 1),
    C_1AF74 = PSX_KSPAN(0x1AF74, 0x1AF7C, 0),
    C_1AF7C = PSX_KSPAN(0x1AF7C, 0x1AF84, 1),
    C_1AF84 = PSX_KSPAN(0x1AF84, 0x1AF8C, 0),
    C_1AF8C = PSX_KSPAN(0x1AF8C, 0x1AF98, 0),
    C_1AF98 = PSX_KSPAN(0x1AF98, 0x1AFA0, 0),
    C_1AFA0 = PSX_KSPAN(0x1AFA0, 0x1AFB0, 1),
    C_1AFB0 = PSX_KSPAN(0x1AFB0, 0x1AFB8, 0),
    C_1AFB8 = PSX_KSPAN(0x1AFB8, 0x1AFCC, 0),
    C_1AFCC = PSX_KSPAN(0x1AFCC, 0x1AFE0, 0),
    C_1AFE0 = PSX_KSPAN(0x1AFE0, 0x1AFF0, 0),
    C_1AFF0 = PSX_KSPAN(0x1AFF0, 0x1B004, 0),
    C_1B004 = PSX_KSPAN(0x1B004, 0x1B014, 0),
    C_1B014 = PSX_KSPAN(0x1B014, 0x1B028, 0),
    C_1B028 = PSX_KSPAN(0x1B028, 0x1B048, 1),
    C_1B048 = PSX_KSPAN(0x1B048, 0x1B060, 1),
    C_1B060 = PSX_KSPAN(0x1B060, 0x1B074, 0),
    C_1B074 = PSX_KSPAN(0x1B074, 0x1B088, 1),
    C_1B088 = PSX_KSPAN(0x1B088, 0x1B0BC, 2),
    C_1B0BC = PSX_KSPAN(0x1B0BC, 0x1B0C8, 1),
    C_1B0C8 = PSX_KSPAN(0x1B0C8, 0x1B0DC, 2),
};

#define R1_HEIGHT 0x800DB200u
#define R1_FIRST_WORD 0x800DB1E4u

/* Character 1 drops to the ground, the overlay fades in over ten frames,
 * the two text lines stay for 120 frames or until the confirm bit, the
 * overlay fades out, and the ready countdown follows. The announce index is
 * the stage counter, the step countdown the overlay's level. */
PSX_ROUTINE(func_8001AF14) {
    PSX_ENTER(func_8001AF14);
    BLOCK(1AF14);
    SP -= 24u;
    SAVE(16u, S0, 1AF18);
    SAVE(20u, RA, 1AF1C);
    S0 = A0;
    RCALL(F_STAGE_PASS, 1AF28);
    RCALL(F_EFFECTS, 1AF30);
    V0 = LW(R1_HEIGHT);
    RIF(!SLT(V0, 0u), 1AF58, 1AF48);
    RBLOCK(1AF48);
    SW(R1_HEIGHT, V0 + 0x40u, 1AF4C);
    RGOTO(1AF64);
    RBLOCK(1AF58);
    SW(R1_HEIGHT, 0u, 1AF5C);
    RBLOCK(1AF64);
    SW(R1_FIRST_WORD, 0u, 1AF68);
    V1 = LHU(S0 + P_SUB);
    V0 = 1;
    RIF(V1 == V0, 1AFA0, 1AF74);
    RBLOCK(1AF74);
    RIF(!(V1 < 2u), 1AF8C, 1AF7C);
    RBLOCK(1AF7C);
    V0 = LW(R1_HEIGHT);
    RIF(V0 != 0u, 1B0BC, 1AF84);
    RBLOCK(1AF84);
    SH(S0 + P_SUB, 1u, 1AF84);
    RGOTO(1B0BC);
    RBLOCK(1AF8C);
    V0 = 2;
    RIF(V1 == V0, 1AFE0, 1AF98);
    RBLOCK(1AF98);
    RGOTO(1B074);
    RBLOCK(1AFA0);
    V0 = LW(S0 + P_COUNTDOWN) + 1u;
    SW(S0 + P_COUNTDOWN, V0, 1AFA8);
    RIF(V0 != 10u, 1B0BC, 1AFB0);
    RBLOCK(1AFB0);
    SW(FRAME_TIMER, 0x78u, 1AFB4);
    RBLOCK(1AFB8);
    V0 = 2;
    RBLOCK(1AFCC);
    SH(S0 + P_SUB, V0, 1AFCC);
    RGOTO(1B0BC);
    RBLOCK(1AFE0);
    A0 = 0x8007A058u;
    RCALL(F_GLYPH_COUNT, 1AFF0);
    A0 = V0;
    A1 = 0x26u;
    A2 = 0x13u;
    A3 = 0x100u;
    RCALL(F_TEXT_DRAW, 1B004);
    A0 = 0x8007A06Cu;
    RCALL(F_GLYPH_COUNT, 1B014);
    A0 = V0;
    A1 = 0x26u;
    A2 = 0x25u;
    A3 = 0x120u;
    RCALL(F_TEXT_DRAW, 1B028);
    V0 = LW(FRAME_TIMER) - 1u;
    SW(FRAME_TIMER, V0, 1B034);
    RIF(V0 == 0u, 1B060, 1B048);
    RBLOCK(1B048);
    V0 = LW(PAD_NEW(0)) & 0x40u;
    RIF(V0 == 0u, 1B0BC, 1B060);
    RBLOCK(1B060);
    SH(S0 + P_SUB, 3u, 1B064);
    RGOTO(1B0BC);
    RBLOCK(1B074);
    V0 = LW(S0 + P_COUNTDOWN) - 1u;
    SW(S0 + P_COUNTDOWN, V0, 1B07C);
    RIF(V0 != 0u, 1B0BC, 1B088);
    RBLOCK(1B088);
    V0 = LHU(MAIN_FLAGS) & 0xFFFDu;
    SH(MAIN_FLAGS, V0, 1B094);
    SW(S0 + P_COUNTDOWN, 0x3Cu, 1B09C);
    V0 = LBU(NEXT_HANDLER) & 0x7Fu;
    SB(PLAY_STAGE_HANDLER, V0, 1B0AC);
    SH(S0 + P_STEP, 3u, 1B0B4);
    RBLOCK(1B0BC);
    A0 = 0;
    A1 = LW(S0 + P_COUNTDOWN);
    RCALL(F_DARKEN, 1B0C8);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}
