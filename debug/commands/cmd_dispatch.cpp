// Function trace and dispatch commands: the dynamic layer's function trace,
// the debug server's entry/exit trace (kept and filtered; no hook of the
// program feeds it yet), the dispatch statistics, the unknown-dispatch log
// and the installed guest function overrides.
#include "debug/crash_trace.h"
#include "debug/fn_trace.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/reply_text.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/interp/fntrace.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ull = unsigned long long;

constexpr uint64_t kFnRing = kFnTraceCapacity;
constexpr uint32_t kUnknownRing = 65536;

struct FnTrace {
    uint64_t entry_seq = 0, exit_seq = 0;
    int32_t stack_top = 0;
    uint64_t unmatched_returns = 0, stack_overflows = 0, tail_calls = 0;
    uint64_t direct_seen = 0, direct_no_cpu = 0, direct_filtered = 0;
    int32_t active = 0;
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
} s_fn;
FnEntryRecord* s_fn_entry = nullptr;
FnExitRecord* s_fn_exit = nullptr;

// Dispatch addresses seen, probed by dispatch_check; nothing in the program
// adds to it today, so every probe ends at an empty slot.
constexpr uint32_t kDispatchUnique = 4096;
uint32_t s_dispatch_unique[kDispatchUnique];

}  // namespace

void dispatch_unique_add(uint32_t addr) {
    if (addr == 0) return;
    for (uint32_t k = 0, slot = (addr >> 2) % kDispatchUnique; k < kDispatchUnique; ++k, slot = (slot + 1) % kDispatchUnique) {
        if (s_dispatch_unique[slot] == addr) return;
        if (s_dispatch_unique[slot] == 0) {
            s_dispatch_unique[slot] = addr;
            return;
        }
    }
}

namespace {

uint64_t held(uint64_t total) { return total < kFnRing ? total : kFnRing; }

// Parses "lo<sep>hi" with sep one of , - : ; and blanks or tabs around it.
bool parse_filter(const std::string& v, uint32_t* lo, uint32_t* hi) {
    const char* p = v.c_str();
    char* end = nullptr;
    const unsigned long long a = std::strtoull(p, &end, 0);
    if (end == p) return false;
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (!std::strchr(",-:;", *p) || !*p) return false;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    const unsigned long long b = std::strtoull(p, &end, 0);
    if (end == p || a >= b || b > 0xFFFFFFFFull) return false;
    *lo = static_cast<uint32_t>(a);
    *hi = static_cast<uint32_t>(b);
    return true;
}

}  // namespace

void fn_trace_alloc() {
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    // Zeroed pages are only touched as records land.
    if (!s_fn_entry) s_fn_entry = static_cast<FnEntryRecord*>(std::calloc(kFnRing, sizeof(FnEntryRecord)));
    if (!s_fn_exit) s_fn_exit = static_cast<FnExitRecord*>(std::calloc(kFnRing, sizeof(FnExitRecord)));
    s_fn = FnTrace{};
    if (const auto& f = debug_switches().fn_filter) {
        if (parse_filter(*f, &s_fn.lo, &s_fn.hi)) s_fn.active = 1;
    }
}

void fn_trace_record_entry(const FnEntryRecord& entry) {
    if (!s_fn_entry) return;
    FnEntryRecord& slot = s_fn_entry[s_fn.entry_seq % kFnRing];
    slot = entry;
    slot.seq = s_fn.entry_seq++;
}

void fn_trace_record_exit(const FnExitRecord& exit) {
    if (!s_fn_exit) return;
    FnExitRecord& slot = s_fn_exit[s_fn.exit_seq % kFnRing];
    slot = exit;
    slot.seq = s_fn.exit_seq++;
}

const FnEntryRecord* fn_trace_entries(uint64_t* total) {
    *total = s_fn.entry_seq;
    return s_fn_entry;
}

void cmd_fntrace_arm(uint32_t id, const char* line) {
    uint32_t target = 0;
    if (!debug_request_hex(line, "target", &target)) {
        debug_reply_error(id, "missing target");
        return;
    }
    if (target == 0) {
        fntrace_arm_clear();
        debug_reply_ok(id);
        return;
    }
    fntrace_arm(target);
    ReplyText(id).add(",\"target\":\"0x%08X\",\"armed\":%u}", target, fntrace_arm_count()).send();
}

void cmd_fntrace_arm_clear(uint32_t id, const char*) {
    fntrace_arm_clear();
    debug_reply_ok(id);
}

void cmd_fntrace_armed(uint32_t id, const char*) {
    const uint32_t n = fntrace_arm_count();
    ReplyText r(id);
    if (!r.reserve(2048, "oom")) return r.send();
    r.add(",\"count\":%u,\"targets\":[", n);
    for (uint32_t i = 0; i < n; ++i) r.add("%s\"0x%08X\"", i ? "," : "", fntrace_arm_get(i));
    r.add("]}");
    r.send();
}

void cmd_fntrace_clear(uint32_t id, const char*) {
    fntrace_clear();
    debug_reply_ok(id);
}

void cmd_fntrace_dump(uint32_t id, const char* line) {
    uint32_t target_lo = 0, target_hi = 0xFFFFFFFFu;
    debug_request_hex(line, "target_lo", &target_lo);
    debug_request_hex(line, "target_hi", &target_hi);
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, FNTRACE_RING));
    const uint64_t total = g_fntrace_seq;
    const uint64_t ring = FNTRACE_RING;
    const uint64_t available = total < ring ? total : ring;
    uint64_t seq_lo = 0, seq_hi = 0;
    const bool have_lo = debug_request_u64(line, "seq_lo", &seq_lo);
    const bool have_hi = debug_request_u64(line, "seq_hi", &seq_hi);
    const bool ranged = have_lo || have_hi;
    if (ranged) {
        if (!have_hi || seq_hi == 0 || seq_hi > total) seq_hi = total;
        if (!have_lo) seq_lo = 0;
        if (seq_lo < total - available) seq_lo = total - available;
        if (seq_lo > seq_hi) seq_lo = seq_hi;
    }
    ReplyText r(id);
    if (!r.reserve(size_t(4) << 20, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"target_lo\":\"0x%08X\","
          "\"target_hi\":\"0x%08X\",\"armed\":%u,\"entries\":[",
          (ull)total, (ull)available, (ull)(ranged ? seq_lo : 0), (ull)(ranged ? seq_hi : 0), target_lo, target_hi,
          fntrace_arm_count());
    uint64_t emitted = 0;
    auto emit = [&](uint64_t s) {
        const uint32_t* e = g_fntrace_ring[s % FNTRACE_RING];
        if (e[1] < target_lo || e[1] >= target_hi) return;
        r.add("%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
              emitted ? "," : "", (ull)s, e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[0]);
        ++emitted;
    };
    if (g_fntrace_ring) {
        if (ranged) {
            for (uint64_t s = seq_lo; s < seq_hi && emitted < count && r.size() <= 0x3FFF00; ++s) emit(s);
        } else {
            for (uint64_t k = 0; k < available && emitted < count && r.size() <= 0x3FFF00; ++k) emit(total - 1 - k);
        }
    }
    r.add("],\"emitted\":%llu}", (ull)emitted);
    r.send();
}

void cmd_fn_filter(uint32_t id, const char* line) {
    debug_request_hex(line, "lo", &s_fn.lo);
    debug_request_hex(line, "hi", &s_fn.hi);
    s_fn.active = 1;
    ReplyText(id).add(",\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"active\":1}", s_fn.lo, s_fn.hi).send();
}

void cmd_fn_disable(uint32_t id, const char*) {
    s_fn.active = 0;
    ReplyText(id).add(",\"active\":0}").send();
}

void cmd_fn_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"entry_total\":%llu,\"exit_total\":%llu,\"stack_top\":%d,\"unmatched_returns\":%llu,"
             "\"stack_overflows\":%llu,\"tail_calls\":%llu,\"entry_capacity\":262144,\"exit_capacity\":262144,"
             "\"filter_lo\":\"0x%08X\",\"filter_hi\":\"0x%08X\",\"active\":%d,\"direct_seen\":%llu,"
             "\"direct_no_cpu\":%llu,\"direct_filtered\":%llu}",
             (ull)s_fn.entry_seq, (ull)s_fn.exit_seq, s_fn.stack_top, (ull)s_fn.unmatched_returns,
             (ull)s_fn.stack_overflows, (ull)s_fn.tail_calls, s_fn.lo, s_fn.hi, s_fn.active, (ull)s_fn.direct_seen,
             (ull)s_fn.direct_no_cpu, (ull)s_fn.direct_filtered)
        .send();
}

void cmd_fn_clear(uint32_t id, const char*) {
    const uint32_t lo = s_fn.lo, hi = s_fn.hi;
    const int32_t active = s_fn.active;
    // Only the slots written so far can hold anything but zeroes.
    if (s_fn_entry) std::memset(s_fn_entry, 0, held(s_fn.entry_seq) * sizeof(FnEntryRecord));
    if (s_fn_exit) std::memset(s_fn_exit, 0, held(s_fn.exit_seq) * sizeof(FnExitRecord));
    s_fn = FnTrace{};
    s_fn.lo = lo;
    s_fn.hi = hi;
    s_fn.active = active;
    debug_reply_ok(id);
}

namespace {

void add_entry(ReplyText& r, const FnEntryRecord& e, bool first) {
    r.add("%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
          "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\","
          "\"s3\":\"0x%08X\"",
          first ? "" : ",", (ull)e.seq, e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1, e.s0, e.s1, e.s2, e.s3);
}

// The range of an entry/exit dump: "seq_lo" (default: the last 1,048,576
// sequences) raised to the oldest record the ring still holds, "seq_hi"
// (default: the total) lowered to the total; records in the range whose
// address passes are listed while a whole entry still fits the buffer.
template <typename Record, typename Emit>
void fn_dump(uint32_t id, const char* line, const Record* ring, uint64_t total, size_t entry_bytes, Emit emit) {
    if (!ring) return debug_reply_error(id, "not initialized");
    const uint64_t oldest = total - held(total);
    uint64_t seq_lo = total > 1048576u ? total - 1048576u : 0, seq_hi = total;
    debug_request_u64(line, "seq_lo", &seq_lo);
    debug_request_u64(line, "seq_hi", &seq_hi);
    if (seq_lo < oldest) seq_lo = oldest;
    if (seq_hi > total) seq_hi = total;
    uint32_t addr_lo = 0, addr_hi = 0xFFFFFFFFu;
    debug_request_hex(line, "addr_lo", &addr_lo);
    debug_request_hex(line, "addr_hi", &addr_hi);
    const int count = request_int_clamped(line, "count", 256, 1, 2048);
    const size_t buffer = static_cast<size_t>(count) * entry_bytes + 256;
    ReplyText r(id);
    if (!r.reserve(buffer, "oom")) return r.send();
    r.add(",\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", (ull)total, (ull)oldest,
          (ull)seq_lo, (ull)seq_hi);
    int emitted = 0;
    for (uint64_t s = seq_lo; s < seq_hi && emitted < count && r.size() + entry_bytes <= buffer; ++s) {
        const Record& e = ring[s % kFnRing];
        if (e.seq != s || e.func < addr_lo || e.func >= addr_hi) continue;
        emit(r, e, emitted == 0);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

}  // namespace

void cmd_fn_entry_tail(uint32_t id, const char* line) {
    if (!s_fn_entry) return debug_reply_error(id, "not initialized");
    const uint64_t total = s_fn.entry_seq;
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 64, 1, 256));
    const uint64_t oldest = total - held(total);
    const uint64_t from = total > count && total - count > oldest ? total - count : oldest;
    ReplyText r(id);
    if (!r.reserve(count * 512 + 256, "oom")) return r.send();
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    int emitted = 0;
    for (uint64_t s = from; s < total; ++s) {
        const FnEntryRecord& e = s_fn_entry[s % kFnRing];
        if (e.seq != s) continue;
        add_entry(r, e, emitted == 0);
        r.add(",\"frame\":%u}", e.frame);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

void cmd_fn_entry_dump(uint32_t id, const char* line) {
    fn_dump(id, line, s_fn_entry, s_fn.entry_seq, 640, [](ReplyText& r, const FnEntryRecord& e, bool first) {
        add_entry(r, e, first);
        r.add(",\"depth\":%u,\"frame\":%u,\"exit_seq\":%llu}", e.depth, e.frame, (ull)e.exit_seq);
    });
}

void cmd_fn_exit_dump(uint32_t id, const char* line) {
    fn_dump(id, line, s_fn_exit, s_fn.exit_seq, 512, [](ReplyText& r, const FnExitRecord& e, bool first) {
        r.add("%s{\"seq\":%llu,\"entry_seq\":%llu,\"func\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"depth\":%u,"
              "\"frame\":%u}",
              first ? "" : ",", (ull)e.seq, (ull)e.entry_seq, e.func, e.v0, e.v1, e.depth, e.frame);
    });
}

void cmd_dispatch_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%u,\"segment_miss_total\":%llu,"
             "\"segment_miss_unique\":%u}",
             (ull)g_dispatch_static_hits, (ull)crash_trace_unknown_seq_get(), crash_trace_unknown_unique_count(),
             (ull)psx_segment_miss_total(), psx_segment_miss_unique())
        .send();
}

void cmd_dispatch_check(uint32_t id, const char* line) {
    uint32_t addr = 0;
    debug_request_auto_u32(line, "addr", &addr);
    bool found = false;
    for (uint32_t k = 0, slot = (addr >> 2) % kDispatchUnique; k < kDispatchUnique && addr != 0;
         ++k, slot = (slot + 1) % kDispatchUnique) {
        if (s_dispatch_unique[slot] == 0) break;
        if (s_dispatch_unique[slot] == addr) {
            found = true;
            break;
        }
    }
    ReplyText(id).add(",\"addr\":\"0x%08X\",\"found\":%s,\"total\":0}", addr, found ? "true" : "false").send();
}

void cmd_dispatch_tail(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"count\":0,\"addrs\":[]}").send();
}

void cmd_segment_misses(uint32_t id, const char* line) {
    const uint64_t total = psx_segment_miss_total();
    const int tail = json_get_int(line, "tail", 0);
    ReplyText r(id);
    if (!r.reserve(512 * 1024, "oom")) return r.send();
    r.add(",\"total\":%llu,\"unique\":%u", (ull)total, psx_segment_miss_unique());
    bool first = true;
    if (tail >= 1) {
        const uint64_t log_size = SEGMENT_MISS_LOG;
        const uint64_t held = total < log_size ? total : log_size;
        const uint64_t n = static_cast<uint64_t>(tail) < held ? static_cast<uint64_t>(tail) : held;
        r.add(",\"tail\":%llu,\"entries\":[", (ull)n);
        for (uint64_t s = total - n; s < total && r.size() <= 524127; ++s) {
            const PsxSegmentMiss e = psx_segment_miss_get(static_cast<uint32_t>(s % SEGMENT_MISS_LOG));
            r.item(first).add("{\"seq\":%llu,\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"ra\":\"0x%08X\","
                              "\"sp\":\"0x%08X\",\"frame\":%u,\"kind\":\"%s\"}",
                              (ull)e.seq, e.pc, e.home, e.ra, e.sp, e.frame, psx_segment_miss_kind_name(e.kind));
        }
    } else {
        constexpr uint32_t kTop = 200;
        uint32_t pcs[kTop], homes[kTop], kinds[kTop];
        uint64_t counts[kTop];
        const uint32_t n = psx_segment_miss_summary(pcs, homes, counts, kinds, kTop);
        r.add(",\"summary\":[");
        for (uint32_t i = 0; i < n && r.size() < 524176; ++i) {
            r.item(first).add("{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":\"%s\"}", pcs[i],
                              homes[i], (ull)counts[i], psx_segment_miss_kind_name(kinds[i]));
        }
    }
    r.add("]}").send();
}

void cmd_unknown_dispatch_log(uint32_t id, const char* line) {
    const uint64_t total = crash_trace_unknown_seq_get();
    const uint64_t held = total < kUnknownRing ? total : kUnknownRing;
    const int tail = json_get_int(line, "tail", 0);
    ReplyText r(id);
    if (!r.reserve(size_t(2) << 20, "oom")) return r.send();
    r.add(",\"total\":%llu,\"unique\":%u", (ull)total, crash_trace_unknown_unique_count());
    if (tail >= 1) {
        const uint64_t n = static_cast<uint64_t>(tail) < held ? static_cast<uint64_t>(tail) : held;
        r.add(",\"tail\":%llu,\"entries\":[", (ull)n);
        for (uint64_t s = total - n; s < total && r.size() <= 0x1FFF00; ++s) {
            UnknownDispatchRecord e{};
            crash_trace_unknown_get(&e, static_cast<uint32_t>(s));
            r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                  "\"a1\":\"0x%08X\",\"frame\":%u}",
                  s == total - n ? "" : ",", (ull)e.seq, e.addr, e.phys, e.ra, e.a0, e.a1, e.frame);
        }
        r.add("]}");
        r.send();
        return;
    }
    UniqueCount top[200];
    const int n = crash_trace_unknown_take_top(top, 200);
    r.add(",\"summary\":[");
    for (int i = 0; i < n; ++i) {
        r.add("%s{\"phys\":\"0x%08X\",\"count\":%llu}", i ? "," : "", top[i].phys, (ull)top[i].count);
    }
    r.add("]}");
    r.send();
    crash_trace_unknown_rebuild_unique();
}

void cmd_func_override(uint32_t id, const char*) {
    const int n = func_override_count();
    ReplyText r(id);
    r.add(",\"count\":%d,\"overrides\":[", n);
    bool first = true;
    for (int i = 0; i < n && r.size() <= 16127; ++i) {
        char name[64], escaped[384];
        uint32_t addr = 0, guarded = 0;
        uint64_t calls = 0, guard_misses = 0;
        int32_t credit = 0;
        if (!func_override_get_ex(i, name, sizeof name, &addr, &calls, &guard_misses, &guarded, &credit)) break;
        json_escape_string(escaped, sizeof escaped, name);
        r.item(first).add("{\"id\":\"%s\",\"addr\":\"0x%08X\",\"calls\":%llu,\"guard_misses\":%llu,\"guarded\":%u,",
                          escaped, addr, (ull)calls, (ull)guard_misses, guarded);
        if (credit < 0) {
            r.add("\"credit\":\"self\"}");
        } else {
            r.add("\"credit\":%d}", credit);
        }
    }
    r.add("]}").send();
}

// Nothing to do, but a client that sent it waits for its answer.
void cmd_synth_recurse(uint32_t id, const char*) { debug_reply_ok(id); }
