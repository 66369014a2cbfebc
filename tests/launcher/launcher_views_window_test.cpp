// The launcher's views drawn in a real window (the suite runs under Xvfb with
// Mesa's software GL), read back with the platform's capture and compared
// with expected pictures: the built-in picker, the start-from list, the
// drawing primitives and both backgrounds.
#include "launcher/launcher_backgrounds.h"
#include "launcher/launcher_dashboard.h"
#include "launcher/launcher_draw.h"
#include "launcher/launcher_discs.h"
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_panels.h"
#include "launcher/launcher_fonts.h"
#include "launcher/launcher_lobby.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_progress.h"
#include "launcher/launcher_script.h"
#include "launcher/launcher_cards.h"
#include "launcher/launcher_setup_files.h"
#include "launcher/launcher_setup_wizard.h"
#include "launcher/launcher_simple_home.h"
#include "launcher/launcher_simple_home_screen.h"
#include "launcher/launcher_start_from_view.h"
#include "launcher/launcher_system_page.h"

#include "fake_lobby_client.h"
#include "psx_model_fixture.h"
#include "support/golden_image.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
    }
    void TearDown() override {
        if (ctx_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(ctx_);
        }
        g_th = nullptr;
        if (p_.window) launcher_platform_close(&p_);
        unsetenv("DUD_FORCE_USABLE_BOUNDS");
        unsetenv("DUD_FORCE_SCALE");
        if (had_hidden_) setenv("DUD_TEST_HIDDEN", hidden_.c_str(), 1);
    }

    // A few frames of the view over the background (the last is captured),
    // compared with tests/launcher/expected/<name>.png.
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
            Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/expected/" + name + ".png", 8, 0.01);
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
    m->job_busy = true;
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
    st.included_present = 1;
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
void lobby_room(Tamarind::test::FakeLobby& f) {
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
        m_ = psx_model(g_);
        np_install_callbacks_for_test(&fake_.table);
    }
    void TearDown() override {
        np_install_callbacks_for_test(nullptr);
        ViewsWindow::TearDown();
    }
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
    Tamarind::test::FakeLobby fake_;
};

TEST_F(LobbyWindow, BrowserWithRooms) {
    m_->netplay_mode = 1;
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
    m_->lobby_connect_started = true;  // the visit's list was asked for: the selection stays
    m_->selected_lobby = 0;
    shoot("view_lobby_browser", [&] { page("netplay", [&] { draw_netplay(m_.get(), theme_); }, true); }, false, 4);
}

TEST_F(LobbyWindow, RoomPageWithFooter) {
    lobby_room(fake_);
    m_->room_max_players = 4;
    m_->rom_chosen = true;  // a verified copy: no "Game ROM needed" over the room
    std::strcpy(m_->rom_path, "/games/ruckus.cue");
    std::strcpy(m_->rom_identity, "SLUS-99999");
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
    m_->host_dialog_open = true;
    m_->host_lan_only = true;
    m_->host_max_players = 2;
    std::strcpy(m_->host_lobby_name, "Hana's Lobby");
    std::strcpy(m_->advertised_ip, "192.168.1.20");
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
    m_->room_is_lan = true;
    std::strcpy(m_->room_address, "192.168.1.20:7777");
    fake_.table.public_address = [](void*, char* buf, int size) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", "203.0.113.7");
        return 1;
    };
    m_->lobby_settings_open = true;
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
    m_->lobby_mods_open = true;
    shoot("view_lobby_mods", [&] {
        page("lobby", [] {}, true);
        draw_lobby_mods_popup(m_.get(), theme_, &fake_.table, false);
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
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/expected/view_loading.png", 8, 0.01);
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

}  // namespace
