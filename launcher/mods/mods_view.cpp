#include "launcher/mods/mods_view.h"

#include "launcher/model/assets.h"
#include "launcher/mods/commit_job.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/fonts.h"
#include "launcher/mods/mod_features.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/model/model.h"
#include "launcher/model/model_wiring.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/settings_rows.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* text_hook(const char* text) { return launcher_i18n_text(text); }

void muted(const LauncherTheme& th, const char* text) { ImGui::TextColored(theme_vec4(th.text_muted), "%s", text); }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* package_extension(const RecompLauncherCModProvider* p) {
    const char* e = p ? static_cast<const char*>(p->reserved_1) : nullptr;
    return e && e[0] ? e : ".psxmod";
}

const char* package_file_type(const RecompLauncherCModProvider* p) {
    const char* t = p ? static_cast<const char*>(p->reserved_2) : nullptr;
    return t && t[0] ? t : "Tamarind mod package (.psxmod)";
}

}  // namespace

// ---- Shared rules ----

bool mod_provider_has_features(const RecompLauncherCModProvider* p) {
    return p && p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable &&
           p->feature_set_option;
}

bool mod_settings_group_package(const char* package_id) {
    return package_id && launcher_settings_group(package_id) != nullptr;
}

bool mod_ps2_layout(const LauncherModel* model) { return model && is_ps2_host(model); }

bool mod_text_matches(const char* query, const RecompLauncherCModPackage& package) {
    if (!query || !query[0]) return true;
    const std::string hay = lower(std::string(package.name) + " " + package.id + " " + package.author + " " +
                                  package.description);
    return hay.find(lower(query)) != std::string::npos;
}

bool mod_link_url_allowed(const char* url) {
    if (!url) return false;
    const std::string u = lower(url);
    return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
}

bool mod_text_link(const char* label, const char* url) {
    ImGui::TextColored(g_link_color, "%s", label);
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    if (hovered) {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1),
                                            ImGui::ColorConvertFloat4ToU32(g_link_color));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (url && url[0]) ImGui::SetTooltip("%s", url);
    }
    // Only web addresses go to the system: a package's manifest chooses them.
    if (clicked && mod_link_url_allowed(url)) SDL_OpenURL(url);
    return clicked;
}

std::vector<ModAuthorPiece> mod_author_pieces(const char* text, const RecompLauncherCModAuthorLink* links, int count) {
    std::vector<ModAuthorPiece> out;
    if (!text || !text[0]) return out;
    const std::string s(text);
    const int n = static_cast<int>(s.size());
    if (!links || count < 1) {
        out.push_back({0, n, -1});
        return out;
    }
    count = std::min(count, 8);
    int pos = 0;
    while (pos < n) {
        int best = -1;
        size_t best_at = std::string::npos;
        for (int i = 0; i < count; ++i) {
            if (!links[i].name[0] || !links[i].url[0]) continue;
            const size_t at = s.find(links[i].name, static_cast<size_t>(pos));
            if (at != std::string::npos && at < best_at) best_at = at, best = i;
        }
        if (best < 0) {
            out.push_back({pos, n - pos, -1});
            break;
        }
        if (static_cast<int>(best_at) > pos) out.push_back({pos, static_cast<int>(best_at) - pos, -1});
        const int len = static_cast<int>(std::strlen(links[best].name));
        out.push_back({static_cast<int>(best_at), len, best});
        pos = static_cast<int>(best_at) + len;
    }
    return out;
}

void draw_linkified_mod_author(const char* text, const RecompLauncherCModAuthorLink* links, int count,
                               const LauncherTheme& th) {
    if (!text || !text[0]) return;
    muted(th, "by: ");
    for (const ModAuthorPiece& piece : mod_author_pieces(text, links, count)) {
        ImGui::SameLine(0.0f, 0.0f);
        const std::string part(text + piece.start, static_cast<size_t>(piece.length));
        if (piece.link < 0) {
            muted(th, part.c_str());
        } else {
            ImGui::PushID(piece.start);
            mod_text_link(part.c_str(), links[piece.link].url);
            ImGui::PopID();
        }
    }
}

void draw_mod_source_line(const char* label, const char* url, const LauncherTheme& th) {
    if (!url || !url[0]) return;
    muted(th, "Source: ");
    ImGui::SameLine(0.0f, 0.0f);
    mod_text_link(label && label[0] ? label : "Project page", url);
}

void draw_mod_install_button(LauncherModel* m) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->install || mod_ps2_layout(m)) return;
    const std::string ext = package_extension(p);
    const std::string caption = std::string(text_hook("Install")) + " " + ext;
    if (!ImGui::Button(caption.c_str())) return;
    mod_pick_file(m, "Install Mod Package", {"*" + ext}, package_file_type(p), [m, p](const char* path) {
        if (!path) return;
        if (p->install(p->user, path)) mod_status_set(m, text_hook("Package installed. Changes apply when you press PLAY."));
        else mod_note_error(m);
        mod_bios_recheck(m);
    });
}

// ---- The page ----

void draw_mods(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    const RecompLauncherCModProvider* p = m->mod_provider;
    if (!p) {
        if (m->rom_patches_offered) draw_rom_patch(m, th);
        return;
    }
    if (m->rom_patches_offered) {
        draw_rom_patch(m, th);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
    }
    draw_mod_catalog_diagnostics(m, th);
    if (!mod_provider_has_features(p)) {
        m->mods_tab = 1;
        draw_mod_packages(m, th);
        return;
    }
    if (mod_ps2_layout(m)) {
        m->mods_tab = 0;
        draw_mod_features(m, th);
        return;
    }
    if (ImGui::RadioButton(text_hook("Features"), m->mods_tab == 0)) m->mods_tab = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton(text_hook("Installed packages"), m->mods_tab == 1)) m->mods_tab = 1;
    ImGui::Spacing();
    if (m->mods_tab == 0) draw_mod_features(m, th);
    else draw_mod_packages(m, th);
}

void draw_mod_catalog_diagnostics(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->catalog_diagnostic_count || !p->catalog_diagnostic_get) return;
    const int n = p->catalog_diagnostic_count(p->user);
    if (n < 1) return;
    char title[96];
    std::snprintf(title, sizeof title, n == 1 ? "%d mod package could not be loaded###mod_load_failures"
                                              : "%d mod packages could not be loaded###mod_load_failures", n);
    if (ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen)) {
        muted(th, "These are not installed. Fix the manifest and restart, or run: psxmod validate <path>");
        for (int i = 0; i < n; ++i) {
            RecompLauncherCModDiagnostic d{};
            if (!p->catalog_diagnostic_get(p->user, i, &d)) continue;
            ImGui::TextColored(theme_vec4(th.warn), "%s", d.message);
            if (d.resource[0]) ImGui::TextWrapped("%s", d.resource);
            ImGui::Spacing();
        }
    }
    ImGui::Separator();
    ImGui::Spacing();
}

namespace {

bool package_shown(const RecompLauncherCModProvider* p, const RecompLauncherCModPackage& pkg) {
    return launcher_mod_package_listed(p, pkg.id) && !mod_settings_group_package(pkg.id);
}

void draw_package_options(LauncherModel* m, const RecompLauncherCModPackage& pkg, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    std::string group;
    bool first = true;
    for (int i = 0; i < pkg.option_count; ++i) {
        RecompLauncherCModOption o{};
        if (!p->option_get || !p->option_get(p->user, pkg.id, i, &o)) continue;
        if (m->mods_search[0]) {
            // An option row matches on its own words and on its package's id and author.
            RecompLauncherCModPackage copy = pkg;
            std::snprintf(copy.name, sizeof copy.name, "%s", o.label);
            const std::string words = std::string(o.description) + " " + o.group;
            const size_t n = std::min(words.size(), sizeof copy.description - 1);
            std::memcpy(copy.description, words.data(), n);
            copy.description[n] = '\0';
            if (!mod_text_matches(m->mods_search, copy)) continue;
        }
        if (first || group != o.group) {
            ImGui::Spacing();
            ImGui::TextColored(theme_vec4(th.accent), "%s", o.group[0] ? o.group : "General");
            ImGui::Separator();
            group = o.group;
            first = false;
        }
        ImGui::PushID(o.id);
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s", o.value);
        auto choice = [&](int index, RecompLauncherCModChoice* out) {
            return p->choice_get && p->choice_get(p->user, pkg.id, o.id, index, out) != 0;
        };
        if (draw_mod_option_control(m, pkg.id, nullptr, o, buffer, false, choice)) {
            if (!p->set_option || !p->set_option(p->user, pkg.id, o.id, buffer)) mod_note_error(m);
            mod_bios_recheck(m);
        }
        ImGui::PopID();
    }
}

void draw_package_detail(LauncherModel* m, bool feature_mode, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    RecompLauncherCModPackage pkg{};
    if (!p->package_get(p->user, m->mod_package_selected, &pkg) || !package_shown(p, pkg)) {
        muted(th, "Install or select a package to configure it.");
        return;
    }
    ImGui::TextColored(theme_vec4(th.accent2), "%s", pkg.name);
    ImGui::SameLine();
    muted(th, pkg.version);
    if (pkg.author[0]) draw_linkified_mod_author(pkg.author, pkg.author_links, pkg.author_link_count, th);
    if (pkg.description[0]) ImGui::TextWrapped("%s", pkg.description);
    if (pkg.source_url[0]) draw_mod_source_line(pkg.source_name, pkg.source_url, th);
    if (pkg.license[0]) ImGui::TextColored(theme_vec4(th.text_muted), "License: %s", pkg.license);
    ImGui::Spacing();
    bool line = false;
    if (!feature_mode) {
        bool on = pkg.enabled != 0;
        if (ImGui::Checkbox("Enabled", &on)) {
            if (!p->enable || !p->enable(p->user, pkg.id, on ? 1 : 0)) mod_note_error(m);
            mod_bios_recheck(m);
        }
        line = true;
    }
    if (p->version_count && p->version_get && p->select && p->version_count(p->user, pkg.id) > 1) {
        if (line) ImGui::SameLine();
        ImGui::SetNextItemWidth(170.0f);
        combo_whole("##mod_version", pkg.version, [&] {
            const int n = p->version_count(p->user, pkg.id);
            for (int i = 0; i < n; ++i) {
                RecompLauncherCModVersion v{};
                if (!p->version_get(p->user, pkg.id, i, &v)) continue;
                ImGui::PushID(i);
                if (selectable_whole("##version", v.version, v.selected != 0)) {
                    if (!p->select(p->user, pkg.id, v.version)) mod_note_error(m);
                    mod_bios_recheck(m);
                }
                if (v.selected) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        });
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Select an installed version (rollback)");
        line = true;
    }
    if (pkg.removable) {
        if (line) ImGui::SameLine();
        if (ImGui::Button("Remove")) ImGui::OpenPopup("Remove mod package?");
    }
    if (ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Remove %s %s from this installation?", pkg.name, pkg.version);
        if (ImGui::Button("Cancel", ImVec2(110, 0))) ImGui::CloseCurrentPopup();
        ImGui::SameLine();
        if (ImGui::Button("Remove", ImVec2(110, 0))) {
            if (!p->remove || !p->remove(p->user, pkg.id, pkg.version)) mod_note_error(m);
            else if (m->mod_package_selected > 0) --m->mod_package_selected;
            // Every change of the mods may change which BIOS the run can use.
            mod_bios_recheck(m);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::Separator();
    if (!feature_mode) draw_package_options(m, pkg, th);
}

}  // namespace

void draw_mod_packages(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || m->job_running || !p->package_count || !p->package_get) return;
    const bool feature_mode = mod_provider_has_features(p);
    if (p->install && !mod_ps2_layout(m)) {
        draw_mod_install_button(m);
        ImGui::SameLine();
    }
    ImGui::SetNextItemWidth(300.0f);
    ImGui::InputTextWithHint("##mod_search", "Search mods and options...", m->mods_search, sizeof m->mods_search);
    if (m->mods_status_text[0]) {
        ImGui::SameLine();
        ImGui::TextColored(theme_vec4(th.warn), "%s", m->mods_status_text);
    }

    begin_nav_child("##mod_list", ImVec2(300.0f, 0.0f), true);
    const int n = p->package_count(p->user);
    int first_listed = -1, rows = 0;
    bool selection_listed = false;
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModPackage pkg{};
        if (!p->package_get(p->user, i, &pkg) || !package_shown(p, pkg)) continue;
        if (first_listed < 0) first_listed = i;
        if (i == m->mod_package_selected) selection_listed = true;
        if (!mod_text_matches(m->mods_search, pkg)) continue;
        std::string text = std::string(pkg.name) + "\n" + pkg.version;
        if (!feature_mode) text += pkg.enabled ? "  [enabled]" : "  [disabled]";
        ImGui::PushID(i);
        if (selectable_whole("##package", text.c_str(), i == m->mod_package_selected, 0, ImVec2(0.0f, 52.0f)))
            m->mod_package_selected = i;
        if (pkg.has_note) {
            pkg.note[sizeof pkg.note - 1] = '\0';
            ImGui::TextColored(theme_vec4(th.warn), "%s", pkg.note);
        }
        ImGui::PopID();
        ++rows;
    }
    if (rows == 0) muted(th, "No matching packages.");
    ImGui::EndChild();
    if (first_listed >= 0 && !selection_listed) m->mod_package_selected = first_listed;

    ImGui::SameLine();
    begin_nav_child("##mod_detail", ImVec2(0.0f, 0.0f), true);
    draw_package_detail(m, feature_mode, th);
    ImGui::EndChild();
}

// ---- ROM patch ----

void draw_rom_patch(LauncherModel* m, const LauncherTheme& th) {
    if (!m || !m->rom_patches_offered) return;
    begin_nav_child("##rom_patch", ImVec2(0.0f, 170.0f), true);
    eyebrow_tracked("ROM PATCH");
    bool on = m->settings.rom_patch_enabled != 0;
    if (ImGui::Checkbox(text_hook("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
    const float buttons = 95.0f + 8.0f + 70.0f;
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - buttons));
    if (ImGui::Button(text_hook("Browse..."), ImVec2(95.0f, 28.0f))) {
        mod_pick_file(m, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches", [m](const char* path) {
            if (path) launcher_model_set_rom_patch(m, path);
        });
    }
    ImGui::SameLine(0.0f, 8.0f);
    const bool has_path = m->settings.rom_patch_path[0] != '\0';
    ImGui::BeginDisabled(!has_path);
    if (ImGui::Button(text_hook("Clear"), ImVec2(70.0f, 28.0f))) launcher_model_clear_rom_patch(m);
    ImGui::EndDisabled();
    char shown[384];
    elide_left(has_path ? m->settings.rom_patch_path : text_hook("No patch selected"),
               ImGui::GetContentRegionAvail().x, shown, sizeof shown);
    muted(th, shown);
    if (has_path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m->settings.rom_patch_path);
    const char* note = m->host ? m->host->rom_patch_texts[0] : nullptr;
    if (note && note[0]) ImGui::TextWrapped("%s", note);
    const char* message = launcher_model_rom_patch_status(m);
    if (message && message[0]) ImGui::TextColored(theme_vec4(th.accent), "%s", message);
    ImGui::EndChild();
}

// ---- What the controls and the commit borrow ----

namespace {

bool bios_usable_after_commit(LauncherModel* m) {
    if (!m || !m->bios_applies || !m->host || !(m->host->bios_verify || m->host->bios_verify_ex)) return true;
    mod_bios_recheck(m);
    if (m->bios_usable) return true;
    mod_status_set(m, m->bios_status);
    return false;
}

}  // namespace

void launcher_mods_install_hooks() {
    LauncherCommitHooks commit;
    commit.note_error = mod_note_error;
    commit.bios_usable = bios_usable_after_commit;
    launcher_commit_set_hooks(commit);

    ModOptionHost host;
    host.compact = [] { return g_psx_compact_settings && g_th != nullptr; };
    host.fit_width = [](const char* label) { return settings_fit_w(label, *g_th, 0.0f, false); };
    host.label_right = [](const char* label, float width) { row_label_right(label, *g_th, width); };
    host.audio_buffer_slider = [](const char* id, int* ms) { return draw_audio_buffer_slider(id, *ms); };
    host.picker = [](LauncherModel* m) -> ModFilePicker {
        return [m](const char* title, const std::vector<std::string>& patterns, const char* description,
                   std::function<void(const char*)> done) {
            mod_pick_file(m, title, patterns, description, std::move(done));
        };
    };
    host.after_store = [](LauncherModel* m) -> ModAfterStore {
        return [m](bool stored) {
            if (stored) mod_bios_recheck(m);
            else mod_note_error(m);
        };
    };
    mod_option_controls_set_host(host);
}
