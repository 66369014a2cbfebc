/* The air-burst throw (object state 12): the launch, steep and fast, and
 * the flight that bursts into a ring of eight fragments; kinds above 2 stop
 * in the air instead and spray single fragments for 91 frames. Fragments
 * come back here in the spawner's state and go to the falling update. Only
 * the entries are given: call returns and loop heads are synthetic
 * (../README.md), charges are estimates. */
#include "throws.h"

#define F_SPRAY 0x8003C288u
#define FRAGMENT_CODE 0xF6u
#define FRAGMENT_SIZE 4u

/* A fresh fragment f made twice as large: sprite size (its half takes the
 * old size) and the record's extents. */
#define ENLARGE(f, pc)                                                              \
    do {                                                                            \
        SB(LW((f) + R_PART) + P_HALF, LBU(LW((f) + R_PART) + P_SIZE), pc);          \
        V1 = LW((f) + R_PART);                                                      \
        SB(V1 + P_SIZE, LBU(V1 + P_SIZE) << 1, pc);                                 \
        DOUBLE_EXTENTS(f, pc);                                                      \
    } while (0)

/* The object lets go: no speed, no velocity, loose. */
#define STOP(rec, part, pc)                 \
    do {                                    \
        SW((rec) + R_SPEED, 0u, pc);        \
        LET_GO(part, pc);                   \
    } while (0)

/* A step of the flight: turned along it, moved with gravity and contacts,
 * the timer run down; v0 = the timer's new value. */
#define FLIGHT_STEP(orient_back, move_back)  \
    A0 = S0;                                 \
    A1 = S1;                                 \
    SCALL(F_ORIENT, orient_back);            \
    A0 = S0;                                 \
    A1 = S1;                                 \
    A2 = FLIGHT_GRAVITY;                     \
    SCALL(F_MOVE_CONTACT, move_back);        \
    V0 = (LHU(S1 + P_COUNT) - 1u) & 0xFFFFu; \
    SH(S1 + P_COUNT, V0, move_back)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3C068 = PSX_KCOST(12, 1),
    C_3C06C = PSX_KCOST(4, 0),
    C_3C070 = PSX_KCOST(6, 0),
    C_3C074 = PSX_KCOST(12, 0),
    C_3C078 = PSX_KCOST(7, 5),
};

/* Speed 320 along the heading a3, 256 upward, a sound and a sprite effect;
 * the flight lasts 8 frames for kind 2 (the fifth argument), else 18. */
PSX_ROUTINE(func_8003C068) {
    PSX_ENTER(func_8003C068);
    BLOCK(3C068);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3C068);
    SAVE(0x14u, S1, 3C068);
    SAVE(0x18u, S2, 3C068);
    SAVE(0x1Cu, S3, 3C068);
    SAVE(0x20u, RA, 3C068);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    S3 = LW(SP + 0x38u);
    A0 = 0x1005u;
    SCALL(F_AUDIO, 3C06C);
    SW(S0 + R_SPEED, 0x1400000u, 3C06C);
    A0 = S2;
    SCALL(F_SINE, 3C070);
    ALONG(S1, P_VX, 0x1400u, 3C070);
    A0 = S2;
    SCALL(F_COSINE, 3C074);
    SW(S1 + P_VY, 0xFF000000u, 3C074);
    ALONG(S1, P_VZ, 0x1400u, 3C074);
    SH(S1 + P_COUNT, S3 == 2u ? 8u : 0x12u, 3C074);
    A0 = S0;
    A1 = 0xFFu;
    A2 = 2u;
    SCALL(F_EFFECT, 3C078);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Flight and burst ---------------------------------------------------------- */

enum {
    C_3C128 = PSX_KCOST(14, 1),
    C_3C12C = PSX_KCOST(1, 0),
    C_3C130 = PSX_KCOST(1, 0),
    C_3C134 = PSX_KCOST(4, 0),
    C_3C138 = PSX_KCOST(6, 1),
    C_3C13C = PSX_KCOST(2, 0),
    C_3C140 = PSX_KCOST(10, 0),
    C_3C144 = PSX_KCOST(22, 6),
};

/* Kinds above 2 go to the spray routine, other sub-states to the falling
 * update; the flight bursts when its timer runs out: one sound, eight
 * fragments 0x200 apart at speed 192 (enlarged but for kind 0), then the
 * object lets go. s0 = record, s1 = part, s2 = kind, s3 = fragment. */
PSX_ROUTINE(func_8003C128) {
    PSX_ENTER(func_8003C128);
    BLOCK(3C128);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3C128);
    SAVE(0x1Cu, S1, 3C128);
    SAVE(0x20u, S2, 3C128);
    SAVE(0x24u, S3, 3C128);
    SAVE(0x28u, RA, 3C128);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (SLT(2u, S2)) {
        SCALL(F_SPRAY, 3C12C);
        goto out;
    }
    if (LH(S1 + P_PHASE) != 0u) {
        SCALL(F_FALLING, 3C130);
        goto out;
    }
    FLIGHT_STEP(3C134, 3C138);
    if (V0 != 0u) goto out;
    A0 = 0x1068u;
    SCALL(F_AUDIO, 3C13C);
    S3 = 0u;
    SBLOCK(3C140);
    SW(SP + 0x10u, 0xC00000u, 3C140);
    SW(SP + 0x14u, 0u, 3C140);
    A0 = S0;
    A1 = FRAGMENT_CODE;
    A2 = FRAGMENT_SIZE;
    A3 = S3 << 9;
    SCALL(F_SPAWN_SPRITE, 3C144);
    if (V0 != 0u && S2 != 0u) ENLARGE(V0, 3C144);
    S3 += 1u;
    if (SLT(S3, 8u)) RGOTO(3C140);
    STOP(S0, S1, 3C144);
out:
    LOAD(RA, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}

/* ---- Stop and spray (kinds above 2) ------------------------------------------- */

enum {
    C_3C288 = PSX_KCOST(14, 1),
    C_3C28C = PSX_KCOST(4, 0),
    C_3C290 = PSX_KCOST(12, 3),
    C_3C294 = PSX_KCOST(1, 0),
    C_3C298 = PSX_KCOST(2, 0),
    C_3C29C = PSX_KCOST(12, 0),
    C_3C2A0 = PSX_KCOST(24, 7),
    C_3C2A4 = PSX_KCOST(1, 0),
};

/* The flight ends in the air: the object becomes its own owner and sprays
 * for 91 frames, a fragment in a random direction at a random speed (one of
 * eight steps of 32) every eighth frame with the kind's sound (kind 4's
 * bounce once more), then lets go. s0 = record, s1 = part, s2 = kind,
 * s3 = the random direction. */
PSX_ROUTINE(func_8003C288) {
    PSX_ENTER(func_8003C288);
    BLOCK(3C288);
    SP -= 0x30u;
    SAVE(0x18u, S0, 3C288);
    SAVE(0x1Cu, S1, 3C288);
    SAVE(0x20u, S2, 3C288);
    SAVE(0x24u, S3, 3C288);
    SAVE(0x28u, RA, 3C288);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    V1 = LH(S1 + P_PHASE);
    if (V1 == 1u) goto spray;
    if (V1 != 0u) {
        SCALL(F_FALLING, 3C2A4);
        goto out;
    }
    FLIGHT_STEP(3C28C, 3C290);
    if (V0 != 0u) goto out;
    SB(S0 + R_OWNER, LBU(S0 + R_INDEX) + 1u, 3C290);
    SH(S1 + P_COUNT, 0x5Au, 3C290);
    SH(S1 + P_PHASE, 1u, 3C290);
    goto out;
spray:
    if ((LHU(S1 + P_COUNT) & 7u) != 0u) goto count;
    A0 = S2 == 3u ? 0x1069u : 0x106Au;
    SCALL(F_AUDIO, 3C294);
    SCALL(F_RANDOM, 3C298);
    S3 = V0 & 0xFFFu;
    SCALL(F_RANDOM, 3C29C);
    SW(SP + 0x10u, (V0 << 16) & 0xE00000u, 3C29C);
    SW(SP + 0x14u, 0u, 3C29C);
    A0 = S0;
    A1 = FRAGMENT_CODE;
    A2 = FRAGMENT_SIZE;
    A3 = S3;
    SCALL(F_SPAWN_SPRITE, 3C2A0);
    if (V0 != 0u) {
        ENLARGE(V0, 3C2A0);
        if (S2 == 4u) SH(LW(V0 + R_PART) + P_PHASE2, 0xFFFFu, 3C2A0);
    }
count:
    V0 = SX16(LHU(S1 + P_COUNT) - 1u);
    SH(S1 + P_COUNT, V0, 3C2A0);
    if (V0 == 0xFFFFFFFFu) STOP(S0, S1, 3C2A0);
out:
    LOAD(RA, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}
