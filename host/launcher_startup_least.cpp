// Smallest forms of the start-up functions in launcher_startup_seams.h.
#include "host/launcher_startup_seams.h"

#include "config/atomic_file.h"
#include "host/runtime_paths.h"
#include "runtime/disc/disc_path.h"

namespace fs = std::filesystem;

const char* psx_expected_bios_label() { return ".BIN"; }

fs::path normalize_disc_path_for_launch(const fs::path& path) {
    if (path.empty()) return path;
    return TamarindV4::resolve_disc_path(path).mount_path;
}

bool write_cached_path(const char* argv0, const char* name, const fs::path& path) {
    std::string line = path.generic_string();
    line += '\n';
    return psx::atomic_write_file(exe_dir_from_argv(argv0) / name, line, nullptr);
}
