/* Savestate slot files: the slot folder (per BIOS), file names scoped by
 * entry PC, disc and mod content, lookups of a slot across the discs of a
 * multi-disc game, the thumbnail block and the one-time move of legacy state
 * files into per-BIOS folders. Slots 0..11 are the numbered slots (shown
 * 1..12), 12 is the quick slot; anything above 12 is refused. Emulation
 * thread only. The queries declared in host_frame_state.h and
 * session_services.h (slot existence, times, thumbnails, root, disc scope)
 * belong here too. */
#ifndef TAMARIND_STATE_SAVESTATE_SLOTS_H
#define TAMARIND_STATE_SAVESTATE_SLOTS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SAVESTATE_QUICK_SLOT = 12,
    SAVESTATE_THUMB_W = 128,
    SAVESTATE_THUMB_H = 96,
    SAVESTATE_THUMB_HEADER = 12,
    SAVESTATE_THUMB_BYTES = SAVESTATE_THUMB_HEADER + SAVESTATE_THUMB_W * SAVESTATE_THUMB_H * 4,
    SAVESTATE_NAME_MAX = 4352 /* a slot path in any folder the system takes */
};
/* Slot state files above this size are refused as damaged. */
#define SAVESTATE_SLOT_MAX_BYTES (16u * 1024u * 1024u)

/* Once per session, after the disc scope is set. bios_token names the
 * per-BIOS folder under root ("zovirarodu" or "scph1001"); an empty root
 * names files in the working folder. */
void savestate_configure(const char* root, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t zovirarodu_wordsum);
/* Keeps the first eight positive entries. */
void savestate_set_disc_roster(const int* discs, int count);
void savestate_set_cross_disc(int enabled);
/* "" or null: shared content; 64 lower-case hex digits: isolated content;
 * anything else makes every name fail. A change cancels queued requests.
 * Returns whether the scope is usable. */
int savestate_set_content_scope(const char* digest);
/* 1 once savestate_configure ran; the content scope is usable; the 1-based
 * position of disc in the roster (0 when absent). */
int savestate_configured(void);
int savestate_content_scope_valid(void);
int savestate_disc_roster_position(int disc);
const char* savestate_dir(void);
const char* savestate_bios_token(void);
uint32_t savestate_zovirarodu_wordsum(void);
void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc);

/* The name of one slot file (ext "pst", "thumb" or "hdres") under disc
 * (0: no disc part); 1 on success, else buf holds "". */
int slot_file_path(unsigned slot, int disc, const char* ext, char* buf, size_t size);
int savestate_slot_path(unsigned slot, char* buf, size_t size);
/* The disc whose state file the slot resolves to; 0 for none or no scope. */
int savestate_slot_disc(unsigned slot);
/* The check of the machine-state image of the slot; reason gets why not
 * ("not_configured", "missing" or the image check's causes). */
int savestate_slot_compatible(unsigned slot, char* reason, size_t size);
/* The whole state file in a new malloc'd buffer; 0 (null, 0) on failure,
 * for empty files and files over SAVESTATE_SLOT_MAX_BYTES. */
int savestate_read_slot(unsigned slot, void** data, size_t* len);
int read_slot_for_disc(unsigned slot, int disc, void** data, size_t* len);
/* Writes the state file of the current disc scope through a temporary name
 * (flushed to disk, then renamed), so a failed write leaves the old one. */
int savestate_write_slot(unsigned slot, const void* data, size_t len);
/* The displayed picture sampled into 128 x 96 ARGB pixels (opaque), or all
 * disabled_pixel while the display is off. */
void savestate_sample_display_thumb(uint32_t* pixels, uint32_t disabled_pixel);
/* Writes the thumbnail of the displayed picture for the slot. */
int savestate_capture_thumb(unsigned slot);

/* Accepts a thumbnail block of at least SAVESTATE_THUMB_BYTES ("PSTH",
 * 128 x 96) and copies its 12,288 pixels; 0 for anything else. */
int savestate_parse_thumb(const uint8_t* data, size_t size, uint32_t* pixels);
/* Writes data to path through a temporary name beside it, forced to disk
 * and renamed over path; 1 on success, else path is untouched. */
int savestate_write_file_durable(const char* path, const void* data, size_t len);
/* The pid in the name of a slot write's temporary file: "<state file>.tmp-<pid>"
 * (the small files' writer) or "<state file>.tmp.<pid>.<n>" (the machine
 * state's), where the state file is "state_*" with the extension pst, thumb
 * or hdres; 0 for any other name. The start removes such files of dead
 * processes from the slot folder. */
unsigned long long savestate_temporary_owner(const char* name);

/* Tests: back to the unconfigured state of a new session. */
void savestate_slots_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
