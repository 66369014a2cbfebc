#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamarind::platform {

PathLock& PathLock::operator=(PathLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool PathLock::lock(const std::filesystem::path& path, LockMode mode, bool wait) {
    unlock();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const int op = (mode == LockMode::shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
    int r;
    do {
        r = ::flock(fd, op);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool PathLock::lock_current(const std::filesystem::path& path, LockMode mode, bool wait) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!lock(path, mode, wait)) return false;
        struct stat held_st, named;
        if (::fstat(fd_, &held_st) == 0 && ::lstat(path.c_str(), &named) == 0 && held_st.st_dev == named.st_dev &&
            held_st.st_ino == named.st_ino) {
            return true;
        }
        unlock();  // locked a file that was replaced meanwhile: its successor holds the lock now
    }
    return false;
}

void PathLock::adopt(int fd) {
    unlock();
    fd_ = fd;
}

void PathLock::unlock() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the descriptor drops its lock
    fd_ = -1;
}

}  // namespace Tamarind::platform
