// Between the OpenGL renderer core and its presenter (gl_present.cpp): what
// the core lends the presenter of its surfaces, dirty cells and render
// thread, and what it calls of the presenter.
#pragma once

#include <SDL2/SDL_opengl.h>

#include <cstdint>

struct SDL_Window;
struct GlPresentHooks;

namespace Tamarind::gl {

// The entry points beyond OpenGL 1.1 the presenter and the chain runner
// use, as the core loaded them.
#define PRESENT_GL_PROCS(X)                                            \
    X(PFNGLCREATESHADERPROC, glCreateShader)                           \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                           \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                             \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                           \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                         \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                             \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                           \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                         \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                               \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)               \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                 \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                                 \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                 \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                 \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                 \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                 \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                 \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                     \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                         \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)           \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)     \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                     \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                 \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)         \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)

// The timer queries of present timing; a driver may lack them.
#define PRESENT_GL_TIMER_PROCS(X)                          \
    X(PFNGLGENQUERIESPROC, glGenQueries)                   \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)             \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                   \
    X(PFNGLENDQUERYPROC, glEndQuery)                       \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v) \
    X(PFNGLQUERYCOUNTERPROC, glQueryCounter)

// What the present thread needs beyond the first set: fences, slot
// renderbuffers and the completeness check.
#define PRESENT_GL_THREAD_PROCS(X)                                 \
    X(PFNGLFENCESYNCPROC, glFenceSync)                             \
    X(PFNGLWAITSYNCPROC, glWaitSync)                               \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)               \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)         \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)               \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)

// Vertex arrays, buffers and the blend colour, for the presentation
// provider and the headset copies that draw geometry of their own.
#define PRESENT_GL_GEOMETRY_PROCS(X)                               \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
    X(PFNGLBUFFERDATAPROC, glBufferData)                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLBLENDCOLORPROC, glBlendColor)

struct PresentGl {
#define PRESENT_GL_MEMBER(type, name) type name = nullptr;
    PRESENT_GL_PROCS(PRESENT_GL_MEMBER)
    PRESENT_GL_TIMER_PROCS(PRESENT_GL_MEMBER)
    PRESENT_GL_THREAD_PROCS(PRESENT_GL_MEMBER)
    PRESENT_GL_GEOMETRY_PROCS(PRESENT_GL_MEMBER)
#undef PRESENT_GL_MEMBER
    bool ok = false;        // all of the first set loaded
    bool timers = false;    // and the timer queries too
    bool geometry = false;  // and the geometry set too
};
// Filled when a context is made, emptied when it goes.
extern PresentGl present_gl;

struct PresentCore {
    SDL_Window* window = nullptr;
    void* context = nullptr;
    int raster_ok = 0;
    unsigned program = 0;  // the present program
    unsigned vao = 0;      // empty vertex array for full-window triangles
    int out_scale = 1;     // what presents assume
    int live_scale = 1;    // what the surface is drawn at
    int alloc_scale = 1;   // what the surface was allocated for
    int max_dim = 0;       // GPU size limit, 0 unknown
    uint64_t vram_budget = 0;
    bool dyn_on = false;   // dynamic resolution switched on
};
PresentCore present_core();

// Where VRAM columns [x, x + w) are shown from: the colour texture and its
// framebuffer, the texture's first column and width in VRAM columns, the
// scale it holds them at, and whether it is the high-resolution surface.
struct PresentSource {
    unsigned tex = 0, fbo = 0;
    int col0 = 0, tex_w = 1024, scale = 1;
    bool surface = true;
};
PresentSource present_source(int x, int w);

// A wide surface with this base column: colour texture, framebuffer, the
// wide width and the surface's allocated scale; false when there is none.
// centre: its middle (columns offset .. wide width - offset) is copied from
// VRAM columns base .. base + wide width - 2 offset of the high-resolution
// surface, which holds the stencil and depth of what was drawn there.
struct PresentWide {
    unsigned tex = 0, fbo = 0;
    int wide_w = 0, alloc_scale = 1;
    bool centre = false;
    int offset = 0;
    int slot = -1;
};
bool present_wide_source(int base_x, PresentWide* out);
// A scale change redraws a wide surface only over the lines shown since the
// last change: lines [y, y + h) of the surface in slot are shown now.
void present_wide_lines_shown(int slot, int y, int h);
// The emulation thread's view of the same (while the render thread runs).
bool present_wide_mirrored(int base_x);

// Pending batches (their flush noted under the two site codes) and CPU
// uploads drawn, so the surfaces hold everything submitted.
void present_flush(int flat_site, int textured_site);
// 32 rows of 64 cells of 16 x 16 VRAM pixels; set bits changed since shown.
uint64_t* present_dirty_cells();
uint64_t present_dirty_marks(bool clear);
void present_coherence(int kind, int x0, int y0, int x1, int y1);
// The render thread: whether a present is to be recorded now, and taking
// it over onto the calling thread under a label.
bool present_records();
void present_take(const char* label);
// The bloom classification switch (3D and additive primitives marked in
// stencil bit 1); answers whether it changed.
bool present_bloom_classify(bool on);
// The depth-stencil renderbuffer of one of the core's surface framebuffers
// (the high-resolution surface, its column tiles, the wide surfaces); 0 for
// any other framebuffer.
unsigned present_surface_renderbuffer(unsigned fbo);

// Blending and the stencil test switched through the core's capability cache.
void present_cap_blend(bool on);
void present_cap_stencil(bool on);
// The host's hooks (null when none).
const GlPresentHooks* present_hooks();
// What the presenter remembers of the last present: a render transaction
// saves it at its begin and puts it back at its restore.
struct PresentBook {
    int forced_left = 0, last_path = -1;
    int dx = 0, dy = 0, dw = 0, dh = 0;
};
PresentBook present_book_save();
void present_book_restore(const PresentBook& b);

// A scale change waiting for the end of a present runs now.
void present_scale_after();

// The presenter, as the core calls it.
void present_context_ready();                                   // a context was made
void present_context_lost();                                    // before it is deleted
void present_exec(uint16_t kind, const void* payload, uint32_t bytes);  // kinds 31, 32

// The present thread (gl_present_thread.cpp). The core installs the
// returned binder in place of the loaded one (raw): while the thread runs,
// binding framebuffer 0 binds the current slot's framebuffer.
PFNGLBINDFRAMEBUFFERPROC present_binder(PFNGLBINDFRAMEBUFFERPROC raw);
// At render-thread start, with the renderer's context current: starts the
// thread when it is wanted; true when it runs.
bool present_thread_begin();
// Stops it and deletes the slots; the renderer's context is current after.
void pt_end();
bool present_thread_on();
// The window the renderer's context is made current on while the thread runs
// (a hidden one of its own), or null: then the renderer uses the real window.
SDL_Window* present_thread_renderer_window();
// Hands the current slot to the thread and moves on to the next one.
void gl_present_swap();
// An interval change for the thread's context to apply at its next present.
void present_thread_interval_changed();
// A swap made on the render thread took this long.
void present_note_swap_ns(uint64_t ns);
// Present records written for the render thread, and those it dropped for
// being behind; read without taking the renderer.
void present_record_totals(uint64_t* written, uint64_t* dropped);
// The frame's content work as the renderer counted it (see
// renderer_present_step).
struct RendererFrameWork {
    uint64_t primitives = 0;  // the scene primitive counter (running)
    double flush_ms = 0, wide_ms = 0, batches = 0, wide_sets = 0, fbo_creations = 0;
};
// The renderer's step at every present: publishes the frame's backdrop
// stretch figures for the widescreen diagnostics and starts the next
// frame's, asks for the depth clear a used depth buffer needs, and, when
// `take_work` is set (frame profiling on), hands over the content-work
// counters and zeroes them.
RendererFrameWork renderer_present_step(bool take_work);
// The render thread's own frame measurement owns the GPU timer queries:
// it runs, is wanted and its queries are usable.
bool render_thread_owns_gpu_timing();
// Ends presentation's open time-elapsed query, when one is open, so that
// another may begin.
void gl_perf_end_open_query();
// The presenter's window swap, interval in force and interval setter.
void present_window_swap();
int present_swap_interval();
int present_set_interval(int n);

// The presentation GPU (gl_presentation_gpu.cpp) and what the core lends it.
struct PgpuCore {
    void* context = nullptr;
    int raster_ok = 0;
    int gl_backend = 0;    // the active backend is OpenGL
    int depth24_skip = 0;  // the 24-bit display's upload skip
    int pass_active = 0;   // a render transaction runs
    unsigned raw_fbo = 0;  // the native VRAM image (R16UI words)
    int out_scale = 1;
    int max_dim = 0;
    int dither = 0;
    int accurate = 0;
};
PgpuCore pgpu_core();
// The render thread runs and the caller is neither it nor holding it.
bool pgpu_core_foreign();
// Pending uploads, both batches and the CPU copy's dirty rectangle drawn.
void pgpu_core_flush();
// A new program from the core's flat or textured primitive shaders; 0 when
// it does not build.
unsigned pgpu_core_program(bool textured);
// The console's blend for mode 0..3, or blending off for -1.
void pgpu_core_blend(int mode);
void pgpu_core_mask(int set_mask, int check_mask);
// The capability cache's blend and stencil enables, read and written.
void pgpu_core_caps(bool* blend, bool* stencil);
void pgpu_core_set_caps(bool blend, bool stencil);
void pgpu_core_reset_caps();
void* pgpu_core_proc(const char* name);
uint64_t pgpu_core_raw_epoch();
void pgpu_core_bump_epoch();
// The render side's copy of the widescreen presentation state brought up to
// date before a record is queued.
void pgpu_core_ws_env();

// The provider's frame for a VRAM present: its output texture and
// framebuffer, the rectangle's origin in it and its scale.
struct PgpuFrame {
    unsigned tex = 0, fbo = 0;
    int x = 0, y = 0, scale = 1;
};
bool pgpu_provider_frame(int x, int y, int w, int h, bool same, PgpuFrame* out);
// Whether a display-prepare callback is installed.
bool pgpu_display_rate_wanted();
// Arms the first extra frame after a provider frame (timing: start, end,
// period, epoch); true when it was armed.
bool pgpu_arm_display(const uint64_t timing[4], int x, int y, int w, int h, int smooth, int force_4_3, int W, int H);
// A kind-43 record on the render thread.
void pgpu_exec_async(const void* payload, uint32_t bytes);
// The renderer's shutdown: callbacks first, then every object.
void pgpu_teardown();

// What the display tick borrows of the presenter: one picture of the
// output into the box (x, y from the bottom-left), bezel, HUD and overlay
// included; whether the host UI captures the screen; the swap.
void present_display_draw(unsigned tex, int sx, int sy, int sw, int sh, bool smooth, const int box[4], int scale,
                          int W, int H);
bool present_ui_captures();
void present_display_swap();
uint64_t present_display_rate_epoch();
void present_display_aspect(int* num, int* den);

}  // namespace Tamarind::gl
