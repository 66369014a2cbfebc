/* The homing lob (object state 22): at the release the object takes the
 * position of the nearest record ahead of its thrower as its target point
 * and is lobbed at it as a sprite, one sixteenth of the distance per frame,
 * turning toward the point on the way and leaving a trail. It ends on the
 * ground or on a character standing there, who drops what it holds and
 * reels, and then shrinks away. Only the entries are given: call returns
 * are synthetic (../README.md), charges are estimates. */
#include "throw_arcs.h"

#define LOB_SPEED_CAP 0x1400000u
#define HIT_COUNTS 0x800DCCE7u /* + the credited character's number + 1 */

/* ---- Launch --------------------------------------------------------------------- */

enum {
    C_41A14 = PSX_KCOST(12, 0),
    C_41A18 = PSX_KCOST(3, 1),
    C_41A1C = PSX_KCOST(8, 0),
    C_41A20 = PSX_KCOST(28, 6),
    C_41A24 = PSX_KCOST(12, 0),
    C_41A28 = PSX_KCOST(22, 3),
};

/* A sound, the type counted; the target point packed as (x << 16) + z of
 * the record in the cone (the thrower itself when none), the speed from the
 * distance to it, capped; the object becomes a sprite that may strike its
 * own thrower, thrown 0xB8 upward. s2 = thrower, s3 = heading, s4 = speed. */
PSX_ROUTINE(func_80041A14) {
    PSX_ENTER(func_80041A14);
    BLOCK(41A14);
    ARC_OPEN(41A14);
    S2 = A2;
    S3 = A3;
    CALL1(F_AUDIO, 0x10BDu, 41A18);
    CALL1(F_TYPE_COUNT, LHU(S1 + P_TYPE), 41A1C);
    SH(S1 + P_COUNT2, 0u, 41A1C);
    A0 = S2;
    A1 = SX16(S3);
    SCALL(F_VIEW_CONE, 41A20);
    V1 = RECORDS + (V0 << 7);
    A0 = LH(V1 + R_X);
    A1 = LH(V1 + R_Z);
    SW(S0 + R_TARGET, (A0 << 16) + A1, 41A20);
    A0 = SX16(A0 - LHU(S0 + R_X));
    A1 = SX16(A1 - LHU(S0 + R_Z));
    MULT(A0, A0);
    MFLO(A0);
    MULT(A1, A1);
    MFLO(A1);
    A0 += A1;
    SCALL(F_SQRT, 41A24);
    S4 = (uint32_t)((int32_t)V0 / 16) << 16;
    A0 = S0;
    A1 = 0xF9u;
    A2 = 5u;
    SCALL(F_TO_SPRITE, 41A28);
    SW(S0 + R_SPEED, SLT(LOB_SPEED_CAP, S4) ? LOB_SPEED_CAP : S4, 41A28);
    SW(S0 + R_HEADING, S3 & 0xFFFu, 41A28);
    SB(S0 + R_OWNER, 0u, 41A28);
    SH(OBJ_SIDES + (LBU(S0 + R_INDEX) << 2), 0x64u, 41A28);
    SW(S1 + P_VY, 0xFF480000u, 41A28);
    SH(S1 + P_FLAGS, (LHU(S1 + P_FLAGS) & 0xFFFEu) | 0x12u, 41A28);
    ARC_CLOSE();
}

/* ---- Per frame ------------------------------------------------------------------- */

enum {
    C_41B64 = PSX_KCOST(12, 1),
    C_41B68 = PSX_KCOST(1, 0),
    C_41B6C = PSX_KCOST(14, 5),
    C_41B70 = PSX_KCOST(8, 1),
    C_41B74 = PSX_KCOST(6, 0),
    C_41B78 = PSX_KCOST(6, 0),
    C_41B7C = PSX_KCOST(30, 9),
    C_41B80 = PSX_KCOST(20, 6),
    C_41B84 = PSX_KCOST(2, 0),
    C_41B88 = PSX_KCOST(10, 2),
};

/* Sub-state 1 shrinks, any other but 0 idles. The flight leaves a trail,
 * turns toward the target point by at most 0x40, moves with gravity and
 * ends on a character that counts (on the ground, in play, not of type
 * 0xE: it is struck and the hit credited) or on the ground. A credited
 * byte outside 1..4 names no hit counter, so none is raised then (the raise
 * would land outside the four counters). s2 = speed, s3 = heading, then the
 * character struck, s4 = speed step. */
PSX_ROUTINE(func_80041B64) {
    PSX_ENTER(func_80041B64);
    BLOCK(41B64);
    ARC_OPEN(41B64);
    V1 = LH(S1 + P_PHASE);
    if (V1 == 1u) {
        A2 = 4u;
        SCALL(F_SHRINK_SPRITE, 41B68);
        goto out;
    }
    if (V1 != 0u) goto out;
    A1 = 0xF9u;
    A2 = 1u;
    SCALL(F_EFFECT2, 41B6C);
    A0 = 0u - SX16(LHU(S0 + R_TARGET + 2u) - LHU(S1 + P_IX));
    A1 = 0u - SX16(LHU(S0 + R_TARGET) - LHU(S1 + P_IZ));
    S2 = LW(S0 + R_SPEED);
    SCALL(F_ATAN2, 41B70);
    A0 = V0 & 0xFFFu;
    A1 = LH(S0 + R_HEADING);
    A2 = 0x40u;
    SCALL(F_TURN_TOWARD, 41B74);
    S3 = SX16(V0);
    SW(S0 + R_HEADING, S3, 41B74);
    ALONG_HEADING(S1, S3, S2, 41B78, 41B7C);
    for (uint32_t o = 0; o < 12u; o += 4u) SW(S1 + P_X + o, LW(S1 + P_X + o) + LW(S1 + P_VX + o), 41B7C);
    for (uint32_t o = 0; o < 12u; o += 4u) SW(S0 + R_X + o, LH(S1 + P_IX + o), 41B7C);
    SW(S1 + P_VY, LW(S1 + P_VY) + FLIGHT_GRAVITY, 41B7C);
    CALL1(F_SCAN, S0, 41B80);
    S3 = V0;
    if (S3 <= 3u && LB(CHAR_SIDES + S3 * 24u + 0x15u) != 0x0Eu && LW(RECORDS + (S3 << 7) + R_Y) == 0u &&
        LH(CHAR_SIDES + S3 * 24u + 4u) != 0u) {
        CALL1(F_AUDIO, 0x10BEu, 41B84);
        CALL1(F_STRUCK, S3, 41B88);
        V1 = LBU(S0 + R_OWNER2);
        if (V1 - 1u <= 3u) SB(HIT_COUNTS + V1, LBU(HIT_COUNTS + V1) + 1u, 41B88);
        goto end;
    }
    if (SLT(LH(S1 + P_IY), 0u)) goto out;
end:
    SB(S0 + R_TYPE_BYTE, 0u, 41B88);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 41B88);
out:
    ARC_CLOSE();
}
