#include "launcher/ui/dashboard.h"

#include "launcher/model/assets.h"
#include "launcher/model/cards.h"
#include "launcher/model/cover_art.h"
#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/start_from_view.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

float g_game_visible_h = 0.0f;
bool g_game_fill_h = false;
bool g_save_fill_h = false;
std::string g_cover_path;
char g_cover_line[200] = {};
double g_cover_line_until = 0.0;
bool g_disc_note_reveal = false;
float g_disc_note_top = 0.0f, g_disc_note_bottom = 0.0f;

namespace {

constexpr const char* kDash = "\xE2\x80\x94";  // U+2014
constexpr float kLeftWidth = 400.0f;
constexpr float kRightWidth = 608.0f;
constexpr float kStartFromMin = 300.0f;
constexpr float kFitted = 100000.0f;  // "as tall as its content": no real cap

void draw_panel(const LauncherPanel* p, LauncherModel* model, const LauncherTheme& th) {
    if (p && p->draw) p->draw(model, &th);
}

// A transparent column as tall as its content.
void begin_column(const char* id, float width) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    begin_child_grow(id, width, kFitted, false);
    ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// Controller, tpak, identity and save, a gap before each but the first.
void right_panels(LauncherModel* model, const LauncherTheme& th, const DashboardPanels& p, bool controller,
                  bool save_fills) {
    bool first = true;
    auto one = [&](const LauncherPanel* panel, bool is_save) {
        if (!panel) return;
        if (!first) gap(th.space_md);
        first = false;
        if (is_save && save_fills) g_save_fill_h = true;
        draw_panel(panel, model, th);
        g_save_fill_h = false;
    };
    if (controller) one(p.controller, false);
    one(p.tpak, false);
    one(p.identity, false);
    one(p.save, true);
}

void draw_narrow(LauncherModel* model, const LauncherTheme& th, const DashboardPanels& p) {
    g_game_fill_h = false;
    bool first = true;
    for (const LauncherPanel* panel : {p.game, p.controller, p.tpak, p.identity, p.save}) {
        if (!panel) continue;
        if (!first) ImGui::Spacing();
        first = false;
        draw_panel(panel, model, th);
    }
    if (launcher_model_start_from_available(model)) {
        ImGui::Spacing();
        draw_start_from(model, th, ImGui::GetContentRegionAvail().x, 0.0f);
    }
}

void draw_tabbed(LauncherModel* model, const LauncherTheme& th, const DashboardPanels& p) {
    const float g = th.space_md;
    float left_h = 0.0f;
    if (p.game) {
        g_game_fill_h = false;
        begin_column("dash_l", kLeftWidth);
        draw_panel(p.game, model, th);
        end_child_grow();
        left_h = ImGui::GetItemRectSize().y;
        ImGui::SameLine(0.0f, g);
    }
    const float beside = ImGui::GetContentRegionAvail().x;
    const bool start_from = launcher_model_start_from_available(model);
    const bool third_column = start_from && beside >= kRightWidth + g + kStartFromMin;
    const float right_w = std::min(kRightWidth, beside);
    const bool controller = !model->players_fixed;
    begin_column("dash_r", right_w);
    right_panels(model, th, p, controller, false);
    if (start_from && !third_column) {
        gap(g);
        draw_start_from(model, th, ImGui::GetContentRegionAvail().x, 0.0f);
    }
    end_child_grow();
    const float right_h = ImGui::GetItemRectSize().y;
    if (third_column) {
        ImGui::SameLine(0.0f, g);
        draw_start_from(model, th, ImGui::GetContentRegionAvail().x, std::max(left_h, right_h));
    }
}

void draw_other_wide(LauncherModel* model, const LauncherTheme& th, const DashboardPanels& p) {
    const float g = th.space_md;
    if (p.game) {
        g_game_fill_h = !p.save;
        if (p.save) begin_column("dash_l", kLeftWidth);
        else begin_container("dash_l", ImVec2(kLeftWidth, 0.0f), false, 0);
        draw_panel(p.game, model, th);
        if (p.save) end_child_grow();
        else ImGui::EndChild();
        ImGui::SameLine(0.0f, g);
    }
    if (!p.save) {
        begin_container("dash_r", ImVec2(0.0f, 0.0f), false, 0);
        right_panels(model, th, p, true, false);
        ImGui::EndChild();
        return;
    }
    if (launcher_model_visible_player_count(model) < 3) {
        begin_column("dash_r", ImGui::GetContentRegionAvail().x);
        right_panels(model, th, p, true, false);
        end_child_grow();
        return;
    }
    begin_container("dash_r", ImVec2(0.0f, std::max(80.0f, ImGui::GetContentRegionAvail().y)), false,
                    ImGuiWindowFlags_NoScrollbar);
    if (p.controller) {
        begin_container("dash_ctrl",
                        ImVec2(0.0f, std::max(100.0f, ImGui::GetContentRegionAvail().y - 300.0f - g)), false, 0);
        draw_panel(p.controller, model, th);
        ImGui::EndChild();
        gap(g);
    }
    DashboardPanels rest = p;
    rest.controller = nullptr;
    right_panels(model, th, rest, false, true);
    ImGui::EndChild();
}

// The verdict image of the block, null when the drawn mark stands in.
// The verdict the block shows: a disc the host accepted whose checks in the
// table do not all pass is accepted with warnings, not verified.
int shown_verdict(const LauncherModel* m) {
    if (m->disc_verdict != 1) return m->disc_verdict;
    const bool region = m->disc_region[0] != '\0';
    const bool serial = (m->system_profile && m->system_profile->region_row) || launcher_model_disc_serial_ok(m);
    return region && serial && m->disc_iso_ok ? 1 : 2;
}

const LauncherTexture* verdict_icon(const LauncherModel* m) {
    if (!m->rom_chosen) return &g_verdict_none;
    switch (shown_verdict(m)) {
    case 1: return &g_verdict_ok;
    case 2: return &g_verdict_warn;
    case 3: return &g_verdict_bad;
    default: return &g_verdict_none;
    }
}

bool has_image(const LauncherTexture* t) { return t && t->id != 0 && t->width > 0 && t->height > 0; }

void check_row(const char* key, const char* value, const LauncherTheme& th, bool chosen, bool ok,
               const DudColor* cross = nullptr) {
    kv_row(key, chosen ? value : kDash, th, chosen, ok, cross);
}

}  // namespace

DashboardPanels dashboard_panels(LauncherModel* model) {
    DashboardPanels p;
    const char* const* names = model && model->system_profile ? model->system_profile->dashboard_panels : nullptr;
    if (!names) return p;
    p.game = find_composed(names, "game", model);
    p.controller = find_composed(names, "controller", model);
    p.save = find_composed(names, "save", model);
    p.tpak = find_composed(names, "tpak", model);
    p.identity = find_composed(names, "identity", model);
    return p;
}

void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, int logical_width) {
    draw_dashboard_with(model, theme, static_cast<float>(logical_width), dashboard_panels(model));
}

void draw_dashboard_with(LauncherModel* model, const LauncherTheme& th, float width, const DashboardPanels& p) {
    if (!model) return;
    g_game_visible_h = ImGui::GetWindowHeight();
    if (width < 820.0f) {
        draw_narrow(model, th, p);
        return;
    }
    if (!p.game && !p.controller) return;
    if (p.save && launcher_model_dashboard_tabbed(model)) draw_tabbed(model, th, p);
    else draw_other_wide(model, th, p);
}

void draw_disc_selector(LauncherModel* model, const LauncherTheme& th, float width, bool framed) {
    if (!model || model->content_locked || launcher_model_disc_count(model) < 2) return;
    auto combo = [&](float combo_w) {
        const int selected = launcher_model_disc_selected(model);
        ImGui::SetNextItemWidth(combo_w);
        if (ImGui::BeginCombo("##disc_selection", launcher_model_disc_label(model, selected))) {
            for (int i = 0; i < launcher_model_disc_count(model); ++i) {
                ImGui::PushID(i);
                const bool is = i == selected;
                if (ImGui::Selectable(launcher_model_disc_label(model, i), is)) launcher_model_select_disc(model, i);
                if (is) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    };
    if (!framed) {
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text("Disc Selection"));
        gap(4);
        combo(width);
        gap(10);
        return;
    }
    gap(10);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight() + 16.0f;
    const float r = ImGui::GetStyle().ChildRounding;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + width, p.y + h), theme_u32(th.panel_hovered), r);
    dl->AddRect(p, ImVec2(p.x + width, p.y + h), theme_u32(th.border), r, 0, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(p.x + 12, p.y + 8));
    ImGui::AlignTextToFramePadding();
    const char* caption = launcher_i18n_text("Disc to boot");
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", caption);
    ImGui::SameLine(0.0f, 12.0f);
    combo(std::max(1.0f, p.x + width - 12.0f - ImGui::GetCursorScreenPos().x));
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + h));
    ImGui::Dummy(ImVec2(width, 0));
}

const char* verdict_headline(const LauncherModel* m, const LauncherTheme& th, DudColor* color) {
    const char* text;
    DudColor c;
    const int verdict = m ? shown_verdict(m) : 0;
    if (!m || !m->rom_chosen) text = "No disc selected", c = th.text_muted;
    else if (verdict == 1) text = "Disc verified", c = th.good;
    else if (verdict == 2) text = "Disc verified (warnings)", c = th.warn;
    else if (verdict == 3) text = "Disc verification failed", c = kRefusalColor;
    else text = "Disc not recognized", c = th.warn;
    if (color) *color = c;
    return launcher_i18n_text(text);
}

bool verdict_is_clean(const LauncherModel* m) { return m && m->rom_chosen && shown_verdict(m) == 1; }

void draw_verdict_block(LauncherModel* model, const LauncherTheme& th, float width, bool with_selector,
                        bool reveal_note) {
    if (!model) return;
    const LauncherModel& m = *model;
    const bool chosen = m.rom_chosen;
    DudColor color;
    const char* headline = verdict_headline(model, th, &color);

    // Icon and headline centred together as one line.
    const LauncherTexture* icon = verdict_icon(model);
    const float icon_h = 1.35f * ImGui::GetTextLineHeight();
    const float icon_w = has_image(icon) ? icon_h * icon->width / icon->height : icon_h;
    const float line_w = icon_w + 6.0f + ImGui::CalcTextSize(headline).x;
    const float x0 = ImGui::GetCursorPosX();
    ImGui::SetCursorPosX(x0 + std::max(0.0f, (width - line_w) / 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (has_image(icon)) {
        image_fit(icon, icon_w, icon_h);
    } else if (chosen) {
        ImGui::SetCursorScreenPos(ImVec2(at.x + (icon_w - ImGui::GetTextLineHeight()) / 2,
                                         at.y + (icon_h - ImGui::GetTextLineHeight()) / 2));
        state_mark(shown_verdict(model) == 1, th, nullptr);
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(ImVec2(icon_w, icon_h));
    } else {
        const float s = ImGui::GetTextLineHeight() * 0.8f;
        const ImVec2 q(at.x + (icon_w - s) / 2, at.y + (icon_h - s) / 2);
        ImGui::GetWindowDrawList()->AddRect(q, ImVec2(q.x + s, q.y + s), theme_u32(th.text_muted), 2.0f, 0, 1.5f);
        ImGui::Dummy(ImVec2(icon_w, icon_h));
    }
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (icon_h - ImGui::GetTextLineHeight()) / 2);
    ImGui::TextColored(theme_vec4(color), "%s", headline);
    ImGui::SetCursorPosX(x0);
    gap(8);
    if (with_selector) draw_disc_selector(model, th, width, false);

    if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp, ImVec2(width, 0))) {
        const float key_w = std::max(96.0f, ImGui::CalcTextSize(launcher_i18n_text("ISO header")).x + 18.0f);
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, key_w);
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28.0f);
        if (m.system_profile && m.system_profile->region_row) {
            const bool region_read = chosen && m.disc_region[0];
            kv_row("Region", region_read ? m.disc_region : kDash, th, chosen, region_read, nullptr);
            check_row("Disc image", launcher_i18n_text(m.disc_iso_ok ? "Matches" : "Mismatch"), th, chosen,
                      m.disc_iso_ok);
        } else {
            check_row("Serial", m.disc_serial[0] ? m.disc_serial : kDash, th, chosen,
                      launcher_model_disc_serial_ok(model),
                      launcher_model_disc_serial_refused(model) ? &kRefusalColor : nullptr);
            const bool region_read = m.disc_region[0] != '\0';
            check_row("Region", region_read ? m.disc_region : kDash, th, chosen, region_read);
            check_row("ISO header", launcher_i18n_text(m.disc_iso_ok ? "OK" : "Mismatch"), th, chosen, m.disc_iso_ok);
            if (launcher_model_disc_refused_by_setup(model)) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text("Disc image"));
                ImGui::TableSetColumnIndex(1);
                ImGui::TextWrapped("%s", launcher_i18n_text("Not the image this build was made from"));
                ImGui::TableSetColumnIndex(2);
                state_mark(false, th, &kRefusalColor);
            }
        }
        // The host's verification reports the tracks it found.
        if (chosen && m.host && m.host->disc_verify && (m.disc_track_count > 0 || m.disc_note[0])) {
            char count[16];
            std::snprintf(count, sizeof count, "%d", m.disc_track_count);
            kv_row("Tracks", m.disc_track_count > 0 ? count : kDash, th, true, m.disc_tracks_confirmed != 0,
                   nullptr);
        }
        ImGui::EndTable();
    }

    char note[256];
    bool is_error = false;
    launcher_model_disc_note(model, note, sizeof note, &is_error);
    if (note[0]) {
        gap(4);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextColored(theme_vec4(is_error ? kRefusalColor : th.warn), "%s", note);
        ImGui::PopTextWrapPos();
        if (reveal_note && launcher_model_disc_note_reveal(model)) {
            g_disc_note_reveal = true;
            g_disc_note_top = ImGui::GetItemRectMin().y;
            g_disc_note_bottom = ImGui::GetItemRectMax().y;
        }
    }
}

void cover_show(LauncherModel* model) {
    const char* dir = launcher_model_user_dir(model);
    g_cover_path = dir && dir[0] ? std::string(dir) + "launcher-cover.jpg" : std::string();
    if (g_cover_path.empty() || !launcher_cover_check_file(g_cover_path.c_str(), nullptr, nullptr)) return;
    LauncherTexture t{0, 0, 0};
    launcher_texture_load(&t, g_cover_path.c_str());
    if (!t.id) return;
    launcher_texture_free(&g_boxart);
    g_boxart = t;
}

int cover_serials(const LauncherModel* model, char out[2][16]) {
    if (!model || !out) return 0;
    int n = 0;
    if (model->disc_serial[0]) std::snprintf(out[n++], 16, "%.15s", model->disc_serial);
    const RecompLauncherCGameInfo* g = model->host;
    if (launcher_model_disc_count(model) > 1 && launcher_model_disc_selected(model) > 0 && g && g->disc_verify) {
        const char* first = launcher_model_disc_path(model, 0);
        RecompLauncherCDiscVerify v{};
        if (first && first[0] && g->disc_verify(first, &v) && v.serial[0])
            std::snprintf(out[n++], 16, "%.15s", v.serial);
    }
    return n;
}

void dashboard_rom_picked(LauncherModel* model, const char* path) {
    if (model && path) launcher_model_set_rom(model, path);
}

void dashboard_disc_slot_picked(LauncherModel* model, int slot, const char* path) {
    if (model && path) launcher_model_set_disc_path(model, slot, path);
}
