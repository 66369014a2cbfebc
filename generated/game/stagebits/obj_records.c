/* Small routines over the object records: the companion placed beside
 * its parent (the lighting object) with its contact test, the spawns of a
 * type-38 and a type-36 object, the swap of the selected character with a
 * record, and the seven extent setters reached through the game's routine
 * tables. The setters' code is given; of the others only the entries, so
 * their call returns are synthetic (../README.md) and charges estimates. When
 * no record or part is free, the spawns store nothing through the absent
 * record (the game would write into kernel RAM) and note it once. */
#include "generated/game/objects/objects.h"
#include "generated/game/play_log.h"

#define SELECTED 0x800DB100u
#define SPAWN_HEIGHT 0x80078810u
#define HEIGHT_FLIP 0x8007899Au
#define LAMP_MODEL 0x8017CC70u
#define F_SET_LEVEL 0x8002F490u
#define F_REACT 0x8002C654u
#define F_OBJECT_MODEL 0x80038D44u

#define P_OFFSET_X 0x94u
#define P_OFFSET_Y 0x98u
#define P_OFFSET_Z 0x9Cu

/* ---- Companion placement ----------------------------------------------------------- */

enum { /* charges: func_80057958 */
    C_57958 = PSX_KCOST(16, 2),
    C_5795C = PSX_KCOST(3, 1),
    C_57960 = PSX_KCOST(22, 7),
    C_57964 = PSX_KCOST(3, 0),
    C_57968 = PSX_KCOST(24, 8),
    C_5796C = PSX_KCOST(3, 0),
    C_57970 = PSX_KCOST(3, 0),
    C_57974 = PSX_KCOST(5, 0),
    C_57978 = PSX_KCOST(10, 2),
};

/* dst = base + (a1 x b1 >> 12) + (a2 x b2 >> 12): each product's low word
 * shifted down arithmetically, in that order through lo. */
#define TURNED(dst, base, a1, b1, a2, b2) \
    do {                                  \
        MULT((a1), (b1));                 \
        MFLO(V1);                         \
        (dst) = (base) + SRA(V1, 12);     \
        MULT((a2), (b2));                 \
        MFLO(V1);                         \
        (dst) += SRA(V1, 12);             \
    } while (0)

/* O beside its parent Q (word +0x7C) at P's offsets turned by Q's heading:
 * both horizontal terms are added in x and in z, as the game does. A
 * hidden part (bit 31 of +0x68) only loses its height; otherwise O gets the
 * companion's size and a character it touches is hit. s0 = O, s1 = P, s2 =
 * Q, s3 = the cosine then the sine, s4 = the heading, then the contact. */
PSX_ROUTINE(func_80057958) {
    PSX_ENTER(func_80057958);
    BLOCK(57958);
    SP -= 0x30u;
    SAVE(0x10u, S0, 57958);
    SAVE(0x14u, S1, 57958);
    SAVE(0x18u, S2, 57958);
    SAVE(0x1Cu, S3, 57958);
    SAVE(0x20u, S4, 57958);
    SAVE(0x28u, RA, 57958);
    S0 = A0;
    S1 = A1;
    S2 = LW(A0 + R_TARGET);
    S4 = LH(S2 + R_YAW);
    A0 = S4;
    SCALL(F_COSINE, 5795C);
    S3 = V0;
    A0 = S4;
    SCALL(F_SINE, 57960);
    TURNED(A2, LW(S2 + R_X), LW(S1 + P_OFFSET_X), S3, LW(S1 + P_OFFSET_Z), V0);
    SW(S0 + R_X, A2, 57960);
    SW(S0 + R_Y, LW(S2 + R_Y) + LW(S1 + P_OFFSET_Y), 57960);
    A0 = S4;
    SCALL(F_SINE, 57964);
    S3 = V0;
    A0 = S4;
    SCALL(F_COSINE, 57968);
    TURNED(A2, LW(S2 + R_Z), LW(S1 + P_OFFSET_X), S3, LW(S1 + P_OFFSET_Z), V0);
    SW(S0 + R_Z, A2, 57968);
    if (SLT(LW(S1 + P_HIDE), 0)) {
        SH(S0 + R_HEIGHT, 0, 57968);
        goto out;
    }
    SH(S0 + R_OFFSET, 600u, 57968);
    SH(S0 + R_HEIGHT, 600u, 57968);
    SH(S0 + R_RADIUS, 400u, 57968);
    A0 = S0;
    SCALL(F_SCAN, 5796C);
    S4 = V0;
    if (S4 >= 4u) goto out;
    A0 = 0x10D6u;
    SCALL(F_AUDIO, 57970);
    A0 = S0;
    A1 = S4;
    SCALL(F_REACT, 57974);
    A0 = RECORDS + (S4 << 7);
    A1 = S0;
    SCALL(F_CONTACT_FX, 57978);
    if (LH(S1 + P_PHASE) == 4u) SH(S1 + P_PHASE, 5u, 57978);
out:
    LOAD(RA, 0x28u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

/* ---- Spawns ------------------------------------------------------------------------ */

enum { /* charges: func_80057AD8 */
    C_57AD8 = PSX_KCOST(7, 0),
    C_57ADC = PSX_KCOST(5, 1),
    C_57AE0 = PSX_KCOST(20, 3),
    C_57AE4 = PSX_KCOST(1, 0),
    C_57AE8 = PSX_KCOST(6, 0),
    C_57AEC = PSX_KCOST(10, 2),
};

/* A type-38 object at the middle of the floor at the spawn height, turned
 * at random, its number the selected record. s0 = O, s1 = its part. */
PSX_ROUTINE(func_80057AD8) {
    PSX_ENTER(func_80057AD8);
    BLOCK(57AD8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 57AD8);
    SAVE(0x14u, S1, 57AD8);
    SAVE(0x18u, RA, 57AD8);
    SCALL(F_FREE_RECORD, 57ADC);
    S0 = V0;
    if (S0 == 0) {
        psx_play_note_guard(G(57ADC), "object");
        goto out;
    }
    SW(SELECTED, LBU(S0 + R_INDEX), 57ADC);
    A0 = S0;
    SCALL(F_FIRST_NODE, 57AE0);
    S1 = V0;
    if (S1 == 0) {
        psx_play_note_guard(G(57AE0), "object");
        goto out;
    }
    SH(S1 + P_TYPE, 38u, 57AE0);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x1000u, 57AE0);
    SW(S0 + R_Z, 0, 57AE0);
    SH(S1 + P_IZ, 0, 57AE0);
    SW(S0 + R_X, 0, 57AE0);
    SH(S1 + P_IX, 0, 57AE0);
    V0 = LH(SPAWN_HEIGHT);
    SW(S0 + R_Y, V0, 57AE0);
    SH(S1 + P_IY, V0, 57AE0);
    A0 = S0;
    SCALL(F_OBJECT_MODEL, 57AE4);
    SCALL(F_RANDOM, 57AE8);
    SH(S0 + R_YAW, V0 & 0xFFFu, 57AE8);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 57AEC);
    SB(S0 + R_TYPE_BYTE, 0xFFu, 57AEC);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum { /* charges: func_80057C88 */
    C_57C88 = PSX_KCOST(7, 0),
    C_57C8C = PSX_KCOST(4, 0),
    C_57C90 = PSX_KCOST(4, 0),
    C_57C94 = PSX_KCOST(4, 0),
    C_57C98 = PSX_KCOST(3, 0),
    C_57C9C = PSX_KCOST(40, 14),
};

/* A type-36 object from the model data at 0x8017CC70 in state 1, its side
 * entry from the type's template (copied byte by byte), its sizes from the
 * type's row; the record itself becomes the selected word. s0 = O. */
PSX_ROUTINE(func_80057C88) {
    PSX_ENTER(func_80057C88);
    BLOCK(57C88);
    SP -= 0x20u;
    SAVE(0x10u, S0, 57C88);
    SAVE(0x18u, RA, 57C88);
    SCALL(F_FREE_RECORD, 57C8C);
    S0 = V0;
    if (S0 == 0) {
        psx_play_note_guard(G(57C8C), "object");
        goto out;
    }
    A0 = S0;
    A1 = LAMP_MODEL;
    SCALL(F_BIND, 57C90);
    A0 = S0;
    A1 = 0;
    SCALL(F_MOTION, 57C94);
    A0 = S0;
    A1 = 1u;
    SCALL(F_SET_LEVEL, 57C98);
    A0 = S0;
    SCALL(F_BLINK, 57C9C);
    V1 = LW(S0 + R_PART);
    if (V1 == 0) {
        psx_play_note_guard(G(57C9C), "object");
        goto out;
    }
    SH(V1 + P_TYPE, 36u, 57C9C);
    SH(V1 + P_STATE, 1u, 57C9C);
    SH(V1 + P_FLAGS, LHU(V1 + P_FLAGS) | 0x42u, 57C9C);
    V0 = LHU(V1 + P_TYPE);
    A0 = OBJ_SIDES + (LBU(S0 + R_INDEX) << 2);
    for (A1 = 0; A1 < 4u; A1 += 1u) SB(A0 + A1, LBU(SIDE_TEMPLATES + (V0 << 2) + A1), 57C9C);
    SH(S0 + R_HEIGHT, 0, 57C9C);
    SH(S0 + R_OFFSET, LH(COLLISION_SIZES + V0 * 6u), 57C9C);
    SH(S0 + R_RADIUS, LH(COLLISION_SIZES + 4u + V0 * 6u), 57C9C);
    SW(SELECTED, S0, 57C9C);
out:
    LOAD(RA, 0x18u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Swap with the selected character ---------------------------------------------- */

enum { /* charges: func_80057B78 */
    C_57B78 = PSX_KCOST(12, 1),
    C_57B7C = PSX_KCOST(6, 1),
    C_57B80 = PSX_KCOST(30, 9),
};

/* R and the selected character C both toggle their parts' hidden bits and
 * their display bytes; C's height flips by the mask, its part's flag 0x40
 * too, its touched byte clears. When C is now shown it stands at R's x and
 * z (the low halves, sign-extended) with its flags word cleared. s0 = R,
 * s1 = C. */
PSX_ROUTINE(func_80057B78) {
    PSX_ENTER(func_80057B78);
    BLOCK(57B78);
    SP -= 0x20u;
    SAVE(0x10u, S0, 57B78);
    SAVE(0x14u, S1, 57B78);
    SAVE(0x18u, RA, 57B78);
    S0 = A0;
    S1 = RECORDS + (LW(SELECTED) << 7);
    A0 = S0;
    SCALL(F_BLINK, 57B7C);
    SB(S0 + R_TYPE_BYTE, ~LBU(S0 + R_TYPE_BYTE), 57B7C);
    A0 = S1;
    SCALL(F_BLINK, 57B80);
    SB(S1 + R_TYPE_BYTE, ~LBU(S1 + R_TYPE_BYTE), 57B80);
    SH(S1 + R_HEIGHT, LHU(S1 + R_HEIGHT) ^ LHU(HEIGHT_FLIP), 57B80);
    V1 = LW(S1 + R_PART);
    SH(V1 + P_FLAGS, LHU(V1 + P_FLAGS) ^ 0x40u, 57B80);
    SB(S1 + R_TOUCHED, 0, 57B80);
    if (LBU(S1 + R_TYPE_BYTE) != 0) {
        V1 = LW(S1 + R_PART);
        V0 = LHU(S0 + R_X);
        SH(V1 + P_IX, V0, 57B80);
        SW(S1 + R_X, (uint32_t)(int32_t)(int16_t)V0, 57B80);
        V0 = LHU(S0 + R_Z);
        SH(V1 + P_IZ, V0, 57B80);
        SW(S1 + R_Z, (uint32_t)(int32_t)(int16_t)V0, 57B80);
        SW(S1 + R_FLAGS, 0, 57B80);
    }
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Extent setters ---------------------------------------------------------------- */

enum { /* charges: the setters, three instructions each */
    C_56D70 = PSX_KSPAN(0x56D70, 0x56D7C, 0),
    C_56E28 = PSX_KSPAN(0x56E28, 0x56E34, 0),
    C_56E34 = PSX_KSPAN(0x56E34, 0x56E40, 0),
    C_57C58 = PSX_KSPAN(0x57C58, 0x57C64, 0),
    C_57C64 = PSX_KSPAN(0x57C64, 0x57C70, 0),
    C_57C70 = PSX_KSPAN(0x57C70, 0x57C7C, 0),
    C_57C7C = PSX_KSPAN(0x57C7C, 0x57C88, 0),
};

/* li v0, value; jr ra; sh v0, 0x6A(a0) in the delay slot. */
#define EXTENT_SET(entry, x, value) \
    PSX_ENTER(entry);               \
    BLOCK(x);                       \
    V0 = (value);                   \
    SH(A0 + R_EXTENT, V0, x);       \
    RETURN()

PSX_ROUTINE(func_80056D70) { EXTENT_SET(func_80056D70, 56D70, 600u); }
PSX_ROUTINE(func_80056E28) { EXTENT_SET(func_80056E28, 56E28, 800u); }
PSX_ROUTINE(func_80056E34) { EXTENT_SET(func_80056E34, 56E34, 700u); }
PSX_ROUTINE(func_80057C58) { EXTENT_SET(func_80057C58, 57C58, 500u); }
PSX_ROUTINE(func_80057C64) { EXTENT_SET(func_80057C64, 57C64, 450u); }
PSX_ROUTINE(func_80057C70) { EXTENT_SET(func_80057C70, 57C70, 825u); }
PSX_ROUTINE(func_80057C7C) { EXTENT_SET(func_80057C7C, 57C7C, 600u); }
