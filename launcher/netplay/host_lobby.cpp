// The "Host Lobby" dialog: the room's name, type, player count, spectators,
// the address and port guests use and an optional password. The port is
// checked here before the lobby client is asked to create the room.
#include "launcher/model/cards.h"
#include "launcher/model/discs.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/netplay/udp_probe.h"

#include <algorithm>
#include <cstring>

namespace {

char host_create_status[160];

// The same disc text the Host action gives before the dialog opens.
const char* disc_problem(const LauncherModel* m, char* note, size_t size, const char* fallback) {
    bool refusal = false;
    const char* why = launcher_model_disc_note(m, note, size, &refusal);
    return why && why[0] ? why : fallback;
}

}  // namespace

const char* np_host_create_status() { return host_create_status; }

bool np_port_text_valid(const char* text) {
    if (!text || !text[0]) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    return value >= 1;
}

bool np_host_can_create(const LauncherModel* m) {
    return m && np_port_text_valid(m->np.preferred_port) && m->np.advertised_ip[0] &&
           std::strcmp(m->np.advertised_ip, "Unavailable") != 0 && std::strcmp(m->np.advertised_ip, "Detecting...") != 0 &&
           launcher_model_netplay_disc_ok(m);
}

bool np_create_lobby(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!m) return false;
    const bool available = cb;
    if (available && cb->name_rejected && m->np.host_lobby_name[0] && cb->name_rejected(cb->user, m->np.host_lobby_name)) {
        np_set(m->np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
        return false;
    }
    if (!launcher_model_netplay_disc_ok(m)) {
        char note[256];
        np_set(host_create_status, disc_problem(m, note, sizeof note, "Disc TOC not valid for netplay."));
        return false;
    }
    if (!cb || !cb->create) return false;
    void* u = cb->user;
    if (!m->np.host_lan_only) np_connect_and_list(m);

    const char* port_text = m->np.preferred_port[0] ? m->np.preferred_port : "7777";
    char endpoint[96];
    np_format(endpoint, sizeof endpoint, "%s:%s", m->np.advertised_ip[0] ? m->np.advertised_ip : "127.0.0.1", port_text);
    const int port = launcher_endpoint_port(endpoint);
    if (!m->np.host_lan_only) {
        const int free_port = launcher_udp_find_free_port(port, 32);
        if (free_port < 0 ||
            (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
            np_format(host_create_status, sizeof host_create_status, "No free UDP port near %s. Try again.", port_text);
            return false;
        }
    } else if (!launcher_udp_port_available(port)) {
        np_format(host_create_status, sizeof host_create_status,
                  "Port %s is already in use. Choose a different port for this LAN lobby.", port_text);
        return false;
    }

    const char* name = m->np.host_lobby_name[0] ? m->np.host_lobby_name : "Netplay Lobby";
    const int limit = launcher_model_netplay_room_max_players(m, m->np.host_lan_only);
    const int players = std::min(limit, std::clamp(m->np.host_max_players, 2, 8));
    m->np.host_max_players = players;
    if (cb->set_rollback) cb->set_rollback(u, m->np.rollback_enabled ? 1 : 0);
    if (cb->set_input_prediction) cb->set_input_prediction(u, m->np.input_prediction);
    if (cb->set_input_delay) cb->set_input_delay(u, m->np.input_delay);

    const int result = cb->create(u, name, endpoint, m->np.host_password, &m->settings, m->np.host_lan_only ? 1 : 0, players);
    if (result == -4) {
        if (m->np.host_lan_only)
            np_format(host_create_status, sizeof host_create_status,
                      "Port %s is already in use. Choose a different port for this LAN lobby.", port_text);
        else
            np_format(host_create_status, sizeof host_create_status, "No free UDP port near %s. Try again.", port_text);
        return false;
    }
    if (result != 0) {
        np_set(host_create_status, "Could not create lobby.");
        return false;
    }
    const char* colon = std::strrchr(endpoint, ':');
    np_set(m->np.preferred_port, colon ? colon + 1 : "");
    np_set(m->np.room_address, endpoint);
    np_set(m->np.preferred_ip, m->np.advertised_ip);
    np_save_network_settings(m);
    m->np.room_max_players = players;
    host_create_status[0] = '\0';
    m->np.room_is_lan = m->np.host_lan_only || !(cb->connected && cb->connected(u));
    m->np.host_dialog_open = false;
    return true;
}

namespace {

int digits_only(ImGuiInputTextCallbackData* data) {
    return data->EventChar < '0' || data->EventChar > '9' ? 1 : 0;
}

void type_and_players(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb) {
    void* u = cb ? cb->user : nullptr;
    const bool types = cb && cb->lobby_types_available && cb->lobby_types_available(u);
    if (types) {
        np_text(th.text_muted, "Lobby Type");
        int type = cb->lobby_type ? cb->lobby_type(u) : 0;
        static const char* const kTypes[2] = {"Standard \xE2\x80\x94 1 console, 2 players",
                                              "ZIV-Ovar \xE2\x80\x94 2 consoles, 4 players"};
        ImGui::SetNextItemWidth(220.0f);
        if (ImGui::BeginCombo("##host_lobby_kind", kTypes[type == 1 ? 1 : 0])) {
            for (int i = 0; i < 2; ++i)
                if (ImGui::Selectable(kTypes[i], (type == 1 ? 1 : 0) == i) && cb->set_lobby_type) cb->set_lobby_type(u, i);
            ImGui::EndCombo();
        }
        type = cb->lobby_type ? cb->lobby_type(u) : 0;
        if (type == 1) {
            ImGui::SameLine();
            np_text(th.text_muted, "P1/P2 on console A, P3/P4 on console B");
        }
        m->np.host_max_players = type == 1 ? 4 : 2;
    }
    const int room_limit = launcher_model_netplay_room_max_players(m, m->np.host_lan_only);
    const int online_limit = launcher_model_netplay_room_max_players(m, 0);
    const int top = std::min(room_limit, 8);
    m->np.host_max_players = std::min(std::clamp(m->np.host_max_players, 2, 8), room_limit);
    np_text(th.text_muted, "Max Players");
    const bool disabled = room_limit < 3 || types;
    char preview[8];
    np_format(preview, sizeof preview, "%d", m->np.host_max_players);
    ImGui::SetNextItemWidth(140.0f);
    if (disabled) ImGui::BeginDisabled();
    if (ImGui::BeginCombo("##host_max_players", preview)) {
        for (int n = 2; n <= top; ++n) {
            char item[8];
            np_format(item, sizeof item, "%d", n);
            if (ImGui::Selectable(item, n == m->np.host_max_players)) {
                m->np.host_max_players = n;
                if (cb && cb->max_players_changed) {
                    const int answer = cb->max_players_changed(u, n);
                    if (answer >= 0) m->np.rollback_enabled = answer != 0;
                }
            }
        }
        ImGui::EndCombo();
    }
    if (disabled) ImGui::EndDisabled();
    char line[96];
    if (m->np.host_lan_only && top < online_limit && !types) {
        ImGui::SameLine();
        np_format(line, sizeof line, "(LAN / Direct IP rooms are %d-player)", top);
        np_text(th.text_muted, line);
        np_format(line, sizeof line, "Host online for up to %d players.", online_limit);
        np_text(th.text_muted, line);
    } else if (disabled) {
        ImGui::SameLine();
        const int type = types && cb->lobby_type ? cb->lobby_type(u) : 0;
        np_text(th.text_muted, !types ? "(this game is 2-player)" : type == 1 ? "(set by lobby type)"
                                                                              : "(one console seats 2)");
    }
}

void address_table(LauncherModel* m, const LauncherTheme& th) {
    if (!ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300.0f);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    np_text(th.text_muted, "Advertised IP Address");
    ImGui::TableSetColumnIndex(1);
    np_text(th.text_muted, "Port");
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::SetNextItemWidth(-1.0f);
    if (m->np.host_address_count < 2) {
        ImGui::InputText("##host_ip", m->np.advertised_ip, sizeof m->np.advertised_ip, ImGuiInputTextFlags_ReadOnly);
    } else {
        auto label_of = [m](int i, char* out, size_t size) {
            if (m->np.host_addresses[i].label[0])
                np_format(out, size, "%s (%s)", m->np.host_addresses[i].label, m->np.host_addresses[i].address);
            else
                np_format(out, size, "%s", m->np.host_addresses[i].address);
        };
        int current = 0;
        for (int i = 0; i < m->np.host_address_count; ++i)
            if (std::strcmp(m->np.host_addresses[i].address, m->np.advertised_ip) == 0) current = i;
        char preview[144];
        label_of(current, preview, sizeof preview);
        if (ImGui::BeginCombo("##host_ip", preview)) {
            for (int i = 0; i < m->np.host_address_count && i < 8; ++i) {
                char item[144];
                label_of(i, item, sizeof item);
                ImGui::PushID(i);
                if (ImGui::Selectable(item, i == current)) {
                    np_set(m->np.advertised_ip, m->np.host_addresses[i].address);
                    np_set(m->np.preferred_ip, m->np.host_addresses[i].address);
                    np_save_network_settings(m);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText("##host_port", m->np.preferred_port, sizeof m->np.preferred_port, ImGuiInputTextFlags_CallbackCharFilter,
                     digits_only);
    if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
    ImGui::EndTable();
}

}  // namespace

void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    if (!m->np.host_dialog_open) {
        host_create_status[0] = '\0';
        return;
    }
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!ImGui::IsPopupOpen("Host Lobby")) ImGui::OpenPopup("Host Lobby");
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
    if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    np_text(th.text_muted, "Lobby name");
    ImGui::SetNextItemWidth(430.0f);
    if (ImGui::InputText("##host_lobby_name", m->np.host_lobby_name, sizeof m->np.host_lobby_name)) {
        m->np.lobby_name_error[0] = '\0';
    } else if (m->np.lobby_name_error[0]) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 430.0f);
        np_text(th.warn, m->np.lobby_name_error);
        ImGui::PopTextWrapPos();
    }
    type_and_players(m, th, cb);
    if (!m->np.host_lan_only && cb && cb->allow_spectators_pref && cb->set_allow_spectators) {
        bool allow = cb->allow_spectators_pref(cb->user) != 0;
        if (ImGui::Checkbox("Allow Spectators", &allow)) cb->set_allow_spectators(cb->user, allow ? 1 : 0);
        ImGui::SameLine();
        np_text(th.text_muted, "up to 4, on top of the players");
    }
    address_table(m, th);
    np_text(th.text_muted, "Password (optional)");
    ImGui::SetNextItemWidth(430.0f);
    ImGui::InputText("##host_password", m->np.host_password, sizeof m->np.host_password, ImGuiInputTextFlags_Password);

    if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f))) {
        m->np.host_dialog_open = false;
        host_create_status[0] = '\0';
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool can = np_host_can_create(m);
    if (!can) ImGui::BeginDisabled();
    const bool create = ImGui::Button("Create Lobby", ImVec2(150.0f, 0.0f));
    if (!can) ImGui::EndDisabled();
    if (!launcher_model_netplay_disc_ok(m)) {
        char note[256];
        np_tooltip(disc_problem(m, note, sizeof note, "Mount the supported .cue dump for netplay."), 0.0f, true);
    }
    if (create && can && np_create_lobby(m)) ImGui::CloseCurrentPopup();
    if (host_create_status[0]) np_text_wrapped(th.warn, host_create_status);
    ImGui::EndPopup();
}
