// GLSL 330 sources of the OpenGL renderer's programs. Every vertex stage
// takes native VRAM positions (x 0..1024, y 0..512) and maps them onto the
// surface being drawn, so one program serves every internal scale.
#include "runtime/gpu/gl/gl_renderer_internal.h"

namespace Tamarind::gl {

// Shared by the geometry and the textured vertex stage (placed before
// either): native positions onto the surface being drawn, the wide view's
// offset and stretch, and the depth of a vertex's screen Z. kRowBias puts the
// row of the sample point on the console's pixel rows; only the columns keep
// the 1/64 bias, so ties on edges fall as the console's rasteriser lets them.
const char* const kVertexPlacement = R"(#version 330 core
uniform float u_shift;
uniform float u_xoff;
uniform float u_xhalf;
uniform float u_xscale;
uniform float u_xcenter;
uniform float u_zbias;
const float kRowBias = 1.0 / 64.0;

float stretch_x(float x) {
    if (u_xscale < 0.0) {
        float s = -u_xscale;
        float h = u_xhalf / s;
        if (x < u_xcenter - h) return (u_xcenter - h) - ((u_xcenter - h) - x) * s;
        if (x > u_xcenter + h) return (u_xcenter + h) + (x - (u_xcenter + h)) * s;
        return x;
    }
    return (x - u_xcenter) * u_xscale + u_xcenter;
}

float depth_of(float sz) {
    if (sz <= 0.5) return 0.0;
    float zb = u_zbias > 0.0 ? 48.0 : 0.0;
    return 1.0 - 512.0 / (max(sz * (1.0 - u_zbias) - zb, 1.0) + 256.0);
}

vec4 place(vec2 pos, float zn, float w) {
    float x = stretch_x(pos.x);
    return vec4(((x + u_shift + u_xoff) / u_xhalf - 1.0) * w, ((pos.y + u_shift + kRowBias) / 256.0 - 1.0) * w,
                zn * w, w);
}
)";


// The alpha channel of a geometry vertex carries its mask bit, its depth and
// its perspective and dither flags (see the vertex writers).
const char* const kGeoVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_col;

noperspective out vec4 v_col;
smooth out vec3 v_pcol;
flat out float v_cp;
flat out float v_b3d;
out vec2 v_native;
flat out float v_dither;

void main() {
    float a = a_col.a;
    float mask = 0.0, sz = 0.0, cp = 0.0, dith = 0.0;
    bool clear_vertex = false;
    if (a < -1.5) {
        uint bits = floatBitsToUint(-a);
        mask = float(bits & 1u);
        cp = float((bits >> 1) & 1u);
        dith = float((bits >> 2) & 1u);
        sz = uintBitsToFloat(bits & ~7u) - 2.0;
    } else if (a < 0.0) {
        clear_vertex = true;
    } else {
        dith = floor(a / 262144.0);
        float rest = a - dith * 262144.0;
        mask = mod(rest, 2.0);
        float half_code = (rest - mask) * 0.5;
        cp = floor(half_code / 65536.0);
        sz = half_code - cp * 65536.0;
    }
    float zn = clear_vertex ? 1.0 : depth_of(sz);
    float w = (cp > 0.5 && sz > 0.5) ? sz / 1024.0 : 1.0;
    gl_Position = place(a_pos, zn, w);
    v_col = vec4(a_col.rgb, clear_vertex ? 0.0 : mask);
    v_pcol = a_col.rgb;
    v_cp = cp;
    v_b3d = (sz > 0.5 && !clear_vertex) ? 1.0 : 0.0;
    v_native = a_pos;
    v_dither = dith;
}
)";

const char* const kGeoFragment = R"(#version 330 core
noperspective in vec4 v_col;
smooth in vec3 v_pcol;
flat in float v_cp;
flat in float v_b3d;
in vec2 v_native;
flat in float v_dither;
uniform int u_bcls;
uniform int u_badd;
uniform int u_dither;
uniform int u_accurate;
out vec4 frag;
const float kDither[16] = float[16](-4.0, 0.0, -3.0, 1.0, 2.0, -2.0, 3.0, -1.0, -3.0, 1.0, -4.0, 0.0, 3.0, -1.0,
                                    2.0, -2.0);
void main() {
    if (u_bcls != 0) {
        if (u_bcls == 1 && !(v_b3d > 0.999) && u_badd == 0) discard;
        frag = vec4(0.0);
        return;
    }
    vec3 c = v_cp > 0.5 ? v_pcol : v_col.rgb;
    if (u_dither != 0 && v_dither > 0.5) {
        ivec2 p = (u_dither == 2 ? ivec2(gl_FragCoord.xy) : ivec2(floor(v_native))) & 3;
        vec3 k = clamp(floor((c * 255.0 + kDither[p.y * 4 + p.x]) / 8.0), 0.0, 31.0);
        c = u_accurate != 0 ? k * (8.0 / 255.0) : k / 31.0;
    }
    frag = vec4(c, v_col.a);
}
)";

const char* const kTexVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec2 a_tpage;
layout(location = 4) in vec2 a_clut;
layout(location = 5) in float a_depth;
layout(location = 6) in float a_raw;
layout(location = 7) in vec4 a_limits;
layout(location = 8) in float a_semi;
layout(location = 9) in float a_q;
layout(location = 10) in float a_twin;
layout(location = 11) in vec4 a_hd_source;
layout(location = 12) in float a_hd_mode;
layout(location = 13) in float a_filter;

smooth out vec2 v_uv;
noperspective out vec3 v_col;
smooth out vec3 v_pcol;
out vec2 v_native;
flat out ivec2 v_tpage;
flat out ivec2 v_clut;
flat out int v_depth;
flat out int v_raw;
flat out ivec4 v_limits;
flat out int v_semi;
flat out int v_twin;
flat out int v_filter;
flat out float v_cp;
flat out float v_b3d;
flat out vec4 v_hd_source;
flat out int v_hd_mode;

void main() {
    float a = a_col.a;
    float sz = 0.0, cp = 0.0;
    if (a > 1.5) {
        uint bits = floatBitsToUint(a);
        cp = float((bits >> 1) & 1u);
        sz = uintBitsToFloat(bits & ~7u) - 2.0;
    } else if (a < 0.0) {
        float code = -a;
        cp = floor(code / 65536.0);
        sz = code - cp * 65536.0;
    }
    float w = 1.0;
    if (a_q > 0.0) w = 1.0 / a_q;
    else if (cp > 0.5 && sz > 0.5) w = sz / 1024.0;
    gl_Position = place(a_pos, depth_of(sz), w);
    v_uv = a_uv;
    v_col = a_col.rgb;
    v_pcol = a_col.rgb;
    v_native = a_pos;
    v_tpage = ivec2(floor(a_tpage + 0.5));
    v_clut = ivec2(floor(a_clut + 0.5));
    v_depth = int(floor(a_depth + 0.5));
    v_raw = int(floor(a_raw + 0.5));
    v_limits = ivec4(floor(a_limits + 0.5));
    v_semi = int(floor(a_semi + 0.5));
    v_twin = int(floor(a_twin + 0.5));
    v_filter = int(floor(a_filter + 0.5));
    v_cp = cp;
    v_b3d = sz > 0.5 ? 1.0 : 0.0;
    v_hd_source = a_hd_source;
    v_hd_mode = int(floor(a_hd_mode + 0.5));
}
)";

// Nearest, bilinear, stable and edge-directed sampling of console textures,
// level of detail for precise primitives, and the replacement images by
// their kind. TEX_FEATURES (every one unless a variant defines it, bits as
// in TexFeature) leaves out what no primitive of a batch uses: a software
// rasteriser pays for every branch of a shader, taken or not.
const char* const kTexFragment = R"(#version 330 core
#ifndef TEX_FEATURES
#define TEX_FEATURES 127
#endif
#define TEX_BILINEAR ((TEX_FEATURES & 1) != 0)
#define TEX_STABLE ((TEX_FEATURES & 2) != 0)
#define TEX_EDGE ((TEX_FEATURES & 4) != 0)
#define TEX_LOD ((TEX_FEATURES & 8) != 0)
#define TEX_HD ((TEX_FEATURES & 16) != 0)
#define TEX_BCLS ((TEX_FEATURES & 32) != 0)
#define TEX_DITHER ((TEX_FEATURES & 64) != 0)
smooth in vec2 v_uv;
noperspective in vec3 v_col;
smooth in vec3 v_pcol;
in vec2 v_native;
flat in ivec2 v_tpage;
flat in ivec2 v_clut;
flat in int v_depth;
flat in int v_raw;
flat in ivec4 v_limits;
flat in int v_semi;
flat in int v_twin;
flat in int v_filter;
flat in float v_cp;
flat in float v_b3d;
flat in vec4 v_hd_source;
flat in int v_hd_mode;
uniform usampler2D u_vram;
uniform usampler2D u_palette;
uniform sampler2D u_hd_texture;
uniform int u_semipass;
uniform int u_semimode;
uniform int u_maskset;
uniform int u_aniso;
uniform int u_accurate;
uniform float u_shift;
uniform int u_bcls;
uniform int u_dither;
layout(location = 0, index = 0) out vec4 frag;
layout(location = 0, index = 1) out vec4 blend_factor;
const float kDither[16] = float[16](-4.0, 0.0, -3.0, 1.0, 2.0, -2.0, 3.0, -1.0, -3.0, 1.0, -4.0, 0.0, 3.0, -1.0,
                                    2.0, -2.0);

uint fetch(usampler2D s, ivec2 p) {
    p.x &= 1023;
    p.y &= 511;
    ivec2 size = textureSize(s, 0);
    if (p.x >= size.x || p.y >= size.y) return 0u;
    return texelFetch(s, p, 0).r;
}

bool has_window() { return (v_twin & 0x3FF) != 0; }

uint texel(int u, int v) {
    u &= 255;
    v &= 255;
    if (has_window()) {
        int mx = v_twin & 31, my = (v_twin >> 5) & 31, ox = (v_twin >> 10) & 31, oy = (v_twin >> 15) & 31;
        u = (u & ~(mx * 8)) | ((ox & mx) * 8);
        v = (v & ~(my * 8)) | ((oy & my) * 8);
    } else {
        u = clamp(u, v_limits.x, v_limits.z);
        v = clamp(v, v_limits.y, v_limits.w);
    }
    // One word fetch for every depth: a 4-bit texel is a nibble of the
    // word at u / 4, an 8-bit one a byte of the word at u / 2.
    int shift = 2 - v_depth;
    uint w = fetch(u_vram, v_tpage + ivec2(u >> shift, v));
    if (v_depth >= 2) return w;
    int bits = 4 << v_depth;
    uint index = (w >> uint((u & ((1 << shift) - 1)) * bits)) & ((1u << uint(bits)) - 1u);
    return fetch(u_palette, v_clut + ivec2(int(index), 0));
}

vec3 colour_of(uint w) {
    vec3 k = vec3(float(w & 31u), float((w >> 5) & 31u), float((w >> 10) & 31u));
    return u_accurate != 0 ? k * (8.0 / 255.0) : k / 31.0;
}

// A replacement texel: the page position inside the primitive's limits
// mapped onto the image through its origin and native extent. Filtered
// draws sample the mipmaps along the page derivatives.
vec4 hd_texel(vec2 t, vec2 dtx, vec2 dty) {
    if ((v_filter & 15) == 0) {
        ivec2 size = textureSize(u_hd_texture, 0);
        return texelFetch(u_hd_texture, clamp(ivec2(floor(t * vec2(size))), ivec2(0), size - 1), 0);
    }
    return textureGrad(u_hd_texture, t, dtx, dty);
}

// An index image: red is a palette index of the draw's palette, alpha below
// one half transparent. Up to 4 x 4 taps over the footprint are resolved;
// fewer than half of them opaque is a transparent pixel.
bool hd_indexed(vec2 t, vec2 dtx, vec2 dty, out vec3 c, out bool mask) {
    ivec2 size = textureSize(u_hd_texture, 0);
    vec2 p = t * vec2(size);
    vec2 fw = vec2(max(abs(dtx.x), abs(dty.x)), max(abs(dtx.y), abs(dty.y))) * vec2(size);
    ivec2 n = clamp(ivec2(ceil(fw)), ivec2(1), ivec2(4));
    vec3 acc = vec3(0.0);
    int opaque = 0, masked = 0;
    for (int j = 0; j < n.y; ++j) {
        for (int i = 0; i < n.x; ++i) {
            vec2 q = p + ((vec2(i, j) + 0.5) / vec2(n) - 0.5) * max(fw, vec2(1.0));
            vec4 r = texelFetch(u_hd_texture, clamp(ivec2(floor(q)), ivec2(0), size - 1), 0);
            if (r.a < 0.5) continue;
            uint w = fetch(u_palette, v_clut + ivec2(int(r.r * 255.0 + 0.5), 0));
            if (w == 0u) continue;
            acc += colour_of(w);
            ++opaque;
            if ((w & 0x8000u) != 0u) ++masked;
        }
    }
    if (opaque * 2 < n.x * n.y) return false;
    c = acc / float(opaque);
    mask = masked * 2 >= opaque;
    return true;
}

// The colour and mask bit a replacement image gives this fragment; false
// where it is transparent. `w` is the console's own texel under it.
bool hd_sample(uint w, vec2 dux, vec2 duy, out vec3 c, out bool mask) {
    vec2 lo = vec2(v_limits.xy), hi = vec2(v_limits.zw) + 0.999;
    vec2 t = (clamp(v_uv, lo, hi) - v_hd_source.xy) / v_hd_source.zw;
    vec2 dtx = dux / v_hd_source.zw, dty = duy / v_hd_source.zw;
    mask = false;
    c = vec3(0.0);
    if (v_hd_mode == 5) return hd_indexed(t, dtx, dty, c, mask);
    vec4 r = hd_texel(t, dtx, dty);
    c = r.rgb;
    float a = r.a * 255.0;
    if (v_hd_mode == 1) {
        mask = (w & 0x8000u) != 0u;
        return a >= 0.5;
    }
    if (v_hd_mode == 2) return a >= 127.5;
    if (v_hd_mode == 4) {
        mask = a < 254.5;
        return a >= 0.5;
    }
    mask = a < 242.5;
    if (a < 0.5 && r.rgb == vec3(0.0)) return false;
    return !(r.rgb == vec3(0.0) && !mask);
}

// The console texel at page position q, kept inside the primitive's page
// and limits unless a texture window wraps it.
uint texel_near(ivec2 q, ivec2 base) {
    if (!has_window()) q = clamp(q, (base & ~255) + v_limits.xy, (base & ~255) + v_limits.zw);
    return texel(q.x, q.y);
}

// Stable filtering: bilinear samples spread over the footprint (each axis at
// most 8 texels, 1..4 steps), counting only opaque texels of the base's mask
// bit; the base colour when none counted.
vec3 stable_sample(vec3 base_c, bool mask, vec2 dux, vec2 duy, ivec2 base) {
    vec2 fx = dux * min(1.0, 8.0 / max(length(dux), 1e-6));
    vec2 fy = duy * min(1.0, 8.0 / max(length(duy), 1e-6));
    int nx = clamp(int(ceil(length(fx))), 1, 4), ny = clamp(int(ceil(length(fy))), 1, 4);
    vec2 uv0 = v_uv - 0.5 + u_shift;
    vec3 acc = vec3(0.0);
    float wsum = 0.0;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            vec2 p = uv0 + fx * ((float(i) + 0.5) / float(nx) - 0.5) + fy * ((float(j) + 0.5) / float(ny) - 0.5);
            ivec2 p0 = ivec2(floor(p));
            vec2 t = p - vec2(p0);
            for (int b = 0; b < 2; ++b) {
                for (int a = 0; a < 2; ++a) {
                    uint n = texel_near(p0 + ivec2(a, b), base);
                    if (n == 0u || ((n & 0x8000u) != 0u) != mask) continue;
                    float wt = (a == 0 ? 1.0 - t.x : t.x) * (b == 0 ? 1.0 - t.y : t.y);
                    acc += colour_of(n) * wt;
                    wsum += wt;
                }
            }
        }
    }
    return wsum > 0.0 ? acc / wsum : base_c;
}

// BT.601 YUV distance of two texels, a transparent one against an opaque
// one counting 64 more.
float yuv_distance(uint a, uint b) {
    vec3 d = colour_of(a) - colour_of(b);
    float y = dot(d, vec3(0.299, 0.587, 0.114));
    float u = dot(d, vec3(-0.14713, -0.28886, 0.436));
    float v = dot(d, vec3(0.615, -0.51499, -0.10001));
    return 48.0 * abs(y) + 7.0 * abs(u) + 6.0 * abs(v) + ((a == 0u) != (b == 0u) ? 64.0 : 0.0);
}

// Edge-directed upscaling under magnification: across a diagonal edge (the
// edge weight lighter than the interior one) the base blends toward its
// closer side neighbour near the corner the sample lies toward.
vec3 edge_sample(uint e, vec3 base_c, vec2 dux, vec2 duy, ivec2 base) {
    float fx = abs(dux.x) + abs(duy.x), fy = abs(dux.y) + abs(duy.y);
    if (fx >= 0.5 || fy >= 0.5) return base_c;
    vec2 f = fract(v_uv);
    ivec2 s = ivec2(f.x < 0.5 ? -1 : 1, f.y < 0.5 ? -1 : 1);
    vec2 l = vec2(s.x > 0 ? f.x : 1.0 - f.x, s.y > 0 ? f.y : 1.0 - f.y);
    uint F = texel_near(base + ivec2(s.x, 0), base), H = texel_near(base + ivec2(0, s.y), base);
    // Whole texel words: a transparent neighbour never equals an opaque
    // black base, and the weights below keep the blend off it.
    if (e == F || e == H) return base_c;
    uint I = texel_near(base + s, base);
    uint B = texel_near(base + ivec2(0, -s.y), base), C = texel_near(base + ivec2(s.x, -s.y), base);
    uint D = texel_near(base + ivec2(-s.x, 0), base), G = texel_near(base + ivec2(-s.x, s.y), base);
    uint F4 = texel_near(base + ivec2(2 * s.x, 0), base), I4 = texel_near(base + ivec2(2 * s.x, s.y), base);
    uint H5 = texel_near(base + ivec2(0, 2 * s.y), base), I5 = texel_near(base + ivec2(s.x, 2 * s.y), base);
    float we = yuv_distance(e, C) + yuv_distance(e, G) + yuv_distance(I, H5) + yuv_distance(I, F4) +
               4.0 * yuv_distance(H, F);
    float wi = yuv_distance(H, D) + yuv_distance(H, I5) + yuv_distance(F, I4) + yuv_distance(F, B) +
               4.0 * yuv_distance(e, I);
    if (we >= wi) return base_c;
    uint toward = yuv_distance(e, F) <= yuv_distance(e, H) ? F : H;
    if (toward == 0u) return base_c;
    float t = clamp((l.x + l.y - 1.5) / max(fx + fy, 0.001) + 0.5, 0.0, 1.0);
    return mix(base_c, colour_of(toward), t);
}

// Level of detail under minification: up to u_aniso centres along the longer
// footprint axis, each the mean of a k x k grid over its box (at most 64
// taps), counting opaque texels of the base's mask bit.
vec3 lod_sample(vec3 base_c, bool mask, vec2 dux, vec2 duy, ivec2 base) {
    float lx = length(dux), ly = length(duy);
    float major = max(lx, ly), minor = max(min(lx, ly), 1.0);
    if (major <= 1.0) return base_c;
    vec2 axis = lx >= ly ? dux : duy;
    int n = clamp(int(ceil(major / minor)), 1, max(u_aniso, 1));
    float box = max(minor, major / float(n));
    int k = clamp(int(ceil(box)), 1, 8);
    while (k > 1 && n * k * k > 64) --k;
    vec3 acc = vec3(0.0);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        vec2 centre = v_uv + axis * ((float(i) + 0.5) / float(n) - 0.5);
        for (int b = 0; b < k; ++b) {
            for (int a = 0; a < k; ++a) {
                vec2 q = centre + ((vec2(a, b) + 0.5) / float(k) - 0.5) * box;
                uint w = texel_near(ivec2(floor(q)), base);
                if (w == 0u || ((w & 0x8000u) != 0u) != mask) continue;
                acc += colour_of(w);
                ++count;
            }
        }
    }
    return count > 0 ? acc / float(count) : base_c;
}

void main() {
    vec2 dux = dFdx(v_uv), duy = dFdy(v_uv);
    ivec2 base = ivec2(floor(v_uv));
    uint w = texel(base.x, base.y);
    bool mask = false;
    vec3 c = vec3(0.0);
    bool native = !TEX_HD || v_hd_mode == 0;
    if (!native) {
        if (!hd_sample(w, dux, duy, c, mask)) discard;
    } else if (w == 0u) {
        discard;
    } else {
        mask = (w & 0x8000u) != 0u;
        c = colour_of(w);
    }
    if (TEX_BILINEAR && native && (v_filter & 15) == 1) {
        vec2 uv = v_uv - 0.5 + u_shift;
        ivec2 p0 = ivec2(floor(uv));
        vec2 t = uv - vec2(p0);
        vec3 acc = vec3(0.0);
        float wsum = 0.0, msum = 0.0;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                uint n = texel_near(p0 + ivec2(i, j), base);
                float wt = (i == 0 ? 1.0 - t.x : t.x) * (j == 0 ? 1.0 - t.y : t.y);
                if (n == 0u) wt = 0.0;
                acc += colour_of(n) * wt;
                msum += ((n & 0x8000u) != 0u ? 1.0 : 0.0) * wt;
                wsum += wt;
            }
        }
        if (wsum > 0.0) {
            c = acc / wsum;
            mask = msum / wsum >= 0.5;
        }
    } else if (TEX_STABLE && native && (v_filter & 15) == 2) {
        c = stable_sample(c, mask, dux, duy, base);
    } else if (TEX_EDGE && native && (v_filter & 15) == 3) {
        c = edge_sample(w, c, dux, duy, base);
    }
    if (TEX_LOD && native && (v_filter & 16) != 0) c = lod_sample(c, mask, dux, duy, base);
    int code = v_semi & 7;
    bool dither = (v_semi & 8) != 0;
    if (TEX_BCLS && u_bcls != 0) {
        bool semi_texel = code != 0 && mask;
        if (u_bcls == 1) {
            bool additive = semi_texel && (code == 2 || code == 4);
            if (!(v_b3d > 0.999) && !additive) discard;
        } else if (semi_texel) {
            discard;
        }
        frag = vec4(0.0);
        blend_factor = vec4(0.0);
        return;
    }
    if (u_semipass == 1 && mask) discard;
    if (u_semipass == 2 && !mask) discard;
    if (v_raw == 0) {
        vec3 m = v_cp > 0.5 ? v_pcol : v_col;
        c = clamp(c * m * (255.0 / 128.0), 0.0, 1.0);
        if (TEX_DITHER && u_dither != 0 && dither) {
            ivec2 p = (u_dither == 2 ? ivec2(gl_FragCoord.xy) : ivec2(floor(v_native))) & 3;
            vec3 k = clamp(floor((c * 255.0 + kDither[p.y * 4 + p.x]) / 8.0), 0.0, 31.0);
            c = u_accurate != 0 ? k * (8.0 / 255.0) : k / 31.0;
        }
    }
    float d = 0.0;
    if (u_semimode == 4 && code != 0 && mask) {
        if (code == 1) {
            d = 0.5;
            c *= 0.5;
        } else if (code == 4) {
            d = 1.0;
            c *= 0.25;
        } else {
            d = 1.0;
        }
    }
    blend_factor = vec4(0.0, 0.0, 0.0, d);
    frag = vec4(c, (mask || u_maskset != 0) ? 1.0 : 0.0);
}
)";

const char* const kBlitVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
uniform float u_shift;
void main() { gl_Position = vec4((a_pos.x + u_shift) / 512.0 - 1.0, (a_pos.y + u_shift) / 256.0 - 1.0, 0.0, 1.0); }
)";

const char* const kBlitHiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
uniform float u_shift;
uniform float u_xoff;
uniform float u_xhalf;
void main() {
    gl_Position = vec4((a_pos.x + u_shift + u_xoff) / u_xhalf - 1.0, (a_pos.y + u_shift) / 256.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kBlitFragment = R"(#version 330 core
uniform sampler2D u_src;
uniform int u_stp_pass;
uniform int u_maskset;
uniform int u_src_div;
uniform ivec2 u_src_off;
out vec4 frag;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) / max(u_src_div, 1) + u_src_off;
    vec4 c = texelFetch(u_src, p, 0);
    bool mask = c.a >= 0.5;
    if (u_stp_pass == 1 && mask) discard;
    if (u_stp_pass == 2 && !mask) discard;
    frag = vec4(c.rgb, (mask || u_maskset != 0) ? 1.0 : 0.0);
}
)";

// The feedback copy between wide surfaces: a rectangle of wide-local native
// pixels, each fragment fetching its source pixel at the output scale.
// Colours go through 5 bits as the 4:3 frame does when VRAM is packed, so
// repeated feedback does not brighten the bands.
const char* const kFeedbackVertex = R"(#version 330 core
uniform vec4 u_rect;
uniform vec2 u_size;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = mix(u_rect.xy, u_rect.zw, c);
    gl_Position = vec4(p / u_size * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFeedbackFragment = R"(#version 330 core
uniform sampler2D u_src;
uniform float u_dst_scale;
uniform vec2 u_src_delta;
uniform vec3 u_mod;
uniform int u_raw;
uniform int u_accurate;
out vec4 frag;
void main() {
    vec2 n = gl_FragCoord.xy / u_dst_scale + u_src_delta;
    // Every wide surface holds its picture at the output scale, also one
    // kept in a larger allocation after a step down.
    vec4 t = texelFetch(u_src, ivec2(floor(n * u_dst_scale)), 0);
    if (t.a < 0.5 && t.rgb == vec3(0.0)) discard;
    vec3 k = floor(floor(t.rgb * 255.0 + 0.5) / 8.0);
    vec3 c = u_accurate != 0 ? k * (8.0 / 255.0) : k / 31.0;
    if (u_raw == 0) c = clamp(c * u_mod / 255.0 * 2.0, 0.0, 1.0);
    frag = vec4(c, 1.0);
}
)";

const char* const kFullScreenVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kPackFragment = R"(#version 330 core
uniform sampler2D u_hr;
uniform int u_scale;
out uvec4 frag;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(u_hr, p * u_scale, 0);
    uvec3 k = uvec3(c.rgb * 255.0 + 0.5) >> 3u;
    uint w = k.r | (k.g << 5) | (k.b << 10) | (c.a >= 0.5 ? 0x8000u : 0u);
    frag = uvec4(w, 0u, 0u, 0u);
}
)";

const char* const kStencilFragment = R"(#version 330 core
uniform sampler2D u_src;
uniform ivec2 u_off;
out vec4 frag;
void main() {
    vec4 c = texelFetch(u_src, ivec2(gl_FragCoord.xy) - u_off, 0);
    if (c.a < 0.5) discard;
    frag = vec4(0.0);
}
)";

// The present program: one window-covering triangle whose top edge samples
// u_uv_rect.y and bottom edge u_uv_rect.w; then resampling, chroma
// smoothing, scanlines and gamma, in that order.
const char* const kPresentVertex = R"(#version 330 core
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
    vec2 s = p * 0.5 + 0.5;
    v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, s.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - s.y));
}
)";

const char* const kPresentFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec4 u_uv_rect;
uniform vec2 u_tex_size;
uniform vec2 u_sharp_scale;
uniform int u_sharp;
uniform float u_gamma;
uniform int u_chroma;
uniform int u_scanline;
uniform float u_scanline_strength;
uniform float u_scanline_lines;
uniform float u_scanline_scale;
out vec4 frag;
vec2 in_rect(vec2 uv) {
    return clamp(uv, min(u_uv_rect.xy, u_uv_rect.zw), max(u_uv_rect.xy, u_uv_rect.zw));
}
vec3 sharp_bilinear(vec2 uv) {
    vec2 scale = max(u_sharp_scale, vec2(1.0));
    vec2 t = uv * u_tex_size;
    vec2 base = floor(t);
    vec2 d = t - base - 0.5;
    vec2 band = 0.5 - 0.5 / scale;
    vec2 f = (d - clamp(d, -band, band)) * scale + 0.5;
    return texture(u_tex, in_rect((base + f) / u_tex_size)).rgb;
}
vec3 bicubic(vec2 uv) {
    vec2 t = uv * u_tex_size;
    vec2 t1 = floor(t - 0.5) + 0.5;
    vec2 f = t - t1;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    vec2 w3 = f * f * (-0.5 + 0.5 * f);
    vec2 w12 = w1 + w2;
    vec2 p0 = (t1 - 1.0) / u_tex_size;
    vec2 p12 = (t1 + w2 / w12) / u_tex_size;
    vec2 p3 = (t1 + 2.0) / u_tex_size;
    vec3 c = vec3(0.0);
    c += texture(u_tex, in_rect(vec2(p0.x, p0.y))).rgb * w0.x * w0.y;
    c += texture(u_tex, in_rect(vec2(p12.x, p0.y))).rgb * w12.x * w0.y;
    c += texture(u_tex, in_rect(vec2(p3.x, p0.y))).rgb * w3.x * w0.y;
    c += texture(u_tex, in_rect(vec2(p0.x, p12.y))).rgb * w0.x * w12.y;
    c += texture(u_tex, in_rect(vec2(p12.x, p12.y))).rgb * w12.x * w12.y;
    c += texture(u_tex, in_rect(vec2(p3.x, p12.y))).rgb * w3.x * w12.y;
    c += texture(u_tex, in_rect(vec2(p0.x, p3.y))).rgb * w0.x * w3.y;
    c += texture(u_tex, in_rect(vec2(p12.x, p3.y))).rgb * w12.x * w3.y;
    c += texture(u_tex, in_rect(vec2(p3.x, p3.y))).rgb * w3.x * w3.y;
    return c;
}
vec3 area(vec2 uv) {
    vec2 fp = 1.0 / max(u_sharp_scale, vec2(0.000001));
    ivec2 n = ivec2(clamp(ceil(fp / 2.0), vec2(1.0), vec2(8.0)));
    vec2 stp = fp / vec2(n);
    vec3 c = vec3(0.0);
    for (int j = 0; j < 8; ++j) {
        if (j >= n.y) break;
        for (int i = 0; i < 8; ++i) {
            if (i >= n.x) break;
            vec2 o = -0.5 * fp + stp * (vec2(float(i), float(j)) + 0.5);
            c += texture(u_tex, in_rect(uv + o / u_tex_size)).rgb;
        }
    }
    return c / float(n.x * n.y);
}
vec3 chroma(vec2 uv, vec3 rgb) {
    vec2 size = vec2(textureSize(u_tex, 0));
    vec2 centre = (floor(uv * size) + 0.5) / size;
    float cb = 0.0, cr = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec3 c = texture(u_tex, in_rect(centre + vec2(float(i), float(j)) / size)).rgb;
            float w = float((2 - abs(i)) * (2 - abs(j)));
            cb += w * dot(vec3(-0.168736, -0.331264, 0.5), c);
            cr += w * dot(vec3(0.5, -0.418688, -0.081312), c);
        }
    }
    cb /= 16.0;
    cr /= 16.0;
    float y = dot(vec3(0.299, 0.587, 0.114), rgb);
    return clamp(vec3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb), 0.0, 1.0);
}
void main() {
    vec3 c;
    if (u_sharp == 1 && u_tex_size.x > 0.0) {
        c = sharp_bilinear(v_uv);
    } else if (u_sharp == 2 && u_tex_size.x > 0.0) {
        c = bicubic(v_uv);
    } else if (u_sharp == 3 && u_tex_size.x > 0.0) {
        c = area(v_uv);
    } else {
        c = texture(u_tex, v_uv).rgb;
    }
    if (u_chroma != 0) c = chroma(v_uv, c);
    float gate = clamp(u_scanline_scale - 1.0, 0.0, 1.0);
    if (u_scanline != 0 && gate > 0.0) {
        c *= 1.0 - u_scanline_strength * gate * (1.0 - sin(3.14159265 * fract(v_uv.y * u_scanline_lines)));
    }
    if (u_gamma > 0.0 && u_gamma != 1.0) c = pow(max(c, vec3(0.0)), vec3(1.0 / u_gamma));
    frag = vec4(c, 1.0);
}
)";

std::string tex_fragment_variant(unsigned features) {
    std::string text = kTexFragment;
    // After the version line, which has to come first.
    text.insert(text.find('\n') + 1, "#define TEX_FEATURES " + std::to_string(features & kTexAll) + "\n");
    return text;
}

}  // namespace Tamarind::gl
