// The native bridge, through which native code that replaces guest code
// captures, publishes, imports and clobbers precise records in batches, and
// source tracking, which keeps an opaque tag of where each slot's value came
// from.
#include <cmath>
#include <cstdlib>

#include "psx_memory.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

using namespace Tamarind::PGXP;

namespace {

constexpr uint32_t kOpWordStore = 43;
constexpr uint32_t kCoordinateBits = 0x07FF07FFu;

bool valid_bridge_address(uint32_t addr) {
    if ((addr & 3) != 0 || addr > 0xBFFFFFFFu) return false;
    if ((addr & 0x1F800000u) == 0) return true;                   // main RAM
    if ((addr & 0x1FFFFC00u) == 0x1F800000u) return true;         // scratchpad
    return psx_mod_gpu_dma_memory_contains(addr, 4) != 0;         // mod GPU-DMA arena
}

uint32_t capture_address(uint32_t addr) {
    return (addr & 0x1F800000u) == 0 ? addr & 0x1FFFFFFFu & g_psx_ram_mask : addr;
}

bool tracking() { return g_pgxp_active && s_source_tracking && s_sources; }

void fill_capture(PGXPWordCapture& out, uint32_t addr, uint32_t word, const PGXPValue* s) {
    out = PGXPWordCapture{};
    out.address = capture_address(addr);
    out.word = word;
    out.generation = s_gen;
    if (s_enabled && s && live(*s) && s->value == word) {
        out.present = 1;
        out.x = s->x;
        out.y = s->y;
        out.z = s->z;
        out.flags = s->flags;
        for (int i = 0; i < 4; ++i) out.projection[i] = s->projection[i];
        out.source = tag_of(s);
    }
}

// The record a capture stands for, live in this generation: captured
// precise halves, or a plain record of its word.
PGXPValue record_of(const PGXPWordCapture& c, uint64_t* tag) {
    if (c.present != 1 || c.generation != s_gen) {
        *tag = 0;
        return plain(c.word);
    }
    PGXPValue r{};
    r.x = c.x;
    r.y = c.y;
    r.z = c.z;
    r.flags = c.flags;
    r.value = c.word;
    r.generation = s_gen;
    for (int i = 0; i < 4; ++i) r.projection[i] = c.projection[i];
    *tag = c.source;
    return r;
}

void put(PGXPValue& slot, const PGXPWordCapture& c) {
    uint64_t tag = 0;
    slot = record_of(c, &tag);
    set_tag(&slot, tag);
}

PGXPValue exact(uint32_t v, bool low, bool high) {
    PGXPValue r = plain(v);
    if (low) {
        r.x = (int32_t)(v << 16);
        r.flags |= PGXP_VALID_X;
    }
    if (high) {
        r.y = (int32_t)(v & 0xFFFF0000u);
        r.flags |= PGXP_VALID_Y;
    }
    return r;
}

// A register takes a captured record (or a plain one) and loses its scalar.
bool import_into(PGXPValue& reg, PGXPScalar& scalar, const PGXPWordCapture* record) {
    if (!record || record->present > 1) return false;
    put(reg, *record);
    drop(scalar);
    return true;
}

bool restore_into(uint32_t addr, uint32_t word, const PGXPWordCapture* record, bool relocated) {
    if (!record || !checkpoint_open() || checkpoint_lossy() || !valid_bridge_address(addr)) return false;
    if (!relocated && record->address != capture_address(addr)) return false;
    if (record->word != word || record->present > 1) return false;
    PGXPValue* s = slot_of(addr);
    if (!s) return false;
    journal(s);
    put(*s, *record);
    return true;
}

}  // namespace

extern "C" {

int pgxp_set_source_tracking(int on) {
    if (!on) {
        if (s_source_tracking) {
            ++s_source_revision;
            s_source_tracking = 0;
            pgxp_invalidate_all();
            refresh_active();
        }
        std::free(s_sources);
        s_sources = nullptr;
        return 1;
    }
    if (!ensure_stores()) return 0;
    if (!s_sources) s_sources = static_cast<uint64_t*>(std::calloc(kSourceSlots, sizeof(uint64_t)));
    if (!s_sources) return 0;
    if (!s_source_tracking) {
        ++s_source_revision;
        s_source_tracking = 1;
        pgxp_invalidate_all();
        refresh_active();
    }
    return 1;
}

int pgxp_tag_gte_source(uint32_t index, uint32_t word, uint64_t tag) {
    if (!tracking() || index > 2) return 0;
    const PGXPValue& e = s_gte[12 + index];
    if (!live(e) || e.value != word || (e.flags & (PGXP_VALID_X | PGXP_VALID_Y)) != (PGXP_VALID_X | PGXP_VALID_Y))
        return 0;
    set_tag(&e, tag);
    if (index == 2) set_tag(&s_gte[15], tag);
    return 1;
}

uint64_t pgxp_load_source(uint32_t addr, uint32_t word) {
    if (!tracking()) return 0;
    const PGXPValue* s = slot_of(addr & ~3u);
    return s && live(*s) && s->value == word ? tag_of(s) : 0;
}

int pgxp_tag_word_source(uint32_t addr, uint32_t word, uint64_t tag) {
    if (!tracking()) return 0;
    PGXPValue* s = slot_of(addr & ~3u);
    if (!s || !live(*s) || s->value != word) return 0;
    journal(s);
    set_tag(s, tag);
    return 1;
}

int pgxp_capture_word_shadow(uint32_t addr, uint32_t word, PGXPWordCapture* out) {
    if (!out || !valid_bridge_address(addr)) return 0;
    fill_capture(*out, addr, word, slot_of(addr));
    return 1;
}

int pgxp_native_capture_words(const uint32_t* addrs, const uint32_t* words, PGXPWordCapture* out, uint32_t count) {
    if (!addrs || !words || !out || count < 1 || count > 4) return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!valid_bridge_address(addrs[i])) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        PGXPValue* s = slot_of(addrs[i]);
        if (s && live(*s) && s->value != words[i]) {
            journal(s);
            rekey(*s, words[i]);
        }
    }
    for (uint32_t i = 0; i < count; ++i) fill_capture(out[i], addrs[i], words[i], slot_of(addrs[i]));
    s_hook_stats.native_words_captured += count;
    return 1;
}

int pgxp_native_capture_half(uint32_t addr, uint32_t half, PGXPWordCapture* out) {
    const uint32_t word_addr = addr & ~3u;
    if (!out || (addr & 1) || !valid_bridge_address(word_addr)) return 0;
    const PGXPValue* s = slot_of(word_addr);
    const int which = (addr >> 1) & 1;
    // The word as the slot knows it, with the addressed half as stored.
    const uint32_t base = s && live(*s) ? s->value : 0;
    const uint32_t word = which ? (base & 0xFFFFu) | (half << 16) : (base & 0xFFFF0000u) | (half & 0xFFFFu);
    fill_capture(*out, word_addr, word, s);
    ++s_hook_stats.native_words_captured;
    return 1;
}

int pgxp_native_publish_words(const uint32_t* addrs, const PGXPWordCapture* records, uint32_t count) {
    if (!g_pgxp_active || !addrs || !records || count < 1 || count > 4) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const PGXPWordCapture& c = records[i];
        if (c.generation != s_gen || c.present > 1 || !valid_bridge_address(addrs[i]) ||
            c.address != capture_address(addrs[i]))
            return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        PGXPValue* s = slot_of(addrs[i]);
        if (!s) continue;
        journal(s);
        put(*s, records[i]);
        note_store(kOpWordStore, 0, nullptr, addrs[i], records[i].word, s);
    }
    s_hook_stats.native_words_published += count;
    return 1;
}

int pgxp_native_publish_half(uint32_t addr, uint32_t half, uint32_t reg, const PGXPWordCapture* record) {
    if (!g_pgxp_active || (addr & 1) || !valid_bridge_address(addr & ~3u)) return 0;
    if (record && (record->generation != s_gen || record->present > 1)) return 0;
    PGXPValue* s = slot_of(addr);
    if (!s) return 0;
    journal(s);
    uint64_t tag = 0;
    const PGXPValue rec = record ? record_of(*record, &tag) : kNoShadow;
    publish_half(*s, addr, half, reg <= 31 ? reg : 0, record ? &rec : nullptr);
    ++s_hook_stats.native_words_published;
    return 1;
}

int pgxp_native_import_gpr(uint32_t r, const PGXPWordCapture* record) {
    if (!g_pgxp_active || r < 1 || r > 31 || !import_into(s_gpr[r], s_gpr_s[r], record)) return 0;
    psx_pgxp_plain_mask &= ~(1u << r);
    ++s_hook_stats.native_gpr_imports;
    return 1;
}

int pgxp_native_import_sxy(uint32_t g, const PGXPWordCapture* record) {
    if (!g_pgxp_active || g < 12 || g > 14 || !import_into(s_gte[g], s_gte_s[g], record)) return 0;
    if (g == 14) assign(s_gte[15], s_gte[14]);
    ++s_hook_stats.native_sxy_imports;
    return 1;
}

int pgxp_native_import_control(uint32_t c, const PGXPWordCapture* record) {
    return g_pgxp_active && c <= 31 && import_into(s_gtc[c], s_gtc_s[c], record);
}

int pgxp_native_import_data(uint32_t g, const PGXPWordCapture* record) {
    return g_pgxp_active && g <= 31 && (g < 12 || g > 15) && import_into(s_gte[g], s_gte_s[g], record);
}

void pgxp_native_clobber(const uint32_t* regs, uint32_t gpr_mask, uint32_t gte_mask) {
    // Without the registers' words the clobber is refused whole, as every
    // other bridge operation given no array.
    if (!g_pgxp_active || !regs) return;
    for (uint32_t r = 1; r < 32; ++r) {
        if (!(gpr_mask & (1u << r))) continue;
        assign_new(s_gpr[r], plain(regs[r]));
        drop(s_gpr_s[r]);
        psx_pgxp_plain_mask &= ~(1u << r);
    }
    // The GTE words are not handed over, so their records simply end.
    gte_mask &= ~0x0000F000u;
    for (uint32_t g = 0; g < 32; ++g) {
        if (!(gte_mask & (1u << g))) continue;
        assign_new(s_gte[g], kNoShadow);
        drop(s_gte_s[g]);
    }
    ++s_hook_stats.native_clobbers;
}

void pgxp_native_exact_gpr(const uint32_t* regs, uint32_t mask) {
    if (!g_pgxp_active || !regs) return;
    for (uint32_t r = 1; r < 32; ++r)
        if (mask & (1u << r)) assign_new(s_gpr[r], exact(regs[r], true, true));
    ++s_hook_stats.native_clobbers;
}

int pgxp_native_scalar_gpr(uint32_t* regs, uint32_t r, double real, int set) {
    if (!g_pgxp_active || !regs || r < 1 || r > 33) return 0;
    if (set && std::isfinite(real))
        s_gpr_s[r] = make_scalar(real, regs[r]);
    else
        drop(s_gpr_s[r]);
    ++s_hook_stats.native_clobbers;
    return 1;
}

int pgxp_native_gpr_scalar(uint32_t r, uint32_t value, double* out) {
    if (!s_cpu_mode || r > 33 || !live(s_gpr_s[r]) || s_gpr_s[r].value != value) return 0;
    if (out) *out = s_gpr_s[r].real;
    return 1;
}

int pgxp_native_gte_scalar(uint32_t g, uint32_t value, double* out) {
    if (!s_cpu_mode || g > 31 || !live(s_gte_s[g]) || s_gte_s[g].value != value) return 0;
    if (out) *out = s_gte_s[g].real;
    return 1;
}

int pgxp_native_scalar_data(uint32_t g, uint32_t value, double real, int set) {
    if (!g_pgxp_active || g > 31 || (g >= 12 && g <= 15)) return 0;
    if (set && std::isfinite(real))
        set_gte_scalar(g, real, value);
    else
        drop(s_gte_s[g]);
    return 1;
}

int pgxp_native_word_exact(uint32_t addr, uint32_t word) {
    if (!g_pgxp_active || !valid_bridge_address(addr)) return 0;
    PGXPValue* s = slot_of(addr);
    if (!s) return 0;
    journal(s);
    assign_new(*s, exact(word, true, true));
    return 1;
}

int pgxp_restore_word_shadow(uint32_t addr, uint32_t word, const PGXPWordCapture* record) {
    return restore_into(addr, word, record, false);
}

int pgxp_restore_relocated_word_shadow(uint32_t addr, uint32_t word, const PGXPWordCapture* record) {
    return restore_into(addr, word, record, true);
}

int pgxp_store_flagged_gte_sxy(uint32_t addr, uint32_t reg, uint32_t native, uint32_t flagged) {
    if (!g_pgxp_active || reg < 12 || reg > 15 || (addr & 3)) return 0;
    const PGXPValue& e = s_gte[reg];
    if (!live(e) || !(e.flags & PGXP_VALID_Z) || e.z == 0 || e.value != native) return 0;
    if (((native ^ flagged) & kCoordinateBits) != 0) return 0;
    const int64_t x = (int64_t)e.x + ((int64_t)(int16_t)flagged - (int16_t)native) * 65536;
    const int64_t y = (int64_t)e.y + ((int64_t)(int16_t)(flagged >> 16) - (int16_t)(native >> 16)) * 65536;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
    PGXPValue* s = slot_of(addr);
    if (!s) return 0;
    journal(s);
    assign(*s, e);
    s->value = flagged;
    s->x = (int32_t)x;
    s->y = (int32_t)y;
    return 1;
}

void psx_pgxp_region_materialize(const uint32_t* regs, uint32_t mask, uint32_t low_plain, uint32_t high_plain,
                                 uint32_t low_cpu, uint32_t high_cpu) {
    if (!g_pgxp_active || !regs) return;
    const uint32_t low = s_cpu_mode ? low_cpu : low_plain;
    const uint32_t high = s_cpu_mode ? high_cpu : high_plain;
    for (uint32_t r = 1; r < 32; ++r) {
        const uint32_t bit = 1u << r;
        if (!(mask & bit)) continue;
        assign_new(s_gpr[r], exact(regs[r], (low & bit) != 0, (high & bit) != 0));
        drop(s_gpr_s[r]);
        psx_pgxp_plain_mask &= ~bit;
    }
}

void psx_pgxp_region_add_immediates(const uint32_t* regs, const PGXPImmediateAdd* ops, uint32_t count) {
    if (!g_pgxp_active || !regs || !ops || count < 1 || count > 31) return;
    for (uint32_t i = 0; i < count; ++i)
        if (ops[i].destination < 1 || ops[i].destination > 31 || ops[i].source > 31 || ops[i].immediate == 0) return;
    // The values as the operations leave them, one after the other.
    uint32_t v[32];
    for (uint32_t r = 0; r < 32; ++r) v[r] = r ? regs[r] : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const PGXPImmediateAdd& op = ops[i];
        const uint32_t a = v[op.source];
        const uint32_t result = a + (uint32_t)(int32_t)op.immediate;
        const uint32_t addiu = (0x09u << 26) | ((uint32_t)op.source << 21) | ((uint32_t)op.destination << 16) |
                               (uint16_t)op.immediate;
        alu_apply(addiu, result, a, 0);
        v[op.destination] = result;
    }
}

}  // extern "C"
