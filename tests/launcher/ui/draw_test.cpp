// The launcher's drawing primitives, drawn into a window-less ImGui frame.
#include "launcher/ui/draw.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tamarind::test::psx_model;

class DrawTest : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
    }
    void TearDown() override {
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    static int vertex_count() { return ImGui::GetDrawData()->TotalVtxCount; }
    LauncherTheme theme_{};
};

TEST_F(DrawTest, ElideLeftKeepsTheTailThatFits) {
    begin();
    char out[400];
    const char* path = "/home/player/games/ruckus/Ruckus (USA).cue";
    EXPECT_EQ(elide_left(path, 10000.0f, out, sizeof out), std::strlen(path));
    EXPECT_STREQ(out, path) << "a path that fits is copied";
    const float w = ImGui::CalcTextSize("\xE2\x80\xA6" "Ruckus (USA).cue").x;
    elide_left(path, w, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6" "Ruckus (USA).cue");
    elide_left(path, 1.0f, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6") << "nothing fits: the ellipsis alone";
    // A tail never starts inside a multi-byte character.
    elide_left("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1.0f + ImGui::CalcTextSize("\xE2\x80\xA6\xC3\xA9\xC3\xA9").x, out,
               sizeof out);
    EXPECT_EQ(std::strlen(out) % 2, 1u) << out;  // 3-byte ellipsis + whole 2-byte characters
    char tiny[4];
    EXPECT_EQ(elide_left(path, 10000.0f, tiny, sizeof tiny), 3u);
    EXPECT_STREQ(tiny, "/ho");
    end();
}

// A text far longer than the field: the ellipsis is followed by the text's
// own end (the file name), never by a piece of its middle, and the tail is
// one the buffer holds whole.
TEST_F(DrawTest, ElideLeftShowsTheEndOfALongText) {
    begin();
    const std::string text = std::string(600, 'x') + "END";
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string tail = text.substr(text.size() - 319);
    const float w = std::max(ImGui::CalcTextSize((ellipsis + std::string(319, 'x')).c_str()).x,
                             ImGui::CalcTextSize((ellipsis + tail).c_str()).x);
    char out[400];
    elide_left(text.c_str(), w, out, sizeof out);
    EXPECT_EQ(std::string(out), ellipsis + tail);
    char small[64];
    EXPECT_EQ(elide_left(text.c_str(), w, small, sizeof small), sizeof small - 1);
    EXPECT_EQ(std::string(small), ellipsis + text.substr(text.size() - (sizeof small - 1 - ellipsis.size())));
    end();
}

// Row labels break at blanks only: Dear ImGui's own wrap breaks after a full
// stop, which put "(0." and "05-10)" on two lines.
TEST_F(DrawTest, LabelsWrapAtBlanksNeverInsideANumber) {
    begin();
    const char* label = "PS1 Mouse sensitivity (0.05-10)";
    const float width = ImGui::CalcTextSize("PS1 Mouse sensitivity (0.").x + 1.0f;
    const char* imgui_break = ImGui::GetFont()->CalcWordWrapPositionA(1.0f, label, label + std::strlen(label), width);
    ASSERT_EQ(std::string(label, imgui_break), "PS1 Mouse sensitivity (0.") << "the fault this avoids";
    EXPECT_EQ(wrap_at_blanks(label, width), (std::vector<std::string>{"PS1 Mouse sensitivity", "(0.05-10)"}));
    EXPECT_EQ(wrap_at_blanks(label, 10000.0f), std::vector<std::string>{label});
    EXPECT_EQ(wrap_at_blanks("Supercalifragilistic word", 5.0f),
              (std::vector<std::string>{"Supercalifragilistic", "word"}))
        << "a word wider than the room stays whole";
    EXPECT_EQ(wrap_at_blanks("", 100.0f), std::vector<std::string>{""});
    end();
}

// A page of growing children keeps its height while the wheel scrolls it:
// a child scrolled out of sight kept no height, the page shrank and its
// scroll jumped back up.
TEST_F(DrawTest, GrowingChildrenKeepTheirHeightOutOfSight) {
    float scroll_max = -1.0f;
    const auto frame = [&](float scroll) {
        begin();
        ImGui::BeginChild("page", ImVec2(400, 200));
        if (scroll >= 0.0f) ImGui::SetScrollY(scroll);
        for (const char* id : {"a", "b", "c"}) {
            begin_child_grow(id, 0.0f, 100000.0f, false);
            ImGui::Dummy(ImVec2(300, 300));
            end_child_grow();
        }
        scroll_max = ImGui::GetScrollMaxY();
        ImGui::EndChild();
        end();
    };
    for (int i = 0; i < 4; ++i) frame(-1.0f);
    const float full = scroll_max;
    EXPECT_GT(full, 600.0f);
    frame(full);  // the first child is now out of sight above
    for (int i = 0; i < 4; ++i) {
        frame(-1.0f);
        EXPECT_FLOAT_EQ(scroll_max, full) << "frame " << i;
    }
}

TEST(DrawText, CaseFoldingHelpers) {
    struct Eq {
        const char *a, *b;
        bool eq;
    };
    for (const Eq& c : {Eq{"PSX", "psx", true}, Eq{"psx", "psx2", false}, Eq{"", "", true}, Eq{"Ab", "aB", true},
                        Eq{"a", "", false}})
        EXPECT_EQ(rui::lps_streq_ci(c.a, c.b), c.eq) << c.a << " / " << c.b;
    struct Has {
        const char *text, *frag;
        bool has;
    };
    for (const Has& c : {Has{"Sony PlayStation", "playstation", true}, Has{"Sony PlayStation", "STATION", true},
                         Has{"Sony", "sonyx", false}, Has{"abc", "", true}, Has{"", "", false}})
        EXPECT_EQ(rui::setup_plat_contains_ci(c.text, c.frag), c.has) << c.text << " / " << c.frag;
}

// The text helpers and captions given no text take it as an empty one.
TEST_F(DrawTest, NoTextIsTakenAsAnEmptyText) {
    EXPECT_TRUE(rui::lps_streq_ci(nullptr, nullptr));
    EXPECT_FALSE(rui::lps_streq_ci(nullptr, ""));
    EXPECT_FALSE(rui::setup_plat_contains_ci(nullptr, "psx"));
    EXPECT_FALSE(rui::setup_plat_contains_ci("psx", nullptr));
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    std::snprintf(m->user_dir, sizeof m->user_dir, "%s", "/u/");
    EXPECT_EQ(user_file(m.get(), nullptr), "/u/");
    begin();
    char out[8] = "x";
    EXPECT_EQ(elide_left(nullptr, 100.0f, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(elide_left("abc", 100.0f, nullptr, 8), 0u);
    eyebrow_tracked(nullptr);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 10.0f) << "as an empty caption";
    settings_measure_label(nullptr, nullptr);
    float widest = 3.0f;
    settings_measure_label(nullptr, &widest);
    EXPECT_FLOAT_EQ(widest, 3.0f);
    EXPECT_EQ(settings_row_tooltip(nullptr), nullptr);
    end();
}

TEST(DrawText, UserFileJoinsTheUserFolder) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    std::snprintf(m->user_dir, sizeof m->user_dir, "%s", "/home/p/.local/share/ruckus/");
    EXPECT_EQ(user_file(m.get(), "launcher-window.ini"), "/home/p/.local/share/ruckus/launcher-window.ini");
}

TEST_F(DrawTest, ChoiceButtonsReportOnlyAChange) {
    const char* labels[] = {"Simple", "A"};
    // The first button starts at the window padding; the second is 96 wide even with a short label.
    const ImVec2 first(ImGui::GetStyle().WindowPadding.x + 10, ImGui::GetStyle().WindowPadding.y + 10);
    EXPECT_EQ(click_at(first, [&] { return simple_home::choice_buttons(theme_, "mode", labels, 2, 0); }), -1)
        << "the current button";
    EXPECT_EQ(click_at(first, [&] { return simple_home::choice_buttons(theme_, "mode", labels, 2, 1); }), 0);
    begin();
    simple_home::choice_buttons(theme_, "mode", labels, 2, 0);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 96.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 30.0f);
    end();
}

TEST_F(DrawTest, DisabledCallToActionNeverFiresAndHasNoGlow) {
    const ImVec2 inside(ImGui::GetStyle().WindowPadding.x + 50, ImGui::GetStyle().WindowPadding.y + 20);
    EXPECT_TRUE(click_at(inside, [] { return neon_cta("##play", "PLAY", ImVec2(200, 56), true, true); }));
    const int enabled_vertices = vertex_count();
    EXPECT_FALSE(click_at(inside, [] { return neon_cta("##play", "PLAY", ImVec2(200, 56), false, true); }));
    EXPECT_LT(vertex_count(), enabled_vertices) << "no glow layers";
    EXPECT_TRUE(drew_color(theme_u32(theme_.text_muted))) << "label in the muted colour";
    EXPECT_FALSE(drew_color(theme_u32(theme_.accent_text)));
}

// The icon button draws the focus ring the call-to-action draws, and both
// only while Dear ImGui shows where the keyboard or pad is: a mouse player
// whose click left the focus on the button sees none.
TEST_F(DrawTest, IconAndCallToActionButtonsRingTheFocusOnlyWhileTheNavigationShows) {
    const ImU32 ring = theme_u32(theme_.focus_ring);
    for (const bool icon : {true, false}) {
        SCOPED_TRACE(icon ? "icon button" : "call to action");
        expect_ring_only_while_navigation_shows(ring, [&] {
            if (icon) corner_button("##corner", 30, true, 1, theme_);
            else neon_cta("##play", "PLAY", ImVec2(200, 56), true, true);
            return ImGui::GetItemID();
        });
    }
}

// A panel's controls are reached by the arrows as the window's own: every
// panel region navigates flattened into its window.
TEST_F(DrawTest, PanelsLetTheArrowsReachTheirControls) {
    begin();
    begin_container("##panel", ImVec2(200, 100), false, 0);
    EXPECT_NE(ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_NavFlattened, 0);
    ImGui::EndChild();
    begin_child_grow("##grown", 200.0f, 100.0f, true);
    EXPECT_NE(ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_NavFlattened, 0);
    end_child_grow();
    end();
}

// A primitive drawn while no launcher UI runs takes the built-in colours.
TEST_F(DrawTest, WithNoThemeInUseCaptionsTakeTheBuiltInColours) {
    LauncherTheme builtin{};
    launcher_theme_for_game(&builtin, nullptr);
    g_th = nullptr;
    begin();
    eyebrow_tracked("GAME");
    end();
    EXPECT_TRUE(drew_color(theme_u32(builtin.accent2)));
    EXPECT_EQ(&theme_or_default(), &theme_or_default()) << "one record, kept";
    g_th = &theme_;
    EXPECT_EQ(&theme_or_default(), &theme_);
}

TEST_F(DrawTest, CrossMarkTakesTheGivenColour) {
    DudColor pink{1.0f, 0.0f, 1.0f, 1.0f};
    begin();
    state_mark(false, theme_, &pink);
    end();
    EXPECT_TRUE(drew_color(theme_u32(pink)));
    EXPECT_FALSE(drew_color(theme_u32(theme_.warn)));
    begin();
    state_mark(false, theme_, nullptr);
    end();
    EXPECT_TRUE(drew_color(theme_u32(theme_.warn)));
}

TEST_F(DrawTest, WideCoverKeepsTheAvailableWidth) {
    const LauncherTexture wide{7, 1000, 100};
    begin();
    hero_boxart_centered(&wide, 300.0f, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 40.0f);
    const LauncherTexture tall{7, 100, 200};
    hero_boxart_centered(&tall, 300.0f, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 150.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 300.0f);
    hero_boxart_centered(nullptr, 300.0f, 400.0f);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 216.0f) << "placeholder case: 0.72 of the height";
    image_fit(nullptr, 64, 48);
    EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 64.0f) << "no texture still reserves the box";
    end();
}

TEST_F(DrawTest, SettingsRowWidths) {
    begin();
    const float avail = ImGui::GetContentRegionAvail().x;
    EXPECT_FLOAT_EQ(settings_fit_w("Volume", theme_, 10.0f, false), 150.0f) << "never under 150";
    const float wide = settings_fit_w("Volume", theme_, 400.0f, true);
    EXPECT_FLOAT_EQ(wide, 2 * ImGui::GetStyle().FramePadding.x + 400.0f + ImGui::GetFrameHeight());
    const float room = avail - ImGui::CalcTextSize("Volume").x - theme_.space_md;
    EXPECT_FLOAT_EQ(settings_fit_w("Volume", theme_, avail, false), room) << "cut to the room left by the label";
    g_psx_compact_settings = true;
    EXPECT_FLOAT_EQ(settings_fit_w("Volume", theme_, 10.0f, false), 230.0f);
    g_psx_compact_settings = false;
    EXPECT_NE(settings_row_tooltip("VSync"), nullptr);
    EXPECT_EQ(settings_row_tooltip("Unknown row"), nullptr);
    end();
}

// A settings row's control ends flush with the right edge; a label too
// wide for that still keeps the medium gap before its control.
TEST_F(DrawTest, SettingsRowControlsEndAtTheRightEdge) {
    begin();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    row_label_right("Volume", theme_, 120.0f);
    ImGui::Button("##control", ImVec2(120, 0));
    EXPECT_FLOAT_EQ(ImGui::GetItemRectMax().x, right);
    row_label_right("Volume", theme_, 5000.0f);
    const float label_end = ImGui::GetItemRectMax().x;
    ImGui::Button("##wide", ImVec2(5000, 0));
    EXPECT_FLOAT_EQ(ImGui::GetItemRectMin().x, label_end + theme_.space_md);
    end();
}

TEST_F(DrawTest, IndeterminateBarDrawsABandThatMoves) {
    // The histogram colour marks the filled part: none at 0, some for a
    // negative fraction, and not in the same place at another time.
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
    auto band = [&](float fraction) {
        begin();
        progress_bar(fraction, ImVec2(400, 12));
        end();
        float lo = 1e9f, hi = -1e9f;
        const ImDrawData* d = ImGui::GetDrawData();
        for (int l = 0; l < d->CmdListsCount; ++l)
            for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
                if (v.col == fill) lo = std::min(lo, v.pos.x), hi = std::max(hi, v.pos.x);
        return std::make_pair(lo, hi);
    };
    EXPECT_GT(band(0.0f).first, band(0.0f).second) << "an empty bar has no fill";
    const auto a = band(-0.3f), b = band(-0.7f);
    ASSERT_LE(a.first, a.second);
    ASSERT_LE(b.first, b.second);
    EXPECT_NEAR(a.second - a.first, 0.2f * 400, 2.0f) << "a fifth of the bar";
    EXPECT_GT(b.first, a.first) << "it slides on as the time grows";
}

TEST_F(DrawTest, TooltipsWaitForTheNormalDelayAlsoOverDisabledItems) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 0.1f;
    auto hovered_after = [&](int frames, bool disabled, bool allow) {
        bool last = false;
        for (int f = 0; f < frames; ++f) {
            io.MousePos = ImVec2(40, 20);
            begin();
            ImGui::SetCursorScreenPos(ImVec2(10, 10));
            ImGui::BeginDisabled(disabled);
            ImGui::Button(disabled ? "off" : "on", ImVec2(100, 30));
            ImGui::EndDisabled();
            last = item_hovered_delayed(allow);
            end();
        }
        return last;
    };
    EXPECT_FALSE(hovered_after(3, false, false)) << "0.3 s is too soon";
    EXPECT_TRUE(hovered_after(3, false, false)) << "0.6 s over the same item";
    EXPECT_FALSE(hovered_after(8, true, false)) << "a disabled item shows none unless asked";
    EXPECT_TRUE(hovered_after(8, true, true));
}

TEST(DrawLook, TabsLookTakesThemeColours) {
    LauncherTheme t{};
    launcher_theme_for_game(&t, "psx");
    const RuiPlayerTabsLook look = dash_tabs_look(t);
    EXPECT_EQ(look.fill, theme_u32(t.control));
    EXPECT_EQ(look.underline, theme_u32(t.accent));
    EXPECT_EQ(look.dot_on, theme_u32(t.good));
    EXPECT_FLOAT_EQ(look.height, 34.0f);
    EXPECT_FLOAT_EQ(look.gap, 4.0f);
    EXPECT_FLOAT_EQ(look.rounding, t.radius);
}

}  // namespace
