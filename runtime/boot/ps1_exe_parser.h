// PS-X EXE files: a 2048-byte header followed by the program bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tamarind {

struct PS1ExeHeader {
    std::array<uint8_t, 2048> bytes{};

    uint32_t word(size_t offset) const {
        uint32_t w = 0;
        std::memcpy(&w, bytes.data() + offset, 4);  // little-endian host
        return w;
    }
    uint32_t entry_pc() const { return word(0x10); }
    uint32_t load_address() const { return word(0x18); }
    uint32_t text_size() const { return word(0x1C); }
};

struct PS1Executable {
    PS1ExeHeader header;
    std::vector<uint8_t> program;
    uint32_t analysis_guard_bytes = 0;
};

class PS1ExeParser {
public:
    // Reads and validates the file; empty with the reason in error on failure.
    static std::optional<PS1Executable> parse_file(const std::filesystem::path& path, std::string& error);
    static std::optional<PS1Executable> parse_buffer(const std::vector<uint8_t>& bytes, std::string& error);
    static bool validate_header(const PS1ExeHeader& header, std::string& error);
};

}  // namespace Tamarind
