// Keyboard profile row, its dialogs and its notes.
#include "launcher/controls/kb_profile_rows.h"

#include "launcher/controls/binds.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/kb_profiles.h"
#include "launcher/model/model.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

KbProfileRow g_kb_profiles;

namespace {

bool s_kb_profile_load_ok = false;
double s_kb_profile_loaded_until = 0.0;

bool is_default(const char* name) { return rui::lps_streq_ci(name, "Default"); }

const char* listed_match(const KbProfileRow& row, const char* name) {
    for (int i = 0; i < row.count; ++i)
        if (rui::lps_streq_ci(row.names[i], name)) return row.names[i];
    return nullptr;
}

void copy33(char (&out)[33], const char* text) {
    const size_t n = text ? strnlen(text, sizeof out - 1) : 0;
    if (n) std::memmove(out, text, n);
    out[n] = '\0';
}

const char* result_note(int result) {
    switch (result) {
    case KBP_BAD_NAME: return "Not a profile name.";
    case KBP_RESERVED: return "Default is built in. It cannot be replaced, renamed or deleted.";
    case KBP_EXISTS: return "A profile of that name exists.";
    case KBP_NOT_FOUND: return "That profile is no longer in the folder.";
    case KBP_UNREADABLE: return "That file holds no keys; keys unchanged.";
    default: return "The profile could not be read or written.";
    }
}

// A host that keeps the players' keys in its own settings has no profiles
// to offer; the row stays, with its actions off and the reason on them.
constexpr const char* kNoProfiles = "Keyboard profiles are not offered: this game keeps its keys in its own settings.";

void no_profiles_tip(bool offered) {
    if (offered || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::SetTooltip("%s", kNoProfiles);
    launcher_text_dump_resume();  // the tooltip's window ended the frame's dump
}

void centre_next_modal() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

// The name field with its answer underneath; whether the name may be used.
bool kb_profile_name_box(const LauncherTheme& th, const char* id, char (&name)[33], const char* renaming,
                         KbNameVerdict* out) {
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320);
    ImGui::InputText(id, name, sizeof name);
    const KbNameVerdict v = kb_profile_name_verdict(name, g_kb_profiles, renaming);
    ImGui::TextColored(theme_vec4(v.warn ? th.warn : th.text_muted), "%s", v.note);
    if (out) *out = v;
    return v.usable;
}

}  // namespace

KbNameVerdict kb_profile_name_verdict(const char* typed, const KbProfileRow& row, const char* renaming) {
    KbNameVerdict v{};
    const char* s = typed ? typed : "";
    while (*s == ' ') ++s;
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') --n;
    n = std::min(n, sizeof v.trimmed - 1);
    std::memcpy(v.trimmed, s, n);
    v.trimmed[n] = '\0';
    v.note = " ";
    // "Default" is listed too: typed in the save dialog it offers "Replace",
    // refused by the check below.
    const char* match = v.trimmed[0] ? listed_match(row, v.trimmed) : nullptr;
    v.exists = match && !(renaming && rui::lps_streq_ci(match, renaming));
    if (!v.trimmed[0]) {
        v.warn = true;
        return v;
    }
    const int check = rui_kbp_check_name(v.trimmed);
    if (check == 2) {
        v.warn = true;
        v.note = "Default is built in and cannot be replaced.";
        return v;
    }
    if (check != 0) {
        v.warn = true;
        v.note = "Use letters, digits, spaces and - _ . ( ) +  (32 at most).";
        return v;
    }
    if (v.exists && !renaming) {
        v.note = "A profile of that name exists. Saving replaces its keys.";
        v.usable = true;
        return v;
    }
    if (v.exists) {
        v.warn = true;
        v.note = "A profile of that name exists.";
        return v;
    }
    v.usable = true;
    return v;
}

void kb_profile_read(LauncherModel* m, int player) {
    KbProfileRow& r = g_kb_profiles;
    r.count = std::clamp(launcher_binds_kb_profile_list(m, r.names, kKbRowNames), 0, kKbRowNames);
    r.in_use[0] = '\0';
    launcher_binds_kb_profile_in_use(m, player + 1, r.in_use, sizeof r.in_use);
    const char* kept = player == r.cached_player ? listed_match(r, r.selected) : nullptr;
    if (kept) copy33(r.selected, kept);
    else copy33(r.selected, r.in_use[0] ? r.in_use : "Default");
    r.cached_player = player;
    r.keys_stamp = launcher_binds_kb_keys_stamp(m, player + 1);
    r.stale = false;
}

void kb_profile_note(int result, const char* verb, const char* name) {
    KbProfileRow& r = g_kb_profiles;
    if (result == KBP_OK) std::snprintf(r.note, sizeof r.note, "%s: %s", verb, name ? name : "");
    else std::snprintf(r.note, sizeof r.note, "%s", result_note(result));
    r.note_is_error = result != KBP_OK;
    r.stale = true;
    r.note_until = ImGui::GetCurrentContext() ? ImGui::GetTime() + 3.0 : 3.0;
}

void draw_kb_profile_row(LauncherModel* m, const LauncherTheme& th, int player) {
    KbProfileRow& r = g_kb_profiles;
    if (r.stale || player != r.cached_player || launcher_binds_kb_keys_stamp(m, player + 1) != r.keys_stamp)
        kb_profile_read(m, player);
    const bool def = is_default(r.selected);
    const bool offered = launcher_binds_kb_profiles_supported(m, player + 1) != 0;
    const ImGuiStyle& st = ImGui::GetStyle();
    float row_w = ImGui::CalcTextSize("Profile").x + 220 + 5 * st.ItemSpacing.x;
    for (const char* b : {"Load", "Save as...", "Rename", "Delete"}) row_w += ImGui::CalcTextSize(b).x + 2 * st.FramePadding.x;
    ImGui::SameLine(0, 18);
    if (ImGui::GetContentRegionAvail().x < row_w) ImGui::NewLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "Profile");
    ImGui::SameLine();
    ImGui::BeginDisabled(!offered);
    ImGui::SetNextItemWidth(220);
    if (ImGui::BeginCombo("##kb_profile", r.selected)) {
        if (ImGui::IsWindowAppearing()) {
            rui_kbp_invalidate();
            kb_profile_read(m, player);
        }
        for (int i = 0; i < r.count; ++i)
            if (ImGui::Selectable(r.names[i], rui::lps_streq_ci(r.names[i], r.selected))) copy33(r.selected, r.names[i]);
        ImGui::EndCombo();
    }
    no_profiles_tip(offered);
    ImGui::SameLine();
    if (ImGui::Button("Load##kbp")) {
        char name[33];
        copy33(name, r.selected);
        kb_profile_note(launcher_binds_kb_profile_load(m, player + 1, name), "Profile loaded", name);
    }
    if (offered && ImGui::IsItemHovered())
        ImGui::SetTooltip("Put the keys of \"%s\" on Player %d.", r.selected, player + 1);
    no_profiles_tip(offered);
    ImGui::SameLine();
    if (ImGui::Button("Save as...")) {
        copy33(r.edit_name, def ? "" : r.selected);
        r.save_requested = true;
        ImGui::OpenPopup("Save keyboard profile");
    }
    if (offered && ImGui::IsItemHovered()) {
        const char* dir = launcher_binds_kb_profiles_dir(m);
        ImGui::SetTooltip("Save Player %d's keys under a name. Every game lists it.\n%s", player + 1, dir ? dir : "");
    }
    no_profiles_tip(offered);
    ImGui::SameLine();
    ImGui::BeginDisabled(def || !offered);
    if (ImGui::Button("Rename##kbp")) {
        copy33(r.edit_name, r.selected);
        r.rename_requested = true;
        ImGui::OpenPopup("Rename keyboard profile");
    }
    if (offered && def && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Default is built in. It cannot be renamed or deleted.");
    no_profiles_tip(offered);
    ImGui::SameLine();
    if (ImGui::Button("Delete##kbp")) {
        r.delete_requested = true;
        ImGui::OpenPopup("Delete keyboard profile?");
    }
    if (offered && def && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Default is built in. It cannot be renamed or deleted.");
    no_profiles_tip(offered);
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    char in_use[64];
    if (r.in_use[0]) std::snprintf(in_use, sizeof in_use, "Keys in use: %.32s", r.in_use);
    else std::snprintf(in_use, sizeof in_use, "Keys in use: not saved as a profile");
    ImGui::SameLine(0, 18);
    if (ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize(in_use).x) ImGui::NewLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", in_use);

    centre_next_modal();
    if (ImGui::BeginPopupModal("Save keyboard profile", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Save Player %d's keys as a profile. Every game lists it.", player + 1);
        KbNameVerdict v{};
        const bool ok = kb_profile_name_box(th, "##kb_profile_save", r.edit_name, nullptr, &v);
        if (ImGui::Button("Cancel##kbs", ImVec2(120, 0))) {
            r.save_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        ImGui::BeginDisabled(!ok);
        if (ImGui::Button(v.exists ? "Replace" : "Save", ImVec2(120, 0))) {
            const char* match = listed_match(r, v.trimmed);
            const int res = launcher_binds_kb_profile_save_as(m, player + 1, v.trimmed, v.exists ? 1 : 0);
            if (res == KBP_OK) copy33(r.selected, v.exists && match ? match : v.trimmed);
            kb_profile_note(res, "Profile saved", v.trimmed);
            r.save_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    centre_next_modal();
    if (ImGui::BeginPopupModal("Rename keyboard profile", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("New name for the profile \"%s\":", r.selected);
        KbNameVerdict v{};
        const bool ok = kb_profile_name_box(th, "##kb_profile_rename", r.edit_name, r.selected, &v);
        if (ImGui::Button("Cancel##kbr", ImVec2(120, 0))) {
            r.rename_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        ImGui::BeginDisabled(!ok);
        if (ImGui::Button("Rename##kbr", ImVec2(120, 0))) {
            const int res = launcher_binds_kb_profile_rename(m, r.selected, v.trimmed);
            if (res == KBP_OK) copy33(r.selected, v.trimmed);
            kb_profile_note(res, "Profile renamed", v.trimmed);
            r.rename_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::EndPopup();
    }
    centre_next_modal();
    if (ImGui::BeginPopupModal("Delete keyboard profile?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Delete the profile \"%s\"? Every game loses it.", r.selected);
        ImGui::TextColored(theme_vec4(th.text_muted), "The keys in use do not change.");
        if (ImGui::Button("Cancel##kbd", ImVec2(120, 0))) {
            r.delete_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Delete##kbd", ImVec2(120, 0))) {
            char name[33];
            copy33(name, r.selected);
            kb_profile_note(launcher_binds_kb_profile_delete(m, name), "Profile deleted", name);
            r.delete_requested = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void draw_kb_load_file_button(LauncherModel* m, int player) {
    const float right = ImGui::GetWindowContentRegionMax().x - 140;
    ImGui::SameLine();
    if (ImGui::GetCursorPosX() > right) ImGui::NewLine();
    else ImGui::SetCursorPosX(right);
    const bool offered = launcher_binds_kb_profiles_supported(m, player + 1) != 0;
    ImGui::BeginDisabled(!offered);
    const bool pressed = ImGui::Button("Load from file", ImVec2(140, 0));
    ImGui::EndDisabled();
    no_profiles_tip(offered);
    if (pressed) {
        ui_pick_file(m, "Load keyboard profile", {"*.ini"}, "Keybinds profile (*.ini)", [m, player](const char* path) {
            if (!path) return;
            s_kb_profile_load_ok = launcher_binds_load_keyboard_file(m, player + 1, path) != 0;
            s_kb_profile_loaded_until = ImGui::GetTime() + 3.0;
            g_kb_profiles.stale = true;
        });
    }
}

void draw_kb_profile_notes(const LauncherTheme& th) {
    const KbProfileRow& r = g_kb_profiles;
    const double now = ImGui::GetTime();
    if (now < r.note_until) ImGui::TextColored(theme_vec4(r.note_is_error ? th.warn : th.accent2), "%s", r.note);
    if (now < s_kb_profile_loaded_until) {
        if (s_kb_profile_load_ok) ImGui::TextColored(theme_vec4(th.accent2), "Input Profile Loaded!");
        else ImGui::TextColored(theme_vec4(th.warn), "Not a keybinds profile; keys unchanged.");
    }
}
