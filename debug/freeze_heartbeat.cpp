// The freeze heartbeat thread, its file and the freeze dumps.
//
// Everything is formatted with bounded appends into static buffers and
// written with plain system calls, so the fatal dump also works from a crash
// signal handler. The heartbeat file is replaced by a rename, so a reader
// never sees half of it. Native stacks of the emulation thread are sampled
// through the platform thread sampler and named only after the thread runs
// again.
#include "debug/freeze_heartbeat.h"

#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/thread_restore_trace.h"
#include "debug/debug_switches.h"
#include "debug/fn_trace.h"
#include "debug/frame_history.h"
#include "debug/safe_text.h"
#include "debug/write_trace.h"
#include "platform/atomic_file.h"
#include "platform/exit_handlers.h"
#include "platform/stack_trace.h"
#include "platform/thread_sampler.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/fatal.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/traps.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio_diag.h"
#include "runtime/timers/timers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRing = 64;
constexpr uint32_t kWindow = 20;
constexpr int kStackFrames = 128;
// How long a dump waits for the main thread to answer a stack sample.
int s_stack_sample_ms = 500;
// A dump streams through this buffer into its file, so it holds each
// trace's newest records up to these limits (the caps key names them).
constexpr size_t kDumpBytes = 65536;
constexpr uint64_t kDumpAllWrites = 262144;
constexpr uint64_t kDumpWrites = 65536;
constexpr uint64_t kDumpFrames = 3600;
constexpr uint64_t kDumpSioPcs = 65536;
constexpr uint64_t kDumpThreadRecords = 65536;
constexpr uint64_t kDumpFnEntries = 65536;
constexpr uint64_t kDumpBlocks = 262144;

struct Beat {
    uint64_t frame, cycle, reentry_blocks, interp_insns;
    uint32_t func, store_pc, i_stat;
    uint16_t sio_stat, sio_ctrl;
    uint8_t in_exception, mc_max;
    int64_t wall;
    uint64_t tcp_ms;
    uint16_t t1_count;
    uint64_t t1_irq_fired;
    uint64_t profile_total;
    // Monotonic time of the beat, how long the emulation thread had run and
    // how long it had waited, ready to run, for a processor (run_times: the
    // last two are known).
    uint64_t mono_ns, on_cpu_ns, waiting_ns;
    bool run_times, runnable;
};

// A snapshot with the counters a dump header needs beyond the record.
struct Snapshot {
    Beat beat;
    uint64_t total_checks, exception_entries;
    uint32_t dispatch_count, in_exception, cooldown;
    uint32_t i_mask;
    int sio_irq_pending, sio_irq_countdown, sio_card_active;
    uint32_t tx_writes;
};

char s_backend[32] = "psx-runtime";
std::atomic<int> s_started{0};
// The thread ticks holding s_run_lock and is joined before the process's
// exit destroys what a tick reads (the stack trace's symbol tables among
// them): a tick still running then corrupted the heap.
std::mutex s_run_lock;
std::condition_variable s_run_wake;
bool s_stop = false;                // under s_run_lock
std::thread* s_thread = nullptr;    // never destroyed at exit: joined first
Tamarind::platform::SampledThread s_main;
Beat s_ring[kRing];
uint32_t s_ring_head = 0;
uint32_t s_ring_count = 0;
volatile uint32_t s_paused = 0;
uint32_t s_last_wedge_kind = 0;
void (*s_dump_hook_for_test)(void) = nullptr;
void (*s_file_hook_for_test)(void) = nullptr;
bool s_requested_parsed = false;
uint64_t s_requested_frame = 0;
uint32_t s_requested_dumps = 0;
uint32_t s_requested_attempts = 0;
std::atomic<int> s_fatal_dumped{0};
std::atomic<int> s_dump_in_progress{0};
std::atomic<uint32_t> s_dump_sequence{0};
FreezeDumpPolicy s_policy;
uint32_t s_spin_pinned_ticks = 0;
uint32_t s_spin_waits_ended = 0;
// Ticks whose window looked wedged while the machine held the emulation
// thread back: not taken for a freeze.
uint32_t s_busy_machine_ticks = 0;
// Dumps go into this folder ("diagnostics" in the diagnostics folder),
// kept to the newest few; set at the start, read by the fatal dump too.
constexpr const char* kDumpFolder = "diagnostics";
constexpr int kDumpsKept = 8;
char s_dump_dir[512] = "diagnostics";

char s_heartbeat_text[65536];
char s_last_dump_path[640];
char s_dump_text[kDumpBytes];

Snapshot take_snapshot() {
    Snapshot s{};
    s.beat.cycle = psx_get_cycle_count();
    s.beat.frame = s_frame_count;
    s.beat.func = g_debug_current_func_addr;
    s.beat.store_pc = g_debug_last_store_pc;
    uint32_t in_exc = 0, cooldown = 0;
    psx_get_freeze_diag(&s.total_checks, &s.dispatch_count, &in_exc, &cooldown, &s.exception_entries,
                        &s.beat.reentry_blocks);
    s.in_exception = in_exc;
    s.cooldown = cooldown;
    s.beat.in_exception = static_cast<uint8_t>(in_exc);
    s.beat.interp_insns = g_dirty_ram_insns_run;
    s.beat.i_stat = i_stat;
    s.i_mask = i_mask;
    sio_get_freeze_diag(&s.sio_irq_pending, &s.sio_irq_countdown, &s.beat.sio_stat, &s.beat.sio_ctrl,
                        &s.sio_card_active);
    s.beat.mc_max = static_cast<uint8_t>(sio_get_mc_max_state());
    s.tx_writes = sio_get_tx_writes();
    s.beat.wall = static_cast<int64_t>(time(nullptr));
    s.beat.tcp_ms = debug_server_get_tcp_stall_ms();
    uint16_t count = 0, target = 0;
    uint32_t mode = 0;
    uint64_t irqs = 0;
    timers_get_debug(1, &count, &target, &mode, &irqs);
    s.beat.t1_count = count;
    s.beat.t1_irq_fired = irqs;
    s.beat.profile_total = guest_cycle_profile_total();
    s.beat.mono_ns = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    s.beat.run_times =
        Tamarind::platform::thread_run_times(s_main, &s.beat.on_cpu_ns, &s.beat.waiting_ns, &s.beat.runnable);
    return s;
}

const char* kind_name(uint32_t k) { return freeze_wedge_kind_name(k); }

void put_ring(SafeText& out, const char* key) {
    out.s("  \"").s(key).s("\": [\n");
    for (uint32_t i = 0; i < s_ring_count; ++i) {
        const Beat& b = s_ring[(s_ring_head + kRing - s_ring_count + i) % kRing];
        SafePiece<640> p;
        p.s("    {\"wall\":").i(b.wall).s(",\"frame\":").u(b.frame).s(",\"cyc\":").u(b.cycle);
        p.s(",\"exc_re\":").u(b.reentry_blocks).s(",\"dirty_insns\":").u(b.interp_insns);
        p.s(",\"cur_fn\":").q_hex8(b.func).s(",\"store_pc\":").q_hex8(b.store_pc).s(",\"i_stat\":").q_hex8(b.i_stat);
        p.s(",\"sio_stat\":\"0x").x(b.sio_stat, 4).s("\",\"sio_ctrl\":\"0x").x(b.sio_ctrl, 4).s("\"");
        p.s(",\"in_exc\":").u(b.in_exception).s(",\"mc_max\":").u(b.mc_max).s(",\"t1_count\":").u(b.t1_count);
        p.s(",\"t1_irq_fired\":").u(b.t1_irq_fired).s(",\"tcp_ms\":").u(b.tcp_ms).c('}');
        p.s(i + 1 < s_ring_count ? ",\n" : "\n");
        out.piece(p);
    }
    out.s("  ]");
}

// The CPU, scratchpad and peek block, formatted into t.
void hb_format_cpu_scratchpad(SafeText& t) {
    const CPUState* cpu = debug_cpu_ptr;
    auto reg = [cpu](int i) { return cpu ? cpu->gpr[i] : 0u; };
    const uint32_t sr = cpu ? cpu->cop0[PSX_COP0_SR] : 0;
    t.s("  \"cpu\": {\"pc\":").q_hex8(cpu ? cpu->pc : 0).s(",\"hi\":").q_hex8(cpu ? cpu->hi : 0);
    t.s(",\"lo\":").q_hex8(cpu ? cpu->lo : 0).s(",\"sr\":").q_hex8(sr);
    t.s(",\"cause\":").q_hex8(cpu ? cpu->cop0[PSX_COP0_CAUSE] : 0).s(",\"epc\":").q_hex8(cpu ? cpu->cop0[PSX_COP0_EPC] : 0);
    t.s(",\"iec\":").u(sr & 1).s(",\"im2\":").u((sr >> 10) & 1).s(",\"gpr\":[");
    for (int i = 0; i < 32; ++i) t.s(i ? "," : "").q_hex8(reg(i));
    t.s("]},\n  \"scratchpad\": \"");
    if (g_psx_scratchpad) t.hex_bytes(g_psx_scratchpad, PSX_SCRATCHPAD_SIZE);
    t.s("\",\n  \"ram_peeks\": {");
    const uint32_t ra = reg(PSX_REG_RA) & ~3u;
    const uint32_t s0 = reg(PSX_REG_S0) & ~3u;
    safe_peek_entry(t, "ra", ra >= 32 ? ra - 32 : ra, 64, true);
    safe_peek_entry(t, "s0", s0 >= 16 ? s0 - 16 : s0, 48, false);
    uint32_t target = 0;
    uint8_t w[4];
    if (ra >= 8 && safe_peek_guest(ra - 8, w, 4) == 4) {
        const uint32_t word = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
        if ((word >> 26) == 2 || (word >> 26) == 3) target = ((ra - 8) & 0xF0000000u) | ((word << 2) & 0x0FFFFFFCu);
    }
    if (target) {
        safe_peek_entry(t, "jal_target", target, 64, false);
    } else {
        t.s(",\"jal_target\":{\"addr\":").q_hex8(0).s(",\"len\":0,\"hex\":\"\"}");
    }
    safe_peek_entry(t, "overlay_80165000", 0x80165000u, 64, false);
    t.s("}");
}

// The CPU block in its own 6,144 bytes, appended whole or not at all.
void put_cpu_block(SafeText& out) {
    static char buf[6144];
    SafeText t(buf, sizeof buf);
    hb_format_cpu_scratchpad(t);
    out.piece(t);
}

void put_heartbeat_keys(SafeText& t, const Snapshot& s, bool dump) {
    const Beat& b = s.beat;
    t.s("  \"backend\":\"").s(s_backend).s("\",\n  \"wall_clock_epoch\":").i(b.wall);
    t.s(",\n  \"frame_count\":").u(b.frame).s(",\n  \"psx_cycle_count\":").u(b.cycle);
    t.s(",\n  \"current_func\":").q_hex8(b.func).s(",\n  \"last_store_pc\":").q_hex8(b.store_pc);
    t.s(",\n  \"total_checks\":").u(s.total_checks).s(",\n  \"dispatch_count\":").u(s.dispatch_count);
    t.s(",\n  \"in_exception\":").u(s.in_exception);
    if (!dump) t.s(",\n  \"post_exception_cooldown\":").u(s.cooldown);
    t.s(",\n  \"exception_entries\":").u(s.exception_entries);
    t.s(",\n  \"exception_reentry_blocks\":").u(b.reentry_blocks);
    if (!dump) {
        t.s(",\n  \"sio_irq_pending\":").i(s.sio_irq_pending).s(",\n  \"sio_irq_countdown\":").i(s.sio_irq_countdown);
    }
    t.s(",\n  \"sio_stat\":\"0x").x(b.sio_stat, 4).s("\",\n  \"sio_ctrl\":\"0x").x(b.sio_ctrl, 4);
    t.s("\",\n  \"sio_card_active\":").i(s.sio_card_active).s(",\n  \"i_stat\":").q_hex8(b.i_stat);
    t.s(",\n  \"i_mask\":").q_hex8(s.i_mask);
    t.s(",\n  \"mc_max_state\":").u(b.mc_max).s(",\n  \"tx_writes\":").u(s.tx_writes);
    t.s(",\n  \"dirty_ram_blocks\":").u(g_dirty_ram_blocks_run).s(",\n  \"dirty_ram_insns\":").u(g_dirty_ram_insns_run);
    t.s(",\n  \"dirty_pump_max_gap_insns\":").u(g_dirty_pump_max_gap_insns);
    t.s(",\n  \"dirty_pump_count\":").u(g_dirty_pump_count);
}

void put_bail_keys(SafeText& t) {
    t.s(",\n  \"bail_first\":").u(g_psx_bail_first).s(",\n  \"bail_resolved\":").u(g_psx_bail_resolved);
    t.s(",\n  \"bail_flattened\":").u(g_psx_bail_flattened).s(",\n  \"bail_anomaly\":").u(g_psx_bail_anomaly);
}

// Stack samples of the emulation thread, named after it runs again.
void freeze_dump_main_stack_json(SafeText& out) {
    void* frames[kStackFrames];
    const bool self = Tamarind::platform::sampled_thread_current().tid == s_main.tid;
    int n = 0;
    if (!self && s_main.tid != 0) {
        n = Tamarind::platform::sample_thread_stack(s_main, frames, kStackFrames, s_stack_sample_ms);
        // The emulation thread was held for the sample only when it answered
        // (it gives at least its instruction pointer); one that never took
        // the signal ran on and owes no beat.
        if (n > 0) starvation_watchdog_heartbeat();
    }
    out.s("[");
    for (int i = 0; i < n; ++i) {
        std::string module;
        uintptr_t offset = 0;
        if (!Tamarind::platform::module_of(frames[i], &module, &offset)) module.clear();
        freeze_dump_frame_json(out, i, frames[i], Tamarind::platform::symbol_name(frames[i]), module, offset);
    }
    out.s("]");
}

// The trace sections of a dump: each is its key and a list on one line
// holding at most `limit` of the ring's newest records, oldest first (the
// reads race the emulation thread, as every freeze-dump read does).
template <typename Record, typename Write>
void newest_records_json(SafeText& t, const char* key, const Record* ring, uint64_t total, uint64_t capacity,
                         uint64_t limit, Write write) {
    t.s("  \"").s(key).s("\": [");
    uint64_t n = total < capacity ? total : capacity;
    if (n > limit) n = limit;
    for (uint64_t s = total - n; ring && s < total; ++s) write(s == total - n ? "" : ",", ring[s % capacity]);
    t.s("],\n");
}

void debug_server_freeze_dump_wtrace_all_json(SafeText& t, uint64_t limit) {
    uint64_t total = 0, capacity = 0;
    const WtraceAllEntry* all = write_trace_all_ring(&total, &capacity);
    newest_records_json(t, "wtrace_all", all, total, capacity, limit, [&](const char* sep, const WtraceAllEntry& e) {
        SafePiece<192> p;
        p.s(sep).s("{\"seq\":").u(e.seq).s(",\"addr\":").q_hex8(e.addr).s(",\"new\":");
        p.q_hex8(e.new_value).s(",\"pc\":").q_hex8(e.pc).s(",\"ra\":").q_hex8(e.ra).s(",\"frame\":").u(e.frame);
        p.s(",\"w\":").u(e.width).c('}');
        t.piece(p);
    });
}

void debug_server_freeze_dump_wtrace_json(SafeText& t, uint64_t limit) {
    uint64_t total = 0, capacity = 0;
    const WtraceEntry* ring = write_trace_ring(&total, &capacity);
    newest_records_json(t, "wtrace", ring, total, capacity, limit, [&](const char* sep, const WtraceEntry& e) {
        SafePiece<640> p;
        p.s(sep).s("{\"seq\":").u(e.seq).s(",\"addr\":").q_hex8(e.addr);
        p.s(",\"old\":").q_hex8(e.old_value).s(",\"new\":").q_hex8(e.new_value).s(",\"ra\":").q_hex8(e.ra);
        p.s(",\"func\":").q_hex8(e.func).s(",\"pc\":").q_hex8(e.pc).s(",\"cpu_pc\":").q_hex8(e.cpu_pc);
        p.s(",\"sp\":").q_hex8(e.sp).s(",\"v0\":").q_hex8(e.v0).s(",\"v1\":").q_hex8(e.v1);
        p.s(",\"a0\":").q_hex8(e.a0).s(",\"a1\":").q_hex8(e.a1).s(",\"a2\":").q_hex8(e.a2).s(",\"a3\":").q_hex8(e.a3);
        p.s(",\"t0\":").q_hex8(e.t0).s(",\"t1\":").q_hex8(e.t1);
        for (int i = 0; i < 6; ++i) p.s(",\"s").u(static_cast<uint64_t>(i)).s("\":").q_hex8(e.s[i]);
        p.s(",\"frame\":").u(e.frame).s(",\"w\":").u(e.width).s(",\"dma_ch\":").i(e.dma_ch).c('}');
        t.piece(p);
    });
}

void debug_server_freeze_dump_frame_history_json(SafeText& t, uint64_t limit) {
    t.s("  \"frame_history\": [");
    debug_frame_history_entries(t, limit);
    t.s("],\n");
}

// No part of the system records the serial PC trace: an empty list.
void debug_server_freeze_dump_sio_pc_json(SafeText& t, uint64_t) { t.s("  \"sio_pc_trace\": [],\n"); }

void debug_server_freeze_dump_thread_trace_json(SafeText& t, uint64_t limit) {
    uint64_t total = 0;
    const ThreadTraceRecord* ring = thread_trace_ring(&total);
    const auto write = [&](const char* sep, const ThreadTraceRecord& e) {
        SafePiece<640> p;
        p.s(sep).s("{\"seq\":").u(e.seq).s(",\"kind\":").u(e.kind).s(",\"name\":\"");
        p.s(thread_kind_name(e.kind)).s("\",\"current_tcb\":").q_hex8(e.current_tcb).s(",\"target_tcb\":");
        p.q_hex8(e.target_tcb).s(",\"current_state\":").q_hex8(e.current_state).s(",\"target_state\":");
        p.q_hex8(e.target_state).s(",\"target_pc\":").q_hex8(e.target_pc).s(",\"func\":").q_hex8(e.func);
        p.s(",\"store_pc\":").q_hex8(e.store_pc).s(",\"ra\":").q_hex8(e.ra).s(",\"sp\":").q_hex8(e.sp);
        p.s(",\"a0\":").q_hex8(e.a0).s(",\"a1\":").q_hex8(e.a1).s(",\"sr\":").q_hex8(e.sr).s(",\"epc\":");
        p.q_hex8(e.epc).s(",\"istat\":").q_hex8(e.istat).s(",\"imask\":").q_hex8(e.imask).s(",\"frame\":");
        p.u(e.frame).s(",\"in_exc\":").u(e.in_exc).c('}');
        t.piece(p);
    };
    newest_records_json(t, "thread_trace", ring, total, kThreadTraceCapacity, limit, write);
}

void debug_server_freeze_dump_restore_trace_json(SafeText& t, uint64_t limit) {
    uint64_t total = 0;
    const RestoreTraceRecord* ring = restore_trace_ring(&total);
    const auto write = [&](const char* sep, const RestoreTraceRecord& e) {
        SafePiece<640> p;
        p.s(sep).s("{\"seq\":").u(e.seq).s(",\"kind\":").u(e.kind).s(",\"name\":\"");
        p.s(restore_kind_name(e.kind)).s("\",\"jmp\":").u(e.jmp).s(",\"target\":").q_hex8(e.target);
        p.s(",\"cpu_pc\":").q_hex8(e.cpu_pc).s(",\"func\":").q_hex8(e.func).s(",\"store_pc\":").q_hex8(e.store_pc);
        p.s(",\"byte_seq\":").u(e.byte_seq).s(",\"ra\":").q_hex8(e.ra).s(",\"sp\":").q_hex8(e.sp);
        p.s(",\"sr\":").q_hex8(e.sr).s(",\"epc\":").q_hex8(e.epc).s(",\"istat\":").q_hex8(e.istat);
        p.s(",\"imask\":").q_hex8(e.imask).s(",\"frame\":").u(e.frame).s(",\"in_exc\":").u(e.in_exc).c('}');
        t.piece(p);
    };
    newest_records_json(t, "restore_trace", ring, total, kRestoreTraceCapacity, limit, write);
}

// Each slot only while it still holds its sequence number.
void debug_server_freeze_dump_fn_entry_json(SafeText& t, uint64_t limit) {
    uint64_t total = 0;
    const FnEntryRecord* ring = fn_trace_entries(&total);
    t.s("  \"fn_entry\": [");
    if (ring) {
        uint64_t from = total > kFnTraceCapacity ? total - kFnTraceCapacity : 0;
        if (total > limit && total - limit > from) from = total - limit;
        bool first = true;
        for (uint64_t s = from; s < total; ++s) {
            const FnEntryRecord& e = ring[s % kFnTraceCapacity];
            if (e.seq != s) continue;
            SafePiece<320> p;
            p.s(first ? "" : ",").s("{\"seq\":").u(e.seq).s(",\"func\":").q_hex8(e.func).s(",\"ra\":").q_hex8(e.ra);
            p.s(",\"a0\":").q_hex8(e.a0).s(",\"a1\":").q_hex8(e.a1).s(",\"a2\":").q_hex8(e.a2);
            p.s(",\"a3\":").q_hex8(e.a3).s(",\"t1\":").q_hex8(e.t1).s(",\"frame\":").u(e.frame).c('}');
            t.piece(p);
            first = false;
        }
    }
    t.s("],\n");
}

// The dirty-RAM block log keeps only its latest record.
void debug_server_freeze_dump_dirty_block_json(SafeText& t, uint64_t limit) {
    t.s("  \"dirty_block\": [");
    const BlockLogRecord& b = g_dirty_ram_block_log;
    if (limit && g_dirty_ram_block_log_seq && b.seq == g_dirty_ram_block_log_seq - 1) {
        SafePiece<384> p;
        p.s("{\"seq\":").u(b.seq).s(",\"target\":").q_hex8(b.target).s(",\"ra\":").q_hex8(b.ra);
        p.s(",\"a0\":").q_hex8(b.a0).s(",\"a1\":").q_hex8(b.a1).s(",\"a2\":").q_hex8(b.a2);
        p.s(",\"a3\":").q_hex8(b.a3).s(",\"t0\":").q_hex8(b.t0).s(",\"t1\":").q_hex8(b.t1);
        p.s(",\"sp\":").q_hex8(b.sp).s(",\"frame\":").u(b.frame).c('}');
        t.piece(p);
    }
    t.s("],\n");
}

// The kind comes with the call: a paused tick on the heartbeat thread clears
// `s_last_wedge_kind` at any moment, also while another thread writes a dump.
int freeze_dump_write(const Snapshot& s, uint32_t kind) {
    int expected = 0;
    if (!s_dump_in_progress.compare_exchange_strong(expected, 1)) return 0;
    const uint32_t seq = s_dump_sequence.fetch_add(1);
    char name[128];
    if (!freeze_dump_format_path(name, sizeof name, s_backend, s.beat.wall, seq)) {
        s_dump_in_progress.store(0);
        return 0;
    }
    // Only plain calls: the fatal dump runs in a signal handler.
    mkdir(s_dump_dir, 0755);
    const int dir = open(s_dump_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Written under a temporary name of the form every atomic write uses
    // ("<name>.tmp.<pid>.<n>", swept at the next start when a kill leaves
    // it) and renamed into place whole: a dump under its own name is never
    // cut off.
    char temp[sizeof name + 48];
    SafeText temp_name(temp, sizeof temp);
    temp_name.s(name).s(".tmp.").u(static_cast<uint64_t>(getpid())).c('.').u(seq);
    const int fd = dir < 0 || !temp_name.ok()
                       ? -1
                       : openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (dir >= 0) close(dir);
        s_dump_in_progress.store(0);
        return 0;
    }
    SafeText t(s_dump_text, sizeof s_dump_text);
    t.stream_to(fd);
    t.s("{\n");
    put_heartbeat_keys(t, s, true);
    t.s(",\n  \"tcp_send_stall_ms\":").u(debug_server_get_tcp_stall_ms());
    t.s(",\n  \"tcp_clients_dropped\":").u(debug_server_get_tcp_drops());
    put_bail_keys(t);
    // A wedge that follows blocking swaps shows it: the presenter's slow
    // count and whether it gave up on the driver's vsync.
    t.s(",\n  \"present_slow_count\":").u(static_cast<uint32_t>(psx_present_slow_count()));
    t.s(",\n  \"present_vsync_disabled\":").u(psx_present_vsync_disabled() ? 1u : 0u);
    t.s(",\n  \"wedge_kind\":").u(kind).s(",\n  \"wedge_kind_name\":\"").s(kind_name(kind)).s("\"");
    t.s(",\n  \"caps\":{\"wtrace_all\":").u(kDumpAllWrites).s(",\"wtrace\":").u(kDumpWrites);
    t.s(",\"frames\":").u(kDumpFrames).s(",\"sio_pc\":").u(kDumpSioPcs).s(",\"thread\":").u(kDumpThreadRecords);
    t.s(",\"restore\":").u(kDumpThreadRecords).s(",\"fn_entry\":").u(kDumpFnEntries).s(",\"dirty_block\":");
    t.u(kDumpBlocks).s("},\n");
    put_ring(t, "heartbeat_ring");
    t.s(",\n");
    debug_server_freeze_dump_wtrace_all_json(t, kDumpAllWrites);
    debug_server_freeze_dump_wtrace_json(t, kDumpWrites);
    debug_server_freeze_dump_frame_history_json(t, kDumpFrames);
    debug_server_freeze_dump_sio_pc_json(t, kDumpSioPcs);
    debug_server_freeze_dump_thread_trace_json(t, kDumpThreadRecords);
    debug_server_freeze_dump_restore_trace_json(t, kDumpThreadRecords);
    debug_server_freeze_dump_fn_entry_json(t, kDumpFnEntries);
    debug_server_freeze_dump_dirty_block_json(t, kDumpBlocks);
    t.s("  \"main_stack\": ");
    if (kind == WEDGE_HARD_FREEZE) {
        freeze_dump_main_stack_json(t);
    } else {
        t.s("[]");
    }
    t.s(",\n  \"main_stack_samples\": [");
    const bool sampled_kind = kind == WEDGE_REENTRY_STORM || kind == WEDGE_SLOW_FRAMES || kind == WEDGE_SPIN_FREEZE;
    if (sampled_kind && Tamarind::platform::sampled_thread_current().tid != s_main.tid) {
        for (int i = 0; i < 8; ++i) {
            if (i) t.c(',');
            freeze_dump_main_stack_json(t);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    t.s("]\n,\n");
    put_cpu_block(t);
    t.s("\n}\n");
    bool ok = t.finish();
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && renameat(dir, temp, dir, name) != 0) ok = false;
    if (!ok) unlinkat(dir, temp, 0);
    close(dir);
    if (ok) std::snprintf(s_last_dump_path, sizeof s_last_dump_path, "%s/%s", s_dump_dir, name);
    s_dump_in_progress.store(0);
    return ok ? 1 : 0;
}

// The dumps' epoch and sequence, read from the end of their names.
bool dump_name_order(const char* name, int64_t* epoch, uint32_t* seq) {
    const size_t n = std::strlen(name);
    static const char kHead[] = "psx_freeze_dump_";
    if (n < sizeof kHead + 5 || std::strncmp(name, kHead, sizeof kHead - 1) != 0 ||
        std::strcmp(name + n - 5, ".json") != 0) {
        return false;
    }
    const std::string stem(name, n - 5);
    const size_t last = stem.rfind('_');
    const size_t before = last == std::string::npos || last == 0 ? std::string::npos : stem.rfind('_', last - 1);
    if (before == std::string::npos || before < sizeof kHead - 2) return false;
    char* end = nullptr;
    *seq = static_cast<uint32_t>(std::strtoul(stem.c_str() + last + 1, &end, 10));
    if (end != stem.c_str() + stem.size() || last + 1 == stem.size()) return false;
    *epoch = std::strtoll(stem.c_str() + before + 1, &end, 10);
    return end == stem.c_str() + last && before + 1 < last;
}

// Removes all but the newest kDumpsKept dumps of the folder (its other
// files stay; a link or a folder under a dump's name is not touched).
void prune_dumps() {
    DIR* d = opendir(s_dump_dir);
    if (!d) return;
    struct Found {
        int64_t epoch;
        uint32_t seq;
        std::string name;
    };
    std::vector<Found> found;
    while (const dirent* e = readdir(d)) {
        Found f{0, 0, e->d_name};
        struct stat st{};
        if (dump_name_order(e->d_name, &f.epoch, &f.seq) &&
            fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            found.push_back(std::move(f));
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.epoch != b.epoch ? a.epoch < b.epoch : a.seq != b.seq ? a.seq < b.seq : a.name < b.name;
    });
    for (size_t i = 0; i + kDumpsKept < found.size(); ++i) unlinkat(dirfd(d), found[i].name.c_str(), 0);
    closedir(d);
}

// Whether the machine, not the game, held the emulation thread back over the
// window: it ran less than a quarter of the time, and it waited for a
// processor at least a quarter of it or is waiting for one now (the system
// counts a wait only once it ends). A thread that runs and still makes no
// frames is stuck (a loop), one that sleeps is blocked (a lock): both stay
// freezes.
bool machine_held_back(const Beat& first, const Beat& last) {
    if (!first.run_times || !last.run_times || last.mono_ns <= first.mono_ns || last.waiting_ns < first.waiting_ns ||
        last.on_cpu_ns < first.on_cpu_ns)
        return false;
    const uint64_t wall = last.mono_ns - first.mono_ns;
    const bool waited = (last.waiting_ns - first.waiting_ns) * 4 >= wall || last.runnable;
    return waited && (last.on_cpu_ns - first.on_cpu_ns) * 4 < wall;
}

void hb_requested_dump_init() {
    if (s_requested_parsed) return;
    s_requested_parsed = true;
    const auto& v = debug_switches().dump_at_frame;
    if (!v || v->empty()) return;
    uint64_t n = 0;
    if (!freeze_dump_parse_frame(v->c_str(), &n)) {
        std::fprintf(stderr, "[freeze] PSX_DUMP_AT_FRAME is not a frame count of 1 or more; no dump is requested\n");
        return;
    }
    s_requested_frame = n;
}

uint32_t classify_tick() {
    if (s_ring_count < kRing) ++s_ring_count;
    if (s_paused) {
        s_ring_count = 0;
        s_spin_pinned_ticks = 0;
        s_last_wedge_kind = 0;
        return 0;
    }
    auto end_pinned_run = [] {
        if (s_spin_pinned_ticks >= 20 && s_spin_pinned_ticks <= 39) ++s_spin_waits_ended;
        s_spin_pinned_ticks = 1;
    };
    if (s_ring_count == 1) {
        end_pinned_run();
        return 0;
    }
    const Beat& now = s_ring[(s_ring_head + kRing - 1) % kRing];
    const Beat& prev = s_ring[(s_ring_head + kRing - 2) % kRing];
    if (now.func == prev.func && now.store_pc == prev.store_pc && now.interp_insns == prev.interp_insns) {
        if (s_spin_pinned_ticks != 0xFFFFFFFFu) ++s_spin_pinned_ticks;
    } else {
        end_pinned_run();
    }
    if (s_ring_count < kWindow) return 0;
    FreezeWindowEntry window[kWindow];
    for (uint32_t i = 0; i < kWindow; ++i) {
        const Beat& b = s_ring[(s_ring_head + kRing - kWindow + i) % kRing];
        window[i] = {b.frame, b.reentry_blocks, b.interp_insns, b.func, b.store_pc};
    }
    auto mdec = [](uint32_t frames) { return mdec_recently_active(frames) ? 1 : 0; };
    uint32_t k = freeze_wedge_classify(window, kWindow, 0xFFFFFFFFu, mdec);
    if (k == WEDGE_SPIN_FREEZE) {
        // A guest pinned on one pair may still run many functions between
        // beats: the cycle profile tells.
        const Beat& first = s_ring[(s_ring_head + kRing - kWindow) % kRing];
        const uint32_t diversity = freeze_window_fn_diversity(first.profile_total, now.profile_total,
                                                              guest_cycle_profile_oldest(), gcp_sample_fn);
        k = freeze_wedge_classify(window, kWindow, diversity, mdec);
    }
    if ((k == WEDGE_HARD_FREEZE || k == WEDGE_SLOW_FRAMES) &&
        machine_held_back(s_ring[(s_ring_head + kRing - kWindow) % kRing], now)) {
        // Few or no frames because the thread got too little processor
        // time: a busy machine, not a frozen game.
        ++s_busy_machine_ticks;
        return 0;
    }
    if (k == WEDGE_SPIN_FREEZE) {
        if (s_spin_pinned_ticks < 40 || s_ring_count < 40) return 0;
        const Beat& old = s_ring[(s_ring_head + kRing - 40) % kRing];
        uint64_t frames = now.frame >= old.frame ? now.frame - old.frame + 1 : 1;
        if (frames > 0xFFFFFFFFull) frames = 0xFFFFFFFFull;
        if (mdec_recently_active(static_cast<uint32_t>(frames))) return 0;
    }
    return k;
}

// The file shows the tick's own snapshot, the one its ring record holds.
void write_heartbeat_file(const Snapshot& s) {
    if (s_file_hook_for_test) s_file_hook_for_test();
    SafeText t(s_heartbeat_text, sizeof s_heartbeat_text);
    t.s("{\n");
    put_heartbeat_keys(t, s, false);
    uint16_t count = 0, target = 0;
    uint32_t mode = 0;
    uint64_t irqs = 0;
    timers_get_debug(1, &count, &target, &mode, &irqs);
    t.s(",\n  \"t1_count\":").u(count).s(",\n  \"t1_target\":").u(target).s(",\n  \"t1_mode\":\"0x").x(mode & 0xFFFF, 4);
    t.s("\",\n  \"t1_clock_src\":").u((mode >> 8) & 3).s(",\n  \"t1_irq_on_target\":").u((mode >> 4) & 1);
    t.s(",\n  \"t1_irq_fired\":").u(irqs);
    uint32_t site_ra = 0, wild_pc = 0, site_sp = 0, guest_sp = 0, unique = 0;
    uint64_t bail_count = 0;
    psx_bail_ledger_top(&site_ra, &wild_pc, &site_sp, &guest_sp, &bail_count, &unique);
    t.s(",\n  \"bail_top_site_ra\":").q_hex8(site_ra).s(",\n  \"bail_top_wild_pc\":").q_hex8(wild_pc);
    t.s(",\n  \"bail_top_site_sp\":").q_hex8(site_sp).s(",\n  \"bail_top_guest_sp\":").q_hex8(guest_sp);
    t.s(",\n  \"bail_top_count\":").u(bail_count).s(",\n  \"bail_unique_keys\":").u(unique);
    t.s(",\n  \"bail_first_site_ra\":").q_hex8(g_bail_first_site_ra);
    t.s(",\n  \"bail_first_wild_pc\":").q_hex8(g_bail_first_wild_pc);
    t.s(",\n  \"bail_first_frame\":").u(g_bail_first_frame).s(",\n  \"bail_first_in_exc\":").u(g_bail_first_in_exc);
    t.s(",\n  \"ra_tw_latched\":").u(g_ra_tw_latched).s(",\n  \"ra_tw_site\":").q_hex8(g_ra_tw_site);
    t.s(",\n  \"ra_tw_pc\":").q_hex8(g_ra_tw_pc).s(",\n  \"ra_tw_prev_ra\":").q_hex8(g_ra_tw_prev_ra);
    t.s(",\n  \"ra_tw_frame\":").u(g_ra_tw_frame).s(",\n  \"ra_tw_in_exc\":").u(g_ra_tw_in_exc);
    t.s(",\n  \"ra_tw_sp\":").q_hex8(g_ra_tw_sp);
    t.s(",\n  \"vblank_raise_count\":").u(g_vblank_raise_count).s(",\n  \"vblank_deliver_count\":");
    t.u(g_vblank_deliver_count).s(",\n  \"vblank_ack_count\":").u(g_vblank_ack_count);
    t.s(",\n  \"irq_deliver_count\":").u(g_irq_deliver_count);
    t.s(",\n  \"tcp_send_stall_ms\":").u(debug_server_get_tcp_stall_ms());
    t.s(",\n  \"tcp_clients_dropped\":").u(debug_server_get_tcp_drops());
    put_bail_keys(t);
    t.s(",\n  \"automatic_freeze_dumps\":").u(s_policy.dumps_written);
    t.s(",\n  \"failed_freeze_dumps\":").u(s_policy.dumps_failed);
    t.s(",\n  \"suppressed_freeze_events\":").u(s_policy.events_suppressed);
    t.s(",\n  \"automatic_freeze_dump_limit\":4,\n  \"spin_pinned_ticks\":").u(s_spin_pinned_ticks);
    t.s(",\n  \"spin_waits_ended\":").u(s_spin_waits_ended);
    t.s(",\n  \"busy_machine_ticks\":").u(s_busy_machine_ticks);
    t.s(",\n  \"refilled_freeze_dump_slots\":").u(s_policy.general_refilled + s_policy.hard_refilled);
    t.s(",\n  \"requested_dump_frame\":").u(s_requested_frame).s(",\n  \"requested_dumps\":").u(s_requested_dumps);
    t.s(",\n  \"fatal\":");
    if (const char* reason = psx_fatal_reason()) {
        t.c('"').esc(reason, 383, true).c('"');
    } else {
        t.s("null");
    }
    t.s(",\n");
    put_ring(t, "ring");
    if (t.size() + 64 < sizeof s_heartbeat_text) {
        t.s(",\n");
        put_cpu_block(t);
    }
    t.s("\n}\n");
    if (!t.ok()) return;
    safe_write_file_replacing("psx_freeze_heartbeat.json", t.data(), t.size());
}

// One tick: the snapshot into the ring, the verdict, the dumps it calls for
// and the heartbeat file.
void heartbeat_write() {
    hb_requested_dump_init();
    const Snapshot s = take_snapshot();
    s_ring[s_ring_head] = s.beat;
    s_ring_head = (s_ring_head + 1) % kRing;
    const uint32_t k = classify_tick();
    const bool fatal = psx_fatal_reason() != nullptr;
    if (!s_paused && freeze_dump_policy_observe(&s_policy, k, fatal ? 1 : 0)) {
        s_last_wedge_kind = k;
        const int written = freeze_dump_write(s, k);
        freeze_dump_policy_record_result(&s_policy, written);
        if (written) {
            std::fprintf(stderr, "tamarind: the game looks stuck (%s); a freeze dump was written to %s\n",
                         kind_name(k), s_last_dump_path);
            prune_dumps();
        }
    }
    if (s_requested_frame && !s_requested_dumps && s.beat.frame >= s_requested_frame && !fatal &&
        s_requested_attempts < 3) {
        s_last_wedge_kind = WEDGE_REQUESTED;
        if (freeze_dump_write(s, WEDGE_REQUESTED)) {
            s_requested_dumps = 1;
            prune_dumps();
        } else {
            ++s_requested_attempts;
        }
    }
    write_heartbeat_file(s);
}

void heartbeat_thread() {
    std::unique_lock<std::mutex> lock(s_run_lock);
    while (!s_stop) {
        heartbeat_write();
        s_run_wake.wait_for(lock, std::chrono::milliseconds(100), [] { return s_stop; });
    }
}

}  // namespace

// One frame of a stack sample. The names stand between quotes: a quote,
// backslash or control character in them becomes an underscore.
void freeze_dump_frame_json(SafeText& out, int depth, const void* addr, std::string symbol, std::string module,
                            uintptr_t offset) {
    const auto plain = [](std::string& text) {
        for (char& c : text) {
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
        }
    };
    SafePiece<1024> p;
    p.s(depth ? "," : "").s("{\"depth\":").u(static_cast<uint64_t>(depth)).s(",\"addr\":\"0x");
    p.x(reinterpret_cast<uintptr_t>(addr), 16).c('"');
    if (!symbol.empty()) {
        plain(symbol);
        const size_t plus = symbol.rfind("+0x");
        const std::string disp = plus == std::string::npos ? "0" : symbol.substr(plus + 3);
        if (plus != std::string::npos) symbol.resize(plus);
        if (symbol.size() > 511) symbol.resize(511);
        p.s(",\"symbol\":\"").s(symbol.c_str()).s("\",\"displacement\":").u(std::strtoull(disp.c_str(), nullptr, 16));
    }
    if (!module.empty()) {
        plain(module);
        p.s(",\"module\":\"").s(module.c_str()).s("\",\"rva\":\"0x").x(offset, 1).c('"');
    }
    p.c('}');
    out.piece(p);
}

extern "C" {

const char* freeze_wedge_kind_name(uint32_t k) {
    switch (k) {
    case 1:
        return "hard_freeze";
    case 2:
        return "reentry_storm";
    case 3:
        return "slow_frames";
    case 4:
        return "fatal";
    case 5:
        return "spin_freeze";
    case 6:
        return "requested";
    default:
        return "unknown";
    }
}

int freeze_dump_format_path(char* buf, size_t size, const char* label, int64_t epoch, uint32_t seq) {
    if (!buf || size == 0 || !label) return 0;
    SafeText t(buf, size);
    t.s("psx_freeze_dump_").s(label).c('_').i(epoch).c('_').u(seq).s(".json");
    return t.ok() ? 1 : 0;
}

int freeze_dump_parse_frame(const char* text, uint64_t* frame) {
    if (!text || !*text) return 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
    }
    while (text[0] == '0' && text[1]) ++text;  // leading zeros do not change the count
    if (std::strlen(text) > 20) return 0;
    errno = 0;
    const unsigned long long n = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || n == 0 || n > 18446744073709551609ull) return 0;
    if (frame) *frame = n;
    return 1;
}

uint32_t freeze_dump_sequence(void) { return s_dump_sequence.load(); }

void freeze_heartbeat_set_paused(int paused) { s_paused = paused != 0; }
int freeze_heartbeat_paused(void) { return s_paused ? 1 : 0; }
const char* freeze_dump_folder(void) { return s_dump_dir; }
void freeze_heartbeat_set_stack_sample_ms_for_test(int ms) { s_stack_sample_ms = ms > 0 ? ms : 500; }
void freeze_heartbeat_set_dump_hook_for_test(void (*hook)(void)) { s_dump_hook_for_test = hook; }
void freeze_heartbeat_set_file_hook_for_test(void (*hook)(void)) { s_file_hook_for_test = hook; }

void freeze_heartbeat_tick(void) { heartbeat_write(); }

int freeze_heartbeat_start(const char* label) {
    if (s_started.load()) return 1;
    if (label && label[0]) {
        SafeText t(s_backend, sizeof s_backend);
        t.esc(label, sizeof s_backend - 1, false);
    }
    hb_requested_dump_init();
    {
        const auto& top = debug_switches().debug_dir;
        SafeText dir(s_dump_dir, sizeof s_dump_dir);
        if (top && !top->empty()) dir.s(top->c_str()).c('/');
        dir.s(kDumpFolder);
        if (!dir.ok()) std::snprintf(s_dump_dir, sizeof s_dump_dir, "%s", kDumpFolder);
    }
    // The temporaries of dumps and heartbeat files a killed run was writing.
    Tamarind::platform::atomic_file_clear_stale("psx_freeze_heartbeat.json");
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale_in(s_dump_dir, ".json")) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted freeze dump left in %s\n", n,
                     s_dump_dir);
    }
    prune_dumps();
    s_main = Tamarind::platform::sampled_thread_current();
    Tamarind::platform::stack_trace_prepare();
    {
        std::lock_guard<std::mutex> lock(s_run_lock);
        s_stop = false;
    }
    try {
        s_thread = new std::thread([] {
            pthread_setname_np(pthread_self(), "psx-freeze-hb");
            heartbeat_thread();
        });
    } catch (...) {
        return 0;
    }
    s_started.store(1);
    // Also at an exit from another thread, or one that skips the teardown.
    static bool s_exit_registered = false;
    if (!s_exit_registered) s_exit_registered = psx_register_exit_handler(freeze_heartbeat_stop) == 0;
    return 1;
}

void freeze_heartbeat_stop(void) {
    std::thread* t = s_thread;
    if (!t) return;
    if (t->get_id() == std::this_thread::get_id()) {
        // An exit from inside a tick: the tick holds the lock; the process
        // ends on this thread, so nothing runs beside it.
        s_stop = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s_run_lock);  // waits for a tick in progress
        s_stop = true;
    }
    s_run_wake.notify_all();
    t->join();
    delete t;
    s_thread = nullptr;
    s_started.store(0);
}

int freeze_dump_write_now(uint32_t kind) {
    const Snapshot s = take_snapshot();
    s_last_wedge_kind = kind;
    if (s_dump_hook_for_test) s_dump_hook_for_test();
    return freeze_dump_write(s, kind);
}

void freeze_heartbeat_fatal_dump(const char*) {
    int expected = 0;
    if (!s_fatal_dumped.compare_exchange_strong(expected, 1)) return;
    freeze_dump_write_now(WEDGE_FATAL);
}

}  // extern "C"
