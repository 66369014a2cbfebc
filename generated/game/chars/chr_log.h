/* The characters' code's diagnostics, each noted once per run and armed
 * again by the runtime's reset: a store the game would make through a null
 * or stale node or record, which is left out. */
#ifndef TAMARIND_GENERATED_GAME_CHR_LOG_H
#define TAMARIND_GENERATED_GAME_CHR_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_chars_note_skipped(uint32_t site, const char* what);
void psx_chars_reset(void);

#ifdef __cplusplus
}
#endif

#endif
