/* The spinning push object: on a schedule of the round timer it wanders
 * the arena (new speeds and headings every 150 ticks, a stop at the end of
 * the round), or spins faster and faster inside the play area knocking
 * down the characters it touches; either way it pushes every record around
 * it, the objects with a third of the push. Only the entries are given:
 * call returns and loop heads are synthetic (../README.md), charges
 * estimates. */
#include "generated/game/objects/objects.h"

#define ROUND_TIMER 0x800DB0D8u
#define F_SPIN 0x80058130u
#define F_SET_LEVEL 0x8002F490u
#define F_KNOCK_DOWN 0x8002D1F8u
#define F_DRIFT 0x80044C54u

#define STOP_SOUND 0x10E2u
#define WANDER_SOUND 0x10E1u
#define KNOCK_SOUND 0x10E3u
#define PAST_THE_LINE 341u /* 30 degrees */
#define TOP_LEVEL 16u

/* A 56-byte frame: s0..s7 from sp+0x10, fp, ra. */
#define SPIN_OPEN(pc)          \
    SP -= 0x38u;               \
    SAVE(0x10u, S0, pc);       \
    SAVE(0x14u, S1, pc);       \
    SAVE(0x18u, S2, pc);       \
    SAVE(0x1Cu, S3, pc);       \
    SAVE(0x20u, S4, pc);       \
    SAVE(0x24u, S5, pc);       \
    SAVE(0x28u, S6, pc);       \
    SAVE(0x2Cu, S7, pc);       \
    SAVE(0x30u, FP, pc);       \
    SAVE(0x34u, RA, pc);       \
    S0 = A0;                   \
    S1 = A1
#define SPIN_CLOSE()     \
    LOAD(RA, 0x34u);     \
    LOAD(FP, 0x30u);     \
    LOAD(S7, 0x2Cu);     \
    LOAD(S6, 0x28u);     \
    LOAD(S5, 0x24u);     \
    LOAD(S4, 0x20u);     \
    LOAD(S3, 0x1Cu);     \
    LOAD(S2, 0x18u);     \
    LOAD(S1, 0x14u);     \
    LOAD(S0, 0x10u);     \
    SP += 0x38u

/* Bit 31 of the part's word +0x68 set: the timed mode. */
#define TIMED() SLT(LW(S1 + P_HIDE), 0)

/* ---- Per frame --------------------------------------------------------------------- */

enum { /* charges: func_80057DB4 */
    C_57DB4 = PSX_KCOST(18, 2),
    C_57DB8 = PSX_KCOST(3, 1),
    C_57DBC = PSX_KCOST(1, 0),
    C_57DC0 = PSX_KCOST(2, 0),
    C_57DC4 = PSX_KCOST(2, 0),
    C_57DC8 = PSX_KCOST(3, 0),
    C_57DCC = PSX_KCOST(1, 0),
    C_57DD0 = PSX_KCOST(12, 0),
    C_57DD4 = PSX_KCOST(8, 2),
    C_57DD8 = PSX_KCOST(4, 0),
    C_57DDC = PSX_KCOST(6, 2),
    C_57DE0 = PSX_KCOST(4, 0),
    C_57DE4 = PSX_KCOST(3, 0),
    C_57DE8 = PSX_KCOST(30, 10),
    C_57DEC = PSX_KCOST(12, 4),
};

/* s0 = O, s1 = P, s2 = the round timer, s3 = the facing, s4 = the record
 * number, s5 = the record, s6 = its part, s7 = the direction then the z
 * push, fp = the sine then the x push. The mode bit is read again for
 * every record, so a toggle in this call already changes the push. */
PSX_ROUTINE(func_80057DB4) {
    PSX_ENTER(func_80057DB4);
    BLOCK(57DB4);
    SPIN_OPEN(57DB4);
    if (LHU(PLAY_PHASE) >= 2u) {
        A0 = STOP_SOUND;
        SCALL(F_AUDIO, 57DB8);
        if (!TIMED()) {
            A0 = S0;
            SCALL(F_BLINK, 57DBC);
        }
        goto out;
    }
    S2 = LW(ROUND_TIMER);
    if (!TIMED()) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SPIN, 57DC0);
        goto push;
    }
    DIV(S2, 150u);
    MFLO(V0); /* k */
    MFHI(V1); /* m */
    if (V1 == 0) {
        if (SLT(S2, 2401u)) {
            A0 = S0;
            SCALL(F_BLINK, 57DC4);
        } else if ((V0 & 1u) == 0 && !SLT(S2, 3000u)) {
            A0 = STOP_SOUND;
            SCALL(F_AUDIO, 57DC8);
            SW(S0 + R_SPEED, 0, 57DC8);
        } else {
            if (!SLT(S2, 2850u)) {
                A0 = WANDER_SOUND;
                SCALL(F_AUDIO, 57DCC);
            }
            SCALL(F_RANDOM, 57DD0);
            DIV(V0, 24u);
            MFHI(V0);
            SW(S0 + R_SPEED, (V0 + 8u) << 16, 57DD0);
            SCALL(F_RANDOM, 57DD4);
            SW(S0 + R_HEADING, V0 & 0xFFFu, 57DD4);
        }
    }
    A0 = LH(S0 + R_HEADING);
    A1 = LH(S0 + R_YAW);
    A2 = 64u;
    SCALL(F_TURN_TOWARD, 57DD8);
    SH(S0 + R_YAW, V0, 57DD8);
    S3 = V0;
push:
    S4 = 0;
    S5 = RECORDS;
    SBLOCK(57DDC);
    S6 = LW(S5 + R_PART);
    if (TIMED()) {
        S7 = S3;
    } else {
        A0 = S0;
        A1 = S5;
        SCALL(F_HEADING_TO, 57DE0);
        S7 = (uint32_t)(int32_t)(int16_t)(V0 + PAST_THE_LINE);
    }
    A0 = S7;
    SCALL(F_SINE, 57DE4);
    FP = V0;
    A0 = S7;
    SCALL(F_COSINE, 57DE8);
    V1 = SRA(LW(S0 + R_SPEED), 12);
    MULT(FP, V1);
    MFLO(FP);
    MULT(V0, V1);
    MFLO(S7);
    if (S4 < 4u) {
        V0 = LH(S6 + P_STATE);
        if (V0 == 1u || V0 == 8u || !SLT(S4, LBU(CHAR_COUNT)) || LW(S5 + R_PARENT) != 0) goto next;
        SW(S6 + P_X, LW(S6 + P_X) + FP, 57DE8);
        SW(S6 + P_Z, LW(S6 + P_Z) + S7, 57DE8);
        if (LW(S5 + R_Y) == 0 && (FP != 0 || S7 != 0) && REMU_7(S2) == 0) {
            A0 = S5;
            SCALL(F_DRIFT, 57DEC);
        }
    } else {
        if (LH(S6 + P_STATE) == 0 || S6 == 0 || LW(S5 + R_PARENT) != 0) goto next;
        SW(S6 + P_VX, LW(S6 + P_VX) + DIVS_3(FP), 57DE8);
        SW(S6 + P_VZ, LW(S6 + P_VZ) + DIVS_3(S7), 57DE8);
    }
    SW(S5 + R_X, LH(S6 + P_IX), 57DEC);
    SW(S5 + R_Z, LH(S6 + P_IZ), 57DEC);
next:
    S4 += 1u;
    S5 += 0x80u;
    if (SLT(S4, 52u)) RGOTO(57DDC);
out:
    SPIN_CLOSE();
    RETURN();
}

/* ---- Spin step --------------------------------------------------------------------- */

enum { /* charges: func_80058130 */
    C_58130 = PSX_KCOST(16, 2),
    C_58134 = PSX_KCOST(22, 4),
    C_58138 = PSX_KCOST(6, 0),
    C_5813C = PSX_KCOST(7, 0),
    C_58140 = PSX_KCOST(3, 0),
    C_58144 = PSX_KCOST(4, 0),
    C_58148 = PSX_KCOST(4, 2),
    C_5814C = PSX_KCOST(8, 1),
    C_58150 = PSX_KCOST(10, 3),
    C_58154 = PSX_KCOST(14, 4),
    C_58158 = PSX_KCOST(3, 0),
    C_5815C = PSX_KCOST(6, 1),
};

/* Up one level (to 16) and 1.25 units of speed per level; moved along the
 * travel heading a little faster every 150 steps; out of the play area it
 * heads for the middle, inside it wanders up to 256 either way. While its
 * height is set it knocks down every character at the top level it
 * touches (but type 14). s2 = the speed then the character, s3 = the
 * heading. */
PSX_ROUTINE(func_80058130) {
    PSX_ENTER(func_80058130);
    BLOCK(58130);
    SPIN_OPEN(58130);
    V0 = LBU(S1 + P_SIZE);
    if (V0 < TOP_LEVEL) {
        A0 = S0;
        A1 = V0 + 1u;
        SCALL(F_SET_LEVEL, 58134);
    }
    V0 = LBU(S1 + P_SIZE);
    SW(S0 + R_SPEED, (V0 * 5u) << 14, 58134);
    V0 = DIVS_150(LH(S1 + P_COUNT));
    S2 = SRA((V0 << 18) + 0x200000u, 12);
    S3 = LH(S0 + R_HEADING);
    A0 = S3;
    SCALL(F_SINE, 58138);
    MULT(V0, 0u - S2);
    MFLO(V0);
    SW(S1 + P_VX, V0, 58138);
    A0 = S3;
    SCALL(F_COSINE, 5813C);
    MULT(V0, 0u - S2);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 5813C);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    SCALL(F_MOVE, 58140);
    A0 = S0;
    SCALL(F_OUTSIDE, 58144);
    if (V0 != 0) {
        A0 = LW(S0 + R_X);
        A1 = LW(S0 + R_Z);
        SCALL(F_ATAN2, 58148);
    } else {
        SCALL(F_RANDOM, 5814C);
        V0 = S3 - 256u + (V0 & 0x1FFu);
    }
    SW(S0 + R_HEADING, V0 & 0xFFFu, 5814C);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 1u, 5814C);
    SH(S0 + R_HEIGHT, LH(COLLISION_SIZES + 2u + LHU(S1 + P_TYPE) * 6u), 5814C);
    S2 = 0;
    if (!SLT(S2, LBU(CHAR_COUNT))) goto done;
    SBLOCK(58150);
    A0 = S0;
    A1 = RECORDS + (S2 << 7);
    SCALL(F_CONTACT, 58154);
    if (V0 != 0 && LBU(LW(RECORDS + (S2 << 7) + R_PART) + P_SIZE) == TOP_LEVEL &&
        LB(CHAR_SIDES + 24u * S2 + 0x15u) != 14u) {
        A0 = KNOCK_SOUND;
        SCALL(F_AUDIO, 58158);
        A0 = S0;
        A1 = S2;
        SCALL(F_KNOCK_DOWN, 5815C);
    }
    S2 += 1u;
    if (SLT(S2, LBU(CHAR_COUNT))) RGOTO(58150);
done:
    SH(S0 + R_HEIGHT, 0, 5815C);
    SPIN_CLOSE();
    RETURN();
}
