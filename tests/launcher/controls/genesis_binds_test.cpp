// The Genesis binding store over the host's settings file: sources read in
// each form, one player's section written back in place or appended, other
// lines and sections kept, and a repeated section or key unable to undo a
// change on the next read.
#include "launcher/controls/genesis_binds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class GenesisBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_genesis_binds_forget(); }
    void TearDown() override { rui_genesis_binds_forget(); }
    TempDir dir;
    const std::string file = (dir / "settings.ini").string();
    const char* p() const { return file.c_str(); }
};

struct Source {
    int32_t kind, code, direction;
    bool operator==(const Source&) const = default;
};

Source pad(const char* path, int player, int button) {
    Source s{};
    rui_genesis_binds_get_pad(path, player, button, &s.kind, &s.code, &s.direction);
    return s;
}

TEST_F(GenesisBinds, DefaultsAndTheSourceForms) {
    write_file(file,
               "  [input.p1]\n key.A = 44\npad.A = axis:1:-\npad.B = axis:1\npad.C\t=  none\r\npad.Start = button:9\n"
               "key.up = 5\npad.Mode = wheel:2\n[input.p5]\nkey.A = 7\n[other]\nkey.B = 9\n");
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 4), 44);
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 0), 82);  // "up" is not "Up"
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 5), 27);  // [other] is nobody's
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 4, 4), 0);   // players 5 and 6 are not read
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 1, 7), 229);
    const struct {
        int button;
        Source want;
    } cases[] = {{4, {2, 1, -1}}, {5, {2, 1, 1}}, {6, {0, 0, 0}}, {7, {1, 9, 0}}, {11, {0, 0, 0}}, {0, {1, 11, 0}}};
    for (const auto& c : cases) EXPECT_EQ(pad(p(), 0, c.button), c.want) << c.button;
    EXPECT_EQ(rui_genesis_binds_get_pad(p(), 0, 4, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(pad(p(), 6, 0), (Source{0, 0, 0}));
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 12), 0);
    EXPECT_EQ(rui_genesis_binds_default_key(1, 11), 56);
    EXPECT_EQ(rui_genesis_binds_default_key(2, 0), 0);
}

TEST_F(GenesisBinds, AChangeRewritesOnlyThatPlayersLines) {
    write_file(file, "# host\n[input.p1]\nkey.Up = 82\nkey.up = 5\n\n[video]\nscale = 2");
    rui_genesis_binds_set_key(p(), 0, 0, 26);
    rui_genesis_binds_set_pad(p(), 1, 4, 2, 3, -7);
    rui_genesis_binds_set_pad(p(), 1, 5, 9, 3, 1);  // no such kind: kept as the none it reads back as
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("# host\n[input.p1]\nkey.Up = 26\nkey.up = 5\nkey.Down = 81\n"), 0u) << text;
    EXPECT_NE(text.find("pad.Mode = button:4\n\n[video]\nscale = 2\n\n[input.p2]\nkey.Up = 12\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\npad.A = axis:3:-\npad.B = none\n"), std::string::npos) << text;
    EXPECT_EQ(pad(p(), 1, 5), (Source{0, 0, 0}));

    rui_genesis_binds_forget();
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 0), 26);
    EXPECT_EQ(pad(p(), 1, 4), (Source{2, 3, -1}));
    rui_genesis_binds_reset(p(), 1);
    rui_genesis_binds_forget();
    EXPECT_EQ(pad(p(), 1, 4), (Source{1, 1, 0}));
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 1, 4), 17);
}

// A host line longer than the reader's width comes back unbroken when a
// player's section is rewritten.
TEST_F(GenesisBinds, LongHostLinesComeBackWhole) {
    const std::string note = "; " + std::string(700, 'n');
    const std::string value = "title = " + std::string(600, 't');
    write_file(file, "[video]\n" + note + "\n" + value + "\n[input.p1]\nkey.A = 1\n");
    rui_genesis_binds_set_key(p(), 0, 4, 40);
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("[video]\n" + note + "\n" + value + "\n[input.p1]\nkey.A = 40\n"), 0u) << text;
    rui_genesis_binds_forget();
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 4), 40);
}

// A second [input.p1] or a repeated key line used to win the next read over
// the line the writer had just changed.
TEST_F(GenesisBinds, RepeatsCannotUndoAChange) {
    write_file(file, "[input.p1]\nkey.A = 1\nkey.A = 2\n[input.p1]\nkey.A = 3\n");
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 4), 2);
    rui_genesis_binds_set_key(p(), 0, 4, 40);
    rui_genesis_binds_forget();
    EXPECT_EQ(rui_genesis_binds_get_key(p(), 0, 4), 40);
    EXPECT_NE(read_file(file).find("[input.p1]\nkey.A = 3\n"), std::string::npos);  // kept as it stood
}

}  // namespace
