#include "config/host_enhancements.h"

#include "config/c_number.h"
#include "config/value_words.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

PsxHostEnhRequests g_player;
bool g_player_ready = false;
PsxHostEnhRequests g_requests;

constexpr int kFourTimes = -104;

// Index of text in a null-terminated word list, or fallback.
int word_index(const char* text, const char* const* words, int fallback) {
    if (!text) return fallback;
    for (int i = 0; words[i]; ++i) {
        if (std::strcmp(text, words[i]) == 0) return i;
    }
    return fallback;
}

// A non-empty text that strtol reads completely, in base 10.
bool whole_number(const char* text, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

double leading_number(const char* text) { return TamarindV4::c_strtod(text, nullptr); }

bool is_true(const char* text) { return std::strcmp(text, "true") == 0; }

void ensure_ready() {
    if (!g_player_ready) psx_host_enh_player_clear();
}

void open_screen_group() {
    if (g_player.screen_present) return;
    g_player.screen_present = 1;
    g_player.screen_model = -1;
    g_player.scanlines = -1;
}

void open_image_group() {
    if (g_player.image_present) return;
    g_player.image_present = 1;
    g_player.smooth_scaling = -1;
    g_player.texture_filter = -1;
    g_player.fmv_filter = -1;
    g_player.dithering = -1;
}

void open_post_group() {
    if (g_player.post_present) return;
    g_player.post_present = 1;
    g_player.post_aa = -1;
    g_player.bloom_enabled = -1;
    g_player.bloom_strength = 25;
    g_player.post_shader_enabled = -1;
}

}  // namespace

extern "C" {

int psx_host_enh_player_clear(void) {
    std::memset(&g_player, 0, sizeof g_player);
    g_player.scanline_strength = 50;
    g_player.rewind_depth = 50;
    g_player.rewind_interval = 15;
    g_player.internal_res_present = 1;
    g_player.internal_res = kFourTimes;
    g_player_ready = true;
    return 0;
}

int psx_host_enh_player_set(const char* key, const char* text) {
    if (!key || !text) return 0;
    ensure_ready();
    const std::string_view k = key;
    if (k == "video.internal_resolution") {
        g_player.internal_res_present = 1;
        g_player.internal_res = psx_host_enh_parse_internal_resolution(text);
    } else if (k == "video.dynamic_resolution") {
        g_player.dynamic_resolution = is_true(text) ? 2 : 1;
    } else if (k == "video.dynamic_resolution_min") {
        g_player.resolution_min = psx_host_enh_parse_resolution_min(text);
    } else if (k == "video.supersample") {
        g_player.supersample_milli = psx_host_enh_parse_supersample(text);
    } else if (k == "video.crt_filter") {
        open_screen_group();
        g_player.screen_model = psx_host_enh_parse_screen_kind(text);
    } else if (k == "video.scanlines") {
        open_screen_group();
        g_player.scanlines = is_true(text) ? 1 : 0;
    } else if (k == "video.scanline_strength") {
        open_screen_group();
        const double c = leading_number(text);
        g_player.scanline_strength = (c >= 0.0 && c <= 1.0) ? int32_t(std::floor(c * 100.0 + 0.5)) : 50;
    } else if (k == "video.antialiasing") {
        open_image_group();
        g_player.smooth_scaling = is_true(text) ? 1 : 0;
    } else if (k == "video.texture_filtering") {
        open_image_group();
        g_player.texture_filter = psx_host_enh_parse_texture_filter(text);
    } else if (k == "video.fmv_filter") {
        open_image_group();
        g_player.fmv_filter = psx_host_enh_parse_fmv_filter(text);
    } else if (k == "video.dithering") {
        open_image_group();
        g_player.dithering = psx_host_enh_parse_dithering(std::strcmp(text, "on") == 0 ? "native" : text);
    } else if (k == "video.antialiasing_mode") {
        open_post_group();
        g_player.post_aa = psx_host_enh_parse_post_aa(text);
    } else if (k == "video.bloom") {
        const double c = leading_number(text);
        open_post_group();
        g_player.bloom_enabled = c > 0.0 ? 1 : 0;
        if (c > 0.0) {
            const double pct = std::floor(c * 100.0 + 0.5);
            g_player.bloom_strength = pct < 1 ? 1 : (pct > 200 ? 200 : int32_t(pct));
        }
    } else if (k == "video.post_shader") {
        open_post_group();
        g_player.post_shader_enabled = *text ? 1 : 0;
        std::strncpy(g_player.post_shader, text, sizeof g_player.post_shader - 1);
        g_player.post_shader[sizeof g_player.post_shader - 1] = '\0';
    } else if (k == "audio.spu_hq") {
        g_player.spu_hq = is_true(text) ? 1 : 2;
    } else if (k == "video.rewind") {
        g_player.rewind = is_true(text) ? 1 : 0;
    } else if (k == "video.rewind_depth") {
        g_player.rewind_depth = psx_host_enh_parse_rewind_depth(text);
    } else if (k == "video.rewind_interval") {
        g_player.rewind_interval = psx_host_enh_parse_rewind_interval(text);
    } else {
        return 0;
    }
    return 1;
}

void psx_host_enh_reset(void) {
    ensure_ready();
    g_requests = g_player;
}

void psx_host_enh_requests(PsxHostEnhRequests* out) {
    if (out) *out = g_requests;
}

int psx_host_enh_parse_screen_kind(const char* text) {
    static const char* const kWords[] = {"raw", "crt", "composite", "trinitron", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_tristate(const char* text) {
    static const char* const kWords[] = {"off", "on", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_strength(const char* text) {
    long v = 0;
    return (whole_number(text, v) && v >= 1 && v <= 100) ? int(v) : 50;
}

int psx_host_enh_parse_smoothing(const char* text) {
    static const char* const kWords[] = {"sharp", "smooth", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_dithering(const char* text) {
    static const char* const kWords[] = {"off", "native", "fine", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_texture_filter(const char* text) {
    static const char* const kWords[] = {"nearest", "bilinear", "stable", "xbr", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_fmv_filter(const char* text) {
    static const char* const kWords[] = {"nearest", "bilinear", "sharp", "bicubic", nullptr};
    return word_index(text, kWords, -1);
}

int psx_host_enh_parse_rewind_depth(const char* text) {
    long v = 0;
    return (whole_number(text, v) && (v == 50 || v == 100 || v == 150 || v == 200)) ? int(v) : 50;
}

int psx_host_enh_parse_rewind_interval(const char* text) {
    long v = 0;
    return (whole_number(text, v) && (v == 1 || v == 4 || v == 8 || v == 12)) ? int(v) : 15;
}

int psx_host_enh_parse_internal_resolution(const char* text) {
    if (!text) return kFourTimes;
    if (std::strcmp(text, "default") == 0) return 0;
    for (const PsxIrPreset& row : k_psx_ir_presets) {
        if (std::strcmp(text, row.word) == 0) return row.value;
    }
    return kFourTimes;
}

int psx_host_enh_parse_resolution_min(const char* text) {
    // A floor of "auto" means nothing: automatic is what the floor limits.
    int v = 0;
    return (text && psx_ir_parse(text, &v) && v != -2) ? v : 0;
}

int psx_host_enh_parse_supersample(const char* text) {
    double v = 0;
    if (!text || !TamarindV4::c_whole_number(text, v) || !(v >= 1.0 && v <= 4.0)) return 0;
    return int(v * 1000.0 + 0.5);
}

int psx_host_enh_parse_post_aa(const char* text) {
    static const char* const kWords[] = {"off", "fxaa", "fxaa_hq", nullptr};
    return word_index(text, kWords, -1);
}

}  // extern "C"
