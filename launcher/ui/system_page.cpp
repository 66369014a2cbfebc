#include "launcher/ui/system_page.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kGapSmall = 8.0f;   // the theme's small spacing
constexpr float kGapMedium = 16.0f; // its medium spacing

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char* required_file(const LauncherModel* m) {
    return m && m->host && m->host->required_system_file && m->host->required_system_file[0]
               ? m->host->required_system_file
               : nullptr;
}

const char* profile_key(const LauncherModel* m) {
    return m && m->system_profile && m->system_profile->key ? m->system_profile->key : "";
}

// "BIOS" in the muted colour, then the value elided into the width left of
// a button at the right edge; answers the value's left edge.
float value_row(const char* value, bool set, float button_width, const LauncherTheme& t, bool tooltip) {
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.text_muted));
    ImGui::TextUnformatted(tr("BIOS"));
    ImGui::PopStyleColor();
    ImGui::SameLine(0, kGapMedium);
    const float value_x = ImGui::GetCursorPosX();
    const float width = system_value_width(ImGui::GetContentRegionAvail().x, button_width);
    char shown[512];
    elide_left(value, width, shown, sizeof shown);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(set ? t.text : t.text_muted));
    ImGui::TextUnformatted(shown);
    ImGui::PopStyleColor();
    if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", value);
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - button_width);
    return value_x;
}

}  // namespace

float system_value_width(float free_width, float button_width) {
    return std::max(50.0f, free_width - button_width - kGapSmall);
}

void draw_named_system_file(LauncherModel* model, const LauncherTheme& t) {
    if (!model) return;
    LauncherModel& m = *model;
    const char* name = required_file(model);
    if (!name) name = "BIOS";
    const bool set = m.settings.bios_path[0] != 0;
    const char* value = set ? m.settings.bios_path : tr(m.bios_usable ? "Found automatically" : "Not selected");
    value_row(value, set, 120, t, false);
    char title[160];
    std::snprintf(title, sizeof title, tr("Select %s"), name);
    if (ImGui::Button(tr("Select BIOS..."), ImVec2(120, 34))) request_bios_picker(model, title, false);
    char status[320];
    if (m.bios_status[0]) std::snprintf(status, sizeof status, "%s", m.bios_status);
    else std::snprintf(status, sizeof status, "%s %s", name, tr(m.bios_usable ? "OK" : "required"));
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(m.bios_usable && !m.bios_refused ? t.good : t.warn));
    ImGui::TextWrapped("%s", status);
    ImGui::PopStyleColor();
    if (set) {
        char hint[320];
        std::snprintf(hint, sizeof hint,
                      tr("Forget this file and look for %s automatically (beside the game, then in bios/)."), name);
        if (button_with_reason(tr("Clear"), ImVec2(0, 34), true, hint)) launcher_model_request_bios_path(model, "");
    }
}

void draw_system_controls(LauncherModel* model, const LauncherTheme& t) {
    if (!model) return;
    LauncherModel& m = *model;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    const char* key = profile_key(model);
    const bool psx = std::strcmp(key, "psx") == 0, gba = std::strcmp(key, "gba") == 0;
    const bool set = m.settings.bios_path[0] != 0;
    const bool bundled = launcher_model_bundled_bios_offered(model);
    // The build's own BIOS runs on the image its profile names: that file is
    // the one in use.
    const char* value = set                ? m.settings.bios_path
                        : gba              ? tr("Retail GBA BIOS required")
                        : m.bios_image[0]  ? m.bios_image
                        : bundled          ? tr("Zovirarodu")
                                           : tr("(none selected)");
    const float value_x = value_row(value, set, 96, t, true);
    if (ImGui::Button(tr("Browse"), ImVec2(96, 34)))
        request_bios_picker(model, tr(gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file"), false);
    if (psx && bundled) {
        ImGui::SetCursorPosX(value_x);
        if (button_with_reason(tr("Use Zovirarodu"), ImVec2(0, 34), set,
                        tr(set ? "Switch to bundled Zovirarodu (no rebuild)." : "Zovirarodu is already selected.")))
            launcher_model_request_bios_path(model, "");
    }
    if (m.bios_refused && m.bios_status[0]) {
        // A pick that was not taken says why, under the row.
        ImGui::SetCursorPosX(value_x);
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.warn));
        ImGui::TextWrapped("%s", tr(m.bios_status));
        ImGui::PopStyleColor();
    }
    if (psx && m.optimize) {
        ImGui::Dummy(ImVec2(0, 14));
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.text_muted));
        ImGui::TextWrapped("%s", tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. "
                                    "Safe for rollback netplay \xE2\x80\x94 each peer may optimize independently."));
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 8));
        const bool content = m.rom_chosen && m.rom_path[0] && std::strcmp(m.rom_size_text, "--") != 0;
        const bool enabled = content && !m.job_running;
        const char* hint = enabled ? "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses "
                                     "existing generated C (no setup wizard)."
                           : m.job_running ? "A build job is already running."
                                        : "Select a disc image first.";
        if (button_with_reason(tr("Optimize FMV Playback"), ImVec2(0, 34), enabled, tr(hint)))
            launcher_model_request_pgo_optimize(model);
    }
    if (!psx && set) {
        ImGui::SetCursorPosX(value_x);
        if (button_with_reason(tr("Clear"), ImVec2(0, 34), true,
                        tr(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                               : "Stop using this BIOS and go back to the one included with this build.")))
            launcher_model_request_bios_path(model, "");
    }
    ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* model, const LauncherTheme* theme) {
    if (!model || !theme) return;
    begin_child_grow("system", ImGui::GetContentRegionAvail().x, 10000.0f, true);
    eyebrow_tracked(tr("SYSTEM"));
    if (required_file(model)) {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
        draw_named_system_file(model, *theme);
        ImGui::PopStyleVar();
    } else {
        draw_system_controls(model, *theme);
    }
    end_child_grow();
}
