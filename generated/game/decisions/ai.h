/* What the decision routines share: the decision record's fields, the
 * button-code tables of the round block, the press of a button code, and
 * the routines they call. */
#ifndef TAMARIND_GENERATED_GAME_AI_H
#define TAMARIND_GENERATED_GAME_AI_H

#include "generated/game/play.h"

/* Decision record fields. */
#define D_TARGET 0x00u
#define D_LEVEL 0x04u
#define D_FLAGS 0x05u
#define D_STEP 0x06u
#define D_TIMER 0x08u
#define D_COUNTER 0x0Au
#define D_HELD 0x0Cu
#define D_PRESSED 0x10u

/* Button codes of character n (halfwords at + 2n). */
#define BUTTONS_FIRST 0x800DB090u
#define BUTTONS_SECOND 0x800DB098u
#define BUTTONS_REACH 0x800DB0A0u
#define BUTTONS_EVADE 0x800DB0A8u
#define BUTTONS_THIRD 0x800DB0B8u

/* Percentages of the step-4 choice by character type. */
#define STEP_CHANCE 0x80080480u

/* A press: the code into the pressed-button word, then the held one. */
#define PRESS(p, code, pc)                    \
    do {                                      \
        T9 = (code);                          \
        SW((p) + D_PRESSED, T9, pc);          \
        SW((p) + D_HELD, T9, pc);             \
    } while (0)

/* Squared ground distance of records a and c (low words of the products,
 * wrapping sum). */
static inline uint32_t ai_ground_distance(CPUState* ctx, uint32_t a, uint32_t c) {
    const uint32_t dx = LW(a + R_X) - LW(c + R_X), dz = LW(a + R_Z) - LW(c + R_Z);
    return MUL_ADD(dx, dx, dz, dz);
}
#define GROUND_DISTANCE(a, c) ai_ground_distance(ctx, (a), (c))

#define F_CHOICE 0x800354C0u
#define F_PREFER_FIRST 0x800364DCu
#define F_RANDOM_CHARACTER 0x8003661Cu
#define F_NEAREST_OBJECT 0x80036384u
#define F_NEAREST_PIECE 0x80036428u
#define F_CHASE 0x80036AA0u
#define F_STEER 0x80036140u
#define F_STEER_AWAY 0x800362C4u
#define F_THREAT 0x8003670Cu
#define F_THREAT_CHECK 0x800368F8u
#define F_HEADING 0x8002BBB8u
#define F_DIRECTION_BITS 0x8002B730u
#define F_FOUND_RECORD 0x8002BA4Cu
#define F_FREE_OBJECT_NEAR 0x8002B834u
#define F_THRESHOLD 0x8002C24Cu

#endif
