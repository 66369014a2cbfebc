// The binding facade on the PlayStation profile: labels kept in step with
// the stores, hotkeys and assist keys in config.ini [KeyMap] as the
// runtime's reader takes them, and the gamepad players' pads through sync,
// launch preparation and the profile operations.
#include "launcher/controls/binds.h"

#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "launcher/controls/input.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/controls/family_model_fixture.h"
#include "tests/launcher/controls/ini_readback.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

LauncherPad pad(uint32_t id, const char* name, const char* guid) { return Tamarind::test::connected_pad(id, name, guid); }

class Binds : public ::testing::Test {
protected:
    void SetUp() override {
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        g.player_count = 4;
        g.assist_count = 4;
        g.bindings_in_settings = 1;
    }
    void TearDown() override {
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        controller_map_reset();
        host_keymap_reset();
    }
    std::unique_ptr<LauncherModel> load() {
        auto m = Tamarind::test::psx_model(g);
        launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());
        return m;
    }
    TempDir dir;
    const std::string config = (dir / "config.ini").string();
    const std::string keybinds = (dir / "keybinds.ini").string();
    const std::string input = (dir / "input.ini").string();
    RecompLauncherCGameInfo g{};
};

TEST_F(Binds, KeyMapLinesFeedHotkeyLabelsAndAssistKeys) {
    auto m = load();
    EXPECT_STREQ(m->labels.hotkey[0], "Alt+Return");
    for (const int empty : {5, 6, 11, 12, 13}) EXPECT_STREQ(m->labels.hotkey[empty], "") << empty;
    EXPECT_EQ(m->settings.assist_keys[0], 65);
    EXPECT_STREQ(m->labels.key[0][6], "X");
    EXPECT_STREQ(m->labels.pad[0][6], "a");
    EXPECT_STREQ(m->labels.key[5][6], "(unbound)");  // the store keeps five players

    struct Case {
        const char* text;
        int hotkey;
        const char* label;
        int assist;
        int32_t key;
    } cases[] = {
        {"[KeyMap]\nrewind = Ctrl+F8\n", 14, "Ctrl+F8", 0, 0},
        {"[keymap]\nRewind = F8\n", 14, "F8", 0, 65},
        {"[ KeyMap ]\nRewind = F1\n", 14, "F8", 0, 65},
        {"[KeyMap]\nTurbo = none\n", 4, "(unbound)", 2, 0},
        {"[KeyMap]\nTurbo = (UNBOUND)\n", 4, "(unbound)", 2, 0},
        {"[KeyMap]\nTurbo =\n", 4, "(unbound)", 2, 0},
        {"[KeyMap]\nTurboToggle = F2 # fast\n", 17, "F2", 3, 59},
        {"Rewind = F1\n[Other]\nRewind = F1\n", 14, "F8", 0, 65},
        {"[KeyMap]\r\nSaveStateMenu = F3, F4\r\n", 15, "F3, F4", 1, 0},
    };
    for (const Case& c : cases) {
        write_file(config, c.text);
        m = load();
        EXPECT_STREQ(m->labels.hotkey[c.hotkey], c.label) << c.text;
        EXPECT_EQ(m->settings.assist_keys[c.assist], c.key) << c.text;
    }
}

TEST_F(Binds, HotkeysAndAssistKeysLandInConfigIniForTheRuntime) {
    write_file(config, "# mine\n[Video]\nScale = 2\n");
    auto m = load();
    launcher_binds_set_hotkey(m.get(), 18, SDLK_k, KMOD_LCTRL | KMOD_RSHIFT);
    EXPECT_STREQ(m->labels.hotkey[18], "Ctrl+Shift+K");
    launcher_binds_set_hotkey(m.get(), 19, SDLK_F5, KMOD_LALT | KMOD_LSHIFT | KMOD_NUM);
    EXPECT_STREQ(m->labels.hotkey[19], "Alt+Shift+F5");
    launcher_binds_set_hotkey(m.get(), 20, 0x40000FFF, 0);  // no SDL name
    EXPECT_STREQ(m->labels.hotkey[20], "(unbound)");
    launcher_binds_set_hotkey(m.get(), 21, SDLK_a, 0);
    launcher_binds_set_assist_key(m.get(), 2, SDL_SCANCODE_Q);
    launcher_binds_set_assist_key(m.get(), 1, 0);
    launcher_binds_set_assist_key(m.get(), 4, SDL_SCANCODE_Q);  // no [KeyMap] name
    EXPECT_EQ(m->settings.assist_keys[2], SDL_SCANCODE_Q);
    EXPECT_EQ(m->settings.assist_keys[1], 0);
    EXPECT_EQ(m->settings.assist_keys[4], 0);
    const std::string text = read_file(config);
    EXPECT_EQ(text, "# mine\n[Video]\nScale = 2\n\n[KeyMap]\nQuickSave = Ctrl+Shift+K\nQuickLoad = Alt+Shift+F5\n"
                    "Screenshot = None\nTurbo = Q\nSaveStateMenu = None\n");

    host_keymap_load_text(text);
    EXPECT_TRUE(host_keymap_match(kHkQuickSave, SDLK_k, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_FALSE(host_keymap_match(kHkQuickSave, SDLK_k, KMOD_LCTRL));
    EXPECT_TRUE(host_keymap_match(kHkQuickLoad, SDLK_F5, KMOD_LALT | KMOD_LSHIFT));
    EXPECT_TRUE(host_keymap_match(kHkTurbo, SDLK_q, 0));

    const std::string dump = Tamarind::test::configparser_dump(dir, config);
    if (dump.empty()) GTEST_SKIP() << "python3 configparser not available or refused the file";
    EXPECT_NE(dump.find("KeyMap|quicksave|Ctrl+Shift+K\n"), std::string::npos);
}

TEST_F(Binds, KeysPadsAndResetsOfOnePlayer) {
    auto m = load();
    launcher_binds_set_button_slot(m.get(), 2, 6, 1, SDL_SCANCODE_SPACE);
    EXPECT_STREQ(m->labels.alt_key[1][6], "Space");
    launcher_binds_set_button(m.get(), 6, 6, SDL_SCANCODE_SPACE);  // beyond the store's five
    EXPECT_STREQ(m->labels.key[5][6], "(unbound)");
    launcher_binds_set_button(m.get(), 9, 6, SDL_SCANCODE_SPACE);
    launcher_binds_set_button(m.get(), 1, 24, SDL_SCANCODE_SPACE);

    // A gamepad binding without a pad GUID is dropped.
    launcher_binds_set_pad_button(m.get(), 1, 6, 1, SDL_CONTROLLER_BUTTON_X, 0);
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 3, "Pad One", "0300aaaa");
    launcher_binds_set_pad_button(m.get(), 1, 6, 1, SDL_CONTROLLER_BUTTON_X, 0);
    EXPECT_STREQ(m->labels.pad[0][6], "x");
    launcher_binds_set_pad_button_slot(m.get(), 1, 7, 1, 1, SDL_CONTROLLER_BUTTON_Y, 0);  // one source per input
    char label[32];
    rui_psx_pad_binds_label(input.c_str(), "0300aaaa", 7, label, sizeof label);
    EXPECT_STREQ(label, "x");
    EXPECT_EQ(launcher_binds_psx_known_count(), 1);
    EXPECT_NE(read_file(input).find("0300aaaa = Pad One\n"), std::string::npos);

    // A gamepad player's reset restores its pad and leaves its keys; a
    // keyboard player's restores its keys and leaves every pad.
    launcher_binds_set_button(m.get(), 1, 6, SDL_SCANCODE_K);
    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->labels.pad[0][6], "a");
    EXPECT_STREQ(m->labels.key[0][6], "K");
    launcher_binds_set_pad_button(m.get(), 1, 6, 1, SDL_CONTROLLER_BUTTON_X, 0);
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->labels.key[0][6], "X");
    rui_psx_pad_binds_label(input.c_str(), "0300aaaa", 6, label, sizeof label);
    EXPECT_STREQ(label, "x");
}

// A key for a slot other than the primary (0) and the alternate (1)
// changes neither slot, nor keybinds.ini.
TEST_F(Binds, AKeyForAnUnknownSlotChangesNothing) {
    auto m = load();
    launcher_binds_set_button_slot(m.get(), 1, 6, 0, SDL_SCANCODE_K);
    launcher_binds_set_button_slot(m.get(), 1, 6, 1, SDL_SCANCODE_L);
    const std::string before = read_file(keybinds);
    for (const int slot : {2, 3, -1}) {
        launcher_binds_set_button_slot(m.get(), 1, 6, slot, SDL_SCANCODE_SPACE);
        EXPECT_STREQ(m->labels.key[0][6], "K") << "slot " << slot;
        EXPECT_STREQ(m->labels.alt_key[0][6], "L") << "slot " << slot;
        EXPECT_EQ(rui_psx_binds_get_slot(keybinds.c_str(), 0, 6, 0), SDL_SCANCODE_K) << "slot " << slot;
        EXPECT_EQ(read_file(keybinds), before) << "slot " << slot;
    }
}

TEST_F(Binds, TheLoadKeepsItsOwnCopyOfThePaths) {
    auto m = Tamarind::test::psx_model(g);
    std::string where = keybinds;
    launcher_binds_load(m.get(), config.c_str(), where.c_str());
    // The caller's text changes (or dies) after the load: the writes still
    // go to the file named at the load.
    std::fill(where.begin(), where.end(), 'x');
    launcher_binds_set_button(m.get(), 1, 6, SDL_SCANCODE_SPACE);
    EXPECT_NE(read_file(keybinds).find("Space"), std::string::npos);
    EXPECT_STREQ(launcher_binds_input_ini_path(), input.c_str());
}

TEST_F(Binds, SyncGivesPadsToGamepadPlayers) {
    auto m = load();
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, nullptr, nullptr);
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, nullptr, nullptr);
    m->settings.gamepad_guid[0][0] = m->settings.gamepad_guid[1][0] = '\0';
    const LauncherPad one[] = {pad(7, "Stick", "03001111")};
    launcher_binds_sync_psx_pad_sources(m.get(), one, 1);
    EXPECT_STREQ(m->settings.gamepad_guid[0], "03001111");
    EXPECT_STREQ(m->settings.gamepad_guid[1], "03001111");  // shared: the only pad
    EXPECT_EQ(m->player_pad_instance[1], 7);
    EXPECT_STREQ(m->pad_name[0], "Stick");

    // Unplugged: the GUID stays, the instance goes, the stored name shows.
    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    EXPECT_EQ(m->player_pad_instance[0], 0);
    EXPECT_STREQ(m->pad_name[0], "Stick");

    // No pads: the first remembered pad no one else claims.
    rui_psx_pad_binds_remember(input.c_str(), "0300222233334444", "Second", -1);
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, nullptr, nullptr);
    m->settings.gamepad_guid[1][0] = '\0';
    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    EXPECT_STREQ(m->settings.gamepad_guid[1], "0300222233334444");
    EXPECT_STREQ(m->pad_name[1], "Second");
    EXPECT_EQ(m->player_pad_instance[1], 0);

    // A custom name wins over the pad's own; "Gamepad" never replaces a name.
    launcher_binds_rename_psx_gamepad(m.get(), 2, "Mine\nTwo");
    EXPECT_STREQ(m->pad_name[1], "MineTwo");
    const LauncherPad two[] = {pad(7, "Stick", "03001111"), pad(9, "Gamepad", "0300222233334444")};
    launcher_binds_sync_psx_pad_sources(m.get(), two, 2);
    EXPECT_STREQ(m->pad_name[1], "MineTwo");
    EXPECT_EQ(m->player_pad_instance[1], 9);
    launcher_binds_rename_psx_gamepad(m.get(), 2, "");
    EXPECT_STREQ(m->pad_name[1], "MineTwo");

    EXPECT_EQ(launcher_pad_fallback_name("0123456789"), "Controller \xE2\x80\xA6" "23456789");
    EXPECT_EQ(launcher_pad_fallback_name("0123456"), "Controller 0123456");
    EXPECT_EQ(launcher_pad_fallback_name(""), "Controller");
}

TEST_F(Binds, ALaunchPutsEachGamepadPlayersPadInInputIniForTheRuntime) {
    auto m = load();
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, nullptr, nullptr);
    m->settings.gamepad_guid[0][0] = '\0';
    launcher_model_set_source(m.get(), 2, LAUNCHER_SRC_GAMEPAD, 5, "Later", "03005555");
    m->settings.deadzone[0] = 140;
    m->settings.deadzone[2] = 30;
    const LauncherPad pads[] = {pad(5, "Gamepad", "03005555"), pad(6, "Other", "03006666")};
    launcher_binds_prepare_psx_launch(m.get(), pads, 2);
    // Player 1 takes the first pad although player 3 holds it already.
    EXPECT_STREQ(m->settings.gamepad_guid[0], "03005555");
    EXPECT_STREQ(m->pad_name[0], "Gamepad");

    const std::string text = read_file(input);
    EXPECT_NE(text.find("03005555 = Gamepad\n"), std::string::npos);
    EXPECT_NE(text.find("[mapping.03005555]\ndeadzone  = 30\n"), std::string::npos);  // the last player's
    load_input_config_text(text);
    EXPECT_EQ(controller_maps_by_guid.count("03005555"), 1u);
    EXPECT_EQ(controller_maps_by_guid.count("03006666"), 0u);

    // Deleting a pad two players use makes both keyboard players.
    launcher_binds_delete_psx_gamepad(m.get(), 1);
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(m->settings.input_source[2], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(read_file(input).find("[mapping.03005555]"), std::string::npos);
}

TEST_F(Binds, LightGunSwitchesKeepTheKeyboardSections) {
    auto m = load();
    launcher_binds_set_button(m.get(), 1, 6, SDL_SCANCODE_D);
    launcher_binds_set_zapper(false, true);
    const std::string text = read_file(keybinds);
    EXPECT_NE(text.find("[zapper]\nmouse = false\ncrosshair = true\n"), std::string::npos);
    EXPECT_NE(text.find("cross     = D\n"), std::string::npos);
    // The next keyboard write keeps the switches.
    launcher_binds_set_button(m.get(), 1, 7, SDL_SCANCODE_F);
    EXPECT_NE(read_file(keybinds).find("[zapper]\nmouse = false\ncrosshair = true\n"), std::string::npos);
    EXPECT_EQ(launcher_binds_kb_profiles_supported(m.get(), 1), 0);
    EXPECT_EQ(launcher_binds_kb_profile_save_as(m.get(), 1, "x", 0), KBP_FAILED);
}

}  // namespace
