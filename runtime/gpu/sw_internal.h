// Software rasteriser internals shared by its translation units: module state,
// drawing targets, texel fetch and the per-pixel pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/gpu/gpu_vram_dirty.h"

namespace Tamarind::sw {

constexpr int kVramW = 1024;
constexpr int kVramH = 512;

// Where one pass of a primitive draws. The clip rectangle is inclusive and
// already lies inside the surface.
struct SwRasterTarget {
    uint16_t* pixels;
    int32_t width;
    int32_t height;
    int32_t scale;
    int32_t clip_x1, clip_y1, clip_x2, clip_y2;
    // Native columns added to every x before scaling; non-zero only in the
    // wide pass, where the display buffer lands beside its margins.
    int32_t shift;
    // 1 for the wide pass.
    int32_t wide;
};

constexpr int kMaxPasses = 3;

extern uint16_t* g_vram;
extern uint16_t* g_hr;
extern int32_t g_hr_w, g_hr_h, g_scale;
extern int32_t g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2;
extern int32_t g_semi_trans_enabled, g_semi_trans_mode;
extern int32_t g_mask_set_bit, g_mask_check_bit;
extern uint8_t g_tw_mask_x, g_tw_mask_y, g_tw_off_x, g_tw_off_y;
extern uint8_t g_mod_r, g_mod_g, g_mod_b;
extern int32_t g_raw_texture;
extern int32_t g_texture_filter_req, g_texture_filter, g_faithful_authority;
extern int32_t g_precise_valid, g_precise_x16[3], g_precise_y16[3];
extern int32_t g_perspective_valid;
extern float g_perspective_q[3];
extern int32_t g_perspective_triangles;
extern int32_t g_uv_lim[4];

// Fills the passes of the current primitive: native first, then the
// high-resolution surface when there is one, then the current wide surface
// when one is selected. Returns the count (1 to 3).
int pass_targets(SwRasterTarget out[kMaxPasses]);

// The wide pass (sw_wide.cpp): fills the target when a wide surface is the
// current target; 0 otherwise.
int wide_pass_target(SwRasterTarget* out);
// Backdrop stretch of the wide pass: whether the primitive being drawn is
// stretched, and a native x moved by it.
bool wide_stretch_active();
int wide_stretch_x(int x);
// Left VRAM column of the current wide target's display buffer and its 4:3
// width (0 without a target).
int wide_target_base();
int wide_picture_width();
// Drops every wide surface (the scale changed).
void wide_release_all();

// Deferred drawing into the high-resolution surface (sw_hr_queue.cpp). Its
// pixels are read only by the display output and by copies, so untextured
// drawing into it waits in a short queue, and a later fill or opaque
// rectangle that covers a waiting draw whole drops it: a pixel overwritten
// before anyone reads it is never stored. Every other access to the surface
// first settles the waiting draws it could meet.

// Inclusive rectangle of high-resolution pixels.
struct HrArea {
    int32_t x1, y1, x2, y2;
};

// One waiting draw: what it needs to run later, the drawing state as it was
// and the pixels it may read or write (a superset).
struct HrDraw {
    void (*run)(const HrDraw&);
    HrArea area;
    SwRasterTarget target;
    int32_t xs[3], ys[3];
    float rgb[3][3];
    int32_t rect[4];
    uint16_t colour;
    uint8_t mask_set, mask_check, semi_on, semi_mode;
};

// Whether drawing into the high-resolution surface waits now.
bool hr_deferring();
// Queues a draw; with covers, its area is overwritten whatever was there, so
// waiting draws inside it are dropped first.
void hr_defer(HrDraw d, bool covers);
// Runs every waiting draw that could meet the area, with those before them
// (all of them, as order matters only between draws that meet).
void hr_settle(const HrArea& a);
void hr_settle_all();
// Forgets the waiting draws (the surface is freed or overwritten whole).
void hr_drop_all();
// Draws waiting now, and the switch that makes every draw go straight to the
// surface (on by default; tests compare the two).
int hr_waiting();
void hr_set_deferral(bool on);
// The area of the high-resolution surface a native rectangle covers, the
// whole surface when it wraps round an edge.
HrArea hr_area_of_native(int x, int y, int w, int h);
// The drawing state of a waiting draw, as it is now.
void hr_capture_state(HrDraw& d);

// Texel sampling bias of the bilinear filter for a target of this scale.
inline float sampling_bias(int scale) {
    return 0.5f / static_cast<float>(scale > 0 ? scale : 1) - 0.015625f;
}

inline uint16_t blend(uint16_t back, uint16_t front, int mode) {
    int br = back & 31, bg = (back >> 5) & 31, bb = (back >> 10) & 31;
    int fr = front & 31, fg = (front >> 5) & 31, fb = (front >> 10) & 31;
    int r, g, b;
    switch (mode) {
        case 0: r = (br + fr) >> 1; g = (bg + fg) >> 1; b = (bb + fb) >> 1; break;
        case 1:
            r = br + fr; g = bg + fg; b = bb + fb;
            r = r > 31 ? 31 : r; g = g > 31 ? 31 : g; b = b > 31 ? 31 : b;
            break;
        case 2:
            r = br - fr; g = bg - fg; b = bb - fb;
            r = r < 0 ? 0 : r; g = g < 0 ? 0 : g; b = b < 0 ? 0 : b;
            break;
        default:
            r = br + (fr >> 2); g = bg + (fg >> 2); b = bb + (fb >> 2);
            r = r > 31 ? 31 : r; g = g > 31 ? 31 : g; b = b > 31 ? 31 : b;
            break;
    }
    return static_cast<uint16_t>(r | (g << 5) | (b << 10));
}

// Stores n copies of value from p on, sixteen bytes at a time where it can:
// a fill costs what its memory does.
inline void fill_pixels(uint16_t* p, size_t n, uint16_t value) {
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0) {
        *p++ = value;
        --n;
    }
#if defined(__SSE2__)
    const __m128i eight = _mm_set1_epi16(static_cast<short>(value));
    for (; n >= 8; n -= 8, p += 8) _mm_store_si128(reinterpret_cast<__m128i*>(p), eight);
#else
    const uint64_t four = value * 0x0001000100010001ull;
    for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &four, sizeof four);
#endif
    while (n > 0) {
        *p++ = value;
        --n;
    }
}

inline void note_written(const SwRasterTarget& t, int y) {
    if (g_psx_vram_dirty_tracking && t.pixels == g_vram) gpu_vram_dirty_mark_row_impl(static_cast<uint32_t>(y));
}

// Untextured pipeline for one pixel already known to be inside the clip.
inline void put_untextured(const SwRasterTarget& t, int x, int y, uint16_t c) {
    uint16_t* p = t.pixels + static_cast<intptr_t>(y) * t.width + x;
    const uint16_t d = *p;
    if (g_mask_check_bit && (d & 0x8000)) return;
    if (g_semi_trans_enabled) c = blend(d, c, g_semi_trans_mode);
    if (g_mask_set_bit) c |= 0x8000;
    *p = c;
    note_written(t, y);
}

inline int modulate_channel(int m, int t) {
    int c = (m * t) >> 4;
    return c > 31 ? 31 : c;
}

// Textured pipeline for one pixel inside the clip: texel t, modulation
// (mr, mg, mb) in 5-bit units where 16 leaves the texel unchanged.
inline void put_textured(const SwRasterTarget& t, int x, int y, uint16_t texel, int mr, int mg,
                         int mb, bool raw) {
    if (texel == 0) return;
    uint16_t* p = t.pixels + static_cast<intptr_t>(y) * t.width + x;
    const uint16_t d = *p;
    if (g_mask_check_bit && (d & 0x8000)) return;
    uint16_t c;
    if (raw) {
        c = texel & 0x7FFF;
    } else {
        c = static_cast<uint16_t>(modulate_channel(mr, texel & 31) |
                                  (modulate_channel(mg, (texel >> 5) & 31) << 5) |
                                  (modulate_channel(mb, (texel >> 10) & 31) << 10));
    }
    if (g_semi_trans_enabled && (texel & 0x8000)) c = blend(d, c, g_semi_trans_mode);
    c |= texel & 0x8000;
    if (g_mask_set_bit) c |= 0x8000;
    *p = c;
    note_written(t, y);
}

inline bool texture_window_active() { return (g_tw_mask_x | g_tw_mask_y) != 0; }

inline int window_u(int u) {
    return (u & ~(8 * g_tw_mask_x)) | (8 * (g_tw_mask_x & g_tw_off_x));
}
inline int window_v(int v) {
    return (v & ~(8 * g_tw_mask_y)) | (8 * (g_tw_mask_y & g_tw_off_y));
}

// Nearest texel at (u, v), 0..255 inside the page, after the texture window.
inline uint16_t texel_fetch(int u, int v, int texpage, int clut_x, int clut_y) {
    if (g_tw_mask_x | g_tw_mask_y) {
        u = window_u(u);
        v = window_v(v);
    }
    const int bx = (texpage & 0xF) * 64;
    const int row = (v + 256 * ((texpage >> 4) & 1)) & 511;
    const uint16_t* line = g_vram + row * kVramW;
    switch ((texpage >> 7) & 3) {
        case 0: {
            const uint16_t word = line[(bx + (u >> 2)) & 1023];
            const int index = (word >> (4 * (u & 3))) & 0xF;
            return g_vram[(clut_y & 511) * kVramW + ((index + clut_x) & 1023)];
        }
        case 1: {
            const uint16_t word = line[(bx + (u >> 1)) & 1023];
            const int index = (word >> (8 * (u & 1))) & 0xFF;
            return g_vram[(clut_y & 511) * kVramW + ((index + clut_x) & 1023)];
        }
        default:
            return line[(bx + u) & 1023];
    }
}

uint16_t texel_fetch_bilinear(float u, float v, int texpage, int clut_x, int clut_y);

}  // namespace Tamarind::sw
