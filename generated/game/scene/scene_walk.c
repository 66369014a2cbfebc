/* The subject's walk update (move by the direction word relative to the
 * camera, stand, walk or run, turn the heading, rebuild the rotation, the
 * zone tests of the current stage, the floor reflection) and the zone
 * tests of the two stages (solid zones push, a counter zone faced within
 * an eighth of a turn fires once per entry, the stage bounds clamp). */
#include "scene.h"

/* ---- Walk update ------------------------------------------------------------------- */

enum {
    C_52CFC = PSX_KCOST(12, 1),
    C_52D00 = PSX_KCOST(10, 0),
    C_52D04 = PSX_KCOST(10, 2),
    C_52D08 = PSX_KCOST(14, 4),
    C_52D0C = PSX_KCOST(6, 2),
    C_52D10 = PSX_KCOST(4, 0),
    C_52D14 = PSX_KCOST(6, 1),
    C_52D18 = PSX_KCOST(2, 0),
    C_52D1C = PSX_KCOST(2, 0),
    C_52D20 = PSX_KCOST(4, 0),
};

/* s0 = record, s1 = direction word, s2 = first part node, s3 = motion,
 * s4 = angle, then the result; s5 = speed. */
PSX_ROUTINE(func_80052CFC) {
    PSX_ENTER(func_80052CFC);
    BLOCK(52CFC);
    STEP_OPEN(0x30u, 0x10u, 6, 52CFC);
    S0 = A0;
    S1 = A1;
    S2 = LW(S0 + R_NODE);
    S3 = 0x3Fu;
    if ((S1 & 0xF000u) != 0u) {
        A0 = S1;
        SCALL(F_DIRECTION, 52D00);
        S4 = SX16(V0);
        SW(S2 + N_FACING, S4, 52D00);
        if ((S1 & 0xFFu) != 0u) {
            S5 = 0x600u;
            S3 = 0x2Bu;
        } else {
            S5 = 0x300u;
            S3 = 0x3Du;
        }
        A0 = S4;
        SCALL(F_SINE, 52D04);
        SW(S2 + 0x24u, MUL(0u - V0, S5), 52D04);
        ADD_WORD(S2 + 0x18u, LW(S2 + 0x24u), 52D04);
        A0 = S4;
        SCALL(F_COSINE, 52D08);
        SW(S2 + 0x2Cu, MUL(0u - V0, S5), 52D08);
        ADD_WORD(S2 + 0x20u, LW(S2 + 0x2Cu), 52D08);
        SW(S0 + R_X, LH(S2 + N_X), 52D08);
        SW(S0 + R_Z, LH(S2 + N_Z), 52D08);
    }
    A0 = S0;
    A1 = S3;
    SCALL(F_GLOBAL_MOTION, 52D0C);
    A0 = LH(S2 + N_FACING);
    A1 = LH(S0 + R_HEADING);
    A2 = 0x100u;
    SCALL(F_TURN, 52D10);
    SH(S0 + R_HEADING, V0, 52D10);
    A0 = S0 + 0x58u;
    A1 = S0 + 4u;
    SCALL(F_ROTATION, 52D14);
    SW(S0, 0u, 52D14);
    S4 = 0xFFFFFFFFu;
    A0 = S0;
    A1 = S2;
    if (LH(S0 + R_HEIGHT) == 1u) {
        SCALL(F_ZONES1, 52D18);
        S4 = V0;
    } else if (LH(S0 + R_HEIGHT) == 2u) {
        SCALL(F_ZONES2, 52D1C);
        S4 = V0;
    }
    A0 = REFLECTION;
    A1 = S0;
    A2 = S3;
    SCALL(F_REFLECT, 52D20);
    V0 = S4;
    STEP_CLOSE(0x30u, 0x10u, 6);
    RETURN();
}

/* ---- Reflection -------------------------------------------------------------------- */

enum {
    C_52E7C = PSX_KCOST(10, 1),
    C_52E80 = PSX_KCOST(8, 0),
    C_52E84 = PSX_KCOST(12, 3),
    C_52E88 = PSX_KCOST(4, 0),
};

/* The vector at sp + 0x10; s0 = the reflection, s1 = the source, s2 =
 * the motion. */
PSX_ROUTINE(func_80052E7C) {
    PSX_ENTER(func_80052E7C);
    BLOCK(52E7C);
    STEP_OPEN(0x30u, 0x20u, 3, 52E7C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    SH(S0 + R_HEADING, LHU(S1 + R_HEADING), 52E7C);
    A0 = S0 + 0x58u;
    A1 = S0 + 4u;
    SCALL(F_ROTATION, 52E80);
    SW(SP + 0x10u, 0x1000u, 52E80);
    SW(SP + 0x14u, 0xFFFFF000u, 52E80);
    SW(SP + 0x18u, 0x1000u, 52E80);
    A0 = S0 + 4u;
    A1 = SP + 0x10u;
    SCALL(F_SCALE_COLUMNS, 52E84);
    SW(S0 + R_X, LW(S1 + R_X), 52E84);
    SW(S0 + R_Y, LW(S1 + R_Y) + 25u, 52E84);
    SW(S0 + R_Z, LW(S1 + R_Z), 52E84);
    A0 = S0;
    A1 = S2;
    SCALL(F_GLOBAL_MOTION, 52E88);
    SW(S0, 0u, 52E88);
    STEP_CLOSE(0x30u, 0x20u, 3);
    RETURN();
}

/* ---- Zone tests -------------------------------------------------------------------- */

#define ZONES1 0x80010CB8u
#define ANGLES1 0x80010D08u
#define ZONES2 0x80010D14u
#define ANGLE2 0x8009DDB0u
#define LEVEL_WORD 0x800DCD00u
#define RECORD3_NODE 0x800DB338u

/* Zone i of the first stage exists: zone 1 from level 1, zones 3 and 9
 * from level 2 while record 3 is drawn. */
static int zone1_enabled(CPUState* ctx, uint32_t i, uint32_t level) {
    if (i == 9u || i == 3u) return level >= 2u && !SLT(LW(LW(RECORD3_NODE) + 0x68u), 0u);
    if (i == 1u) return level > 0u;
    return 1;
}

/* The probe on zone entry e. */
static void place_probe(CPUState* ctx, uint32_t e, uint32_t pc) {
    SW_AT(PROBE + R_Y, 0u, pc);
    SW_AT(PROBE + R_X, LH(e), pc);
    SH_AT(PROBE + R_TOP, 0u, pc);
    SH_AT(PROBE + R_HEIGHT, 1u, pc);
    SW_AT(PROBE + R_Z, LH(e + 2u), pc);
    SH_AT(PROBE + R_RADIUS, LHU(e + 4u), pc);
    SH_AT(PROBE + R_DEPTH, LHU(e + 6u), pc);
}

static uint32_t clamp_s32(uint32_t v, int32_t lo, int32_t hi) {
    if ((int32_t)v < lo) return (uint32_t)lo;
    if ((int32_t)v > hi) return (uint32_t)hi;
    return v;
}

/* Record s0 and its node s1 back inside the bounds. */
static void clamp_to_stage(CPUState* ctx, int32_t x_lo, int32_t x_hi, int32_t z_lo, int32_t z_hi, uint32_t pc) {
    uint32_t* const r = ctx->gpr;
    const uint32_t x = clamp_s32(LW(S0 + R_X), x_lo, x_hi);
    const uint32_t z = clamp_s32(LW(S0 + R_Z), z_lo, z_hi);
    SH_AT(S1 + N_X, x, pc);
    SW_AT(S0 + R_X, SX16(x), pc);
    SH_AT(S1 + N_Z, z, pc);
    SW_AT(S0 + R_Z, SX16(z), pc);
}

/* Zones from the copy at sp + 0x10 (count entries), the counter angles
 * after it; s0 = record, s1 = node, s2 = i, s3 = level, s5 = depth. Zones
 * above `last_counter` are solid; their push returns to `stepped`, the
 * next zone's test. */
#define ZONE_SCAN(entry, head, pushed, stepped, count, zones, angles_at, angle_bytes, last_counter, enabled, xl, xh, zl, zh) \
    BLOCK(entry);                                                                                              \
    STEP_OPEN(0x98u, 0x78u, 6, entry);                                                                         \
    S0 = A0;                                                                                                   \
    S1 = A1;                                                                                                   \
    for (uint32_t zo_ = 0; zo_ < 8u * (count); zo_ += 4u) SW(SP + 0x10u + zo_, LW((zones) + zo_), entry);     \
    for (uint32_t ao_ = 0; ao_ < (angle_bytes); ao_ += 2u)                                                    \
        SH(SP + 0x10u + 8u * (count) + ao_, LHU((angles_at) + ao_), entry);                                    \
    S3 = LW(LEVEL_WORD) & 3u;                                                                                  \
    if ((LW(PAD_PRESS) & 0x40u) != 0u) SW(S0 + R_SELECTOR, 0xFFFFFFFFu, entry);                                \
    S2 = (count) - 1u;                                                                                         \
    SBLOCK(head);                                                                                              \
    if (SLT(S2, 0u)) goto zones_done;                                                                          \
    if (!(enabled)) goto zones_next;                                                                           \
    place_probe(ctx, SP + 0x10u + 8u * S2, G(head));                                                           \
    A0 = S0;                                                                                                   \
    A1 = PROBE;                                                                                                \
    SCALL(F_CONTACT, pushed);                                                                                  \
    S5 = V0;                                                                                                   \
    if (S5 == 0u) goto zones_next;                                                                             \
    if (S2 > (last_counter)) {                                                                                 \
        A0 = S0;                                                                                               \
        A1 = PROBE;                                                                                            \
        A2 = S5;                                                                                               \
        PSX_CALL(F_PUSH, G(stepped));                                                                           \
    }                                                                                                          \
    T0 = LHU(SP + 0x10u + 8u * (count) + 2u * S2);                                                             \
    if (((LHU(S1 + N_FACING) + 0x200u - T0) & 0xFFFu) > 0x400u) goto zones_next;                               \
    if (LW(S0 + R_SELECTOR) == S2) goto zones_done;                                                            \
    SW(S1 + N_FACING, SX16(T0), pushed);                                                                       \
    SW(S0 + R_SELECTOR, S2, pushed);                                                                           \
    V0 = S2;                                                                                                   \
    STEP_CLOSE(0x98u, 0x78u, 6);                                                                               \
    RETURN();                                                                                                  \
    zones_next:                                                                                                \
    S2 -= 1u;                                                                                                  \
    PSX_GOTO(L_800##head, G(head));                                                                            \
    zones_done:                                                                                                \
    SW(S0 + R_SELECTOR, S2, head);                                                                             \
    clamp_to_stage(ctx, (xl), (xh), (zl), (zh), G(head));                                                      \
    V0 = 0xFFFFFFFFu;                                                                                          \
    STEP_CLOSE(0x98u, 0x78u, 6);                                                                               \
    RETURN()

enum {
    C_52F28 = PSX_KCOST(70, 28),
    C_52F2C = PSX_KCOST(26, 6),
    C_52F30 = PSX_KCOST(16, 4),
    C_52F34 = PSX_KCOST(3, 0),
    C_53204 = PSX_KCOST(40, 13),
    C_53208 = PSX_KCOST(22, 3),
    C_5320C = PSX_KCOST(16, 4),
    C_53210 = PSX_KCOST(3, 0),
};

PSX_ROUTINE(func_80052F28) {
    PSX_ENTER(func_80052F28);
    ZONE_SCAN(52F28, 52F2C, 52F30, 52F34, 10u, ZONES1, ANGLES1, 12u, 5u, zone1_enabled(ctx, S2, S3), -2000, 2000, -4500,
              1750);
    SBLOCK(52F34);
    S2 -= 1u;
    PSX_GOTO(L_80052F2C, G(52F2C));
}

PSX_ROUTINE(func_80053204) {
    PSX_ENTER(func_80053204);
    ZONE_SCAN(53204, 53208, 5320C, 53210, 4u, ZONES2, ANGLE2, 2u, 0u, 1, -1950, 1950, -4000, 2100);
    SBLOCK(53210);
    S2 -= 1u;
    PSX_GOTO(L_80053208, G(53208));
}
