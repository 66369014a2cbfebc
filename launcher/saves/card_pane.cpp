// One card pane of the memory card manager: header, card buttons, status,
// block map, the saves with their animated icons, drag and drop between the
// panes, and the save buttons underneath. All it shows is the card's View;
// all it changes goes through the manager's operations.
#include "launcher/saves/card_manager.h"

#include "launcher/ui/draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace fs = std::filesystem;

namespace card_manager_ui {
namespace {

constexpr const char* kPayload = "PS1_CARD_SAVE";

const char* copy_label_of(int card) { return card == 0 ? tr("Copy to Card 2") : tr("Copy to Card 1"); }

float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

// Buttons in a row that wraps: each after the first stays on the line while
// it fits.
struct ButtonRow {
    float left = 0;
    float right = 0;
    bool first = true;

    ButtonRow() {
        left = ImGui::GetCursorScreenPos().x;
        right = left + ImGui::GetContentRegionAvail().x;
    }
    bool button(const char* label, bool enabled, const char* tooltip = nullptr) {
        const float w = std::min(button_width(label), right - left);
        if (!first) {
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
        }
        first = false;
        ImGui::BeginDisabled(!enabled);
        const bool pressed = ImGui::Button(label, ImVec2(w, 0));
        ImGui::EndDisabled();
        if (tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tooltip);
        return pressed && enabled;
    }
};

// Rows the footer's buttons need at a width, laid out as ButtonRow does.
int footer_rows(const char* const* labels, int count, float width) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    int rows = 1;
    float x = 0;
    for (int i = 0; i < count; ++i) {
        const float w = std::min(button_width(labels[i]), width);
        if (i > 0 && x + gap + w > width) {
            ++rows;
            x = w;
        } else {
            x += (i > 0 ? gap : 0) + w;
        }
    }
    return rows;
}

// The arc with an arrowhead over the Refresh button's left part.
void refresh_icon(ImVec2 min, float height) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float r = 0.27f * ImGui::GetFontSize();
    const ImVec2 c(min.x + ImGui::GetStyle().FramePadding.x + r, min.y + height * 0.5f);
    const ImU32 col = ImGui::GetColorU32(ImGuiCol_Text);
    dl->PathArcTo(c, r, -2.1f, 2.5f, 16);
    dl->PathStroke(col, ImDrawFlags_None, 1.5f);
    const ImVec2 tip(c.x + r * std::cos(2.5f), c.y + r * std::sin(2.5f));
    const float a = r * 0.55f;
    dl->AddTriangleFilled(ImVec2(tip.x - a, tip.y - a * 0.2f), ImVec2(tip.x + a * 0.4f, tip.y - a),
                          ImVec2(tip.x + a * 0.3f, tip.y + a * 0.5f), col);
}

void raise_delete(int card) {
    if (!selection_valid(card)) return;
    const cardview::View& v = cards[card];
    const cardview::Save& s = v.card.saves[v.selected];
    delete_prompt = DeletePrompt();
    delete_prompt.active = true;
    delete_prompt.card = card;
    delete_prompt.index = v.selected;
    delete_prompt.revision = v.revision;
    delete_prompt.file = s.file;
    delete_prompt.title = s.title;
}

void header(int card) {
    const cardview::View& v = cards[card];
    ImGui::Text(tr("Memory Card %d%s"), card + 1, v.dirty ? tr("  * Unsaved changes") : "");
    std::string name = tr("No card selected"), whole;
    if (!v.path.empty()) {
        try {
            name = cardview::utf8_bytes(v.path.filename());
            whole = cardview::utf8_bytes(v.path);
        } catch (const std::exception&) {
            name = v.path.filename().string();
        }
    }
    ImGui::TextUnformatted(fit(name, ImGui::GetContentRegionAvail().x).c_str());
    if (!whole.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", whole.c_str());
}

void card_buttons(int card) {
    cardview::View& v = cards[card];
    ButtonRow row;
    if (row.button(tr("Open Card"), true)) attempt([&] { request_open(card, nullptr); });
    if (row.button(tr("   Refresh"), true, tr("Read the card again. No backup is created."))) {
        guard = Guard();
        guard.state = kGuardReload;
        guard.card = card;
        guard.path = v.path;
        if (!v.dirty) continue_guard();
    }
    refresh_icon(ImGui::GetItemRectMin(), ImGui::GetItemRectSize().y);
    if (row.button(tr("Save Card"), v.dirty && v.open && v.structure_valid && v.writable)) {
        save_prompt = SavePrompt();
        save_prompt.active = true;
        save_prompt.card = card;
        save_prompt.revision = v.revision;
    }
    if (row.button(tr("Save Card As"), editable(card))) attempt([&] { request_save(card); });
}

void block_map(const cardview::View& v) {
    // 14 gaps of 3 between the squares.
    const float side = std::clamp((ImGui::GetContentRegionAvail().x - 42.0f) / 15.0f, 2.0f, 22.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int k = 0; k < 15; ++k) {
        if (k > 0) ImGui::SameLine(0, 3.0f);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::PushID(k);
        ImGui::InvisibleButton("##block", ImVec2(side, side));
        dl->AddRectFilled(p, ImVec2(p.x + side, p.y + side),
                          v.block_used[k] ? IM_COL32(60, 160, 130, 255) : ImGui::GetColorU32(ImGuiCol_FrameBg), 3.0f);
        item_focus_ring(3.0f);
        ImGui::PopID();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip(tr("Block %d: %s"), k + 1, v.block_used[k] ? tr("Used") : tr("Free / deleted"));
    }
}

void icon_cell(const cardview::Save& s) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(32, 32));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + 32, p.y + 32), ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
    if (s.icon_frames.empty()) return;
    const double period = s.icon_frames.size() == 2 ? 0.32 : 0.22;
    const size_t frame =
        static_cast<size_t>(std::floor(ImGui::GetTime() / period)) % s.icon_frames.size();
    const std::array<uint32_t, 256>& px = s.icon_frames[frame];
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = px[i];
        if ((c >> 24) == 0) continue;
        const float x = p.x + 2.0f * static_cast<float>(i % 16), y = p.y + 2.0f * static_cast<float>(i / 16);
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 2, y + 2), c);  // red low, alpha high: ImGui's own order
    }
}

void save_row(int card, int i) {
    cardview::View& v = cards[card];
    const cardview::Save& s = v.card.saves[i];
    const bool can_edit = editable(card);
    const char* copy_label = copy_label_of(card);
    ImGui::PushID(i);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    icon_cell(s);
    ImGui::TableSetColumnIndex(1);
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float cell_w = ImGui::GetContentRegionAvail().x;
    if (ImGui::Selectable("##save", v.selected == i, ImGuiSelectableFlags_SpanAllColumns,
                          ImVec2(0, std::max(2 * line, 36.0f))))
        v.selected = i;
    if (can_edit && ImGui::BeginDragDropSource()) {
        const DragPayload payload{card, static_cast<uint64_t>(i), v.revision};
        ImGui::SetDragDropPayload(kPayload, &payload, sizeof payload);
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 20);
        ImGui::TextWrapped("%s", s.title.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Text(tr("Copy %zu block(s)"), s.blocks.size());
        ImGui::EndDragDropSource();
    }
    if (ImGui::BeginPopupContextItem("save_actions")) {
        if (ImGui::IsWindowAppearing()) v.selected = i;
        if (ImGui::MenuItem(copy_label, nullptr, false, can_edit)) copy_selected(card);
        if (ImGui::MenuItem(tr("Export"), nullptr, false, can_edit)) attempt([&] { request_export(card); });
        if (ImGui::MenuItem(tr("Delete from draft"), nullptr, false, can_edit)) raise_delete(card);
        if (ImGui::MenuItem(tr("Details"))) {
            details = true;
            details_slot = card;
        }
        ImGui::EndPopup();
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), fit(s.title, cell_w).c_str());
    dl->AddText(ImVec2(at.x, at.y + line), ImGui::GetColorU32(ImGuiCol_TextDisabled), fit(s.file, cell_w).c_str());
    if (g_text_dump_on) ImGui::LogText("%s\n%s\n", s.title.c_str(), s.file.c_str());
    ImGui::TableSetColumnIndex(2);
    ImGui::Text("%d", static_cast<int>(s.blocks.size()));
    ImGui::PopID();
}

void body(int card) {
    const cardview::View& v = cards[card];
    if (!v.unavailable.empty()) {
        ImGui::TextWrapped(tr("Unavailable: %s"), v.unavailable.c_str());
        return;
    }
    if (!v.open) return;
    ImGui::TextColored(v.valid ? ImVec4(0.35f, 0.85f, 0.55f, 1.0f) : ImVec4(1.0f, 0.4f, 0.35f, 1.0f), "%s",
                       v.valid ? tr("Valid card") : tr("Damaged card"));
    ImGui::SameLine(0, 0);
    ImGui::Text(tr(" | %d / 15 blocks free"), v.free_blocks);
    if (v.read_only) ImGui::TextDisabled("%s", tr("Disk file is read-only: use Save Card As."));
    for (const std::string& p : v.card.problems) ImGui::TextWrapped("%s", p.c_str());
    for (const std::string& n : v.card.notes) ImGui::TextWrapped("%s", n.c_str());
    block_map(v);
    const float table_h = std::max(90.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing());
    const ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("saves", 3, flags, ImVec2(0, table_h))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn(tr("Icon"), ImGuiTableColumnFlags_WidthFixed, 32.0f);
        ImGui::TableSetupColumn(tr("Save / PS1 file"), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn(tr("Blocks"), ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize(tr("Blocks")).x);
        ImGui::TableHeadersRow();
        for (int i = 0; i < static_cast<int>(cards[card].card.saves.size()); ++i) save_row(card, i);
        ImGui::EndTable();
    }
    if (cards[card].card.saves.empty() && v.valid)
        ImGui::TextDisabled("%s", tr("No saves. Drop a save from the other card here."));
}

void drop_target(int card) {
    if (!editable(card) || !ImGui::BeginDragDropTarget()) return;
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload)) {
        if (p->DataSize == static_cast<int>(sizeof(DragPayload))) {
            DragPayload d;
            std::memcpy(&d, p->Data, sizeof d);
            attempt([&] {
                command(RECOMP_CARD_COPY, d.card, d.index, card, {}, false, d.revision);
                notice = tr("Save copied to the other card draft. Use Save Card to write it.");
            });
        }
    }
    ImGui::EndDragDropTarget();
}

void footer(int card) {
    const bool sel = selection_valid(card), can_edit = editable(card);
    ButtonRow row;
    if (row.button(tr("Export"), sel && can_edit)) attempt([&] { request_export(card); });
    if (row.button(tr("Import"), can_edit)) attempt([&] { request_import(card); });
    if (row.button(copy_label_of(card), sel && can_edit)) copy_selected(card);
    if (row.button(tr("Delete"), sel && can_edit)) raise_delete(card);
    if (row.button(tr("Details"), sel)) {
        details = true;
        details_slot = card;
    }
}

}  // namespace

void pane(LauncherModel*, int card, ImVec2 size) {
    if (card != 0 && card != 1) return;
    ImGui::PushID(card);
    if (begin_nav_child("card_pane", size, true, ImGuiWindowFlags_NoScrollbar)) {
        const ImGuiStyle& st = ImGui::GetStyle();
        const char* labels[] = {tr("Export"), tr("Import"), copy_label_of(card), tr("Delete"), tr("Details")};
        const int rows = footer_rows(labels, 5, ImGui::GetContentRegionAvail().x);
        const float footer_h = static_cast<float>(rows) * ImGui::GetFrameHeightWithSpacing() + 2 * st.WindowPadding.y;
        header(card);
        card_buttons(card);
        const float body_h = std::max(1.0f, ImGui::GetContentRegionAvail().y - footer_h);
        if (begin_nav_child("card_body", ImVec2(0, body_h), false)) body(card);
        ImGui::EndChild();
        drop_target(card);
        footer(card);
    }
    ImGui::EndChild();
    ImGui::PopID();
}

}  // namespace card_manager_ui
