#include "launcher/saves/save_page.h"
#include "launcher/mods/mod_features.h"

#include "launcher/model/assets.h"
#include "launcher/saves/card_manager.h"
#include "launcher/model/cards.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/saves/paks.h"
#include "launcher/ui/panels.h"
#include "launcher/model/system_profiles.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kPictureH = 108.0f;
constexpr float kPictureEmptyW = 97.46f;

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool enabled(const LauncherModel* m, int slot) { return m->settings.memcard_enabled[slot] != 0; }

int save_kind(const LauncherModel* m) { return m && m->system_profile ? m->system_profile->card_kinds : 0; }

// The card picture at a height, or an empty box of the given width.
void card_picture(float height, float empty_width) {
    if (g_memcard.id && g_memcard.width > 0 && g_memcard.height > 0) {
        const float w = height * static_cast<float>(g_memcard.width) / static_cast<float>(g_memcard.height);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_memcard.id)), ImVec2(w, height));
    } else {
        ImGui::Dummy(ImVec2(empty_width, height));
    }
}

void name_text(const LauncherModel* m, const LauncherTheme& t, int slot) {
    char name[40];
    memcard_card_name(m, slot, name, sizeof name);
    ImGui::TextColored(theme_vec4(enabled(m, slot) ? t.accent : t.text_muted), "%s", name);
}

void used_text(LauncherModel* m, const LauncherTheme& t, int slot) {
    char used[16];
    memcard_used_text(launcher_model_memcard_blocks_used(m, slot), used, sizeof used);
    ImGui::TextColored(theme_vec4(t.text_muted), "%s", used);
}

bool enabled_box(LauncherModel* m, int slot) {
    bool on = enabled(m, slot);
    const bool changed = ImGui::Checkbox(tr("Enabled"), &on);
    if (changed) launcher_model_toggle_memcard(m, slot);
    return changed;
}

// One tab's card at full width: picture left, the rest beside it.
void wide_slot(LauncherModel* m, const LauncherTheme& t, int c) {
    ImGui::PushID(c);
    const ImVec2 top = ImGui::GetCursorPos();
    card_picture(kPictureH, kPictureEmptyW);
    const float bottom = top.y + kPictureH;
    ImGui::SameLine(0, 18);
    ImGui::BeginGroup();
    enabled_box(m, c);
    ImGui::SameLine(0, 16);
    name_text(m, t, c);
    ImGui::SameLine(0, 12);
    used_text(m, t, c);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled(m, c) ? 1.0f : 0.4f));
    memcard_block_strip(t, launcher_model_memcard_blocks_used(m, c));
    ImGui::Dummy(ImVec2(0, 6));
    memcard_browse_new(m, t, c, 150);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    if (ImGui::GetCursorPosY() < bottom) ImGui::SetCursorPosY(bottom);
    ImGui::PopID();
}

void tabbed(LauncherModel* m, const LauncherTheme& t, int tabs) {
    char labels[2][48];
    const char* label_ptrs[2];
    bool dots[2];
    for (int j = 0; j < tabs; ++j) {
        std::snprintf(labels[j], sizeof labels[j], "%s %d \xC2\xB7 %d/15", tr("Card"), j + 1,
                      memcard_used_count(launcher_model_memcard_blocks_used(m, j)));
        label_ptrs[j] = labels[j];
        dots[j] = enabled(m, j);
    }
    const int current = launcher_model_card_tab(m);
    const int chosen = rui_tab_rows("card_tabs", tabs, current, label_ptrs, dots, ImGui::GetContentRegionAvail().x,
                                    dash_tabs_look(t), tabs, 0);
    if (chosen != current) launcher_model_set_card_tab(m, chosen);
    const int c = std::clamp(launcher_model_card_tab(m), 0, tabs - 1);
    begin_child_grow("mc_tab", ImGui::GetContentRegionAvail().x, 100000.0f, false);
    begin_child_grow("mcp", ImGui::GetContentRegionAvail().x, 100000.0f, true);
    if (ImGui::GetContentRegionAvail().x >= 480) wide_slot(m, t, c);
    else draw_memcard_slot(m, t, c);
    end_child_grow();
    end_child_grow();
    if (m->quick_controls) {
        ImGui::Dummy(ImVec2(0, t.space_sm));
        begin_container("mc_quick", ImVec2(ImGui::GetContentRegionAvail().x, 250), false, 0);
        begin_nav_child("mcq", ImVec2(0, 0), true);
        draw_quick_mods(m, t);
        ImGui::EndChild();
        ImGui::EndChild();
    }
}

void grid(LauncherModel* m, const LauncherTheme& t) {
    const int kind_slots = m->system_profile ? m->system_profile->card_tab_count : 0;
    const int slots = launcher_model_memcard_slot_count(m, kind_slots == 1 || kind_slots == 2 ? kind_slots : 2);
    // The marked mods get a cell of their own after the cards.
    const int cells = slots + (m->quick_controls ? 1 : 0);
    if (cells < 1) {
        g_save_fill_h = false;
        return;
    }
    const float gap = t.space_sm;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float cell = avail < 300 && (avail + gap) / (300 + gap) < 2 ? avail : 300;
    const int columns = std::clamp(static_cast<int>((avail + gap) / (cell + gap)), 1, cells);
    const bool fill = g_save_fill_h && ImGui::GetContentRegionAvail().y > 180;
    g_save_fill_h = fill;
    for (int i = 0; i < cells; ++i) {
        if (i > 0) {
            if (i % columns != 0) ImGui::SameLine(0, gap);
            else ImGui::Dummy(ImVec2(0, gap));
        }
        char id[16], inner[16];
        std::snprintf(id, sizeof id, "mcc%d", i);
        std::snprintf(inner, sizeof inner, "mcp%d", i);
        if (i == slots) {
            begin_container(id, ImVec2(cell, 250), false, 0);
            begin_nav_child(inner, ImVec2(0, 0), true);
            draw_quick_mods(m, t);
            ImGui::EndChild();
            ImGui::EndChild();
        } else if (fill) {
            begin_container(id, ImVec2(cell, ImGui::GetContentRegionAvail().y), false, 0);
            begin_nav_child(inner, ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
            draw_memcard_slot(m, t, i);
            ImGui::EndChild();
            ImGui::EndChild();
        } else {
            begin_child_grow(id, cell, 100000.0f, false);
            begin_child_grow(inner, cell, 100000.0f, true);
            draw_memcard_slot(m, t, i);
            end_child_grow();
            end_child_grow();
        }
    }
    g_save_fill_h = false;
}

}  // namespace

int memcard_used_count(uint16_t used_mask) {
    int n = 0;
    for (int k = 0; k < 15; ++k) n += (used_mask >> k) & 1;
    return n;
}

void memcard_card_name(const LauncherModel* m, int slot, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* path = m && slot >= 0 && slot < RECOMP_LAUNCHER_MEMCARDS ? m->settings.memcard_path[slot] : "";
    const char* last = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') last = c + 1;
    if (last[0]) std::snprintf(out, std::min<size_t>(size, 40), "%s", last);
    else std::snprintf(out, std::min<size_t>(size, 40), "%s %d", tr("Memory Card"), slot + 1);
}

void memcard_used_text(uint16_t used_mask, char* out, size_t size) {
    if (out && size) std::snprintf(out, size, "%d / 15", memcard_used_count(used_mask));
}

int rui_tab_selection(int count, int current, int step) {
    if (count <= 0) return 0;
    count = std::min(count, 8);
    current = std::clamp(current, 0, count - 1);
    if (step != 0) current = ((count + current + step) % count + count) % count;
    return current;
}

int rui_tab_rows(const char* id, int count, int current, const char* const* labels, const bool* dots, float width,
                 const RuiPlayerTabsLook& look, int per_row, int step) {
    if (count <= 0) return 0;
    count = std::min(count, 8);
    int selected = rui_tab_selection(count, current, step);
    float widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, ImGui::CalcTextSize(labels && labels[i] ? labels[i] : "").x);
    const float tab_w = widest + 32;
    auto width_for = [&](int n) { return (width - static_cast<float>(n - 1) * look.gap) / static_cast<float>(n); };
    int n = std::max(1, std::min(per_row, count));
    if (tab_w > width_for(n)) n = std::min(2, n);
    if (tab_w > width_for(n)) n = 1;
    const float w = width_for(n);
    ImGui::PushID(id);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    int clicked = -1;
    float row_y = origin.y;
    for (int i = 0; i < count; ++i) {
        const int col = i % n;
        if (i > 0 && col == 0) row_y += look.height + look.gap;
        const ImVec2 p0(origin.x + static_cast<float>(col) * (w + look.gap), row_y);
        ImGui::SetCursorScreenPos(p0);
        ImGui::PushID(i);
        if (ImGui::InvisibleButton("##tab", ImVec2(w, look.height))) clicked = i;
        if (step != 0 && i == selected) ImGui::SetKeyboardFocusHere(-1);
        const bool hovered = ImGui::IsItemHovered();
        const ImVec2 p1(p0.x + w, p0.y + look.height);
        const bool sel = i == selected;
        dl->AddRectFilled(p0, p1, sel ? look.fill_selected : hovered ? look.fill_hovered : look.fill, look.rounding);
        item_focus_ring(look.rounding);
        ImGui::PopID();
        if (sel) {
            dl->AddRect(p0, p1, look.border_selected, look.rounding, 0, 1.0f);
            dl->AddRectFilled(ImVec2(p0.x + look.rounding, p1.y - 3), ImVec2(p1.x - look.rounding, p1.y), look.underline,
                              1.5f);
        }
        const char* label = labels && labels[i] ? labels[i] : "";
        if (g_text_dump_on && label[0]) ImGui::LogText("%s\n", label);
        const ImVec2 ts = ImGui::CalcTextSize(label);
        const float block_x = p0.x + (w - (16 + ts.x)) * 0.5f;
        const ImVec2 dot(block_x + 5, p0.y + look.height * 0.5f);
        if (dots && dots[i]) dl->AddCircleFilled(dot, 5, look.dot_on);
        else dl->AddCircle(dot, 5, look.dot_off, 0, 1.5f);
        dl->AddText(ImVec2(block_x + 16, p0.y + (look.height - ts.y) * 0.5f), sel ? look.label_selected : look.label,
                    label);
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row_y + look.height));
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::PopID();
    return clicked >= 0 ? clicked : selected;
}

void memcard_block_strip(const LauncherTheme& t, uint16_t used_mask) {
    const float side = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float alpha = ImGui::GetStyle().Alpha;
    auto faded = [alpha](const DudColor& c) { return theme_u32(DudColor{c.r, c.g, c.b, c.a * alpha}); };
    for (int k = 0; k < 15; ++k) {
        const ImVec2 a(p.x + static_cast<float>(k) * (side + 4), p.y), b(a.x + side, a.y + side);
        dl->AddRectFilled(a, b, faded((used_mask >> k) & 1 ? t.accent : t.control), 3);
        dl->AddRect(a, b, faded(t.border), 3, 0, 1.0f);
    }
    ImGui::Dummy(ImVec2(15 * side + 56, std::max(side, 1.0f)));
}

void memcard_browse_new(LauncherModel* m, const LauncherTheme& t, int slot, float button_width) {
    if (ImGui::Button(tr("Browse"), ImVec2(button_width, 32)))
        ui_pick_file(m, tr("Select memory card image"), {"*.mcd", "*.mcr", "*.mc"},
                     tr("PS1 memory card (.mcd .mcr .mc)"), [m, slot](const char* path) {
                         if (path) launcher_model_set_memcard_path(m, slot, path);
                     });
    ImGui::SameLine(0, t.space_sm);
    if (ImGui::Button(tr("New"), ImVec2(button_width, 32))) {
        PickRequest r;
        r.kind = kPickSave;
        r.title = tr("Create new memory card");
        r.patterns = {"*.mcd", "*.mcr", "*.mc"};
        r.description = tr("PS1 memory card (.mcd)");
        r.on_done = [m, slot](const char* path) {
            if (path) launcher_model_new_memcard(m, slot, path);
        };
        ui_pick(m, std::move(r));
    }
}

void draw_memcard_slot(LauncherModel* m, const LauncherTheme& t, int slot) {
    if (!m || slot < 0 || slot >= RECOMP_LAUNCHER_MEMCARDS) return;
    ImGui::PushID(slot);
    const bool fill = g_save_fill_h;
    float box_h = kPictureH, box_w = kPictureEmptyW;
    if (fill) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        box_h = std::clamp(std::min(avail.x * 0.5f * 1.1081081f, avail.y - 110), 92.0f, 200.0f);
        box_w = 0.902439f * box_h;
    }
    const ImVec2 top = ImGui::GetCursorPos();
    card_picture(box_h, box_w);
    const float picture_right = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
    const float column_x = picture_right + 14;
    ImGui::SetCursorPos(ImVec2(column_x, top.y));
    enabled_box(m, slot);
    ImGui::SetCursorPos(ImVec2(column_x, top.y + ImGui::GetFrameHeight() + 10));
    name_text(m, t, slot);
    ImGui::SetCursorPos(ImVec2(column_x, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
    used_text(m, t, slot);
    ImGui::SetCursorPos(ImVec2(top.x, top.y + box_h + 14));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled(m, slot) ? 1.0f : 0.4f));
    memcard_block_strip(t, launcher_model_memcard_blocks_used(m, slot));
    const float spacer = fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f;
    ImGui::Dummy(ImVec2(0, spacer));
    memcard_browse_new(m, t, slot, (ImGui::GetContentRegionAvail().x - t.space_sm) / 2);
    ImGui::PopStyleVar();
    ImGui::PopID();
}

bool avail_save(const LauncherModel* m) {
    if (!m || !m->system_profile) return false;
    const int kind = save_kind(m);
    return kind == 2 || (kind == 1 && battery_save_offered(m));
}

void panel_save_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    const LauncherTheme& t = *theme;
    if (m->card_service && m->card_service->version == 1) {
        // The running game owns the card files; editing them under it would
        // be undone by its next write.
        const bool in_game = m->in_game;
        ImGui::BeginDisabled(in_game);
        const bool clicked = ImGui::Button(tr("Open Memory Card Manager"));
        ImGui::EndDisabled();
        if (in_game && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", tr("Close the game before editing memory cards."));
        if (clicked && !in_game && !card_manager_ui::open && m->card_service) card_manager_ui::open_manager(m);
        ImGui::Spacing();
    }
    if (save_kind(m) != 2) {
        begin_child_grow("save", ImGui::GetContentRegionAvail().x, 100000.0f, true);
        eyebrow_tracked(tr("SAVES"));
        draw_save_row(m, t);
        end_child_grow();
        return;
    }
    const int tabs = launcher_model_card_tabs(m);
    if (tabs > 0) tabbed(m, t, tabs);
    else grid(m, t);
}
