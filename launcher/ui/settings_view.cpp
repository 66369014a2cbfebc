#include "launcher/ui/settings_view.h"

#include "launcher/model/assets.h"
#include "launcher/model/model.h"
#include "launcher/ui/audio_settings.h"
#include "launcher/ui/display_settings.h"
#include "launcher/ui/draw.h"
#include "launcher/controls/controls_panels.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/mod_features.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/settings_rows.h"
#include "launcher/ui/simple_home.h"
#include "launcher/ui/system_page.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool g_settings_two_col = true;

namespace {

const char* const kPages[3] = {"general", "display", "pgxp"};
const char* const kCards[3][3] = {{"System", "Audio", "Input"}, {"Display", "Image", "Effects"}, {"PGXP", "PGXP CPU", nullptr}};

// The frame number of the last frame the tab bar was drawn.
int last_settings_frame = -2;

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
bool starts(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool is_profile(const LauncherModel* m, const char* key) {
    return m && m->system_profile && m->system_profile->key && same(m->system_profile->key, key);
}

// An option whose group label is neither its feature's title nor the
// feature's group label stands under a heading of its own.
const char* heading_of(const RecompLauncherCModFeature& f, const RecompLauncherCModOption& o) {
    if (!o.group[0] || same(o.group, f.name) || same(o.group, f.group)) return nullptr;
    return o.group;
}

void card_heading(const char* caption) { eyebrow_tracked(tr(caption)); }

void tuning_tail(LauncherModel* model, const char* card) {
    if (psx_runtime_rows(model, "display", card, nullptr, false) < 1) return;
    if (ImGui::CollapsingHeader(tr("PGXP tuning"), ImGuiTreeNodeFlags_DefaultOpen))
        psx_runtime_rows(model, "display", card, nullptr, true);
}

void preset_row(LauncherModel* model, const LauncherTheme& t) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Picture preset"));
    ImGui::SameLine();
    ImGui::TextColored(theme_vec4(t.text_muted), "%s", tr(psx_preset_name(model)));
    const bool available = psx_preset_available(model);
    ImGui::BeginDisabled(!available);
    if (ImGui::Button(tr("Faithful"))) psx_apply_preset(model, false);
    ImGui::SameLine();
    if (ImGui::Button(tr("Best"))) psx_apply_preset(model, true);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(360.0f);
        ImGui::TextUnformatted(tr(
            "Faithful: native resolution, 4:3, original geometry, nearest filtering and PS1 dithering.\n"
            "Best: high resolution, corrected geometry/textures and higher-quality filtering. More GPU work; "
            "hardware may limit resolution.\n"
            "Both use 4:3 and keep original game timing and motion. A preset sets only the settings this game "
            "offers. Audio, bindings, cards and game-specific tuning are retained. Applies next launch; explicit "
            "command-line and environment overrides still win."));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    ImGui::Spacing();
}

void card_in_column(LauncherModel* model, const LauncherTheme& t, const char* card) {
    ImGui::TableNextColumn();
    psx_settings_card(model, t, card);
}

// The tab bar of the PlayStation's settings; every return to the view
// starts on "General".
void draw_psx_tabs(LauncherModel* model, const LauncherTheme& t) {
    const int frame = ImGui::GetFrameCount();
    const int previous = last_settings_frame;
    last_settings_frame = frame;
    if (!ImGui::BeginTabBar("Settings tabs")) return;
    // A frame without the view is a return to it only when the shell drew
    // another view meanwhile: the frames of a background preparation, which
    // draw no view at all, leave the player's tab as it was.
    const bool returned = previous != frame - 1 && simple_home::g.last_view != 1;
    const ImGuiTabItemFlags first = returned ? ImGuiTabItemFlags_SetSelected : 0;
    if (ImGui::BeginTabItem(tr("General"), nullptr, first)) {
        draw_psx_settings_page(model, t, 0);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem(tr("Display"))) {
        draw_psx_settings_page(model, t, 1);
        ImGui::EndTabItem();
    }
    if (psx_has_pgxp_page(model) && ImGui::BeginTabItem(tr("PGXP"))) {
        draw_psx_settings_page(model, t, 2);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem(tr("Hotkeys"))) {
        panel_hotkeys_draw(model, &t);
        // The game window's keys this tab does not list (config.ini rebinds them).
        if (!launcher_model_standalone(model)) {
            ImGui::Spacing();
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextColored(theme_vec4(t.text_muted), "%s",
                               tr("Also in the game window: F10 opens the pause menu, F6 turns the scanlines on and "
                                  "off (OpenGL renderer only), F3 switches the pad's analog mode."));
            ImGui::PopTextWrapPos();
        }
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

// The generic layout: the video and audio panels side by side when both
// fit, the side panels under the right column, the hotkeys last.
void draw_generic(LauncherModel* model, const LauncherTheme& t) {
    const char* const* list = model->system_profile ? model->system_profile->settings_panels : nullptr;
    if (!list) return;
    if (model->snes_platform) {
        ImGui::TextColored(theme_vec4(t.text_muted), "%s", tr("Changes are saved when you press Play or close the launcher."));
        ImGui::Spacing();
    }
    const float gap = t.space_md;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float half = (avail - gap) * 0.5f;
    const float need = ImGui::CalcTextSize(tr("Affine background smoothing")).x + 150.0f + 3.0f * gap;
    g_settings_two_col = half >= need;
    const float col = g_settings_two_col ? half : avail;
    const LauncherPanel* video = find_composed(list, "video", model);
    const LauncherPanel* audio = find_composed(list, "audio", model);
    const LauncherPanel* hotkeys = find_composed(list, "hotkeys", model);
    const float left_x = ImGui::GetCursorPosX(), top_y = ImGui::GetCursorPosY();
    float left_bottom = top_y, right_x = left_x, right_bottom = top_y;
    if (video) {
        settings_region("set_l", col, 240, !g_settings_two_col || display_settings_offered(model), false,
                        [&] { video->draw(model, &t); });
        left_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
        if (audio) {
            if (g_settings_two_col) ImGui::SameLine(0, gap);
            else ImGui::SetCursorPosY(left_bottom + gap);
        }
    }
    if (audio) {
        right_x = ImGui::GetCursorPosX();
        settings_region("set_r", col, 240, !g_settings_two_col || audio_settings_have_content(model), false,
                        [&] { audio->draw(model, &t); });
        right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    }
    bool side_drawn = false;
    for (const char* const* k = list; *k; ++k) {
        if (!(*k)[0] || same(*k, "video") || same(*k, "audio") || same(*k, "hotkeys")) continue;
        const LauncherPanel* p = find_composed(list, *k, model);
        if (!p || p->slot != 1) continue;
        if (audio) {
            char id[48];
            std::snprintf(id, sizeof id, "set_r_%s", *k);
            ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
            begin_child_grow(id, col, 100000.0f, false);
            p->draw(model, &t);
            end_child_grow();
            right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
        } else {
            p->draw(model, &t);
        }
        side_drawn = true;
    }
    if (side_drawn && audio) ImGui::SetCursorPos(ImVec2(left_x, std::max(left_bottom, right_bottom) + gap));
    if (hotkeys) hotkeys->draw(model, &t);
}

}  // namespace

void settings_region(const char* id, float width, float fixed_height, bool grow, bool border,
                     const std::function<void()>& body) {
    if (grow) begin_child_grow(id, width, 100000.0f, border);
    else begin_container(id, ImVec2(width, fixed_height), border,
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    body();
    if (grow) end_child_grow();
    else ImGui::EndChild();
}

const char* psx_option_card(const char* feature_id, const char* key, bool has_pgxp_feature) {
    // The CPU propagation and precise culling of the vertex precision page
    // stand in the card that names them, beside the vertex corrections.
    if (same(feature_id, "pgxp"))
        return same(key, "video.pgxp_cpu_mode") || same(key, "video.pgxp_culling") ? "PGXP CPU" : "PGXP";
    if (starts(key, "video.pgxp_") && has_pgxp_feature) return "PGXP tuning";
    if (starts(key, "audio.")) return "Audio";
    if (starts(key, "controller.")) return "Input";
    if (same(key, "video.geometry_correction") || same(key, "video.perspective_texturing")) return "Picture";
    if (starts(key, "video.pgxp_")) return "Display";
    if (same(key, "video.fast_boot") || same(key, "video.bios_hle") || same(key, "video.low_latency_input") ||
        starts(key, "runtime.") || starts(key, "memcard."))
        return "System";
    for (const char* k : {"video.fov_scale", "video.texture_lod", "video.anisotropic_filtering",
                          "video.fmv_chroma_smoothing", "video.accurate_blending", "video.dithering"})
        if (same(key, k)) return "Image";
    return "Effects";
}

int psx_settings_columns(float width) { return width >= 1500.0f ? 3 : width >= 840.0f ? 2 : 1; }

const char* psx_preset_name(const LauncherModel* model) {
    if (!psx_preset_available(model)) return "Custom";
    switch (psx_current_preset(model)) {
    case 0: return "Faithful";
    case 1: return "Best";
    default: return "Custom";
    }
}

int psx_runtime_rows(LauncherModel* model, const char* page, const char* card, const char* heading, bool draw) {
    const RecompLauncherCModProvider* p = model ? model->mod_provider : nullptr;
    RecompLauncherCModFeature f{};
    if (!p || !p->feature_option_get || !psx_feature(model, kPsxSettingsPackage, page, f)) return 0;
    f.name[sizeof f.name - 1] = f.group[sizeof f.group - 1] = '\0';
    const bool pgxp = psx_has_pgxp_page(model);
    if (draw) {
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        ImGui::BeginDisabled(!launcher_model_can_open_mods(model));
    }
    int count = 0;
    for (int i = 0; i < f.option_count; ++i) {
        RecompLauncherCModOption o{};
        if (!p->feature_option_get(p->user, kPsxSettingsPackage, page, i, &o)) continue;
        o.id[sizeof o.id - 1] = o.group[sizeof o.group - 1] = '\0';
        const char* own = heading_of(f, o);
        const bool counted = own ? heading && same(own, heading)
                                 : !heading && same(psx_option_card(page, o.id, pgxp), card);
        if (!counted) continue;
        ++count;
        if (draw) draw_mod_feature_option(model, f, o);
    }
    if (draw) {
        ImGui::EndDisabled();
        ImGui::PopID();
        ImGui::PopID();
    }
    return count;
}

void psx_package_group(LauncherModel* model, const char* package) {
    const RecompLauncherCModProvider* p = model ? model->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_option_get || !package) return;
    const int n = p->feature_count(p->user);
    for (int i = 0; i < n; ++i) {
        RecompLauncherCModFeature f{};
        if (!p->feature_get(p->user, i, &f)) continue;
        f.package_id[sizeof f.package_id - 1] = f.id[sizeof f.id - 1] = f.name[sizeof f.name - 1] = '\0';
        if (!same(f.package_id, package)) continue;
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        if (ImGui::CollapsingHeader(tr(f.name), ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::BeginDisabled(!launcher_model_can_open_mods(model));
            const bool pgxp = same(package, "psx.enhancement.pgxp");
            row_label_right(pgxp ? "CPU/culling add-on" : "Enabled", *g_th, ImGui::GetFrameHeight());
            bool on = f.enabled != 0;
            if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(model, f, on);
            if (pgxp && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", tr("The visual vertex and texture corrections work independently. This "
                                           "add-on also enables its saved CPU propagation and precise-culling "
                                           "options. Precise culling can change game math."));
            ImGui::BeginDisabled(!f.enabled);
            for (int k = 0; k < f.option_count; ++k) {
                RecompLauncherCModOption o{};
                if (p->feature_option_get(p->user, f.package_id, f.id, k, &o)) draw_mod_feature_option(model, f, o);
            }
            ImGui::EndDisabled();
            f.status[sizeof f.status - 1] = '\0';
            if (f.status[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", f.status);
            ImGui::EndDisabled();
        }
        ImGui::PopID();
        ImGui::PopID();
    }
}

void psx_settings_card(LauncherModel* model, const LauncherTheme& t, const char* card) {
    begin_child_grow(card, ImGui::GetContentRegionAvail().x, 100000.0f, true);
    if (same(card, "Display")) {
        draw_display_controls(model, t);
        tuning_tail(model, card);
    } else if (same(card, "Image")) {
        card_heading("IMAGE QUALITY");
        psx_package_group(model, "psx.enhancement.image-filtering");
        psx_runtime_rows(model, "display", "Image", nullptr, true);
    } else if (same(card, "Effects")) {
        card_heading("EFFECTS AND PRESENTATION");
        psx_runtime_rows(model, "display", "Effects", nullptr, true);
        psx_package_group(model, "psx.enhancement.crt-filter");
    } else if (same(card, "PGXP")) {
        card_heading("PGXP");
        psx_runtime_rows(model, "pgxp", "PGXP", nullptr, true);
        tuning_tail(model, "PGXP tuning");
    } else if (same(card, "PGXP CPU")) {
        card_heading("PGXP CPU AND CULLING");
        psx_runtime_rows(model, "pgxp", "PGXP CPU", nullptr, true);
        psx_package_group(model, "psx.enhancement.pgxp");
    } else if (same(card, "System")) {
        card_heading("SYSTEM");
        if (model && model->host && model->host->required_system_file && model->host->required_system_file[0]) {
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
            draw_named_system_file(model, t);
            ImGui::PopStyleVar();
        } else {
            draw_system_controls(model, t);
        }
        psx_runtime_rows(model, "general", "System", nullptr, true);
        psx_package_group(model, "psx.feature.rewind");
    } else if (same(card, "Audio")) {
        draw_audio_controls(model, t);
        psx_runtime_rows(model, "general", "Audio", nullptr, true);
        psx_package_group(model, "psx.enhancement.enhanced-audio");
    } else if (same(card, "Input")) {
        draw_input_controls(model, t);
        psx_runtime_rows(model, "general", "Input", nullptr, true);
    }
    end_child_grow();
}

void draw_psx_settings_page(LauncherModel* model, const LauncherTheme& t, int page) {
    if (page < 0 || page > 2) return;
    if (page == 1) preset_row(model, t);
    const int columns = psx_settings_columns(ImGui::GetContentRegionAvail().x);
    const std::vector<std::string> headings = psx_page_headings(model, kPages[page]);
    g_psx_compact_settings = true;
    if (ImGui::BeginTable("psx_settings_groups", columns, ImGuiTableFlags_SizingStretchSame)) {
        const char* const* cards = kCards[page];
        card_in_column(model, t, cards[0]);
        card_in_column(model, t, cards[1]);
        if (cards[2]) {
            if (columns == 2) {
                ImGui::Spacing();
                psx_settings_card(model, t, cards[2]);
            } else {
                card_in_column(model, t, cards[2]);
            }
        }
        for (const std::string& h : headings) {
            ImGui::TableNextColumn();
            ImGui::PushID(kPages[page]);
            begin_child_grow(h.c_str(), ImGui::GetContentRegionAvail().x, 100000.0f, true);
            std::string caps = tr(h.c_str());
            for (char& c : caps) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            eyebrow_tracked(caps.c_str());
            psx_runtime_rows(model, kPages[page], nullptr, h.c_str(), true);
            end_child_grow();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    g_psx_compact_settings = false;
}

void draw_settings(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    if (is_profile(model, "psx")) draw_psx_tabs(model, theme);
    else draw_generic(model, theme);
}
