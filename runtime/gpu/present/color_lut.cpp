// Screen colour tables: what a 15-bit console colour looks like on a given
// kind of television, expressed for a modern display. The console colour goes
// through the set's gamma, gain and phosphors into CIE XYZ, then into the
// target display's primaries, lifted by the set's black level and encoded
// with the sRGB curve.
#include <cmath>
#include <cstring>
#include <new>

#include "runtime/gpu/gpu_neighbours.h"

struct ColorLut {
    uint8_t rgb[32768][3];
    uint8_t passthrough;
};

namespace {

struct Mat3 {
    double m[3][3];
};

struct Primaries {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

constexpr Primaries kCrtPhosphors{0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329};
constexpr Primaries kTrinitronPhosphors{0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329};
constexpr Primaries kSrgb{0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329};
constexpr Primaries kDisplayP3{0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329};

struct Response {
    double gamma, gain, black;
};

uint8_t widen(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// Inverse by cofactors; the primaries used here are never degenerate.
Mat3 mat_inverse(const Mat3& a) {
    const auto& m = a.m;
    Mat3 c{};
    c.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    c.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    c.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    c.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    c.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    c.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    c.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    c.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    c.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double det = m[0][0] * c.m[0][0] + m[0][1] * c.m[1][0] + m[0][2] * c.m[2][0];
    for (auto& row : c.m) {
        for (double& v : row) v /= det;
    }
    return c;
}

Mat3 mat_mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    }
    return r;
}

Mat3 rgb_to_xyz(const Primaries& p) {
    const double xs[3] = {p.rx, p.gx, p.bx};
    const double ys[3] = {p.ry, p.gy, p.by};
    Mat3 prim{};
    for (int i = 0; i < 3; ++i) {
        prim.m[0][i] = xs[i] / ys[i];
        prim.m[1][i] = 1.0;
        prim.m[2][i] = (1.0 - xs[i] - ys[i]) / ys[i];
    }
    const double white[3] = {p.wx / p.wy, 1.0, (1.0 - p.wx - p.wy) / p.wy};
    const Mat3 inv = mat_inverse(prim);
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = inv.m[i][0] * white[0] + inv.m[i][1] * white[1] + inv.m[i][2] * white[2];
    for (auto& row : prim.m) {
        for (int i = 0; i < 3; ++i) row[i] *= s[i];
    }
    return prim;
}

Response response_of(int kind, double adjust) {
    if (kind == 3) return {2.35, 0.95, 0.002};
    const double base = kind == 2 ? 2.5 : 2.4;
    const double gamma = adjust < 0 ? base : adjust <= 1 ? 2.4 + 0.4 * adjust : 2.8;
    return kind == 2 ? Response{gamma, 0.9, 0.012} : Response{gamma, 0.92, 0.004};
}

uint8_t encode_srgb(double v) {
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    if (v < 0) return 0;
    if (v > 1) return 255;
    return static_cast<uint8_t>(v * 255.0 + 0.5);
}

void fill_passthrough(ColorLut* lut) {
    for (unsigned v = 0; v < 32768; ++v) {
        lut->rgb[v][0] = widen(v & 31);
        lut->rgb[v][1] = widen((v >> 5) & 31);
        lut->rgb[v][2] = widen((v >> 10) & 31);
    }
    lut->passthrough = 1;
}

void fill_screen(ColorLut* lut, const PsxScreenDesc& desc) {
    const Response tv = response_of(desc.kind, desc.gamma);
    const Mat3 m_tv = rgb_to_xyz(desc.kind == 3 ? kTrinitronPhosphors : kCrtPhosphors);
    const Mat3 m_out = rgb_to_xyz(desc.target_gamut == 1 ? kDisplayP3 : kSrgb);
    const Mat3 m = mat_mul(mat_inverse(m_out), m_tv);
    // Only 32 levels per component: the power functions run once per level.
    double linear[32];
    for (int v = 0; v < 32; ++v) linear[v] = std::fmin(1.0, std::pow(v / 31.0, tv.gamma) * tv.gain);
    for (unsigned c = 0; c < 32768; ++c) {
        const double in[3] = {linear[c & 31], linear[(c >> 5) & 31], linear[c >> 10]};
        for (int i = 0; i < 3; ++i) {
            double v = m.m[i][0] * in[0] + m.m[i][1] * in[1] + m.m[i][2] * in[2];
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            lut->rgb[c][i] = encode_srgb(v * (1.0 - tv.black) + tv.black);
        }
    }
    lut->passthrough = 0;
}

}  // namespace

extern "C" {

int screen_kind_from_name(const char* name, int* kind) {
    static const char* const kNames[] = {"raw", "crt", "composite", "trinitron"};
    if (!name || !kind) return 0;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *kind = i;
            return 1;
        }
    }
    return 0;
}

ColorLut* color_lut_create(const PsxScreenDesc* desc) {
    ColorLut* lut = new (std::nothrow) ColorLut;
    if (!lut) return nullptr;
    if (!desc || desc->kind < 1 || desc->kind > 3) {
        fill_passthrough(lut);
    } else {
        fill_screen(lut, *desc);
    }
    return lut;
}

int color_lut_is_passthrough(const ColorLut* lut) { return lut ? lut->passthrough : 0; }

void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint8_t* e = lut->rgb[colour & 0x7FFF];
    *r = e[0];
    *g = e[1];
    *b = e[2];
}

void color_lut_destroy(ColorLut* lut) { delete lut; }

}  // extern "C"
