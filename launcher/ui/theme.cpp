// The launcher's look: the built-in palettes chosen by the platform key and
// the game's colour overrides read from "theme_game.ini".
#include "launcher/ui/theme.h"
#include "launcher/model/setup_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr DudColor kGood{0.275f, 0.890f, 0.608f, 1.0f};
constexpr DudColor kWarn{0.961f, 0.698f, 0.235f, 1.0f};
constexpr DudColor kFocusRing{0.220f, 0.882f, 0.902f, 1.0f};

// The thirteen colours that differ between palettes, in record order
// (background .. text_muted).
struct Palette {
    DudColor c[13];
};

constexpr Palette kPlayStation{{{0.039f, 0.047f, 0.078f, 1},
                                {0.063f, 0.078f, 0.122f, 1},
                                {0.071f, 0.094f, 0.149f, 1},
                                {0.110f, 0.153f, 0.251f, 1},
                                {0.086f, 0.114f, 0.180f, 1},
                                {0.129f, 0.176f, 0.271f, 1},
                                {0.157f, 0.196f, 0.282f, 1},
                                {0.180f, 0.490f, 1.000f, 1},
                                {0.102f, 0.353f, 0.839f, 1},
                                {1, 1, 1, 1},
                                {0.180f, 0.490f, 1.000f, 1},
                                {0.910f, 0.925f, 0.961f, 1},
                                {0.494f, 0.541f, 0.639f, 1}}};

constexpr Palette kDefault{{{0.039f, 0.051f, 0.086f, 1},
                            {0.071f, 0.090f, 0.145f, 1},
                            {0.078f, 0.102f, 0.157f, 1},
                            {0.125f, 0.165f, 0.243f, 1},
                            {0.106f, 0.137f, 0.208f, 1},
                            {0.145f, 0.188f, 0.278f, 1},
                            {0.169f, 0.208f, 0.314f, 1},
                            {0.604f, 0.361f, 1.000f, 1},
                            {0.431f, 0.247f, 0.812f, 1},
                            {1, 1, 1, 1},
                            {0.604f, 0.361f, 1.000f, 1},
                            {0.925f, 0.933f, 0.965f, 1},
                            {0.529f, 0.565f, 0.659f, 1}}};

constexpr Palette kPlayStation2{{{0.012f, 0.028f, 0.075f, 1},
                                 {0.025f, 0.090f, 0.210f, 1},
                                 {0.025f, 0.055f, 0.115f, 0.94f},
                                 {0.040f, 0.090f, 0.180f, 0.97f},
                                 {0.055f, 0.105f, 0.190f, 1},
                                 {0.080f, 0.160f, 0.290f, 1},
                                 {0.160f, 0.300f, 0.490f, 0.72f},
                                 {0.260f, 0.580f, 1.000f, 1},
                                 {0.120f, 0.320f, 0.700f, 1},
                                 {1, 1, 1, 1},
                                 {0.180f, 0.490f, 1.000f, 1},
                                 {0.940f, 0.960f, 1.000f, 1},
                                 {0.660f, 0.760f, 0.900f, 1}}};

// The other consoles' families: dark palettes of their own, each a tint of
// the default one (never chosen while the key is "psx").
constexpr Palette tinted(DudColor accent, DudColor accent_dim) {
    Palette p = kDefault;
    p.c[7] = accent;
    p.c[8] = accent_dim;
    p.c[10] = accent;
    return p;
}
constexpr Palette kCdi = tinted({0.231f, 0.745f, 0.624f, 1}, {0.157f, 0.545f, 0.455f, 1});
constexpr Palette kGameBoy = tinted({0.545f, 0.675f, 0.059f, 1}, {0.373f, 0.475f, 0.043f, 1});
constexpr Palette kGameBoyColor = tinted({0.902f, 0.294f, 0.604f, 1}, {0.678f, 0.200f, 0.447f, 1});
constexpr Palette kGameBoyAdvance = tinted({0.384f, 0.318f, 0.941f, 1}, {0.271f, 0.220f, 0.710f, 1});
constexpr Palette kGenesis = tinted({0.898f, 0.224f, 0.208f, 1}, {0.667f, 0.157f, 0.145f, 1});
constexpr Palette kN64 = tinted({0.133f, 0.698f, 0.298f, 1}, {0.094f, 0.506f, 0.212f, 1});
constexpr Palette kNds = tinted({0.667f, 0.694f, 0.737f, 1}, {0.463f, 0.486f, 0.525f, 1});
constexpr Palette kNes = tinted({0.851f, 0.129f, 0.176f, 1}, {0.620f, 0.090f, 0.125f, 1});

bool ieq(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}
bool begins(const char* key, const char* prefix) {
    for (; *prefix; ++key, ++prefix)
        if (!*key || !ieq(*key, *prefix)) return false;
    return true;
}

struct Choice {
    const Palette* palette;
    int32_t style;
    int32_t scanlines;
    bool focus_from_accent2;
};

Choice choose(const char* key) {
    if (!key) return {&kDefault, 0, 1, false};
    if (std::strcmp(key, "ps2") == 0) return {&kPlayStation2, 1, 0, false};
    if (begins(key, "ps")) return {&kPlayStation, 0, 0, false};
    if (std::strlen(key) == 3 && begins(key, "cdi")) return {&kCdi, 0, 0, true};
    if (begins(key, "gba")) return {&kGameBoyAdvance, 0, 0, false};
    if (begins(key, "gbc")) return {&kGameBoyColor, 0, 0, false};
    if (begins(key, "gb")) return {&kGameBoy, 0, 0, false};
    if (begins(key, "ge")) return {&kGenesis, 0, 1, false};
    if (begins(key, "n64")) return {&kN64, 0, 0, false};
    if (begins(key, "nds")) return {&kNds, 0, 0, false};
    if (begins(key, "nes")) return {&kNes, 0, 1, false};
    return {&kDefault, 0, 1, false};
}

constexpr DudColor LauncherTheme::*kColorSlots[LAUNCHER_THEME_COLOR_COUNT] = {
    &LauncherTheme::background, &LauncherTheme::background2,     &LauncherTheme::panel,
    &LauncherTheme::panel_hovered, &LauncherTheme::control,      &LauncherTheme::control_hovered,
    &LauncherTheme::border,     &LauncherTheme::accent,          &LauncherTheme::accent_dim,
    &LauncherTheme::accent_text, &LauncherTheme::accent2,        &LauncherTheme::text,
    &LauncherTheme::text_muted, &LauncherTheme::good,            &LauncherTheme::warn,
    &LauncherTheme::focus_ring};

DudColor* color_slot(LauncherTheme& t, int index) { return &(t.*kColorSlots[index]); }

constexpr const char* kColorNames[LAUNCHER_THEME_COLOR_COUNT] = {
    "background", "background2", "panel", "panel_hovered", "control", "control_hovered",
    "border",     "accent",      "accent_dim", "accent_text", "accent2", "text",
    "text_muted", "good",        "warn",  "focus_ring"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_color(std::string_view v, DudColor* out) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return false;
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const int hi = hex_digit(v[i + 1]);
        const int lo = hex_digit(v[i + 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    *out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// The value ends at a ";", or at a "#" after white space, from its second
// character on (its first is the colour's own "#").
std::string_view strip_comment(std::string_view v) {
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] == ';' || (v[i] == '#' && is_space(v[i - 1]))) return trim(v.substr(0, i));
    }
    return v;
}

int color_index(std::string_view key) {
    for (int i = 0; i < LAUNCHER_THEME_COLOR_COUNT; ++i)
        if (key == kColorNames[i]) return i;
    return -1;
}

LauncherThemeOverrides g_game_overrides{};
int g_game_overrides_loaded = 0;

}  // namespace

LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* platform_key) {
    if (!out) return out;
    const Choice choice = choose(platform_key);
    LauncherTheme t{};
    for (int i = 0; i < 13; ++i) *color_slot(t, i) = choice.palette->c[i];
    t.good = kGood;
    t.warn = kWarn;
    t.focus_ring = choice.focus_from_accent2 ? t.accent2 : kFocusRing;
    t.scanline = {0.0f, 0.0f, 0.0f, 0.18f};
    t.space_xs = 4;
    t.space_sm = 8;
    t.space_md = 16;
    t.space_lg = 24;
    t.radius = 6;
    t.radius_window = 14;
    t.row_height = 44;
    t.font_size = 18;
    t.spare_size_a = 34;
    t.spare_size_b = 13;
    t.focus_ring_width = 2.5f;
    t.background_style = choice.style;
    t.background_scanlines = choice.scanlines;
    launcher_theme_overrides_apply(&g_game_overrides, &t);
    *out = t;
    return out;
}

int launcher_theme_overrides_parse(const char* text, LauncherThemeOverrides* out) {
    if (!out) return 0;
    *out = LauncherThemeOverrides{};
    if (!text) return 0;
    int count = 0;
    bool in_colors = false;
    std::string_view rest(text);
    for (;;) {
        const size_t nl = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty()) {
            if (line[0] == '[') {
                in_colors = line.size() == 8 && line.substr(1, 6) == "colors";
            } else if (line[0] != ';' && in_colors) {
                const size_t eq = line.find('=');
                if (eq != std::string_view::npos) {
                    const std::string_view key = trim(line.substr(0, eq));
                    const std::string_view value = strip_comment(trim(line.substr(eq + 1)));
                    const int index = color_index(key);
                    DudColor c{};
                    if (index >= 0 && parse_color(value, &c)) {
                        out->colors[index] = c;
                        out->mask |= 1u << index;
                        ++count;
                    } else {
                        std::fprintf(stderr, "vazevo-ze: theme_game.ini: skipped \"%.*s\"\n",
                                     static_cast<int>(line.size()), line.data());
                    }
                }
            }
        }
        if (nl == std::string_view::npos) break;
    }
    return count;
}

uint32_t launcher_theme_overrides_apply(const LauncherThemeOverrides* overrides, LauncherTheme* theme) {
    if (!overrides || !theme) return 0;
    for (int i = 0; i < LAUNCHER_THEME_COLOR_COUNT; ++i)
        if (overrides->mask & (1u << i)) *color_slot(*theme, i) = overrides->colors[i];
    return overrides->mask;
}

int launcher_theme_load_game_overrides(const char* path) {
    constexpr size_t kLimit = 65536;
    std::unique_ptr<char[]> text;
    if (path) {
        if (FILE* f = lm_open_for_reading(path)) {
            text.reset(new (std::nothrow) char[kLimit + 1]);
            if (text) text[std::fread(text.get(), 1, kLimit, f)] = '\0';
            std::fclose(f);
        }
    }
    g_game_overrides_loaded = 1;
    return launcher_theme_overrides_parse(text ? text.get() : "", &g_game_overrides);
}

const LauncherThemeOverrides* launcher_theme_game_overrides(void) { return &g_game_overrides; }

int launcher_theme_game_overrides_loaded(void) { return g_game_overrides_loaded; }

uint32_t launcher_theme_apply_game_overrides(LauncherTheme* theme) {
    return launcher_theme_overrides_apply(&g_game_overrides, theme);
}
