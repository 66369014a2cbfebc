// The two launcher backgrounds, as draw lists.
#include "launcher/ui/backgrounds.h"
#include "launcher/ui/draw.h"

#include "tests/launcher/imgui_frame_fixture.h"

#include <gtest/gtest.h>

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
