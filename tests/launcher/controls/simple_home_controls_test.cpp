// The simple home's Controls page: the default mapping read as pad labels,
// the key columns of the BUTTONS table, the players' status lines, giving a
// pad to another player, and the key test's hold on key events.
#include "launcher/ui/simple_home.h"
#include "launcher/controls/simple_home_controls.h"

#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "launcher/controls/binds.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/input.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace {

using Tamarind::test::TempDir;

class Controls : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_text_dump_on = true;
        g_pad_count = 0;
        simple_home::g = simple_home::State{};
        game_.player_count = 2;
        model_ = Tamarind::test::psx_model(game_);
        launcher_binds_load(model_.get(), config_.c_str(), keybinds_.c_str());
    }
    void TearDown() override {
        g_pad_count = 0;
        g_th = nullptr;
        g_text_dump_on = false;
        simple_home::g = simple_home::State{};
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        controller_map_reset();
        host_keymap_reset();
        ImGuiFrame::TearDown();
    }
    void keys(int b, const char* primary, const char* alt = "") {
        std::snprintf(model_->labels.key[0][b], 32, "%s", primary);
        std::snprintf(model_->labels.alt_key[0][b], 32, "%s", alt);
    }
    std::string page_text() {
        std::string text;
        for (int f = 0; f < 2; ++f) {
            begin();
            ImGui::LogToBuffer();
            simple_home::draw_controls(model_.get(), theme_);
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            end();
        }
        return text;
    }
    static bool has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }
    LauncherPad pad(uint32_t id, const char* name, const char* guid) {
        LauncherPad p{};
        p.instance_id = id;
        std::snprintf(p.name, sizeof p.name, "%s", name);
        std::snprintf(p.guid, sizeof p.guid, "%s", guid);
        return p;
    }

    TempDir dir_;
    const std::string config_ = (dir_ / "config.ini").string();  // the facade keeps both pointers
    const std::string keybinds_ = (dir_ / "keybinds.ini").string();
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(Controls, TheDefaultMappingReadsAsPadInputs) {
    auto tokens = [](int button) {
        std::string out;
        for (const simple_home::PadSource* s : simple_home::sources_of("", button)) out += std::string(s->token) + ";";
        return out;
    };
    EXPECT_EQ(tokens(6), "a;");         // Cross
    EXPECT_EQ(tokens(0), "dpup;");      // Up
    EXPECT_EQ(tokens(9), "lefttrigger;");  // L2
    EXPECT_EQ(tokens(16), "lefty-;");   // L-Stick Up
    EXPECT_EQ(simple_home::sources_of("", 6)[0]->nintendo, std::string("B"));
}

TEST_F(Controls, KeyColumnsGroupTheDirectionsAndJoinTheSlots) {
    struct Case {
        const char* up;
        const char* down;
        const char* left;
        const char* right;
        const char* want;
    } cases[] = {
        {"Up", "Down", "Left", "Right", "Arrow keys"},
        {"W", "S", "A", "D", "W S A D"},
        {"Keypad 8", "Keypad 2", "Keypad 4", "Keypad 6", "Keypad 8 2 4 6"},
        {"W", "S", "A", "None", "-"},  // three directions: no group
        {"W", "(unbound)", "A", "D", "-"},
    };
    for (const Case& c : cases) {
        keys(0, c.up), keys(1, c.down), keys(2, c.left), keys(3, c.right);
        EXPECT_EQ(simple_home::key_cell_text(model_.get(), 0, -1), c.want) << c.want;
    }
    keys(0, "W", "Up"), keys(1, "S", "Down"), keys(2, "A", "Left"), keys(3, "D", "Right");
    EXPECT_EQ(simple_home::key_cell_text(model_.get(), 0, -1), "W S A D or Arrow keys");
    keys(6, "X", "Space");
    EXPECT_EQ(simple_home::key_cell_text(model_.get(), 0, 6), "X or Space");
    keys(6, "-", "Space");
    EXPECT_EQ(simple_home::key_cell_text(model_.get(), 0, 6), "Space");
    keys(6, "None", "");
    EXPECT_EQ(simple_home::key_cell_text(model_.get(), 0, 6), "-");
}

TEST_F(Controls, SeatStatusLines) {
    struct Case {
        int kind;
        bool connected, keys;
        const char* text;
        bool warn;
    } cases[] = {
        {0, false, false, "off: choose a device to let this player join", false},
        {1, false, true, "keyboard keys as listed above", false},
        {1, false, false, "no keys set for this player: use Change bindings", true},
        {2, true, true, "controller, and this player's keys also work", false},
        {2, true, false, "controller", false},
        {2, false, true, "controller not connected now; this player's keys work", true},
        {2, false, false, "controller not connected now", true},
        {4, false, false, "controller not connected now", false},
    };
    for (const Case& c : cases) {
        bool warn = !c.warn;
        EXPECT_STREQ(simple_home::seat_status(c.kind, c.connected, c.keys, &warn), c.text);
        EXPECT_EQ(warn, c.warn) << c.text;
    }
}

TEST_F(Controls, GivingAPadToPlayerTwoLeavesPlayerOneTheKeyboardOnlyWithACrossKey) {
    const LauncherPad p = pad(5, "Pad", "0300aaaa");
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 5, p.name, p.guid);
    ASSERT_EQ(simple_home::pad_owner(model_.get(), p), 0);
    simple_home::give_pad(model_.get(), p, 1);
    EXPECT_EQ(simple_home::pad_owner(model_.get(), p), 1);
    EXPECT_EQ(model_->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);  // player 1 has X on Cross
    // Without a key on Cross the previous player is switched off.
    rui_psx_binds_set_slot(launcher_binds_keybinds_path(), 1, 6, 0, 0);
    simple_home::give_pad(model_.get(), p, 0);
    EXPECT_EQ(model_->settings.input_source[1], LAUNCHER_SRC_NONE);
    EXPECT_EQ(simple_home::pad_owner(model_.get(), p), 0);
}

// A player's pad name comes from the device: one holding "##" is shown whole
// as that player's choice in the PLAYERS card.
TEST_F(Controls, APlayersPadNameHoldingTwoHashesIsShownWholeAsItsChoice) {
    g_pads[0] = pad(5, "Pad##B", "0300aaaa");
    g_pad_count = 1;
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 5, "Pad##B", "0300aaaa");
    const std::string text = page_text();
    EXPECT_TRUE(has(text, "{ Pad##B }")) << text;
}

// A host that fixes each player's device lets no pad change hands here.
TEST_F(Controls, FixedPlayersKeepTheirPads) {
    const LauncherPad p = pad(5, "Pad", "0300aaaa");
    launcher_model_set_source(model_.get(), 0, LAUNCHER_SRC_GAMEPAD, 5, p.name, p.guid);
    model_->players_fixed = true;
    simple_home::give_pad(model_.get(), p, 1);
    EXPECT_EQ(simple_home::pad_owner(model_.get(), p), 0);
    EXPECT_NE(model_->settings.input_source[1], LAUNCHER_SRC_GAMEPAD);
}

// The BUTTONS table's first heading is the host's name for the game's own
// buttons.
TEST_F(Controls, TheFirstColumnIsNamedByTheHost) {
    RecompLauncherCSimpleHome home{};
    model_->simple_home = &home;
    EXPECT_STREQ(simple_home::buttons_column_name(model_.get()), "PlayStation");
    home.game_button_label = "Game button";
    EXPECT_STREQ(simple_home::buttons_column_name(model_.get()), "Game button");
    EXPECT_TRUE(has(page_text(), "Game button")) << page_text();
    model_->simple_home = nullptr;
}

TEST_F(Controls, TheKeyTestHoldsKeyEventsAndEscapeEndsIt) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = SDL_SCANCODE_X;
    EXPECT_FALSE(simple_home::controls_take_key_event(down));  // no test: the interface gets it
    EXPECT_TRUE(simple_home::g.key_state[SDL_SCANCODE_X]);
    simple_home::g.key_test_active = true;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    EXPECT_TRUE(simple_home::controls_take_key_event(up));
    EXPECT_FALSE(simple_home::g.key_state[SDL_SCANCODE_X]);
    SDL_Event esc = down;
    esc.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    EXPECT_TRUE(simple_home::controls_take_key_event(esc));
    EXPECT_FALSE(simple_home::g.key_test_active);
    SDL_Event bad = down;
    bad.key.keysym.scancode = static_cast<SDL_Scancode>(600);  // outside the table: ignored
    EXPECT_FALSE(simple_home::controls_take_key_event(bad));
}

TEST_F(Controls, AHeldKeyLightsItsButtonAndNamesTheKeyboard) {
    rui_psx_binds_set_slot(launcher_binds_keybinds_path(), 1, 6, 0, SDL_SCANCODE_M);  // player 2 off X
    simple_home::g.key_test_active = true;
    simple_home::g.key_state[SDL_SCANCODE_X] = true;  // player 1's Cross
    const std::string text = page_text();
    EXPECT_TRUE(has(text, "TESTING: press keys and buttons (menu keys are off). Ends after 8 s"));
    EXPECT_EQ(simple_home::g.key_test_last_source, "Keyboard (Player 1 keys)");
    EXPECT_TRUE(has(text, "Last input from: Keyboard (Player 1 keys)"));
    // Eight seconds without input end it.
    simple_home::g.key_state[SDL_SCANCODE_X] = false;
    simple_home::g.key_test_last_input = ImGui::GetTime() - 8.5;
    page_text();
    EXPECT_FALSE(simple_home::g.key_test_active);
}

// The running test shows the whole seconds left, starts again from 8 at a
// press, and its buttons stop it, start it and lead to the bindings.
TEST_F(Controls, TheTestBarCountsDownAndItsButtonsDoWhatTheySay) {
    auto shown_after = [&](double elapsed) {
        simple_home::g.key_test_active = true;
        simple_home::g.key_test_last_input = ImGui::GetTime() - elapsed;
        return page_text();
    };
    EXPECT_TRUE(has(shown_after(0.5), "Ends after 8 s")) << shown_after(0.5);
    EXPECT_TRUE(has(shown_after(3.2), "Ends after 5 s")) << shown_after(3.2);
    EXPECT_TRUE(has(shown_after(7.5), "Ends after 1 s")) << shown_after(7.5);
    simple_home::g.key_state[SDL_SCANCODE_X] = true;  // player 1's Cross, held
    EXPECT_TRUE(has(shown_after(5.0), "Ends after 8 s")) << "a press starts the count again";
    simple_home::g.key_state[SDL_SCANCODE_X] = false;

    auto press = [&](const char* button) {
        page_text();
        ImGuiWindow* w = ImGui::FindWindowByName("test");
        ASSERT_NE(w, nullptr);
        ImGui::ActivateItem(w->GetID(button));
        page_text();
    };
    simple_home::g.key_test_last_input = ImGui::GetTime();
    press("Stop test");
    EXPECT_FALSE(simple_home::g.key_test_active);
    simple_home::g.key_test_last_source = "Test Pad";
    press("Test my controls");
    EXPECT_TRUE(simple_home::g.key_test_active);
    EXPECT_EQ(simple_home::g.key_test_last_source, "");
    EXPECT_TRUE(has(page_text(), "Last input from: -"));
    simple_home::g.key_test_active = false;
    model_->current_player = 3;
    press("Change bindings...");
    EXPECT_TRUE(simple_home::g.controls_return);
    EXPECT_EQ(model_->view, 2);
    EXPECT_EQ(model_->current_player, 0) << "the Controller view opens on player 1";
}

// The host's texts: the note above the test bar, the in-game column (the
// D-pad row reads the Up text), the lines on play, and the closing note that
// a standalone home words for pads with printed symbols.
TEST_F(Controls, TheHostsTextsFillTheirPlaces) {
    std::string text = page_text();
    EXPECT_FALSE(has(text, "In the game")) << text;
    EXPECT_FALSE(has(text, "WHILE YOU PLAY")) << text;
    EXPECT_TRUE(has(text, "A PlayStation pad matches its own symbols.")) << text;
    static const char* const in_game[16] = {"Walk", "Walk down", "Walk left", "Walk right", "Taunt", "Jump",
                                            "Punch", "Kick"};
    static const char* const lines[] = {"F7 opens the save states menu.", nullptr, "Tab fast-forwards while held."};
    RecompLauncherCSimpleHome home{};
    home.controls_note = "Two players share one keyboard.";
    home.actions = in_game;
    home.action_count = 16;
    home.help_lines = lines;
    home.help_count = 3;
    home.standalone = 1;
    model_->simple_home = &home;
    const char* const folder = model_->profiles_folder;
    model_->profiles_folder = "/saves";  // a simple home needs its profiles folder
    text = page_text();
    model_->simple_home = nullptr;
    model_->profiles_folder = folder;
    EXPECT_TRUE(has(text, "Two players share one keyboard.")) << text;
    EXPECT_LT(text.find("Two players share one keyboard."), text.find("Test my controls")) << text;
    EXPECT_TRUE(has(text, "In the game")) << text;
    EXPECT_TRUE(has(text, "Walk")) << text;
    EXPECT_FALSE(has(text, "Walk down")) << "the D-pad row is one row, read from Up";
    EXPECT_TRUE(has(text, "Punch")) << text;
    EXPECT_LT(text.find("Punch"), text.find("Jump")) << "Cross comes before Circle";
    EXPECT_TRUE(has(text, "WHILE YOU PLAY")) << text;
    EXPECT_TRUE(has(text, "F7 opens the save states menu.")) << text;
    EXPECT_TRUE(has(text, "Tab fast-forwards while held.")) << text;
    EXPECT_TRUE(has(text, "A pad that has the four symbols printed on it matches them as they are.")) << text;
}

TEST_F(Controls, WithoutPadsTheCardShowsTheNoteAndGamepadPlayersAreNotConnected) {
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "0300aaaa");
    const std::string text = page_text();
    EXPECT_TRUE(has(text, "CONTROLLERS FOUND"));
    EXPECT_TRUE(has(text, "No controller found."));
    EXPECT_TRUE(has(text, "controller not connected now; this player's keys work")) << text;
    EXPECT_TRUE(has(text, "Arrow keys"));
    EXPECT_TRUE(has(text, "Test my controls"));
}

// A pad the system sees: a virtual SDL gamepad, its axes set by the test.
class ControlsWithPad : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = 26;
        d.name = "Test Pad";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        ASSERT_EQ(launcher_input_poll(g_pads, LAUNCHER_MAX_PADS, false), 1);
        g_pad_count = 1;
    }
    void TearDown() override {
        g_pad_count = 0;
        launcher_input_shutdown();
        if (joystick_) SDL_JoystickClose(joystick_);
        SDL_Quit();
        Controls::TearDown();
    }
    void axis(int a, int raw) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(raw));
        SDL_GameControllerUpdate();
    }
    // The raw value at which the gamepad axis reads at least want (the
    // triggers are scaled from the joystick's full range).
    int raw_for(int a, int want) {
        int lo = -32768, hi = 32767;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            axis(a, mid);
            if (launcher_input_gamepad_axis(g_pads[0].instance_id, a) >= want) hi = mid;
            else lo = mid + 1;
        }
        axis(a, lo);
        return lo;
    }

    SDL_Joystick* joystick_ = nullptr;
};

// A stick or trigger counts past 16000 only; the left stick pushed up
// presses Up, which lights the pad's row and names the pad as the input.
TEST_F(ControlsWithPad, AnAxisPressesPastSixteenThousandAndTheLeftStickIsTheDpad) {
    const LauncherPad& p = g_pads[0];
    constexpr int kUp = 0, kL2 = 9, kLeftY = 1, kLeftTrigger = 4;
    axis(kLeftY, -16000);
    EXPECT_FALSE(simple_home::pad_button_down(p, kUp));
    std::string text = page_text();
    EXPECT_TRUE(has(text, "press a button...")) << text;
    EXPECT_EQ(simple_home::g.key_test_last_source, "");
    axis(kLeftY, -16001);
    EXPECT_FALSE(simple_home::pad_button_down(p, kUp)) << "the D-pad itself is up only by its own buttons";
    EXPECT_TRUE(simple_home::pad_button_down(p, kUp + 16));
    text = page_text();
    EXPECT_FALSE(has(text, "press a button...")) << text;
    EXPECT_EQ(simple_home::g.key_test_last_source, "Test Pad");
    axis(kLeftY, 0);
    raw_for(kLeftTrigger, 16000);
    ASSERT_EQ(launcher_input_gamepad_axis(p.instance_id, kLeftTrigger), 16000);
    EXPECT_FALSE(simple_home::pad_button_down(p, kL2));
    raw_for(kLeftTrigger, 16001);
    ASSERT_EQ(launcher_input_gamepad_axis(p.instance_id, kLeftTrigger), 16001);
    EXPECT_TRUE(simple_home::pad_button_down(p, kL2));
}

// A pad given to a player by its GUID alone (no instance id) is that
// player's pad in the row and in the PLAYERS card.
TEST_F(ControlsWithPad, APlayerHoldingThePadsGuidDrivesIt) {
    std::string text = page_text();
    EXPECT_TRUE(has(text, "not used by any player yet")) << text;
    launcher_model_set_source(model_.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, g_pads[0].name, g_pads[0].guid);
    text = page_text();
    EXPECT_TRUE(has(text, "drives Player 2")) << text;
    EXPECT_TRUE(has(text, "controller, and this player's keys also work")) << text;
}

}  // namespace
