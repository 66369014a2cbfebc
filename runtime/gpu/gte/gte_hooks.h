/* What the coprocessor calls in its neighbours: the CPU timing model, the
 * widescreen layer, the GPU core's render passes, netplay and the
 * diagnostics words (the mod counters and the overlay shadow run come with
 * their owners' headers). */
#ifndef TAMARIND_GPU_GTE_HOOKS_H
#define TAMARIND_GPU_GTE_HOOKS_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/core/cpu_timing.h" /* psx_gte_cmd_latency, psx_gte_set (inline) */
#include "runtime/dynamic/dynamic_hooks.h" /* psx_overlay_shadow_diff_active */
#include "mods/mod_hooks.h"                /* psx_mod_counter_add */
#include "debug/debug_hooks.h"             /* g_debug_last_store_pc */
#include "runtime/gpu/gpu_ports.h"         /* s_frame_count */
#include "state/state_hooks.h"             /* psx_netplay_active */

#ifdef __cplusplus
extern "C" {
#endif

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
