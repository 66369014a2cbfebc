// The OpenGL renderer's pure rules (stale stencil areas, textured variants,
// replacement-texture cache sizing, upload queue, scale choice, high-resolution
// windows, seams, projected clipping), shared with the tests.
#include "runtime/gpu/gl/gl_renderer_state.h"
#include "runtime/gpu/gpu_render.h"

#include "platform/c_locale_number.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


// ---------------------------------------------------------------------------
// Pure rules shared with the tests.

namespace Tamarind::gl {

StaleRect stale_add(StaleRect r, int x0, int y0, int x1, int y1, int wide_w) {
    const StaleRect add{std::max(x0, 0), std::max(y0, 0), std::min(x1, wide_w), std::min(y1, 512)};
    if (add.empty()) return r;
    if (r.empty()) return add;
    return StaleRect{std::min(r.x0, add.x0), std::min(r.y0, add.y0), std::max(r.x1, add.x1), std::max(r.y1, add.y1)};
}

StaleRect wide_draw_area(const float* v, int count, int stride, int xoff, float xscale, float xcenter, int wide_w) {
    if (count <= 0) return StaleRect{};
    float lo_x = v[0], hi_x = v[0], lo_y = v[1], hi_y = v[1];
    for (int i = 1; i < count; ++i) {
        lo_x = std::min(lo_x, v[i * stride]);
        hi_x = std::max(hi_x, v[i * stride]);
        lo_y = std::min(lo_y, v[i * stride + 1]);
        hi_y = std::max(hi_y, v[i * stride + 1]);
    }
    auto place = [&](float x) {
        if (xscale > 0.0f) return (x - xcenter) * xscale + xcenter;
        const float k = -xscale, half = (static_cast<float>(wide_w) / 2.0f) / k;
        const float l = xcenter - half, r = xcenter + half;
        if (x < l) return l + (x - l) * k;
        if (x > r) return r + (x - r) * k;
        return x;
    };
    if (xscale != 1.0f) {
        lo_x = place(lo_x);
        hi_x = place(hi_x);
    }
    // Two pixels before and three after cover rasterisation at any scale.
    return stale_add(StaleRect{}, static_cast<int>(std::floor(lo_x)) - 2 + xoff, static_cast<int>(std::floor(lo_y)) - 2,
                     static_cast<int>(std::ceil(hi_x)) + 3 + xoff, static_cast<int>(std::ceil(hi_y)) + 3, wide_w);
}

int stale_bands(StaleRect r, int off, int e, StaleRect parts[2], StaleRect* pending) {
    int n = 0;
    const StaleRect left{r.x0, r.y0, std::min(r.x1, off), r.y1}, right{std::max(r.x0, e), r.y0, r.x1, r.y1};
    if (!left.empty()) parts[n++] = left;
    if (!right.empty()) parts[n++] = right;
    *pending = (r.x0 < e && off < r.x1) ? StaleRect{std::max(r.x0, off), r.y0, std::min(r.x1, e), r.y1} : StaleRect{};
    return n;
}

int stencil_tiles(int x, int y, int w, int h, int (*out)[4], int cap) {
    int n = 0;
    for_each_stencil_tile(x, y, w, h, [&](int tx, int ty, int tw, int th) {
        if (n < cap) {
            out[n][0] = tx;
            out[n][1] = ty;
            out[n][2] = tw;
            out[n][3] = th;
        }
        ++n;
    });
    return n;
}

unsigned tex_features(const float* v, int count, bool classification, bool dithering) {
    // Rounded as the vertex stage rounds its flat inputs.
    auto whole = [](float f) { return static_cast<int>(std::floor(f + 0.5f)); };
    unsigned features = classification ? kTexBcls : 0u;
    for (int i = 0; i < count; ++i, v += kTexFloats) {
        const int filter = whole(v[26]);
        constexpr unsigned kByFilter[4] = {0u, kTexBilinear, kTexStable, kTexEdge};
        if ((filter & 15) < 4) features |= kByFilter[filter & 15];
        if (filter & 16) features |= kTexLod;
        if (whole(v[25]) != 0) features |= kTexHd;
        if (dithering && (whole(v[18]) & 8)) features |= kTexDither;
    }
    return features;
}

int hd_cache_hint(uint64_t a, uint64_t b) {
    return static_cast<int>((((b * 0x9E3779B97F4A7C15ull) ^ a) * 0xD6E8FEB86659FD93ull) >> 51);
}

uint64_t hd_cache_budget(const char* text) {
    if (!text) return uint64_t{2048} << 20;
    // Read as the other numeric switches are (blanks and a sign allowed); a
    // value past either end saturates, so the range check still holds.
    const long long mib = std::clamp<long long>(std::strtoll(text, nullptr, 10), 64, 16384);
    return static_cast<uint64_t>(mib) << 20;
}

float seam_fine_px(const char* text) {
    if (!text || !*text) return 1.0f;
    // atof's reading (blanks, sign, decimal, exponent and hexadecimal forms),
    // with the C locale's decimal point whatever the process runs under.
    const double v = Tamarind::platform::c_locale_strtod(text, nullptr);
    // "nan", "inf" and widths past a float's range would throw a grown
    // triangle's corners to infinity: they count as no number, as a word does.
    if (!std::isfinite(v) || v > std::numeric_limits<float>::max()) return 0.0f;
    return std::max(static_cast<float>(v), 0.0f);
}

bool hd_image_cacheable(bool has_pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t span_u,
                        uint32_t span_v, int max_dim, uint64_t budget) {
    if (!has_pixels || width == 0 || height == 0 || span_u == 0 || span_v == 0) return false;
    // Rows padded or cut short would be read past their end.
    if (static_cast<uint64_t>(stride) != static_cast<uint64_t>(width) * 4) return false;
    if (max_dim > 0 && (width > static_cast<uint32_t>(max_dim) || height > static_cast<uint32_t>(max_dim))) {
        return false;
    }
    return static_cast<uint64_t>(height) * stride <= budget;
}

void rect_add(VramRect* r, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, 1023);
    x0 = std::max(x0, 0);
    y1 = std::min(y1, 511);
    y0 = std::max(y0, 0);
    if (x1 < x0 || y1 < y0) return;
    if (!r->valid) {
        *r = VramRect{x0, y0, x1, y1, 1};
        return;
    }
    r->x0 = std::min(r->x0, x0);
    r->y0 = std::min(r->y0, y0);
    r->x1 = std::max(r->x1, x1);
    r->y1 = std::max(r->y1, y1);
}

int split_wrapped(int x, int y, int w, int h, VramRect out[4]) {
    if (w <= 0 || h <= 0) return 0;
    x &= 1023;
    y &= 511;
    w = std::min(w, 1024);
    h = std::min(h, 512);
    int cols[2][2] = {{x, std::min(x + w - 1, 1023)}, {0, x + w - 1025}};
    int rows[2][2] = {{y, std::min(y + h - 1, 511)}, {0, y + h - 513}};
    const int ncols = x + w - 1 > 1023 ? 2 : 1;
    const int nrows = y + h - 1 > 511 ? 2 : 1;
    int n = 0;
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) out[n++] = VramRect{cols[c][0], rows[r][0], cols[c][1], rows[r][1], 1};
    }
    return n;
}

#if defined(__SSE2__)
// Eight words (16-bit lanes) as eight RGBA8 pixels, four in each half.
static void rgba8_of_lanes(__m128i words, __m128i* first, __m128i* second) {
    const __m128i channel = _mm_set1_epi16(0xF8);
    const __m128i r = _mm_and_si128(_mm_slli_epi16(words, 3), channel);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(words, 2), channel);
    const __m128i b = _mm_and_si128(_mm_srli_epi16(words, 7), channel);
    const __m128i a = _mm_srli_epi16(_mm_srai_epi16(words, 15), 8);
    const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
    const __m128i ba = _mm_or_si128(b, _mm_slli_epi16(a, 8));
    *first = _mm_unpacklo_epi16(rg, ba);
    *second = _mm_unpackhi_epi16(rg, ba);
}
#endif

void vram_words_to_rgba8(const uint16_t* words, int n, uint8_t* out) {
    int i = 0;
#if defined(__SSE2__)
    __m128i first, second;
    for (; i + 8 <= n; i += 8) {
        rgba8_of_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)), &first, &second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), second);
    }
    if (i + 4 <= n) {
        rgba8_of_lanes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + i)), &first, &second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), first);
        i += 4;
    }
#endif
    for (; i < n; ++i) {
        const uint16_t word = words[i];
        uint8_t* pixel = out + 4 * i;
        pixel[0] = static_cast<uint8_t>((word & 31) << 3);
        pixel[1] = static_cast<uint8_t>(((word >> 5) & 31) << 3);
        pixel[2] = static_cast<uint8_t>(((word >> 10) & 31) << 3);
        pixel[3] = (word & 0x8000) ? 255 : 0;
    }
}

void page_limits(int lo, int hi, int* out_lo, int* out_hi) {
    if ((lo >> 8) != (hi >> 8)) {
        *out_lo = 0;
        *out_hi = 255;
    } else {
        *out_lo = lo & 255;
        *out_hi = hi & 255;
    }
}

// The software rasteriser's texel box, and for a flat triangle sampled
// backwards the texel coordinates moved on by one, so the rows and columns
// sampled are the console's.
void texel_limits(const int xs[3], const int ys[3], float us[3], float vs[3], bool perspective, int lim[4]) {
    int u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = static_cast<int>(us[i]);
        v[i] = static_cast<int>(vs[i]);
    }
    gr_triangle_texel_box(xs, ys, u, v, perspective ? 1 : 0, lim);
    if (perspective) return;
    int64_t gu = 0, gv = 0;
    gr_triangle_texel_directions(xs, ys, u, v, &gu, &gv);
    for (int i = 0; i < 3; ++i) {
        if (gu < 0) us[i] += 1.0f;
        if (gv < 0) vs[i] += 1.0f;
    }
}

int upload_queue_add(UploadQueue* q, int x0, int y0, int x1, int y1, int pipeline_ready) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, 1023);
    y1 = std::min(y1, 511);
    if (x1 < x0 || y1 < y0) return 0;
    for (int i = 0; i < q->n; ++i) {
        VramRect& e = q->rects[i];
        if (x0 >= e.x0 && x1 <= e.x1 && y0 >= e.y0 && y1 <= e.y1) return 0;
        if (x0 <= e.x0 && x1 >= e.x1 && y0 <= e.y0 && y1 >= e.y1) {
            e = VramRect{x0, y0, x1, y1, 1};
            return 0;
        }
        const bool same_rows = y0 == e.y0 && y1 == e.y1 && x0 <= e.x1 + 1 && x1 >= e.x0 - 1;
        const bool same_cols = x0 == e.x0 && x1 == e.x1 && y0 <= e.y1 + 1 && y1 >= e.y0 - 1;
        if (same_rows || same_cols) {
            e = VramRect{std::min(e.x0, x0), std::min(e.y0, y0), std::max(e.x1, x1), std::max(e.y1, y1), 1};
            return 0;
        }
    }
    if (q->n == 16) {
        if (pipeline_ready) return 1;
        VramRect box{x0, y0, x1, y1, 1};
        for (int i = 0; i < 16; ++i) rect_add(&box, q->rects[i].x0, q->rects[i].y0, q->rects[i].x1, q->rects[i].y1);
        q->rects[0] = box;
        q->n = 1;
        return 0;
    }
    q->rects[q->n++] = VramRect{x0, y0, x1, y1, 1};
    return 0;
}

uint64_t parse_vram_budget(const char* text) {
    constexpr uint64_t kDefault = 0x80000000ull;
    if (!text || !*text) return kDefault;
    uint64_t v = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        if (v <= 16777216ull) v = v * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    if (*p) return kDefault;
    return v * 1048576ull;
}

int parse_window_switch(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "1") == 0) return 1;
    if (text[0] == '0') return -1;
    return 0;
}

ScaleChoice choose_scale(int request, int limit, uint64_t budget, int window_switch) {
    ScaleChoice c;
    int reason = 0;
    int n = request;
    if (n > 32) {
        n = 32;
        reason |= 4;
    }
    int scale = 1;
    for (int k = n; k >= 2; --k) {
        const bool fits_limit = limit <= 0 || 1024ll * k <= limit;
        const bool fits_budget = budget == 0 || static_cast<uint64_t>(k) * k * 4194304ull <= budget;
        if (fits_limit && fits_budget) {
            scale = k;
            break;
        }
        if (!fits_limit) reason |= 1;
        if (!fits_budget) reason |= 2;
    }
    c.hr_scale = c.out_scale = scale;
    c.reason = reason;
    int m = 0;
    for (int k = std::min(request, 32); k >= 2; --k) {
        const bool fits_limit = limit <= 0 || (512ll * k <= limit && 320ll * k <= limit);
        const bool fits_budget = budget == 0 || static_cast<uint64_t>(k) * k * 1310720ull <= budget;
        if (fits_limit && fits_budget) {
            m = k;
            break;
        }
    }
    char line[512];
    const unsigned long long mib = static_cast<unsigned long long>(budget >> 20);
    if (window_switch >= 0 && m >= 2 && (window_switch == 1 || m > scale)) {
        std::snprintf(line, sizeof line,
                      "tamarind: GL internal scale %dx: the full-VRAM surface stops at %dx here (GPU max texture %d, "
                      "budget %llu MiB); keeping VRAM at 1x and the displayed area at %dx (high-resolution window)\n",
                      request, scale, limit, mib, m);
        c.message = line;
        c.window_mode = 1;
        c.out_scale = m;
        c.hr_scale = 1;
        c.reason = m < request ? 1 : 0;
    } else if (request > 1 && request != scale) {
        std::snprintf(line, sizeof line,
                      "tamarind: GL internal scale %dx clamped to %dx (%s%s%s; GPU max texture %d, budget %llu MiB)\n",
                      request, scale, (reason & 1) ? "texture limit " : "", (reason & 2) ? "memory budget " : "",
                      (reason & 4) ? "ceiling " : "", limit, mib);
        c.message = line;
    }
    return c;
}

uint64_t hiw_bytes(int x0, int x1, int scale) {
    const uint64_t s = static_cast<uint64_t>(std::max(1, scale));
    return static_cast<uint64_t>(std::max(0, x1 - x0)) * s * s * 4096u;
}

bool hiw_fits(const int (*spans)[2], int n, int x0, int x1, unsigned mask, int scale, int max_dim, uint64_t budget) {
    uint64_t need = hiw_bytes(x0, x1, scale);
    int stay = 0;
    for (int i = 0; i < n; ++i) {
        if (mask & (1u << i)) continue;
        ++stay;
        need += hiw_bytes(spans[i][0], spans[i][1], scale);
    }
    if (stay > 3) return false;
    const int64_t w = static_cast<int64_t>(x1 - x0) * scale, h = static_cast<int64_t>(512) * scale;
    if (max_dim > 0 && std::max(w, h) > max_dim) return false;
    return !(budget != 0 && need > budget);
}

HiwPlan hiw_plan(const int (*spans)[2], int n, int x0, int x1) {
    HiwPlan p;
    for (int i = 0; i < n; ++i) {
        if (spans[i][0] <= x0 && x1 <= spans[i][1]) {
            p.inside = i;
            return p;
        }
    }
    p.a = x0 & ~63;
    p.b = std::min(1024, (x1 + 63) & ~63);
    p.u0 = p.o0 = p.a;
    p.u1 = p.o1 = p.b;
    for (int i = 0; i < n; ++i) {
        p.u0 = std::min(p.u0, spans[i][0]);
        p.u1 = std::max(p.u1, spans[i][1]);
        p.u_mask |= 1u << i;
        if (spans[i][0] < p.b && p.a < spans[i][1]) {
            p.o0 = std::min(p.o0, spans[i][0]);
            p.o1 = std::max(p.o1, spans[i][1]);
            p.o_mask |= 1u << i;
        }
    }
    return p;
}

int seam_expand(float x[3], float y[3], float width, float w[9]) {
    if (!(width > 0.0f)) return 0;
    const float area2 = (y[2] - y[0]) * (x[1] - x[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area2) < 0.0001f) return 0;
    const float sA = area2 > 0 ? -1.0f : 1.0f, sB = area2 > 0 ? 1.0f : -1.0f;
    float nx[3], ny[3];
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3;
        const float dx = x[b] - x[a], dy = y[b] - y[a];
        const float L = std::sqrt(dx * dx + dy * dy);
        if (L < 0.00001f) return 0;
        nx[e] = dy * sB / L;
        ny[e] = dx * sA / L;
    }
    float px[3], py[3];
    // Corner k lies between edge k-1 (ending in it) and edge k (leaving it).
    for (int k = 0; k < 3; ++k) {
        const int ea = (k + 2) % 3, eb = k;
        float mx = nx[ea] + nx[eb], my = ny[ea] + ny[eb];
        const float c = nx[ea] * nx[eb] + ny[ea] * ny[eb] + 1.0f;
        if (c < 0.25f) {
            const float len = std::sqrt(mx * mx + my * my);
            if (len > 0.000001f) {
                mx = mx / len * 2.0f;
                my = my / len * 2.0f;
            }
        } else {
            mx /= c;
            my /= c;
        }
        px[k] = x[k] + mx * width;
        py[k] = y[k] + my * width;
    }
    for (int k = 0; k < 3; ++k) {
        w[k * 3 + 0] = ((py[k] - y[1]) * (x[2] - x[1]) - (px[k] - x[1]) * (y[2] - y[1])) / area2;
        w[k * 3 + 1] = ((x[0] - x[2]) * (py[k] - y[2]) - (y[0] - y[2]) * (px[k] - x[2])) / area2;
        w[k * 3 + 2] = ((x[1] - x[0]) * (py[k] - y[0]) - (y[1] - y[0]) * (px[k] - x[0])) / area2;
    }
    for (int k = 0; k < 3; ++k) {
        x[k] = px[k];
        y[k] = py[k];
    }
    return 1;
}

void seam_attr(const float w[9], float* a, int stride, int n, const float* q) {
    float in[3][3];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < n; ++i) in[j][i] = a[j * stride + i];
    }
    for (int k = 0; k < 3; ++k) {
        const float* wk = w + k * 3;
        float d = 0.0f;
        if (q) d = wk[0] * q[0] + wk[1] * q[1] + wk[2] * q[2];
        for (int i = 0; i < n; ++i) {
            const float linear = wk[0] * in[0][i] + wk[1] * in[1][i] + wk[2] * in[2][i];
            if (q && d > 1e-12f) {
                a[k * stride + i] = (wk[0] * q[0] * in[0][i] + wk[1] * q[1] * in[1][i] + wk[2] * q[2] * in[2][i]) / d;
            } else {
                a[k * stride + i] = linear;
            }
        }
    }
}

void seam_sz(const float w[9], float sz[3]) {
    const float cap = std::max({sz[0], sz[1], sz[2]}) <= 65535.0f ? 65535.0f : 2147483648.0f;
    const float given[3] = {sz[0], sz[1], sz[2]};
    for (int k = 0; k < 3; ++k) {
        const float* wk = w + k * 3;
        const float s = wk[0] / given[0] + wk[1] / given[1] + wk[2] / given[2];
        const float v = s > 1e-9f ? 1.0f / s : given[k];
        sz[k] = std::clamp(v, 1.0f, cap);
    }
}

int clip_projected(const double in[3][8], double xmin, double xmax, double ymin, double ymax, double out[8][8]) {
    double a[9][8], b[9][8];
    int n = 3;
    for (int k = 0; k < 3; ++k) std::memcpy(a[k], in[k], sizeof a[k]);
    auto plane = [&](int p, const double* v) {
        switch (p) {
            case 0: return v[2] - 1.0;
            case 1: return v[0] - v[2] * (xmin - 1.0);
            case 2: return v[2] * (xmax + 1.0) - v[0];
            case 3: return v[1] - v[2] * (ymin - 1.0);
            default: return v[2] * (ymax + 1.0) - v[1];
        }
    };
    for (int p = 0; p < 5; ++p) {
        int m = 0;
        for (int k = 0; k < n; ++k) {
            const double* cur = a[k];
            const double* nxt = a[(k + 1) % n];
            const double dc = plane(p, cur), dn = plane(p, nxt);
            if (dc >= 0 && m < 9) std::memcpy(b[m++], cur, sizeof b[0]);
            if ((dc >= 0) != (dn >= 0) && m < 9) {
                const double t = dc / (dc - dn);
                for (int c = 0; c < 8; ++c) b[m][c] = cur[c] + (nxt[c] - cur[c]) * t;
                ++m;
            }
        }
        n = std::min(m, 8);
        if (n == 0) return 0;
        std::memcpy(a, b, sizeof(double) * 8 * static_cast<size_t>(n));
    }
    for (int k = 0; k < n; ++k) std::memcpy(out[k], a[k], sizeof out[k]);
    return n;
}

}  // namespace Tamarind::gl
