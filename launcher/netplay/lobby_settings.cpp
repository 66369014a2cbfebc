// The "Lobby Settings" dialog of the room page: where the room can be
// reached (the room panel) and the match settings. The host edits them and
// they reach the lobby client at once; guests see the client's values.
#include "launcher/model/assets.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"

#include <algorithm>
#include <cstring>
#include <string>

bool g_lobby_settings_synced = false;

void np_copyable_readonly_input(const char* id, char* text, size_t size, const LauncherTheme& th) {
    DudColor frame = th.control;
    frame.r *= 0.65f;
    frame.g *= 0.65f;
    frame.b *= 0.65f;
    const ImVec4 f = theme_vec4(frame);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, f);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, f);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, f);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::InputText(id, text, size, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor(4);
}

void np_split_room_address(const char* address, char* host, size_t host_size, char* port, size_t port_size) {
    const char* a = address ? address : "";
    const char* colon = std::strrchr(a, ':');
    if (!colon) {
        np_format(host, host_size, "%.63s", a);
        np_format(port, port_size, "7777");
        return;
    }
    const int len = static_cast<int>(std::min<size_t>(static_cast<size_t>(colon - a), 63));
    np_format(host, host_size, "%.*s", len, a);
    np_format(port, port_size, "%.15s", colon + 1);
}

void draw_lobby_room_panel(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb) {
    if (!m) return;
    np_text(th.accent2, "ROOM");
    const float w = ImGui::GetContentRegionAvail().x;
    if (!m->np.room_is_lan) {
        const char* url = cb && cb->get_lobby_url ? cb->get_lobby_url(cb->user) : nullptr;
        if (!url || !url[0]) url = m->np.lobby_url[0] ? m->np.lobby_url : "lobby server";
        char field[256];
        np_format(field, sizeof field, "%s", url);
        np_text(th.text_muted, "Lobby Server");
        ImGui::SetNextItemWidth(w);
        np_copyable_readonly_input("##lobby_server", field, sizeof field, th);
        if (cb && cb->relay_description && cb->relay_description(cb->user, m->np.relay_text, sizeof m->np.relay_text)) {
            m->np.relay_text[sizeof m->np.relay_text - 1] = '\0';
            if (m->np.relay_text[0]) {
                np_text(th.text_muted, "Match Relay");
                np_text_wrapped(th.text, m->np.relay_text);
            }
        }
        return;
    }
    char host[64], port[16];
    np_split_room_address(m->np.room_address, host, sizeof host, port, sizeof port);
    if (!m->np.room_public_ip_looked_up) {
        m->np.room_public_ip_looked_up = true;
        m->np.room_public_ip[0] = '\0';
        if (cb && cb->public_address &&
            cb->public_address(cb->user, m->np.room_public_ip, sizeof m->np.room_public_ip))
            m->np.room_public_ip[sizeof m->np.room_public_ip - 1] = '\0';
        else
            m->np.room_public_ip[0] = '\0';
        if (!m->np.room_public_ip[0]) np_set(m->np.room_public_ip, "Unavailable");
    }
    const float x = ImGui::GetCursorPosX();
    np_text(th.text_muted, "LAN IP Address");
    ImGui::SameLine(x + w - 96.0f);
    np_text(th.text_muted, "Port");
    ImGui::SetNextItemWidth(w - 104.0f);
    np_copyable_readonly_input("##lobby_ip", host, sizeof host, th);
    ImGui::SameLine(x + w - 96.0f);
    ImGui::SetNextItemWidth(96.0f);
    np_copyable_readonly_input("##lobby_port", port, sizeof port, th);
    np_text(th.text_muted, "Public IP Address");
    const float frame = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(w - frame - 8.0f);
    np_copyable_readonly_input("##lobby_public_ip", m->np.room_public_ip, sizeof m->np.room_public_ip, th);
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::Button("?", ImVec2(frame, frame));
    np_tooltip("Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the "
               "Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends "
               "Join Direct with your Public IP and that Port.\n3. Players on your local network can keep using the "
               "LAN IP Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby "
               "open while they connect.",
               360.0f, false);
}

void np_read_match_settings(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb) {
    if (!m || !cb) return;
    if (cb->get_input_delay) m->np.input_delay = cb->get_input_delay(cb->user);
    m->np.input_delay = std::clamp(m->np.input_delay, 2, 20);
    if (cb->get_input_prediction) m->np.input_prediction = cb->get_input_prediction(cb->user);
    m->np.input_prediction = std::clamp(m->np.input_prediction, 2, 16);
    if (cb->rollback) m->np.rollback_enabled = cb->rollback(cb->user) != 0;
}

namespace {

constexpr const char* kDelayHelp =
    "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer RTT "
    "(\xC2\xA7" "59/\xC2\xA7" "60 WAN-aware):\n  0\xE2\x80\x93" "50 ms \xE2\x86\x92 4, 50\xE2\x80\x93" "80 \xE2\x86\x92 5, "
    "80\xE2\x80\x93" "120 \xE2\x86\x92 7,\n  120\xE2\x80\x93" "160 \xE2\x86\x92 8, 160\xE2\x80\x93" "200 \xE2\x86\x92 9, "
    "200+ \xE2\x86\x92 10.\nForced TURN floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync "
    "(Disable Rollback on), auto D covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3"
    "  (min 3, max 20)\n\nToo low stalls when packets arrive late. Too high adds input lag for everyone.";

constexpr const char* kPredictionHelp =
    "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
    "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
    "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the buffer "
    "refills; sustained freezes raise delay.";

// A frames field that clamps, stores and sends every change.
void frames_row(const LauncherTheme& th, const char* label, const char* check_id, bool* manual, const char* check_tip,
                const char* field_id, int* value, int lo, int hi, const char* help_id, const char* help,
                const RecompLauncherCNetplayCallbacks* cb, void (*send)(void*, int)) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    np_text(th.text_muted, "(frames)");
    ImGui::Checkbox(check_id, manual);
    np_tooltip(check_tip, 360.0f, false);
    ImGui::SameLine();
    if (!*manual) ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(140.0f);
    const bool changed = ImGui::InputInt(field_id, value, 1, 1);
    if (changed || ImGui::IsItemDeactivatedAfterEdit()) {
        *value = std::clamp(*value, lo, hi);
        if (send) send(cb->user, *value);
    }
    if (!*manual) ImGui::EndDisabled();
    ImGui::SameLine();
    const float f = ImGui::GetFrameHeight();
    ImGui::Button(help_id, ImVec2(f, f));
    np_tooltip(help, 360.0f, false);
}

}  // namespace

void draw_lobby_settings_modal(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, bool host) {
    if (!m || !cb || !m->np.lobby_settings_open) return;
    if (!ImGui::IsPopupOpen("Lobby Settings")) ImGui::OpenPopup("Lobby Settings");
    ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
    if (!ImGui::BeginPopupModal("Lobby Settings", &m->np.lobby_settings_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    void* u = cb->user;
    draw_lobby_room_panel(m, th, cb);
    ImGui::Dummy(ImVec2(0.0f, 14.0f));
    np_text(th.accent2, "MATCH SETTINGS");
    if (!host) {
        ImGui::SameLine(0.0f, 0.0f);
        np_text(th.text_muted, " (set by the host)");
    }
    if (!host || !g_lobby_settings_synced) {
        np_read_match_settings(m, cb);
        if (host) g_lobby_settings_synced = true;
    }
    if (!host) ImGui::BeginDisabled();
    if (cb->connection_type_count && cb->connection_type_get && cb->connection_type) {
        const int count = cb->connection_type_count(u);
        if (count > 0) {
            const int current = cb->connection_type(u);
            // The name is copied when found: the client may answer every
            // entry in one buffer.
            std::string preview = "Unsupported connection type";
            for (int i = 0; i < count; ++i) {
                int id = 0;
                const char* name = cb->connection_type_get(u, i, &id);
                if (name && id == current) preview = name;
            }
            if (ImGui::BeginCombo("Connection type", preview.c_str())) {
                for (int i = 0; i < count; ++i) {
                    int id = 0;
                    const char* name = cb->connection_type_get(u, i, &id);
                    if (!name || !name[0]) continue;
                    ImGui::PushID(i);
                    if (ImGui::Selectable(name, id == current) && cb->set_connection_type) cb->set_connection_type(u, id);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
    }
    frames_row(th, "Manual Input Delay", "##manual_input_delay", &m->np.manual_input_delay,
               "Off (default): at match start the host sets input delay from the highest peer latency in the "
               "lobby.\n\nOn: use the frame value to the right for every player.",
               "##lobby_input_delay", &m->np.input_delay, 2, 20, "?##input_delay_help", kDelayHelp, cb,
               cb->set_input_delay);
    if (!m->np.rollback_enabled) ImGui::BeginDisabled();
    frames_row(th, "Manual Input Prediction", "##manual_input_prediction", &m->np.manual_input_prediction,
               "Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame "
               "value to the right.\n\nLocked when Disable Rollback is on (delay-sync).",
               "##lobby_input_prediction", &m->np.input_prediction, 2, 16, "?##input_prediction_help", kPredictionHelp,
               cb, cb->set_input_prediction);
    if (!m->np.rollback_enabled) ImGui::EndDisabled();
    if (launcher_model_multitap_analog_available(m)) {
        bool on = cb->multitap_analog ? cb->multitap_analog(u) != 0 : m->settings.multitap_analog != 0;
        if (ImGui::Checkbox("Multitap analog (hack)", &on)) {
            m->settings.multitap_analog = on ? 1 : 0;
            if (cb->set_multitap_analog) cb->set_multitap_analog(u, on ? 1 : 0);
        }
        np_tooltip("Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). "
                   "Off = faithful digital taps. Peers apply the host setting at launch.",
                   0.0f, false);
    }
    if (!host) ImGui::EndDisabled();
    if (ImGui::Button(launcher_i18n_text("Close"), ImVec2(120.0f, 0.0f))) {
        m->np.lobby_settings_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
