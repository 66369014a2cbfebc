/* Diagnostic texts written into a caller's buffer with formatted printing:
 * a piece that does not fit is cut to the space left, every later piece is
 * dropped, and the length never counts more than was written. */
#ifndef TAMARIND_DYNAMIC_JSON_OUT_H
#define TAMARIND_DYNAMIC_JSON_OUT_H

#include <stdarg.h>
#include <stdio.h>

typedef struct PsxTextOut {
    char* buf;
    int size;
    int len;
    int full;
} PsxTextOut;

static inline PsxTextOut psx_text_out(char* buf, int size) {
    PsxTextOut o = {buf, buf ? size : 0, 0, 0};
    if (o.size > 0) buf[0] = '\0';
    return o;
}

static inline __attribute__((format(printf, 2, 3))) void psx_text_put(PsxTextOut* o, const char* fmt, ...) {
    if (o->full || o->size <= 0) return;
    int room = o->size - o->len;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(o->buf + o->len, (size_t)room, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= room) {
        o->len = o->size - 1;
        o->full = 1;
    } else {
        o->len += n;
    }
}

/* Room for one more list item that needs reserve bytes. */
static inline int psx_text_room(const PsxTextOut* o, int reserve) { return !o->full && o->size - o->len >= reserve; }

#endif
