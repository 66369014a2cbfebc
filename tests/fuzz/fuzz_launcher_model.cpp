// The launcher model over a stored settings record and remembered-path file
// of any content: initialisation, every setting operation and every label.
// Each label is a terminated text, the clamped settings stay in their bounds
// and the commit gives back the working record unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "harness.h"
#include "launcher/model/model.h"
#include "launcher/model/setting_ops.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher model: %s\n", what);
    std::abort();
}

void label(const char* text) {
    if (text) check(std::strlen(text) < 4096, "an unterminated label");
}

const char* const kNames[] = {"software", "opengl", "vulkan"};
const char* const kLanguages[] = {"English", "Deutsch"};
const char* const kFilters[] = {"Nearest", "xBR"};
const int32_t kFilterValues[] = {0, 3};
const char* const kResLabels[] = {"1x", "2x", "4x"};
const int32_t kResValues[] = {1, 2, 4};
const char* const kAspects[] = {"4:3", "16:9"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    // The host's switches from the first four bytes, the refresh rate and
    // player count next, then the settings record and the remembered path.
    const uint32_t offers = in.u32();
    RecompLauncherCGameInfo g{};
    g.platform_name = (offers & 1) ? "PLAYSTATION" : "GAME BOY";
    auto on = [&](int bit) { return int32_t((offers >> bit) & 1); };
    g.rewind_offered = on(1);
    g.vsync_offered = on(2);
    g.vrr_allowed = on(3);
    g.window_sizes_offered = on(4);
    g.deadzone_offered = on(5);
    g.renderer_offered = on(6);
    g.screen_kinds_offered = on(7);
    g.texture_filter_offered = on(8);
    g.internal_resolution_offered = on(9);
    g.frame_interpolation_offered = on(10);
    g.sharp_fractional_offered = on(11);
    g.adaptive_view_offered = on(12);
    g.widescreen_offered = on(13);
    g.aspect_mask = int32_t((offers >> 14) & 7);
    g.mouse_pairing_offered = on(17);
    g.gyro_offered = on(18);
    g.controller_types_offered = on(19);
    g.controller_types_changeable = on(20);
    g.negcon_allowed = on(21);
    g.shaders_offered = on(22);
    g.scanlines_offered = on(23);
    g.movie_filter_offered = on(24);
    if (on(25)) g.renderer_names = kNames, g.renderer_count = 3;
    if (on(26)) g.languages = kLanguages, g.language_count = 2;
    if (on(27)) g.texture_filter_names = kFilters, g.texture_filter_values = kFilterValues, g.texture_filter_count = 2;
    g.internal_resolution_labels = kResLabels;
    g.internal_resolution_values = kResValues;
    g.internal_resolution_count = 3;
    if (on(28)) g.aspect_list = kAspects, g.aspect_count = 2;
    g.display_refresh_hz = int16_t(in.u16());
    g.player_count = int8_t(in.u8());
    g.locked_controller_type = int8_t(in.u8());
    g.fast_forward_min = int8_t(in.u8());
    g.fast_forward_max = int8_t(in.u8());
    const std::string dir = Tamarind::fuzz::scratch().string() + "/";
    g.config_path = nullptr;
    std::string config = dir + "config.ini";
    g.config_path = config.c_str();

    auto settings = std::make_unique<RecompLauncherCSettings>();
    in.bytes(settings.get(), sizeof *settings);
    std::string remembered(reinterpret_cast<const char*>(in.here()), in.left());
    Tamarind::fuzz::put("rom.cfg", remembered);

    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), settings.get(), &g, nullptr);
    const RecompLauncherCSettings& s = m->settings;
    check(m->player_count >= 1 && m->player_count <= 8, "player count");
    check(s.rewind_interval == 1 || s.rewind_interval == 4 || s.rewind_interval == 8 || s.rewind_interval == 12 ||
              s.rewind_interval == 15,
          "rewind interval");
    check(std::memchr(m->rom_path, 0, sizeof m->rom_path) != nullptr, "an unterminated content path");
    if (g.deadzone_offered) check(s.deadzone[0] >= 0 && s.deadzone[0] <= 50 && s.deadzone[0] % 5 == 0, "dead zone");

    using Op = void (*)(LauncherModel*);
    const Op ops[] = {
        launcher_model_cycle_scale,       launcher_model_toggle_filter,        launcher_model_cycle_scaling_filter,
        launcher_model_cycle_view_mode,   launcher_model_cycle_display_layout, launcher_model_cycle_aspect,
        launcher_model_toggle_renderer,   launcher_model_cycle_vsync,          launcher_model_cycle_fmv_filter,
        launcher_model_cycle_interp_fps,  launcher_model_cycle_rewind_depth,   launcher_model_cycle_rewind_interval,
        launcher_model_cycle_language,    launcher_model_toggle_scanlines,     launcher_model_toggle_adaptive_view,
        [](LauncherModel* x) { launcher_model_cycle_freq(x); },
        [](LauncherModel* x) { launcher_model_cycle_window_size(x); },
        [](LauncherModel* x) { launcher_model_cycle_supersampling(x); },
        [](LauncherModel* x) { launcher_model_cycle_aa(x); },
        [](LauncherModel* x) { launcher_model_toggle_texture_filter(x); },
        [](LauncherModel* x) { launcher_model_cycle_screen_kind(x); },
        [](LauncherModel* x) { launcher_model_cycle_fullscreen(x); },
        [](LauncherModel* x) { launcher_model_cycle_deadzone_pct(x); },
        [](LauncherModel* x) { launcher_model_ws_cells_delta(x, 3); },
        [](LauncherModel* x) { launcher_model_set_renderer(x, 7); },
        [](LauncherModel* x) { launcher_model_set_shader_path(x, "crt.pfx"); },
    };
    using Label = const char* (*)(const LauncherModel*);
    const Label labels[] = {
        launcher_model_scaling_filter_label,  launcher_model_view_mode_label,   launcher_model_display_layout_label,
        launcher_model_ws_cells_label,        launcher_model_aspect_label,      launcher_model_window_size_label,
        launcher_model_renderer_label,        launcher_model_vsync_label,       launcher_model_supersampling_label,
        launcher_model_internal_resolution_label, launcher_model_aa_label,      launcher_model_texture_filter_label,
        launcher_model_fmv_filter_label,      launcher_model_screen_kind_label, launcher_model_interp_fps_label,
        launcher_model_rewind_depth_label,    launcher_model_rewind_interval_label, launcher_model_fullscreen_label,
        launcher_model_language_label,        launcher_model_deadzone_pct_label,
    };
    for (Op op : ops) {
        for (Label l : labels) label(l(m.get()));
        op(m.get());
    }
    for (Label l : labels) label(l(m.get()));
    char text[256];
    launcher_model_rom_report(m.get(), text, sizeof text);
    check(std::strlen(text) < sizeof text, "report");

    auto out = std::make_unique<RecompLauncherCSettings>();
    launcher_model_commit(m.get(), out.get());
    check(std::memcmp(out.get(), &m->settings, sizeof *out) == 0, "the commit changed the record");
    return 0;
}
