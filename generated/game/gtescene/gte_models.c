/* Mapped model data and its drawing: the offsets of a model's object table
 * turned into addresses once; an object prepared (its handler pointed at
 * its entry, its primitive list cut into runs of one type, each run headed
 * by its length); and the drawing routine, which decodes the object's
 * attribute word, chooses the lighting index and division flag, and hands
 * each run to the primitive-type routine of its table slot. Both walks
 * switch over the type through game jump tables, so their cases are shared
 * bodies entered at the case addresses. */
#include "generated/game/gte/gte_lib.h"

#define MODEL_DRAW_BODY psx_alias_body_8005D4B4
#define MODEL_PREP_BODY psx_alias_body_8005EB8C

/* ---- Mapping: the three offsets of each entry plus the table's address. - */

enum {
    C_5E124 = PSX_KCOST(8, 1),
    C_5E124_ENTRY = PSX_KCOST(12, 3),
};
PSX_ROUTINE(func_8005E124) {
    PSX_ENTER(func_8005E124);
    BLOCK(5E124);
    SP -= 8u;
    V0 = LW(A0);
    if (V0 & 1u) {
        SP += 8u;
        RETURN();
    }
    SW(A0, V0 | 1u, 5E13C);
    A1 = LW(A0 + 4u);
    A2 = A0 + 8u;
    for (A3 = 0; SLT(A3, A1); A3 += 1u) {
        psx_cpu_charge(C_5E124_ENTRY);
        T0 = A2 + 28u * A3;
        V0 = LW(T0);
        V1 = LW(T0 + 0x10u);
        SW(T0, V0 + A2, 5E168);
        T1 = LW(T0 + 8u);
        SW(T0 + 0x10u, V1 + A2, 5E170);
        V0 = T1 + A2;
        SW(T0 + 8u, V0, 5E178);
    }
    SP += 8u;
    RETURN();
}

/* ---- Object preparation: runs of equal type bytes. ------------------------ */

#define PREP_CASES 0x800111CCu
#define PREP_FORMAT 0x800111ACu

enum {
    C_5EB8C = PSX_KSPAN(0x5EB8C, 0x5EBE0, 3),
    C_5EBE0 = PSX_KSPAN(0x5EBE0, 0x5EBF4, 1),
    C_5EBF4 = PSX_KSPAN(0x5EBF4, 0x5EBFC, 0),
    C_5EBFC = PSX_KSPAN(0x5EBFC, 0x5EC08, 0),
    C_5EC08 = PSX_KSPAN(0x5EC08, 0x5EC0C, 0),
    C_5EC0C = PSX_KSPAN(0x5EC0C, 0x5EC1C, 0),
    C_5EC1C = PSX_KSPAN(0x5EC1C, 0x5EC38, 1),
    C_5EC38 = PSX_KSPAN(0x5EC38, 0x5EC4C, 1),
    C_5EC4C = PSX_KSPAN(0x5EC4C, 0x5EC54, 0),
    C_5EC54 = PSX_KSPAN(0x5EC54, 0x5EC68, 1),
    C_5EC68 = PSX_KSPAN(0x5EC68, 0x5EC70, 0),
    C_5EC70 = PSX_KSPAN(0x5EC70, 0x5EC78, 0),
    C_5EC78 = PSX_KSPAN(0x5EC78, 0x5EC80, 0),
    C_5EC80 = PSX_KSPAN(0x5EC80, 0x5EC88, 0),
    C_5EC88 = PSX_KSPAN(0x5EC88, 0x5EC90, 0),
    C_5EC90 = PSX_KSPAN(0x5EC90, 0x5EC98, 0),
    C_5EC98 = PSX_KSPAN(0x5EC98, 0x5ECA8, 0),
    C_5ECA8 = PSX_KSPAN(0x5ECA8, 0x5ECB8, 0),
    C_5ECB8 = PSX_KSPAN(0x5ECB8, 0x5ECE4, 7),
};

/* a0 = the model's first object entry, a1 = the handler, a2 = the index:
 * s0 the record, s1 the run's count, s2 the previous type, s3 records
 * done, s4 the run's first record, s5 the record count. */
PSX_ROUTINE(func_8005EB8C) {
    PSX_ENTER(func_8005EB8C);
    BLOCK(5EB8C);
    SP -= 56u;
    SW(SP + 24u, S0, 5EB90);
    SW(SP + 28u, S1, 5EB94);
    SW(SP + 32u, S2, 5EB98);
    SW(SP + 36u, S3, 5EB9C);
    SW(SP + 40u, S4, 5EBA0);
    SW(SP + 44u, S5, 5EBA4);
    SW(SP + 48u, RA, 5EBA8);
    V0 = A0 + 28u * A2;
    SW(A1 + 8u, V0, 5EBB4);
    S0 = LW(V0 + 0x10u);
    S5 = LW(V0 + 0x14u);
    S4 = S0;
    S1 = 0;
    S2 = 0;
    S3 = 0;
    if (S5 == 0) ALIAS_GOTO(MODEL_PREP_BODY, 5ECB8);
    ALIAS_GOTO(MODEL_PREP_BODY, 5EBE0);
}

/* The loop (0x8005EBE0 on), the ten cases and the end; its resume points
 * come in through the first case's entry. */
PSX_ALIAS_ROUTINE(psx_alias_body_8005EB8C) {
    PSX_ALIAS_ENTER(psx_alias_body_8005EB8C);
    PSX_EXIT();

    RBLOCK(5EBE0); /* a new run when the type changes (not before the first) */
    V0 = LBU(S0 + 3u);
    RIF(S2 == 0 || V0 == S2, 5EC08, 5EBF4);
    RBLOCK(5EBF4);
    SH(S4, S1, 5EBF4);
    RBLOCK(5EBFC);
    S1 = 0;
    S4 = S0;
    RBLOCK(5EC08);
    S2 = V0;
    RBLOCK(5EC0C);
    V0 = (V0 & 0xFDu) - 0x20u;
    RIF(V0 >= 30u, 5EC98, 5EC1C);
    RBLOCK(5EC1C);
    PSX_JUMP(LW(PREP_CASES + (V0 << 2)));

    RBLOCK(5EC38); /* 24 or 16 by the flag */
    RIF(LBU(S0 + 2u) & 4u, 5EC4C, 5EC78);
    RBLOCK(5EC4C);
    S0 += 24u;
    RGOTO(5ECA8);
    RBLOCK(5EC54); /* 28 or 20 by the flag */
    RIF(LBU(S0 + 2u) & 4u, 5EC68, 5EC70);
    RBLOCK(5EC68);
    S0 += 28u;
    RGOTO(5ECA8);
    RBLOCK(5EC70);
    S0 += 20u;
    RGOTO(5ECA8);
    RBLOCK(5EC78);
    S0 += 16u;
    RGOTO(5ECA8);
    RBLOCK(5EC80);
    S0 += 32u;
    RGOTO(5ECA8);
    RBLOCK(5EC88);
    S0 += 44u;
    RGOTO(5ECA8);
    RBLOCK(5EC90);
    S0 += 36u;
    RGOTO(5ECA8);
    RBLOCK(5EC98); /* unlisted type: reported, the record not stepped over */
    A0 = PREP_FORMAT;
    A1 = S2;
    RCALL(K_PRINTF, 5ECA8);
    S3 += 1u;
    S1 += 1u;
    RIF(S3 < S5, 5EBE0, 5ECB8);
    RBLOCK(5ECB8);
    SH(S4, S1, 5ECB8);
    RA = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 56u;
    RETURN();
}

/* ---- Drawing an object. --------------------------------------------------- */

#define DRAW_CASES 0x80011104u
#define DRAW_FORMAT 0x800110E4u
#define ROUTINE_TABLE 0x800DCD94u
#define PACKET_AREA 0x800DE494u
#define DRAW_MODE 0x8012A9E8u
#define OWN_LIGHT_MODE 0x800DAFD8u
#define USE_OWN_LIGHT 0x800DAFDCu
#define UNLIT 0x800DAFD4u
#define DIVISION 0x8012B320u
#define SEMI_FLAG 0x80119E90u
#define SCREEN_W 0x8010D544u
#define SCREEN_H 0x8010D548u

enum {
    C_5D4B4 = PSX_KCOST(24, 3),
    C_DRAW_ATTRIBUTES = PSX_KCOST(30, 6),
    C_DRAW_WORK = PSX_KCOST(8, 2),
    C_DRAW_LIGHT = PSX_KCOST(10, 3),
    C_DRAW_OBJECT = PSX_KCOST(10, 5),
};

/* The saved registers back and the frame released. */
#define DRAW_EPILOGUE()      \
    RA = LW(SP + 76u);       \
    FP = LW(SP + 72u);       \
    S7 = LW(SP + 68u);       \
    S6 = LW(SP + 64u);       \
    S5 = LW(SP + 60u);       \
    S4 = LW(SP + 56u);       \
    S3 = LW(SP + 52u);       \
    S2 = LW(SP + 48u);       \
    S1 = LW(SP + 44u);       \
    S0 = LW(SP + 40u);       \
    SP += 80u;               \
    RETURN()

/* a0 = the object handler, a1 = the ordering-table header, a2 = the depth
 * shift, a3 = the work area. Walk registers: s0 run, s1 records left, s2
 * vertex list, s3 work area, s4 header, s5 depth shift, s6 4 x lighting
 * index, s7 normal list, fp 4 x division flag (sp + 32: 12 x). */
PSX_ROUTINE(func_8005D4B4) {
    PSX_ENTER(func_8005D4B4);
    BLOCK(5D4B4);
    SP -= 80u;
    SW(SP + 40u, S0, 5D4B8);
    SW(SP + 44u, S1, 5D4BC);
    SW(SP + 48u, S2, 5D4C0);
    SW(SP + 52u, S3, 5D4C4);
    SW(SP + 56u, S4, 5D4C8);
    SW(SP + 60u, S5, 5D4CC);
    SW(SP + 64u, S6, 5D4D0);
    SW(SP + 68u, S7, 5D4D4);
    SW(SP + 72u, FP, 5D4D8);
    SW(SP + 76u, RA, 5D4DC);
    S3 = A3;
    S4 = A1;
    S5 = A2;
    T0 = A0;
    V0 = LW(T0);
    if (SLT(V0, 0)) {
        DRAW_EPILOGUE();
    }
    psx_cpu_charge(C_DRAW_ATTRIBUTES);
    SW(OWN_LIGHT_MODE, (LW(T0) >> 3) & 3u, 5D510);
    SW(USE_OWN_LIGHT, (LW(T0) >> 5) & 1u, 5D520);
    SW(UNLIT, (LW(T0) >> 6) & 1u, 5D530);
    SW(DIVISION, (LW(T0) >> 9) & 7u, 5D540);
    SW(SEMI_FLAG, (LW(T0) >> 30) & 1u, 5D550);
    V1 = LW(DIVISION);
    FP = V1 != 0 ? 1u : 0u;
    if (FP != 0) {
        psx_cpu_charge(C_DRAW_WORK);
        SW(S3, V1, 5D564);
        SW(S3 + 4u, LW(SCREEN_W), 5D56C);
        SW(S3 + 8u, LW(SCREEN_H), 5D574);
    }
    psx_cpu_charge(C_DRAW_LIGHT);
    if (LW(UNLIT) == 1u)
        S6 = 2u;
    else if (LW(USE_OWN_LIGHT) != 0)
        S6 = LW(OWN_LIGHT_MODE) == 1u ? 1u : 0u;
    else
        S6 = LW(DRAW_MODE) == 1u ? 1u : 0u;
    S6 <<= 2;
    psx_cpu_charge(C_DRAW_OBJECT);
    V0 = LW(T0 + 8u);
    S0 = LW(V0 + 16u);
    S1 = LW(V0 + 20u);
    S2 = LW(V0 + 0u);
    S7 = LW(V0 + 8u);
    if (S1 == 0) {
        DRAW_EPILOGUE();
    }
    SW(SP + 32u, 12u * FP, 5D604);
    FP <<= 2;
    ALIAS_GOTO(MODEL_DRAW_BODY, 5D61C);
}

/* A case's call: the run (s0), its length, the packet pointer and the stack
 * words in the order of records with (w) or without normal indices. */
#define CALL_WITH_NORMALS(slot, resume)           \
    A0 = S0;                                      \
    A1 = S2;                                      \
    A2 = S7;                                      \
    A3 = LW(PACKET_AREA);                         \
    SW(SP + 16u, LHU(S0), resume);                \
    SW(SP + 20u, S5, resume);                     \
    SW(SP + 24u, S4, resume);                     \
    SW(SP + 28u, S3, resume);                     \
    PSX_CALL(LW(slot), G(resume))
#define CALL_WITHOUT_NORMALS(slot, resume)        \
    A0 = S0;                                      \
    A1 = S2;                                      \
    A2 = LW(PACKET_AREA);                         \
    A3 = LHU(S0);                                 \
    SW(SP + 16u, S5, resume);                     \
    SW(SP + 20u, S4, resume);                     \
    SW(SP + 24u, S3, resume);                     \
    PSX_CALL(LW(slot), G(resume))
/* Table slots: a group with normal indices by lighting index and division,
 * without by division only, and the colour-per-vertex groups. */
#define SLOT_WITH(group) (ROUTINE_TABLE + 32u * (group) + S6 + LW(SP + 32u))
#define SLOT_WITHOUT(group) (ROUTINE_TABLE + 32u * (group) + 24u + FP)
#define SLOT_PER_VERTEX(base) (ROUTINE_TABLE + (base) + S6)
/* Back from a routine: its packet pointer kept, the run stepped over. */
#define STEP_RUN(resume, size)                    \
    RBLOCK(resume);                               \
    SW(PACKET_AREA, V0, resume);                  \
    V1 = LHU(S0);                                 \
    S1 -= V1;                                     \
    S0 += V1 * (size);                            \
    RGOTO(5DC68)

enum {
    C_5D61C = PSX_KCOST(8, 2),
    C_5D654 = PSX_KCOST(14, 4),
    C_5D6E0 = PSX_KCOST(14, 4),
    C_5D724 = PSX_KCOST(14, 4),
    C_5D774 = PSX_KCOST(8, 1),
    C_5D7D4 = PSX_KCOST(8, 1),
    C_5D7F4 = PSX_KCOST(14, 4),
    C_5D83C = PSX_KCOST(8, 1),
    C_5D858 = PSX_KCOST(14, 4),
    C_5D8A0 = PSX_KCOST(8, 1),
    C_5D8C0 = PSX_KCOST(14, 4),
    C_5D904 = PSX_KCOST(14, 4),
    C_5D948 = PSX_KCOST(14, 4),
    C_5D990 = PSX_KCOST(8, 1),
    C_5D9B0 = PSX_KCOST(12, 4),
    C_5D9E0 = PSX_KCOST(12, 4),
    C_5DA18 = PSX_KCOST(8, 1),
    C_5DA38 = PSX_KCOST(12, 4),
    C_5DA70 = PSX_KCOST(8, 1),
    C_5DA98 = PSX_KCOST(12, 4),
    C_5DAD0 = PSX_KCOST(8, 1),
    C_5DAEC = PSX_KCOST(12, 4),
    C_5DB24 = PSX_KCOST(8, 1),
    C_5DB44 = PSX_KCOST(12, 4),
    C_5DB7C = PSX_KCOST(8, 1),
    C_5DB98 = PSX_KCOST(12, 4),
    C_5DBD0 = PSX_KCOST(8, 1),
    C_5DBF0 = PSX_KCOST(12, 4),
    C_5DC28 = PSX_KCOST(8, 1),
    C_5DC58 = PSX_KCOST(4, 0),
    C_5DC68 = PSX_KSPAN(0x5DC68, 0x5DCA4, 11),
};

/* The walk from its loop head, every case and resume point; the resume
 * points come in through the first case's entry. */
PSX_ALIAS_ROUTINE(psx_alias_body_8005D4B4) {
    PSX_ALIAS_ENTER(psx_alias_body_8005D4B4);
    PSX_EXIT();

    RBLOCK(5D61C); /* the run's type through the game's jump table */
    V1 = (LBU(S0 + 3u) & 0xFDu) - 0x20u;
    if (V1 < 30u) PSX_JUMP(LW(DRAW_CASES + (V1 << 2)));
    RGOTO(5DC58);

    RBLOCK(5D654); /* group 0, or colour-per-vertex A */
    if (LHU(S0 + 2u) & 4u) {
        CALL_WITH_NORMALS(SLOT_PER_VERTEX(256u), 5DA70);
    }
    CALL_WITH_NORMALS(SLOT_WITH(0u), 5DA18);
    RBLOCK(5D6E0);
    CALL_WITH_NORMALS(SLOT_WITH(2u), 5DA70);
    RBLOCK(5D724); /* group 1, or colour-per-vertex B */
    if (LHU(S0 + 2u) & 4u) {
        CALL_WITH_NORMALS(SLOT_PER_VERTEX(268u), 5D774);
    }
    CALL_WITH_NORMALS(SLOT_WITH(1u), 5D7D4);
    RBLOCK(5D7F4);
    CALL_WITH_NORMALS(SLOT_WITH(3u), 5D83C);
    RBLOCK(5D858);
    CALL_WITH_NORMALS(SLOT_WITH(4u), 5D8A0);
    RBLOCK(5D8C0);
    CALL_WITH_NORMALS(SLOT_WITH(6u), 5DBD0);
    RBLOCK(5D904);
    CALL_WITH_NORMALS(SLOT_WITH(5u), 5DA70);
    RBLOCK(5D948);
    CALL_WITH_NORMALS(SLOT_WITH(7u), 5D990);
    RBLOCK(5D9B0);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(0u), 5DA18);
    RBLOCK(5D9E0);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(4u), 5DA18);
    RBLOCK(5DA38);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(1u), 5DA70);
    RBLOCK(5DA98);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(2u), 5DAD0);
    RBLOCK(5DAEC);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(3u), 5DB24);
    RBLOCK(5DB44);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(5u), 5DB7C);
    RBLOCK(5DB98);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(6u), 5DBD0);
    RBLOCK(5DBF0);
    CALL_WITHOUT_NORMALS(SLOT_WITHOUT(7u), 5DC28);

    STEP_RUN(5DA18, 16u);
    STEP_RUN(5DA70, 24u);
    STEP_RUN(5D7D4, 20u);
    STEP_RUN(5D774, 28u);
    STEP_RUN(5D83C, 28u);
    STEP_RUN(5D8A0, 20u);
    STEP_RUN(5DBD0, 32u);
    STEP_RUN(5D990, 36u);
    STEP_RUN(5DAD0, 28u);
    STEP_RUN(5DB24, 36u);
    STEP_RUN(5DB7C, 28u);
    STEP_RUN(5DC28, 44u);

    /* An unknown type: reported once, and the object's walk ends there (the
     * run could never be stepped over). */
    RBLOCK(5DC58);
    A0 = DRAW_FORMAT;
    A1 = (LBU(S0 + 3u) & 0xFDu);
    A2 = S0;
    S1 = 0;
    RCALL(K_PRINTF, 5DC68);
    if (S1 != 0) RGOTO(5D61C);
    DRAW_EPILOGUE();
}
