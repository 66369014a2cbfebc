/* The lit stage scene's notes of stores left out: once per run each, and
 * forgotten again for tests. */
#ifndef TAMARIND_GENERATED_GAME_SCENE_LOG_H
#define TAMARIND_GENERATED_GAME_SCENE_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A store the guest would make through a missing node goes to kernel RAM,
 * so it is left out (noted on stderr, once per kind). */
void psx_scene_note_skipped(uint32_t site, const char* what);
void psx_scene_reset_notes(void);

#ifdef __cplusplus
}
#endif

#endif
