/* The jump state handler (its five phases entered through the game's case
 * table at 0x800108F0, the cases a shared body with an entry each), and
 * the further jump and frame-event action handlers. Given addresses: the
 * entries, the cases, the default phase (0x8002AFE4) and the epilogue
 * (0x8002B034); the other call returns are synthetic and the charges
 * estimates (../README.md). */
#include "chr.h"

#define JUMP_CASES 0x800108F0u
#define JUMP_BODY psx_alias_body_8002AE84

/* Advance the phase of node s0. */
#define ADVANCE_S0(at) SH(S0 + 0x44u, LHU(S0 + 0x44u) + 1u, at)

enum {
    C_2AE84 = PSX_KCOST(12, 0),
    C_2AE88 = PSX_KCOST(8, 2),
};

/* s0 = node, s1 = record, s2 = input word (the cases take them so). */
PSX_ROUTINE(func_8002AE84) {
    PSX_ENTER(func_8002AE84);
    BLOCK(2AE84);
    CHR_OPEN(0x20u, 3, 2AE84);
    S0 = A1;
    S1 = A0;
    S2 = A2;
    A1 = 0x2Du;
    SCALL(F_GLOBAL_MOTION, 2AE88);
    V0 = LH(S0 + 0x44u);
    if (V0 >= 5u) RGOTO(2AFE4);
    PSX_JUMP(LW(JUMP_CASES + (V0 << 2)));
    ALIAS_AT(JUMP_BODY, 2AEE0);
    ALIAS_AT(JUMP_BODY, 2AF18);
    ALIAS_AT(JUMP_BODY, 2AF2C);
    ALIAS_AT(JUMP_BODY, 2AF30);
    ALIAS_AT(JUMP_BODY, 2AF90);
    ALIAS_AT(JUMP_BODY, 2AF94);
    ALIAS_AT(JUMP_BODY, 2AFE4);
    ALIAS_AT(JUMP_BODY, 2AFE8);
    ALIAS_AT(JUMP_BODY, 2AFEC);
    ALIAS_AT(JUMP_BODY, 2AFF0);
    ALIAS_AT(JUMP_BODY, 2B034);
}

enum {
    C_2AEDC = PSX_KCOST(6, 0),
    C_2AEE0 = PSX_KCOST(4, 1),
    C_2AEF8 = PSX_KCOST(8, 2),
    C_2AF14 = PSX_KCOST(6, 0),
    C_2AF18 = PSX_KCOST(4, 1),
    C_2AF28 = PSX_KCOST(6, 1),
    C_2AF2C = PSX_KCOST(6, 0),
    C_2AF30 = PSX_KCOST(14, 2),
    C_2AF8C = PSX_KCOST(6, 0),
    C_2AF90 = PSX_KCOST(6, 1),
    C_2AF94 = PSX_KCOST(8, 2),
    C_2AFE4 = PSX_KCOST(6, 0),
    C_2AFE8 = PSX_KCOST(10, 2),
    C_2AFEC = PSX_KCOST(8, 1),
    C_2AFF0 = PSX_KCOST(6, 1),
    C_2B034 = PSX_KCOST(7, 3),
};

/* The cases: frame reset, wait for frame 2, box 3, launch after frame 3,
 * flight with the pose held at frame 8 for eight updates; the default is
 * the landing, state 0 at the motion's end. */
PSX_ALIAS_ROUTINE(psx_alias_body_8002AE84) {
    PSX_ALIAS_ENTER(psx_alias_body_8002AE84);
    PSX_EXIT();

    RBLOCK(2AEDC);
    A0 = S1;
    A1 = 1u;
    SCALL(F_SET_FRAME, 2AEE0);
    ADVANCE_S0(2AEE0);
    RGOTO(2AEF8);

    RBLOCK(2AEF8);
    if (SLT(1u, LH(S0 + 0x3Cu))) ADVANCE_S0(2AEF8);
    RGOTO(2B034);

    RBLOCK(2AF14);
    A0 = S1;
    A1 = 3u;
    SCALL(F_BOX, 2AF18);
    ADVANCE_S0(2AF18);
    RGOTO(2B034);

    RBLOCK(2AF28);
    if (!SLT(3u, LH(S0 + 0x3Cu))) RGOTO(2B034);
    A0 = 0x100Du;
    SCALL(F_AUDIO, 2AF2C);
    SW(S0 + 0x24u, 0u, 2AF2C);
    if ((S2 & 0xF000u) != 0u) {
        A0 = S2;
        SCALL(F_HEADING_OF, 2AF30);
        SW(S0 + 0x5Cu, SX16(V0), 2AF30);
        SW(S0 + 0x24u, 0x00400000u, 2AF30);
    }
    SW(S0 + 0x28u, 0xFF200000u, 2AF30);
    SH(S0 + 0x52u, 8u, 2AF30);
    ADVANCE_S0(2AF30);
    RGOTO(2B034);

    RBLOCK(2AF8C);
    A0 = S1;
    A1 = S0;
    SCALL(F_MOVE, 2AF90);
    if (!SLT(8u, LH(S0 + 0x3Cu))) RGOTO(2B034);
    A0 = S1;
    A1 = 8u;
    SCALL(F_SET_FRAME, 2AF94);
    SH(S0 + 0x52u, LHU(S0 + 0x52u) - 1u, 2AF94);
    if (LHU(S0 + 0x52u) == 0u) ADVANCE_S0(2AF94);
    RGOTO(2B034);

    RBLOCK(2AFE4);
    A0 = S1;
    A1 = S0;
    SCALL(F_MOVE, 2AFE8);
    if (LW(S1 + 0x1Cu) == 0u) {
        SW(S0 + 0x2Cu, 0u, 2AFE8);
        SW(S0 + 0x24u, 0u, 2AFE8);
    }
    if ((LHU(S0 + 0x4Au) & 0x2000u) == 0u) RGOTO(2B034);
    A0 = S1;
    A1 = 0u;
    SCALL(F_BOX, 2AFEC);
    A0 = S1;
    A1 = 0x1Bu;
    SCALL(F_GLOBAL_MOTION, 2AFF0);
    SH(S0 + 0x42u, 0u, 2AFF0);

    RBLOCK(2B034);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

/* ---- Further jumps and frame events ------------------------------------------------------- */

enum {
    C_2E424 = PSX_KCOST(14, 2),
    C_2E428 = PSX_KCOST(8, 1),
    C_2E42C = PSX_KCOST(14, 3),
    C_2E430 = PSX_KCOST(12, 3),
    C_2E434 = PSX_KCOST(10, 2),
    C_2E438 = PSX_KCOST(10, 2),
};

/* A jump: take-off at frame 13, rise with 20.0 more gravity below frame
 * 16, landing at frame 18, then the fall with 64.0 more while airborne. */
PSX_ROUTINE(func_8002E424) {
    PSX_ENTER(func_8002E424);
    BLOCK(2E424);
    ACTION_OPEN(0x20u, 2, 2E424, 2E428, 2E42C);
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if (LH(S1 + 0x3Cu) == 13u) {
            SW(S1 + 0x24u, 0u, 2E42C);
            SW(S1 + 0x28u, 0xFF400000u, 2E42C);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E42C);
        }
    } else if (V0 == 1u) {
        if (SLT(LH(S1 + 0x3Cu), 16u)) {
            A0 = S0;
            A1 = S1;
            SCALL(F_MOVE, 2E430);
            SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x140000u, 2E430);
        } else {
            SH(S1 + 0x44u, 2u, 2E430);
        }
    } else if (V0 == 2u) {
        if (LH(S1 + 0x3Cu) == 18u) {
            SW(S1 + 0x28u, 0u, 2E430);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E430);
        }
    } else {
        A0 = S0;
        A1 = S1;
        SCALL(F_MOVE, 2E434);
        if (LW(S1 + 0x1Cu) != 0u) SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x400000u, 2E434);
    }
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, 2E438), 2E438);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum {
    C_2E574 = PSX_KCOST(14, 2),
    C_2E578 = PSX_KCOST(8, 1),
    C_2E57C = PSX_KCOST(14, 3),
    C_2E580 = PSX_KCOST(6, 0),
    C_2E584 = PSX_KCOST(12, 1),
    C_2E588 = PSX_KCOST(12, 3),
    C_2E58C = PSX_KCOST(14, 3),
    C_2E590 = PSX_KCOST(6, 1),
    C_2E594 = PSX_KCOST(10, 2),
};

/* A jump whose climb is cut off: take-off at frame 1 with its sound and
 * effect, climb below frame 9, then a slow push down to frame 15. */
PSX_ROUTINE(func_8002E574) {
    PSX_ENTER(func_8002E574);
    BLOCK(2E574);
    ACTION_OPEN(0x20u, 2, 2E574, 2E578, 2E57C);
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if (LH(S1 + 0x3Cu) == 1u) {
            A0 = 0x1017u;
            SCALL(F_AUDIO, 2E580);
            A0 = S0;
            A1 = 0xF5u;
            A2 = 5u;
            SCALL(F_EFFECT_ATTACHED, 2E584);
            SW(S1 + 0x24u, 0u, 2E584);
            SW(S1 + 0x28u, 0xFE000000u, 2E584);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E584);
        }
    } else if (V0 == 1u) {
        if (SLT(LH(S1 + 0x3Cu), 9u)) {
            A0 = S0;
            A1 = S1;
            SCALL(F_MOVE, 2E588);
            SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x400000u, 2E588);
        } else {
            SW(S1 + 0x28u, 0u, 2E588);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E588);
        }
    } else if (V0 == 2u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_MOVE, 2E58C);
        SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x10000u, 2E58C);
        if (LH(S1 + 0x3Cu) == 15u) {
            SW(S1 + 0x28u, 0x80000u, 2E58C);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E58C);
        }
    } else {
        A0 = S0;
        A1 = S1;
        SCALL(F_MOVE, 2E590);
    }
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, 2E594), 2E594);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum { EVENT_CHARGES(2E6D8, 2E6DC, 2E6E0, 2E6E4, 2E6E8, 2E6EC) };

/* End check, then at frame 1 the effect and the sound of the class. */
PSX_ROUTINE(func_8002E6D8) {
    PSX_ENTER(func_8002E6D8);
    BLOCK(2E6D8);
    ACTION_OPEN(0x20u, 2, 2E6D8, 2E6DC, 2E6E0);
    ACTION_END(0x1Bu, SH(S1 + 0x42u, 0u, 2E6E4), 2E6E4);
    if (LH(S1 + 0x3Cu) == 1u) {
        A0 = S0;
        A1 = 0xF7u;
        A2 = 2u;
        SCALL(F_EFFECT_ATTACHED, 2E6E8);
        A0 = CLASS_OF(S0) < 3u ? 0x105Cu : 0x1062u;
        SCALL(F_AUDIO, 2E6EC);
    }
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum { EVENT_CHARGES(2EB8C, 2EB90, 2EB94, 2EB98, 2EB9C, 2EBA0) };

PSX_ROUTINE(func_8002EB8C) {
    PSX_ENTER(func_8002EB8C);
    BLOCK(2EB8C);
    EVENT_AFTER_END(0x10C1u, 0xF7u, 2u, 2EB8C, 2EB90, 2EB94, 2EB98, 2EB9C, 2EBA0);
}
