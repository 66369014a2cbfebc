#include "launcher/model/system_profiles.h"

#include <cctype>
#include <cstddef>
#include <iterator>

namespace {

const LauncherProfileButton kPsxButtons[] = {
    {"Up", 0},           {"Down", 1},          {"Left", 2},          {"Right", 3},          {"Triangle", 4},
    {"Circle", 5},       {"Cross", 6},         {"Square", 7},        {"L1", 8},             {"L2", 9},
    {"R1", 10},          {"R2", 11},           {"L3", 12},           {"R3", 13},            {"Start", 14},
    {"Select", 15},      {"L-Stick Up", 16},   {"L-Stick Down", 17}, {"L-Stick Left", 18},  {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21}, {"R-Stick Left", 22}, {"R-Stick Right", 23},
};

// The families without a store of their own take the leading rows of one
// generic table (the SUPER NINTENDO's order, which the generic store's
// index table reads).
const LauncherProfileButton kGenericButtons[] = {
    {"Up", 0},      {"Down", 1},    {"Left", 2},   {"Right", 3},   {"A", 4},        {"B", 5},
    {"X", 6},       {"Y", 7},       {"L", 8},      {"R", 9},       {"Start", 10},   {"Select", 11},
    {"Z", 12},      {"C-Up", 13},   {"C-Down", 14}, {"C-Left", 15}, {"C-Right", 16}, {"Mode", 17},
};

// The families with a store of their own name their buttons in that
// store's order: a button index is the store's input index. The NES and
// Game Boy stores: the d-pad, A, B, Start, Select.
const LauncherProfileButton kEightButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};
const LauncherProfileButton kGenesisButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
const LauncherProfileButton kN64Buttons[] = {
    {"A", 0},        {"B", 1},        {"Z", 2},          {"Start", 3},       {"D-Up", 4},        {"D-Down", 5},
    {"D-Left", 6},   {"D-Right", 7},  {"L", 8},          {"R", 9},           {"C-Up", 10},       {"C-Down", 11},
    {"C-Left", 12},  {"C-Right", 13}, {"Stick Up", 14},  {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17},
};
// GAME BOY ADVANCE and 3DO: in the order of their index tables into the
// generic store.
const LauncherProfileButton kGbaButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"L", 6}, {"R", 7}, {"Start", 8}, {"Select", 9},
};
const LauncherProfileButton k3doButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},     {"B", 5},
    {"X", 6},  {"L", 7},    {"R", 8},    {"Start", 9}, {"Select", 10},
};

const LauncherControllerTypeRow kPsxPadModes[] = {{1, "Auto", 24}};
const LauncherControllerTypeRow kGenesisPadModes[] = {{1, "3-button", 8}, {2, "6-button", 12}};

const char* const kPsxDashboard[] = {"game", "controller", "save", nullptr};
const char* const kPsxSettings[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char* const kControllerPanels[] = {"controller_config", nullptr};
const char* const kCartridgeDashboard[] = {"game", "controller", nullptr};
const char* const kCartridgeSettings[] = {"video", "audio", "hotkeys", nullptr};

const char* const kPsxPatterns[] = {"*.cue", "*.bin", "*.car", "*.chd"};
const char* const kDiscPatterns[] = {"*.cue", "*.bin", "*.iso", "*.chd"};
const char* const kRomPatterns[] = {"*.zip", "*.bin"};

const char* const kGbaScreens[] = {"Raw", "LCD", "Backlit", "Color-corrected", "Retro"};
const char* const kGbScreens[] = {"Raw", "DMG", "Pocket", "Light", "LCD", "Backlit", "Color-corrected"};
const char* const kNesRenderers[] = {"Software", "OpenGL"};

constexpr int32_t count(int32_t n) { return n; }

LauncherSystemProfile cartridge(const char* key, const char* name, int32_t buttons, int32_t players,
                                const char* description) {
    LauncherSystemProfile p{};
    p.key = key;
    p.platform_name = name;
    p.media_noun = "ROM";
    p.buttons = kGenericButtons;
    p.button_count = buttons;
    p.pad_picture = "pad.tga";
    p.player_limit = players;
    p.card_kinds = 1;
    p.binding_slots = 1;
    p.hotkey_mask = kLauncherDefaultHotkeyMask;
    p.dashboard_panels = kCartridgeDashboard;
    p.settings_panels = kCartridgeSettings;
    p.controller_panels = kControllerPanels;
    p.content_patterns = kRomPatterns;
    p.content_pattern_count = count(std::size(kRomPatterns));
    p.content_description = description;
    return p;
}

LauncherSystemProfile with_screens(LauncherSystemProfile p, const char* const* kinds, int32_t n) {
    p.screen_kinds = kinds;
    p.screen_kind_count = n;
    return p;
}

// The families whose stores keep gamepad inputs beside the keys.
template <size_t N>
LauncherSystemProfile with_buttons(LauncherSystemProfile p, const LauncherProfileButton (&buttons)[N]) {
    p.buttons = buttons;
    p.button_count = count(static_cast<int32_t>(N));
    return p;
}

LauncherSystemProfile with_pad(LauncherSystemProfile p) {
    p.pad_bindings = true;
    return p;
}

// The Game Boy stores keep a primary and an alternate key per button.
LauncherSystemProfile with_alternates(LauncherSystemProfile p) {
    p.binding_slots = 2;
    return p;
}

LauncherSystemProfile disc(LauncherSystemProfile p) {
    p.media_noun = "Disc";
    p.content_patterns = kDiscPatterns;
    p.content_pattern_count = count(std::size(kDiscPatterns));
    return p;
}

}  // namespace

const LauncherSystemProfile kSystemProfilePsx = {
    "psx",
    "PLAYSTATION",
    "Disc",
    kPsxButtons,
    count(std::size(kPsxButtons)),
    "pad.tga",
    "pad_analog.tga",
    "pad_digital.tga",
    8,
    kPsxPadModes,
    count(std::size(kPsxPadModes)),
    0,
    1,
    2,
    2,
    nullptr,
    0,
    1,
    nullptr,
    0,
    0xEC391u,
    kPsxDashboard,
    kPsxSettings,
    kControllerPanels,
    nullptr,
    0,
    kPsxPatterns,
    count(std::size(kPsxPatterns)),
    "PlayStation disc (.cue, .bin, .car, .chd)",
    nullptr,
    1,
    "brand_psx.tga",
    2,
    true,
    nullptr,
    0,
    0,
    nullptr,
};

const LauncherSystemProfile kSystemProfilePs2 = [] {
    LauncherSystemProfile p = kSystemProfilePsx;
    p.key = "ps2";
    p.platform_name = "PLAYSTATION 2";
    p.pad_picture = "pad_ps2.png";
    p.analog_pad_picture = nullptr;
    p.digital_pad_picture = nullptr;
    p.player_limit = 2;
    p.disc_platform = 0;
    p.content_patterns = kDiscPatterns;
    p.content_pattern_count = count(std::size(kDiscPatterns));
    p.content_description = "PlayStation 2 disc (.cue, .bin, .iso, .chd)";
    p.brand_image = nullptr;
    return p;
}();

const LauncherSystemProfile kSystemProfileSnes =
    with_pad(cartridge("snes", "SUPER NINTENDO", 12, 8, "Super Nintendo ROM (.zip, .bin)"));
const LauncherSystemProfile kSystemProfileN64 =
    with_buttons(with_pad(cartridge("n64", "NINTENDO 64", 18, 4, "Nintendo 64 ROM (.zip, .bin)")), kN64Buttons);
const LauncherSystemProfile kSystemProfileGenesis = [] {
    LauncherSystemProfile p = with_buttons(
        with_pad(cartridge("genesis", "SEGA GENESIS", 12, 6, "Genesis ROM (.zip, .bin)")), kGenesisButtons);
    p.widescreen_cells = 1;
    p.controller_types = kGenesisPadModes;
    p.controller_type_count = count(std::size(kGenesisPadModes));
    return p;
}();
const LauncherSystemProfile kSystemProfileGba = with_screens(
    with_buttons(with_pad(cartridge("gba", "GAME BOY ADVANCE", 10, 1, "Game Boy Advance ROM (.zip, .bin)")),
                 kGbaButtons),
    kGbaScreens,
    count(std::size(kGbaScreens)));
const LauncherSystemProfile kSystemProfileNes = [] {
    LauncherSystemProfile p =
        with_buttons(cartridge("nes", "NINTENDO ENTERTAINMENT SYSTEM", 8, 4, "NES ROM (.zip, .bin)"), kEightButtons);
    p.renderer_labels = kNesRenderers;
    return p;
}();
const LauncherSystemProfile kSystemProfileGbc = with_screens(
    with_buttons(with_alternates(cartridge("gbc", "GAME BOY COLOR", 8, 1, "Game Boy Color ROM (.zip, .bin)")),
                 kEightButtons),
    kGbScreens,
    count(std::size(kGbScreens)));
const LauncherSystemProfile kSystemProfileGb =
    with_screens(with_buttons(with_alternates(cartridge("gb", "GAME BOY", 8, 1, "Game Boy ROM (.zip, .bin)")),
                              kEightButtons),
                 kGbScreens,
                 count(std::size(kGbScreens)));
const LauncherSystemProfile kSystemProfileNds = cartridge("nds", "NINTENDO DS", 12, 1, "Nintendo DS ROM (.zip, .bin)");
const LauncherSystemProfile kSystemProfile3do =
    with_buttons(disc(cartridge("3do", "3DO", 11, 1, "3DO disc (.cue, .bin, .iso, .chd)")), k3doButtons);
const LauncherSystemProfile kSystemProfile_smsgg =
    cartridge("smsgg", "MASTER SYSTEM", 12, 2, "Master System or Game Gear ROM (.zip, .bin)");
const LauncherSystemProfile kSystemProfile_vb = cartridge("vb", "VIRTUAL BOY", 14, 4, "Virtual Boy ROM (.zip, .bin)");
const LauncherSystemProfile kSystemProfileCdi = [] {
    LauncherSystemProfile p = disc(cartridge("cdi", "PHILIPS CD-I", 6, 1, "CD-i disc (.cue, .bin, .iso, .chd)"));
    p.disc_platform = 1;
    p.region_row = 1;
    return p;
}();

namespace {

bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

struct NameRow {
    const char* name;
    const LauncherSystemProfile* profile;
};

const NameRow kNames[] = {
    {"PHILIPS CD-I", &kSystemProfileCdi},
    {"PLAYSTATION 2", &kSystemProfilePs2},
    {"PLAYSTATION", &kSystemProfilePsx},
    {"SUPER NINTENDO", &kSystemProfileSnes},
    {"NINTENDO 64", &kSystemProfileN64},
    {"SEGA GENESIS", &kSystemProfileGenesis},
    {"GENESIS", &kSystemProfileGenesis},
    {"SEGA 32X", &kSystemProfileGenesis},
    {"GAME BOY ADVANCE", &kSystemProfileGba},
    {"NINTENDO ENTERTAINMENT SYSTEM", &kSystemProfileNes},
    {"NINTENDO", &kSystemProfileNes},
    {"FAMICOM", &kSystemProfileNes},
    {"FAMICOM DISK SYSTEM", &kSystemProfileNes},
    {"GAME BOY COLOR", &kSystemProfileGbc},
    {"GAME BOY", &kSystemProfileGb},
    {"NINTENDO DS", &kSystemProfileNds},
    {"3DO", &kSystemProfile3do},
    {"MASTER SYSTEM", &kSystemProfile_smsgg},
    {"VIRTUAL BOY", &kSystemProfile_vb},
};

}  // namespace

const LauncherSystemProfile* launcher_system_profile_for(const char* platform_name, bool psx_hints) {
    if (!platform_name) return psx_hints ? &kSystemProfilePsx : &kSystemProfileSnes;
    for (const NameRow& row : kNames) {
        if (same_name(platform_name, row.name)) return row.profile;
    }
    return &kSystemProfileSnes;
}
