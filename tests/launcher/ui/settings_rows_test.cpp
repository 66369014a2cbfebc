// The picture presets over a mod provider that keeps its options in memory,
// the built-in mods' look-ups, the audio-buffer slider's steps and tags, and
// the rows drawn in a frame.
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/settings_view.h"

#include "launcher/ui/draw.h"

#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Tamarind::test::fake_mods;
using Tamarind::test::psx_model;

const char* const kResolutionLabels[] = {"Native", "720p", "1080p"};
const int32_t kResolutions[] = {1, 720, 1080};
const int32_t kResolutionsWithout1080[] = {1, 720, 1440};

class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        FakeFeature filtering{"psx.enhancement.image-filtering", "image-filtering", "Image filtering", "", false, false,
                              {choice("smoothing", {"sharp", "smooth"}, "sharp"),
                               choice("texture_filtering", {"nearest", "bilinear"}, "nearest"),
                               // No "bicubic": this entry cannot be applied.
                               choice("fmv_filtering", {"nearest", "bilinear"}, "nearest")}};
        FakeOption dithering = plain("video.dithering", "on", "Picture");
        dithering.disabled = true;
        FakeFeature video{kPsxSettingsPackage, "video", "Video", "Display", true, false,
                          {plain("video.geometry_correction", "false", "Geometry"),
                           plain("video.perspective_texturing", "false", "Geometry"), dithering,
                           plain("video.bloom", "0", "Video"), plain("video.anisotropic_filtering", "1", "Display"),
                           plain("video.post_shader", "crt.glsl", "Picture")}};
        FakeFeature pgxp{"psx.enhancement.pgxp", "pgxp", "PGXP", "", true, false, {}};
        FakeFeature resolution{"psx.enhancement.internal-resolution", "internal-resolution", "Resolution", "", false,
                               false, {choice("resolution", {"1x", "2x", "4x"}, "2x")}};
        mods_.features = {filtering, video, pgxp, resolution};
        g_mods = &mods_;
        p_ = provider_table();
        game_.renderer_offered = 1;
        game_.frame_interpolation_offered = 1;
        build();
    }
    void TearDown() override { g_mods = nullptr; }
    void build() {
        model_ = psx_model(game_);
        model_->mod_provider = &p_;
        model_->rom_chosen = true;
        std::snprintf(model_->rom_path, sizeof model_->rom_path, "%s", "/games/ruckus.cue");
        model_->disc_verdict = 1;
    }
    void host_resolutions(const int32_t* values) {
        game_.internal_resolution_offered = 1;
        game_.internal_resolution_labels = kResolutionLabels;
        game_.internal_resolution_values = values;
        game_.internal_resolution_count = 3;
        build();
        model_->settings.internal_resolution = 720;
    }
    std::string v(const char* package, const char* feature, const char* option) {
        return mods_.value(package, feature, option);
    }

    FakeMods mods_;
    RecompLauncherCModProvider p_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(Presets, EntriesNeedTheOptionEnabledAndBothValuesOffered) {
    struct Case {
        const char* option;
        bool usable;
    } cases[] = {
        {"smoothing", true},              // a choice with both values
        {"fmv_filtering", false},         // "bicubic" is not a choice
        {"video.geometry_correction", true},  // not a choice: any value goes
        {"video.dithering", false},       // disabled by its mod
        {"video.texture_lod", false},     // no feature has it
    };
    for (const Case& c : cases) {
        const PsxPresetValue* row = nullptr;
        for (const PsxPresetValue& r : kPsxPreset)
            if (std::strcmp(r.option, c.option) == 0) row = &r;
        ASSERT_NE(row, nullptr) << c.option;
        RecompLauncherCModFeature f{};
        RecompLauncherCModOption o{};
        EXPECT_EQ(psx_preset_entry(model_.get(), *row, f, o), c.usable) << c.option;
    }
    EXPECT_TRUE(psx_preset_available(model_.get()));
}

TEST_F(Presets, BestAppliesEveryUsableValueSwitchAndSetting) {
    model_->settings.frame_generation = 1;
    model_->settings.display_aspect = 2;
    model_->settings.frame_interpolation = 1;
    EXPECT_EQ(psx_current_preset(model_.get()), -1);
    psx_apply_preset(model_.get(), true);
    EXPECT_EQ(v("psx.enhancement.image-filtering", "image-filtering", "smoothing"), "smooth");
    EXPECT_EQ(v("psx.enhancement.image-filtering", "image-filtering", "texture_filtering"), "bilinear");
    EXPECT_EQ(v("psx.enhancement.image-filtering", "image-filtering", "fmv_filtering"), "nearest") << "not applicable";
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.geometry_correction"), "true");
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.dithering"), "on") << "disabled by its mod: skipped";
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.anisotropic_filtering"), "16");
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.post_shader"), "");
    EXPECT_EQ(v("psx.enhancement.internal-resolution", "internal-resolution", "resolution"), "4x");
    EXPECT_TRUE(mods_.find("psx.enhancement.image-filtering", "image-filtering")->enabled);
    EXPECT_FALSE(mods_.find("psx.enhancement.pgxp", "pgxp")->enabled);
    EXPECT_TRUE(mods_.find("psx.enhancement.internal-resolution", "internal-resolution")->enabled);
    EXPECT_EQ(model_->settings.renderer_index, 1);
    EXPECT_EQ(model_->settings.display_aspect, 0);
    EXPECT_EQ(model_->settings.frame_interpolation, 0);
    EXPECT_EQ(model_->settings.frame_generation, 0);
    EXPECT_EQ(psx_current_preset(model_.get()), 1);
    EXPECT_FALSE(psx_preset_mods_match(model_.get(), false));

    psx_apply_preset(model_.get(), false);
    EXPECT_EQ(v("psx.enhancement.internal-resolution", "internal-resolution", "resolution"), "1x");
    EXPECT_EQ(psx_current_preset(model_.get()), 0);
    mods_.option(kPsxSettingsPackage, "video", "video.bloom")->value = "3";
    EXPECT_EQ(psx_current_preset(model_.get()), -1) << "one option changed by hand: Custom";
    EXPECT_STREQ(model_->mods_status_text, "");
}

// The mod's resolution is the preset's only while its package is on; with
// the host's own resolution list the package's switch does not matter.
TEST_F(Presets, TheResolutionPackageSwitchedOffIsNoPreset) {
    struct Case {
        bool host_list;
        bool best;
        int preset_with_package_off;
        const char* name_with_package_off;
    } cases[] = {
        {false, false, -1, "Custom"},
        {false, true, -1, "Custom"},
        {true, false, 0, "Faithful"},
        {true, true, 1, "Best"},
    };
    for (const Case& c : cases) {
        if (c.host_list) host_resolutions(kResolutions);
        else build();
        psx_apply_preset(model_.get(), c.best);
        ASSERT_EQ(psx_current_preset(model_.get()), c.best ? 1 : 0) << c.host_list << c.best;
        FakeFeature* resolution = mods_.find("psx.enhancement.internal-resolution", "internal-resolution");
        ASSERT_NE(resolution, nullptr);
        resolution->enabled = false;
        EXPECT_EQ(psx_current_preset(model_.get()), c.preset_with_package_off) << c.host_list << c.best;
        EXPECT_STREQ(psx_preset_name(model_.get()), c.name_with_package_off) << c.host_list << c.best;
    }
}

TEST_F(Presets, AFailingCallStopsThePresetAndNotesTheError) {
    mods_.fail_option = "video.perspective_texturing";
    psx_apply_preset(model_.get(), true);
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.geometry_correction"), "true") << "set before the failure";
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.bloom"), "0");
    EXPECT_EQ(v(kPsxSettingsPackage, "video", "video.anisotropic_filtering"), "1") << "after it: untouched";
    EXPECT_TRUE(mods_.find("psx.enhancement.pgxp", "pgxp")->enabled) << "no switch after a failure";
    EXPECT_EQ(model_->settings.renderer_index, 0);
    EXPECT_STREQ(model_->mods_status_text, "refused by the mod");
}

TEST_F(Presets, HostResolutionListDecidesTheResolution) {
    host_resolutions(kResolutions);
    EXPECT_TRUE(psx_preset_available(model_.get()));
    psx_apply_preset(model_.get(), true);
    EXPECT_EQ(model_->settings.internal_resolution, 1080);
    EXPECT_EQ(v("psx.enhancement.internal-resolution", "internal-resolution", "resolution"), "2x")
        << "with the host's list the mod's resolution stays";
    EXPECT_EQ(psx_current_preset(model_.get()), 1);
    psx_apply_preset(model_.get(), false);
    EXPECT_EQ(model_->settings.internal_resolution, 1);

    host_resolutions(kResolutionsWithout1080);
    psx_apply_preset(model_.get(), true);
    EXPECT_EQ(model_->settings.internal_resolution, 720) << "a list without 1080 leaves the resolution";
    EXPECT_EQ(v("psx.enhancement.image-filtering", "image-filtering", "smoothing"), "smooth");
}

TEST_F(Presets, UnavailableWithoutTheProviderSlotsOrTheHostsSwitches) {
    p_.feature_set_option = nullptr;
    EXPECT_FALSE(psx_preset_available(model_.get()));
    psx_apply_preset(model_.get(), true);
    EXPECT_EQ(mods_.set_calls, 0);
    p_.feature_set_option = set_option;
    model_->renderer_offered = false;
    EXPECT_FALSE(psx_preset_available(model_.get()));
    model_->renderer_offered = true;
    model_->disc_verdict = 3;
    EXPECT_FALSE(psx_preset_available(model_.get())) << "mods cannot be changed without a verified disc";
    EXPECT_FALSE(psx_preset_available(nullptr));
}

TEST_F(Presets, LookUps) {
    RecompLauncherCModFeature f{};
    EXPECT_TRUE(psx_feature(model_.get(), kPsxSettingsPackage, "video", f));
    EXPECT_STREQ(f.name, "Video");
    EXPECT_FALSE(psx_feature(model_.get(), kPsxSettingsPackage, "audio", f));
    EXPECT_FALSE(psx_has_pgxp_page(model_.get())) << "the pgxp feature is another package's";
    mods_.features.push_back(FakeFeature{kPsxSettingsPackage, "pgxp", "PGXP", "", true, false, {}});
    EXPECT_TRUE(psx_has_pgxp_page(model_.get()));
    // Headings: first-seen order, once each, without the feature's name or group.
    const std::vector<std::string> want = {"Geometry", "Picture", "Video"};
    mods_.find(kPsxSettingsPackage, "video")->name = "Screen";
    EXPECT_EQ(psx_page_headings(model_.get(), "video"), want);
    mods_.find(kPsxSettingsPackage, "video")->name = "Video";
    EXPECT_EQ(psx_page_headings(model_.get(), "video"), (std::vector<std::string>{"Geometry", "Picture"}));
    EXPECT_TRUE(psx_page_headings(model_.get(), "none").empty());
    EXPECT_FALSE(is_ps2_host(model_.get()));
}

TEST(SettingsGroup, BuiltInPackages) {
    struct Case {
        const char* package;
        const char* group;
    } cases[] = {
        {"psx.enhancement.crt-filter", "Display"},       {"psx.enhancement.image-filtering", "Display"},
        {"psx.enhancement.internal-resolution", "Display"}, {"psx.enhancement.pgxp", "Display"},
        {"psx.enhancement.enhanced-audio", "General"},   {"psx.feature.rewind", "General"},
        {"psx.runtime.settings", "Runtime"},             {"community.ruckus-hd", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* g = launcher_settings_group(c.package);
        if (c.group) EXPECT_STREQ(g, c.group) << c.package;
        else EXPECT_EQ(g, nullptr) << (c.package ? c.package : "(null)");
    }
}

TEST(AudioBuffer, StepsAndTags) {
    struct Case {
        int ms;
        int step;
        const char* tag;
    } cases[] = {
        {70, 10, "Recommended"},    {20, 0, "Experimental / Unstable"}, {185, 32, "More reserve"},
        {10, 0, "Experimental"},    {69, 9, "Experimental"},            {75, 11, "More reserve"},
        {180, 32, "More reserve"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_buffer_step(c.ms), c.step) << c.ms;
        EXPECT_STREQ(audio_buffer_tag(c.ms), c.tag) << c.ms;
    }
}

class Rows : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        model_ = psx_model(game_);
    }
    void TearDown() override {
        g_th = nullptr;
        g_mods = nullptr;
        ImGuiFrame::TearDown();
    }
    template <class Draw>
    std::string words(Draw&& draw) {
        return logged(std::forward<Draw>(draw));
    }
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(Rows, VsyncRowOnlyWhileAModForcesItOff) {
    bool drawn = true;
    EXPECT_EQ(words([&] { drawn = draw_vsync_overridden_row(model_.get(), theme_); }), "");
    EXPECT_FALSE(drawn);
    FakeMods mods;
    mods.features.push_back(FakeFeature{"community.fast", "uncapped", "Uncapped frame rate", "", true, true, {}});
    g_mods = &mods;
    RecompLauncherCModProvider p{};
    p.feature_count = feature_count;
    p.feature_get = feature_get;
    model_->mod_provider = &p;
    const std::string t = words([&] { drawn = draw_vsync_overridden_row(model_.get(), theme_); });
    EXPECT_TRUE(drawn);
    EXPECT_NE(t.find("VSync"), std::string::npos);
    EXPECT_NE(t.find("Off while this mod is on: Uncapped frame rate"), std::string::npos) << t;
}

TEST_F(Rows, RunAheadAndWindowScaleAreClampedEveryFrame) {
    model_->run_ahead_offered = true;
    model_->settings.run_ahead = 9;
    model_->settings.window_scale = 0;
    const std::string t = words([&] {
        row_run_ahead(model_.get(), theme_);
        row_window_scale(model_.get(), theme_);
        row_fullscreen(model_.get(), theme_);
    });
    EXPECT_NE(t.find("Run-ahead"), std::string::npos);
    EXPECT_NE(t.find("Window scale"), std::string::npos);
    EXPECT_NE(t.find("Fullscreen"), std::string::npos);
    EXPECT_LE(model_->settings.run_ahead, 4);
    EXPECT_GE(model_->settings.window_scale, 1);
}

// In a full-screen mode the window scale cannot be opened, and hovering it
// still says why.
TEST_F(Rows, WindowScaleIsDisabledInFullScreenYetExplainsWhy) {
    model_->settings.fullscreen = 1;
    model_->settings.window_scale = 3;
    begin();
    row_window_scale(model_.get(), theme_);
    const ImVec2 combo((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                       (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    end();
    ImGui::GetIO().MousePos = combo;
    for (int frame = 0; frame < 40; ++frame) {  // 40 frames of 1/60 s: past the normal delay
        begin();
        row_window_scale(model_.get(), theme_);
        end();
    }
    // The tooltip window holds that one line (a tooltip ends Dear ImGui's log, so it is measured).
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
    EXPECT_FLOAT_EQ(tip->ContentSize.x, ImGui::CalcTextSize("Window scale applies to windowed mode only.").x);
    click_at(combo, [&] {
        row_window_scale(model_.get(), theme_);
        return 0;
    });
    const ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    EXPECT_TRUE(list == nullptr || !list->Active) << "the combo does not open";
    EXPECT_EQ(model_->settings.window_scale, 3);
}

TEST_F(Rows, AudioBufferShowsItsTagAndResets) {
    int ms = 185;
    EXPECT_NE(words([&] { draw_audio_buffer_slider("##buffer", ms); }).find("185 ms - More reserve"),
              std::string::npos);
    EXPECT_EQ(ms, 185) << "drawing alone changes nothing";
    // The small button sits under the slider: find it from the slider's row.
    begin();
    draw_audio_buffer_slider("##buffer", ms);
    const ImVec2 button = ImVec2(ImGui::GetItemRectMin().x + 4, ImGui::GetItemRectMin().y + 4);
    end();
    const bool changed = click_at(button, [&] { return draw_audio_buffer_slider("##buffer", ms); });
    EXPECT_TRUE(changed);
    EXPECT_EQ(ms, 70);
}

TEST_F(Rows, RenderPipelineRowsFollowTheHostsOffers) {
    EXPECT_EQ(words([&] { draw_render_pipeline_controls(model_.get(), theme_); }), "");
    model_->render_pipeline_offered = true;
    model_->settings.renderer_index = 1;  // the pipeline belongs to the OpenGL renderer
    std::string t = words([&] { draw_render_pipeline_controls(model_.get(), theme_); });
    EXPECT_NE(t.find("Render thread"), std::string::npos) << t;
    EXPECT_NE(t.find("Present thread"), std::string::npos);
    EXPECT_NE(t.find("Smooth motion"), std::string::npos);
    game_.smooth_motion_hidden = 1;
    game_.render_pipeline_offered = 1;
    model_ = psx_model(game_);
    model_->settings.renderer_index = 1;
    t = words([&] { draw_render_pipeline_controls(model_.get(), theme_); });
    EXPECT_EQ(t.find("Smooth motion"), std::string::npos);
}

}  // namespace
