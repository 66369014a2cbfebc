/* The card and drum screens' diagnostics, each noted once per run and armed
 * again by the runtime's reset: a drum advance that finds every entry used
 * (the game would search without end; the drum keeps its entry), and a
 * camera-path scene that finds no free record or part record for a prop or
 * for its frame counter (the game would write through address 0, into
 * kernel RAM; the stores are left out). */
#ifndef TAMARIND_GENERATED_GAME_CARDS_LOG_H
#define TAMARIND_GENERATED_GAME_CARDS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_cards_note_full_drum(uint32_t site);
void psx_cards_note_missing_record(uint32_t site);
void psx_cards_reset(void);

#ifdef __cplusplus
}
#endif

#endif
