/* What the start-up uses of the BIOS services and boot: the boot executable
 * and SYSTEM.CNF from the disc, the native kernel boot, the native
 * memory-card binding and the BIOS boot-phase report. */
#ifndef TAMARIND_RUNTIME_BOOT_BOOT_SERVICES_H
#define TAMARIND_RUNTIME_BOOT_BOOT_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"
/* The native memory-card services bound to the context at boot
 * (psx_native_card_bind). */
#include "runtime/bios/native_kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Boot-phase report --------------------------------------------------- */

/* Where the interpreter spent its time before the game started. */
typedef struct BiosPhaseSummary {
    uint64_t executions[4]; /* kernel, shell, shell tail, other */
    uint32_t entries[4];
    uint32_t lowest[4];
    uint32_t highest[4];
} BiosPhaseSummary;

/* Installs once: the game-entry hook of the function trace and the report at
 * process exit. Later calls change nothing. */
int bios_phase_report_install(void);
void bios_phase_on_game_entry(void);
void bios_phase_on_exit(void);
/* 0 kernel (below 0x10000), 1 shell, 2 shell tail, 3 other. */
int bios_phase_place(uint32_t address);
struct DirtyPcEntry;
void bios_phase_count_table(const struct DirtyPcEntry* entries, uint32_t count, BiosPhaseSummary* summary);
/* The report line into buf (a null summary gives the short line); its
 * length, or -1 with buf emptied when buf is null, size 0 or the line does
 * not fit. */
int bios_phase_format(char* buf, uint32_t size, const char* end, uint64_t frame, const BiosPhaseSummary* summary);
uint32_t bios_phase_report_lines(void);
void bios_phase_report_reset(void);

/* The native boot's remembered disc back to program start. */
void psx_native_boot_reset(void);

#ifdef __cplusplus
}

#include <optional>
#include <string>

/* The PS-X EXE header words the boot uses, filled only when they pass the
 * boot's checks. */
struct PsxDiscBootHeader {
    uint32_t entry_pc;
    uint32_t initial_gp;
    uint32_t load_address;
    uint32_t text_size;
    uint32_t bss_address;
    uint32_t bss_size;
    uint32_t stack_base;
    uint32_t stack_size;
};

/* Kernel sizing from SYSTEM.CNF. */
struct PsxDiscSystemConfig {
    uint32_t tcb_count = 4;
    uint32_t event_count = 16;
    uint32_t stack_top = 0x801FFF00u;
};

/* The boot executable's bytes after its 2048-byte header, found on the disc
 * by the hint, SYSTEM.CNF or (with config_out) "PSX.EXE": a malloc'd buffer
 * the caller frees, with its length and the name it was found under; null
 * when there is none. header_out and config_out (either may be null) are
 * reset first; with config_out the SYSTEM.CNF values are parsed into it. */
uint8_t* psx_read_disc_boot_image(const std::string& exe_hint, const std::string& disc_path, uint32_t& out_size,
                                  std::string& out_name, std::optional<PsxDiscBootHeader>* header_out,
                                  std::optional<PsxDiscSystemConfig>* config_out);

/* The SYSTEM.CNF kernel sizing values of text: empty when a TCB, EVENT or
 * STACK value cannot be parsed. */
std::optional<PsxDiscSystemConfig> psx_parse_system_cnf(const std::string& text);

/* Starts the game without BIOS code: the minimal native kernel in the first
 * 64 KiB of RAM, the executable at its load address, the CPU context at its
 * entry. On failure message holds why and nothing was written. */
bool psx_prepare_native_bios_boot(CPUState& cpu, const std::string& disc_path, std::string& message);

/* Lays down the minimal native kernel alone (the first part of the native
 * boot): the vectors, call tables and kernel records sized by config, with
 * no program loaded and the CPU context left as it is. */
void psx_native_kernel_install(const PsxDiscSystemConfig& config);

/* A file of the disc image (ISO9660 path, '/' separators, no version): with a
 * null buffer and size 0 only its size; with a buffer of at least the file's
 * size the whole file. 1 on success. */
int psx_disc_image_read_file(const std::string& disc_path, const char* path, void* buffer, uint32_t size,
                             uint32_t* out_size);
#endif

#endif
