// The simple home's Controls page.
#include "launcher/controls/simple_home_controls.h"

#include "launcher/ui/simple_home.h"

#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/player_cards.h"
#include "launcher/controls/psx_binds.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace simple_home {

const PadSource kSources[25] = {
    {"a", 0, -1, 0, "A", "B"},
    {"b", 1, -1, 0, "B", "A"},
    {"x", 2, -1, 0, "X", "Y"},
    {"y", 3, -1, 0, "Y", "X"},
    {"back", 4, -1, 0, "View (Back)", "- (Minus)"},
    {"guide", 5, -1, 0, "Xbox button", "Home"},
    {"start", 6, -1, 0, "Menu (Start)", "+ (Plus)"},
    {"leftstick", 7, -1, 0, "Left stick click", "Left stick click"},
    {"rightstick", 8, -1, 0, "Right stick click", "Right stick click"},
    {"leftshoulder", 9, -1, 0, "LB", "L"},
    {"rightshoulder", 10, -1, 0, "RB", "R"},
    {"dpup", 11, -1, 0, "D-pad up", "D-pad up"},
    {"dpdown", 12, -1, 0, "D-pad down", "D-pad down"},
    {"dpleft", 13, -1, 0, "D-pad left", "D-pad left"},
    {"dpright", 14, -1, 0, "D-pad right", "D-pad right"},
    {"lefttrigger", -1, 4, 1, "LT", "ZL"},
    {"righttrigger", -1, 5, 1, "RT", "ZR"},
    {"leftx-", -1, 0, -1, "Left stick", "Left stick"},
    {"leftx+", -1, 0, 1, "Left stick", "Left stick"},
    {"lefty-", -1, 1, -1, "Left stick", "Left stick"},
    {"lefty+", -1, 1, 1, "Left stick", "Left stick"},
    {"rightx-", -1, 2, -1, "Right stick", "Right stick"},
    {"rightx+", -1, 2, 1, "Right stick", "Right stick"},
    {"righty-", -1, 3, -1, "Right stick", "Right stick"},
    {"righty+", -1, 3, 1, "Right stick", "Right stick"},
};

namespace {

constexpr int kButtons = 16;
constexpr double kTestSeconds = 8.0;
const char* const kNames[kButtons] = {"Up", "Down", "Left", "Right", "Triangle", "Circle", "Cross", "Square",
                                      "L1", "L2",   "R1",   "R2",    "L3",       "R3",     "Start", "Select"};
const int kRows[] = {-1, 6, 5, 7, 4, 8, 10, 9, 11, 14, 15};
constexpr int kCross = 6;

bool counts(const char* t) {
    return t && t[0] && std::strcmp(t, "-") != 0 && std::strcmp(t, "(unbound)") != 0 && std::strcmp(t, "None") != 0;
}

bool same_guid(const char* a, const char* b) { return a[0] && std::strncmp(a, b, 40) == 0; }

bool has_cross_key(const LauncherModel* m, int player) {
    (void)m;
    return rui_psx_binds_get_slot(launcher_binds_keybinds_path(), player, kCross, 0) > 0;
}

const RecompLauncherCSimpleHome* desc(const LauncherModel* m) { return m ? m->simple_home : nullptr; }

const char* in_game_text(const LauncherModel* m, int button) {
    const RecompLauncherCSimpleHome* d = desc(m);
    if (!d || !d->actions || button < 0 || button >= d->action_count) return nullptr;
    return d->actions[button];
}

// A lit or unlit chip with the button's name, the face buttons with their symbol.
void chip(const LauncherTheme& th, const char* name, int button, bool lit) {
    const float h = ImGui::GetTextLineHeight() + 6.0f;
    const bool face = button >= 4 && button <= 7;
    const ImVec2 ts = ImGui::CalcTextSize(name);
    const float w = ts.x + 14.0f + (face ? h : 0.0f);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 b(a.x + w, a.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (lit) {
        dl->AddRectFilled(a, b, theme_u32(th.accent), 5.0f);
        dl->AddRect(a, b, theme_u32(th.focus_ring), 5.0f, 0, 2.0f);
    } else {
        dl->AddRectFilled(a, b, theme_u32(th.control), 5.0f);
        dl->AddRect(a, b, theme_u32(th.border), 5.0f, 0, 1.0f);
    }
    float x = a.x + 7.0f;
    if (face) {
        const ImVec2 c(a.x + h / 2 + 3.0f, a.y + h / 2);
        const float r = 0.28f * h;
        const float t = 1.8f;
        switch (button) {
        case 4:
            dl->AddTriangle(ImVec2(c.x, c.y - r), ImVec2(c.x + r, c.y + r * 0.8f), ImVec2(c.x - r, c.y + r * 0.8f),
                            IM_COL32(0x40, 0xE2, 0xA0, 255), t);
            break;
        case 5: dl->AddCircle(c, r, IM_COL32(0xFF, 0x66, 0x66, 255), 0, t); break;
        case 6:
            dl->AddLine(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), IM_COL32(0x7C, 0xB2, 0xE8, 255), t);
            dl->AddLine(ImVec2(c.x - r, c.y + r), ImVec2(c.x + r, c.y - r), IM_COL32(0x7C, 0xB2, 0xE8, 255), t);
            break;
        default: dl->AddRect(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), IM_COL32(0xFF, 0x69, 0xF8, 255), 0, 0, t);
        }
        x += h;
    }
    dl->AddText(ImVec2(x, a.y + 3.0f), theme_u32(lit ? th.accent_text : th.text), name);
    ImGui::Dummy(ImVec2(w, h));
}

std::string lower(const char* s, size_t n) {
    std::string out(s, n);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string pad_column(int button, bool xbox) {
    if (button < 0) return "D-pad or left stick";
    std::string out;
    std::vector<const char*> seen;
    for (const PadSource* s : sources_of("", button)) {
        const char* label = xbox ? s->xbox : s->nintendo;
        if (std::find_if(seen.begin(), seen.end(), [&](const char* t) { return std::strcmp(t, label) == 0; }) !=
            seen.end())
            continue;
        seen.push_back(label);
        if (!out.empty()) out += " / ";
        out += label;
    }
    return out;
}

void scan(const LauncherModel* m, bool marked[kButtons], bool pad_marked[LAUNCHER_MAX_PADS][kButtons]) {
    std::string source;
    bool any = false;
    const int players = std::min(launcher_model_visible_player_count(m), 8);
    const char* path = launcher_binds_keybinds_path();
    for (int b = 0; b < kButtons; ++b) {
        for (int i = 0; i < g_pad_count && i < LAUNCHER_MAX_PADS; ++i) {
            bool down = pad_button_down(g_pads[i], b);
            if (!down && b < 4) down = pad_button_down(g_pads[i], b + 16);
            if (!down) continue;
            marked[b] = pad_marked[i][b] = any = true;
            source = g_pads[i].name;
        }
        for (int p = 0; p < players; ++p) {
            bool down = false;
            for (int slot = 0; slot < 2 && !down; ++slot) {
                const int32_t k = rui_psx_binds_get_slot(path, p, b, slot);
                down = k >= 1 && k <= 511 && g.key_state[k];
            }
            if (!down) continue;
            marked[b] = any = true;
            char text[48];
            std::snprintf(text, sizeof text, "Keyboard (Player %d keys)", p + 1);
            source = text;
        }
    }
    if (any) {
        g.key_test_last_input = ImGui::GetTime();
        g.key_test_last_source = source;
    }
}

void test_bar(LauncherModel* m, const LauncherTheme& th) {
    State& c = g;
    if (c.key_test_active) {
        const float w = ImGui::GetContentRegionAvail().x;
        const ImVec2 a = ImGui::GetCursorScreenPos();
        const ImVec2 b(a.x + w, a.y + 34);
        DudColor fill = th.accent;
        fill.a *= 0.18f;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(a, b, theme_u32(fill), 6.0f);
        dl->AddRect(a, b, theme_u32(th.accent), 6.0f, 0, 1.0f);
        const double left = std::max(0.0, std::floor(kTestSeconds - (ImGui::GetTime() - c.key_test_last_input) + 0.999));
        char text[160];
        std::snprintf(text, sizeof text,
                      "TESTING: press keys and buttons (menu keys are off). Ends after %d s without input, or Esc.",
                      static_cast<int>(left));
        dl->AddText(ImVec2(a.x + 10, a.y + (34 - ImGui::GetTextLineHeight()) / 2), theme_u32(th.text), text);
        if (g_text_dump_on) ImGui::LogText("%s\n", text);
        ImGui::SetCursorScreenPos(ImVec2(b.x - 92 - 3, a.y + 3));
        if (ImGui::Button("Stop test", ImVec2(92, 28))) c.key_test_active = false;
        ImGui::SetCursorScreenPos(ImVec2(a.x, b.y + ImGui::GetStyle().ItemSpacing.y));
        ImGui::TextColored(theme_vec4(th.text_muted), "%s %s", "Last input from:",
                           c.key_test_last_source.empty() ? "-" : c.key_test_last_source.c_str());
        return;
    }
    if (ImGui::Button("Test my controls", ImVec2(170, 34))) {
        c.key_test_active = true;
        c.key_test_last_source.clear();
        c.key_test_last_input = ImGui::GetTime();
    }
    ImGui::SameLine();
    if (ImGui::Button("Change bindings...", ImVec2(170, 34))) {
        c.controls_return = true;
        launcher_model_open_config(m, 0);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "Controller buttons light up below at any time.");
}

void pads_card(LauncherModel* m, const LauncherTheme& th, bool pad_marked[LAUNCHER_MAX_PADS][kButtons]) {
    if (!card_begin("controls_pads", th, 0.0f)) return;
    eyebrow_tracked("CONTROLLERS FOUND");
    const int players = std::min(launcher_model_visible_player_count(m), 8);
    if (g_pad_count == 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
        ImGui::TextWrapped("No controller found. Plug one in or switch it on: it appears here by itself, without "
                           "restarting. The keyboard always works.");
        ImGui::PopStyleColor();
    }
    for (int i = 0; i < g_pad_count && i < 8; ++i) {
        const LauncherPad& pad = g_pads[i];
        ImGui::PushID(i);
        const int owner = pad_owner(m, pad);
        draw_dot(true, th.good, th.text_muted);
        ImGui::TextUnformatted(pad.name);
        ImGui::SameLine();
        const int style = launcher_input_gamepad_label_style(pad.instance_id);
        const char* labels = style == 1   ? (launcher_model_standalone(m) ? "Cross / Circle labels" : "PlayStation labels")
                             : style == 2 ? "Switch labels"
                                          : "Xbox-style labels";
        ImGui::TextColored(theme_vec4(th.text_muted), "(%s)", labels);
        ImGui::SameLine();
        if (owner < 0) ImGui::TextColored(theme_vec4(th.warn), "not used by any player yet");
        else ImGui::TextColored(theme_vec4(th.good), "%s %d", "drives Player", owner + 1);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(theme_vec4(th.text_muted), "Use for:");
        for (int p = 0; p < players; ++p) {
            ImGui::SameLine();
            char label[24];
            std::snprintf(label, sizeof label, "%s %d", "Player", p + 1);
            if (p == owner) ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent_dim));
            const bool clicked = ImGui::Button(label, ImVec2(84, 28));
            if (p == owner) ImGui::PopStyleColor();
            if (clicked && p != owner) give_pad(m, pad, p);
        }
        ImGui::SameLine(0, 14);
        bool any = false;
        for (int b = 0; b < kButtons; ++b) {
            if (!pad_marked[i][b]) continue;
            if (any) ImGui::SameLine(0, 4);
            chip(th, kNames[b], b, true);
            any = true;
        }
        if (!any) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(theme_vec4(th.text_muted), "press a button...");
        }
        ImGui::PopID();
    }
    card_end();
}

void table_card(LauncherModel* m, const LauncherTheme& th, const bool marked[kButtons]) {
    if (!card_begin("controls_table", th, 0.0f)) return;
    eyebrow_tracked("BUTTONS");
    const int players = launcher_model_visible_player_count(m);
    const RecompLauncherCSimpleHome* d = desc(m);
    const bool game_column = d && d->actions && d->action_count > 0;
    if (ImGui::BeginTable("btns", 6, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn(buttons_column_name(m), ImGuiTableColumnFlags_WidthFixed, 104);
        ImGui::TableSetupColumn("Xbox pad", ImGuiTableColumnFlags_WidthFixed, 88);
        ImGui::TableSetupColumn("Switch pad", ImGuiTableColumnFlags_WidthFixed, 88);
        ImGui::TableSetupColumn("Keys, player 1", ImGuiTableColumnFlags_WidthFixed, 166);
        ImGui::TableSetupColumn("Keys, player 2", ImGuiTableColumnFlags_WidthFixed, 118);
        ImGui::TableSetupColumn(game_column ? "In the game" : "", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableHeadersRow();
        for (int b : kRows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const bool lit = b < 0 ? (marked[0] || marked[1] || marked[2] || marked[3]) : marked[b];
            chip(th, b < 0 ? "D-pad" : kNames[b], b, lit);
            for (bool xbox : {true, false}) {
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", pad_column(b, xbox).c_str());
            }
            for (int p = 0; p < 2; ++p) {
                ImGui::TableNextColumn();
                const std::string keys = p < players ? key_cell_text(m, p, b) : "-";
                if (keys == "-") ImGui::TextColored(theme_vec4(th.text_muted), "-");
                else ImGui::TextWrapped("%s", keys.c_str());
            }
            ImGui::TableNextColumn();
            const char* t = in_game_text(m, b < 0 ? 0 : b);
            if (t) ImGui::TextWrapped("%s", t);
        }
        ImGui::EndTable();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::TextWrapped("Controllers are mapped by POSITION, not by the letter printed on the button: the bottom face "
                       "button is always Cross. A Switch pad has A/B and X/Y in swapped places compared with an Xbox "
                       "pad, so Cross is A on Xbox and B on Switch. %s",
                       launcher_model_standalone(m) ? "A pad that has the four symbols printed on it matches them as "
                                                      "they are."
                                                    : "A PlayStation pad matches its own symbols.");
    ImGui::PopStyleColor();
    card_end();
}

void seats_card(LauncherModel* m, const LauncherTheme& th) {
    if (!card_begin("controls_seats", th, 0.0f)) return;
    eyebrow_tracked("PLAYERS");
    const int players = std::min(launcher_model_visible_player_count(m), 8);
    for (int p = 0; p < players; ++p) {
        ImGui::PushID(p);
        ImGui::AlignTextToFramePadding();
        ImGui::Text("%s %d", "Player", p + 1);
        ImGui::SameLine(90);
        const int kind = m->settings.input_source[p];
        const char* preview = kind == LAUNCHER_SRC_NONE       ? "Off"
                              : kind == LAUNCHER_SRC_KEYBOARD ? "Keyboard"
                              : m->pad_name[p][0]             ? m->pad_name[p]
                                                              : "Controller";
        ImGui::SetNextItemWidth(250);
        ImGui::BeginDisabled(m->players_fixed);
        // A pad's name comes from the device: shown whole.
        combo_whole("##src", preview, [&] { draw_source_selectables(m, p); });
        ImGui::EndDisabled();
        ImGui::SameLine();
        bool connected = false;
        for (int i = 0; i < g_pad_count; ++i) connected = connected || pad_owner(m, g_pads[i]) == p;
        bool warn = false;
        const char* status = seat_status(kind, connected, has_cross_key(m, p), &warn);
        if (kind == LAUNCHER_SRC_NONE) warn = p == 0;
        else if (kind > LAUNCHER_SRC_KEYBOARD && !connected) warn = kind == LAUNCHER_SRC_GAMEPAD;
        ImGui::TextColored(theme_vec4(warn ? th.warn : th.text_muted), "%s", status);
        ImGui::PopID();
    }
    card_end();
}

}  // namespace

const char* buttons_column_name(const LauncherModel* m) {
    const RecompLauncherCSimpleHome* d = m ? m->simple_home : nullptr;
    return d && d->game_button_label && d->game_button_label[0] ? d->game_button_label : "PlayStation";
}

std::vector<const PadSource*> sources_of(const char* guid, int button) {
    std::vector<const PadSource*> out;
    char text[96] = {};
    rui_psx_pad_binds_label(launcher_binds_input_ini_path(), guid ? guid : "", button, text, sizeof text);
    const char* s = text;
    while (*s) {
        while (*s == ' ' || *s == ',') ++s;
        const char* e = s;
        while (*e && *e != ' ' && *e != ',') ++e;
        if (e > s) {
            const std::string token = lower(s, static_cast<size_t>(e - s));
            for (const PadSource& src : kSources)
                if (token == src.token) out.push_back(&src);
        }
        s = e;
    }
    return out;
}

bool pad_button_down(const LauncherPad& pad, int button) {
    for (const PadSource* s : sources_of(pad.guid, button)) {
        if (s->button >= 0) {
            if (launcher_input_gamepad_button_mask(pad.instance_id) & (1u << s->button)) return true;
        } else {
            const int v = launcher_input_gamepad_axis(pad.instance_id, s->axis);
            if ((s->direction > 0 && v > 16000) || (s->direction < 0 && v < -16000)) return true;
        }
    }
    return false;
}

int pad_owner(const LauncherModel* m, const LauncherPad& pad) {
    const int players = std::min(launcher_model_visible_player_count(m), 8);
    for (int p = 0; p < players; ++p) {
        if (m->settings.input_source[p] != LAUNCHER_SRC_GAMEPAD) continue;
        if (m->player_pad_instance[p] != 0) {
            if (static_cast<int64_t>(m->player_pad_instance[p]) == static_cast<int64_t>(pad.instance_id)) return p;
        } else if (same_guid(m->settings.gamepad_guid[p], pad.guid)) {
            return p;
        }
    }
    return -1;
}

void give_pad(LauncherModel* m, const LauncherPad& pad, int player) {
    // A host that fixes each player's device lets no pad change hands.
    if (m->players_fixed) return;
    const int owner = pad_owner(m, pad);
    if (owner == player) return;
    if (owner >= 0)
        launcher_model_set_source(m, owner, has_cross_key(m, owner) ? LAUNCHER_SRC_KEYBOARD : LAUNCHER_SRC_NONE, 0,
                                  nullptr, nullptr);
    launcher_model_set_source(m, player, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pad.instance_id), pad.name, pad.guid);
    launcher_binds_refresh(m);
}

std::string key_cell_text(const LauncherModel* m, int p, int button) {
    auto text = [&](int b, int slot) { return slot == 0 ? m->labels.key[p][b] : m->labels.alt_key[p][b]; };
    std::string out;
    auto join = [&](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += " or ";
        out += part;
    };
    if (button < 0) {
        for (int slot = 0; slot < 2; ++slot) {
            const char* k[4] = {text(0, slot), text(1, slot), text(2, slot), text(3, slot)};
            if (!counts(k[0]) || !counts(k[1]) || !counts(k[2]) || !counts(k[3])) continue;
            if (!std::strcmp(k[0], "Up") && !std::strcmp(k[1], "Down") && !std::strcmp(k[2], "Left") &&
                !std::strcmp(k[3], "Right")) {
                join("Arrow keys");
                continue;
            }
            bool keypad = true;
            for (const char* t : k) keypad = keypad && std::strncmp(t, "Keypad ", 7) == 0;
            std::string group = keypad ? "Keypad" : "";
            for (const char* t : k) {
                if (!group.empty()) group += ' ';
                group += keypad ? t + 7 : t;
            }
            join(group);
        }
    } else {
        for (int slot = 0; slot < 2; ++slot)
            if (counts(text(button, slot))) join(text(button, slot));
    }
    return out.empty() ? "-" : out;
}

const char* seat_status(int kind, bool connected, bool has_keys, bool* warn) {
    bool w = false;
    const char* t;
    if (kind == LAUNCHER_SRC_NONE) {
        t = "off: choose a device to let this player join";
    } else if (kind == LAUNCHER_SRC_KEYBOARD) {
        t = has_keys ? "keyboard keys as listed above" : "no keys set for this player: use Change bindings";
        w = !has_keys;
    } else if (connected) {
        t = has_keys ? "controller, and this player's keys also work" : "controller";
    } else {
        t = has_keys ? "controller not connected now; this player's keys work" : "controller not connected now";
        w = kind == LAUNCHER_SRC_GAMEPAD;
    }
    if (warn) *warn = w;
    return t;
}

bool controls_take_key_event(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const int sc = e.key.keysym.scancode;
    if (sc > 0 && sc < 512) g.key_state[sc] = e.type == SDL_KEYDOWN;
    if (!g.key_test_active) return false;
    if (e.type == SDL_KEYDOWN && sc == SDL_SCANCODE_ESCAPE) g.key_test_active = false;
    return true;
}

void draw_controls(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    State& c = g;
    if (c.last_view != 11) launcher_binds_refresh(m);
    c.last_view = 11;
    bool marked[kButtons] = {};
    bool pad_marked[LAUNCHER_MAX_PADS][kButtons] = {};
    scan(m, marked, pad_marked);
    if (c.key_test_active && ImGui::GetTime() - c.key_test_last_input > kTestSeconds) c.key_test_active = false;
    const RecompLauncherCSimpleHome* d = desc(m);
    if (d && d->controls_note && d->controls_note[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
        ImGui::TextWrapped("%s", d->controls_note);
        ImGui::PopStyleColor();
    }
    test_bar(m, th);
    pads_card(m, th, pad_marked);
    table_card(m, th, marked);
    if (d && d->help_lines && d->help_count > 0 && card_begin("controls_keys", th, 0.0f)) {
        eyebrow_tracked("WHILE YOU PLAY");
        for (int i = 0; i < d->help_count; ++i)
            if (d->help_lines[i]) ImGui::TextWrapped("%s", d->help_lines[i]);
        card_end();
    }
    seats_card(m, th);
}

}  // namespace simple_home
