/* What the stage objects' routines share: the object update's tables, the
 * per-type game data, the object side entries, and the routines they call. */
#ifndef TAMARIND_GENERATED_GAME_STAGE_OBJECTS_H
#define TAMARIND_GENERATED_GAME_STAGE_OBJECTS_H

#include "generated/game/play.h"

/* Part node fields of the behaviours. */
#define N_VELOCITY_X 0x24u
#define N_VELOCITY_Y 0x28u
#define N_VELOCITY_Z 0x2Cu
#define N_FRAME 0x3Cu
#define N_BEHAVIOUR 0x44u
#define N_PHASE 0x46u
#define N_TIMER 0x50u
#define N_HEADING 0x5Cu
#define MOTION_ENDED 0x2000u

#define OBJECT_SIDES 0x800DCBB4u
#define ROUND_GATE 0x800DB0CCu /* u16: some behaviours act only while it is 1 */
#define RUNNING_COUNT_WORD 0x800DB0D8u

#define F_FREE_RECORD 0x80038FC8u
#define F_FIRST_NODE 0x8002F948u
#define F_BIND 0x8002F4CCu
#define F_MOTION 0x8002F660u
#define F_TURN 0x8002B7C0u
#define F_MOVE 0x8002BCB4u
#define F_VIEW_CONE 0x8002C018u
#define F_NEAREST_RECORD 0x8002C174u
#define F_HEADING 0x8002BBB8u
#define F_HIT_LIFT 0x8002C654u
#define F_MATRIX 0x800632E0u
#define F_AUDIO 0x80024ECCu
#define F_TPAGE 0x8005C484u
#define F_EFFECT_AT 0x80043F24u
#define F_HANDOVER 0x80042458u
#define F_MOVE_GRAVITY 0x8003842Cu
#define F_SCAN_PUSH_ALL 0x8003076Cu
#define F_CONTACTED 0x80032F64u
#define F_CHARGE 0x800327F0u
#define F_LAUNCH 0x80032B34u

/* A part timer counted down: the new value stored, and whether it went
 * below 0 (the timer was 0). */
#define TIMER_RAN_OUT(p, pc) \
    (SH((p) + N_TIMER, (LHU((p) + N_TIMER) - 1u) & 0xFFFFu, pc), LH((p) + N_TIMER) == 0xFFFFFFFFu)

#endif
