// The N64 and SNES gamepad mapping stores: each family's new file, its
// default sources and dead zone, both stores beside the PlayStation one,
// and the SNES store's older tokens and button order.
#include "launcher/controls/family_pad_binds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;

class FamilyPadBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_pad_binds_forget(); }
    void TearDown() override { rui_pad_binds_forget(); }
    TempDir dir;
};

TEST_F(FamilyPadBinds, EachFamilyKeepsItsOwnFileAndDefaults) {
    const std::string n64 = (dir / "n64" / "input.ini").string(), snes = (dir / "snes.ini").string(),
                      psx = (dir / "psx.ini").string();
    std::filesystem::create_directories(dir / "n64");
    char path[256];
    rui_n64_pad_binds_path((dir / "n64" / "input.cfg").string().c_str(), path, sizeof path);
    EXPECT_EQ(std::string(path), n64);
    rui_n64_pad_binds_remember(n64.c_str(), "0300n64", "Retro Pad", -1);
    rui_snes_pad_binds_set(snes.c_str(), "0300snes", 6, 1, 0, 0);  // a = SDL's south button
    rui_psx_pad_binds_init(psx.c_str());
    const std::string text = read_file(n64);
    EXPECT_EQ(text.find("; N64 input mapping."), 0u) << text;
    EXPECT_NE(text.find("Keyboard binds are not kept here"), std::string::npos);
    EXPECT_NE(text.find("[mapping]\na           = a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("z           = lefttrigger+\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[gamepads]\n0300n64 = Retro Pad\n"), std::string::npos) << text;
    EXPECT_EQ(rui_n64_pad_binds_deadzone(n64.c_str(), "0300n64"), 15);
    char out[32];
    rui_n64_pad_binds_source(n64.c_str(), "0300n64", 10, out, sizeof out);
    EXPECT_STREQ(out, "righty-");
    rui_snes_pad_binds_label(snes.c_str(), "0300snes", 6, out, sizeof out);
    EXPECT_STREQ(out, "a");
    rui_snes_pad_binds_label(snes.c_str(), "0300snes", 7, out, sizeof out);
    EXPECT_STREQ(out, "a");  // b's default is SDL's a
    EXPECT_EQ(rui_snes_pad_binds_deadzone(snes.c_str(), "0300snes"), 10);
    EXPECT_EQ(read_file(snes).find("; SNES input mapping."), 0u);
    EXPECT_EQ(rui_n64_pad_binds_known_count(n64.c_str()), 1);
    EXPECT_EQ(rui_psx_pad_binds_known_count(psx.c_str()), 0);
}

TEST(SnesPadTokens, OlderTokensAndTheProfilesButtonOrder) {
    const struct {
        const char* old_token;
        const char* token;
    } cases[] = {{"DpadUp", "dpup"}, {"LB", "leftshoulder"}, {"r2", "righttrigger"}, {"Guide", "guide"},
                 {"l3", "leftstick"}, {"select", nullptr},   {"", nullptr},           {nullptr, nullptr}};
    for (const auto& c : cases) {
        const char* got = rui_snes_pad_binds_legacy_token(c.old_token);
        EXPECT_STREQ(got ? got : "(none)", c.token ? c.token : "(none)") << (c.old_token ? c.old_token : "null");
    }
    const int order[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
    for (int b = 0; b < 12; ++b) EXPECT_EQ(rui_snes_pad_binds_index_from_ui(b), order[b]);
    EXPECT_EQ(rui_snes_pad_binds_index_from_ui(12), -1);
    EXPECT_EQ(rui_snes_pad_binds_index_from_ui(-1), -1);
}

}  // namespace
