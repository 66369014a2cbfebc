// Presentation draw lists: projection, homogeneous clipping against five
// planes and the fan back into draw records.
#include "runtime/gpu/present/presentation_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

static_assert(sizeof(PsxPresentationDraw) == 160, "draw record layout");

struct PsxPresentationDrawList {
    PsxPresentationSample* samples;
    PsxPresentationDraw* draws;
    uint32_t sample_capacity, draw_capacity;
    uint32_t draw_count;
    uint32_t ready;
};

namespace {

constexpr uint32_t kMaxCapacity = 1u << 24;
constexpr int kMaxClip = 10;

// X, Y, W, u, v, r, g, b, a.
struct ClipVertex {
    double c[9];
};

bool fin(double v) { return std::isfinite(v); }

bool rect_ok(const PsxPresentationRect* r) {
    return r && fin(r->x0) && fin(r->y0) && fin(r->x1) && fin(r->y1) && r->x0 < r->x1 && r->y0 < r->y1;
}

// Signed distance of a clip vertex to one of the five planes, in order: near,
// left, right, top, bottom.
double plane_distance(int plane, const ClipVertex& v, double near_z, const PsxPresentationRect& r) {
    const double X = v.c[0], Y = v.c[1], W = v.c[2];
    switch (plane) {
        case 0: return W - near_z;
        case 1: return X - r.x0 * W;
        case 2: return r.x1 * W - X;
        case 3: return Y - r.y0 * W;
        default: return r.y1 * W - Y;
    }
}

bool intersect(const ClipVertex& c, const ClipVertex& e, double dc, double de, bool screen_linear, ClipVertex* out) {
    const double m = std::fmax(std::fabs(dc), std::fabs(de));
    if (!(m > 0.0) || !fin(m)) return false;
    const double t = (dc / m) / (dc / m - de / m);
    for (int i = 0; i < 3; ++i) out->c[i] = c.c[i] * (1.0 - t) + e.c[i] * t;
    const double W = out->c[2];
    if (!fin(W) || !(W > 0.0) || !fin(out->c[0]) || !fin(out->c[1])) return false;
    // s runs along the projected edge: colour is screen-linear, and so are
    // texture coordinates when the entry asks for the console's look.
    const double s = t * e.c[2] / W;
    const double w = screen_linear ? s : t;
    for (int i = 3; i < 5; ++i) out->c[i] = c.c[i] * (1.0 - w) + e.c[i] * w;
    for (int i = 5; i < 9; ++i) out->c[i] = c.c[i] * (1.0 - s) + e.c[i] * s;
    return true;
}

// Clips poly (n vertices) in place; -1 on failure, else the vertices left.
int clip(ClipVertex* poly, int n, double near_z, const PsxPresentationRect& r, bool screen_linear) {
    ClipVertex out[kMaxClip];
    for (int plane = 0; plane < 5 && n > 0; ++plane) {
        int k = 0;
        for (int i = 0; i < n; ++i) {
            const ClipVertex& c = poly[i];
            const ClipVertex& e = poly[(i + 1) % n];
            const double dc = plane_distance(plane, c, near_z, r), de = plane_distance(plane, e, near_z, r);
            if (!fin(dc) || !fin(de)) return -1;
            if (dc >= 0.0) {
                if (k == kMaxClip) return -1;
                out[k++] = c;
            }
            if ((dc > 0.0 && de < 0.0) || (dc < 0.0 && de > 0.0)) {
                if (k == kMaxClip) return -1;
                if (!intersect(c, e, dc, de, screen_linear, &out[k++])) return -1;
            }
        }
        std::memcpy(poly, out, sizeof(ClipVertex) * k);
        n = k;
    }
    return n;
}

bool emit_vertex(const ClipVertex& v, PsxPresentationDrawVertex* out) {
    const double W = v.c[2];
    out->x = v.c[0] / W;
    out->y = v.c[1] / W;
    out->inverse_w = 1.0 / W;
    out->u = static_cast<float>(v.c[3]);
    out->v = static_cast<float>(v.c[4]);
    out->r = static_cast<float>(v.c[5]);
    out->g = static_cast<float>(v.c[6]);
    out->b = static_cast<float>(v.c[7]);
    out->a = static_cast<float>(v.c[8]);
    for (double d : {out->x, out->y, out->inverse_w}) {
        if (!fin(d)) return false;
    }
    for (float f : {out->u, out->v, out->r, out->g, out->b, out->a}) {
        if (!std::isfinite(f)) return false;
    }
    return true;
}

bool sample_ok(const PsxPresentationSample& s) {
    return s.key != 0 && fin(s.position[0]) && fin(s.position[1]) && fin(s.position[2]) && std::isfinite(s.u) &&
           std::isfinite(s.v) && s.flags <= 7;
}

}  // namespace

extern "C" {

PsxPresentationDrawList* psx_presentation_draw_create(uint32_t sample_capacity, uint32_t draw_capacity) {
    if (sample_capacity == 0 || draw_capacity == 0 || sample_capacity > kMaxCapacity || draw_capacity > kMaxCapacity) {
        return nullptr;
    }
    auto* l = static_cast<PsxPresentationDrawList*>(std::calloc(1, sizeof(PsxPresentationDrawList)));
    if (!l) return nullptr;
    l->samples = static_cast<PsxPresentationSample*>(std::calloc(sample_capacity, sizeof(PsxPresentationSample)));
    l->draws = static_cast<PsxPresentationDraw*>(std::calloc(draw_capacity, sizeof(PsxPresentationDraw)));
    if (!l->samples || !l->draws) {
        psx_presentation_draw_destroy(l);
        return nullptr;
    }
    l->sample_capacity = sample_capacity;
    l->draw_capacity = draw_capacity;
    return l;
}

void psx_presentation_draw_destroy(PsxPresentationDrawList* l) {
    if (!l) return;
    std::free(l->samples);
    std::free(l->draws);
    std::free(l);
}

int psx_presentation_draw_samples(PsxPresentationDrawList* l, const PsxPresentationSample* samples, uint32_t n,
                                  const PsxPresentationCamera* cam, const PsxPresentationRect* rect) {
    if (!l) return 0;
    l->draw_count = 0;
    l->ready = 0;
    if (n > l->sample_capacity || n % 3 != 0 || (n > 0 && !samples) || !cam || !rect_ok(rect)) return 0;
    if (!fin(cam->fx) || !fin(cam->fy) || !fin(cam->cx) || !fin(cam->cy) || !fin(cam->near_z)) return 0;
    if (!(cam->near_z > 0.0) || !(cam->fx > 0.0) || !(cam->fy > 0.0)) return 0;
    if (n > 0 && samples != l->samples) std::memcpy(l->samples, samples, sizeof(PsxPresentationSample) * n);
    for (uint32_t i = 0; i < n; i += 3) {
        const PsxPresentationSample* tri = l->samples + i;
        ClipVertex poly[kMaxClip];
        for (int k = 0; k < 3; ++k) {
            const PsxPresentationSample& s = tri[k];
            if (!sample_ok(s) || s.key != tri[0].key || s.resource != tri[0].resource || s.flags != tri[0].flags) {
                return 0;
            }
            const double x = s.position[0], y = s.position[1], z = s.position[2];
            ClipVertex& v = poly[k];
            v.c[0] = cam->fx * x + cam->cx * z;
            v.c[1] = cam->fy * y + cam->cy * z;
            v.c[2] = z;
            if (!fin(v.c[0]) || !fin(v.c[1])) return 0;
            v.c[3] = s.u;
            v.c[4] = s.v;
            for (int b = 0; b < 4; ++b) v.c[5 + b] = ((s.colour >> (8 * b)) & 0xFFu) / 255.0;
        }
        const int k = clip(poly, 3, cam->near_z, *rect, (tri[0].flags & 4) != 0);
        if (k < 0) return 0;
        for (int f = 2; f < k; ++f) {
            if (l->draw_count >= l->draw_capacity) {
                l->draw_count = 0;
                return 0;
            }
            PsxPresentationDraw& d = l->draws[l->draw_count];
            d.key = tri[0].key;
            d.resource = tri[0].resource;
            d.flags = tri[0].flags;
            if (!emit_vertex(poly[0], &d.vertices[0]) || !emit_vertex(poly[f - 1], &d.vertices[1]) ||
                !emit_vertex(poly[f], &d.vertices[2])) {
                l->draw_count = 0;
                return 0;
            }
            ++l->draw_count;
        }
    }
    l->ready = 1;
    return 1;
}

int psx_presentation_draw_build(PsxPresentationDrawList* l, const PsxPresentationScene* prev,
                                const PsxPresentationScene* cur, double phase, const PsxPresentationRect* rect) {
    if (!l) return 0;
    l->draw_count = 0;
    l->ready = 0;
    if (!rect_ok(rect)) return 0;
    PsxPresentationCamera cam{};
    if (!psx_presentation_scene_sample(prev, cur, phase, &cam, l->samples, l->sample_capacity)) return 0;
    return psx_presentation_draw_samples(l, l->samples, psx_presentation_scene_vertices(cur), &cam, rect);
}

const PsxPresentationDraw* psx_presentation_draw_triangles(const PsxPresentationDrawList* l, uint32_t* out_count) {
    if (out_count) *out_count = 0;
    if (!l || !l->ready) return nullptr;
    if (out_count) *out_count = l->draw_count;
    return l->draws;
}

}  // extern "C"
