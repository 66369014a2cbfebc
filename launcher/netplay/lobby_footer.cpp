// The room's footer: Leave Lobby, the settings and mods dialogs, and PLAY
// for the host (enabled once everybody is ready), the game picker for a
// guest without a verified copy, or a waiting text. PLAY settles the
// automatic input delay and prediction from the players' latencies before
// the lobby client is asked to start the match.
#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"

#include <algorithm>

int np_auto_input_delay(int latency_ms, bool rollback) {
    const int l = std::max(0, latency_ms);
    if (!rollback) {
        if (l == 0) return 4;
        // Whole 33 ms frames rounded up, without overflowing on a peer's
        // absurd latency.
        const int k = l / 33 + (l % 33 != 0 ? 1 : 0);
        return k < 18 ? k + 3 : 20;
    }
    if (l < 50) return 4;
    if (l < 80) return 5;
    if (l < 120) return 7;
    if (l < 160) return 8;
    if (l < 200) return 9;
    return 10;
}

int np_auto_input_prediction(int delay) { return delay < 2 ? 6 : std::min(delay + 4, 16); }

const char* np_play_block_reason(const LobbySnapshot& s) {
    if (s.seated < 2) return "Waiting for another player to join";
    if (s.cannot_launch) return "Select your copy of the game first";
    if (s.my_missing_count > 0) return "Select the files this lobby's mods need first";
    if (s.not_ready_count > 0)
        return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
    if (s.needs_files_count > 0) return "Waiting for every player to select the files this lobby's mods need";
    return nullptr;
}

void np_start_match(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb) {
    if (!m || !cb) return;
    void* u = cb->user;
    if (cb->set_rollback) cb->set_rollback(u, m->np.rollback_enabled ? 1 : 0);
    int highest = 0;
    const int members = cb->member_count ? cb->member_count(u) : 0;
    for (int i = 0; cb->member_get && i < members; ++i) {
        RecompLauncherCNetplayMember r{};
        if (cb->member_get(u, i, &r) && !r.local) highest = std::max(highest, r.latency_ms);
    }
    if (!m->np.manual_input_delay && cb->set_input_delay) {
        m->np.input_delay = np_auto_input_delay(highest, m->np.rollback_enabled);
        cb->set_input_delay(u, m->np.input_delay);
    }
    if (m->np.rollback_enabled && !m->np.manual_input_prediction && cb->set_input_prediction) {
        m->np.input_prediction = np_auto_input_prediction(m->np.input_delay);
        cb->set_input_prediction(u, m->np.input_prediction);
    }
    if (cb->set_ready) cb->set_ready(u, !cb->need_mods_count || cb->need_mods_count(u) == 0 ? 1 : 0);
    if (!cb->request_start || cb->request_start(u, &m->settings) != 0) {
        np_set(m->np.netplay_status, "Could not start lobby (need at least two players, or server rejected start).");
        return;
    }
    m->np.netplay_status[0] = '\0';
    if (cb->launch_pending && cb->launch_pending(u)) np_try_launch(m);
    else np_set(m->np.netplay_status, "Starting match\xE2\x80\xA6");
}

void np_leave_lobby(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb) {
    if (!m) return;
    s_lobby_rom_dismissed = false;
    m->np.room_is_lan = false;
    m->np.lobby_settings_open = false;
    m->np.lobby_mods_open = false;
    m->np.room_max_players = 0;
    if (cb && cb->leave) cb->leave(cb->user);
    launcher_model_set_view(m, 3);
    m->np.lobby_connect_started = false;
}

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char* noun(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }

}  // namespace

void draw_lobby_footer(LauncherModel* m, const LauncherTheme& th, ImVec2 origin, float width) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    LobbySnapshot s;
    np_lobby_snapshot(m, cb, &s);

    ImGui::SetCursorScreenPos(origin);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    const bool leave = ImGui::Button(tr("Leave Lobby"), ImVec2(150.0f, 46.0f));
    ImGui::PopStyleColor(4);
    if (leave) {
        np_leave_lobby(m, cb);
        return;
    }

    ImGui::SetCursorScreenPos(ImVec2(origin.x + 160.0f, origin.y));
    if (ImGui::Button(tr(s.is_host ? "Settings" : "Room Info"), ImVec2(130.0f, 46.0f))) {
        g_lobby_settings_synced = false;
        m->np.lobby_settings_open = true;
    }
    np_tooltip(s.is_host ? "Room address, match settings, and the mod plan"
                         : "Room address and the settings the host chose",
               0.0f, false);

    if (m->mod_provider) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + 300.0f, origin.y));
        if (ImGui::Button(tr(s.is_host ? "Mods" : "View Mods"), ImVec2(130.0f, 46.0f))) m->np.lobby_mods_open = true;
        np_tooltip(s.is_host ? "Pick the mods everyone in this lobby will run"
                             : "See the mods the host has enabled for this lobby",
                   0.0f, false);
    }

    const ImVec2 right(origin.x + width - 210.0f, origin.y);
    ImGui::SetCursorScreenPos(right);
    if (s.is_host) {
        const char* why = np_play_block_reason(s);
        if (neon_cta("##lobby_play", tr("PLAY"), ImVec2(210.0f, 46.0f), !why, true) && !why) np_start_match(m, cb);
        if (why) np_tooltip(why, 0.0f, true);
    } else if (s.cannot_launch) {
        char label[64];
        np_format(label, sizeof label, "Select %s\xE2\x80\xA6", noun(m));
        if (neon_cta("##lobby_select_rom", label, ImVec2(210.0f, 46.0f), true, false)) lobby_pick_game_rom(m);
        np_tooltip("The match cannot start until you select your copy of the game.", 0.0f, false);
    } else {
        const char* wait = tr("Waiting for the host to start\xE2\x80\xA6");
        ImGui::SetCursorScreenPos(ImVec2(right.x, origin.y + (46.0f - ImGui::GetTextLineHeight()) * 0.5f));
        np_text(th.text_muted, wait);
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 46.0f));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}
