// Donor media: files the player supplies from another product, read in their
// format's canonical byte layout and checked against the size and SHA-256
// a package declares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PS1 {
class ISOReader;
}

namespace TamarindV4 {

// Reads the medium at path ("file", "n64-rom", "psx-disc" or "psx-mode2")
// into out, verified by size and digest; false with the reason otherwise
// (out empty).
bool load_mod_media(const std::filesystem::path& path, const std::string& format, uint64_t size,
                    const std::string& sha256, std::shared_ptr<const std::vector<uint8_t>>& out, std::string* error);

// The 2048 user bytes of a data sector; throws std::runtime_error when the
// sector is no data sector or cannot be read.
void read_disc_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t* out);

// Files inside a loaded "psx-mode2" donor (2336-byte sectors).
struct ModMode2Disc {
    const uint8_t* data = nullptr;
    uint64_t size = 0;

    bool find(const std::string& path, uint32_t& lba, uint32_t& size) const;
    bool read(const std::string& path, std::vector<uint8_t>& out) const;
};

}  // namespace TamarindV4
