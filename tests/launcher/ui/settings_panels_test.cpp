// The display and audio rows drawn in a frame: which rows a host's switches
// bring, the FMV filter that reads "Nearest" while antialiasing is off, the
// gated frame interpolation, and the audio buffer row of the low-latency
// feature.
#include "launcher/ui/audio_settings.h"
#include "launcher/ui/display_settings.h"

#include "launcher/ui/draw.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"

#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/themed_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace {

using namespace Tamarind::test::fake_mods;
using Tamarind::test::psx_model;

class SettingsPanels : public Tamarind::test::ThemedFrame {
protected:
    void SetUp() override {
        ThemedFrame::SetUp();
        g_mods = &mods_;
        p_ = provider_table();
        model_ = psx_model(game_);
    }
    void TearDown() override {
        g_mods = nullptr;
        ThemedFrame::TearDown();
    }
    std::string audio() { return logged([&] { draw_audio_controls(model_.get(), theme_); }); }
    std::string display() { return logged([&] { draw_display_controls(model_.get(), theme_); }); }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }
    void low_latency(bool hidden, int64_t max, const char* value = "90") {
        FakeOption target = plain("target_ms", value);
        target.min = 20;
        target.max = max;
        target.step = 5;
        FakeFeature f{"psx.audio.low-latency", "low-latency-audio", "Low-latency audio", "", true, false, {target}};
        f.hidden = hidden;
        mods_.features = {f};
        model_->mod_provider = &p_;
    }

    FakeMods mods_;
    RecompLauncherCModProvider p_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(SettingsPanels, ThePlayStationFixesItsSampleRate) {
    model_->settings.audio_rate = 44100;
    std::string text = audio();
    EXPECT_FALSE(has(text, "Sample rate")) << text;
    EXPECT_TRUE(has(text, "Volume")) << text;
    model_->system_profile = &kSystemProfileSnes;
    text = audio();
    EXPECT_TRUE(has(text, "Sample rate")) << text;
    EXPECT_TRUE(has(text, "44100 Hz")) << text;
}

// An output device's name comes from the system's sound layer: one holding
// "##" is shown whole, as the chosen device and in the open list, as one
// holding two other characters is.
TEST_F(SettingsPanels, AnOutputDeviceNameHoldingTwoHashesIsShownWhole) {
    std::string name;
    const char* names[1] = {nullptr};
    auto drawn = [&](const char* pair) {
        name = std::string("Speakers") + pair + "Front";
        names[0] = name.c_str();
        game_.audio_devices = names;
        game_.audio_device_count = 1;
        model_ = psx_model(game_);
        std::snprintf(model_->settings.audio_device, sizeof model_->settings.audio_device, "%s", name.c_str());
        std::pair<int, int> v{-1, -1};
        // Closed, then opened and drawn on until the list has settled.
        for (int frame = 0; frame < 4; ++frame) {
            begin();
            if (frame == 1) ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, ImGui::GetID("##audiodev")));
            draw_audio_controls(model_.get(), theme_);
            if (frame == 0) v.first = ImGui::GetCurrentWindow()->DrawList->VtxBuffer.Size;
            end();
        }
        if (ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00"); list && list->Active)
            v.second = list->DrawList->VtxBuffer.Size;
        return v;
    };
    const std::pair<int, int> plain = drawn("xx");
    ASSERT_GT(plain.first, 0);
    ASSERT_GT(plain.second, 0) << "the device list opened";
    const std::pair<int, int> hashes = drawn("##");
    EXPECT_EQ(hashes.first, plain.first) << "the chosen device, glyph for glyph";
    EXPECT_EQ(hashes.second, plain.second) << "the listed devices, glyph for glyph";
}

// A stored device the host no longer lists is still the one shown, and no
// entry of the open list stands selected; a listed one is selected.
TEST_F(SettingsPanels, AStoredDeviceMissingFromTheListIsShownButNotSelected) {
    const char* names[2] = {"Speakers", "USB Headset"};
    game_.audio_devices = names;
    game_.audio_device_count = 2;
    auto open_list = [&](const char* stored) {
        model_ = psx_model(game_);
        std::snprintf(model_->settings.audio_device, sizeof model_->settings.audio_device, "%s", stored);
        std::string text;
        for (int frame = 0; frame < 4; ++frame) {
            begin();
            if (frame == 0) {
                if (GImGui->OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, false);  // the list the last call left open
                ImGui::LogToBuffer();
            }
            if (frame == 1) ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, ImGui::GetID("##audiodev")));
            draw_audio_controls(model_.get(), theme_);
            if (frame == 0) {
                text = ImGui::GetCurrentContext()->LogBuffer.c_str();
                ImGui::LogFinish();
            }
            end();
        }
        ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
        EXPECT_TRUE(list && list->Active) << "the device list opened";
        bool selected = false;
        const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
        for (int i = 0; list && i < list->DrawList->VtxBuffer.Size; ++i)
            selected = selected || list->DrawList->VtxBuffer[i].col == header;
        return std::make_pair(text, selected);
    };
    const auto missing = open_list("Headphones");
    EXPECT_TRUE(has(missing.first, "Headphones")) << missing.first;
    EXPECT_FALSE(missing.second) << "no entry selected";
    const auto listed = open_list("USB Headset");
    EXPECT_TRUE(listed.second) << "the stored device's entry is selected";
    const auto none = open_list("");
    EXPECT_TRUE(has(none.first, "(system default)")) << none.first;
    EXPECT_TRUE(none.second) << "the system default's entry is selected";
    game_.audio_devices = nullptr;
    game_.audio_device_count = 0;
}

TEST_F(SettingsPanels, TheVolumeReadsAsAPercentage) {
    model_->settings.volume = 100;
    EXPECT_TRUE(has(audio(), "100%"));
}

// A host that offers the enhanced sound processor gets its switch among the
// audio rows; this game's host does not, and the row stays away.
TEST_F(SettingsPanels, TheHighQualitySpuRowFollowsTheHostsOffer) {
    EXPECT_FALSE(has(audio(), "High-quality SPU"));
    game_.spu_hq_offered = 1;
    model_ = psx_model(game_);
    std::string text = audio();
    EXPECT_TRUE(has(text, "High-quality SPU")) << text;
    EXPECT_TRUE(has(text, "[ ]")) << text;
    model_->settings.spu_hq = 1;
    text = audio();
    EXPECT_TRUE(has(text, "[x]")) << text;
}

// The music row's "(?)" carries a note of the host's; the patch file the
// host names for the cartridge is no note and is never shown as one.
TEST_F(SettingsPanels, TheMsu1RowShowsNoPatchFileAsItsNote) {
    EXPECT_FALSE(has(audio(), "Enable MSU-1 music")) << "not offered";
    game_.msu1_offered = 1;
    game_.msu1_patch = "/games/music/msu1.ips";
    model_ = psx_model(game_);
    const std::string text = audio();
    EXPECT_TRUE(has(text, "Enable MSU-1 music")) << text;
    EXPECT_TRUE(has(text, "(not set)")) << text;
    EXPECT_FALSE(has(text, "(?)")) << text;
    game_.msu1_offered = 0;
    game_.msu1_patch = nullptr;
}

TEST_F(SettingsPanels, TheAudioBufferRowNeedsTheListedFeatureAndItsExactRange) {
    EXPECT_FALSE(has(audio(), "Audio Buffer")) << "no provider";
    low_latency(false, 180);
    std::string text = audio();
    EXPECT_TRUE(has(text, "Audio Buffer")) << text;
    EXPECT_TRUE(has(text, "Applies at next game start.")) << text;
    low_latency(false, 200);
    text = audio();
    EXPECT_FALSE(has(text, "Audio Buffer")) << "other bounds: the row is absent, not wrong";
    EXPECT_TRUE(has(text, "Applies at next game start."));
    low_latency(true, 180);
    p_.hide_hidden_features = 1;
    text = audio();
    EXPECT_FALSE(has(text, "Audio Buffer")) << "hidden from the mods pages";
    EXPECT_FALSE(has(text, "Applies at next game start."));
}

// A buffer value that is no number stands at 0 ms until it is moved; a
// refused write keeps the option as it was and says why in the mod note,
// a taken one stores the decimal text.
TEST_F(SettingsPanels, TheAudioBufferRowReadsAndWritesItsOption) {
    low_latency(false, 180, "fast");
    // The row is open once a verified disc is chosen.
    model_->rom_chosen = true;
    std::snprintf(model_->rom_path, sizeof model_->rom_path, "%s", "/games/ruckus.cue");
    model_->disc_verdict = 1;
    ASSERT_TRUE(launcher_model_can_open_mods(model_.get()));
    EXPECT_TRUE(has(audio(), "0 ms - Experimental")) << audio();
    // The small reset button stands on the line above the closing note.
    begin();
    draw_audio_buffer_setting(model_.get(), theme_);
    const ImVec2 note = ImGui::GetItemRectMin();
    end();
    const ImVec2 reset(note.x + 4, note.y - ImGui::GetStyle().ItemSpacing.y - ImGui::GetTextLineHeight() / 2);
    const auto press = [&] {
        click_at(reset, [&] {
            draw_audio_buffer_setting(model_.get(), theme_);
            return 0;
        });
    };
    mods_.fail_option = "target_ms";
    model_->mods_status_text[0] = '\0';
    press();
    EXPECT_EQ(mods_.set_calls, 1);
    EXPECT_EQ(mods_.features[0].options[0].value, "fast");
    EXPECT_STREQ(model_->mods_status_text, "refused by the mod");
    mods_.error.clear();
    press();
    EXPECT_STREQ(model_->mods_status_text, "The mod operation failed.");
    mods_.fail_option.clear();
    press();
    EXPECT_EQ(mods_.features[0].options[0].value, "70");
}

TEST_F(SettingsPanels, FmvFilteringReadsNearestWhileAntialiasingIsOff) {
    game_.antialiasing_offered = 1;
    model_->movie_filter_offered = true;
    model_->settings.movie_filter = 4;
    model_->settings.antialiasing = 0;
    std::string text = display();
    EXPECT_TRUE(has(text, "Nearest")) << text;
    EXPECT_FALSE(has(text, "Bicubic")) << text;
    model_->settings.antialiasing = 2;
    text = display();
    EXPECT_TRUE(has(text, "FMV filtering [ Bicubic ]")) << text;
}

TEST_F(SettingsPanels, FrameInterpolationWaitsForTheSecondRendererWhereTheHostGatesIt) {
    model_->frame_interpolation_offered = true;
    model_->settings.renderer_index = 0;
    EXPECT_TRUE(has(display(), "Frame interpolation")) << "the profile alone gates nothing";
    model_->frame_interp_renderer_gated = true;
    EXPECT_FALSE(has(display(), "Frame interpolation"));
    model_->settings.renderer_index = 1;
    EXPECT_TRUE(has(display(), "Frame interpolation"));
}

// Each host switch brings or hides its own row, whatever the profile.
TEST_F(SettingsPanels, TheHostSwitchesDecideTheirRows) {
    struct Case {
        const char* row;
        bool LauncherModel::*offered;
        bool shows;  // while the switch is set
    };
    const Case cases[] = {
        {"Supersampling", &LauncherModel::supersampling_offered, true},
        {"Skip FMVs", &LauncherModel::skip_fmv_offered, true},
        {"Linear filtering", &LauncherModel::linear_filter_hidden, false},
    };
    for (const Case& c : cases) {
        model_ = psx_model(game_);
        model_->window_sizes_offered = true;  // the full layout
        EXPECT_EQ(has(display(), c.row), !c.shows) << c.row;
        model_.get()->*c.offered = true;
        const std::string text = display();
        EXPECT_EQ(has(text, c.row), c.shows) << c.row << "\n" << text;
    }
    // Either switch alone brings the full layout.
    model_ = psx_model(game_);
    model_->skip_fmv_offered = true;
    model_->settings.skip_fmv = 1;
    EXPECT_TRUE(display_settings_offered(model_.get()));
    EXPECT_TRUE(has(display(), "Skip FMVs")) << "not only in the basic layout";
    model_ = psx_model(game_);
    model_->supersampling_offered = true;
    model_->settings.supersampling = 3;
    EXPECT_TRUE(has(display(), "Supersampling [ 3x ]")) << display();
}

TEST_F(SettingsPanels, TheScanlineStrengthShowsOnlyWhileScanlinesAreOn) {
    model_->scanlines_offered = true;
    model_->settings.scanlines = 1;
    EXPECT_TRUE(has(display(), "Scanline strength"));
    model_->settings.scanlines = 0;
    EXPECT_FALSE(has(display(), "Scanline strength"));
}

}  // namespace
