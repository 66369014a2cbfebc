/* The round routines' one diagnostic: a result node asked of an empty node
 * pool is noted once per run (the routines then keep no node), and the
 * note is armed again by the runtime's reset. */
#ifndef TAMARIND_GENERATED_GAME_ROUNDS_LOG_H
#define TAMARIND_GENERATED_GAME_ROUNDS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_rounds_note_empty_pool(uint32_t site);
void psx_rounds_reset(void);

#ifdef __cplusplus
}
#endif

#endif
