#include "debug/debug_request.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/config_toml.h"

namespace {

// The position just after the first occurrence of "key" and any run of
// blanks and colons after it; null when the key does not occur.
const char* find_value(const char* line, const char* key) {
    if (!line || !key) return nullptr;
    char needle[128];
    const int n = std::snprintf(needle, sizeof needle, "\"%s\"", key);
    if (n <= 0 || n >= static_cast<int>(sizeof needle)) return nullptr;
    const char* p = std::strstr(line, needle);
    if (!p) return nullptr;
    p += n;
    while (*p == ' ' || *p == ':') ++p;
    return p;
}

bool token_end(char c) { return c == '\0' || c == ',' || c == '}' || c == ' '; }

}  // namespace

extern "C" {

char* json_get_str(const char* line, const char* key, char* out, size_t cap) {
    if (!out || cap == 0) return nullptr;
    const char* p = find_value(line, key);
    if (!p) return nullptr;
    size_t n = 0;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"' && n + 1 < cap) out[n++] = *p++;
        out[n] = '\0';
        return out;
    }
    while (!token_end(*p) && n + 1 < cap) out[n++] = *p++;
    out[n] = '\0';
    bool digits = n > 0;
    for (size_t i = 0; i < n; ++i) digits = digits && out[i] >= '0' && out[i] <= '9';
    if (digits) {
        errno = 0;
        unsigned long long v = std::strtoull(out, nullptr, 10);
        if (errno == ERANGE) v = ULLONG_MAX;
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llX", v);
        std::snprintf(out, cap, "%s", hex);
    }
    return out;
}

int json_get_int(const char* line, const char* key, int def) {
    const char* p = find_value(line, key);
    if (!p) return def;
    if (*p == '"') ++p;
    if (!((*p >= '0' && *p <= '9') || *p == '-')) return def;
    errno = 0;
    long long v = std::strtoll(p, nullptr, 0);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

void json_escape_string(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    size_t n = 0;
    out[0] = '\0';
    if (!text) return;
    static const char kHex[] = "0123456789ABCDEF";
    const std::string_view all(text);
    for (size_t i = 0; i < all.size();) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        char item[7];
        size_t len = 0, used = 1;
        // Well-formed UTF-8 letters pass whole; any other byte from 0x80
        // up is escaped like a control character, so the reply stays JSON
        // whatever bytes a request held.
        const size_t letter = c >= 0x80 ? TamarindV4::cfg::utf8_length(all, i) : 1;
        if (c < 0x20 || letter == 0) {
            item[0] = '\\';
            item[1] = 'u';
            item[2] = '0';
            item[3] = '0';
            item[4] = kHex[c >> 4];
            item[5] = kHex[c & 15];
            len = 6;
        } else if (c == '"' || c == '\\') {
            item[0] = '\\';
            item[1] = static_cast<char>(c);
            len = 2;
        } else {
            std::memcpy(item, all.data() + i, letter);
            len = used = letter;
        }
        if (n + len + 1 > cap) break;
        std::memcpy(out + n, item, len);
        n += len;
        i += used;
    }
    out[n] = '\0';
}

int debug_parse_auto_u32(const char* text, uint32_t* out) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || errno == ERANGE || text[0] == '-') return 0;
    *out = static_cast<uint32_t>(v);
    return 1;
}

int debug_parse_hex_u32(const char* text, uint32_t* out) {
    if (!text) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (!*text || *text == '-' || *text == '+' || *text == ' ') return 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (end == text) return 0;
    *out = static_cast<uint32_t>(v);
    return 1;
}

int debug_request_hex(const char* line, const char* key, uint32_t* out) {
    char text[32];
    return json_get_str(line, key, text, sizeof text) && debug_parse_hex_u32(text, out);
}

int debug_request_u64(const char* line, const char* key, uint64_t* out) {
    char text[32];
    if (!json_get_str(line, key, text, sizeof text) || !text[0] || text[0] == '-') return 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text) return 0;
    *out = v;
    return 1;
}

int debug_request_i64(const char* line, const char* key, int64_t* out) {
    char text[32];
    if (!json_get_str(line, key, text, sizeof text)) return 0;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    // A digit must follow: strtoull would take a second sign or blanks.
    if (*p < '0' || *p > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, 0);
    if (end == p || errno == ERANGE) return 0;
    const unsigned long long limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    if (magnitude > limit) return 0;
    // The magnitude is negated as unsigned, so INT64_MIN needs no signed
    // overflow on the way.
    *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return 1;
}

void debug_request_command_name(const char* line, char out[64]) {
    if (json_get_str(line, "cmd", out, 64)) return;
    size_t n = 0;
    while (line[n] && n < 63) {
        out[n] = line[n];
        ++n;
    }
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == ' ')) --n;
    out[n] = '\0';
}

}  // extern "C"
