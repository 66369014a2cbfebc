/* Run-time registry of BIOS backends and the two process-wide dispatch
 * entries. The registry holds pointers only: backends live in the program or
 * in BIOS module libraries that stay loaded until the process ends. */
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/validity/kernel_bless.h"

#include <stddef.h>
#include <string.h>

const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS];
uint32_t psx_bios_registry_count;

const PsxBiosBackend* psx_bios_active;
PsxBiosImage psx_bios_image;
const PsxKernelBody* psx_bios_kernel_bodies;
uint32_t psx_bios_kernel_body_count;
const PsxKernelPatchRange* psx_bios_kernel_patch_ranges;
uint32_t psx_bios_kernel_patch_range_count;

static int s_registry_seeded;

static void registry_seed(void) {
    if (s_registry_seeded) return;
    s_registry_seeded = 1;
    uint32_t n = psx_bios_builtin_registry_count;
    if (n > PSX_BIOS_REGISTRY_SLOTS) n = PSX_BIOS_REGISTRY_SLOTS;
    for (uint32_t i = 0; i < n; i++) {
        const PsxBiosBackend* b = psx_bios_builtin_registry[i];
        if (b && psx_bios_registry_count < PSX_BIOS_REGISTRY_SLOTS)
            psx_bios_registry[psx_bios_registry_count++] = b;
    }
}

/* Built-ins must be first in the registry whatever runs first. */
__attribute__((constructor)) static void registry_seed_at_start(void) { registry_seed(); }

int psx_bios_register(const PsxBiosBackend* backend) {
    registry_seed();
    if (!backend || !backend->image) return 0;
    for (uint32_t i = 0; i < psx_bios_registry_count; i++)
        if (psx_bios_registry[i] == backend) return 1;
    if (psx_bios_registry_count >= PSX_BIOS_REGISTRY_SLOTS) return 0;
    psx_bios_registry[psx_bios_registry_count++] = backend;
    return 1;
}

void psx_bios_registry_reset_for_test(void) {
    memset(psx_bios_registry, 0, sizeof psx_bios_registry);
    psx_bios_registry_count = 0;
    s_registry_seeded = 0;
    registry_seed();
}

uint32_t psx_bios_registry_seeded_count(void) {
    registry_seed();
    return psx_bios_registry_count;
}

/* Walks the usable slots; the first backend the predicate accepts wins. */
static const PsxBiosBackend* registry_first(int (*accept)(const PsxBiosBackend*, const void*),
                                            const void* arg) {
    registry_seed();
    for (uint32_t i = 0; i < PSX_BIOS_REGISTRY_SLOTS; i++) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b && b->image && accept(b, arg)) return b;
    }
    return NULL;
}

static int accept_id(const PsxBiosBackend* b, const void* arg) {
    return b->image->image_id && strcmp(b->image->image_id, (const char*)arg) == 0;
}
static int accept_bundled(const PsxBiosBackend* b, const void* arg) {
    (void)arg;
    return b->image->bundled != 0;
}
static int accept_selectable(const PsxBiosBackend* b, const void* arg) {
    (void)arg;
    return b->image->bundled == 0;
}

const PsxBiosBackend* psx_bios_find(const char* image_id) {
    if (!image_id) {
        registry_seed();
        return NULL;
    }
    return registry_first(accept_id, image_id);
}

const PsxBiosBackend* psx_bios_bundled(void) { return registry_first(accept_bundled, NULL); }

int psx_bios_has_selectable(void) { return registry_first(accept_selectable, NULL) != NULL; }

int psx_bios_activate(const PsxBiosBackend* backend) {
    if (!backend || !backend->image) return 0;
    psx_bios_active = backend;
    psx_bios_image = *backend->image;
    psx_bios_kernel_bodies = backend->kernel_bodies;
    psx_bios_kernel_body_count = backend->kernel_body_count;
    psx_bios_kernel_patch_ranges = backend->kernel_patch_ranges;
    psx_bios_kernel_patch_range_count = backend->kernel_patch_range_count;
    g_kbless_generation++; /* the dispatcher's per-row kernel decisions were for the old tables */
    /* Native kernel services were configured for the previous backend; a
     * caller that wants them configures them again after activating. */
    psx_bios_hle_configure(0, 0);
    return 1;
}

void psx_bios_set_active(const PsxBiosBackend* backend) {
    if (psx_bios_activate(backend)) return;
    static const PsxBiosImage none;
    psx_bios_active = backend;
    psx_bios_image = none;
    psx_bios_kernel_bodies = backend ? backend->kernel_bodies : NULL;
    psx_bios_kernel_body_count = backend ? backend->kernel_body_count : 0;
    psx_bios_kernel_patch_ranges = backend ? backend->kernel_patch_ranges : NULL;
    psx_bios_kernel_patch_range_count = backend ? backend->kernel_patch_range_count : 0;
    g_kbless_generation++;
}

void psx_dispatch(CPUState* ctx, uint32_t target) {
    const PsxBiosBackend* b = psx_bios_active;
    if (!b || !b->dispatch) return;
    b->dispatch(ctx, target);
}

void psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    const PsxBiosBackend* b = psx_bios_active;
    if (!b || !b->dispatch_call) return;
    b->dispatch_call(ctx, target, return_pc);
}
