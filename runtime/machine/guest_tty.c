#include "runtime/machine/guest_tty.h"

#include <stdio.h>

#include "runtime/core/switches.h"

static char s_line[PSX_GUEST_TTY_LINE + 1];
static size_t s_length;

char psx_guest_tty_char(uint8_t byte) {
    if (byte == '\t') return ' ';
    return byte >= 0x20u && byte < 0x7Fu ? (char)byte : '?';
}

static int shown(void) {
    const char* v = psx_switch(PSX_SW_GUEST_TTY);
    return v && v[0] != '\0' && v[0] != '0';
}

static void flush_line(void) {
    s_line[s_length] = '\0';
    if (shown()) fprintf(stderr, "tamarind: guest: %s\n", s_line);
    s_length = 0;
    s_line[0] = '\0';
}

void psx_guest_tty_put(uint32_t byte) {
    const uint8_t b = (uint8_t)byte;
    if (b == '\n') {
        flush_line();
        return;
    }
    if (b == '\r') return;
    s_line[s_length++] = psx_guest_tty_char(b);
    s_line[s_length] = '\0';
    if (s_length == PSX_GUEST_TTY_LINE) flush_line();
}

const char* psx_guest_tty_pending(void) { return s_line; }

void psx_guest_tty_reset(void) {
    s_length = 0;
    s_line[0] = '\0';
}
