/* What the aimed and swooping throws share beyond the other throws: a
 * velocity word from a product, and a new object put at another's position. */
#ifndef TAMARIND_GENERATED_GAME_THROW_SHOTS_H
#define TAMARIND_GENERATED_GAME_THROW_SHOTS_H

#include "generated/game/throws/throws.h"

/* A velocity word: a times b through the multiply unit. */
#define TIMES(part, field, a, b, pc)      \
    do {                                  \
        MULT((a), (b));                   \
        MFLO(V0);                         \
        SW((part) + (field), V0, pc);     \
    } while (0)

/* Record dst and its part take src's integer position. */
#define PLACE_AT(dst, part, src, pc)                              \
    do {                                                          \
        V0 = LHU((src) + R_X);                                    \
        SH((part) + P_IX, V0, pc);                                \
        SW((dst) + R_X, SX16(V0), pc);                            \
        V0 = LHU((src) + R_Y);                                    \
        SH((part) + P_IY, V0, pc);                                \
        SW((dst) + R_Y, SX16(V0), pc);                            \
        V0 = LHU((src) + R_Z);                                    \
        SH((part) + P_IZ, V0, pc);                                \
        SW((dst) + R_Z, SX16(V0), pc);                            \
    } while (0)

/* The horizontal velocity along heading h at k per unit of sine and
 * cosine (both re-read after each call); resume points b1 and b2. */
#define HEADING_VELOCITY(part, h, k, b1, b2)     \
    A0 = (h);                                    \
    SCALL(F_SINE, b1);                           \
    TIMES(part, P_VX, V0, (k), b1);              \
    A0 = (h);                                    \
    SCALL(F_COSINE, b2);                         \
    TIMES(part, P_VZ, V0, (k), b2)

#endif
