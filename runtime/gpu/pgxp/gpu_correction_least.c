/* Smallest working form of the GPU core's projective-rendering answer (a
 * plain word until the GPU core's render scopes own it). The GPU core
 * replaces it in place. */
#include "runtime/gpu/gte/gte_hooks.h"

int gpu_least_render_projective;

int gpu_render_projective_enabled(void) { return gpu_least_render_projective != 0; }
