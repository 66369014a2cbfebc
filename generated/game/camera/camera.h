/* What the camera pass and the camera mode handlers share: the camera
 * block's words, the camera mode and its handler table, and the routines
 * they call. */
#ifndef TAMARIND_GENERATED_GAME_CAMERA_H
#define TAMARIND_GENERATED_GAME_CAMERA_H

#include "generated/game/play.h"

#define CAMERA_BLOCK 0x800CE4A8u
#define CAM_TARGET_X_WORD 0x800CE4B4u
#define CAM_TARGET_Y_WORD 0x800CE4B8u
#define CAM_TARGET_Z_WORD 0x800CE4BCu
#define CAM_PITCH_WORD 0x800CE4C8u
#define CAM_YAW_WORD 0x800CE4CCu
#define CAM_DISTANCE_WORD 0x800CE4D0u
#define CAMERA_MODE 0x800DCD6Cu
#define CAMERA_MODES 0x800793F4u
#define STAGE_FLAGS 0x800DB0E4u
#define RUNNING_COUNT 0x800DB0D8u

/* Camera block fields by offset. */
#define CB_TARGET_X 0x0Cu
#define CB_TARGET_Y 0x10u
#define CB_TARGET_Z 0x14u
#define CB_PITCH 0x20u
#define CB_YAW 0x24u
#define CB_DISTANCE 0x28u
#define CB_HANDLER 0x2Cu

#define F_PLACE_CAMERA 0x80015F50u
#define F_LIGHTS 0x80016078u
#define F_STEP_TOWARD 0x80016154u
#define F_FRAMING 0x80034C20u
#define F_HEADING 0x8002BBB8u

#endif
