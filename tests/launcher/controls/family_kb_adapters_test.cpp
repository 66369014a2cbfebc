// Keyboard profiles on the other console families, through the facade: a
// player's keys saved under a name come back after they changed, the in-use
// answer names the profile, and each adapter has its family's shape and
// profile-file keys.
#include "launcher/controls/family_kb_adapters.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/gb_binds.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/controls/family_model_fixture.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class FamilyKbProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        forget();
        const char* old = std::getenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        setenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR", (dir / "profiles").string().c_str(), 1);
        rui_kbp_invalidate();
    }
    void TearDown() override {
        if (had_old_) setenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR", old_.c_str(), 1);
        else unsetenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR");
        forget();
    }
    static void forget() { Tamarind::test::forget_family_stores(); }
    std::unique_ptr<LauncherModel> load(const char* platform) {
        return Tamarind::test::family_model(g, s, platform, (dir / "config.ini").string().c_str(), nullptr);
    }
    std::string in_use(LauncherModel* m, int player) {
        char name[kKbpNameBytes];
        launcher_binds_kb_profile_in_use(m, player, name, sizeof name);
        return name;
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    RecompLauncherCGameInfo g{};
    RecompLauncherCSettings s{};

private:
    bool had_old_ = false;
    std::string old_;
};

TEST_F(FamilyKbProfiles, APlayersKeysComeBackFromTheirProfileOnEveryFamily) {
    const struct {
        const char* platform;
        const char* id;
        int player;  // 1-based
        int button;
        const char* file;  // the family's store file, in the working folder
        const char* line;  // how it holds F12 there
    } cases[] = {
        {"NINTENDO ENTERTAINMENT SYSTEM", "nes", 2, 4, "keybinds.ini", "a = F12"},
        {"SEGA GENESIS", "genesis", 2, 6, "settings.ini", "key.C = 69"},
        {"GAME BOY COLOR", "gbc", 1, 5, "runtime_prefs.ini", "keyboard.b.0=key:69"},
        {"NINTENDO 64", "n64", 3, 0, "input.cfg", "kb.A.0=key:69"},
        {"3DO", "3do", 5, 7, "keybinds.ini", "F12"},
        {"SUPER NINTENDO", "snes", 1, 11, "keybinds.ini", "F12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        forget();
        std::filesystem::create_directories(dir / c.id);
        ScopedCwd here((dir / c.id).string());
        auto m = load(c.platform);
        ASSERT_EQ(launcher_binds_kb_profiles_supported(m.get(), c.player), 1);
        EXPECT_EQ(std::string(launcher_binds_kb_profiles_dir(m.get())), (dir / "profiles" / c.id).string());
        EXPECT_EQ(in_use(m.get(), c.player), "Default");
        launcher_binds_set_button(m.get(), c.player, c.button, SDL_SCANCODE_F12);
        const uint32_t stamp = launcher_binds_kb_keys_stamp(m.get(), c.player);
        EXPECT_EQ(in_use(m.get(), c.player), "");
        ASSERT_EQ(launcher_binds_kb_profile_save_as(m.get(), c.player, "Mine", 0), KBP_OK);
        EXPECT_EQ(in_use(m.get(), c.player), "Mine");
        EXPECT_EQ(launcher_binds_kb_profile_load(m.get(), c.player, "Default"), KBP_OK);
        EXPECT_NE(std::string(m->labels.key[c.player - 1][c.button]), "F12");
        EXPECT_NE(launcher_binds_kb_keys_stamp(m.get(), c.player), stamp);
        EXPECT_EQ(launcher_binds_kb_profile_load(m.get(), c.player, "mine"), KBP_OK);
        EXPECT_STREQ(m->labels.key[c.player - 1][c.button], "F12");
        EXPECT_EQ(launcher_binds_kb_keys_stamp(m.get(), c.player), stamp);
        EXPECT_NE(read_file(dir / c.id / c.file).find(c.line), std::string::npos) << read_file(dir / c.id / c.file);
        char names[4][kKbpNameBytes];
        EXPECT_EQ(launcher_binds_kb_profile_list(m.get(), names, 4), 2);
        EXPECT_EQ(launcher_binds_kb_profile_delete(m.get(), "Mine"), KBP_OK);
    }
}

TEST_F(FamilyKbProfiles, AdaptersHaveTheirFamilysShapeAndFileKeys) {
    const struct {
        const LauncherSystemProfile* profile;
        const char* id;
        int players, inputs, slots;
        const char* first;
        const char* last;
    } cases[] = {
        {&kSystemProfileNes, "nes", 4, 8, 1, "up", "select"},
        {&kSystemProfileGenesis, "genesis", 2, 12, 1, "Up", "Mode"},
        {&kSystemProfileGb, "gb", 1, 8, 2, "up", "select"},
        {&kSystemProfileN64, "n64", 4, 18, 2, "a", "stick_right"},
        {&kSystemProfile3do, "3do", 8, 11, 1, "up", "select"},
        {&kSystemProfileGba, "gba", 8, 10, 1, "up", "select"},
        {&kSystemProfile_vb, "vb", 8, 12, 1, "up", "select"},
    };
    for (const auto& c : cases) {
        const RuiKbpAdapter* a = launcher_family_kb_adapter(c.profile);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_STREQ(a->id, c.id);
        EXPECT_EQ(a->players, c.players) << c.id;
        EXPECT_EQ(a->inputs, c.inputs) << c.id;
        EXPECT_EQ(a->slots, c.slots) << c.id;
        EXPECT_STREQ(a->input_ids[0], c.first) << c.id;
        EXPECT_STREQ(a->input_ids[a->inputs - 1], c.last) << c.id;
    }
    EXPECT_STREQ(launcher_family_kb_adapter(&kSystemProfileN64)->input_ids[10], "c_up");
    EXPECT_EQ(launcher_family_kb_adapter(&kSystemProfilePsx), nullptr);
    EXPECT_EQ(launcher_family_kb_adapter(nullptr), nullptr);
    LauncherSystemProfile buttonless = kSystemProfileCdi;
    buttonless.button_count = 0;
    EXPECT_EQ(launcher_family_kb_adapter(&buttonless), nullptr);
}

TEST_F(FamilyKbProfiles, AGameBoyProfileMaySwapKeysBetweenActions) {
    auto m = load("GAME BOY");
    write_file(dir / "swap.ini", "[player1]\nup = Down\ndown = Up, W\nleft = None\n");
    ASSERT_EQ(launcher_binds_load_keyboard_file(m.get(), 1, (dir / "swap.ini").string().c_str()), 1);
    EXPECT_EQ(rui_gb_binds_get_slot(nullptr, 0, 0), SDL_SCANCODE_DOWN);
    EXPECT_EQ(rui_gb_binds_get_slot(nullptr, 1, 0), SDL_SCANCODE_UP);
    EXPECT_EQ(rui_gb_binds_get_slot(nullptr, 1, 1), SDL_SCANCODE_W);
    EXPECT_EQ(rui_gb_binds_get_slot(nullptr, 0, 1), 0);  // W moved, and up's alternate was not in the file
    EXPECT_EQ(rui_gb_binds_get_slot(nullptr, 2, 0), 0);
    EXPECT_STREQ(m->labels.key[0][1], "Up");
}

// The generic families keep their keybinds.ini beside the host's bindings
// file, not in whatever folder the program was started from.
TEST_F(FamilyKbProfiles, TheGenericStoreWritesBesideTheBindingsFile) {
    std::filesystem::create_directories(dir / "game");
    const std::string bindings = (dir / "game" / "keybinds.ini").string();
    auto m = Tamarind::test::family_model(g, s, "SUPER NINTENDO", (dir / "config.ini").string().c_str(),
                                          bindings.c_str());
    launcher_binds_set_button(m.get(), 1, 0, SDL_SCANCODE_F12);
    ASSERT_EQ(launcher_binds_kb_profile_save_as(m.get(), 1, "Mine", 0), KBP_OK);
    ASSERT_EQ(launcher_binds_kb_profile_load(m.get(), 1, "Default"), KBP_OK);
    EXPECT_FALSE(std::filesystem::exists(dir / "keybinds.ini")) << "written into the working folder";
    EXPECT_NE(read_file(bindings).find("F12"), std::string::npos) << read_file(bindings);
    EXPECT_EQ(launcher_binds_kb_profile_load(m.get(), 1, "Mine"), KBP_OK);
    EXPECT_FALSE(std::filesystem::exists(dir / "keybinds.ini"));
}

// Earlier releases named these families' profile keys after the generic
// table's rows (a NINTENDO 64 "up" was its A input, a GAME BOY ADVANCE "x"
// its L): such a file loads by those names and is kept in the current ones.
TEST_F(FamilyKbProfiles, ProfilesWithTheFormerNamesAreConverted) {
    const struct {
        const char* platform;
        const char* id;
        const char* old_line;  // what the earlier release wrote for the input
        int input;
        const char* new_key;  // its name now
    } cases[] = {
        {"NINTENDO 64", "n64", "up = F12", 0, "a "},
        {"GAME BOY ADVANCE", "gba", "x = F12", 6, "l "},
        {"3DO", "3do", "y = F12", 7, "l "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        forget();
        std::filesystem::create_directories(dir / c.id);
        ScopedCwd here((dir / c.id).string());
        auto m = load(c.platform);
        const std::filesystem::path profile = dir / "profiles" / c.id / "Old.ini";
        std::filesystem::create_directories(profile.parent_path());
        write_file(profile, std::string("[player1]\n") + c.old_line + "\n");
        ASSERT_EQ(launcher_binds_kb_profile_load(m.get(), 1, "Old"), KBP_OK);
        EXPECT_STREQ(m->labels.key[0][c.input], "F12");
        const std::string now = read_file(profile);
        EXPECT_NE(now.find(std::string("\n") + c.new_key), std::string::npos) << now;
        EXPECT_EQ(in_use(m.get(), 1), "Old") << "the rewritten file still names these keys";
        // A file in the current names is read by them.
        write_file(profile, std::string("[player1]\n") + c.new_key + "= F11\n");
        ASSERT_EQ(launcher_binds_kb_profile_load(m.get(), 1, "Old"), KBP_OK);
        EXPECT_STREQ(m->labels.key[0][c.input], "F11");
    }
}

TEST_F(FamilyKbProfiles, NoneWhileTheHostKeepsItsOwnTables) {
    g.bindings_in_settings = 1;
    auto m = load("NINTENDO ENTERTAINMENT SYSTEM");
    EXPECT_EQ(launcher_binds_kb_profiles_supported(m.get(), 1), 0);
    EXPECT_EQ(launcher_binds_kb_profile_save_as(m.get(), 1, "Mine", 0), KBP_FAILED);
    EXPECT_STREQ(launcher_binds_kb_profiles_dir(m.get()), "");
}

}  // namespace
