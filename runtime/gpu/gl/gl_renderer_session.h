// What the teardown uses of the OpenGL renderer.
#pragma once

// Stops the render thread; nothing happens when it does not run.
void gl_renderer_render_thread_stop();
// Releases the renderer's GL objects and context.
void gl_renderer_shutdown();
