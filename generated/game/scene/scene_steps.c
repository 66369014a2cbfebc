/* The lit stage scene's walking steps: on the first stage the walk-in
 * with its forward camera step, the free walk until a counter zone fires
 * and the walk to the counter; the camera back to the free walk; on the
 * second stage the walk up that loads it, the walk left, the free walk and
 * the walk to its counter. */
#include "scene.h"

#define WALK_TARGETS1 0x80010BDCu
#define WALK_TARGET2 0x8009DDA0u
#define COUNTER_TEXT 0x80010BECu
#define RECORD1 0x800DB1E4u

/* ---- Forward camera step ----------------------------------------------------------- */

enum {
    C_4EED8 = PSX_KCOST(22, 9),
    C_4EEDC = PSX_KCOST(8, 1),
};

/* s0 = the game block. */
PSX_ROUTINE(func_8004EED8) {
    PSX_ENTER(func_8004EED8);
    BLOCK(4EED8);
    STEP_OPEN(0x18u, 0x10u, 1, 4EED8);
    S0 = A0;
    CAMERA_FORWARD(S0 + 0x4Cu, A1 + R_PATH, 4EEDC);
    STEP_CLOSE(0x18u, 0x10u, 1);
    RETURN();
}

/* ---- Walk-in ----------------------------------------------------------------------- */

enum {
    C_4EE38 = PSX_KCOST(14, 1),
    C_4EE3C = PSX_KCOST(4, 0),
    C_4EE40 = PSX_KCOST(10, 2),
};

/* s0 = the game block, s1 = the subject. */
PSX_ROUTINE(func_8004EE38) {
    PSX_ENTER(func_8004EE38);
    BLOCK(4EE38);
    STEP_OPEN(0x20u, 0x10u, 2, 4EE38);
    S0 = A0;
    S1 = A1;
    FADE_IN(4EE38);
    A0 = S1;
    A1 = 0x2000u;
    SCALL(F_WALK, 4EE3C);
    A0 = S0;
    A1 = S1;
    SCALL(F_CAMERA_FORWARD, 4EE40);
    if (!SLT(LW(S1 + R_X), 100u)) {
        SW(LW(S1 + R_NODE) + N_FACING, 0x800u, 4EE40);
        ADD_WORD(MODE_STATE, 1u, 4EE40);
    }
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}

/* ---- Free walk --------------------------------------------------------------------- */

enum {
    C_4EFA4 = PSX_KCOST(10, 1),
    C_4EFA8 = PSX_KCOST(16, 2),
    C_4EFAC = PSX_KCOST(4, 0),
};

/* s0 = the game block, s1 = the subject, s2 = the zone. */
PSX_ROUTINE(func_8004EFA4) {
    PSX_ENTER(func_8004EFA4);
    BLOCK(4EFA4);
    STEP_OPEN(0x20u, 0x10u, 3, 4EFA4);
    S0 = A0;
    S1 = A1;
    A0 = S1;
    A1 = LW(PAD_HELD);
    SCALL(F_WALK, 4EFA8);
    S2 = V0;
    if (!SLT(S2, 0u)) {
        SW(S1 + R_PATH, WORK_AT(0x10u + 4u * S2), 4EFA8);
        SW(S0 + 0x4Cu, 0u, 4EFA8);
        if (S2 == 4u) {
            A0 = 7u;
            SCALL(F_SOUND, 4EFAC);
            SW(MODE_STATE, 0xDu, 4EFAC);
        } else if (S2 == 5u) {
            SW(MODE_STATE, 6u, 4EFA8);
        } else {
            ADD_WORD(MODE_STATE, 1u, 4EFA8);
        }
    }
    STEP_CLOSE(0x20u, 0x10u, 3);
    RETURN();
}

/* ---- Walks to a target ------------------------------------------------------------- */

/* The subject s1 stands (zone tests run), moves each axis by at most 32
 * toward target i (the selector) of the table copied to sp + 0x10, and
 * follows the camera path; `arrived` runs once the path is finished. */
#define WALK_TO_TARGET(index, r_walk, r_x, r_z, r_view, arrived)  \
    A0 = S1;                                                      \
    A1 = 0u;                                                      \
    SCALL(F_WALK, r_walk);                                        \
    A0 = LH(S1 + R_X);                                            \
    A1 = LH(SP + 0x10u + 4u * LW(S1 + R_SELECTOR));               \
    A2 = 0x20u;                                                   \
    SCALL(F_STEP16, r_x);                                         \
    SH(LW(S1 + R_NODE) + N_X, V0, r_x);                           \
    SW(S1 + R_X, SX16(V0), r_x);                                  \
    A0 = LH(S1 + R_Z);                                            \
    A1 = LH(SP + 0x12u + 4u * LW(S1 + R_SELECTOR));               \
    A2 = 0x20u;                                                   \
    SCALL(F_STEP16, r_z);                                         \
    SH(LW(S1 + R_NODE) + N_Z, V0, r_z);                           \
    SW(S1 + R_Z, SX16(V0), r_z);                                  \
    CAMERA_FORWARD(index, S1 + R_PATH, r_view);                   \
    if (V0 != 0u) {                                               \
        arrived;                                                  \
    }

enum {
    C_4F050 = PSX_KCOST(16, 4),
    C_4F054 = PSX_KCOST(12, 3),
    C_4F058 = PSX_KCOST(14, 3),
    C_4F05C = PSX_KCOST(30, 9),
    C_4F060 = PSX_KCOST(8, 1),
    C_4F064 = PSX_KCOST(4, 1),
    C_4F068 = PSX_KCOST(12, 0),
};

#define COUNTER_ARRIVAL()                   \
    A0 = COUNTER_TEXT;                      \
    A1 = 0x380u;                            \
    A2 = 0x1B0u;                            \
    SCALL(F_TEXT_VRAM, 4F064);              \
    A0 = LW(S0 + 0x1C6Cu);                  \
    SCALL(F_NUMBER, 4F068);                 \
    SB(S0 + 0x1CE4u, 0u, 4F068);            \
    SW(SUB_STATE, 0u, 4F068);               \
    SW(SUB_DONE, 0u, 4F068);                \
    ADD_WORD(MODE_STATE, 1u, 4F068)

/* The four walk targets at sp + 0x10; s0 = the game block, s1 = the
 * subject. */
PSX_ROUTINE(func_8004F050) {
    PSX_ENTER(func_8004F050);
    BLOCK(4F050);
    STEP_OPEN(0x30u, 0x20u, 2, 4F050);
    S0 = A0;
    S1 = A1;
    for (uint32_t o = 0; o < 16u; o += 4u) SW(SP + 0x10u + o, LW(WALK_TARGETS1 + o), 4F050);
    WALK_TO_TARGET(S0 + 0x4Cu, 4F054, 4F058, 4F05C, 4F060, COUNTER_ARRIVAL());
    STEP_CLOSE(0x30u, 0x20u, 2);
    RETURN();
}

enum {
    C_4FA3C = PSX_KCOST(12, 2),
    C_4FA40 = PSX_KCOST(12, 3),
    C_4FA44 = PSX_KCOST(14, 3),
    C_4FA48 = PSX_KCOST(30, 9),
    C_4FA4C = PSX_KCOST(8, 1),
};

/* The one walk target at sp + 0x10; s1 = the subject. */
PSX_ROUTINE(func_8004FA3C) {
    PSX_ENTER(func_8004FA3C);
    BLOCK(4FA3C);
    STEP_OPEN(0x28u, 0x18u, 2, 4FA3C);
    S0 = A0;
    S1 = A1;
    SW(SP + 0x10u, LW(WALK_TARGET2), 4FA3C);
    WALK_TO_TARGET(PATH_INDEX, 4FA40, 4FA44, 4FA48, 4FA4C,
                   SW(SUB_STATE, 0u, 4FA4C); SW(SUB_DONE, 0u, 4FA4C); ADD_WORD(MODE_STATE, 1u, 4FA4C));
    STEP_CLOSE(0x28u, 0x18u, 2);
    RETURN();
}

/* ---- Camera back ------------------------------------------------------------------- */

enum {
    C_4F2FC = PSX_KCOST(26, 10),
    C_4F300 = PSX_KCOST(8, 1),
};

/* s0 = the path. */
PSX_ROUTINE(func_8004F2FC) {
    PSX_ENTER(func_8004F2FC);
    BLOCK(4F2FC);
    STEP_OPEN(0x18u, 0x10u, 1, 4F2FC);
    S0 = LW(A1 + R_PATH);
    T0 = LW(PATH_INDEX) - 1u;
    SW(PATH_INDEX, T0, 4F2FC);
    T0 = S0 + 12u * T0;
    for (uint32_t i = 0; i < 6u; ++i) SW(CAMERA + 4u * i, LH(T0 + 2u * i), 4F2FC);
    A0 = CAMERA;
    SCALL(F_VIEW, 4F300);
    if (LW(PATH_INDEX) == 0u) SW(MODE_STATE, 2u, 4F300);
    STEP_CLOSE(0x18u, 0x10u, 1);
    RETURN();
}

/* ---- Second stage ------------------------------------------------------------------ */

enum {
    C_4F6D0 = PSX_KCOST(10, 0),
    C_4F6D4 = PSX_KCOST(20, 3),
    C_4F6D8 = PSX_KCOST(3, 0),
    C_4F6DC = PSX_KCOST(3, 0),
    C_4F6E0 = PSX_KCOST(3, 0),
    C_4F6E4 = PSX_KCOST(6, 2),
    C_4F6E8 = PSX_KCOST(22, 3),
    C_4F6EC = PSX_KCOST(4, 0),
    C_4F6F0 = PSX_KCOST(20, 3),
};

/* s1 = the subject. */
PSX_ROUTINE(func_8004F6D0) {
    PSX_ENTER(func_8004F6D0);
    BLOCK(4F6D0);
    STEP_OPEN(0x20u, 0x10u, 2, 4F6D0);
    S1 = A1;
    SH(S1 + R_HEIGHT, 0u, 4F6D0);
    A0 = S1;
    A1 = 0x1000u;
    SCALL(F_WALK, 4F6D4);
    DELAYED_FADE_OUT(4F6D4, goto leave);
    SB(FADE_LEVEL, 0u, 4F6D4);
    A0 = RECORD1;
    SCALL(F_RELEASE, 4F6D8);
    A0 = RECORD1 + 0x80u;
    SCALL(F_RELEASE, 4F6DC);
    A0 = RECORD1 + 0x100u;
    SCALL(F_RELEASE, 4F6E0);
    A0 = RECORD7;
    SCALL(F_RELEASE, 4F6E4);
    A0 = WORK_AT(0x2Cu);
    A1 = 0u;
    SCALL(F_STAGE_MODEL, 4F6E8);
    SW(S1 + R_PATH, WORK_AT(0x20u), 4F6E8);
    SW(PATH_INDEX, 0u, 4F6E8);
    SH(LW(S1 + R_NODE) + N_X, 2000u, 4F6E8);
    SW(S1 + R_X, 2000u, 4F6E8);
    SH(LW(S1 + R_NODE) + N_Z, 0xF1D7u, 4F6E8);
    SW(S1 + R_Z, 0xFFFFF1D7u, 4F6E8);
    A0 = RECORD1;
    A1 = WORK_AT(0x30u);
    SCALL(F_BIND, 4F6EC);
    A0 = RECORD1;
    A1 = 0u;
    SCALL(F_MOTION, 4F6F0);
    {
        static const uint16_t k_place[3] = {0xFA24u, 0u, 450u};
        for (uint32_t c = 0; c < 3u; ++c) {
            SH(LW(RECORD1 + R_NODE) + 0x1Au + 4u * c, k_place[c], 4F6F0);
            SW(RECORD1 + R_X + 4u * c, SX16(k_place[c]), 4F6F0);
        }
    }
    ADD_WORD(MODE_STATE, 1u, 4F6F0);
leave:
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}

enum {
    C_4F874 = PSX_KCOST(12, 1),
    C_4F878 = PSX_KCOST(22, 9),
    C_4F87C = PSX_KCOST(16, 3),
};

/* s1 = the subject. */
PSX_ROUTINE(func_8004F874) {
    PSX_ENTER(func_8004F874);
    BLOCK(4F874);
    STEP_OPEN(0x20u, 0x10u, 2, 4F874);
    S1 = A1;
    FADE_IN(4F874);
    A0 = S1;
    A1 = 0x8000u;
    SCALL(F_WALK, 4F878);
    CAMERA_FORWARD(PATH_INDEX, S1 + R_PATH, 4F87C);
    if (SLT(LW(S1 + R_X), 441u)) {
        SW(LW(S1 + R_NODE) + N_FACING, 0x800u, 4F87C);
        SH(S1 + R_HEIGHT, 2u, 4F87C);
        ADD_WORD(MODE_STATE, 1u, 4F87C);
    }
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}

enum {
    C_4F9C4 = PSX_KCOST(10, 1),
    C_4F9C8 = PSX_KCOST(16, 3),
};

/* s1 = the subject. */
PSX_ROUTINE(func_8004F9C4) {
    PSX_ENTER(func_8004F9C4);
    BLOCK(4F9C4);
    STEP_OPEN(0x20u, 0x10u, 2, 4F9C4);
    S1 = A1;
    A0 = S1;
    A1 = LW(PAD_HELD);
    SCALL(F_WALK, 4F9C8);
    if (V0 == 0u) {
        SW(S1 + R_PATH, WORK_AT(0x24u), 4F9C8);
        SW(PATH_INDEX, 0u, 4F9C8);
        ADD_WORD(MODE_STATE, 1u, 4F9C8);
    }
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}
