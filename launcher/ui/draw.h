// The launcher's drawing primitives: every page draws with these instead of
// bare Dear ImGui widgets, so the look (containers, cards, captions, the
// call-to-action button, settings rows, marks, fitted images) stays one.
// Sizes are logical pixels; colours come from the theme by key. UI thread.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/model/setting_ops.h"
#include "launcher/ui/theme.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The look of a row of tabs (player tabs, dashboard tabs).
struct RuiPlayerTabsLook {
    uint32_t fill, fill_hovered, fill_selected, border_selected, label, label_selected, underline, dot_on, dot_off;
    float height, gap, rounding;
};

extern const LauncherTheme* g_th;      // the theme in use while the launcher's UI runs
extern bool g_psx_compact_settings;    // settings rows with a fixed label column
extern bool g_text_dump_on;            // captions and button labels also go to ImGui's log
// g_th, or the built-in colours when no launcher UI runs (a view drawn on its own).
const LauncherTheme& theme_or_default();

ImVec4 theme_vec4(const DudColor& c);
ImU32 theme_u32(const DudColor& c);

// The lines of text at most width wide in the current font, broken at
// blanks only (never inside "0.05"); a word wider than width stays whole.
std::vector<std::string> wrap_at_blanks(const char* text, float width);

// Polyfill (this Dear ImGui's children cannot grow to their content): a child
// as tall as its content was on the previous frame, at most max_height.
void begin_child_grow(const char* id, float width, float max_height, bool border);
void end_child_grow();
// Polyfill (this Dear ImGui has no hover delays): whether the last item has
// been hovered for the normal tooltip delay, also while disabled if asked.
bool item_hovered_delayed(bool allow_when_disabled);
// Polyfill (this Dear ImGui has no indeterminate bar): a progress bar; a
// negative fraction draws a band that slides as the value decreases (the
// caller passes minus the time), as later Dear ImGui versions do.
void progress_bar(float fraction, const ImVec2& size);
void begin_container(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags);
// Every child window of the launcher: the arrows reach its controls from its
// parent's and its siblings' (and leave it again) as if all stood in one
// window, so no page needs a key to enter a panel.
bool begin_nav_child(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags = 0);
// The keyboard focus ring around the last item, as Dear ImGui's own controls
// draw it, for a control drawn by hand over an invisible button.
void item_focus_ring(float rounding);
// Texts a manifest or a player gives, drawn whole: as a Dear ImGui label, a
// text holding "##" would be shown cut there and the rest taken for its id.
// The text of the selectable just drawn, placed as the selectable places its
// own label (inside its half-spacing pad, aligned, clipped to it).
void selectable_text(const char* text, ImVec2 align);
// A selectable with the id `id` showing `text` whole; a size of 0 on an axis
// fits the text there, and its width spans the row as a label's would.
bool selectable_whole(const char* id, const char* text, bool selected, ImGuiSelectableFlags flags = 0,
                      ImVec2 size = ImVec2(0.0f, 0.0f));
// A checkbox with `label` shown whole beside it; its id is the one
// ImGui::Checkbox(label) would have.
bool checkbox_whole(const char* label, bool* v);
// A combo with its preview shown whole; `items` draws the open list. The
// combo stays the last item, as after Dear ImGui's own.
void combo_whole(const char* id, const char* preview, const std::function<void()>& items);
void eyebrow_tracked(const char* caption);
bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool play_glyph);
bool corner_button(const char* id, float size, bool enabled, int glyph, const LauncherTheme& theme);
void row_label(const char* label, const LauncherTheme& theme);
void row_label_right(const char* label, const LauncherTheme& theme, float control_width);
float settings_fit_w(const char* label, const LauncherTheme& theme, float content_width, bool with_arrow);
float settings_cycle_w(const LauncherModel* model, const char* label, const LauncherTheme& theme,
                       LauncherCycleFn cycle, LauncherLabelFn label_of);
void settings_measure_label(const char* label, float* max_width);
void kv_row(const char* key, const char* value, const LauncherTheme& theme, bool show_mark, bool ok,
            const DudColor* mark_color);
void state_mark(bool ok, const LauncherTheme& theme, const DudColor* color);
void draw_dot(bool on, const DudColor& on_color, const DudColor& off_color);
// Cuts text from the left behind "…" until it fits; bytes written.
size_t elide_left(const char* text, float max_width, char* out, size_t size);
void image_fit(const LauncherTexture* texture, float box_w, float box_h);
void image_fit_centered(const LauncherTexture* texture, float box_w, float box_h, float avail_w);
void hero_boxart_centered(const LauncherTexture* texture, float height, float avail_w);
RuiPlayerTabsLook dash_tabs_look(const LauncherTheme& theme);
std::string user_file(const LauncherModel* model, const char* name);
// The row tooltip of a known settings label (translated), or null.
const char* settings_row_tooltip(const char* label);

// ASCII case-insensitive text tests of the pages (a namespace of their own:
// the player settings have a one-text lps_streq_ci of their own).
namespace rui {
bool lps_streq_ci(const char* a, const char* b);
bool setup_plat_contains_ci(const char* text, const char* fragment);
}  // namespace rui

namespace simple_home {
bool card_begin(const char* id, const LauncherTheme& theme, float min_first_row_height);
// Ends a card card_begin opened: unindented, a gap of 4, the end of its table.
void card_end();
int choice_buttons(const LauncherTheme& theme, const char* id, const char* const* labels, int count, int current);
void option_help(const LauncherTheme& theme, const char* help);
}  // namespace simple_home
