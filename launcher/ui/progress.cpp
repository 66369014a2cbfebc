#include "launcher/ui/progress.h"

#include "launcher/ui/frame_loop.h"

#include "launcher/model/assets.h"
#include "launcher/ui/backgrounds.h"
#include "launcher/mods/commit_job.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/fonts.h"
#include "launcher/model/model_wiring.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/script.h"
#include "launcher/model/wizard.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

RecompLauncherCHostFrameHook s_host_frame = nullptr;
void* s_host_frame_context = nullptr;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void copy_text(char* out, size_t size, const char* text) {
    if (out && size) std::snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

// ---- Setup progress ----

bool progress_status_warns(const char* s) {
    if (!s) return false;
    return std::strncmp(s, "WARNING", 7) == 0 || std::strstr(s, "Do not close") || std::strstr(s, "DO NOT");
}

std::string progress_status_fit(const char* status, float wrap_width, float max_height) {
    const std::string s = status ? status : "";
    auto fits = [&](const std::string& t) { return ImGui::CalcTextSize(t.c_str(), nullptr, false, wrap_width).y <= max_height; };
    if (fits(s)) return s;
    // Every prefix that ends on a character boundary, shortest first.
    std::vector<size_t> ends;
    for (size_t i = 0; i < s.size(); ++i)
        if (!continuation(static_cast<unsigned char>(s[i]))) ends.push_back(i);
    size_t lo = 0, hi = ends.size();  // ends[lo - 1] fits; hi is the first that does not
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (fits(s.substr(0, ends[mid]) + kEllipsis)) lo = mid + 1;
        else hi = mid;
    }
    return (lo ? s.substr(0, ends[lo - 1]) : std::string()) + kEllipsis;
}

SetupProgressTexts setup_progress_texts(const LauncherModel& m) {
    SetupProgressTexts t;
    const char* host_title = m.host && m.host->prepare_title && m.host->prepare_title[0] ? m.host->prepare_title
                                                                                         : "Setup";
    t.title = m.job_title[0] ? m.job_title : launcher_i18n_text(host_title);
    const char* game = m.host && m.host->title && m.host->title[0] ? m.host->title : "this game";
    char wait[512];
    std::snprintf(wait, sizeof wait,
                  launcher_i18n_text("Please wait \xE2\x80\x94 %s is working. Do not close this window."), game);
    t.wait = wait;
    t.status = m.job_status[0] ? m.job_status : launcher_i18n_text("Working\xE2\x80\xA6");
    return t;
}

void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& th) {
    if (!model) return;
    const LauncherModel& m = *model;
    ImGui::OpenPopup("Setup progress");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(480, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::BeginPopupModal("Setup progress", nullptr, flags)) {
        const float wrap = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        ImGui::PushTextWrapPos(wrap);
        const SetupProgressTexts t = setup_progress_texts(m);
        ImGui::TextColored(theme_vec4(th.accent), "%s", t.title.c_str());
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", t.wait.c_str());
        ImGui::Dummy(ImVec2(0, 14));

        // A fixed box of two lines, so the layout holds still as the status changes.
        const char* status = t.status.c_str();
        const float box = 2.0f * ImGui::GetTextLineHeight() + 1.0f;
        const float top = ImGui::GetCursorPosY();
        const std::string shown = progress_status_fit(status, ImGui::GetContentRegionAvail().x, box);
        ImGui::TextColored(theme_vec4(progress_status_warns(status) ? th.warn : th.accent), "%s", shown.c_str());
        ImGui::SetCursorPosY(top + box);
        ImGui::Dummy(ImVec2(0, 0));

        ImGui::Dummy(ImVec2(0, 8));
        const float fraction = m.job_progress < 0.0f ? m.job_pulse : m.job_progress;
        progress_bar(fraction, ImVec2(-FLT_MIN, 14));
        if (m.setup_error[0]) {
            ImGui::Dummy(ImVec2(0, 8));
            ImGui::TextColored(theme_vec4(th.warn), "%s", m.setup_error);
        }
        ImGui::PopTextWrapPos();
        ImGui::EndPopup();
    }
    if (m.job_running && !ImGui::IsPopupOpen("Setup progress")) ImGui::OpenPopup("Setup progress");
}

// ---- PLAY ----

void launcher_set_launch_commit(LauncherModPreparation* prep) { s_launch_commit = prep; }

bool launch_play_now(LauncherModel* model) {
    if (!model) return false;
    LauncherModel& m = *model;
    launcher_model_refresh_tpak_files(model);
    if (launcher_model_tpak_blocking_port(model) >= 0) return false;
    if (!launcher_model_prepare_rom_patch(model)) {
        if (m.settings.rom_patch_path[0] && m.settings.rom_patch_enabled) launcher_model_set_view(model, 4);
        return false;
    }
    LauncherModPreparation* prep = s_launch_commit;
    if (!prep) {
        if (mod_commit_launch(model)) m.exit_request = 1;
        return m.exit_request == 1;
    }
    if (!prep->job.queued) {
        prep->error[0] = '\0';
        prep->exception = false;
        const char* path = launcher_model_effective_rom_path(model);
        // Resuming and netplay start at once, without the preparation window.
        const bool now = m.in_game || m.settings.netplay_launch.active;
        const LaunchCommitDecision d = launch_commit_play(*prep, m.mod_provider, path ? path : "", now);
        if (d.action == LaunchCommitStart::start_game) {
            m.mods_status_text[0] = '\0';
            m.exit_request = 1;
            return true;
        }
        if (d.action == LaunchCommitStart::failed) {
            copy_text(m.mods_status_text, sizeof m.mods_status_text,
                      d.message.empty() ? "The mod operation failed." : d.message.c_str());
            launcher_model_set_view(model, 4);
        }
    }
    return m.exit_request == 1 || prep->job.queued;
}

void wizard_disc_picked(LauncherModel* model, const char* path) {
    if (model && path) launcher_model_start_prepare_disc(model, path);
}

void wizard_toolchain_archive_picked(LauncherModel* model, const char* path) {
    if (!model || !path) return;
    if (std::strlen(path) >= sizeof model->toolchain_archive) {
        copy_text(model->setup_error, sizeof model->setup_error, kLmPathTooLong);
        return;
    }
    copy_text(model->toolchain_archive, sizeof model->toolchain_archive, path);
    model->setup_error[0] = '\0';
}

// ---- Host frame hook ----

void recomp_launcher_set_host_frame_hook(RecompLauncherCHostFrameHook hook, void* context) {
    s_host_frame = hook;
    s_host_frame_context = hook ? context : nullptr;
}

void launcher_host_frame(LauncherModel* model, LauncherPlatform* platform, int phase) {
    if (s_host_frame) s_host_frame(s_host_frame_context, model, platform, phase);
}

// ---- Loading screen ----

namespace {

void loading_window(const LauncherTexture& boxart, const char* title, const char* status, bool cancel,
                    bool* cancel_clicked) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(vp->Size.x - 32.0f, 560.0f), 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##game_startup", nullptr, flags)) {
        if (boxart.id && boxart.width > 0 && boxart.height > 0) {
            const float k = std::min(240.0f / boxart.height, 220.0f / boxart.width);
            const ImVec2 size(boxart.width * k, boxart.height * k);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - size.x) / 2));
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(boxart.id)), size);
        }
        ImGui::TextUnformatted(title);
        ImGui::Spacing();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(status[0] ? status : launcher_i18n_text("Starting game\xE2\x80\xA6"));
        ImGui::PopTextWrapPos();
        progress_bar(-1.0f * static_cast<float>(ImGui::GetTime()), ImVec2(-FLT_MIN, 12));
        if (cancel) ImGui::TextUnformatted(launcher_i18n_text("Canceling startup\xE2\x80\xA6"));
        else if (ImGui::Button(launcher_i18n_text("Cancel"))) *cancel_clicked = true;
    }
    ImGui::End();
}

}  // namespace

// The other consoles' launcher names a console here; this one names the
// game, as the rest of the launcher does without a title.
const char* loading_title(const char* title, const RecompLauncherCGameInfo* game_info) {
    if (title && title[0]) return title;
    if (game_info && game_info->title && game_info->title[0]) return game_info->title;
    return "Unknown Game";
}

// The host's own box art, else the assets' default picture.
std::string loading_boxart_path(const RecompLauncherCGameInfo* game_info) {
    const char* boxart = game_info ? game_info->boxart_path : nullptr;
    return boxart && boxart[0] ? asset(boxart) : asset("assets/img/boxart.tga");
}

int recomp_launcher_run_loading(const char* title, const RecompLauncherCGameInfo* game_info, const char* assets_dir,
                                RecompLauncherCLoadingPoll poll, void* user) {
    if (!poll) return -1;
    const char* shown_title = loading_title(title, game_info);
    LauncherPlatform platform{};
    if (!launcher_platform_open(&platform, shown_title, 760, 540)) {
        for (;;) {
            char status[256] = {};
            if (poll(user, 1, status, sizeof status)) return -1;
            SDL_Delay(16);
        }
    }
    if (game_info && game_info->icon_path && game_info->icon_path[0])
        launcher_platform_set_icon(&platform, game_info->icon_path);
    launcher_backend_set_assets_directory(assets_dir);
    LauncherTheme theme;
    launcher_theme_for_game(&theme, game_info ? game_info->platform_key : nullptr);
    const LauncherTheme* previous_theme = g_th;
    g_th = &theme;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui_ImplSDL2_InitForOpenGL(platform.window, platform.gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");

    LauncherTexture boxart{0, 0, 0};
    launcher_texture_load(&boxart, loading_boxart_path(game_info).c_str());
    const LauncherFontPaths fonts = launcher_font_paths();
    // Only this window's own script may end it, never one another window
    // left running.
    bool own_script = false;
    if (const char* script = std::getenv("DUD_LOADING_SCRIPT"); script && script[0]) {
        launcher_debug_init_script(script);
        own_script = true;
    }
    float applied_scale = -1.0f;
    bool cancel = false;
    int result = 0;
    // A quit left over from a window closed before this one asks nothing of
    // this loading: only closing this window cancels it.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_QUIT);
    const Uint32 window_id = SDL_GetWindowID(platform.window);
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                                       e.window.windowID == window_id))
                cancel = true;
        }
        if (platform.close_requested) cancel = true;
        char status[256] = {};
        result = poll(user, cancel ? 1 : 0, status, sizeof status);
        if (result) break;
        status[sizeof status - 1] = '\0';
        launcher_platform_refresh_metrics(&platform);
        if (platform.display_scale != applied_scale) {
            applied_scale = platform.display_scale;
            apply_scale(theme, applied_scale, fonts.text.c_str(), fonts.japanese.c_str(), fonts.symbols.c_str(),
                        fonts.emoji.c_str());
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        launcher_debug_frame_time();
        if (platform.logical_to_window != 1.0f && platform.logical_width > 0 && platform.logical_height > 0)
            apply_logical_display(platform);
        ImGui::NewFrame();
        draw_crt_background(ImVec2(0, 0), io.DisplaySize);
        bool clicked = false;
        loading_window(boxart, shown_title, status, cancel, &clicked);
        if (clicked) cancel = true;
        ImGui::Render();
        glViewport(0, 0, platform.pixel_width, platform.pixel_height);
        glClearColor(theme.background.r, theme.background.g, theme.background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        launcher_host_frame(nullptr, &platform, 1);
        if (own_script && launcher_debug_active() && launcher_debug_step_pending(&platform)) cancel = true;
        launcher_platform_present(&platform);
        SDL_Delay(16);
    }
    launcher_texture_free(&boxart);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ctx);
    ImGui::SetCurrentContext(previous);
    g_th = previous_theme;
    launcher_backend_set_assets_directory(nullptr);
    launcher_platform_close(&platform);
    return result;
}
