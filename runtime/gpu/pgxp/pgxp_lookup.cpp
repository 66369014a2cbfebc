// Precise vertices for the renderers: for a vertex word of a GPU packet, the
// sub-pixel position recorded in its word shadow or, failing that, in the
// GTE's geometry-correction cache; the word, depth and projection queries;
// and the triangle and word-miss rings the GPU core's outcomes go to.
#include <cmath>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

using namespace Tamarind::PGXP;

namespace {

constexpr uint32_t kTriRingSize = 65536;
constexpr uint32_t kMissRingSize = 8192;

PGXPTriangleNote s_tri_ring[kTriRingSize];
uint64_t s_tri_seq = 0;
PGXPWordMiss s_miss_ring[kMissRingSize];
uint64_t s_miss_seq = 0;

struct Candidate {
    int32_t x, y;
    uint16_t flags;  // loose flags and PGXP_UNCLAMPED of the source
    uint16_t depth;
    int source;      // 2 word shadow, 1 geometry cache
};

// The GPU reads 11-bit coordinates: a half whose bits 11..15 carry flags
// moves its precise value to the coordinate the GPU draws.
int32_t rebase(int32_t precise, int32_t native, uint16_t half) {
    const int32_t as11 = (int32_t)((uint32_t)half << 21) >> 21;
    const int32_t as16 = (int16_t)half;
    const uint32_t top = half >> 11;  // bits 11..15
    const bool sign_run = top == ((half & 0x8000u) ? 0x1Fu : 0u);
    if (native != as11 || native == as16 || sign_run) return precise;
    return (int32_t)((uint32_t)precise + (uint32_t)(native - as16) * 65536u);
}

// The match window of one axis.
bool axis_matches(int64_t diff, int32_t native, uint16_t half, bool loose, int32_t precise) {
    if (loose) return diff >= -0xFFFF && diff <= 0x1FFFF;
    if (s_preserve_projection && native >= -1023 && native <= 1022) {
        const uint32_t b11 = (half >> 11) & 1, b12 = (half >> 12) & 1;
        const uint32_t sign = native < 0 ? 1u : 0u;
        if (b11 == sign && b12 == sign) return diff >= -0x3FFFF && diff <= 0x4FFFF;
    }
    return (precise >> 16) == native;
}

void miss(uint32_t addr, uint32_t word, uint32_t shadow, uint16_t flags, uint8_t is_live, uint8_t reason) {
    const uint64_t seq = s_miss_seq++;
    s_miss_ring[seq & (kMissRingSize - 1)] =
        PGXPWordMiss{seq, addr, word, shadow, (uint8_t)flags, is_live, reason};
}

int vertex_query(bool probe, uint32_t addr, uint32_t word, int32_t nx, int32_t ny, int32_t* ox, int32_t* oy,
                 uint16_t* oz) {
    auto counter = [probe](uint64_t& c) {
        if (!probe) ++c;
    };
    auto native = [&](uint16_t depth) {
        counter(s_stats.native);
        if (ox) *ox = (int32_t)((uint32_t)nx << 16);
        if (oy) *oy = (int32_t)((uint32_t)ny << 16);
        if (oz) *oz = depth;
        return 0;
    };
    counter(s_stats.lookups);
    Candidate c{};
    bool have = false;
    const PGXPValue* slot = s_enabled && addr != 0xFFFFFFFFu ? slot_of(addr) : nullptr;
    if (slot && live(*slot) && (slot->flags & (PGXP_VALID_X | PGXP_VALID_Y))) {
        if (slot->value != word || (slot->flags & (PGXP_VALID_X | PGXP_VALID_Y)) != (PGXP_VALID_X | PGXP_VALID_Y)) {
            counter(s_stats.value_mismatch);
        } else {
            c.x = slot->x;
            c.y = slot->y;
            c.flags = slot->flags & (PGXP_LOOSE_X | PGXP_LOOSE_Y | PGXP_UNCLAMPED);
            c.depth = (slot->flags & PGXP_VALID_Z) ? slot->z : 0;
            c.source = 2;
            have = true;
        }
    }
    if (!have) {
        if (!s_position_fallback) return native(0);
        int32_t gx = 0, gy = 0;
        const int found = probe ? gte_geometry_correction_lookup_probe(word, &gx, &gy)
                                : gte_geometry_correction_lookup(word, &gx, &gy);
        if (!found) return native(0);
        c = Candidate{gx, gy, 0, 0, 1};
    }
    const uint16_t lo = (uint16_t)word, hi = (uint16_t)(word >> 16);
    c.x = rebase(c.x, nx, lo);
    c.y = rebase(c.y, ny, hi);
    const int64_t h = (int64_t)c.x - (int64_t)nx * 65536;
    const int64_t g = (int64_t)c.y - (int64_t)ny * 65536;
    const bool loose_x = (c.flags & PGXP_LOOSE_X) != 0, loose_y = (c.flags & PGXP_LOOSE_Y) != 0;
    if (!(s_preserve_projection && (c.flags & PGXP_UNCLAMPED))) {
        if (!axis_matches(h, nx, lo, loose_x, c.x) || !axis_matches(g, ny, hi, loose_y, c.y)) {
            counter(s_stats.trunc_reject);
            return native(0);
        }
    }
    const float t = s_tolerance;
    if (!(t < 0) && !std::isnan(t) &&
        (tolerance_distance(h, loose_x) > t || tolerance_distance(g, loose_y) > t)) {
        counter(s_stats.tolerance_reject);
        const bool keep_depth = c.source == 2 && c.depth != 0;
        if (keep_depth) counter(s_stats.depth_only);
        return native(keep_depth ? c.depth : 0);
    }
    counter(c.source == 2 ? s_stats.dataflow_hit : s_stats.fallback_hit);
    if (c.depth != 0) counter(s_stats.w_valid);
    if (ox) *ox = c.x;
    if (oy) *oy = c.y;
    if (oz) *oz = c.depth;
    return c.source;
}

}  // namespace

extern "C" {

int pgxp_get_precise_vertex(uint32_t addr, uint32_t word, int32_t nx, int32_t ny, int32_t* x, int32_t* y,
                            uint16_t* z) {
    return vertex_query(false, addr, word, nx, ny, x, y, z);
}

int pgxp_probe_precise_vertex(uint32_t addr, uint32_t word, int32_t nx, int32_t ny) {
    return vertex_query(true, addr, word, nx, ny, nullptr, nullptr, nullptr);
}

float pgxp_get_unclamped_depth(uint32_t addr, uint32_t word) {
    if (!g_pgxp_active || !s_preserve_projection) return 0.0f;
    const PGXPValue* s = slot_of(addr);
    const uint16_t need = PGXP_VALID_Z | PGXP_UNCLAMPED;
    if (!s || !live(*s) || s->value != word || (s->flags & need) != need) return 0.0f;
    return s->projection[2];
}

int pgxp_load_projection(uint32_t addr, uint32_t word, float* out) {
    if (!s_enabled || !s_projection_tracking) return 0;
    const PGXPValue* s = slot_of(addr);
    const uint16_t need = PGXP_VALID_X | PGXP_VALID_Y | PGXP_PROJECTED;
    if (!s || !live(*s) || s->value != word || (s->flags & need) != need) return 0;
    if (out)
        for (int i = 0; i < 4; ++i) out[i] = s->projection[i];
    return 1;
}

int pgxp_load_precise_word(uint32_t addr, uint32_t word, int32_t* x, int32_t* y, uint16_t* z) {
    if (!s_enabled) return 0;
    ++s_stats.word_lookups;
    const PGXPValue* s = slot_of(addr);
    if (!s) {
        ++s_stats.word_untracked;
        miss(addr, word, 0, 0, 0, 1);
        return 0;
    }
    if (!live(*s)) {
        ++s_stats.word_untracked;
        miss(addr, word, s->value, s->flags, 0, 1);
        return 0;
    }
    if (s->value != word) {
        ++s_stats.word_mismatch;
        miss(addr, word, s->value, s->flags, 1, 2);
        return 0;
    }
    if ((s->flags & (PGXP_VALID_X | PGXP_VALID_Y)) == (PGXP_VALID_X | PGXP_VALID_Y)) {
        const uint16_t depth = (s->flags & PGXP_VALID_Z) ? s->z : 0;
        if (x) *x = s->x;
        if (y) *y = s->y;
        if (z) *z = depth;
        if ((s->flags & PGXP_VALID_Z) && s->z != 0) {
            ++s_stats.word_hit;
            return 1;
        }
        ++s_stats.word_no_z;
        miss(addr, word, word, s->flags, 1, 4);
        return 0;
    }
    ++s_stats.word_partial;
    miss(addr, word, word, s->flags, 1, 3);
    return 0;
}

void pgxp_note_triangle(int n) {
    if (n >= 3) ++s_stats.tri_precise;
    else if (n <= 0) ++s_stats.tri_native;
    else ++s_stats.tri_mixed;
}

void pgxp_note_triangle_detail(const PGXPTriangleNote* note) {
    if (!note) return;
    const uint64_t seq = s_tri_seq++;
    PGXPTriangleNote& e = s_tri_ring[seq & (kTriRingSize - 1)];
    e = *note;
    e.seq = seq;
    e.pass = checkpoint_open() ? 1 : 0;
}

void pgxp_note_rect_bypass(int all_precise) {
    if (all_precise) ++s_stats.rect_bypass;
    else ++s_stats.rect_partial;
}

uint64_t pgxp_tri_ring(PGXPTriangleNote** ring, uint32_t* capacity) {
    if (ring) *ring = s_tri_ring;
    if (capacity) *capacity = kTriRingSize;
    return s_tri_seq;
}

uint64_t pgxp_word_miss_ring(PGXPWordMiss** ring, uint32_t* capacity) {
    if (ring) *ring = s_miss_ring;
    if (capacity) *capacity = kMissRingSize;
    return s_miss_seq;
}

}  // extern "C"
