/* The static code validity cache. */
#include "runtime/validity/static_validity.h"

#include <string.h>

#include "psx_memory.h"
#include "runtime/validity/dirty_ram.h"

static PsxStaticCallStats s_stats;

int psx_static_code_valid(PsxStaticValidityCache* cache, const uint32_t* ranges, uint32_t count) {
    s_stats.calls++;
    if (!cache || !ranges || count == 0 || count > 4096) goto uncached;
    const uint64_t rev = dirty_ram_text_validation_revision();
    const int key = cache->ranges == ranges && cache->count == count && cache->revision == rev &&
                    cache->ram_mask == g_psx_ram_mask;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t a = ranges[2 * i], len = ranges[2 * i + 1];
        if ((a & 0x1F800000u) || len == 0) goto uncached;
        uint32_t off = a & g_psx_ram_mask & 0x1FFFFFFFu;
        if ((uint64_t)off + len > g_psx_ram_size) goto uncached;
        if (!key) overlay_watch_set_range(off, len);
        sum += overlay_watch_pagegen_sum64(off, len);
    }
    if (key && sum == cache->gen_sum) {
        s_stats.hits++;
        return (int)cache->result;
    }
    s_stats.slow_checks++;
    cache->result = dirty_ram_text_native_ok_ranges_from(ranges, count, 0) ? 1u : 0u;
    cache->ranges = ranges;
    cache->count = count;
    cache->revision = rev;
    cache->gen_sum = sum;
    cache->ram_mask = g_psx_ram_mask;
    return (int)cache->result;
uncached:
    s_stats.slow_checks++;
    return dirty_ram_text_native_ok_ranges_from(ranges, count, 0);
}

void psx_static_call_get_stats(PsxStaticCallStats* out) {
    if (out) *out = s_stats;
}

void psx_static_call_note_entry(int flag) {
    if (flag) s_stats.entries_flagged++;
    else s_stats.entries_clear++;
}

void psx_static_validity_reset(void) { memset(&s_stats, 0, sizeof s_stats); }
