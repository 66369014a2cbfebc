// Whether the toolchain found can really build: its version against the
// required minimum, its tools run, and a one-line program compiles and
// links. Packs that fail are remembered for the process and skipped; what
// can be mended without a download (a pack an interrupted install set aside,
// a "latest" link to nothing) is mended, and the player gets a one-line note.
#pragma once

#include <string>

extern const char* g_tc_check_step;
extern std::string g_tc_repair_note;
extern int g_tc_aside_error;

// The "version" value of a version file's text, read by key search (no JSON
// parser): the characters after the first quote that follows "version", up to
// the next quote. `limit` bounds what is kept.
std::string toolchain_version_from_text(const std::string& text, size_t limit = 63);
// The version of the pack root's "nimbrel-toolchain.json"; empty when none.
std::string toolchain_pack_version(const std::string& pack_root, size_t max_bytes = 4095);
int version_cmp(const char* a, const char* b);
// False when NIMBREL_TOOLCHAIN_MIN_VERSION switches the check off.
bool toolchain_min_check_on();
std::string toolchain_min_version();
bool active_toolchain_meets_min();
bool cmake_path_runs(const std::string& program);
bool toolchain_bin_is_healthy(const std::string& bin);
bool host_portable_cmake_ready();
// Adds a bin folder that failed with `step` (at most eight are kept).
void toolchain_reject_bin(const std::string& bin, const char* step);

bool set_dir_aside(const std::string& path, std::string& out);
// 0: not a set-aside folder of an ended owner; 1: its former name is free;
// 2: its former name exists again. `out` gets the former path.
int aside_entry_fate(const std::string& base, const std::string& name, std::string& out);
void toolchain_put_back_set_aside();
// Makes `link` a symbolic link to `target` (a folder that already holds a
// working pack is left as it is).
bool junction_dir(const std::string& link, const std::string& target);
// Where no link can be made (a file system without them): `pointer`, which
// must not exist yet, becomes a copy of the pack at `root`; true once the
// copy is a pack root.
bool copy_pack_into(const std::string& root, const std::string& pointer);
// Links (or, where no link can be made, copies) a pack the old "tamarind"
// cache holds to the shared cache's "latest" when the shared cache has none.
void migrate_legacy_tamarind_toolchain();
void heal_broken_toolchain_pointers();
bool activate_installed_pack_root(const std::string& dir);
bool host_toolchain_is_ready();
const char* host_toolchain_repair_note();
