/* Smallest working form of idle skip: off, no detector, nothing to note or
 * reset. The idle-skip module replaces this file. */
#include "runtime/core/idle_skip.h"

uint32_t g_idle_skip_enabled;

void psx_idle_note_check(CPUState* ctx, uint32_t pc) { (void)ctx; (void)pc; }
void psx_idle_skip_reset_after_restore(void) {}
