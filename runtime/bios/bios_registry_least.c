/* Smallest form of the BIOS backend registry: the built-in backend of the
 * open-source BIOS is registered with the description of its ROM image. Its
 * CRC-32 arrives with the translated BIOS code; until then it is 0, so no
 * BIOS file is mistaken for it. The backend registry replaces this file. */
#include "runtime/bios/psx_bios.h"

#include <stddef.h>

static const PsxBiosImage s_builtin_image = {
    0x500u, 0x4BA0u, 0x1E4D4u, 0x30000u, 0u, 0x80000u, 0u, 0u, "", "ZOVIRARODU", 1u,
};
static const PsxBiosBackend s_builtin_backend = {&s_builtin_image};

const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS] = {&s_builtin_backend};
uint32_t psx_bios_registry_count = 1;
const PsxBiosBackend* psx_bios_active = NULL;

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
    psx_bios_active = backend;
    psx_bios_image = *backend->image;
    return 1;
}
