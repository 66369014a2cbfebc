// Software rasteriser: triangles. One scan converter serves all four kinds;
// edges are exact 32.32 fixed point (top-left fill rule), attributes are
// interpolated in single precision.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

using namespace Tamarind::sw;

namespace {

struct Attr {
    float r, g, b, u, v, q, uq, vq;
};

struct Vertex {
    int x, y;
    Attr a;
};

// What a triangle kind interpolates and how it colours a pixel.
struct Kind {
    bool shade;        // per-vertex colour
    bool trunc_edges;  // Gouraud: colours become integers at the edges
    bool tex;
    bool persp;
    bool filter;
};

// Texture inputs of one textured draw.
struct TexSource {
    int clut_x, clut_y, texpage;
    bool raw;
    float bias;
};

int64_t edge_slope(int xa, int ya, int xb, int yb) {
    const int64_t num = static_cast<int64_t>(xb - xa) * (int64_t{1} << 32);
    const int64_t den = yb - ya;
    int64_t q = num / den;
    if (num % den != 0) q += num > 0 ? 1 : -1;
    return q;
}

// Ceiling of the exact edge position; fractions below 2048 / 2^32 round down.
int edge_x(int xa, int ya, int64_t slope, int y) {
    const int64_t fixed = static_cast<int64_t>(xa) * (int64_t{1} << 32) + slope * (y - ya) +
                          int64_t{0xFFFFF800};
    return static_cast<int>(fixed >> 32);
}

template <bool kTruncEdges, bool kShade, bool kTex, bool kPersp>
Attr lerp_edge(const Attr& a, const Attr& b, float f) {
    Attr o{};
    if constexpr (kShade) {
        if constexpr (kTruncEdges) {
            o.r = a.r + std::trunc((b.r - a.r) * f);
            o.g = a.g + std::trunc((b.g - a.g) * f);
            o.b = a.b + std::trunc((b.b - a.b) * f);
        } else {
            o.r = a.r + (b.r - a.r) * f;
            o.g = a.g + (b.g - a.g) * f;
            o.b = a.b + (b.b - a.b) * f;
        }
    }
    if constexpr (kTex) {
        o.u = a.u + (b.u - a.u) * f;
        o.v = a.v + (b.v - a.v) * f;
        if constexpr (kPersp) {
            o.q = a.q + (b.q - a.q) * f;
            o.uq = a.uq + (b.uq - a.uq) * f;
            o.vq = a.vq + (b.vq - a.vq) * f;
        }
    }
    return o;
}

int channel(float value) {
    const int c = static_cast<int>(value);
    return c < 0 ? 0 : (c > 31 ? 31 : c);
}

// One row of a Gouraud triangle, every pixel stored with the mask bit set:
// the colours of the per-pixel loop below (the span fraction, the channel
// steps cut toward zero, the clamp), eight pixels at a time where it can.
void shaded_span(uint16_t* row, int xl, float span, int x_from, int x_to, const Attr& al, const Attr& ar,
                 uint16_t set) {
    const float dr = ar.r - al.r, dg = ar.g - al.g, db = ar.b - al.b;
    int x = x_from;
#if defined(__SSE2__)
    const __m128i step = _mm_setr_epi32(0, 1, 2, 3);
    const __m128 spans = _mm_set1_ps(span);
    const __m128 r0 = _mm_set1_ps(al.r), g0 = _mm_set1_ps(al.g), b0 = _mm_set1_ps(al.b);
    const __m128 rd = _mm_set1_ps(dr), gd = _mm_set1_ps(dg), bd = _mm_set1_ps(db);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(31), mask = _mm_set1_epi16(static_cast<short>(set));
    // static_cast<int>(base + std::trunc(delta * f)) for four pixels.
    const auto channel4 = [](__m128 base, __m128 delta, __m128 f) {
        const __m128 cut = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(delta, f)));
        return _mm_cvttps_epi32(_mm_add_ps(base, cut));
    };
    for (; x + 8 <= x_to; x += 8) {
        const __m128i k = _mm_add_epi32(_mm_set1_epi32(x - xl), step);
        const __m128 f0 = _mm_div_ps(_mm_cvtepi32_ps(k), spans);
        const __m128 f1 = _mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(k, _mm_set1_epi32(4))), spans);
        const auto clamp8 = [&](__m128 base, __m128 delta) {
            const __m128i c = _mm_packs_epi32(channel4(base, delta, f0), channel4(base, delta, f1));
            return _mm_min_epi16(_mm_max_epi16(c, zero), top);
        };
        const __m128i r = clamp8(r0, rd), g = clamp8(g0, gd), b = clamp8(b0, bd);
        const __m128i c = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi16(g, 5)), _mm_or_si128(_mm_slli_epi16(b, 10), mask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), c);
    }
#endif
    for (; x < x_to; ++x) {
        const float f = static_cast<float>(x - xl) / span;
        const int r = channel(al.r + std::trunc(dr * f));
        const int g = channel(al.g + std::trunc(dg * f));
        const int b = channel(al.b + std::trunc(db * f));
        row[x] = static_cast<uint16_t>(r | (g << 5) | (b << 10) | set);
    }
}

template <bool kTruncEdges, bool kShade, bool kTex, bool kPersp, bool kFilter>
void scan_triangle(const SwRasterTarget& t, Vertex v0, Vertex v1, Vertex v2, uint16_t flat,
                   const TexSource& tex) {
    // Sort by y: top, middle, bottom.
    if (v1.y < v0.y) std::swap(v0, v1);
    if (v2.y < v1.y) std::swap(v1, v2);
    if (v1.y < v0.y) std::swap(v0, v1);
    const Vertex& top = v0;
    const Vertex& mid = v1;
    const Vertex& bot = v2;
    if (top.y == bot.y) return;

    const int64_t long_slope = edge_slope(top.x, top.y, bot.x, bot.y);
    const int64_t upper_slope = mid.y > top.y ? edge_slope(top.x, top.y, mid.x, mid.y) : 0;
    const int64_t lower_slope = bot.y > mid.y ? edge_slope(mid.x, mid.y, bot.x, bot.y) : 0;
    const int y_first = std::max(top.y, t.clip_y1);
    const int y_last = std::min(bot.y - 1, t.clip_y2);
    const int x_min = std::max(t.clip_x1, 0);
    const int x_end = std::min(t.clip_x2 + 1, t.width);

    for (int y = y_first; y <= y_last; ++y) {
        const int x_long = edge_x(top.x, top.y, long_slope, y);
        const float fl = static_cast<float>(y - top.y) / static_cast<float>(bot.y - top.y);
        const Attr a_long = lerp_edge<kTruncEdges, kShade, kTex, kPersp>(top.a, bot.a, fl);
        int x_short;
        Attr a_short;
        if (y < mid.y) {
            x_short = edge_x(top.x, top.y, upper_slope, y);
            const float fs = static_cast<float>(y - top.y) / static_cast<float>(mid.y - top.y);
            a_short = lerp_edge<kTruncEdges, kShade, kTex, kPersp>(top.a, mid.a, fs);
        } else {
            x_short = edge_x(mid.x, mid.y, lower_slope, y);
            const float fs = static_cast<float>(y - mid.y) / static_cast<float>(bot.y - mid.y);
            a_short = lerp_edge<kTruncEdges, kShade, kTex, kPersp>(mid.a, bot.a, fs);
        }
        int xl = x_long, xr = x_short;
        const Attr* al = &a_long;
        const Attr* ar = &a_short;
        if (xr < xl) {
            std::swap(xl, xr);
            std::swap(al, ar);
        }
        const int x_from = std::max(xl, x_min);
        const int x_to = std::min(xr, x_end);
        if (x_from >= x_to) continue;
        const float span = static_cast<float>(xr - xl);
        if constexpr (!kTex) {
            // Without a mask test or blending every pixel of the span is
            // stored as it comes: whole runs at a time.
            if (!g_mask_check_bit && !g_semi_trans_enabled) {
                uint16_t* row = t.pixels + static_cast<intptr_t>(y) * t.width;
                const uint16_t set = g_mask_set_bit ? 0x8000 : 0;
                if constexpr (kShade) {
                    shaded_span(row, xl, span, x_from, x_to, *al, *ar, set);
                } else {
                    fill_pixels(row + x_from, static_cast<size_t>(x_to - x_from), static_cast<uint16_t>(flat | set));
                }
                note_written(t, y);
                continue;
            }
        }
        for (int x = x_from; x < x_to; ++x) {
            const float f = static_cast<float>(x - xl) / span;
            if constexpr (!kTex) {
                uint16_t c = flat;
                if constexpr (kShade) {
                    const int r = channel(al->r + std::trunc((ar->r - al->r) * f));
                    const int g = channel(al->g + std::trunc((ar->g - al->g) * f));
                    const int b = channel(al->b + std::trunc((ar->b - al->b) * f));
                    c = static_cast<uint16_t>(r | (g << 5) | (b << 10));
                }
                put_untextured(t, x, y, c);
            } else {
                float u = al->u + (ar->u - al->u) * f;
                float v = al->v + (ar->v - al->v) * f;
                if constexpr (kPersp) {
                    const float q = al->q + (ar->q - al->q) * f;
                    if (q > 1e-12f) {
                        u = (al->uq + (ar->uq - al->uq) * f) / q;
                        v = (al->vq + (ar->vq - al->vq) * f) / q;
                    }
                }
                uint16_t texel;
                if constexpr (kFilter) {
                    texel = texel_fetch_bilinear(u + tex.bias, v + tex.bias, tex.texpage,
                                                 tex.clut_x, tex.clut_y);
                } else {
                    texel = texel_fetch(static_cast<int>(u) & 0xFF, static_cast<int>(v) & 0xFF,
                                        tex.texpage, tex.clut_x, tex.clut_y);
                }
                if constexpr (kShade) {
                    put_textured(t, x, y, texel, channel(al->r + (ar->r - al->r) * f),
                                 channel(al->g + (ar->g - al->g) * f),
                                 channel(al->b + (ar->b - al->b) * f), tex.raw);
                } else {
                    put_textured(t, x, y, texel, g_mod_r, g_mod_g, g_mod_b, tex.raw);
                }
            }
        }
    }
}

template <bool kShade>
void scan_textured(const SwRasterTarget& t, const Vertex v[3], const TexSource& tex, bool persp,
                   bool filter) {
    if (persp) {
        if (filter) scan_triangle<false, kShade, true, true, true>(t, v[0], v[1], v[2], 0, tex);
        else scan_triangle<false, kShade, true, true, false>(t, v[0], v[1], v[2], 0, tex);
    } else {
        if (filter) scan_triangle<false, kShade, true, false, true>(t, v[0], v[1], v[2], 0, tex);
        else scan_triangle<false, kShade, true, false, false>(t, v[0], v[1], v[2], 0, tex);
    }
}

// The four rasterisers, one per triangle kind, each on one target's pixels
// (the weights travel in the vertices, the raw flag in the texture source).
void raster_flat_triangle(const SwRasterTarget& t, const Vertex v[3], uint16_t colour) {
    scan_triangle<false, false, false, false, false>(t, v[0], v[1], v[2], colour, {});
}
void raster_gouraud_triangle(const SwRasterTarget& t, const Vertex v[3]) {
    scan_triangle<true, true, false, false, false>(t, v[0], v[1], v[2], 0, {});
}
void raster_textured_triangle(const SwRasterTarget& t, const Vertex v[3], const TexSource& tex, bool persp,
                              bool filter) {
    scan_textured<false>(t, v, tex, persp, filter);
}
void raster_shaded_textured_triangle(const SwRasterTarget& t, const Vertex v[3], const TexSource& tex, bool persp,
                                     bool filter) {
    scan_textured<true>(t, v, tex, persp, filter);
}

// Half-away-from-zero rounding of s * p / 65536 for a 16.16 position p.
int scaled_precise(int s, int32_t p) {
    const int64_t n = static_cast<int64_t>(s) * p;
    return n >= 0 ? static_cast<int>((n + 0x8000) >> 16) : -static_cast<int>((0x8000 - n) >> 16);
}

// Runs `draw` for each pass with the vertices placed in that pass's pixels,
// then forgets the per-triangle announcements. The wide pass moves them
// beside the margins and stretches a backdrop, except that sub-pixel
// vertices keep their own positions.
template <class Draw>
void for_each_pass(Vertex v[3], Draw draw) {
    SwRasterTarget targets[kMaxPasses];
    const int n = pass_targets(targets);
    draw(targets[0], v);
    const bool stretch = n > 1 && !g_precise_valid && wide_stretch_active();
    for (int i = 1; i < n; ++i) {
        const SwRasterTarget& t = targets[i];
        const int s = t.scale;
        Vertex hv[3] = {v[0], v[1], v[2]};
        for (int k = 0; k < 3; ++k) {
            if (g_precise_valid) {
                hv[k].x = scaled_precise(s, g_precise_x16[k]) + s * t.shift;
                hv[k].y = scaled_precise(s, g_precise_y16[k]);
            } else {
                hv[k].x = ((t.wide && stretch) ? wide_stretch_x(v[k].x) : v[k].x) * s + s * t.shift;
                hv[k].y = v[k].y * s;
            }
        }
        draw(t, hv);
    }
}

// The pixels of a target a triangle may draw: its vertices' box, a column
// wider on each side than the edges can reach, inside the clip.
HrArea triangle_area(const SwRasterTarget& t, const Vertex* v) {
    const int x1 = std::min({v[0].x, v[1].x, v[2].x}) - 2, x2 = std::max({v[0].x, v[1].x, v[2].x}) + 2;
    const int y1 = std::min({v[0].y, v[1].y, v[2].y}), y2 = std::max({v[0].y, v[1].y, v[2].y});
    return {std::max(x1, t.clip_x1), std::max(y1, t.clip_y1), std::min(x2, t.clip_x2), std::min(y2, t.clip_y2)};
}

template <bool kShade>
void run_deferred_triangle(const HrDraw& d) {
    Vertex v[3];
    for (int k = 0; k < 3; ++k) {
        v[k] = Vertex{d.xs[k], d.ys[k], {}};
        if constexpr (kShade) {
            v[k].a.r = d.rgb[k][0];
            v[k].a.g = d.rgb[k][1];
            v[k].a.b = d.rgb[k][2];
        }
    }
    if constexpr (kShade) raster_gouraud_triangle(d.target, v);
    else raster_flat_triangle(d.target, v, d.colour);
}

// An untextured triangle's high-resolution pass waits for the surface;
// false for any other pass.
template <bool kShade>
bool defer_triangle(const SwRasterTarget& t, const Vertex* v, uint16_t colour) {
    if (t.pixels != g_hr || !hr_deferring()) return false;
    HrDraw d{};
    d.run = run_deferred_triangle<kShade>;
    d.area = triangle_area(t, v);
    d.target = t;
    for (int k = 0; k < 3; ++k) {
        d.xs[k] = v[k].x;
        d.ys[k] = v[k].y;
        d.rgb[k][0] = v[k].a.r;
        d.rgb[k][1] = v[k].a.g;
        d.rgb[k][2] = v[k].a.b;
    }
    d.colour = colour;
    hr_capture_state(d);
    hr_defer(d, false);
    return true;
}

void end_triangle() {
    g_precise_valid = 0;
    g_perspective_valid = 0;
}

Attr colour15_attr(uint16_t c) {
    Attr a{};
    a.r = static_cast<float>(c & 31);
    a.g = static_cast<float>((c >> 5) & 31);
    a.b = static_cast<float>((c >> 10) & 31);
    return a;
}

bool zero_area(const Vertex v[3]) {
    const int64_t area = static_cast<int64_t>(v[2].y - v[0].y) * (v[1].x - v[0].x) -
                         static_cast<int64_t>(v[2].x - v[0].x) * (v[1].y - v[0].y);
    return area == 0;
}

void set_texture_coords(Vertex v[3], const int u[3], const int tv[3]) {
    for (int k = 0; k < 3; ++k) {
        v[k].a.u = static_cast<float>(u[k]);
        v[k].a.v = static_cast<float>(tv[k]);
        v[k].a.q = g_perspective_q[k];
        v[k].a.uq = v[k].a.u * g_perspective_q[k];
        v[k].a.vq = v[k].a.v * g_perspective_q[k];
    }
}

// The texels the filter may read for this triangle: the box its native
// vertices sample, kept in g_uv_lim for every pass.
void sw_tri_uv_limits(const Vertex v[3], const int u[3], const int tv[3], bool persp) {
    const int xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
    gr_triangle_texel_box(xs, ys, u, tv, persp, g_uv_lim);
}

// Common course of the two textured slots.
template <bool kShade>
void draw_textured(Vertex v[3], const int u[3], const int tv[3], int clut_x, int clut_y,
                   int texpage, bool raw) {
    if (zero_area(v)) {
        end_triangle();
        return;
    }
    const bool persp = g_perspective_valid != 0;
    const bool filter = g_texture_filter != 0;
    if (filter) sw_tri_uv_limits(v, u, tv, persp);
    set_texture_coords(v, u, tv);
    for_each_pass(v, [&](const SwRasterTarget& t, const Vertex* pv) {
        if (t.pixels == g_hr) hr_settle(triangle_area(t, pv));
        const TexSource tex{clut_x, clut_y, texpage, raw, sampling_bias(t.scale)};
        if constexpr (kShade) raster_shaded_textured_triangle(t, pv, tex, persp, filter);
        else raster_textured_triangle(t, pv, tex, persp, filter);
    });
    end_triangle();
}

Attr colour24_attr(uint32_t c) {
    Attr a{};
    a.r = static_cast<float>((c & 0xFF) >> 3);
    a.g = static_cast<float>(((c >> 8) & 0xFF) >> 3);
    a.b = static_cast<float>(((c >> 16) & 0xFF) >> 3);
    return a;
}

}  // namespace

extern "C" {

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    Vertex v[3] = {{x0, y0, {}}, {x1, y1, {}}, {x2, y2, {}}};
    for_each_pass(v, [&](const SwRasterTarget& t, const Vertex* pv) {
        if (defer_triangle<false>(t, pv, colour)) return;
        raster_flat_triangle(t, pv, colour);
    });
    end_triangle();
}

void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2) {
    Vertex v[3] = {{x0, y0, colour15_attr(c0)}, {x1, y1, colour15_attr(c1)},
                   {x2, y2, colour15_attr(c2)}};
    for_each_pass(v, [&](const SwRasterTarget& t, const Vertex* pv) {
        if (defer_triangle<true>(t, pv, 0)) return;
        raster_gouraud_triangle(t, pv);
    });
    end_triangle();
}

void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage) {
    Vertex v[3] = {{x0, y0, {}}, {x1, y1, {}}, {x2, y2, {}}};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    draw_textured<false>(v, us, vs, clut_x, clut_y, texpage, g_raw_texture != 0);
}

void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw) {
    Vertex v[3] = {{x0, y0, colour24_attr(c0)}, {x1, y1, colour24_attr(c1)},
                   {x2, y2, colour24_attr(c2)}};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    draw_textured<true>(v, us, vs, clut_x, clut_y, texpage, raw != 0);
}

}  // extern "C"
