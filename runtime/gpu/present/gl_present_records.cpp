// Presentation records and GPU timing of presents on the OpenGL context:
// the ring entry of every drawn picture (with window and surface probes
// when asked for), the timer queries of the scene and the present, the
// mirror draws' timestamp pairs, and the diagnostics that read them back.
#include "runtime/gpu/present/gl_present_records.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/present/present_records.h"
#include "runtime/gpu/gl/render_thread.h"

using namespace Tamarind::gl;

namespace {

PresRing s_pres_ring;
PerfRing s_pf_ring;
PerfFrames s_pf_frames;
int s_probe = -1;
const GlPresentHooks* s_hooks = nullptr;

bool probing() {
    if (s_probe < 0) {
        const char* v = psx_switch(PSX_SW_GL_PRESENT_PROBE);
        s_probe = v && v[0] == '1' ? 1 : 0;
    }
    return s_probe == 1;
}

uint16_t u16(int v) { return static_cast<uint16_t>(v); }

// The timer queries of the four buffers; mirror timestamp queries are made
// for a buffer when its first pair begins.
class GlPerfQueries final : public PerfQueries {
public:
    bool on = false;
    GLuint scene[4] = {}, present[4] = {};
    std::vector<GLuint> mirror[4];

    void create() {
        destroy();
        if (!present_gl.timers) return;
        const char* trace = psx_switch(PSX_SW_FRAME_TRACE);
        const char* perf = psx_switch(PSX_SW_GL_PERF);
        if (!trace || !*trace || trace[0] == '0' || (perf && perf[0] == '0')) return;
        present_gl.glGenQueries(4, scene);
        present_gl.glGenQueries(4, present);
        on = true;
    }
    void destroy() {
        if (on && present_gl.timers) {
            present_gl.glDeleteQueries(4, scene);
            present_gl.glDeleteQueries(4, present);
            for (auto& m : mirror) {
                if (!m.empty()) present_gl.glDeleteQueries(static_cast<GLsizei>(m.size()), m.data());
            }
        }
        for (auto& m : mirror) m.clear();
        std::memset(scene, 0, sizeof scene);
        std::memset(present, 0, sizeof present);
        on = false;
    }
    void scene_begin(int b) override { present_gl.glBeginQuery(GL_TIME_ELAPSED, scene[b]); }
    void scene_end(int) override { present_gl.glEndQuery(GL_TIME_ELAPSED); }
    void present_begin(int b) override { present_gl.glBeginQuery(GL_TIME_ELAPSED, present[b]); }
    void present_end(int) override { present_gl.glEndQuery(GL_TIME_ELAPSED); }
    uint64_t scene_ns(int b) override { return result(scene[b]); }
    uint64_t present_ns(int b) override { return result(present[b]); }
    uint64_t mirror_ns(int b, int pairs) override {
        uint64_t sum = 0;
        const std::vector<GLuint>& m = mirror[b];
        for (int i = 0; i < pairs && static_cast<size_t>(2 * i + 1) < m.size(); ++i) {
            const uint64_t t0 = result(m[2 * i]), t1 = result(m[2 * i + 1]);
            if (t1 > t0) sum += t1 - t0;
        }
        return sum;
    }
    GLuint mirror_query(int b, int index) {
        std::vector<GLuint>& m = mirror[b];
        if (m.empty()) {
            m.resize(2 * PerfFrames::kMirrorPairs);
            present_gl.glGenQueries(static_cast<GLsizei>(m.size()), m.data());
        }
        return m[static_cast<size_t>(index)];
    }

private:
    static uint64_t result(GLuint q) {
        GLuint64 v = 0;
        if (q) present_gl.glGetQueryObjectui64v(q, GL_QUERY_RESULT, &v);
        return v;
    }
};

GlPerfQueries s_pf_q;
int s_mirror_open_b = -1, s_mirror_open_i = -1;

// With the render thread measuring its own frames, the timer queries are
// its own: one time-elapsed query can run at a time.
bool timing_on() { return s_pf_q.on && !render_thread_owns_gpu_timing(); }

uint64_t ticks() { return SDL_GetPerformanceCounter(); }

}  // namespace

void Tamarind::gl::pres_records_context_ready() {
    s_probe = -1;  // read again for a new context
    s_pf_frames.reset();
    s_pf_ring.reset();
    s_pf_q.create();
    s_mirror_open_b = s_mirror_open_i = -1;
}

void Tamarind::gl::pres_records_context_lost() {
    // A scene query may still be open.
    if (s_pf_q.on && s_pf_frames.count() > 0) present_gl.glEndQuery(GL_TIME_ELAPSED);
    s_pf_q.destroy();
    s_pf_frames.reset();
}

void Tamarind::gl::pres_records_set_hooks(const GlPresentHooks* hooks) { s_hooks = hooks; }

void Tamarind::gl::pres_record(int kind, int x, int y, int w, int h, const Box& drawn, const Box& box) {
    if (s_hooks && s_hooks->telemetry_compose) {
        int W = 0, H = 0;
        if (SDL_Window* win = present_core().window) SDL_GetWindowSizeInPixels(win, &W, &H);
        s_hooks->telemetry_compose(2, present_core().out_scale, w, h, W, H, drawn.w, drawn.h);
    }
    PresEntry e;
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.ms = SDL_GetTicks();
    e.kind = static_cast<uint8_t>(kind);
    const int r[8] = {x, y, w, h, box.x, box.y, box.w, box.h};
    for (int i = 0; i < 8; ++i) e.rect[i] = u16(r[i]);
    if (probing() && present_core().context) {
        e.gl_error = static_cast<uint16_t>(glGetError());
        uint8_t px[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (box.w > 0 && box.h > 0) {
            present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadPixels(box.x + box.w / 2, box.y + box.h / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
            std::memcpy(e.win_rgb, px, 3);
        }
        if (kind == 0 && w > 0 && h > 0) {
            const PresentSource src = present_source(x, w);
            const int s = present_core().live_scale;
            if (src.fbo) {
                present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
                glReadPixels((x - src.col0 + w / 2) * s, (y + h / 2) * s, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
                std::memcpy(e.vram_rgb, px, 3);
                e.vram_taken = 1;
            }
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    s_pres_ring.push(e);
}

void Tamarind::gl::gl_perf_present_enter() {
    const bool timed = timing_on();
    const RendererFrameWork frame = renderer_present_step(timed);
    if (!rt_on_render_thread()) psx_ws_dbg_gate_frame_snapshot();
    if (!timed) return;
    PerfWork work;
    work.primitives = frame.primitives;
    work.flush_ms = frame.flush_ms;
    work.wide_ms = frame.wide_ms;
    work.batches = frame.batches;
    work.wide_sets = frame.wide_sets;
    work.fbo_creations = frame.fbo_creations;
    s_pf_frames.enter(s_pf_q, ticks(), SDL_GetPerformanceFrequency(), work);
}

void Tamarind::gl::gl_perf_end_open_query() {
    if (s_pf_q.on) s_pf_frames.end_scene(s_pf_q);
}

void Tamarind::gl::gl_perf_present_exit(int wide) {
    if (!timing_on()) return;
    s_pf_frames.exit(s_pf_q, s_pf_ring, ticks(), SDL_GetPerformanceFrequency(), wide, s_frame_count);
}

bool Tamarind::gl::gl_perf_mirror_begin() {
    if (!timing_on() || s_mirror_open_b >= 0) return false;
    int b = 0, i = 0;
    if (!s_pf_frames.mirror_begin(&b, &i)) return false;
    present_gl.glQueryCounter(s_pf_q.mirror_query(b, 2 * i), GL_TIMESTAMP);
    s_mirror_open_b = b;
    s_mirror_open_i = i;
    return true;
}

void Tamarind::gl::gl_perf_mirror_end() {
    if (!timing_on() || s_mirror_open_b < 0) return;
    present_gl.glQueryCounter(s_pf_q.mirror_query(s_mirror_open_b, 2 * s_mirror_open_i + 1), GL_TIMESTAMP);
    s_mirror_open_b = s_mirror_open_i = -1;
}

extern "C" {

uint64_t gl_renderer_pres_total(void) {
    present_take("pres_total");
    return s_pres_ring.total();
}

int gl_renderer_pres_get(uint64_t n, uint8_t out[36]) {
    present_take("pres_get");
    PresEntry e;
    if (!s_pres_ring.get(n, &e)) return 0;
    if (out) std::memcpy(out, &e, sizeof e);
    return 1;
}

int gl_renderer_perf_aggregate(int filter, double out[18]) {
    present_take("perf_aggregate");
    double local[18];
    double* o = out ? out : local;
    if (!timing_on()) {
        std::fill(o, o + 18, 0.0);
        return 0;
    }
    return s_pf_ring.aggregate(filter, o);
}

int gl_renderer_perf_latest_gpu(double* scene_ms, double* present_ms, int64_t* frames_ago) {
    present_take("perf_latest_gpu");
    if (!timing_on()) return 0;
    return s_pf_ring.latest_gpu(s_frame_count, scene_ms, present_ms, frames_ago) ? 1 : 0;
}

}  // extern "C"
