/* The inverse-square falloff value of the actor action code: size squared
 * times strength over the squared distance plus the size squared, kept to
 * one byte and held between two byte limits. Only the entry is given; the
 * charge is an estimate (../README.md). */
#include "generated/game/objects/objects.h"

enum { /* charges: func_80053A8C */
    C_53A8C = PSX_KCOST(34, 2),
};

/* a0, a1 = distance components, a2 = size, a3 = strength (low bytes),
 * sp+16 = upper limit, sp+20 = lower limit (low bytes): v0 = the value.
 * Both shifts wrap in 32 bits and a zero divisor gives the divide's own
 * results; the lower limit is applied last, so it wins over the upper. */
PSX_ROUTINE(func_80053A8C) {
    PSX_ENTER(func_80053A8C);
    BLOCK(53A8C);
    A2 &= 0xFFu;
    A3 &= 0xFFu;
    MULT(A2, A3);
    MFLO(V0);
    MULT(V0, A2);
    MFLO(V0);
    V0 <<= 12;
    MULT(A0, A0);
    MFLO(A0);
    MULT(A1, A1);
    MFLO(A1);
    MULT(A2, A2);
    MFLO(V1);
    A0 = (A0 + A1 + V1) << 12;
    DIV(V0, A0);
    MFLO(V0);
    V0 &= 0xFFu;
    V1 = LBU(SP + 0x10u);
    if (V1 < V0) V0 = V1;
    V1 = LBU(SP + 0x14u);
    if (V0 < V1) V0 = V1;
    RETURN();
}
