// The shadow stores, their indexing from guest addresses, invalidation, the
// CPU load and store hooks, and the counters and store ring behind them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "psx_memory.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

extern "C" {
uint32_t g_pgxp_active = 0;
uint32_t psx_pgxp_plain_enabled = 0;
uint32_t psx_pgxp_plain_mask = 0;
uint32_t g_pgxp_gte_scalars_live = 0;
}

namespace Tamarind::PGXP {

uint32_t s_gen = 1;
uint32_t s_enabled = 0;
uint32_t s_source_tracking = 0;
uint32_t s_suppress = 0;
uint32_t s_deferred_invalidate = 0;
uint32_t s_cpu_mode = 0;
uint32_t s_projection_tracking = 0;
uint32_t s_preserve_projection = 0;
uint32_t s_culling = 0;
float s_tolerance = 0.5f;
uint32_t s_position_fallback = 1;

PGXPValue s_gpr[34];
PGXPValue s_gte[32];
PGXPValue s_gtc[32];
PGXPValue s_scratch[kScratchSlots];
PGXPValue* s_ram = nullptr;
PGXPScalar s_gpr_s[34];
PGXPScalar s_gte_s[32];
PGXPScalar s_gtc_s[32];

PGXPStats s_stats;
PGXPHookStats s_hook_stats;
PGXPStoreNote* s_store_ring = nullptr;
uint64_t s_store_seq = 0;
uint64_t* s_sources = nullptr;
uint64_t s_source_revision = 0;

namespace {
// The debug server's last-store PC and frame counter, stamped on the notes.
const uint32_t* s_trace_pc = nullptr;
const uint64_t* s_trace_frame = nullptr;

enum : uint32_t {
    kLB = 0x20, kLH = 0x21, kLWL = 0x22, kLW = 0x23, kLBU = 0x24, kLHU = 0x25, kLWR = 0x26,
    kSB = 0x28, kSH = 0x29, kSWL = 0x2A, kSW = 0x2B, kSWR = 0x2E
};
}  // namespace

PGXPValue* slot_of(uint32_t a) {
    if ((a & 0x1F800000u) == 0)
        return s_ram ? &s_ram[(a >> 2) & 0x1FFFFFu & (g_psx_ram_mask >> 2)] : nullptr;
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p >= 0x00800000u && p <= 0x00FFFFFFu)
        return s_ram ? &s_ram[0x200000u + ((p - 0x800000u) >> 2)] : nullptr;
    if (p >= 0x1F000000u && p <= 0x1F0FFFFFu)
        return s_ram ? &s_ram[0x400000u + ((p - 0x1F000000u) >> 2)] : nullptr;
    if ((a & 0x1FFFFC00u) == 0x1F800000u) return &s_scratch[(a >> 2) & 0xFFu];
    return nullptr;
}

// Tag words follow the slots in the order RAM, scratchpad, general, GTE
// data and GTE control registers.
uint64_t* source_of(const PGXPValue* p) {
    if (!s_sources || !p) return nullptr;
    struct Store {
        const PGXPValue* first;
        size_t n;
    };
    const Store stores[] = {{s_ram, kRamSlots}, {s_scratch, kScratchSlots}, {s_gpr, 34}, {s_gte, 32}, {s_gtc, 32}};
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    size_t base = 0;
    for (const Store& st : stores) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(st.first);
        if (st.first && at >= first && at < first + st.n * sizeof(PGXPValue))
            return &s_sources[base + (at - first) / sizeof(PGXPValue)];
        base += st.n;
    }
    return nullptr;
}

bool real_of(const PGXPValue& r, const PGXPScalar* s, uint32_t v, double* out) {
    if (s && live(*s) && s->value == v) {
        *out = s->real;
        return true;
    }
    const bool fits = fits_s16(v) || v <= 0xFFFFu;
    if (!live(r) || (r.flags & (PGXP_VALID_X | PGXP_VALID_Y)) != (PGXP_VALID_X | PGXP_VALID_Y) ||
        r.value != v || !fits || (uint32_t)r.y != (v & 0xFFFF0000u))
        return false;
    double real = r.x / 65536.0;
    if (v <= 0xFFFFu && (v & 0x8000u)) real += 65536.0;
    *out = real;
    return true;
}

void note_store(uint8_t op, uint8_t reg, const PGXPValue* src, uint32_t addr, uint32_t v,
                const PGXPValue* dst) {
    if (!s_store_ring) return;
    const uint64_t seq = s_store_seq++;
    PGXPStoreNote& n = s_store_ring[seq & (kStoreRingSize - 1)];
    n.seq = seq;
    n.frame = s_trace_frame ? (uint32_t)*s_trace_frame : 0;
    n.pc = s_trace_pc ? *s_trace_pc : 0;
    n.addr = addr;
    n.v = v;
    n.op = op;
    n.reg = reg;
    n.src_live = src && live(*src);
    n.src_flags = src ? src->flags : 0;
    n.dst_flags = dst && live(*dst) ? dst->flags : 0;
    n.x16 = dst ? dst->x : 0;
    n.y16 = dst ? dst->y : 0;
}

void publish_half(PGXPValue& s, uint32_t addr, uint32_t value, uint32_t r, const PGXPValue* rec) {
    const uint32_t h = value & 0xFFFFu;
    const int half = (addr >> 1) & 1;
    if (!live(s)) {
        s = plain(0);
        s.value = 0;
    }
    s.value = half ? ((s.value & 0xFFFFu) | (h << 16)) : ((s.value & 0xFFFF0000u) | h);
    s.flags &= half ? 0xFF91 : 0xFFA2;
    s.z = 0;
    clear_tag(&s);
    int32_t& target = half ? s.y : s.x;
    if (s_cpu_mode && r != 0 && live(s_gpr_s[r]) && (uint16_t)s_gpr_s[r].value == h) {
        const double g = s_gpr_s[r].real;
        const int32_t hv = (int16_t)h;
        if (g - hv > -1.0 && g - hv < 2.0) {
            target = (int32_t)floor_fixed(g);
            s.flags |= valid_flag(half);
            if (floor_int(g) != hv) s.flags |= loose_flag(half);
            return;
        }
    }
    if (rec && live(*rec) && (rec->flags & PGXP_VALID_X) && !(rec->flags & PGXP_UNCLAMPED) &&
        (int16_t)rec->value == (int16_t)h) {
        target = rec->x;
        s.flags |= valid_flag(half);
        if (rec->flags & PGXP_LOOSE_X) s.flags |= loose_flag(half);
    }
}

void refresh_active() {
    g_pgxp_active = psx_pgxp_plain_enabled = ((s_enabled || s_source_tracking) && s_suppress == 0) ? 1 : 0;
}

bool ensure_stores() {
    if (!s_store_ring)
        s_store_ring = static_cast<PGXPStoreNote*>(std::calloc(kStoreRingSize, sizeof(PGXPStoreNote)));
    if (!s_ram) s_ram = static_cast<PGXPValue*>(std::calloc(kRamSlots, sizeof(PGXPValue)));
    return s_ram != nullptr;
}

float tolerance_distance(int64_t diff16, bool loose) {
    const float d = (float)diff16 / 65536.0f;
    if (loose) return d < 0 ? -d : (d > 1 ? d - 1 : 0.0f);
    return std::fabs(d);
}

}  // namespace Tamarind::PGXP

using namespace Tamarind::PGXP;

namespace {

void full_word_load(PGXPValue& t, uint32_t addr, uint32_t loaded) {
    PGXPValue* s = slot_of(addr);
    if (!s) {
        t = plain(loaded);
        clear_tag(&t);
        return;
    }
    journal(s);
    if (!live(*s)) {
        t = plain(loaded);
        clear_tag(&t);
        return;
    }
    rekey(*s, loaded);
    t = *s;
    copy_tag(&t, s);
}

void half_load(PGXPValue& t, uint32_t addr, uint32_t loaded) {
    PGXPValue r{};
    r.y = (int32_t)(loaded & 0xFFFF0000u);
    r.flags = PGXP_VALID_Y;
    r.value = loaded;
    r.generation = s_gen;
    const PGXPValue* s = slot_of(addr);
    const int half = (addr >> 1) & 1;
    if (s && live(*s) && !(s->flags & PGXP_UNCLAMPED) && (s->flags & valid_flag(half)) &&
        (loaded & 0xFFFFu) == half_bits(s->value, half)) {
        r.x = half_precise(*s, half);
        r.flags = PGXP_VALID_X | PGXP_VALID_Y;
        if (s->flags & loose_flag(half)) r.flags |= PGXP_LOOSE_X;
    }
    t = r;
    clear_tag(&t);
}

// In CPU mode a stored 16-bit value whose register carries a real value
// becomes a precise low half.
void cpu_mode_word_override(PGXPValue& s, uint32_t r, uint32_t value) {
    if (!s_cpu_mode || r == 0 || !live(s_gpr_s[r]) || s_gpr_s[r].value != value || !fits_s16(value))
        return;
    const double g = s_gpr_s[r].real;
    const int32_t f = (int16_t)value;
    if (!(g - f > -1.0 && g - f < 2.0)) return;
    PGXPValue n{};
    n.x = (int32_t)floor_fixed(g);
    n.y = (int32_t)(value & 0xFFFF0000u);
    n.flags = PGXP_VALID_X | PGXP_VALID_Y;
    if (floor_int(g) != f) n.flags |= PGXP_LOOSE_X;
    n.value = value;
    n.generation = s_gen;
    s = n;
    clear_tag(&s);
}

}  // namespace

extern "C" {

void psx_pgxp_load(CPUState*, uint32_t insn, uint32_t addr, uint32_t loaded) {
    if (!g_pgxp_active) return;
    ++s_hook_stats.load;
    const uint32_t rt = (insn >> 16) & 31;
    if (rt == 0) return;
    drop(s_gpr_s[rt]);
    PGXPValue& t = s_gpr[rt];
    switch (insn >> 26) {
    case kLWL:
    case kLWR:
        if ((addr & 3) == ((insn >> 26) == kLWL ? 3u : 0u)) {
            full_word_load(t, addr, loaded);
        } else {
            t = plain(loaded);
            clear_tag(&t);
        }
        break;
    case kLW: full_word_load(t, addr, loaded); break;
    case kLH: case kLHU: half_load(t, addr, loaded); break;
    default:
        t = plain(loaded);
        clear_tag(&t);
        break;
    }
}

void psx_pgxp_store(CPUState*, uint32_t insn, uint32_t addr, uint32_t value) {
    if (!g_pgxp_active) return;
    ++s_hook_stats.store;
    PGXPValue* s = slot_of(addr);
    if (!s) return;
    journal(s);
    const uint32_t r = (insn >> 16) & 31;
    PGXPValue* rec = r ? &s_gpr[r] : nullptr;
    const uint32_t op = insn >> 26;
    switch (op) {
    case kSB: {
        if (!live(*s)) break;
        const unsigned shift = (addr & 3) * 8;
        s->value = (s->value & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
        s->flags &= (addr & 2) ? 0xFF91 : 0xFFA2;
        s->z = 0;
        clear_tag(s);
        break;
    }
    case kSH:
        publish_half(*s, addr, value, r, rec);
        note_store(41, (uint8_t)r, rec, addr, value & 0xFFFFu, s);
        break;
    case kSWL: case kSW: case kSWR: {
        if ((op == kSWL && (addr & 3) != 3) || (op == kSWR && (addr & 3) != 0)) {
            s->generation = 0;
            break;
        }
        const PGXPValue snapshot = rec ? *rec : kNoShadow;
        if (rec && live(*rec)) {
            rekey(*rec, value);
            *s = *rec;
            copy_tag(s, rec);
        } else {
            *s = plain(value);
            clear_tag(s);
        }
        cpu_mode_word_override(*s, r, value);
        note_store(43, (uint8_t)r, r ? &snapshot : nullptr, addr, value, s);
        break;
    }
    default:
        s->generation = 0;
        break;
    }
}

void pgxp_invalidate_word(uint32_t addr) {
    if (!g_pgxp_active) return;
    PGXPValue* s = slot_of(addr);
    if (!s) return;
    journal(s);
    s->generation = 0;
}

void pgxp_invalidate_all(void) {
    if (s_suppress != 0) {
        s_deferred_invalidate = 1;
        return;
    }
    clear_load_window();
    psx_pgxp_plain_mask = 0;
    if (++s_gen != 0) return;
    // The generation wrapped: old records could come back to life, so every
    // store is cleared and counting starts again at 1.
    mark_checkpoint_lossy();
    if (s_ram) std::memset(s_ram, 0, sizeof(PGXPValue) * kRamSlots);
    std::memset(s_scratch, 0, sizeof s_scratch);
    std::memset(s_gpr, 0, sizeof s_gpr);
    std::memset(s_gte, 0, sizeof s_gte);
    std::memset(s_gtc, 0, sizeof s_gtc);
    std::memset(s_gpr_s, 0, sizeof s_gpr_s);
    std::memset(s_gte_s, 0, sizeof s_gte_s);
    std::memset(s_gtc_s, 0, sizeof s_gtc_s);
    if (s_sources) std::memset(s_sources, 0, sizeof(uint64_t) * kSourceSlots);
    s_gen = 1;
}

void pgxp_write_owned(void) {}

void pgxp_get_stats(PGXPStats* out) {
    if (out) *out = s_stats;
}

void pgxp_get_hook_stats(PGXPHookStats* out) {
    if (out) *out = s_hook_stats;
}

uint64_t pgxp_store_ring(PGXPStoreNote** ring, uint32_t* capacity) {
    if (ring) *ring = s_store_ring;
    if (capacity) *capacity = s_store_ring ? kStoreRingSize : 0;
    return s_store_ring ? s_store_seq : 0;
}

void pgxp_set_trace_sources(const uint32_t* pc, const uint64_t* frame) {
    s_trace_pc = pc;
    s_trace_frame = frame;
}

int pgxp_debug_shadow(int space, uint32_t key, int32_t* live_out, int32_t* value, int32_t* flags,
                      int32_t* x, int32_t* y, int16_t* z) {
    const PGXPValue* r = nullptr;
    if (space == 0)
        r = s_ram ? slot_of(key) : nullptr;
    else if (space == 1 && key <= 33)
        r = &s_gpr[key];
    else if (space == 2 && key < 32)
        r = &s_gte[key];
    if (!r) return 0;
    if (live_out) *live_out = live(*r);
    if (value) *value = (int32_t)r->value;
    if (flags) *flags = r->flags;
    if (x) *x = r->x;
    if (y) *y = r->y;
    if (z) *z = (int16_t)r->z;
    return 1;
}

int pgxp_test_active(void) { return (int)g_pgxp_active; }
int pgxp_test_suppress_depth(void) { return (int)s_suppress; }
uint32_t pgxp_test_generation(void) { return s_gen; }
void pgxp_test_set_generation(uint32_t generation) { s_gen = generation; }

void pgxp_test_seed_gte_sxy(uint32_t index, uint32_t word, int32_t x, int32_t y, uint16_t z, int is_live) {
    if (index > 3) return;
    PGXPValue& r = s_gte[12 + index];
    r = PGXPValue{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.flags = PGXP_VALID_X | PGXP_VALID_Y | (z ? PGXP_VALID_Z : 0);
    r.value = word;
    r.generation = is_live ? s_gen : 0;
    clear_tag(&r);
}

void pgxp_test_get_gte_sxy(uint32_t index, uint32_t* word, int32_t* x, int32_t* y, uint16_t* z,
                           uint8_t* valid) {
    if (index > 3) return;
    const PGXPValue& r = s_gte[12 + index];
    if (word) *word = r.value;
    if (x) *x = r.x;
    if (y) *y = r.y;
    if (z) *z = r.z;
    if (valid) *valid = live(r) && (r.flags & (PGXP_VALID_X | PGXP_VALID_Y));
}

}  // extern "C"

// Handed to compiled overlay code, which calls the hooks beside each guest
// instruction as the interpreter does.
extern "C" const PGXPHooksTable pgxp_hooks_table = {psx_pgxp_load, psx_pgxp_store, psx_pgxp_alu, psx_pgxp_muldiv,
                                                    psx_pgxp_cop2};
