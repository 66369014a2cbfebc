#include "launcher/ui/draw.h"

#include "launcher/model/assets.h"

#include <imgui_internal.h>
#include <vector>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const LauncherTheme* g_th = nullptr;
bool g_psx_compact_settings = false;
bool g_text_dump_on = false;

const LauncherTheme& theme_or_default() {
    static LauncherTheme fallback = [] {
        LauncherTheme t{};
        launcher_theme_for_game(&t, nullptr);
        return t;
    }();
    return g_th ? *g_th : fallback;
}

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

DudColor with_alpha(DudColor c, float a) {
    c.a = a;
    return c;
}

bool texture_present(const LauncherTexture* t) { return t && t->id != 0 && t->width > 0 && t->height > 0; }

ImTextureID texture_id(const LauncherTexture* t) {
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(t->id));
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compact settings: the label column's width.
float compact_column(float avail) { return std::min(0.48f * avail, 190.0f); }

}  // namespace

ImVec4 theme_vec4(const DudColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
ImU32 theme_u32(const DudColor& c) { return ImGui::ColorConvertFloat4ToU32(theme_vec4(c)); }

namespace {

struct GrowChild {
    ImGuiID id;
    float content;
};
ImVector<GrowChild> g_grow_heights;  // last frame's content height per child
ImVector<ImGuiID> g_grow_stack;

float& grow_height(ImGuiID id) {
    for (GrowChild& g : g_grow_heights)
        if (g.id == id) return g.content;
    g_grow_heights.push_back(GrowChild{id, 0.0f});
    return g_grow_heights.back().content;
}

}  // namespace

void begin_child_grow(const char* id, float width, float max_height, bool border) {
    const ImGuiID key = ImGui::GetID(id);
    // Only a bordered child keeps the window padding (Dear ImGui drops it
    // for a child without a border).
    const ImGuiStyle& style = ImGui::GetStyle();
    const float pad = border && style.ChildBorderSize > 0.0f ? 2.0f * style.WindowPadding.y : 0.0f;
    // Never thinner than an empty padded child: Dear ImGui skips the items of
    // a child it finds clipped away, and its height would then stay at zero.
    const float least = 2.0f * style.WindowPadding.y + 1.0f;
    const float h = std::clamp(grow_height(key) + pad, least, std::max(max_height, least));
    g_grow_stack.push_back(key);
    begin_nav_child(id, ImVec2(width, h), border);
}

void end_child_grow() {
    if (!g_grow_stack.empty()) {
        ImGuiWindow* w = ImGui::GetCurrentWindow();
        // A child scrolled out of sight lays nothing out: it keeps the height
        // it had, or the page under it would shrink and scroll back up.
        if (!w->SkipItems) grow_height(g_grow_stack.back()) = w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y;
        g_grow_stack.pop_back();
    }
    ImGui::EndChild();
}

bool item_hovered_delayed(bool allow_when_disabled) {
    constexpr double kNormalDelay = 0.40;  // seconds, as later Dear ImGui versions wait
    static ImGuiID s_item = 0;
    static double s_since = 0.0;
    const ImGuiHoveredFlags f = allow_when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0;
    if (!ImGui::IsItemHovered(f)) return false;
    // Disabled items have no id of their own: the rectangle stands in.
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    const float key[4] = {lo.x, lo.y, hi.x, hi.y};
    const ImGuiID item = ImHashData(key, sizeof key, ImGui::GetItemID());
    const double now = ImGui::GetTime();
    if (item != s_item) {
        s_item = item;
        s_since = now;
    }
    return now - s_since >= kNormalDelay;
}

void progress_bar(float fraction, const ImVec2& size) {
    if (fraction >= 0.0f) {
        ImGui::ProgressBar(fraction, size, "");
        return;
    }
    // An empty bar of the same size, then the band drawn over it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::ProgressBar(0.0f, size, "");
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    if (hi.x <= lo.x || at.y > hi.y) return;
    constexpr float kBand = 0.2f;  // of the bar's width
    const float phase = std::fmod(-fraction, 1.0f);
    const float w = hi.x - lo.x;
    const float x0 = std::max(lo.x, lo.x + (phase * (1.0f + kBand) - kBand) * w);
    const float x1 = std::min(hi.x, lo.x + phase * (1.0f + kBand) * w);
    if (x1 > x0)
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x0, lo.y), ImVec2(x1, hi.y),
                                                  ImGui::GetColorU32(ImGuiCol_PlotHistogram),
                                                  ImGui::GetStyle().FrameRounding);
}

void begin_container(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags) {
    // Transparent: the window's own background shows through the panel.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    begin_nav_child(id, size, border, flags);
    ImGui::PopStyleColor();
}

bool begin_nav_child(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags) {
    return ImGui::BeginChild(id, size, border, flags | ImGuiWindowFlags_NavFlattened);
}

void selectable_text(const char* text, ImVec2 align) {
    if (ImGui::GetCurrentWindow()->SkipItems) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const float left = IM_FLOOR(style.ItemSpacing.x * 0.5f), up = IM_FLOOR(style.ItemSpacing.y * 0.5f);
    const ImVec2 min(bb.Min.x + left, bb.Min.y + up);
    const ImVec2 max(bb.Max.x - (style.ItemSpacing.x - left), bb.Max.y - (style.ItemSpacing.y - up));
    const char* end = text + std::strlen(text);
    const ImVec2 size = ImGui::CalcTextSize(text, end, false);
    ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), min, max, text, end, &size, align, &bb);
    // Drawn this way the text does not reach Dear ImGui's log as a label
    // would; given its end, the log keeps it whole too.
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&min, text, end);
}

bool selectable_whole(const char* id, const char* text, bool selected, ImGuiSelectableFlags flags, ImVec2 size) {
    const ImVec2 text_size = ImGui::CalcTextSize(text, text + std::strlen(text), false);
    // A label's selectable with no width given spans the row and still
    // widens a list that fits its content (a combo's) to the text.
    if (size.x == 0.0f) flags |= ImGuiSelectableFlags_SpanAvailWidth;
    const ImVec2 shape(size.x != 0.0f ? size.x : text_size.x, size.y != 0.0f ? size.y : text_size.y);
    const bool pressed = ImGui::Selectable(id, selected, flags, shape);
    selectable_text(text, ImGui::GetStyle().SelectableTextAlign);
    return pressed;
}

// Dear ImGui's own checkbox, with the label measured and drawn to its end.
bool checkbox_whole(const char* label, bool* v) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID id = window->GetID(label);
    const char* end = label + std::strlen(label);
    const ImVec2 label_size = ImGui::CalcTextSize(label, end, false);
    const float square = ImGui::GetFrameHeight();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect total(pos, ImVec2(pos.x + square + (label_size.x > 0.0f ? style.ItemInnerSpacing.x + label_size.x : 0.0f),
                                   pos.y + label_size.y + style.FramePadding.y * 2.0f));
    ImGui::ItemSize(total, style.FramePadding.y);
    if (!ImGui::ItemAdd(total, id)) return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(total, id, &hovered, &held);
    if (pressed) {
        *v = !*v;
        ImGui::MarkItemEdited(id);
    }
    const ImRect check(pos, ImVec2(pos.x + square, pos.y + square));
    ImGui::RenderNavHighlight(total, id);
    ImGui::RenderFrame(check.Min, check.Max,
                       ImGui::GetColorU32(held && hovered ? ImGuiCol_FrameBgActive
                                          : hovered       ? ImGuiCol_FrameBgHovered
                                                          : ImGuiCol_FrameBg),
                       true, style.FrameRounding);
    if (*v) {
        const float pad = ImMax(1.0f, IM_FLOOR(square / 6.0f));
        ImGui::RenderCheckMark(window->DrawList, ImVec2(check.Min.x + pad, check.Min.y + pad),
                               ImGui::GetColorU32(ImGuiCol_CheckMark), square - pad * 2.0f);
    }
    const ImVec2 label_pos(check.Max.x + style.ItemInnerSpacing.x, check.Min.y + style.FramePadding.y);
    if (ImGui::GetCurrentContext()->LogEnabled) ImGui::LogRenderedText(&label_pos, *v ? "[x]" : "[ ]");
    if (label_size.x > 0.0f) ImGui::RenderText(label_pos, label, end, false);
    return pressed;
}

void combo_whole(const char* id, const char* preview, const std::function<void()>& items) {
    if (ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_CustomPreview)) {
        items();
        ImGui::EndCombo();
    }
    if (!ImGui::BeginComboPreview()) return;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiLastItemData combo = g.LastItemData;
    if (g.LogEnabled) ImGui::LogSetNextTextDecoration("{", "}");
    ImGui::TextUnformatted(preview);
    ImGui::EndComboPreview();
    g.LastItemData = combo;
}

void item_focus_ring(float rounding) {
    const ImGuiID id = ImGui::GetItemID();
    if (id == 0 || id != GImGui->NavId || GImGui->NavDisableHighlight) return;
    const LauncherTheme& th = theme_or_default();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), theme_u32(th.focus_ring),
                                        rounding + 2, 0, th.focus_ring_width);
}

void eyebrow_tracked(const char* caption) {
    const LauncherTheme& th = theme_or_default();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    if (!caption || !caption[0]) {
        ImGui::Dummy(ImVec2(10, h));
        return;
    }
    if (g_text_dump_on) ImGui::LogText("%s\n", caption);
    const ImU32 c = theme_u32(th.accent2);
    dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3, p.y + 0.9f * h), c, 1.5f);
    // Tracked capitals: each byte drawn on its own, 2.2 pixels apart.
    float pen = p.x + 10;
    for (const char* s = caption; *s; ++s) {
        dl->AddText(ImVec2(pen, p.y), c, s, s + 1);
        pen += ImGui::CalcTextSize(s, s + 1).x + 2.2f;
    }
    ImGui::Dummy(ImVec2(pen - p.x, h));
    ImGui::Spacing();
}

bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool play_glyph) {
    const LauncherTheme& th = theme_or_default();
    if (g_text_dump_on && label && label[0]) ImGui::LogText("%s\n", label);
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::InvisibleButton(id, size);
    if (!enabled) ImGui::EndDisabled();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float r = th.radius;
    if (enabled) {
        const float step = hovered ? 0.16f : 0.10f;
        for (int n = 6; n >= 1; --n) {
            const float g = 2.0f * n;
            const float alpha = (7 - n) / 6.0f * step * th.accent.a;
            dl->AddRectFilled(ImVec2(a.x - g, a.y - g), ImVec2(b.x + g, b.y + g), theme_u32(with_alpha(th.accent, alpha)),
                              r + g);
        }
    }
    const DudColor& top = enabled ? th.accent : th.panel_hovered;
    const DudColor& bottom = enabled ? th.accent_dim : th.panel;
    dl->AddRectFilled(a, b, theme_u32(bottom), r);
    dl->PushClipRect(a, b, true);
    dl->AddRectFilledMultiColor(a, b, theme_u32(top), theme_u32(top), theme_u32(bottom), theme_u32(bottom));
    dl->PopClipRect();
    const ImU32 border = enabled ? theme_u32(with_alpha(th.accent, (hovered ? 0.9f : 0.5f) * th.accent.a))
                                 : theme_u32(th.border);
    dl->AddRect(a, b, border, r, 0, 1.0f);
    // Where the keyboard or pad is, as Dear ImGui's own highlight shows it:
    // not for a mouse player on the window's default item.
    item_focus_ring(r);
    const char* text = label ? label : "";
    const float tw = ImGui::CalcTextSize(text, nullptr, true).x;
    const float x0 = a.x + (size.x - (tw + (play_glyph ? 21.0f : 0.0f))) / 2.0f;
    const float cy = a.y + size.y / 2.0f;
    const ImU32 tc = theme_u32(enabled ? th.accent_text : th.text_muted);
    if (play_glyph) dl->AddTriangleFilled(ImVec2(x0, cy - 6.05f), ImVec2(x0, cy + 6.05f), ImVec2(x0 + 11, cy), tc);
    const char* end = ImGui::FindRenderedTextEnd(text);
    dl->AddText(ImVec2(play_glyph ? x0 + 21 : x0, cy - ImGui::GetTextLineHeight() / 2.0f), tc, text, end);
    return clicked && enabled;
}

bool corner_button(const char* id, float size, bool enabled, int glyph, const LauncherTheme& th) {
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    if (!enabled) ImGui::EndDisabled();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, theme_u32(hovered && enabled ? th.control_hovered : th.control), th.radius);
    dl->AddRect(a, b, theme_u32(th.border), th.radius, 0, 1.0f);
    item_focus_ring(th.radius);
    DudColor gc = hovered ? th.accent : enabled ? th.text : th.text_muted;
    if (!enabled) gc.a *= 0.45f;
    const ImU32 c = theme_u32(gc);
    const float cx = a.x + 15, cy = a.y + 15;
    if (glyph == 1) {
        dl->AddRect(ImVec2(cx - 8, cy - 8), ImVec2(cx + 8, cy + 8), c, 3.0f, 0, 2.0f);
        dl->AddRectFilled(ImVec2(cx - 4, cy - 4), ImVec2(cx + 4, cy + 4), c, 1.0f);
    } else {
        dl->AddLine(ImVec2(cx, cy - 8), ImVec2(cx, cy + 3), c, 2.0f);
        dl->AddLine(ImVec2(cx - 5, cy - 2), ImVec2(cx, cy + 3.5f), c, 2.0f);
        dl->AddLine(ImVec2(cx + 5, cy - 2), ImVec2(cx, cy + 3.5f), c, 2.0f);
        const ImVec2 tray[] = {ImVec2(cx - 8, cy + 4), ImVec2(cx - 8, cy + 8), ImVec2(cx + 8, cy + 8),
                               ImVec2(cx + 8, cy + 4)};
        dl->AddPolyline(tray, 4, c, 0, 2.0f);
    }
    return clicked && enabled;
}

void row_label(const char* label, const LauncherTheme& th) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text(label));
    ImGui::SameLine(0.0f, th.space_md);
}

const char* settings_row_tooltip(const char* label) {
    static const struct {
        const char* label;
        const char* tip;
    } kTips[] = {
        {"Volume", "Adjust output volume without changing game speed."},
        {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
        {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
        {"VSync", "Synchronize presentation with the display to reduce tearing. This does not increase game "
                  "simulation speed."},
        {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
        {"Internal resolution", "Choose the resolution used to draw the game; higher settings require more GPU work."},
        {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
        {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
        {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
        {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
        {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
    };
    if (!label) return nullptr;
    for (const auto& t : kTips)
        if (std::strcmp(t.label, label) == 0) return launcher_i18n_text(t.tip);
    return nullptr;
}

std::vector<std::string> wrap_at_blanks(const char* text, float width) {
    std::vector<std::string> lines(1);
    for (const char* at = text ? text : ""; *at;) {
        const char* end = at;
        while (*end && *end != ' ') ++end;
        const std::string word(at, end);
        const std::string joined = lines.back().empty() ? word : lines.back() + " " + word;
        if (!lines.back().empty() && ImGui::CalcTextSize(joined.c_str()).x > width) lines.push_back(word);
        else lines.back() = joined;
        at = *end ? end + 1 : end;
    }
    return lines;
}

namespace {

// Text wrapped at blanks only: Dear ImGui also breaks after a full stop,
// which split "(0.05-10)" inside its number. A word longer than the width
// stays whole on its line. One item, as a wrapped text is, logged as one line.
void text_wrapped_at_blanks(const char* text, float wrap_x, const ImVec4& color) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const std::vector<std::string> lines = wrap_at_blanks(text, std::max(1.0f, wrap_x - ImGui::GetCursorPosX()));
    const float line_h = ImGui::GetFontSize();
    ImVec2 size(0.0f, line_h * static_cast<float>(lines.size()));
    for (const std::string& line : lines) size.x = std::max(size.x, ImGui::CalcTextSize(line.c_str()).x);
    const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    ImGui::ItemSize(size, 0.0f);
    if (!ImGui::ItemAdd(ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y)), 0)) return;
    ImGui::LogRenderedText(&pos, text);
    const ImU32 col = ImGui::GetColorU32(color);
    for (size_t i = 0; i < lines.size(); ++i)
        window->DrawList->AddText(ImVec2(pos.x, pos.y + line_h * static_cast<float>(i)), col, lines[i].c_str());
}

}  // namespace

void row_label_right(const char* label, const LauncherTheme& th, float control_width) {
    const char* text = launcher_i18n_text(label);
    if (g_psx_compact_settings) {
        const float avail = ImGui::GetContentRegionAvail().x;
        const float start_x = ImGui::GetCursorPosX();
        const float column = compact_column(avail);
        const float line_y = ImGui::GetCursorPosY();
        ImGui::AlignTextToFramePadding();
        text_wrapped_at_blanks(text, start_x + column - th.space_sm, theme_vec4(th.text_muted));
        ImGui::SameLine();
        ImGui::SetCursorPos(ImVec2(start_x + column, line_y));
        return;
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", text);
    if (ImGui::IsItemHovered())
        if (const char* tip = settings_row_tooltip(label)) ImGui::SetTooltip("%s", tip);
    // The room is measured from the label's end, so that the control ends
    // flush with the right edge.
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::SameLine(0.0f, std::max(th.space_md, ImGui::GetContentRegionAvail().x - control_width));
}

float settings_fit_w(const char* label, const LauncherTheme& th, float content_width, bool with_arrow) {
    const float avail = ImGui::GetContentRegionAvail().x;
    if (g_psx_compact_settings) return std::min(avail - compact_column(avail), 230.0f);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float wanted =
        std::max(150.0f, 2.0f * st.FramePadding.x + content_width + (with_arrow ? ImGui::GetFrameHeight() : 0.0f));
    const float room = avail - ImGui::CalcTextSize(launcher_i18n_text(label)).x - th.space_md;
    return wanted <= room ? wanted : std::max(room, 150.0f);
}

void settings_measure_label(const char* label, float* max_width) {
    if (!label || !max_width) return;
    *max_width = std::max(*max_width, ImGui::CalcTextSize(launcher_i18n_text(label)).x);
}

float settings_cycle_w(const LauncherModel* model, const char* label, const LauncherTheme& th, LauncherCycleFn cycle,
                       LauncherLabelFn label_of) {
    float widest = 0.0f;
    launcher_model_each_cycle_label(
        model, cycle, label_of, [](const char* l, void* user) { settings_measure_label(l, static_cast<float*>(user)); },
        &widest);
    return settings_fit_w(label, th, widest, false);
}

void state_mark(bool ok, const LauncherTheme& th, const DudColor* color) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    if (ok) {
        const ImVec2 pts[] = {ImVec2(p.x + 0.16f * h, p.y + 0.5f * h), ImVec2(p.x + 0.4f * h, p.y + 0.76f * h),
                              ImVec2(p.x + 0.84f * h, p.y + 0.24f * h)};
        dl->AddPolyline(pts, 3, theme_u32(th.good), 0, 2.0f);
    } else {
        const ImU32 c = theme_u32(color ? *color : th.warn);
        dl->AddLine(ImVec2(p.x + 0.22f * h, p.y + 0.26f * h), ImVec2(p.x + 0.78f * h, p.y + 0.74f * h), c, 2.0f);
        dl->AddLine(ImVec2(p.x + 0.78f * h, p.y + 0.26f * h), ImVec2(p.x + 0.22f * h, p.y + 0.74f * h), c, 2.0f);
    }
    ImGui::Dummy(ImVec2(h, h));
}

void kv_row(const char* key, const char* value, const LauncherTheme& th, bool show_mark, bool ok,
            const DudColor* mark_color) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", launcher_i18n_text(key));
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(value ? value : "");
    if (show_mark) {
        ImGui::TableSetColumnIndex(2);
        state_mark(ok, th, mark_color);
    }
}

void draw_dot(bool on, const DudColor& on_color, const DudColor& off_color) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 c(p.x + 5, p.y + h / 2);
    if (on) dl->AddCircleFilled(c, 5.0f, theme_u32(on_color));
    else dl->AddCircle(c, 5.0f, theme_u32(off_color), 0, 1.5f);
    ImGui::Dummy(ImVec2(10, h));
    ImGui::SameLine(0.0f, 8.0f);
}

size_t elide_left(const char* text, float max_width, char* out, size_t size) {
    if (!out || size == 0) return 0;
    const char* s = text ? text : "";
    auto put = [&](const char* t) {
        const int n = std::snprintf(out, size, "%s", t);
        return n < 0 ? size_t{0} : std::min(static_cast<size_t>(n), size - 1);
    };
    if (ImGui::CalcTextSize(s).x <= max_width) return put(s);
    const size_t len = std::strlen(s);
    // Only whole tails: one cut at 319 bytes, or at the buffer's end, would
    // show a piece of the middle and lose the text's end (the file name).
    const size_t mark = std::strlen(kEllipsis);
    const size_t most = std::min<size_t>(319, size > mark + 1 ? size - 1 - mark : 0);
    char candidate[3 + 320];
    for (size_t start = 1; start < len; ++start) {
        if ((static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) continue;  // never inside a character
        if (len - start > most) continue;
        std::snprintf(candidate, sizeof candidate, "%s%s", kEllipsis, s + start);
        if (ImGui::CalcTextSize(candidate).x <= max_width) return put(candidate);
    }
    return put(kEllipsis);
}

namespace {

ImVec2 fitted(const LauncherTexture* t, float box_w, float box_h) {
    const float s = std::min(box_w / t->width, box_h / t->height);
    return ImVec2(t->width * s, t->height * s);
}

}  // namespace

void image_fit(const LauncherTexture* t, float box_w, float box_h) {
    if (!texture_present(t)) {
        ImGui::Dummy(ImVec2(box_w, box_h));
        return;
    }
    ImGui::Image(texture_id(t), fitted(t, box_w, box_h), ImVec2(0, 0), ImVec2(1, 1));
}

void image_fit_centered(const LauncherTexture* t, float box_w, float box_h, float avail_w) {
    const float drawn = texture_present(t) ? fitted(t, box_w, box_h).x : box_w;
    if (avail_w - drawn > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail_w - drawn) / 2);
    image_fit(t, box_w, box_h);
}

void hero_boxart_centered(const LauncherTexture* t, float height, float avail_w) {
    const LauncherTheme& th = theme_or_default();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (texture_present(t)) {
        ImVec2 size(t->width * (height / t->height), height);
        if (size.x > avail_w) size = ImVec2(avail_w, t->height * (avail_w / t->width));
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail_w - size.x) / 2));
        const ImVec2 a = ImGui::GetCursorScreenPos();
        const ImVec2 b(a.x + size.x, a.y + size.y);
        ImGui::Dummy(size);
        dl->AddImageRounded(texture_id(t), a, b, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
        dl->AddRect(a, b, theme_u32(th.border), 4.0f, 0, 1.0f);
        return;
    }
    // No cover yet: a stylised disc case of the same proportions.
    const float w = std::min(avail_w, 0.72f * height);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail_w - w) / 2));
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 b(a.x + w, a.y + height);
    ImGui::Dummy(ImVec2(w, height));
    dl->AddRectFilled(a, b, theme_u32(th.panel_hovered), 6.0f);
    dl->AddRect(a, b, theme_u32(th.border), 6.0f, 0, 1.0f);
    const float pw = 0.52f * w, ph = 0.5408f * w;
    const ImVec2 pa(a.x + (w - pw) / 2, a.y + (height - ph) / 2);
    const ImVec2 pb(pa.x + pw, pa.y + ph);
    dl->AddRectFilled(pa, pb, theme_u32(th.accent_dim), 0.052f * w);
    for (const float f : {0.2f, 0.44f, 0.68f}) {
        const float x = pa.x + f * pw;
        dl->AddRectFilled(ImVec2(x, pa.y - 0.027f * w), ImVec2(x + 0.0624f * w, pa.y + 0.054f * w),
                          theme_u32(th.accent), 0.0156f * w);
    }
    dl->AddRectFilled(ImVec2(pa.x + 0.16f * pw, pa.y + 0.30f * ph), ImVec2(pb.x - 0.16f * pw, pb.y - 0.16f * ph),
                      theme_u32(th.panel), 0.0208f * w);
}

RuiPlayerTabsLook dash_tabs_look(const LauncherTheme& th) {
    return RuiPlayerTabsLook{theme_u32(th.control), theme_u32(th.control_hovered), theme_u32(th.panel),
                             theme_u32(th.border),  theme_u32(th.text_muted),      theme_u32(th.text),
                             theme_u32(th.accent),  theme_u32(th.good),            theme_u32(th.text_muted),
                             34.0f,                 4.0f,                          th.radius};
}

namespace rui {

bool lps_streq_ci(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

bool setup_plat_contains_ci(const char* text, const char* fragment) {
    if (!text || !fragment) return false;
    for (const char* s = text; *s; ++s) {
        const char* t = s;
        const char* f = fragment;
        while (*f && *t && fold(*t) == fold(*f)) ++t, ++f;
        if (!*f) return true;
    }
    return false;
}

}  // namespace rui

std::string user_file(const LauncherModel* model, const char* name) {
    const char* dir = launcher_model_user_dir(model);
    return std::string(dir ? dir : "") + (name ? name : "");
}

namespace simple_home {

bool card_begin(const char* id, const LauncherTheme& th, float min_first_row_height) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 12));
    ImGui::PushStyleColor(ImGuiCol_TableBorderStrong, theme_vec4(th.border));
    const bool open = ImGui::BeginTable(id, 1,
                                        ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_BordersOuter |
                                            ImGuiTableFlags_PadOuterX,
                                        ImVec2(0, 0));
    if (open) {
        ImGui::TableNextRow(ImGuiTableRowFlags_None, min_first_row_height);
        ImGui::TableSetColumnIndex(0);
        ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, theme_u32(th.panel));
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::Indent(8);
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return open;
}

void card_end() {
    ImGui::Unindent(8);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::EndTable();
}

int choice_buttons(const LauncherTheme& th, const char* id, const char* const* labels, int count, int current) {
    int result = -1;
    ImGui::PushID(id);
    for (int i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine(0.0f, 6.0f);
        const char* label = labels[i] ? labels[i] : "";
        const float w = std::max(96.0f, ImGui::CalcTextSize(label, nullptr, true).x + 28.0f);
        const bool chosen = i == current;
        if (chosen) {
            ImGui::PushStyleColor(ImGuiCol_Button, theme_vec4(th.accent));
            ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(th.accent_text));
        }
        ImGui::PushID(i);
        const bool pressed = ImGui::Button(label, ImVec2(w, 30));
        ImGui::PopID();
        if (chosen) ImGui::PopStyleColor(2);
        if (pressed && !chosen) result = i;
    }
    ImGui::PopID();
    return result;
}

void option_help(const LauncherTheme& th, const char* help) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 182);
    ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - 8);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", help ? help : "");
    ImGui::PopTextWrapPos();
}

}  // namespace simple_home
