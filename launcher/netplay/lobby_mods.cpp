// What the room's mods ask of the player: the files from their own copies
// of other games that the room's mods need, the labels of other players'
// missing files, the "Mod files needed" and "Game ROM needed" dialogs, the
// room's game picker, and the "Lobby Mods" dialog with the host's mod
// choice and the guests' plan and downloads.
#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/netplay/lobby.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/model/model.h"
#include "launcher/ui/setup_wizard.h"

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

// The room's dialogs stay in the middle of the window as their content
// grows (their size is only known after their first frame).
void centre_next() {
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

}  // namespace

std::vector<LobbyMissingFile> lobby_local_missing_files(LauncherModel* m, const RecompLauncherCNetplayCallbacks* cb) {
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

void draw_lobby_mod_files_popup(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, bool host) {
    if (!m) return;
    const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(m, cb);
    std::string signature;
    for (const LobbyMissingFile& f : missing)
        signature += f.package_id + "/" + f.feature_id + "/" + f.resource.label + ";";
    lobby_files_note(signature);

    const char* id = "Mod files needed";
    if (s_lobby_files_open && !g_picker.open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    centre_next();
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
    centre_next();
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

// ---- Lobby Mods ----

namespace {

void host_feature_list(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    const char* empty = launcher_mod_listed_feature_count(p) > 0 ? "No mods enabled \xE2\x80\x94 vanilla match."
                                                                 : "No mod features installed.";
    const int count = p->feature_count ? p->feature_count(p->user) : 0;
    int shown = 0;
    for (int i = 0; p->feature_get && i < count; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f) || !launcher_mod_feature_listed(p, &f)) continue;
        f.id[sizeof f.id - 1] = f.package_id[sizeof f.package_id - 1] = f.name[sizeof f.name - 1] = '\0';
        f.package_name[sizeof f.package_name - 1] = f.package_version[sizeof f.package_version - 1] = '\0';
        f.status[sizeof f.status - 1] = '\0';
        ++shown;
        ImGui::PushID(i);
        bool on = f.enabled != 0;
        if (ImGui::Checkbox("##en", &on) && p->feature_enable) {
            if (p->feature_enable(p->user, f.package_id, f.id, on ? 1 : 0)) {
                if (cb && cb->mod_offer_changed) cb->mod_offer_changed(cb->user);
                if (on) prompt_missing_mod_resources(m, f.package_id, f.id, 0);
            } else {
                mod_note_error(m);
            }
        }
        if (f.conflict) {
            ImGui::SameLine();
            np_text(th.warn, "!");
            if (f.status[0]) np_tooltip(f.status, 0.0f, false);
        }
        ImGui::SameLine();
        ImGui::TextUnformatted(f.name);
        if (f.package_name[0] || f.package_version[0]) {
            ImGui::SameLine();
            char line[192];
            np_format(line, sizeof line, "(%s %s)", f.package_name[0] ? f.package_name : f.package_id,
                      f.package_version);
            np_text(th.text_muted, line);
        }
        if (f.enabled && f.option_count > 0 && p->feature_option_get) {
            ImGui::Indent(24.0f);
            for (int o = 0; o < f.option_count; ++o) {
                RecompLauncherCModOption opt{};
                if (!p->feature_option_get(p->user, f.package_id, f.id, o, &opt)) continue;
                ImGui::PushID(o);
                draw_mod_feature_option(m, f, opt);
                ImGui::PopID();
            }
            ImGui::Unindent(24.0f);
        }
        ImGui::Separator();
        ImGui::PopID();
    }
    if (!shown) np_text(th.text_muted, empty);
}

void download_arrow(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, int index,
                    const RecompLauncherCNetplayPlanEntry& e, bool downloads) {
    const int progress = cb->mod_xfer_item_progress ? cb->mod_xfer_item_progress(cb->user, index) : -1;
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - 64.0f);
    char tip[320];
    if (progress >= 0 && progress <= 99) {
        progress_bar(static_cast<float>(progress) / 100.0f, ImVec2(64.0f, 0.0f));
        np_format(tip, sizeof tip, "Downloading\xE2\x80\xA6 %d%%", progress);
        np_tooltip(tip, 0.0f, false);
        return;
    }
    const char* arrow = "\xE2\x86\x93";
    if (!downloads) {
        np_text(th.border, arrow);
        np_format(tip, sizeof tip, "%s %s cannot be downloaded from the host in this build", e.title, e.version);
        np_tooltip(tip, 0.0f, false);
        return;
    }
    char id[16];
    np_format(id, sizeof id, "%s##get", arrow);
    if (ImGui::SmallButton(id)) {
        const int result = cb->mod_xfer_start ? cb->mod_xfer_start(cb->user, index) : 1;
        if (result == -2)
            np_format(m->mods_status_text, sizeof m->mods_status_text, "Already downloading \xE2\x80\x94 let it finish, then get %s.",
                      e.title);
        else if (result != 0)
            np_format(m->mods_status_text, sizeof m->mods_status_text, "Could not start the download for %s.", e.title);
        else
            m->mods_status_text[0] = '\0';
    }
    if (e.installed)
        np_format(tip, sizeof tip,
                  "Get %s %s from the host again (replaces your copy \xE2\x80\x94 use this if the mod is not working)",
                  e.title, e.version);
    else
        np_format(tip, sizeof tip, "Download %s %s from the host", e.title, e.version);
    np_tooltip(tip, 0.0f, false);
}

void guest_plan_list(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb) {
    void* u = cb->user;
    const RecompLauncherCModProvider* p = m->mod_provider;
    np_text_wrapped(th.text_muted, "The host picks this lobby's mods. You will run this set when the match starts.");
    const int plans = cb->plan_count ? cb->plan_count(u) : 0;
    const int missing = cb->need_mods_count ? cb->need_mods_count(u) : 0;
    const int overall = cb->mod_xfer_progress ? cb->mod_xfer_progress(u) : -1;
    const bool downloads = !cb->mod_xfer_available || cb->mod_xfer_available(u);
    bool other_image = false;
    begin_nav_child("##lobby_plan_list", ImVec2(520.0f, 260.0f), true);
    if (plans <= 0) np_text(th.text_muted, "The host has not enabled any mods \xE2\x80\x94 vanilla match.");
    for (int i = 0; cb->plan_get && i < plans; ++i) {
        RecompLauncherCNetplayPlanEntry e{};
        if (!cb->plan_get(u, i, &e)) continue;
        e.package_id[sizeof e.package_id - 1] = e.version[sizeof e.version - 1] = e.title[sizeof e.title - 1] = '\0';
        e.status[sizeof e.status - 1] = e.host_runs[sizeof e.host_runs - 1] = '\0';
        if (e.installed && !launcher_mod_package_listed(p, e.package_id)) continue;
        if (!e.installed && std::strstr(e.status, "image")) other_image = true;
        ImGui::PushID(i);
        np_text(e.installed ? th.good : th.warn, e.installed ? "OK" : "--");
        ImGui::SameLine();
        ImGui::TextUnformatted(e.title);
        ImGui::SameLine();
        const int progress = cb->mod_xfer_item_progress ? cb->mod_xfer_item_progress(u, i) : -1;
        const char* dash = "  \xE2\x80\x94 ";
        const char* why = progress == -2 ? "download failed" : e.status[0] ? e.status : e.installed ? "" : "not installed";
        char line[320];
        np_format(line, sizeof line, "%s%s%s%s", e.version, why[0] ? dash : "", why, e.built_in ? "  [built-in]" : "");
        np_text(th.text_muted, line);
        download_arrow(m, th, cb, i, e, downloads);
        ImGui::Indent(24.0f);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
        for (const std::string& run : split(e.host_runs, '\n')) {
            np_format(line, sizeof line, "host runs: %.*s", static_cast<int>(run.size()), run.c_str());
            np_text(th.text_muted, line);
        }
        ImGui::PopTextWrapPos();
        ImGui::Unindent(24.0f);
        ImGui::Separator();
        ImGui::PopID();
    }
    ImGui::EndChild();

    char line[320];
    if (missing <= 0 && plans > 0) np_text(th.good, "You have every mod this lobby needs.");
    if (missing > 0) {
        np_format(line, sizeof line, "%d mod(s) unavailable. The match cannot start until they are.", missing);
        np_text(th.warn, line);
        if (other_image)
            np_text_wrapped(th.warn, "One or more mods target a different dump of this game than yours. Downloading "
                                     "will not help \xE2\x80\x94 the host and you need the same disc image.");
        if (downloads) {
            np_format(line, sizeof line,
                      "Download All fetches the %d missing mod(s) one after another; the arrow beside a row fetches "
                      "just that one. Downloading runs the host's code on your machine \xE2\x80\x94 only accept mods "
                      "from a host you trust.",
                      missing);
            np_text_wrapped(th.text_muted, line);
            if (overall >= 0 && overall <= 99) {
                progress_bar(static_cast<float>(overall) / 100.0f, ImVec2(320.0f, 0.0f));
                ImGui::SameLine();
                if (ImGui::Button("Cancel", ImVec2(100.0f, 0.0f)) && cb->mod_xfer_cancel) cb->mod_xfer_cancel(u);
            } else if (ImGui::Button(missing == 1 ? "Download" : "Download All", ImVec2(200.0f, 0.0f))) {
                if (!cb->mod_xfer_start_all || cb->mod_xfer_start_all(u) != 0)
                    np_set(m->mods_status_text, "The download did not start. Leave and re-join to be offered these mods, "
                                           "or install them yourself.");
                else
                    m->mods_status_text[0] = '\0';
            }
        } else {
            np_text_wrapped(th.text_muted, "This build cannot download mods from the host yet. Install them yourself "
                                           "to play. You can stay in the lobby \xE2\x80\x94 the match simply will not "
                                           "start until every player has them.");
        }
    }
    char error[256] = {};
    if (cb->mod_xfer_error && cb->mod_xfer_error(u, error, sizeof error)) {
        error[sizeof error - 1] = '\0';
        if (error[0]) {
            np_format(line, sizeof line, "Transfer failed: %s", error);
            np_text_wrapped(th.warn, line);
        }
    }
}

}  // namespace

void draw_lobby_mods_popup(LauncherModel* m, const LauncherTheme& th, const RecompLauncherCNetplayCallbacks* cb, bool host) {
    if (!m || !cb || !m->np.lobby_mods_open || !m->mod_provider || g_picker.open) return;
    const char* id = "Lobby Mods";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    centre_next();
    if (!ImGui::BeginPopupModal(id, &m->np.lobby_mods_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (host) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520.0f);
        np_text(th.text_muted, "Everyone in this lobby runs the mods you pick here.");
        ImGui::PopTextWrapPos();
        begin_nav_child("##lobby_mod_list", ImVec2(520.0f, 300.0f), true);
        host_feature_list(m, th, cb);
        ImGui::EndChild();
    } else {
        guest_plan_list(m, th, cb);
    }
    if (m->mods_status_text[0]) np_text_wrapped(th.warn, m->mods_status_text);
    if (ImGui::Button(launcher_i18n_text("Close"), ImVec2(120.0f, 0.0f))) {
        m->np.lobby_mods_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
