// Commands, block decoding, output formats and status of the movie decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "mdec_test_support.h"
#include "psx_cycles.h"
#include "runtime/mdec/mdec.h"
#include "runtime/mdec/mdec_state.h"

namespace {

using namespace Tamarind::test::mdec;

constexpr uint16_t kEnd = 0xFE00;

// A DC word: quantiser scale in bits 10-15, level in bits 0-9.
constexpr uint16_t dc_word(int qs, int level) {
    return static_cast<uint16_t>(qs << 10 | (level & 0x3FF));
}
// An AC word: run of zeros in bits 10-15, level in bits 0-9.
constexpr uint16_t ac_word(int run, int level) {
    return static_cast<uint16_t>(run << 10 | (level & 0x3FF));
}

class MdecDecodeTest : public DecoderTest {
protected:
    void SetUp() override {
        psx_cycle_count = 1000000;
        DecoderTest::SetUp();
    }
    // Coefficients of the single block in `halves`, decoded with table q.
    static std::vector<int16_t> coefficients(const std::vector<uint16_t>& halves, const uint8_t* q,
                                             uint32_t* consumed = nullptr) {
        std::vector<int16_t> in(halves.begin(), halves.end());
        std::vector<int16_t> c(64);
        uint32_t p = 0;
        bool ac = false;
        EXPECT_TRUE(Tamarind::mdec_detail::decode_coefficients(q, in.data(), static_cast<uint32_t>(in.size()), p,
                                                     c.data(), ac));
        if (consumed) *consumed = p;
        return c;
    }
    // The DC level whose DC-only block decodes to the constant sample v with
    // the uploaded tables (a luminance Q[0] of 4 reaches every sample).
    static int level_for_sample(int v) {
        for (int level = -512; level < 512; ++level) {
            const std::vector<int16_t> c = coefficients({dc_word(0, level), kEnd}, mdec.luma_quant);
            int8_t out[64];
            Tamarind::mdec_detail::idct_plain(c.data(), mdec.idct_scale, out);
            if (out[0] == v) return level;
        }
        ADD_FAILURE() << "no DC level gives sample " << v;
        return 0;
    }
};

TEST_F(MdecDecodeTest, StatusAfterInitAndDmaEnable) {
    mdec_init();
    EXPECT_EQ(mdec_read(kCtrl), 0x8604FFFFu);
    mdec_write(kCtrl, 0x40000000u);
    EXPECT_EQ(mdec_read(kCtrl), 0x9604FFFFu);
}

TEST_F(MdecDecodeTest, DecodeWithZeroWordsDoesNothing) {
    const uint32_t before = mdec_get_decode_count();
    mdec_write(kData, decode_cmd(2, true, true, 0));
    EXPECT_EQ(mdec_get_decode_count(), before);
    EXPECT_EQ(mdec.busy, 0);
    // The format flags stay latched; the next word is a command again.
    EXPECT_EQ(mdec_read(kCtrl) & 0x0780FFFFu, 0x0580FFFFu);
    mdec_write(kData, 0x60000000u);
    EXPECT_EQ(mdec.expected_halfwords, 64u);
}

TEST_F(MdecDecodeTest, UnknownCommandsLeaveTheDecoderIdle) {
    for (uint32_t cmd : {0x00000005u, 0x80000003u, 0xE0000001u}) {
        mdec_write(kData, cmd);
        EXPECT_EQ(mdec.busy, 0) << std::hex << cmd;
        EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 0xFFFFu);
    }
}

TEST_F(MdecDecodeTest, QuantTablesOneOrBoth) {
    std::vector<uint32_t> words(32);
    for (uint32_t i = 0; i < 32; ++i) words[i] = (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24;
    send(0x40000001u, words);  // both: bytes 0..63 luma, 64..127 chroma
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec.luma_quant[i], i);
        EXPECT_EQ(mdec.chroma_quant[i], 64 + i);
    }
    send(0x40000000u, std::vector<uint32_t>(16, 0x05050505u));  // luma only: copied to chroma
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec.luma_quant[i], 5);
        EXPECT_EQ(mdec.chroma_quant[i], 5);
    }
    EXPECT_EQ(mdec.busy, 0);
}

TEST_F(MdecDecodeTest, ScaleTableIsStoredTransposedAndDividedByEight) {
    std::vector<uint16_t> t(64);
    for (int i = 0; i < 64; ++i) t[i] = static_cast<uint16_t>(8 * i);
    t[1] = static_cast<uint16_t>(-1);  // -1 >> 3 stays -1
    t[2] = 7;                          // 7 >> 3 is 0
    t[3] = static_cast<uint16_t>(-9);  // rounds towards minus infinity: -2
    send(0x60000000u, pack_halfwords(t));
    EXPECT_EQ(mdec.idct_scale[8 * 1 + 0], -1);
    EXPECT_EQ(mdec.idct_scale[8 * 2 + 0], 0);
    EXPECT_EQ(mdec.idct_scale[8 * 3 + 0], -2);
    EXPECT_EQ(mdec.idct_scale[8 * 0 + 1], 8);   // uploaded entry 8 (row 1, col 0)
    EXPECT_EQ(mdec.idct_scale[8 * 5 + 7], 61);  // uploaded entry 61 (row 7, col 5)
}

TEST_F(MdecDecodeTest, DequantisationTable) {
    struct Case {
        const char* what;
        uint8_t q0, q5;
        std::vector<uint16_t> in;
        int position;
        int16_t value;
    };
    const Case cases[] = {
        {"DC with Q[0] = 1", 1, 1, {dc_word(1, 1), kEnd}, 0, 8},
        {"DC with Q[0] = 0", 0, 1, {dc_word(1, 1), kEnd}, 0, 32},
        {"negative DC moves up", 2, 1, {dc_word(0, -3), kEnd}, 0, -96 + 8},
        {"DC ignores the quantiser scale", 3, 1, {dc_word(63, 2), kEnd}, 0, 96 - 8},
        {"DC clamps high", 255, 1, {dc_word(0, 511), kEnd}, 0, 16383},
        {"DC clamps low", 255, 1, {dc_word(0, -512), kEnd}, 0, -16384},
        // z = 5 sits at storage position 8 x column + row of the JPEG scan: 16.
        {"AC scaled by Q[z] x qs", 1, 3, {dc_word(2, 0), ac_word(4, 5), kEnd}, 16, 16 * ((5 * 6) >> 3) - 8},
        {"negative AC", 1, 3, {dc_word(2, 0), ac_word(4, -5), kEnd}, 16, 16 * ((-5 * 6) >> 3) + 8},
        {"AC with q = 0", 1, 0, {dc_word(2, 0), ac_word(4, -7), kEnd}, 16, -224},
        {"AC with qs = 0", 1, 9, {dc_word(0, 0), ac_word(4, 7), kEnd}, 16, 224},
        {"AC clamps", 1, 255, {dc_word(63, 0), ac_word(4, 511), kEnd}, 16, 16383},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> q(64, 1);
        q[0] = c.q0;
        q[5] = c.q5;
        const std::vector<int16_t> coeffs = coefficients(c.in, q.data());
        EXPECT_EQ(coeffs[c.position], c.value) << c.what;
    }
}

TEST_F(MdecDecodeTest, RunLengthEdges) {
    std::vector<uint8_t> q(64, 1);
    uint32_t used = 0;
    // A run that lands exactly on index 63 stores there and ends the block
    // without consuming the end code.
    std::vector<int16_t> c = coefficients({dc_word(1, 0), ac_word(62, 4), kEnd}, q.data(), &used);
    EXPECT_EQ(c[63], 16 * ((4 * 1) >> 3) - 8);
    EXPECT_EQ(used, 2u);
    // A run past 63 is consumed and stores nothing.
    c = coefficients({dc_word(1, 0), ac_word(10, 4), ac_word(60, 9), dc_word(1, 1)}, q.data(), &used);
    EXPECT_EQ(used, 3u);
    int nonzero = 0;
    for (int i = 1; i < 64; ++i) nonzero += c[i] != 0;
    EXPECT_EQ(nonzero, 1);
    // End codes before the DC word are skipped; a missing end code is fine.
    c = coefficients({kEnd, kEnd, dc_word(1, 2), ac_word(0, 1)}, q.data(), &used);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(c[0], 24);
    // z = 1 is storage position 8; (1 x 1) >> 3 is 0, moved 8 by the level's sign.
    EXPECT_EQ(c[8], -8);
}

TEST_F(MdecDecodeTest, BlockAfterExactIndex63SkipsTheEndCode) {
    upload_tables(flat_quant(1), standard_scale());
    const std::vector<uint16_t> in = {dc_word(1, 10), ac_word(62, 4), kEnd, dc_word(1, 20), kEnd};
    const std::vector<uint8_t> out = decode(1, false, false, in);
    EXPECT_EQ(out.size(), 128u);
    EXPECT_EQ(mdec.decode_blocks, 2u);
    EXPECT_EQ(mdec.decode_input_pos, 6u);  // the padding end code of the last word too
}

TEST_F(MdecDecodeTest, MonochromeCountersAndInputOfEndCodesOnly) {
    upload_tables(flat_quant(1), standard_scale());
    decode(1, false, false, {dc_word(1, 10), kEnd, dc_word(1, 20), kEnd, kEnd, kEnd});
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_blocks, 2u);
    EXPECT_EQ(st.decode_macroblocks, 2u);
    EXPECT_EQ(st.decode_stop_reason, 1u);
    EXPECT_EQ(st.decode_input_pos, 6u);
    EXPECT_EQ(st.decode_input_end, 6u);

    EXPECT_TRUE(decode(0, false, false, {kEnd, kEnd}).empty());
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.decode_blocks, 0u);
    EXPECT_EQ(st.decode_stop_reason, 1u);
}

TEST_F(MdecDecodeTest, ColourStopsWhereTheInputRunsOut) {
    upload_tables(flat_quant(1), standard_scale());
    const std::vector<uint16_t> mb = {dc_word(1, 1), kEnd, dc_word(1, 2), kEnd, dc_word(1, 3), kEnd,
                                      dc_word(1, 4), kEnd, dc_word(1, 5), kEnd, dc_word(1, 6), kEnd};
    for (uint32_t blocks = 0; blocks < 6; ++blocks) {
        std::vector<uint16_t> in = mb;
        in.insert(in.end(), mb.begin(), mb.begin() + 2 * blocks);
        if (blocks == 0) in.push_back(kEnd);  // input that ends before the next Cr
        const std::vector<uint8_t> out = decode(3, false, false, in);
        EXPECT_EQ(out.size(), 512u) << blocks << " blocks of the second macroblock";
        EXPECT_EQ(mdec.decode_stop_reason, 2 + blocks);
        EXPECT_EQ(mdec.decode_macroblocks, 1u);
    }
}

TEST_F(MdecDecodeTest, BeforeAnyScaleTableEverySampleIsZero) {
    const std::vector<uint8_t> out = decode(1, false, false, {dc_word(5, 100), ac_word(0, 50), kEnd});
    EXPECT_EQ(out, std::vector<uint8_t>(64, 128));
}

TEST_F(MdecDecodeTest, FastArithmeticMatchesThePlainForms) {
    EXPECT_EQ(Tamarind::mdec_detail::self_test_idct(), -1);
    EXPECT_EQ(Tamarind::mdec_detail::self_test_convert(), -1);
    upload_tables(flat_quant(1), standard_scale());
    for (int level : {-512, -100, -1, 0, 1, 77, 511}) {
        int16_t coeffs[64] = {};
        coeffs[0] = static_cast<int16_t>(level * 16);
        coeffs[8 * 3 + 2] = static_cast<int16_t>(level == 0 ? 0 : 900);  // one non-zero row only
        int8_t plain[64], fast[64];
        Tamarind::mdec_detail::idct_plain(coeffs, mdec.idct_scale, plain);
        Tamarind::mdec_detail::idct_fast(coeffs, mdec.idct_scale, fast);
        EXPECT_EQ(std::memcmp(plain, fast, 64), 0) << level;
        // Only the high rows hold coefficients: the low half is skipped.
        std::memset(coeffs, 0, sizeof coeffs);
        coeffs[8 * 6 + 1] = static_cast<int16_t>(level * 16);
        coeffs[8 * 4] = static_cast<int16_t>(level == 0 ? 0 : -700);
        Tamarind::mdec_detail::idct_plain(coeffs, mdec.idct_scale, plain);
        Tamarind::mdec_detail::idct_fast(coeffs, mdec.idct_scale, fast);
        EXPECT_EQ(std::memcmp(plain, fast, 64), 0) << "high rows only, " << level;
    }
}

// The vector transform skips a half of the coefficient rows only when all
// four of its rows are zero: a coefficient anywhere, alone in its half or
// beside one in the other half, reaches the pixels as in the plain form.
TEST_F(MdecDecodeTest, EveryCoefficientAloneInItsHalfReachesThePixels) {
    upload_tables(flat_quant(1), standard_scale());
    for (int pos = 1; pos < 64; ++pos) {
        for (int16_t value : {int16_t{-16384}, int16_t{-3}, int16_t{5}, int16_t{16383}}) {
            for (int other : {-1, 0, 8 * ((pos / 8 + 4) % 8)}) {  // none, the DC, a row of the other half
                int16_t coeffs[64] = {};
                coeffs[pos] = value;
                if (other >= 0) coeffs[other] = 700;
                int8_t plain[64], fast[64];
                Tamarind::mdec_detail::idct_plain(coeffs, mdec.idct_scale, plain);
                Tamarind::mdec_detail::idct_fast(coeffs, mdec.idct_scale, fast);
                EXPECT_EQ(std::memcmp(plain, fast, 64), 0) << "position " << pos << " = " << value << ", other " << other;
            }
        }
    }
}

TEST_F(MdecDecodeTest, FourBitExtremesAndSignedNibbles) {
    upload_tables(flat_quant(4), standard_scale());
    const int hi = level_for_sample(127), lo = level_for_sample(-128);
    const std::vector<uint16_t> in = {dc_word(0, hi), kEnd, dc_word(0, lo), kEnd};
    std::vector<uint8_t> out = decode(0, false, false, in);
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[32], 0x00);
    out = decode(0, true, false, in);
    EXPECT_EQ(out[0], 0x77);
    EXPECT_EQ(out[32], 0x88);
}

// R + 128 of 252 and 251 both give 31 (capped); 243 gives 30. With zero
// chroma R = G = B = Y.
TEST_F(MdecDecodeTest, FifteenBitRoundingAndCap) {
    upload_tables(flat_quant(4), standard_scale());
    struct Case {
        int luma;
        uint16_t unsigned_pixel;
    } const cases[] = {{124, 0x7FFF}, {123, 0x7FFF}, {115, 0x7BDE}, {-128, 0x0000}, {-125, 0x0000}, {-124, 0x0421}};
    for (const Case& c : cases) {
        const int level = level_for_sample(c.luma);
        std::vector<uint16_t> in = {dc_word(0, 0), kEnd, dc_word(0, 0), kEnd};
        for (int i = 0; i < 4; ++i) in.insert(in.end(), {dc_word(0, level), kEnd});
        for (bool is_signed : {false, true}) {
            for (bool bit15 : {false, true}) {
                const std::vector<uint8_t> out = decode(3, is_signed, bit15, in);
                ASSERT_EQ(out.size(), 512u);
                const uint16_t want =
                    c.unsigned_pixel ^ (is_signed ? 0x4210 : 0) ^ (bit15 ? 0x8000 : 0);
                for (size_t i = 0; i < 512; i += 2)
                    ASSERT_EQ(out[i] | out[i + 1] << 8, want) << "luma " << c.luma << " pixel " << i / 2;
            }
        }
        const std::vector<uint8_t> rgb = decode(2, false, false, in);
        ASSERT_EQ(rgb.size(), 768u);
        EXPECT_EQ(rgb, std::vector<uint8_t>(768, static_cast<uint8_t>(c.luma + 128)));
    }
}

// Independent statement of the colour arithmetic for one pixel.
void expected_rgb(int y, int cr, int cb, int out[3]) {
    auto fix = [](int v) {
        v &= 0x1FF;
        if (v & 0x100) v -= 0x200;
        return v < -128 ? -128 : (v > 127 ? 127 : v);
    };
    out[0] = fix(y + ((359 * cr + 128) >> 8));
    out[1] = fix(y + ((((-88 * cb) & ~31) + ((-183 * cr) & ~7) + 128) >> 8));
    out[2] = fix(y + ((454 * cb + 128) >> 8));
}

TEST_F(MdecDecodeTest, ColourConversionPerPixel) {
    struct Case {
        int y, cr, cb;
    } const cases[] = {{0, 0, 0}, {100, 127, -128}, {-128, -128, 127}, {127, 127, 127},
                       {-50, 33, -77}, {10, -1, 1}, {127, -128, -128}};
    for (const Case& c : cases) {
        int got[3], want[3];
        Tamarind::mdec_detail::yuv_to_rgb(c.y, c.cr, c.cb, got);
        expected_rgb(c.y, c.cr, c.cb, want);
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_EQ(got[2], want[2]);
    }
    // 9-bit wrap before the clamp: 127 + 179 = 306 wraps to -206, clamps to -128.
    int rgb[3];
    Tamarind::mdec_detail::yuv_to_rgb(127, 127, 0, rgb);
    EXPECT_EQ(rgb[0], -128);
}

// Layout of a macroblock in 24-bit output: Y1..Y4 as the four quadrants in
// raster order, each chroma sample covering 2x2 pixels.
TEST_F(MdecDecodeTest, TwentyFourBitMacroblockLayout) {
    upload_tables(flat_quant(1), standard_scale());
    const std::vector<uint16_t> cr = {dc_word(1, 40), ac_word(0, 30), ac_word(3, -20), kEnd};
    const std::vector<uint16_t> cb = {dc_word(1, -40), ac_word(1, 25), kEnd};
    std::vector<uint16_t> in = cr;
    in.insert(in.end(), cb.begin(), cb.end());
    const int luma_levels[4] = {-200, -50, 60, 210};
    for (int level : luma_levels) in.insert(in.end(), {dc_word(1, level), ac_word(2, 15), kEnd});

    // Samples of each block through the plain IDCT.
    auto samples = [&](const std::vector<uint16_t>& block, const uint8_t* q) {
        std::vector<int8_t> s(64);
        const std::vector<int16_t> c = coefficients(block, q);
        Tamarind::mdec_detail::idct_plain(c.data(), mdec.idct_scale, s.data());
        return s;
    };
    const std::vector<int8_t> scr = samples(cr, mdec.chroma_quant), scb = samples(cb, mdec.chroma_quant);
    std::vector<int8_t> sy[4];
    for (int b = 0; b < 4; ++b) sy[b] = samples({dc_word(1, luma_levels[b]), ac_word(2, 15), kEnd}, mdec.luma_quant);

    for (bool is_signed : {false, true}) {
        const std::vector<uint8_t> out = decode(2, is_signed, true, in);
        ASSERT_EQ(out.size(), 768u);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int luma = sy[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
                const int ci = (y / 2) * 8 + x / 2;
                int want[3];
                expected_rgb(luma, scr[ci], scb[ci], want);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out[(y * 16 + x) * 3 + k], static_cast<uint8_t>(is_signed ? want[k] : want[k] + 128))
                        << "y " << y << " x " << x << " component " << k;
            }
        }
    }
}

// Signed output differs from unsigned by a fixed flip in every format.
TEST_F(MdecDecodeTest, SignedOutputFlipsTheTopBitOfEveryComponent) {
    upload_tables(flat_quant(3), standard_scale());
    std::vector<uint16_t> in;
    for (int b = 0; b < 6; ++b) in.insert(in.end(), {dc_word(4, 37 * b - 100), ac_word(b, 9 - 5 * b), ac_word(7, 3), kEnd});
    struct Fmt {
        uint32_t depth;
        uint32_t flip;  // per 16-bit unit for 15-bit, per byte otherwise
    } const fmts[] = {{0, 0x88}, {1, 0x80}, {2, 0x80}, {3, 0x4210}};
    for (const Fmt& f : fmts) {
        const std::vector<uint8_t> u = decode(f.depth, false, false, in);
        const std::vector<uint8_t> s = decode(f.depth, true, false, in);
        ASSERT_EQ(u.size(), s.size());
        ASSERT_FALSE(u.empty());
        for (size_t i = 0; i < u.size(); ++i) {
            const uint8_t flip = f.depth == 3 ? static_cast<uint8_t>(f.flip >> (8 * (i % 2))) : static_cast<uint8_t>(f.flip);
            ASSERT_EQ(s[i], u[i] ^ flip) << "depth " << f.depth << " byte " << i;
        }
    }
}

TEST_F(MdecDecodeTest, OutputReadsUnderflowAndStatusWhilePending) {
    upload_tables(flat_quant(1), standard_scale());
    EXPECT_EQ(mdec_read(kData), 0u);
    EXPECT_EQ(mdec.dma_read_underflows, 1u);

    std::vector<uint16_t> in;
    for (int b = 0; b < 3; ++b) in.insert(in.end(), {dc_word(1, 50 * b), kEnd});
    const std::vector<uint32_t> words = pack_halfwords(in);
    send(decode_cmd(1, false, false, static_cast<uint32_t>(words.size())), words);
    EXPECT_EQ(mdec.dma_read_underflows, 0u) << "a decode restarts the counters";
    // 192 bytes pending, idle: bits 30, 29 (over 128 bytes) and 27 (DMA out on).
    EXPECT_EQ(mdec_read(kCtrl) >> 27, 0x0Du);
    for (int i = 0; i < 16; ++i) mdec_read(kData);
    EXPECT_EQ(mdec_read(kCtrl) >> 27, 0x09u) << "128 bytes left: bit 29 clear";
    mdec_write(kCtrl, 0x40000000u);  // DMA out off
    EXPECT_EQ(mdec_read(kCtrl) >> 27, 0x08u);
    for (int i = 0; i < 32; ++i) mdec_read(kData);
    EXPECT_EQ(mdec.output_size, 0u);
    EXPECT_EQ(mdec.output_pos, 0u);
    EXPECT_EQ(mdec.dma_out_words, 48u);
    EXPECT_EQ(mdec_read(kData), 0u);
    EXPECT_EQ(mdec.dma_read_underflows, 1u);
    EXPECT_EQ(mdec_read(kCtrl) >> 27, 0x12u);  // idle: 31 and 28
}

TEST_F(MdecDecodeTest, StatusWhileCollecting) {
    mdec_write(kData, decode_cmd(2, true, false, 3));  // 6 halfwords
    EXPECT_EQ(mdec_read(kCtrl), 0xB5040002u);
    mdec_write(kData, 0xFE00FE00u);
    EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 1u);
    // A command word now is parameter data: a command cannot be aborted.
    mdec_write(kData, 0x60000000u);
    EXPECT_EQ(mdec_read(kCtrl) & 0xFFFFu, 0u);
    EXPECT_EQ(mdec.command >> 29, 1u);
}

TEST_F(MdecDecodeTest, ResetKeepsTablesAndDiscardsWork) {
    upload_tables(flat_quant(7), standard_scale());
    int16_t scale[64];
    std::memcpy(scale, mdec.idct_scale, sizeof scale);
    decode(1, false, false, {dc_word(1, 3), kEnd});
    send(decode_cmd(1, true, true, 1), {dc_word(1, 3) | 0u});
    mdec_write(kData, decode_cmd(0, true, false, 9));
    mdec_write(kData, 0x12345678u);
    mdec_write(kCtrl, 0x80000000u);
    EXPECT_EQ(mdec_read(kCtrl), 0x8604FFFFu);
    EXPECT_EQ(mdec.output_size, 0u);
    EXPECT_EQ(mdec.input_count, 0u);
    EXPECT_EQ(mdec.decode_blocks, 0u);
    EXPECT_EQ(mdec.luma_quant[10], 7);
    EXPECT_EQ(mdec.chroma_quant[10], 7);
    EXPECT_EQ(std::memcmp(scale, mdec.idct_scale, sizeof scale), 0);
    EXPECT_NE(mdec.input_buffer, nullptr);
}

TEST_F(MdecDecodeTest, ColourDecodeMarksAMoviePlaying) {
    upload_tables(flat_quant(1), standard_scale());
    EXPECT_FALSE(mdec_recently_active(0));
    EXPECT_FALSE(mdec_recently_active(0xFFFFFFFFu));
    EXPECT_EQ(mdec_color_age_cycles(), -1);

    decode(1, false, false, {dc_word(1, 1), kEnd});  // monochrome does not count
    EXPECT_EQ(mdec_color_age_cycles(), -1);

    const uint32_t count = mdec_get_decode_count();
    decode(2, false, false, {kEnd});  // even a colour decode with no macroblock
    EXPECT_EQ(mdec_get_decode_count(), count + 1);
    EXPECT_EQ(mdec_color_age_cycles(), 0);
    psx_cycle_count += 169344;
    EXPECT_TRUE(mdec_recently_active(0));
    EXPECT_EQ(mdec_color_age_cycles(), 169344);
    psx_cycle_count += 1;
    EXPECT_FALSE(mdec_recently_active(0));
    EXPECT_TRUE(mdec_recently_active(1));
    psx_cycle_count += 338688;
    EXPECT_FALSE(mdec_recently_active(1));
    EXPECT_TRUE(mdec_recently_active(0xFFFFFFFFu));
    psx_cycle_count -= 600000;  // counter below the stamp
    EXPECT_FALSE(mdec_recently_active(5));
    EXPECT_EQ(mdec_color_age_cycles(), -1);

    mdec_init();  // the decode count is never reset
    EXPECT_EQ(mdec_get_decode_count(), count + 1);
    EXPECT_EQ(mdec_color_age_cycles(), -1);
}

}  // namespace
