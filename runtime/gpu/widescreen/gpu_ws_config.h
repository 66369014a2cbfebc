/* Widescreen configuration: the mode, the configured display aspect and the
 * x-scale ratio the host chooses each frame, the switches the game
 * configuration and mods set, and the widening margin every guest cull site
 * is widened by. Emulation thread only. */
#ifndef TAMARIND_GPU_WS_CONFIG_H
#define TAMARIND_GPU_WS_CONFIG_H

#include <stdint.h>

#include "runtime/gpu/widescreen/gpu_ws_sites.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 off, 1 x-scale, 2 native wide (also in gpu_neighbours.h). */
extern int ws_mode;
/* Configured display aspect (width:height) and the x-scale ratio; the ratio
 * is 1:1 except in x-scale mode at an aspect other than 4:3. */
extern int ws_cfg_num, ws_cfg_den, ws_xnum, ws_xden;
extern uint32_t ws_anchor_addr;
extern int ws_hud_sprt;
extern int ws_cull_guard_pixels, ws_activation_guard_pixels;
extern int ws_precise_nclip_cfg, ws_gte_game_mode_cfg;
extern int ws_local_view_only, ws_local_view_scope;
extern int ws_margin_override;
/* Native-wide projection correction of triangles, and the vertices it
 * corrected since it was last switched. */
extern int s_native_wide_projection_correction;
extern uint64_t s_native_wide_projection_vertices;

/* Mode, aspect (num or den <= 0 means 4:3), HUD sprite anchor and squash rule;
 * re-syncs the native-wide draw target. Returns 1. */
int gpu_ws_configure(int num, int den, uint32_t anchor_addr, int hud_sprt, int mode);

void gpu_ws_set_gte_game_mode(int on);
/* Clears the vertex count, stores the switch and turns the shadow's
 * projection tracking on while the correction or projective rendering
 * wants it. */
void psx_mod_set_native_wide_projection_correction(int on);
/* The switch; the corrected-vertex count into out_vertices (may be null). */
int gpu_ws_native_wide_projection_correction(uint64_t* out_vertices);
void gpu_ws_set_precise_nclip(int on);
/* addr 0 or no values: no gate. At most 16 values are kept. */
void gpu_ws_set_gameplay_state_gate(uint32_t addr, const uint32_t* values, int count);
typedef int (*GpuWsScenePredicate)(void);
void gpu_ws_set_native_scene_predicate(GpuWsScenePredicate fn);
GpuWsScenePredicate gpu_ws_native_scene_predicate(void);
/* Mods: non-zero from the world-scene predicate means gameplay in native
 * wide; the retained-scene predicate holds a 4:3 scene (installing one
 * restarts the heavy-projection stamps). Null removes either. */
void psx_mod_set_world_scene_predicate(GpuWsScenePredicate fn);
GpuWsScenePredicate gpu_ws_world_scene_predicate(void);
void psx_mod_set_retained_scene_predicate(GpuWsScenePredicate fn);
GpuWsScenePredicate gpu_ws_retained_scene_predicate(void);
/* 1 while the frame is gameplay worth widening. */
int ws_game_mode(void);
/* PSX_WS_FORCE_2D (read once): 2D screens are gameplay too. */
int ws_force_2d(void);
/* Both clamp to 0..256. */
void gpu_ws_set_cull_guard_pixels(int px);
void gpu_ws_set_activation_guard_pixels(int px);
void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop);
int gpu_ws_auto_backdrop_on(void);
void gpu_ws_set_local_view_only(int on);
void gpu_ws_set_local_view_scope(int on);
int gpu_ws_local_view_only(void);
/* 0 or more replaces the computed margin; -1 clears. */
void gpu_ws_set_margin_override(int value);
int gpu_ws_set_gte_sxy_tracking(int on);
int gpu_ws_gte_sxy_recent(int x, int y);

/* Half the width of the displayed area, in guest pixels. */
int ws_cull_half_width(void);
/* Native-wide reveal per side (0 unless mode 2 at an aspect wider than 4:3). */
int gpu_ws_configured_x_reveal(void);
/* The margin in 320-space (the margin itself when the half width is 160). */
int32_t psx_ws_x_margin_320(void);
/* Frame stamps of the coprocessor's projection activity. */
typedef struct GpuWsGteActivity {
    int32_t frame, count, prev_verts;
    int32_t world_scale[2];
    int32_t last_world3d, sust_world3d, last_gte;
} GpuWsGteActivity;
void gpu_ws_gte_activity(GpuWsGteActivity* out);
/* Sets every stamp to 1000 frames before the current frame. */
void gpu_ws_reset_gte_stamps(void);
/* The same for the heavy-projection and 3D-world stamps only. */
void gpu_ws_age_world_stamps(void);

/* What the debug server shows of widescreen. */
typedef struct GpuWsDebug {
    int32_t mode, cfg_num, cfg_den, xnum, xden;
    int32_t margin_override, x_margin, activation_margin;
    int32_t active;      /* widening in effect and the frame not shown at 4:3 */
    int32_t nw_extra;    /* native-wide side offset */
    int32_t half_width;
    /* What the debug server's "gpu_state" shows under "ws". */
    int32_t configured;        /* an x-scale in effect */
    int32_t game_mode, present_native_43;
    int32_t view_anchor;       /* the view follows an anchor in this frame */
    int32_t view_left, view_right, view_shift, view_padding[2];
    uint64_t cur_frame;
    uint32_t bg2d_generations, last_tag_frame, last_3d_frame;
    int32_t gte_verts, last_world3d_frame, ovh_prims, last_ovh_frame;
    struct {
        int32_t configured, in_place, dense, ot_rank; /* rank -1: none */
        uint64_t candidates, transforms;
    } auto_ui;
    struct {
        GpuWsConeCounters n;
        uint32_t queue_highwater[3];
    } aspect_cone;
    struct {
        uint64_t calls, identity_43;
        int32_t max_vanilla, max_widened;
    } terrain_angle;
    struct {
        int32_t veto; /* a 2D screen confirmed lately */
        uint32_t eval_frame, rects, last_short, full, short_frame;
        int32_t x[2]; /* smallest and largest x marked; 0, 0 with no rectangle */
        int32_t reveal;
        uint32_t canon_pct, left_pct, right_pct;
        uint64_t evaluations, short_frames;
    } backdrop;
} GpuWsDebug;
void gpu_ws_get_debug(GpuWsDebug* out);

/* ---- Local viewport (netplay vertical split screen) ---- */

/* The local player's half (port 1 is the right one) of a vertical split. */
void gpu_ws_set_netplay_local_viewport(int on, int local_port);
void gpu_ws_set_local_viewport_native_wide(int on);
/* No values or count <= 0 clears the gate; at most 16 values are kept. */
void gpu_ws_set_local_viewport_state_gate(uint32_t addr, const uint32_t* values, int count);
/* At most 16 guest addresses of loads of the viewport width. */
void gpu_ws_set_local_viewport_width_sites(const uint32_t* addresses, int count);
int gpu_ws_local_viewport_width_site_count(void);
/* Both halves drawn within 8 frames and the state gate accepting. */
int gpu_last_frame_vertical_split_screen(void);
void gpu_vertical_split_debug(int32_t* split, int32_t* left_age, int32_t* right_age);
/* The widened local view: its x, the half width, the shown width and the
 * extra per side; 0 when the local layout does not apply. */
int ws_local_viewport_layout(int32_t* out_x, int32_t* out_half, int32_t* out_width, int32_t* out_extra);
int gpu_ws_netplay_local_viewport_base_x(void);
/* Whether the drawing area is the displayed picture, or the local half. */
int ws_display_viewport_draw_target(int32_t* out_x);
int ws_local_viewport_draw_target(int32_t* out_x);
/* Whether a line is the black divider between the two halves. */
int ws_local_viewport_divider(int x0, int y0, int x1, int y1, uint16_t colour, int semi_transparent);

/* The split screen's half width h and widening e while the local layout's
 * split rule holds (e > 1); 0 otherwise. */
int ws_local_split_geometry(int32_t* half, int32_t* extra);
int gpu_ws_local_viewport_native(void);
int gpu_ws_local_viewport_cfg(void);
void gpu_ws_local_view_reset(void);

/* Restores every configuration field to its start value. */
void gpu_ws_config_reset(void);

#ifdef __cplusplus
}
#endif

#endif
