// Player tabs, the player card and the input-source list.
#include "launcher/controls/player_cards.h"

#include "launcher/model/assets.h"
#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/netplay/lobby.h"
#include "launcher/saves/paks.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool same_guid(const char* a, const char* b) { return a[0] && std::strncmp(a, b, 40) == 0; }

bool plain_name(const char* name) { return name && name[0] && std::strcmp(name, "Gamepad") != 0; }

// Copies text into a fixed field, always terminated.
template <size_t N>
void put(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

const LauncherPad* connected_with(const char* guid, const LauncherPad* pads, int count) {
    for (int i = 0; i < count; ++i)
        if (same_guid(guid, pads[i].guid)) return &pads[i];
    return nullptr;
}

// The card's picture: analog, digital for a digital pad (and for a keyboard
// player without a type table), the plain pad without an analog picture.
const LauncherTexture* pad_picture(const LauncherModel* m, int player) {
    const LauncherSystemProfile* p = m->system_profile;
    const bool no_table = !p || !p->controller_types;
    const int kind = m->settings.input_source[player];
    const LauncherTexture* pic = &g_pad_analog;
    if (m->settings.controller_type[player] == LAUNCHER_PAD_DIGITAL || (kind == LAUNCHER_SRC_KEYBOARD && no_table))
        pic = &g_pad_digital;
    if (p && !p->analog_pad_picture) pic = &g_pad;
    return pic;
}

void card_caption(const LauncherModel* m, int player) {
    char caption[48];
    if (player == 0 && m->netplay_offered)
        std::snprintf(caption, sizeof caption, "%s %d / %s", "PLAYER", np_guess_local_seat(m) + 1, "NETPLAY");
    else
        std::snprintf(caption, sizeof caption, "%s %d", "PLAYER", player + 1);
    eyebrow_tracked(caption);
}

void source_combo(LauncherModel* m, int player, float width) {
    ImGui::SetNextItemWidth(width);
    // The chosen pad's name comes from the device: shown whole.
    combo_whole("##src", launcher_model_player_src_label(m, player), [&] { draw_source_selectables(m, player); });
}

// Sets a source, through player 1's mouse rules where they apply.
void choose(LauncherModel* m, int player, int kind, int instance, const char* name, const char* guid) {
    if (player == 0 && launcher_model_mouse_pair_available(m))
        launcher_model_set_primary_source(m, kind, instance, name, guid);
    else
        launcher_model_set_source(m, player, kind, instance, name, guid);
}

bool other_holds_pointer(const LauncherModel* m, int player) {
    const int n = launcher_model_visible_player_count(m);
    for (int i = 0; i < n; ++i)
        if (i != player && launcher_model_source_is_pointer(m->settings.input_source[i])) return true;
    return false;
}

}  // namespace

bool source_pad_taken(const LauncherModel* m, int player, const char* guid) {
    const int n = launcher_model_visible_player_count(m);
    for (int i = 0; i < n; ++i) {
        if (i == player || m->settings.input_source[i] != LAUNCHER_SRC_GAMEPAD) continue;
        if (same_guid(guid, m->settings.gamepad_guid[i])) return true;
    }
    return false;
}

int source_pad_entries(const LauncherModel* m, int player, const LauncherPad* pads, int pad_count,
                       SourcePadEntry* out) {
    int n = 0;
    auto add = [&](const char* guid, const char* name, int32_t instance, bool connected) {
        if (!guid || !guid[0] || n >= kMaxSourcePads) return;
        for (int i = 0; i < n; ++i)
            if (same_guid(guid, out[i].guid)) return;
        SourcePadEntry& e = out[n++];
        put(e.guid, guid);
        put(e.name, plain_name(name) ? name : "Controller");
        e.instance = instance;
        e.connected = connected;
    };
    const int known = launcher_binds_psx_known_count();
    for (int k = 0; k < known; ++k) {
        char guid[40] = {}, name[64] = {};
        if (!launcher_binds_psx_known_at(k, guid, sizeof guid, name, sizeof name)) continue;
        const LauncherPad* live = connected_with(guid, pads, pad_count);
        const char* shown = name;
        if (live && !launcher_binds_psx_name_is_custom(guid) && plain_name(live->name)) shown = live->name;
        add(guid, shown, live ? static_cast<int32_t>(live->instance_id) : 0, live != nullptr);
    }
    if (player >= 0 && player < RECOMP_LAUNCHER_PLAYERS && m->settings.input_source[player] == LAUNCHER_SRC_GAMEPAD) {
        const char* guid = m->settings.gamepad_guid[player];
        const LauncherPad* live = connected_with(guid, pads, pad_count);
        add(guid, m->pad_name[player], live ? static_cast<int32_t>(live->instance_id) : m->player_pad_instance[player],
            live != nullptr);
    }
    for (int i = 0; i < pad_count; ++i)
        add(pads[i].guid, pads[i].name, static_cast<int32_t>(pads[i].instance_id), true);
    return n;
}

namespace {

bool profile_is(const LauncherModel* m, const char* key) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, key) == 0;
}

// The visible gamepad player other than player who holds the connected pad
// (by its instance, else by a GUID no other connected pad shares), or -1.
int pad_holder(const LauncherModel* m, int player, const LauncherPad& pad, bool guid_unique) {
    const int n = launcher_model_visible_player_count(m);
    for (int i = 0; i < n; ++i) {
        if (i == player || m->settings.input_source[i] != LAUNCHER_SRC_GAMEPAD) continue;
        if (m->player_pad_instance[i] != 0 ? m->player_pad_instance[i] == static_cast<int32_t>(pad.instance_id)
                                 : guid_unique && same_guid(pad.guid, m->settings.gamepad_guid[i]))
            return i;
    }
    return -1;
}

// One pad of a source list: its text whole, greyed and not chosen while
// another player holds it.
bool pad_selectable(const char* id, const char* text, bool selected, bool disabled) {
    ImGui::BeginDisabled(disabled);
    const bool picked = selectable_whole(id, text, selected);
    ImGui::EndDisabled();
    return picked;
}

// The families other than the PlayStation list the pads connected now. The
// NES and PlayStation 2 lists show each pad by its name; the others number
// pads that share a GUID, and the Super Nintendo moves a held pad over.
void connected_pad_selectables(LauncherModel* m, int player) {
    const bool numbered = !profile_is(m, "nes") && !profile_is(m, "ps2");
    const bool movable = profile_is(m, "snes");
    int listed = 0;
    for (int i = 0; i < g_pad_count; ++i) {
        const LauncherPad& pad = g_pads[i];
        int twins = 0, nth = 0;
        for (int j = 0; j < g_pad_count; ++j) {
            if (!same_guid(pad.guid, g_pads[j].guid)) continue;
            ++twins;
            if (j <= i) ++nth;
        }
        const char* name = plain_name(pad.name) ? pad.name : "Controller";
        // A pad's name comes from the device: shown whole, the index its id.
        char label[128], id[16];
        if (numbered && twins > 1) std::snprintf(label, sizeof label, "%s (%d)", name, nth);
        else std::snprintf(label, sizeof label, "%s", name);
        std::snprintf(id, sizeof id, "##pad%d", i);
        const bool mine = m->settings.input_source[player] == LAUNCHER_SRC_GAMEPAD &&
                          (m->player_pad_instance[player] != 0 ? m->player_pad_instance[player] == static_cast<int32_t>(pad.instance_id)
                                                     : twins == 1 && same_guid(pad.guid, m->settings.gamepad_guid[player]));
        const int holder = pad_holder(m, player, pad, twins == 1);
        const bool locked = holder >= 0 && !movable;
        if (pad_selectable(id, label, mine, locked)) {
            if (holder >= 0) launcher_model_set_source(m, holder, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
            choose(m, player, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pad.instance_id), name, pad.guid);
            if (movable) launcher_binds_apply_snes_pad_profile(m, player);
            launcher_binds_refresh(m);
        }
        if (movable && holder >= 0 && ImGui::IsItemHovered())
            ImGui::SetTooltip("Move this controller to this player. Its current player will be unassigned.");
        ++listed;
    }
    if (listed == 0) ImGui::Selectable("(no gamepad connected)", false, ImGuiSelectableFlags_Disabled);
}

}  // namespace

void draw_source_selectables(LauncherModel* m, int player) {
    if (!m) return;
    player = std::clamp(player, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    const int kind = m->settings.input_source[player];
    auto simple = [&](const char* label, int k, bool enabled) {
        if (ImGui::Selectable(label, kind == k, enabled ? 0 : ImGuiSelectableFlags_Disabled)) {
            choose(m, player, k, 0, nullptr, nullptr);
            launcher_binds_refresh(m);
        }
    };
    simple("None", LAUNCHER_SRC_NONE, true);
    if (player == 0 && m->mouse_pairing_offered) {
        // Keyboard players may drive the host's mouse: player 1 chooses.
        const bool keyboard = kind == LAUNCHER_SRC_KEYBOARD;
        for (const int paired : {1, 0}) {
            if (ImGui::Selectable(paired ? "Keyboard + Mouse" : "Keyboard",
                                  keyboard && (m->settings.mouse_pairing != 0) == (paired != 0))) {
                launcher_model_set_mouse_source(m, paired);
                launcher_binds_refresh(m);
            }
        }
    } else {
        simple("Keyboard", LAUNCHER_SRC_KEYBOARD, true);
    }
    const bool pointer_free = !other_holds_pointer(m, player);
    bool pointer_drawn = false;
    if (launcher_model_mouse_source_available(m)) {
        simple("PS1 Mouse", LAUNCHER_SRC_MOUSE, pointer_free);
        pointer_drawn = true;
    }
    if (launcher_model_guncon_source_available(m)) {
        simple("GunCon", LAUNCHER_SRC_GUNCON, pointer_free);
        pointer_drawn = true;
    }
    if (pointer_drawn && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Native pointer device. GunCon buttons use keybinds.ini [guncon]; W defaults to an "
                          "off-screen shot.");
    if (!profile_is(m, "psx")) {
        connected_pad_selectables(m, player);
        return;
    }
    SourcePadEntry entries[kMaxSourcePads];
    const int n = source_pad_entries(m, player, g_pads, g_pad_count, entries);
    for (int i = 0; i < n; ++i) {
        const SourcePadEntry& e = entries[i];
        char label[128], id[16];
        if (e.connected) std::snprintf(label, sizeof label, "%s", e.name);
        else std::snprintf(label, sizeof label, "%s %s", e.name, "(disconnected)");
        std::snprintf(id, sizeof id, "##pad%d", i);
        const bool selected = kind == LAUNCHER_SRC_GAMEPAD && same_guid(e.guid, m->settings.gamepad_guid[player]);
        const bool taken = source_pad_taken(m, player, e.guid);
        if (pad_selectable(id, label, selected, taken)) {
            choose(m, player, LAUNCHER_SRC_GAMEPAD, e.instance, e.name, e.guid);
            launcher_binds_apply_psx_pad_profile(m, player);
            launcher_binds_refresh(m);
        }
    }
    if (n == 0) ImGui::Selectable("(no gamepad connected)", false, ImGuiSelectableFlags_Disabled);
}

int pad_mode_options(const LauncherModel* m, PadModeOpt* out) {
    int n = 0;
    const LauncherSystemProfile* p = m ? m->system_profile : nullptr;
    if (p && p->controller_types) {
        for (int i = 0; i < p->controller_type_count && n < 8; ++i)
            out[n++] = {p->controller_types[i].id, p->controller_types[i].label};
        if (n < 8 && launcher_model_negcon_mode_available(m)) out[n++] = {LAUNCHER_PAD_NEGCON, "NeGcon"};
        return n;
    }
    out[n++] = {LAUNCHER_PAD_ANALOG, "Analog"};
    out[n++] = {LAUNCHER_PAD_DIGITAL, "D-Pad"};
    if (m && launcher_model_negcon_mode_available(m)) out[n++] = {LAUNCHER_PAD_NEGCON, "NeGcon"};
    return n;
}

int player_tab_columns(int tabs, float avail, float widest, float gap) {
    auto fits = [&](int c) { return (avail - gap * static_cast<float>(c - 1)) / static_cast<float>(c) >= widest + 32.0f; };
    int cols = std::clamp(tabs, 1, 4);
    if (!fits(cols)) cols = std::min(cols, 2);
    if (!fits(cols)) cols = 1;
    return cols;
}

int player_tab_step(int current, int tabs, int delta) {
    if (tabs < 1) return 0;
    return ((current + delta) % tabs + tabs) % tabs;
}

int player_tab_from_shoulders(int current, int tabs) {
    const ImGuiIO& io = ImGui::GetIO();
    // Shoulders move between tabs only while nothing else owns the pad's input.
    if (io.WantTextInput || ImGui::IsAnyItemActive() ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
        io.NavInputs[ImGuiNavInput_Menu] > 0.0f)
        return current;
    auto pressed = [&](int input) { return io.NavInputsDownDuration[input] == 0.0f; };
    if (pressed(ImGuiNavInput_FocusPrev)) return player_tab_step(current, tabs, -1);
    if (pressed(ImGuiNavInput_FocusNext)) return player_tab_step(current, tabs, 1);
    return current;
}

int draw_player_strip(LauncherModel* m, const LauncherTheme& th) {
    const int tabs = launcher_model_player_tabs(m);
    if (tabs == 0) return std::max(0, launcher_model_controller_port(m, 0));
    const RuiPlayerTabsLook look = dash_tabs_look(th);
    const float avail = ImGui::GetContentRegionAvail().x;
    float widest = 0.0f;
    char label[32];
    for (int t = 0; t < tabs; ++t) {
        std::snprintf(label, sizeof label, "%s %d", "Player", launcher_model_controller_port(m, t) + 1);
        widest = std::max(widest, ImGui::CalcTextSize(label).x);
    }
    const int cols = player_tab_columns(tabs, avail, widest, look.gap);
    const float w = (avail - look.gap * static_cast<float>(cols - 1)) / static_cast<float>(cols);
    int selected = launcher_model_player_tab(m);
    // A tab the shoulders chose takes the keyboard focus, so the pad's
    // confirm button works on it at once.
    const int stepped = player_tab_from_shoulders(selected, tabs);
    const bool by_pad = stepped != selected;
    selected = stepped;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (int t = 0; t < tabs; ++t) {
        const int port = launcher_model_controller_port(m, t);
        const ImVec2 a(origin.x + static_cast<float>(t % cols) * (w + look.gap),
                       origin.y + static_cast<float>(t / cols) * (look.height + look.gap));
        const ImVec2 b(a.x + w, a.y + look.height);
        ImGui::SetCursorScreenPos(a);
        ImGui::PushID(t);
        if (ImGui::InvisibleButton("tab", ImVec2(w, look.height))) selected = t;
        if (by_pad && t == stepped) ImGui::SetKeyboardFocusHere(-1);
        const bool hovered = ImGui::IsItemHovered();
        const bool on = t == selected;
        dl->AddRectFilled(a, b, on ? look.fill_selected : hovered ? look.fill_hovered : look.fill, look.rounding);
        item_focus_ring(look.rounding);
        ImGui::PopID();
        if (on) {
            dl->AddRect(a, b, look.border_selected, look.rounding, 0, 1.0f);
            dl->AddRectFilled(ImVec2(a.x + look.rounding, b.y - 3.0f), ImVec2(b.x - look.rounding, b.y), look.underline);
        }
        std::snprintf(label, sizeof label, "%s %d", "Player", port + 1);
        const ImVec2 ts = ImGui::CalcTextSize(label);
        const bool used = port >= 0 && (launcher_model_fixed_controller(m, port) ||
                                        m->settings.input_source[std::clamp(port, 0, 7)] != LAUNCHER_SRC_NONE);
        const float block = ts.x + 16.0f;
        const ImVec2 dot(a.x + (w - block) / 2 + 5.0f, a.y + look.height / 2);
        if (used) dl->AddCircleFilled(dot, 5.0f, look.dot_on);
        else dl->AddCircle(dot, 5.0f, look.dot_off, 0, 1.5f);
        dl->AddText(ImVec2(dot.x + 11.0f, a.y + (look.height - ts.y) / 2), on ? look.label_selected : look.label,
                    label);
    }
    const int rows = (tabs + cols - 1) / cols;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(avail, static_cast<float>(rows) * look.height + static_cast<float>(rows - 1) * look.gap));
    if (selected != launcher_model_player_tab(m)) launcher_model_set_player_tab(m, selected);
    return std::max(0, launcher_model_controller_port(m, selected));
}

void draw_player_card(LauncherModel* m, const LauncherTheme& th, int player, float width) {
    player = std::clamp(player, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    char id[16];
    std::snprintf(id, sizeof id, "player%d", player);
    begin_child_grow(id, width, 100000.0f, true);
    card_caption(m, player);
    const int kind = m->settings.input_source[player];
    const bool no_table = !m->system_profile || !m->system_profile->controller_types;
    const int type = m->settings.controller_type[player];
    const LauncherTexture* pic = pad_picture(m, player);
    const bool wide = width >= 480.0f || (width <= 0.0f && ImGui::GetContentRegionAvail().x >= 480.0f);
    if (wide) {
        image_fit(pic, 132, 86);
        ImGui::SameLine(0, th.space_md);
    } else {
        image_fit_centered(pic, 120, 78, ImGui::GetContentRegionAvail().x);
    }
    ImGui::BeginGroup();
    if (m->controller_types_offered) {
        PadModeOpt opts[8];
        const int n = pad_mode_options(m, opts);
        const int shown = kind == LAUNCHER_SRC_KEYBOARD && no_table && type == LAUNCHER_PAD_ANALOG ? 2 : type;
        const char* preview = "\u2014";
        for (int i = 0; i < n; ++i)
            if (opts[i].id == shown) preview = opts[i].label;
        ImGui::TextColored(theme_vec4(th.text_muted), "Type");
        ImGui::SameLine(60);
        ImGui::SetNextItemWidth(150);
        ImGui::BeginDisabled(!m->controller_types_changeable);
        if (ImGui::BeginCombo("##padtype", preview)) {
            for (int i = 0; i < n; ++i) {
                const bool off = kind == LAUNCHER_SRC_KEYBOARD && no_table && opts[i].id == LAUNCHER_PAD_ANALOG;
                if (ImGui::Selectable(opts[i].label, opts[i].id == shown, off ? ImGuiSelectableFlags_Disabled : 0))
                    launcher_model_set_pad_mode(m, player, opts[i].id);
            }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
    }
    ImGui::TextColored(theme_vec4(th.text_muted), "Input");
    ImGui::SameLine(60);
    source_combo(m, player, std::min(300.0f, ImGui::GetContentRegionAvail().x));
    const float cw = wide ? 150.0f : ImGui::GetContentRegionAvail().x / 2;
    if (ImGui::Button("Configure", ImVec2(cw, 32))) launcher_model_open_config(m, player);
    ImGui::SameLine(0, th.space_sm);
    const bool on = kind != LAUNCHER_SRC_NONE;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (32 - ImGui::GetTextLineHeight()) / 2);
    draw_dot(on, th.good, th.text_muted);
    if (on) ImGui::TextColored(theme_vec4(th.good), "connected");
    else ImGui::TextColored(theme_vec4(th.text_muted), "not assigned");
    if (player < launcher_model_pak_ports(m)) {
        ImGui::Dummy(ImVec2(0, 6));
        pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
    }
    ImGui::EndGroup();
    end_child_grow();
}

void draw_player_panel(LauncherModel* m, const LauncherTheme& th, int player, float width) {
    player = std::clamp(player, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    char id[16];
    std::snprintf(id, sizeof id, "player%d", player);
    begin_child_grow(id, width, 100000.0f, true);
    card_caption(m, player);
    const float w = ImGui::GetContentRegionAvail().x;
    image_fit_centered(pad_picture(m, player), 120, 78, w);
    ImGui::Dummy(ImVec2(0, 6));
    const int kind = m->settings.input_source[player];
    PadModeOpt opts[8];
    const int n = m->controller_types_offered && m->controller_types_changeable && !launcher_model_source_is_pointer(kind)
                      ? pad_mode_options(m, opts)
                      : 0;
    if (n > 0) {
        const bool no_table = !m->system_profile || !m->system_profile->controller_types;
        const float bw = (w - 4.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            if (i) ImGui::SameLine(0, 4);
            const bool current = m->settings.controller_type[player] == opts[i].id;
            const bool off = kind == LAUNCHER_SRC_KEYBOARD && no_table && opts[i].id == LAUNCHER_PAD_ANALOG;
            const ImVec4 fill = theme_vec4(current ? th.accent : th.control);
            ImGui::PushStyleColor(ImGuiCol_Button, fill);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, current ? fill : theme_vec4(th.control_hovered));
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme_vec4(th.accent));
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  theme_vec4(current ? th.accent_text : off ? th.text_muted : th.text));
            ImGui::BeginDisabled(off);
            char label[48];
            std::snprintf(label, sizeof label, "%s##type%d", opts[i].label, opts[i].id);
            if (ImGui::Button(label, ImVec2(bw, 28))) launcher_model_set_pad_mode(m, player, opts[i].id);
            ImGui::EndDisabled();
            ImGui::PopStyleColor(4);
            if (opts[i].id == LAUNCHER_PAD_NEGCON && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("Namco neGcon for racing games. Twist: left stick. I / II: right / left trigger (or "
                                  "Cross / Square). A: Circle. B: Triangle. R: R1. L: L1.");
        }
        ImGui::Dummy(ImVec2(0, 6));
    }
    source_combo(m, player, w);
    if (player == 0 && launcher_model_mouse_pair_port(m) != 0) {
        const int port = launcher_model_mouse_pair_port(m);
        ImGui::SetNextItemWidth(w);
        if (ImGui::BeginCombo("##mouse_port", port == 2 ? "Mouse in port 2" : "Mouse in port 1")) {
            if (ImGui::Selectable("Mouse in port 1", port == 1)) launcher_model_set_mouse_pair_port(m, 1);
            if (ImGui::Selectable("Mouse in port 2", port == 2)) launcher_model_set_mouse_pair_port(m, 2);
            ImGui::EndCombo();
        }
    }
    ImGui::Dummy(ImVec2(0, 4));
    const float half = (w - th.space_sm) / 2;
    if (ImGui::Button("Configure", ImVec2(half, 32))) launcher_model_open_config(m, player);
    ImGui::SameLine(0, th.space_sm);
    const bool on = kind != LAUNCHER_SRC_NONE;
    const char* state = on ? "connected" : "not assigned";
    const float block = 18.0f + ImGui::CalcTextSize(state).x;
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + std::max(0.0f, (half - block) / 2),
                               ImGui::GetCursorPosY() + (32 - ImGui::GetTextLineHeight()) / 2));
    draw_dot(on, th.good, th.text_muted);
    ImGui::TextColored(theme_vec4(on ? th.good : th.text_muted), "%s", state);
    if (player < launcher_model_pak_ports(m)) {
        ImGui::Dummy(ImVec2(0, 6));
        pak_kind_picker(m, player, w);
    }
    end_child_grow();
}

void draw_fixed_controller(const RecompLauncherCFixedController& f, const LauncherTheme& th, float width) {
    begin_child_grow("fixed_controller", width, 100000.0f, true);
    eyebrow_tracked(f.name ? f.name : "");
    const float w = ImGui::GetContentRegionAvail().x;
    if (g_fixed_controller.id) {
        image_fit_centered(&g_fixed_controller, 120, 78, w);
        ImGui::Dummy(ImVec2(0, 6));
    }
    // The device test is told the host's selection even when there is no
    // list to choose from.
    int selected = f.device_selected ? *f.device_selected : 0;
    if (f.devices && f.device_count >= 1 && f.device_selected) {
        if (f.device_label && f.device_label[0]) ImGui::TextColored(theme_vec4(th.text_muted), "%s", f.device_label);
        *f.device_selected = std::clamp(*f.device_selected, 0, f.device_count - 1);
        selected = *f.device_selected;
        ImGui::SetNextItemWidth(w);
        const char* preview = f.devices[selected] ? f.devices[selected] : "";
        // Device names come from the system: shown whole.
        combo_whole("##fixed_device_choice", preview, [&] {
            for (int i = 0; i < f.device_count; ++i) {
                ImGui::PushID(i);
                if (selectable_whole("##device", f.devices[i] ? f.devices[i] : "", i == selected))
                    *f.device_selected = i;
                if (i == selected) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        });
        selected = *f.device_selected;
    }
    if (f.note && f.note[0]) ImGui::TextColored(theme_vec4(th.text_muted), "%s", f.note);
    if (f.description && f.description[0]) ImGui::TextWrapped("%s", f.description);
    if (f.input_gain_db) {
        ImGui::Dummy(ImVec2(0, th.space_sm));
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text("Microphone boost"));
        ImGui::SetNextItemWidth(w);
        ImGui::SliderInt("##fixed_input_gain", f.input_gain_db, 0, 30, "+%d dB");
        *f.input_gain_db = std::clamp(*f.input_gain_db, 0, 30);
    }
    if (f.device) {
        RecompLauncherCFixedStatus status{};
        f.device(f.device_user, 0, selected, &status);
        ImGui::Dummy(ImVec2(0, th.space_sm));
        if (ImGui::Button(launcher_i18n_text(status.testing ? "Stop microphone test" : "Test microphone")))
            f.device(f.device_user, status.testing ? 2 : 1, selected, &status);
        // The host's texts end inside their fields whatever it wrote.
        status.text[sizeof status.text - 1] = '\0';
        status.detail[sizeof status.detail - 1] = '\0';
        if (status.testing) progress_bar(std::clamp(status.level, 0.0f, 1.0f), ImVec2(w, 10));
        if (status.text[0]) ImGui::TextColored(theme_vec4(th.text_muted), "%s", status.text);
        if (status.detail[0]) ImGui::TextWrapped("%s", status.detail);
    }
    end_child_grow();
}

void fixed_controller_stop_hidden(LauncherModel* m) {
    const RecompLauncherCFixedController* f = m && m->host ? m->host->fixed_controller : nullptr;
    if (!f || !f->device) return;
    if (m->view == 0 && launcher_model_controller_port(m, launcher_model_player_tab(m)) == f->port) return;
    RecompLauncherCFixedStatus status{};
    f->device(f->device_user, 2, f->device_selected ? *f->device_selected : 0, &status);
}

void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme || m->players_fixed) return;  // the host fixes the players
    const LauncherTheme& th = *theme;
    const int port = draw_player_strip(m, th);
    const float width = ImGui::GetContentRegionAvail().x;
    const bool pak_slot = port < launcher_model_pak_ports(m);
    const bool wide = width >= 600.0f + th.space_md;
    const float half = (width - th.space_md) / 2;
    if (const RecompLauncherCFixedController* fixed = launcher_model_fixed_controller(m, port)) {
        ImGui::Dummy(ImVec2(0, th.space_sm));
        const bool halved = !launcher_model_dashboard_tabbed(m) && pak_slot && wide;
        draw_fixed_controller(*fixed, th, halved ? half : width);
        return;
    }
    // The card sits in a container of its own, so its layout starts afresh
    // under the tabs whatever the dashboard drew before it.
    auto contained = [&](const char* id, float w, auto&& draw) {
        begin_child_grow(id, w, 100000.0f, false);
        draw();
        end_child_grow();
    };
    if (launcher_model_dashboard_tabbed(m)) {
        ImGui::Dummy(ImVec2(0, th.space_sm));
        contained("pc_tab", width, [&] { draw_player_card(m, th, port, ImGui::GetContentRegionAvail().x); });
        return;
    }
    if (launcher_model_player_tabs(m) > 0) ImGui::Dummy(ImVec2(0, th.space_sm));
    if (!pak_slot) {
        contained("pc", width, [&] { draw_player_panel(m, th, port, ImGui::GetContentRegionAvail().x); });
        return;
    }
    const float panel_w = wide ? half : width;
    contained("pc", panel_w, [&] { draw_player_panel(m, th, port, ImGui::GetContentRegionAvail().x); });
    if (launcher_model_n64_pak_kind(m, port) != 1) return;
    if (wide) ImGui::SameLine(0, th.space_md);
    else ImGui::Dummy(ImVec2(0, th.space_md));
    draw_pak_card(m, th, port, wide ? half : width);
}
