// Serial port, pad and memory-card commands: the port's byte and interrupt
// traces, card transactions and hand-offs, the card images and the card
// layer's read and data-write logs, and three rings the debug server keeps
// itself (guest stores to the game's card variables, control-register
// writes and card-manager snapshots; only the first has a producer).
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "runtime/core/ring_storage.h"
#include "debug/commands/sio_commands.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/card_diag.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_diag.h"
#include "runtime/sio/sio_pads.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

using ull = unsigned long long;

constexpr uint32_t kCardTraceCap = 65536;
constexpr uint32_t kCtrlRegCap = 65536;
constexpr uint32_t kCardMgrCap = 65536;

struct CardTraceEntry {
    uint64_t seq;
    uint32_t phys, old_value, new_value, store_pc, cpu_pc, cpu_ra, func, frame;
    uint8_t width, in_exc;
};

struct SioCtrlRegEntry {
    uint64_t seq;
    uint32_t pc, func, value, byte_seq;
    uint32_t cpu_pc, ra, sp, v0, v1, a0, a1, a2, a3, sr, epc, istat, imask;
    uint8_t width, in_exc, ctr;
};

constexpr int kCardMgrWords = 24;
const char* const kCardMgrKeys[kCardMgrWords] = {"s9f20", "s9f24", "s9f28", "s9f2c", "s9f30", "s9f34",
                                                 "s7258", "s725c", "s7264", "s74bc", "s7500", "s7504",
                                                 "s7508", "s750c", "s7510", "s7514", "s7518", "s751c",
                                                 "s7520", "s7528", "s752c", "s7558", "s7568", "s756c"};

struct CardMgrEntry {
    uint64_t seq;
    uint32_t func, ra, pc, a0, a1, a2, a3, v0, t0, t1, frame;
    uint32_t s[kCardMgrWords];
    uint32_t rep;
    uint8_t src;
};

// Records taken at each ring's first record: the card trace's at the first
// store into its windows; nothing in this system records into the other two
// yet, so they read as empty.
PsxLazyRing<CardTraceEntry, kCardTraceCap> s_card_trace;
uint64_t s_card_trace_seq;
PsxLazyRing<SioCtrlRegEntry, kCtrlRegCap> s_sio_ctrl_reg_trace;
uint64_t s_sio_ctrl_reg_trace_seq;
PsxLazyRing<CardMgrEntry, kCardMgrCap> s_card_mgr_trace;
uint64_t s_card_mgr_trace_seq;

const char* txn_reason_name(uint8_t code) {
    static const char* const kNames[] = {"open",          "success",       "abort_reselect", "abort_reset",
                                         "abort_slot",    "abort_bad_cmd", "abort_other",    "card_rejected"};
    return code < 8 ? kNames[code] : "unknown";
}

const char* handoff_kind_name(uint8_t kind) {
    static const char* const kNames[] = {"?", "probe_abort", "b7_set", "b7_clear", "tx", "card_ack"};
    return kind >= 1 && kind <= 5 ? kNames[kind] : "?";
}

const char* irq_source_name(uint8_t src) { return src == 1 ? "card" : src == 2 ? "pad" : "unknown"; }

// A required window key: false (and the error sent) when absent or negative.
bool required_key(uint32_t id, const char* line, const char* key, int* out) {
    *out = json_get_int(line, key, -1);
    if (*out >= 0) return true;
    char text[64];
    std::snprintf(text, sizeof text, "missing %s", key);
    debug_reply_error(id, text);
    return false;
}

// The inclusive window [centre - before, centre + after] of byte sequences.
struct ByteWindow {
    int64_t lo, hi;
    ByteWindow(const char* line, int centre) {
        int before = json_get_int(line, "before", 8);
        const int after = json_get_int(line, "after", 16);
        if (before < 0) before = 0;
        lo = static_cast<int64_t>(centre) - before;
        if (lo < 0) lo = 0;
        hi = after < 0 ? centre : static_cast<int64_t>(centre) + after;
    }
    bool holds(uint32_t v) const { return static_cast<int64_t>(v) >= lo && static_cast<int64_t>(v) <= hi; }
};

uint32_t held(uint32_t total, uint32_t cap) { return total < cap ? total : cap; }

void add_trace_entry(ReplyText& r, const SioTraceRecord& e, bool first) {
    r.add("%s{\"seq\":%u,\"tx\":\"0x%02X\",\"rx\":\"0x%02X\",\"mc_pre\":%u,\"mc_post\":%u,\"dev_pre\":%u,"
          "\"dev_post\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"abort\":%u,\"irq_cd\":%u,\"in_exc\":%u,"
          "\"ctr\":%u,\"sr\":\"0x%08X\",\"slot0\":%u,\"slot1\":%u}",
          first ? "" : ",", e.seq, e.tx, e.rx, e.mc_state_before, e.mc_state_after, e.device_before, e.device_after,
          e.ctrl, e.func, e.card_cut, e.countdown, e.in_exception, e.ram_7514, e.sr, e.card0_state, e.card1_state);
    r.line();
}

void add_irq_entry(ReplyText& r, const SioIrqRecord& e, bool first) {
    r.add("%s{\"seq\":%u,\"src\":\"%s\",\"slot\":%u,\"delay\":%u,\"byte_seq\":%u,\"mc_state\":%u,"
          "\"active_device\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"counter_7514\":%u,"
          "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\"}",
          first ? "" : ",", e.seq, irq_source_name(e.source), e.port, e.delay, e.byte_seq, e.mc_state, e.device,
          e.ctrl & 0xFFFFu, e.func, e.ram_7514, e.istat_before, e.istat_after);
    r.line();
}

void add_ctrl_reg_entry(ReplyText& r, const SioCtrlRegEntry& e, bool first) {
    r.add("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"value\":\"0x%08X\",\"byte_seq\":%u,"
          "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\","
          "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\","
          "\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"width\":%u,\"in_exc\":%u,\"ctr\":%u}",
          first ? "" : ",", (ull)e.seq, e.pc, e.func, e.value, e.byte_seq, e.cpu_pc, e.ra, e.sp, e.v0, e.v1, e.a0,
          e.a1, e.a2, e.a3, e.sr, e.epc, e.istat, e.imask, e.width, e.in_exc, e.ctr);
    r.line();
}

void add_txn(ReplyText& r, const SioCardTxn& t, bool live, bool first) {
    r.add("%s{\"txn_seq\":%u,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":\"0x%04X\",\"bytes\":%u,\"acks\":%u,"
          "\"start_byte_seq\":%u,\"end_byte_seq\":%u,\"start_func\":\"0x%08X\",\"end_func\":\"0x%08X\","
          "\"end_reason\":\"%s\",\"terminal_state\":%u,\"live\":%s,\"tx\":[",
          first ? "" : ",", t.txn_seq, t.card, t.cmd, static_cast<uint16_t>(t.sector), t.count, t.ack_selects,
          t.byte_seq_open, t.byte_seq_last, t.func_open, t.func_close, txn_reason_name(t.reason), t.state_at_close,
          live ? "true" : "false");
    r.line();
    const uint32_t n = t.count < 256 ? t.count : 256;
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t* bytes = pass == 0 ? t.sent : t.answered;
        for (uint32_t i = 0; i < n; ++i) {
            if (i) r.add(",").line();
            r.add("\"0x%02X\"", bytes[i]).line();
        }
        r.add(pass == 0 ? "],\"rx\":[" : "]}").line();
    }
}

}  // namespace

extern "C" void card_trace_record(uint32_t phys, uint32_t old_value, uint32_t new_value, uint32_t width) {
    CardTraceEntry* slot = s_card_trace.slot_for(s_card_trace_seq);
    if (!slot) return;
    CardTraceEntry& e = *slot;
    e.seq = s_card_trace_seq++;
    e.phys = phys;
    e.old_value = old_value;
    e.new_value = new_value;
    e.store_pc = g_debug_last_store_pc;
    e.cpu_pc = debug_cpu_ptr ? debug_cpu_ptr->pc : 0;
    e.cpu_ra = debug_cpu_ptr ? debug_cpu_ptr->gpr[PSX_REG_RA] : 0;
    e.func = g_debug_current_func_addr;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.width = static_cast<uint8_t>(width);
    e.in_exc = psx_get_in_exception() ? 1 : 0;
}

extern "C" int card_trace_window(uint32_t phys) {
    static const uint32_t kWindows[][2] = {{0x72F0, 0x72F3}, {0x7520, 0x7523}, {0x7528, 0x752F},
                                           {0x9F20, 0x9F3F}, {0xB9D0, 0xB9EF}, {0xE028, 0xE0EB}};
    if (phys < 0x72F0 || phys > 0xE0EB) return 0;
    for (const auto& w : kWindows) {
        if (phys >= w[0] && phys <= w[1]) return 1;
    }
    return 0;
}

void cmd_sio_state(uint32_t id, const char*) {
    ReplyText(id)
        .add(",\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_rx\":\"0x%02X\",\"pad_buttons\":\"0x%04X\","
             "\"mc_probes\":%u,\"mc_acks\":%u,\"mc_cmds\":%u,\"mc_reads\":%u,\"mc_read_done\":%u,"
             "\"mc_last_caller\":\"0x%08X\",\"mc_aborts\":%u,\"mc_abort_state\":%u,\"mc_abort_ctrl\":\"0x%04X\","
             "\"mc_max_state\":%u,\"tx_writes\":%u,\"tx_gated\":%u,\"last_ctrl_on_tx\":\"0x%04X\"}",
             sio_peek_stat(), sio_peek_ctrl(), sio_peek_rx_data(), sio_get_pad_buttons() & 0xFFFFu,
             sio_get_mc_probe_count(), sio_get_mc_ack_count(), sio_get_mc_cmd_count(), sio_get_mc_read_count(),
             sio_get_mc_read_done(), sio_get_mc_last_caller(), sio_get_mc_abort_count(), sio_get_mc_abort_state(),
             sio_get_mc_abort_ctrl() & 0xFFFFu, sio_get_mc_max_state(), sio_get_tx_writes(), sio_get_tx_gated(),
             sio_get_last_ctrl_on_tx() & 0xFFFFu)
        .send();
}

// The byte-trace slot of sequence s counted back from the port's next write
// index. A state load sets the port's sequence number to the state's and
// leaves the index: from then on slot s mod the ring's size holds the record
// of that number from before the load, not the current one.
static uint32_t trace_slot(uint32_t total, int index, uint32_t s) {
    return (static_cast<uint32_t>(index) + SIO_TRACE_RING - (total - s) % SIO_TRACE_RING) % SIO_TRACE_RING;
}

void cmd_sio_trace(uint32_t id, const char* line) {
    const SioTraceRecord* ring = nullptr;
    int index = 0;
    const uint32_t total = sio_get_trace(&ring, &index);
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 64, 1, 1048576));
    uint32_t n = held(total, SIO_TRACE_RING);
    if (count < n) n = count;
    ReplyText r(id);
    r.add(",\"total\":%u,\"count\":%u,\"entries\":[", total, n).line();
    for (uint32_t i = 0; i < n; ++i) add_trace_entry(r, ring[trace_slot(total, index, total - n + i)], i == 0);
    r.add("]}").send();
}

void cmd_sio_trace_window(uint32_t id, const char* line) {
    int seq = 0;
    if (!required_key(id, line, "seq", &seq)) return;
    const SioTraceRecord* ring = nullptr;
    int index = 0;
    const uint32_t total = sio_get_trace(&ring, &index);
    const uint32_t oldest = total >= SIO_TRACE_RING ? total - SIO_TRACE_RING : 0;
    int before = json_get_int(line, "before", 8);
    const int after = json_get_int(line, "after", 16);
    if (before < 0) before = 0;
    const int64_t want_start = static_cast<int64_t>(seq) - before;
    const uint64_t start = before < seq && want_start >= static_cast<int64_t>(oldest) ? static_cast<uint64_t>(want_start)
                                                                                       : oldest;
    uint64_t end = after < 0 ? static_cast<uint64_t>(seq) : static_cast<uint64_t>(seq) + static_cast<uint64_t>(after);
    ReplyText r(id);
    r.add(",\"total\":%u,\"oldest\":%u,\"seq\":%d,\"entries\":[", total, oldest, seq).line();
    uint32_t emitted = 0;
    if (total > 0) {
        if (end >= total) end = total - 1;
        for (uint64_t s = start; s <= end; ++s) {
            const SioTraceRecord& e = ring[trace_slot(total, index, static_cast<uint32_t>(s))];
            if (e.seq != static_cast<uint32_t>(s)) continue;
            add_trace_entry(r, e, emitted == 0);
            ++emitted;
        }
    }
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_sio_irq_dump(uint32_t id, const char* line) {
    const SioIrqRecord* ring = nullptr;
    const uint32_t total = sio_get_irq_ring(&ring, nullptr);
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 64, 1, 1048576));
    const int src = json_get_int(line, "src", -1);
    uint32_t n = held(total, SIO_IRQ_RING);
    if (count < n) n = count;
    ReplyText r(id);
    r.add(",\"total\":%u,\"shown\":%u,\"src_filter\":%d,\"entries\":[", total, n, src).line();
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const SioIrqRecord& e = ring[(total - n + i) % SIO_IRQ_RING];
        if (src >= 0 && e.source != src) continue;
        add_irq_entry(r, e, emitted++ == 0);
    }
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_sio_irq_window(uint32_t id, const char* line) {
    int byte_seq = 0;
    if (!required_key(id, line, "byte_seq", &byte_seq)) return;
    const ByteWindow w(line, byte_seq);
    const int src = json_get_int(line, "src", -1);
    const SioIrqRecord* ring = nullptr;
    const uint32_t total = sio_get_irq_ring(&ring, nullptr);
    const uint32_t n = held(total, SIO_IRQ_RING);
    ReplyText r(id);
    r.add(",\"total\":%u,\"available\":%u,\"byte_seq\":%d,\"src_filter\":%d,\"entries\":[", total, n, byte_seq, src)
        .line();
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const SioIrqRecord& e = ring[(total - n + i) % SIO_IRQ_RING];
        if (!w.holds(e.byte_seq) || (src >= 0 && e.source != src)) continue;
        add_irq_entry(r, e, emitted++ == 0);
    }
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_sio_arm_audit(uint32_t id, const char*) {
    uint32_t a[21];
    sio_get_card_arm_audit(a);
    ReplyText r(id);
    r.add(",\"countdown_after_last_card\":%u,\"by_device\":{", sio_get_card_arm_countdown_after()).line();
    const char* const kNames[3] = {"card", "pad", "none"};
    for (int d = 0; d < 3; ++d) {
        const uint32_t* v = a + 7 * d;
        r.add("%s\"%s\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,\"ctrl_last\":\"0x%04X\","
              "\"stat_pre_last\":\"0x%04X\",\"stat_post_last\":\"0x%04X\"}",
              d ? "," : "", kNames[d], v[0], v[1], v[2], v[3], v[4] & 0xFFFFu, v[5] & 0xFFFFu, v[6] & 0xFFFFu)
            .line();
    }
    r.add("}}").send();
}

void cmd_sio_burst_stats(uint32_t id, const char*) {
    SioBurstStats b{};
    sio_get_burst_stats(&b);
    const uint64_t* v = b.values;
    ReplyText(id)
        .add(",\"calls\":%llu,\"iters_total\":%llu,\"iter_max\":%llu,\"break_idle\":%llu,\"break_mode_clear\":%llu,"
             "\"break_capped\":%llu,\"fires_in_burst\":%llu,\"last_iters\":%llu,\"last_break_reason\":\"n/a\"}",
             (ull)v[0], (ull)v[1], (ull)v[2], (ull)v[3], (ull)v[4], (ull)v[5], (ull)v[6], (ull)v[7])
        .send();
}

void cmd_pace_state(uint32_t id, const char*) {
    uint64_t p[16];
    sio_get_pace_state(p);
    const char* owner = p[7] == 0 ? "none" : p[7] == 1 ? "card" : p[7] == 2 ? "pad" : "unknown";
    ReplyText(id)
        .add(",\"sio_model\":\"%s\",\"sio_quantum_cycles\":%llu,\"timing_active\":%u,\"shift_active\":%llu,"
             "\"shift_remaining\":%llu,\"tx_buffered\":%llu,\"ack_active\":%llu,\"ack_remaining\":%llu,"
             "\"bus_owner\":\"%s\",\"bus_byte_index\":%llu,\"tx_writes_buffered\":%llu,\"tx_writes_dropped_busy\":%llu,"
             "\"tx_writes_dropped_cross_device\":%llu,\"tx_buffer_promoted\":%llu,"
             "\"tx_buffer_promoted_during_card\":%llu,\"pad_byte_processed_in_card_data\":%llu,"
             "\"cross_device_pad_during_card\":%llu}",
             p[0] ? "cycle_paced" : "access_legacy", (ull)p[1], sio_get_timing_active(), (ull)p[2], (ull)p[3],
             (ull)p[4], (ull)p[5], (ull)p[6], owner, (ull)p[8], (ull)p[9],
             (ull)p[10], (ull)p[11], (ull)p[12], (ull)p[13], (ull)p[14], (ull)p[15])
        .send();
}

// Nothing records PCs or chains of port accesses: these answer empty lists.
void cmd_sio_pc_trace(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"available\":0,\"entries\":[").line().add("]}").send();
}

void cmd_sio_pc_window(uint32_t id, const char* line) {
    int byte_seq = 0;
    if (!required_key(id, line, "byte_seq", &byte_seq)) return;
    ReplyText(id)
        .add(",\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[", byte_seq)
        .line()
        .add("],\"emitted\":0}")
        .send();
}

void cmd_chain_trace(uint32_t id, const char*) {
    ReplyText(id).add(",\"total\":0,\"available\":0,\"entries\":[]}").send();
}

void cmd_sio_ctrl_reg_trace(uint32_t id, const char* line) {
    const uint64_t total = s_sio_ctrl_reg_trace_seq;
    const uint64_t available = total < kCtrlRegCap ? total : kCtrlRegCap;
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 200, 0, kCtrlRegCap));
    const uint64_t n = count < available ? count : available;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"entries\":[", (ull)total, (ull)available).line();
    for (uint64_t i = 0; i < n; ++i) add_ctrl_reg_entry(r, s_sio_ctrl_reg_trace.at(total - n + i), i == 0);
    r.add("]}").send();
}

void cmd_sio_ctrl_reg_window(uint32_t id, const char* line) {
    int byte_seq = 0;
    if (!required_key(id, line, "byte_seq", &byte_seq)) return;
    const ByteWindow w(line, byte_seq);
    const uint64_t total = s_sio_ctrl_reg_trace_seq;
    const uint64_t available = total < kCtrlRegCap ? total : kCtrlRegCap;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[", (ull)total, (ull)available, byte_seq)
        .line();
    uint32_t emitted = 0;
    for (uint64_t i = 0; i < available; ++i) {
        const SioCtrlRegEntry& e = s_sio_ctrl_reg_trace.at(total - available + i);
        if (!w.holds(e.byte_seq)) continue;
        add_ctrl_reg_entry(r, e, emitted++ == 0);
    }
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_sio_ctrl_reg_clear(uint32_t id, const char*) {
    s_sio_ctrl_reg_trace.clear();
    s_sio_ctrl_reg_trace_seq = 0;
    debug_reply_ok(id);
}

void cmd_mc_status(uint32_t id, const char*) {
    ReplyText r(id);
    for (int slot = 0; slot < 2; ++slot) {
        const char* path = nullptr;
        uint8_t first[2] = {0, 0};
        int loaded = 0, dirty = 0;
        memcard_debug_info(slot, &path, first, &loaded, &dirty);
        char clipped[1024];
        std::snprintf(clipped, sizeof clipped, "%s", path ? path : "");
        char escaped[2 * sizeof clipped];
        json_escape_string(escaped, sizeof escaped, clipped);
        char magic[3];
        for (int i = 0; i < 2; ++i) magic[i] = first[i] >= 32 && first[i] <= 126 ? static_cast<char>(first[i]) : '?';
        magic[2] = '\0';
        char magic_escaped[16];
        json_escape_string(magic_escaped, sizeof magic_escaped, magic);
        r.add(",\"slot%d\":{\"present\":%s,\"dirty\":%s,\"path\":\"%s\",\"magic\":\"%s\",\"magic_hex\":\"%02X%02X\","
              "\"flush_result\":%d}",
              slot, loaded ? "true" : "false", dirty ? "true" : "false", escaped, magic_escaped, first[0], first[1],
              memcard_last_flush_result(slot));
    }
    r.add("}").send();
}

void cmd_card_buffer_dump(uint32_t id, const char* line) {
    const int slot = json_get_int(line, "slot", 0);
    const int offset = json_get_int(line, "offset", 0);
    int len = json_get_int(line, "len", 256);
    if (slot != 0 && slot != 1) return debug_reply_error(id, "bad slot");
    if (offset < 0 || offset > static_cast<int>(MEMCARD_IMAGE_BYTES)) return debug_reply_error(id, "bad offset");
    if (len <= 0) return debug_reply_error(id, "bad len");
    if (len > static_cast<int>(MEMCARD_IMAGE_BYTES)) len = MEMCARD_IMAGE_BYTES;
    if (offset + len > static_cast<int>(MEMCARD_IMAGE_BYTES)) len = MEMCARD_IMAGE_BYTES - offset;
    // Both buffers are had before the card is read: running short of memory
    // is told apart from an empty slot.
    std::vector<uint8_t> bytes;
    ReplyText r(id);
    try {
        bytes.resize(static_cast<size_t>(len) + 1);
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "alloc failed");
    }
    if (!r.reserve(2 * static_cast<size_t>(len) + 128, "alloc failed")) return r.send();
    const uint32_t got = len > 0 ? memcard_debug_read_buffer(slot, static_cast<uint32_t>(offset),
                                                              static_cast<uint32_t>(len), bytes.data())
                                 : 0;
    if (got == 0) return debug_reply_error(id, "slot empty or read failed");
    r.add(",\"slot\":%d,\"offset\":%d,\"len\":%u,\"hex\":\"", slot, offset, got);
    for (uint32_t i = 0; i < got; ++i) r.add("%02x", bytes[i]);
    r.add("\"}").send();
}

void cmd_card_trace_dump(uint32_t id, const char* line) {
    int count = json_get_int(line, "count", 200);
    if (count > static_cast<int>(kCardTraceCap)) count = kCardTraceCap;
    char text[2];
    const bool has_lo = json_get_str(line, "addr_lo", text, sizeof text) != nullptr;
    const bool has_hi = json_get_str(line, "addr_hi", text, sizeof text) != nullptr;
    // A bound that is no whole number stands at its end of the range.
    uint32_t lo = 0, hi = 0xFFFFFFFFu;
    debug_request_auto_u32(line, "addr_lo", &lo);
    debug_request_auto_u32(line, "addr_hi", &hi);
    const bool filtered = has_lo || has_hi;
    const uint64_t total = s_card_trace_seq;
    const uint64_t window = total < kCardTraceCap ? total : kCardTraceCap;
    uint64_t span = window;
    if (!filtered && count >= 0 && static_cast<uint64_t>(count) < span) span = static_cast<uint64_t>(count);
    ReplyText r(id);
    r.add(",\"total\":%llu,\"count\":%d,\"filtered\":%d,\"entries\":[", (ull)total, count, filtered ? 1 : 0);
    int written = 0;
    for (uint64_t s = total - span; s < total && written < count && r.size() <= 2096640; ++s) {
        const CardTraceEntry& e = s_card_trace.at(s);
        if (filtered && !(e.phys >= lo && e.phys < hi)) continue;
        r.add("%s{\"seq\":%llu,\"phys\":\"0x%05X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"w\":%u,\"pc\":\"0x%08X\","
              "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"func\":\"0x%08X\",\"in_exc\":%u,\"frame\":%u}",
              written ? "," : "", (ull)e.seq, e.phys, e.old_value, e.new_value, e.width, e.store_pc, e.cpu_pc,
              e.cpu_ra, e.func, e.in_exc, e.frame);
        ++written;
    }
    r.add("]}").send();
}

void cmd_card_txn_dump(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 16, 1, 65536));
    const int slot = json_get_int(line, "slot", -1);
    const SioCardTxn* ring = nullptr;
    int next = 0, open = 0;
    const uint32_t total = sio_get_card_txns(&ring, &next, &open);
    const SioCardTxn* live = sio_get_card_txn_live();
    uint32_t n = held(total, SIO_TXN_RING);
    if (count < n) n = count;
    ReplyText r(id);
    r.add(",\"total_closed\":%u,\"open\":%s,\"slot_filter\":%d,\"count\":%u,\"entries\":[", total,
          open ? "true" : "false", slot, n)
        .line();
    uint32_t emitted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const SioCardTxn& t = ring[(static_cast<uint32_t>(next) + SIO_TXN_RING - n + i) % SIO_TXN_RING];
        if (slot >= 0 && t.card != slot) continue;
        add_txn(r, t, false, emitted++ == 0);
    }
    if (live && (slot < 0 || live->card == slot)) add_txn(r, *live, true, emitted++ == 0);
    r.add("],\"emitted\":%u}", emitted).send();
}

void cmd_card_handoff(uint32_t id, const char* line) {
    const int count = json_get_int(line, "count", 64);
    int next = 0, recorded = 0;
    const SioCardHandoff* ring = sio_get_card_handoff(&next, &recorded);
    const int cap = sio_card_handoff_cap();
    int n = count < cap ? count : cap;
    if (recorded < n) n = recorded;
    if (n < 0) n = 0;
    ReplyText r(id);
    r.add(",\"armed\":%d,\"total\":%d,\"count\":%d,\"entries\":[", sio_card_handoff_armed(), recorded, n).line();
    for (int i = 0; i < n; ++i) {
        const SioCardHandoff& e = ring[(next + cap - n + i) % cap];
        r.add("%s{\"kind\":\"%s\",\"byte\":\"0x%02X\",\"imask\":\"0x%03X\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
              "\"ctrl\":\"0x%04X\",\"stat\":\"0x%04X\",\"card_state\":%u,\"cyc\":%llu}",
              i ? "," : "", handoff_kind_name(e.kind), e.byte, e.imask & 0xFFFu, e.last_store, e.func,
              e.ctrl & 0xFFFFu, e.stat & 0xFFFFu, e.mc_state, (ull)e.cycle)
            .line();
    }
    r.add("]}").send();
}

void cmd_card_read_summary(uint32_t id, const char*) {
    const CardReadSummaryEntry* entries = nullptr;
    const uint32_t count = card_read_summary_get(&entries);
    ReplyText r(id);
    r.add(",\"count\":%u,\"cap\":%d,\"entries\":[", count, CARD_READ_SUMMARY_CAP);
    for (uint32_t i = 0; i < count && r.size() <= 15871; ++i) {
        const CardReadSummaryEntry& e = entries[i];
        r.add("%s{\"seq\":%llu,\"cyc\":%llu,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":%u,\"checksum\":\"0x%02X\","
              "\"data_idx\":%u,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"dest_ram\":\"0x%08X\","
              "\"data_peek\":\"",
              i ? "," : "", (ull)e.seq, (ull)e.cyc, e.slot, e.cmd, e.sector, e.checksum, e.data_idx, e.current_func,
              e.last_store_pc, e.dest_ram);
        for (int b = 0; b < 16; ++b) r.add("%02X", e.data_peek[b]);
        r.add("\"}");
    }
    r.add("]}").send();
}

void cmd_card_read_summary_reset(uint32_t id, const char*) {
    card_read_summary_reset();
    debug_reply_ok(id);
}

void cmd_card_data_writes(uint32_t id, const char* line) {
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 256, 1, CARD_DATA_WRITES_CAP));
    const CardDataWriteEntry* ring = nullptr;
    uint64_t total = 0;
    uint32_t head = 0;
    const uint32_t avail = card_data_writes_get(&ring, &total, &head);
    const uint32_t n = count < avail ? count : avail;
    ReplyText r(id);
    r.add(",\"total_seq\":%llu,\"avail\":%u,\"count\":%u,\"entries\":[", (ull)total, avail, n);
    for (uint32_t i = 0; i < n && r.size() < 65024; ++i) {
        const CardDataWriteEntry& e = ring[(head + CARD_DATA_WRITES_CAP - n + i) % CARD_DATA_WRITES_CAP];
        r.add("%s{\"seq\":%llu,\"cyc\":%llu,\"addr\":\"0x%08X\",\"value\":\"0x%08X\",\"width\":%u,\"mc_state\":%u,"
              "\"mc_idx\":%u,\"slot\":%u,\"store_pc\":\"0x%08X\",\"func\":\"0x%08X\"}",
              i ? "," : "", (ull)e.seq, (ull)e.cyc, e.addr, e.value, e.width, e.mc_state, e.mc_idx, e.slot,
              e.store_pc, e.func);
    }
    r.add("]}").send();
}

void cmd_card_data_writes_reset(uint32_t id, const char*) {
    card_data_writes_reset();
    debug_reply_ok(id);
}

void cmd_card_mgr_trace(uint32_t id, const char* line) {
    const uint64_t count = static_cast<uint64_t>(request_int_clamped(line, "count", 256, 1, kCardMgrCap));
    const bool newest = json_get_int(line, "newest", 0) != 0;
    const int before = json_get_int(line, "before", -1);
    const uint64_t total = s_card_mgr_trace_seq;
    const uint64_t oldest = total >= kCardMgrCap ? total - kCardMgrCap : 0;
    uint64_t upper = before >= 0 && static_cast<uint64_t>(before) < total ? static_cast<uint64_t>(before) : total;
    if (upper < oldest) upper = oldest;
    const uint64_t first = upper - oldest < count ? oldest : upper - count;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"entries\":[", (ull)total, (ull)oldest);
    bool lead = true;
    for (uint64_t k = 0; k < upper - first; ++k) {
        const uint64_t s = newest ? upper - 1 - k : first + k;
        const CardMgrEntry& e = s_card_mgr_trace.at(s);
        if (s < oldest || s >= total || e.seq != s) continue;
        r.add("%s{\"seq\":%llu,\"src\":%u,\"rep\":%u,\"frame\":%u,\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
              "\"v0\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
              lead ? "" : ",", (ull)e.seq, e.src, e.rep, e.frame, e.func, e.pc, e.ra, e.a0, e.a1, e.a2, e.a3, e.v0,
              e.t0, e.t1);
        for (int w = 0; w < kCardMgrWords; ++w) r.add(",\"%s\":\"0x%08X\"", kCardMgrKeys[w], e.s[w]);
        r.add("}");
        lead = false;
    }
    r.add("]}").send();
}

void cmd_card_mgr_clear(uint32_t id, const char*) {
    s_card_mgr_trace.clear();
    s_card_mgr_trace_seq = 0;
    debug_reply_ok(id);
}

void sio_commands_reset_for_test() {
    s_card_trace.clear(s_card_trace_seq);
    s_card_trace_seq = 0;
}
