// Dirty-RAM, code-validity and instruction-freeze commands. The
// interpreter's three one-record logs are read as they stand (no code of
// the program records into them today, so they read empty); the freeze
// trigger is fired by the dispatcher, the second trigger, the gate and the
// snapshot words are only kept and reported here.
#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/diag_files.h"
#include "debug/reply_text.h"
#include "psx_memory.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/static_validity.h"

#include <cstring>
#include <string>

namespace {

using ull = unsigned long long;


// The stats reply fits one 64 KiB buffer: a bitmap array stops once the
// text has reached this length.
constexpr size_t kBitmapTextLimit = 65472;

void add_words(ReplyText& r, const char* key, uint32_t count, uint32_t (*word)(uint32_t)) {
    r.add(",\"%s\":[", key);
    for (uint32_t i = 0; i < count && r.size() < kBitmapTextLimit; ++i) r.add("%s\"0x%08X\"", i ? "," : "", word(i));
    r.add("]");
}

struct LogWindow {
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
    LogWindow(const char* line, const char* lo_key, const char* hi_key) {
        debug_request_hex(line, lo_key, &lo);
        debug_request_hex(line, hi_key, &hi);
    }
    bool has(uint32_t v) const { return v >= lo && v < hi; }
};

// The reply of a one-record log: its head, the record when it passes, the
// count emitted. The buffer is had per request.
template <typename Emit>
void log_reply(uint32_t id, size_t buffer, uint64_t total, const std::string& head, bool passes, Emit emit) {
    ReplyText r(id);
    if (!r.reserve(buffer, "oom")) return r.send();
    r.add(",\"total\":%llu,\"available\":%d%s,\"entries\":[", (ull)total, total > 0 ? 1 : 0, head.c_str());
    const bool emitted = total > 0 && passes;
    if (emitted) emit(r);
    r.add("],\"emitted\":%d}", emitted ? 1 : 0);
    r.send();
}

std::string hex_pair(const char* lo_key, uint32_t lo, const char* hi_key, uint32_t hi) {
    char text[96];
    std::snprintf(text, sizeof text, ",\"%s\":\"0x%08X\",\"%s\":\"0x%08X\"", lo_key, lo, hi_key, hi);
    return text;
}

// The instruction record's leading words, as the log reply and its file
// show them.
void add_insn_head(ReplyText& r, const InsnLogRecord& e) {
    r.add("{\"seq\":%llu,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"next_pc\":\"0x%08X\",\"target\":\"0x%08X\","
          "\"before_s0\":\"0x%08X\",\"after_s0\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"v0\":\"0x%08X\","
          "\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\","
          "\"t1\":\"0x%08X\",\"t2\":\"0x%08X\"",
          (ull)e.seq, e.pc, e.insn, e.next_pc, e.target, e.before_s0, e.after_s0, e.sp, e.ra, e.v0, e.v1, e.a0, e.a1, e.a2,
          e.a3, e.t0, e.t1, e.t2);
}

void add_block(ReplyText& r, const BlockLogRecord& e, bool sp_after_a3) {
    r.add("{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
          "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\"",
          (ull)e.seq, e.target, e.ra, e.a0, e.a1, e.a2, e.a3);
    if (sp_after_a3) r.add(",\"sp\":\"0x%08X\"", e.sp);
    r.add(",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\"", e.t0, e.t1, e.t2);
    if (!sp_after_a3) r.add(",\"sp\":\"0x%08X\"", e.sp);
    r.add(",\"frame\":%u}", e.frame);
}

// Writes the log's record (when there is one) as a JSON array into the
// bare file "path" names in the diagnostics folder.
template <typename Emit>
void log_file(uint32_t id, const char* line, const char* default_name, uint64_t total, Emit emit) {
    char path[512];
    if (!json_get_str(line, "path", path, sizeof path)) std::strcpy(path, default_name);
    std::string text = "[";
    if (total > 0) {
        ReplyText rec(0);
        const size_t head = rec.size();
        emit(rec);
        text += rec.text().substr(head);
    }
    text += "]\n";
    std::string error;
    if (!diag_write_text(path, text.c_str(), &error)) return debug_reply_error(id, diag_open_failure(path, "open failed"));
    char escaped[1100];
    json_escape_string(escaped, sizeof escaped, path);
    ReplyText(id).add(",\"file\":\"%s\",\"entries\":%d}", escaped, total > 0 ? 1 : 0).send();
}

}  // namespace

void cmd_dirty_ram_stats(uint32_t id, const char* line) {
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
    if (debug_request_hex(line, "lo", &lo)) lo &= 0x1FFFFFFFu;
    if (debug_request_hex(line, "hi", &hi)) hi &= 0x1FFFFFFFu;
    int skip = json_get_int(line, "skip", 0);
    if (skip < 0) skip = 0;
    ReplyText r(id);
    r.add(",\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,\"guard_yields\":%llu,\"native_handoffs\":%llu,"
          "\"dirty_bitmap\":\"0x%08X\",\"per_pc\":[",
          (ull)g_dirty_ram_blocks_run, (ull)g_dirty_ram_insns_run, (ull)g_dirty_ram_aborts,
          (ull)g_dirty_ram_guard_yields, (ull)g_dirty_ram_native_handoffs, dirty_ram_get_bitmap());
    uint64_t matching = 0, emitted = 0;
    for (uint32_t i = 0; i < DIRTY_PC_TABLE_SIZE; ++i) {
        const DirtyPcEntry& e = g_dirty_ram_pc_table[i];
        const uint32_t pc = e.key & 0x1FFFFFFFu;
        if (!e.key || !e.dispatches || pc < lo || pc >= hi) continue;
        ++matching;
        if (matching <= static_cast<uint64_t>(skip) || r.size() > 63487) continue;
        r.add("%s{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu,\"occ_crc\":\"0x%08X\",\"occ_ok\":%u,"
              "\"ext_ra\":\"0x%08X\"}",
              emitted ? "," : "", e.key, (ull)e.dispatches, (ull)e.instructions, (ull)e.fresh_entries, e.resident_crc,
              e.resident_flag, e.return_address);
        ++emitted;
    }
    const uint64_t skipped = matching < static_cast<uint64_t>(skip) ? matching : static_cast<uint64_t>(skip);
    r.add("],\"per_pc_matching\":%llu,\"per_pc_skipped\":%llu,\"per_pc_emitted\":%llu", (ull)matching, (ull)skipped,
          (ull)emitted);
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    add_words(r, "dirty_bitmap_words", words, dirty_ram_get_bitmap_word);
    uint64_t mismatches = 0;
    uint32_t last[5] = {};
    dirty_ram_text_exact_mismatch_stats(&mismatches, last);
    r.add(",\"text_native_blocked\":%llu,\"text_diverged_pages\":%u,\"text_exact_mismatches\":%llu,"
          "\"text_exact_last_range\":\"0x%08X\",\"text_exact_last_len\":%u,\"text_exact_last_mismatch\":\"0x%08X\","
          "\"text_exact_last_live\":%u,\"text_exact_last_ref\":%u",
          (ull)dirty_ram_text_native_blocked(), dirty_ram_text_diverged_pages(), (ull)mismatches, last[0], last[1],
          last[2], last[3], last[4]);
    add_words(r, "text_modified_bitmap_words", words, dirty_ram_text_modified_bitmap_word);
    add_words(r, "text_diverged_bitmap_words", words, dirty_ram_text_diverged_bitmap_word);
    r.add("}");
    r.send();
}

void cmd_dirty_ram_unsupported(uint32_t id, const char*) {
    char reason[512];
    json_escape_string(reason, sizeof reason, g_dirty_ram_last_unsupported_reason);
    ReplyText(id)
        .add(",\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"0x%08X\",\"entry_ra\":\"0x%08X\",\"entry_sp\":\"0x%08X\","
             "\"entry_insns\":%u,\"last_pc\":\"0x%08X\",\"last_insn\":\"0x%08X\",\"reason\":\"%s\"}",
             (ull)g_dirty_ram_aborts, (ull)g_dirty_ram_unsupported_midblock, g_dirty_ram_last_unsupported_entry,
             g_dirty_ram_last_unsupported_entry_ra, g_dirty_ram_last_unsupported_entry_sp,
             g_dirty_ram_last_unsupported_insns, g_dirty_ram_last_unsupported_pc, g_dirty_ram_last_unsupported_insn,
             reason)
        .send();
}

void cmd_dirty_insn_log(uint32_t id, const char* line) {
    const LogWindow win(line, "pc_lo", "pc_hi");
    const bool changed_only = json_get_int(line, "changed_only", 0) != 0;
    const InsnLogRecord& e = g_dirty_ram_insn_log;
    const bool passes = win.has(e.pc) && (!changed_only || e.before_s0 != e.after_s0);
    const std::string head = hex_pair("pc_lo", win.lo, "pc_hi", win.hi) + ",\"changed_only\":" + (changed_only ? "1" : "0");
    log_reply(id, size_t(16) << 20, g_dirty_ram_insn_log_seq, head, passes, [&](ReplyText& r) {
        add_insn_head(r, e);
        r.add(",\"at\":\"0x%08X\",\"k0\":\"0x%08X\",\"k1\":\"0x%08X\",\"current_tcb\":\"0x%08X\",\"task_ptr\":\"0x%08X\","
              "\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\",\"frame\":%u,\"transferred\":%u}",
              e.at, e.k0, e.k1, e.current_tcb, e.task_ptr, e.task_mode, e.task_submode, e.frame, e.transferred);
    });
}

void cmd_dirty_flow_log(uint32_t id, const char* line) {
    const LogWindow win(line, "target_lo", "target_hi");
    const FlowLogRecord& e = g_dirty_ram_flow_log;
    log_reply(id, size_t(2) << 20, g_dirty_ram_flow_log_seq, hex_pair("target_lo", win.lo, "target_hi", win.hi),
              win.has(e.target), [&](ReplyText& r) {
                  r.add("{\"seq\":%llu,\"pc\":\"0x%08X\",\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                        "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
                        (ull)e.seq, e.pc, e.target, e.ra, e.a0, e.a1, e.a2, e.a3, e.sp, e.frame);
              });
}

void cmd_dirty_block_log(uint32_t id, const char* line) {
    const LogWindow win(line, "target_lo", "target_hi");
    const BlockLogRecord& e = g_dirty_ram_block_log;
    log_reply(id, size_t(4) << 20, g_dirty_ram_block_log_seq, hex_pair("target_lo", win.lo, "target_hi", win.hi),
              win.has(e.target), [&](ReplyText& r) { add_block(r, e, true); });
}

// "path" names a bare file in the diagnostics folder.
void cmd_dirty_insn_dump_file(uint32_t id, const char* line) {
    const InsnLogRecord& e = g_dirty_ram_insn_log;
    log_file(id, line, "dirty_insn_log.json", g_dirty_ram_insn_log_seq, [&](ReplyText& r) {
        add_insn_head(r, e);
        r.add(",\"frame\":%u,\"transferred\":%u}", e.frame, e.transferred);
    });
}

void cmd_dirty_block_dump_file(uint32_t id, const char* line) {
    const BlockLogRecord& e = g_dirty_ram_block_log;
    log_file(id, line, "dirty_block_log.json", g_dirty_ram_block_log_seq,
             [&](ReplyText& r) { add_block(r, e, false); });
}

void cmd_dirty_insn_gate(uint32_t id, const char* line) {
    debug_request_hex(line, "lo", &g_insn_gate_lo);
    debug_request_hex(line, "hi", &g_insn_gate_hi);
    ReplyText(id).add(",\"gate_lo\":\"0x%08X\",\"gate_hi\":\"0x%08X\"}", g_insn_gate_lo, g_insn_gate_hi).send();
}

void cmd_insn_freeze(uint32_t id, const char* line) {
    uint32_t addr = 0;
    if (debug_request_hex(line, "addr", &addr)) g_insn_freeze_addr = addr & 0x1FFFFFFFu;
    g_insn_freeze_nth = static_cast<uint32_t>(json_get_int(line, "nth", 1));
    g_insn_freeze_count = 0;
    g_insn_log_frozen = 0;
    ReplyText(id).add(",\"freeze_addr\":\"0x%08X\",\"nth\":%u}", g_insn_freeze_addr, g_insn_freeze_nth).send();
}

void cmd_insn_freeze_status(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"freeze_addr\":\"0x%08X\",\"nth\":%u,\"count\":%u,\"frozen\":%u,\"insn_log_seq\":%llu}",
             g_insn_freeze_addr, g_insn_freeze_nth, g_insn_freeze_count, g_insn_log_frozen,
             (ull)g_dirty_ram_insn_log_seq)
        .send();
}

void cmd_insn_freeze_target(uint32_t id, const char* line) {
    debug_request_hex(line, "target", &g_insn_freeze_on_target);
    g_insn_log_frozen = 0;
    g_freeze_snap_valid = 0;
    ReplyText(id).add(",\"freeze_on_target\":\"0x%08X\"}", g_insn_freeze_on_target).send();
}

void cmd_insn_freeze_snapshot(uint32_t id, const char*) {
    static const char* const kNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                           "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                           "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    ReplyText r(id);
    r.add(",\"valid\":%u,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"tcb\":\"0x%08X\",\"target\":\"0x%08X\",\"regs\":{",
          g_freeze_snap_valid, g_freeze_snap_pc, g_freeze_snap_insn, g_freeze_snap_tcb, g_insn_freeze_on_target);
    for (int i = 0; i < 32; ++i) r.add("%s\"%s\":\"0x%08X\"", i ? "," : "", kNames[i], g_freeze_snap_gpr[i]);
    r.add("}}");
    r.send();
}

void cmd_static_call_stats(uint32_t id, const char*) {
    PsxStaticCallStats st{};
    psx_static_call_get_stats(&st);
    ReplyText(id)
        .add(",\"validity_queries\":%llu,\"validity_hits\":%llu,\"validity_verifies\":%llu,\"fast_entries\":%llu,"
             "\"fast_misses\":%llu,\"text_memcmp_calls\":%llu,\"dispatch_iterations\":%llu}",
             (ull)st.calls, (ull)st.hits, (ull)st.slow_checks, (ull)st.entries_flagged, (ull)st.entries_clear,
             (ull)dirty_ram_text_compare_calls(), (ull)g_disp_tail_seq)
        .send();
}

void cmd_direct_memory_stats(uint32_t id, const char*) {
    uint64_t s[12] = {};
    psx_direct_memory_get_stats(s);
    ReplyText(id)
        .add(",\"scope\":\"generated-native-span-accesses\",\"widths\":\"byte-half-word\",\"load_inline_ram\":%llu,"
             "\"load_inline_scratch\":%llu,\"load_helper_ram\":%llu,\"load_helper_scratch\":%llu,"
             "\"load_helper_mmio\":%llu,\"load_helper_other\":%llu,\"store_inline_ram\":%llu,"
             "\"store_inline_scratch\":%llu,\"store_helper_ram\":%llu,\"store_helper_scratch\":%llu,"
             "\"store_helper_mmio\":%llu,\"store_helper_other\":%llu}",
             (ull)s[0], (ull)s[1], (ull)s[2], (ull)s[3], (ull)s[4], (ull)s[5], (ull)s[6], (ull)s[7], (ull)s[8],
             (ull)s[9], (ull)s[10], (ull)s[11])
        .send();
}
