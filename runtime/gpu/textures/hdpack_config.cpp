// config.yaml of Duck-format packs: a small line-based subset of YAML with
// options at the left margin and an indented "Aliases" block. Nothing here
// fails the pack; every problem becomes a note and the line is skipped.
#include <algorithm>
#include <sstream>
#include <system_error>

#include "runtime/gpu/textures/hdpack_pack.h"
#include "runtime/gpu/textures/hdpack_path.h"
#include "platform/regular_file.h"
#include "platform/utf8_text.h"

namespace fs = std::filesystem;

namespace duck_pack {

namespace {

constexpr uintmax_t kConfigLimit = 1048576;
constexpr size_t kLineLimit = 4096;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next line of the text without its line end: packs come with CR LF
// line ends as often as LF, and the CR is no part of the line.
bool next_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

struct U16Option {
    const char* key;
    uint16_t DuckTexturePackConfig::*field;
};
struct BoolOption {
    const char* key;
    bool DuckTexturePackConfig::*field;
};

constexpr U16Option kU16Options[] = {
    {"MaxVRAMWriteSplits", &DuckTexturePackConfig::max_vram_write_splits},
    {"MaxVRAMWriteCoalesceWidth", &DuckTexturePackConfig::max_vram_write_coalesce_width},
    {"MaxVRAMWriteCoalesceHeight", &DuckTexturePackConfig::max_vram_write_coalesce_height},
    {"DumpTextureWidthThreshold", &DuckTexturePackConfig::dump_texture_width_threshold},
    {"DumpTextureHeightThreshold", &DuckTexturePackConfig::dump_texture_height_threshold},
    {"DumpVRAMWriteWidthThreshold", &DuckTexturePackConfig::dump_vram_write_width_threshold},
    {"DumpVRAMWriteHeightThreshold", &DuckTexturePackConfig::dump_vram_write_height_threshold},
};

constexpr BoolOption kBoolOptions[] = {
    {"DumpTexturePages", &DuckTexturePackConfig::dump_texture_pages},
    {"DumpFullTexturePages", &DuckTexturePackConfig::dump_full_texture_pages},
    {"DumpTextureForceAlphaChannel", &DuckTexturePackConfig::dump_texture_force_alpha_channel},
    {"DumpVRAMWriteForceAlphaChannel", &DuckTexturePackConfig::dump_vram_write_force_alpha_channel},
    {"DumpC16Textures", &DuckTexturePackConfig::dump_c16_textures},
    {"ReducePaletteRange", &DuckTexturePackConfig::reduce_palette_range},
    {"ConvertCopiesToWrites", &DuckTexturePackConfig::convert_copies_to_writes},
    {"ReplacementScaleLinearFilter", &DuckTexturePackConfig::replacement_scale_linear_filter},
};

void lower_ascii(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void top_level_option(DuckTexturePack& pack, const std::string& key, const std::string& value) {
    for (const U16Option& o : kU16Options) {
        if (key != o.key) continue;
        if (const auto n = number<uint16_t>(value)) pack.config.*o.field = *n;
        else note(pack, "invalid config.yaml integer: " + key);
        return;
    }
    for (const BoolOption& o : kBoolOptions) {
        if (key != o.key) continue;
        std::string v = value;
        lower_ascii(v);
        if (v == "true" || v == "1" || v == "yes" || v == "on") pack.config.*o.field = true;
        else if (v == "false" || v == "0" || v == "no" || v == "off") pack.config.*o.field = false;
        else note(pack, "invalid config.yaml boolean: " + key);
        return;
    }
    uint64_t* cache = nullptr;
    uint64_t scale = 1u << 20, cap = 64u << 20;
    std::unique_lock<std::mutex> worker_lock;
    if (key == "MaxHashCacheEntries") {
        cache = &pack.hash_cache_entry_limit;
        scale = 1;
        cap = 4096;
    } else if (key == "MaxHashCacheVRAMUsageMB") {
        cache = &pack.hash_cache_byte_limit;
    } else if (key == "MaxReplacementCacheVRAMUsage") {
        worker_lock = std::unique_lock<std::mutex>(pack.worker.mutex);
        cache = &pack.worker.decode_budget;
    } else {
        note(pack, "unsupported config.yaml option: " + key);
        return;
    }
    if (const auto n = number<uint32_t>(value)) *cache = std::min<uint64_t>(uint64_t{*n} * scale, cap);
    else note(pack, "invalid config.yaml cache limit: " + key);
}

// An alias value: a relative path inside the replacements folder, naming an image.
bool usable_alias_path(const std::string& value, fs::path& out) {
    if (value.empty()) return false;
    if (!psx_path::valid_utf8(value)) return false;
    const fs::path rel = Tamarind::platform::utf8_path(value);
    if (rel.has_root_name() || rel.has_root_directory()) return false;
    for (const fs::path& part : rel)
        if (part == "..") return false;
    if (!image_extension_text(value)) return false;
    out = rel;
    return true;
}

}  // namespace

std::string trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string unquote(std::string_view text) {
    std::string t = trim(text);
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front())
        return t.substr(1, t.size() - 2);
    const size_t comment = t.find(" #");
    if (comment != std::string::npos) return trim(std::string_view(t).substr(0, comment));
    return t;
}

void load_config(DuckTexturePack& pack, const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kConfigLimit) {
        note(pack, "config.yaml exceeds 1 MiB");
        return;
    }
    std::string text;
    // A file that cannot be opened reads as an empty one: the defaults hold.
    if (!Tamarind::platform::read_regular_file(file, text, nullptr, kConfigLimit)) return;
    std::istringstream in(text);
    std::string raw;
    bool aliases = false;
    while (next_line(in, raw)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (raw.size() > kLineLimit) {
            note(pack, "oversized config.yaml line");
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            note(pack, "unsupported config.yaml syntax");
            continue;
        }
        const std::string key = unquote(std::string_view(line).substr(0, colon));
        std::string value = unquote(std::string_view(line).substr(colon + 1));
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        if (!indented) {
            if (key == "Aliases") {
                aliases = true;
            } else {
                aliases = false;
                top_level_option(pack, key, value);
            }
            continue;
        }
        if (!aliases) {
            note(pack, "unsupported nested config.yaml option: " + key);
            continue;
        }
        DuckTextureKey alias{};
        if (!duck_texture_parse_name(key.c_str(), &alias)) {
            note(pack, "invalid alias key");
            continue;
        }
        if (value == "|" || value == "|-" || value == ">" || value == ">-") {
            std::string next;
            if (!next_line(in, next)) {
                note(pack, "unsupported alias block");
                continue;
            }
            const size_t first = next.find_first_not_of(" \t");
            if (first != std::string::npos && first < 4) {
                note(pack, "unsupported alias block");
                continue;
            }
            value = trim(next);
        }
        fs::path rel;
        if (!usable_alias_path(value, rel)) {
            note(pack, "unsupported alias path");
            continue;
        }
        const fs::path target = pack.replacements_dir / rel;
        if (!fs::is_regular_file(target, ec)) {
            note(pack, "alias target missing");
            continue;
        }
        if (!stays_inside(target, pack.replacements_dir)) {
            // A link in the pack must not lend it a file from elsewhere.
            note(pack, "alias target leaves the replacements folder");
            continue;
        }
        if (pack.entry_by_name.count(stem(alias))) continue;
        add_entry(pack, alias, target);
    }
}

}  // namespace duck_pack
