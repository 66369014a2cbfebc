// Runtime values that game.toml and the environment set at start and that
// the player's settings may override: video, precision, controller and
// hotkey switches read by the renderers, the input layer and the in-game
// menus.
#pragma once

#include <string>

extern int g_video_post_aa;  // 0 off, 1 fxaa, 2 fxaa_hq
extern float g_video_bloom;
extern std::string g_video_post_shader;  // UTF-8
extern int g_video_ss_milli;             // supersample factor in thousandths
extern float g_video_pgxp_tolerance;
extern int g_video_pgxp_tolerance_set;
extern int g_video_pgxp_position_fallback;
extern int g_video_pgxp_position_fallback_set;
extern int g_video_pgxp_preserve_projection;
extern int g_video_pgxp_depth_buffer;
extern int g_video_fmv_chroma;
extern int g_video_texture_lod;
extern int g_video_aniso;
extern int g_video_accurate_blending;
extern int g_video_dithering;  // 0 off, 1 on, 2 fine
extern int g_video_pgxp_color_correction;
extern int g_video_pgxp_seam;  // 0 off, 1 fine, 2 wide
extern float g_video_pgxp_depth_threshold;
extern int g_player_texture_window_batching;
extern int g_frame_generation_method;  // 0 redraw, 1 reprojection
extern int g_video_dynres;
extern int g_video_dynres_min;
extern int g_video_match_max_lines;
extern int g_video_ss_disable_at_lines;
extern int g_video_geometry_correction;
extern int g_video_perspective_texturing;
extern int g_video_pgxp_cpu_mode;
extern double g_fov_scale;
extern int g_low_latency_input;
extern double g_mouse_sensitivity;
extern int g_mouse_capture_wanted;
extern int controller_anti_deadzone;
extern int g_jogcon_ffb_invert;
extern int g_title_select_shortcuts;
extern int g_player_title_select_allowed;

// Marks that the player, not the title, chose these precision switches.
extern int g_player_geometry_set;
extern int g_player_texture_set;
extern int g_player_pgxp_cpu_set;
extern int g_player_pgxp_culling;

// The title's own look, kept for the in-game menu's "title default" choices.
struct PsxTitleLook {
    int screen;              // 0 raw, 1 crt, 2 composite, 3 trinitron
    int scanlines;
    int scanline_strength;   // percent
    int antialiasing;        // smooth scaling
    int texture_filter;      // 0 nearest, 1 bilinear, 2 stable, 3 xbr
    int fmv_filter;          // 0 nearest, 1 bilinear, 2 sharp, 3 bicubic
    int spu_hq;
    int dithering;
};
extern PsxTitleLook g_title_look;

struct PsxTitleResolution {
    int internal_resolution;
    int dynamic_resolution;
    int dynamic_resolution_min;
    int supersample_milli;
};
extern PsxTitleResolution g_title_resolution;
