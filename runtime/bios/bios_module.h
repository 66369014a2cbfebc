/* BIOS modules: a retail BIOS dump of a known image translated on the
 * player's machine into a shared library that holds its own dispatcher and
 * hands back a BIOS backend. A module is built once by the external toolchain
 * beside the program (run as an argument vector, with a time limit), cached
 * by image, checked against its cache manifest before it is loaded (loading
 * runs the library's initialisers), then validated and registered. A cache
 * entry that is damaged, foreign or unsafe to load is never loaded: it is
 * deleted and rebuilt, or refused with the reason. */
#ifndef TAMARIND_RUNTIME_BIOS_BIOS_MODULE_H
#define TAMARIND_RUNTIME_BIOS_BIOS_MODULE_H

#include <stddef.h>
#include <stdint.h>

#include "runtime/bios/psx_bios.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_BIOS_MODULE_ABI = 0x40003,
    PSX_BIOS_MODULE_FORMAT = 3,
    PSX_BIOS_MODULE_FLAVOR = 4,
    PSX_BIOS_MODULE_CALLBACK_SLOTS = 24
};

/* The host table handed to a module when it is initialised (200 bytes); the
 * module copies what it keeps. */
typedef struct PsxBiosModuleCallbacks {
    uint32_t size; /* 200 */
    uint32_t reserved;
    void* slots[PSX_BIOS_MODULE_CALLBACK_SLOTS];
} PsxBiosModuleCallbacks;

/* 1 when a module could be built on this machine. */
int psx_bios_module_supported(const char* program_folder);
/* The display name of a known retail image, or null. */
const char* psx_bios_module_known_id(uint32_t crc, uint32_t size);
/* The module's path in the cache; 1 when it fit. */
int psx_bios_module_cache_path(const char* program_folder, const char* stem, uint32_t crc, char* out, size_t size);
/* 1 when the module for that BIOS file is in the cache. */
int psx_bios_module_is_cached(const char* bios_path, const char* program_folder);
/* A loaded backend for the BIOS file, built first when build is nonzero and
 * none is cached; null with the reason in err (cut to fit) on failure. */
const PsxBiosBackend* psx_bios_module_acquire(const char* bios_path, const char* program_folder, int build, char* err,
                                              size_t err_size);
/* Checks, loads, initialises and registers one cached module library. */
const PsxBiosBackend* psx_bios_module_load(const char* module_path, char* err, size_t err_size);
/* Fills a record as the loader does. */
void psx_bios_module_fill_callbacks(PsxBiosModuleCallbacks* record);

typedef void (*PsxBiosModuleProgressFn)(void* context, float fraction, const char* message);
void psx_bios_module_set_progress(PsxBiosModuleProgressFn callback, void* context);
const char* psx_bios_module_last_message(void);

/* The slots that name the debug server's and the mod runtime's entries are
 * filled by the host, which installs this at start-up. */
typedef void (*PsxBiosModuleHostSlotsFn)(PsxBiosModuleCallbacks* record);
void psx_bios_module_set_host_slots(PsxBiosModuleHostSlotsFn fill);
/* How long one build may run (seconds, default 1800). */
void psx_bios_module_set_build_time_limit(uint32_t seconds);
/* The code-generation hash a module must report. */
uint32_t psx_bios_module_host_codegen_hash(void);

/* Progress, note, host slots and time limit back to program start (loaded
 * modules stay loaded and registered backends are the registry's). */
void psx_bios_module_reset(void);

#ifdef __cplusplus
}
#endif

#endif
