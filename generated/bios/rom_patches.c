/* Recognition of the code that asks for the B0 or C0 table: a hash of the
 * 16 words at the caller's return address (with a 2-bit mask per word)
 * looked up in a ROM table whose entries name a patch routine; the patches
 * rewrite a few of the caller's instructions and set the kernel's card and
 * pad switches. An unrecognised caller stops the machine unless the kernel
 * word 0x4C70 allows it. */
#include "rom_services.h"

#define PRINT ROM(6990)
#define BRANCH(n) (0x10000000u + (n)) /* beq zero, zero: n words past the delay slot */

/* ---- Hash of a2 words at a0 with the mask bytes at a1. ---- */

enum {
    C_7DEC = PSX_RSPAN(0x7DEC, 0x7DF4, 0), C_7DF4 = PSX_RSPAN(0x7DF4, 0x7DFC, 1),
    C_7DFC = PSX_RSPAN(0x7DFC, 0x7E08, 0), C_7E08 = PSX_RSPAN(0x7E08, 0x7E14, 1),
    C_7E14 = PSX_RSPAN(0x7E14, 0x7E20, 0), C_7E20 = PSX_RSPAN(0x7E20, 0x7E28, 0),
    C_7E28 = PSX_RSPAN(0x7E28, 0x7E30, 0), C_7E30 = PSX_RSPAN(0x7E30, 0x7E34, 0),
    C_7E34 = PSX_RSPAN(0x7E34, 0x7E74, 0), C_7E74 = PSX_RSPAN(0x7E74, 0x7E7C, 0),
    C_7E7C = PSX_RSPAN(0x7E7C, 0x7E84, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC07DBC) {
    PSX_ENTER(Zovirarodu_func_1FC07DBC);
    PSX_BLOCK(PSX_RSPAN(0x7DBC, 0x7DEC, 0));
    V0 = 0x5810D659u; /* h */
    T0 = 1;           /* the mask codes left in the current byte, with a marker bit */
    T2 = 0x27D4EB2Fu;
    T3 = 0xB503198Fu;
    RBLOCK(7DEC);
    RIF(A2 == 0, 7E7C, 7DF4);
    RBLOCK(7DF4);
    PSX_LW(T1, A0, ROM(7DF4));
    A0 += 4u;
    RBLOCK(7DFC);
    A2 -= 1u;
    RIF(T0 != 1u, 7E14, 7E08);
    RBLOCK(7E08);
    PSX_LBU(T0, A1);
    T0 |= 0x100u;
    A1 += 1u;
    RBLOCK(7E14);
    V1 = T0 & 3u;
    RIF(V1 == 0, 7E34, 7E20);
    RBLOCK(7E20);
    if (V1 == 1u) {
        T1 &= 0xFFFF0000u;
        RGOTO(7E34);
    }
    RBLOCK(7E28);
    if (V1 == 2u) {
        T1 &= 0xFC000000u;
        RGOTO(7E34);
    }
    RBLOCK(7E30);
    T1 = 0;
    RBLOCK(7E34);
    T1 = (T1 ^ (T1 >> 16) ^ 0x3Du) * 9u;
    T1 ^= T1 >> 4;
    PSX_MULT(T1, T2);
    PSX_MFLO(9);
    T1 ^= T1 >> 15;
    PSX_MULT(T1 + V0, T3);
    PSX_MFLO(PSX_REG_V0);
    T0 >>= 2;
    RBLOCK(7E74);
    RGOTO(7DEC);
    RBLOCK(7E7C);
    PSX_JUMP(RA);
}

/* ---- Recogniser: a0 the caller's code, a1 the kind (0 B0, 1 C0). s0 the
 * code, s1 the table entry, s2 the entries left, s3 the kind's letter, s4
 * the hash. ---- */

enum {
    C_7E84 = PSX_RSPAN(0x7E84, 0x7E94, 1), C_7E94 = PSX_RSPAN(0x7E94, 0x7EA4, 1),
    C_7EA4 = PSX_RSPAN(0x7EA4, 0x7EB4, 1), C_7EB4 = PSX_RSPAN(0x7EB4, 0x7ED4, 0),
    C_7ED4 = PSX_RSPAN(0x7ED4, 0x7EE0, 0), C_7EE0 = PSX_RSPAN(0x7EE0, 0x7EEC, 0),
    C_7EEC = PSX_RSPAN(0x7EEC, 0x7EF8, 0), C_7EF8 = PSX_RSPAN(0x7EF8, 0x7F04, 0),
    C_7F04 = PSX_RSPAN(0x7F04, 0x7F0C, 0), C_7F0C = PSX_RSPAN(0x7F0C, 0x7F20, 0),
    C_7F20 = PSX_RSPAN(0x7F20, 0x7F34, 0), C_7F34 = PSX_RSPAN(0x7F34, 0x7F5C, 1),
    C_7F5C = PSX_RSPAN(0x7F5C, 0x7F78, 1), C_7F78 = PSX_RSPAN(0x7F78, 0x7F94, 1),
    C_7F94 = PSX_RSPAN(0x7F94, 0x7FA4, 0), C_7FA4 = PSX_RSPAN(0x7FA4, 0x7FB8, 0),
    C_7FB8 = PSX_RSPAN(0x7FB8, 0x7FC8, 6), C_7FC8 = PSX_RSPAN(0x7FC8, 0x7FD4, 0),
    C_7FD4 = PSX_RSPAN(0x7FD4, 0x7FDC, 1), C_7FDC = PSX_RSPAN(0x7FDC, 0x8008, 0),
    C_8008 = PSX_RSPAN(0x8008, 0x800C, 6), C_800C = PSX_RSPAN(0x800C, 0x8014, 0),
    C_8014 = PSX_RSPAN(0x8014, 0x8020, 0), C_8020 = PSX_RSPAN(0x8020, 0x8030, 0),
    C_8030 = PSX_RSPAN(0x8030, 0x8038, 0), C_8038 = PSX_RSPAN(0x8038, 0x8058, 6),
    C_8058 = PSX_RSPAN(0x8058, 0x8060, 0),
};
#define RECOGNISER_RESTORE(pc)           \
    LOAD(RA, 52, pc);                    \
    LOAD(S4, 48, pc);                    \
    LOAD(S3, 44, pc);                    \
    LOAD(S2, 40, pc);                    \
    LOAD(S1, 36, pc);                    \
    LOAD(S0, 32, pc);                    \
    SP += 56u
PSX_ROUTINE(Zovirarodu_func_1FC07E84) {
    PSX_ENTER(Zovirarodu_func_1FC07E84);
    PSX_BLOCK(C_7E84);
    /* A caller whose words at +0, +4 and +12 are all zero is left alone. */
    PSX_LW(V0, A0, ROM(7E84));
    RIF(V0 != 0, 7EB4, 7E94);
    RBLOCK(7E94);
    PSX_LW(V0, A0 + 4u, ROM(7E94));
    RIF(V0 != 0, 7EB4, 7EA4);
    RBLOCK(7EA4);
    PSX_LW(V0, A0 + 12u, ROM(7EA4));
    RIF(V0 == 0, 8058, 7EB4);
    RBLOCK(7EB4);
    FRAME_OPEN(56);
    SAVE(32, S0, 7EB4);
    SAVE(36, S1, 7EB8);
    SAVE(40, S2, 7EBC);
    SAVE(44, S3, 7EC0);
    SAVE(48, S4, 7EC4);
    SAVE(52, RA, 7EC8);
    S0 = A0;
    RIF(A1 == 0, 7EE0, 7ED4);
    RBLOCK(7ED4);
    RIF(A1 == 1u, 7EEC, 7EF8);
    RBLOCK(7EE0);
    S1 = 0xBFC0A480u;
    S2 = 10;
    A1 = 0xBFC0A4FCu;
    S3 = 0x42u;
    RGOTO(7F04);
    RBLOCK(7EEC);
    S1 = 0xBFC0A420u;
    S2 = 8;
    A1 = 0xBFC0A4F8u;
    S3 = 0x43u;
    RGOTO(7F04);
    RBLOCK(7EF8);
    S1 = 0;
    S2 = 0;
    A1 = 0;
    S3 = 0x78u;
    RBLOCK(7F04);
    A0 = S0;
    A2 = 16;
    RCALL(ROM(7DBC), 7F0C);
    S4 = V0;
    RBLOCK(7F20); /* the entries in table order */
    RIF(S2 == 0, 7FC8, 7F34);
    RBLOCK(7F34);
    PSX_LW(V0, S1, ROM(7F34));
    RIF(V0 != S4, 7FA4, 7F5C);
    RBLOCK(7F5C);
    A0 = 0xBFC09D2Cu;
    A1 = S3;
    A2 = S4;
    PSX_LW(A3, S1 + 8u, ROM(7F68));
    SAVE(16, S0, 7F6C);
    RCALL(PRINT, 7F78);
    PSX_LW(T9, S1 + 4u, ROM(7F78));
    A0 = S0;
    RCALL(T9, 7F94);
    if (V0 == 2u) RGOTO(8038);
    RIF(V0 == 0, 7FA4, 7FB8);
    RBLOCK(7FA4);
    S1 += 12u;
    S2 -= 1u;
    RGOTO(7F20);
    RBLOCK(7FB8); /* patched: the two words after the call become no-ops */
    PSX_SW(S0, 0, ROM(7FB8));
    PSX_SW(S0 + 4u, 0, ROM(7FBC));
    RECOGNISER_RESTORE(7FC0);
    KJUMP(0xA0u, 0x44u);
    RBLOCK(7FC8); /* not recognised */
    A0 = 0xBFC09D6Cu;
    A1 = S3;
    A2 = S4;
    A3 = S0;
    RCALL(PRINT, 7FD4);
    PSX_LW(V0, 0x4C70u, ROM(7FD4));
    RIF(V0 != 0, 8008, 7FDC);
    RBLOCK(7FDC);
    A0 = 0xBFC09DC8u;
    RCALL(PRINT, 8014);
    A0 = 1;
    RBLOCK(8020);
    PSX_SYSCALL(ROM(8020));
    V0 = 0x1F800000u;
    PSX_SB(V0 + 0x2081u, 0, ROM(8028));
    RBLOCK(8030);
    RGOTO(8030);
    RBLOCK(8008); /* only reported: the caller goes on unpatched */
    RECOGNISER_RESTORE(8008);
    RBLOCK(800C);
    A0 = 0xBFC09DA0u;
    PSX_JUMP(PRINT);
    RBLOCK(8038);
    RECOGNISER_RESTORE(8038);
    PSX_JUMP(RA);
    RBLOCK(8058);
    PSX_JUMP(RA);
}

/* ---- Flag setters: the ROM callbacks the patches hand to programs. ---- */

#define FLAG_SETTER(name, start, word, value)                                   \
    PSX_ENTER(name);                                                            \
    PSX_BLOCK(PSX_RSPAN(start, start + 0x10, 0));                               \
    V0 = 0x10000u;                                                              \
    PSX_SW(V0 + ((word) - 0x10000u), (value), ROM(7704) + (start) - 0x7704u + 8u); \
    PSX_JUMP(RA)
PSX_ROUTINE(Zovirarodu_func_1FC07704) { FLAG_SETTER(Zovirarodu_func_1FC07704, 0x7704, 0xAEF4u, 1u); }
PSX_ROUTINE(Zovirarodu_func_1FC07714) { FLAG_SETTER(Zovirarodu_func_1FC07714, 0x7714, 0xAEF0u, 1u); }
PSX_ROUTINE(Zovirarodu_func_1FC07724) { FLAG_SETTER(Zovirarodu_func_1FC07724, 0x7724, 0xAEECu, 1u); }
PSX_ROUTINE(Zovirarodu_func_1FC07734) { FLAG_SETTER(Zovirarodu_func_1FC07734, 0x7734, 0xAEE8u, 1u); }

PSX_ROUTINE(Zovirarodu_func_1FC07744) {
    PSX_ENTER(Zovirarodu_func_1FC07744);
    PSX_BLOCK(PSX_RSPAN(0x7744, 0x7750, 0));
    PSX_SW(0xAEE8u, 0, ROM(7748));
    PSX_JUMP(RA);
}

/* ---- Patches: 2 nothing to do, 1 patched. ---- */

#define NOTHING_TO_DO(name, start)              \
    PSX_ENTER(name);                            \
    PSX_BLOCK(PSX_RSPAN(start, start + 8, 0));  \
    V0 = 2;                                     \
    PSX_JUMP(RA)
PSX_ROUTINE(Zovirarodu_func_1FC08060) { NOTHING_TO_DO(Zovirarodu_func_1FC08060, 0x8060); }
PSX_ROUTINE(Zovirarodu_func_1FC08068) { NOTHING_TO_DO(Zovirarodu_func_1FC08068, 0x8068); }
PSX_ROUTINE(Zovirarodu_func_1FC08070) { NOTHING_TO_DO(Zovirarodu_func_1FC08070, 0x8070); }
PSX_ROUTINE(Zovirarodu_func_1FC0809C) { NOTHING_TO_DO(Zovirarodu_func_1FC0809C, 0x809C); }
PSX_ROUTINE(Zovirarodu_func_1FC080A4) { NOTHING_TO_DO(Zovirarodu_func_1FC080A4, 0x80A4); }
PSX_ROUTINE(Zovirarodu_func_1FC080F4) { NOTHING_TO_DO(Zovirarodu_func_1FC080F4, 0x80F4); }
PSX_ROUTINE(Zovirarodu_func_1FC080FC) { NOTHING_TO_DO(Zovirarodu_func_1FC080FC, 0x80FC); }
PSX_ROUTINE(Zovirarodu_func_1FC08104) { NOTHING_TO_DO(Zovirarodu_func_1FC08104, 0x8104); }

/* The card probe's last step sends no byte. */
PSX_ROUTINE(Zovirarodu_func_1FC08078) {
    PSX_ENTER(Zovirarodu_func_1FC08078);
    PSX_BLOCK(PSX_RSPAN(0x8078, 0x809C, 0));
    PSX_SW(A0 + 8u, BRANCH(0), ROM(8080));
    PSX_SW(A0 + 12u, 0, ROM(8084));
    PSX_SW(A0 + 20u, 0, ROM(8088));
    V0 = 1;
    PSX_SW(0x4BFCu, V0, ROM(8090));
    PSX_JUMP(RA);
}

/* The card step delay. */
#define CARD_DELAY_PATCH(name, start, end, delay)                   \
    PSX_ENTER(name);                                                \
    PSX_BLOCK(PSX_RSPAN(start, end, 0));                            \
    PSX_SW(A0 + 8u, BRANCH(9), ROM(80AC) + (start) - 0x80ACu + 4u); \
    PSX_SW(A0 + 12u, 0, ROM(80AC) + (start) - 0x80ACu + 8u);        \
    V0 = (delay);                                                   \
    PSX_SW(0x4C04u, V0, ROM(80AC) + (start) - 0x80ACu + 16u);       \
    V0 = 1;                                                         \
    PSX_JUMP(RA)
PSX_ROUTINE(Zovirarodu_func_1FC080AC) { CARD_DELAY_PATCH(Zovirarodu_func_1FC080AC, 0x80AC, 0x80D0, 200u); }
PSX_ROUTINE(Zovirarodu_func_1FC080D0) { CARD_DELAY_PATCH(Zovirarodu_func_1FC080D0, 0x80D0, 0x80F4, 40u); }

/* Patches that call a flag setter first (a0 kept in the caller's slot);
 * address (i, j) is the caller's lui word at +i shifted up by 16 plus the
 * sign-extended halfword at +j. */
#define CALLER_ADDRESS(dst, i, j, pc)                                \
    do {                                                             \
        PSX_LW(T0, A0 + (i), ROM(pc));                               \
        PSX_LH(T1, A0 + (j), ROM(pc) + 4u);                          \
        dst = (T0 << 16) + T1;                                       \
    } while (0)
#define FLAGGED_PATCH_HEAD(name, start, setter, ret)    \
    PSX_ENTER(name);                                    \
    PSX_BLOCK(PSX_RSPAN(0x##start, 0x##ret, 0));        \
    FRAME_OPEN(24);                                     \
    SAVE(20, RA, start);                                \
    SAVE(24, A0, start);                                \
    RCALL(ROM(setter), ret);                            \
    LOAD(A0, 24, ret)
#define FLAGGED_PATCH_TAIL(branch, pc)                  \
    PSX_SW(A0 + 8u, BRANCH(branch), ROM(pc));           \
    PSX_SW(A0 + 12u, 0, ROM(pc) + 4u);                  \
    LOAD(RA, 20, pc);                                   \
    SP += 24u;                                          \
    V0 = 1;                                             \
    PSX_JUMP(RA)

enum { C_811C = PSX_RSPAN(0x811C, 0x817C, 6) };
PSX_ROUTINE(Zovirarodu_func_1FC0810C) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC0810C, 810C, 7714, 811C);
    CALLER_ADDRESS(V1, 12u, 16u, 8120);
    PSX_SW(V1, 0xBFC07734u, ROM(8130));
    CALLER_ADDRESS(V1, 24u, 28u, 8134);
    PSX_SW(V1, 0xBFC07744u, ROM(8148));
    FLAGGED_PATCH_TAIL(11, 8154);
}

enum { C_818C = PSX_RSPAN(0x818C, 0x81EC, 6) };
PSX_ROUTINE(Zovirarodu_func_1FC0817C) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC0817C, 817C, 7714, 818C);
    CALLER_ADDRESS(V1, 4u, 12u, 8190);
    PSX_SW(V1, 0xBFC07734u, ROM(81A0));
    CALLER_ADDRESS(V1, 16u, 28u, 81A4);
    PSX_SW(V1, 0xBFC07744u, ROM(81B8));
    FLAGGED_PATCH_TAIL(10, 81C4);
}

enum { C_81FC = PSX_RSPAN(0x81FC, 0x8220, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC081EC) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC081EC, 81EC, 7714, 81FC);
    FLAGGED_PATCH_TAIL(2, 8200);
}

enum { C_8230 = PSX_RSPAN(0x8230, 0x8254, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC08220) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC08220, 8220, 7704, 8230);
    FLAGGED_PATCH_TAIL(7, 8234);
}

enum { C_8264 = PSX_RSPAN(0x8264, 0x8288, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC08254) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC08254, 8254, 7704, 8264);
    FLAGGED_PATCH_TAIL(5, 8268);
}

enum { C_8298 = PSX_RSPAN(0x8298, 0x82DC, 4) };
PSX_ROUTINE(Zovirarodu_func_1FC08288) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC08288, 8288, 7724, 8298);
    CALLER_ADDRESS(V1, 28u, 32u, 829C);
    PSX_SW(V1, 0x40B0u, ROM(82AC));
    FLAGGED_PATCH_TAIL(15, 82B8);
}

enum { C_82EC = PSX_RSPAN(0x82EC, 0x8330, 4) };
PSX_ROUTINE(Zovirarodu_func_1FC082DC) {
    FLAGGED_PATCH_HEAD(Zovirarodu_func_1FC082DC, 82DC, 7724, 82EC);
    CALLER_ADDRESS(V1, 12u, 28u, 82F0);
    PSX_SW(V1, 0x40B0u, ROM(8300));
    FLAGGED_PATCH_TAIL(12, 830C);
}
