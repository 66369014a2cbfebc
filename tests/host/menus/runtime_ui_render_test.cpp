// The software menu renderer: the layout at 640 x 480 and 320 x 200, the
// visible window of rows, the status countdown, the toast, pointer taps, and
// the whole 640 x 480 picture against its expected image.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/menus/recomp_runtime_ui.h"
#include "host/menus/recomp_runtime_ui_internal.h"
#include "launcher/ui/theme.h"
#include "support/golden_image.h"

namespace {

struct Values {
    std::map<std::string, int> v;
};

int get_value(void* u, const RecompRuntimeUiItem* item, int* out) {
    auto& m = static_cast<Values*>(u)->v;
    auto it = m.find(item->id);
    if (it == m.end()) return 0;
    *out = it->second;
    return 1;
}

int set_value(void* u, const RecompRuntimeUiItem* item, int value) {
    static_cast<Values*>(u)->v[item->id] = value;
    return 1;
}

uint32_t rgb(const DudColor& c) {
    auto ch = [](float v) { return static_cast<uint32_t>(v * 255.0f); };
    return 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

LauncherTheme psx_theme() {
    LauncherTheme t{};
    launcher_theme_for_game(&t, "psx");
    return t;
}

class Canvas {
public:
    Canvas(int w, int h, uint32_t fill = 0xFF204060) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
    uint32_t at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    uint32_t* data() { return px_.data(); }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_;
    std::vector<uint32_t> px_;
};

const char* const kModes[] = {"Windowed", "Borderless", "Exclusive"};

std::vector<RecompRuntimeUiItem> many_items(int n, std::vector<std::string>& ids) {
    ids.clear();
    for (int i = 0; i < n; ++i) ids.push_back("item." + std::to_string(i));
    std::vector<RecompRuntimeUiItem> items;
    for (int i = 0; i < n; ++i) {
        items.push_back(
            {ids[i].c_str(), "Many", ids[i].c_str(), nullptr, RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr});
    }
    return items;
}

RecompRuntimeUi* make(const std::vector<RecompRuntimeUiItem>& items, Values* values, uint32_t layout = 0) {
    RecompRuntimeUiDesc d{};
    d.title = "Game menu";
    d.subtitle = "Paused";
    d.items = items.data();
    d.item_count = items.size();
    d.user = values;
    d.get_value = get_value;
    d.set_value = set_value;
    d.theme_key = "psx";
    d.layout_flags = layout;
    return recomp_runtime_ui_create(&d);
}

TEST(SoftwareMenuRenderer, LayoutAt640x480) {
    std::vector<std::string> ids;
    const auto items = many_items(20, ids);
    Values values;
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open_section(ui, "Many");
    Canvas c(640, 480);
    recomp_runtime_ui_render_argb8888(ui, c.data(), c.w(), c.h(), c.w() * 4);
    const LauncherTheme t = psx_theme();
    // Panel 488 x 456 at (76, 12), outlined 2 pixels in accent2.
    EXPECT_EQ(c.at(76, 12), rgb(t.accent2));
    EXPECT_EQ(c.at(77, 13), rgb(t.accent2));
    EXPECT_EQ(c.at(563, 467), rgb(t.accent2));
    EXPECT_NE(c.at(75, 12), rgb(t.accent2));
    EXPECT_NE(c.at(564, 467), rgb(t.accent2));
    // The selected first row's highlight starts 6 pixels above the header
    // bottom (76) and is 30 pixels high.
    EXPECT_EQ(c.at(84, 70), rgb(t.control_hovered));
    EXPECT_EQ(c.at(84, 99), rgb(t.control_hovered));
    EXPECT_NE(c.at(84, 100), rgb(t.control_hovered));
    // Footer bar 8 pixels above rows bottom 412.
    EXPECT_EQ(c.at(100, 404), rgb(t.border));
    // Row 15 selected: rows 5..15 are drawn, so it is the eleventh visible.
    ui->row = 15;
    Canvas d(640, 480);
    recomp_runtime_ui_render_argb8888(ui, d.data(), d.w(), d.h(), d.w() * 4);
    EXPECT_EQ(d.at(84, 76 + 10 * 30 - 6), rgb(t.control_hovered));
    EXPECT_NE(d.at(84, 70), rgb(t.control_hovered));
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, SmallFramesUseScaleOne) {
    std::vector<std::string> ids;
    const auto items = many_items(3, ids);
    Values values;
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open_section(ui, "Many");
    const LauncherTheme t = psx_theme();
    for (int h : {200, 223}) {
        Canvas c(320, h);
        recomp_runtime_ui_render_argb8888(ui, c.data(), c.w(), c.h(), c.w() * 4);
        // Panel 244 wide at x 38, y 6; one-pixel outline; 15-pixel rows from 38.
        EXPECT_EQ(c.at(38, 6), rgb(t.accent2)) << h;
        EXPECT_EQ(c.at(281, 6), rgb(t.accent2)) << h;
        EXPECT_NE(c.at(39, 7), rgb(t.accent2)) << h;
        EXPECT_EQ(c.at(42, 35), rgb(t.control_hovered)) << h;
        EXPECT_EQ(c.at(42, 49), rgb(t.control_hovered)) << h;
        EXPECT_NE(c.at(42, 50), rgb(t.control_hovered)) << h;
    }
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, StatusLastsItsFramesAndBadFramesAreLeftAlone) {
    std::vector<std::string> ids;
    const auto items = many_items(2, ids);
    Values values;
    values.v = {{ids[0], 0}, {ids[1], 0}};
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open(ui);
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_RIGHT, 1, 0);
    ASSERT_STREQ(ui->status, "Saved");
    Canvas c(640, 480);
    const LauncherTheme t = psx_theme();
    int shown = 0;
    for (int frame = 0; frame < 100; ++frame) {
        Canvas f(640, 480);
        recomp_runtime_ui_render_argb8888(ui, f.data(), f.w(), f.h(), f.w() * 4);
        bool drawn = false;  // "SAVED" in accent2 on the status line (y 444)
        for (int y = 444; y < 458 && !drawn; ++y) {
            for (int x = 400; x < 556 && !drawn; ++x) drawn = f.at(x, y) == rgb(t.accent2);
        }
        shown += drawn ? 1 : 0;
    }
    EXPECT_EQ(shown, 90);
    EXPECT_EQ(ui->status_frames, 0u);
    const std::vector<uint32_t> before(c.data(), c.data() + 640 * 480);
    recomp_runtime_ui_render_argb8888(ui, c.data(), 640, 480, 640 * 4 - 1);
    recomp_runtime_ui_render_argb8888(ui, c.data(), 0, 480, 0);
    recomp_runtime_ui_render_argb8888(nullptr, c.data(), 640, 480, 640 * 4);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), c.data())) << "nothing is written";
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, TranslucentFillsLeaveEveryPixelOpaque) {
    std::vector<std::string> ids;
    const auto items = many_items(1, ids);
    Values values;
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open(ui);
    Canvas c(640, 480, 0x80FFFFFFu);  // a half see-through white frame
    recomp_runtime_ui_render_argb8888(ui, c.data(), c.w(), c.h(), c.w() * 4);
    size_t see_through = 0;
    for (int y = 0; y < c.h(); ++y) {
        for (int x = 0; x < c.w(); ++x) see_through += (c.at(x, y) >> 24) != 0xFFu;
    }
    EXPECT_EQ(see_through, 0u);
    // The backdrop at the default dim: black at alpha 130 over the old
    // channels, (130 x 0 + 125 x 255) / 255 = 125 each.
    EXPECT_EQ(c.at(1, 1), 0xFF7D7D7Du);
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, ToastShowsAtMostEightLinesEvenWhenClosed) {
    std::vector<std::string> ids;
    const auto items = many_items(1, ids);
    Values values;
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_set_toast(ui, "", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    Canvas c(640, 480);
    recomp_runtime_ui_render_argb8888(ui, c.data(), c.w(), c.h(), c.w() * 4);
    const LauncherTheme t = psx_theme();
    // d = 2: eight lines give a box 8 * 18 + 12 = 156 high from y 8; its
    // width is the longest line (1 character) 12 + 16 = 28, centred.
    EXPECT_EQ(c.at(306, 8), rgb(t.accent2));
    EXPECT_EQ(c.at(306, 8 + 155), rgb(t.accent2));
    EXPECT_NE(c.at(320, 8 + 156), rgb(t.accent2));
    EXPECT_EQ(c.at(320, 300), 0xFF204060u) << "closed: only the toast is drawn";
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, PointerTapsActOnPressAndReleaseOfOneTarget) {
    std::vector<std::string> ids;
    const auto items = many_items(6, ids);
    Values values;
    for (const std::string& id : ids) values.v[id] = 0;
    RecompRuntimeUi* ui = make(items, &values);
    EXPECT_EQ(recomp_runtime_ui_handle_pointer(ui, 640, 480, 100, 100, 1), 0) << "closed";
    recomp_runtime_ui_open(ui);
    auto row_y = [](int i) { return 76 + i * 30; };
    // A tap on the section list opens the section's page.
    EXPECT_EQ(recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(0), 1), 1);
    EXPECT_EQ(recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(0), 0), 1);
    ASSERT_EQ(ui->in_page, 1u);
    // Press on row 3, release on row 4: nothing.
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(3), 1);
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(4), 0);
    EXPECT_EQ(values.v["item.3"], 0);
    EXPECT_EQ(values.v["item.4"], 0);
    EXPECT_EQ(ui->row, 0u);
    // Press and release on row 3 selects and flips it.
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(3), 1);
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(3), 0);
    EXPECT_EQ(values.v["item.3"], 1);
    EXPECT_EQ(ui->row, 3u);
    // Outside the panel: no target; a cancel drops a pending press.
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 10, row_y(2), 1);
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 10, row_y(2), 0);
    EXPECT_EQ(ui->row, 3u);
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(2), 1);
    EXPECT_EQ(recomp_runtime_ui_handle_pointer(ui, 640, 480, 0, 0, -1), 1);
    recomp_runtime_ui_handle_pointer(ui, 640, 480, 200, row_y(2), 0);
    EXPECT_EQ(values.v["item.2"], 0);
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, TouchButtonsAndValueBoxes) {
    const RecompRuntimeUiItem items[] = {
        {"vol", "Audio", "Volume", nullptr, RUI_ITEM_RANGE, 0, 100, 5, nullptr, 0, nullptr},
        {"mute", "Audio", "Mute", nullptr, RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    };
    std::vector<RecompRuntimeUiItem> list(items, items + 2);
    Values values;
    values.v = {{"vol", 50}, {"mute", 0}};
    RecompRuntimeUi* ui = make(list, &values, RUI_LAYOUT_TOUCH);
    recomp_runtime_ui_open_section(ui, "Audio");
    // Touch rows are 52 high; rows bottom 480 - 12 - 64 = 404. "+" box
    // ends at the right edge 548 and starts 2 above the text line 76.
    auto tap = [&](int x, int y) {
        recomp_runtime_ui_handle_pointer(ui, 640, 480, x, y, 1);
        recomp_runtime_ui_handle_pointer(ui, 640, 480, x, y, 0);
    };
    tap(548 - 10, 76);
    EXPECT_EQ(values.v["vol"], 55) << "the + box";
    // "-" box: 44 wide, 8 left of the value text "55" (22 wide), 8 left of the + box.
    tap(548 - 44 - 8 - 22 - 8 - 10, 76);
    EXPECT_EQ(values.v["vol"], 50) << "the - box";
    // Touch buttons: Back Up Down Close along y 406..449.
    const int bw = (488 - 56) / 4;
    tap(92 + 3 * (bw + 8) + 5, 410);
    EXPECT_EQ(ui->open, 0u) << "Close";
    recomp_runtime_ui_destroy(ui);
}

// A hint longer than the panel goes on a second line between words instead
// of losing the end of a word at the panel's edge.
TEST(SoftwareMenuRenderer, HintsBreakBetweenWords) {
    using Tamarind::rui::hint_lines;
    struct Case {
        const char* text;
        int columns, max_lines;
        std::vector<std::string> lines;
    } cases[] = {
        // 640 x 480: 38 columns between the panel's margins.
        {"UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT", 38, 2, {"UP/DOWN SELECT  LEFT/RIGHT CHANGE", "ENTER ACCEPT"}},
        {"ENTER OPEN  ESC BACK", 38, 2, {"ENTER OPEN  ESC BACK"}},
        {"one two three four", 7, 2, {"one two", "three"}},
        {"Supercalifragilistic word", 5, 2, {"Supercalifragilistic", "word"}},
        {"", 38, 2, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(hint_lines(c.text, c.columns, c.max_lines), c.lines) << c.text;
}

// A help text long enough for the hint's second line would run under the
// status ("Saved" after a change); while the status shows the hint keeps to
// one line.
TEST(SoftwareMenuRenderer, StatusIsNotDrawnOverTheHintsSecondLine) {
    const std::vector<RecompRuntimeUiItem> items = {
        {"video.threaded", "Video", "Threaded",
         "Present OpenGL frames on another thread. Requires Render thread; restarts when this menu closes.",
         RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    };
    Values values;
    values.v = {{"video.threaded", 0}};
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open_section(ui, "Video");
    const LauncherTheme t = psx_theme();
    // At 640 x 480 (g = 2) the hint's lines start at y 418 and 436, 14
    // pixels high; the status line is at y 444, right-aligned to x 548.
    auto muted_in = [&](const Canvas& c, int y0, int y1, int x0, int x1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += c.at(x, y) == rgb(t.text_muted) ? 1 : 0;
        return n;
    };
    Canvas quiet(640, 480);
    recomp_runtime_ui_render_argb8888(ui, quiet.data(), 640, 480, 640 * 4);
    ASSERT_GT(muted_in(quiet, 436, 450, 84, 548), 0) << "without a status the hint takes two lines";
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    ASSERT_STREQ(ui->status, "Saved");
    Canvas c(640, 480);
    recomp_runtime_ui_render_argb8888(ui, c.data(), 640, 480, 640 * 4);
    EXPECT_GT(muted_in(c, 418, 432, 84, 548), 0) << "the first line stays";
    EXPECT_EQ(muted_in(c, 436, 458, 84, 548), 0) << "nothing of the hint under the status";
    recomp_runtime_ui_destroy(ui);
}

// A status wider than the panel's content starts at the left margin and is
// cut at the right edge, rather than starting off the frame's left side.
TEST(SoftwareMenuRenderer, AStatusWiderThanThePanelStartsAtItsLeftMargin) {
    std::vector<std::string> ids;
    const auto items = many_items(1, ids);
    Values values;
    RecompRuntimeUi* ui = make(items, &values);
    recomp_runtime_ui_open(ui);
    const LauncherTheme t = psx_theme();
    auto accent_in = [&](const Canvas& c, int x0, int x1) {
        int n = 0;
        for (int y = 444; y < 458; ++y)
            for (int x = x0; x < x1; ++x) n += c.at(x, y) == rgb(t.accent2) ? 1 : 0;
        return n;
    };
    // 62 characters: 742 pixels at g = 2, the content is 464 (84 to 548).
    recomp_runtime_ui_set_status(ui, "Could not open that disc. Check its image files and try again.");
    Canvas c(640, 480);
    recomp_runtime_ui_render_argb8888(ui, c.data(), 640, 480, 640 * 4);
    EXPECT_GT(accent_in(c, 84, 94), 0) << "the first letter at the left margin";
    // The panel's accent outline is 2 pixels wide at x 76 and 562.
    EXPECT_EQ(accent_in(c, 0, 76) + accent_in(c, 78, 84), 0) << "nothing left of the margin";
    EXPECT_EQ(accent_in(c, 549, 562), 0) << "nothing right of the edge";
    recomp_runtime_ui_destroy(ui);
}

TEST(SoftwareMenuRenderer, MenuPictureMatchesExpectedImage) {
    const char* const vsync[] = {"Off", "On", "Adaptive"};
    const int32_t vsync_values[] = {0, 1, -1};
    const RecompRuntimeUiItem items[] = {
        {"display.fullscreen", "Display", "Fullscreen", "Windowed, borderless or exclusive fullscreen.", RUI_ITEM_CHOICE,
         0, 2, 1, kModes, 3, nullptr},
        {"display.window_scale", "Display", "Window size", "Window width in steps of 320 pixels.", RUI_ITEM_RANGE, 1, 4,
         1, nullptr, 0, nullptr},
        {"graphics.vsync", "Display", "VSync", nullptr, RUI_ITEM_CHOICE, 0, 2, 1, vsync, 3, vsync_values},
        {"display.scanlines", "Display/Advanced", "Scanlines", nullptr, RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"audio.volume", "Audio", "Volume", "Host output volume.", RUI_ITEM_RANGE, 0, 100, 5, nullptr, 0, nullptr},
        {"system.resume", "Game", "Resume", "Return to your game.", RUI_ITEM_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    };
    std::vector<RecompRuntimeUiItem> list(items, items + 6);
    Values values;
    values.v = {{"display.fullscreen", 0}, {"display.window_scale", 2}, {"graphics.vsync", -1}, {"audio.volume", 80}};
    RecompRuntimeUi* ui = make(list, &values);
    recomp_runtime_ui_open_section(ui, "Display");
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_DOWN, 1, 0);
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_RIGHT, 1, 0);  // "Saved"
    recomp_runtime_ui_set_toast(ui, "Disc 2", "Mounted\nPress Start");
    std::vector<uint32_t> image(640 * 480, 0xFF10151C);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if ((x / 32 + y / 32) % 2) image[static_cast<size_t>(y) * 640 + x] = 0xFF806040;  // a game picture
        }
    }
    recomp_runtime_ui_render_argb8888(ui, image.data(), 640, 480, 640 * 4);
    Tamarind::test::expect_matches_golden(image.data(), 640, 480, 640 * 4,
                                          "tests/host/menus/expected/menu_software_640x480.png");
    recomp_runtime_ui_destroy(ui);
}

}  // namespace
