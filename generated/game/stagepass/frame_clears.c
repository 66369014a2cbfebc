/* The frame-area clears: black fills of both 512 x 240 frame areas (at
 * y 0 and 256), whole or right of a given x, each request through its own
 * slot of the game's ring of 32 rectangles.
 *
 * Only the entries are given: the call returns are synthetic and the
 * charges estimates. */
#include "stage_draw.h"

#define RECT_RING 0x800EB348u
#define RECT_INDEX 0x8009DCF0u

/* The next slot of the ring (the index advanced before the slot is
 * written) filled with (x, y, w, h), its address in a0 and black in a1..a3
 * for the fill request. */
#define RING_SLOT(x, y, w, h, pc)                     \
    do {                                              \
        T0 = LH(RECT_INDEX);                          \
        A0 = RECT_RING + 8u * T0;                     \
        SH(RECT_INDEX, (T0 + 1u) & 0x1Fu, pc);        \
        SH(A0, (x), pc);                              \
        SH(A0 + 2u, (y), pc);                         \
        SH(A0 + 4u, (w), pc);                         \
        SH(A0 + 6u, (h), pc);                         \
        A1 = 0u;                                      \
        A2 = 0u;                                      \
        A3 = 0u;                                      \
    } while (0)

enum {
    C_5604C = PSX_KCOST(24, 1),
    C_56050 = PSX_KCOST(16, 1),
    C_56054 = PSX_KCOST(8, 0),
};

/* s0 = the strip's left x, s1 = its width. */
PSX_ROUTINE(func_8005604C) {
    PSX_ENTER(func_8005604C);
    BLOCK(5604C);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 5604C);
    S0 = A0;
    S1 = 512u - A0;
    RING_SLOT(S0, 0u, S1, 240u, 5604C);
    SCALL(F_FILL_REQUEST, 56050);
    RING_SLOT(S0, 256u, S1, 240u, 56050);
    SCALL(F_FILL_REQUEST, 56054);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

enum {
    C_56120 = PSX_KCOST(22, 1),
    C_56124 = PSX_KCOST(16, 1),
    C_56128 = PSX_KCOST(8, 0),
};

PSX_ROUTINE(func_80056120) {
    PSX_ENTER(func_80056120);
    BLOCK(56120);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 56120);
    RING_SLOT(0u, 0u, 512u, 240u, 56120);
    SCALL(F_FILL_REQUEST, 56124);
    RING_SLOT(0u, 256u, 512u, 240u, 56124);
    SCALL(F_FILL_REQUEST, 56128);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}
