// The pair store of stereo and local pairs (gl_stereo.h): staging, current
// and parked slots, leases, presentation modes and the debug dump.
#include "runtime/gpu/gl/gl_stereo.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/gl/gl_stereo_internal.h"

using namespace Tamarind::gl;

namespace {

constexpr int kMaxDumps = 100;

StereoPairSlot s_slot[2];
StereoPairSlot s_parked;
int s_current = 0;  // the staging slot is the other one
bool s_valid = false;
int s_mode = 0;
bool s_wide_canvas = false;
std::atomic<uint32_t> s_canvas{0};
uint64_t s_lease = 0, s_next_lease = 1;
uint64_t s_presents = 0;
std::string s_dump_dir;
int s_dumps_left = 0;
GlStereoCapture s_captures[kMaxDumps];
uint32_t s_capture_count = 0;
GlStereoDumpWriter s_dump_writer = nullptr;
// The read-back pair's target.
unsigned s_rb_tex = 0, s_rb_fbo = 0;
int s_rb_w = 0, s_rb_h = 0;

StereoPairSlot& staging() { return s_slot[s_current ^ 1]; }

bool equal_eyes(const StereoPairSlot& s) {
    return s.staged == 3u && s.eye_w[0] == s.eye_w[1] && s.eye_h[0] == s.eye_h[1] && s.eye_w[0] > 0 && s.eye_h[0] > 0;
}

void set_canvas(uint32_t v) { s_canvas.exchange(v); }

void free_slot(StereoPairSlot& s) {
    for (int e = 0; e < 2; ++e) {
        if (s.fbo[e] && present_gl.glDeleteFramebuffers) present_gl.glDeleteFramebuffers(1, &s.fbo[e]);
        if (s.tex[e]) glDeleteTextures(1, &s.tex[e]);
    }
    s = StereoPairSlot{};
}

// One eye image as RGB bytes, top row first: an eye image holds VRAM lines
// in VRAM order (its first row is the picture's top line), as the surfaces do.
void read_eye_rgb(const StereoPairSlot& s, int eye, uint8_t* out) {
    const int w = s.eye_w[eye], h = s.eye_h[eye];
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo[eye]);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void stereo_dump(const StereoPairSlot& s) {
    const int w = s.eye_w[0], h = s.eye_h[0];
    const size_t eye_bytes = static_cast<size_t>(w) * h * 3;
    uint8_t* left = new (std::nothrow) uint8_t[eye_bytes * 2];
    uint8_t* sbs = new (std::nothrow) uint8_t[eye_bytes * 2];
    if (!left || !sbs) {
        delete[] left;
        delete[] sbs;
        return;
    }
    uint8_t* right = left + eye_bytes;
    read_eye_rgb(s, 0, left);
    read_eye_rgb(s, 1, right);
    const size_t row = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        std::memcpy(sbs + static_cast<size_t>(y) * row * 2, left + static_cast<size_t>(y) * row, row);
        std::memcpy(sbs + static_cast<size_t>(y) * row * 2 + row, right + static_cast<size_t>(y) * row, row);
    }
    if (s_dump_writer) {
        char name[64];
        const unsigned long long id = static_cast<unsigned long long>(s.pair_id);
        std::snprintf(name, sizeof name, "p%06llu_left.png", id);
        s_dump_writer(s_dump_dir.c_str(), name, left, w, h);
        std::snprintf(name, sizeof name, "p%06llu_right.png", id);
        s_dump_writer(s_dump_dir.c_str(), name, right, w, h);
        std::snprintf(name, sizeof name, "p%06llu_sbs.png", id);
        s_dump_writer(s_dump_dir.c_str(), name, sbs, w * 2, h);
    }
    delete[] left;
    delete[] sbs;
    if (s_capture_count < kMaxDumps) {
        GlStereoCapture& c = s_captures[s_capture_count++];
        c.pair_id = s.pair_id;
        c.guest_cycle = s.guest_cycle;
        c.width = static_cast<uint32_t>(w);
        c.height = static_cast<uint32_t>(h);
        std::memcpy(c.view, s.view, sizeof c.view);
    }
    --s_dumps_left;
}

// The staging slot becomes the one shown.
int publish_staging(uint64_t pair_id, uint64_t guest_cycle, const int32_t views[2][3]) {
    StereoPairSlot& s = staging();
    if (!equal_eyes(s)) return 0;
    s.pair_id = pair_id;
    s.guest_cycle = guest_cycle;
    if (views) {
        std::memcpy(s.view, views, sizeof s.view);
    } else {
        std::memset(s.view, 0, sizeof s.view);
    }
    s_parked.staged = 0;
    s_lease = 0;
    s_current ^= 1;
    s_valid = true;
    if (s_dumps_left > 0) stereo_dump(s_slot[s_current]);
    return 1;
}

}  // namespace

namespace Tamarind::gl {

StereoPairSlot& stereo_staging() { return staging(); }
const StereoPairSlot* stereo_current() { return s_valid ? &s_slot[s_current] : nullptr; }
int stereo_mode() { return s_mode; }
bool stereo_wide_canvas() { return s_wide_canvas; }
void stereo_count_present() { ++s_presents; }

void stereo_invalidate() {
    s_valid = false;
    s_slot[0].staged = s_slot[1].staged = 0;
    s_parked.staged = 0;
    s_lease = 0;
}

void stereo_release_all() {
    free_slot(s_slot[0]);
    free_slot(s_slot[1]);
    free_slot(s_parked);
    if (s_rb_fbo && present_gl.glDeleteFramebuffers) present_gl.glDeleteFramebuffers(1, &s_rb_fbo);
    if (s_rb_tex) glDeleteTextures(1, &s_rb_tex);
    s_rb_fbo = s_rb_tex = 0;
    s_rb_w = s_rb_h = 0;
    s_valid = false;
    s_lease = 0;
}

}  // namespace Tamarind::gl

extern "C" {

int gl_renderer_stereo_set_presentation(uint32_t mode) {
    present_take("stereo_set_presentation");
    if (mode > 1) return 0;
    if (s_wide_canvas) stereo_invalidate();
    s_wide_canvas = false;
    set_canvas(0);
    s_mode = static_cast<int>(mode);
    return 1;
}

int gl_renderer_local_pair_set_presentation(uint32_t v) {
    present_take("local_pair_set_presentation");
    if (v > 2) return 0;
    const int mode = v ? 2 : 0;
    const bool wide = v == 2;
    if (mode != s_mode || wide != s_wide_canvas) stereo_invalidate();
    s_mode = mode;
    s_wide_canvas = wide;
    set_canvas(v ? 1u : 0u);
    return 1;
}

uint32_t gl_renderer_local_pair_presentation_active(void) { return s_canvas.load(); }

uint32_t gl_renderer_stereo_reset(void) {
    present_take("stereo_reset");
    stereo_invalidate();
    s_mode = 0;
    s_wide_canvas = false;
    s_dumps_left = 0;
    s_capture_count = 0;
    s_presents = 0;
    return s_canvas.exchange(0);
}

void gl_renderer_stereo_stage_reset(void) {
    present_take("stereo_stage_reset");
    staging().staged = 0;
}

uint64_t gl_renderer_stereo_stage_park(void) {
    present_take("stereo_stage_park");
    if (!stereo_core_context() || stereo_core_pass_active() || s_lease != 0 || !equal_eyes(staging())) return 0;
    // The parked slot's old textures become the staging slot's, for reuse.
    std::swap(staging(), s_parked);
    staging().staged = 0;
    if (s_next_lease == 0) s_next_lease = 1;
    s_lease = s_next_lease++;
    return s_lease;
}

void gl_renderer_stereo_parked_cancel(uint64_t lease) {
    present_take("stereo_parked_cancel");
    if (lease == 0 || lease != s_lease) return;
    s_lease = 0;
    s_parked.staged = 0;
}

int gl_renderer_stereo_publish(uint64_t pair_id, uint64_t guest_cycle, const int32_t views[2][3]) {
    present_take("stereo_publish");
    return publish_staging(pair_id, guest_cycle, views);
}

int gl_renderer_stereo_parked_publish(uint64_t lease, uint64_t pair_id, uint64_t guest_cycle,
                                      const int32_t views[2][3]) {
    present_take("stereo_parked_publish");
    if (lease == 0 || lease != s_lease || !stereo_core_context() || stereo_core_pass_active()) return 0;
    if (s_parked.staged != 3u) return 0;
    const int S = stereo_core_scale();
    const int logical = s_parked.logical_w ? s_parked.logical_w : s_parked.w;
    if (s_parked.eye_w[0] != logical * S || s_parked.eye_h[0] != s_parked.h * S) return 0;
    s_lease = 0;
    std::swap(s_parked, staging());
    s_parked.staged = 0;
    return publish_staging(pair_id, guest_cycle, views);
}

int gl_renderer_stereo_stage_readback_pair(int w, int h, void* out) {
    present_take("capture_readback_pair");
    const StereoPairSlot& s = staging();
    if (w < 1 || w > 1024 || h < 1 || h > 512 || !out || s.staged != 3u || !present_gl.ok) return 0;
    GLint read_fbo = 0, draw_fbo = 0, tex = 0, align = 4, pack_buf = 0, row_len = 0, skip_px = 0, skip_rows = 0;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buf);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &row_len);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_px);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
    int ok = stereo_make_target(&s_rb_tex, &s_rb_fbo, &s_rb_w, &s_rb_h, w, 2 * h) ? 1 : 0;
    if (ok) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_FRAMEBUFFER_SRGB);
        present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_rb_fbo);
        for (int eye = 0; eye < 2; ++eye) {
            present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo[eye]);
            present_gl.glBlitFramebuffer(0, 0, s.eye_w[eye], s.eye_h[eye], 0, eye * h, w, eye * h + h,
                                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_rb_fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glReadPixels(0, 0, w, 2 * h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    }
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buf));
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    glPixelStorei(GL_PACK_ROW_LENGTH, row_len);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skip_px);
    glPixelStorei(GL_PACK_SKIP_ROWS, skip_rows);
    return ok;
}

void gl_renderer_stereo_diag(GlStereoPublished* out) {
    present_take("stereo_diag");
    if (!out) return;
    const StereoPairSlot& c = s_slot[s_current];
    *out = GlStereoPublished{};
    out->pair_id = c.pair_id;
    out->guest_cycle = c.guest_cycle;
    out->presents = s_presents;
    out->valid = s_valid ? 1u : 0u;
    out->staged_mask = staging().staged;
    out->mode = static_cast<uint32_t>(s_mode);
    out->width = c.eye_w[0];
    out->height = c.eye_h[0];
}

void gl_renderer_stereo_set_dump_writer(GlStereoDumpWriter writer) { s_dump_writer = writer; }

void gl_renderer_stereo_dump_arm(const char* folder, int count) {
    present_take("stereo_dump_arm");
    if (!folder || !*folder || count <= 0 || std::strlen(folder) > 399) {
        s_dumps_left = 0;
        return;
    }
    s_dump_dir = folder;
    s_capture_count = 0;
    s_dumps_left = std::min(count, kMaxDumps);
}

uint32_t gl_renderer_stereo_capture_records(GlStereoCapture* out, uint32_t max) {
    present_take("stereo_capture_records");
    const uint32_t n = out ? std::min(max, s_capture_count) : 0;
    for (uint32_t i = 0; i < n; ++i) out[i] = s_captures[i];
    return n;
}

int stereo_pair_current(uint64_t* pair_id, uint64_t* guest_cycle) {
    const Tamarind::gl::StereoPairSlot* pair = Tamarind::gl::stereo_current();
    if (pair_id) *pair_id = pair ? pair->pair_id : 0;
    if (guest_cycle) *guest_cycle = pair ? pair->guest_cycle : 0;
    return pair ? 1 : 0;
}

uint32_t stereo_pair_eye(uint32_t eye, uint32_t* framebuffer, int* width, int* height) {
    const Tamarind::gl::StereoPairSlot* pair = Tamarind::gl::stereo_current();
    const bool ok = pair && eye < 2 && pair->tex[eye] != 0;
    if (framebuffer) *framebuffer = ok ? pair->fbo[eye] : 0;
    if (width) *width = ok ? pair->eye_w[eye] : 0;
    if (height) *height = ok ? pair->eye_h[eye] : 0;
    return ok ? pair->tex[eye] : 0;
}

}  // extern "C"
