// The player's setup choices remembered in small text files (rom.cfg,
// disc.cfg, bios.cfg) for the next start, the host's own disc and BIOS
// resolution and a rebuilt program; identification of cartridge-style
// content by its digests; and the small file operations the launcher's
// services share. Launcher thread only.
#pragma once

#include "launcher/model/c_api.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdint>

struct LauncherModel;

extern "C" {

// ---- Texts ----
// Copies at most capacity - 1 bytes and terminates (nothing for capacity 0).
void safe_copy(char* destination, size_t capacity, const char* source);
// Appends formatted text when a byte is free; the new length (the old one
// when full).
size_t lm_appendf(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Equality with A-Z folded; false when a is null (config has its own
// lps_streq_ci, a different test).
bool lm_streq_ci(const char* a, const char* b);

// The text, or the fallback when it is null or empty.
const char* lm_text_or(const char* text, const char* fallback);

// What a path longer than the system takes is refused with.
extern const char kLmPathTooLong[];

// ---- Files ----
// A file the player or a remembered setting names, opened for reading:
// only a regular file, and never with an open or a first read that can
// block (a named pipe or a device under a disc's name would hang the
// launcher). Null when it is anything else or cannot be opened.
FILE* lm_open_for_reading(const char* path);
// Whether the file opens for reading as above.
bool lm_file_opens(const char* path);
// The first line (CR and LF stripped) of a file; true when it is not empty.
bool lm_read_first_line(const char* path, char out[RECOMP_LAUNCHER_PATH_BYTES]);
// "folder/name", or the name itself when it holds a separator or a drive,
// or the folder is empty; true when written whole.
bool lm_cache_candidate_path(const char* folder, const char* name, char* out, size_t capacity);
// Whether the file names (after the last separator) match, case folded.
bool lm_same_cache_name(const char* a, const char* b);
// Writes "value\n" into folder/name (replacing it whole), or deletes the
// file for a null or empty value.
void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* value);
// The whole file in a new malloc block (one byte for an empty file).
bool lm_read_whole_file(const char* path, uint8_t** data, size_t* size);
void lm_remove_utf8(const char* path);
// Copies source into destination in 8 KiB blocks and closes both; true
// when every block was written and both closed cleanly.
bool lm_copy_open_files(FILE* source, FILE* destination);
// Copies source (closed here, also on failure) into a new file moved over
// backup, so that a link at backup's name is replaced, never written
// through; false when any step fails, and backup then stays as it was.
bool lm_copy_to_backup(FILE* source, const char* backup);
// Replaces destination with a copy of source through "destination.import.tmp"
// (created exclusively), keeping the old file as "destination.bak"; true
// when the copy took the destination's place.
bool lm_import_file_atomic(const char* source, const char* destination);

// ---- Setup files ----
// Writes rom.cfg, disc.cfg and bios.cfg beside the program and beside a
// rebuilt program, then tells the host. Never in the working folder: that
// may be any folder of the player's.
void lm_persist_setup_sidecars(LauncherModel* model);
// Remembers a verified cartridge content path (never on disc platforms).
void lm_persist_cart_rom(LauncherModel* model);
// The remembered path from the file name, taken as it is and then beside
// the program; out holds RECOMP_LAUNCHER_PATH_BYTES bytes.
bool lm_try_cached_rom_name(const char* name, char* out);

// ---- Cartridge content identification ----
void lm_identify_rom(LauncherModel* model, const uint8_t* data, size_t size);
// What the build needs, for the identification texts (640 bytes).
void lm_rom_requirement(const LauncherModel* model, char* out, size_t capacity);

// The program's own folder (null: the running executable's); for tests.
void launcher_setup_files_set_program_folder(const char* folder);
// The program's folder without a trailing separator; empty when unknown.
const char* launcher_program_folder(void);

}  // extern "C"
