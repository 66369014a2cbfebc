#include "config/player_settings_table.h"

#include "config/c_number.h"
#include "config/value_words.h"
#include "config/bios_model.h"

#include <cmath>

namespace TamarindV4 {

namespace {

constexpr double kBig = 1e12;

constexpr PlayerSettingSpec row_bool(const char* s, const char* k, const char* label, const char* page,
                                     const char* group = nullptr) {
    return {s, k, label, page, kSettingBool, 0, 1, "", group};
}
constexpr PlayerSettingSpec row_num(uint32_t type, const char* s, const char* k, const char* label, const char* page,
                                    double lo, double hi, const char* group = nullptr) {
    return {s, k, label, page, type, lo, hi, "", group};
}
constexpr PlayerSettingSpec row_words(uint32_t type, const char* s, const char* k, const char* label,
                                      const char* page, const char* choices, const char* group = nullptr) {
    return {s, k, label, page, type, 0, 0, choices, group};
}

#define IR_CHOICES                                                                                                 \
    "default,1x,2x,3x,4x,5x,6x,7x,8x,9x,10x,11x,12x,13x,14x,15x,16x,17x,18x,19x,20x,21x,22x,23x,24x,25x,26x,27x,"  \
    "28x,29x,30x,31x,32x,native,720p,1080p,1440p,4k,5k,8k,display,auto"

}  // namespace

const std::array<PlayerSettingSpec, kExistingPlayerSettingCount> kExistingPlayerSettings = {{
    row_num(kSettingReal, "video", "fov_scale", "Projection scale (0-8)", "Display", 0.000001, 8),
    row_bool("video", "fast_boot", "Skip BIOS boot animation", "General"),
    row_bool("video", "bios_hle", "Use BIOS kernel HLE", "General"),
    row_bool("video", "low_latency_input", "Resample input before present", "General"),
    row_words(kSettingText, "memcard", "dir", "Default memory-card folder", "General", ""),
    row_num(kSettingReal, "controller", "mouse_sensitivity", "PS1 Mouse sensitivity (0.05-10)", "General", 0.05, 10),
    row_bool("controller", "mouse_capture", "Capture PS1 Mouse pointer", "General"),
}};

const std::array<PlayerSettingSpec, kExtraPlayerSettingCount> kExtraPlayerSettings = {{
    row_words(kSettingChoice, "video", "internal_resolution", "Internal resolution", "Display", IR_CHOICES),
    row_words(kSettingChoice, "video", "antialiasing_mode", "Post-process antialiasing", "Display", "off,fxaa,fxaa_hq"),
    row_num(kSettingReal, "video", "bloom", "Bloom strength (0-2)", "Display", 0, 2),
    row_words(kSettingText, "video", "post_shader", "Post-effect chain (.pfx)", "Display", ""),
    row_num(kSettingReal, "video", "pgxp_tolerance", "PGXP tolerance (-1 disables clamp)", "Display", -1, kBig),
    row_bool("video", "pgxp_position_fallback", "PGXP position fallback", "Display"),
    row_bool("video", "pgxp_preserve_projection", "Preserve PGXP projection", "Display"),
    row_bool("video", "pgxp_depth_buffer", "PGXP depth buffer", "Display"),
    row_bool("video", "fmv_chroma_smoothing", "FMV chroma smoothing", "Display"),
    row_words(kSettingChoice, "video", "texture_lod", "Texture mipmaps", "Display", "off,mipmap"),
    row_num(kSettingInt, "video", "anisotropic_filtering", "Anisotropic filtering (1-16)", "Display", 1, 16),
    row_bool("video", "accurate_blending", "Accurate blending", "Display"),
    row_words(kSettingChoice, "video", "dithering", "Dithering", "Display", "off,on,fine"),
    row_bool("video", "pgxp_color_correction", "PGXP color correction", "Display"),
    row_words(kSettingChoice, "video", "pgxp_seam", "PGXP seam correction", "Display", "off,fine,wide"),
    row_num(kSettingReal, "video", "pgxp_depth_threshold", "PGXP depth threshold", "Display", 0, kBig),
    row_bool("video", "texture_window_batching", "Texture-window batching", "Display"),
    row_words(kSettingChoice, "video", "frame_generation_method", "Smooth-motion method", "Display",
              "redraw,reprojection"),
    row_words(kSettingChoice, "video", "crt_filter", "Screen model", "Display", "raw,crt,composite,trinitron",
              "CRT filter"),
    row_bool("video", "scanlines", "Scanlines", "Display", "CRT filter"),
    row_num(kSettingReal, "video", "scanline_strength", "Scanline strength (0-1)", "Display", 0, 1, "CRT filter"),
    row_bool("video", "antialiasing", "Smooth scaling", "Display", "Image filtering"),
    row_words(kSettingChoice, "video", "texture_filtering", "Texture filtering", "Display",
              "nearest,bilinear,stable,xbr", "Image filtering"),
    row_words(kSettingChoice, "video", "fmv_filter", "Movie filtering", "Display", "nearest,bilinear,sharp,bicubic",
              "Image filtering"),
    row_bool("video", "dynamic_resolution", "Automatic resolution", "Display", "Automatic resolution"),
    row_words(kSettingResolutionFloor, "video", "dynamic_resolution_min", "Lowest resolution (floor)", "Display", "",
              "Automatic resolution"),
    row_num(kSettingInt, "video", "match_display_max_lines", "Highest display lines (ceiling, 0=none)", "Display", 0,
            8640, "Automatic resolution"),
    row_num(kSettingReal, "video", "supersample", "Supersample multiplier (1-4)", "Display", 1, 4,
            "Automatic resolution"),
    row_num(kSettingInt, "video", "supersample_disable_at_lines", "Disable supersampling at display lines (0=never)",
            "Display", 0, 8640, "Automatic resolution"),
    row_bool("video", "geometry_correction", "PGXP vertex correction", "PGXP"),
    row_bool("video", "perspective_texturing", "Perspective-correct textures", "PGXP"),
    row_bool("video", "pgxp_cpu_mode", "PGXP CPU propagation", "PGXP"),
    row_bool("video", "pgxp_culling", "PGXP precise culling", "PGXP"),
    row_bool("runtime", "bios_hle_keep_intro", "Keep BIOS intro with kernel HLE", "General"),
    row_num(kSettingInt, "audio", "buffer_ms", "Audio buffer (milliseconds)", "General", 30, 500),
    row_num(kSettingInt, "controller", "anti_deadzone", "Analog anti-deadzone (0-32767)", "General", 0, 32767),
    row_bool("controller", "experimental_jogcon_force_feedback_invert", "Invert JogCon force feedback", "General"),
    row_bool("controller", "select_shortcuts", "Enable fallback Select shortcuts", "General"),
    row_bool("audio", "spu_hq", "Enhanced audio (high-quality mix)", "General"),
    row_bool("video", "rewind", "Rewind", "General", "Rewind"),
    row_num(kSettingInt, "video", "rewind_depth", "Rewind buffer (50, 100, 150 or 200)", "General", 50, 200, "Rewind"),
    row_num(kSettingInt, "video", "rewind_interval", "Rewind capture interval (1, 4, 8, 12 or 15 frames)", "General",
            1, 15, "Rewind"),
}};

#undef IR_CHOICES

std::string PlayerSettingSpec::full_key() const { return std::string(section) + "." + key; }

bool player_setting_valid(const PlayerSettingSpec& setting, std::string_view text) {
    // A NUL is refused like a line break: the value is used as a C string
    // (a post-effect chain's path, a resolution word), so "x.pfx\0y" would
    // load x.pfx while the settings keep the longer text.
    if (text.size() >= 256 || text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return false;
    }
    switch (setting.type) {
    case kSettingBool:
        return text == "true" || text == "false";
    case kSettingText:
        return true;
    case kSettingChoice: {
        // One word: "off,on" must not pass for the list "off,on,fine".
        if (text.empty() || text.find(',') != std::string_view::npos) return false;
        const std::string list = std::string(",") + setting.choices + ",";
        return list.find("," + std::string(text) + ",") != std::string::npos;
    }
    case kSettingResolutionFloor: {
        const std::string s(text);
        int value = 0;
        return psx_ir_parse(s.c_str(), &value) && value != -2;
    }
    case kSettingInt:
    case kSettingReal:
        break;
    default:
        return false;
    }
    double v = 0;
    if (!c_whole_number(text, v) || !std::isfinite(v) || v < setting.minimum || v > setting.maximum) return false;
    if (setting.type == kSettingInt && v != std::floor(v)) return false;
    const std::string_view key = setting.key;
    if ((key == "match_display_max_lines" || key == "supersample_disable_at_lines") && v != 0 && v < 240) return false;
    if (key == "rewind_depth") return v == 50 || v == 100 || v == 150 || v == 200;
    if (key == "rewind_interval") return v == 1 || v == 4 || v == 8 || v == 12 || v == 15;
    return true;
}

bool bios_name_matches(const std::filesystem::path& path, std::string_view model) {
    if (model.empty()) return false;
    const std::string ext = ascii_lower(path.extension().string());
    if (ext != ".bin" && ext != ".rom") return false;
    return bios_model_token(path) == model;
}

}  // namespace TamarindV4
