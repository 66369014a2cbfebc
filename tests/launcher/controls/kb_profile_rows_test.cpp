// The keyboard-profile row: what the name box accepts, which profile the
// row selects, and the notes operations leave.
#include "launcher/controls/kb_profile_rows.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/controller_view.h"
#include "launcher/ui/draw.h"
#include "launcher/controls/input.h"
#include "launcher/controls/kb_profiles.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Tamarind::test::TempDir;

KbProfileRow row_of(std::initializer_list<const char*> names) {
    KbProfileRow r;
    for (const char* n : names) std::snprintf(r.names[r.count++], 33, "%s", n);
    return r;
}

TEST(KbNameBox, AnswersForTypedNames) {
    const KbProfileRow r = row_of({"Default", "Arcade", "Left hand"});
    struct Case {
        const char* typed;
        const char* renaming;
        bool usable, warn;
        const char* note;
        const char* trimmed;
    } cases[] = {
        {"", nullptr, false, true, " ", ""},
        {"   ", nullptr, false, true, " ", ""},
        {"Default", nullptr, false, true, "Default is built in and cannot be replaced.", "Default"},
        {"a/b", nullptr, false, true, "Use letters, digits, spaces and - _ . ( ) +  (32 at most).", "a/b"},
        {"  Couch  ", nullptr, true, false, " ", "Couch"},
        {"ARCADE", nullptr, true, false, "A profile of that name exists. Saving replaces its keys.", "ARCADE"},
        {"ARCADE", "Arcade", true, false, " ", "ARCADE"},  // its own name in other letter case
        {"left hand", "Arcade", false, true, "A profile of that name exists.", "left hand"},
    };
    for (const Case& c : cases) {
        const KbNameVerdict v = kb_profile_name_verdict(c.typed, r, c.renaming);
        EXPECT_EQ(v.usable, c.usable) << c.typed;
        EXPECT_EQ(v.warn, c.warn) << c.typed;
        EXPECT_STREQ(v.note, c.note) << c.typed;
        EXPECT_STREQ(v.trimmed, c.trimmed) << c.typed;
    }
    EXPECT_TRUE(kb_profile_name_verdict("ARCADE", r, nullptr).exists);
    // The built-in name is listed as well: the save dialog's button reads
    // "Replace" for it, disabled by the refusal.
    const KbNameVerdict builtin = kb_profile_name_verdict(" default ", r, nullptr);
    EXPECT_TRUE(builtin.exists);
    EXPECT_FALSE(builtin.usable);
    EXPECT_FALSE(kb_profile_name_verdict("", r, nullptr).exists);
}

class KbRow : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        rui_psx_binds_forget();
        rui_kbp_invalidate();
        g_kb_profiles = KbProfileRow{};
        std::filesystem::create_directories(folder_);
        setenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR", folder_.c_str(), 1);
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        game_.player_count = 2;
        model_ = Tamarind::test::psx_model(game_);  // no host tables: the shared store and its profiles
        launcher_binds_load(model_.get(), config_.c_str(), keybinds_.c_str());
    }
    void TearDown() override {
        unsetenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR");
        g_kb_profiles = KbProfileRow{};
        rui_psx_binds_forget();
        rui_kbp_invalidate();
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    TempDir dir_;
    const std::string folder_ = (dir_ / "profiles").string();
    const std::string config_ = (dir_ / "config.ini").string();  // the facade keeps both pointers
    const std::string keybinds_ = (dir_ / "keybinds.ini").string();
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(KbRow, AFreshRowSelectsTheProfileInUseOrDefault) {
    ASSERT_EQ(launcher_binds_kb_profiles_supported(model_.get(), 1), 1);
    kb_profile_read(model_.get(), 0);
    EXPECT_STREQ(g_kb_profiles.selected, "Default");
    launcher_binds_set_button_slot(model_.get(), 1, 6, 0, 30);  // keys of its own, not Default's
    ASSERT_EQ(launcher_binds_kb_profile_save_as(model_.get(), 1, "Arcade", 0), KBP_OK);
    g_kb_profiles = KbProfileRow{};
    kb_profile_read(model_.get(), 0);
    EXPECT_STREQ(g_kb_profiles.in_use, "Arcade");
    EXPECT_STREQ(g_kb_profiles.selected, "Arcade");
    // A selection the player made stays (in the listed spelling) until another player is read.
    std::snprintf(g_kb_profiles.selected, 33, "DEFAULT");
    kb_profile_read(model_.get(), 0);
    EXPECT_STREQ(g_kb_profiles.selected, "Default");
    kb_profile_read(model_.get(), 1);
    EXPECT_STREQ(g_kb_profiles.selected, "Default");  // player 2 has the default keys
}

TEST_F(KbRow, ChoosingInTheComboChangesNoKeyUntilLoad) {
    launcher_binds_set_button_slot(model_.get(), 1, 6, 0, 30);
    ASSERT_EQ(launcher_binds_kb_profile_save_as(model_.get(), 1, "Arcade", 0), KBP_OK);
    launcher_binds_set_button_slot(model_.get(), 1, 6, 0, 31);  // Cross moves off the saved key
    const std::string cross = model_->labels.key[0][6];
    kb_profile_read(model_.get(), 0);
    std::snprintf(g_kb_profiles.selected, 33, "Arcade");
    for (int f = 0; f < 2; ++f) {
        begin();
        draw_kb_profile_row(model_.get(), theme_, 0);
        end();
    }
    EXPECT_EQ(std::string(model_->labels.key[0][6]), cross);
    EXPECT_STREQ(g_kb_profiles.selected, "Arcade");
    kb_profile_note(launcher_binds_kb_profile_load(model_.get(), 1, "Arcade"), "Profile loaded", "Arcade");
    EXPECT_NE(std::string(model_->labels.key[0][6]), cross);
    EXPECT_STREQ(g_kb_profiles.note, "Profile loaded: Arcade");
    EXPECT_FALSE(g_kb_profiles.note_is_error);
    EXPECT_TRUE(g_kb_profiles.stale);
}

TEST_F(KbRow, FailedOperationsLeaveTheirNotes) {
    struct Case {
        int result;
        const char* note;
    } cases[] = {{KBP_BAD_NAME, "Not a profile name."},
                 {KBP_RESERVED, "Default is built in. It cannot be replaced, renamed or deleted."},
                 {KBP_EXISTS, "A profile of that name exists."},
                 {KBP_NOT_FOUND, "That profile is no longer in the folder."},
                 {KBP_UNREADABLE, "That file holds no keys; keys unchanged."},
                 {KBP_FAILED, "The profile could not be read or written."},
                 {99, "The profile could not be read or written."}};
    for (const Case& c : cases) {
        kb_profile_note(c.result, "Profile saved", "x");
        EXPECT_STREQ(g_kb_profiles.note, c.note);
        EXPECT_TRUE(g_kb_profiles.note_is_error);
    }
    EXPECT_EQ(launcher_binds_kb_profile_rename(model_.get(), "Default", "Other"), KBP_RESERVED);
}

TEST_F(KbRow, TheControllerViewShowsTheRowForAKeyboardPlayer) {
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    std::string text;
    for (int f = 0; f < 2; ++f) {
        begin();
        ImGui::LogToBuffer();
        draw_controller_config_view(model_.get(), theme_);
        text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end();
    }
    EXPECT_NE(text.find("Keys in use: Default"), std::string::npos) << text;
    EXPECT_NE(text.find("Load from file"), std::string::npos);
}

}  // namespace
