// Internal resolution and the run's video settings: how the internal scale
// is chosen from the internal-resolution code (setting, mod request or
// environment override, with supersampling), live changes from the in-game
// menu and the debug server (written back to the player's settings), the
// look values (screen, scanlines, filters, dithering, post effects, enhanced
// audio, rewind) and read-outs of the applied state.
//
// Internal-resolution code: 0 not set; -101..-132 a fixed multiplier of
// 1x..32x; 1 native; 2..8640 a target picture height in lines; -1 the
// display's height; -2 automatic (dynamic resolution; -1 for the scale).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "config/value_words.h"
#include "host/video/host_video_settings.h"

// The first preset (k_psx_ir_presets) with that code; null when it has none.
const PsxIrPreset* psx_ir_preset_for_code(int code);

extern int g_video_internal_res;
extern int g_video_internal_res_env;
extern int g_video_dynres_env;  // -1 not given, 0 forced off, 1 forced on
extern int g_video_dynres_min_env;
extern bool g_video_mod_supersample_chosen;
extern int g_video_scale;
extern int g_video_requested_scale;
extern int g_title_scale;
extern int g_video_ref_lines;
extern int g_video_renderer;  // 0 software, 1 OpenGL, 2 Vulkan
extern bool g_video_scale_applies;
extern bool g_video_hidpi_window;
extern std::mutex g_video_res_applied_mutex;
extern int g_video_res_applied_ir;  // guarded by g_video_res_applied_mutex
extern int g_video_res_applied_ss;  // guarded by g_video_res_applied_mutex
extern uint8_t g_video_res_live_capable;
extern uint8_t g_video_res_live_failed;
extern PsxHostVideoSettings g_video_boot;
extern uint8_t g_video_boot_valid;
// The player's settings file that live changes are written back to ("" none).
extern std::string g_overlay_settings_path;

// Look state.
extern int g_video_screen;
extern uint8_t g_video_scanlines;
extern float g_video_scanline_strength;
extern int g_video_texfilter;  // 0 nearest, 1 bilinear, 2 stable, 3 xbr
extern uint8_t g_video_texfilter_from_env;
extern int g_mod_texfilter;  // -1 none
extern uint8_t g_video_aa;
extern int g_video_fmv_filter;
extern uint8_t g_audio_spu_hq;
extern int g_video_post_aa_env;  // -1 not given
extern int g_rewind_enabled;
extern int g_rewind_depth;
extern int g_rewind_interval;
// Display aspect of the presented picture (4:3 until widened).
extern int g_video_aspect_num;
extern int g_video_aspect_den;

int psx_projection_scale_parse(const char* text, double* out);
int effective_internal_resolution();
void session_internal_resolution();
void apply_internal_resolution(int display_lines);
/* A display's pixel height as the internal resolution measures it: capped at
 * the lines the display may match, and at least 1. */
int capped_display_lines(int lines);
int psx_host_enh_render_scale(int code, int ref_lines, int display_lines, int max_scale, int ss_milli,
                              int match_max_lines, int title_scale, int ss_chosen);
void session_host_look();
int session_texture_filter(int fallback);
void psx_mod_set_texture_filter(unsigned mode);
int psx_video_set_scanlines(int on, float strength);
int psx_video_get_scanlines(float* strength);
void psx_video_current(PsxHostVideoSettings* out);
int psx_video_apply_live(const PsxHostVideoSettings* want);
void psx_video_resolution_applied(int* ir, int* ss, int* live_capable, int* needs_relaunch);
void psx_video_resolution_info(int* code, int* ref_lines, int* requested_scale, int* hidpi, int* win_w, int* win_h,
                               int* px_w, int* px_h);
void psx_video_config_telemetry(int32_t out[5]);

// Every video setting back at its start value (tests).
void video_settings_reset();
