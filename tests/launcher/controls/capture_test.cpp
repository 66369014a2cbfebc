// Capturing a binding from SDL events on the PlayStation profile: keys and
// mouse buttons, gamepad buttons and stick deflections with their filters,
// Map all with its rest wait, Escape and Backspace, hotkeys with modifiers
// and assist pads.
#include "launcher/controls/capture.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/input.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;

constexpr const char* kGuid = "03009999";
constexpr int kPadId = 3;

SDL_Event key(SDL_Scancode sc, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    // The key code as a US layout gives it (SDL's keymap needs video).
    switch (sc) {
    case SDL_SCANCODE_ESCAPE: e.key.keysym.sym = SDLK_ESCAPE; break;
    case SDL_SCANCODE_BACKSPACE: e.key.keysym.sym = SDLK_BACKSPACE; break;
    case SDL_SCANCODE_SPACE: e.key.keysym.sym = SDLK_SPACE; break;
    case SDL_SCANCODE_K: e.key.keysym.sym = SDLK_k; break;
    default: e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(sc); break;
    }
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event button(int b, int which = kPadId, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

SDL_Event axis(int a, int value, int which = kPadId) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        rui_psx_binds_forget();
        rui_pad_binds_forget();
        launcher_capture_set_pads(nullptr, 0);
        g.player_count = 2;
        g.assist_count = 4;
        g.bindings_in_settings = 1;
        m = Tamarind::test::psx_model(g);
        launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());
    }
    void TearDown() override {
        rui_psx_binds_forget();
        rui_pad_binds_forget();
    }
    void use_pad() {
        launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, kPadId, "Pad", kGuid);
        const LauncherPad pads[1] = {LauncherPad{kPadId, "Pad", "03009999", 0, 0.0f}};
        launcher_capture_set_pads(pads, 1);
    }
    std::string pad_label(int input) {
        char out[32];
        rui_psx_pad_binds_label(launcher_binds_input_ini_path(), kGuid, input, out, sizeof out);
        return out;
    }
    int32_t key_of(int input, int slot = 0) { return rui_psx_binds_get_slot(keybinds.c_str(), 0, input, slot); }
    TempDir dir;
    const std::string config = (dir / "config.ini").string();
    const std::string keybinds = (dir / "keybinds.ini").string();
    RecompLauncherCGameInfo g{};
    std::unique_ptr<LauncherModel> m;
};

TEST_F(Capture, EventsBelongToTheInterfaceWithoutACapture) {
    EXPECT_EQ(try_capture(m.get(), key(SDL_SCANCODE_K)), 0);
    EXPECT_EQ(key_of(6), 27);
    launcher_model_begin_capture(m.get(), 6);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_EQ(try_capture(m.get(), motion), 1);  // swallowed, still waiting
    EXPECT_TRUE(m->capture.capture_active);
}

TEST_F(Capture, EscapeDuringMapAllKeepsWhatWasBound) {
    launcher_model_begin_map_all(m.get());
    for (int step = 0; step < 10; ++step) {
        ASSERT_EQ(m->capture.capture_button, kPsxGamepadBindOrder[step]);
        try_capture(m.get(), key(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + step)));
    }
    EXPECT_EQ(m->capture.map_all_step, 10);
    try_capture(m.get(), key(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_FALSE(m->capture.map_all_active);
    for (int step = 0; step < 10; ++step) EXPECT_EQ(key_of(kPsxGamepadBindOrder[step]), SDL_SCANCODE_F1 + step) << step;
    EXPECT_EQ(key_of(kPsxGamepadBindOrder[10]), kPsxDefaults[kPsxGamepadBindOrder[10]]);
    EXPECT_STREQ(m->labels.key[0][kPsxGamepadBindOrder[9]], "F10");
    EXPECT_EQ(try_capture(m.get(), key(SDL_SCANCODE_K)), 0);
}

TEST_F(Capture, BackspaceClearsOnceAndARepeatBindsIt) {
    launcher_model_begin_capture_slot(m.get(), 6, 1);
    try_capture(m.get(), key(SDL_SCANCODE_SPACE));
    EXPECT_EQ(key_of(6, 1), SDL_SCANCODE_SPACE);
    launcher_model_begin_capture_slot(m.get(), 6, 1);
    try_capture(m.get(), key(SDL_SCANCODE_BACKSPACE));
    EXPECT_EQ(key_of(6, 1), 0);
    EXPECT_FALSE(m->capture.capture_active);
    launcher_model_begin_capture(m.get(), 6);
    try_capture(m.get(), key(SDL_SCANCODE_BACKSPACE, 0, true));
    EXPECT_EQ(key_of(6), SDL_SCANCODE_BACKSPACE);

    // Mouse buttons and a lone modifier bind like keys.
    launcher_model_begin_capture(m.get(), 7);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = 3;
    try_capture(m.get(), click);
    EXPECT_EQ(key_of(7), 515);
    EXPECT_STREQ(m->labels.key[0][7], "Mouse3");
    launcher_model_begin_capture(m.get(), 8);
    try_capture(m.get(), key(SDL_SCANCODE_LSHIFT));
    EXPECT_EQ(key_of(8), SDL_SCANCODE_LSHIFT);
}

TEST_F(Capture, StickDeflectionsBindFromTwentyThousand) {
    use_pad();
    EXPECT_EQ(selected_capture_pad_instance(m.get()), kPadId + 1);
    launcher_model_begin_pad_capture(m.get(), 16);  // left stick up
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTY, 19999));
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTY, -19999));
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTY, 30000, kPadId + 1));  // another pad
    EXPECT_TRUE(m->capture.capture_active);
    EXPECT_EQ(pad_label(16), "lefty-");
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTY, 20000));
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(pad_label(16), "lefty+");
    launcher_model_begin_pad_capture(m.get(), 17);
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_RIGHTX, -20000));
    EXPECT_EQ(pad_label(17), "rightx-");

    // L2 takes a trigger but not a stick.
    launcher_model_begin_pad_capture(m.get(), 9);
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    EXPECT_TRUE(m->capture.capture_active);
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    EXPECT_EQ(pad_label(9), "lefttrigger+");
}

TEST_F(Capture, DpadDirectionsOnlyTakeTheirOwnButton) {
    use_pad();
    launcher_model_begin_pad_capture(m.get(), 2);  // Left
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_UP));
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(m->capture.capture_active);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(pad_label(2), "dpleft");
    EXPECT_EQ(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 13);

    launcher_model_begin_pad_capture(m.get(), 6);  // Cross refuses the d-pad
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_X, kPadId, false));  // a release binds nothing
    EXPECT_TRUE(m->capture.capture_active);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_X));
    EXPECT_EQ(pad_label(6), "x");
    EXPECT_STREQ(m->labels.pad[0][6], "x");

    // Backspace clears the pad binding to unbound.
    launcher_model_begin_pad_capture(m.get(), 6);
    try_capture(m.get(), key(SDL_SCANCODE_BACKSPACE));
    EXPECT_EQ(pad_label(6), "a");  // an empty source shows the file-wide one
}

TEST_F(Capture, PadEventsWithoutThePlayersPadAreSwallowed) {
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "");
    launcher_model_begin_pad_capture(m.get(), 6);
    EXPECT_EQ(selected_capture_pad_instance(m.get()), 0);
    EXPECT_EQ(try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_X, 0)), 1);
    EXPECT_TRUE(m->capture.capture_active);
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

// A remembered pad that is not connected keeps the reference of the first
// instance: another player's pad at that instance is not this player's.
TEST_F(Capture, AnotherPlayersPadAtTheFirstInstanceIsNotARememberedPads) {
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Gone", kGuid);
    const LauncherPad others[1] = {LauncherPad{0, "Other", "03001111", 0, 0.0f}};
    launcher_capture_set_pads(others, 1);
    launcher_model_begin_pad_capture(m.get(), 6);
    EXPECT_EQ(selected_capture_pad_instance(m.get()), 0);
    EXPECT_EQ(try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_X, 0)), 1);
    EXPECT_TRUE(m->capture.capture_active) << "nothing was bound";
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
    // Its own pad at that instance is still found by the reference.
    const LauncherPad own[1] = {LauncherPad{0, "Pad", "03009999", 0, 0.0f}};
    launcher_capture_set_pads(own, 1);
    EXPECT_EQ(selected_capture_pad_instance(m.get()), 1);
}

TEST_F(Capture, MapAllOnAPadWaitsForRestBetweenSteps) {
    use_pad();
    launcher_model_begin_map_all(m.get());
    EXPECT_TRUE(m->capture.capture_from_pad);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_EQ(m->capture.capture_button, 1);
    EXPECT_TRUE(m->capture.capture_wait_rest);
    // The first event after a step only looks for rest (this pad is not
    // open, so it counts as at rest); it binds nothing.
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_FALSE(m->capture.capture_wait_rest);
    EXPECT_EQ(m->capture.capture_button, 1);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(m->capture.capture_button, 2);
    EXPECT_EQ(pad_label(1), "dpdown");
}

TEST_F(Capture, HotkeysTakeModifiersAndLandInConfigIni) {
    launcher_model_begin_hk_capture(m.get(), 18);
    try_capture(m.get(), key(SDL_SCANCODE_LCTRL, KMOD_LCTRL));
    try_capture(m.get(), key(SDL_SCANCODE_LSHIFT, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_TRUE(m->capture.hotkey_capture_active);
    try_capture(m.get(), key(SDL_SCANCODE_K, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_FALSE(m->capture.hotkey_capture_active);
    EXPECT_STREQ(m->labels.hotkey[18], "Ctrl+Shift+K");
    EXPECT_NE(read_file(config).find("[KeyMap]\nQuickSave = Ctrl+Shift+K\n"), std::string::npos);

    launcher_model_begin_hk_capture(m.get(), 18);
    try_capture(m.get(), key(SDL_SCANCODE_BACKSPACE));
    EXPECT_STREQ(m->labels.hotkey[18], "(unbound)");
    EXPECT_NE(read_file(config).find("QuickSave = None\n"), std::string::npos);
}

TEST_F(Capture, AssistsGoToTheModelTables) {
    launcher_model_begin_assist_capture(m.get(), 1, 0);
    try_capture(m.get(), key(SDL_SCANCODE_F2));
    EXPECT_EQ(m->settings.assist_keys[1], SDL_SCANCODE_F2);
    EXPECT_NE(read_file(config).find("SaveStateMenu = F2\n"), std::string::npos);

    launcher_model_begin_assist_capture(m.get(), 2, 1);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_BACK, 0));  // Select alone keeps waiting
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_RIGHTY, -19999, 0));
    EXPECT_TRUE(m->capture.capture_active);
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_RIGHTY, -20000, 0));
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(m->settings.assist_pads[2], 100 + 2 * SDL_CONTROLLER_AXIS_RIGHTY);
    launcher_model_begin_assist_capture(m.get(), 2, 1);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_Y, 0));
    EXPECT_EQ(m->settings.assist_pads[2], SDL_CONTROLLER_BUTTON_Y + 1);
}

// A gamepad SDL's virtual joystick driver plays, opened by the launcher's
// input layer: the capture reads its held buttons and sticks.
class HeldPad : public Capture {
protected:
    void SetUp() override {
        Capture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        joystick = attach("Held Pad");
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        poll();
        ASSERT_EQ(count, 1);
        launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pads[0].instance_id), pads[0].name,
                                  pads[0].guid);
        launcher_capture_set_pads(pads, count);
    }
    void TearDown() override {
        launcher_input_shutdown();
        detach(joystick);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        Capture::TearDown();
    }
    // A virtual game controller of that name, opened; null when SDL refused.
    static SDL_Joystick* attach(const char* name) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = LAUNCHER_PAD_AXES;
        d.nbuttons = LAUNCHER_PAD_BUTTONS;
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        if (index < 0) return nullptr;
        SDL_Joystick* opened = SDL_JoystickOpen(index);
        // A pad that cannot be opened is not left attached for later cases.
        if (!opened) SDL_JoystickDetachVirtual(index);
        return opened;
    }
    static void detach(SDL_Joystick* joystick) {
        if (!joystick) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }
    void poll() { count = launcher_input_poll(pads, LAUNCHER_MAX_PADS, false); }
    void hold(int b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        poll();
    }
    int id() const { return static_cast<int>(pads[0].instance_id); }
    std::string label(int input) {
        char out[32];
        rui_psx_pad_binds_label(launcher_binds_input_ini_path(), pads[0].guid, input, out, sizeof out);
        return out;
    }
    SDL_Joystick* joystick = nullptr;
    LauncherPad pads[LAUNCHER_MAX_PADS]{};
    int count = 0;
};

TEST_F(HeldPad, MapAllBindsTheNextButtonOnlyAfterThePadRests) {
    launcher_model_begin_map_all(m.get());
    ASSERT_TRUE(m->capture.capture_from_pad);
    hold(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_UP, id()));
    EXPECT_EQ(label(0), "dpup");
    ASSERT_EQ(m->capture.capture_button, 1);
    // Still held: the next events only wait.
    hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, id()));
    EXPECT_TRUE(m->capture.capture_wait_rest);
    EXPECT_EQ(m->capture.capture_button, 1);
    hold(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 8000);  // outside the rest zone
    poll();
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, id(), false));
    EXPECT_TRUE(m->capture.capture_wait_rest);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 7999);
    poll();
    try_capture(m.get(), axis(SDL_CONTROLLER_AXIS_LEFTX, 7999, id()));
    EXPECT_FALSE(m->capture.capture_wait_rest);
    EXPECT_EQ(m->capture.capture_button, 1);
    EXPECT_EQ(label(1), "dpdown");  // nothing bound meanwhile: still the default
    hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, id()));  // Down refuses the other directions
    EXPECT_EQ(m->capture.capture_button, 1);
}

TEST_F(HeldPad, AnAssistTakesTheHeldButtonsAsAChord) {
    launcher_model_begin_assist_capture(m.get(), 0, 1);
    hold(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    hold(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    try_capture(m.get(), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, id()));
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(m->settings.assist_pads[0],
              1000 + (1 << SDL_CONTROLLER_BUTTON_LEFTSHOULDER) + (1 << SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
}

// The frame's held d-pad is asked of the pad the capture listens to: a
// player whose remembered pad is not connected takes nothing from another.
TEST_F(HeldPad, AHeldDpadOfAnotherPlayersPadIsNotTaken) {
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Gone", "03000000gone");
    launcher_model_begin_pad_capture(m.get(), 0);  // Up
    ASSERT_EQ(selected_capture_pad_instance(m.get()), 0);
    hold(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    launcher_capture_frame(m.get());
    EXPECT_TRUE(m->capture.capture_active) << "pad " << id() << " is not the player's";
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

// The other side of the same read: a player known by its GUID alone (no
// instance recorded) has the d-pad of the pad found by that GUID taken. A
// pad attached second is never the first instance, whatever ran before, so
// this holds in any order of the cases.
TEST_F(HeldPad, AHeldDpadOfThePadFoundByItsGuidIsTaken) {
    struct Attached {
        SDL_Joystick* joystick = attach("Own Pad");
        ~Attached() {
            if (!joystick) return;
            launcher_input_shutdown();
            detach(joystick);
        }
    } own;
    ASSERT_NE(own.joystick, nullptr) << SDL_GetError();
    const SDL_JoystickID own_id = SDL_JoystickInstanceID(own.joystick);
    ASSERT_GT(own_id, 0);
    poll();
    ASSERT_EQ(count, 2);
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", kGuid);
    const LauncherPad listed[1] = {LauncherPad{static_cast<uint32_t>(own_id), "Pad", "03009999", 0, 0.0f}};
    launcher_capture_set_pads(listed, 1);
    launcher_model_begin_pad_capture(m.get(), 0);  // Up
    ASSERT_EQ(selected_capture_pad_instance(m.get()), own_id + 1);
    SDL_JoystickSetVirtualButton(own.joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    poll();
    launcher_capture_frame(m.get());
    EXPECT_FALSE(m->capture.capture_active) << "pad " << own_id << " is the player's";
    char out[32];
    rui_psx_pad_binds_label(launcher_binds_input_ini_path(), kGuid, 0, out, sizeof out);
    EXPECT_STREQ(out, "dpup");
}

TEST_F(HeldPad, EachFrameEndsTheRestWaitAndTakesAHeldDpadDirection) {
    launcher_model_begin_map_all(m.get());
    hold(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    launcher_capture_frame(m.get());  // Up held on its own: bound without an event
    EXPECT_EQ(m->capture.capture_button, 1);
    EXPECT_TRUE(m->capture.capture_wait_rest);
    launcher_capture_frame(m.get());  // still held: waits
    EXPECT_TRUE(m->capture.capture_wait_rest);
    hold(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    launcher_capture_frame(m.get());
    EXPECT_FALSE(m->capture.capture_wait_rest);
    hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    launcher_capture_frame(m.get());  // Down does not take Left
    EXPECT_EQ(m->capture.capture_button, 1);
    hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    launcher_capture_frame(m.get());
    EXPECT_EQ(m->capture.capture_button, 2);
    EXPECT_EQ(label(1), "dpdown");
}

}  // namespace
