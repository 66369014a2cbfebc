// The OpenGL side of the present thread: the renderer draws each finished
// frame into one of 2 to 4 slot framebuffers (binding framebuffer 0 lands on
// the current slot while the thread runs), fences it and hands it over; the
// present thread, on a second context sharing objects with the renderer's,
// blits the slot to the window and makes the blocking swap there, so the
// render thread never waits in the driver.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/present/present_thread.h"

using namespace Tamarind::gl;

namespace {

PFNGLBINDFRAMEBUFFERPROC s_raw_bind = nullptr;

int s_pt_want = 0, s_pt_slots = 3;
std::atomic<int> s_pt_on{0};
SDL_GLContext s_pt_ctx = nullptr;
SDL_Window* s_pt_win = nullptr;
// While the thread owns the window, the renderer's context is current on this
// hidden one: two contexts drawing to one window race in some drivers when it
// is resized (the software driver frees a back buffer the other still fills).
SDL_Window* s_pt_quiet = nullptr;
GLenum s_pt_format = GL_RGBA8;

// Slots, owned by the producer; the present thread reads a slot's objects
// only while the slot is queued to it (the service's lock orders both).
struct Slot {
    GLuint fbo = 0, tex = 0, rb = 0;
    int w = 0, h = 0;
    int gen = 0;
};
Slot s_slots[4];

// The present thread's own framebuffers (framebuffers are not shared
// between contexts), with the slot generation each was attached for.
GLuint s_ptp_fbo[4] = {};
int s_ptp_gen[4] = {};

std::atomic<int> s_pt_interval_gen{0};
int s_ptp_interval_gen = -1;

bool sync_ready() {
    return present_gl.glFenceSync && present_gl.glWaitSync && present_gl.glDeleteSync && present_gl.glGenRenderbuffers &&
           present_gl.glDeleteRenderbuffers && present_gl.glBindRenderbuffer && present_gl.glRenderbufferStorage &&
           present_gl.glCheckFramebufferStatus && present_gl.glGenFramebuffers && present_gl.glDeleteFramebuffers &&
           present_gl.glFramebufferTexture2D && present_gl.glFramebufferRenderbuffer && present_gl.glBlitFramebuffer;
}

void drawable_size(SDL_Window* win, int* W, int* H) {
    *W = *H = 0;
    if (win) SDL_GetWindowSizeInPixels(win, W, H);
}

void delete_slot(Slot& s) {
    if (s.fbo) present_gl.glDeleteFramebuffers(1, &s.fbo);
    if (s.rb) present_gl.glDeleteRenderbuffers(1, &s.rb);
    if (s.tex) glDeleteTextures(1, &s.tex);
    s.fbo = s.rb = s.tex = 0;
}

GLuint pt_target_fbo() {
    if (!s_pt_on.load()) return 0;
    const int i = pt_current();
    if (i < 0 || i >= 4) return 0;
    Slot& s = s_slots[i];
    int W = 0, H = 0;
    drawable_size(s_pt_win, &W, &H);
    W = std::max(W, 1);
    H = std::max(H, 1);
    if (s.fbo && s.w == W && s.h == H) return s.fbo;

    GLint tex = 0, rb = 0, draw = 0, read = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const GLuint old = s.fbo;
    delete_slot(s);
    glGenTextures(1, &s.tex);
    glBindTexture(GL_TEXTURE_2D, s.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(s_pt_format), W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    present_gl.glGenRenderbuffers(1, &s.rb);
    present_gl.glBindRenderbuffer(GL_RENDERBUFFER, s.rb);
    present_gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    present_gl.glGenFramebuffers(1, &s.fbo);
    s_raw_bind(GL_FRAMEBUFFER, s.fbo);
    present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
    present_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.rb);
    if (present_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::printf("tamarind: present thread: slot FBO incomplete\n");
        std::fflush(stdout);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    present_gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rb));
    // A binding that named the old slot names the new one.
    const auto keep = [&](GLint b) { return b != 0 && static_cast<GLuint>(b) == old ? s.fbo : static_cast<GLuint>(b); };
    s_raw_bind(GL_DRAW_FRAMEBUFFER, keep(draw));
    s_raw_bind(GL_READ_FRAMEBUFFER, keep(read));
    s.w = W;
    s.h = H;
    ++s.gen;
    return s.fbo;
}

void APIENTRY gl_bind_fb_redirect(GLenum target, GLuint fbo) {
    if (fbo == 0 && s_pt_on.load()) fbo = pt_target_fbo();
    s_raw_bind(target, fbo);
}

bool names_slot(GLint binding) {
    if (binding == 0) return false;
    for (const Slot& s : s_slots) {
        if (s.fbo && static_cast<GLuint>(binding) == s.fbo) return true;
    }
    return false;
}

// Present-thread callbacks.

int pt_cb_ctx(void*, int on) {
    if (on) {
        if (SDL_GL_MakeCurrent(s_pt_win, s_pt_ctx) != 0) return 0;
        s_ptp_interval_gen = -1;
        return 1;
    }
    for (int i = 0; i < 4; ++i) {
        if (s_ptp_fbo[i]) present_gl.glDeleteFramebuffers(1, &s_ptp_fbo[i]);
        s_ptp_fbo[i] = 0;
        s_ptp_gen[i] = 0;
    }
    glFinish();
    SDL_GL_MakeCurrent(s_pt_win, nullptr);
    // SDL frees the current context's thread data only for threads it made.
    SDL_TLSCleanup();
    return 1;
}

uint64_t pt_cb_present(void*, int slot, uint64_t fence) {
    const int gen = s_pt_interval_gen.load();
    if (gen != s_ptp_interval_gen) {
        s_ptp_interval_gen = gen;
        const int n = psx_present_vsync_disabled() ? 0 : present_swap_interval();
        if (present_set_interval(n) != 0 && n < 0) present_set_interval(1);
    }
    if (fence) {
        GLsync f = reinterpret_cast<GLsync>(static_cast<uintptr_t>(fence));
        present_gl.glWaitSync(f, 0, GL_TIMEOUT_IGNORED);
        present_gl.glDeleteSync(f);
    }
    const Slot& s = s_slots[slot];
    if (!s_ptp_fbo[slot]) present_gl.glGenFramebuffers(1, &s_ptp_fbo[slot]);
    s_raw_bind(GL_READ_FRAMEBUFFER, s_ptp_fbo[slot]);
    if (s_ptp_gen[slot] != s.gen) {
        present_gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
        s_ptp_gen[slot] = s.gen;
    }
    s_raw_bind(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    int W = 0, H = 0;
    drawable_size(s_pt_win, &W, &H);
    if (s.w == W && s.h == H) {
        present_gl.glBlitFramebuffer(0, 0, s.w, s.h, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        present_gl.glBlitFramebuffer(0, 0, s.w, s.h, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    GLsync done = present_gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    present_window_swap();
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(done));
}

void pt_cb_dispose(void*, uint64_t fence) {
    if (fence) present_gl.glDeleteSync(reinterpret_cast<GLsync>(static_cast<uintptr_t>(fence)));
}

}  // namespace

PFNGLBINDFRAMEBUFFERPROC Tamarind::gl::present_binder(PFNGLBINDFRAMEBUFFERPROC raw) {
    s_raw_bind = raw;
    return raw ? gl_bind_fb_redirect : nullptr;
}

bool Tamarind::gl::present_thread_on() { return s_pt_on.load() != 0; }

bool Tamarind::gl::present_thread_begin() {
    if (s_pt_on.load() || !s_pt_want) return false;
    const PresentCore core = present_core();
    if (!core.window || !core.context) return false;
    if (!present_gl.ok || !sync_ready() || !s_raw_bind) {
        std::fprintf(stderr, "tamarind: present thread: no sync objects; swaps stay on the render thread\n");
        return false;
    }
    int alpha = 0;
    s_pt_format = SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha) == 0 && alpha == 0 ? GL_RGB8 : GL_RGBA8;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    s_pt_ctx = SDL_GL_CreateContext(core.window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!s_pt_ctx) {
        SDL_GL_MakeCurrent(core.window, static_cast<SDL_GLContext>(core.context));
        std::fprintf(stderr, "tamarind: present thread: shared context failed (%s); swaps stay on the render thread\n",
                     SDL_GetError());
        return false;
    }
    // Creating a context makes it current; the renderer's goes back, onto its
    // own drawable when one can be made (same attributes, so same format).
    s_pt_quiet = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (s_pt_quiet && SDL_GL_MakeCurrent(s_pt_quiet, static_cast<SDL_GLContext>(core.context)) != 0) {
        SDL_DestroyWindow(s_pt_quiet);
        s_pt_quiet = nullptr;
    }
    if (!s_pt_quiet) SDL_GL_MakeCurrent(core.window, static_cast<SDL_GLContext>(core.context));
    s_pt_win = core.window;
    for (Slot& s : s_slots) s = Slot{};
    PtConfig cfg{};
    cfg.slots = s_pt_slots;
    cfg.make_current = pt_cb_ctx;
    cfg.present = pt_cb_present;
    cfg.dispose = pt_cb_dispose;
    if (!pt_start(&cfg)) {
        SDL_GL_DeleteContext(s_pt_ctx);
        s_pt_ctx = nullptr;
        SDL_GL_MakeCurrent(core.window, static_cast<SDL_GLContext>(core.context));
        if (s_pt_quiet) SDL_DestroyWindow(s_pt_quiet);
        s_pt_quiet = nullptr;
        std::fprintf(stderr, "tamarind: present thread: start failed; swaps stay on the render thread\n");
        return false;
    }
    s_pt_on.store(1);
    std::fprintf(stderr, "tamarind: present thread on (%d slots)\n", s_pt_slots);
    return true;
}

void Tamarind::gl::pt_end() {
    if (!s_pt_on.load()) return;
    glFlush();
    pt_stop();
    s_pt_on.store(0);
    for (Slot& s : s_slots) {
        delete_slot(s);
        s = Slot{};
    }
    if (s_pt_ctx) SDL_GL_DeleteContext(s_pt_ctx);
    s_pt_ctx = nullptr;
    const PresentCore core = present_core();
    if (core.window && core.context) SDL_GL_MakeCurrent(core.window, static_cast<SDL_GLContext>(core.context));
    if (s_pt_quiet) SDL_DestroyWindow(s_pt_quiet);
    s_pt_quiet = nullptr;
    if (s_raw_bind) s_raw_bind(GL_FRAMEBUFFER, 0);
}

SDL_Window* Tamarind::gl::present_thread_renderer_window() { return s_pt_on.load() ? s_pt_quiet : nullptr; }

void Tamarind::gl::gl_present_swap() {
    pt_target_fbo();
    GLsync f = present_gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    uint64_t back = 0;
    pt_submit(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f)), &back, nullptr);
    if (back) {
        GLsync b = reinterpret_cast<GLsync>(static_cast<uintptr_t>(back));
        present_gl.glWaitSync(b, 0, GL_TIMEOUT_IGNORED);
        present_gl.glDeleteSync(b);
    }
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (names_slot(draw)) gl_bind_fb_redirect(GL_DRAW_FRAMEBUFFER, 0);
    if (names_slot(read)) gl_bind_fb_redirect(GL_READ_FRAMEBUFFER, 0);
}

void Tamarind::gl::present_thread_interval_changed() { s_pt_interval_gen.fetch_add(1); }

extern "C" {

void gl_renderer_set_present_thread(int wanted, int slots) {
    s_pt_want = wanted ? 1 : 0;
    s_pt_slots = std::clamp(slots, 2, 4);
}

int gl_renderer_present_thread_active(void) { return s_pt_on.load(); }

}  // extern "C"
