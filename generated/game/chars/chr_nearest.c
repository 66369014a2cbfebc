/* The nearest eligible character for a record, within a quarter-turn cone
 * around a heading or anywhere. Only the entries are known addresses; the
 * loop head and call return of the cone search are synthetic and the
 * charges estimates (../README.md). */
#include "chr.h"

enum {
    C_2C018 = PSX_KCOST(16, 2),
    C_2C01C = PSX_KCOST(30, 8),
    C_2C020 = PSX_KCOST(16, 0),
};

/* v0 = the nearest character in the cone a1 +- 0x200 seen from record a0,
 * or a0's own index. s0 = searcher, s1 = best, s2 = result, s3 = cone
 * start, s4 = candidate index, s5 = squared distance. */
PSX_ROUTINE(func_8002C018) {
    PSX_ENTER(func_8002C018);
    BLOCK(2C018);
    CHR_OPEN(0x30u, 6, 2C018);
    S0 = A0;
    S1 = 0x10000000u;
    S2 = LBU(S0 + 0x60u);
    S3 = SX16(A1 - 0x200u);
    S4 = 0u;
    if (LBU(CHAR_COUNT) == 0u) goto out;
    SBLOCK(2C01C);
    T0 = RECORD(S4);
    if (T0 == S0 || LH(SIDE(S4) + 0x04u) == 0u || LW(T0 + 0x48u) != 0u) goto next;
    A0 = SX16(LHU(S0 + 0x18u) - LHU(T0 + 0x18u));
    A1 = SX16(LHU(S0 + 0x20u) - LHU(T0 + 0x20u));
    S5 = MUL_ADD(A0, A0, A1, A1);
    SCALL(F_ATAN2, 2C020);
    if (((V0 - S3) & 0xFFFu) > 0x400u) goto next;
    if (SLT(S5, S1)) {
        S1 = S5;
        S2 = S4;
    }
next:
    S4 += 1u;
    if (S4 < LBU(CHAR_COUNT)) RGOTO(2C01C);
out:
    V0 = S2;
    CHR_CLOSE(0x30u, 6);
    RETURN();
}

enum { C_2C174 = PSX_KCOST(100, 40) };

/* v0 = the nearest character to record a0, or a0's own index. */
PSX_ROUTINE(func_8002C174) {
    PSX_ENTER(func_8002C174);
    BLOCK(2C174);
    T0 = 0x10000000u;
    V0 = LBU(A0 + 0x60u);
    for (T1 = 0u; T1 < LBU(CHAR_COUNT); ++T1) {
        T2 = RECORD(T1);
        if (T2 == A0 || LH(SIDE(T1) + 0x04u) == 0u || LW(T2 + 0x48u) != 0u) continue;
        T3 = SX16(LHU(T2 + 0x18u) - LHU(A0 + 0x18u));
        T4 = SX16(LHU(T2 + 0x20u) - LHU(A0 + 0x20u));
        T5 = MUL_ADD(T3, T3, T4, T4);
        if (SLT(T5, T0)) {
            T0 = T5;
            V0 = T1;
        }
    }
    RETURN();
}
