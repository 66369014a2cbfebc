// Block and call probes of the debug server: PC probes and the cycle watch
// (fed by the block observer the dispatcher and the interpreter call while
// the interest mask asks for it), the call/return watch (fed by the
// dispatcher's call observer), the dispatch-tail and stack-switch rings of
// the function trace, two register watches, and the saved-register and
// probe traces (no producer records into those two).
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/probes.h"
#include "debug/reply_text.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/ring_storage.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ull = unsigned long long;

// ---- PC probes and cycle watch ---------------------------------------------

constexpr int kProbeSlots = 16;
constexpr int kProbeSamples = 64;
constexpr int kCycHits = 1024;

struct PcProbeSlot {
    uint32_t pc;
    uint64_t count;
    uint32_t t0_zero, t0_nonzero, last_t0, last_fp, last_v0, last_mode, last_depth, last_ot_base, last_ot_index,
        last_frame;
};

struct PcProbeSample {
    uint32_t pc, frame, t0, fp, v0, mode, depth, ot_base, ot_index;
};

struct CycWatchHit {
    uint32_t hit_index, pc;
    uint64_t cycles;
};

PcProbeSlot s_pc_probe[kProbeSlots];
int s_pc_probe_n;
PcProbeSample s_pc_probe_samples[kProbeSamples];
int s_pc_probe_sample_n;
int s_pc_probe_sample_max = 32;
uint32_t s_pc_probe_armed;

struct CycWatch {
    uint32_t armed = 0;
    uint32_t anchor_raw = 0, anchor_phys = 0, end_raw = 0, end_phys = 0;
    int32_t max_hits = 16;
    uint32_t hits = 0;
    uint32_t in_region = 0;
    uint64_t region_start = 0;
    uint32_t last_phys = 0xFFFFFFFFu;
    uint64_t last_cycle = ~0ull;
    CycWatchHit ring[kCycHits] = {};
} s_cyc;

const uint32_t kProbeLists[5][9] = {
    {0x80044580, 0x80044C80, 0x80044CB0, 0x80044CDC, 0x80044D10, 0x80044D18, 0x80044DA4, 0x80044E58, 0x80044EC8},
    {0x80044580, 0x800440A0, 0x80044120, 0x80044154, 0x800441A8, 0x800441C0, 0x80044268, 0x80044DA4, 0},
    {0x8006A52C, 0x8006A564, 0x8006A57C, 0x8006A590, 0x8006A5B4, 0x8006A610, 0x8006A69C, 0x8006A6B8, 0},
    {0x8006A608, 0x80023094, 0x80053E10, 0x800440A0, 0x80044580, 0x800441A8, 0x80052F98, 0x800444EC, 0x80044DA4},
    {0x8006AAF0, 0x8006AB58, 0x8006ACE0, 0x8006A52C, 0x8006A608, 0x8006AE90, 0x8006AD20, 0x80044580, 0},
};

void pc_probe_add(uint32_t address) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    if (phys == 0 || s_pc_probe_n >= kProbeSlots) return;
    for (int i = 0; i < s_pc_probe_n; ++i) {
        if (s_pc_probe[i].pc == phys) return;
    }
    s_pc_probe[s_pc_probe_n++] = PcProbeSlot{phys, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void pc_probe_add_list(int list) {
    const int which = list >= 2 && list <= 5 ? list - 1 : 0;
    for (uint32_t a : kProbeLists[which]) {
        if (a) pc_probe_add(a);
    }
}

void pc_probe_clear_all() {
    std::memset(s_pc_probe, 0, sizeof s_pc_probe);
    std::memset(s_pc_probe_samples, 0, sizeof s_pc_probe_samples);
    s_pc_probe_n = 0;
    s_pc_probe_sample_n = 0;
    s_pc_probe_armed = 0;
}

void block_observer(CPUState* ctx, uint32_t address);

// Bits 0 and 1 follow the two armed flags; the others stay as they are.
void update_interest() {
    uint32_t bits = g_psx_debug_block_interest & ~(PSX_BLOCK_INTEREST_CYCLE_WATCH | PSX_BLOCK_INTEREST_PC_PROBES);
    if (s_cyc.armed) bits |= PSX_BLOCK_INTEREST_CYCLE_WATCH;
    if (s_pc_probe_armed) bits |= PSX_BLOCK_INTEREST_PC_PROBES;
    g_psx_debug_block_interest = bits;
    if (bits) g_psx_block_observer = block_observer;
    psx_block_observer_note();
}

void pc_probe_step(CPUState* ctx, uint32_t address) {
    const uint32_t phys = address & 0x1FFFFFFFu;
    for (int i = 0; i < s_pc_probe_n; ++i) {
        PcProbeSlot& p = s_pc_probe[i];
        if (p.pc != phys) continue;
        const uint32_t t0 = ctx ? ctx->gpr[8] : 0;
        ++p.count;
        if (t0) ++p.t0_nonzero;
        else ++p.t0_zero;
        p.last_t0 = t0;
        p.last_fp = ctx ? ctx->gpr[30] : 0;
        p.last_v0 = ctx ? ctx->gpr[2] : 0;
        p.last_frame = static_cast<uint32_t>(s_frame_count);
        if (s_pc_probe_sample_n < s_pc_probe_sample_max) {
            s_pc_probe_samples[s_pc_probe_sample_n++] =
                PcProbeSample{phys, p.last_frame, t0, p.last_fp, p.last_v0, 0, 0, 0, 0};
        }
        return;
    }
}

void cyc_watch_step(uint32_t address) {
    const uint64_t now = psx_get_cycle_count();
    const uint32_t phys = address & 0x1FFFFFFFu;
    if (phys == s_cyc.last_phys && now == s_cyc.last_cycle) return;
    s_cyc.last_phys = phys;
    s_cyc.last_cycle = now;
    if (s_cyc.end_phys == 0) {
        if (phys == s_cyc.anchor_phys && s_cyc.hits < static_cast<uint32_t>(s_cyc.max_hits)) {
            s_cyc.ring[s_cyc.hits] = {s_cyc.hits, phys, now};
            ++s_cyc.hits;
        }
    } else if (!s_cyc.in_region) {
        if (phys == s_cyc.anchor_phys) {
            s_cyc.region_start = now;
            s_cyc.in_region = 1;
        }
        return;
    } else if (phys == s_cyc.end_phys) {
        s_cyc.ring[s_cyc.hits] = {s_cyc.hits, phys, now - s_cyc.region_start};
        ++s_cyc.hits;
        s_cyc.in_region = 0;
    }
    if (s_cyc.hits >= static_cast<uint32_t>(s_cyc.max_hits)) {
        s_cyc.armed = 0;
        update_interest();
    }
}

void block_observer(CPUState* ctx, uint32_t address) {
    if (g_psx_debug_block_interest & PSX_BLOCK_INTEREST_PC_PROBES) pc_probe_step(ctx, address);
    debug_server_dirty_break_maybe_pause(address, ctx);
}

// ---- register watches --------------------------------------------------------

uint32_t g_ra_load_watch, g_ra_load_snap_valid, g_ra_load_snap_pc, g_ra_load_snap_insn, g_ra_load_snap_before_ra,
    g_ra_load_snap_srcaddr;
uint32_t g_ra_load_snap_gpr[32];
uint32_t g_s3_smear_lo, g_s3_smear_hi, g_s3_smear_excl, g_s3_smear_valid, g_s3_smear_pc, g_s3_smear_insn,
    g_s3_smear_old, g_s3_smear_new, g_s3_smear_tgt, g_s3_smear_frame;

// ---- saved-register and probe traces ----------------------------------------------

constexpr uint32_t kProbeTrace = 65536;
constexpr uint32_t kSregTrace = 262144;

struct ProbeTraceEntry {
    uint64_t seq;
    uint32_t pc, func, store_pc, byte_seq, ra, sp, v0, v1, a0, a1, a2, a3, sr, epc, istat, imask, frame;
    uint8_t in_exc;
};

struct SregTraceEntry {
    uint64_t seq;
    uint32_t tcb, func, ra, sp, s[8], prev_s[4], a[4];
    uint32_t stk10, stk14, stk18, stk1c, stk20, stk28, stk40, task_ptr, task_state, task_mode, task_submode, frame;
    uint8_t reason;
};

// The two rings' records are taken at their first record; until then (and
// nothing in this system records into them yet) they read as empty.
PsxLazyRing<ProbeTraceEntry, kProbeTrace> s_probe_trace;
uint64_t s_probe_trace_seq;
PsxLazyRing<SregTraceEntry, kSregTrace> s_sreg_trace;
uint64_t s_sreg_trace_seq;

const ProbeTraceEntry& probe_at(uint64_t s) { return s_probe_trace.at(s); }
const SregTraceEntry& sreg_at(uint64_t s) { return s_sreg_trace.at(s); }

void add_sreg_entry(ReplyText& r, const SregTraceEntry& e, bool first) {
    r.add("%s{\"seq\":%llu,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"", first ? "" : ",",
          (ull)e.seq, e.tcb, e.func, e.ra, e.sp);
    for (int i = 0; i < 8; ++i) r.add(",\"s%d\":\"0x%08X\"", i, e.s[i]);
    for (int i = 0; i < 4; ++i) r.add(",\"prev_s%d\":\"0x%08X\"", i, e.prev_s[i]);
    for (int i = 0; i < 4; ++i) r.add(",\"a%d\":\"0x%08X\"", i, e.a[i]);
    r.add(",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\",\"stk18\":\"0x%08X\",\"stk1c\":\"0x%08X\",\"stk20\":\"0x%08X\","
          "\"stk28\":\"0x%08X\",\"stk40\":\"0x%08X\",\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\","
          "\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\",\"frame\":%u,\"reason\":%u}",
          e.stk10, e.stk14, e.stk18, e.stk1c, e.stk20, e.stk28, e.stk40, e.task_ptr, e.task_state, e.task_mode,
          e.task_submode, e.frame, e.reason);
}

}  // namespace

void debug_block_observer_install() {
    g_psx_block_observer = block_observer;
    psx_block_observer_note();
}

// The cycle-watch step comes first for every reported block address.
void debug_cycle_watch_observe(uint32_t address) {
    if (s_cyc.armed) cyc_watch_step(address);
}

extern "C" void debug_server_cyc_observe(void) {}

void cyc_watch_arm(uint32_t anchor, uint32_t end, int32_t max_hits) {
    s_cyc = CycWatch{};
    s_cyc.anchor_raw = anchor;
    s_cyc.anchor_phys = anchor & 0x1FFFFFFFu;
    s_cyc.end_raw = end;
    s_cyc.end_phys = end & 0x1FFFFFFFu;
    s_cyc.max_hits = std::clamp(max_hits, 1, kCycHits);
    s_cyc.armed = 1;
    update_interest();
}

void pc_probe_parse_list(const char* text) {
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    for (char* tok = std::strtok(copy, ", \t\r\n"); tok; tok = std::strtok(nullptr, ", \t\r\n")) {
        // Only a token that is one whole unsigned number is an address: read
        // as far as its digits go, "0x8001zz" probed 0x8001 and "-5" wrapped
        // to the largest address.
        if (*tok < '0' || *tok > '9') continue;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(tok, &end, 0);
        if (*end != '\0') continue;
        // An unsigned 32-bit number: one past 32 bits stands at the largest.
        pc_probe_add(v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
    }
}

// A switch's integer with base prefixes; past an int's range it stands at
// the range's end (a plain conversion would keep only the low bits).
static int switch_int(const char* text) {
    return static_cast<int>(std::clamp<long long>(std::strtoll(text, nullptr, 0), INT_MIN, INT_MAX));
}

void debug_probes_arm_from_switches() {
    const DebugSwitches& sw = debug_switches();
    const std::string nd = sw.nd_intro_probe ? *sw.nd_intro_probe : "";
    const std::string pcs = sw.pc_probe ? *sw.pc_probe : "";
    const bool nd_on = !nd.empty() && nd[0] != '0';
    if (nd_on || !pcs.empty()) {
        pc_probe_clear_all();
        s_pc_probe_sample_max = 48;
        if (nd_on) pc_probe_add_list(switch_int(nd.c_str()));
        if (!pcs.empty()) pc_probe_parse_list(pcs.c_str());
        if (s_pc_probe_n > 0) {
            s_pc_probe_armed = 1;
            update_interest();
            std::printf("tamarind: pc_probe armed (%d pcs)\n", s_pc_probe_n);
        }
    }
    if (sw.cyc_watch && !sw.cyc_watch->empty()) {
        const char* text = sw.cyc_watch->c_str();
        char* end = nullptr;
        // Unsigned 32-bit numbers: one past 32 bits stands at the largest.
        const auto bound = [](unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };
        const uint32_t anchor = bound(std::strtoull(text, &end, 0));
        uint32_t stop = 0;
        if (end && *end == '-') stop = bound(std::strtoull(end + 1, nullptr, 0));
        int n = 16;
        if (sw.cyc_watch_n && !sw.cyc_watch_n->empty()) n = switch_int(sw.cyc_watch_n->c_str());
        cyc_watch_arm(anchor, stop, n);
        std::printf("tamarind: cyc_watch armed from boot pc=0x%08X end=0x%08X n=%u\n", anchor, stop,
                    static_cast<unsigned>(s_cyc.max_hits));
    }
}

void debug_probes_reset_for_test() {
    pc_probe_clear_all();
    s_pc_probe_sample_max = 32;
    s_cyc = CycWatch{};
    update_interest();
    debug_dirty_break_reset();
}

void cmd_pc_probe_arm(uint32_t id, const char* line) {
    pc_probe_clear_all();
    s_pc_probe_sample_max = request_int_clamped(line, "n", 32, 1, kProbeSamples);
    const int nd = json_get_int(line, "nd_intro", 0);
    if (nd != 0) pc_probe_add_list(nd);
    char pcs[512];
    if (json_get_str(line, "pcs", pcs, sizeof pcs)) pc_probe_parse_list(pcs);
    if (s_pc_probe_n == 0) {
        update_interest();
        return debug_reply_error(id, "pc_probe_arm needs pcs=... and/or nd_intro=1..5");
    }
    s_pc_probe_armed = 1;
    update_interest();
    ReplyText(id)
        .add(",\"armed\":1,\"n_pcs\":%d,\"sample_max\":%d,\"nd_intro\":%d}", s_pc_probe_n, s_pc_probe_sample_max, nd)
        .send();
}

void cmd_pc_probe_dump(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"armed\":%u,\"n_pcs\":%d,\"sample_max\":%d,\"samples_n\":%d,\"slots\":[", s_pc_probe_armed, s_pc_probe_n,
          s_pc_probe_sample_max, s_pc_probe_sample_n)
        .line();
    for (int i = 0; i < s_pc_probe_n; ++i) {
        const PcProbeSlot& p = s_pc_probe[i];
        r.add("%s{\"pc\":\"0x%08X\",\"count\":%llu,\"t0_zero\":%u,\"t0_nonzero\":%u,\"last_t0\":\"0x%08X\","
              "\"last_fp\":\"0x%08X\",\"last_v0\":\"0x%08X\",\"last_mode\":\"0x%08X\",\"last_depth\":\"0x%08X\","
              "\"last_ot_base\":\"0x%08X\",\"last_ot_index\":\"0x%08X\",\"last_frame\":%u}",
              i ? "," : "", p.pc, (ull)p.count, p.t0_zero, p.t0_nonzero, p.last_t0, p.last_fp, p.last_v0, p.last_mode,
              p.last_depth, p.last_ot_base, p.last_ot_index, p.last_frame)
            .line();
    }
    r.add("],\"samples\":[").line();
    for (int i = 0; i < s_pc_probe_sample_n; ++i) {
        const PcProbeSample& s = s_pc_probe_samples[i];
        r.add("%s{\"pc\":\"0x%08X\",\"frame\":%u,\"t0\":\"0x%08X\",\"fp\":\"0x%08X\",\"v0\":\"0x%08X\","
              "\"mode\":\"0x%08X\",\"depth\":\"0x%08X\",\"ot_base\":\"0x%08X\",\"ot_index\":\"0x%08X\"}",
              i ? "," : "", s.pc, s.frame, s.t0, s.fp, s.v0, s.mode, s.depth, s.ot_base, s.ot_index)
            .line();
    }
    r.add("]}").send();
}

void cmd_pc_probe_clear(uint32_t id, const char*) {
    pc_probe_clear_all();
    update_interest();
    debug_reply_ok(id);
}

// The watch's addresses are read from up to 63 characters (a padded
// address such as 0x000...80012345 still names its address), not masked.
static bool cyc_watch_hex(const char* line, const char* key, uint32_t* out) {
    return debug_request_hex_within(line, key, 63, out) != 0;
}

void cmd_cyc_watch(uint32_t id, const char* line) {
    uint32_t pc = 0, end = 0;
    if (!cyc_watch_hex(line, "pc", &pc)) return debug_reply_error(id, "cyc_watch requires pc");
    cyc_watch_hex(line, "end", &end);
    cyc_watch_arm(pc, end, json_get_int(line, "n", 16));
    ReplyText(id)
        .add(",\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\",\"end_phys\":\"0x%08X\",\"region\":%d,"
             "\"max_hits\":%d}",
             s_cyc.anchor_raw, s_cyc.anchor_phys, s_cyc.end_raw, s_cyc.end_phys, s_cyc.end_phys != 0, s_cyc.max_hits)
        .send();
}

void cmd_cyc_watch_dump(uint32_t id, const char*) {
    ReplyText r(id);
    r.add(",\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\",\"end_phys\":\"0x%08X\",\"region\":%d,"
          "\"armed\":%u,\"max_hits\":%d,\"hits\":%u,\"entries\":[",
          s_cyc.anchor_raw, s_cyc.anchor_phys, s_cyc.end_raw, s_cyc.end_phys, s_cyc.end_phys != 0, s_cyc.armed,
          s_cyc.max_hits, s_cyc.hits)
        .line();
    for (uint32_t i = 0; i < s_cyc.hits; ++i) {
        const CycWatchHit& h = s_cyc.ring[i];
        r.add("%s{\"hit_index\":%u,\"pc\":\"0x%08X\",\"cycles\":%llu}", i ? "," : "", h.hit_index, h.pc, (ull)h.cycles)
            .line();
    }
    r.add("]}").send();
}

void cmd_cyc_watch_clear(uint32_t id, const char*) {
    // Hits, addresses, region and ring go; the hit count and the repeat
    // memory are the arm's, which sets them afresh.
    CycWatch cleared{};
    cleared.max_hits = s_cyc.max_hits;
    cleared.last_phys = s_cyc.last_phys;
    cleared.last_cycle = s_cyc.last_cycle;
    s_cyc = cleared;
    update_interest();
    debug_reply_ok(id);
}

void cmd_callret_watch(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0;
    const bool has_lo = debug_request_hex(line, "lo", &lo) != 0;
    const bool has_hi = debug_request_hex(line, "hi", &hi) != 0;
    const auto disarm = [] {
        g_callret_lo = g_callret_hi = 0;
        g_callret_seq = 0;
    };
    if (json_get_int(line, "disarm", 0) != 0) {
        disarm();
        ReplyText(id).add(",\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}\n").send();
        return;
    }
    if (has_lo && has_hi) {
        g_callret_lo = lo;
        g_callret_hi = hi;
        g_callret_seq = 0;
        ReplyText r(id);
        r.add(",\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"armed\":%s", lo, hi, callret_armed() ? "true" : "false");
        if (!callret_armed()) r.add(",\"note\":\"empty window (hi <= lo) - NOT recording\"");
        r.add("}\n").send();
        return;
    }
    if (has_lo && lo != 0) {
        debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"lo without hi\",\"armed\":%s,\"lo\":\"0x%08X\","
                              "\"hi\":\"0x%08X\",\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to "
                              "stop; window left unchanged\"}\n",
                              static_cast<int>(id), callret_armed() ? "true" : "false", g_callret_lo, g_callret_hi);
        return;
    }
    if (has_lo) {
        disarm();
        ReplyText(id)
            .add(",\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\",\"note\":\"disarmed (legacy lo=0 "
                 "spelling; prefer disarm=true)\"}\n")
            .send();
        return;
    }
    const uint64_t n = std::min<uint64_t>(g_callret_seq, CALLRET_RING);
    ReplyText r(id);
    r.add(",\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"total\":%llu,\"entries\":[",
          callret_armed() ? "true" : "false", g_callret_lo, g_callret_hi, (ull)g_callret_seq);
    for (uint64_t i = 0; i < n; ++i) {
        const CallRetRecord& e = g_callret_ring[(g_callret_seq - n + i) % CALLRET_RING];
        r.add("%s{\"cyc\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"tgt\":\"0x%08X\",\"path\":%u,\"sp_b\":\"0x%08X\","
              "\"ra_b\":\"0x%08X\",\"s0_b\":\"0x%08X\",\"s3_b\":\"0x%08X\",\"pc_a\":\"0x%08X\",\"ra_a\":\"0x%08X\","
              "\"sp_a\":\"0x%08X\",\"s0_a\":\"0x%08X\",\"s3_a\":\"0x%08X\",\"v0_a\":\"0x%08X\",\"bail\":%u,\"rfe\":%u,"
              "\"esc\":%u,\"in_exc\":%u,\"dstatic\":%llu,\"dblocks\":%llu,\"dexc\":%llu,\"last_func\":\"0x%08X\"}",
              i ? "," : "", (ull)e.cycle, e.frame, e.site, e.target, e.exit_code, e.sp, e.ra, e.s0, e.s3, e.pc_after,
              e.ra_after, e.sp_after, e.s0_after, e.s3_after, e.result_after, e.bail, e.rfe_pending, e.escape_reason,
              e.in_exception, (ull)e.static_hits, (ull)e.blocks, (ull)e.exceptions, e.function);
    }
    r.add("]}").send();
}

void cmd_xprobe(uint32_t id, const char*) {
    std::vector<char> text(56000);
    const int n = dirty_ram_xprobe_json(text.data(), static_cast<int>(text.size()));
    ReplyText(id).add(",\"xprobe\":%s}", n > 0 ? text.data() : "{}").send();
}

void cmd_xprobe_arm(uint32_t id, const char* line) {
    const int frame_trip = json_get_int(line, "frame_trip", 0);
    const int stk_kb = json_get_int(line, "stk_kb", 0);
    const int warmup = json_get_int(line, "warmup", 0);
    dirty_ram_xprobe_arm(frame_trip, stk_kb, warmup);
    ReplyText(id).add(",\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", frame_trip, stk_kb, warmup).send();
}

void cmd_xprobe_watch(uint32_t id, const char* line) {
    char targets[512];
    if (json_get_str(line, "targets", targets, sizeof targets)) dirty_ram_xprobe_watch_set(targets);
    const int count = dirty_ram_xprobe_watch_count();
    ReplyText r(id);
    r.add(",\"count\":%d,\"watching\":[", count);
    const size_t start = r.size();
    for (int i = 0; i < count && r.size() - start <= 743; ++i) {
        uint32_t a = 0;
        if (dirty_ram_xprobe_watch_get(i, &a)) r.add("%s\"0x%08X\"", i ? "," : "", a);
    }
    r.add("]");
    if (count == 0) {
        r.add(",\"note\":\"no targets watched - the xprobe watched dump will be empty regardless of what the game "
              "calls; pass targets=0x... to watch\"");
    }
    r.add("}").send();
}

namespace {

void lockstep_command(uint32_t id, const char* line, void (*set_record_only)(uint32_t),
                      void (*set_window)(uint32_t, uint32_t), int (*report)(char*, int), const char* key,
                      size_t size) {
    const int lo = json_get_int(line, "lo", -1);
    const int hi = json_get_int(line, "hi", -1);
    const int record_only = json_get_int(line, "record_only", -1);
    if (record_only >= 0) set_record_only(static_cast<uint32_t>(record_only));
    if (lo >= 0 && hi >= 0) set_window(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
    std::vector<char> text(size);
    const int n = report(text.data(), static_cast<int>(text.size()));
    ReplyText(id).add(",\"%s\":%s}", key, n > 0 ? text.data() : "{}").send();
}

}  // namespace

void cmd_lockstep(uint32_t id, const char* line) {
    lockstep_command(id, line, ls_set_record_only, ls_set_window, ls_get_diverge_json, "lockstep", 4096);
}

void cmd_lockstep_func(uint32_t id, const char* line) {
    lockstep_command(id, line, ls_func_set_record_only, ls_func_set_window, ls_get_func_json, "lockstep_func", 8192);
}

void cmd_disp_ring(uint32_t id, const char* line) {
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 64, 1, FNTRACE_DISP_TAIL));
    const uint64_t total = g_disp_tail_seq;
    const uint64_t n = std::min<uint64_t>({count, total, FNTRACE_DISP_TAIL});
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t seq = total - n + i;
        const FntraceDispatchRecord& e = g_disp_tail[seq % FNTRACE_DISP_TAIL];
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"}", i ? "," : "",
              (ull)seq, (ull)e.cycle, e.target, e.ra, e.sp);
    }
    r.add("]}").send();
}

void cmd_sp_ring(uint32_t id, const char* line) {
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 64, 1, FNTRACE_SPDOM_RING));
    const uint64_t total = g_spdom_seq;
    const uint64_t n = std::min<uint64_t>({count, total, FNTRACE_SPDOM_RING});
    ReplyText r(id);
    r.add(",\"total\":%llu,\"entries\":[", (ull)total);
    for (uint64_t i = 0; i < n; ++i) {
        const FntraceStackSwitchRecord& e = g_spdom_ring[(total - n + i) % FNTRACE_SPDOM_RING];
        r.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"prev_sp\":\"0x%08X\",\"new_sp\":\"0x%08X\","
              "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"tcb\":\"0x%08X\"}",
              i ? "," : "", (ull)e.seq, (ull)e.cycle, e.frame, e.prev_sp, e.new_sp, e.target, e.ra, e.thread);
    }
    r.add("]}").send();
}

void cmd_ra_load_watch(uint32_t id, const char* line) {
    uint32_t value = 0;
    if (debug_request_hex(line, "value", &value)) {
        g_ra_load_watch = value;
        g_ra_load_snap_valid = 0;
    }
    static const char* const kNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                           "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                           "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    ReplyText r(id);
    r.add(",\"watch\":\"0x%08X\",\"valid\":%u,\"load_pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"before_ra\":\"0x%08X\","
          "\"src_addr\":\"0x%08X\",\"regs\":{",
          g_ra_load_watch, g_ra_load_snap_valid, g_ra_load_snap_pc, g_ra_load_snap_insn, g_ra_load_snap_before_ra,
          g_ra_load_snap_srcaddr);
    for (int i = 0; i < 32; ++i) r.add("%s\"%s\":\"0x%08X\"", i ? "," : "", kNames[i], g_ra_load_snap_gpr[i]);
    r.add("}}\n").send();
}

void cmd_s3_smear_watch(uint32_t id, const char* line) {
    uint32_t lo = 0;
    if (debug_request_hex(line, "lo", &lo)) {
        uint32_t hi = 0, excl = 0;
        debug_request_hex(line, "hi", &hi);
        debug_request_hex(line, "excl", &excl);
        g_s3_smear_lo = lo;
        g_s3_smear_hi = hi;
        g_s3_smear_excl = excl;
        g_s3_smear_valid = 0;
    }
    ReplyText(id)
        .add(",\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"excl\":\"0x%08X\",\"valid\":%u,\"pc\":\"0x%08X\","
             "\"insn\":\"0x%08X\",\"s3_old\":\"0x%08X\",\"s3_new\":\"0x%08X\",\"call_target\":\"0x%08X\",\"frame\":%u}\n",
             g_s3_smear_lo < g_s3_smear_hi ? "true" : "false", g_s3_smear_lo, g_s3_smear_hi, g_s3_smear_excl,
             g_s3_smear_valid, g_s3_smear_pc, g_s3_smear_insn, g_s3_smear_old, g_s3_smear_new, g_s3_smear_tgt,
             g_s3_smear_frame)
        .send();
}

void cmd_probe_trace(uint32_t id, const char* line) {
    const uint64_t total = s_probe_trace_seq;
    const uint64_t available = std::min<uint64_t>(total, kProbeTrace);
    const int count = request_int_clamped(line, "count", 200, 0, kProbeTrace);
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), available);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available).line();
    for (uint64_t i = 0; i < n; ++i) {
        const ProbeTraceEntry& e = probe_at(total - n + i);
        r.add("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,"
              "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\","
              "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\","
              "\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
              i ? "," : "", (ull)e.seq, e.pc, e.func, e.store_pc, e.byte_seq, e.ra, e.sp, e.v0, e.v1, e.a0, e.a1, e.a2,
              e.a3, e.sr, e.epc, e.istat, e.imask, e.frame, e.in_exc)
            .line();
    }
    r.add("]}\n").send();
}

void cmd_probe_clear(uint32_t id, const char*) {
    s_probe_trace.clear();
    s_probe_trace_seq = 0;
    debug_reply_ok(id);
}

void cmd_sreg_trace_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"total\":%llu,\"available\":%llu,\"capacity\":%u}", (ull)s_sreg_trace_seq,
             (ull)std::min<uint64_t>(s_sreg_trace_seq, kSregTrace), kSregTrace)
        .send();
}

void cmd_sreg_trace_clear(uint32_t id, const char*) {
    s_sreg_trace.clear();
    s_sreg_trace_seq = 0;
    debug_reply_ok(id);
}

void cmd_sreg_trace_dump(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 256, 1, 4096);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t total = s_sreg_trace_seq;
    const uint64_t available = std::min<uint64_t>(total, kSregTrace);
    const uint64_t oldest = total - available;
    uint32_t tcb = 0, func_lo = 0, func_hi = 0xFFFFFFFFu, frame_lo = 0, frame_hi = 0xFFFFFFFFu, seq_lo = 0;
    const bool has_tcb = debug_request_hex(line, "tcb", &tcb) != 0;
    debug_request_hex(line, "func_lo", &func_lo);
    const bool has_func_hi = debug_request_hex(line, "func_hi", &func_hi) != 0;
    debug_request_auto_u32(line, "frame_lo", &frame_lo);
    const bool has_frame_hi = debug_request_auto_u32(line, "frame_hi", &frame_hi);
    const bool filtering = has_tcb || func_lo != 0 || frame_lo != 0 || (has_func_hi && func_hi != 0xFFFFFFFFu) ||
                           (has_frame_hi && frame_hi != 0xFFFFFFFFu);
    uint64_t start;
    if (debug_request_auto_u32(line, "seq_lo", &seq_lo)) {
        start = std::clamp<uint64_t>(seq_lo, oldest, total);
    } else if (filtering) {
        start = oldest;
    } else {
        start = total > static_cast<uint64_t>(count) ? std::max<uint64_t>(oldest, total - count) : oldest;
    }
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"entries\":[", (ull)total, (ull)available,
          (ull)oldest);
    int emitted = 0;
    for (uint64_t k = 0; k < total - start && emitted < count; ++k) {
        const uint64_t s = newest ? total - 1 - k : start + k;
        const SregTraceEntry& e = sreg_at(s);
        if (e.seq != s) continue;
        if (filtering && ((has_tcb && e.tcb != tcb) || e.func < func_lo || e.func >= func_hi || e.frame < frame_lo ||
                          e.frame > frame_hi)) {
            continue;
        }
        add_sreg_entry(r, e, emitted++ == 0);
    }
    r.add("],\"emitted\":%d}", emitted).send();
}

void cmd_sreg_trace_find(uint32_t id, const char* line) {
    const uint64_t total = s_sreg_trace_seq;
    if (total == 0) {
        ReplyText(id).add(",\"found\":false,\"total\":0,\"entries\":[]}").send();
        return;
    }
    const uint64_t available = std::min<uint64_t>(total, kSregTrace);
    const uint64_t oldest = total - available;
    uint32_t tcb = 0, frame_lo = 0, frame_hi = 0xFFFFFFFFu;
    const bool has_tcb = debug_request_hex(line, "tcb", &tcb) != 0;
    debug_request_auto_u32(line, "frame_lo", &frame_lo);
    debug_request_auto_u32(line, "frame_hi", &frame_hi);
    const bool zero = json_get_int(line, "zero", 1) != 0;
    const bool yield_only = json_get_int(line, "yield_only", 1) != 0;
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t window = static_cast<uint64_t>(request_int_clamped(line, "window", 24, 0, 80));
    int64_t match = -1;
    for (uint64_t k = 0; k < available && match < 0; ++k) {
        const uint64_t s = newest ? total - 1 - k : oldest + k;
        const SregTraceEntry& e = sreg_at(s);
        if (e.seq != s || (has_tcb && e.tcb != tcb) || e.frame < frame_lo || e.frame > frame_hi) continue;
        if (yield_only && e.func != 0x800223E0u && e.func != 0x800171D4u && e.func != 0x8005B40Cu) continue;
        if (zero && (e.s[0] != 0 || e.s[1] != 0)) continue;
        match = static_cast<int64_t>(s);
    }
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"found\":%s", (ull)total, (ull)available,
          (ull)oldest, match >= 0 ? "true" : "false");
    if (match < 0) {
        r.add(",\"entries\":[]}").send();
        return;
    }
    const uint64_t m = static_cast<uint64_t>(match);
    r.add(",\"match_seq\":%llu,\"match_frame\":%u,\"entries\":[", (ull)m, sreg_at(m).frame);
    bool first = true;
    for (uint64_t s = std::max<uint64_t>(oldest, m >= window ? m - window : 0); s <= std::min(total - 1, m + window);
         ++s) {
        const SregTraceEntry& e = sreg_at(s);
        if (e.seq != s) continue;
        r.item(first).add("{\"seq\":%llu,\"frame\":%u,\"tcb\":\"0x%08X\",\"func\":\"0x%08X\",\"ra\":\"0x%08X\","
                          "\"sp\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\","
                          "\"prev_s0\":\"0x%08X\",\"prev_s1\":\"0x%08X\",\"stk10\":\"0x%08X\",\"stk14\":\"0x%08X\","
                          "\"stk18\":\"0x%08X\",\"stk1c\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\","
                          "\"task_state\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"reason\":%u}",
                          (ull)e.seq, e.frame, e.tcb, e.func, e.ra, e.sp, e.s[0], e.s[1], e.s[2], e.s[3], e.prev_s[0],
                          e.prev_s[1], e.stk10, e.stk14, e.stk18, e.stk1c, e.stk20, e.stk40, e.task_state,
                          e.task_mode, e.reason);
    }
    r.add("]}").send();
}
