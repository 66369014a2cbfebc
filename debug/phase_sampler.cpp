// The phase sampler: a thread started with the debug server that looks once
// a millisecond at which engine runs guest code on the emulation thread
// (interpreter, native overlay code, static game code, GPU) and which guest
// function it is in, keeping a per-second history and two hot-address
// tables; and the profiling commands that read it and the runtime's other
// always-on profiles (guest cycle profile, starvation ring, idle skip,
// vertical-blank query shortcut, latency ring).
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/latency_ring.h"
#include "debug/phase_sampler.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/interp/dirty_dispatch.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr int kSeconds = 64;
constexpr uint32_t kHotSlots = 4096;
constexpr uint32_t kGolden = 0x9E3779B1u;

struct SecondSlot {
    std::atomic<uint64_t> sec{0};
    std::atomic<uint32_t> total{0}, interp{0}, native{0}, statics{0}, gpu{0}, exc{0};
};

struct HotSet {
    std::atomic<uint32_t> addr[kHotSlots];
    std::atomic<uint64_t> count[kHotSlots];
    std::atomic<uint64_t> phase_total{0};
    std::atomic<uint64_t> drops{0};
};

SecondSlot s_phase[kSeconds];
std::atomic<uint64_t> s_phase_samples_all{0};
std::atomic<uint64_t> s_phase_interp_all{0};
HotSet s_native_hot;
HotSet s_static_hot;
std::once_flag s_started;

// A clock a test holds (0: none). While it is held the sampler thread takes
// no samples, so a test's counts are its own; s_sampling tells a holder when
// a sample begun before the hold is done.
std::atomic<uint64_t> s_held_second{0};
std::atomic<bool> s_sampling{false};

uint64_t host_second() {
    if (const uint64_t held = s_held_second.load(); held) return held;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void bump(std::atomic<uint32_t>& v) { v.store(v.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
void bump(std::atomic<uint64_t>& v) { v.store(v.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

void phase_hot_count(HotSet& set, uint32_t a) {
    const uint32_t h = (a >> 2) * kGolden;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t slot = (h + k) % kHotSlots;
        const uint32_t held = set.addr[slot].load(std::memory_order_relaxed);
        if (held == a) {
            bump(set.count[slot]);
            return;
        }
        if (held == 0) {
            set.addr[slot].store(a, std::memory_order_relaxed);
            set.count[slot].store(1, std::memory_order_relaxed);
            return;
        }
    }
    bump(set.drops);
}

}  // namespace

void phase_sampler_sample(uint64_t second, int phase, uint32_t native_fn, uint32_t static_fn, int in_exception) {
    SecondSlot& slot = s_phase[second % kSeconds];
    if (slot.sec.load(std::memory_order_relaxed) != second) {
        slot.sec.store(second, std::memory_order_relaxed);
        for (auto* c : {&slot.total, &slot.interp, &slot.native, &slot.statics, &slot.gpu, &slot.exc}) {
            c->store(0, std::memory_order_relaxed);
        }
    }
    bump(slot.total);
    bump(s_phase_samples_all);
    switch (phase) {
    case 1:
        bump(slot.interp);
        bump(s_phase_interp_all);
        break;
    case 2:
        bump(slot.native);
        bump(s_native_hot.phase_total);
        if (native_fn) phase_hot_count(s_native_hot, native_fn);
        break;
    case 3:
        bump(slot.statics);
        bump(s_static_hot.phase_total);
        if (static_fn) phase_hot_count(s_static_hot, static_fn);
        break;
    case 4:
        bump(slot.gpu);
        break;
    default:
        break;
    }
    if (in_exception) bump(slot.exc);
}

void phase_sampler_reset_for_test() {
    for (auto& s : s_phase) {
        s.sec = 0;
        s.total = s.interp = s.native = s.statics = s.gpu = s.exc = 0;
    }
    s_phase_samples_all = 0;
    s_phase_interp_all = 0;
    for (HotSet* set : {&s_native_hot, &s_static_hot}) {
        for (uint32_t i = 0; i < kHotSlots; ++i) set->addr[i] = 0, set->count[i] = 0;
        set->phase_total = 0;
        set->drops = 0;
    }
}

uint64_t phase_sampler_host_second() { return host_second(); }

void phase_sampler_hold_clock_for_test(uint64_t second) {
    s_held_second.store(second);
    while (s_sampling.load()) std::this_thread::yield();
}

// The sampler reads words the emulation thread writes without a lock; each
// is one aligned word and a stale value only misattributes one sample.
// Without a thread to run in there is no sampler: the server runs on and
// the phase commands report zeros.
void debug_phase_sampler_start() {
    std::call_once(s_started, [] {
        try {
            std::thread([] {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    s_sampling.store(true);
                    if (!s_held_second.load()) {
                        phase_sampler_sample(host_second(), psx_exec_phase(), overlay_loader_native_inprogress(),
                                             g_psx_last_fn_entry, psx_get_in_exception());
                    }
                    s_sampling.store(false);
                }
            }).detach();
        } catch (const std::system_error&) {
        }
    });
}

void cmd_phase_profile(uint32_t id, const char* line) {
    const int window = request_int_clamped(line, "window", 10, 1, 62);
    const uint64_t now = host_second();
    uint64_t samples = 0, interp = 0, native = 0, statics = 0, gpu = 0, exc = 0;
    for (int k = 1; k <= window; ++k) {
        if (now < static_cast<uint64_t>(k)) break;
        const uint64_t sec = now - static_cast<uint64_t>(k);
        const SecondSlot& s = s_phase[sec % kSeconds];
        if (s.sec.load() != sec) continue;
        samples += s.total;
        interp += s.interp;
        native += s.native;
        statics += s.statics;
        gpu += s.gpu;
        exc += s.exc;
    }
    const uint64_t known = interp + native + statics + gpu;
    const uint64_t other = samples > known ? samples - known : 0;
    auto share = [samples](uint64_t v) { return samples ? static_cast<double>(v) / static_cast<double>(samples) : 0.0; };
    ReplyText(id)
        .add(",\"window_s\":%d,\"samples\":%llu,\"interp_samples\":%llu,\"interp_share\":%.4f,\"native_samples\":%llu,"
             "\"native_share\":%.4f,\"static_samples\":%llu,\"static_share\":%.4f,\"gpu_samples\":%llu,"
             "\"gpu_share\":%.4f,\"other_samples\":%llu,\"other_share\":%.4f,\"exc_samples\":%llu,\"exc_share\":%.4f,"
             "\"samples_total\":%llu,\"interp_total\":%llu}",
             window, (ull)samples, (ull)interp, share(interp), (ull)native, share(native), (ull)statics, share(statics),
             (ull)gpu, share(gpu), (ull)other, share(other), (ull)exc, share(exc), (ull)s_phase_samples_all.load(),
             (ull)s_phase_interp_all.load())
        .send();
}

void cmd_phase_hot(uint32_t id, const char* line) {
    const int top = request_int_clamped(line, "top", 20, 1, 64);
    char which[16] = "native";
    json_get_str(line, "set", which, sizeof which);
    const bool is_static = which[0] == 's';
    const HotSet& set = is_static ? s_static_hot : s_native_hot;
    // Top N by count, descending; equal counts keep slot order.
    std::vector<std::pair<uint32_t, uint64_t>> best;
    for (uint32_t i = 0; i < kHotSlots; ++i) {
        const uint32_t a = set.addr[i].load();
        if (!a) continue;
        const uint64_t c = set.count[i].load();
        if (static_cast<int>(best.size()) == top && c <= best.back().second) continue;
        auto at = best.begin();
        while (at != best.end() && at->second >= c) ++at;
        best.insert(at, {a, c});
        if (static_cast<int>(best.size()) > top) best.pop_back();
    }
    const uint64_t total = set.phase_total.load();
    ReplyText r(id);
    r.add(",\"set\":\"%s\",\"phase_samples_total\":%llu,\"hash_drops\":%llu,\"top\":[", is_static ? "static" : "native",
          (ull)total, (ull)set.drops.load());
    bool first = true;
    for (const auto& [a, c] : best) {
        if (r.size() > 3999) break;
        r.item(first).add("{\"addr\":\"0x%08X\",\"samples\":%llu,\"share\":%.4f}", a, (ull)c,
                          total ? static_cast<double>(c) / static_cast<double>(total) : 0.0);
    }
    r.add("]}").send();
}

// No collector feeds the call-depth profile: it always has its empty form.
extern "C" int ce_profile_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const int n = std::snprintf(buf, static_cast<size_t>(size),
                                "{\"cur_frame\":4294967295,\"cur_entries\":0,\"cur_max_kb\":0,\"trip\":{\"frame\":0,"
                                "\"kb\":0,\"base\":\"0x0\",\"dealloc\":\"0x0\",\"sp\":\"0x0\"},\"frames\":[]}");
    return n < 0 ? 0 : (n < size ? n : size - 1);
}

void cmd_ce_profile(uint32_t id, const char*) {
    char ce[512];
    ce_profile_json(ce, sizeof ce);
    ReplyText(id).add(",\"ce\":%s}", ce).send();
}

namespace {

struct GcpHead {
    uint64_t total, oldest_frame, newest_frame, oldest_cycle, newest_cycle;
};

GcpHead gcp_head() {
    GcpHead h{guest_cycle_profile_total(), 0, 0, 0, 0};
    PsxGcpSample first{}, last{};
    if (h.total && guest_cycle_profile_get(guest_cycle_profile_oldest(), &first) &&
        guest_cycle_profile_get(h.total - 1, &last)) {
        h.oldest_frame = first.frame;
        h.newest_frame = last.frame;
        h.oldest_cycle = first.cycle;
        h.newest_cycle = last.cycle;
    }
    return h;
}

uint32_t gcp_key_address(const PsxGcpSample& s, char key) {
    switch (key) {
    case 'b': return s.block;
    case 'r': return s.ra;
    case 'n': return s.native;
    case 'd': return s.disp;
    default: return s.fn;
    }
}

}  // namespace

// "path" names a bare file in the diagnostics folder.
void cmd_gcp_ring(uint32_t id, const char* line) {
    int frame_lo = json_get_int(line, "frame_lo", 0);
    if (frame_lo < 0) frame_lo = 0;
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const uint64_t lo = static_cast<uint64_t>(frame_lo);
    const uint64_t hi = frame_hi < 0 ? ~0ull : static_cast<uint64_t>(frame_hi);
    char path[512] = "";
    json_get_str(line, "path", path, sizeof path);
    char key[16] = "";
    json_get_str(line, "key", key, sizeof key);
    const int top = request_int_clamped(line, "top", 32, 1, 256);
    const GcpHead h = gcp_head();
    ReplyText r(id);
    r.add(",\"period\":%u,\"total\":%llu,\"capacity\":%d,\"oldest_frame\":%llu,\"newest_frame\":%llu,"
          "\"oldest_cycle\":%llu,\"newest_cycle\":%llu",
          guest_cycle_profile_period(), (ull)h.total, guest_cycle_profile_capacity(), (ull)h.oldest_frame,
          (ull)h.newest_frame, (ull)h.oldest_cycle, (ull)h.newest_cycle);
    if (path[0]) {
        DiagFile f;
        std::string error;
        uint64_t rows = 0, weight = 0;
        if (!f.open(path, &error)) return debug_reply_error(id, diag_open_failure(path, "cannot open path"));
        if (!guest_cycle_profile_write_csv(f.writer_path().c_str(), lo, hi, &rows, &weight) || !f.commit(&error)) {
            return debug_reply_error(id, "cannot open path");
        }
        r.add(",\"rows\":%llu,\"weight\":%llu}", (ull)rows, (ull)weight).send();
        return;
    }
    if (!key[0]) {
        r.add("}").send();
        return;
    }
    constexpr uint32_t kSlots = 16384;
    std::vector<uint32_t> addr(kSlots, 0);
    std::vector<uint64_t> wsum(kSlots, 0);
    std::vector<uint8_t> used(kSlots, 0);
    uint64_t rows = 0, weight = 0, drops = 0;
    for (uint64_t s = guest_cycle_profile_oldest(); s < h.total; ++s) {
        PsxGcpSample e{};
        if (!guest_cycle_profile_get(s, &e) || e.frame < lo || e.frame > hi) continue;
        ++rows;
        weight += e.weight;
        const uint32_t a = gcp_key_address(e, key[0]);
        const uint32_t home = (a >> 2) * kGolden;
        bool placed = false;
        for (uint32_t k = 0; k < 64 && !placed; ++k) {
            const uint32_t slot = (home + k) % kSlots;
            if (!used[slot]) {
                used[slot] = 1;
                addr[slot] = a;
                wsum[slot] = e.weight;
                placed = true;
            } else if (addr[slot] == a) {
                wsum[slot] += e.weight;
                placed = true;
            }
        }
        if (!placed) drops += e.weight;
    }
    char escaped_key[sizeof key * 6];  // every byte may escape to six
    json_escape_string(escaped_key, sizeof escaped_key, key);
    r.add(",\"key\":\"%s\",\"rows\":%llu,\"weight\":%llu,\"drops\":%llu,\"top\":[", escaped_key, (ull)rows,
          (ull)weight, (ull)drops);
    for (int n = 0; n < top; ++n) {
        int best = -1;
        for (uint32_t i = 0; i < kSlots; ++i) {
            if (used[i] && (best < 0 || wsum[i] > wsum[static_cast<uint32_t>(best)])) best = static_cast<int>(i);
        }
        if (best < 0) break;
        const uint32_t b = static_cast<uint32_t>(best);
        r.add("%s{\"addr\":\"0x%08X\",\"weight\":%llu,\"share\":%.4f}", n ? "," : "", addr[b], (ull)wsum[b],
              weight ? static_cast<double>(wsum[b]) / static_cast<double>(weight) : 0.0);
        used[b] = 0;
    }
    r.add("]}").send();
}

void cmd_starv_ring(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 128, 1, 2048);
    const int kind = json_get_int(line, "kind", -1);
    const uint64_t total = starvation_ring_total();
    std::vector<PsxStarvationRecord> picked;
    std::vector<uint64_t> seqs;
    for (uint64_t s = total; s-- > 0 && static_cast<int>(picked.size()) < count;) {
        PsxStarvationRecord e{};
        if (!starvation_ring_get(s, &e)) break;
        if (kind >= 0 && e.kind != (kind & 0xFF)) continue;
        picked.push_back(e);
        seqs.push_back(s);
    }
    ReplyText r(id);
    r.add(",\"total\":%llu,\"returned\":%zu,\"entries\":[", (ull)total, picked.size());
    for (size_t i = picked.size(); i-- > 0;) {
        const PsxStarvationRecord& e = picked[i];
        r.add("%s{\"seq\":%llu,\"kind\":%u,\"cyc\":%llu,\"us\":0,\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\","
              "\"in_exc\":0}",
              i + 1 == picked.size() ? "" : ",", (ull)seqs[i], e.kind, (ull)e.cycle, 0u, 0u);
    }
    r.add("]}").send();
}

void cmd_idle_skip(uint32_t id, const char* line) {
    const int enable = json_get_int(line, "enable", -1);
    if (enable == 0 || enable == 1) g_idle_skip_enabled = enable;
    ReplyText(id)
        .add(",\"enabled\":%d,\"skips\":%llu,\"cycles_skipped\":%llu,\"last_pc\":\"0x%08X\",\"last_quantum\":%u}",
             g_idle_skip_enabled, (ull)g_idle_skip_count, (ull)g_idle_skip_cycles, g_idle_skip_last_pc,
             g_idle_skip_last_quantum)
        .send();
}

void cmd_vsync_query_hle(uint32_t id, const char* line) {
    const int enable = json_get_int(line, "enable", -1);
    const int horizon = json_get_int(line, "horizon", -1);
    const int extra = json_get_int(line, "extra", -1);
    if (enable == 0 || enable == 1) psx_vsync_query_hle_set_enabled(enable);
    if (horizon == 0 || horizon == 1) psx_vsync_query_hle_set_horizon_enabled(horizon);
    if (extra == 0 || extra == 1) psx_vsync_query_hle_set_extra_horizon_enabled(extra);
    char stats[512] = "";
    psx_vsync_query_hle_stats_json(stats, sizeof stats);
    ReplyText(id).add("%s%s}", stats[0] ? "," : "", stats).send();
}

void cmd_latency(uint32_t id, const char* line) {
    const int window = json_get_int(line, "window", 240);
    const int raw = json_get_int(line, "raw", 0);
    const int count = json_get_int(line, "count", 120);
    std::vector<char> summary(2048);
    latency_ring_summary_json(summary.data(), static_cast<int>(summary.size()), window);
    ReplyText r(id);
    r.add(",\"summary\":%s", summary.data());
    if (raw) {
        std::vector<char> frames(16384);
        latency_ring_dump_json(frames.data(), static_cast<int>(frames.size()), count);
        r.add(",\"frames\":%s", frames.data());
    }
    r.add("}").send();
}
