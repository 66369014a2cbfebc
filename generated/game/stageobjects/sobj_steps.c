/* The rim placement of part type 8 (placed opposite the reference record's
 * heading, with its effect and contact pass while the frame flags ask), and
 * the object that takes a character's place: the step driver and its eight
 * step handlers. The guest code gives the extents, frames and the driver's
 * return address: other call returns and loop heads have synthetic resume
 * addresses and estimated charges. Each is entered with a0 = the record,
 * a1 = its first part node. */
#include "stage_objects.h"

#define FRAME_FLAGS 0x800DB104u
#define REFERENCE 0x800DB100u /* a record's address (rim) or number (steps) */
#define STEP_TABLE 0x80079384u
#define F_DRAW_EFFECT 0x80016B6Cu
#define F_DROP 0x8002D498u
#define F_SWAP 0x80057B78u
#define F_ROTATE_Y 0x8005F744u
#define F_PART_SCALE 0x8002F490u
#define F_MOTION_FRAME 0x8002F720u
#define F_RANDOM_PICK 0x8002C018u

/* r * s / 4096 rounded toward zero, the product through the multiply unit. */
static inline uint32_t sobj_scaled(CPUState* ctx, uint32_t r, uint32_t s) {
    const uint32_t p = MUL(r, s);
    return (uint32_t)((int32_t)(p + (SLT(p, 0u) ? 0xFFFu : 0u)) >> 12);
}
#define SCALED(r, s) sobj_scaled(ctx, (r), (s))

/* ---- Rim placement ----------------------------------------------------------------- */

enum {
    C_338BC = PSX_KCOST(16, 3),
    C_338C0 = PSX_KCOST(10, 2),
    C_338C4 = PSX_KCOST(22, 2),
    C_338C8 = PSX_KCOST(8, 1),
    C_338CC = PSX_KCOST(12, 4),
    C_338D0 = PSX_KCOST(10, 3),
    C_338D4 = PSX_KCOST(4, 0),
    C_338D8 = PSX_KCOST(8, 1),
};

/* s1 = record, s0 = part node (then the character record), s2 = n, s3 =
 * the round block. */
PSX_ROUTINE(func_800338BC) {
    PSX_ENTER(func_800338BC);
    EBLOCK(338BC);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 338BC);
    S1 = A0;
    S0 = A1;
    T0 = LHU(LW(REFERENCE) + R_HEADING) + 0x800u;
    SH(S1 + R_HEADING, T0, 338BC);
    A0 = SX16(T0);
    SCALL(F_SINE, 338C0);
    T0 = LH(S1 + R_DEPTH) + 0x100u;
    T1 = SCALED(T0, V0);
    SW(S1 + R_X, T1, 338C0);
    SH(S0 + N_X, T1, 338C0);
    A0 = SX16(LHU(S1 + R_HEADING));
    SCALL(F_COSINE, 338C4);
    T0 = LH(S1 + R_DEPTH) + 0x100u;
    T1 = SCALED(T0, V0);
    SW(S1 + R_Z, T1, 338C4);
    SH(S0 + N_Z, T1, 338C4);
    SW(S1 + R_Y, (uint32_t)-0x200, 338C4);
    SH(S0 + 0x1Eu, 0xFE00u, 338C4);
    SB(S0 + 0x09u, 0x80u, 338C4);
    SB(S0 + 0x0Au, 0x80u, 338C4);
    SB(S0 + 0x0Bu, 0x20u, 338C4);
    if ((LW(FRAME_FLAGS) & 2u) == 0u) goto out;
    A0 = S1;
    SCALL(F_DRAW_EFFECT, 338C8);
    SH(S1 + R_HEIGHT, LW(FRAME_FLAGS) & 1u, 338C8);
    S2 = 0u;
    S3 = ROUND_BLOCK;
    SBLOCK(338CC);
    if (!SLT(S2, 4u)) goto done;
    S0 = RECORD_AT(S2);
    if (LH(LW(S0 + R_NODE) + N_STATE) == 0x18u) goto next;
    A0 = S0;
    A1 = S1;
    SCALL(F_CONTACT, 338D0);
    if (V0 == 0u) goto next;
    if (LB(S3 + 0x1AE9u + 24u * LBU(S0 + R_NUMBER)) == 0x0Eu) goto next;
    if (LBU(LW(S0 + R_NODE) + N_SCALE) != 0x10u) goto next;
    A0 = 0x10DDu;
    SCALL(F_AUDIO, 338D4);
    A0 = S0;
    SCALL(F_DROP, 338D8);
next:
    S2 += 1u;
    RGOTO(338CC);
done:
    SH(S1 + R_HEIGHT, 0u, 338CC);
out:
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

/* ---- Step driver ------------------------------------------------------------------- */

enum {
    C_33A58 = PSX_KCOST(14, 2),
    C_33A9C = PSX_KSPAN(G(33A9C), G(33AC0), 4),
    C_33A5C = PSX_KCOST(8, 2),
    C_33A60 = PSX_KCOST(8, 0),
    C_33A64 = PSX_KCOST(18, 4),
    C_33A68 = PSX_KCOST(6, 2),
};

/* s1 = record, s2 = part node, s0 = character record, s3 = n. */
PSX_ROUTINE(func_80033A58) {
    PSX_ENTER(func_80033A58);
    EBLOCK(33A58);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 33A58);
    S1 = A0;
    S2 = A1;
    T0 = LW(STEP_TABLE + 4u * LH(S2 + N_BEHAVIOUR));
    RCALL(T0, 33A9C);
    SW(S1 + R_X, LH(S2 + N_X), 33A9C);
    SW(S1 + R_Z, LH(S2 + N_Z), 33A9C);
    if (SLT(LW(S2 + 0x68u), 0u)) {
        SH(S1 + R_HEIGHT, 0u, 33A9C);
        goto facing;
    }
    SH(S1 + R_HEIGHT, LHU(0x800788B6u + 6u * LHU(S2 + N_TYPE)), 33A9C);
    S3 = 0u;
    SBLOCK(33A5C);
    if (!SLT(S3, 4u)) goto countdown;
    S0 = RECORD_AT(S3);
    A0 = S1;
    A1 = S0;
    SCALL(F_CONTACT, 33A60);
    if (V0 != 0u) {
        A0 = S1;
        A1 = S0;
        A2 = V0;
        SCALL(F_PUSH, 33A64);
    }
    S3 += 1u;
    RGOTO(33A5C);
countdown:
    if (SLT(3u, LH(S2 + N_BEHAVIOUR))) {
        T0 = LHU(S2 + N_TIMER);
        SH(S2 + N_TIMER, T0 - 1u, 33A5C);
        if (!SLT(0u, SX16(T0))) {
            SH(S2 + N_TIMER, 0x19u, 33A5C);
            SH(S2 + N_BEHAVIOUR, 3u, 33A5C);
        }
    }
facing:
    SH(S1 + R_HEADING, LW(S1 + 0x74u), 33A5C);
    A0 = S1 + 0x58u;
    A1 = S1 + 0x04u;
    SCALL(F_MATRIX, 33A68);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

/* The character whose place the object takes. */
#define STAND_IN_OF() RECORD_AT(LW(REFERENCE))

/* ---- Steps 0 to 3 ------------------------------------------------------------------- */

enum {
    C_33E38 = PSX_KCOST(40, 12),
    C_33E3C = PSX_KCOST(8, 1),
};

/* The trigger. s0 = part node. */
PSX_ROUTINE(func_80033E38) {
    PSX_ENTER(func_80033E38);
    EBLOCK(33E38);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 33E38);
    S0 = A1;
    T0 = STAND_IN_OF();
    T1 = LBU(T0 + R_TOUCHED);
    T2 = 0u;
    if (T1 >= 5u) {
        T3 = RECORD_AT(T1 - 1u);
        T4 = LW(T3 + R_NODE);
        if (LH(T4 + N_STATE) != 4u && (LHU(T4 + N_FLAGS) & 4u) == 0u && LBU(T3 + R_NUMBER) != 0x2Fu) T2 = 1u;
    }
    T4 = LW(T0 + R_NODE);
    if (LH(T4 + N_STATE) == 2u && LH(T4 + N_BEHAVIOUR) != 0u) T2 = 1u;
    if (T2 == 0u || LHU(ROUND_GATE) != 1u) goto out;
    A0 = 0x10D7u;
    SCALL(F_AUDIO, 33E3C);
    SH(S0 + N_TIMER, 5u, 33E3C);
    SH(S0 + N_BEHAVIOUR, LHU(S0 + N_BEHAVIOUR) + 1u, 33E3C);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum {
    C_33F4C = PSX_KCOST(12, 2),
    C_33F50 = PSX_KCOST(30, 2),
    C_33F54 = PSX_KCOST(8, 1),
    C_33F58 = PSX_KCOST(10, 2),
    C_33F5C = PSX_KCOST(20, 4),
    C_33F60 = PSX_KCOST(6, 0),
    C_33F64 = PSX_KCOST(4, 0),
    C_33F68 = PSX_KCOST(8, 1),
};

/* The wobble, then the swap in at the character's place. s0 = record, s1 =
 * part node, s2 = the character. */
PSX_ROUTINE(func_80033F4C) {
    PSX_ENTER(func_80033F4C);
    EBLOCK(33F4C);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 33F4C);
    S0 = A0;
    S1 = A1;
    S2 = STAND_IN_OF();
    T0 = (LHU(S1 + N_TIMER) - 1u) & 0xFFFFu;
    SH(S1 + N_TIMER, T0, 33F4C);
    A0 = (uint32_t)((int32_t)(T0 << 16) >> 7);
    SCALL(F_SINE, 33F50);
    T0 = (uint32_t)((int32_t)(V0 + (SLT(V0, 0u) ? 0x3Fu : 0u)) >> 6) + 0x1000u;
    for (T1 = 0x12u; T1 != 0x04u; T1 -= 2u) {
        if (T1 == 0x0Cu) continue;
        SH_AT(S2 + T1, 0u, G(33F50));
    }
    SH(S2 + 0x14u, T0, 33F50);
    SH(S2 + 0x0Cu, T0, 33F50);
    SH(S2 + 0x04u, T0, 33F50);
    A0 = LH(S2 + R_HEADING);
    A1 = S2 + 0x04u;
    SCALL(F_ROTATE_Y, 33F54);
    SW(S2 + 0x00u, 0u, 33F54);
    if (SLT(0u, LH(S1 + N_TIMER))) goto out;
    A0 = S0;
    A1 = S1;
    SCALL(F_SWAP, 33F58);
    if (LW(S2 + R_PARENT) != 0u) {
        A0 = 0u;
        A1 = LBU(LW(S2 + R_LINK) + R_NUMBER);
        SCALL(F_HIT, 33F5C);
    }
    SH(S1 + N_X, LHU(S2 + R_X), 33F5C);
    SW(S0 + R_X, LH(S2 + R_X), 33F5C);
    SH(S1 + N_Z, LHU(S2 + R_Z), 33F5C);
    SW(S0 + R_Z, LH(S2 + R_Z), 33F5C);
    A0 = S0;
    A1 = 1u;
    SCALL(F_PART_SCALE, 33F60);
    A0 = S0;
    A1 = 1u;
    SCALL(F_MOTION, 33F64);
    A0 = S0;
    SCALL(F_EFFECT_AT, 33F68);
    SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 33F68);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_3408C = PSX_KCOST(10, 1),
    C_34090 = PSX_KCOST(8, 1),
    C_34094 = PSX_KCOST(4, 0),
};

/* The growth. s0 = record, s1 = part node. */
PSX_ROUTINE(func_8003408C) {
    PSX_ENTER(func_8003408C);
    EBLOCK(3408C);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 3408C);
    S0 = A0;
    S1 = A1;
    A1 = LBU(S1 + N_SCALE) + 1u;
    SCALL(F_PART_SCALE, 34090);
    if (LBU(S1 + N_SCALE) <= 15u) {
        A0 = S0;
        A1 = 0u;
        SCALL(F_MOTION_FRAME, 34094);
        goto out;
    }
    SH(S1 + N_TIMER, 0xF0u, 34090);
    SH(S1 + N_BEHAVIOUR, 4u, 34090);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_340FC = PSX_KCOST(8, 0),
    C_34100 = PSX_KCOST(12, 2),
    C_34104 = PSX_KCOST(10, 2),
};

/* The exit. s0 = record, s1 = part node. */
PSX_ROUTINE(func_800340FC) {
    PSX_ENTER(func_800340FC);
    EBLOCK(340FC);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 340FC);
    S0 = A0;
    S1 = A1;
    SCALL(F_SWAP, 34100);
    T0 = (LHU(S1 + N_TIMER) - 1u) & 0xFFFFu;
    SH(S1 + N_TIMER, T0, 34100);
    if (T0 & 1u) {
        A0 = S0;
        A1 = LBU(S1 + N_SCALE) - 1u;
        SCALL(F_PART_SCALE, 34104);
    }
    if (LH(S1 + N_TIMER) == 0u || LBU(S1 + N_SCALE) == 1u) {
        SH(S1 + N_TIMER, 0x258u, 34104);
        SH(S1 + N_BEHAVIOUR, 0u, 34104);
    }
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Steps 4 to 7 ------------------------------------------------------------------- */

enum {
    C_33B9C = PSX_KCOST(10, 1),
    C_33BA0 = PSX_KCOST(6, 1),
    C_33BA4 = PSX_KCOST(6, 0),
    C_33BA8 = PSX_KCOST(8, 1),
    C_33BAC = PSX_KCOST(6, 1),
    C_33BB0 = PSX_KCOST(8, 2),
    C_33BB4 = PSX_KCOST(20, 4),
    C_33BB8 = PSX_KCOST(4, 2),
};

/* Turn toward the nearest target and advance. s0 = record, s1 = part
 * node. */
PSX_ROUTINE(func_80033B9C) {
    PSX_ENTER(func_80033B9C);
    EBLOCK(33B9C);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 33B9C);
    S0 = A0;
    S1 = A1;
    A1 = LH(S0 + 0x74u);
    SCALL(F_RANDOM_PICK, 33BA0);
    if (V0 == LBU(S0 + R_NUMBER)) {
        A0 = S0;
        SCALL(F_NEAREST_RECORD, 33BA4);
    }
    A0 = S0;
    A1 = RECORD_AT(V0);
    SCALL(F_HEADING, 33BA8);
    A0 = SX16(V0);
    A1 = LH(S0 + 0x74u);
    A2 = 0x20u;
    SCALL(F_TURN, 33BAC);
    SW(S0 + 0x74u, SX16(V0), 33BAC);
    A0 = LH(S0 + 0x74u);
    SCALL(F_SINE, 33BB0);
    SW(S1 + 0x18u, LW(S1 + 0x18u) - 640u * V0, 33BB0);
    A0 = LH(S0 + 0x74u);
    SCALL(F_COSINE, 33BB4);
    SW(S1 + 0x20u, LW(S1 + 0x20u) - 640u * V0, 33BB4);
    T0 = (LHU(S1 + 0x52u) - 1u) & 0xFFFFu;
    SH(S1 + 0x52u, T0, 33BB4);
    if (T0 == 0xFFFFu) SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 33BB4);
    T0 = LH(S1 + N_FRAME);
    if (!SLT(LW(S1 + 0x68u), 0u) && (T0 == 1u || T0 == 0x15u)) {
        A0 = 0x10D4u;
        SCALL(F_AUDIO, 33BB8);
    }
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_33CCC = PSX_KCOST(10, 0),
    C_33CD0 = PSX_KCOST(10, 2),
    C_33CD4 = PSX_KCOST(8, 2),
    C_33CD8 = PSX_KCOST(6, 0),
    C_33CDC = PSX_KCOST(6, 1),
};

/* Motion 2, then motion 3. s0 = record, s1 = part node. */
PSX_ROUTINE(func_80033CCC) {
    PSX_ENTER(func_80033CCC);
    EBLOCK(33CCC);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 33CCC);
    S0 = A0;
    S1 = A1;
    A1 = 2u;
    SCALL(F_MOTION, 33CD0);
    if (!SLT(LW(S1 + 0x68u), 0u) && LH(S1 + N_FRAME) == 4u) {
        A0 = 0x10D5u;
        SCALL(F_AUDIO, 33CD4);
    }
    if ((LHU(S1 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
    if (!SLT(LW(S1 + 0x68u), 0u)) {
        A0 = 0x10D5u;
        SCALL(F_AUDIO, 33CD8);
    }
    A0 = S0;
    A1 = 3u;
    SCALL(F_MOTION, 33CDC);
    SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 33CDC);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_33D74 = PSX_KCOST(10, 1),
    C_33D78 = PSX_KCOST(8, 1),
};

/* At the motion's end motion 1 and the spin's countdown. s0 = part node. */
PSX_ROUTINE(func_80033D74) {
    PSX_ENTER(func_80033D74);
    EBLOCK(33D74);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 33D74);
    S0 = A1;
    if ((LHU(S0 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
    A1 = 1u;
    SCALL(F_MOTION, 33D78);
    SH(S0 + 0x52u, 0x20u, 33D78);
    SH(S0 + N_BEHAVIOUR, LHU(S0 + N_BEHAVIOUR) + 1u, 33D78);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum {
    C_33DC8 = PSX_KCOST(16, 3),
    C_33DCC = PSX_KCOST(8, 0),
};

/* The spin. s0 = part node. */
PSX_ROUTINE(func_80033DC8) {
    PSX_ENTER(func_80033DC8);
    EBLOCK(33DC8);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 33DC8);
    S0 = A1;
    SW(A0 + 0x74u, (LW(A0 + 0x74u) + 0x40u) & 0xFFFu, 33DC8);
    T0 = (LHU(S0 + 0x52u) - 1u) & 0xFFFFu;
    SH(S0 + 0x52u, T0, 33DC8);
    if (T0 != 0xFFFFu) goto out;
    SCALL(F_RANDOM, 33DCC);
    SH(S0 + 0x52u, (V0 & 0x7Fu) + 0x5Au, 33DCC);
    SH(S0 + N_BEHAVIOUR, 4u, 33DCC);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}
