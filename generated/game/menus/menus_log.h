/* The menu screens' diagnostics, each noted once per run and armed again by
 * the runtime's reset: a search or pick the game leaves without an end
 * (a type step over all skipped types, an item code missing from the row
 * table, a free-type pick with no free type), made to end after one pass. */
#ifndef TAMARIND_GENERATED_GAME_MENUS_LOG_H
#define TAMARIND_GENERATED_GAME_MENUS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_menus_note(uint32_t site, const char* what);
void psx_menus_reset(void);

#ifdef __cplusplus
}
#endif

#endif
