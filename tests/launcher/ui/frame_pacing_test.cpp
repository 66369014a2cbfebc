// When the launcher's frame loop draws and how long it waits, on a fake
// clock: every frame while something moves and for a settling second after,
// then only changed pictures, with a long wait between frames.
#include "launcher/ui/frame_pacing.h"

#include "tests/launcher/imgui_frame_fixture.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

namespace {

struct Step {
    uint64_t now_ms;
    bool events, busy;
    uint64_t picture;
    bool present;
    int wait_after;
};

TEST(LauncherFramePacing, DrawsWhileSomethingMovesThenOnlyChangedPictures) {
    const uint64_t s = kLauncherSettleMs;
    const std::vector<Step> steps = {
        {0, false, false, 7, true, kLauncherFrameMs},                  // the first frame
        {16, false, false, 7, true, kLauncherFrameMs},                 // settling
        {s - 1, false, false, 7, true, kLauncherFrameMs},
        {s, false, false, 7, false, kLauncherIdleFrameMs},             // settled: the same picture is not drawn
        {s + 1000, false, false, 7, false, kLauncherIdleFrameMs},
        {s + 1500, true, false, 7, true, kLauncherFrameMs},            // an event: drawn at once
        {s + 1516, false, false, 7, true, kLauncherFrameMs},
        {2 * s + 1500, false, false, 7, false, kLauncherIdleFrameMs},
        {2 * s + 2500, false, false, 9, true, kLauncherFrameMs},       // changed without an event
        {3 * s + 2500, false, false, 9, false, kLauncherIdleFrameMs},
        {3 * s + 3500, false, true, 9, true, kLauncherFrameMs},        // busy: every frame
        {5 * s + 3500, false, true, 9, true, kLauncherFrameMs},
        {6 * s + 3500, false, false, 9, false, kLauncherIdleFrameMs},
    };
    LauncherFramePacing pacing;
    EXPECT_EQ(launcher_pacing_wait_ms(pacing, 0, false), kLauncherFrameMs) << "nothing drawn yet";
    for (const Step& step : steps) {
        EXPECT_EQ(launcher_pacing_present(pacing, step.now_ms, step.events, step.busy, step.picture), step.present)
            << "at " << step.now_ms;
        EXPECT_EQ(launcher_pacing_wait_ms(pacing, step.now_ms, step.busy), step.wait_after) << "at " << step.now_ms;
    }
    EXPECT_EQ(launcher_pacing_wait_ms(pacing, 6 * s + 3500, true), kLauncherFrameMs) << "busy waits a frame";
}

// The picture hash follows what a frame draws: the same frame twice hashes
// the same; a moved widget, another text or another display size does not.
using PictureHash = Tamarind::test::ImGuiFrame;

TEST_F(PictureHash, FollowsTheDrawData) {
    auto frame = [&](float x, const char* text, float width) {
        ImGui::GetIO().DisplaySize = ImVec2(width, 300);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(x, 10));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::TextUnformatted(text);
        ImGui::End();
        ImGui::Render();
        return launcher_picture_hash(ImGui::GetDrawData());
    };
    frame(10, "PLAY", 400);  // the window's size settles in its first frames
    frame(10, "PLAY", 400);
    const uint64_t base = frame(10, "PLAY", 400);
    EXPECT_EQ(frame(10, "PLAY", 400), base);
    EXPECT_NE(frame(20, "PLAY", 400), base);
    frame(10, "PLAY", 400);
    EXPECT_NE(frame(10, "PLAX", 400), base);
    EXPECT_NE(frame(10, "PLAY", 401), base);
    EXPECT_EQ(launcher_picture_hash(nullptr), launcher_picture_hash(nullptr));
}

}  // namespace
