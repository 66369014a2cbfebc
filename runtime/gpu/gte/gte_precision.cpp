// The precision timeline: the geometry generation that every precise GTE
// result belongs to, its invalidation, speculative passes, the replay
// sandbox, nested checkpoints that roll the geometry-correction cache back,
// and the small precision entry points of generated code and the GPU.
#include <cstdlib>
#include <cstring>

#include "runtime/gpu/first_change_journal.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::GTE {

using Tamarind::FirstChangeJournal;

uint32_t s_geom_generation = 1;
int32_t s_geom_enabled = 0;
int32_t s_speculative_depth = 0;
int32_t s_gte_replay_sandbox = 0;

namespace {

// One integer screen point's precise position: 2048 x 2048 points.
struct CacheEntry {
    int32_t x, y;
    uint32_t generation;
    uint32_t ambiguous;
};
static_assert(sizeof(CacheEntry) == 16);
constexpr size_t kCacheEntries = 0x400000;

struct JournalEntry {
    CacheEntry* entry;
    CacheEntry old;
};

CacheEntry* s_geom_cache = nullptr;
int32_t s_geom_lookups = 0, s_geom_hits = 0, s_geom_miss_unrec = 0, s_geom_miss_ambig = 0;
int32_t s_speculative_timeline_invalidated = 0;

int32_t s_gck_depth = 0;
FirstChangeJournal<JournalEntry> s_gck;
CacheEntry* s_gck_cache = nullptr;
uint32_t s_gck_generation = 0;
int32_t s_gck_spec_depth = 0, s_gck_spec_invalidated = 0;
int32_t s_gck_lossy = 0;

void* (*s_cache_calloc)(size_t, size_t) = std::calloc;
void* (*s_journal_realloc)(void*, size_t) = std::realloc;

void clear_statistics() { s_geom_lookups = s_geom_hits = s_geom_miss_unrec = s_geom_miss_ambig = 0; }

// Generation 0 never occurs, so a zeroed entry is never valid; the array
// is only cleared when the counter wraps.
void advance_generation() {
    const uint32_t old = s_geom_generation++;
    nclip_clear_precise_latches();
    if (old == 0xFFFFFFFFu) {
        if (s_geom_cache) std::memset(s_geom_cache, 0, kCacheEntries * sizeof(CacheEntry));
        s_geom_generation = 1;
    }
}

// Records an entry's content before its first change inside the
// outermost checkpoint.
void journal(CacheEntry* e) {
    if (s_gck_depth == 0) return;
    if (s_gck_cache != s_geom_cache || !s_gck.bits) {
        s_gck_lossy = 1;
        return;
    }
    const uint64_t index = (uint64_t)(e - s_geom_cache);
    if (!s_gck.record(index, 0x4000, s_journal_realloc, [e] { return JournalEntry{e, *e}; }))
        s_gck_lossy = 1;
}

inline bool on_grid(int32_t sx, int32_t sy) { return sx >= -1024 && sx <= 1023 && sy >= -1024 && sy <= 1023; }

inline CacheEntry& entry_of(int32_t sx, int32_t sy) {
    return s_geom_cache[(size_t)(sy + 1024) * 2048 + (size_t)(sx + 1024)];
}

// The shared test of both lookups; counts only when asked to.
int lookup(uint32_t sxy, int32_t* x, int32_t* y, bool count) {
    const int32_t sx = (int16_t)sxy, sy = (int16_t)(sxy >> 16);
    if (s_speculative_depth > 0 || !s_geom_enabled || !s_geom_cache || !on_grid(sx, sy)) return 0;
    if (count) ++s_geom_lookups;
    const CacheEntry& e = entry_of(sx, sy);
    if (e.generation != s_geom_generation) {
        if (count) ++s_geom_miss_unrec;
        return 0;
    }
    if (e.ambiguous) {
        if (count) ++s_geom_miss_ambig;
        return 0;
    }
    if (x) *x = e.x;
    if (y) *y = e.y;
    if (count) ++s_geom_hits;
    return 1;
}

}  // namespace

void geometry_cache_write(int32_t sx, int32_t sy, int32_t x16, int32_t y16) {
    if (precision_quiet() || !s_geom_enabled || !s_geom_cache || !pgxp_position_fallback()) return;
    // Saturated points stand for a whole edge, never for one position.
    if (sx < -1023 || sx > 1022 || sy < -1023 || sy > 1022) return;
    CacheEntry& e = entry_of(sx, sy);
    if (e.generation != s_geom_generation) {
        journal(&e);
        e = CacheEntry{x16, y16, s_geom_generation, 0};
    } else if ((e.x != x16 || e.y != y16) && !e.ambiguous) {
        journal(&e);
        e.ambiguous = 1;
    }
}

void geometry_cache_set_calloc_for_test(void* (*fn)(size_t, size_t)) {
    s_cache_calloc = fn ? fn : std::calloc;
    std::free(s_geom_cache);
    s_geom_cache = nullptr;
    s_geom_enabled = 0;
    refresh_projection_hooks();
}

void geometry_journal_set_realloc_for_test(void* (*fn)(void*, size_t)) {
    s_journal_realloc = fn ? fn : std::realloc;
    std::free(s_gck.log);
    s_gck.log = nullptr;
    s_gck.n = s_gck.cap = 0;
}

}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

// The caller address of the projection hooks, kept across a sandboxed run.
static uint32_t s_gte_replay_saved_caller_ra = 0;

extern "C" {

void gte_precision_timeline_invalidate(void) {
    pgxp_invalidate_all();
    if (s_speculative_depth > 0)
        s_speculative_timeline_invalidated = 1;
    else
        advance_generation();
}

int gte_precision_speculative_begin(void) {
    if (s_speculative_depth++ == 0) s_speculative_timeline_invalidated = 0;
    return pgxp_suppress_begin();
}

void gte_precision_speculative_end(void) {
    if (s_speculative_depth == 0) return;
    pgxp_suppress_end();
    if (--s_speculative_depth == 0 && s_speculative_timeline_invalidated) {
        advance_generation();
        s_speculative_timeline_invalidated = 0;
    }
}

void gte_precision_tracking_set(int on) { pgxp_set_enabled(on); }

void gte_precision_store_word(unsigned address, unsigned reg) {
    if (s_gte_replay_sandbox || reg < 12 || reg > 15) return;
    pgxp_store_gte_reg(address, reg);
}

void gte_precision_invalidate_word(void) {}

int gte_precision_load_word(unsigned address, int word, int32_t* x, int32_t* y, uint16_t* depth) {
    if (s_speculative_depth > 0) return 0;
    return pgxp_load_precise_word(address, (uint32_t)word, x, y, depth);
}

uint32_t gte_precision_checkpoint_begin(void) {
    pgxp_checkpoint_begin();
    const int32_t previous = s_gck_depth++;
    if (previous > 0) return (uint32_t)previous;
    if (s_geom_cache && !s_gck.bits) s_gck.bits = static_cast<uint8_t*>(std::calloc(kCacheEntries / 8, 1));
    s_gck_cache = s_geom_cache;
    s_gck.n = 0;
    s_gck_generation = s_geom_generation;
    s_gck_spec_depth = s_speculative_depth;
    s_gck_spec_invalidated = s_speculative_timeline_invalidated;
    return (uint32_t)s_gck_spec_invalidated;
}

void gte_precision_checkpoint_rollback(void) {
    if (s_gck_depth > 0 && --s_gck_depth == 0) {
        for (uint64_t i = s_gck.n; i-- > 0;) {
            const JournalEntry& j = s_gck.log[i];
            *j.entry = j.old;
            s_gck.forget((uint64_t)(j.entry - s_gck_cache));
        }
        s_gck.n = 0;
        s_speculative_depth = s_gck_spec_depth;
        s_speculative_timeline_invalidated = s_gck_spec_invalidated;
        if (s_gck_lossy || s_gck_cache != s_geom_cache) {
            s_gck_lossy = 0;
            advance_generation();
        } else if (s_geom_generation < s_gck_generation) {
            // The counter wrapped inside the checkpoint: the array was
            // cleared, so only a fresh generation is safe.
            nclip_clear_precise_latches();
            s_geom_generation = s_geom_generation + 1;
        } else {
            s_geom_generation = s_gck_generation;
        }
    }
    pgxp_checkpoint_rollback();
}

int gte_replay_side_effects_begin(void) {
    if (s_gte_replay_sandbox) return 0;
    s_gte_replay_sandbox = 1;
    s_gte_replay_saved_caller_ra = g_projection.caller_ra;
    pgxp_suppress_begin();
    return 1;
}

uint32_t gte_replay_side_effects_end(void) {
    if (!s_gte_replay_sandbox) return 0;
    pgxp_suppress_end();
    g_projection.caller_ra = s_gte_replay_saved_caller_ra;
    s_gte_replay_sandbox = 0;
    return s_gte_replay_saved_caller_ra;
}

int gte_replay_sandbox_active(void) { return s_gte_replay_sandbox; }

uint32_t gte_geometry_generation(void) { return s_geom_generation; }

void gte_geometry_correction_set(int on) {
    if (on) {
        s_geom_enabled = 1;
        clear_statistics();
        if (!s_geom_cache) s_geom_cache = static_cast<CacheEntry*>(s_cache_calloc(kCacheEntries, sizeof(CacheEntry)));
        if (!s_geom_cache) s_geom_enabled = 0;
    } else {
        s_geom_enabled = 0;
        clear_statistics();
    }
    advance_generation();
    refresh_projection_hooks();
    gpu_pgxp_rederive_enable();
}

int gte_geometry_correction_enabled(void) { return s_geom_enabled; }
int gte_geometry_correction_hits(void) { return s_geom_hits; }

void gte_geometry_correction_stats(int32_t* lookups, int32_t* hits, int32_t* unrecognised, int32_t* ambiguous) {
    if (lookups) *lookups = s_geom_lookups;
    if (hits) *hits = s_geom_hits;
    if (unrecognised) *unrecognised = s_geom_miss_unrec;
    if (ambiguous) *ambiguous = s_geom_miss_ambig;
}

int gte_geometry_correction_lookup(uint32_t sxy, int32_t* x, int32_t* y) { return lookup(sxy, x, y, true); }
int gte_geometry_correction_lookup_probe(uint32_t sxy, int32_t* x, int32_t* y) { return lookup(sxy, x, y, false); }

}  // extern "C"
