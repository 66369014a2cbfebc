// The N64 binding store over input.cfg: the lines it takes and the ones it
// skips, the whole file rewritten with a cleared default kept cleared, and
// the labels of each kind of input.
#include "launcher/controls/n64_binds.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

struct Bind {
    int32_t kind, value;
    bool operator==(const Bind&) const = default;
};

class N64Binds : public ::testing::Test {
protected:
    void SetUp() override { rui_n64_binds_forget(); }
    void TearDown() override { rui_n64_binds_forget(); }
    Bind get(int device, int input, int slot) {
        Bind b{};
        rui_n64_binds_get(p(), device, input, slot, &b.kind, &b.value);
        return b;
    }
    const char* p() const { return file.c_str(); }
    TempDir dir;
    const std::string file = (dir / "input.cfg").string();
};

constexpr int kA = 0, kZ = 2, kStart = 3;

TEST_F(N64Binds, LinesItTakesAndSkips) {
    write_file(file,
               "# mine\nkb.A.0=key:4\r\npad.Z.1=axis+:5\npad.Z.2=axis+:6\nkb.a.0=key:9\nkb.START.1=key\n"
               "kb.B.0=wheel:3\nkb..0=key:1\nmouse.A.0=key:2\npad.START.0=joyaxis-:3\nkb.L.1=key:9\n");
    const struct {
        int device, input, slot;
        Bind want;
    } cases[] = {
        {0, kA, 0, {1, 4}},     {0, kA, 1, {0, -1}},  // slot 0 clears slot 1
        {1, kZ, 1, {3, 5}},     {1, kZ, 0, {3, 4}},   // index 2 and lower-case names are skipped
        {0, kStart, 1, {1, 88}}, {0, 1, 0, {1, 29}},  // a field without a number or of no kind: skipped
        {1, kStart, 0, {7, 3}},  {0, 8, 1, {1, 9}},
        {2, kA, 0, {0, -1}},     {0, 18, 0, {0, -1}}, {0, kA, 2, {0, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(get(c.device, c.input, c.slot), c.want) << c.device << c.input << c.slot;
}

TEST_F(N64Binds, TheFileIsRewrittenWholeAndAClearedDefaultStaysCleared) {
    rui_n64_binds_set(p(), 0, kZ, 1, 0, -1);  // Space off Z's second slot
    rui_n64_binds_set(p(), 1, kA, 0, 5, 7);
    rui_n64_binds_set(p(), 1, kA, 1, 12, 7);  // no such kind: kept as none
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("# "), 0u);
    EXPECT_NE(text.find("\nkb.A.0=key:27\nkb.B.0=key:29\nkb.Z.0=key:225\nkb.Z.1=none\nkb.START.0=key:40\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\npad.A.0=joybtn:7\npad.B.0=button:1\n"), std::string::npos) << text;
    EXPECT_LT(text.find("kb.STICK_RIGHT.0"), text.find("pad.A.0"));
    EXPECT_EQ(get(1, kA, 1), (Bind{0, -1}));
    rui_n64_binds_forget();
    EXPECT_EQ(get(0, kZ, 1), (Bind{0, -1}));
    EXPECT_EQ(get(1, kA, 0), (Bind{5, 7}));
    rui_n64_binds_reset_device(p(), 0);
    rui_n64_binds_forget();
    EXPECT_EQ(get(0, kZ, 1), (Bind{1, 44}));
    EXPECT_EQ(get(1, kA, 0), (Bind{5, 7}));  // the pad kept its own
}

TEST(N64BindLabels, EachKind) {
    const struct {
        int32_t kind, value;
        const char* label;
    } cases[] = {{1, 4, "A"},        {1, 0, "Key 0"},          {2, 14, "D-Pad Right"}, {2, 20, "Button"},
                 {3, 1, "L-Stick Down"}, {4, 1, "L-Stick Up"}, {3, 9, "Axis+"},        {4, 5, "RT"},
                 {5, 3, "Btn 3"},    {6, 2, "Axis 2+"},        {7, 2, "Axis 2-"},       {0, -1, "\xE2\x80\x94"}};
    for (const auto& c : cases) {
        char out[32];
        rui_n64_binds_label(c.kind, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.label) << c.kind << " " << c.value;
    }
    char tiny[4];
    rui_n64_binds_label(3, 0, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "L-S");
}

}  // namespace
