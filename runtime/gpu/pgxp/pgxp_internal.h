// State and helpers shared by the precision-shadow modules. Only the
// emulation thread touches any of it, so nothing here is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::PGXP {

constexpr uint32_t kRamSlots = 0x440000;
constexpr uint32_t kScratchSlots = 256;
constexpr uint32_t kStoreRingSize = 262144;
constexpr uint32_t kHi = 32;
constexpr uint32_t kLo = 33;

extern uint32_t s_gen;
extern uint32_t s_enabled;
extern uint32_t s_source_tracking;
extern uint32_t s_suppress;
extern uint32_t s_deferred_invalidate;
extern uint32_t s_cpu_mode;
extern uint32_t s_projection_tracking;
extern uint32_t s_preserve_projection;
extern uint32_t s_culling;
extern float s_tolerance;
extern uint32_t s_position_fallback;

extern PGXPValue s_gpr[34];
extern PGXPValue s_gte[32];
extern PGXPValue s_gtc[32];
extern PGXPValue s_scratch[kScratchSlots];
extern PGXPValue* s_ram;
extern PGXPScalar s_gpr_s[34];
extern PGXPScalar s_gte_s[32];
extern PGXPScalar s_gtc_s[32];

extern PGXPStats s_stats;
extern PGXPHookStats s_hook_stats;
extern PGXPStoreNote* s_store_ring;
extern uint64_t s_store_seq;

// A register's whole precision state, as the load-delay window keeps it.
struct PGXPRegisterState {
    PGXPValue value;
    PGXPScalar scalar;
    uint64_t tag;
};

struct LoadWindow {
    PGXPRegisterState staged;
    PGXPRegisterState pre;
    PGXPRegisterState loaded;
    uint32_t prepared;
    uint32_t armed_reg;
    uint32_t armed_generation;
    uint8_t armed;
    uint8_t begun;
};
extern LoadWindow s_load_window;

inline constexpr PGXPValue kNoShadow{};

inline bool live(const PGXPValue& v) { return v.generation == s_gen; }
inline bool live(const PGXPScalar& s) { return s.generation == s_gen; }

inline PGXPValue plain(uint32_t v) {
    PGXPValue r{};
    r.value = v;
    r.generation = s_gen;
    return r;
}

inline void drop(PGXPScalar& s) { s.generation = 0; }

inline PGXPScalar make_scalar(double real, uint32_t value) { return PGXPScalar{real, value, s_gen}; }

// Gives GTE data register r a live real value (every such write goes
// through here, so the end-of-command notice knows it has work).
inline void set_gte_scalar(uint32_t r, double real, uint32_t value) {
    s_gte_s[r] = make_scalar(real, value);
    g_pgxp_gte_scalars_live = 1;
}

// A live record read for a different current word keeps only the halves
// whose 16 bits did not change.
inline void rekey(PGXPValue& r, uint32_t v) {
    if (r.value == v) return;
    r.flags &= (uint16_t)~(PGXP_PROJECTED | PGXP_UNCLAMPED);
    if ((r.flags & PGXP_VALID_X) && ((r.value ^ v) & 0xFFFFu)) r.flags &= 0xFFA2;
    if ((r.flags & PGXP_VALID_Y) && ((r.value ^ v) >> 16)) r.flags &= 0xFFD9;
    r.value = v;
}

// Live copy re-keyed to v, or a plain record for v.
inline PGXPValue carried(const PGXPValue& src, uint32_t v) {
    if (!live(src)) return plain(v);
    PGXPValue r = src;
    rekey(r, v);
    return r;
}

// The low (half 0) or high (half 1) precise value and its flags.
inline int32_t half_precise(const PGXPValue& r, int half) { return half ? r.y : r.x; }
inline uint16_t valid_flag(int half) { return half ? PGXP_VALID_Y : PGXP_VALID_X; }
inline uint16_t loose_flag(int half) { return half ? PGXP_LOOSE_Y : PGXP_LOOSE_X; }
inline uint16_t half_bits(uint32_t v, int half) { return (uint16_t)(half ? v >> 16 : v); }

// Usable half: live, valid, not unclamped, same 16 bits as v.
inline bool usable(const PGXPValue& r, int half, uint32_t v) {
    return live(r) && (r.flags & valid_flag(half)) && !(r.flags & PGXP_UNCLAMPED) &&
           half_bits(r.value, half) == half_bits(v, half);
}

inline bool has_depth(const PGXPValue& r) {
    return live(r) && (r.flags & PGXP_VALID_Z) && r.z != 0;
}

inline bool fits_s16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)v == v; }

inline int64_t floor_fixed(double g) {
    double f = g * 65536.0;
    int64_t i = (int64_t)f;
    if ((double)i > f) --i;
    return i;
}

inline int64_t floor_int(double g) {
    int64_t i = (int64_t)g;
    if ((double)i > g) --i;
    return i;
}

// Word slot of a guest address; null when the address is not shadowed.
PGXPValue* slot_of(uint32_t addr);
// Records a RAM or scratchpad slot before its first change in a checkpoint.
void journal(PGXPValue* slot);
// Real value of a register value v with record r and scalar s (may be null).
bool real_of(const PGXPValue& r, const PGXPScalar* s, uint32_t v, double* out);
void note_store(uint8_t op, uint8_t reg, const PGXPValue* src, uint32_t addr, uint32_t v,
                const PGXPValue* dst);
// Writes a halfword into slot s as SH does (shared with the native bridge).
void publish_half(PGXPValue& s, uint32_t addr, uint32_t value, uint32_t r, const PGXPValue* rec);
void refresh_active();
bool ensure_stores();
void clear_load_window();
void mark_checkpoint_lossy();
// Replaces the journal's allocator (null restores the standard one).
void checkpoint_set_realloc_for_test(void* (*fn)(void*, size_t));
// Frees the journal so the next pass starts from its first allocation (tests;
// only with no checkpoint open).
void checkpoint_drop_journal_for_test();
// Tolerance distance of a precise half from its native 16-bit value.
float tolerance_distance(int64_t diff16, bool loose);
// A precision checkpoint is open; its journal missed a change.
bool checkpoint_open();
bool checkpoint_lossy();
// The ALU rule for one instruction (the hook without its counter).
void alu_apply(uint32_t insn, uint32_t result, uint32_t a, uint32_t b);

// ---- Source tags (one per shadow slot while source tracking is on) ------

constexpr size_t kSourceSlots = (size_t)kRamSlots + kScratchSlots + 34 + 32 + 32;
extern uint64_t* s_sources;
extern uint64_t s_source_revision;
// The tag word of a shadow slot; null without a table or for a record that
// is not a slot.
uint64_t* source_of(const PGXPValue* slot);
inline uint64_t tag_of(const PGXPValue* slot) {
    if (!s_sources) return 0;
    const uint64_t* t = source_of(slot);
    return t ? *t : 0;
}
inline void set_tag(const PGXPValue* slot, uint64_t tag) {
    if (!s_sources) return;
    if (uint64_t* t = source_of(slot)) *t = tag;
}
// A record copied to another slot takes its tag along.
inline void copy_tag(const PGXPValue* dst, const PGXPValue* src) {
    if (s_sources) set_tag(dst, tag_of(src));
}
// A record written from scratch has no source.
inline void clear_tag(const PGXPValue* slot) {
    if (s_sources) set_tag(slot, 0);
}
// Record moves between slots, keeping the tags in step.
inline void assign(PGXPValue& dst, const PGXPValue& src) {
    const uint64_t tag = tag_of(&src);
    dst = src;
    set_tag(&dst, tag);
}
inline void assign_new(PGXPValue& dst, const PGXPValue& v) {
    dst = v;
    clear_tag(&dst);
}
// A live source re-keyed to v (the source changes too), else a plain record.
inline void assign_carried(PGXPValue& dst, PGXPValue& src, uint32_t v) {
    if (!live(src)) {
        assign_new(dst, plain(v));
        return;
    }
    rekey(src, v);
    assign(dst, src);
}

}  // namespace Tamarind::PGXP
