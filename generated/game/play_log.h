/* The play routines' diagnostics (contacts, camera, stage objects), each
 * noted once per run and armed again by the runtime's reset: a store the
 * game would make through an absent record or a handler word past its
 * table, which is left out. */
#ifndef TAMARIND_GENERATED_GAME_PLAY_LOG_H
#define TAMARIND_GENERATED_GAME_PLAY_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* what: one of "scan", "stage", "object", "camera". */
void psx_play_note_guard(uint32_t site, const char* what);
void psx_play_reset_notes(void);

#ifdef __cplusplus
}
#endif

#endif
