#include "runtime/disc/disc_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PS1 {

DiscFile::~DiscFile() { Close(); }

DiscFile::DiscFile(DiscFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
    other.size_ = 0;
}

DiscFile& DiscFile::operator=(DiscFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
        other.size_ = 0;
    }
    return *this;
}

bool DiscFile::Open(const std::string& path, std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = "\"" + path + "\": " + why;
        Close();
        return false;
    };
    // Non-blocking so that opening a FIFO cannot hang before we see what it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno == ENOENT ? "file not found" : std::string("cannot open: ") + std::strerror(errno));
    fd_ = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot examine: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size_ = uint64_t(st.st_size);
    return true;
}

void DiscFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

size_t DiscFile::ReadSome(uint64_t offset, void* out, size_t length) const {
    if (fd_ < 0 || !out) return 0;
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(out);
    while (done < length) {
        ssize_t n = ::pread(fd_, p + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool DiscFile::ReadAt(uint64_t offset, void* out, size_t length) const {
    if (offset > size_ || length > size_ - offset) return false;
    return ReadSome(offset, out, length) == length;
}

}  // namespace PS1
