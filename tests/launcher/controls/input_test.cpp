// Seat sources, controller types, the one-player mouse and binding capture
// on the PlayStation profile (and the SUPER NINTENDO gamepad rule).
#include "launcher/model/cards.h"
#include "launcher/controls/input.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using Tamarind::test::psx_model;

RecompLauncherCGameInfo psx_host(int players = 2) {
    RecompLauncherCGameInfo g{};
    g.player_count = players;
    g.mouse_source_allowed = 1;
    g.guncon_allowed = 1;
    g.negcon_allowed = 1;
    g.controller_types_offered = 1;
    g.controller_types_changeable = 1;
    return g;
}

TEST(LauncherInputSources, SeatsClampAndKindsFollowTheHost) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    launcher_model_set_deadzone(m.get(), 9, 40);
    launcher_model_set_deadzone(m.get(), -3, 150);
    EXPECT_EQ(m->settings.deadzone[7], 40);
    EXPECT_EQ(m->settings.deadzone[0], 100);

    launcher_model_set_source(m.get(), 2, 7, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.input_source[2], LAUNCHER_SRC_GUNCON);
    launcher_model_set_source(m.get(), 2, -1, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.input_source[2], LAUNCHER_SRC_NONE);

    RecompLauncherCGameInfo plain = psx_host();
    plain.mouse_source_allowed = 0;
    plain.guncon_allowed = 0;
    auto n = psx_model(plain);
    launcher_model_set_source(n.get(), 1, LAUNCHER_SRC_MOUSE, 0, nullptr, nullptr);
    EXPECT_EQ(n->settings.input_source[1], LAUNCHER_SRC_NONE);
    launcher_model_set_source(n.get(), 1, LAUNCHER_SRC_GUNCON, 0, nullptr, nullptr);
    EXPECT_EQ(n->settings.input_source[1], LAUNCHER_SRC_NONE);
    EXPECT_STREQ(launcher_model_player_src_label(n.get(), 1), "None");
    EXPECT_EQ(launcher_model_mouse_source_available(n.get()), 0);
    EXPECT_EQ(launcher_model_guncon_source_available(m.get()), 1);
}

TEST(LauncherInputSources, GamepadLabelsAndFieldsClearedByOtherKinds) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 2, nullptr, nullptr);
    EXPECT_EQ(m->settings.pad_slot[0], 3);
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Gamepad");
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Gamepad", "03000000de28");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "03000000de28");
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Arcade Stick", "03000000de28");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Arcade Stick");
    // Names and GUIDs longer than their fields are cut.
    const std::string long_guid(60, 'g');
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 1, std::string(80, 'n').c_str(), long_guid.c_str());
    EXPECT_EQ(std::string(m->settings.gamepad_guid[1]), std::string(39, 'g'));
    EXPECT_EQ(std::string(m->pad_name[1]), std::string(63, 'n'));

    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 5, "x", "y");
    EXPECT_EQ(m->settings.pad_slot[0], 0);
    EXPECT_STREQ(m->settings.gamepad_guid[0], "");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard");
    // The mouse pair is not offered by this host: never "Keyboard + Mouse".
    m->settings.mouse_pairing = 1;
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard");
    launcher_model_set_mouse_source(m.get(), 1);
    EXPECT_EQ(m->settings.mouse_pairing, 1) << "set_mouse_source does nothing here";
    m->mouse_pairing_offered = true;
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard + Mouse");
    EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn");
}

TEST(LauncherInputSources, OnePlayerMouseTakesSeatOneAndMovesTheKeyboard) {
    RecompLauncherCGameInfo g = psx_host(1);
    auto m = psx_model(g);
    m->settings.input_source[0] = LAUNCHER_SRC_KEYBOARD;
    m->settings.input_source[1] = LAUNCHER_SRC_NONE;
    m->settings.deadzone[0] = 15;
    ASSERT_EQ(launcher_model_visible_player_count(m.get()), 1);
    launcher_model_set_primary_source(m.get(), LAUNCHER_SRC_MOUSE, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_MOUSE);
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(m->settings.deadzone[1], 15) << "the swap moves the seat's settings along";
    EXPECT_EQ(launcher_model_visible_player_count(m.get()), 2);
    EXPECT_EQ(launcher_model_mouse_pair_port(m.get()), 1);
    EXPECT_EQ(launcher_model_mouse_pair_pad_seat(m.get()), 1);

    // Choosing the mouse again does nothing; the pair moves to port 2 by a swap.
    launcher_model_set_primary_source(m.get(), LAUNCHER_SRC_MOUSE, 0, nullptr, nullptr);
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_KEYBOARD);
    launcher_model_set_mouse_pair_port(m.get(), 2);
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_MOUSE);
    EXPECT_EQ(launcher_model_mouse_pair_pad_seat(m.get()), 0);

    // Another kind for player 1 while the mouse sits in seat 2 releases it.
    launcher_model_set_primary_source(m.get(), LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid-a");
    EXPECT_EQ(m->settings.input_source[0], LAUNCHER_SRC_GAMEPAD);
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_NONE);
    EXPECT_EQ(launcher_model_mouse_pair_port(m.get()), 0);
}

TEST(LauncherInputSources, OnePlayerGamepadEmptiesASecondSeatWithTheSameGuid) {
    RecompLauncherCGameInfo g = psx_host(1);
    auto m = psx_model(g);
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid-a");
    launcher_model_set_primary_source(m.get(), LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid-b");
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_GAMEPAD) << "another pad stays";
    launcher_model_set_primary_source(m.get(), LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid-a");
    EXPECT_EQ(m->settings.input_source[1], LAUNCHER_SRC_NONE);
    EXPECT_STREQ(m->settings.gamepad_guid[0], "guid-a");
}

TEST(LauncherInputSources, SnesGivesOneGamepadOneSeat) {
    RecompLauncherCGameInfo g{};
    g.platform_name = "SUPER NINTENDO";
    g.player_count = 4;
    LauncherModel m{};
    launcher_model_init(&m, nullptr, &g, nullptr);
    launcher_model_set_source(&m, 0, LAUNCHER_SRC_GAMEPAD, 1, "Pad", "g");
    launcher_model_set_source(&m, 2, LAUNCHER_SRC_GAMEPAD, 1, "Pad", "g");
    EXPECT_EQ(m.settings.input_source[0], LAUNCHER_SRC_NONE);
    EXPECT_EQ(m.settings.input_source[2], LAUNCHER_SRC_GAMEPAD);
    launcher_model_set_primary_source(&m, LAUNCHER_SRC_GAMEPAD, 1, "Pad", "g");
    EXPECT_EQ(m.settings.input_source[2], LAUNCHER_SRC_NONE);
    // Pointers never exist outside the PlayStation profile.
    launcher_model_set_primary_source(&m, LAUNCHER_SRC_MOUSE, 0, nullptr, nullptr);
    EXPECT_EQ(m.settings.input_source[0], LAUNCHER_SRC_NONE);
}

TEST(LauncherInputTypes, PlayStationTableAndNegcon) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    ASSERT_EQ(m->settings.controller_type[0], LAUNCHER_PAD_ANALOG);
    launcher_model_set_pad_mode(m.get(), 0, LAUNCHER_PAD_DIGITAL);
    EXPECT_EQ(m->settings.controller_type[0], LAUNCHER_PAD_ANALOG) << "the table only lists Auto";
    launcher_model_set_pad_mode(m.get(), 0, LAUNCHER_PAD_NEGCON);
    EXPECT_EQ(m->settings.controller_type[0], LAUNCHER_PAD_NEGCON);
    EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 24);

    RecompLauncherCGameInfo no_negcon = psx_host();
    no_negcon.negcon_allowed = 0;
    auto n = psx_model(no_negcon);
    launcher_model_set_pad_mode(n.get(), 0, LAUNCHER_PAD_NEGCON);
    EXPECT_EQ(n->settings.controller_type[0], LAUNCHER_PAD_ANALOG);
    EXPECT_EQ(launcher_model_negcon_mode_available(n.get()), 0);

    RecompLauncherCGameInfo locked = psx_host();
    locked.controller_types_changeable = 0;
    locked.locked_controller_type = 2;
    auto l = psx_model(locked);
    launcher_model_set_pad_mode(l.get(), 0, LAUNCHER_PAD_NEGCON);
    EXPECT_EQ(l->settings.controller_type[0], 2);
}

TEST(LauncherInputTypes, WithoutATableTheTypeFollowsTheSource) {
    RecompLauncherCGameInfo g = psx_host();
    g.platform_name = "SUPER NINTENDO";
    LauncherModel m{};
    launcher_model_init(&m, nullptr, &g, nullptr);
    m.system_profile = nullptr;  // the fallback rules
    launcher_model_set_source(&m, 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    EXPECT_EQ(m.settings.controller_type[0], LAUNCHER_PAD_DIGITAL);
    launcher_model_set_pad_mode(&m, 0, LAUNCHER_PAD_ANALOG);
    EXPECT_EQ(m.settings.controller_type[0], LAUNCHER_PAD_DIGITAL) << "a keyboard seat is digital";
    launcher_model_set_source(&m, 0, LAUNCHER_SRC_GAMEPAD, 0, nullptr, nullptr);
    EXPECT_EQ(m.settings.controller_type[0], LAUNCHER_PAD_ANALOG);
    launcher_model_set_pad_mode(&m, 0, 9);
    EXPECT_EQ(m.settings.controller_type[0], 2);
    launcher_model_set_pad_mode(&m, 0, LAUNCHER_PAD_NEGCON);
    EXPECT_EQ(m.settings.controller_type[0], 2);
    EXPECT_EQ(launcher_model_active_button_count(&m, 0), 12);
}

TEST(LauncherInputPointer, SensitivityGyroAndMouseButtons) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    launcher_model_set_mouse_sensitivity(m.get(), 1.0f);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
    launcher_model_set_mouse_sensitivity(m.get(), 0.0f);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.01f);
    // A NaN passes every clamp: it keeps the stored value.
    launcher_model_set_mouse_sensitivity(m.get(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.01f);
    m->settings.gyro_sensitivity = 2.0f;
    launcher_model_set_gyro_sensitivity(m.get(), 0.1f);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 2.0f) << "gyro is not offered";
    m->gyro_supported = true;
    launcher_model_set_gyro_sensitivity(m.get(), 0.1f);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 0.25f);
    launcher_model_set_mouse_bind(m.get(), 1, -7);
    launcher_model_set_mouse_bind(m.get(), 2, 6);
    launcher_model_set_mouse_bind(m.get(), 3, 6);
    EXPECT_EQ(m->settings.mouse_buttons[1], -1);
    EXPECT_EQ(m->settings.mouse_buttons[2], 6);
    launcher_model_toggle_mouse_invert_y(m.get());
    EXPECT_EQ(m->settings.mouse_invert_y, 1);
}

TEST(LauncherCapture, KeysAndPadsGoToTheCurrentPlayer) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    m->current_player = 1;
    launcher_model_begin_capture(m.get(), 24);
    EXPECT_FALSE(m->capture.capture_active) << "beyond the profile's 24 buttons";
    launcher_model_begin_capture_slot(m.get(), 5, 1);
    ASSERT_TRUE(m->capture.capture_active);
    EXPECT_EQ(m->capture.capture_slot, 1);
    EXPECT_TRUE(m->capture.started);
    launcher_model_set_captured_pad(m.get(), 9);  // not a gamepad capture
    launcher_model_set_captured_key(m.get(), 44);
    EXPECT_EQ(m->settings.key_bindings[1][5], 44);
    EXPECT_EQ(m->settings.pad_bindings[1][5], 0);
    // An out-of-range pad capture only turns the running capture to the pad.
    launcher_model_begin_pad_capture(m.get(), 99);
    EXPECT_TRUE(m->capture.capture_from_pad);
    EXPECT_EQ(m->capture.capture_button, 5);
    launcher_model_set_captured_pad(m.get(), 3);
    EXPECT_EQ(m->settings.pad_bindings[1][5], 3);
    launcher_model_cancel_capture(m.get());
    EXPECT_FALSE(m->capture.capture_active);
    launcher_model_set_captured_key(m.get(), 1);
    EXPECT_EQ(m->settings.key_bindings[1][5], 44);
}

TEST(LauncherCapture, HotkeyCameraAndButtonCapturesExcludeEachOther) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    launcher_model_begin_capture(m.get(), 0);
    launcher_model_begin_hk_capture(m.get(), 21);
    EXPECT_FALSE(m->capture.hotkey_capture_active);
    launcher_model_begin_hk_capture(m.get(), 20);
    EXPECT_TRUE(m->capture.hotkey_capture_active);
    EXPECT_FALSE(m->capture.capture_active);
    launcher_model_begin_camera_capture(m.get(), 11);
    EXPECT_TRUE(m->capture.camera_capture_active);
    EXPECT_FALSE(m->capture.hotkey_capture_active);
    launcher_model_begin_capture(m.get(), 1);
    EXPECT_FALSE(m->capture.camera_capture_active);
    launcher_model_cancel_capture(m.get());
    launcher_model_begin_hk_capture(m.get(), 3);
    launcher_model_cancel_capture(m.get());
    EXPECT_TRUE(m->capture.hotkey_capture_active) << "cancel leaves a hotkey capture alone";
    launcher_model_cancel_hk_capture(m.get());
    EXPECT_FALSE(m->capture.hotkey_capture_active);
}

TEST(LauncherCapture, MapAllWalksTheBindOrder) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    m->current_player = 0;
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", nullptr);  // no GUID: keyboard
    launcher_model_begin_map_all(m.get());
    ASSERT_TRUE(m->capture.map_all_active);
    EXPECT_FALSE(m->capture.capture_from_pad);
    std::vector<int> order{m->capture.capture_button};
    for (int i = 0; i < 23; ++i) {
        launcher_model_map_all_advance(m.get());
        order.push_back(m->capture.capture_button);
    }
    EXPECT_EQ(order, std::vector<int>(std::begin(kPsxGamepadBindOrder), std::end(kPsxGamepadBindOrder)));
    launcher_model_map_all_advance(m.get());
    EXPECT_FALSE(m->capture.map_all_active);
    EXPECT_FALSE(m->capture.capture_active);
    EXPECT_EQ(m->capture.map_all_step, 0);

    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid");
    launcher_model_begin_map_all(m.get());
    EXPECT_TRUE(m->capture.capture_from_pad);
    launcher_model_map_all_advance(m.get());
    EXPECT_TRUE(m->capture.capture_wait_rest);
    EXPECT_EQ(m->capture.capture_button, 1);
}

// The wait for the pad to rest belongs to pad steps: a key step after one
// (the configuration view turned to a keyboard player) waits for nothing.
TEST(LauncherCapture, AKeyStepOfMapAllAfterAPadStepWaitsForNoPad) {
    RecompLauncherCGameInfo g = psx_host();
    auto m = psx_model(g);
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Pad", "guid");
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    m->current_player = 0;
    launcher_model_begin_map_all(m.get());
    launcher_model_map_all_advance(m.get());
    ASSERT_TRUE(m->capture.capture_wait_rest);
    m->current_player = 1;
    launcher_model_map_all_advance(m.get());
    EXPECT_TRUE(m->capture.capture_active);
    EXPECT_FALSE(m->capture.capture_from_pad);
    EXPECT_EQ(m->capture.capture_button, kPsxGamepadBindOrder[2]);
    EXPECT_FALSE(m->capture.capture_wait_rest) << "a key step has no pad to come to rest";
}

TEST(LauncherCapture, AssistBindingsAndTheirEncoding) {
    RecompLauncherCGameInfo g = psx_host();
    g.assist_count = 4;
    g.direct_assist = 2;  // assist index 1 takes a button mask
    for (const int minus_one : {0, 1}) {
        g.assist_pad_empty_is_minus1 = minus_one;
        auto m = psx_model(g);
        launcher_model_begin_assist_capture(m.get(), 3, 1);
        launcher_model_set_captured_pad(m.get(), 0);
        EXPECT_EQ(m->settings.assist_pads[3], minus_one ? -1 : 0);
        launcher_model_begin_assist_capture(m.get(), 4, 0);  // beyond the count
        launcher_model_set_captured_key(m.get(), 50);
        EXPECT_EQ(m->settings.assist_keys[4], 0);
        launcher_model_begin_assist_capture(m.get(), 0, 0);
        launcher_model_set_captured_key(m.get(), 50);
        EXPECT_EQ(m->settings.assist_keys[0], 50);
        EXPECT_EQ(m->settings.key_bindings[0][0], 0) << "an assist capture is not a button capture";
    }
    auto m = psx_model(g);
    struct Case {
        int assist, button, value;
    } cases[] = {{0, 3, 4}, {1, 3, 1008}, {0, 32, 0}, {1, 30, 1000 + (1 << 30)},
                 // 1000 + 2^31 does not fit the bindings' int32: no value.
                 {1, 31, 0}, {0, 31, 32}, {0, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m.get(), c.assist, c.button), c.value)
            << c.assist << "/" << c.button;
}

TEST(LauncherCapture, ResetsCopyTheHostsDefaults) {
    RecompLauncherCSettings defaults{};
    defaults.key_bindings[2][7] = 77;
    defaults.pad_bindings[2][7] = 7;
    int32_t key_defaults[16] = {5, 6};
    int32_t pad_defaults[16] = {8, 9};
    RecompLauncherCGameInfo g = psx_host();
    g.default_settings = &defaults;
    g.assist_count = 2;
    g.assist_key_defaults = key_defaults;
    g.assist_pad_defaults = pad_defaults;
    auto m = psx_model(g);
    m->settings.key_bindings[2][7] = 1;
    launcher_model_reset_player_bindings(m.get(), 2);
    EXPECT_EQ(m->settings.key_bindings[2][7], 1) << "bindings live in the binding files";
    g.bindings_in_settings = 1;
    launcher_model_reset_player_bindings(m.get(), 2);
    EXPECT_EQ(m->settings.key_bindings[2][7], 77);
    EXPECT_EQ(m->settings.pad_bindings[2][7], 7);
    m->settings.assist_keys[1] = m->settings.assist_pads[1] = 0;
    launcher_model_reset_assist_bindings(m.get());
    EXPECT_EQ(m->settings.assist_keys[1], 6);
    EXPECT_EQ(m->settings.assist_pads[1], 9);
}

TEST(LauncherInputSources, CyclingSkipsKindsTheHostRefuses) {
    RecompLauncherCGameInfo g = psx_host();
    g.mouse_source_allowed = 0;
    auto m = psx_model(g);
    m->settings.input_source[3] = LAUNCHER_SRC_GAMEPAD;
    launcher_model_cycle_player_src(m.get(), 3);
    EXPECT_EQ(m->settings.input_source[3], LAUNCHER_SRC_GUNCON);
    launcher_model_cycle_player_src(m.get(), 3);
    EXPECT_EQ(m->settings.input_source[3], LAUNCHER_SRC_NONE);
    EXPECT_EQ(launcher_model_source_is_pointer(LAUNCHER_SRC_GUNCON), 1);
    EXPECT_EQ(launcher_model_source_is_pointer(LAUNCHER_SRC_GAMEPAD), 0);
}

}  // namespace
