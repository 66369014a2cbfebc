// What the fuzz targets share: a private folder per process for the files a
// reader opens, a cursor over the input bytes, and the reads that exercise a
// mounted disc image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace PS1 {
class ISOReader;
}

namespace Tamarind::fuzz {

// The process's own folder, made on first use and removed at exit.
const std::filesystem::path& scratch();
// Writes bytes to scratch()/name and answers the path.
std::filesystem::path put(const std::string& name, const uint8_t* data, size_t size);
std::filesystem::path put(const std::string& name, const std::string& text);

// Reads values off the front of the input; past its end every value is 0.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    // Copies n bytes (zeros past the end).
    void bytes(void* out, size_t n);
    size_t left() const { return size_ - pos_; }
    const uint8_t* here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Two small track files in scratch() for cue sheets to name, made once:
// "data.bin" (24 raw Mode 2 sectors) and "audio.bin" (12 audio sectors).
void put_track_files();

// A target over several related readers: the first byte picks one (modulo
// the count), the rest is its input. False for an empty input.
struct Pick {
    unsigned choice = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
bool pick(const uint8_t* data, size_t size, unsigned choices, Pick& out);

// The whole runtime reset on the first call; on later ones only the
// interrupt controller and the clock (a whole reset clears far more memory
// than an input takes to run). True on the first call.
bool reset_core_once();

// A block the device accepted, written back, is accepted again and writes
// back unchanged; otherwise the run stops naming the first byte that moved.
void expect_settled(const char* device, size_t bytes, const std::function<void(uint8_t*)>& write,
                    const std::function<bool(const uint8_t*, size_t)>& read);

// Everything a disc's users read from a mounted image: the track table, the
// sectors at both ends and at every track boundary, sub-channel Q, the file
// system (listings one level deep, SYSTEM.CNF and the files it lists) and the
// table-of-contents fingerprint. Bounded: a few dozen sectors per image.
void read_around(PS1::ISOReader& reader);

}  // namespace Tamarind::fuzz
