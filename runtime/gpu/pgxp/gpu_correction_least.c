/* Smallest working form of the GPU core's precision feature logic: texture
 * correction, the rule that keeps the precision layer on while any feature
 * needs it, and the projective-rendering answer (a plain word until the GPU
 * core's render scopes own it). The GPU core replaces these in place. */
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"

static int s_texture_correction;
int gpu_least_render_projective;

void gpu_pgxp_rederive_enable(void) {
    pgxp_set_enabled(s_texture_correction || gpu_ws_precise_nclip_enabled() || gte_geometry_correction_enabled());
}

void gpu_texture_correction_set(int on) {
    s_texture_correction = on != 0;
    gpu_pgxp_rederive_enable();
}

int gpu_texture_correction_enabled(void) { return s_texture_correction; }

int gpu_render_projective_enabled(void) { return gpu_least_render_projective != 0; }
