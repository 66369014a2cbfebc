// Wedge classification over the newest heartbeat records and the freeze
// dump policy: one dump per episode, two slots (hard freezes and the rest)
// that each dump once and are refilled once after a long calm.
#include "debug/freeze_heartbeat.h"

#include "runtime/dispatch/cycle_profile.h"

namespace {

bool is_dump_event(uint32_t k) { return k == 1 || k == 2 || k == 3 || k == 5; }

void end_episode(FreezeDumpPolicy* p) {
    p->calm_ticks = 0;
    p->episode_kind = 0;
    p->episode_active = 0;
}

int ask_slot(FreezeDumpPolicy* p, uint32_t k) {
    const bool hard = k == 1;
    if (hard ? p->hard_used : p->general_used) {
        ++p->events_suppressed;
        return 0;
    }
    p->pending_slot = hard ? 1 : k;
    return 1;
}

}  // namespace

extern "C" {

uint32_t freeze_wedge_classify(const FreezeWindowEntry* w, uint32_t n, uint32_t diversity,
                               FreezeMdecRecent mdec_recent) {
    if (!w || n <= 1) return 0;
    const FreezeWindowEntry& first = w[0];
    const FreezeWindowEntry& last = w[n - 1];
    if (last.frame < first.frame || last.frame == first.frame) return 1;
    const uint64_t df = last.frame - first.frame;
    if (last.reentry_blocks >= first.reentry_blocks && (last.reentry_blocks - first.reentry_blocks) / df > 20000) {
        return 2;
    }
    if (df < 10) return 3;
    for (uint32_t i = 1; i < n; ++i) {
        if (w[i].func != first.func || w[i].store_pc != first.store_pc || w[i].interp_insns != first.interp_insns) {
            return 0;
        }
    }
    if (diversity != 0xFFFFFFFFu && diversity >= 9) return 0;
    if (mdec_recent) {
        const uint64_t frames = df + 1 > 0xFFFFFFFFull ? 0xFFFFFFFFull : df + 1;
        if (mdec_recent(static_cast<uint32_t>(frames))) return 0;
    }
    return 5;
}

uint32_t freeze_window_fn_diversity(uint64_t from, uint64_t to, uint64_t oldest, FreezeFnSample sample) {
    uint64_t i = from > oldest ? from : oldest;
    if (i >= to || !sample) return 0xFFFFFFFFu;
    uint32_t seen[8];
    uint32_t count = 0;
    bool any = false;
    for (; i < to; ++i) {
        uint32_t fn = 0, in_exc = 0;
        if (!sample(i, &fn, &in_exc) || in_exc) continue;
        any = true;
        bool known = false;
        for (uint32_t k = 0; k < count; ++k) known = known || seen[k] == fn;
        if (known) continue;
        if (count == 8) return 9;
        seen[count++] = fn;
    }
    return any ? count : 0xFFFFFFFFu;
}

int freeze_dump_policy_observe(FreezeDumpPolicy* p, uint32_t k, int fatal_set) {
    if (!p || fatal_set) return 0;
    if (is_dump_event(k)) {
        p->calm_ticks = 0;
        p->clean_ticks = 0;
        if (p->episode_active) {
            if (k == 1 && p->episode_kind != 1) {
                p->episode_kind = 1;
                return ask_slot(p, 1);
            }
            return 0;
        }
        p->episode_active = 1;
        p->episode_kind = k;
        return ask_slot(p, k);
    }
    if (k != 0) return 0;
    if (p->clean_ticks < 600) ++p->clean_ticks;
    if (p->clean_ticks >= 600) {
        if (p->general_used && !p->general_refilled) {
            p->general_used = 0;
            p->general_failures = 0;
            p->general_refilled = 1;
        }
        if (p->hard_used && !p->hard_refilled) {
            p->hard_used = 0;
            p->hard_failures = 0;
            p->hard_refilled = 1;
        }
    }
    if (p->episode_active && ++p->calm_ticks >= 20) end_episode(p);
    return 0;
}

void freeze_dump_policy_record_result(FreezeDumpPolicy* p, int written) {
    if (!p || p->pending_slot == 0) return;
    const bool hard = p->pending_slot == 1;
    if (written) {
        (hard ? p->hard_used : p->general_used) = 1;
        ++p->dumps_written;
    } else {
        ++p->dumps_failed;
        uint32_t& failures = hard ? p->hard_failures : p->general_failures;
        if (++failures >= 3) (hard ? p->hard_used : p->general_used) = 1;
        end_episode(p);
    }
    p->pending_slot = 0;
}

uint32_t freeze_distinct_add(uint32_t set[10], uint32_t value) {
    uint32_t& count = set[9];
    for (uint32_t i = 0; i < count && i < 9; ++i) {
        if (set[i] == value) return 0;
    }
    // The count never passes the nine values the set can hold.
    if (count < 9) set[count++] = value;
    return count > 8 ? 1 : 0;
}

}  // extern "C"

extern "C" int gcp_sample_fn(uint64_t index, uint32_t* fn, uint32_t* in_exception) {
    PsxGcpSample sample;
    if (!guest_cycle_profile_get(index, &sample)) return 0;
    if (fn) *fn = sample.fn;
    if (in_exception) *in_exception = sample.flags & 1u;
    return 1;
}
