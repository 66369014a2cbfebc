// The launcher's views drawn in a real window (the suite runs under Xvfb with
// Mesa's software GL), read back with the platform's capture and compared
// with expected pictures: the built-in picker, the start-from list, the
// drawing primitives, both backgrounds, and the netplay entry pages and
// dialogs.
#include "launcher/ui/backgrounds.h"
#include "launcher/controls/binds.h"
#include "launcher/saves/card_manager.h"
#include "launcher/controls/controller_view.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"
#include "launcher/model/system_profiles.h"
#include "launcher/controls/player_cards.h"
#include "launcher/saves/paks.h"
#include "launcher/model/extras.h"
#include "launcher/controls/family_controls.h"
#include "launcher/model/discs.h"
#include "launcher/ui/file_picker.h"
#include "launcher/saves/card_icons.h"
#include "launcher/ui/game_panel.h"
#include "launcher/controls/input.h"
#include "launcher/controls/keybinds.h"
#include "launcher/controls/nes_binds.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/netplay/lobby.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/progress.h"
#include "launcher/saves/save_page.h"
#include "launcher/ui/script.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/settings_view.h"
#include "launcher/model/cards.h"
#include "launcher/netplay/moderation.h"
#include "launcher/mods/mods_view.h"
#include "launcher/mods/option_controls.h"
#include "launcher/mods/commit_job.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_dialogs.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"
#include "launcher/controls/simple_home_controls.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/ui/start_from_view.h"
#include "launcher/ui/system_page.h"

#include "tests/launcher/fake_card_service.h"
#include "tests/launcher/fake_mod_provider.h"
#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/fake_lobby_room.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/golden_image.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

constexpr int kW = 1100, kH = 880;

class ViewsWindow : public testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !d[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        if (const char* h = std::getenv("DUD_TEST_HIDDEN")) hidden_ = h, had_hidden_ = true;
        unsetenv("DUD_TEST_HIDDEN");
        setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
        setenv("DUD_FORCE_SCALE", "1", 1);
        ASSERT_TRUE(launcher_platform_open(&p_, "launcher-views-test", kW, kH));
        ctx_ = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(p_.window, p_.gl_context);
        ImGui_ImplOpenGL3_Init("#version 330");
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        const LauncherFontPaths f = launcher_font_paths();
        apply_scale(theme_, 1.0f, f.text.c_str(), f.japanese.c_str(), f.symbols.c_str(), f.emoji.c_str());
        g_link_color = theme_vec4(theme_.accent2);
        // The views draw with the hooks the frame loop installs at its start,
        // whatever an earlier test in the process left.
        launcher_mods_install_hooks();
        // No frame loop polls here: no pad an earlier test's loop saw is plugged in.
        g_pad_count = 0;
    }
    void TearDown() override {
        if (ctx_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(ctx_);
        }
        mod_option_controls_set_host(ModOptionHost());
        launcher_commit_set_hooks(LauncherCommitHooks());
        g_th = nullptr;
        if (p_.window) launcher_platform_close(&p_);
        unsetenv("DUD_FORCE_USABLE_BOUNDS");
        unsetenv("DUD_FORCE_SCALE");
        if (had_hidden_) setenv("DUD_TEST_HIDDEN", hidden_.c_str(), 1);
    }

    // A few frames of the view over the background (the last is captured),
    // compared with tests/launcher/ui/expected/<name>.png.
    // Children that grow to their content settle one frame per level of
    // nesting, so deeper views ask for more frames.
    void shoot(const std::string& name, const std::function<void()>& draw, bool animated_background = false,
               int frames = 3) {
        TempDir dir;
        const std::string png = (dir / (name + ".png")).string();
        for (int frame = 0; frame < frames; ++frame) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
            launcher_platform_refresh_metrics(&p_);
            if (g_emoji_atlas_dirty) {  // as the frame loop does when a page met new emoji
                const LauncherFontPaths f = launcher_font_paths();
                apply_scale(theme_, 1.0f, f.text.c_str(), f.japanese.c_str(), f.symbols.c_str(), f.emoji.c_str());
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(static_cast<float>(p_.logical_width), static_cast<float>(p_.logical_height));
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);  // no hover wherever the pointer is
            io.DeltaTime = 1.0f / 60.0f;
            ImGui::NewFrame();
            if (animated_background)
                draw_ps2_startup_background(ImGui::GetBackgroundDrawList(), ImVec2(0, 0), io.DisplaySize, 4.0f);
            else
                draw_crt_background(ImVec2(0, 0), io.DisplaySize);
            draw();
            ImGui::Render();
            glViewport(0, 0, p_.pixel_width, p_.pixel_height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (frame == frames - 1) {
                ASSERT_EQ(launcher_capture_png(png.c_str(), p_.pixel_width, p_.pixel_height), 1);
            }
            launcher_platform_present(&p_);
        }
        int w = 0, h = 0;
        uint8_t* rgba = launcher_image_load_rgba(png.c_str(), &w, &h);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        if (w == kW && h == kH)
            Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/ui/expected/" + name + ".png", 8,
                                                       0.01);
        launcher_image_free(rgba);
    }

    // A full-size window without decoration, as the launcher's pages sit.
    static void page(const char* id, const std::function<void()>& body, bool transparent = false) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        if (transparent) ImGui::SetNextWindowBgAlpha(0.0f);
        ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
    }

    LauncherPlatform p_{};
    ImGuiContext* ctx_ = nullptr;
    std::string hidden_;
    bool had_hidden_ = false;
    LauncherTheme theme_{};
};

// A screenshot lands in a new file moved over its name: a link standing
// there is replaced, the file it leads to is left alone.
TEST_F(ViewsWindow, AShotReplacesALinkAtItsName) {
    TempDir dir;
    const std::string png = (dir / "shot.png").string();
    const std::string other = (dir / "other.txt").string();
    Tamarind::test::write_file(other, "not a picture");
    std::filesystem::create_symlink(other, png);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(launcher_capture_png(png.c_str(), p_.pixel_width, p_.pixel_height), 1);
    EXPECT_EQ(Tamarind::test::read_file(other), "not a picture");
    EXPECT_FALSE(std::filesystem::is_symlink(png));
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(png.c_str(), &w, &h);
    EXPECT_NE(rgba, nullptr);
    EXPECT_EQ(w, p_.pixel_width);
    launcher_image_free(rgba);
}

TEST_F(ViewsWindow, GradientBackground) {
    theme_.background_style = 0;
    theme_.background_scanlines = 1;
    shoot("view_background_gradient", [] {});
}

TEST_F(ViewsWindow, AnimatedBackground) {
    shoot("view_background_animated", [] {}, true);
}

// 24 listed states (one of another build, one of disc 2), a replay, and 6
// older ones counted, as the scan leaves 30 states; dates at the epoch.
void thirty_states(LauncherModel* m) {
    m->start_from_offered = true;
    std::vector<LauncherStartEntry> rows;
    for (int i = 0; i < 24; ++i) {
        LauncherStartEntry e{};
        e.kind = LAUNCHER_START_STATE;
        e.slot = i % 12;
        e.disc = i == 2 ? 2 : 0;
        e.build = i == 1 ? LAUNCHER_BUILD_OTHER : LAUNCHER_BUILD_THIS;
        e.time = 0;  // the epoch: the date text is the same in every time zone's hour
        std::snprintf(e.label, sizeof e.label, "Slot %d", i + 1);
        rows.push_back(e);
    }
    LauncherStartEntry r{};
    r.kind = LAUNCHER_START_REPLAY;
    r.frames = 3600;
    std::snprintf(r.label, sizeof r.label, "%s", "Round one");
    rows.push_back(r);
    const LauncherStartSummary summary{1, 0, 6, 0};
    launcher_model_set_start_entries(m, rows.data(), static_cast<int>(rows.size()),
                                     reinterpret_cast<const uint8_t*>(&summary));
}

// Dates in UTC for the life of a test.
class UtcZone {
public:
    UtcZone() {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (old) saved_ = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(ViewsWindow, StartFromListOfThirtyStates) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    thirty_states(m.get());
    UtcZone utc;
    shoot("view_start_from", [&] {
        page("dash", [&] { draw_start_from(m.get(), theme_, 460.0f, 820.0f); }, true);
    });
    start_thumbs_clear();
}

// Stand-ins for the dashboard's panels (their pages draw the real ones):
// the game panel shows the parts the dashboard owns, the verdict block and
// the box-art frame; the others show a caption and one line.
void dash_game(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTexture none{0, 0, 0};
    eyebrow_tracked("GAME");
    const float w = ImGui::GetContentRegionAvail().x;
    hero_boxart_centered(&none, 240, w);
    ImGui::Spacing();
    draw_verdict_block(m, *th, w, false, false);
    ImGui::Spacing();
    neon_cta("##play", "PLAY", ImVec2(w, 56), true, true);
}
void dash_caption(const char* caption, const char* line) {
    eyebrow_tracked(caption);
    ImGui::TextUnformatted(line);
    ImGui::Dummy(ImVec2(0, 60));
}
void dash_controller(LauncherModel*, const LauncherTheme*) { dash_caption("CONTROLLER", "Player 1: Keyboard"); }
void dash_save(LauncherModel*, const LauncherTheme*) { dash_caption("MEMORY CARDS", "Slot 1: card1.mcd"); }

TEST_F(ViewsWindow, DashboardWithStartFromList) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    thirty_states(m.get());
    m->rom_chosen = true;
    m->disc_verdict = 1;
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "SLUS-99999");
    std::snprintf(m->disc_region, sizeof m->disc_region, "%s", "NTSC-U");
    m->disc_iso_ok = true;
    const LauncherPanel game{"game", 0, 0, nullptr, dash_game};
    const LauncherPanel controller{"controller", 0, 1, nullptr, dash_controller};
    const LauncherPanel save{"save", 0, 2, nullptr, dash_save};
    UtcZone utc;
    shoot("view_dashboard", [&] {
        page("dash", [&] {
            draw_dashboard_with(m.get(), theme_, ImGui::GetContentRegionAvail().x,
                                DashboardPanels{&game, &controller, &save, nullptr, nullptr});
        }, true);
    }, false, 5);
    start_thumbs_clear();
}

TEST_F(ViewsWindow, SetupProgressModal) {
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    auto m = psx_model(g);
    m->job_running = true;
    m->job_progress = 0.4f;
    std::snprintf(m->job_title, sizeof m->job_title, "%s", "Preparing the BIOS");
    std::snprintf(m->job_status, sizeof m->job_status, "%s",
                  "WARNING: translating the BIOS takes a few minutes on a slow machine. Do not close this window "
                  "while the compiler runs, or the module library is left unfinished and is built again later.");
    std::snprintf(m->setup_error, sizeof m->setup_error, "%s", "The first attempt timed out; trying again.");
    shoot("view_setup_progress", [&] {
        page("dash", [] { ImGui::TextUnformatted("The wizard's page under the modal"); }, true);
        draw_setup_progress_modal(m.get(), theme_);
    });
}

rui_saves::Profile save_row(const char* name, const char* path, int64_t modified, bool card, const char* summary) {
    rui_saves::Profile p;
    p.name = name;
    p.path = path;
    p.modified = modified;
    p.is_card = card;
    p.summary = summary;
    return p;
}

TEST_F(ViewsWindow, SimpleHome) {
    static const RecompLauncherCBundledSave bundled[] = {
        {"Tournament unlocked", "saves/tournament.sav", "Every arena is open from the start.", nullptr, 0},
        {"Story cleared", "saves/story.sav", nullptr, nullptr, 0},
    };
    RecompLauncherCSimpleHome home{};
    home.bundled = bundled;
    home.bundled_count = 2;
    RecompLauncherCGameInfo g{};
    g.simple_home = &home;
    g.profiles_folder = "/home/player/.local/share/Ruckus/saves";
    auto m = psx_model(g);
    simple_home::State& st = simple_home::g;
    st = simple_home::State{};
    st.initialised = true;
    st.refresh_countdown = 1000;
    st.profiles = {save_row("Main save", "/saves/Main save.sav", 1700000000, true, "3 blocks: Ruckus league, 2 fighters"),
                   save_row("Sister's", "/saves/Sister's.sav", 1690000000, true, "Empty card"),
                   save_row("broken", "/saves/broken.sav", 0, false, "Not a memory card image")};
    st.included_profiles = {save_row("tournament", "saves/tournament.sav", 0, true, "1 block"), rui_saves::Profile{}};
    st.included_present = {true, false};
    st.status_message = "\"Main save\" is now the save the game uses.";
    st.status_ok = true;
    launcher_model_set_memcard_path(m.get(), 0, "/saves/Main save.sav");
    UtcZone utc;
    shoot("view_simple_home", [&] {
        page("home", [&] { simple_home::draw_home(m.get(), theme_); }, true);
    });
    st = simple_home::State{};
}

TEST_F(ViewsWindow, BuiltinPicker) {
    // A relative folder, so the folder field reads the same on every run.
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    std::filesystem::create_directories("games/Discs");
    std::filesystem::create_directory("games/bios");
    for (const char* f : {"Ruckus (USA).cue", "ruckus.CHD", "track01.bin", "readme.txt"})
        write_file(std::filesystem::path("games") / f, "x");
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    PickRequest req;
    req.kind = kPickOpen;
    req.patterns = {"*.cue", "*.chd"};
    req.description = "Disc images";
    req.initial_path = "games";
    req.builtin_only = true;
    open_builtin_picker(m.get(), std::move(req));
    shoot("view_builtin_picker", [&] {
        ImGui::SetNextWindowPos(ImVec2(kW / 2.0f, kH / 2.0f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(720, 0));
        ImGui::Begin("##builtin_picker_modal", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        draw_builtin_rom_picker_contents(m.get(), theme_, false);
        ImGui::End();
    });
    builtin_picker_finish(nullptr);
}

// A fresh install without content: the BIOS and media page of the wizard.
TEST_F(ViewsWindow, SetupWizard) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.setup_enabled = 1;
    g.bios_applies = 1;
    auto m = psx_model(g);
    ASSERT_TRUE(m->setup_open);
    shoot("view_setup_wizard", [&] { draw_setup_wizard_modal(m.get(), theme_); });
    EXPECT_TRUE(m->setup_open) << "nothing to finish with";
}

// A build that compiles game sources: the build-tools page comes first.
TEST_F(ViewsWindow, SetupWizardToolchain) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.setup_enabled = 1;
    g.setup_has_toolchain = 1;
    auto m = psx_model(g);
    ASSERT_TRUE(m->setup_open);
    m->download_tools = false;  // the offline zip row
    shoot("view_setup_wizard_toolchain", [&] { draw_setup_wizard_modal(m.get(), theme_); });
}

// A three-disc set with the first disc located: the disc list of the wizard.
TEST_F(ViewsWindow, SetupWizardDiscSet) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    std::filesystem::create_directory("games");
    write_file("games/Ruckus (Disc 1).cue", "x");
    const RecompLauncherCDisc discs[] = {{1, nullptr, "games/Ruckus (Disc 1).cue"},
                                         {2, nullptr, "games/Ruckus (Disc 2).cue"},
                                         {3, nullptr, nullptr}};
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.setup_enabled = 1;
    g.discs = discs;
    g.disc_count = 3;
    auto m = psx_model(g);
    ASSERT_TRUE(m->setup_open);
    ASSERT_EQ(launcher_model_discs_ready_count(m.get()), 1);
    shoot("view_setup_wizard_discs", [&] { draw_setup_wizard_modal(m.get(), theme_); });
}

// The System panel over the build's own BIOS, and with a chosen file.
TEST_F(ViewsWindow, SystemPanel) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.bios_applies = 1;
    auto m = psx_model(g);
    auto chosen = psx_model(g);
    safe_copy(chosen->settings.bios_path, sizeof chosen->settings.bios_path,
              "/home/player/bios/a very long folder name that does not fit/SCPH1001.BIN");
    shoot("view_system_panel", [&] {
        page("settings", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginGroup();
            ImGui::PushItemWidth(420);
            ImGui::BeginChild("left", ImVec2(460, 300));
            panel_system_draw(m.get(), &theme_);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("right", ImVec2(300, 300));
            panel_system_draw(chosen.get(), &theme_);
            ImGui::EndChild();
            ImGui::PopItemWidth();
            ImGui::EndGroup();
        });
    });
    EXPECT_EQ(system_value_width(20.0f, 96.0f), 50.0f) << "the value column never gets narrower than 50";
    EXPECT_EQ(system_value_width(400.0f, 96.0f), 296.0f);
}

// The simple home's disc prompt after a refused image was chosen.
TEST_F(ViewsWindow, DiscPrompt) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    RecompLauncherCGameInfo g{};
    RecompLauncherCSimpleHome home{};
    g.title = "Ruckus";
    g.setup_enabled = 1;
    g.simple_home = &home;
    g.profiles_folder = "saves";
    auto m = psx_model(g);
    simple_home::g = simple_home::State();
    simple_home::g.autodetect_tried = true;
    m->rom_chosen = true;
    safe_copy(m->rom_path, sizeof m->rom_path, "games/Other Game (USA).cue");
    safe_copy(m->rom_size_text, sizeof m->rom_size_text, "--");
    safe_copy(m->disc_serial, sizeof m->disc_serial, "SLUS-00001");
    safe_copy(m->disc_expected, sizeof m->disc_expected, "SLUS-99999");
    shoot("view_disc_prompt", [&] { draw_setup_wizard_modal(m.get(), theme_); });
    simple_home::g = simple_home::State();
}

// A room of four seats with a spectator table: the host, a guest with a
// latency, a guest who misses a mod's file and one watching.
void lobby_room(Tamarind::test::FakeRoom& f) {
    f.capacity = 4;
    f.allow_spectators = true;
    f.max_spectators = 2;
    f.spectator_base = 8;
    {
        RecompLauncherCNetplayMember& h = f.add(0, "Host Hana");
        h.host = h.local = h.ready = h.bios_known = h.has_scph = 1;
        std::strcpy(h.country, "JP");
    }
    {
        RecompLauncherCNetplayMember& g = f.add(1, "Guest Gil");
        g.ready = g.bios_known = g.has_scph = 1;
        g.latency_ms = 48;
        g.memcard_capable = g.memcard_present = g.memcard_offered = 1;
        std::strcpy(g.country, "US");
    }
    {
        RecompLauncherCNetplayMember& g = f.add(2, "Ada");
        g.mods_known = 1;
        g.missing_files = 1;
        g.latency_ms = 120;
        std::strcpy(g.missing_file_list, "psx.mod/extra-rom");
    }
    f.add(8, "Watcher").spectator = 1;
    f.host = true;
    f.table.set_memcard_offer = [](void*, int, int) {};
}

class LobbyWindow : public ViewsWindow {
protected:
    void SetUp() override {
        ViewsWindow::SetUp();
        if (IsSkipped()) return;
        g_.title = "Ruckus";
        g_.platform_key = "psx";
        g_.media_noun = "disc";
        g_.netplay_offered = 1;
        g_.netplay = &fake_.table;
        m_ = psx_model(g_);
    }
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
    Tamarind::test::FakeRoom fake_;
};

TEST_F(LobbyWindow, BrowserWithRooms) {
    m_->np.netplay_mode = 1;
    const char* names[] = {"Hana's Lobby", "", "Late night races"};
    for (int i = 0; i < 3; ++i) {
        RecompLauncherCNetplayLobbyEntry e{};
        std::snprintf(e.id, sizeof e.id, "lan:10.0.0.%d:7777", i + 2);
        std::snprintf(e.name, sizeof e.name, "%s", names[i]);
        e.players = 1 + i % 2;
        e.max_players = i == 0 ? 4 : 2;
        e.type = i == 0 ? 1 : 0;
        e.locked = i == 2;
        e.latency_ms = i == 1 ? -1 : 30 + 40 * i;
        e.latency_estimated = i == 2;
        e.spectators_allowed = i == 0;
        e.max_spectators = i == 0 ? 4 : 0;
        fake_.rooms.push_back(e);
    }
    m_->np.lobby_connect_started = true;  // the visit's list was asked for: the selection stays
    m_->np.selected_lobby = 0;
    shoot("view_lobby_browser", [&] { page("netplay", [&] { draw_netplay(m_.get(), theme_); }, true); }, false, 4);
}

TEST_F(LobbyWindow, RoomPageWithFooter) {
    lobby_room(fake_);
    m_->np.room_max_players = 4;
    m_->rom_chosen = true;  // a verified copy: no "Game ROM needed" over the room
    std::strcpy(m_->rom_path, "/games/ruckus.cue");
    std::strcpy(m_->rom_identity, "SLUS-99999");
    std::strcpy(m_->rom_size_text, "600.00 MB (4800 Mbit)");
    m_->disc_verdict = 1;
    m_->bios_applies = false;
    shoot("view_lobby_room", [&] {
        page("lobby", [&] {
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            ImGui::BeginChild("body", ImVec2(0.0f, avail.y - 70.0f), false);
            draw_lobby(m_.get(), theme_);
            ImGui::EndChild();
            draw_lobby_footer(m_.get(), theme_, ImVec2(ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y + 12.0f),
                              ImGui::GetContentRegionAvail().x);
        }, true);
    }, false, 5);
}

TEST_F(LobbyWindow, HostLobbyDialog) {
    draw_netplay_host_modal(m_.get(), theme_);  // closed: forgets an earlier test's error line
    m_->np.host_dialog_open = true;
    m_->np.host_lan_only = true;
    m_->np.host_max_players = 2;
    std::strcpy(m_->np.host_lobby_name, "Hana's Lobby");
    std::strcpy(m_->np.advertised_ip, "192.168.1.20");
    m_->netplay_client = true;  // a disc that suits netplay: Create Lobby is enabled
    m_->rom_chosen = true;
    m_->disc_verdict = 1;
    m_->disc_tracks_confirmed = 1;
    std::strcpy(m_->disc_fingerprint, "ab");
    shoot("view_lobby_host", [&] {
        page("netplay", [] {}, true);
        draw_netplay_host_modal(m_.get(), theme_);
    }, false, 4);
}

TEST_F(LobbyWindow, LobbySettingsDialogForAGuestInALanRoom) {
    lobby_room(fake_);
    fake_.host = false;
    m_->np.room_is_lan = true;
    std::strcpy(m_->np.room_address, "192.168.1.20:7777");
    fake_.table.public_address = [](void*, char* buf, int size) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", "203.0.113.7");
        return 1;
    };
    m_->np.lobby_settings_open = true;
    shoot("view_lobby_settings", [&] {
        page("lobby", [] {}, true);
        draw_lobby_settings_modal(m_.get(), theme_, &fake_.table, false);
    }, false, 4);
}

TEST_F(LobbyWindow, LobbyModsForAGuest) {
    RecompLauncherCModProvider mods{};
    m_->mod_provider = &mods;
    fake_.plan("psx.turbo", "Turbo mode", "turbo", true);
    std::strcpy(fake_.plans[0].version, "1.2.0");
    std::strcpy(fake_.plans[0].host_runs, "turbo: on");
    fake_.plan("psx.tracks", "Bonus tracks", "tracks", false);
    std::strcpy(fake_.plans[1].version, "0.9");
    fake_.need_mods = 1;
    m_->np.lobby_mods_open = true;
    shoot("view_lobby_mods", [&] {
        page("lobby", [] {}, true);
        draw_lobby_mods_popup(m_.get(), theme_, &fake_.table, false);
    }, false, 4);
}

// The netplay entry pages, the chat with a report open, and the shell's
// netplay dialogs and footer, against a fake lobby client.
class NetplayShots : public ViewsWindow {
protected:
    void SetUp() override {
        ViewsWindow::SetUp();
        if (IsSkipped()) return;
        table_ = lobby_.table();
        g_.title = "Ruckus";
        g_.netplay_offered = 1;
        g_.netplay = &table_;
        m_ = psx_model(g_);
        std::snprintf(m_->settings.player_name, sizeof m_->settings.player_name, "%s", "Marlo");
        np_reset_signin_timers();
        recomp_moderation_load(dir_.path().string().c_str());
    }
    void TearDown() override {
        recomp_moderation_load(dir_.path().string().c_str());
        ViewsWindow::TearDown();
    }
    TempDir dir_;
    Tamarind::test::FakeLobby lobby_;
    RecompLauncherCNetplayCallbacks table_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
};

TEST_F(NetplayShots, ModePageSignedIn) {
    lobby_.signin_state = 2;
    lobby_.account_name = "Marlo the Brave";
    shoot("view_netplay_mode", [&] {
        page("netplay", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginGroup();
            draw_netplay_mode_page(m_.get(), theme_);
            ImGui::EndGroup();
        });
    });
}

TEST_F(NetplayShots, SignInPageWithoutAClient) {
    RecompLauncherCGameInfo bare{};
    bare.netplay_offered = 1;
    auto m = psx_model(bare);
    shoot("view_netplay_signin", [&] {
        page("netplay", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginGroup();
            draw_netplay_mode_page(m.get(), theme_);
            ImGui::Dummy(ImVec2(0, 40));
            draw_netplay_signin_page(m.get(), theme_);
            ImGui::EndGroup();
        });
    });
}

TEST_F(NetplayShots, PlayerNameDialog) {
    lobby_.signin_state = 0;
    lobby_.signin_message = "The browser sign-in was closed.";
    lobby_.signin_state = 3;
    np_open_name_modal(m_.get());
    std::snprintf(m_->np.name_error, sizeof m_->np.name_error, "%s", "That name can't be used. Please pick another one.");
    shoot("view_netplay_name_dialog", [&] { page("netplay", [&] { draw_netplay_player_modal(m_.get(), theme_); }); },
          false, 4);
}

TEST_F(NetplayShots, ChatWithAReportOpen) {
    m_->np.netplay_mode = 2;
    lobby_.chat = {Tamarind::test::chat_line("Ann", "acct-a", "gg, one more?", 1),
                   Tamarind::test::chat_line("Marlo", "acct-m", "sure, same seats", 2, true),
                   Tamarind::test::chat_line("", "", "Bob joined the lobby", 3, false, true),
                   Tamarind::test::chat_line("Bob", "acct-b", "hidden: Bob is ignored", 4)};
    recomp_moderation_set("acct-b", "Bob", 1);
    np_open_report(m_.get(), "m1", "Ann");
    m_->np.report_reason = 4;
    shoot("view_netplay_chat_report", [&] {
        page("netplay", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginChild("chat", ImVec2(520, 360));
            draw_chat_panel(m_.get(), theme_, np_room_chat_io(&table_), "room", "ROOM CHAT", "Nothing said yet.",
                            "Say something", "Room chat is not available right now.", m_->np.chat_input,
                            sizeof m_->np.chat_input, &m_->np.chat_last_serial, &m_->np.chat_focus);
            ImGui::EndChild();
            draw_netplay_report_modal(m_.get(), theme_);
        });
    }, false, 4);
}

TEST_F(NetplayShots, JoinDirectDialog) {
    m_->np.join_direct_open = true;
    std::snprintf(m_->np.direct_port, sizeof m_->np.direct_port, "%s", "70000");
    std::snprintf(m_->np.join_error_text, sizeof m_->np.join_error_text, "%s", "Incorrect password.");
    shoot("view_netplay_join_direct", [&] { page("netplay", [&] { draw_join_direct_dialog(m_.get(), theme_); }); },
          false, 4);
}

TEST_F(NetplayShots, FooterAndModerationList) {
    m_->np.netplay_mode = 2;
    lobby_.automatch_state = 1;
    lobby_.automatch_secs = 75;
    lobby_.automatch_pool = 2;
    recomp_moderation_set("acct-1", "Loud Larry", 1);
    recomp_moderation_set("acct-2", "", 2);
    m_->np.moderation_list_open = true;
    shoot("view_netplay_footer_moderation", [&] {
        page("netplay", [&] {
            const float w = ImGui::GetIO().DisplaySize.x;
            draw_netplay_footer(m_.get(), theme_, 780.0f, 20.0f, w - 40.0f);
            draw_moderation_list_dialog(m_.get(), theme_);
        });
    }, false, 4);
}

TEST_F(ViewsWindow, DrawingPrimitives) {
    const LauncherTexture none{0, 0, 0};
    shoot("view_primitives", [&] {
        page("prims", [&] {
            eyebrow_tracked("PRIMITIVES");
            neon_cta("##play", "PLAY", ImVec2(260, 64), true, true);
            ImGui::SameLine();
            neon_cta("##play_off", "PLAY", ImVec2(260, 64), false, true);
            corner_button("##tray", 30, true, 0, theme_);
            ImGui::SameLine();
            corner_button("##square", 30, false, 1, theme_);
            const char* labels[] = {"Simple", "Full"};
            simple_home::choice_buttons(theme_, "mode", labels, 2, 0);
            if (simple_home::card_begin("card", theme_, 60)) {
                ImGui::TextUnformatted("A card with a panel fill");
                state_mark(true, theme_, nullptr);
                ImGui::SameLine();
                state_mark(false, theme_, nullptr);
                ImGui::SameLine();
                draw_dot(true, theme_.good, theme_.text_muted);
                draw_dot(false, theme_.good, theme_.text_muted);
                ImGui::NewLine();
                ImGui::Unindent(8);
                ImGui::Dummy(ImVec2(0, 4));
                ImGui::EndTable();
            }
            row_label_right("Volume", theme_, 200);
            ImGui::Button("100 %", ImVec2(200, 0));
            char elided[400];
            elide_left("/home/player/games/playstation/ruckus/Ruckus (USA).cue", 260, elided, sizeof elided);
            ImGui::TextUnformatted(elided);
            hero_boxart_centered(&none, 260, 400);
        });
    });
}

// The PlayStation's settings tabs over runtime options kept in memory: the
// General page's System, Audio and Input cards with a headed column, and
// the Display page with the preset row, Image and Effects stacked.
class SettingsWindow : public ViewsWindow {
protected:
    void SetUp() override {
        ViewsWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        using namespace Tamarind::test::fake_mods;
        FakeFeature general{kPsxSettingsPackage, "general", "General", "Runtime", true, false,
                            {plain("audio.reverb", "on"), plain("controller.rumble", "on"),
                             plain("memcard.autosave", "on"), plain("runtime.idle_skip", "off"),
                             plain("net.input_delay", "2", "Netplay"), plain("net.rollback", "on", "Netplay")}};
        FakeFeature display{kPsxSettingsPackage, "display", "Display", "Runtime", true, false,
                            {plain("video.geometry_correction", "true"), plain("video.dithering", "on"),
                             plain("video.anisotropic_filtering", "16"), plain("video.bloom", "0"),
                             plain("video.pgxp_depth", "on")}};
        FakeFeature filtering{"psx.enhancement.image-filtering", "image-filtering", "Image filtering", "", true, false,
                              {choice("smoothing", {"sharp", "smooth"}, "smooth")}};
        mods_.features = {general, display, filtering};
        g_mods = &mods_;
        p_ = provider_table();
        game_.title = "Ruckus";
        game_.bios_applies = 1;
        game_.renderer_offered = 1;
        game_.linear_filter_hidden = 1;  // as this program's host
        game_.frame_interp_renderer_gated = 1;
        model_ = psx_model(game_);
        model_->mod_provider = &p_;
        model_->vsync_offered = true;
        model_->rom_chosen = true;
        std::snprintf(model_->rom_path, sizeof model_->rom_path, "%s", "/games/ruckus.cue");
        model_->disc_verdict = 1;
        model_->settings.volume = 80;
    }
    void TearDown() override {
        Tamarind::test::fake_mods::g_mods = nullptr;
        ViewsWindow::TearDown();
    }
    void settings_page(int tab) {
        page("settings", [&] {
            draw_settings(model_.get(), theme_);
            ImGuiContext& g = *ImGui::GetCurrentContext();
            for (int i = 0; i < g.TabBars.GetMapSize(); ++i)
                if (ImGuiTabBar* bar = g.TabBars.TryGetMapData(i))
                    if (bar->Tabs.Size > tab && bar->SelectedTabId != bar->Tabs[tab].ID)
                        bar->NextSelectedTabId = bar->Tabs[tab].ID;
        });
    }
    Tamarind::test::fake_mods::FakeMods mods_;
    RecompLauncherCModProvider p_{};
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(SettingsWindow, GeneralTab) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    shoot("view_settings_general", [&] { settings_page(0); }, false, 6);
}

TEST_F(SettingsWindow, DisplayTab) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    shoot("view_settings_display", [&] { settings_page(1); }, false, 6);
}

// The save panel with two cards: the first holds blocks 1 and 15 ("2 / 15"),
// the second is switched off and drawn faded; then the slot card alone at a
// narrow width, as the grid and narrow tabs draw it.
TEST_F(ViewsWindow, SavePanel) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    std::snprintf(m->settings.memcard_path[0], sizeof m->settings.memcard_path[0], "%s", "/home/player/ruckus.mcd");
    m->memcard_inspected[0] = m->memcard_inspected[1] = true;
    m->memcard_mask[0] = 0x4001;
    m->memcard_mask[1] = 0x0003;
    m->settings.memcard_enabled[0] = 1;
    m->settings.memcard_enabled[1] = 0;
    shoot("view_save_panel", [&] {
        page("save", [&] {
            ImGui::BeginChild("wide", ImVec2(640, 300));
            panel_save_draw(m.get(), &theme_);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("narrow", ImVec2(320, 300), true);
            draw_memcard_slot(m.get(), theme_, 0);
            ImGui::EndChild();
            ImGui::BeginChild("narrow_off", ImVec2(320, 300), true);
            draw_memcard_slot(m.get(), theme_, 1);
            ImGui::EndChild();
        });
    }, false, 4);
}

// The game panel over a cover folder of three pictures (front, back and
// disc, ranked in that order) for the disc's serial: the first cover with
// its arrows and "1 / 3", the verdict, the file row and the choosers.
TEST_F(ViewsWindow, GamePanelWithThreeCovers) {
    TempDir dir;
    const std::filesystem::path art = dir / "art";
    std::filesystem::create_directories(art / "SLUS-99999");
    auto picture = [&](const char* name, uint8_t r, uint8_t g, uint8_t b, int w, int h) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
        ASSERT_EQ(launcher_icon_write_png((art / "SLUS-99999" / name).string().c_str(), px.data(), w, h, 128, 0), 1);
    };
    picture("Back.png", 40, 160, 90, 128, 128);
    picture("front_cover.png", 200, 60, 60, 128, 128);
    picture("disc.png", 60, 90, 200, 128, 128);
    const std::string art_dir = art.string();
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.regional_artwork = art_dir.c_str();
    auto m = psx_model(g);
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "%s", "SLUS-99999");
    std::snprintf(m->rom_name, sizeof m->rom_name, "%s", "Ruckus (USA).cue");
    g_game_visible_h = 860;
    g_game_fill_h = false;
    g_cover_line[0] = '\0';
    shoot("view_game_panel", [&] {
        page("dash", [&] {
            ImGui::BeginChild("col", ImVec2(420, 840));
            panel_game_draw(m.get(), &theme_);
            ImGui::EndChild();
        });
    }, false, 4);
    // The gallery is this window's: a later test builds its own.
    game_panel_free_artwork();
    g_game_visible_h = 0;
}

// The loading screen opens a window of its own, so it runs without the
// fixture's window; the host frame hook takes the shot.
struct LoadingRun {
    int calls = 0;
    int shot_at = 4;
    int end_at = 6;
    int quit_at = -1;
    int first_cancel_call = -1;
    std::string png;
    bool shot = false;
};

int loading_poll(void* user, int cancel, char* status, size_t size) {
    auto* r = static_cast<LoadingRun*>(user);
    const int call = r->calls++;
    if (cancel && r->first_cancel_call < 0) r->first_cancel_call = call;
    std::snprintf(status, size, "%s", "Reading the disc\xE2\x80\xA6 track 1 of 2");
    if (call == r->quit_at) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return call >= r->end_at ? 7 : 0;
}

void loading_shot(void* ctx, LauncherModel* model, LauncherPlatform* p, int phase) {
    auto* r = static_cast<LoadingRun*>(ctx);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(phase, 1);
    if (r->calls - 1 == r->shot_at && !r->shot)
        r->shot = launcher_capture_png(r->png.c_str(), p->pixel_width, p->pixel_height) == 1;
}

// A 110 x 150 box-art picture as an uncompressed TGA.
void write_boxart(const std::filesystem::path& file) {
    const int w = 110, h = 150;
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = static_cast<char>(w), tga[13] = 0, tga[14] = static_cast<char>(h), tga[15] = 0;
    tga[16] = 32;
    tga[17] = 0x28;  // top-left origin, 8 alpha bits
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = (y / 30) % 2 == 0;
            tga += static_cast<char>(band ? 200 : 60);  // B
            tga += static_cast<char>(x * 2);            // G
            tga += static_cast<char>(band ? 40 : 220);  // R
            tga += static_cast<char>(255);
        }
    std::filesystem::create_directories(file.parent_path());
    write_file(file, tga);
}

class LoadingWindow : public testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !d[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        if (const char* h = std::getenv("DUD_TEST_HIDDEN")) hidden_ = h, had_hidden_ = true;
        unsetenv("DUD_TEST_HIDDEN");
        setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
        setenv("DUD_FORCE_SCALE", "1", 1);
    }
    void TearDown() override {
        recomp_launcher_set_host_frame_hook(nullptr, nullptr);
        unsetenv("DUD_FORCE_USABLE_BOUNDS");
        unsetenv("DUD_FORCE_SCALE");
        if (had_hidden_) setenv("DUD_TEST_HIDDEN", hidden_.c_str(), 1);
    }
    std::string hidden_;
    bool had_hidden_ = false;
};

TEST_F(LoadingWindow, ShowsTheBoxArtTitleStatusAndCancel) {
    TempDir dir;
    write_boxart(dir / "assets" / "img" / "boxart.tga");
    LoadingRun run;
    run.png = (dir / "loading.png").string();
    recomp_launcher_set_host_frame_hook(loading_shot, &run);
    RecompLauncherCGameInfo g{};
    g.platform_key = "psx";
    EXPECT_EQ(recomp_launcher_run_loading("Ruckus", &g, (dir / "assets").string().c_str(), loading_poll, &run), 7);
    EXPECT_EQ(run.calls, 7) << "poll runs once a frame until it answers";
    EXPECT_EQ(run.first_cancel_call, -1);
    ASSERT_TRUE(run.shot);
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(run.png.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 760);
    EXPECT_EQ(h, 540);
    if (w == 760 && h == 540)
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/ui/expected/view_loading.png", 8, 0.01);
    launcher_image_free(rgba);
    EXPECT_EQ(g_th, nullptr) << "the theme is let go with the window";
}

TEST_F(LoadingWindow, ClosingAsksPollToCancelOnTheNextFrame) {
    LoadingRun run;
    run.quit_at = 2;
    run.end_at = 5;
    EXPECT_EQ(recomp_launcher_run_loading(nullptr, nullptr, nullptr, loading_poll, &run), 7);
    EXPECT_EQ(run.first_cancel_call, 3);
}

// A quit still queued from a window closed before this one opened is not the
// player cancelling this start.
TEST_F(LoadingWindow, AQuitLeftFromAnEarlierWindowDoesNotCancel) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    LoadingRun run;
    run.end_at = 3;
    EXPECT_EQ(recomp_launcher_run_loading(nullptr, nullptr, nullptr, loading_poll, &run), 7);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(run.calls, 4);
    EXPECT_EQ(run.first_cancel_call, -1);
}

// The Controller view of a keyboard player 1 with a key bound twice, and
// the dashboard's controller panel for a gamepad player 2.
TEST_F(ViewsWindow, ControllerViewAndPlayerCard) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    static const char* const assists[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.assist_count = 4;
    g.assist_labels = assists;
    g.bindings_in_settings = 1;
    g.fast_forward_min = 10;
    g.fast_forward_max = 50;
    g.fast_forward_fixed = 10;
    g.controller_types_offered = 1;
    g.controller_types_changeable = 1;
    auto m = psx_model(g);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, "Arcade Stick", "0300aaaa");
    m->settings.fast_forward_speed = 30;
    launcher_binds_set_button_slot(m.get(), 1, 6, 1, SDL_SCANCODE_S);  // Cross's alternate = Circle's key
    shoot("view_controller", [&] {
        page("controller", [&] { draw_controller_config_view(m.get(), theme_); });
    }, false, 4);
    m->player_tab = 1;
    shoot("view_player_card", [&] {
        page("dash", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginChild("col", ImVec2(420, 400));
            panel_controller_draw(m.get(), &theme_);
            ImGui::EndChild();
        });
    }, false, 4);
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// The simple home's Controls page with the game's notes, while the key
// test runs with player 1's Cross key held.
TEST_F(ViewsWindow, SimpleHomeControlsPage) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    static const char* const in_game[16] = {"Move", "Move", "Move", "Move", "Taunt", "Jump", "Punch", "Kick",
                                            "Block", nullptr, "Grab", nullptr, nullptr, nullptr, "Pause", "Map"};
    static const char* const lines[] = {"F7 opens the save states menu.", "Tab fast-forwards while held."};
    RecompLauncherCSimpleHome home{};
    home.controls_note = "Ruckus is played with a pad or the keyboard; two players share one keyboard.";
    home.actions = in_game;
    home.action_count = 16;
    home.help_lines = lines;
    home.help_count = 2;
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.simple_home = &home;
    auto m = psx_model(g);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_set_source(m.get(), 1, LAUNCHER_SRC_GAMEPAD, 0, "Arcade Stick", "0300aaaa");
    simple_home::g = simple_home::State{};
    simple_home::g.key_test_active = true;
    simple_home::g.key_test_last_input = 1e9;  // the count stays at 8 however long the frames take
    simple_home::g.key_state[SDL_SCANCODE_X] = true;
    shoot("view_simple_home_controls", [&] {
        page("controls", [&] {
            simple_home::g.key_test_last_input = ImGui::GetTime();
            simple_home::draw_controls(m.get(), theme_);
        });
    }, false, 4);
    simple_home::g = simple_home::State{};
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// The settings view's hotkeys panel with two hotkeys on one key, and the
// Assist Tools view with the shortcut editor of a keyboard player 1.
TEST_F(ViewsWindow, HotkeysPanelAndAssistTools) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    static const char* const assists[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 4;
    g.assist_count = 4;
    g.assist_labels = assists;
    g.bindings_in_settings = 1;
    g.assist_tools_offered = 1;
    g.fast_forward_min = 10;
    g.fast_forward_max = 50;
    g.fast_forward_fixed = 10;
    auto m = psx_model(g);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_binds_set_hotkey(m.get(), 19, SDLK_F5, 0);  // Quick load on Quick save's key
    shoot("view_hotkeys_assist", [&] {
        page("settings", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginChild("col", ImVec2(1020, 800));
            panel_hotkeys_draw(m.get(), &theme_);
            ImGui::Dummy(ImVec2(0, 16));
            panel_input_draw(m.get(), &theme_);
            ImGui::Dummy(ImVec2(0, 16));
            draw_assist_tools(m.get(), theme_);
            ImGui::EndChild();
        });
    }, false, 4);
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// Knows only the green cartridge.
int tpak_inspect_green(const char* cartridge, const char*, RecompLauncherCTpakInspect* out) {
    if (!std::strstr(cartridge, "Green")) return 0;
    out->cart_color = 4;
    std::snprintf(out->title, sizeof out->title, "%s", "POCKET MONSTERS");
    std::snprintf(out->id, sizeof out->id, "%s", "APSJ");
    return 1;
}

void quiet_mic(void*, int, int, RecompLauncherCFixedStatus* status) {
    status->testing = 1;
    status->level = 0.6f;
    std::snprintf(status->text, sizeof status->text, "%s", "Listening on Headset");
}

// The other consoles' pages this host never shows: the Transfer Pak panel
// over two ports (one cartridge inspected, one missing its save), the
// cartridge save row, the identity panel and a fixed microphone's card.
TEST_F(ViewsWindow, PaksIdentityAndFixedController) {
    TempDir dir;
    const std::string rom = (dir / "Pocket Monsters Green.gb").string();
    write_file(rom, "cart");
    const std::string save = (dir / "Ruckus (USA).srm").string();
    write_file(save, std::string(8192, '\0'));
    static const char* const devices[] = {"Built-in Microphone", "Headset"};
    int32_t selected = 1, gain = 12;
    RecompLauncherCFixedController fixed{};
    fixed.port = 3;
    fixed.name = "MICROPHONE";
    fixed.note = "Plugged into controller port 4.";
    fixed.description = "Speak to give orders to your squad; the game hears this device.";
    fixed.device_label = "Input device";
    fixed.devices = devices;
    fixed.device_count = 2;
    fixed.device_selected = &selected;
    fixed.input_gain_db = &gain;
    fixed.device = quiet_mic;
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 4;
    g.pak_ports = 2;
    g.tpak_offered = 1;
    g.tpak_inspect = tpak_inspect_green;
    g.password_text_path = "/saves/password.txt";
    g.native_save_path = save.c_str();
    g.identity_offered = 1;
    g.identity_note = "Shown to other players in lobbies.";
    g.fixed_controller = &fixed;
    auto m = psx_model(g);
    m->settings.pak_choice[0] = m->settings.pak_choice[1] = 1;
    launcher_model_set_tpak_rom(m.get(), 0, rom.c_str());
    launcher_model_set_tpak_rom(m.get(), 1, (dir / "Crystal.gbc").string().c_str());
    std::snprintf(m->settings.nickname, sizeof m->settings.nickname, "%s", "Rook");
    shoot("view_paks_identity_fixed", [&] {
        page("paks", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginChild("paks", ImVec2(660, 800));
            panel_tpak_draw(m.get(), &theme_);
            ImGui::Dummy(ImVec2(0, 16));
            draw_save_row(m.get(), theme_);
            ImGui::Dummy(ImVec2(0, 16));
            panel_identity_draw(m.get(), &theme_);
            ImGui::EndChild();
            ImGui::SameLine(0, 20);
            ImGui::BeginChild("fixed", ImVec2(340, 800));
            draw_fixed_controller(fixed, theme_, 340);
            ImGui::EndChild();
        });
    }, false, 4);
}

// The Controller view with the cards other hosts switch on: the port's
// Transfer Pak, a keyboard player's mouse and the light gun.
TEST_F(ViewsWindow, ControllerViewWithPakMouseAndLightGun) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.pak_ports = 2;
    g.zapper_offered = 1;
    g.mouse_section_offered = 1;
    g.bindings_in_settings = 1;
    auto m = psx_model(g);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    m->settings.pak_choice[0] = 1;
    m->settings.mouse_sensitivity = 0.2f;
    m->settings.mouse_buttons[0] = 6;
    m->settings.mouse_buttons[1] = 5;
    m->settings.mouse_buttons[2] = -1;
    m->zapper_mouse = true;
    shoot("view_controller_pak_mouse_zapper", [&] {
        page("controller", [&] {
            ImGui::SetNextWindowScroll(ImVec2(0, 100000));  // the end: the bindings and the light gun
            ImGui::BeginChild("col", ImVec2(1060, 840));
            draw_controller_config_view(m.get(), theme_);
            ImGui::EndChild();
        });
    }, false, 5);
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// The other families' Controller view, each over the host's own binding
// tables (the cells read the working settings): a SUPER NINTENDO gamepad
// player with its profile buttons and the automatic mapping at its first
// button, that family's rename dialog, a NINTENDO 64 keyboard player 1
// with the 3D camera keys of an enabled mod while one key is captured, and
// that family's rename dialog for a gamepad player.
TEST_F(ViewsWindow, OtherFamiliesControllerView) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());  // the generic store keeps keybinds.ini in the working folder
    tamui_keybinds_forget();
    family_controls_forget();
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.bindings_in_settings = 1;
    g.platform_name = "SUPER NINTENDO";
    auto m = std::make_unique<LauncherModel>();
    RecompLauncherCSettings s{};
    for (int b = 0; b < 12; ++b) {
        s.key_bindings[0][b] = SDL_SCANCODE_A + b;
        s.pad_bindings[0][b] = b < 10 ? b + 1 : 0;
    }
    launcher_model_init(m.get(), &s, &g, nullptr);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());  // the facade keeps both pointers
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Arcade Stick", "0300aaaa");
    family_automap_start(0);
    shoot("view_controller_snes_pad", [&] {
        page("controller", [&] { draw_controller_config_view(m.get(), theme_); });
    }, false, 4);
    family_automap_stop();
    launcher_model_cancel_capture(m.get());
    family_pad_rename_request(m.get(), 0);  // as its Rename button does
    shoot("view_controller_snes_rename", [&] {
        page("controller", [&] { draw_controller_config_view(m.get(), theme_); });
    }, false, 4);

    Tamarind::test::fake_mods::FakeMods mods;
    Tamarind::test::fake_mods::FakeFeature cam;
    cam.package = "psx.enhancement.camera";
    cam.id = "free_camera";
    cam.name = "Free Camera";
    mods.features.push_back(cam);
    Tamarind::test::fake_mods::g_mods = &mods;
    RecompLauncherCModProvider prov{};
    prov.feature_count = Tamarind::test::fake_mods::feature_count;
    prov.feature_get = [](void* u, int i, RecompLauncherCModFeature* out) {
        const int got = Tamarind::test::fake_mods::feature_get(u, i, out);
        out->camera_3d = got;
        return got;
    };
    g.platform_name = "NINTENDO 64";
    auto n = std::make_unique<LauncherModel>();
    launcher_model_init(n.get(), &s, &g, nullptr);
    launcher_binds_load(n.get(), config.c_str(), keybinds.c_str());
    n->mod_provider = &prov;
    launcher_model_set_source(n.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    static const char* const kCameraKeys[12] = {"Keypad 8", "Keypad 2", "Keypad 4", "Keypad 6", "Keypad 7", "Keypad 9",
                                                "Keypad +", "Keypad -", "Keypad 1", "Keypad 3", "Keypad 5", "Keypad 0"};
    for (int a = 0; a < 12; ++a) std::snprintf(n->labels.camera[a], 32, "%s", kCameraKeys[a]);
    launcher_model_begin_camera_capture(n.get(), 2);
    shoot("view_controller_n64_camera", [&] {
        page("controller", [&] { draw_controller_config_view(n.get(), theme_); });
    }, false, 4);
    launcher_model_cancel_camera_capture(n.get());
    launcher_model_set_source(n.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Grey Pad", "0300bbbb");
    family_pad_rename_request(n.get(), 0);
    shoot("view_controller_n64_rename", [&] {
        page("controller", [&] { draw_controller_config_view(n.get(), theme_); });
    }, false, 4);
    Tamarind::test::fake_mods::g_mods = nullptr;
    tamui_keybinds_forget();
}

// The other families' binding cards over their own stores: an NES keyboard
// player whose keybinds.ini moved A, Start and Select, and a SUPER
// NINTENDO gamepad player whose [GamepadMap] line in config.ini put the
// triggers on L and R.
TEST_F(ViewsWindow, OtherFamiliesBindingCardsOverTheirStores) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());  // the generic store keeps keybinds.ini in the working folder
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", (dir / "profiles").string().c_str(), 1);
    auto forget = [] {
        rui_nes_binds_forget();
        tamui_keybinds_forget();
        rui_pad_binds_forget();
    };
    forget();
    const std::string config = (dir / "config.ini").string(), nes = (dir / "nes.ini").string();
    Tamarind::test::write_file(nes, "[player1]\na = J\nstart = Space\nselect = Tab\n");
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.platform_name = "NINTENDO ENTERTAINMENT SYSTEM";
    RecompLauncherCSettings s{};
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &s, &g, nullptr);
    launcher_binds_load(m.get(), config.c_str(), nes.c_str());
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    const char* const kNesCells[8] = {"Up", "Down", "Left", "Right", "J", "X", "Space", "Tab"};
    for (int b = 0; b < 8; ++b) EXPECT_STREQ(m->labels.key[0][b], kNesCells[b]) << b;
    shoot("view_controller_nes_keys", [&] {
        page("controller", [&] { draw_controller_config_view(m.get(), theme_); });
    }, false, 4);

    Tamarind::test::write_file(config, "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, "
                                       "A, B, X, Y, L2, R2\n");
    g.platform_name = "SUPER NINTENDO";
    auto n = std::make_unique<LauncherModel>();
    launcher_model_init(n.get(), &s, &g, nullptr);
    launcher_binds_load(n.get(), config.c_str(), nullptr);
    launcher_model_set_source(n.get(), 0, LAUNCHER_SRC_GAMEPAD, 0, "Arcade Stick", "0300aaaa");
    const char* const kSnesCells[12] = {"D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "A",     "B",
                                        "X",        "Y",          "L2",         "R2",          "Start", "Back"};
    for (int b = 0; b < 12; ++b) EXPECT_STREQ(n->labels.pad[0][b], kSnesCells[b]) << b;
    shoot("view_controller_snes_pad_store", [&] {
        page("controller", [&] { draw_controller_config_view(n.get(), theme_); });
    }, false, 4);
    unsetenv("TAMARIND_KEYBOARD_PROFILES_DIR");
    forget();
}

// A PLAYSTATION 2 keyboard player: the rebinding note above the binding
// card, two keys a button from the PlayStation's store, and the keyboard
// profiles of an empty profile folder.
TEST_F(ViewsWindow, Ps2KeyboardControllerView) {
    TempDir dir;
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    setenv("TAMARIND_KEYBOARD_PROFILES_DIR", (dir / "profiles").string().c_str(), 1);
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.player_count = 2;
    g.platform_name = "PLAYSTATION 2";
    auto m = std::make_unique<LauncherModel>();
    RecompLauncherCSettings s{};
    launcher_model_init(m.get(), &s, &g, nullptr);
    const std::string config = (dir / "config.ini").string(), keybinds = (dir / "keybinds.ini").string();
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    launcher_model_begin_capture_slot(m.get(), 6, 1);
    shoot("view_controller_ps2_keys", [&] {
        page("controller", [&] { draw_controller_config_view(m.get(), theme_); });
    }, false, 4);
    launcher_model_cancel_capture(m.get());
    unsetenv("TAMARIND_KEYBOARD_PROFILES_DIR");
    rui_psx_binds_forget();
    rui_pad_binds_forget();
}

// The memory card manager over the test card service: card 1 with two of
// the game's saves (the second selected), card 2 with a save copied in and
// not yet written, the save panel's button below the window.
TEST_F(ViewsWindow, CardManager) {
    Tamarind::test::FakeCardService service;
    service.disk["/cards/Ruckus.mcd"] = {{"BASLUS-99999RUCKUS", "RUCKUS  Round 3  Dee", 1, 1},
                                         {"BASLUS-99999RUCKUS2", "RUCKUS  Round 7  Max", 2, 3}};
    service.disk["/cards/Spare.mcd"] = {{"BASLUS-00001OTHER", "Another game", 3, 2}};
    RecompLauncherCGameInfo g{};
    g.card_service = service.table();
    auto m = psx_model(g);
    std::snprintf(m->settings.memcard_path[0], sizeof m->settings.memcard_path[0], "%s", "/cards/Ruckus.mcd");
    std::snprintf(m->settings.memcard_path[1], sizeof m->settings.memcard_path[1], "%s", "/cards/Spare.mcd");
    card_manager_ui::open_manager(m.get());
    card_manager_ui::cards[0].selected = 1;
    card_manager_ui::copy_selected(0);
    ASSERT_TRUE(card_manager_ui::cards[1].dirty);
    shoot("view_card_manager", [&] {
        page("dash", [&] {
            ImGui::SetCursorPos(ImVec2(40, 40));
            ImGui::BeginChild("col", ImVec2(500, 400));
            panel_save_draw(m.get(), &theme_);
            ImGui::EndChild();
        }, true);
        card_manager_ui::draw(m.get(), theme_);
    }, false, 5);
    card_manager_ui::shutdown();
}

}  // namespace
