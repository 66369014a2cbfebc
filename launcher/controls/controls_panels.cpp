// Hotkeys, assist and input panels, and the pad-input labels they share.
#include "launcher/controls/controls_panels.h"

#include "launcher/model/assets.h"
#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/model/gate.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kHotkeyCount = 21;

const char* assist_name(const LauncherModel* m, int i) {
    if (!m->host || !m->host->assist_labels) return nullptr;
    return m->host->assist_labels[i];
}

bool has_assists(const LauncherModel* m) { return m->assist_count > 0 && m->host && m->host->assist_labels; }

bool assist_captured(const LauncherModel* m, int i, bool pad) {
    const LauncherBindCapture& c = m->capture;
    return c.capture_active && c.assist_capture_active && c.capture_button == i && c.capture_from_pad == pad;
}

// A button in the accent colour while its binding is being captured.
bool capture_button(const char* label, const char* id, bool capturing, const ImVec2& size,
                    const LauncherTheme& th) {
    if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent));
    char full[160];
    std::snprintf(full, sizeof full, "%s##%s", label, id);
    const bool clicked = ImGui::Button(full, size);
    if (capturing) ImGui::PopStyleColor();
    return clicked;
}

void listening_line(const LauncherModel* m, const LauncherTheme& th) {
    if (m->capture.capture_active && m->capture.assist_capture_active)
        ImGui::TextColored(theme_vec4(th.warn), "Listening... (Esc cancels, Backspace unbinds)");
}

}  // namespace

const char* settings_pad_button_label(int b) {
    const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
    if (!n || !n[0]) return "button";
    static const char* const kSwap[][2] = {{"back", "select"},       {"leftstick", "l3"}, {"rightstick", "r3"},
                                           {"leftshoulder", "l1"},    {"rightshoulder", "r1"}};
    for (const auto& s : kSwap)
        if (std::strcmp(n, s[0]) == 0) return s[1];
    return n;
}

void settings_pad_label(int code, char* out, size_t size) {
    if (!out || size == 0) return;
    char buf[96];
    if (code >= 1 && code <= 99) {
        std::snprintf(buf, sizeof buf, "%s", settings_pad_button_label(code - 1));
    } else if (code >= 100 && code <= 999) {
        const char* a = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>((code - 100) / 2));
        std::snprintf(buf, sizeof buf, "%s%s", a && a[0] ? a : "axis", (code & 1) ? "+" : "-");
    } else if (code >= 1000) {
        const uint32_t mask = static_cast<uint32_t>(code - 1000);
        buf[0] = '\0';
        size_t len = 0;
        for (int bit = 0; bit < 32; ++bit) {
            if (!(mask & (1u << bit))) continue;
            const int n = std::snprintf(buf + len, sizeof buf - len, "%s%s", len ? " + " : "",
                                        settings_pad_button_label(bit));
            if (n < 0) break;
            len = std::min(sizeof buf - 1, len + static_cast<size_t>(n));
        }
        if (len == 0) std::snprintf(buf, sizeof buf, "(unbound)");
    } else {
        std::snprintf(buf, sizeof buf, "(unbound)");
    }
    std::snprintf(out, size, "%s", buf);
}

std::string assist_key_text(int32_t code) {
    const char* n = code >= 1 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : nullptr;
    return n && n[0] ? n : "(unbound)";
}

void assist_pad_cell_text(const LauncherModel* m, int code, char* out, size_t size) {
    char label[96];
    settings_pad_label(code, label, sizeof label);
    if (launcher_rules::psx(m) && code >= 1 && code <= 999) std::snprintf(out, size, "select + %s", label);
    else std::snprintf(out, size, "%s", label);
}

bool assist_pad_column_available(const LauncherModel* m) {
    if (!m || !m->system_profile || !launcher_rules::psx(m)) return true;
    if (m->settings.input_source[0] != LAUNCHER_SRC_GAMEPAD) return false;
    const int32_t instance = m->player_pad_instance[0];
    const char* guid = m->settings.gamepad_guid[0];
    for (int i = 0; i < g_pad_count; ++i) {
        if (instance != 0 && static_cast<int64_t>(g_pads[i].instance_id) == instance) return true;
        if (guid[0] && std::strncmp(g_pads[i].guid, guid, sizeof g_pads[i].guid) == 0) return true;
    }
    return false;
}

void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme& th) {
    if (!m || !launcher_rules::psx(m)) return;
    for (int i = 0; i < m->assist_count; ++i) {
        const int code = m->settings.assist_pads[i];
        if (code >= 1 && code <= 999) {
            ImGui::TextColored(theme_vec4(th.text_muted),
                               "Single-button shortcuts fire with Select held; capture two buttons together for a "
                               "chord without Select.");
            return;
        }
    }
}

void draw_assist_binding_editor(LauncherModel* m, const LauncherTheme& th, const char* table_id) {
    if (!m || !has_assists(m)) return;
    const bool global = m->assists_global;
    // Shortcuts kept as pad-button masks have no keyboard side.
    const bool keys = !m->assists_pad_mask;
    ImGui::TextColored(theme_vec4(th.accent2), "%s",
                       global ? "ASSIST CONTROLS" : !keys ? "CONTROLLER SHORTCUTS" : "HOST SHORTCUTS");
    const char* about = m->host ? m->host->assist_disclosure : nullptr;
    ImGui::TextColored(theme_vec4(th.text_muted), "%s",
                       global                       ? "Global controls; they only operate while Assist Tools is enabled."
                       : !keys && about && about[0] ? about
                                                    : "Press a controller button or chord.");
    const bool pad_column = assist_pad_column_available(m);
    const int columns = 1 + (keys ? 1 : 0) + (pad_column ? 1 : 0);
    if (ImGui::BeginTable(table_id, columns, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthFixed, 150);
        if (keys) ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthFixed, 180);
        if (pad_column) ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthFixed, 180);
        ImGui::TableHeadersRow();
        for (int i = 0; i < m->assist_count; ++i) {
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const char* name = assist_name(m, i);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(name ? name : "");
            if (keys) {
                ImGui::TableNextColumn();
                const bool key_cap = assist_captured(m, i, false);
                const std::string key = key_cap ? "[ press a key... ]" : assist_key_text(m->settings.assist_keys[i]);
                if (capture_button(key.c_str(), "k", key_cap, ImVec2(170, 0), th))
                    launcher_model_begin_assist_capture(m, i, 0);
            }
            if (pad_column) {
                ImGui::TableNextColumn();
                const bool pad_cap = assist_captured(m, i, true);
                char text[128];
                if (pad_cap) std::snprintf(text, sizeof text, "[ press a button... ]");
                else assist_pad_cell_text(m, m->settings.assist_pads[i], text, sizeof text);
                if (capture_button(text, "p", pad_cap, ImVec2(170, 0), th)) launcher_model_begin_assist_capture(m, i, 1);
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
    if (ImGui::Button(global ? "Reset Assist Controls" : "Reset Host Shortcuts")) {
        launcher_model_reset_assist_bindings(m);
        // The keys live in config.ini as well; the defaults go back there.
        if (keys)
            for (int i = 0; i < m->assist_count; ++i) launcher_binds_set_assist_key(m, i, m->settings.assist_keys[i]);
    }
    listening_line(m, th);
}

void draw_assist_tools(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    begin_child_grow("assist_tools_page", 0.0f, 100000.0f, true);
    eyebrow_tracked("ASSIST TOOLS / CHEATS");
    ImGui::Checkbox("Enable Assist Tools / Cheats", &m->assist_tools_enabled);
    ImGui::Dummy(ImVec2(0, 6));
    const char* d = m->host ? m->host->assist_disclosure : nullptr;
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::TextWrapped("%s", d && d[0] ? d
                                       : "This optional host mode enables game-specific convenience features. The "
                                         "game window should disclose when it is active.");
    ImGui::PopStyleColor();
    const int scale = m->fast_forward_fixed;
    if (scale < 2 && m->fast_forward_min < m->fast_forward_max) {
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::TextColored(theme_vec4(th.accent2), "FAST-FORWARD SPEED");
        ImGui::TextColored(theme_vec4(th.text_muted), "Target emulation speed while Fast-forward is held or latched.");
        ImGui::SetNextItemWidth(360);
        ImGui::SliderInt("##assist_fast_forward_speed", &m->settings.fast_forward_speed, m->fast_forward_min,
                         m->fast_forward_max, "%dx");
    }
    if (m->host && m->host->bindings_in_settings) {
        ImGui::Dummy(ImVec2(0, 8));
        if (has_assists(m)) draw_assist_binding_editor(m, th, "assist_binds");
    }
    end_child_grow();
}

uint32_t launcher_offered_hotkeys(const LauncherModel* m) {
    uint32_t mask = m && m->system_profile ? m->system_profile->hotkey_mask : kLauncherDefaultHotkeyMask;
    if (m && m->host) {
        if (m->host->solar_offered) mask |= 0x7u << 11;
        if (m->host->open_launcher_hotkey) mask |= 1u << 16;
        if (m->host->screenshot_hotkey) mask |= 1u << 20;
    }
    return mask & ((1u << kHotkeyCount) - 1);
}

int hotkey_columns(float width) { return std::clamp(static_cast<int>(width / 280.0f), 1, 3); }

int hotkey_duplicate_of(const LauncherModel* m, int index, uint32_t offered) {
    if (!m || index < 0 || index >= kHotkeyCount) return -1;
    const char* mine = m->labels.hotkey[index];
    if (!mine[0] || std::strcmp(mine, "(unbound)") == 0) return -1;
    for (int j = 0; j < kHotkeyCount; ++j) {
        if (j == index || !(offered & (1u << j))) continue;
        if (std::strcmp(m->labels.hotkey[j], mine) == 0) return j;
    }
    return -1;
}

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    const LauncherTheme& th = *theme;
    begin_child_grow("hotkeys", 0.0f, 100000.0f, true);
    eyebrow_tracked("HOTKEYS");
    const uint32_t offered = launcher_offered_hotkeys(m);
    const int cols = hotkey_columns(ImGui::GetContentRegionAvail().x);
    float label_w = 0.0f;
    for (int i = 0; i < kHotkeyCount; ++i)
        if (offered & (1u << i)) label_w = std::max(label_w, ImGui::CalcTextSize(launcher_hotkey_name(i)).x);
    label_w += 16.0f;
    if (ImGui::BeginTable("hk", cols * 2, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < cols; ++c) {
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, label_w);
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, 130);
        }
        for (int i = 0; i < kHotkeyCount; ++i) {
            if (!(offered & (1u << i))) continue;
            ImGui::PushID(i);
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_hotkey_name(i));
            ImGui::TableNextColumn();
            const bool cap = m->capture.hotkey_capture_active && m->capture.hotkey_capture_index == i;
            const char* label = m->labels.hotkey[i][0] ? m->labels.hotkey[i] : "(unbound)";
            const int dup = cap ? -1 : hotkey_duplicate_of(m, i, offered);
            if (dup >= 0) ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.warn));
            if (capture_button(cap ? "[ press... ]" : label, "hk", cap, ImVec2(130, 0), th))
                launcher_model_begin_hk_capture(m, i);
            if (dup >= 0) {
                ImGui::PopStyleColor();
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Also assigned to %s", launcher_hotkey_name(dup));
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    end_child_grow();
}

bool avail_input(const LauncherModel* m) {
    return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
           launcher_model_virtual_stylus_available(m);
}

void draw_input_controls(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    eyebrow_tracked("INPUT");
    bool first = true;
    auto toggle = [&](bool shown, const char* label, bool on, void (*flip)(LauncherModel*), const char* tip) {
        if (!shown) return;
        if (!first) ImGui::Dummy(ImVec2(0, th.space_sm));
        first = false;
        bool v = on;
        if (ImGui::Checkbox(label, &v) && v != on) flip(m);
        if (tip && item_hovered_delayed(false)) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(320);
            ImGui::TextUnformatted(tip);
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    };
    toggle(launcher_model_multitap_available(m), "Multitap", launcher_model_multitap_enabled(m) != 0,
           launcher_model_toggle_multitap,
           "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. "
           "Netplay lobbies with 3 or more players always use multitap.");
    toggle(launcher_model_multitap_analog_available(m), "Multitap analog (hack)",
           launcher_model_multitap_analog_enabled(m) != 0, launcher_model_toggle_multitap_analog,
           "Allow DualShock sticks on multitap tap seats (not faithful \u2014 many titles expect digital taps). "
           "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
    toggle(launcher_model_virtual_stylus_available(m), "Virtual Stylus", launcher_model_virtual_stylus_enabled(m) != 0,
           launcher_model_toggle_virtual_stylus, nullptr);
}

void panel_input_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    begin_child_grow("input", 0.0f, 100000.0f, true);
    draw_input_controls(m, *theme);
    end_child_grow();
}

bool avail_identity(const LauncherModel* m) { return m && m->identity_offered; }

void panel_identity_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    eyebrow_tracked(launcher_i18n_text("ONLINE"));
    ImGui::TextColored(theme_vec4(theme->text_muted), "%s", launcher_i18n_text("Player name"));
    char name[sizeof m->settings.nickname];
    std::snprintf(name, sizeof name, "%s", m->settings.nickname);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (ImGui::InputTextWithHint("##identity_name", launcher_i18n_text("console default"), name, sizeof name))
        launcher_model_set_nickname(m, name);
    if (item_hovered_delayed(false)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(320);
        ImGui::TextUnformatted(
            launcher_i18n_text("The name other players see online (the console nickname). Leave empty for the default."));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    const char* note = m->host ? m->host->identity_note : nullptr;
    if (note && note[0]) ImGui::TextColored(theme_vec4(theme->text_muted), "%s", note);
}

bool avail_solar(const LauncherModel* m) { return m && m->host && m->host->solar_offered; }

namespace {

// One editable text row of the solar panel: the value (or its placeholder),
// "Edit", then a field with "Save" and "Cancel". suffix keeps the ids apart.
void solar_text_row(LauncherModel* m, const LauncherTheme& th, const char* label, const char* value,
                    const char* unset, bool unset_muted, const char* suffix, char* buf, size_t size, float min_w,
                    bool& editing, void (*store)(LauncherModel*, const char*)) {
    ImGui::PushID(suffix);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", label);
    ImGui::SameLine(120);
    if (!editing) {
        if (value[0]) ImGui::TextUnformatted(value);
        else ImGui::TextColored(theme_vec4(unset_muted ? th.text_muted : th.text), "%s", unset);
        ImGui::SameLine();
        if (ImGui::Button("Edit", ImVec2(78, 28))) {
            std::snprintf(buf, size, "%s", value);
            editing = true;
        }
    } else {
        ImGui::SetNextItemWidth(std::max(min_w, ImGui::CalcTextSize("M").x * static_cast<float>(size)));
        const bool enter =
            ImGui::InputText("##field", buf, size, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        ImGui::SameLine();
        if (ImGui::Button("Save") || enter) {
            store(m, buf);
            editing = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) editing = false;
    }
    ImGui::PopID();
}

}  // namespace

void panel_solar_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme || !avail_solar(m)) return;
    const LauncherTheme& th = *theme;
    static bool s_zip_edit = false, s_cc_edit = false;
    static char s_zip[16], s_cc[8];
    begin_child_grow("solar", 0.0f, 100000.0f, true);
    eyebrow_tracked("SOLAR SENSOR");
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "Light source");
    const bool fixed = m->settings.solar_source != 0;
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 96 * 2 -
                                                         ImGui::GetStyle().ItemSpacing.x));
    if (ImGui::Button(fixed ? "Live" : "Live \u2713", ImVec2(96, 28))) launcher_model_set_solar_source(m, 0);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Read the current sunlight where you are.");
    ImGui::SameLine();
    if (ImGui::Button(fixed ? "Fixed \u2713" : "Fixed", ImVec2(96, 28))) launcher_model_set_solar_source(m, 1);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Hold a chosen level. Makes no network request.");
    if (fixed) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(theme_vec4(th.text_muted), "Level");
        ImGui::SameLine(120);
        int level = m->settings.solar_level;
        ImGui::SetNextItemWidth(200);
        if (ImGui::SliderInt("##solarlevel", &level, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, level);
    } else {
        solar_text_row(m, th, "Postal code", m->settings.solar_zip, "(not set \u2014 sensor stays dark)", true, "zip",
                       s_zip, sizeof s_zip, 80, s_zip_edit, launcher_model_set_solar_zip);
        solar_text_row(m, th, "Country", m->settings.solar_country, "us", false, "cc", s_cc, sizeof s_cc, 60,
                       s_cc_edit, launcher_model_set_solar_country);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(theme_vec4(th.text_muted), "Full sun");
        ImGui::SameLine(120);
        int full = m->settings.solar_full_sun > 0 ? m->settings.solar_full_sun : 900;
        ImGui::SetNextItemWidth(200);
        if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\u00b2")) launcher_model_set_solar_full_sun(m, full);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
    }
    end_child_grow();
}
