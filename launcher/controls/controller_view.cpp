// The Controller view, drawn for the model's current player.
#include "launcher/controls/controller_view.h"

#include "launcher/model/assets.h"
#include "launcher/controls/binds.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/controls/family_controls.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/input.h"
#include "launcher/controls/kb_profile_rows.h"
#include "launcher/model/model.h"
#include "launcher/saves/paks.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/platform.h"
#include "launcher/controls/player_cards.h"
#include "launcher/model/system_profiles.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float kFitted = 100000.0f;

char s_rename_buf[64];
bool s_rename_open = false;
double s_profile_saved_until = 0.0;

bool key_is(const LauncherModel* m, const char* key) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, key) == 0;
}

// "ps2" shares the PlayStation's gamepad store.
bool psx_family(const LauncherModel* m) { return key_is(m, "psx") || key_is(m, "ps2"); }

bool bound_text(const char* t) { return t && t[0] && std::strcmp(t, "(unbound)") != 0; }

bool pad_player(const LauncherModel* m, int p) {
    return m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD && m->settings.gamepad_guid[p][0];
}


const char* slot_text(const LauncherModel* m, int p, int b, int slot) {
    return slot == 0 ? m->labels.key[p][b] : m->labels.alt_key[p][b];
}

float button_names_width(const LauncherModel* m);

// The measures of one binding grid for fit_bind_grid, in this frame's font.
BindGridMetrics grid_metrics(const LauncherModel* m, int slots, float widest, float least_text) {
    const ImGuiStyle& st = ImGui::GetStyle();
    BindGridMetrics g;
    g.label_width = button_names_width(m) + st.ItemSpacing.x;
    g.slots = slots;
    g.slot_gap = 6.0f;
    g.cell_padding = 2.0f * st.CellPadding.x;
    g.widest = widest;
    g.least = least_text + 2.0f * st.FramePadding.x;
    return g;
}

float button_names_width(const LauncherModel* m) {
    float w = 0.0f;
    for (int i = 0; i < 24; ++i) w = std::max(w, ImGui::CalcTextSize(controller_button_name(m, i)).x);
    return w;
}

// A grid cell's button name in a column as wide as the longest name.
void button_label(const LauncherModel* m, const LauncherTheme& th, int b) {
    const float w = button_names_width(m);
    const float x = ImGui::GetCursorScreenPos().x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", controller_button_name(m, b));
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(x + w + ImGui::GetStyle().ItemSpacing.x, ImGui::GetCursorScreenPos().y));
}

void heading(const LauncherTheme& th, const char* fmt, int n) { ImGui::TextColored(theme_vec4(th.accent2), fmt, n); }

// The PlayStation's rename and delete of a remembered gamepad.
void psx_pad_buttons(LauncherModel* m, int p) {
    const bool pad = pad_player(m, p);
    ImGui::SameLine();
    ImGui::BeginDisabled(!pad);
    if (ImGui::Button("Rename Gamepad")) {
        std::snprintf(s_rename_buf, sizeof s_rename_buf, "%s", m->pad_name[p]);
        s_rename_open = true;
    }
    const float w = 130.0f;
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
    if (ImGui::Button("Delete Gamepad", ImVec2(w, 0))) launcher_binds_delete_psx_gamepad(m, p + 1);
    ImGui::EndDisabled();
    if (pad_rename_dialog({"Rename Gamepad", "Display name for this gamepad:", "##rename_pad"}, s_rename_buf,
                          sizeof s_rename_buf, &s_rename_open))
        launcher_binds_rename_psx_gamepad(m, p + 1, s_rename_buf);
}

void source_card(LauncherModel* m, const LauncherTheme& th, int p) {
    if (m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD && m->settings.gamepad_guid[p][0] && !m->pad_name[p][0])
        launcher_binds_hydrate_psx_pad_names(m);
    begin_child_grow("cfg_src", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent2), "%s %d", "CONTROLLER - PLAYER", p + 1);
    row_label("Input source", th);
    ImGui::SetNextItemWidth(200);
    // The chosen pad's name comes from the device: shown whole.
    combo_whole("##csrc", launcher_model_player_src_label(m, p), [&] { draw_source_selectables(m, p); });
    if (!draw_family_pad_profile_buttons(m, th, p) && psx_family(m)) psx_pad_buttons(m, p);
    row_label("Deadzone", th);
    int dz = m->settings.deadzone[p];
    ImGui::SetNextItemWidth(240);
    if (ImGui::SliderInt("##dz", &dz, 0, deadzone_slider_max(dz), "%d%%", ImGuiSliderFlags_AlwaysClamp))
        launcher_model_set_deadzone(m, p, dz);
    end_child_grow();
}

void capture_status(const LauncherModel* m, const LauncherTheme& th, const char* fmt_wait, const char* fmt,
                    const char* what) {
    const LauncherBindCapture& c = m->capture;
    const char* tail = c.map_all_active ? " \u2014 Map All" : "";
    const char* name = controller_button_name(m, c.capture_button);
    if (fmt_wait && c.capture_wait_rest) ImGui::TextColored(theme_vec4(th.warn), fmt_wait, tail);
    else if (what) ImGui::TextColored(theme_vec4(th.warn), fmt, what, name, tail);
    else ImGui::TextColored(theme_vec4(th.warn), fmt, name, tail);
}

void gamepad_table(LauncherModel* m, const LauncherTheme& th, int p) {
    heading(th, "GAMEPAD BINDINGS - PLAYER %d", p + 1);
    const LauncherBindCapture& c = m->capture;
    float least = ImGui::CalcTextSize("[ release button... ]").x;
    for (int b = 0; b < 24; ++b) least = std::max(least, ImGui::CalcTextSize(m->labels.pad[p][b]).x);
    const BindGrid grid = fit_bind_grid(ImGui::GetContentRegionAvail().x, grid_metrics(m, 1, 140.0f, least));
    if (ImGui::BeginTable("psx_pad_binds", grid.columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int row = 0; row < grid.rows; ++row) {
            ImGui::TableNextRow();
            for (int col = 0; col < grid.columns; ++col) {
                ImGui::TableNextColumn();
                if (col * grid.rows + row >= 24) continue;
                const int b = kPsxGamepadBindOrder[col * grid.rows + row];
                ImGui::PushID(b);
                button_label(m, th, b);
                const bool cap =
                    c.capture_active && c.capture_from_pad && !c.assist_capture_active && c.capture_button == b;
                const char* label = cap ? (c.capture_wait_rest ? "[ release button... ]" : "[ press a button... ]")
                                        : (m->labels.pad[p][b][0] ? m->labels.pad[p][b] : "(unbound)");
                if (cap) ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent));
                char full[64];
                std::snprintf(full, sizeof full, "%s##pad", label);
                if (ImGui::Button(full, ImVec2(grid.slot_width, 0))) {
                    m->capture.map_all_active = false;
                    m->capture.capture_wait_rest = false;
                    launcher_model_begin_pad_capture(m, b);
                    if (m->capture.capture_active && !controller_pad_at_rest(m)) m->capture.capture_wait_rest = true;
                }
                if (cap) ImGui::PopStyleColor();
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Map All Bindings")) {
        launcher_model_begin_map_all(m);
        if (m->capture.capture_active && !controller_pad_at_rest(m)) m->capture.capture_wait_rest = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset to Defaults")) launcher_binds_reset_player(m, p + 1);
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 120));
    if (ImGui::Button("Save Profile", ImVec2(120, 0))) {
        launcher_binds_save_psx_gamepad(m, p + 1);
        s_profile_saved_until = ImGui::GetTime() + 2.5;
    }
    if (ImGui::GetTime() < s_profile_saved_until) ImGui::TextColored(theme_vec4(th.accent2), "Input Profile Saved!");
    if (c.capture_active && c.capture_from_pad && !c.assist_capture_active)
        capture_status(m, th, "Release Button (Esc cancels, Backspace unbinds)%s",
                       "Map an input to %s (Esc cancels, Backspace unbinds)%s", nullptr);
}

void key_slot_button(LauncherModel* m, const LauncherTheme& th, int p, int b, int slot, float width) {
    const LauncherBindCapture& c = m->capture;
    const bool cap = c.capture_active && !c.capture_from_pad && !c.assist_capture_active && c.capture_button == b &&
                     c.capture_slot == slot;
    const char* text = slot_text(m, p, b, slot);
    const bool bound = bound_text(text);
    const bool dup = bound && key_text_uses(m, p, text) >= 2;
    const char* shown = cap ? "[ press... ]" : bound ? text : slot == 0 ? "(unbound)" : "-";
    int colours = 0;
    if (cap) ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent)), ++colours;
    if (!cap && dup) ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.warn)), ++colours;
    else if (!cap && !bound && slot == 1) ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted)), ++colours;
    char full[64];
    std::snprintf(full, sizeof full, "%s##k%d", shown, slot);
    if (ImGui::Button(full, ImVec2(width, 0))) {
        m->capture.map_all_active = false;
        launcher_model_begin_capture_slot(m, b, slot);
    }
    ImGui::PopStyleColor(colours);
    if (bound && !c.capture_active && ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
        launcher_binds_set_button_slot(m, p + 1, b, slot, 0);
        return;
    }
    if (bound && !cap && ImGui::IsItemHovered()) {
        const char* which = slot == 0 ? "Primary" : "Alternate";
        if (dup) {
            char also[160];
            key_also_bound(m, p, b, slot, also, sizeof also);
            ImGui::SetTooltip("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to "
                              "clear",
                              which, text, also);
        } else {
            ImGui::SetTooltip("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which, text);
        }
    }
}

void keyboard_table(LauncherModel* m, const LauncherTheme& th, int p) {
    heading(th, "KEYBOARD BINDINGS - PLAYER %d", p + 1);
    // The note goes under the heading when it does not fit beside it.
    const char* note = "(click to rebind, right-click to clear; yellow = bound more than once)";
    if (ImGui::GetContentRegionAvail().x - ImGui::GetItemRectSize().x >
        ImGui::CalcTextSize(note).x + 3.0f * ImGui::GetStyle().ItemSpacing.x)
        ImGui::SameLine(0, 2.0f * ImGui::GetStyle().ItemSpacing.x);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::TextWrapped("%s", note);
    ImGui::PopStyleColor();
    float least = ImGui::CalcTextSize("[ press... ]").x;
    for (int b = 0; b < 24; ++b)
        for (int slot = 0; slot < 2; ++slot) least = std::max(least, ImGui::CalcTextSize(slot_text(m, p, b, slot)).x);
    const BindGrid grid = fit_bind_grid(ImGui::GetContentRegionAvail().x, grid_metrics(m, 2, 112.0f, least));
    if (ImGui::BeginTable("psx_key_binds", grid.columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int row = 0; row < grid.rows; ++row) {
            ImGui::TableNextRow();
            for (int col = 0; col < grid.columns; ++col) {
                ImGui::TableNextColumn();
                if (col * grid.rows + row >= 24) continue;
                const int b = kPsxGamepadBindOrder[col * grid.rows + row];
                ImGui::PushID(b);
                button_label(m, th, b);
                key_slot_button(m, th, p, b, 0, grid.slot_width);
                ImGui::SameLine(0, 6);
                key_slot_button(m, th, p, b, 1, grid.slot_width);
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    if (ImGui::Button("Map All Bindings")) launcher_model_begin_map_all(m);
    ImGui::SameLine();
    if (ImGui::Button("Reset to Defaults")) launcher_binds_reset_player(m, p + 1);
    draw_kb_profile_row(m, th, p);
    draw_kb_load_file_button(m, p);
    const LauncherBindCapture& c = m->capture;
    if (c.capture_active && !c.capture_from_pad && !c.assist_capture_active)
        capture_status(m, th, nullptr, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                       c.capture_slot == 1 ? "an alternate key / mouse button" : "a key");
    draw_kb_profile_notes(th);
}

void shortcuts_card(LauncherModel* m, const LauncherTheme& th) {
    if (m->assist_count <= 0 || !m->host || !m->host->assist_labels || launcher_model_standalone(m)) return;
    begin_child_grow("cfg_assist_binds", 0.0f, kFitted, true);
    // Shortcuts bound as pad-button masks have an editor of their own.
    if (m->assists_pad_mask) {
        draw_assist_binding_editor(m, th, "controller_shortcuts");
        end_child_grow();
        return;
    }
    ImGui::TextColored(theme_vec4(th.accent2), "%s", m->assists_global ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS");
    ImGui::SameLine();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                       m->assists_global ? "(global; requires Assist Tools)" : "(keyboard and controller)");
    const int scale = m->fast_forward_fixed;
    if (scale > 1) {
        ImGui::Separator();
        ImGui::TextColored(theme_vec4(th.text_muted), "FAST FORWARD");
        const float lo = static_cast<float>(m->fast_forward_min) / static_cast<float>(scale);
        const float hi = static_cast<float>(m->fast_forward_max) / static_cast<float>(scale);
        float speed = static_cast<float>(m->settings.fast_forward_speed) / static_cast<float>(scale);
        ImGui::SetNextItemWidth(220);
        bool changed = ImGui::SliderFloat("##ff_slider", &speed, lo, hi, "%.1fx");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play remains "
                              "at the original speed.");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120);
        changed |= ImGui::InputFloat("Speed", &speed, 0.1f, 1.0f, "%.1f");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Enter a target speed from 1.0x to 5.0x. Actual speed depends on your PC.");
        if (changed) {
            const int v = fast_forward_from_speed(m, speed);
            if (v >= 0) m->settings.fast_forward_speed = v;
        }
        for (int k = 2; k <= 5; ++k) {
            char label[8];
            std::snprintf(label, sizeof label, "%dx", k);
            if (k > 2) ImGui::SameLine();
            if (ImGui::Button(label)) m->settings.fast_forward_speed = k * scale;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Select this fast-forward speed preset.");
        }
        static const char* const kShortcutModes[] = {"Hold", "Toggle"};
        int mode = m->settings.fast_forward_shortcut_mode == 1 ? 1 : 0;
        ImGui::SetNextItemWidth(220);
        if (ImGui::Combo("Shortcut mode", &mode, kShortcutModes, 2)) m->settings.fast_forward_shortcut_mode = mode;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Hold: fast-forward while pressed. Toggle: press once to start and again to stop.");
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
        ImGui::TextWrapped("Target speed: 1.0x to 5.0x in 0.1 steps. Actual speed depends on hardware. Fast-forward "
                           "Toggle always switches on/off independently.");
        ImGui::PopStyleColor();
    }
    const bool pad_column = assist_pad_column_available(m);
    const LauncherBindCapture& c = m->capture;
    if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.1f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        if (pad_column) ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int i = 0; i < m->assist_count; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(m->host->assist_labels[i] ? m->host->assist_labels[i] : "");
            ImGui::TableNextColumn();
            const bool key_cap =
                c.capture_active && c.assist_capture_active && c.capture_button == i && !c.capture_from_pad;
            const std::string key = key_cap ? "[ key... ]" : assist_key_text(m->settings.assist_keys[i]);
            if (ImGui::Button((key + "##k").c_str(), ImVec2(-FLT_MIN, 0))) launcher_model_begin_assist_capture(m, i, 0);
            if (pad_column) {
                ImGui::TableNextColumn();
                const bool pad_cap =
                    c.capture_active && c.assist_capture_active && c.capture_button == i && c.capture_from_pad;
                char text[128];
                if (pad_cap) std::snprintf(text, sizeof text, "[ button... ]");
                else assist_pad_cell_text(m, m->settings.assist_pads[i], text, sizeof text);
                std::strncat(text, "##p", sizeof text - std::strlen(text) - 1);
                if (ImGui::Button(text, ImVec2(-FLT_MIN, 0))) launcher_model_begin_assist_capture(m, i, 1);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (!pad_column) {
        ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                           m->settings.input_source[0] == LAUNCHER_SRC_GAMEPAD
                               ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                               : "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
    } else {
        draw_assist_pad_chord_hint(m, th);
    }
    if (c.capture_active && c.assist_capture_active)
        ImGui::TextColored(theme_vec4(th.warn), "Listening... (Esc cancels, Backspace unbinds)");
    end_child_grow();
}

}  // namespace

const char* controller_button_name(const LauncherModel* m, int button) {
    const LauncherSystemProfile* p = m ? m->system_profile : nullptr;
    if (!p || button < 0 || button > 23) return "?";
    for (int i = 0; i < p->button_count; ++i)
        if (p->buttons[i].id == button) return p->buttons[i].label;
    return "?";
}

int key_text_uses(const LauncherModel* m, int p, const char* text) {
    if (!bound_text(text)) return 0;
    int n = 0;
    for (int b = 0; b < RECOMP_LAUNCHER_BUTTONS && b < 24; ++b)
        for (int slot = 0; slot < 2; ++slot) n += std::strcmp(slot_text(m, p, b, slot), text) == 0;
    return n;
}

void key_also_bound(const LauncherModel* m, int p, int button, int slot, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const char* text = slot_text(m, p, button, slot);
    std::string list;
    for (int b = 0; b < 24; ++b) {
        bool hit = false;
        for (int s = 0; s < 2; ++s)
            if (!(b == button && s == slot) && std::strcmp(slot_text(m, p, b, s), text) == 0) hit = true;
        if (!hit) continue;
        if (!list.empty()) list += ", ";
        list += controller_button_name(m, b);
    }
    if (list.size() > 159) list.resize(159);
    std::snprintf(out, size, "%s", list.c_str());
}

BindGrid fit_bind_grid(float available, const BindGridMetrics& g) {
    const int slots = std::max(g.slots, 1);
    const float fixed = g.label_width + g.cell_padding + g.slot_gap * static_cast<float>(slots - 1);
    BindGrid grid;
    for (const int columns : {3, 2, 1}) {
        const float room = (available / static_cast<float>(columns) - fixed) / static_cast<float>(slots);
        grid.columns = columns;
        grid.rows = (24 + columns - 1) / columns;
        grid.slot_width = std::max(std::min(room, g.widest), g.least);
        if (room >= g.least) break;
    }
    return grid;
}

int deadzone_slider_max(int stored) { return stored > 50 ? 100 : 50; }

int fast_forward_from_speed(const LauncherModel* m, double speed) {
    if (!m || !std::isfinite(speed) || m->fast_forward_fixed <= 0) return -1;
    const double scale = m->fast_forward_fixed;
    const double v = std::clamp(speed, m->fast_forward_min / scale, m->fast_forward_max / scale);
    return static_cast<int>(std::lround(scale * v));
}

namespace {

// The port's accessory pak: its kind and, for a Transfer Pak, the cartridge.
void pak_card(LauncherModel* m, const LauncherTheme& th, int p) {
    if (p >= launcher_model_pak_ports(m)) return;
    begin_child_grow("cfg_pak", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent2), "%s", launcher_i18n_text("CONTROLLER PAK"));
    pak_kind_picker(m, p, ImGui::GetContentRegionAvail().x);
    if (launcher_model_n64_pak_kind(m, p) == 1) {
        ImGui::Dummy(ImVec2(0, th.space_sm));
        pak_body_transfer(m, th, p);
    }
    end_child_grow();
}

// A keyboard player's mouse: its speed, axes and what each click presses.
void mouse_card(LauncherModel* m, const LauncherTheme& th, int p) {
    if (!m->mouse_section_offered || m->settings.input_source[p] != LAUNCHER_SRC_KEYBOARD) return;
    static const char* const kMouseRows[3] = {"Left click", "Right click", "Middle click"};
    begin_child_grow("cfg_mouse", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent), "%s", launcher_i18n_text("MOUSE"));
    // Labels in a column of their own, so the controls line up.
    auto label = [&](const char* text) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text(text));
        ImGui::SameLine(140);
    };
    label("Sensitivity");
    float sens = m->settings.mouse_sensitivity;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f")) launcher_model_set_mouse_sensitivity(m, sens);
    bool invert_x = m->settings.mouse_invert_x != 0, invert_y = m->settings.mouse_invert_y != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Invert X"), &invert_x)) launcher_model_toggle_mouse_invert_x(m);
    if (ImGui::Checkbox(launcher_i18n_text("Invert Y"), &invert_y)) launcher_model_toggle_mouse_invert_y(m);
    const int buttons = m->system_profile ? m->system_profile->button_count : 0;
    for (int row = 0; row < 3; ++row) {
        ImGui::PushID(row);
        label(kMouseRows[row]);
        const int bound = m->settings.mouse_buttons[row];
        const char* none = launcher_i18n_text("None");
        const char* preview = bound >= 0 && bound < buttons ? m->system_profile->buttons[bound].label : none;
        ImGui::SetNextItemWidth(200);
        if (ImGui::BeginCombo("##mbtn", preview)) {
            if (ImGui::Selectable(none, bound < 0 || bound >= buttons)) launcher_model_set_mouse_bind(m, row, -1);
            for (int b = 0; b < buttons; ++b) {
                ImGui::PushID(b);
                if (ImGui::Selectable(m->system_profile->buttons[b].label, b == bound)) launcher_model_set_mouse_bind(m, row, b);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
    end_child_grow();
}

// Player 1's motion sensor: its sensitivity, the pad it reads and a meter of
// what it sends.
void motion_card(LauncherModel* m, const LauncherTheme& th, int p) {
    if (p != 0 || !m->gyro_supported) return;
    begin_child_grow("cfg_motion", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent), "%s", launcher_i18n_text("MOTION"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text("Gyro sensitivity"));
    ImGui::SameLine(140);
    float sens = m->settings.gyro_sensitivity;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx")) launcher_model_set_gyro_sensitivity(m, sens);
    const LauncherPad* pad = nullptr;
    if (m->settings.input_source[0] == LAUNCHER_SRC_GAMEPAD) {
        for (int i = 0; i < g_pad_count && !pad; ++i) {
            const LauncherPad& c = g_pads[i];
            const bool same_id = m->player_pad_instance[0] != 0 && c.instance_id == static_cast<uint32_t>(m->player_pad_instance[0]);
            const bool same_guid = m->settings.gamepad_guid[0][0] &&
                                   std::strncmp(c.guid, m->settings.gamepad_guid[0], sizeof c.guid) == 0;
            if (same_id || same_guid) pad = &c;
        }
    }
    const bool gyro = pad && pad->gyro_valid;
    const float sensor = gyro ? pad->gyro_rate : 0.0f;
    const float output = gyro_output(sensor, m->settings.gyro_sensitivity);
    ImGui::Spacing();
    if (gyro) ImGui::TextUnformatted(pad->name);
    else ImGui::TextUnformatted(launcher_i18n_text(pad ? "Selected controller has no gyro sensor" : "No gyro controller detected"));
    const float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26.0f;
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##gyro_meter", ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 b(a.x + w, a.y + h);
    dl->AddRectFilled(a, b, theme_u32(th.control), th.radius);
    dl->AddRect(a, b, theme_u32(th.border), th.radius, 0, 1.0f);
    const float cx = a.x + w / 2;
    for (const float f : {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}) {
        const float x = cx + f * w;
        dl->AddLine(ImVec2(x, a.y + 7), ImVec2(x, b.y - 7), theme_u32(f == 0.0f ? th.text_muted : th.border),
                    f == 0.0f ? 2.0f : 1.0f);
    }
    const float x = cx + output / 1536.0f * (w / 2);
    if (output != 0.0f)
        dl->AddRectFilled(ImVec2(std::min(cx, x), a.y + 9), ImVec2(std::max(cx, x), b.y - 9), theme_u32(th.accent), 3.0f);
    dl->AddLine(ImVec2(x, a.y + 3), ImVec2(x, b.y - 3), theme_u32(gyro ? th.good : th.warn), 3.0f);
    ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, sensor);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                       launcher_i18n_text("A compatible controller motion sensor is used automatically. Mouse drag "
                                          "remains available as a fallback."));
    ImGui::PopTextWrapPos();
    end_child_grow();
}

// The mouse played as a light gun, when the host offers one.
void zapper_card(LauncherModel* m, const LauncherTheme& th) {
    if (!m->host || !m->host->zapper_offered) return;
    begin_child_grow("cfg_zapper", 0.0f, kFitted, true);
    ImGui::TextColored(theme_vec4(th.accent), "%s", launcher_i18n_text("ZAPPER (LIGHT GUN)"));
    ImGui::Spacing();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                       launcher_i18n_text("The mouse is the Zapper: move to aim, left-click to fire."));
    ImGui::Dummy(ImVec2(0, 4));
    bool mouse = m->zapper_mouse, crosshair = m->zapper_crosshair;
    if (ImGui::Checkbox(launcher_i18n_text("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
    if (ImGui::Checkbox(launcher_i18n_text("Show crosshair (hides the OS cursor)"), &crosshair))
        launcher_model_toggle_zapper_crosshair(m);
    end_child_grow();
}

}  // namespace

float gyro_output(float sensor, float sensitivity) {
    const float out = -128.0f * sensor * sensitivity;
    return out == out ? std::clamp(out, -1536.0f, 1536.0f) : 0.0f;
}

void draw_controller_config_view(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    const int p = std::clamp(m->current_player, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    source_card(m, th, p);
    pak_card(m, th, p);
    mouse_card(m, th, p);
    motion_card(m, th, p);
    draw_camera_card(m, th, p);
    // A "ps2" gamepad player binds in the game's own settings.
    if (m->bindings_hidden || (key_is(m, "ps2") && m->settings.input_source[p] == LAUNCHER_SRC_GAMEPAD)) return;
    if (key_is(m, "psx")) {
        begin_child_grow("cfg_binds", 0.0f, kFitted, true);
        if (pad_player(m, p)) gamepad_table(m, th, p);
        else keyboard_table(m, th, p);
        end_child_grow();
    } else {
        draw_family_binding_card(m, th, p);
    }
    zapper_card(m, th);
    shortcuts_card(m, th);
}

void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (m && theme) draw_controller_config_view(m, *theme);
}
