// The real frame loop in a window on the test display (xvfb-run, Mesa's
// software GL), driven by the automation script and by the host frame hook:
// how the loop ends, the two-frame launch after PLAY, closing over a running
// game and during a mod preparation job, and a picture of the shell.
#include "launcher/controls/binds.h"
#include "launcher/saves/card_manager.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/entry.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/progress.h"
#include "launcher/model/gate.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/ui/platform.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/ui/script.h"
#include "launcher/ui/shell.h"
#include "launcher/ui/theme.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/simple_home.h"
#include "launcher/ui/start_from_view.h"
#include "launcher/ui/game_panel.h"
#include "launcher/saves/card_icons.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"
#include "launcher/model/discs.h"

#include "tests/launcher/fake_card_service.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/golden_image.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <cfloat>
#include <utility>
#include <vector>

namespace {

using Tamarind::test::psx_model;
using Tamarind::test::TempDir;

// What the hook saw, frame by frame.
struct Seen {
    int frames = 0;
    std::vector<int> announcements;
    std::vector<int> views;
    std::function<void(LauncherModel*, LauncherPlatform*, int)> on_frame;
};

void hook(void* context, LauncherModel* model, LauncherPlatform* platform, int phase) {
    auto* seen = static_cast<Seen*>(context);
    if (phase == 0) ++seen->frames;
    if (model && (seen->announcements.empty() || seen->announcements.back() != model->launch_state))
        seen->announcements.push_back(model->launch_state);
    if (seen->on_frame) seen->on_frame(model, platform, phase);
}

void push_quit() {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
}

class FrameLoopWindow : public testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !d[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
        setenv("DUD_FORCE_SCALE", "1", 1);
        unsetenv("DUD_SMOKE_FRAMES");
        unsetenv("DUD_SCRIPT");
        g_.title = "Ruckus";
        g_.platform_key = "psx";
        g_.media_noun = "disc";
        m_ = psx_model(g_);
        recomp_launcher_set_host_frame_hook(hook, &seen_);
    }
    void TearDown() override {
        recomp_launcher_set_host_frame_hook(nullptr, nullptr);
        unsetenv("DUD_FORCE_USABLE_BOUNDS");
        unsetenv("DUD_FORCE_SCALE");
        unsetenv("DUD_SMOKE_FRAMES");
        unsetenv("DUD_SCRIPT");
    }
    void make_launchable() {
        m_->rom_chosen = true;
        std::strcpy(m_->rom_path, "/games/ruckus.cue");
        std::strcpy(m_->rom_identity, "SLUS-99999");
        std::strcpy(m_->rom_size_text, "600.00 MB (4800 Mbit)");
        m_->disc_verdict = 1;
        m_->bios_applies = false;
        m_->setup_open = false;
        ASSERT_EQ(launcher_model_can_launch(m_.get()), 1);
    }
    int run(const std::string& script) {
        if (!script.empty()) setenv("DUD_SCRIPT", script.c_str(), 1);
        return launcher_run_window_with_script("launcher-frame-loop-test", 1100, 880, m_.get(), "psx");
    }
    // PLAY's request as the footer makes it (its press is tested on its own),
    // at the third rendered frame: no pointer is shared with other windows.
    void press_play_at_frame_3() {
        auto* rendered = &rendered_;
        auto previous = seen_.on_frame;
        seen_.on_frame = [rendered, previous](LauncherModel* m, LauncherPlatform* p, int phase) {
            if (phase == 1 && ++*rendered == 3) launcher_model_launch_request(m);
            if (previous) previous(m, p, phase);
        };
    }
    // Runs two frames after a quit and gives the width the picture had at the
    // first one (0 when it was not loaded).
    template <class Picture>
    int first_frame_width(const Picture& picture) {
        int width = -1;
        seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
            if (phase == 0 && width < 0) width = picture.id ? picture.width : 0;
        };
        m_->exit_request = 0;  // the last run ended with a quit
        setenv("DUD_SMOKE_FRAMES", "2", 1);
        EXPECT_EQ(run(""), 2);
        seen_.on_frame = nullptr;
        return width;
    }
    int rendered_ = 0;

    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
    Seen seen_;
};

TEST_F(FrameLoopWindow, SmokeFramesDrawThatManyFramesThenQuit) {
    setenv("DUD_SMOKE_FRAMES", "3", 1);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(seen_.frames, 3);
    EXPECT_EQ(m_->exit_request, 2);
}

// Given no theme, the loop draws with the built-in "psx" colours.
TEST_F(FrameLoopWindow, NoThemeDrawsWithTheBuiltInPsxColours) {
    LauncherTheme psx;
    launcher_theme_for_game(&psx, "psx");
    bool seen_psx = false, seen_other = false;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase != 0) return;
        const bool same = g_th && std::memcmp(&g_th->background, &psx.background, sizeof psx.background) == 0 &&
                          std::memcmp(&g_th->accent2, &psx.accent2, sizeof psx.accent2) == 0;
        (same ? seen_psx : seen_other) = true;
    };
    setenv("DUD_SMOKE_FRAMES", "2", 1);
    const LauncherTheme* before = g_th;
    LauncherPlatform platform;
    ASSERT_TRUE(launcher_platform_open(&platform, "launcher-frame-loop-test", 1100, 880));
    EXPECT_EQ(launcher_backend_run(&platform, m_.get(), nullptr), 2);
    launcher_input_shutdown();
    launcher_platform_close(&platform);
    seen_.on_frame = nullptr;
    EXPECT_TRUE(seen_psx);
    EXPECT_FALSE(seen_other);
    EXPECT_EQ(g_th, before) << "the loop's theme is its own run's";
}

// An idle launcher lays frames out now and then without drawing them, and
// an event is answered by a drawn frame at once.
// The dashboard's START FROM thumbnails and the game panel's cover gallery
// are textures of this window's GL context: the loop's end frees them, so a
// relaunch reads them again.
TEST_F(FrameLoopWindow, TheLoopsEndFreesTheStartFromThumbnailsAndTheCovers) {
    TempDir dir;
    const std::string art = (dir / "art").string();
    std::filesystem::create_directories(dir / "art" / "SLUS-99999");
    {
        const std::vector<uint8_t> px(8 * 8 * 4, 0x80);
        ASSERT_EQ(launcher_icon_write_png((dir / "art" / "SLUS-99999" / "front.png").string().c_str(), px.data(), 8,
                                          8, 8, 0),
                  1);
    }
    g_.regional_artwork = art.c_str();
    std::snprintf(m_->disc_serial, sizeof m_->disc_serial, "%s", "SLUS-99999");
    const auto file = dir / "slot1.thumb";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string px(4 * 4 * 4, '\x40');
        std::fwrite(px.data(), 1, px.size(), f);
        std::fclose(f);
    }
    make_launchable();
    m_->start_from_offered = true;
    m_->view = 0;
    LauncherStartEntry e{};
    e.kind = LAUNCHER_START_STATE;
    e.slot = 1;
    e.time = 1700000000;
    std::snprintf(e.label, sizeof e.label, "Slot 1");
    std::snprintf(e.thumb_path, sizeof e.thumb_path, "%s", file.string().c_str());
    e.thumb_width = e.thumb_height = 4;
    const LauncherStartSummary summary{1, 0, 0, 0};
    launcher_model_set_start_entries(m_.get(), &e, 1, reinterpret_cast<const uint8_t*>(&summary));
    int cached = 0, covers = 0;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase != 1) return;
        cached = std::max(cached, start_thumbs_cached());
        covers = std::max(covers, game_panel_gallery_size());
    };
    setenv("DUD_SMOKE_FRAMES", "4", 1);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(cached, 1) << "the dashboard drew the row's thumbnail";
    EXPECT_EQ(covers, 1) << "the game panel showed the cover";
    EXPECT_EQ(start_thumbs_cached(), 0);
    EXPECT_EQ(game_panel_gallery_size(), 0);
    g_.regional_artwork = nullptr;
}

// A family's wordmark picture is loaded for the header at start and freed
// when the loop ends; an empty name loads nothing.
TEST_F(FrameLoopWindow, TheProfilesWordmarkIsLoadedForTheRun) {
    TempDir dir;
    std::filesystem::create_directories(dir / "assets" / "img");
    const std::vector<uint8_t> px(8 * 8 * 4, 0x80);
    ASSERT_EQ(launcher_icon_write_png((dir / "assets" / "img" / "wordmark.png").string().c_str(), px.data(), 8, 8, 8, 0),
              1);
    launcher_backend_set_assets_directory((dir / "assets").string().c_str());
    LauncherSystemProfile prof = *m_->system_profile;
    m_->system_profile = &prof;
    for (const char* name : {"wordmark.png", ""}) {
        prof.wordmark_image = name;
        EXPECT_EQ(first_frame_width(g_wordmark), name[0] ? 8 : 0) << "wordmark \"" << name << "\"";
        EXPECT_EQ(g_wordmark.id, 0u) << "the loop's end frees it";
    }
    launcher_backend_set_assets_directory(nullptr);
}

// The controller picture: a 24-bit TGA has its key colour (its first pixel's)
// cut out; a 32-bit TGA and a PNG keep their own alpha.
TEST_F(FrameLoopWindow, OnlyA24BitPadPictureIsColourKeyed) {
    TempDir dir;
    const std::filesystem::path img = dir / "assets" / "img";
    std::filesystem::create_directories(img);
    auto tga = [&](const char* name, int depth) {
        std::string f(18, '\0');
        f[2] = 2;                                  // uncompressed true colour
        f[12] = 2;                                 // 2 x 1 pixels
        f[14] = 1;
        f[16] = static_cast<char>(depth);
        f[17] = static_cast<char>(depth == 32 ? 0x28 : 0x20);  // top-left origin (+ 8 alpha bits)
        for (int i = 0; i < 2; ++i) {
            f += std::string{'\x1E', '\xC8', '\x0A'};  // blue, green, red: both pixels the key colour
            if (depth == 32) f += '\xFF';
        }
        Tamarind::test::write_file(img / name, f);
    };
    tga("pad24.tga", 24);
    tga("pad32.tga", 32);
    const uint8_t px[2 * 4] = {10, 200, 30, 255, 10, 200, 30, 255};
    ASSERT_EQ(launcher_icon_write_png((img / "pad.png").string().c_str(), px, 2, 1, 2, 0), 1);
    launcher_backend_set_assets_directory((dir / "assets").string().c_str());
    LauncherSystemProfile prof = *m_->system_profile;
    m_->system_profile = &prof;
    struct Case {
        const char* name;
        int alpha;
        std::pair<int, int> size;  // the icon writer makes a square PNG
    };
    for (const Case& c : {Case{"pad24.tga", 0, {2, 1}}, Case{"pad32.tga", 255, {2, 1}}, Case{"pad.png", 255, {2, 2}}}) {
        prof.pad_picture = c.name;
        int alpha = -1;
        std::pair<int, int> size{0, 0};
        seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
            if (phase != 0 || alpha >= 0 || !g_pad.id) return;
            // Read the texture at its own size, so a picture of another size
            // fails the size check instead of overrunning the buffer.
            GLint w = 0, h = 0;
            glBindTexture(GL_TEXTURE_2D, g_pad.id);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            size = {w, h};
            if (w < 2 || h < 1) return;
            std::vector<uint8_t> read(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            alpha = read[7];  // the second pixel
        };
        m_->exit_request = 0;
        setenv("DUD_SMOKE_FRAMES", "2", 1);
        EXPECT_EQ(run(""), 2);
        seen_.on_frame = nullptr;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(alpha, c.alpha) << c.name;
    }
    launcher_backend_set_assets_directory(nullptr);
}

// The host's box art picture takes the default's place; without one the
// assets' default is loaded.
TEST_F(FrameLoopWindow, TheHostsBoxArtIsLoadedInPlaceOfTheDefault) {
    TempDir dir;
    std::filesystem::create_directories(dir / "assets" / "img");
    const std::vector<uint8_t> px(16 * 16 * 4, 0x80);
    ASSERT_EQ(launcher_icon_write_png((dir / "box.png").string().c_str(), px.data(), 16, 16, 12, 0), 1);
    ASSERT_EQ(launcher_icon_write_png((dir / "assets" / "img" / "boxart.tga").string().c_str(), px.data(), 16, 16, 8,
                                      0),
              1);  // a PNG under the default's name: the loader reads it by its content
    launcher_backend_set_assets_directory((dir / "assets").string().c_str());
    const std::string box = (dir / "box.png").string();
    for (const char* path : {box.c_str(), "", static_cast<const char*>(nullptr)}) {
        g_.boxart_path = path;
        EXPECT_EQ(first_frame_width(g_boxart), path && path[0] ? 12 : 8) << (path ? path : "(null)");
    }
    g_.boxart_path = nullptr;
    launcher_backend_set_assets_directory(nullptr);
}

// The host's fixed-controller picture is found as every other artwork path
// is: a relative one inside the assets folder the host named.
TEST_F(FrameLoopWindow, TheFixedControllersPictureIsAnAssetPath) {
    TempDir dir;
    std::filesystem::create_directories(dir / "assets" / "img");
    const std::vector<uint8_t> px(8 * 8 * 4, 0x80);
    ASSERT_EQ(launcher_icon_write_png((dir / "assets" / "img" / "fixed.png").string().c_str(), px.data(), 8, 8, 6, 0),
              1);
    launcher_backend_set_assets_directory((dir / "assets").string().c_str());
    RecompLauncherCFixedController fixed{};
    fixed.name = "Fixed";
    fixed.picture_path = "assets/img/fixed.png";
    g_.fixed_controller = &fixed;
    EXPECT_EQ(first_frame_width(g_fixed_controller), 6);
    EXPECT_EQ(g_fixed_controller.id, 0u) << "the loop's end frees it";
    g_.fixed_controller = nullptr;
    launcher_backend_set_assets_directory(nullptr);
}

TEST_F(FrameLoopWindow, AnIdleLoopDrawsNothingUntilAnEventComes) {
    int laid = 0, drawn = 0, laid_at_event = 0;
    bool answered = false;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase == 1) {
            ++drawn;
            if (laid_at_event && !answered) {
                answered = laid == laid_at_event + 1;
                push_quit();
            }
            return;
        }
        ++laid;
        if (!laid_at_event && laid - drawn >= 2) {
            laid_at_event = laid;
            SDL_Event e{};
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
        }
        if (laid > 600) push_quit();  // drawn every frame: fails below
    };
    EXPECT_EQ(run(""), 2);
    EXPECT_GT(laid_at_event, 0) << laid << " frames laid out, " << drawn << " drawn";
    EXPECT_TRUE(answered) << "the frame after the event was drawn";
}

TEST_F(FrameLoopWindow, PlayWalksTheLaunchStatesAndPlays) {
    make_launchable();
    press_play_at_frame_3();
    EXPECT_EQ(run("wait:30"), 1);
    EXPECT_EQ(seen_.announcements, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m_->exit_request, 1);
}

// A provider whose commit fails until told otherwise.
std::atomic<bool> g_commit_ok{false};
int commit_switch(void*, const char*) { return g_commit_ok ? 1 : 0; }
const char* commit_error(void*) { return "The card folder is read-only."; }

TEST_F(FrameLoopWindow, InGameCloseWithAFailedCommitStaysOnTheModsView) {
    RecompLauncherCModProvider provider{};
    provider.commit = commit_switch;
    provider.error = commit_error;
    m_->mod_provider = &provider;
    m_->in_game = true;
    g_commit_ok = false;
    bool stayed = false;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase != 0) return;
        if (seen_.frames == 3) push_quit();
        if (seen_.frames == 8) {
            stayed = m->view == 4 && std::strcmp(m->mods_status_text, "The card folder is read-only.") == 0;
            g_commit_ok = true;
            push_quit();
        }
        if (seen_.frames > 200) push_quit();  // a loop that never ends fails below
    };
    EXPECT_EQ(run(""), 1);
    EXPECT_TRUE(stayed) << "view " << m_->view << ", status \"" << m_->mods_status_text << "\"";
    EXPECT_LT(seen_.frames, 100);
}

// A host BIOS check whose answer the test turns.
std::atomic<bool> g_bios_ok{true};
int bios_check(const char*, RecompLauncherCBiosVerify* out) {
    out->usable = g_bios_ok ? 1 : 0;
    std::snprintf(out->status, sizeof out->status, "%s", g_bios_ok ? "" : "The BIOS file has gone missing.");
    return 1;
}
int commit_fine(void*, const char*) { return 1; }

TEST_F(FrameLoopWindow, InGameCloseChecksARequiredBiosAndShowsWhyItStays) {
    g_.bios_applies = 1;
    g_.bios_verify = bios_check;
    g_bios_ok = true;
    m_ = psx_model(g_);
    m_->setup_open = false;
    RecompLauncherCModProvider provider{};
    provider.commit = commit_fine;
    m_->mod_provider = &provider;
    m_->in_game = true;
    bool stayed = false;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase != 0) return;
        if (seen_.frames == 3) {
            g_bios_ok = false;
            push_quit();
        }
        if (seen_.frames == 8) {
            stayed = m->view == 4 && std::strcmp(m->mods_status_text, "The BIOS file has gone missing.") == 0;
            g_bios_ok = true;
            push_quit();
        }
        if (seen_.frames > 200) push_quit();
    };
    EXPECT_EQ(run(""), 1);
    EXPECT_TRUE(stayed) << "view " << m_->view << ", status \"" << m_->mods_status_text << "\"";
    // Outside the loop the commit goes back to its bare form.
    g_bios_ok = false;
    EXPECT_TRUE(mod_commit_launch(m_.get()));
    g_bios_ok = true;
}

// A card manager holding one unsaved card that the player lets go after a
// few frames.
struct CardManagerSeen {
    int holds = 0, draws = 0, shutdowns = 0, frames_after_hold = 0;
    bool released = false;
};
CardManagerSeen g_cards;
bool cards_hold(LauncherModel*) {
    ++g_cards.holds;
    return !g_cards.released;
}
void cards_draw(LauncherModel*, const LauncherTheme&) { ++g_cards.draws; }
bool cards_after_present(LauncherModel*) {
    if (g_cards.holds > 0 && !g_cards.released && ++g_cards.frames_after_hold == 5) g_cards.released = true;
    return g_cards.released;
}
void cards_shutdown() { ++g_cards.shutdowns; }

TEST_F(FrameLoopWindow, UnsavedCardsHoldTheCloseUntilTheManagerLetsGo) {
    g_cards = CardManagerSeen{};
    LauncherCardManagerHooks hooks;
    hooks.hold_close = cards_hold;
    hooks.draw = cards_draw;
    hooks.after_present = cards_after_present;
    hooks.shutdown = cards_shutdown;
    launcher_set_card_manager_hooks(hooks);
    int frames_at_quit = 0;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase == 0 && seen_.frames == 3) {
            push_quit();
            frames_at_quit = seen_.frames;
        }
        if (phase == 0 && seen_.frames > 200) push_quit();
    };
    const int result = run("");
    launcher_set_card_manager_hooks(LauncherCardManagerHooks());
    EXPECT_EQ(result, 2);
    EXPECT_EQ(g_cards.holds, 1) << "the close was held once";
    EXPECT_GE(seen_.frames, frames_at_quit + 5) << "the window stayed while the manager asked";
    EXPECT_LT(seen_.frames, 100);
    EXPECT_EQ(g_cards.draws, seen_.frames);
    EXPECT_EQ(g_cards.shutdowns, 1);
}

// The card manager itself at the hook points: a quit over an unsaved card 2
// keeps the window and asks about that card; once it is saved the launcher
// goes, and the service instance ends with the loop.
TEST_F(FrameLoopWindow, AQuitOverAnUnsavedCardWaitsUntilItIsSaved) {
    Tamarind::test::FakeCardService service;
    service.disk["/cards/one.mcd"] = {{"BASLUS-99999RUCKUS", "RUCKUS  Round 3", 1, 0}};
    service.disk["/cards/two.mcd"] = {};
    m_->card_service = service.table();
    std::snprintf(m_->settings.memcard_path[0], sizeof m_->settings.memcard_path[0], "%s", "/cards/one.mcd");
    std::snprintf(m_->settings.memcard_path[1], sizeof m_->settings.memcard_path[1], "%s", "/cards/two.mcd");
    card_manager_ui::install_hooks();
    card_manager_ui::open_manager(m_.get());
    card_manager_ui::cards[0].selected = 0;
    card_manager_ui::copy_selected(0);
    ASSERT_TRUE(card_manager_ui::cards[1].dirty);
    int quit_at = 0, saved_at = 0;
    bool asked = false;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase != 0) return;
        if (seen_.frames == 3) {
            push_quit();
            quit_at = seen_.frames;
        }
        if (quit_at && !saved_at && seen_.frames == quit_at + 5) {
            asked = card_manager_ui::open && card_manager_ui::guard.state == card_manager_ui::kGuardQuit &&
                    card_manager_ui::guard.card == 1;
            card_manager_ui::save_and_continue();
            saved_at = seen_.frames;
        }
        if (seen_.frames > 200) push_quit();
    };
    const int result = run("");
    launcher_set_card_manager_hooks(LauncherCardManagerHooks());
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(asked) << "the window stayed, asking about Memory Card 2";
    EXPECT_GT(saved_at, 0);
    EXPECT_LT(seen_.frames, saved_at + 5) << "the saved card let the launcher go";
    EXPECT_EQ(service.count(RECOMP_CARD_SAVE), 1);
    EXPECT_EQ(service.destroyed, 1);
    EXPECT_FALSE(card_manager_ui::open);
}

TEST_F(FrameLoopWindow, TheKeyTestTurnsNavigationOff) {
    // The controls page keeps its binding files in a folder of its own,
    // not in the working folder where another test would read them.
    TempDir binds;
    launcher_binds_load(m_.get(), (binds / "config.ini").string().c_str(), (binds / "keybinds.ini").string().c_str());
    m_->view = 11;
    std::vector<bool> keyboard_nav;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase == 0 && seen_.frames == 3) simple_home::g.key_test_active = true;
        if (phase == 0 && seen_.frames == 6) simple_home::g.key_test_active = false;
        if (phase == 1) keyboard_nav.push_back(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
        if (phase == 0 && seen_.frames == 8) push_quit();
    };
    EXPECT_EQ(run(""), 2);
    simple_home::g = simple_home::State{};
    ASSERT_GE(keyboard_nav.size(), 7u);
    EXPECT_EQ(keyboard_nav[1], true);
    EXPECT_EQ(keyboard_nav[3], false) << "the test's keys do not move the focus";
    EXPECT_EQ(keyboard_nav[6], true);
}

// The page's own button starts the key test, and the frame loop turns the
// keyboard and gamepad navigation off for as long as it runs.
TEST_F(FrameLoopWindow, TestMyControlsTurnsNavigationOffUntilTheTestEnds) {
    // The controls page keeps its binding files in a folder of its own,
    // not in the working folder where another test would read them.
    TempDir binds;
    launcher_binds_load(m_.get(), (binds / "config.ini").string().c_str(), (binds / "keybinds.ini").string().c_str());
    m_->view = 11;
    int testing = 0, testing_with_nav = 0;
    bool nav_at_end = false, testing_at_end = true;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase != 1) return;
        const bool nav = ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard;
        testing += simple_home::g.key_test_active;
        testing_with_nav += simple_home::g.key_test_active && nav;
        nav_at_end = nav;
        testing_at_end = simple_home::g.key_test_active;
    };
    // "Test my controls", a few frames of the test, then Escape ends it.
    EXPECT_EQ(run("wait:3;click:109,148;wait:4;key:escape;wait:4"), 2);
    simple_home::g = simple_home::State{};
    EXPECT_GE(testing, 3) << "the page's button started the key test";
    EXPECT_EQ(testing_with_nav, 1) << "only the frame of the press itself still navigates";
    EXPECT_FALSE(testing_at_end) << "Escape ended the test";
    EXPECT_TRUE(nav_at_end);
}

// Without a script the pointer is where the window's motion events put it,
// from the next frame on: the back end's reading lagged behind motion, so a
// press landed in the frame the pointer reached a control, and the settings
// tabs ignored such presses.
TEST_F(FrameLoopWindow, ThePointerFollowsTheWindowsMotionEvents) {
    // Other tests share the X server and move its pointer, so this window may
    // get real motion too: the pointer must stand where one of the window's
    // motion events since the pushed one put it (or outside it, after the
    // real pointer left), and the pushed one must have reached the window.
    struct Motions {
        Uint32 window = 0;
        bool pushed = false;
        std::vector<std::pair<float, float>> since_push;
    } motions;
    const SDL_EventFilter watch = [](void* user, SDL_Event* e) -> int {
        auto* m = static_cast<Motions*>(user);
        if (e->type == SDL_MOUSEMOTION && m->window != 0 && e->motion.windowID == m->window) {
            if (e->motion.x == 321 && e->motion.y == 123) m->pushed = true;
            if (m->pushed) m->since_push.emplace_back(float(e->motion.x), float(e->motion.y));
        } else if (m->pushed && e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_LEAVE &&
                   e->window.windowID == m->window) {
            m->since_push.emplace_back(-FLT_MAX, -FLT_MAX);  // the real pointer left the window
        }
        return 1;
    };
    SDL_AddEventWatch(watch, &motions);
    ImVec2 seen(0, 0);
    std::vector<std::pair<float, float>> delivered;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform* p, int phase) {
        if (phase == 0 && seen_.frames == 3) {
            motions.window = SDL_GetWindowID(p->window);
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = motions.window;
            e.motion.x = 321;
            e.motion.y = 123;
            SDL_PushEvent(&e);
        }
        if (phase == 1 && seen_.frames == 5) {
            seen = ImGui::GetIO().MousePos;
            delivered = motions.since_push;
        }
        if (phase == 0 && seen_.frames == 6) push_quit();
    };
    EXPECT_EQ(run(""), 2);
    SDL_DelEventWatch(watch, &motions);
    ASSERT_TRUE(motions.pushed) << "the pushed motion reached the window";
    ASSERT_FALSE(delivered.empty());
    bool from_an_event = false;
    for (const auto& [x, y] : delivered) from_an_event |= seen.x == x && seen.y == y;
    EXPECT_TRUE(from_an_event) << "pointer at " << seen.x << "," << seen.y << ", last motion at "
                               << delivered.back().first << "," << delivered.back().second;
}

// A cancellable commit that runs until it is cancelled.
std::atomic<bool> g_worker_ended{false};
std::atomic<bool> g_worker_running{false};
int commit_until_cancelled(void*, const char*, LauncherModCommitJob::ReportFn report, void* job) {
    g_worker_running = true;
    while (report(job, 0.5f, "Building derived disc")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_worker_ended = true;
    return 0;
}
int commit_now(void*, const char*) { return 1; }

TEST_F(FrameLoopWindow, ClosingDuringACancellableJobWaitsForTheWorker) {
    make_launchable();
    RecompLauncherCModProvider provider{};
    provider.commit = commit_now;
    provider.background_preparation = 1;
    provider.preparation_user = reinterpret_cast<void*>(&commit_until_cancelled);
    m_->mod_provider = &provider;
    g_worker_ended = false;
    g_worker_running = false;
    bool closed_while_running = false;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase == 1 && g_worker_running && !closed_while_running) {
            closed_while_running = true;
            push_quit();
        }
    };
    press_play_at_frame_3();
    EXPECT_EQ(run("wait:600"), 2);
    EXPECT_TRUE(closed_while_running);
    EXPECT_TRUE(g_worker_ended) << "the loop returned before the worker ended";
    EXPECT_EQ(s_launch_commit, nullptr);
}

int commit_fails_at_once(void*, const char*, LauncherModCommitJob::ReportFn, void*) { return 0; }
const char* derived_disc_error(void*) { return "The derived disc could not be built."; }

TEST_F(FrameLoopWindow, AJobThatFailsAfterPlayStaysOnTheModsView) {
    make_launchable();
    RecompLauncherCModProvider provider{};
    provider.commit = commit_now;
    provider.error = derived_disc_error;
    provider.background_preparation = 1;
    provider.preparation_user = reinterpret_cast<void*>(&commit_fails_at_once);
    m_->mod_provider = &provider;
    int announcement_after = -1;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase == 0 && m->view == 4 && announcement_after < 0) {
            announcement_after = m->launch_state;
            push_quit();
        }
        if (seen_.frames > 400) push_quit();
    };
    press_play_at_frame_3();
    EXPECT_EQ(run("wait:600"), 2);
    EXPECT_EQ(m_->view, 4);
    EXPECT_STREQ(m_->mods_status_text, "The derived disc could not be built.");
    EXPECT_EQ(announcement_after, 0) << "the launch went back to idle";
}

// A provider that prepares in the background and whose readiness token
// changes at every look, so an idle launcher keeps preparing.
std::atomic<uint64_t> g_token{0};
uint64_t fresh_token(void*) { return ++g_token; }
int prepare_later(void*, const char*, const char*, int) { return 0; }
// Held until the test lets it go, frames after PLAY, so a job queued beside
// PLAY still runs when the launch is due however fast the frames come.
std::atomic<bool> g_release_commit{false};
int commit_slowly(void*, const char*) {
    Tamarind::test::wait_until([] { return g_release_commit.load(); });
    return 1;
}

// A provider that prepares in the background with these commit and token.
RecompLauncherCModProvider preparing_provider(int (*commit)(void*, const char*), uint64_t (*token)(void*)) {
    RecompLauncherCModProvider provider{};
    provider.commit = commit;
    provider.background_preparation = 1;
    provider.prepare = prepare_later;
    provider.preparation_token = token;
    return provider;
}

TEST_F(FrameLoopWindow, PlayIsNotLostToABackgroundPreparation) {
    make_launchable();
    RecompLauncherCModProvider provider = preparing_provider(commit_slowly, fresh_token);
    m_->mod_provider = &provider;
    // PLAY's request, made beside the preparations an idle launcher keeps
    // starting (only phase 1 runs while one does).
    int rendered = 0;
    g_release_commit = false;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase != 1) return;
        if (++rendered == 6) launcher_model_launch_request(m);
        if (rendered == 20) g_release_commit = true;
        if (rendered > 300) push_quit();
    };
    EXPECT_EQ(run(""), 1) << "view " << m_->view << ", status \"" << m_->mods_status_text << "\"";
    EXPECT_EQ(m_->exit_request, 1);
    EXPECT_LT(rendered, 300);
}

// A readiness token that fails without words: an idle launcher asks once
// for this content, shows the failure on the Mods view, and leaves the player
// free to go elsewhere.
std::atomic<int> g_token_asks{0};
uint64_t token_fails(void*) {
    ++g_token_asks;
    throw std::runtime_error("");
}

TEST_F(FrameLoopWindow, AFailedReadinessCheckIsNotRepeatedForTheSameContent) {
    make_launchable();
    RecompLauncherCModProvider provider = preparing_provider(commit_now, token_fails);
    m_->mod_provider = &provider;
    g_token_asks = 0;
    int asks_when_left = -1;
    std::vector<int> views_after;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase != 0) return;
        if (asks_when_left < 0 && m->view == 4) {
            EXPECT_STREQ(m->mods_status_text, "The mod operation failed.");
            asks_when_left = g_token_asks;
            launcher_model_set_view(m, 0);  // the player goes back to the dashboard
        } else if (asks_when_left >= 0) {
            views_after.push_back(m->view);
        }
    };
    EXPECT_EQ(run("wait:30;quit"), 2);
    EXPECT_EQ(asks_when_left, 1);
    EXPECT_EQ(g_token_asks, 1) << "the failed check was asked again for the same content";
    ASSERT_FALSE(views_after.empty());
    for (int v : views_after) EXPECT_EQ(v, 0) << "a repeated check sent the player back to the Mods view";
}

// An idle launcher asks the provider whether the content is ready only on an
// ordinary frame: not on the netplay pages, in resume or netplay launch mode,
// or under an open dialog. The token is not read there; once the player is
// back on an ordinary page it is read every idle frame and asked about once.
std::atomic<int> g_token_reads{0};
std::atomic<int> g_ready_asks{0};
uint64_t counted_token(void*) {
    ++g_token_reads;
    return 7;
}
int prepare_ready(void*, const char*, const char*, int) {
    ++g_ready_asks;
    return 1;
}

TEST_F(FrameLoopWindow, TheReadinessCheckWaitsForAnOrdinaryIdleFrame) {
    struct Case {
        const char* what;
        void (*hold)(LauncherModel*);
        void (*release)(LauncherModel*);  // null: the hold lasts to the end
    };
    const Case cases[] = {
        {"the lobby", [](LauncherModel* m) { launcher_model_set_view(m, 3); },
         [](LauncherModel* m) { launcher_model_set_view(m, 0); }},
        {"the netplay mode page", [](LauncherModel* m) { launcher_model_set_view(m, 8); },
         [](LauncherModel* m) { launcher_model_set_view(m, 0); }},
        {"the netplay sign-in", [](LauncherModel* m) { launcher_model_set_view(m, 9); },
         [](LauncherModel* m) { launcher_model_set_view(m, 0); }},
        {"resume mode", [](LauncherModel* m) { m->in_game = true; },
         [](LauncherModel* m) { m->in_game = false; }},
        {"netplay launch mode", [](LauncherModel* m) { m->settings.netplay_launch.active = 1; },
         [](LauncherModel* m) { m->settings.netplay_launch.active = 0; }},
        {"an open dialog", [](LauncherModel* m) { m->restore_prompt_open = true; }, nullptr},
    };
    for (const Case& c : cases) {
        make_launchable();
        RecompLauncherCModProvider provider = preparing_provider(commit_now, counted_token);
        provider.prepare = prepare_ready;
        m_->mod_provider = &provider;
        m_->exit_request = 0;
        launcher_model_set_view(m_.get(), 0);
        c.hold(m_.get());
        g_token_reads = 0;
        g_ready_asks = 0;
        int frames = 0, reads_held = -1, asks_held = -1;
        seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
            if (phase != 0) return;
            if (++frames == 10) {
                reads_held = g_token_reads;
                asks_held = g_ready_asks;
                if (c.release) c.release(m);
            }
            if (frames == 14) push_quit();
        };
        EXPECT_EQ(run(""), 2) << c.what;
        EXPECT_EQ(reads_held, 0) << "the token was read in " << c.what;
        EXPECT_EQ(asks_held, 0) << "asked in " << c.what;
        if (c.release) {
            EXPECT_GE(g_token_reads, 1) << "after " << c.what;
            EXPECT_EQ(g_ready_asks, 1) << "asked once on the dashboard after " << c.what;
        }
        m_->restore_prompt_open = false;
        m_->mod_provider = nullptr;
        seen_.on_frame = nullptr;
    }
}

// A disc preparation the test lets finish.
std::atomic<bool> g_release_setup{false};
std::atomic<bool> g_setup_ended{false};
int slow_prepare(const char*, char*, size_t, char* message, size_t message_size, RecompLauncherCProgress, void*) {
    while (!g_release_setup) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::snprintf(message, message_size, "stopped");
    g_setup_ended = true;
    return 0;
}

TEST_F(FrameLoopWindow, ClosingDuringASetupJobWaitsForIt) {
    m_->prepare_with_progress = slow_prepare;
    g_release_setup = false;
    g_setup_ended = false;
    ASSERT_TRUE(prep_start(m_.get(), PREP_DISC, "/games/ruckus.bin", "Preparing disc", "Working"));
    // No phase 0 runs while a setup job does: count the rendered frames.
    int rendered = 0, frames_after_close = 0;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform* p, int phase) {
        if (phase != 1) return;
        if (++rendered == 3) push_quit();
        if (p->close_requested && ++frames_after_close == 10) g_release_setup = true;
        if (rendered > 500) g_release_setup = true;  // a loop that never ends fails below
    };
    EXPECT_EQ(run(""), 2);
    EXPECT_TRUE(g_setup_ended) << "the loop ended before the setup job";
    EXPECT_GE(frames_after_close, 10);
    EXPECT_FALSE(m_->job_running);
}

// The loop polls a running setup job once a frame: its progress bar's pulse
// moves by one step from one frame to the next.
TEST_F(FrameLoopWindow, ARunningSetupJobIsPolledOncePerFrame) {
    m_->prepare_with_progress = slow_prepare;
    g_release_setup = false;
    g_setup_ended = false;
    ASSERT_TRUE(prep_start(m_.get(), PREP_DISC, "/games/ruckus.bin", "Preparing disc", "Working"));
    std::vector<float> pulses;
    seen_.on_frame = [&](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase != 1) return;
        if (!g_release_setup) pulses.push_back(m->job_pulse);
        if (pulses.size() == 12 && !g_release_setup) {
            g_release_setup = true;
            push_quit();
        }
    };
    EXPECT_EQ(run(""), 2);
    EXPECT_TRUE(g_setup_ended);
    ASSERT_EQ(pulses.size(), 12u);
    // Twelve frames of 0.02 stay below the wrap at 1.0.
    for (size_t i = 1; i < pulses.size(); ++i) EXPECT_NEAR(pulses[i] - pulses[i - 1], 0.02f, 1e-4f) << "frame " << i;
}

TEST_F(FrameLoopWindow, TextDumpCoversTheShellAndItsDialogs) {
    TempDir dir;
    const std::string dump = (dir / "frame.txt").string();
    m_->restore_prompt_open = true;
    m_->skip_prompt_open = true;  // a second dialog after the first one's window ended
    recomp_launcher_set_game_version("1.0.3");
    EXPECT_EQ(run("wait:3;dump:" + dump + ";wait:2;quit"), 2);
    recomp_launcher_set_game_version("");
    const std::string text = Tamarind::test::read_file(dump);
    for (const char* part : {"Ruckus", "Version 1.0.3", "PLAY", "Skip launcher on boot", "Skip the launcher on boot?",
                             "Skip on Boot", "Restore default settings?", "Restore Defaults"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
}

TEST_F(FrameLoopWindow, ShellWithADialogMatchesTheExpectedImage) {
    TempDir dir;
    const std::string shot = (dir / "shell.png").string();
    m_->restore_prompt_open = true;
    testing::internal::CaptureStderr();
    const int result = run("wait:40;shot:" + shot + ";quit");  // past the dialog's dimming fade
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 2) << log;
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(shot.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr) << log;
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 880);
    if (w == 1100 && h == 880)
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/ui/expected/shell_restore_dialog.png");
    launcher_image_free(rgba);
}

// The first-run setup's preparation step, as the loop draws it: a host that
// rebuilds the game after generating names the button for that.
int prepare_nothing(const char*, char*, size_t, char*, size_t) { return 0; }
int rebuild_nothing(const char*, char*, size_t, char*, size_t, RecompLauncherCProgress, void*) { return 0; }

TEST_F(FrameLoopWindow, TheSetupsPreparationButtonSaysWhenItRebuilds) {
    TempDir dir;
    const std::string dump = (dir / "setup.txt").string();
    struct Case {
        bool rebuilds;
        const char* caption;
        const char* not_shown;
    };
    for (const Case& c : {Case{true, "Generate & rebuild\xE2\x80\xA6", "Prepare disc\xE2\x80\xA6"},
                          Case{false, "Prepare disc\xE2\x80\xA6", "Generate & rebuild\xE2\x80\xA6"}}) {
        g_.setup_enabled = 1;
        g_.setup_requires_build = 1;  // not a confirm-only setup: the preparation step shows
        g_.prepare_disc = prepare_nothing;
        g_.build_after_prepare = c.rebuilds ? 1 : 0;
        g_.rebuild = c.rebuilds ? rebuild_nothing : nullptr;
        m_ = psx_model(g_);
        ASSERT_TRUE(m_->setup_open);
        EXPECT_EQ(run("wait:3;dump:" + dump + ";wait:2;quit"), 2);
        const std::string text = Tamarind::test::read_file(dump);
        EXPECT_NE(text.find(c.caption), std::string::npos) << text;
        EXPECT_EQ(text.find(c.not_shown), std::string::npos) << text;
    }
}

// The toolchain page names where the pack comes from, for a player who
// fetches it by hand: the repository, and its releases beside the zip row.
TEST_F(FrameLoopWindow, TheToolchainPageLinksToTheToolchainsReleases) {
    TempDir dir;
    const std::string dump = (dir / "toolchain.txt").string();
    g_.setup_enabled = 1;
    g_.setup_has_toolchain = 1;
    g_.toolchain_page = "https://example.invalid/cmake-clang-v1";
    m_ = psx_model(g_);
    ASSERT_TRUE(m_->setup_open);
    m_->download_tools = false;  // the zip row shows
    EXPECT_EQ(run("wait:3;dump:" + dump + ";wait:2;quit"), 2);
    const std::string text = Tamarind::test::read_file(dump);
    for (const char* part : {"Build tools", "Source / manual download:", "https://example.invalid/cmake-clang-v1",
                             "Toolchain zip", "Open the releases page"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
}

// The Controller view driven as a player drives it: a key capture started
// from the script takes the next key press; a virtual gamepad's button binds
// during a pad capture of the player it was given to.
// A scripted key reaches what Dear ImGui reads as a key press, not only
// what reads the raw events: Escape cancels the built-in file picker.
TEST_F(FrameLoopWindow, AScriptedKeyPressesAKeyTheInterfaceReads) {
    make_launchable();
    int cancels = 0, picks = 0;
    PickRequest req;
    req.kind = kPickOpen;
    req.builtin_only = true;
    req.on_done = [&](const char* path) { path ? ++picks : ++cancels; };
    open_builtin_picker(m_.get(), std::move(req));
    bool open_at_end = true;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase == 1) open_at_end = g_picker.open;
    };
    EXPECT_EQ(run("wait:4;key:escape;wait:4;quit"), 2);
    EXPECT_FALSE(open_at_end) << "Escape closed the picker while the launcher ran";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(picks, 0);
    if (g_picker.open) builtin_picker_finish(nullptr);
}

TEST_F(FrameLoopWindow, ControllerViewCapturesAKey) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m_.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const std::string png = (dir / "capture.png").string();
    run("view:controller;wait:3;capbtn:6;wait:2;key:m;wait:3;shot:" + png + ";quit");
    EXPECT_EQ(m_->view, 2);
    EXPECT_STREQ(m_->labels.key[0][6], "M");
    EXPECT_FALSE(m_->capture.capture_active);
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(png.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    if (w == 1100 && h == 880)
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h,
                                                   "tests/launcher/ui/expected/script_controller_capture.png", 8, 0.01);
    launcher_image_free(rgba);
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// A mod option's binding capture belongs to the run that started it: a
// launcher opened again (over the running game, say) takes keys as usual
// even when the earlier run closed while one was waiting.
TEST_F(FrameLoopWindow, ACaptureLeftByAnEarlierRunDoesNotSwallowKeys) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m_.get(), config.c_str(), keybinds.c_str());
    launcher_model_set_source(m_.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    s_mod_binding_capture = ModBindingCapture();
    s_mod_binding_capture.id = 0x1234u;  // waiting for a key when the earlier run ended
    run("view:controller;wait:3;capbtn:6;wait:2;key:m;wait:3;quit");
    EXPECT_STREQ(m_->labels.key[0][6], "M") << "the key went to a capture of the earlier run";
    EXPECT_EQ(s_mod_binding_capture.id, 0u);
    s_mod_binding_capture = ModBindingCapture();
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

TEST_F(FrameLoopWindow, ControllerViewBindsAVirtualPadButton) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m_.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    // Player 1 takes the virtual pad once it is polled, as its source combo would give it.
    seen_.on_frame = [](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase == 0 && g_pad_count > 0 && m->settings.input_source[0] != LAUNCHER_SRC_GAMEPAD)
            launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, static_cast<int>(g_pads[0].instance_id),
                                      g_pads[0].name, g_pads[0].guid);
    };
    // The press is repeated: once the capture has bound the first press it
    // takes no other.
    std::string script = "vpad:add;wait:12;view:controller;wait:6;cappad:6;wait:6;";
    for (int i = 0; i < 4; ++i) script += "vpad:btn:1,1;wait:12;vpad:btn:1,0;wait:12;";
    // Tests beside this one share the X server and may hold the input focus;
    // SDL drops pad events of an unfocused window unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    run(script + "quit");
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    EXPECT_EQ(m_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD);
    EXPECT_FALSE(m_->capture.capture_active);
    EXPECT_STREQ(m_->labels.pad[0][6], "b") << m_->labels.pad[0][6];
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// A controller's Start gives PLAY the keyboard focus wherever the player had
// moved it; Square, the face button on the left, does not. The virtual pad's
// buttons are numbered as SDL's gamepad buttons (2 Square, 6 Start, 12 down,
// 13 left).
TEST_F(FrameLoopWindow, AControllersStartButtonMovesTheFocusToPlay) {
    make_launchable();
    auto press = [](int button) {
        const std::string b = std::to_string(button);
        return "vpad:btn:" + b + ",1;wait:4;vpad:btn:" + b + ",0;wait:8;";
    };
    // The first press shows the focus on PLAY; left and down take it away.
    const std::string away = "vpad:add;wait:12;" + press(13) + press(13) + press(12);
    struct Case {
        int button;
        bool to_play;
    };
    for (const Case& c : {Case{2, false}, Case{6, true}}) {
        m_->exit_request = 0;  // the run before ended with a quit
        int play_frames = 0;   // frames drawn with PLAY focused and shown so
        seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
            if (phase == 1) play_frames += launcher_play_ready();
        };
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        EXPECT_EQ(run(away + press(c.button) + "quit"), 2);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        if (c.to_play) EXPECT_GE(play_frames, 5) << "Start left the focus where it was";
        else EXPECT_EQ(play_frames, 0) << "button " << c.button << " took the focus to PLAY";
    }
}

// The save choosers of the simple home open the built-in picker for a
// gamepad's press only: the interface reads a held Space as the same press
// as the gamepad's face-down button once a pad is in use, and a keyboard
// player keeps the desktop's dialog.
TEST_F(FrameLoopWindow, OnlyTheGamepadsFaceDownButtonCountsAsAGamepadPress) {
    int space_frames = 0, space_as_pad = 0, south_frames = 0, south_as_pad = 0;
    seen_.on_frame = [&](LauncherModel*, LauncherPlatform*, int phase) {
        if (phase != 1) return;
        const bool space = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Space));
        SDL_GameController* vpad = g_pad_count > 0 ? SDL_GameControllerFromInstanceID(g_pads[0].instance_id) : nullptr;
        const bool south = vpad && SDL_GameControllerGetButton(vpad, SDL_CONTROLLER_BUTTON_A) != 0;
        const bool pad = simple_home::press_from_gamepad();
        if (space) {
            ++space_frames;
            if (pad) ++space_as_pad;
        } else if (south) {
            ++south_frames;
            if (pad) ++south_as_pad;
        }
    };
    // Button 3 (the top face button) puts the interface in gamepad mode,
    // Space is held next, then button 0, the face-down one.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    run("vpad:add;wait:12;view:credits;wait:4;vpad:btn:3,1;wait:6;vpad:btn:3,0;wait:6;keydown:space;wait:8;"
        "keyup:space;wait:6;vpad:btn:0,1;wait:8;vpad:btn:0,0;wait:6;quit");
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    ASSERT_GT(space_frames, 0) << "the held Space never reached the interface";
    EXPECT_EQ(space_as_pad, 0) << "a keyboard press was taken for a gamepad's";
    ASSERT_GT(south_frames, 0) << "the face-down button never reached the interface";
    EXPECT_EQ(south_as_pad, south_frames) << "the gamepad's own press was not seen as one";
}

// A pad capture that takes the face-down button's release does not leave
// the button counted as held for the choosers afterwards.
TEST_F(FrameLoopWindow, AReleaseTakenByAPadCaptureLeavesNoPressBehind) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m_.get(), config.c_str(), keybinds.c_str());
    seen_.on_frame = [](LauncherModel* m, LauncherPlatform*, int phase) {
        if (phase == 0 && g_pad_count > 0 && m->settings.input_source[0] != LAUNCHER_SRC_GAMEPAD)
            launcher_model_set_source(m, 0, LAUNCHER_SRC_GAMEPAD, static_cast<int>(g_pads[0].instance_id),
                                      g_pads[0].name, g_pads[0].guid);
    };
    bool pressed_at_end = true;
    auto previous = seen_.on_frame;
    seen_.on_frame = [&, previous](LauncherModel* m, LauncherPlatform* p, int phase) {
        if (previous) previous(m, p, phase);
        if (phase == 1) pressed_at_end = simple_home::press_from_gamepad();
    };
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    run("vpad:add;wait:12;view:controller;wait:6;vpad:btn:0,1;wait:8;cappad:6;wait:6;vpad:btn:0,0;wait:12;quit");
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    EXPECT_FALSE(pressed_at_end) << "the released button still counts as held";
    if (m_->capture.capture_active) launcher_model_cancel_capture(m_.get());
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

}  // namespace
