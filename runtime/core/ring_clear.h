/* Clearing only the part of a buffer that its writers can have reached: a
 * ring whose record n goes to slot n modulo its size, or an arena whose bytes
 * above its fill mark are never written; or, for a buffer any code may write
 * anywhere, only its pages that hold something. Such buffers run to
 * megabytes, and clearing them whole at every reset cost more than the rest
 * of the reset. */
#ifndef TAMARIND_CORE_RING_CLEAR_H
#define TAMARIND_CORE_RING_CLEAR_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Clears the first min(written, slots) slots. */
static inline void psx_ring_clear_written(void* ring, size_t slot_bytes, uint64_t slots, uint64_t written) {
    memset(ring, 0, (size_t)(written < slots ? written : slots) * slot_bytes);
}

/* For a buffer that is an array. */
#define PSX_RING_CLEAR_WRITTEN(ring, written) \
    psx_ring_clear_written((ring), sizeof(ring)[0], sizeof(ring) / sizeof(ring)[0], (written))

/* Whether n bytes are all zero. Unchecked by the sanitizers: it reads only
 * inside the buffer it is given, and checked it cost more than the clearing
 * it saves. */
#if defined(__clang__)
__attribute__((no_sanitize("address", "undefined", "coverage")))
#elif defined(__GNUC__)
__attribute__((no_sanitize_address, no_sanitize_undefined))
#endif
static inline int psx_bytes_zero(const unsigned char* p, size_t n) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i) any |= p[i];
    return any == 0;
}

/* Zeroes the buffer a page at a time, leaving the pages that already read
 * zero alone: a page nothing wrote since start-up is still the system's
 * shared zero page, which reads from the cache and is never faulted in, so a
 * buffer of megabytes that a run touched in a few places costs those few
 * pages to clear. */
static inline void psx_clear_pages(void* buf, size_t bytes) {
    unsigned char* p = (unsigned char*)buf;
    unsigned char* const end = p + bytes;
    while (p < end) {
        size_t n = 4096 - ((uintptr_t)p & 4095);
        if (n > (size_t)(end - p)) n = (size_t)(end - p);
        if (!psx_bytes_zero(p, n)) memset(p, 0, n);
        p += n;
    }
}

#endif
