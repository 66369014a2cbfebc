// Guest thread and restore traces. The thread-context ring is recorded by
// the generated-code runtime; the thread and restore traces have no recorder
// in this program (their hooks do nothing), so their commands answer from
// empty rings.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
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

void cmd_thread_trace(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0,\"oldest_seq\":0}").send();
}

void cmd_thread_trace_clear(uint32_t id, const char*) { debug_reply_ok(id); }

void cmd_restore_trace(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"available\":0,\"entries\":[]}").send();
}

void cmd_restore_trace_window(uint32_t id, const char* line) {
    const int byte_seq = json_get_int(line, "byte_seq", -1);
    if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
    ReplyText(id).add(",\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[],\"emitted\":0}", byte_seq).send();
}

void cmd_restore_trace_clear(uint32_t id, const char*) { debug_reply_ok(id); }
