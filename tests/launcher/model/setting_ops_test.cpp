#include "launcher/model/setting_ops.h"

#include "launcher/model/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A model with every gate open, on the PlayStation profile.
std::unique_ptr<LauncherModel> open_model(std::function<void(RecompLauncherCGameInfo&)> host = {}) {
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    g.rewind_offered = 1;
    g.vsync_offered = 1;
    g.scanlines_offered = 1;
    g.movie_filter_offered = 1;
    g.shaders_offered = 1;
    g.renderer_offered = 1;
    g.run_ahead_offered = 1;
    g.sharp_fractional_offered = 1;
    g.display_refresh_hz = 200;
    if (host) host(g);
    auto m = std::make_unique<LauncherModel>();
    RecompLauncherCSettings s{};
    s.rewind_depth = 100;
    s.rewind_interval = 4;
    s.vsync = 1;
    launcher_model_init(m.get(), &s, &g, nullptr);
    return m;
}

}  // namespace

// One step of each cycle from a stored value, including the values outside
// its ring.
TEST(LauncherSettingOps, CyclesStepByTable) {
    struct Case {
        const char* what;
        int32_t RecompLauncherCSettings::*field;
        int before;
        std::function<void(LauncherModel*)> op;
        int after;
    };
    using S = RecompLauncherCSettings;
    auto freq = [](LauncherModel* m) { launcher_model_cycle_freq(m); };
    auto size = [](LauncherModel* m) { launcher_model_cycle_window_size(m); };
    auto interval = [](LauncherModel* m) { launcher_model_cycle_rewind_interval(m); };
    auto depth = [](LauncherModel* m) { launcher_model_cycle_rewind_depth(m); };
    auto vsync = [](LauncherModel* m) { launcher_model_cycle_vsync(m); };
    auto ss = [](LauncherModel* m) { launcher_model_cycle_supersampling(m); };
    auto aa = [](LauncherModel* m) { launcher_model_cycle_aa(m); };
    auto fs = [](LauncherModel* m) { launcher_model_cycle_fullscreen(m); };
    auto fmv = [](LauncherModel* m) { launcher_model_cycle_fmv_filter(m); };
    auto scale = [](LauncherModel* m) { launcher_model_cycle_scale(m); };
    auto interp = [](LauncherModel* m) { launcher_model_cycle_interp_fps(m); };
    const Case cases[] = {
        {"rate 22050", &S::audio_rate, 22050, freq, 32000},
        {"rate 32000", &S::audio_rate, 32000, freq, 44100},
        {"rate 44100", &S::audio_rate, 44100, freq, 48000},
        {"rate 48000", &S::audio_rate, 48000, freq, 32040},
        {"rate 32040", &S::audio_rate, 32040, freq, 32000},
        {"width 1024", &S::window_size, 1024, size, 1280},
        {"width 1920", &S::window_size, 1920, size, 960},
        {"interval 15", &S::rewind_interval, 15, interval, 30},
        {"interval 30", &S::rewind_interval, 30, interval, 1},
        {"interval 7", &S::rewind_interval, 7, interval, 30},
        {"depth 200", &S::rewind_depth, 200, depth, 50},
        {"depth 75", &S::rewind_depth, 75, depth, 100},
        {"vsync 3 without variable refresh", &S::vsync, 3, vsync, 1},
        {"vsync 0", &S::vsync, 0, vsync, 2},
        {"vsync 4 without variable refresh", &S::vsync, 4, vsync, 2},
        {"supersampling 0", &S::supersampling, 0, ss, 2},
        {"supersampling 4", &S::supersampling, 4, ss, 1},
        {"supersampling 9", &S::supersampling, 9, ss, 1},
        {"antialiasing 8", &S::antialiasing, 8, aa, 0},
        {"antialiasing 3", &S::antialiasing, 3, aa, 0},
        {"antialiasing 4", &S::antialiasing, 4, aa, 8},
        {"fullscreen -1", &S::fullscreen, -1, fs, 1},
        {"fullscreen 2", &S::fullscreen, 2, fs, 0},
        {"fullscreen 7", &S::fullscreen, 7, fs, 0},
        {"movie filter 4", &S::movie_filter, 4, fmv, 1},
        {"movie filter 9", &S::movie_filter, 9, fmv, 1},
        {"scale 6", &S::window_scale, 6, scale, 1},
        {"scale 0", &S::window_scale, 0, scale, 1},
        {"scale 3", &S::window_scale, 3, scale, 4},
        {"interpolation 144", &S::interpolation_rate, 144, interp, 165},
        {"interpolation 165 wraps within the class", &S::interpolation_rate, 165, interp, 0},
        {"interpolation 100", &S::interpolation_rate, 100, interp, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = open_model();
        ASSERT_EQ(m->refresh_class, 5);  // 200 Hz: 0, 90, 120, 144, 165
        m->settings.*c.field = c.before;
        c.op(m.get());
        EXPECT_EQ(m->settings.*c.field, c.after);
    }
}

TEST(LauncherSettingOps, GatesAndClamps) {
    auto m = open_model();
    m->settings.fullscreen = 1;
    m->settings.window_scale = 2;
    launcher_model_cycle_scale(m.get());
    launcher_model_set_scale(m.get(), 5);
    EXPECT_EQ(m->settings.window_scale, 2) << "no window scale while fullscreen";
    m->settings.fullscreen = 0;
    launcher_model_set_scale(m.get(), 9);
    EXPECT_EQ(m->settings.window_scale, 6);

    m->vrr_allowed = true;
    m->settings.vsync = 3;
    launcher_model_cycle_vsync(m.get());
    EXPECT_EQ(m->settings.vsync, 4);
    launcher_model_set_vsync(m.get(), 5);
    EXPECT_EQ(m->settings.vsync, 4);
    launcher_model_toggle_vsync(m.get());
    EXPECT_EQ(m->settings.vsync, 2);
    launcher_model_toggle_vsync(m.get());
    EXPECT_EQ(m->settings.vsync, 1);

    m->settings.deadzone[0] = 47;
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 50);
    EXPECT_EQ(m->settings.deadzone[1], 50);
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 0);
    EXPECT_STREQ(launcher_model_deadzone_pct_label(m.get()), "0%");

    m->settings.volume = 95;
    launcher_model_volume_delta(m.get(), 10);
    EXPECT_EQ(m->settings.volume, 100);
    launcher_model_volume_delta(m.get(), -250);
    EXPECT_EQ(m->settings.volume, 0);

    launcher_model_set_run_ahead(m.get(), 7);
    EXPECT_EQ(m->settings.run_ahead, 4);
    launcher_model_set_scanline_strength_pct(m.get(), 0);
    EXPECT_EQ(m->settings.scanline_strength, 1);
    launcher_model_set_scanline_strength_pct(m.get(), 300);
    EXPECT_EQ(m->settings.scanline_strength, 100);
    m->settings.scanline_strength = 0;
    launcher_model_toggle_scanlines(m.get());
    EXPECT_EQ(m->settings.scanline_strength, 50);

    // With the gate closed the operations do nothing.
    m->rewind_offered = false;
    m->settings.rewind_interval = 15;
    launcher_model_cycle_rewind_interval(m.get());
    EXPECT_EQ(m->settings.rewind_interval, 15);
    m->vsync_offered = false;
    launcher_model_set_vsync(m.get(), 2);
    EXPECT_EQ(m->settings.vsync, 1);

    auto slow = open_model([](RecompLauncherCGameInfo& g) { g.display_refresh_hz = 60; });
    slow->settings.interpolation_rate = 0;
    launcher_model_cycle_interp_fps(slow.get());
    EXPECT_EQ(slow->settings.interpolation_rate, 0) << "a refresh class of 1 offers no choice";
}

TEST(LauncherSettingOps, ScalingFilterCycleAndLabels) {
    auto m = open_model();
    const char* seen[4];
    for (const char*& s : seen) {
        s = launcher_model_scaling_filter_label(m.get());
        launcher_model_cycle_scaling_filter(m.get());
    }
    EXPECT_STREQ(seen[0], "Nearest");
    EXPECT_STREQ(seen[1], "Linear");
    EXPECT_STREQ(seen[2], "Sharp fractional");
    EXPECT_STREQ(seen[3], "Nearest");
    m->settings.linear_filter = 0;
    m->settings.sharp_fractional = 1;
    launcher_model_toggle_filter(m.get());
    EXPECT_EQ(m->settings.linear_filter, 1);
    EXPECT_EQ(m->settings.sharp_fractional, 0) << "linear switches sharp fractional off";

    // The label tells the stored switches, whether or not the host offers the cycle.
    auto plain = open_model([](RecompLauncherCGameInfo& g) { g.sharp_fractional_offered = 0; });
    plain->settings.sharp_fractional = 1;
    plain->settings.linear_filter = 1;
    EXPECT_STREQ(launcher_model_scaling_filter_label(plain.get()), "Sharp fractional");
    plain->settings.sharp_fractional = 0;
    EXPECT_STREQ(launcher_model_scaling_filter_label(plain.get()), "Linear");
}

TEST(LauncherSettingOps, RendererByNamesLabelsOrNeither) {
    const char* const names[] = {"software", "opengl", "vulkan"};
    const char* const labels[] = {"Software", "", "Vulkan (beta)"};
    auto m = open_model([&](RecompLauncherCGameInfo& g) {
        g.renderer_names = names;
        g.renderer_labels = labels;
        g.renderer_count = 3;
    });
    EXPECT_EQ(m->settings.renderer_index, 0) << "an empty stored name matches nothing";
    EXPECT_STREQ(launcher_model_renderer_id(m.get()), "software");
    launcher_model_toggle_renderer(m.get());
    EXPECT_STREQ(launcher_model_renderer_id(m.get()), "opengl");
    EXPECT_STREQ(launcher_model_renderer_label(m.get()), "opengl") << "an empty label shows the name";
    launcher_model_set_renderer(m.get(), 9);
    EXPECT_EQ(m->settings.renderer_index, 2);
    EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 2), "Vulkan (beta)");
    EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 3), "");
    launcher_model_set_renderer_id(m.get(), "metal");
    EXPECT_EQ(m->settings.renderer_index, 2) << "unknown names change nothing";
    launcher_model_set_renderer_id(m.get(), "software");
    EXPECT_EQ(m->settings.renderer_index, 0);

    // A shader selects the OpenGL pipeline; an empty path only clears.
    launcher_model_set_shader_path(m.get(), "");
    EXPECT_EQ(m->settings.renderer_index, 0);
    launcher_model_set_shader_path(m.get(), "shaders/crt.pfx");
    EXPECT_STREQ(m->settings.shader_path, "shaders/crt.pfx");
    EXPECT_EQ(m->settings.output_method, 2);
    EXPECT_EQ(m->settings.renderer_index, 1);
    EXPECT_STREQ(m->settings.renderer_name, "opengl");
    // A path longer than the field holds is refused whole, not cut.
    launcher_model_set_renderer(m.get(), 0);
    m->settings.output_method = 0;
    const std::string longest(sizeof m->settings.shader_path - 1, 'a'), too_long(sizeof m->settings.shader_path, 'b');
    launcher_model_set_shader_path(m.get(), too_long.c_str());
    EXPECT_STREQ(m->settings.shader_path, "shaders/crt.pfx");
    EXPECT_EQ(m->settings.renderer_index, 0);
    EXPECT_EQ(m->settings.output_method, 0);
    launcher_model_set_shader_path(m.get(), longest.c_str());
    EXPECT_EQ(std::string(m->settings.shader_path), longest) << "the longest path the field holds is kept whole";

    const char* const only_labels[] = {"Software", "OpenGL (Recommended)"};
    auto l = open_model([&](RecompLauncherCGameInfo& g) {
        g.renderer_labels = only_labels;
        g.renderer_count = 2;
    });
    EXPECT_EQ(l->settings.renderer_index, 0) << "a stored index in range stays";
    l->settings.renderer_index = 5;
    launcher_model_apply_renderer_settings(l.get());
    EXPECT_EQ(l->settings.renderer_index, 1) << "out of range: the OpenGL label is taken";
    EXPECT_STREQ(launcher_model_renderer_label(l.get()), "OpenGL (Recommended)");
    launcher_model_toggle_renderer(l.get());
    EXPECT_EQ(l->settings.renderer_index, 0);

    auto none = open_model();
    EXPECT_EQ(launcher_model_renderer_count(none.get()), 2);
    EXPECT_STREQ(launcher_model_renderer_label_at(none.get(), 0), "Software");
    EXPECT_STREQ(launcher_model_renderer_label_at(none.get(), 1), "OpenGL");
}

TEST(LauncherSettingOps, AspectAndViewModeByMask) {
    auto m = open_model([](RecompLauncherCGameInfo& g) {
        g.aspect_mask = 4;  // 21:9 only
        g.adaptive_view_offered = 1;
    });
    std::vector<std::string> views;
    for (int i = 0; i < 4; ++i) {
        views.push_back(launcher_model_view_mode_label(m.get()));
        launcher_model_cycle_view_mode(m.get());
    }
    EXPECT_EQ(views, (std::vector<std::string>{"4:3 (Native)", "21:9 (Ultrawide)", "Adaptive", "4:3 (Native)"}));
    m->settings.display_aspect = 0;
    launcher_model_cycle_aspect(m.get());
    EXPECT_EQ(m->settings.display_aspect, 2) << "16:9 is not offered";
    launcher_model_cycle_aspect(m.get());
    EXPECT_EQ(m->settings.display_aspect, 0);
    EXPECT_TRUE(launcher_model_aspect_offered(m.get(), 0));
    EXPECT_FALSE(launcher_model_aspect_offered(m.get(), 1));
    EXPECT_TRUE(launcher_model_aspect_offered(m.get(), 2));
    EXPECT_FALSE(launcher_model_aspect_offered(m.get(), 3));

    auto plain = open_model([](RecompLauncherCGameInfo& g) { g.widescreen_offered = 1; });
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        seen.push_back(launcher_model_view_mode_label(plain.get()));
        launcher_model_cycle_view_mode(plain.get());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Native", "16:9 fixed", "Native"}));
}

TEST(LauncherSettingOps, DisplayLayoutsCycleThroughTheHostList) {
    const char* const layouts[] = {"Single", "Side by side", "Stacked"};
    auto m = open_model([&](RecompLauncherCGameInfo& g) {
        g.display_layouts = layouts;
        g.display_layout_count = 3;
    });
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(launcher_model_display_layout_label(m.get()));
        launcher_model_cycle_display_layout(m.get());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Single", "Side by side", "Stacked", "Single"}));
    m->settings.display_layout = -4;
    launcher_model_cycle_display_layout(m.get());
    EXPECT_EQ(m->settings.display_layout, 1);
    auto none = open_model();
    none->settings.display_layout = 2;
    launcher_model_cycle_display_layout(none.get());
    EXPECT_EQ(none->settings.display_layout, 2) << "no host list: nothing to cycle";
    EXPECT_STREQ(launcher_model_display_layout_label(none.get()), "Default");
}

// "(index + 1) modulo count" for any stored index, a negative one included;
// the layout and aspect lists send a negative index to 1 but keep it inside
// a list of one.
TEST(LauncherSettingOps, NextIndicesAreTakenModuloTheList) {
    const char* const labels[] = {"Software", "OpenGL", "Vulkan"};
    const char* const languages[] = {"English", "Deutsch", "Français"};
    const char* const one[] = {"Single"};
    auto m = open_model([&](RecompLauncherCGameInfo& g) {
        g.renderer_labels = labels;
        g.renderer_count = 3;
        g.languages = languages;
        g.language_count = 3;
        g.display_layouts = one;
        g.display_layout_count = 1;
        g.aspect_list = one;
        g.aspect_count = 1;
    });
    struct Case {
        int before, after;
    } const cases[] = {{-1, 0}, {-2, 2}, {-4, 0}, {0, 1}, {2, 0}, {5, 0}, {2147483647, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        m->settings.renderer_index = c.before;
        launcher_model_toggle_renderer(m.get());
        EXPECT_EQ(m->settings.renderer_index, c.after);
        m->settings.language = c.before;
        launcher_model_cycle_language(m.get());
        EXPECT_EQ(m->settings.language, c.after);
    }
    m->settings.display_layout = -3;
    launcher_model_cycle_display_layout(m.get());
    EXPECT_EQ(m->settings.display_layout, 0) << "there is no second layout";
    m->settings.display_aspect = -3;
    launcher_model_cycle_aspect(m.get());
    EXPECT_EQ(m->settings.display_aspect, 0) << "there is no second aspect";
}

TEST(LauncherSettingOps, LabelsAndTheirFallbacks) {
    auto m = open_model();
    m->settings.window_size = 1600;
    m->settings.display_aspect = 2;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), "1600 \xC3\x97 685");
    m->settings.window_size = 0;
    m->settings.display_aspect = 0;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), "960 \xC3\x97 720");
    // A width the host never bounded is labelled without overflowing.
    m->settings.window_size = 2139062143;
    m->settings.display_aspect = 5;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), "2139062143 \xC3\x97 916740918");
    m->settings.volume = 2147483647;
    launcher_model_volume_delta(m.get(), 10);
    EXPECT_EQ(m->settings.volume, 100);
    m->settings.rewind_interval = 30;
    EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "30");
    m->settings.rewind_interval = 7;
    EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "15");
    m->settings.rewind_depth = 75;
    EXPECT_STREQ(launcher_model_rewind_depth_label(m.get()), "50");
    m->settings.supersampling = 7;
    EXPECT_STREQ(launcher_model_supersampling_label(m.get()), "4x");
    m->settings.antialiasing = 3;
    EXPECT_STREQ(launcher_model_aa_label(m.get()), "On");
    m->settings.interpolation_rate = 120;
    EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "120 fps");
    m->settings.screen_kind = 9;
    EXPECT_STREQ(launcher_model_screen_kind_label(m.get()), "Trinitron");
    EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
    EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
    EXPECT_STREQ(launcher_model_view_mode_label(nullptr), "Native");
    EXPECT_STREQ(launcher_model_display_layout_label(nullptr), "Default");
    EXPECT_STREQ(launcher_model_ws_cells_label(m.get()), "8 cells");
    EXPECT_EQ(launcher_model_ws_cells_delta(m.get(), 3), 0) << "the PlayStation has no widescreen cells";
    EXPECT_EQ(launcher_model_scanline_strength_pct(m.get()), 50);
}

TEST(LauncherSettingOps, TextureFilterAndInternalResolutionLists) {
    const char* const names[] = {"Nearest", "xBR", "JINC"};
    const int32_t values[] = {0, 3, 7};
    const char* const res_labels[] = {"1x", "2x", "4x"};
    const int32_t res_values[] = {1, 2, 4};
    auto m = open_model([&](RecompLauncherCGameInfo& g) {
        g.texture_filter_offered = 1;
        g.texture_filter_names = names;
        g.texture_filter_values = values;
        g.texture_filter_count = 3;
        g.internal_resolution_offered = 1;
        g.internal_resolution_labels = res_labels;
        g.internal_resolution_values = res_values;
        g.internal_resolution_count = 3;
    });
    EXPECT_EQ(m->settings.texture_filter, 0);
    EXPECT_EQ(launcher_model_toggle_texture_filter(m.get()), 3);
    EXPECT_STREQ(launcher_model_texture_filter_label(m.get()), "xBR");
    EXPECT_EQ(launcher_model_normalize_texture_filter(m.get(), 5), 0);
    m->settings.texture_filter = 7;
    EXPECT_EQ(launcher_model_toggle_texture_filter(m.get()), 0) << "wraps";
    EXPECT_EQ(m->settings.internal_resolution, 1) << "a stored 0 is not in the list";
    launcher_model_set_internal_resolution(m.get(), 2);
    EXPECT_STREQ(launcher_model_internal_resolution_label(m.get()), "4x");
    launcher_model_set_internal_resolution(m.get(), 3);
    EXPECT_EQ(launcher_model_internal_resolution_index(m.get()), 2);
}

namespace {
int g_feature_count = 0;
int vsync_feature(void*, int index, RecompLauncherCModFeature* out) {
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->name, sizeof out->name, "%s", index == 0 ? "Quiet" : "Smooth frames");
    out->enabled = 1;
    out->vsync_off = index == 1;
    return 1;
}
}  // namespace

TEST(LauncherSettingOps, VsyncForcedOffNamesTheFirstEnabledFeature) {
    RecompLauncherCModProvider p{};
    p.feature_count = [](void*) { return g_feature_count; };
    p.feature_get = vsync_feature;
    auto m = open_model([&](RecompLauncherCGameInfo& g) { g.mod_provider = &p; });
    g_feature_count = 1;
    EXPECT_EQ(launcher_model_vsync_forced_off_by(m.get()), nullptr);
    g_feature_count = 2;
    EXPECT_STREQ(launcher_model_vsync_forced_off_by(m.get()), "Smooth frames");
    p.feature_get = nullptr;
    EXPECT_EQ(launcher_model_vsync_forced_off_by(m.get()), nullptr);
}

TEST(LauncherSettingOps, EachCycleLabelListsWithoutTouchingTheModel) {
    auto m = open_model();
    m->settings.fullscreen = 0;
    std::vector<std::string> labels;
    const int n = launcher_model_each_cycle_label(
        m.get(), [](LauncherModel* s) { launcher_model_cycle_fullscreen(s); }, launcher_model_fullscreen_label,
        [](const char* l, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(l); }, &labels);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(labels, (std::vector<std::string>{"Off", "Borderless", "Exclusive"}));
    EXPECT_EQ(m->settings.fullscreen, 0);
    EXPECT_EQ(launcher_model_each_cycle_label(m.get(), nullptr, launcher_model_fullscreen_label, nullptr, nullptr), 0);
}
