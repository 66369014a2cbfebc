// The generic keyboard store of the families without their own: the file a
// first run writes, names and aliases, named but empty sections, player
// numbers and the pad word.
#include "launcher/controls/keybinds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class GenericKeys : public ::testing::Test {
protected:
    void SetUp() override { tamui_keybinds_forget(); }
    void TearDown() override { tamui_keybinds_forget(); }
    TempDir dir;
    const std::string file = (dir / "keybinds.ini").string();
    const std::string beside = (dir / "game.exe").string();
};

TEST_F(GenericKeys, AFirstRunWritesTwoPlayersOfDefaults) {
    tamui_keybinds_init(beside.c_str());
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("# Controller Keybinds\n"), 0u);
    EXPECT_NE(text.find("[player1]\na       = X\nb       = Z\n"), std::string::npos);
    EXPECT_NE(text.find("[player2]\n"), std::string::npos);
    EXPECT_EQ(text.find("[player3]"), std::string::npos);
    EXPECT_NE(text.find("select  = Right Shift\n"), std::string::npos);
    EXPECT_EQ(tamui_keybinds_get_button(1, 6), 40);
    EXPECT_EQ(tamui_keybinds_get_button(0, 6), 40);  // player 0 is player 1
    EXPECT_EQ(tamui_keybinds_get_button(1, 16), 0);
    EXPECT_STREQ(tamui_keybinds_button_name(16), "?");
}

TEST_F(GenericKeys, NamesAliasesAndNamedSections) {
    write_file(file, "a = K\n[player1]\nSTART = Tab\nl = Mouse3\nr = esc\nx = NoSuchKey\n[player4]\n[Player5]\na = J\n");
    tamui_keybinds_init(beside.c_str());
    EXPECT_EQ(tamui_keybinds_get_button(1, 0), 27);  // before any section: ignored
    EXPECT_EQ(tamui_keybinds_get_button(1, 6), 43);
    EXPECT_EQ(tamui_keybinds_get_button(1, 4), 515);
    EXPECT_EQ(tamui_keybinds_get_button(1, 5), 41);
    EXPECT_EQ(tamui_keybinds_get_button(1, 2), 0);
    EXPECT_EQ(tamui_keybinds_get_button(5, 0), 0);  // [Player5]: letter case counts
    tamui_keybinds_set_button(9, 3, 7);            // a player above 8 is player 1
    EXPECT_EQ(tamui_keybinds_get_button(1, 3), 7);
    tamui_keybinds_save();
    const std::string text = read_file(file);
    EXPECT_NE(text.find("[player4]\na       = None\n"), std::string::npos);
    EXPECT_NE(text.find("l       = Mouse3\n"), std::string::npos);
    EXPECT_NE(text.find("x       = None\n"), std::string::npos);
    EXPECT_EQ(text.find("[player5]"), std::string::npos);

    uint8_t state[512] = {};
    state[43] = 1;  // start
    state[41] = 1;  // r
    EXPECT_EQ(tamui_keybinds_read_player(state, 1), (1u << 8) | 1u);
    EXPECT_EQ(tamui_keybinds_read_player(nullptr, 1), 0u);
    tamui_keybinds_reset_player(1);
    EXPECT_EQ(tamui_keybinds_get_button(1, 6), 40);
}

// A keybinds.ini that is there but cannot be read (here a named pipe) is
// not the store's to replace: neither loading nor saving writes over it.
TEST_F(GenericKeys, AFileThatCannotBeReadIsLeftAlone) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    tamui_keybinds_init(beside.c_str());
    tamui_keybinds_set_button(1, 6, 43);
    tamui_keybinds_save();
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_EQ(tamui_keybinds_get_button(1, 6), 43);
    EXPECT_EQ(tamui_keybinds_get_button(1, 0), 27) << "the defaults stay in force";
}

}  // namespace
