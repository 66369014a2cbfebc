// The decoder's one state record, shared by the command side (mdec.cpp) and
// the transfer/snapshot side (mdec_transfer.cpp). Emulation thread only.
#pragma once

#include <cstdint>

struct MdecState {
    uint32_t command;
    uint32_t expected_halfwords;
    uint32_t input_count;
    int16_t* input_buffer;    // owned, grown on demand, never shrunk
    uint32_t input_capacity;  // halfwords
    uint8_t* output_buffer;   // owned, grown on demand, never shrunk
    uint32_t output_size;
    uint32_t output_pos;
    uint32_t output_capacity;  // bytes
    uint8_t luma_quant[64];    // zigzag order
    uint8_t chroma_quant[64];  // zigzag order
    int16_t idct_scale[64];    // uploaded table transposed, each entry >> 3
    uint8_t output_bit15;
    uint8_t output_signed;
    uint8_t output_depth;  // 0 = 4-bit, 1 = 8-bit, 2 = 24-bit, 3 = 15-bit
    uint8_t current_block;
    uint8_t busy;
    uint8_t input_full;
    uint8_t enable_dma_in;
    uint8_t enable_dma_out;
    uint32_t last_status;
    uint32_t decode_macroblocks;
    uint32_t decode_blocks;
    uint32_t decode_stop_reason;
    uint32_t decode_input_pos;
    uint32_t decode_input_end;
    uint32_t dma_in_words;
    uint32_t dma_out_words;
    uint32_t dma_read_underflows;
};

extern MdecState mdec;
extern uint32_t g_mdec_decode_count;
// psx_cycle_count at the end of the last colour decode; kMdecNoColorDecode when none.
extern uint64_t mdec_last_color_decode_cycle;
inline constexpr uint64_t kMdecNoColorDecode = static_cast<uint64_t>(-1000);

// Grow a buffer to hold at least `need` elements: from 256 halfwords (input)
// or 4096 bytes (output), or the current capacity, doubling, so a steady
// movie allocates nothing per frame. New space is zeroed so stale reads are
// deterministic. Returns false, leaving buffer and capacity as they were, when
// the memory cannot be had.
bool mdec_grow_input(uint32_t need);
bool mdec_grow_output(uint32_t need);

// The data-port write: a command word or a parameter word.
void mdec_data_write(uint32_t word);
// The output-word read of the data port: the next little-endian word (a short
// last word zero-filled), or 0 and an underflow count when nothing is pending.
uint32_t mdec_output_read_word();

inline bool mdec_output_pending() { return mdec.output_pos < mdec.output_size; }

// The event ring for the debug server (lives with the diagnostics): record
// one event of kind MDEC_EV_* with the decoder's state; clear the ring.
void mdec_trace_record(uint32_t kind, uint32_t value);
void mdec_trace_reset();

// The decode's arithmetic (mdec_math.cpp), exposed for the start-up
// self-test and the tests.
namespace Tamarind::mdec_detail {

// Reads one block's dequantised coefficients (storage order) from in[p..end)
// with quantisation table q_table, advancing p. False when the input runs out
// before the block's DC word. `ac_nonzero` tells whether the DC-only IDCT applies.
bool decode_coefficients(const uint8_t* q_table, const int16_t* in, uint32_t end, uint32_t& p,
                         int16_t coeffs[64], bool& ac_nonzero);

// Plain two-pass inverse DCT of one coefficient block into 64 samples.
void idct_plain(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]);
// The fast form the decoder uses: the DC-only form when ac_nonzero is false
// (every coefficient but the first is 0), else the full form.
void idct_block(const int16_t coeffs[64], bool ac_nonzero, const int16_t scale[64], int8_t out[64]);
// idct_block with the DC-only test made here.
void idct_fast(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]);

// The six blocks of a colour macroblock, as samples in raster order.
struct MacroblockSamples {
    alignas(16) int8_t cr[64];
    alignas(16) int8_t cb[64];
    alignas(16) int8_t y[4][64];  // top left, top right, bottom left, bottom right
};

struct OutputFormat {
    bool depth24;    // else 15-bit
    bool is_signed;  // samples as signed values, not offset by 128
    bool bit15;      // 15-bit pixels with bit 15 set
};

// One pixel of the colour conversion: R, G, B each in -128..127.
void yuv_to_rgb(int y, int cr, int cb, int rgb[3]);
// A 16x16 macroblock in raster order: 768 bytes (24-bit) or 512 (15-bit).
void convert_macroblock_plain(const MacroblockSamples& mb, OutputFormat f, uint8_t* dst);
void convert_macroblock(const MacroblockSamples& mb, OutputFormat f, uint8_t* dst);

// Compare the fast forms with the plain ones over fixed pseudo-random input;
// each returns the first disagreeing case, -1 when all agree.
int self_test_idct();
int self_test_convert();

}  // namespace Tamarind::mdec_detail
