#include "config/config_toml.h"

#include <fmt/format.h>

#include "platform/regular_file.h"

#include <sstream>
#include <stdexcept>

namespace TamarindV4 {

uint32_t parse_hex(std::string_view text, std::string_view context) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a digit follows, as strtoul reads it.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t v = 0;
    bool any = false, too_big = false;
    for (; i < text.size() && digit(text[i]) >= 0; ++i) {
        any = true;
        v = (v << 4) | uint64_t(digit(text[i]));
        if (v > 0xFFFFFFFFull) too_big = true;  // keeps reading; the text is refused anyway
    }
    if (neg) v = uint64_t(0) - v;
    if (!any || too_big || v > 0xFFFFFFFFull) {
        config_fail(fmt::format("config field '{}': expected hex string, got '{}' ({})", context, text, "stoul"));
    }
    return uint32_t(v);
}

double toml_number(const toml::value& table, const std::string& key) {
    const toml::value& v = toml::find(table, key);
    if (v.is_integer()) return double(v.as_integer());
    return v.as_floating();
}

void config_fail(const std::string& message) { throw std::runtime_error(message); }

std::string utf8_fault(std::string_view t) {
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < t.size();) {
        const size_t n = cfg::utf8_length(t, i);
        if (n == 0) {
            return fmt::format("line {}: byte 0x{:02X} at column {} is not UTF-8 (a TOML file must be UTF-8 text)",
                               line, static_cast<unsigned char>(t[i]), i - line_start + 1);
        }
        if (t[i] == '\n') line++, line_start = i + 1;
        i += n;
    }
    return {};
}

namespace cfg {

size_t utf8_length(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

toml::value parse_file(const std::filesystem::path& path, const std::string& shown, std::string_view what) {
    std::string content;
    // Never a blocking open: a pipe or a device named as the file is refused.
    if (!Tamarind::platform::read_regular_file(path, content, nullptr)) {
        config_fail(fmt::format("cannot read {}: {}", what, shown));
    }
    if (const std::string fault = utf8_fault(content); !fault.empty()) {
        config_fail(fmt::format("TOML syntax error in {}: {}", shown, fault));
    }
    if (!nesting_within(content, kMaxNesting)) {
        config_fail(fmt::format("TOML syntax error in {}: arrays and tables nest deeper than {} levels", shown,
                                kMaxNesting));
    }
    std::istringstream text(std::move(content));
    try {
        return toml::parse(text, shown);
    } catch (const toml::syntax_error& e) {
        config_fail(fmt::format("TOML syntax error in {}: {}", shown, e.what()));
    }
}

bool nesting_within(std::string_view t, int max_depth) {
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '#') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            const bool multi = t.compare(i, 3, std::string(3, c)) == 0;
            i += multi ? 3 : 1;
            for (; i < t.size(); ++i) {
                if (c == '"' && t[i] == '\\') {
                    ++i;
                } else if (!multi && t[i] == '\n') {
                    break;
                } else if (t[i] == c && (!multi || t.compare(i, 3, std::string(3, c)) == 0)) {
                    if (multi) i += 2;
                    break;
                }
            }
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

const toml::value* find(const toml::value& table, const std::string& key) {
    const auto& t = table.as_table();
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

const toml::value& need(const toml::value& table, const std::string& key) { return toml::find(table, key); }

bool boolean(const toml::value& v) { return v.as_boolean(); }
int64_t integer(const toml::value& v) { return v.as_integer(); }
const std::string& text(const toml::value& v) { return v.as_string().str; }
const std::vector<toml::value>& array(const toml::value& v) { return v.as_array(); }

uint32_t hex(const toml::value& v, std::string_view context) { return parse_hex(text(v), context); }

std::vector<uint32_t> hex_list(const toml::value& v, std::string_view context) {
    std::vector<uint32_t> out;
    const auto& a = array(v);
    out.reserve(a.size());
    for (const toml::value& e : a) out.push_back(hex(e, context));
    return out;
}

bool read(const toml::value& table, const std::string& key, bool& out) {
    const toml::value* v = find(table, key);
    if (v) out = boolean(*v);
    return v != nullptr;
}

bool read(const toml::value& table, const std::string& key, std::string& out) {
    const toml::value* v = find(table, key);
    if (v) out = text(*v);
    return v != nullptr;
}

bool read(const toml::value& table, const std::string& key, int64_t& out) {
    const toml::value* v = find(table, key);
    if (v) out = integer(*v);
    return v != nullptr;
}

bool read_hex(const toml::value& table, const std::string& key, std::string_view context, uint32_t& out) {
    const toml::value* v = find(table, key);
    if (v) out = hex(*v, context);
    return v != nullptr;
}

bool read_hex_list(const toml::value& table, const std::string& key, std::string_view context,
                   std::vector<uint32_t>& out) {
    const toml::value* v = find(table, key);
    if (v) out = hex_list(*v, context);
    return v != nullptr;
}

}  // namespace cfg

}  // namespace TamarindV4
