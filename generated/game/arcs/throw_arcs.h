/* What the arcing, raining, lobbing, ring and shock throws share beyond the
 * special throws' names: their callees and the one frame their native bodies
 * open (the caller's fifth argument slot at +0x10 left free, s0..s4 and ra
 * saved above it). */
#ifndef TAMARIND_GENERATED_GAME_THROW_ARCS_H
#define TAMARIND_GENERATED_GAME_THROW_ARCS_H

#include "generated/game/throws/throws.h"

#define F_SHRINK_SPRITE 0x80039C70u
#define F_DRAW_GROUND 0x800161B0u
#define F_STRUCK 0x8002EC24u
#define F_GROUND_STATE 0x8002EFBCu

#define ARC_FRAME 0x30u
/* The caller's fifth argument, read inside the frame. */
#define ARC_FIFTH() LW(SP + ARC_FRAME + 0x10u)

/* The frame opened, a0 and a1 kept in s0 and s1. */
#define ARC_OPEN(pc)               \
    do {                           \
        SP -= ARC_FRAME;           \
        SAVE(0x18u, S0, pc);       \
        SAVE(0x1Cu, S1, pc);       \
        SAVE(0x20u, S2, pc);       \
        SAVE(0x24u, S3, pc);       \
        SAVE(0x28u, S4, pc);       \
        SAVE(0x2Cu, RA, pc);       \
        S0 = A0;                   \
        S1 = A1;                   \
    } while (0)

#define ARC_CLOSE()          \
    do {                     \
        LOAD(RA, 0x2Cu);     \
        LOAD(S4, 0x28u);     \
        LOAD(S3, 0x24u);     \
        LOAD(S2, 0x20u);     \
        LOAD(S1, 0x1Cu);     \
        LOAD(S0, 0x18u);     \
        SP += ARC_FRAME;     \
        RETURN();            \
    } while (0)

/* A guest call of f with one argument. */
#define CALL1(f, a, back) \
    A0 = (a);             \
    SCALL((f), back)

/* The velocity of speed word `speed` along heading h into the part (x and
 * z; the sine's and cosine's products keep their low 32 bits). */
#define ALONG_HEADING(part, h, speed, sin_back, cos_back) \
    S4 = SRA((speed), 12);                               \
    CALL1(F_SINE, (h), sin_back);                        \
    ALONG(part, P_VX, S4, sin_back);                     \
    CALL1(F_COSINE, (h), cos_back);                      \
    ALONG(part, P_VZ, S4, cos_back)

#endif
