#include "launcher/launcher_setup_progress_least.h"

#include "launcher/launcher_draw.h"

#include <imgui.h>

void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    const char* id = "Setup progress";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(480, 0), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(model->job_title[0] ? model->job_title : "Working\xE2\x80\xA6");
    ImGui::ProgressBar(model->job_progress >= 0.0f ? model->job_progress : model->job_pulse, ImVec2(-1, 0));
    if (model->job_status[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(theme.text_muted));
        ImGui::TextWrapped("%s", model->job_status);
        ImGui::PopStyleColor();
    }
    if (!model->job_busy) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
