// Milliseconds per frame of the launcher's dashboard (with a start-from list
// of 30 states: 24 rows and 6 counted), of the simple home's saves card and
// of the PlayStation settings view's General and Display tabs and of the
// Controller view, at 1100 x 880 in a real window: build, render and present one frame per
// iteration; the p50 and p99 of the frame times are reported as counters.
// Needs an X display (run it under xvfb-run; llvmpipe draws).
#include "launcher/ui/backgrounds.h"
#include "launcher/controls/binds.h"
#include "launcher/controls/controller_view.h"
#include "launcher/controls/input.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"
#include <filesystem>
#include <string>
#include "launcher/model/cards.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/platform.h"
#include "launcher/saves/save_profiles.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/settings_view.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/ui/start_from_view.h"

#include "tests/launcher/fake_mod_provider.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1100, kH = 880;

struct Window {
    LauncherPlatform p{};
    ImGuiContext* ctx = nullptr;
    LauncherTheme theme{};
    bool open() {
        setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
        setenv("DUD_FORCE_SCALE", "1", 1);
        if (!launcher_platform_open(&p, "launcher-views-bench", kW, kH)) return false;
        ctx = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(p.window, p.gl_context);
        ImGui_ImplOpenGL3_Init("#version 330");
        launcher_theme_for_game(&theme, "psx");
        g_th = &theme;
        const LauncherFontPaths f = launcher_font_paths();
        apply_scale(theme, 1.0f, f.text.c_str(), f.japanese.c_str(), f.symbols.c_str(), f.emoji.c_str());
        return true;
    }
    ~Window() {
        if (ctx) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(ctx);
        }
        g_th = nullptr;
        if (p.window) launcher_platform_close(&p);
    }
    // One whole frame of the page; its milliseconds.
    double frame(const std::function<void()>& draw) {
        const auto t0 = std::chrono::steady_clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(p.logical_width), static_cast<float>(p.logical_height));
        ImGui::NewFrame();
        draw_crt_background(ImVec2(0, 0), io.DisplaySize);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::SetNextWindowBgAlpha(0.0f);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
        glViewport(0, 0, p.pixel_width, p.pixel_height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        launcher_platform_present(&p);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

void report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

bool have_display(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (d && d[0]) return true;
    state.SkipWithError("no X display (run under xvfb-run)");
    return false;
}

void game_panel(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTexture none{0, 0, 0};
    eyebrow_tracked("GAME");
    const float w = ImGui::GetContentRegionAvail().x;
    hero_boxart_centered(&none, 240, w);
    draw_verdict_block(m, *th, w, false, false);
    neon_cta("##play", "PLAY", ImVec2(w, 56), true, true);
}
void caption_panel(LauncherModel*, const LauncherTheme*) {
    eyebrow_tracked("PANEL");
    ImGui::TextUnformatted("Player 1: Keyboard");
}

void BM_DashboardFrame(benchmark::State& state) {
    if (!have_display(state)) return;
    Window w;
    if (!w.open()) {
        state.SkipWithError("no window");
        return;
    }
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, nullptr);
    m->start_from_offered = true;
    std::vector<LauncherStartEntry> rows(24);
    for (int i = 0; i < 24; ++i) {
        rows[static_cast<size_t>(i)].kind = LAUNCHER_START_STATE;
        rows[static_cast<size_t>(i)].slot = i % 12;
        std::snprintf(rows[static_cast<size_t>(i)].label, sizeof rows[0].label, "Slot %d", i + 1);
    }
    const LauncherStartSummary summary{1, 0, 6, 0};
    launcher_model_set_start_entries(m.get(), rows.data(), 24, reinterpret_cast<const uint8_t*>(&summary));
    m->rom_chosen = true;
    m->disc_verdict = 1;
    const LauncherPanel game{"game", 0, 0, nullptr, game_panel};
    const LauncherPanel other{"controller", 0, 1, nullptr, caption_panel};
    const DashboardPanels panels{&game, &other, &other, nullptr, nullptr};
    auto draw = [&] { draw_dashboard_with(m.get(), w.theme, ImGui::GetContentRegionAvail().x, panels); };
    for (int i = 0; i < 10; ++i) w.frame(draw);  // the children settle and the atlas is uploaded
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(w.frame(draw));
    report(state, std::move(ms));
    start_thumbs_clear();
}
BENCHMARK(BM_DashboardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void BM_SimpleHomeFrame(benchmark::State& state) {
    if (!have_display(state)) return;
    Window w;
    if (!w.open()) {
        state.SkipWithError("no window");
        return;
    }
    RecompLauncherCSimpleHome home{};
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    g.simple_home = &home;
    g.profiles_folder = "/saves";
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, nullptr);
    simple_home::State& st = simple_home::g;
    st = simple_home::State{};
    st.initialised = true;
    for (int i = 0; i < 8; ++i) {
        rui_saves::Profile p;
        p.name = "Save " + std::to_string(i + 1);
        p.path = "/saves/" + p.name + ".sav";
        p.modified = 1700000000 + i * 3600;
        p.is_card = true;
        p.summary = "3 blocks: Ruckus league";
        st.profiles.push_back(p);
    }
    launcher_model_set_memcard_path(m.get(), 0, "/saves/Save 1.sav");
    auto draw = [&] {
        st.refresh_countdown = 1000;  // the store is not read while measuring
        simple_home::draw_home(m.get(), w.theme);
    };
    for (int i = 0; i < 10; ++i) w.frame(draw);
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(w.frame(draw));
    report(state, std::move(ms));
    st = simple_home::State{};
}
BENCHMARK(BM_SimpleHomeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The settings view over runtime options kept in memory, on the tab given
// (0 General, 1 Display): the tab is chosen once the bar exists.
void settings_frames(benchmark::State& state, int tab) {
    if (!have_display(state)) return;
    Window w;
    if (!w.open()) {
        state.SkipWithError("no window");
        return;
    }
    using namespace Tamarind::test::fake_mods;
    FakeMods mods;
    FakeFeature general{kPsxSettingsPackage, "general", "General", "Runtime", true, false, {}};
    for (const char* k : {"audio.reverb", "controller.rumble", "memcard.autosave", "runtime.idle_skip",
                          "video.fast_boot", "video.bios_hle"})
        general.options.push_back(plain(k, "on"));
    general.options.push_back(plain("net.input_delay", "2", "Netplay"));
    FakeFeature display{kPsxSettingsPackage, "display", "Display", "Runtime", true, false, {}};
    for (const char* k : {"video.geometry_correction", "video.dithering", "video.texture_lod", "video.bloom",
                          "video.anisotropic_filtering", "video.pgxp_depth", "video.crt_curve"})
        display.options.push_back(plain(k, "on"));
    FakeFeature filtering{"psx.enhancement.image-filtering", "image-filtering", "Image filtering", "", true, false,
                          {choice("smoothing", {"sharp", "smooth"}, "smooth")}};
    mods.features = {general, display, filtering};
    g_mods = &mods;
    RecompLauncherCModProvider p = provider_table();
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    g.bios_applies = 1;
    g.renderer_offered = 1;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, nullptr);
    m->mod_provider = &p;
    m->vsync_offered = true;
    auto draw = [&] {
        draw_settings(m.get(), w.theme);
        ImGuiContext& c = *ImGui::GetCurrentContext();
        for (int i = 0; i < c.TabBars.GetMapSize(); ++i)
            if (ImGuiTabBar* bar = c.TabBars.TryGetMapData(i))
                if (bar->Tabs.Size > tab && bar->SelectedTabId != bar->Tabs[tab].ID)
                    bar->NextSelectedTabId = bar->Tabs[tab].ID;
    };
    for (int i = 0; i < 10; ++i) w.frame(draw);
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(w.frame(draw));
    report(state, std::move(ms));
    g_mods = nullptr;
}

void BM_SettingsGeneralFrame(benchmark::State& state) { settings_frames(state, 0); }
BENCHMARK(BM_SettingsGeneralFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void BM_SettingsDisplayFrame(benchmark::State& state) { settings_frames(state, 1); }
BENCHMARK(BM_SettingsDisplayFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The Controller view of a keyboard player 1: source card, the 24 x 2 key
// grid and the shortcuts card with the fast-forward block.
void BM_ControllerViewFrame(benchmark::State& state) {
    if (!have_display(state)) return;
    Window w;
    if (!w.open()) {
        state.SkipWithError("no window");
        return;
    }
    static const char* const assists[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    g.player_count = 2;
    g.assist_count = 4;
    g.assist_labels = assists;
    g.bindings_in_settings = 1;
    g.fast_forward_min = 10;
    g.fast_forward_max = 50;
    g.fast_forward_fixed = 10;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, nullptr);
    char folder[] = "/tmp/bench_controller_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string config = std::string(folder) + "/config.ini", keybinds = std::string(folder) + "/keybinds.ini";
    launcher_binds_load(m.get(), config.c_str(), keybinds.c_str());
    launcher_model_set_source(m.get(), 0, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    auto draw = [&] { draw_controller_config_view(m.get(), w.theme); };
    for (int i = 0; i < 10; ++i) w.frame(draw);
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(w.frame(draw));
    report(state, std::move(ms));
    rui_psx_binds_forget();
    rui_pad_binds_forget();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ControllerViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
