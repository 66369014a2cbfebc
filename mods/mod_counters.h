// The clock of the named statistics counters (mod_hooks.h, mod_debug.h):
// the emulated vertical blanks the mod runtime has seen since start-up.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One more vertical blank (the mod runtime's vertical-blank hook). */
void mod_counters_vblank(void);
/* Vertical blanks seen so far; a counter's last update is this value. */
uint64_t mod_counters_vblanks(void);

#ifdef __cplusplus
}
#endif
