/* The diving throw (object state 14): the thrown object slants down to the
 * ground with no gravity; where it lands it is released and a flat sprite,
 * the ground skimmer, slides on along the heading with a trail, hitting the
 * characters it touches, until its time runs out or it leaves the play
 * area. Kind 4 has a larger, faster, longer-living skimmer; kind 3 routines
 * lie elsewhere. Only the entries are given: call returns are synthetic
 * (../README.md), charges are estimates. */
#include "throws.h"

#define F_BURST_LAUNCH 0x8003D144u
#define F_BURST_FLIGHT 0x8003D1E4u
#define F_BIG_SKIM 0x8003D2F0u

#define DIVE_SOUNDS 0x80010A34u
#define DIVE_STATE 14u
#define SKIM_PHASE 1u

/* Frame of the per-frame routines: s0 = record, s1 = part, s2 = kind,
 * s3 = effect code, s4 = the skimmer's record, s5 = its part. */
#define DIVE_OPEN(pc)        \
    SP -= 0x30u;             \
    SAVE(0x10u, S0, pc);     \
    SAVE(0x14u, S1, pc);     \
    SAVE(0x18u, S2, pc);     \
    SAVE(0x1Cu, S3, pc);     \
    SAVE(0x20u, S4, pc);     \
    SAVE(0x24u, S5, pc);     \
    SAVE(0x28u, RA, pc);     \
    S0 = A0;                 \
    S1 = A1;                 \
    S2 = A2
#define DIVE_CLOSE()   \
    LOAD(RA, 0x28u);   \
    LOAD(S5, 0x24u);   \
    LOAD(S4, 0x20u);   \
    LOAD(S3, 0x1Cu);   \
    LOAD(S2, 0x18u);   \
    LOAD(S1, 0x14u);   \
    LOAD(S0, 0x10u);   \
    SP += 0x30u

/* The flight: pitched along it, one move without gravity; a contact stops
 * the horizontal motion. On the ground the object is released (counted for
 * its type) and, when a free record with a part node is had, a skimmer of
 * the given sprite entry and speed step takes its place at y -360 moving
 * along the heading; SIZES shapes it and writes its state. Resume points
 * b1..b9. */
#define DIVE_FLIGHT(entry, step, SIZES, b1, b2, b3, b4, b5, b6, b7, b8, b9)      \
    A0 = S0;                                                                      \
    A1 = S1;                                                                      \
    SCALL(F_ORIENT, b1);                                                          \
    A0 = S0;                                                                      \
    A1 = S1;                                                                      \
    A2 = 0u;                                                                      \
    SCALL(F_MOVE_CONTACT, b2);                                                    \
    if (!SLT(V0, 0u)) {                                                           \
        SW(S1 + P_VZ, 0u, b2);                                                    \
        SW(S1 + P_VX, 0u, b2);                                                    \
    }                                                                             \
    if (SLT(LH(S1 + P_IY), 0u - LH(S0 + R_OFFSET))) goto out;                     \
    SCALL(F_FREE_RECORD, b3);                                                     \
    S4 = V0;                                                                      \
    if (S4 == 0u) goto release;                                                   \
    A0 = S4;                                                                      \
    SCALL(F_FIRST_NODE, b4);                                                      \
    S5 = V0;                                                                      \
    if (S5 == 0u) goto release;                                                   \
    SB(S4 + R_OWNER2, LBU(S0 + R_OWNER2), b4);                                    \
    V0 = LH(S1 + P_IX);                                                           \
    SW(S4 + R_X, V0, b4);                                                         \
    SH(S5 + P_IX, V0, b4);                                                        \
    SW(S4 + R_Y, 0u - 360u, b4);                                                  \
    SH(S5 + P_IY, 0xFE98u, b4);                                                   \
    V0 = LH(S1 + P_IZ);                                                           \
    SW(S4 + R_Z, V0, b4);                                                         \
    SH(S5 + P_IZ, V0, b4);                                                        \
    A0 = LH(S0 + R_HEADING);                                                      \
    SCALL(F_SINE, b5);                                                            \
    ALONG(S5, P_VX, step, b5);                                                    \
    SW(S5 + P_VY, 0u, b5);                                                        \
    A0 = LH(S0 + R_HEADING);                                                      \
    SCALL(F_COSINE, b6);                                                          \
    ALONG(S5, P_VZ, step, b6);                                                    \
    A0 = S4;                                                                      \
    A1 = S3;                                                                      \
    A2 = (entry);                                                                 \
    SCALL(F_TO_SPRITE, b7);                                                       \
    SIZES(b7);                                                                    \
    SH(S5 + P_STATE, DIVE_STATE, b7);                                             \
    SW(S5 + P_ARG, S2, b7);                                                       \
    SH(S5 + P_PHASE, SKIM_PHASE, b7);                                             \
    SH(S5 + P_FLAGS, LHU(S5 + P_FLAGS) | 0x12u, b7);                              \
    release:                                                                      \
    A0 = LHU(S1 + P_TYPE);                                                        \
    SCALL(F_TYPE_COUNT, b8);                                                      \
    A0 = S0;                                                                      \
    SCALL(F_RELEASE, b9);                                                         \
    goto out

/* Skimmers of kinds 1 and 2 are doubled (size and extents); every one of
 * kinds 0..2 lives 8 more steps by its timer. */
#define SKIM_SIZES(pc)                                           \
    if (S2 != 0u) {                                              \
        SB(S5 + P_HALF, LBU(S5 + P_SIZE), pc);                   \
        SB(S5 + P_SIZE, LBU(S5 + P_SIZE) << 1, pc);              \
        DOUBLE_EXTENTS(S4, pc);                                  \
    }                                                            \
    SB(S4 + R_TYPE_BYTE, 0u, pc);                                \
    SH(S5 + P_COUNT, 8u, pc)

/* The kind-4 skimmer: extents tripled, its timer left to count up. */
#define BIG_SKIM_SIZES(pc)                                       \
    SB(S4 + R_TYPE_BYTE, 0u, pc);                                \
    SH(S4 + R_OFFSET, LHU(S4 + R_OFFSET) * 3u, pc);              \
    SH(S4 + R_HEIGHT, LHU(S4 + R_HEIGHT) * 3u, pc);              \
    SH(S4 + R_RADIUS, LHU(S4 + R_RADIUS) * 3u, pc)

/* ---- Launch ------------------------------------------------------------------ */

enum {
    C_3CD84 = PSX_KCOST(28, 6),
    C_3CD88 = PSX_KCOST(4, 0),
    C_3CD8C = PSX_KCOST(1, 0),
    C_3CD90 = PSX_KCOST(6, 0),
    C_3CD94 = PSX_KCOST(10, 0),
    C_3CD98 = PSX_KCOST(8, 6),
};

/* The kind's sound (from the game's five-entry table, copied to the
 * frame); kind 3 has its own launch; the others slant down at 240 with a
 * speed of 384 along the heading and an attached effect. s0 = record,
 * s1 = part, s2 = heading, s3 = kind, s4 = thrower. */
PSX_ROUTINE(func_8003CD84) {
    PSX_ENTER(func_8003CD84);
    BLOCK(3CD84);
    SP -= 0x40u;
    SAVE(0x28u, S0, 3CD84);
    SAVE(0x2Cu, S1, 3CD84);
    SAVE(0x30u, S2, 3CD84);
    SAVE(0x34u, S3, 3CD84);
    SAVE(0x38u, S4, 3CD84);
    SAVE(0x3Cu, RA, 3CD84);
    for (uint32_t o = 0; o < 10u; o += 2u) SH_AT(SP + 0x18u + o, LHU(DIVE_SOUNDS + o), G(3CD84));
    S0 = A0;
    S1 = A1;
    S4 = A2;
    S2 = A3;
    S3 = LW(SP + 0x50u);
    A0 = LHU(SP + 0x18u + (S3 << 1));
    SCALL(F_AUDIO, 3CD88);
    if (S3 == 3u) {
        SW(SP + 0x10u, S3, 3CD88);
        A0 = S0;
        A1 = S1;
        A2 = S4;
        A3 = S2;
        SCALL(F_BURST_LAUNCH, 3CD8C);
        goto out;
    }
    SW(S0 + R_SPEED, 0x1800000u, 3CD88);
    A0 = S2;
    SCALL(F_SINE, 3CD90);
    ALONG(S1, P_VX, 0x1800u, 3CD90);
    A0 = S2;
    SCALL(F_COSINE, 3CD94);
    SW(S1 + P_VY, 0xF00000u, 3CD94);
    ALONG(S1, P_VZ, 0x1800u, 3CD94);
    A0 = S0;
    A1 = SLT(S3, 2u) ? 0xF2u : 0xF7u;
    A2 = 5u;
    SCALL(F_EFFECT, 3CD98);
out:
    LOAD(RA, 0x3Cu);
    LOAD(S4, 0x38u);
    LOAD(S3, 0x34u);
    LOAD(S2, 0x30u);
    LOAD(S1, 0x2Cu);
    LOAD(S0, 0x28u);
    SP += 0x40u;
    RETURN();
}

/* ---- Flight and skimmer ------------------------------------------------------- */

enum {
    C_3CEA4 = PSX_KCOST(16, 0),
    C_3CEA8 = PSX_KCOST(1, 0),
    C_3CEAC = PSX_KCOST(1, 0),
    C_3CEB0 = PSX_KCOST(5, 0),
    C_3CEB4 = PSX_KCOST(12, 3),
    C_3CEB8 = PSX_KCOST(4, 0),
    C_3CEBC = PSX_KCOST(20, 4),
    C_3CEC0 = PSX_KCOST(6, 0),
    C_3CEC4 = PSX_KCOST(8, 1),
    C_3CEC8 = PSX_KCOST(24, 6),
    C_3CECC = PSX_KCOST(3, 1),
    C_3CED0 = PSX_KCOST(1, 0),
    C_3CED4 = PSX_KCOST(8, 1),
    C_3CED8 = PSX_KCOST(3, 0),
    C_3CEDC = PSX_KCOST(1, 0),
    C_3CEE0 = PSX_KCOST(1, 0),
};

/* Kinds 3 and 4 go to routines of their own. In flight: the dive step and
 * the landing; a skimmer: its trail, the end of a kind-0 skimmer's time or
 * of the play area, then a move against the characters. */
PSX_ROUTINE(func_8003CEA4) {
    PSX_ENTER(func_8003CEA4);
    BLOCK(3CEA4);
    DIVE_OPEN(3CEA4);
    if (S2 == 3u) {
        SCALL(F_BURST_FLIGHT, 3CEA8);
        goto out;
    }
    if (S2 == 4u) {
        SCALL(F_BIG_SKIM, 3CEAC);
        goto out;
    }
    S3 = SLT(S2, 2u) ? 0xF2u : 0xF7u;
    if (LHU(S1 + P_PHASE) == 0u) {
        DIVE_FLIGHT(2u, S2 == 2u ? 0x3000u : 0x2000u, SKIM_SIZES, 3CEB0, 3CEB4, 3CEB8, 3CEBC, 3CEC0, 3CEC4,
                    3CEC8, 3CECC, 3CED0);
    }
    A0 = S0;
    A1 = S3;
    A2 = 1u;
    SCALL(F_EFFECT2, 3CED4);
    if (S2 == 0u) {
        V0 = SX16(LHU(S1 + P_COUNT) - 1u);
        SH(S1 + P_COUNT, V0, 3CED4);
        if (V0 == 0xFFFFFFFFu) goto gone;
    }
    A0 = S0;
    SCALL(F_OUTSIDE, 3CED8);
    if (V0 != 0u) goto gone;
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3CEDC);
    goto out;
gone:
    A0 = S0;
    SCALL(F_RELEASE, 3CEE0);
out:
    DIVE_CLOSE();
    RETURN();
}

enum {
    C_3D2F0 = PSX_KCOST(14, 0),
    C_3D2F4 = PSX_KCOST(5, 0),
    C_3D2F8 = PSX_KCOST(12, 3),
    C_3D2FC = PSX_KCOST(4, 0),
    C_3D300 = PSX_KCOST(20, 4),
    C_3D304 = PSX_KCOST(6, 0),
    C_3D308 = PSX_KCOST(8, 1),
    C_3D30C = PSX_KCOST(24, 6),
    C_3D310 = PSX_KCOST(3, 1),
    C_3D314 = PSX_KCOST(1, 0),
    C_3D318 = PSX_KCOST(5, 0),
    C_3D31C = PSX_KCOST(6, 1),
    C_3D320 = PSX_KCOST(6, 1),
    C_3D324 = PSX_KCOST(1, 0),
};

/* Kind 4: the same dive and landing with a skimmer three times as large at
 * speed 0x3000; each step it trails, moves, ages, and once it is 6 steps old
 * leaving the play area ends it. */
PSX_ROUTINE(func_8003D2F0) {
    PSX_ENTER(func_8003D2F0);
    BLOCK(3D2F0);
    DIVE_OPEN(3D2F0);
    S3 = 0xF0u;
    if (LHU(S1 + P_PHASE) == 0u) {
        DIVE_FLIGHT(6u, 0x3000u, BIG_SKIM_SIZES, 3D2F4, 3D2F8, 3D2FC, 3D300, 3D304, 3D308, 3D30C, 3D310, 3D314);
    }
    A0 = S0;
    A1 = 0xF0u;
    A2 = 6u;
    SCALL(F_EFFECT2, 3D318);
    A0 = S0;
    A1 = S1;
    A2 = 0u;
    SCALL(F_MOVE_CHARS, 3D31C);
    SH(S1 + P_COUNT, LHU(S1 + P_COUNT) + 1u, 3D31C);
    A0 = S0;
    SCALL(F_OUTSIDE, 3D320);
    if (V0 == 0u || SLT(LH(S1 + P_COUNT), 6u)) goto out;
    A0 = S0;
    SCALL(F_RELEASE, 3D324);
out:
    DIVE_CLOSE();
    RETURN();
}
