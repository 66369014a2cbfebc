/* The segment-miss log and its per-address counts. */
#include "runtime/dynamic/segment_miss.h"

#include <string.h>

#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/core/ring_clear.h"

typedef struct Slot {
    uint32_t pc, home, kind;
    uint64_t count;
} Slot;

static PsxSegmentMiss s_ring[SEGMENT_MISS_LOG];
static Slot s_unique[SEGMENT_MISS_SLOTS];
static uint64_t s_seq;
static uint32_t s_unique_count;

static const uint32_t SEGMENTS[3] = {0x00000000u, 0x80000000u, 0xA0000000u};

void psx_segment_miss_record_kind(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame, int kind) {
    PsxSegmentMiss* r = &s_ring[s_seq % SEGMENT_MISS_LOG];
    r->seq = s_seq;
    r->pc = pc;
    r->home = home;
    r->ra = ra;
    r->sp = sp;
    r->frame = frame;
    r->kind = (uint32_t)kind;
    s_seq++;
    if (pc == 0) return;
    for (uint32_t k = 0; k < SEGMENT_MISS_SLOTS; k++) {
        Slot* s = &s_unique[((pc >> 2) + k) % SEGMENT_MISS_SLOTS];
        if (s->pc == pc) {
            s->count++;
            return;
        }
        if (s->pc == 0) {
            *s = (Slot){pc, home, (uint32_t)kind, 1};
            s_unique_count++;
            return;
        }
    }
}

void psx_segment_miss_record(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame) {
    psx_segment_miss_record_kind(pc, home, ra, sp, frame, 0);
}

uint32_t psx_segment_miss_home(uint32_t pc, PsxEntryPredicate is_entry) {
    if (!is_entry || is_entry(pc)) return 0;
    for (int i = 0; i < 3; i++) {
        uint32_t c = (pc & 0x1FFFFFFFu) | SEGMENTS[i];
        if (c != pc && is_entry(c)) return c;
    }
    return 0;
}

uint32_t psx_segment_miss_note(uint32_t pc, PsxEntryPredicate is_entry, uint32_t ra, uint32_t sp, uint32_t frame) {
    uint32_t home = psx_segment_miss_home(pc, is_entry);
    if (home) psx_segment_miss_record_kind(pc, home, ra, sp, frame, 0);
    return home;
}

uint64_t psx_segment_miss_total(void) { return s_seq; }
uint32_t psx_segment_miss_unique(void) { return s_unique_count; }
PsxSegmentMiss psx_segment_miss_get(uint32_t index) { return s_ring[index % SEGMENT_MISS_LOG]; }
const char* psx_segment_miss_kind_name(uint32_t kind) { return kind == 1 ? "bios" : "game"; }

/* a comes before b in the ranking: more misses first, then lower address. */
static int ranks_before(const Slot* a, const Slot* b) {
    return a->count > b->count || (a->count == b->count && a->pc < b->pc);
}

uint32_t psx_segment_miss_summary(uint32_t* pcs, uint32_t* homes, uint64_t* counts, uint32_t* kinds, uint32_t n) {
    const Slot* prev = NULL;
    uint32_t out = 0;
    for (; out < n; out++) {
        const Slot* best = NULL;
        for (uint32_t i = 0; i < SEGMENT_MISS_SLOTS; i++) {
            const Slot* s = &s_unique[i];
            if (!s->pc || (prev && !ranks_before(prev, s))) continue;
            if (!best || ranks_before(s, best)) best = s;
        }
        if (!best) break;
        if (pcs) pcs[out] = best->pc;
        if (homes) homes[out] = best->home;
        if (counts) counts[out] = best->count;
        if (kinds) kinds[out] = best->kind;
        prev = best;
    }
    return out;
}

void psx_segment_miss_reset(void) {
    psx_clear_pages(s_ring, sizeof s_ring);
    memset(s_unique, 0, sizeof s_unique);
    s_seq = 0;
    s_unique_count = 0;
}
