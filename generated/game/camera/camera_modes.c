/* The camera mode handlers: the framing of the characters in play (modes 1
 * and 2), the eased, fixed, cycling, turning, behind, framing-two and
 * closing-in views. The guest code gives these routines' extents and
 * frames only: call returns and loop heads have synthetic resume addresses
 * and estimated charges. Each is entered with a0 = the camera block. */
#include "camera.h"

/* One eased field: the call that moves the block's field (a0 its signed
 * low half) toward goal by at most step, returning to x, and the result
 * stored back sign-extended. base names the camera block's register. */
#define EASE(base, field, goal, step, x)            \
    A0 = LH((base) + (field));                      \
    A1 = SX16(goal);                                \
    A2 = (step);                                    \
    SCALL(F_STEP_TOWARD, x);                        \
    SW((base) + (field), SX16(V0), x)

/* ---- Framing ---------------------------------------------------------------------- */

enum {
    C_34C20 = PSX_KCOST(24, 2),
    C_34C24 = PSX_KCOST(22, 6),
    C_34C28 = PSX_KCOST(60, 4),
    C_34C2C = PSX_KCOST(40, 2),
    C_34C30 = PSX_KCOST(10, 1),
    C_34C34 = PSX_KCOST(8, 1),
    C_34C38 = PSX_KCOST(8, 1),
    C_34C3C = PSX_KCOST(10, 1),
    C_34C40 = PSX_KCOST(6, 0),
};

/* s5 = camera block; the scan: s0/s1 = min/max x, s2/s3 = min/max z,
 * s4 = i; then s0 = pitch goal, s1 = centre z, s2 = level, s3 = z goal,
 * s4 = distance goal. */
PSX_ROUTINE(func_80034C20) {
    PSX_ENTER(func_80034C20);
    EBLOCK(34C20);
    FRAME_OPEN(0x38u, 0x18u, 6, 0, 34C20);
    S5 = A0;
    if (LW(STAGE_FLAGS) & 4u) {
        S0 = S1 = S2 = S3 = 0u;
    } else {
        S0 = S2 = 7500u;
        S1 = S3 = (uint32_t)-7500;
    }
    S4 = 0u;
    SBLOCK(34C24);
    if (!SLT(S4, LBU(ROUND_COUNT))) goto centre;
    if (LH(SIDE_AT(S4) + 6u) != 0u && LW(RECORD_AT(S4) + R_PARENT) == 0u) {
        T0 = LW(RECORD_AT(S4) + R_X);
        if (SLT(S1, T0)) S1 = T0;
        if (SLT(T0, S0)) S0 = T0;
        T0 = LW(RECORD_AT(S4) + R_Z);
        if (SLT(S3, T0)) S3 = T0;
        if (SLT(T0, S2)) S2 = T0;
    }
    S4 += 1u;
    RGOTO(34C24);
centre:
    /* Centre clamped to the middle of the stage, and the zoom level 2..5
     * from the rectangle's span. */
    T0 = (uint32_t)((int32_t)(S0 + S1) >> 1);
    T1 = (uint32_t)((int32_t)(S2 + S3) >> 1);
    T2 = (LW(STAGE_FLAGS) & 1u) ? 3500u : 3000u;
    if (SLT(T2, T0))
        T0 = T2;
    else if (SLT(T0, 0u - T2))
        T0 = 0u - T2;
    if (SLT(3500u, T1))
        T1 = 3500u;
    else if (SLT(T1, (uint32_t)-3500))
        T1 = (uint32_t)-3500;
    T3 = (S3 - S2) + 2u * (S1 - S0);
    T3 = DIVS_4800(T3 + (T1 == (uint32_t)-3500 ? 8400u : 3600u));
    if (SLT(T3, 2u))
        T3 = 2u;
    else if (!SLT(T3, 6u))
        T3 = 5u;
    S1 = T1;
    S2 = T3;
    EASE(S5, CB_TARGET_X, T0, 80u, 34C28);
    if (LBU(CAMERA_MODE) == 1u) {
        S4 = 2800u * S2;
        S0 = DIVS_360(S2 * 32768u) + 45u;
        S3 = S1;
    } else {
        S4 = 3600u * S2 + 800u;
        S0 = DIVS_360(S2 * 16384u) + 455u;
        S3 = S1 - 200u * S2;
    }
    EASE(S5, CB_TARGET_Z, S3, 80u, 34C2C);
    if (SLT(S4, 3600u)) S4 = 3600u;
    EASE(S5, CB_DISTANCE, S4, 192u, 34C30);
    EASE(S5, CB_YAW, 0u, 64u, 34C34);
    EASE(S5, CB_PITCH, S0, 8u, 34C38);
    EASE(S5, CB_TARGET_Y, 128u * S2 - 512u, 16u, 34C3C);
    FRAME_CLOSE(0x38u, 0x18u, 6, 0);
    RETURN();
}

/* ---- Eased and fixed views ------------------------------------------------------------ */

enum {
    C_34FB8 = PSX_KCOST(8, 1),
    C_34FBC = PSX_KCOST(8, 1),
    C_34FC0 = PSX_KCOST(8, 1),
    C_34FC4 = PSX_KCOST(8, 1),
    C_34FC8 = PSX_KCOST(8, 1),
    C_34FCC = PSX_KCOST(8, 1),
    C_34FD0 = PSX_KCOST(6, 2),
};

/* s0 = camera block. */
PSX_ROUTINE(func_80034FB8) {
    PSX_ENTER(func_80034FB8);
    EBLOCK(34FB8);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 34FB8);
    S0 = A0;
    EASE(S0, CB_TARGET_X, 0u, 80u, 34FBC);
    EASE(S0, CB_TARGET_Z, (uint32_t)-2000, 80u, 34FC0);
    EASE(S0, CB_DISTANCE, 16800u, 192u, 34FC4);
    EASE(S0, CB_YAW, 0u, 64u, 34FC8);
    EASE(S0, CB_PITCH, 512u, 8u, 34FCC);
    EASE(S0, CB_TARGET_Y, 128u, 16u, 34FD0);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum { C_35084 = PSX_KCOST(9, 0) };

PSX_ROUTINE(func_80035084) {
    PSX_ENTER(func_80035084);
    EBLOCK(35084);
    SW(A0 + CB_DISTANCE, 14000u, 35084);
    SW(A0 + CB_PITCH, 256u, 35084);
    SW(A0 + CB_TARGET_X, 0u, 35084);
    SW(A0 + CB_TARGET_Z, 0u, 35084);
    SW(A0 + CB_TARGET_Y, (uint32_t)-1000, 35084);
    RETURN();
}

/* ---- Cycling view --------------------------------------------------------------------- */

enum { C_350A8 = PSX_KCOST(60, 18) };

/* The first character in play from (running count >> 7) & 3 on, or what
 * it holds; a new subject toggles distance and pitch. */
PSX_ROUTINE(func_800350A8) {
    PSX_ENTER(func_800350A8);
    EBLOCK(350A8);
    T0 = LW(RUNNING_COUNT) >> 7;
    T1 = 0u;
    T2 = 4u; /* none found */
    for (; T1 < 4u; ++T1) {
        if (LH(SIDE_AT((T0 + T1) & 3u) + 4u) != 0u) {
            T2 = (T0 + T1) & 3u;
            break;
        }
    }
    if (T2 == 4u) {
        T3 = LW(A0 + CB_HANDLER);
    } else {
        T3 = RECORD_AT(T2);
        if (LW(T3 + R_PARENT) != 0u) {
            T3 = RECORD_AT(LBU(LW(T3 + R_LINK) + R_NUMBER));
        } else if (LW(A0 + CB_HANDLER) != T3) {
            SW(A0 + CB_HANDLER, T3, 350A8);
            SW(A0 + CB_YAW, 0u - LH(T3 + R_HEADING), 350A8);
            SW(A0 + CB_DISTANCE, LW(A0 + CB_DISTANCE) == 0xE00u ? 0x1800u : 0xE00u, 350A8);
            SW(A0 + CB_PITCH, LW(A0 + CB_PITCH) == 0u ? 256u : 0u, 350A8);
        }
    }
    SW(A0 + CB_TARGET_Y, (uint32_t)-512, 350A8);
    SW(A0 + CB_TARGET_X, LW(T3 + R_X), 350A8);
    SW(A0 + CB_YAW, (LW(A0 + CB_YAW) + 2u) & 0xFFFu, 350A8);
    SW(A0 + CB_TARGET_Z, LW(T3 + R_Z), 350A8);
    RETURN();
}

/* ---- Turning view --------------------------------------------------------------------- */

enum {
    C_351C4 = PSX_KCOST(8, 1),
    C_351C8 = PSX_KCOST(3, 1),
};

PSX_ROUTINE(func_800351C4) {
    PSX_ENTER(func_800351C4);
    EBLOCK(351C4);
    FRAME_OPEN(0x18u, 0x10u, 0, 0, 351C4);
    SW(A0 + CB_YAW, (LW(A0 + CB_YAW) + 5u) & 0xFFFu, 351C4);
    SCALL(F_FRAMING, 351C8);
    FRAME_CLOSE(0x18u, 0x10u, 0, 0);
    RETURN();
}

/* ---- Behind character 1 --------------------------------------------------------------- */

enum {
    C_351F4 = PSX_KCOST(24, 6),
    C_351F8 = PSX_KCOST(12, 4),
};

/* s0 = camera block. */
PSX_ROUTINE(func_800351F4) {
    PSX_ENTER(func_800351F4);
    EBLOCK(351F4);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 351F4);
    S0 = A0;
    T0 = RECORD_AT(1u);
    SW(S0 + CB_TARGET_X, LW(T0 + R_X), 351F4);
    SW(S0 + CB_TARGET_Y, LW(T0 + R_Y) - 896u, 351F4);
    SW(S0 + CB_DISTANCE, 2560u, 351F4);
    SW(S0 + CB_TARGET_Z, LW(T0 + R_Z), 351F4);
    SW(S0 + CB_YAW, (0u - LH(T0 + R_HEADING)) & 0xFFFu, 351F4);
    A0 = LW(T0 + R_Y);
    A1 = LW(S0 + CB_DISTANCE);
    SCALL(F_ATAN2, 351F8);
    SW(S0 + CB_PITCH, V0, 351F8);
    T0 = LW(RECORD_AT(1u) + R_Y);
    SW(S0 + CB_DISTANCE, LW(S0 + CB_DISTANCE) - (uint32_t)((int32_t)(T0 + (T0 >> 31)) >> 1), 351F8);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- Framing characters 0 and 1 ------------------------------------------------------- */

enum {
    C_3529C = PSX_KCOST(16, 4),
    C_352A0 = PSX_KCOST(30, 8),
    C_352A4 = PSX_KCOST(6, 1),
    C_352A8 = PSX_KCOST(8, 2),
};

/* s0 = camera block. */
PSX_ROUTINE(func_8003529C) {
    PSX_ENTER(func_8003529C);
    EBLOCK(3529C);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 3529C);
    S0 = A0;
    SW(S0 + CB_TARGET_Y, (uint32_t)-1280, 3529C);
    SW(S0 + CB_TARGET_X, LW(RECORD_AT(0u) + R_X), 3529C);
    SW(S0 + CB_TARGET_Z, LW(RECORD_AT(0u) + R_Z), 3529C);
    A0 = RECORD_AT(1u);
    A1 = RECORD_AT(0u);
    SCALL(F_HEADING, 352A0);
    SW(S0 + CB_YAW, 0u - SX16(V0), 352A0);
    SW(S0 + CB_DISTANCE, 3072u, 352A0);
    T0 = LW(RECORD_AT(0u) + R_Z) - LW(RECORD_AT(1u) + R_Z);
    T1 = LW(RECORD_AT(1u) + R_X) - LW(RECORD_AT(0u) + R_X);
    A0 = MUL_ADD(T0, T0, T1, T1);
    SCALL(F_SQRT, 352A4);
    A1 = V0;
    A0 = LW(RECORD_AT(1u) + R_Y);
    SCALL(F_ATAN2, 352A8);
    SW(S0 + CB_PITCH, V0, 352A8);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- Closing in on character 0 -------------------------------------------------------- */

enum { C_35360 = PSX_KCOST(34, 10) };

PSX_ROUTINE(func_80035360) {
    PSX_ENTER(func_80035360);
    EBLOCK(35360);
    T0 = LW(A0 + CB_HANDLER);
    SW(A0 + CB_TARGET_Y, (uint32_t)-450, 35360);
    SW(A0 + CB_TARGET_X, LW(RECORD_AT(0u) + R_X), 35360);
    SW(A0 + CB_TARGET_Z, LW(RECORD_AT(0u) + R_Z), 35360);
    SW(A0 + CB_DISTANCE, LH(0x8009DCFCu) + T0 * 256u, 35360);
    SW(A0 + CB_PITCH, LH(0x8009DCFAu), 35360);
    SW(A0 + CB_YAW, (LH(0x8009DCF8u) + T0 * 32u - LH(0x800DB1BEu)) & 0xFFFu, 35360);
    if (T0 != 0u) SW(A0 + CB_HANDLER, T0 - 1u, 35360);
    RETURN();
}
