#include "runtime/disc/scan_line.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

namespace TamarindV4 {

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

}  // namespace

int scan_line(const char* text, const char* shape, ...) {
    va_list args;
    va_start(args, shape);
    int taken = 0;
    const char* at = text ? text : "";
    auto skip_white = [&] {
        while (*at && white(*at)) ++at;
    };
    for (const char* f = shape; f && *f; ++f) {
        if (white(*f)) {
            skip_white();
            continue;
        }
        if (*f != '%') {
            if (*at != *f) break;
            ++at;
            continue;
        }
        ++f;
        if (*f == 'd') {
            skip_white();
            const char* start = at;
            const bool negative = *at == '-';
            if (*at == '-' || *at == '+') ++at;
            if (*at < '0' || *at > '9') {
                at = start;
                break;
            }
            int64_t v = 0;
            for (; *at >= '0' && *at <= '9'; ++at) v = std::min<int64_t>(v * 10 + (*at - '0'), int64_t{1} << 32);
            *va_arg(args, int*) = int(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
            ++taken;
            continue;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') width = std::min(width * 10 + (*f++ - '0'), 1 << 20);
        if (*f != 's' || width < 1) break;  // a shape this reader does not know
        skip_white();
        if (!*at) break;
        char* out = va_arg(args, char*);
        int n = 0;
        while (*at && !white(*at) && n < width) out[n++] = *at++;
        out[n] = '\0';
        ++taken;
    }
    va_end(args);
    return taken;
}

}  // namespace TamarindV4
