// The room page (view 7): the one-frame room snapshot, the seat tables, the
// notes about the match's BIOS and memory cards, the room chat and the
// room's dialogs; and the local player's seat for the shell's cards.
#include "launcher/model/cards.h"
#include "launcher/model/gate.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"
#include "launcher/ui/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool psx_platform(const LauncherModel* m) { return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, "psx") == 0; }

// Whether the member still keeps the match from starting.
bool member_not_ready(LobbySnapshot* s, const LauncherModel* m, const RecompLauncherCNetplayMember& r) {
    if (!r.mods_known) return !r.ready;
    if (r.local || r.missing_mods > 0) return !(r.ready && r.missing_mods <= 0);
    if (r.missing_files > 0) {
        ++s->needs_files_count;
        // Built whole, so that an entry longer than the line is left out like
        // any other that does not fit, not listed cut.
        const std::string entry = std::string(r.name) + " (" + lobby_files_labels(m, r.missing_file_list) + ")";
        np_append(s->needs_files_text, sizeof s->needs_files_text, s->needs_files_text[0] ? ", " : "", entry.c_str());
    }
    return !r.ready;
}

}  // namespace

void np_lobby_snapshot(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb, LobbySnapshot* s) {
    if (!s) return;
    std::memset(s, 0, sizeof *s);
    if (!m || !cb) {
        s->seat_count = 2;
        return;
    }
    void* u = cb->user;
    s->is_host = cb->is_host && cb->is_host(u);
    const int members = cb->member_count ? cb->member_count(u) : 0;

    const int capacity = cb->room_capacity ? cb->room_capacity(u) : 0;
    if (capacity > 1) {
        m->np.room_max_players = capacity;
        s->seat_count = std::min(capacity, 8);
    } else {
        const int limit = m->np.room_max_players >= 1 ? m->np.room_max_players
                                                   : launcher_model_netplay_room_max_players(m, m->np.room_is_lan);
        s->seat_count = limit > 1 ? std::min(limit, 8) : 2;
    }

    if (cb->allow_spectators && cb->allow_spectators(u)) {
        s->spectator_places = cb->max_spectators ? std::clamp(cb->max_spectators(u), 0, 4) : 0;
        s->spectator_base = cb->spectator_slot ? cb->spectator_slot(u, 0) : 0;
        // A base too near the top of the range would overflow the places'
        // slot numbers: no spectator places then either.
        if (s->spectator_base < 1 || s->spectator_base > INT32_MAX - 4) s->spectator_places = 0;
    }

    for (int i = 0; cb->member_get && i < members; ++i) {
        RecompLauncherCNetplayMember r{};
        if (!cb->member_get(u, i, &r)) continue;
        r.name[sizeof r.name - 1] = '\0';
        r.missing_file_list[sizeof r.missing_file_list - 1] = '\0';
        r.account_id[sizeof r.account_id - 1] = '\0';
        r.country[sizeof r.country - 1] = '\0';
        if (r.spectator) {
            // Peers choose their slot numbers: no overflow for any of them.
            const int64_t place = static_cast<int64_t>(r.slot) - s->spectator_base;
            if (place >= 0 && place < s->spectator_places) {
                s->spectator_members[place] = r;
                s->spectator_taken[place] = r.name[0] != '\0';
            }
        } else if (r.slot >= 0 && r.slot < 8) {
            s->seat_members[r.slot] = r;
            s->seat_taken[r.slot] = r.name[0] != '\0';
        }
    }

    for (int i = 0; i < s->seat_count; ++i) {
        if (!s->seat_taken[i]) continue;
        ++s->seated;
        const RecompLauncherCNetplayMember& r = s->seat_members[i];
        if (r.host) continue;
        if (member_not_ready(s, m, r)) {
            ++s->not_ready_count;
            np_append(s->not_ready_names, sizeof s->not_ready_names, s->not_ready_names[0] ? ", " : "", r.name);
        }
    }

    const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(m, cb);
    s->my_missing_count = static_cast<int>(missing.size());
    for (const LobbyMissingFile& f : missing)
        np_append(s->my_missing_names, sizeof s->my_missing_names, s->my_missing_names[0] ? ", " : "", f.resource.label);
    s->cannot_launch = !launcher_model_can_launch(m);
    s->psx_link_layout = s->seat_count > 3 && ((cb->lobby_type && cb->lobby_type(u) == 1) ||
                                               (cb->lobby_types_available && cb->lobby_types_available(u)));
}

int np_guess_local_seat(const LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->user) return 0;
    void* u = cb->user;
    if (cb->launch_info) {
        RecompLauncherCNetplayMatchStart start{};
        if (cb->launch_info(u, &start) && start.valid && start.local_seat >= 0) return start.local_seat;
    }
    const char* name = m->settings.player_name;
    if (!name[0]) {
        name = cb->default_name ? cb->default_name(u) : nullptr;
        if (!name || !name[0]) name = nullptr;
    }
    if (name && cb->member_count && cb->member_get) {
        const int n = cb->member_count(u);
        for (int i = 0; i < n; ++i) {
            RecompLauncherCNetplayMember r{};
            if (!cb->member_get(u, i, &r)) continue;
            r.name[sizeof r.name - 1] = '\0';
            if (std::strcmp(r.name, name) == 0) return r.slot >= 0 ? r.slot : i;
        }
    }
    if (cb->is_host) cb->is_host(u);
    return 0;
}

namespace {

constexpr const char* kSaveNote = "\nNote: Save states are not cross compatible with SCPH1001 and Zovirarodu sessions";

void bios_note(const LobbySnapshot& s, const LauncherTheme& th) {
    const RecompLauncherCNetplayMember* host = nullptr;
    bool all_scph = true;
    for (int i = 0; i < s.seat_count; ++i) {
        if (!s.seat_taken[i]) continue;
        const RecompLauncherCNetplayMember& r = s.seat_members[i];
        if (r.host && !host) host = &r;
        if (!r.bios_known || !r.has_scph) all_scph = false;
    }
    if (!host) return;
    char text[256];
    if (!host->bios_known || host->zovirarodu) {
        np_format(text, sizeof text, "Host has selected Zovirarodu for this session.%s", kSaveNote);
        np_text_wrapped(th.good, text);
    } else if (all_scph) {
        np_format(text, sizeof text, "All users agree on proprietary BIOS SCPH1001.bin for this session.%s", kSaveNote);
        np_text_wrapped(th.good, text);
    } else {
        np_format(text, sizeof text,
                  "1 or more users lacks proprietary BIOS, using Zovirarodu for this session instead.%s", kSaveNote);
        np_text_wrapped(th.warn, text);
    }
}

bool seat_table(const char* id, const char* third, const LauncherModel* m, const LauncherTheme& th,
                const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView& view, const int* rows, int row_count,
                const LobbySeatView* views, int view_count, bool host) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable(id, 6, flags)) return false;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32.0f);
    ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40.0f);
    ImGui::TableSetupColumn(third, ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100.0f);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72.0f);
    ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56.0f);
    ImGui::TableHeadersRow();
    for (int i = 0; i < row_count; ++i)
        draw_lobby_seat_row(const_cast<LauncherModel*>(m), th, cb, view, rows[i], views, view_count, host, 42.0f);
    ImGui::EndTable();
    return true;
}

void seats_column(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, const LobbySnapshot& s) {
    void* u = cb->user;
    np_text(th.accent2, "PLAYERS");
    ImGui::SameLine(0.0f, 0.0f);
    char line[256];
    np_format(line, sizeof line, "  %d / %d seated", s.seated, s.seat_count);
    np_text(th.text_muted, line);
    if (m->np.netplay_status[0]) np_text_wrapped(th.warn, m->np.netplay_status);

    LobbySeatView views[2] = {
        {s.seat_members, s.seat_taken, s.seat_count, 0, false, "P"},
        {s.spectator_members, s.spectator_taken, s.spectator_places, s.spectator_base, true, "S"},
    };
    const int view_count = s.spectator_places > 0 ? 2 : 1;
    int all_rows[8];
    for (int i = 0; i < 8; ++i) all_rows[i] = i;

    if (!s.psx_link_layout) {
        if (s.spectator_places > 0) np_text(th.text_muted, "Players");
        seat_table("lobby_players", "Player", m, th, cb, views[0], all_rows, s.seat_count, views, view_count,
                   s.is_host);
    } else {
        np_text(th.accent, "ZIV-Ovar lobby");
        ImGui::SameLine(0.0f, 0.0f);
        np_text(th.text_muted, " \xE2\x80\x94 two linked consoles, 2 players each");
        np_text(th.text, "Console A \xE2\x80\x94 Players 1 & 2");
        const int a_rows[2] = {0, 1};
        seat_table("lobby_players_a", "Player", m, th, cb, views[0], a_rows, 2, views, view_count, s.is_host);
        np_text(th.text, "Console B \xE2\x80\x94 Players 3 & 4");
        int b_rows[2];
        int b_count = 0;
        if (s.seat_count > 2) b_rows[b_count++] = 2;
        if (s.seat_count >= 4) b_rows[b_count++] = 3;
        seat_table("lobby_players_b", "Player", m, th, cb, views[0], b_rows, b_count, views, view_count, s.is_host);
        if (s.seat_count < 3 || (!s.seat_taken[2] && (s.seat_count == 3 || !s.seat_taken[3])))
            np_text_wrapped(th.text_muted,
                            "Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race.");
    }

    const RecompLauncherCNetplayMember& p2 = s.seat_members[1];
    if (s.seat_count > 1 && s.seat_taken[1] && cb->set_memcard_offer && psx_platform(m) && p2.memcard_capable &&
        p2.memcard_present && p2.memcard_offered && (!cb->guest_memcards_allowed || cb->guest_memcards_allowed(u))) {
        np_format(line, sizeof line, "P2 (%s) brings their memory card \xE2\x80\x94 it is slot 2 for everyone this match.",
                  p2.name);
        np_text_wrapped(th.text_muted, line);
    }

    if (s.spectator_places > 0) {
        np_text(th.text_muted, "Spectators");
        seat_table("lobby_spectators", "Spectator", m, th, cb, views[1], all_rows, s.spectator_places, views,
                   view_count, s.is_host);
        for (int i = 0; i < s.spectator_places; ++i) {
            if (!s.spectator_taken[i] || !s.spectator_members[i].host) continue;
            np_text_wrapped(th.text_muted,
                            s.is_host ? "You are hosting from the spectator table: you keep save states and the host "
                                        "controls; your controller is not in the game."
                                      : "The host is spectating and still runs the match.");
            break;
        }
    }

    if (psx_platform(m) && s.seat_count > 0) bios_note(s, th);

    if (cb->seat_swap_outgoing) {
        const int outcome = cb->seat_swap_outgoing(u);
        if (outcome == 1) {
            np_text(th.text_muted, "Waiting for the other player to accept the seat swap\xE2\x80\xA6");
        } else if (outcome == -1) {
            np_text(th.warn, "That player kept their seat.");
            ImGui::SameLine();
            if (ImGui::SmallButton("OK##swapres") && cb->seat_swap_clear) cb->seat_swap_clear(u);
        } else if (outcome == 2 && cb->seat_swap_clear) {
            cb->seat_swap_clear(u);
        }
    }
    const double now = ImGui::GetTime();
    if (now < s_swap_decline_until) {
        np_format(line, sizeof line, "Declining seat requests for another %d s.",
                  static_cast<int>(s_swap_decline_until - now) + 1);
        np_text(th.text_muted, line);
    }
    if (s.is_host && (cb->move_member || cb->kick)) {
        np_text_wrapped(th.text_muted, s.spectator_places > 0
                                           ? "Drag a row to move a player; drag between the tables to move somebody "
                                             "in or out of play."
                                           : "Drag a row to move a player to another seat.");
    }
}

}  // namespace

void draw_lobby(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    void* u = cb->user;
    np_display_choice(m);
    if (cb->pump) cb->pump(u);
    np_ingest_last_error(m, cb);
    if (cb->set_memcard_offer && psx_platform(m)) cb->set_memcard_offer(u, m->settings.memcard_enabled[0] > 0, -1);
    if (cb->set_can_launch) cb->set_can_launch(u, launcher_model_can_launch(m) ? 1 : 0);
    if (cb->launch_pending && cb->launch_pending(u)) np_try_launch(m);

    const bool in_room = cb->in_lobby ? cb->in_lobby(u) != 0 : m->np.room_is_lan;
    if (!in_room) {
        np_text(th.text_muted, "Leaving lobby\xE2\x80\xA6");
        return;
    }

    LobbySnapshot s;
    np_lobby_snapshot(m, cb, &s);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const bool wide = avail.x >= 920.0f;
    const float seats_w = wide ? avail.x - 400.0f : avail.x;
    const float seats_h = wide ? avail.y : std::max(120.0f, avail.y - 332.0f);
    begin_nav_child("lobby_seats", ImVec2(seats_w, seats_h), false);
    seats_column(m, th, cb, s);
    ImGui::EndChild();
    if (wide) {
        ImGui::SameLine(0.0f, 20.0f);
    } else {
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
    }
    begin_nav_child("lobby_side", ImVec2(wide ? 380.0f : avail.x, wide ? avail.y : 320.0f), false);
    if (cb->send_chat && cb->chat_count && cb->chat_get) {
        const ChatPanelIo io{u, cb->send_chat, cb->chat_count, cb->chat_get};
        draw_chat_panel(m, th, io, "lobby_chat", "CHAT", "Say hello \xE2\x80\x94 everyone in the room sees this.",
                        "Message the lobby\xE2\x80\xA6", "Chat is not available in this room.", m->np.chat_input,
                        sizeof m->np.chat_input, &m->np.chat_last_serial, &m->np.chat_focus);
    } else {
        np_text(th.accent2, "CHAT");
        np_text_wrapped(th.text_muted, "This build does not have lobby chat.");
    }
    ImGui::EndChild();

    draw_lobby_settings_modal(m, th, cb, s.is_host);
    draw_lobby_swap_request(m, th, cb, s);
    draw_lobby_rom_popup(m, th, s.cannot_launch);
    draw_lobby_mods_popup(m, th, cb, s.is_host);
    if (!m->np.lobby_mods_open && !s.cannot_launch) draw_lobby_mod_files_popup(m, th, cb, s.is_host);
}
