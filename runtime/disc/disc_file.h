// A read-only image file opened for positioned reads. Only regular files are
// accepted: a FIFO or device named by a cue sheet would block or read
// endlessly, and a directory has no sectors.
#pragma once

#include <cstdint>
#include <string>

namespace PS1 {

class DiscFile {
public:
    DiscFile() = default;
    ~DiscFile();
    DiscFile(DiscFile&& other) noexcept;
    DiscFile& operator=(DiscFile&& other) noexcept;
    DiscFile(const DiscFile&) = delete;
    DiscFile& operator=(const DiscFile&) = delete;

    // Opens `path` (UTF-8). On failure answers false and words the reason,
    // naming the file, in `error`.
    bool Open(const std::string& path, std::string* error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // Reads exactly `length` bytes at `offset`; false on any shortfall.
    bool ReadAt(uint64_t offset, void* out, size_t length) const;
    // Reads up to `length` bytes at `offset`; answers the count read.
    size_t ReadSome(uint64_t offset, void* out, size_t length) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace PS1
