/* Smallest working form of the precision shadow's store hook: no shadow is
 * kept, so there is nothing to drop. The precision shadow replaces this. */
#include "runtime/gpu/pgxp_hooks.h"

void pgxp_invalidate_word(uint32_t address) { (void)address; }
