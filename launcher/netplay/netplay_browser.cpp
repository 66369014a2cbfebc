// The lobby browser (view 3): the rooms of the lobby server or the local
// network, the players online and the server chat; connecting, joining the
// chosen room and taking up a match start the lobby client announces.
#include "launcher/ui/draw.h"
#include "launcher/netplay/emoji.h"
#include "launcher/model/gate.h"
#include "launcher/model/cards.h"
#include "launcher/model/discs.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/netplay/moderation.h"
#include "launcher/model/model.h"
#include "launcher/netplay/udp_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void np_join_selected(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    void* u = cb->user;
    if (m->np.selected_lobby < 0) {
        np_set(m->np.netplay_status, "Select a lobby from the server list.");
        return;
    }
    RecompLauncherCNetplayLobbyEntry e{};
    if (!cb->list_get || !cb->list_get(u, m->np.selected_lobby, &e)) {
        np_set(m->np.netplay_status, "Selected lobby is no longer available.");
        return;
    }
    e.id[sizeof e.id - 1] = '\0';
    if (e.locked) {
        m->np.join_password[0] = '\0';
        m->np.join_dialog_open = true;
        return;
    }
    if (!cb->join) return;
    char bind[32];
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
        np_set(m->np.netplay_status, "No free UDP port near 7778. Try again.");
        return;
    }
    const int result = cb->join(u, &e, "", bind);
    if (result == 0) {
        const bool lan = np_starts_with(e.id, "lan:");
        m->np.room_is_lan = lan;
        np_format(m->np.room_address, sizeof m->np.room_address, "%.95s", lan ? e.id + 4 : "");
        m->np.room_max_players = e.max_players > 1 ? e.max_players : launcher_model_netplay_room_max_players(m, lan);
    } else if (result == -3) {
        np_set(m->np.netplay_status,
               "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    } else {
        np_set(m->np.netplay_status, "Could not join lobby.");
    }
}

void np_try_launch(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->launch_info) return;
    void* u = cb->user;
    RecompLauncherCNetplayMatchStart start{};
    if (!cb->launch_info(u, &start) || !start.valid) return;
    const char* noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
    if (!launcher_model_can_launch(m)) {
        std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun);
        np_format(m->np.netplay_status, sizeof m->np.netplay_status, "Cannot start: select your %s first.", noun);
        if (cb->clear_launch_pending) cb->clear_launch_pending(u);
        return;
    }
    const RecompLauncherCModProvider* mods = m->mod_provider;
    if (mods && mods->commit_netplay && !mods->commit_netplay(mods->user, launcher_model_rom_path(m))) {
        mod_note_error(m);
        np_format(m->np.netplay_status, sizeof m->np.netplay_status, "Cannot start: %s",
                  m->mods_status_text[0] ? m->mods_status_text : "this lobby's mods could not be applied on this machine.");
        return;
    }
    m->np.match_start = start;
    if (cb->clear_launch_pending) cb->clear_launch_pending(u);
    m->exit_request = 1;
}

namespace {

void lobby_row(LauncherModel* m, const LauncherTheme& th, int index, const RecompLauncherCNetplayLobbyEntry& e) {
    ImGui::PushID(index);
    ImGui::TableNextRow(0, 32.0f);
    ImGui::TableSetColumnIndex(0);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (ImGui::Selectable("##lobby_row", m->np.selected_lobby == index,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap |
                              ImGuiSelectableFlags_AllowDoubleClick,
                          ImVec2(0.0f, 26.0f))) {
        m->np.selected_lobby = index;
        m->np.netplay_status[0] = '\0';
        if (ImGui::IsMouseDoubleClicked(0)) np_join_selected(m);
    }
    const float text_drop = (24.0f - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + text_drop));
    np_draw_country_flag(th, e.country);
    char name[96];
    np_format(name, sizeof name, "%.95s", e.name[0] ? e.name : "Unnamed lobby");
    const char* tags = e.type == 1 && e.locked ? "  [ZIV-Ovar] [locked]" : e.type == 1 ? "  [ZIV-Ovar]"
                                                                       : e.locked      ? "  [locked]"
                                                                                       : "";
    char line[128];
    np_format(line, sizeof line, "%s%s", name, tags);
    ImGui::TextUnformatted(line);

    ImGui::TableSetColumnIndex(1);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_drop);
    char cell[32];
    np_format(cell, sizeof cell, "%d/%d", e.players, e.max_players);
    ImGui::TextUnformatted(cell);
    ImGui::TableSetColumnIndex(2);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_drop);
    if (e.spectators_allowed && e.max_spectators > 0) {
        np_format(cell, sizeof cell, "%d/%d", e.spectators, e.max_spectators);
        ImGui::TextUnformatted(cell);
    } else {
        np_text(th.text_muted, "No");
    }
    ImGui::TableSetColumnIndex(3);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_drop);
    if (e.latency_ms < 0) {
        np_text(th.text_muted, "\xE2\x80\x94");
    } else if (e.latency_estimated) {
        np_format(cell, sizeof cell, "~%d ms", e.latency_ms);
        np_text(th.text_muted, cell);
    } else {
        np_format(cell, sizeof cell, "%d ms", e.latency_ms);
        ImGui::TextUnformatted(cell);
    }
    ImGui::TableSetColumnIndex(4);
    const float pad = (ImGui::GetContentRegionAvail().x - 64.0f) * 0.5f;
    if (pad > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pad);
    const bool ok = launcher_model_netplay_disc_ok(m);
    if (!ok) ImGui::BeginDisabled();
    if (ImGui::Button("Join", ImVec2(64.0f, 24.0f))) {
        m->np.selected_lobby = index;
        m->np.netplay_status[0] = '\0';
        np_join_selected(m);
    }
    if (!ok) ImGui::EndDisabled();
    ImGui::PopID();
}

void lobby_list(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, ImVec2 size) {
    void* u = cb->user;
    begin_nav_child("netplay_lobbies", size, false);
    np_text(th.accent2, "LOBBIES");
    if (m->np.netplay_status[0]) np_text_wrapped(th.warn, m->np.netplay_status);
    np_push_blocks(m);
    if (cb->set_browse_mode) cb->set_browse_mode(u, m->np.netplay_mode == 1 ? 1 : 2);
    const int count = cb->list_count ? cb->list_count(u) : 0;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14.0f, 3.0f));
    if (ImGui::BeginTable("netplay_lobby_table", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 64.0f);
        ImGui::TableSetupColumn("Spectators", ImGuiTableColumnFlags_WidthFixed, 82.0f);
        ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 64.0f);
        ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 80.0f);
        ImGui::TableHeadersRow();
        if (count <= 0) {
            ImGui::TableNextRow(0, 32.0f);
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted("No lobbies yet - host one.");
        }
        for (int i = 0; cb->list_get && i < count; ++i) {
            RecompLauncherCNetplayLobbyEntry e{};
            if (!cb->list_get(u, i, &e)) continue;
            e.name[sizeof e.name - 1] = '\0';
            e.country[sizeof e.country - 1] = '\0';
            lobby_row(m, th, i, e);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

void online_column(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, ImVec2 size) {
    void* u = cb->user;
    begin_nav_child("netplay_online", size, false);
    const int count = cb->online_count(u);
    np_text(th.accent2, "PLAYERS ONLINE");
    ImGui::SameLine();
    char n[16];
    np_format(n, sizeof n, "%d", std::max(count, 0));
    np_text(th.text_muted, n);
    np_tooltip("Players on the lobby server for this game.", 0.0f, false);
    if (count <= 0) {
        np_text(th.text_muted, "Nobody else is online for this game.");
    } else {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 3.0f));
        if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 72.0f);
            for (int i = 0; i < count; ++i) {
                RecompLauncherCNetplayOnlinePlayer p{};
                if (!cb->online_get(u, i, &p)) continue;
                p.name[sizeof p.name - 1] = p.account_id[sizeof p.account_id - 1] = '\0';
                p.room_name[sizeof p.room_name - 1] = p.country[sizeof p.country - 1] = '\0';
                if (!p.is_self && recomp_moderation_is_blocked(p.account_id)) continue;
                ImGui::PushID(i);
                ImGui::TableNextRow(0, 26.0f);
                ImGui::TableSetColumnIndex(0);
                np_draw_country_flag(th, p.country);
                char shown[96];
                emoji_display(p.name[0] ? p.name : "Player", shown, sizeof shown);
                if (p.is_self) {
                    np_text(th.accent2, shown);
                    ImGui::SameLine();
                    np_text(th.text_muted, "(you)");
                } else {
                    ImGui::TextUnformatted(shown);
                    np_player_menu(m, th, p.account_id, p.name, nullptr);
                    if (recomp_moderation_is_ignored(p.account_id)) {
                        ImGui::SameLine();
                        np_text(th.text_muted, "(ignored)");
                    }
                }
                ImGui::TableSetColumnIndex(1);
                if (p.in_room) {
                    if (p.hosting) np_text(th.good, "Hosting");
                    else np_text(th.text, "In lobby");
                    if (p.room_name[0]) {
                        emoji_display(p.room_name, shown, sizeof shown);
                        np_tooltip(shown, 0.0f, false);
                    }
                } else {
                    np_text(th.text_muted, "Browsing");
                }
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
}

}  // namespace

void draw_netplay(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!m || !cb) return;
    void* u = cb->user;
    const bool lan = m->np.netplay_mode == 1;
    if (m->np.netplay_mode == 2 && !(cb->signin_state && cb->signin_state(u) == 2)) {
        launcher_model_set_view(m, 9);
        return;
    }
    np_display_choice(m);
    np_load_network_settings_once(m);
    np_offer_name_prompt(m);
    if (!m->np.lobby_connect_started) {
        if (lan) {
            if (cb->set_browse_mode) cb->set_browse_mode(u, 1);
            if (cb->request_list) cb->request_list(u);
            m->np.lobby_connect_started = true;
            m->np.netplay_status[0] = '\0';
        } else {
            np_connect_and_list(m);
        }
        m->np.selected_lobby = -1;
    }
    if (cb->pump) cb->pump(u);
    np_ingest_last_error(m, cb);
    if (cb->launch_pending && cb->launch_pending(u)) np_try_launch(m);

    const bool connected = cb->connected && cb->connected(u);
    if (connected) {
        if (np_starts_with(m->np.netplay_status, "Connecting")) m->np.netplay_status[0] = '\0';
    } else if (!(cb->connecting && cb->connecting(u))) {
        if (m->np.lobby_connect_started && np_starts_with(m->np.netplay_status, "Connecting"))
            np_set(m->np.netplay_status, "Could not reach lobby server.");
    }

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    if (lan) {
        lobby_list(m, th, cb, avail);
        return;
    }
    const bool side = cb->online_count && cb->online_get && avail.x >= 880.0f;
    const bool chat = cb->send_server_chat && cb->server_chat_count && cb->server_chat_get && connected;
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float top_h = chat && avail.y > 430.0f ? avail.y - 230.0f - spacing : chat ? 0.0f : avail.y;
    lobby_list(m, th, cb, ImVec2(side ? avail.x - 320.0f : avail.x, top_h));
    if (side) {
        ImGui::SameLine(0.0f, 20.0f);
        online_column(m, th, cb, ImVec2(300.0f, top_h));
    }
    if (chat) {
        begin_nav_child("netplay_server_chat", ImVec2(avail.x, 230.0f), false);
        const ChatPanelIo io{u, cb->send_server_chat, cb->server_chat_count, cb->server_chat_get};
        draw_chat_panel(m, th, io, "server_chat", "SERVER CHAT",
                        "Everyone online for this game sees this \xE2\x80\x94 no history, only what is said while you "
                        "are here.",
                        "Message everyone playing this game\xE2\x80\xA6", "Server chat is not available right now.",
                        m->np.server_chat_input, sizeof m->np.server_chat_input, &m->np.server_chat_last_serial,
                        &m->np.server_chat_focus);
        ImGui::EndChild();
    }
}
