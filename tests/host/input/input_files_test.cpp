// The three input files: keybinds.ini (keyboard pad bindings), config.ini's
// KeyMap section (host hotkeys) and input.ini (gamepad maps), as read,
// defaulted and written, and what their bindings answer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "host/input/psx_keybinds.h"
#include "host/startup/runtime_paths.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

constexpr uint16_t kCross = 0x4000, kStart = 0x0008;

struct Keys {
    uint8_t state[SDL_NUM_SCANCODES] = {};
    Keys& down(SDL_Scancode sc) {
        state[sc] = 1;
        return *this;
    }
};

uint16_t word(const Keys& k, int player = 1) {
    return static_cast<uint16_t>(psx_keybinds_pad_word(k.state, player) & 0xFFFF);
}

class InputFiles : public testing::Test {
protected:
    void SetUp() override {
        psx_keybinds_reset();
        host_keymap_reset();
        controller_map_reset();
    }
    void TearDown() override {
        psx_keybinds_reset();
        host_keymap_reset();
        controller_map_reset();
        runtime_paths_set_module_path_for_test(nullptr, false);
        Tamarind::platform::atomic_file_set_before_rename_hook(nullptr);
    }
    // Every control of a player's section set to None, then the extra lines.
    static std::string section(int player, const std::string& extra) {
        std::string s = "[player" + std::to_string(player) + "]\n";
        for (int i = 0; i < kKeybindButtons; ++i) s += std::string(psx_keybinds_button_name(i)) + " = None\n";
        return s + extra;
    }
};

// ---- keybinds.ini ----

TEST_F(InputFiles, KeybindsSectionsAliasesAndDefaults) {
    psx_keybinds_load_text("# comment\n"
                           "[player1]\n"
                           "cross = X, Mouse1\n"
                           "start = Enter\n"
                           "  Select = rshift  \n"
                           "unknown = A\n" +
                               section(3, "") + section(4, "rs_up = F24\n") +
                               "[player9]\ncross = Q\n[other]\ncross = Q\n",
                           "test");
    EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_X);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 4), 513);
    EXPECT_EQ(psx_keybinds_get_button(1, 14), SDL_SCANCODE_RETURN) << "Enter is an alias of Return";
    EXPECT_EQ(psx_keybinds_get_button(1, 15), SDL_SCANCODE_RSHIFT);
    EXPECT_EQ(psx_keybinds_get_button(3, 4), SDL_SCANCODE_X) << "a player left with nothing gets the defaults back";
    EXPECT_EQ(psx_keybinds_get_button(4, 4), 0) << "one placeholder key keeps every other key off";
    EXPECT_EQ(psx_keybinds_get_button(4, 20), SDL_SCANCODE_F24);
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_X)), 0xFFFF & ~kCross);
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_RETURN)), 0xFFFF & ~kStart);
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_X), 4), 0xFFFF);
}

// Section names are taken as written, as the launcher's store of the file
// takes them: another letter case, blanks inside the brackets, or a blank or
// sign before the number select no player (nor the gun); the player's keys
// are the ones its own section names.
TEST_F(InputFiles, KeybindsSectionNamesAreReadAsWritten) {
    psx_keybinds_load_text("[Player2]\ncross = K\n[ player3 ]\ncross = L\n[player 4]\ncross = J\n[player+5]\n"
                           "cross = I\n[PLAYER1]\ncross = U\n[GunCon]\ntrigger = F1\n[player2]\ncircle = K\n",
                           "test");
    for (int player = 1; player <= 5; ++player) {
        SCOPED_TRACE(player);
        EXPECT_EQ(psx_keybinds_get_button(player, 4), SDL_SCANCODE_X) << "cross keeps its default";
    }
    EXPECT_EQ(psx_keybinds_get_button(2, 5), SDL_SCANCODE_K) << "[player2] is player 2's";
    EXPECT_EQ(psx_keybinds_guncon_get(0, 0), 513) << "the trigger keeps Mouse1";
}

// A line is read 255 characters at a time, as the launcher's store of the
// same file reads it: the rest of a longer line is a line of its own, so both
// programs bind the same keys.
TEST_F(InputFiles, TheRestOfALongLineIsReadAsALineOfItsOwn) {
    const std::string comment = "#" + std::string(254, '-');  // exactly 255 characters
    psx_keybinds_load_text("[player1]\n" + comment + "cross = Z\n" + comment + comment + "circle = K\n" +
                               "square = J" + std::string(245, ' ') + "triangle = I\n",
                           "test");
    EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_Z) << "the rest after 255 characters";
    EXPECT_EQ(psx_keybinds_get_button(1, 5), SDL_SCANCODE_K) << "the rest after 510 characters";
    EXPECT_EQ(psx_keybinds_get_button(1, 6), SDL_SCANCODE_J) << "the first piece, trimmed";
    EXPECT_EQ(psx_keybinds_get_button(1, 7), SDL_SCANCODE_I);
}

// A player number too large for an int names no player: it does not wrap
// round to a small one ([player4294967297] is not player 1).
TEST_F(InputFiles, AHugePlayerNumberNamesNoPlayer) {
    psx_keybinds_load_text("[player4294967297]\ncross = K\n[player-4294967295]\ncross = L\n", "test");
    EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_X) << "player 1 keeps its default";
}

// The bindings path is kept whole, however long: a cut path would name another file.
TEST_F(InputFiles, KeybindsPathIsKeptWhole) {
    TempDir dir;
    std::string folder = dir.path().string();
    while (folder.size() < 1100) folder += "/missing-folder-part";
    folder += "/";
    psx_keybinds_init(folder.c_str());
    EXPECT_EQ(std::string(psx_keybinds_path()), folder + "keybinds.ini");
}

TEST_F(InputFiles, KeybindsNameTable) {
    const struct {
        const char* name;
        int code;
    } cases[] = {{"Keypad 8", SDL_SCANCODE_KP_8}, {"right shift", SDL_SCANCODE_RSHIFT}, {"F24", SDL_SCANCODE_F24},
                 {"esc", 41},  {"lctrl", 224},   {"Mouse3", 515},       {"mouse x2", 517}, {"LMB", 513},
                 {"mouse6", 0}, {"None", 0},     {"", 0},               {"no such key", 0}};
    for (const auto& c : cases) EXPECT_EQ(psx_keybinds_code_from_name(c.name), c.code) << c.name;
    EXPECT_EQ(psx_keybinds_code_name(0), "None");
    EXPECT_EQ(psx_keybinds_code_name(514), "Mouse2");
    EXPECT_EQ(psx_keybinds_code_name(SDL_SCANCODE_RETURN), "Return");
}

TEST_F(InputFiles, MouseBindingPressesThroughTheEventState) {
    psx_keybinds_load_text("[player1]\ncross = X, Mouse1\n", "test");
    const Keys none;
    EXPECT_EQ(word(none), 0xFFFF);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    psx_host_input_note_event(e);
    EXPECT_EQ(word(none), 0xFFFF & ~kCross);
    e.type = SDL_MOUSEBUTTONUP;
    psx_host_input_note_event(e);
    EXPECT_EQ(word(none), 0xFFFF);
}

TEST_F(InputFiles, SuppressedKeyWaitsForItsRelease) {
    psx_keybinds_suppress_control(1, SDL_SCANCODE_RETURN);
    const Keys held = Keys().down(SDL_SCANCODE_RETURN);
    EXPECT_EQ(word(held), 0xFFFF);
    EXPECT_EQ(word(held), 0xFFFF) << "still held: still suppressed";
    EXPECT_EQ(word(Keys()), 0xFFFF);
    EXPECT_FALSE(psx_keybinds_control_suppressed(1, SDL_SCANCODE_RETURN)) << "seen released";
    EXPECT_EQ(word(held), 0xFFFF & ~kStart);
    uint8_t hot[SDL_NUM_SCANCODES];
    psx_keybinds_suppress_control(1, SDL_SCANCODE_TAB);
    psx_keybinds_host_keys(Keys().down(SDL_SCANCODE_TAB).down(SDL_SCANCODE_F5).state, hot);
    EXPECT_EQ(hot[SDL_SCANCODE_TAB], 0);
    EXPECT_EQ(hot[SDL_SCANCODE_F5], 1);
}

TEST_F(InputFiles, SessionBindingsReplacePrimariesAndAlternates) {
    psx_keybinds_set_button_alt(2, 4, SDL_SCANCODE_V);
    int codes[kKeybindButtons] = {};
    codes[4] = SDL_SCANCODE_K;
    ASSERT_EQ(psx_keybinds_set_session_player(2, codes), 1);
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_V), 2), 0xFFFF) << "alternates are off during a session";
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_K), 2), 0xFFFF & ~kCross);
    psx_keybinds_clear_session_players();
    EXPECT_EQ(word(Keys().down(SDL_SCANCODE_V), 2), 0xFFFF & ~kCross);
    EXPECT_EQ(psx_keybinds_set_session_player(6, codes), 0);
}

TEST_F(InputFiles, SettingABindingTakesItOffTheOtherControls) {
    psx_keybinds_set_button_alt(1, 5, SDL_SCANCODE_K);
    psx_keybinds_set_button(1, 4, SDL_SCANCODE_K);
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 5), 0);
    psx_keybinds_set_button(1, 6, SDL_SCANCODE_K);
    EXPECT_EQ(psx_keybinds_get_button(1, 4), 0);
    EXPECT_EQ(psx_keybinds_get_button(1, 6), SDL_SCANCODE_K);
}

// An alternate set for a player outside 1..5 lands on player 1 as given;
// only a valid player's binding takes the key off its other controls.
TEST_F(InputFiles, AnAlternateForAPlayerOutsideTheFiveGoesToPlayerOneAsGiven) {
    ASSERT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_X) << "the default cross";
    for (const int player : {0, 6, -1}) {
        psx_keybinds_set_button_alt(player, 5, SDL_SCANCODE_X);
        EXPECT_EQ(psx_keybinds_get_button_alt(1, 5), SDL_SCANCODE_X) << player;
        EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_X) << player << ": cross keeps its key";
    }
    psx_keybinds_set_button_alt(1, 6, SDL_SCANCODE_X);
    EXPECT_EQ(psx_keybinds_get_button(1, 4), 0) << "a valid player's alternate takes the key off";
    EXPECT_EQ(psx_keybinds_get_button_alt(1, 5), 0);
}

TEST_F(InputFiles, StickAndDpadControlsFromTheKeyboard) {
    uint8_t sticks[4] = {128, 128, 128, 128};
    psx_keybinds_sticks(Keys().down(SDL_SCANCODE_LEFT).down(SDL_SCANCODE_RIGHT).down(SDL_SCANCODE_UP).state, 1,
                        sticks);
    EXPECT_EQ(sticks[0], 255) << "right wins over left";
    EXPECT_EQ(sticks[1], 0);
    EXPECT_EQ(sticks[2], 128);
    EXPECT_TRUE(psx_keybinds_dpad_active(Keys().down(SDL_SCANCODE_DOWN).state, 1));
    EXPECT_FALSE(psx_keybinds_dpad_active(Keys().down(SDL_SCANCODE_X).state, 1));
}

TEST_F(InputFiles, KeybindsWrittenByRenameAndReadBackTheSame) {
    TempDir dir;
    const std::string argv0 = (dir / "Ruckus").string();
    static fs::path s_seen_temp;
    Tamarind::platform::atomic_file_set_before_rename_hook([](const fs::path& temp, const fs::path& dest) {
        s_seen_temp = temp;
        EXPECT_FALSE(fs::exists(dest)) << "the file appears only by the rename";
    });
    psx_keybinds_set_button(1, 4, 513);  // cross on the left mouse button alone
    psx_keybinds_init(argv0.c_str());    // no file yet: the tables are written
    EXPECT_EQ(s_seen_temp.parent_path(), dir.path());
    const std::string text = read_file(dir / "keybinds.ini");
    EXPECT_EQ(text.rfind("# Tamarind Keyboard Keybinds (keyboard -> DualShock).\n", 0), 0u);
    EXPECT_NE(text.find("\n[player1]\n"), std::string::npos);
    EXPECT_NE(text.find("\ncross     = Mouse1\n"), std::string::npos);
    EXPECT_NE(text.find("\ntrigger        = Mouse1\n"), std::string::npos);
    EXPECT_NE(text.find("\na              = Mouse3, A\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    Tamarind::platform::atomic_file_set_before_rename_hook(nullptr);

    psx_keybinds_reset();
    psx_keybinds_init(argv0.c_str());
    EXPECT_EQ(psx_keybinds_get_button(1, 4), 513);
    EXPECT_EQ(psx_keybinds_text(), text) << "read and written again, the file is the same";
}

// ---- config.ini hotkeys ----

TEST_F(InputFiles, KeymapDefaultsAndFileBindings) {
    host_keymap_load_text("[Other]\nTurbo = F1\n[keymap]\nQuickSave = F5, Shift+F5\n; note\n"
                          "Turbo = F2\nTurbo = F3\nBogus = F4\nNoEquals\n");
    EXPECT_TRUE(host_keymap_match(kHkQuickSave, SDLK_F5, KMOD_LSHIFT));
    EXPECT_TRUE(host_keymap_match(kHkQuickLoad, SDLK_F5, KMOD_RSHIFT)) << "both match: the caller reports it";
    EXPECT_TRUE(host_keymap_match(kHkTurbo, SDLK_F3, 0)) << "the last line wins";
    EXPECT_FALSE(host_keymap_match(kHkTurbo, SDLK_F2, 0));
    EXPECT_FALSE(host_keymap_match(kHkTurbo, SDLK_F1, 0)) << "other sections are not read";
    EXPECT_TRUE(host_keymap_match(kHkFullscreen, SDLK_RETURN, KMOD_LALT)) << "defaults fill unnamed actions";
    // Modifier sets must be equal; sides and lock keys do not matter.
    EXPECT_FALSE(host_keymap_match(kHkFullscreen, SDLK_f, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_FALSE(host_keymap_match(kHkDisplayPerf, SDLK_f, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_TRUE(host_keymap_match(kHkFullscreen, SDLK_f, KMOD_RCTRL | KMOD_CAPS | KMOD_NUM));
    EXPECT_TRUE(host_keymap_match_event(kHkDisplayPerf, SDLK_UNKNOWN, SDL_SCANCODE_F, 0)) << "by scancode";
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    keys[SDL_SCANCODE_TAB] = 1;
    host_keymap_load_text("");
    EXPECT_TRUE(host_keymap_down(kHkTurbo, keys, 0));
    EXPECT_FALSE(host_keymap_down(kHkTurbo, keys, KMOD_LCTRL));
    EXPECT_FALSE(host_keymap_down(kHkTurbo, nullptr, 0));
}

TEST_F(InputFiles, AKeymapFileLargerThanTheTextLimitIsNotRead) {
    TempDir dir;
    const fs::path ini = dir / "config.ini";
    write_file(ini, "[KeyMap]\nRewind = F2\n");
    host_keymap_load(ini.string().c_str());
    ASSERT_TRUE(host_keymap_match(kHkRewind, SDLK_F2, 0)) << "a small file is read";
    // The same lines at the head of a file one byte past the limit (sparse,
    // so nothing is written).
    fs::resize_file(ini, Tamarind::platform::kTextFileLimit + 1);
    host_keymap_load(ini.string().c_str());
    EXPECT_FALSE(host_keymap_match(kHkRewind, SDLK_F2, 0)) << "too large: not read";
    EXPECT_TRUE(host_keymap_match(kHkRewind, SDLK_F8, 0)) << "the defaults apply";
}

TEST_F(InputFiles, KeymapUnboundUnknownAndFifthBindings) {
    testing::internal::CaptureStderr();
    host_keymap_load_text("[KeyMap]\nFullscreen = (unbound)\nRewind = NoSuchKey\nScanlines = F1,F2,F3,F4,F6\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("host_keymap: unknown key 'NoSuchKey'"), std::string::npos);
    EXPECT_EQ(host_keymap_binding_count(kHkFullscreen), 0) << "explicitly unbound: no default";
    EXPECT_EQ(host_keymap_binding_count(kHkRewind), 0);
    EXPECT_EQ(host_keymap_binding_count(kHkScanlines), 4);
    EXPECT_FALSE(host_keymap_match(kHkScanlines, SDLK_F6, 0));
    host_keymap_set_plain_game(1);
    EXPECT_TRUE(host_keymap_match(kHkFullscreen, SDLK_F11, 0)) << "standalone adds F11 even when unbound";
    EXPECT_TRUE(host_keymap_match(kHkOpenLauncher, SDLK_ESCAPE, 0));
    EXPECT_EQ(host_keymap_binding_count(kHkScanlines), 0) << "dropped in standalone mode";
}

TEST_F(InputFiles, KeymapLabels) {
    char buf[32];
    EXPECT_STREQ(host_keymap_label(kHkRewind, buf, sizeof buf), "F8") << "never loaded";
    host_keymap_load_text("[KeyMap]\nRewind = /\nVolumeUp = Keypad +\nCaptureMark = Ctrl+Alt+Delete\nTurbo = None\n");
    EXPECT_STREQ(host_keymap_label(kHkRewind, buf, sizeof buf), "SLASH");
    EXPECT_STREQ(host_keymap_label(kHkVolumeUp, buf, sizeof buf), "KEYPAD +");
    EXPECT_STREQ(host_keymap_label(kHkCaptureMark, buf, sizeof buf), "Ctrl+Alt+DELETE");
    EXPECT_STREQ(host_keymap_label(kHkTurbo, buf, sizeof buf), "");
    EXPECT_STREQ(host_keymap_label(kHkCaptureMark, buf, 6), "Ctrl+");
    EXPECT_STREQ(host_keymap_label(kHkCaptureMark, nullptr, 0), "");
}

// ---- input.ini ----

TEST_F(InputFiles, SourceListTokens) {
    using S = ControllerSource;
    const struct {
        const char* text;
        std::vector<S> sources;
    } cases[] = {
        {"a, RightShoulder", {{1, 0}, {1, 10}}},
        {"lefttrigger-", {{3, 4}}},
        {"lefttrigger+, rt", {{2, 4}, {2, 5}}},
        {"leftx-, lefty+, rightx", {{3, 0}, {2, 1}}},
        {"lsup, rsright", {{3, 1}, {2, 2}}},
        {"none, disabled, , bogus", {}},
        {"view, menu, guide, paddle1, misc1", {{1, 4}, {1, 6}, {1, 5}, {1, 16}, {1, 15}}},
        {"a, a", {{1, 0}, {1, 0}}},
        {"+", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_source_list(c.text), c.sources) << c.text;
}

TEST_F(InputFiles, InputIniSectionsGuidsAndSwitches) {
    load_input_config_text("[mapping.00ff]\n"
                           "[Mapping]\ncross = a, rightshoulder ; comment\nl2 = lefttrigger-\n"
                           "[mapping.abc]\ncircle = x\n"
                           "[controller]\ndeadzone = 40000\n");
    EXPECT_EQ(controller_map[4].sources.size(), 2u);
    EXPECT_EQ(controller_maps_by_guid.at("00ff")[4].sources, parse_source_list("a")) << "a copy of the defaults";
    EXPECT_EQ(controller_maps_by_guid.at("abc")[4].sources.size(), 2u) << "a copy of the map read so far";
    EXPECT_EQ(controller_maps_by_guid.at("abc")[5].sources, parse_source_list("x"));
    EXPECT_EQ(controller_deadzone, 32767);
    load_input_config_text("[controller]\nenabled = off\n[mapping]\ncross = a\n");
    for (const PsxButtonMap& e : controller_map) EXPECT_TRUE(e.sources.empty()) << e.name;
}

// The dead zone takes the leading digits; a number past the integer range
// saturates instead of wrapping into some other dead zone.
TEST_F(InputFiles, ADeadzoneTakesItsLeadingDigitsAndSaturates) {
    const struct {
        const char* value;
        int deadzone;
    } cases[] = {
        {"1200", 1200},        {"  77x", 77},          {"-5", 0},           {"abc", 0},
        {"4294967296", 32767}, {"99999999999", 32767}, {"-99999999999", 0}, {"32768", 32767},
    };
    for (const auto& c : cases) {
        controller_deadzone = 3277;
        load_input_config_text(std::string("[controller]\ndeadzone = ") + c.value + "\n");
        EXPECT_EQ(controller_deadzone, c.deadzone) << c.value;
    }
}

TEST_F(InputFiles, EveryLoadStartsWithGamepadsEnabled) {
    load_input_config_text("[controller]\nenabled = off\n");
    EXPECT_FALSE(input_config_enabled());
    // A reload of a file that does not say "enabled" (or says it with a value
    // that is neither on nor off) has the gamepads on again.
    for (const char* text : {"[mapping]\ncross = b\n", "[controller]\nenabled = maybe\n"}) {
        load_input_config_text("[controller]\nenabled = no\n");
        load_input_config_text(text);
        EXPECT_TRUE(input_config_enabled()) << text;
        EXPECT_FALSE(controller_map[4].sources.empty()) << text;
    }
    // So does the reload of a program folder whose input.ini is missing.
    load_input_config_text("[controller]\nenabled = off\n");
    TempDir dir;
    fs::create_directories(dir / "bin");
    const std::string exe = (dir / "bin" / "Ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    load_input_config(exe.c_str());
    EXPECT_TRUE(input_config_enabled());
    EXPECT_EQ(controller_map[4].sources, parse_source_list("a"));
}

TEST_F(InputFiles, AnInputIniThatIsNoFileIsNamedAndLeftAlone) {
    TempDir dir;
    fs::create_directories(dir / "bin" / "input.ini");
    const std::string exe = (dir / "bin" / "Ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    apply_sources_to_map(controller_map, "cross", "b");
    testing::internal::CaptureStderr();
    load_input_config(exe.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("input.ini"), std::string::npos) << err;
    EXPECT_NE(err.find("; the default controls are used"), std::string::npos) << err;
    EXPECT_EQ(controller_map[4].sources, parse_source_list("a")) << "the built-in map";
    EXPECT_TRUE(fs::is_directory(dir / "bin" / "input.ini")) << "not written over";
}

// A default keybinds.ini that cannot be written is named on standard error,
// not reported as written.
TEST_F(InputFiles, AKeybindsIniThatCannotBeWrittenIsNamed) {
    TempDir dir;
    const fs::path folder = dir / "gone";
    const std::string exe = (folder / "Ruckus").string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    psx_keybinds_init(exe.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string file = (folder / "keybinds.ini").string();
    EXPECT_EQ(err.rfind("[Keybinds] could not write " + file + ": ", 0), 0u) << err;
    EXPECT_EQ(out.find("[Keybinds] Wrote"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(psx_keybinds_get_button(1, 14), 40) << "the tables stay the defaults";
}

TEST_F(InputFiles, AKeybindsIniThatIsNoFileIsNamedAndNotWrittenOver) {
    TempDir dir;
    fs::create_directories(dir / "bin" / "keybinds.ini");
    const std::string exe = (dir / "bin" / "Ruckus").string();
    psx_keybinds_set_button(1, 4, SDL_SCANCODE_B);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    psx_keybinds_init(exe.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("keybinds.ini"), std::string::npos) << err;
    EXPECT_NE(err.find("; the default key bindings are used"), std::string::npos) << err;
    EXPECT_EQ(out.find("[Keybinds] Wrote"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(dir / "bin" / "keybinds.ini")) << "not written over";
    EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_B) << "the tables are not read from it";
}

// A keybinds.ini past the text limit is not read into memory, and it is the
// player's file: it is not written over either.
TEST_F(InputFiles, AKeybindsIniLargerThanTheTextLimitIsNotReadNorWrittenOver) {
    TempDir dir;
    const fs::path ini = dir / "keybinds.ini";
    write_file(ini, "[player1]\ncross = K\n");
    const std::string exe = (dir / "Ruckus").string();
    psx_keybinds_init(exe.c_str());
    ASSERT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_K) << "a small file is read";
    psx_keybinds_reset();
    // The same lines at the head of a file one byte past the limit (sparse,
    // so nothing is written).
    fs::resize_file(ini, Tamarind::platform::kTextFileLimit + 1);
    testing::internal::CaptureStderr();
    psx_keybinds_init(exe.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(psx_keybinds_get_button(1, 4), SDL_SCANCODE_X) << "too large: not read";
    EXPECT_NE(err.find(ini.string()), std::string::npos) << err;
    EXPECT_NE(err.find("; the default key bindings are used"), std::string::npos) << err;
    EXPECT_EQ(fs::file_size(ini), Tamarind::platform::kTextFileLimit + 1) << "not written over";
}

TEST_F(InputFiles, StickConversion) {
    const struct {
        int x, y, dz, anti;
        uint8_t bx, by;
    } cases[] = {{16384, 0, 3277, 0, 184, 128},  {-32768, 0, 3277, 0, 0, 128},  {3000, 0, 3277, 0, 128, 128},
                 {32767, 0, 32767, 0, 128, 128}, {0, -32768, 0, 0, 128, 0},     {4000, 0, 3277, 8000, 161, 128},
                 {0, 0, 0, 0, 128, 128},         {23170, 23170, 3277, 0, 218, 218}};
    for (const auto& c : cases) {
        uint8_t x = 0, y = 0;
        psx_stick_to_dualshock(c.x, c.y, c.dz, c.anti, &x, &y);
        EXPECT_EQ(x, c.bx) << c.x << "," << c.y << " dz " << c.dz << " anti " << c.anti;
        EXPECT_EQ(y, c.by) << c.x << "," << c.y;
    }
    EXPECT_EQ(trigger_to_byte(-5), 0);
    EXPECT_EQ(trigger_to_byte(32767), 255);
    EXPECT_EQ(trigger_to_byte(16384), 128);
}

TEST_F(InputFiles, FirstRunWritesTheDefaultInputIniWhichReadsBackAsTheDefaults) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    const std::string exe = (dir / "bin" / "Ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    static int s_renames;
    s_renames = 0;  // also when the test runs again in this process
    Tamarind::platform::atomic_file_set_before_rename_hook([](const fs::path& temp, const fs::path& dest) {
        ++s_renames;
        EXPECT_EQ(temp.parent_path(), dest.parent_path());
        EXPECT_FALSE(fs::exists(dest));
    });
    // The hook goes with the test, whatever runs after it.
    struct Unhook {
        ~Unhook() { Tamarind::platform::atomic_file_set_before_rename_hook(nullptr); }
    } unhook;
    apply_sources_to_map(controller_map, "cross", "b");
    load_input_config(exe.c_str());
    EXPECT_EQ(s_renames, 2) << "input.ini and keybinds.ini";
    const std::string text = read_file(dir / "bin" / "input.ini");
    EXPECT_EQ(text, input_config_default_text());
    EXPECT_EQ(text.rfind("; Tamarind input mapping.", 0), 0u);
    EXPECT_NE(text.find("+/\xE2\x88\x92; both forms"), std::string::npos);
    EXPECT_NE(text.find("\n[mapping]\nup = dpup\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 20), "\nrs_right = rightx+\n");
    EXPECT_EQ(controller_map[4].sources, parse_source_list("a")) << "the defaults are in force";
    EXPECT_TRUE(fs::exists(dir / "bin" / "keybinds.ini"));

    const ControllerMap before = controller_map;
    apply_sources_to_map(controller_map, "cross", "b");
    load_input_config(exe.c_str());  // the file exists now: read, not written
    EXPECT_EQ(s_renames, 2);
    for (int i = 0; i < kControllerMapEntries; ++i) EXPECT_EQ(controller_map[i].sources, before[i].sources) << i;
}

// A run killed while it wrote input.ini leaves its temporary beside the file;
// the next load removes it and says so, and keeps the temporary of a run
// still alive (this process's parent).
TEST_F(InputFiles, ALoadRemovesTheTemporariesOfAnInterruptedInputIniWrite) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    const std::string exe = (dir / "bin" / "Ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    write_file(dir / "bin" / "input.ini", input_config_default_text());
    unsigned long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    const fs::path dead = dir / "bin" / ("input.ini.tmp." + std::to_string(max + 1) + ".1");
    const fs::path live = dir / "bin" / ("input.ini.tmp." + std::to_string(::getppid()) + ".1");
    write_file(dead, "[mapping]\ncross = ");
    write_file(live, "being written");
    testing::internal::CaptureStderr();
    load_input_config(exe.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_NE(err.find("tamarind: removed 1 temporary file(s) an interrupted write of " +
                       (dir / "bin" / "input.ini").string() + " left\n"),
              std::string::npos)
        << err;
}

}  // namespace
