// Emoji in lobby texts: which byte runs the scanner takes as one sequence,
// the flag sheet and its resampling, the display form with its private-use
// code points and back, and an input field that converts as the player types.
#include "launcher/netplay/emoji.h"

#include "tests/launcher/emoji_frame_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "launcher/saves/card_icons.h"
#include "launcher/ui/fonts.h"
#include "support/hd_texture_pack_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Tamarind::test::TempDir;

std::string u8(std::initializer_list<uint32_t> cps) {
    std::string out;
    for (uint32_t cp : cps) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

TEST(EmojiScan, SequencesAsTheyAreTaken) {
    struct Case {
        const char* what;
        std::string text;
        std::string found;  // empty: none
    };
    const std::string smile = u8({0x1F600});
    const Case cases[] = {
        {"keycap with selector", "a" + u8({'1', 0xFE0F, 0x20E3}) + "b", u8({'1', 0xFE0F, 0x20E3})},
        {"keycap without", u8({'#', 0x20E3}), u8({'#', 0x20E3})},
        {"a digit alone", "123", ""},
        {"a digit and a selector without the keycap", u8({'1', 0xFE0F}) + "x", ""},
        {"flag pair", u8({0x1F1FA, 0x1F1F8, 0x1F1E6}), u8({0x1F1FA, 0x1F1F8})},
        {"one indicator", u8({0x1F1FA}) + "x", u8({0x1F1FA})},
        {"skin tone", u8({0x1F44D, 0x1F3FD}), u8({0x1F44D, 0x1F3FD})},
        {"a modifier takes no modifier", u8({0x1F3FB, 0x1F3FB}), u8({0x1F3FB})},
        {"closed tag run", u8({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}),
         u8({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F})},
        {"open tag run", u8({0x1F3F4, 0xE0067, 0xE0062}), u8({0x1F3F4})},
        {"text default with selector", u8({0x2764, 0xFE0F}), u8({0x2764, 0xFE0F})},
        {"text default alone", u8({0x2764}) + " " + u8({0x00A9}), ""},
        {"joined family", u8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}), u8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467})},
        {"trailing joiner", smile + u8({0x200D}) + "a", smile},
        {"after broken bytes", std::string("\xF0\x9F") + "\xC3" + "z" + smile, smile},
        {"whole block, unassigned", u8({0x1FAF9}), u8({0x1FAF9})},
    };
    for (const Case& c : cases) {
        size_t offset = 99, length = 99;
        const int found = recomp_emoji_scan(c.text.data(), c.text.size(), 0, &offset, &length);
        if (c.found.empty()) {
            EXPECT_EQ(found, 0) << c.what;
        } else {
            ASSERT_EQ(found, 1) << c.what;
            EXPECT_EQ(c.text.substr(offset, length), c.found) << c.what;
        }
    }
    size_t offset = 0, length = 0;
    EXPECT_EQ(recomp_emoji_scan(nullptr, 4, 0, &offset, &length), 0);
    const std::string two = smile + "-" + smile;
    ASSERT_EQ(recomp_emoji_scan(two.data(), two.size(), 1, &offset, &length), 1);
    EXPECT_EQ(offset, 5u) << "the scan starts where it is told";
}

class EmojiSheet : public ::testing::Test {
protected:
    void SetUp() override {
        emoji_reset_for_test();
        // 52 x 52: cells of 2 x 2; "US" solid red, "GB" half covered.
        std::vector<uint8_t> sheet(52 * 52 * 4, 0);
        const auto paint = [&](int row, int col, int x, int y, uint8_t r, uint8_t a) {
            uint8_t* p = &sheet[((row * 2 + y) * 52 + col * 2 + x) * 4];
            p[0] = r;
            p[3] = a;
        };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) paint('U' - 'A', 'S' - 'A', x, y, 200, 255);
        paint('G' - 'A', 'B' - 'A', 0, 0, 100, 255);
        path_ = (dir_.path() / "flags.png").string();
        ASSERT_EQ(launcher_icon_write_png(path_.c_str(), sheet.data(), 52, 52, 52, 1), 1);
    }
    void TearDown() override { emoji_reset_for_test(); }
    TempDir dir_;
    std::string path_;
};

TEST_F(EmojiSheet, FlagsComeFromTheSheetResampled) {
    EXPECT_EQ(recomp_emoji_flags_has('u', 's'), 0) << "no sheet yet";
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    EXPECT_EQ(recomp_emoji_flags_available(), 1);
    EXPECT_EQ(recomp_emoji_flags_has('u', 's'), 1);
    EXPECT_EQ(recomp_emoji_flags_has('U', 'K'), 0);
    EXPECT_EQ(recomp_emoji_flags_has('1', 'S'), 0);

    RecompEmojiBitmap bmp;
    ASSERT_EQ(recomp_emoji_flags_render('U', 'S', 4, &bmp), 1);
    EXPECT_EQ(bmp.width, 4);
    EXPECT_EQ(bmp.height, 4);
    EXPECT_EQ(bmp.rgba[0], 200);
    EXPECT_EQ(bmp.rgba[3], 255);
    recomp_emoji_free(&bmp);
    EXPECT_EQ(bmp.rgba, nullptr);
    // Shrunk to one pixel: the colour of what is covered, a quarter of the alpha.
    ASSERT_EQ(recomp_emoji_flags_render('G', 'B', 1, &bmp), 1);
    EXPECT_EQ(bmp.rgba[0], 100);
    EXPECT_EQ(bmp.rgba[3], 64);
    recomp_emoji_free(&bmp);

    char a = 0, b = 0;
    const std::string us = u8({0x1F1FA, 0x1F1F8});
    EXPECT_EQ(recomp_emoji_flags_code(us.data(), 8, &a, &b), 1);
    EXPECT_EQ(a, 'U');
    EXPECT_EQ(b, 'S');
    EXPECT_EQ(recomp_emoji_flags_code(us.data(), 4, &a, &b), 0);

    // A sheet of the wrong size is refused; the loaded one stays.
    std::vector<uint8_t> odd(27 * 27 * 4, 255);
    const std::string odd_path = (dir_.path() / "odd.png").string();
    ASSERT_EQ(launcher_icon_write_png(odd_path.c_str(), odd.data(), 27, 27, 27, 1), 1);
    EXPECT_EQ(recomp_emoji_flags_load(odd_path.c_str()), 0);
    EXPECT_EQ(recomp_emoji_flags_has('u', 's'), 1);
}

// This system has no colour-emoji renderer: the backend is "none", only the
// flag sheet renders, and other emoji stay their own characters.
TEST_F(EmojiSheet, WithoutAColourRendererOnlyTheSheetsFlagsRender) {
    EXPECT_STREQ(recomp_emoji_backend_name(), "none");
    EXPECT_EQ(recomp_emoji_backend_available(), 0);
    RecompEmojiBitmap bmp;
    const std::string grin = u8({0x1F600});
    EXPECT_EQ(recomp_emoji_render(grin.data(), static_cast<int>(grin.size()), 16, &bmp), 0);
    EXPECT_EQ(bmp.rgba, nullptr);
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    const std::string us = u8({0x1F1FA, 0x1F1F8});
    ASSERT_EQ(recomp_emoji_render(us.data(), 8, 4, &bmp), 1);
    recomp_emoji_free(&bmp);
    g_emoji_px = 16;
    char shown[64];
    emoji_display(grin.c_str(), shown, sizeof shown);
    EXPECT_EQ(std::string(shown), grin);
}

TEST_F(EmojiSheet, DisplayFormCarriesOneCodePointPerRenderedSequence) {
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    const std::string us = u8({0x1F1FA, 0x1F1F8});
    const std::string smile = u8({0x1F600});
    const std::string text = "hi " + us + " and " + smile + "!";
    char out[64];
    emoji_display(text.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), text) << "colour emoji off: unchanged";
    EXPECT_TRUE(g_emoji_sprites.empty());

    g_emoji_px = 8;
    emoji_display(text.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), "hi " + u8({0xF0000}) + " and " + smile + "!")
        << "the flag is drawn from the sheet; no renderer here for the face";
    ASSERT_EQ(g_emoji_sprites.size(), 2u) << "a sequence that failed keeps its entry";
    EXPECT_TRUE(g_emoji_sprites[0].ready);
    EXPECT_FALSE(g_emoji_sprites[1].ready);
    EXPECT_TRUE(g_emoji_atlas_dirty);
    emoji_display(text.c_str(), out, sizeof out);
    EXPECT_EQ(g_emoji_sprites.size(), 2u) << "nothing is tried twice";

    char stored[1024];
    emoji_restore(out, stored);
    EXPECT_EQ(std::string(stored), text);

    // A code point that does not fit ends the output; text is cut at the capacity.
    char small[7];
    emoji_display(("abc" + us).c_str(), small, sizeof small);
    EXPECT_EQ(std::string(small), "abc");
    emoji_display("abcdefghij", small, sizeof small);
    EXPECT_EQ(std::string(small), "abcdef");
}

// A sheet whose sides are no multiples of 26 cells, or under 26, is refused;
// the sheet loaded before it stays.
TEST_F(EmojiSheet, ASheetOfOddSidesIsRefused) {
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    const struct {
        int w, h;
    } sizes[] = {{25, 26}, {52, 40}, {26, 13}};
    for (const auto& z : sizes) {
        const std::string odd = (dir_.path() / "odd.png").string();
        Tamarind::hdtest::write_png(odd, z.w, z.h, 0xFFFFFFFFu);
        EXPECT_EQ(recomp_emoji_flags_load(odd.c_str()), 0) << z.w << " x " << z.h;
        EXPECT_EQ(recomp_emoji_flags_has('u', 's'), 1) << z.w << " x " << z.h;
        EXPECT_EQ(recomp_emoji_flags_has('a', 'a'), 0) << "the refused sheet's full cells are not taken";
    }
}

// The table takes at most 1,024 sprites and stops making new ones once their
// pixels pass 8,388,607 bytes; past either limit a new sequence shows as its
// own characters and nothing is recorded. A joined sequence is one sprite.
TEST_F(EmojiSheet, SpritesStopAtTheirLimits) {
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    g_emoji_px = 4;
    const std::string us = u8({0x1F1FA, 0x1F1F8});
    char out[64];

    g_emoji_sprite_bytes = 8388607;
    emoji_display(us.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), u8({0xF0000})) << "at the byte limit a sprite is still made";
    emoji_reset_for_test();
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    g_emoji_px = 4;
    g_emoji_sprite_bytes = 8388608;
    emoji_display(us.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), us);
    EXPECT_TRUE(g_emoji_sprites.empty());
    g_emoji_sprite_bytes = 0;

    const std::string family = u8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
    emoji_display(family.c_str(), out, sizeof out);
    ASSERT_EQ(g_emoji_sprites.size(), 1u);
    EXPECT_EQ(g_emoji_sprites[0].sequence, family);
    // 1,023 more distinct faces and objects fill the table (none renders here).
    for (uint32_t cp = 0x1F300; g_emoji_sprites.size() < 1024; ++cp) {
        const std::string one = u8({cp});
        emoji_display(one.c_str(), out, sizeof out);
    }
    ASSERT_EQ(g_emoji_sprites.size(), 1024u);
    emoji_display(us.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), us) << "past 1,024 sprites the flag stays two indicators";
    EXPECT_EQ(g_emoji_sprites.size(), 1024u);

    // A private-use character past the table is no sprite's: it stays.
    emoji_reset_for_test();
    ASSERT_EQ(recomp_emoji_flags_load(path_.c_str()), 1);
    g_emoji_px = 4;
    emoji_display(us.c_str(), out, sizeof out);
    ASSERT_EQ(g_emoji_sprites.size(), 1u);
    const std::string shown = u8({0xF0000}) + u8({0xF0001}) + u8({0xF0005});
    char stored[1024];
    emoji_restore(shown.c_str(), stored);
    EXPECT_EQ(std::string(stored), us + u8({0xF0001}) + u8({0xF0005}));
}

class CountryFlag : public Tamarind::test::EmojiFrame {
protected:
    std::string drawn(const char* code) {
        return logged([&] { np_draw_country_flag(theme_, code); });
    }
};

// A code the sheet has is drawn as its flag in either case; one it lacks as
// the bracketed letters; a code that is not two letters draws nothing.
TEST_F(CountryFlag, TheSheetsFlagInEitherCaseElseTheLetters) {
    TempDir dir;
    std::vector<uint8_t> sheet(26 * 26 * 4, 0);
    sheet[(('U' - 'A') * 26 + ('S' - 'A')) * 4 + 3] = 255;
    const std::string path = (dir.path() / "flags.png").string();
    ASSERT_EQ(launcher_icon_write_png(path.c_str(), sheet.data(), 26, 26, 26, 1), 1);
    EXPECT_NE(drawn("US").find("[US]"), std::string::npos) << "no sheet: the letters";
    ASSERT_EQ(recomp_emoji_flags_load(path.c_str()), 1);
    g_emoji_px = 8;
    const std::string upper = drawn("US"), lower = drawn("us");
    EXPECT_NE(upper.find(u8({0xF0000})), std::string::npos) << upper;
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(g_emoji_sprites.size(), 1u);
    EXPECT_NE(drawn("gb").find("[GB]"), std::string::npos);
    for (const char* none : {"U1", "1S", "U", ""}) {
        EXPECT_EQ(drawn(none).find_first_not_of(" \n"), std::string::npos) << '"' << none << '"';
    }
}

class EmojiInput : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        emoji_reset_for_test();
    }
    void TearDown() override {
        emoji_reset_for_test();
        ImGuiFrame::TearDown();
    }
};

TEST_F(EmojiInput, TypedEmojiBecomeOneGlyphWithTheCursorAfterIt) {
    TempDir dir;
    std::vector<uint8_t> sheet(26 * 26 * 4, 0);
    sheet[(('U' - 'A') * 26 + ('S' - 'A')) * 4 + 3] = 255;
    const std::string path = (dir.path() / "flags.png").string();
    ASSERT_EQ(launcher_icon_write_png(path.c_str(), sheet.data(), 26, 26, 26, 1), 1);
    ASSERT_EQ(recomp_emoji_flags_load(path.c_str()), 1);
    g_emoji_px = 8;

    const std::string typed = "go " + u8({0x1F1FA, 0x1F1F8}) + " now";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", typed.c_str());
    ImGuiInputTextCallbackData data;
    data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
    data.Buf = buf;
    data.BufSize = sizeof buf;
    data.BufTextLen = static_cast<int>(std::strlen(buf));
    data.CursorPos = 11;  // after the flag's eight bytes
    EXPECT_EQ(emoji_input_callback(&data), 0);
    EXPECT_EQ(std::string(buf), "go " + u8({0xF0000}) + " now");
    EXPECT_EQ(data.CursorPos, 7) << "after the one glyph";
    EXPECT_EQ(data.SelectionStart, 7);

    // Other events, and a buffer that would not hold the result, are left alone.
    data.EventFlag = ImGuiInputTextFlags_CallbackAlways;
    std::snprintf(buf, sizeof buf, "%s", typed.c_str());
    data.BufTextLen = static_cast<int>(std::strlen(buf));
    EXPECT_EQ(emoji_input_callback(&data), 0);
    EXPECT_EQ(std::string(buf), typed);
}

}  // namespace
