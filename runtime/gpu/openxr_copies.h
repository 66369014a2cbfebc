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

#ifdef __cplusplus
}
#endif

#endif
