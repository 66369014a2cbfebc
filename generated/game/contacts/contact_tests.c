/* Contact between two gameplay records: the cylinder test with its depth,
 * the box test in the box's frame with the four box-contact words, and the
 * two separations (along the line between the centres, or along the box
 * axis of least overlap), neither moving a record more than 0x80 a call.
 * The guest code gives these routines' extents and frames only: every call
 * return has a synthetic resume address (../README.md), charges are
 * estimates, and values live across calls in the saved registers. */
#include <stdio.h>
#include <string.h>

#include "generated/game/play.h"

static int s_guard_noted[4];
static const char* const s_guard_what[4] = {"scan", "stage", "object", "camera"};

void psx_play_note_guard(uint32_t site, const char* what) {
    int slot = 0;
    while (slot < 3 && strcmp(s_guard_what[slot], what) != 0) ++slot;
    if (s_guard_noted[slot]) return;
    s_guard_noted[slot] = 1;
    fprintf(stderr, "tamarind: play: %s guard at 0x%08X: nothing stored through an absent record\n", what,
            (unsigned)site);
}

void psx_play_reset_notes(void) {
    for (int i = 0; i < 4; ++i) s_guard_noted[i] = 0;
}

/* ---- Contact test ------------------------------------------------------------- */

enum {
    C_2FE44 = PSX_KCOST(30, 10),
    C_2FE48 = PSX_KCOST(2, 0),
    C_2FE4C = PSX_KCOST(6, 2),
};

/* s0 = A, s1 = B. v0 = 0, the depth of two cylinders, or the box test's. */
PSX_ROUTINE(func_8002FE44) {
    PSX_ENTER(func_8002FE44);
    EBLOCK(2FE44);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 2FE44);
    S0 = A0;
    S1 = A1;
    V0 = 0u;
    if (LW(S0 + R_PARENT) != 0u || LW(S1 + R_PARENT) != 0u) goto out;
    if (LH(S0 + R_HEIGHT) == 0u || LH(S1 + R_HEIGHT) == 0u) goto out;
    if (LH(S0 + R_DEPTH) != 0u || LH(S1 + R_DEPTH) != 0u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_BOX_CONTACT, 2FE48);
        goto out;
    }
    T0 = LW(S0 + R_X) - LW(S1 + R_X);
    T1 = LW(S0 + R_Z) - LW(S1 + R_Z);
    A0 = MUL_ADD(T0, T0, T1, T1);
    T2 = LH(S0 + R_RADIUS) + LH(S1 + R_RADIUS);
    if (!SLT(A0, MUL(T2, T2))) goto out;
    if (!SPANS_OVERLAP(LW(S0 + R_Y), LH(S0 + R_TOP), LH(S0 + R_HEIGHT), LW(S1 + R_Y), LH(S1 + R_TOP),
                       LH(S1 + R_HEIGHT)))
        goto out;
    SB(S1 + R_TOUCHED, LBU(S0 + R_NUMBER) + 1u, 2FE44);
    SCALL(F_SQRT, 2FE4C);
    V0 = LH(S0 + R_RADIUS) + LH(S1 + R_RADIUS) - V0;
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Box test ----------------------------------------------------------------- */

enum {
    C_2FF9C = PSX_KCOST(40, 14),
    C_2FFA0 = PSX_KCOST(3, 0),
    C_2FFA4 = PSX_KCOST(10, 2),
    C_2FFA8 = PSX_KCOST(3, 0),
    C_2FFAC = PSX_KCOST(50, 12),
};

/* s0 = A, s1 = B, s2 = heading, s3 = dx, s4 = dz, s5 = the cosine, s6 = X,
 * s7 = Z; the result word at sp + 0x10. */
PSX_ROUTINE(func_8002FF9C) {
    PSX_ENTER(func_8002FF9C);
    EBLOCK(2FF9C);
    FRAME_OPEN(0x40u, 0x18u, 8, 1, 2FF9C);
    S0 = A0;
    S1 = A1;
    SW(SP + 0x10u, 0u, 2FF9C);
    if (!SPANS_OVERLAP(LW(S0 + R_Y), LH(S0 + R_TOP), LH(S0 + R_HEIGHT), LW(S1 + R_Y), LH(S1 + R_TOP),
                       LH(S1 + R_HEIGHT)))
        goto out;
    S2 = LH(S0 + R_DEPTH) != 0u ? LH(S0 + R_HEADING) : LH(S1 + R_HEADING);
    S3 = LW(S0 + R_X) - LW(S1 + R_X);
    S4 = LW(S0 + R_Z) - LW(S1 + R_Z);
    A0 = S2;
    SCALL(F_COSINE, 2FFA0);
    S5 = V0;
    A0 = S2;
    SCALL(F_SINE, 2FFA4);
    S6 = LW(S0 + R_X) + SRA(MUL_SUB(S5, S3, V0, S4), 12u);
    A0 = S2;
    SCALL(F_COSINE, 2FFA8);
    S5 = V0;
    A0 = S2;
    SCALL(F_SINE, 2FFAC);
    S7 = LW(S0 + R_Z) + SRA(MUL_ADD(S5, S4, V0, S3), 12u);
    /* Gaps along local x (radii) and local z (depth, or the radius of a
     * cylinder): |X - A.x| - (rA + rB), |Z - A.z| - (eA + eB). */
    T0 = LW(S0 + R_X);
    T1 = LH(S0 + R_RADIUS);
    T2 = LH(S1 + R_RADIUS);
    FP = SLT(T0, S6) ? (S6 - T2) - (T1 + T0) : (T0 - T1) - (T2 + S6);
    T0 = LW(S0 + R_Z);
    T1 = LH(S0 + R_DEPTH) != 0u ? LH(S0 + R_DEPTH) : LH(S0 + R_RADIUS);
    T2 = LH(S1 + R_DEPTH) != 0u ? LH(S1 + R_DEPTH) : LH(S1 + R_RADIUS);
    T3 = SLT(T0, S7) ? (S7 - T2) - (T0 + T1) : (T0 - T1) - (T2 + S7);
    if (SLT(0u, FP) || SLT(0u, T3)) goto out;
    SW(BOX_GAP_Z, T3, 2FFAC);
    SW(BOX_SIDE_X, SLT(S6, LW(S0 + R_X)) ? 1u : 0u, 2FFAC);
    SW(BOX_GAP_X, FP, 2FFAC);
    SW(BOX_SIDE_Z, SLT(S7, LW(S0 + R_Z)) ? 1u : 0u, 2FFAC);
    SW(SP + 0x10u, 0xFFFFFFFFu, 2FFAC);
    SB(S1 + R_TOUCHED, LBU(S0 + R_NUMBER) + 1u, 2FFAC);
out:
    V0 = LW(SP + 0x10u);
    FRAME_CLOSE(0x40u, 0x18u, 8, 1);
    RETURN();
}

/* ---- Separation --------------------------------------------------------------- */

/* Anchor mode of a pair: 1 moves only B, 2 only A, 0 and 3 both. */
#define ANCHOR_MODE(a, b)                                                     \
    (((LHU(LW((a) + R_NODE) + N_MARKS) & N_ANCHOR) ? 1u : 0u) +               \
     ((LHU(LW((b) + R_NODE) + N_MARKS) & N_ANCHOR) ? 2u : 0u))

/* Record rec's x (or z) word moves by d, and its part node's copy follows. */
#define MOVE_AXIS(rec, field, copy, d, pc)                                    \
    do {                                                                      \
        SW((rec) + (field), LW((rec) + (field)) + (d), pc);                   \
        SH(LW((rec) + R_NODE) + (copy), LW((rec) + (field)), pc);             \
    } while (0)

enum {
    C_301D4 = PSX_KCOST(14, 4),
    C_301D8 = PSX_KCOST(3, 0),
    C_301DC = PSX_KCOST(24, 8),
    C_301E0 = PSX_KCOST(4, 0),
    C_301E4 = PSX_KCOST(46, 16),
};

/* s0 = A, s1 = B, s2 = amount, s3 = anchor mode, s4 = angle, s5 = px. */
PSX_ROUTINE(func_800301D4) {
    PSX_ENTER(func_800301D4);
    EBLOCK(301D4);
    FRAME_OPEN(0x30u, 0x10u, 7, 0, 301D4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    if (SLT(S2, 0u)) {
        SCALL(F_BOX_PUSH, 301D8);
        goto out;
    }
    if (SLT(0x80u, S2)) S2 = 0x80u;
    S3 = ANCHOR_MODE(S0, S1);
    T0 = SX16(LHU(S0 + R_X) - LHU(S1 + R_X));
    T1 = SX16(LHU(S0 + R_Z) - LHU(S1 + R_Z));
    if (T0 == 0u) {
        S4 = SLT(0u, T1) ? 0x400u : 0xC00u;
    } else {
        A0 = T1;
        A1 = T0;
        SCALL(F_ATAN2, 301DC);
        S4 = V0;
    }
    A0 = S4;
    SCALL(F_COSINE, 301E0);
    S5 = SX16(SRA(MUL(S2, V0) + 0x800u, 12u));
    A0 = S4;
    SCALL(F_SINE, 301E4);
    T1 = SX16(SRA(MUL(S2, V0) + 0x800u, 12u));
    T0 = S5;
    if (S3 == 1u) {
        MOVE_AXIS(S1, R_X, N_X, 0u - T0, 301E4);
        MOVE_AXIS(S1, R_Z, N_Z, 0u - T1, 301E4);
    } else if (S3 == 2u) {
        MOVE_AXIS(S0, R_X, N_X, T0, 301E4);
        MOVE_AXIS(S0, R_Z, N_Z, T1, 301E4);
    } else {
        MOVE_AXIS(S0, R_X, N_X, (uint32_t)((int32_t)T0 >> 1), 301E4);
        MOVE_AXIS(S0, R_Z, N_Z, (uint32_t)((int32_t)T1 >> 1), 301E4);
        MOVE_AXIS(S1, R_X, N_X, 0u - (uint32_t)((int32_t)(T0 + 1u) >> 1), 301E4);
        MOVE_AXIS(S1, R_Z, N_Z, 0u - (uint32_t)((int32_t)(T1 + 1u) >> 1), 301E4);
    }
out:
    FRAME_CLOSE(0x30u, 0x10u, 7, 0);
    RETURN();
}

/* One turned move of the box separation: which record (0 = A, 1 = B), which
 * word, the angle routine whose value scales it, its sign and its share of
 * the separation (0 = all, 1 = A's half, 2 = B's half). */
typedef struct BoxMove {
    uint8_t rec, z, sine, negative, share;
} BoxMove;

/* Along local x (cos θ, -sin θ), then along local z (sin θ, cos θ); per axis
 * the moves of anchor modes 1, 2 and 0/3, in the order they are made. */
static const BoxMove k_box_moves[] = {
    {1, 0, 0, 0, 0}, {1, 1, 1, 1, 0},                                    /* x, mode 1 */
    {0, 0, 0, 1, 0}, {0, 1, 1, 0, 0},                                    /* x, mode 2 */
    {0, 0, 0, 1, 1}, {0, 1, 1, 0, 1}, {1, 0, 0, 0, 2}, {1, 1, 1, 1, 2},  /* x, shared */
    {1, 0, 1, 0, 0}, {1, 1, 0, 0, 0},                                    /* z, mode 1 */
    {0, 0, 1, 1, 0}, {0, 1, 0, 1, 0},                                    /* z, mode 2 */
    {0, 0, 1, 1, 1}, {0, 1, 0, 1, 1}, {1, 0, 1, 0, 2}, {1, 1, 0, 0, 2},  /* z, shared */
};
static const uint8_t k_box_first[2][4] = {{4, 0, 2, 4}, {12, 8, 10, 12}};
static const uint8_t k_box_count[4] = {4, 2, 2, 4};

enum {
    C_303DC = PSX_KCOST(40, 12),
    C_303E0 = PSX_KCOST(8, 2),
    C_303E4 = PSX_KCOST(24, 6),
};

/* s0 = A, s1 = B, s2 = anchor mode, s3 = heading, s4 = separation s,
 * s5 = the next move, s6 = moves left. */
PSX_ROUTINE(func_800303DC) {
    PSX_ENTER(func_800303DC);
    EBLOCK(303DC);
    FRAME_OPEN(0x38u, 0x10u, 8, 0, 303DC);
    S0 = A0;
    S1 = A1;
    S2 = ANCHOR_MODE(S0, S1);
    T0 = LW(BOX_GAP_X);
    T1 = LW(BOX_GAP_Z);
    S3 = LH(S0 + R_DEPTH) != 0u ? LH(S0 + R_HEADING) : LH(S1 + R_HEADING);
    T2 = SLT(T1, T0) ? 0u : 1u;
    S4 = T2 ? T1 : T0;
    if (SLT(S4, 0xFFFFFF80u)) S4 = 0xFFFFFF80u;
    if (LW(T2 ? BOX_SIDE_Z : BOX_SIDE_X) != 0u) S4 = 0u - S4;
    S5 = k_box_first[T2][S2];
    S6 = k_box_count[S2];
    if (T2 && k_box_count[S2] == 4u) {
        /* The shared separation along local z first moves the z words by the
         * plain shares. */
        MOVE_AXIS(S0, R_Z, N_Z, 0u - (uint32_t)((int32_t)S4 >> 1), 303DC);
        MOVE_AXIS(S1, R_Z, N_Z, (uint32_t)((int32_t)(S4 + 1u) >> 1), 303DC);
    }
    SBLOCK(303E0);
    if (S6 == 0u) goto out;
    A0 = S3;
    SCALL(k_box_moves[S5].sine ? F_SINE : F_COSINE, 303E4);
    {
        const BoxMove* m = &k_box_moves[S5];
        T0 = m->share == 0 ? S4 : m->share == 1 ? (uint32_t)((int32_t)S4 >> 1) : (uint32_t)((int32_t)(S4 + 1u) >> 1);
        T1 = SRA(MUL(V0, T0), 12u);
        if (m->negative) T1 = 0u - T1;
        T2 = m->rec ? S1 : S0;
        if (m->z)
            MOVE_AXIS(T2, R_Z, N_Z, T1, 303E4);
        else
            MOVE_AXIS(T2, R_X, N_X, T1, 303E4);
    }
    S5 += 1u;
    S6 -= 1u;
    RGOTO(303E0);
out:
    FRAME_CLOSE(0x38u, 0x10u, 8, 0);
    RETURN();
}
