/* Advisory locks that several running programs take on one file or folder
 * to keep out of each other's way. The system drops a lock when its holder
 * ends, even in a crash or a kill, so a lock never outlives its process: a
 * lock that can be taken proves that no live process holds it. */
#ifndef TAMARIND_PLATFORM_FILE_LOCK_H
#define TAMARIND_PLATFORM_FILE_LOCK_H

#include <filesystem>

namespace Tamarind::platform {

enum class LockMode { shared, exclusive };

class PathLock {
public:
    PathLock() = default;
    ~PathLock() { unlock(); }
    PathLock(PathLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PathLock& operator=(PathLock&& other) noexcept;
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

    /* Locks the existing file or folder at path (a link is not followed).
     * With wait the call waits for other holders; without it, it answers
     * false at once when another holder's lock conflicts. False also when
     * path cannot be opened. A lock held before is released first. */
    bool lock(const std::filesystem::path& path, LockMode mode, bool wait);
    /* lock() for a file that its writers replace by a rename (handing their
     * lock to the new file first, see atomic_replace_file_locked): false too
     * when path no longer names the file that was locked and a few retries
     * did not catch up with the writer. */
    bool lock_current(const std::filesystem::path& path, LockMode mode, bool wait);
    /* Takes over an open descriptor whose lock the caller already holds;
     * a lock held before is released. */
    void adopt(int fd);
    void unlock();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace Tamarind::platform

#endif
