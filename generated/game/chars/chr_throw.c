/* The throw charge and throw motion handlers, and the sustained action and
 * pose hold handlers. Only the entries are known addresses; the call
 * returns are synthetic and the charges estimates (../README.md). */
#include "chr.h"

/* Face the input: the target heading from the direction bits of s2 when
 * they give one, then v0 = the facing turned toward it by at most step. */
#define FACE_INPUT(step, a0, a1)                                 \
    do {                                                         \
        A0 = S2;                                                 \
        SCALL(F_HEADING_OF, a0);                                 \
        if (!SLT(SX16(V0), 0u)) SW(S1 + 0x5Cu, SX16(V0), a0);    \
        A0 = LH(S1 + 0x5Cu);                                     \
        A1 = LH(S0 + 0x5Au);                                     \
        A2 = (step);                                             \
        SCALL(F_TURN, a1);                                       \
    } while (0)

enum {
    C_2A934 = PSX_KCOST(12, 0),
    C_2A938 = PSX_KCOST(8, 2),
    C_2A93C = PSX_KCOST(16, 4),
    C_2A940 = PSX_KCOST(6, 0),
    C_2A944 = PSX_KCOST(30, 8),
    C_2A948 = PSX_KCOST(10, 2),
};

/* The throw charge: turns in place toward the input, counts the strength
 * while the throw button is held; let go (or cancelled by the grab
 * button), state 5 and 800 more meter. s0 = record, s1 = node, s2 =
 * input word, s3 = trigger word, s4 = side index, s5 = motion. */
PSX_ROUTINE(func_8002A934) {
    PSX_ENTER(func_8002A934);
    BLOCK(2A934);
    CHR_OPEN(0x30u, 6, 2A934);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    S4 = LBU(S0 + 0x60u);
    FACE_INPUT(0x80u, 2A938, 2A93C);
    T0 = (V0 - LHU(S0 + 0x5Au)) & 0xFFFu;
    if (T0 == 0u) {
        A1 = (LHU(S1 + 0x0Eu) & 0x100u) != 0u ? 7u : 0u;
    } else {
        SH(S0 + 0x5Au, V0, 2A93C);
        A1 = T0 <= 0x7FFu ? 3u : 4u;
        S5 = A1;
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 2A940);
        A1 = S5;
    }
    A0 = S0;
    SCALL(F_GLOBAL_MOTION, 2A944);
    if ((LHU(MASKS + 2u * S4) & S3) != 0u) SH(S1 + 0x50u, 0xFFFFu, 2A944);
    if ((LHU(MASKS + 0x08u + 2u * S4) & S2) != 0u && !SLT(LH(S1 + 0x50u), 0u)) {
        SH(S1 + 0x50u, LHU(S1 + 0x50u) + 1u, 2A944);
        goto out;
    }
    A0 = S0;
    A1 = S1;
    SCALL(F_STATE5, 2A948);
    T0 = SIDE(S4);
    SH(T0 + 0x0Eu, LHU(T0 + 0x0Eu) + 0x320u, 2A948);
out:
    CHR_CLOSE(0x30u, 6);
    RETURN();
}

enum {
    C_2AAB0 = PSX_KCOST(10, 0),
    C_2AAB4 = PSX_KCOST(8, 2),
    C_2AAB8 = PSX_KCOST(6, 0),
    C_2AABC = PSX_KCOST(10, 1),
    C_2AAC0 = PSX_KCOST(10, 2),
};

/* The throw motion: turned toward the target heading on motion 9 (5 when
 * the strength is negative), state 0 at its end. s0 = record, s1 = node,
 * s2 = input word. */
PSX_ROUTINE(func_8002AAB0) {
    PSX_ENTER(func_8002AAB0);
    BLOCK(2AAB0);
    CHR_OPEN(0x20u, 3, 2AAB0);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    FACE_INPUT(0x100u, 2AAB4, 2AAB8);
    SH(S0 + 0x5Au, V0, 2AAB8);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 2AABC);
    A0 = S0;
    A1 = SLT(LH(S1 + 0x50u), 0u) ? 5u : 9u;
    SCALL(F_GLOBAL_MOTION, 2AAC0);
    if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) SH(S1 + 0x42u, 0u, 2AAC0);
    CHR_CLOSE(0x20u, 3);
    RETURN();
}

enum {
    C_2AB50 = PSX_KCOST(24, 5),
    C_2AB54 = PSX_KCOST(4, 0),
    C_2AB58 = PSX_KCOST(4, 0),
    C_2AB5C = PSX_KCOST(10, 2),
    C_2AB60 = PSX_KCOST(8, 2),
    C_2AB64 = PSX_KCOST(6, 0),
    C_2AB68 = PSX_KCOST(12, 3),
    C_2AB6C = PSX_KCOST(20, 6),
    C_2AB70 = PSX_KCOST(4, 0),
    C_2AB74 = PSX_KCOST(6, 0),
    C_2AB78 = PSX_KCOST(4, 0),
    C_2AB7C = PSX_KCOST(6, 0),
    C_2AB80 = PSX_KCOST(4, 0),
};

/* The sustained action: opening motion (box 1), countdown, then held by
 * the action button (or node flag 0x0800) shuffling at speed 30 on motion
 * 0x34; let go, motion 0x27 and at its end motion 0x1B and state 0. s0 =
 * record, s1 = node, s2 = input word, s3 = facing. */
PSX_ROUTINE(func_8002AB50) {
    PSX_ENTER(func_8002AB50);
    BLOCK(2AB50);
    CHR_OPEN(0x28u, 4, 2AB50);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    V1 = LH(S1 + 0x50u);
    if (SLT(0u, V1)) SH(S1 + 0x50u, V1 - 1u, 2AB50);
    V0 = LH(S1 + 0x44u);
    if (V0 == 0u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) != 0u) {
            SH(S1 + 0x44u, 1u, 2AB50);
            goto out;
        }
        A0 = S0;
        A1 = 1u;
        SCALL(F_BOX, 2AB54);
        goto out;
    }
    if (V0 != 1u) {
        if ((LHU(S1 + 0x4Au) & 0x2000u) == 0u) goto out;
        A0 = S0;
        A1 = 0x1Bu;
        SCALL(F_GLOBAL_MOTION, 2AB58);
        A0 = S0;
        A1 = 0u;
        SCALL(F_BOX, 2AB5C);
        SH(S1 + 0x42u, 0u, 2AB5C);
        goto out;
    }
    if (SLT(0u, LH(S1 + 0x50u))) goto out;
    if ((LHU(MASKS + 0x10u + 2u * LBU(S0 + 0x60u)) & S2) == 0u && (LHU(S1 + 0x0Eu) & 0x800u) == 0u) {
        A0 = S0;
        A1 = 0x27u;
        SCALL(F_GLOBAL_MOTION, 2AB60);
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, 2AB60);
        goto out;
    }
    if ((S2 & 0xF000u) != 0u) {
        FACE_INPUT(0x80u, 2AB64, 2AB68);
        S3 = V0;
        SH(S0 + 0x5Au, S3, 2AB68);
        REBUILD_MATRIX(2AB6C);
        STEP_ALONG_BY(S3, V0 * 30u, 2AB70, 2AB74); /* speed 30: shifts and adds */
        A0 = S0;
        A1 = 0x34u;
        SCALL(F_GLOBAL_MOTION, 2AB78);
        goto out;
    }
    if (LBU(S0 + 0x61u) != 0x34u) goto out;
    A0 = S0;
    A1 = 0x34u;
    SCALL(F_GLOBAL_MOTION, 2AB7C);
    A0 = S0;
    A1 = 5u;
    SCALL(F_SET_FRAME, 2AB80);
out:
    CHR_CLOSE(0x28u, 4);
    RETURN();
}

enum {
    C_2AD88 = PSX_KCOST(24, 5),
    C_2AD8C = PSX_KCOST(4, 0),
};

/* The pose hold: past frame 6, every part held at frame 8 for ten updates;
 * at the motion's end 800 more meter and state 0. s0 = record. */
PSX_ROUTINE(func_8002AD88) {
    PSX_ENTER(func_8002AD88);
    BLOCK(2AD88);
    CHR_OPEN(0x18u, 1, 2AD88);
    S0 = A0;
    V0 = LH(A1 + 0x44u);
    if (V0 == 0u) {
        if (SLT(6u, LH(A1 + 0x3Cu))) {
            SH(A1 + 0x50u, 10u, 2AD88);
            SH(A1 + 0x44u, LHU(A1 + 0x44u) + 1u, 2AD88);
        }
    } else if (V0 == 1u) {
        SH(A1 + 0x50u, LHU(A1 + 0x50u) - 1u, 2AD88);
        if (LH(A1 + 0x50u) == 0xFFFFFFFFu) {
            SH(A1 + 0x44u, LHU(A1 + 0x44u) + 1u, 2AD88);
        } else {
            A1 = 8u;
            SCALL(F_SET_FRAME, 2AD8C);
        }
    } else if (V0 == 2u && (LHU(A1 + 0x4Au) & 0x2000u) != 0u) {
        T0 = SIDE(LBU(S0 + 0x60u));
        SH(T0 + 0x0Eu, LHU(T0 + 0x0Eu) + 0x320u, 2AD88);
        SH(A1 + 0x42u, 0u, 2AD88);
    }
    CHR_CLOSE(0x18u, 1);
    RETURN();
}
