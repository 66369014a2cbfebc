// How configuration values and command-line arguments name files: the
// host's absolute-path rule, which also accepts the Windows forms shared
// files may hold, and resolution against a base folder.
#pragma once

#include <filesystem>
#include <system_error>

namespace TamarindV4 {

// True for a path that is absolute under the host's rule (a POSIX path
// starting at "/"), and also for the Windows drive ("C:\x", "C:/x") and
// network ("\\server\share") forms, which may appear in shared files.
bool host_path_is_absolute(const std::filesystem::path& p);

// p itself when host-absolute (ec cleared), else the file system's absolute
// form of p against the working directory (ec set on failure).
std::filesystem::path host_absolute(const std::filesystem::path& p, std::error_code& ec);

// p when host-absolute, else base joined with p, made absolute. A failure of
// the absolute-path conversion throws std::filesystem::filesystem_error.
std::filesystem::path host_resolve(const std::filesystem::path& base, const std::filesystem::path& p);

// True when anything (file, folder, even a dangling link) sits at p; errors
// count as nothing there.
bool path_entry_exists(const std::filesystem::path& p);

// p lexically normal and without a trailing separator, so parent walks and
// comparisons see one spelling of each folder.
std::filesystem::path normal_folder(const std::filesystem::path& p);

}  // namespace TamarindV4
