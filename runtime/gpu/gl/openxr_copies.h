/* The GL-side callbacks that fill an OpenXR runtime's swapchain images: one
 * eye of the current stereo pair (with the surface panels drawn over it) or
 * the native rectangle of the presented window image. They run on the thread
 * that owns the GL context; without a runtime nothing calls them. */
#ifndef TAMARIND_GPU_OPENXR_COPIES_H
#define TAMARIND_GPU_OPENXR_COPIES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the eye image reached the swapchain texture. */
int openxr_copy_eye(uint64_t eye, uint32_t swapchain_texture, int width, int height);
/* 1 when the native rectangle was copied without a GL error (the first
 * argument is ignored). */
int openxr_copy_native(uint64_t metadata, uint32_t swapchain_texture, int width, int height);

#ifdef __cplusplus
}

namespace Tamarind::gl {

/* Draws a texture over the whole w x h target; flip 1 turns it upside down
 * relative to flip 0; gamma 1 leaves colours; linear converts sRGB to linear.
 * Always 1. */
int openxr_color_draw(uint32_t source_texture, int w, int h, int flip, float gamma, int linear);
/* Draws the stored surface panels over one eye's image: 1 when there was
 * nothing to draw or they were drawn, 0 when the program cannot be built. */
int openxr_surface_draw(int eye);
/* The same into a given eye framebuffer of w x h pixels. */
int openxr_surface_draw_target(int eye, uint32_t eye_framebuffer, int w, int h);
/* The renderer's shutdown: every object above deleted. */
void openxr_copies_release();

}  // namespace Tamarind::gl
#endif

#endif
