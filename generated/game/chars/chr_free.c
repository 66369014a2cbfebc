/* The free-movement state handler: walking by the direction bits (with the
 * ramp and the gradual change of walking direction), standing with the
 * idle motion, and the grab, action and turn-away starts that leave the
 * state. Only the entry is a known address; the call returns are synthetic
 * and the charges estimates (../README.md). */
#include "chr.h"


/* x from a routine's entry onward: n guest words of synthetic returns. */
enum {
    C_299B4 = PSX_KCOST(14, 0),
    C_299B8 = PSX_KCOST(12, 2),
    C_299BC = PSX_KCOST(14, 5),
    C_299C0 = PSX_KCOST(8, 1),
    C_299C4 = PSX_KCOST(8, 2),
    C_299C8 = PSX_KCOST(8, 1),
    C_299CC = PSX_KCOST(6, 0),
    C_299D0 = PSX_KCOST(6, 1),
    C_299D4 = PSX_KCOST(8, 1),
    C_299D8 = PSX_KCOST(4, 0),
    C_299DC = PSX_KCOST(20, 4),
    C_299E0 = PSX_KCOST(6, 0),
    C_299E4 = PSX_KCOST(12, 3),
    C_299E8 = PSX_KCOST(4, 0),
    C_299EC = PSX_KCOST(10, 2),
    C_299F0 = PSX_KCOST(16, 6),
    C_299F4 = PSX_KCOST(6, 1),
    C_299F8 = PSX_KCOST(10, 2),
    C_299FC = PSX_KCOST(12, 3),
    C_29A00 = PSX_KCOST(10, 2),
    C_29A04 = PSX_KCOST(6, 1),
    C_29A08 = PSX_KCOST(10, 2),
    C_29A0C = PSX_KCOST(8, 1),
    C_29A10 = PSX_KCOST(14, 3),
    C_29A14 = PSX_KCOST(10, 1),
    C_29A18 = PSX_KCOST(16, 3),
    C_29A1C = PSX_KCOST(6, 1),
    C_29A20 = PSX_KCOST(12, 2),
    C_29A24 = PSX_KCOST(6, 0),
    C_29A28 = PSX_KCOST(10, 1),
    C_29A2C = PSX_KCOST(8, 1),
};

/* s0 = record, s1 = node, s2 = input word, s3 = trigger word, s4 = side
 * entry, s5 = side index, s6 = speed (then the node of the record the
 * grabbed one holds), s7 = heading (then the grabbed record), fp = walking
 * direction (then the record the grabbed one holds). */
PSX_ROUTINE(func_800299B4) {
    PSX_ENTER(func_800299B4);
    BLOCK(299B4);
    FRAME_OPEN(0x38u, 0x10u, 8, 1, 299B4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S5 = LBU(S0 + 0x60u);
    S4 = SIDE(S5);
    A1 = 0u;
    SCALL(F_BOX, 299B8);
    if ((S2 & 0xF000u) == 0u) goto stand;

    /* Walk. */
    A0 = S2;
    SCALL(F_HEADING_OF, 299BC);
    S7 = V0;
    SW(S1 + 0x5Cu, S7, 299BC);
    if (LH(S0 + 0x5Au) != SX16(S7) && (LHU(MASKS + 0x18u + 2u * S5) & S3) != 0u &&
        (LHU(S1 + 0x0Eu) & 0x100u) == 0u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_TURN_AWAY, 299C0);
        goto out;
    }
    A0 = SX16(S7);
    A1 = LH(S0 + 0x5Au);
    A2 = 0x100u;
    SCALL(F_TURN, 299C4);
    SH(S0 + 0x5Au, V0, 299C4);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 299C8);
    T0 = LHU(S1 + 0x0Eu);
    S6 = LHU(S4 + 0x08u);
    A0 = S0;
    if ((T0 & 0x2000u) != 0u) {
        S6 = 0x80u;
        A1 = 0x2Bu;
        SCALL(F_GLOBAL_MOTION, 299CC);
    } else if ((T0 & 0x100u) != 0u) {
        S6 = (uint32_t)((int32_t)SX16(S6) >> 2);
        A1 = 0x22u;
        SCALL(F_GLOBAL_MOTION, 299D0);
        if (LH(S1 + 0x3Cu) == 0u) {
            A0 = 0x1015u;
            SCALL(F_AUDIO, 299D4);
        }
    } else if ((T0 & 0x200u) != 0u) {
        S6 = (uint32_t)((int32_t)(SX16(S6) * 3u) / 2);
        A1 = 0x2Bu;
        SCALL(F_GLOBAL_MOTION, 299D8);
        if ((LBU(S4 + 0x14u) & 7u) == 0u) {
            A0 = S0;
            SCALL(F_EFFECT_AT, 299DC);
        }
    } else {
        A1 = 0u;
        SCALL(F_OWN_MOTION, 299E0);
    }
    WALK_STEP(S6, S7, FP, 299E0, 299E4, 299E8, 299EC, 299F0, 299F4, 299F8);
    goto grab;

stand:
    STAND_IDLE(S4, 0x3Fu, 299FC, 29A00, 29A04);

grab:
    if ((LHU(MASKS + 2u * S5) & S2) == 0u) goto actions;
    SW(S0 + 0x7Cu, 0u, 29A04);
    S7 = 0u;
    if ((LHU(S1 + 0x0Eu) & 0x100u) == 0u) {
        A0 = S0;
        SCALL(F_CHARACTER_NEAR, 29A08);
        S7 = V0;
    }
    if (S7 == 0u) {
        A0 = S0;
        A1 = S2;
        SCALL(F_OBJECT_AHEAD, 29A0C);
        S7 = V0;
        goto start;
    }
    FP = LW(S7 + 0x78u);
    if (FP == 0u || LW(FP + 0x78u) != S7) goto unlinked;
    S6 = LW(FP + 0x54u);
    if (FP < FIRST_OBJECT) {
        A0 = FP;
        A1 = S6;
        A2 = LH(S7 + 0x5Au);
        SCALL(F_LOOSE, 29A10);
        goto unlinked;
    }
    A0 = FP;
    A1 = S6;
    SCALL(F_PLACE_HELD, 29A14);
    SW(FP + 0x70u, 0x800000u, 29A14);
    SW(FP + 0x74u, LH(S7 + 0x5Au), 29A14);
    A0 = LH(S7 + 0x5Au);
    SCALL(F_SINE, 29A18);
    SW(S6 + 0x24u, 0u - (V0 << 11), 29A18);
    A0 = LH(S7 + 0x5Au);
    SCALL(F_COSINE, 29A1C);
    SW(S6 + 0x2Cu, 0u - (V0 << 11), 29A1C);
    SW(S6 + 0x28u, 0xFF800000u, 29A1C);
    SH(S6 + 0x42u, 3u, 29A1C);
unlinked:
    SW(S7 + 0x78u, 0u, 29A1C);
    T0 = LW(S7 + 0x54u);
    SH(T0 + 0x4Au, LHU(T0 + 0x4Au) & 0xFEFFu, 29A1C);
    SH(T0 + 0x42u, 8u, 29A1C);
start:
    if (S7 == 0u) goto actions;
    A0 = S0;
    A1 = S7;
    SCALL(F_FACE, 29A20);
    A0 = S0;
    A1 = 0x1Bu;
    SCALL(F_GLOBAL_MOTION, 29A24);
    SW(S0 + 0x78u, S7, 29A24);
    SH(S1 + 0x42u, 1u, 29A24);
    SH(S1 + 0x50u, 0u, 29A24);
    SH(S1 + 0x44u, 0u, 29A24);
    SH(S1 + 0x4Au, LHU(S1 + 0x4Au) & 0xFDFFu, 29A24);
    goto out;

actions:
    if ((LHU(S1 + 0x0Eu) & 0x100u) != 0u) goto ground;
    A0 = S0;
    if ((LHU(MASKS + 0x10u + 2u * S5) & S2) != 0u || (LHU(S1 + 0x0Eu) & 0x800u) != 0u) {
        SW(S0 + 0x7Cu, 0u, 29A24);
        A1 = 0x26u;
        SCALL(F_GLOBAL_MOTION, 29A28);
        SH(S1 + 0x50u, 10u, 29A28);
        SH(S1 + 0x42u, 7u, 29A28);
        SH(S1 + 0x44u, 0u, 29A28);
    } else if ((LHU(MASKS + 0x18u + 2u * S5) & S3) != 0u) {
        SW(S0 + 0x7Cu, 0u, 29A24);
        A1 = 0x1Bu;
        SCALL(F_GLOBAL_MOTION, 29A2C);
        SH(S1 + 0x42u, 14u, 29A2C);
        SH(S1 + 0x44u, 0u, 29A2C);
    }
ground:
    SH(S1 + 0x1Eu, 0u, 29A2C);
    SW(S0 + 0x1Cu, 0u, 29A2C);
out:
    FRAME_CLOSE(0x38u, 0x10u, 8, 1);
    RETURN();
}
