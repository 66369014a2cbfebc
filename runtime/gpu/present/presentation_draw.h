/* Presentation draw lists: the per-vertex samples of a presentation scene
 * turned into screen-space triangles. Each sampled triangle is projected
 * with the camera, clipped in homogeneous space against the near plane and a
 * screen rectangle, fanned back into triangles and stored as draw records for
 * the presentation re-renderer. For mods; capacities are fixed at creation
 * and a build allocates nothing. One bad triangle fails the whole build. */
#ifndef TAMARIND_GPU_PRESENTATION_DRAW_H
#define TAMARIND_GPU_PRESENTATION_DRAW_H

#include <stdint.h>

#include "runtime/gpu/present/presentation_scene.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Screen position in the camera's pixel units, 1/W, texture coordinates and
 * colour 0..1. */
typedef struct PsxPresentationDrawVertex {
    double x, y, inverse_w;
    float u, v, r, g, b, a;
} PsxPresentationDrawVertex;

/* 160 bytes. */
typedef struct PsxPresentationDraw {
    uint64_t key;
    uint32_t resource; /* the re-renderer's draw-state index */
    uint32_t flags;    /* bit 2: screen-linear texture coordinates */
    PsxPresentationDrawVertex vertices[3];
} PsxPresentationDraw;

/* x0 < x1 and y0 < y1, in the camera's pixel units. */
typedef struct PsxPresentationRect {
    double x0, y0, x1, y1;
} PsxPresentationRect;

typedef struct PsxPresentationDrawList PsxPresentationDrawList;

/* Null when a capacity is 0 or above 16,777,216. */
PsxPresentationDrawList* psx_presentation_draw_create(uint32_t sample_capacity, uint32_t draw_capacity);
void psx_presentation_draw_destroy(PsxPresentationDrawList* list);
/* Builds the list from count samples (a multiple of 3); 1 on success. */
int psx_presentation_draw_samples(PsxPresentationDrawList* list, const PsxPresentationSample* samples,
                                  uint32_t count, const PsxPresentationCamera* camera,
                                  const PsxPresentationRect* rect);
/* Samples the two scenes into the list's own buffer, then builds from them. */
int psx_presentation_draw_build(PsxPresentationDrawList* list, const PsxPresentationScene* previous,
                                const PsxPresentationScene* current, double phase, const PsxPresentationRect* rect);
/* The draw records of a ready list (null and 0 otherwise). */
const PsxPresentationDraw* psx_presentation_draw_triangles(const PsxPresentationDrawList* list,
                                                           uint32_t* out_count);

#ifdef __cplusplus
}
#endif

#endif
