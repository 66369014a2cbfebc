#include "config/c_number.h"

#include "platform/c_locale_number.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace TamarindV4 {

double c_strtod(const char* text, char** end) { return Tamarind::platform::c_locale_strtod(text, end); }

bool c_whole_number(std::string_view text, double& out) {
    // strtod needs a terminated string; an embedded NUL must not end the
    // text early and pass as a whole number.
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const double v = c_strtod(s.c_str(), &end);
    if (errno == ERANGE || end == s.c_str() || *end != '\0') return false;
    out = v;
    return true;
}

std::string c_integer_in_range(std::string_view text, long long min, long long max, long long& out) {
    long long v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars knows no locale, blanks or "+"; what it leaves is refused.
    const auto r = std::from_chars(first, last, v, 10);
    const std::string range = "out of range: " + std::to_string(min) + " to " + std::to_string(max);
    if (r.ec == std::errc::result_out_of_range) return range;
    if (text.empty() || r.ec != std::errc() || r.ptr != last) return "not a whole number";
    if (v < min || v > max) return range;
    out = v;
    return {};
}

std::string format_general(double value, int digits) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

std::string format_double_exact(double value) {
    std::string s = format_general(value, 6);
    double back = 0;
    if (value == value && (!c_whole_number(s, back) || back != value)) s = format_general(value, 17);
    return s;
}

}  // namespace TamarindV4
