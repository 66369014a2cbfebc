// Host devices into the emulated pads, seen through the guest's own pad
// exchange: a key press and a controller button on the next sampled frame,
// analog sticks with the dead zone, two players on two devices, opposite
// directions, the post-load guard, device assignment and rumble.
#include "host/input/input_fixture.h"

#include "host/frame/host_frame.h"
#include "config/runtime_settings.h"
#include "host/input/controller_map.h"
#include "host/input/host_hotkeys.h"
#include "host/video/host_osd.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio_pads.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

using namespace Tamarind::test;

constexpr uint16_t kCross = 0x4000, kCircle = 0x2000, kUp = 0x0010, kDown = 0x0040, kLeft = 0x0080, kRight = 0x0020;

class PadInput : public HostInputTest {};

TEST_F(PadInput, KeyPressReachesThePadExchangeOnTheNextFrame) {
    set_player(0, "keyboard");
    refresh_player_devices();
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF);
    push_key(SDL_SCANCODE_X, true);  // default binding of Cross
    EXPECT_EQ(poll_word(0), 0xFFFF) << "nothing changes before the frame samples";
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kCross);
    push_key(SDL_SCANCODE_X, false);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF);
}

TEST_F(PadInput, ControllerButtonReachesThePadExchangeOnTheNextFrame) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();  // the added controller is assigned to player 1
    ASSERT_NE(g_players[0].gamepad, nullptr);
    EXPECT_EQ(g_players[0].instance, static_cast<uint32_t>(pad.id()));
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(poll_word(0), 0xFFFF);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kCross);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kDown);
}

TEST_F(PadInput, AnalogSticksFollowTheRadialDeadZone) {
    g_controller_mode_locked = true;  // the host presents the player's analog mode
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    struct Case {
        int16_t x, y;
        uint8_t lx, ly;
    };
    // Dead zone 3277, no anti-dead zone: linear from the edge of the circle.
    const Case cases[] = {{16384, 0, 184, 128}, {-32768, 0, 0, 128}, {3000, 0, 128, 128}, {0, 32767, 128, 255},
                          {2500, 2500, 128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        frame();
        const auto a = poll_analog(0);
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(a[1], 0x73) << "an analog pad";
        EXPECT_EQ(a[7], c.lx);
        EXPECT_EQ(a[8], c.ly);
        EXPECT_EQ(a[3] | (a[4] << 8), 0xFFFF) << "an analog stick presses no direction";
    }
}

// The player's anti-dead zone lifts a small deflection off the centre: a
// stick just past the dead zone reads 131 without it and 162 with a quarter.
TEST_F(PadInput, TheAntiDeadZoneLiftsASmallDeflection) {
    g_controller_mode_locked = true;
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 4000);
    struct Restore {
        ~Restore() { g_runtime_settings.controller_anti_deadzone = 0; }
    } restore;
    for (const auto& [anti, lx] : {std::pair{0, 131}, std::pair{8192, 162}}) {
        g_runtime_settings.controller_anti_deadzone = anti;
        frame();
        const auto a = poll_analog(0);
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(a[7], lx) << anti;
        EXPECT_EQ(a[8], 128) << anti;
    }
}

// A mapped stick direction that is not its default axis turns the stick into
// four digital directions built from the entries (every axis counted); a
// trigger mapped with a minus sign fires only below the negative threshold;
// an entry with two sources is pressed by either.
TEST_F(PadInput, AMappedStickReadsAsDirectionsAndATriggerKeepsItsSign) {
    g_controller_mode_locked = true;
    set_player(0, "gamepad");
    struct Restore {
        ~Restore() { controller_map_reset(); }
    } restore;
    load_input_config_text("[mapping]\nls_up = dpup\nl2 = lefttrigger-\ncross = a, rightshoulder\n");
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);  // the second source of Cross, and R1's own
    frame();
    auto cross = poll_analog(0);
    ASSERT_EQ(cross.size(), 9u);
    EXPECT_EQ(cross[3] | (cross[4] << 8), 0xFFFF & ~(kCross | 0x0800));
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    frame();
    auto a = poll_analog(0);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[7], 128);
    EXPECT_EQ(a[8], 128);
    EXPECT_EQ(a[3] | (a[4] << 8), 0xFFFF) << "L2 stays up: its source is the trigger below -threshold";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    frame();
    a = poll_analog(0);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[7], 255) << "ls_right still follows leftx+";
    EXPECT_EQ(a[8], 0) << "ls_up follows the D-pad";
    EXPECT_EQ(a[3] | (a[4] << 8), 0xFFFF & ~kUp) << "the D-pad's own entry presses Up";
}

TEST_F(PadInput, DigitalPlayerStickMovesTheDpadAndViewOnlyReadsTheStick) {
    g_controller_mode_locked = true;
    set_player(0, "gamepad", kModeDigital);
    VirtualPad& pad = attach();
    frame();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kUp);
    PsxNetPad view{};
    ASSERT_EQ(capture_pad_slot_view(0, &view, false, true), 1);
    EXPECT_EQ(view.buttons, 0xFFFF) << "the host's view keeps the stick a stick";
    EXPECT_LT(view.axis[1], 64);
    PsxNetPad normal{};
    ASSERT_EQ(capture_pad_slot_view(0, &normal, false, false), 1);
    EXPECT_EQ(normal.axis[1], 128) << "a digital pad reads centred sticks";
}

// Player 1's keyboard bindings join its gamepad, except while the keyboard
// echo guard holds: then the keys are the desktop pad's own echo.
TEST_F(PadInput, TheKeyboardJoinsPlayerOnesGamepadUnlessTheEchoGuardHolds) {
    static uint64_t now_ms = 5000;
    struct Restore {
        ~Restore() { steam_echo_guard_set_ticks_for_test(nullptr); }
    } restore;
    steam_echo_guard_set_ticks_for_test([] { return now_ms; });
    set_player(0, "gamepad");
    VirtualPad& pad = attach("Steam Virtual Gamepad", 0x28DE, 0x1205);
    frame();
    ASSERT_NE(g_players[0].gamepad, nullptr);
    push_key(SDL_SCANCODE_X, true);  // default binding of Cross
    frame();
    ASSERT_FALSE(steam_desktop_echo_guard());
    PsxNetPad p{};
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.buttons & kCross, 0) << "the key presses Cross";
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    SDL_GameControllerUpdate();
    ASSERT_TRUE(steam_desktop_echo_guard());
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.buttons & kCross, kCross) << "the key is the pad's echo";
    EXPECT_EQ(p.buttons & kCircle, 0) << "the pad's own button counts";
}

// The netplay barrier's capture reads the player's own device alone: no
// keyboard merged into a gamepad, nothing for a mouse or a missing record.
TEST_F(PadInput, TheExclusiveCaptureReadsOnlyThePlayersOwnDevice) {
    set_player(0, "gamepad");
    set_player(1, "mouse");
    VirtualPad& pad = attach();
    frame();
    push_key(SDL_SCANCODE_X, true);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    frame();
    PsxNetPad p{};
    ASSERT_EQ(capture_pad_slot_exclusive(0, &p, 0), 1);
    EXPECT_EQ(p.buttons & kCross, kCross) << "no keyboard merged";
    EXPECT_EQ(p.buttons & kCircle, 0);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.valid, 1);
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.buttons & kCross, 0) << "the adapter's capture merges the keys";
    p = PsxNetPad{0, {1, 2, 3, 4}, 9, 9};
    EXPECT_EQ(capture_pad_slot_exclusive(1, &p, 1), 0) << "a mouse player";
    EXPECT_EQ(p.buttons, 0xFFFF);
    EXPECT_EQ(p.axis[0], 128);
    EXPECT_EQ(capture_pad_slot_exclusive(0, nullptr, 0), 0);
    EXPECT_EQ(capture_pad_slot_exclusive(9, &p, 0), 0);
    EXPECT_EQ(capture_pad_slot_exclusive(-1, &p, 0), 0);
    set_player(0, "keyboard");
    ASSERT_EQ(capture_pad_slot_exclusive(0, &p, 0), 1);
    EXPECT_EQ(p.buttons & kCross, 0) << "a keyboard player's own keys";
}

// The debug server's host pad for player 1: claimed buttons released, a
// digital pad's left stick on the D-pad past 116 and 140, an analog pad's
// or the full view's sticks as given.
TEST_F(PadInput, TheHostLayerPadFollowsPlayerOnesMode) {
    g_controller_mode_locked = true;  // the host presents the player's mode
    struct Case {
        int mode;
        bool view_only;
        uint8_t lx, ly;
        uint16_t pressed;
        uint8_t type;
        bool sticks;
    } cases[] = {
        {kModeDigital, false, 115, 128, kLeft, 0, false},  {kModeDigital, false, 116, 128, 0, 0, false},
        {kModeDigital, false, 141, 128, kRight, 0, false}, {kModeDigital, false, 140, 140, 0, 0, false},
        {kModeDigital, false, 128, 115, kUp, 0, false},    {kModeDigital, false, 128, 141, kDown, 0, false},
        {kModeDigital, true, 0, 255, 0, 0, true},          {kModeAnalog, false, 0, 255, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.view_only << " " << int(c.lx) << "," << int(c.ly));
        set_player(0, "gamepad", c.mode);
        const uint8_t sticks[4] = {c.lx, c.ly, 60, 200};
        PsxNetPad p{};
        ASSERT_EQ(capture_host_layer_pad(&p, 0xFFFF, sticks, false, c.view_only, 0), 1);
        EXPECT_EQ(p.buttons, 0xFFFF & ~c.pressed);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.valid, 1);
        EXPECT_EQ(p.axis[0], c.sticks ? c.lx : 128);
        EXPECT_EQ(p.axis[3], c.sticks ? 200 : 128);
    }
    set_player(0, "gamepad", kModeAnalog);
    const uint8_t sticks[4] = {0, 0, 0, 0};
    g_p1_claimed_buttons = 1u << SDL_CONTROLLER_BUTTON_A | 1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    PsxNetPad p{};
    ASSERT_EQ(capture_host_layer_pad(&p, static_cast<uint16_t>(0xFFFF & ~(kCross | kCircle | kLeft)), sticks, false,
                                     false, 9),
              1);
    EXPECT_EQ(p.buttons, 0xFFFF & ~kCircle) << "claimed buttons stay away from the game";
    g_p1_claimed_buttons = 0;
    ASSERT_EQ(capture_host_layer_pad(&p, 0, sticks, true, false, 0), 1);
    EXPECT_EQ(p.buttons, 0xFFFF) << "neutral";
    EXPECT_EQ(p.axis[0], 128);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.valid, 1);
}

// The live toggle asks the serial port for the other mode, and does nothing
// while a menu or the input guard holds the controls.
TEST_F(PadInput, TheLiveToggleWaitsForTheMenusToClose) {
    struct Restore {
        ~Restore() {
            host_osd_set_ticks_source(nullptr);
            host_osd_reset();
            savestate_menu_open = 0;
        }
    } restore;
    host_osd_reset();
    host_osd_set_ticks_source([]() -> uint32_t { return 1000; });  // the notice never expires here
    set_player(0, "gamepad");
    attach();
    frame();
    ASSERT_TRUE(live_pad_mode(0));
    ASSERT_EQ(sio_get_pad_connected(0), 1);
    const bool analog = sio_get_pad_analog(0) == SIO_PAD_ANALOG;
    savestate_menu_open = 1;
    toggle_live_pad_mode(0);
    savestate_menu_open = 0;
    EXPECT_STREQ(host_osd_notice(), "");
    toggle_live_pad_mode(0);
    EXPECT_STREQ(host_osd_notice(), analog ? "Digital mode requested" : "Analog mode requested");
    g_controller_mode_locked = true;
    EXPECT_FALSE(live_pad_mode(0));
}

// The hotkey layer's view of player 1's own gamepad, and the title's
// shortcut code.
TEST_F(PadInput, PlayerOneQueriesOfTheHotkeyLayer) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    SDL_GameControllerUpdate();
    EXPECT_EQ(p1_host_button_down(SDL_CONTROLLER_BUTTON_START), 1);
    EXPECT_EQ(p1_host_button_down(SDL_CONTROLLER_BUTTON_A), 0);
    EXPECT_EQ(p1_host_button_down(-1), 0);
    EXPECT_EQ(p1_host_button_down(26), 0);
    EXPECT_EQ(p1_host_axis_value(0), -20000);
    EXPECT_EQ(p1_host_axis_value(6), 0);
    EXPECT_EQ(p1_host_axis_value(-1), 0);
    const int saved = g_title_direct_button;
    g_title_direct_button = 4;
    EXPECT_EQ(title_pad_default(0), 1016);
    g_title_direct_button = saved;
}

// Device names from the settings or the pause menu: the kinds by their
// words in any case and blanks, anything else a GUID kept as written and cut
// to what the record holds.
TEST(PlayerDeviceNames, KindsByWordAndAnythingElsePinsAController) {
    const std::string guid = "030000005e040000e002000000007200-Extra-Longer";  // 45 characters
    struct Case {
        std::string name;
        uint32_t device;
        std::string text;
    } cases[] = {{"", kDeviceNone, ""},
                 {"  None ", kDeviceNone, ""},
                 {"KEYBOARD", kDeviceKeyboard, ""},
                 {"mouse", kDeviceMouse, ""},
                 {" GunCon", kDeviceGuncon, ""},
                 {"auto", kDeviceGamepad, ""},
                 {"Gamepad", kDeviceGamepad, ""},
                 {"controller ", kDeviceGamepad, ""},
                 {" 030000005e040000e002000000007200 ", kDeviceGamepad, "030000005e040000e002000000007200"},
                 {guid, kDeviceGamepad, guid.substr(0, 39)}};
    for (const Case& c : cases) {
        PlayerInput p;
        p.adopted = 1;
        std::snprintf(p.device_text, sizeof p.device_text, "%s", "left over");
        set_player_device(p, c.name, static_cast<int>(kModeNegcon));
        EXPECT_EQ(p.device, c.device) << c.name;
        EXPECT_EQ(std::string(p.device_text), c.text) << c.name;
        EXPECT_EQ(p.mode, kModeNegcon) << c.name;
        EXPECT_EQ(p.adopted, 0) << c.name;
    }
}

TEST_F(PadInput, TwoPlayersOnTwoDevices) {
    // Player 2's keys are all off but a placeholder, so it does not share
    // player 1's default keyboard map.
    std::string player2 = "[player2]\n";
    for (int i = 0; i < kKeybindButtons; ++i) player2 += std::string(psx_keybinds_button_name(i)) + " = None\n";
    psx_keybinds_load_text(player2 + "rs_up = F24\n", "test");
    set_player(0, "keyboard");
    set_player(1, "gamepad");
    VirtualPad& pad = attach();
    frame();
    EXPECT_EQ(g_players[0].device, kDeviceKeyboard) << "player 2 holds a gamepad: no adoption";
    ASSERT_NE(g_players[1].gamepad, nullptr);
    push_key(SDL_SCANCODE_X, true);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kCross);
    EXPECT_EQ(poll_word(1), 0xFFFF & ~kCircle);
}

TEST_F(PadInput, KeyboardPlayerAdoptsAControllerAndKeepsItsKeys) {
    set_player(0, "keyboard");
    refresh_player_devices();
    VirtualPad& pad = attach();
    frame();
    EXPECT_EQ(g_players[0].device, kDeviceGamepad);
    EXPECT_EQ(g_players[0].adopted, 1);
    push_key(SDL_SCANCODE_X, true);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~(kCross | kCircle));
    pad.detach();
    frame();
    EXPECT_EQ(g_players[0].device, kDeviceKeyboard) << "the adopted controller went away";
    EXPECT_EQ(poll_word(0), 0xFFFF & ~kCross);
}

TEST_F(PadInput, AssignmentPrefersTheNamedControllerAndSkipsValveDesktopPads) {
    VirtualPad& valve = attach("Steam Virtual Gamepad", 0x28DE, 0x1205);
    VirtualPad& deck = attach("Steam Deck", 0x28DE, 0x11FF);
    set_player(0, "gamepad");
    set_player(1, "gamepad");
    refresh_player_devices();
    EXPECT_EQ(g_players[0].instance, static_cast<uint32_t>(deck.id())) << "the desktop echo pad comes last";
    EXPECT_EQ(g_players[1].instance, static_cast<uint32_t>(valve.id()));

    close_all_players();
    for (PlayerInput& p : g_players) p = PlayerInput{};
    const std::string guid = [&] {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == valve.id()) return Tamarind::sdl3::JoystickGUIDString(Tamarind::sdl3::GetJoystickEntry(i));
        }
        return std::string();
    }();
    set_player(0, guid.c_str());
    refresh_player_devices();
    EXPECT_EQ(g_players[0].instance, static_cast<uint32_t>(valve.id())) << "a GUID pins its controller";
}

TEST_F(PadInput, WheelPresentsAJogconWithLiveSticks) {
    set_player(0, "gamepad", kModeDigital);
    VirtualPad& wheel = attach("Logitech G29 Driving Force Racing Wheel");
    frame();
    ASSERT_EQ(g_players[0].steering_wheel, 1);
    wheel.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_GameControllerUpdate();
    PsxNetPad pad{};
    ASSERT_EQ(capture_pad_slot_view(0, &pad, false, false), 1);
    EXPECT_EQ(pad.type, 2);
    EXPECT_EQ(pad.axis[0], 255);
}

TEST_F(PadInput, NegconTakesCrossOrTheTriggerAsI) {
    set_player(0, "gamepad", kModeNegcon);
    VirtualPad& pad = attach();
    frame();
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384);
    SDL_GameControllerUpdate();
    PsxNetPad p{};
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.type, 3);
    const int trigger = SDL_GameControllerGetAxis(g_players[0].gamepad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    EXPECT_GT(trigger, 0);
    EXPECT_EQ(p.axis[2], trigger_to_byte(trigger));
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_GameControllerUpdate();
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.axis[2], 255);
}

// In a developer run every connected gamepad also drives port 0, even for a
// player 1 with no device of its own; a button the hotkey layer claimed for
// one of player 1's chords stays away from the game on those gamepads too.
TEST_F(PadInput, DeveloperInputDrivesPortZeroFromAnyGamepadButNotClaimedButtons) {
    struct Restore {
        ~Restore() {
            psx_switch_set(PSX_SW_DEV_INPUT, nullptr);
            pad_capture_reset();
            g_p1_claimed_buttons = 0;
        }
    } restore;
    set_player(0, "none");
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_GameControllerUpdate();
    PsxNetPad p{};
    EXPECT_EQ(capture_pad_slot_view(0, &p, false, false), 0) << "no device and no developer input";
    psx_switch_set(PSX_SW_DEV_INPUT, " On ");
    pad_capture_reset();
    ASSERT_EQ(g_players[0].device, kDeviceNone);
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.buttons & kCross, 0) << "any connected gamepad drives port 0";
    g_p1_claimed_buttons = 1u << SDL_CONTROLLER_BUTTON_A;
    ASSERT_EQ(capture_pad_slot_view(0, &p, false, false), 1);
    EXPECT_EQ(p.buttons & kCross, kCross) << "a claimed button reaches no game";
}

// The local mouse policy may take the host mouse only while no player plays
// with the emulated mouse: the host frame tells it so every frame.
TEST_F(PadInput, AMousePlayerKeepsTheLocalMousePolicyIdle) {
    set_player(0, "keyboard");
    set_player(1, "none");
    EXPECT_TRUE(local_mouse_frame_live(-1));
    EXPECT_FALSE(local_mouse_frame_live(0xFFFF)) << "a player-1 override is pending";
    set_player(1, "mouse");
    EXPECT_TRUE(local_mouse_live(-1)) << "live local input as such";
    EXPECT_FALSE(local_mouse_frame_live(-1));
}

TEST_F(PadInput, OppositeDirectionsNewerWinsSimultaneousCancel) {
    struct Step {
        uint16_t raw, seen;
    };
    const uint16_t none = 0xFFFF, up = 0xFFFF & ~kUp, down = 0xFFFF & ~kDown, both = 0xFFFF & ~(kUp | kDown);
    const Step steps[] = {{both, none}, {both, none}, {up, up},   {both, down},
                          {both, down}, {up, up},     {none, none}, {down, down}, {both, up}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(pad_resolve_opposites(0, steps[i].raw), steps[i].seen) << "step " << i;
    }
}

TEST_F(PadInput, RawOppositesSwitchPassesThemThrough) {
    psx_switch_set(PSX_SW_PAD_RAW_OPPOSITES, "1");
    set_player(0, "keyboard");
    refresh_player_devices();
    push_key(SDL_SCANCODE_UP, true);
    push_key(SDL_SCANCODE_DOWN, true);
    frame();
    EXPECT_EQ(poll_word(0), 0xFFFF & ~(kUp | kDown));
}

uint32_t s_guard_now = 0;

TEST_F(PadInput, GuardKeepsAConfirmPressFromTheGame) {
    struct Restore {
        ~Restore() { input_guard_set_ticks_for_test(nullptr); }
    } restore;
    s_guard_now = 5000;
    input_guard_set_ticks_for_test([] { return s_guard_now; });
    set_player(0, "keyboard");
    refresh_player_devices();
    push_key(SDL_SCANCODE_RETURN, true);  // Start, and a confirm key
    drain_host_events();
    arm_input_guard();
    s_guard_now += 200;  // past the 90 ms minimum, the key still held
    sample_pad_into_sio(-1);
    EXPECT_EQ(poll_word(0), 0xFFFF) << "held confirm input is ignored";
    push_key(SDL_SCANCODE_RETURN, false);
    drain_host_events();
    s_guard_now += 1;  // nothing held now
    EXPECT_FALSE(savestate_input_guard_active());
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u) << "the guard ends once nothing is held";
}

// The guard's times are 32-bit milliseconds: near the wrap, "before" is read
// across it, and an end that wraps to 0 (the "no guard" value) still guards.
TEST_F(PadInput, TheInputGuardHoldsAcrossTheTickWrap) {
    struct Restore {
        ~Restore() { input_guard_set_ticks_for_test(nullptr); }
    } restore;
    input_guard_set_ticks_for_test([] { return s_guard_now; });
    const struct {
        uint32_t armed_at;
        const char* what;
    } cases[] = {{0xFFFFFFFFu - 699u, "the end lands on the wrap"}, {0xFFFFFFFFu - 49u, "the minimum is past the wrap"}};
    for (const auto& c : cases) {
        s_guard_now = c.armed_at;
        arm_input_guard();
        EXPECT_NE(g_savestate_input_guard_max_until, 0u) << c.what;
        EXPECT_TRUE(savestate_input_guard_active()) << c.what << ": within the first 90 ms";
        s_guard_now = c.armed_at + 89u;
        EXPECT_TRUE(savestate_input_guard_active()) << c.what;
        s_guard_now = c.armed_at + 91u;
        EXPECT_FALSE(savestate_input_guard_active()) << c.what << ": nothing held after 90 ms";
        EXPECT_EQ(g_savestate_input_guard_max_until, 0u) << c.what;
    }
}

TEST_F(PadInput, RumbleValuesReachTheController) {
    g_controller_mode_locked = true;
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    // The game maps the motors and sets the large one to 200.
    guest.exchange(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    guest.exchange(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
    guest.exchange(0, {0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
    guest.exchange(0, {0x01, 0x42, 0x00, 0x00, 200, 0, 0, 0, 0});
    update_controller_rumble();
    update_controller_rumble();
    // SDL passes a repeated identical command on as a longer duration only.
    ASSERT_EQ(pad.rumbles.size(), 1u);
    EXPECT_EQ(pad.rumbles[0].low, 51400);
    EXPECT_EQ(pad.rumbles[0].high, 0);
    guest.exchange(0, {0x01, 0x42, 0x00, 0x00, 0, 0, 0, 0, 0});
    update_controller_rumble();
    update_controller_rumble();
    ASSERT_EQ(pad.rumbles.size(), 2u) << "one stop";
    EXPECT_EQ(pad.rumbles[1].low, 0);
    EXPECT_EQ(pad.rumbles[1].high, 0);
}

TEST_F(PadInput, ModRumbleRunsEightFramesAtFullHighFrequency) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    ASSERT_EQ(psx_mod_set_host_rumble(0, 1, 0), 1);
    EXPECT_EQ(psx_mod_set_host_rumble(5, 1, 0), 0);
    int stopped_at = 0;
    for (int frame = 1; frame <= 10 && !stopped_at; ++frame) {
        update_controller_rumble();
        if (pad.rumbles.size() == 2) stopped_at = frame;
    }
    ASSERT_EQ(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles[0].high, 0xFFFF);
    EXPECT_EQ(pad.rumbles[0].low, 0);
    EXPECT_EQ(pad.rumbles[1].high, 0);
    EXPECT_EQ(stopped_at, 8) << "the request lasts for the frames counted after it";
}

TEST_F(PadInput, SwitchingForceFeedbackOffStopsAndForgetsTheRunningEffect) {
    testing::internal::CaptureStdout();
    psx_jogcon_ffb_set_player_enabled(1);
    EXPECT_TRUE(psx_jogcon_ffb_player_enabled());
    JogconHaptic& r = g_players[0].jogcon;
    r.running = 1;
    r.last_constant = 32767;
    r.last_spring = 100;
    psx_jogcon_ffb_set_player_enabled(1);  // already on: nothing
    EXPECT_EQ(r.running, 1);
    psx_jogcon_ffb_set_player_enabled(0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(psx_jogcon_ffb_player_enabled());
    EXPECT_EQ(r.running, 0);
    EXPECT_EQ(r.last_constant, 0);
    EXPECT_EQ(r.last_spring, 0);
    const std::string on = "tamarind: EXPERIMENTAL JogCon wheel force feedback on (player setting)\n";
    const std::string off = "tamarind: EXPERIMENTAL JogCon wheel force feedback off (player setting)\n";
    EXPECT_EQ(log, on + off) << "one line per change, none for a state it already had";
}

TEST(JogconForce, CommandNibblesGiveConstantOrSpring) {
    EXPECT_EQ(jogcon_ffb_command(0x01, 0x0F, false).constant, 32767);
    EXPECT_EQ(jogcon_ffb_command(0x01, 0x0F, true).constant, -32767);
    EXPECT_EQ(jogcon_ffb_command(0x02, 0x0F, false).constant, -32767);
    const PsxJogconFfb spring = jogcon_ffb_command(0x03, 0x08, false);
    EXPECT_EQ(spring.spring, 17475);
    EXPECT_EQ(spring.constant, 0);
    EXPECT_EQ(jogcon_ffb_command(0x00, 0x0F, false).constant, 0);
    EXPECT_EQ(jogcon_ffb_command(0x01, 0x00, false).constant, 0);
}

}  // namespace
