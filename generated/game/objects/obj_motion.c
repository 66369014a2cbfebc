/* The object motion steps (the move, the move with a scan over every record,
 * the move with a test against the characters) and the contact response
 * between two records. */
#include "objects.h"

/* The move: position += speed (x, y, z, wrapping), the record's whole-unit
 * copies from the integer halves, then gravity a2 added to the vertical
 * speed; v0 = the vertical speed from before. a0 = record, a1 = part. */
#define MOVE_STEP(pc)                                              \
    do {                                                           \
        SW(A1 + P_X, LW(A1 + P_X) + LW(A1 + P_VX), pc);            \
        SW(A1 + P_Y, LW(A1 + P_Y) + LW(A1 + P_VY), pc);            \
        SW(A1 + P_Z, LW(A1 + P_Z) + LW(A1 + P_VZ), pc);            \
        SW(A0 + R_X, LH(A1 + P_IX), pc);                           \
        SW(A0 + R_Y, LH(A1 + P_IY), pc);                           \
        SW(A0 + R_Z, LH(A1 + P_IZ), pc);                           \
        V0 = LW(A1 + P_VY);                                        \
        SW(A1 + P_VY, V0 + A2, pc);                                \
    } while (0)

/* ---- Move ----------------------------------------------------------------- */

enum { C_3842C = PSX_KSPAN(0x3842C, 0x38490, 11) };

PSX_ROUTINE(func_8003842C) {
    PSX_ENTER(func_8003842C);
    BLOCK(3842C);
    MOVE_STEP(3842C);
    RETURN();
}

/* ---- Move with a contact scan over all records ---------------------------- */

enum { /* charges: func_80038490 */
    C_38490 = PSX_KSPAN(0x38490, 0x3851C, 12),
    C_3851C = PSX_KSPAN(0x3851C, 0x38530, 1),
    C_38530 = PSX_KSPAN(0x38530, 0x38538, 0),
    C_38538 = PSX_KSPAN(0x38538, 0x38540, 0),
    C_38540 = PSX_KSPAN(0x38540, 0x38548, 0),
    C_38548 = PSX_KSPAN(0x38548, 0x3854C, 0),
    C_3854C = PSX_KSPAN(0x3854C, 0x38554, 0),
    C_38554 = PSX_KSPAN(0x38554, 0x38570, 1),
    C_38570 = PSX_KSPAN(0x38570, 0x3857C, 0),
    C_3857C = PSX_KSPAN(0x3857C, 0x38590, 2),
    C_38590 = PSX_KSPAN(0x38590, 0x385A0, 0),
    C_385A0 = PSX_KSPAN(0x385A0, 0x385A8, 0),
    C_385A8 = PSX_KSPAN(0x385A8, 0x385C8, 1),
    C_385C8 = PSX_KSPAN(0x385C8, 0x385D8, 0),
    C_385D8 = PSX_KSPAN(0x385D8, 0x385F0, 1),
    C_385F0 = PSX_KSPAN(0x385F0, 0x385F8, 0),
    C_385F8 = PSX_KSPAN(0x385F8, 0x38600, 0),
    C_38600 = PSX_KSPAN(0x38600, 0x3860C, 0),
    C_3860C = PSX_KSPAN(0x3860C, 0x38624, 1),
    C_38624 = PSX_KSPAN(0x38624, 0x38638, 1),
    C_38638 = PSX_KSPAN(0x38638, 0x38648, 1),
    C_38648 = PSX_KSPAN(0x38648, 0x38650, 0),
    C_38650 = PSX_KSPAN(0x38650, 0x38660, 0),
    C_38660 = PSX_KSPAN(0x38660, 0x38664, 0),
    C_38664 = PSX_KSPAN(0x38664, 0x3866C, 0),
    C_3866C = PSX_KSPAN(0x3866C, 0x38670, 0),
    C_38670 = PSX_KSPAN(0x38670, 0x38694, 6),
};

/* After the move, a contact scan (with push-apart for states up to 6 and for
 * model objects); on a contact the response, then a character is hit (with
 * a sound for types 1 and 2), an object with flag 0x0001 in a state other
 * than 6 and below 7 is knocked into state 3, one in state 0 rests in state
 * 5 while the play flags ask for it. v0 = the record touched, or -1.
 * s0 = record, s1 = part, s2 = number touched, s3 = its record, s4 = its
 * first part. */
PSX_ROUTINE(func_80038490) {
    PSX_ENTER(func_80038490);
    BLOCK(38490);
    SP -= 0x28u;
    SAVE(0x10u, S0, 38490);
    SAVE(0x14u, S1, 38490);
    SAVE(0x18u, S2, 38490);
    SAVE(0x1Cu, S3, 38490);
    SAVE(0x20u, S4, 38490);
    SAVE(0x24u, RA, 38490);
    S0 = A0;
    S1 = A1;
    MOVE_STEP(384A8);
    V0 = SLT(LH(S1 + P_STATE), 7u);
    A0 = S0;
    RIF(V0 != 0, 38530, 3851C);
    RBLOCK(3851C);
    V0 = LHU(S1 + P_DRAW) & 0x4000u;
    RIF(V0 == 0, 38540, 38530);
    RBLOCK(38530);
    RCALL(F_SCAN_PUSH, 38538);
    RGOTO(38548);
    RBLOCK(38540);
    RCALL(F_SCAN, 38548);
    S2 = V0;
    RBLOCK(3854C);
    RIF(SLT(S2, 0u), 38670, 38554);
    RBLOCK(38554);
    S3 = RECORDS + (S2 << 7);
    S4 = LW(S3 + R_PART);
    A0 = S0;
    A1 = S3;
    RCALL(F_RESPONSE, 38570);
    V0 = SLT(S2, 4u);
    RIF(V0 != 0, 385F8, 3857C);
    RBLOCK(3857C);
    V1 = LH(S4 + P_STATE);
    V0 = LHU(S4 + P_FLAGS) & 1u;
    RIF(V0 == 0, 385C8, 38590);
    RBLOCK(38590);
    V0 = 6u;
    RIF(V1 == V0, 385C8, 385A0);
    RBLOCK(385A0);
    RIF(!SLT(V1, 7u), 385C8, 385A8);
    RBLOCK(385A8);
    SB(S3 + R_OWNER2, LBU(S0 + R_OWNER2), 385AC);
    SH(S4 + P_STATE, 3u, 385B4);
    SW(S4 + P_VZ, 0, 385B8);
    SW(S4 + P_VX, 0, 385BC);
    RGOTO(38670);
    RBLOCK(385C8);
    RIF(V1 != 0, 38670, 385D8);
    RBLOCK(385D8);
    V0 = LW(PLAY_FLAGS) & 2u;
    RIF(V0 == 0, 38670, 385F0);
    RBLOCK(385F0);
    SH(S4 + P_STATE, 5u, 385F0);
    RGOTO(38670);
    RBLOCK(385F8);
    A0 = S3;
    A1 = S0;
    RCALL(F_CONTACT_FX, 38600);
    A0 = S0;
    A1 = S2;
    RCALL(F_HIT, 3860C);
    V1 = LHU(S1 + P_TYPE);
    V0 = (V1 - 1u) < 2u;
    RIF(V0 == 0, 38670, 38624);
    RBLOCK(38624);
    V0 = LW(ROUND_VARIANT);
    A0 = 0x10E6u;
    RIF(V0 == 6u, 38664, 38638);
    RBLOCK(38638);
    V0 = LH(S1 + P_PHASE);
    A0 = 0x1008u;
    RIF(V0 != 0, 38664, 38648);
    RBLOCK(38648);
    RIF(V1 != 2u, 38660, 38650);
    RBLOCK(38650);
    A0 = 0x1007u;
    RGOTO(38664);
    RBLOCK(38660);
    A0 = 0x1006u;
    RBLOCK(38664);
    RCALL(F_AUDIO, 3866C);
    RBLOCK(38670);
    V0 = S2;
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Move with a test against the characters ------------------------------- */

enum { /* charges: func_80038694 */
    C_38694 = PSX_KSPAN(0x38694, 0x38710, 11),
    C_38710 = PSX_KSPAN(0x38710, 0x3872C, 2),
    C_3872C = PSX_KSPAN(0x3872C, 0x38734, 0),
    C_38734 = PSX_KSPAN(0x38734, 0x3873C, 0),
    C_3873C = PSX_KSPAN(0x3873C, 0x3874C, 1),
    C_3874C = PSX_KSPAN(0x3874C, 0x38754, 0),
    C_38754 = PSX_KSPAN(0x38754, 0x3875C, 0),
    C_3875C = PSX_KSPAN(0x3875C, 0x38764, 0),
    C_38764 = PSX_KSPAN(0x38764, 0x38770, 0),
    C_38770 = PSX_KSPAN(0x38770, 0x38778, 0),
    C_38778 = PSX_KSPAN(0x38778, 0x38788, 0),
    C_38788 = PSX_KSPAN(0x38788, 0x3878C, 0),
    C_3878C = PSX_KSPAN(0x3878C, 0x387A8, 4),
};

/* After the move, characters 0 to 3 in turn: one left out of scans, without
 * a part, the record itself or its owner is passed over; the first the
 * contact test reports is hit and its number returned, else -1. The flag
 * word is read before the part is tested, as the guest does. s0 = record,
 * s1 = character number, s2 = its record. */
PSX_ROUTINE(func_80038694) {
    PSX_ENTER(func_80038694);
    BLOCK(38694);
    SP -= 0x20u;
    SAVE(0x10u, S0, 38694);
    SAVE(0x14u, S1, 38694);
    SAVE(0x18u, S2, 38694);
    SAVE(0x1Cu, RA, 38694);
    S0 = A0;
    MOVE_STEP(386A8);
    S1 = 0;
    S2 = RECORDS;
    RBLOCK(38710);
    V1 = LW(S2 + R_PART);
    V0 = LHU(V1 + P_FLAGS) & 2u;
    RIF(V0 != 0, 38778, 3872C);
    RBLOCK(3872C);
    RIF(V1 == 0, 38778, 38734);
    RBLOCK(38734);
    RIF(S2 == S0, 38778, 3873C);
    RBLOCK(3873C);
    V0 = LBU(S0 + R_OWNER);
    RIF(V0 == S1 + 1u, 38778, 3874C);
    RBLOCK(3874C);
    A0 = S0;
    A1 = S2;
    RCALL(F_CONTACT, 38754);
    RIF(V0 == 0, 38778, 3875C);
    RBLOCK(3875C);
    A0 = S2;
    A1 = S0;
    RCALL(F_CONTACT_FX, 38764);
    A0 = S0;
    A1 = S1;
    RCALL(F_HIT, 38770);
    V0 = S1;
    RGOTO(3878C);
    RBLOCK(38778);
    S1 += 1u;
    S2 += 0x80u;
    RIF(SLT(S1, 4u), 38710, 38788);
    RBLOCK(38788);
    V0 = 0xFFFFFFFFu;
    RBLOCK(3878C);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Contact response -------------------------------------------------------- */

enum { /* charges: func_800397DC */
    C_397DC = PSX_KSPAN(0x397DC, 0x39834, 6),
    C_39834 = PSX_KSPAN(0x39834, 0x39854, 0),
    C_39854 = PSX_KSPAN(0x39854, 0x3985C, 1),
    C_3985C = PSX_KSPAN(0x3985C, 0x3986C, 1),
    C_3986C = PSX_KSPAN(0x3986C, 0x39880, 0),
    C_39880 = PSX_KSPAN(0x39880, 0x39884, 2),
    C_39884 = PSX_KSPAN(0x39884, 0x3988C, 0),
    C_3988C = PSX_KSPAN(0x3988C, 0x3989C, 1),
    C_3989C = PSX_KSPAN(0x3989C, 0x398A0, 0),
    C_398A0 = PSX_KSPAN(0x398A0, 0x398B4, 0),
    C_398B4 = PSX_KSPAN(0x398B4, 0x398C4, 1),
    C_398C4 = PSX_KSPAN(0x398C4, 0x398C8, 0),
    C_398C8 = PSX_KSPAN(0x398C8, 0x3990C, 2),
    C_3990C = PSX_KSPAN(0x3990C, 0x39910, 0),
    C_39910 = PSX_KSPAN(0x39910, 0x39934, 0),
    C_39934 = PSX_KSPAN(0x39934, 0x3993C, 1),
    C_3993C = PSX_KSPAN(0x3993C, 0x3994C, 1),
    C_3994C = PSX_KSPAN(0x3994C, 0x39960, 0),
    C_39960 = PSX_KSPAN(0x39960, 0x39964, 2),
    C_39964 = PSX_KSPAN(0x39964, 0x3996C, 0),
    C_3996C = PSX_KSPAN(0x3996C, 0x3997C, 1),
    C_3997C = PSX_KSPAN(0x3997C, 0x39980, 0),
    C_39980 = PSX_KSPAN(0x39980, 0x39994, 0),
    C_39994 = PSX_KSPAN(0x39994, 0x399A4, 1),
    C_399A4 = PSX_KSPAN(0x399A4, 0x399A8, 0),
    C_399A8 = PSX_KSPAN(0x399A8, 0x399EC, 2),
    C_399EC = PSX_KSPAN(0x399EC, 0x399F4, 0),
    C_399F4 = PSX_KSPAN(0x399F4, 0x39A0C, 0),
    C_39A0C = PSX_KSPAN(0x39A0C, 0x39A10, 0),
    C_39A10 = PSX_KSPAN(0x39A10, 0x39A1C, 0),
    C_39A1C = PSX_KSPAN(0x39A1C, 0x39A24, 0),
    C_39A24 = PSX_KSPAN(0x39A24, 0x39A28, 0),
    C_39A28 = PSX_KSPAN(0x39A28, 0x39A48, 0),
    C_39A48 = PSX_KSPAN(0x39A48, 0x39A4C, 0),
    C_39A4C = PSX_KSPAN(0x39A4C, 0x39A58, 0),
    C_39A58 = PSX_KSPAN(0x39A58, 0x39A60, 0),
    C_39A60 = PSX_KSPAN(0x39A60, 0x39A64, 0),
    C_39A64 = PSX_KSPAN(0x39A64, 0x39A80, 0),
    C_39A80 = PSX_KSPAN(0x39A80, 0x39A94, 1),
    C_39A94 = PSX_KSPAN(0x39A94, 0x39A9C, 0),
    C_39A9C = PSX_KSPAN(0x39A9C, 0x39AA0, 0),
    C_39AA0 = PSX_KSPAN(0x39AA0, 0x39AA8, 0),
    C_39AA8 = PSX_KSPAN(0x39AA8, 0x39AC4, 1),
    C_39AC4 = PSX_KSPAN(0x39AC4, 0x39AC8, 0),
    C_39AC8 = PSX_KSPAN(0x39AC8, 0x39ADC, 0),
    C_39ADC = PSX_KSPAN(0x39ADC, 0x39AE0, 0),
    C_39AE0 = PSX_KSPAN(0x39AE0, 0x39AF4, 0),
    C_39AF4 = PSX_KSPAN(0x39AF4, 0x39B08, 0),
    C_39B08 = PSX_KSPAN(0x39B08, 0x39B0C, 0),
    C_39B0C = PSX_KSPAN(0x39B0C, 0x39B18, 0),
    C_39B18 = PSX_KSPAN(0x39B18, 0x39B24, 0),
    C_39B24 = PSX_KSPAN(0x39B24, 0x39B28, 0),
    C_39B28 = PSX_KSPAN(0x39B28, 0x39B44, 0),
    C_39B44 = PSX_KSPAN(0x39B44, 0x39B54, 0),
    C_39B54 = PSX_KSPAN(0x39B54, 0x39B68, 0),
    C_39B68 = PSX_KSPAN(0x39B68, 0x39B7C, 1),
    C_39B7C = PSX_KSPAN(0x39B7C, 0x39B84, 0),
    C_39B84 = PSX_KSPAN(0x39B84, 0x39B88, 0),
    C_39B88 = PSX_KSPAN(0x39B88, 0x39B90, 0),
    C_39B90 = PSX_KSPAN(0x39B90, 0x39BAC, 1),
    C_39BAC = PSX_KSPAN(0x39BAC, 0x39BB0, 0),
    C_39BB0 = PSX_KSPAN(0x39BB0, 0x39BC4, 0),
    C_39BC4 = PSX_KSPAN(0x39BC4, 0x39BC8, 0),
    C_39BC8 = PSX_KSPAN(0x39BC8, 0x39BDC, 0),
    C_39BDC = PSX_KSPAN(0x39BDC, 0x39BF0, 0),
    C_39BF0 = PSX_KSPAN(0x39BF0, 0x39BF4, 0),
    C_39BF4 = PSX_KSPAN(0x39BF4, 0x39C00, 0),
    C_39C00 = PSX_KSPAN(0x39C00, 0x39C0C, 0),
    C_39C0C = PSX_KSPAN(0x39C0C, 0x39C10, 0),
    C_39C10 = PSX_KSPAN(0x39C10, 0x39C2C, 0),
    C_39C2C = PSX_KSPAN(0x39C2C, 0x39C3C, 10),
    C_39C3C = PSX_KSPAN(0x39C3C, 0x39C70, 0),
};

/* Weight of a record from its side entry (weight x 100 divided by 100 the
 * compiler's way: the high word of a product with 0x51EB851F, shifted). */
#define WEIGHT(dst, rec)                                            \
    do {                                                            \
        PSX_MULTU(LHU(OBJ_SIDES + (LBU((rec) + R_INDEX) << 2)),     \
                  0x51EB851Fu);                                     \
        MFHI(dst);                                                  \
        dst >>= 5;                                                  \
    } while (0)

/* Quotient of the exchange with the compiler's checks, then the bias:
 * dst = (num / den) + 0x800. */
#define EXCHANGE(dst, num, den, z, m1, m2, brk, done) \
    DIV(num, den);                                    \
    DIV_CHECKS(num, den, z, m1, m2, brk, done);       \
    MFLO(dst);                                        \
    dst += 0x800u

/* A record's new motion after the exchange, only for an object record in a
 * state below 7 (else on to skip): the heading from the motion across the
 * line t and along it n (|n|, negated for A), the speed from their whole
 * parts capped at 0x1000000, the part's x and z speeds along the heading.
 * The heading is kept in s6 across the calls, the speed in t's register. */
#define NEW_MOTION(rec, part, t, n, neg, skip, obj, st, ab, ab2, at, q1, q1b, q2, q2b, sq, cap, cap2, sn, q3, \
                   q3b, cs)                                                                               \
    RIF((rec) < OBJECTS, skip, obj);                                                                      \
    RBLOCK(obj);                                                                                          \
    V0 = SLT(LH((part) + P_STATE), 7u);                                                                   \
    RIF(V0 == 0, skip, st);                                                                               \
    RBLOCK(st);                                                                                           \
    A1 = (n);                                                                                             \
    RIF(!SLT(A1, 0u), ab2, ab);                                                                           \
    RBLOCK(ab);                                                                                           \
    A1 = 0u - A1;                                                                                         \
    RBLOCK(ab2);                                                                                          \
    if (neg) A1 = 0u - A1;                                                                                \
    A0 = 0u - (t);                                                                                        \
    RCALL(F_ATAN2, at);                                                                                   \
    S6 = (LW(SP + 0x10u) + V0) & 0xFFFu;                                                                  \
    SW((rec) + R_HEADING, S6, at);                                                                        \
    V1 = (t);                                                                                             \
    QUARTER(V1, q1, q1b);                                                                                 \
    V0 = (n);                                                                                             \
    QUARTER(V0, q2, q2b);                                                                                 \
    MULT(V1, V1);                                                                                         \
    MFLO(V1);                                                                                             \
    MULT(V0, V0);                                                                                         \
    MFLO(V0);                                                                                             \
    A0 = V1 + V0;                                                                                         \
    RCALL(F_SQRT, sq);                                                                                    \
    t = V0 << 12;                                                                                         \
    RIF(!SLT(0x1000000u, t), cap2, cap);                                                                  \
    RBLOCK(cap);                                                                                          \
    t = 0x1000000u;                                                                                       \
    RBLOCK(cap2);                                                                                         \
    SW((rec) + R_SPEED, t, cap2);                                                                         \
    A0 = S6;                                                                                              \
    RCALL(F_SINE, sn);                                                                                    \
    QUARTER(t, q3, q3b);                                                                                  \
    MULT(V0, t);                                                                                          \
    MFLO(V0);                                                                                             \
    SW((part) + P_VX, 0u - V0, q3b);                                                                      \
    A0 = S6;                                                                                              \
    RCALL(F_COSINE, cs);                                                                                  \
    MULT(V0, t);                                                                                          \
    MFLO(V0);                                                                                             \
    SW((part) + P_VZ, 0u - V0, cs);                                                                       \
    RBLOCK(skip)

/* Two touching records exchange their motion along the contact line by
 * their weights and keep it across the line; a character takes part with no
 * motion and weight 1 and is never changed, nor is an object in state 7 or
 * above. Contact angle at sp+0x10; s0 = A, s1 = B, s2 = A's part, s3 = B's
 * part, s4 = A's motion across, s5 = along (then its new one), s6 = A's
 * weight (then a heading), s7 = B's motion across, fp = along (then its new
 * one); t0 = B's weight. */
PSX_ROUTINE(func_800397DC) {
    PSX_ENTER(func_800397DC);
    BLOCK(397DC);
    SP -= 0x40u;
    SAVE(0x18u, S0, 397DC);
    SAVE(0x1Cu, S1, 397DC);
    SAVE(0x20u, S2, 397DC);
    SAVE(0x24u, S3, 397DC);
    SAVE(0x28u, S4, 397DC);
    SAVE(0x2Cu, S5, 397DC);
    SAVE(0x30u, S6, 397DC);
    SAVE(0x34u, S7, 397DC);
    SAVE(0x38u, FP, 397DC);
    SAVE(0x3Cu, RA, 397DC);
    S0 = A0;
    S1 = A1;
    S2 = LW(S0 + R_PART);
    S3 = LW(S1 + R_PART);
    A0 = LW(S2 + P_X) - LW(S3 + P_X);
    A1 = LW(S2 + P_Z) - LW(S3 + P_Z);
    RCALL(F_ATAN2, 39834);
    SAVE(0x10u, V0, 39834);
    S4 = 0;
    S5 = 0;
    RIF(S0 < OBJECTS, 3990C, 39854);
    /* A's motion across and along the line, and its weight. */
    RBLOCK(39854);
    V0 = LH(S2 + P_STATE);
    RIF(V0 != 0, 39880, 3985C);
    RBLOCK(3985C);
    V0 = LHU(S2 + P_FLAGS) & 0x80u;
    RIF(V0 != 0, 39880, 3986C);
    RBLOCK(3986C);
    SW(S0 + R_SPEED, 0, 3986C);
    RBLOCK(39880);
    S5 = LW(S0 + R_HEADING) - LW(SP + 0x10u);
    RBLOCK(39884);
    A0 = S5;
    RCALL(F_SINE, 3988C);
    S4 = V0;
    V1 = LW(S0 + R_SPEED);
    QUARTER(V1, 3989C, 398A0);
    MULT(S4, V1);
    MFLO(S4);
    S4 = 0u - S4;
    A0 = S5;
    RCALL(F_COSINE, 398B4);
    V1 = LW(S0 + R_SPEED);
    QUARTER(V1, 398C4, 398C8);
    MULT(V0, V1);
    MFLO(S5);
    S5 = 0u - S5;
    WEIGHT(S6, S0);
    RIF(S6 != 0, 39910, 3990C);
    RBLOCK(3990C);
    S6 = 1u;
    /* B's, the same way. */
    RBLOCK(39910);
    S7 = 0;
    FP = 0;
    T0 = 1u;
    RIF(S1 < OBJECTS, 399F4, 39934);
    RBLOCK(39934);
    V0 = LH(S3 + P_STATE);
    RIF(V0 != 0, 39960, 3993C);
    RBLOCK(3993C);
    V0 = LHU(S3 + P_FLAGS) & 0x80u;
    RIF(V0 != 0, 39960, 3994C);
    RBLOCK(3994C);
    SW(S1 + R_SPEED, 0, 3994C);
    RBLOCK(39960);
    FP = LW(S1 + R_HEADING) - LW(SP + 0x10u);
    RBLOCK(39964);
    A0 = FP;
    RCALL(F_SINE, 3996C);
    S7 = V0;
    V1 = LW(S1 + R_SPEED);
    QUARTER(V1, 3997C, 39980);
    MULT(S7, V1);
    MFLO(S7);
    S7 = 0u - S7;
    A0 = FP;
    RCALL(F_COSINE, 39994);
    V1 = LW(S1 + R_SPEED);
    QUARTER(V1, 399A4, 399A8);
    MULT(V0, V1);
    MFLO(FP);
    FP = 0u - FP;
    WEIGHT(T0, S1);
    RIF(T0 != 0, 399F4, 399EC);
    RBLOCK(399EC);
    T0 = 1u;
    /* The exchange along the line. */
    RBLOCK(399F4);
    MULT(S6, S5);
    MFLO(T2);
    T2 += T0 >> 1;
    EXCHANGE(T1, T2, T0, 39A0C, 39A10, 39A1C, 39A24, 39A28);
    MULT(T0, FP);
    MFLO(T2);
    T2 += S6 >> 1;
    EXCHANGE(S5, T2, S6, 39A48, 39A4C, 39A58, 39A60, 39A64);
    FP = T1;
    NEW_MOTION(S0, S2, S4, S5, 1, 39B54, 39A80, 39A94, 39A9C, 39AA0, 39AA8, 39AC4, 39AC8, 39ADC, 39AE0, 39AF4,
               39B08, 39B0C, 39B18, 39B24, 39B28, 39B44);
    NEW_MOTION(S1, S3, S7, FP, 0, 39C3C, 39B68, 39B7C, 39B84, 39B88, 39B90, 39BAC, 39BB0, 39BC4, 39BC8, 39BDC,
               39BF0, 39BF4, 39C00, 39C0C, 39C10, 39C2C);
    LOAD(RA, 0x3Cu);
    LOAD(FP, 0x38u);
    LOAD(S7, 0x34u);
    LOAD(S6, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x40u;
    RETURN();
}
