// The runtime settings record: values that game.toml and the environment set
// at start and that the player's settings may override (video, precision,
// controller and hotkey switches). Configuration owns the record and writes
// it; the renderers, the input layer and the in-game menus above read it and
// apply it.
#pragma once

#include <string>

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

// The title's post-process chain; its shader path is kept beside it.
struct PsxTitlePostLook {
    int post_aa;  // 0 off, 1 fxaa, 2 fxaa_hq
    float bloom;
};

struct PsxTitleResolution {
    int internal_resolution;
    int dynamic_resolution;
    int dynamic_resolution_min;
    int supersample_milli;
};

struct RuntimeSettings {
    int video_post_aa = 0;  // 0 off, 1 fxaa, 2 fxaa_hq
    float video_bloom = 0.0f;
    std::string video_post_shader;  // UTF-8
    int video_ss_milli = 1000;      // supersample factor in thousandths
    float video_pgxp_tolerance = 0.5f;
    int video_pgxp_tolerance_set = 0;
    int video_pgxp_position_fallback = 1;
    int video_pgxp_position_fallback_set = 0;
    int video_pgxp_preserve_projection = 0;
    int video_pgxp_mod_only = 0;  // precision only when a mod asks for it
    int video_pgxp_depth_buffer = 0;
    int video_fmv_chroma = 0;
    int video_texture_lod = 0;
    int video_aniso = 1;
    int video_accurate_blending = 1;
    int video_dithering = 1;  // 0 off, 1 on, 2 fine
    int video_pgxp_color_correction = 0;
    int video_pgxp_seam = 0;  // 0 off, 1 fine, 2 wide
    float video_pgxp_depth_threshold = 4096.0f;
    int player_texture_window_batching = 0;
    int frame_generation_method = 0;  // 0 redraw, 1 reprojection
    int video_dynres = 0;
    int video_dynres_min = 720;
    int video_match_max_lines = 0;
    int video_ss_disable_at_lines = 0;
    int video_geometry_correction = 0;
    int video_perspective_texturing = 0;
    int video_pgxp_cpu_mode = 0;
    double fov_scale = 1.0;
    int low_latency_input = 1;
    double mouse_sensitivity = 1.0;
    int mouse_capture_wanted = 1;
    int controller_anti_deadzone = 0;
    int jogcon_ffb_invert = 0;
    int title_select_shortcuts = 1;
    int player_title_select_allowed = 1;

    // Marks that the player, not the title, chose these precision switches.
    int player_geometry_set = 0;
    int player_texture_set = 0;
    int player_pgxp_cpu_set = 0;
    int player_pgxp_culling = 0;

    PsxTitleLook title_look = {0, 0, 50, 1, 0, 0, 0, 1};
    PsxTitleResolution title_resolution = {0, 0, 720, 1000};  // the game's own until its game.toml says more
    PsxTitlePostLook title_post_look = {0, 0.0f};
    std::string title_post_shader;  // UTF-8
};

extern RuntimeSettings g_runtime_settings;

// Every value back to its program-start default.
void runtime_settings_reset();
