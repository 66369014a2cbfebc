/* The cast action of a kind-0x0E character (start, each frame, the closing
 * motion) and the scatter and merge of split characters. Each takes a0 =
 * the character's record and a1 = its first part. */
#include "objects.h"

/* ---- Cast action ----------------------------------------------------------------------- */

enum { /* charges: func_80037404 */
    C_37404 = PSX_KSPAN(0x37404, 0x3741C, 0),
    C_3741C = PSX_KSPAN(0x3741C, 0x37424, 0),
    C_37424 = PSX_KSPAN(0x37424, 0x37444, 2),
};

/* Motion 1, sound 0x1170, state 6, phase 0. s0 = part. */
PSX_ROUTINE(func_80037404) {
    PSX_ENTER(func_80037404);
    BLOCK(37404);
    SP -= 0x18u;
    SAVE(0x10u, S0, 37404);
    SAVE(0x14u, RA, 37404);
    S0 = A1;
    A1 = 1u;
    RCALL(F_MOTION, 3741C);
    A0 = 0x1170u;
    RCALL(F_AUDIO, 37424);
    SH(S0 + P_STATE, 6u, 37428);
    SH(S0 + P_PHASE, 0, 3742C);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { /* charges: func_80037444 */
    C_37444 = PSX_KSPAN(0x37444, 0x37468, 1),
    C_37468 = PSX_KSPAN(0x37468, 0x37470, 0),
    C_37470 = PSX_KSPAN(0x37470, 0x37488, 0),
    C_37488 = PSX_KSPAN(0x37488, 0x3749C, 1),
    C_3749C = PSX_KSPAN(0x3749C, 0x374AC, 0),
    C_374AC = PSX_KSPAN(0x374AC, 0x374BC, 1),
    C_374BC = PSX_KSPAN(0x374BC, 0x374C4, 0),
    C_374C4 = PSX_KSPAN(0x374C4, 0x374CC, 0),
    C_374CC = PSX_KSPAN(0x374CC, 0x374D8, 0),
    C_374D8 = PSX_KSPAN(0x374D8, 0x374EC, 1),
    C_374EC = PSX_KSPAN(0x374EC, 0x374F4, 0),
    C_374F4 = PSX_KSPAN(0x374F4, 0x37508, 1),
    C_37508 = PSX_KSPAN(0x37508, 0x3751C, 1),
    C_3751C = PSX_KSPAN(0x3751C, 0x3752C, 1),
    C_3752C = PSX_KSPAN(0x3752C, 0x37540, 0),
    C_37540 = PSX_KSPAN(0x37540, 0x37548, 0),
    C_37548 = PSX_KSPAN(0x37548, 0x37558, 0),
    C_37558 = PSX_KSPAN(0x37558, 0x37564, 0),
    C_37564 = PSX_KSPAN(0x37564, 0x37568, 0),
    C_37568 = PSX_KSPAN(0x37568, 0x37580, 3),
};

/* Phase 0: turn toward the nearest other character by at most 0x80 and throw
 * the projectile at motion frame 5; phase 1: motion 2 once motion 1 has
 * played out; later: when the motion has played out, start again while the
 * repeat count lasts, else motion 3 and state 0. s0 = record, s1 = part. */
PSX_ROUTINE(func_80037444) {
    PSX_ENTER(func_80037444);
    BLOCK(37444);
    SP -= 0x28u;
    SAVE(0x18u, S0, 37444);
    SAVE(0x1Cu, S1, 37444);
    SAVE(0x20u, RA, 37444);
    S0 = A0;
    S1 = A1;
    V1 = LH(S1 + P_PHASE);
    RIF(V1 != 0, 374CC, 37468);
    RBLOCK(37468);
    RCALL(F_NEAREST, 37470);
    A0 = S0;
    A1 = RECORDS + (V0 << 7);
    RCALL(F_HEADING_TO, 37488);
    A0 = SX16(V0);
    A1 = LH(S0 + R_YAW);
    A2 = 0x80u;
    RCALL(F_TURN_TOWARD, 3749C);
    SH(S0 + R_YAW, V0, 3749C);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 374AC);
    V0 = LH(S1 + P_FRAME);
    A0 = S0;
    RIF(V0 != 5u, 37568, 374BC);
    RBLOCK(374BC);
    RCALL(0x8003783Cu, 374C4);
    RGOTO(374F4);
    RBLOCK(374CC);
    RIF(V1 != 1u, 37508, 374D8);
    RBLOCK(374D8);
    V0 = LHU(S1 + P_DRAW) & 0x2000u;
    A0 = S0;
    RIF(V0 == 0, 37568, 374EC);
    RBLOCK(374EC);
    A1 = 2u;
    RCALL(F_MOTION, 374F4);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 374FC);
    RGOTO(37568);
    RBLOCK(37508);
    V0 = LHU(S1 + P_DRAW) & 0x2000u;
    RIF(V0 == 0, 37568, 3751C);
    RBLOCK(3751C);
    V0 = LH(S1 + P_COUNT);
    A0 = S0;
    RIF(V0 == 0, 37558, 3752C);
    RBLOCK(3752C);
    SH(S1 + P_COUNT, V0 - 1u, 3752C);
    A1 = 1u;
    RCALL(F_MOTION, 37540);
    A0 = 0x1170u;
    RCALL(F_AUDIO, 37548);
    SH(S1 + P_STATE, 6u, 3754C);
    SH(S1 + P_PHASE, 0, 37554);
    RGOTO(37568);
    RBLOCK(37558);
    A1 = 3u;
    RCALL(F_MOTION, 37564);
    SH(S1 + P_STATE, 0, 37564);
    RBLOCK(37568);
    LOAD(RA, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x28u;
    RETURN();
}

enum { /* charges: func_80037580 */
    C_37580 = PSX_KSPAN(0x37580, 0x37590, 0),
    C_37590 = PSX_KSPAN(0x37590, 0x375A0, 1),
};

/* Motion 3 of record a0; v0 is the selector's. */
PSX_ROUTINE(func_80037580) {
    PSX_ENTER(func_80037580);
    BLOCK(37580);
    SP -= 0x18u;
    SAVE(0x10u, RA, 37580);
    A1 = 3u;
    RCALL(F_MOTION, 37590);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Scatter and merge ------------------------------------------------------------------- */

enum { /* charges: func_800375A0 */
    C_375A0 = PSX_KSPAN(0x375A0, 0x375BC, 0),
    C_375BC = PSX_KSPAN(0x375BC, 0x375CC, 0),
    C_375CC = PSX_KSPAN(0x375CC, 0x375DC, 1),
    C_375DC = PSX_KSPAN(0x375DC, 0x375E8, 0),
    C_375E8 = PSX_KSPAN(0x375E8, 0x375F8, 1),
    C_375F8 = PSX_KSPAN(0x375F8, 0x37600, 0),
    C_37600 = PSX_KSPAN(0x37600, 0x37604, 0),
    C_37604 = PSX_KSPAN(0x37604, 0x3761C, 1),
    C_3761C = PSX_KSPAN(0x3761C, 0x37624, 0),
    C_37624 = PSX_KSPAN(0x37624, 0x3763C, 1),
    C_3763C = PSX_KSPAN(0x3763C, 0x37644, 0),
    C_37644 = PSX_KSPAN(0x37644, 0x3765C, 3),
};

/* A blink and a move each frame; the first frame with the counter at 0 ends
 * the scatter (bit 31 of the part's draw word left clear, counter 240,
 * state 0), and record 1 reloads its extents and splits again while fewer
 * than four characters are in use. s0 = record, s1 = part. */
PSX_ROUTINE(func_800375A0) {
    PSX_ENTER(func_800375A0);
    BLOCK(375A0);
    SP -= 0x28u;
    SAVE(0x18u, S0, 375A0);
    SAVE(0x1Cu, S1, 375A0);
    SAVE(0x20u, RA, 375A0);
    S0 = A0;
    S1 = A1;
    RCALL(F_BLINK, 375BC);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE, 375CC);
    V0 = LH(S1 + P_COUNT);
    RIF(V0 == 0, 375E8, 375DC);
    RBLOCK(375DC);
    SH(S1 + P_COUNT, V0 - 1u, 375E0);
    RGOTO(37644);
    RBLOCK(375E8);
    V0 = LW(S1 + P_HIDE);
    A0 = S0;
    RIF(!SLT(V0, 0u), 37604, 375F8);
    RBLOCK(375F8);
    RCALL(F_BLINK, 37600);
    RBLOCK(37604);
    SH(S1 + P_COUNT, 0xF0u, 37608);
    SH(S1 + P_STATE, 0, 3760C);
    V0 = LBU(S0 + R_INDEX);
    A0 = S0;
    RIF(V0 != 1u, 37644, 3761C);
    RBLOCK(3761C);
    A1 = 0;
    RCALL(F_EXTENTS, 37624);
    V0 = LBU(CHAR_COUNT);
    A0 = S0;
    A1 = S1;
    RIF(V0 >= 4u, 37644, 3763C);
    RBLOCK(3763C);
    RCALL(0x80037BF0u, 37644);
    LOAD(RA, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x28u;
    RETURN();
}

enum { /* charges: func_8003765C */
    C_3765C = PSX_KSPAN(0x3765C, 0x37670, 0),
    C_37670 = PSX_KSPAN(0x37670, 0x37680, 0),
    C_37680 = PSX_KSPAN(0x37680, 0x37698, 1),
    C_37698 = PSX_KSPAN(0x37698, 0x376B0, 2),
    C_376B0 = PSX_KSPAN(0x376B0, 0x376C8, 2),
    C_376C8 = PSX_KSPAN(0x376C8, 0x376D0, 0),
    C_376D0 = PSX_KSPAN(0x376D0, 0x376E4, 1),
    C_376E4 = PSX_KSPAN(0x376E4, 0x376F8, 1),
    C_376F8 = PSX_KSPAN(0x376F8, 0x37700, 0),
    C_37700 = PSX_KSPAN(0x37700, 0x37714, 2),
};

/* A blink, a step toward character record 1 with its heading; on record 1's
 * x and z the record is released, and with records 2 and 3 both free the
 * character count returns to 2. s0 = record. */
PSX_ROUTINE(func_8003765C) {
    PSX_ENTER(func_8003765C);
    BLOCK(3765C);
    SP -= 0x18u;
    SAVE(0x10u, S0, 3765C);
    SAVE(0x14u, RA, 3765C);
    S0 = A0;
    RCALL(F_BLINK, 37670);
    A0 = S0;
    A1 = REC(1);
    RCALL(0x80039D08u, 37680);
    SH(S0 + R_YAW, LHU(REC(1) + R_YAW), 37688);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 37698);
    V1 = LW(S0 + R_X);
    V0 = LW(REC(1) + R_X);
    RIF(V1 != V0, 37700, 376B0);
    RBLOCK(376B0);
    V1 = LW(S0 + R_Z);
    V0 = LW(REC(1) + R_Z);
    A0 = S0;
    RIF(V1 != V0, 37700, 376C8);
    RBLOCK(376C8);
    RCALL(F_RELEASE, 376D0);
    V0 = LW(REC(2) + R_PART);
    RIF(V0 != 0, 37700, 376E4);
    RBLOCK(376E4);
    V0 = LW(REC(3) + R_PART);
    RIF(V0 != 0, 37700, 376F8);
    RBLOCK(376F8);
    SB(CHAR_COUNT, 2u, 376FC);
    RBLOCK(37700);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}
