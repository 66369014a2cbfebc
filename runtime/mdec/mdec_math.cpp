// The decoder's arithmetic: inverse DCT and colour conversion, in a plain
// form that states the hardware's integer steps and a fast form (SSE2 where
// the compiler targets it) that must agree with it bit for bit. The start-up
// self-test holds the two forms together.
#include <cstring>

#include "runtime/mdec/mdec_state.h"

#if defined(__SSE2__) && !defined(MDEC_NO_SIMD)
#include <emmintrin.h>
#define MDEC_HAVE_SSE2 1
#else
#define MDEC_HAVE_SSE2 0
#endif

namespace Tamarind::mdec_detail {
namespace {

inline int sext9(uint32_t v) { return static_cast<int32_t>(v << 23) >> 23; }
inline int clamp8(int v) { return v < -128 ? -128 : (v > 127 ? 127 : v); }
// A sample wrapped to a signed 9-bit value, then clamped to a byte.
inline int wrap9_clamp8(int v) { return clamp8(sext9(static_cast<uint32_t>(v))); }

// First pass rounding: bits 16-31 of (2s + 0x8000).
inline int16_t pass1_round(uint32_t s) { return static_cast<int16_t>((2 * s + 0x8000u) >> 16); }
// Second pass: bits 15-23 of (s + 0x4000) as a signed 9-bit value, clamped.
inline int8_t pass2_round(uint32_t s) { return static_cast<int8_t>(clamp8(sext9((s + 0x4000u) >> 15))); }
// Products of two 16-bit values fit in 32 bits; sums wrap as the hardware's do.
inline uint32_t mul(int a, int b) { return static_cast<uint32_t>(a * b); }

// Second pass of the plain IDCT: pixel row n, column i from row n of t.
void idct_second_pass_plain(const int16_t t[64], const int16_t scale[64], int8_t out[64]) {
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 8; ++i) {
            uint32_t s = 0;
            for (int k = 0; k < 8; ++k) s += mul(t[8 * n + k], scale[8 * i + k]);
            out[8 * n + i] = pass2_round(s);
        }
    }
}

struct ChromaTerms {
    int r, g, b;
};

inline ChromaTerms chroma_terms(int cr, int cb) {
    const int g = (((-88 * cb) & ~31) + ((-183 * cr) & ~7) + 128) >> 8;
    return {(359 * cr + 128) >> 8, g, (454 * cb + 128) >> 8};
}

inline uint8_t byte_out(int v, bool is_signed) { return static_cast<uint8_t>(is_signed ? v : v + 128); }

inline uint32_t five_bits(int v) {
    const int c = (v + 128 + 4) >> 3;
    return static_cast<uint32_t>(c > 31 ? 31 : c);
}

inline uint16_t xor_mask_15(OutputFormat f) {
    return static_cast<uint16_t>((f.is_signed ? 0x4210 : 0) | (f.bit15 ? 0x8000 : 0));
}

#if MDEC_HAVE_SSE2

// Sums of each of four vectors of four 32-bit lanes: [sum m0, sum m1, sum m2, sum m3].
inline __m128i horizontal_sums(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
    return _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
}

// Eight dot products of vector a with rows[0..7], as two vectors of four sums.
// pmaddwd forms pairwise 16 x 16 -> 32-bit products and sums them with
// 32-bit wrap-around, exactly the plain form's arithmetic.
inline void dot8(__m128i a, const __m128i rows[8], __m128i& lo, __m128i& hi) {
    lo = horizontal_sums(_mm_madd_epi16(a, rows[0]), _mm_madd_epi16(a, rows[1]), _mm_madd_epi16(a, rows[2]),
                         _mm_madd_epi16(a, rows[3]));
    hi = horizontal_sums(_mm_madd_epi16(a, rows[4]), _mm_madd_epi16(a, rows[5]), _mm_madd_epi16(a, rows[6]),
                         _mm_madd_epi16(a, rows[7]));
}

// (2s + 0x8000) >> 16 lands in 16 bits, so the saturating pack only narrows.
inline __m128i round_pass1(__m128i lo, __m128i hi) {
    const __m128i bias = _mm_set1_epi32(0x8000);
    lo = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(lo, 1), bias), 16);
    hi = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(hi, 1), bias), 16);
    return _mm_packs_epi32(lo, hi);
}

// Bits 15-23 of (s + 0x4000), sign-extended from 9 bits; the saturating pack
// to bytes is the clamp to -128..127.
inline void store_pass2(__m128i lo, __m128i hi, int8_t* out) {
    const __m128i bias = _mm_set1_epi32(0x4000);
    lo = _mm_srai_epi32(_mm_slli_epi32(_mm_add_epi32(lo, bias), 8), 23);
    hi = _mm_srai_epi32(_mm_slli_epi32(_mm_add_epi32(hi, bias), 8), 23);
    const __m128i words = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(words, words));
}

void idct_full_fast(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]) {
    __m128i s[8], b[8], t[8];
    for (int r = 0; r < 8; ++r) {
        s[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + 8 * r));
        b[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeffs + 8 * r));
    }
    // Coefficient rows that are all zero add nothing; a movie block's high
    // frequencies usually are, so each half of the rows is skipped whole
    // when it holds no coefficient.
    const __m128i zero = _mm_setzero_si128();
    auto empty = [&zero](__m128i a, __m128i b2, __m128i c, __m128i d) {
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b2), _mm_or_si128(c, d));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF;
    };
    // t[8n + k] = round(sum_j B[8k + j] S[n][j]): row n of t collects the
    // products of every coefficient row with scale row n. The choice is made
    // once per block: a test inside the loop costs a block with both halves
    // full more than the skip saves elsewhere.
    auto low = [&](int n) {
        return horizontal_sums(_mm_madd_epi16(b[0], s[n]), _mm_madd_epi16(b[1], s[n]), _mm_madd_epi16(b[2], s[n]),
                               _mm_madd_epi16(b[3], s[n]));
    };
    auto high = [&](int n) {
        return horizontal_sums(_mm_madd_epi16(b[4], s[n]), _mm_madd_epi16(b[5], s[n]), _mm_madd_epi16(b[6], s[n]),
                               _mm_madd_epi16(b[7], s[n]));
    };
    if (empty(b[4], b[5], b[6], b[7])) {
        for (int n = 0; n < 8; ++n) t[n] = round_pass1(low(n), zero);
    } else if (empty(b[0], b[1], b[2], b[3])) {
        for (int n = 0; n < 8; ++n) t[n] = round_pass1(zero, high(n));
    } else {
        for (int n = 0; n < 8; ++n) t[n] = round_pass1(low(n), high(n));
    }
    for (int n = 0; n < 8; ++n) {
        __m128i lo, hi;
        dot8(t[n], s, lo, hi);
        store_pass2(lo, hi, out + 8 * n);
    }
}

void idct_dc_only_fast(int16_t dc, const int16_t scale[64], int8_t out[64]) {
    alignas(16) int16_t first_column[8];
    for (int i = 0; i < 8; ++i) first_column[i] = scale[8 * i];
    const __m128i column = _mm_load_si128(reinterpret_cast<const __m128i*>(first_column));
    for (int n = 0; n < 8; ++n) {
        const __m128i c = _mm_set1_epi16(pass1_round(mul(dc, scale[8 * n])));
        const __m128i low = _mm_mullo_epi16(c, column);
        const __m128i high = _mm_mulhi_epi16(c, column);
        store_pass2(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high), out + 8 * n);
    }
}

#else

void idct_full_fast(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]) {
    int16_t t[64];
    for (int k = 0; k < 8; ++k) {
        const int16_t* row = &coeffs[8 * k];
        uint64_t low, high;
        std::memcpy(&low, row, 8);
        std::memcpy(&high, row + 4, 8);
        if ((low | high) == 0) {
            // An all-zero frequency row adds nothing: (0 + 0x8000) >> 16 is 0.
            for (int n = 0; n < 8; ++n) t[8 * n + k] = 0;
            continue;
        }
        for (int n = 0; n < 8; ++n) {
            uint32_t s = 0;
            for (int j = 0; j < 8; ++j) s += mul(row[j], scale[8 * n + j]);
            t[8 * n + k] = pass1_round(s);
        }
    }
    idct_second_pass_plain(t, scale, out);
}

// With only the DC coefficient, pass one leaves one non-zero column.
void idct_dc_only_fast(int16_t dc, const int16_t scale[64], int8_t out[64]) {
    int16_t col[8];
    for (int n = 0; n < 8; ++n) col[n] = pass1_round(mul(dc, scale[8 * n]));
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < 8; ++i) out[8 * n + i] = pass2_round(mul(col[n], scale[8 * i]));
}

#endif

// Chroma contributions of the 64 chroma samples, each shared by 2x2 pixels.
struct MacroblockTerms {
    alignas(16) int16_t r[64];
    alignas(16) int16_t g[64];
    alignas(16) int16_t b[64];
};

void chroma_table(const MacroblockSamples& mb, MacroblockTerms& t) {
    for (int i = 0; i < 64; ++i) {
        const ChromaTerms c = chroma_terms(mb.cr[i], mb.cb[i]);
        t.r[i] = static_cast<int16_t>(c.r);
        t.g[i] = static_cast<int16_t>(c.g);
        t.b[i] = static_cast<int16_t>(c.b);
    }
}

// One pixel of the plain conversion.
void store_pixel(int luma, const ChromaTerms& t, OutputFormat f, uint8_t*& dst) {
    const int r = wrap9_clamp8(luma + t.r);
    const int g = wrap9_clamp8(luma + t.g);
    const int b = wrap9_clamp8(luma + t.b);
    if (f.depth24) {
        dst[0] = byte_out(r, f.is_signed);
        dst[1] = byte_out(g, f.is_signed);
        dst[2] = byte_out(b, f.is_signed);
        dst += 3;
    } else {
        const uint16_t pixel =
            static_cast<uint16_t>((five_bits(r) | five_bits(g) << 5 | five_bits(b) << 10) ^ xor_mask_15(f));
        dst[0] = static_cast<uint8_t>(pixel);
        dst[1] = static_cast<uint8_t>(pixel >> 8);
        dst += 2;
    }
}

#if MDEC_HAVE_SSE2

// Luma plus chroma term, wrapped to 9 bits and clamped to -128..127, 8 lanes.
inline __m128i component(__m128i luma, __m128i term) {
    const __m128i v = _mm_srai_epi16(_mm_slli_epi16(_mm_add_epi16(luma, term), 7), 7);
    return _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(127)), _mm_set1_epi16(-128));
}

inline __m128i five_bits_x8(__m128i v) {
    return _mm_min_epi16(_mm_srai_epi16(_mm_add_epi16(v, _mm_set1_epi16(132)), 3), _mm_set1_epi16(31));
}

// One row of 16 pixels: luma from two 8-sample block rows, chroma terms
// from one row of 8, each used for two neighbouring pixels.
void convert_row_fast(const int8_t* luma_left, const int8_t* luma_right, const MacroblockTerms& t, int chroma_row,
                      OutputFormat f, uint8_t* dst) {
    const __m128i left = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma_left));
    const __m128i right = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma_right));
    const __m128i luma[2] = {_mm_srai_epi16(_mm_unpacklo_epi8(left, left), 8),
                             _mm_srai_epi16(_mm_unpacklo_epi8(right, right), 8)};
    const __m128i tr = _mm_load_si128(reinterpret_cast<const __m128i*>(t.r + 8 * chroma_row));
    const __m128i tg = _mm_load_si128(reinterpret_cast<const __m128i*>(t.g + 8 * chroma_row));
    const __m128i tb = _mm_load_si128(reinterpret_cast<const __m128i*>(t.b + 8 * chroma_row));
    const __m128i terms_r[2] = {_mm_unpacklo_epi16(tr, tr), _mm_unpackhi_epi16(tr, tr)};
    const __m128i terms_g[2] = {_mm_unpacklo_epi16(tg, tg), _mm_unpackhi_epi16(tg, tg)};
    const __m128i terms_b[2] = {_mm_unpacklo_epi16(tb, tb), _mm_unpackhi_epi16(tb, tb)};
    __m128i r[2], g[2], b[2];
    for (int h = 0; h < 2; ++h) {
        r[h] = component(luma[h], terms_r[h]);
        g[h] = component(luma[h], terms_g[h]);
        b[h] = component(luma[h], terms_b[h]);
    }
    if (f.depth24) {
        const __m128i flip = _mm_set1_epi8(f.is_signed ? 0 : static_cast<char>(0x80));
        alignas(16) uint8_t rb[16], gb[16], bb[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(rb), _mm_xor_si128(_mm_packs_epi16(r[0], r[1]), flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(gb), _mm_xor_si128(_mm_packs_epi16(g[0], g[1]), flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(bb), _mm_xor_si128(_mm_packs_epi16(b[0], b[1]), flip));
        for (int x = 0; x < 16; ++x) {
            dst[3 * x] = rb[x];
            dst[3 * x + 1] = gb[x];
            dst[3 * x + 2] = bb[x];
        }
    } else {
        const __m128i mask = _mm_set1_epi16(static_cast<int16_t>(xor_mask_15(f)));
        for (int h = 0; h < 2; ++h) {
            const __m128i pixel = _mm_or_si128(
                five_bits_x8(r[h]),
                _mm_or_si128(_mm_slli_epi16(five_bits_x8(g[h]), 5), _mm_slli_epi16(five_bits_x8(b[h]), 10)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * h), _mm_xor_si128(pixel, mask));
        }
    }
}

#endif

// Pseudo-random numbers of the self-tests.
struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

}  // namespace

void idct_plain(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]) {
    int16_t t[64];
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < 8; ++n) {
            uint32_t s = 0;
            for (int j = 0; j < 8; ++j) s += mul(coeffs[8 * k + j], scale[8 * n + j]);
            t[8 * n + k] = pass1_round(s);
        }
    }
    idct_second_pass_plain(t, scale, out);
}

void idct_block(const int16_t coeffs[64], bool ac_nonzero, const int16_t scale[64], int8_t out[64]) {
    if (ac_nonzero)
        idct_full_fast(coeffs, scale, out);
    else
        idct_dc_only_fast(coeffs[0], scale, out);
}

void idct_fast(const int16_t coeffs[64], const int16_t scale[64], int8_t out[64]) {
    bool ac = false;
    for (int i = 1; i < 64; ++i) ac |= coeffs[i] != 0;
    idct_block(coeffs, ac, scale, out);
}

void yuv_to_rgb(int y, int cr, int cb, int rgb[3]) {
    const ChromaTerms t = chroma_terms(cr, cb);
    rgb[0] = wrap9_clamp8(y + t.r);
    rgb[1] = wrap9_clamp8(y + t.g);
    rgb[2] = wrap9_clamp8(y + t.b);
}

void convert_macroblock_plain(const MacroblockSamples& mb, OutputFormat f, uint8_t* dst) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int luma = mb.y[(y >> 3) * 2 + (x >> 3)][(y & 7) * 8 + (x & 7)];
            const int ci = (y >> 1) * 8 + (x >> 1);
            store_pixel(luma, chroma_terms(mb.cr[ci], mb.cb[ci]), f, dst);
        }
    }
}

void convert_macroblock(const MacroblockSamples& mb, OutputFormat f, uint8_t* dst) {
    MacroblockTerms terms;
    chroma_table(mb, terms);
    const uint32_t row_bytes = f.depth24 ? 48 : 32;
    for (int y = 0; y < 16; ++y) {
        const int8_t* left = &mb.y[(y >> 3) * 2][(y & 7) * 8];
        const int8_t* right = &mb.y[(y >> 3) * 2 + 1][(y & 7) * 8];
#if MDEC_HAVE_SSE2
        convert_row_fast(left, right, terms, y >> 1, f, dst + y * row_bytes);
#else
        uint8_t* p = dst + y * row_bytes;
        for (int x = 0; x < 16; ++x) {
            const int ci = (y >> 1) * 8 + (x >> 1);
            store_pixel(x < 8 ? left[x] : right[x - 8], {terms.r[ci], terms.g[ci], terms.b[ci]}, f, p);
        }
#endif
    }
}

int self_test_idct() {
    int16_t scale[64];
    for (int k = 0; k < 64; ++k) scale[k] = static_cast<int16_t>(256 * ((k % 9) - 4));
    Lcg lcg{0xC0FFEE};
    for (int b = 0; b < 512; ++b) {
        int16_t coeffs[64] = {};
        if (b < 8) {
            coeffs[0] = static_cast<int16_t>(100 * b);
            for (int i = 0; i < 64; ++i) lcg.next();
        } else {
            for (int i = 0; i < 64; ++i)
                coeffs[i] = static_cast<int16_t>(static_cast<int32_t>(lcg.next() >> 16) - 32768);
        }
        int8_t plain[64], fast[64];
        idct_plain(coeffs, scale, plain);
        idct_fast(coeffs, scale, fast);
        if (std::memcmp(plain, fast, sizeof plain) != 0) return b;
    }
    return -1;
}

int self_test_convert() {
    Lcg lcg{0xBADC0DEE};
    auto sample = [&] { return static_cast<int8_t>(static_cast<int>(lcg.next() % 255) - 128); };
    const OutputFormat formats[] = {{true, false, false}, {true, true, false}, {false, false, false},
                                    {false, true, false}, {false, false, true}, {false, true, true}};
    int index = 0;
    for (const OutputFormat& f : formats) {
        for (int m = 0; m < 16; ++m, ++index) {
            MacroblockSamples mb;
            for (int i = 0; i < 64; ++i) {
                mb.cr[i] = sample();
                mb.cb[i] = sample();
                for (auto& y : mb.y) y[i] = sample();
            }
            uint8_t plain[768], fast[768];
            convert_macroblock_plain(mb, f, plain);
            convert_macroblock(mb, f, fast);
            if (std::memcmp(plain, fast, f.depth24 ? 768 : 512) != 0) return index;
        }
    }
    return -1;
}

}  // namespace Tamarind::mdec_detail
