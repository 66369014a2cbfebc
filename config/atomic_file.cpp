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

}  // namespace psx
