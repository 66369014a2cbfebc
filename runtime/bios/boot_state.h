/* The machine-state image: the one serialised form of the whole emulated
 * machine (CPU context, RAM, scratchpad, VRAM, sound RAM, every device's
 * block, the timing model, the mod runtime's state) that savestates, rewind,
 * capture, replays and the self-check store.
 *
 * An image is a 36-byte header followed by sections (16-byte header, then the
 * payload), little-endian, at most 64 MiB. It is meant to be restored only by
 * the same build on the same disc and BIOS with the same memory layout: the
 * header carries identity words the reader compares with the running program,
 * and there is no conversion between versions. The last section holds a
 * digest of the header and of every other section, so a damaged image is
 * refused rather than half-believed.
 *
 * A load checks the whole image (header, every section's length, id and
 * digest, and every device block through its own validation) before it
 * changes anything: a refused image leaves the machine exactly as it was and
 * boot_state_last_error() says why. Everything runs on the emulation thread
 * while the guest is stopped between instructions. */
#ifndef TAMARIND_RUNTIME_BIOS_BOOT_STATE_H
#define TAMARIND_RUNTIME_BIOS_BOOT_STATE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BOOT_STATE_MAGIC 0x50535842u /* "BXSP" */
#define BOOT_STATE_VERSION 13u       /* 14 when the image holds the mod snapshot */
#define BOOT_STATE_VERSION_MODS 14u
#define BOOT_STATE_ABI_TAG 40u
#define BOOT_STATE_CODEGEN_VER 19u
#define BOOT_STATE_HEADER_BYTES 36u
#define BOOT_STATE_SECTION_HEADER_BYTES 16u
#define BOOT_STATE_MAX_BYTES 0x4000000u
#define BOOT_STATE_MAX_SECTIONS 256u
#define BOOT_STATE_LAYOUT_8MB 0x384D4252u /* "RBM8" */

/* Section ids (the writer emits them in the order of the image, not of the
 * ids). */
enum {
    BOOT_STATE_SEC_CPU = 1,
    BOOT_STATE_SEC_RAM = 2,
    BOOT_STATE_SEC_SCRATCHPAD = 3,
    BOOT_STATE_SEC_IRQ = 4,
    BOOT_STATE_SEC_TIMERS = 5,
    BOOT_STATE_SEC_CYCLES = 6,
    BOOT_STATE_SEC_GPU = 7,
    BOOT_STATE_SEC_VRAM = 8,
    BOOT_STATE_SEC_SPU = 9,
    BOOT_STATE_SEC_SPU_RAM = 10,
    BOOT_STATE_SEC_CDROM = 11,
    BOOT_STATE_SEC_DMA = 12,
    BOOT_STATE_SEC_SIO = 13,
    BOOT_STATE_SEC_DIRTY_RAM = 14,
    BOOT_STATE_SEC_MDEC = 15,
    BOOT_STATE_SEC_ICACHE = 16,
    BOOT_STATE_SEC_MOD_MEMORY = 17,
    BOOT_STATE_SEC_GAME_STARTED = 18,
    BOOT_STATE_SEC_CYCLE_SCALE = 19,
    BOOT_STATE_SEC_CPU_TIMING = 20,
    BOOT_STATE_SEC_SPU_CD = 21,
    BOOT_STATE_SEC_MOD_SNAPSHOT = 22,
    BOOT_STATE_SEC_LOAD_DELAY = 23,
    BOOT_STATE_SEC_RETURN_THREAD = 24,
    BOOT_STATE_SEC_MEMORY_CONTROL = 26,
    BOOT_STATE_SEC_IRQ_RESUME = 31,
    BOOT_STATE_SEC_DIGESTS = 32,
    /* The disc the image was made on (text, see boot_state_set_disc_source);
     * first after the header, so that the header's 256 bytes hold it. */
    BOOT_STATE_SEC_DISC = 33
};

typedef struct BootStateHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t bios;  /* the caller's BIOS identity word (savestates: the ROM checksum) */
    uint32_t entry; /* the caller's entry word (savestates: the game's entry PC) */
    uint32_t codegen_hash;
    uint32_t abi_tag;
    uint32_t codegen_ver;
    uint32_t section_count;
    uint32_t layout;
} BootStateHeader;

/* Where one write goes: an open file, or a byte buffer that grows by
 * reallocation (to 256 KiB first, then doubling). Raw mode is the per-frame
 * capture form: the buffer is reserved once (rounded up to 64 KiB), nothing
 * is compressed and device blocks are written in place. */
typedef struct BootStateTarget {
    FILE* file;
    uint8_t* buffer;
    uint64_t written;
    uint64_t capacity;
    uint32_t raw;
} BootStateTarget;

/* ---- Writing (1 success, 0 failure) ---- */

int boot_state_save_to(BootStateTarget* target, CPUState* cpu, uint32_t checksum, uint32_t entry);
/* Writes path through boot_state_write_file_atomic; 0 at once while the mod
 * runtime cannot be captured. */
int boot_state_save(CPUState* cpu, uint32_t checksum, uint32_t entry, const char* path);
/* A growing memory image (compressed sections); out_data is the caller's,
 * freed with free(). */
int boot_state_save_buffer(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** out_data, size_t* out_size);
int boot_state_save_buffer_raw(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** out_data,
                               size_t* out_size);
/* Raw mode into a reusable buffer the caller owns (malloc'd; both pointers
 * null or both set); they are updated whether the write succeeded or not. */
int boot_state_capture_raw(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** data, uint64_t* capacity,
                           uint64_t* out_size);

/* What boot_state_write_file_atomic runs to make the file's bytes: it writes
 * into the (growing, compressing) memory target it is given. */
typedef int (*BootStateWriter)(BootStateTarget* target, void* user);
typedef struct BootStateSaveArgs {
    CPUState* cpu;
    uint32_t checksum;
    uint32_t entry;
} BootStateSaveArgs;
/* The writer of a machine-state image file; user is a BootStateSaveArgs. */
int boot_state_file_writer(BootStateTarget* target, void* user);
/* Runs writer, then writes its bytes to a temporary file beside path,
 * flushes it and renames it over path. 1 when path now holds them; on any
 * failure path keeps its previous content and no temporary file is left. */
int boot_state_write_file_atomic(const char* path, BootStateWriter writer, void* user);
/* The rename step alone: existing replaces target. 0 when either is null or
 * the rename failed. */
int boot_state_replace_file(const char* existing, const char* target);

/* ---- Checking and loading ---- */

/* Copies the header of an image of 36 bytes to 64 MiB; 0 otherwise. */
int boot_state_parse_header(const uint8_t* data, size_t size, BootStateHeader* header);
/* 1 when the header says this program may load the image; otherwise 0, with
 * the causes (comma-separated, cut to fit) in reason when it is given. */
int boot_state_check_buffer(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, char* reason,
                            size_t reason_size);

/* Takes the restored next guest PC; nonzero accepts it. */
typedef int (*BootStateResumePcOk)(uint32_t pc);

/* Restore from memory. The plain and checked forms tell the mod runtime of
 * the load; the quiet form, for the per-frame paths, does not. Every form
 * prints its timing ("savestate: load_timing ..."). */
int boot_state_load_buffer(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, CPUState* cpu);
int boot_state_load_buffer_checked(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry,
                                   CPUState* cpu, BootStateResumePcOk resume_pc_ok);
int boot_state_load_buffer_quiet(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry,
                                 CPUState* cpu);
/* Read a file whole, then restore from it with notification. */
int boot_state_load_checked(const char* path, uint32_t checksum, uint32_t entry, CPUState* cpu,
                            BootStateResumePcOk resume_pc_ok);
int boot_state_load(const char* path, uint32_t checksum, uint32_t entry, CPUState* cpu);
/* Why the last load or check refused its image (one line, no newline); ""
 * after one that succeeded. */
const char* boot_state_last_error(void);

/* The disc an image is made on. The source answers a short text naming the
 * mounted disc (at most 160 bytes; "" when no disc is known). Savestate files
 * and other compressed images record it; a load of an image that records
 * another disc than the source names now is refused. Images that record no
 * disc (made before discs were recorded, or the per-frame raw images) load
 * as before. */
typedef const char* (*BootStateDiscSource)(void);
void boot_state_set_disc_source(BootStateDiscSource source);
/* The disc text an image records, copied into out: 1, or 0 (out "") when it
 * records none. The first 256 bytes of the image suffice. */
int boot_state_image_disc(const uint8_t* data, size_t size, char* out, size_t out_size);
/* After a load refused because its image was made on another disc: the
 * reason for the player; "" after any other load. */
const char* boot_state_disc_refusal(void);

/* The caller completes a restore: the scheduler and the rest of the timing
 * (psx_cycles_resync_after_restore, which consumes this flag), interrupt
 * delivery and the CD-ROM drive, then resumes the guest at the restored PC. */
extern uint32_t g_boot_state_cpu_timing_restored;

/* ---- One-shot capture when the game's code is first entered ---- */

void boot_state_set_capture(const char* path, uint32_t checksum, uint32_t entry);
void boot_state_trigger_capture(CPUState* cpu);

/* ---- Queries ---- */

/* Always 0: sections 24, 26 and 31 are read, never written. */
int boot_state_resume_sections_enabled(void);
uint32_t boot_state_last_vram_dirty_rows(void);
uint32_t boot_state_last_vram_incremental(void);
/* What the last load wrote into VRAM: 1 with box = x0, y0, x1, y1 (the words
 * it changed), 0 when it changed no word, -1 when it wrote all of VRAM or
 * none was loaded (box is then the whole of VRAM). */
int boot_state_last_vram_change(int box[4]);
void boot_state_vram_mirror_reset(void);

/* ---- The mod runtime's snapshot providers ----
 * The mod runtime installs these at start; without them there are no
 * providers: captures are empty, the layout cookie is 0 and an image that
 * carries a mod snapshot is refused. */
typedef struct BootStateModSnapshot {
    int (*ready)(void);
    /* One allocated blob (free()) of every provider's state; empty when
     * there are none. 0 on failure. */
    int (*capture)(uint8_t** blob, size_t* length);
    uint32_t (*layout_cookie)(void);
    int (*layout_cookie_matches)(uint32_t cookie);
    int (*validate)(const uint8_t* blob, size_t length);
    int (*read)(const uint8_t* blob, size_t length);
    void (*notify_loaded)(const uint8_t* image, size_t length);
} BootStateModSnapshot;
void boot_state_set_mod_snapshot(const BootStateModSnapshot* providers);

/* The module's state back to program start (mirror, pending capture, the
 * providers, the last error, the CPU-timing flag). */
void boot_state_reset(void);

#ifdef __cplusplus
}
#endif

#endif
