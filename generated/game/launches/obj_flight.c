/* Launched objects: the launch routines that set an object off along a
 * heading by its launch kind, and the flight that carries it down to the
 * ground, where it takes the landed state with its kind's colours, sound and
 * landed duration. Kind 3 slides on along its launch heading; kind 4 lies
 * on the ground for 90 frames scattering new objects around it first. Each
 * launch takes the record, its first part, the source record, the heading
 * and, on the guest stack, the launch kind. */
#include "generated/game/objects/objects.h"

#define F_TILT 0x80038F34u
#define F_LAUNCH_KIND3 0x8003AE14u
#define F_LAUNCH_KIND4 0x8003AFACu
#define F_FLIGHT_KIND3 0x8003AEA8u
#define F_FLIGHT_KIND4 0x8003B03Cu
#define F_SCATTER 0x8003B17Cu
#define F_WAVE_LAUNCH 0x8003B584u
#define LAUNCH_SOUNDS 0x80010A28u

/* The landed look of kinds 3 and 4: 40 frames on the side counter, 0x900 of
 * landed duration, a warm white. Stores from guest pc on. */
#define LANDED_WARM(pc)                                               \
    do {                                                              \
        SH_AT(OBJ_SIDES + 2u + (LBU(S0 + R_INDEX) << 2), 40u, G(pc)); \
        SW_AT(S1 + P_ARG2, 0x900u, G(pc) + 0x10u);                    \
        SB_AT(S1 + 0x09u, 0xE0u, G(pc) + 0x18u);                      \
        SB_AT(S1 + 0x0Au, 0xE0u, G(pc) + 0x1Cu);                      \
        SB_AT(S1 + 0x0Bu, 0, G(pc) + 0x20u);                          \
    } while (0)

/* ---- Launch ------------------------------------------------------------------------------- */

enum { /* charges: func_8003AB80 */
    C_3AB80 = PSX_KSPAN(0x3AB80, 0x3ABBC, 1),
    C_3ABBC = PSX_KSPAN(0x3ABBC, 0x3ABC8, 0),
    C_3ABC8 = PSX_KSPAN(0x3ABC8, 0x3ABE0, 0),
    C_3ABE0 = PSX_KSPAN(0x3ABE0, 0x3ABE8, 0),
    C_3ABE8 = PSX_KSPAN(0x3ABE8, 0x3ABF0, 0),
    C_3ABF0 = PSX_KSPAN(0x3ABF0, 0x3AC08, 0),
    C_3AC08 = PSX_KSPAN(0x3AC08, 0x3AC10, 0),
    C_3AC10 = PSX_KSPAN(0x3AC10, 0x3AC24, 0),
    C_3AC24 = PSX_KSPAN(0x3AC24, 0x3AC30, 0),
    C_3AC30 = PSX_KSPAN(0x3AC30, 0x3AC34, 0),
    C_3AC34 = PSX_KSPAN(0x3AC34, 0x3AC50, 0),
    C_3AC50 = PSX_KSPAN(0x3AC50, 0x3AC70, 0),
    C_3AC70 = PSX_KSPAN(0x3AC70, 0x3AC74, 0),
    C_3AC74 = PSX_KSPAN(0x3AC74, 0x3AC80, 0),
    C_3AC80 = PSX_KSPAN(0x3AC80, 0x3ACA8, 7),
};

/* Sound 0x103F; kinds 3 and 4 go to their own routines; any other moves at
 * (kind << 20) + 0x1A00000 along the heading, sinking at 0xE00000, with a
 * sprite effect (0xFF for kind 2, else 0xF4). s0 = record, s1 = part,
 * s2 = source, s3 = heading, s4 = speed magnitude and then the factor,
 * s5 = kind. */
PSX_ROUTINE(func_8003AB80) {
    PSX_ENTER(func_8003AB80);
    BLOCK(3AB80);
    SP -= 0x38u;
    SAVE(0x18u, S0, 3AB84);
    SAVE(0x1Cu, S1, 3AB88);
    SAVE(0x20u, S2, 3AB8C);
    SAVE(0x24u, S3, 3AB90);
    SAVE(0x28u, S4, 3AB94);
    SAVE(0x2Cu, S5, 3AB98);
    SAVE(0x30u, RA, 3AB9C);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    LOAD(S5, 0x48u);
    A0 = 0x103Fu;
    RCALL(F_AUDIO, 3ABBC);
    RIF(S5 != 3u, 3ABE8, 3ABC8);
    RBLOCK(3ABC8);
    SAVE(0x10u, S5, 3ABC8);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    A3 = S3;
    RCALL(F_LAUNCH_KIND3, 3ABE0);
    RGOTO(3AC80);
    RBLOCK(3ABE8);
    RIF(S5 != 4u, 3AC10, 3ABF0);
    RBLOCK(3ABF0);
    SAVE(0x10u, S5, 3ABF0);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    A3 = S3;
    RCALL(F_LAUNCH_KIND4, 3AC08);
    RGOTO(3AC80);
    RBLOCK(3AC10);
    S4 = (S5 << 20) + 0x1A00000u;
    SW(S0 + R_SPEED, S4, 3AC18);
    A0 = S3;
    RCALL(F_SINE, 3AC24);
    QUARTER(S4, 3AC30, 3AC34);
    S4 = 0u - S4;
    MULT(S4, V0);
    MFLO(V0);
    SW(S1 + P_VX, V0, 3AC40);
    SW(S1 + P_VY, 0xE00000u, 3AC44);
    A0 = S3;
    RCALL(F_COSINE, 3AC50);
    MULT(S4, V0);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 3AC5C);
    A0 = S0;
    A1 = 0xF4u;
    A2 = 1u;
    RIF(S5 != 2u, 3AC74, 3AC70);
    RBLOCK(3AC70);
    A1 = 0xFFu;
    RBLOCK(3AC74);
    RCALL(F_EFFECT, 3AC80);
    RESTORE(0x38u, 0x30u, 0x18u, 6u);
}

/* The launch of kinds 3 and 4, twins but for their numbers: the speed
 * magnitude (and for kind 3 the heading word) stored first, then the speeds
 * along the heading, sinking at 0xE00000, and the sprite effect. Blocks:
 * entry e, sine return s, cosine return c, effect return f. s0 = record,
 * s1 = part, s3 = heading. */
#define FIXED_LAUNCH(name, e, s, c, f, speed, factor, keep_heading, code) \
    PSX_ENTER(name);                                                      \
    BLOCK(e);                                                             \
    SP -= 0x28u;                                                          \
    SAVE(0x10u, S0, e);                                                   \
    SAVE(0x14u, S1, e);                                                   \
    SAVE(0x18u, S2, e);                                                   \
    SAVE(0x1Cu, S3, e);                                                   \
    SAVE(0x20u, RA, e);                                                   \
    S0 = A0;                                                              \
    S1 = A1;                                                              \
    S3 = A3;                                                              \
    SW(S0 + R_SPEED, (speed), e);                                         \
    if (keep_heading) SW(S0 + R_HEADING, S3, e);                          \
    A0 = S3;                                                              \
    RCALL(F_SINE, s);                                                     \
    SW(S1 + P_VX, V0 * (factor), s);                                      \
    SW(S1 + P_VY, 0xE00000u, s);                                          \
    A0 = S3;                                                              \
    RCALL(F_COSINE, c);                                                   \
    SW(S1 + P_VZ, V0 * (factor), c);                                      \
    A0 = S0;                                                              \
    A1 = (code);                                                          \
    A2 = 1u;                                                              \
    RCALL(F_EFFECT, f);                                                   \
    RESTORE(0x28u, 0x20u, 0x10u, 4u)

enum { /* charges: func_8003AE14 */
    C_3AE14 = PSX_KSPAN(0x3AE14, 0x3AE4C, 0),
    C_3AE4C = PSX_KSPAN(0x3AE4C, 0x3AE64, 0),
    C_3AE64 = PSX_KSPAN(0x3AE64, 0x3AE88, 0),
    C_3AE88 = PSX_KSPAN(0x3AE88, 0x3AEA8, 5),
};

PSX_ROUTINE(func_8003AE14) {
    FIXED_LAUNCH(func_8003AE14, 3AE14, 3AE4C, 3AE64, 3AE88, 0x1A00000u, 0u - 0x1A00u, 1, 0xF4u);
}

enum { /* charges: func_8003AFAC */
    C_3AFAC = PSX_KSPAN(0x3AFAC, 0x3AFE0, 0),
    C_3AFE0 = PSX_KSPAN(0x3AFE0, 0x3AFF8, 0),
    C_3AFF8 = PSX_KSPAN(0x3AFF8, 0x3B01C, 0),
    C_3B01C = PSX_KSPAN(0x3B01C, 0x3B03C, 5),
};

PSX_ROUTINE(func_8003AFAC) {
    FIXED_LAUNCH(func_8003AFAC, 3AFAC, 3AFE0, 3AFF8, 3B01C, 0x1C00000u, 0u - 0x1C00u, 0, 0xFFu);
}

/* ---- Flight ------------------------------------------------------------------------------- */

enum { /* charges: func_8003ACA8 */
    C_3ACA8 = PSX_KSPAN(0x3ACA8, 0x3ACD0, 0),
    C_3ACD0 = PSX_KSPAN(0x3ACD0, 0x3ACD8, 0),
    C_3ACD8 = PSX_KSPAN(0x3ACD8, 0x3ACE0, 0),
    C_3ACE0 = PSX_KSPAN(0x3ACE0, 0x3ACEC, 0),
    C_3ACEC = PSX_KSPAN(0x3ACEC, 0x3ACF8, 0),
    C_3ACF8 = PSX_KSPAN(0x3ACF8, 0x3AD00, 0),
    C_3AD00 = PSX_KSPAN(0x3AD00, 0x3AD08, 0),
    C_3AD08 = PSX_KSPAN(0x3AD08, 0x3AD18, 0),
    C_3AD18 = PSX_KSPAN(0x3AD18, 0x3AD20, 0),
    C_3AD20 = PSX_KSPAN(0x3AD20, 0x3AD28, 0),
    C_3AD28 = PSX_KSPAN(0x3AD28, 0x3AD40, 2),
    C_3AD40 = PSX_KSPAN(0x3AD40, 0x3AD48, 0),
    C_3AD48 = PSX_KSPAN(0x3AD48, 0x3AD7C, 1),
    C_3AD7C = PSX_KSPAN(0x3AD7C, 0x3AD84, 0),
    C_3AD84 = PSX_KSPAN(0x3AD84, 0x3AD8C, 0),
    C_3AD8C = PSX_KSPAN(0x3AD8C, 0x3AD94, 0),
    C_3AD94 = PSX_KSPAN(0x3AD94, 0x3ADA0, 0),
    C_3ADA0 = PSX_KSPAN(0x3ADA0, 0x3ADA8, 0),
    C_3ADA8 = PSX_KSPAN(0x3ADA8, 0x3ADB0, 0),
    C_3ADB0 = PSX_KSPAN(0x3ADB0, 0x3ADC0, 0),
    C_3ADC0 = PSX_KSPAN(0x3ADC0, 0x3ADC8, 0),
    C_3ADC8 = PSX_KSPAN(0x3ADC8, 0x3ADE0, 0),
    C_3ADE0 = PSX_KSPAN(0x3ADE0, 0x3ADE8, 0),
    C_3ADE8 = PSX_KSPAN(0x3ADE8, 0x3ADF0, 0),
    C_3ADF0 = PSX_KSPAN(0x3ADF0, 0x3ADF8, 0),
    C_3ADF8 = PSX_KSPAN(0x3ADF8, 0x3AE14, 4),
};

/* Kinds 3 and 4 fly in their own routines. Any other tilts, moves with the
 * character test (a hit stops it in x and z) and, once down, takes the
 * landed state: side counter 30, duration (kind << 8) + 0x700, and for kinds
 * 0 to 2 a sound and colours of their own. s0 = record, s1 = part,
 * s2 = kind. */
PSX_ROUTINE(func_8003ACA8) {
    PSX_ENTER(func_8003ACA8);
    BLOCK(3ACA8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3ACAC);
    SAVE(0x14u, S1, 3ACB0);
    SAVE(0x18u, S2, 3ACB4);
    SAVE(0x1Cu, RA, 3ACB8);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    KINDS_3_AND_4(3ACD0, F_FLIGHT_KIND3, 3ACD8, 3ACE0, 3ACEC, F_FLIGHT_KIND4, 3ACF8, 3AD00, 3ADF8);
    A0 = S0;
    A1 = S1;
    RCALL(F_TILT, 3AD08);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3AD18);
    RIF(SLT(V0, 0u), 3AD28, 3AD20);
    RBLOCK(3AD20);
    SW(S1 + P_VZ, 0, 3AD20);
    SW(S1 + P_VX, 0, 3AD24);
    RBLOCK(3AD28);
    RIF(IN_AIR(S0, S1), 3ADF8, 3AD40);
    RBLOCK(3AD40);
    A0 = S0;
    A1 = S1;
    RCALL(F_LAND, 3AD48);
    SH(OBJ_SIDES + 2u + (LBU(S0 + R_INDEX) << 2), 30u, 3AD60);
    SW(S1 + P_ARG2, (S2 << 8) + 0x700u, 3AD6C);
    RIF(S2 == 1u, 3ADC0, 3AD7C);
    RBLOCK(3AD7C);
    RIF(!SLT(S2, 2u), 3AD94, 3AD84);
    RBLOCK(3AD84);
    RIF(S2 == 0, 3ADA8, 3AD8C);
    RBLOCK(3AD8C);
    RGOTO(3ADF8);
    RBLOCK(3AD94);
    RIF(S2 == 2u, 3ADE0, 3ADA0);
    RBLOCK(3ADA0);
    RGOTO(3ADF8);
    RBLOCK(3ADA8);
    A0 = 0x1040u;
    RCALL(F_AUDIO, 3ADB0);
    SB(S1 + 0x09u, 0xE0u, 3ADB4);
    SB(S1 + 0x0Au, 0x20u, 3ADB8);
    V0 = 0x20u;
    RGOTO(3ADF0);
    RBLOCK(3ADC0);
    A0 = 0x1041u;
    RCALL(F_AUDIO, 3ADC8);
    SB(S1 + 0x09u, 0xFFu, 3ADCC);
    SB(S1 + 0x0Au, 0x80u, 3ADD4);
    V0 = 0;
    RGOTO(3ADF0);
    RBLOCK(3ADE0);
    A0 = 0x1042u;
    RCALL(F_AUDIO, 3ADE8);
    V0 = 0xC0u;
    SB(S1 + 0x09u, V0, 3ADE8);
    SB(S1 + 0x0Au, V0, 3ADEC);
    RBLOCK(3ADF0);
    SB(S1 + 0x0Bu, V0, 3ADF0);
    RBLOCK(3ADF8);
    RESTORE(0x20u, 0x1Cu, 0x10u, 3u);
}

enum { /* charges: func_8003AEA8 */
    C_3AEA8 = PSX_KSPAN(0x3AEA8, 0x3AECC, 0),
    C_3AECC = PSX_KSPAN(0x3AECC, 0x3AEDC, 0),
    C_3AEDC = PSX_KSPAN(0x3AEDC, 0x3AEEC, 0),
    C_3AEEC = PSX_KSPAN(0x3AEEC, 0x3AF04, 2),
    C_3AF04 = PSX_KSPAN(0x3AF04, 0x3AF0C, 0),
    C_3AF0C = PSX_KSPAN(0x3AF0C, 0x3AF14, 0),
    C_3AF14 = PSX_KSPAN(0x3AF14, 0x3AF28, 1),
    C_3AF28 = PSX_KSPAN(0x3AF28, 0x3AF40, 0),
    C_3AF40 = PSX_KSPAN(0x3AF40, 0x3AF8C, 2),
    C_3AF8C = PSX_KSPAN(0x3AF8C, 0x3AFAC, 5),
};

/* Kind 3: tilts, trails sprite effects and moves; once down it lands with
 * sound 0x1043 and slides on at 0x1000000 along its launch heading, warm
 * white, its bit 0x0010 set. s0 = record, s1 = part, s2 = heading. */
PSX_ROUTINE(func_8003AEA8) {
    PSX_ENTER(func_8003AEA8);
    BLOCK(3AEA8);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3AEAC);
    SAVE(0x14u, S1, 3AEB0);
    SAVE(0x18u, S2, 3AEB4);
    SAVE(0x1Cu, S3, 3AEB8);
    SAVE(0x20u, RA, 3AEBC);
    S0 = A0;
    S1 = A1;
    A0 = S0;
    A1 = S1;
    RCALL(F_TILT, 3AECC);
    A0 = S0;
    A1 = 0xF4u;
    A2 = 0;
    RCALL(F_EFFECT2, 3AEDC);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3AEEC);
    RIF(IN_AIR(S0, S1), 3AF8C, 3AF04);
    RBLOCK(3AF04);
    A0 = S0;
    A1 = S1;
    RCALL(F_LAND, 3AF0C);
    A0 = 0x1043u;
    RCALL(F_AUDIO, 3AF14);
    S2 = LH(S0 + R_HEADING);
    SW(S0 + R_SPEED, 0x1000000u, 3AF1C);
    A0 = S2;
    RCALL(F_SINE, 3AF28);
    SW(S1 + P_VX, 0u - (V0 << 12), 3AF30);
    A0 = S2;
    RCALL(F_COSINE, 3AF40);
    SW(S1 + P_VZ, 0u - (V0 << 12), 3AF48);
    LANDED_WARM(3AF4C);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 0x10u, 3AF84);
    RBLOCK(3AF8C);
    RESTORE(0x28u, 0x20u, 0x10u, 4u);
}

enum { /* charges: func_8003B03C */
    C_3B03C = PSX_KSPAN(0x3B03C, 0x3B060, 1),
    C_3B060 = PSX_KSPAN(0x3B060, 0x3B06C, 0),
    C_3B06C = PSX_KSPAN(0x3B06C, 0x3B074, 0),
    C_3B074 = PSX_KSPAN(0x3B074, 0x3B080, 0),
    C_3B080 = PSX_KSPAN(0x3B080, 0x3B090, 0),
    C_3B090 = PSX_KSPAN(0x3B090, 0x3B0A0, 0),
    C_3B0A0 = PSX_KSPAN(0x3B0A0, 0x3B0B8, 2),
    C_3B0B8 = PSX_KSPAN(0x3B0B8, 0x3B0EC, 2),
    C_3B0EC = PSX_KSPAN(0x3B0EC, 0x3B104, 1),
    C_3B104 = PSX_KSPAN(0x3B104, 0x3B110, 0),
    C_3B110 = PSX_KSPAN(0x3B110, 0x3B118, 0),
    C_3B118 = PSX_KSPAN(0x3B118, 0x3B150, 1),
    C_3B150 = PSX_KSPAN(0x3B150, 0x3B15C, 0),
    C_3B15C = PSX_KSPAN(0x3B15C, 0x3B164, 0),
    C_3B164 = PSX_KSPAN(0x3B164, 0x3B17C, 3),
};

/* Kind 4 by its phase: in flight (0) it tilts, trails sprite effects and
 * moves; down, it loses its contact volume and model and counts 90 frames
 * (1), scattering an object every fourth, then lands with sound 0x1043,
 * warm white. Other phases do nothing. s0 = record, s1 = part. */
PSX_ROUTINE(func_8003B03C) {
    PSX_ENTER(func_8003B03C);
    BLOCK(3B03C);
    SP -= 0x20u;
    SAVE(0x10u, S0, 3B040);
    SAVE(0x14u, S1, 3B044);
    SAVE(0x18u, RA, 3B048);
    S0 = A0;
    S1 = A1;
    V1 = LH(S1 + P_PHASE);
    RIF(V1 == 0, 3B074, 3B060);
    RBLOCK(3B060);
    RIF(V1 == 1u, 3B0EC, 3B06C);
    RBLOCK(3B06C);
    RGOTO(3B164);
    RBLOCK(3B074);
    A0 = S0;
    A1 = S1;
    RCALL(F_TILT, 3B080);
    A0 = S0;
    A1 = 0xFFu;
    A2 = 0;
    RCALL(F_EFFECT2, 3B090);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CHARS, 3B0A0);
    RIF(IN_AIR(S0, S1), 3B164, 3B0B8);
    RBLOCK(3B0B8);
    SH(S0 + R_RADIUS, 0, 3B0B8);
    SH(S0 + R_HEIGHT, 0, 3B0BC);
    SB(S0 + R_TYPE_BYTE, 0, 3B0C0);
    SW(S1 + P_HIDE, 0x80000000u, 3B0C8);
    SH(S1 + P_COUNT, 90u, 3B0D0);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) & 0xFFFEu, 3B0DC);
    SH(S1 + P_PHASE, LHU(S1 + P_PHASE) + 1u, 3B0E4);
    RGOTO(3B164);
    RBLOCK(3B0EC);
    V0 = LHU(S1 + P_COUNT) - 1u;
    SH(S1 + P_COUNT, V0, 3B0F4);
    RIF((V0 & 0xFFFFu) != 0, 3B150, 3B104);
    RBLOCK(3B104);
    A0 = S0;
    A1 = S1;
    RCALL(F_LAND, 3B110);
    A0 = 0x1043u;
    RCALL(F_AUDIO, 3B118);
    LANDED_WARM(3B118);
    RGOTO(3B164);
    RBLOCK(3B150);
    RIF((V0 & 3u) != 0, 3B164, 3B15C);
    RBLOCK(3B15C);
    A0 = S0;
    RCALL(F_SCATTER, 3B164);
    RESTORE(0x20u, 0x18u, 0x10u, 2u);
}

enum { /* charges: func_8003B17C */
    C_3B17C = PSX_KSPAN(0x3B17C, 0x3B1B4, 2),
    C_3B1B4 = PSX_KSPAN(0x3B1B4, 0x3B1BC, 0),
    C_3B1BC = PSX_KSPAN(0x3B1BC, 0x3B1C4, 0),
    C_3B1C4 = PSX_KSPAN(0x3B1C4, 0x3B1D0, 0),
    C_3B1D0 = PSX_KSPAN(0x3B1D0, 0x3B1DC, 0),
    C_3B1DC = PSX_KSPAN(0x3B1DC, 0x3B1F4, 1),
    C_3B1F4 = PSX_KSPAN(0x3B1F4, 0x3B238, 1),
    C_3B238 = PSX_KSPAN(0x3B238, 0x3B284, 1),
    C_3B284 = PSX_KSPAN(0x3B284, 0x3B28C, 0),
    C_3B28C = PSX_KSPAN(0x3B28C, 0x3B2AC, 5),
};

/* A coordinate within 2000 units of `centre` for the random value r: r mod
 * 4000 (the compiler's division by 4000: the high word of a product with
 * 0x10624DD3 shifted by 8, less the sign) less 2000. */
#define SCATTER_COORD(dst, r, centre)                 \
    do {                                              \
        MULT((r), 0x10624DD3u);                       \
        MFHI(dst);                                    \
        dst = SRA(dst, 8) - SRA((r), 31);             \
        dst = (centre) + ((r) - dst * 4000u) - 2000u; \
    } while (0)

/* One object of type 10 scattered within 2000 units of the parent in x and
 * z, landed at once with duration 800 (sound 0x1040 first while the
 * parent's count has bit 2). No free record or node: nothing. s0 = parent,
 * s1 = new record, s2 = its part. */
PSX_ROUTINE(func_8003B17C) {
    PSX_ENTER(func_8003B17C);
    BLOCK(3B17C);
    SP -= 0x28u;
    SAVE(0x10u, S0, 3B180);
    SAVE(0x14u, S1, 3B184);
    SAVE(0x18u, S2, 3B188);
    SAVE(0x1Cu, S3, 3B18C);
    SAVE(0x20u, RA, 3B190);
    S0 = A0;
    RIF((LHU(LW(S0 + R_PART) + P_COUNT) & 4u) == 0, 3B1BC, 3B1B4);
    RBLOCK(3B1B4);
    A0 = 0x1040u;
    RCALL(F_AUDIO, 3B1BC);
    RCALL(F_FREE_RECORD, 3B1C4);
    S1 = V0;
    A0 = S1;
    RCALL(F_FIRST_NODE, 3B1D0);
    S2 = V0;
    RIF(S2 == 0, 3B28C, 3B1DC);
    RBLOCK(3B1DC);
    SB(S1 + R_OWNER2, LBU(S0 + R_OWNER2), 3B1E0);
    SH(S2 + P_TYPE, 10u, 3B1E8);
    RCALL(F_RANDOM, 3B1F4);
    SCATTER_COORD(V1, V0, LW(S0 + R_X));
    SW(S1 + R_X, V1, 3B228);
    SH(S2 + P_IX, V1, 3B22C);
    RCALL(F_RANDOM, 3B238);
    SCATTER_COORD(V1, V0, LW(S0 + R_Z));
    SW(S1 + R_Z, V1, 3B26C);
    SH(S2 + P_IZ, V1, 3B270);
    A0 = S1;
    A1 = S2;
    RCALL(F_LAND, 3B284);
    SW(S2 + P_ARG2, 800u, 3B284);
    RBLOCK(3B28C);
    RESTORE(0x28u, 0x20u, 0x10u, 4u);
}

/* ---- Launch of the seekers ---------------------------------------------------------------- */

enum { /* charges: func_8003B2AC */
    C_3B2AC = PSX_KSPAN(0x3B2AC, 0x3B31C, 5),
    C_3B31C = PSX_KSPAN(0x3B31C, 0x3B328, 0),
    C_3B328 = PSX_KSPAN(0x3B328, 0x3B340, 0),
    C_3B340 = PSX_KSPAN(0x3B340, 0x3B348, 0),
    C_3B348 = PSX_KSPAN(0x3B348, 0x3B350, 0),
    C_3B350 = PSX_KSPAN(0x3B350, 0x3B358, 0),
    C_3B358 = PSX_KSPAN(0x3B358, 0x3B360, 0),
    C_3B360 = PSX_KSPAN(0x3B360, 0x3B374, 0),
    C_3B374 = PSX_KSPAN(0x3B374, 0x3B380, 0),
    C_3B380 = PSX_KSPAN(0x3B380, 0x3B38C, 0),
    C_3B38C = PSX_KSPAN(0x3B38C, 0x3B390, 0),
    C_3B390 = PSX_KSPAN(0x3B390, 0x3B3AC, 0),
    C_3B3AC = PSX_KSPAN(0x3B3AC, 0x3B3C8, 1),
    C_3B3C8 = PSX_KSPAN(0x3B3C8, 0x3B3EC, 6),
};

/* The kind's sound from the game's table of five; kinds 3 and up are the
 * waves' launch. Kinds below 3 fly flat along the heading, 0x1400000 for
 * 10 frames (kind 2: 0xA00000 for 30), out of the scans, with a sprite
 * effect. s0 = record, s1 = part, s2 = source, s3 = heading, s4 = kind and
 * then the speed magnitude and the factor. */
PSX_ROUTINE(func_8003B2AC) {
    PSX_ENTER(func_8003B2AC);
    BLOCK(3B2AC);
    SP -= 0x40u;
    SAVE(0x28u, S0, 3B2B0);
    SAVE(0x2Cu, S1, 3B2B4);
    SAVE(0x30u, S2, 3B2B8);
    SAVE(0x34u, S3, 3B2BC);
    SAVE(0x38u, S4, 3B2C0);
    SAVE(0x3Cu, RA, 3B2C4);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    LOAD(S4, 0x50u);
    SW(SP + 0x18u, LW(LAUNCH_SOUNDS), 3B2EC);
    SW(SP + 0x1Cu, LW(LAUNCH_SOUNDS + 4u), 3B2F0);
    SH(SP + 0x20u, LHU(LAUNCH_SOUNDS + 8u), 3B2F4);
    A0 = LHU(SP + 0x18u + (S4 << 1));
    RCALL(F_AUDIO, 3B31C);
    RIF(SLT(S4, 3u), 3B348, 3B328);
    RBLOCK(3B328);
    SAVE(0x10u, S4, 3B328);
    A0 = S0;
    A1 = S1;
    A2 = S2;
    A3 = S3;
    RCALL(F_WAVE_LAUNCH, 3B340);
    RGOTO(3B3C8);
    RBLOCK(3B348);
    RIF(S4 != 2u, 3B358, 3B350);
    RBLOCK(3B350);
    S4 = 0xA00000u;
    V0 = 30u;
    RGOTO(3B360);
    RBLOCK(3B358);
    S4 = 0x1400000u;
    V0 = 10u;
    RBLOCK(3B360);
    SH(S1 + P_COUNT, V0, 3B360);
    A0 = S0;
    A1 = 0xF5u;
    A2 = 2u;
    RCALL(F_EFFECT, 3B374);
    SW(S0 + R_SPEED, S4, 3B374);
    A0 = S3;
    RCALL(F_SINE, 3B380);
    QUARTER(S4, 3B38C, 3B390);
    S4 = 0u - S4;
    MULT(S4, V0);
    MFLO(V0);
    SW(S1 + P_VX, V0, 3B3A0);
    A0 = S3;
    RCALL(F_COSINE, 3B3AC);
    SW(S1 + P_VY, 0, 3B3AC);
    SH(S1 + P_FLAGS, LHU(S1 + P_FLAGS) | 2u, 3B3B8);
    MULT(S4, V0);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 3B3C4);
    RBLOCK(3B3C8);
    RESTORE(0x40u, 0x3Cu, 0x28u, 5u);
}
