// The boot executable and SYSTEM.CNF from the disc image. The disc is read
// through a private reader; nothing is logged, every failure is a null result.
#include "runtime/boot/boot_services.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/boot/ps1_exe_parser.h"
#include "runtime/disc/iso_reader.h"

namespace {

constexpr uint32_t kHeaderBytes = 2048;
constexpr size_t kBootPathLimit = 65;
constexpr uint64_t kLargestDiscFile = 737280000ull;
constexpr uint32_t kRamWindow = 0x800000u;

std::string last_component(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Only the first 2047 bytes of the file are seen; NUL bytes are kept.
std::string read_system_cnf(PS1::ISOReader& reader) {
    uint8_t buffer[kHeaderBytes] = {};
    const uint64_t n = reader.ReadFile("SYSTEM.CNF", buffer, kHeaderBytes - 1);
    return std::string(reinterpret_cast<const char*>(buffer), size_t(n));
}

bool found(PS1::ISOReader& reader, const std::string& path, PS1::ISOFileEntry& entry) {
    return !path.empty() && reader.FindFile(path, entry) && !entry.is_directory;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A hexadecimal value of SYSTEM.CNF: to the first ';', space or tab, an
// optional 0x, then digits only, fitting 32 bits.
bool parse_value(const std::string& raw, uint32_t& out) {
    std::string v = trim(raw);
    const size_t stop = v.find_first_of("; \t");
    if (stop != std::string::npos) v.resize(stop);
    if (v.empty()) return false;
    size_t i = 0;
    if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) i = 2;
    if (i == v.size()) return false;
    uint64_t value = 0;
    for (; i < v.size(); ++i) {
        const char c = v[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        value = value * 16 + uint64_t(d);
        if (value > 0xFFFFFFFFull) return false;
    }
    out = uint32_t(value);
    return true;
}

// The path after the first "cdrom:" (any letter case), leading separators
// skipped, '\' turned into '/'; empty when there is none.
std::string boot_path_of(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("cdrom:");
    if (at == std::string::npos) return {};
    at += 6;
    while (at < text.size() && (text[at] == '\\' || text[at] == '/')) ++at;
    std::string path;
    for (; at < text.size() && path.size() < kBootPathLimit; ++at) {
        const char c = text[at];
        if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';') break;
        path.push_back(c == '\\' ? '/' : c);
    }
    return path;
}

bool in_window(uint32_t address, uint32_t length) {
    return Tamarind::ps1_in_main_ram(address) && 0x800000u - (address & 0x1FFFFFFFu) >= length;
}

uint32_t le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::optional<PsxDiscBootHeader> checked_header(const uint8_t* h, uint32_t payload) {
    if (std::memcmp(h, "PS-X EXE", 8) != 0) return std::nullopt;
    PsxDiscBootHeader r{le32(h + 0x10), le32(h + 0x14), le32(h + 0x18), le32(h + 0x1C),
                        le32(h + 0x28), le32(h + 0x2C), le32(h + 0x30), le32(h + 0x34)};
    if (r.text_size < 4 || r.text_size > payload) return std::nullopt;
    if (!in_window(r.load_address, r.text_size)) return std::nullopt;
    const uint32_t seg = r.entry_pc & 0xE0000000u;
    if (seg != 0 && seg != 0x80000000u && seg != 0xA0000000u) return std::nullopt;
    if (r.entry_pc & 0x1F800003u) return std::nullopt;
    const uint32_t entry_off = r.entry_pc & 0x1FFFFFFFu, load_off = r.load_address & 0x1FFFFFFFu;
    if (entry_off < load_off || uint64_t(entry_off) > uint64_t(load_off) + r.text_size - 4) return std::nullopt;
    if (r.bss_size != 0 && !in_window(r.bss_address, r.bss_size)) return std::nullopt;
    if (r.stack_base != 0 && !in_window(r.stack_base, r.stack_size)) return std::nullopt;
    return r;
}

}  // namespace

std::optional<PsxDiscSystemConfig> psx_parse_system_cnf(const std::string& text) {
    PsxDiscSystemConfig config;
    bool seen[3] = {false, false, false};
    uint32_t* fields[3] = {&config.tcb_count, &config.event_count, &config.stack_top};
    static const char* const keys[3] = {"TCB", "EVENT", "STACK"};
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find_first_of(std::string("\r\n\0", 3), from);
        if (to == std::string::npos) to = text.size();
        const std::string line = text.substr(from, to - from);
        from = to + 1;
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq));
        for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
        for (int k = 0; k < 3; ++k) {
            if (key != keys[k] || seen[k]) continue;
            seen[k] = true;
            if (!parse_value(line.substr(eq + 1), *fields[k])) return std::nullopt;
        }
    }
    return config;
}

uint8_t* psx_read_disc_boot_image(const std::string& exe_hint, const std::string& disc_path, uint32_t& out_size,
                                  std::string& out_name, std::optional<PsxDiscBootHeader>* header_out,
                                  std::optional<PsxDiscSystemConfig>* config_out) {
    if (header_out) header_out->reset();
    if (config_out) config_out->reset();
    if (disc_path.empty()) return nullptr;
    auto reader = std::make_unique<PS1::ISOReader>();
    if (!reader->Open(disc_path)) return nullptr;

    std::string cnf;
    bool cnf_read = false;
    if (config_out) {
        cnf = read_system_cnf(*reader);
        cnf_read = true;
        *config_out = psx_parse_system_cnf(cnf);
    }

    PS1::ISOFileEntry entry;
    std::string chosen;
    if (!exe_hint.empty()) {
        const std::string leaf = last_component(exe_hint);
        if (found(*reader, leaf, entry)) {
            chosen = leaf;
        } else {
            const size_t last = exe_hint.find_last_of("/\\");
            if (last != std::string::npos && last != 0) {
                const size_t prev = exe_hint.find_last_of("/\\", last - 1);
                const size_t begin = prev == std::string::npos ? 0 : prev + 1;
                const std::string dir = exe_hint.substr(begin, last - begin);
                if (!dir.empty() && found(*reader, dir + "/" + leaf, entry)) chosen = dir + "/" + leaf;
            }
        }
    }
    if (chosen.empty()) {
        if (!cnf_read) cnf = read_system_cnf(*reader);
        const std::string path = boot_path_of(cnf);
        if (found(*reader, path, entry)) {
            chosen = path;
        } else if (path.find('/') != std::string::npos && found(*reader, last_component(path), entry)) {
            chosen = last_component(path);
        }
        if (chosen.empty() && config_out && path.empty() && found(*reader, "PSX.EXE", entry)) chosen = "PSX.EXE";
    }
    if (chosen.empty() || entry.size <= kHeaderBytes) return nullptr;

    uint8_t header[kHeaderBytes];
    if (reader->ReadFile(entry, 0, header, kHeaderBytes) != kHeaderBytes) return nullptr;
    // The size comes from the disc: nothing beyond the 8 MiB RAM window can be
    // loaded or compared, so no more is read (or allocated).
    const uint32_t want = std::min<uint32_t>(entry.size - kHeaderBytes, kRamWindow);
    auto* buffer = static_cast<uint8_t*>(std::malloc(want));
    if (!buffer) return nullptr;
    const uint64_t n = reader->ReadFile(entry, kHeaderBytes, buffer, want);
    if (n == 0) {
        std::free(buffer);
        return nullptr;
    }
    if (header_out) *header_out = checked_header(header, uint32_t(n));
    out_size = uint32_t(n);
    out_name = chosen;
    return buffer;
}

int psx_disc_image_read_file(const std::string& disc_path, const char* path, void* buffer, uint32_t size,
                             uint32_t* out_size) {
    if (!out_size) return 0;
    *out_size = 0;
    if (!path || !*path || (!buffer && size != 0) || disc_path.empty()) return 0;
    PS1::ISOReader reader;
    PS1::ISOFileEntry entry;
    if (!reader.Open(disc_path) || !reader.FindFile(path, entry) || entry.is_directory) return 0;
    if (entry.size == 0 || entry.size > kLargestDiscFile) return 0;
    *out_size = entry.size;
    if (!buffer) return 1;
    if (size < entry.size) return 0;
    return reader.ReadFile(entry, 0, static_cast<uint8_t*>(buffer), entry.size) == entry.size ? 1 : 0;
}
