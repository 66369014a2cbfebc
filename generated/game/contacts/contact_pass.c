/* The per-frame contact pass (records pushed apart, then the strikes of
 * records in state 10) and the three collision scans of one record. The
 * pass's guest code gives its extent and frame only: its call returns and
 * loop heads have synthetic resume addresses and estimated charges. The
 * scans keep the blocks, registers and frame the guest code gives. */
#include "generated/game/play.h"

/* ---- Contact pass ------------------------------------------------------------- */

enum {
    C_2FB50 = PSX_KCOST(14, 0),
    C_2FB54 = PSX_KCOST(10, 4),
    C_2FB58 = PSX_KCOST(12, 4),
    C_2FB5C = PSX_KCOST(6, 1),
    C_2FB60 = PSX_KCOST(4, 0),
    C_2FB64 = PSX_KCOST(3, 0),
    C_2FB68 = PSX_KCOST(8, 3),
    C_2FB6C = PSX_KCOST(14, 6),
    C_2FB70 = PSX_KCOST(4, 0),
    C_2FB74 = PSX_KCOST(4, 0),
    C_2FB78 = PSX_KCOST(12, 5),
    C_2FB7C = PSX_KCOST(4, 0),
    C_2FB80 = PSX_KCOST(8, 2),
    C_2FB84 = PSX_KCOST(3, 0),
    C_2FB88 = PSX_KCOST(12, 4),
};

/* s0 = i, s1 = j, s2 = record i, s3 = record j, s4 = P(j), s5 = the contact
 * result, s6 = the round block. */
PSX_ROUTINE(func_8002FB50) {
    PSX_ENTER(func_8002FB50);
    EBLOCK(2FB50);
    FRAME_OPEN(0x50u, 0x28u, 8, 1, 2FB50);
    S6 = ROUND_BLOCK;
    S0 = 0u;
    /* Pushing: each leading record not striking against every later one. */
    SBLOCK(2FB54);
    if (!SLT(S0, LBU(ROUND_COUNT))) goto strikes;
    S2 = RECORD_AT(S0);
    T0 = LW(S2 + R_NODE);
    if (T0 == 0u || LH(T0 + N_STATE) == 10u) goto next_i;
    S1 = S0 + 1u;
    SBLOCK(2FB58);
    if (!SLT(S1, RECORD_COUNT)) goto next_i;
    S3 = RECORD_AT(S1);
    S4 = LW(S3 + R_NODE);
    if (S4 == 0u) goto next_j;
    if ((!SLT(S1, 4u) || LH(S4 + N_STATE) == 10u) && LW(S3 + R_LINK) != 0u) goto next_j;
    A0 = S2;
    A1 = S3;
    SCALL(F_CONTACT, 2FB5C);
    S5 = V0;
    if (S5 == 0u) goto next_j;
    SB(S2 + R_TOUCHED, S1 + 1u, 2FB5C);
    if (LHU(S4 + N_FLAGS) & 4u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_OBJECT_CONTACT, 2FB60);
        goto next_j;
    }
    A0 = S2;
    A1 = S3;
    A2 = S5;
    SCALL(F_PUSH, 2FB64);
next_j:
    S1 += 1u;
    RGOTO(2FB58);
next_i:
    S0 += 1u;
    RGOTO(2FB54);

    /* Striking: each leading record in state 10 against the other leading
     * records, then against the objects that accept strikes. */
strikes:
    S0 = 0u;
    SBLOCK(2FB68);
    if (!SLT(S0, LBU(ROUND_COUNT))) goto out;
    S2 = RECORD_AT(S0);
    T0 = LW(S2 + R_NODE);
    if (T0 == 0u || LH(T0 + N_STATE) != 10u) goto next_striker;
    S1 = 0u;
    SBLOCK(2FB6C);
    if (!SLT(S1, LBU(ROUND_COUNT))) goto objects;
    S3 = RECORD_AT(S1);
    if (S1 == S0 || LW(S3 + R_NODE) == 0u) goto next_struck;
    if (LBU(S2 + R_OWNER) == LBU(S3 + R_NUMBER) + 1u || LBU(S3 + R_OWNER) == LBU(S2 + R_NUMBER) + 1u)
        goto next_struck;
    A0 = S2;
    A1 = S3;
    SCALL(F_CONTACT, 2FB70);
    if (V0 == 0u) goto next_struck;
    A0 = 0u;
    A1 = S0;
    SCALL(F_HIT, 2FB74);
    A0 = 0u;
    A1 = S1;
    SCALL(F_HIT, 2FB78);
next_struck:
    S1 += 1u;
    RGOTO(2FB6C);
objects:
    S1 = 4u;
    SBLOCK(2FB7C);
    if (!SLT(S1, RECORD_COUNT)) goto next_striker;
    S3 = RECORD_AT(S1);
    S4 = LW(S3 + R_NODE);
    if (S4 == 0u || LW(S3 + R_LINK) != 0u || (LHU(S4 + N_MARKS) & 0x4000u) == 0u) goto next_object;
    A0 = S2;
    A1 = S3;
    SCALL(F_CONTACT, 2FB80);
    if (V0 == 0u) goto next_object;
    if (LHU(S4 + N_FLAGS) & 4u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_OBJECT_CONTACT, 2FB84);
        goto next_object;
    }
    A0 = 0u;
    A1 = S0;
    SCALL(F_HIT, 2FB88);
    if ((LHU(S4 + N_FLAGS) & 1u) && SLT(LH(S4 + N_STATE), 7u)) SH(S4 + N_STATE, 3u, 2FB88);
next_object:
    S1 += 1u;
    RGOTO(2FB7C);
next_striker:
    S0 += 1u;
    RGOTO(2FB68);
out:
    FRAME_CLOSE(0x50u, 0x28u, 8, 1);
    RETURN();
}

/* ---- Collision scans ---------------------------------------------------------- */

/* The scan that pushes: s0 = object, s1 = record k, s2 = s1 + 0x60, s3 = k;
 * blocks at the given addresses (hex digits h, the routine's five low
 * digits of each block). The object's first part node is written through
 * after a push, so an object without one finds nothing. */
#define PUSHING_SCAN_COSTS(entry, head, b1, b2, b3, ret1, b5, ret2, next, none, out, end)              \
    enum {                                                                                             \
        C_##entry = PSX_KSPAN(G(entry), G(head), 0),                                                   \
        C_##head = PSX_KSPAN(G(head), G(b1), 2),                                                       \
        C_##b1 = PSX_KSPAN(G(b1), G(b2), 1),                                                           \
        C_##b2 = PSX_KSPAN(G(b2), G(b3), 0),                                                           \
        C_##b3 = PSX_KSPAN(G(b3), G(ret1), 0),                                                         \
        C_##ret1 = PSX_KSPAN(G(ret1), G(b5), 0),                                                       \
        C_##b5 = PSX_KSPAN(G(b5), G(ret2), 2),                                                         \
        C_##ret2 = PSX_KSPAN(G(ret2), G(next), 4),                                                     \
        C_##next = PSX_KSPAN(G(next), G(none), 0),                                                     \
        C_##none = PSX_KSPAN(G(none), G(out), 0),                                                      \
        C_##out = PSX_KSPAN(G(out), G(end), 5),                                                        \
    }
#define PUSHING_SCAN(name, entry, first, head, b1, b2, b3, ret1, b5, ret2, next, none, out)              \
    {                                                                                                  \
        PSX_ENTER(name);                                                                               \
        BLOCK(entry);                                                                                  \
        if (LW(A0 + R_NODE) == 0u) {                                                                   \
            psx_play_note_guard(G(entry), "scan");                                                     \
            V0 = 0xFFFFFFFFu;                                                                          \
            RETURN();                                                                                  \
        }                                                                                              \
        FRAME_OPEN(0x28u, 0x10u, 4, 0, entry);                                                         \
        S0 = A0;                                                                                       \
        S3 = (first);                                                                                  \
        S1 = RECORD_AT(S3);                                                                            \
        S2 = S1 + R_NUMBER;                                                                            \
        RBLOCK(head);                                                                                  \
        V0 = LW(S1 + R_NODE);                                                                          \
        V1 = LHU(V0 + N_FLAGS);                                                                        \
        if (V1 & 2u) RGOTO(next);                                                                      \
        RBLOCK(b1);                                                                                    \
        if (LW(S1 + R_NODE) == 0u) RGOTO(next);                                                        \
        RBLOCK(b2);                                                                                    \
        if (S1 == S0) RGOTO(next);                                                                     \
        RBLOCK(b3);                                                                                    \
        A0 = S0;                                                                                       \
        A1 = S1;                                                                                       \
        RCALL(F_CONTACT, ret1);                                                                        \
        if (V0 == 0u) RGOTO(next);                                                                     \
        RBLOCK(b5);                                                                                    \
        A2 = V0;                                                                                       \
        V1 = LW(S0 + R_NODE);                                                                          \
        SH(V1 + N_MARKS, LHU(V1 + N_MARKS) & 0xFEFFu, b5);                                             \
        A0 = S0;                                                                                       \
        A1 = S1;                                                                                       \
        RCALL(F_PUSH, ret2);                                                                           \
        V1 = LW(S0 + R_NODE);                                                                          \
        SH(V1 + N_MARKS, LHU(V1 + N_MARKS) | N_ANCHOR, ret2);                                          \
        V1 = LBU(S2) + 1u;                                                                             \
        V0 = LBU(S0 + R_OWNER);                                                                        \
        if (V0 == V1) RGOTO(next);                                                                     \
        V0 = S3;                                                                                       \
        RGOTO(out);                                                                                    \
        RBLOCK(next);                                                                                  \
        S3 += 1u;                                                                                      \
        S1 += 0x80u;                                                                                   \
        S2 += 0x80u;                                                                                   \
        if (SLT(S3, RECORD_COUNT)) RGOTO(head);                                                        \
        RBLOCK(none);                                                                                  \
        V0 = 0xFFFFFFFFu;                                                                              \
        RBLOCK(out);                                                                                   \
        FRAME_CLOSE(0x28u, 0x10u, 4, 0);                                                               \
        RETURN();                                                                                      \
    }

PUSHING_SCAN_COSTS(3076C, 30798, 307B4, 307BC, 307C4, 307CC, 307D8, 307F4, 30820, 30834, 30838, 30858);
PUSHING_SCAN_COSTS(30920, 3094C, 30968, 30970, 30978, 30980, 3098C, 309A8, 309D4, 309E8, 309EC, 30A0C);

PSX_ROUTINE(func_8003076C)
PUSHING_SCAN(func_8003076C, 3076C, 0u, 30798, 307B4, 307BC, 307C4, 307CC, 307D8, 307F4, 30820, 30834, 30838)

PSX_ROUTINE(func_80030920)
PUSHING_SCAN(func_80030920, 30920, 4u, 3094C, 30968, 30970, 30978, 30980, 3098C, 309A8, 309D4, 309E8, 309EC)

enum {
    C_30858 = PSX_KSPAN(G(30858), G(30884), 0),
    C_30884 = PSX_KSPAN(G(30884), G(308A0), 2),
    C_308A0 = PSX_KSPAN(G(308A0), G(308A8), 1),
    C_308A8 = PSX_KSPAN(G(308A8), G(308B0), 0),
    C_308B0 = PSX_KSPAN(G(308B0), G(308B8), 0),
    C_308B8 = PSX_KSPAN(G(308B8), G(308C4), 0),
    C_308C4 = PSX_KSPAN(G(308C4), G(308D8), 2),
    C_308D8 = PSX_KSPAN(G(308D8), G(308E8), 0),
    C_308E8 = PSX_KSPAN(G(308E8), G(308FC), 0),
    C_308FC = PSX_KSPAN(G(308FC), G(30900), 0),
    C_30900 = PSX_KSPAN(G(30900), G(30920), 5),
};

/* The scan that only looks: s3 = object, s0 = record k, s1 = s0 + 0x60,
 * s2 = k; the contact result where it stops goes to the scratch word. */
PSX_ROUTINE(func_80030858) {
    PSX_ENTER(func_80030858);
    BLOCK(30858);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 30858);
    S3 = A0;
    S2 = 0u;
    S0 = RECORD_BASE;
    S1 = S0 + R_NUMBER;
    RBLOCK(30884);
    V0 = LW(S0 + R_NODE);
    V1 = LHU(V0 + N_FLAGS);
    if (V1 & 2u) RGOTO(308E8);
    RBLOCK(308A0);
    if (LW(S0 + R_NODE) == 0u) RGOTO(308E8);
    RBLOCK(308A8);
    if (S0 == S3) RGOTO(308E8);
    RBLOCK(308B0);
    A0 = S3;
    A1 = S0;
    RCALL(F_CONTACT, 308B8);
    if (V0 == 0u) RGOTO(308E8);
    RBLOCK(308C4);
    V1 = LBU(S1) + 1u;
    A0 = LBU(S3 + R_OWNER);
    if (A0 == V1) RGOTO(308E8);
    RBLOCK(308D8);
    SW(BOX_GAP_X, V0, 308D8);
    V0 = S2;
    RGOTO(30900);
    RBLOCK(308E8);
    S2 += 1u;
    S0 += 0x80u;
    S1 += 0x80u;
    if (SLT(S2, RECORD_COUNT)) RGOTO(30884);
    RBLOCK(308FC);
    V0 = 0xFFFFFFFFu;
    RBLOCK(30900);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}
