/* What the special throws' routines share beyond the object behaviours'
 * names: the object letting go, the doubled extents of an enlarged object,
 * and the velocity along a heading. */
#ifndef TAMARIND_GENERATED_GAME_THROWS_H
#define TAMARIND_GENERATED_GAME_THROWS_H

#include "generated/game/objects/objects.h"

#define F_ORIENT 0x80038F34u
#define F_FALLING 0x80039414u
#define F_SPAWN_SPRITE 0x80039194u
#define F_TYPE_COUNT 0x80039DA8u
#define F_HOLD_POINT 0x8003814Cu
#define F_MOTION_SELECT 0x8002F6C0u

#define FLIGHT_GRAVITY 0x1C0000u

/* The part lets go: no velocity, loose. */
#define LET_GO(part, pc)                    \
    do {                                    \
        SW((part) + P_VZ, 0u, pc);          \
        SW((part) + P_VY, 0u, pc);          \
        SW((part) + P_VX, 0u, pc);          \
        SH((part) + P_STATE, 3u, pc);       \
    } while (0)

/* The record's ground offset, radius and height doubled (in that order). */
#define DOUBLE_EXTENTS(rec, pc)                                 \
    do {                                                        \
        SH((rec) + R_OFFSET, LHU((rec) + R_OFFSET) << 1, pc);   \
        SH((rec) + R_RADIUS, LHU((rec) + R_RADIUS) << 1, pc);   \
        SH((rec) + R_HEIGHT, LHU((rec) + R_HEIGHT) << 1, pc);   \
    } while (0)

/* A velocity word: a sine or cosine in v0 times the negated speed step
 * (the speed's whole-unit count times 16). */
#define ALONG(part, field, step, pc)    \
    do {                                \
        MULT(V0, (step));               \
        MFLO(V0);                       \
        SW((part) + (field), 0u - V0, pc); \
    } while (0)

#endif
