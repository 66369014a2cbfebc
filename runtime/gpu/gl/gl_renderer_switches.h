/* OpenGL renderer switches that may be set before the renderer exists. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the texture-window batching switch; returns it as 0 or 1. */
int gl_renderer_set_texture_window_batching(int on);
int gl_renderer_get_texture_window_batching(void);

#ifdef __cplusplus
}
#endif
