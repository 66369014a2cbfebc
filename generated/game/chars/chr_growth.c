/* The shrunk state (half scale, walking at half speed, grown back), its
 * shrink step, the growth state (twice the scale, launching whoever it
 * touches), and the two entries into timed states with an effect burst.
 * Only the entries are known addresses; the call returns are synthetic and
 * the charges estimates (../README.md). */
#include "chr.h"

#define F_BURST 0x80044004u
#define F_CONTACT 0x8002FE44u
#define F_LAUNCH_HIT 0x8002C654u
#define F_SHRINK 0x8002EF2Cu
#define F_SCALE_TO_32 0x8002F3D4u

/* Walking by the direction bits of s2 at speed v (s-register s), or
 * standing with the idle motion; s3 = side entry. */
#define WALK_OR_STAND(v, a0, a1, a2, a3, a4, a5, a6, a7, a8)    \
    if ((S2 & 0xF000u) != 0u) {                                 \
        A0 = S2;                                                \
        SCALL(F_HEADING_OF, a0);                                \
        S4 = SX16(V0);                                          \
        SW(S1 + 0x5Cu, S4, a0);                                 \
        A0 = S4;                                                \
        A1 = LH(S0 + 0x5Au);                                    \
        A2 = 0x100u;                                            \
        SCALL(F_TURN, a1);                                      \
        SH(S0 + 0x5Au, V0, a1);                                 \
        REBUILD_MATRIX(a2);                                     \
        S5 = (v);                                               \
        A0 = S0;                                                \
        A1 = 0u;                                                \
        SCALL(F_OWN_MOTION, a3);                                \
        STEP_ALONG(S4, S5, a4, a5);                             \
    } else {                                                    \
        STAND_IDLE(S3, 0x3Eu, a6, a7, a8);                      \
    }

enum {
    C_2ECEC = PSX_KCOST(16, 2),
    C_2ECF0 = PSX_KCOST(10, 2),
    C_2ECF4 = PSX_KCOST(6, 0),
    C_2ECF8 = PSX_KCOST(8, 1),
    C_2ECFC = PSX_KCOST(10, 1),
    C_2ED00 = PSX_KCOST(10, 3),
    C_2ED04 = PSX_KCOST(14, 5),
    C_2ED08 = PSX_KCOST(6, 0),
    C_2ED0C = PSX_KCOST(8, 1),
    C_2ED10 = PSX_KCOST(12, 3),
    C_2ED14 = PSX_KCOST(8, 1),
    C_2ED18 = PSX_KCOST(8, 1),
    C_2ED1C = PSX_KCOST(6, 1),
};

/* s0 = record, s1 = node, s2 = input word, s3 = side entry, s4 = heading,
 * s5 = speed. */
PSX_ROUTINE(func_8002ECEC) {
    PSX_ENTER(func_8002ECEC);
    BLOCK(2ECEC);
    CHR_OPEN(0x30u, 6, 2ECEC);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = SIDE(LBU(S0 + 0x60u));
    WALK_OR_STAND(LHU(S3 + 0x08u) >> 1, 2ECF0, 2ECF4, 2ECF8, 2ECFC, 2ED00, 2ED04, 2ED08, 2ED0C, 2ED10);
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SHRINK, 2ED14);
        if (V0 != 0u) SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2ED14);
    } else if (V0 == 1u) {
        SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2ED14);
        if (LH(S1 + 0x50u) == 0xFFFFFFFFu || LHU(INPUT_GATE) != 1u)
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2ED14);
    } else if (V0 == 2u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SCALE_TO_16, 2ED18);
        if (V0 != 0u) SH(S1 + 0x42u, 0u, 2ED18);
    }
    A0 = S0;
    SCALL(F_STEP_ALL, 2ED1C);
    CHR_CLOSE(0x30u, 6);
    RETURN();
}

enum { C_2EF2C = PSX_KCOST(40, 12) };

/* One scale unit off every part of record a0, down to 8 (v0 = 1 there);
 * nothing while the shrink switch is off and play takes input. */
PSX_ROUTINE(func_8002EF2C) {
    PSX_ENTER(func_8002EF2C);
    BLOCK(2EF2C);
    V0 = 0u;
    if ((LW(0x800DB0D8u) & 1u) == 0u && LHU(INPUT_GATE) == 1u) RETURN();
    T0 = LBU(A1 + 0x30u) - 1u;
    if (SLT(T0, 9u)) {
        T0 = 8u;
        V0 = 1u;
    }
    T1 = A1;
    for (T2 = 0u; T2 < LBU(A0 + 0x62u); ++T2, T1 = LW(T1 + 0x04u)) SB(T1 + 0x30u, T0, 2EF2C);
    RETURN();
}

enum {
    C_2EFBC = PSX_KCOST(14, 1),
    C_2EFC0 = PSX_KCOST(5, 2),
};

/* Character a0 into state 0x14 with the countdown 0xB4 and a burst. */
PSX_ROUTINE(func_8002EFBC) {
    PSX_ENTER(func_8002EFBC);
    BLOCK(2EFBC);
    SP -= 0x18u;
    SAVE(0x10u, RA, 2EFBC);
    A0 = RECORD(A0);
    T0 = LW(A0 + 0x54u);
    SH(T0 + 0x50u, 0xB4u, 2EFBC);
    SH(T0 + 0x42u, 0x14u, 2EFBC);
    SH(T0 + 0x44u, 0u, 2EFBC);
    SCALL(F_BURST, 2EFC0);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_2EC24 = PSX_KCOST(16, 3),
    C_2EC28 = PSX_KCOST(10, 1),
    C_2EC2C = PSX_KCOST(16, 2),
    C_2EC30 = PSX_KCOST(5, 2),
};

/* Character a0 lets go of what it holds (placed, state 10 or 3; a link
 * that no longer points back only cleared), then state 0x15 with the
 * countdown 0x96, bit 8 of its flags cleared, and a burst. s0 = record,
 * s1 = node, s2 = held record, s3 = its node. */
PSX_ROUTINE(func_8002EC24) {
    PSX_ENTER(func_8002EC24);
    BLOCK(2EC24);
    CHR_OPEN(0x28u, 4, 2EC24);
    S0 = RECORD(A0);
    S1 = LW(S0 + 0x54u);
    S2 = LW(S0 + 0x78u);
    if (S2 == 0u) goto enter;
    S3 = LW(S2 + 0x54u);
    if (LW(S2 + 0x78u) == 0u) {
        SW(S0 + 0x78u, 0u, 2EC24);
        goto enter;
    }
    A0 = S2;
    A1 = S3;
    SCALL(F_PLACE_HELD, 2EC28);
    SH(S3 + 0x42u, S2 < FIRST_OBJECT ? 10u : 3u, 2EC28);
enter:
    SH(S1 + 0x50u, 0x96u, 2EC28);
    SH(S1 + 0x42u, 0x15u, 2EC28);
    SH(S1 + 0x44u, 0u, 2EC28);
    SH(S1 + 0x4Au, LHU(S1 + 0x4Au) & 0xFEFFu, 2EC28);
    A0 = S0;
    SCALL(F_BURST, 2EC30);
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum {
    C_2F000 = PSX_KCOST(16, 2),
    C_2F004 = PSX_KCOST(8, 1),
    C_2F008 = PSX_KCOST(8, 1),
    C_2F00C = PSX_KCOST(10, 2),
    C_2F010 = PSX_KCOST(6, 0),
    C_2F014 = PSX_KCOST(8, 1),
    C_2F018 = PSX_KCOST(10, 1),
    C_2F01C = PSX_KCOST(10, 3),
    C_2F020 = PSX_KCOST(14, 5),
    C_2F024 = PSX_KCOST(6, 0),
    C_2F028 = PSX_KCOST(8, 1),
    C_2F02C = PSX_KCOST(12, 3),
    C_2F030 = PSX_KCOST(10, 2),
    C_2F034 = PSX_KCOST(8, 1),
    C_2F038 = PSX_KCOST(40, 12),
    C_2F03C = PSX_KCOST(14, 4),
    C_2F040 = PSX_KCOST(10, 2),
    C_2F044 = PSX_KCOST(6, 1),
};

/* The growth state: the motion finished, grown to 0x20, moving while its
 * duration lasts, shrunk back to 0x10 and state 0; every update the box
 * follows the scale and the characters it touches are launched. s0 =
 * record, s1 = node, s2 = input word, s3 = side entry, s4 = heading, s5 =
 * speed, s6 = the character scanned. */
PSX_ROUTINE(func_8002F000) {
    PSX_ENTER(func_8002F000);
    BLOCK(2F000);
    CHR_OPEN(0x30u, 7, 2F000);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = SIDE(LBU(S0 + 0x60u));
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
            A0 = S0;
            A1 = 0x1Bu;
            SCALL(F_GLOBAL_MOTION, 2F004);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2F004);
        }
    } else if (V0 == 1u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SCALE_TO_32, 2F008);
        if (V0 == 1u) {
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2F008);
            SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) | 2u, 2F008);
        }
    } else if (V0 == 2u) {
        WALK_OR_STAND(LH(S3 + 0x08u), 2F00C, 2F010, 2F014, 2F018, 2F01C, 2F020, 2F024, 2F028, 2F02C);
        V1 = LH(S1 + 0x50u);
        SH(S1 + 0x50u, V1 - 1u, 2F02C);
        if (!SLT(0u, V1)) {
            A0 = 0x10C3u;
            SCALL(F_AUDIO, 2F030);
            SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2F030);
            SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFFDu, 2F030);
        }
    } else if (V0 == 3u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_SCALE_TO_16, 2F034);
        if (V0 == 1u) SH(S1 + 0x42u, 0u, 2F034);
    }
    A0 = S0;
    A1 = 0u;
    SCALL(F_BOX, 2F038);
    for (T0 = 0x64u; T0 <= 0x68u; T0 += 2u) {
        V0 = MUL(LH(S0 + T0), LBU(S1 + 0x30u));
        SH(S0 + T0, (uint32_t)((int32_t)(V0 + (SLT(V0, 0u) ? 15u : 0u)) >> 4), 2F038);
    }
    T1 = LW(S0 + 0x54u);
    V0 = MUL(LBU(T1 + 0x30u), LBU(T1 + 0x31u)) * 96u;
    SB(S0 + 0x63u, SRA(MULHI(V0, 0x51EB851Fu), 9u), 2F038);
    S6 = 0u;
    SBLOCK(2F03C);
    T0 = RECORD(S6);
    if (T0 == S0 || LW(T0 + 0x54u) == 0u) goto next;
    A0 = S0;
    A1 = T0;
    SCALL(F_CONTACT, 2F040);
    if (V0 == 0u || LB(SIDE(S6) + 0x15u) == 14u) goto next;
    SH(S1 + 0x50u, LHU(S1 + 0x50u) - 1u, 2F040);
    V1 = LH(LW(RECORD(S6) + 0x54u) + 0x42u);
    if (V1 == 20u || V1 == 6u) goto next;
    A0 = S0;
    A1 = S6;
    SCALL(F_LAUNCH_HIT, 2F044);
next:
    S6 += 1u;
    if (S6 < 4u) RGOTO(2F03C);
    CHR_CLOSE(0x30u, 7);
    RETURN();
}
