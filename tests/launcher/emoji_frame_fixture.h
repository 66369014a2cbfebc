// An ImGui frame with the game's launcher theme and the process-wide emoji
// sprites emptied before and after, so a chat or lobby test run earlier adds
// no sprite of its own.
#pragma once

#include "launcher/netplay/emoji.h"
#include "launcher/ui/theme.h"
#include "tests/launcher/imgui_frame_fixture.h"

namespace Tamarind::test {

class EmojiFrame : public ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        emoji_reset_for_test();
        launcher_theme_for_game(&theme_, "psx");
    }
    void TearDown() override {
        emoji_reset_for_test();
        ImGuiFrame::TearDown();
    }
    LauncherTheme theme_{};
};

}  // namespace Tamarind::test
