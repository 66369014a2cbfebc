/* The voice layer's start-up and its per-tick flush, the one routine that
 * carries the voice state to the sound processor: envelope levels sampled,
 * silent voices freed, volume and pan ramps stepped, changed shadow
 * registers written, then the key-off, key-on and reverb masks. The ramps'
 * set-up and step routines live here too, since only the flush runs them. */
#include "sdk_sound.h"

/* ---- Voice layer start-up ---------------------------------------------------- */

enum {
    C_6B430 = PSX_KCOST(8, 0),
    C_6B450 = PSX_KCOST(8, 0),
    C_6B470 = PSX_KCOST(2, 0),
    C_6B478 = PSX_KCOST(5, 0),
    C_6B48C = PSX_KCOST(2, 0),
    C_6B494 = PSX_KCOST(4, 0),
    C_6B4A4 = PSX_KCOST(3, 0),
    C_6B4B0 = PSX_KCOST(4, 0),
    C_6B4C0 = PSX_KCOST(6, 0),
    C_6B4D8 = PSX_KCOST(2, 0),
    C_6B4E0 = PSX_KCOST(6, 1),
    C_6B4F8 = PSX_KCOST(50, 2),
    C_6B5C0 = PSX_KCOST(3, 0),
    C_6B5CC = PSX_KCOST(3, 0),
    C_6B5D8 = PSX_KCOST(29, 5),
    C_6B64C = PSX_KCOST(26, 0),
    C_6B6B4 = PSX_KCOST(5, 0),
};

/* a0's low byte = the voices to manage (at most 24): the library's transfer
 * and allocation state, cleared shadows, dirty bytes and slot states, every
 * managed voice at its defaults with a key-off requested, the reverb and
 * output settings reset, and one flush. The key-off high half is not
 * cleared, so that flush keys off voices 16 and up only. */
PSX_ROUTINE(func_8006B430) {
    PSX_ENTER(func_8006B430);
    BLOCK(6B430);
    SP -= 24u;
    SW(SP + 16u, S0, 6B434);
    SW(SP + 20u, RA, 6B438);
    S0 = A0;
    A0 = 0;
    RCALL(K_SPU_XFER_WAIT, 6B450);
    SH(0x8010EB64u, 0, 6B450);
    SH(SND_ENV2_OFFSET, 0, 6B458);
    A0 = 32;
    A1 = 0x8009E7B0u;
    RCALL(K_SPU_ALLOC_INIT, 6B470);
    V1 = 0;
    RBLOCK(6B478);
    SH(SND_SHADOW(0) + 2u * V1, 0, 6B478);
    V1 = (V1 + 1u) & 0xFFFFu;
    RIF(V1 < 192u, 6B478, 6B48C);
    RBLOCK(6B48C);
    V1 = 0;
    RBLOCK(6B494);
    SB(SND_DIRTY(V1), 0, 6B494);
    V1 = (V1 + 1u) & 0xFFFFu;
    RIF(V1 < 24u, 6B494, 6B4A4);
    RBLOCK(6B4A4);
    SH(0x8012B2D8u, 0, 6B4A4);
    V1 = 0;
    RBLOCK(6B4B0);
    SB(SND_SLOT_STATE + V1, 0, 6B4B0);
    V1 = (V1 + 1u) & 0xFFFFu;
    RIF(V1 < 16u, 6B4B0, 6B4C0);
    RBLOCK(6B4C0);
    V0 = S0 & 0xFFu;
    RIF(V0 < 24u, 6B4E0, 6B4D8);
    RBLOCK(6B4D8);
    V0 = 24;
    RBLOCK(6B4E0);
    SB(SND_VOICE_COUNT, V0, 6B4E0);
    A0 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6B64C, 6B4F8);
    /* One voice: record defaults, registers, key-off request. */
    RBLOCK(6B4F8);
    V1 = SND_VOICE(A0 & 0xFFFFu);
    SH(V1 + VR_AGE, 24, 6B4F8);
    SH(V1 + VR_OWNER, 0xFFFFu, 6B4FC);
    SH(V1 + VR_SAMPLE, 0xFFu, 6B500);
    SB(V1 + VR_STATE, 0, 6B504);
    SH(V1 + VR_PITCH, 0, 6B508);
    SH(V1 + VR_LEVEL, 0, 6B50C);
    SH(V1 + VR_BLOCK, 0, 6B510);
    SH(V1 + VR_PROGRAM, 0, 6B514);
    SH(V1 + VR_TONE, 0xFFu, 6B518);
    SH(V1 + VR_VELOCITY, 0, 6B51C);
    SB(V1 + VR_PAN, 0x40u, 6B520);
    SH(V1 + 0x1Cu, 0, 6B524);
    SH(V1 + 0x1Eu, 0, 6B528);
    SH(V1 + 0x20u, 0, 6B52C);
    SH(V1 + 0x22u, 0, 6B530);
    SH(V1 + 0x28u, 0, 6B534);
    SH(V1 + 0x2Au, 0, 6B538);
    SH(V1 + 0x2Cu, 0, 6B53C);
    SH(V1 + 0x2Eu, 0, 6B540);
    SH(V1 + 0x30u, 0, 6B544);
    SH(V1 + 0x24u, 0, 6B548);
    V0 = LW(SND_REGS_PTR) + 16u * (A0 & 0xFFFFu);
    SH(V0 + 6u, 0x0200u, 6B574);
    SH(V0 + 4u, 0x1000u, 6B578);
    SH(V0 + 8u, 0x80FFu, 6B57C);
    SH(V0 + 0u, 0, 6B580);
    SH(V0 + 2u, 0, 6B584);
    SH(V0 + 0xAu, 0x4000u, 6B588);
    SH(SND_CUR_VOICE, A0, 6B58C);
    V1 = LHU(SND_CUR_VOICE);
    RIF(V1 < 16u, 6B5CC, 6B5C0);
    RBLOCK(6B5C0);
    A2 = 0;
    A3 = 1u << ((V1 - 16u) & 31u);
    RGOTO(6B5D8);
    RBLOCK(6B5CC);
    A2 = 1u << (V1 & 31u);
    A3 = 0;
    RBLOCK(6B5D8);
    T0 = SND_VOICE(V1);
    SB(T0 + VR_STATE, 0, 6B5D8);
    T1 = LHU(SND_KOFF_LO);
    T2 = LHU(SND_KOFF_HI);
    SH(T0 + VR_PITCH, 0, 6B5E4);
    SH(T0 + VR_SAMPLE, 0, 6B5E8);
    T1 |= A2;
    SH(SND_KOFF_LO, T1, 6B5F0);
    T2 |= A3;
    SH(SND_KOFF_HI, T2, 6B5F8);
    SH(SND_KON_LO, LHU(SND_KON_LO) & ~T1, 6B604);
    SH(SND_KON_HI, LHU(SND_KON_HI) & ~T2, 6B610);
    A0 += 1u;
    RIF((A0 & 0xFFFFu) < LBU(SND_VOICE_COUNT), 6B4F8, 6B64C);
    RBLOCK(6B64C);
    SH(0x800DB080u, 0x3FFFu, 6B64C);
    SH(0x800DB082u, 0x3FFFu, 6B650);
    SH(SND_KON_LO, 0, 6B654);
    SH(SND_KON_HI, 0, 6B658);
    SH(SND_KOFF_LO, 0, 6B65C);
    SH(SND_REVERB_LO, 0, 6B660);
    SH(SND_REVERB_HI, 0, 6B664);
    SW(0x800DB078u, 0, 6B668);
    SW(0x800DB07Cu, 0, 6B66C);
    SB(SND_SWEEP_INHIBIT, 0, 6B670);
    SH(SND_MONO, 0, 6B674);
    SH(SND_PROGRAM_LIMIT, 0x80u, 6B678);
    RCALL(F_FLUSH, 6B6B4);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Voice flush ------------------------------------------------------------------ */

enum {
    C_6BD5C = PSX_KCOST(20, 1),
    C_6BDAC = PSX_KCOST(3, 0),
    C_6BDB8 = PSX_KCOST(10, 2),
    C_6BDE0 = PSX_KCOST(6, 1),
    C_6BDF8 = PSX_KCOST(4, 0),
    C_6BE08 = PSX_KCOST(4, 1),
    C_6BE18 = PSX_KCOST(34, 15),
    C_6BEA0 = PSX_KCOST(3, 0),
    C_6BEAC = PSX_KCOST(7, 1),
    C_6BEC8 = PSX_KCOST(4, 1),
    C_6BED0 = PSX_KCOST(3, 0),
    C_6BEDC = PSX_KCOST(2, 0),
    C_6BEE4 = PSX_KCOST(5, 1),
    C_6BEF8 = PSX_KCOST(12, 4),
    C_6BF30 = PSX_KCOST(5, 1),
    C_6BF3C = PSX_KCOST(2, 0),
    C_6BF44 = PSX_KCOST(5, 1),
    C_6BF50 = PSX_KCOST(2, 0),
    C_6BF58 = PSX_KCOST(4, 0),
    C_6BF74 = PSX_KCOST(2, 0),
    C_6BF7C = PSX_KCOST(6, 1),
    C_6BF94 = PSX_KCOST(10, 3),
    C_6BFBC = PSX_KCOST(3, 0),
    C_6BFC8 = PSX_KCOST(7, 2),
    C_6BFE4 = PSX_KCOST(3, 0),
    C_6BFF0 = PSX_KCOST(6, 2),
    C_6C008 = PSX_KCOST(3, 0),
    C_6C014 = PSX_KCOST(10, 3),
    C_6C03C = PSX_KCOST(6, 0),
    C_6C054 = PSX_KCOST(38, 7),
};

/* Once per tick: envelope levels into the records, the silent-voice sweep
 * (a voice silent in the 15 passes that wrote history slots 0..14 is
 * freed; a freed noise voice turns noise off for all), key-off over key-on,
 * the ramps of every voice, the changed shadow registers, then the key-off,
 * key-on and reverb registers, the pending masks emptied. */
PSX_ROUTINE(func_8006BD5C) {
    PSX_ENTER(func_8006BD5C);
    BLOCK(6BD5C);
    SP -= 0x38u;
    SW(SP + 0x20u, S0, 6BD60);
    SW(SP + 0x24u, S1, 6BD64);
    SW(SP + 0x28u, S2, 6BD68);
    SW(SP + 0x2Cu, S3, 6BD6C);
    SW(SP + 0x30u, S4, 6BD70);
    SW(SP + 0x34u, RA, 6BD74);
    V1 = (LW(SND_SILENCE_INDEX) + 1u) & 0xFu;
    SW(SND_SILENCE_INDEX, V1, 6BD84);
    T1 = SND_SILENCE + 4u * V1;
    SW(T1, 0, 6BD90);
    T0 = LBU(SND_VOICE_COUNT);
    RIF(T0 == 0, 6BE08, 6BDAC);
    RBLOCK(6BDAC);
    A1 = LW(SND_REGS_PTR);
    A0 = 0;
    /* Envelope levels of the managed voices; a silent one marks its bit. */
    RBLOCK(6BDB8);
    V0 = LHU(A1 + 16u * A0 + 0xCu);
    SH(SND_VOICE(A0) + VR_LEVEL, V0, 6BDC4);
    V0 = LHU(SND_VOICE(A0) + VR_LEVEL);
    RIF(V0 != 0, 6BDF8, 6BDE0);
    RBLOCK(6BDE0);
    SW(T1, LW(T1) | (1u << (A0 & 31u)), 6BDEC);
    RBLOCK(6BDF8);
    A0 += 1u;
    RIF(SLT(A0, T0), 6BDB8, 6BE08);
    RBLOCK(6BE08);
    RIF(LBU(SND_SWEEP_INHIBIT) != 0, 6BEF8, 6BE18);
    RBLOCK(6BE18);
    S1 = LW(SND_SILENCE);
    for (V0 = 1; V0 < 15u; ++V0) S1 &= LW(SND_SILENCE + 4u * V0);
    S0 = 0;
    RIF(LBU(SND_VOICE_COUNT) == 0, 6BEF8, 6BEA0);
    RBLOCK(6BEA0);
    S2 = SND_VOICE(0);
    RBLOCK(6BEAC);
    RIF(((S1 >> (S0 & 31u)) & 1u) == 0, 6BEE4, 6BEC8);
    RBLOCK(6BEC8);
    RIF(LBU(S2 + VR_STATE) != 2u, 6BEDC, 6BED0);
    RBLOCK(6BED0);
    A0 = 0;
    A1 = 0x00FFFFFFu;
    RCALL(K_SPU_NOISE_MODE, 6BEDC);
    SB(S2 + VR_STATE, 0, 6BEDC);
    RBLOCK(6BEE4);
    S0 += 1u;
    S2 += 52u;
    RIF(S0 < LBU(SND_VOICE_COUNT), 6BEAC, 6BEF8);
    /* Key-off beats key-on. */
    RBLOCK(6BEF8);
    SH(SND_KON_LO, LHU(SND_KON_LO) & ~LHU(SND_KOFF_LO), 6BF08);
    SH(SND_KON_HI, LHU(SND_KON_HI) & ~LHU(SND_KOFF_HI), 6BF1C);
    S0 = 0;
    S2 = SND_VOICE(0);
    /* The ramps, for all 24 voices. */
    RBLOCK(6BF30);
    A0 = S0;
    RIF(LH(S2 + VR_VOL_RAMP) == 0, 6BF44, 6BF3C);
    RBLOCK(6BF3C);
    RCALL(F_VOLUME_RAMP_STEP, 6BF44);
    A0 = S0;
    RIF(LH(S2 + VR_PAN_RAMP) == 0, 6BF58, 6BF50);
    RBLOCK(6BF50);
    RCALL(F_PAN_RAMP_STEP, 6BF58);
    S0 += 1u;
    S2 += 52u;
    RIF(S0 < 24u, 6BF30, 6BF74);
    RBLOCK(6BF74);
    S0 = 0;
    S1 = SND_SHADOW(0);
    /* Changed shadow halves to the registers. */
    RBLOCK(6BF7C);
    S3 = LBU(SND_DIRTY(S0));
    S4 = 16u * S0;
    RIF((S3 & 1u) == 0, 6BFBC, 6BF94);
    RBLOCK(6BF94);
    V0 = LW(SND_REGS_PTR) + S4;
    SH(V0, LHU(S1), 6BFA4);
    SH(V0 + 2u, LHU(S1 + 2u), 6BFB4);
    RBLOCK(6BFBC);
    RIF((S3 & 4u) == 0, 6BFE4, 6BFC8);
    RBLOCK(6BFC8);
    SH(LW(SND_REGS_PTR) + S4 + 4u, LHU(S1 + 4u), 6BFDC);
    RBLOCK(6BFE4);
    RIF((S3 & 8u) == 0, 6C008, 6BFF0);
    RBLOCK(6BFF0);
    SH(LW(SND_REGS_PTR) + S4 + 6u, LHU(S1 + 6u), 6C000);
    RBLOCK(6C008);
    RIF((S3 & 0x10u) == 0, 6C03C, 6C014);
    RBLOCK(6C014);
    V0 = LW(SND_REGS_PTR) + S4;
    SH(V0 + 8u, LHU(S1 + 8u), 6C024);
    SH(V0 + 0xAu, LHU(S1 + 0xAu), 6C034);
    RBLOCK(6C03C);
    SB(SND_DIRTY(S0), 0, 6C03C);
    S0 += 1u;
    S1 += 16u;
    RIF(S0 < 24u, 6BF7C, 6C054);
    /* The masks: pending key-off, key-on and the reverb mask to the
     * registers, key-off first; the pending masks emptied. */
    RBLOCK(6C054);
    V0 = LW(SND_REGS_PTR);
    A0 = LHU(SND_KOFF_LO);
    A1 = LHU(SND_KOFF_HI);
    A2 = LHU(SND_KON_LO);
    A3 = LHU(SND_KON_HI);
    T0 = LHU(SND_REVERB_LO);
    T1 = LHU(SND_REVERB_HI);
    SH(SND_KOFF_LO, 0, 6C078);
    SH(SND_KOFF_HI, 0, 6C07C);
    SH(SND_KON_LO, 0, 6C080);
    SH(SND_KON_HI, 0, 6C084);
    SH(V0 + 0x18Cu, A0, 6C088);
    SH(V0 + 0x18Eu, A1, 6C08C);
    SH(V0 + 0x188u, A2, 6C090);
    SH(V0 + 0x18Au, A3, 6C094);
    SH(V0 + 0x198u, T0, 6C098);
    SH(V0 + 0x19Au, T1, 6C09C);
    RA = LW(SP + 0x34u);
    S4 = LW(SP + 0x30u);
    S3 = LW(SP + 0x2Cu);
    S2 = LW(SP + 0x28u);
    S1 = LW(SP + 0x24u);
    S0 = LW(SP + 0x20u);
    SP += 0x38u;
    RETURN();
}

/* ---- Volume and pan ramps ------------------------------------------------------------ */

/* Ramp fields from the ramp's first one: active, step, reload, countdown,
 * current, target. */
#define RAMP_ACTIVE 0u
#define RAMP_STEP 2u
#define RAMP_RELOAD 4u
#define RAMP_COUNT 6u
#define RAMP_VALUE 8u
#define RAMP_TARGET 10u

/* A ramp's set-up, the same code for both ramps: the ramp's fields from
 * ramp, the blocks at the guest addresses given (b1 the set-up, s0..s5 the
 * slow form's divide with its guard blocks, f0..f5 the fast form's, end
 * the return). */
#define RAMP_SET_UP(name, ramp, b0, b1, s0, s1, s2, s3, s4, s5, f0, f1, f2, f3, f4, f5, end) \
    PSX_ENTER(name);                                                                      \
    BLOCK(b0);                                                                            \
    T0 = SX16(A1);                                                                        \
    T1 = SX16(A2);                                                                        \
    RIF(T0 == T1, end, b1);                                                               \
    RBLOCK(b1);                                                                           \
    V1 = SND_VOICE(SX16(A0)) + (ramp);                                                    \
    SH(V1 + RAMP_ACTIVE, 1, b1);                                                          \
    SH(V1 + RAMP_VALUE, A1, b1);                                                          \
    SH(V1 + RAMP_TARGET, A2, b1);                                                         \
    T2 = T0 - T1;                                                                         \
    T3 = SX16(A3);                                                                        \
    AT = SLT(T2, 0) ? T1 - T0 : T2;                                                       \
    RIF(SLT(AT, T3), s0, f0);                                                             \
    /* More ticks than |d|: a step of 1 every n / d + 1 ticks. */                         \
    RBLOCK(s0);                                                                           \
    PSX_DIV(T3, T2);                                                                      \
    RIF(T2 != 0, s2, s1);                                                                 \
    RBLOCK(s1);                                                                           \
    RBLOCK(s2);                                                                           \
    RIF(T2 != 0xFFFFFFFFu, s5, s3);                                                       \
    RBLOCK(s3);                                                                           \
    RIF(T3 != 0x80000000u, s5, s4);                                                       \
    RBLOCK(s4);                                                                           \
    RBLOCK(s5);                                                                           \
    PSX_MFLO(2);                                                                          \
    SH(V1 + RAMP_STEP, 1, s5);                                                            \
    SH(V1 + RAMP_RELOAD, V0, s5);                                                         \
    SH(V1 + RAMP_COUNT, V0, s5);                                                          \
    RGOTO(end);                                                                           \
    /* Else a step of d / n on every tick. */                                             \
    RBLOCK(f0);                                                                           \
    PSX_DIV(T2, T3);                                                                      \
    RIF(T3 != 0, f2, f1);                                                                 \
    RBLOCK(f1);                                                                           \
    RBLOCK(f2);                                                                           \
    RIF(T3 != 0xFFFFFFFFu, f5, f3);                                                       \
    RBLOCK(f3);                                                                           \
    RIF(T2 != 0x80000000u, f5, f4);                                                       \
    RBLOCK(f4);                                                                           \
    RBLOCK(f5);                                                                           \
    PSX_MFLO(2);                                                                          \
    SH(V1 + RAMP_RELOAD, 0, f5);                                                          \
    SH(V1 + RAMP_STEP, V0, f5);                                                           \
    RBLOCK(end);                                                                          \
    RETURN()

enum {
    C_6A964 = PSX_KCOST(7, 0),
    C_6A980 = PSX_KCOST(16, 0),
    C_6AA18 = PSX_KCOST(3, 0),
    C_6AA30 = PSX_KCOST(1, 0),
    C_6AA34 = PSX_KCOST(3, 0),
    C_6AA40 = PSX_KCOST(2, 0),
    C_6AA48 = PSX_KCOST(1, 0),
    C_6AA4C = PSX_KCOST(6, 0),
    C_6AAB8 = PSX_KCOST(3, 0),
    C_6AAD0 = PSX_KCOST(1, 0),
    C_6AAD4 = PSX_KCOST(3, 0),
    C_6AAE0 = PSX_KCOST(2, 0),
    C_6AAE8 = PSX_KCOST(1, 0),
    C_6AAEC = PSX_KCOST(5, 0),
    C_6AB2C = PSX_KCOST(2, 0),
};

/* Volume ramp of voice a0 from a1 to a2 in a3 ticks (each the signed low
 * half). d = start - target: with more ticks than |d| a step of 1 every
 * n / d + 1 ticks, else a step of d / n on every tick (for n = 0 the
 * processor's quotient, -1 or +1). */
PSX_ROUTINE(func_8006A964) {
    RAMP_SET_UP(func_8006A964, VR_VOL_RAMP, 6A964, 6A980, 6AA18, 6AA30, 6AA34, 6AA40, 6AA48, 6AA4C, 6AAB8, 6AAD0,
                6AAD4, 6AAE0, 6AAE8, 6AAEC, 6AB2C);
}

enum {
    C_6AED0 = PSX_KCOST(7, 0),
    C_6AEEC = PSX_KCOST(16, 0),
    C_6AF84 = PSX_KCOST(3, 0),
    C_6AF9C = PSX_KCOST(1, 0),
    C_6AFA0 = PSX_KCOST(3, 0),
    C_6AFAC = PSX_KCOST(2, 0),
    C_6AFB4 = PSX_KCOST(1, 0),
    C_6AFB8 = PSX_KCOST(6, 0),
    C_6B024 = PSX_KCOST(3, 0),
    C_6B03C = PSX_KCOST(1, 0),
    C_6B040 = PSX_KCOST(3, 0),
    C_6B04C = PSX_KCOST(2, 0),
    C_6B054 = PSX_KCOST(1, 0),
    C_6B058 = PSX_KCOST(5, 0),
    C_6B098 = PSX_KCOST(2, 0),
};

/* The pan ramp's twin of func_8006A964. */
PSX_ROUTINE(func_8006AED0) {
    RAMP_SET_UP(func_8006AED0, VR_PAN_RAMP, 6AED0, 6AEEC, 6AF84, 6AF9C, 6AFA0, 6AFAC, 6AFB4, 6AFB8, 6B024, 6B03C,
                6B040, 6B04C, 6B054, 6B058, 6B098);
}

/* A pan stage of the ramps: a product shifted by 6 (a negative product
 * rounded toward zero first, then shifted as unsigned). */
static inline uint32_t snd_ramp_pan(CPUState* ctx, uint32_t side, uint32_t p) {
    const uint32_t y = MUL(side & 0xFFFFu, p);
    return (SLT(y, 0) ? y + 63u : y) >> 6;
}

/* The volume pair of voice v from volume factor k, the request block's
 * program and tone volumes and pans, pan factor p3 and the current slot's
 * volume, into the voice's shadow with its dirty bits; stores from the
 * guest address pc on. */
static void snd_ramp_volume(CPUState* ctx, uint32_t v, uint32_t k, uint32_t p3, uint32_t pc) {
    const uint32_t g = LBU(LW(SND_HEADER) + 0x18u);
    uint32_t x = DIVS_16129(MUL(k, (g << 14) - g));
    x = MUL(MUL(x, LBU(RQ_PROG_VOL)), LBU(RQ_TONE_VOL));
    const uint32_t vol = DIVU_16129(x);
    uint32_t l, r;
    const uint32_t p1 = LBU(RQ_TONE_PAN);
    if (p1 <= 63u) {
        l = vol;
        r = MUL(vol, p1) >> 6;
    } else {
        r = vol;
        l = MUL(vol, 127u - p1) >> 6;
    }
    const uint32_t pans[2] = {LBU(RQ_PROG_PAN), p3};
    for (int i = 0; i < 2; ++i) {
        if (pans[i] <= 63u)
            r = snd_ramp_pan(ctx, r, pans[i]);
        else
            l = snd_ramp_pan(ctx, l, 127u - pans[i]);
    }
    if ((int16_t)LHU(SND_MONO) == 1) {
        if ((l & 0xFFFFu) < (r & 0xFFFFu))
            l = r;
        else
            r = l;
    }
    SHP(SND_SHADOW(v) + 2u, r, pc);
    const uint32_t dirty = LBU(SND_DIRTY(v));
    SHP(SND_SHADOW(v), l, pc + 8u);
    SBP(SND_DIRTY(v), dirty | 3u, pc + 16u);
}

/* The first part of a ramp step: with a reload, the countdown runs down and
 * only a countdown of 0 or less steps (and restarts at the reload); the
 * value moves by the step and a value at or past the target ends the ramp.
 * Returns 0 when this tick makes no step. Stores from pc on. */
static int snd_ramp_advance(CPUState* ctx, uint32_t ramp, uint32_t pc) {
    const uint32_t reload = LH(ramp + RAMP_RELOAD);
    if (reload != 0) {
        const uint32_t c = LH(ramp + RAMP_COUNT);
        SHP(ramp + RAMP_COUNT, c - 1u, pc);
        if (SLT(0, c)) return 0;
        SHP(ramp + RAMP_COUNT, reload, pc + 4u);
    }
    const uint32_t step = LH(ramp + RAMP_STEP);
    const uint32_t value = SX16(LH(ramp + RAMP_VALUE) + step);
    SHP(ramp + RAMP_VALUE, value, pc + 8u);
    const uint32_t target = LH(ramp + RAMP_TARGET);
    if ((SLT(0, step) && !SLT(value, target)) || (SLT(step, 0) && !SLT(target, value))) {
        SHP(ramp + RAMP_VALUE, target, pc + 12u);
        SHP(ramp + RAMP_ACTIVE, 0, pc + 16u);
    }
    return 1;
}

enum {
    C_6AB34 = PSX_KCOST(40, 7),
    C_6AB84 = PSX_KCOST(90, 12),
    C_6AEC4 = PSX_KCOST(3, 0),
};

/* One tick of voice a0's volume ramp: the value's low byte becomes the
 * request's velocity and the voice's volume pair is made from it. */
PSX_ROUTINE(func_8006AB34) {
    PSX_ENTER(func_8006AB34);
    BLOCK(6AB34);
    SP -= 24u;
    A0 = SX16(A0);
    V1 = SND_VOICE(A0) + VR_VOL_RAMP;
    RIF(!snd_ramp_advance(ctx, V1, G(6AB50)), 6AEC4, 6AB84);
    RBLOCK(6AB84);
    V0 = LH(V1 + RAMP_VALUE);
    SB(RQ_VELOCITY, V0, 6AB88);
    snd_ramp_volume(ctx, A0, SX16(V0), LBU(RQ_PAN), G(6AE90));
    RBLOCK(6AEC4);
    SP += 24u;
    RETURN();
}

enum {
    C_6B0A0 = PSX_KCOST(40, 7),
    C_6B0F0 = PSX_KCOST(90, 12),
    C_6B424 = PSX_KCOST(3, 0),
};

/* One tick of voice a0's pan ramp: the value's low byte becomes the
 * request's pan and the third pan factor. */
PSX_ROUTINE(func_8006B0A0) {
    PSX_ENTER(func_8006B0A0);
    BLOCK(6B0A0);
    SP -= 24u;
    A0 = SX16(A0);
    V1 = SND_VOICE(A0) + VR_PAN_RAMP;
    RIF(!snd_ramp_advance(ctx, V1, G(6B0BC)), 6B424, 6B0F0);
    RBLOCK(6B0F0);
    V0 = LH(V1 + RAMP_VALUE);
    SB(RQ_PAN, V0, 6B0F4);
    snd_ramp_volume(ctx, A0, LBU(RQ_VELOCITY), V0 & 0xFFu, G(6B3F0));
    RBLOCK(6B424);
    SP += 24u;
    RETURN();
}
