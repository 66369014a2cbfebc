/* The game's pool of 204-byte scene nodes and its five chained object lists
 * (the node is named apart from the 0x80-byte object record of the screens),
 * the word copy and the effect slot start, and the fix-ups of a relocatable
 * bank of picture pieces. Guest behaviour is kept where it surprises: a
 * release walk never frees the chain's last element, and a released node
 * displaces the free head without updating that record's back link. */
#include "generated/game/sdk_frame.h"

#define LIST_HEADS 0x800EAD00u
#define NODE_SIZE 0xCCu
#define FREE_HEAD 0x8010ED2Cu /* a node whose +4 names the first free node */
#define LAST_HEAD 0x800EB030u /* list head 4 */
#define EFFECT_SLOTS 0x800EB2E8u
#define K_BZERO 0x800586A8u

/* The field clear of a released node: 41 stores of 0 in the guest's order
 * (width in bytes, offset). */
static const uint8_t k_node_clear[41][2] = {
    {1, 0x0B}, {1, 0x0A}, {1, 0x09}, {1, 0x08}, {2, 0x0E}, {2, 0x0C}, {2, 0x16}, {2, 0x14}, {2, 0x12},
    {2, 0x0E}, {2, 0x10}, {4, 0x20}, {4, 0x1C}, {4, 0x18}, {4, 0x2C}, {4, 0x28}, {4, 0x24}, {1, 0x31},
    {1, 0x30}, {2, 0x32}, {4, 0x34}, {4, 0x38}, {2, 0x54}, {2, 0x40}, {2, 0x3E}, {2, 0x3C}, {2, 0x46},
    {2, 0x44}, {2, 0x42}, {2, 0x48}, {4, 0x4C}, {2, 0x52}, {2, 0x50}, {2, 0x4A}, {4, 0x58}, {4, 0x5C},
    {4, 0x60}, {4, 0x64}, {4, 0x68}, {4, 0x70}, {4, 0x78},
};

/* Stores first..last-1 of the clear on node n; store i at pc_of(i). */
static void node_clear(CPUState* ctx, uint32_t n, int first, int last, uint32_t pc, uint32_t second_pc, int second) {
    for (int i = first; i < last; ++i) {
        const uint32_t a = n + k_node_clear[i][1];
        g_debug_last_store_pc = i < second ? pc + 4u * (uint32_t)(i - first) : second_pc + 4u * (uint32_t)(i - second);
        switch (k_node_clear[i][0]) {
            case 1: psx_native_store_byte(ctx->write_byte, a, 0); break;
            case 2: psx_native_store_half(ctx->write_half, a, 0); break;
            default: psx_native_store_word(ctx->write_word, a, 0); break;
        }
    }
}

enum {
    C_13BF8 = PSX_KCOST(14, 1),
    C_13C30 = PSX_KCOST(7, 1),
    C_13C4C = PSX_KCOST(1, 0),
    C_13C50 = PSX_KCOST(13, 5),
    C_13C84 = PSX_KCOST(1, 0),
    C_13C88 = PSX_KCOST(2, 0),
};

/* The first free node appended to list a0 (0 to 4); v0 = the node, or 0
 * with nothing changed when the pool is empty. */
PSX_ROUTINE(func_80013BF8) {
    PSX_ENTER(func_80013BF8);
    BLOCK(13BF8);
    V1 = LIST_HEADS;
    V0 = NODE_SIZE * A0;
    A2 = FREE_HEAD;
    A0 = LW(FREE_HEAD + 4u);
    A1 = V0 + V1;
    RIF(A0 == 0, 13C84, 13C30);
    RBLOCK(13C30);
    V1 = A0;
    V0 = LW(A0 + 4u);
    AT = 0x80110000u;
    SW(FREE_HEAD + 4u, V0, 13C40);
    RIF(V0 == 0, 13C50, 13C4C);
    RBLOCK(13C4C);
    SW(V0, A2, 13C4C);
    RBLOCK(13C50);
    V0 = LW(A1);
    V0 = LW(V0 + 4u);
    SW(A0 + 4u, V0, 13C60);
    V0 = LW(A1);
    SW(A0, V0, 13C6C);
    V0 = LW(A1);
    SW(V0 + 4u, A0, 13C78);
    SW(A1, A0, 13C80);
    RGOTO(13C88);
    RBLOCK(13C84);
    V1 = 0;
    RBLOCK(13C88);
    V0 = V1;
    RETURN();
}

enum {
    C_13C90 = PSX_KCOST(5, 1),
    C_13CA4 = PSX_KCOST(49, 3),
    C_13D68 = PSX_KCOST(4, 1),
    C_13D78 = PSX_KCOST(3, 1),
    C_13D84 = PSX_KCOST(3, 1),
    C_13D90 = PSX_KCOST(7, 2),
    C_13DAC = PSX_KCOST(4, 1),
    C_13DBC = PSX_KCOST(2, 0),
};

/* Release node a0 unless it keeps itself (+0x4A bit 15): fields cleared,
 * unlinked, pushed on the free list. */
PSX_ROUTINE(func_80013C90) {
    PSX_ENTER(func_80013C90);
    BLOCK(13C90);
    V0 = LHU(A0 + 0x4Au) & 0x8000u;
    RIF(V0 != 0, 13DBC, 13CA4);
    RBLOCK(13CA4);
    node_clear(ctx, A0, 0, 34, G(13CA4), 0, 41);
    V1 = LW(A0);      /* P */
    V0 = LW(A0 + 4u); /* X */
    node_clear(ctx, A0, 34, 41, G(13D34), 0, 41);
    SW(V1 + 4u, V0, 13D50);
    V1 = LW(A0 + 4u);
    A1 = FREE_HEAD;
    RIF(V1 == 0, 13D90, 13D68);
    RBLOCK(13D68);
    V0 = LW(V1);
    RIF(V0 != A0, 13D84, 13D78);
    RBLOCK(13D78);
    V0 = LW(A0);
    SW(V1, V0, 13D80);
    RGOTO(13DAC);
    /* X is the next list's head: its predecessor head's last-node word. */
    RBLOCK(13D84);
    V0 = LW(A0);
    SW(V1 - NODE_SIZE, V0, 13D8C);
    RGOTO(13DAC);
    /* The last node of list 4. */
    RBLOCK(13D90);
    V0 = LW(A0);
    AT = 0x800F0000u;
    SW(LAST_HEAD, V0, 13D9C);
    V0 = LW(A0);
    SW(V0 + 4u, 0, 13DA8);
    RBLOCK(13DAC);
    V0 = LW(A1 + 4u);
    SW(A0, A1, 13DB0);
    SW(A0 + 4u, V0, 13DB4);
    SW(A1 + 4u, A0, 13DB8);
    RBLOCK(13DBC);
    RETURN();
}

enum {
    C_141A4 = PSX_KCOST(8, 1),
    C_141C4 = PSX_KCOST(5, 2),
    C_141D8 = PSX_KCOST(2, 0),
    C_141E0 = PSX_KCOST(4, 1),
    C_141F0 = PSX_KCOST(5, 2),
};

/* Release every node of the chain from list head 0 on (heads keep
 * themselves; the element whose next is 0 is never examined). */
PSX_ROUTINE(func_800141A4) {
    PSX_ENTER(func_800141A4);
    BLOCK(141A4);
    SP -= 0x18u;
    V0 = LW(LIST_HEADS + 4u);
    A0 = LIST_HEADS;
    SW(SP + 0x14u, RA, 141B8);
    SW(SP + 0x10u, S0, 141C0);
    RIF(V0 == 0, 141F0, 141C4);
    RBLOCK(141C4);
    V0 = LHU(A0 + 0x4Au);
    S0 = LW(A0 + 4u);
    V0 &= 0x8000u;
    RIF(V0 != 0, 141E0, 141D8);
    RBLOCK(141D8);
    RCALL(0x80013C90u, 141E0);
    V0 = LW(S0 + 4u);
    A0 = S0;
    RIF(V0 != 0, 141C4, 141F0);
    RBLOCK(141F0);
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_14204 = PSX_KCOST(15, 1),
    C_14240 = PSX_KCOST(5, 2),
    C_14254 = PSX_KCOST(2, 0),
    C_1425C = PSX_KCOST(4, 1),
    C_1426C = PSX_KCOST(5, 2),
};

/* The same walk from list head a0 on (lists a0 to 4). */
PSX_ROUTINE(func_80014204) {
    PSX_ENTER(func_80014204);
    BLOCK(14204);
    SP -= 0x18u;
    V1 = LIST_HEADS;
    V0 = NODE_SIZE * A0;
    A0 = V0 + V1;
    SW(SP + 0x14u, RA, 14228);
    SW(SP + 0x10u, S0, 1422C);
    V0 = LW(A0 + 4u);
    RIF(V0 == 0, 1426C, 14240);
    RBLOCK(14240);
    V0 = LHU(A0 + 0x4Au);
    S0 = LW(A0 + 4u);
    V0 &= 0x8000u;
    RIF(V0 != 0, 1425C, 14254);
    RBLOCK(14254);
    RCALL(0x80013C90u, 1425C);
    V0 = LW(S0 + 4u);
    A0 = S0;
    RIF(V0 != 0, 14240, 1426C);
    RBLOCK(1426C);
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { C_13A28 = PSX_KCOST(42, 0) };

/* The release's field clear of node a0 on its own. */
PSX_ROUTINE(func_80013A28) {
    PSX_ENTER(func_80013A28);
    BLOCK(13A28);
    node_clear(ctx, A0, 0, 41, G(13A28), G(13ACC), 40);
    RETURN();
}

enum {
    C_139C0 = PSX_KCOST(6, 2),
    C_139D8 = PSX_KCOST(11, 4),
    C_13A04 = PSX_KCOST(9, 3),
};

/* Node a1's 0xCC bytes onto node a0, whose two link words are put back. */
PSX_ROUTINE(func_800139C0) {
    PSX_ENTER(func_800139C0);
    BLOCK(139C0);
    A2 = A1;
    T1 = A1 + 0xC0u;
    A3 = A0;
    T0 = A0;
    T2 = LW(A0 + 4u);
    T3 = LW(A0);
    RBLOCK(139D8);
    V0 = LW(A2);
    V1 = LW(A2 + 4u);
    A0 = LW(A2 + 8u);
    A1 = LW(A2 + 12u);
    SW(T0, V0, 139E8);
    SW(T0 + 4u, V1, 139EC);
    SW(T0 + 8u, A0, 139F0);
    SW(T0 + 12u, A1, 139F4);
    A2 += 0x10u;
    T0 += 0x10u;
    RIF(A2 != T1, 139D8, 13A04);
    RBLOCK(13A04);
    V0 = LW(A2);
    V1 = LW(A2 + 4u);
    A0 = LW(A2 + 8u);
    SW(T0, V0, 13A10);
    SW(T0 + 4u, V1, 13A14);
    SW(T0 + 8u, A0, 13A18);
    SW(A3 + 4u, T2, 13A1C);
    SW(A3, T3, 13A24);
    RETURN();
}

/* ---- Word copy and effect slot start ------------------------------------ */

enum {
    C_1391C = PSX_KCOST(2, 0),
    C_13924 = PSX_KCOST(2, 0),
    C_1392C = PSX_KCOST(2, 0),
    C_13934 = PSX_KCOST(2, 0),
    C_1393C = PSX_KCOST(7, 1),
    C_13958 = PSX_KCOST(3, 0),
};

/* a2 words from a1 to a0, ascending; nothing when either address or the
 * count is 0. */
PSX_ROUTINE(func_8001391C) {
    PSX_ENTER(func_8001391C);
    BLOCK(1391C);
    SP -= 8u;
    RIF(A1 == 0, 13958, 13924);
    RBLOCK(13924);
    RIF(A0 == 0, 13958, 1392C);
    RBLOCK(1392C);
    RIF(A2 == 0, 13958, 13934);
    RBLOCK(13934);
    V1 = 0;
    RIF(A2 == 0, 13958, 1393C);
    RBLOCK(1393C);
    V0 = LW(A1);
    A1 += 4u;
    V1 += 1u;
    SW(A0, V0, 13948);
    A0 += 4u;
    V0 = V1 < A2;
    RIF(V0 != 0, 1393C, 13958);
    RBLOCK(13958);
    SP += 8u;
    RETURN();
}

enum {
    C_13964 = PSX_KCOST(14, 0),
    C_1399C = PSX_KCOST(2, 0),
    C_139A4 = PSX_KCOST(1, 0),
    C_139A8 = PSX_KCOST(6, 3),
};

/* Effect slot a0 cleared, then given the effect record a1 (0: left free). */
PSX_ROUTINE(func_80013964) {
    PSX_ENTER(func_80013964);
    BLOCK(13964);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 13968);
    S1 = A1;
    V1 = EFFECT_SLOTS;
    SW(SP + 0x10u, S0, 13984);
    V0 = 12u * A0;
    S0 = V1 + V0;
    A0 = S0;
    SW(SP + 0x18u, RA, 13990);
    A1 = 12;
    RCALL(K_BZERO, 1399C);
    RIF(S1 == 0, 139A8, 139A4);
    RBLOCK(139A4);
    SW(S0, S1, 139A4);
    RBLOCK(139A8);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Bank fix-ups ------------------------------------------------------- */

enum {
    C_13DC4 = PSX_KCOST(13, 4),
    C_13DF8 = PSX_KCOST(12, 3),
    C_13E28 = PSX_KCOST(4, 1),
    C_13E38 = PSX_KCOST(12, 3),
    C_13E68 = PSX_KCOST(3, 0),
};

/* Relocate the bank at a0 by a1: three header words and tables A and B
 * (nothing marks a bank as relocated). */
PSX_ROUTINE(func_80013DC4) {
    PSX_ENTER(func_80013DC4);
    BLOCK(13DC4);
    SP -= 0x10u;
    A2 = 0;
    V0 = LW(A0 + 8u) + A1;
    SW(A0 + 8u, V0, 13DD8);
    V0 = LW(A0 + 0xCu) + A1;
    SW(A0 + 0xCu, V0, 13DE4);
    V0 = LW(A0 + 0x10u) + A1;
    SW(A0 + 0x10u, V0, 13DF4);
    V1 = LH(A0);
    RIF(SLT(V1, 1), 13E28, 13DF8);
    RBLOCK(13DF8);
    V0 = LW(A0 + 0xCu);
    V1 = V0 + 4u * A2;
    V0 = LW(V1) + A1;
    SW(V1, V0, 13E10);
    A2 += 1u;
    V0 = SLT(A2, LH(A0));
    RIF(V0 != 0, 13DF8, 13E28);
    RBLOCK(13E28);
    V0 = LH(A0 + 2u);
    A2 = 0;
    RIF(SLT(V0, 1), 13E68, 13E38);
    RBLOCK(13E38);
    V0 = LW(A0 + 0x10u);
    V1 = V0 + 4u * A2;
    V0 = LW(V1) + A1;
    SW(V1, V0, 13E50);
    A2 += 1u;
    V0 = SLT(A2, LH(A0 + 2u));
    RIF(V0 != 0, 13E38, 13E68);
    RBLOCK(13E68);
    SP += 0x10u;
    RETURN();
}

enum {
    C_13E74 = PSX_KCOST(5, 1),
    C_13E88 = PSX_KCOST(2, 0),
    C_13E90 = PSX_KCOST(11, 4),
    C_13EBC = PSX_KCOST(1, 0),
    C_13EC0 = PSX_KCOST(12, 4),
    C_13EF0 = PSX_KCOST(1, 0),
    C_13EF4 = PSX_KCOST(9, 1),
    C_13F18 = PSX_KCOST(5, 1),
    C_13F2C = PSX_KCOST(3, 0),
};

/* Mirror every element of the relocated bank a0 about x = 0x40. */
PSX_ROUTINE(func_80013E74) {
    PSX_ENTER(func_80013E74);
    BLOCK(13E74);
    SP -= 0x10u;
    V0 = LH(A0);
    T2 = 0;
    RIF(SLT(V0, 1), 13F2C, 13E88);
    RBLOCK(13E88);
    T3 = 0x80u;
    T4 = 0xFFFFFFF0u;
    RBLOCK(13E90);
    A3 = LW(LW(A0 + 0xCu) + 4u * T2);
    T1 = 0;
    T0 = A3 + 0xCu;
    V0 = LHU(A3 + 6u);
    V1 = LH(A3);
    SH(A3 + 6u, T3 - V0, 13EB8);
    RIF(SLT(V1, 1), 13F18, 13EBC);
    RBLOCK(13EBC);
    A2 = A3 + 0x11u;
    RBLOCK(13EC0);
    V0 = LHU(T0 + 6u);
    V1 = LHU(T0);
    SH(T0, T3 - V0 - V1, 13ED0);
    V1 = LBU(T0 + 5u);
    A1 = LH(T0 + 6u);
    V0 = (V1 + 16u) & T4;
    V1 = V0 - (V1 & 0xFu);
    RIF(!SLT(A1, 0), 13EF4, 13EF0);
    RBLOCK(13EF0);
    A1 += 7u;
    RBLOCK(13EF4);
    SB(A2, V1 - (uint32_t)((int32_t)A1 >> 3), 13EFC);
    A2 += 12u;
    T1 += 1u;
    T0 += 12u;
    V0 = SLT(T1, LH(A3));
    RIF(V0 != 0, 13EC0, 13F18);
    RBLOCK(13F18);
    T2 += 1u;
    V0 = SLT(T2, LH(A0));
    RIF(V0 != 0, 13E90, 13F2C);
    RBLOCK(13F2C);
    SP += 0x10u;
    RETURN();
}

enum {
    C_13F38 = PSX_KCOST(5, 1),
    C_13F4C = PSX_KCOST(9, 3),
    C_13F70 = PSX_KCOST(1, 0),
    C_13F74 = PSX_KCOST(9, 2),
    C_13F98 = PSX_KCOST(5, 1),
    C_13FAC = PSX_KCOST(3, 0),
};

/* Byte +4 of every record of every element of bank a0 raised by one. */
PSX_ROUTINE(func_80013F38) {
    PSX_ENTER(func_80013F38);
    BLOCK(13F38);
    SP -= 0x10u;
    V0 = LH(A0);
    A3 = 0;
    RIF(SLT(V0, 1), 13FAC, 13F4C);
    RBLOCK(13F4C);
    V1 = LW(LW(A0 + 0xCu) + 4u * A3);
    V0 = LH(V1);
    A2 = 0;
    RIF(SLT(V0, 1), 13F98, 13F70);
    RBLOCK(13F70);
    A1 = V1 + 0x10u;
    RBLOCK(13F74);
    V0 = LBU(A1) + 1u;
    SB(A1, V0, 13F80);
    A2 += 1u;
    A1 += 12u;
    V0 = SLT(A2, LH(V1));
    RIF(V0 != 0, 13F74, 13F98);
    RBLOCK(13F98);
    A3 += 1u;
    V0 = SLT(A3, LH(A0));
    RIF(V0 != 0, 13F4C, 13FAC);
    RBLOCK(13FAC);
    SP += 0x10u;
    RETURN();
}
