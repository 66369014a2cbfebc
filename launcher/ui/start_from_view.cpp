#include "launcher/ui/start_from_view.h"

#include "launcher/model/assets.h"
#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/model/setup_files.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Thumb {
    std::string key;
    LauncherTexture texture;
};

std::vector<Thumb> g_start_thumbs;

// No thumbnail the scan accepts is larger; a row claiming more is not read
// (its size would otherwise decide an allocation).
constexpr uint32_t kMaxThumbSide = 512;

ImVec4 col(const DudColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void muted_wrapped(const LauncherTheme& th, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(th.text_muted));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void count_line(const LauncherTheme& th, unsigned n, const char* words) {
    char line[256];
    std::snprintf(line, sizeof line, "%u %s", n, launcher_i18n_text(words));
    muted_wrapped(th, line);
}

void date_text(int64_t when, char out[32]) {
    out[0] = 0;
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    if (localtime_r(&t, &local)) std::strftime(out, 32, "%Y-%m-%d %H:%M", &local);
}

}  // namespace

const LauncherTexture* start_thumb(const LauncherStartEntry& row) {
    if (!row.thumb_path[0] || row.thumb_width < 1 || row.thumb_height < 1) return nullptr;
    const std::string key = std::string(row.thumb_path) + "@" + std::to_string(row.thumb_offset);
    for (const Thumb& t : g_start_thumbs)
        if (t.key == key) return t.texture.id ? &t.texture : nullptr;
    Thumb t{key, LauncherTexture{0, 0, 0}};
    const bool sane = row.thumb_width <= kMaxThumbSide && row.thumb_height <= kMaxThumbSide;
    const size_t w = sane ? row.thumb_width : 0, h = sane ? row.thumb_height : 0;
    std::vector<uint8_t> px(w * h * 4, 0);
    if (std::FILE* f = sane ? lm_open_for_reading(row.thumb_path) : nullptr) {
        const bool read = std::fseek(f, static_cast<long>(row.thumb_offset), SEEK_SET) == 0 &&
                          std::fread(px.data(), 1, px.size(), f) == px.size();
        std::fclose(f);
        if (read) {
            for (size_t i = 0; i < w * h; ++i) {  // stored B, G, R, X
                uint8_t* p = &px[i * 4];
                const uint8_t b = p[0];
                p[0] = p[2];
                p[2] = b;
                p[3] = 255;
            }
            launcher_texture_from_rgba(&t.texture, px.data(), static_cast<int>(w), static_cast<int>(h));
        }
    }
    // Kept even when it failed, so a broken file is not read again.
    g_start_thumbs.push_back(t);
    return g_start_thumbs.back().texture.id ? &g_start_thumbs.back().texture : nullptr;
}

void start_thumbs_clear() {
    for (Thumb& t : g_start_thumbs) launcher_texture_free(&t.texture);
    g_start_thumbs.clear();
}

int start_thumbs_cached() { return static_cast<int>(g_start_thumbs.size()); }

bool start_row(const char* id, bool selected, bool with_thumb, const LauncherTexture* texture, const char* title,
               const char* subtitle, const char* badge, const LauncherTheme& th, float width) {
    const float line = ImGui::GetTextLineHeight();
    const float h = with_thumb ? 58.0f : 2 * line + 2 + 16;
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 b(a.x + width, a.y + h);
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(width, h));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (selected) {
        dl->AddRectFilled(a, b, theme_u32(th.panel_hovered), th.radius);
        dl->AddRect(a, b, theme_u32(th.accent), th.radius, 0, 1.5f);
    } else {
        dl->AddRectFilled(a, b, theme_u32(hovered ? th.control_hovered : th.control), th.radius);
    }
    item_focus_ring(th.radius);
    const float cy = a.y + h / 2;
    const ImVec2 mark(a.x + 15, cy);
    dl->AddCircle(mark, 6.5f, theme_u32(selected ? th.accent : th.text_muted), 0, 1.5f);
    if (selected) dl->AddCircleFilled(mark, 3.5f, theme_u32(th.accent));
    float text_x = a.x + 30;
    if (with_thumb) {
        const ImVec2 ta(text_x, a.y + 8), tb(text_x + 56, a.y + 8 + 42);
        if (texture && texture->id)
            dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture->id)), ta, tb, ImVec2(0, 0),
                                ImVec2(1, 1), IM_COL32_WHITE, 3.0f);
        else
            dl->AddRectFilled(ta, tb, theme_u32(th.panel), 3.0f);
        dl->AddRect(ta, tb, theme_u32(th.background), 3.0f, 0, 1.0f);
        text_x += 64;
    }
    float text_end = b.x - 8;
    if (badge && badge[0]) {
        const ImVec2 bs = ImGui::CalcTextSize(badge);
        const ImVec2 ba(text_end - bs.x - 12, cy - bs.y / 2 - 3), bb(text_end, cy + bs.y / 2 + 3);
        dl->AddRect(ba, bb, theme_u32(th.warn), 4.0f, 0, 1.0f);
        dl->AddText(ImVec2(ba.x + 6, ba.y + 3), theme_u32(th.warn), badge);
        text_end = ba.x - 8;
    }
    if (g_text_dump_on) {  // the row's words, for automation
        ImGui::LogText("%s\n%s\n", title ? title : "", subtitle ? subtitle : "");
        if (badge && badge[0]) ImGui::LogText("%s\n", badge);
    }
    const ImVec4 clip(text_x, a.y, text_end, b.y);
    ImFont* font = ImGui::GetFont();
    const float fs = ImGui::GetFontSize();
    dl->AddText(font, fs, ImVec2(text_x, cy - 1 - line), theme_u32(th.text), title ? title : "", nullptr, 0.0f, &clip);
    dl->AddText(font, fs, ImVec2(text_x, cy + 1), theme_u32(th.text_muted), subtitle ? subtitle : "", nullptr, 0.0f,
                &clip);
    return pressed;
}

void draw_start_from(LauncherModel* model, const LauncherTheme& th, float width, float height) {
    if (!launcher_model_start_from_available(model)) return;
    if (height <= 0) begin_child_grow("start_from", width, 330.0f, true);
    else begin_nav_child("start_from", ImVec2(width, height), true);
    eyebrow_tracked(launcher_i18n_text("START FROM"));
    launcher_model_start_sync(model);
    const float w = ImGui::GetContentRegionAvail().x;
    const int count = launcher_model_start_count(model);
    const int selected = launcher_model_start_selected(model);
    LauncherStartSummary summary{};
    static_assert(sizeof summary == sizeof model->start_tag, "the summary rides in the list's tag");
    std::memcpy(&summary, model->start_tag, sizeof summary);
    int states = 0, replays = 0;
    for (int j = 0; j < count; ++j) {
        const LauncherStartEntry* e = launcher_model_start_entry(model, j);
        (e->kind == LAUNCHER_START_REPLAY ? replays : states) += 1;
    }
    if (start_row("##power_on", selected < 0, false, nullptr, launcher_i18n_text("Power on"),
                  launcher_i18n_text("The game starts as the console does."), nullptr, th, w))
        launcher_model_select_start(model, -1);

    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextColored(col(th.text_muted), "%s", launcher_i18n_text("Save states"));
    const char* other_build = launcher_i18n_text("other build");
    for (int j = 0; j < count; ++j) {
        const LauncherStartEntry& e = *launcher_model_start_entry(model, j);
        if (e.kind == LAUNCHER_START_REPLAY) continue;
        char date[32], title[256], id[32];
        date_text(e.time, date);
        if (e.disc > 0)
            std::snprintf(title, sizeof title, "%s \xC2\xB7 %s %d", e.label, launcher_i18n_text("Disc"), e.disc);
        else
            std::snprintf(title, sizeof title, "%s", e.label);
        std::snprintf(id, sizeof id, "##start%d", j);
        ImGui::Dummy(ImVec2(0, 4));
        if (start_row(id, j == selected, true, start_thumb(e), title, date,
                      e.build == LAUNCHER_BUILD_OTHER ? other_build : nullptr, th, w))
            launcher_model_select_start(model, j);
    }
    if (states == 0) muted_wrapped(th, launcher_i18n_text("No save state yet. Make one in the game with the save-state menu."));
    if (summary.older_states > 0) count_line(th, summary.older_states, "older ones are not listed.");
    if (summary.other > 0) count_line(th, summary.other, "of the other BIOS or of another program are not listed.");

    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextColored(col(th.text_muted), "%s", launcher_i18n_text("Replays"));
    for (int j = 0; j < count; ++j) {
        const LauncherStartEntry& e = *launcher_model_start_entry(model, j);
        if (e.kind != LAUNCHER_START_REPLAY) continue;
        char date[32], sub[128], id[32];
        date_text(e.time, date);
        std::snprintf(sub, sizeof sub, "%s \xC2\xB7 %u %s", date, e.frames, launcher_i18n_text("frames"));
        std::snprintf(id, sizeof id, "##start%d", j);
        ImGui::Dummy(ImVec2(0, 4));
        if (start_row(id, j == selected, true, start_thumb(e), e.label, sub,
                      e.build == LAUNCHER_BUILD_OTHER ? other_build : nullptr, th, w))
            launcher_model_select_start(model, j);
    }
    if (replays == 0) muted_wrapped(th, launcher_i18n_text("No replay yet."));
    if (summary.older_replays > 0) count_line(th, summary.older_replays, "older ones are not listed.");

    const LauncherStartEntry* chosen = launcher_model_start_entry(model, launcher_model_start_selected(model));
    if (chosen && chosen->build == LAUNCHER_BUILD_OTHER) {
        ImGui::Dummy(ImVec2(0, 6));
        ImGui::PushStyleColor(ImGuiCol_Text, col(th.warn));
        ImGui::TextWrapped("%s", launcher_i18n_text(chosen->kind == LAUNCHER_START_REPLAY
                                                         ? "Another build made this replay. It plays, but may not stay in sync."
                                                         : "Another build made this save state. This build will refuse to load it."));
        ImGui::PopStyleColor();
    }
    if (count > 0 && !summary.build_known) {
        ImGui::Dummy(ImVec2(0, 6));
        muted_wrapped(th, launcher_i18n_text(
                              "Not checked: whether this build made them (the game's overlay_codegen_hash.h was not found)."));
    }
    if (height <= 0) end_child_grow();
    else ImGui::EndChild();
}
