/* The scene's lights and the floor colours from a model's two first part
 * nodes and a brightness level (128 keeps the stored colours): the key
 * light from the first part's colour, a grey fill from its blue, then in
 * the frame's half of every floor cell the four vertex colours from the
 * second part's colour, a checkerboard of two brightnesses. Only the entry
 * is given: the call return and the loop head are synthetic (../README.md),
 * charges estimates. */
#include "generated/game/objects/objects.h"

#define F_SCENE_LIGHTS 0x80016078u
#define CAMERA_BLOCK 0x800CE4A8u
#define KEY_DIR_Y 0x800CE4DCu
#define KEY_RGB 0x800CE4E4u
#define KEY_ANGLE 0x800CE4E8u
#define KEY_DISTANCE 0x800CE4ECu
#define FILL_RGB 0x800CE4FCu
#define BUFFER_INDEX 0x800CE644u
#define FLOOR_CELLS 0x800EB5B8u /* 100 of 80 bytes, a packet per buffer */

/* A colour byte times the level, divided by 2^n truncating toward zero. */
#define SCALED(byte, n) (MULT((byte), S1), MFLO(V0), (uint32_t)((int32_t)V0 / (1 << (n))))

enum { /* charges: func_800576D4 */
    C_576D4 = PSX_KCOST(40, 4),
    C_576D8 = PSX_KCOST(4, 1),
    C_576DC = PSX_KCOST(62, 7),
};

/* s0 = P, s1 = L; the cell loop keeps its index in t0 and the packet in
 * t1. The second part's address is read again for every component. */
PSX_ROUTINE(func_800576D4) {
    PSX_ENTER(func_800576D4);
    BLOCK(576D4);
    SP -= 0x20u;
    SAVE(0x10u, S0, 576D4);
    SAVE(0x14u, S1, 576D4);
    SAVE(0x18u, RA, 576D4);
    S0 = A0;
    S1 = A1;
    SW(KEY_DIR_Y, 0u - 100u, 576D4);
    for (V1 = 0; V1 < 3u; V1 += 1u) SB(KEY_RGB + V1, SCALED(LBU(S0 + P_COLOUR + V1), 7), 576D4);
    SW(KEY_DISTANCE, 30u, 576D4);
    SW(KEY_ANGLE, 0, 576D4);
    V1 = SCALED(LBU(S0 + P_COLOUR + 2u), 9);
    SB(FILL_RGB + 2u, V1, 576D4);
    SB(FILL_RGB + 1u, V1, 576D4);
    SB(FILL_RGB, V1, 576D4);
    A0 = CAMERA_BLOCK;
    SCALL(F_SCENE_LIGHTS, 576D8);
    T0 = 0;
    SBLOCK(576DC);
    T1 = FLOOR_CELLS + T0 * 80u + 36u * LW(BUFFER_INDEX);
    MULT(T0, 0x66666667u);
    MFHI(V0);
    V0 = SRA(V0, 2) - SRA(T0, 31); /* row */
    V1 = T0 - V0 * 10u;            /* column */
    T2 = ((V0 + V1) & 1u) ? 160u : 128u;
    for (T3 = 0; T3 < 3u; T3 += 1u) {
        MULT(LBU(LW(S0 + 4u) + P_COLOUR + T3), S1);
        MFLO(V0);
        if (T2 == 128u) {
            V0 = (uint32_t)((int32_t)V0 / 128);
        } else {
            DIV(V0, T2);
            MFLO(V0);
        }
        for (V1 = 0x18u; (int32_t)V1 >= 0; V1 -= 8u) SB(T1 + 4u + V1 + T3, V0, 576DC);
    }
    T0 += 1u;
    if (SLT(T0, 100u)) RGOTO(576DC);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
