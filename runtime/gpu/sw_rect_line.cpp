// Software rasteriser: rectangles, lines, VRAM operations and display output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

using namespace Tamarind::sw;

namespace {

// Clipped row and column ranges of a rectangle in a target; empty when
// first > last.
struct Span {
    int first, last;
};

Span clip_range(int start, int length, int lo, int hi) {
    return {std::max(start, lo), std::min(start + length - 1, hi)};
}

// The pixels of a target a rectangle may draw: the rectangle inside the clip.
HrArea clipped_area(const SwRasterTarget& t, int x, int y, int w, int h) {
    const Span rows = clip_range(y, h, t.clip_y1, t.clip_y2);
    const Span cols = clip_range(x, w, t.clip_x1, t.clip_x2);
    return {cols.first, rows.first, cols.last, rows.last};
}

void raster_flat_rect(const SwRasterTarget& t, int x, int y, int w, int h, uint16_t colour) {
    const Span rows = clip_range(y, h, t.clip_y1, t.clip_y2);
    const Span cols = clip_range(x, w, t.clip_x1, t.clip_x2);
    for (int yy = rows.first; yy <= rows.last; ++yy) {
        for (int xx = cols.first; xx <= cols.last; ++xx) put_untextured(t, xx, yy, colour);
    }
}

// Shared loop of both textured rectangle kinds: `texel_at(k, i)` gives the
// texel for column k and row i of the target rectangle.
template <class TexelAt>
void raster_textured_loop(const SwRasterTarget& t, int x, int y, int w, int h, TexelAt texel_at) {
    const Span rows = clip_range(y, h, t.clip_y1, t.clip_y2);
    const Span cols = clip_range(x, w, t.clip_x1, t.clip_x2);
    const bool raw = g_raw_texture != 0;
    for (int yy = rows.first; yy <= rows.last; ++yy) {
        for (int xx = cols.first; xx <= cols.last; ++xx) {
            put_textured(t, xx, yy, texel_at(xx - x, yy - y), g_mod_r, g_mod_g, g_mod_b, raw);
        }
    }
}

void raster_textured_rect(const SwRasterTarget& t, int x, int y, int w, int h, int u, int v,
                          int clut_x, int clut_y, int texpage) {
    const int s = t.scale > 0 ? t.scale : 1;
    if (g_texture_filter) {
        const float b = sampling_bias(s);
        const float fs = static_cast<float>(s);
        raster_textured_loop(t, x, y, w, h, [&](int k, int i) {
            return texel_fetch_bilinear(static_cast<float>(k) / fs + u + b,
                                        static_cast<float>(i) / fs + v + b, texpage, clut_x,
                                        clut_y);
        });
    } else {
        raster_textured_loop(t, x, y, w, h, [&](int k, int i) {
            return texel_fetch((u + k / s) & 0xFF, (v + i / s) & 0xFF, texpage, clut_x, clut_y);
        });
    }
}

void raster_textured_rect_scaled(const SwRasterTarget& t, int x, int y, int w, int h, int u0,
                                 int v0, int u1, int v1, int clut_x, int clut_y, int texpage) {
    const int64_t du = u1 - u0, dv = v1 - v0;
    if (g_texture_filter) {
        const float b = sampling_bias(t.scale);
        raster_textured_loop(t, x, y, w, h, [&](int j, int i) {
            return texel_fetch_bilinear(static_cast<float>(du * j) / w + u0 + b,
                                        static_cast<float>(dv * i) / h + v0 + b, texpage, clut_x,
                                        clut_y);
        });
    } else {
        raster_textured_loop(t, x, y, w, h, [&](int j, int i) {
            const int u = static_cast<int>((u0 + j * du / w) & 0xFF);
            const int v = static_cast<int>((v0 + i * dv / h) & 0xFF);
            return texel_fetch(u, v, texpage, clut_x, clut_y);
        });
    }
}

// Draws a rectangle primitive into every pass, positions and sizes scaled.
// In the wide pass the rectangle lands beside the display buffer's margins,
// a one-colour rectangle covering the whole 4:3 picture fills the surface's
// full width, and a backdrop is stretched over the widened width; `raster`
// learns whether it was stretched.
template <class Raster>
void rect_passes(int x, int y, int w, int h, bool one_colour, Raster raster) {
    SwRasterTarget targets[kMaxPasses];
    const int n = pass_targets(targets);
    for (int i = 0; i < n; ++i) {
        const SwRasterTarget& t = targets[i];
        const int s = t.scale;
        int px = x * s, pw = w * s;
        bool stretched = false;
        if (t.wide) {
            const int base = wide_target_base(), picture = wide_picture_width();
            if (one_colour && picture > 0 && x <= base && x + w - base >= picture) {
                px = 0;
                pw = t.width;
            } else if (wide_stretch_active()) {
                const int x0 = wide_stretch_x(x), x1 = wide_stretch_x(x + w);
                px = s * (x0 + t.shift);
                pw = s * (x1 - x0);
                stretched = true;
            } else {
                px = s * (x + t.shift);
            }
        }
        if (pw <= 0 || h * s <= 0) continue;
        // A one-colour rectangle may wait for the surface (its raster says);
        // a textured one draws now, after the waiting draws it meets.
        if (!one_colour && t.pixels == g_hr) hr_settle(clipped_area(t, px, y * s, pw, h * s));
        raster(t, px, y * s, pw, h * s, stretched);
    }
}

// One line point in every pass: a pixel natively, an s x s block above.
// Lines are never stretched.
void plot_line_point(const SwRasterTarget* targets, int n, int x, int y, uint16_t c) {
    for (int i = 0; i < n; ++i) {
        const SwRasterTarget& t = targets[i];
        const int s = t.scale;
        const int left = (x + t.shift) * s;
        for (int by = y * s; by < y * s + s; ++by) {
            if (by < t.clip_y1 || by > t.clip_y2) continue;
            for (int bx = left; bx < left + s; ++bx) {
                if (bx < t.clip_x1 || bx > t.clip_x2) continue;
                put_untextured(t, bx, by, c);
            }
        }
    }
}

// Steps from end to end (both drawn); colour_at(k, steps) gives point k's colour.
template <class ColourAt>
void step_line(int x0, int y0, int x1, int y1, ColourAt colour_at) {
    SwRasterTarget targets[kMaxPasses];
    const int n = pass_targets(targets);
    for (int i = 0; i < n; ++i) {
        const SwRasterTarget& t = targets[i];
        if (t.pixels == g_hr) hr_settle({t.clip_x1, t.clip_y1, t.clip_x2, t.clip_y2});
    }
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = dx - dy;
    int x = x0, y = y0;
    for (int k = 0;; ++k) {
        plot_line_point(targets, n, x, y, colour_at(k, steps));
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

int shaded_channel(int a, int b, int k, int steps) {
    return a + k * (b - a) / (steps > 0 ? steps : 1);
}

// A 15-bit pixel as a 32-bit word: 0xAARRGGBB, or 0xAABBGGRR (bytes R, G,
// B, A) with rgba.
template <bool kRgba>
uint32_t widen_pixel(uint16_t p) {
    const uint32_t r = p & 31, g = (p >> 5) & 31, b = (p >> 10) & 31;
    const uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 3) | (g >> 2), b8 = (b << 3) | (b >> 2);
    return kRgba ? 0xFF000000u | (b8 << 16) | (g8 << 8) | r8 : 0xFF000000u | (r8 << 16) | (g8 << 8) | b8;
}

#if defined(__SSE2__)
// Each 5-bit channel of eight pixels widened to eight bits as widen_pixel() does.
inline __m128i widen_channel(__m128i pixels, int shift) {
    const __m128i c = _mm_and_si128(_mm_srli_epi16(pixels, shift), _mm_set1_epi16(31));
    return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2));
}
#endif

// n pixels converted by widen_pixel(), eight at a time where it can.
template <bool kRgba>
void convert_span(const uint16_t* in, uint32_t* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(0xFF00));
    for (; i + 8 <= n; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Little-endian words: the first two bytes, then the channel and alpha.
        const __m128i first = widen_channel(p, kRgba ? 0 : 10);
        const __m128i low = _mm_or_si128(first, _mm_slli_epi16(widen_channel(p, 5), 8));
        const __m128i high = _mm_or_si128(widen_channel(p, kRgba ? 10 : 0), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, high));
    }
#endif
    for (; i < n; ++i) out[i] = widen_pixel<kRgba>(in[i]);
}

// Converts a w x h rectangle of a surface to 32-bit words, wrapping
// coordinates: the wrap is taken once per rectangle, then each row is at
// most two spans of consecutive pixels.
template <bool kRgba>
int render_surface(const uint16_t* src, int sw, int sh, uint32_t* out, int pitch, int x, int y,
                   int w, int h) {
    if (h <= 0) return 0;
    if (w <= 0) return 0;
    const int x0 = (x % sw + sw) % sw;
    int line_y = (y % sh + sh) % sh;
    for (int j = 0; j < h; ++j) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) +
                                                    static_cast<intptr_t>(j) * pitch);
        const uint16_t* line = src + static_cast<intptr_t>(line_y) * sw;
        int done = 0, column = x0;
        while (done < w) {
            const int n = std::min(w - done, sw - column);
            convert_span<kRgba>(line + column, row + done, n);
            done += n;
            column = 0;
        }
        if (++line_y == sh) line_y = 0;
    }
    return w * h;
}

template <bool kRgba>
int render_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    if (g_hr && g_scale > 1) {
        const int s = g_scale;
        hr_settle(hr_area_of_native(x, y, w, h));
        return render_surface<kRgba>(g_hr, g_hr_w, g_hr_h, out, pitch, x * s, y * s, w * s, h * s);
    }
    return render_surface<kRgba>(g_vram, kVramW, kVramH, out, pitch, x, y, w, h);
}

int wrap(int v, int size) { return ((v % size) + size) % size; }

// Fills the high-resolution block of native pixel (x, y) with `value`.
void hr_block_set(int x, int y, uint16_t value) {
    const int s = g_scale;
    for (int by = 0; by < s; ++by) {
        uint16_t* row = g_hr + static_cast<intptr_t>(wrap(y * s + by, g_hr_h)) * g_hr_w;
        for (int bx = 0; bx < s; ++bx) row[wrap(x * s + bx, g_hr_w)] = value;
    }
}

// Sets count pixels of a row width pixels wide from column first on, going
// round to the row's start; the whole row when count reaches its width.
void fill_row(uint16_t* row, int width, int first, int64_t count, uint16_t value) {
    if (count >= width) {
        fill_pixels(row, static_cast<size_t>(width), value);
        return;
    }
    const int64_t run = std::min<int64_t>(count, width - first);
    fill_pixels(row + first, static_cast<size_t>(run), value);
    if (count > run) fill_pixels(row, static_cast<size_t>(count - run), value);
}

bool rect_wraps(int x, int y, int w, int h) {
    return (x & 1023) + w > kVramW || (y & 511) + h > kVramH;
}

// The high-resolution part of a fill of columns x rows native pixels from
// (x, y), x and y inside VRAM.
void hr_fill(int x, int y, int columns, int rows, uint16_t value) {
    const int s = g_scale;
    int line = y * s;
    for (int j = 0; j < rows * s; ++j) {
        fill_row(g_hr + static_cast<intptr_t>(line) * g_hr_w, g_hr_w, x * s, static_cast<int64_t>(columns) * s, value);
        if (++line == g_hr_h) line = 0;
    }
}

void run_deferred_fill(const HrDraw& d) { hr_fill(d.rect[0], d.rect[1], d.rect[2], d.rect[3], d.colour); }

void run_deferred_flat_rect(const HrDraw& d) {
    raster_flat_rect(d.target, d.rect[0], d.rect[1], d.rect[2], d.rect[3], d.colour);
}

}  // namespace

extern "C" {

void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    rect_passes(x, y, w, h, true, [&](const SwRasterTarget& t, int px, int py, int pw, int ph, bool) {
        if (t.pixels == g_hr && hr_deferring()) {
            HrDraw d{};
            d.run = run_deferred_flat_rect;
            d.area = clipped_area(t, px, py, pw, ph);
            d.target = t;
            d.rect[0] = px;
            d.rect[1] = py;
            d.rect[2] = pw;
            d.rect[3] = ph;
            d.colour = colour;
            hr_capture_state(d);
            // Without a mask test or blending it overwrites its whole area.
            hr_defer(d, !g_mask_check_bit && !g_semi_trans_enabled);
            return;
        }
        raster_flat_rect(t, px, py, pw, ph, colour);
    });
}

void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage) {
    if (g_texture_filter) gr_rect_texel_box(u, v, u + w, v + h, g_uv_lim);
    rect_passes(x, y, w, h, false, [&](const SwRasterTarget& t, int px, int py, int pw, int ph, bool stretched) {
        // A stretched sprite keeps its texels and spreads them over the new width.
        if (stretched) raster_textured_rect_scaled(t, px, py, pw, ph, u, v, u + w, v + h, clut_x, clut_y, texpage);
        else raster_textured_rect(t, px, py, pw, ph, u, v, clut_x, clut_y, texpage);
    });
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage) {
    if (w <= 0 || h <= 0) return;
    if (g_texture_filter) gr_rect_texel_box(u0, v0, u1, v1, g_uv_lim);
    rect_passes(x, y, w, h, false, [&](const SwRasterTarget& t, int px, int py, int pw, int ph, bool) {
        raster_textured_rect_scaled(t, px, py, pw, ph, u0, v0, u1, v1, clut_x, clut_y, texpage);
    });
}

void sw_wide_emit_tile(int x, int y, int u, int v, int clut_x, int clut_y, int texpage, uint32_t colour, int semi,
                       int raw, int top_row) {
    sw_set_color_modulation(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                            static_cast<int>((colour >> 16) & 0xFF), raw);
    sw_set_semi_transparency(semi, (texpage >> 5) & 3);
    SwRasterTarget t{};
    wide_pass_target(&t);
    if (!t.pixels) return;
    // The tile may reach into the margins the view keeps clear, but not past
    // the 240 picture rows below its top row.
    const int s = t.scale;
    t.clip_x1 = 0;
    t.clip_x2 = t.width - 1;
    t.clip_y1 = std::max(s * top_row, 0);
    t.clip_y2 = std::min(s * (top_row + 240), t.height) - 1;
    if (t.clip_y1 > t.clip_y2) return;
    raster_textured_rect(t, s * (x + t.shift), s * y, 16 * s, 16 * s, u, v, clut_x, clut_y, texpage);
}

void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    step_line(x0, y0, x1, y1, [colour](int, int) { return colour; });
}

void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    step_line(x0, y0, x1, y1, [c0, c1](int k, int steps) {
        const int r = shaded_channel(c0 & 31, c1 & 31, k, steps);
        const int g = shaded_channel((c0 >> 5) & 31, (c1 >> 5) & 31, k, steps);
        const int b = shaded_channel((c0 >> 10) & 31, (c1 >> 10) & 31, k, steps);
        return static_cast<uint16_t>(r | (g << 5) | (b << 10));
    });
}

void sw_fill_rect(int x, int y, int w, int h, uint16_t value) {
    x &= 1023;
    y &= 511;
    if (w <= 0 || h <= 0) return;
    // Rows and columns past VRAM's size come round to ones already set.
    const int rows = std::min(h, kVramH);
    const int columns = std::min(w, kVramW);
    for (int j = 0; j < rows; ++j) fill_row(g_vram + ((y + j) & 511) * kVramW, kVramW, x, columns, value);
    gpu_vram_dirty_mark_rect(x, static_cast<uint32_t>(y), w, h);
    if (!g_hr) return;
    if (hr_deferring()) {
        HrDraw d{};
        d.run = run_deferred_fill;
        d.area = hr_area_of_native(x, y, columns, rows);
        d.rect[0] = x;
        d.rect[1] = y;
        d.rect[2] = columns;
        d.rect[3] = rows;
        d.colour = value;
        // One that wraps is given the whole surface as its area: it waits in
        // order, but drops nothing.
        hr_defer(d, !rect_wraps(x, y, columns, rows));
        return;
    }
    hr_fill(x, y, columns, rows, value);
}

void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    w = std::min(w, kVramW);
    h = std::min(h, kVramH);
    uint16_t row_buf[kVramW];
    const int s = g_scale;
    uint16_t* block = nullptr;
    if (g_hr) {
        hr_settle(hr_area_of_native(src_x, src_y, w, h));
        hr_settle(hr_area_of_native(dst_x, dst_y, w, h));
        block = new (std::nothrow) uint16_t[static_cast<size_t>(s) * s * w];
    }
    for (int r = 0; r < h; ++r) {
        const int sy = (src_y + r) & 511;
        for (int i = 0; i < w; ++i) row_buf[i] = g_vram[sy * kVramW + ((src_x + i) & 1023)];
        if (block) {
            for (int by = 0; by < s; ++by) {
                const uint16_t* hr_row = g_hr + static_cast<intptr_t>(wrap(sy * s + by, g_hr_h)) * g_hr_w;
                for (int bx = 0; bx < s * w; ++bx) {
                    block[by * s * w + bx] = hr_row[wrap((src_x & 1023) * s + bx, g_hr_w)];
                }
            }
        }
        const int dy = (dst_y + r) & 511;
        for (int i = 0; i < w; ++i) {
            const int dx = (dst_x + i) & 1023;
            uint16_t& d = g_vram[dy * kVramW + dx];
            if (g_mask_check_bit && (d & 0x8000)) continue;
            const uint16_t set = g_mask_set_bit ? 0x8000 : 0;
            d = row_buf[i] | set;
            if (!block) continue;
            for (int by = 0; by < s; ++by) {
                uint16_t* hr_row = g_hr + static_cast<intptr_t>(wrap(dy * s + by, g_hr_h)) * g_hr_w;
                for (int bx = 0; bx < s; ++bx) {
                    hr_row[wrap(dx * s + bx, g_hr_w)] = block[by * s * w + i * s + bx] | set;
                }
            }
        }
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(static_cast<uint32_t>(dy));
    }
    delete[] block;
}

void sw_vram_write(int x, int y, uint16_t value) {
    x &= 1023;
    y &= 511;
    g_vram[y * kVramW + x] = value;
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(static_cast<uint32_t>(y));
    if (g_hr) {
        hr_settle(hr_area_of_native(x, y, 1, 1));
        hr_block_set(x, y, value);
    }
}

// 0 before the renderer has VRAM (a debug client may ask that early).
uint16_t sw_vram_read(int x, int y) { return g_vram ? g_vram[(y & 511) * kVramW + (x & 1023)] : 0; }

void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    if (!src || !g_vram || w <= 0 || h <= 0) return;
    if (x == 0 && y == 0 && w == kVramW && h == kVramH) {
        std::memcpy(g_vram, src, sizeof(uint16_t) * kVramW * kVramH);
        gpu_vram_dirty_mark_all();
        if (g_hr && g_scale > 1) {
            hr_drop_all();  // every pixel of the surface is set below
            const int s = g_scale;
            uint16_t* line = new (std::nothrow) uint16_t[static_cast<size_t>(g_hr_w)];
            for (int yy = 0; yy < kVramH; ++yy) {
                if (!line) {
                    for (int xx = 0; xx < kVramW; ++xx) hr_block_set(xx, yy, src[yy * kVramW + xx]);
                    continue;
                }
                for (int xx = 0; xx < kVramW; ++xx) {
                    for (int bx = 0; bx < s; ++bx) line[xx * s + bx] = src[yy * kVramW + xx];
                }
                for (int by = 0; by < s; ++by) {
                    std::memcpy(g_hr + static_cast<intptr_t>(yy * s + by) * g_hr_w, line,
                                sizeof(uint16_t) * g_hr_w);
                }
            }
            delete[] line;
        }
        return;
    }
    x &= 1023;
    y &= 511;
    if (!g_hr && !rect_wraps(x, y, w, h)) {
        for (int j = 0; j < h; ++j) {
            std::memcpy(g_vram + (y + j) * kVramW + x, src + static_cast<intptr_t>(j) * w,
                        sizeof(uint16_t) * w);
        }
        gpu_vram_dirty_mark_rect(x, static_cast<uint32_t>(y), w, h);
        return;
    }
    if (g_hr) hr_settle(hr_area_of_native(x, y, std::min(w, kVramW), std::min(h, kVramH)));
    for (int j = 0; j < h; ++j) {
        const int yy = (y + j) & 511;
        for (int i = 0; i < w; ++i) {
            const int xx = (x + i) & 1023;
            const uint16_t p = src[static_cast<intptr_t>(j) * w + i];
            g_vram[yy * kVramW + xx] = p;
            if (g_hr) hr_block_set(xx, yy, p);
        }
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(static_cast<uint32_t>(yy));
    }
}

void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    if (!dst || !g_vram || w <= 0 || h <= 0) return;
    if (x == 0 && y == 0 && w == kVramW && h == kVramH) {
        std::memcpy(dst, g_vram, sizeof(uint16_t) * kVramW * kVramH);
        return;
    }
    x &= 1023;
    y &= 511;
    if (!rect_wraps(x, y, w, h)) {
        for (int j = 0; j < h; ++j) {
            std::memcpy(dst + static_cast<intptr_t>(j) * w, g_vram + (y + j) * kVramW + x,
                        sizeof(uint16_t) * w);
        }
        return;
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            dst[static_cast<intptr_t>(j) * w + i] = g_vram[((y + j) & 511) * kVramW + ((x + i) & 1023)];
        }
    }
}

int sw_render_display(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return render_surface<false>(g_vram, kVramW, kVramH, out, pitch, x, y, w, h);
}

int sw_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return render_hires<false>(out, pitch, x, y, w, h);
}

int sw_render_display_hires_rgba(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return render_hires<true>(out, pitch, x, y, w, h);
}

}  // extern "C"
