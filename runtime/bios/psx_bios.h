/* BIOS backends: the translation of one BIOS ROM image together with the
 * tables that describe that image, a run-time registry of up to eight of them
 * and the active one. Every part of the system that runs guest code reaches
 * the active backend's dispatcher through psx_dispatch / psx_dispatch_call. */
#ifndef TAMARIND_RUNTIME_BIOS_PSX_BIOS_H
#define TAMARIND_RUNTIME_BIOS_PSX_BIOS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The ROM image a backend was translated from. */
typedef struct PsxBiosImage {
    uint32_t kbless_ram_lo;     /* kernel window in RAM (physical), start */
    uint32_t kbless_ram_hi;     /* end, exclusive */
    uint32_t kbless_rom_off;    /* ROM offset of the window's bytes */
    uint32_t shell_entry_phys;  /* shell (boot menu) entry; 0 = none */
    uint32_t deliver_event_ret; /* kernel event-delivery return address; 0 = none */
    uint32_t size;              /* ROM image size in bytes */
    uint32_t crc32;
    uint32_t image_wordsum;     /* sum of all little-endian words, mod 2^32 */
    const char* sha256;         /* 64 lowercase hex digits */
    const char* image_id;       /* short upper-case name */
    uint32_t bundled;           /* 1 = linked into the program */
} PsxBiosImage;

typedef void (*PsxBiosDispatchFn)(CPUState* ctx, uint32_t target);
typedef void (*PsxBiosDispatchCallFn)(CPUState* ctx, uint32_t target, uint32_t return_pc);

typedef struct PsxBiosBackend {
    const PsxBiosImage* image;
    PsxBiosDispatchFn dispatch;
    PsxBiosDispatchCallFn dispatch_call;
    const PsxKernelBody* kernel_bodies; /* sorted by key */
    uint32_t kernel_body_count;
    const PsxKernelPatchRange* kernel_patch_ranges; /* sorted, disjoint */
    uint32_t kernel_patch_range_count;
} PsxBiosBackend;

enum { PSX_BIOS_REGISTRY_SLOTS = 8 };

/* Link-time list of the backends built into the program. */
extern const PsxBiosBackend* const psx_bios_builtin_registry[];
extern const uint32_t psx_bios_builtin_registry_count;

/* Run-time registry, filled from slot 0 without gaps; built-ins come first. */
extern const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS];
extern uint32_t psx_bios_registry_count;

/* The active backend and copies of its image record and kernel tables. */
extern const PsxBiosBackend* psx_bios_active;
extern PsxBiosImage psx_bios_image;
extern const PsxKernelBody* psx_bios_kernel_bodies;
extern uint32_t psx_bios_kernel_body_count;
extern const PsxKernelPatchRange* psx_bios_kernel_patch_ranges;
extern uint32_t psx_bios_kernel_patch_range_count;

/* 1 when registered (or already was); 0 for a null backend or image, or a
 * full registry. */
int psx_bios_register(const PsxBiosBackend* backend);
uint32_t psx_bios_registry_seeded_count(void);
/* Tests: the registry back to the built-ins alone, as at program start. */
void psx_bios_registry_reset_for_test(void);
/* First backend whose image_id equals the text exactly; null if none. */
const PsxBiosBackend* psx_bios_find(const char* image_id);
/* First backend linked into the program; null if none. */
const PsxBiosBackend* psx_bios_bundled(void);
/* 1 when a backend that the player's BIOS choice can select is registered. */
int psx_bios_has_selectable(void);
/* 1 on success; 0 (nothing changes) for a null backend or image. */
int psx_bios_activate(const PsxBiosBackend* backend);
/* Makes backend the active one even without an image record (test BIOSes);
 * null deactivates. */
void psx_bios_set_active(const PsxBiosBackend* backend);

/* psx_dispatch and psx_dispatch_call: runtime/dispatch/guest_calls.h. */

#ifdef __cplusplus
}
#endif

#endif
