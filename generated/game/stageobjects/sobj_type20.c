/* Objects of part type 0x20: the behaviour dispatch (with the heading
 * normalised, the contact byte cleared and the sweep after it), the centre
 * watch, the shake, the accelerating spin, the spin-down, and the sweep
 * switch with its arms. The guest code gives the extents, frames, the
 * dispatch's return address and the switch's case entries: other call
 * returns and loop heads have synthetic resume addresses and estimated
 * charges. A behaviour is entered with a0 = the record, a1 = its first part
 * node. */
#include "stage_objects.h"

#define FRAME_FLAGS 0x800DB104u
#define F_SWEEP_SWITCH 0x800335D4u
#define F_SWEEP_ARM 0x80033698u
#define F_HIT_DOUBLE 0x8002C6A8u
#define SWEEP_CASES 0x80010A10u
#define SWEEP_BODY psx_alias_body_800335D4

/* A touched record that starts the next behaviour: any (b = its number + 1)
 * but one whose part is in action state 4 or has flag 0x04, and but record
 * number 47. */
#define TOUCH_COUNTS(b)                                                            \
    ((b) != 0u && LH(LW(0x800DB0E4u + 0x80u * (b) + R_NODE) + N_STATE) != 4u &&    \
     (LHU(LW(0x800DB0E4u + 0x80u * (b) + R_NODE) + N_FLAGS) & 4u) == 0u &&          \
     LBU(0x800DB0E4u + 0x80u * (b) + R_NUMBER) != 47u)

/* ---- Dispatch ---------------------------------------------------------------------- */

enum {
    C_32FE8 = PSX_KCOST(12, 2),
    C_3301C = PSX_KSPAN(G(3301C), G(33034), 2),
    C_32FEC = PSX_KCOST(6, 2),
};

/* s0 = record. */
PSX_ROUTINE(func_80032FE8) {
    PSX_ENTER(func_80032FE8);
    EBLOCK(32FE8);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 32FE8);
    S0 = A0;
    T0 = LW(0x80079374u + 4u * LH(A1 + N_BEHAVIOUR));
    RCALL(T0, 3301C);
    T0 = LHU(S0 + R_HEADING);
    SB(S0 + R_TOUCHED, 0u, 3301C);
    SH(S0 + R_HEADING, T0 & 0xFFFu, 3301C);
    if (LHU(ROUND_GATE) != 1u) SW(FRAME_FLAGS, 0u, 3301C);
    A0 = S0;
    SCALL(F_SWEEP_SWITCH, 32FEC);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- Centre watch ------------------------------------------------------------------ */

enum {
    C_33064 = PSX_KCOST(12, 1),
    C_33068 = PSX_KCOST(4, 0),
    C_3306C = PSX_KCOST(12, 3),
    C_33070 = PSX_KCOST(30, 6),
    C_33074 = PSX_KCOST(4, 0),
    C_33078 = PSX_KCOST(8, 1),
    C_3307C = PSX_KCOST(6, 0),
    C_33080 = PSX_KCOST(4, 0),
    C_33084 = PSX_KCOST(10, 2),
};

/* Turn toward the records near the centre below the heading; a touch
 * starts the shake. s1 = record, s4 = part node, s2 = i, s0 = record i,
 * s3 = the wanted heading. */
PSX_ROUTINE(func_80033064) {
    PSX_ENTER(func_80033064);
    EBLOCK(33064);
    FRAME_OPEN(0x30u, 0x10u, 5, 0, 33064);
    S1 = A0;
    S4 = A1;
    if (LHU(S4 + N_MARKS) & MOTION_ENDED) {
        A0 = S1;
        A1 = 0u;
        SCALL(F_MOTION, 33068);
    }
    S2 = 0u;
    SBLOCK(3306C);
    if (!SLT(S2, LBU(ROUND_COUNT))) goto touched;
    S0 = RECORD_AT(S2);
    if (LW(S0 + R_PARENT) != 0u) goto next;
    A0 = 0u - LW(S0 + R_X);
    A1 = 0u - LW(S0 + R_Z);
    SCALL(F_ATAN2, 33070);
    S3 = (V0 - 0x200u) & 0xFFFu;
    if (((S3 - LH(S1 + R_HEADING) + 0x400u) & 0xC00u) != 0u) goto next;
    T0 = LW(S0 + R_X);
    T1 = LW(S0 + R_Z);
    T2 = LH(S0 + R_RADIUS) + 1400u;
    {
        const uint32_t d = MUL_ADD(T0, T0, T1, T1);
        if (!SLT(d, MUL(T2, T2))) goto next;
    }
    if (LBU(S1 + 0x61u) == 0u) {
        A0 = 0x10DCu;
        SCALL(F_AUDIO, 33074);
        A0 = S1;
        A1 = 1u;
        SCALL(F_MOTION, 33078);
    }
    A0 = S3;
    A1 = LH(S1 + R_HEADING);
    A2 = 128u;
    SCALL(F_TURN, 3307C);
    SH(S1 + R_HEADING, V0, 3307C);
    A0 = S1 + 0x58u;
    A1 = S1 + 0x04u;
    SCALL(F_MATRIX, 33080);
next:
    S2 += 1u;
    RGOTO(3306C);
touched:
    SW(FRAME_FLAGS, 0u, 3306C);
    T0 = LBU(S1 + R_TOUCHED);
    if (!TOUCH_COUNTS(T0)) goto out;
    A0 = 0x10DEu;
    SCALL(F_AUDIO, 33084);
    SH(S4 + N_TIMER, 40u, 33084);
    SH(S4 + N_BEHAVIOUR, LHU(S4 + N_BEHAVIOUR) + 1u, 33084);
out:
    FRAME_CLOSE(0x30u, 0x10u, 5, 0);
    RETURN();
}

/* ---- Shake ------------------------------------------------------------------------- */

enum {
    C_33258 = PSX_KCOST(24, 4),
    C_3325C = PSX_KCOST(6, 0),
    C_33260 = PSX_KCOST(10, 0),
    C_33264 = PSX_KCOST(12, 1),
};

/* x to +16 and -16 on alternate calls, flipping bit 1 of the frame flags;
 * at the end the spin's direction and timers. s0 = part node, s1 = record. */
PSX_ROUTINE(func_80033258) {
    PSX_ENTER(func_80033258);
    EBLOCK(33258);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 33258);
    S1 = A0;
    S0 = A1;
    T0 = SX16(LHU(S0 + N_TIMER));
    SH(S0 + N_TIMER, T0 - 1u, 33258);
    if (T0 != 0u) {
        T1 = (T0 & 1u) ? 16u : (uint32_t)-16;
        SH(S0 + N_X, T1, 33258);
        SW(S1 + R_X, T1, 33258);
        if (SLT(T0, 22u) || (T0 & 3u) == 0u) SW(FRAME_FLAGS, LW(FRAME_FLAGS) ^ 2u, 33258);
        goto out;
    }
    A0 = 0x10DAu;
    SCALL(F_AUDIO, 3325C);
    SH(S0 + N_X, 0u, 3325C);
    SW(S1 + R_X, 0u, 3325C);
    SCALL(F_RANDOM, 33260);
    SW(S1 + 0x7Cu, (V0 & 1u) ? 8u : (uint32_t)-8, 33260);
    SW(FRAME_FLAGS, 3u, 33260);
    SCALL(F_RANDOM, 33264);
    SH(S0 + N_TIMER, (V0 & 0xFFu) + 150u, 33264);
    SH(S0 + 0x52u, 30u, 33264);
    SH(S0 + N_BEHAVIOUR, LHU(S0 + N_BEHAVIOUR) + 1u, 33264);
out:
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Accelerating spin and spin-down ------------------------------------------------- */

enum {
    C_3335C = PSX_KCOST(22, 4),
    C_33360 = PSX_KCOST(20, 6),
    C_33364 = PSX_KCOST(6, 1),
};

/* s0 = record, s1 = part node, s2 = the spin speed. */
PSX_ROUTINE(func_8003335C) {
    PSX_ENTER(func_8003335C);
    EBLOCK(3335C);
    FRAME_OPEN(0x28u, 0x10u, 3, 0, 3335C);
    S0 = A0;
    S1 = A1;
    T0 = LH(S1 + N_TIMER);
    S2 = SX16(LHU(S0 + 0x7Cu));
    if (T0 != 0u)
        SH(S1 + N_TIMER, T0 - 1u, 3335C);
    else
        S2 = SX16(SLT(0u, S2) ? S2 + 2u : S2 - 2u);
    SH(S0 + R_HEADING, LHU(S0 + R_HEADING) + S2, 3335C);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 33360);
    SW(S0 + 0x7Cu, S2, 33360);
    T0 = LBU(S0 + R_TOUCHED);
    if (LHU(ROUND_GATE) == 1u) {
        if (SLT(S2, 128u) && SLT((uint32_t)-128, S2)) {
            if (!TOUCH_COUNTS(T0)) goto out;
        } else {
            SH(S1 + 0x52u, (LHU(S1 + 0x52u) - 1u) & 0xFFFFu, 33360);
            if (LHU(S1 + 0x52u) != 0u) goto out;
        }
    }
    A0 = 0x10DBu;
    SCALL(F_AUDIO, 33364);
    SH(S1 + N_BEHAVIOUR, LHU(S1 + N_BEHAVIOUR) + 1u, 33364);
out:
    FRAME_CLOSE(0x28u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_334C4 = PSX_KCOST(14, 2),
    C_334C8 = PSX_KCOST(4, 0),
    C_334CC = PSX_KCOST(12, 0),
    C_334D0 = PSX_KCOST(20, 4),
    C_334D4 = PSX_KCOST(12, 1),
};

/* s1 = record, s2 = part node, s0 = the spin. */
PSX_ROUTINE(func_800334C4) {
    PSX_ENTER(func_800334C4);
    EBLOCK(334C4);
    FRAME_OPEN(0x28u, 0x18u, 3, 0, 334C4);
    S1 = A0;
    S2 = A1;
    SW(FRAME_FLAGS, 0u, 334C4);
    if (LHU(S2 + N_MARKS) & MOTION_ENDED) {
        A0 = 0x10DCu;
        SCALL(F_AUDIO, 334C8);
        SCALL(F_RANDOM, 334CC);
        A0 = S1;
        A1 = REMS_6(V0) + 1u;
        SCALL(F_MOTION, 334D0);
    }
    T0 = LH(S2 + N_TIMER);
    S0 = LHU(S1 + 0x7Cu);
    if (T0 != 0u)
        SH(S2 + N_TIMER, T0 - 1u, 334D0);
    else
        S0 = SLT(0u, SX16(S0)) ? S0 - 2u : S0 + 2u;
    SH(S1 + R_HEADING, LHU(S1 + R_HEADING) + S0, 334D0);
    A0 = S1 + 0x58u;
    A1 = S1 + 0x04u;
    SCALL(F_MATRIX, 334D4);
    SW(S1 + 0x7Cu, SX16(S0), 334D4);
    if (SLT(SX16(S0), 3u) && SLT((uint32_t)-3, SX16(S0))) SH(S2 + N_BEHAVIOUR, 0u, 334D4);
    FRAME_CLOSE(0x28u, 0x18u, 3, 0);
    RETURN();
}

/* ---- Sweep switch ------------------------------------------------------------------- */

enum {
    C_335D4 = PSX_KCOST(18, 4),
    C_33638 = PSX_KCOST(3, 0),
    C_3363C = PSX_KCOST(2, 0),
    C_33644 = PSX_KCOST(3, 0),
    C_33650 = PSX_KCOST(3, 0),
    C_33654 = PSX_KCOST(2, 0),
    C_3365C = PSX_KCOST(3, 0),
    C_33660 = PSX_KCOST(2, 0),
    C_33668 = PSX_KCOST(3, 0),
    C_33674 = PSX_KCOST(3, 0),
    C_33678 = PSX_KCOST(6, 2),
};

/* Frames 1 to 4 of motions 1 to 6: the motion's case through the game's
 * table. s0 = record. */
PSX_ROUTINE(func_800335D4) {
    PSX_ENTER(func_800335D4);
    EBLOCK(335D4);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 335D4);
    S0 = A0;
    if (LH(LW(S0 + R_NODE) + N_FRAME) - 1u >= 4u || LBU(S0 + 0x61u) - 1u >= 6u) {
        FRAME_CLOSE(0x18u, 0x10u, 1, 0);
        RETURN();
    }
    PSX_JUMP(LW(SWEEP_CASES + 4u * (LBU(S0 + 0x61u) - 1u)));
}

/* One arm per case, or two falling into the next case; then the switch's
 * epilogue. The cases' returns come in through the first case's stub. */
#define SWEEP_CASE(angle, ret)       \
    A0 = S0;                         \
    A1 = (uint32_t)(angle);          \
    PSX_CALL(F_SWEEP_ARM, G(ret))

PSX_ALIAS_ROUTINE(psx_alias_body_800335D4) {
    PSX_ALIAS_ENTER(psx_alias_body_800335D4);
    PSX_EXIT();

    RBLOCK(33638);
    SWEEP_CASE(0x200, 3363C);
    SBLOCK(3363C);
    goto tail;
    RBLOCK(33644);
    SWEEP_CASE(0x200, 33650);
    RBLOCK(33650);
    SWEEP_CASE(-0x200, 33654);
    SBLOCK(33654);
    goto tail;
    RBLOCK(3365C);
    SWEEP_CASE(0x380, 33660);
    SBLOCK(33660);
    goto tail;
    RBLOCK(33668);
    SWEEP_CASE(0x380, 33674);
    RBLOCK(33674);
    SWEEP_CASE(-0x380, 33678);
    SBLOCK(33678);
tail:
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

/* ---- One arm ------------------------------------------------------------------------ */

/* Record r within reach of the origin: x^2 + z^2 not above (radius +
 * 0x578)^2, wrapping products compared signed. */
static inline int sobj_in_reach(CPUState* ctx, uint32_t r) {
    const uint32_t reach = LH(r + R_RADIUS) + 0x578u, x = LW(r + R_X), z = LW(r + R_Z);
    const uint32_t square = MUL(reach, reach);
    return !SLT(square, MUL_ADD(x, x, z, z));
}
#define IN_REACH(r) sobj_in_reach(ctx, (r))

enum {
    C_33698 = PSX_KCOST(18, 2),
    C_3369C = PSX_KCOST(30, 10),
    C_336A0 = PSX_KCOST(8, 0),
    C_336A4 = PSX_KCOST(6, 0),
    C_336A8 = PSX_KCOST(26, 8),
    C_336AC = PSX_KCOST(20, 2),
    C_336B0 = PSX_KCOST(6, 0),
};

/* Characters in the arm's window are hit, free objects thrown along it.
 * s4 = sweeping record, s3 = window start, s0 = record under test, s1 =
 * counter, s2 = the character's side-entry type byte. */
PSX_ROUTINE(func_80033698) {
    PSX_ENTER(func_80033698);
    EBLOCK(33698);
    FRAME_OPEN(0x30u, 0x18u, 5, 0, 33698);
    S4 = A0;
    S3 = LH(S4 + R_HEADING) + A1 - 0x100u;
    S1 = 0u;
    S0 = RECORD_BASE;
    S2 = SIDE_BASE + 0x15u;
    if (LBU(ROUND_COUNT) == 0u) goto objects;
    SBLOCK(3369C);
    if (!SLT(S1, LBU(ROUND_COUNT))) goto objects;
    T0 = LW(S0 + R_NODE);
    if ((LHU(T0 + N_FLAGS) & 2u) || LB(S2) == 0x0Eu || LBU(T0 + N_SCALE) != 0x10u ||
        SLT(LW(S0 + R_Y), (uint32_t)-0x180) || !IN_REACH(S0))
        goto next_character;
    A0 = 0u - LW(S0 + R_X);
    A1 = 0u - LW(S0 + R_Z);
    SCALL(F_ATAN2, 336A0);
    if (((V0 - S3) & 0xFFFu) <= 0x200u) {
        A0 = S4;
        A1 = S1;
        SCALL(F_HIT_DOUBLE, 336A4);
    }
next_character:
    S1 += 1u;
    S0 += 0x80u;
    S2 += 24u;
    RGOTO(3369C);
objects:
    S1 = 0u;
    S0 = OBJECT_BASE;
    SBLOCK(336A8);
    if (!SLT(S1, 48u)) goto out;
    T0 = LW(S0 + R_NODE);
    if (T0 == 0u || LH(T0 + N_STATE) != 0u || S0 == S4 || !IN_REACH(S0)) goto next_object;
    A0 = 0u - LW(S0 + R_X);
    A1 = 0u - LW(S0 + R_Z);
    SCALL(F_ATAN2, 336AC);
    if (((V0 - S3) & 0xFFFu) <= 0x200u) {
        T0 = LW(S0 + R_NODE);
        SW(S0 + 0x70u, 0x01000000u, 336AC);
        SW(S0 + 0x74u, V0 & 0xFFFu, 336AC);
        SH(T0 + N_STATE, 5u, 336AC);
        SW(T0 + N_VELOCITY_Y, 0u, 336AC);
        SH(T0 + N_BEHAVIOUR, 0u, 336AC);
        SH(S0 + 0x5Cu, 0u, 336AC);
        A0 = S0 + 0x58u;
        A1 = S0 + 0x04u;
        SCALL(F_MATRIX, 336B0);
    }
next_object:
    S1 += 1u;
    S0 += 0x80u;
    RGOTO(336A8);
out:
    FRAME_CLOSE(0x30u, 0x18u, 5, 0);
    RETURN();
}
