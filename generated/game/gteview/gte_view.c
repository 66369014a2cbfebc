/* The view: the world transform of a coordinate block chain (cached per
 * block under the library's stamp), single-axis rotation matrices, and the
 * view matrix from an eye, a reference point and a twist, optionally in a
 * block's frame, with a copy of it kept for the game. */
#include "generated/game/gte/gte_lib.h"

#define STAMP 0x8012B27Cu
#define WALK_STACK 0x8012A968u /* 32 words: the blocks above the start */
#define BLOCK_TEMPLATE 0x8010D54Cu
#define AXIS_CASES 0x80011244u
#define VIEW 0x8010EA18u
#define VIEW_TEMPLATE 0x8010EB44u
#define VIEW_COPY 0x800DE73Cu
#define COMPOSE_INTO_A 0x8005DF64u
#define COMPOSE_INTO_B 0x8005DEE0u
#define PRODUCT_INTO_A 0x800613DCu
#define MATRIX_LONG_VECTOR 0x80060A8Cu
#define TRANSPOSE 0x80060F64u
#define SQUARE_ROOT 0x800612BCu
#define SINE 0x80063E3Cu
#define COSINE 0x80063F18u

/* Eight words from s to d. */
#define COPY_MATRIX(d, s, pc)                                        \
    for (uint32_t k = 0; k < 8u; ++k) {                              \
        T4 = LW((s) + 4u * k);                                       \
        SW_AT((d) + 4u * k, T4, (pc) + 8u * k);                      \
    }

/* ---- World matrix of a block chain. -------------------------------------- */

enum {
    C_5E8C8 = PSX_KCOST(14, 1),
    C_5E8CC = PSX_KCOST(12, 4),
    C_5E8D0 = PSX_KCOST(6, 1),
    C_5EB10 = PSX_KCOST(26, 10),
    C_WORLD_COPY = PSX_KCOST(20, 8),
};

/* a0 = the block, a1 = the output matrix. Walk: a2 the block, s1 its
 * index, a1 the highest changed index (100: none), a3 the walk stack. */
PSX_ROUTINE(func_8005E8C8) {
    PSX_ENTER(func_8005E8C8);
    BLOCK(5E8C8);
    SP -= 32u;
    SW(SP + 16u, S0, 5E8CC);
    SW(SP + 20u, S1, 5E8D0);
    SW(SP + 24u, S2, 5E8D4);
    SW(SP + 28u, RA, 5E8D8);
    S2 = A1;
    A2 = A0;
    S1 = 0;
    A1 = 100u;
    T0 = 100u;
    A3 = WALK_STACK;
    SBLOCK(5E8CC); /* the walk up */
    SW_AT(A3 + (S1 << 2), A2, G(5E8F0));
    V0 = LW(A2 + 0x48u);
    if (V0 != 0) {
        V1 = LW(A2);
        if (V1 == LW(STAMP)) {
            psx_cpu_charge(C_WORLD_COPY);
            COPY_MATRIX(S2, A2 + 0x24u, G(5E920));
            goto compose;
        }
        if (V1 == 0) A1 = S1;
        A2 = V0;
        S1 += 1u;
        PSX_GOTO(L_8005E8CC, G(5E8CC));
    }
    psx_cpu_charge(C_WORLD_COPY);
    V1 = LW(A2);
    if (V1 == LW(STAMP) || V1 == 0) {
        COPY_MATRIX(A2 + 0x24u, A2 + 4u, G(5E9A0));
        COPY_MATRIX(S2, A2 + 0x24u, G(5E9E0));
        SW(A2, LW(STAMP), 5EA20);
        goto compose;
    }
    if (A1 == T0) {
        COPY_MATRIX(S2, LW(A3) + 0x24u, G(5EA30));
        goto leave;
    }
    S1 = A1 + 1u;
    COPY_MATRIX(S2, LW(A3 + (S1 << 2)) + 0x24u, G(5EA80));
compose:
    SBLOCK(5E8D0); /* compose down from index s1 */
    if (S1 == 0) goto leave;
    S1 -= 1u;
    S0 = LW(WALK_STACK + (S1 << 2));
    A0 = S2;
    A1 = S0 + 4u;
    RCALL(COMPOSE_INTO_A, 5EB10);
    COPY_MATRIX(S0 + 0x24u, S2, G(5EB14));
    SW(S0, LW(STAMP), 5EB58);
    PSX_GOTO(L_8005E8D0, G(5E8D0));
leave:
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Rotation about one named axis. -------------------------------------- */

enum {
    C_5ECF4 = PSX_KSPAN(0x5ECF4, 0x5ED70, 9),
    C_5ED70 = PSX_KSPAN(0x5ED70, 0x5ED88, 0),
    C_5ED88 = PSX_KSPAN(0x5ED88, 0x5EDA0, 0),
    C_5EDA0 = PSX_KSPAN(0x5EDA0, 0x5EDB4, 0),
    C_5EDB4 = PSX_KSPAN(0x5EDB4, 0x5EDBC, 0),
};

/* a0 = the matrix, a1 = sine, a2 = cosine, a3 = the axis character: the
 * template, then the case of the character (none outside 'X'..'z'). */
PSX_ROUTINE(func_8005ECF4) {
    PSX_ENTER(func_8005ECF4);
    BLOCK(5ECF4);
    for (uint32_t k = 0; k < 8u; ++k) {
        T0 = LW(BLOCK_TEMPLATE + 4u * k);
        SW_AT(A0 + 4u * k, T0, G(5ECFC) + 8u * k);
    }
    T1 = A0;
    T0 = (A3 & 0xFFu) - 0x58u;
    if (T0 <= 34u) PSX_JUMP(LW(AXIS_CASES + (T0 << 2)));
    PSX_JUMP(G(5EDB4));
}

PSX_ROUTINE(func_8005ED70) {
    PSX_ENTER(func_8005ED70);
    BLOCK(5ED70);
    SH(T1 + 8u, A2, 5ED70);
    SH(T1 + 16u, A2, 5ED74);
    SH(T1 + 10u, 0u - A1, 5ED7C);
    SH(T1 + 14u, A1, 5ED80);
    PSX_JUMP(G(5EDB4));
}

PSX_ROUTINE(func_8005ED88) {
    PSX_ENTER(func_8005ED88);
    BLOCK(5ED88);
    SH(T1 + 0u, A2, 5ED88);
    SH(T1 + 16u, A2, 5ED8C);
    SH(T1 + 4u, A1, 5ED90);
    SH(T1 + 12u, 0u - A1, 5ED98);
    PSX_JUMP(G(5EDB4));
}

PSX_ROUTINE(func_8005EDA0) {
    PSX_ENTER(func_8005EDA0);
    BLOCK(5EDA0);
    SH(T1 + 0u, A2, 5EDA0);
    SH(T1 + 8u, A2, 5EDA4);
    SH(T1 + 2u, 0u - A1, 5EDAC);
    SH(T1 + 6u, A1, 5EDB0);
    PSX_FALL_THROUGH(func_8005EDB4);
}

PSX_ROUTINE(func_8005EDB4) {
    PSX_ENTER(func_8005EDB4);
    BLOCK(5EDB4);
    RETURN();
}

/* ---- The view matrix. ----------------------------------------------------- */

/* Squares' low words of the differences at indices (a, b) of the scaled
 * positions. */
#define DIFF(i) (LW(SP + 0x10u + 4u * ((i) + 3u)) - LW(SP + 0x10u + 4u * (i)))
#define SQUARE(dst, d) MUL_LO(dst, (d), (d))
/* The compiler's divide with its guards (their breaks do nothing). */
#define QUOTIENT(dst, a, b) (PSX_DIV((a), (b)), MFLO(dst))

enum {
    C_5E274 = PSX_KCOST(38, 9),
    C_5E2F8 = PSX_KCOST(4, 0),
    C_5E304 = PSX_KCOST(24, 6),
    C_5E350 = PSX_KCOST(18, 4),
    C_5E3D4 = PSX_KCOST(12, 0),
    C_5E428 = PSX_KCOST(4, 0),
    C_5E434 = PSX_KCOST(16, 4),
    C_5E4DC = PSX_KCOST(4, 0),
    C_5E4E8 = PSX_KCOST(12, 3),
    C_5E520 = PSX_KCOST(6, 1),
    C_5E538 = PSX_KCOST(4, 0),
    C_5E548 = PSX_KCOST(6, 0),
    C_5E558 = PSX_KCOST(14, 3),
    C_5E588 = PSX_KCOST(22, 8),
    C_VIEW_COPY = PSX_KCOST(30, 14),
};

/* a0 = the viewpoint: eye, reference, twist, block. v0 = 1 for a zero
 * distance (the view matrix half built, no copy), else 0. */
PSX_ROUTINE(func_8005E274) {
    PSX_ENTER(func_8005E274);
    BLOCK(5E274);
    SP -= 192u;
    SW(SP + 0xA0u, S0, 5E278);
    SW(SP + 0xA4u, S1, 5E27C);
    SW(SP + 0xA8u, S2, 5E280);
    SW(SP + 0xACu, S3, 5E284);
    SW(SP + 0xB0u, S4, 5E288);
    SW(SP + 0xB4u, S5, 5E28C);
    SW(SP + 0xB8u, RA, 5E290);
    S4 = A0;
    S5 = VIEW;
    for (uint32_t k = 0; k < 8u; ++k) {
        T0 = LW(VIEW_TEMPLATE + 4u * k);
        SW_AT(S5 + 4u * k, T0, G(5E2A0) + 8u * k);
    }
    A0 = S5;
    A1 = 0u - LW(S4 + 0x18u);
    RCALL(0x8005E810u, 5E2F8);
    A0 = S4;
    A1 = SP + 0x10u;
    RCALL(0x8005E63Cu, 5E304);
    SQUARE(T0, DIFF(0));
    SQUARE(T1, DIFF(1));
    SQUARE(T2, DIFF(2));
    A0 = T2 + (T0 + T1);
    RCALL(SQUARE_ROOT, 5E350);
    S0 = V0; /* L3 */
    if (S0 == 0) {
        V0 = 1;
        goto leave;
    }
    QUOTIENT(S1, (LW(SP + 0x14u) - LW(SP + 0x20u)) << 12, S0);
    S1 = 0u - S1; /* sinA */
    SQUARE(T0, DIFF(0));
    SQUARE(T2, DIFF(2));
    A0 = T2 + T0;
    RCALL(SQUARE_ROOT, 5E3D4);
    S2 = V0; /* L2 */
    QUOTIENT(T0, S2 << 12, S0); /* cosA */
    S3 = SP + 0x30u;
    A0 = S3;
    A1 = SX16(S1);
    A2 = SX16(T0);
    A3 = 0x78u;
    RCALL(0x8005ECF4u, 5E428);
    A0 = S5;
    A1 = S3;
    RCALL(PRODUCT_INTO_A, 5E434);
    if (S2 != 0) {
        QUOTIENT(S1, DIFF(0) << 12, S2); /* sinB */
        QUOTIENT(T0, DIFF(2) << 12, S2); /* cosB */
        A0 = S3;
        A1 = SX16(0u - S1);
        A2 = SX16(T0);
        A3 = 0x79u;
        RCALL(0x8005ECF4u, 5E4DC);
        A0 = S5;
        A1 = S3;
        RCALL(PRODUCT_INTO_A, 5E4E8);
    }
    SW(SP + 0x90u, 0u - LW(S4), 5E4F0);
    SW(SP + 0x94u, 0u - LW(S4 + 4u), 5E4F8);
    SW(SP + 0x98u, 0u - LW(S4 + 8u), 5E500);
    A0 = S5;
    A1 = SP + 0x90u;
    A2 = S5 + 0x14u;
    RCALL(MATRIX_LONG_VECTOR, 5E520);
    A0 = LW(S4 + 0x1Cu);
    if (A0 != 0) {
        A1 = S3;
        RCALL(0x8005E8C8u, 5E538);
        A0 = S3;
        A1 = SP + 0x50u;
        RCALL(TRANSPOSE, 5E548);
        A0 = SP + 0x50u;
        A1 = S3 + 0x14u;
        A2 = SP + 0x90u;
        RCALL(MATRIX_LONG_VECTOR, 5E558);
        SW(SP + 0x64u, 0u - LW(SP + 0x90u), 5E560);
        SW(SP + 0x6Cu, 0u - LW(SP + 0x98u), 5E568);
        SW(SP + 0x68u, 0u - LW(SP + 0x94u), 5E570);
        A0 = S5;
        A1 = SP + 0x50u;
        RCALL(COMPOSE_INTO_B, 5E588);
        COPY_MATRIX(S5, SP + 0x50u, G(5E590));
    }
    psx_cpu_charge(C_VIEW_COPY);
    COPY_MATRIX(VIEW_COPY, S5, G(5E5C8));
    V0 = 0;
leave:
    RA = LW(SP + 0xB8u);
    S5 = LW(SP + 0xB4u);
    S4 = LW(SP + 0xB0u);
    S3 = LW(SP + 0xACu);
    S2 = LW(SP + 0xA8u);
    S1 = LW(SP + 0xA4u);
    S0 = LW(SP + 0xA0u);
    SP += 192u;
    RETURN();
}

enum {
    C_5E810 = PSX_KCOST(18, 0),
    C_5E854 = PSX_KCOST(4, 0),
    C_5E860 = PSX_KCOST(24, 0),
    C_5E8AC = PSX_KCOST(8, 4),
};

/* a0.m := a0.m x Rz(a1 / 360); a1 = 0 leaves it (after the cosine and
 * sine are still taken). */
PSX_ROUTINE(func_8005E810) {
    PSX_ENTER(func_8005E810);
    BLOCK(5E810);
    SP -= 64u;
    SW(SP + 0x30u, S0, 5E814);
    SW(SP + 0x34u, S1, 5E818);
    SW(SP + 0x38u, S2, 5E81C);
    SW(SP + 0x3Cu, RA, 5E820);
    S1 = A1;
    S2 = A0;
    PSX_MULT(A1, 0xB60B60B7u);
    MFHI(T0);
    A0 = (uint32_t)((int32_t)(A1 + T0) >> 8) - (uint32_t)((int32_t)A1 >> 31);
    S0 = A0;
    RCALL(COSINE, 5E854);
    A0 = S0;
    S0 = V0;
    RCALL(SINE, 5E860);
    if (S1 != 0) {
        T0 = SP + 0x10u;
        SH(T0 + 2u, 0u - V0, 5E868);
        SH(T0 + 0u, S0, 5E86C);
        SH(T0 + 4u, 0u, 5E870);
        SH(T0 + 6u, V0, 5E874);
        SH(T0 + 8u, S0, 5E878);
        SH(T0 + 10u, 0u, 5E87C);
        SH(T0 + 12u, 0u, 5E880);
        SH(T0 + 14u, 0u, 5E884);
        SH(T0 + 16u, 4096u, 5E88C);
        SW(T0 + 20u, 0u, 5E890);
        SW(T0 + 24u, 0u, 5E894);
        SW(T0 + 28u, 0u, 5E898);
        A0 = S2;
        A1 = T0;
        RCALL(PRODUCT_INTO_A, 5E8AC);
    }
    RA = LW(SP + 0x3Cu);
    S2 = LW(SP + 0x38u);
    S1 = LW(SP + 0x34u);
    S0 = LW(SP + 0x30u);
    SP += 64u;
    RETURN();
}

enum {
    C_5E63C = PSX_KCOST(8, 0),
    C_5E658 = PSX_KCOST(2, 0),
    C_5E660 = PSX_KCOST(20, 9),
};

/* Six words scaled together so that the largest magnitude fits 15 bits. */
PSX_ROUTINE(func_8005E63C) {
    PSX_ENTER(func_8005E63C);
    BLOCK(5E63C);
    SP -= 32u;
    SW(SP + 0x10u, S0, 5E640);
    SW(SP + 0x14u, S1, 5E644);
    SW(SP + 0x18u, RA, 5E648);
    S0 = A0;
    S1 = A1;
    RCALL(0x8005E72Cu, 5E658);
    A0 = V0;
    RCALL(0x8005E7F4u, 5E660);
    if (SLT(V0, 16)) {
        for (uint32_t k = 0; k < 6u; ++k) SW_AT(S1 + 4u * k, LW(S0 + 4u * k), G(5E670) + 8u * k);
    } else {
        V1 = V0 - 15u;
        for (uint32_t k = 0; k < 6u; ++k)
            SW_AT(S1 + 4u * k, (uint32_t)((int32_t)LW(S0 + 4u * k) >> (V1 & 31u)), G(5E6B0) + 12u * k);
    }
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 32u;
    RETURN();
}

enum { C_5E72C = PSX_KSPAN(0x5E72C, 0x5E7F4, 6) };
/* The largest magnitude of six words (0x80000000 stays, as a negative). */
PSX_ROUTINE(func_8005E72C) {
    PSX_ENTER(func_8005E72C);
    BLOCK(5E72C);
    V0 = LW(A0);
    if (SLT(V0, 0)) V0 = 0u - V0;
    for (uint32_t k = 1; k < 6u; ++k) {
        V1 = LW(A0 + 4u * k);
        if (SLT(V1, 0)) V1 = 0u - V1;
        if (SLT(V0, V1)) V0 = V1;
    }
    RETURN();
}

enum {
    C_5E7F4 = PSX_KCOST(3, 0),
    C_5E7F4_BIT = PSX_KCOST(3, 0),
};
/* The bit length of a positive a0; 0 otherwise. */
PSX_ROUTINE(func_8005E7F4) {
    PSX_ENTER(func_8005E7F4);
    BLOCK(5E7F4);
    V0 = 0;
    if (!SLT(0u, A0)) RETURN();
    do {
        psx_cpu_charge(C_5E7F4_BIT);
        V0 += 1u;
        A0 = (uint32_t)((int32_t)A0 >> 1);
    } while (SLT(0u, A0));
    RETURN();
}
