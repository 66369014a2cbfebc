/* Model data bound to actor records and released again, their motions
 * selected, restarted and stepped, and the attributes of all their parts
 * changed together. Only the entries are known addresses; call returns and
 * loop heads are synthetic and the charges estimates (../README.md). */
#include "chr.h"

/* A loop over the record's part chain in s-registers: node = the first
 * part, count = parts done, the count byte read again after each part. */
#define EACH_PART(rec, node, done) \
    for ((node) = LW((rec) + 0x54u), (done) = 0u; (done) < LBU((rec) + 0x62u); (node) = LW((node) + 0x04u), ++(done))

/* ---- Scale steppers ------------------------------------------------------------------ */

enum {
    C_2F3D4 = PSX_KCOST(14, 1),
    C_2F3D8 = PSX_KCOST(5, 2),
};

/* Scale of part a1 one up toward 0x20, given to every part of a0; v0 = 1
 * once there. s0 = result. */
PSX_ROUTINE(func_8002F3D4) {
    PSX_ENTER(func_8002F3D4);
    BLOCK(2F3D4);
    CHR_OPEN(0x18u, 1, 2F3D4);
    A1 = LBU(A1 + 0x30u) + 1u;
    S0 = 0u;
    if (!SLT(A1, 0x20u)) {
        A1 = 0x20u;
        S0 = 1u;
    }
    SCALL(F_SET_SCALE, 2F3D8);
    V0 = S0;
    CHR_CLOSE(0x18u, 1);
    RETURN();
}

enum {
    C_2F420 = PSX_KCOST(18, 1),
    C_2F424 = PSX_KCOST(5, 2),
};

/* Scale of part a1 one unit toward 0x10, given to every part of a0; v0 = 1
 * once there. s0 = result. */
PSX_ROUTINE(func_8002F420) {
    PSX_ENTER(func_8002F420);
    BLOCK(2F420);
    CHR_OPEN(0x18u, 1, 2F420);
    A1 = LBU(A1 + 0x30u);
    S0 = 0u;
    if (A1 < 0x10u) {
        A1 += 1u;
        if (A1 >= 0x10u) {
            A1 = 0x10u;
            S0 = 1u;
        }
    } else {
        A1 -= 1u;
        if (A1 <= 0x10u) {
            A1 = 0x10u;
            S0 = 1u;
        }
    }
    SCALL(F_SET_SCALE, 2F424);
    V0 = S0;
    CHR_CLOSE(0x18u, 1);
    RETURN();
}

/* ---- Per-part attributes -------------------------------------------------------------- */

/* A leaf routine setting one field of every part of record a0 (v1 = node,
 * t0 = parts done). */
#define PART_SETTER(name, x, effect)         \
    PSX_ENTER(name);                         \
    BLOCK(x);                                \
    EACH_PART(A0, V1, T0) { effect; }        \
    RETURN()

enum { C_2F490 = PSX_KCOST(40, 12) };
PSX_ROUTINE(func_8002F490) { PART_SETTER(func_8002F490, 2F490, SB(V1 + 0x30u, A1, 2F490)); }

enum { C_2F7D0 = PSX_KCOST(40, 16) };
PSX_ROUTINE(func_8002F7D0) { PART_SETTER(func_8002F7D0, 2F7D0, SW(V1 + 0x68u, LW(V1 + 0x68u) ^ 0x80000000u, 2F7D0)); }

enum { C_2F9A8 = PSX_KCOST(40, 16) };
PSX_ROUTINE(func_8002F9A8) { PART_SETTER(func_8002F9A8, 2F9A8, SH(V1 + 0x4Au, LHU(V1 + 0x4Au) ^ 1u, 2F9A8)); }

enum { C_2FB14 = PSX_KCOST(40, 12) };
PSX_ROUTINE(func_8002FB14) { PART_SETTER(func_8002FB14, 2FB14, SW(V1 + 0x68u, A1, 2FB14)); }

enum { C_2FAAC = PSX_KCOST(60, 40) };

/* The primitives of part a0's model whose colour is a1 take colour a2,
 * their code byte kept. */
PSX_ROUTINE(func_8002FAAC) {
    PSX_ENTER(func_8002FAAC);
    BLOCK(2FAAC);
    V1 = LW(A0 + 0x70u);
    T0 = LW(V1 + 0x10u);
    T1 = LW(V1 + 0x14u);
    for (T2 = 0u; T2 < T1; ++T2, T0 += 20u) {
        V0 = LW(T0 + 4u);
        if ((V0 & 0x00FFFFFFu) == A1) SW(T0 + 4u, (V0 & 0xFF000000u) | A2, 2FAAC);
    }
    RETURN();
}

/* ---- Binding --------------------------------------------------------------------------- */

enum {
    C_2F4CC = PSX_KCOST(10, 0),
    C_2F4D0 = PSX_KCOST(24, 8),
    C_2F4D4 = PSX_KCOST(10, 2),
    C_2F4D8 = PSX_KCOST(8, 1),
    C_2F4DC = PSX_KCOST(8, 0),
    C_2F4E0 = PSX_KCOST(6, 0),
    C_2F4E4 = PSX_KCOST(4, 0),
    C_2F4E8 = PSX_KCOST(16, 2),
};

/* Model data block a1 bound to record a0: its motion table mapped once,
 * one part node per part model with its model, draw handle and coordinate
 * block under the record. s0 = record, s1 = block, s2 = part index, s3 =
 * node, s4 = the next part model word. */
PSX_ROUTINE(func_8002F4CC) {
    PSX_ENTER(func_8002F4CC);
    BLOCK(2F4CC);
    CHR_OPEN(0x28u, 5, 2F4CC);
    S0 = A0;
    S1 = A1;
    A0 = 0u;
    A1 = S0;
    SCALL(F_COORD_INIT, 2F4D0);
    SW(S0 + 0x50u, S1, 2F4D0);
    V0 = LW(S1);
    if ((V0 & 0xFFu) == 0u) {
        for (T0 = 0u; T0 < ((V0 >> 16) & 0xFFu); ++T0)
            SW(S1 + 4u + 4u * T0, LW(S1 + 4u + 4u * T0) + S1, 2F4D0);
        SW(S1, LW(S1) | 1u, 2F4D0);
    }
    S4 = S1 + 4u + 4u * LBU(S1 + 2u);
    SB(S0 + 0x62u, LBU(S1 + 1u), 2F4D0);
    if (LBU(S0 + 0x62u) == 0u) goto done;
    S2 = 0u;
    SBLOCK(2F4D4);
    A0 = 0u;
    SCALL(F_NODE_ALLOC, 2F4D8);
    S3 = V0;
    if (S2 == 0u) SW(S0 + 0x54u, S3, 2F4D8);
    if (S3 == 0u) {
        SB(S0 + 0x62u, S2, 2F4D8);
        A0 = S0;
        SCALL(F_RELEASE, 2F4E8);
        goto out;
    }
    SW(S3 + 0x58u, S2, 2F4D8);
    A0 = S1 + 4u + LW(S4);
    S4 += 4u;
    SCALL(F_MODEL_MAP, 2F4DC);
    A0 = S1 + 4u + LW(S4 - 4u) + 8u;
    A1 = S3 + 0x68u;
    A2 = 0u;
    SCALL(F_MODEL_LINK, 2F4E0);
    SW(S3 + 0x78u, S0, 2F4E0);
    A0 = S0;
    A1 = S3 + 0x7Cu;
    SCALL(F_COORD_INIT, 2F4E4);
    SW(S3 + 0x6Cu, S3 + 0x7Cu, 2F4E4);
    SW(S3 + 0x4Cu, S0, 2F4E4);
    SB(S3 + 0x30u, 0x10u, 2F4E4);
    SB(S3 + 0x31u, LBU(S1 + 3u), 2F4E4);
    SH(S3 + 0x4Au, LHU(S3 + 0x4Au) | 0x4000u, 2F4E4);
    S2 += 1u;
    if (S2 < LBU(S0 + 0x62u)) RGOTO(2F4D4);
done:
    if (LBU(S1 + 1u) == 0u)
        psx_chars_note_skipped(G(2F4E4), "a model data block without parts");
    else
        SW(LW(S0 + 0x54u) + 0x38u, 0u, 2F4E4);
out:
    CHR_CLOSE(0x28u, 5);
    RETURN();
}

/* ---- Motions ----------------------------------------------------------------------------- */

/* Motion v0 selected unless the first part runs it already: byte +0x61 =
 * k, every part at frame 0 of it. */
#define SELECT_MOTION(x)                                    \
    do {                                                    \
        if (LW(LW(A0 + 0x54u) + 0x38u) == V0) RETURN();     \
        SB(A0 + 0x61u, A1, x);                              \
        EACH_PART(A0, V1, T0) {                             \
            SW(V1 + 0x38u, V0, x);                          \
            SH(V1 + 0x3Cu, 0u, x);                          \
        }                                                   \
        RETURN();                                           \
    } while (0)

enum { C_2F660 = PSX_KCOST(40, 14) };

/* Motion a1 of record a0's own table. */
PSX_ROUTINE(func_8002F660) {
    PSX_ENTER(func_8002F660);
    BLOCK(2F660);
    V0 = LW(LW(A0 + 0x50u) + 4u + (A1 << 2));
    SELECT_MOTION(2F660);
}

enum { C_2F6C0 = PSX_KCOST(40, 13) };

/* Motion a1 of the global motion table. */
PSX_ROUTINE(func_8002F6C0) {
    PSX_ENTER(func_8002F6C0);
    BLOCK(2F6C0);
    V0 = LW(GLOBAL_MOTIONS + (A1 << 2));
    SELECT_MOTION(2F6C0);
}

enum { C_2F720 = PSX_KCOST(40, 16) };
PSX_ROUTINE(func_8002F720) {
    PART_SETTER(func_8002F720, 2F720, SH(V1 + 0x3Cu, A1, 2F720); SH(V1 + 0x4Au, LHU(V1 + 0x4Au) & 0xDFFFu, 2F720));
}
enum {
    C_2F76C = PSX_KCOST(12, 2),
    C_2F770 = PSX_KCOST(8, 2),
};

/* One animation step of every part of record a0. s0 = record, s1 = node,
 * s2 = parts done. */
PSX_ROUTINE(func_8002F76C) {
    PSX_ENTER(func_8002F76C);
    BLOCK(2F76C);
    CHR_OPEN(0x20u, 3, 2F76C);
    S0 = A0;
    S1 = LW(S0 + 0x54u);
    S2 = 0u;
    if (LBU(S0 + 0x62u) == 0u) goto out;
    A0 = S1;
    SCALL(F_ANIM_STEP, 2F770);
    S1 = LW(S1 + 0x04u);
    S2 += 1u;
    if (S2 < LBU(S0 + 0x62u)) {
        A0 = S1;
        PSX_CALL(F_ANIM_STEP, G(2F770));
    }
out:
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

/* ---- Collision box, release, single part, model set ---------------------------------------- */

enum { C_2F818 = PSX_KCOST(28, 7) };

/* Box entry a1 of record a0's block, each value doubled. */
PSX_ROUTINE(func_8002F818) {
    PSX_ENTER(func_8002F818);
    BLOCK(2F818);
    V1 = LW(A0 + 0x50u);
    V1 = V1 + 4u + 4u * (LBU(V1 + 1u) + LBU(V1 + 2u)) + 6u * A1;
    SH(A0 + 0x64u, LHU(V1) << 1, 2F818);
    SH(A0 + 0x66u, LHU(V1 + 2u) << 1, 2F818);
    SH(A0 + 0x6Au, 0u, 2F818);
    SH(A0 + 0x68u, LHU(V1 + 4u) << 1, 2F818);
    RETURN();
}

enum {
    C_2F88C = PSX_KCOST(12, 2),
    C_2F890 = PSX_KCOST(8, 2),
    C_2F894 = PSX_KCOST(8, 1),
    C_2F898 = PSX_KCOST(6, 0),
};

/* Record a0 released: its parts back to the pool, the record cleared but
 * its index, its side entry (or object side word) cleared. s0 = record,
 * s1 = node, s2 = parts done, s3 = index. */
PSX_ROUTINE(func_8002F88C) {
    PSX_ENTER(func_8002F88C);
    BLOCK(2F88C);
    CHR_OPEN(0x28u, 4, 2F88C);
    S0 = A0;
    S1 = LW(S0 + 0x54u);
    S2 = 0u;
    if (LBU(S0 + 0x62u) == 0u) goto clear;
    A0 = S1;
    S1 = LW(S1 + 0x04u);
    SCALL(F_NODE_FREE, 2F890);
    S2 += 1u;
    if (S2 < LBU(S0 + 0x62u)) {
        A0 = S1;
        S1 = LW(S1 + 0x04u);
        PSX_CALL(F_NODE_FREE, G(2F890));
    }
clear:
    S3 = LBU(S0 + 0x60u);
    A0 = S0;
    A1 = 0x80u;
    SCALL(F_ZERO, 2F894);
    SB(S0 + 0x60u, S3, 2F894);
    if (S0 < FIRST_OBJECT) {
        A0 = SIDE(S3);
        A1 = 0x15u;
    } else {
        A0 = OBJECT_SIDES + (S3 << 2);
        A1 = 4u;
    }
    SCALL(F_ZERO, 2F898);
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum {
    C_2F948 = PSX_KCOST(10, 0),
    C_2F94C = PSX_KCOST(12, 1),
};

/* A single part node for record a0 (none for a null record). s0 =
 * record. */
PSX_ROUTINE(func_8002F948) {
    PSX_ENTER(func_8002F948);
    BLOCK(2F948);
    if (A0 == 0u) {
        V0 = 0u;
        RETURN();
    }
    CHR_OPEN(0x18u, 1, 2F948);
    S0 = A0;
    A0 = 0u;
    SCALL(F_NODE_ALLOC, 2F94C);
    SW(S0 + 0x54u, V0, 2F94C);
    if (V0 != 0u && LBU(S0 + 0x62u) == 0u) SB(S0 + 0x62u, 1u, 2F94C);
    CHR_CLOSE(0x18u, 1);
    RETURN();
}

enum {
    C_2F9EC = PSX_KCOST(16, 4),
    C_2F9F0 = PSX_KCOST(10, 1),
    C_2F9F4 = PSX_KCOST(8, 2),
    C_2F9F8 = PSX_KCOST(8, 2),
};

/* The parts of record a0 take model set a1 of its block. s0 = record, s1
 * = block, s2 = node, s3 = parts done, s4 = the next model word. */
PSX_ROUTINE(func_8002F9EC) {
    PSX_ENTER(func_8002F9EC);
    BLOCK(2F9EC);
    CHR_OPEN(0x28u, 5, 2F9EC);
    S0 = A0;
    S1 = LW(S0 + 0x50u);
    S4 = S1 + 4u + 4u * (LBU(S1 + 2u) + A1);
    S2 = LW(S0 + 0x54u);
    S3 = 0u;
    if (LBU(S0 + 0x62u) == 0u) goto out;
    SBLOCK(2F9F0);
    A0 = S1 + 4u + LW(S4);
    SCALL(F_MODEL_MAP, 2F9F4);
    A0 = S1 + 4u + LW(S4) + 8u;
    A1 = S2 + 0x68u;
    A2 = 0u;
    SCALL(F_MODEL_LINK, 2F9F8);
    S4 += 4u;
    S2 = LW(S2 + 0x04u);
    S3 += 1u;
    if (S3 < LBU(S0 + 0x62u)) RGOTO(2F9F0);
out:
    CHR_CLOSE(0x28u, 5);
    RETURN();
}
