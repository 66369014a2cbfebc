// The simple home's Options page: which choice of a game option is in
// force, what choosing one asks of the mod provider, and the page's cards,
// notice and closing line.
#include "launcher/ui/simple_home_options.h"

#include "launcher/ui/draw.h"

#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace {

using namespace Tamarind::test::fake_mods;
using Tamarind::test::psx_model;

const char* const kRevivalLabels[] = {"Off (original)", "On"};
const char* const kRevivalValues[] = {nullptr, "on"};
const char* const kSpeedLabels[] = {"Normal", "Fast", "Off"};
const char* const kSpeedValues[] = {"1", "2", nullptr};

const RecompLauncherCGameOption kOptions[] = {
    {"GAMEPLAY", "Revival", "Fallen fighters get up once.", "ruckus.revival", "revival", nullptr, kRevivalLabels,
     kRevivalValues, 2},
    {"GAMEPLAY", "Load speed", nullptr, "psx.runtime.settings", "cd", "cd.speed", kSpeedLabels, kSpeedValues, 3},
    {nullptr, "Missing", nullptr, "nobody", "nothing", nullptr, kRevivalLabels, kRevivalValues, 2},
};

class Options : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_text_dump_on = true;  // captions are drawn letter by letter: they reach the log this way
        mods_.features = {
            FakeFeature{"ruckus.revival", "revival", "Revival", "", false, false, {}},
            FakeFeature{"psx.runtime.settings", "cd", "CD", "", true, false, {plain("cd.speed", "2")}},
        };
        g_mods = &mods_;
        p_ = provider_table();
        home_.options = kOptions;
        home_.option_count = 3;
        game_.simple_home = &home_;
        game_.vsync_offered = 1;
        model_ = psx_model(game_);
        model_->mod_provider = &p_;
        simple_home::note.clear();
        simple_home::note_ok = true;
    }
    void TearDown() override {
        g_th = nullptr;
        g_text_dump_on = false;
        g_mods = nullptr;
        ImGuiFrame::TearDown();
    }
    std::string words() {
        begin();
        ImGui::LogToBuffer();
        simple_home::draw_options(model_.get(), theme_);
        std::string t = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return t;
    }
    static bool has(const std::string& t, const char* w) { return t.find(w) != std::string::npos; }

    FakeMods mods_;
    RecompLauncherCModProvider p_{};
    RecompLauncherCSimpleHome home_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(Options, CurrentChoiceFollowsTheFeatureAndItsOption) {
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[0]), 0)
        << "a disabled feature shows its null-valued choice";
    mods_.find("ruckus.revival", "revival")->enabled = true;
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[0]), 1) << "on: the first valued choice";
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[1]), 1) << "the option's value is \"2\"";
    mods_.option("psx.runtime.settings", "cd", "cd.speed")->value = "8";
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[1]), -1) << "no choice has that value";
    mods_.find("psx.runtime.settings", "cd")->enabled = false;
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[1]), 2);
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[2]), -1) << "an absent feature";
    model_->mod_provider = nullptr;
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[0]), -1);
}

TEST_F(Options, ChoosingSetsTheOptionThenSwitchesTheFeature) {
    EXPECT_TRUE(simple_home::game_option_choose(model_.get(), kOptions[1], 0));
    EXPECT_EQ(mods_.value("psx.runtime.settings", "cd", "cd.speed"), "1");
    EXPECT_TRUE(mods_.find("psx.runtime.settings", "cd")->enabled);
    EXPECT_TRUE(simple_home::game_option_choose(model_.get(), kOptions[1], 2));
    EXPECT_FALSE(mods_.find("psx.runtime.settings", "cd")->enabled) << "a null value switches the feature off";
    EXPECT_EQ(mods_.set_calls, 1) << "a null value sets no option";
    mods_.fail_option = "cd.speed";
    EXPECT_FALSE(simple_home::game_option_choose(model_.get(), kOptions[1], 1));
    EXPECT_FALSE(mods_.find("psx.runtime.settings", "cd")->enabled) << "a refused option leaves the feature";
    EXPECT_FALSE(simple_home::game_option_choose(model_.get(), kOptions[0], 5)) << "no such choice";
    EXPECT_FALSE(simple_home::game_option_choose(model_.get(), kOptions[2], 1)) << "the provider has no such feature";
    p_.feature_enable = nullptr;
    EXPECT_FALSE(simple_home::game_option_choose(model_.get(), kOptions[0], 1));
}

TEST_F(Options, PageShowsItsCardsAndTheNotice) {
    std::string t = words();
    for (const char* w : {"DISPLAY", "Screen", "Fullscreen", "Windowed", "Smooth picture", "SOUND", "Volume",
                          "GAMEPLAY", "Revival", "Off (original)", "Fallen fighters get up once.", "Load speed",
                          "OPTIONS", "Everything here is remembered. Buttons and keys are on the Controls page."})
        EXPECT_TRUE(has(t, w)) << w << "\n" << t;
    simple_home::note = "Revival: On. It applies when you press PLAY.";
    EXPECT_TRUE(has(words(), "Revival: On. It applies when you press PLAY."));
}

// An option offers every choice the host gives it, however many.
TEST_F(Options, AnOptionShowsEveryChoice) {
    static const char* const kLabels[] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9",
                                          "c10", "c11", "c12", "c13", "c14", "c15", "c16", "c17", "c18"};
    static const char* const kValues[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                          "10", "11", "12", "13", "14", "15", "16", "17", "18"};
    const RecompLauncherCGameOption many[] = {
        {"SPEED", "Many", nullptr, "psx.runtime.settings", "cd", "cd.speed", kLabels, kValues, 18}};
    home_.options = many;
    home_.option_count = 1;
    const std::string t = words();
    for (const char* w : {"c16", "c17", "c18"}) EXPECT_TRUE(has(t, w)) << w << "\n" << t;
}

TEST_F(Options, PickingAChoiceLeavesANotice) {
    simple_home::game_option_pick(model_.get(), kOptions[0], 1);
    EXPECT_TRUE(simple_home::note_ok);
    EXPECT_EQ(simple_home::note, "Revival: On. It applies when you press PLAY.");
    EXPECT_EQ(simple_home::game_option_current(model_.get(), kOptions[0]), 1);
    mods_.fail_option = "cd.speed";
    simple_home::game_option_pick(model_.get(), kOptions[1], 1);
    EXPECT_FALSE(simple_home::note_ok);
    EXPECT_EQ(simple_home::note, "That option could not be changed.");
}

}  // namespace
