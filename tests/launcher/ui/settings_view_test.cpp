// The Settings view over a mod provider that keeps its options in memory:
// options sorted into cards by their keys, headed options in columns of
// their own, the tab bar with and without the PGXP page, the return to
// "General", and the shader preset walk over a folder the test makes.
#include "launcher/ui/settings_view.h"
#include "launcher/ui/simple_home.h"

#include "launcher/ui/display_settings.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Tamarind::test::fake_mods;
using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

TEST(SettingsCards, OptionsAreSortedByTheirKeys) {
    struct Case {
        const char* feature;
        const char* key;
        bool pgxp;
        const char* card;
    } const cases[] = {
        {"pgxp", "video.dithering", true, "PGXP"},  // the feature decides first
        {"pgxp", "video.geometry_correction", true, "PGXP"},
        {"pgxp", "video.pgxp_cpu_mode", true, "PGXP CPU"},
        {"pgxp", "video.pgxp_culling", true, "PGXP CPU"},
        {"display", "video.pgxp_culling", true, "PGXP tuning"},
        {"display", "video.pgxp_depth", true, "PGXP tuning"},
        {"display", "video.pgxp_depth", false, "Display"},
        {"general", "audio.reverb", true, "Audio"},
        {"general", "controller.rumble", false, "Input"},
        {"display", "video.geometry_correction", false, "Picture"},
        {"display", "video.perspective_texturing", true, "Picture"},
        {"general", "video.fast_boot", false, "System"},
        {"general", "video.bios_hle", false, "System"},
        {"general", "video.low_latency_input", false, "System"},
        {"general", "runtime.idle_skip", false, "System"},
        {"general", "memcard.autosave", false, "System"},
        {"display", "video.fov_scale", false, "Image"},
        {"display", "video.texture_lod", false, "Image"},
        {"display", "video.anisotropic_filtering", false, "Image"},
        {"display", "video.fmv_chroma_smoothing", false, "Image"},
        {"display", "video.accurate_blending", false, "Image"},
        {"display", "video.dithering", false, "Image"},
        {"display", "video.bloom", false, "Effects"},
        {"display", "video.pgxp", false, "Effects"},  // no underscore: not a tuning option
        {"display", "", false, "Effects"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(psx_option_card(c.feature, c.key, c.pgxp), c.card) << c.feature << " " << c.key;
}

TEST(SettingsCards, ColumnsFollowTheWidth) {
    EXPECT_EQ(psx_settings_columns(839.0f), 1);
    EXPECT_EQ(psx_settings_columns(840.0f), 2);
    EXPECT_EQ(psx_settings_columns(1000.0f), 2);
    EXPECT_EQ(psx_settings_columns(1499.0f), 2);
    EXPECT_EQ(psx_settings_columns(1500.0f), 3);
    EXPECT_EQ(psx_settings_columns(1600.0f), 3);
}

class SettingsView : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        FakeFeature general{kPsxSettingsPackage, "general", "General", "Runtime", true, false,
                            {plain("audio.reverb", "on"), plain("controller.rumble", "on"),
                             plain("memcard.autosave", "on", "General"), plain("runtime.idle_skip", "on", "Runtime"),
                             plain("net.delay", "2", "Netplay"), plain("net.ghost", "on", "Netplay"),
                             plain("debug.log", "off", "Debugging")}};
        FakeFeature display{kPsxSettingsPackage, "display", "Display", "Runtime", true, false,
                            {plain("video.geometry_correction", "true"), plain("video.dithering", "on"),
                             plain("video.bloom", "0"), plain("video.pgxp_depth", "on"), plain("video.crt", "off")}};
        mods_.features = {general, display};
        g_mods = &mods_;
        p_ = provider_table();
        model_ = psx_model(game_);
        model_->mod_provider = &p_;
    }
    void TearDown() override {
        simple_home::g.last_view = -1;
        g_mods = nullptr;
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    void add_pgxp_page() {
        mods_.features.push_back(FakeFeature{kPsxSettingsPackage, "pgxp", "PGXP", "Runtime", true, false,
                                             {plain("pgxp.vertex_cache", "on")}});
    }
    int rows(const char* page, const char* card, const char* heading = nullptr) {
        return psx_runtime_rows(model_.get(), page, card, heading, false);
    }
    ImGuiTabBar* settings_tabs() {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i)
            if (ImGuiTabBar* bar = g.TabBars.TryGetMapData(i)) return bar;
        return nullptr;
    }
    // A frame of the Settings view, noted by the shell as the view it drew.
    void settings_frame() {
        begin();
        draw_settings(model_.get(), theme_);
        simple_home::g.last_view = 1;
        end();
    }
    static const char* tab_name(ImGuiTabBar* bar, const ImGuiTabItem& tab) { return bar->GetTabName(&tab); }

    FakeMods mods_;
    RecompLauncherCModProvider p_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(SettingsView, RuntimeOptionsAreCountedInTheirCards) {
    // Group labels equal to the feature's title or group label stay in cards.
    EXPECT_EQ(rows("general", "Audio"), 1);
    EXPECT_EQ(rows("general", "Input"), 1);
    EXPECT_EQ(rows("general", "System"), 2);
    EXPECT_EQ(rows("display", "Picture"), 1);
    EXPECT_EQ(rows("display", "Image"), 1);
    EXPECT_EQ(rows("display", "Effects"), 2);
    EXPECT_EQ(rows("display", "Display"), 1) << "without a pgxp feature the tuning option joins the Display card";
    EXPECT_EQ(rows("display", "PGXP tuning"), 0);
    add_pgxp_page();
    EXPECT_EQ(rows("display", "Display"), 0);
    EXPECT_EQ(rows("display", "PGXP tuning"), 1);
    EXPECT_EQ(rows("pgxp", "PGXP"), 1);
}

TEST_F(SettingsView, HeadedOptionsStandOnlyUnderTheirHeading) {
    EXPECT_EQ(psx_page_headings(model_.get(), "general"), (std::vector<std::string>{"Netplay", "Debugging"}));
    EXPECT_EQ(rows("general", nullptr, "Netplay"), 2);
    EXPECT_EQ(rows("general", nullptr, "Debugging"), 1);
    // net.* would be an Effects option by its key, but its heading wins.
    EXPECT_EQ(rows("general", "Effects"), 0);
    EXPECT_EQ(rows("general", "Effects", "Netplay"), 2) << "with a heading the card plays no part";
}

TEST_F(SettingsView, NothingWithoutTheProviderOrThePage) {
    EXPECT_EQ(rows("pgxp", "PGXP"), 0);
    p_.feature_option_get = nullptr;
    EXPECT_EQ(rows("general", "Audio"), 0);
    model_->mod_provider = nullptr;
    EXPECT_EQ(rows("general", "Audio"), 0);
    begin();
    draw_psx_settings_page(model_.get(), theme_, 0);  // the hand-written controls alone
    end();
}

TEST_F(SettingsView, ThreeTabsWithoutThePgxpFeatureAndFourWithIt) {
    for (int f = 0; f < 2; ++f) settings_frame();
    ImGuiTabBar* bar = settings_tabs();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Tabs.Size, 3);
    EXPECT_STREQ(tab_name(bar, bar->Tabs[0]), "General");
    EXPECT_STREQ(tab_name(bar, bar->Tabs[1]), "Display");
    EXPECT_STREQ(tab_name(bar, bar->Tabs[2]), "Hotkeys");
    add_pgxp_page();
    for (int f = 0; f < 2; ++f) settings_frame();
    ASSERT_EQ(bar->Tabs.Size, 4);
    EXPECT_STREQ(tab_name(bar, bar->Tabs[2]), "PGXP");
    EXPECT_STREQ(tab_name(bar, bar->Tabs[3]), "Hotkeys");
}

TEST_F(SettingsView, ReturningToTheViewStartsOnGeneral) {
    for (int f = 0; f < 2; ++f) settings_frame();
    ImGuiTabBar* bar = settings_tabs();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->Tabs.Size, 2);
    const ImGuiID general = bar->Tabs[0].ID, display = bar->Tabs[1].ID;
    EXPECT_EQ(bar->SelectedTabId, general);
    bar->NextSelectedTabId = display;
    for (int f = 0; f < 3; ++f) settings_frame();
    EXPECT_EQ(bar->SelectedTabId, display) << "the choice stays while the view is drawn frame after frame";
    begin();  // a frame of another view
    simple_home::g.last_view = 0;
    end();
    for (int f = 0; f < 2; ++f) settings_frame();
    EXPECT_EQ(bar->SelectedTabId, general);
}

// The frames of a background preparation draw no view at all; the player's
// tab is still theirs after them.
TEST_F(SettingsView, FramesWithoutAnyViewKeepTheChosenTab) {
    for (int f = 0; f < 2; ++f) settings_frame();
    ImGuiTabBar* bar = settings_tabs();
    ASSERT_NE(bar, nullptr);
    const ImGuiID display = bar->Tabs[1].ID;
    bar->NextSelectedTabId = display;
    for (int f = 0; f < 2; ++f) settings_frame();
    ASSERT_EQ(bar->SelectedTabId, display);
    for (int f = 0; f < 5; ++f) {  // the preparation's own frames
        begin();
        end();
    }
    for (int f = 0; f < 2; ++f) settings_frame();
    EXPECT_EQ(bar->SelectedTabId, display);
}

TEST_F(SettingsView, TheCardTableIsCompactOnlyWhileItIsDrawn) {
    begin();
    ImGui::SetNextWindowSize(ImVec2(1000, 800));
    draw_psx_settings_page(model_.get(), theme_, 1);
    EXPECT_FALSE(g_psx_compact_settings);
    end();
}

// Other consoles: the profile's panels in two columns; a panel that is not
// available, or not in the table, leaves no region behind.
TEST_F(SettingsView, TheGenericLayoutSkipsUnavailableAndUnknownPanels) {
    static const char* const kList[] = {"video", "audio", "system", "nosuch", "hotkeys", nullptr};
    LauncherSystemProfile profile = kSystemProfileSnes;
    profile.settings_panels = kList;
    model_->system_profile = &profile;
    auto regions = [&] {
        std::vector<std::string> names;
        for (int f = 0; f < 2; ++f) settings_frame();
        // Child windows are named "<parent>/<id>_<hash>".
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            const std::string leaf = std::strrchr(w->Name, '/') ? std::strrchr(w->Name, '/') + 1 : "";
            if (w->WasActive && leaf.rfind("set_", 0) == 0) names.push_back(leaf.substr(0, leaf.rfind('_')));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    model_->bios_applies = false;
    EXPECT_EQ(regions(), (std::vector<std::string>{"set_l", "set_r"}));
    EXPECT_TRUE(g_settings_two_col) << "1100 wide fits two columns";
    model_->bios_applies = true;
    EXPECT_EQ(regions(), (std::vector<std::string>{"set_l", "set_r", "set_r_system"}));
    EXPECT_EQ(settings_tabs(), nullptr) << "no tab bar outside the PlayStation";
}

// The audio column of the generic layout grows with its rows whenever the
// audio panel has any: the high-quality SPU switch alone is enough.
TEST_F(SettingsView, TheGenericAudioColumnGrowsWhenAnyAudioRowIsOffered) {
    static const char* const kList[] = {"video", "audio", nullptr};
    LauncherSystemProfile profile = kSystemProfileSnes;
    profile.settings_panels = kList;
    model_->system_profile = &profile;
    model_->language_count = 0;
    game_.audio_device_count = 0;
    auto fixed_height = [&] {
        for (int f = 0; f < 2; ++f) settings_frame();
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            const char* slash = std::strrchr(w->Name, '/');
            if (w->WasActive && slash && std::strncmp(slash + 1, "set_r_", 6) == 0)
                return (w->Flags & ImGuiWindowFlags_NoScrollWithMouse) != 0;
        }
        ADD_FAILURE() << "no audio column";
        return false;
    };
    model_->spu_hq_offered = false;
    EXPECT_TRUE(fixed_height()) << "an empty audio column keeps the fixed height beside the video one";
    model_->spu_hq_offered = true;
    EXPECT_FALSE(fixed_height()) << "the high-quality SPU switch is a row of its own";
    EXPECT_TRUE(g_settings_two_col);
    model_->spu_hq_offered = false;
    static const char* const kLanguages[] = {"English", "Deutsch"};
    model_->languages = kLanguages;
    model_->language_count = 2;
    EXPECT_FALSE(fixed_height()) << "the language row";
    model_->language_count = 0;
    model_->languages = nullptr;
    const char* devices[1] = {"Speakers"};
    game_.audio_devices = devices;
    game_.audio_device_count = 1;
    EXPECT_FALSE(fixed_height()) << "the output device row";
    game_.audio_devices = nullptr;
    game_.audio_device_count = 0;
    EXPECT_TRUE(fixed_height());
}

TEST(ShaderPresets, LabelsCapitaliseEveryWord) {
    EXPECT_EQ(shader_preset_label("crt/crt-royale"), "Crt Crt Royale");
    EXPECT_EQ(shader_preset_label("Shaders/CRT"), "Shaders CRT");
    EXPECT_EQ(shader_preset_label("a_b-c/dEf"), "A B C DEf");
    EXPECT_EQ(shader_preset_label(""), "");
}

TEST(ShaderPresets, TheWalkTakesVisibleShadersInsideItsFolderOnly) {
    TempDir dir;
    const fs::path root = dir / "shaders";
    const fs::path outside = dir / "elsewhere";
    fs::create_directories(root / "crt");
    fs::create_directories(root / "Shaders");
    fs::create_directories(root / "_drafts");
    fs::create_directories(outside);
    write_file(root / "crt" / "crt-royale.glslp", "x");
    write_file(root / "Shaders" / "CRT.GLSLP", "x");
    write_file(root / "_drafts" / "wip.glsl", "x");
    write_file(root / ".hidden.glsl", "x");
    write_file(root / "notes.txt", "x");
    write_file(root / "zz-last.glsl", "x");
    write_file(outside / "outer.glsl", "x");
    write_file(outside / "linked-file.glsl", "x");
    fs::create_directory_symlink(outside, root / "linked-folder");
    fs::create_symlink(outside / "linked-file.glsl", root / "escape.glsl");
    fs::create_symlink(root / "zz-last.glsl", root / "alias.glsl");  // a link that stays inside counts
    fs::create_directory(root / "folder.glsl");                      // a folder is never a preset

    const std::vector<ShaderPresetEntry> got = scan_shader_presets(root);
    std::vector<std::string> labels;
    for (const ShaderPresetEntry& e : got) labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Alias", "Crt Crt Royale", "Shaders CRT", "Zz Last"}));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].path, (root / "crt" / "crt-royale.glslp").generic_string());
    EXPECT_TRUE(scan_shader_presets(dir / "missing").empty());
}

}  // namespace
