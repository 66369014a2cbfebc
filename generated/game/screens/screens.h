/* What the screens after a match share with the round's routines (rounds.h)
 * and among themselves: the mode words they step through, the second
 * ordering table, the task status of the last task a screen started, the
 * routines they call, and the jumps into a shared body of a switch. */
#ifndef TAMARIND_GENERATED_GAME_SCREENS_H
#define TAMARIND_GENERATED_GAME_SCREENS_H

#include "generated/game/rounds/rounds.h"
#include "generated/game/rounds/rounds_log.h"

/* The mode words: the step word counts inside a state. */
#define STEP_WORD 0x800CE63Cu
#define FRAME_TIMER_WORD 0x800CE628u
#define OT_B_HEADS 0x8010E9F4u /* + 20 x buffer index: first entry of table B */
#define RESULT_NODE_WORD 0x800DCCD8u
#define SIDE0_TYPE 0x800DCB79u
#define WINNER_TYPE(w) (0x800DCB79u + 24u * (w))
#define RECORD0_PARTS 0x800DB1B8u /* character record 0 + 0x54 */

/* The first entry of ordering table B of the buffer being drawn. */
#define OT_B_FIRST() LW(OT_B_HEADS + 20u * LW(BUFFER_INDEX))

/* The status halfword (signed) of the task whose index the play state block
 * keeps; an index of -1 (a failed start) reads the halfword below the
 * first, as the guest's does. */
#define LAST_TASK_STATUS() LH(TASK_STATUS(LH(PLAY_TASK)))

/* A word raised by n, read again and stored at pc. */
#define ADD_WORD(a, n, pc) SW((a), LW(a) + (n), pc)

/* A started task's index as a halfword; a failed start (-1, no free task
 * record) is kept as the guest keeps it and noted once per run. */
#define KEEP_TASK_INDEX(pc, site)                               \
    do {                                                        \
        SH(PLAY_TASK, V0, pc);                                  \
        if (V0 == 0xFFFFFFFFu) psx_rounds_note_failed_task(site); \
    } while (0)

/* Task switch to the main thread: the task goes on at return point x when
 * the frame's task pass switches back to it. */
#define YIELD_TO_MAIN(x)       \
    A0 = 0xFF000000u;          \
    RCALL(F_CHANGE_THREAD, x)

/* Waits for the disc request whose slot is in s0: after the queueing the
 * first test is made at once, then one per switch to the main thread. */
#define WAIT_DISC_REQUEST(ret)        \
    do {                              \
        if (LH(S0 + 6u) != 0u) break; \
    yield_##ret:                      \
        YIELD_TO_MAIN(ret);           \
        if (LH(S0 + 6u) == 0u)        \
            goto yield_##ret;         \
    } while (0)

/* Routines the screens call besides the round's. */
#define F_GPU_SYNC 0x80059CF0u
#define F_WORD_COPY 0x8001391Cu
#define F_SLOT_UPLOAD 0x800143F0u
#define F_BG_COLOUR 0x8005E19Cu
#define F_TEXT_FONT 0x80024A94u
#define F_RING_EFFECT 0x80017F9Cu
#define F_SHADED_SPRITE 0x80045C54u
#define F_BONUS_AMOUNT 0x800208BCu
#define F_ROUND_HANDLER 0x80019E68u
#define F_TYPE14_STATE 0x80037714u
#define F_THREE_TYPES_TASK 0x8004B248u
#define F_DISPLAY_SCENE 0x8004D100u
#define F_CAMERA_TRACK 0x8004D2CCu
#define F_STAGE_LIGHTS 0x8004D7BCu
#define F_PACKET_HEADER 0x8005C814u

/* The screens' own routines that others of them call. */
#define S_WINNER_BACKDROP 0x8001FC4Cu
#define S_TITLE_DRAW 0x8001EFD0u
#define S_DEMO_SETUP 0x8001F344u
#define S_AUDIO_TASK 0x80023F7Cu
#define S_AUDIO_WORKER 0x8002408Cu
#define S_LOAD_TYPE 0x80023E74u

#endif
