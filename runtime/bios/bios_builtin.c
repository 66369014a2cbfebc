/* The link-time list of BIOS backends built into the program. */
#include "runtime/bios/bios_backend.h"

const PsxBiosBackend* const psx_bios_builtin_registry[] = {&Zovirarodu_psx_bios_backend};
const uint32_t psx_bios_builtin_registry_count = sizeof psx_bios_builtin_registry / sizeof psx_bios_builtin_registry[0];
