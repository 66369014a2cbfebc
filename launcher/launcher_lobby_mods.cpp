// What the room's mods ask of the player: the files from their own copies
// of other games that the room's mods need, the labels of other players'
// missing files, the "Mod files needed" and "Game ROM needed" dialogs and
// the room's game picker.
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_lobby.h"
#include "launcher/launcher_lobby_text.h"
#include "launcher/launcher_mod_feature_ops_least.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_setup_wizard.h"

#include <algorithm>
#include <cstring>

bool s_lobby_rom_dismissed = false;

namespace {

std::string s_lobby_files_seen;
bool s_lobby_files_open = false;

// The non-empty pieces of text between separators.
std::vector<std::string> split(const char* text, char separator) {
    std::vector<std::string> out;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, separator);
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len) out.emplace_back(p, len);
        p += len;
        if (*p) ++p;
    }
    return out;
}

template <size_t N>
std::string field(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

bool resource_slots(const RecompLauncherCModProvider* p) {
    return p && p->feature_resource_count && p->feature_resource_get;
}

const char* noun(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }

}  // namespace

std::vector<LobbyMissingFile> lobby_local_missing_files(LauncherModel* m, const NpCallbacks* cb) {
    std::vector<LobbyMissingFile> out;
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!cb || !resource_slots(p) || !cb->plan_count || !cb->plan_get) return out;
    const int plans = cb->plan_count(cb->user);
    for (int i = 0; i < plans; ++i) {
        RecompLauncherCNetplayPlanEntry e{};
        if (!cb->plan_get(cb->user, i, &e) || !e.installed) continue;
        const std::string package = field(e.package_id);
        for (const std::string& feature : split(field(e.features).c_str(), ',')) {
            const int count = p->feature_resource_count(p->user, package.c_str(), feature.c_str());
            for (int r = 0; r < count; ++r) {
                RecompLauncherCModResource res{};
                if (!p->feature_resource_get(p->user, package.c_str(), feature.c_str(), r, &res)) continue;
                res.label[sizeof res.label - 1] = res.path[sizeof res.path - 1] = '\0';
                res.description[sizeof res.description - 1] = res.status[sizeof res.status - 1] = '\0';
                if (!res.required || res.ready) continue;  // ready: a valid file is chosen
                const bool seen = std::any_of(out.begin(), out.end(), [&](const LobbyMissingFile& f) {
                    return std::strcmp(f.resource.label, res.label) == 0;
                });
                if (!seen) out.push_back({package, feature, field(e.title), res});
            }
        }
    }
    return out;
}

std::string lobby_files_labels(const LauncherModel* m, const char* list) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    std::vector<std::string> labels;
    auto add = [&labels](const std::string& text) {
        if (std::find(labels.begin(), labels.end(), text) == labels.end()) labels.push_back(text);
    };
    for (const std::string& entry : split(list, ';')) {
        const size_t slash = entry.find('/');
        if (slash == std::string::npos) continue;
        const std::string package = entry.substr(0, slash), feature = entry.substr(slash + 1);
        std::vector<std::string> found;
        if (resource_slots(p)) {
            const int count = p->feature_resource_count(p->user, package.c_str(), feature.c_str());
            for (int r = 0; r < count; ++r) {
                RecompLauncherCModResource res{};
                if (p->feature_resource_get(p->user, package.c_str(), feature.c_str(), r, &res) && res.required)
                    found.push_back(field(res.label));
            }
        }
        if (found.empty()) found.push_back(feature);
        for (const std::string& f : found) add(f);
    }
    std::string out;
    for (const std::string& l : labels) out += (out.empty() ? "" : ", ") + l;
    return out;
}

bool lobby_files_note(const std::string& signature) {
    // Only a growing set reopens the dialog: "Later" holds until then.
    if (signature != s_lobby_files_seen && signature.size() > s_lobby_files_seen.size()) s_lobby_files_open = true;
    s_lobby_files_seen = signature;
    if (signature.empty()) s_lobby_files_open = false;
    return s_lobby_files_open;
}

void lobby_files_later() { s_lobby_files_open = false; }

void draw_lobby_mod_files_popup(LauncherModel* m, const LauncherTheme& th, const NpCallbacks* cb, bool host) {
    if (!m) return;
    const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(m, cb);
    std::string signature;
    for (const LobbyMissingFile& f : missing)
        signature += f.package_id + "/" + f.feature_id + "/" + f.resource.label + ";";
    lobby_files_note(signature);

    const char* id = "Mod files needed";
    if (s_lobby_files_open && !g_picker.open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    if (!ImGui::BeginPopupModal(id, &s_lobby_files_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520.0f);
    ImGui::TextUnformatted(host ? "Mods enabled for this lobby use files from your own copy of other games. Select "
                                  "them before you start the match."
                                : "The host enabled mods that use files from your own copy of other games. Select "
                                  "them so the match can start.");
    for (const LobbyMissingFile& f : missing) {
        const std::string item = f.package_id + "/" + f.feature_id + "/" + f.resource.label + ";";
        ImGui::PushID(item.c_str());
        ImGui::Separator();
        ImGui::TextUnformatted(f.resource.label);
        ImGui::SameLine();
        char title[96];
        np_format(title, sizeof title, "(%s)", f.package_title.c_str());
        np_text(th.text_muted, title);
        if (f.resource.description[0]) np_text(th.text_muted, f.resource.description);
        np_text(th.warn, f.resource.status[0] ? f.resource.status : "Not selected");
        if (ImGui::Button(f.resource.path[0] ? "Change file" : "Select file"))
            pick_mod_feature_resource(m, f.package_id.c_str(), f.feature_id.c_str(), f.resource, nullptr);
        ImGui::PopID();
    }
    ImGui::PopTextWrapPos();
    ImGui::Separator();
    if (ImGui::Button("Later", ImVec2(120.0f, 0.0f))) {
        lobby_files_later();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void draw_lobby_rom_popup(LauncherModel* m, const LauncherTheme& th, bool cannot_launch) {
    if (!m) return;
    const char* id = "Game ROM needed";
    if (!cannot_launch) {
        s_lobby_rom_dismissed = false;
        if (ImGui::IsPopupOpen(id) && ImGui::BeginPopupModal(id)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    if (!s_lobby_rom_dismissed && !g_picker.open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const char* title = m->title && m->title[0] ? m->title : "this game";
    char line[320];
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520.0f);
    np_format(line, sizeof line, "Every player runs the match from their own copy of %s. Select your %s so the match "
              "can start.", title, noun(m));
    ImGui::TextUnformatted(line);
    if (m->rom_chosen && !launcher_model_rom_verified(m) && m->rom_name[0]) {
        np_format(line, sizeof line, "%s is not a recognized copy of %s.", m->rom_name, title);
        np_text(th.warn, line);
    }
    ImGui::PopTextWrapPos();
    np_format(line, sizeof line, "Select %s\xE2\x80\xA6", noun(m));
    if (ImGui::Button(line, ImVec2(180.0f, 0.0f))) lobby_pick_game_rom(m);
    ImGui::SameLine();
    if (ImGui::Button("Later", ImVec2(120.0f, 0.0f))) {
        s_lobby_rom_dismissed = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void lobby_pick_game_rom(LauncherModel* m) {
    if (!m) return;
    char title[64];
    np_format(title, sizeof title, "Select %s", noun(m));
    int count = 0;
    const char* filter = nullptr;
    const char* const* patterns = content_patterns(*m, &count, &filter);
    request_rom_picker(m, title, patterns, count, filter, false);
}

void lobby_mod_files_reset_for_test() {
    s_lobby_files_seen.clear();
    s_lobby_files_open = false;
    s_lobby_rom_dismissed = false;
}
