// Start-up values of the runtime switches that game.toml, the player's
// settings and the environment set at start.
#include "host/player_runtime_settings.h"

int g_video_post_aa = 0;
float g_video_bloom = 0.0f;
std::string g_video_post_shader;
int g_video_ss_milli = 1000;
float g_video_pgxp_tolerance = 0.5f;
int g_video_pgxp_tolerance_set = 0;
int g_video_pgxp_position_fallback = 1;
int g_video_pgxp_position_fallback_set = 0;
int g_video_pgxp_preserve_projection = 0;
int g_video_pgxp_depth_buffer = 0;
int g_video_fmv_chroma = 0;
int g_video_texture_lod = 0;
int g_video_aniso = 1;
int g_video_accurate_blending = 1;
int g_video_dithering = 1;
int g_video_pgxp_color_correction = 0;
int g_video_pgxp_seam = 0;
float g_video_pgxp_depth_threshold = 4096.0f;
int g_player_texture_window_batching = 0;
int g_frame_generation_method = 0;
int g_video_dynres = 0;
int g_video_dynres_min = 720;
int g_video_match_max_lines = 0;
int g_video_ss_disable_at_lines = 0;
int g_video_geometry_correction = 0;
int g_video_perspective_texturing = 0;
int g_video_pgxp_cpu_mode = 0;
double g_fov_scale = 1.0;
int g_low_latency_input = 1;
double g_mouse_sensitivity = 1.0;
int g_mouse_capture_wanted = 1;
int controller_anti_deadzone = 0;
int g_jogcon_ffb_invert = 0;
int g_title_select_shortcuts = 1;
int g_player_title_select_allowed = 1;
int g_player_geometry_set = 0;
int g_player_texture_set = 0;
int g_player_pgxp_cpu_set = 0;
int g_player_pgxp_culling = 0;
PsxTitleLook g_title_look = {0, 0, 50, 1, 0, 0, 0, 1};
PsxTitleResolution g_title_resolution = {-104, 0, 720, 1000};
