// A CHD (compressed hunks of data) version 5 file: header, hunk map, metadata
// chain and hunk reads through the CD codecs (cdzl, cdlz, cdfl, cdzs).
// Parent (delta) images are not supported. Every structure is checked
// against the file's size before use, so a damaged or truncated file gives an
// error text instead of a bad read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/disc/disc_file.h"

namespace PS1 {

class CdCodecSet;

inline constexpr uint32_t chd_tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

inline constexpr uint32_t kChdCodecCdZlib = chd_tag('c', 'd', 'z', 'l');
inline constexpr uint32_t kChdCodecCdLzma = chd_tag('c', 'd', 'l', 'z');
inline constexpr uint32_t kChdCodecCdFlac = chd_tag('c', 'd', 'f', 'l');
inline constexpr uint32_t kChdCodecCdZstd = chd_tag('c', 'd', 'z', 's');
inline constexpr uint32_t kChdMetaCdTrack2 = chd_tag('C', 'H', 'T', '2');
inline constexpr uint32_t kChdMetaCdTrack = chd_tag('C', 'H', 'T', 'R');
inline constexpr uint32_t kChdFrameBytes = 2448;  // 2352-byte sector + 96 bytes of sub-code

// Hunk map entry kinds of a compressed v5 map.
enum class ChdHunkKind : uint8_t {
    Codec0 = 0, Codec1 = 1, Codec2 = 2, Codec3 = 3,
    Uncompressed = 4, Self = 5, Parent = 6,
    // Only in the encoded map:
    RleSmall = 7, RleLarge = 8, Self0 = 9, Self1 = 10, ParentSelf = 11, Parent0 = 12, Parent1 = 13
};

// The CRC-16 that CHD uses for its map and hunks (polynomial 0x1021,
// initial value 0xFFFF, no reflection).
uint16_t chd_crc16(const uint8_t* data, size_t size);

class ChdFile {
public:
    ChdFile();
    ~ChdFile();
    ChdFile(const ChdFile&) = delete;
    ChdFile& operator=(const ChdFile&) = delete;

    bool Open(const std::string& path, std::string* error);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    uint32_t HunkBytes() const { return hunk_bytes_; }
    uint32_t UnitBytes() const { return unit_bytes_; }
    uint64_t LogicalBytes() const { return logical_bytes_; }
    uint32_t HunkCount() const { return hunk_count_; }
    uint32_t Compressor(int slot) const { return compressors_[slot & 3]; }

    enum class MetaResult { found, not_found, error };
    // The `index`-th metadata entry carrying `tag`, as text (at most 64 KiB).
    MetaResult FindMetadata(uint32_t tag, uint32_t index, std::string* out, std::string* error) const;

    // Decompresses hunk `hunk` into `out` (HunkBytes() bytes).
    bool ReadHunk(uint32_t hunk, uint8_t* out, std::string* error);

private:
    struct MapEntry {
        uint8_t kind;  // ChdHunkKind for compressed maps
        uint32_t length;
        uint64_t offset;
        uint16_t crc;
    };
    // [offset, offset + length) lies inside the file.
    bool FitsInFile(uint64_t offset, uint64_t length) const;
    bool DecodeCompressedMap(uint64_t map_offset, std::string* error);
    bool ReadUncompressedMap(uint64_t map_offset, std::string* error);
    bool ReadHunkAt(uint32_t hunk, uint8_t* out, int depth, std::string* error);
    bool ReadMetadataChain(std::string* error);

    struct MetaEntry {
        uint32_t tag;
        uint32_t length;
        uint64_t offset;  // of the entry's data
    };

    DiscFile file_;
    uint32_t compressors_[4] = {};
    uint64_t logical_bytes_ = 0;
    uint64_t meta_offset_ = 0;
    uint32_t hunk_bytes_ = 0;
    uint32_t unit_bytes_ = 0;
    uint32_t hunk_count_ = 0;
    bool compressed_ = false;
    std::vector<MapEntry> map_;
    std::vector<MetaEntry> meta_;
    std::vector<uint8_t> compressed_buffer_;
    std::unique_ptr<CdCodecSet> codecs_;
};

// FourCC text of a codec tag, for messages ("cdlz", or hex when unprintable).
std::string chd_tag_text(uint32_t tag);

}  // namespace PS1
