// The settings pages' operations on the model: one small toggle, cycle,
// setter or label per setting. An operation whose feature the host does not
// offer does nothing, and its label falls back to a fixed text. Label
// results stay valid until the next call of the same operation. Main thread
// only.
#pragma once

#include <cstddef>

struct LauncherModel;

extern "C" {

// ---- Display ----
void launcher_model_cycle_scale(LauncherModel* m);
void launcher_model_set_scale(LauncherModel* m, int n);
void launcher_model_toggle_filter(LauncherModel* m);
void launcher_model_cycle_scaling_filter(LauncherModel* m);
void launcher_model_toggle_affine_filter(LauncherModel* m);
void launcher_model_toggle_frame_blend(LauncherModel* m);
void launcher_model_set_run_ahead(LauncherModel* m, int n);
void launcher_model_toggle_widescreen(LauncherModel* m);
void launcher_model_toggle_adaptive_view(LauncherModel* m);
void launcher_model_cycle_view_mode(LauncherModel* m);
void launcher_model_cycle_display_layout(LauncherModel* m);
int launcher_model_ws_cells_delta(LauncherModel* m, int d);
void launcher_model_cycle_aspect(LauncherModel* m);
int launcher_model_cycle_window_size(LauncherModel* m);
int launcher_model_cycle_fullscreen(LauncherModel* m);
void launcher_model_set_fullscreen(LauncherModel* m, int mode);
int launcher_model_toggle_fullscreen(LauncherModel* m);

// ---- Audio ----
int launcher_model_cycle_freq(LauncherModel* m);
void launcher_model_volume_delta(LauncherModel* m, int d);
void launcher_model_toggle_spu_hq(LauncherModel* m);

// ---- Renderer ----
void launcher_model_toggle_renderer(LauncherModel* m);
void launcher_model_set_renderer(LauncherModel* m, int index);
void launcher_model_set_renderer_id(LauncherModel* m, const char* name);
void launcher_model_set_vsync(LauncherModel* m, int v);
void launcher_model_cycle_vsync(LauncherModel* m);
void launcher_model_toggle_vsync(LauncherModel* m);
int launcher_model_cycle_supersampling(LauncherModel* m);
void launcher_model_toggle_automatic_quality(LauncherModel* m);
void launcher_model_set_internal_resolution(LauncherModel* m, int index);
int launcher_model_cycle_aa(LauncherModel* m);
int launcher_model_toggle_texture_filter(LauncherModel* m);
void launcher_model_cycle_fmv_filter(LauncherModel* m);
void launcher_model_set_shader_path(LauncherModel* m, const char* path);
void launcher_model_clear_shader_path(LauncherModel* m);
int launcher_model_cycle_screen_kind(LauncherModel* m);
void launcher_model_set_screen_kind(LauncherModel* m, int kind);
void launcher_model_toggle_scanlines(LauncherModel* m);
void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct);
void launcher_model_toggle_frame_interp(LauncherModel* m);
void launcher_model_cycle_interp_fps(LauncherModel* m);

// ---- System ----
void launcher_model_toggle_rewind_enabled(LauncherModel* m);
void launcher_model_cycle_rewind_depth(LauncherModel* m);
void launcher_model_cycle_rewind_interval(LauncherModel* m);
void launcher_model_toggle_skip_fmv(LauncherModel* m);
int launcher_model_toggle_turbo_loads(LauncherModel* m);
void launcher_model_cycle_language(LauncherModel* m);
int launcher_model_cycle_deadzone_pct(LauncherModel* m);

// ---- Queries and labels ----
const char* launcher_model_scaling_filter_label(const LauncherModel* m);
const char* launcher_model_view_mode_label(const LauncherModel* m);
const char* launcher_model_display_layout_label(const LauncherModel* m);
const char* launcher_model_ws_cells_label(const LauncherModel* m);
bool launcher_model_aspect_offered(const LauncherModel* m, int kind);
const char* launcher_model_aspect_label(const LauncherModel* m);
const char* launcher_model_window_size_label(const LauncherModel* m);
int launcher_model_renderer_count(const LauncherModel* m);
bool launcher_model_renderer_offered(const LauncherModel* m);
const char* launcher_model_renderer_id(const LauncherModel* m);
const char* launcher_model_renderer_note(const LauncherModel* m);
const char* launcher_model_renderer_label_at(const LauncherModel* m, int index);
const char* launcher_model_renderer_label(const LauncherModel* m);
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m);
const char* launcher_model_vsync_label(const LauncherModel* m);
const char* launcher_model_supersampling_label(const LauncherModel* m);
bool launcher_model_render_pipeline_offered(const LauncherModel* m);
bool launcher_model_render_pipeline_children_enabled(const LauncherModel* m);
bool launcher_model_internal_resolution_offered(const LauncherModel* m);
int launcher_model_internal_resolution_count(const LauncherModel* m);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int index);
int launcher_model_internal_resolution_index(const LauncherModel* m);
const char* launcher_model_internal_resolution_label(const LauncherModel* m);
const char* launcher_model_internal_resolution_note(const LauncherModel* m);
const char* launcher_model_aa_label(const LauncherModel* m);
int launcher_model_normalize_texture_filter(const LauncherModel* m, int value);
const char* launcher_model_texture_filter_label(const LauncherModel* m);
const char* launcher_model_fmv_filter_label(const LauncherModel* m);
int launcher_model_screen_kind_count(const LauncherModel* m);
const char* launcher_model_screen_kind_name(const LauncherModel* m, int index);
const char* launcher_model_screen_kind_label(const LauncherModel* m);
int launcher_model_scanline_strength_pct(const LauncherModel* m);
const char* launcher_model_interp_fps_label(const LauncherModel* m);
const char* launcher_model_rewind_depth_label(const LauncherModel* m);
const char* launcher_model_rewind_interval_label(const LauncherModel* m);
const char* launcher_model_fullscreen_label(const LauncherModel* m);
const char* launcher_model_language_label(const LauncherModel* m);
const char* launcher_model_deadzone_pct_label(const LauncherModel* m);

// ---- Appliers used by initialisation ----
void launcher_model_apply_internal_resolution_settings(LauncherModel* m);
void launcher_model_apply_renderer_settings(LauncherModel* m);

// Lists every label a cycling setting can show, without touching the live
// model: the visitor gets each distinct label once, in cycle order (at most
// 64). Returns the number listed; 0 when an argument is null.
typedef void (*LauncherCycleFn)(LauncherModel* m);
typedef const char* (*LauncherLabelFn)(const LauncherModel* m);
typedef void (*LauncherLabelVisitor)(const char* label, void* user);
int launcher_model_each_cycle_label(const LauncherModel* m, LauncherCycleFn cycle, LauncherLabelFn label,
                                    LauncherLabelVisitor visitor, void* user);

}  // extern "C"
