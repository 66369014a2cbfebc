// The movie decoder: run-length coded, quantised DCT blocks in, pixels out.
//
// The model is untimed: a command runs completely when its last parameter
// halfword arrives, and its whole output then waits in a buffer that reads
// drain word by word. Pacing belongs to the DMA controller.
#include "runtime/mdec/mdec.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "runtime/core/fatal.h"
#include "psx_cycles.h"
#include "runtime/mdec/mdec_state.h"

MdecState mdec;
uint32_t g_mdec_decode_count;
uint64_t mdec_last_color_decode_cycle = kMdecNoColorDecode;

namespace {

// A hundredth of a second of guest time and half of it: the steps of the
// window in which a colour decode still counts as a playing movie.
constexpr uint64_t kStepCycles = 338688;
constexpr uint64_t kHalfStepCycles = 169344;

// Storage position of the coefficient with zigzag index z: the JPEG scan
// transposed, so storage position 8k + j holds horizontal frequency k and
// vertical frequency j.
constexpr std::array<uint8_t, 64> make_zigzag_to_linear() {
    constexpr uint8_t jpeg_scan[64] = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
        30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    std::array<uint8_t, 64> t{};
    for (int z = 0; z < 64; ++z) {
        const int row = jpeg_scan[z] / 8;
        const int col = jpeg_scan[z] % 8;
        t[z] = static_cast<uint8_t>(8 * col + row);
    }
    return t;
}
constexpr std::array<uint8_t, 64> zigzag_to_linear = make_zigzag_to_linear();

constexpr uint16_t kEndCode = 0xFE00;
constexpr uint32_t kInitialInputCapacity = 256;    // halfwords
constexpr uint32_t kInitialOutputCapacity = 4096;  // bytes

inline int sext10(uint32_t v) { return static_cast<int32_t>(v << 22) >> 22; }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Dequantised coefficient: 16 x the product, moved 8 towards zero (by the
// level's sign) for a non-zero level, clamped to 15 bits.
inline int16_t dequant(int level, int scaled_product) {
    int v = 16 * scaled_product;
    if (level > 0) v -= 8;
    if (level < 0) v += 8;
    return static_cast<int16_t>(clamp(v, -16384, 16383));
}

// ---- Decode --------------------------------------------------------------

void decode_block_samples(const int16_t coeffs[64], bool ac_nonzero, int8_t out[64]) {
    Tamarind::mdec_detail::idct_block(coeffs, ac_nonzero, mdec.idct_scale, out);
}

inline uint8_t byte_out(int v, bool is_signed) { return static_cast<uint8_t>(is_signed ? v : v + 128); }

// Room for n more output bytes; false drops the unit (counters still advance).
uint8_t* reserve_output(uint32_t n) {
    if (!mdec_grow_output(mdec.output_size + n)) return nullptr;
    uint8_t* dst = mdec.output_buffer + mdec.output_size;
    mdec.output_size += n;
    return dst;
}

void decode_monochrome(const int16_t* in, uint32_t end, uint32_t& p) {
    const bool is_signed = mdec.output_signed != 0;
    const bool four_bit = (mdec.output_depth & 3) == 0;
    int16_t coeffs[64];
    int8_t v[64];
    do {
        bool ac_nonzero = false;
        if (!Tamarind::mdec_detail::decode_coefficients(mdec.luma_quant, in, end, p, coeffs, ac_nonzero)) break;
        decode_block_samples(coeffs, ac_nonzero, v);
        if (uint8_t* dst = reserve_output(four_bit ? 32 : 64)) {
            if (four_bit) {
                const uint8_t flip = is_signed ? 0x88 : 0;
                for (int i = 0; i < 64; i += 2) {
                    int lo = (v[i] + 136) >> 4;
                    int hi = (v[i + 1] + 136) >> 4;
                    if (lo > 15) lo = 15;
                    if (hi > 15) hi = 15;
                    dst[i / 2] = static_cast<uint8_t>((lo | hi << 4) ^ flip);
                }
            } else {
                for (int i = 0; i < 64; ++i) dst[i] = byte_out(v[i], is_signed);
            }
        }
        ++mdec.decode_macroblocks;
    } while (p < end);
    mdec.decode_stop_reason = 1;
}

void decode_colour(const int16_t* in, uint32_t end, uint32_t& p) {
    const Tamarind::mdec_detail::OutputFormat format{(mdec.output_depth & 3) == 2, mdec.output_signed != 0,
                                           mdec.output_bit15 != 0};
    const uint32_t mb_bytes = format.depth24 ? 768 : 512;
    Tamarind::mdec_detail::MacroblockSamples mb;
    int8_t* blocks[6] = {mb.cr, mb.cb, mb.y[0], mb.y[1], mb.y[2], mb.y[3]};
    int16_t coeffs[64];
    mdec.decode_stop_reason = 1;
    while (p < end) {
        bool complete = true;
        for (int b = 0; b < 6; ++b) {
            const uint8_t* q = b < 2 ? mdec.chroma_quant : mdec.luma_quant;
            bool ac_nonzero = false;
            if (!Tamarind::mdec_detail::decode_coefficients(q, in, end, p, coeffs, ac_nonzero)) {
                mdec.decode_stop_reason = 2 + static_cast<uint32_t>(b);
                complete = false;
                break;
            }
            decode_block_samples(coeffs, ac_nonzero, blocks[b]);
        }
        if (!complete) break;
        if (uint8_t* dst = reserve_output(mb_bytes)) Tamarind::mdec_detail::convert_macroblock(mb, format, dst);
        ++mdec.decode_macroblocks;
    }
    mdec_last_color_decode_cycle = psx_cycle_count;
}

void run_decode() {
    ++g_mdec_decode_count;
    mdec.output_size = mdec.output_pos = 0;
    mdec.decode_macroblocks = mdec.decode_blocks = 0;
    mdec.decode_stop_reason = mdec.decode_input_pos = 0;
    mdec.decode_input_end = mdec.input_count;
    mdec.dma_out_words = mdec.dma_read_underflows = 0;
    uint32_t p = 0;
    if ((mdec.output_depth & 3) < 2)
        decode_monochrome(mdec.input_buffer, mdec.input_count, p);
    else
        decode_colour(mdec.input_buffer, mdec.input_count, p);
    mdec.decode_input_pos = p;
    mdec_trace_record(MDEC_EV_DECODE_DONE, mdec.output_size);
}

uint8_t param_byte(uint32_t i) {
    const uint16_t h = static_cast<uint16_t>(mdec.input_buffer[i / 2]);
    return static_cast<uint8_t>(i & 1 ? h >> 8 : h);
}

void execute_command() {
    switch (mdec.command >> 29) {
    case 1:
        run_decode();
        break;
    case 2:
        for (uint32_t i = 0; i < 64; ++i) mdec.luma_quant[i] = param_byte(i);
        if (mdec.command & 1) {
            for (uint32_t i = 0; i < 64; ++i) mdec.chroma_quant[i] = param_byte(64 + i);
        } else {
            std::memcpy(mdec.chroma_quant, mdec.luma_quant, 64);
        }
        break;
    case 3:
        // Stored transposed and divided by 8 (rounding towards minus infinity).
        for (uint32_t i = 0; i < 64; ++i)
            mdec.idct_scale[8 * (i % 8) + i / 8] = static_cast<int16_t>(mdec.input_buffer[i] >> 3);
        break;
    default:
        break;
    }
    mdec.expected_halfwords = mdec.input_count = 0;
    mdec.busy = 0;
    mdec.input_full = 0;
    mdec_trace_record(MDEC_EV_CMD_DONE, mdec.command);
}

// Append one parameter halfword; runs the command when it was the last.
void append_halfword(uint16_t half) {
    mdec.input_buffer[mdec.input_count++] = static_cast<int16_t>(half);
    if (mdec.input_count == mdec.expected_halfwords) execute_command();
}

void drop_command() {
    mdec.expected_halfwords = mdec.input_count = 0;
    mdec.busy = 0;
}

void begin_command(uint32_t word) {
    mdec.command = word;
    mdec.input_full = 0;
    mdec.input_count = 0;
    mdec.output_bit15 = (word >> 25) & 1;
    mdec.output_signed = (word >> 26) & 1;
    mdec.output_depth = (word >> 27) & 3;
    mdec.current_block = 4;
    mdec.busy = 1;
    mdec_trace_record(MDEC_EV_CMD_BEGIN, word);

    switch (word >> 29) {
    case 1:
        mdec.expected_halfwords = 2 * (word & 0xFFFF);
        break;
    case 2:
        mdec.expected_halfwords = (word & 1) ? 64 : 32;
        break;
    case 3:
        mdec.expected_halfwords = 64;
        break;
    default:
        mdec.expected_halfwords = 0;
        break;
    }
    if (mdec.expected_halfwords == 0) {
        drop_command();
        return;
    }
    // Without room for the parameters the command is dropped and the words
    // that follow are taken as command words.
    if (!mdec_grow_input(mdec.expected_halfwords)) drop_command();
}

template <typename T>
bool grow_buffer(T*& buffer, uint32_t& capacity, uint32_t need, uint32_t initial) {
    if (capacity >= need) return true;
    uint64_t cap = capacity ? capacity : initial;
    while (cap < need) cap *= 2;
    if (cap > 0xFFFFFFFFu) return false;
    void* grown = std::realloc(buffer, cap * sizeof(T));
    if (!grown) return false;
    T* typed = static_cast<T*>(grown);
    std::memset(typed + capacity, 0, (cap - capacity) * sizeof(T));
    buffer = typed;
    capacity = static_cast<uint32_t>(cap);
    return true;
}

uint32_t read_status() {
    uint32_t status;
    if (mdec.busy && mdec.input_count < mdec.expected_halfwords)
        status = (((mdec.expected_halfwords - mdec.input_count + 1) >> 1) - 1) & 0xFFFFu;
    else
        status = 0xFFFFu;
    status |= static_cast<uint32_t>(mdec.current_block & 7) << 16;
    status |= static_cast<uint32_t>(mdec.output_bit15 & 1) << 23;
    status |= static_cast<uint32_t>(mdec.output_signed & 1) << 24;
    status |= static_cast<uint32_t>(mdec.output_depth & 3) << 25;

    if (mdec_output_pending()) {
        status |= 1u << 30;
        if (mdec.enable_dma_out) status |= 1u << 27;
        if (mdec.busy || mdec.output_size - mdec.output_pos > 128) status |= 1u << 29;
    } else if (mdec.busy && mdec.input_count < mdec.expected_halfwords) {
        status |= 1u << 29 | 1u << 31;
        if (mdec.enable_dma_in) status |= 1u << 28;
    } else if (mdec.busy) {
        status |= 1u << 29 | 1u << 30 | 1u << 31;
    } else {
        status |= 1u << 31;
        if (mdec.enable_dma_in) status |= 1u << 28;
    }
    mdec.last_status = status;
    return status;
}

void write_control(uint32_t value) {
    if (value & 0x80000000u) {
        // Reset: tables and buffers survive, everything else starts over.
        MdecState kept = mdec;
        mdec = MdecState{};
        mdec.input_buffer = kept.input_buffer;
        mdec.input_capacity = kept.input_capacity;
        mdec.output_buffer = kept.output_buffer;
        mdec.output_capacity = kept.output_capacity;
        std::memcpy(mdec.luma_quant, kept.luma_quant, 64);
        std::memcpy(mdec.chroma_quant, kept.chroma_quant, 64);
        std::memcpy(mdec.idct_scale, kept.idct_scale, sizeof mdec.idct_scale);
        mdec.output_depth = 3;
        mdec.current_block = 4;
        mdec_trace_record(MDEC_EV_RESET, value);
    }
    mdec.enable_dma_out = (value >> 29) & 1;
    mdec.enable_dma_in = (value >> 30) & 1;
    mdec_trace_record(MDEC_EV_CTRL_WRITE, value);
}

}  // namespace

namespace Tamarind::mdec_detail {

// Reads one block's coefficients from the input at p. Returns false when the
// input runs out before the block's DC word. `ac_nonzero` tells the IDCT
// whether the DC-only form applies.
bool decode_coefficients(const uint8_t* q_table, const int16_t* in, uint32_t end, uint32_t& p,
                         int16_t coeffs[64], bool& ac_nonzero) {
    uint32_t dc = 0;
    for (;;) {
        if (p >= end) return false;
        dc = static_cast<uint16_t>(in[p++]);
        if (dc != kEndCode) break;
    }
    ++mdec.decode_blocks;
    std::memset(coeffs, 0, 64 * sizeof(int16_t));
    ac_nonzero = false;

    const int qs = static_cast<int>(dc >> 10);
    const int c = sext10(dc);
    const int q0 = q_table[0];
    coeffs[0] = q0 == 0 ? static_cast<int16_t>(32 * c) : dequant(c, c * q0);

    uint32_t z = 0;
    while (p < end) {
        const uint32_t h = static_cast<uint16_t>(in[p++]);
        if (h == kEndCode) break;
        z += (h >> 10) + 1;
        if (z > 63) break;
        const int q = q_table[z] * qs;
        const int a = sext10(h);
        const int16_t v = q == 0 ? static_cast<int16_t>(32 * a) : dequant(a, (a * q) >> 3);
        coeffs[zigzag_to_linear[z]] = v;
        ac_nonzero |= v != 0;
        if (z == 63) break;
    }
    return true;
}

}  // namespace Tamarind::mdec_detail

bool mdec_grow_input(uint32_t need) {
    return grow_buffer(mdec.input_buffer, mdec.input_capacity, need, kInitialInputCapacity);
}

bool mdec_grow_output(uint32_t need) {
    return grow_buffer(mdec.output_buffer, mdec.output_capacity, need, kInitialOutputCapacity);
}

void mdec_data_write(uint32_t word) {
    if (mdec.busy && mdec.input_count < mdec.expected_halfwords) {
        append_halfword(static_cast<uint16_t>(word));
        if (mdec.busy && mdec.input_count < mdec.expected_halfwords)
            append_halfword(static_cast<uint16_t>(word >> 16));
        return;
    }
    begin_command(word);
}

uint32_t mdec_output_read_word() {
    ++mdec.dma_out_words;
    if (!mdec_output_pending()) {
        ++mdec.dma_read_underflows;
        mdec.output_size = mdec.output_pos = 0;
        mdec_trace_record(MDEC_EV_READ_UNDERFLOW, mdec.dma_read_underflows);
        return 0;
    }
    const uint32_t take = mdec.output_size - mdec.output_pos < 4 ? mdec.output_size - mdec.output_pos : 4;
    uint32_t word = 0;
    for (uint32_t i = 0; i < take; ++i)
        word |= static_cast<uint32_t>(mdec.output_buffer[mdec.output_pos + i]) << (8 * i);
    mdec.output_pos += take;
    if (mdec.output_pos >= mdec.output_size) {
        const uint32_t drained = mdec.output_size;
        mdec.output_size = mdec.output_pos = 0;
        mdec_trace_record(MDEC_EV_OUTPUT_DRAINED, drained);
    }
    return word;
}

extern "C" {

void mdec_init(void) {
    psx_devices_note_change();
    std::free(mdec.input_buffer);
    std::free(mdec.output_buffer);
    mdec = MdecState{};
    mdec_trace_reset();
    mdec_last_color_decode_cycle = kMdecNoColorDecode;
    std::memset(mdec.luma_quant, 1, 64);
    std::memset(mdec.chroma_quant, 1, 64);
    mdec.output_depth = 3;
    mdec.current_block = 4;
    // The fast arithmetic must agree with the plain form bit for bit; a build
    // where it does not would decode every movie wrongly. A property of the
    // build, so checked once per process (every machine reset starts here).
    static bool s_arithmetic_checked = false;
    if (s_arithmetic_checked) return;
    if (Tamarind::mdec_detail::self_test_idct() >= 0) psx_fatal_halt("MDEC self-test: fast IDCT disagrees with the plain form");
    if (Tamarind::mdec_detail::self_test_convert() >= 0)
        psx_fatal_halt("MDEC self-test: fast colour conversion disagrees with the plain form");
    s_arithmetic_checked = true;
}

void mdec_write(uint32_t address, uint32_t value) {
    psx_devices_note_change();
    if ((address & 7) == 0)
        mdec_data_write(value);
    else
        write_control(value);
}

uint32_t mdec_read(uint32_t address) {
    psx_devices_note_change();
    return (address & 7) == 0 ? mdec_output_read_word() : read_status();
}

uint32_t mdec_get_decode_count(void) { return g_mdec_decode_count; }

bool mdec_recently_active(uint32_t n) {
    const uint64_t now = psx_cycle_count;
    if (now < mdec_last_color_decode_cycle) return false;
    return now - mdec_last_color_decode_cycle <= static_cast<uint64_t>(n) * kStepCycles + kHalfStepCycles;
}

int64_t mdec_color_age_cycles(void) {
    if (mdec_last_color_decode_cycle == kMdecNoColorDecode || psx_cycle_count < mdec_last_color_decode_cycle)
        return -1;
    return static_cast<int64_t>(psx_cycle_count - mdec_last_color_decode_cycle);
}

}  // extern "C"
