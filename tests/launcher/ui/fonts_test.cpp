// Fonts at a display scale, the theme's style, and the logical display.
#include "launcher/ui/fonts.h"
#include "launcher/netplay/emoji.h"

#include "tests/launcher/emoji_frame_fixture.h"
#include "support/font_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

class FontsTest : public Tamarind::test::EmojiFrame {
protected:
};

TEST_F(FontsTest, DensityFollowsTheScaleAndLayoutStaysLogical) {
    const LauncherFontPaths paths = launcher_font_paths();
    struct Case {
        float scale, density;
    };
    float width_at_1 = 0.0f;
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.0f, 1.0f}, Case{-3.0f, 1.0f}, Case{2.0f, 2.0f}}) {
        apply_scale(theme_, c.scale, paths.text.c_str(), nullptr, paths.symbols.c_str(), paths.emoji.c_str());
        ImFont* f = ImGui::GetIO().Fonts->Fonts[0];
        EXPECT_FLOAT_EQ(f->FontSize, theme_.font_size * c.density) << "scale " << c.scale;
        begin();
        EXPECT_NEAR(ImGui::GetFontSize(), theme_.font_size, 0.01f) << "scale " << c.scale;
        const float w = ImGui::CalcTextSize("START FROM").x;
        if (c.scale == 1.0f) width_at_1 = w;
        EXPECT_NEAR(w, width_at_1, 0.06f * width_at_1) << "scale " << c.scale;
        end();
    }
}

TEST_F(FontsTest, MissingTextFontGivesTheDefaultFontAtTheThemeSize) {
    apply_scale(theme_, 1.0f, "/no/such/font.ttf", "/no/ja.ttf", "", nullptr);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 1);
    EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, theme_.font_size);
    EXPECT_EQ(atlas->ConfigData.Size, 1) << "missing fallbacks are skipped";
    EXPECT_NE(std::string(atlas->ConfigData[0].Name).find("ProggyClean"), std::string::npos);
}

// A font file that opens but is no font (cut short, or another file under
// the font's name) loads as nothing: the launcher still has its text, in
// the default font, and its fallbacks are skipped the same way.
TEST_F(FontsTest, AFileThatIsNoFontCountsAsAFailedLoad) {
    Tamarind::test::TempDir dir;
    const std::string junk = (dir.path() / "LatoLatin-Regular.ttf").string();
    Tamarind::test::write_file(junk, std::string(4096, 'x'));
    const LauncherFontPaths paths = launcher_font_paths();
    struct Case {
        std::string text, japanese, symbols;
        bool default_font;
    };
    for (const Case& c : {Case{junk, "", "", true}, Case{junk, junk, junk, true},
                          Case{paths.text, junk, junk, paths.text.empty()}}) {
        apply_scale(theme_, 1.0f, c.text.c_str(), c.japanese.c_str(), c.symbols.c_str(), nullptr);
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        ASSERT_TRUE(atlas->IsBuilt()) << c.text << " / " << c.japanese;
        ASSERT_GE(atlas->Fonts.Size, 1);
        EXPECT_FLOAT_EQ(atlas->Fonts[0]->FontSize, theme_.font_size);
        EXPECT_NE(atlas->Fonts[0]->FindGlyphNoFallback('A'), nullptr) << c.text;
        EXPECT_EQ(atlas->ConfigData.Size, 1) << "a fallback that is no font is skipped";
        EXPECT_EQ(std::string(atlas->ConfigData[0].Name).find("ProggyClean") != std::string::npos, c.default_font)
            << c.text;
    }
}

TEST(FontFiles, OnlyAWholeTableLayoutIsAFont) {
    using Bytes = std::vector<uint8_t>;
    const Bytes font = Tamarind::test::minimal_font_tables();
    auto be32_at = [](const Bytes& b, size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
    };
    auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    const size_t cmap = be32_at(font, 12 + 8);  // the first record is the cmap's
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        bool usable;
    };
    const Case cases[] = {
        {"whole", [](Bytes&) {}, true},
        {"outlines in CFF", [](Bytes& b) { std::memcpy(&b[12 + 16], "CFF ", 4), std::memcpy(&b[12 + 16 * 5], "locb", 4); }, true},
        {"cut short", [](Bytes& b) { b.pop_back(); }, false},
        {"only its directory", [](Bytes& b) { b.resize(12 + 16 * 6); }, false},
        {"fewer than 12 bytes", [](Bytes& b) { b.resize(11); }, false},
        {"not a font", [](Bytes& b) { std::fill(b.begin(), b.end(), 'x'); }, false},
        {"more tables than its directory holds", [](Bytes& b) { b[5] = 200; }, false},
        {"no cmap", [](Bytes& b) { b[12 + 3] = 'q'; }, false},
        {"no outlines", [](Bytes& b) { b[12 + 16 + 3] = 'g'; }, false},
        {"a head too short", [&](Bytes& b) { put32(b, 12 + 16 * 2 + 12, 53); }, false},
        {"a table past the end", [&](Bytes& b) { put32(b, 12 + 16 * 4 + 8, 0xFFFFFFF0u); }, false},
        {"a character map past its table", [&](Bytes& b) { put32(b, cmap + 8, 16); }, false},
        {"more character maps than its table holds", [&](Bytes& b) { b[cmap + 3] = 3; }, false},
    };
    for (const Case& c : cases) {
        Bytes b = font;
        c.change(b);
        EXPECT_EQ(launcher_font_data_usable(b.data(), b.size()), c.usable) << c.name;
    }
    Bytes ttc = Tamarind::test::minimal_font_collection();
    EXPECT_TRUE(launcher_font_data_usable(ttc.data(), ttc.size())) << "a collection's first font";
    put32(ttc, 12, static_cast<uint32_t>(ttc.size()));
    EXPECT_FALSE(launcher_font_data_usable(ttc.data(), ttc.size())) << "a collection whose first font is past its end";
    EXPECT_FALSE(launcher_font_data_usable(nullptr, 100));
    // The fonts this machine's launcher uses, whole and cut short.
    const LauncherFontPaths paths = launcher_font_paths();
    for (const std::string& path : {paths.text, paths.japanese, paths.symbols}) {
        if (path.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(launcher_font_data_usable(bytes.data(), bytes.size())) << path;
        EXPECT_FALSE(launcher_font_data_usable(bytes.data(), 4096)) << path << " cut short";
    }
}

TEST_F(FontsTest, SymbolsMergeIntoTheTextFont) {
    const LauncherFontPaths paths = launcher_font_paths();
    if (paths.text.empty() || paths.symbols.empty() || paths.emoji.empty()) GTEST_SKIP() << "fonts-lato and fonts-symbola not installed";
    apply_scale(theme_, 1.0f, paths.text.c_str(), nullptr, paths.symbols.c_str(), paths.emoji.c_str());
    ImFont* f = ImGui::GetIO().Fonts->Fonts[0];
    EXPECT_NE(f->FindGlyphNoFallback(0x2192), nullptr) << "an arrow from the symbols font";
    EXPECT_NE(f->FindGlyphNoFallback(0x00B7), nullptr) << "the middle dot of the text ranges";
    static_assert(sizeof(ImWchar) == 4, "the launcher's ImGui has 32-bit characters");
    EXPECT_NE(f->FindGlyphNoFallback(0x1F600), nullptr) << "an emoji above U+FFFF from the emoji font";
}

TEST_F(FontsTest, JapaneseFallbackMergesOnASetUpMachine) {
    const LauncherFontPaths paths = launcher_font_paths();
    ASSERT_FALSE(paths.japanese.empty()) << "the set-up script installs a Japanese font (fonts-noto-cjk)";
    for (const float scale : {1.0f, 2.0f}) {
        apply_scale(theme_, scale, paths.text.c_str(), paths.japanese.c_str(), nullptr, nullptr);
        ImFont* f = ImGui::GetIO().Fonts->Fonts[0];
        for (const ImWchar c : {ImWchar(0x3042), ImWchar(0x30AB), ImWchar(0x65E5)})  // hiragana, katakana, kanji
            EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << std::hex << c << " at scale " << scale;
        EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData.Size, 2) << "merged into the text font";
    }
}

TEST_F(FontsTest, SpriteThatFailsToRenderGetsNoGlyph) {
    apply_scale(theme_, 1.0f, nullptr, nullptr, nullptr, nullptr);
    const int own_rects = ImGui::GetIO().Fonts->CustomRects.Size;
    EmojiSprite s;
    s.sequence = "\xE2\x98\x85";  // U+2605
    s.codepoint = 0x2605;
    s.rect_index = 7;
    g_emoji_sprites.push_back(s);
    g_emoji_px = 0;
    g_emoji_atlas_dirty = true;
    apply_scale(theme_, 1.0f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(g_emoji_sprites[0].ready);
    EXPECT_EQ(g_emoji_sprites[0].rect_index, -1);
    EXPECT_EQ(g_emoji_px, 18) << "rendered at the theme's font size";
    EXPECT_EQ(g_emoji_sprite_bytes, 0);
    EXPECT_FALSE(g_emoji_atlas_dirty);
    EXPECT_EQ(ImGui::GetIO().Fonts->CustomRects.Size, own_rects) << "no custom glyph";
    g_emoji_sprites.clear();
}

TEST_F(FontsTest, ColourSpriteKeepsItsLogicalSizeAtEveryScale) {
    for (const float scale : {1.0f, 2.0f, 3.0f}) {
        EmojiSprite s;
        s.sequence = "\xE2\x98\x85";  // U+2605
        s.codepoint = 0x2605;
        s.width = 16;
        s.height = 12;
        s.rgba.assign(static_cast<size_t>(s.width) * s.height * 4, 0xFF);
        s.ready = true;
        g_emoji_sprites.push_back(s);
        g_emoji_px = static_cast<int>(theme_.font_size);  // already rendered at this size: kept as it is
        apply_scale(theme_, scale, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(g_emoji_sprites[0].ready);
        ASSERT_GE(g_emoji_sprites[0].rect_index, 0);
        begin();
        ImFont* f = ImGui::GetFont();
        const ImFontGlyph* g = f->FindGlyphNoFallback(0x2605);
        ASSERT_NE(g, nullptr);
        const float k = ImGui::GetFontSize() / f->FontSize;  // font units to logical units
        EXPECT_NEAR((g->X1 - g->X0) * k, 16.0f, 0.01f) << "scale " << scale;
        EXPECT_NEAR((g->Y1 - g->Y0) * k, 12.0f, 0.01f) << "scale " << scale;
        EXPECT_NEAR(g->Y0 * k, (theme_.font_size - 12.0f) / 2.0f, 0.01f) << "centred on the line, scale " << scale;
        EXPECT_NEAR(ImGui::CalcTextSize("\xE2\x98\x85").x, 17.0f, 0.01f) << "advance: width + 1, scale " << scale;
        end();
        g_emoji_sprites.clear();
    }
}

TEST_F(FontsTest, StyleComesFromTheTheme) {
    apply_scale(theme_, 1.0f, nullptr, nullptr, nullptr, nullptr);
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_EQ(s.WindowPadding.x, theme_.space_lg);
    EXPECT_EQ(s.FramePadding.y, theme_.space_sm);
    EXPECT_EQ(s.ItemSpacing.x, theme_.space_md);
    EXPECT_EQ(s.WindowRounding, theme_.radius_window);
    EXPECT_EQ(s.FrameRounding, theme_.radius);
    struct Pair {
        ImGuiCol col;
        DudColor want;
    };
    for (const Pair& p : {Pair{ImGuiCol_Text, theme_.text}, Pair{ImGuiCol_WindowBg, theme_.background},
                          Pair{ImGuiCol_PopupBg, theme_.panel}, Pair{ImGuiCol_ButtonActive, theme_.accent},
                          Pair{ImGuiCol_NavHighlight, theme_.focus_ring}}) {
        EXPECT_FLOAT_EQ(s.Colors[p.col].x, p.want.r) << p.col;
        EXPECT_FLOAT_EQ(s.Colors[p.col].w, p.want.a) << p.col;
    }
    EXPECT_FLOAT_EQ(g_link_color.x, theme_.accent2.r);
}

TEST_F(FontsTest, LogicalDisplayTakesThePlatformSize) {
    LauncherPlatform p{};
    p.logical_width = 1100;
    p.logical_height = 880;
    p.pixel_width = 2200;
    p.pixel_height = 1760;
    p.logical_to_window = 2.0f;
    apply_logical_display(p);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1100.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 880.0f);
    EXPECT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 2.0f);
}

}  // namespace
