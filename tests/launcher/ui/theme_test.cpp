// The launcher theme: palettes by platform key and the theme_game.ini reader.
#include "launcher/ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

struct Parsed {
    int count;
    LauncherThemeOverrides o;
    std::string err;
};

Parsed parse(const std::string& text) {
    Parsed p{};
    testing::internal::CaptureStderr();
    p.count = launcher_theme_overrides_parse(text.c_str(), &p.o);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

constexpr int kAccent = 7, kPanel = 2, kText = 11, kBackground = 0;

void expect_color(const DudColor& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-3);
    EXPECT_NEAR(c.g, g, 1e-3);
    EXPECT_NEAR(c.b, b, 1e-3);
    EXPECT_NEAR(c.a, a, 1e-3);
}

TEST(LauncherThemeOverrides, OnlyTheColorsSectionIsRead) {
    for (const char* text : {"background = #102030\n", "[other]\nbackground = #102030\n",
                             "[colors]\n[colorz]\nbackground = #102030\n", "[ colors ]\nbackground = #102030\n"}) {
        const Parsed p = parse(text);
        EXPECT_EQ(p.count, 0) << text;
        EXPECT_EQ(p.o.mask, 0u) << text;
        EXPECT_EQ(p.err, "") << text;
    }
    const Parsed p = parse("[colors]\r\n  background = #102030 \r\n; note\nnot a pair\n");
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.o.mask, 1u << kBackground);
    expect_color(p.o.colors[kBackground], 16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1);
    EXPECT_EQ(p.err, "");
}

TEST(LauncherThemeOverrides, TrailingCommentsAndMalformedValues) {
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"accent = #FF8800 ; warm", true},   {"accent = #FF8800 # warm", true}, {"accent = #FF8800;x", true},
        {"accent = #FF8800#a", false},       {"accent = #FF880", false},        {"accent = FF8800", false},
        {"accent = #FF88000", false},        {"accent = #GG8800", false},       {"Accent = #FF8800", false},
        {"accent_glow = #FF8800", false},    {"accent =", false},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(std::string("[colors]\n") + c.line + "\n");
        EXPECT_EQ(p.count, c.accepted ? 1 : 0) << c.line;
        if (c.accepted) {
            expect_color(p.o.colors[kAccent], 1.0f, 0.533f, 0.0f, 1.0f);
            EXPECT_EQ(p.err, "") << c.line;
        } else {
            EXPECT_EQ(p.o.mask, 0u) << c.line;
            EXPECT_EQ(p.err, std::string("vazevo-ze: theme_game.ini: skipped \"") + c.line + "\"\n");
        }
    }
}

TEST(LauncherThemeOverrides, AlphaDigitsAndRepeatedKeys) {
    const Parsed p = parse("[colors]\ntext = #11223344\npanel = #000000\npanel = #FFFFFF\n");
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.o.mask, (1u << kText) | (1u << kPanel));
    expect_color(p.o.colors[kText], 0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f);
    expect_color(p.o.colors[kPanel], 1, 1, 1, 1);
    LauncherThemeOverrides o{};
    EXPECT_EQ(launcher_theme_overrides_parse(nullptr, &o), 0);
    EXPECT_EQ(launcher_theme_overrides_parse("[colors]\ngood = #000000", nullptr), 0);
    LauncherTheme t{};
    EXPECT_EQ(launcher_theme_overrides_apply(nullptr, &t), 0u);
    EXPECT_EQ(launcher_theme_overrides_apply(&p.o, nullptr), 0u);
    EXPECT_EQ(launcher_theme_apply_game_overrides(nullptr), 0u);
}

TEST(LauncherTheme, PalettesByKey) {
    LauncherTheme t{};
    // PlayStation: "psx" and any letter case of "ps".
    for (const char* key : {"psx", "PS2", "Ps1"}) {
        launcher_theme_for_game(&t, key);
        expect_color(t.background, 0.039f, 0.047f, 0.078f, 1);
        expect_color(t.accent, 0.180f, 0.490f, 1.0f, 1);
        EXPECT_EQ(t.background_style, 0) << key;
        EXPECT_EQ(t.background_scanlines, 0) << key;
    }
    launcher_theme_for_game(&t, "ps2");
    expect_color(t.panel, 0.025f, 0.055f, 0.115f, 0.94f);
    EXPECT_EQ(t.background_style, 1);
    EXPECT_EQ(t.background_scanlines, 0);
    for (const char* key : {static_cast<const char*>(nullptr), "snes", ""}) {
        launcher_theme_for_game(&t, key);
        expect_color(t.accent, 0.604f, 0.361f, 1.0f, 1);
        EXPECT_EQ(t.background_scanlines, 1);
        EXPECT_EQ(t.background_style, 0);
    }
    // The scanline switch of the other families.
    const struct {
        const char* key;
        int scanlines;
    } families[] = {{"cdi", 0}, {"gba", 0}, {"GBC", 0}, {"gb", 0}, {"genesis", 1}, {"n64", 0}, {"NDS", 0},
                    {"nes", 1}, {"cdix", 1}};
    for (const auto& f : families) {
        launcher_theme_for_game(&t, f.key);
        EXPECT_EQ(t.background_scanlines, f.scanlines) << f.key;
    }
    launcher_theme_for_game(&t, "cdi");
    EXPECT_EQ(t.focus_ring.r, t.accent2.r);
    EXPECT_EQ(t.focus_ring.g, t.accent2.g);
    launcher_theme_for_game(&t, "psx");
    expect_color(t.good, 0.275f, 0.890f, 0.608f, 1);
    expect_color(t.focus_ring, 0.220f, 0.882f, 0.902f, 1);
    expect_color(t.scanline, 0, 0, 0, 0.18f);
    EXPECT_FLOAT_EQ(t.font_size, 18);
    EXPECT_FLOAT_EQ(t.radius_window, 14);
    EXPECT_FLOAT_EQ(t.focus_ring_width, 2.5f);
    EXPECT_EQ(launcher_theme_for_game(nullptr, "psx"), nullptr);
}

// Runs last in its process on purpose: it sets the process's overrides.
TEST(LauncherTheme, GameOverridesFileColoursEveryTheme) {
    Tamarind::test::TempDir dir;
    EXPECT_EQ(launcher_theme_load_game_overrides((dir / "missing.ini").string().c_str()), 0);
    EXPECT_EQ(launcher_theme_game_overrides_loaded(), 1);
    EXPECT_EQ(launcher_theme_game_overrides()->mask, 0u);
    Tamarind::test::write_file(dir / "theme_game.ini", "[colors]\naccent = #FF0000\nbogus = #00FF00\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(launcher_theme_load_game_overrides((dir / "theme_game.ini").string().c_str()), 1);
    testing::internal::GetCapturedStderr();
    LauncherTheme t{};
    launcher_theme_for_game(&t, "psx");
    expect_color(t.accent, 1, 0, 0, 1);
    expect_color(t.panel, 0.071f, 0.094f, 0.149f, 1);
    LauncherTheme u{};
    EXPECT_EQ(launcher_theme_apply_game_overrides(&u), 1u << kAccent);
    expect_color(u.accent, 1, 0, 0, 1);
    // A later load replaces the set whole.
    EXPECT_EQ(launcher_theme_load_game_overrides(nullptr), 0);
    EXPECT_EQ(launcher_theme_game_overrides()->mask, 0u);
}

}  // namespace
