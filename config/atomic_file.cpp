#include "config/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace psx {

namespace {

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

void set_error(std::string* error, const char* text) {
    if (error) *error = text;
}

}  // namespace

bool atomic_write_file(const std::filesystem::path& dest, std::string_view content, std::string* error) {
    if (dest.empty() || !dest.has_filename()) {
        set_error(error, "destination has no filename");
        return false;
    }
    const std::string tmp = dest.native() + "." + std::to_string(::getpid()) + ".tmp";

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) ok = write_all(fd, content);
    // The data must be on disk before the rename makes it the file's content.
    if (ok) ok = ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        set_error(error, "temporary write failed");
        return false;
    }
    if (std::rename(tmp.c_str(), dest.c_str()) != 0) {
        ::unlink(tmp.c_str());
        set_error(error, "atomic replace failed");
        return false;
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

}  // namespace psx
