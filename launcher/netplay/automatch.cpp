// The automatch dialogs: picking a queue, and answering a pairing the lobby
// server found ("Match found"), which follows the client's state and closes
// by itself once the offer is settled.
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"

void np_automatch_queue(LauncherModel* m, const char* queue_id) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb || !cb->automatch_queue) return;
    if (cb->automatch_queue(cb->user, queue_id ? queue_id : "") == 0) {
        m->np.netplay_status[0] = '\0';
        return;
    }
    const char* why = cb->automatch_error ? cb->automatch_error(cb->user) : nullptr;
    np_set(m->np.netplay_status, why && why[0] ? why : "Could not join the automatch queue.");
}

namespace {

void centre_next() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

void queue_dialog(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb) {
    void* u = cb->user;
    if (!ImGui::IsPopupOpen("Automatch")) ImGui::OpenPopup("Automatch");
    centre_next();
    if (!ImGui::BeginPopupModal("Automatch", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
    ImGui::TextUnformatted("Pick a queue. The server owns these settings for the whole match -- both players agreed to "
                           "them by queueing here, so neither side can change them once a pair is found.");
    ImGui::PopTextWrapPos();
    const int count = cb->automatch_queue_count ? cb->automatch_queue_count(u) : 0;
    if (!cb->automatch_queue_count || count == 0) np_text(th.warn, "This server has no automatch queues.");
    for (int i = 0; cb->automatch_queue_get && i < count; ++i) {
        RecompLauncherCNetplayQueue q{};
        if (!cb->automatch_queue_get(u, i, &q)) continue;
        q.id[sizeof q.id - 1] = q.name[sizeof q.name - 1] = '\0';
        q.description[sizeof q.description - 1] = q.release[sizeof q.release - 1] = '\0';
        ImGui::PushID(i);
        if (ImGui::Button(q.name[0] ? q.name : q.id, ImVec2(280.0f, 34.0f))) {
            np_automatch_queue(m, q.id);
            m->np.automatch_dialog_open = false;
            ImGui::CloseCurrentPopup();
        }
        if (q.description[0]) np_text_wrapped(th.text_muted, q.description);
        if (q.release[0]) {
            char line[80];
            np_format(line, sizeof line, "Release %s", q.release);
            np_text(th.text_muted, line);
        }
        ImGui::PopID();
    }
    if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f))) {
        m->np.automatch_dialog_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void found_dialog(const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, int state) {
    void* u = cb->user;
    centre_next();
    if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    RecompLauncherCNetplayMatchOffer o{};
    const bool filled = cb->automatch_found_get && cb->automatch_found_get(u, &o);
    o.name[sizeof o.name - 1] = o.handle[sizeof o.handle - 1] = o.country[sizeof o.country - 1] = '\0';
    o.queue[sizeof o.queue - 1] = '\0';
    char line[160];
    if (filled) {
        np_draw_country_flag(th, o.country);
        char shown[96];
        emoji_display(o.name[0] ? o.name : "Opponent", shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (o.handle[0]) {
            ImGui::SameLine();
            np_format(line, sizeof line, "@%s", o.handle);
            np_text(th.text_muted, line);
        }
        if (o.queue[0]) {
            np_format(line, sizeof line, "Queue: %s", o.queue);
            np_text(th.text_muted, line);
        }
        if (o.latency_ms < 0) np_set(line, "Estimated latency: unknown");
        else np_format(line, sizeof line, "Estimated latency: ~%d ms", o.latency_ms);
        np_text(th.text_muted, line);
    } else {
        ImGui::TextUnformatted("An opponent is ready.");
    }
    if (state == 3) {
        np_format(line, sizeof line, "Waiting for %s to accept...", filled && o.name[0] ? o.name : "the other player");
        np_text(th.accent2, line);
        np_text(th.text_muted, "If they decline you go back to the front of the queue, not the back.");
    } else {
        if (filled) {
            np_format(line, sizeof line, "Auto-declines in %ds", o.seconds_left);
            np_text(o.seconds_left > 5 ? th.text : th.warn, line);
        }
        if (ImGui::Button("Accept", ImVec2(140.0f, 34.0f)) && cb->automatch_accept) cb->automatch_accept(u, 1);
        ImGui::SameLine();
        if (ImGui::Button("Decline", ImVec2(140.0f, 34.0f)) && cb->automatch_accept) cb->automatch_accept(u, 0);
        np_text(th.text_muted, "Declining or letting this lapse puts you on a short queue cooldown.");
    }
    ImGui::EndPopup();
}

}  // namespace

void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    if (m->np.automatch_dialog_open) queue_dialog(m, th, cb);
    const int state = cb->automatch_state ? cb->automatch_state(cb->user) : 0;
    if (state == 2 || state == 3) {
        if (!m->np.match_found_shown) {
            m->np.match_found_shown = true;
            ImGui::OpenPopup("Match found");
        }
        found_dialog(th, cb, state);
        return;
    }
    m->np.match_found_shown = false;
    if (ImGui::IsPopupOpen("Match found") && ImGui::BeginPopupModal("Match found")) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}
