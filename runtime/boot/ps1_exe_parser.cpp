// The PS-X EXE reader: header, program bytes, BSS and the analysis guard.
#include "runtime/boot/ps1_exe_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/utf8_text.h"

namespace Tamarind {

namespace {

constexpr uint32_t kHeaderBytes = 2048;
constexpr uint32_t kMinimumFile = kHeaderBytes + 4;
constexpr uint32_t kRamWindow = 0x800000u;

const char* segment_name(uint32_t a) {
    switch (a & 0xE0000000u) {
        case 0x00000000u: return "KUSEG";
        case 0x80000000u: return "KSEG0";
        case 0xA0000000u: return "KSEG1";
        default: return "other";
    }
}

// The header's first bytes as a NUL-terminated text of at most eight
// characters.
std::string magic_text(const PS1ExeHeader& h) {
    const char* p = reinterpret_cast<const char*>(h.bytes.data());
    return std::string(p, strnlen(p, 8));
}

}  // namespace

bool PS1ExeParser::validate_header(const PS1ExeHeader& h, std::string& error) {
    if (std::memcmp(h.bytes.data(), "PS-X EXE", 8) != 0) {
        error = fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{}'", magic_text(h));
        return false;
    }
    const uint32_t load = h.load_address(), size = h.text_size(), entry = h.entry_pc();
    if (!ps1_in_main_ram(load)) {
        error = fmt::format("Invalid load address 0x{:08X}. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
                            "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF",
                            load);
        return false;
    }
    if (size == 0) {
        error = "Invalid file size: 0 bytes";
        return false;
    }
    if (size > kRamWindow) {
        error = fmt::format("Suspicious file size: {} bytes (> 8 MiB main-RAM window)", size);
        return false;
    }
    if (uint64_t(load & 0x1FFFFFFFu) + size > kRamWindow) {
        error = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x{:08X})", load,
                            uint64_t(load) + size, (load & 0xE0000000u) + kRamWindow);
        return false;
    }
    if (!ps1_in_main_ram(entry)) {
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

bool PS1Executable::validate(std::string& error) const {
    if (!PS1ExeParser::validate_header(header, error)) return false;
    const uint32_t size = header.text_size(), load = header.load_address();
    if (program.size() != size) {
        error = fmt::format("Code data size mismatch: header specifies {} bytes, got {}", size, program.size());
        return false;
    }
    const uint32_t bss = header.bss_address(), bss_size = header.bss_size();
    const uint32_t bss_off = bss & 0x1FFFFFFFu, code_end_off = (load + size) & 0x1FFFFFFFu;
    if (bss_size == 0 || bss_off >= code_end_off) return true;
    const uint32_t load_off = load & 0x1FFFFFFFu;
    if (bss_off < load_off) {
        error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) begins before code [0x{:08X}, 0x{:08X})", bss,
                            bss + bss_size, load, load + size);
        return false;
    }
    for (size_t i = bss_off - load_off; i < program.size(); ++i) {
        if (program[i] != 0) {
            error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) overlaps non-zero code/data [0x{:08X}, 0x{:08X})",
                                bss, bss + bss_size, load, load + size);
            return false;
        }
    }
    return true;
}

namespace {

// The image from its first `have` bytes, for a file of `on_disc` bytes: the
// file reader keeps only as many bytes as a header can declare, and the
// messages still give the file's own size.
std::optional<PS1Executable> parse_image(const uint8_t* data, uint64_t have, uint64_t on_disc, std::string& error) {
    PS1Executable exe;
    std::memcpy(exe.header.bytes.data(), data, kHeaderBytes);
    if (!PS1ExeParser::validate_header(exe.header, error)) return std::nullopt;
    const uint32_t size = exe.header.text_size();
    const uint64_t total = uint64_t(kHeaderBytes) + size;
    if (have < total) {
        error = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), got {}", total, size,
                            on_disc);
        return std::nullopt;
    }
    if (on_disc > total) {
        std::fprintf(stderr,
                     "tamarind: PS-X EXE is %llu bytes on disc; header declares %llu (2048 + %u). Using the "
                     "header-declared program length and ignoring %llu trailing bytes.\n",
                     static_cast<unsigned long long>(on_disc), static_cast<unsigned long long>(total), size,
                     static_cast<unsigned long long>(on_disc - total));
    }
    exe.program.assign(data + kHeaderBytes, data + total);
    exe.analysis_guard_bytes = decode_analysis_guard_bytes(exe.header, size);
    if (!exe.validate(error)) return std::nullopt;
    return exe;
}

}  // namespace

std::optional<PS1Executable> PS1ExeParser::parse_buffer(const std::vector<uint8_t>& bytes, std::string& error) {
    if (bytes.size() < kMinimumFile) {
        error = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", bytes.size());
        return std::nullopt;
    }
    return parse_image(bytes.data(), bytes.size(), bytes.size(), error);
}

std::optional<PS1Executable> PS1ExeParser::parse_file(const std::filesystem::path& path, std::string& error) {
    // A folder or device opens as a stream too; only a regular file has a size.
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) {
        error = fmt::format("Failed to open file: {}", platform::path_utf8(path));
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size < kMinimumFile) {
        error = fmt::format("File too small: {} bytes (minimum 2052 bytes)", size < 0 ? 0 : size);
        return std::nullopt;
    }
    // No header declares more than the RAM window, so bytes past it are
    // never read: a huge file costs no more than a whole image.
    const uint64_t keep = std::min<uint64_t>(uint64_t(size), uint64_t(kHeaderBytes) + kRamWindow);
    std::vector<uint8_t> bytes(static_cast<size_t>(keep));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(keep))) {
        error = "Failed to read file";
        return std::nullopt;
    }
    return parse_image(bytes.data(), keep, uint64_t(size), error);
}

uint32_t decode_analysis_guard_bytes(const PS1ExeHeader& header, uint32_t text_size) {
    if (std::memcmp(header.bytes.data() + 0x7E0, "TMRDGRD1", 8) != 0) return 0;
    const uint32_t n = header.word(0x7E8);
    if (n < 1 || n > 4096 || n % 4 != 0 || uint64_t(text_size) < uint64_t(n) + 4) return 0;
    return n;
}

bool apply_static_analysis_bound(PS1Executable& exe, uint32_t text_size, std::string& error) {
    const uint32_t load = exe.header.load_address(), entry = exe.header.entry_pc(), size = exe.header.text_size();
    if (text_size == 0) {
        error = "game.text_size must be nonzero";
        return false;
    }
    if (text_size % 4 != 0) {
        error = fmt::format("game.text_size 0x{:X} is not instruction-aligned", text_size);
        return false;
    }
    if (uint64_t(load & 0x1FFFFFFFu) + text_size > kRamWindow) {
        error = fmt::format("game.text_size 0x{:X} extends past PS1 RAM", text_size);
        return false;
    }
    if (entry < load || uint64_t(entry) >= uint64_t(load) + std::min(text_size, size)) {
        error = fmt::format("game.text_size 0x{:X} excludes entry_pc 0x{:08X}", text_size, entry);
        return false;
    }
    if (text_size > size) {
        if (uint64_t(text_size) == (uint64_t(size) + 4095) / 4096 * 4096) return true;
        error = fmt::format(
            "game.text_size 0x{:X} exceeds PS-X EXE size 0x{:X} and is not its canonical page-rounded reservation",
            text_size, size);
        return false;
    }
    if (text_size == size) return true;
    if (text_size % 4096 != 0) {
        error = fmt::format("truncated game.text_size 0x{:X} must be 4 KiB page-aligned", text_size);
        return false;
    }
    if (exe.program.size() != size) {
        error = fmt::format("cannot apply analysis bound: EXE payload is {} bytes, header is {}", exe.program.size(),
                            size);
        return false;
    }
    exe.header.set_word(0x1C, text_size);
    exe.program.resize(text_size);
    exe.analysis_guard_bytes = 0;
    return true;
}

}  // namespace Tamarind
