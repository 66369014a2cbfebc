// The PS-X EXE reader in the form the game configuration needs: open, size
// and header checks. BSS checks and the analysis guard come with the loader.
#include "runtime/boot/ps1_exe_parser.h"

#include <fmt/format.h>

#include <fstream>

namespace Tamarind {

namespace {

bool in_main_ram(uint32_t a) {
    const uint32_t seg = a & 0xE0000000u;
    return (seg == 0x00000000u || seg == 0x80000000u || seg == 0xA0000000u) && (a & 0x1F800000u) == 0;
}

const char* segment_name(uint32_t a) {
    switch (a & 0xE0000000u) {
        case 0x00000000u: return "KUSEG";
        case 0x80000000u: return "KSEG0";
        case 0xA0000000u: return "KSEG1";
        default: return "other";
    }
}

}  // namespace

bool PS1ExeParser::validate_header(const PS1ExeHeader& h, std::string& error) {
    if (std::memcmp(h.bytes.data(), "PS-X EXE", 8) != 0) {
        error = fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{}'",
                            std::string(reinterpret_cast<const char*>(h.bytes.data()), 8).c_str());
        return false;
    }
    const uint32_t load = h.load_address(), size = h.text_size(), entry = h.entry_pc();
    if (!in_main_ram(load)) {
        error = fmt::format("Invalid load address 0x{:08X}. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
                            "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF",
                            load);
        return false;
    }
    if (size == 0) {
        error = "Invalid file size: 0 bytes";
        return false;
    }
    if (size > 0x800000u) {
        error = fmt::format("Suspicious file size: {} bytes (> 8 MiB main-RAM window)", size);
        return false;
    }
    if (uint64_t(load & 0x1FFFFFFFu) + size > 0x800000u) {
        error = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x{:08X})", load,
                            uint64_t(load) + size, (load & 0xE0000000u) + 0x800000u);
        return false;
    }
    if (!in_main_ram(entry)) {
        error = fmt::format("Invalid entry point 0x{:08X}. Must be in main RAM (KUSEG, KSEG0 or KSEG1)", entry);
        return false;
    }
    if ((entry & 0xE0000000u) != (load & 0xE0000000u)) {
        error = fmt::format("Entry point 0x{:08X} ({}) and load address 0x{:08X} ({}) are in different segments; an "
                            "image has one link segment",
                            entry, segment_name(entry), load, segment_name(load));
        return false;
    }
    if (entry < load || uint64_t(entry) >= uint64_t(load) + size) {
        error = fmt::format("Warning: Entry point 0x{:08X} is outside loaded range [0x{:08X}, 0x{:08X}). This may "
                            "indicate overlay-based loading.",
                            entry, load, uint64_t(load) + size);
    }
    return true;
}

std::optional<PS1Executable> PS1ExeParser::parse_buffer(const std::vector<uint8_t>& bytes, std::string& error) {
    if (bytes.size() < 2052) {
        error = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", bytes.size());
        return std::nullopt;
    }
    PS1Executable exe;
    std::memcpy(exe.header.bytes.data(), bytes.data(), 2048);
    if (!validate_header(exe.header, error)) return std::nullopt;
    const uint64_t total = 2048ull + exe.header.text_size();
    if (bytes.size() < total) {
        error = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), got {}", total,
                            exe.header.text_size(), bytes.size());
        return std::nullopt;
    }
    exe.program.assign(bytes.begin() + 2048, bytes.begin() + std::ptrdiff_t(total));
    return exe;
}

std::optional<PS1Executable> PS1ExeParser::parse_file(const std::filesystem::path& path, std::string& error) {
    // A folder or device opens as a stream too; only a regular file has a size.
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) {
        error = fmt::format("Failed to open file: {}", path.string());
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size < 2052) {
        error = fmt::format("File too small: {} bytes (minimum 2052 bytes)", size < 0 ? 0 : size);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "Failed to read file";
        return std::nullopt;
    }
    return parse_buffer(bytes, error);
}

}  // namespace Tamarind
