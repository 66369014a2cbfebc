// The launcher's PlayStation keyboard bindings in keybinds.ini: reading,
// the whole-file write that keeps the runtime's own sections, the slot
// invariant, one-player profiles, and the same file read back by the
// runtime's reader and by configparser.
#include "launcher/controls/psx_binds.h"

#include "host/input/psx_keybinds.h"

#include "tests/launcher/controls/ini_readback.h"
#include "support/temp_dir.h"
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

enum { kUp = 0, kDown = 1, kCross = 6, kSquare = 7, kL1 = 8, kStart = 14, kRsLeft = 22 };

class PsxBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_psx_binds_forget(); }
    void TearDown() override { rui_psx_binds_forget(); }
    const std::string& path() const { return file; }
    TempDir dir;
    const std::string file = (dir / "keybinds.ini").string();
};

TEST_F(PsxBinds, AFileWithoutCountedEntriesIsReplacedByTheDefaults) {
    write_file(path(), "[player1]\nup = W\nstart = Space\nl2 = None\n[player2]\nselect = Tab\n");
    rui_psx_binds_init(path().c_str());
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kUp), 82);
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kStart), 40);
    EXPECT_NE(read_file(path()).find("[player5]\n"), std::string::npos);

    // All None still counts: player 1 gets the built-in keys, the file keeps its Nones.
    rui_psx_binds_forget();
    std::string nones = "[player1]\n";
    for (const char* k : kPsxKbKeyName) nones += std::string(k) + " = None\n";
    write_file(path(), nones);
    rui_psx_binds_init(path().c_str());
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kCross), 27);
    EXPECT_EQ(read_file(path()), nones);
}

TEST_F(PsxBinds, NamesAliasesAndSections) {
    write_file(path(),
               "[player1]\ncross = X, Space\nsquare = Mouse3\nl1 = lmb\ntriangle = LsHiFt\ncircle = NoSuchKey\n"
               "[player03]\ncross = K\n[player6]\ncross = J\n[player0]\ncross = J\n");
    rui_psx_binds_init(path().c_str());
    const char* p = path().c_str();
    EXPECT_EQ(rui_psx_binds_get_slot(p, 0, kCross, 0), 27);
    EXPECT_EQ(rui_psx_binds_get_slot(p, 0, kCross, 1), 44);
    EXPECT_EQ(rui_psx_binds_get(p, 0, kSquare), 515);
    EXPECT_EQ(rui_psx_binds_get(p, 0, kL1), 513);
    EXPECT_EQ(rui_psx_binds_get(p, 0, 4), 225);
    EXPECT_EQ(rui_psx_binds_get(p, 0, 5), 0);
    EXPECT_EQ(rui_psx_binds_get(p, 2, kCross), 14);  // player03 is player 3
    EXPECT_EQ(rui_psx_binds_get(p, 1, kCross), 27);  // player 2 kept its default
    rui_psx_binds_save(p);
    const std::string text = read_file(path());
    EXPECT_NE(text.find("cross     = X, Space\n"), std::string::npos);
    EXPECT_NE(text.find("square    = Mouse3\n"), std::string::npos);
    EXPECT_NE(text.find("l1        = Mouse1\n"), std::string::npos);
    EXPECT_NE(text.find("circle    = None\n"), std::string::npos);
    // Sections of no store player survive verbatim; the duplicate of player 3 is gone.
    EXPECT_NE(text.find("[player6]\ncross = J\n"), std::string::npos);
    EXPECT_EQ(text.find("[player03]"), std::string::npos);
}

// The mouse names the game's own reader of the file knows ("mouse left" ..
// "mouse x2", in any case) read as the same buttons here: shown as those
// buttons, and still bound after a change and after a whole-file save, for
// the launcher and for the game.
TEST_F(PsxBinds, TheGamesMouseNamesSurviveALoadAndASave) {
    write_file(path(),
               "[player1]\ncross = mouse left\ncircle = X, Mouse Middle\nsquare = MOUSE RIGHT\n"
               "triangle = mouse x1\nl1 = Q, Mouse X2\n[guncon]\ntrigger = Mouse1\n");
    const struct {
        int input, slot;
        int32_t code;
    } cases[] = {{kCross, 0, 513}, {5, 1, 514}, {kSquare, 0, 515}, {4, 0, 516}, {kL1, 1, 517}};
    const char* p = path().c_str();
    auto expect_bound = [&](const char* when) {
        for (const auto& c : cases) {
            EXPECT_EQ(rui_psx_binds_get_slot(p, 0, c.input, c.slot), c.code) << when << ": " << kPsxKbKeyName[c.input];
            EXPECT_EQ(psx_kb_code_name(rui_psx_binds_get_slot(p, 0, c.input, c.slot)),
                      "Mouse" + std::to_string(c.code - 512)) << when;
        }
        // The game reads the file as the launcher shows it.
        psx_keybinds_reset();
        psx_keybinds_load_text(read_file(path()), "test");
        for (int r = 0; r < psx_keybinds_button_count(); ++r) {
            int i = 0;
            while (i < kPsxKbInputs && std::string(kPsxKbKeyName[i]) != psx_keybinds_button_name(r)) ++i;
            EXPECT_EQ(psx_keybinds_get_button(1, r), rui_psx_binds_get_slot(p, 0, i, 0)) << when << ": " << kPsxKbKeyName[i];
            EXPECT_EQ(psx_keybinds_get_button_alt(1, r), rui_psx_binds_get_slot(p, 0, i, 1)) << when << ": " << kPsxKbKeyName[i];
        }
        psx_keybinds_reset();
    };
    rui_psx_binds_init(p);
    expect_bound("loaded");
    rui_psx_binds_set_slot(p, 0, kStart, 0, 44);  // another of player 1's keys changes
    expect_bound("after a change");
    rui_psx_binds_save(p);
    expect_bound("after a save");
    rui_psx_binds_forget();
    rui_psx_binds_init(p);
    expect_bound("read again");
    EXPECT_NE(read_file(path()).find("cross     = Mouse1\n"), std::string::npos) << read_file(path());
}

// Section names are taken as written, as the game's reader takes them:
// another letter case or blanks inside the brackets select no player; a
// player's keys are the ones its own section names.
TEST_F(PsxBinds, SectionNamesAreReadAsWritten) {
    write_file(path(), "[Player2]\ncross = K\n[ player3 ]\ncircle = J\n[PLAYER1]\ncross = L\n[player2]\nsquare = J\n");
    rui_psx_binds_init(path().c_str());
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 1, kCross), 27);
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 1, kSquare), 13) << "[player2] is player 2's";
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 2, 5), 22);
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kCross), 27);
    // A profile file is read the same way: its "[ PLAYER1 ]" is no player's,
    // so it holds nothing to load and the player's keys stay.
    const std::string prof = (dir / "Mine.ini").string();
    write_file(prof, "[ PLAYER1 ]\ncross = L\n");
    EXPECT_EQ(rui_psx_binds_load_profile(path().c_str(), 3, prof.c_str()), 0);
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 3, kCross), 27);
}

// A keybinds.ini that is there but cannot be read (here a named pipe) is
// not the store's to replace: loading and every change leave it alone.
TEST_F(PsxBinds, AFileThatCannotBeReadIsLeftAlone) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    rui_psx_binds_init(path().c_str());
    rui_psx_binds_set_slot(path().c_str(), 0, kCross, 0, 44);
    rui_psx_binds_save(path().c_str());
    EXPECT_TRUE(std::filesystem::is_fifo(path()));
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kCross), 44);
}

// A keybinds.ini past the largest text file the program reads whole is
// refused as the runtime refuses it: the built-in keys stand, a change is
// kept in memory, and neither loading nor the change writes over the file.
TEST_F(PsxBinds, AFileTooLargeToReadIsLeftAlone) {
    const std::string head = "[player1]\ncross = Space\n";
    write_file(path(), head);
    std::filesystem::resize_file(path(), Tamarind::platform::kTextFileLimit + 1);  // sparse
    rui_psx_binds_init(path().c_str());
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kCross), 27) << "the built-in X, not the file's Space";
    rui_psx_binds_set_slot(path().c_str(), 0, kSquare, 0, 43);
    rui_psx_binds_save(path().c_str());
    EXPECT_EQ(rui_psx_binds_get(path().c_str(), 0, kSquare), 43) << "the change is kept in memory";
    EXPECT_EQ(std::filesystem::file_size(path()), Tamarind::platform::kTextFileLimit + 1);
    std::ifstream in(path(), std::ios::binary);
    std::string start(head.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
}

TEST_F(PsxBinds, SlotsNeverHoldTheSameKeyAndResetClearsAlternates) {
    const char* p = path().c_str();
    rui_psx_binds_set_slot(p, 1, kCross, 1, 44);
    rui_psx_binds_set_slot(p, 1, kCross, 1, 27);  // the primary's key
    EXPECT_EQ(rui_psx_binds_get_slot(p, 1, kCross, 0), 0);
    EXPECT_EQ(rui_psx_binds_get_slot(p, 1, kCross, 1), 27);
    rui_psx_binds_set_slot(p, 1, kCross, 0, 27);  // the alternate's key
    EXPECT_EQ(rui_psx_binds_get_slot(p, 1, kCross, 1), 0);
    EXPECT_EQ(rui_psx_binds_get_slot(p, 1, kCross, 0), 27);
    rui_psx_binds_set_slot(p, 5, kCross, 0, 4);   // out of range
    rui_psx_binds_set_slot(p, 1, -1, 0, 4);
    rui_psx_binds_set_slot(p, 1, kRsLeft, 1, 9);
    EXPECT_EQ(rui_psx_binds_is_default(p, 1), 0);
    rui_psx_binds_reset(p, 1);
    EXPECT_EQ(rui_psx_binds_is_default(p, 1), 1);
    EXPECT_EQ(rui_psx_binds_check_saved(p), 1);
}

TEST_F(PsxBinds, TheRuntimeReadsWhatTheLauncherWritesAndItsGunSectionSurvives) {
    // The runtime's own file, with its light-gun section.
    psx_keybinds_reset();
    psx_keybinds_set_button_alt(1, kDown, 44);
    write_file(path(), psx_keybinds_text());
    const std::string gun = psx_keybinds_text().substr(psx_keybinds_text().find("[guncon]"));

    const char* p = path().c_str();
    rui_psx_binds_set_slot(p, 0, kCross, 0, 7);     // D
    rui_psx_binds_set_slot(p, 2, kStart, 1, 516);   // Mouse4
    rui_psx_binds_set_slot(p, 4, kRsLeft, 0, 224);  // Left Ctrl
    const std::string text = read_file(path());
    EXPECT_NE(text.find(gun), std::string::npos);

    psx_keybinds_reset();
    psx_keybinds_load_text(text, "test");
    for (int pl = 0; pl < kPsxKbPlayers; ++pl) {
        for (int r = 0; r < psx_keybinds_button_count(); ++r) {
            int i = 0;
            while (i < kPsxKbInputs && std::string(kPsxKbKeyName[i]) != psx_keybinds_button_name(r)) ++i;
            ASSERT_LT(i, kPsxKbInputs) << psx_keybinds_button_name(r);
            EXPECT_EQ(psx_keybinds_get_button(pl + 1, r), rui_psx_binds_get_slot(p, pl, i, 0)) << pl << " " << i;
            EXPECT_EQ(psx_keybinds_get_button_alt(pl + 1, r), rui_psx_binds_get_slot(p, pl, i, 1)) << pl << " " << i;
        }
    }
    psx_keybinds_reset();

    const std::string dump = Tamarind::test::configparser_dump(dir, path());
    if (dump.empty()) GTEST_SKIP() << "python3 configparser not available or refused the file";
    EXPECT_NE(dump.find("player1|cross|D\n"), std::string::npos);
    EXPECT_NE(dump.find("player3|start|Return, Mouse4\n"), std::string::npos);
    EXPECT_NE(dump.find("player5|rs_left|Left Ctrl\n"), std::string::npos);
    EXPECT_NE(dump.find("guncon|trigger|"), std::string::npos);
}

// Another owner's line longer than the reader's 255-byte pieces survives a
// whole-file write as one line, as do its blank lines.
TEST_F(PsxBinds, AnotherSectionsLongLineSurvivesWhole) {
    const std::string long_line = "note = " + std::string(600, 'x');
    write_file(path(), "[player1]\ncross = X\n\n[tool]\n" + long_line + "\n\nother = 1\n");
    rui_psx_binds_set_slot(path().c_str(), 0, kSquare, 0, 44);  // Space: its line is added, nothing else moves
    EXPECT_EQ(read_file(path()), "[player1]\ncross = X\nsquare    = Space\n\n[tool]\n" + long_line + "\n\nother = 1\n");
    rui_psx_binds_save(path().c_str());  // the whole-file form
    const std::string text = read_file(path());
    EXPECT_NE(text.find("\n[tool]\n" + long_line + "\n\nother = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("square    = Space\n"), std::string::npos) << text;
    rui_psx_binds_save(path().c_str());
    EXPECT_EQ(read_file(path()), text) << "a second write gives the same file";
    rui_psx_binds_forget();
    EXPECT_EQ(rui_psx_binds_get_slot(path().c_str(), 0, kSquare, 0), 44) << "the file reads back";
}

// A change sets the lines of the keys that changed and nothing else: the
// file's comments, its alignment and the other players' lines stay byte for
// byte, and a write that changes nothing leaves the file alone.
TEST_F(PsxBinds, AChangeSetsOnlyTheLinesOfTheKeysThatChanged) {
    const std::string head = "# Keyboard bindings, one section per player.\n# Player 1 plays on the arrows.\n\n";
    const std::string mine = head + "[player1]\nup = Up, W\ncross     = K, X\n; mine\n\n[player2]\ncross = Keypad 1\n\n";
    write_file(path(), mine);
    const char* p = path().c_str();
    rui_psx_binds_set_slot(p, 1, kCross, 0, 30);  // player 2: 1, where the file's key was
    rui_psx_binds_set_slot(p, 0, kCross, 1, 27);  // player 1's alternate, the same X
    EXPECT_EQ(read_file(path()), head + "[player1]\nup = Up, W\ncross     = K, X\n; mine\n\n[player2]\ncross = 1\n\n");
    rui_psx_binds_set_slot(p, 0, kSquare, 0, 44);  // no line yet: after the section's last one
    rui_psx_binds_set_slot(p, 3, kCross, 0, 10);   // no section yet: one at the end
    EXPECT_EQ(read_file(path()), head +
                                     "[player1]\nup = Up, W\ncross     = K, X\n; mine\nsquare    = Space\n\n"
                                     "[player2]\ncross = 1\n\n\n[player4]\ncross     = G\n");
    rui_psx_binds_reset(p, 3);
    EXPECT_NE(read_file(path()).find("[player4]\ncross     = X\n"), std::string::npos) << read_file(path());
    EXPECT_EQ(read_file(path()).find(head), 0u);

    // The line editor on its own: line ends and a last line without one.
    struct Case {
        const char* text;
        int player, input;
        const char* value;
        const char* want;
    } cases[] = {
        {"[player1]\r\ncross = X\r\n", 0, kCross, "D", "[player1]\r\ncross = D\r\n"},
        {"[player1]\r\ncross = X", 0, kUp, "W", "[player1]\r\ncross = X\r\nup        = W"},
        {"[player1]\ncross=X  \n[player1]\ncross = Y\n", 0, kCross, "D", "[player1]\ncross=X  \n[player1]\ncross = D\n"},
        {"[Player2]\n", 1, kStart, "Tab", "[Player2]\n\n[player2]\nstart     = Tab\n"},
        {"", 4, kL1, "Q", "[player5]\nl1        = Q\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(psx_kb_set_line(c.text, c.player, c.input, c.value), c.want) << c.text;
}

// A profile is written beside its name and moved over it: another name of
// the same file (a hard link) keeps what it held, as it would not if the
// file were truncated and written in place.
TEST_F(PsxBinds, AProfileIsWrittenBesideItsNameAndMovedOverIt) {
    const char* p = path().c_str();
    const std::string prof = (dir / "mine.ini").string();
    const std::string other = (dir / "other-name.ini").string();
    write_file(prof, "old profile\n");
    std::filesystem::create_hard_link(prof, other);
    ASSERT_EQ(rui_psx_binds_save_profile(p, 0, prof.c_str()), 1);
    EXPECT_NE(read_file(prof).find("[player1]\n"), std::string::npos);
    EXPECT_EQ(read_file(other), "old profile\n");
}

TEST_F(PsxBinds, ProfilesHoldOnePlayerUnderPlayerOne) {
    const char* p = path().c_str();
    rui_psx_binds_set_slot(p, 3, kCross, 0, 10);
    rui_psx_binds_set_slot(p, 3, kCross, 1, 11);
    const std::string prof = (dir / "mine.ini").string();
    ASSERT_EQ(rui_psx_binds_save_profile(p, 3, prof.c_str()), 1);
    EXPECT_NE(read_file(prof).find("[player1]\n"), std::string::npos);
    EXPECT_EQ(rui_psx_binds_matches_profile(p, 3, prof.c_str()), 1);
    EXPECT_EQ(rui_psx_binds_matches_profile(p, 0, prof.c_str()), 0);
    ASSERT_EQ(rui_psx_binds_load_profile(p, 0, prof.c_str()), 1);
    EXPECT_EQ(rui_psx_binds_get_slot(p, 0, kCross, 1), 11);

    const std::string only3 = (dir / "three.ini").string();
    write_file(only3, "[player3]\ncross = K\n");
    EXPECT_EQ(rui_psx_binds_load_profile(p, 0, only3.c_str()), 0);
    EXPECT_EQ(rui_psx_binds_load_profile(p, 2, only3.c_str()), 1);
    EXPECT_EQ(rui_psx_binds_get(p, 2, kCross), 14);

    const std::string dpad = (dir / "dpad.ini").string();
    write_file(dpad, "[player1]\nup = K\ndown = K\nstart = K\n");
    EXPECT_EQ(rui_psx_binds_load_profile(p, 1, dpad.c_str()), 0);
    EXPECT_EQ(rui_psx_binds_get(p, 1, kUp), 82);
}

}  // namespace
