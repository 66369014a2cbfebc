// Value rules of the mod packages: identifiers, digests and hex, versions and
// requirements, canonical integers and option values, the effective values
// of a selection, and the file and path helpers.
#include "mods/mod_packages.h"
#include "mods/mod_package_files.h"
#include "platform/c_locale_number.h"
#include "platform/regular_file.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

// ---- Look-ups -----------------------------------------------------------------

const ModFeature* find_feature(const ModPackage& package, const std::string& feature) {
    for (const ModFeature& f : package.features) {
        if (f.id == feature) return &f;
    }
    return nullptr;
}

const ModOption* find_option(const ModPackage& package, const std::string& feature, const std::string& option) {
    for (const ModOption& o : package.options) {
        if (o.feature == feature && o.id == option) return &o;
    }
    return nullptr;
}

const ModResource* find_resource(const ModPackage& package, const std::string& feature,
                                 const std::string& resource) {
    for (const ModResource& r : package.resources) {
        if (r.feature == feature && r.id == resource) return &r;
    }
    return nullptr;
}

std::function<std::string(const std::string&)> option_default_lookup(const ModPackage& package,
                                                                     const std::string& feature) {
    return [&package, feature](const std::string& option) {
        const ModOption* o = find_option(package, feature, option);
        return o ? o->default_value : std::string();
    };
}

const char* mod_channel_name(int32_t channel) {
    if (channel == kModChannelExperimental) return "experimental";
    if (channel == kModChannelDeveloper) return "developer";
    return "stable";
}

bool mod_channel_from_name(const std::string& text, ModChannel& channel) {
    if (text == "stable") channel = kModChannelStable;
    else if (text == "experimental") channel = kModChannelExperimental;
    else if (text == "developer") channel = kModChannelDeveloper;
    else return false;
    return true;
}

size_t mod_encoding_width(ModValueEncoding encoding) {
    switch (encoding) {
    case kModEncodingU8: return 1;
    case kModEncodingU16le: return 2;
    case kModEncodingU32le: return 4;
    case kModEncodingMipsLuiOri: return 8;
    }
    return 0;
}

uint64_t mod_encoding_max(ModValueEncoding encoding) {
    switch (encoding) {
    case kModEncodingU8: return 255;
    case kModEncodingU16le: return 65535;
    case kModEncodingU32le:
    case kModEncodingMipsLuiOri: return 4294967295ull;
    }
    return 0;
}

bool option_range_fits_encoding(const ModOption& option, ModValueEncoding encoding, int64_t addend) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (addend > 0 && (option.min > kMax - addend || option.max > kMax - addend)) return false;
    if (addend < 0 && (option.min < kMin - addend || option.max < kMin - addend)) return false;
    if (option.min + addend < 0) return false;
    return static_cast<uint64_t>(option.max + addend) <= mod_encoding_max(encoding);
}

// ---- Identifiers, digests, hex --------------------------------------------------

bool valid_id(const std::string& text) {
    if (text.empty() || text.size() > 96 || text.front() == '.' || text.back() == '.') return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool valid_sha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool parse_hex_bytes(const std::string& text, ModBytes& bytes) {
    bytes.clear();
    std::string digits;
    for (const char c : text) {
        if (!is_space(c) && c != '_') digits.push_back(c);
    }
    if (digits.size() % 2 != 0) return false;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hex_digit(digits[i]);
        const int lo = hex_digit(digits[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// ---- Versions ---------------------------------------------------------------------

SemVer parse_semver(const std::string& text) {
    SemVer v;
    const size_t dash = text.find('-');
    const std::string core = dash == std::string::npos ? text : text.substr(0, dash);
    if (dash != std::string::npos) v.prerelease = text.substr(dash + 1);
    int64_t* parts[3] = {&v.major, &v.minor, &v.patch};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = at;
        while (end < core.size() && core[end] >= '0' && core[end] <= '9') ++end;
        if (end == at) return v;
        int64_t value = 0;
        for (size_t k = at; k < end; ++k) {
            const int d = core[k] - '0';
            if (value > (std::numeric_limits<int64_t>::max() - d) / 10) return v;
            value = value * 10 + d;
        }
        *parts[i] = value;
        at = end;
        if (i < 2) {
            if (at >= core.size() || core[at] != '.') return v;
            ++at;
        }
    }
    v.valid = at == core.size();
    return v;
}

int compare_semver(const std::string& a, const std::string& b) {
    const SemVer x = parse_semver(a);
    const SemVer y = parse_semver(b);
    if (!x.valid || !y.valid) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    if (x.major != y.major) return x.major < y.major ? -1 : 1;
    if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
    if (x.patch != y.patch) return x.patch < y.patch ? -1 : 1;
    if (x.prerelease.empty() != y.prerelease.empty()) return x.prerelease.empty() ? 1 : -1;
    const int c = x.prerelease.compare(y.prerelease);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool version_satisfies(const std::string& version, const std::string& requirement) {
    if (requirement.empty() || requirement == "*") return true;
    auto starts = [&](const char* prefix) { return requirement.rfind(prefix, 0) == 0; };
    if (starts(">=")) return compare_semver(version, requirement.substr(2)) >= 0;
    if (starts("<=")) return compare_semver(version, requirement.substr(2)) <= 0;
    if (starts(">")) return compare_semver(version, requirement.substr(1)) > 0;
    if (starts("<")) return compare_semver(version, requirement.substr(1)) < 0;
    if (starts("^")) {
        const std::string operand = requirement.substr(1);
        const SemVer v = parse_semver(version);
        const SemVer r = parse_semver(operand);
        return v.valid && r.valid && v.major == r.major && compare_semver(version, operand) >= 0;
    }
    return version == requirement;
}

bool parse_canonical_int64(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end) return false;
    if (std::to_string(value) != text) return false;
    out = value;
    return true;
}

// ---- Option values ------------------------------------------------------------------

namespace {

// strtod in the C locale, whatever the process locale says.
double c_strtod(const char* text, char** end) { return Tamarind::platform::c_locale_strtod(text, end); }

bool small_number(const std::string& digits, int limit) {
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= limit;
}

bool valid_binding_token(const std::string& token, bool allow_wheel) {
    if (token.empty() || token.size() > 23) return false;
    if (token == "none") return true;
    if (token.rfind("key:", 0) == 0) return small_number(token.substr(4), 511);
    if (token.rfind("mouse:", 0) == 0) return small_number(token.substr(6), 5);
    if (token == "wheel:up" || token == "wheel:down") return allow_wheel;
    return false;
}

bool valid_binding(const ModOption& option, const std::string& text) {
    const std::string value = text.substr(0, text.find('\0'));
    size_t tokens = 0;
    size_t at = 0;
    while (true) {
        const size_t comma = value.find(',', at);
        const std::string token = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (++tokens > 3 || !valid_binding_token(token, option.allow_wheel)) return false;
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

bool valid_decimal(const ModOption& option, const std::string& text) {
    if (text == "default") return option.default_value == "default";
    if (text.empty() || text.size() > 32 || text[0] < '0' || text[0] > '9') return false;
    if (text.find('\0') != std::string::npos) return false;
    char* end = nullptr;
    const double v = c_strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    return v >= static_cast<double>(option.min) && v <= static_cast<double>(option.max);
}

}  // namespace

bool valid_option_value(const ModOption& option, const std::string& text) {
    switch (option.type) {
    case kModOptionBoolean: return text == "true" || text == "false";
    case kModOptionChoice:
        for (const ModChoice& c : option.choices) {
            if (c.value == text) return true;
        }
        return false;
    case kModOptionInteger: {
        int64_t v = 0;
        if (!parse_canonical_int64(text, v) || v < option.min || v > option.max || option.step <= 0) return false;
        // The difference may not fit in 64 bits signed; unsigned wraps exactly.
        const uint64_t diff = static_cast<uint64_t>(v) - static_cast<uint64_t>(option.min);
        return diff % static_cast<uint64_t>(option.step) == 0;
    }
    case kModOptionDecimal: return valid_decimal(option, text);
    case kModOptionBinding: return valid_binding(option, text);
    }
    return false;
}

// ---- Effective values ------------------------------------------------------------------

const ModSelection& empty_mod_selection() {
    static const ModSelection empty;
    return empty;
}

const ModPackage* find_selected(const ModCatalog& catalog, const std::string& package,
                                const ModSelection& selection) {
    const auto it = catalog.find(package);
    if (it == catalog.end() || it->second.empty()) return nullptr;
    if (!selection.version.empty()) {
        const auto v = it->second.find(selection.version);
        return v == it->second.end() ? nullptr : &v->second;
    }
    const ModPackage* best = nullptr;
    for (const auto& [version, record] : it->second) {
        if (!best || compare_semver(version, best->version) > 0) best = &record;
    }
    return best;
}

bool is_feature_enabled(const ModPackage&, const ModSelection& selection, const ModFeature& feature) {
    const auto it = selection.features.find(feature.id);
    if (it != selection.features.end() && it->second.enabled.has_value()) return *it->second.enabled;
    return feature.default_enabled;
}

bool feature_in_effect(const ModPackage& package, const ModSelection& selection, const ModFeature& feature) {
    return feature.legacy ? selection.enabled : is_feature_enabled(package, selection, feature);
}

bool has_enabled_feature(const ModPackage& package, const ModSelection& selection) {
    for (const ModFeature& f : package.features) {
        if (feature_in_effect(package, selection, f)) return true;
    }
    return false;
}

std::string effective_option_value(const ModPackage& package, const ModSelection& selection,
                                   const std::string& feature, const std::string& option) {
    if (const ModFeature* f = find_feature(package, feature)) {
        if (f->legacy) {
            if (const auto v = selection.values.find(option); v != selection.values.end()) return v->second;
        } else if (const auto fs = selection.features.find(feature); fs != selection.features.end()) {
            if (const auto v = fs->second.values.find(option); v != fs->second.values.end()) return v->second;
        }
    }
    const ModOption* o = find_option(package, feature, option);
    return o ? o->default_value : std::string();
}

bool conditions_match(const ModPackage& package, const ModSelection& selection, const std::string& feature,
                      const ModConditions& conditions) {
    for (const auto& [option, value] : conditions) {
        if (effective_option_value(package, selection, feature, option) != value) return false;
    }
    return true;
}

fs::path effective_resource_path(const ModPackage& package, const ModSelection& selection,
                                 const std::string& feature, const std::string& resource,
                                 const fs::path& fallback) {
    const ModFeature* f = find_feature(package, feature);
    if (!f || f->legacy) return {};
    if (const auto fs_it = selection.features.find(feature); fs_it != selection.features.end()) {
        const auto r = fs_it->second.resources.find(resource);
        if (r != fs_it->second.resources.end() && !r->second.empty()) return mod_path_from_text(r->second);
    }
    const ModResource* res = find_resource(package, feature, resource);
    if (!res || res->default_path.empty() || package.directory.empty()) return fallback;
    const fs::path candidate = package.directory / mod_path_from_text(res->default_path);
    const bool folder = res->format == "directory" || res->format == "folder";
    std::error_code ec;
    const bool typed = folder ? fs::is_directory(candidate, ec) : fs::is_regular_file(candidate, ec);
    if (ec || !typed) return {};
    if (canonical_contained_path(package.directory, candidate).empty()) return {};
    return candidate;
}

// ---- Files and paths -------------------------------------------------------------------

std::string mod_path_text(const fs::path& path) { return path.string(); }
fs::path mod_path_from_text(const std::string& text) { return fs::path(text); }

bool mod_read_file(const fs::path& path, ModBytes& bytes, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    // Opened without blocking and only as a regular file: a pipe or a device
    // planted under a package file's name is refused at once, with what it is.
    constexpr uint64_t kNotOpened = UINT64_MAX;
    uint64_t size = kNotOpened;
    std::string why;
    if (Tamarind::platform::read_regular_file(path, bytes, &why, kModFileLimit, &size)) return true;
    if (size == kNotOpened) return fail("cannot open " + mod_path_text(path) + ": " + why);
    if (size > kModFileLimit) return fail("archive is too large");
    return fail("cannot read " + mod_path_text(path));
}

bool safe_archive_name(const std::string& name) {
    if (name.empty() || name.size() > 512) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.size() >= 2 && alpha(name[0]) && name[1] == ':') return false;
    // A NUL would cut the name after this check, and control bytes are no
    // file names a package needs.
    std::string slashed = name;
    for (char& c : slashed) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (c == '\\') c = '/';
    }
    const fs::path normal = fs::path(slashed).lexically_normal();
    if (normal.empty()) return false;
    for (const fs::path& part : normal) {
        const std::string s = part.string();
        if (s.empty() || s == "." || s == ".." || s == "/") return false;
    }
    return true;
}

fs::path relative_status_file(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos) return {};
    if (text[0] == '\\') return {};
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.size() >= 2 && alpha(text[0]) && text[1] == ':') return {};
    const fs::path p = mod_path_from_text(text);
    if (p.has_root_name() || p.has_root_directory()) return {};
    for (const fs::path& part : p) {
        if (part == "..") return {};
    }
    return p;
}

fs::path canonical_contained_path(const fs::path& base, const fs::path& candidate) {
    std::error_code ec;
    const fs::path c = fs::canonical(candidate, ec);
    if (ec) return {};
    const fs::path b = fs::canonical(base, ec);
    if (ec) return {};
    const fs::path rel = c.lexically_relative(b);
    if (rel.empty() || (rel.has_root_name() && rel.has_root_directory())) return {};
    if (*rel.begin() == "..") return {};
    return c;
}

}  // namespace TamarindV4
