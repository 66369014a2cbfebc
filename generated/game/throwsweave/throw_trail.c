/* The trailing throw (object state 19): a fast arc that drops a trail of
 * falling sprite objects behind it, one on every second frame, and rests
 * where it lands. The dropped objects take its state in sub-state -1 and
 * come back here to fall. Kind 3 drops objects of its own code and kind
 * that raise the timer of a character they strike; kind 4 swings across
 * its path and drops every frame. The kind-3 flight is one guest function
 * whose second half is entered at thirteen addresses: each piece is a
 * routine of its own on the function's registers and frame (s0 = part,
 * s1 = record, s2 = kind, a 0x28-byte frame), passing on by the
 * dispatcher or running on into the next. Elsewhere only the entries are
 * given: call returns are synthetic (../README.md), charges are estimates. */
#include "throw_frame.h"

#define F_KIND3_LAUNCH 0x8003FEA8u
#define F_KIND4_LAUNCH 0x80040078u
#define F_KIND3_FLIGHT 0x8003FF44u
#define F_KIND4_FLIGHT 0x800400B8u

#define TRAIL_SOUNDS 0x80010A4Cu
#define TRAIL_CODE 0xF5u
#define TRAIL3_CODE 0xFFu
#define TRAIL_RISE 0xFF000000u
#define FLYING 0x0002u

/* Rests on the ground: at -offset with no velocity, loose, no longer
 * flying; otherwise the code after it runs. */
#define TRAIL_LANDING(rec, part, pc, LANDED)                        \
    do {                                                            \
        V1 = 0u - LH((rec) + R_OFFSET);                             \
        if (!SLT(LH((part) + P_IY), V1)) {                          \
            SW((rec) + R_Y, V1, pc);                                \
            SH((part) + P_IY, V1, pc);                              \
            LET_GO(part, pc);                                       \
            SH((part) + P_FLAGS, LHU((part) + P_FLAGS) & 0xFFFDu, pc); \
            LANDED;                                                 \
        }                                                           \
    } while (0)

/* A falling sprite of the given code at the record, without motion of its
 * own (the fifth and sixth arguments 0). */
#define TRAIL_DROP_ARGS(rec, code, pc) \
    SW(SP + 0x10u, 0u, pc);            \
    A0 = (rec);                        \
    A1 = (code);                       \
    A2 = 0u;                           \
    A3 = 0u;                           \
    SW(SP + 0x14u, 0u, pc)

/* The launch's rise and flying flag, then an attached effect of the code
 * with entry 5. */
#define TRAIL_RISE_EFFECT(code, pc, b)                          \
    SW(S1 + P_VY, TRAIL_RISE, pc);                              \
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | FLYING, pc);           \
    A0 = S0;                                                    \
    A1 = (code);                                                \
    A2 = 5u;                                                    \
    SCALL(F_EFFECT, b)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3FBF8 = PSX_KCOST(30, 7),
    C_3FBFC = PSX_KCOST(6, 0),
    C_3FC00 = PSX_KCOST(1, 0),
    C_3FC04 = PSX_KCOST(1, 0),
    C_3FC08 = PSX_KCOST(8, 1),
    C_3FC0C = PSX_KCOST(12, 1),
    C_3FC10 = PSX_KCOST(1, 0),
};

/* The kind's sound (from the game's five-entry table, copied to the
 * frame); kinds 3 and 4 have launches of their own; the others fly at
 * 0x1C00000 (kind 2) or 0x1400000 along the heading. s3 = heading,
 * s4 = kind. */
PSX_ROUTINE(func_8003FBF8) {
    PSX_ENTER(func_8003FBF8);
    BLOCK(3FBF8);
    THROW_OPEN(3FBF8);
    S3 = A3;
    S4 = LW(SP + THROW_ARG5);
    for (uint32_t o = 0; o < 10u; o += 2u)
        SH_AT(SP + THROW_SCRATCH + o, LHU(TRAIL_SOUNDS + o), G(3FBF8));
    A0 = LHU(SP + THROW_SCRATCH + (S4 << 1));
    SCALL(F_AUDIO, 3FBFC);
    if (S4 == 3u) {
        SAME_LAUNCH(F_KIND3_LAUNCH, S4, 3FBFC, 3FC00);
        goto out;
    }
    if (S4 == 4u) {
        SAME_LAUNCH(F_KIND4_LAUNCH, S4, 3FBFC, 3FC04);
        goto out;
    }
    SW(S0 + R_SPEED, S4 == 2u ? 0x1C00000u : 0x1400000u, 3FBFC);
    A0 = S3;
    SCALL(F_SINE, 3FC08);
    ALONG(S1, P_VX, WHOLE_STEP(LW(S0 + R_SPEED)), 3FC08);
    A0 = S3;
    SCALL(F_COSINE, 3FC0C);
    ALONG(S1, P_VZ, WHOLE_STEP(LW(S0 + R_SPEED)), 3FC0C);
    TRAIL_RISE_EFFECT(TRAIL_CODE, 3FC0C, 3FC10);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- Per frame ---------------------------------------------------------------- */

enum {
    C_3FD5C = PSX_KCOST(16, 0),
    C_3FD60 = PSX_KCOST(1, 0),
    C_3FD64 = PSX_KCOST(1, 0),
    C_3FD68 = PSX_KCOST(1, 0),
    C_3FD6C = PSX_KCOST(4, 0),
    C_3FD70 = PSX_KCOST(24, 5),
    C_3FD74 = PSX_KCOST(1, 0),
};

/* Kinds 3 and 4 fly in routines of their own, dropped objects fall; the
 * thrown object is pitched, moves with gravity, counts its frames and
 * rests on the ground, dropping on even counts (kind 0 from the 14th). */
PSX_ROUTINE(func_8003FD5C) {
    PSX_ENTER(func_8003FD5C);
    BLOCK(3FD5C);
    THROW_OPEN(3FD5C);
    if (S2 == 3u) {
        SCALL(F_KIND3_FLIGHT, 3FD60);
        goto out;
    }
    if (S2 == 4u) {
        SCALL(F_KIND4_FLIGHT, 3FD64);
        goto out;
    }
    A0 = S0;
    A1 = S1;
    if (LH(S1 + P_PHASE) != 0u) {
        SCALL(F_FALLING, 3FD68);
        goto out;
    }
    SCALL(F_ORIENT, 3FD6C);
    A0 = S0;
    A1 = S1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 3FD70);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 1u, 3FD70);
    TRAIL_LANDING(S0, S1, 3FD70, goto out);
    if ((LHU(S1 + P_COUNT) & 1u) != 0u) goto out;
    if (S2 == 0u && SLT(LH(S1 + P_COUNT), 13u)) goto out;
    TRAIL_DROP_ARGS(S0, TRAIL_CODE, 3FD70);
    SCALL(F_SPAWN_SPRITE, 3FD74);
out:
    THROW_CLOSE();
    RETURN();
}

/* ---- Kind 3 and 4 launches --------------------------------------------------------- */

enum {
    C_3FEA8 = PSX_KCOST(16, 0),
    C_3FEAC = PSX_KCOST(6, 0),
    C_3FEB0 = PSX_KCOST(12, 1),
    C_3FEB4 = PSX_KCOST(1, 0),
};

/* Kind 3: 0x1400000 along the heading (s3). */
PSX_ROUTINE(func_8003FEA8) {
    PSX_ENTER(func_8003FEA8);
    BLOCK(3FEA8);
    THROW_OPEN(3FEA8);
    S3 = A3;
    SW(S0 + R_SPEED, 0x1400000u, 3FEA8);
    A0 = S3;
    SCALL(F_SINE, 3FEAC);
    ALONG(S1, P_VX, 0x1400u, 3FEAC);
    A0 = S3;
    SCALL(F_COSINE, 3FEB0);
    ALONG(S1, P_VZ, 0x1400u, 3FEB0);
    TRAIL_RISE_EFFECT(TRAIL3_CODE, 3FEB0, 3FEB4);
    THROW_CLOSE();
    RETURN();
}

enum {
    C_40078 = PSX_KCOST(22, 1),
    C_4007C = PSX_KCOST(1, 0),
};

/* Kind 4: the speed only; its flight sets the velocity every frame. */
PSX_ROUTINE(func_80040078) {
    PSX_ENTER(func_80040078);
    BLOCK(40078);
    THROW_OPEN(40078);
    SW(S0 + R_SPEED, 0x1C00000u, 40078);
    TRAIL_RISE_EFFECT(TRAIL_CODE, 40078, 4007C);
    THROW_CLOSE();
    RETURN();
}

/* ---- Kind 3 flight and its pieces --------------------------------------------------- */

enum {
    C_3FF44 = PSX_KCOST(12, 1),
    C_3FF48 = PSX_KCOST(4, 0),
    C_3FF4C = PSX_KCOST(30, 5),
};

/* A dropped object goes to the pieces that fall and mark a struck
 * character; the thrown one flies as the other kinds and drops an object
 * of its own code on even counts, whose return the pieces take. */
PSX_ROUTINE(func_8003FF44) {
    PSX_ENTER(func_8003FF44);
    BLOCK(3FF44);
    SP -= 0x28u;
    SAVE(0x18u, S0, 3FF44);
    SAVE(0x1Cu, S1, 3FF44);
    SAVE(0x20u, S2, 3FF44);
    SAVE(0x24u, RA, 3FF44);
    S0 = A1;
    S1 = A0;
    S2 = A2;
    if (LH(S0 + P_PHASE) != 0u) PSX_JUMP(0x8004001Cu);
    A0 = S1;
    A1 = S0;
    SCALL(F_ORIENT, 3FF48);
    A0 = S1;
    A1 = S0;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 3FF4C);
    SH(S0 + P_COUNT, LHU(S0 + P_COUNT) + 1u, 3FF4C);
    TRAIL_LANDING(S1, S0, 3FF4C, PSX_JUMP(0x8004005Cu));
    if ((LHU(S0 + P_COUNT) & 1u) != 0u) PSX_JUMP(0x8004005Cu);
    TRAIL_DROP_ARGS(S1, TRAIL3_CODE, 3FF4C);
    PSX_CALL(F_SPAWN_SPRITE, 0x80040008u);
}

enum { C_40004 = PSX_KSPAN(0x80040004, 0x80040008, 0) };

/* The call's delay slot. */
PSX_ROUTINE(func_80040004) {
    PSX_ENTER(func_80040004);
    BLOCK(40004);
    SW(SP + 0x14u, 0u, 40004);
    PSX_FALL_THROUGH(func_80040008);
}

enum { C_40008 = PSX_KSPAN(0x80040008, 0x80040014, 1) };

/* Nothing dropped: out; else the drop's first part. */
PSX_ROUTINE(func_80040008) {
    PSX_ENTER(func_80040008);
    BLOCK(40008);
    if (V0 == 0u) PSX_JUMP(0x8004005Cu);
    V0 = LW(V0 + R_PART);
    PSX_FALL_THROUGH(func_80040014);
}

enum { C_40014 = PSX_KSPAN(0x80040014, 0x8004001C, 0) };

/* The drop takes the kind; out. */
PSX_ROUTINE(func_80040014) {
    PSX_ENTER(func_80040014);
    BLOCK(40014);
    SW(V0 + P_ARG, S2, 40018);
    PSX_JUMP(0x8004005Cu);
}

enum { C_40018 = PSX_KSPAN(0x80040018, 0x8004001C, 0) };

/* That jump's delay slot. */
PSX_ROUTINE(func_80040018) {
    PSX_ENTER(func_80040018);
    BLOCK(40018);
    SW(V0 + P_ARG, S2, 40018);
    PSX_FALL_THROUGH(func_8004001C);
}

enum { C_4001C = PSX_KSPAN(0x8004001C, 0x80040020, 0) };

/* A dropped object falls: the record first. */
PSX_ROUTINE(func_8004001C) {
    PSX_ENTER(func_8004001C);
    BLOCK(4001C);
    A0 = S1;
    PSX_FALL_THROUGH(func_80040020);
}

enum { C_40020 = PSX_KSPAN(0x80040020, 0x80040028, 0) };

/* The falling update, returning to the result test. */
PSX_ROUTINE(func_80040020) {
    PSX_ENTER(func_80040020);
    BLOCK(40020);
    A1 = S0;
    PSX_CALL(F_FALLING, 0x80040028u);
}

enum { C_40024 = PSX_KSPAN(0x80040024, 0x80040028, 0) };

/* That call's delay slot. */
PSX_ROUTINE(func_80040024) {
    PSX_ENTER(func_80040024);
    BLOCK(40024);
    A1 = S0;
    PSX_FALL_THROUGH(func_80040028);
}

enum { C_40028 = PSX_KSPAN(0x80040028, 0x8004002C, 0) };

/* The record struck. */
PSX_ROUTINE(func_80040028) {
    PSX_ENTER(func_80040028);
    BLOCK(40028);
    V1 = V0;
    PSX_FALL_THROUGH(func_8004002C);
}

enum { C_4002C = PSX_KSPAN(0x8004002C, 0x80040030, 0) };

/* A character (0..3)? */
PSX_ROUTINE(func_8004002C) {
    PSX_ENTER(func_8004002C);
    BLOCK(4002C);
    V0 = V1 < 4u ? 1u : 0u;
    PSX_FALL_THROUGH(func_80040030);
}

enum { C_40030 = PSX_KSPAN(0x80040030, 0x80040038, 0) };

/* No character: out; else its record's offset (the delay slot runs on both
 * ways). */
PSX_ROUTINE(func_80040030) {
    PSX_ENTER(func_80040030);
    BLOCK(40030);
    const int none = V0 == 0u;
    V0 = V1 << 7;
    if (none) PSX_JUMP(0x8004005Cu);
    PSX_JUMP(0x80040038u);
}

enum { C_40034 = PSX_KSPAN(0x80040034, 0x80040038, 0) };

/* That branch's delay slot. */
PSX_ROUTINE(func_80040034) {
    PSX_ENTER(func_80040034);
    BLOCK(40034);
    V0 = V1 << 7;
    PSX_FALL_THROUGH(func_80040038);
}

enum { C_40038 = PSX_KSPAN(0x80040038, 0x8004005C, 2) };

/* The struck character's timer gains 60 (a halfword, wrapping). */
PSX_ROUTINE(func_80040038) {
    PSX_ENTER(func_80040038);
    BLOCK(40038);
    V1 = LW(RECORDS + R_PART + V0);
    V0 = LHU(V1 + P_COUNT) + 0x3Cu;
    SH(V1 + P_COUNT, V0, 40054);
    PSX_FALL_THROUGH(func_8004005C);
}

enum { C_4005C = PSX_KSPAN(0x8004005C, 0x80040078, 4) };

/* The function's exit. */
PSX_ROUTINE(func_8004005C) {
    PSX_ENTER(func_8004005C);
    BLOCK(4005C);
    LOAD(RA, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x28u;
    RETURN();
}

/* ---- Kind 4 flight ---------------------------------------------------------------- */

enum {
    C_400B8 = PSX_KCOST(16, 0),
    C_400BC = PSX_KCOST(1, 0),
    C_400C0 = PSX_KCOST(10, 2),
    C_400C4 = PSX_KCOST(8, 0),
    C_400C8 = PSX_KCOST(4, 0),
    C_400CC = PSX_KCOST(20, 4),
    C_400D0 = PSX_KCOST(24, 5),
    C_400D4 = PSX_KCOST(1, 0),
};

/* Dropped objects fall. The thrown object's phase grows by 0x100 a frame
 * and swings it across its path by up to 600 * cos(phase) / 4096 units
 * before the velocity along the heading and a move with gravity; it rests
 * on the ground and drops an object every frame in the air. s3 = speed
 * step, s4 = heading, s5 = swing, s6 = cos(heading), s7 = sin(heading). */
PSX_ROUTINE(func_800400B8) {
    PSX_ENTER(func_800400B8);
    BLOCK(400B8);
    THROW_OPEN(400B8);
    A0 = S0;
    A1 = S1;
    if (LH(S1 + P_PHASE) != 0u) {
        SCALL(F_FALLING, 400BC);
        goto out;
    }
    SCALL(F_ORIENT, 400C0);
    S3 = SRA(LW(S0 + R_SPEED), 12);
    S4 = LH(S0 + R_HEADING);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 0x100u, 400C0);
    A0 = LH(S1 + P_COUNT);
    SCALL(F_COSINE, 400C4);
    MULT(V0, 600u);
    MFLO(V0);
    S5 = SRA(V0, 12);
    A0 = S4;
    SCALL(F_COSINE, 400C8);
    S6 = V0;
    A0 = S4;
    SCALL(F_SINE, 400CC);
    S7 = V0;
    MULT(S6, S5);
    MFLO(V0);
    V0 = LHU(S1 + P_IX) + SRA(V0, 12);
    SH(S1 + P_IX, V0, 400CC);
    SW(S0 + R_X, SX16(V0), 400CC);
    MULT(S7, S5);
    MFLO(V0);
    V0 = LHU(S1 + P_IZ) - SRA(V0, 12);
    SH(S1 + P_IZ, V0, 400CC);
    SW(S0 + R_Z, SX16(V0), 400CC);
    V0 = S7;
    ALONG(S1, P_VX, S3, 400CC);
    V0 = S6;
    ALONG(S1, P_VZ, S3, 400CC);
    A0 = S0;
    A1 = S1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 400D0);
    TRAIL_LANDING(S0, S1, 400D0, goto out);
    if ((LHU(S1 + P_COUNT) & 1u) != 0u) goto out;
    TRAIL_DROP_ARGS(S0, TRAIL_CODE, 400D0);
    SCALL(F_SPAWN_SPRITE, 400D4);
out:
    THROW_CLOSE();
    RETURN();
}
