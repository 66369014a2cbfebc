/* The model's primitive-type routines: each projects the triangles of one
 * run with the GTE, drops those whose projection raised the error summary
 * or whose normal clip has the wrong sign, lights them where its type asks,
 * writes one three-point polygon packet per survivor at the packet
 * pointer, links it at the ordering-table slot of its average depth, and
 * returns the advanced packet pointer. One member table drives the family;
 * two members are split into pieces that run on into each other. */
#include "generated/game/gte/gte_lib.h"

#define SEMI_FLAG 0x80119E90u
#define GTE_RTPT 0x00280030u
#define GTE_NCLIP 0x01400006u
#define GTE_AVSZ3 0x0158002Du

enum { PK_F3, PK_G3, PK_FT3, PK_GT3 };
enum { LIT_NONE, LIT_NCCS, LIT_NCDS, LIT_NCCT, LIT_NCDT };
enum {
    CK_RECORD,         /* colour word +4 | f << 25 */
    CK_RECORD_GOURAUD, /* colours +4 (| f << 25), +8, +12 */
    CK_TEX_COLOUR,     /* (colour +16 & 0xFFFFFF) | ((b3 | 2f) & 0xFE) << 24 */
    CK_TEX_GOURAUD,    /* the same from +16, colours +20, +24 */
    CK_TEX_GREY,       /* 0x808080 | (b3 | 2f) << 24 */
    CK_TEX_25,         /* 0x25808080 | ((b3 & 2) | 2f) << 24 */
};

typedef struct {
    uint32_t pc;           /* entry, for the store addresses */
    uint8_t with_normals;  /* argument order and normal list */
    uint8_t size;          /* record bytes */
    uint8_t packet;        /* PK_ */
    uint8_t lighting;      /* LIT_ */
    uint8_t colours;       /* CK_ */
    uint8_t pipelined;     /* next record read right after the projection */
    uint8_t vertex[3];     /* offsets of the vertex indices */
    uint8_t normal[3];     /* offsets of the normal indices (one for a single normal) */
    uint8_t early;         /* 1: texture words, 2: colour word, written before the tests */
    uint8_t via_rgb;       /* 1: colour through RGB2, 2: colours through RGB0..2, 3: RGB0 three times,
                              4: texture words through RGB0..2 */
    uint8_t cull_positive; /* draws the negative normal clips instead */
} TriMember;

static const uint8_t k_packet_words[4] = {4, 6, 7, 9};

/* The packet pointer's register: a3 with a normal list, a2 without. */
#define PP(m) r[(m)->with_normals ? 7 : 6]

/* The run's arguments into t7 (count), t8 (depth shift), t9 (table) and
 * v1 (depth offset); 1 when the count is 0. */
static int tri_arguments(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    uint32_t header;
    if (m->with_normals) {
        T7 = LW(SP + 16u);
        T8 = LW(SP + 20u);
        header = LW(SP + 24u);
    } else {
        T7 = A3;
        T8 = LW(SP + 16u);
        header = LW(SP + 20u);
    }
    T9 = LW(header + 4u);
    if (T7 == 0) return 1;
    V1 = LW(header + 8u);
    return 0;
}

/* The current record (t3 := a0): its three vertices projected. */
static void tri_project(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    T3 = A0;
    for (uint32_t k = 0; k < 3u; ++k) {
        const uint32_t v = A1 + (LHU(T3 + m->vertex[k]) << 3);
        LWC2(2u * k, v);
        LWC2(2u * k + 1u, v + 4u);
    }
    COP2(GTE_RTPT);
}

/* The record's colour word and command byte as its type forms them. */
static uint32_t tri_colour(CPUState* ctx, const TriMember* m, uint32_t f) {
    uint32_t* const r = ctx->gpr;
    const uint32_t b3 = LBU(T3 + 3u);
    switch (m->colours) {
    case CK_RECORD:
    case CK_RECORD_GOURAUD: return LW(T3 + 4u) | (f << 25);
    case CK_TEX_COLOUR:
    case CK_TEX_GOURAUD: return (LW(T3 + 16u) & 0xFFFFFFu) | (((b3 | (f << 1)) & 0xFEu) << 24);
    case CK_TEX_GREY: return 0x00808080u | ((b3 | (f << 1)) << 24);
    default: return 0x25808080u | (((b3 & 2u) | (f << 1)) << 24);
    }
}

/* Texture words at +4, +8, +12 to their packet places. */
static void tri_textures(CPUState* ctx, const TriMember* m, uint32_t pk) {
    uint32_t* const r = ctx->gpr;
    const uint32_t at = m->packet == PK_GT3 ? 12u : 8u;
    for (uint32_t k = 0; k < 3u; ++k) {
        const uint32_t t = LW(T3 + 4u + 4u * k);
        if (m->via_rgb == 4) {
            MTC2(20u + k, t);
            SWC2_AT(20u + k, pk + 12u + at * k, m->pc + 0x40u + 4u * k);
        } else {
            SW_AT(pk + 12u + at * k, t, m->pc + 0x40u + 4u * k);
        }
    }
}

/* After the projection: the record pointer advanced and the next record's
 * index words read (pipelined members), the words some members write
 * early, then the two culling tests. 1 when the triangle is dropped. */
static int tri_tests(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    if (m->pipelined) {
        A0 += m->size;
        T0 = LW(A0 + (m->vertex[0] & ~3u));
        T1 = LW(A0 + (m->vertex[2] & ~3u));
    }
    if (m->early & 1u) tri_textures(ctx, m, PP(m));
    if (m->early & 2u) SW_AT(PP(m) + 4u, tri_colour(ctx, m, LW(SEMI_FLAG)), m->pc + 0x30u);
    CFC2(T2, 31);
    if (T2 & 0x80000000u) return 1;
    COP2(GTE_NCLIP);
    MFC2(T2, 24);
    return m->cull_positive ? !SLT(T2, 0) : !SLT(0u, T2);
}

/* Average depth to the slot (t6), and the lighting of the type. */
static void tri_depth_light(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    COP2(GTE_AVSZ3);
    MFC2(T2, 7);
    T6 = T9 + ((((T2 - V1) >> (T8 & 31u)) & 0xFFFFu) << 2);
    if (m->lighting == LIT_NONE) return;
    MTC2(6, tri_colour(ctx, m, LW(SEMI_FLAG)));
    const uint32_t normals = m->lighting == LIT_NCCT || m->lighting == LIT_NCDT ? 3u : 1u;
    for (uint32_t k = 0; k < normals; ++k) {
        const uint32_t n = A2 + (LHU(T3 + m->normal[k]) << 3);
        LWC2(2u * k, n);
        LWC2(2u * k + 1u, n + 4u);
    }
    static const uint32_t commands[5] = {0, 0x0108041Bu, 0x00E80413u, 0x0118043Fu, 0x00F80416u};
    COP2(commands[m->lighting]);
}

/* The packet: linked first in its slot, then its words; the pointer moves
 * past it. */
static void tri_emit(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    const uint32_t pk = PP(m), pc = m->pc + 0x50u;
    const uint32_t n = k_packet_words[m->packet];
    T4 = LW(T6);
    SW_AT(pk, (T4 & 0x00FFFFFFu) | (n << 24), pc);
    SW_AT(T6, (T4 & 0xFF000000u) | (pk & 0x00FFFFFFu), pc + 4u);
    /* Places of XY0..2 and of the colours. */
    static const uint8_t xy[4][3] = {{8, 12, 16}, {8, 16, 24}, {8, 16, 24}, {8, 20, 32}};
    static const uint8_t col[4][3] = {{4, 4, 4}, {4, 12, 20}, {4, 4, 4}, {4, 16, 28}};
    for (uint32_t k = 0; k < 3u; ++k) SWC2_AT(12u + k, pk + xy[m->packet][k], pc + 8u + 4u * k);
    const int gouraud = m->packet == PK_G3 || m->packet == PK_GT3;
    if (m->lighting != LIT_NONE) {
        if (gouraud)
            for (uint32_t k = 0; k < 3u; ++k) SWC2_AT(20u + k, pk + col[m->packet][k], pc + 20u + 4u * k);
        else
            SWC2_AT(22, pk + 4u, pc + 20u);
    } else if (!(m->early & 2u)) {
        const uint32_t c0 = tri_colour(ctx, m, LW(SEMI_FLAG));
        if (m->via_rgb == 1) {
            MTC2(22, c0);
            SWC2_AT(22, pk + 4u, pc + 20u);
        } else if (m->via_rgb == 3) {
            for (uint32_t k = 0; k < 3u; ++k) {
                MTC2(20, c0);
                SWC2_AT(20, pk + col[m->packet][k], pc + 20u + 4u * k);
            }
        } else if (gouraud) {
            const uint32_t base = m->colours == CK_TEX_GOURAUD ? 16u : 4u;
            for (uint32_t k = 0; k < 3u; ++k) {
                const uint32_t c = k == 0 ? c0 : LW(T3 + base + 4u * k);
                if (m->via_rgb == 2) {
                    MTC2(20u + k, c);
                    SWC2_AT(20u + k, pk + col[m->packet][k], pc + 20u + 4u * k);
                } else {
                    SW_AT(pk + col[m->packet][k], c, pc + 20u + 4u * k);
                }
            }
        } else {
            SW_AT(pk + 4u, c0, pc + 20u);
        }
    }
    if ((m->packet == PK_FT3 || m->packet == PK_GT3) && !(m->early & 1u)) tri_textures(ctx, m, pk);
    PP(m) = pk + 4u * (n + 1u);
}

/* One record, start to end: the count and, for the members that are not
 * pipelined, the record pointer step at the end. */
static void tri_record(CPUState* ctx, const TriMember* m) {
    uint32_t* const r = ctx->gpr;
    tri_project(ctx, m);
    if (!tri_tests(ctx, m)) {
        tri_depth_light(ctx, m);
        tri_emit(ctx, m);
    }
    if (!m->pipelined) A0 += m->size;
    T7 -= 1u;
}

/* A whole member: the arguments, then the loop over the run at its
 * (synthetic) head, one interrupt check per record. */
#define TRI_ROUTINE_BODY(name, x, head, member)                 \
    PSX_ENTER(name);                                            \
    BLOCK(x);                                                   \
    if (tri_arguments(ctx, &(member))) {                        \
        V0 = PP(&(member));                                     \
        RETURN();                                               \
    }                                                           \
    SBLOCK(head);                                               \
    tri_record(ctx, &(member));                                 \
    if (T7 != 0) PSX_GOTO(L_800##head, G(head));                \
    V0 = PP(&(member));                                         \
    RETURN()

enum { C_TRI_ENTRY = PSX_KCOST(10, 4), C_TRI_RECORD = PSX_KCOST(52, 12) };

#define MEMBER(pc, with, size, packet, lit, colours, pipe, v0, v1, v2, n0, n1, n2, early, via, cull) \
    {pc, with, size, packet, lit, colours, pipe, {v0, v1, v2}, {n0, n1, n2}, early, via, cull}

static const TriMember k_fa84 = MEMBER(0x8005FA84u, 0, 16, PK_F3, LIT_NONE, CK_RECORD, 1, 8, 10, 12, 0, 0, 0, 0, 1, 0);
static const TriMember k_fbc0 = MEMBER(0x8005FBC0u, 1, 16, PK_F3, LIT_NONE, CK_RECORD, 1, 10, 12, 14, 8, 0, 0, 0, 1, 0);
static const TriMember k_fd00 = MEMBER(0x8005FD00u, 1, 16, PK_F3, LIT_NCCS, CK_RECORD, 1, 10, 12, 14, 8, 0, 0, 0, 0, 0);
static const TriMember k_fe48 = MEMBER(0x8005FE48u, 1, 16, PK_F3, LIT_NCDS, CK_RECORD, 1, 10, 12, 14, 8, 0, 0, 0, 0, 0);
static const TriMember k_ff94 = MEMBER(0x8005FF94u, 0, 24, PK_G3, LIT_NONE, CK_RECORD_GOURAUD, 1, 16, 18, 20, 0, 0, 0, 0, 2, 0);
static const TriMember k_600dc = MEMBER(0x800600DCu, 1, 20, PK_G3, LIT_NONE, CK_RECORD, 1, 10, 14, 18, 8, 12, 16, 0, 3, 0);
static const TriMember k_6021c = MEMBER(0x8006021Cu, 1, 20, PK_G3, LIT_NCCT, CK_RECORD, 0, 10, 14, 18, 8, 12, 16, 0, 0, 0);
static const TriMember k_603ac = MEMBER(0x800603ACu, 1, 20, PK_G3, LIT_NCDT, CK_RECORD, 0, 10, 14, 18, 8, 12, 16, 0, 0, 0);
static const TriMember k_6189c = MEMBER(0x8006189Cu, 0, 28, PK_FT3, LIT_NONE, CK_TEX_COLOUR, 1, 20, 22, 24, 0, 0, 0, 1, 1, 0);
static const TriMember k_61a08 = MEMBER(0x80061A08u, 1, 24, PK_FT3, LIT_NONE, CK_TEX_GREY, 1, 18, 20, 22, 16, 0, 0, 3, 0, 0);
static const TriMember k_61b6c = MEMBER(0x80061B6Cu, 1, 24, PK_FT3, LIT_NCCS, CK_TEX_GREY, 1, 18, 20, 22, 16, 0, 0, 1, 0, 0);
static const TriMember k_61cdc = MEMBER(0x80061CDCu, 1, 24, PK_FT3, LIT_NCDS, CK_TEX_GREY, 1, 18, 20, 22, 16, 0, 0, 1, 0, 0);
static const TriMember k_61e4c = MEMBER(0x80061E4Cu, 0, 36, PK_GT3, LIT_NONE, CK_TEX_GOURAUD, 1, 28, 30, 32, 0, 0, 0, 1, 2, 0);
static const TriMember k_61fc4 = MEMBER(0x80061FC4u, 1, 28, PK_FT3, LIT_NONE, CK_TEX_25, 1, 18, 22, 26, 16, 20, 24, 2, 4, 0);
static const TriMember k_62120 = MEMBER(0x80062120u, 1, 28, PK_GT3, LIT_NCCT, CK_TEX_GREY, 0, 18, 22, 26, 16, 20, 24, 0, 0, 0);
static const TriMember k_622d4 = MEMBER(0x800622D4u, 1, 28, PK_GT3, LIT_NCDT, CK_TEX_GREY, 0, 18, 22, 26, 16, 20, 24, 0, 0, 0);
static const TriMember k_62488 = MEMBER(0x80062488u, 1, 28, PK_GT3, LIT_NCCT, CK_TEX_GREY, 0, 18, 22, 26, 16, 20, 24, 0, 0, 1);

enum { C_5FA84 = C_TRI_ENTRY, C_5FA88 = C_TRI_RECORD };
PSX_ROUTINE(func_8005FA84) { TRI_ROUTINE_BODY(func_8005FA84, 5FA84, 5FA88, k_fa84); }
enum { C_5FBC0 = C_TRI_ENTRY, C_5FBC4 = C_TRI_RECORD };
PSX_ROUTINE(func_8005FBC0) { TRI_ROUTINE_BODY(func_8005FBC0, 5FBC0, 5FBC4, k_fbc0); }
enum { C_5FF94 = C_TRI_ENTRY, C_5FF98 = C_TRI_RECORD };
PSX_ROUTINE(func_8005FF94) { TRI_ROUTINE_BODY(func_8005FF94, 5FF94, 5FF98, k_ff94); }
enum { C_600DC = C_TRI_ENTRY, C_600E0 = C_TRI_RECORD };
PSX_ROUTINE(func_800600DC) { TRI_ROUTINE_BODY(func_800600DC, 600DC, 600E0, k_600dc); }
enum { C_6021C = C_TRI_ENTRY, C_60220 = C_TRI_RECORD };
PSX_ROUTINE(func_8006021C) { TRI_ROUTINE_BODY(func_8006021C, 6021C, 60220, k_6021c); }
enum { C_603AC = C_TRI_ENTRY, C_603B0 = C_TRI_RECORD };
PSX_ROUTINE(func_800603AC) { TRI_ROUTINE_BODY(func_800603AC, 603AC, 603B0, k_603ac); }
enum { C_6189C = C_TRI_ENTRY, C_618A0 = C_TRI_RECORD };
PSX_ROUTINE(func_8006189C) { TRI_ROUTINE_BODY(func_8006189C, 6189C, 618A0, k_6189c); }
enum { C_61A08 = C_TRI_ENTRY, C_61A0C = C_TRI_RECORD };
PSX_ROUTINE(func_80061A08) { TRI_ROUTINE_BODY(func_80061A08, 61A08, 61A0C, k_61a08); }
enum { C_61B6C = C_TRI_ENTRY, C_61B70 = C_TRI_RECORD };
PSX_ROUTINE(func_80061B6C) { TRI_ROUTINE_BODY(func_80061B6C, 61B6C, 61B70, k_61b6c); }
enum { C_61CDC = C_TRI_ENTRY, C_61CE0 = C_TRI_RECORD };
PSX_ROUTINE(func_80061CDC) { TRI_ROUTINE_BODY(func_80061CDC, 61CDC, 61CE0, k_61cdc); }
enum { C_61E4C = C_TRI_ENTRY, C_61E50 = C_TRI_RECORD };
PSX_ROUTINE(func_80061E4C) { TRI_ROUTINE_BODY(func_80061E4C, 61E4C, 61E50, k_61e4c); }
enum { C_61FC4 = C_TRI_ENTRY, C_61FC8 = C_TRI_RECORD };
PSX_ROUTINE(func_80061FC4) { TRI_ROUTINE_BODY(func_80061FC4, 61FC4, 61FC8, k_61fc4); }
enum { C_62120 = C_TRI_ENTRY, C_62124 = C_TRI_RECORD };
PSX_ROUTINE(func_80062120) { TRI_ROUTINE_BODY(func_80062120, 62120, 62124, k_62120); }
enum { C_622D4 = C_TRI_ENTRY, C_622D8 = C_TRI_RECORD };
PSX_ROUTINE(func_800622D4) { TRI_ROUTINE_BODY(func_800622D4, 622D4, 622D8, k_622d4); }
enum { C_62488 = C_TRI_ENTRY, C_6248C = C_TRI_RECORD };
PSX_ROUTINE(func_80062488) { TRI_ROUTINE_BODY(func_80062488, 62488, 6248C, k_62488); }

/* ---- The split members: flat triangles lit by their one normal, without
 * and with depth cue. The pieces hand the record (t3), the slot (t6) and
 * the loop state on in guest registers. ---------------------------------- */

enum {
    C_5FD00 = PSX_KSPAN(0x5FD00, 0x5FD2C, 4),
    C_5FD2C = PSX_KSPAN(0x5FD2C, 0x5FE04, 10),
    C_5FE04 = PSX_KSPAN(0x5FE04, 0x5FE30, 1),
    C_5FE30 = PSX_KSPAN(0x5FE30, 0x5FE3C, 0),
    C_5FE3C = PSX_KSPAN(0x5FE3C, 0x5FE48, 0),
};

PSX_ROUTINE(func_8005FD00) {
    PSX_ENTER(func_8005FD00);
    BLOCK(5FD00);
    if (tri_arguments(ctx, &k_fd00)) PSX_JUMP(G(5FE3C));
    T0 = LW(A0 + 8u);
    T1 = LW(A0 + 12u);
    PSX_FALL_THROUGH(func_8005FD2C);
}

PSX_ROUTINE(func_8005FD2C) {
    PSX_ENTER(func_8005FD2C);
    BLOCK(5FD2C);
    tri_project(ctx, &k_fd00);
    if (tri_tests(ctx, &k_fd00)) PSX_JUMP(G(5FE30));
    tri_depth_light(ctx, &k_fd00);
    PSX_FALL_THROUGH(func_8005FE04);
}

PSX_ROUTINE(func_8005FE04) {
    PSX_ENTER(func_8005FE04);
    BLOCK(5FE04);
    tri_emit(ctx, &k_fd00);
    PSX_FALL_THROUGH(func_8005FE30);
}

PSX_ROUTINE(func_8005FE30) {
    PSX_ENTER(func_8005FE30);
    BLOCK(5FE30);
    T7 -= 1u;
    if (T7 != 0) PSX_JUMP(G(5FD2C));
    PSX_FALL_THROUGH(func_8005FE3C);
}

PSX_ROUTINE(func_8005FE3C) {
    PSX_ENTER(func_8005FE3C);
    BLOCK(5FE3C);
    V0 = A3;
    RETURN();
}

enum {
    C_5FE48 = PSX_KSPAN(0x5FE48, 0x5FE74, 4),
    C_5FE74 = PSX_KSPAN(0x5FE74, 0x5FEB4, 6),
    C_5FEB4 = PSX_KSPAN(0x5FEB4, 0x5FF84, 10),
    C_5FF84 = PSX_KSPAN(0x5FF84, 0x5FF94, 0),
};

PSX_ROUTINE(func_8005FE48) {
    PSX_ENTER(func_8005FE48);
    BLOCK(5FE48);
    if (tri_arguments(ctx, &k_fe48)) PSX_JUMP(G(5FF84));
    T0 = LW(A0 + 8u);
    T1 = LW(A0 + 12u);
    PSX_FALL_THROUGH(func_8005FE74);
}

PSX_ROUTINE(func_8005FE74) {
    PSX_ENTER(func_8005FE74);
    BLOCK(5FE74);
    tri_project(ctx, &k_fe48);
    PSX_FALL_THROUGH(func_8005FEB4);
}

PSX_ROUTINE(func_8005FEB4) {
    PSX_ENTER(func_8005FEB4);
    BLOCK(5FEB4);
    if (!tri_tests(ctx, &k_fe48)) {
        tri_depth_light(ctx, &k_fe48);
        tri_emit(ctx, &k_fe48);
    }
    T7 -= 1u;
    if (T7 != 0) PSX_JUMP(G(5FE74));
    PSX_FALL_THROUGH(func_8005FF84);
}

PSX_ROUTINE(func_8005FF84) {
    PSX_ENTER(func_8005FF84);
    BLOCK(5FF84);
    V0 = A3;
    RETURN();
}
