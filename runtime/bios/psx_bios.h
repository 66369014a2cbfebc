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

/* Set by the machine-state image reader when the image carried the CPU timing
 * fields; read and cleared by psx_cycles_resync_after_restore. */
extern uint32_t g_boot_state_cpu_timing_restored;

#ifdef __cplusplus
}
#endif

/* The backend record and its registry. */
#include "runtime/bios/bios_backend.h"

#endif
