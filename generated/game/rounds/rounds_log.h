/* The round and screen routines' diagnostics, each noted once per run and
 * armed again by the runtime's reset: a result node asked of an empty node
 * pool (the routines then keep no node), and a task that could not start
 * for want of a free task record (the screen keeps the index -1 and waits
 * on the status halfword below the first, as the game does). */
#ifndef TAMARIND_GENERATED_GAME_ROUNDS_LOG_H
#define TAMARIND_GENERATED_GAME_ROUNDS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_rounds_note_empty_pool(uint32_t site);
void psx_rounds_note_failed_task(uint32_t site);
void psx_rounds_reset(void);

#ifdef __cplusplus
}
#endif

#endif
