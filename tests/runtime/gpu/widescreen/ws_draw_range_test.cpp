// The widened drawing range in its two forms: which drawing areas count as
// wide targets and how far right the range reaches, and which form each
// drawing command's drawing-area test takes. A command's primitive is
// placed just inside and just outside each edge; whether it reaches the
// renderer shows on a large wide surface laid under the drawing area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

using namespace Tamarind::gputest;

namespace {

constexpr int kCanvasWidth = 1024, kCanvasMargin = 160;
constexpr int kLayoutWidth = 448;  // one 160-pixel half widened to 28:15

struct Range {
    int32_t left, right;
};

// A drawing area the widened range is asked about.
struct Target {
    const char* name;
    int32_t left, top, right, bottom;
    bool display_on;
    std::vector<uint32_t> buffers;  // known display buffers
    bool split;                     // the netplay local viewport over a split screen
    int port = 0;                   // the local player's: 1 shows the right half
    bool split_seen = true;         // both halves drawn lately
};

// A drawing command: its packet for a primitive spanning x .. x + span - 1
// from row y, and the form of its drawing-area test.
struct Command {
    const char* name;
    WsDrawRange form;
    int span;
    std::vector<uint32_t> (*packet)(int x, int y);
};

constexpr uint32_t kRed = 0x0000FFu;

uint32_t tex(int u, int v, int high) { return uvw(u, v, high); }

const Command kCommands[] = {
    {"0x20 flat triangle", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x20000000u | kRed, xy(x, y), xy(x + 15, y), xy(x, y + 15)};
     }},
    {"0x24 textured triangle", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x25808080u, xy(x, y), tex(0, 0, kClutWord4), xy(x + 15, y), tex(15, 0, kPage15), xy(x, y + 15),
                 tex(0, 15, 0)};
     }},
    {"0x30 Gouraud triangle", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x30000000u | kRed, xy(x, y), kRed, xy(x + 15, y), kRed, xy(x, y + 15)};
     }},
    {"0x34 Gouraud textured triangle", WS_RANGE_TARGET, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x34808080u, xy(x, y), tex(0, 0, kClutWord4), 0x808080u, xy(x + 15, y), tex(15, 0, kPage15),
                 0x808080u, xy(x, y + 15), tex(0, 15, 0)};
     }},
    {"0x28 flat quad", WS_RANGE_TARGET, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x28000000u | kRed, xy(x, y), xy(x + 15, y), xy(x, y + 15), xy(x + 15, y + 15)};
     }},
    {"0x2C textured quad", WS_RANGE_TARGET, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x2D808080u, xy(x, y), tex(0, 0, kClutWord4), xy(x + 15, y), tex(15, 0, kPage15),
                 xy(x, y + 15), tex(0, 15, 0), xy(x + 15, y + 15), tex(15, 15, 0)};
     }},
    {"0x38 Gouraud quad", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x38000000u | kRed, xy(x, y), kRed, xy(x + 15, y), kRed, xy(x, y + 15), kRed, xy(x + 15, y + 15)};
     }},
    {"0x3C Gouraud textured quad", WS_RANGE_TARGET, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x3C808080u, xy(x, y),      tex(0, 0, kClutWord4), 0x808080u, xy(x + 15, y),      tex(15, 0, kPage15),
                 0x808080u,   xy(x, y + 15), tex(0, 15, 0),         0x808080u, xy(x + 15, y + 15), tex(15, 15, 0)};
     }},
    {"0x40 line", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> { return {0x40000000u | kRed, xy(x, y), xy(x + 15, y + 8)}; }},
    {"0x60 flat rectangle", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> { return {0x60000000u | kRed, xy(x, y), 16u | (16u << 16)}; }},
    {"0x64 textured rectangle", WS_RANGE_TARGET, 16,
     [](int x, int y) -> std::vector<uint32_t> {
         return {0x65808080u, xy(x, y), tex(0, 0, kClutWord4), 16u | (16u << 16)};
     }},
    {"0x68 flat 1 x 1", WS_RANGE_LAYOUT, 1,
     [](int x, int y) -> std::vector<uint32_t> { return {0x68000000u | kRed, xy(x, y)}; }},
    {"0x70 flat 8 x 8", WS_RANGE_LAYOUT_SHOWN, 8,
     [](int x, int y) -> std::vector<uint32_t> { return {0x70000000u | kRed, xy(x, y)}; }},
    {"0x74 textured 8 x 8", WS_RANGE_LAYOUT_SHOWN, 8,
     [](int x, int y) -> std::vector<uint32_t> { return {0x75808080u, xy(x, y), tex(1, 0, kClutWord4)}; }},
    {"0x7C textured 16 x 16", WS_RANGE_LAYOUT, 16,
     [](int x, int y) -> std::vector<uint32_t> { return {0x7D808080u, xy(x, y), tex(0, 0, kClutWord4)}; }},
};

class WsDrawRangeForms : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        display_320x240();
        load_test_textures();
        send({0xE1000000u | kPage15, 0xE5000000u});
    }
    void TearDown() override {
        gpu_ws_set_netplay_local_viewport(0, 0);
        split_recent_left_age = split_recent_right_age = 255;
        sw_wide_configure(0, 0);
        gpu_ws_config_reset();
        WsDrawTest::TearDown();
    }

    // Native wide at 28:15 (a reveal of 64 on a 320-wide display) drawing
    // into the target's area.
    static void aim_at(const Target& t) {
        gpu_ws_set_netplay_local_viewport(t.split ? 1 : 0, t.port);
        split_recent_left_age = split_recent_right_age = t.split && t.split_seen ? 0 : 255;
        gpu_write_gp1(t.display_on ? 0x03000000u : 0x03000001u);
        gpu_ws_configure(28, 15, 0, 0, 2);
        ws_fb_n = static_cast<uint32_t>(t.buffers.size());
        for (size_t i = 0; i < t.buffers.size(); ++i) ws_fb_base[i] = t.buffers[i];
        send({0xE3000000u | static_cast<uint32_t>(t.left) | static_cast<uint32_t>(t.top) << 10,
              0xE4000000u | static_cast<uint32_t>(t.right) | static_cast<uint32_t>(t.bottom) << 10});
        // The canvas: a wide surface around the area far larger than any
        // range, so whatever reaches the renderer shows on it.
        sw_wide_configure(0, 0);
        sw_wide_configure(kCanvasWidth, kCanvasMargin);
        sw_wide_set_target(t.left);
    }

    // Whether the packet drew anything on the canvas of the area at left.
    static bool draws(int32_t left, const std::vector<uint32_t>& packet, int y) {
        sw_wide_clear(left, 0, 512, 0);
        send(packet);
        std::vector<uint32_t> rows(static_cast<size_t>(kCanvasWidth) * 20);
        EXPECT_EQ(sw_render_wide_display(rows.data(), kCanvasWidth * 4, left, y - 2, 20), kCanvasWidth * 20);
        for (uint32_t p : rows)
            if (p != 0xFF000000u) return true;
        return false;
    }
};

// Which areas are wide targets in which form, and how far each form reaches.
TEST_F(WsDrawRangeForms, EachFormKnowsItsTargetsAndWidth) {
    struct Case {
        Target target;
        Range layout, layout_shown, target_form;
    };
    // Offsets and shown widths under a split are the ones the configuration
    // gives there; the layout's own width is fixed by the aspect.
    auto off = [] { return ws_nw_configured_offset(); };
    auto shown = [] { return ws_disp_w(); };
    const Case cases[] = {
        // The display buffer itself (nothing shown): the plain reveal, -64..383.
        {{"display buffer", 0, 0, 319, 239, false, {0}, false}, {-64, 383}, {-64, 383}, {-64, 383}},
        // A buffer shown earlier while another is displayed.
        {{"back buffer", 320, 0, 639, 239, true, {0, 320}, false}, {256, 703}, {256, 703}, {256, 703}},
        // Part of the displayed picture, not a buffer's origin: the range
        // starts from the area's own left edge.
        {{"inside the picture", 16, 0, 303, 239, true, {0}, false}, {-48, 399}, {-48, 399}, {-48, 399}},
        // Neither shown nor a buffer: the plain area in every form.
        {{"off screen", 640, 0, 959, 239, true, {0}, false}, {640, 959}, {640, 959}, {640, 959}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.name);
        aim_at(c.target);
        ASSERT_EQ(ws_nw_configured_offset(), 64);
        const std::pair<WsDrawRange, Range> forms[] = {
            {WS_RANGE_LAYOUT, c.layout}, {WS_RANGE_LAYOUT_SHOWN, c.layout_shown}, {WS_RANGE_TARGET, c.target_form}};
        for (const auto& [form, want] : forms) {
            Range got{};
            ws_widened_draw_range(form, 0, &got.left, &got.right);
            EXPECT_EQ(got.left, want.left) << "form " << form;
            EXPECT_EQ(got.right, want.right) << "form " << form;
        }
    }

    // The split screen's local half (the left one), in rows below the
    // picture so only the local half makes it a target of the target form:
    // the layout form reaches the widened half's width, the others the
    // displayed width.
    const Target half{"local half", 0, 256, 159, 495, true, {}, true};
    aim_at(half);
    ASSERT_EQ(ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr), 1);
    Range got{};
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &got.left, &got.right);
    EXPECT_EQ(got.left, -off());
    EXPECT_EQ(got.right, kLayoutWidth + off() - 1);
    ws_widened_draw_range(WS_RANGE_LAYOUT_SHOWN, 0, &got.left, &got.right);
    EXPECT_EQ(got.right, shown() + off() - 1);
    ws_widened_draw_range(WS_RANGE_TARGET, 0, &got.left, &got.right);
    EXPECT_EQ(got.left, -off());
    EXPECT_EQ(got.right, shown() + off() - 1);

    // Right of the local half but under the widened layout: wide only in the
    // layout forms.
    const Target beyond{"beyond the half", 340, 0, 659, 239, true, {}, true};
    aim_at(beyond);
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &got.left, &got.right);
    EXPECT_EQ(got.left, 340 - off());
    EXPECT_EQ(got.right, 340 + kLayoutWidth + off() - 1);
    ws_widened_draw_range(WS_RANGE_TARGET, 0, &got.left, &got.right);
    EXPECT_EQ(got.left, 340);
    EXPECT_EQ(got.right, 659);

    // A view shifted right widens the left side in both forms.
    ws_widened_draw_range(WS_RANGE_TARGET, 10, &got.left, &got.right);
    EXPECT_EQ(got.left, 340) << "not a target: the shift does not matter";
    ws_widened_draw_range(WS_RANGE_LAYOUT, 10, &got.left, &got.right);
    EXPECT_EQ(got.left, 340 - off() - 10);

    // Without native wide nothing is widened, whatever the target.
    gpu_ws_configure(4, 3, 0, 0, 2);
    ws_widened_draw_range(WS_RANGE_LAYOUT, 0, &got.left, &got.right);
    EXPECT_EQ(got.left, 340);
    EXPECT_EQ(got.right, 659);
}

// Every drawing command, on every kind of target, against the range of its
// own form: a primitive ending on the left edge or starting on the right
// edge is drawn, one a pixel further out is not.
TEST_F(WsDrawRangeForms, EachCommandTestsTheDrawingAreaInItsForm) {
    const Target targets[] = {
        {"display buffer", 0, 0, 319, 239, false, {0}, false},
        {"back buffer", 320, 0, 639, 239, true, {0, 320}, false},
        {"inside the picture", 16, 0, 303, 239, true, {0}, false},
        {"off screen", 640, 0, 959, 239, true, {0}, false},
        {"local half", 0, 256, 159, 495, true, {}, true},
        {"beyond the half", 340, 0, 659, 239, true, {}, true},
    };
    for (const Target& t : targets) {
        aim_at(t);
        const int y = t.top + 20;
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(t.name) + ", " + c.name);
            Range r{};
            ws_widened_draw_range(c.form, 0, &r.left, &r.right);
            EXPECT_TRUE(draws(t.left, c.packet(r.left - c.span + 1, y), y)) << "ending on the left edge " << r.left;
            EXPECT_FALSE(draws(t.left, c.packet(r.left - c.span, y), y)) << "ending left of " << r.left;
            EXPECT_TRUE(draws(t.left, c.packet(r.right, y), y)) << "starting on the right edge " << r.right;
            EXPECT_FALSE(draws(t.left, c.packet(r.right + 1, y), y)) << "starting right of " << r.right;
        }
    }
}

// The forms part where it matters: on the local half of a split screen a
// triangle starting past the displayed width is drawn by a command of the
// layout form and dropped by one of the target form; beyond the half only
// the layout form reaches left of the area.
TEST_F(WsDrawRangeForms, TheFormsPartOnASplitScreen) {
    const Command& flat_triangle = kCommands[0];
    const Command& shaded_textured_triangle = kCommands[3];
    ASSERT_EQ(flat_triangle.form, WS_RANGE_LAYOUT);
    ASSERT_EQ(shaded_textured_triangle.form, WS_RANGE_TARGET);

    aim_at({"local half", 0, 256, 159, 495, true, {}, true});
    const int past_shown = ws_disp_w() + ws_nw_configured_offset();
    EXPECT_TRUE(draws(0, flat_triangle.packet(past_shown, 300), 300));
    EXPECT_FALSE(draws(0, shaded_textured_triangle.packet(past_shown, 300), 300));

    aim_at({"beyond the half", 340, 0, 659, 239, true, {}, true});
    EXPECT_TRUE(draws(340, flat_triangle.packet(300, 100), 100));
    EXPECT_FALSE(draws(340, shaded_textured_triangle.packet(300, 100), 100));
}

// The renderer's wide target for each kind of drawing area: the local
// player's widened view, nothing while a local viewport is chosen but not
// laid out over the area, else the picture shown, else the display buffer.
TEST_F(WsDrawRangeForms, TheRendererDrawsOntoTheSurfaceOfTheTarget) {
    struct Case {
        Target target;
        int base;  // -1: no wide target
    };
    const Case cases[] = {
        {{"display buffer", 0, 0, 319, 239, false, {0}, false}, 0},
        {{"back buffer", 320, 0, 639, 239, true, {0, 320}, false}, 320},
        {{"inside the picture", 16, 0, 303, 239, true, {0}, false}, 0},
        {{"off screen", 640, 0, 959, 239, true, {0}, false}, -1},
        {{"local half", 0, 256, 159, 495, true, {}, true}, 0},
        {{"right local half", 160, 0, 319, 239, true, {0}, true, 1}, 160},
        // Past the half, under the layout: the rectangle lands in the
        // layout surface's right side, which reaches x 303.
        {{"beyond the half", 280, 0, 599, 239, true, {}, true}, 0},
        {{"split not seen lately", 0, 0, 319, 239, true, {0}, true, 0, false}, -1},
    };
    const int kBases[] = {0, 16, 160, 280, 320, 640};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.name);
        aim_at(c.target);
        sw_wide_configure(0, 0);  // every surface released
        ws_nw_sync_target();
        const int width = sw_wide_width(), margin = ws_nw_configured_offset();
        ASSERT_GT(width, 0);
        const int x = c.target.left - 30, y = c.target.top + 20;
        send({0x60000000u | kRed, xy(x, y), 20u | (4u << 16)});
        for (int base : kBases) {
            std::vector<uint32_t> surface(static_cast<size_t>(width) * 512);
            int w = 0, h = 0;
            const int n = sw_wide_dump_full(surface.data(), static_cast<int>(surface.size()), &w, &h, base);
            if (base != c.base) {
                EXPECT_EQ(n, 0) << "a surface for " << base;
                continue;
            }
            if (n != width * 512) {
                ADD_FAILURE() << "no surface for " << base;
                continue;
            }
            EXPECT_EQ(surface[static_cast<size_t>((y + 1) * width + x + 10 + margin - base)], 0xFFFF0000u)
                << "the rectangle left of the area";
        }
    }
}

}  // namespace
