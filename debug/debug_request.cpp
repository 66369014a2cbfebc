#include "debug/debug_request.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/utf8_text.h"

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

int hex4(const char* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The escape whose backslash is at p: its UTF-8 bytes in out, their count
// returned and the characters it spans (backslash included) in *span; 0 and
// an error text for a malformed one.
int read_escape(const char* p, char out[4], int* span, const char** error) {
    static const char kSimple[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
    *span = 2;
    for (const char* k = kSimple; *k; k += 2) {
        if (p[1] == k[0]) {
            out[0] = k[1];
            return 1;
        }
    }
    if (p[1] != 'u') {
        *error = "bad escape in a request string";
        return 0;
    }
    long cp = hex4(p + 2);
    *span = 6;
    if (cp < 0) {
        *error = "bad \\u escape in a request string";
        return 0;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        *error = "unpaired surrogate in a request string";
        return 0;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        const int low = p[6] == '\\' && p[7] == 'u' ? hex4(p + 8) : -1;
        if (low < 0xDC00 || low > 0xDFFF) {
            *error = "unpaired surrogate in a request string";
            return 0;
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        *span = 12;
    }
    if (cp == 0) {  // would end the C string the commands read
        *error = "\\u0000 in a request string";
        return 0;
    }
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Keys whose readers take a decimal fraction; every other number is read as
// an integer, where 1.5 or 1e3 would silently become 1.
bool takes_fraction(const std::string& key) {
    return key == "strength" || key == "threshold" || key == "tolerance";
}

// Why a number of the request cannot be taken as it stands, or "". The
// readers find a key wherever it stands, so nested keys are checked alike; an
// array's items are read under the key that holds it. Walked with a stack of
// its own: a request line may nest thousands deep.
std::string number_error(const nlohmann::json& request) {
    std::vector<std::pair<const nlohmann::json*, std::string>> todo{{&request, std::string()}};
    while (!todo.empty()) {
        const auto [value, key] = todo.back();
        todo.pop_back();
        if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) todo.emplace_back(&it.value(), it.key());
        } else if (value->is_array()) {
            for (const auto& item : *value) todo.emplace_back(&item, key);
        } else if (value->is_number_float()) {
            const double v = value->get<double>();
            // Integers past 64 bits arrive here too.
            if (std::fabs(v) >= 9223372036854775808.0) return "\"" + key + "\" is out of range";
            if (!takes_fraction(key)) return "\"" + key + "\" takes a whole number";
            if (std::fabs(v) > FLT_MAX) return "\"" + key + "\" is out of range";
        } else if (key == "id" && value->is_number()) {
            // Replies echo the id as a signed 32-bit number.
            if (value->is_number_unsigned() ? value->get<uint64_t>() > INT32_MAX : value->get<int64_t>() < 0) {
                return "\"id\" is out of range";
            }
        }
    }
    return "";
}

// The digits after an optional 0x, up to the first character that is none
// (whole: that must be the end). A sign or a blank first is no digit.
int parse_hex_u32(const char* text, uint32_t* out, bool whole) {
    if (!text) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (debug_hex_digit(*text) < 0) return 0;
    unsigned long long v = 0;
    for (; debug_hex_digit(*text) >= 0; ++text) {
        v = v * 16 + static_cast<unsigned>(debug_hex_digit(*text));
        // A value past 32 bits is no address: cut to 32 bits it would name another.
        if (v > UINT32_MAX) return 0;
    }
    if (whole && *text) return 0;
    *out = static_cast<uint32_t>(v);
    return 1;
}

// The text of a number value of at most max_chars characters into text
// (capacity cap, more than max_chars + 1); false when the key is missing or
// the value is longer. One character past those is read so that a longer
// value is told apart: cut, it would name another number ("0x" and 29 zeros
// before 80010000 would name 0).
bool number_text(const char* line, const char* key, size_t max_chars, char* text, size_t cap) {
    if (max_chars + 2 > cap) max_chars = cap - 2;
    return json_get_str(line, key, text, max_chars + 2) && std::strlen(text) <= max_chars;
}

// The whole text as an unsigned number with base prefixes (0x hexadecimal, a
// leading 0 octal, otherwise decimal). A digit must come first (the C
// reader would take a blank or a sign, and wrap "-5" to 2^64 - 5) and
// nothing may follow the digits ("5zz" is no 5); false past 64 bits.
bool parse_whole_u64(const char* text, uint64_t* out) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

// The characters a number value of the request readers may hold.
constexpr size_t kNumberChars = 31;

}  // namespace

extern "C" {

char* json_get_str(const char* line, const char* key, char* out, size_t cap) {
    if (!out || cap == 0) return nullptr;
    const char* p = find_value(line, key);
    if (!p) return nullptr;
    size_t n = 0;
    if (*p == '"') {
        // JSON escapes are decoded; a malformed one (refused for the whole
        // line by debug_request_bad_escape) is copied as it stands. A decoded
        // letter that does not fit whole ends the value.
        ++p;
        while (*p && *p != '"') {
            char letter[4] = {*p};
            int len = 1, span = 1;
            const char* error = nullptr;
            if (*p == '\\') {
                len = read_escape(p, letter, &span, &error);
                if (len == 0) len = span = 1, letter[0] = '\\';
            }
            if (n + static_cast<size_t>(len) + 1 > cap) break;
            std::memcpy(out + n, letter, static_cast<size_t>(len));
            n += static_cast<size_t>(len);
            p += span;
        }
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

const char* debug_request_bad_escape(const char* line) {
    if (!line) return nullptr;
    bool in_string = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            in_string = !in_string;
        } else if (in_string && *p == '\\') {
            char letter[4];
            int span = 0;
            const char* error = nullptr;
            if (read_escape(p, letter, &span, &error) == 0) return error;
            p += span - 1;
        }
    }
    return nullptr;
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
        const size_t letter = c >= 0x80 ? Tamarind::platform::utf8_length(all, i) : 1;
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
    uint64_t v = 0;
    if (!parse_whole_u64(text, &v) || v > UINT32_MAX) return 0;
    *out = static_cast<uint32_t>(v);
    return 1;
}

int debug_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int debug_parse_hex_u32(const char* text, uint32_t* out) { return parse_hex_u32(text, out, true); }

int debug_parse_hex_u32_leading(const char* text, uint32_t* out) { return parse_hex_u32(text, out, false); }

int debug_request_hex_within(const char* line, const char* key, size_t max_chars, uint32_t* out) {
    char text[72];
    return number_text(line, key, max_chars, text, sizeof text) && debug_parse_hex_u32(text, out);
}

int debug_request_hex(const char* line, const char* key, uint32_t* out) {
    return debug_request_hex_within(line, key, kNumberChars, out);
}

int debug_request_auto_u32_within(const char* line, const char* key, size_t max_chars, uint32_t* out) {
    char text[72];
    return number_text(line, key, max_chars, text, sizeof text) && debug_parse_auto_u32(text, out);
}

int debug_request_auto_u32(const char* line, const char* key, uint32_t* out) {
    return debug_request_auto_u32_within(line, key, kNumberChars, out);
}

int debug_request_u64(const char* line, const char* key, uint64_t* out) {
    char text[kNumberChars + 2];
    uint64_t v = 0;
    if (!number_text(line, key, kNumberChars, text, sizeof text) || !parse_whole_u64(text, &v)) return 0;
    *out = v;
    return 1;
}

int debug_request_i64(const char* line, const char* key, int64_t* out) {
    char text[kNumberChars + 2];
    if (!number_text(line, key, kNumberChars, text, sizeof text)) return 0;
    const bool negative = text[0] == '-';
    uint64_t magnitude = 0;
    if (!parse_whole_u64(text + (negative ? 1 : 0), &magnitude)) return 0;
    const uint64_t limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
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

std::string debug_request_line_error(std::string_view line) {
    constexpr size_t kLineLimit = 8191;
    if (line.empty()) return "empty request line";
    if (line.size() > kLineLimit) return "request line longer than 8191 bytes";
    if (line.find('\0') != std::string_view::npos) return "NUL byte in the request line";
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    if (start < line.size() && line[start] == '{') {
        // A bad escape is named on its own (the line is a C string from here on).
        const std::string text(line);
        if (const char* bad = debug_request_bad_escape(text.c_str())) return bad;
        nlohmann::json request;
        try {
            request = nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            return "request is not valid JSON (at byte " + std::to_string(e.byte) + ")";
        } catch (const nlohmann::json::out_of_range&) {
            return "request holds a number too large for any reader";
        } catch (const nlohmann::json::exception&) {
            return "request is not valid JSON";
        }
        if (!request.is_object()) return "request is not a JSON object";
        return number_error(request);
    }
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    bool name = end > 0 && end <= 63;
    for (size_t i = 0; name && i < end; ++i) {
        const char c = line[i];
        name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    }
    return name ? "" : "request is neither a JSON object nor a bare command name";
}
