// Movie decoder and GTE commands.
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/mdec/mdec.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using ull = unsigned long long;

const char* mdec_kind_name(uint32_t kind) {
    static const char* const kNames[] = {"unknown",       "reset",         "ctrl_write",  "cmd_begin",
                                         "cmd_done",      "decode_done",   "dma_in_start", "dma_in_end",
                                         "dma_out_start", "dma_out_end",   "output_drained", "read_underflow"};
    return kind >= 1 && kind <= 11 ? kNames[kind] : "unknown";
}


}  // namespace

void cmd_mdec_state(uint32_t id, const char*) {
    MdecDebugState s{};
    mdec_debug_get_state(&s);
    ReplyText(id)
        .add(",\"command\":\"0x%08X\",\"expected_halfwords\":%u,\"input_count\":%u,\"output_size\":%u,"
             "\"output_pos\":%u,\"output_depth\":%u,\"output_signed\":%u,\"output_bit15\":%u,\"busy\":%u,"
             "\"input_full\":%u,\"enable_dma_in\":%u,\"enable_dma_out\":%u,\"last_status\":\"0x%08X\","
             "\"decode_macroblocks\":%u,\"decode_blocks\":%u,\"decode_stop_reason\":%u,\"decode_input_pos\":%u,"
             "\"decode_input_end\":%u,\"dma_in_words\":%u,\"dma_out_words\":%u,\"dma_read_underflows\":%u,"
             "\"trace_total\":%llu}",
             s.command, s.expected_halfwords, s.input_count, s.output_size, s.output_pos, s.output_depth,
             s.output_signed, s.output_bit15, s.busy, s.input_full, s.enable_dma_in, s.enable_dma_out, s.last_status,
             s.decode_macroblocks, s.decode_blocks, s.decode_stop_reason, s.decode_input_pos, s.decode_input_end,
             s.dma_in_words, s.dma_out_words, s.dma_read_underflows, (ull)mdec_debug_get_event_total())
        .send();
}

void cmd_mdec_trace(uint32_t id, const char* line) {
    const uint64_t total = mdec_debug_get_event_total();
    const uint64_t oldest = total >= MDEC_TRACE_ENTRIES ? total - MDEC_TRACE_ENTRIES : 0;
    const uint32_t count = static_cast<uint32_t>(request_int_clamped(line, "count", 256, 1, MDEC_TRACE_ENTRIES));
    uint64_t lo = total > 256 ? total - 256 : oldest;
    uint64_t hi = total;
    if (debug_request_u64(line, "seq_lo", &lo) && lo < oldest) lo = oldest;
    if (debug_request_u64(line, "seq_hi", &hi) && hi > total) hi = total;
    std::vector<MdecTraceEntry> items(count);
    const uint32_t n = lo < hi ? mdec_debug_copy_events(lo, hi, items.data(), count) : 0;
    ReplyText r(id);
    r.add(",\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", (ull)total, (ull)oldest,
          (ull)lo, (ull)hi);
    for (uint32_t i = 0; i < n; ++i) {
        const MdecTraceEntry& e = items[i];
        r.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"value\":%u,\"command\":\"0x%08X\",\"input_count\":%u,"
              "\"expected_halfwords\":%u,\"output_size\":%u,\"output_pos\":%u,\"macroblocks\":%u,\"blocks\":%u,"
              "\"stop_reason\":%u,\"underruns\":%u}",
              i ? "," : "", (ull)e.seq, e.frame, mdec_kind_name(e.kind), e.value, e.command, e.input_count,
              e.expected_halfwords, e.output_size, e.output_pos, e.macroblocks, e.blocks, e.stop_reason, e.underruns);
    }
    r.add("],\"emitted\":%u}", n);
    r.send();
}

void cmd_mdec_trace_clear(uint32_t id, const char*) {
    mdec_debug_clear();
    debug_reply_ok(id);
}

void cmd_gte_state(uint32_t id, const char*) {
    const CPUState* cpu = debug_cpu_ptr;
    if (!cpu) {
        debug_reply_error(id, "no cpu");
        return;
    }
    ReplyText r(id);
    r.add(",\"gte_exec\":%llu,\"gte_ctrl\":[", static_cast<unsigned long long>(gte_get_exec_count()));
    for (int i = 0; i < 32; ++i) r.add("%s\"0x%08X\"", i ? "," : "", cpu->gte_ctrl[i]);
    r.add("],\"gte_data\":[");
    for (int i = 0; i < 32; ++i) r.add("%s\"0x%08X\"", i ? "," : "", cpu->gte_data[i]);
    r.add("]}");
    r.send();
}

namespace {

// A GTE ring listing: the ring's writer fills a buffer of `records` entries
// (it keeps none today, so the listing is empty) and `reply` wraps what it
// wrote with the count it returned; "oom" when the buffer cannot be had.
template <typename Dump, typename Reply>
void gte_listing(uint32_t id, int records, Dump dump, Reply reply) {
    const size_t size = static_cast<size_t>(records) * 512 + 1;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size]);
    if (!buf) return debug_reply_error(id, "oom");
    buf[0] = '\0';
    const int emitted = dump(buf.get(), static_cast<int>(size));
    reply(emitted < 0 ? 0 : emitted, buf.get());
}

}  // namespace

void cmd_gte_ring_dump(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 64, 1, 4096);
    const int newest = json_get_int(line, "newest", 1) != 0 ? 1 : 0;
    gte_listing(
        id, count, [&](char* b, int size) { return gte_rtp_ring_dump_json(b, size, count, newest); },
        [&](int emitted, const char* text) {
            ReplyText(id)
                .add(",\"total\":%llu,\"emitted\":%d,\"entries\":[%s]}", (ull)gte_rtp_ring_total(), emitted, text)
                .send();
        });
}

void cmd_gte_intpl_dump(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 64, 1, 512);
    int offset = json_get_int(line, "offset", 0);
    if (offset < 0) offset = 0;
    gte_listing(
        id, count, [&](char* b, int size) { return gte_intpl_ring_dump_json(b, size, count); },
        [&](int emitted, const char* text) {
            ReplyText(id)
                .add(",\"total\":%llu,\"emitted\":%d,\"offset\":%d,\"entries\":[%s]}", (ull)gte_intpl_ring_total(),
                     emitted, offset, text)
                .send();
        });
}

void cmd_gte_frame_stats(uint32_t id, const char* line) {
    const int frames = request_int_clamped(line, "frames", 120, 1, 512);
    gte_listing(
        id, frames, [&](char* b, int size) { return gte_fstat_dump_json(b, size, frames); },
        [&](int emitted, const char* text) {
            ReplyText(id).add(",\"emitted\":%d,\"frames\":[%s]}", emitted, text).send();
        });
}

void cmd_gte_latch_dump(uint32_t id, const char* line) {
    const int count = request_int_clamped(line, "count", 64, 1, 256);
    gte_listing(
        id, count, [&](char* b, int size) { return gte_latch_dump_json(b, size, count); },
        [&](int emitted, const char* text) {
            ReplyText(id)
                .add(",\"latch_total\":%llu,\"emitted\":%d,\"entries\":[%s]}", (ull)gte_latch_total(), emitted, text)
                .send();
        });
}
