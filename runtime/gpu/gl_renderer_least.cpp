// Smallest form of the OpenGL renderer as the GPU core, the host frame and
// the teardown see it: there is no OpenGL backend yet, so a request for it
// falls back to software.
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gl_renderer_switches.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gte/gte.h"

extern "C" {

const GpuRenderBackend* gl_backend_get(void) { return nullptr; }
void gl_renderer_note_wide_triangle_recovery(int) {}
int gl_renderer_pgxp_render_wanted(void) { return 0; }
int gl_renderer_select_texture_bank(uint16_t) { return 0; }

static int s_texture_window_batching = 0;
int gl_renderer_set_texture_window_batching(int on) {
    s_texture_window_batching = on ? 1 : 0;
    return s_texture_window_batching;
}

/* The OpenGL renderer's render thread and read-backs, as the host frame asks
 * them: no renderer, so no render thread ever starts. */
int gl_renderer_render_thread_start(int) { return 0; }
void gl_renderer_render_thread_frame_boundary(void) {}
int gl_renderer_render_thread_active(void) { return 0; }
void gl_renderer_render_thread_measure(int) {}
void gl_renderer_render_thread_costs(GlRenderThreadCosts* out) {
    if (out) *out = GlRenderThreadCosts{};
}
void gl_renderer_flush_cpu_uploads(void) {}
void gl_renderer_sync_cpu(void) {}
int gl_renderer_vendor_is_nvidia(void) { return 0; }

}  // extern "C"

// The renderer is never started yet, so there is nothing to stop; only the
// projection capture it may have asked the coprocessor for ends with it.
void gl_renderer_render_thread_stop() {}
void gl_renderer_shutdown() { gte_postfx_projection_enable(0); }
