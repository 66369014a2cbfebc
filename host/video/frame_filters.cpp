// The frame blend and flash guard filters. Both have a plain loop and a
// 128-bit vector loop (SSE2, part of every x86-64 processor) that give the
// same pixels; the vector loops are used unless switched off.
#include "host/video/frame_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TAMARIND_FILTERS_SSE2 1
#else
#define TAMARIND_FILTERS_SSE2 0
#endif

namespace {

bool s_vector = true;

bool use_vector() { return TAMARIND_FILTERS_SSE2 && s_vector; }

uint32_t* row_of(uint32_t* pixels, size_t stride, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * stride);
}

// The floor of the mean of each byte of a and b.
uint32_t average(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

bool overlaps(const void* a, size_t a_bytes, const void* b, size_t b_bytes) {
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + b_bytes && y < x + a_bytes;
}

// Grows a packed frame buffer to n pixels when it holds fewer; false when
// the memory is not there (the buffer is then unchanged).
bool grow(uint32_t** buffer, size_t* capacity, size_t n) {
    if (*buffer && *capacity >= n) return true;
    auto* bigger = static_cast<uint32_t*>(std::realloc(*buffer, n * sizeof(uint32_t)));
    if (!bigger) return false;
    *buffer = bigger;
    *capacity = n;
    return true;
}

// One row of the blend: out = mean(in, store); store = in when advance.
void blend_row(uint32_t* px, uint32_t* store, int n, bool blend, bool advance) {
    int i = 0;
#if TAMARIND_FILTERS_SSE2
    if (use_vector() && !overlaps(px, static_cast<size_t>(n) * 4, store, static_cast<size_t>(n) * 4)) {
        const __m128i low7 = _mm_set1_epi32(0x7F7F7F7F);
        for (; i + 4 <= n; i += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(store + i));
            if (blend) {
                const __m128i mean = _mm_add_epi32(_mm_and_si128(a, b),
                                                   _mm_and_si128(_mm_srli_epi32(_mm_xor_si128(a, b), 1), low7));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), mean);
            }
            if (advance) _mm_storeu_si128(reinterpret_cast<__m128i*>(store + i), a);
        }
    }
#endif
    for (; i < n; ++i) {
        const uint32_t in = px[i];
        if (blend) px[i] = average(in, store[i]);
        if (advance) store[i] = in;
    }
}

bool bad_frame(const void* state, const uint32_t* pixels, int width, int height, size_t stride) {
    return !state || !pixels || width <= 0 || height <= 0 || stride < static_cast<size_t>(width) * 4;
}

// Channel sums of every fourth pixel of one row.
void sample_row(const uint32_t* px, int width, uint64_t* b, uint64_t* g, uint64_t* r, uint64_t* n) {
    int x = 0;
#if TAMARIND_FILTERS_SSE2
    if (use_vector()) {
        // Sixteen pixels a step: their four samples in one vector, each
        // channel's bytes summed by the sum of absolute differences to 0.
        const __m128i byte0 = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
        __m128i sb = zero, sg = zero, sr = zero;
        int steps = 0;
        for (; x + 16 <= width; x += 16, ++steps) {
            const __m128i v = _mm_set_epi32(static_cast<int>(px[x + 12]), static_cast<int>(px[x + 8]),
                                            static_cast<int>(px[x + 4]), static_cast<int>(px[x]));
            sb = _mm_add_epi64(sb, _mm_sad_epu8(_mm_and_si128(v, byte0), zero));
            sg = _mm_add_epi64(sg, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 8), byte0), zero));
            sr = _mm_add_epi64(sr, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 16), byte0), zero));
        }
        auto total = [](__m128i s) {
            alignas(16) uint64_t lanes[2];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s);
            return lanes[0] + lanes[1];
        };
        *b += total(sb);
        *g += total(sg);
        *r += total(sr);
        *n += static_cast<uint64_t>(steps) * 4;
    }
#endif
    for (; x < width; x += 4) {
        const uint32_t p = px[x];
        *b += p & 0xFF;
        *g += (p >> 8) & 0xFF;
        *r += (p >> 16) & 0xFF;
        ++*n;
    }
}

void channel_averages(uint32_t* pixels, int width, int height, size_t stride, int* b, int* g, int* r) {
    uint64_t sb = 0, sg = 0, sr = 0, n = 0;
    for (int y = 0; y < height; y += 2) sample_row(row_of(pixels, stride, y), width, &sb, &sg, &sr, &n);
    if (n == 0) n = 1;
    *b = static_cast<int>(sb / n);
    *g = static_cast<int>(sg / n);
    *r = static_cast<int>(sr / n);
}

// One row of the softening: channels 0..2 move k/256 of the way from the
// shown pixel (store) to the input; the alpha byte is the input's. The
// result goes to the frame and the store.
void soften_row(uint32_t* px, uint32_t* store, int n, int k) {
    int i = 0;
#if TAMARIND_FILTERS_SSE2
    if (use_vector() && !overlaps(px, static_cast<size_t>(n) * 4, store, static_cast<size_t>(n) * 4)) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i kk = _mm_set1_epi16(static_cast<short>(k));
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        auto half = [&](__m128i in8, __m128i shown8) {
            // (in - shown) * k >> 8 (arithmetic) in 16-bit lanes, from the
            // 32-bit products' high and low halves.
            const __m128i d = _mm_sub_epi16(in8, shown8);
            const __m128i lo = _mm_mullo_epi16(d, kk), hi = _mm_mulhi_epi16(d, kk);
            const __m128i q = _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
            return _mm_add_epi16(shown8, q);
        };
        // Sixteen pixels a step, four vectors of four.
        for (; i + 16 <= n; i += 16) {
            for (int j = i; j < i + 16; j += 4) {
                const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + j));
                const __m128i shown = _mm_loadu_si128(reinterpret_cast<const __m128i*>(store + j));
                const __m128i lo = half(_mm_unpacklo_epi8(in, zero), _mm_unpacklo_epi8(shown, zero));
                const __m128i hi = half(_mm_unpackhi_epi8(in, zero), _mm_unpackhi_epi8(shown, zero));
                __m128i out = _mm_packus_epi16(lo, hi);
                out = _mm_or_si128(_mm_andnot_si128(alpha, out), _mm_and_si128(alpha, in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(px + j), out);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(store + j), out);
            }
        }
    }
#endif
    for (; i < n; ++i) {
        const uint32_t in = px[i], shown = store[i];
        uint32_t out = in & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int s = static_cast<int>((shown >> shift) & 0xFF), v = static_cast<int>((in >> shift) & 0xFF);
            out |= static_cast<uint32_t>(s + (((v - s) * k) >> 8)) << shift;
        }
        px[i] = out;
        store[i] = out;
    }
}

void copy_into(uint32_t* store, uint32_t* pixels, int width, int height, size_t stride) {
    for (int y = 0; y < height; ++y) {
        std::memmove(store + static_cast<size_t>(y) * width, row_of(pixels, stride, y), static_cast<size_t>(width) * 4);
    }
}

void step_down(int* hold) {
    if (*hold > 0) --*hold;
}

}  // namespace

extern "C" {

void recomp_frame_filters_set_vector(int on) { s_vector = on != 0; }

RecompFrameBlend* recomp_frame_blend_create(void) {
    return static_cast<RecompFrameBlend*>(std::calloc(1, sizeof(RecompFrameBlend)));
}

void recomp_frame_blend_destroy(RecompFrameBlend* fb) {
    if (!fb) return;
    std::free(fb->previous);
    std::free(fb);
}

void recomp_frame_blend_reset(RecompFrameBlend* fb) {
    if (fb) fb->valid = 0;
}

namespace {

// A new size (or no buffer) gets a store, which holds no frame yet.
bool prepare_blend(RecompFrameBlend* fb, int width, int height) {
    if (fb->previous && fb->width == width && fb->height == height) return true;
    if (!grow(&fb->previous, &fb->capacity, static_cast<size_t>(width) * height)) return false;
    fb->width = width;
    fb->height = height;
    fb->valid = 0;
    return true;
}

}  // namespace

int recomp_frame_blend_apply(RecompFrameBlend* fb, uint32_t* pixels, int width, int height, int stride) {
    if (stride < 0 || bad_frame(fb, pixels, width, height, static_cast<size_t>(stride))) return 0;
    if (!prepare_blend(fb, width, height)) return 0;
    const bool was_valid = fb->valid != 0;
    for (int y = 0; y < height; ++y) {
        blend_row(row_of(pixels, static_cast<size_t>(stride), y), fb->previous + static_cast<size_t>(y) * width, width,
                  was_valid, true);
    }
    fb->valid = 1;
    return was_valid ? 1 : 0;
}

int recomp_frame_blend_apply_holding(RecompFrameBlend* fb, uint32_t* pixels, int width, int height, int stride) {
    if (stride < 0 || bad_frame(fb, pixels, width, height, static_cast<size_t>(stride))) return 0;
    if (!fb->previous || fb->width != width || fb->height != height) {
        prepare_blend(fb, width, height);
        return 0;
    }
    if (!fb->valid) return 0;
    for (int y = 0; y < height; ++y) {
        blend_row(row_of(pixels, static_cast<size_t>(stride), y), fb->previous + static_cast<size_t>(y) * width, width,
                  true, false);
    }
    return 1;
}

RecompFlashGuard* recomp_flash_guard_create(void) {
    auto* fg = static_cast<RecompFlashGuard*>(std::calloc(1, sizeof(RecompFlashGuard)));
    if (fg) fg->limit = 12;
    return fg;
}

void recomp_flash_guard_destroy(RecompFlashGuard* fg) {
    if (!fg) return;
    std::free(fg->buffer);
    std::free(fg);
}

void recomp_flash_guard_set_limit(RecompFlashGuard* fg, int limit) {
    if (fg) fg->limit = std::clamp(limit, 0, 255);
}

int recomp_flash_guard_get_limit(const RecompFlashGuard* fg) { return fg ? fg->limit : 0; }

void recomp_flash_guard_reset(RecompFlashGuard* fg) {
    if (!fg) return;
    fg->have_frame = 0;
    fg->streak = 0;
    fg->direction = 0;
    fg->hold = 0;
}

int recomp_flash_guard_apply(RecompFlashGuard* fg, uint32_t* pixels, int width, int height, size_t stride) {
    if (bad_frame(fg, pixels, width, height, stride) || fg->limit == 0) return 0;
    if (!fg->buffer || fg->width != width || fg->height != height) {
        if (!grow(&fg->buffer, &fg->capacity, static_cast<size_t>(width) * height)) return 0;
        fg->width = width;
        fg->height = height;
        recomp_flash_guard_reset(fg);
    }
    ++fg->frames;
    int b = 0, g = 0, r = 0;
    channel_averages(pixels, width, height, stride, &b, &g, &r);
    if (!fg->have_frame) {
        step_down(&fg->hold);
        fg->input_b = fg->shown_b = b;
        fg->input_g = fg->shown_g = g;
        fg->input_r = fg->shown_r = r;
        copy_into(fg->buffer, pixels, width, height, stride);
        fg->have_frame = 1;
        fg->streak = 0;
        return 0;
    }

    // Flash detection against the previous input frame.
    const int db = b - fg->input_b, dg = g - fg->input_g, dr = r - fg->input_r;
    const int change = std::max({std::abs(db), std::abs(dg), std::abs(dr)});
    fg->max_change = std::max(fg->max_change, change);
    const int s = db + dg + dr;
    if (change >= fg->limit && s != 0) {
        const uint32_t dir = s > 0 ? 1u : 255u;
        if (fg->direction == 0 || fg->direction == dir) {
            fg->direction = dir;
            step_down(&fg->hold);
        } else {
            if (fg->hold <= 0) ++fg->flashes;
            fg->direction = dir;
            fg->hold = 44;
        }
    } else {
        step_down(&fg->hold);
    }
    fg->input_b = b;
    fg->input_g = g;
    fg->input_r = r;

    // Softening against the last shown frame.
    const int m = std::max({std::abs(b - fg->shown_b), std::abs(g - fg->shown_g), std::abs(r - fg->shown_r)});
    if (m > fg->limit && (fg->streak < 2 || fg->hold > 0)) {
        const int k = std::max(1, std::min(255, fg->limit * 256 / m));
        for (int y = 0; y < height; ++y) {
            soften_row(row_of(pixels, stride, y), fg->buffer + static_cast<size_t>(y) * width, width, k);
        }
        channel_averages(pixels, width, height, stride, &fg->shown_b, &fg->shown_g, &fg->shown_r);
        ++fg->streak;
        ++fg->limited_frames;
        return 1;
    }
    fg->streak = 0;
    copy_into(fg->buffer, pixels, width, height, stride);
    fg->shown_b = b;
    fg->shown_g = g;
    fg->shown_r = r;
    return 0;
}

void recomp_flash_guard_get_stats(const RecompFlashGuard* fg, RecompFlashGuardStats* out) {
    if (!out) return;
    *out = RecompFlashGuardStats{};
    if (!fg) return;
    out->frames = fg->frames;
    out->limited_frames = fg->limited_frames;
    out->flashes = fg->flashes;
    out->max_change = static_cast<uint32_t>(fg->max_change);
    out->holding = fg->hold > 0 ? 1u : 0u;
}

}  // extern "C"
