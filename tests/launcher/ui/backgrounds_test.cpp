// The two launcher backgrounds, as draw lists.
#include "launcher/ui/backgrounds.h"
#include "launcher/ui/draw.h"

#include "tests/launcher/imgui_frame_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class BackgroundTest : public Tamarind::test::ImGuiFrame {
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
    LauncherTheme theme_{};
};

TEST(BackgroundCamera, DolliesInOverSixSeconds) {
    EXPECT_FLOAT_EQ(ps2_camera_distance(0.0f), 31.0f);
    EXPECT_FLOAT_EQ(ps2_camera_distance(3.0f), 30.5f);
    EXPECT_GT(ps2_camera_distance(1.0f), ps2_camera_distance(2.0f));
    EXPECT_FLOAT_EQ(ps2_camera_distance(6.0f), 30.0f);
    EXPECT_FLOAT_EQ(ps2_camera_distance(600.0f), 30.0f);
    EXPECT_FLOAT_EQ(ps2_camera_distance(std::numeric_limits<float>::quiet_NaN()), 31.0f);
    EXPECT_FLOAT_EQ(ps2_camera_distance(-5.0f), 31.0f);
}

TEST_F(BackgroundTest, GradientIsThreeRectanglesAndScanlinesAreOptional) {
    theme_.background_style = 0;
    theme_.background_scanlines = 0;
    begin();
    draw_crt_background(ImVec2(0, 0), ImVec2(1100, 880));
    EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 12) << "three four-cornered rectangles";
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0) << "no lines";
    end();
    theme_.background_scanlines = 1;
    begin();
    draw_crt_background(ImVec2(0, 0), ImVec2(1100, 30));
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 10 * 4) << "a line every 3 pixels";
    end();
}

TEST_F(BackgroundTest, AnimatedSceneFillsItsRectangleOnly) {
    begin();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    draw_ps2_startup_background(dl, ImVec2(0, 0), ImVec2(1100, 0), 1.0f);
    draw_ps2_startup_background(dl, ImVec2(0, 0), ImVec2(-5, 880), 1.0f);
    draw_ps2_startup_background(nullptr, ImVec2(0, 0), ImVec2(1100, 880), 1.0f);
    EXPECT_EQ(dl->VtxBuffer.Size, 0) << "an empty rectangle draws nothing";
    draw_ps2_startup_background(dl, ImVec2(0, 0), ImVec2(1100, 880), 3.5f);
    EXPECT_GT(dl->VtxBuffer.Size, 90 * 4 * 24) << "pillars with their speckles";
    ASSERT_FALSE(dl->VtxBuffer.empty());
    EXPECT_EQ(dl->VtxBuffer[0].col, IM_COL32(22, 22, 24, 255)) << "the floor fill comes first";
    end();
    theme_.background_style = 1;
    begin();
    draw_crt_background(ImVec2(0, 0), ImVec2(1100, 880));
    EXPECT_GT(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 1000) << "style 1 is the animated scene";
    end();
}

// A taller neighbour's shadow is a strip along the shared edge, 0.31 deep
// per unit of height difference and never deeper than the top it falls on.
TEST_F(BackgroundTest, ShadowsStayOnTheTopTheyFallOn) {
    begin();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    draw_ps2_startup_background(dl, ImVec2(0, 0), ImVec2(1100, 880), 2.0f);
    const ImU32 shadow = IM_COL32(8, 12, 25, 92);
    const ImVector<ImDrawVert>& v = dl->VtxBuffer;
    int shadows = 0;
    for (int i = 0; i < v.Size; ++i) {
        if (v[i].col != shadow || (i > 0 && v[i - 1].col == shadow)) continue;
        // The top's four corners come before its 24 speckles.
        ASSERT_GE(i, 100);
        float x0 = v[i - 100].pos.x, x1 = x0, y0 = v[i - 100].pos.y, y1 = y0;
        for (int k = i - 100; k < i - 96; ++k) {
            x0 = std::min(x0, v[k].pos.x), x1 = std::max(x1, v[k].pos.x);
            y0 = std::min(y0, v[k].pos.y), y1 = std::max(y1, v[k].pos.y);
        }
        for (int k = i; k < v.Size && v[k].col == shadow; ++k, ++shadows) {
            EXPECT_GE(v[k].pos.x, x0 - 0.01f) << k;
            EXPECT_LE(v[k].pos.x, x1 + 0.01f) << k;
            EXPECT_GE(v[k].pos.y, y0 - 0.01f) << k;
            EXPECT_LE(v[k].pos.y, y1 + 0.01f) << k;
        }
    }
    EXPECT_GT(shadows, 40) << "taller neighbours cast shadows";
    end();
}

// Drawn while no launcher UI runs (a view drawn on its own), the gradient
// takes the built-in colours.
TEST_F(BackgroundTest, WithNoThemeInUseTheBuiltInColoursArePainted) {
    LauncherTheme builtin{};
    launcher_theme_for_game(&builtin, nullptr);
    ASSERT_NE(builtin.background_style, 1);
    g_th = nullptr;
    begin();
    draw_crt_background(ImVec2(0, 0), ImVec2(1100, 880));
    const ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ASSERT_EQ(dl->VtxBuffer.Size, 12);
    EXPECT_EQ(dl->VtxBuffer[0].col, theme_u32(builtin.background));
    end();
}

}  // namespace
