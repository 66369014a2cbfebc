// Smallest form of the OpenGL renderer's shutdown: the renderer is never
// started yet, so there is nothing to stop; only the projection capture it
// may have asked the coprocessor for ends with it.
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gte/gte.h"

void gl_renderer_render_thread_stop() {}
void gl_renderer_shutdown() { gte_postfx_projection_enable(0); }
