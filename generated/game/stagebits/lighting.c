/* The lighting object: a model whose two first parts hold the colours of
 * the scene's lights and floor, made with a companion record that shares
 * its parts; each step walks a phase table against the round value and
 * runs the phase's preset, which sets a level from the step counter t and
 * relights the scene through the light and floor colour set-up and the
 * ambient colour. Only the entries are given: call returns are synthetic
 * (../README.md), charges estimates. With no free record or part the
 * creation stores nothing through the absent one (the game would write
 * into kernel RAM) and notes it once. */
#include "generated/game/objects/objects.h"
#include "generated/game/play_log.h"

#define LAMP_BLOCK 0x80181F78u
#define LAMP_TYPE 0x22u
#define STEP_COUNTER 0x800DB104u /* t */
#define ROUND_VALUE 0x800DB0D8u
#define PHASE_LIMITS 0x800804A0u /* signed halfwords */
#define PHASE_PRESETS 0x800804C4u
#define PRESET_ROUTINES 0x80079438u
#define SIDE_TEMPLATE 0x80078A28u
#define F_SET_LEVEL 0x8002F490u
#define F_PLACE_COMPANION 0x80057958u
#define F_LIGHT_STEP 0x800572FCu
#define F_FLOOR_LIGHTS 0x800576D4u
#define F_AMBIENT 0x8005E19Cu
#define F_PLACE_ON_PART 0x80033A58u
#define P_MARKS 0x4Au

/* The part's colours and its next part's (read again for every store). */
#define COLOURS(p, r, g, b, nr, ng, nb, pc)      \
    SB((p) + P_COLOUR, (r), pc);                 \
    SB((p) + P_COLOUR + 1u, (g), pc);            \
    SB((p) + P_COLOUR + 2u, (b), pc);            \
    SB(LW((p) + 4u) + P_COLOUR, (nr), pc);       \
    SB(LW((p) + 4u) + P_COLOUR + 1u, (ng), pc);  \
    SB(LW((p) + 4u) + P_COLOUR + 2u, (nb), pc)
#define COLOUR_SET_A(p, pc) COLOURS(p, 0x22u, 0x66u, 0xFFu, 0x40u, 0x60u, 0xA0u, pc)

/* The side template into record r's side entry, byte by byte. */
#define SIDE_FROM_TEMPLATE(r, pc)                                                       \
    for (V1 = 0; V1 < 4u; V1 += 1u)                                                     \
    SB(OBJ_SIDES + (LBU((r) + R_INDEX) << 2) + V1, LBU(SIDE_TEMPLATE + V1), pc)

/* ---- Creation ---------------------------------------------------------------------- */

enum { /* charges: func_80057194 */
    C_57194 = PSX_KCOST(6, 0),
    C_57198 = PSX_KCOST(4, 0),
    C_5719C = PSX_KCOST(4, 0),
    C_571A0 = PSX_KCOST(3, 0),
    C_571A4 = PSX_KCOST(4, 0),
    C_571A8 = PSX_KCOST(16, 3),
    C_571AC = PSX_KCOST(30, 8),
    C_571B0 = PSX_KCOST(1, 0),
    C_571B4 = PSX_KCOST(22, 6),
};

/* s0 = O, s1 = its part, s2 = the companion. */
PSX_ROUTINE(func_80057194) {
    PSX_ENTER(func_80057194);
    BLOCK(57194);
    SP -= 0x20u;
    SAVE(0x10u, S0, 57194);
    SAVE(0x14u, S1, 57194);
    SAVE(0x18u, S2, 57194);
    SAVE(0x1Cu, RA, 57194);
    SCALL(F_FREE_RECORD, 57198);
    S0 = V0;
    if (S0 == 0) {
        psx_play_note_guard(G(57198), "object");
        goto out;
    }
    A0 = S0;
    A1 = LAMP_BLOCK;
    SCALL(F_BIND, 5719C);
    A0 = S0;
    A1 = 1u;
    SCALL(F_MOTION, 571A0);
    A0 = S0;
    SCALL(F_BLINK, 571A4);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SET_LEVEL, 571A8);
    S1 = LW(S0 + R_PART);
    if (S1 == 0) {
        psx_play_note_guard(G(571A8), "object");
        goto out;
    }
    SH(S1 + P_FLAGS, 0x10D2u, 571A8);
    SH(S1 + P_TYPE, LAMP_TYPE, 571A8);
    SH(S1 + P_COUNT, 600u, 571A8);
    SH(S1 + P_MARKS, LHU(S1 + P_MARKS) | 0x100u, 571A8);
    SW(STEP_COUNTER, 0xFFFFFFFFu, 571A8);
    SCALL(F_RANDOM, 571AC);
    SW(S0 + R_HEADING, V0 & 0xFFFu, 571AC);
    V0 = LHU(S1 + P_TYPE) * 6u;
    SH(S0 + R_OFFSET, LH(COLLISION_SIZES + V0), 571AC);
    SH(S0 + R_RADIUS, LH(COLLISION_SIZES + 4u + V0), 571AC);
    SIDE_FROM_TEMPLATE(S0, 571AC);
    A0 = S0;
    A1 = S1;
    SCALL(F_LIGHT_STEP, 571B0);
    SCALL(F_FREE_RECORD, 571B4);
    S2 = V0;
    if (S2 == 0) {
        psx_play_note_guard(G(571B4), "object");
        goto out;
    }
    SW(S2 + R_BLOCK, 0, 571B4);
    SW(S2 + R_TARGET, S0, 571B4);
    SW(S2 + R_PART, LW(S0 + R_PART), 571B4);
    SIDE_FROM_TEMPLATE(S2, 571B4);
out:
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Lighting step ----------------------------------------------------------------- */

enum { /* charges: func_800572FC */
    C_572FC = PSX_KCOST(14, 3),
    C_57300 = PSX_KCOST(1, 0),
    C_57304 = PSX_KCOST(4, 0),
    C_57308 = PSX_KCOST(1, 0),
    C_5730C = PSX_KCOST(5, 1),
    C_57310 = PSX_KCOST(6, 3),
};

/* The companion only follows its lighting object. At the end of a round
 * colour set A at full level; otherwise the phase moves on while the round
 * value is below its limit (t from 0 again) and its preset runs, t + 1
 * after it. s0 = O, s1 = P. */
PSX_ROUTINE(func_800572FC) {
    PSX_ENTER(func_800572FC);
    BLOCK(572FC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 572FC);
    SAVE(0x14u, S1, 572FC);
    SAVE(0x18u, RA, 572FC);
    S0 = A0;
    S1 = A1;
    if (LW(S0 + R_BLOCK) == 0) {
        SCALL(F_PLACE_COMPANION, 57300);
        goto out;
    }
    if (LHU(PLAY_PHASE) >= 2u) {
        COLOUR_SET_A(S1, 572FC);
        A0 = S1;
        A1 = 128u;
        SCALL(F_FLOOR_LIGHTS, 57304);
        A0 = 0x200u;
        A1 = 0x200u;
        A2 = 0x200u;
        SCALL(F_AMBIENT, 57308);
        goto place;
    }
    V0 = LW(S0 + R_TARGET);
    if (LW(ROUND_VALUE) < LH(PHASE_LIMITS + (V0 << 1))) {
        SW(S0 + R_TARGET, V0 + 1u, 572FC);
        SW(STEP_COUNTER, 0, 572FC);
    }
    V0 = LBU(PHASE_PRESETS + LW(S0 + R_TARGET));
    A0 = S1;
    SCALL(LW(PRESET_ROUTINES + (V0 << 2)), 5730C);
    SW(STEP_COUNTER, LW(STEP_COUNTER) + 1u, 5730C);
place:
    A0 = S0;
    A1 = S1;
    SCALL(F_PLACE_ON_PART, 57310);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Presets ----------------------------------------------------------------------- */

/* The level in s0 to the lights and floor, then the ambient colour: `grey`
 * for all three, or 8 x the level when it is 0. */
#define PRESET_OPEN(x)         \
    BLOCK(x);                  \
    SP -= 0x18u;               \
    SAVE(0x10u, S0, x);        \
    SAVE(0x14u, RA, x);        \
    V1 = LW(STEP_COUNTER)
#define PRESET_APPLY(grey, lit, amb)                      \
    A1 = S0;                                              \
    SCALL(F_FLOOR_LIGHTS, lit);                           \
    A0 = (grey) ? (grey) : S0 << 3;                       \
    A1 = A0;                                              \
    A2 = A0;                                              \
    SCALL(F_AMBIENT, amb);                                \
    LOAD(RA, 0x14u);                                      \
    LOAD(S0, 0x10u);                                      \
    SP += 0x18u;                                          \
    RETURN()
/* 8t held to 16..128. */
#define RISING() (SLT(V1 << 3, 16u) ? 16u : SLT(128u, V1 << 3) ? 128u : V1 << 3)

enum { /* charges: the presets */
    C_5745C = PSX_KCOST(26, 3),
    C_57460 = PSX_KCOST(5, 0),
    C_57464 = PSX_KCOST(4, 2),
    C_574E8 = PSX_KCOST(14, 1),
    C_574EC = PSX_KCOST(6, 0),
    C_574F0 = PSX_KCOST(4, 2),
    C_5755C = PSX_KCOST(12, 1),
    C_57560 = PSX_KCOST(6, 0),
    C_57564 = PSX_KCOST(4, 2),
    C_575B8 = PSX_KCOST(14, 1),
    C_575BC = PSX_KCOST(6, 0),
    C_575C0 = PSX_KCOST(4, 2),
    C_57624 = PSX_KCOST(30, 3),
    C_57628 = PSX_KCOST(6, 0),
    C_5762C = PSX_KCOST(4, 2),
};

/* Colour set A pulsing between 48 and 111 over 128 steps. */
PSX_ROUTINE(func_8005745C) {
    PSX_ENTER(func_8005745C);
    PRESET_OPEN(5745C);
    COLOUR_SET_A(A0, 5745C);
    V1 &= 0x7Fu;
    if (!SLT(V1, 64u)) V1 = 127u - V1;
    S0 = V1 + 48u;
    PRESET_APPLY(0x200u, 57460, 57464);
}

/* Blinking: 112, 112, 64, 0 over four steps. */
PSX_ROUTINE(func_800574E8) {
    PSX_ENTER(func_800574E8);
    PRESET_OPEN(574E8);
    S0 = ~(V1 << 6) & 0xC0u;
    if (SLT(112u, S0)) S0 = 112u;
    PRESET_APPLY(0u, 574EC, 574F0);
}

/* Falling by 8 a step from 112, down to 16. */
PSX_ROUTINE(func_8005755C) {
    PSX_ENTER(func_8005755C);
    PRESET_OPEN(5755C);
    S0 = 112u - (V1 << 3);
    if (SLT(S0, 16u)) S0 = 16u;
    PRESET_APPLY(0u, 57560, 57564);
}

/* Rising by 8 a step, 16 to 128. */
PSX_ROUTINE(func_800575B8) {
    PSX_ENTER(func_800575B8);
    PRESET_OPEN(575B8);
    S0 = RISING();
    PRESET_APPLY(0u, 575BC, 575C0);
}

/* Colour set B (the part's blue before its green), rising as above. */
PSX_ROUTINE(func_80057624) {
    PSX_ENTER(func_80057624);
    PRESET_OPEN(57624);
    SB(A0 + P_COLOUR, 0xC0u, 57624);
    SB(A0 + P_COLOUR + 2u, 0x60u, 57624);
    SB(A0 + P_COLOUR + 1u, 0x40u, 57624);
    SB(LW(A0 + 4u) + P_COLOUR, 0xA0u, 57624);
    SB(LW(A0 + 4u) + P_COLOUR + 1u, 0x30u, 57624);
    SB(LW(A0 + 4u) + P_COLOUR + 2u, 0x40u, 57624);
    S0 = RISING();
    PRESET_APPLY(0u, 57628, 5762C);
}
