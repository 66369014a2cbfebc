// One seat or spectator row of the room: who sits there, drag and drop to
// move players (the host moves anyone; a guest moves or swaps only itself),
// the host's kick button, P2's memory-card switch, and the dialog that
// answers another player's swap request.
#include "launcher/ui/draw.h"
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/netplay_chat.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"

#include <cstdint>
#include <cstring>

double s_swap_decline_until = 0.0;

namespace {

constexpr const char* kPayload = "NETPLAY_MEMBER_SLOT";

struct Found {
    const LobbySeatView* view = nullptr;
    int row = -1;
};

Found find_slot(const LobbySeatView* views, int count, int slot) {
    for (int v = 0; v < count; ++v) {
        const int64_t row = static_cast<int64_t>(slot) - views[v].first_slot;
        if (row >= 0 && row < views[v].rows) return {&views[v], static_cast<int>(row)};
    }
    return {};
}

bool psx_platform(const LauncherModel* m) { return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, "psx") == 0; }

bool can_drag(const RecompLauncherCNetplayCallbacks* cb, const RecompLauncherCNetplayMember& r, bool host) {
    if (r.local) return (host && cb->move_member) || cb->seat_move_self || cb->seat_swap_request;
    return host && cb->move_member;
}

void own_move(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView& v, int row) {
    void* u = cb->user;
    const int target = v.first_slot + row;
    if (v.taken[row]) {
        if (cb->seat_swap_request) {
            if (cb->seat_swap_request(u, target) != 0)
                np_format(m->np.netplay_status, sizeof m->np.netplay_status, "Could not ask %s to swap seats.",
                          v.members[row].name);
        } else {
            np_format(m->np.netplay_status, sizeof m->np.netplay_status, "%s%d is taken.", v.prefix, row + 1);
        }
        return;
    }
    if (!cb->seat_move_self || cb->seat_move_self(u, target) != 0)
        np_format(m->np.netplay_status, sizeof m->np.netplay_status, "Could not move to %s%d (seat refused by the host).",
                  v.prefix, row + 1);
}

constexpr const char* kNoHostSpectator = "This room cannot run the match with the host in the spectator table.";

void host_move(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb, const RecompLauncherCNetplayMember& who,
               const LobbySeatView& v, int source, int row) {
    if (cb->move_member(cb->user, source, v.first_slot + row) != 0)
        np_format(m->np.netplay_status, sizeof m->np.netplay_status, "Could not move %s to %s%d.", who.name, v.prefix,
                  row + 1);
}

}  // namespace

void np_drop_member(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView* views, int view_count, int source,
                    const LobbySeatView& v, int row) {
    if (!m || !cb || row < 0 || row >= v.rows) return;
    const Found from = find_slot(views, view_count, source);
    const int target = v.first_slot + row;
    if (!from.view || source == target) return;
    const RecompLauncherCNetplayMember& who = from.view->members[from.row];
    const bool host = cb->is_host && cb->is_host(cb->user);
    const bool spect = cb->host_can_spectate && cb->host_can_spectate(cb->user);
    if (!who.local) {
        if (host && cb->move_member) host_move(m, cb, who, v, source, row);
        return;
    }
    if (host && (from.view->spectators || v.spectators)) {
        if (spect) {
            if (cb->move_member) host_move(m, cb, who, v, source, row);
            else own_move(m, cb, v, row);
        } else if (v.spectators) {
            np_set(m->np.netplay_status, kNoHostSpectator);
        } else {
            own_move(m, cb, v, row);
        }
        return;
    }
    if (!host && from.view->spectators && v.taken[row] && v.members[row].host) {
        if (spect) own_move(m, cb, v, row);
        else np_set(m->np.netplay_status, kNoHostSpectator);
        return;
    }
    own_move(m, cb, v, row);
}

namespace {

void drag_handle(const LauncherTheme& th, bool draggable) {
    ImGui::InvisibleButton("##member_drag_handle", ImVec2(28.0f, 42.0f));
    const ImVec2 a = ImGui::GetItemRectMin();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 c = theme_u32(draggable ? th.text_muted : th.border);
    for (int i = -1; i <= 1; ++i) {
        const float y = a.y + 21.0f + 4.0f * static_cast<float>(i);
        dl->AddLine(ImVec2(a.x + 7.0f, y), ImVec2(a.x + 21.0f, y), c, 1.5f);
    }
    item_focus_ring(th.radius);
    if (draggable && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

const char* status_of(const LobbySeatView& v, const RecompLauncherCNetplayMember& r, const DudColor** color,
                      const LauncherTheme& th) {
    if (r.host) return *color = &th.good, "Host";
    if (v.spectators) return *color = &th.text_muted, "Watching";
    if (r.mods_known && r.missing_mods > 0) return *color = &th.warn, "Needs mods";
    if (r.mods_known && r.missing_files > 0) return *color = &th.warn, "Needs files";
    if (r.ready) return *color = &th.good, "Connected";
    return *color = &th.warn, "Not ready";
}

void status_tooltip(const LauncherModel* m, const LobbySeatView& v, const RecompLauncherCNetplayMember& r) {
    char text[320];
    text[0] = '\0';
    const bool reported = r.mods_known != 0;
    if (v.spectators) {
        np_set(text, "Runs the match in sync. Its controllers do not reach the game.");
    } else if (!r.host && !r.ready && (!reported || (r.missing_mods <= 0 && r.missing_files <= 0))) {
        np_set(text, "Has not selected their copy of the game yet.");
    } else if (!r.host && reported && r.missing_mods <= 0 && r.missing_files > 0) {
        np_format(text, sizeof text, "Has to select: %s", lobby_files_labels(m, r.missing_file_list).c_str());
    } else if (r.bios_known) {
        np_format(text, sizeof text, "BIOS: %s%s", r.zovirarodu ? "Zovirarodu" : "SCPH-1001",
                  r.has_scph ? "" : " (no SCPH dump)");
    }
    if (text[0]) np_tooltip(text, 0.0f, false);
}

void memcard_switch(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb,
                    const RecompLauncherCNetplayMember& r, bool host) {
    void* u = cb->user;
    const bool allowed = !cb->guest_memcards_allowed || cb->guest_memcards_allowed(u);
    const bool cap_present = r.memcard_capable && r.memcard_present;
    const bool in = cap_present && r.memcard_offered && allowed;
    bool clickable = false;
    if (r.local) clickable = cap_present;
    else if (host) clickable = (cap_present && (!allowed || r.memcard_offered)) || (!cap_present && !allowed);

    ImGui::SameLine(0.0f, 10.0f);
    const bool pressed = ImGui::InvisibleButton("##p2_memcard", ImVec2(18.0f, 26.0f));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A card with its top right corner cut off.
    const ImVec2 pts[5] = {a, ImVec2(b.x - 5.0f, a.y), ImVec2(b.x, a.y + 5.0f), b, ImVec2(a.x, b.y)};
    if (in) {
        DudColor fill = th.accent;
        fill.a = hovered ? 1.0f : 0.8f;
        dl->AddConvexPolyFilled(pts, 5, theme_u32(fill));
    } else {
        DudColor line = cap_present ? th.text : th.border;
        dl->AddPolyline(pts, 5, theme_u32(line), ImDrawFlags_Closed, 1.5f);
    }
    item_focus_ring(2.0f);
    if (clickable && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (pressed && clickable) {
        if (r.local) cb->set_memcard_offer(u, m->settings.memcard_enabled[0] > 0, r.memcard_offered ? 0 : 1);
        else if (cb->set_guest_memcards_allowed) cb->set_guest_memcards_allowed(u, in ? 0 : 1);
    }
    if (!hovered) return;
    char tip[512];
    if (in) {
        np_format(tip, sizeof tip,
                  "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                  "match. The host's slot-2 card is not used.%s",
                  r.name, clickable ? "\nClick to turn it off." : "");
    } else if (allowed && !r.memcard_capable) {
        np_format(tip, sizeof tip, "%s's launcher cannot bring a memory card (older build).", r.name);
    } else if (allowed && r.memcard_present) {
        if (r.local)
            np_set(tip, "Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match (needed for "
                        "games like Cardfall where each\nplayer duels from their own card). Click to turn it on.");
        else
            np_format(tip, sizeof tip, "%s has a memory card but has not offered it. Only %s can turn\nthat on.",
                      r.name, r.name);
    } else if (allowed) {
        if (r.local)
            np_set(tip, "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
        else
            np_format(tip, sizeof tip, "%s has no slot-1 memory card to bring.", r.name);
    } else if (r.memcard_capable) {
        np_format(tip, sizeof tip,
                  "Guest memory cards are turned off by the host \xE2\x80\x94 the match uses the\nhost's slot choices "
                  "only.%s",
                  host ? "\nClick to allow P2's card." : "");
    } else {
        np_format(tip, sizeof tip, "%s's launcher cannot bring a memory card (older build).", r.name);
    }
    np_tooltip(tip, 0.0f, false);
}

void kick_cell(const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView& v, int row, bool host) {
    const bool taken = v.taken[row];
    const RecompLauncherCNetplayMember& r = v.members[row];
    // The boot needs colour emoji; without them the font has no such glyph
    // and a plain cross says the same.
    char boot[32];
    if (recomp_emoji_backend_available()) emoji_display("\xF0\x9F\xA5\xBE", boot, sizeof boot);
    else np_set(boot, "\xC3\x97");
    std::strncat(boot, "##kick", sizeof boot - std::strlen(boot) - 1);
    if (taken && host && !r.host && cb->kick) {
        if (ImGui::Button(boot, ImVec2(34.0f, 34.0f))) cb->kick(cb->user, v.first_slot + row);
        np_tooltip("Kick player", 0.0f, false);
        return;
    }
    ImGui::BeginDisabled();
    ImGui::Button(boot, ImVec2(34.0f, 34.0f));
    ImGui::EndDisabled();
    const char* why = "Only the host can kick";
    if (host) {
        if (!taken) why = v.spectators ? "Open seat" : "Open slot";
        else if (r.host) why = "Cannot kick the host";
        else why = "Kick unavailable";
    }
    (void)th;
    np_tooltip(why, 0.0f, true);
}

}  // namespace

void draw_lobby_seat_row(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView& v,
                         int row, const LobbySeatView* views, int view_count, bool host, float line_height) {
    if (!m || !cb || row < 0 || row >= v.rows) return;
    const int slot = v.first_slot + row;
    const bool taken = v.taken[row];
    const RecompLauncherCNetplayMember& r = v.members[row];
    ImGui::PushID(slot + (v.spectators ? 1000 : 0));
    ImGui::TableNextRow(0, line_height);
    char label[16];
    np_format(label, sizeof label, "%s%d", v.prefix, row + 1);

    ImGui::TableSetColumnIndex(0);
    const ImVec2 cell = ImGui::GetCursorScreenPos();
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                      ImVec2(0.0f, line_height));
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload)) {
            int source = 0;
            if (p->DataSize == sizeof source) {
                std::memcpy(&source, p->Data, sizeof source);
                np_drop_member(m, cb, views, view_count, source, v, row);
            }
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::SetCursorScreenPos(cell);
    const bool draggable = taken && can_drag(cb, r, host);
    drag_handle(th, draggable);
    if (draggable && ImGui::BeginDragDropSource(0)) {
        ImGui::SetDragDropPayload(kPayload, &slot, sizeof slot);
        ImGui::TextUnformatted(label);
        ImGui::SameLine();
        ImGui::TextUnformatted(r.name);
        ImGui::SameLine();
        np_text(th.good, r.host ? "Host" : v.spectators ? "Watching" : "Connected");
        ImGui::EndDragDropSource();
    }

    ImGui::TableSetColumnIndex(1);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);

    ImGui::TableSetColumnIndex(2);
    ImGui::AlignTextToFramePadding();
    if (taken) {
        np_draw_country_flag(th, r.country);
        char shown[96];
        emoji_display(r.name, shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (!r.local) np_player_menu(m, th, r.account_id, r.name, nullptr);
        if (!v.spectators && slot == 1 && cb->set_memcard_offer && psx_platform(m)) memcard_switch(m, th, cb, r, host);
    } else {
        np_text(th.text_muted, v.spectators ? "Open seat" : "Open slot");
    }

    ImGui::TableSetColumnIndex(3);
    ImGui::AlignTextToFramePadding();
    if (taken) {
        const DudColor* color = &th.text;
        const char* status = status_of(v, r, &color, th);
        np_text(*color, status);
        status_tooltip(m, v, r);
    } else {
        np_text(th.text_muted, "Waiting");
    }

    ImGui::TableSetColumnIndex(4);
    ImGui::AlignTextToFramePadding();
    if (!taken || r.local || r.latency_ms < 0) {
        np_text(th.text_muted, "\xE2\x80\x94");
    } else {
        char ms[24];
        np_format(ms, sizeof ms, "%d ms", r.latency_ms);
        ImGui::TextUnformatted(ms);
    }

    ImGui::TableSetColumnIndex(5);
    kick_cell(th, cb, v, row, host);
    ImGui::PopID();
}

void draw_lobby_swap_request(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb,
                             const LobbySnapshot& s) {
    if (!m || !cb || !cb->seat_swap_incoming) return;
    void* u = cb->user;
    char name[64] = {};
    int slot = -1;
    if (!cb->seat_swap_incoming(u, name, sizeof name, &slot)) return;
    name[sizeof name - 1] = '\0';
    const double now = ImGui::GetTime();
    if (now < s_swap_decline_until) {
        if (cb->seat_swap_respond) cb->seat_swap_respond(u, 0);
        return;
    }
    if (!ImGui::IsPopupOpen("Swap seats?")) ImGui::OpenPopup("Swap seats?");
    if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    char line[160];
    np_format(line, sizeof line, "%s wants to swap seats with you.", name[0] ? name : "Another player");
    ImGui::TextUnformatted(line);
    if (slot >= 0) {
        if (s.spectator_places <= 0 || slot < s.spectator_base)
            np_format(line, sizeof line, "They are in P%lld; you would move there.", static_cast<long long>(slot) + 1);
        else
            np_format(line, sizeof line, "They are watching from S%lld; you would move there and they would take your seat.",
                      static_cast<long long>(slot) - s.spectator_base + 1);
        np_text(th.text_muted, line);
    }
    if (ImGui::Button("Swap", ImVec2(120.0f, 0.0f))) {
        if (cb->seat_swap_respond) cb->seat_swap_respond(u, 1);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Keep my seat", ImVec2(140.0f, 0.0f))) {
        if (cb->seat_swap_respond) cb->seat_swap_respond(u, 0);
        s_swap_decline_until = now + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
