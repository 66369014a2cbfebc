/* The arcing and seeking throw (object state 11): kinds below 3 fly a high
 * arc and become a blast ring where they come down, the larger the kind the
 * larger the ring; kinds 3 and above become a flat sprite that flies level
 * for at most 21 frames, steering toward the nearest record ahead, and
 * marks the first character it touches. Only the entries are given: call
 * returns are synthetic (../README.md), charges are estimates. */
#include "throw_arcs.h"

#define F_SEEK_LAUNCH 0x8004133Cu
#define F_SEEK 0x800413B4u
#define SEEK_SOUND 0x10B5u

/* ---- Launch --------------------------------------------------------------------- */

enum {
    C_41194 = PSX_KCOST(14, 1),
    C_41198 = PSX_KCOST(6, 1),
    C_4119C = PSX_KCOST(1, 0),
    C_411A0 = PSX_KCOST(6, 0),
    C_411A4 = PSX_KCOST(12, 1),
    C_411A8 = PSX_KCOST(8, 6),
};

/* A sound; kinds 3 and above go to their own launch; the arc leaves at
 * speed 0x180 along the heading a3 and 0x70 upward, marked for the ring's
 * set-up, with a sprite effect. s2 = heading, s3 = kind, s4 = thrower. */
PSX_ROUTINE(func_80041194) {
    PSX_ENTER(func_80041194);
    BLOCK(41194);
    ARC_OPEN(41194);
    S4 = A2;
    S2 = A3;
    S3 = ARC_FIFTH();
    CALL1(F_AUDIO, 0x1005u, 41198);
    if (!SLT(S3, 3u)) {
        SW(SP + 0x10u, S3, 41198);
        A0 = S0;
        A1 = S1;
        A2 = S4;
        A3 = S2;
        SCALL(F_SEEK_LAUNCH, 4119C);
        goto out;
    }
    SW(S0 + R_SPEED, 0x1800000u, 41198);
    CALL1(F_SINE, S2, 411A0);
    SW(S1 + P_VX, 0u - (((V0 << 1) + V0) << 11), 411A0);
    CALL1(F_COSINE, S2, 411A4);
    SW(S1 + P_VZ, 0u - (((V0 << 1) + V0) << 11), 411A4);
    SW(S1 + P_VY, 0xFF900000u, 411A4);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x20u, 411A4);
    A0 = S0;
    A1 = 0xF9u;
    A2 = 1u;
    SCALL(F_EFFECT, 411A8);
out:
    ARC_CLOSE();
}

/* ---- Arc per frame ---------------------------------------------------------------- */

enum {
    C_4127C = PSX_KCOST(12, 1),
    C_41280 = PSX_KCOST(1, 0),
    C_41284 = PSX_KCOST(4, 0),
    C_41288 = PSX_KCOST(14, 3),
    C_4128C = PSX_KCOST(3, 0),
    C_41290 = PSX_KCOST(8, 6),
};

/* Kinds 3 and above seek instead. The arc turns along its flight, moves with
 * gravity and contacts (a touch stops its drift) and, on the ground, becomes
 * a ring of size 0x700 + kind x 0x300. s2 = kind. */
PSX_ROUTINE(func_8004127C) {
    PSX_ENTER(func_8004127C);
    BLOCK(4127C);
    ARC_OPEN(4127C);
    S2 = A2;
    if (!SLT(S2, 3u)) {
        SCALL(F_SEEK, 41280);
        goto out;
    }
    A0 = S0;
    A1 = S1;
    SCALL(F_ORIENT, 41284);
    A0 = S0;
    A1 = S1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 41288);
    if (!SLT(V0, 0u)) {
        SW(S1 + P_VZ, 0u, 41288);
        SW(S1 + P_VX, 0u, 41288);
    }
    if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto out;
    CALL1(F_AUDIO, SEEK_SOUND, 4128C);
    A0 = S0;
    A1 = S1;
    SCALL(F_LAND, 41290);
    SW(S1 + P_ARG2, (((S2 << 1) + S2) << 8) + 0x700u, 41290);
out:
    ARC_CLOSE();
}

/* ---- Seeking launch (kinds 3 and above) --------------------------------------------- */

enum {
    C_4133C = PSX_KCOST(14, 2),
    C_41340 = PSX_KCOST(6, 0),
    C_41344 = PSX_KCOST(8, 6),
};

/* Kind 3 counts the type it had; the object becomes a sprite with speed
 * 0x100, level, out of other records' scans, timed for 20 frames. */
PSX_ROUTINE(func_8004133C) {
    PSX_ENTER(func_8004133C);
    BLOCK(4133C);
    ARC_OPEN(4133C);
    if (ARC_FIFTH() == 3u) {
        CALL1(F_TYPE_COUNT, LHU(S1 + P_TYPE), 41340);
    }
    SW(S0 + R_SPEED, 0x1000000u, 41340);
    SW(S1 + P_VY, 0u, 41340);
    A0 = S0;
    A1 = 0xF9u;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 41344);
    SH(S1 + P_COUNT, 0x14u, 41344);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x22u, 41344);
    ARC_CLOSE();
}

/* ---- Seeking per frame (kinds 3 and above) ------------------------------------------ */

enum {
    C_413B4 = PSX_KCOST(14, 3),
    C_413B8 = PSX_KCOST(6, 0),
    C_413BC = PSX_KCOST(6, 0),
    C_413C0 = PSX_KCOST(5, 0),
    C_413C4 = PSX_KCOST(8, 0),
    C_413C8 = PSX_KCOST(4, 0),
    C_413CC = PSX_KCOST(4, 0),
    C_413D0 = PSX_KCOST(4, 0),
    C_413D4 = PSX_KCOST(20, 4),
    C_413D8 = PSX_KCOST(10, 2),
    C_413DC = PSX_KCOST(1, 0),
    C_413E0 = PSX_KCOST(3, 0),
    C_413E4 = PSX_KCOST(1, 0),
};

/* Sub-state 0 flies along the old heading, then turns toward the nearest
 * record in the cone ahead by at most 0x40; a touched character ends the
 * flight (status 0x0100 for 180 frames unless protected), as do leaving the
 * play area and the timer passing 0. The ending shrinks kind 3 away and
 * turns the others into a ring. s2 = kind, s3 = heading, then the touched
 * character, s4 = speed step. */
PSX_ROUTINE(func_800413B4) {
    PSX_ENTER(func_800413B4);
    BLOCK(413B4);
    ARC_OPEN(413B4);
    S2 = A2;
    if (LH(S1 + P_PHASE) != 0u) goto ending;
    S3 = LH(S0 + R_HEADING);
    ALONG_HEADING(S1, S3, LW(S0 + R_SPEED), 413B8, 413BC);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE, 413C0);
    A0 = S0;
    A1 = S3;
    SCALL(F_VIEW_CONE, 413C4);
    A1 = RECORDS + (V0 << 7);
    if (A1 != S0) {
        A0 = S0;
        SCALL(F_HEADING_TO, 413C8);
        A0 = V0;
        A1 = S3;
        A2 = 0x40u;
        SCALL(F_TURN_TOWARD, 413CC);
        SW(S0 + R_HEADING, SX16(V0), 413CC);
    }
    CALL1(F_SCAN, S0, 413D0);
    S3 = V0;
    if (S3 <= 3u) {
        CALL1(F_AUDIO, SEEK_SOUND, 413D4);
        V1 = LW(RECORDS + (S3 << 7) + R_PART);
        V0 = LHU(V1 + P_FLAGS);
        SH(V1 + P_FLAGS, V0 & 0xF8FFu, 413D4);
        if ((V0 & 0x2800u) == 0u) {
            SH(V1 + P_FLAGS, (V0 & 0xF8FFu) | 0x0100u, 413D4);
            SB(CHAR_SIDES + S3 * 24u + 0x14u, 0xB4u, 413D4);
        }
        goto next;
    }
    CALL1(F_OUTSIDE, S0, 413D8);
    if (V0 != 0u) goto next;
    V0 = (LHU(S1 + P_COUNT) - 1u) & 0xFFFFu;
    SH(S1 + P_COUNT, V0, 413D8);
    if (SX16(V0) != 0xFFFFFFFFu) goto out;
next:
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 413D8);
    goto out;
ending:
    A0 = S0;
    A1 = S1;
    if (S2 == 3u) {
        SH(S0 + R_HEIGHT, 0u, 413B4);
        A2 = 4u;
        SCALL(F_SHRINK_SPRITE, 413DC);
        goto out;
    }
    CALL1(F_AUDIO, SEEK_SOUND, 413E0);
    A0 = S0;
    A1 = S1;
    SCALL(F_LAND, 413E4);
out:
    ARC_CLOSE();
}
