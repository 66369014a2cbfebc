/* Carried and falling objects of the second state table: a carried object
 * kept at its holder's motion point, tilted toward the holder and thrown
 * at the release marker; two falls under gravity that rest the object at
 * its type's height and shake the camera for 30 frames, the first also
 * stopped by a contact and with a landing sound; and the part flag that
 * follows bit 9 of the flag word. Only the entries are given: call returns
 * are synthetic (../README.md), charges estimates. */
#include "generated/game/objects/objects.h"

#define F_HOLD_POINT 0x8003814Cu
#define F_LET_GO 0x800387A8u
#define SHAKE_COUNT 0x800DB0F8u
#define SHAKE_REQUEST 0x1000000u
#define SHAKE_FRAMES 30u
#define RELEASE_MARK 0x7FFFu
#define GRAVITY 0x1C0000u
#define LANDING_SOUND 0x10D0u

#define TRUNC_4096(v) ((uint32_t)((int32_t)(v) / 4096))

/* s0 = R, s1 = the part (the holder in the carried object), s2 = the
 * part (then the tilt in the carried object). */
#define CARRY_OPEN(pc)    \
    SP -= 0x20u;          \
    SAVE(0x10u, S0, pc);  \
    SAVE(0x14u, S1, pc);  \
    SAVE(0x18u, S2, pc);  \
    SAVE(0x1Cu, RA, pc);  \
    S0 = A0
#define CARRY_CLOSE()   \
    LOAD(RA, 0x1Cu);    \
    LOAD(S2, 0x18u);    \
    LOAD(S1, 0x14u);    \
    LOAD(S0, 0x10u);    \
    SP += 0x20u

/* At rest at the type's height: state 0, no fall, motion 3. */
#define REST_ON_GROUND(x)                                    \
    V0 = LH(REST_HEIGHTS + (LHU(S1 + P_TYPE) << 1));         \
    SW(S0 + R_Y, V0, x);                                     \
    SH(S1 + P_IY, V0, x);                                    \
    SH(S1 + P_STATE, 0, x);                                  \
    SW(S1 + P_VY, 0, x);                                     \
    A0 = S0;                                                 \
    A1 = 3u;                                                 \
    SCALL(F_MOTION, x)
#define SHAKE(pc)                                            \
    SW(SHAKE_COUNT, SHAKE_FRAMES, pc);                       \
    SW(PLAY_FLAGS, LW(PLAY_FLAGS) | SHAKE_REQUEST, pc)

/* ---- Carried ----------------------------------------------------------------------- */

enum { /* charges: func_80056E40 */
    C_56E40 = PSX_KCOST(14, 1),
    C_56E44 = PSX_KCOST(12, 4),
    C_56E48 = PSX_KCOST(3, 0),
    C_56E4C = PSX_KCOST(6, 1),
    C_56E50 = PSX_KCOST(4, 0),
    C_56E54 = PSX_KCOST(10, 1),
    C_56E58 = PSX_KCOST(4, 0),
    C_56E5C = PSX_KCOST(9, 1),
    C_56E60 = PSX_KCOST(3, 0),
    C_56E64 = PSX_KCOST(6, 4),
};

/* Held at the holder's point at the type's hold offset and tilted: the x
 * angle from the arctangent of the y and z (z negated, and y lowered by
 * the tilt, while the holder's part is in state 2), z moved out by the
 * tilt's sine. The release marker throws it with angles (0, heading, 0). */
PSX_ROUTINE(func_80056E40) {
    PSX_ENTER(func_80056E40);
    BLOCK(56E40);
    CARRY_OPEN(56E40);
    S1 = LW(S0 + R_HOLD);
    S2 = A1;
    SH(S0 + R_YAW, 0, 56E40);
    SH(S0 + R_ROLL, 0, 56E40);
    A1 = S1;
    SCALL(F_HOLD_POINT, 56E44);
    if ((uint32_t)(int32_t)(int16_t)V0 == RELEASE_MARK) {
        A0 = S0;
        A1 = S2;
        A2 = S1;
        SCALL(F_LET_GO, 56E48);
        A0 = S0;
        A1 = 0;
        SCALL(F_MOTION, 56E4C);
        SH(S0 + R_ROLL, 0, 56E4C);
        SH(S0 + R_ANGLES, 0, 56E4C);
        SH(S0 + R_YAW, LHU(S0 + R_HEADING), 56E4C);
        goto matrix;
    }
    A0 = LW(S0 + R_Y) + LH(HELD_OFFSETS + (LHU(S2 + P_TYPE) << 1));
    SW(S0 + R_Y, A0, 56E44);
    if (LH(LW(S1 + R_PART) + P_STATE) == 2u) {
        A1 = 0u - LW(S0 + R_Z);
        SCALL(F_ATAN2, 56E50);
        SH(S0 + R_ANGLES, V0, 56E50);
        S2 = (uint32_t)(int32_t)(int16_t)V0;
        A0 = S2;
        SCALL(F_COSINE, 56E54);
        MULT(V0, 320u);
        MFLO(V0);
        SW(S0 + R_Y, LW(S0 + R_Y) - TRUNC_4096(V0), 56E54);
    } else {
        A1 = LW(S0 + R_Z);
        SCALL(F_ATAN2, 56E58);
        SH(S0 + R_ANGLES, V0, 56E58);
        S2 = (uint32_t)(int32_t)(int16_t)V0;
    }
    A0 = S2;
    SCALL(F_SINE, 56E5C);
    MULT(V0, 768u);
    MFLO(V0);
    SW(S0 + R_Z, LW(S0 + R_Z) + TRUNC_4096(V0), 56E5C);
    A0 = S0;
    A1 = 5u;
    SCALL(F_MOTION, 56E60);
matrix:
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 56E64);
    CARRY_CLOSE();
    RETURN();
}

/* ---- Falls ------------------------------------------------------------------------- */

enum { /* charges: func_80056FB8 */
    C_56FB8 = PSX_KCOST(12, 0),
    C_56FBC = PSX_KCOST(16, 5),
    C_56FC0 = PSX_KCOST(14, 1),
    C_56FC4 = PSX_KCOST(4, 0),
    C_56FC8 = PSX_KCOST(6, 3),
};

/* A contact stops it (state 3, no speed); the ground, in the same call
 * too, rests it with the landing sound and the shake. */
PSX_ROUTINE(func_80056FB8) {
    PSX_ENTER(func_80056FB8);
    BLOCK(56FB8);
    CARRY_OPEN(56FB8);
    S1 = A1;
    A2 = GRAVITY;
    SCALL(F_MOVE_CONTACT, 56FBC);
    if (!SLT(V0, 0)) {
        SW(S0 + R_SPEED, 0, 56FBC);
        SW(S1 + P_VY, 0, 56FBC);
        SH(S1 + P_STATE, 3u, 56FBC);
    }
    if (!IN_AIR(S0, S1)) {
        REST_ON_GROUND(56FC0);
        SH(S1 + P_PHASE, 6u, 56FC0);
        SH(S1 + P_COUNT, 2u, 56FC0);
        SHAKE(56FC0);
        A0 = LANDING_SOUND;
        SCALL(F_AUDIO, 56FC4);
    }
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 56FC8);
    CARRY_CLOSE();
    RETURN();
}

enum { /* charges: func_80057098 */
    C_57098 = PSX_KCOST(12, 0),
    C_5709C = PSX_KCOST(6, 2),
    C_570A0 = PSX_KCOST(8, 0),
    C_570A4 = PSX_KCOST(12, 1),
};

/* Falls through contacts; only the ground rests it (with the shake, no
 * sound), and only then is the matrix rebuilt. */
PSX_ROUTINE(func_80057098) {
    PSX_ENTER(func_80057098);
    BLOCK(57098);
    CARRY_OPEN(57098);
    S1 = A1;
    A2 = GRAVITY;
    SCALL(F_MOVE_CONTACT, 5709C);
    if (IN_AIR(S0, S1)) goto out;
    REST_ON_GROUND(570A0);
    SH(S1 + P_PHASE, 7u, 570A0);
    SH(S1 + P_PHASE2, 0, 570A0);
    A0 = S0 + R_ANGLES;
    A1 = S0 + 4u;
    SCALL(F_MATRIX, 570A4);
    SHAKE(570A4);
out:
    CARRY_CLOSE();
    RETURN();
}

/* ---- Part flag --------------------------------------------------------------------- */

enum { /* charges: func_80057158 */
    C_57158 = PSX_KCOST(12, 2),
};

/* Bit 31 of P +0x68 = bit 9 of the flag word; the other bits stay. */
PSX_ROUTINE(func_80057158) {
    PSX_ENTER(func_80057158);
    BLOCK(57158);
    V0 = LW(A1 + P_HIDE);
    V0 = (LW(PLAY_FLAGS) & 0x200u) ? (V0 | 0x80000000u) : (V0 & 0x7FFFFFFFu);
    SW(A1 + P_HIDE, V0, 57158);
    RETURN();
}
