#include "platform/regular_file.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamarind::platform {

namespace {

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISFIFO(mode)) return FileKind::pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

const char* sentence_of(FileKind k) {
    switch (k) {
    case FileKind::folder: return "is a folder, not a file";
    case FileKind::pipe: return "is a named pipe, not a file";
    case FileKind::device: return "is a device, not a file";
    case FileKind::socket: return "is a socket, not a file";
    default: return "is not a regular file";
    }
}

void set(std::string* why, FileKind* kind, FileKind k, const std::string& text) {
    if (kind) *kind = k;
    if (why) *why = text;
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, std::string* why, FileKind* kind, uint64_t* size) {
    if (path.empty()) {
        set(why, kind, FileKind::missing, "could not be opened: no path was given");
        return -1;
    }
    // O_NONBLOCK makes the open of a pipe or a device return at once; the
    // type is then judged on the opened object itself, so nothing can be
    // swapped in between a check and the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        set(why, kind, e == ENOENT || e == ENOTDIR ? FileKind::missing : FileKind::unreadable,
            std::string("could not be opened: ") + std::strerror(e));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        set(why, kind, FileKind::unreadable, std::string("could not be opened: ") + std::strerror(e));
        return -1;
    }
    const FileKind k = kind_of(st.st_mode);
    if (k != FileKind::regular) {
        ::close(fd);
        set(why, kind, k, sentence_of(k));
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (kind) *kind = FileKind::regular;
    if (size) *size = uint64_t(st.st_size);
    return fd;
}

std::FILE* open_regular_stream(const std::filesystem::path& path, std::string* why, FileKind* kind, uint64_t* size) {
    const int fd = open_regular_file(path, why, kind, size);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        set(why, kind, FileKind::unreadable, std::string("could not be opened: ") + std::strerror(e));
    }
    return f;
}

namespace {

template <class Bytes>
bool read_whole(const std::filesystem::path& path, Bytes& out, std::string* why, uint64_t max_bytes, uint64_t* size_out,
                FileKind* kind) {
    out.clear();
    uint64_t size = 0;
    const int fd = open_regular_file(path, why, kind, &size);
    if (fd < 0) return false;
    if (size_out) *size_out = size;
    if (size > max_bytes) {
        ::close(fd);
        if (why) *why = "is larger than " + std::to_string(max_bytes) + " bytes";
        return false;
    }
    out.resize(size_t(size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : 0;
            ::close(fd);
            out.clear();
            if (why) *why = e ? std::string("could not be read: ") + std::strerror(e) : "could not be read whole";
            return false;
        }
        got += size_t(n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool read_regular_file(const std::filesystem::path& path, std::string& out, std::string* why, uint64_t max_bytes,
                       uint64_t* size_out, FileKind* kind) {
    return read_whole(path, out, why, max_bytes, size_out, kind);
}

bool read_regular_file(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string* why,
                       uint64_t max_bytes, uint64_t* size_out, FileKind* kind) {
    return read_whole(path, out, why, max_bytes, size_out, kind);
}

bool is_openable_regular_file(const std::filesystem::path& path, std::string* why) {
    const int fd = open_regular_file(path, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace Tamarind::platform

extern "C" std::FILE* psx_file_open_read(const char* path, char* why, size_t why_cap) {
    std::string reason;
    std::FILE* f = Tamarind::platform::open_regular_stream(path ? path : "", &reason);
    if (!f && why && why_cap > 0) std::snprintf(why, why_cap, "%s", reason.c_str());
    return f;
}
