// I/O register traces and the RAM read watch: every register write goes to
// the MMIO ring (and GPU control writes to the GP1 ring), register reads that
// touch an armed range go to the read-trace ring, and watched RAM word reads
// feed the single-frame recorder.
#include "debug/commands/debug_commands.h"
#include "runtime/core/bus_modes.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "debug/dispatch_diag.h"
#include "debug/event_ring.h"
#include "debug/host_span.h"
#include "debug/input_override.h"
#include "debug/frame_history.h"
#include "debug/reply_text.h"
#include "debug/write_trace.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/gpu/gpu_ports.h"
#include "state/savestate_requests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ull = unsigned long long;

constexpr uint64_t kMmio = 262144;
constexpr uint64_t kGp1 = 524288;
constexpr uint64_t kRtrace = 262144;
constexpr int kMaxRanges = 8;

struct MmioTraceEntry {
    uint64_t seq;
    uint32_t addr, val, func, pc, cpu_pc, ra, sp, a0, a1, a2, a3, sr, epc, i_stat, i_mask, frame;
    uint8_t width;
};

MmioTraceEntry* s_mmio = nullptr;
uint64_t s_mmio_seq = 0;
MmioTraceEntry* s_gp1 = nullptr;
uint64_t s_gp1_seq = 0;
MmioTraceEntry* s_rtrace = nullptr;
uint64_t s_rtrace_seq = 0;
WriteTraceRange s_rranges[kMaxRanges];
int s_rrange_count = 0;
uint32_t s_rwatch_lo = 0, s_rwatch_hi = 0;

bool frozen() { return g_capture_freeze_frame && static_cast<uint32_t>(s_frame_count) >= g_capture_freeze_frame; }

void fill(MmioTraceEntry& e, uint64_t seq, uint32_t addr, uint32_t value, int width) {
    const CPUState* cpu = debug_cpu_ptr;
    e.seq = seq;
    e.addr = addr;
    e.val = value;
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    e.cpu_pc = cpu ? cpu->pc : 0;
    e.ra = cpu ? cpu->gpr[PSX_REG_RA] : 0;
    e.sp = cpu ? cpu->gpr[PSX_REG_SP] : 0;
    e.a0 = cpu ? cpu->gpr[4] : 0;
    e.a1 = cpu ? cpu->gpr[5] : 0;
    e.a2 = cpu ? cpu->gpr[6] : 0;
    e.a3 = cpu ? cpu->gpr[7] : 0;
    e.sr = cpu ? cpu->cop0[PSX_COP0_SR] : 0;
    e.epc = cpu ? cpu->cop0[PSX_COP0_EPC] : 0;
    e.i_stat = i_stat;
    e.i_mask = i_mask;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.width = static_cast<uint8_t>(width);
}

void record(uint8_t kind, uint32_t addr, uint32_t value, bool with_context) {
    if (!debug_recorder_armed_now()) return;
    const uint32_t ra = with_context && debug_cpu_ptr ? debug_cpu_ptr->gpr[PSX_REG_RA] : 0;
    debug_recorder_add({kind, addr, value, with_context ? g_debug_last_store_pc : 0, ra, psx_get_cycle_count()});
}

void dump(uint32_t id, const char* line, const MmioTraceEntry* ring, uint64_t total, uint64_t capacity,
          const char* missing) {
    if (!ring) return debug_reply_error(id, missing);
    uint32_t addr = 0;
    const bool by_addr = debug_request_hex(line, "addr", &addr);
    const int frame_lo = json_get_int(line, "frame_lo", -1);
    const int frame_hi = json_get_int(line, "frame_hi", -1);
    const int count = request_int_clamped(line, "count", 65536, 1, 262144);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const uint64_t available = total < capacity ? total : capacity;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    int emitted = 0;
    for (uint64_t i = 0; i < available && emitted < count; ++i) {
        const MmioTraceEntry& e = ring[(newest ? total - 1 - i : total - available + i) % capacity];
        if (by_addr && e.addr != addr) continue;
        if (frame_lo >= 0 && e.frame < static_cast<uint32_t>(frame_lo)) continue;
        if (frame_hi >= 0 && e.frame > static_cast<uint32_t>(frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
              "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
              "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"i_stat\":\"0x%08X\","
              "\"i_mask\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
              emitted ? "," : "", (ull)e.seq, e.addr, e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp, e.a0, e.a1, e.a2,
              e.a3, e.sr, e.epc, e.i_stat, e.i_mask, e.frame, e.width);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}

}  // namespace

void io_trace_init() {
    if (s_mmio) return;
    s_mmio = static_cast<MmioTraceEntry*>(std::calloc(kMmio, sizeof(MmioTraceEntry)));
    s_gp1 = static_cast<MmioTraceEntry*>(std::calloc(kGp1, sizeof(MmioTraceEntry)));
    s_rtrace = static_cast<MmioTraceEntry*>(std::calloc(kRtrace, sizeof(MmioTraceEntry)));
    if (!s_mmio || !s_gp1 || !s_rtrace) {
        std::fprintf(stderr, "tamarind: mandatory write/MMIO history allocation failed\n");
        std::abort();
    }
    s_rranges[0] = {0x1F801800u, 0x1F801804u};
    s_rranges[1] = {0x1F801070u, 0x1F801078u};
    s_rrange_count = 2;
}

// PSX_READ_WATCH: "lo,hi"; armed only when lo < hi.
void io_trace_read_watch_from_switch() {
    const auto& v = debug_switches().read_watch;
    if (!v) return;
    const std::string text = v->substr(0, 63);
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return;
    // Unsigned 32-bit bounds: one past 32 bits stands at the largest, never
    // at its low bits.
    const auto bound = [](const std::string& t) {
        const unsigned long long v = std::strtoull(t.c_str(), nullptr, 0);
        return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    };
    s_rwatch_lo = bound(text.substr(0, comma));
    s_rwatch_hi = bound(text.substr(comma + 1));
    g_ram_read_watch_active = s_rwatch_lo < s_rwatch_hi ? 1 : 0;
    psx_watch_refresh_core();
}

extern "C" {

namespace {
void run_report(const char* reason) { psx_crash_trace_dump(reason, nullptr); }
}  // namespace

void debug_install_runtime_hooks(void) {
    static const PsxBusTraceHooks hooks = {debug_server_trace_mmio_read, debug_server_trace_mmio_write,
                                           debug_server_trace_ram_read_watch};
    psx_bus_set_trace_hooks(&hooks);
    // The devices ignore the mode the ring answers.
    static const PsxDiagHooks diag = {[](int kind, uint32_t detail) { event_ring_record(kind, detail); },
                                      [](int kind, uint32_t detail, uint32_t aux) {
                                          event_ring_record_aux(kind, detail, aux);
                                      },
                                      host_span_begin, host_span_end};
    psx_set_diag_hooks(&diag);
    static const PsxExecDiagHooks exec = {psx_unknown_dispatch_record,    run_report,
                                          debug_server_log_restore_event, debug_server_log_thread_event,
                                          debug_server_poll,              parity_trace_record,
                                          parity_trace_note_write};
    psx_set_exec_diag_hooks(&exec);
    savestate_set_load_observer([] { debug_server_note_savestate_loaded(); });
}

void debug_server_trace_mmio_write(uint32_t addr, uint32_t value, int width) {
    if (g_psx_render_pass_active) return;
    if (debug_server_fmv_quiet()) {
        write_trace_fingerprint_quiet();
        return;
    }
    write_trace_fingerprint_mmio(addr, value);
    record(2, addr, value, true);
    if (!s_mmio || frozen()) return;
    const uint64_t seq = s_mmio_seq++;
    MmioTraceEntry& e = s_mmio[seq % kMmio];
    fill(e, seq, addr, value, width);
    if (addr == 0x1F801814u && s_gp1) {
        MmioTraceEntry& g = s_gp1[s_gp1_seq % kGp1];
        g = e;
        g.seq = s_gp1_seq++;
    }
}

void debug_server_trace_mmio_read(uint32_t addr, uint32_t value, int width) {
    if (g_psx_render_pass_active || debug_server_fmv_quiet()) return;
    record(3, addr, value, true);
    if (!s_rtrace || s_rrange_count == 0 || frozen()) return;
    const uint32_t phys = addr & 0x1FFFFFFFu;
    for (int i = 0; i < s_rrange_count; ++i) {
        if (s_rranges[i].lo < phys + static_cast<uint32_t>(width) && phys < s_rranges[i].hi) {
            const uint64_t seq = s_rtrace_seq++;
            fill(s_rtrace[seq % kRtrace], seq, addr, value, width);
            return;
        }
    }
}

void debug_server_trace_ram_read_watch(uint32_t addr, uint32_t value) {
    if (addr >= s_rwatch_lo && addr < s_rwatch_hi) record(4, addr, value, false);
}

}  // extern "C"

void cmd_rtrace_arm(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0;
    if (!debug_request_hex(line, "lo", &lo)) return debug_reply_error(id, "missing lo");
    if (!debug_request_hex(line, "hi", &hi)) return debug_reply_error(id, "missing hi");
    if (s_rrange_count >= kMaxRanges) return debug_reply_error(id, "max ranges reached");
    const int slot = s_rrange_count;
    s_rranges[s_rrange_count++] = {lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu};
    ReplyText(id).add(",\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", slot, s_rranges[slot].lo, s_rranges[slot].hi).send();
}

void cmd_rtrace_ranges(uint32_t id, const char*) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", static_cast<int>(id), s_rrange_count);
    for (int i = 0; i < s_rrange_count; ++i) {
        if (i) debug_server_send_line(",");
        debug_server_send_fmt("{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i, s_rranges[i].lo, s_rranges[i].hi);
    }
    debug_server_send_line("]}");
}

void cmd_rtrace_stats(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"total\":%llu,\"capacity\":%llu,\"oldest_seq\":%llu,\"newest_seq\":%llu,\"ranges\":%d}",
             (ull)s_rtrace_seq, (ull)kRtrace, (ull)(s_rtrace_seq >= kRtrace ? s_rtrace_seq - kRtrace : 0),
             (ull)(s_rtrace_seq ? s_rtrace_seq - 1 : 0), s_rrange_count)
        .send();
}

void cmd_rtrace_dump(uint32_t id, const char* line) {
    dump(id, line, s_rtrace, s_rtrace_seq, kRtrace, "rtrace not initialized");
}

void cmd_rtrace_clear(uint32_t id, const char*) {
    s_rtrace_seq = 0;
    if (s_rtrace) std::memset(s_rtrace, 0, kRtrace * sizeof(MmioTraceEntry));
    debug_reply_ok(id);
}

void cmd_mmio_dump(uint32_t id, const char* line) {
    dump(id, line, s_mmio, s_mmio_seq, kMmio, "mmio trace not initialized");
}

void cmd_mmio_clear(uint32_t id, const char*) {
    s_mmio_seq = 0;
    if (s_mmio) std::memset(s_mmio, 0, kMmio * sizeof(MmioTraceEntry));
    debug_reply_ok(id);
}

void cmd_gp1_dump(uint32_t id, const char* line) {
    if (!s_gp1) return debug_reply_error(id, "gp1 trace not initialized");
    const int frame_lo = json_get_int(line, "frame_lo", 0);
    const int frame_hi = json_get_int(line, "frame_hi", 2147483647);
    const int count = request_int_clamped(line, "count", 4096, 1, static_cast<int>(kGp1));
    const bool newest = json_get_int(line, "newest", 0) != 0;
    // The reply is bounded by what the request asked for.
    const size_t budget = count >= 262144 ? (size_t{128} << 20) : static_cast<size_t>(count) * 512 + 256;
    const uint64_t total = s_gp1_seq;
    const uint64_t available = total < kGp1 ? total : kGp1;
    ReplyText r(id);
    if (!r.reserve(budget + 64, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    int emitted = 0;
    for (uint64_t i = 0; i < available && emitted < count && r.size() < budget; ++i) {
        const MmioTraceEntry& e = s_gp1[(newest ? total - 1 - i : total - available + i) % kGp1];
        if (frame_lo > 0 && e.frame < static_cast<uint32_t>(frame_lo)) continue;
        if (frame_hi < 0 || e.frame > static_cast<uint32_t>(frame_hi)) continue;
        r.add("%s{\"seq\":%llu,\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"sr\":\"0x%08X\","
              "\"epc\":\"0x%08X\",\"frame\":%u}",
              emitted ? "," : "", (ull)e.seq, e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp, e.a0, e.a1, e.sr, e.epc,
              e.frame);
        ++emitted;
    }
    r.add("],\"emitted\":%d}", emitted);
    r.send();
}
