// Keyboard profiles over the PlayStation store: names, the folder and its
// listing, saving, loading, renaming, deleting and the in-use answer, and
// the facade's door to them.
#include "launcher/controls/kb_profiles.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class KbProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        rui_psx_binds_forget();
        rui_kbp_invalidate();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { rui_psx_binds_forget(); }
    std::vector<std::string> listed() {
        char names[16][kKbpNameBytes];
        const int n = rui_kbp_list(folder.c_str(), names, 16);
        return std::vector<std::string>(names, names + n);
    }
    std::string in_use(int player) {
        char name[kKbpNameBytes];
        rui_kbp_in_use(psx, folder.c_str(), host.c_str(), player, name, sizeof name);
        return name;
    }
    TempDir dir;
    const std::string folder = (dir / "profiles").string();
    const std::string host = (dir / "keybinds.ini").string();
    const RuiKbpAdapter* psx = rui_psx_kb_adapter("psx");
};

TEST(KbProfileNames, Rules) {
    struct {
        const char* name;
        int result;
    } cases[] = {{"My Keys (2)", 0}, {"a+b_c-d.e", 0}, {"COM1", 1},  {"lpt9.x", 1},  {"Nul", 1},   {"aux.cfg", 1},
                 {".hidden", 1},     {" lead", 1},     {"trail.", 1}, {"x/y", 1},     {"", 1},      {"deFAULT", 2},
                 {"com", 0},         {"comx", 0}};
    for (const auto& c : cases) EXPECT_EQ(rui_kbp_check_name(c.name), c.result) << c.name;
    EXPECT_EQ(rui_kbp_check_name(std::string(33, 'a').c_str()), 1);
    EXPECT_EQ(rui_kbp_check_name(std::string(32, 'a').c_str()), 0);
    EXPECT_EQ(rui_kbp_check_name(nullptr), 1);
    EXPECT_EQ(rui_psx_kb_adapter("nes"), nullptr);
    EXPECT_EQ(rui_psx_kb_adapter(nullptr), nullptr);
}

TEST_F(KbProfiles, TheListingSkipsWhatIsNoProfileAndSortsByName) {
    for (const char* f : {"Default.ini", "con.ini", "C.ini", "b.ini", "notes.txt"}) write_file(std::filesystem::path(folder) / f, "x");
    write_file(std::filesystem::path(folder) / (std::string(33, 'n') + ".ini"), "x");
    std::filesystem::create_directory(std::filesystem::path(folder) / "x.ini");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default", "b", "C"}));
    char one[1][kKbpNameBytes];
    EXPECT_EQ(rui_kbp_list(folder.c_str(), one, 1), 1);
}

TEST_F(KbProfiles, SaveLoadRenameDeleteAndInUse) {
    const char* h = host.c_str();
    rui_psx_binds_set_slot(h, 3, 6, 0, 10);
    EXPECT_EQ(in_use(3), "");
    ASSERT_EQ(rui_kbp_save_as(psx, folder.c_str(), "Keys", h, 3, 0), KBP_OK);
    EXPECT_EQ(in_use(3), "Keys");
    EXPECT_EQ(rui_kbp_save_as(psx, folder.c_str(), "KEYS", h, 3, 0), KBP_EXISTS);
    ASSERT_EQ(rui_kbp_save_as(psx, folder.c_str(), "KEYS", h, 3, 1), KBP_OK);  // over Keys.ini
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default", "Keys"}));
    EXPECT_EQ(rui_kbp_save_as(psx, folder.c_str(), "Default", h, 3, 0), KBP_RESERVED);

    ASSERT_EQ(rui_kbp_load(psx, folder.c_str(), "keys", h, 0), KBP_OK);
    EXPECT_EQ(rui_psx_binds_get(h, 0, 6), 10);
    EXPECT_EQ(rui_kbp_load(psx, folder.c_str(), "missing", h, 0), KBP_NOT_FOUND);
    EXPECT_EQ(rui_kbp_load(psx, folder.c_str(), "bad/name", h, 0), KBP_BAD_NAME);
    EXPECT_EQ(rui_kbp_load(psx, folder.c_str(), "Keys", h, 5), KBP_FAILED);

    // Default wins over a profile holding the same keys.
    ASSERT_EQ(rui_kbp_load(psx, folder.c_str(), "DEFAULT", h, 3), KBP_OK);
    ASSERT_EQ(rui_kbp_save_as(psx, folder.c_str(), "Same", h, 3, 0), KBP_OK);
    EXPECT_EQ(in_use(3), "Default");

    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "Keys", "Same"), KBP_EXISTS);
    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "Keys", "Keys"), KBP_OK);
    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "Keys", "KEYS"), KBP_OK);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "KEYS.ini"));
    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "Default", "X"), KBP_RESERVED);
    EXPECT_EQ(rui_kbp_delete(folder.c_str(), "keys"), KBP_OK);
    EXPECT_EQ(rui_kbp_delete(folder.c_str(), "keys"), KBP_NOT_FOUND);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default", "Same"}));
}

// Where names differing only in letter case are two files, a rename to the
// other spelling never writes over the other profile.
TEST_F(KbProfiles, ARenameNeverReplacesAnotherProfilesFile) {
    namespace fs = std::filesystem;
    write_file(fs::path(folder) / "KEYS.ini", "[player1]\ncross = K\n");
    write_file(fs::path(folder) / "keys.ini", "[player1]\ncross = L\n");
    if (listed().size() != 3) GTEST_SKIP() << "this file system does not tell letter case apart";
    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "KEYS", "keys"), KBP_FAILED);
    EXPECT_EQ(read_file(fs::path(folder) / "KEYS.ini"), "[player1]\ncross = K\n");
    EXPECT_EQ(read_file(fs::path(folder) / "keys.ini"), "[player1]\ncross = L\n");
    EXPECT_EQ(rui_kbp_rename(folder.c_str(), "KEYS", "Keys"), KBP_OK) << "a free spelling is still taken";
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default", "Keys", "keys"}));
}

// Profile paths hold at most 1,023 characters: a folder whose search
// pattern would be longer lists nothing, and a listed profile whose path is
// longer is not found.
TEST_F(KbProfiles, PathsLongerThanProfilePathsMayBeAreNotFound) {
    namespace fs = std::filesystem;
    // A folder of exactly `length` characters below the temporary folder.
    const auto folder_of = [&](const std::string& lead, size_t length) {
        std::string p = (dir / lead).string();
        while (p.size() + 202 < length) p += "/" + std::string(200, 'd');
        p += "/" + std::string(length - p.size() - 1, 'e');
        fs::create_directories(p);
        return p;
    };
    const std::string wide = folder_of("w", 1018);  // its pattern would be 1,024 characters
    write_file(fs::path(wide) / "Keys.ini", "[player1]\ncross = K\n");
    char names[4][kKbpNameBytes];
    EXPECT_EQ(rui_kbp_list(wide.c_str(), names, 4), 1) << "only Default";
    EXPECT_EQ(rui_kbp_load(psx, wide.c_str(), "Keys", host.c_str(), 0), KBP_NOT_FOUND);
    const std::string narrow = folder_of("n", 1010);  // lists, but a 12-character name's path is too long
    write_file(fs::path(narrow) / "LongerName12.ini", "[player1]\ncross = K\n");
    write_file(fs::path(narrow) / "K.ini", "[player1]\ncross = K\n");
    EXPECT_EQ(rui_kbp_list(narrow.c_str(), names, 4), 3);
    EXPECT_EQ(rui_kbp_load(psx, narrow.c_str(), "LongerName12", host.c_str(), 0), KBP_NOT_FOUND);
    EXPECT_EQ(rui_kbp_rename(narrow.c_str(), "LongerName12", "L"), KBP_NOT_FOUND);
    // Not found comes before the test for a profile of the new name.
    EXPECT_EQ(rui_kbp_rename(narrow.c_str(), "LongerName12", "K"), KBP_NOT_FOUND);
    EXPECT_EQ(rui_kbp_delete(narrow.c_str(), "LongerName12"), KBP_NOT_FOUND);
    EXPECT_TRUE(fs::exists(fs::path(narrow) / "LongerName12.ini"));
    // Saving under that name takes it as a new one, whose path is too long.
    EXPECT_EQ(rui_kbp_save_as(psx, narrow.c_str(), "LongerName12", host.c_str(), 0, 0), KBP_FAILED);
    EXPECT_EQ(rui_kbp_save_as(psx, narrow.c_str(), "LongerName12", host.c_str(), 0, 1), KBP_FAILED);
    EXPECT_EQ(read_file(fs::path(narrow) / "LongerName12.ini"), "[player1]\ncross = K\n");
    // A save refused for its path's length makes no folder on the way.
    const std::string fresh = narrow + "/new";
    EXPECT_EQ(rui_kbp_save_as(psx, fresh.c_str(), "LongerName12", host.c_str(), 0, 0), KBP_FAILED);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(rui_kbp_load(psx, narrow.c_str(), "K", host.c_str(), 0), KBP_OK);
}

TEST_F(KbProfiles, PartialAndUnreadableProfiles) {
    const char* h = host.c_str();
    write_file(std::filesystem::path(folder) / "Part.ini", "[player1]\ncross = K\n");
    write_file(std::filesystem::path(folder) / "Junk.ini", "[player1]\nnothing = K\n");
    rui_psx_binds_set_slot(h, 1, 6, 0, 14);
    rui_kbp_invalidate();
    EXPECT_EQ(in_use(1), "Part");  // the inputs it does not name hold their defaults
    rui_psx_binds_set_slot(h, 2, 7, 0, 9);
    EXPECT_EQ(rui_kbp_load(psx, folder.c_str(), "Junk", h, 2), KBP_UNREADABLE);
    EXPECT_EQ(rui_psx_binds_get(h, 2, 7), 9);
    ASSERT_EQ(rui_kbp_load(psx, folder.c_str(), "Part", h, 2), KBP_OK);
    EXPECT_EQ(rui_psx_binds_get(h, 2, 7), kPsxDefaults[7]);
}

TEST_F(KbProfiles, TheFolderFollowsTheVariablesThenTheUserDataFolder) {
    const char* keep[] = {"TAMARIND_KEYBOARD_PROFILES_DIR", "VAZEVO_ZE_KEYBOARD_PROFILES_DIR", "XDG_DATA_HOME", "HOME"};
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(keep[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    char out[1024];
    unsetenv("TAMARIND_KEYBOARD_PROFILES_DIR");
    unsetenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR");
    setenv("HOME", "/home/u", 1);
    // A relative data folder is no data folder: the one under the home
    // folder stands in, as when it is unset.
    for (const char* ignored : {"", "data"}) {
        setenv("XDG_DATA_HOME", ignored, 1);
        ASSERT_EQ(rui_kbp_dir(psx, out, sizeof out), 1);
        EXPECT_STREQ(out, "/home/u/.local/share/tamarind/keyboard-profiles") << ignored;
    }
    setenv("XDG_DATA_HOME", "/data", 1);
    ASSERT_EQ(rui_kbp_dir(psx, out, sizeof out), 1);
    EXPECT_STREQ(out, "/data/tamarind/keyboard-profiles");
    ASSERT_EQ(rui_kbp_dir(rui_psx_kb_adapter("ps2"), out, sizeof out), 1);
    EXPECT_STREQ(out, "/data/vazevo-ze/keyboard-profiles/ps2");
    setenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR", "/shared", 1);
    rui_kbp_dir(psx, out, sizeof out);
    EXPECT_STREQ(out, "/shared/psx");
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", "/own", 1);
    rui_kbp_dir(psx, out, sizeof out);
    EXPECT_STREQ(out, "/own");
    EXPECT_EQ(rui_kbp_dir(psx, out, 3), 0);
    EXPECT_STREQ(out, "");
    for (int i = 0; i < 4; ++i) {
        if (had[i]) setenv(keep[i], saved[i].c_str(), 1);
        else unsetenv(keep[i]);
    }
}

TEST_F(KbProfiles, TheFacadeOffersThemOnlyWithoutHostTables) {
    RecompLauncherCGameInfo g{};
    g.player_count = 2;
    auto m = Tamarind::test::psx_model(g);
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", folder.c_str(), 1);
    launcher_binds_load(m.get(), (dir / "config.ini").string().c_str(), host.c_str());
    EXPECT_EQ(launcher_binds_kb_profiles_supported(m.get(), 5), 1);
    EXPECT_EQ(launcher_binds_kb_profiles_supported(m.get(), 6), 0);
    EXPECT_STREQ(launcher_binds_kb_profiles_dir(m.get()), folder.c_str());
    const uint32_t before = launcher_binds_kb_keys_stamp(m.get(), 1);
    launcher_binds_set_button(m.get(), 1, 6, 10);
    EXPECT_NE(launcher_binds_kb_keys_stamp(m.get(), 1), before);
    EXPECT_EQ(launcher_binds_kb_profile_save_as(m.get(), 1, "Mine", 0), KBP_OK);
    EXPECT_EQ(launcher_binds_kb_profile_load(m.get(), 2, "Mine"), KBP_OK);
    EXPECT_STREQ(m->labels.key[1][6], "G");
    char name[kKbpNameBytes];
    EXPECT_EQ(launcher_binds_kb_profile_in_use(m.get(), 2, name, sizeof name), 1);
    EXPECT_STREQ(name, "Mine");

    g.bindings_in_settings = 1;
    auto hosted = Tamarind::test::psx_model(g);
    EXPECT_EQ(launcher_binds_kb_profiles_supported(hosted.get(), 1), 0);
    EXPECT_EQ(launcher_binds_kb_profile_save_as(hosted.get(), 1, "Mine", 1), KBP_FAILED);
    EXPECT_STREQ(launcher_binds_kb_profiles_dir(hosted.get()), "");
    EXPECT_EQ(launcher_binds_kb_keys_stamp(hosted.get(), 1), 0u);
    unsetenv("TAMARIND_KEYBOARD_PROFILES_DIR");
}

// The facade's folder text holds 1,023 characters: a longer folder is no
// folder, never one cut to fit.
TEST_F(KbProfiles, TheFacadesFolderHoldsAtMostOneThousandAndTwentyThreeCharacters) {
    RecompLauncherCGameInfo g{};
    g.player_count = 2;
    auto m = Tamarind::test::psx_model(g);
    const std::string fits = "/" + std::string(1022, 'f');
    const std::string longer = "/" + std::string(1023, 'f');
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", fits.c_str(), 1);
    EXPECT_EQ(std::string(launcher_binds_kb_profiles_dir(m.get())), fits);
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", longer.c_str(), 1);
    EXPECT_STREQ(launcher_binds_kb_profiles_dir(m.get()), "");
    unsetenv("TAMARIND_KEYBOARD_PROFILES_DIR");
}

}  // namespace
