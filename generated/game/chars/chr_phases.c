/* The movement-phase handlers: three actions of one shape (wind-up, carried
 * along the heading for a stretch of the motion, wait for its end) and one
 * that input restarts and a countdown ends. Only the entries are known
 * addresses; the call returns are synthetic and the charges estimates
 * (../README.md). */
#include "chr.h"

/* The first shape: wind-up while the frame is at most w, then speed
 * `speed`, moved while the frame is at most m (slowing by 15.0 a move and
 * held off the ground when `lift`), then the wait for the motion's end and
 * motion 0x1B in state 0. s0 = record, s1 = node. */
#define CARRIED_ACTION(w, speed, m, lift, a0, a1, a2, a3)                    \
    CHR_OPEN(0x20u, 2, a0);                                                  \
    S0 = A0;                                                                 \
    S1 = A1;                                                                 \
    V0 = LH(S1 + 0x44u);                                                     \
    V1 = LH(S1 + 0x3Cu);                                                     \
    if (V0 == 0u) {                                                          \
        if (SLT((w), V1)) {                                                  \
            SW(S1 + 0x24u, (speed), a0);                                     \
            SH(S1 + 0x44u, V0 + 1u, a0);                                     \
        }                                                                    \
    } else if (V0 == 1u) {                                                   \
        if (!SLT((m), V1)) {                                                 \
            SCALL(F_MOVE, a1);                                               \
            if (lift) {                                                      \
                SW(S0 + 0x1Cu, 0xFFFFFFFFu, a1);                             \
                SW(S1 + 0x24u, LW(S1 + 0x24u) - 0xF0000u, a1);               \
            }                                                                \
            if (LBU(S0 + 0x6Cu) != 0u) SW(S1 + 0x24u, 0u, a1);               \
        } else {                                                             \
            if (lift) SW(S0 + 0x1Cu, 0u, a1);                                \
            SH(S1 + 0x44u, (lift) ? LHU(S1 + 0x44u) + 1u : V0 + 1u, a1);     \
        }                                                                    \
    } else if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {                          \
        SW(S1 + 0x5Cu, LH(S0 + 0x5Au), a1);                                  \
        A0 = S0;                                                             \
        A1 = 0u;                                                             \
        SCALL(F_BOX, a2);                                                    \
        A0 = S0;                                                             \
        A1 = 0x1Bu;                                                          \
        SCALL(F_GLOBAL_MOTION, a3);                                          \
        SH(S1 + 0x42u, 0u, a3);                                              \
    }                                                                        \
    CHR_CLOSE(0x20u, 2);                                                     \
    RETURN()

enum {
    C_2B184 = PSX_KCOST(24, 4),
    C_2B188 = PSX_KCOST(12, 3),
    C_2B18C = PSX_KCOST(6, 0),
    C_2B190 = PSX_KCOST(10, 2),
};

PSX_ROUTINE(func_8002B184) {
    PSX_ENTER(func_8002B184);
    BLOCK(2B184);
    CARRIED_ACTION(2u, 0x1000000u, 15u, 1, 2B184, 2B188, 2B18C, 2B190);
}

enum {
    C_2B28C = PSX_KCOST(24, 4),
    C_2B290 = PSX_KCOST(12, 3),
    C_2B294 = PSX_KCOST(6, 0),
    C_2B298 = PSX_KCOST(10, 2),
};

PSX_ROUTINE(func_8002B28C) {
    PSX_ENTER(func_8002B28C);
    BLOCK(2B28C);
    CARRIED_ACTION(1u, 0x1000000u, 9u, 1, 2B28C, 2B290, 2B294, 2B298);
}

enum {
    C_2B4D4 = PSX_KCOST(24, 4),
    C_2B4D8 = PSX_KCOST(8, 2),
    C_2B4DC = PSX_KCOST(6, 0),
    C_2B4E0 = PSX_KCOST(10, 2),
};

PSX_ROUTINE(func_8002B4D4) {
    PSX_ENTER(func_8002B4D4);
    BLOCK(2B4D4);
    CARRIED_ACTION(1u, 0xB00000u, 9u, 0, 2B4D4, 2B4D8, 2B4DC, 2B4E0);
}

enum {
    C_2B394 = PSX_KCOST(24, 4),
    C_2B398 = PSX_KCOST(10, 2),
    C_2B39C = PSX_KCOST(8, 1),
    C_2B3A0 = PSX_KCOST(8, 1),
    C_2B3A4 = PSX_KCOST(12, 2),
};

/* Moved along the heading while the frame is at most 0x11; then waits for
 * the motion's end (restarted by a side-mask bit in the trigger word) and
 * counts four updates down to state 0. s0 = record, s1 = node, s2 =
 * trigger word. */
PSX_ROUTINE(func_8002B394) {
    PSX_ENTER(func_8002B394);
    BLOCK(2B394);
    CHR_OPEN(0x20u, 3, 2B394);
    S0 = A0;
    S1 = A1;
    S2 = A3;
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if (!SLT(0x11u, LH(S1 + 0x3Cu))) {
            SCALL(F_MOVE, 2B398);
            SW(S0 + 0x1Cu, 0xFFFFFFFFu, 2B398);
            if (LBU(S0 + 0x6Cu) != 0u) SW(S1 + 0x24u, 0u, 2B398);
        } else {
            SW(S0 + 0x1Cu, 0u, 2B398);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2B398);
        }
    } else if (V0 == 1u) {
        if ((LHU(MASKS + 0x18u + 2u * LBU(S0 + 0x60u)) & S2) != 0u) {
            A0 = S0;
            A1 = 0u;
            SCALL(F_SET_FRAME, 2B39C);
            SW(S1 + 0x24u, 0xB00000u, 2B39C);
            SH(S1 + 0x44u, 0u, 2B39C);
        } else if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
            A0 = S0;
            A1 = 0u;
            SCALL(F_BOX, 2B3A0);
            SW(S1 + 0x5Cu, LH(S0 + 0x5Au), 2B3A0);
            A0 = S0;
            A1 = 0x1Bu;
            SCALL(F_GLOBAL_MOTION, 2B3A4);
            SH(S1 + 0x50u, 4u, 2B3A4);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2B3A4);
        }
    } else {
        SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2B3A4);
        if (LHU(S1 + 0x50u) == 0u) SH(S1 + 0x42u, 0u, 2B3A4);
    }
    CHR_CLOSE(0x20u, 3);
    RETURN();
}
