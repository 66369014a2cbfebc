// The NES binding store over keybinds.ini: the template a new install gets
// and reads back as the defaults, key names read with their fallbacks,
// camera keys added to older files, and changes written line by line that
// read back even where the file repeats a section or a key.
#include "launcher/controls/nes_binds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class NesBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_nes_binds_forget(); }
    void TearDown() override { rui_nes_binds_forget(); }
    const char* p() const { return file.c_str(); }
    TempDir dir;
    const std::string file = (dir / "keybinds.ini").string();
};

TEST_F(NesBinds, ANewFileHoldsTheTemplateAndReadsBackAsTheDefaults) {
    rui_nes_binds_init(p());
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("# NES Controller Keybinds\n# Edit key names to customize. Use SDL key names.\n"), 0u);
    EXPECT_NE(text.find("\n\n[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\n"
                        "left = Left\nright = Right\n\n[player2]\na = K\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("select = Right Shift\n"), std::string::npos);
    EXPECT_NE(text.find("mouse = true\n# Show a crosshair"), std::string::npos);
    EXPECT_NE(text.find("\nlook_up = Keypad 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[gamepad2]\na = a,b\nb = x,y\nselect = back\n"), std::string::npos);
    EXPECT_NE(text.find("deadzone = 16000\nanalog = true\n\n"), std::string::npos);
    rui_nes_binds_forget();
    for (int pl = 0; pl < kRuiNesPlayers; ++pl) {
        for (int b = 0; b < kRuiNesButtons; ++b) EXPECT_EQ(rui_nes_binds_get(p(), pl, b), rui_nes_binds_default(pl, b));
    }
    EXPECT_EQ(rui_nes_camera_bind_get(p(), 11), 98);
    EXPECT_EQ(read_file(file), text);  // nothing added on the second load
}

TEST_F(NesBinds, NamesFallbacksAndOlderFilesGainTheCamera) {
    write_file(file, "[player1]\n  UP = esc\r\na=lshift\nb = NoSuchKey\n[Player3]\nstart = Space\n[zapper]\n"
                     "mouse = Yes\ncrosshair = off\n[player9]\nup = W\n");
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 0), 41);
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 4), 225);
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 5), 0);
    EXPECT_EQ(rui_nes_binds_get(p(), 2, 6), 44);
    int32_t mouse = 0, crosshair = 1;
    rui_nes_zapper_get(p(), &mouse, &crosshair);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(crosshair, 0);
    EXPECT_EQ(rui_nes_binds_get(p(), 4, 0), 0);
    EXPECT_NE(read_file(file).find("[camera]\nlook_up = Keypad 8\nlook_down = Keypad 2\n"), std::string::npos);
}

// The key writer changes the first section of a name and its first line of
// a key; a later copy used to win the next read.
TEST_F(NesBinds, AChangeReadsBackOverRepeats) {
    write_file(file, "[player1]\nup = W\nup = S\n[PLAYER1]\nup = D\n[camera]\nzoom_in = I\n");
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 0), 26);
    rui_nes_binds_set(p(), 0, 0, 4);
    rui_nes_binds_set(p(), 0, 1, 600);  // no key name: kept as unbound
    rui_nes_camera_bind_set(p(), 6, 12);
    rui_nes_zapper_set(p(), 0, 1);
    rui_nes_binds_forget();
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 0), 4);
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 1), 0);
    EXPECT_EQ(rui_nes_camera_bind_get(p(), 6), 12);
    int32_t mouse = 1;
    rui_nes_zapper_get(p(), &mouse, nullptr);
    EXPECT_EQ(mouse, 0);
    rui_nes_binds_reset(p(), 0);
    rui_nes_camera_bind_reset(p());
    rui_nes_binds_forget();
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 0), 82);
    EXPECT_EQ(rui_nes_camera_bind_get(p(), 6), 87);
    EXPECT_NE(read_file(file).find("[PLAYER1]\nup = D\n"), std::string::npos);  // kept as it stood
}

// Lines are read whole, as the key writer reads them: the tail of a long
// comment is no key line, and a change made beside it reads back.
TEST_F(NesBinds, ALongLineIsReadWholeAsTheWriterSeesIt) {
    write_file(file, "[player1]\n# " + std::string(253, 'x') + "a = Q\n");
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 4), 29);  // the default Z, not Q
    rui_nes_binds_set(p(), 0, 4, 27);
    rui_nes_binds_forget();
    EXPECT_EQ(rui_nes_binds_get(p(), 0, 4), 27) << read_file(file);
}

}  // namespace
