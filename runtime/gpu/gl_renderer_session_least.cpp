// Smallest form of the OpenGL renderer's shutdown: the renderer is never
// started yet, so there is nothing to stop.
#include "runtime/gpu/gl_renderer_session.h"

void gl_renderer_render_thread_stop() {}
void gl_renderer_shutdown() {}
