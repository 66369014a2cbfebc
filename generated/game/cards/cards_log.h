/* The card and drum screens' diagnostic, noted once per run and armed again
 * by the runtime's reset: a drum advance that finds every entry used (the
 * game would search without end; the drum keeps its entry). */
#ifndef TAMARIND_GENERATED_GAME_CARDS_LOG_H
#define TAMARIND_GENERATED_GAME_CARDS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_cards_note_full_drum(uint32_t site);
void psx_cards_reset(void);

#ifdef __cplusplus
}
#endif

#endif
