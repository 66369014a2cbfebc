// Input nobody types: debug and environment overrides, synthetic events,
// the light gun's aim, the guest TTY, the mods' host settings and the replay
// settings text.
#include "host/input/input_fixture.h"

#include "debug/debug_reply.h"
#include "debug/host_frame_diag.h"
#include "debug/input_override.h"

#include "host/frame/host_frame.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/frame/host_mod_settings.h"
#include "host/replay/replay_host.h"
#include "mods/mod_runtime_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/gpu/gpu_state.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <string>
#include <vector>

namespace {

using namespace Tamarind::test;

class Overrides : public HostInputTest {};

TEST_F(Overrides, HoldPadsSwitchHoldsCrossForTheRun) {
    psx_switch_set(PSX_SW_HOLD_PADS, "bfff");
    set_player(0, "keyboard");
    refresh_player_devices();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        frame();
        env_pad_hold_apply();
        EXPECT_EQ(poll_word(0), 0xBFFF);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tamarind: PSX_HOLD_PADS 1 port(s)"), std::string::npos);
    EXPECT_EQ(out.find("PSX_HOLD_PADS", out.find("PSX_HOLD_PADS") + 1), std::string::npos) << "logged once";
}

TEST_F(Overrides, PlayerOneWordMirrorsTheDpadOnAnAnalogStick) {
    g_controller_mode_locked = true;
    set_player(0, "keyboard");
    refresh_player_devices();
    sample_pad_into_sio(0xFFEF);  // Up
    uint8_t s[4];
    sio_get_pad_sticks(0, s);
    EXPECT_EQ(s[0], 128);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFEF);
    set_player(0, "keyboard", kModeDigital);
    sample_pad_into_sio(0xFFDF);  // Right
    sio_get_pad_sticks(0, s);
    EXPECT_EQ(s[0], 128) << "a digital player's sticks stay centred";
}

// The debug tool's sticks, pad type and port 1 connection ride with its
// player 1 word: it names them for that word, so they stand above what the
// word alone would give.
TEST_F(Overrides, TheToolsSticksTypeAndConnectionRideWithThePlayerOneWord) {
    set_player(0, "keyboard", kModeDigital);
    refresh_player_devices();
    run_debug_command(R"({"cmd":"set_input","buttons":"0xFFEF","lx":10,"ly":20,"rx":30,"ry":40,"pad_type":1})");
    apply_input_override_to_sio(debug_server_get_input_override());
    uint8_t s[4];
    sio_get_pad_sticks(0, s);
    EXPECT_EQ(s[0], 10);
    EXPECT_EQ(s[1], 20);
    EXPECT_EQ(s[2], 30);
    EXPECT_EQ(s[3], 40) << "a digital player's word alone gives centred sticks";
    run_debug_command(R"({"cmd":"clear_input","port":1})");
    debug_input_override_reset_for_test();
}

TEST_F(Overrides, PortTwoOverrideReleasesOnceAndKeepsTheConnection) {
    apply_input_override_port2(0xBFFF);
    EXPECT_EQ(sio_get_pad_connected(1), 1) << "connected to be driven";
    EXPECT_EQ(poll_word(1), 0xBFFF);
    sio_set_pad_state_slot(1, 0x7FFF);  // someone else writes the port
    apply_input_override_port2(-1);
    EXPECT_EQ(sio_get_pad_buttons_slot(1), 0xFFFF) << "released when the override ends";
    sio_set_pad_state_slot(1, 0x7FFF);
    apply_input_override_port2(-1);
    EXPECT_EQ(sio_get_pad_buttons_slot(1), 0x7FFF) << "only once";
    EXPECT_EQ(sio_get_pad_connected(1), 1);
}

// The pad model has five slots (both ports and a tap's seats B to D), so the
// seat pass drives seats 2 to 4 and leaves the words of seats 5 to 7 unread.
TEST_F(Overrides, SeatPassDrivesTheSeatsThePadModelHas) {
    debug_input_override_reset_for_test();
    for (int port = 3; port <= 8; ++port) {
        run_debug_command(R"({"cmd":"press","frames":1,"buttons":48895,"port":)" + std::to_string(port) + "}");
    }
    apply_input_override_seats();
    for (int seat = 2; seat <= 4; ++seat) {
        EXPECT_EQ(sio_get_pad_buttons_slot(seat), 0xBEFF) << "seat " << seat;
        EXPECT_EQ(debug_server_get_input_override_seat(seat), -1) << "seat " << seat << "'s one frame was taken";
    }
    for (int seat = 5; seat <= 7; ++seat) {
        EXPECT_EQ(debug_server_get_input_override_seat(seat), 0xBEFF) << "seat " << seat << " is left unread";
    }
    debug_input_override_reset_for_test();
}

TEST_F(Overrides, SyntheticMouseIsMotionThenPressThenRelease) {
    ASSERT_EQ(psx_debug_push_host_mouse(10, 20, 0), 1);
    ASSERT_EQ(psx_debug_push_host_mouse(5, 5, -1), 1);
    EXPECT_EQ(psx_debug_push_host_key("no such key", 1, 0), 0);
    ASSERT_EQ(psx_debug_push_host_key("F9", 1, 0), 1);
    std::vector<Uint32> types;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
            e.type == SDL_MOUSEWHEEL || e.type == SDL_KEYDOWN) {
            types.push_back(e.type);
        }
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            EXPECT_EQ(e.button.x, 10);
        } else if (e.type == SDL_MOUSEWHEEL) {
            EXPECT_EQ(e.wheel.y, -1);
        } else if (e.type == SDL_KEYDOWN) {
            EXPECT_EQ(e.key.keysym.sym, SDLK_F9);
        }
    }
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION,
                                          SDL_MOUSEWHEEL, SDL_KEYDOWN}));
}

TEST(GunconAim, PictureInsideTheWindowAndTheDisplayRange) {
    unsigned x = 0, y = 0;
    // Unprogrammed display range on PAL: the default range; the left edge.
    const uint32_t x1 = h_display_x1, x2 = h_display_x2, y1 = v_display_y1, y2 = v_display_y2;
    h_display_x1 = h_display_x2 = 0;
    guncon_position(0, 240, 640, 480, 4, 3, true, false, &x, &y);
    EXPECT_EQ(x, 83u);
    // A 16:9 window holds a 4:3 picture with side bars: the bars are off screen.
    guncon_position(50, 300, 1280, 720, 4, 3, false, false, &x, &y);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 10u);
    guncon_position(640, 360, 1280, 720, 4, 3, false, true, &x, &y);
    EXPECT_EQ(y, 10u) << "the off-screen control";
    h_display_x1 = 0x260;
    h_display_x2 = 0xC60;
    v_display_y1 = 16;
    v_display_y2 = 256;
    guncon_position(640, 360, 1280, 720, 4, 3, false, false, &x, &y);
    EXPECT_EQ(x, static_cast<unsigned>(std::lround((0.5 * (0xC60 - 0x260) + 0x260) * 8 / 53.693175) - 11));
    EXPECT_EQ(y, 16u + 120u);
    h_display_x1 = x1, h_display_x2 = x2, v_display_y1 = y1, v_display_y2 = y2;
}

// Scaled motion keeps its remainders: at half sensitivity 3 pixels a frame
// count 1, 2, 1, 2 (and -1, -2 the other way), nothing lost or gained.
TEST(HostMouse, ScaledMotionCarriesItsRemainders) {
    double frac[2] = {0, 0};
    std::vector<int> xs, ys;
    for (int frame = 0; frame < 4; ++frame) {
        int mx = 0, my = 0;
        mouse_scaled_motion(3.0f, -3.0f, 0.5, frac, &mx, &my);
        xs.push_back(mx);
        ys.push_back(my);
    }
    EXPECT_EQ(xs, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(ys, (std::vector<int>{-1, -2, -1, -2}));
    EXPECT_EQ(frac[0], 0.0);
    EXPECT_EQ(frac[1], 0.0);
}

// The light gun's controls: trigger, A and B press their bits; the no-light
// control aims off screen, the off-screen shot aims off screen and pulls the
// trigger.
TEST(GunconAim, TheControlsPressTheirButtonsAndAimOffScreen) {
    psx_keybinds_reset();
    psx_keybinds_load_text("[guncon]\ntrigger = K\na = L\nb = J\nno_light = I\noffscreen_shot = O\n", "test");
    const struct {
        SDL_Scancode key;
        unsigned buttons;
        bool off_screen;
    } cases[] = {
        {SDL_SCANCODE_UNKNOWN, 0xFFFF, false}, {SDL_SCANCODE_K, 0xDFFF, false}, {SDL_SCANCODE_L, 0xFFF7, false},
        {SDL_SCANCODE_J, 0xBFFF, false},       {SDL_SCANCODE_I, 0xFFFF, true},  {SDL_SCANCODE_O, 0xDFFF, true},
    };
    for (const auto& c : cases) {
        uint8_t keys[SDL_NUM_SCANCODES] = {};
        if (c.key != SDL_SCANCODE_UNKNOWN) keys[c.key] = 1;
        bool off_screen = !c.off_screen;
        EXPECT_EQ(guncon_buttons(keys, &off_screen), c.buttons) << c.key;
        EXPECT_EQ(off_screen, c.off_screen) << c.key;
    }
    psx_keybinds_reset();
}

// The crosshair is asked of the system once: one it cannot give leaves the
// system's cursor for the rest of the run, however often the gun aims again.
int s_cursor_asks = 0;
SDL_Cursor* no_cursor(SDL_SystemCursor) {
    ++s_cursor_asks;
    return nullptr;
}

TEST(GunconAim, TheCrosshairIsAskedForOnce) {
    host_mouse_reset();
    host_mouse_set_cursor_maker_for_test(no_cursor);
    s_cursor_asks = 0;
    for (int frame = 0; frame < 3; ++frame) {
        guncon_crosshair(true);
        guncon_crosshair(false);
    }
    EXPECT_EQ(s_cursor_asks, 1);
    host_mouse_set_cursor_maker_for_test(nullptr);
    host_mouse_reset();
}

TEST(ModHostSettings, RangesAreChecked) {
    host_mod_settings_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_disc_speed(0, 257), 0);
    EXPECT_EQ(psx_mod_set_disc_speed(1025, 0), 0);
    EXPECT_EQ(psx_mod_set_load_acceleration(1024, 61), 0);
    EXPECT_EQ(psx_mod_set_auto_skip_fmv(2), 0);
    EXPECT_EQ(psx_mod_set_auto_skip_fmv(-1), 0) << "a switch is 0 or 1";
    EXPECT_EQ(g_auto_skip_fmv, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tamarind: mod rejected invalid auto-skip-FMV value -1"), std::string::npos) << err;
    EXPECT_NE(err.find("rejected disc speed (divisor 0, instant budget 257)"), std::string::npos);
    EXPECT_NE(err.find("rejected load acceleration (multiplier 1024, release frames 61)"), std::string::npos);
    EXPECT_EQ(psx_mod_set_disc_speed(4, 0), 1);
    EXPECT_EQ(g_mod_disc_speed_divisor, 4);
    EXPECT_EQ(g_mod_disc_instant_rate, -1);
    EXPECT_EQ(psx_mod_set_disc_speed(0, 8), 1);
    EXPECT_EQ(g_mod_disc_instant_rate, 8);
    EXPECT_EQ(psx_mod_set_load_acceleration(1024, 60), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_auto_skip_fmv(1), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("mod enabled automatic FMV skipping"), std::string::npos);
    host_mod_settings_reset();
}

TEST_F(Overrides, ReplaySettingsTextAppliesWhatItKnowsAndListsTheRest) {
    // No mod plan committed, whatever an earlier test of the run committed.
    std::string& fingerprint = TamarindV4::state().plan.fingerprint;
    const std::string committed = fingerprint;
    fingerprint.clear();
    char text[1024];
    replay_host_settings_capture(text, sizeof text);
    EXPECT_NE(std::string(text).find("p1_connected="), std::string::npos);
    EXPECT_NE(std::string(text).find("\nmods=none\n"), std::string::npos);
    char mismatch[128];
    const int idle = psx_idle_skip_setting();
    replay_settings_apply_text("mods=other\nidle_skip=1\nfoo=3\nno equals sign\np2_connected=1\n", mismatch,
                               sizeof mismatch);
    EXPECT_STREQ(mismatch, "enabled mods, foo");
    EXPECT_EQ(psx_idle_skip_setting(), 1);
    EXPECT_EQ(sio_get_pad_connected(1), 1);
    psx_idle_skip_set_enabled(idle);
    char reason[64] = {};
    g_offline_pad_count = 3;
    EXPECT_EQ(replay_host_can_record(reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "a multitap is attached") << "three offline pads need one";
    g_offline_pad_count = 2;
    char product[512];
    replay_host_product(product, sizeof product);
    EXPECT_NE(std::string(product).find("renderer="), std::string::npos);
#if !defined(_WIN32)
    // The product names the platform the run is on: a replay recorded here
    // is no product of a Windows build.
    const std::string made = product;
    EXPECT_EQ(made.substr(made.size() - std::strlen("\nplatform=linux-x64\n")), "\nplatform=linux-x64\n") << made;
#endif
    fingerprint = committed;
}

// A value past an int's range stands at the range's end: cut to its low
// bits, 4294967298 would be CD speed 2 and 4294967296 an instant rate of 0.
TEST_F(Overrides, ReplaySettingsPastAnIntAreNotTheirLowBits) {
    const int speed = cdrom_get_speed(), rate = cdrom_get_instant_rate();
    const struct {
        const char* text;
        int speed, rate;
    } cases[] = {{"cd_speed=4294967298\ncd_instant_rate=4294967296\n", INT_MAX, 4096},
                 {"cd_speed=-4294967294\ncd_instant_rate=99999999999999999999999\n", INT_MIN, 4096},
                 {"cd_speed=2\ncd_instant_rate=8\n", 2, 8}};
    char mismatch[128];
    for (const auto& c : cases) {
        cdrom_set_instant_rate(32);
        replay_settings_apply_text(c.text, mismatch, sizeof mismatch);
        EXPECT_EQ(cdrom_get_speed(), c.speed) << c.text;
        EXPECT_EQ(cdrom_get_instant_rate(), c.rate) << c.text;
    }
    cdrom_set_speed(speed);
    cdrom_set_instant_rate(rate);
}

// A replay names the committed mod plan by its fingerprint, printable
// characters only and at most 200, and playback compares it.
TEST_F(Overrides, ReplaySettingsNameTheCommittedModPlan) {
    std::string& fingerprint = TamarindV4::state().plan.fingerprint;
    const std::string before = fingerprint;
    fingerprint = "ab cd\tef" + std::string(300, '9');
    char text[1024];
    replay_host_settings_capture(text, sizeof text);
    const std::string expected = "\nmods=abcdef" + std::string(194, '9') + "\n";
    EXPECT_NE(std::string(text).find(expected), std::string::npos) << text;
    char mismatch[64];
    replay_settings_apply_text(expected.c_str() + 1, mismatch, sizeof mismatch);
    EXPECT_STREQ(mismatch, "");
    replay_settings_apply_text("mods=none\n", mismatch, sizeof mismatch);
    EXPECT_STREQ(mismatch, "enabled mods") << "recorded without mods";
    fingerprint = before;
}

}  // namespace
