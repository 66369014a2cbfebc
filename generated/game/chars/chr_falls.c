/* The tumbling flight, the tilted fall, the step-up after a fall and the
 * turn in place. Only the entries are known addresses; the call returns
 * are synthetic and the charges estimates (../README.md). */
#include "chr.h"


enum {
    C_2CDF8 = PSX_KCOST(10, 0),
    C_2CDFC = PSX_KCOST(14, 2),
    C_2CE00 = PSX_KCOST(6, 1),
    C_2CE04 = PSX_KCOST(6, 1),
    C_2CE08 = PSX_KCOST(4, 0),
    C_2CE0C = PSX_KCOST(6, 2),
};

/* Spins about z while it flies; on the ground an effect and a hit with no
 * attacker. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002CDF8) {
    PSX_ENTER(func_8002CDF8);
    BLOCK(2CDF8);
    CHR_OPEN(0x20u, 2, 2CDF8);
    S0 = A0;
    S1 = A1;
    A1 = 0u;
    SCALL(F_BOX, 2CDFC);
    SH(S0 + 0x64u, (uint32_t)((int32_t)LH(S0 + 0x66u) >> 1), 2CDFC);
    SH(S0 + 0x5Cu, LHU(S0 + 0x5Cu) + 0x200u, 2CDFC);
    A0 = S0;
    A1 = S1;
    SCALL(F_MOVE, 2CE00);
    if (SLT(LH(S1 + 0x1Eu), 0u)) goto matrix;
    A0 = S0;
    SCALL(F_EFFECT_AT, 2CE04);
    A0 = 0u;
    A1 = LBU(S0 + 0x60u);
    SCALL(F_HIT, 2CE08);
matrix:
    REBUILD_MATRIX(2CE0C);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum {
    C_2CF08 = PSX_KCOST(10, 0),
    C_2CF0C = PSX_KCOST(18, 3),
    C_2CF10 = PSX_KCOST(6, 0),
    C_2CF14 = PSX_KCOST(14, 2),
    C_2CF18 = PSX_KCOST(6, 2),
};

/* Falls tilted; on landing the tilt undone, the node's heading taken, state
 * 6 at phase 1 on motion 29 with a count of 8 and an effect. s0 = record,
 * s1 = node. */
PSX_ROUTINE(func_8002CF08) {
    PSX_ENTER(func_8002CF08);
    BLOCK(2CF08);
    CHR_OPEN(0x20u, 2, 2CF08);
    S0 = A0;
    S1 = A1;
    SCALL(F_MOVE, 2CF0C);
    if (SLT(LW(S1 + 0x1Cu), 0u)) goto matrix;
    SW(S1 + 0x1Cu, 0u, 2CF0C);
    SH(S0 + 0x5Cu, 0u, 2CF0C);
    SH(S0 + 0x58u, 0u, 2CF0C);
    SH(S0 + 0x5Au, LHU(S1 + 0x5Cu), 2CF0C);
    A0 = S0;
    A1 = 29u;
    SCALL(F_GLOBAL_MOTION, 2CF10);
    SH(S1 + 0x50u, 8u, 2CF10);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2CF10);
    A0 = S0;
    SCALL(F_EFFECT_AT, 2CF14);
    SH(S1 + 0x42u, 6u, 2CF14);
    SH(S1 + 0x44u, 1u, 2CF14);
matrix:
    REBUILD_MATRIX(2CF18);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum {
    C_2CFA0 = PSX_KCOST(12, 1),
    C_2CFA4 = PSX_KCOST(10, 2),
    C_2CFA8 = PSX_KCOST(16, 3),
    C_2CFAC = PSX_KCOST(14, 1),
};

/* At the motion's end a step of 600 along the node's heading into state 6
 * at phase 1 on motion 32 with a count of 8. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002CFA0) {
    PSX_ENTER(func_8002CFA0);
    BLOCK(2CFA0);
    CHR_OPEN(0x20u, 2, 2CFA0);
    S0 = A0;
    S1 = A1;
    if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto out;
    A0 = LH(S1 + 0x5Cu);
    SCALL(F_SINE, 2CFA4);
    SH(S1 + 0x1Au, LHU(S1 + 0x1Au) + FIX12(V0 * 600u), 2CFA4);
    A0 = LH(S1 + 0x5Cu);
    SCALL(F_COSINE, 2CFA8);
    SH(S1 + 0x22u, LHU(S1 + 0x22u) + FIX12(V0 * 600u), 2CFA8);
    SW(S0 + 0x18u, LH(S1 + 0x1Au), 2CFA8);
    SW(S0 + 0x20u, LH(S1 + 0x22u), 2CFA8);
    A0 = S0;
    A1 = 32u;
    SCALL(F_GLOBAL_MOTION, 2CFAC);
    SH(S1 + 0x50u, 8u, 2CFAC);
    SH(S1 + 0x42u, 6u, 2CFAC);
    SH(S1 + 0x44u, 1u, 2CFAC);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2CFAC);
out:
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum {
    C_2D894 = PSX_KCOST(14, 2),
    C_2D898 = PSX_KCOST(6, 0),
    C_2D89C = PSX_KCOST(6, 1),
    C_2D8A0 = PSX_KCOST(4, 0),
};

/* Turns toward the node's heading by 0x100 an update; at the motion's end
 * motion 27 and state 0. s0 = record, s1 = node. */
PSX_ROUTINE(func_8002D894) {
    PSX_ENTER(func_8002D894);
    BLOCK(2D894);
    CHR_OPEN(0x20u, 2, 2D894);
    S0 = A0;
    S1 = A1;
    A0 = LH(S1 + 0x5Cu);
    A1 = LH(S0 + 0x5Au);
    A2 = 0x100u;
    SCALL(F_TURN, 2D898);
    SH(S0 + 0x5Au, V0, 2D898);
    REBUILD_MATRIX(2D89C);
    if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto out;
    A0 = S0;
    A1 = 27u;
    SCALL(F_GLOBAL_MOTION, 2D8A0);
    SH(S1 + 0x42u, 0u, 2D8A0);
out:
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
