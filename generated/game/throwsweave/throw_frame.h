/* The frame of the weaving, running and trailing throws' routines and the
 * callees they share beyond throws.h. One layout serves all of them: the
 * outgoing fifth and sixth argument words, a ten-byte scratch area, the
 * eight saved registers and the return address; a routine's own fifth
 * argument lies above it. */
#ifndef TAMARIND_GENERATED_GAME_THROW_FRAME_H
#define TAMARIND_GENERATED_GAME_THROW_FRAME_H

#include "generated/game/throws/throws.h"

#define F_AIM_DIVE 0x80039000u
#define F_FOLLOW 0x80039D08u
#define F_KNOCK_UP 0x8002C654u
#define F_CATCH 0x8002D1F8u
#define F_IMPACT 0x80044004u
#define F_LOADER_STEP 0x800279C8u

#define THROW_FRAME 0x48u
#define THROW_SCRATCH 0x18u
#define THROW_ARG5 (THROW_FRAME + 0x10u)

/* Opens the frame with s0 = a0, s1 = a1, s2 = a2. */
#define THROW_OPEN(pc)           \
    SP -= THROW_FRAME;           \
    SAVE(0x24u, S0, pc);         \
    SAVE(0x28u, S1, pc);         \
    SAVE(0x2Cu, S2, pc);         \
    SAVE(0x30u, S3, pc);         \
    SAVE(0x34u, S4, pc);         \
    SAVE(0x38u, S5, pc);         \
    SAVE(0x3Cu, S6, pc);         \
    SAVE(0x40u, S7, pc);         \
    SAVE(0x44u, RA, pc);         \
    S0 = A0;                     \
    S1 = A1;                     \
    S2 = A2
#define THROW_CLOSE()   \
    LOAD(RA, 0x44u);    \
    LOAD(S7, 0x40u);    \
    LOAD(S6, 0x3Cu);    \
    LOAD(S5, 0x38u);    \
    LOAD(S4, 0x34u);    \
    LOAD(S3, 0x30u);    \
    LOAD(S2, 0x2Cu);    \
    LOAD(S1, 0x28u);    \
    LOAD(S0, 0x24u);    \
    SP += THROW_FRAME

/* A call of a launch routine with the same five arguments (s0..s3 and the
 * kind in kind_reg), from block pc returning to synthetic point x. */
#define SAME_LAUNCH(target, kind_reg, pc, x)   \
    SW(SP + 0x10u, (kind_reg), pc);            \
    A0 = S0;                                   \
    A1 = S1;                                   \
    A2 = S2;                                   \
    A3 = S3;                                   \
    SCALL((target), x)

/* v / 4096 rounded toward zero. */
#define WHOLE_STEP(v) SRA(SLT((v), 0u) ? (v) + 0xFFFu : (v), 12)

#endif
