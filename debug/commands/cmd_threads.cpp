// Guest thread and restore traces. The thread-context ring is recorded by
// the generated-code runtime; the thread and restore traces stay empty: the
// hooks the thread-switch code and the exception returns call record nothing.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "debug/thread_restore_trace.h"
#include "runtime/dispatch/guest_threads.h"

namespace {
using ull = unsigned long long;
}

const char* thread_kind_name(uint32_t kind) {
    switch (kind) {
    case 1: return "save";
    case 2: return "restore";
    case 3: return "change_enter";
    case 4: return "invalid";
    case 5: return "same";
    case 6: return "inactive_current";
    case 7: return "target_missing";
    case 8: return "switch_to";
    case 9: return "switch_back";
    case 10: return "fiber_entry";
    case 11: return "fiber_done";
    case 12: return "fiber_return_restore";
    case 13: return "fiber_dispatch_exit";
    case 20: return "syscall3_enter";
    case 24: return "syscall3_enter_in_exc";
    case 26: return "fiber_dispatch_exit_in_exc";
    case 30: return "inexc_switch_escape";
    case 31: return "inexc_switch_defer";
    case 32: return "deferred_switch_escape";
    case 33: return "deferred_switch_stale";
    case 34: return "syscall3_in_exc_switch";
    default: return "unknown";
    }
}

void cmd_thread_ctx_ring(uint32_t id, const char* line) {
    const uint64_t total = g_thread_ctx_ring_seq;
    const uint64_t available = total < 256 ? total : 256;
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 64, 0, 256));
    const uint64_t n = count < available ? count : available;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    for (uint64_t s = total - n; s < total; ++s) {
        const PsxThreadCtxRecord& e = g_thread_ctx_ring[s % 256];
        r.add("%s{\"seq\":%u,\"frame\":%u,\"op\":\"%s\",\"tcb\":\"0x%08X\",\"resume_pc\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"}",
              s == total - n ? "" : ",", e.seq, e.frame, e.kind ? "restore" : "save", e.tcb, e.resume_pc, e.sp, e.ra,
              e.sr, e.epc);
    }
    r.add("]}");
    r.send();
}

namespace {

void add_thread_entry(ReplyText& r, const ThreadTraceRecord& e) {
    r.add("{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"current_tcb\":\"0x%08X\",\"target_tcb\":\"0x%08X\","
          "\"current_state\":\"0x%08X\",\"target_state\":\"0x%08X\",\"current_ptr\":\"0x%08X\",\"target_pc\":\"0x%08X\","
          "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\","
          "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\","
          "\"s3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"",
          (ull)e.seq, e.kind, thread_kind_name(e.kind), e.current_tcb, e.target_tcb, e.current_state, e.target_state,
          e.current_ptr, e.target_pc, e.func, e.store_pc, e.ra, e.sp, e.a0, e.a1, e.a2, e.a3, e.s0, e.s1, e.s2, e.s3,
          e.sr, e.epc);
    r.add(",\"saved_a0\":\"0x%08X\",\"saved_a1\":\"0x%08X\",\"saved_a2\":\"0x%08X\",\"saved_a3\":\"0x%08X\","
          "\"saved_s0\":\"0x%08X\",\"saved_s1\":\"0x%08X\",\"saved_s2\":\"0x%08X\",\"saved_s3\":\"0x%08X\","
          "\"saved_sp\":\"0x%08X\",\"saved_ra\":\"0x%08X\",\"saved_pc\":\"0x%08X\",\"saved_sr\":\"0x%08X\","
          "\"task_ptr\":\"0x%08X\",\"task_state\":\"0x%08X\",\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\","
          "\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
          e.saved_a0, e.saved_a1, e.saved_a2, e.saved_a3, e.saved_s0, e.saved_s1, e.saved_s2, e.saved_s3, e.saved_sp,
          e.saved_ra, e.saved_pc, e.saved_sr, e.task_ptr, e.task_state, e.task_mode, e.task_submode, e.istat, e.imask,
          e.frame, e.in_exc);
}

void add_restore_entry(ReplyText& r, const RestoreTraceRecord& e) {
    r.add("{\"seq\":%llu,\"kind\":%u,\"name\":\"%s\",\"jmp\":%u,\"target\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
          "\"func\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"byte_seq\":%u,\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
          "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
          "\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"istat\":\"0x%08X\","
          "\"imask\":\"0x%08X\",\"frame\":%u,\"in_exc\":%u}",
          (ull)e.seq, e.kind, restore_kind_name(e.kind), e.jmp, e.target, e.cpu_pc, e.func, e.store_pc, e.byte_seq,
          e.ra, e.sp, e.v0, e.v1, e.a0, e.a1, e.a2, e.a3, e.s0, e.s1, e.sr, e.epc, e.istat, e.imask, e.frame,
          e.in_exc);
}

}  // namespace

void cmd_thread_trace(uint32_t id, const char* line) {
    uint64_t total = 0;
    const ThreadTraceRecord* ring = thread_trace_ring(&total);
    const uint64_t available = total < kThreadTraceCapacity ? total : kThreadTraceCapacity;
    const uint64_t oldest = total - available;
    const int count = request_int_clamped(line, "count", 200, 0, 2048);
    const bool newest = json_get_int(line, "newest", 0) != 0;
    uint32_t kind = 0, current = 0, target = 0, tcb = 0, frame_lo = 0, frame_hi = 0xFFFFFFFFu;
    const bool by_kind = debug_request_auto_u32_within(line, "kind", 39, &kind);
    const bool by_current = debug_request_auto_u32_within(line, "current_tcb", 39, &current);
    const bool by_target = debug_request_auto_u32_within(line, "target_tcb", 39, &target);
    const bool by_tcb = debug_request_auto_u32_within(line, "tcb", 39, &tcb);
    debug_request_auto_u32_within(line, "frame_lo", 39, &frame_lo);
    debug_request_auto_u32_within(line, "frame_hi", 39, &frame_hi);
    uint64_t seq_lo = 0;
    const bool has_seq_lo = debug_request_u64(line, "seq_lo", &seq_lo) != 0;
    const bool filtering = by_kind || by_current || by_target || by_tcb || frame_lo != 0 || frame_hi != 0xFFFFFFFFu;
    uint64_t n = static_cast<uint64_t>(count) < available ? static_cast<uint64_t>(count) : available;
    auto clamp_seq = [&](uint64_t s) { return s < oldest ? oldest : (s > total ? total : s); };
    uint64_t start = filtering ? (has_seq_lo ? clamp_seq(seq_lo) : oldest) : total - n;
    if (!filtering && has_seq_lo) {
        start = clamp_seq(seq_lo);
        if (n > total - start) n = total - start;
    }
    const size_t budget = static_cast<size_t>(count) * 1152 + 256;
    ReplyText r(id);
    if (!r.reserve(budget + 256, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    uint64_t emitted = 0;
    bool first = true;
    auto consider = [&](uint64_t s) {
        const ThreadTraceRecord& e = ring[s % kThreadTraceCapacity];
        if (filtering) {
            if (by_kind && e.kind != kind) return;
            if (by_current && e.current_tcb != current) return;
            if (by_target && e.target_tcb != target) return;
            if (by_tcb && e.current_tcb != tcb && e.target_tcb != tcb) return;
            if (e.frame < frame_lo || e.frame > frame_hi) return;
        }
        r.item(first);
        add_thread_entry(r, e);
        ++emitted;
    };
    if (newest) {
        for (uint64_t s = total; s > start && emitted < n && r.size() < budget; --s) consider(s - 1);
    } else {
        for (uint64_t s = start; s < total && emitted < n && r.size() < budget; ++s) consider(s);
    }
    r.add("],\"emitted\":%llu,\"oldest_seq\":%llu}", (ull)emitted, (ull)oldest).send();
}

void cmd_thread_trace_clear(uint32_t id, const char*) {
    thread_trace_clear();
    debug_reply_ok(id);
}

void cmd_restore_trace(uint32_t id, const char* line) {
    uint64_t total = 0;
    const RestoreTraceRecord* ring = restore_trace_ring(&total);
    const uint64_t available = total < kRestoreTraceCapacity ? total : kRestoreTraceCapacity;
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 200, 0, 65536));
    const uint64_t n = count < available ? count : available;
    const size_t budget = static_cast<size_t>(n) * 512 + 256;
    ReplyText r(id);
    if (!r.reserve(budget + 256, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available);
    bool first = true;
    for (uint64_t s = total - n; s < total && r.size() < budget; ++s) {
        r.item(first);
        add_restore_entry(r, ring[s % kRestoreTraceCapacity]);
    }
    r.add("]}").send();
}

void cmd_restore_trace_window(uint32_t id, const char* line) {
    const int byte_seq = json_get_int(line, "byte_seq", -1);
    if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
    int before = json_get_int(line, "before", 8);
    int after = json_get_int(line, "after", 16);
    if (before < 0) before = 0;
    if (after < 0) after = 0;
    const int64_t lo = byte_seq - before < 0 ? 0 : static_cast<int64_t>(byte_seq) - before;
    const int64_t hi = static_cast<int64_t>(byte_seq) + after;
    constexpr size_t kBuffer = 4u << 20;
    constexpr size_t kLastStart = 4193792;
    uint64_t total = 0;
    const RestoreTraceRecord* ring = restore_trace_ring(&total);
    const uint64_t available = total < kRestoreTraceCapacity ? total : kRestoreTraceCapacity;
    ReplyText r(id);
    if (!r.reserve(kBuffer, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[", (ull)total, (ull)available, byte_seq);
    bool first = true;
    uint64_t emitted = 0;
    for (uint64_t s = total - available; s < total && r.size() < kLastStart; ++s) {
        const RestoreTraceRecord& e = ring[s % kRestoreTraceCapacity];
        if (e.byte_seq < lo || e.byte_seq > hi) continue;
        r.item(first);
        add_restore_entry(r, e);
        ++emitted;
    }
    r.add("],\"emitted\":%llu}", (ull)emitted).send();
}

void cmd_restore_trace_clear(uint32_t id, const char*) {
    restore_trace_clear();
    debug_reply_ok(id);
}
