#include "debug/trace_ranges.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

void skip_blanks(const char** p) {
    while (**p && std::isspace(static_cast<unsigned char>(**p))) ++*p;
}

int parse_u32(const char** cursor, uint32_t* out) {
    skip_blanks(cursor);
    if (**cursor == '-') return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(*cursor, &end, 0);
    if (end == *cursor || errno == ERANGE || v > 0xFFFFFFFFul) return 0;
    *out = static_cast<uint32_t>(v);
    *cursor = end;
    return 1;
}

}  // namespace

extern "C" int psx_debug_parse_trace_ranges(const char* text, PsxTraceRange* out, int max) {
    if (!text || !out || max < 0) return -1;
    const char* p = text;
    skip_blanks(&p);
    if (!*p) return 0;
    int count = 0;
    for (;;) {
        uint32_t lo = 0, hi = 0;
        if (!parse_u32(&p, &lo)) return -1;
        skip_blanks(&p);
        if (*p != ',') return -1;
        ++p;
        if (!parse_u32(&p, &hi)) return -1;
        lo &= 0x1FFFFFFFu;
        hi &= 0x1FFFFFFFu;
        if (lo >= hi) return -1;
        if (count >= max) return -2;
        out[count++] = {lo, hi};
        skip_blanks(&p);
        if (!*p) return count;
        if (*p != ';') return -1;
        ++p;
    }
}
