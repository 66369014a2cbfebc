#include "launcher/ui/notice.h"

#include "launcher/ui/draw.h"
#include "launcher/controls/input.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/script.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace {

constexpr size_t kTitleCap = 96;
constexpr size_t kMessageCap = 1024;
constexpr const char* kPopupId = "###start_notice";

struct Notice {
    bool pending = false;
    std::string title;
    std::string message;
    bool key_answered = false;
};
Notice s_notice;

// This Dear ImGui reads keys as held or not at each frame: a Return pressed
// and let go between two frames (a quick tap, or one typed while the window
// was still opening) is never seen held. The notice's own window takes its
// answer from the key events themselves.
int SDLCALL note_answer_key(void*, SDL_Event* e) {
    if (e->type == SDL_KEYDOWN && !e->key.repeat) {
        const SDL_Scancode sc = e->key.keysym.scancode;
        if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER || sc == SDL_SCANCODE_ESCAPE)
            s_notice.key_answered = true;
    }
    return 1;
}

std::string cut(const char* text, size_t cap) {
    std::string s = text ? text : "";
    if (s.size() > cap - 1) s.resize(cap - 1);
    return s;
}

}  // namespace

extern "C" {

void recomp_launcher_set_start_notice(const char* title, const char* message) {
    s_notice.pending = title && title[0];
    s_notice.title = s_notice.pending ? cut(title, kTitleCap) : std::string();
    s_notice.message = s_notice.pending ? cut(message, kMessageCap) : std::string();
}

int launcher_start_notice_pending(void) { return s_notice.pending ? 1 : 0; }

int recomp_launcher_show_notice(const char* window_title, const char* title, const char* message) {
    recomp_launcher_set_start_notice(title, message);
    if (!s_notice.pending) return 0;
    LauncherPlatform platform{};
    if (!launcher_platform_open(&platform, window_title && window_title[0] ? window_title : "Launcher", 640, 400))
        return 0;
    LauncherTheme theme;
    launcher_theme_for_game(&theme, "psx");
    s_notice.key_answered = false;
    SDL_AddEventWatch(note_answer_key, nullptr);
    // A script that drove the launcher goes on here (its screenshots show
    // the notice); without one the notice waits for the player.
    launcher_backend_run(&platform, nullptr, &theme);
    SDL_DelEventWatch(note_answer_key, nullptr);
    s_notice.key_answered = false;
    launcher_input_shutdown();
    launcher_platform_close(&platform);
    s_notice.pending = false;
    return 1;
}

}  // extern "C"

std::vector<std::string> notice_lines(const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            std::string word = paragraph.substr(at, next - at);
            // A word wider than the line (a digest, a long path) is broken
            // where the line ends, not cut by the dialog's edge.
            while (ImGui::CalcTextSize(word.c_str()).x > width && word.size() > 1) {
                if (!line.empty()) lines.push_back(line);
                size_t fit = 1;
                while (fit < word.size() && ImGui::CalcTextSize(word.c_str(), word.c_str() + fit + 1).x <= width)
                    ++fit;
                while (fit < word.size() && (static_cast<unsigned char>(word[fit]) & 0xC0) == 0x80) ++fit;
                lines.push_back(word.substr(0, fit));
                word.erase(0, fit);
                line.clear();
            }
            const std::string wider = line.empty() ? word : line + " " + word;
            if (!line.empty() && ImGui::CalcTextSize(wider.c_str()).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = wider;
            }
            at = next + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void draw_start_notice(const LauncherTheme& th) {
    if (!s_notice.pending) return;
    // The title shows in the dialog's title bar; the id stays one.
    const std::string name = s_notice.title + kPopupId;
    if (!ImGui::IsPopupOpen(kPopupId)) ImGui::OpenPopup(name.c_str());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    const float width = vp->Size.x - 80.0f < 520.0f ? vp->Size.x - 80.0f : 520.0f;
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    if (!ImGui::BeginPopupModal(name.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize))
        return;
    if (g_text_dump_on) ImGui::LogText("%s\n", s_notice.title.c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text));
    // Wrapped at blanks only: this Dear ImGui also breaks after a full stop,
    // which splits file names. The text log keeps the message whole.
    ImGuiContext& g = *GImGui;
    const bool logging = g.LogEnabled;
    if (logging) ImGui::LogText("%s\n", s_notice.message.c_str());
    g.LogEnabled = false;
    for (const std::string& line : notice_lines(s_notice.message, ImGui::GetContentRegionAvail().x))
        ImGui::TextUnformatted(line.c_str());
    g.LogEnabled = logging;
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    const bool ok = ImGui::Button("OK", ImVec2(120.0f, 32.0f));
    ImGui::SetItemDefaultFocus();
    const bool key = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (ok || key || s_notice.key_answered) {
        s_notice.key_answered = false;
        s_notice.pending = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
