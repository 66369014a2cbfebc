/* The decision steps 0 to 14 of the step table: approach and aim, the
 * repeated presses while an action state lasts, the choices of the steps
 * that follow, the presses in reach, the steering along stored headings and
 * the forwarders. The guest code gives these routines' extents and frames
 * only: call returns have synthetic resume addresses and estimated charges.
 * Each is entered with a0 = decision record, a1 = n. */
#include "ai.h"

#define STATE_OF(n) LH(LW(RECORD_AT(n) + R_NODE) + N_STATE)

/* ---- Step 0 ----------------------------------------------------------------------- */

enum { C_357D8 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_800357D8) {
    PSX_ENTER(func_800357D8);
    EBLOCK(357D8);
    RETURN();
}

/* ---- Steps 1 and 2 ------------------------------------------------------------------ */

/* Approach and aim, then press the first button on a found record: step 1
 * on any, step 2 only on the target read on entry (s3). s0 = decision
 * record, s1 = n, s2 = the character's record. */
#define AIM_STEP(name, e, r1, r2, r3, r4, r5, only_target, press_timer, frame, nsaved) \
    {                                                                                  \
        PSX_ENTER(name);                                                               \
        EBLOCK(e);                                                                     \
        FRAME_OPEN(frame, 0x10u, nsaved, 0, e);                                        \
        S0 = A0;                                                                       \
        S1 = A1;                                                                       \
        S2 = RECORD_AT(S1);                                                            \
        if (only_target) S3 = LW(S0 + D_TARGET);                                       \
        SCALL(F_STEER, r1);                                                            \
        A0 = S2;                                                                       \
        SCALL(F_FOUND_RECORD, r2);                                                     \
        if ((only_target) ? V0 != S3 : V0 == 0u) goto ask;                             \
        SCALL(F_RANDOM, r3);                                                           \
        if ((V0 & 0xFFu) < LBU(S0 + D_LEVEL) && (LBU(S0 + D_FLAGS) & 8u) == 0u)        \
            goto press;                                                                \
    ask:                                                                               \
        A0 = S2;                                                                       \
        A1 = 0u;                                                                       \
        SCALL(F_FREE_OBJECT_NEAR, r4);                                                 \
        if ((only_target) ? V0 != S3 : V0 == 0u) goto check;                           \
    press:                                                                             \
        SH(S0 + D_STEP, 3u, r4);                                                       \
        SH(S0 + D_TIMER, press_timer, r4);                                             \
        PRESS(S0, LHU(BUTTONS_FIRST + 2u * S1), r4);                                   \
    check:                                                                             \
        A0 = S0;                                                                       \
        A1 = S2;                                                                       \
        SCALL(F_THREAT_CHECK, r5);                                                     \
        FRAME_CLOSE(frame, 0x10u, nsaved, 0);                                          \
        RETURN();                                                                      \
    }

enum {
    C_357E0 = PSX_KCOST(14, 0),
    C_357E4 = PSX_KCOST(4, 0),
    C_357E8 = PSX_KCOST(4, 0),
    C_357EC = PSX_KCOST(8, 2),
    C_357F0 = PSX_KCOST(12, 2),
    C_357F4 = PSX_KCOST(8, 4),
    C_358B0 = PSX_KCOST(16, 1),
    C_358B4 = PSX_KCOST(4, 0),
    C_358B8 = PSX_KCOST(4, 0),
    C_358BC = PSX_KCOST(8, 2),
    C_358C0 = PSX_KCOST(12, 2),
    C_358C4 = PSX_KCOST(10, 5),
};

PSX_ROUTINE(func_800357E0)
AIM_STEP(func_800357E0, 357E0, 357E4, 357E8, 357EC, 357F0, 357F4, 0, 45u, 0x20u, 3)

PSX_ROUTINE(func_800358B0)
AIM_STEP(func_800358B0, 358B0, 358B4, 358B8, 358BC, 358C0, 358C4, 1, 30u, 0x28u, 4)

/* ---- Steps 3 and 8 ------------------------------------------------------------------ */

/* Presses while the character's action state is `state`, one each time the
 * counter passes 30. s0 = decision record, s1 = n. */
#define REPEAT_STEP(name, e, r1, state, nsaved, frame, press)                          \
    {                                                                                  \
        PSX_ENTER(name);                                                               \
        EBLOCK(e);                                                                     \
        FRAME_OPEN(frame, 0x10u, nsaved, 0, e);                                        \
        S0 = A0;                                                                       \
        if (nsaved > 1) S1 = A1;                                                       \
        if (STATE_OF(A1) != (state)) {                                                 \
            SH(S0 + D_STEP, 0u, e);                                                    \
            goto out;                                                                  \
        }                                                                              \
        SCALL(F_RANDOM, r1);                                                           \
        T0 = (V0 & 7u) + (uint32_t)((int32_t)((LBU(S0 + D_LEVEL) + 1u) * 15u) >> 8) +  \
             LHU(S0 + D_COUNTER);                                                      \
        SH(S0 + D_COUNTER, T0 & 0xFFFFu, r1);                                          \
        if (SLT(SX16(T0), 30u)) goto out;                                              \
        SH(S0 + D_COUNTER, (T0 - 30u) & 0xFFFFu, r1);                                  \
        press;                                                                         \
    out:                                                                               \
        FRAME_CLOSE(frame, 0x10u, nsaved, 0);                                          \
        RETURN();                                                                      \
    }

enum {
    C_35990 = PSX_KCOST(14, 3),
    C_35994 = PSX_KCOST(18, 4),
    C_35DA0 = PSX_KCOST(12, 3),
    C_35DA4 = PSX_KCOST(18, 3),
};

PSX_ROUTINE(func_80035990)
REPEAT_STEP(func_80035990, 35990, 35994, 1u, 3, 0x28u, PRESS(S0, LHU(BUTTONS_FIRST + 2u * S1), 35994))

/* Step 8 stores the held-button word first. */
PSX_ROUTINE(func_80035DA0)
REPEAT_STEP(func_80035DA0, 35DA0, 35DA4, 9u, 1, 0x18u,
            (SW(S0 + D_HELD, 0xF000u, 35DA4), SW(S0 + D_PRESSED, 0xF000u, 35DA4)))

/* ---- Step 4 ------------------------------------------------------------------------- */

enum {
    C_35A68 = PSX_KCOST(16, 2),
    C_35A6C = PSX_KCOST(14, 4),
    C_35A70 = PSX_KCOST(14, 3),
    C_35A74 = PSX_KCOST(6, 0),
    C_35A78 = PSX_KCOST(6, 0),
};

/* Step 5 with the second button, or step 11 with the third. s0 = decision
 * record, s1 = n, s2 = the related record. */
PSX_ROUTINE(func_80035A68) {
    PSX_ENTER(func_80035A68);
    EBLOCK(35A68);
    FRAME_OPEN(0x30u, 0x10u, 6, 0, 35A68);
    S0 = A0;
    S1 = A1;
    S2 = LW(RECORD_AT(S1) + R_LINK);
    A0 = SIDE_AT(S1);
    SCALL(F_THRESHOLD, 35A6C);
    if (V0 == 0u || S2 < OBJECT_BASE) goto second;
    if (LHU(LW(S2 + R_NODE) + N_FLAGS) & 0x1000u) goto second;
    SCALL(F_RANDOM, 35A70);
    if (SLT(REMS_100(V0), LBU(STEP_CHANCE + LB(SIDE_AT(S1) + 0x15u))) &&
        (LBU(S0 + D_FLAGS) & 0x20u) == 0u) {
        PRESS(S0, LHU(BUTTONS_THIRD + 2u * S1), 35A70);
        A0 = S0;
        A1 = S1;
        SCALL(F_STEER, 35A74);
        SH(S0 + D_STEP, 11u, 35A74);
        SH(S0 + D_TIMER, 1u, 35A74);
        goto out;
    }
second:
    PRESS(S0, LHU(BUTTONS_SECOND + 2u * S1), 35A70);
    A0 = S0;
    A1 = S1;
    SCALL(F_STEER, 35A78);
    SH(S0 + D_STEP, 5u, 35A78);
    SH(S0 + D_TIMER, 24u, 35A78);
out:
    FRAME_CLOSE(0x30u, 0x10u, 6, 0);
    RETURN();
}

/* ---- Steps 5, 6 and 7 --------------------------------------------------------------- */

enum {
    C_35BE8 = PSX_KCOST(24, 6),
    C_35BEC = PSX_KCOST(10, 3),
};

/* The second button while farther than 6000 units; back to step 2 when
 * the action state is not 4. s0 = decision record, s1 = n. */
PSX_ROUTINE(func_80035BE8) {
    PSX_ENTER(func_80035BE8);
    EBLOCK(35BE8);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 35BE8);
    S0 = A0;
    S1 = A1;
    if (SLT(36000000u, GROUND_DISTANCE(RECORD_AT(S1), LW(S0 + D_TARGET))))
        PRESS(S0, LHU(BUTTONS_SECOND + 2u * S1), 35BE8);
    SCALL(F_STEER, 35BEC);
    if (STATE_OF(S1) != 4u) SH(S0 + D_STEP, 2u, 35BEC);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_35CA4 = PSX_KCOST(24, 6),
    C_35CA8 = PSX_KCOST(4, 0),
    C_35CAC = PSX_KCOST(8, 0),
    C_35CB0 = PSX_KCOST(6, 2),
};

/* Approach; near, step 4 or 7 by a draw; then the chase. s0 = decision
 * record, s1 = n. */
PSX_ROUTINE(func_80035CA4) {
    PSX_ENTER(func_80035CA4);
    EBLOCK(35CA4);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 35CA4);
    S0 = A0;
    S1 = A1;
    if (SLT(8999999u, GROUND_DISTANCE(RECORD_AT(S1), LW(S0 + D_TARGET)))) {
        SCALL(F_STEER, 35CA8);
    } else {
        SCALL(F_RANDOM, 35CAC);
        SH(S0 + D_STEP, (V0 & 1u) ? 4u : 7u, 35CAC);
    }
    A0 = S0;
    A1 = S1;
    SCALL(F_CHASE, 35CB0);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_35D60 = PSX_KCOST(8, 0),
    C_35D64 = PSX_KCOST(4, 0),
    C_35D68 = PSX_KCOST(6, 3),
};

PSX_ROUTINE(func_80035D60) {
    PSX_ENTER(func_80035D60);
    EBLOCK(35D60);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 35D60);
    S0 = A0;
    S1 = A1;
    SCALL(F_STEER_AWAY, 35D64);
    A0 = S0;
    A1 = S1;
    SCALL(F_CHASE, 35D68);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Steps 9, 10 and 11 ------------------------------------------------------------- */

enum { C_35E54 = PSX_KCOST(44, 14) };

/* Press while the target is in reach. */
PSX_ROUTINE(func_80035E54) {
    PSX_ENTER(func_80035E54);
    EBLOCK(35E54);
    T0 = RECORD_AT(A1);
    T1 = LW(A0 + D_TARGET);
    T2 = GROUND_DISTANCE(T0, T1);
    T3 = LW(T1 + R_NODE);
    if (T3 == 0u || LH(T3 + N_STATE) == 0u) {
        SH(A0 + D_STEP, 0u, 35E54);
    } else if (LH(T3 + N_STATE) == 6u &&
               (T4 = LW(T3 + 0x60u) + LH(T0 + R_RADIUS), SLT(MUL(T4, T4), T2))) {
        SH(A0 + D_STEP, 0u, 35E54);
    } else {
        SH(A0 + D_TIMER, 1u, 35E54);
        PRESS(A0, LHU(BUTTONS_REACH + 2u * A1), 35E54);
    }
    if (STATE_OF(A1) == 3u) SH(A0 + D_STEP, 0u, 35E54);
    RETURN();
}

enum {
    C_35F30 = PSX_KCOST(24, 8),
    C_35F34 = PSX_KCOST(8, 2),
};

/* A button pair (but in the stamped frame) and the stored heading while the
 * action state is not 0. s0 = decision record. */
PSX_ROUTINE(func_80035F30) {
    PSX_ENTER(func_80035F30);
    EBLOCK(35F30);
    FRAME_OPEN(0x20u, 0x18u, 1, 0, 35F30);
    S0 = A0;
    T0 = LW(RECORD_AT(A1) + R_NODE);
    if (LH(T0 + N_STATE) == 0u) {
        SH(S0 + D_STEP, 0u, 35F30);
        goto out;
    }
    if (LW(FRAME_COUNTER) != LH(S0 + D_COUNTER))
        PRESS(S0, LHU(BUTTONS_FIRST + 2u * A1) | LHU(BUTTONS_SECOND + 2u * A1), 35F30);
    A0 = LH(T0 + 0x5Cu);
    SCALL(F_DIRECTION_BITS, 35F34);
    SW(S0 + D_HELD, LW(S0 + D_HELD) | V0, 35F34);
out:
    FRAME_CLOSE(0x20u, 0x18u, 1, 0);
    RETURN();
}

enum { C_35FD8 = PSX_KCOST(14, 3) };

PSX_ROUTINE(func_80035FD8) {
    PSX_ENTER(func_80035FD8);
    EBLOCK(35FD8);
    T0 = STATE_OF(A1);
    if (T0 == 0u || T0 == 3u)
        SH(A0 + D_STEP, 0u, 35FD8);
    else
        SH(A0 + D_TIMER, 1u, 35FD8);
    RETURN();
}

/* ---- Steps 12 and 13: forwarders ------------------------------------------------------ */

enum {
    C_3601C = PSX_KCOST(8, 0),
    C_36020 = PSX_KCOST(4, 1),
    C_36048 = PSX_KCOST(4, 0),
    C_3604C = PSX_KCOST(4, 1),
};

PSX_ROUTINE(func_8003601C) {
    PSX_ENTER(func_8003601C);
    EBLOCK(3601C);
    FRAME_OPEN(0x18u, 0x10u, 0, 0, 3601C);
    A1 = RECORD_AT(A1);
    SCALL(F_THREAT_CHECK, 36020);
    FRAME_CLOSE(0x18u, 0x10u, 0, 0);
    RETURN();
}

PSX_ROUTINE(func_80036048) {
    PSX_ENTER(func_80036048);
    EBLOCK(36048);
    FRAME_OPEN(0x18u, 0x10u, 0, 0, 36048);
    SCALL(F_CHASE, 3604C);
    FRAME_CLOSE(0x18u, 0x10u, 0, 0);
    RETURN();
}

/* ---- Step 14 ------------------------------------------------------------------------ */

enum {
    C_36068 = PSX_KCOST(22, 6),
    C_3606C = PSX_KCOST(4, 0),
    C_36070 = PSX_KCOST(12, 1),
    C_36074 = PSX_KCOST(6, 1),
};

/* Away from the target, an eighth of a turn to a random side. s0 = decision
 * record, s2 = the character's record, s1 = the heading. */
PSX_ROUTINE(func_80036068) {
    PSX_ENTER(func_80036068);
    EBLOCK(36068);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 36068);
    S0 = A0;
    S2 = RECORD_AT(A1);
    SH(S0 + D_COUNTER, (LHU(S0 + D_COUNTER) - 1u) & 0xFFFFu, 36068);
    if (SLT(0u, LH(S0 + D_COUNTER))) {
        S1 = LHU(LW(S2 + R_NODE) + 0x5Cu);
        goto steer;
    }
    SH(S0 + D_COUNTER, (uint32_t)((int32_t)(256u - LBU(S0 + D_LEVEL)) >> 3), 36068);
    A0 = LW(S0 + D_TARGET);
    A1 = S2;
    SCALL(F_HEADING, 3606C);
    S1 = V0;
    SCALL(F_RANDOM, 36070);
    S1 = (V0 & 1u) ? S1 + 0x200u : S1 - 0x200u;
    SW(LW(S2 + R_NODE) + 0x5Cu, SX16(S1), 36070);
steer:
    A0 = SX16(S1);
    SCALL(F_DIRECTION_BITS, 36074);
    SW(S0 + D_HELD, LW(S0 + D_HELD) | V0, 36074);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}
