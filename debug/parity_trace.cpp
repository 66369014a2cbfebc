// The parity trace: one guest thread and up to six watched RAM words followed
// through dispatches and thread switches, with the last writer of each word,
// frozen when an event reaches the trigger.
#include "debug/commands/debug_commands.h"
#include "runtime/core/bus_modes.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/dispatch_diag.h"
#include "debug/parity_trace.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "runtime/gpu/gpu_ports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint64_t kRing = kParityRing;
constexpr int kWatch = 6;

struct Config {
    uint32_t tcb = 0, trigger = 0;
    int32_t epc_off = 136, state_off = 0;
    uint32_t watch[kWatch] = {};
    int count = 0;
} s_cfg;

ParityRecord* s_ring = nullptr;
uint64_t s_seq = 0;
uint32_t s_frozen = 0;
uint32_t s_last_tcb = 0;
uint32_t s_wpc[kWatch], s_wframe[kWatch], s_wtcb[kWatch];
uint64_t s_wcycle[kWatch];

void clear_writers() {
    std::memset(s_wpc, 0, sizeof s_wpc);
    std::memset(s_wframe, 0, sizeof s_wframe);
    std::memset(s_wtcb, 0, sizeof s_wtcb);
    std::memset(s_wcycle, 0, sizeof s_wcycle);
}

bool switch_on(const std::optional<std::string>& v) { return v && !v->empty() && (*v)[0] != '0'; }

// An address with base prefixes; one past 32 bits stands at the largest,
// never at its low bits (0x1800CD3F8 is no 0x800CD3F8).
uint32_t address_of(const char* text) {
    const unsigned long long v = std::strtoull(text, nullptr, 0);
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

uint32_t number_or(const std::optional<std::string>& v, uint32_t def) {
    if (!v || v->empty()) return def;
    return address_of(v->c_str());
}

bool same_state(const ParityRecord& a, const ParityRecord& b) {
    return a.kind == b.kind && a.epc == b.epc && a.state == b.state && std::memcmp(a.w, b.w, sizeof a.w) == 0;
}

}  // namespace

void parity_trace_config(uint32_t tcb, uint32_t trigger, int32_t epc_off, int32_t state_off, const uint32_t* watch,
                         int count) {
    s_cfg.tcb = tcb;
    s_cfg.trigger = trigger;
    s_cfg.epc_off = epc_off;
    s_cfg.state_off = state_off;
    s_cfg.count = count < 0 ? 0 : count > kWatch ? kWatch : count;
    for (int i = 0; i < kWatch; ++i) s_cfg.watch[i] = watch && i < s_cfg.count ? watch[i] : 0;
    clear_writers();
}

static void* (*s_ring_calloc)(size_t, size_t) = std::calloc;

void parity_trace_arm(int on) {
    if (on && !s_ring) s_ring = static_cast<ParityRecord*>(s_ring_calloc(kRing, sizeof(ParityRecord)));
    g_parity_trace_armed = on && s_ring ? 1 : 0;
    psx_watch_note(PSX_WATCH_PARITY, g_parity_trace_armed != 0);
}

// Drops the ring too, so the next arm allocates through the new allocator.
void parity_trace_set_calloc_for_test(void* (*fn)(size_t, size_t)) {
    s_ring_calloc = fn ? fn : std::calloc;
    parity_trace_arm(0);
    std::free(s_ring);
    s_ring = nullptr;
}

const char* parity_kind_str(uint32_t kind) {
    static const char* const kNames[] = {"dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger"};
    return kind <= 6 ? kNames[kind] : "?";
}

int parity_trace_is_frozen() { return s_frozen ? 1 : 0; }

uint64_t parity_trace_total() { return s_seq; }

uint32_t parity_trace_get(ParityRecord* out, uint32_t count) {
    if (!out || !s_ring) return 0;
    uint64_t n = s_seq < kRing ? s_seq : kRing;
    if (count < n) n = count;
    for (uint64_t k = 0; k < n; ++k) out[k] = s_ring[(s_seq - n + k) % kRing];
    return static_cast<uint32_t>(n);
}

void parity_trace_reset() {
    s_seq = 0;
    s_frozen = 0;
    s_last_tcb = 0;
    clear_writers();
    if (s_ring) std::memset(s_ring, 0, kRing * sizeof(ParityRecord));
}

// Start-up: PSX_PARITY_TRACE configures and arms the trace.
void parity_trace_arm_from_switches() {
    const DebugSwitches& sw = debug_switches();
    if (!switch_on(sw.parity_trace)) return;
    uint32_t watch[kWatch] = {0x801FEB78u, 0x8006D9ACu, 0x800CD3F8u, 0x800CD3FCu, 0x800CD404u, 0x800200F4u};
    int count = kWatch;
    if (sw.parity_watch && !sw.parity_watch->empty()) {
        count = 0;
        const std::string& list = *sw.parity_watch;
        size_t at = 0;
        while (at <= list.size() && count < kWatch) {
            const size_t comma = list.find(',', at);
            const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (!item.empty()) watch[count++] = address_of(item.c_str());
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    const uint32_t tcb = number_or(sw.parity_tcb, 0xA000E35Cu);
    const uint32_t trigger = number_or(sw.parity_trigger, 0x800CD3F8u);
    parity_trace_config(tcb, trigger, 136, 0, watch, count);
    parity_trace_arm(1);
    if (g_parity_trace_armed) {
        std::printf("tamarind: parity trace ARMED tcb=0x%08X trigger=0x%08X (%d watch)\n", tcb, trigger, count);
    } else {
        // Saying ARMED here would send the developer looking for records that are never taken.
        std::printf("tamarind: parity trace not armed: its ring of %llu bytes could not be allocated\n",
                    static_cast<ull>(kRing * sizeof(ParityRecord)));
    }
    std::fflush(stdout);
}

extern "C" {


int parity_trace_is_armed(void) { return g_parity_trace_armed ? 1 : 0; }

void parity_trace_record(int kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target, PsxGuestWordReader read,
                         CPUState* ctx) {
    if (!g_parity_trace_armed || s_frozen || !read) return;
    const uint32_t p = read(ctx, 0x108);
    const uint32_t cur = p ? read(ctx, p) : 0;
    s_last_tcb = cur;
    if (s_cfg.tcb && (p == 0 || cur != s_cfg.tcb)) return;
    ParityRecord& r = s_ring[s_seq % kRing];
    r.seq = s_seq;
    r.frame = static_cast<uint32_t>(s_frame_count);
    r.kind = static_cast<uint32_t>(kind);
    r.cycle = psx_get_cycle_count();
    r.cur_tcb = cur;
    r.pc = pc;
    r.ra = ra;
    r.sp = sp;
    r.epc = s_cfg.tcb ? read(ctx, s_cfg.tcb + static_cast<uint32_t>(s_cfg.epc_off)) : 0;
    r.state = s_cfg.tcb ? read(ctx, s_cfg.tcb + static_cast<uint32_t>(s_cfg.state_off)) : 0;
    r.target = target;
    for (int i = 0; i < kWatch; ++i) {
        r.w[i] = i < s_cfg.count && s_cfg.watch[i] ? read(ctx, s_cfg.watch[i]) : 0;
        r.wwpc[i] = s_wpc[i];
        r.wwcy[i] = s_wcycle[i];
        r.wwf[i] = s_wframe[i];
        r.wwt[i] = s_wtcb[i];
    }
    ++s_seq;
    if (s_cfg.trigger && target == s_cfg.trigger) {
        s_frozen = 1;
        r.kind = 6;
    }
}

void parity_trace_note_write(uint32_t addr, int width, uint32_t writer_pc) {
    if (!g_parity_trace_armed || s_frozen || s_cfg.count == 0) return;
    const uint32_t a = addr & 0x1FFFFFFFu;
    const uint32_t end = a + static_cast<uint32_t>(width ? width : 1);
    for (int i = 0; i < s_cfg.count; ++i) {
        const uint32_t w = s_cfg.watch[i] & 0x1FFFFFFFu;
        if (a < w + 4 && w < end) {
            s_wpc[i] = writer_pc;
            s_wcycle[i] = psx_get_cycle_count();
            s_wframe[i] = static_cast<uint32_t>(s_frame_count);
            s_wtcb[i] = s_last_tcb;
        }
    }
}

}  // extern "C"

void cmd_parity_ctl(uint32_t id, const char* line) {
    if (json_get_int(line, "reset", 0)) parity_trace_reset();
    const int arm = json_get_int(line, "arm", -1);
    if (arm == 0 || arm == 1) parity_trace_arm(arm);
    ReplyText(id)
        .add(",\"armed\":%d,\"frozen\":%d,\"total\":%llu}\n", parity_trace_is_armed(), parity_trace_is_frozen(),
             (ull)parity_trace_total())
        .send();
}

void cmd_parity_dump(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 131072, 1, 131072));
    const bool transitions = json_get_int(line, "transitions", 0) != 0;
    const uint64_t total = parity_trace_total();
    const uint64_t held = total < kRing ? total : kRing;
    std::vector<ParityRecord> records;
    try {
        records.resize(static_cast<size_t>(count < held ? count : held));
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "oom");
    }
    const uint32_t n = parity_trace_get(records.data(), static_cast<uint32_t>(records.size()));
    ReplyText r(id);
    r.add(",\"total\":%llu,\"armed\":%d,\"frozen\":%d,\"count\":%u,\"entries\":[", (ull)total,
          parity_trace_is_armed(), parity_trace_is_frozen(), n);
    uint64_t emitted = 0, reps = 0;
    for (uint32_t k = 0; k < n && r.size() <= 12580864; ++k) {
        const ParityRecord& e = records[k];
        ++reps;
        if (transitions && e.kind == 0 && k + 1 < n && same_state(e, records[k + 1])) continue;
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"cycle\":%llu,\"reps\":%llu,\"kind\":\"%s\",\"cur_tcb\":\"0x%08X\","
              "\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"epc\":\"0x%08X\",\"state\":\"0x%08X\","
              "\"target\":\"0x%08X\"",
              emitted ? "," : "", (ull)e.seq, e.frame, (ull)e.cycle, (ull)(transitions ? reps : 1),
              parity_kind_str(e.kind), e.cur_tcb, e.pc, e.ra, e.sp, e.epc, e.state, e.target);
        r.add(",\"w\":[");
        for (int i = 0; i < kWatch; ++i) r.add("%s\"0x%08X\"", i ? "," : "", e.w[i]);
        r.add("],\"wwpc\":[");
        for (int i = 0; i < kWatch; ++i) r.add("%s\"0x%08X\"", i ? "," : "", e.wwpc[i]);
        r.add("],\"wwcy\":[");
        for (int i = 0; i < kWatch; ++i) r.add("%s%llu", i ? "," : "", (ull)e.wwcy[i]);
        r.add("],\"wwf\":[");
        for (int i = 0; i < kWatch; ++i) r.add("%s%u", i ? "," : "", e.wwf[i]);
        r.add("],\"wwt\":[");
        for (int i = 0; i < kWatch; ++i) r.add("%s\"0x%08X\"", i ? "," : "", e.wwt[i]);
        r.add("]}");
        ++emitted;
        reps = 0;
    }
    r.add("],\"emitted\":%llu}\n", (ull)emitted);
    r.send();
}
