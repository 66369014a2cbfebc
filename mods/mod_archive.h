// The ZIP side of package installation: the central directory's checked
// entries, unpacking them below a folder, and the DEFLATE decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

struct ZipEntry {
    std::string name;  // backslashes turned to slashes; a folder keeps its slash
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint32_t local_header_offset = 0;
    bool is_directory = false;
};

// The entries of an archive's central directory, every name safe, within
// the entry and size limits, with a manifest.toml at the root.
bool read_zip_directory(const std::vector<uint8_t>& archive, std::vector<ZipEntry>& entries, std::string* error);
// Writes every entry below destination, checking local headers, sizes and
// CRC-32; the first failure stops.
bool extract_zip(const std::vector<uint8_t>& archive, const std::vector<ZipEntry>& entries,
                 const std::filesystem::path& destination, std::string* error);
// One raw DEFLATE stream that must produce exactly expected bytes.
bool inflate_deflate(const uint8_t* data, size_t size, uint64_t expected, std::vector<uint8_t>& out);
// A version that is one plain path component: its pre-release holds only
// letters, digits, ".", "+" and "-".
bool safe_package_version(const std::string& version);

}  // namespace TamarindV4
