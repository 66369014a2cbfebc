#include "config/atomic_file.h"

#include "platform/atomic_file.h"

namespace psx {

bool atomic_write_file(const std::filesystem::path& dest, std::string_view content, std::string* error) {
    using Tamarind::platform::AtomicWriteError;
    AtomicWriteError why = AtomicWriteError::none;
    const std::string_view parts[] = {content};
    if (Tamarind::platform::atomic_replace_file(dest, parts, &why)) return true;
    if (error) {
        switch (why) {
        case AtomicWriteError::no_filename: *error = "destination has no filename"; break;
        case AtomicWriteError::replace: *error = "atomic replace failed"; break;
        default: *error = "temporary write failed"; break;
        }
    }
    return false;
}

std::filesystem::path link_target(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return p;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) return {};
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return {};
}

}  // namespace psx
