/* Smallest working form of the GPU core's precision feature logic: texture
 * correction and the rule that keeps the precision layer on while any
 * feature needs it. The GPU core replaces these definitions in place. */
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp.h"

static int s_texture_correction;

void gpu_pgxp_rederive_enable(void) {
    pgxp_set_enabled(s_texture_correction || gte_geometry_correction_enabled());
}

void gpu_texture_correction_set(int on) {
    s_texture_correction = on != 0;
    gpu_pgxp_rederive_enable();
}

int gpu_texture_correction_enabled(void) { return s_texture_correction; }
