// Function trace and dispatch commands: the dynamic layer's function trace,
// the debug server's entry/exit trace (kept, filtered, but fed by nothing
// yet), the dispatch statistics, the unknown-dispatch log and the installed
// guest function overrides.
#include "debug/crash_trace.h"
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

constexpr uint64_t kFnRing = 262144;
constexpr uint32_t kUnknownRing = 65536;

// The entry/exit trace: nothing records into it yet, so only its counters
// and filter exist.
struct FnTrace {
    uint64_t entry_seq = 0, exit_seq = 0;
    int32_t stack_top = 0;
    uint64_t unmatched_returns = 0, stack_overflows = 0, tail_calls = 0;
    uint64_t direct_seen = 0, direct_no_cpu = 0, direct_filtered = 0;
    int32_t active = 0;
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
} s_fn;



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

// Called once with the other stores at server start.
void debug_dispatch_family_init() {
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    s_fn = FnTrace{};
    if (const auto& f = debug_switches().fn_filter) {
        if (parse_filter(*f, &s_fn.lo, &s_fn.hi)) s_fn.active = 1;
    }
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
            for (uint64_t s = seq_lo; s < seq_hi && emitted < count && r.size() < 0x3FFF00; ++s) emit(s);
        } else {
            for (uint64_t k = 0; k < available && emitted < count && r.size() < 0x3FFF00; ++k) emit(total - 1 - k);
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
    s_fn = FnTrace{};
    s_fn.lo = lo;
    s_fn.hi = hi;
    s_fn.active = active;
    debug_reply_ok(id);
}

void cmd_fn_entry_tail(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":%llu,\"entries\":[],\"emitted\":0}", (ull)s_fn.entry_seq).send();
}

namespace {

// The range of an entry/exit dump: "seq_lo" (default: the last 1,048,576
// sequences) raised to the oldest record the ring still holds, "seq_hi"
// (default: the total) lowered to the total. Nothing records into the rings
// yet, so the range reads no entries.
void fn_dump(uint32_t id, const char* line, uint64_t total) {
    const uint64_t oldest = total > kFnRing ? total - kFnRing : 0;
    uint64_t seq_lo = total > 1048576u ? total - 1048576u : 0, seq_hi = total;
    debug_request_u64(line, "seq_lo", &seq_lo);
    debug_request_u64(line, "seq_hi", &seq_hi);
    if (seq_lo < oldest) seq_lo = oldest;
    if (seq_hi > total) seq_hi = total;
    ReplyText(id)
        .add(",\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[],\"emitted\":0}", (ull)total,
             (ull)oldest, (ull)seq_lo, (ull)seq_hi)
        .send();
}

}  // namespace

void cmd_fn_entry_dump(uint32_t id, const char* line) { fn_dump(id, line, s_fn.entry_seq); }
void cmd_fn_exit_dump(uint32_t id, const char* line) { fn_dump(id, line, s_fn.exit_seq); }

void cmd_dispatch_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%u,\"segment_miss_total\":%llu,"
             "\"segment_miss_unique\":%u}",
             (ull)g_dispatch_static_hits, (ull)crash_trace_unknown_seq_get(), crash_trace_unknown_unique_count(),
             (ull)psx_segment_miss_total(), psx_segment_miss_unique())
        .send();
}

void cmd_dispatch_check(uint32_t id, const char* line) {
    char text[32];
    uint32_t addr = 0;
    if (json_get_str(line, "addr", text, sizeof text)) debug_parse_auto_u32(text, &addr);
    // No dispatch-address table is filled in this program: nothing is found.
    ReplyText(id).add(",\"addr\":\"0x%08X\",\"found\":false,\"total\":0}", addr).send();
}

void cmd_dispatch_tail(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"count\":0,\"addrs\":[]}").send();
}

void cmd_segment_misses(uint32_t id, const char* line) {
    const uint64_t total = psx_segment_miss_total();
    const int tail = json_get_int(line, "tail", 0);
    ReplyText r(id);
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

void cmd_synth_recurse(uint32_t, const char*) {}
