/* The subdivided textured quad: the corners projected and the back face
 * dropped, then a recursion that splits the quad at its edge midpoints and
 * centre (in 3D and in texture space), projects the new points, drops the
 * sub-quads lying wholly beyond one screen edge or too near, and draws the
 * quads of the last level as textured four-point packets. The recursion
 * keeps its points and return addresses in the work area (one frame of
 * 0x8C bytes per level), its corners in t0..t3, level and frame in a2 and
 * a3, the packet address in a0. */
#include "generated/game/gte/gte_lib.h"

#define FOUR_POINTS 0x80062D10u
#define FOUR_DEPTHS 0x80062CA4u
#define QUAD_PACKET 0x80063250u
#define FRAME_SIZE 0x8Cu
#define GTE_RTPT 0x00280030u

/* ---- The entry. ------------------------------------------------------------ */

enum {
    C_62A9C = PSX_KCOST(64, 20),
    C_62BD8 = PSX_KCOST(6, 0),
    C_62AA0 = PSX_KCOST(30, 10),
    C_62C54 = PSX_KCOST(14, 11),
};

/* a0..a3 the corner positions, then on the stack the four texture words,
 * the colour word, the packet address, the ordering-table entry and the
 * work area. v0 = the packet address after the last packet. */
PSX_ROUTINE(func_80062A9C) {
    PSX_ENTER(func_80062A9C);
    BLOCK(62A9C);
    SP -= 0x68u;
    SW(SP + 0x40u, S0, 62AA0);
    SW(SP + 0x44u, S1, 62AA4);
    SW(SP + 0x48u, S2, 62AA8);
    SW(SP + 0x4Cu, S3, 62AAC);
    SW(SP + 0x50u, S4, 62AB0);
    SW(SP + 0x54u, S5, 62AB4);
    SW(SP + 0x58u, S6, 62AB8);
    SW(SP + 0x5Cu, S7, 62ABC);
    SW(SP + 0x60u, FP, 62AC0);
    SW(SP + 0x64u, RA, 62AC4);
    S3 = LW(SP + 0x68u + 16u);
    S4 = LW(SP + 0x68u + 20u);
    S7 = LW(SP + 0x68u + 24u);
    FP = LW(SP + 0x68u + 28u);
    S6 = LW(SP + 0x68u + 32u);
    S1 = LW(SP + 0x68u + 36u);
    S5 = LW(SP + 0x68u + 40u);
    S0 = LW(SP + 0x68u + 44u);
    for (uint32_t k = 0; k < 4u; ++k) {
        const uint32_t corner = S0 + 0x18u + 0x18u * k, from = r[4u + k];
        SW_AT(S0 + 0xF0u + 4u * k, corner, G(62B00) + 4u * k);
        /* byte by byte: the positions may lie at any alignment */
        for (uint32_t b = 0; b < 8u; ++b) SB_AT(corner + b, LBU(from + b), G(62B20) + 8u * k + b);
    }
    A0 = S0 + 0x18u;
    A1 = S0 + 0x30u;
    A2 = S0 + 0x48u;
    A3 = S0 + 0x60u;
    SW(SP + 16u, S0 + 0x28u, 62BA0);
    SW(SP + 20u, S0 + 0x40u, 62BA4);
    SW(SP + 24u, S0 + 0x58u, 62BA8);
    SW(SP + 28u, S0 + 0x70u, 62BAC);
    SW(SP + 32u, SP + 0x30u, 62BB0);
    SW(SP + 36u, SP + 0x34u, 62BB4);
    SW(SP + 40u, SP + 0x38u, 62BB8);
    RCALL(FOUR_POINTS, 62BD8);
    if (!SLT(0u, V0)) {
        V0 = S1;
        goto leave;
    }
    A0 = S0 + 0x2Cu;
    A1 = S0 + 0x44u;
    A2 = S0 + 0x5Cu;
    A3 = S0 + 0x74u;
    SCALL(FOUR_DEPTHS, 62AA0);
    SW(S0 + 0x14u, S5, 62C00);
    V0 = 0;
    for (uint32_t b = 0; b < 4u; ++b) V0 |= LBU(S6 + b) << (8u * b);
    SW(S0 + 0x10u, V0, 62C18);
    SH(S0 + 0x0Cu, LW(S3) >> 16, 62C20);
    SH(S0 + 0x0Eu, LW(S4) >> 16, 62C28);
    SW(S0 + 0x20u, LW(S3), 62C30);
    SW(S0 + 0x38u, LW(S4), 62C38);
    SW(S0 + 0x50u, LW(S7), 62C40);
    SW(S0 + 0x68u, LW(FP), 62C48);
    A0 = S1;
    A1 = S0;
    A2 = 0;
    A3 = S0 + 0x78u;
    RCALL(G(62DC8), 62C54);
    S1 = V0;
    V0 = S1;
leave:
    RA = LW(SP + 0x64u);
    FP = LW(SP + 0x60u);
    S7 = LW(SP + 0x5Cu);
    S6 = LW(SP + 0x58u);
    S5 = LW(SP + 0x54u);
    S4 = LW(SP + 0x50u);
    S3 = LW(SP + 0x4Cu);
    S2 = LW(SP + 0x48u);
    S1 = LW(SP + 0x44u);
    S0 = LW(SP + 0x40u);
    SP += 0x68u;
    RETURN();
}

/* ---- The rejection tests: a quad is dropped only when all four corners
 * lie beyond the same limit. ----------------------------------------------- */

enum {
    C_62DC0 = PSX_KSPAN(0x62DC0, 0x62DC8, 0),
    C_62DC8 = PSX_KSPAN(0x62DC8, 0x62E20, 8),
    C_62E20 = PSX_KSPAN(0x62E20, 0x62E7C, 6),
    C_62E7C = PSX_KSPAN(0x62E7C, 0x62EB0, 0),
    C_62EB0 = PSX_KSPAN(0x62EB0, 0x62EFC, 4),
    C_62EFC = PSX_KSPAN(0x62EFC, 0x62F30, 0),
};

PSX_ROUTINE(func_80062DC0) {
    PSX_ENTER(func_80062DC0);
    BLOCK(62DC0);
    A2 = 0;
    A3 = A1 + 0x78u;
    PSX_FALL_THROUGH(func_80062DC8);
}

/* Near: every depth below half the projection distance. */
PSX_ROUTINE(func_80062DC8) {
    PSX_ENTER(func_80062DC8);
    BLOCK(62DC8);
    T0 = LW(A3 + 0x78u);
    T1 = LW(A3 + 0x7Cu);
    T2 = LW(A3 + 0x80u);
    T3 = LW(A3 + 0x84u);
    CFC2(T9, 26);
    T9 = (uint32_t)((int32_t)T9 >> 1);
    if (LW(T0 + 0x14u) < T9 && LW(T1 + 0x14u) < T9 && LW(T2 + 0x14u) < T9 && LW(T3 + 0x14u) < T9) {
        V0 = A0;
        RETURN();
    }
    PSX_FALL_THROUGH(func_80062E20);
}

/* All four of t4..t7 beyond the limit (a sign of 1: above, -1: below). */
#define ALL_BEYOND(limit, above)                                                                  \
    ((above) ? (SLT((limit), T4) && SLT((limit), T5) && SLT((limit), T6) && SLT((limit), T7))     \
             : (SLT(T4, (limit)) && SLT(T5, (limit)) && SLT(T6, (limit)) && SLT(T7, (limit))))
/* The corners' x (+0x10) or y (+0x12) into t4..t7. */
#define CORNER_COORDS(off)          \
    do {                            \
        T4 = LH(T0 + (off));        \
        T5 = LH(T1 + (off));        \
        T6 = LH(T2 + (off));        \
        T7 = LH(T3 + (off));        \
    } while (0)
/* A dropped quad returns the packet address unchanged. */
#define DROP_IF(cond)      \
    do {                   \
        if (cond) {        \
            V0 = A0;       \
            RETURN();      \
        }                  \
    } while (0)

/* Right: every x past the centre plus half the width. */
PSX_ROUTINE(func_80062E20) {
    PSX_ENTER(func_80062E20);
    BLOCK(62E20);
    CFC2(T9, 24);
    T9 = (uint32_t)((int32_t)T9 >> 16);
    V0 = LW(A1 + 4u) >> 1;
    V1 = LW(A1 + 8u) >> 1;
    CORNER_COORDS(0x10u);
    DROP_IF(ALL_BEYOND(T9 + V0, 1));
    PSX_FALL_THROUGH(func_80062E7C);
}

/* Left. */
PSX_ROUTINE(func_80062E7C) {
    PSX_ENTER(func_80062E7C);
    BLOCK(62E7C);
    DROP_IF(ALL_BEYOND(T9 - V0, 0));
    PSX_FALL_THROUGH(func_80062EB0);
}

/* Bottom. */
PSX_ROUTINE(func_80062EB0) {
    PSX_ENTER(func_80062EB0);
    BLOCK(62EB0);
    CFC2(T9, 25);
    T9 = (uint32_t)((int32_t)T9 >> 16);
    CORNER_COORDS(0x12u);
    DROP_IF(ALL_BEYOND(T9 + V1, 1));
    PSX_FALL_THROUGH(func_80062EFC);
}

/* Top. */
PSX_ROUTINE(func_80062EFC) {
    PSX_ENTER(func_80062EFC);
    BLOCK(62EFC);
    DROP_IF(ALL_BEYOND(T9 - V1, 0));
    PSX_FALL_THROUGH(func_80062F30);
}

/* ---- The split. ------------------------------------------------------------ */

/* The five averages of a signed half (off) or an unsigned byte of the
 * corners t0..t3 into the frame's records R0..R4. */
#define SPLIT_HALF(off)                                                                         \
    do {                                                                                        \
        const uint32_t c0_ = LH(T0 + (off)), c1_ = LH(T1 + (off)), c2_ = LH(T2 + (off)),        \
                       c3_ = LH(T3 + (off));                                                    \
        SH_AT(A3 + 0x00u + (off), (uint32_t)((int32_t)(c0_ + c1_) >> 1), G(62F40));             \
        SH_AT(A3 + 0x18u + (off), (uint32_t)((int32_t)(c0_ + c2_) >> 1), G(62F48));             \
        SH_AT(A3 + 0x30u + (off), (uint32_t)((int32_t)(c1_ + c3_) >> 1), G(62F50));             \
        SH_AT(A3 + 0x48u + (off), (uint32_t)((int32_t)(c2_ + c3_) >> 1), G(62F58));             \
        SH_AT(A3 + 0x60u + (off), (uint32_t)((int32_t)((c0_ + c1_) + (c2_ + c3_)) >> 2), G(62F60)); \
    } while (0)
#define SPLIT_BYTE(off)                                                                         \
    do {                                                                                        \
        const uint32_t c0_ = LBU(T0 + (off)), c1_ = LBU(T1 + (off)), c2_ = LBU(T2 + (off)),     \
                       c3_ = LBU(T3 + (off));                                                   \
        SB_AT(A3 + 0x00u + (off), (c0_ + c1_) >> 1, G(62FA0));                                  \
        SB_AT(A3 + 0x18u + (off), (c0_ + c2_) >> 1, G(62FA8));                                  \
        SB_AT(A3 + 0x30u + (off), (c1_ + c3_) >> 1, G(62FB0));                                  \
        SB_AT(A3 + 0x48u + (off), (c2_ + c3_) >> 1, G(62FB8));                                  \
        SB_AT(A3 + 0x60u + (off), ((c0_ + c1_) + (c2_ + c3_)) >> 2, G(62FC0));                  \
    } while (0)
/* A record's position into an input vector pair. */
#define VERTEX_IN(pair, rec)        \
    do {                            \
        LWC2((pair), (rec));        \
        LWC2((pair) + 1u, (rec) + 4u); \
    } while (0)
/* The frame's corner list := (a, b, c, d). */
#define CORNERS(f, a, b, c, d)                  \
    do {                                        \
        SW((f) + 0x78u, (a), 63180);            \
        SW((f) + 0x7Cu, (b), 63184);            \
        SW((f) + 0x80u, (c), 63188);            \
        SW((f) + 0x84u, (d), 6318C);            \
    } while (0)

enum {
    C_62F30 = PSX_KCOST(90, 20),
    C_63128 = PSX_KCOST(6, 0),
    C_63140 = PSX_KCOST(6, 0),
    C_63158 = PSX_KCOST(6, 0),
    C_63170 = PSX_KCOST(6, 0),
    C_631C0 = PSX_KCOST(10, 3),
    C_631E8 = PSX_KCOST(10, 3),
    C_63210 = PSX_KCOST(10, 3),
    C_63238 = PSX_KCOST(8, 1),
};

/* Frame F = a3 with corners C0..C3 = t0..t3. */
PSX_ROUTINE(func_80062F30) {
    PSX_ENTER(func_80062F30);
    BLOCK(62F30);
    SPLIT_HALF(0u);
    SPLIT_HALF(2u);
    SPLIT_HALF(4u);
    VERTEX_IN(0u, A3 + 0x00u);
    VERTEX_IN(2u, A3 + 0x18u);
    VERTEX_IN(4u, A3 + 0x60u);
    COP2(GTE_RTPT);
    SPLIT_BYTE(8u);
    SWC2(12, A3 + 0x00u + 0x10u, 62FE0);
    SWC2(13, A3 + 0x18u + 0x10u, 62FE4);
    SWC2(14, A3 + 0x60u + 0x10u, 62FE8);
    SWC2(17, A3 + 0x00u + 0x14u, 62FEC);
    SWC2(18, A3 + 0x18u + 0x14u, 62FF0);
    SWC2(19, A3 + 0x60u + 0x14u, 62FF4);
    VERTEX_IN(0u, A3 + 0x30u);
    VERTEX_IN(2u, A3 + 0x48u);
    COP2(GTE_RTPT);
    SPLIT_BYTE(9u);
    A2 += 1u;
    if (A2 == LW(A1)) {
        /* The last level: four packets. */
        V1 = RA;
        SWC2(12, A3 + 0x30u + 0x10u, 630F8);
        SWC2(13, A3 + 0x48u + 0x10u, 630FC);
        T1 = A3 + 0x00u;
        T2 = A3 + 0x18u;
        T3 = A3 + 0x60u;
        RCALL(QUAD_PACKET, 63128);
        T0 = LW(A3 + 0x7Cu);
        T1 = A3 + 0x30u;
        T2 = A3 + 0x00u;
        T3 = A3 + 0x60u;
        RCALL(QUAD_PACKET, 63140);
        T0 = LW(A3 + 0x80u);
        T1 = A3 + 0x18u;
        T2 = A3 + 0x48u;
        T3 = A3 + 0x60u;
        RCALL(QUAD_PACKET, 63158);
        T0 = LW(A3 + 0x84u);
        T1 = A3 + 0x48u;
        T2 = A3 + 0x30u;
        T3 = A3 + 0x60u;
        RCALL(QUAD_PACKET, 63170);
        A2 -= 1u;
        RA = V1;
        V0 = A0;
        RETURN();
    }
    /* Deeper: the four sub-quads through the next frame. */
    A3 += FRAME_SIZE;
    SW(A3 + 0x88u, RA, 63184);
    T4 = A3 - FRAME_SIZE; /* F */
    CORNERS(A3, T0, T4 + 0x00u, T4 + 0x18u, T4 + 0x60u);
    SWC2(12, T4 + 0x30u + 0x10u, 63194);
    SWC2(13, T4 + 0x48u + 0x10u, 63198);
    SWC2(17, T4 + 0x30u + 0x14u, 6319C);
    SWC2(18, T4 + 0x48u + 0x14u, 631A0);
    RCALL(G(62DC8), 631C0);
    T4 = A3 - FRAME_SIZE;
    CORNERS(A3, LW(T4 + 0x7Cu), T4 + 0x30u, T4 + 0x00u, T4 + 0x60u);
    RCALL(G(62DC8), 631E8);
    T4 = A3 - FRAME_SIZE;
    CORNERS(A3, LW(T4 + 0x80u), T4 + 0x18u, T4 + 0x48u, T4 + 0x60u);
    RCALL(G(62DC8), 63210);
    T4 = A3 - FRAME_SIZE;
    CORNERS(A3, LW(T4 + 0x84u), T4 + 0x48u, T4 + 0x30u, T4 + 0x60u);
    RCALL(G(62DC8), 63238);
    RA = LW(A3 + 0x88u);
    A2 -= 1u;
    A3 -= FRAME_SIZE;
    V0 = A0;
    RETURN();
}
