/* ROM string and character routines: case conversion, byte and character
 * search, copies and appends, length, compares, substring search, digit
 * value, set searches and runs, the tokenizer and the white-space test.
 * Bytes are read sign-extended unless the routine says otherwise and
 * compared with character arguments as whole registers. The registers each
 * routine changes are part of its contract: callers keep values in the
 * others across the call. */
#include "rom_services.h"

/* ---- Case conversion: only the 26 letters of the other case change. ---- */

enum { C_5858 = PSX_RSPAN(0x5858, 0x5868, 0), C_5868 = PSX_RSPAN(0x5868, 0x5870, 0), C_5870 = PSX_RSPAN(0x5870, 0x5878, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC05858) {
    uint32_t c;
    PSX_ENTER(Zovirarodu_func_1FC05858);
    PSX_BLOCK(C_5858);
    c = (A0 - 0x61u) < 26u;
    V0 = A0;
    RIF(c == 0, 5870, 5868);
    RBLOCK(5868);
    V1 = 0xFFFFFFDFu;
    V0 = A0 & V1;
    RBLOCK(5870);
    PSX_JUMP(RA);
}

enum { C_5878 = PSX_RSPAN(0x5878, 0x5888, 0), C_5888 = PSX_RSPAN(0x5888, 0x588C, 0), C_588C = PSX_RSPAN(0x588C, 0x5894, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC05878) {
    uint32_t c;
    PSX_ENTER(Zovirarodu_func_1FC05878);
    PSX_BLOCK(C_5878);
    c = (A0 - 0x41u) < 26u;
    V0 = A0;
    RIF(c == 0, 588C, 5888);
    RBLOCK(5888);
    V0 = A0 | 0x20u;
    RBLOCK(588C);
    PSX_JUMP(RA);
}

/* ---- Byte search in a2 bytes: unsigned bytes against the whole a1. ---- */

enum {
    C_5894 = PSX_RSPAN(0x5894, 0x589C, 0),
    C_589C = PSX_RSPAN(0x589C, 0x58A4, 0),
    C_58A4 = PSX_RSPAN(0x58A4, 0x58A8, 0),
    C_58A8 = PSX_RSPAN(0x58A8, 0x58B0, 0),
    C_58B0 = PSX_RSPAN(0x58B0, 0x58C0, 1),
    C_58C0 = PSX_RSPAN(0x58C0, 0x58C8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05894) {
    PSX_ENTER(Zovirarodu_func_1FC05894);
    PSX_BLOCK(C_5894);
    V0 = A0;
    A2 = A0 + A2; /* the end */
    RBLOCK(589C);
    RIF(V0 != A2, 58B0, 58A4);
    RBLOCK(58A4);
    V0 = 0;
    RBLOCK(58A8);
    PSX_JUMP(RA);
    RBLOCK(58B0);
    PSX_LBU(V1, V0);
    RIF(V1 == A1, 58A8, 58C0);
    RBLOCK(58C0);
    V0 += 1u;
    RGOTO(589C);
}

/* ---- Append a1 to the string a0; v0 = a0. ---- */

enum {
    C_58C8 = PSX_RSPAN(0x58C8, 0x58D0, 0),
    C_58D0 = PSX_RSPAN(0x58D0, 0x58E0, 1),
    C_58E0 = PSX_RSPAN(0x58E0, 0x58F0, 1),
    C_58F0 = PSX_RSPAN(0x58F0, 0x58F8, 0),
    C_58F8 = PSX_RSPAN(0x58F8, 0x5900, 0),
    C_5900 = PSX_RSPAN(0x5900, 0x590C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC058C8) {
    PSX_ENTER(Zovirarodu_func_1FC058C8);
    PSX_BLOCK(C_58C8);
    V1 = A0; /* q walks to the end of the destination */
    V0 = A0;
    RBLOCK(58D0);
    PSX_LB(T0, V1);
    if (T0 != 0) {
        V1 += 1u;
        RGOTO(58D0);
    }
    psx_frame_transfer_check(ctx, ROM(58E0));
    RBLOCK(58E0);
    PSX_LB(T0, A1);
    A1 += 1u;
    RIF(T0 != 0, 58F8, 58F0);
    RBLOCK(58F0);
    PSX_SB(V1, 0, ROM(58F0));
    PSX_JUMP(RA);
    RBLOCK(58F8);
    PSX_SB(V1, T0, ROM(58F8));
    RBLOCK(5900);
    V1 += 1u;
    RGOTO(58E0);
}

/* ---- Copy a1 to a0 with its terminator; v0 = a0. ---- */

enum { C_590C = PSX_RSPAN(0x590C, 0x5914, 0), C_5914 = PSX_RSPAN(0x5914, 0x5928, 1), C_5928 = PSX_RSPAN(0x5928, 0x5930, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0590C) {
    PSX_ENTER(Zovirarodu_func_1FC0590C);
    PSX_BLOCK(C_590C);
    V0 = A0;
    RBLOCK(5914);
    PSX_LB(V1, A1);
    A1 += 1u;
    PSX_SB(A0, V1, ROM(591C));
    A0 += 1u;
    RIF(V1 != 0, 5914, 5928);
    RBLOCK(5928);
    PSX_JUMP(RA);
}

/* ---- Bounded copy: exactly a2 bytes, zero-filled after the source's end. */

enum {
    C_5930 = PSX_RSPAN(0x5930, 0x5940, 0),
    C_5940 = PSX_RSPAN(0x5940, 0x5948, 0),
    C_5948 = PSX_RSPAN(0x5948, 0x5950, 0),
    C_5950 = PSX_RSPAN(0x5950, 0x5958, 0),
    C_5958 = PSX_RSPAN(0x5958, 0x5964, 1),
    C_5964 = PSX_RSPAN(0x5964, 0x596C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05930) {
    PSX_ENTER(Zovirarodu_func_1FC05930);
    PSX_BLOCK(C_5930);
    V0 = A0;
    V1 = 0; /* the source has ended */
    A2 = A0 + A2;
    RBLOCK(5940);
    RIF(A0 != A2, 5950, 5948);
    RBLOCK(5948);
    PSX_JUMP(RA);
    RBLOCK(5950);
    T0 = 0;
    RIF(V1 != 0, 5964, 5958);
    RBLOCK(5958);
    PSX_LB(T0, A1);
    A1 += 1u;
    V1 = T0 == 0;
    RBLOCK(5964);
    PSX_SB(A0, T0, ROM(5964));
    A0 += 1u;
    RGOTO(5940);
}

/* ---- First and last occurrence of a1; the terminator is tested first. ---- */

enum {
    C_596C = PSX_RSPAN(0x596C, 0x5970, 0),
    C_5970 = PSX_RSPAN(0x5970, 0x5980, 1),
    C_5980 = PSX_RSPAN(0x5980, 0x5984, 0),
    C_5984 = PSX_RSPAN(0x5984, 0x598C, 0),
    C_598C = PSX_RSPAN(0x598C, 0x5994, 0),
    C_5994 = PSX_RSPAN(0x5994, 0x599C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0596C) {
    PSX_ENTER(Zovirarodu_func_1FC0596C);
    PSX_BLOCK(C_596C);
    V0 = A0;
    RBLOCK(5970);
    PSX_LB(V1, V0);
    RIF(V1 != 0, 598C, 5980);
    RBLOCK(5980);
    V0 = 0;
    RBLOCK(5984);
    PSX_JUMP(RA);
    RBLOCK(598C);
    RIF(V1 == A1, 5984, 5994);
    RBLOCK(5994);
    V0 += 1u;
    RGOTO(5970);
}

enum {
    C_599C = PSX_RSPAN(0x599C, 0x59A0, 0),
    C_59A0 = PSX_RSPAN(0x59A0, 0x59B0, 1),
    C_59B0 = PSX_RSPAN(0x59B0, 0x59B8, 0),
    C_59B8 = PSX_RSPAN(0x59B8, 0x59C0, 0),
    C_59C0 = PSX_RSPAN(0x59C0, 0x59C4, 0),
    C_59C4 = PSX_RSPAN(0x59C4, 0x59CC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0599C) {
    PSX_ENTER(Zovirarodu_func_1FC0599C);
    PSX_BLOCK(C_599C);
    V0 = 0;
    RBLOCK(59A0);
    PSX_LB(V1, A0);
    RIF(V1 != 0, 59B8, 59B0);
    RBLOCK(59B0);
    PSX_JUMP(RA);
    RBLOCK(59B8);
    RIF(V1 != A1, 59C4, 59C0);
    RBLOCK(59C0);
    V0 = A0;
    RBLOCK(59C4);
    A0 += 1u;
    RGOTO(59A0);
}

/* ---- Length. ---- */

enum {
    C_59CC = PSX_RSPAN(0x59CC, 0x59D0, 0),
    C_59D0 = PSX_RSPAN(0x59D0, 0x59E4, 1),
    C_59E4 = PSX_RSPAN(0x59E4, 0x59EC, 0),
    C_59EC = PSX_RSPAN(0x59EC, 0x59F4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC059CC) {
    PSX_ENTER(Zovirarodu_func_1FC059CC);
    PSX_BLOCK(C_59CC);
    V0 = 0;
    RBLOCK(59D0);
    PSX_LB(V1, A0 + V0);
    RIF(V1 != 0, 59EC, 59E4);
    RBLOCK(59E4);
    PSX_JUMP(RA);
    RBLOCK(59EC);
    V0 += 1u;
    RGOTO(59D0);
}

/* ---- Bounded append: at most a2 bytes, always a terminator. ---- */

enum {
    C_59F4 = PSX_RSPAN(0x59F4, 0x59FC, 0),
    C_59FC = PSX_RSPAN(0x59FC, 0x5A0C, 1),
    C_5A0C = PSX_RSPAN(0x5A0C, 0x5A10, 0),
    C_5A10 = PSX_RSPAN(0x5A10, 0x5A18, 0),
    C_5A18 = PSX_RSPAN(0x5A18, 0x5A28, 0),
    C_5A28 = PSX_RSPAN(0x5A28, 0x5A30, 1),
    C_5A30 = PSX_RSPAN(0x5A30, 0x5A38, 0),
    C_5A38 = PSX_RSPAN(0x5A38, 0x5A44, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC059F4) {
    PSX_ENTER(Zovirarodu_func_1FC059F4);
    PSX_BLOCK(C_59F4);
    V0 = A0;
    V1 = A0;
    RBLOCK(59FC);
    PSX_LB(T0, V1);
    RIF(T0 == 0, 5A10, 5A0C);
    RBLOCK(5A0C);
    V1 += 1u;
    RGOTO(59FC);
    RBLOCK(5A10);
    A2 = V1 + A2; /* the limit */
    RBLOCK(5A18);
    RIF(V1 == A2, 5A30, 5A28);
    RBLOCK(5A28);
    PSX_LB(T0, A1);
    A1 += 1u;
    RIF(T0 == 0, 5A30, 5A38);
    RBLOCK(5A30);
    PSX_SB(V1, 0, ROM(5A30));
    PSX_JUMP(RA);
    RBLOCK(5A38);
    PSX_SB(V1, T0, ROM(5A38));
    V1 += 1u;
    RGOTO(5A18);
}

/* ---- Compare: difference of the first unequal sign-extended bytes. The
 * loop comes back through the routine's entry. ---- */

enum { C_5A44 = PSX_RSPAN(0x5A44, 0x5A58, 2), C_5A58 = PSX_RSPAN(0x5A58, 0x5A60, 0), C_5A60 = PSX_RSPAN(0x5A60, 0x5A68, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC05A44) {
    PSX_ENTER(Zovirarodu_func_1FC05A44);
L_entry:
    PSX_BLOCK(C_5A44);
    PSX_LB(V0, A0);
    PSX_LB(V1, A1);
    A0 += 1u;
    RIF(V0 != V1, 5A60, 5A58);
    RBLOCK(5A58);
    A1 += 1u;
    PSX_GOTO_IF(V0 != 0, L_entry, ROM(5A44), ROM(5A60));
    RBLOCK(5A60);
    V0 -= V1;
    PSX_JUMP(RA);
}

/* ---- Bounded compare (two copies in ROM): changes only v0, v1 (the index)
 * and a3 (the last byte of a1). ---- */

#define BOUNDED_COMPARE(name, head, zero, load, step, diff) \
    PSX_ENTER(name);                                        \
    PSX_BLOCK(C_bc_entry);                                  \
    V1 = 0;                                                 \
    RBLOCK(head);                                           \
    RIF(V1 != A2, load, zero);                              \
    RBLOCK(zero);                                           \
    V0 = 0;                                                 \
    PSX_JUMP(RA);                                           \
    RBLOCK(load);                                           \
    PSX_LB(V0, A0 + V1);                                    \
    PSX_LB(A3, A1 + V1);                                    \
    RIF(V0 != A3, diff, step);                              \
    RBLOCK(step);                                           \
    V1 += 1u;                                               \
    RIF(V0 != 0, head, diff);                               \
    RBLOCK(diff);                                           \
    V0 -= A3;                                               \
    PSX_JUMP(RA)

enum {
    C_5A6C = PSX_RSPAN(0x5A6C, 0x5A74, 0),
    C_5A74 = PSX_RSPAN(0x5A74, 0x5A7C, 0),
    C_5A7C = PSX_RSPAN(0x5A7C, 0x5A94, 2),
    C_5A94 = PSX_RSPAN(0x5A94, 0x5A9C, 0),
    C_5A9C = PSX_RSPAN(0x5A9C, 0x5AA4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05A68) {
    enum { C_bc_entry = PSX_RSPAN(0x5A68, 0x5A6C, 0) };
    BOUNDED_COMPARE(Zovirarodu_func_1FC05A68, 5A6C, 5A74, 5A7C, 5A94, 5A9C);
}

enum {
    C_69BC = PSX_RSPAN(0x69BC, 0x69C4, 0),
    C_69C4 = PSX_RSPAN(0x69C4, 0x69CC, 0),
    C_69CC = PSX_RSPAN(0x69CC, 0x69E4, 2),
    C_69E4 = PSX_RSPAN(0x69E4, 0x69EC, 0),
    C_69EC = PSX_RSPAN(0x69EC, 0x69F4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC069B8) {
    enum { C_bc_entry = PSX_RSPAN(0x69B8, 0x69BC, 0) };
    BOUNDED_COMPARE(Zovirarodu_func_1FC069B8, 69BC, 69C4, 69CC, 69E4, 69EC);
}

/* ---- Substring search: the length of a1, then a bounded compare at each
 * position; a3 keeps the searched string across the length call. ---- */

enum {
    C_5AB8 = PSX_RSPAN(0x5AB8, 0x5AC0, 0),
    C_5AC0 = PSX_RSPAN(0x5AC0, 0x5AD0, 1),
    C_5AD0 = PSX_RSPAN(0x5AD0, 0x5AD4, 0),
    C_5AD4 = PSX_RSPAN(0x5AD4, 0x5AE4, 1),
    C_5AE4 = PSX_RSPAN(0x5AE4, 0x5AEC, 0),
    C_5AEC = PSX_RSPAN(0x5AEC, 0x5AF4, 0),
    C_5AF4 = PSX_RSPAN(0x5AF4, 0x5AFC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05AA4) {
    PSX_ENTER(Zovirarodu_func_1FC05AA4);
    PSX_BLOCK(PSX_RSPAN(0x5AA4, 0x5AB8, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 5AA8);
    A3 = A0;
    A0 = A1;
    RCALL(ROM(59CC), 5AB8);
    A2 = V0;
    A0 = A3;
    RBLOCK(5AC0);
    PSX_LB(V0, A0);
    RIF(V0 != 0, 5AE4, 5AD0);
    RBLOCK(5AD0);
    V0 = 0;
    RBLOCK(5AD4);
    LOAD(RA, 20, 5AD4);
    SP += 24u;
    PSX_JUMP(RA);
    RBLOCK(5AE4);
    RCALL(ROM(5A68), 5AEC);
    if (V0 != 0) RGOTO(5AF4);
    V0 = A0;
    RGOTO(5AD4);
    RBLOCK(5AF4);
    A0 += 1u;
    RGOTO(5AC0);
}

/* ---- Hexadecimal digit value: 0..15, or 9999999; an upper-case letter is
 * folded in a0. ---- */

enum {
    C_5E74 = PSX_RSPAN(0x5E74, 0x5E84, 0),
    C_5E84 = PSX_RSPAN(0x5E84, 0x5E9C, 0),
    C_5E9C = PSX_RSPAN(0x5E9C, 0x5EA4, 0),
    C_5EA4 = PSX_RSPAN(0x5EA4, 0x5EB4, 0),
    C_5EB4 = PSX_RSPAN(0x5EB4, 0x5EB8, 0),
    C_5EB8 = PSX_RSPAN(0x5EB8, 0x5EBC, 0),
    C_5EBC = PSX_RSPAN(0x5EBC, 0x5EC4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05E74) {
    PSX_ENTER(Zovirarodu_func_1FC05E74);
    PSX_BLOCK(C_5E74);
    V0 = A0 - 0x30u;
    V1 = V0 < 10u;
    RIF(V1 != 0, 5EBC, 5E84);
    RBLOCK(5E84);
    V0 = ((A0 & 0xFFFFFFDFu) - 0x41u) < 6u;
    RIF(V0 != 0, 5EA4, 5E9C);
    RBLOCK(5E9C);
    V0 = 0x980000u | 0x967Fu;
    PSX_JUMP(RA);
    RBLOCK(5EA4);
    V0 = (A0 - 0x41u) < 26u;
    RIF(V0 == 0, 5EB8, 5EB4);
    RBLOCK(5EB4);
    A0 |= 0x20u;
    RBLOCK(5EB8);
    V0 = A0 - 0x57u;
    RBLOCK(5EBC);
    PSX_JUMP(RA);
}

/* ---- First byte of a0 that is in the set a1 (changes v1, a0, a2). ---- */

enum {
    C_5F08 = PSX_RSPAN(0x5F08, 0x5F0C, 0),
    C_5F0C = PSX_RSPAN(0x5F0C, 0x5F1C, 1),
    C_5F1C = PSX_RSPAN(0x5F1C, 0x5F20, 0),
    C_5F20 = PSX_RSPAN(0x5F20, 0x5F28, 1),
    C_5F28 = PSX_RSPAN(0x5F28, 0x5F30, 0),
    C_5F30 = PSX_RSPAN(0x5F30, 0x5F40, 0),
    C_5F40 = PSX_RSPAN(0x5F40, 0x5F48, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05F08) {
    PSX_ENTER(Zovirarodu_func_1FC05F08);
    PSX_BLOCK(C_5F08);
    RBLOCK(5F0C);
    PSX_LB(V1, A0);
    V0 = 0;
    RIF(V1 == 0, 5F40, 5F1C);
    RBLOCK(5F1C);
    A2 = A1;
    RBLOCK(5F20);
    PSX_LB(V0, A2);
    RBLOCK(5F28);
    if (V0 == 0) RGOTO(5F30);
    if (V0 == V1) {
        V0 = A0;
        RGOTO(5F40);
    }
    A2 += 1u;
    RGOTO(5F20);
    RBLOCK(5F30);
    A0 += 1u;
    RGOTO(5F0C);
    RBLOCK(5F40);
    PSX_JUMP(RA);
}

/* ---- Longest run of bytes inside (0x5F48) or outside (0x5FA8) the set;
 * v0 the best run, v1 the current one (changes v1, a0, a2, a3, t0). The two
 * routines are one loop with the found and not-found paths swapped. ---- */

#define LONGEST_RUN(name, head, set, scan, test, match, on_found, on_exhausted, grow, best, reset, out) \
    PSX_ENTER(name);                                                                                   \
    PSX_BLOCK(C_run_entry);                                                                            \
    V0 = 0;                                                                                            \
    V1 = 0;                                                                                            \
    RBLOCK(head);                                                                                      \
    PSX_LB(A3, A0);                                                                                    \
    RIF(A3 == 0, out, set);                                                                            \
    RBLOCK(set);                                                                                       \
    A2 = A1;                                                                                           \
    RBLOCK(scan);                                                                                      \
    PSX_LB(T0, A2);                                                                                    \
    RBLOCK(test);                                                                                      \
    RIF(T0 == 0, on_exhausted, match);                                                                 \
    RBLOCK(match);                                                                                     \
    if (T0 == A3) RGOTO(on_found);                                                                     \
    A2 += 1u;                                                                                          \
    RGOTO(scan);                                                                                       \
    RBLOCK(grow);                                                                                      \
    V1 += 1u;                                                                                          \
    RBLOCK(best);                                                                                      \
    T0 = V0 < V1;                                                                                      \
    if (T0 != 0) V0 = V1;                                                                              \
    A0 += 1u;                                                                                          \
    RGOTO(head);                                                                                       \
    RBLOCK(reset);                                                                                     \
    V1 = 0;                                                                                            \
    A0 += 1u;                                                                                          \
    RGOTO(head);                                                                                       \
    RBLOCK(out);                                                                                       \
    PSX_JUMP(RA)


enum {
    C_5F50 = PSX_RSPAN(0x5F50, 0x5F60, 1),
    C_5F60 = PSX_RSPAN(0x5F60, 0x5F68, 0),
    C_5F68 = PSX_RSPAN(0x5F68, 0x5F70, 1),
    C_5F70 = PSX_RSPAN(0x5F70, 0x5F74, 0),
    C_5F74 = PSX_RSPAN(0x5F74, 0x5F84, 0),
    C_5F84 = PSX_RSPAN(0x5F84, 0x5F88, 0),
    C_5F88 = PSX_RSPAN(0x5F88, 0x5F90, 0),
    C_5F90 = PSX_RSPAN(0x5F90, 0x5FA0, 0),
    C_5FA0 = PSX_RSPAN(0x5FA0, 0x5FA8, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05F48) {
    enum { C_run_entry = PSX_RSPAN(0x5F48, 0x5F50, 0) };
    LONGEST_RUN(Zovirarodu_func_1FC05F48, 5F50, 5F60, 5F68, 5F70, 5F74, 5F84, 5F90, 5F84, 5F88, 5F90, 5FA0);
}

enum {
    C_5FB0 = PSX_RSPAN(0x5FB0, 0x5FC0, 1),
    C_5FC0 = PSX_RSPAN(0x5FC0, 0x5FC8, 0),
    C_5FC8 = PSX_RSPAN(0x5FC8, 0x5FD0, 1),
    C_5FD0 = PSX_RSPAN(0x5FD0, 0x5FD4, 0),
    C_5FD4 = PSX_RSPAN(0x5FD4, 0x5FE4, 0),
    C_5FE4 = PSX_RSPAN(0x5FE4, 0x5FF4, 0),
    C_5FF4 = PSX_RSPAN(0x5FF4, 0x5FF8, 0),
    C_5FF8 = PSX_RSPAN(0x5FF8, 0x6000, 0),
    C_6000 = PSX_RSPAN(0x6000, 0x6008, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC05FA8) {
    enum { C_run_entry = PSX_RSPAN(0x5FA8, 0x5FB0, 0) };
    LONGEST_RUN(Zovirarodu_func_1FC05FA8, 5FB0, 5FC0, 5FC8, 5FD0, 5FD4, 5FE4, 5FF4, 5FF4, 5FF8, 5FE4, 6000);
}

/* ---- Tokenizer: the position kept at RAM 0x854C is the delimiter found,
 * which is replaced by a terminator. t0 = 0x10000 survives the set search. */

enum {
    C_601C = PSX_RSPAN(0x601C, 0x6028, 1),
    C_6028 = PSX_RSPAN(0x6028, 0x6030, 0),
    C_6030 = PSX_RSPAN(0x6030, 0x6038, 0),
    C_6038 = PSX_RSPAN(0x6038, 0x603C, 0),
    C_603C = PSX_RSPAN(0x603C, 0x604C, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC06008) {
    PSX_ENTER(Zovirarodu_func_1FC06008);
    PSX_BLOCK(PSX_RSPAN(0x6008, 0x601C, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 600C);
    T0 = 0x10000u;
    A3 = A0;
    RIF(A0 != 0, 6028, 601C);
    RBLOCK(601C);
    PSX_LW(A3, T0 - 0x7AB4u, ROM(601C));
    A0 = A3;
    RBLOCK(6028);
    RCALL(ROM(5F08), 6030);
    PSX_SW(T0 - 0x7AB4u, V0, ROM(6030));
    RIF(V0 == 0, 603C, 6038);
    RBLOCK(6038);
    PSX_SB(V0, 0, ROM(6038));
    RBLOCK(603C);
    LOAD(RA, 20, 603C);
    SP += 24u;
    V0 = A3;
    PSX_JUMP(RA);
}

/* ---- White space: 0x20 and 9..13 (a0 becomes a0 - 9 unless it is 0x20). */

enum { C_699C = PSX_RSPAN(0x699C, 0x69A8, 0), C_69A8 = PSX_RSPAN(0x69A8, 0x69B0, 0), C_69B0 = PSX_RSPAN(0x69B0, 0x69B8, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0699C) {
    PSX_ENTER(Zovirarodu_func_1FC0699C);
    PSX_BLOCK(C_699C);
    V1 = 0x20u;
    V0 = 1;
    RIF(A0 == V1, 69B0, 69A8);
    RBLOCK(69A8);
    A0 -= 9u;
    V0 = A0 < 5u;
    RBLOCK(69B0);
    PSX_JUMP(RA);
}

/* ---- Copy and append that return 0 and leave a0 and a1 past the bytes
 * they moved; the copy loops through its own entry. ---- */

enum { C_6A8C = PSX_RSPAN(0x6A8C, 0x6AA0, 1), C_6AA0 = PSX_RSPAN(0x6AA0, 0x6AA8, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC06A8C) {
    PSX_ENTER(Zovirarodu_func_1FC06A8C);
L_entry:
    PSX_BLOCK(C_6A8C);
    PSX_LB(V0, A1);
    A1 += 1u;
    PSX_SB(A0, V0, ROM(6A94));
    A0 += 1u;
    PSX_GOTO_IF(V0 != 0, L_entry, ROM(6A8C), ROM(6AA0));
    RBLOCK(6AA0);
    PSX_JUMP(RA);
}

enum {
    C_6AA8 = PSX_RSPAN(0x6AA8, 0x6AB8, 1),
    C_6AB8 = PSX_RSPAN(0x6AB8, 0x6AC8, 1),
    C_6AC8 = PSX_RSPAN(0x6AC8, 0x6AD0, 0),
    C_6AD0 = PSX_RSPAN(0x6AD0, 0x6AD8, 0),
    C_6AD8 = PSX_RSPAN(0x6AD8, 0x6AE4, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC06AA8) {
    PSX_ENTER(Zovirarodu_func_1FC06AA8);
L_entry:
    PSX_BLOCK(C_6AA8);
    PSX_LB(V0, A0);
    if (V0 != 0) {
        A0 += 1u;
        PSX_GOTO(L_entry, ROM(6AA8));
    }
    psx_frame_transfer_check(ctx, ROM(6AB8));
    RBLOCK(6AB8);
    PSX_LB(V0, A1);
    A1 += 1u;
    RIF(V0 != 0, 6AD0, 6AC8);
    RBLOCK(6AC8);
    PSX_SB(A0, 0, ROM(6AC8));
    PSX_JUMP(RA);
    RBLOCK(6AD0);
    PSX_SB(A0, V0, ROM(6AD0));
    A0 += 1u;
    RBLOCK(6AD8);
    RGOTO(6AB8);
}
