/* Smallest form of the BIOS backend registry: only the built-in backend of
 * the open-source BIOS is registered. The backend registry replaces this file. */
#include "runtime/bios/psx_bios.h"

#include <stddef.h>

const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS] = {&Zovirarodu_psx_bios_backend};
uint32_t psx_bios_registry_count = 1;

const PsxBiosBackend* psx_bios_bundled(void) {
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        if (psx_bios_registry[i]->image && psx_bios_registry[i]->image->bundled) return psx_bios_registry[i];
    }
    return NULL;
}

int psx_bios_has_selectable(void) {
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        if (psx_bios_registry[i]->image && !psx_bios_registry[i]->image->bundled) return 1;
    }
    return 0;
}

int psx_bios_activate(const PsxBiosBackend* backend) {
    if (!backend || !backend->image) return 0;
    psx_bios_set_active(backend);
    psx_bios_image = *backend->image;
    return 1;
}
