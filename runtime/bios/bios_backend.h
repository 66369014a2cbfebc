/* The active BIOS backend as the dispatch road reaches it: its dispatcher
 * entries, its native kernel-service hook and its kernel tables. */
#ifndef TAMARIND_BIOS_BACKEND_H
#define TAMARIND_BIOS_BACKEND_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PsxDispatchFn)(CPUState* ctx, uint32_t target);
typedef void (*PsxDispatchCallFn)(CPUState* ctx, uint32_t target, uint32_t return_pc);

typedef struct PsxBiosBackend {
    const PsxBiosImage* image; /* the ROM image it was translated from */
    const char* name;
    PsxDispatchFn dispatch;
    PsxDispatchCallFn dispatch_call;
    const PsxBiosTables* tables; /* kernel bodies and patch ranges */
} PsxBiosBackend;

extern const PsxBiosBackend* psx_bios_active; /* null: no backend */
extern const PsxBiosBackend Zovirarodu_psx_bios_backend;

/* Kernel tables of the active backend (null / 0 without one). */
extern const PsxKernelBody* psx_bios_kernel_bodies;
extern uint32_t psx_bios_kernel_body_count;
extern const PsxKernelPatchRange* psx_bios_kernel_patch_ranges;
extern uint32_t psx_bios_kernel_patch_range_count;

enum { PSX_BIOS_REGISTRY_SLOTS = 8 };

/* Run-time registry, filled from slot 0 without gaps; built-ins come first. */
extern const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS];
extern uint32_t psx_bios_registry_count;

/* First backend linked into the program; null if none. */
const PsxBiosBackend* psx_bios_bundled(void);
/* 1 when a backend that the player's BIOS choice can select is registered. */
int psx_bios_has_selectable(void);
/* Makes backend active and copies its image record into psx_bios_image.
 * 1 on success; 0 (nothing changes) for a null backend or image. */
int psx_bios_activate(const PsxBiosBackend* backend);

/* Makes backend the active one (null deactivates). */
void psx_bios_set_active(const PsxBiosBackend* backend);

/* Jump through the active backend; nothing without one. */
void psx_dispatch(CPUState* ctx, uint32_t target);
void psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc);

/* Native kernel services: nonzero when the address was served natively. */
typedef int (*PsxBiosHleHookFn)(CPUState* ctx, uint32_t physical);
extern PsxBiosHleHookFn g_psx_bios_hle_hook;

#ifdef __cplusplus
}
#endif

#endif
