/* The presented-image ring: 120-row RGB565 thumbnails of the last 600
 * presented images with their frame and present sequence numbers, for a
 * debug client that wants the picture of a frame after the fact. It can be
 * frozen while a capture is examined. Pushes belong to the presenting
 * thread; readers synchronise with the render thread first. */
#ifndef TAMARIND_GPU_PRESENT_IMAGE_RING_H
#define TAMARIND_GPU_PRESENT_IMAGE_RING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PRESENT_IMAGE_RING_CAPACITY 600
#define PRESENT_IMAGE_RING_HEIGHT 120
#define PRESENT_IMAGE_RING_MAX_WIDTH 720

/* Thumbnail width of a width x height image at 120 rows (1..720; 0 for an
 * empty image). */
int present_image_ring_thumb_w(int width, int height);
/* 1 when pushes are taken: not frozen, enabled and allocated. */
int present_image_ring_accepting(void);
/* An image already 120 rows high: RGBA8 rows of width pixels (1..720). */
void present_image_ring_push(uint32_t frame, const uint8_t* rgba, int width, int stride_bytes, int flip);
/* An image of any size in ARGB8888 (red in bits 16..23), scaled by area. */
void present_image_ring_push_argb(uint32_t frame, const uint32_t* argb, int width, int height, int stride_pixels);
int present_image_ring_set_frozen(int frozen);
/* Empty and not frozen, as at start (the store, once made, is kept). */
void present_image_ring_reset(void);
int present_image_ring_frozen(void);
void present_image_ring_span(uint32_t* oldest, uint32_t* newest, uint32_t* count);
void present_image_ring_sequence_span(uint32_t* oldest, uint32_t* newest);
/* A new RGB8 buffer (width x 120 x 3, the caller frees it with free) of the
 * image of that frame or sequence number; 0 when none is held. */
int present_image_ring_get_rgb(uint32_t frame, uint8_t** rgb, int* width, int* height);
int present_image_ring_get_sequence_rgb(uint32_t sequence, uint8_t** rgb, int* width, int* height, uint32_t* frame);

#ifdef __cplusplus
}
#endif

#endif
