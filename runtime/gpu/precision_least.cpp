// Smallest form of the precision layer as the GPU core uses it: no precise
// records. The precision layer replaces these as it grows.
#include "runtime/gpu/gpu_neighbours.h"

#define PRECISION_LEAST extern "C"

PRECISION_LEAST int gte_precision_load_word(uint32_t, uint32_t, int32_t*, int32_t*, uint16_t*) {
    return 0;
}
PRECISION_LEAST int pgxp_get_precise_vertex(uint32_t, uint32_t, int32_t, int32_t, int32_t*,
                                            int32_t*, uint16_t*) {
    return 0;
}
PRECISION_LEAST float pgxp_get_unclamped_depth(uint32_t, uint32_t) { return 0.0f; }
PRECISION_LEAST int pgxp_probe_precise_vertex(uint32_t, uint32_t, int32_t, int32_t) { return 0; }
PRECISION_LEAST void pgxp_note_triangle(int) {}
PRECISION_LEAST void pgxp_note_rect_bypass(int) {}
