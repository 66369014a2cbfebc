/* What the round's routines share: the play state block and its fields, the
 * character records, side and control entries, the main state block words
 * they poll or set, the three handler tables, and the routines they call.
 * Addresses are the game's; a field reached through a register is named by
 * its offset, one reached through its fixed address by that address. */
#ifndef TAMARIND_GENERATED_GAME_ROUNDS_H
#define TAMARIND_GENERATED_GAME_ROUNDS_H

#include "generated/game/sdk_frame.h"

/* Frame slots of the saved registers: a store names its guest pc. */
#define SAVE(off, reg, pc) SW(SP + (off), (reg), pc)
#define LOAD(reg, off) ((reg) = LW(SP + (off)))

/* The play state block (the a0 of the round's handlers) and its fields. */
#define PLAY 0x800DB090u
#define P_COUNT 0x39u          /* u8 character count */
#define P_TASK 0x3Au           /* s16 index of the last task started */
#define P_PHASE 0x3Cu          /* u16 round phase */
#define P_STEP 0x40u           /* u16 round step */
#define P_SUB 0x44u            /* u16 announce index / step sub-state */
#define P_TIMER 0x48u          /* s32 round timer */
#define P_COUNTDOWN 0x4Cu      /* s32 step countdown */
#define P_SCENE 0x50u          /* s32 scene index */
#define P_AREA 0x54u           /* u32 play-area flag word */
#define P_PORT 0x1C44u         /* + i: pad entry of character i */
#define P_RESULT_NODE 0x1C48u  /* address of the result node */
#define P_RULE 0x1C4Cu         /* u8 rule byte */
#define P_STAGE 0x1C4Du        /* u8 stage byte */
#define P_SLOTS_LEFT 0x1C4Fu   /* u8 4 - character count */
#define P_UNITS3 0x1C50u       /* + i: units of the third tally */
#define P_RANK 0x1C54u         /* + i: rank of character i */
#define P_UNITS1 0x1C58u       /* + i: units of the first tally */
#define P_UNITS2 0x1C5Cu       /* + i: units of the second tally */
#define P_AWARD 0x1C60u        /* + 2i: award of character i */
#define P_TOTALS 0x1C6Cu       /* six words copied after the last round */
#define P_METER 0x1CCCu        /* u8 meter */
#define P_LOADED_TYPE 0x1CCDu  /* + i: type whose data was loaded last */
#define P_WINNER 0x1CD5u       /* u8 winner index, 0xFF for none */
#define P_COUNTER 0x1CDAu      /* u8 raised every 450 timer frames */
#define P_COUNTER_GATE 0x1CDBu /* u8 the counter rises while it is below 2 */
#define P_STAGE_HANDLER 0x1CDCu
#define P_LOADED_SCENE 0x1CDDu
#define P_LAST_ROUND 0x1CDEu
#define P_ROUND 0x1CDFu
#define P_UNITS_LEFT 0x1CE5u   /* + i: remaining units of the running tally */

#define PLAY_TASK (PLAY + P_TASK)
#define PLAY_PHASE (PLAY + P_PHASE)
#define PLAY_STEP (PLAY + P_STEP)
#define PLAY_SUB (PLAY + P_SUB)
#define PLAY_COUNTDOWN (PLAY + P_COUNTDOWN)
#define PLAY_SCENE (PLAY + P_SCENE)
#define PLAY_AREA (PLAY + P_AREA)
#define PLAY_RULE (PLAY + P_RULE)
#define PLAY_STAGE (PLAY + P_STAGE)
#define PLAY_WINNER (PLAY + P_WINNER)
#define PLAY_STAGE_HANDLER (PLAY + P_STAGE_HANDLER)
#define PLAY_LOADED_SCENE (PLAY + P_LOADED_SCENE)
#define PLAY_ROUND (PLAY + P_ROUND)

/* Bytes below the block. */
#define METER_STEP 0x800DB054u   /* u16 */
#define NEXT_HANDLER 0x800DB056u /* u8, low 7 bits: stage handler after the entrance */
#define CARRY_WORDS 0x800DB060u  /* six words; +4 holds the type exclusion mask */

/* Character and object records (0x80 bytes), side entries (24 bytes),
 * control entries (20 bytes). */
#define RECORDS 0x800DB164u
#define OBJECTS 0x800DB364u
#define REC(i) (RECORDS + 0x80u * (i))
#define SIDES 0x800DCB64u
#define SIDE(i) (SIDES + 24u * (i))
#define SIDE_TYPE(i) (SIDE(i) + 0x15u)
#define CONTROLS 0x800DCC84u
#define TOTAL(i) (0x800DCCFCu + 24u * (i))
#define CHOICE_WORD 0x800DB1D4u /* record 0 + 0x70 */

/* The main state block's words. */
#define MAIN 0x800CE2ACu
#define MAIN_FLAGS 0x800CE2B0u   /* u16 */
#define LEVEL_BYTE 0x800CE2B2u
#define CAMERA 0x800CE4A8u
#define CAM_TARGET_X 0x800CE4B4u
#define CAM_TARGET_Y 0x800CE4B8u
#define CAM_TARGET_Z 0x800CE4BCu
#define CAM_PITCH 0x800CE4C8u
#define CAM_YAW 0x800CE4CCu
#define CAM_DISTANCE 0x800CE4D0u
#define CAM_VIEW 0x800CE4D4u
#define PAD_HELD(k) (0x800CE530u + 20u * (k))
#define PAD_NEW(k) (0x800CE53Cu + 20u * (k))
#define TASK_CURRENT 0x800CE614u
#define TASK_STATUS(i) (0x800CE61Cu + 2u * (i))
#define FRAME_COUNTER 0x800CE624u
#define FRAME_TIMER 0x800CE628u
#define GAME_MODE 0x800CE62Cu
#define MODE_DONE 0x800CE630u
#define STATE_WORD 0x800CE634u
#define BUFFER_INDEX 0x800CE644u
#define ROUND_TIMED 0x800CE65Eu
#define FREE_PACKET 0x800CE6CCu
#define AUDIO_DEFERRED 0x800CE77Cu
#define LOADER_STATUS 0x800CE780u
#define OT_A_HEADS 0x8010E9CCu /* + 20 x buffer index: first entry of table A */

/* The handler tables of the game's data. */
#define PHASE_TABLE 0x80078E9Cu
#define STEP_TABLE 0x80078EA8u
#define END_STEP_TABLE 0x80078EC8u

/* Routines the round calls. */
#define F_MODE_SET 0x8001205Cu
#define F_CAMERA_RESET 0x80012E00u
#define F_LIGHT_DEFAULTS 0x80012E60u
#define F_DISPLAY_WIDTH 0x80012F08u
#define F_EFFECT_SLOT 0x80013964u
#define F_POOL_TAKE 0x80013BF8u
#define F_RELEASE_LISTS 0x800141A4u
#define F_RELEASE_LIST 0x80014204u
#define F_UNPACK_UPLOAD 0x800144FCu
#define F_CAMERA_PLACE 0x80015F50u
#define F_LIGHTS_AIM 0x80016078u
#define F_STEP_TOWARD 0x80016154u
#define F_GROUND_MARKER 0x80017984u
#define F_LOAD_QUEUE 0x80018688u
#define F_TASK_START 0x800187F0u
#define F_TASK_FINISH 0x800188BCu
#define F_TEXT_RENDER 0x80018D84u
#define F_TEXT_DRAW 0x80019084u
#define F_GLYPH_COUNT 0x80019398u
#define F_TASK_START_PARAMS 0x80023C20u
#define F_CHARACTER_TASK 0x80023C54u
#define F_AUDIO 0x80024ECCu
#define F_LOADER_STATUS 0x8002954Cu
#define F_ROUND_UPDATE 0x800296E8u
#define F_TURN_TOWARD 0x8002B7C0u
#define F_SIDE_SETUP 0x8002BE90u
#define F_LET_GO 0x8002C59Cu
#define F_PART_BYTE 0x8002F490u
#define F_BIND_MODEL 0x8002F4CCu
#define F_OWN_MOTION 0x8002F660u
#define F_GLOBAL_MOTION 0x8002F6C0u
#define F_MOTION_FRAME 0x8002F720u
#define F_DISPLAY_FLIP 0x8002F7D0u
#define F_TIMING 0x8002F818u
#define F_RELEASE 0x8002F88Cu
#define F_RECOLOUR 0x8002FAACu
#define F_CONTACTS 0x8002FB50u
#define F_STAGE_SETUP 0x80030A0Cu
#define F_STAGE_PASS 0x80034AFCu
#define F_OBJECT_UPDATE 0x80037E18u
#define F_EFFECTS 0x80043EB8u
#define F_FULL_QUAD 0x80045508u
#define F_SPRITES 0x80045618u
#define F_SPRITES_SQUEEZED 0x80045898u
#define F_SPRITE 0x80045A94u
#define F_NUMBER 0x80046A18u
#define F_TWO_DIGITS 0x80046FD0u
#define F_BACKDROP 0x800471FCu
#define F_RANK_BADGES 0x80047498u
#define F_DARKEN 0x80048AE4u
#define F_MARKER 0x80048F68u
#define F_FREE_TYPE 0x8004C980u
#define F_CLEAR_RIGHT 0x8005604Cu
#define F_CLEAR_FRAMES 0x80056120u
#define F_OBJECTS_RESET 0x80055CACu
#define F_CHANGE_THREAD 0x80058608u
#define F_ZERO_FILL 0x800586A8u
#define F_RANDOM 0x800586C8u
#define F_LINK 0x8005C6ACu
#define F_SEMI 0x8005C760u
#define F_RECT_HEADER 0x8005C8C8u
#define F_ATAN2 0x80060FB4u
#define F_MATRIX 0x800632E0u
#define F_SIN 0x80063E3Cu
#define F_COS 0x80063F18u

/* The round's own routines that others of them call. */
#define R_CLAMP 0x8001A10Cu
#define R_LOADING_START 0x8001B0DCu
#define R_LOADING_TASK_START 0x8001B138u
#define R_LOADING_TASK 0x8001B178u
#define R_VARIANTS 0x8001B2D8u
#define R_LOADING_CARD 0x8001B410u
#define R_SECTOR_PASS 0x8001D0F4u
#define R_RANKS 0x8001D22Cu
#define R_TALLY_PANEL 0x8001D344u
#define R_TALLY_STEP 0x8001D740u
#define R_RELEASE_ALL 0x8001D8B8u
#define R_CAMERA_AIM 0x8001D904u
#define R_ADD_AWARD 0x8001DC84u
#define R_TEARDOWN 0x8001EA6Cu
#define R_CHOICE_TASK 0x8004B004u

/* The next round phase from the one the block at base holds, at step 0. */
#define NEXT_PHASE(base, pc_step, pc_phase)              \
    do {                                                 \
        V0 = LHU((base) + P_PHASE);                      \
        SH((base) + P_STEP, 0u, pc_step);                \
        SH((base) + P_PHASE, V0 + 1u, pc_phase);         \
    } while (0)

/* The first entry of ordering table A of the buffer being drawn. */
#define OT_A_FIRST() LW(OT_A_HEADS + 20u * LW(BUFFER_INDEX))

#endif
