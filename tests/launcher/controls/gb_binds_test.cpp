// The Game Boy binding store over the host's preferences file: the lines it
// reads, one keeper for a key held twice, a set that takes the key from its
// old place, and the sixteen lines written in place with the rest kept.
#include "launcher/controls/gb_binds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class GbBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_gb_binds_forget(); }
    void TearDown() override { rui_gb_binds_forget(); }
    TempDir dir;
    const std::string file = (dir / "runtime_prefs.ini").string();
    const char* p() const { return file.c_str(); }
};

constexpr int kA = 4, kB = 5, kStart = 6, kUp = 0;
constexpr int32_t kZ = 29, kQ = 20;

TEST_F(GbBinds, AKeyHeldTwiceKeepsOnePlace) {
    const struct {
        const char* text;
        int32_t code;
        int keeper_action, keeper_slot, lost_action, lost_slot;
    } cases[] = {
        {"keyboard.a.0=key:29\nkeyboard.b.0=key:29\n", kZ, kB, 0, kA, 0},  // b holds a's default by choice
        {"keyboard.a.0=key:20\nkeyboard.b.0=key:20\n", kQ, kA, 0, kB, 0},  // the lower action
        {"keyboard.b.0=key:20\nkeyboard.a.1=key:20\n", kQ, kB, 0, kA, 1},  // a primary
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        rui_gb_binds_forget();
        write_file(file, c.text);
        EXPECT_EQ(rui_gb_binds_get_slot(p(), c.keeper_action, c.keeper_slot), c.code);
        EXPECT_EQ(rui_gb_binds_get_slot(p(), c.lost_action, c.lost_slot), 0);
    }
}

TEST_F(GbBinds, LinesItReads) {
    write_file(file, "[any]\n  keyboard.up.0 = key:4\r\n;keyboard.up.1=key:5\nkeyboard.down.0=key:x\n"
                     "keyboard.down.1=none\nkeyboard.left.0=maybe\nKeyboard.right.0=key:9\nkeyboard.a.2=key:9\n");
    EXPECT_EQ(rui_gb_binds_get(p(), kUp), 4);
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kUp, 1), 26);
    EXPECT_EQ(rui_gb_binds_get_slot(p(), 1, 0), 0);   // no digits
    EXPECT_EQ(rui_gb_binds_get_slot(p(), 1, 1), 0);   // none
    EXPECT_EQ(rui_gb_binds_get_slot(p(), 2, 0), 80);  // neither form: unchanged
    EXPECT_EQ(rui_gb_binds_get_slot(p(), 3, 0), 79);  // names are exact
    EXPECT_EQ(rui_gb_binds_get_slot(p(), 8, 0), 0);
    EXPECT_EQ(rui_gb_binds_default(7, 1), 229);
}

TEST_F(GbBinds, SettingMovesTheKeyAndWritesInPlace) {
    write_file(file, "# prefs\nvolume=3\nkeyboard.up.0 =key:82\nkeyboard.up.0=key:1\n" + std::string(255, 'x') +
                         "keyboard.b.1=key:77\n");
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 77);  // the rest of a long line reads as a line
    rui_gb_binds_set_slot(p(), kStart, 1, 1);          // up's primary (its last line wins) moves to start
    EXPECT_EQ(rui_gb_binds_get(p(), kUp), 0);
    rui_gb_binds_set_slot(p(), kStart, 0, 512);  // out of range: nothing
    EXPECT_EQ(rui_gb_binds_get(p(), kStart), 40);
    const std::string text = read_file(file);
    // The long host line comes back whole; b's alternate, read from its
    // rest, gets a line of its own after it.
    EXPECT_EQ(text.find("# prefs\nvolume=3\nkeyboard.up.0=none\nkeyboard.up.0=none\n" + std::string(255, 'x') +
                        "keyboard.b.1=key:77\nkeyboard.up.1=key:26\n"),
              0u)
        << text;
    EXPECT_NE(text.find("\nkeyboard.b.1=key:77\n"), std::string::npos) << text;
    EXPECT_NE(text.find("keyboard.start.1=key:1\n"), std::string::npos);
    rui_gb_binds_forget();
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kStart, 1), 1);
    EXPECT_EQ(rui_gb_binds_get(p(), kUp), 0);
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 77);
    rui_gb_binds_set_slot(p(), kB, 1, 5);  // the place's own line, after the long one, wins the next read
    rui_gb_binds_forget();
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 5);
    rui_gb_binds_reset(p());
    rui_gb_binds_forget();
    EXPECT_EQ(rui_gb_binds_get(p(), kUp), 82);
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 14);
}

TEST_F(GbBinds, NoPathReadsAndWritesNothing) {
    rui_gb_binds_set(nullptr, kA, 9);
    EXPECT_EQ(rui_gb_binds_get(nullptr, kA), 9);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The rest of a long host line read as a line of its own, after the
// place's own line, would outvote the change written there.
TEST_F(GbBinds, AChangeReadsBackPastALongLineNamingThePlace) {
    write_file(file, "keyboard.b.1=key:77\n#" + std::string(254, 'x') + "keyboard.b.1=key:78\n");
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 78);
    rui_gb_binds_set_slot(p(), kB, 1, 5);
    rui_gb_binds_forget();
    EXPECT_EQ(rui_gb_binds_get_slot(p(), kB, 1), 5) << read_file(file);
}

}  // namespace
