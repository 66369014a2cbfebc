/* The held walk: a character holding another record turns, walks slowed
 * by the record's weight, and, once the grab button has been let go,
 * starts the throw charge, the special action, or the slam or object
 * action. Only the entry is a known address; the call returns are
 * synthetic and the charges estimates (../README.md). */
#include "chr.h"

enum {
    C_2A3C8 = PSX_KCOST(14, 0),
    C_2A3CC = PSX_KCOST(24, 6),
    C_2A3D0 = PSX_KCOST(12, 2),
    C_2A3D4 = PSX_KCOST(6, 0),
    C_2A3D8 = PSX_KCOST(6, 0),
    C_2A3DC = PSX_KCOST(10, 2),
    C_2A3E0 = PSX_KCOST(6, 0),
    C_2A3E4 = PSX_KCOST(6, 0),
    C_2A3E8 = PSX_KCOST(12, 1),
    C_2A3EC = PSX_KCOST(10, 2),
    C_2A3F0 = PSX_KCOST(40, 10),
    C_2A3F4 = PSX_KCOST(6, 1),
    C_2A3F8 = PSX_KCOST(10, 2),
    C_2A3FC = PSX_KCOST(12, 3),
    C_2A400 = PSX_KCOST(10, 2),
    C_2A404 = PSX_KCOST(6, 1),
    C_2A408 = PSX_KCOST(10, 2),
    C_2A40C = PSX_KCOST(16, 4),
    C_2A410 = PSX_KCOST(10, 2),
    C_2A414 = PSX_KCOST(12, 3),
    C_2A418 = PSX_KCOST(10, 2),
    C_2A41C = PSX_KCOST(8, 1),
    C_2A420 = PSX_KCOST(10, 2),
    C_2A424 = PSX_KCOST(6, 0),
};

/* The slam of a held character (state 12 on motion 6) or the object
 * action (state 19). */
#define SLAM_OR_OBJECT(at)                     \
    do {                                       \
        if (S6 < FIRST_OBJECT) {               \
            A0 = S0;                           \
            A1 = 6u;                           \
            SCALL(F_GLOBAL_MOTION, at);        \
            SH(S1 + 0x42u, 12u, at);           \
            SH(S1 + 0x44u, 0u, at);            \
        } else {                               \
            SH(S1 + 0x42u, 19u, at);           \
        }                                      \
    } while (0)

/* s0 = record, s1 = node, s2 = input word, s3 = side index, s4 = side
 * entry, s5 = weight entry, s6 = linked record, s7 = heading, fp = speed
 * (then the walking direction in the step). */
PSX_ROUTINE(func_8002A3C8) {
    PSX_ENTER(func_8002A3C8);
    BLOCK(2A3C8);
    FRAME_OPEN(0x38u, 0x10u, 8, 1, 2A3C8);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = LBU(S0 + 0x60u);
    S4 = SIDE(S3);
    A1 = 0u;
    SCALL(F_BOX, 2A3CC);
    if ((LHU(MASKS + 2u * S3) & S2) == 0u) SH(S1 + 0x4Au, LHU(S1 + 0x4Au) | 0x200u, 2A3CC);
    S6 = LW(S0 + 0x78u);
    S5 = S6 < FIRST_OBJECT ? SIDE(LBU(S6 + 0x60u)) : OBJECT_SIDES + (LBU(S6 + 0x60u) << 2);
    A0 = S2;
    SCALL(F_HEADING_OF, 2A3D0);
    S7 = V0;
    if ((LHU(S1 + 0x0Eu) & 0x100u) != 0u) {
        if (!SLT(SX16(S7), 0u)) {
            SW(S1 + 0x5Cu, SX16(S7), 2A3D0);
            A0 = S7;
            A1 = LH(S0 + 0x5Au);
            A2 = 0x40u;
            SCALL(F_TURN, 2A3D4);
            SH(S0 + 0x5Au, V0, 2A3D4);
            A0 = S0 + 0x58u;
            A1 = S0 + 0x04u;
            SCALL(F_MATRIX, 2A3D8);
        }
        A0 = S0;
        A1 = 7u;
        SCALL(F_GLOBAL_MOTION, 2A3DC);
        goto actions;
    }
    if (SLT(SX16(S7), 0u)) {
        A0 = LW(S1 + 0x5Cu);
        A1 = LH(S0 + 0x5Au);
        A2 = 0x80u;
        SCALL(F_TURN, 2A3E0);
        SH(S0 + 0x5Au, V0, 2A3E0);
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 2A3E4);
        A0 = S0;
        A1 = 8u;
        SCALL(F_GLOBAL_MOTION, 2A3E8);
        SW(S0 + 0x7Cu, 0u, 2A3E8);
        goto actions;
    }
    A0 = S0;
    A1 = 1u;
    SCALL(F_GLOBAL_MOTION, 2A3EC);
    SW(S1 + 0x5Cu, S7, 2A3EC);
    A0 = S7;
    A1 = LH(S0 + 0x5Au);
    A2 = 0x80u;
    SCALL(F_TURN, 2A3F0);
    SH(S0 + 0x5Au, V0, 2A3F0);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2A3F4);
    T0 = LHU(S5) << 12;
    T1 = LHU(S4 + 0x0Au) << 2;
    T2 = DIV_CHECKED(T0, T1);
    T3 = MUL(LHU(S4 + 0x08u), 0x1000u - T2);
    FP = FIX12(T3);
    if (SLT(SX16(FP), 0x28u)) FP = 0x28u;
    T0 = LHU(S1 + 0x0Eu);
    if ((T0 & 0x2000u) != 0u) {
        FP = 0x80u;
    } else if ((T0 & 0x200u) != 0u) {
        FP = (uint32_t)((int32_t)(SX16(FP) * 3u) / 2);
        if ((LBU(S4 + 0x14u) & 7u) == 0u) {
            A0 = S0;
            SCALL(F_EFFECT_AT, 2A3F8);
        }
    }
    /* The speed moves to s5 for the step (the weight entry is done with). */
    S5 = FP;
    WALK_STEP(S5, S7, FP, 2A3F8, 2A3FC, 2A400, 2A404, 2A408, 2A40C, 2A410);

actions:
    if ((LHU(S1 + 0x4Au) & 0x200u) == 0u) goto ground;
    if ((LHU(MASKS + 0x08u + 2u * S3) & S2) != 0u) {
        if ((LHU(MASKS + 2u * S3) & S2) != 0u && ((LBU(PRESS_SWITCHES) >> (S3 & 31u)) & 1u) != 0u) {
            SLAM_OR_OBJECT(2A414);
            goto ground;
        }
        A0 = S0;
        A1 = 0u;
        SCALL(F_GLOBAL_MOTION, 2A418);
        SW(S0 + 0x7Cu, 0u, 2A418);
        SH(S1 + 0x50u, 0u, 2A418);
        SH(S1 + 0x42u, 4u, 2A418);
    } else if ((LHU(MASKS + 0x28u + 2u * S3) & S2) != 0u) {
        SW(S0 + 0x7Cu, 0u, 2A418);
        A0 = S0;
        SCALL(F_SPECIAL, 2A41C);
        if (V0 == 0xFFFFFFFFu) {
            SW(S0 + 0x7Cu, 0u, 2A41C);
            SH(S1 + 0x50u, 0u, 2A41C);
            SH(S1 + 0x42u, 4u, 2A41C);
        }
    } else if ((LHU(MASKS + 0x20u + 2u * S3) & S2) != 0u) {
        A0 = S0;
        A1 = 0u;
        SCALL(F_GLOBAL_MOTION, 2A420);
        SW(S0 + 0x7Cu, 0u, 2A420);
        SH(S1 + 0x50u, 0xFFFFu, 2A420);
        SH(S1 + 0x42u, 4u, 2A420);
    } else if ((LHU(MASKS + 0x30u + 2u * S3) & S2) != 0u) {
        SLAM_OR_OBJECT(2A424);
    }
ground:
    SH(S1 + 0x1Eu, 0u, 2A424);
    SW(S0 + 0x1Cu, 0u, 2A424);
    FRAME_CLOSE(0x38u, 0x10u, 8, 1);
    RETURN();
}
