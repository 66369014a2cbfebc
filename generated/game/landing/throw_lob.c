/* The targeted lob (object state 18): kinds 0..2 are lobbed high toward
 * the nearest character ahead, a 32nd of the distance a frame, and end
 * their flight by kind (set down on the target point on the way down,
 * simply let go lower down, or stopped at the top of the arc above it); a
 * character struck ends it at once. Kinds 3 and above pounce: they climb
 * until they stop rising, lurk in the air (kind 4 wandering at random) for
 * 30 frames and then until a character comes within 1536 units, are lifted
 * to 2560 above the ground, aimed at it and drop. The pounce's per-frame
 * routine is one guest function entered at nine addresses: the routine
 * itself, the four entries of kind 4's wandering step, the lurk, the drop,
 * the state store and the shared epilogue, each a routine of its own in the
 * frame the first opens (0x48 bytes; s3 = record, s2 = part, s1 = kind, then
 * the speed step; s0 = the heading while wandering), passing control by
 * guest jumps, a call's return or `PSX_FALL_THROUGH`. Only those entries
 * and the sine call's return are given: the other call returns and loop
 * heads are synthetic (../README.md), charges are estimates. */
#include "generated/game/throws/throws.h"

#define F_POUNCE_LAUNCH 0x80040E90u
#define F_POUNCE 0x80040F20u
#define F_AIM_DROP 0x80039000u

#define LURK 0x80041034u
#define DROP 0x80041134u
#define STORE_STATE 0x80041168u
#define EPILOGUE 0x8004116Cu

#define LOB_UP 0xFE5C0000u
#define STRIKE_Y 0xFFFFF600u
#define HIDDEN 0x80000000u
#define REACH_SQUARED 0x23FFFFu

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_40B94 = PSX_KCOST(16, 1),
    C_40B98 = PSX_KCOST(4, 0),
    C_40B9C = PSX_KCOST(1, 0),
    C_40BA0 = PSX_KCOST(28, 9),
};

/* One sound for every kind; kinds 3 and above have the pounce's launch.
 * The others go up at 420 toward the nearest character ahead of the thrower
 * (or the thrower itself), whose point of the moment is kept packed, not
 * displayed and owned by nobody. s0 = record, s1 = part, s2 = thrower,
 * s3 = heading, s4 = kind. */
PSX_ROUTINE(func_80040B94) {
    PSX_ENTER(func_80040B94);
    BLOCK(40B94);
    SP -= 0x30u;
    SAVE(0x14u, S0, 40B94);
    SAVE(0x18u, S1, 40B94);
    SAVE(0x1Cu, S2, 40B94);
    SAVE(0x20u, S3, 40B94);
    SAVE(0x24u, S4, 40B94);
    SAVE(0x28u, RA, 40B94);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LW(SP + 0x40u);
    A0 = 0x10B0u;
    SCALL(F_AUDIO, 40B98);
    if (!SLT(S4, 3u)) {
        SW(SP + 0x10u, S4, 40B98);
        A0 = S0;
        A1 = S1;
        A2 = S2;
        A3 = S3;
        SCALL(F_POUNCE_LAUNCH, 40B9C);
        goto out;
    }
    A0 = S2;
    A1 = SX16(S3);
    SCALL(F_VIEW_CONE, 40BA0);
    V1 = REC(V0);
    SW(S0 + R_SPEED, 0x1000000u, 40BA0);
    SW(S1 + P_VX, (LW(V1 + R_X) - LW(S0 + R_X)) << 11, 40BA0);
    SW(S1 + P_VZ, (LW(V1 + R_Z) - LW(S0 + R_Z)) << 11, 40BA0);
    SW(S0 + R_TARGET, (LW(V1 + R_X) << 16) + (LW(V1 + R_Z) & 0xFFFFu), 40BA0);
    SW(S1 + P_VY, LOB_UP, 40BA0);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | HIDDEN, 40BA0);
    SB(S0 + R_TYPE_BYTE, 0u, 40BA0);
    SB(S0 + R_OWNER, 0u, 40BA0);
out:
    LOAD(RA, 0x28u);
    LOAD(S4, 0x24u);
    LOAD(S3, 0x20u);
    LOAD(S2, 0x1Cu);
    LOAD(S1, 0x18u);
    LOAD(S0, 0x14u);
    SP += 0x30u;
    RETURN();
}

/* ---- Flight ------------------------------------------------------------------ */

enum {
    C_40CA4 = PSX_KCOST(14, 0),
    C_40CA8 = PSX_KCOST(1, 0),
    C_40CAC = PSX_KCOST(4, 0),
    C_40CB0 = PSX_KCOST(40, 10),
    C_40CB4 = PSX_KCOST(30, 6),
};

/* The flight ends: displayed again, the type's byte back, state 2 (state 3
 * for a strike, written after). */
#define FLIGHT_DONE(state, pc)                                       \
    do {                                                             \
        SW(S0 + P_HIDE, LW(S0 + P_HIDE) & ~HIDDEN, pc);              \
        SB(S1 + R_TYPE_BYTE, LBU(TYPE_BYTES + LHU(S0 + P_TYPE)), pc); \
        SH(S0 + P_STATE, (state), pc);                               \
    } while (0)

/* Kinds 3 and above go to the pounce (with the part still in s0, which
 * its drop tests); the others move with gravity and end by kind, or on a
 * strike at 2560 above the ground. s0 = part, s1 = record, s2 = kind,
 * s3 = the character struck or -1. */
PSX_ROUTINE(func_80040CA4) {
    PSX_ENTER(func_80040CA4);
    BLOCK(40CA4);
    SP -= 0x28u;
    SAVE(0x10u, S0, 40CA4);
    SAVE(0x14u, S1, 40CA4);
    SAVE(0x18u, S2, 40CA4);
    SAVE(0x1Cu, S3, 40CA4);
    SAVE(0x20u, RA, 40CA4);
    S0 = A1;
    S1 = A0;
    S2 = A2;
    if (!SLT(S2, 3u)) {
        SCALL(F_POUNCE, 40CA8);
        goto out;
    }
    SCALL(F_ORIENT, 40CAC);
    A0 = S1;
    A1 = S0;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CHARS, 40CB0);
    S3 = V0;
    V0 = 0u;
    V1 = LH(S0 + P_IY);
    if (S2 == 0u) {
        V0 = !SLT(V1, 0xFFFFF400u) && SLT(0u, LW(S0 + P_VY));
    } else if (S2 == 1u) {
        V0 = !SLT(V1, 0xFFFFFA00u) && SLT(0u, LW(S0 + P_VY));
    } else if (S2 == 2u) {
        V0 = !SLT(LW(S0 + P_VY), 0u);
    }
    if (V0 != 0u && S2 != 1u) {
        SW(S0 + P_VZ, 0u, 40CB0);
        SW(S0 + P_VY, 0u, 40CB0);
        SW(S0 + P_VX, 0u, 40CB0);
        SW(S1 + R_SPEED, 0u, 40CB0);
        V1 = LH(S1 + R_TARGET + 2u);
        SW(S1 + R_X, V1, 40CB0);
        SH(S0 + P_IX, V1, 40CB0);
        V1 = LH(S1 + R_TARGET);
        SW(S1 + R_Z, V1, 40CB0);
        SH(S0 + P_IZ, V1, 40CB0);
    }
    if (V0 != 0u) {
        A0 = 0x10B1u;
        SCALL(F_AUDIO, 40CB4);
        FLIGHT_DONE(2u, 40CB4);
    }
    if (SLT(S3, 0u)) goto out;
    SW(S1 + R_Y, STRIKE_Y, 40CB4);
    SH(S0 + P_IY, STRIKE_Y, 40CB4);
    SW(S0 + P_VZ, 0u, 40CB4);
    SW(S0 + P_VY, 0u, 40CB4);
    SW(S0 + P_VX, 0u, 40CB4);
    FLIGHT_DONE(3u, 40CB4);
out:
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Pounce: launch and climb -------------------------------------------------- */

enum {
    C_40E90 = PSX_KCOST(14, 0),
    C_40E94 = PSX_KCOST(6, 0),
    C_40E98 = PSX_KCOST(9, 0),
    C_40E9C = PSX_KCOST(6, 3),
};

/* Steeply up, drifting at 32 along the heading, with a sprite effect. */
PSX_ROUTINE(func_80040E90) {
    PSX_ENTER(func_80040E90);
    BLOCK(40E90);
    SP -= 0x20u;
    SAVE(0x10u, S0, 40E90);
    SAVE(0x14u, S1, 40E90);
    SAVE(0x18u, RA, 40E90);
    S0 = A0;
    S1 = A1;
    SW(S0 + R_SPEED, 0x200000u, 40E90);
    SW(SP + 0x1Cu, A3, 40E90);
    A0 = A3;
    SCALL(F_SINE, 40E94);
    SW(S1 + P_VX, 0u - (V0 << 9), 40E94);
    A0 = LW(SP + 0x1Cu);
    SCALL(F_COSINE, 40E98);
    SW(S1 + P_VY, LOB_UP, 40E98);
    MULT(V0, 0xFFFFFE00u);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 40E98);
    A0 = S0;
    A1 = 0xF7u;
    A2 = 1u;
    SCALL(F_EFFECT, 40E9C);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_40F20 = PSX_KCOST(14, 0),
    C_40F24 = PSX_KCOST(8, 1),
    C_40F28 = PSX_KCOST(20, 2),
    C_40FE8 = PSX_KSPAN(0x80040FE8, 0x80040FF8, 0),
};

/* Every frame turned along the flight. The climb ends in a contact (let go,
 * through the state store) or at its top, where the object starts lurking:
 * a target again for every record but no longer for contact scans, a wait
 * of 30 frames. Kind 4 lurks wandering: its x velocity along the heading
 * here, the rest in the stretch that follows. */
PSX_ROUTINE(func_80040F20) {
    PSX_ENTER(func_80040F20);
    BLOCK(40F20);
    SP -= 0x48u;
    SAVE(0x40u, RA, 40F20);
    SAVE(0x3Cu, S5, 40F20);
    SAVE(0x38u, S4, 40F20);
    SAVE(0x34u, S3, 40F20);
    SAVE(0x30u, S2, 40F20);
    SAVE(0x2Cu, S1, 40F20);
    SAVE(0x28u, S0, 40F20);
    S3 = A0;
    S2 = A1;
    S1 = A2;
    SCALL(F_ORIENT, 40F24);
    V1 = LH(S2 + P_PHASE);
    if (V1 == 0u) {
        A0 = S3;
        A1 = S2;
        A2 = FLIGHT_GRAVITY;
        SCALL(F_MOVE_CONTACT, 40F28);
        if (!SLT(V0, 0u)) {
            V0 = 3u;
            PSX_JUMP(STORE_STATE);
        }
        if (SLT(LW(S2 + P_VY), 0u)) PSX_JUMP(EPILOGUE);
        SW(S2 + P_VY, 0u, 40F28);
        SB(S3 + R_OWNER, 0u, 40F28);
        SH(S2 + P_COUNT, 0x1Eu, 40F28);
        SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) | 2u, 40F28);
        SH(S2 + P_PHASE, LHU(S2 + P_PHASE) + 1u, 40F28);
        SW(S2 + P_HIDE, LW(S2 + P_HIDE) | HIDDEN, 40F28);
        PSX_JUMP(EPILOGUE);
    }
    A0 = S3;
    if (V1 != 1u) PSX_JUMP(DROP);
    if (S1 != 4u) PSX_JUMP(LURK);
    S0 = LH(S3 + R_HEADING);
    S1 = SRA(LW(S3 + R_SPEED), 12);
    A0 = S0;
    RCALL(F_SINE, 40FE8);
    S1 = 0u - S1;
    MULT(V0, S1);
    MFLO(V0);
    A0 = S0;
    PSX_FALL_THROUGH(func_80040FF8);
}

/* ---- Pounce: kind 4's wandering step ------------------------------------------ */

enum { C_40FF8 = PSX_KSPAN(0x80040FF8, 0x80041000, 0) };

/* The cosine call (a0 = heading), returning into the next entry but one;
 * its delay slot stores the x velocity in v0. */
PSX_ROUTINE(func_80040FF8) {
    PSX_ENTER(func_80040FF8);
    BLOCK(40FF8);
    SW(S2 + P_VX, V0, 40FFC);
    PSX_CALL(F_COSINE, 0x80041000u);
}

enum { C_40FFC = PSX_KSPAN(0x80040FFC, 0x80041000, 0) };

/* The cosine call's delay slot alone (the game never enters it). */
PSX_ROUTINE(func_80040FFC) {
    PSX_ENTER(func_80040FFC);
    BLOCK(40FFC);
    SW(S2 + P_VX, V0, 40FFC);
    PSX_FALL_THROUGH(func_80041000);
}

enum { C_41000 = PSX_KSPAN(0x80041000, 0x80041004, 0) };

/* The cosine's return: the z velocity's product. */
PSX_ROUTINE(func_80041000) {
    PSX_ENTER(func_80041000);
    BLOCK(41000);
    MULT(V0, S1);
    PSX_FALL_THROUGH(func_80041004);
}

enum {
    C_41004 = PSX_KCOST(6, 0),
    C_41008 = PSX_KCOST(1, 0),
    C_4100C = PSX_KCOST(5, 0),
};

/* The z velocity, a step testing the characters alone, and the heading
 * turned at random by -0x100..0xFF, kept to a turn. */
PSX_ROUTINE(func_80041004) {
    PSX_ENTER(func_80041004);
    BLOCK(41004);
    MFLO(V0);
    SW(S2 + P_VZ, V0, 41004);
    A0 = S3;
    A1 = S2;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 41008);
    S0 -= 0x100u;
    SCALL(F_RANDOM, 4100C);
    S0 = ((V0 & 0x1FFu) + S0) & 0xFFFu;
    SW(S3 + R_HEADING, S0, 4100C);
    PSX_FALL_THROUGH(func_80041034);
}

/* ---- Pounce: lurk, drop and the shared exit ------------------------------------ */

enum {
    C_41034 = PSX_KCOST(10, 2),
    C_41038 = PSX_KCOST(14, 4),
    C_4103C = PSX_KCOST(14, 2),
    C_41040 = PSX_KCOST(8, 1),
    C_41044 = PSX_KCOST(6, 1),
};

/* The wait runs down (through the 16-bit wrap) to 0; then every character
 * in play within reach, counted in x and z alone, is pounced on, the last
 * one's aim staying: the object is lifted to 2560 above the ground and
 * becomes a target of contact scans again. s0 = the character's record,
 * s1 = its number, s4 = the reach, s5 = the count. */
PSX_ROUTINE(func_80041034) {
    PSX_ENTER(func_80041034);
    BLOCK(41034);
    V0 = LH(S2 + P_COUNT);
    if (V0 != 0u) {
        SH(S2 + P_COUNT, V0 - 1u, 41034);
        PSX_JUMP(EPILOGUE);
    }
    S5 = LBU(CHAR_COUNT);
    if (S5 == 0u) PSX_JUMP(EPILOGUE);
    S4 = REACH_SQUARED;
    S1 = 0u;
    S0 = RECORDS;
    SBLOCK(41038);
    V0 = LW(S3 + R_X) - LW(S0 + R_X);
    MULT(V0, V0);
    MFLO(V0);
    V1 = LW(S3 + R_Z) - LW(S0 + R_Z);
    MULT(V1, V1);
    MFLO(V1);
    if (SLT(S4, V0 + V1)) goto next;
    A0 = 0x10B2u;
    SCALL(F_AUDIO, 4103C);
    SH(S2 + P_IY, STRIKE_Y, 4103C);
    SH(S2 + P_FLAGS, LHU(S2 + P_FLAGS) & 0xFFFDu, 4103C);
    SW(S2 + P_HIDE, LW(S2 + P_HIDE) & ~HIDDEN, 4103C);
    SW(S3 + R_Y, STRIKE_Y, 4103C);
    A0 = S3;
    A1 = S1;
    A2 = 0x1000000u;
    A3 = 0x2000000u;
    SCALL(F_AIM_DROP, 41040);
    SH(S2 + P_PHASE, LHU(S2 + P_PHASE) + 1u, 41040);
    A0 = S3;
    A1 = 0xF7u;
    A2 = 1u;
    SCALL(F_EFFECT, 41044);
next:
    S1 += 1u;
    S0 += 0x80u;
    if (SLT(S1, S5)) RGOTO(41038);
    PSX_JUMP(EPILOGUE);
}

enum { C_41134 = PSX_KCOST(4, 0), C_41138 = PSX_KCOST(8, 2) };

/* One step without gravity (a0 = record); down on the ground, no more
 * horizontal velocity and let go. The guest tests the sign of s0 here,
 * which the flight routine left holding the part's address (negative), so
 * the height test decides; with s0 not negative it would let go at once. */
PSX_ROUTINE(func_80041134) {
    PSX_ENTER(func_80041134);
    BLOCK(41134);
    A1 = S2;
    A2 = 0u;
    SCALL(F_MOVE_CONTACT, 41138);
    V0 = 3u;
    if (SLT(S0, 0u) && SLT(LH(S2 + P_IY), 0u - LH(S3 + R_OFFSET))) PSX_JUMP(EPILOGUE);
    SW(S2 + P_VZ, 0u, 41138);
    SW(S2 + P_VX, 0u, 41138);
    PSX_FALL_THROUGH(func_80041168);
}

enum { C_41168 = PSX_KSPAN(0x80041168, 0x8004116C, 0) };

/* The state in v0. */
PSX_ROUTINE(func_80041168) {
    PSX_ENTER(func_80041168);
    BLOCK(41168);
    SH(S2 + P_STATE, V0, 41168);
    PSX_FALL_THROUGH(func_8004116C);
}

enum { C_4116C = PSX_KSPAN(0x8004116C, 0x80041194, 7) };

/* The pounce's epilogue: the registers back, the frame closed. */
PSX_ROUTINE(func_8004116C) {
    PSX_ENTER(func_8004116C);
    BLOCK(4116C);
    LOAD(RA, 0x40u);
    LOAD(S5, 0x3Cu);
    LOAD(S4, 0x38u);
    LOAD(S3, 0x34u);
    LOAD(S2, 0x30u);
    LOAD(S1, 0x2Cu);
    LOAD(S0, 0x28u);
    SP += 0x48u;
    RETURN();
}
