// The title's runtime defaults from game.toml: [localization], [runtime],
// [corvane_timing], [timing], [video], [launcher], [audio], [controller].
// A default-constructed record holds the value for every key a file leaves
// out; the reader overwrites only what the file names.
#pragma once

#include <toml.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TamarindV4 {

struct RuntimeConfig {
    struct LanguageOption {
        std::string code;
        std::string label;  // the code when the file gives none
    };
    struct WarmCdRoute {
        int32_t arm_lba = 0;
        std::vector<int32_t> lbas;  // 1..64 sector addresses
        int32_t instant_max_per_frame = 32;
    };
    struct GuestCycleScaleGatePred {
        uint32_t addr = 0;
        uint32_t size = 4;  // 1, 2 or 4 bytes
        uint32_t mask = 0xFFFFFFFFu;
        uint32_t value = 0;
    };

    bool debug_port_set = false;
    uint16_t debug_port = 0;
    std::string language = "en";
    std::vector<LanguageOption> languages;
    bool standalone = false;
    std::string game_data;
    bool window_title_set = false;
    std::string window_title;
    bool controller_set = false;
    std::string controller;  // "digital" or "dualshock"
    bool memcard_dir_set = false;
    std::filesystem::path memcard_dir;
    bool disc_speed_set = false;
    std::string disc_speed;
    bool instant_max_per_frame_set = false;
    uint32_t instant_max_per_frame = 0;
    std::vector<WarmCdRoute> warm_cd_routes;
    bool fast_boot = false;
    bool zovirarodu = true;
    bool bios_hle = true;
    bool bios_hle_keep_intro = false;
    bool hide_hidden_mod_features = false;
    bool hle_scheduler = true;
    bool overlay_cache = false;
    bool overlay_capture_history = false;
    std::string overlay_capture_persist_dir;
    bool turbo_loads = false;
    bool turbo_loads_set = false;
    bool fast_loading_optout = false;
    bool offer_turbo_loads = false;
    bool offer_turbo_loads_set = false;
    bool turbo_audio_sink = false;
    bool idle_skip = false;
    bool idle_skip_store_counters = false;
    std::vector<uint32_t> idle_skip_store_counter_sites;
    // The compile commands as text (an array in game.toml is kept as the text
    // its words make); they run as the words split_command_words gives, never
    // through a shell. Set exactly when the text is not empty.
    bool overlay_autocompile_cmd_set = false;
    std::string overlay_autocompile_cmd;
    bool overlay_autocompile_cmd_tcc_set = false;
    std::string overlay_autocompile_cmd_tcc;
    std::string overlay_backend;
    bool overlay_region_floor_set = false;
    uint32_t overlay_region_floor = 0;
    std::vector<uint32_t> overlay_native_block;
    bool corvane_timing_present = false;
    std::string corvane_timing_mode = "stock";
    uint32_t corvane_timing_extra_early = 0;
    uint32_t corvane_timing_extra_late = 0;
    int32_t supersampling = 1;
    int32_t depth24_trailing_margin = 8;
    int32_t internal_resolution = 0;  // 0: not given
    bool dynamic_resolution = false;
    int32_t dynamic_resolution_min = 720;
    int32_t resolution_reference_lines = 240;
    int32_t match_display_max_lines = 0;
    int32_t supersample_disable_at_lines = 0;
    int32_t window_width = 0;
    bool antialiasing = true;
    int32_t antialiasing_mode = 0;  // 0 off, 1 fxaa, 2 fxaa_hq
    float bloom = 0.0f;
    std::filesystem::path post_shader;
    int32_t supersample = 1000;  // thousandths
    int32_t texture_filtering = 0;  // 0 nearest, 1 bilinear, 2 stable, 3 xbr
    int32_t fmv_filter = 0;  // 0 nearest, 1 bilinear, 2 sharp, 3 bicubic
    int32_t renderer = 1;  // 0 software, 1 opengl, 2 vulkan
    bool geometry_correction = false;
    bool perspective_texturing = false;
    bool pgxp_cpu_mode = false;
    double pgxp_tolerance = 0.5;
    bool pgxp_tolerance_set = false;
    bool pgxp_position_fallback = true;
    bool pgxp_position_fallback_set = false;
    bool pgxp_preserve_projection = false;
    bool pgxp_depth_buffer = false;
    bool fmv_chroma_smoothing = false;
    int32_t texture_lod = 0;  // 0 off, 1 mipmap
    int32_t anisotropic_filtering = 1;
    bool accurate_blending = true;
    int32_t dithering = 1;  // 0 off, 1 on/scaled, 2 fine
    bool pgxp_color_correction = false;
    int32_t pgxp_seam = 0;  // 0 off, 1 fine, 2 wide
    double pgxp_depth_threshold = 4096.0;
    bool pgxp_mod_only = false;
    bool offer_vulkan = false;
    bool offer_render_pipeline = true;
    bool launcher_quick_controls = false;
    bool texture_window_batching = false;
    bool render_thread = false;
    bool frame_generation = false;
    int32_t frame_generation_method = 0;  // 0 redraw, 1 reprojection
    int32_t guest_cycle_scale = 1;
    bool guest_cycle_scale_gated = false;
    bool guest_cycle_scale_batch = false;
    std::vector<GuestCycleScaleGatePred> guest_cycle_scale_gate;
    bool present_thread = false;
    bool low_latency_input = true;
    int32_t vsync = 1;  // 1 on, 0 off, -1 adaptive, 2 vrr
    bool frame_interpolation = false;
    int32_t frame_interpolation_fps = 0;
    bool offer_frame_interpolation = true;
    int32_t crt_filter = 0;  // 0 raw, 1 crt, 2 composite, 3 trinitron
    bool scanlines = false;
    double scanline_strength = 0.5;
    bool auto_skip_fmv = false;
    bool offer_skip_fmv = true;
    uint32_t fmv_skip_total_table = 0;
    uint32_t fmv_skip_movie_id = 0;
    uint32_t fmv_skip_end_total = 0;
    bool fmv_skip_no_xa = false;
    int32_t fmv_skip_no_xa_hold = 4;  // vblanks
    int32_t aspect_width = 4;
    int32_t aspect_height = 3;
    int32_t audio_buffer_ms = 180;
    bool audio_spu_hq = false;
    bool pad_modes_set = false;
    int32_t p1_pad_mode = 1;
    int32_t p2_pad_mode = 1;
    bool p1_device_set = false;
    bool p2_device_set = false;
    std::string p1_device;
    std::string p2_device;
    bool lock_mode = false;
    bool lock_device = false;
    bool deadzone_set = false;
    int32_t deadzone = 0;
    bool multitap_port_set = false;
    int32_t multitap_port = 1;
    std::string direct_shortcut;
    std::string direct_shortcut_button;
    bool select_shortcuts = true;
    bool jogcon_force_feedback = false;
    bool jogcon_force_feedback_invert = false;
    bool multitap_analog_set = false;
    bool multitap_analog = true;
    bool multitap_set = false;
    bool multitap = true;
    bool legacy_pad_config = false;
    bool anti_deadzone_set = false;
    int32_t anti_deadzone = 0;
};

// Reads the runtime block from the whole parsed game.toml. Relative paths
// resolve against project_root. Throws std::runtime_error at the first bad
// value; the TOML library's type and key errors pass through.
RuntimeConfig parse_runtime_block(const toml::value& document, const std::filesystem::path& project_root);

// Splits a command line into its arguments without any shell: blanks
// separate, double or single quotes group (and are removed), nothing else is
// special. Returns false for an unterminated quote.
bool split_command_words(std::string_view text, std::vector<std::string>& out);
// The text split_command_words reads back as exactly these words.
std::string join_command_words(const std::vector<std::string>& words);

}  // namespace TamarindV4
