/* The rise-and-descend action handlers: rise, hover and sink; and rise,
 * throw and sink, whose six phases are entered through the game's case
 * table at 0x80010954 (the cases a shared body with an entry each). Given
 * addresses: the entries, the cases and the common return (0x8002EB74);
 * the other call returns are synthetic and the charges estimates
 * (../README.md). */
#include "chr.h"

#define RISE_CASES 0x80010954u
#define RISE_BODY psx_alias_body_8002E948
#define F_EFFECT_SMALL 0x80044E34u
#define F_LAUNCH_HELD 0x800387A8u
#define F_TOGGLE_DRAW 0x8002F7D0u
#define TOP 0xF2000001u

/* The node's height moved by d and the record's drawn height from it. */
#define RISE_BY(n, d, at)                             \
    SW((n) + 0x1Cu, LW((n) + 0x1Cu) + (d), at);       \
    SW(S0 + 0x1Cu, LH((n) + 0x1Eu), at)

enum {
    C_2E7A4 = PSX_KCOST(14, 2),
    C_2E7A8 = PSX_KCOST(6, 0),
    C_2E7AC = PSX_KCOST(6, 2),
    C_2E7B0 = PSX_KCOST(16, 2),
    C_2E7B4 = PSX_KCOST(8, 2),
    C_2E7B8 = PSX_KCOST(16, 5),
    C_2E7BC = PSX_KCOST(6, 1),
    C_2E7C0 = PSX_KCOST(6, 1),
};

/* Rise to the top along a heading from its own position, motion 9 at the
 * top, hover for 16 updates, sink back and state 0. s0 = record, s1 =
 * node. */
PSX_ROUTINE(func_8002E7A4) {
    PSX_ENTER(func_8002E7A4);
    BLOCK(2E7A4);
    CHR_OPEN(0x20u, 2, 2E7A4);
    S0 = A0;
    S1 = A1;
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        A0 = 0x10C6u;
        SCALL(F_AUDIO, 2E7A8);
        A0 = S0;
        A1 = 0xF9u;
        A2 = 3u;
        SCALL(F_EFFECT_SMALL, 2E7AC);
        A0 = LW(S0 + 0x18u);
        A1 = LW(S0 + 0x20u);
        SCALL(F_ATAN2, 2E7B0);
        SW(S1 + 0x5Cu, V0 & 0xFFFu, 2E7B0);
        SB(CYCLING, 4u, 2E7B0);
        SH(S0 + 0x66u, 0u, 2E7B0);
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E7B0);
    } else if (V0 == 1u) {
        A0 = LH(S1 + 0x5Cu);
        A1 = LH(S0 + 0x5Au);
        A2 = 0x80u;
        SCALL(F_TURN, 2E7B4);
        SH(S0 + 0x5Au, V0, 2E7B4);
        REBUILD_MATRIX(2E7B8);
        RISE_BY(S1, 0xFFB00000u, 2E7B8);
        if (SLT(LW(S1 + 0x1Cu), TOP)) {
            A0 = S0;
            A1 = 9u;
            SCALL(F_GLOBAL_MOTION, 2E7BC);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E7BC);
        }
    } else if (V0 == 2u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
            A0 = S0;
            A1 = 0x1Bu;
            SCALL(F_GLOBAL_MOTION, 2E7C0);
            SH(S1 + 0x50u, 15u, 2E7C0);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E7C0);
        }
    } else if (V0 == 3u) {
        SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2E7C0);
        if (LH(S1 + 0x50u) == 0xFFFFFFFFu) SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E7C0);
    } else {
        RISE_BY(S1, 0x500000u, 2E7C0);
        if (!SLT(LH(S1 + 0x1Eu), 0u)) {
            SH(S1 + 0x1Eu, 0u, 2E7C0);
            SW(S0 + 0x1Cu, 0u, 2E7C0);
            SH(S1 + 0x42u, 0u, 2E7C0);
        }
    }
    CHR_CLOSE(0x20u, 2);
    RETURN();
}

enum {
    C_2E948 = PSX_KCOST(14, 3),
    C_2E94C = PSX_KCOST(6, 0),
    C_2E950 = PSX_KCOST(6, 1),
};

/* s0 = record, s1 = node; a0 = the held record on every path. */
PSX_ROUTINE(func_8002E948) {
    PSX_ENTER(func_8002E948);
    BLOCK(2E948);
    CHR_OPEN(0x20u, 2, 2E948);
    S0 = A0;
    S1 = A1;
    A0 = LW(S0 + 0x78u);
    V0 = LH(S1 + 0x44u);
    if (V0 <= 5u) PSX_JUMP(LW(RISE_CASES + (V0 << 2)));
    if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
        A0 = S0;
        A1 = 0x1Bu;
        SCALL(F_GLOBAL_MOTION, 2E94C);
        SH(S1 + 0x42u, 0u, 2E94C);
    }
    RGOTO(2EB74);
    ALIAS_AT(RISE_BODY, 2E994);
    ALIAS_AT(RISE_BODY, 2E9BC);
    ALIAS_AT(RISE_BODY, 2E9C0);
    ALIAS_AT(RISE_BODY, 2EA10);
    ALIAS_AT(RISE_BODY, 2EA14);
    ALIAS_AT(RISE_BODY, 2EAA4);
    ALIAS_AT(RISE_BODY, 2EAA8);
    ALIAS_AT(RISE_BODY, 2EB08);
    ALIAS_AT(RISE_BODY, 2EB74);
}

enum {
    C_2E990 = PSX_KCOST(8, 0),
    C_2E994 = PSX_KCOST(10, 1),
    C_2E9B8 = PSX_KCOST(8, 2),
    C_2E9BC = PSX_KCOST(6, 0),
    C_2E9C0 = PSX_KCOST(8, 1),
    C_2EA0C = PSX_KCOST(16, 4),
    C_2EA10 = PSX_KCOST(6, 0),
    C_2EA14 = PSX_KCOST(10, 1),
    C_2EA74 = PSX_KCOST(10, 2),
    C_2EAA0 = PSX_KCOST(6, 0),
    C_2EAA4 = PSX_KCOST(14, 3),
    C_2EAA8 = PSX_KCOST(10, 2),
    C_2EB04 = PSX_KCOST(14, 3),
    C_2EB08 = PSX_KCOST(10, 0),
    C_2EB74 = PSX_KCOST(5, 2),
};

/* The cases: the effect and the throw flag, the wind-up (its end starts
 * the rise), the rise to the top and the throw, 31 updates of waiting, 17
 * of blinking, the descent and landing. */
PSX_ALIAS_ROUTINE(psx_alias_body_8002E948) {
    PSX_ALIAS_ENTER(psx_alias_body_8002E948);
    PSX_EXIT();

    RBLOCK(2E990);
    A0 = S0;
    A1 = 0xF7u;
    A2 = 2u;
    SCALL(F_EFFECT_SMALL, 2E994);
    SH(S0 + 0x66u, 0u, 2E994);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) | 2u, 2E994);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E994);
    RGOTO(2EB74);

    RBLOCK(2E9B8);
    SW(MATCH_FLAGS, LW(MATCH_FLAGS) | 0x200u, 2E9B8);
    if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) RGOTO(2EB74);
    A0 = 0x10B8u;
    SCALL(F_AUDIO, 2E9BC);
    SB(CYCLING, 4u, 2E9BC);
    A0 = S0;
    A1 = 0x19u;
    SCALL(F_GLOBAL_MOTION, 2E9C0);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2E9C0);
    RGOTO(2EB74);

    RBLOCK(2EA0C);
    if (!SLT(LH(S1 + 0x3Cu), 6u)) {
        RISE_BY(S1, 0xFE800000u, 2EA0C);
    }
    if (!SLT(LW(S1 + 0x1Cu), TOP)) RGOTO(2EB74);
    if (A0 == 0u) {
        psx_chars_note_skipped(G(2EA0C), "a throw from the top with nothing held");
    } else {
        A1 = LW(A0 + 0x54u);
        A2 = S0;
        SCALL(F_LAUNCH_HELD, 2EA10);
    }
    A0 = S0;
    SCALL(F_TOGGLE_DRAW, 2EA14);
    SH(S1 + 0x50u, 30u, 2EA14);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2EA14);
    RGOTO(2EB74);

    RBLOCK(2EA74);
    SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2EA74);
    if (LH(S1 + 0x50u) == 0xFFFFFFFFu) {
        SH(S1 + 0x50u, 16u, 2EA74);
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2EA74);
    }
    RGOTO(2EB74);

    RBLOCK(2EAA0);
    A0 = S0;
    SCALL(F_TOGGLE_DRAW, 2EAA4);
    SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2EAA4);
    if (LH(S1 + 0x50u) != 0xFFFFFFFFu) RGOTO(2EB74);
    SB(CYCLING, LBU(0x800DB056u) & 0x7Fu, 2EAA4);
    A0 = S0;
    A1 = 0u;
    SCALL(F_BOX, 2EAA8);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2EAA8);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2EAA8);
    RGOTO(2EB74);

    RBLOCK(2EB04);
    RISE_BY(S1, 0x01000000u, 2EB04);
    if (SLT(LW(S1 + 0x1Cu), 0u)) RGOTO(2EB74);
    A0 = S0;
    A1 = 0x1Au;
    SCALL(F_GLOBAL_MOTION, 2EB08);
    SH(S1 + 0x1Eu, 0u, 2EB08);
    SW(S0 + 0x1Cu, 0u, 2EB08);
    SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2EB08);

    RBLOCK(2EB74);
    CHR_CLOSE(0x20u, 2);
    RETURN();
}
