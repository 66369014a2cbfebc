/* Text lists of guest address ranges for trace filters: "lo,hi" pairs
 * separated by semicolons, numbers in C notation (decimal, 0x hexadecimal,
 * leading-0 octal), blanks allowed around every number and separator. */
#ifndef TAMARIND_DEBUG_TRACE_RANGES_H
#define TAMARIND_DEBUG_TRACE_RANGES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxTraceRange {
    uint32_t lo, hi; /* [lo, hi), physical (masked with 0x1FFFFFFF) */
} PsxTraceRange;

/* The number of ranges written (1 or more); 0 for an empty or blank text;
 * -1 on a syntax error, an empty range after masking, or bad arguments; -2
 * when the text holds more than max ranges. */
int psx_debug_parse_trace_ranges(const char* text, PsxTraceRange* out, int max);

#ifdef __cplusplus
}
#endif

#endif
