#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace Tamarind::platform {

namespace {

constexpr int kNameAttempts = 32;
unsigned s_temp_seq = 0;
AtomicBeforeRenameHook s_before_rename = nullptr;

bool write_all(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

bool fail(AtomicWriteError* error, AtomicWriteError what) {
    if (error) *error = what;
    return false;
}

}  // namespace

void atomic_file_set_before_rename_hook(AtomicBeforeRenameHook hook) { s_before_rename = hook; }

bool atomic_replace_file(const std::filesystem::path& dest, std::span<const std::string_view> parts,
                         AtomicWriteError* error, unsigned mode) {
    if (error) *error = AtomicWriteError::none;
    if (dest.empty() || !dest.has_filename()) return fail(error, AtomicWriteError::no_filename);

    // A fresh name each time: a temporary file left by a crashed run (or by
    // anyone else) is never reused or truncated.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        tmp = dest.native() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++s_temp_seq);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(error, AtomicWriteError::temp_create);

    bool ok = true;
    for (std::string_view part : parts) {
        if (ok) ok = write_all(fd, part);
    }
    // The data must be on disk before the rename makes it the file's content.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(error, AtomicWriteError::temp_write);
    }
    if (s_before_rename) s_before_rename(tmp, dest);
    if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail(error, AtomicWriteError::replace);
    }
    // Make the rename itself durable; the content is already safe either way.
    std::filesystem::path dir = dest.parent_path();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace Tamarind::platform
