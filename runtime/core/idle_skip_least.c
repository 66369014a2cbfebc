/* Smallest working form of idle skip: no detector, nothing to reset. The
 * idle-skip module replaces this file. */
#include "runtime/core/idle_skip.h"

void psx_idle_skip_reset_after_restore(void) {}
