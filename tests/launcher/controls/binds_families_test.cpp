// The binding facade on the other console families: each family's reads and
// writes reach its own store and file, the labels follow, and what a family
// does not have changes nothing. Files are read back the way the family's
// runner or python3's configparser reads them.
#include "launcher/controls/binds.h"

#include "launcher/controls/family_pad_binds.h"
#include "launcher/controls/input.h"
#include "launcher/controls/snes_gamepad_map.h"

#include "tests/launcher/controls/family_model_fixture.h"
#include "tests/launcher/controls/ini_readback.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Tamarind::test::connected_pad;

class FamilyBinds : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }
    static void forget() { Tamarind::test::forget_family_stores(); }
    // A model of the family named, loaded with the folder's config.ini and
    // the bindings file given (empty: the family's default name).
    std::unique_ptr<LauncherModel> load(const char* platform, const std::string& bindings = {}) {
        return Tamarind::test::family_model(g, s, platform, config.c_str(), bindings.empty() ? nullptr : bindings.c_str());
    }
    static void gamepad(LauncherModel* m, int seat, const char* guid, const char* name = "Pad") {
        m->settings.input_source[seat] = LAUNCHER_SRC_GAMEPAD;
        std::snprintf(m->settings.gamepad_guid[seat], sizeof m->settings.gamepad_guid[seat], "%s", guid);
        std::snprintf(m->pad_name[seat], sizeof m->pad_name[seat], "%s", name);
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};  // the generic store keeps keybinds.ini in the working folder
    const std::string config = (dir / "config.ini").string();
    RecompLauncherCGameInfo g{};
    RecompLauncherCSettings s{};
};

TEST_F(FamilyBinds, SnesPadLabelsFollowTheGamepadMapInConfigIni) {
    write_file(dir / "config.ini", "[KeyMap]\nReset = Ctrl+R\n[GamepadMap]\nControls = DpadDown, DpadUp\n");
    auto m = load("SUPER NINTENDO");
    EXPECT_STREQ(m->labels.pad[0][0], "D-Pad Down");
    EXPECT_STREQ(m->labels.pad[0][1], "D-Pad Up");
    EXPECT_STREQ(m->labels.pad[0][4], "B");  // A is entry 6, SDL's east button by default
    EXPECT_STREQ(m->labels.pad[0][10], "Start");
    EXPECT_STREQ(m->labels.pad[1][0], "D-Pad Up");

    launcher_binds_set_pad_button(m.get(), 1, 4, 1, 2, 0);  // A on SDL's west button
    launcher_binds_set_pad_button(m.get(), 1, 8, 2, 4, 1);  // L on the left trigger
    launcher_binds_set_pad_button(m.get(), 1, 9, 2, 5, -1);  // a trigger's negative side binds nothing
    launcher_binds_set_pad_button(m.get(), 2, 11, 0, 0, 0);  // Select unbound
    launcher_binds_set_pad_button(m.get(), 1, 12, 1, 0, 0);  // no such button
    EXPECT_STREQ(m->labels.pad[0][4], "X");
    EXPECT_STREQ(m->labels.pad[0][8], "L2");
    EXPECT_STREQ(m->labels.pad[0][9], "R1");
    EXPECT_STREQ(m->labels.pad[1][11], "(unbound)");
    const std::string text = read_file(dir / "config.ini");
    EXPECT_TRUE(has(text, "Reset = Ctrl+R\n")) << text;
    EXPECT_TRUE(has(text, "Controls = DpadDown, DpadUp, DpadLeft, DpadRight, Back, Start, X, A, Y, X, L2, Rb\n"))
        << text;
    EXPECT_TRUE(has(text, "ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, , Start,")) << text;
    const std::string dump = Tamarind::test::configparser_dump(dir, dir / "config.ini");
    if (Tamarind::test::have_tool("python3")) {
        EXPECT_TRUE(has(dump, "GamepadMap|controlsp2|DpadUp,")) << dump;
    }

    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->labels.pad[0][0], "D-Pad Up");
    EXPECT_EQ(launcher_snes_map_join(launcher_snes_map_read(config.c_str(), 1)),
              "DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb");
    EXPECT_STREQ(m->labels.pad[1][11], "(unbound)");  // another player's map stays
}

TEST_F(FamilyBinds, SnesPadProfilesKeepOneLineEachAndApplyBack) {
    auto m = load("SUPER NINTENDO");
    launcher_binds_save_snes_gamepad(m.get(), 1);  // no GUID: nothing
    EXPECT_EQ(read_file(dir / "config.ini").find("Controller."), std::string::npos);
    gamepad(m.get(), 0, "0300beef", "8BitDo SN30");
    m->settings.deadzone[0] = 140;
    launcher_binds_set_pad_button(m.get(), 1, 5, 1, 3, 0);  // B on north
    launcher_binds_save_snes_gamepad(m.get(), 1);
    launcher_binds_rename_snes_gamepad(m.get(), 1, "Living\nRoom\r Pad\x07");
    EXPECT_STREQ(m->pad_name[0], "LivingRoom Pad");
    std::string text = read_file(dir / "config.ini");
    EXPECT_TRUE(has(text, "[Controller.0300beef]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, Y,"))
        << text;
    EXPECT_TRUE(has(text, "Deadzone = 100\nName = LivingRoom Pad\nNameCustom = 1\n")) << text;
    EXPECT_EQ(launcher_binds_snes_profile_exists(m.get(), 1), 1);

    // Player 2 takes the same pad: its map and name come from the profile.
    gamepad(m.get(), 1, "0300beef", "");
    launcher_binds_apply_snes_pad_profile(m.get(), 1);
    EXPECT_STREQ(m->pad_name[1], "LivingRoom Pad");
    EXPECT_EQ(m->settings.deadzone[1], 100);
    EXPECT_STREQ(m->labels.pad[1][5], "Y");

    launcher_binds_delete_snes_gamepad(m.get(), 1);
    text = read_file(dir / "config.ini");
    EXPECT_TRUE(has(text, "[Controller.0300beef]\nControls = \nDeadzone = \nName = \nNameCustom = 0\n")) << text;
    EXPECT_EQ(launcher_binds_snes_profile_exists(m.get(), 1), 0);
    launcher_binds_apply_snes_pad_profile(m.get(), 0);
    EXPECT_EQ(m->settings.deadzone[0], 10);  // an empty dead zone reads as the default
    if (Tamarind::test::have_tool("python3")) {
        EXPECT_TRUE(has(Tamarind::test::configparser_dump(dir, dir / "config.ini"), "Controller.0300beef|namecustom|0"));
    }
}

TEST_F(FamilyBinds, SnesPadsStayWithTheirPlayersAndFreePadsAreHandedOut) {
    write_file(dir / "config.ini", "[Controller.0300aa]\nName = Left Pad\nControls = A, B\n");
    auto m = load("SUPER NINTENDO");
    gamepad(m.get(), 0, "0300bb", "Old");
    m->settings.pad_slot[0] = 8;  // instance 7
    gamepad(m.get(), 1, "", "");
    gamepad(m.get(), 2, "0300cc", "Gone");
    m->settings.pad_slot[2] = 3;
    const LauncherPad pads[] = {connected_pad(7, "Right Pad", "0300bb"), connected_pad(4, "Some Pad", "0300aa"), connected_pad(9, "No GUID", "")};
    launcher_binds_hydrate_snes_pad_names(m.get(), pads, 3);
    EXPECT_EQ(m->settings.pad_slot[0], 8);
    EXPECT_STREQ(m->pad_name[0], "Right Pad");
    // The free pad with a GUID, with its stored profile.
    EXPECT_STREQ(m->settings.gamepad_guid[1], "0300aa");
    EXPECT_EQ(m->settings.pad_slot[1], 5);
    EXPECT_STREQ(m->pad_name[1], "Left Pad");
    EXPECT_STREQ(m->labels.pad[1][0], "A");
    // A player whose pad is not connected keeps its GUID without a pad.
    EXPECT_STREQ(m->settings.gamepad_guid[2], "0300cc");
    EXPECT_EQ(m->settings.pad_slot[2], 0);

    // Off SUPER NINTENDO nothing moves.
    auto other = load("GAME BOY ADVANCE");
    gamepad(other.get(), 0, "", "");
    launcher_binds_hydrate_snes_pad_names(other.get(), pads, 3);
    EXPECT_STREQ(other->settings.gamepad_guid[0], "");
}

TEST_F(FamilyBinds, GbaPadTakesTwoSourcesPerButtonInInputIni) {
    const std::string bindings = (dir / "gba" / "keybinds.ini").string();
    std::filesystem::create_directories(dir / "gba");
    auto m = load("GAME BOY ADVANCE", bindings);
    EXPECT_STREQ(m->labels.pad[0][4], "a");
    EXPECT_STREQ(m->labels.alt_pad[0][4], "(unbound)");
    launcher_binds_set_pad_button_slot(m.get(), 1, 4, 1, 1, 3, 0);  // no GUID: dropped
    EXPECT_FALSE(has(read_file(dir / "gba" / "input.ini"), "[mapping."));
    gamepad(m.get(), 0, "0300gba");
    launcher_binds_set_pad_button_slot(m.get(), 1, 4, 1, 1, 3, 0);  // A's second source: north
    launcher_binds_set_pad_button(m.get(), 1, 9, 2, 0, -1);         // Select on the stick's left
    launcher_binds_set_pad_button_slot(m.get(), 1, 10, 0, 1, 0, 0);  // past the ten buttons
    launcher_binds_set_pad_button_slot(m.get(), 2, 0, 0, 1, 0, 0);   // player 2 has no pad mapping
    EXPECT_STREQ(m->labels.alt_pad[0][4], "y");
    EXPECT_STREQ(m->labels.pad[0][9], "leftx-");
    EXPECT_STREQ(m->labels.pad[0][4], "a");
    const std::string text = read_file(dir / "gba" / "input.ini");
    EXPECT_TRUE(has(text, "[mapping.0300gba]")) << text;
    EXPECT_TRUE(has(text, "a_alt")) << text;
    EXPECT_EQ(rui_pad_binds_deadzone(&kRuiGbaPadSpec, (dir / "gba" / "input.ini").string().c_str(), "0300gba"), 20);

    launcher_binds_reset_player(m.get(), 1);
    EXPECT_STREQ(m->labels.alt_pad[0][4], "(unbound)");
    EXPECT_STREQ(m->labels.pad[0][9], "back");
}

TEST_F(FamilyBinds, GenericFamiliesBindKeysThroughTheirIndexTables) {
    auto m = load("3DO");
    EXPECT_STREQ(m->labels.key[0][0], "Up");  // Up is the generic store's button 8
    EXPECT_STREQ(m->labels.key[0][4], "X");   // A is its button 0
    launcher_binds_set_button(m.get(), 3, 7, SDL_SCANCODE_K);   // the 3DO's 8th button is the store's L (4)
    launcher_binds_set_button(m.get(), 1, 11, SDL_SCANCODE_J);  // the 3DO has eleven
    EXPECT_STREQ(m->labels.key[2][7], "K");
    EXPECT_EQ(tamui_keybinds_get_button(3, 4), SDL_SCANCODE_K);
    EXPECT_EQ(tamui_keybinds_get_button(1, 7), tamui_keybinds_default_button(1, 7));
    const std::string text = read_file(dir / "keybinds.ini");
    EXPECT_TRUE(has(text, "[player3]")) << text;
    EXPECT_TRUE(has(text, "= K")) << text;
    launcher_binds_reset_player(m.get(), 3);
    EXPECT_STREQ(m->labels.key[2][7], "(unbound)");
    EXPECT_FALSE(has(read_file(dir / "keybinds.ini"), "= K"));
}

TEST_F(FamilyBinds, N64KeysAndPadReachInputCfgAndInputIni) {
    auto m = load("NINTENDO 64");
    EXPECT_STREQ(m->labels.key[0][0], "X");
    EXPECT_STREQ(m->labels.key[3][0], "X");  // one keyboard device for every player
    EXPECT_STREQ(m->labels.pad[0][2], "lefttrigger+");
    launcher_binds_set_button(m.get(), 2, 0, SDL_SCANCODE_A);
    EXPECT_STREQ(m->labels.key[0][0], "A");
    launcher_binds_set_button(m.get(), 1, 1, 0);  // unbinding clears the slot, which stays cleared
    EXPECT_STREQ(m->labels.key[0][1], "\xE2\x80\x94");
    std::string cfg = read_file(dir / "input.cfg");
    EXPECT_TRUE(has(cfg, "kb.A.0=key:4\n")) << cfg;
    EXPECT_TRUE(has(cfg, "kb.B.0=none\n")) << cfg;

    launcher_binds_set_pad_button(m.get(), 1, 0, 1, 3, 0);  // no GUID: nothing
    gamepad(m.get(), 0, "0300n64", "Retro Pad");
    launcher_binds_set_pad_button(m.get(), 1, 0, 1, 3, 0);
    launcher_binds_set_pad_button(m.get(), 1, 15, 2, 1, -1);
    EXPECT_STREQ(m->labels.pad[0][0], "y");
    cfg = read_file(dir / "input.cfg");
    EXPECT_TRUE(has(cfg, "pad.A.0=button:3\n")) << cfg;
    EXPECT_TRUE(has(cfg, "pad.STICK_DOWN.0=axis-:1\n")) << cfg;
    const std::string ini = read_file(dir / "input.ini");
    EXPECT_TRUE(has(ini, "[gamepads]\n0300n64 = Retro Pad\n")) << ini;

    launcher_binds_set_field(m.get(), 1, 3, 1, 1, SDL_SCANCODE_SPACE);  // a key always goes to the keyboard
    EXPECT_TRUE(has(read_file(dir / "input.cfg"), "kb.START.1=key:44\n"));
    launcher_binds_set_field(m.get(), 1, 3, 1, 5, 7);  // a gamepad player's joystick button
    EXPECT_TRUE(has(read_file(dir / "input.cfg"), "pad.START.1=joybtn:7\n"));

    launcher_binds_reset_player(m.get(), 1);  // the gamepad player: pad side only
    cfg = read_file(dir / "input.cfg");
    EXPECT_TRUE(has(cfg, "kb.A.0=key:4\n")) << cfg;
    EXPECT_TRUE(has(cfg, "pad.A.0=button:0\n")) << cfg;
    EXPECT_STREQ(m->labels.pad[0][0], "a");
    launcher_binds_reset_player(m.get(), 2);
    EXPECT_STREQ(m->labels.key[0][0], "X");
}

TEST_F(FamilyBinds, NesKeysCameraAndLightGunFollowTheHostTablesSwitch) {
    auto m = load("NINTENDO ENTERTAINMENT SYSTEM");
    const std::string text = read_file(dir / "keybinds.ini");
    EXPECT_EQ(text.find("# NES Controller Keybinds"), 0u) << text;
    EXPECT_TRUE(m->zapper_mouse && m->zapper_crosshair);
    EXPECT_STREQ(m->labels.key[1][0], "W");
    EXPECT_STREQ(m->labels.key[5][0], "(unbound)");
    EXPECT_STREQ(m->labels.camera[11], "Keypad 0");
    launcher_binds_set_button(m.get(), 4, 6, SDL_SCANCODE_T);
    launcher_binds_set_camera(m.get(), 0, SDL_SCANCODE_I);
    EXPECT_STREQ(m->labels.key[3][6], "T");
    EXPECT_STREQ(m->labels.camera[0], "I");
    launcher_binds_set_zapper(false, true);
    const std::string edited = read_file(dir / "keybinds.ini");
    EXPECT_TRUE(has(edited, "[player4]\nstart = T\n")) << edited;
    EXPECT_TRUE(has(edited, "look_up = I\n")) << edited;
    EXPECT_TRUE(has(edited, "mouse = false\n")) << edited;
    launcher_binds_reset_camera(m.get());
    EXPECT_STREQ(m->labels.camera[0], "Keypad 8");
    launcher_binds_reset_player(m.get(), 4);
    EXPECT_STREQ(m->labels.key[3][6], "(unbound)");
    rui_nes_binds_forget();

    // With the host's own tables: the switches come from its settings and
    // neither keys nor camera are touched.
    std::filesystem::remove(dir / "keybinds.ini");
    g.bindings_in_settings = 1;
    s.zapper_mouse = -1;
    auto hosted = load("NINTENDO ENTERTAINMENT SYSTEM");
    EXPECT_FALSE(hosted->zapper_mouse);
    EXPECT_TRUE(hosted->zapper_crosshair);
    launcher_binds_set_camera(hosted.get(), 0, SDL_SCANCODE_I);
    EXPECT_STREQ(hosted->labels.camera[0], "");
    EXPECT_STREQ(hosted->labels.key[0][0], "");
    EXPECT_FALSE(std::filesystem::exists(dir / "keybinds.ini"));
}

TEST_F(FamilyBinds, GenesisAndGameBoyKeepTheirPlayerLimits) {
    auto m = load("SEGA GENESIS");
    EXPECT_STREQ(m->labels.pad[0][4], SDL_GameControllerGetStringForButton(SDL_CONTROLLER_BUTTON_B));
    launcher_binds_set_button(m.get(), 2, 4, SDL_SCANCODE_Q);
    launcher_binds_set_button(m.get(), 3, 4, SDL_SCANCODE_Q);  // players 1 and 2 only
    launcher_binds_set_pad_button(m.get(), 1, 11, 2, 1, -1);
    launcher_binds_set_pad_button(m.get(), 1, 10, 1, 99, 0);  // a button SDL cannot name
    EXPECT_STREQ(m->labels.key[1][4], "Q");
    EXPECT_STREQ(m->labels.key[2][4], "(unbound)");
    EXPECT_STREQ(m->labels.pad[0][11], "lefty-");
    EXPECT_STREQ(m->labels.pad[0][10], "(unbound)");
    const std::string text = read_file(dir / "settings.ini");
    EXPECT_TRUE(has(text, "[input.p2]")) << text;
    EXPECT_TRUE(has(text, "key.A = 20\n")) << text;
    EXPECT_TRUE(has(text, "pad.Mode = axis:1:-\n")) << text;
    EXPECT_FALSE(has(text, "[input.p3]")) << text;
    launcher_binds_reset_player(m.get(), 2);
    EXPECT_STREQ(m->labels.key[1][4], "N");
    forget();

    auto gb = load("GAME BOY");
    EXPECT_STREQ(gb->labels.alt_key[0][0], "W");
    launcher_binds_set_button_slot(gb.get(), 1, 6, 1, SDL_SCANCODE_UP);  // takes up's primary away
    launcher_binds_set_button(gb.get(), 2, 0, SDL_SCANCODE_Q);           // one player only
    EXPECT_STREQ(gb->labels.alt_key[0][6], "Up");
    EXPECT_STREQ(gb->labels.key[0][0], "(unbound)");
    EXPECT_TRUE(has(read_file(dir / "runtime_prefs.ini"), "keyboard.start.1=key:82\n"));
    EXPECT_FALSE(has(read_file(dir / "runtime_prefs.ini"), "=key:20\n"));
    launcher_binds_reset_player(gb.get(), 1);
    EXPECT_STREQ(gb->labels.key[0][0], "Up");
}

// The Game Boy cards say Backspace unbinds, and the capture sends that clear
// as an empty field: it empties the slot it was captured for, and only that.
TEST_F(FamilyBinds, AClearedGameBoyFieldUnbindsItsSlot) {
    auto gb = load("GAME BOY");
    ASSERT_STREQ(gb->labels.key[0][0], "Up");
    ASSERT_STREQ(gb->labels.alt_key[0][0], "W");
    launcher_binds_set_field(gb.get(), 1, 0, 1, 0, -1);
    EXPECT_STREQ(gb->labels.alt_key[0][0], "(unbound)");
    EXPECT_STREQ(gb->labels.key[0][0], "Up");
    EXPECT_TRUE(has(read_file(dir / "runtime_prefs.ini"), "keyboard.up.0=key:82\n"));
    EXPECT_FALSE(has(read_file(dir / "runtime_prefs.ini"), "keyboard.up.1=key:26\n"));
    launcher_binds_set_field(gb.get(), 1, 0, 0, 1, SDL_SCANCODE_Q);  // a field with a value is no clear
    EXPECT_STREQ(gb->labels.key[0][0], "Up");
    launcher_binds_set_field(gb.get(), 2, 0, 0, 0, -1);  // one player only
    EXPECT_STREQ(gb->labels.key[0][0], "Up");
}

}  // namespace
