/* The aimed throw (object state 9): the launch aims a sprite shot at the
 * nearest character ahead (or the thrower) with a speed of a sixteenth of
 * the distance, two copies beside it for kinds other than 0; each frame a
 * shot turns toward its target point and falls, and ends at a contact, the
 * ground or too slow a speed (kind 2 bounces up again at a contact), then
 * shrinks away. Kind 3 is a carrier ringed by three satellites, kind 4 a fan
 * of five weaving shots. Only the entries are given: call returns and loop
 * heads are synthetic (../README.md), charges are estimates. */
#include "throw_shots.h"

#define F_SHOT 0x8003D784u
#define F_RING_LAUNCH 0x8003DA4Cu
#define F_RING 0x8003DBB0u
#define F_FAN_LAUNCH 0x8003DE10u
#define F_FAN_SHOT 0x8003DE7Cu
#define F_FAN 0x8003DF80u
#define F_SHRINK 0x80039C70u

#define AIM_SOUNDS 0x80010A40u
#define AIM_STATE 9u
#define TOP_SPEED 0x1400000u
#define SHOT_RISE 0xFF480000u
#define RING_RADIUS 400u

/* v0 = the square root of dx² + dz² (products through the multiply unit). */
#define DISTANCE(dx, dz, back)   \
    MULT((dx), (dx));            \
    MFLO(V0);                    \
    MULT((dz), (dz));            \
    MFLO(V1);                    \
    A0 = V0 + V1;                \
    SCALL(F_SQRT, back)

/* (v0 × m) >> 12, arithmetic. */
#define SCALED(m) (MULT(V0, (m)), MFLO(V0), SRA(V0, 12))

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3D500 = PSX_KCOST(30, 6),
    C_3D504 = PSX_KCOST(4, 0),
    C_3D508 = PSX_KCOST(1, 0),
    C_3D50C = PSX_KCOST(1, 0),
    C_3D510 = PSX_KCOST(4, 0),
    C_3D514 = PSX_KCOST(14, 4),
    C_3D518 = PSX_KCOST(8, 0),
    C_3D51C = PSX_KCOST(2, 0),
    C_3D520 = PSX_KCOST(2, 0),
    C_3D524 = PSX_KCOST(44, 32),
    C_3D528 = PSX_KCOST(5, 0),
    C_3D52C = PSX_KCOST(5, 1),
};

/* The kind's sound (from the game's five-entry table, copied to the
 * frame); kinds 3 and 4 have set-ups of their own. Otherwise the shot aims
 * at the nearest character in the heading's cone; kinds other than 0 add up
 * to two copies of it. s0 = record, s1 = part, s2 = thrower, s3 = heading,
 * s4 = kind, s5 = speed, s6 = copy attempt, s7 = copy. */
PSX_ROUTINE(func_8003D500) {
    PSX_ENTER(func_8003D500);
    BLOCK(3D500);
    SP -= 0x50u;
    SAVE(0x28u, S0, 3D500);
    SAVE(0x2Cu, S1, 3D500);
    SAVE(0x30u, S2, 3D500);
    SAVE(0x34u, S3, 3D500);
    SAVE(0x38u, S4, 3D500);
    SAVE(0x3Cu, S5, 3D500);
    SAVE(0x40u, S6, 3D500);
    SAVE(0x44u, S7, 3D500);
    SAVE(0x48u, RA, 3D500);
    for (uint32_t o = 0; o < 10u; o += 2u) SH_AT(SP + 0x18u + o, LHU(AIM_SOUNDS + o), G(3D500));
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LW(SP + 0x60u);
    A0 = LHU(SP + 0x18u + (S4 << 1));
    SCALL(F_AUDIO, 3D504);
    if (S4 == 3u || S4 == 4u) {
        SW(SP + 0x10u, S4, 3D504);
        A0 = S0;
        A1 = S1;
        A2 = S2;
        A3 = S3;
        if (S4 == 3u) {
            SCALL(F_RING_LAUNCH, 3D508);
        } else {
            SCALL(F_FAN_LAUNCH, 3D50C);
        }
        goto out;
    }
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3D510);
    SH(S1 + P_COUNT2, 0u, 3D510);
    A0 = S2;
    A1 = S3;
    SCALL(F_VIEW_CONE, 3D514);
    V1 = RECORDS + (V0 << 7);
    A2 = LH(V1 + R_X);
    A3 = LH(V1 + R_Z);
    SW(S0 + R_TARGET, (A2 << 16) + A3, 3D514);
    A2 = SX16(A2 - LHU(S0 + R_X));
    A3 = SX16(A3 - LHU(S0 + R_Z));
    DISTANCE(A2, A3, 3D518);
    A1 = SRA(V0 + (SLT(V0, 0u) ? 15u : 0u), 4) << 16;
    S5 = A1;
    A0 = S0;
    A2 = S3;
    SCALL(F_SHOT, 3D51C);
    if (S4 == 0u) goto out;
    S6 = 0u;
    SBLOCK(3D520);
    SCALL(F_FREE_RECORD, 3D524);
    S7 = V0;
    if (S7 == 0u) goto next;
    V1 = LBU(S7 + R_INDEX);
    for (uint32_t o = 0; o < 0x80u; o += 4u) SW_AT(S7 + o, LW(S0 + o), G(3D524) + o);
    SB(S7 + R_INDEX, V1, 3D524);
    A0 = S7;
    SCALL(F_FIRST_NODE, 3D528);
    if (V0 == 0u) goto next;
    A0 = S7;
    A1 = S5;
    A2 = S3;
    SCALL(F_SHOT, 3D52C);
    SW(LW(S7 + R_PART) + P_ARG, S4, 3D52C);
next:
    S6 += 1u;
    if (SLT(S6, 2u)) RGOTO(3D520);
out:
    LOAD(RA, 0x48u);
    LOAD(S7, 0x44u);
    LOAD(S6, 0x40u);
    LOAD(S5, 0x3Cu);
    LOAD(S4, 0x38u);
    LOAD(S3, 0x34u);
    LOAD(S2, 0x30u);
    LOAD(S1, 0x2Cu);
    LOAD(S0, 0x28u);
    SP += 0x50u;
    RETURN();
}

enum {
    C_3D784 = PSX_KCOST(12, 1),
    C_3D788 = PSX_KCOST(22, 3),
};

/* One shot: a sprite in state 9 with the speed (capped), the heading
 * masked to a turn, no owner, thrown upward, stamped with the frame.
 * s0 = record, s1 = speed, s2 = heading, s3 = part. */
PSX_ROUTINE(func_8003D784) {
    PSX_ENTER(func_8003D784);
    BLOCK(3D784);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3D784);
    SAVE(0x14u, S1, 3D784);
    SAVE(0x18u, S2, 3D784);
    SAVE(0x1Cu, S3, 3D784);
    SAVE(0x20u, RA, 3D784);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = LW(S0 + R_PART);
    A1 = 0xF7u;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 3D788);
    SW(S0 + R_SPEED, S1, 3D788);
    if (SLT(TOP_SPEED, S1)) SW(S0 + R_SPEED, TOP_SPEED, 3D788);
    SW(S0 + R_HEADING, S2 & 0xFFFu, 3D788);
    SB(S0 + R_OWNER, 0u, 3D788);
    SW(S3 + P_VY, SHOT_RISE, 3D788);
    SH(S3 + P_FLAGS, (LHU(S3 + P_FLAGS) & 0xFFFEu) | 0x12u, 3D788);
    SH(S3 + P_STATE, AIM_STATE, 3D788);
    SH(S3 + P_COUNT2, LHU(FRAME_COUNTER), 3D788);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Flight ---------------------------------------------------------------- */

enum {
    C_3D824 = PSX_KCOST(14, 1),
    C_3D828 = PSX_KCOST(1, 0),
    C_3D82C = PSX_KCOST(1, 0),
    C_3D830 = PSX_KCOST(1, 0),
    C_3D834 = PSX_KCOST(6, 1),
    C_3D838 = PSX_KCOST(5, 0),
    C_3D83C = PSX_KCOST(8, 2),
    C_3D840 = PSX_KCOST(8, 2),
    C_3D844 = PSX_KCOST(6, 0),
    C_3D848 = PSX_KCOST(6, 0),
    C_3D84C = PSX_KCOST(12, 3),
};

/* Kinds 3 and 4 have routines of their own; a vanishing shot shrinks.
 * Outside its launch frame a flying shot turns toward the target point by
 * at most 0x40 and takes a move with gravity; a contact ends the flight
 * (kind 2 is thrown up again at a sixteenth of the distance), and so do
 * the ground and a speed not above 0xFFFFF. s0 = record, s1 = part,
 * s2 = kind, s3 and s4 = the offsets to the target point. */
PSX_ROUTINE(func_8003D824) {
    PSX_ENTER(func_8003D824);
    BLOCK(3D824);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3D824);
    SAVE(0x14u, S1, 3D824);
    SAVE(0x18u, S2, 3D824);
    SAVE(0x1Cu, S3, 3D824);
    SAVE(0x20u, S4, 3D824);
    SAVE(0x24u, RA, 3D824);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (S2 == 3u) {
        SCALL(F_RING, 3D828);
        goto out;
    }
    if (S2 == 4u) {
        SCALL(F_FAN, 3D82C);
        goto out;
    }
    V0 = LH(S1 + P_PHASE);
    if (V0 == 1u) {
        A2 = 4u;
        SCALL(F_SHRINK, 3D830);
        goto out;
    }
    if (V0 != 0u) goto out;
    if (LW(FRAME_COUNTER) == LH(S1 + P_COUNT2)) goto out;
    S3 = SX16(LHU(S0 + R_TARGET + 2u) - LHU(S1 + P_IX));
    S4 = SX16(LHU(S0 + R_TARGET) - LHU(S1 + P_IZ));
    A0 = 0u - S3;
    A1 = 0u - S4;
    SCALL(F_ATAN2, 3D834);
    A0 = V0 & 0xFFFu;
    A1 = LH(S0 + R_HEADING);
    A2 = 0x40u;
    SCALL(F_TURN_TOWARD, 3D838);
    SW(S0 + R_HEADING, SX16(V0), 3D838);
    HEADING_VELOCITY(S1, LW(S0 + R_HEADING), 0u - SRA(LW(S0 + R_SPEED), 12), 3D83C, 3D840);
    A0 = S0;
    A1 = S1;
    A2 = FLIGHT_GRAVITY;
    SCALL(F_MOVE_CONTACT, 3D844);
    if (SLT(V0, 0u)) goto ground;
    if (S2 != 2u) goto end;
    A0 = 0x1080u;
    SCALL(F_AUDIO, 3D848);
    DISTANCE(S3, S4, 3D84C);
    V0 = SRA(V0, 4) << 16;
    SW(S0 + R_SPEED, SLT(TOP_SPEED, V0) ? TOP_SPEED : V0, 3D84C);
    SW(S1 + P_VY, SHOT_RISE, 3D84C);
ground:
    if (!SLT(LH(S1 + P_IY), 0u)) goto end;
    V0 = LW(S0 + R_SPEED);
    if (SLT(V0, 0u)) V0 = 0u - V0;
    if (SLT(0xFFFFFu, V0)) goto out;
end:
    SB(S0 + R_TYPE_BYTE, 0u, 3D84C);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3D84C);
out:
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Kind 3: the carrier and its satellites ---------------------------------- */

enum {
    C_3DA4C = PSX_KCOST(12, 1),
    C_3DA50 = PSX_KCOST(14, 3),
    C_3DA54 = PSX_KCOST(2, 0),
    C_3DA58 = PSX_KCOST(4, 0),
    C_3DA5C = PSX_KCOST(6, 0),
    C_3DA60 = PSX_KCOST(36, 6),
};

/* The carrier flies at 384 untouchable and hidden; three satellites of
 * codes 0xF5..0xF7 start at its position a third of a turn apart, each
 * tied to it. s0 = carrier, s1 = its part, s2 = heading, s3 = kind,
 * s4 = satellite number, s5 = satellite. */
PSX_ROUTINE(func_8003DA4C) {
    PSX_ENTER(func_8003DA4C);
    BLOCK(3DA4C);
    SP -= 0x30u;
    SAVE(0x10u, S0, 3DA4C);
    SAVE(0x14u, S1, 3DA4C);
    SAVE(0x18u, S2, 3DA4C);
    SAVE(0x1Cu, S3, 3DA4C);
    SAVE(0x20u, S4, 3DA4C);
    SAVE(0x24u, S5, 3DA4C);
    SAVE(0x28u, RA, 3DA4C);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    S3 = LW(SP + 0x40u);
    A0 = LHU(S1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3DA50);
    SW(S0 + R_SPEED, 0x1800000u, 3DA50);
    SH(S0 + R_HEIGHT, 0u, 3DA50);
    SB(S0 + R_TYPE_BYTE, 0u, 3DA50);
    SW(S1 + P_HIDE, LW(S1 + P_HIDE) | 0x80000000u, 3DA50);
    SH(S1 + P_FLAGS, (LHU(S1 + P_FLAGS) & 0xFFFEu) | 2u, 3DA50);
    S4 = 0u;
    SBLOCK(3DA54);
    SCALL(F_FREE_RECORD, 3DA58);
    S5 = V0;
    if (S5 == 0u) goto out;
    A0 = S5;
    SCALL(F_FIRST_NODE, 3DA5C);
    if (V0 == 0u) goto out;
    A0 = S5;
    A1 = 0xF5u + S4;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 3DA60);
    V1 = LW(S5 + R_PART);
    SH(V1 + P_STATE, AIM_STATE, 3DA60);
    SH(V1 + P_PHASE, 0xFFFFu, 3DA60);
    SW(V1 + P_ARG, S3, 3DA60);
    SH(V1 + P_FLAGS, LHU(V1 + P_FLAGS) | 2u, 3DA60);
    SW(S5 + R_HOLD, S0, 3DA60);
    SW(S5 + R_HEADING, S2, 3DA60);
    SH(S5 + R_ROLL, DIVS_3(S4 << 12), 3DA60);
    PLACE_AT(S5, V1, S0, 3DA60);
    S4 += 1u;
    if (SLT(S4, 3u)) RGOTO(3DA54);
out:
    LOAD(RA, 0x28u);
    LOAD(S5, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

enum {
    C_3DBB0 = PSX_KCOST(12, 1),
    C_3DBB4 = PSX_KCOST(6, 2),
    C_3DBB8 = PSX_KCOST(5, 1),
    C_3DBBC = PSX_KCOST(4, 1),
    C_3DBC0 = PSX_KCOST(8, 2),
    C_3DBC4 = PSX_KCOST(22, 6),
    C_3DBC8 = PSX_KCOST(3, 0),
    C_3DBCC = PSX_KCOST(1, 0),
    C_3DBD0 = PSX_KCOST(1, 0),
    C_3DBD4 = PSX_KCOST(6, 1),
    C_3DBD8 = PSX_KCOST(10, 2),
    C_3DBDC = PSX_KCOST(10, 2),
    C_3DBE0 = PSX_KCOST(10, 2),
    C_3DBE4 = PSX_KCOST(4, 0),
    C_3DBE8 = PSX_KCOST(2, 0),
    C_3DBEC = PSX_KCOST(1, 0),
};

/* The carrier (sub-state 0) turns toward the nearest character in its cone
 * by at most 0x40 and moves in the ground plane, released outside the play
 * area. A satellite is released with its carrier gone; otherwise it orbits
 * the carrier on an upright circle across the launch heading and is
 * released after hitting a character. s0 = record, s1 = part, s2 = the
 * carrier, s3 = the orbit's horizontal radius. */
PSX_ROUTINE(func_8003DBB0) {
    PSX_ENTER(func_8003DBB0);
    BLOCK(3DBB0);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3DBB0);
    SAVE(0x14u, S1, 3DBB0);
    SAVE(0x18u, S2, 3DBB0);
    SAVE(0x1Cu, S3, 3DBB0);
    SAVE(0x20u, RA, 3DBB0);
    S0 = A0;
    S1 = A1;
    if (LH(S1 + P_PHASE) != 0u) goto satellite;
    A1 = LH(S0 + R_HEADING);
    SCALL(F_VIEW_CONE, 3DBB4);
    A1 = RECORDS + (V0 << 7);
    if (A1 == S0) goto along;
    A0 = S0;
    SCALL(F_HEADING_TO, 3DBB8);
    A0 = SX16(V0);
    A1 = LH(S0 + R_HEADING);
    A2 = 0x40u;
    SCALL(F_TURN_TOWARD, 3DBBC);
    SW(S0 + R_HEADING, SX16(V0), 3DBBC);
along:
    HEADING_VELOCITY(S1, LH(S0 + R_HEADING), 0u - SRA(LW(S0 + R_SPEED), 12), 3DBC0, 3DBC4);
    SW(S1 + P_X, LW(S1 + P_X) + LW(S1 + P_VX), 3DBC4);
    SW(S1 + P_Z, LW(S1 + P_Z) + LW(S1 + P_VZ), 3DBC4);
    SW(S0 + R_X, LH(S1 + P_IX), 3DBC4);
    SW(S0 + R_Z, LH(S1 + P_IZ), 3DBC4);
    A0 = S0;
    SCALL(F_OUTSIDE, 3DBC8);
    if (V0 == 0u) goto out;
    A0 = S0;
    SCALL(F_RELEASE, 3DBCC);
    goto out;
satellite:
    S2 = LW(S0 + R_HOLD);
    V0 = LW(S2 + R_PART);
    if (V0 != 0u && LH(V0 + P_STATE) == AIM_STATE) goto orbit;
    A0 = S0;
    SCALL(F_RELEASE, 3DBD0);
    goto out;
orbit:
    SH(S0 + R_ROLL, LHU(S0 + R_ROLL) + 0x100u, 3DBB0);
    A0 = LH(S0 + R_ROLL);
    SCALL(F_COSINE, 3DBD4);
    S3 = SCALED(RING_RADIUS);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_COSINE, 3DBD8);
    V0 = LHU(S2 + R_X) + SCALED(S3);
    SH(S1 + P_IX, V0, 3DBD8);
    SW(S0 + R_X, SX16(V0), 3DBD8);
    A0 = LH(S0 + R_ROLL);
    SCALL(F_SINE, 3DBDC);
    V0 = LHU(S2 + R_Y) + SCALED(RING_RADIUS);
    SH(S1 + P_IY, V0, 3DBDC);
    SW(S0 + R_Y, SX16(V0), 3DBDC);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_SINE, 3DBE0);
    V0 = LHU(S2 + R_Z) - SCALED(S3);
    SH(S1 + P_IZ, V0, 3DBE0);
    SW(S0 + R_Z, SX16(V0), 3DBE0);
    A0 = S0;
    SCALL(F_SCAN, 3DBE4);
    if (V0 > 3u) goto out;
    A0 = S0;
    A1 = V0;
    SCALL(F_HIT, 3DBE8);
    A0 = S0;
    SCALL(F_RELEASE, 3DBEC);
out:
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Kind 4: the fan of weaving shots ------------------------------------------- */

enum {
    C_3DE10 = PSX_KCOST(10, 1),
    C_3DE14 = PSX_KCOST(2, 0),
    C_3DE18 = PSX_KCOST(6, 0),
    C_3DE1C = PSX_KCOST(3, 0),
    C_3DE20 = PSX_KCOST(6, 3),
};

/* Five shots 0x80 apart around the heading, then the thrown object is
 * released. s0 = record, s1 = heading, s2 = the shot's step from the
 * middle. */
PSX_ROUTINE(func_8003DE10) {
    PSX_ENTER(func_8003DE10);
    BLOCK(3DE10);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3DE10);
    SAVE(0x14u, S1, 3DE10);
    SAVE(0x18u, S2, 3DE10);
    SAVE(0x1Cu, RA, 3DE10);
    S0 = A0;
    S1 = A3;
    A0 = LHU(A1 + P_TYPE);
    SCALL(F_TYPE_COUNT, 3DE14);
    S2 = 0xFFFFFFFEu;
    SBLOCK(3DE18);
    A0 = S0;
    A1 = SX16(S1 + (S2 << 7));
    SCALL(F_FAN_SHOT, 3DE1C);
    S2 += 1u;
    if (SLT(S2, 3u)) RGOTO(3DE18);
    A0 = S0;
    SCALL(F_RELEASE, 3DE20);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3DE7C = PSX_KCOST(8, 0),
    C_3DE80 = PSX_KCOST(4, 0),
    C_3DE84 = PSX_KCOST(6, 0),
    C_3DE88 = PSX_KCOST(18, 3),
    C_3DE8C = PSX_KCOST(26, 4),
};

/* One weaving shot at the source's position: speed 256 along the heading,
 * a sprite in state 9 of kind 4 with a random phase, no owner. s0 = the
 * source, s1 = heading, s2 = the shot. */
PSX_ROUTINE(func_8003DE7C) {
    PSX_ENTER(func_8003DE7C);
    BLOCK(3DE7C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3DE7C);
    SAVE(0x14u, S1, 3DE7C);
    SAVE(0x18u, S2, 3DE7C);
    SAVE(0x1Cu, RA, 3DE7C);
    S0 = A0;
    S1 = A1;
    SCALL(F_FREE_RECORD, 3DE80);
    S2 = V0;
    if (S2 == 0u) goto out;
    A0 = S2;
    SCALL(F_FIRST_NODE, 3DE84);
    if (V0 == 0u) goto out;
    SW(S2 + R_SPEED, 0x1000000u, 3DE84);
    A0 = S2;
    A1 = 0xF5u;
    A2 = 2u;
    SCALL(F_TO_SPRITE, 3DE88);
    V1 = LW(S2 + R_PART);
    SW(S2 + R_HEADING, S1 & 0xFFFu, 3DE88);
    SB(S2 + R_OWNER, 0u, 3DE88);
    SH(V1 + P_FLAGS, LHU(V1 + P_FLAGS) | 0x12u, 3DE88);
    SH(V1 + P_STATE, AIM_STATE, 3DE88);
    SW(V1 + P_ARG, 4u, 3DE88);
    SH(V1 + P_COUNT2, LHU(FRAME_COUNTER), 3DE88);
    SCALL(F_RANDOM, 3DE8C);
    SH(S2 + R_YAW, V0 & 0xFFFu, 3DE8C);
    V1 = LW(S2 + R_PART);
    PLACE_AT(S2, V1, S0, 3DE8C);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_3DF80 = PSX_KCOST(24, 4),
    C_3DF84 = PSX_KCOST(1, 0),
    C_3DF88 = PSX_KCOST(6, 1),
    C_3DF8C = PSX_KCOST(10, 2),
    C_3DF90 = PSX_KCOST(10, 2),
    C_3DF94 = PSX_KCOST(8, 2),
    C_3DF98 = PSX_KCOST(8, 2),
    C_3DF9C = PSX_KCOST(3, 0),
    C_3DFA0 = PSX_KCOST(6, 1),
};

/* A vanishing shot shrinks. A flying one swings across its heading by a
 * swing growing 16 a frame up to 600, steps forward with the characters'
 * contact test and starts vanishing at a contact or outside the play area.
 * s0 = record, s1 = part, s2 = the swing, then the sideways step, then the
 * contact. */
PSX_ROUTINE(func_8003DF80) {
    PSX_ENTER(func_8003DF80);
    BLOCK(3DF80);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3DF80);
    SAVE(0x14u, S1, 3DF80);
    SAVE(0x18u, S2, 3DF80);
    SAVE(0x1Cu, RA, 3DF80);
    S0 = A0;
    S1 = A1;
    if (LH(S1 + P_PHASE) != 0u) {
        A2 = 4u;
        SCALL(F_SHRINK, 3DF84);
        goto out;
    }
    SH(S0 + R_YAW, LHU(S0 + R_YAW) + 0x100u, 3DF80);
    V1 = LHU(S1 + P_COUNT);
    SH(S1 + P_COUNT, V1 + 1u, 3DF80);
    S2 = SX16(V1) << 4;
    if (SLT(0x258u, S2)) S2 = 0x258u;
    A0 = LH(S0 + R_YAW);
    SCALL(F_COSINE, 3DF88);
    S2 = SCALED(S2);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_COSINE, 3DF8C);
    SH(S1 + P_IX, LHU(S1 + P_IX) + SCALED(S2), 3DF8C);
    SW(S0 + R_X, LH(S1 + P_IX), 3DF8C);
    A0 = LH(S0 + R_HEADING);
    SCALL(F_SINE, 3DF90);
    SH(S1 + P_IZ, LHU(S1 + P_IZ) - SCALED(S2), 3DF90);
    SW(S0 + R_Z, LH(S1 + P_IZ), 3DF90);
    HEADING_VELOCITY(S1, LH(S0 + R_HEADING), 0u - SRA(LW(S0 + R_SPEED), 12), 3DF94, 3DF98);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3DF9C);
    S2 = V0;
    A0 = S0;
    SCALL(F_OUTSIDE, 3DFA0);
    if (V0 != 0u || !SLT(S2, 0u)) SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3DFA0);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
