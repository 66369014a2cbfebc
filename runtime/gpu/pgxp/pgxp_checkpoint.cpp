// Checkpoints: a render pass that re-runs guest code is undone by restoring
// the small stores from copies and the memory slots from a journal written
// before each slot's first change.
#include <cstdlib>
#include <cstring>

#include "runtime/gpu/first_change_journal.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

namespace Tamarind::PGXP {
namespace {

struct PGXPJournalEntry {
    PGXPValue* slot;
    uint64_t bit;
    PGXPValue old;
    uint64_t tag;
};

constexpr uint64_t kBits = kRamSlots + kScratchSlots;

uint32_t s_ck_depth = 0;
Tamarind::FirstChangeJournal<PGXPJournalEntry> s_ck_journal;
PGXPValue* s_ck_ram = nullptr;
uint32_t s_ck_lossy = 0;

// The small stores, copied whole at the outermost begin.
struct Snapshot {
    PGXPValue gpr[34], gte[32], gtc[32];
    PGXPScalar gpr_s[34], gte_s[32], gtc_s[32];
    uint64_t gpr_source[34], gte_source[32], gtc_source[32];
    LoadWindow load_window;
    uint32_t gen, suppress, deferred;
    uint64_t source_revision;
};
Snapshot s_ck;

// Tracking was switched off and on since the checkpoint opened: the saved
// tags name sources of a dropped table, and the tags of the restarted one
// were made for records the rollback replaces.
bool table_restarted() { return s_source_revision != s_ck.source_revision; }

// The register stores' tags, copied in either direction with the records;
// across a restart the restored records come back untagged.
template <bool kTake, size_t N>
void transfer_tags(PGXPValue (&store)[N], uint64_t (&saved)[N]) {
    if (!s_sources) return;
    const bool untag = !kTake && table_restarted();
    for (size_t i = 0; i < N; ++i) {
        if constexpr (kTake)
            saved[i] = tag_of(&store[i]);
        else
            set_tag(&store[i], untag ? 0 : saved[i]);
    }
}

template <typename T, size_t N>
void copy_array(T (&to)[N], const T (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

// Copies between the live stores and the snapshot in either direction.
template <bool kTake>
void transfer() {
    auto move = [](auto& live_store, auto& saved) {
        if constexpr (kTake)
            copy_array(saved, live_store);
        else
            copy_array(live_store, saved);
    };
    move(s_gpr, s_ck.gpr);
    move(s_gte, s_ck.gte);
    move(s_gtc, s_ck.gtc);
    move(s_gpr_s, s_ck.gpr_s);
    move(s_gte_s, s_ck.gte_s);
    move(s_gtc_s, s_ck.gtc_s);
    transfer_tags<kTake>(s_gpr, s_ck.gpr_source);
    transfer_tags<kTake>(s_gte, s_ck.gte_source);
    transfer_tags<kTake>(s_gtc, s_ck.gtc_source);
    auto scalar = [](auto& live_value, auto& saved) {
        if constexpr (kTake)
            saved = live_value;
        else
            live_value = saved;
    };
    scalar(s_load_window, s_ck.load_window);
    scalar(s_gen, s_ck.gen);
    scalar(s_suppress, s_ck.suppress);
    scalar(s_deferred_invalidate, s_ck.deferred);
}

// Journal growth is a test seam: a failing allocator makes the pass lossy.
void* (*s_ck_realloc)(void*, size_t) = std::realloc;

uint64_t bit_of(const PGXPValue* slot) {
    if (slot >= s_scratch && slot < s_scratch + kScratchSlots) return kRamSlots + (uint64_t)(slot - s_scratch);
    return (uint64_t)(slot - s_ram);
}

}  // namespace

void journal(PGXPValue* slot) {
    if (s_ck_depth == 0) return;
    if (s_ck_lossy || !s_ck_journal.bits || s_ram != s_ck_ram) {
        s_ck_lossy = 1;
        return;
    }
    const uint64_t bit = bit_of(slot);
    if (!s_ck_journal.record(bit, 65536, s_ck_realloc,
                             [&] { return PGXPJournalEntry{slot, bit, *slot, tag_of(slot)}; }))
        s_ck_lossy = 1;
}

void mark_checkpoint_lossy() {
    if (s_ck_depth) s_ck_lossy = 1;
}

bool checkpoint_open() { return s_ck_depth != 0; }
bool checkpoint_lossy() { return s_ck_lossy != 0; }

void checkpoint_set_realloc_for_test(void* (*fn)(void*, size_t)) { s_ck_realloc = fn ? fn : std::realloc; }

void checkpoint_drop_journal_for_test() {
    if (s_ck_depth) return;
    std::free(s_ck_journal.log);
    s_ck_journal.log = nullptr;
    s_ck_journal.n = s_ck_journal.cap = 0;
}

}  // namespace Tamarind::PGXP

using namespace Tamarind::PGXP;

extern "C" {

void pgxp_checkpoint_begin(void) {
    if (s_ck_depth++ != 0) return;
    if (!s_ck_journal.bits) {
        s_ck_journal.bits = static_cast<uint8_t*>(std::calloc((kBits + 7) / 8, 1));
        if (!s_ck_journal.bits) s_ck_lossy = 1;
    }
    s_ck.source_revision = s_source_revision;
    s_ck_ram = s_ram;
    s_ck_journal.n = 0;
    transfer<true>();
}

void pgxp_checkpoint_rollback(void) {
    if (s_ck_depth == 0 || --s_ck_depth != 0) return;
    const bool untag = table_restarted();
    for (uint64_t i = s_ck_journal.n; i-- > 0;) {
        const PGXPJournalEntry& e = s_ck_journal.log[i];
        *e.slot = e.old;
        set_tag(e.slot, untag ? 0 : e.tag);
        s_ck_journal.forget(e.bit);
    }
    s_ck_journal.n = 0;
    transfer<false>();
    g_pgxp_gte_scalars_live = 1;  // the restored scalars may be live again
    refresh_active();
    if (s_ck_lossy || s_ram != s_ck_ram || table_restarted()) {
        s_ck_lossy = 0;
        pgxp_invalidate_all();
    }
}

}  // extern "C"
