/* The hit reaction of a kind-0x0E character, its knock-back with the
 * recovery decision, and the blinking countdown. */
#include "objects.h"

/* ---- Hit reaction ---------------------------------------------------------------------- */

enum { /* charges: func_80037034 */
    C_37034 = PSX_KSPAN(0x37034, 0x37060, 0),
    C_37060 = PSX_KSPAN(0x37060, 0x3707C, 1),
    C_3707C = PSX_KSPAN(0x3707C, 0x37098, 4),
    C_37098 = PSX_KSPAN(0x37098, 0x370AC, 1),
    C_370AC = PSX_KSPAN(0x370AC, 0x370B8, 1),
    C_370B8 = PSX_KSPAN(0x370B8, 0x370C8, 0),
    C_370C8 = PSX_KSPAN(0x370C8, 0x370DC, 0),
    C_370DC = PSX_KSPAN(0x370DC, 0x370EC, 0),
    C_370EC = PSX_KSPAN(0x370EC, 0x37104, 1),
    C_37104 = PSX_KSPAN(0x37104, 0x37114, 0),
    C_37114 = PSX_KSPAN(0x37114, 0x37118, 0),
    C_37118 = PSX_KSPAN(0x37118, 0x3711C, 0),
    C_3711C = PSX_KSPAN(0x3711C, 0x37130, 0),
    C_37130 = PSX_KSPAN(0x37130, 0x37148, 0),
    C_37148 = PSX_KSPAN(0x37148, 0x37164, 2),
    C_37164 = PSX_KSPAN(0x37164, 0x3716C, 2),
    C_3716C = PSX_KSPAN(0x3716C, 0x37180, 0),
    C_37180 = PSX_KSPAN(0x37180, 0x37190, 0),
    C_37190 = PSX_KSPAN(0x37190, 0x371D4, 8),
};

/* Character a1 is hit by object a0 (0 = none): sound 0x103E, knocked away
 * from the attacker (facing it with motion 4 when it is in front, facing
 * away with motion 5 when it is behind or missing), damage from the
 * attacker's side entry (5 from an attacker in state 7 or above, 0 without
 * one), then state 1, out of contact tests and movable by the push-apart.
 * s0 = record, s1 = attacker, s2 = part, s3 = number, s4 = motion. */
PSX_ROUTINE(func_80037034) {
    PSX_ENTER(func_80037034);
    BLOCK(37034);
    SP -= 0x28u;
    SAVE(0x10u, S0, 37034);
    SAVE(0x14u, S1, 37034);
    SAVE(0x18u, S2, 37034);
    SAVE(0x1Cu, S3, 37034);
    SAVE(0x20u, S4, 37034);
    SAVE(0x24u, RA, 37034);
    S1 = A0;
    S3 = A1;
    A0 = 0x103Eu;
    RCALL(F_AUDIO, 37060);
    S0 = RECORDS + (S3 << 7);
    S2 = LW(S0 + R_PART);
    RIF(S1 == 0, 370AC, 3707C);
    RBLOCK(3707C);
    A0 = LW(S0 + R_X) - LW(S1 + R_X);
    A1 = LW(S0 + R_Z) - LW(S1 + R_Z);
    RCALL(F_ATAN2, 37098);
    V1 = (LHU(S0 + R_YAW) - V0) & 0xFFFu;
    RGOTO(370B8);
    RBLOCK(370AC);
    V1 = 0x800u;
    V0 = LHU(S2 + P_ARG) + 0x800u;
    RBLOCK(370B8);
    RIF(V1 - 0x401u > 0x7FFu, 370DC, 370C8);
    RBLOCK(370C8);
    SH(S0 + R_YAW, (V0 + 0x800u) & 0xFFFu, 370D0);
    A1 = 0x800000u;
    S4 = 5u;
    RGOTO(370EC);
    RBLOCK(370DC);
    SH(S0 + R_YAW, V0 & 0xFFFu, 370E0);
    A1 = 0xFF800000u;
    S4 = 4u;
    RBLOCK(370EC);
    SW(S2 + P_VX, A1, 370EC);
    SW(S2 + P_ARG, LH(S0 + R_YAW), 370F8);
    RBLOCK(37104);
    SH(S0 + R_ROLL, 0, 37104);
    RBLOCK(37114);
    SH(S0 + R_ANGLES, 0, 37114);
    RBLOCK(37118);
    A0 = S0 + R_ANGLES;
    RBLOCK(3711C);
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 37130);
    A0 = S0;
    A1 = S4;
    RCALL(F_MOTION, 37148);
    A1 = 0;
    /* No attacker: no damage (nothing is read through address 0). */
    if (S1 == 0) RGOTO(37180);
    V0 = LH(LW(S1 + R_PART) + P_STATE);
    RIF(!SLT(V0, 7u), 3716C, 37164);
    RBLOCK(37164);
    A1 = LH(OBJ_SIDES + 2u + (LBU(S1 + R_INDEX) << 2));
    RGOTO(37180);
    RBLOCK(3716C);
    A1 = 5u;
    RBLOCK(37180);
    A0 = S3;
    RCALL(F_DAMAGE, 37190);
    SH(S2 + P_STATE, 1u, 37194);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 2u, 371A0);
    SH(S2 + P_DRAW, LHU(S2 + P_DRAW) & 0xFEFFu, 371AC);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Knock-back and recovery ------------------------------------------------------------ */

enum { /* charges: func_800371D4 */
    C_371D4 = PSX_KSPAN(0x371D4, 0x37214, 1),
    C_37214 = PSX_KSPAN(0x37214, 0x37224, 1),
    C_37224 = PSX_KSPAN(0x37224, 0x37234, 1),
    C_37234 = PSX_KSPAN(0x37234, 0x3723C, 0),
    C_3723C = PSX_KSPAN(0x3723C, 0x37240, 0),
    C_37240 = PSX_KSPAN(0x37240, 0x37248, 0),
    C_37248 = PSX_KSPAN(0x37248, 0x3725C, 1),
    C_3725C = PSX_KSPAN(0x3725C, 0x3726C, 1),
    C_3726C = PSX_KSPAN(0x3726C, 0x3728C, 3),
    C_3728C = PSX_KSPAN(0x3728C, 0x37290, 0),
    C_37290 = PSX_KSPAN(0x37290, 0x372A0, 0),
    C_372A0 = PSX_KSPAN(0x372A0, 0x372A4, 0),
    C_372A4 = PSX_KSPAN(0x372A4, 0x372B0, 0),
    C_372B0 = PSX_KSPAN(0x372B0, 0x372B8, 0),
    C_372B8 = PSX_KSPAN(0x372B8, 0x372BC, 0),
    C_372BC = PSX_KSPAN(0x372BC, 0x372E0, 0),
    C_372E0 = PSX_KSPAN(0x372E0, 0x372E4, 0),
    C_372E4 = PSX_KSPAN(0x372E4, 0x372F8, 1),
    C_372F8 = PSX_KSPAN(0x372F8, 0x37308, 1),
    C_37308 = PSX_KSPAN(0x37308, 0x3731C, 1),
    C_3731C = PSX_KSPAN(0x3731C, 0x37324, 1),
    C_37324 = PSX_KSPAN(0x37324, 0x37334, 0),
    C_37334 = PSX_KSPAN(0x37334, 0x37360, 0),
    C_37360 = PSX_KSPAN(0x37360, 0x37378, 1),
    C_37378 = PSX_KSPAN(0x37378, 0x37380, 0),
    C_37380 = PSX_KSPAN(0x37380, 0x37388, 0),
    C_37388 = PSX_KSPAN(0x37388, 0x37390, 0),
    C_37390 = PSX_KSPAN(0x37390, 0x373AC, 4),
};

/* Back to state 0 and out through the return. */
#define TO_STATE_ZERO_IF(cond, next)            \
    do {                                        \
        if (cond) {                             \
            SH(S1 + P_STATE, 0, 37378);         \
            RGOTO(37390);                       \
        }                                       \
        RGOTO(next);                            \
    } while (0)

/* A move along the knock-back with friction on the ground; on the ground
 * with the motion played out, the recovery: back in contact tests, the
 * quarters of the health reference lost (minus 1, at most 2) as the cast
 * action's repeat count, the recovery counter raised; then state 0 (under
 * a quarter lost, no health, play phase not 1), a split on every third and
 * every recovery after the sixth while at most three characters are in use,
 * else the cast action. s0 = record, s1 = part, s2 = side entry. */
PSX_ROUTINE(func_800371D4) {
    PSX_ENTER(func_800371D4);
    BLOCK(371D4);
    SP -= 0x20u;
    SAVE(0x10u, S0, 371D4);
    SAVE(0x14u, S1, 371D4);
    SAVE(0x18u, S2, 371D4);
    SAVE(0x1Cu, RA, 371D4);
    S0 = A0;
    S1 = A1;
    S2 = CHAR_SIDES + LBU(S0 + R_INDEX) * 24u;
    RCALL(F_MOVE_ALONG, 37214);
    V0 = LW(S0 + R_Y);
    RIF(V0 != 0, 37248, 37224);
    RBLOCK(37224);
    V1 = LW(S1 + P_VX);
    RIF(V1 == 0, 37248, 37234);
    RBLOCK(37234);
    RIF(!SLT(V1, 0u), 37240, 3723C);
    RBLOCK(3723C);
    SW(S1 + P_VX, V1 + 0x80000u, 3723C);
    RGOTO(37248);
    RBLOCK(37240);
    SW(S1 + P_VX, V1 - 0x80000u, 37244);
    RBLOCK(37248);
    V0 = LHU(S1 + P_DRAW) & 0x2000u;
    RIF(V0 == 0, 37390, 3725C);
    RBLOCK(3725C);
    V0 = LW(S0 + R_Y);
    RIF(V0 != 0, 37390, 3726C);
    RBLOCK(3726C);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFDu, 37274);
    T0 = LH(S2 + 0x02u);
    T1 = T0 - LH(S2 + 0x04u);
    RIF(!SLT(T0, 0u), 37290, 3728C);
    RBLOCK(3728C);
    T0 += 3u;
    RBLOCK(37290);
    T0 = SRA(T0, 2);
    DIV(T1, T0);
    DIV_CHECKS(T1, T0, 372A0, 372A4, 372B0, 372B8, 372BC);
    MFLO(V0);
    V0 -= 1u;
    SH(S1 + P_COUNT, V0, 372C4);
    RIF(SLT(SX16(V0), 3u), 372E4, 372E0);
    RBLOCK(372E0);
    SH(S1 + P_COUNT, 2u, 372E0);
    RBLOCK(372E4);
    T2 = LHU(S1 + P_COUNT2) + 1u;
    SH(S1 + P_COUNT2, T2, 372F0);
    RBLOCK(372F8);
    TO_STATE_ZERO_IF(SLT(LH(S1 + P_COUNT), 0u), 37308);
    RBLOCK(37308);
    TO_STATE_ZERO_IF(LH(S2 + 0x04u) == 0, 3731C);
    RBLOCK(3731C);
    TO_STATE_ZERO_IF(LHU(PLAY_PHASE) != 1u, 37324);
    RBLOCK(37324);
    T2 = SX16(T2);
    RIF(SLT(6u, T2), 37360, 37334);
    RBLOCK(37334);
    MULT(T2, 0x55555556u);
    MFHI(V0);
    V0 = T2 - (V0 - SRA(T2, 31)) * 3u;
    A0 = S0;
    A1 = S1;
    RIF(V0 != 0, 37388, 37360);
    RBLOCK(37360);
    V0 = LBU(CHAR_COUNT);
    A0 = S0;
    A1 = S1;
    RIF(V0 >= 4u, 37388, 37378);
    RBLOCK(37378);
    RCALL(0x80037BF0u, 37380);
    RGOTO(37390);
    RBLOCK(37388);
    RCALL(0x80037404u, 37390);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Blinking ----------------------------------------------------------------------------- */

enum { /* charges: func_800373AC */
    C_373AC = PSX_KSPAN(0x373AC, 0x373D0, 1),
    C_373D0 = PSX_KSPAN(0x373D0, 0x373D8, 0),
    C_373D8 = PSX_KSPAN(0x373D8, 0x373EC, 1),
    C_373EC = PSX_KSPAN(0x373EC, 0x37404, 3),
};

/* While the countdown is not 0: a blink, byte +0x63 cleared, one down.
 * s0 = record, s1 = part. */
PSX_ROUTINE(func_800373AC) {
    PSX_ENTER(func_800373AC);
    BLOCK(373AC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 373AC);
    SAVE(0x14u, S1, 373AC);
    SAVE(0x18u, RA, 373AC);
    S0 = A0;
    S1 = A1;
    V0 = LH(S1 + P_COUNT);
    RIF(V0 == 0, 373EC, 373D0);
    RBLOCK(373D0);
    RCALL(F_BLINK, 373D8);
    SB(S0 + R_TYPE_BYTE, 0, 373D8);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) - 1u, 373E4);
    RBLOCK(373EC);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
