/* The kernel's two heaps: free lists in ascending address order, headed by
 * the words 0x6544 (heap 0) and 0x6540 (heap 1) and ended by the marker
 * 0x6538 (compared, never dereferenced). Block: +0 next free block, +4 size
 * including the 8-byte header; the caller's pointer is the block + 8. The
 * guest code checks nothing: a damaged list makes the walks run on. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#define HEAP_END 0x6538u
/* The head word of the heap that select s names. */
#define HEAD_WORD(s) ((s) == 0 ? 0x6544u : 0x6540u)

/* Entry routines: choose the heap, continue in the shared routine. */
enum { C_SELECT = PSX_KCOST(2, 0), C_INIT = PSX_KCOST(12, 0) };

PSX_ROUTINE(Zovirarodu_func_00002580) {
    PSX_ENTER(Zovirarodu_func_00002580);
    PSX_BLOCK(C_SELECT);
    A1 = 0;
    PSX_JUMP(0x2088u);
}
PSX_ROUTINE(Zovirarodu_func_00002588) {
    PSX_ENTER(Zovirarodu_func_00002588);
    PSX_BLOCK(C_SELECT);
    A1 = 0;
    PSX_JUMP(0x21B0u);
}
PSX_ROUTINE(Zovirarodu_func_00002590) {
    PSX_ENTER(Zovirarodu_func_00002590);
    PSX_BLOCK(C_SELECT);
    A2 = 0;
    PSX_JUMP(0x2308u);
}
PSX_ROUTINE(Zovirarodu_func_000025C8) {
    PSX_ENTER(Zovirarodu_func_000025C8);
    PSX_BLOCK(C_SELECT);
    A1 = 1;
    PSX_JUMP(0x2088u);
}
PSX_ROUTINE(Zovirarodu_func_000025D0) {
    PSX_ENTER(Zovirarodu_func_000025D0);
    PSX_BLOCK(C_SELECT);
    A1 = 1;
    PSX_JUMP(0x21B0u);
}
PSX_ROUTINE(Zovirarodu_func_000025D8) {
    PSX_ENTER(Zovirarodu_func_000025D8);
    PSX_BLOCK(C_SELECT);
    A2 = 1;
    PSX_JUMP(0x2308u);
}

/* Initialise: the region [a0 rounded up to 8, ...) becomes one free block
 * of (a1 - 1) AND NOT 7 bytes (the rounding does not shorten it); v0 = the
 * end marker. */
#define HEAP_INIT(head_word, pc0)                                \
    do {                                                         \
        PSX_BLOCK(C_INIT);                                       \
        T0 = (A0 + 7u) & ~7u;                                    \
        PSX_SW((head_word), T0, (pc0));                          \
        PSX_SW(T0, HEAP_END, (pc0) + 8u);                        \
        PSX_SW(T0 + 4u, (A1 - 1u) & ~7u, (pc0) + 16u);           \
        V0 = HEAP_END;                                           \
        PSX_JUMP(RA);                                            \
    } while (0)

PSX_ROUTINE(Zovirarodu_func_00002598) {
    PSX_ENTER(Zovirarodu_func_00002598);
    HEAP_INIT(0x6544u, 0x25A8u);
}
PSX_ROUTINE(Zovirarodu_func_000025E0) {
    PSX_ENTER(Zovirarodu_func_000025E0);
    HEAP_INIT(0x6540u, 0x25F0u);
}

/* Allocate a0 bytes from heap a1: best fit, lowest address among equal
 * sizes, the walk stopping at a block of exactly the size needed. Registers:
 * t0 need, t1 head word, t2 cur, t3 best, t4 best's predecessor, t5
 * previous, v1 last size. */
enum {
    C_2088 = PSX_KSPAN(0x2088, 0x2090, 0),
    C_2090 = PSX_KSPAN(0x2090, 0x20B0, 1),
    C_20B0 = PSX_KSPAN(0x20B0, 0x20E0, 2),
    C_20E0 = PSX_KSPAN(0x20E0, 0x20F0, 0),
    C_20F0 = PSX_KSPAN(0x20F0, 0x2108, 1),
    C_2108 = PSX_KSPAN(0x2108, 0x2118, 0),
    C_2118 = PSX_KSPAN(0x2118, 0x2140, 2),
    C_2140 = PSX_KSPAN(0x2140, 0x2190, 2),
    C_2190 = PSX_KSPAN(0x2190, 0x21B0, 0),
};
PSX_ROUTINE(Zovirarodu_func_00002088) {
    PSX_ENTER(Zovirarodu_func_00002088);
    PSX_BLOCK(C_2088);
    /* The entry's two instructions end in a transfer that goes on at 0x2090. */
    psx_frame_transfer_check(ctx, 0x2090u);
L_00002090:
    PSX_BLOCK(C_2090);
    T0 = (A0 + 15u) & ~7u;
    T1 = HEAD_WORD(A1);
    PSX_LW(T2, T1, 0x2094u);
    T3 = T4 = T5 = V1 = 0;
L_000020A8:
    PSX_GOTO_IF(T0 == V1 || T2 == HEAP_END, L_00002108, 0x2108u, 0x20B0u);
L_000020B0: {
    PSX_BLOCK(C_20B0);
    uint32_t best_size = 0;
    PSX_LW(V1, T2 + 4u, 0x20B0u);
    if (T3 != 0) PSX_LW(best_size, T3 + 4u, 0x20C0u);
    PSX_GOTO_IF(!(V1 >= T0 && (T3 == 0 || V1 < best_size)), L_000020F0, 0x20F0u, 0x20E0u);
}
L_000020E0:
    PSX_BLOCK(C_20E0);
    T3 = T2;
    T4 = T5;
L_000020F0:
    PSX_BLOCK(C_20F0);
    T5 = T2;
    PSX_LW(T2, T2, 0x20F4u);
    PSX_GOTO(L_000020A8, 0x20A8u);
L_00002108:
    PSX_BLOCK(C_2108);
    if (T3 == 0) {
        V0 = 0;
        PSX_JUMP(RA);
    }
    psx_frame_transfer_check(ctx, 0x2118u);
L_00002118: {
    PSX_BLOCK(C_2118);
    uint32_t size, next;
    PSX_LW(size, T3 + 4u, 0x2118u);
    PSX_LW(next, T3, 0x211Cu);
    if (size != T0) PSX_GOTO(L_00002140, 0x2140u);
    PSX_SW(T4 != 0 ? T4 : T1, next, 0x2130u); /* the block leaves the list */
    PSX_GOTO(L_00002190, 0x2190u);
}
L_00002140: {
    PSX_BLOCK(C_2140);
    uint32_t size, next;
    const uint32_t rest = T3 + T0;
    PSX_LW(next, T3, 0x2140u);
    PSX_LW(size, T3 + 4u, 0x2144u);
    PSX_SW(rest, next, 0x2150u);
    PSX_SW(rest + 4u, size - T0, 0x2158u);
    PSX_SW(T4 != 0 ? T4 : T1, rest, 0x2168u); /* the rest takes the block's place */
}
L_00002190:
    PSX_BLOCK(C_2190);
    PSX_SW(T3 + 4u, T0, 0x2190u);
    V0 = T3 + 8u;
    PSX_JUMP(RA);
}

/* Free a0 into heap a1, merging with the free neighbours. Registers: t0 b,
 * t1 head word, t2 head / prev, t3 next, v1 size. */
enum {
    C_21B0 = PSX_KSPAN(0x21B0, 0x21E0, 2),
    C_21E0 = PSX_KSPAN(0x21E0, 0x2200, 0),
    C_2200 = PSX_KSPAN(0x2200, 0x2240, 2),
    C_2240 = PSX_KSPAN(0x2240, 0x2258, 1),
    C_2258 = PSX_KSPAN(0x2258, 0x2280, 1),
    C_2280 = PSX_KSPAN(0x2280, 0x22C0, 4),
    C_22C0 = PSX_KSPAN(0x22C0, 0x2300, 2),
    C_2300 = PSX_KSPAN(0x2300, 0x2308, 0),
};
PSX_ROUTINE(Zovirarodu_func_000021B0) {
    PSX_ENTER(Zovirarodu_func_000021B0);
    PSX_BLOCK(C_21B0);
    if (A0 == 0) PSX_GOTO(L_00002300, 0x2300u);
    T0 = A0 - 8u;
    PSX_LW(V1, A0 - 4u, 0x21C0u);
    T1 = HEAD_WORD(A1);
    PSX_LW(T2, T1, 0x21CCu);
    PSX_GOTO_IF(T2 != HEAP_END, L_00002200, 0x2200u, 0x21E0u);
L_000021E0: /* empty list */
    PSX_BLOCK(C_21E0);
    PSX_SW(T0, HEAP_END, 0x21E0u);
    PSX_SW(T1, T0, 0x21E8u);
    PSX_GOTO(L_00002300, 0x2300u);
L_00002200: {
    PSX_BLOCK(C_2200);
    uint32_t w;
    if (T2 == 0) PSX_GOTO(L_00002300, 0x2300u);
    if (!(T0 < T2)) PSX_GOTO(L_00002240, 0x2240u);
    if (T0 + V1 == T2) { /* b touches the head */
        PSX_LW(w, T2 + 4u, 0x2218u);
        PSX_SW(T0 + 4u, V1 + w, 0x2220u);
        PSX_LW(w, T2, 0x2224u);
        PSX_SW(T0, w, 0x222Cu);
    } else {
        PSX_SW(T0, T2, 0x2230u);
    }
    PSX_SW(T1, T0, 0x2234u);
    PSX_GOTO(L_00002300, 0x2300u);
}
L_00002240: /* walk: prev = t2, next = t3 */
    PSX_BLOCK(C_2240);
    PSX_LW(T3, T2, 0x2240u);
L_00002258:
    PSX_BLOCK(C_2258);
    if (T3 != HEAP_END && T0 > T3) {
        T2 = T3;
        PSX_LW(T3, T2, 0x2260u);
        PSX_GOTO(L_00002258, 0x2258u);
    }
    psx_frame_transfer_check(ctx, 0x2280u);
L_00002280: {
    PSX_BLOCK(C_2280);
    uint32_t psize, nsize, nnext;
    PSX_LW(psize, T2 + 4u, 0x2280u);
    if (T3 == HEAP_END) {
        if (T2 + psize == T0) {
            PSX_SW(T2 + 4u, psize + V1, 0x2290u);
        } else {
            PSX_SW(T0, HEAP_END, 0x2298u);
            PSX_SW(T2, T0, 0x229Cu);
        }
        PSX_GOTO(L_00002300, 0x2300u);
    }
    if (T2 + psize == T0) { /* touches prev */
        psize += V1;
        PSX_SW(T2 + 4u, psize, 0x22A8u);
        if (T2 + psize == T3) {
            PSX_LW(nsize, T3 + 4u, 0x22B0u);
            PSX_SW(T2 + 4u, psize + nsize, 0x22B8u);
            PSX_LW(nnext, T3, 0x22B4u);
            PSX_SW(T2, nnext, 0x22BCu);
        }
        PSX_GOTO(L_00002300, 0x2300u);
    }
}
    /* 0x22C0 */ {
    PSX_BLOCK(C_22C0);
    uint32_t nsize, nnext;
    if (T0 + V1 == T3) {
        PSX_LW(nnext, T3, 0x22C8u);
        PSX_SW(T0, nnext, 0x22D0u);
        PSX_LW(nsize, T3 + 4u, 0x22D4u);
        PSX_SW(T0 + 4u, V1 + nsize, 0x22DCu);
    } else {
        PSX_SW(T0, T3, 0x22E0u);
    }
    PSX_SW(T2, T0, 0x22E8u);
}
L_00002300:
    PSX_BLOCK(C_2300);
    PSX_JUMP(RA);
}

/* Resize a0 to a1 bytes in heap a2. Frame of 32 bytes: +16 heap select,
 * +20 pointer, +24 old size (then the new pointer), +28 ra. Registers: t0
 * need, v1 old size, t1 head word, t2 head, t3 b. */
enum {
    C_2308 = PSX_KSPAN(0x2308, 0x2320, 0),
    C_2320 = PSX_KSPAN(0x2320, 0x2330, 0),
    C_2330 = PSX_KSPAN(0x2330, 0x2340, 1),
    C_2340 = PSX_KSPAN(0x2340, 0x2368, 2),
    C_2368 = PSX_KSPAN(0x2368, 0x23A0, 0),
    C_23A0 = PSX_KSPAN(0x23A0, 0x2480, 7),
    C_2480 = PSX_KSPAN(0x2480, 0x249C, 0),
    C_249C = PSX_KSPAN(0x249C, 0x24B0, 3),
    C_24B0 = PSX_KSPAN(0x24B0, 0x24C0, 2),
    C_24C0 = PSX_KSPAN(0x24C0, 0x24D8, 2),
    C_24D8 = PSX_KSPAN(0x24D8, 0x2520, 1),
};
PSX_ROUTINE(Zovirarodu_func_00002308) {
    PSX_ENTER(Zovirarodu_func_00002308);
    PSX_BLOCK(C_2308);
    if (A0 == 0) { /* nothing to resize: allocate */
        A0 = A1;
        A1 = A2;
        PSX_JUMP(0x2088u);
    }
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0x2318u);
    psx_frame_transfer_check(ctx, 0x2320u);
L_00002320:
    PSX_BLOCK(C_2320);
    if (A1 != 0) PSX_GOTO(L_00002340, 0x2340u);
    A1 = A2;
    PSX_CALL(0x21B0u, 0x2330u); /* free, then return 0 */
L_00002330:
    PSX_BLOCK(C_2330);
    PSX_LW(RA, SP + 28u, 0x2330u);
    SP += 32u;
    V0 = 0;
    PSX_JUMP(RA);
L_00002340:
    PSX_BLOCK(C_2340);
    T0 = (A1 + 15u) & ~7u;
    PSX_LW(V1, A0 - 4u, 0x2348u);
    if (T0 == V1) {
        V0 = A0;
        PSX_GOTO(L_000024D8, 0x24D8u);
    }
    T3 = A0 - 8u;
    T1 = HEAD_WORD(A2);
    PSX_LW(T2, T1, 0x2360u);
    PSX_GOTO_IF(T2 != HEAP_END, L_000023A0, 0x23A0u, 0x2368u);
L_00002368: /* empty list: shrink by splitting off the tail, never grow */
    PSX_BLOCK(C_2368);
    if (T0 > V1) {
        V0 = 0;
        PSX_GOTO(L_000024D8, 0x24D8u);
    }
    PSX_SW(T3 + T0, HEAP_END, 0x2374u);
    PSX_SW(T3 + T0 + 4u, V1 - T0, 0x237Cu);
    PSX_SW(T1, T3 + T0, 0x2384u);
    PSX_SW(T3 + 4u, T0, 0x238Cu);
    V0 = A0;
    PSX_GOTO(L_000024D8, 0x24D8u);
L_000023A0: {
    /* The free blocks around b: pred (0 = none) and the first above b. */
    PSX_BLOCK(C_23A0);
    uint32_t pred = 0, f = T2;
    while (f != HEAP_END && f < T3) {
        pred = f;
        PSX_LW(f, f, 0x23B0u);
    }
    if (T0 > V1) { /* grow */
        A3 = pred;
        T4 = f;
        if (f != T2) PSX_GOTO(L_00002520_OUT, 0x2520u);
        if (f == HEAP_END || f != T3 + V1) PSX_GOTO(L_00002480, 0x2480u);
        uint32_t fsize, fnext;
        PSX_LW(fsize, f + 4u, 0x23D0u);
        if (fsize < T0 - V1) PSX_GOTO(L_00002480, 0x2480u);
        PSX_LW(fnext, f, 0x23D8u);
        if (fsize == T0 - V1) {
            PSX_SW(T1, fnext, 0x23E4u);
        } else {
            PSX_SW(T3 + T0, fnext, 0x23ECu);
            PSX_SW(T3 + T0 + 4u, fsize - (T0 - V1), 0x23F4u);
            PSX_SW(T1, T3 + T0, 0x23F8u);
        }
        PSX_SW(T3 + 4u, T0, 0x2400u);
        V0 = A0;
        PSX_GOTO(L_000024D8, 0x24D8u);
    }
    /* Shrink: the tail joins the list in address order, merged with the
     * free block that follows b when it touches b's end. */
    {
        const uint32_t tail = T3 + T0;
        uint32_t fsize, fnext;
        if (f != HEAP_END && T3 + V1 == f) {
            PSX_LW(fnext, f, 0x2420u);
            PSX_LW(fsize, f + 4u, 0x2424u);
            PSX_SW(tail, fnext, 0x2428u);
            PSX_SW(tail + 4u, V1 - T0 + fsize, 0x2430u);
        } else {
            PSX_SW(tail, f, 0x2438u);
            PSX_SW(tail + 4u, V1 - T0, 0x2440u);
        }
        PSX_SW(pred != 0 ? pred : T1, tail, 0x2448u);
        PSX_SW(T3 + 4u, T0, 0x2450u);
        V0 = A0;
        PSX_GOTO(L_000024D8, 0x24D8u);
    }
}
L_00002480: /* move: allocate, copy, free */
    PSX_BLOCK(C_2480);
    PSX_SW(SP + 16u, A2, 0x2480u);
    PSX_SW(SP + 20u, A0, 0x2484u);
    PSX_SW(SP + 24u, V1, 0x2488u);
    A0 = A1;
    A1 = A2;
    PSX_CALL(0x2088u, 0x249Cu);
L_0000249C:
    PSX_BLOCK(C_249C);
    PSX_LW(V1, SP + 24u, 0x249Cu);
    PSX_LW(A0, SP + 20u, 0x24A0u);
    PSX_LW(A1, SP + 16u, 0x24A4u);
    if (V0 == 0) PSX_GOTO(L_000024D8, 0x24D8u);
    psx_frame_transfer_check(ctx, 0x24B0u);
L_000024B0:
    PSX_BLOCK(C_24B0);
    for (uint32_t off = 0; off < V1 - 8u; off += 4u) {
        uint32_t w;
        PSX_LW(w, A0 + off, 0x24B0u);
        PSX_SW(V0 + off, w, 0x24B8u);
    }
    PSX_SW(SP + 24u, V0, 0x24BCu);
    PSX_CALL(0x21B0u, 0x24C0u);
L_000024C0:
    PSX_BLOCK(C_24C0);
    PSX_LW(V0, SP + 24u, 0x24C0u);
L_000024D8:
    PSX_BLOCK(C_24D8);
    PSX_LW(RA, SP + 28u, 0x24D8u);
    SP += 32u;
    PSX_JUMP(RA);
L_00002520_OUT:
    PSX_JUMP(0x2520u);
}

/* In-place growth when the free block after b is not the list head: a3 its
 * predecessor, t4 the block; otherwise the block moves (0x2480). */
enum {
    C_2520 = PSX_KSPAN(0x2520, 0x2564, 2),
    C_2564 = PSX_KSPAN(0x2564, 0x2580, 1),
};
PSX_ROUTINE(Zovirarodu_func_00002520) {
    PSX_ENTER(Zovirarodu_func_00002520);
    PSX_BLOCK(C_2520);
    {
        uint32_t fsize, fnext;
        if (T4 == HEAP_END || T4 != T3 + V1) PSX_JUMP(0x2480u);
        PSX_LW(fsize, T4 + 4u, 0x2530u);
        if (fsize < T0 - V1) PSX_JUMP(0x2480u);
        PSX_LW(fnext, T4, 0x2540u);
        if (fsize == T0 - V1) {
            PSX_SW(A3, fnext, 0x2548u);
            PSX_GOTO(L_00002564, 0x2564u);
        }
        PSX_SW(T3 + T0, fnext, 0x2550u);
        PSX_SW(T3 + T0 + 4u, fsize - (T0 - V1), 0x2554u);
        PSX_SW(A3, T3 + T0, 0x2558u);
    }
L_00002564:
    PSX_BLOCK(C_2564);
    PSX_SW(T3 + 4u, T0, 0x2564u);
    V0 = A0;
    PSX_LW(RA, SP + 28u, 0x2570u);
    SP += 32u;
    PSX_JUMP(RA);
}

/* Zero-filled array: s0 = a0 x a1, allocated from heap 0, then A0
 * function 0x2B (pointer, 0, s0) as a tail call. */
enum { C_275C = PSX_KSPAN(0x275C, 0x2778, 0), C_2778 = PSX_KSPAN(0x2778, 0x279C, 2) };
PSX_ROUTINE(Zovirarodu_func_0000275C) {
    PSX_ENTER(Zovirarodu_func_0000275C);
    PSX_BLOCK(C_275C);
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x2760u);
    PSX_SW(SP + 20u, RA, 0x2764u);
    PSX_MULT(A0, A1);
    PSX_MFLO(PSX_REG_S0);
    A0 = S0;
    PSX_CALL(0x2580u, 0x2778u);
L_00002778:
    PSX_BLOCK(C_2778);
    A0 = V0;
    A1 = 0;
    A2 = S0;
    PSX_LW(S0, SP + 16u, 0x2784u);
    PSX_LW(RA, SP + 20u, 0x2788u);
    SP += 24u;
    r[9] = 0x2Bu;
    PSX_JUMP(0xA0u);
}
