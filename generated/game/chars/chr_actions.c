/* The action handlers of the jump and dash family and the frame-event
 * handlers: each turns the character one step toward its target heading,
 * runs its phases on the motion's frame counter, and at the motion's end
 * selects the follow-up motion and state. Only the entries are known
 * addresses; the call returns are synthetic and the charges estimates
 * (../README.md). */
#include "chr.h"

/* The jump shape: launch at frame `launch` (sound, the effect when
 * `effect`, upward speed), rise with extra gravity below frame `rise`,
 * land at frame `land`, then fall under gravity; at the end motion 0x1B
 * and state 0. */
#define JUMP_SHAPE(launch, effect, code, speed, rise, gravity, land, a0, a1, a2, a3, a4, a5, a6, a7)         \
    ACTION_OPEN(0x20u, 2, a0, a1, a2);                                                                       \
    V0 = LH(S1 + 0x44u);                                                                                     \
    if (V0 == 0u) {                                                                                          \
        if (LH(S1 + 0x3Cu) != (launch)) goto end;                                                            \
        A0 = 0x1017u;                                                                                        \
        SCALL(F_AUDIO, a3);                                                                                  \
        if (effect) {                                                                                        \
            A0 = S0;                                                                                         \
            A1 = (code);                                                                                     \
            A2 = (effect);                                                                                   \
            SCALL(F_EFFECT_ATTACHED, a4);                                                                    \
        }                                                                                                    \
        SW(S1 + 0x24u, 0u, a4);                                                                              \
        SW(S1 + 0x28u, (speed), a4);                                                                         \
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, a4);                                                            \
    } else if (V0 == 1u) {                                                                                   \
        if (!SLT(LH(S1 + 0x3Cu), (rise))) {                                                                  \
            SH(S1 + 0x44u, 2u, a4);                                                                          \
            goto end;                                                                                        \
        }                                                                                                    \
        A0 = S0;                                                                                             \
        A1 = S1;                                                                                             \
        SCALL(F_MOVE, a5);                                                                                   \
        SW(S1 + 0x28u, LW(S1 + 0x28u) + (gravity), a5);                                                      \
    } else if (V0 == 2u) {                                                                                   \
        if (LH(S1 + 0x3Cu) != (land)) goto end;                                                              \
        SW(S1 + 0x28u, 0u, a5);                                                                              \
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, a5);                                                            \
    } else {                                                                                                 \
        A0 = S0;                                                                                             \
        A1 = S1;                                                                                             \
        SCALL(F_MOVE, a6);                                                                                   \
        if (LW(S1 + 0x1Cu) != 0u) SW(S1 + 0x28u, LW(S1 + 0x28u) + (gravity), a6);                            \
    }                                                                                                        \
    end:                                                                                                     \
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, a7), a7);                                                           \
    CHR_CLOSE(0x20u, 2);                                                                                     \
    RETURN()

/* Charges of a jump member's blocks. */
#define JUMP_CHARGES(a0, a1, a2, a3, a4, a5, a6, a7) \
    C_##a0 = PSX_KCOST(14, 2), C_##a1 = PSX_KCOST(8, 1), C_##a2 = PSX_KCOST(10, 2), C_##a3 = PSX_KCOST(6, 0), \
    C_##a4 = PSX_KCOST(10, 1), C_##a5 = PSX_KCOST(12, 3), C_##a6 = PSX_KCOST(12, 3), C_##a7 = PSX_KCOST(10, 2)

enum { JUMP_CHARGES(2D904, 2D908, 2D90C, 2D910, 2D914, 2D918, 2D91C, 2D920) };

PSX_ROUTINE(func_8002D904) {
    PSX_ENTER(func_8002D904);
    BLOCK(2D904);
    JUMP_SHAPE(6u, 2u, 0xFFu, 0xFE980000u, 17u, 0x240000u, 20u, 2D904, 2D908, 2D90C, 2D910, 2D914, 2D918, 2D91C,
               2D920);
}

enum { JUMP_CHARGES(2DA6C, 2DA70, 2DA74, 2DA78, 2DA7C, 2DA80, 2DA84, 2DA88) };

PSX_ROUTINE(func_8002DA6C) {
    PSX_ENTER(func_8002DA6C);
    BLOCK(2DA6C);
    JUMP_SHAPE(8u, 2u, 0xF5u, 0xFE200000u, 18u, 0x300000u, 19u, 2DA6C, 2DA70, 2DA74, 2DA78, 2DA7C, 2DA80, 2DA84,
               2DA88);
}

enum { JUMP_CHARGES(2DC60, 2DC64, 2DC68, 2DC6C, 2DC70, 2DC74, 2DC78, 2DC7C) };

PSX_ROUTINE(func_8002DC60) {
    PSX_ENTER(func_8002DC60);
    BLOCK(2DC60);
    JUMP_SHAPE(6u, 0u, 0u, 0xFE000000u, 15u, 0x400000u, 18u, 2DC60, 2DC64, 2DC68, 2DC6C, 2DC70, 2DC74, 2DC78,
               2DC7C);
}

enum { JUMP_CHARGES(2DF1C, 2DF20, 2DF24, 2DF28, 2DF2C, 2DF30, 2DF34, 2DF38) };

PSX_ROUTINE(func_8002DF1C) {
    PSX_ENTER(func_8002DF1C);
    BLOCK(2DF1C);
    JUMP_SHAPE(3u, 5u, CLASS_OF(S0) < 2u ? 0xF2u : 0xF7u, 0xFE800000u, 10u, 0x500000u, 19u, 2DF1C, 2DF20, 2DF24,
               2DF28, 2DF2C, 2DF30, 2DF34, 2DF38);
}

/* The dash shape: at frame 1 the start sound and effect, at frame 12 the
 * dash speed, moved below frame `stop`; at the end motion m and the state
 * writes. */
#define DASH_SHAPE(sound, code, speed, stop, m, writes, a0, a1, a2, a3, a4, a5, a6) \
    ACTION_OPEN(0x20u, 2, a0, a1, a2);                                             \
    V0 = LH(S1 + 0x44u);                                                           \
    V1 = LH(S1 + 0x3Cu);                                                           \
    if (V0 == 0u) {                                                                \
        if (V1 == 1u) {                                                            \
            A0 = (sound);                                                          \
            SCALL(F_AUDIO, a3);                                                    \
            A0 = S0;                                                               \
            A1 = (code);                                                           \
            A2 = 2u;                                                               \
            SCALL(F_EFFECT_ATTACHED, a4);                                          \
        } else if (V1 == 12u) {                                                    \
            SW(S1 + 0x24u, (speed), a4);                                           \
            SW(S1 + 0x28u, 0u, a4);                                                \
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, a4);                              \
        }                                                                          \
    } else if (V0 == 1u) {                                                         \
        if (SLT(V1, (stop))) {                                                     \
            A0 = S0;                                                               \
            A1 = S1;                                                               \
            SCALL(F_MOVE, a5);                                                     \
        } else {                                                                   \
            SH(S1 + 0x44u, 2u, a5);                                                \
        }                                                                          \
    }                                                                              \
    ACTION_END((m), writes, a6);                                                   \
    CHR_CLOSE(0x20u, 2);                                                           \
    RETURN()

#define DASH_CHARGES(a0, a1, a2, a3, a4, a5, a6)                                                             \
    C_##a0 = PSX_KCOST(14, 2), C_##a1 = PSX_KCOST(8, 1), C_##a2 = PSX_KCOST(12, 3), C_##a3 = PSX_KCOST(6, 0), \
    C_##a4 = PSX_KCOST(10, 1), C_##a5 = PSX_KCOST(10, 2), C_##a6 = PSX_KCOST(12, 2)

enum { DASH_CHARGES(2E0B8, 2E0BC, 2E0C0, 2E0C4, 2E0C8, 2E0CC, 2E0D0) };

PSX_ROUTINE(func_8002E0B8) {
    PSX_ENTER(func_8002E0B8);
    BLOCK(2E0B8);
    DASH_SHAPE(0x1087u, 0xFFu, 0x300000u, 20u, 0x1Bu, SH(S1 + 0x42u, 0u, 2E0D0), 2E0B8, 2E0BC, 2E0C0, 2E0C4,
               2E0C8, 2E0CC, 2E0D0);
}

enum { DASH_CHARGES(2E298, 2E29C, 2E2A0, 2E2A4, 2E2A8, 2E2AC, 2E2B0) };

PSX_ROUTINE(func_8002E298) {
    PSX_ENTER(func_8002E298);
    BLOCK(2E298);
    DASH_SHAPE(LHU(0x80010944u + 2u * CLASS_OF(S0)), 0xF5u, 0xFF800000u, 16u, 0x1Du,
               (SH(S1 + 0x50u, 1u, 2E2B0), SH(S1 + 0x42u, 6u, 2E2B0), SH(S1 + 0x44u, 1u, 2E2B0)), 2E298, 2E29C,
               2E2A0, 2E2A4, 2E2A8, 2E2AC, 2E2B0);
}

/* ---- Frame events ---------------------------------------------------------------------------- */

enum { EVENT_CHARGES(2DBD4, 2DBD8, 2DBDC, 2DBE0, 2DBE4, 2DBE8) };

PSX_ROUTINE(func_8002DBD4) {
    PSX_ENTER(func_8002DBD4);
    BLOCK(2DBD4);
    EVENT_AFTER_END(0u, 0xF7u, 2u, 2DBD4, 2DBD8, 2DBDC, 2DBE0, 2DBE4, 2DBE8);
}

enum { EVENT_CHARGES(2DDB8, 2DDBC, 2DDC0, 2DDC4, 2DDC8, 2DDCC) };

PSX_ROUTINE(func_8002DDB8) {
    PSX_ENTER(func_8002DDB8);
    BLOCK(2DDB8);
    EVENT_AFTER_END(0x1067u, 0xFFu, 2u, 2DDB8, 2DDBC, 2DDC0, 2DDC4, 2DDC8, 2DDCC);
}

enum { EVENT_CHARGES(2E1C8, 2E1CC, 2E1D0, 2E1D4, 2E1D8, 2E1DC) };

PSX_ROUTINE(func_8002E1C8) {
    PSX_ENTER(func_8002E1C8);
    BLOCK(2E1C8);
    EVENT_AFTER_END(CLASS_OF(S0) < 3u ? 0x1094u : 0x1099u, 0xF3u, 1u, 2E1C8, 2E1CC, 2E1D0, 2E1D4, 2E1D8, 2E1DC);
}

enum { EVENT_CHARGES(2DE50, 2DE54, 2DE58, 2DE5C, 2DE60, 2DE64) };

/* The event before the end check. */
PSX_ROUTINE(func_8002DE50) {
    PSX_ENTER(func_8002DE50);
    BLOCK(2DE50);
    ACTION_OPEN(0x20u, 2, 2DE50, 2DE54, 2DE58);
    FRAME_EVENT(0x106Eu, 0xF0u + LBU(0x80078CD4u + CLASS_OF(S0)), 1u, 2DE5C, 2DE60);
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, 2DE64), 2DE64);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
