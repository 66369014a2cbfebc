#include "runtime/validity/kernel_bless.h"
#include "runtime/core/switches.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/core/fatal.h"
#include "runtime/validity/dirty_ram.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"

int kbless_enabled = -1;
int kbless_paranoid;
uint8_t kbless_state[PSX_KBLESS_CAPACITY];
uint64_t kbless_native_hits, kbless_verifies, kbless_mismatches, kbless_invalidations, kbless_patch_skips;
uint64_t kbless_paranoid_checks, kbless_paranoid_bytes, kbless_paranoid_stale_clean, kbless_paranoid_stale_mismatch;

uint32_t g_kbless_generation;

uint32_t g_kbless_lo, g_kbless_span;
static uint32_t s_kb_rom_off;
static const PsxKernelPatchRange* s_kb_pr;
static uint32_t s_kb_pr_n;

static int env_first_char_is(PsxSwitchId id, char c) {
    const char* v = psx_switch(id);
    return v && v[0] == c;
}

/* Reads the configuration and latches the backend's window and ranges. */
static void kbless_latch(void) {
    g_kbless_generation++;
    kbless_enabled = env_first_char_is(PSX_SW_KERNEL_BLESS, '0') ? 0 : 1;
    if (psx_bios_kernel_body_count > PSX_KBLESS_CAPACITY) kbless_enabled = 0;
    g_kbless_lo = psx_bios_image.kbless_ram_lo;
    g_kbless_span = psx_bios_image.kbless_ram_hi - psx_bios_image.kbless_ram_lo;
    s_kb_rom_off = psx_bios_image.kbless_rom_off;
    s_kb_pr = psx_bios_kernel_patch_ranges;
    s_kb_pr_n = s_kb_pr ? psx_bios_kernel_patch_range_count : 0;
    if (env_first_char_is(PSX_SW_KERNEL_PATCH_RANGES, '0')) s_kb_pr_n = 0;
    if (env_first_char_is(PSX_SW_KERNEL_BLESS_PARANOID, '1')) {
        kbless_paranoid = 1;
        fputs("tamarind: kernel-bless paranoid mode ON (diagnostic: every kernel dispatch re-compares its body)\n",
              stderr);
    } else {
        kbless_paranoid = 0;
    }
    if (g_kbless_span == 0) {
        kbless_enabled = 0;
        return;
    }
    if ((uint64_t)s_kb_rom_off + g_kbless_span > PSX_BIOS_ROM_SIZE) {
        /* The fatal-halt path prints "FATAL: " and the text on standard error. */
        char text[160];
        snprintf(text, sizeof text, "psx_bios_image kbless window [0x%X,+0x%X) exceeds the %u-byte ROM", s_kb_rom_off,
                 g_kbless_span, (unsigned)PSX_BIOS_ROM_SIZE);
        psx_fatal_halt(text);
    }
}

/* The store rules read the window and whether bodies are checked. */
static void kbless_decide(void) {
    kbless_latch();
    dirty_ram_store_rules_refresh();
}

int psx_kernel_patch_cmp(const PsxKernelPatchRange* ranges, uint32_t count, const uint8_t* ram_base,
                         const uint8_t* rom_base, uint32_t window_start, uint32_t rom_offset, uint32_t s, uint32_t e,
                         uint64_t* skip_counter) {
#define KB_DIFF(a, b) ((a) < (b) && memcmp(ram_base + (a), rom_base + rom_offset + ((a) - window_start), (b) - (a)) != 0)
    uint32_t c = s;
    for (uint32_t i = 0; ranges && i < count; ++i) {
        if (ranges[i].end <= c) continue;
        if (ranges[i].start >= e) break;
        if (KB_DIFF(c, ranges[i].start)) return 1;
        if (skip_counter) ++*skip_counter;
        c = ranges[i].end < e ? ranges[i].end : e;
        if (c >= e) return 0;
    }
    return KB_DIFF(c, e) ? 1 : 0;
#undef KB_DIFF
}

static int body_differs(uint32_t s, uint32_t e, uint64_t* skips) {
    return psx_kernel_patch_cmp(s_kb_pr, s_kb_pr_n, ram, bios_rom, g_kbless_lo, s_kb_rom_off, s, e, skips);
}

/* The body record of key, UINT32_MAX when there is none. */
static uint32_t body_of(uint32_t key) {
    const PsxKernelBody* t = psx_bios_kernel_bodies;
    uint32_t lo = 0, hi = t ? psx_bios_kernel_body_count : 0;
    while (lo < hi) {
        uint32_t mid = (lo + hi) >> 1;
        if (t[mid].key == key) return mid;
        if (t[mid].key < key) lo = mid + 1; else hi = mid;
    }
    return UINT32_MAX;
}

int psx_kernel_bless_dispatchable(uint32_t key) {
    if (kbless_enabled < 0) kbless_decide();
    if (kbless_enabled == 0) return 0;
    if (key - g_kbless_lo >= g_kbless_span) return 0;
    const PsxKernelBody* t = psx_bios_kernel_bodies;
    const uint32_t found = body_of(key);
    if (found == UINT32_MAX) return 0;
    uint8_t* s = &kbless_state[found];
    uint32_t S = t[found].start, E = t[found].end;
    if (kbless_paranoid && *s != 0) {
        uint64_t scratch = 0;
        int differs = body_differs(S, E, &scratch);
        kbless_paranoid_checks++;
        kbless_paranoid_bytes += E - S;
        if (differs && *s == 1) {
            if (kbless_paranoid_stale_clean++ < 16) {
                fprintf(stderr, "KBLESS PARANOID: key %08X body [%08X,%08X) is marked clean but differs from the ROM\n",
                        key, S, E);
            }
            kbless_mismatches++;
            *s = 2;
            return 0;
        }
        if (!differs && *s == 2) {
            kbless_paranoid_stale_mismatch++;
            return 0;
        }
    }
    if (*s == 1) {
        kbless_native_hits++;
        return 1;
    }
    if (*s == 2) return 0;
    kbless_verifies++;
    if (body_differs(S, E, &kbless_patch_skips)) {
        kbless_mismatches++;
        *s = 2;
        return 0;
    }
    *s = 1;
    kbless_native_hits++;
    return 1;
}

PsxKernelRowCheck psx_kernel_bless_row_check(uint32_t key) {
    if (kbless_enabled < 0) kbless_decide();
    PsxKernelRowCheck c = {-1, 0, 0};
    if (kbless_enabled == 1 && key - g_kbless_lo < g_kbless_span) {
        const uint32_t found = body_of(key);
        if (found != UINT32_MAX) c.body = (int32_t)found;
    }
    if (c.body >= 0 && !kbless_paranoid) c.blessed = &kbless_state[c.body];
    for (uint32_t i = 0; s_kb_pr && i < s_kb_pr_n; ++i) {
        if (key >= s_kb_pr[i].start && key < s_kb_pr[i].end) c.in_patch_range = 1;
    }
    return c;
}

static int table_usable(void) {
    return psx_bios_kernel_bodies && psx_bios_kernel_body_count >= 1 &&
           psx_bios_kernel_body_count <= PSX_KBLESS_CAPACITY;
}

void psx_kernel_bless_note_store(uint32_t p) {
    if (kbless_enabled <= 0 || p - g_kbless_lo >= g_kbless_span || !table_usable()) return;
    const PsxKernelBody* t = psx_bios_kernel_bodies;
    for (uint32_t i = 0; i < psx_bios_kernel_body_count; ++i) {
        if (t[i].start <= p && p < t[i].end && kbless_state[i] != 0) {
            kbless_state[i] = 0;
            kbless_invalidations++;
        }
    }
}

void psx_kernel_bless_note_range(uint32_t a, uint32_t len) {
    if (kbless_enabled <= 0 || len == 0) return;
    uint32_t end = a + len < a ? 0xFFFFFFFFu : a + len;
    if (g_kbless_lo >= end || (uint64_t)a >= (uint64_t)g_kbless_lo + g_kbless_span || !table_usable()) return;
    for (uint32_t i = 0; i < psx_bios_kernel_body_count; ++i) {
        if (kbless_state[i] != 0) {
            kbless_state[i] = 0;
            kbless_invalidations++;
        }
    }
}

int psx_kernel_patch_ends_at(const PsxKernelPatchRange* ranges, uint32_t count, uint32_t address) {
    for (uint32_t i = 0; ranges && i < count; ++i) {
        if (ranges[i].end == address) return 1;
    }
    return 0;
}

int psx_kernel_patch_range_ends_at(uint32_t a) { return psx_kernel_patch_ends_at(s_kb_pr, s_kb_pr_n, a); }

int psx_kernel_patch_rewritten_at(uint32_t key) {
    if (kbless_enabled < 0) kbless_decide();
    for (uint32_t i = 0; s_kb_pr && i < s_kb_pr_n; ++i) {
        const PsxKernelPatchRange* r = &s_kb_pr[i];
        if (key < r->start || key >= r->end) continue;
        if (r->start < g_kbless_lo || r->end - g_kbless_lo > g_kbless_span) return 0;
        return memcmp(ram + r->start, bios_rom + s_kb_rom_off + (r->start - g_kbless_lo), r->end - r->start) != 0;
    }
    return 0;
}

void psx_kernel_bless_stats(uint64_t out[8]) {
    if (!out) return;
    uint64_t clean = 0, mismatch = 0;
    for (uint32_t i = 0; i < PSX_KBLESS_CAPACITY; ++i) {
        clean += kbless_state[i] == 1;
        mismatch += kbless_state[i] == 2;
    }
    out[0] = psx_bios_kernel_body_count;
    out[1] = clean;
    out[2] = mismatch;
    out[3] = kbless_native_hits;
    out[4] = kbless_verifies;
    out[5] = kbless_invalidations;
    out[6] = s_kb_pr_n;
    out[7] = kbless_patch_skips;
}

void psx_kernel_bless_paranoid_stats(uint64_t out[5]) {
    if (!out) return;
    out[0] = (uint64_t)kbless_paranoid;
    out[1] = kbless_paranoid_checks;
    out[2] = kbless_paranoid_bytes;
    out[3] = kbless_paranoid_stale_clean;
    out[4] = kbless_paranoid_stale_mismatch;
}

int psx_kernel_bless_table_fits(uint32_t* count, uint32_t* capacity) {
    if (count) *count = psx_bios_kernel_body_count;
    if (capacity) *capacity = PSX_KBLESS_CAPACITY;
    return psx_bios_kernel_body_count <= PSX_KBLESS_CAPACITY;
}

int psx_kernel_bless_state(void) { return kbless_enabled; }

void psx_kernel_bless_resync_after_restore(void) { memset(kbless_state, 0, sizeof kbless_state); }

void psx_kernel_bless_reset_for_boot(void) {
    memset(kbless_state, 0, sizeof kbless_state);
    g_kbless_generation++;
    kbless_enabled = -1;
    kbless_paranoid = 0;
    g_kbless_lo = g_kbless_span = s_kb_rom_off = 0;
    s_kb_pr = 0;
    s_kb_pr_n = 0;
    dirty_ram_store_rules_refresh();
}

void psx_kernel_bless_reset_for_test(void) {
    psx_kernel_bless_reset_for_boot();
    g_kbless_generation = 0;
    kbless_native_hits = kbless_verifies = kbless_mismatches = kbless_invalidations = kbless_patch_skips = 0;
    kbless_paranoid_checks = kbless_paranoid_bytes = 0;
    kbless_paranoid_stale_clean = kbless_paranoid_stale_mismatch = 0;
}
