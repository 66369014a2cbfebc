/* The default hardware-interrupt verifier (0x16E4, its pieces 0x1800-0x187C
 * and 0x1880): every source both enabled and pending becomes its event
 * (spec 0x1000), and is acknowledged when its auto-acknowledge word
 * (0x650C + 4n) is set; the installer of its chain element and the setter of
 * one auto-acknowledge word. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#define IO 0xBF800000u
#define I_STAT_K1 0xBF801070u
#define I_MASK_K1 0xBF801074u

enum { C_ONE = PSX_KCOST(1, 0) };

/* One source: test [T, C) (I_MASK then I_STAT, afresh), the delivery call
 * [C, E) returning at E, the auto-acknowledge word [E, K), the acknowledge
 * [K, N); a source not pending or not acknowledged goes on at N. */
#define VERIFY_SOURCE(T, C, E, K, N, BIT, CLASS, WORD, STORE_PC)                  \
    L_##T:                                                                       \
    PSX_BLOCK(PSX_KSPAN(0x##T, 0x##C, 2));                                       \
    PSX_LW(V0, I_MASK_K1, 0x##T);                                                \
    PSX_LW(V1, I_STAT_K1, 0x##T + 4u);                                           \
    V0 = V1 & V0 & (1u << (BIT));                                                \
    A1 = 0x1000u;                                                                \
    PSX_GOTO_IF(V0 == 0, L_##N, 0x##N, 0x##C);                                   \
    L_##C:                                                                       \
    PSX_BLOCK(PSX_KSPAN(0x##C, 0x##E, 0));                                       \
    A0 = (CLASS);                                                                \
    PSX_CALL(0x2610u, 0x##E);                                                    \
    L_##E:                                                                       \
    PSX_BLOCK(PSX_KSPAN(0x##E, 0x##K, 1));                                       \
    PSX_LW(V0, (WORD), 0x##E + 4u);                                              \
    PSX_GOTO_IF(V0 == 0, L_##N, 0x##N, 0x##K);                                   \
    L_##K:                                                                       \
    PSX_BLOCK(PSX_KSPAN(0x##K, 0x##N, 1));                                       \
    PSX_LW(V0, I_STAT_K1, 0x##K);                                                \
    V1 = ~(1u << (BIT));                                                         \
    PSX_SW(I_STAT_K1, V0 & V1, (STORE_PC))

/* CD-ROM, SPU, GPU, then the lightpen/PIO test, which hands on to the
 * pieces at 0x1800 or 0x1830. */
PSX_ROUTINE(Zovirarodu_func_000016E4) {
    PSX_ENTER(Zovirarodu_func_000016E4);
    PSX_BLOCK(PSX_KSPAN(0x16E4, 0x16F0, 0));
    SP -= 24u;
    PSX_SW(SP + 16u, S0, 0x16E8u);
    PSX_SW(SP + 20u, RA, 0x16ECu);
    S0 = IO;
    goto L_000016F0; /* the first test is no resume point */
    VERIFY_SOURCE(000016F0, 00001710, 0000171C, 00001730, 00001740, 2, 0xF0000003u, 0x6514u, 0x173Cu);
L_00001740:
    PSX_BLOCK(C_ONE);
    S0 = IO;
    VERIFY_SOURCE(00001744, 00001760, 0000176C, 00001780, 00001790, 9, 0xF0000009u, 0x6530u, 0x178Cu);
    VERIFY_SOURCE(00001790, 000017B0, 000017BC, 000017D0, 000017E0, 1, 0xF0000002u, 0x6510u, 0x17DCu);
L_000017E0:
    PSX_BLOCK(C_ONE);
    S0 = IO;
L_000017E4:
    PSX_BLOCK(PSX_KSPAN(0x17E4, 0x1800, 2));
    PSX_LW(V0, I_MASK_K1, 0x17E4u);
    PSX_LW(V1, I_STAT_K1, 0x17E8u);
    V0 = V1 & V0 & 0x400u;
    A1 = 0x1000u;
    PSX_JUMP(V0 == 0 ? 0x1830u : 0x1800u);
}

/* The lightpen/PIO and serial-port sources, a piece per step. */
PSX_ROUTINE(Zovirarodu_func_00001800) {
    PSX_ENTER(Zovirarodu_func_00001800);
    PSX_BLOCK(C_ONE);
    A0 = 0xF0000000u;
    PSX_JUMP(0x1804u);
}
PSX_ROUTINE(Zovirarodu_func_00001804) {
    PSX_ENTER(Zovirarodu_func_00001804);
    PSX_BLOCK(PSX_KCOST(2, 0));
    A0 += 10u; /* the delay slot */
    PSX_CALL(0x2610u, 0x180Cu);
}
PSX_ROUTINE(Zovirarodu_func_00001808) {
    PSX_ENTER(Zovirarodu_func_00001808);
    PSX_BLOCK(C_ONE);
    A0 += 10u;
    PSX_JUMP(0x180Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000180C) {
    PSX_ENTER(Zovirarodu_func_0000180C);
    PSX_BLOCK(C_ONE);
    V0 = 0;
    PSX_JUMP(0x1810u);
}
PSX_ROUTINE(Zovirarodu_func_00001810) {
    PSX_ENTER(Zovirarodu_func_00001810);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(V0, V0 + 0x6534u, 0x1810u);
    PSX_JUMP(0x1814u);
}
PSX_ROUTINE(Zovirarodu_func_00001814) {
    PSX_ENTER(Zovirarodu_func_00001814);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x1818u);
}
PSX_ROUTINE(Zovirarodu_func_00001818) {
    PSX_ENTER(Zovirarodu_func_00001818);
    PSX_BLOCK(PSX_KCOST(2, 0));
    PSX_JUMP(V0 != 0 ? 0x1820u : 0x1830u);
}
PSX_ROUTINE(Zovirarodu_func_00001820) {
    PSX_ENTER(Zovirarodu_func_00001820);
    PSX_BLOCK(PSX_KCOST(4, 1));
    V1 = 0xFFFFFBFFu;
    PSX_LW(V0, I_STAT_K1, 0x1824u);
    PSX_SW(I_STAT_K1, V0 & V1, 0x182Cu);
    PSX_JUMP(0x1830u);
}
PSX_ROUTINE(Zovirarodu_func_00001830) {
    PSX_ENTER(Zovirarodu_func_00001830);
    PSX_BLOCK(C_ONE);
    S0 = IO;
    PSX_JUMP(0x1834u);
}
PSX_ROUTINE(Zovirarodu_func_00001834) {
    PSX_ENTER(Zovirarodu_func_00001834);
    PSX_BLOCK(PSX_KCOST(1, 1));
    PSX_LW(V0, I_MASK_K1, 0x1834u);
    PSX_JUMP(0x1838u);
}
PSX_ROUTINE(Zovirarodu_func_00001838) {
    PSX_ENTER(Zovirarodu_func_00001838);
    PSX_BLOCK(PSX_KCOST(2, 1));
    PSX_LW(V1, I_STAT_K1, 0x1838u);
    PSX_JUMP(0x1840u);
}
PSX_ROUTINE(Zovirarodu_func_00001840) {
    PSX_ENTER(Zovirarodu_func_00001840);
    PSX_BLOCK(C_ONE);
    V0 &= V1;
    PSX_JUMP(0x1844u);
}
PSX_ROUTINE(Zovirarodu_func_00001844) {
    PSX_ENTER(Zovirarodu_func_00001844);
    PSX_BLOCK(C_ONE);
    V0 &= 0x100u;
    PSX_JUMP(0x1848u);
}
PSX_ROUTINE(Zovirarodu_func_00001848) {
    PSX_ENTER(Zovirarodu_func_00001848);
    PSX_BLOCK(PSX_KCOST(2, 0));
    A1 = 0x1000u; /* the delay slot */
    PSX_JUMP(V0 != 0 ? 0x1850u : 0x1884u);
}
PSX_ROUTINE(Zovirarodu_func_00001850) {
    PSX_ENTER(Zovirarodu_func_00001850);
    PSX_BLOCK(PSX_KCOST(3, 0));
    A0 = 0xF000000Bu;
    PSX_CALL(0x2610u, 0x185Cu);
L_0000185C:
    PSX_BLOCK(C_ONE);
    V0 = 0;
    PSX_JUMP(0x1860u);
}
PSX_ROUTINE(Zovirarodu_func_00001860) {
    PSX_ENTER(Zovirarodu_func_00001860);
    PSX_BLOCK(PSX_KCOST(4, 1));
    PSX_LW(V0, V0 + 0x652Cu, 0x1860u);
    PSX_JUMP(V0 != 0 ? 0x1870u : 0x1880u);
}
PSX_ROUTINE(Zovirarodu_func_00001870) {
    PSX_ENTER(Zovirarodu_func_00001870);
    PSX_BLOCK(PSX_KCOST(2, 1));
    PSX_LW(V0, I_STAT_K1, 0x1870u);
    V1 = 0xFFFFFEFFu;
    PSX_JUMP(0x1878u);
}
PSX_ROUTINE(Zovirarodu_func_00001878) {
    PSX_ENTER(Zovirarodu_func_00001878);
    PSX_BLOCK(PSX_KCOST(2, 0));
    V0 &= V1;
    PSX_SW(I_STAT_K1, V0, 0x187Cu);
    PSX_JUMP(0x1880u);
}

/* VBLANK, root counters 0-2, controller port, DMA; then v0 = 0. */
PSX_ROUTINE(Zovirarodu_func_00001880) {
    PSX_ENTER(Zovirarodu_func_00001880);
    PSX_BLOCK(C_ONE);
    S0 = IO;
    VERIFY_SOURCE(00001884, 000018A0, 000018AC, 000018C0, 000018D0, 0, 0xF0000001u, 0x650Cu, 0x18CCu);
    VERIFY_SOURCE(000018D0, 000018F0, 000018FC, 00001910, 00001920, 4, 0xF0000005u, 0x651Cu, 0x191Cu);
L_00001920:
    PSX_BLOCK(C_ONE);
    S0 = IO;
    VERIFY_SOURCE(00001924, 00001940, 0000194C, 00001960, 00001970, 5, 0xF0000006u, 0x6520u, 0x196Cu);
    VERIFY_SOURCE(00001970, 00001990, 0000199C, 000019B0, 000019C0, 6, 0xF0000006u, 0x6524u, 0x19BCu);
L_000019C0:
    PSX_BLOCK(C_ONE);
    S0 = IO;
    VERIFY_SOURCE(000019C4, 000019E0, 000019EC, 00001A00, 00001A10, 7, 0xF0000008u, 0x6528u, 0x1A0Cu);
    VERIFY_SOURCE(00001A10, 00001A30, 00001A3C, 00001A50, 00001A60, 3, 0xF0000004u, 0x6518u, 0x1A5Cu);
L_00001A60:
    PSX_BLOCK(PSX_KSPAN(0x1A60, 0x1A70, 2));
    PSX_LW(RA, SP + 20u, 0x1A60u);
    PSX_LW(S0, SP + 16u, 0x1A64u);
    V0 = 0;
    SP += 24u;
    PSX_JUMP(RA);
}

/* Clears the 44 auto-acknowledge bytes, then links the default element at
 * 0x462C into class a0 (continues in the linking routine). */
PSX_ROUTINE(Zovirarodu_func_00001CA0) {
    PSX_ENTER(Zovirarodu_func_00001CA0);
    PSX_BLOCK(PSX_KSPAN(0x1CA0, 0x1CB0, 0));
    V0 = 0x650Cu;
    V1 = 0x6538u;
L_00001CB0:
    PSX_BLOCK(PSX_KSPAN(0x1CB0, 0x1CC0, 0));
    PSX_SB(V0, 0, 0x1CB0u);
    V0 += 1u;
    PSX_GOTO_IF(V0 != V1, L_00001CB0, 0x1CB0u, 0x1CC0u);
L_00001CC0:
    PSX_BLOCK(PSX_KSPAN(0x1CC0, 0x1CC8, 0));
    A1 = 0x462Cu;
    PSX_JUMP(0x1EB8u);
}

/* Auto-acknowledge word a0 = a1; v0 = 0x650C. No bound on a0. */
PSX_ROUTINE(Zovirarodu_func_00001CC8) {
    PSX_ENTER(Zovirarodu_func_00001CC8);
    PSX_BLOCK(PSX_KSPAN(0x1CC8, 0x1CE0, 0));
    V0 = 0x650Cu;
    A0 = A0 * 4u + 0x650Cu;
    PSX_SW(A0, A1, 0x1CDCu);
    PSX_JUMP(RA);
}
