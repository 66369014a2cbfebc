#include "config/value_words.h"

#include <climits>
#include <stdexcept>

#define IR_TIMES(n) {#n "x", #n "x", -(100 + (n))}

extern "C" const PsxIrPreset k_psx_ir_presets[PSX_IR_PRESET_COUNT] = {
    {"1x", "1x (Native)", -101},
    IR_TIMES(2), IR_TIMES(3), IR_TIMES(4), IR_TIMES(5), IR_TIMES(6), IR_TIMES(7), IR_TIMES(8), IR_TIMES(9),
    IR_TIMES(10), IR_TIMES(11), IR_TIMES(12), IR_TIMES(13), IR_TIMES(14), IR_TIMES(15), IR_TIMES(16),
    IR_TIMES(17), IR_TIMES(18), IR_TIMES(19), IR_TIMES(20), IR_TIMES(21), IR_TIMES(22), IR_TIMES(23),
    IR_TIMES(24), IR_TIMES(25), IR_TIMES(26), IR_TIMES(27), IR_TIMES(28), IR_TIMES(29), IR_TIMES(30),
    IR_TIMES(31), IR_TIMES(32),
    {"native", "Native", 1},
    {"720p", "720p", 720},
    {"1080p", "1080p", 1080},
    {"1440p", "1440p", 1440},
    {"4k", "4K", 2160},
    {"5k", "5K", 2880},
    {"8k", "8K", 4320},
    {"display", "Match display", -1},
    {"auto", "Auto", -2},
};

#undef IR_TIMES

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal int read the way std::stoi reads it (leading blanks, a sign),
// which must consume the whole text.
bool whole_int(std::string_view s, int& out) {
    size_t i = 0;
    while (i < s.size() && c_space(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > (long long)INT_MAX + 1) return false;
    }
    if (neg) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    out = int(v);
    return true;
}

}  // namespace

extern "C" bool psx_ir_parse(const char* text, int* out) {
    if (!text || !*text) return false;
    for (const PsxIrPreset& row : k_psx_ir_presets) {
        const char* a = text;
        const char* w = row.word;
        while (*a && *w && lower_ascii(*a) == *w) ++a, ++w;
        if (!*a && !*w) {
            if (out) *out = row.value;
            return true;
        }
    }
    int v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > 8640) return false;
    }
    if (v < 2) return false;
    if (out) *out = v;
    return true;
}

namespace TamarindV4 {

std::string ascii_lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = lower_ascii(c);
    return s;
}

std::string ascii_upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return s;
}

bool parse_aspect_ratio(std::string_view text, int& out_width, int& out_height) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
    int w = 0, h = 0;
    if (!whole_int(text.substr(0, colon), w) || !whole_int(text.substr(colon + 1), h)) return false;
    if (w < 1 || w > 99 || h < 1 || h > 99) return false;
    if (3 * w < 4 * h || 9 * w > 32 * h) return false;
    out_width = w;
    out_height = h;
    return true;
}

int pad_mode_from_string(std::string_view text, int fallback) {
    const std::string t = ascii_lower(text);
    if (t == "hybrid") {
        throw std::runtime_error(
            "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a "
            "game.toml value. Use \"analog\" or \"digital\" here.");
    }
    if (t == "analog") return kPadAnalog;
    if (t == "digital") return kPadDigital;
    return fallback;
}

int pad_mode_from_settings_string(std::string_view text, int fallback) {
    const std::string t = ascii_lower(text);
    if (t == "negcon") return kPadNegcon;
    if (t == "hybrid" || t == "analog") return kPadAnalog;
    if (t == "digital") return kPadDigital;
    return fallback;
}

std::string pad_mode_to_string(int mode) {
    if (mode == kPadDigital) return "digital";
    if (mode == kPadNegcon) return "negcon";
    return "analog";
}

}  // namespace TamarindV4
