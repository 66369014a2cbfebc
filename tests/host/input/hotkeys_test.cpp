// Host hotkeys and controller shortcuts driven through SDL's event queue,
// and the pause stack with its host pause loop.
#include "host/input/input_fixture.h"
#include "host/frame/frame_fixture.h"
#include "runtime/gpu/gpu_ports.h"

#include "config/runtime_settings.h"
#include "host/audio/host_volume.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_keymap.h"
#include "host/input/mod_input.h"
#include "host/media/disc_tray.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "runtime/sio/sio_pads.h"
#include "state/savestate_requests.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x_screen.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Tamarind::test;

class Hotkeys : public HostInputTest {
protected:
    void SetUp() override {
        HostInputTest::SetUp();
        host_keymap_load_text("");
        host_volume_set(50);
        psx_video_set_scanlines(0, 0.5f);
    }
    void TearDown() override {
        psx_video_set_scanlines(0, 0.5f);
        HostInputTest::TearDown();
    }
    // One key press as the player makes it: down, drained, up, drained.
    static std::string press(SDL_Scancode sc, Uint16 mod = 0) {
        testing::internal::CaptureStdout();
        push_key(sc, true, mod);
        push_key(sc, false, mod);
        drain_host_events();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Hotkeys, DefaultHotkeysDoTheirActions) {
    set_player(0, "keyboard");
    refresh_player_devices();

    press(SDL_SCANCODE_F9);
    EXPECT_EQ(g_manual_turbo_latched, 1) << "TurboToggle latches fast forward";
    EXPECT_TRUE(fast_forward_held());
    press(SDL_SCANCODE_F9);
    EXPECT_EQ(g_manual_turbo_latched, 0);

    EXPECT_STREQ(host_osd_notice(), "Fast forward: off") << "both presses say what they did";

    // The software renderer draws no scanlines: the key says so and changes
    // nothing; the OpenGL renderer's are turned on.
    const int gl_was = g_gl_active;
    g_gl_active = 0;
    press(SDL_SCANCODE_F6);
    EXPECT_EQ(g_video_scanlines, 0) << "Scanlines (software)";
    EXPECT_STREQ(host_osd_notice(), "No scanlines: the OpenGL renderer draws them");
    g_gl_active = 1;
    press(SDL_SCANCODE_F6);
    EXPECT_EQ(g_video_scanlines, 1) << "Scanlines (OpenGL)";
    EXPECT_STREQ(host_osd_notice(), "Scanlines on");
    g_gl_active = gl_was;

    press(SDL_SCANCODE_KP_PLUS);
    EXPECT_EQ(host_volume_get(), 55) << "VolumeUp";
    push_key(SDL_SCANCODE_KP_MINUS, true);
    push_key(SDL_SCANCODE_KP_MINUS, true, 0, true);
    push_key(SDL_SCANCODE_KP_MINUS, true, 0, true);
    drain_host_events();
    EXPECT_EQ(host_volume_get(), 40) << "VolumeDown repeats in steps of 5";

    press(SDL_SCANCODE_F7);
    EXPECT_EQ(savestate_menu_open, 1) << "SaveStateMenu opens";
    EXPECT_EQ(savestate_menu_open_key, SDLK_F7);
    press(SDL_SCANCODE_F7);
    EXPECT_EQ(savestate_menu_open, 0);

    // No slot folder is configured here: a submitted request is refused by
    // the savestate layer with its "not configured" line.
    EXPECT_NE(press(SDL_SCANCODE_F5).find("savestate: not configured"), std::string::npos)
        << "QuickSave submits the quick slot";
    EXPECT_EQ(press(SDL_SCANCODE_F5, KMOD_LSHIFT).find("savestate:"), std::string::npos)
        << "QuickLoad without a quick save submits nothing";
    EXPECT_STREQ(host_osd_notice(), "No quick save exists");
    EXPECT_EQ(g_savestate_input_guard_max_until, 0u) << "nor arms the input guard";
    // Rewind is not configured here: the toggle tells the player so through
    // the notices the host gives the savestate layer.
    static const SavestateFrontendHooks notices = {nullptr, nullptr, nullptr, nullptr, host_osd_push};
    savestate_set_frontend_hooks(&notices);
    press(SDL_SCANCODE_F8);
    EXPECT_STREQ(host_osd_notice(), "Rewind is off \xE2\x80\x94 enable it in Settings") << "Rewind toggles the strip";
    savestate_set_frontend_hooks(nullptr);

    press(SDL_SCANCODE_F6, KMOD_LCTRL);
    EXPECT_TRUE(g_controller_ports_swapped) << "SwapControllerPorts";
    EXPECT_EQ(sio_get_pads_swapped(), 1);
    press(SDL_SCANCODE_F6, KMOD_LCTRL);
    EXPECT_FALSE(g_controller_ports_swapped);

    press(SDL_SCANCODE_F);
    EXPECT_EQ(s_fps_telemetry_enabled, 1) << "DisplayPerf turns the FPS readout on";

    const uint64_t generation = sio_pad_host_type_generation();
    g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
    press(SDL_SCANCODE_F3);
    EXPECT_EQ(sio_pad_host_type_generation(), generation + 1) << "AnalogMode asks the pad to toggle";

    set_player(1, "mouse");
    const int wanted = g_runtime_settings.mouse_capture_wanted;
    press(SDL_SCANCODE_F10, KMOD_LCTRL);
    EXPECT_NE(g_runtime_settings.mouse_capture_wanted, wanted) << "MouseCapture";
    g_runtime_settings.mouse_capture_wanted = wanted;
}

// Keypad + and - say the new level on screen, as the other hotkeys say what
// they did, also for a held key's repeats and at either end of the range.
// The fast-forward latch's notice stays two seconds, long enough to be read
// (the picture itself shows little of a speed).
uint32_t s_osd_now = 0;

TEST_F(Hotkeys, TheFastForwardNoticeStaysTwoSeconds) {
    struct RestoreClock {
        ~RestoreClock() {
            host_osd_set_ticks_source(nullptr);
            host_osd_reset();
        }
    } restore;
    host_osd_reset();
    host_osd_set_ticks_source([] { return s_osd_now; });
    set_player(0, "keyboard");
    refresh_player_devices();
    for (const char* said : {"Fast forward: ", "Fast forward: off"}) {
        s_osd_now = 10000;
        press(SDL_SCANCODE_F9);
        ASSERT_EQ(std::string(host_osd_notice()).rfind(said, 0), 0u) << host_osd_notice();
        s_osd_now = 11900;
        EXPECT_EQ(std::string(host_osd_notice()).rfind(said, 0), 0u) << "still shown after 1.9 s";
        s_osd_now = 12001;
        EXPECT_STREQ(host_osd_notice(), "") << "gone after 2 s";
    }
    EXPECT_EQ(g_manual_turbo_latched, 0);
}

TEST_F(Hotkeys, TheVolumeKeysShowTheNewLevel) {
    struct Case {
        int from;
        SDL_Scancode key;
        bool repeat;
        const char* said;
    };
    for (const Case& c : {Case{50, SDL_SCANCODE_KP_PLUS, false, "Volume: 55%"},
                          Case{50, SDL_SCANCODE_KP_MINUS, false, "Volume: 45%"},
                          Case{30, SDL_SCANCODE_KP_MINUS, true, "Volume: 25%"},
                          Case{100, SDL_SCANCODE_KP_PLUS, false, "Volume: 100%"},
                          Case{3, SDL_SCANCODE_KP_MINUS, false, "Volume: 0%"}}) {
        host_osd_reset();
        host_volume_set(c.from);
        push_key(c.key, true, 0, c.repeat);
        push_key(c.key, false);
        drain_host_events();
        EXPECT_STREQ(host_osd_notice(), c.said) << "from " << c.from;
        const uint32_t* px = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(host_osd_image(&px, &w, &h), 1) << "the notice is drawn";
        EXPECT_EQ(host_osd_volume_image(&px, &w, &h), 1) << "and the bar beside it";
    }
    host_osd_reset();
}

// The FPS readout measures from the moment it is turned on: a readout
// switched off during a long stop and on again does not average the stop
// into its first figure.
TEST_F(Hotkeys, TheFpsReadoutMeasuresFromWhenItIsTurnedOn) {
    g_headless = 1;  // the figure goes to standard error only
    SimHostClock clock;
    const uint64_t frames = s_frame_count;
    // One readout second of 60 game frames; answers the line it printed.
    const auto second = [&]() {
        clock.advance_ms(1000);
        s_frame_count += 60;
        testing::internal::CaptureStderr();
        fps_telemetry_tick();
        return testing::internal::GetCapturedStderr();
    };
    const auto tick = [&]() {
        testing::internal::CaptureStderr();
        fps_telemetry_tick();
        return testing::internal::GetCapturedStderr();
    };
    press(SDL_SCANCODE_F);
    ASSERT_EQ(s_fps_telemetry_enabled, 1);
    EXPECT_EQ(tick(), "") << "the first frame only starts the measure";
    EXPECT_NE(second().find("[FPS] game: 60.0 fps"), std::string::npos);
    press(SDL_SCANCODE_F);
    ASSERT_EQ(s_fps_telemetry_enabled, 0);
    clock.advance_ms(10000);  // ten seconds stopped, no frames
    press(SDL_SCANCODE_F);
    ASSERT_EQ(s_fps_telemetry_enabled, 1);
    EXPECT_EQ(tick(), "") << "turning it on starts a new measure";
    EXPECT_NE(second().find("[FPS] game: 60.0 fps"), std::string::npos);
    press(SDL_SCANCODE_F);
    s_frame_count = frames;
    g_headless = 0;
}

// Ctrl+C reinserts the disc through the disc tray (the lid opens and closes
// on the same disc), not only a notice.
// The readout keeps the window's own title as its base across a pause:
// read again from the window, the base would already hold the readout.
TEST_F(Hotkeys, TheFpsReadoutTitleSurvivesAPause) {
    SimHostClock clock;
    sdl_window = SDL_CreateWindow("Ruckus", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl_window, nullptr);
    press(SDL_SCANCODE_F);
    ASSERT_EQ(s_fps_telemetry_enabled, 1);
    const auto seconds = [&](int n) {
        testing::internal::CaptureStderr();
        fps_telemetry_tick();
        for (int i = 0; i < n; ++i) {
            clock.advance_ms(1000);
            s_frame_count += 60;
            fps_telemetry_tick();
        }
        testing::internal::GetCapturedStderr();
    };
    seconds(1);
    ASSERT_EQ(std::string(SDL_GetWindowTitle(sdl_window)).rfind("Ruckus  [Game", 0), 0u);
    ASSERT_EQ(psx_host_pause_push("debug"), 1);
    host_pause_set_pass_observer([](int) { psx_host_pause_pop(); });
    host_pause_loop();
    host_pause_set_pass_observer(nullptr);
    seconds(2);
    const std::string title = SDL_GetWindowTitle(sdl_window);
    EXPECT_EQ(title.rfind("Ruckus  [Game", 0), 0u) << title;
    EXPECT_EQ(title.find("[Game", 9), std::string::npos) << "one readout, not one per pause: " << title;
    press(SDL_SCANCODE_F);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window), "Ruckus");
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
}

TEST_F(Hotkeys, DiscReinsertGoesThroughTheTray) {
    psx_disc_tray_reset();
    const PsxDiscTrayLogEntry* ring = nullptr;
    const uint64_t before = psx_disc_tray_log(&ring);
    press(SDL_SCANCODE_C, KMOD_LCTRL);
    ASSERT_EQ(psx_disc_tray_log(&ring), before + 1);
    const PsxDiscTrayLogEntry& e = ring[before % PSX_DISC_TRAY_LOG_ENTRIES];
    EXPECT_STREQ(psx_disc_tray_origin_name(e.origin), "hotkey_reinsert");
    EXPECT_EQ(e.requested, 0) << "the current disc";
    EXPECT_EQ(e.result, PSX_DISC_TRAY_OK);
    EXPECT_STREQ(host_osd_notice(), "CD reinsert");
    psx_disc_tray_reset();
}

TEST_F(Hotkeys, QuickSaveAndLoadOnOneKeyConflict) {
    host_keymap_load_text("[KeyMap]\nQuickSave = F5\nQuickLoad = F5\n");
    const std::string out = press(SDL_SCANCODE_F5);
    EXPECT_EQ(out.find("savestate:"), std::string::npos) << "neither saves nor loads";
}

// A key bound to OpenLauncher and to a later hotkey: without a pause menu to
// open (one disc, no settings host) the press goes on to the later hotkey;
// with one, the menu takes it.
TEST_F(Hotkeys, OpenLauncherFallsThroughWhenThereIsNoPauseMenu) {
    struct Reset {
        ~Reset() {
            psx_runtime_menu_reset();
            savestate_menu_open = 0;
        }
    } reset;
    host_keymap_load_text("[KeyMap]\nOpenLauncher = F7\nSaveStateMenu = F7\n");
    psx_runtime_menu_reset();
    psx_runtime_menu_init();
    ASSERT_EQ(psx_runtime_menu_model(), nullptr);
    press(SDL_SCANCODE_F7);
    EXPECT_EQ(savestate_menu_open, 1) << "the later hotkey acts";
    press(SDL_SCANCODE_F7);
    EXPECT_EQ(savestate_menu_open, 0);
    psx_runtime_menu_set_host(&kRuntimeMenuHost);
    psx_runtime_menu_init();
    ASSERT_NE(psx_runtime_menu_model(), nullptr);
    press(SDL_SCANCODE_F7);
    EXPECT_EQ(psx_runtime_menu_is_open(), 1);
    EXPECT_EQ(savestate_menu_open, 0) << "the pause menu took the press";
}

TEST_F(Hotkeys, FullscreenKeyTogglesOnceWhileHeld) {
    sdl_window = SDL_CreateWindow("hotkeys", 0, 0, 320, 240, 0);
    ASSERT_NE(sdl_window, nullptr);
    psx_window_fullscreen_reset();
    push_key(SDL_SCANCODE_F, true, KMOD_LCTRL);
    push_key(SDL_SCANCODE_F, true, KMOD_LCTRL, true);
    drain_host_events();
    EXPECT_EQ(psx_window_fullscreen_mode(), 1) << "borderless, and the repeat does nothing";
    push_key(SDL_SCANCODE_F, true, KMOD_LCTRL);
    drain_host_events();
    EXPECT_EQ(psx_window_fullscreen_mode(), 0);
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    psx_window_fullscreen_reset();
}

TEST_F(Hotkeys, ControllerShortcutCodes) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    ASSERT_NE(g_players[0].gamepad, nullptr);
    const auto state = [&](std::initializer_list<int> buttons, int16_t axis2 = 0) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) pad.button(b, false);
        for (int b : buttons) pad.button(b, true);
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, axis2);
        SDL_GameControllerUpdate();
    };
    constexpr int kBack = SDL_CONTROLLER_BUTTON_BACK, kLB = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                  kRB = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    const int lb = 1000 + (1 << kLB), lb_rb = 1000 + (1 << kLB) + (1 << kRB);
    state({kLB});
    EXPECT_FALSE(hotkey_shortcut_down(1, lb)) << "one button needs Back";
    state({kLB, kBack});
    EXPECT_TRUE(hotkey_shortcut_down(1, lb));
    state({kLB, kRB});
    EXPECT_TRUE(hotkey_shortcut_down(1, lb_rb)) << "two buttons need no Back";
    state({kLB});
    ASSERT_EQ(psx_mod_allow_direct_shortcut(1), 1);
    EXPECT_TRUE(hotkey_shortcut_down(1, lb)) << "a direct slot needs no Back";
    EXPECT_EQ(psx_mod_allow_direct_shortcut(4), 0);
    state({kBack}, -20000);
    EXPECT_TRUE(hotkey_shortcut_down(2, 104));
    EXPECT_FALSE(hotkey_shortcut_down(2, 105));
    state({kBack}, 20000);
    EXPECT_TRUE(hotkey_shortcut_down(2, 105));
    state({kBack, SDL_CONTROLLER_BUTTON_A});
    EXPECT_TRUE(hotkey_shortcut_down(2, 1)) << "Back with button 0";
    EXPECT_FALSE(hotkey_shortcut_down(2, 0));
    EXPECT_FALSE(hotkey_shortcut_down(2, 1000));
    g_standalone = true;
    EXPECT_FALSE(hotkey_shortcut_down(2, 1)) << "no shortcuts in standalone builds";
    g_direct_shortcut_allowed = 0;  // as a new session starts, for the tests after this one
}

// The save-state menu's pad chord toggles on each new press: the first press
// opens the menu, holding it does nothing more, the second press closes it
// and says so.
TEST_F(Hotkeys, TheSaveStateChordOpensAndClosesTheMenuOnEachPress) {
    set_player(0, "gamepad");
    VirtualPad& pad = attach();
    frame();
    ASSERT_NE(g_players[0].gamepad, nullptr);
    const int saved_chord = g_hotkey_pad_save_state_menu;
    g_hotkey_pad_save_state_menu = 1000 + (1 << SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    const auto hold = [&](bool down) {
        pad.button(SDL_CONTROLLER_BUTTON_BACK, down);
        pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, down);
        SDL_GameControllerUpdate();
        savestate_menu_shortcut_poll();
    };
    ASSERT_EQ(savestate_menu_open, 0);
    hold(true);
    EXPECT_EQ(savestate_menu_open, 1) << "the first press opens it";
    EXPECT_EQ(savestate_menu_ignore_toggle_release, 1);
    hold(true);
    EXPECT_EQ(savestate_menu_open, 1) << "a held chord is one press";
    hold(false);
    EXPECT_EQ(savestate_menu_open, 1) << "the release does not close it";
    hold(true);
    EXPECT_EQ(savestate_menu_open, 0) << "the second press closes it";
    EXPECT_STREQ(host_osd_notice(), "Save states closed");
    hold(false);
    g_hotkey_pad_save_state_menu = saved_chord;
}

TEST_F(Hotkeys, ValveDesktopPadSilencesKeyboardEchoForAWhile) {
    static uint64_t now_ms = 5000;
    steam_echo_guard_set_ticks_for_test([] { return now_ms; });
    set_player(0, "gamepad");
    VirtualPad& pad = attach("Steam Virtual Gamepad", 0x28DE, 0x1205);
    frame();
    EXPECT_FALSE(steam_desktop_echo_guard());
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_GameControllerUpdate();
    EXPECT_TRUE(steam_desktop_echo_guard());
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    SDL_GameControllerUpdate();
    now_ms += 150;
    EXPECT_TRUE(steam_desktop_echo_guard()) << "still within 150 ms";
    push_key(SDL_SCANCODE_F9, true);
    drain_host_events();
    EXPECT_EQ(g_manual_turbo_latched, 0) << "the echoed key press is dropped";
    now_ms += 1;
    EXPECT_FALSE(steam_desktop_echo_guard()) << "151 ms after the last held button";
    steam_echo_guard_set_ticks_for_test(nullptr);
}

TEST_F(Hotkeys, ControllerRemovalReassignsOnlyForItsPlayer) {
    set_player(0, "gamepad");
    VirtualPad& first = attach("First");
    frame();
    VirtualPad& second = attach("Second");
    frame();
    SDL_GameController* held = g_players[0].gamepad;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(g_players[0].instance, static_cast<uint32_t>(first.id()));
    second.detach();
    frame();
    EXPECT_EQ(g_players[0].gamepad, held) << "a controller nobody used went away";
    first.detach();
    frame();
    EXPECT_EQ(g_players[0].gamepad, nullptr);
    EXPECT_EQ(g_players[0].pinned_instance, static_cast<uint32_t>(first.id())) << "it returns to this player";
}

TEST_F(Hotkeys, Misc1ButtonTogglesTheAnalogModeOfItsPlayer) {
    set_player(0, "gamepad");
    attach();
    frame();
    const uint64_t generation = sio_pad_host_type_generation();
    ASSERT_EQ(psx_debug_push_host_button("misc1", 1), 1);
    EXPECT_EQ(psx_debug_push_host_button("no-such-button", 1), 0);
    drain_host_events();
    EXPECT_EQ(sio_pad_host_type_generation(), generation + 1);
}

// A click shorter than a frame reaches the emulated mouse: the event path
// latches it while the mouse is captured, and never for a touch, for another
// window or under the input guard after a state load. The window sits on an
// X screen of this test's own, where no other test's window takes the
// keyboard focus the capture needs.
TEST_F(Hotkeys, AShortClickIsLatchedIntoTheMouseOnlyWhileItIsCaptured) {
    PrivateXScreen screen(640, 480);
    ASSERT_EQ(screen.error(), "") << "Xvfb is missing or does not start (scripts/setup.sh installs it)";
    const std::string display = screen.display_env().substr(std::strlen("DISPLAY="));
    // The video subsystem of this test, on that screen; ended before the
    // screen is, and the fixture's own put back.
    struct OnScreen {
        explicit OnScreen(const std::string& display) : display_("DISPLAY", display.c_str()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        ~OnScreen() {
            if (sdl_window) SDL_DestroyWindow(sdl_window);
            sdl_window = nullptr;
            if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        ScopedEnv display_;
        bool ok = false;
    } on_screen(display);
    ASSERT_TRUE(on_screen.ok) << SDL_GetError();
    sdl_window = SDL_CreateWindow("mouse", 0, 0, 320, 240, 0);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    ASSERT_TRUE(wait_until([] {
        SDL_PumpEvents();
        return psx_host_window_focused();
    }, 60.0, std::chrono::milliseconds(5)))
        << "the window never had the keyboard focus";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    set_player(0, "mouse");
    refresh_player_devices();  // port 1 answers as a mouse
    ASSERT_EQ(sio_get_port_device(0), SIO_DEVICE_MOUSE);
    struct Restore {
        int wanted = g_runtime_settings.mouse_capture_wanted;
        ~Restore() {
            g_runtime_settings.mouse_capture_wanted = wanted;
            g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
            input_guard_set_ticks_for_test(nullptr);
        }
    } restore;
    input_guard_set_ticks_for_test([] { return uint32_t{1000}; });
    const auto button_byte = [&] { return answers(guest.exchange(0, {0x01, 0x42, 0, 0, 0, 0, 0})).at(4); };
    const uint32_t own = SDL_GetWindowID(sdl_window);
    const struct {
        const char* what;
        uint32_t window;
        uint32_t which;
        uint8_t button;
        bool captured;      // the capture as a frame settles it before the click
        bool wanted;        // whether capture is asked for when the click arrives
        bool guarded;
        uint8_t buttons;  // 0xF4 left held, 0xF8 right held, 0xFC none
    } cases[] = {
        {"a click while captured", own, 0, SDL_BUTTON_LEFT, true, true, false, 0xF4},
        {"a right click while captured", own, 0, SDL_BUTTON_RIGHT, true, true, false, 0xF8},
        {"a middle click", own, 0, SDL_BUTTON_MIDDLE, true, true, false, 0xFC},
        {"a touch", own, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, true, true, false, 0xFC},
        {"another window's click", own + 1, 0, SDL_BUTTON_LEFT, true, true, false, 0xFC},
        {"a click under the guard", own, 0, SDL_BUTTON_LEFT, true, true, true, 0xFC},
        {"a click while not captured", own, 0, SDL_BUTTON_LEFT, false, false, false, 0xFC},
        // Capture in force and capture asked for are both needed: the frame
        // drains the click before it takes or lets go of the mouse.
        {"a click asked for before the capture is taken", own, 0, SDL_BUTTON_LEFT, false, true, false, 0xFC},
        {"a click after the capture was let go of", own, 0, SDL_BUTTON_LEFT, true, false, false, 0xFC},
    };
    for (const auto& c : cases) {
        g_runtime_settings.mouse_capture_wanted = c.captured ? 1 : 0;
        g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
        frame();  // the frame takes or lets go of the mouse as asked
        ASSERT_EQ(g_mouse_captured, c.captured) << c.what;
        g_runtime_settings.mouse_capture_wanted = c.wanted ? 1 : 0;
        sio_mouse_clear_input(0);
        if (c.guarded) arm_input_guard();
        for (const bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = c.window;
            e.button.which = c.which;
            e.button.button = c.button;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        frame();  // down and up within one frame: the button is no longer held when the pad is sampled
        EXPECT_EQ(button_byte(), c.buttons) << c.what;
    }
}

// ---- Pause stack ----

TEST_F(Hotkeys, PauseStackNestsEightDeep) {
    for (int i = 0; i < kPauseStackDepth; ++i) EXPECT_EQ(psx_host_pause_push(i == 0 ? "overlay" : "debug"), 1);
    EXPECT_EQ(psx_host_pause_push("debug"), 0) << "the ninth is refused";
    EXPECT_EQ(psx_host_pause_depth(), kPauseStackDepth);
    for (int i = 0; i < kPauseStackDepth - 1; ++i) psx_host_pause_pop();
    EXPECT_STREQ(psx_host_pause_reason(), "overlay");
    psx_host_pause_pop();
    psx_host_pause_pop();  // harmless at depth 0
    EXPECT_EQ(psx_host_pause_depth(), 0);
    EXPECT_EQ(psx_host_pause_reason(), nullptr);
    EXPECT_EQ(psx_host_pause_push(nullptr), 1);
    EXPECT_STREQ(psx_host_pause_reason(), "host");
    psx_host_pause_pop();
    psx_host_pause_set_refuse_probe([](const char* name) { return std::string(name) == "overlay" ? 1 : 0; });
    EXPECT_EQ(psx_host_pause_push("overlay"), 0);
    EXPECT_EQ(psx_host_pause_push("debug"), 1);
    psx_host_pause_pop();
}

std::function<void(int)> s_pass;

TEST_F(Hotkeys, PauseLoopKeepsTheWindowAliveAndDropsHotkeys) {
    sdl_window = SDL_CreateWindow("paused", 0, 0, 320, 240, 0);
    ASSERT_NE(sdl_window, nullptr);
    sdl_renderer = psx_sdl_create_renderer(sdl_window, 0);
    ASSERT_NE(sdl_renderer, nullptr);
    Tamarind::test::TempDir shots;
    present_shot_set_folder(shots.path());
    set_player(0, "gamepad");
    ASSERT_EQ(psx_host_pause_push("overlay"), 1);
    ASSERT_EQ(psx_host_pause_push("debug"), 1);
    std::unique_ptr<VirtualPad> pad;
    unsigned shots_before = present_shot_seq();
    int passes = 0;
    s_pass = [&](int pass) {
        passes = pass + 1;
        if (pass == 0) {
            ASSERT_EQ(present_shot_request("paused.png"), 1);
            pad = std::make_unique<VirtualPad>();  // plugged in while paused
            push_key(SDL_SCANCODE_F9, true);       // a hotkey while paused
        }
        if (pass == 1) {
            EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
                << "every pass empties the event queue";
            EXPECT_NE(g_players[0].gamepad, nullptr) << "a controller plugged in while paused is assigned";
            EXPECT_GT(present_shot_seq(), shots_before) << "the frozen frame is presented";
            EXPECT_STREQ(psx_host_pause_reason(), "debug");
            psx_host_pause_pop();
        }
        if (pass == 2) {
            EXPECT_STREQ(psx_host_pause_reason(), "overlay") << "the outer reason still holds the loop";
            psx_host_pause_pop();
        }
    };
    host_pause_set_pass_observer([](int pass) { s_pass(pass); });
    host_pause_loop();
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(psx_host_pause_depth(), 0);
    EXPECT_TRUE(std::filesystem::exists(shots / "paused.png"));
    EXPECT_EQ(g_manual_turbo_latched, 0) << "a hotkey pressed during a pause has no effect";
    frame();
    EXPECT_EQ(g_manual_turbo_latched, 0) << "not even after it";
    EXPECT_NE(g_savestate_input_guard_max_until, 0u) << "leaving arms the input guard";
    host_pause_set_pass_observer(nullptr);
    s_pass = nullptr;
    pad.reset();
    close_all_players();
    sw_present_release_texture();
    sw_present_release_renderer();
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
}

std::vector<uint64_t> s_pause_sleeps;

// Each pass of the pause loop sleeps, except the one that ends the pause:
// the game's next frame is not held back.
TEST_F(Hotkeys, ThePauseLoopSleepsBetweenPassesOnly) {
    s_pause_sleeps.clear();
    static const PsxHostClock clock{[] { return uint64_t{1}; }, 1000000000ull,
                                    [](uint64_t ns) { s_pause_sleeps.push_back(ns); }};
    psx_host_time_set_clock(&clock);
    const int headless = g_headless;
    g_headless = 1;
    ASSERT_EQ(psx_host_pause_push("debug"), 1);
    host_pause_set_pass_observer([](int pass) {
        if (pass == 1) psx_host_pause_pop();
    });
    host_pause_loop();
    host_pause_set_pass_observer(nullptr);
    g_headless = headless;
    psx_host_time_set_clock(nullptr);
    EXPECT_EQ(s_pause_sleeps, (std::vector<uint64_t>{1000000})) << "1 ms between passes without a window";
}

int s_policy_events = 0;
int s_policy_events_paused = -1;

void push_left_click() {
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    SDL_PushEvent(&click);
}

// While paused every event reaches a mod's local mouse policy first; a press
// the Steam echo guard holds is dropped only after that. The frame's own
// drain drops such a press before the policy sees it.
TEST_F(Hotkeys, ThePauseLoopShowsAnEchoedPressToTheMousePolicyFirst) {
    struct ClearPolicy {
        ~ClearPolicy() { psx_local_mouse_clear(); }
    } clear_policy;
    // A policy not in use tells the mod the mouse is free at every event it
    // sees: the sink counts the events that reached the policy.
    const PSXModMousePolicy policy{32, 0, [](uint32_t) { return 1; },
                                   [](const PSXModMouseEvent*) { ++s_policy_events; },
                                   [](uint64_t, PSXModMouseStick*) {}};
    ASSERT_EQ(psx_mod_set_local_mouse_policy(&policy), 1);
    set_player(0, "gamepad");
    VirtualPad& pad = attach("Steam Virtual Gamepad", 0x28DE, 0x1205);
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);  // held, so the guard holds whatever the time
    SDL_GameControllerUpdate();
    ASSERT_TRUE(steam_desktop_echo_guard());

    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_left_click();
    s_policy_events = 0;
    drain_host_events();
    EXPECT_EQ(s_policy_events, 0) << "the frame's drain drops the echoed press before the policy";

    ASSERT_EQ(psx_host_pause_push("debug"), 1);
    s_policy_events_paused = -1;
    host_pause_set_pass_observer([](int pass) {
        if (pass == 0) {  // the click waits for the next pass's drain
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            push_left_click();
            s_policy_events = 0;
        } else {
            s_policy_events_paused = s_policy_events;
            psx_host_pause_pop();
        }
    });
    host_pause_loop();
    host_pause_set_pass_observer(nullptr);
    EXPECT_EQ(s_policy_events_paused, 1) << "the pause loop's policy sees the echoed press";
    EXPECT_EQ(psx_host_pause_depth(), 0);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    SDL_GameControllerUpdate();
    close_all_players();
}

TEST_F(Hotkeys, WindowCloseDuringAPauseEndsTheProcess) {
    EXPECT_EXIT(
        {
            psx_host_pause_push("debug");
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            host_pause_loop();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
