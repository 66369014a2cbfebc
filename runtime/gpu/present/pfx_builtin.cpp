// The built-in post-effect presets and their fragment bodies. Each body
// follows the runner's preamble (v_uv, o, u_rcp, u_size, u_org, u_time,
// u_proj and the samplers the preset binds) and writes `o`.
#include <cstring>

#include "runtime/gpu/present/pfx_chain.h"

namespace {

const char kFxaa[] = R"(float pfx_luma(vec2 p) { return dot(texture(u_tex, p).rgb, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 uv = v_uv;
    vec3 centre = texture(u_tex, uv).rgb;
    float M = dot(centre, vec3(0.299, 0.587, 0.114));
    float N = pfx_luma(uv + vec2(0.0, u_rcp.y));
    float S = pfx_luma(uv - vec2(0.0, u_rcp.y));
    float E = pfx_luma(uv + vec2(u_rcp.x, 0.0));
    float W = pfx_luma(uv - vec2(u_rcp.x, 0.0));
    float hi = max(M, max(max(N, S), max(E, W)));
    float lo = min(M, min(min(N, S), min(E, W)));
    float range = hi - lo;
    float threshold = u_quality > 0.5 ? 0.0417 : 0.0625;
    if (range < max(threshold, 0.125 * hi)) {
        o = vec4(centre, 1.0);
        return;
    }
    float NW = pfx_luma(uv + vec2(-u_rcp.x, u_rcp.y));
    float NE = pfx_luma(uv + vec2(u_rcp.x, u_rcp.y));
    float SW = pfx_luma(uv + vec2(-u_rcp.x, -u_rcp.y));
    float SE = pfx_luma(uv + vec2(u_rcp.x, -u_rcp.y));
    bool horizontal = abs(NW + NE - 2.0 * N) + 2.0 * abs(W + E - 2.0 * M) + abs(SW + SE - 2.0 * S) >=
                      abs(NW + SW - 2.0 * W) + 2.0 * abs(N + S - 2.0 * M) + abs(NE + SE - 2.0 * E);
    float low_side = horizontal ? S : W;
    float high_side = horizontal ? N : E;
    float g_low = abs(low_side - M), g_high = abs(high_side - M);
    float step_len = horizontal ? u_rcp.y : u_rcp.x;
    float local_luma;
    float gradient;
    if (g_low >= g_high) {
        step_len = -step_len;
        local_luma = 0.5 * (low_side + M);
        gradient = g_low;
    } else {
        local_luma = 0.5 * (high_side + M);
        gradient = g_high;
    }
    float gradient_threshold = 0.25 * gradient;
    vec2 start = uv;
    if (horizontal) start.y += 0.5 * step_len; else start.x += 0.5 * step_len;
    vec2 along = horizontal ? vec2(u_rcp.x, 0.0) : vec2(0.0, u_rcp.y);
    vec2 p1 = start - along, p2 = start + along;
    float e1 = pfx_luma(p1) - local_luma, e2 = pfx_luma(p2) - local_luma;
    bool done1 = abs(e1) >= gradient_threshold, done2 = abs(e2) >= gradient_threshold;
    float steps[11] = float[](1.0, 1.5, 1.5, 1.5, 2.0, 2.0, 2.0, 4.0, 4.0, 4.0, 4.0);
    int probes = u_quality > 0.5 ? 11 : 7;
    for (int i = 0; i < 11; ++i) {
        if (i >= probes || (done1 && done2)) break;
        if (!done1) {
            p1 -= along * steps[i];
            e1 = pfx_luma(p1) - local_luma;
            done1 = abs(e1) >= gradient_threshold;
        }
        if (!done2) {
            p2 += along * steps[i];
            e2 = pfx_luma(p2) - local_luma;
            done2 = abs(e2) >= gradient_threshold;
        }
    }
    float d1 = horizontal ? uv.x - p1.x : uv.y - p1.y;
    float d2 = horizontal ? p2.x - uv.x : p2.y - uv.y;
    bool first_nearer = d1 < d2;
    float span = max(d1 + d2, 1e-6);
    float edge_offset = 0.5 - min(d1, d2) / span;
    bool centre_below = M - local_luma < 0.0;
    bool good = ((first_nearer ? e1 : e2) < 0.0) != centre_below;
    float offset = good ? edge_offset : 0.0;
    float average = (2.0 * (N + S + E + W) + NE + NW + SE + SW) / 12.0;
    float sub = clamp(abs(average - M) / range, 0.0, 1.0);
    sub = (-2.0 * sub + 3.0) * sub * sub;
    sub = 0.75 * sub * sub;
    float f = max(offset, sub);
    vec2 final_uv = uv;
    if (horizontal) final_uv.y += f * step_len; else final_uv.x += f * step_len;
    o = vec4(texture(u_tex, final_uv).rgb, 1.0);
}
)";

const char kBloomBright[] = R"(void main() {
    vec2 q = 0.25 / u_size;
    float m = 0.25 * (texture(u_mask, v_uv + vec2(-q.x, -q.y)).r + texture(u_mask, v_uv + vec2(q.x, -q.y)).r +
                      texture(u_mask, v_uv + vec2(-q.x, q.y)).r + texture(u_mask, v_uv + vec2(q.x, q.y)).r);
    vec3 c = texture(u_tex, v_uv).rgb * m;
    float l = max(c.r, max(c.g, c.b));
    float k = 0.15;
    float s = clamp(l - u_thr + k, 0.0, 2.0 * k);
    s = s * s / (4.0 * k + 0.00001);
    float weight = max(s, l - u_thr) / max(l, 0.0001);
    o = vec4(c * weight, 1.0);
}
)";

const char kBlur[] = R"(void main() {
    vec2 d = u_dir * u_rcp;
    vec3 s = texture(u_tex, v_uv).rgb * 0.2270270;
    s += (texture(u_tex, v_uv + 1.3846154 * d).rgb + texture(u_tex, v_uv - 1.3846154 * d).rgb) * 0.3162162;
    s += (texture(u_tex, v_uv + 3.2307692 * d).rgb + texture(u_tex, v_uv - 3.2307692 * d).rgb) * 0.0702703;
    o = vec4(s, 1.0);
}
)";

const char kBloomComposite[] = R"(void main() {
    ivec2 p = ivec2(gl_FragCoord.xy) - u_org;
    if (texelFetch(u_mask, p, 0).r < 0.5) discard;
    vec3 b = texture(u_bloom, v_uv).rgb;
    o = vec4(clamp(b * u_strength, 0.0, 1.0), 0.0);
}
)";

}  // namespace

extern "C" {

const char* const FXAA_PFX = R"(pfx 1
pass fxaa
shader builtin:fxaa
input u_tex source
uniform u_quality 0
)";

const char* const FXAA_HQ_PFX = R"(pfx 1
pass fxaa
shader builtin:fxaa
input u_tex source
uniform u_quality 1
)";

const char* const BLOOM_PFX = R"(pfx 1
# Glow from 3D and additive primitives only: the mask marks their pixels.
# Generated in-between frames reuse the real frame's bright and blur passes
# and run only the masked composite over their own picture.
# Nothing copies the full-size image: the bright pass reads the picture
# already scaled down, and the composite blends onto the window.
pass bright
shader builtin:bloom_bright
input u_tex source_down
input u_mask mask
uniform u_thr 0.55
scale 0.25
format rgba16f
generated reuse
pass h1
shader builtin:blur
input u_tex previous
uniform u_dir 1 0
scale 0.25
format rgba16f
generated reuse
pass v1
shader builtin:blur
input u_tex previous
uniform u_dir 0 1
scale 0.25
format rgba16f
generated reuse
pass h2
shader builtin:blur
input u_tex previous
uniform u_dir 2 0
scale 0.25
format rgba16f
generated reuse
pass v2
shader builtin:blur
input u_tex previous
uniform u_dir 0 2
scale 0.25
format rgba16f
generated reuse
pass h3
shader builtin:blur
input u_tex previous
uniform u_dir 3 0
scale 0.25
format rgba16f
generated reuse
pass v3
shader builtin:blur
input u_tex previous
uniform u_dir 0 3
scale 0.25
format rgba16f
generated reuse
pass composite
shader builtin:bloom_composite
input u_bloom previous
input u_mask mask
uniform u_strength 1.0
blend screen
)";

const char* pfx_builtin_shader(const char* name) {
    if (!name) return nullptr;
    struct Entry {
        const char* name;
        const char* body;
    };
    static const Entry k_shaders[] = {
        {"fxaa", kFxaa}, {"bloom_bright", kBloomBright}, {"blur", kBlur}, {"bloom_composite", kBloomComposite}};
    for (const Entry& e : k_shaders) {
        if (std::strcmp(e.name, name) == 0) return e.body;
    }
    return nullptr;
}

}  // extern "C"
