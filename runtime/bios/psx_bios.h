/* The active BIOS image description as the machine core reads it, and the
 * machine-state image flag the cycle counter consumes after a restore. */
#ifndef TAMARIND_PSX_BIOS_H
#define TAMARIND_PSX_BIOS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Description of the ROM image a BIOS backend was translated from. */
typedef struct PsxBiosImage {
    uint32_t kbless_ram_lo;     /* kernel window start (physical RAM) */
    uint32_t kbless_ram_hi;     /* kernel window end, exclusive */
    uint32_t kbless_rom_off;    /* offset of the window's bytes in the ROM */
    uint32_t shell_entry_phys;  /* 0 when the image has none */
    uint32_t deliver_event_ret; /* 0 when the image has none */
    uint32_t size;              /* ROM image size in bytes */
    uint32_t crc32;             /* CRC-32 of the whole image */
    uint32_t image_wordsum;     /* sum of its little-endian words */
    const char* sha256;         /* 64 lowercase hex digits */
    const char* image_id;       /* short upper-case name */
    uint32_t bundled;           /* 1 when linked into the program */
} PsxBiosImage;

/* Copy of the active backend's image record; all zero until one is active. */
extern PsxBiosImage psx_bios_image;

/* A BIOS backend: the translation of one ROM image. The start-up reads only
 * its image description. */
typedef struct PsxBiosBackend {
    const PsxBiosImage* image;
} PsxBiosBackend;

enum { PSX_BIOS_REGISTRY_SLOTS = 8 };

/* Run-time registry, filled from slot 0 without gaps; built-ins come first. */
extern const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_SLOTS];
extern uint32_t psx_bios_registry_count;
extern const PsxBiosBackend* psx_bios_active;

/* First backend linked into the program; null if none. */
const PsxBiosBackend* psx_bios_bundled(void);
/* 1 when a backend that the player's BIOS choice can select is registered. */
int psx_bios_has_selectable(void);
/* 1 on success; 0 (nothing changes) for a null backend or image. */
int psx_bios_activate(const PsxBiosBackend* backend);

/* Set by the machine-state image reader when the image carried the CPU timing
 * fields; read and cleared by psx_cycles_resync_after_restore. */
extern uint32_t g_boot_state_cpu_timing_restored;

#ifdef __cplusplus
}
#endif

#endif
