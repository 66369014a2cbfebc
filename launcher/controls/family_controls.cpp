// The Controller view's sections of the other console families.
#include "launcher/controls/family_controls.h"

#include "launcher/model/assets.h"
#include "launcher/controls/binds.h"
#include "launcher/controls/capture.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/ui/draw.h"
#include "launcher/controls/input.h"
#include "launcher/controls/kb_profile_rows.h"
#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float kFitted = 100000.0f;

char s_snes_rename_buf[64];
bool s_snes_rename_open = false;
char s_n64_rename_buf[64];
bool s_n64_rename_open = false;
double s_n64_saved_until = 0.0;
int s_automap_i = -1;
int s_automap_player = -1;

const char* const kActionLabels[12] = {"Look up",  "Look down", "Look left",       "Look right",
                                       "Roll left", "Roll right", "Zoom in",        "Zoom out",
                                       "Sprites smaller", "Sprites larger", "Reset view", "Toggle 3D view"};
const char* const kPadDefaults[12] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right",
                                      "-", "-", "-", "-", "-", "-", "-", "-"};
constexpr const char* kListening = "Listening... (Esc cancels, Backspace unbinds)";

bool key_is(const LauncherModel* m, const char* key) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, key) == 0;
}

bool host_tables(const LauncherModel* m) { return m->host && m->host->bindings_in_settings; }

bool pad_chosen(const LauncherModel* m, int p) {
    return m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD && m->settings.gamepad_guid[p][0];
}

const char* button_name(const LauncherModel* m, int b) {
    const LauncherSystemProfile* prof = m->system_profile;
    return prof && b >= 0 && b < prof->button_count ? prof->buttons[b].label : "?";
}

// The button a step of the automatic mapping captures.
int step_button(const LauncherModel* m, FamilyBindColumns layout, int step) {
    return layout.grid ? m->system_profile->button_grid[step] : step;
}

// A binding control: its text, or the capture prompt in the accent colour;
// true when clicked.
bool bind_button(const LauncherTheme& th, const char* text, bool capturing, const char* prompt, float width,
                 const char* id) {
    if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent));
    const std::string label = std::string(capturing ? prompt : text) + "##" + id;
    const bool clicked = ImGui::Button(label.c_str(), ImVec2(width, 0));
    if (capturing) ImGui::PopStyleColor();
    return clicked;
}

struct CardMode {
    bool host;      // the host keeps the binding tables
    int slots;      // key slots per button
    bool pad_card;  // the cells bind the player's gamepad
    bool two_pads;  // "gba": a primary and an alternate pad input
};

CardMode card_mode(const LauncherModel* m, int p) {
    CardMode mode{};
    mode.host = host_tables(m);
    mode.slots = mode.host ? 1 : std::max(1, m->system_profile->binding_slots);
    mode.pad_card =
        (mode.host || m->system_profile->pad_bindings) && m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD;
    mode.two_pads = mode.pad_card && !mode.host && key_is(m, "gba");
    return mode;
}

void key_cell(LauncherModel* m, const LauncherTheme& th, const CardMode& mode, int p, int b) {
    const LauncherBindCapture& c = m->capture;
    const bool key_capture =
        c.capture_active && !c.capture_from_pad && !c.assist_capture_active && c.capture_button == b;
    if (mode.slots >= 2) {
        for (int slot = 0; slot < 2; ++slot) {
            if (slot) ImGui::SameLine(0, 6);
            const char* text = slot == 0 ? m->labels.key[p][b] : m->labels.alt_key[p][b];
            const char* id = slot == 0 ? "k0" : "k1";
            if (bind_button(th, text, key_capture && c.capture_slot == slot, "[ press a key... ]", 118, id))
                launcher_model_begin_capture_slot(m, b, slot);
        }
        return;
    }
    const std::string text = mode.host ? (m->settings.key_bindings[p][b] < 1
                                              ? std::string("(unbound)")
                                              : launcher_key_label(m->settings.key_bindings[p][b]))
                                       : std::string(m->labels.key[p][b]);
    const char* prompt = m->mouse_binds_allowed ? "Press key or click" : "[ press a key... ]";
    if (bind_button(th, text.c_str(), key_capture, prompt, 160, "k"))
        launcher_model_begin_capture(m, b);
}

void pad_cell(LauncherModel* m, const LauncherTheme& th, const CardMode& mode, int p, int b) {
    const LauncherBindCapture& c = m->capture;
    const int cells = mode.two_pads ? 2 : 1;
    for (int cell = 0; cell < cells; ++cell) {
        if (cell) ImGui::SameLine(0, 6);
        char text[64];
        if (mode.host) settings_pad_label(m->settings.pad_bindings[p][b], text, sizeof text);
        else std::snprintf(text, sizeof text, "%s", cell == 0 ? m->labels.pad[p][b] : m->labels.alt_pad[p][b]);
        if (!text[0]) std::snprintf(text, sizeof text, "(unbound)");
        const bool cap = c.capture_active && c.capture_from_pad && !c.assist_capture_active && c.capture_button == b &&
                         c.capture_slot == cell;
        if (bind_button(th, text, cap, "[ press a button... ]", cells == 2 ? 118.0f : 160.0f, cell ? "p1" : "p0")) {
            launcher_model_begin_pad_capture(m, b);
            m->capture.capture_slot = cell;
        }
        if (cells == 2 && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s binding. Both inputs can be used independently.", cell == 0 ? "Primary" : "Alternate");
    }
}

// Runs one frame of the automatic mapping for the player: the next step
// starts once no capture runs and, on a pad card, the pad is at rest.
void automap_frame(LauncherModel* m, const CardMode& mode, FamilyBindColumns layout, int p, int buttons) {
    const LauncherBindCapture& c = m->capture;
    if (c.capture_active) return;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        family_automap_stop();
        return;
    }
    if (mode.pad_card && !controller_pad_at_rest(m)) return;
    if (s_automap_i >= buttons) {
        family_automap_stop();
        return;
    }
    const int b = step_button(m, layout, s_automap_i);
    if (mode.pad_card) launcher_model_begin_pad_capture(m, b);
    else launcher_model_begin_capture(m, b);
    ++s_automap_i;
}

void automap_status(const LauncherModel* m, const LauncherTheme& th, const CardMode& mode, FamilyBindColumns layout,
                    int p, int buttons) {
    if (mode.pad_card && !m->capture.capture_active && !controller_pad_at_rest(m)) {
        ImGui::TextColored(theme_vec4(th.warn), "Auto Map - release the controller to continue");
        return;
    }
    const int shown = s_automap_i - 1;
    const int b = shown >= 0 && shown < buttons ? step_button(m, layout, shown) : 0;
    ImGui::TextColored(theme_vec4(th.accent), "Auto Map %d/%d - press %s%s", s_automap_i, buttons,
                       button_name(m, b), mode.pad_card ? " on the controller" : "");
}

bool button_capture_running(const LauncherModel* m) {
    return m->capture.capture_active && !m->capture.assist_capture_active;
}

}  // namespace

bool controller_pad_at_rest(const LauncherModel* m) {
    const int ref = selected_capture_pad_instance(m);
    return ref == 0 || launcher_input_gamepad_at_rest(static_cast<uint32_t>(ref - 1));
}

bool pad_rename_dialog(const PadRenameText& text, char* name, size_t size, bool* open) {
    if (*open) {
        ImGui::OpenPopup(text.title);
        *open = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(text.title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    ImGui::TextUnformatted(launcher_i18n_text(text.prompt));
    ImGui::SetNextItemWidth(320);
    const bool enter = ImGui::InputText(text.input_id, name, size, ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    ImGui::BeginDisabled(!name[0]);
    const bool ok = ImGui::Button(launcher_i18n_text("OK"), ImVec2(120, 0));
    ImGui::EndDisabled();
    const bool confirmed = (ok || enter) && name[0];
    if (confirmed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return confirmed;
}

void family_pad_rename_request(const LauncherModel* m, int p) {
    const bool snes = key_is(m, "snes");
    if (!snes && !key_is(m, "n64")) return;
    std::snprintf(snes ? s_snes_rename_buf : s_n64_rename_buf, 64, "%s", m->pad_name[std::clamp(p, 0, 7)]);
    (snes ? s_snes_rename_open : s_n64_rename_open) = true;
}

bool draw_family_pad_profile_buttons(LauncherModel* m, const LauncherTheme& th, int p) {
    const bool snes = key_is(m, "snes");
    if (!snes && !key_is(m, "n64")) return false;
    const bool enabled = pad_chosen(m, p);
    char* buf = snes ? s_snes_rename_buf : s_n64_rename_buf;
    bool* open = snes ? &s_snes_rename_open : &s_n64_rename_open;
    ImGui::SameLine();
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(launcher_i18n_text("Save Profile"))) {
        if (snes) {
            launcher_binds_save_snes_gamepad(m, p + 1);
        } else {
            launcher_binds_save_n64_gamepad(m, p + 1);
            s_n64_saved_until = ImGui::GetTime() + 2.5;
        }
    }
    if (snes && enabled && ImGui::IsItemHovered())
        ImGui::SetTooltip("Store this controller's mapping, name and deadzone so it comes back next time it is "
                          "selected");
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text(snes ? "Rename" : "Rename Gamepad"))) family_pad_rename_request(m, p);
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 130));
    if (ImGui::Button(launcher_i18n_text(snes ? "Delete Profile" : "Delete Gamepad"), ImVec2(130, 0))) {
        if (snes) launcher_binds_delete_snes_gamepad(m, p + 1);
        else launcher_binds_delete_n64_gamepad(m, p + 1);
    }
    if (enabled && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", snes ? "Forget this controller's saved profile. The mapping in use is not changed."
                                     : "Forget this controller's saved mapping, name and deadzone.");
    ImGui::EndDisabled();
    if (!snes && ImGui::GetTime() < s_n64_saved_until)
        ImGui::TextColored(theme_vec4(th.accent2), "%s", launcher_i18n_text("Input Profile Saved!"));
    const PadRenameText text = snes ? PadRenameText{"Rename Controller", "Display name for this controller:",
                                                    "##snes_rename_pad"}
                                    : PadRenameText{"Rename Gamepad", "Display name for this gamepad:",
                                                    "##n64_rename_pad"};
    if (pad_rename_dialog(text, buf, 64, open)) {
        if (snes) launcher_binds_rename_snes_gamepad(m, p + 1, buf);
        else launcher_binds_rename_n64_gamepad(m, p + 1, buf);
    }
    return true;
}

void draw_camera_card(LauncherModel* m, const LauncherTheme& th, int p) {
    const RecompLauncherCModProvider* prov = m->mod_provider;
    if (p != 0 || !prov || !prov->feature_count || !prov->feature_get) return;
    const int n = prov->feature_count(prov->user);
    RecompLauncherCModFeature f{};
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        f = RecompLauncherCModFeature{};
        found = prov->feature_get(prov->user, i, &f) && f.enabled && f.camera_3d;
    }
    if (!found) return;
    launcher_binds_refresh_camera(m);
    begin_child_grow("cfg_camera", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent), "%s", launcher_i18n_text("3D CAMERA"));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(theme_vec4(th.text_muted),
                       "The camera keys work while %s is enabled. Right-stick look is the gamepad default; the "
                       "keyboard actions sit on the numpad.",
                       f.name[0] ? f.name : "the 3D mod");
    ImGui::PopTextWrapPos();
    const LauncherBindCapture& c = m->capture;
    if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn(launcher_i18n_text("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn(launcher_i18n_text("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn(launcher_i18n_text("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int a = 0; a < 12; ++a) {
            ImGui::PushID(a);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(launcher_i18n_text(kActionLabels[a]));
            ImGui::TableNextColumn();
            if (bind_button(th, m->labels.camera[a], c.camera_capture_active && c.camera_capture_index == a,
                            "[ press a key... ]", -FLT_MIN, "cam"))
                launcher_model_begin_camera_capture(m, a);
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text(kPadDefaults[a]));
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button(launcher_i18n_text("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
    if (c.camera_capture_active) ImGui::TextColored(theme_vec4(th.warn), "%s", launcher_i18n_text(kListening));
    end_child_grow();
}

FamilyBindColumns family_bind_columns(const LauncherSystemProfile* prof, int buttons, float available,
                                      float column_width) {
    if (prof && prof->button_grid && prof->grid_columns > 0 && prof->grid_rows > 0 &&
        prof->grid_columns * prof->grid_rows == buttons)
        return {prof->grid_columns, true};
    const float fit = column_width > 0.0f ? available / column_width : 1.0f;
    return {std::clamp(fit >= 4.0f ? 4 : static_cast<int>(std::max(fit, 0.0f)), 1, 4), false};
}

int family_bind_cell(const LauncherSystemProfile* prof, FamilyBindColumns layout, int buttons, int row, int column) {
    if (row < 0 || column < 0 || column >= layout.columns) return -1;
    if (layout.grid) return row < prof->grid_rows ? prof->button_grid[row + prof->grid_rows * column] : -1;
    const int b = row * layout.columns + column;
    return b < buttons ? b : -1;
}

float family_bind_column_width(float label_width, bool two_controls) {
    return label_width + (two_controls ? 118.0f + 6.0f + 118.0f : 160.0f) + 16.0f;
}

int family_automap_step() { return s_automap_i; }
int family_automap_player() { return s_automap_player; }
void family_automap_start(int player) {
    s_automap_i = 0;
    s_automap_player = player;
}
void family_automap_stop() { s_automap_i = s_automap_player = -1; }
void family_controls_forget() {
    family_automap_stop();
    s_snes_rename_open = s_n64_rename_open = false;
    s_snes_rename_buf[0] = s_n64_rename_buf[0] = '\0';
    s_n64_saved_until = 0.0;
}

void draw_family_binding_card(LauncherModel* m, const LauncherTheme& th, int p) {
    if (!m->system_profile) return;
    launcher_binds_refresh(m);
    const CardMode mode = card_mode(m, p);
    const int buttons = launcher_model_active_button_count(m, p);
    begin_child_grow("cfg_binds", 0.0f, kFitted, true);
    if (key_is(m, "ps2")) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(launcher_i18n_text(
            "Escape opens settings. While rebinding, Escape cancels and Backspace clears the binding."));
        ImGui::PopTextWrapPos();
    }
    const bool keys_only = !mode.host && !m->system_profile->pad_bindings;
    ImGui::TextColored(theme_vec4(th.accent2), keys_only ? "KEYBOARD BINDINGS - PLAYER %d" : "INPUT BINDINGS - PLAYER %d",
                       p + 1);
    float label_w = 0.0f;
    for (int b = 0; b < buttons; ++b) label_w = std::max(label_w, ImGui::CalcTextSize(button_name(m, b)).x);
    label_w = std::max(label_w + 20.0f, 70.0f);
    const bool two = mode.pad_card ? mode.two_pads : mode.slots >= 2;
    const float col_w = family_bind_column_width(label_w, two);
    const FamilyBindColumns layout =
        family_bind_columns(m->system_profile, buttons, ImGui::GetContentRegionAvail().x, col_w);
    const int rows = layout.grid ? m->system_profile->grid_rows : (buttons + layout.columns - 1) / layout.columns;
    if (buttons > 0 && ImGui::BeginTable("binds", layout.columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < layout.columns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, col_w);
        for (int r = 0; r < rows; ++r) {
            ImGui::TableNextRow();
            for (int c = 0; c < layout.columns; ++c) {
                ImGui::TableNextColumn();
                const int b = family_bind_cell(m->system_profile, layout, buttons, r, c);
                if (b < 0 || b >= buttons) continue;
                ImGui::PushID(b);
                const float x = ImGui::GetCursorScreenPos().x;
                ImGui::AlignTextToFramePadding();
                ImGui::TextColored(theme_vec4(th.text_muted), "%s", button_name(m, b));
                ImGui::SameLine();
                ImGui::SetCursorScreenPos(ImVec2(x + label_w, ImGui::GetCursorScreenPos().y));
                if (mode.pad_card) pad_cell(m, th, mode, p, b);
                else key_cell(m, th, mode, p, b);
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    const bool mine = s_automap_i >= 0 && s_automap_player == p;
    if (!mine) {
        if (ImGui::Button(launcher_i18n_text("Auto Map All"))) family_automap_start(p);
    } else {
        automap_frame(m, mode, layout, p, buttons);
        if (ImGui::Button(launcher_i18n_text("Cancel Auto Map"))) family_automap_stop();
    }
    const bool running = s_automap_i >= 0 && s_automap_player == p;
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Reset to Defaults"))) {
        if (mode.host) launcher_model_reset_player_bindings(m, p);
        else launcher_binds_reset_player(m, p + 1);
    }
    const bool profiles = !mode.pad_card && launcher_binds_kb_profiles_supported(m, p + 1) != 0;
    if (profiles) {
        draw_kb_profile_row(m, th, p);
        draw_kb_load_file_button(m, p);
    }
    if (running) {
        automap_status(m, th, mode, layout, p, buttons);
        if (profiles) draw_kb_profile_notes(th);
    } else {
        if (button_capture_running(m)) ImGui::TextColored(theme_vec4(th.warn), "%s", launcher_i18n_text(kListening));
        if (profiles) draw_kb_profile_notes(th);
    }
    end_child_grow();
}
