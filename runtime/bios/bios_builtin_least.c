/* The link-time list of built-in BIOS backends. The translated BIOS is not in
 * the tree yet, so the list is empty; when it lands this file is replaced by
 * one that lists its backend. */
#include "runtime/bios/psx_bios.h"

#include <stddef.h>

const PsxBiosBackend* const psx_bios_builtin_registry[1] = {NULL};
const uint32_t psx_bios_builtin_registry_count = 0;
