/* Smallest working form of kernel bless: no verdicts are kept, so the reset
 * has nothing to clear. The kernel-bless module replaces this file. */
#include "runtime/core/kernel_bless.h"

void psx_kernel_bless_reset_for_boot(void) {}
