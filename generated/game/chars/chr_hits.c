/* A hit on a character: the attacker's owner credited, the held record let
 * go, the victim turned and pushed away from the attacker with its hit
 * motion, the damage taken and the hit state entered; the two launching
 * variants; and the release of a held record beside its holder. Only the
 * entries are known addresses; the call returns are synthetic and the
 * charges estimates (../README.md). */
#include "chr.h"

#define HIT_COUNTERS 0x800DCCE8u

enum {
    C_2C2F8 = PSX_KCOST(30, 6),
    C_2C2FC = PSX_KCOST(8, 1),
    C_2C300 = PSX_KCOST(4, 0),
    C_2C304 = PSX_KCOST(14, 3),
    C_2C308 = PSX_KCOST(30, 4),
    C_2C30C = PSX_KCOST(8, 1),
    C_2C310 = PSX_KCOST(4, 0),
    C_2C314 = PSX_KCOST(4, 0),
    C_2C318 = PSX_KCOST(20, 6),
    C_2C31C = PSX_KCOST(30, 8),
    C_2C320 = PSX_KCOST(6, 2),
};

/* Hit from record a0 (or none) on character a1. s0 = attacker, s1 =
 * index, s2 = victim record, s3 = side entry, s4 = first part node, s5 =
 * hit motion. */
PSX_ROUTINE(func_8002C2F8) {
    PSX_ENTER(func_8002C2F8);
    BLOCK(2C2F8);
    CHR_OPEN(0x30u, 6, 2C2F8);
    S0 = A0;
    S1 = A1;
    S2 = RECORD(S1);
    S3 = SIDE(S1);
    S4 = LW(S2 + 0x54u);
    if (S0 != 0u) {
        V1 = LBU(S0 + 0x6Eu) - 1u;
        if (V1 <= 3u && LBU(HIT_COUNTERS + V1) <= 98u)
            SB(HIT_COUNTERS + V1, LBU(HIT_COUNTERS + V1) + 1u, 2C2F8);
    }
    A0 = S2;
    SCALL(F_LET_GO, 2C2FC);
    if (LB(S3 + 0x15u) == 14u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_MODE14_HIT, 2C300);
        goto out;
    }
    if (S0 != 0u) {
        A0 = LW(S2 + 0x18u) - LW(S0 + 0x18u);
        A1 = LW(S2 + 0x20u) - LW(S0 + 0x20u);
        SCALL(F_ATAN2, 2C304);
        V1 = (LHU(S2 + 0x5Au) - V0) & 0xFFFu;
    } else {
        V0 = LHU(S4 + 0x5Cu) + 0x800u;
        V1 = 0x800u;
    }
    if (V1 - 0x401u <= 0x7FFu) {
        SH(S2 + 0x5Au, (V0 + 0x800u) & 0xFFFu, 2C304);
        SW(S4 + 0x24u, 0x01000000u, 2C304);
        SH(S4 + 0x52u, 0x0109u, 2C304);
        S5 = 0x1Fu;
    } else {
        SH(S2 + 0x5Au, V0 & 0xFFFu, 2C304);
        SW(S4 + 0x24u, 0xFF000000u, 2C304);
        SH(S4 + 0x52u, 0x000Au, 2C304);
        S5 = 0x1Cu;
    }
    if (SLT(LW(S4 + 0x1Cu), 0u)) SW(S4 + 0x24u, SLT(0u, LW(S4 + 0x24u)) ? 0x00800000u : 0xFF800000u, 2C304);
    SH(S2 + 0x5Cu, 0u, 2C304);
    SH(S2 + 0x58u, 0u, 2C304);
    A0 = S2 + 0x58u;
    A1 = S2 + 0x04u;
    SCALL(F_MATRIX, 2C308);
    SW(S4 + 0x5Cu, LH(S2 + 0x5Au), 2C308);
    A0 = S2;
    A1 = S5;
    SCALL(F_GLOBAL_MOTION, 2C30C);
    A0 = S2;
    A1 = 0u;
    SCALL(F_SET_FRAME, 2C310);
    A0 = S2;
    A1 = 2u;
    SCALL(F_BOX, 2C314);
    A1 = 20u;
    if (S0 >= FIRST_OBJECT) A1 = LHU(OBJECT_SIDES + 2u + (LBU(S0 + 0x60u) << 2));
    if (LH(S4 + 0x42u) == 6u) A1 -= (uint32_t)((int32_t)(A1 << 16) >> 18);
    A1 = SX16(A1);
    A0 = S1;
    SCALL(F_DAMAGE, 2C318);
    SB(S2 + 0x6Du, 0u, 2C318);
    SH(S4 + 0x50u, 8u, 2C318);
    SH(S4 + 0x42u, 6u, 2C318);
    SH(S4 + 0x44u, 0u, 2C318);
    SH(S4 + 0x0Eu, LHU(S4 + 0x0Eu) | 2u, 2C318);
    SH(S4 + 0x4Au, LHU(S4 + 0x4Au) & 0xFEFFu, 2C318);
    SH(S3 + 0x0Eu, LHU(S3 + 0x0Eu) + 1000u, 2C318);
    A0 = LHU(HIT_SOUNDS + (LB(S3 + 0x15u) << 1));
    SCALL(F_AUDIO, 2C31C);
out:
    CHR_CLOSE(0x30u, 6);
    RETURN();
}

enum {
    C_2C59C = PSX_KCOST(14, 3),
    C_2C5A0 = PSX_KCOST(22, 5),
};

/* Holder a0 lets go of the record it holds: placed beside it, lifted to
 * its carrying height, released (state 10 for a character, 3 for an
 * object); a link that no longer points back is only cleared. s0 =
 * holder, s1 = held record, s2 = its node. */
PSX_ROUTINE(func_8002C59C) {
    PSX_ENTER(func_8002C59C);
    BLOCK(2C59C);
    CHR_OPEN(0x20u, 3, 2C59C);
    S0 = A0;
    LET_GO(S0, S1, S2, 2C59C, 2C5A0);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

enum {
    C_2C654 = PSX_KCOST(18, 3),
    C_2C658 = PSX_KCOST(5, 2),
};

/* A grounded victim lifted off the ground, the launch speed given, then
 * the hit. s0 = the victim's node. */
PSX_ROUTINE(func_8002C654) {
    PSX_ENTER(func_8002C654);
    BLOCK(2C654);
    CHR_OPEN(0x18u, 1, 2C654);
    LIFT_AND_HIT(S0, 0xFF580000u, 2C654, 2C658);
    CHR_CLOSE(0x18u, 1);
    RETURN();
}

enum {
    C_2C6A8 = PSX_KCOST(18, 3),
    C_2C6AC = PSX_KCOST(8, 3),
};

/* The harder launch: the push speed doubled after the hit. */
PSX_ROUTINE(func_8002C6A8) {
    PSX_ENTER(func_8002C6A8);
    BLOCK(2C6A8);
    CHR_OPEN(0x18u, 1, 2C6A8);
    LIFT_AND_HIT(S0, 0xFF3C0000u, 2C6A8, 2C6AC);
    SW(S0 + 0x24u, LW(S0 + 0x24u) << 1, 2C6AC);
    CHR_CLOSE(0x18u, 1);
    RETURN();
}
