/* The end of a round (round phase 2): its driver, the result decision and
 * the settling frames (round-end steps 0 and 1), the winner camera and pose
 * (step 2) with the camera aim, and the pose step under the flashing light
 * (step 3) with the sector pass around the winner.
 *
 * The pose step and the camera aim are re-entered at every block start, of
 * which only their call returns are given: their other blocks have
 * synthetic addresses, and every branch checks interrupts. In the sector
 * pass, whose known blocks are only its call returns, the branches between
 * them are plain jumps: interrupts are checked at its calls and returns,
 * and its loop is bounded by the record count. */
#include "rounds.h"

/* ---- Round-end driver ------------------------------------------------------- */

enum {
    C_1B5A4 = PSX_KSPAN(0x1B5A4, 0x1B5D0, 2),
    C_1B5D0 = PSX_KSPAN(0x1B5D0, 0x1B5E0, 0),
    C_1B5E0 = PSX_KSPAN(0x1B5E0, 0x1B5F0, 1),
    C_1B5F0 = PSX_KSPAN(0x1B5F0, 0x1B608, 0),
    C_1B608 = PSX_KSPAN(0x1B608, 0x1B61C, 2),
    C_1B61C = PSX_KSPAN(0x1B61C, 0x1B63C, 0),
    C_1B63C = PSX_KSPAN(0x1B63C, 0x1B640, 0),
    C_1B640 = PSX_KSPAN(0x1B640, 0x1B65C, 1),
    C_1B65C = PSX_KSPAN(0x1B65C, 0x1B664, 0),
    C_1B664 = PSX_KSPAN(0x1B664, 0x1B66C, 0),
    C_1B66C = PSX_KSPAN(0x1B66C, 0x1B674, 0),
    C_1B674 = PSX_KSPAN(0x1B674, 0x1B67C, 0),
    C_1B67C = PSX_KSPAN(0x1B67C, 0x1B688, 0),
    C_1B688 = PSX_KSPAN(0x1B688, 0x1B698, 0),
    C_1B698 = PSX_KSPAN(0x1B698, 0x1B6B0, 3),
};

/* The blinking pair on round-end steps 2 and 3, the round-end step read at
 * entry, the scene passes, and the characters' first words cleared. */
PSX_ROUTINE(func_8001B5A4) {
    PSX_ENTER(func_8001B5A4);
    BLOCK(1B5A4);
    SP -= 32u;
    SAVE(16u, S0, 1B5A8);
    S0 = A0;
    SAVE(24u, RA, 1B5B0);
    SAVE(20u, S1, 1B5B4);
    V0 = LW(FRAME_COUNTER);
    S1 = LHU(S0 + P_STEP);
    V0 &= 0x10u;
    RIF(V0 == 0u, 1B640, 1B5D0);
    RBLOCK(1B5D0);
    V0 = S1 - 2u;
    RIF(!(V0 < 2u), 1B640, 1B5E0);
    RBLOCK(1B5E0);
    V0 = LW(S0 + P_TIMER);
    A0 = 0x800796F0u;
    RIF(V0 != 0u, 1B608, 1B5F0);
    RBLOCK(1B5F0);
    A0 = 0x80079744u;
    RBLOCK(1B608);
    A2 = OT_A_FIRST();
    RBLOCK(1B61C);
    A1 = 2;
    RCALL(F_SPRITES, 1B63C);
    RBLOCK(1B640);
    V0 = LW(END_STEP_TABLE + 4u * S1);
    A0 = S0;
    RCALL(V0, 1B65C);
    RCALL(F_OBJECT_UPDATE, 1B664);
    RCALL(F_CONTACTS, 1B66C);
    A0 = S0;
    RCALL(R_CLAMP, 1B674);
    RCALL(F_EFFECTS, 1B67C);
    SW(REC(3u), 0u, 1B680);
    SW(REC(2u), 0u, 1B684);
    RBLOCK(1B688);
    SW(REC(1u), 0u, 1B68C);
    SW(REC(0u), 0u, 1B694);
    RBLOCK(1B698);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Round-end step 0: the winner --------------------------------------- */

enum {
    C_1B6B0 = PSX_KSPAN(0x1B6B0, 0x1B6D8, 1),
    C_1B6D8 = PSX_KSPAN(0x1B6D8, 0x1B6E8, 0),
    C_1B6E8 = PSX_KSPAN(0x1B6E8, 0x1B6F8, 0),
    C_1B6F8 = PSX_KSPAN(0x1B6F8, 0x1B704, 0),
    C_1B704 = PSX_KSPAN(0x1B704, 0x1B70C, 0),
    C_1B70C = PSX_KSPAN(0x1B70C, 0x1B714, 0),
    C_1B714 = PSX_KSPAN(0x1B714, 0x1B724, 0),
    C_1B724 = PSX_KSPAN(0x1B724, 0x1B73C, 1),
    C_1B73C = PSX_KSPAN(0x1B73C, 0x1B754, 1),
    C_1B754 = PSX_KSPAN(0x1B754, 0x1B760, 0),
    C_1B760 = PSX_KSPAN(0x1B760, 0x1B770, 1),
    C_1B770 = PSX_KSPAN(0x1B770, 0x1B790, 2),
    C_1B790 = PSX_KSPAN(0x1B790, 0x1B7A8, 2),
    C_1B7A8 = PSX_KSPAN(0x1B7A8, 0x1B7AC, 0),
    C_1B7AC = PSX_KSPAN(0x1B7AC, 0x1B7B8, 0),
    C_1B7B8 = PSX_KSPAN(0x1B7B8, 0x1B7C0, 0),
    C_1B7C0 = PSX_KSPAN(0x1B7C0, 0x1B7C4, 0),
    C_1B7C4 = PSX_KSPAN(0x1B7C4, 0x1B7E8, 0),
    C_1B7E8 = PSX_KSPAN(0x1B7E8, 0x1B7F0, 0),
    C_1B7F0 = PSX_KSPAN(0x1B7F0, 0x1B804, 1),
    C_1B804 = PSX_KSPAN(0x1B804, 0x1B820, 1),
    C_1B820 = PSX_KSPAN(0x1B820, 0x1B83C, 4),
};

#define THIRD_UNITS_REFILL 0x80078CECu

/* The winner, once: against a type-14 opponent in side entry 1 simply
 * whether it is still in (characters 2 and 3 let go and released, the
 * count 2); otherwise the best ratio (+4 x 256) / +2 by its signed low 16
 * bits, the lower index on a tie, 0xFF when none is above 0. */
PSX_ROUTINE(func_8001B6B0) {
    PSX_ENTER(func_8001B6B0);
    BLOCK(1B6B0);
    SP -= 40u;
    SAVE(24u, S2, 1B6B4);
    S2 = A0;
    SAVE(32u, RA, 1B6BC);
    SAVE(20u, S1, 1B6C0);
    SAVE(16u, S0, 1B6C4);
    V0 = LB(SIDE_TYPE(1u));
    V1 = 14;
    RIF(V0 != V1, 1B73C, 1B6D8);
    RBLOCK(1B6D8);
    SB(S2 + P_COUNT, 2u, 1B6DC);
    SB(PLAY + P_UNITS3 + 1u, 0u, 1B6E0);
    SB(PLAY + P_UNITS3, 0u, 1B6E4);
    RBLOCK(1B6E8);
    S0 = REC(2u);
    S1 = 2;
    RBLOCK(1B6F8);
    RBLOCK(1B704);
    A0 = S0;
    RCALL(F_LET_GO, 1B70C);
    A0 = S0;
    RCALL(F_RELEASE, 1B714);
    S1 += 1u;
    S0 += 0x80u;
    RIF(SLT(S1, 4u), 1B6F8, 1B724);
    RBLOCK(1B724);
    V0 = LH(SIDE(1u) + 4u);
    SB(S2 + P_WINNER, V0 != 0u, 1B730);
    RGOTO(1B804);
    RBLOCK(1B73C);
    SB(S2 + P_WINNER, 0xFFu, 1B740);
    V0 = LBU(S2 + P_COUNT);
    RIF(V0 == 0u, 1B804, 1B754);
    RBLOCK(1B754);
    S1 = 0;
    S0 = 0;
    RBLOCK(1B760);
    V0 = LB(PLAY + P_UNITS3 + S1);
    RIF(!SLT(V0, 0u), 1B790, 1B770);
    RBLOCK(1B770);
    V0 = LBU(THIRD_UNITS_REFILL + LBU(PLAY + P_SLOTS_LEFT));
    SB(PLAY + P_UNITS3 + S1, V0, 1B788);
    RBLOCK(1B790);
    V1 = SIDE(S1);
    A0 = LH(V1 + 4u) << 8;
    A1 = LH(V1 + 2u);
    PSX_DIV(A0, A1);
    RBLOCK(1B7A8);
    RBLOCK(1B7AC);
    RBLOCK(1B7B8);
    RBLOCK(1B7C0);
    RBLOCK(1B7C4);
    PSX_MFLO(4);
    RIF(!SLT(SX16(S0), SX16(A0)), 1B7F0, 1B7E8);
    RBLOCK(1B7E8);
    S0 = A0;
    SB(S2 + P_WINNER, S1, 1B7EC);
    RBLOCK(1B7F0);
    S1 += 1u;
    V0 = LBU(S2 + P_COUNT);
    RIF(SLT(S1, V0), 1B760, 1B804);
    RBLOCK(1B804);
    SW(S2 + P_COUNTDOWN, 0x3Cu, 1B808);
    V0 = LHU(S2 + P_STEP) + 1u;
    SH(S2 + P_STEP, V0, 1B814);
    A0 = 7;
    RCALL(F_AUDIO, 1B820);
    LOAD(RA, 32u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

/* ---- Round-end step 1: settling ----------------------------------------- */

enum {
    C_1B83C = PSX_KSPAN(0x1B83C, 0x1B870, 1),
    C_1B870 = PSX_KSPAN(0x1B870, 0x1B884, 0),
    C_1B884 = PSX_KSPAN(0x1B884, 0x1B88C, 0),
    C_1B88C = PSX_KSPAN(0x1B88C, 0x1B8A0, 2),
    C_1B8A0 = PSX_KSPAN(0x1B8A0, 0x1B8B0, 1),
    C_1B8B0 = PSX_KSPAN(0x1B8B0, 0x1B8D8, 2),
    C_1B8D8 = PSX_KSPAN(0x1B8D8, 0x1B8EC, 0),
    C_1B8EC = PSX_KSPAN(0x1B8EC, 0x1B8F4, 0),
    C_1B8F4 = PSX_KSPAN(0x1B8F4, 0x1B904, 1),
    C_1B904 = PSX_KSPAN(0x1B904, 0x1B90C, 0),
    C_1B90C = PSX_KSPAN(0x1B90C, 0x1B910, 0),
    C_1B910 = PSX_KSPAN(0x1B910, 0x1B920, 1),
    C_1B920 = PSX_KSPAN(0x1B920, 0x1B930, 1),
    C_1B930 = PSX_KSPAN(0x1B930, 0x1B944, 1),
    C_1B944 = PSX_KSPAN(0x1B944, 0x1B958, 2),
    C_1B958 = PSX_KSPAN(0x1B958, 0x1B960, 0),
    C_1B960 = PSX_KSPAN(0x1B960, 0x1B974, 1),
    C_1B974 = PSX_KSPAN(0x1B974, 0x1B97C, 0),
    C_1B97C = PSX_KSPAN(0x1B97C, 0x1B990, 1),
    C_1B990 = PSX_KSPAN(0x1B990, 0x1B9A0, 1),
    C_1B9A0 = PSX_KSPAN(0x1B9A0, 0x1B9B8, 1),
    C_1B9B8 = PSX_KSPAN(0x1B9B8, 0x1B9C0, 0),
    C_1B9C0 = PSX_KSPAN(0x1B9C0, 0x1B9C8, 0),
    C_1B9C8 = PSX_KSPAN(0x1B9C8, 0x1B9DC, 1),
    C_1B9DC = PSX_KSPAN(0x1B9DC, 0x1B9E4, 0),
    C_1B9E4 = PSX_KSPAN(0x1B9E4, 0x1BA04, 1),
    C_1BA04 = PSX_KSPAN(0x1BA04, 0x1BA10, 1),
    C_1BA10 = PSX_KSPAN(0x1BA10, 0x1BA18, 1),
    C_1BA18 = PSX_KSPAN(0x1BA18, 0x1BA1C, 0),
    C_1BA1C = PSX_KSPAN(0x1BA1C, 0x1BA24, 0),
    C_1BA24 = PSX_KSPAN(0x1BA24, 0x1BA4C, 7),
};

/* 60 frames of the characters' own moves without input (type 14 settles
 * into state 5 or 7, others leave state 3 letting go), the winner turned
 * toward the centre while on the ground outside the demonstration; then
 * game mode 0xD after the type-14 round with rule bit 7 clear, else the
 * winner camera with a random view or, without a winner, step 3, and a
 * sound by whether the time ran out. */
PSX_ROUTINE(func_8001B83C) {
    PSX_ENTER(func_8001B83C);
    BLOCK(1B83C);
    SP -= 56u;
    SAVE(40u, S4, 1B840);
    SAVE(44u, S5, 1B844);
    SAVE(32u, S2, 1B848);
    S2 = A0;
    SAVE(48u, RA, 1B850);
    SAVE(36u, S3, 1B854);
    SAVE(28u, S1, 1B858);
    SAVE(24u, S0, 1B85C);
    V0 = LBU(S2 + P_COUNT);
    S3 = 0;
    RIF(V0 == 0u, 1B974, 1B870);
    RBLOCK(1B870);
    S1 = RECORDS;
    S4 = SIDES;
    S5 = SIDES + 0x15u;
    RBLOCK(1B884);
    A0 = S3;
    RCALL(F_ROUND_UPDATE, 1B88C);
    S0 = LW(S1 + 0x54u);
    V0 = LB(S5);
    V1 = 14;
    RIF(V0 != V1, 1B8F4, 1B8A0);
    RBLOCK(1B8A0);
    V0 = LH(S0 + 0x42u);
    RIF(V0 != 0u, 1B910, 1B8B0);
    RBLOCK(1B8B0);
    V0 = LH(SIDE(LBU(S1 + 0x60u)) + 4u);
    RIF(V0 != 0u, 1B8EC, 1B8D8);
    RBLOCK(1B8D8);
    SH(S0 + 0x50u, 0x1Fu, 1B8DC);
    SH(S0 + 0x42u, 5u, 1B8E4);
    RGOTO(1B910);
    RBLOCK(1B8EC);
    SH(S0 + 0x42u, 7u, 1B8F0);
    RGOTO(1B910);
    RBLOCK(1B8F4);
    V0 = LH(S0 + 0x42u);
    V1 = 3;
    RIF(V0 != V1, 1B910, 1B904);
    RBLOCK(1B904);
    A0 = S1;
    RCALL(F_LET_GO, 1B90C);
    SH(S0 + 0x42u, 0u, 1B90C);
    RBLOCK(1B910);
    V0 = LBU(S2 + P_WINNER);
    RIF(V0 != S3, 1B960, 1B920);
    RBLOCK(1B920);
    V0 = LW(S1 + 0x1Cu);
    RIF(V0 != 0u, 1B960, 1B930);
    RBLOCK(1B930);
    V1 = LW(GAME_MODE);
    V0 = 6;
    RIF(V1 == V0, 1B960, 1B944);
    RBLOCK(1B944);
    A0 = 0u - LW(S1 + 0x18u);
    A1 = 0u - LW(S1 + 0x20u);
    RCALL(F_ATAN2, 1B958);
    SW(S0 + 0x5Cu, V0 & 0xFFFu, 1B958);
    RBLOCK(1B960);
    S3 += 1u;
    S1 += 0x80u;
    S4 += 24u;
    S5 += 24u;
    V0 = LBU(S2 + P_COUNT);
    RIF(SLT(S3, V0), 1B884, 1B974);
    RBLOCK(1B974);
    RCALL(F_STAGE_PASS, 1B97C);
    V0 = LW(S2 + P_COUNTDOWN) - 1u;
    SW(S2 + P_COUNTDOWN, V0, 1B984);
    RIF(V0 != 0u, 1BA24, 1B990);
    RBLOCK(1B990);
    V1 = LBU(S2 + P_STAGE);
    V0 = 6;
    RIF(V1 != V0, 1B9C8, 1B9A0);
    RBLOCK(1B9A0);
    V0 = LBU(PLAY_RULE) & 0x80u;
    RIF(V0 != 0u, 1B9C8, 1B9B8);
    RBLOCK(1B9B8);
    A0 = 0xDu;
    RCALL(F_MODE_SET, 1B9C0);
    RGOTO(1BA24);
    RBLOCK(1B9C8);
    V0 = LBU(S2 + P_WINNER);
    RIF(!(V0 < 4u), 1BA04, 1B9DC);
    RBLOCK(1B9DC);
    RCALL(F_RANDOM, 1B9E4);
    SW(CAM_VIEW, V0 & 3u, 1B9EC);
    V0 = LHU(S2 + P_STEP) + 1u;
    RGOTO(1BA10);
    RBLOCK(1BA04);
    V0 = LHU(S2 + P_STEP) + 2u;
    RBLOCK(1BA10);
    SH(S2 + P_STEP, V0, 1BA10);
    V0 = LW(S2 + P_TIMER);
    A0 = 0x327u;
    RIF(V0 != 0u, 1BA1C, 1BA18);
    RBLOCK(1BA18);
    A0 = 0x326u;
    RBLOCK(1BA1C);
    RCALL(F_AUDIO, 1BA24);
    LOAD(RA, 48u);
    LOAD(S5, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 56u;
    RETURN();
}

/* ---- Round-end step 2: winner camera and pose -------------------------- */

enum {
    C_1BA4C = PSX_KSPAN(0x1BA4C, 0x1BA78, 1),
    C_1BA78 = PSX_KSPAN(0x1BA78, 0x1BA80, 0),
    C_1BA80 = PSX_KSPAN(0x1BA80, 0x1BA94, 1),
    C_1BA94 = PSX_KSPAN(0x1BA94, 0x1BA98, 0),
    C_1BA98 = PSX_KSPAN(0x1BA98, 0x1BAB8, 1),
    C_1BAB8 = PSX_KSPAN(0x1BAB8, 0x1BAD0, 8),
    C_1BAD0 = PSX_KSPAN(0x1BAD0, 0x1BAE0, 0),
    C_1BAE0 = PSX_KSPAN(0x1BAE0, 0x1BAF4, 0),
    C_1BAF4 = PSX_KSPAN(0x1BAF4, 0x1BAFC, 0),
    C_1BAFC = PSX_KSPAN(0x1BAFC, 0x1BB2C, 3),
    C_1BB2C = PSX_KSPAN(0x1BB2C, 0x1BB5C, 2),
    C_1BB5C = PSX_KSPAN(0x1BB5C, 0x1BB64, 0),
    C_1BB64 = PSX_KSPAN(0x1BB64, 0x1BB7C, 2),
    C_1BB7C = PSX_KSPAN(0x1BB7C, 0x1BB84, 0),
    C_1BB84 = PSX_KSPAN(0x1BB84, 0x1BB8C, 0),
    C_1BB8C = PSX_KSPAN(0x1BB8C, 0x1BB94, 0),
    C_1BB94 = PSX_KSPAN(0x1BB94, 0x1BBA0, 0),
    C_1BBA0 = PSX_KSPAN(0x1BBA0, 0x1BBA8, 0),
    C_1BBA8 = PSX_KSPAN(0x1BBA8, 0x1BBB0, 0),
    C_1BBB0 = PSX_KSPAN(0x1BBB0, 0x1BBB4, 0),
    C_1BBB4 = PSX_KSPAN(0x1BBB4, 0x1BBBC, 0),
    C_1BBBC = PSX_KSPAN(0x1BBBC, 0x1BBCC, 1),
    C_1BBCC = PSX_KSPAN(0x1BBCC, 0x1BBEC, 5),
};

/* The characters move without input while the camera aims at the winner
 * (a low button held on any pad snaps it); once there, the winner takes
 * the pose its pad's held bits 0x4 or 0x8 choose (type 14 its own), and
 * the step moves on. */
PSX_ROUTINE(func_8001BA4C) {
    PSX_ENTER(func_8001BA4C);
    BLOCK(1BA4C);
    SP -= 48u;
    SAVE(28u, S3, 1BA50);
    S3 = A0;
    SAVE(32u, RA, 1BA58);
    SAVE(24u, S2, 1BA5C);
    SAVE(20u, S1, 1BA60);
    SAVE(16u, S0, 1BA64);
    SB(PLAY_STAGE_HANDLER, 0u, 1BA68);
    V0 = LBU(S3 + P_COUNT);
    S0 = 0;
    RIF(V0 == 0u, 1BA94, 1BA78);
    RBLOCK(1BA78);
    A0 = S0;
    RCALL(F_ROUND_UPDATE, 1BA80);
    S0 += 1u;
    V0 = LBU(S3 + P_COUNT);
    RIF(SLT(S0, V0), 1BA78, 1BA94);
    RBLOCK(1BA94);
    RBLOCK(1BA98);
    S2 = REC(LBU(S3 + P_WINNER));
    RBLOCK(1BAB8);
    V1 = 0;
    for (A0 = 0; A0 < 8u; ++A0) V1 |= LW(PAD_HELD(A0));
    RBLOCK(1BAD0);
    A1 = (V1 & 0xFFu) != 0u;
    A0 = S2;
    RCALL(R_CAMERA_AIM, 1BAE0);
    S1 = V0;
    S0 = CAMERA;
    A0 = S0;
    RCALL(F_CAMERA_PLACE, 1BAF4);
    A0 = S0;
    RCALL(F_LIGHTS_AIM, 1BAFC);
    V0 = LBU(S3 + P_WINNER);
    S0 = LW(PAD_HELD(LBU(S3 + P_PORT + V0)));
    RIF((S1 & 0xFFFFu) == 0u, 1BBCC, 1BB2C);
    RBLOCK(1BB2C);
    V0 = LB(SIDE_TYPE(LBU(S2 + 0x60u)));
    V1 = 14;
    RIF(V0 != V1, 1BB64, 1BB5C);
    RBLOCK(1BB5C);
    A1 = 3;
    RGOTO(1BBB4);
    RBLOCK(1BB64);
    V0 = LW(S2 + 0x54u);
    V0 = LH(V0 + 0x42u);
    RIF(V0 != 0u, 1BBCC, 1BB7C);
    RBLOCK(1BB7C);
    RIF((S0 & 4u) == 0u, 1BB94, 1BB84);
    RBLOCK(1BB84);
    A0 = S2;
    A1 = 0x2Eu;
    RCALL(F_GLOBAL_MOTION, 1BB8C);
    RGOTO(1BBBC);
    RBLOCK(1BB94);
    RIF((S0 & 8u) == 0u, 1BBB0, 1BBA0);
    RBLOCK(1BBA0);
    A0 = S2;
    A1 = 0x2Fu;
    RCALL(F_GLOBAL_MOTION, 1BBA8);
    RGOTO(1BBBC);
    RBLOCK(1BBB0);
    A1 = 1;
    RBLOCK(1BBB4);
    A0 = S2;
    RCALL(F_OWN_MOTION, 1BBBC);
    V0 = LHU(S3 + P_STEP) + 1u;
    SH(S3 + P_STEP, V0, 1BBC4);
    RBLOCK(1BBCC);
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 48u;
    RETURN();
}

/* ---- Camera aim ------------------------------------------------------------ */

/* Only the entry and the call returns are given; the branches' blocks have
 * synthetic addresses and estimated charges. */
enum {
    C_1D904 = PSX_KSPAN(0x1D904, 0x1D968, 4),
    C_1D968 = PSX_KCOST(12, 2), /* the side entry's type */
    C_1D908 = PSX_KCOST(2, 0),  /* type 14's view */
    C_1D90C = PSX_KCOST(5, 1),  /* the view selector */
    C_1D910 = PSX_KCOST(3, 0),  /* the common view */
    C_1D914 = PSX_KCOST(10, 0), /* the view of type and selector */
    C_1D918 = PSX_KCOST(5, 0),  /* the cosine */
    C_1DA1C = PSX_KCOST(5, 0),
    C_1D91C = PSX_KCOST(1, 0),
    C_1D920 = PSX_KCOST(3, 0),
    C_1D924 = PSX_KCOST(1, 0),
    C_1D928 = PSX_KCOST(7, 1),
    C_1DA5C = PSX_KCOST(12, 0), /* x stored, the sine */
    C_1DA84 = PSX_KCOST(5, 0),
    C_1D92C = PSX_KCOST(1, 0),
    C_1D930 = PSX_KCOST(3, 0),
    C_1D934 = PSX_KCOST(1, 0),
    C_1D938 = PSX_KCOST(7, 1),
    C_1DAC8 = PSX_KCOST(14, 2), /* z stored, the distance */
    C_1DAF4 = PSX_KCOST(14, 2), /* the distance stored, the angle */
    C_1DB24 = PSX_KCOST(17, 3), /* the angle stored, the height */
    C_1D93C = PSX_KCOST(5, 0),  /* type 14's height */
    C_1DB84 = PSX_KCOST(2, 0),
    C_1D940 = PSX_KCOST(5, 0),  /* the height */
    C_1DBAC = PSX_KCOST(15, 3), /* the height stored, the heading */
    C_1DBF0 = PSX_KCOST(8, 0),  /* the heading stored */
    C_1D944 = PSX_KCOST(21, 2), /* the snap */
    C_1D948 = PSX_KCOST(14, 10), /* the result and the exit */
};

#define VIEW_TYPE14 0x8009DD00u
#define VIEW_COMMON 0x8009DCF8u
#define VIEWS 0x80078D0Cu

/* The reached flag in s1 after a value's update: kept (as 1) while the value
 * is at its goal, cleared otherwise. */
#define REACHED(value, goal) (S1 = ((value) == (goal)) ? (S1 & 1u) : 0u)

/* One axis of the target: 120 x the sine or cosine (trig) of the direction
 * in s0, rounded (a negative sum through 0x17FF) and made positive, is the
 * step of the target word toward goal; the blocks of the two branches are
 * b1 (the negative sum), b2 (the shift), b3 (the sign change) and b4. */
#define AIM_AXIS(trig, r_trig, target, goal, r_step, pc, b1, b2, b3, b4) \
    A0 = SX16(S0);                                                      \
    RCALL(trig, r_trig);                                                \
    V0 = 120u * V0;                                                     \
    V1 = V0 + 0x800u;                                                   \
    RIF(!SLT(V1, 0u), b2, b1);                                          \
    SBLOCK(b1);                                                         \
    V1 = V0 + 0x17FFu;                                                  \
    SBLOCK(b2);                                                         \
    V1 = (uint32_t)((int32_t)V1 >> 12);                                 \
    RIF(!SLT(V1, 0u), b4, b3);                                          \
    SBLOCK(b3);                                                         \
    V1 = 0u - V1;                                                       \
    SBLOCK(b4);                                                         \
    A0 = LH(target);                                                    \
    A1 = (goal);                                                        \
    A2 = SX16(V1);                                                      \
    RCALL(F_STEP_TOWARD, r_step);                                       \
    V0 = SX16(V0);                                                      \
    SW(target, V0, pc);                                                 \
    REACHED(V0, goal)

/* One frame's step of the camera block toward the view of character a0: the
 * target slides along the line to it (120 x |cos| and 120 x |sin| per frame),
 * distance, angle, height and heading approach the view chosen by type and
 * view selector; a1 != 0 takes the final view at once. v0 = 1 when all six
 * values are at their goals. */
PSX_ROUTINE(func_8001D904) {
    PSX_ENTER(func_8001D904);
    BLOCK(1D904);
    SP -= 80u;
    SAVE(60u, S5, 1D908);
    S5 = A0;
    SAVE(72u, FP, 1D910);
    FP = A1;
    SAVE(76u, RA, 1D918);
    SAVE(68u, S7, 1D91C);
    SAVE(64u, S6, 1D920);
    SAVE(56u, S4, 1D924);
    SAVE(52u, S3, 1D928);
    SAVE(48u, S2, 1D92C);
    SAVE(44u, S1, 1D930);
    SAVE(40u, S0, 1D934);
    S6 = LH(S5 + 0x18u);
    S7 = LH(S5 + 0x20u);
    S2 = CAMERA;
    A0 = LW(CAM_TARGET_Z) - S7;
    A1 = LW(CAM_TARGET_X) - S6;
    RCALL(F_ATAN2, 1D968);
    S0 = V0;
    V1 = LB(SIDE_TYPE(LBU(S5 + 0x60u)));
    RIF(V1 != 14u, 1D90C, 1D908);
    SBLOCK(1D908);
    S3 = VIEW_TYPE14;
    RGOTO(1D918);
    SBLOCK(1D90C);
    V0 = LW(CAM_VIEW);
    RIF(!SLT(2u, V0), 1D914, 1D910);
    SBLOCK(1D910);
    S3 = VIEW_COMMON;
    RGOTO(1D918);
    SBLOCK(1D914);
    S3 = VIEWS + 18u * V1 + 6u * V0;
    SBLOCK(1D918);
    S1 = 0xFFFFFFFFu;
    AIM_AXIS(F_COS, 1DA1C, CAM_TARGET_X, S6, 1DA5C, 1DA60, 1D91C, 1D920, 1D924, 1D928);
    AIM_AXIS(F_SIN, 1DA84, CAM_TARGET_Z, S7, 1DAC8, 1DACC, 1D92C, 1D930, 1D934, 1D938);
    A0 = LH(CAM_DISTANCE);
    A1 = LH(S3 + 4u);
    A2 = 0xC0u;
    RCALL(F_STEP_TOWARD, 1DAF4);
    V0 = SX16(V0);
    SW(CAM_DISTANCE, V0, 1DAF8);
    REACHED(V0, LH(S3 + 4u));
    A0 = LH(CAM_PITCH);
    A1 = LH(S3 + 2u);
    A2 = 0xAu;
    RCALL(F_STEP_TOWARD, 1DB24);
    V0 = SX16(V0);
    SW(CAM_PITCH, V0, 1DB28);
    REACHED(V0, LH(S3 + 2u));
    V1 = LB(SIDE_TYPE(LBU(S5 + 0x60u)));
    A0 = LH(CAM_TARGET_Y);
    RIF(V1 != 14u, 1D940, 1D93C);
    SBLOCK(1D93C);
    S4 = (uint32_t)-0x380;
    A1 = S4;
    A2 = 0x20u;
    RCALL(F_STEP_TOWARD, 1DB84);
    RGOTO(1DBAC);
    SBLOCK(1D940);
    S4 = (uint32_t)-0x1C2;
    A1 = S4;
    A2 = 0x10u;
    RCALL(F_STEP_TOWARD, 1DBAC);
    V0 = SX16(V0);
    SW(CAM_TARGET_Y, V0, 1DBB0);
    REACHED(V0, S4);
    S4 = (LH(S3) - LH(S5 + 0x5Au)) & 0xFFFu;
    A0 = S4;
    A1 = LH(CAM_YAW);
    A2 = 0x20u;
    RCALL(F_TURN_TOWARD, 1DBF0);
    V0 = SX16(V0);
    SW(CAM_YAW, V0, 1DBF4);
    REACHED(V0, S4);
    RIF(FP == 0u, 1D948, 1D944);
    SBLOCK(1D944);
    SW(CAM_TARGET_Z, S7, 1DC14);
    SW(CAM_TARGET_X, S6, 1DC1C);
    SW(CAM_TARGET_Y, (uint32_t)-0x1C2, 1DC28);
    SW(CAM_DISTANCE, LH(S3 + 4u), 1DC34);
    SW(CAM_YAW, SX16(S4), 1DC40);
    SW(CAM_PITCH, LH(S3 + 2u), 1DC4C);
    S1 = 1;
    SBLOCK(1D948);
    V0 = SX16(S1);
    LOAD(RA, 76u);
    LOAD(FP, 72u);
    LOAD(S7, 68u);
    LOAD(S6, 64u);
    LOAD(S5, 60u);
    LOAD(S4, 56u);
    LOAD(S3, 52u);
    LOAD(S2, 48u);
    LOAD(S1, 44u);
    LOAD(S0, 40u);
    SP += 80u;
    RETURN();
}

/* ---- Round-end step 3: poses -------------------------------------------- */

/* Only the entry and the call returns are given; every other block (the
 * loop heads and the branches' targets) has a synthetic address and an
 * estimated charge. The loops' steps are the call returns after their
 * calls, which the branches that skip a call reach too. */
enum {
    C_1BBEC = PSX_KSPAN(0x1BBEC, 0x1BC10, 0),
    C_1BC10 = PSX_KCOST(5, 0),
    C_1BBF0 = PSX_KCOST(4, 1),  /* pose loop head */
    C_1BBF4 = PSX_KCOST(5, 2),  /* first part node, state 6 test */
    C_1BBF8 = PSX_KCOST(2, 0),  /* round update */
    C_1BC58 = PSX_KCOST(2, 0),
    C_1BBFC = PSX_KCOST(4, 1),  /* winner test */
    C_1BC00 = PSX_KCOST(10, 1), /* type 14 test */
    C_1BC04 = PSX_KCOST(4, 1),  /* motion 47 test */
    C_1BC08 = PSX_KCOST(5, 1),  /* motion end bit test */
    C_1BC0C = PSX_KCOST(10, 0), /* 49 + i mod 3 */
    C_1BC14 = PSX_KCOST(2, 0),  /* the motion call */
    C_1BCDC = PSX_KCOST(4, 0),  /* next character */
    C_1BC18 = PSX_KCOST(21, 1), /* light 2 */
    C_1BD4C = PSX_KCOST(3, 0),
    C_1BC1C = PSX_KCOST(7, 1),  /* pad loop */
    C_1BC20 = PSX_KCOST(3, 0),  /* confirm test */
    C_1BC24 = PSX_KCOST(6, 1),  /* countdown */
    C_1BC28 = PSX_KCOST(3, 0),
    C_1BC2C = PSX_KCOST(4, 1),  /* display flag loop head */
    C_1BC30 = PSX_KCOST(5, 2),
    C_1BC34 = PSX_KCOST(2, 0),
    C_1BDD4 = PSX_KCOST(4, 0),
    C_1BC38 = PSX_KCOST(3, 0),
    C_1BC3C = PSX_KCOST(2, 0),  /* release loop */
    C_1BDFC = PSX_KCOST(5, 0),
    C_1BC40 = PSX_KCOST(2, 0),
    C_1BE14 = PSX_KCOST(8, 1),
    C_1BC44 = PSX_KCOST(8, 6),  /* the exit */
};

#define LIGHT2 0x800CE508u

/* The sector pass, the characters' end poses (the part in state 6 goes on
 * with its round update; winner and type 14 turn from motion 47 to 48 at
 * its end; the others take 0x31..0x33), light 2 flashing white on frame
 * counter values with bits 0, 1, 4, 5, 6 clear, and the wait for the
 * confirm bit on any pad or 120 frames; then display flags set, the object
 * records and list 3 released, and round-end step 4. */
PSX_ROUTINE(func_8001BBEC) {
    PSX_ENTER(func_8001BBEC);
    BLOCK(1BBEC);
    SP -= 56u;
    SAVE(0x28u, S2, 1BBF0);
    S2 = A0;
    SAVE(0x34u, RA, 1BBF8);
    SAVE(0x30u, S4, 1BBFC);
    SAVE(0x2Cu, S3, 1BC00);
    SAVE(0x24u, S1, 1BC04);
    SAVE(0x20u, S0, 1BC08);
    RCALL(R_SECTOR_PASS, 1BC10);
    S4 = MAIN;
    S0 = 0;
    S1 = RECORDS;
    SBLOCK(1BBF0);
    RIF(!SLT(S0, LBU(S2 + P_COUNT)), 1BC18, 1BBF4);
    SBLOCK(1BBF4);
    S3 = LW(S1 + 0x54u);
    RIF(LH(S3 + 0x42u) == 6u, 1BBF8, 1BBFC);
    SBLOCK(1BBF8);
    A0 = S0;
    RCALL(F_ROUND_UPDATE, 1BC58);
    RGOTO(1BCDC);
    SBLOCK(1BBFC);
    A0 = S1;
    RIF(LBU(S2 + P_WINNER) == S0, 1BC04, 1BC00);
    SBLOCK(1BC00);
    RIF(LB(SIDE_TYPE(S0)) != 14u, 1BC0C, 1BC04);
    SBLOCK(1BC04);
    RIF(LBU(S1 + 0x61u) != 47u, 1BCDC, 1BC08);
    SBLOCK(1BC08);
    A1 = 48u;
    RIF((LHU(S3 + 0x4Au) & 0x2000u) == 0u, 1BCDC, 1BC14);
    SBLOCK(1BC0C);
    A1 = 49u + REMS_3(S0);
    SBLOCK(1BC14);
    RCALL(F_GLOBAL_MOTION, 1BCDC);
    S0 += 1u;
    S1 += 0x80u;
    RGOTO(1BBF0);
    SBLOCK(1BC18);
    V0 = LW(FRAME_COUNTER);
    SW(LIGHT2 + 4u, 0u, 1BD18);
    SW(LIGHT2 + 0x14u, 100u, 1BD20);
    SW(LIGHT2 + 0x10u, 0u, 1BD24);
    V1 = (V0 & 0x73u) == 0u ? 0xFFu : 0u;
    SB(LIGHT2 + 0xEu, V1, 1BD34);
    SB(LIGHT2 + 0xDu, V1, 1BD38);
    SB(LIGHT2 + 0xCu, V1, 1BD3C);
    A0 = CAMERA;
    RCALL(F_LIGHTS_AIM, 1BD4C);
    V1 = 0;
    A0 = 0;
    SBLOCK(1BC1C);
    V1 |= LW(PAD_NEW(A0));
    A0 += 1u;
    RIF(A0 < 8u, 1BC1C, 1BC20);
    SBLOCK(1BC20);
    RIF((V1 & 0x40u) != 0u, 1BC28, 1BC24);
    SBLOCK(1BC24);
    V0 = LW(S2 + P_COUNTDOWN);
    SW(S2 + P_COUNTDOWN, V0 + 1u, 1BD88);
    RIF(SLT(V0, 120u), 1BC44, 1BC28);
    SBLOCK(1BC28);
    S0 = 0;
    S1 = RECORDS;
    SBLOCK(1BC2C);
    RIF(!SLT(S0, LBU(S2 + P_COUNT)), 1BC38, 1BC30);
    SBLOCK(1BC30);
    RIF(SLT(LW(LW(S1 + 0x54u) + 0x68u), 0u), 1BDD4, 1BC34);
    SBLOCK(1BC34);
    A0 = S1;
    RCALL(F_DISPLAY_FLIP, 1BDD4);
    S0 += 1u;
    S1 += 0x80u;
    RGOTO(1BC2C);
    SBLOCK(1BC38);
    S0 = 0;
    S1 = OBJECTS;
    SBLOCK(1BC3C);
    A0 = S1;
    RCALL(F_RELEASE, 1BDFC);
    S0 += 1u;
    S1 += 0x80u;
    RIF(SLT(S0, 48u), 1BC3C, 1BC40);
    SBLOCK(1BC40);
    A0 = 3;
    RCALL(F_RELEASE_LIST, 1BE14);
    SH(MAIN_FLAGS, 0u, 1BE18);
    SH(PLAY_SUB, 0u, 1BE20);
    V0 = LHU(S2 + P_STEP) + 1u;
    SH(S2 + P_STEP, V0, 1BE2C);
    SBLOCK(1BC44);
    LOAD(RA, 0x34u);
    LOAD(S4, 0x30u);
    LOAD(S3, 0x2Cu);
    LOAD(S2, 0x28u);
    LOAD(S1, 0x24u);
    LOAD(S0, 0x20u);
    SP += 56u;
    RETURN();
}

/* ---- Sector pass ------------------------------------------------------------ */

enum {
    C_1D0F4 = PSX_KSPAN(0x1D0F4, 0x1D19C, 6),
    C_1D19C = PSX_KSPAN(0x1D19C, 0x1D1E0, 2),
    C_1D1E0 = PSX_KSPAN(0x1D1E0, 0x1D1F0, 0),
    C_1D1F0 = PSX_KSPAN(0x1D1F0, 0x1D22C, 7),
    /* One record skipped before the angle is asked for. */
    C_SECTOR_SKIP = PSX_KCOST(8, 1),
};

/* While the camera's angle is at most 0x100 and time is left, every record
 * but the winner's with a part node, lying in the quarter turn around the
 * winner that turns with the camera's yaw, is released, or, when its part
 * has the keep bit 14, has its display flag set once. */
PSX_ROUTINE(func_8001D0F4) {
    PSX_ENTER(func_8001D0F4);
    BLOCK(1D0F4);
    SP -= 48u;
    SAVE(0x18u, S2, 1D0F8);
    SAVE(0x28u, RA, 1D0FC);
    SAVE(0x24u, S5, 1D100);
    SAVE(0x20u, S4, 1D104);
    SAVE(0x1Cu, S3, 1D108);
    SAVE(0x14u, S1, 1D10C);
    SAVE(0x10u, S0, 1D110);
    if (SLT(0x100u, LW(CAM_PITCH))) goto sector_return;
    if (LW(A0 + P_TIMER) == 0u) goto sector_return;
    S3 = REC(LBU(A0 + P_WINNER));
    S5 = LHU(CAM_YAW);
    S4 = 0;
    S2 = RECORDS;
    S1 = RECORDS + 0x63u;
sector_next:
    S0 = LW(S2 + 0x54u);
    if (S0 == 0u || S2 == S3) {
        PSX_BLOCK(C_SECTOR_SKIP);
        goto sector_step;
    }
    A0 = SX16(LHU(S2 + 0x18u) - LHU(S3 + 0x18u));
    A1 = SX16(LHU(S2 + 0x20u) - LHU(S3 + 0x20u));
    RCALL(F_ATAN2, 1D19C);
    if (((V0 + S5 - 0x600u) & 0xFFFu) > 0x400u) goto sector_step;
    if ((LHU(S0 + 0x4Au) & 0x4000u) == 0u) {
        A0 = S2;
        RCALL(F_RELEASE, 1D1F0);
        goto sector_step;
    }
    if (SLT(LW(S0 + 0x68u), 0u)) goto sector_step;
    A0 = S2;
    RCALL(F_DISPLAY_FLIP, 1D1E0);
    SB(S1, 0u, 1D1E0);
sector_step:
    S4 += 1u;
    S2 += 0x80u;
    S1 += 0x80u;
    if (SLT(S4, 52u)) goto sector_next;
sector_return:
    V0 = 0;
    LOAD(RA, 0x28u);
    LOAD(S5, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 48u;
    RETURN();
}
