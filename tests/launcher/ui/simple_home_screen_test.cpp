// The simple home's saves card over a state record the test fills: the
// marked row, its texts, the list it keeps fresh, the warnings and the
// included saves, and marking another save with a click.
#include "launcher/ui/simple_home_screen.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/model/cards.h"
#include "launcher/ui/bios_state.h"
#include "launcher/ui/draw.h"
#include "launcher/saves/save_profiles.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"

#include "tests/launcher/themed_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Tamarind::test::psx_model;

rui_saves::Profile profile(const char* name, const char* path, int64_t modified, bool card, const char* summary) {
    rui_saves::Profile p;
    p.name = name;
    p.path = path;
    p.modified = modified;
    p.is_card = card;
    p.summary = summary;
    return p;
}

const RecompLauncherCBundledSave kBundled[] = {
    {"Tournament unlocked", "saves/tournament.sav", "Every arena open.", nullptr, 0},
    {"Story cleared", "saves/story.sav", nullptr, nullptr, 0},
};

class SavesCard : public Tamarind::test::ThemedFrame {
protected:
    void SetUp() override {
        ThemedFrame::SetUp();
        home_.bundled = kBundled;
        home_.bundled_count = 2;
        game_.simple_home = &home_;
        game_.profiles_folder = "/home/player/.local/share/Ruckus/saves";
        model_ = psx_model(game_);
        simple_home::g = simple_home::State{};
        simple_home::g.initialised = true;
        fill();
    }
    void TearDown() override {
        simple_home::g = simple_home::State{};
        ThemedFrame::TearDown();
    }
    void fill() {
        simple_home::State& g = simple_home::g;
        g.profiles = {profile("Main save", "/saves/Main save.sav", 0, true, "3 blocks: Ruckus league"),
                      profile("Sister's", "/saves/Sister's.sav", 1700000000, true, "Empty card"),
                      profile("broken", "/saves/broken.sav", 0, false, "Not a memory card image")};
        g.included_profiles = {profile("tournament", "saves/tournament.sav", 0, true, "1 block"), rui_saves::Profile{}};
        g.included_present = {true, false};  // the first is there, the second is not
        g.refresh_countdown = 1000;
    }
    void mark(const char* path) { launcher_model_set_memcard_path(model_.get(), 0, path); }
    std::string words() {
        begin();
        ImGui::LogToBuffer();
        simple_home::draw_home(model_.get(), theme_);
        std::string t = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
        return t;
    }
    static bool has(const std::string& t, const char* w) { return t.find(w) != std::string::npos; }

    RecompLauncherCSimpleHome home_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

// The card that names a refused BIOS ends as every card does: unindented,
// a gap of 4 under its content, then the end of its table.
TEST_F(SavesCard, TheBiosCardEndsWithTheCardsGap) {
    model_->bios_applies = false;
    model_->bios_profile_state = 2;  // the game's own profile refuses the image
    model_->bios_usable = false;
    ASSERT_TRUE(launcher_model_own_bios_refused(model_.get()));
    begin();
    const ImGuiID bios = ImGui::GetID("bios_card");
    simple_home::draw_home(model_.get(), theme_);
    ASSERT_TRUE(simple_home::card_begin("reference_card", theme_, 0));
    eyebrow_tracked(launcher_i18n_text("DISC AND BIOS"));
    draw_disc_beside_bios(model_.get(), theme_);
    draw_own_bios_state(model_.get(), theme_, ImGui::GetContentRegionAvail().x - 8);
    ImGui::Unindent(8);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::EndTable();
    const ImGuiTable* drawn = ImGui::TableFindByID(bios);
    const ImGuiTable* reference = ImGui::TableFindByID(ImGui::GetID("reference_card"));
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_FLOAT_EQ(drawn->OuterRect.GetHeight(), reference->OuterRect.GetHeight());
    end();
}

TEST_F(SavesCard, MarkedRowFollowsTheFirstMemoryCard) {
    EXPECT_EQ(simple_home::selected_index(model_.get()), -1);
    mark("/saves/Sister's.sav");
    EXPECT_EQ(simple_home::selected_index(model_.get()), 1);
    const std::string t = words();
    EXPECT_TRUE(has(t, "YOUR SAVES"));
    EXPECT_TRUE(has(t, "The marked save is the one the game uses when you press PLAY."));
    EXPECT_TRUE(has(t, "Main save\n3 blocks: Ruckus league\nSister's\nEmpty card\nIN USE\n")) << t;
    EXPECT_TRUE(has(t, "Save folder: /home/player/.local/share/Ruckus/saves"));
    EXPECT_FALSE(has(t, "not in this list"));
}

// The save in use given relative is the file in the host's card folder, not
// one in whatever folder the launcher was started from.
TEST_F(SavesCard, ARelativeCardInUseIsTakenFromTheCardFolder) {
    model_->card_folder = "/saves";
    mark("Sister's.sav");
    EXPECT_EQ(simple_home::selected_index(model_.get()), 1);
    mark("../saves/Main save.sav");
    EXPECT_EQ(simple_home::selected_index(model_.get()), 0);
    model_->card_folder = nullptr;
    EXPECT_EQ(simple_home::selected_index(model_.get()), -1) << "without a card folder the path is read as given";
}

TEST_F(SavesCard, ACardOutsideTheListIsNamed) {
    mark("/elsewhere/card1.mcd");
    const std::string t = words();
    EXPECT_TRUE(has(t, "The game is set to use a save file that is not in this list (chosen under Advanced): "
                       "/elsewhere/card1.mcd"))
        << t;
    EXPECT_TRUE(has(t, "Pick a save above to use it instead."));
    EXPECT_FALSE(has(t, "IN USE"));
    home_.standalone = 1;
    EXPECT_FALSE(has(words(), "not in this list")) << "a standalone home does not speak of Advanced";
}

// A long path is named whole, in the warning and beside "Save folder:".
TEST_F(SavesCard, LongPathsAreNamedWhole) {
    const std::string folder = "/" + std::string(1500, 'f') + "/saves";
    const std::string card = "/" + std::string(1500, 'c') + "/card1.mcd";
    game_.profiles_folder = folder.c_str();
    model_ = psx_model(game_);
    mark(card.c_str());
    const std::string t = words();
    EXPECT_TRUE(has(t, ("(chosen under Advanced): " + card).c_str()));
    EXPECT_TRUE(has(t, ("Save folder: " + folder).c_str()));
}

TEST_F(SavesCard, IncludedSavesShowWhetherTheirDataIsThere) {
    const std::string t = words();
    EXPECT_TRUE(has(t, "INCLUDED WITH THE GAME"));
    EXPECT_TRUE(has(t, "Tournament unlocked\n1 block  -  read-only"));
    EXPECT_TRUE(has(t, "Every arena open."));
    EXPECT_TRUE(has(t, "Story cleared\nFile missing from this installation"));
}

TEST_F(SavesCard, StandaloneHomeOffersItsFolder) {
    home_.standalone = 1;
    simple_home::g.status_message = "\"Main save\" is now the save the game uses.";
    simple_home::g.status_ok = true;
    const std::string t = words();
    EXPECT_TRUE(has(t, "Each save is one file in your saves folder."));
    EXPECT_TRUE(has(t, "Open saves folder"));
    EXPECT_TRUE(has(t, "\"Main save\" is now the save the game uses."));
    EXPECT_FALSE(has(t, "Save folder:"));
}

TEST_F(SavesCard, ListsAreReadAgainWhenAskedAndWhenTheCountdownEnds) {
    simple_home::g.refresh_countdown = 2;
    words();
    EXPECT_EQ(simple_home::g.profiles.size(), 3u) << "one frame left on the countdown";
    words();
    EXPECT_EQ(simple_home::g.refresh_countdown, 180) << "read again at zero";
    fill();
    simple_home::g.refresh_requested = true;
    words();
    EXPECT_FALSE(simple_home::g.refresh_requested);
    EXPECT_EQ(simple_home::g.refresh_countdown, 180);
}

TEST_F(SavesCard, ClickingAnotherRowMarksIt) {
    mark("/saves/Main save.sav");
    // Sweep down the card until a click lands on the second row.
    bool marked = false;
    for (float y = 10; y < 400 && !marked; y += 8) {
        fill();
        click_at(ImVec2(300, y), [&] {
            simple_home::draw_home(model_.get(), theme_);
            return 0;
        });
        marked = simple_home::selected_index(model_.get()) == 1;
        simple_home::g.open_new_popup = false;
    }
    ASSERT_TRUE(marked);
    EXPECT_EQ(simple_home::g.status_message, "\"Sister's\" is now the save the game uses.");
    EXPECT_TRUE(simple_home::g.status_ok);
    EXPECT_STREQ(model_->settings.memcard_path[0], "/saves/Sister's.sav");
}

// The saves page's dialogs over a real saves folder: the buttons inside them
// are pressed as the keyboard presses them (Dear ImGui's activation).
class SavesDialogs : public Tamarind::test::ThemedFrame {
protected:
    void SetUp() override {
        ThemedFrame::SetUp();
        folder_ = (dir_.path() / "saves").string();
        std::filesystem::create_directories(folder_);
        game_.simple_home = &home_;
        game_.profiles_folder = folder_.c_str();
        model_ = psx_model(game_);
        simple_home::g = simple_home::State{};
        simple_home::g.initialised = true;
    }
    void TearDown() override {
        simple_home::g = simple_home::State{};
        ThemedFrame::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            begin();
            simple_home::draw_home(model_.get(), theme_);
            end();
        }
    }
    // Presses a button of the open dialog and draws the frames that follow.
    void press(const char* dialog, const char* button) {
        frames(2);
        ImGuiWindow* w = ImGui::FindWindowByName(dialog);
        ASSERT_NE(w, nullptr) << dialog;
        ImGui::ActivateItem(w->GetID(launcher_i18n_text(button)));
        frames(2);
    }
    std::string marked() const { return launcher_model_slot_card_file(model_.get(), 0); }
    std::string made(const char* name) {
        const rui_saves::Result r = rui_saves::create_blank(folder_, name);
        EXPECT_TRUE(r.ok) << r.message;
        return r.path;
    }

    Tamarind::test::TempDir dir_;
    std::string folder_;
    RecompLauncherCSimpleHome home_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(SavesDialogs, DeletingTheOnlySaveLeavesANewEmptyOneMarked) {
    const std::string only = made("Main save");
    simple_home::mark_save(model_.get(), only);
    simple_home::refresh(model_.get());
    simple_home::g.target_path = only;
    simple_home::g.open_delete_popup = true;
    press("Delete save?", "Delete");
    ASSERT_EQ(simple_home::g.profiles.size(), 1u);
    EXPECT_EQ(simple_home::g.profiles[0].name, "New save");
    EXPECT_TRUE(rui_saves::same_file(marked(), simple_home::g.profiles[0].path)) << marked();
    EXPECT_NE(simple_home::g.status_message.find("A new empty save was created."), std::string::npos)
        << simple_home::g.status_message;
}

TEST_F(SavesDialogs, DeletingAnUnmarkedSaveKeepsTheMarkedOne) {
    const std::string kept = made("Main save");
    const std::string other = made("Sister's");
    simple_home::mark_save(model_.get(), kept);
    simple_home::refresh(model_.get());
    simple_home::g.target_path = other;
    simple_home::g.open_delete_popup = true;
    press("Delete save?", "Delete");
    ASSERT_EQ(simple_home::g.profiles.size(), 1u);
    EXPECT_TRUE(rui_saves::same_file(marked(), kept)) << marked();
}

// Enter in the name field creates the save, as the Create button does.
TEST_F(SavesDialogs, EnterInTheNameFieldCreates) {
    std::snprintf(simple_home::g.name_buffer, sizeof simple_home::g.name_buffer, "%s", "Typed");
    simple_home::g.open_new_popup = true;
    frames(3);  // opened, the field focused and active
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyMap[ImGuiKey_Enter] < 0) io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
    frames(1);
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
    frames(2);
    ASSERT_EQ(simple_home::g.profiles.size(), 1u) << simple_home::g.popup_error;
    EXPECT_EQ(simple_home::g.profiles[0].name, "Typed");
    EXPECT_TRUE(rui_saves::same_file(marked(), simple_home::g.profiles[0].path)) << marked();
}

// Rename fills the name field with as much of a long name as fits, cut
// between letters.
TEST_F(SavesDialogs, RenameFillsTheFieldWithWholeLetters) {
    std::string long_name;
    for (int i = 0; i < 40; ++i) long_name += "\xc3\xa9";  // 80 bytes, more than the field holds
    const std::string blank = made("Main save");
    const std::filesystem::path file = std::filesystem::path(blank).replace_filename(long_name + rui_saves::extension());
    std::filesystem::rename(blank, file);
    simple_home::refresh(model_.get());
    ASSERT_EQ(simple_home::g.profiles.size(), 1u);
    ASSERT_EQ(simple_home::g.profiles[0].name, long_name);
    simple_home::mark_save(model_.get(), file.string());
    frames(1);
    begin();
    const ImGuiID card = ImGui::GetID("saves_card");
    end();
    ImGui::ActivateItem(ImHashStr(launcher_i18n_text("Rename"), 0, card));
    frames(2);
    ASSERT_TRUE(simple_home::g.open_rename_popup || ImGui::FindWindowByName("Rename save")) << "Rename was pressed";
    EXPECT_EQ(std::string(simple_home::g.name_buffer), long_name.substr(0, 62)) << "31 whole letters";
}

TEST_F(SavesDialogs, RenamingKeepsTheMarkOnTheMarkedSaveOnly) {
    const std::string main_save = made("Main save");
    const std::string other = made("Sister's");
    simple_home::mark_save(model_.get(), main_save);
    simple_home::refresh(model_.get());
    // The other save renamed: the mark stays where it was.
    simple_home::g.target_path = other;
    std::snprintf(simple_home::g.name_buffer, sizeof simple_home::g.name_buffer, "%s", "Second");
    simple_home::g.open_rename_popup = true;
    press("Rename save", "Rename");
    EXPECT_TRUE(rui_saves::same_file(marked(), main_save)) << marked();
    // The marked save renamed: the mark follows it to its new name.
    simple_home::g.target_path = main_save;
    std::snprintf(simple_home::g.name_buffer, sizeof simple_home::g.name_buffer, "%s", "League");
    simple_home::g.open_rename_popup = true;
    press("Rename save", "Rename");
    EXPECT_FALSE(rui_saves::exists(main_save));
    const int at = simple_home::selected_index(model_.get());
    ASSERT_GE(at, 0) << marked();
    EXPECT_EQ(simple_home::g.profiles[static_cast<size_t>(at)].name, "League");
}

}  // namespace
