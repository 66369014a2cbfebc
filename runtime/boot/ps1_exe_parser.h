// PS-X EXE files: a 2048-byte header followed by the program bytes, loaded
// into the console's main RAM as one image. Every operation reports problems
// through a caller-owned text and never throws for bad input.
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
    void set_word(size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
    uint32_t entry_pc() const { return word(0x10); }
    uint32_t initial_gp() const { return word(0x14); }
    uint32_t load_address() const { return word(0x18); }
    uint32_t text_size() const { return word(0x1C); }
    uint32_t data_address() const { return word(0x20); }
    uint32_t data_size() const { return word(0x24); }
    uint32_t bss_address() const { return word(0x28); }
    uint32_t bss_size() const { return word(0x2C); }
    uint32_t stack_base() const { return word(0x30); }
    uint32_t stack_size() const { return word(0x34); }
};

struct PS1Executable {
    PS1ExeHeader header;
    std::vector<uint8_t> program;  // exactly text_size bytes after a parse
    uint32_t analysis_guard_bytes = 0;

    // The whole executable: header, program bytes and the BSS against them.
    bool validate(std::string& error) const;
};

class PS1ExeParser {
public:
    // Reads and validates the file; empty with the reason in error on failure.
    static std::optional<PS1Executable> parse_file(const std::filesystem::path& path, std::string& error);
    static std::optional<PS1Executable> parse_buffer(const std::vector<uint8_t>& bytes, std::string& error);
    // True when the header can be loaded; may be true with a warning in error.
    static bool validate_header(const PS1ExeHeader& header, std::string& error);
};

// The analysis guard byte count the header announces ("TMRDGRD1" at 0x7E0,
// the count at 0x7E8), or 0.
uint32_t decode_analysis_guard_bytes(const PS1ExeHeader& header, uint32_t text_size);

// Reconciles a configured text size with the parsed executable, shortening
// it when the configured size is a page-aligned truncation.
bool apply_static_analysis_bound(PS1Executable& executable, uint32_t text_size, std::string& error);

// Main RAM in one of the three segments (KUSEG, KSEG0, KSEG1), within the
// 8 MiB window.
inline bool ps1_in_main_ram(uint32_t address) {
    const uint32_t seg = address & 0xE0000000u;
    return (seg == 0x00000000u || seg == 0x80000000u || seg == 0xA0000000u) && (address & 0x1F800000u) == 0;
}

}  // namespace Tamarind
