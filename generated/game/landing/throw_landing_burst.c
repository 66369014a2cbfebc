/* The landing-burst throw (object state 8): the launch, forward and steeply
 * down without gravity, and the flight that bursts on the ground into three
 * fragments (kind 0) or five (other kinds, twice as large for kind 2 and
 * above 4) spread around the circle, the first back along the throw.
 * Fragments keep state 8 and come back here to the fragment update. Kind 3
 * becomes a drop trap that gives the first character touching it a status
 * for 240 frames; kind 4 a homing carrier that slides toward a target point
 * for 151 frames with a satellite circling it and striking characters, each
 * strike halving its hit value. Only the entries are given: call returns and
 * loop heads are synthetic (../README.md), charges are estimates. */
#include "generated/game/throws/throws.h"

#define F_TRAP_LAUNCH 0x800405C0u
#define F_TRAP 0x80040620u
#define F_CARRIER_LAUNCH 0x80040758u
#define F_CARRIER 0x800407F0u
#define F_FRAGMENT 0x800394ECu
#define F_FRAGMENT_UPDATE 0x8003974Cu
#define F_SHRINK 0x80039C70u

#define BURST_CODE 0xF5u
#define FRAGMENT_ENTRY 3u

/* A character's first part node and its side entry's status timer. */
#define CHAR_PART(i) (RECORDS + R_PART + 0x80u * (i))
#define STATUS_TIMER(i) (CHAR_SIDES + 24u * (i) + 0x14u)
#define STATUS_BIT 0x2000u

#define HIDDEN 0x80000000u

/* Frame of the routines that keep the record in s0, the part in s1 and
 * s2..s4 for their own values: saved registers from sp+0x18, ra above them,
 * the outgoing fifth and sixth arguments at sp+0x10 and sp+0x14. */
#define KEEP_OPEN(pc)        \
    SP -= 0x38u;             \
    SAVE(0x18u, S0, pc);     \
    SAVE(0x1Cu, S1, pc);     \
    SAVE(0x20u, S2, pc);     \
    SAVE(0x24u, S3, pc);     \
    SAVE(0x28u, S4, pc);     \
    SAVE(0x30u, RA, pc);     \
    S0 = A0;                 \
    S1 = A1
#define KEEP_CLOSE()   \
    LOAD(RA, 0x30u);   \
    LOAD(S4, 0x28u);   \
    LOAD(S3, 0x24u);   \
    LOAD(S2, 0x20u);   \
    LOAD(S1, 0x1Cu);   \
    LOAD(S0, 0x18u);   \
    SP += 0x38u

/* The part is still above its ground level. */
#define ABOVE_GROUND(rec, part) SLT(LH((part) + P_IY), 0u - LH((rec) + R_OFFSET))

/* A velocity word: the sine or cosine in v0 times the factor in `by`. */
#define TIMES(part, field, by, pc) \
    do {                           \
        MULT(V0, (by));            \
        MFLO(V0);                  \
        SW((part) + (field), V0, pc); \
    } while (0)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_40270 = PSX_KCOST(18, 1),
    C_40274 = PSX_KCOST(5, 0),
    C_40278 = PSX_KCOST(1, 0),
    C_4027C = PSX_KCOST(6, 0),
    C_40280 = PSX_KCOST(9, 0),
    C_40284 = PSX_KCOST(9, 6),
};

/* Kinds 3 and 4 have launches of their own (kind 4 with a sound of its
 * own); the others fly at 384 along the heading and 320 down, with a sprite
 * effect. s0 = record, s1 = part, s2 = heading, s3 = kind, s4 = thrower. */
PSX_ROUTINE(func_80040270) {
    PSX_ENTER(func_80040270);
    BLOCK(40270);
    KEEP_OPEN(40270);
    S4 = A2;
    S2 = A3;
    S3 = LW(SP + 0x48u);
    A0 = S3 == 4u ? 0x10ABu : 0x10A6u;
    SCALL(F_AUDIO, 40274);
    if (S3 == 3u || S3 == 4u) {
        SW(SP + 0x10u, S3, 40274);
        A0 = S0;
        A1 = S1;
        A2 = S4;
        A3 = S2;
        SCALL(S3 == 3u ? F_TRAP_LAUNCH : F_CARRIER_LAUNCH, 40278);
        goto out;
    }
    SW(S0 + R_SPEED, 0x1800000u, 40274);
    A0 = S2;
    SCALL(F_SINE, 4027C);
    SW(S1 + P_VX, 0u - (((V0 << 1) + V0) << 11), 4027C);
    A0 = S2;
    SCALL(F_COSINE, 40280);
    SW(S1 + P_VZ, 0u - (((V0 << 1) + V0) << 11), 40280);
    SW(S1 + P_VY, 0x1400000u, 40280);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 2u;
    SCALL(F_EFFECT, 40284);
out:
    KEEP_CLOSE();
    RETURN();
}

/* ---- Flight and burst ---------------------------------------------------------- */

enum {
    C_40388 = PSX_KCOST(18, 2),
    C_4038C = PSX_KCOST(1, 0),
    C_40390 = PSX_KCOST(4, 0),
    C_40394 = PSX_KCOST(1, 0),
    C_40398 = PSX_KCOST(4, 0),
    C_4039C = PSX_KCOST(8, 2),
    C_403A0 = PSX_KCOST(2, 0),
    C_403A4 = PSX_KCOST(18, 1),
    C_403A8 = PSX_KCOST(20, 8),
};

/* Kinds 3 and 4 go to their own routines, fragments to the fragment update
 * (kinds 0 and 1 leaving a trail on odd timer values); the flight moves
 * without gravity until it reaches its resting height, bursts there and
 * lets go, set down on the ground. s0 = record, s1 = part, s2 = kind,
 * s3 = fragment number, s4 = fragment count. */
PSX_ROUTINE(func_80040388) {
    PSX_ENTER(func_80040388);
    BLOCK(40388);
    KEEP_OPEN(40388);
    S2 = A2;
    if (S2 == 3u || S2 == 4u) {
        SCALL(S2 == 3u ? F_TRAP : F_CARRIER, 4038C);
        goto out;
    }
    if (LH(S1 + P_PHASE) != 0u) {
        if (SLT(S2, 2u) && (LHU(S1 + P_COUNT) & 1u) != 0u) {
            A0 = S0;
            A1 = BURST_CODE;
            A2 = 0u;
            SCALL(F_EFFECT2, 40390);
        }
        A0 = S0;
        A1 = S1;
        SCALL(F_FRAGMENT_UPDATE, 40394);
        goto out;
    }
    A0 = S0;
    A1 = S1;
    SCALL(F_ORIENT, 40398);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CONTACT, 4039C);
    if (ABOVE_GROUND(S0, S1)) goto out;
    A0 = S2 == 0u ? 0x10A7u : 0x10A8u;
    S4 = S2 == 0u ? 3u : 5u;
    SCALL(F_AUDIO, 403A0);
    S3 = 0u;
    SBLOCK(403A4);
    DIV(S3 << 12, S4);
    MFLO(V0);
    SW(SP + 0x10u, 0x1000000u, 403A4);
    SW(SP + 0x14u, 8u, 403A4);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = FRAGMENT_ENTRY;
    A3 = SX16((LHU(S0 + R_HEADING) + 0x800u) + V0);
    SCALL(F_FRAGMENT, 403A8);
    if (V0 != 0u) {
        if (!SLT(S2, 2u)) {
            V1 = LW(V0 + R_PART);
            SB(V1 + P_SIZE, LBU(V1 + P_SIZE) << 1, 403A8);
            V1 = LW(V0 + R_PART);
            SB(V1 + P_HALF, LBU(V1 + P_HALF) << 1, 403A8);
            DOUBLE_EXTENTS(V0, 403A8);
        }
        SW(LW(V0 + R_PART) + P_ARG, S2, 403A8);
    }
    S3 += 1u;
    if (SLT(S3, S4)) RGOTO(403A4);
    V0 = 0u - LH(S0 + R_OFFSET);
    SW(S0 + R_Y, V0, 403A8);
    SH(S1 + P_IY, V0, 403A8);
    LET_GO(S1, 403A8);
out:
    KEEP_CLOSE();
    RETURN();
}

/* ---- Drop trap (kind 3) -------------------------------------------------------- */

enum {
    C_405C0 = PSX_KCOST(10, 1),
    C_405C4 = PSX_KCOST(6, 0),
    C_405C8 = PSX_KCOST(12, 3),
};

/* The object's type is counted, then it drops fast as a flat sprite that
 * no other record's contact test finds, owned by nobody. */
PSX_ROUTINE(func_800405C0) {
    PSX_ENTER(func_800405C0);
    BLOCK(405C0);
    KEEP_OPEN(405C0);
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 405C4);
    SW(S1 + P_VY, 0x1400000u, 405C4);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 0u;
    SCALL(F_TO_SPRITE, 405C8);
    SH(S0 + R_HEIGHT, 0u, 405C8);
    SB(S0 + R_OWNER, 0u, 405C8);
    SB(S0 + R_TYPE_BYTE, 0u, 405C8);
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_40620 = PSX_KCOST(14, 1),
    C_40624 = PSX_KCOST(12, 2),
    C_40628 = PSX_KCOST(12, 2),
    C_4062C = PSX_KCOST(14, 3),
    C_40630 = PSX_KCOST(1, 0),
};

/* Falling, it settles at 0x200 above the ground, wide; lying in wait, it
 * scans with a height lent for the scan alone, and the first character
 * found gets the status for 240 frames (a sound unless it had it already);
 * then it shrinks away. s2 = the character's number, s3 = its first part. */
PSX_ROUTINE(func_80040620) {
    PSX_ENTER(func_80040620);
    BLOCK(40620);
    KEEP_OPEN(40620);
    V1 = LH(S1 + P_PHASE);
    if (V1 == 0u) {
        A0 = S0;
        A1 = S1;
        A2 = 0u;
        SCALL(F_MOVE, 40624);
        if (SLT(LW(S0 + R_Y), 0xFFFFFE00u)) goto out;
        SH(S1 + P_IY, 0xFE00u, 40624);
        SW(S0 + R_Y, 0xFFFFFE00u, 40624);
        SH(S0 + R_OFFSET, 0x200u, 40624);
        SH(S0 + R_RADIUS, 0x300u, 40624);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 40624);
        goto out;
    }
    if (V1 == 1u) {
        SH(S0 + R_HEIGHT, 0x400u, 40620);
        A0 = S0;
        SCALL(F_SCAN, 40628);
        SH(S0 + R_HEIGHT, 0u, 40628);
        if (V0 > 3u) goto out;
        S2 = V0;
        S3 = LW(CHAR_PART(S2));
        if ((LHU(S3 + P_FLAGS) & STATUS_BIT) == 0u) {
            A0 = 0x10A9u;
            SCALL(F_AUDIO, 4062C);
        }
        SB(STATUS_TIMER(S2), 0xF0u, 4062C);
        SH(S3 + P_FLAGS, (LHU(S3 + P_FLAGS) & 0xF8FFu) | STATUS_BIT, 4062C);
        SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 4062C);
        goto out;
    }
    A0 = S0;
    A1 = S1;
    A2 = 4u;
    SCALL(F_SHRINK, 40630);
out:
    KEEP_CLOSE();
    RETURN();
}

/* ---- Homing carrier (kind 4) --------------------------------------------------- */

enum {
    C_40758 = PSX_KCOST(14, 0),
    C_4075C = PSX_KCOST(6, 0),
    C_40760 = PSX_KCOST(9, 0),
    C_40764 = PSX_KCOST(8, 5),
};

/* Launched like the other kinds, but with no height: it touches nothing. */
PSX_ROUTINE(func_80040758) {
    PSX_ENTER(func_80040758);
    BLOCK(40758);
    KEEP_OPEN(40758);
    S2 = A3;
    SH(S0 + R_HEIGHT, 0u, 40758);
    SW(S0 + R_SPEED, 0x1800000u, 40758);
    A0 = S2;
    SCALL(F_SINE, 4075C);
    ALONG(S1, P_VX, 0x1800u, 4075C);
    A0 = S2;
    SCALL(F_COSINE, 40760);
    ALONG(S1, P_VZ, 0x1800u, 40760);
    SW(S1 + P_VY, 0x1400000u, 40760);
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 2u;
    SCALL(F_EFFECT, 40764);
    KEEP_CLOSE();
    RETURN();
}

enum {
    C_407F0 = PSX_KCOST(16, 1),
    C_407F4 = PSX_KCOST(4, 0),
    C_407F8 = PSX_KCOST(8, 2),
    C_407FC = PSX_KCOST(6, 1),
    C_40800 = PSX_KCOST(16, 3),
    C_40804 = PSX_KCOST(3, 0),
    C_40808 = PSX_KCOST(8, 0),
    C_4080C = PSX_KCOST(30, 7),
    C_40810 = PSX_KCOST(6, 0),
    C_40814 = PSX_KCOST(8, 0),
    C_40818 = PSX_KCOST(12, 4),
    C_4081C = PSX_KCOST(6, 0),
    C_40820 = PSX_KCOST(8, 1),
    C_40824 = PSX_KCOST(4, 1),
    C_40828 = PSX_KCOST(2, 0),
    C_4082C = PSX_KCOST(1, 0),
    C_40830 = PSX_KCOST(1, 0),
    C_40834 = PSX_KCOST(22, 5),
    C_40838 = PSX_KCOST(6, 0),
    C_4083C = PSX_KCOST(8, 0),
    C_40840 = PSX_KCOST(10, 2),
};

/* The carrier flies until its resting height, then picks the nearest
 * character ahead as its target point, slides toward it for 151 frames
 * turning by at most 0x40 a frame and is released; on landing it makes a
 * satellite (state 8, kind 4, sub-state 0xFFFF) that circles it at a radius
 * growing for eight frames, halves its hit value on every strike, and
 * shrinks away once the carrier is gone. s0 = record, s1 = part,
 * s2 = kind; the carrier keeps its heading in s3 and its speed step in s4,
 * the new satellite its record and part there, an orbiting satellite its
 * carrier, then its radius, and its orbit angle. */
PSX_ROUTINE(func_800407F0) {
    PSX_ENTER(func_800407F0);
    BLOCK(407F0);
    KEEP_OPEN(407F0);
    S2 = A2;
    V1 = LH(S1 + P_PHASE);
    if (V1 == 1u) goto homing;
    if (V1 != 0u) goto satellite;
    A0 = S0;
    A1 = S1;
    SCALL(F_ORIENT, 407F4);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 407F8);
    if (ABOVE_GROUND(S0, S1)) goto out;
    A0 = 0x10ACu;
    SCALL(F_AUDIO, 407FC);
    SW(S0 + R_SPEED, 0xA00000u, 407FC);
    A0 = S0;
    A1 = LH(S0 + R_HEADING);
    SCALL(F_VIEW_CONE, 40800);
    V1 = REC(V0);
    SB(S0 + R_TYPE_BYTE, 0u, 40800);
    SW(S0 + R_TARGET, (LW(V1 + R_X) << 16) + LW(V1 + R_Z), 40800);
    SH(S1 + P_COUNT, 0x96u, 40800);
    SW(S1 + P_VY, 0u, 40800);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | HIDDEN, 40800);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 40800);
    SCALL(F_FREE_RECORD, 40804);
    S3 = V0;
    A0 = S3;
    SCALL(F_FIRST_NODE, 40808);
    S4 = V0;
    if (S3 == 0u || S4 == 0u) goto out;
    A0 = S3;
    A1 = BURST_CODE;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 4080C);
    V0 = LW(S0 + R_X);
    SH(S4 + P_IX, V0, 4080C);
    SW(S3 + R_X, SX16(V0), 4080C);
    V0 = 0u - LH(S3 + R_OFFSET);
    SH(S4 + P_IY, V0, 4080C);
    SW(S3 + R_Y, SX16(V0), 4080C);
    V0 = LW(S0 + R_Z);
    SH(S4 + P_IZ, V0, 4080C);
    SW(S3 + R_Z, SX16(V0), 4080C);
    SW(S3 + R_TARGET, S0, 4080C);
    SB(S3 + R_OWNER2, LBU(S0 + R_OWNER2), 4080C);
    SW(S4 + P_ARG, S2, 4080C);
    SH(S4 + P_FLAGS, LHU(S4 + P_FLAGS) | 0x12u, 4080C);
    SH(S4 + P_PHASE, 0xFFFFu, 4080C);
    SH(S4 + P_STATE, LHU(S1 + P_STATE), 4080C);
    goto out;

homing:
    S3 = LH(S0 + R_HEADING);
    S4 = 0u - SRA(LW(S0 + R_SPEED), 12);
    A0 = S3;
    SCALL(F_SINE, 40810);
    TIMES(S1, P_VX, S4, 40810);
    A0 = S3;
    SCALL(F_COSINE, 40814);
    TIMES(S1, P_VZ, S4, 40814);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 40818);
    A0 = SX16(LHU(S1 + P_IX) - LHU(S0 + R_TARGET + 2u));
    A1 = SX16(LHU(S1 + P_IZ) - LHU(S0 + R_TARGET));
    SCALL(F_ATAN2, 4081C);
    A0 = V0 & 0xFFFu;
    A1 = S3;
    A2 = 0x40u;
    SCALL(F_TURN_TOWARD, 40820);
    SW(S0 + R_HEADING, SX16(V0), 40820);
    V0 = SX16(LHU(S1 + P_COUNT) - 1u);
    SH(S1 + P_COUNT, V0, 40820);
    if (V0 != 0xFFFFFFFFu) goto out;
    A0 = 0x10ADu;
    SCALL(F_AUDIO, 40824);
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 40828);
    A0 = S0;
    SCALL(F_RELEASE, 4082C);
    goto out;

satellite:
    if (LH(S1 + P_PHASE2) != 0u) {
        A0 = S0;
        A1 = S1;
        A2 = 4u;
        SCALL(F_SHRINK, 40830);
        goto out;
    }
    S3 = LW(S0 + R_TARGET);
    if (LW(S3 + R_PART) == 0u) {
        SH(S1 + P_PHASE2, LHU(S1 + P_PHASE2) + 1u, 407F0);
        goto out;
    }
    A0 = S0;
    A1 = BURST_CODE;
    A2 = 0u;
    SCALL(F_EFFECT2, 40834);
    V0 = LW(S3 + R_X);
    SH(S1 + P_IX, V0, 40834);
    SW(S0 + R_X, SX16(V0), 40834);
    V0 = LW(S3 + R_Z);
    SH(S1 + P_IZ, V0, 40834);
    SW(S0 + R_Z, SX16(V0), 40834);
    if (SLT(LH(S1 + P_COUNT), 8u)) SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 1u, 40834);
    S3 = 0u - (LH(S1 + P_COUNT) << 11);
    SH(S0 + R_YAW, LHU(S0 + R_YAW) + 0x100u, 40834);
    S4 = LH(S0 + R_YAW);
    A0 = S4;
    SCALL(F_SINE, 40838);
    TIMES(S1, P_VX, S3, 40838);
    A0 = S4;
    SCALL(F_COSINE, 4083C);
    TIMES(S1, P_VZ, S3, 4083C);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 40840);
    if (SLT(V0, 0u)) goto out;
    V1 = OBJ_SIDES + 2u + (LBU(S0 + R_INDEX) << 2);
    SH(V1, SRA(LH(V1), 1), 40840);
out:
    KEEP_CLOSE();
    RETURN();
}
