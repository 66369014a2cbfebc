/* The second translation of the tick set-up's 50 Hz case: a plain body
 * that runs the case for the entry 0x8006ED2C and returns at once for any
 * other entry. No dispatch row names it. */
#ifndef TAMARIND_GENERATED_GAME_SDK_SOUND_ALIAS_H
#define TAMARIND_GENERATED_GAME_SDK_SOUND_ALIAS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_alias_body_8006ECB8(CPUState* ctx, uint32_t entry);

#ifdef __cplusplus
}
#endif

#endif
