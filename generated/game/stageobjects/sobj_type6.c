/* Objects of part type 6: their creation, the type handler's dispatch by
 * action state and behaviour, the stand, heading, turn, walk and recover
 * behaviours, the contacted-object test and the charge start, the charge
 * run, the hop wind-up, the spin-and-throw with the projectile launch, and
 * the projectile's flight (part type 0x21). The guest code gives these
 * routines' extents and frames (and the dispatch's return address) only:
 * other call returns have synthetic resume addresses and estimated charges.
 * A behaviour is entered with a0 = the record, a1 = its first part node. */
#include "stage_objects.h"

/* ---- Creation and dispatch --------------------------------------------------------- */

enum {
    C_321E0 = PSX_KCOST(8, 0),
    C_321E4 = PSX_KCOST(6, 0),
    C_321E8 = PSX_KCOST(12, 3),
    C_321EC = PSX_KCOST(16, 3),
    C_321F0 = PSX_KCOST(14, 3),
};

/* A type-6 object in a free record, or none (v0 = 0) when every record is
 * in use. s0 = the record, s1 = its first part node. */
PSX_ROUTINE(func_800321E0) {
    PSX_ENTER(func_800321E0);
    EBLOCK(321E0);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 321E0);
    SCALL(F_FREE_RECORD, 321E4);
    S0 = V0;
    if (S0 == 0u) {
        psx_play_note_guard(G(321E4), "object");
        goto out;
    }
    A0 = S0;
    A1 = 0x8017BE28u;
    SCALL(F_BIND, 321E8);
    S1 = LW(S0 + R_NODE);
    SH(S1 + N_MARKS, LHU(S1 + N_MARKS) | N_ANCHOR, 321E8);
    SH(S1 + N_FLAGS, LHU(S1 + N_FLAGS) | 0x1080u, 321E8);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MOTION, 321EC);
    SB(S0 + 0x63u, 0xC0u, 321EC);
    SH(S0 + R_TOP, LHU(0x800788D8u), 321EC);
    SH(S0 + R_HEIGHT, LHU(0x800788DAu), 321EC);
    SH(S0 + R_RADIUS, LHU(0x800788DCu), 321EC);
    SH(S1 + N_TYPE, 6u, 321EC);
    SH(S1 + N_STATE, 0u, 321EC);
    SH(S1 + N_BEHAVIOUR, 0u, 321EC);
    SCALL(F_RANDOM, 321F0);
    SH(S1 + N_TIMER, ((V0 & 3u) + 2u) * 30u, 321F0);
    SW(OBJECT_SIDES + 4u * LBU(S0 + R_NUMBER), LW(0x800789B8u), 321F0);
    V0 = S0;
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_322EC = PSX_KCOST(14, 3),
    C_32344 = PSX_KSPAN(G(32344), G(32354), 1),
};

/* The handler of the action state, or of the behaviour in state 0, with
 * the arguments as they came. */
PSX_ROUTINE(func_800322EC) {
    PSX_ENTER(func_800322EC);
    EBLOCK(322EC);
    FRAME_OPEN(0x18u, 0x10u, 0, 0, 322EC);
    T0 = LH(A1 + N_STATE);
    T1 = T0 != 0u ? LW(0x800792E4u + 4u * T0) : LW(0x80079354u + 4u * LH(A1 + N_BEHAVIOUR));
    RCALL(T1, 32344);
    FRAME_CLOSE(0x18u, 0x10u, 0, 0);
    RETURN();
}

/* ---- Behaviours 0 to 4 -------------------------------------------------------------- */

enum {
    C_32354 = PSX_KCOST(16, 4),
    C_32358 = PSX_KCOST(6, 0),
    C_3235C = PSX_KCOST(4, 0),
    C_32360 = PSX_KCOST(6, 0),
    C_32364 = PSX_KCOST(6, 0),
    C_32368 = PSX_KCOST(8, 0),
};

/* Stand. s0 = record, s1 = part node. */
PSX_ROUTINE(func_80032354) {
    PSX_ENTER(func_80032354);
    EBLOCK(32354);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 32354);
    S0 = A0;
    S1 = A1;
    SH(S1 + N_MARKS, LHU(S1 + N_MARKS) | N_ANCHOR, 32354);
    if (LHU(ROUND_GATE) != 1u) goto out;
    if (TIMER_RAN_OUT(S1, 32354)) {
        SCALL(F_RANDOM, 32358);
        A0 = S0;
        if (V0 & 7u) {
            A1 = 1u;
            SCALL(F_MOTION, 3235C);
            SH(S1 + N_BEHAVIOUR, 1u, 3235C);
        } else {
            A1 = 3u;
            SCALL(F_MOTION, 32360);
            SH(S1 + N_BEHAVIOUR, 7u, 32360);
            SH(S1 + N_PHASE, 0u, 32360);
        }
    }
    A0 = S0;
    SCALL(F_CONTACTED, 32364);
    if (V0 != 0u) {
        A0 = S0;
        A1 = 3u;
        SCALL(F_MOTION, 32368);
        SH(S1 + N_BEHAVIOUR, 6u, 32368);
        SH(S1 + N_PHASE, 0u, 32368);
        SH(S1 + N_TIMER, 1u, 32368);
    }
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_3242C = PSX_KCOST(12, 1),
    C_32430 = PSX_KCOST(4, 0),
    C_32434 = PSX_KCOST(10, 1),
};

/* Pick a heading at the end of the motion. s0 = part node. */
PSX_ROUTINE(func_8003242C) {
    PSX_ENTER(func_8003242C);
    EBLOCK(3242C);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 3242C);
    S0 = A1;
    if ((LHU(S0 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
    A1 = 5u;
    SCALL(F_MOTION, 32430);
    SCALL(F_RANDOM, 32434);
    SW(S0 + N_HEADING, V0 & 0xFFFu, 32434);
    SH(S0 + N_BEHAVIOUR, 2u, 32434);
    SH(S0 + N_MARKS, LHU(S0 + N_MARKS) & 0xFEFFu, 32434);
out:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

enum {
    C_32490 = PSX_KCOST(14, 3),
    C_32494 = PSX_KCOST(6, 0),
    C_32498 = PSX_KCOST(6, 1),
    C_3249C = PSX_KCOST(8, 0),
    C_324A0 = PSX_KCOST(6, 0),
    C_324A4 = PSX_KCOST(4, 0),
};

/* Turn toward the stored heading. s0 = record, s1 = part node, s2 = the
 * stored heading word. */
PSX_ROUTINE(func_80032490) {
    PSX_ENTER(func_80032490);
    EBLOCK(32490);
    FRAME_OPEN(0x28u, 0x18u, 3, 0, 32490);
    S0 = A0;
    S1 = A1;
    S2 = LW(S1 + N_HEADING);
    A0 = LH(S1 + N_HEADING);
    A1 = LH(S0 + R_HEADING);
    A2 = 64u;
    SCALL(F_TURN, 32494);
    SH(S0 + R_HEADING, V0, 32494);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 32498);
    if (LH(S0 + R_HEADING) == S2) {
        SCALL(F_RANDOM, 3249C);
        SH(S1 + N_TIMER, ((V0 & 3u) + 2u) * 30u, 3249C);
        SH(S1 + N_BEHAVIOUR, 3u, 3249C);
    }
    A0 = S0;
    SCALL(F_CONTACTED, 324A0);
    if (V0 != 0u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_CHARGE, 324A4);
    }
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);
    RETURN();
}

enum {
    C_3253C = PSX_KCOST(14, 1),
    C_32540 = PSX_KCOST(6, 1),
    C_32544 = PSX_KCOST(4, 0),
    C_32548 = PSX_KCOST(6, 0),
    C_3254C = PSX_KCOST(6, 0),
    C_32550 = PSX_KCOST(12, 2),
    C_32554 = PSX_KCOST(4, 0),
    C_32558 = PSX_KCOST(6, 0),
    C_3255C = PSX_KCOST(4, 0),
};

/* Walk, bumping into characters. s0 = record, s1 = part node, s2 = the
 * record the scan ran into. */
PSX_ROUTINE(func_8003253C) {
    PSX_ENTER(func_8003253C);
    EBLOCK(3253C);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 3253C);
    S0 = A0;
    S1 = A1;
    SB(S0 + 0x6Eu, 0u, 3253C);
    SB(S0 + R_OWNER, 0u, 3253C);
    T0 = LH(S1 + N_FRAME);
    if (T0 == 1u || T0 == 16u) {
        A0 = 0x10CEu;
        SCALL(F_AUDIO, 32540);
    }
    if (LW(S0 + R_LINK) == 0u) {
        SW(S1 + N_VELOCITY_X, 0x200000u, 32540);
        A0 = S0;
        A1 = S1;
        SCALL(F_MOVE, 32544);
    }
    A0 = S0;
    SCALL(F_SCAN_PUSH_ALL, 32548);
    S2 = V0;
    if (S2 < 4u) {
        A0 = S0;
        A1 = LH(S1 + N_HEADING);
        SCALL(F_VIEW_CONE, 3254C);
        if (V0 == S2) {
            A0 = S0;
            A1 = S2;
            SCALL(F_HIT, 32550);
        }
    }
    if (TIMER_RAN_OUT(S1, 32550) || S2 < 4u) {
        SH(S1 + N_FLAGS, LHU(S1 + N_FLAGS) & 0xFFBFu, 32550);
        A0 = S0;
        A1 = 2u;
        SCALL(F_MOTION, 32554);
        SH(S1 + N_BEHAVIOUR, 4u, 32554);
    }
    A0 = S0;
    SCALL(F_CONTACTED, 32558);
    if (V0 != 0u) {
        A0 = S0;
        A1 = S1;
        SCALL(F_CHARGE, 3255C);
    }
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_32650 = PSX_KCOST(16, 2),
    C_32654 = PSX_KCOST(4, 0),
    C_32658 = PSX_KCOST(14, 2),
};

/* Recover: back to standing at the end of the motion. s0 = record, s1 =
 * part node. */
PSX_ROUTINE(func_80032650) {
    PSX_ENTER(func_80032650);
    EBLOCK(32650);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 32650);
    S0 = A0;
    S1 = A1;
    T0 = LHU(S1 + N_FLAGS);
    T1 = LHU(S1 + N_MARKS) & MOTION_ENDED;
    SH(S1 + N_FLAGS, T0 & 0xFFBFu, 32650);
    if (T1 == 0u) goto out;
    SB(S0 + R_TOUCHED, 0u, 32650);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MOTION, 32654);
    SCALL(F_RANDOM, 32658);
    SH(S1 + N_TIMER, (V0 & 7u) * 15u + 1u, 32658);
    SH(S1 + N_BEHAVIOUR, 0u, 32658);
    SH(S1 + N_FLAGS, LHU(S1 + N_FLAGS) & 0xFFBFu, 32658);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Contacted-object test and charge start ----------------------------------------- */

enum { C_32F64 = PSX_KCOST(22, 5) };

/* 1 when the record last touched a live object of a kind other than 0, 6
 * and 7. */
PSX_ROUTINE(func_80032F64) {
    PSX_ENTER(func_80032F64);
    EBLOCK(32F64);
    V0 = 0u;
    T0 = LBU(A0 + R_TOUCHED);
    if (T0 < 5u) RETURN();
    T1 = LW(0x800DB138u + 0x80u * T0);
    if (T1 == 0u) RETURN();
    T2 = LHU(T1 + N_TYPE);
    if (T2 - 6u <= 1u || T2 == 0u) RETURN();
    V0 = LH(T1 + N_STATE) != 0u ? 1u : 0u;
    RETURN();
}

/* The charge's fields: the stored heading (v0), speed, timer, flag 0x40,
 * the contact byte cleared, behaviour 5. */
#define CHARGE_FIELDS(rec, part, pc)                               \
    do {                                                           \
        SW((part) + N_HEADING, SX16(V0), pc);                      \
        SW((part) + N_VELOCITY_X, 0xA00000u, pc);                  \
        SH((part) + N_TIMER, 30u, pc);                             \
        SH((part) + N_FLAGS, LHU((part) + N_FLAGS) | 0x40u, pc);   \
        SB((rec) + R_TOUCHED, 0u, pc);                             \
        SH((part) + N_BEHAVIOUR, 5u, pc);                          \
    } while (0)

/* Toward the nearest record (or itself), motion 6 and the charge's fields.
 * s2 = record, s1 = part node, s0 = the chosen record. */
#define CHARGE_START(r1, r2, r3)        \
    A0 = S2;                            \
    SCALL(F_NEAREST_RECORD, r1);        \
    S0 = RECORD_AT(V0);                 \
    A0 = S2;                            \
    A1 = 6u;                            \
    SCALL(F_MOTION, r2);                \
    A0 = S2;                            \
    A1 = S0;                            \
    SCALL(F_HEADING, r3);               \
    CHARGE_FIELDS(S2, S1, r3)

enum {
    C_327F0 = PSX_KCOST(10, 0),
    C_327F4 = PSX_KCOST(6, 0),
    C_327F8 = PSX_KCOST(6, 0),
    C_327FC = PSX_KCOST(16, 2),
};

PSX_ROUTINE(func_800327F0) {
    PSX_ENTER(func_800327F0);
    EBLOCK(327F0);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 327F0);
    S2 = A0;
    S1 = A1;
    CHARGE_START(327F4, 327F8, 327FC);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Charge run ------------------------------------------------------------------------ */

enum {
    C_326D0 = PSX_KCOST(14, 2),
    C_326D4 = PSX_KCOST(10, 3),
    C_326D8 = PSX_KCOST(6, 0),
    C_326DC = PSX_KCOST(4, 0),
    C_326E0 = PSX_KCOST(4, 0),
    C_326E4 = PSX_KCOST(6, 0),
    C_326E8 = PSX_KCOST(10, 1),
    C_326EC = PSX_KCOST(8, 1),
    C_326F0 = PSX_KCOST(4, 0),
};

/* Turn to the stored heading, then run along it. s0 = record, s1 = part
 * node, s2 = the record the scan ran into. */
PSX_ROUTINE(func_800326D0) {
    PSX_ENTER(func_800326D0);
    EBLOCK(326D0);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 326D0);
    S0 = A0;
    S1 = A1;
    SB(S0 + 0x6Eu, 0u, 326D0);
    SB(S0 + R_OWNER, 0u, 326D0);
    T0 = LH(S1 + N_FRAME);
    if (T0 == 1u || T0 == 8u) {
        A0 = 0x10CEu;
        SCALL(F_AUDIO, 326D4);
    }
    T0 = LW(S1 + N_HEADING);
    T1 = LH(S0 + R_HEADING);
    if (T1 != T0) {
        A0 = SX16(T0);
        A1 = T1;
        A2 = 0x100u;
        SCALL(F_TURN, 326D8);
        SH(S0 + R_HEADING, V0, 326D8);
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 326DC);
        goto out;
    }
    SW(S1 + N_VELOCITY_X, 0xA00000u, 326D4);
    A0 = S0;
    A1 = S1;
    SCALL(F_MOVE, 326E0);
    A0 = S0;
    SCALL(F_SCAN_PUSH_ALL, 326E4);
    S2 = V0;
    if (S2 < 4u) {
        A0 = S0;
        A1 = S2;
        SCALL(F_HIT_LIFT, 326E8);
    }
    if (TIMER_RAN_OUT(S1, 326E8) || !SLT(S2, 0u)) {
        A0 = S0;
        A1 = 7u;
        SCALL(F_MOTION, 326EC);
        SH(S1 + N_BEHAVIOUR, 4u, 326EC);
    }
    if ((LHU(S1 + N_TIMER) & 3u) == 0u) {
        A0 = S0;
        SCALL(F_EFFECT_AT, 326F0);
    }
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Hop wind-up -------------------------------------------------------------------- */

enum {
    C_32888 = PSX_KCOST(14, 3),
    C_3288C = PSX_KCOST(4, 0),
    C_32890 = PSX_KCOST(6, 1),
    C_32894 = PSX_KCOST(6, 0),
    C_32898 = PSX_KCOST(6, 0),
    C_3289C = PSX_KCOST(16, 2),
};

/* Motions 4 and 3 in turn, one timer step per motion 4; then the charge.
 * s2 = record, s1 = part node, s0 = the chosen record. */
PSX_ROUTINE(func_80032888) {
    PSX_ENTER(func_80032888);
    EBLOCK(32888);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 32888);
    S2 = A0;
    S1 = A1;
    A0 = S2;
    if (LH(S1 + N_PHASE) != 0u) {
        if (LHU(S1 + N_MARKS) & MOTION_ENDED) {
            A1 = 3u;
            SCALL(F_MOTION, 3288C);
            SH(S1 + N_PHASE, 0u, 3288C);
        }
        goto out;
    }
    if ((LHU(S1 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
    if (!TIMER_RAN_OUT(S1, 32888)) {
        A1 = 4u;
        SCALL(F_MOTION, 32890);
        SH(S1 + N_PHASE, LHU(S1 + N_PHASE) + 1u, 32890);
        goto out;
    }
    CHARGE_START(32894, 32898, 3289C);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Spin-and-throw ----------------------------------------------------------------- */

enum {
    C_329A4 = PSX_KCOST(14, 2),
    C_329A8 = PSX_KCOST(8, 1),
    C_329AC = PSX_KCOST(20, 2),
    C_329B0 = PSX_KCOST(6, 1),
    C_329B4 = PSX_KCOST(4, 0),
    C_329B8 = PSX_KCOST(4, 0),
    C_329BC = PSX_KCOST(12, 1),
};

/* s0 = part node, s1 = record. */
PSX_ROUTINE(func_800329A4) {
    PSX_ENTER(func_800329A4);
    EBLOCK(329A4);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 329A4);
    S1 = A0;
    S0 = A1;
    T0 = LH(S0 + N_PHASE);
    if (T0 == 0u) {
        /* A spin of 15 to 30 calls. */
        if ((LHU(S0 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
        SCALL(F_RANDOM, 329A8);
        SH(S0 + N_TIMER, (V0 & 0xFu) + 15u, 329A8);
        SH(S0 + N_PHASE, LHU(S0 + N_PHASE) + 1u, 329A8);
    } else if (T0 == 1u) {
        /* A sixteenth of a turn a call; throws at 18 and 5 to go. */
        SH(S1 + R_HEADING, (LHU(S1 + R_HEADING) + 0x100u) & 0xFFFu, 329A4);
        A0 = S1 + 0x58u;
        A1 = S1 + 0x04u;
        SCALL(F_MATRIX, 329AC);
        SH(S0 + N_TIMER, (LHU(S0 + N_TIMER) - 1u) & 0xFFFFu, 329AC);
        T0 = LH(S0 + N_TIMER);
        if (T0 == 0u) {
            A0 = S1;
            A1 = 4u;
            SCALL(F_MOTION, 329B0);
            SH(S0 + N_PHASE, LHU(S0 + N_PHASE) + 1u, 329B0);
        } else if (REMS_13(T0) == 5u) {
            A0 = S1;
            SCALL(F_LAUNCH, 329B4);
        }
    } else if (T0 == 2u) {
        /* Motion 4's end: back to standing. */
        SH(S0 + N_FLAGS, LHU(S0 + N_FLAGS) & 0xFFBFu, 329A4);
        if ((LHU(S0 + N_MARKS) & MOTION_ENDED) == 0u) goto out;
        SB(S1 + R_TOUCHED, 0u, 329A4);
        A0 = S1;
        A1 = 0u;
        SCALL(F_MOTION, 329B8);
        SCALL(F_RANDOM, 329BC);
        SH(S0 + N_TIMER, (V0 & 7u) * 15u + 1u, 329BC);
        SH(S0 + N_BEHAVIOUR, 0u, 329BC);
        SH(S0 + N_FLAGS, LHU(S0 + N_FLAGS) & 0xFFBFu, 329BC);
    }
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* s * 600 / 4096 rounded toward zero. */
#define LAUNCH_OFFSET(s) ((uint32_t)((int32_t)((s) * 600u + (SLT((s) * 600u, 0u) ? 4095u : 0u)) >> 12))

enum {
    C_32B34 = PSX_KCOST(8, 0),
    C_32B38 = PSX_KCOST(4, 0),
    C_32B3C = PSX_KCOST(12, 3),
    C_32B40 = PSX_KCOST(18, 2),
    C_32B44 = PSX_KCOST(12, 1),
    C_32B48 = PSX_KCOST(60, 9),
    C_32B4C = PSX_KCOST(8, 0),
    C_32B50 = PSX_KCOST(16, 1),
    C_32B54 = PSX_KCOST(2, 0),
    C_32B58 = PSX_KCOST(4, 4),
};

/* A projectile (part type 0x21) ahead of and above thrower a0. s2 =
 * thrower, s1 = projectile record, s0 = its part node, s3 = the launch
 * heading, s4 = its object side entry. */
PSX_ROUTINE(func_80032B34) {
    PSX_ENTER(func_80032B34);
    EBLOCK(32B34);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 32B34);
    S2 = A0;
    SCALL(F_FREE_RECORD, 32B38);
    S1 = V0;
    if (S1 == 0u) goto out;
    A0 = S1;
    SCALL(F_FIRST_NODE, 32B3C);
    S0 = V0;
    if (S0 == 0u) goto out;
    S3 = LH(S2 + R_HEADING);
    SW(S1 + 0x74u, S3, 32B3C);
    S4 = OBJECT_SIDES + 4u * LBU(S1 + R_NUMBER);
    A0 = S3;
    SCALL(F_SINE, 32B40);
    SW(S1 + R_X, LW(S2 + R_X) - LAUNCH_OFFSET(V0), 32B40);
    SH(S0 + N_X, LW(S1 + R_X), 32B40);
    SW(S1 + R_Y, LW(S2 + R_Y) - 500u, 32B40);
    SH(S0 + 0x1Eu, LW(S1 + R_Y), 32B40);
    A0 = S3;
    SCALL(F_COSINE, 32B44);
    SW(S1 + R_Z, LW(S2 + R_Z) - LAUNCH_OFFSET(V0), 32B44);
    SH(S0 + N_Z, LW(S1 + R_Z), 32B44);
    A0 = 0u;
    A1 = 1u;
    A2 = 0x200u;
    A3 = 0x100u;
    SCALL(F_TPAGE, 32B48);
    SH(S0 + 0x12u, V0, 32B48);
    SH(S0 + 0x14u, 0x100u, 32B48);
    SH(S0 + 0x16u, 0xF6u, 32B48);
    SB(S0 + 0x08u, 0u, 32B48);
    SH(S0 + 0x10u, 0u, 32B48);
    SB(S0 + 0x0Bu, 0x80u, 32B48);
    SB(S0 + 0x0Au, 0x80u, 32B48);
    SB(S0 + 0x09u, 0x80u, 32B48);
    SW(S0 + 0x34u, LW(0x800806F0u), 32B48);
    SB(S0 + 0x30u, 0x20u, 32B48);
    SB(S0 + 0x31u, 0x10u, 32B48);
    SW(S0 + N_VELOCITY_Z, 0u, 32B48);
    SW(S0 + N_VELOCITY_Y, 0u, 32B48);
    SW(S0 + N_VELOCITY_X, 0u, 32B48);
    SH(S0 + N_FRAME, 0u, 32B48);
    SH(S0 + 0x48u, 0u, 32B48);
    SH(S0 + 0x3Eu, 0u, 32B48);
    SH(S0 + 0x40u, 0u, 32B48);
    SH(S0 + 0x32u, 0u, 32B48);
    SH(S0 + N_MARKS, (LHU(S0 + N_MARKS) | 0x1000u) & 0xBFFFu, 32B48);
    SH(S0 + N_TYPE, 0x21u, 32B48);
    SW(S0 + 0x38u, LW(LW(0x800806F4u) + 4u), 32B48);
    SH(S1 + R_TOP, LHU(0x8007897Au), 32B48);
    SH(S1 + R_HEIGHT, LHU(0x8007897Cu), 32B48);
    SH(S1 + R_RADIUS, LHU(0x8007897Eu), 32B48);
    SB(S1 + 0x63u, LBU(0x80078885u), 32B48);
    SW(S4, LW(0x80078A24u), 32B48);
    SW(S1 + 0x70u, 0x600000u, 32B48);
    A0 = S3;
    SCALL(F_SINE, 32B4C);
    SW(S0 + N_VELOCITY_X, (0u - V0) * 0x600u, 32B4C);
    SW(S0 + N_VELOCITY_Y, 0u, 32B4C);
    A0 = S3;
    SCALL(F_COSINE, 32B50);
    SW(S0 + N_VELOCITY_Z, (0u - V0) * 0x600u, 32B50);
    SH(S0 + N_STATE, 1u, 32B50);
    SH(S0 + N_MARKS, LHU(S0 + N_MARKS) | 0x100u, 32B50);
    SH(S0 + N_FLAGS, LHU(S0 + N_FLAGS) | 0x40u, 32B50);
    A0 = 0x10CFu;
    SCALL(F_AUDIO, 32B54);
    A0 = 0x1014u;
    SCALL(F_AUDIO, 32B58);
out:
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

/* ---- Projectile flight (part type 0x21) --------------------------------------------- */

enum {
    C_32DB0 = PSX_KCOST(22, 1),
    C_32DB4 = PSX_KCOST(40, 2),
    C_32DB8 = PSX_KCOST(26, 6),
    C_32DBC = PSX_KCOST(8, 0),
    C_32DC0 = PSX_KCOST(12, 2),
    C_32DC4 = PSX_KCOST(6, 0),
    C_32DC8 = PSX_KCOST(6, 4),
};

/* Wobble, fade, move with gravity, bounce at half speed; after 60 calls
 * handed over. s3 = record, s2 = part node, s0 = heading, s1 = speed. */
PSX_ROUTINE(func_80032DB0) {
    PSX_ENTER(func_80032DB0);
    EBLOCK(32DB0);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 32DB0);
    S3 = A0;
    S2 = A1;
    T0 = LH(S2 + N_TIMER);
    A0 = DIVS_240(T0 * 4096u);
    A0 = MUL(T0 + 1u, A0);
    SCALL(F_SINE, 32DB4);
    T1 = (uint32_t)((int32_t)(V0 + (SLT(V0, 0u) ? 0x7FFu : 0u)) >> 11);
    T0 = LH(S2 + N_TIMER);
    T2 = DIVS_60((60u - T0) * 128u);
    SB(S2 + 0x30u, 2u * T1 + 0x20u, 32DB4);
    SB(S2 + 0x31u, 0x10u - T1, 32DB4);
    SH(S2 + N_TIMER, T0 + 1u, 32DB4);
    SB(S2 + 0x0Bu, T2, 32DB4);
    SB(S2 + 0x0Au, T2, 32DB4);
    A0 = S3;
    A1 = S2;
    A2 = 0x1C0000u;
    SCALL(F_MOVE_GRAVITY, 32DB8);
    if (SLT(0u, LH(S2 + 0x1Eu))) {
        T0 = LW(S2 + N_VELOCITY_Y);
        SW(S2 + 0x1Cu, 0u, 32DB8);
        SW(S2 + N_VELOCITY_Y, (uint32_t)((int32_t)(0x1C0000u - T0) / 2), 32DB8);
        S0 = LH(S3 + 0x74u);
        S1 = LW(S3 + 0x70u);
        SW(S3 + R_Y, 0u, 32DB8);
        SW(S3 + 0x70u, (uint32_t)((int32_t)S1 >> 1), 32DB8);
        S1 = (uint32_t)((int32_t)S1 >> 13);
        A0 = S0;
        SCALL(F_SINE, 32DBC);
        SW(S2 + N_VELOCITY_X, MUL(0u - V0, S1), 32DBC);
        A0 = S0;
        SCALL(F_COSINE, 32DC0);
        SW(S2 + N_VELOCITY_Z, MUL(0u - V0, S1), 32DC0);
    }
    if (SLT(LH(S2 + N_TIMER), 60u)) goto out;
    SH(OBJECT_SIDES + 2u + 4u * LBU(S3 + R_NUMBER), 40u, 32DC0);
    SH(S2 + N_FLAGS, LHU(S2 + N_FLAGS) | 1u, 32DC0);
    A0 = S3;
    A1 = S2;
    SCALL(F_HANDOVER, 32DC4);
    SW(S2 + 0x34u, 0u, 32DC4);
    A0 = 0x1013u;
    SCALL(F_AUDIO, 32DC8);
out:
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}
