// The OpenGL presenter: the display area, a wide surface, a CPU image or a
// black frame letterboxed into the window with the present program, the
// post-effect chains over the drawn region, the held picture, and the swap
// with the on-screen display, screenshots and the slow-swap vsync fallback.
//
// Everything here runs on the thread that owns the GL context: the render
// thread while it runs (display-area presents are recorded for it), else
// the emulation thread; other entry points take the render thread first.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_text.h"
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
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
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

namespace {

const GlPresentHooks* s_hooks = nullptr;

template <typename R, typename... A>
R hook_or(R (*const GlPresentHooks::*member)(A...), R fallback, A... args) {
    if (s_hooks && s_hooks->*member) return (s_hooks->*member)(args...);
    return fallback;
}

// ---------------------------------------------------------------------------
// State (the post-processing settings are in gl_present_post.cpp).

// Present path.
int s_last_present_path = -1;
int s_last_dx = 0, s_last_dy = 0, s_last_dw = 0, s_last_dh = 0;
// The window's size in pixels at the last swap.
int s_last_win_w = 0, s_last_win_h = 0;
int s_force_present_remaining = 0;
uint64_t s_probe_skip = 0, s_probe_swap = 0;
// Presents skipped since start-up, never taken (the debug server's work
// counts).
uint64_t s_skips_total = 0;
Box s_last_box;
int s_aspect_num = 4, s_aspect_den = 3;
GLuint s_cpu_tex = 0;
int s_cpu_w = 0, s_cpu_h = 0;
GLuint s_hold_tex = 0, s_hold_fbo = 0;
int s_hold_tw = 0, s_hold_th = 0, s_hold_kind = 0;
GLuint s_bezel_tex = 0;
// The high-definition movie frame shown in place of a 24-bit CPU image.
GLuint s_fmvhd_tex = 0;
int s_fmvhd_w = 0, s_fmvhd_h = 0;
uint64_t s_fmvhd_serial = 0;

// Uniform locations of the present program.
struct Locations {
    GLint tex = -1, uv_rect = -1, tex_size = -1, sharp_scale = -1, sharp = -1, gamma = -1, chroma = -1, scan = -1,
          scan_strength = -1, scan_lines = -1, scan_scale = -1;
} s_loc;
GLuint s_loc_program = 0;

// Inside a present replayed on the render thread: what the emulation
// thread saw when it recorded it.
bool s_in_record = false;
int s_record_osd = 0, s_record_cadence = 0;
OverlaySnapshot s_rth_ov;
PresentDropRule s_drop_rule;
// Written on the emulation thread and the render thread, read by the
// render-thread statistics from the emulation thread.
std::atomic<uint64_t> s_rth_presents{0}, s_rth_presents_stale{0};

// Display-rate timing: the host frame's values pending for the next
// record, and those of the record being replayed.
uint64_t s_geometry_record_timing[4] = {};
uint64_t s_geometry_replay_timing[4] = {};
std::atomic<uint64_t> s_display_rate_epoch{0};
// The guest cycle of the replayed present; all ones outside a replay.
uint64_t s_presentation_present_cycle = ~0ull;

// Swap.
GLuint s_osd_tex = 0;
int s_osd_tw = 0, s_osd_th = 0;
std::atomic<uint64_t> s_swaps_total{0};
std::atomic<uint32_t> s_present_slow_count{0};
int s_present_vsync_disabled = 0;
int s_swap_interval = 1;
std::atomic<int> s_swap_timing{-1};
std::atomic<uint64_t> s_swap_gap_ms[64];
uint64_t s_last_swap_tick = 0;
uint64_t s_test_swap_extra_ns = 0;
// The host ledger of dynamic resolution: the fourth counter holds the
// performance-counter ticks spent swapping, the sixth the swaps; the others
// stay zero.
std::atomic<uint64_t> s_dyn_ledger[6];
int (*s_set_interval)(int) = SDL_GL_SetSwapInterval;

// Screenshot burst.
int s_burst_len = -1;
int s_shot_generated = 0;
struct BurstFrame {
    std::vector<uint8_t> rgb;
    char kind = 'r';
    uint64_t tag = 0;
};
std::vector<BurstFrame> s_burst;
int s_burst_next = 0, s_burst_w = 0, s_burst_h = 0;
char s_burst_base[512];
bool s_burst_running = false;

// Capture read-back.
std::vector<uint8_t> s_cap_rgb, s_cap_flip;

// The headset's native surface: the window picture handed on at the next
// swap while armed (only the headset bridge arms it).
int s_native_surface_enabled = 0, s_native_surface_pending = 0;
double s_native_surface_distance = 0, s_native_surface_width = 0, s_native_surface_units = 0;
Box s_native_rect;
// Display-rate samples armed after provider frames.
std::atomic<uint64_t> s_display_rate_armed{0};
// The ordinary frame copied for both halves of the local-pair canvas.
GLuint s_pair_shared_tex = 0;
int s_pair_shared_w = 0, s_pair_shared_h = 0;

}  // namespace

namespace glpresent {
void take(const char* label) { present_take(label); }
}  // namespace glpresent

namespace {

bool have_context() { return present_core().context != nullptr; }

void window_size(int* W, int* H) {
    *W = *H = 0;
    if (SDL_Window* w = present_core().window) SDL_GetWindowSizeInPixels(w, W, H);
}

// A window resized since the last swap needs the picture laid out again,
// even when nothing in it changed.
bool window_resized() {
    int W = 0, H = 0;
    window_size(&W, &H);
    return W != s_last_win_w || H != s_last_win_h;
}

bool ov_needs_present() {
    if (s_in_record) return s_record_osd != 0;
    return hook_or(&GlPresentHooks::osd_needs_present, 0) != 0;
}

bool vsync_owns_cadence() {
    if (s_in_record) return s_record_cadence != 0;
    return hook_or(&GlPresentHooks::vsync_owns_cadence, 0) != 0;
}

void latency_mark(int stage) {
    if (s_hooks && s_hooks->latency_mark) s_hooks->latency_mark(stage);
}

// ---------------------------------------------------------------------------
// The present program.

bool use_program() {
    const PresentCore c = present_core();
    if (!c.program || !present_gl.ok) return false;
    if (s_loc_program != c.program) {
        s_loc_program = c.program;
        auto at = [&](const char* n) { return present_gl.glGetUniformLocation(c.program, n); };
        s_loc.tex = at("u_tex");
        s_loc.uv_rect = at("u_uv_rect");
        s_loc.tex_size = at("u_tex_size");
        s_loc.sharp_scale = at("u_sharp_scale");
        s_loc.sharp = at("u_sharp");
        s_loc.gamma = at("u_gamma");
        s_loc.chroma = at("u_chroma");
        s_loc.scan = at("u_scanline");
        s_loc.scan_strength = at("u_scanline_strength");
        s_loc.scan_lines = at("u_scanline_lines");
        s_loc.scan_scale = at("u_scanline_scale");
    }
    present_gl.glUseProgram(c.program);
    present_gl.glBindVertexArray(c.vao);
    present_gl.glUniform1i(s_loc.tex, 0);
    present_gl.glUniform1i(s_loc.chroma, 0);
    return true;
}

void present_set_sharp(int mode, double sw, double sh, double ow, double oh) {
    if (s_loc.sharp < 0) return;
    if (mode < 1 || sw < 1 || sh < 1) {
        present_gl.glUniform1i(s_loc.sharp, 0);
        return;
    }
    present_gl.glUniform1i(s_loc.sharp, mode);
    present_gl.glUniform2f(s_loc.tex_size, static_cast<float>(sw), static_cast<float>(sh));
    present_gl.glUniform2f(s_loc.sharp_scale, static_cast<float>(ow / sw), static_cast<float>(oh / sh));
}

void present_set_scanline(float lines, int source_lines, int out_h) {
    if (s_loc.scan < 0) return;
    if (s_scanlines && lines > 0 && source_lines > 0 && out_h > 0) {
        present_gl.glUniform1i(s_loc.scan, 1);
        if (s_loc.scan_strength >= 0) present_gl.glUniform1f(s_loc.scan_strength, s_scanline_strength);
        if (s_loc.scan_lines >= 0) present_gl.glUniform1f(s_loc.scan_lines, lines);
        if (s_loc.scan_scale >= 0)
            present_gl.glUniform1f(s_loc.scan_scale, static_cast<float>(out_h) / static_cast<float>(source_lines));
    } else {
        present_gl.glUniform1i(s_loc.scan, 0);
    }
}

void set_filter(GLuint tex, bool linear) {
    glBindTexture(GL_TEXTURE_2D, tex);
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Blending and the stencil test go through the core's capability cache, so
// that what the present's overlays and chains ask of it stays what GL has:
// whatever a present turns off it turns back on.
struct CapsOff {
    bool blend = false, stencil = false;
    GLboolean depth, scissor;
    CapsOff() {
        pgpu_core_caps(&blend, &stencil);
        depth = glIsEnabled(GL_DEPTH_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        present_cap_blend(false);
        present_cap_stencil(false);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
    }
    ~CapsOff() {
        if (blend) present_cap_blend(true);
        if (stencil) present_cap_stencil(true);
        if (depth) glEnable(GL_DEPTH_TEST);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
};

void draw_triangle() {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    present_gl.glBindVertexArray(0);
    present_gl.glUseProgram(0);
}

// Draws source rectangle (sx, sy, sw, sh) of a texture tex_w x tex_h (in
// source units; `scale` texels each) into the box.
void present_target_quad(GLuint tex, double tex_w, double tex_h, int sx, int sy, int sw, int sh, bool smooth,
                         const Box& box, bool vram_orientation, bool gamma_on, int scale) {
    if (!use_program()) return;
    const bool area = scale > 1 && box.w > 0 && box.h > 0 && sw > 0 && sh > 0 &&
                      (static_cast<double>(scale) * sw / box.w > 1.25 || static_cast<double>(scale) * sh / box.h > 1.25);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(box.x, box.y, box.w, box.h);
    present_gl.glActiveTexture(GL_TEXTURE0);
    set_filter(tex, smooth || area);
    present_gl.glUniform1f(s_loc.gamma, gamma_on ? s_gamma : 1.0f);
    if (area) {
        present_gl.glUniform1i(s_loc.sharp, 3);
        present_gl.glUniform2f(s_loc.tex_size, static_cast<float>(scale * tex_w), static_cast<float>(scale * tex_h));
        present_gl.glUniform2f(s_loc.sharp_scale, static_cast<float>(box.w / (static_cast<double>(scale) * sw)),
                      static_cast<float>(box.h / (static_cast<double>(scale) * sh)));
    } else {
        present_gl.glUniform1i(s_loc.sharp, 0);
    }
    if (vram_orientation) {
        present_set_scanline(static_cast<float>(tex_h), sh, box.h);
    } else {
        present_set_scanline(0, 0, 0);
    }
    const double d = scale > 1 ? 0.5 / scale : 0.5;
    const float u0 = static_cast<float>((sx + d) / tex_w), u1 = static_cast<float>((sx + sw - d) / tex_w);
    const float t0 = static_cast<float>((sy + d) / tex_h), t1 = static_cast<float>((sy + sh - d) / tex_h);
    if (vram_orientation) {
        present_gl.glUniform4f(s_loc.uv_rect, u0, t0, u1, t1);
    } else {
        present_gl.glUniform4f(s_loc.uv_rect, u0, t1, u1, t0);
    }
    draw_triangle();
}

void clear_window(int W, int H) {
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void present_bezel(int W, int H, const Box& box) {
    if (!s_bezel_tex || W <= 0 || H <= 0 || !box_has_margin(box, W, H) || !use_program()) return;
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, W, H);
    present_cap_blend(true);
    present_gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    present_gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    present_gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_bezel_tex);
    present_gl.glUniform1f(s_loc.gamma, 1.0f);
    present_gl.glUniform1i(s_loc.sharp, 0);
    present_set_scanline(0, 0, 0);
    present_gl.glUniform4f(s_loc.uv_rect, 0, 0, 1, 1);
    draw_triangle();
    present_cap_blend(false);
}

// The composed window before the overlays, kept for hold-last.
void hold_capture_drawable() {
    int W = 0, H = 0;
    window_size(&W, &H);
    if (!have_context() || W <= 0 || H <= 0) return;
    if (!s_hold_tex || s_hold_tw != W || s_hold_th != H) {
        if (!s_hold_tex) glGenTextures(1, &s_hold_tex);
        glBindTexture(GL_TEXTURE_2D, s_hold_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        set_filter(s_hold_tex, false);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!s_hold_fbo) present_gl.glGenFramebuffers(1, &s_hold_fbo);
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, s_hold_fbo);
        present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_hold_tex, 0);
        s_hold_tw = W;
        s_hold_th = H;
    }
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_hold_fbo);
    present_gl.glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s_hold_kind = 1;
}

void drop_held() { s_hold_kind = 0; }

void mark_all_dirty() {
    uint64_t* cells = present_dirty_cells();
    for (int i = 0; i < 32; ++i) cells[i] = ~0ull;
}

}  // namespace

namespace glpresent {
// A JSON string: quotation marks and backslashes escaped, control characters
// as \u00XX.
void append_json_string(std::string* out, const char* text) {
    out->push_back('"');
    const std::string_view all(text ? text : "");
    for (size_t i = 0; i < all.size();) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        // A byte from 0x80 up that is no part of a UTF-8 letter (a path from
        // the environment may hold any) is escaped like a control character,
        // so the text stays JSON.
        const size_t letter = c >= 0x80 ? Tamarind::platform::utf8_length(all, i) : 1;
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(c));
        } else if (c < 0x20 || letter == 0) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            *out += e;
        } else {
            out->append(all.data() + i, letter);
            i += letter;
            continue;
        }
        ++i;
    }
    out->push_back('"');
}

void forget_last(int forced) {
    s_last_present_path = -1;
    s_force_present_remaining = std::max(s_force_present_remaining, forced);
    drop_held();
    mark_all_dirty();
}

}  // namespace glpresent

namespace {

// Any cell of the VRAM rectangle (clipped) marked; with whole_bands, any
// cell of the bands the lines cross.
bool cells_dirty(int x, int y, int w, int h, bool whole_bands) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w - 1, 1023);
    const int y0 = std::max(y, 0), y1 = std::min(y + h - 1, 511);
    if (x1 < x0 || y1 < y0) return false;
    const uint64_t* cells = present_dirty_cells();
    const int lo = x0 >> 4, hi = x1 >> 4;
    const uint64_t bits = whole_bands ? ~0ull : ((hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1)) & ~((1ull << lo) - 1));
    for (int row = y0 >> 4; row <= (y1 >> 4); ++row) {
        if (cells[row] & bits) return true;
    }
    return false;
}

// Clears the cells wholly shown (the clipped rectangle's cells).
void clear_cells(int x, int y, int w, int h, bool whole_bands) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w - 1, 1023);
    const int y0 = std::max(y, 0), y1 = std::min(y + h - 1, 511);
    if (x1 < x0 || y1 < y0) return;
    uint64_t* cells = present_dirty_cells();
    const int lo = x0 >> 4, hi = x1 >> 4;
    const uint64_t bits = whole_bands ? ~0ull : ((hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1)) & ~((1ull << lo) - 1));
    for (int row = y0 >> 4; row <= (y1 >> 4); ++row) cells[row] &= ~bits;
}

void gl_swap_with_osd();

// An owner's image when it has pixels and a size.
int image_of(int (*get)(const uint32_t**, int*, int*), OverlayImage* out) {
    *out = OverlayImage{};
    if (!get) return 0;
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!get(&px, &w, &h) || !px || w <= 0 || h <= 0) return 0;
    *out = OverlayImage{px, w, h};
    return 1;
}


// Records a present for the render thread with everything it needs of this
// thread: the overlay images, the latency frame, the guest cycle and the
// display-rate timing. Slot 7 of the arguments carries whether the
// driver's vsync owns the cadence (asked here, where the host answers).
bool rth_record_present(int kind, unsigned argc, const uint32_t* args) {
    PresentRecordHeader h;
    h.latency_frame = static_cast<uint64_t>(s_hooks && s_hooks->latency_frame ? s_hooks->latency_frame() : -1);
    h.cycle = psx_get_cycle_count();
    std::memcpy(h.timing, s_geometry_record_timing, sizeof h.timing);
    std::memset(s_geometry_record_timing, 0, sizeof s_geometry_record_timing);
    h.osd_needs_present = hook_or(&GlPresentHooks::osd_needs_present, 0) ? 1 : 0;
    OverlayImage images[4];
    // A video capture records the game without the host's overlays.
    if (s_hooks && !hook_or(&GlPresentHooks::capture_active, 0)) {
        image_of(s_hooks->osd_image, &images[0]);
        image_of(s_hooks->osd_volume_image, &images[1]);
        image_of(s_hooks->rewind_overlay_image, &images[2]);
        image_of(s_hooks->menu_overlay_image, &images[3]);
    }
    h.rewind_slide = s_hooks && s_hooks->rewind_slide ? s_hooks->rewind_slide() : 1.0f;
    h.argc = std::min(argc, 7u);
    std::memcpy(h.args, args, h.argc * sizeof *args);
    h.args[7] = vsync_owns_cadence() ? 1u : 0u;
    const uint64_t bytes = present_record_bytes(images);
    void* p = bytes ? rt_cmd_begin(static_cast<uint16_t>(kind), 0, static_cast<uint32_t>(bytes)) : nullptr;
    if (!p) return false;
    present_record_write(p, h, images);
    rt_cmd_commit();
    if (s_hooks && s_hooks->osd_present_done) s_hooks->osd_present_done();
    // The render thread replays the present without rolling the backdrop
    // gate's frame counts over: the record is the frame's present here.
    psx_ws_dbg_gate_frame_snapshot();
    ++s_rth_presents;
    return true;
}

// The end of every present: chains, record, hold, swap; (x, y, w, h) is
// what was shown of the source.
void finish_present(int kind, const Box& drawn, bool chains, int x, int y, int w, int h) {
    Box box = drawn;
    if (chains) post_chain_run(kind, box.x, box.y, box.w, box.h);
    const Box composed = box;
    if (kind != 5) local_pair_present_shared(&box.x, &box.y, &box.w, &box.h);
    s_last_box = box;
    pres_record(kind, x, y, w, h, composed, box);
    if (s_native_surface_enabled && kind <= 3) {
        s_native_surface_pending = 1;
        s_native_rect = box;
    }
    hold_capture_drawable();
    window_size(&s_last_win_w, &s_last_win_h);
    latency_mark(2);
    gl_swap_with_osd();
    latency_mark(3);
    ++s_probe_swap;
    if (s_force_present_remaining > 0) --s_force_present_remaining;
    s_last_present_path = kind;
}

// A CPU image of w x h shown in box: what the next present compares with.
void finish_image_present(const Box& box, int w, int h) {
    s_last_box = box;
    finish_present(2, box, false, 0, 0, w, h);
    s_last_dx = s_last_dy = 0;
    s_last_dw = w;
    s_last_dh = h;
}

// A source texture's extent in VRAM units: the high-resolution surface may
// be allocated larger than the scale it is drawn at.
void source_extent(const PresentSource& src, const PresentCore& c, double* w, double* h) {
    *w = src.tex_w;
    *h = 512;
    if (src.surface && c.live_scale > 0 && c.alloc_scale > c.live_scale) {
        *w = *w * c.alloc_scale / c.live_scale;
        *h = *h * c.alloc_scale / c.live_scale;
    }
}

// After a provider frame on the render thread: the first extra frame
// between this emulated frame and the next, when nothing drawn over the
// picture (post effects, OSD, overlays) would be missing from it.
void arm_display_rate(int x, int y, int w, int h, int smooth, int force_4_3, int W, int H) {
    if (s_bloom > 0 || gl_renderer_post_shader_loaded() || s_post_aa == 1 || s_post_aa == 2) return;
    if (present_ui_captures() || ov_needs_present() || !pgpu_display_rate_wanted() || !present_thread_on()) return;
    if (!rt_on_render_thread()) return;
    if (s_in_record) {
        for (const OverlayImage& img : s_rth_ov.images) {
            if (img.pixels) return;
        }
    }
    if (!pgpu_arm_display(s_geometry_replay_timing, x, y, w, h, smooth, force_4_3, W, H)) return;
    s_display_rate_armed.fetch_add(1);
    rt_tick_at(rt_now_ns());
}

void present_vram_impl(int x, int y, int w, int h, int smooth, int force_4_3) {
    if (present_records()) {
        const uint32_t v[6] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),      static_cast<uint32_t>(w),
                               static_cast<uint32_t>(h), static_cast<uint32_t>(smooth), static_cast<uint32_t>(force_4_3)};
        if (rth_record_present(31, 6, v)) return;
        take("present_oversize");
    }
    const PresentCore c = present_core();
    if (!c.context || !c.raster_ok || !present_gl.ok) return;
    present_flush(9991, 9992);
    if (stereo_present(w, h)) {
        s_last_dx = x;
        s_last_dy = y;
        s_last_dw = w;
        s_last_dh = h;
        return;
    }
    const bool same = (s_last_present_path == 0 || s_last_present_path == 6) && x == s_last_dx && y == s_last_dy &&
                      w == s_last_dw && h == s_last_dh;
    PgpuFrame provided;
    const bool from_provider =
        !psx_openxr_session_active(nullptr, 0) && pgpu_provider_frame(x, y, w, h, same, &provided);
    if (!from_provider && s_force_present_remaining == 0 && s_last_present_path == 0 && same &&
        !s_native_surface_enabled && !cells_dirty(x, y, w, h, false) && !ov_needs_present() &&
        !vsync_owns_cadence() && !window_resized()) {
        ++s_probe_skip;
        ++s_skips_total;
        gpu_timeline_note(7, 2, static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
        // The window still shows the frame: it counts in the present cadence.
        if (s_hooks && s_hooks->telemetry_present) s_hooks->telemetry_present(1);
        gl_perf_present_enter();
        gl_perf_present_exit(0);
        return;
    }
    gl_perf_present_enter();
    int W = 0, H = 0;
    window_size(&W, &H);
    // The native 4:3 picture is framed as the software presenter frames it:
    // a display area of under 240 lines keeps the proportion of a 240-line
    // screen.
    Box box = display_box(W, H, s_aspect_num, s_aspect_den, force_4_3 != 0);
    if (force_4_3) box = native_lines_box(box, h);
    PresentSource src;
    int sx = x, sy = y;
    if (from_provider) {
        src.tex = provided.tex;
        src.fbo = provided.fbo;
        src.scale = provided.scale;
        src.surface = false;
        sx = provided.x;
        sy = provided.y;
    } else {
        src = present_source(x, w);
        sx = x - src.col0;
    }
    CapsOff caps;
    if (box_has_margin(box, W, H)) clear_window(W, H);
    present_bezel(W, H, box);
    double tex_w = 0, tex_h = 0;
    source_extent(src, c, &tex_w, &tex_h);
    present_target_quad(src.tex, tex_w, tex_h, sx, sy, w, h, smooth != 0, box, true, true, src.scale);
    postfx_note_source(src.fbo, src.tex, tex_w, tex_h, sx, sy, w, h);
    const int kind = from_provider ? 6 : 0;
    gpu_timeline_note(6, from_provider ? 5 : 2, static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
    finish_present(kind, box, true, x, y, w, h);
    gl_perf_present_exit(0);
    clear_cells(x, y, w, h, false);
    s_last_dx = x;
    s_last_dy = y;
    s_last_dw = w;
    s_last_dh = h;
    present_coherence(8, x, y, x + w - 1, y + h - 1);
    if (from_provider) arm_display_rate(sx, sy, w, h, smooth, force_4_3, W, H);
}

int present_wide_fbo_impl(int base_x, int y, int h, int smooth) {
    if (present_records()) {
        if (!present_wide_mirrored(base_x)) return 0;
        const uint32_t v[4] = {static_cast<uint32_t>(base_x), static_cast<uint32_t>(y), static_cast<uint32_t>(h),
                               static_cast<uint32_t>(smooth)};
        if (rth_record_present(32, 4, v)) return 1;
        take("present_oversize");
    }
    const PresentCore c = present_core();
    PresentWide wide;
    if (!c.context || !c.raster_ok || !present_gl.ok || !present_wide_source(base_x, &wide)) return 0;
    present_wide_lines_shown(wide.slot, y, h);
    present_flush(10193, 10194);
    // A local pair stands for the frame the wide surface shows.
    if (stereo_mode() == 2 && stereo_present(gpu_ws_display_width(), h)) return 1;
    const bool same = s_last_present_path == 1 && base_x == s_last_dx && y == s_last_dy && wide.wide_w == s_last_dw &&
                      h == s_last_dh;
    if (s_force_present_remaining == 0 && same && !s_native_surface_enabled && !cells_dirty(0, y, 1024, h, true) &&
        !ov_needs_present() && !vsync_owns_cadence() && !window_resized()) {
        ++s_probe_skip;
        ++s_skips_total;
        gpu_timeline_note(7, 1, static_cast<uint32_t>(base_x) | (static_cast<uint32_t>(y) << 16));
        gl_perf_present_enter();
        gl_perf_present_exit(1);
        return 1;
    }
    gl_perf_present_enter();
    int W = 0, H = 0;
    window_size(&W, &H);
    const Box box = display_box(W, H, s_aspect_num, s_aspect_den, false);
    CapsOff caps;
    if (box_has_margin(box, W, H)) clear_window(W, H);
    double tex_w = wide.wide_w, tex_h = 512;
    if (c.out_scale > 0 && wide.alloc_scale > c.out_scale) {
        tex_w = tex_w * wide.alloc_scale / c.out_scale;
        tex_h = tex_h * wide.alloc_scale / c.out_scale;
    }
    present_target_quad(wide.tex, tex_w, tex_h, 0, y, wide.wide_w, h, smooth != 0, box, true, true, c.out_scale);
    postfx_note_source(wide.fbo, wide.tex, tex_w, tex_h, 0, y, wide.wide_w, h);
    if (wide.centre) {
        // The middle was copied without its stencil and depth: the masks
        // read them from the high-resolution surface it came from.
        const PresentSource hr = present_source(base_x, wide.wide_w - 2 * wide.offset);
        double hr_w = 0, hr_h = 0;
        source_extent(hr, c, &hr_w, &hr_h);
        post_note_centre(hr.fbo, hr.tex, hr_w, hr_h, base_x, y, wide.wide_w - 2 * wide.offset, h,
                         static_cast<double>(wide.offset) / wide.wide_w,
                         static_cast<double>(wide.wide_w - wide.offset) / wide.wide_w);
    }
    gpu_timeline_note(6, 1, static_cast<uint32_t>(base_x) | (static_cast<uint32_t>(y) << 16));
    finish_present(1, box, true, base_x, y, wide.wide_w, h);
    gl_perf_present_exit(1);
    clear_cells(0, y, 1024, h, true);
    s_last_dx = base_x;
    s_last_dy = y;
    s_last_dw = wide.wide_w;
    s_last_dh = h;
    present_coherence(8, 0, y, wide.wide_w - 1, y + h - 1);
    return 1;
}

// Uploads a B, G, R, A image into tex (sized tw x th), whole when the size
// changed.
void upload_bgra(GLuint* tex, int* tw, int* th, const void* pixels, int w, int h) {
    if (!*tex) glGenTextures(1, tex);
    glBindTexture(GL_TEXTURE_2D, *tex);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (*tw != w || *th != h) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        *tw = w;
        *th = h;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
}

// ---------------------------------------------------------------------------
// Swap with the on-screen display.

// The image covers its box: every overlay is written opaque.
void gl_draw_osd_image(const uint8_t* bgra, int iw, int ih, int dw, int dh, int x, int y, int W, int H) {
    if (!bgra || iw <= 0 || ih <= 0 || dw <= 0 || dh <= 0 || W <= 0 || H <= 0) return;
    if (x + dw > W) dw = W - x;
    if (y + dh > H) dh = H - y;
    if (dw <= 0 || dh <= 0 || !use_program()) return;
    present_gl.glActiveTexture(GL_TEXTURE0);
    upload_bgra(&s_osd_tex, &s_osd_tw, &s_osd_th, bgra, iw, ih);
    set_filter(s_osd_tex, false);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CapsOff caps;
    present_gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glViewport(x, H - y - dh, dw, dh);
    present_gl.glUniform1f(s_loc.gamma, 1.0f);
    present_gl.glUniform1i(s_loc.sharp, 0);
    present_set_scanline(0, 0, 0);
    present_gl.glUniform4f(s_loc.uv_rect, 0, 0, 1, 1);
    draw_triangle();
}

// The overlays: on the render thread the images a replayed record carries,
// else the owners'. The HUD painter draws on whichever thread holds the
// context; the menu provider's drawing stays on the thread that feeds it its
// input events.
void draw_overlays(int W, int H) {
    if (!s_hooks) return;
    const bool snapshot = rt_on_render_thread();
    if (snapshot && !(s_in_record && s_rth_ov.valid)) return;
    if (hook_or(&GlPresentHooks::capture_active, 0)) {
        if (s_hooks->hud_draw) s_hooks->hud_draw(W, H);
        return;
    }
    const OsdPlacement p = osd_placement(H);
    OverlayImage img;
    auto image = [&](int i, int (*get)(const uint32_t**, int*, int*)) {
        if (snapshot) {
            img = s_rth_ov.images[i];
            return img.pixels != nullptr;
        }
        return image_of(get, &img) != 0;
    };
    const auto bytes = [&] { return reinterpret_cast<const uint8_t*>(img.pixels); };
    if (image(0, s_hooks->osd_image)) {
        gl_draw_osd_image(bytes(), img.w, img.h, img.w * p.scale, img.h * p.scale, p.inset, p.inset, W, H);
    }
    if (image(1, s_hooks->osd_volume_image)) {
        const Box b = osd_volume_box(img.w, img.h, W, H);
        gl_draw_osd_image(bytes(), img.w, img.h, b.w, b.h, b.x, b.y, W, H);
    }
    if (image(2, s_hooks->rewind_overlay_image)) {
        const float f = snapshot ? s_rth_ov.rewind_slide : s_hooks->rewind_slide ? s_hooks->rewind_slide() : 1.0f;
        const Box b = osd_rewind_box(img.h, f, W, H);
        if (b.y < H) gl_draw_osd_image(bytes(), img.w, img.h, b.w, b.h, b.x, b.y, W, H);
    }
    if (image(3, s_hooks->menu_overlay_image)) gl_draw_osd_image(bytes(), img.w, img.h, W, H, 0, 0, W, H);
    if (s_hooks->hud_draw) s_hooks->hud_draw(W, H);
    if (snapshot) return;
    if (s_hooks->overlay_draw) s_hooks->overlay_draw(W, H);
}

// The back buffer as RGB, top row first.
bool read_window_rgb(int W, int H, std::vector<uint8_t>* out) {
    const size_t row = static_cast<size_t>(W) * 3, bytes = row * static_cast<size_t>(H);
    std::vector<uint8_t> raw;
    try {
        raw.resize(bytes);
        out->resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int r = 0; r < H; ++r) std::memcpy(out->data() + static_cast<size_t>(r) * row, &raw[(H - 1 - r) * row], row);
    return true;
}

void read_shot_env() {
    if (s_burst_len >= 0) return;
    long n = 0;
    if (const char* v = psx_switch(PSX_SW_PRESENT_SHOT_BURST)) n = std::strtol(v, nullptr, 10);
    s_burst_len = static_cast<int>(std::clamp<long>(n, 0, 240));
    const char* g = psx_switch(PSX_SW_PRESENT_SHOT_GENERATED);
    s_shot_generated = g && *g && g[0] != '0';
}

void shot_done(int ok) {
    if (s_hooks && s_hooks->shot_done) s_hooks->shot_done(ok);
}

int write_png(const char* name, const std::vector<uint8_t>& rgb, int W, int H) {
    if (!s_hooks || !s_hooks->shot_write_png || rgb.empty()) return 0;
    return s_hooks->shot_write_png(name, rgb.data(), W, H) ? 1 : 0;
}

// Writes the frames held (all of them unless the window changed size) and
// reports the burst; a missing frame or file fails it.
void end_burst(bool complete) {
    int ok = complete ? 1 : 0;
    for (int i = 0; i < s_burst_next; ++i) {
        const BurstFrame& f = s_burst[static_cast<size_t>(i)];
        char name[600];
        const int n = std::snprintf(name, sizeof name, "%s_%02d_%c_f%llu.png", s_burst_base, i, f.kind,
                                    static_cast<unsigned long long>(f.tag));
        if (f.rgb.empty() || n < 0 || static_cast<size_t>(n) >= sizeof name ||
            !write_png(name, f.rgb, s_burst_w, s_burst_h)) {
            ok = 0;
        }
    }
    s_burst.clear();
    s_burst_next = 0;
    s_burst_running = false;
    shot_done(ok);
}

void screenshots(int W, int H) {
    read_shot_env();
    if (!s_hooks || !s_hooks->shot_take) return;
    if (s_burst_len == 0) {
        char name[512];
        if (s_shot_generated || !s_hooks->shot_take(name, sizeof name)) return;
        std::vector<uint8_t> rgb;
        const int ok = W > 0 && H > 0 && read_window_rgb(W, H, &rgb) ? write_png(name, rgb, W, H) : 0;
        shot_done(ok);
        return;
    }
    if (!s_burst_running) {
        char name[512];
        if (!s_hooks->shot_take(name, sizeof name)) return;
        if (W <= 0 || H <= 0) {
            shot_done(0);
            return;
        }
        s_burst.assign(static_cast<size_t>(s_burst_len), BurstFrame{});
        std::snprintf(s_burst_base, sizeof s_burst_base, "%s", name);
        s_burst_w = W;
        s_burst_h = H;
        s_burst_next = 0;
        s_burst_running = true;
    } else if (W != s_burst_w || H != s_burst_h) {
        end_burst(false);
        return;
    }
    BurstFrame& f = s_burst[static_cast<size_t>(s_burst_next)];
    if (!read_window_rgb(W, H, &f.rgb)) f.rgb.clear();
    f.kind = 'r';
    f.tag = 0;
    if (++s_burst_next == s_burst_len) end_burst(true);
}

void capture_readback(int W, int H) {
    if (!s_hooks || !s_hooks->capture_wants_readback || !s_hooks->capture_store_frame) return;
    if (!s_hooks->capture_wants_readback() || W <= 0 || H <= 0) return;
    if (read_window_rgb(W, H, &s_cap_flip)) s_hooks->capture_store_frame(s_cap_flip.data(), W, H);
}

uint64_t now_ns() { return static_cast<uint64_t>(SDL_GetPerformanceCounter()); }

void gl_window_swap() {
    SDL_Window* win = present_core().window;
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t t0 = now_ns();
    SDL_GL_SwapWindow(win);
    if (s_hooks && s_hooks->telemetry_present) s_hooks->telemetry_present(1);
    const uint64_t t1 = now_ns();
    uint64_t took_ms = freq ? (t1 - t0) * 1000 / freq : 0;
    took_ms += s_test_swap_extra_ns / 1000000;
    if (!s_present_vsync_disabled && freq && took_ms > 250 && s_swap_interval != 0) {
        const uint32_t n = s_present_slow_count.fetch_add(1) + 1;
        if (n > 2 && s_set_interval(0) == 0) {
            s_present_vsync_disabled = 1;
            s_swap_interval = 0;
            std::fprintf(stderr, "tamarind: OpenGL swap blocked repeatedly; disabled driver vsync\n");
            std::fflush(stderr);
        }
    }
    int timing = s_swap_timing.load();
    if (timing < 0) {
        const char* v = psx_switch(PSX_SW_PRESENT_TIMING);
        timing = v && v[0] == '1' ? 1 : 0;
        s_swap_timing.exchange(timing);
    }
    if (timing == 1 && freq) {
        if (s_last_swap_tick) {
            const uint64_t gap = (t1 - s_last_swap_tick) * 1000 / freq;
            s_swap_gap_ms[std::min<uint64_t>(gap, 63)].fetch_add(1);
        }
        s_last_swap_tick = t1;
    }
}

// Hands the window picture to the headset when its native surface is armed
// and a frame is pending; the pending flag is spent either way.
void native_surface_handoff(int W, int H) {
    if (!s_native_surface_enabled || !s_native_surface_pending || gl_renderer_pass_active()) return;
    s_native_surface_pending = 0;
    const Box& r = s_native_rect;
    if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > W || r.y + r.h > H) return;
    if (!psx_openxr_begin(512, 240, s_native_surface_units)) return;
    if (psx_openxr_quad(s_native_surface_distance, s_native_surface_width,
                        s_native_surface_width * r.h / r.w)) {
        psx_openxr_native_metadata(s_frame_count);
        psx_openxr_end(1, openxr_copy_native);
    } else {
        psx_openxr_end(0, nullptr);
    }
}

void gl_swap_with_osd() {
    int W = 0, H = 0;
    window_size(&W, &H);
    native_surface_handoff(W, H);
    s_native_surface_pending = 0;
    if (have_context() && W > 0 && H > 0) draw_overlays(W, H);
    if (!rt_on_render_thread() && s_hooks && s_hooks->osd_present_done) s_hooks->osd_present_done();
    screenshots(W, H);
    capture_readback(W, H);
    s_swaps_total.fetch_add(1);
    // The dynamic-resolution tick weighs the time spent in swaps.
    const bool dyn = present_core().dyn_on;
    const uint64_t t0 = dyn ? now_ns() : 0;
    const bool timed = rt_on_render_thread();
    const uint64_t swap0 = timed ? rt_now_ns() : 0;
    if (present_thread_on()) {
        gl_present_swap();
    } else {
        gl_window_swap();
    }
    if (timed) present_note_swap_ns(rt_now_ns() - swap0);
    if (dyn) {
        s_dyn_ledger[5].fetch_add(1);
        s_dyn_ledger[3].fetch_add(now_ns() - t0);
    }
}

}  // namespace

void Tamarind::gl::present_window_swap() { gl_window_swap(); }

const GlPresentHooks* Tamarind::gl::present_hooks() { return s_hooks; }

bool Tamarind::gl::present_ui_captures() { return hook_or(&GlPresentHooks::ui_capture_active, 0) != 0; }

uint64_t Tamarind::gl::present_display_rate_epoch() { return s_display_rate_epoch.load(); }

void Tamarind::gl::present_display_aspect(int* num, int* den) {
    *num = s_aspect_num;
    *den = s_aspect_den;
}

void Tamarind::gl::present_display_draw(unsigned tex, int sx, int sy, int sw, int sh, bool smooth, const int box[4],
                                        int scale, int W, int H) {
    const Box b{box[0], box[1], box[2], box[3]};
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    pgpu_core_reset_caps();
    CapsOff caps;
    glViewport(0, 0, W, H);
    if (box_has_margin(b, W, H)) clear_window(W, H);
    present_bezel(W, H, b);
    present_target_quad(tex, 1024, 512, sx, sy, sw, sh, smooth, b, true, true, scale);
    if (s_hooks && s_hooks->hud_draw) s_hooks->hud_draw(W, H);
    // The menu provider draws on the thread that feeds it its input (see
    // draw_overlays); the tick runs on the render thread.
    if (s_hooks && s_hooks->overlay_draw && !rt_on_render_thread()) s_hooks->overlay_draw(W, H);
}

void Tamarind::gl::present_display_swap() {
    if (present_thread_on()) {
        gl_present_swap();
    } else {
        gl_window_swap();
    }
}
int Tamarind::gl::present_swap_interval() { return s_swap_interval; }
int Tamarind::gl::present_set_interval(int n) { return s_set_interval(n); }

// ---------------------------------------------------------------------------
// The core's calls.

void Tamarind::gl::present_context_ready() {
    pres_records_context_ready();
    s_loc_program = 0;
    s_cpu_w = s_cpu_h = s_osd_tw = s_osd_th = s_hold_tw = s_hold_th = 0;
    s_last_present_path = -1;
    s_force_present_remaining = 0;
    drop_held();
    s_burst_len = -1;  // the screenshot switches are read again for a new context
    s_burst.clear();
    s_burst_running = false;
    if (s_present_vsync_disabled) {
        s_set_interval(0);
    } else if (s_set_interval(s_swap_interval) != 0 && s_swap_interval < 0) {
        s_swap_interval = 1;
        s_set_interval(1);
    }
}

void Tamarind::gl::present_context_lost() {
    if (s_pair_shared_tex) glDeleteTextures(1, &s_pair_shared_tex);
    s_pair_shared_tex = 0;
    s_pair_shared_w = s_pair_shared_h = 0;
    pres_records_context_lost();
    post_chain_release();
    GLuint textures[] = {s_cpu_tex, s_hold_tex, s_bezel_tex, s_osd_tex, s_fmvhd_tex};
    for (GLuint t : textures) {
        if (t) glDeleteTextures(1, &t);
    }
    if (s_hold_fbo && present_gl.glDeleteFramebuffers) present_gl.glDeleteFramebuffers(1, &s_hold_fbo);
    s_cpu_tex = s_hold_tex = s_bezel_tex = s_osd_tex = s_hold_fbo = s_fmvhd_tex = 0;
    s_fmvhd_w = s_fmvhd_h = 0;
    // The movie replacement's workers and cache go with the renderer.
    gpu_fmv_hd_shutdown();
    s_cpu_w = s_cpu_h = s_osd_tw = s_osd_th = s_hold_tw = s_hold_th = 0;
    s_loc_program = 0;
    drop_held();
    s_last_present_path = -1;
}

PresentBook Tamarind::gl::present_book_save() {
    PresentBook b;
    b.forced_left = s_force_present_remaining;
    b.last_path = s_last_present_path;
    b.dx = s_last_dx;
    b.dy = s_last_dy;
    b.dw = s_last_dw;
    b.dh = s_last_dh;
    return b;
}

void Tamarind::gl::present_book_restore(const PresentBook& b) {
    s_force_present_remaining = b.forced_left;
    s_last_present_path = b.last_path;
    s_last_dx = b.dx;
    s_last_dy = b.dy;
    s_last_dw = b.dw;
    s_last_dh = b.dh;
}

int Tamarind::gl::stereo_present(int display_w, int display_h) {
    const StereoPairSlot* pair = stereo_current();
    if (!pair) return 0;
    const uint64_t now = s_presentation_present_cycle != ~0ull ? s_presentation_present_cycle : psx_get_cycle_count();
    const int mode = stereo_mode();
    const PresentCore c = present_core();
    const int logical = pair->logical_w ? pair->logical_w : display_w;
    if (!render_pass_stereo_pair_fresh(pair->guest_cycle, now, g_psx_vblank_cycles) || mode == 0 ||
        stereo_core_pass_active() || pair->w != display_w || pair->h != display_h ||
        pair->eye_w[0] != logical * stereo_core_scale() || stereo_core_availability(mode) != 0 || !c.context ||
        !present_gl.ok) {
        return 0;
    }
    int W = 0, H = 0;
    window_size(&W, &H);
    gl_perf_present_enter();
    // While a headset mirrors to the desktop, its mirror choice may show one
    // eye alone; otherwise both eyes stand side by side.
    const int mirror = xr_mirror_active() ? xr_mirror_mode() : 0;
    const PairLayout layout =
        pair_layout(mode, pair->logical_w, display_w, mirror, s_aspect_num, s_aspect_den, pair->eye_w, pair->eye_h);
    const Box canvas = canvas_box(W, H, layout.aw, layout.ah);
    CapsOff caps;
    clear_window(W, H);
    const bool both = layout.eyes == 3;
    const Box halves[2] = {{canvas.x, canvas.y, canvas.w / 2, canvas.h},
                           {canvas.x + canvas.w / 2, canvas.y, canvas.w - canvas.w / 2, canvas.h}};
    for (int e = 0; e < 2; ++e) {
        if (!(layout.eyes & (1 << e))) continue;
        present_target_quad(pair->tex[e], pair->eye_w[e], pair->eye_h[e], 0, 0, pair->eye_w[e], pair->eye_h[e], false,
                            both ? halves[e] : canvas, true, true, 1);
    }
    finish_present(5, canvas, false, pair->x, pair->y, display_w, display_h);
    stereo_count_present();
    gl_perf_present_exit(0);
    clear_cells(pair->x, pair->y, display_w, display_h, false);
    return 1;
}

void Tamarind::gl::local_pair_present_shared(int* x, int* y, int* w, int* h) {
    if (stereo_mode() != 2 || stereo_core_pass_active() || !have_context() || !present_gl.ok) return;
    int W = 0, H = 0;
    window_size(&W, &H);
    if (W <= 0 || H <= 0 || *w <= 0 || *h <= 0 || *x < 0 || *y < 0 || *x + *w > W || *y + *h > H) return;
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!s_pair_shared_tex) glGenTextures(1, &s_pair_shared_tex);
    glBindTexture(GL_TEXTURE_2D, s_pair_shared_tex);
    if (s_pair_shared_w != *w || s_pair_shared_h != *h) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, *x, *y, *w, *h, 0);
        s_pair_shared_w = *w;
        s_pair_shared_h = *h;
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, *x, *y, *w, *h);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    CapsOff caps;
    clear_window(W, H);
    const Box canvas = canvas_box(W, H, 8, 3);
    const Box left{canvas.x, canvas.y, canvas.w / 2, canvas.h};
    const Box right{canvas.x + canvas.w / 2, canvas.y, canvas.w - canvas.w / 2, canvas.h};
    present_target_quad(s_pair_shared_tex, *w, *h, 0, 0, *w, *h, true, left, false, false, 1);
    present_target_quad(s_pair_shared_tex, *w, *h, 0, 0, *w, *h, true, right, false, false, 1);
    *x = canvas.x;
    *y = canvas.y;
    *w = canvas.w;
    *h = canvas.h;
}

void Tamarind::gl::present_exec(uint16_t kind, const void* payload, uint32_t bytes) {
    // Behind by two frames or more: every second record is shown.
    if (s_drop_rule.drop(rt_frames_ahead())) {
        ++s_rth_presents_stale;
        return;
    }
    PresentRecordHeader h;
    if (!present_record_read(payload, bytes, &h, &s_rth_ov)) return;
    const uint32_t* v = h.args;
    s_in_record = true;
    s_record_osd = s_rth_ov.osd_needs_present;
    s_record_cadence = static_cast<int>(v[7]);
    if (s_hooks && s_hooks->latency_replay_frame) s_hooks->latency_replay_frame(static_cast<int64_t>(h.latency_frame));
    s_presentation_present_cycle = h.cycle;
    std::memcpy(s_geometry_replay_timing, h.timing, sizeof h.timing);
    gpu_fmv_hd_reset_tracking();
    if (kind == 31) {
        present_vram_impl(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]));
    } else {
        present_wide_fbo_impl(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                              static_cast<int>(v[3]));
    }
    s_presentation_present_cycle = ~0ull;
    std::memset(s_geometry_replay_timing, 0, sizeof s_geometry_replay_timing);
    if (s_hooks && s_hooks->latency_replay_frame) s_hooks->latency_replay_frame(-1);
    s_rth_ov = OverlaySnapshot{};
    s_in_record = false;    present_scale_after();
}

void Tamarind::gl::present_record_totals(uint64_t* written, uint64_t* dropped) {
    if (written) *written = s_rth_presents.load();
    if (dropped) *dropped = s_rth_presents_stale.load();
}

// A high-definition movie frame in place of the CPU image, boxed at its own
// proportions.
void present_fmv_hd(const FmvHdFrame& hd, int W, int H) {
    const int w = static_cast<int>(hd.width), h = static_cast<int>(hd.height);
    clear_window(W, H);
    const Box box = display_box(W, H, w, h, false);
    present_gl.glActiveTexture(GL_TEXTURE0);
    if (!s_fmvhd_tex) glGenTextures(1, &s_fmvhd_tex);
    glBindTexture(GL_TEXTURE_2D, s_fmvhd_tex);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (s_fmvhd_w != w || s_fmvhd_h != h) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, hd.pixels);
        s_fmvhd_w = w;
        s_fmvhd_h = h;
        s_fmvhd_serial = hd.serial;
    } else if (hd.serial != s_fmvhd_serial) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, hd.pixels);
        s_fmvhd_serial = hd.serial;
    }
    set_filter(s_fmvhd_tex, true);
    if (use_program()) {
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(box.x, box.y, box.w, box.h);
        present_gl.glUniform1f(s_loc.gamma, s_gamma);
        present_gl.glUniform1i(s_loc.sharp, 0);
        present_set_scanline(static_cast<float>(h), h, box.h);
        const float dx = 0.5f / static_cast<float>(w), dy = 0.5f / static_cast<float>(h);
        present_gl.glUniform4f(s_loc.uv_rect, dx, dy, 1.0f - dx, 1.0f - dy);
        glBindTexture(GL_TEXTURE_2D, s_fmvhd_tex);
        draw_triangle();
    }
    finish_image_present(box, w, h);
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void gl_renderer_set_present_hooks(const GlPresentHooks* hooks) {
    s_hooks = hooks;
    pres_records_set_hooks(hooks);
}

void gl_renderer_present_vram(int x, int y, int w, int h, uint8_t smooth, int force_4_3) {
    if (!have_context()) return;
    gpu_fmv_hd_reset_tracking();
    present_vram_impl(x, y, w, h, smooth, force_4_3);
    present_scale_after();
}

int gl_renderer_present_wide_fbo(int base_x, int y, int h, uint8_t smooth) {
    if (!have_context()) return 0;
    gpu_fmv_hd_reset_tracking();
    const int shown = present_wide_fbo_impl(base_x, y, h, smooth);
    present_scale_after();
    return shown;
}

void gl_renderer_present(const uint32_t* pixels, int w, int h, uint8_t smooth, int force_4_3, int visible_w,
                         uint64_t cycle, uint64_t frame, uint32_t movie_epoch, uint32_t stream_generation,
                         int stream_start_lba, int delivered_lba, uint32_t decode_count) {
    if (!have_context()) return;
    take("present");
    // A negative size, or no image of a real size, has no picture to read;
    // an image of no columns or no lines presents an empty (black) one.
    if (!present_gl.ok || w < 0 || h < 0 || (!pixels && w > 0 && h > 0)) return;
    int W = 0, H = 0;
    window_size(&W, &H);
    CapsOff caps;
    if (s_present_depth24) {
        const FmvTimeline tl{cycle,
                             frame,
                             movie_epoch,
                             stream_generation,
                             stream_start_lba,
                             delivered_lba,
                             static_cast<int32_t>(decode_count)};
        FmvHdFrame hd{};
        if (gpu_fmv_hd_lookup(reinterpret_cast<const uint8_t*>(pixels), w, h, visible_w > 0 && visible_w < w ? visible_w : w,
                              &tl, &hd) &&
            hd.pixels && hd.width > 0 && hd.height > 0) {
            present_fmv_hd(hd, W, H);
            return;
        }
    } else {
        gpu_fmv_hd_reset_tracking();
    }
    clear_window(W, H);
    const Box box = cpu_image_box(display_box(W, H, s_aspect_num, s_aspect_den, force_4_3 != 0), w, h, visible_w);
    present_gl.glActiveTexture(GL_TEXTURE0);
    upload_bgra(&s_cpu_tex, &s_cpu_w, &s_cpu_h, pixels, w, h);
    const int mode = smooth ? s_fmv_filter - 1 : -1;
    set_filter(s_cpu_tex, mode >= 0);
    if (use_program()) {
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(box.x, box.y, box.w, box.h);
        present_gl.glUniform1f(s_loc.gamma, s_gamma);
        present_set_sharp(mode, w, h, box.w, box.h);
        present_set_scanline(static_cast<float>(h), h, box.h);
        const double u_end = visible_w > 0 && visible_w < w ? static_cast<double>(visible_w) / w : 1.0;
        const double dx = w > 0 && h > 0 ? 0.5 / w : 0.0, dy = w > 0 && h > 0 ? 0.5 / h : 0.0;
        present_gl.glUniform4f(s_loc.uv_rect, static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(u_end - dx),
                      static_cast<float>(1.0 - dy));
        if (s_fmv_chroma && s_present_depth24) {
            present_gl.glUniform1i(s_loc.chroma, 1);
            present_gl.glUniform2f(s_loc.tex_size, static_cast<float>(w), static_cast<float>(h));
            ++s_chroma_frames;
        }
        glBindTexture(GL_TEXTURE_2D, s_cpu_tex);
        draw_triangle();
    }
    finish_image_present(box, w, h);
}

void gl_renderer_present_blank(void) {
    gpu_fmv_hd_reset_tracking();
    if (!have_context()) return;
    take("present_blank");
    if (!present_gl.ok) return;
    int W = 0, H = 0;
    window_size(&W, &H);
    CapsOff caps;
    clear_window(W, H);
    finish_present(3, Box{0, 0, W, H}, false, 0, 0, 0, 0);
}

int gl_renderer_present_hold_last(void) {
    if (!have_context()) return 0;
    take("present_hold_last");
    int W = 0, H = 0;
    window_size(&W, &H);
    if (!present_gl.ok || s_hold_kind == 0 || W <= 0 || H <= 0) return 0;
    CapsOff caps;
    clear_window(W, H);
    const Box box = held_box(s_hold_tw, s_hold_th, W, H);
    present_target_quad(s_hold_tex, s_hold_tw, s_hold_th, 0, 0, s_hold_tw, s_hold_th, false, box, false, false, 1);
    Box shown = box;
    local_pair_present_shared(&shown.x, &shown.y, &shown.w, &shown.h);
    gpu_timeline_note(6, 4, 0);
    latency_mark(2);
    gl_swap_with_osd();
    latency_mark(3);
    ++s_probe_swap;
    return 1;
}

int gl_renderer_set_bezel(const uint8_t* rgba, int w, int h) {
    take("set_bezel");
    const PresentCore c = present_core();
    if (!c.context || !c.raster_ok) return 0;
    if (s_bezel_tex) glDeleteTextures(1, &s_bezel_tex);
    s_bezel_tex = 0;
    if (!rgba || w <= 0 || h <= 0) return 1;
    glGenTextures(1, &s_bezel_tex);
    set_filter(s_bezel_tex, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return 1;
}

int gl_renderer_has_bezel(void) { return s_bezel_tex ? 1 : 0; }

void gl_renderer_set_display_aspect(int num, int den) {
    take("set_display_aspect");
    if (num <= 0 || den <= 0) {
        num = 4;
        den = 3;
    }
    s_aspect_num = num;
    s_aspect_den = den;
}

int gl_renderer_fit_wide_aspect(int native_w, int* num, int* den) {
    const PresentCore c = present_core();
    if (!c.raster_ok) return 0;
    return fit_wide_aspect(native_w, c.max_dim, std::max({c.out_scale, c.alloc_scale, 1}), num, den) ? 1 : 0;
}

void gl_renderer_invalidate_present(void) {
    take("invalidate_present");
    forget_last(8);
    stereo_invalidate();
}

void gl_renderer_last_present_box(int box[4]) {
    box[0] = s_last_box.x;
    box[1] = s_last_box.y;
    box[2] = s_last_box.w;
    box[3] = s_last_box.h;
}

void gl_renderer_present_probe_reset(void) {
    take("present_probe_reset");
    s_probe_skip = s_probe_swap = 0;
    present_dirty_marks(true);
}

void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swaps, uint64_t* dirty_marks, int* forced_left) {
    take("present_probe_take");
    if (skipped) {
        *skipped = s_probe_skip;
        s_probe_skip = 0;
    }
    if (swaps) {
        *swaps = s_probe_swap;
        s_probe_swap = 0;
    }
    if (dirty_marks) *dirty_marks = present_dirty_marks(true);
    if (forced_left) *forced_left = s_force_present_remaining;
}

uint64_t gl_renderer_present_skips_total(void) {
    take("present_skips_total");
    return s_skips_total;
}

int gl_renderer_present_rect_dirty(int x, int y, int w, int h) {
    take("present_rect_dirty");
    if (!present_core().raster_ok || w <= 0 || h <= 0) return 0;
    return cells_dirty(x, y, w, h, false) ? 1 : 0;
}

// Swap interval and the slow-swap fallback.

void gl_renderer_set_swap_interval(int n) {
    take("set_swap_interval");
    s_swap_interval = s_present_vsync_disabled ? 0 : n;
    present_thread_interval_changed();
    if (!have_context()) return;
    if (s_set_interval(s_swap_interval) != 0 && !s_present_vsync_disabled && n < 0) {
        s_set_interval(1);
        s_swap_interval = 1;
    }
}

int gl_renderer_get_swap_interval(void) {
    take("get_swap_interval");
    if (!have_context()) return -2;
    // The thread's context holds the interval; this one's is not swapped.
    if (present_thread_on()) return s_swap_interval;
    return SDL_GL_GetSwapInterval();
}

int psx_present_slow_count(void) { return static_cast<int>(s_present_slow_count.load()); }
int psx_present_note_slow(void) { return static_cast<int>(s_present_slow_count.fetch_add(1) + 1); }
int psx_present_vsync_disabled(void) { return s_present_vsync_disabled; }
void psx_present_disable_vsync(void) {
    s_present_vsync_disabled = 1;
    s_swap_interval = 0;
}
void psx_present_vsync_reset(void) {
    s_present_vsync_disabled = 0;
    s_present_slow_count.store(0);
}

uint64_t gl_renderer_swaps_total(void) { return s_swaps_total.load(); }

void gl_renderer_host_ledger(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* swap_ticks, uint64_t* e,
                             uint64_t* swaps) {
    uint64_t* out[6] = {a, b, c, swap_ticks, e, swaps};
    for (int i = 0; i < 6; ++i) {
        if (out[i]) *out[i] = s_dyn_ledger[i].load();
    }
}

void gl_renderer_native_surface_set(int enabled, double distance, double width, double units) {
    s_native_surface_enabled = enabled ? 1 : 0;
    s_native_surface_pending = 0;
    s_native_surface_distance = distance;
    s_native_surface_width = width;
    s_native_surface_units = units;
}

// The bridge's view of the native surface: the settings and the rectangle
// of the window picture the swap hands over.
void psx_openxr_native_surface_settings(PsxOpenxrNativeSurface* out) {
    if (!out) return;
    *out = PsxOpenxrNativeSurface{};
    out->enabled = static_cast<uint32_t>(s_native_surface_enabled);
    out->pending = static_cast<uint32_t>(s_native_surface_pending);
    out->distance = s_native_surface_distance;
    out->width = s_native_surface_width;
    out->units = s_native_surface_units;
    out->rect[0] = s_native_rect.x;
    out->rect[1] = s_native_rect.y;
    out->rect[2] = s_native_rect.w;
    out->rect[3] = s_native_rect.h;
}

void psx_openxr_native_surface_set_rect(int32_t x, int32_t y, int32_t w, int32_t h) { s_native_rect = Box{x, y, w, h}; }

void gl_renderer_test_swap_extra_ns(uint64_t ns) { s_test_swap_extra_ns = ns; }
void gl_renderer_test_swap_interval_setter(int (*set)(int)) { s_set_interval = set ? set : SDL_GL_SetSwapInterval; }

int gl_renderer_swap_timing_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    int timing = s_swap_timing.load();
    int n = std::snprintf(buf, static_cast<size_t>(size), "\"measured\":%d,\"gap_ms\":[", timing == 1 ? 1 : 0);
    for (int i = 0; i < 64 && n >= 0 && n < size; ++i) {
        n += std::snprintf(buf + n, static_cast<size_t>(size - n), "%s%llu", i ? "," : "",
                           static_cast<unsigned long long>(s_swap_gap_ms[i].load()));
    }
    if (n >= 0 && n < size) n += std::snprintf(buf + n, static_cast<size_t>(size - n), "]");
    return std::min(n, size - 1);
}

int gl_renderer_present_thread_json(char* buf, size_t size) {
    PtStats st{};
    pt_get_stats(&st);
    const double ns = 1e6;
    const int n = std::snprintf(
        buf, buf ? size : 0,
        "\"present_thread\":{\"active\":%d,\"slots\":%d,\"submits\":%llu,\"presents\":%llu,\"waits\":%llu,"
        "\"wait_ms\":%.3f,\"swap_ms_avg\":%.3f,\"swap_ms_max\":%.3f,\"queued_high\":%d,"
        "\"display_rate_armed\":%llu,\"display_rate_submitted\":%llu}",
        present_thread_on() ? 1 : 0, static_cast<int>(st.slots), static_cast<unsigned long long>(st.submits),
        static_cast<unsigned long long>(st.presents), static_cast<unsigned long long>(st.waits),
        static_cast<double>(st.wait_ns) / ns,
        st.presents ? static_cast<double>(st.present_ns_total) / static_cast<double>(st.presents) / ns : 0.0,
        static_cast<double>(st.longest_present_ns) / ns, static_cast<int>(st.queue_high_water),
        static_cast<unsigned long long>(s_display_rate_armed.load()),
        static_cast<unsigned long long>(psx_presentation_display_rate_submitted()));
    return n < 0 ? 0 : n;
}

void gl_renderer_frame_gen_counts(uint64_t* generated, uint64_t* real) {
    if (generated) *generated = 0;
    if (real) *real = s_swaps_total.load();
}

int gl_renderer_frame_gen_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const int n = std::snprintf(buf, static_cast<size_t>(size), "\"enabled\":0,\"active\":0,\"generated\":0,\"retired\":true");
    return n < 0 ? 0 : n;
}

void gl_renderer_invalidate_display_rate(void) { s_display_rate_epoch.fetch_add(1); }

void gl_renderer_set_display_rate_timing(uint64_t start_ns, uint64_t end_ns, uint64_t period_ns) {
    s_geometry_record_timing[0] = start_ns;
    s_geometry_record_timing[1] = end_ns;
    s_geometry_record_timing[2] = period_ns;
    s_geometry_record_timing[3] = s_display_rate_epoch.load();
}

void gl_renderer_display_rate_timing_pending(uint64_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = s_geometry_record_timing[i];
}

void gl_renderer_present_record_counts(uint64_t* written, uint64_t* dropped) {
    take("present_record_counts");
    Tamarind::gl::present_record_totals(written, dropped);
}

uint64_t gl_renderer_presentation_present_cycle(void) { return s_presentation_present_cycle; }

}  // extern "C"
