/* Smallest working form of the host-output scope: no mod runs, so no scope
 * is ever open. The mod runtime replaces this file. */
#include "mods/mod_scope.h"

int psx_mod_host_output_scope(void) { return 0; }
