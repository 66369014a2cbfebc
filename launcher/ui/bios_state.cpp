#include "launcher/ui/bios_state.h"

#include "launcher/model/assets.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"

#include <imgui.h>

namespace {

bool judged(const LauncherModel* m) { return m && !m->bios_applies && m->bios_profile_state > 0; }
bool good(const LauncherModel* m) { return m->bios_profile_state == 1 && m->bios_usable; }

constexpr float kGap = 4.0f;

}  // namespace

void draw_own_bios_state(const LauncherModel* model, const LauncherTheme& t, float width) {
    if (!judged(model)) return;
    const LauncherModel& m = *model;
    const float x0 = ImGui::GetCursorPosX();
    state_mark(good(model), t, nullptr);
    ImGui::SameLine(0, 6);
    ImGui::PushTextWrapPos(x0 + width);
    ImGui::TextColored(theme_vec4(good(model) ? t.good : t.warn), "%s", launcher_i18n_text(m.bios_status));
    if (m.bios_detail[0]) {
        ImGui::SetCursorPosX(x0);
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", m.bios_detail);
    }
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, kGap));
}

float own_bios_state_height(const LauncherModel* model, float width) {
    if (!judged(model)) return 0.0f;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    float h = ImGui::CalcTextSize(model->bios_status, nullptr, false, width - line).y +
              ImGui::GetStyle().ItemSpacing.y;
    if (model->bios_detail[0])
        h += ImGui::CalcTextSize(model->bios_detail, nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
    return h + kGap + ImGui::GetStyle().ItemSpacing.y;
}

void draw_disc_beside_bios(const LauncherModel* model, const LauncherTheme& t) {
    if (!judged(model)) return;
    DudColor color;
    const char* headline = verdict_headline(model, t, &color);
    state_mark(verdict_is_clean(model), t, &color);
    ImGui::SameLine(0, 6);
    if (model->rom_chosen && model->rom_name[0])
        ImGui::TextColored(theme_vec4(color), "%s: %s", headline, model->rom_name);
    else
        ImGui::TextColored(theme_vec4(color), "%s", headline);
}
