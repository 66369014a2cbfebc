#include "debug/guest_tty.h"

#include <algorithm>
#include <cstdio>

namespace {

char s_guest_tty_ring[PSX_GUEST_TTY_RING];
uint64_t s_guest_tty_total = 0;
char s_guest_tty_line[257];
size_t s_guest_tty_line_len = 0;

// The line goes to the host terminal: control characters (C0, DEL and the
// C1 range) are shown as '?' so guest text cannot drive the terminal.
void flush_line() {
    for (size_t i = 0; i < s_guest_tty_line_len; ++i) {
        const unsigned char c = static_cast<unsigned char>(s_guest_tty_line[i]);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) s_guest_tty_line[i] = '?';
    }
    s_guest_tty_line[s_guest_tty_line_len] = '\0';
    std::fprintf(stderr, "tty: %s\n", s_guest_tty_line);
    s_guest_tty_line_len = 0;
}

}  // namespace

void psx_guest_tty_putchar(int ch) {
    const char c = static_cast<char>(ch);
    s_guest_tty_ring[s_guest_tty_total % PSX_GUEST_TTY_RING] = c;
    ++s_guest_tty_total;
    if (c == '\n') {
        flush_line();
        return;
    }
    if (c == '\r') return;
    if (s_guest_tty_line_len >= 256) flush_line();
    s_guest_tty_line[s_guest_tty_line_len++] = c;
}

size_t psx_guest_tty_snapshot(char* buf, size_t size, uint64_t* total) {
    if (total) *total = s_guest_tty_total;
    const size_t count = static_cast<size_t>(
        std::min<uint64_t>({static_cast<uint64_t>(size), PSX_GUEST_TTY_RING, s_guest_tty_total}));
    if (!buf) return count;
    const uint64_t first = s_guest_tty_total - count;
    for (size_t i = 0; i < count; ++i) buf[i] = s_guest_tty_ring[(first + i) % PSX_GUEST_TTY_RING];
    return count;
}

void psx_guest_tty_reset(void) {
    s_guest_tty_total = 0;
    s_guest_tty_line_len = 0;
}
