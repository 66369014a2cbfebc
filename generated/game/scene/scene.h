/* What the lit stage scene's routines share: the mode and controller words,
 * the camera block and path index, the work-area package, the records they
 * name, their callees, and the camera path and fade steps several step
 * handlers run. All of it is written natively: call returns and loop heads
 * are synthetic resume points, the charges estimates. */
#ifndef TAMARIND_GENERATED_GAME_SCENE_H
#define TAMARIND_GENERATED_GAME_SCENE_H

#include "generated/game/builders/builders.h"
#include "generated/game/play.h"
#include "scene_log.h"

#define GAME_BLOCK 0x800DB090u
#define SUBJECT 0x800DB164u
#define REFLECTION 0x800DB3E4u /* object record 5 */
#define PROBE 0x800DB464u      /* object record 6 */
#define RECORD7 0x800DB4E4u

#define MODE_DONE 0x800CE630u
#define MODE_STATE 0x800CE634u
#define SUB_STATE 0x800CE63Cu
#define SUB_DONE 0x800CE640u
#define PAD_HELD 0x800CE530u
#define PAD_PRESS 0x800CE53Cu
#define CAMERA 0x800CE4A8u
#define CAMERA_YAW 0x800CE4CCu
#define PATH_INDEX 0x800DB0DCu /* game block + 0x4C */
#define WORK 0x80170000u
#define WORK_AT(o) (WORK + LW(WORK + (o))) /* a package member by its header word */
#define SCREEN_RECORD 0x800DCCD8u
#define SELECTION 0x800DCD74u
#define TASK_INDEX 0x800DB0CAu
#define TASK_STATUS 0x800CE61Cu

/* Subject fields beyond play.h's. */
#define R_PATH 0x70u
#define R_SELECTOR 0x74u
#define N_FACING 0x5Cu

#define F_WALK 0x80052CFCu
#define F_REFLECT 0x80052E7Cu
#define F_ZONES1 0x80052F28u
#define F_ZONES2 0x80053204u
#define F_CAMERA_FORWARD 0x8004EED8u
#define F_BACKDROP 0x8004F3C4u
#define F_VIEW 0x8005E274u
#define F_SOUND 0x80024ECCu
#define F_STEP16 0x80016154u
#define F_TEXT_VRAM 0x80018D84u
#define F_NUMBER 0x8005191Cu
#define F_RELEASE 0x8002F88Cu
#define F_BIND 0x8002F4CCu
#define F_MOTION 0x8002F660u
#define F_GLOBAL_MOTION 0x8002F6C0u
#define F_TOGGLE_DRAWN 0x8002F7D0u
#define F_FIRST_NODE 0x8002F948u
#define F_STAGE_MODEL 0x80032184u
#define F_QUAD 0x80017DBCu
#define F_LIST_RELEASE 0x800141A4u
#define F_POOL_NODE 0x80013BF8u
#define F_NEXT_MODE 0x8001205Cu
#define F_DIRECTION 0x8002B668u
#define F_TURN 0x8002B7C0u
#define F_ROTATION 0x800632E0u
#define F_SCALE_COLUMNS 0x800616C4u


#define ADD_WORD(a, n, pc) SW((a), LW(a) + (n), pc)

/* The forward camera step of the path named at path_word, counting in the
 * word at index: V0 = 1 when the entry after the current one is the end
 * marker (nothing changes), else the entry is copied into the camera
 * block, the view rebuilt (returning to ret) and the index read again and
 * raised, V0 = 0. */
#define CAMERA_FORWARD(index, path_word, ret)                       \
    T0 = LW(path_word) + 12u * LW(index);                           \
    V0 = 1u;                                                        \
    if (LHU(T0 + 12u) != 0x7FFFu) {                                 \
        for (uint32_t cf_i_ = 0; cf_i_ < 6u; ++cf_i_)               \
            SW(CAMERA + 4u * cf_i_, LH(T0 + 2u * cf_i_), ret);      \
        A0 = CAMERA;                                                \
        SCALL(F_VIEW, ret);                                         \
        ADD_WORD(index, 1u, ret);                                   \
        V0 = 0u;                                                    \
    }

/* The fade in: 16 brighter while bit 7 of the level is clear. */
#define FADE_IN(pc)                                     \
    do {                                                \
        T0 = LBU(FADE_LEVEL);                           \
        if ((T0 & 0x80u) == 0u) T0 += 0x10u;            \
        SB(FADE_LEVEL, T0, pc);                         \
    } while (0)

/* The delayed fade out on the path index: 21 frames of delay, then 16
 * darker a frame; `wait` runs (a return) until the level is exactly 0. */
#define DELAYED_FADE_OUT(pc, wait)                      \
    do {                                                \
        T0 = LW(PATH_INDEX);                            \
        SW(PATH_INDEX, T0 + 1u, pc);                    \
        if (SLT(T0, 21u)) wait;                         \
        T0 = (LBU(FADE_LEVEL) - 16u) & 0xFFu;           \
        SB(FADE_LEVEL, T0, pc);                         \
        if (T0 != 0u) wait;                             \
    } while (0)

/* The 52 object records from the subject on, each released in turn; the
 * loop counter lives in s1, the loop head is the call's return. */
#define RELEASE_RECORDS(base, head)                     \
    S1 = 0u;                                            \
    SBLOCK(head);                                       \
    if (S1 < RECORD_COUNT) {                            \
        A0 = (base) + 0x80u * S1;                       \
        S1 += 1u;                                       \
        PSX_CALL(F_RELEASE, G(head));                   \
    }

/* The frame of a step handler: s0..s(n-1) and ra from sp + at. */
#define STEP_OPEN(size, at, n, pc) FRAME_OPEN((size), (at), (n), 0, pc)
#define STEP_CLOSE(size, at, n) FRAME_CLOSE((size), (at), (n), 0)

#endif
