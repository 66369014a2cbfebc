// The runtime pause menu: its items in each mode, the host's setting access,
// and end to end in the game window: the OpenLauncher hotkey opens it inside
// the vertical blank, the guest's clock stands still while it is open, the
// menu is shown over the frozen frame, and the game resumes when it closes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_input.h"
#include "host/input/host_keymap.h"
#include "host/menus/ingame_menu.h"
#include "host/menus/menu_doubles.h"
#include "host/menus/overlay_menu.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/startup/start_flags.h"
#include "host/video/game_window_fixture.h"
#include "host/video/host_osd.h"
#include "host/video/image_files.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/mdec/mdec.h"
#include "support/golden_image.h"
#include "support/guest_gpu.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Tamarind::test::FakeTray;
using Tamarind::test::g_tray;
using Tamarind::test::kFakeTray;

// A host whose settings are plain values.
struct FakeHost {
    int values[3] = {0, 2, 50};
    bool scale_enabled = true;
    bool refuse = false;
};
FakeHost* g_fake = nullptr;

const PsxRuntimeMenuHost kFakeHost = {
    nullptr,
    [](void*, int id, int* out) {
        if (id < 0 || id > 2) return false;
        *out = g_fake->values[id];
        return true;
    },
    [](void*, int id, int value) {
        if (id < 0 || id > 2 || g_fake->refuse) return false;
        g_fake->values[id] = value;
        return true;
    },
    [](void*, int id) { return id != 1 || g_fake->scale_enabled; },
};

// A tray of a number of discs; cycle answers `result`.

std::vector<std::string> ids(RecompRuntimeUi* ui) {
    std::vector<std::string> out;
    for (size_t i = 0; ui && i < ui->item_count; ++i) out.push_back(ui->items[i].id);
    return out;
}

class RuntimeMenu : public testing::Test {
protected:
    void SetUp() override {
        ingame_menus_reset();
        g_fake = &host_;
        g_tray = &tray_;
        menu_host_set_discs_for_test(&kFakeTray);
    }
    void TearDown() override {
        ingame_menus_reset();
        g_fake = nullptr;
        g_tray = nullptr;
    }
    // The value text of the row with that id in the current page.
    std::string value_of(const char* id) {
        RecompRuntimeUi* ui = psx_runtime_menu_model();
        for (size_t i = 0; i < recomp_runtime_ui_view_row_count(ui); ++i) {
            RecompRuntimeUiRow r{};
            recomp_runtime_ui_view_row(ui, i, &r);
            if (r.item && std::string(r.item->id) == id) return r.value;
        }
        return "(none)";
    }
    FakeHost host_;
    FakeTray tray_;
};

TEST_F(RuntimeMenu, ItemsByModeDiscsAndHost) {
    struct Case {
        bool plain, host;
        int discs;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {true, true, 1, {"system.resume", "display.fullscreen", "audio.volume", "system.start_screen", "system.quit"}},
        {true, false, 3, {}},
        {false, false, 1, {}},
        {false, false, 2, {"media.disc", "media.insert", "system.resume"}},
        {false, true, 1, {"display.fullscreen", "display.window_scale", "audio.volume", "system.resume"}},
        {false, true, 2,
         {"media.disc", "media.insert", "display.fullscreen", "display.window_scale", "audio.volume", "system.resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plain << c.host << c.discs);
        psx_runtime_menu_reset();
        tray_.count = c.discs;
        psx_runtime_menu_set_plain(c.plain);
        psx_runtime_menu_set_host(c.host ? &kFakeHost : nullptr);
        psx_runtime_menu_init();
        EXPECT_EQ(ids(psx_runtime_menu_model()), c.ids);
        EXPECT_EQ(psx_runtime_menu_open(), c.ids.empty() ? 0 : 1);
    }
    PsxRuntimeMenuHost half = kFakeHost;
    half.setting_set = nullptr;
    psx_runtime_menu_reset();
    psx_runtime_menu_set_plain(1);
    psx_runtime_menu_set_host(&half);
    psx_runtime_menu_init();
    EXPECT_EQ(psx_runtime_menu_model(), nullptr) << "a host without set counts as none";
}

// The menu's image hides the frozen game: it starts opaque in the menu's own
// colour, so no pixel of it lets the game through, and the panel is drawn on it.
TEST_F(RuntimeMenu, TheImageIsOpaqueAndHidesTheGame) {
    psx_runtime_menu_set_host(&kFakeHost);
    psx_runtime_menu_init();
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(psx_host_menu_overlay_image(&px, &w, &h), 1);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    size_t see_through = 0;
    for (int i = 0; i < w * h; ++i) see_through += (px[i] >> 24) != 0xFFu;
    EXPECT_EQ(see_through, 0u) << "every pixel of the menu's image is opaque";
    const uint32_t corner = px[2 * 640 + 2];
    EXPECT_NE(corner & 0xFFFFFFu, 0u) << "the backdrop darkens the menu's colour, not a see-through black";
    EXPECT_NE(px[240 * 640 + 320], corner) << "the panel is drawn over it";
}

TEST_F(RuntimeMenu, OpensWithItsSubtitleAndClosesOnItsActions) {
    psx_runtime_menu_set_host(&kFakeHost);
    psx_runtime_menu_init();
    tray_.mounted = 2;
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    RecompRuntimeUi* ui = psx_runtime_menu_model();
    EXPECT_STREQ(ui->subtitle, "Mounted: Disc 2");
    EXPECT_EQ(psx_runtime_menu_selected_disc(), 2);
    psx_runtime_menu_set_fallback_enabled(0);
    EXPECT_EQ(psx_runtime_menu_is_open(), 0) << "disabling the fallback closes it";
    EXPECT_EQ(psx_runtime_menu_open(), 0);
    psx_runtime_menu_set_fallback_enabled(1);
    tray_.mounted = 0;
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    EXPECT_STREQ(ui->subtitle, "No disc inserted");
    EXPECT_EQ(psx_runtime_menu_selected_disc(), 1);
    // Disc page: select disc 2 and insert it.
    recomp_runtime_ui_open_section(ui, "Disc");
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(psx_runtime_menu_selected_disc(), 2);
    EXPECT_EQ(psx_runtime_menu_select_disc(3), 0) << "only two discs";
    tray_.result = 4;
    psx_runtime_menu_input(RUI_INPUT_DOWN, 0);
    psx_runtime_menu_input(RUI_INPUT_ACCEPT, 0);
    EXPECT_EQ(psx_runtime_menu_is_open(), 1) << "a failed change keeps it open";
    EXPECT_STREQ(ui->status, "Could not open that disc. Check its image files and try again.");
    tray_.result = 3;
    EXPECT_EQ(psx_runtime_menu_insert(), 0);
    EXPECT_STREQ(ui->status, "Disc changes are unavailable in this game mode.");
    tray_.result = 0;
    EXPECT_EQ(psx_runtime_menu_insert(), 1);
    EXPECT_EQ(psx_runtime_menu_is_open(), 0);
    EXPECT_EQ(tray_.cycled, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(psx_runtime_menu_take_quit(), 0);
}

TEST_F(RuntimeMenu, PlainModeRemembersTheFullscreenModeAndIgnoresBackRepeats) {
    psx_runtime_menu_set_plain(1);
    psx_runtime_menu_set_host(&kFakeHost);
    psx_runtime_menu_init();
    host_.values[0] = 2;  // exclusive fullscreen
    ASSERT_EQ(psx_runtime_menu_open(), 1);
    RecompRuntimeUi* ui = psx_runtime_menu_model();
    EXPECT_EQ(ui->in_page, 1u) << "plain mode opens its one section";
    EXPECT_STREQ(ui->subtitle, "The game is waiting");
    EXPECT_EQ(value_of("display.fullscreen"), "On");
    psx_runtime_menu_input(RUI_INPUT_DOWN, 0);
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(host_.values[0], 0) << "Off is windowed";
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(host_.values[0], 2) << "On restores the remembered exclusive mode";
    psx_runtime_menu_input(RUI_INPUT_BACK, 1);
    EXPECT_EQ(psx_runtime_menu_is_open(), 1) << "back on a repeat";
    psx_runtime_menu_input(RUI_INPUT_BACK, 0);
    EXPECT_EQ(psx_runtime_menu_is_open(), 0);
    // Start screen and quit set the quit request and close.
    psx_runtime_menu_open();
    psx_runtime_menu_input(RUI_INPUT_UP, 0);
    psx_runtime_menu_input(RUI_INPUT_UP, 0);
    psx_runtime_menu_input(RUI_INPUT_ACCEPT, 0);
    EXPECT_EQ(psx_runtime_menu_is_open(), 0);
    EXPECT_EQ(psx_runtime_menu_take_quit(), 2);
    EXPECT_EQ(psx_runtime_menu_take_quit(), 0);
}

TEST_F(RuntimeMenu, DisabledAndRefusedSettingsKeepTheirValue) {
    psx_runtime_menu_set_host(&kFakeHost);
    psx_runtime_menu_init();
    psx_runtime_menu_open();
    RecompRuntimeUi* ui = psx_runtime_menu_model();
    recomp_runtime_ui_open_section(ui, "Display");
    host_.scale_enabled = false;
    psx_runtime_menu_input(RUI_INPUT_DOWN, 0);
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(host_.values[1], 2);
    host_.scale_enabled = true;
    host_.refuse = true;
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(host_.values[1], 2);
    EXPECT_EQ(value_of("display.window_scale"), "2x");
    host_.refuse = false;
    psx_runtime_menu_input(RUI_INPUT_RIGHT, 0);
    EXPECT_EQ(host_.values[1], 3);
}

TEST(RuntimeMenuHost, WindowWidthsAsScales) {
    const std::pair<int, int> cases[] = {{1, 1},   {479, 1},  {480, 2},  {799, 2}, {800, 3},
                                         {1119, 3}, {1120, 4}, {3000, 4}, {640, 2}, {960, 3}};
    for (const auto& [width, scale] : cases) EXPECT_EQ(runtime_menu_scale_for_width(width), scale) << width;
    int out = 0;
    EXPECT_FALSE(runtime_menu_setting_get(nullptr, 7, &out));
    EXPECT_FALSE(runtime_menu_setting_set(nullptr, 2, 101));
    EXPECT_FALSE(runtime_menu_setting_set(nullptr, 1, 2)) << "no window";
    ASSERT_TRUE(runtime_menu_setting_set(nullptr, 2, 35));
    EXPECT_EQ(host_volume_get(), 35);
}

// ---- End to end in the game window ----

class PauseMenuWindow : public Tamarind::test::GameWindowFixture {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        open_window("offscreen");
        host_input_reset_all();
        host_keymap_load_text("");
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ingame_menus_startup(nullptr, "");
    }
    void TearDown() override {
        ingame_menus_reset();
        host_input_reset_all();
        GameWindowFixture::TearDown();
    }
    static void push_key(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
    static void tap(SDL_Keycode key) {
        push_key(key, true);
        push_key(key, false);
    }
};

std::function<void(int)> s_pass;

TEST_F(PauseMenuWindow, HotkeyOpensTheMenuWhichFreezesTheGuestUntilItCloses) {
    Tamarind::test::guest_draw_first_frame();
    run_frames(2);
    ASSERT_NE(psx_runtime_menu_model(), nullptr) << "a host is installed: the menu exists";
    host_volume_set(50);
    const uint64_t frames_before = s_frame_count;
    uint64_t cycles_in_menu = 0;
    int passes = 0;
    bool shot_taken = false;
    s_pass = [&](int pass) {
        ++passes;
        if (pass == 0) {
            cycles_in_menu = psx_cycle_count;
            EXPECT_TRUE(psx_runtime_menu_is_open());
            const uint32_t* px = nullptr;
            int w = 0, h = 0;
            EXPECT_EQ(psx_host_menu_overlay_image(&px, &w, &h), 1);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            // Audio section, then the volume up one step.
            tap(SDLK_DOWN);
            tap(SDLK_RETURN);
            tap(SDLK_RIGHT);
        }
        EXPECT_EQ(psx_cycle_count, cycles_in_menu) << "no guest cycle runs while the menu is open (pass " << pass << ")";
        if (pass == 2) {
            EXPECT_EQ(host_volume_get(), 55);
            EXPECT_EQ(present_shot_request("menu.png"), 1);
        }
        if (pass == 4) {
            shot_taken = std::filesystem::exists(dir_ / "menu.png");
            tap(SDLK_F10);  // OpenLauncher closes the menu
        }
        ASSERT_LT(pass, 50) << "the menu never closed";
    };
    runtime_menu_set_pass_observer([](int pass) { s_pass(pass); });
    tap(SDLK_F10);  // OpenLauncher
    const uint64_t cycles_before = psx_cycle_count;
    run_frames(1);
    EXPECT_GE(passes, 5);
    EXPECT_FALSE(psx_runtime_menu_is_open());
    EXPECT_GE(cycles_in_menu, cycles_before);
    EXPECT_EQ(s_frame_count, frames_before + 1) << "one vblank: the game waited inside it";
    ASSERT_TRUE(shot_taken);
    // The window showed the menu over the frozen frame.
    const std::string bytes = Tamarind::test::read_file(dir_ / "menu.png");
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h));
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), w, h, "tests/host/menus/expected/window_pause_menu.png");
    // The game runs on after the menu closed.
    run_frames(2);
    EXPECT_GT(psx_cycle_count, cycles_in_menu + g_psx_vblank_cycles);
    EXPECT_EQ(s_frame_count, frames_before + 3);
    s_pass = nullptr;
}

// ---- The standalone game's window mode is kept across runs ----

// A standalone game on a real X server: switching to a window, by the F11
// hotkey or by the pause menu's Fullscreen row, is what the next start opens.
class StandaloneWindowMode : public PauseMenuWindow {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        open_window("x11");
        host_input_reset_all();
        g_standalone = true;
        host_keymap_set_plain_game(1);
        host_keymap_load_text("");
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ingame_menus_startup(nullptr, "");
        g_overlay_settings_path = (dir_ / "settings.toml").string();
    }
    void TearDown() override {
        if (sdl_window) psx_window_fullscreen_set(sdl_window, 0);
        g_standalone = false;
        g_fullscreen = 0;
        PauseMenuWindow::TearDown();
    }
};

TEST_F(StandaloneWindowMode, GoingWindowedIsRememberedAndSaved) {
    struct Case {
        const char* route;
        bool by_menu;
    };
    const Case cases[] = {{"F11 hotkey", false}, {"pause menu Fullscreen Off", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        std::filesystem::remove(dir_ / "settings.toml");
        ASSERT_EQ(psx_window_fullscreen_set(sdl_window, 1), 0) << SDL_GetError();
        g_fullscreen = 1;  // the game started borderless
        if (c.by_menu) {
            s_pass = [](int pass) {
                if (pass == 0) {
                    push_key(SDLK_DOWN, true);  // Resume -> Fullscreen
                    push_key(SDLK_LEFT, true);  // On -> Off
                }
                if (pass == 2) push_key(SDLK_BACKSPACE, true);  // back closes the plain menu
                ASSERT_LT(pass, 50) << "the menu never closed";
            };
            runtime_menu_set_pass_observer([](int pass) { s_pass(pass); });
            push_key(SDLK_ESCAPE, true);  // opens the pause menu of a standalone game
        } else {
            push_key(SDLK_F11, true);
        }
        run_frames(1);
        runtime_menu_set_pass_observer(nullptr);
        s_pass = nullptr;
        EXPECT_FALSE(psx_runtime_menu_is_open());
        EXPECT_EQ(psx_window_fullscreen_mode(), 0) << "the window is windowed";
        EXPECT_EQ(g_fullscreen, 0) << "windowed is the mode remembered";
        const TamarindV4::UserSettings s = TamarindV4::load_user_settings(dir_ / "settings.toml");
        ASSERT_TRUE(s.has_fullscreen);
        EXPECT_EQ(s.fullscreen, 0) << "the next start opens a window";
    }
}

}  // namespace
