#include "platform/atomic_file.h"

#include "platform/file_lock.h"
#include "platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamarind::platform {

namespace {

constexpr int kNameAttempts = 32;
unsigned s_temp_seq = 0;
AtomicBeforeRenameHook s_before_rename = nullptr;
bool s_fail_sync = false;

// The names of this process's temporary files between their creation and
// their rename or removal, so that a sweep in this process never takes one
// from a write (the pid and the sequence number make each name unique).
std::mutex& in_flight_mutex() {
    static std::mutex* m = new std::mutex;  // never destroyed: writes may run during exit
    return *m;
}
std::set<std::string>& in_flight() {
    static std::set<std::string>* s = new std::set<std::string>;
    return *s;
}

// The pid of a name "<prefix><pid>.<n>", or 0 when the rest after prefix is
// not two runs of digits with one dot between.
unsigned long long temp_owner(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t i = prefix.size();
    unsigned long long pid = 0;
    const size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 19) pid = pid * 10 + unsigned(name[i++] - '0');
    if (i == digits || i >= name.size() || name[i] != '.') return 0;
    const size_t counter = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    return i == counter || i != name.size() ? 0 : pid;
}

bool owned_by_live_process(unsigned long long pid, const std::string& name) {
    if (pid == static_cast<unsigned long long>(::getpid())) {
        std::lock_guard<std::mutex> lock(in_flight_mutex());
        return in_flight().count(name) != 0;
    }
    return temp_owner_may_be_running(pid);
}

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

// Moves from onto to unless to exists: 0, or the errno of the failure
// (EEXIST when to is taken). The kernel's no-replace rename where the file
// system has it, else a hard link (which never replaces either) and the
// removal of the old name.
int move_without_replacing(const std::string& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

bool fail(AtomicWriteError* error, AtomicWriteError what) {
    if (error) *error = what;
    return false;
}

}  // namespace

bool sync_file(int fd) { return fd >= 0 && ::fsync(fd) == 0 && !s_fail_sync; }

void sync_folder_of(const std::filesystem::path& moved) {
    const std::filesystem::path dir = moved.parent_path();
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool temp_owner_may_be_running(unsigned long long pid) {
    if (pid == static_cast<unsigned long long>(::getpid())) return true;
    // A pid we may not signal belongs to a live process too.
    return pid > 0x7fffffffULL || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void atomic_file_set_before_rename_hook(AtomicBeforeRenameHook hook) { s_before_rename = hook; }
void atomic_file_fail_sync_for_test(bool fail) { s_fail_sync = fail; }

namespace {

// The temporary file of dest opened and the parts written to it; false
// (with the step named and the temporary file removed) when that failed.
bool write_temporary(AtomicFileWriter& writer, const std::filesystem::path& dest,
                     std::span<const std::string_view> parts, unsigned mode, AtomicWriteError* error) {
    if (error) *error = AtomicWriteError::none;
    if (dest.empty() || !dest.has_filename()) return fail(error, AtomicWriteError::no_filename);
    if (!writer.open(dest, mode)) return fail(error, AtomicWriteError::temp_create);
    bool ok = true;
    for (std::string_view part : parts) {
        if (ok) ok = write_all(writer.fd(), part);
    }
    if (ok) return true;
    const int saved = errno;  // the caller may name the cause (a full disk)
    writer.abandon();
    errno = saved;
    return fail(error, AtomicWriteError::temp_write);
}

}  // namespace

bool atomic_replace_file(const std::filesystem::path& dest, std::span<const std::string_view> parts,
                         AtomicWriteError* error, unsigned mode) {
    AtomicFileWriter writer;
    return write_temporary(writer, dest, parts, mode, error) && writer.commit(error);
}

bool atomic_replace_file_locked(const std::filesystem::path& dest, std::span<const std::string_view> parts,
                                AtomicWriteError* error, unsigned mode, PathLock& lock, bool replace) {
    AtomicFileWriter writer;
    if (!write_temporary(writer, dest, parts, mode, error)) return false;
    // A second descriptor of the same open file keeps its lock after the
    // writer closes its own.
    const int held = ::fcntl(writer.fd(), F_DUPFD_CLOEXEC, 0);
    if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) {
        if (held >= 0) ::close(held);
        writer.abandon();
        return fail(error, AtomicWriteError::temp_write);
    }
    if (!(replace ? writer.commit(error) : writer.commit_new(error))) {
        ::close(held);
        return false;
    }
    lock.adopt(held);
    return true;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

namespace {

// A file that is replaced keeps the permissions its owner narrowed it to: the
// new content is never open to more people than the old one was. A link at
// dest is replaced itself, so only a regular file counts.
void narrow_to_replaced(int fd, const std::filesystem::path& dest) {
    struct stat old_file {};
    struct stat fresh {};
    if (::lstat(dest.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode) || ::fstat(fd, &fresh) != 0) return;
    const mode_t narrowed = fresh.st_mode & old_file.st_mode & 0777;
    if (narrowed != (fresh.st_mode & 0777)) ::fchmod(fd, narrowed);
}

}  // namespace

bool AtomicFileWriter::open(const std::filesystem::path& dest, unsigned mode) {
    if (fd_ >= 0 || dest.empty() || !dest.has_filename()) return false;
    // A fresh name each time: a temporary file left by a crashed run (or by
    // anyone else) is never reused or truncated.
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string tmp = dest.native() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++s_temp_seq);
        const std::string name = std::filesystem::path(tmp).filename().native();
        {
            std::lock_guard<std::mutex> lock(in_flight_mutex());
            in_flight().insert(name);
        }
        fd_ = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            narrow_to_replaced(fd_, dest);
            temp_ = std::move(tmp);
            dest_ = dest;
            return true;
        }
        const int saved = errno;
        {
            std::lock_guard<std::mutex> lock(in_flight_mutex());
            in_flight().erase(name);
        }
        if (saved != EEXIST) break;
    }
    return false;
}

FILE* AtomicFileWriter::stream() {
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

bool AtomicFileWriter::commit(AtomicWriteError* error, bool sync) { return finish(error, sync, true); }

bool AtomicFileWriter::commit_new(AtomicWriteError* error) { return finish(error, true, false); }

bool AtomicFileWriter::finish(AtomicWriteError* error, bool sync, bool replace) {
    if (error) *error = AtomicWriteError::none;
    if (fd_ < 0) return fail(error, AtomicWriteError::temp_create);
    bool ok = !stream_ || (std::fflush(stream_) == 0 && !std::ferror(stream_));
    // The data must be on disk before the rename makes it the file's content.
    if (ok && sync) ok = ::fsync(fd_) == 0 && !s_fail_sync;
    if ((stream_ ? std::fclose(stream_) : ::close(fd_)) != 0) ok = false;
    stream_ = nullptr;
    fd_ = -1;
    if (!ok) {
        abandon();
        return fail(error, AtomicWriteError::temp_write);
    }
    if (s_before_rename) s_before_rename(temp_, dest_);
    const int moved = replace ? (std::rename(temp_.c_str(), dest_.c_str()) == 0 ? 0 : errno)
                              : move_without_replacing(temp_, dest_);
    if (moved != 0) {
        abandon();
        return fail(error, moved == EEXIST ? AtomicWriteError::dest_exists : AtomicWriteError::replace);
    }
    // Make the rename itself durable; the content is already safe either way.
    if (sync) sync_folder_of(dest_);
    const std::string name = std::filesystem::path(temp_).filename().native();
    std::lock_guard<std::mutex> lock(in_flight_mutex());
    in_flight().erase(name);
    temp_.clear();
    return true;
}

void AtomicFileWriter::abandon() {
    if (stream_) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (temp_.empty()) return;
    ::unlink(temp_.c_str());
    const std::string name = std::filesystem::path(temp_).filename().native();
    std::lock_guard<std::mutex> lock(in_flight_mutex());
    in_flight().erase(name);
    temp_.clear();
}

namespace {

// Removes the entries of folder (empty: the working folder) whose name is
// "<final name>.tmp.<pid>.<n>" for a final name that final_ok accepts (given
// the name with the ".tmp." tail cut off), under the rules of
// atomic_file_clear_stale.
template <class FinalOk>
size_t clear_stale(const std::filesystem::path& folder, FinalOk final_ok) {
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        size_t at = name.rfind(".tmp.");
        if (at == std::string::npos || at == 0 || !final_ok(std::string_view(name).substr(0, at))) continue;
        const unsigned long long pid = temp_owner(name, name.substr(0, at + 5));
        if (pid == 0) continue;
        const std::string path = (folder / name).native();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (owned_by_live_process(pid, name)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace

size_t atomic_file_clear_stale(const std::filesystem::path& dest) {
    if (dest.empty() || !dest.has_filename()) return 0;
    const std::string final_name = dest.filename().native();
    return clear_stale(dest.parent_path(), [&](std::string_view name) { return name == final_name; });
}

size_t atomic_file_clear_stale_in(const std::filesystem::path& dir, std::string_view suffix) {
    return clear_stale(dir, [&](std::string_view name) { return name.size() > suffix.size() && name.ends_with(suffix); });
}

}  // namespace Tamarind::platform

extern "C" int psx_file_replace(const char* path, const void* data, size_t size) {
    if (!path || !path[0] || (!data && size)) return 0;
    Tamarind::platform::AtomicFileWriter writer;
    if (!writer.open(path, 0644)) return 0;
    const char* p = static_cast<const char*>(data);
    for (size_t left = size; left;) {
        const ssize_t n = ::write(writer.fd(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;  // the writer removes its temporary file
        p += n;
        left -= static_cast<size_t>(n);
    }
    return writer.commit(nullptr, false) ? 1 : 0;
}

extern "C" size_t psx_file_clear_stale(const char* folder, const char* suffix) {
    if (!folder || !folder[0] || !suffix || !suffix[0]) return 0;
    return Tamarind::platform::atomic_file_clear_stale_in(folder, suffix);
}
