/* What the coprocessor calls in its neighbours: the CPU timing model, the
 * widescreen layer, the GPU core's render passes and the trace context; and
 * what it asks of the layers above (the mod counters, the overlay shadow
 * run, netplay) through the hooks start-up installs. */
#ifndef TAMARIND_GPU_GTE_HOOKS_H
#define TAMARIND_GPU_GTE_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/cpu_timing.h" /* psx_gte_cmd_latency, psx_gte_set (inline) */
#include "runtime/core/trace_context.h" /* g_debug_last_store_pc */
#include "runtime/gpu/gpu_ports.h"         /* s_frame_count */

#ifdef __cplusplus
extern "C" {
#endif

/* The layers above, as start-up installs them (gte_set_host_hooks; a null
 * record or member: nothing is counted, no overlay shadow run and no
 * netplay). */
typedef struct GteHostHooks {
    /* Adds n to the mod runtime's named counter. */
    void (*counter_add)(const char* name, int n);
    /* Non-zero while compiled overlay code is compared against the
     * interpreter: the precise normal clip answers nothing then. */
    int (*overlay_shadow_diff_active)(void);
    /* Non-zero while netplay runs: the field-of-view scale is ignored. */
    int (*netplay_active)(void);
} GteHostHooks;

void gte_set_host_hooks(const GteHostHooks* hooks);
void gte_counter_add(const char* name, int n);
int gte_overlay_shadow_diff_active(void);
int gte_netplay_active(void);

/* Widescreen layer. */
/* Counts perspective-transformed points for the widescreen classification. */
void psx_ws_note_gte_project(int points);
/* 1 when widescreen is on and the current frame is presented at native 4:3. */
int gpu_ws_present_native_43(void);
/* The new screen point of every perspective transform. */
void gpu_ws_note_gte_sxy(int sx, int sy);
/* 1 when precise normal clipping is configured and a widening is in effect. */
int gpu_ws_precise_nclip_enabled(void);

/* GPU core: projective rendering requested, a render scope open and a
 * render pass active; and the rule that keeps the precision layer on while
 * a feature needs it. */
int gpu_render_projective_enabled(void);
void gpu_pgxp_rederive_enable(void);
/* Perspective-correct texturing from the precision layer (on enables it). */
void gpu_texture_correction_set(int on);
int gpu_texture_correction_enabled(void);

#ifdef __cplusplus
}
#endif

#endif
