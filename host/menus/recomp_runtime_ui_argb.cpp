// The software menu renderer: the in-game menu model drawn into 32-bit
// 0xAARRGGBB pixels with integer-scaled 5 x 7 bitmap text, for hosts without
// Dear ImGui (the runtime pause menu renders it into a 640 x 480 image). One
// layout function places everything from the frame size; pointer input is
// tested against the same layout.
#include "host/menus/recomp_runtime_ui.h"

#include "host/menus/recomp_runtime_ui_internal.h"
#include "launcher/ui/theme.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Tamarind::rui;

namespace {

// Glyphs of the characters 32 (space) to 95 (underscore): 7 rows of 5 bits,
// row 0 on top, bit 4 the leftmost column.
const uint8_t kFont[64][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x00, 0x00, 0x04},
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}, {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},
};

const char* const labels[4] = {"Back", "Up", "Down", "Close"};

constexpr const char* kGenericHint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
constexpr const char* kFolderHint = "ENTER OPEN  ESC BACK";

struct Frame {
    uint32_t* pixels;
    int width, height, stride;
    uint32_t* row(int y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * stride);
    }
};

uint32_t rgb(const DudColor& c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

void rect(const Frame& f, int x, int y, int w, int h, uint32_t colour, int alpha) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, f.width), y1 = std::min(y + h, f.height);
    if (x0 >= x1 || y0 >= y1) return;
    if (alpha >= 255) {
        const uint32_t v = colour | 0xFF000000u;
        for (int yy = y0; yy < y1; ++yy) std::fill(f.row(yy) + x0, f.row(yy) + x1, v);
        return;
    }
    // The colour and alpha are fixed for the whole rectangle, so each
    // channel's result depends on its old value only: one table per channel.
    // The result is opaque whatever the old pixel's alpha.
    const uint32_t a = static_cast<uint32_t>(std::max(alpha, 0)), na = 255 - a;
    uint32_t red[256], green[256], blue[256];
    for (uint32_t v = 0; v < 256; ++v) {
        red[v] = ((a * ((colour >> 16) & 0xFF) + na * v) / 255) << 16;
        green[v] = ((a * ((colour >> 8) & 0xFF) + na * v) / 255) << 8;
        blue[v] = (a * (colour & 0xFF) + na * v) / 255;
    }
    for (int yy = y0; yy < y1; ++yy) {
        uint32_t* p = f.row(yy);
        for (int xx = x0; xx < x1; ++xx) {
            const uint32_t old = p[xx];
            p[xx] = 0xFF000000u | red[(old >> 16) & 0xFF] | green[(old >> 8) & 0xFF] | blue[old & 0xFF];
        }
    }
}

void outline(const Frame& f, int x, int y, int w, int h, int t, uint32_t colour) {
    rect(f, x, y, w, t, colour, 255);
    rect(f, x, y + h - t, w, t, colour, 255);
    rect(f, x, y, t, h, colour, 255);
    rect(f, x + w - t, y, t, h, colour, 255);
}

int char_count(const char* text) {
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        if (*p < 0x80) ++n;
    }
    return n;
}

// Ink width of text at scale s: 6s per character less the last gap.
int text_width(const char* text, int s) {
    const int n = char_count(text);
    return n > 0 ? n * 6 * s - s : 0;
}

void draw_text(const Frame& f, int x, int y, int s, uint32_t colour, const char* text, int right) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        unsigned c = *p;
        if (c >= 0x80) continue;
        if (x + 5 * s > right) return;
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c < 32 || c > 95) c = '?';
        const uint8_t* glyph = kFont[c - 32];
        for (int r = 0; r < 7; ++r) {
            for (int col = 0; col < 5; ++col) {
                if (glyph[r] & (0x10 >> col)) rect(f, x + col * s, y + r * s, s, s, colour, 255);
            }
        }
        x += 6 * s;
    }
}

void draw_text_right(const Frame& f, int right, int y, int s, uint32_t colour, const char* text, int leftmost) {
    draw_text(f, std::max(right - text_width(text, s), leftmost), y, s, colour, text, right);
}

struct Palette {
    uint32_t panel, border, accent2, text, muted, hovered;
};

Palette palette_for(const RecompRuntimeUi* ui) {
    LauncherTheme t{};
    launcher_theme_for_game(&t, ui->theme_key);
    return {rgb(t.panel), rgb(t.border), rgb(t.accent2), rgb(t.text), rgb(t.text_muted), rgb(t.control_hovered)};
}

struct Layout {
    int g = 1;
    bool touch = false;
    int W = 1, x = 0, y = 0, h = 0;
    int t = 0;
    int header_bottom = 0, row_h = 0, rows_bottom = 0, visible = 1, first = 0;
    int bw = 0;
    char header2[160] = {};
    int right() const { return x + W - 8 * g; }
    int row_text_y(int i) const { return header_bottom + i * row_h; }
    bool in_highlight(int i, int px, int py) const {
        const int ty = row_text_y(i) - 3 * g;
        return px >= x + 4 * g && px < x + 4 * g + W - 8 * g && py >= ty && py < ty + row_h;
    }
    int button_x(int i) const { return x + 8 * g + i * (bw + 4 * g); }
};

Layout runtime_layout(const RecompRuntimeUi* ui, int width, int height) {
    Layout L;
    const int g = std::max(1, height / 224);
    L.g = g;
    L.touch = (ui->layout_flags & RUI_LAYOUT_TOUCH) != 0;
    L.W = std::max(1, std::min(width - 12 * g, 244 * g));
    L.x = (width - L.W) / 2;
    L.y = 6 * g;
    L.h = height - 12 * g;
    if (ui->in_page && ui->folder_path[0]) recomp_runtime_ui_page_title(ui, L.header2, sizeof L.header2);
    else copy_text(L.header2, sizeof L.header2, ui->subtitle);
    const char* title = ui->title ? ui->title : "Settings";
    if (L.header2[0] && (char_count(title) + char_count(L.header2)) * 6 * g + 4 * g > L.W - 16 * g) L.t = 10 * g;
    L.header_bottom = 38 * g + L.t;
    L.row_h = L.touch ? 26 * g : 15 * g;
    L.rows_bottom = height - 6 * g - (L.touch ? 32 : 28) * g;
    L.visible = std::max(1, (L.rows_bottom - L.header_bottom) / L.row_h);
    const int selected = static_cast<int>(recomp_runtime_ui_view_selected_row(ui));
    L.first = selected < L.visible ? 0 : selected - L.visible + 1;
    L.bw = (L.W - 28 * g) / 4;
    return L;
}

bool has_box_controls(const Layout& L, const RecompRuntimeUiItem* item) {
    return L.touch && item &&
           (item->kind == RUI_ITEM_TOGGLE || item->kind == RUI_ITEM_RANGE || item->kind == RUI_ITEM_CHOICE);
}

// The "+" box of a touch row, and the "-" box left of value text w wide.
int plus_box_x(const Layout& L) { return L.right() - 22 * L.g; }
int minus_box_x(const Layout& L, int value_w) { return plus_box_x(L) - 4 * L.g - value_w - 4 * L.g - 22 * L.g; }

void draw_box(const Frame& f, const Layout& L, int x, int y, const char* glyph, uint32_t colour, uint32_t border) {
    const int g = L.g, side = 22 * g;
    outline(f, x, y, side, side, g, border);
    draw_text(f, x + (side - 5 * g) / 2, y + (side - 7 * g) / 2, g, colour, glyph, x + side);
}

void draw_row(const Frame& f, const RecompRuntimeUi* ui, const Layout& L, const Palette& p, int i, size_t index,
              bool selected) {
    const int g = L.g, ty = L.row_text_y(i), left = L.x + 8 * g, right = L.right();
    if (selected) rect(f, L.x + 4 * g, ty - 3 * g, L.W - 8 * g, L.row_h, p.hovered, 255);
    RecompRuntimeUiRow row{};
    if (!recomp_runtime_ui_view_row(ui, index, &row)) return;
    if (!row.item) {
        draw_text(f, left, ty, g, selected ? p.text : p.muted, row.label, right - 12 * g);
        draw_text(f, right - 5 * g, ty, g, selected ? p.accent2 : p.muted, ">", right);
        return;
    }
    const bool lit = selected && row.enabled;
    const uint32_t label_colour = lit ? p.text : p.muted;
    const int vw = text_width(row.value, g);
    if (has_box_controls(L, row.item)) {
        const int plus_x = plus_box_x(L), minus_x = minus_box_x(L, vw);
        draw_box(f, L, plus_x, ty - g, "+", label_colour, p.border);
        draw_text(f, plus_x - 4 * g - vw, ty, g, label_colour, row.value, plus_x - 4 * g);
        draw_box(f, L, minus_x, ty - g, "-", label_colour, p.border);
        draw_text(f, left, ty, g, label_colour, row.label, minus_x - 4 * g);
        return;
    }
    const int vx = right - vw;
    draw_text(f, vx, ty, g, lit ? p.accent2 : label_colour, row.value, right);
    draw_text(f, left, ty, g, label_colour, row.label, vx - 8 * g);
}

}  // namespace

std::vector<std::string> Tamarind::rui::hint_lines(const char* text, int columns, int max_lines) {
    std::vector<std::string> lines(1);
    if (columns < 1 || max_lines < 1) return lines;
    for (const char* at = text ? text : ""; *at && static_cast<int>(lines.size()) <= max_lines;) {
        while (*at == ' ' && lines.back().empty()) ++at;  // no line starts with blanks
        const char* end = at;
        while (*end && *end != ' ') ++end;
        const char* next = end;
        while (*next == ' ') ++next;
        const std::string word(at, end), gap(end, next);
        if (!lines.back().empty() && char_count((lines.back() + word).c_str()) > columns) {
            while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
            lines.emplace_back();
        }
        lines.back() += word + gap;
        at = next;
    }
    if (static_cast<int>(lines.size()) > max_lines) lines.resize(static_cast<size_t>(max_lines));
    while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
    return lines;
}

namespace {

const char* footer_hint(const RecompRuntimeUi* ui) {
    if (!ui->in_page) return kGenericHint;
    char name[8];
    const RecompRuntimeUiItem* item = recomp_runtime_ui_page_entry(ui, ui->row, name, sizeof name);
    if (item) return item->help && item->help[0] ? item->help : kGenericHint;
    return ui->row < recomp_runtime_ui_page_entry_count(ui) ? kFolderHint : kGenericHint;
}

void render_toast_argb(const Frame& f, const RecompRuntimeUi* ui, const Palette& p, int d) {
    const char* lines[8];
    int lens[8];
    int count = 0;
    if (ui->toast_title[0]) {
        lines[count] = ui->toast_title;
        lens[count++] = static_cast<int>(std::strlen(ui->toast_title));
    }
    const char* body = ui->toast_body;
    int body_start = count;
    while (count < 8) {
        const char* nl = std::strchr(body, '\n');
        const int n = nl ? static_cast<int>(nl - body) : static_cast<int>(std::strlen(body));
        lines[count] = body;
        lens[count++] = n;
        if (!nl) break;
        body = nl + 1;
    }
    while (count > body_start && lens[count - 1] == 0) --count;  // empty trailing pieces
    if (count == 0) return;
    int longest = 0;
    char text[RUI_TOAST_BODY_BYTES];
    for (int k = 0; k < count; ++k) {
        std::memcpy(text, lines[k], static_cast<size_t>(lens[k]));
        text[lens[k]] = '\0';
        longest = std::max(longest, char_count(text));
    }
    const int bw = std::min(longest * 6 * d + 8 * d, f.width - 2 * d);
    const int bx = (f.width - bw) / 2, by = 4 * d, bh = count * 9 * d + 6 * d;
    rect(f, bx, by, bw, bh, p.panel, static_cast<int>(230.0f * ui->opacity));
    outline(f, bx, by, bw, bh, d < 2 ? 1 : d / 2, p.accent2);
    for (int k = 0; k < count; ++k) {
        std::memcpy(text, lines[k], static_cast<size_t>(lens[k]));
        text[lens[k]] = '\0';
        const bool title = k == 0 && ui->toast_title[0];
        draw_text(f, bx + 4 * d, 8 * d + 9 * d * k, d, title ? p.accent2 : p.text, text, bx + bw - 4 * d);
    }
}

void render_menu(const Frame& f, RecompRuntimeUi* ui, const Palette& p) {
    const Layout L = runtime_layout(ui, f.width, f.height);
    const int g = L.g, left = L.x + 8 * g, right = L.right();
    const double alpha = 130.0 * ui->dim * 255.0 / 150.0 + 1e-4;
    rect(f, 0, 0, f.width, f.height, 0x000000, static_cast<int>(std::min(255.0, alpha)));
    rect(f, L.x, L.y, L.W, L.h, p.panel, static_cast<int>(238.0f * ui->opacity));
    outline(f, L.x, L.y, L.W, L.h, g, p.accent2);
    draw_text(f, left, L.y + 8 * g, g, p.accent2, ui->title ? ui->title : "Settings", right);
    if (L.header2[0]) draw_text_right(f, right, L.y + 8 * g + L.t, g, p.muted, L.header2, left);
    rect(f, left, L.y + 24 * g + L.t, L.W - 16 * g, g, p.border, 255);

    const size_t count = recomp_runtime_ui_view_row_count(ui);
    const size_t selected = recomp_runtime_ui_view_selected_row(ui);
    for (int i = 0; i < L.visible; ++i) {
        const size_t index = static_cast<size_t>(L.first + i);
        if (index >= count) break;
        draw_row(f, ui, L, p, i, index, index == selected);
    }

    rect(f, left, L.rows_bottom - 4 * g, L.W - 16 * g, g, p.border, 255);
    if (!L.touch) {
        // The hint breaks between words onto a second line (there is room
        // for one under it) rather than losing the end of a word; the status
        // line sits over that second line, so while it shows the hint keeps
        // to one.
        const int hint_max = ui->status_frames > 0 ? 1 : 2;
        const std::vector<std::string> lines = hint_lines(footer_hint(ui), (right - left + g) / (6 * g), hint_max);
        for (size_t i = 0; i < lines.size(); ++i)
            draw_text(f, left, L.rows_bottom + 3 * g + 9 * g * static_cast<int>(i), g, p.muted, lines[i].c_str(), right);
    }
    if (L.touch) {
        for (int i = 0; i < 4; ++i) {
            const int bx = L.button_x(i), by = L.rows_bottom + g;
            outline(f, bx, by, L.bw, 22 * g, g, p.border);
            draw_text(f, bx + (L.bw - text_width(labels[i], g)) / 2, by + (22 * g - 7 * g) / 2, g, p.text, labels[i],
                      bx + L.bw);
        }
    }
    if (ui->status_frames > 0) {
        const int sy = L.touch ? L.rows_bottom + 24 * g : f.height - 18 * g;
        draw_text_right(f, right, sy, g, p.accent2, ui->status, left);
        --ui->status_frames;
    }
}

// 0 none, 1 the row, 2 its "-" box, 3 its "+" box, 4..7 the touch buttons.
int pointer_target(const RecompRuntimeUi* ui, const Layout& L, int px, int py, size_t* row) {
    const int g = L.g;
    if (px < L.x || px >= L.x + L.W || py < L.y || py >= L.y + L.h) return 0;
    if (L.touch) {
        for (int i = 0; i < 4; ++i) {
            const int bx = L.button_x(i), by = L.rows_bottom + g;
            if (px >= bx && px < bx + L.bw && py >= by && py < by + 22 * g) return 4 + i;
        }
    }
    const size_t count = recomp_runtime_ui_view_row_count(ui);
    for (int i = 0; i < L.visible; ++i) {
        const size_t index = static_cast<size_t>(L.first + i);
        if (index >= count) break;
        if (!L.in_highlight(i, px, py)) continue;
        *row = index;
        if (!ui->in_page) return 1;
        RecompRuntimeUiRow r{};
        recomp_runtime_ui_view_row(ui, index, &r);
        if ((ui->nav_flags & RUI_NAV_SKIP_DISABLED) && r.item && !r.enabled) return 0;
        if (has_box_controls(L, r.item)) {
            const int by = L.row_text_y(i) - g, side = 22 * g;
            const int plus_x = plus_box_x(L), minus_x = minus_box_x(L, text_width(r.value, g));
            if (py >= by && py < by + side) {
                if (px >= minus_x && px < minus_x + side) return 2;
                if (px >= plus_x && px < plus_x + side) return 3;
            }
        }
        return 1;
    }
    return 0;
}

void tap(RecompRuntimeUi* ui, int target, size_t row) {
    if (target >= 4) {
        if (target == 7) recomp_runtime_ui_close(ui);
        else recomp_runtime_ui_handle_input(ui, target == 4 ? RUI_INPUT_BACK : target == 5 ? RUI_INPUT_UP : RUI_INPUT_DOWN,
                                            1, 0);
        return;
    }
    if (!ui->in_page) {
        recomp_runtime_ui_enter_section(ui, row);
        return;
    }
    ui->row = row;
    const RecompRuntimeUiItem* item = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    if (!entry_at(ui, row, &item, &name, &len)) return;
    if (!item) {
        recomp_runtime_ui_enter_folder(ui, row);
        return;
    }
    if (target == 2 || target == 3) {
        recomp_runtime_ui_adjust_current(ui, target == 2 ? -1 : 1, 0, 0);
    } else if (item->kind == RUI_ITEM_TOGGLE || item->kind == RUI_ITEM_ACTION) {
        recomp_runtime_ui_adjust_current(ui, 1, 1, 0);
    }
}

}  // namespace

extern "C" {

void recomp_runtime_ui_render_argb8888(RecompRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride) {
    if (!ui || !pixels || width <= 0 || height <= 0 || stride < width * 4) return;
    const Frame f{pixels, width, height, stride};
    const Palette p = palette_for(ui);
    if (ui->open) render_menu(f, ui, p);
    if (recomp_runtime_ui_toast_visible(ui)) render_toast_argb(f, ui, p, std::max(1, height / 224));
}

int recomp_runtime_ui_handle_pointer(RecompRuntimeUi* ui, int width, int height, int x, int y, int phase) {
    if (!ui) return 0;
    if (phase < 0) {
        ui->pointer_pending = 0;
        return ui->open ? 1 : 0;
    }
    if (!ui->open) return 0;
    if (width <= 0 || height <= 0) return 1;
    const Layout L = runtime_layout(ui, width, height);
    size_t row = 0;
    const int target = pointer_target(ui, L, x, y, &row);
    if (phase > 0) {
        if (!ui->pointer_pending) {
            ui->pointer_pending = 1;
            ui->pointer_target = static_cast<uint32_t>(target);
            ui->pointer_row = row;
        }
        return 1;
    }
    const bool same = ui->pointer_pending && target != 0 && ui->pointer_target == static_cast<uint32_t>(target) &&
                      ui->pointer_row == row;
    ui->pointer_pending = 0;
    if (same) tap(ui, target, row);
    return 1;
}

}  // extern "C"
