#include "launcher/mods/mod_features.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/model/links.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/mods_view.h"
#include "launcher/model/model.h"
#include "launcher/model/wizard.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* text_hook(const char* text) { return launcher_i18n_text(text); }

void muted(const LauncherTheme& th, const char* text) { ImGui::TextColored(theme_vec4(th.text_muted), "%s", text); }

void wrapped(const DudColor& color, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(color));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

constexpr const char* kExperimentalHelp =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
constexpr const char* kDeveloperHelp =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

bool shown_here(const RecompLauncherCModProvider* p, const RecompLauncherCModFeature& f) {
    return launcher_mod_feature_listed(p, &f) && !mod_settings_group_package(f.package_id);
}

// The tab's items for this frame, sorted, and what the selection repair needs.
struct FeatureList {
    std::vector<ModFeatureListItem> items;
    int listed = 0;
    int first_listed = -1;
    bool selection_listed = false;
};

FeatureList build_list(LauncherModel* m) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    FeatureList out;
    const int n = p->feature_count(p->user);
    if (n <= 0) {
        m->mod_selected = 0;
        return out;
    }
    m->mod_selected = std::clamp(m->mod_selected, 0, n - 1);
    for (int i = 0; i < n; ++i) {
        ModFeatureListItem item{};
        item.index = i;
        if (!p->feature_get(p->user, i, &item.feature) || !shown_here(p, item.feature)) continue;
        ++out.listed;
        if (out.first_listed < 0) out.first_listed = i;
        if (i == m->mod_selected) out.selection_listed = true;
        if (mod_feature_text_matches(m->mods_search, item.feature)) out.items.push_back(item);
    }
    std::stable_sort(out.items.begin(), out.items.end(), mod_feature_less);
    if (out.listed > 0 && !out.selection_listed)
        m->mod_selected = out.items.empty() ? out.first_listed : out.items.front().index;
    return out;
}

void channel_tag(const RecompLauncherCModFeature& f, const LauncherTheme& th) {
    if (f.channel != 1 && f.channel != 2) return;
    ImGui::SameLine();
    const bool exp = f.channel == 1;
    ImGui::TextColored(theme_vec4(exp ? th.warn : th.accent2), "%s", text_hook(exp ? "EXP" : "DEV"));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s\n%s", text_hook(exp ? "EXPERIMENTAL" : "DEVELOPER"),
                          exp ? kExperimentalHelp : kDeveloperHelp);
}

constexpr float kFeatureRowHeight = 44.0f;

// A collapsing header (open by default) showing `text` whole, with `id` as
// its id: an empty label keeps the header's own height and leaves the
// header's log marks for the text, and the text goes where the header puts
// its label.
bool group_header(const char* text, const char* id) {
    if (ImGui::GetCurrentWindow()->SkipItems) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float baseline = ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset;
    const char* blank = "";
    const bool open = ImGui::TreeNodeBehavior(ImGui::GetID(id),
                                              ImGuiTreeNodeFlags_CollapsingHeader | ImGuiTreeNodeFlags_DefaultOpen,
                                              blank, blank);
    const ImVec2 pos(at.x + ImGui::GetFontSize() + style.FramePadding.x * 3.0f,
                     at.y + std::max(style.FramePadding.y, baseline));
    const char* end = text + std::strlen(text);
    const ImVec2 size = ImGui::CalcTextSize(text, end, false);
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), pos, ImGui::GetItemRectMax(), text, end, &size);
    // Drawn this way the text does not reach Dear ImGui's log as a label
    // would; given its end, the log keeps it whole too.
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&pos, text, end);
    return open;
}

void draw_list(LauncherModel* m, const FeatureList& list, const LauncherTheme& th) {
    for (size_t k = 0; k < list.items.size();) {
        const char* group = list.items[k].feature.group;
        size_t end = k;
        while (end < list.items.size() && std::strcmp(list.items[end].feature.group, group) == 0) ++end;
        // Texts from a manifest are drawn as written and kept apart from the
        // ids: as an interface label, one holding "##" would be shown cut there.
        if (m->mods_search[0]) ImGui::SetNextItemOpen(true);
        const bool open = group_header(group[0] ? group : text_hook("General"), group[0] ? group : "##general");
        for (; open && k < end; ++k) {
            const ModFeatureListItem& item = list.items[k];
            const RecompLauncherCModFeature& f = item.feature;
            ImGui::PushID(f.package_id);
            ImGui::PushID(f.id);
            // A label alone stands in the middle of its row, and the check box
            // with it, so a selected row shows no empty second line.
            const bool second_line = f.package_name[0] && std::strcmp(f.package_name, f.name) != 0;
            const float row_y = ImGui::GetCursorPosY();
            if (!second_line) ImGui::SetCursorPosY(row_y + kFeatureRowHeight / 2 - ImGui::GetFontSize() / 2);
            bool on = f.enabled != 0;
            if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(m, f, on);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s %s\n%s%s%s", text_hook(f.enabled ? "Disable" : "Enable"), f.name, f.description,
                                  f.status[0] ? "\n" : "", f.status);
            if (f.conflict) {
                ImGui::SameLine();
                ImGui::TextColored(theme_vec4(th.warn), "!");
                if (f.status[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.status);
            }
            channel_tag(f, th);
            ImGui::SameLine();
            ImGui::SetCursorPosY(row_y);
            std::string text = f.name;
            if (second_line) text += std::string("\n") + f.package_name;
            if (ImGui::Selectable("##feature", item.index == m->mod_selected, 0, ImVec2(0.0f, kFeatureRowHeight)))
                m->mod_selected = item.index;
            selectable_text(text.c_str(), ImVec2(0.0f, second_line ? 0.0f : 0.5f));
            ImGui::PopID();
            ImGui::PopID();
        }
        k = end;
    }
    if (list.items.empty()) muted(th, text_hook(list.listed > 0 ? "No matching features." : "No mod features installed."));
}

void open_folder(LauncherModel* m, const RecompLauncherCModResource& r) {
    std::string url, error;
    char text[256];
    if (!launcher_directory_url(r.path, url, error)) {
        std::snprintf(text, sizeof text, "Could not open folder: %s", error.c_str());
    } else if (launcher_open_directory_url(url)) {
        std::snprintf(text, sizeof text, "%s opened.", r.label);
    } else {
        const char* e = SDL_GetError();
        std::snprintf(text, sizeof text, "Could not open folder: %s", e && e[0] ? e : "The system folder opener failed.");
    }
    mod_status_set(m, text);
}

void draw_resource(LauncherModel* m, const RecompLauncherCModFeature& f, const RecompLauncherCModResource& r,
                   const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    const bool folder = mod_resource_is_folder(r.format);
    const bool hd_pack = std::strcmp(r.file_description, "HD texture pack") == 0;
    if (r.required) ImGui::TextUnformatted(r.label);
    else ImGui::Text("%s %s", r.label, text_hook("(optional)"));
    if (r.description[0]) ImGui::TextWrapped("%s", r.description);
    const char* status = r.status[0] ? r.status : text_hook("Not selected");
    if (r.ready) {
        if (hd_pack) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.25f, 0.80f, 0.35f, 1.0f));
            ImGui::TextWrapped("%s", status);
            ImGui::PopStyleColor();
        } else {
            wrapped(th.accent2, status);
        }
    } else if (starts_with(status, "Not installed") || starts_with(status, "No texture pack installed")) {
        wrapped(th.text_muted, status);
    } else {
        wrapped(r.required || r.path[0] ? th.warn : th.text_muted, status);
    }
    if (r.path[0]) {
        const char* name = r.path;
        for (const char* c = r.path; *c; ++c)
            if (*c == '/' || *c == '\\') name = c + 1;
        muted(th, name);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.path);
    }
    const char* caption = hd_pack ? "Select Texture Pack Folder"
                          : folder ? (r.path[0] ? "Change folder" : "Select folder")
                                   : (r.path[0] ? "Change file" : "Select file");
    if (ImGui::Button(text_hook(caption))) pick_mod_feature_resource(m, f.package_id, f.id, r, {});
    if (std::strcmp(r.format, "file-or-directory") == 0) {
        ImGui::SameLine();
        if (ImGui::Button((std::string(text_hook("Select folder")) + "##as_folder").c_str())) {
            RecompLauncherCModResource as_folder = r;
            std::snprintf(as_folder.format, sizeof as_folder.format, "directory");
            pick_mod_feature_resource(m, f.package_id, f.id, as_folder, {});
        }
    }
    if (!r.required) {
        if (!r.path[0]) return;
        ImGui::SameLine();
        if (ImGui::Button(text_hook("Clear selection"))) {
            if (p->feature_resource_set_path(p->user, f.package_id, f.id, r.id, "")) {
                char text[256];
                std::snprintf(text, sizeof text, "%s selection cleared. Changes apply on PLAY.", r.label);
                mod_status_set(m, text);
            } else {
                mod_note_error(m);
            }
        }
    }
    if (folder && r.path[0]) {
        ImGui::SameLine();
        if (ImGui::Button(text_hook("Open folder"))) open_folder(m, r);
    }
    ImGui::Spacing();
}

void draw_detail(LauncherModel* m, const FeatureList& list, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    RecompLauncherCModFeature f{};
    if (list.listed == 0 || !p->feature_get(p->user, m->mod_selected, &f) || !shown_here(p, f)) {
        muted(th, "Install or select a feature to configure it.");
        return;
    }
    ImGui::TextColored(theme_vec4(th.accent2), "%s", f.name);
    if (m->quick_controls && p->feature_set_quick) {
        bool quick = f.quick != 0;
        if (ImGui::Checkbox(text_hook("Show in Quick Mods"), &quick) &&
            !p->feature_set_quick(p->user, f.package_id, f.id, quick ? 1 : 0))
            mod_note_error(m);
    }
    if (f.channel == 1 || f.channel == 2) {
        ImGui::SameLine();
        ImGui::TextColored(theme_vec4(f.channel == 1 ? th.warn : th.accent2), "%s",
                           text_hook(f.channel == 1 ? "EXPERIMENTAL" : "DEVELOPER"));
    }
    if (f.group[0]) {
        ImGui::SameLine();
        muted(th, f.group);
    }
    ImGui::TextColored(theme_vec4(th.text_muted), "%s %s%s%s", text_hook("From"),
                       f.package_name[0] ? f.package_name : f.package_id, f.package_version[0] ? " " : "",
                       f.package_version);
    if (f.author[0]) draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, th);
    if (f.source_url[0]) draw_mod_source_line(f.source_name, f.source_url, th);
    if (f.channel == 1 || f.channel == 2) {
        wrapped(f.channel == 1 ? th.warn : th.accent2, f.channel == 1 ? kExperimentalHelp : kDeveloperHelp);
        ImGui::Spacing();
    }
    if (f.description[0]) ImGui::TextWrapped("%s", f.description);
    ImGui::Spacing();
    if (f.camera_3d) {
        ImGui::Separator();
        ImGui::TextColored(theme_vec4(th.accent), "%s", text_hook("3D camera controls"));
        if (f.enabled) {
            ImGui::TextWrapped("%s", text_hook("This mod adds live camera input. Review the current right-stick and "
                                               "keyboard bindings before playing."));
            if (ImGui::Button(text_hook("Review Camera Bindings"))) launcher_model_open_config(m, 0);
        } else {
            ImGui::TextWrapped("%s", text_hook("Enable this feature to expose its camera bindings on the Controller "
                                               "page."));
        }
    }

    if (f.option_count > 0) {
        ImGui::Spacing();
        ImGui::Separator();
        std::string group;
        bool first = true;
        for (int i = 0; i < f.option_count; ++i) {
            RecompLauncherCModOption o{};
            if (!p->feature_option_get(p->user, f.package_id, f.id, i, &o)) continue;
            if (first || group != o.group) {
                ImGui::Spacing();
                ImGui::TextColored(theme_vec4(th.accent), "%s", o.group[0] ? o.group : text_hook("Configuration"));
                ImGui::Separator();
                group = o.group;
                first = false;
            }
            draw_mod_feature_option(m, f, o);
        }
    }

    if (p->feature_resource_count && p->feature_resource_get && p->feature_resource_set_path) {
        const int n = p->feature_resource_count(p->user, f.package_id, f.id);
        if (n > 0) {
            ImGui::Spacing();
            ImGui::Separator();
            ImGui::Spacing();
            ImGui::TextColored(theme_vec4(th.accent), "%s", text_hook("Files"));
            for (int i = 0; i < n; ++i) {
                RecompLauncherCModResource r{};
                if (!p->feature_resource_get(p->user, f.package_id, f.id, i, &r) ||
                    std::strcmp(r.format, "managed") == 0)
                    continue;
                ImGui::PushID(r.id);
                draw_resource(m, f, r, th);
                ImGui::PopID();
            }
        }
    }

    if (f.status[0]) wrapped(f.conflict ? th.warn : th.text_muted, f.status);

    if (p->diagnostic_count && p->diagnostic_get) {
        const int n = p->diagnostic_count(p->user, f.package_id, f.id);
        if (n > 0) {
            ImGui::Spacing();
            ImGui::TextColored(theme_vec4(th.accent), "%s", text_hook("Validation"));
            ImGui::Separator();
            for (int i = 0; i < n; ++i) {
                RecompLauncherCModDiagnostic d{};
                if (!p->diagnostic_get(p->user, f.package_id, f.id, i, &d)) continue;
                ImGui::PushID(i);
                wrapped(d.severity == 2 ? th.warn : th.text_muted, d.message);
                if (d.resource[0]) ImGui::TextColored(theme_vec4(th.text_muted), "Resource: %s", d.resource);
                if (d.other_feature[0])
                    ImGui::TextColored(theme_vec4(th.text_muted), "Also involved: %s%s%s", d.other_package,
                                       d.other_package[0] ? " / " : "", d.other_feature);
                ImGui::PopID();
            }
        }
    }
}

}  // namespace

bool mod_feature_text_matches(const char* query, const RecompLauncherCModFeature& f) {
    if (!query || !query[0]) return true;
    std::string hay = std::string(f.name) + " " + f.id + " " + f.group + " " + f.author + " " + f.description + " " +
                      f.package_name + " " + f.package_id + " " + f.status;
    if (f.channel == 1) hay += std::string(" ") + text_hook("EXPERIMENTAL");
    if (f.channel == 2) hay += std::string(" ") + text_hook("DEVELOPER");
    return lower(hay).find(lower(query)) != std::string::npos;
}

bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b) {
    if (const int c = std::strcmp(a.feature.group, b.feature.group)) return c < 0;
    if (const int c = std::strcmp(a.feature.name, b.feature.name)) return c < 0;
    if (const int c = std::strcmp(a.feature.package_id, b.feature.package_id)) return c < 0;
    return std::strcmp(a.feature.id, b.feature.id) < 0;
}

void mod_disable_all_features(LauncherModel* m) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
    const int n = p->feature_count(p->user);
    std::vector<RecompLauncherCModFeature> all(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        all[static_cast<size_t>(i)] = RecompLauncherCModFeature{};
        if (!p->feature_get(p->user, i, &all[static_cast<size_t>(i)])) return mod_note_error(m);
    }
    std::vector<const RecompLauncherCModFeature*> switched;
    for (const RecompLauncherCModFeature& f : all) {
        if (!f.enabled || launcher_mod_feature_concealed(p, &f) || mod_settings_group_package(f.package_id)) continue;
        if (p->feature_enable(p->user, f.package_id, f.id, 0)) {
            switched.push_back(&f);
            continue;
        }
        // Taken before the roll-back's calls can replace it.
        const char* e = p->error ? p->error(p->user) : nullptr;
        const std::string error = e ? e : "";
        for (auto it = switched.rbegin(); it != switched.rend(); ++it)
            p->feature_enable(p->user, (*it)->package_id, (*it)->id, 1);
        if (error.empty()) mod_note_error(m);
        else mod_status_set(m, error);
        return;
    }
    mod_bios_recheck(m);
    mod_status_set(m, text_hook("All mod features disabled. Changes apply on PLAY."));
}

void draw_mod_features(LauncherModel* m, const LauncherTheme& th) {
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || m->job_running || !mod_provider_has_features(p)) return;
    const bool ps2 = mod_ps2_layout(m);
    if (!ps2 && p->install) {
        draw_mod_install_button(m);
        ImGui::SameLine();
    }
    if (ImGui::Button(text_hook("Disable all"))) mod_disable_all_features(m);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text_hook(ps2 ? "Disable every mod feature" : "Disable every installed mod feature"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300.0f);
    ImGui::InputTextWithHint("##mod_feature_search",
                             text_hook(ps2 ? "Search mods..." : "Search features, groups, packages..."),
                             m->mods_search, sizeof m->mods_search);
    if (m->mods_status_text[0]) wrapped(th.warn, m->mods_status_text);
    ImGui::Spacing();

    const FeatureList list = build_list(m);
    begin_nav_child("##mod_feature_list", ImVec2(330.0f, 0.0f), true);
    draw_list(m, list, th);
    ImGui::EndChild();
    ImGui::SameLine();
    begin_nav_child("##mod_feature_detail", ImVec2(0.0f, 0.0f), true);
    draw_detail(m, list, th);
    ImGui::EndChild();
}

void draw_quick_mods(LauncherModel* m, const LauncherTheme& th) {
    (void)th;
    eyebrow_tracked(text_hook("Quick Mods"));
    const RecompLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
    std::vector<ModFeatureListItem> items;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        ModFeatureListItem item{};
        item.index = i;
        if (p->feature_get(p->user, i, &item.feature) && item.feature.quick && shown_here(p, item.feature))
            items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(), mod_feature_less);
    const bool locked = !launcher_model_can_open_mods(m);
    ImGui::BeginDisabled(locked);
    begin_nav_child("##quick_mod_list", ImVec2(0.0f, 0.0f), false);
    for (const ModFeatureListItem& item : items) {
        const RecompLauncherCModFeature& f = item.feature;
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        bool on = f.enabled != 0;
        bool toggle = ImGui::Checkbox("##enabled", &on);
        bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", f.name);
        toggle = toggle || (!locked && ImGui::IsItemClicked(ImGuiMouseButton_Left));
        hovered = hovered || ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
        if (toggle) change_mod_feature(m, f, !f.enabled);
        if (hovered && f.conflict) {
            if (f.status[0]) ImGui::SetTooltip("%s", f.status);
        } else if (hovered && m->mods_status_text[0]) {
            ImGui::SetTooltip("%s", m->mods_status_text);
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::EndDisabled();
}
