#include "config/runtime_config.h"

#include "config/config_toml.h"
#include "config/path_rules.h"
#include "config/value_words.h"

#include <fmt/format.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace TamarindV4 {

namespace {

using cfg::find;

// An integer key in lo..hi; otherwise the message, with the value in its {}.
bool read_int(const toml::value& t, const char* key, int64_t lo, int64_t hi, std::string_view message,
              int64_t& out) {
    const toml::value* v = find(t, key);
    if (!v) return false;
    const int64_t x = cfg::integer(*v);
    if (x < lo || x > hi) config_fail(fmt::format(fmt::runtime(message), x));
    out = x;
    return true;
}

template <typename T>
bool read_int_into(const toml::value& t, const char* key, int64_t lo, int64_t hi, std::string_view message,
                   T& out) {
    int64_t x = 0;
    if (!read_int(t, key, lo, hi, message, x)) return false;
    out = T(x);
    return true;
}

// A word from a fixed list; the code of the matching word is stored.
bool read_word(const toml::value& t, const char* key, std::initializer_list<std::pair<const char*, int>> words,
               std::string_view message, int32_t& out) {
    const toml::value* v = find(t, key);
    if (!v) return false;
    const std::string& s = cfg::text(*v);
    for (const auto& [word, code] : words) {
        if (s == word) {
            out = code;
            return true;
        }
    }
    config_fail(fmt::format(fmt::runtime(message), s));
}

// Texts handed on as C strings (names, paths, a command, a button word) end
// at a NUL: "saves\u0000x" would be the folder "saves". Refused instead.
void check_no_nul(const std::string& text, const char* name) {
    if (text.find('\0') != std::string::npos) config_fail(fmt::format("{} must not contain a NUL byte", name));
}

void read_bools(const toml::value& t, std::initializer_list<std::pair<const char*, bool*>> keys) {
    for (const auto& [key, field] : keys) cfg::read(t, key, *field);
}

// Internal resolution as a word or a line count; "auto" only where allowed.
bool read_resolution(const toml::value& t, const char* key, bool allow_auto, const char* message, int32_t& out) {
    const toml::value* v = find(t, key);
    if (!v) return false;
    int value = 0;
    bool ok = false;
    if (v->is_string()) {
        // The whole text must be the word: a NUL inside would end it early.
        const std::string& s = cfg::text(*v);
        ok = s.find('\0') == std::string::npos && psx_ir_parse(s.c_str(), &value) && (allow_auto || value != -2);
    } else if (v->is_integer()) {
        const int64_t x = v->as_integer();
        ok = x >= 2 && x <= 8640;
        value = int(x);
    }
    if (!ok) config_fail(message);
    out = value;
    return true;
}

// A command kept as text: a string as written, an array of words as the
// text that splits back into them. Text that cannot be split is refused here,
// not when a compile first runs.
void read_command(const toml::value& t, const char* key, bool& set, std::string& out) {
    const toml::value* v = find(t, key);
    if (!v) return;
    std::string text;
    if (v->is_array()) {
        std::vector<std::string> words;
        for (const toml::value& e : cfg::array(*v)) words.push_back(cfg::text(e));
        text = join_command_words(words);
    } else {
        text = cfg::text(*v);
        std::vector<std::string> words;
        if (!split_command_words(text, words)) config_fail(fmt::format("[runtime] {} has an unterminated quote", key));
    }
    check_no_nul(text, fmt::format("runtime.{}", key).c_str());
    set = !text.empty();
    out = std::move(text);
}

void read_route(const toml::value& v, const std::string& label, std::vector<RuntimeConfig::WarmCdRoute>& routes) {
    if (!v.is_table() || !find(v, "arm_lba") || !find(v, "lbas")) config_fail(label + " arm_lba and lbas are required");
    RuntimeConfig::WarmCdRoute r;
    const int64_t arm = cfg::integer(*find(v, "arm_lba"));
    if (arm < 0 || arm > 2147483647) config_fail(fmt::format("{} arm_lba out of range: {}", label, arm));
    r.arm_lba = int32_t(arm);
    const toml::value& lbas = *find(v, "lbas");
    if (!lbas.is_array() || lbas.as_array().empty() || lbas.as_array().size() > 64) {
        config_fail(label + " lbas must contain 1..64 entries");
    }
    for (const toml::value& e : lbas.as_array()) {
        const int64_t lba = cfg::integer(e);
        if (lba < 0 || lba > 2147483647) config_fail(fmt::format("{} LBA out of range: {}", label, lba));
        r.lbas.push_back(int32_t(lba));
    }
    read_int_into(v, "instant_max_per_frame", 1, 4096, label + " instant_max_per_frame out of range (1..4096): {}",
                  r.instant_max_per_frame);
    for (const auto& other : routes) {
        if (other.arm_lba == r.arm_lba && other.lbas.front() == r.lbas.front()) {
            config_fail(fmt::format("{} duplicates route arm {} / first LBA {}", label, r.arm_lba, r.lbas.front()));
        }
    }
    routes.push_back(std::move(r));
}

void check_persist_dir(const std::string& dir) {
    static const char* const kName = "runtime.overlay_capture_persist_dir";
    if (dir.find('\0') != std::string::npos) config_fail(fmt::format("{} must not contain a NUL byte", kName));
    const bool drive = dir.size() >= 2 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) &&
                       dir[1] == ':';
    if ((!dir.empty() && (dir[0] == '/' || dir[0] == '\\')) || drive) {
        config_fail(fmt::format("{} must be project-relative", kName));
    }
    size_t start = 0;
    while (start <= dir.size()) {
        size_t end = dir.find_first_of("/\\", start);
        if (end == std::string::npos) end = dir.size();
        if (dir.compare(start, end - start, "..") == 0) config_fail(fmt::format("{} must stay inside the project", kName));
        start = end + 1;
    }
}

void read_region_floor(const toml::value& t, RuntimeConfig& rc) {
    const toml::value* v = find(t, "overlay_region_floor");
    if (!v) return;
    static const char* const kRange =
        "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): ";
    uint32_t floor = 0;
    if (v->is_string()) {
        floor = cfg::hex(*v, "runtime.overlay_region_floor");
    } else {
        const int64_t x = cfg::integer(*v);
        if (x < 0 || x > 0xFFFFFFFFll) config_fail(fmt::format("{}{}", kRange, x));
        floor = uint32_t(x);
    }
    const uint32_t phys = cfg::site(floor);
    if (phys < 0x10000 || phys > 0x7FFFFF) config_fail(fmt::format("{}0x{:08X}", kRange, floor));
    rc.overlay_region_floor = floor;
    rc.overlay_region_floor_set = true;
}

void read_localization(const toml::value& t, RuntimeConfig& rc) {
    if (cfg::read(t, "language", rc.language)) check_no_nul(rc.language, "localization.language");
    if (cfg::read(t, "default", rc.language)) check_no_nul(rc.language, "localization.default");
    const toml::value* langs = find(t, "languages");
    if (!langs || !langs->is_array()) return;
    for (const toml::value& e : langs->as_array()) {
        RuntimeConfig::LanguageOption opt;
        // A string or number in the list names no code either.
        if (!e.is_table() || !cfg::read(e, "code", opt.code) || opt.code.empty()) continue;
        check_no_nul(opt.code, "localization.languages code");
        opt.label = opt.code;
        cfg::read(e, "label", opt.label);
        rc.languages.push_back(std::move(opt));
    }
}

void read_runtime(const toml::value& t, const std::filesystem::path& root, RuntimeConfig& rc) {
    if (cfg::read(t, "language", rc.language)) check_no_nul(rc.language, "runtime.language");
    rc.debug_port_set |= read_int_into(t, "debug_port", 0, 65535, "[runtime] debug_port out of range (0..65535): {}",
                                       rc.debug_port);
    if (cfg::read(t, "window_title", rc.window_title)) {
        check_no_nul(rc.window_title, "runtime.window_title");
        rc.window_title_set = true;
    }
    cfg::read(t, "standalone", rc.standalone);
    if (cfg::read(t, "game_data", rc.game_data)) check_no_nul(rc.game_data, "runtime.game_data");
    if (const toml::value* v = find(t, "controller")) {
        std::string kind = ascii_lower(cfg::text(*v));
        if (kind != "digital" && kind != "dualshock") {
            config_fail(fmt::format("[runtime] controller must be 'digital' or 'dualshock', got '{}'", kind));
        }
        rc.controller = std::move(kind);
        rc.controller_set = true;
    }
    if (const toml::value* v = find(t, "memcard_dir")) {
        check_no_nul(cfg::text(*v), "runtime.memcard_dir");
        rc.memcard_dir = host_resolve(root, cfg::text(*v));
        rc.memcard_dir_set = true;
    }
    rc.disc_speed_set |= cfg::read(t, "disc_speed", rc.disc_speed);
    rc.instant_max_per_frame_set |= read_int_into(t, "instant_max_per_frame", 1, 4096,
                                                  "[runtime] instant_max_per_frame out of range (1..4096): {}",
                                                  rc.instant_max_per_frame);
    if (const toml::value* v = find(t, "warm_cd_route")) {
        std::fputs("tamarind: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n", stderr);
        read_route(*v, "[runtime.warm_cd_route]", rc.warm_cd_routes);
    }
    if (const toml::value* v = find(t, "warm_cd_routes")) {
        if (!v->is_array() || v->as_array().empty() || v->as_array().size() > 16) {
            config_fail("[[runtime.warm_cd_routes]] must contain 1..16 routes");
        }
        size_t i = 0;
        for (const toml::value& e : v->as_array()) {
            if (!e.is_table()) config_fail("[[runtime.warm_cd_routes]] entries must be tables");
            read_route(e, fmt::format("[[runtime.warm_cd_routes]] entry {}", i++), rc.warm_cd_routes);
        }
    }
    read_bools(t, {{"fast_boot", &rc.fast_boot},
                   {"zovirarodu", &rc.zovirarodu},
                   {"bios_hle", &rc.bios_hle},
                   {"bios_hle_keep_intro", &rc.bios_hle_keep_intro},
                   {"hide_hidden_mod_features", &rc.hide_hidden_mod_features},
                   {"hle_scheduler", &rc.hle_scheduler},
                   {"overlay_cache", &rc.overlay_cache},
                   {"overlay_capture_history", &rc.overlay_capture_history}});
    if (cfg::read(t, "overlay_capture_persist_dir", rc.overlay_capture_persist_dir)) {
        check_persist_dir(rc.overlay_capture_persist_dir);
    }
    rc.turbo_loads_set |= cfg::read(t, "turbo_loads", rc.turbo_loads);
    cfg::read(t, "fast_loading_optout", rc.fast_loading_optout);
    rc.offer_turbo_loads_set |= cfg::read(t, "offer_turbo_loads", rc.offer_turbo_loads);
    cfg::read(t, "turbo_audio_sink", rc.turbo_audio_sink);
    cfg::read(t, "idle_skip_store_counters", rc.idle_skip_store_counters);
    if (const toml::value* v = find(t, "idle_skip_store_counter_sites")) {
        for (uint32_t a : cfg::hex_list(*v, "runtime.idle_skip_store_counter_sites")) {
            rc.idle_skip_store_counter_sites.push_back(a);
        }
    }
    cfg::read(t, "idle_skip", rc.idle_skip);
    read_command(t, "overlay_autocompile_cmd", rc.overlay_autocompile_cmd_set, rc.overlay_autocompile_cmd);
    read_command(t, "overlay_autocompile_cmd_tcc", rc.overlay_autocompile_cmd_tcc_set, rc.overlay_autocompile_cmd_tcc);
    if (cfg::read(t, "overlay_backend", rc.overlay_backend)) {
        check_no_nul(rc.overlay_backend, "runtime.overlay_backend");
    }
    read_region_floor(t, rc);
    if (const toml::value* v = find(t, "overlay_native_block")) {
        for (uint32_t a : cfg::hex_list(*v, "runtime.overlay_native_block")) rc.overlay_native_block.push_back(a);
    }
}

void read_corvane_timing(const toml::value& t, RuntimeConfig& rc) {
    rc.corvane_timing_present = true;
    if (cfg::read(t, "mode", rc.corvane_timing_mode)) rc.corvane_timing_mode = ascii_lower(rc.corvane_timing_mode);
    read_int_into(t, "extra_early", 0, 60, "[corvane_timing] extra_early out of range (0..60): {}",
                  rc.corvane_timing_extra_early);
    read_int_into(t, "extra_late", 0, 60, "[corvane_timing] extra_late out of range (0..60): {}",
                  rc.corvane_timing_extra_late);
}

void read_gate_predicate(const toml::value& p, std::vector<RuntimeConfig::GuestCycleScaleGatePred>& out) {
    auto word = [&](const char* key, bool required, uint32_t fallback) -> uint32_t {
        const toml::value* v = required ? &cfg::need(p, key) : find(p, key);
        if (!v) return fallback;
        const int64_t x = cfg::integer(*v);
        if (x < 0 || x > 0xFFFFFFFFll) {
            config_fail(fmt::format("[timing] guest_cycle_scale_gate: {} must be 0..0xFFFFFFFF", key));
        }
        return uint32_t(x);
    };
    RuntimeConfig::GuestCycleScaleGatePred pred;
    pred.addr = word("addr", true, 0);
    pred.value = word("value", true, 0);
    pred.size = word("size", false, 4);
    pred.mask = word("mask", false, 0xFFFFFFFFu);
    const bool size_ok = pred.size == 1 || pred.size == 2 || pred.size == 4;
    if (!size_ok || cfg::site(pred.addr) % pred.size != 0 || (pred.addr & 0x1F800000u) != 0) {
        config_fail("[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4");
    }
    out.push_back(pred);
}

void read_timing(const toml::value& t, RuntimeConfig& rc) {
    read_int_into(t, "guest_cycle_scale", 1, 64, "[timing] guest_cycle_scale must be 1..64", rc.guest_cycle_scale);
    cfg::read(t, "guest_cycle_scale_gated", rc.guest_cycle_scale_gated);
    cfg::read(t, "guest_cycle_scale_batch", rc.guest_cycle_scale_batch);
    const toml::value* gate = find(t, "guest_cycle_scale_gate");
    if (!gate) return;
    if (gate->is_table()) {
        read_gate_predicate(*gate, rc.guest_cycle_scale_gate);
        return;
    }
    const auto& preds = cfg::array(*gate);
    if (preds.size() > 8) config_fail("[timing] guest_cycle_scale_gate: at most 8 predicates");
    for (const toml::value& p : preds) read_gate_predicate(p, rc.guest_cycle_scale_gate);
}

void read_video(const toml::value& t, const std::filesystem::path& root, RuntimeConfig& rc) {
    read_int_into(t, "supersampling", 1, 32, "[video] supersampling out of range (1..32): {}", rc.supersampling);
    read_int_into(t, "depth24_trailing_margin", 0, 64, "[video] depth24_trailing_margin out of range (0..64): {}",
                  rc.depth24_trailing_margin);
    read_resolution(t, "internal_resolution", true,
                    "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, "
                    "auto, or a number of lines",
                    rc.internal_resolution);
    cfg::read(t, "dynamic_resolution", rc.dynamic_resolution);
    read_resolution(t, "dynamic_resolution_min", false,
                    "[video] dynamic_resolution_min must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, "
                    "display, or a number of lines",
                    rc.dynamic_resolution_min);
    read_int_into(t, "resolution_reference_lines", 120, 1024,
                  "[video] resolution_reference_lines out of range (120..1024): {}", rc.resolution_reference_lines);
    int64_t lines = 0;
    if (read_int(t, "match_display_max_lines", 0, 8640,
                 "[video] match_display_max_lines must be 0 (no cap) or 240..8640: {}", lines)) {
        if (lines != 0 && lines < 240) {
            config_fail(fmt::format("[video] match_display_max_lines must be 0 (no cap) or 240..8640: {}", lines));
        }
        rc.match_display_max_lines = int32_t(lines);
    }
    if (read_int(t, "supersample_disable_at_lines", 0, 8640,
                 "[video] supersample_disable_at_lines must be 0 or 240..8640: {}", lines)) {
        if (lines != 0 && lines < 240) {
            config_fail(fmt::format("[video] supersample_disable_at_lines must be 0 or 240..8640: {}", lines));
        }
        rc.supersample_disable_at_lines = int32_t(lines);
    }
    read_int_into(t, "window_width", 640, 7680, "[video] window_width out of range (640..7680): {}", rc.window_width);
    cfg::read(t, "antialiasing", rc.antialiasing);
    read_word(t, "antialiasing_mode", {{"off", 0}, {"fxaa", 1}, {"fxaa_hq", 2}},
              "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": {}", rc.antialiasing_mode);
    if (find(t, "bloom")) {
        const double b = toml_number(t, "bloom");
        // Written so that NaN is refused as well.
        if (!(b >= 0.0 && b <= 2.0)) config_fail(fmt::format("[video] bloom out of range (0.0..2.0): {}", b));
        rc.bloom = float(b);
    }
    if (const toml::value* v = find(t, "post_shader")) {
        check_no_nul(cfg::text(*v), "video.post_shader");
        if (!cfg::text(*v).empty()) rc.post_shader = host_resolve(root, cfg::text(*v));
    }
    if (find(t, "supersample")) {
        const double s = toml_number(t, "supersample");
        if (!(s >= 1.0 && s <= 4.0)) config_fail(fmt::format("[video] supersample out of range (1.0..4.0): {}", s));
        rc.supersample = int32_t(s * 1000.0 + 0.5);
    }
    read_word(t, "texture_filtering", {{"nearest", 0}, {"bilinear", 1}, {"stable", 2}, {"xbr", 3}},
              "[video] texture_filtering must be \"nearest\", \"bilinear\", \"stable\" or \"xbr\": {}",
              rc.texture_filtering);
    read_word(t, "fmv_filter", {{"nearest", 0}, {"bilinear", 1}, {"sharp", 2}, {"bicubic", 3}},
              "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": {}", rc.fmv_filter);
    read_word(t, "renderer", {{"software", 0}, {"opengl", 1}, {"vulkan", 2}},
              "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": {}", rc.renderer);
    read_bools(t, {{"offer_vulkan", &rc.offer_vulkan},
                   {"geometry_correction", &rc.geometry_correction},
                   {"perspective_texturing", &rc.perspective_texturing},
                   {"pgxp_cpu_mode", &rc.pgxp_cpu_mode}});
    if (find(t, "pgxp_tolerance")) {
        rc.pgxp_tolerance = toml_number(t, "pgxp_tolerance");
        rc.pgxp_tolerance_set = true;
    }
    rc.pgxp_position_fallback_set |= cfg::read(t, "pgxp_position_fallback", rc.pgxp_position_fallback);
    read_bools(t, {{"pgxp_preserve_projection", &rc.pgxp_preserve_projection},
                   {"fmv_chroma_smoothing", &rc.fmv_chroma_smoothing}});
    read_word(t, "texture_lod", {{"off", 0}, {"mipmap", 1}}, "[video] texture_lod must be \"off\" or \"mipmap\": {}",
              rc.texture_lod);
    // Checked at the file's width: narrowing first let 4294967297 pass as 1.
    if (const toml::value* v = find(t, "anisotropic_filtering")) {
        const int64_t af = cfg::integer(*v);
        if (af < 1 || af > 16) config_fail(fmt::format("[video] anisotropic_filtering must be 1..16: {}", af));
        rc.anisotropic_filtering = int32_t(af);
    }
    cfg::read(t, "accurate_blending", rc.accurate_blending);
    read_word(t, "dithering", {{"off", 0}, {"on", 1}, {"scaled", 1}, {"fine", 2}},
              "[video] dithering must be \"on\", \"fine\" or \"off\": {}", rc.dithering);
    read_bools(t, {{"pgxp_depth_buffer", &rc.pgxp_depth_buffer}, {"pgxp_color_correction", &rc.pgxp_color_correction}});
    if (find(t, "pgxp_depth_threshold")) rc.pgxp_depth_threshold = toml_number(t, "pgxp_depth_threshold");
    read_word(t, "pgxp_seam", {{"off", 0}, {"fine", 1}, {"wide", 2}},
              "[video] pgxp_seam must be \"off\", \"fine\" or \"wide\"", rc.pgxp_seam);
    cfg::read(t, "pgxp_mod_only", rc.pgxp_mod_only);
    read_word(t, "crt_filter", {{"raw", 0}, {"crt", 1}, {"composite", 2}, {"trinitron", 3}},
              "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": {}", rc.crt_filter);
    cfg::read(t, "scanlines", rc.scanlines);
    if (find(t, "scanline_strength")) {
        const double s = toml_number(t, "scanline_strength");
        rc.scanline_strength = s > 1.0 ? 1.0 : (s >= 0.0 ? s : 0.0);  // NaN falls to 0 with the negatives
    }
    read_bools(t, {{"auto_skip_fmv", &rc.auto_skip_fmv}, {"offer_skip_fmv", &rc.offer_skip_fmv}});
    for (auto [key, field] : {std::pair{"fmv_skip_total_table", &rc.fmv_skip_total_table},
                              std::pair{"fmv_skip_movie_id", &rc.fmv_skip_movie_id},
                              std::pair{"fmv_skip_end_total", &rc.fmv_skip_end_total}}) {
        if (const toml::value* v = find(t, key)) *field = uint32_t(uint64_t(cfg::integer(*v)));
    }
    cfg::read(t, "fmv_skip_no_xa", rc.fmv_skip_no_xa);
    if (const toml::value* v = find(t, "fmv_skip_no_xa_hold")) {
        const int64_t hold = cfg::integer(*v);
        rc.fmv_skip_no_xa_hold = int32_t(hold);
        if (hold < 4 || hold > 3600) config_fail("[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks");
    }
    read_bools(t, {{"low_latency_input", &rc.low_latency_input},
                   {"texture_window_batching", &rc.texture_window_batching},
                   {"render_thread", &rc.render_thread},
                   {"offer_render_pipeline", &rc.offer_render_pipeline},
                   {"present_thread", &rc.present_thread},
                   {"frame_generation", &rc.frame_generation}});
    read_word(t, "frame_generation_method", {{"redraw", 0}, {"reprojection", 1}},
              "[video] frame_generation_method must be \"redraw\"|\"reprojection\": {}", rc.frame_generation_method);
    read_word(t, "vsync", {{"on", 1}, {"vsync", 1}, {"off", 0}, {"immediate", 0}, {"adaptive", -1}, {"vrr", 2}},
              "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": {}", rc.vsync);
    cfg::read(t, "frame_interpolation", rc.frame_interpolation);
    if (const toml::value* v = find(t, "frame_interpolation_fps")) {
        const int64_t fps = cfg::integer(*v);
        if (fps != 0 && (fps < 90 || fps > INT32_MAX)) {
            config_fail("[video] frame_interpolation_fps must be 0 (display) or >= 90");
        }
        rc.frame_interpolation_fps = int32_t(fps);
    }
    cfg::read(t, "offer_frame_interpolation", rc.offer_frame_interpolation);
    if (const toml::value* v = find(t, "aspect_ratio")) {
        const std::string& s = cfg::text(*v);
        if (!parse_aspect_ratio(s, rc.aspect_width, rc.aspect_height)) {
            config_fail(fmt::format("[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than "
                                    "32:9 (e.g. \"4:3\", \"16:9\"): {}",
                                    s));
        }
    }
}

void read_audio(const toml::value& t, RuntimeConfig& rc) {
    read_int_into(t, "buffer_ms", 30, 500, "[audio] buffer_ms out of range (30..500): {}", rc.audio_buffer_ms);
    cfg::read(t, "spu_hq", rc.audio_spu_hq);
}

void read_controller(const toml::value& t, RuntimeConfig& rc) {
    // Later keys win: a player's mode beats default_mode, which beats that
    // player's analog switch, which beats default_analog.
    auto analog = [&](const char* key, bool p1, bool p2) {
        bool on = false;
        if (!cfg::read(t, key, on)) return;
        const int mode = on ? kPadAnalog : kPadDigital;
        if (p1) rc.p1_pad_mode = mode;
        if (p2) rc.p2_pad_mode = mode;
        rc.pad_modes_set = true;
    };
    auto mode = [&](const char* key, bool p1, bool p2) {
        const toml::value* v = find(t, key);
        if (!v) return;
        const int m = pad_mode_from_string(cfg::text(*v), kPadAnalog);
        if (p1) rc.p1_pad_mode = m;
        if (p2) rc.p2_pad_mode = m;
        rc.pad_modes_set = true;
    };
    analog("default_analog", true, true);
    analog("p1_analog", true, false);
    analog("p2_analog", false, true);
    mode("default_mode", true, true);
    mode("p1_mode", true, false);
    mode("p2_mode", false, true);
    if (cfg::read(t, "p1_device", rc.p1_device)) {
        check_no_nul(rc.p1_device, "controller.p1_device");
        rc.p1_device_set = !rc.p1_device.empty();
    }
    if (cfg::read(t, "p2_device", rc.p2_device)) {
        check_no_nul(rc.p2_device, "controller.p2_device");
        rc.p2_device_set = !rc.p2_device.empty();
    }
    read_bools(t, {{"lock_mode", &rc.lock_mode}, {"lock_device", &rc.lock_device}});
    rc.deadzone_set |=
        read_int_into(t, "deadzone", 0, 32767, "[controller] deadzone out of range (0..32767): {}", rc.deadzone);
    rc.multitap_port_set |= read_int_into(t, "multitap_port", 1, 2, "[controller] multitap_port must be 1 or 2, got {}",
                                          rc.multitap_port);
    rc.multitap_set |= cfg::read(t, "multitap", rc.multitap);
    rc.multitap_analog_set |= cfg::read(t, "multitap_analog", rc.multitap_analog);
    cfg::read(t, "legacy_pad_config", rc.legacy_pad_config);
    if (const toml::value* v = find(t, "direct_shortcut")) {
        const std::string& s = cfg::text(*v);
        if (s != "rewind" && s != "save_state_menu" && s != "fast_forward" && s != "fast_forward_toggle") {
            config_fail(fmt::format("[controller] direct_shortcut must be rewind, save_state_menu, fast_forward or "
                                    "fast_forward_toggle, got '{}'",
                                    s));
        }
        rc.direct_shortcut = s;
        if (!cfg::read(t, "direct_shortcut_button", rc.direct_shortcut_button)) {
            config_fail("[controller] direct_shortcut needs direct_shortcut_button");
        }
        check_no_nul(rc.direct_shortcut_button, "controller.direct_shortcut_button");
    }
    read_bools(t, {{"select_shortcuts", &rc.select_shortcuts},
                   {"experimental_jogcon_force_feedback", &rc.jogcon_force_feedback},
                   {"experimental_jogcon_force_feedback_invert", &rc.jogcon_force_feedback_invert}});
    rc.anti_deadzone_set |= read_int_into(t, "anti_deadzone", 0, 32767,
                                          "[controller] anti_deadzone out of range (0..32767): {}", rc.anti_deadzone);
}

}  // namespace

std::string join_command_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += ' ';
        if (!w.empty() && w.find_first_of(" \t\n\r\v\f\"'") == std::string::npos) {
            text += w;
            continue;
        }
        // Double quotes around everything but a double quote, which goes in
        // single quotes: the splitter joins the pieces into one word.
        text += '"';
        for (char c : w) {
            if (c == '"') text += "\"'\"'\"";
            else text += c;
        }
        text += '"';
    }
    return text;
}

bool split_command_words(std::string_view text, std::vector<std::string>& out) {
    std::vector<std::string> words;
    std::string cur;
    bool in_word = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                cur += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (in_word) words.push_back(std::move(cur));
            cur.clear();
            in_word = false;
        } else {
            cur += c;
            in_word = true;
        }
    }
    if (quote) return false;
    if (in_word) words.push_back(std::move(cur));
    out = std::move(words);
    return true;
}

RuntimeConfig parse_runtime_block(const toml::value& document, const std::filesystem::path& project_root) {
    RuntimeConfig rc;
    if (const toml::value* t = find(document, "localization")) read_localization(*t, rc);
    if (const toml::value* t = find(document, "runtime")) read_runtime(*t, project_root, rc);
    if (const toml::value* t = find(document, "corvane_timing")) read_corvane_timing(*t, rc);
    if (const toml::value* t = find(document, "timing")) read_timing(*t, rc);
    if (const toml::value* t = find(document, "video")) read_video(*t, project_root, rc);
    if (const toml::value* t = find(document, "launcher")) cfg::read(*t, "quick_controls", rc.launcher_quick_controls);
    if (const toml::value* t = find(document, "audio")) read_audio(*t, rc);
    if (const toml::value* t = find(document, "controller")) read_controller(*t, rc);
    return rc;
}

}  // namespace TamarindV4
