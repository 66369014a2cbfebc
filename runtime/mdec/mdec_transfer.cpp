// The decoder's DMA side (channel 0 in, channel 1 out), its diagnostics for the
// debug server, and its snapshot block for the machine-state image.
#include <cstring>

#include "psx_cycles.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/mdec/mdec.h"
#include "runtime/mdec/mdec_state.h"
#include "runtime/core/ring_clear.h"

namespace {

MdecTraceEntry mdec_trace[MDEC_TRACE_ENTRIES];
uint64_t mdec_trace_seq;

// ---- Little-endian block fields ------------------------------------------

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
uint64_t get_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Block layout.
constexpr uint32_t kSnapVersion = 2;
constexpr size_t kOffCounters = 4;  // 12 u32: command .. output_pos
constexpr size_t kOffReserved = 52;
constexpr size_t kOffFlags = 60;
constexpr size_t kOffLuma = 68;
constexpr size_t kOffChroma = 132;
constexpr size_t kOffScale = 196;
constexpr size_t kOffInputCount = 324;
constexpr size_t kOffOutputSize = 328;
constexpr size_t kOffColorAge = 332;
constexpr size_t kHeader = MDEC_SNAPSHOT_HEADER_BYTES;
static_assert(kOffScale + 128 == kOffInputCount);
static_assert(kOffColorAge + 8 == kHeader);

constexpr uint32_t kMaxSnapInputCount = 0x400000;
constexpr uint32_t kMaxSnapExpected = 0x400000;
constexpr uint32_t kMaxSnapOutputSize = 0x800000;

// The twelve u32 counters at offset 4, in block order.
uint32_t* counter_fields(MdecState& s, int i) {
    uint32_t* const fields[12] = {&s.command,
                                  &s.expected_halfwords,
                                  &s.last_status,
                                  &s.decode_macroblocks,
                                  &s.decode_blocks,
                                  &s.decode_stop_reason,
                                  &s.decode_input_pos,
                                  &s.decode_input_end,
                                  &s.dma_in_words,
                                  &s.dma_out_words,
                                  &s.dma_read_underflows,
                                  &s.output_pos};
    return fields[i];
}

// The eight flag bytes at offset 60, in block order.
uint8_t* flag_fields(MdecState& s, int i) {
    uint8_t* const fields[8] = {&s.output_bit15, &s.output_signed, &s.output_depth, &s.current_block,
                                &s.busy,         &s.input_full,    &s.enable_dma_in, &s.enable_dma_out};
    return fields[i];
}

}  // namespace

void mdec_trace_record(uint32_t kind, uint32_t value) {
    MdecTraceEntry& e = mdec_trace[mdec_trace_seq % MDEC_TRACE_ENTRIES];
    e.seq = mdec_trace_seq;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.kind = kind;
    e.value = value;
    e.command = mdec.command;
    e.input_count = mdec.input_count;
    e.expected_halfwords = mdec.expected_halfwords;
    e.output_size = mdec.output_size;
    e.output_pos = mdec.output_pos;
    e.macroblocks = mdec.decode_macroblocks;
    e.blocks = mdec.decode_blocks;
    e.stop_reason = mdec.decode_stop_reason;
    e.underruns = mdec.dma_read_underflows;
    ++mdec_trace_seq;
}

void mdec_trace_reset() {
    psx_clear_pages(mdec_trace, sizeof mdec_trace);
    mdec_trace_seq = 0;
}

extern "C" {

// ---- Transfers -------------------------------------------------------------

void mdec_dma_write_word(uint32_t word) { mdec_data_write(word); }

uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        // Pending output holds the input back until it has been read.
        if (mdec_output_pending()) break;
        if (!mdec.busy) {
            mdec_data_write(words[i++]);
            continue;
        }
        if (mdec.input_count >= mdec.expected_halfwords) break;
        const uint32_t wanted = (mdec.expected_halfwords - mdec.input_count + 1) >> 1;
        const uint32_t n = wanted < count - i ? wanted : count - i;
        for (uint32_t k = 0; k < n; ++k) mdec_data_write(words[i + k]);
        i += n;
    }
    return i;
}

uint32_t mdec_dma_read_word(void) { return mdec_output_read_word(); }

uint32_t mdec_dma_read_words(uint32_t* dst, uint32_t count) {
    // Whole words straight from the buffer, keeping the last word for the
    // single-word read, which also ends the output when it is used up.
    const uint32_t remaining = mdec_output_pending() ? mdec.output_size - mdec.output_pos : 0;
    const uint32_t whole = remaining == 0 ? 0 : (remaining - 1) / 4;
    const uint32_t bulk = whole < count ? whole : count;
    const uint8_t* src = mdec.output_buffer + mdec.output_pos;
    for (uint32_t i = 0; i < bulk; ++i) dst[i] = get_u32(src + 4 * i);
    mdec.output_pos += 4 * bulk;
    mdec.dma_out_words += bulk;
    uint32_t i = bulk;
    while (i < count && mdec_output_pending()) dst[i++] = mdec_output_read_word();
    return i;
}

int mdec_dma_write_ready(void) {
    if (mdec_output_pending()) return 0;
    return !mdec.busy || mdec.input_count < mdec.expected_halfwords;
}

int mdec_dma_read_ready(void) { return mdec_output_pending(); }

void mdec_debug_dma_in_start(uint32_t address) { mdec_trace_record(MDEC_EV_DMA_IN_START, address); }

void mdec_debug_dma_in_end(uint32_t address, uint32_t words) {
    (void)address;
    mdec.dma_in_words += words;
    mdec_trace_record(MDEC_EV_DMA_IN_END, words);
}

void mdec_debug_dma_out_start(uint32_t address) { mdec_trace_record(MDEC_EV_DMA_OUT_START, address); }

void mdec_debug_dma_out_end(uint32_t address, uint32_t words) {
    (void)address;
    mdec_trace_record(MDEC_EV_DMA_OUT_END, words);
}

// ---- Diagnostics -----------------------------------------------------------

MdecDebugState* mdec_debug_get_state(MdecDebugState* out) {
    if (!out) return nullptr;
    out->command = mdec.command;
    out->expected_halfwords = mdec.expected_halfwords;
    out->input_count = mdec.input_count;
    out->output_size = mdec.output_size;
    out->output_pos = mdec.output_pos;
    out->output_depth = mdec.output_depth;
    out->output_signed = mdec.output_signed;
    out->output_bit15 = mdec.output_bit15;
    out->busy = mdec.busy;
    out->input_full = mdec.input_full;
    out->enable_dma_in = mdec.enable_dma_in;
    out->enable_dma_out = mdec.enable_dma_out;
    out->last_status = mdec.last_status;
    out->decode_macroblocks = mdec.decode_macroblocks;
    out->decode_blocks = mdec.decode_blocks;
    out->decode_stop_reason = mdec.decode_stop_reason;
    out->decode_input_pos = mdec.decode_input_pos;
    out->decode_input_end = mdec.decode_input_end;
    out->dma_in_words = mdec.dma_in_words;
    out->dma_out_words = mdec.dma_out_words;
    out->dma_read_underflows = mdec.dma_read_underflows;
    return out;
}

uint64_t mdec_debug_get_event_total(void) { return mdec_trace_seq; }

uint32_t mdec_debug_copy_events(uint64_t from, uint64_t to, MdecTraceEntry* items, uint32_t count) {
    if (!items || count == 0) return 0;
    const uint64_t total = mdec_trace_seq;
    const uint64_t oldest = total > MDEC_TRACE_ENTRIES ? total - MDEC_TRACE_ENTRIES : 0;
    const uint64_t start = from > oldest ? from : oldest;
    const uint64_t stop = to < total ? to : total;
    uint32_t copied = 0;
    for (uint64_t s = start; s < stop && copied < count; ++s)
        items[copied++] = mdec_trace[s % MDEC_TRACE_ENTRIES];
    return copied;
}

void mdec_debug_clear(void) { mdec_trace_reset(); }

const char* mdec_event_kind_name(uint32_t kind) {
    static const char* const names[] = {"unknown",     "reset",        "ctrl_write",    "cmd_begin",
                                        "cmd_done",    "decode_done",  "dma_in_start",  "dma_in_end",
                                        "dma_out_start", "dma_out_end", "output_drained", "read_underflow"};
    return kind < sizeof names / sizeof names[0] ? names[kind] : names[0];
}

// ---- Snapshot ----------------------------------------------------------------

uint64_t mdec_snapshot_bytes(void) {
    const uint64_t bytes = kHeader + 2ull * mdec.input_count + mdec.output_size;
    return bytes > 0xFFFFFFFFull ? 0 : bytes;
}

void mdec_snapshot_write(void* dst_void) {
    const uint64_t bytes = mdec_snapshot_bytes();
    if (!dst_void || bytes == 0) return;
    uint8_t* dst = static_cast<uint8_t*>(dst_void);
    put_u32(dst, kSnapVersion);
    for (int i = 0; i < 12; ++i) put_u32(dst + kOffCounters + 4 * i, *counter_fields(mdec, i));
    put_u32(dst + kOffReserved, 0);
    put_u32(dst + kOffReserved + 4, 0);
    for (int i = 0; i < 8; ++i) dst[kOffFlags + i] = *flag_fields(mdec, i);
    std::memcpy(dst + kOffLuma, mdec.luma_quant, 64);
    std::memcpy(dst + kOffChroma, mdec.chroma_quant, 64);
    for (int i = 0; i < 64; ++i) {
        const uint16_t v = static_cast<uint16_t>(mdec.idct_scale[i]);
        dst[kOffScale + 2 * i] = static_cast<uint8_t>(v);
        dst[kOffScale + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    put_u32(dst + kOffInputCount, mdec.input_count);
    put_u32(dst + kOffOutputSize, mdec.output_size);
    put_u64(dst + kOffColorAge, static_cast<uint64_t>(mdec_color_age_cycles()));
    uint8_t* p = dst + kHeader;
    for (uint32_t i = 0; i < mdec.input_count; ++i) {
        const uint16_t v = static_cast<uint16_t>(mdec.input_buffer[i]);
        p[2 * i] = static_cast<uint8_t>(v);
        p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    p += 2ull * mdec.input_count;
    if (mdec.output_size > 0) std::memcpy(p, mdec.output_buffer, mdec.output_size);
}

int mdec_snapshot_validate(const void* src_void, uint64_t length) {
    if (!src_void || length < kHeader) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(src_void);
    const uint32_t version = get_u32(src);
    if (version != 1 && version != 2) return 0;
    const uint32_t input_count = get_u32(src + kOffInputCount);
    const uint32_t expected = get_u32(src + kOffCounters + 4);
    const uint32_t output_size = get_u32(src + kOffOutputSize);
    const uint32_t output_pos = get_u32(src + kOffCounters + 4 * 11);
    if (input_count > kMaxSnapInputCount || expected > kMaxSnapExpected) return 0;
    if (output_size > kMaxSnapOutputSize || output_size < output_pos) return 0;
    return length - kHeader >= 2ull * input_count + output_size ? 1 : 0;
}

int mdec_snapshot_read(const void* src_void, uint64_t length) {
    psx_devices_note_change();
    if (!mdec_snapshot_validate(src_void, length)) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(src_void);
    const uint32_t version = get_u32(src);
    const uint32_t input_count = get_u32(src + kOffInputCount);
    const uint32_t expected = get_u32(src + kOffCounters + 4);
    const uint32_t output_size = get_u32(src + kOffOutputSize);

    // Room first, so a failed allocation leaves every field as it was.
    uint32_t input_need = expected > input_count ? expected : input_count;
    if (input_need == 0) input_need = 1;
    if (!mdec_grow_input(input_need)) return 0;
    if (!mdec_grow_output(output_size > 0 ? output_size : 1)) return 0;

    for (int i = 0; i < 12; ++i) *counter_fields(mdec, i) = get_u32(src + kOffCounters + 4 * i);
    for (int i = 0; i < 8; ++i) *flag_fields(mdec, i) = src[kOffFlags + i];
    std::memcpy(mdec.luma_quant, src + kOffLuma, 64);
    std::memcpy(mdec.chroma_quant, src + kOffChroma, 64);
    for (int i = 0; i < 64; ++i)
        mdec.idct_scale[i] =
            static_cast<int16_t>(src[kOffScale + 2 * i] | src[kOffScale + 2 * i + 1] << 8);
    mdec.input_count = input_count;
    mdec.output_size = output_size;
    const int64_t age = static_cast<int64_t>(get_u64(src + kOffColorAge));

    const uint8_t* p = src + kHeader;
    for (uint32_t i = 0; i < input_count; ++i)
        mdec.input_buffer[i] = static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8);
    p += 2ull * input_count;
    if (output_size > 0) std::memcpy(mdec.output_buffer, p, output_size);

    // The age is relative, so the restored decoder reports the same age at the
    // cycle it is restored to. Version 1 wrote 1000 for "none".
    const uint64_t now = psx_cycle_count;
    const uint64_t age_u = static_cast<uint64_t>(age);
    if (age == -1 || (version == 1 && age == 1000) || now < age_u)
        mdec_last_color_decode_cycle = kMdecNoColorDecode;
    else
        mdec_last_color_decode_cycle = now - age_u;
    return 1;
}

}  // extern "C"
