// The Dear ImGui menu renderer: the in-game menu model drawn as one Dear
// ImGui window over the game picture in the launcher's look, inside a frame
// the caller began. Besides drawing it turns mouse and touch interaction
// with its widgets into model calls, counts the status line down by the
// frame's elapsed time and runs the in-place text field of text items.
// Written against Dear ImGui 1.86.
#include "host/menus/recomp_runtime_ui.h"

#include "host/menus/recomp_runtime_ui_internal.h"
#include "launcher/ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Tamarind::rui;

namespace {

ImVec4 colour(const DudColor& c, float alpha_scale = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha_scale); }
ImU32 packed(const DudColor& c, float alpha_scale = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(colour(c, alpha_scale));
}

// The theme's sizes at the layout's scale, and the layout itself.
struct Layout {
    bool touch = false;
    float M = 1.0f;      // desktop scale (1 in the touch layout)
    float scale = 1.0f;  // the factor applied to the theme sizes
    float gap = 8, inset = 16, margin = 24, rounding_small = 6, rounding_large = 14, row_height = 44;
    ImVec2 window;
    bool two_pane = false;
    float font_scale = 1.0f;
};

Layout make_layout(const RecompRuntimeUi* ui, const LauncherTheme& t, float W, float H) {
    Layout L;
    L.touch = (ui->layout_flags & RUI_LAYOUT_TOUCH) != 0;
    const float K = std::min(W, H);
    ImGuiIO& io = ImGui::GetIO();
    if (!L.touch) {
        L.M = std::clamp(K / 720.0f, 1.0f, 3.0f);
        L.scale = L.M;
    } else {
        L.scale = std::clamp(0.085f * K, 92.0f, 124.0f) / t.row_height;
    }
    L.gap = t.space_sm * L.scale;
    L.inset = t.space_md * L.scale;
    L.margin = t.space_lg * L.scale;
    L.rounding_small = t.radius * L.scale;
    L.rounding_large = t.radius_window * L.scale;
    L.row_height = t.row_height * L.scale;
    if (!L.touch) {
        L.window = ImVec2(std::min(W - 48 * L.M, 780 * L.M), std::min(H - 48 * L.M, 680 * L.M));
        L.two_pane = L.window.x >= 640 * L.M;
        L.font_scale = io.FontGlobalScale > 0 ? std::max(1.0f, L.M / io.FontGlobalScale) : std::max(1.0f, L.M);
    } else {
        const float E = 0.025f * K > 20 ? 0.05f * K : 40.0f;
        L.window = ImVec2(W - E, H - E);
        L.two_pane = L.window.x >= 900;
        const ImFont* font = ImGui::GetFont();
        const float pixel = font ? font->FontSize * font->Scale * io.FontGlobalScale : 13.0f;
        L.font_scale = std::clamp(std::clamp(0.036f * K, 34.0f, 48.0f) / (pixel > 0 ? pixel : 13.0f), 1.0f, 4.0f);
    }
    return L;
}

}  // namespace

// The value of an item row as this renderer words it.
void Tamarind::rui::imgui_value_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* out, size_t size) {
    if (item->kind == RUI_ITEM_ACTION) {
        std::snprintf(out, size, "OPEN");
        return;
    }
    if (item->kind == RUI_ITEM_TEXT) {
        char text[RUI_EDIT_BYTES];
        recomp_runtime_ui_current_text(ui, item, text, sizeof text);
        copy_text(out, size, text[0] ? text : "(not set)");
        return;
    }
    int v = 0;
    if (!recomp_runtime_ui_current_value(ui, item, &v)) {
        std::snprintf(out, size, "Unavailable");
        return;
    }
    if (item->kind == RUI_ITEM_TOGGLE) {
        std::snprintf(out, size, "%s", v ? "On" : "Off");
        return;
    }
    if (item->kind == RUI_ITEM_CHOICE && item->choices && item->choice_count > 0) {
        const char* label = nullptr;
        for (size_t i = 0; i < item->choice_count && !label; ++i) {
            const int32_t value = item->values ? item->values[i] : static_cast<int32_t>(item->min + static_cast<int64_t>(i));
            if (value == v) label = item->choices[i] ? item->choices[i] : "";
        }
        std::snprintf(out, size, "%s", label ? label : "Unavailable");
        return;
    }
    if (item->id && std::strcmp(item->id, "input.gyro_sensitivity") == 0) {
        std::snprintf(out, size, "%.2fx", v / 100.0);
        return;
    }
    std::snprintf(out, size, "%d", v);
}

namespace {

void reveal_changed_row(const ImVec2& top_left, const ImVec2& bottom_right) {
    const float pad = ImGui::GetStyle().WindowPadding.y;
    const float win_top = ImGui::GetWindowPos().y + pad;
    const float win_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - pad;
    if (top_left.y < win_top) ImGui::SetScrollY(ImGui::GetScrollY() - (win_top - top_left.y));
    else if (bottom_right.y > win_bottom) ImGui::SetScrollY(ImGui::GetScrollY() + (bottom_right.y - win_bottom));
}

void draw_sections(RecompRuntimeUi* ui, const Layout& L, bool tap_mode) {
    for (size_t s = 0; s < ui->section_count; ++s) {
        ImGui::PushID(static_cast<int>(s));
        const bool current = s == ui->section;
        const uint32_t in_page = ui->in_page;
        if (ImGui::Selectable(ui->sections[s], current, 0, ImVec2(0, L.row_height))) {
            if (!current) {
                recomp_runtime_ui_enter_section(ui, s);
                if (!tap_mode) ui->in_page = in_page;
            } else if (tap_mode) {
                recomp_runtime_ui_enter_section(ui, s);
            }
        } else if (!current && ImGui::IsItemHovered()) {
            recomp_runtime_ui_enter_section(ui, s);
            ui->in_page = in_page;
        }
        ImGui::PopID();
    }
}

void text_field(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const Layout& L, const ImVec2& row_min,
                const ImVec2& row_max) {
    const float row_w = row_max.x - row_min.x, row_h = row_max.y - row_min.y;
    const float frame_h = ImGui::GetFrameHeight();
    const float w = L.touch ? std::clamp(0.42f * row_w, 240.0f, 520.0f) : 200 * L.M;
    const float h = L.touch ? std::max(0.72f * row_h, frame_h) : frame_h;
    ImGui::SetCursorScreenPos(ImVec2(row_max.x - L.inset - w, row_min.y + (row_h - h) / 2));
    ImGui::PushItemWidth(w);
    if (L.touch) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, (h - ImGui::GetTextLineHeight()) / 2));
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const bool enter = ImGui::InputText("##edit", ui->edit_buffer, sizeof ui->edit_buffer,
                                        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (L.touch) ImGui::PopStyleVar();
    ImGui::PopItemWidth();
    if (enter) {
        recomp_runtime_ui_commit_text(ui, item, ui->edit_buffer);
        ui->text_editing = 0;
    } else if (ImGui::IsItemDeactivated()) {
        ui->text_editing = 0;  // Escape, or another widget took over
    }
}

void draw_items(RecompRuntimeUi* ui, const LauncherTheme& t, const Layout& L) {
    if (!section_valid(ui)) return;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGui::PushID(ui);
    const ImGuiID row_key = ImGui::GetID("last-selected-row");
    const ImGuiID page_key = ImGui::GetID("last-selected-page");
    ImGui::PopID();
    const int selected = ui->in_page ? static_cast<int>(ui->row) : -1;
    const int page = static_cast<int>(ImHashStr(ui->folder_path, 0, static_cast<ImU32>(ui->section)));
    const bool reveal = storage->GetInt(row_key, -2) != selected || storage->GetInt(page_key, 0) != page;
    storage->SetInt(row_key, selected);
    storage->SetInt(page_key, page);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float line_h = ImGui::GetTextLineHeight();
    const float u = L.touch ? 0.0f : 38 * L.M;
    const float button_gap = L.touch ? 12 : 6 * L.M;
    const size_t count = recomp_runtime_ui_page_entry_count(ui);
    for (size_t i = 0; i < count; ++i) {
        char name[RUI_ROW_TEXT_BYTES];
        const RecompRuntimeUiItem* item = recomp_runtime_ui_page_entry(ui, i, name, sizeof name);
        const bool is_selected = ui->in_page && ui->row == i;
        ImGui::PushID(static_cast<int>(i));
        if (!item) {
            char label[RUI_ROW_TEXT_BYTES + 8];
            std::snprintf(label, sizeof label, "%s  >", name);
            const bool clicked = ImGui::Selectable(label, is_selected, 0, ImVec2(0, L.row_height));
            if (is_selected && reveal) reveal_changed_row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            if (ImGui::IsItemHovered() && ui->in_page) ui->row = i;
            ImGui::PopID();
            if (clicked) {
                ui->row = i;
                ui->in_page = 1;
                if (recomp_runtime_ui_enter_folder(ui, i)) return;
            }
            continue;
        }
        const bool enabled = recomp_runtime_ui_item_enabled(ui, item) != 0;
        const bool has_help = item->help && item->help[0];
        const float avail_w = ImGui::GetContentRegionAvail().x;
        float row_h = L.row_height;
        if (has_help) {
            const float wrap = std::max(1.0f, avail_w - 2 * L.inset);
            row_h += L.gap + std::max(0.0f, ImGui::CalcTextSize(item->help, nullptr, false, wrap).y - line_h);
        }
        const float size_u = L.touch ? std::max(0.9f * row_h, 76.0f) : u;
        ImGui::BeginDisabled(!enabled);
        const bool overlap = item->kind == RUI_ITEM_RANGE || item->kind == RUI_ITEM_TEXT;
        const bool clicked = ImGui::Selectable("##setting", is_selected,
                                               overlap ? ImGuiSelectableFlags_AllowItemOverlap : 0, ImVec2(0, row_h));
        const ImVec2 row_min = ImGui::GetItemRectMin(), row_max = ImGui::GetItemRectMax();
        if (clicked) {
            ui->row = i;
            ui->in_page = 1;
            if (item->kind != RUI_ITEM_RANGE) recomp_runtime_ui_adjust_current(ui, 1, 1, 0);
        }
        if (is_selected && reveal) reveal_changed_row(row_min, row_max);
        if (ImGui::IsItemHovered() && ui->in_page) ui->row = i;

        const float label_alpha = enabled ? 1.0f : 0.65f;
        draw->AddText(ImVec2(row_min.x + L.inset, row_min.y + L.gap),
                      enabled ? packed(t.text) : packed(t.text_muted, label_alpha), item->label ? item->label : "");
        const bool editing = item->kind == RUI_ITEM_TEXT && ui->text_editing && is_selected && enabled;
        const bool range_buttons = item->kind == RUI_ITEM_RANGE && enabled;
        if (!editing) {
            char value[RUI_ROW_TEXT_BYTES];
            imgui_value_text(ui, item, value, sizeof value);
            float right = row_max.x - L.inset;
            if (range_buttons) right -= 2 * size_u + button_gap + L.gap;
            const float vw = ImGui::CalcTextSize(value).x;
            draw->AddText(ImVec2(right - vw, row_min.y + L.gap),
                          is_selected && enabled ? packed(t.accent2) : packed(t.text_muted), value);
        }
        if (has_help) {
            const float wrap = std::max(1.0f, avail_w - 2 * L.inset);
            draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                          ImVec2(row_min.x + L.inset, row_min.y + L.gap + line_h + 2 * L.M), packed(t.text_muted),
                          item->help, nullptr, wrap);
        }
        if (editing) text_field(ui, item, L, row_min, row_max);
        if (range_buttons) {
            const float frame_h = ImGui::GetFrameHeight();
            const ImVec2 size(size_u, L.touch ? std::max(0.72f * row_h, frame_h) : frame_h);
            ImGui::SetCursorScreenPos(ImVec2(row_max.x - L.gap - 2 * size_u - button_gap,
                                             row_min.y + (row_max.y - row_min.y - size.y) / 2));
            if (ImGui::Button("-", size)) {
                ui->row = i;
                ui->in_page = 1;
                recomp_runtime_ui_adjust_current(ui, -1, 1, 0);
            }
            ImGui::SameLine(0, button_gap);
            if (ImGui::Button("+", size)) {
                ui->row = i;
                ui->in_page = 1;
                recomp_runtime_ui_adjust_current(ui, 1, 1, 0);
            }
        }
        if (editing || range_buttons) {
            ImGui::SetCursorScreenPos(ImVec2(row_min.x, row_max.y + ImGui::GetStyle().ItemSpacing.y));
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
}

void draw_page_header(RecompRuntimeUi* ui, const LauncherTheme& t, bool back_leaves_section) {
    if (ui->folder_path[0] || back_leaves_section) {
        if (ImGui::SmallButton("< Back")) {
            if (ui->folder_path[0]) recomp_runtime_ui_leave_folder(ui);
            else recomp_runtime_ui_leave_section(ui);
        }
    }
    char title[256];
    recomp_runtime_ui_page_title(ui, title, sizeof title);
    ImGui::TextColored(colour(t.accent2), "%s", title);
    ImGui::Separator();
}

void count_status_down(RecompRuntimeUi* ui) {
    const float e = 60.0f * ImGui::GetIO().DeltaTime + ui->status_carry;
    if (e >= static_cast<float>(ui->status_frames)) {
        ui->status_frames = 0;
        ui->status_carry = 0.0f;
        return;
    }
    const float whole = std::floor(e);
    ui->status_frames -= static_cast<uint32_t>(whole);
    ui->status_carry = e - whole;
}

void draw_footer(RecompRuntimeUi* ui, const LauncherTheme& t, float button_w, float button_h,
                 const char* hint, float hint_wrap, float height) {
    ImGui::BeginChild("##footer", ImVec2(0, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorPos();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + hint_wrap);
    ImGui::TextDisabled("%s", hint);
    ImGui::PopTextWrapPos();
    if (ui->status_frames > 0) {
        ImGui::TextColored(colour(t.accent2), "%s", ui->status);
        count_status_down(ui);
    }
    ImGui::SetCursorPos(ImVec2(start.x + width - button_w, start.y));
    if (ImGui::Button("Resume", ImVec2(button_w, button_h))) recomp_runtime_ui_close(ui);
    ImGui::EndChild();
}

void draw_toast(const RecompRuntimeUi* ui, const LauncherTheme& t, const Layout& L, float W) {
    ImGui::SetNextWindowPos(ImVec2(W / 2, L.margin), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.92f * ui->opacity);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, L.rounding_large);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(L.margin, L.inset));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(t.panel));
    ImGui::PushStyleColor(ImGuiCol_Border, colour(t.accent2, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t.text));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##recomp-runtime-ui-toast", nullptr, flags)) {
        if (ui->toast_title[0]) ImGui::TextColored(colour(t.accent2), "%s", ui->toast_title);
        if (ui->toast_title[0] && ui->toast_body[0]) ImGui::Separator();
        if (ui->toast_body[0]) ImGui::TextUnformatted(ui->toast_body);
    }
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

void draw_menu(RecompRuntimeUi* ui, const LauncherTheme& t, const Layout& L, float W, float H) {
    const int backdrop = static_cast<int>(std::lround(255.0f * ui->dim));
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(0, 0, 0, backdrop));

    const ImGuiStyle defaults;
    int vars = 0, colours = 0;
    auto var = [&](ImGuiStyleVar v, float f) {
        ImGui::PushStyleVar(v, f);
        ++vars;
    };
    auto var2 = [&](ImGuiStyleVar v, ImVec2 f) {
        ImGui::PushStyleVar(v, f);
        ++vars;
    };
    auto col = [&](ImGuiCol c, ImVec4 v) {
        ImGui::PushStyleColor(c, v);
        ++colours;
    };
    var(ImGuiStyleVar_WindowRounding, L.rounding_large);
    var(ImGuiStyleVar_ChildRounding, L.rounding_small);
    var(ImGuiStyleVar_FrameRounding, L.rounding_small);
    var2(ImGuiStyleVar_WindowPadding, ImVec2(L.margin, L.margin));
    var2(ImGuiStyleVar_ItemSpacing, ImVec2(L.gap, L.gap));
    if (!L.touch) {
        var2(ImGuiStyleVar_FramePadding, ImVec2(defaults.FramePadding.x * L.M, defaults.FramePadding.y * L.M));
        var(ImGuiStyleVar_ScrollbarSize, defaults.ScrollbarSize * L.M);
        var(ImGuiStyleVar_GrabMinSize, defaults.GrabMinSize * L.M);
    } else {
        var(ImGuiStyleVar_ScrollbarSize, std::max(1.5f * L.margin, 30.0f));
        var(ImGuiStyleVar_GrabMinSize, std::max(1.5f * L.margin, 30.0f));
    }
    col(ImGuiCol_WindowBg, colour(t.background, 0.98f * ui->opacity));
    col(ImGuiCol_ChildBg, colour(t.panel, 0.96f * ui->opacity));
    col(ImGuiCol_Border, colour(t.border));
    col(ImGuiCol_Text, colour(t.text));
    col(ImGuiCol_TextDisabled, colour(t.text_muted));
    col(ImGuiCol_Header, colour(t.control_hovered));
    col(ImGuiCol_HeaderHovered, colour(t.panel_hovered));
    col(ImGuiCol_HeaderActive, colour(t.accent_dim));
    col(ImGuiCol_Button, colour(t.control));
    col(ImGuiCol_ButtonHovered, colour(t.control_hovered));
    col(ImGuiCol_ButtonActive, colour(t.accent_dim));

    ImGui::SetNextWindowPos(ImVec2(W / 2, H / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(L.window, ImGuiCond_Always);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;
    if (!ui->text_editing) flags |= ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##recomp-runtime-ui", nullptr, flags)) {
        ImGui::SetWindowFontScale(L.font_scale);
        // Header.
        ImGui::TextColored(colour(t.accent2), "%s", ui->title ? ui->title : "Settings");
        if (ui->subtitle && ui->subtitle[0]) {
            ImGui::SameLine();
            const float x = ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(ui->subtitle).x;
            ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), x));
            ImGui::TextDisabled("%s", ui->subtitle);
        }
        ImGui::Separator();

        // Footer measures.
        const float avail_w = ImGui::GetContentRegionAvail().x;
        const float resume_w = ImGui::CalcTextSize("Resume").x + 2 * L.margin;
        const float button_w = std::min(0.4f * avail_w, L.touch ? std::max(320.0f, resume_w) : resume_w);
        const float button_h = L.touch ? std::max(0.82f * L.row_height, ImGui::GetFrameHeight()) : ImGui::GetFrameHeight();
        char hint[192];
        if (L.touch) std::snprintf(hint, sizeof hint, "Tap a section or setting");
        else {
            std::snprintf(hint, sizeof hint, "%s  Select    %s  Back    D-pad / Arrows  Navigate",
                          ui->accept_hint ? ui->accept_hint : "Select", ui->back_hint ? ui->back_hint : "Back");
        }
        const float hint_wrap = std::max(1.0f, avail_w - button_w - L.gap);
        float footer_h = std::max(button_h, ImGui::CalcTextSize(hint, nullptr, false, hint_wrap).y);
        if (ui->status_frames > 0) footer_h += ImGui::GetStyle().ItemSpacing.y + ImGui::GetTextLineHeight();
        const float content_h = std::max(1.0f, ImGui::GetContentRegionAvail().y - footer_h - L.margin - 2);

        if (L.two_pane) {
            const float sections_w = L.touch ? std::clamp(0.2f * L.window.x, 280.0f, 520.0f) : 190 * L.M;
            ImGui::BeginChild("##sections", ImVec2(sections_w, content_h), true);
            draw_sections(ui, L, false);
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("##items", ImVec2(0, content_h), true);
            draw_page_header(ui, t, false);
            draw_items(ui, t, L);
            ImGui::EndChild();
        } else {
            ImGui::BeginChild("##content", ImVec2(0, content_h), true);
            if (ui->in_page) {
                draw_page_header(ui, t, true);
                draw_items(ui, t, L);
            } else {
                draw_sections(ui, L, true);
            }
            ImGui::EndChild();
        }
        draw_footer(ui, t, button_w, button_h, hint, hint_wrap, footer_h);
    }
    ImGui::End();
    ImGui::PopStyleColor(colours);
    ImGui::PopStyleVar(vars);
}

}  // namespace

extern "C" void recomp_runtime_ui_render_imgui(RecompRuntimeUi* ui) {
    if (!ui || !ImGui::GetCurrentContext()) return;
    const ImGuiIO& io = ImGui::GetIO();
    const float W = io.DisplaySize.x, H = io.DisplaySize.y;
    if (W <= 0 || H <= 0) return;
    LauncherTheme t{};
    launcher_theme_for_game(&t, ui->theme_key);
    const Layout L = make_layout(ui, t, W, H);
    if (ui->open) draw_menu(ui, t, L, W, H);
    if (recomp_runtime_ui_toast_visible(ui)) draw_toast(ui, t, L, W);
}
