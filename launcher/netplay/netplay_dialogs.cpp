// The shell's netplay dialogs, the lobby browser's footer and the top bar's
// name button.
#include "launcher/netplay/netplay_dialogs.h"

#include "launcher/model/assets.h"
#include "launcher/model/cards.h"
#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/udp_probe.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

void wrapped(const char* text, float width) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

// Opens the modal while its flag is set; false when it is not drawn now.
// A flag cleared elsewhere closes it.
bool begin_modal(const char* title, bool open, float width) {
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (width > 0.0f) ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void end_modal(bool close) {
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

bool disabled_button(const char* label, ImVec2 size, bool enabled) {
    if (!enabled) ImGui::BeginDisabled();
    const bool pressed = ImGui::Button(label, size);
    if (!enabled) ImGui::EndDisabled();
    return pressed && enabled;
}

// The join answer's text for the dialog; null for success.
const char* join_failure(int result, const char* no_lobby, const char* other) {
    if (result == 0) return nullptr;
    if (result == -2) return "Incorrect password.";
    if (result == -3) return no_lobby;
    return other;
}

// A guest's local UDP endpoint; false with the dialog's error when none.
bool prepare_bind(LauncherNetplayState& np, char (&bind)[64]) {
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) == 0) return true;
    np_set(np.join_error_text, "No free UDP port near 7778. Try again.");
    return false;
}

// The room's id is read within its field: a client may fill it whole.
void joined(LauncherModel* m, const RecompLauncherCNetplayLobbyEntry& entry, int max_players) {
    LauncherNetplayState& np = m->np;
    const std::string id(entry.id, strnlen(entry.id, sizeof entry.id));
    np.room_is_lan = id.rfind("lan:", 0) == 0;
    np_set(np.room_address, np.room_is_lan ? id.c_str() + 4 : "");
    np.room_max_players = max_players > 1 ? max_players : launcher_model_netplay_room_max_players(m, np.room_is_lan);
    np.join_error_text[0] = '\0';
}

// The port field's filter: digits only (Dear ImGui's decimal field also lets
// '.', '+', '-', '*' and '/' in).
int port_digits_only(ImGuiInputTextCallbackData* data) {
    return data->EventChar < '0' || data->EventChar > '9' ? 1 : 0;
}

constexpr float kFooterWide = 708.0f;
constexpr const char* kRefreshTip = "Reload server lobbies and rescan LAN/Direct IP";

}  // namespace

// ---- Network Settings ----

bool np_network_settings_save(LauncherModel* m) {
    LauncherNetplayState& np = m->np;
    if (!np.lobby_url[0]) return false;
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->set_lobby_url) cb->set_lobby_url(cb->user, np.lobby_url);
    np_save_network_settings(m);
    np_connect_and_list(m);
    np.network_settings_open = false;
    return true;
}

void np_network_settings_cancel(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    np_set(m->np.lobby_url, cb && cb->get_lobby_url ? cb->get_lobby_url(cb->user) : "");
    m->np.network_settings_open = false;
}

void draw_network_settings_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!m || !begin_modal("Network Settings", m->np.network_settings_open, 520.0f)) return;
    np_text(th.text_muted, tr("Lobby server URL"));
    ImGui::SetNextItemWidth(440.0f);
    const bool entered = ImGui::InputText("##lobby_server_url", m->np.lobby_url, sizeof m->np.lobby_url,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        np_network_settings_cancel(m);
        close = true;
    }
    ImGui::SameLine();
    const bool save = disabled_button(tr("Save"), ImVec2(120.0f, 0.0f), m->np.lobby_url[0] != '\0');
    if (!close && (save || entered)) close = np_network_settings_save(m);
    end_modal(close);
}

// ---- Join Lobby ----

bool np_join_lobby_submit(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->list_get || !cb->join) return false;
    LauncherNetplayState& np = m->np;
    RecompLauncherCNetplayLobbyEntry entry{};
    if (!cb->list_get(cb->user, np.selected_lobby, &entry)) return false;
    char bind[64];
    if (!prepare_bind(np, bind)) return false;
    const int result = cb->join(cb->user, &entry, np.join_password, bind);
    if (const char* why = join_failure(result, "No LAN/Direct IP lobby at that address.", "Could not join lobby.")) {
        np_set(np.join_error_text, why);
        return false;
    }
    joined(m, entry, entry.max_players);
    np.join_dialog_open = false;
    return true;
}

void draw_join_lobby_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!m || !begin_modal("Join Lobby", m->np.join_dialog_open, 0.0f)) return;
    LauncherNetplayState& np = m->np;
    ImGui::TextUnformatted(tr("Password"));
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText("##join_password", np.join_password, sizeof np.join_password, ImGuiInputTextFlags_Password);
    if (np.join_error_text[0]) np_text(th.warn, np.join_error_text);
    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        np.join_dialog_open = false;
        close = true;
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Join"), ImVec2(120.0f, 0.0f))) close = np_join_lobby_submit(m);
    end_modal(close);
}

// ---- Join Direct ----

bool np_direct_port_valid(const char* port) {
    if (!port || !port[0]) return false;
    long value = 0;
    for (const char* p = port; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    return value >= 1;
}

bool np_join_direct_submit(LauncherModel* m) {
    LauncherNetplayState& np = m->np;
    if (!np.direct_host[0] || !np_direct_port_valid(np.direct_port)) return false;
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->join) return false;
    RecompLauncherCNetplayLobbyEntry entry{};
    // The address must fit the record's id whole: a cut one names another host.
    const int n = std::snprintf(entry.id, sizeof entry.id, "lan:%s:%s", np.direct_host, np.direct_port);
    if (n < 0 || static_cast<size_t>(n) >= sizeof entry.id) {
        np_set(np.join_error_text, "That address is too long to join.");
        return false;
    }
    char bind[64];
    if (!prepare_bind(np, bind)) return false;
    const int result = cb->join(cb->user, &entry, np.join_password, bind);
    if (const char* why = join_failure(result,
                                       "No response from that IP:port. Check the host is in the LAN waiting room, "
                                       "UDP is forwarded, and the firewall allows the game port.",
                                       "Could not join (lobby full, already started, or game/version mismatch).")) {
        np_set(np.join_error_text, why);
        return false;
    }
    joined(m, entry, launcher_model_netplay_room_max_players(m, 1));
    np.join_direct_open = false;
    return true;
}

void draw_join_direct_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!m || !begin_modal("Join Direct", m->np.join_direct_open, 0.0f)) return;
    LauncherNetplayState& np = m->np;
    wrapped(tr("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh \xE2\x80\x94 "
               "hosts announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the "
               "waiting room open. Use their LAN IP on the same network, or their Public IP with UDP port-forwarded "
               "to the host PC. For online lobbies, pick one from the server list instead."),
            460.0f);
    ImGui::TextUnformatted(tr("Host IP"));
    ImGui::SetNextItemWidth(280.0f);
    ImGui::InputText("##direct_host", np.direct_host, sizeof np.direct_host);
    ImGui::TextUnformatted(tr("Port"));
    ImGui::SetNextItemWidth(160.0f);
    ImGui::InputText("##direct_port", np.direct_port, sizeof np.direct_port, ImGuiInputTextFlags_CallbackCharFilter,
                     port_digits_only);
    ImGui::TextUnformatted(tr("Password (optional)"));
    ImGui::SetNextItemWidth(280.0f);
    ImGui::InputText("##direct_password", np.join_password, sizeof np.join_password, ImGuiInputTextFlags_Password);
    if (np.join_error_text[0]) np_text(th.warn, np.join_error_text);
    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        np.join_direct_open = false;
        close = true;
    }
    ImGui::SameLine();
    const bool ok = np.direct_host[0] && np_direct_port_valid(np.direct_port);
    if (disabled_button(tr("Join Direct"), ImVec2(140.0f, 0.0f), ok)) close = np_join_direct_submit(m);
    end_modal(close);
}

// ---- Ignored & Blocked ----

void draw_moderation_list_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!m || !begin_modal("Ignored & Blocked", m->np.moderation_list_open, 520.0f)) return;
    const int count = recomp_moderation_count();
    if (count < 1) {
        np_text(th.text_muted, tr("Nobody is ignored or blocked."));
        np_text(th.text_muted, tr("Right-click a player's name to add one."));
    } else {
        np_text(th.text_muted,
                tr("Names are only labels -- the list follows the account, so renaming does not escape it."));
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn(tr("State"), ImGuiTableColumnFlags_WidthFixed, 90.0f);
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90.0f);
            ImGui::TableHeadersRow();
            for (int i = 0; i < count; ++i) {
                char id[40], name[64];
                int state = 0;
                if (!recomp_moderation_get(i, id, sizeof id, name, sizeof name, &state)) continue;
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                char shown[128];
                emoji_display(name[0] ? name : "(unknown)", shown, sizeof shown);
                ImGui::TextUnformatted(shown);
                ImGui::TableNextColumn();
                if (state == 2) np_text(th.warn, tr("Blocked"));
                else np_text(th.text_muted, tr("Ignored"));
                ImGui::TableNextColumn();
                const bool remove = ImGui::Button(tr("Remove"), ImVec2(84.0f, 0.0f));
                ImGui::PopID();
                if (remove) {
                    recomp_moderation_set(id, name, 0);
                    break;
                }
            }
            ImGui::EndTable();
        }
    }
    bool close = false;
    if (ImGui::Button(tr("Close"), ImVec2(120.0f, 0.0f))) {
        m->np.moderation_list_open = false;
        close = true;
    }
    end_modal(close);
}

// ---- The lobby browser's footer ----

void np_host_action(LauncherModel* m) {
    if (!np_callbacks(m)) return;
    LauncherNetplayState& np = m->np;
    if (!launcher_model_netplay_disc_ok(m)) {
        char note[256];
        bool flag = false;
        const char* why = launcher_model_disc_note(m, note, sizeof note, &flag);
        np_set(np.netplay_status, why && why[0] ? why : "Mount the supported .cue dump before hosting.");
        return;
    }
    const char* name = np_effective_name(m);
    if (!name[0]) {
        np_open_name_modal(m);
        return;
    }
    np.host_lan_only = np.netplay_mode != 2;
    if (!np.host_lan_only) np_connect_and_list(m);
    np_refresh_host_ip(m);
    if (!np.host_lobby_name[0]) std::snprintf(np.host_lobby_name, sizeof np.host_lobby_name, "%s's Lobby", name);
    np.host_password[0] = '\0';
    np.host_dialog_open = true;
}

void np_footer_refresh(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    LauncherNetplayState& np = m->np;
    if (np.netplay_mode == 1) {
        if (cb && cb->set_browse_mode) cb->set_browse_mode(cb->user, 1);
        if (cb && cb->request_list) cb->request_list(cb->user);
        np.lan_scan_requested = true;
        np.join_error_text[0] = '\0';
    } else {
        np_connect_and_list(m);
    }
    np.selected_lobby = -1;
}

void np_footer_network_settings(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    np_set(m->np.lobby_url, cb && cb->get_lobby_url ? cb->get_lobby_url(cb->user) : "");
    m->np.network_settings_open = true;
}

NetplayAutomatchView np_automatch_view(const LauncherModel* m) {
    NetplayAutomatchView v{};
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return v;
    v.supported = cb->automatch_available != nullptr;
    v.offered = v.supported && cb->automatch_available(cb->user) != 0;
    const int state = cb->automatch_state ? cb->automatch_state(cb->user) : 0;
    v.queued = state == 1;
    v.pending = state == 2 || state == 3;
    v.waiting = cb->automatch_pool ? cb->automatch_pool(cb->user) : 0;
    v.queued_secs = cb->automatch_queued_secs ? cb->automatch_queued_secs(cb->user) : 0;
    v.enabled = v.offered && !v.pending;
    return v;
}

const char* np_automatch_tooltip(const NetplayAutomatchView& v) {
    if (!v.supported) return "This build has no automatch support yet";
    if (!v.offered) return "This lobby server does not offer automatch";
    if (v.pending) return "Answer the match offer to continue";
    if (!v.queued) return "Queue for a match against anyone else waiting";
    return v.waiting > 0 ? "Others are waiting in this queue - click to leave"
                         : "Nobody else is waiting yet - click to leave";
}

void np_footer_automatch(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    const NetplayAutomatchView v = np_automatch_view(m);
    if (!cb || !v.enabled) return;
    if (v.queued) {
        if (cb->automatch_cancel) cb->automatch_cancel(cb->user);
    } else if (cb->automatch_queue_count && cb->automatch_queue_count(cb->user) > 1) {
        m->np.automatch_dialog_open = true;
    } else {
        np_automatch_queue(m, "");
    }
}

void draw_netplay_footer(LauncherModel* m, const LauncherTheme& th, float row_y, float left, float width) {
    if (!m) return;
    const NetplayAutomatchView am = np_automatch_view(m);
    char raw[80];
    if (am.queued) {
        const int secs = am.queued_secs < 0 ? 0 : am.queued_secs;
        std::snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s %d:%02d", tr("Queued"), secs / 60, secs % 60);
    } else {
        std::snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s", tr("Automatch"));
    }
    char label[80];
    emoji_display(raw, label, sizeof label);
    const bool lan = m->np.netplay_mode == 1;

    if (width < kFooterWide) {
        ImGui::SetCursorScreenPos(ImVec2(left, row_y));
        if (ImGui::Button(tr("Actions##np_footer"), ImVec2(160.0f, 46.0f))) ImGui::OpenPopup("##netplay_footer_menu");
        if (ImGui::BeginPopup("##netplay_footer_menu")) {
            begin_nav_child("##np_footer_scroll", ImVec2(220.0f, 168.0f), false);
            if (ImGui::Selectable(tr("Host Lobby"))) np_host_action(m);
            if (ImGui::Selectable(tr("Network Settings"))) np_footer_network_settings(m);
            if (ImGui::Selectable(tr("Refresh"))) np_footer_refresh(m);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(kRefreshTip));
            if (lan) {
                if (ImGui::Selectable(tr("Join Direct"))) m->np.join_direct_open = true;
            } else {
                const ImGuiSelectableFlags flags = am.enabled ? 0 : ImGuiSelectableFlags_Disabled;
                if (ImGui::Selectable(label, false, flags)) np_footer_automatch(m);
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                    ImGui::SetTooltip("%s", tr(np_automatch_tooltip(am)));
            }
            ImGui::EndChild();
            ImGui::EndPopup();
        }
        return;
    }

    ImGui::SetCursorScreenPos(ImVec2(left, row_y));
    if (neon_cta("##np_host", tr("Host Lobby"), ImVec2(190.0f, 46.0f), true, false)) np_host_action(m);
    ImGui::SetCursorScreenPos(ImVec2(left + 200.0f, row_y));
    if (ImGui::Button(tr("Network Settings"), ImVec2(170.0f, 46.0f))) np_footer_network_settings(m);
    ImGui::SetCursorScreenPos(ImVec2(left + 380.0f, row_y));
    if (ImGui::Button(tr("Refresh"), ImVec2(120.0f, 46.0f))) np_footer_refresh(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(kRefreshTip));
    const float right_x = left + width - 190.0f;
    ImGui::SetCursorScreenPos(ImVec2(right_x, row_y));
    if (lan) {
        if (ImGui::Button(tr("Join Direct"), ImVec2(190.0f, 46.0f))) m->np.join_direct_open = true;
        return;
    }
    if (neon_cta("##np_automatch", label, ImVec2(190.0f, 46.0f), am.enabled, false)) np_footer_automatch(m);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr(np_automatch_tooltip(am)));
    if (am.queued) {
        char waiting[32];
        std::snprintf(waiting, sizeof waiting, tr("%d waiting"), am.waiting);
        const float w = ImGui::CalcTextSize(waiting).x;
        ImGui::SetCursorScreenPos(ImVec2(right_x + (190.0f - w) * 0.5f, row_y + 48.0f));
        np_text(th.text_muted, waiting);
    }
}

void np_track_room(LauncherModel* m) {
    if (!m || !m->netplay_offered) return;
    // Without a lobby client there is no room to follow: the views stay.
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    LauncherNetplayState& np = m->np;
    const bool in_room = cb->in_lobby ? cb->in_lobby(cb->user) != 0 : np.room_is_lan;
    if (in_room && m->view != 7) {
        launcher_model_set_view(m, 7);
        g_lobby_settings_synced = false;
    } else if (!in_room && m->view == 7) {
        np.room_is_lan = false;
        np.lobby_settings_open = false;
        np.lobby_mods_open = false;
        g_lobby_settings_synced = false;
        launcher_model_set_view(m, 3);
        np.lan_scan_requested = false;
        np.lobby_connect_started = false;
    }
}

void draw_netplay_name_button(LauncherModel* m, float right_x, float top) {
    if (!m || !m->netplay_offered) return;
    const char* name = np_effective_name(m);
    char label[112];
    if (name[0]) emoji_display(name, label, 96);
    else np_set(label, tr("Set player name"));
    std::strncat(label, "##np_name", sizeof label - std::strlen(label) - 1);
    ImGui::SetCursorScreenPos(ImVec2(right_x - 170.0f, top));
    if (ImGui::Button(label, ImVec2(170.0f, 34.0f))) np_open_name_modal(m);
}
