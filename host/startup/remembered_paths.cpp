#include "host/startup/remembered_paths.h"

#include "config/atomic_file.h"
#include "config/project_root.h"
#include "host/startup/runtime_paths.h"
#include "platform/regular_file.h"
#include "platform/utf8_text.h"

#include <cstdio>
#include <string>

namespace fs = std::filesystem;

fs::path sidecar_cfg_path(const char* argv0, const char* name) { return exe_dir_from_argv(argv0) / name; }

fs::path remembered_path_from_text(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.find('\0') != std::string_view::npos) return {};
    return Tamarind::platform::utf8_path(line);
}

fs::path read_cached_path(const char* argv0, const char* name) {
    std::string text, why;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    const fs::path file = sidecar_cfg_path(argv0, name);
    if (!Tamarind::platform::read_regular_file(file, text, &why, kRememberedPathMaxBytes, nullptr, &kind)) {
        // None kept is the usual case; anything else there is named, as a
        // damaged file is, and nothing is remembered from it.
        if (kind != Tamarind::platform::FileKind::missing) {
            std::fprintf(stderr, "tamarind: %s %s; nothing is remembered from it\n", file.string().c_str(), why.c_str());
        }
        return {};
    }
    const fs::path p = remembered_path_from_text(text);
    return p.empty() ? p : anchor_on_exe_dir(argv0, p);
}

bool write_cached_path(const char* argv0, const char* name, const fs::path& path) {
    const fs::path exe_dir = exe_dir_from_argv(argv0);
    const std::u8string u8 = TamarindV4::relative_to_folder(path, exe_dir, {}).generic_u8string();
    // The separator here is already "/"; a backslash is a file-name byte and
    // stays, or the line would name another file.
    std::string line(u8.begin(), u8.end());
    line += '\n';
    return psx::atomic_write_file(exe_dir / name, line, nullptr);
}
