// Chat panels, the player menu and the message report dialog.
#include "launcher/netplay/netplay_chat.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A client's record may fill a field to its last byte.
template <size_t N>
void cut(char (&field)[N]) {
    field[N - 1] = '\0';
}

const char* tr(const char* text) { return launcher_i18n_text(text); }

void tooltip_any(const char* text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

struct Reason {
    const char* key;
    const char* label;
};
constexpr Reason kReasons[kReportReasonCount] = {
    {"harassment", "Harassment"},   {"hate_speech", "Hate speech"},      {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"}, {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};

void chat_line(LauncherModel* m, const LauncherTheme& th, RecompLauncherCNetplayChatLine& line) {
    cut(line.name);
    cut(line.message_id);
    cut(line.account_id);
    cut(line.text);
    char text[640];
    emoji_display(line.text, text, sizeof text);
    if (line.system) {
        np_text_wrapped(th.text_muted, text);
        return;
    }
    if (!line.own && recomp_moderation_is_ignored(line.account_id)) return;
    char name[128];
    emoji_display(line.name[0] ? line.name : "?", name, sizeof name);
    ImGui::PushID(line.serial);
    np_text(line.own ? th.good : th.accent, name);
    if (!line.own) np_player_menu(m, th, line.account_id, line.name, line.message_id);
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopID();
}

}  // namespace

ChatPanelIo np_room_chat_io(const RecompLauncherCNetplayCallbacks* cb) {
    if (!cb) return {};
    return {cb->user, cb->send_chat, cb->chat_count, cb->chat_get};
}

ChatPanelIo np_server_chat_io(const RecompLauncherCNetplayCallbacks* cb) {
    if (!cb) return {};
    return {cb->user, cb->send_server_chat, cb->server_chat_count, cb->server_chat_get};
}

bool np_chat_submit(LauncherModel* m, const ChatPanelIo& io, char* input, const char* unavailable_text) {
    if (!input) return false;
    size_t len = std::strlen(input);
    while (len && input[len - 1] == ' ') input[--len] = '\0';
    const char* start = input;
    while (*start == ' ') ++start;
    if (!*start) return false;
    char stored[1024];
    emoji_restore(start, stored);
    if (!io.send || io.send(io.user, stored) != 0) {
        if (m) np_set(m->np.netplay_status, unavailable_text);
        return false;
    }
    input[0] = '\0';
    return true;
}

void draw_chat_panel(LauncherModel* m, const LauncherTheme& th, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* unavailable_text,
                     char* input, size_t input_size, unsigned* last_serial, bool* focus) {
    ImGui::PushID(id);
    np_text(th.accent2, title);
    const float row = ImGui::GetFrameHeight() + 10.0f;
    const float log_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - row);
    begin_nav_child("##chat_log", ImVec2(ImGui::GetContentRegionAvail().x, log_h), true);
    const int count = io.count ? io.count(io.user) : 0;
    if (count <= 0) np_text(th.text_muted, empty_text);
    bool fetched = false;
    unsigned newest = 0;
    for (int i = 0; i < count && io.get; ++i) {
        RecompLauncherCNetplayChatLine line{};
        if (!io.get(io.user, i, &line)) continue;
        fetched = true;
        newest = static_cast<unsigned>(line.serial);
        chat_line(m, th, line);
    }
    if (fetched && last_serial && newest != *last_serial) {
        ImGui::SetScrollHereY(1.0f);
        *last_serial = newest;
    }
    ImGui::EndChild();

    if (focus && *focus) {
        ImGui::SetKeyboardFocusHere();
        *focus = false;
    }
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 80.0f);
    bool entered = false;
    if (input && input_size) {
        entered = ImGui::InputTextWithHint(
            "##chat_input", hint, input, input_size,
            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
    }
    ImGui::SameLine();
    const bool send = ImGui::Button(tr("Send"), ImVec2(72.0f, 0.0f));
    if (entered && focus) *focus = true;
    if (entered || send) np_chat_submit(m, io, input, unavailable_text);
    ImGui::PopID();
}

void np_toggle_ignore(const char* account_id, const char* name) {
    if (!account_id || !account_id[0]) return;
    const int level = recomp_moderation_level(account_id);
    if (level == 2) return;  // a block already hides the chat
    recomp_moderation_set(account_id, name ? name : "", level == 0 ? 1 : 0);
}

void np_toggle_block(const char* account_id, const char* name) {
    if (!account_id || !account_id[0]) return;
    const int level = recomp_moderation_level(account_id);
    recomp_moderation_set(account_id, name ? name : "", level == 2 ? 0 : 2);
}

void np_open_report(LauncherModel* m, const char* message_id, const char* name) {
    LauncherNetplayState& np = m->np;
    np_set(np.report_message_id, message_id);
    np_set(np.report_player, name && name[0] ? name : "Player");
    np.report_note[0] = '\0';
    np.report_error[0] = '\0';
    np.report_reason = 0;
    np.report_dialog_open = true;
}

void np_player_menu(LauncherModel* m, const LauncherTheme& th, const char* account_id, const char* name,
                    const char* message_id) {
    if (!m || m->np.netplay_mode != 2) return;
    if (!ImGui::BeginPopupContextItem("##player_menu")) return;
    char shown[96];
    emoji_display(name && name[0] ? name : "Player", shown, sizeof shown);
    np_text(th.text_muted, shown);
    ImGui::Separator();
    if (!account_id || !account_id[0]) {
        np_text(th.text_muted, tr("Signed-out players cannot be ignored:"));
        np_text(th.text_muted, tr("there is no account to remember."));
        ImGui::EndPopup();
        return;
    }
    const int level = recomp_moderation_level(account_id);
    if (ImGui::MenuItem(tr("Ignore Player"), nullptr, level != 0, level != 2)) np_toggle_ignore(account_id, name);
    tooltip_any(level == 2 ? tr("Already blocked, which includes this")
                           : tr("Hide their chat. They can still be in your lobby."));
    if (ImGui::MenuItem(tr("Block Player"), nullptr, level == 2)) np_toggle_block(account_id, name);
    tooltip_any(tr("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->report_chat && message_id && message_id[0]) {
        ImGui::Separator();
        if (ImGui::MenuItem(tr("Report Message..."))) np_open_report(m, message_id, name);
        tooltip_any(tr("Send this line to the server's moderation queue. The server records what IT relayed, not "
                       "text from here."));
    }
    ImGui::Separator();
    if (ImGui::MenuItem(tr("Moderation list..."))) m->np.moderation_list_open = true;
    ImGui::EndPopup();
}

const char* np_report_reason_key(int reason) {
    return reason >= 0 && reason < kReportReasonCount ? kReasons[reason].key : kReasons[0].key;
}

const char* np_report_reason_label(int reason) {
    return reason >= 0 && reason < kReportReasonCount ? kReasons[reason].label : kReasons[0].label;
}

bool np_send_report(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    LauncherNetplayState& np = m->np;
    if (!cb || !cb->report_chat || !np.report_message_id[0]) return false;
    const char* ids[1] = {np.report_message_id};
    if (cb->report_chat(cb->user, ids, 1, np_report_reason_key(np.report_reason), np.report_note) != 0) {
        np_set(np.report_error, "Could not send the report. Are you still connected?");
        return false;
    }
    np.report_dialog_open = false;
    np_set(np.netplay_status, "Report sent to the moderation queue.");
    return true;
}

void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    LauncherNetplayState& np = m->np;
    const char* title = "Report Message";
    if (np.report_dialog_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!np.report_dialog_open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    np_text(th.text_muted, tr("Reporting a message from"));
    ImGui::SameLine();
    char who[96];
    emoji_display(np.report_player, who, sizeof who);
    ImGui::TextUnformatted(who);

    if (np.report_reason < 0 || np.report_reason >= kReportReasonCount) np.report_reason = 0;
    np_text(th.text_muted, tr("Reason"));
    ImGui::SetNextItemWidth(260.0f);
    if (ImGui::BeginCombo("##report_reason", tr(kReasons[np.report_reason].label))) {
        for (int i = 0; i < kReportReasonCount; ++i)
            if (ImGui::Selectable(tr(kReasons[i].label), i == np.report_reason)) np.report_reason = i;
        ImGui::EndCombo();
    }
    np_text(th.text_muted, tr("Anything to add (optional)"));
    ImGui::SetNextItemWidth(460.0f);
    ImGui::InputTextWithHint("##report_note", tr("What happened, in a sentence"), np.report_note,
                             sizeof np.report_note);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.text_muted));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
    ImGui::TextUnformatted(tr("The server already has the message and records its own copy, along with a little of "
                              "the conversation around it. Nothing is sent from here except the reason and your "
                              "note."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (np.report_error[0]) np_text(th.warn, np.report_error);

    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        np.report_dialog_open = false;
        close = true;
    }
    ImGui::SameLine();
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    const bool can_send = cb && cb->report_chat && np.report_message_id[0];
    if (!can_send) ImGui::BeginDisabled();
    if (ImGui::Button(tr("Send Report"), ImVec2(150.0f, 0.0f)) && can_send && np_send_report(m)) close = true;
    if (!can_send) ImGui::EndDisabled();
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
