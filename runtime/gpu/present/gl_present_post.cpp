// The presenter's post-processing settings: anti-aliasing, bloom, the post
// shader, scanlines, movie chroma smoothing and filter, gamma, and what the
// chain runner reads of them; and the frame generation options this presenter
// keeps without acting on.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/present/fmv_hd.h"
#include "runtime/gpu/present/gl_post_chain.h"
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_present_post.h"
#include "runtime/gpu/present/gl_present_records.h"
#include "runtime/gpu/present/gl_present_rules.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_stereo_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/present/pfx_chain.h"
#include "runtime/gpu/gl/render_pass.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/present/present_records.h"
#include "runtime/gpu/present/present_thread.h"
#include "runtime/gpu/present/presentation_gpu.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/gl/openxr_copies.h"
#include "runtime/gpu/gl/openxr_stats.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/include/psx_cycles.h"

using namespace Tamarind::gl;
using namespace glpresent;

namespace glpresent {

// Post-processing settings.
int s_post_aa = 0;
float s_bloom = 0.0f, s_bloom_thr = 0.55f;
bool s_preset_env_lock = false;
int s_scanlines = 0;
float s_scanline_strength = 0.5f;
int s_fmv_chroma = 0, s_present_depth24 = 0, s_fmv_filter = 0;
float s_gamma = 1.0f;
uint64_t s_chroma_frames = 0;

}  // namespace glpresent

extern "C" {

// Post-processing settings.

int gl_renderer_set_post_aa(int mode) {
    take("post_aa");
    s_post_aa = mode >= 0 && mode <= 2 ? mode : 0;
    return 1;
}

int gl_renderer_post_aa(void) {
    take("post_aa");
    return s_post_aa;
}

int gl_renderer_set_bloom(float strength) {
    take("set_bloom");
    if (const char* v = psx_switch(PSX_SW_BLOOM); v && *v) strength = std::strtof(v, nullptr);
    if (!(strength >= 0.0f)) strength = 0.0f;
    s_bloom = std::min(strength, 2.0f);
    return pfx_mask_wanted_update();
}

float gl_renderer_get_bloom(void) { return s_bloom; }

void gl_renderer_set_post_shader(const char* path) {
    take("post_shader");
    if (!s_preset_env_lock) {
        if (const char* v = psx_switch(PSX_SW_POST_SHADER)) {
            s_preset_env_lock = true;
            post_chain_release_slot(1);
            pfx_user_reset(v);
        }
    }
    if (!s_preset_env_lock) {
        post_chain_release_slot(1);
        pfx_user_reset(path ? path : "");
    }
    if (*pfx_user_path()) pfx_stage_load(1);
    pfx_mask_wanted_update();
}

int gl_renderer_post_shader_loaded(void) {
    take("post_shader");
    const PfxSlot* s = pfx_slot(1);
    return s->loaded && !s->failed ? 1 : 0;
}

int gl_renderer_set_scanlines(int on, float strength) {
    take("set_scanlines");
    s_scanlines = on ? 1 : 0;
    s_scanline_strength = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    return s_scanlines;
}

int gl_renderer_get_scanlines(float* strength) {
    if (strength) *strength = s_scanline_strength;
    return s_scanlines;
}

int gl_renderer_set_fmv_chroma_smoothing(int on) {
    take("fmv_chroma");
    s_fmv_chroma = on ? 1 : 0;
    return s_fmv_chroma;
}

int gl_renderer_fmv_chroma_smoothing(void) { return s_fmv_chroma; }

uint64_t gl_renderer_fmv_chroma_frames(void) {
    take("fmv_chroma_stats");
    return s_chroma_frames;
}

int gl_renderer_note_present_depth24(int depth24) {
    take("present_d24");
    s_present_depth24 = depth24 ? 1 : 0;
    return s_present_depth24;
}

void gl_renderer_set_fmv_filter(unsigned filter) {
    take("set_fmv_filter");
    if (filter <= 3) s_fmv_filter = static_cast<int>(filter);
}

void gl_renderer_set_post_gamma(float gamma) {
    take("set_post_gamma");
    if (!std::isfinite(gamma)) gamma = 1.0f;
    gamma = std::clamp(gamma, 0.5f, 3.0f);
    if (std::fabs(gamma - 1.0f) <= 0.005f) gamma = 1.0f;
    if (gamma == s_gamma) return;
    s_gamma = gamma;
    forget_last(2);
}

float gl_renderer_get_post_gamma(void) { return s_gamma; }

double gl_renderer_post_aa_gpu_us(void) { return 0.0; }

void gl_renderer_post_settings_reset(void) {
    take("post_settings_reset");
    s_post_aa = 0;
    s_bloom = 0.0f;
    s_bloom_thr = 0.55f;
    s_preset_env_lock = false;
    s_scanlines = 0;
    s_scanline_strength = 0.5f;
    s_fmv_chroma = s_present_depth24 = s_fmv_filter = 0;
    s_gamma = 1.0f;
    post_chain_release_slot(1);
    pfx_user_reset("");
    pfx_set_status("");
    pfx_mask_wanted_update();
}

void gl_renderer_bloom_debug(float strength, float threshold, int, GlBloomDebug* out) {
    take("bloom_debug");
    if (strength >= 0.0f && strength <= 2.0f) {
        s_bloom = strength;
        pfx_mask_wanted_update();
    }
    if (threshold > 0.0f) s_bloom_thr = threshold;
    if (!out) return;
    *out = GlBloomDebug{};
    out->strength = s_bloom;
    out->threshold = s_bloom_thr;
    out->passes = gl_renderer_bloom_passes();
}

int gl_renderer_post_shader_debug(char* buf, int size) {
    take("post_shader_debug");
    if (!buf || size < 1) return 0;
    std::string out = "\"path\":";
    append_json_string(&out, pfx_user_path());
    out += ",\"status\":";
    append_json_string(&out, pfx_status());
    out += ",\"uniforms\":{";
    pfx_live_uniforms_each([&](const char* name, const float v[4], bool first) {
        if (!first) out += ",";
        append_json_string(&out, name);
        char values[128];
        std::snprintf(values, sizeof values, ":[%.9g,%.9g,%.9g,%.9g]", v[0], v[1], v[2], v[3]);
        out += values;
    });
    out += "}";
    if (out.size() + 1 > static_cast<size_t>(size)) {
        buf[0] = 0;
        return 0;
    }
    std::memcpy(buf, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

// Presentation options this presenter keeps but does not act on: frame
// generation and interpolation (no generated frames are made).
void gl_renderer_set_frame_generation(int) {}
void gl_renderer_set_frame_generation_method(int) {}
void gl_renderer_frame_gen_configure(double, double) {}
void gl_renderer_set_interpolation(int, double, int, double) {}
void gl_renderer_set_interpolation_suspended(int) {}
int gl_renderer_interpolation_owns_cadence(void) { return 0; }
// The replacement-movie state as the debug server shows it, taken with the
// render thread's work so far done.
int gl_renderer_fmv_hd_debug_json(char* buf, size_t size) {
    present_take("fmv_hd_debug_json");
    return gpu_fmv_hd_debug_json(buf, size);
}

void gl_renderer_set_interpolation_blend(void) {}
void gl_renderer_set_interpolation_source(int) {}
int gl_renderer_frame_generation(void) { return 0; }
int gl_renderer_frame_generation_method(void) { return 0; }
double gl_renderer_frame_gen_real_share(void) { return 1.0; }
void gl_renderer_frame_gen_hold(int) {}

void gl_renderer_interpolation_source_diag(int* source, int* frames, int* skipped, int* late) {
    for (int* out : {source, frames, skipped, late}) {
        if (out) *out = 0;
    }
}

void gl_renderer_interpolation_diag(int* active, int* mode, uint64_t* interpolated, uint64_t* presented,
                                    double* blend, const char** reason) {
    if (active) *active = 0;
    if (mode) *mode = 0;
    if (interpolated) *interpolated = 0;
    if (presented) *presented = 0;
    if (blend) *blend = 0.0;
    if (reason) *reason = nullptr;
}

void gl_renderer_frame_gen_costs(double* generate_ms, double* present_ms, double* saved_ms) {
    for (double* out : {generate_ms, present_ms, saved_ms}) {
        if (out) *out = 0.0;
    }
}

}  // extern "C"

// What the chain runner reads of the settings.
int Tamarind::gl::post_setting_aa() { return s_post_aa; }
float Tamarind::gl::post_setting_bloom() { return s_bloom; }
float Tamarind::gl::post_setting_bloom_threshold() { return s_bloom_thr; }
